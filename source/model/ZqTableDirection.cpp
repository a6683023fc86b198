#include "source/model/ZqTableDirection.h"

#include "source/model/ZqParagraph.h"

namespace {

bool IsRow(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }

bool IsCell(const TParagraph* p) {
  return p != nullptr && p->prop.Contains(paprIsTable) && IsRow(p->ParentPar());
}

}  // namespace

bool ZqInRightToLeftRow(const TParagraph* cell) {
  return IsCell(cell) && cell->ParentPar()->prop.Contains(paprRightToLeft);
}

TParagraph* ZqCellLeftOnPage(const TParagraph* cell) {
  if (!IsCell(cell)) return nullptr;
  return ZqInRightToLeftRow(cell) ? cell->NextPar() : cell->PrevPar();
}

TParagraph* ZqCellRightOnPage(const TParagraph* cell) {
  if (!IsCell(cell)) return nullptr;
  return ZqInRightToLeftRow(cell) ? cell->PrevPar() : cell->NextPar();
}

bool ZqTableRunsRightToLeft(const TParagraph* table) {
  if (table == nullptr || table->ParagraphType() != zqIsTable) return false;
  for (const TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    if (IsRow(row)) return row->prop.Contains(paprRightToLeft);
  }
  return false;
}
