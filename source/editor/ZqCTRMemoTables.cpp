// The table, row and cell around the cursor; counting and numbering rows
// and cells; moving the cursor into cells and tables; finding tables by
// name; and the column-width commands over all tables.
#include <algorithm>
#include <cmath>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"

namespace {

// Finds the table, row and cell around the cursor and moves the cursor into them, working from the
// cursor's active paragraph on each call rather than from a stored position. Tables, rows and
// cells are nested paragraphs, so the queries climb from the active paragraph while the setters go
// down from table to row to cell. Without a table the queries answer nil, false, -1 or 0, but
// assigning a paragraph of the wrong kind throws. The width commands walk a chain of paragraphs,
// treat each table in it and ask for one delayed reformat at the end, and only if they met a
// table.
bool IsTablePar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTable; }
bool IsRowPar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }
// Unlike tables and rows, a cell is told by a property flag and not by its paragraph type.
bool IsCellPar(const TParagraph* p) { return p != nullptr && p->prop.Contains(paprIsTable); }

// Every paragraph type: names are looked up among all of them.
const TZqParagraphTypes kAnyParagraphType = TZqParagraphTypes::FromMask(0xFFFFFFFFull);

// Looks at p itself and the siblings after it; tables nested in their cells are not found.
TParagraph* FirstTableInChain(TParagraph* p) {
  for (; p != nullptr; p = p->NextPar()) {
    if (IsTablePar(p)) return p;
  }
  return nullptr;
}

// The first cell of a table's first row that has one.
TParagraph* FirstCellOf(const TParagraph* table) {
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    // Children that are not rows and rows without cells are passed over, so nil means that no row
    // has a cell.
    if (!IsRowPar(row)) continue;
    if (row->ChildPar() != nullptr) return row->ChildPar();
  }
  return nullptr;
}

}  // namespace

// ========================================================= table, row, cell

TParagraph* TZqCustomRtfEdit::Table() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return nullptr;
  // On a table paragraph the answer is that table, even when it is nested in another one.
  return IsTablePar(par) ? par : par->ParentTable();
}

TParagraph* TZqCustomRtfEdit::TableRow() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return nullptr;
  return IsRowPar(par) ? par : par->ParentRow();
}

TParagraph* TZqCustomRtfEdit::TableCell() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  return par != nullptr ? par->Cell() : nullptr;
}

// Only the first row is tried. A row without cells becomes the active paragraph itself, and so
// does a table without rows. The type check comes first, so a wrong Value moves nothing.
void TZqCustomRtfEdit::SetTable(TParagraph* Value) {
  if (!IsTablePar(Value)) throw Exception("Table expected in assignment!");
  for (TParagraph* row = Value->ChildPar(); row != nullptr; row = row->NextPar()) {
    if (IsRowPar(row)) {
      SetTableRow(row);
      return;
    }
  }
  SetActiveParagraph(Value);
}

// The first child goes through SetTableCell, which throws if that child does not carry the cell
// flag.
void TZqCustomRtfEdit::SetTableRow(TParagraph* Value) {
  if (!IsRowPar(Value)) throw Exception("Row expected in assignment!");
  if (TParagraph* cell = Value->ChildPar(); cell != nullptr) {
    SetTableCell(cell);
    return;
  }
  SetActiveParagraph(Value);
}

void TZqCustomRtfEdit::SetTableCell(TParagraph* Value) {
  if (!IsCellPar(Value)) throw Exception("Cell expected in assignment!");
  SetActiveParagraph(Value);
}

bool TZqCustomRtfEdit::InTable() { return Table() != nullptr; }

// Row first, column second; MoveToCell takes the two the other way round.
TParagraph* TZqCustomRtfEdit::GetCell(int32_t RowNr, int32_t ColNr) {
  TParagraph* table = Table();
  return table != nullptr ? table->GetCell(RowNr, ColNr) : nullptr;
}

// ====================================================== counts and numbers

int32_t TZqCustomRtfEdit::TableColCount() {
  // Counts the cells of the cursor's row only, so the answer can differ between the rows of one
  // table.
  TParagraph* row = TableRow();
  return row != nullptr ? row->ChildrenCount() : -1;
}

int32_t TZqCustomRtfEdit::TableRowCount() {
  TParagraph* table = Table();
  return table != nullptr ? table->RowCount() : -1;
}

