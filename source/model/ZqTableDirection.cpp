/*
 * The direction is a property of the row, read afresh at each question: a cell asks its parent, a
 * table its first row. Paragraphs of other kinds answer false or nullptr.
 */
#include "source/model/ZqTableDirection.h"

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursorKinds.h"

using zq_cursor::IsCellPar;
using zq_cursor::IsRowPar;
using zq_cursor::IsTablePar;

bool ZqInRightToLeftRow(const TParagraph* cell) {
  return IsCellPar(cell) && cell->ParentPar()->prop.Contains(paprRightToLeft);
}

TParagraph* ZqCellRightOnPage(const TParagraph* cell) {
  if (!IsCellPar(cell)) return nullptr;
  return ZqInRightToLeftRow(cell) ? cell->PrevPar() : cell->NextPar();
}

bool ZqTableRunsRightToLeft(const TParagraph* table) {
  if (!IsTablePar(table)) return false;
  // Children that are not rows are passed over; a table without rows answers false.
  for (const TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    if (IsRowPar(row)) return row->prop.Contains(paprRightToLeft);
  }
  return false;
}