int32_t TZqCustomRtfEdit::TableColNumber() {
  TParagraph* cell = TableCell();
  return cell != nullptr ? cell->SiblingNr() : -1;
}

// Negative numbers are ignored, so the -1 that TableColNumber gives outside a cell can be written
// back without moving the cursor.
void TZqCustomRtfEdit::SetTableColNumber(int32_t Value) {
  TParagraph* row = TableRow();
  if (row == nullptr || Value < 0) return;
  if (TParagraph* cell = row->GetChildren(Value); cell != nullptr) SetActiveParagraph(cell);
}

int32_t TZqCustomRtfEdit::TableRowNumber() {
  TParagraph* row = TableRow();
  return row != nullptr ? row->SiblingNr() : -1;
}

void TZqCustomRtfEdit::SetTableRowNumber(int32_t Value) {
  TParagraph* table = Table();
  if (table == nullptr || Value < 0) return;
  TParagraph* row = table->GetChildren(Value);
  // The cursor enters the row's first cell whatever column it came from. With a missing or empty
  // row it stays where it is.
  if (row == nullptr || row->ChildPar() == nullptr) return;
  SetActiveParagraph(row->ChildPar());
}

int32_t TZqCustomRtfEdit::TableCellWidth() {
  TParagraph* cell = TableCell();
  return cell != nullptr ? cell->CellWidthTwips() : 0;
}

void TZqCustomRtfEdit::SetTableCellWidth(int32_t Value) {
  TParagraph* cell = TableCell();
  if (cell == nullptr) return;
  // The percentage width goes before the width in twips is set, so the cell does not end up
  // carrying both.
  cell->ADel(ZqAT_COLWIDTH_PC);
  cell->ASet(ZqAT_COLWIDTH, Value);
  DelayedReformat();
}

// ================================================================= moving

TParagraph* TZqCustomRtfEdit::FindTable(const UnicodeString& TableName) {
  if (!FMemo->HasData()) return nullptr;
  TZqRTFDataBlock* block = ActiveText();
  // An empty name stands for the first table at the top level of the active text.
  if (TableName.empty()) return block != nullptr ? FirstTableInChain(block->_FFirstPar()) : nullptr;
  // The name may belong to a paragraph of any type, so a caller that needs a table tests the
  // result, as MoveToCell does after the same lookup.
  return FMemo->RTFData()->FindParByName(TableName, block, false, kAnyParagraphType);
}

bool TZqCustomRtfEdit::MoveToCell(int32_t col, int32_t row, const UnicodeString& TableName) {
  if (!FMemo->HasData()) return false;
  TParagraph* table = nullptr;
  if (!TableName.empty()) {
    table = FMemo->RTFData()->FindParByName(TableName, ActiveText(), false, kAnyParagraphType);
    if (!IsTablePar(table)) return false;
  } else {
    table = Table();
  }
  if (table == nullptr) return false;
  // The arguments swap places here because GetCell wants the row first.
  TParagraph* cell = table->GetCell(row, col);
  if (cell == nullptr) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // The selection is given up only once the cell is known, so a wrong name or cell number leaves
  // it alone.
  cursor->HideSelection();
  return cursor->MoveTo(cell, 0);
}

bool TZqCustomRtfEdit::MoveToTable(const UnicodeString& TableName) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* target = nullptr;
  if (TableName.empty()) {
    TZqRTFDataBlock* block = ActiveText();
    target = block != nullptr ? FirstTableInChain(block->_FFirstPar()) : nullptr;
  } else if (TableName == u"{NESTEDTABLE}") {
    TParagraph* cell = TableCell();
    target = cell != nullptr ? FirstTableInChain(cell->ChildPar()) : nullptr;
  } else if (TableName == u"{NEXTTABLE}") {
    TParagraph* from = Table();
    // Outside a table the search starts from the active paragraph. It looks only at later siblings
    // and does not climb, so from the last table nested in a cell nothing behind the outer table
    // is reached.
    if (from == nullptr) from = cursor->active_paragraph;
    target = from != nullptr ? FirstTableInChain(from->NextPar()) : nullptr;
  } else {
    target = FMemo->RTFData()->FindTableByName(TableName, ActiveText());
  }
  if (target == nullptr) return false;
  // A table whose first rows are empty can still be entered, through the first row that has a
  // cell.
  TParagraph* cell = FirstCellOf(target);
  if (cell == nullptr) return false;
  cursor->HideSelection();
  if (!cursor->MoveTo(cell, 0)) return false;
  cursor->GetCharAttr(tsIgnore);
  return true;
}

// ========================================================== width commands

void TZqCustomRtfEdit::TableFixAllCellWidths(int32_t SnapValue) {
  if (!FMemo->HasData()) return;
  bool any = false;
  for (TParagraph* p = FMemo->RTFData()->FirstPar(); p != nullptr; p = p->globalnext()) {
    if (!IsTablePar(p)) continue;
    any = true;
    p->FixAllCellWidths(SnapValue);
  }
  if (any) DelayedReformat();
}

// The width a table's percentage refers to: its cell's for a nested table;
// else the text width the window shows with word wrap, the page's text
// width without.
void TZqCustomRtfEdit::TableMakeCellWidthPC(bool AlsoSetTableWidthPC) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  bool any = false;
  for (TParagraph* p = data->FirstPar(); p != nullptr; p = p->globalnext()) {
    if (!IsTablePar(p)) continue;
    any = true;
    p->FixAllRightCellWidths(true, 0, true);
    // The table's own width is converted on request only, and only where it has a fixed one to
    // convert.
    if (!AlsoSetTableWidthPC || !p->AHasAttrib(ZqAT_BoxWidth)) continue;
    const int32_t boxWidth = p->AGetDef(ZqAT_BoxWidth, 0);
    int64_t reference = 0;
    if (TParagraph* cell = p->ParentCell(); cell != nullptr) {
      reference = cell->CellWidthTwips();
    } else if (WordWrap()) {
      const int32_t zoom = Zooming();
      const int32_t sppi = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
      if (zoom > 0) {
        // Pixels are brought back to 100 percent zoom and then to twips. With no offset, 800
        // pixels at zoom 100 and 96 dots per inch give 12000 twips; at zoom 200 they give 6000.
        reference = std::llround((static_cast<double>(ClientWidth()) / zoom * 100.0 * 1440.0 -
                                  XOffset()) /
                                 sppi);
      }
    } else {
      const TTextHeader& header = data->Header();
      reference = header.PageWidth() - header.LeftMargin() - header.RightMargin();
    }
    // No width to refer to (a zero-width window or cell): the table keeps
    // its fixed width rather than a percentage of nothing.
    if (reference <= 0) continue;
    p->ADel(ZqAT_BoxWidth);
    // The full reference width counts as 10000. A box of 4500 in 9000 gives 5000; one of 12000 in
    // 9000 would give 13333 and is held at 10000.
    const long long pc = std::llround(static_cast<double>(boxWidth) / reference * 10000.0);
    p->ASet(ZqAT_BoxWidth_PC, static_cast<int32_t>(std::clamp<long long>(pc, 0, 10000)));
  }
  if (any) DelayedReformat();
}

void TZqCustomRtfEdit::TableAdjustCellWidth(int32_t MinimumRightMargin) {
  if (!FMemo->HasData()) return;
  TZqRTFDataBlock* block = ActiveText();
  if (block == nullptr) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  bool any = false;
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (!IsTablePar(p)) continue;
    any = true;
    // Page size and margins are looked up for each table, with the document header as the
    // fallback.
    const TZqRTFSectionProps* section = data->GetPageProps(p);
    if (section == nullptr) section = &data->Header();
    const int32_t pageWidth = section->PageWidth();
    const int32_t left = section->LeftMargin();
    const int32_t right = section->RightMargin();
    const int32_t m = p->AGetDef(ZqAT_BoxMarginLeft, 0);
    int32_t width = 0;
    if (p->AHasAttrib(ZqAT_BoxWidth)) {
      width = p->AGetDef(ZqAT_BoxWidth, 0);
      if (pageWidth - (m + left + width) < MinimumRightMargin) {
        width = pageWidth - (m + left);
        p->ASet(ZqAT_BoxWidth, width);
      }
    } else {
      // A table without a width of its own fills the text width: a page of 12000 with margins of
      // 1000 and a box margin of 200 leaves 9800. This width is only handed to the cells and not
      // stored on the table.
      width = pageWidth - right - m - left;
    }
    p->FixAllRightCellWidths(false, width, false);
  }
  if (any) DelayedReformat();
}
