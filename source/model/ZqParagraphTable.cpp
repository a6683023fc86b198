// Tables in the paragraph tree: a table paragraph holds rows, a row holds
// cells (paragraphs flagged paprIsTable). Building rows, finding rows,
// cells and columns, reading merged spans and repairing merge flags.
#include <algorithm>

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"

namespace {

// Code of the number of rows a vertical merge spans, kept on its first cell.
constexpr int32_t kRowSpanCode = 214;

// Null counts as "not a row", so callers can pass a parent or sibling pointer straight in without
// testing it first.
bool IsRow(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }
bool IsTablePar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTable; }
// Both the flag and the plain paragraph type are required. ColPrior and ColNext rely on this test,
// so they return null for a flagged paragraph of another type.
bool IsStdCell(const TParagraph* p) {
  return p != nullptr && p->ParagraphType() == zqIsSTDPar && p->prop.Contains(paprIsTable);
}

// Siblings that are not rows are skipped here. RowNext, RowPrior, GetRowNext and GetRowPrior look
// only at the directly adjacent sibling instead, so the two groups differ when something other
// than a row stands between rows.
TParagraph* NextRowSibling(const TParagraph* row) {
  TParagraph* s = row->NextPar();
  while (s != nullptr && !IsRow(s)) s = s->NextPar();
  return s;
}

TParagraph* PrevRowSibling(const TParagraph* row) {
  TParagraph* s = row->PrevPar();
  while (s != nullptr && !IsRow(s)) s = s->PrevPar();
  return s;
}

}  // namespace

// ========================================================== relationships

TParagraph* TParagraph::NearestAncestorOfType(TZqParagraphType type, bool stopAtTextBox) const {
  // The search starts at the parent, so a paragraph never finds itself. TableOfThis and RowOfThis
  // add the paragraph itself where that is wanted.
  for (TParagraph* p = FParentPar; p != nullptr; p = p->FParentPar) {
    if (p->FParagraphType == type) return p;
    // The type is compared before the text box test, so a search for the text box type itself
    // would still succeed. For other types the box is a border: text in a box inside a cell does
    // not report that cell's row or table.
    if (stopAtTextBox && p->FParagraphType == zqIsTextBoxPar) return nullptr;
  }
  return nullptr;
}

// Keeps overwriting the result up to the root, so the last match, the outermost one, wins. Unlike
// ParentTable and ParentRow, this search does not stop at text boxes.
TParagraph* TParagraph::OutermostAncestorOfType(TZqParagraphType type) const {
  TParagraph* found = nullptr;
  for (TParagraph* p = FParentPar; p != nullptr; p = p->FParentPar) {
    if (p->FParagraphType == type) found = p;
  }
  return found;
}

TParagraph* TParagraph::TableOfThis() const {
  return FParagraphType == zqIsTable ? const_cast<TParagraph*>(this) : ParentTable();
}

TParagraph* TParagraph::RowOfThis() const {
  return FParagraphType == zqIsTableRow ? const_cast<TParagraph*>(this) : ParentRow();
}

TParagraph* TParagraph::RowCellAt(int32_t index) const { return NthInChain(FChildPar, index); }

// True for the flagged cell itself and also for a standard paragraph lying directly in one. Code
// that needs the cell object must therefore still choose between this paragraph and its parent, as
// ColXOffTw and AppendNewCell do.
bool TParagraph::IsCell() const {
  if (prop.Contains(paprIsTable)) return true;
  return FParagraphType == zqIsSTDPar && FParentPar != nullptr &&
         FParentPar->prop.Contains(paprIsTable);
}

TParagraph* TParagraph::Cell() const {
  for (const TParagraph* p = this; p != nullptr; p = p->FParentPar) {
    if (p->prop.Contains(paprIsTable)) {
      // The nearest flagged paragraph decides. If its parent is not a row the answer is null, and
      // the search does not go on to a cell further out.
      return IsRow(p->FParentPar) ? const_cast<TParagraph*>(p) : nullptr;
    }
  }
  return nullptr;
}

TParagraph* TParagraph::ParentTable() const { return NearestAncestorOfType(zqIsTable, true); }
TParagraph* TParagraph::ParentRow() const { return NearestAncestorOfType(zqIsTableRow, true); }

bool TParagraph::GetParentRow(TParagraph*& row) const {
  row = ParentRow();
  return row != nullptr;
}

// Finds the cell that encloses the whole table, not the cell this paragraph lies in: the walk
// begins above the table. For a table that is not nested the result is null.
TParagraph* TParagraph::ParentCell() const {
  const TParagraph* table = TableOfThis();
  if (table == nullptr) return nullptr;
  for (TParagraph* p = table->FParentPar; p != nullptr; p = p->FParentPar) {
    if (p->prop.Contains(paprIsTable)) return p;
  }
  return nullptr;
}

// The paragraph itself is not considered, so an outermost table gets null here. The row style
// constructor uses that to tell nested tables from top-level ones.
TParagraph* TParagraph::ParentParentTable() const { return OutermostAncestorOfType(zqIsTable); }

TParagraph* TParagraph::ParentParentRow() const { return OutermostAncestorOfType(zqIsTableRow); }

TParagraph* TParagraph::ParentCellFromTable(const TParagraph* Table) const {
  if (Table == nullptr) return nullptr;
  TParagraph* cell = Cell();
  // Climbs one nesting level per round, from cell to row to table to the cell holding that table,
  // until the table matches. The result is the cell of the given table in which this paragraph
  // lies, however deeply it is nested. A table that is not directly inside a flagged cell ends the
  // climb.
  while (cell != nullptr) {
    TParagraph* row = cell->FParentPar;
    TParagraph* table = row != nullptr ? row->FParentPar : nullptr;
    if (table == Table) return cell;
    TParagraph* outer = table != nullptr ? table->FParentPar : nullptr;
    cell = outer != nullptr && outer->prop.Contains(paprIsTable) ? outer : nullptr;
  }
  return nullptr;
}

TParagraph* TParagraph::ParentGroup() const {
  for (const TParagraph* p = this; p != nullptr; p = p->FParentPar) {
    if (p->FParagraphType == zqIsReportGroup) return const_cast<TParagraph*>(p);
  }
  return nullptr;
}

// =================================================================== rows

TParagraph* TParagraph::RowFirst() const {
  const TParagraph* table = TableOfThis();
  if (table == nullptr) return nullptr;
  for (TParagraph* c = table->FChildPar; c != nullptr; c = c->FNextPar) {
    if (IsRow(c)) return c;
  }
  return nullptr;
}

TParagraph* TParagraph::RowLast() const {
  const TParagraph* table = TableOfThis();
  if (table == nullptr) return nullptr;
  TParagraph* last = nullptr;
  for (TParagraph* c = table->FChildPar; c != nullptr; c = c->FNextPar) {
    if (IsRow(c)) last = c;
  }
  return last;
}

int32_t TParagraph::RowCount() const {
  const TParagraph* table = TableOfThis();
  if (table == nullptr) return 0;
  int32_t n = 0;
  for (const TParagraph* c = table->FChildPar; c != nullptr; c = c->FNextPar) {
    if (IsRow(c)) ++n;
  }
  return n;
}

TParagraph* TParagraph::get_Rows(int32_t Index) const {
  const TParagraph* table = TableOfThis();
  return table != nullptr ? table->GetChildren(Index) : nullptr;
}

TParagraph* TParagraph::get_template_rows(int32_t Index) const {
  if (FParagraphType != zqIsTable) return nullptr;
  // Index -1 asks for the first template row flagged as header and -2 for the first flagged as
  // footer. Other values count along the template chain by position.
  if (Index == -1 || Index == -2) {
    const TParOneProp flag = Index == -1 ? paprIsHeader : paprIsFooter;
    for (TParagraph* t = FTemplatePar; t != nullptr; t = t->FNextPar) {
      if (t->prop.Contains(flag)) return t;
    }
    return nullptr;
  }
  return NthInChain(FTemplatePar, Index);
}

int32_t TParagraph::rownr() const {
  const TParagraph* row = RowOfThis();
  return row != nullptr ? row->SiblingNr() : -1;
}

// Numbers header, footer and ordinary rows separately, so inserting a header does not shift the
// data rows. Headers get -1, -3, -5, footers -2, -4, -6, and ordinary rows 0, 1, 2. The value
// outside any row is -1000, since -1 already means the first header.
int32_t TParagraph::RowLogNr() const {
  const TParagraph* row = RowOfThis();
  if (row == nullptr) return -1000;
  int32_t headers = 0;
  int32_t footers = 0;
  int32_t ordinary = 0;
  for (const TParagraph* r = row->FirstSibling(); r != row; r = r->FNextPar) {
    if (!IsRow(r)) continue;
    if (r->prop.Contains(paprIsHeader)) {
      ++headers;
    } else if (r->prop.Contains(paprIsFooter)) {
      ++footers;
    } else {
      ++ordinary;
    }
  }
  // With one header before this one, headers is 1 and the result is 1 - 2 * 2 = -3. A row carrying
  // both flags is numbered as a header, in the same order of tests as in the loop.
  if (row->prop.Contains(paprIsHeader)) return 1 - 2 * (headers + 1);
  if (row->prop.Contains(paprIsFooter)) return -2 * (footers + 1);
  return ordinary;
}

bool TParagraph::IsHeaderRow() const {
  const TParagraph* row = RowOfThis();
  if (row == nullptr) return false;
  if (row->prop.Contains(paprIsHeader)) return true;
  // A row also counts as a header when the template it came from is one. The dynamic_cast gives
  // null for a missing source or one that is not a paragraph, and the answer is then false.
  const auto* source = dynamic_cast<const TParagraph*>(row->SourceTemplate());
  return source != nullptr && source->prop.Contains(paprIsHeader);
}

// ================================================================== cells

TParagraph* TParagraph::ColFirst() const {
  if (FParagraphType == zqIsTableRow) return FChildPar;
  if (FParagraphType == zqIsTable) {
    // For a table the first row stands for the columns. ColCount on a table takes the widest row
    // instead, so get_Cols may return null for an index below ColCount when the first row is
    // shorter.
    const TParagraph* row = RowFirst();
    return row != nullptr ? row->FChildPar : nullptr;
  }
  const TParagraph* cell = Cell();
  return cell != nullptr ? cell->FirstSibling() : nullptr;
}

TParagraph* TParagraph::ColLast() const {
  if (FParagraphType == zqIsTableRow) return LastChild();
  if (FParagraphType == zqIsTable) {
    const TParagraph* row = RowFirst();
    return row != nullptr ? row->LastChild() : nullptr;
  }
  const TParagraph* cell = Cell();
  return cell != nullptr ? cell->LastSibling() : nullptr;
}

int32_t TParagraph::ColCount() const {
  if (FParagraphType == zqIsTable) {
    int32_t most = 0;
    // Rows may differ in length, so the largest count is reported. Each row goes through the row
    // branch below and gives 0 while it is flagged paprGridDataRowNeedData.
    for (const TParagraph* r = FChildPar; r != nullptr; r = r->FNextPar) {
      if (IsRow(r)) most = std::max(most, r->ColCount());
    }
    return most;
  }
  const TParagraph* row = FParagraphType == zqIsTableRow ? this : nullptr;
  if (row == nullptr) {
    const TParagraph* cell = Cell();
    row = cell != nullptr ? cell->FParentPar : nullptr;
  }
  if (row == nullptr || row->prop.Contains(paprGridDataRowNeedData)) return 0;
  return row->ChildrenCount();
}

// Only the cell itself has a column number. A paragraph inside a cell gets -1, although IsCell is
// true for it.
int32_t TParagraph::ColNr() const { return prop.Contains(paprIsTable) ? SiblingNr() : -1; }

int32_t TParagraph::ColXOffTw() {
  if (!IsCell()) return -1;
  // A paragraph inside a cell is measured by the cell around it, since its own siblings are lines
  // of text and not columns. The offset is the sum of the widths of the cells to the left, so the
  // first cell gives 0.
  TParagraph* cell = prop.Contains(paprIsTable) ? this : FParentPar;
  int32_t offset = 0;
  for (TParagraph* c = cell->FirstSibling(); c != cell; c = c->FNextPar) offset += c->_IsWidthTw();
  return offset;
}

TParagraph* TParagraph::get_Cols(int32_t Index) const { return NthInChain(ColFirst(), Index); }

TParagraph* TParagraph::get_ColsByXOff(int32_t Index) {
  int32_t left = 0;
  TParagraph* last = nullptr;
  for (TParagraph* c = ColFirst(); c != nullptr; c = c->FNextPar) {
    const int32_t right = left + c->_IsWidthTw();
    // The left edge belongs to the cell and the right edge to the next one. With widths 1000 and
    // 500, offset 999 gives the first cell and 1000 the second; 1500 lies past the end and falls
    // back to the last cell.
    if (Index >= left && Index < right) return c;
    left = right;
    last = c;
  }
  return last;
}

TParagraph* TParagraph::get_ColsByName(const UnicodeString& Index) const {
  for (TParagraph* c = ColFirst(); c != nullptr; c = c->FNextPar) {
    // SameText ignores case, and the first match wins if two cells share a name.
    if (SameText(c->Name(), Index)) return c;
  }
  return nullptr;
}

TParagraph* TParagraph::GetCell(int32_t rownr, int32_t colnr) const {
  const TParagraph* row = get_Rows(rownr);
  return row != nullptr ? row->RowCellAt(colnr) : nullptr;
}

TParagraph* TParagraph::ColPrior() const { return IsStdCell(this) ? FPrevPar : nullptr; }
TParagraph* TParagraph::ColNext() const { return IsStdCell(this) ? FNextPar : nullptr; }

// Reading order across rows: after the last cell comes the first cell of the next row, with
// siblings that are not rows passed over. The end of the table gives null, as does a next row
// without cells. prevcell mirrors this.
TParagraph* TParagraph::nextcell() const {
  if (!prop.Contains(paprIsTable)) return nullptr;
  if (FNextPar != nullptr) return FNextPar;
  const TParagraph* row = FParentPar;
  const TParagraph* next = IsRow(row) ? NextRowSibling(row) : nullptr;
  return next != nullptr ? next->FChildPar : nullptr;
}

TParagraph* TParagraph::prevcell() const {
  if (!prop.Contains(paprIsTable)) return nullptr;
  if (FPrevPar != nullptr) return FPrevPar;
  const TParagraph* row = FParentPar;
  const TParagraph* previous = IsRow(row) ? PrevRowSibling(row) : nullptr;
  return previous != nullptr ? previous->LastChild() : nullptr;
}

// Tests for neighbours and not for position: a middle cell is true for both this and
// paprIsRightPar, and the only cell of a row for neither.
bool TParagraph::paprIsLeftPar() const { return prop.Contains(paprIsTable) && FNextPar != nullptr; }
bool TParagraph::paprIsRightPar() const {
  return prop.Contains(paprIsTable) && FPrevPar != nullptr;
}

// Called on a row, this yields the first cell of the next row; called on a cell, the cell below
// it.
TParagraph* TParagraph::RowNext() const {
  if (FParagraphType == zqIsTableRow) {
    return IsRow(FNextPar) ? FNextPar->FChildPar : nullptr;
  }
  if (!prop.Contains(paprIsTable) || FParentPar == nullptr) return nullptr;
  const TParagraph* next = FParentPar->FNextPar;
  if (!IsRow(next)) return nullptr;
  // A last cell is paired with the last cell of the next row whatever its number, so the right
  // edges stay together in rows of unequal length. From the last of four cells above a row of
  // three, column 3 leads to column 2. Other cells go by number and may get null.
  return FNextPar == nullptr ? next->LastChild() : next->RowCellAt(SiblingNr());
}

TParagraph* TParagraph::RowPrior() const {
  if (FParagraphType == zqIsTableRow) {
    return IsRow(FPrevPar) ? FPrevPar->FChildPar : nullptr;
  }
  if (!prop.Contains(paprIsTable) || FParentPar == nullptr) return nullptr;
  const TParagraph* previous = FParentPar->FPrevPar;
  if (!IsRow(previous)) return nullptr;
  return FNextPar == nullptr ? previous->LastChild() : previous->RowCellAt(SiblingNr());
}

// Works from anywhere within a row and takes the wanted column from the caller. When the next row
// is too short its last cell is used, so null means there is no adjacent row or it has no cells.
TParagraph* TParagraph::GetRowNext(int32_t BestColNr) const {
  const TParagraph* row = RowOfThis();
  const TParagraph* next = row != nullptr ? row->FNextPar : nullptr;
  if (!IsRow(next)) return nullptr;
  TParagraph* cell = next->RowCellAt(BestColNr);
  return cell != nullptr ? cell : next->LastChild();
}

TParagraph* TParagraph::GetRowPrior(int32_t BestColNr) const {
  const TParagraph* row = RowOfThis();
  const TParagraph* previous = row != nullptr ? row->FPrevPar : nullptr;
  if (!IsRow(previous)) return nullptr;
  TParagraph* cell = previous->RowCellAt(BestColNr);
  return cell != nullptr ? cell : previous->LastChild();
}

TParagraph* TParagraph::RowUp() const {
  // A merged cell first moves to the top left of its span, because the row directly above might
  // still belong to the same span. The cell found above is returned as it stands, even if it is
  // itself a merged one.
  const TParagraph* start = StartSpan();
  if (start == nullptr || !IsRow(start->FParentPar)) return nullptr;
  const TParagraph* previous = PrevRowSibling(start->FParentPar);
  return previous != nullptr ? previous->RowCellAt(start->SiblingNr()) : nullptr;
}

TParagraph* TParagraph::RowDown() const {
  if (!prop.Contains(paprIsTable) || !IsRow(FParentPar)) return nullptr;
  const int32_t column = SiblingNr();
  for (const TParagraph* row = NextRowSibling(FParentPar); row != nullptr;
       row = NextRowSibling(row)) {
    TParagraph* cell = row->RowCellAt(column);
    if (cell == nullptr) return nullptr;
    // Cells flagged paprRowMerge continue a cell from above, so they are passed over until a row
    // has a cell of its own in this column. This is how the search leaves the current cell's own
    // vertical span.
    if (!cell->prop.Contains(paprRowMerge)) return cell;
  }
  return nullptr;
}

TParagraph* TParagraph::RowDownXLog() {
  if (!prop.Contains(paprIsTable) || !IsRow(FParentPar)) return nullptr;
  int32_t x = 0;
  // Each width is divided by 20 and cut off before adding, here as well as in the loop over the
  // other rows. Both sides must round in the same way, or equal column edges would no longer meet:
  // two cells of 1010 give 50 + 50 = 100, while dividing the sum gives 101.
  for (TParagraph* c = FirstSibling(); c != this; c = c->FNextPar) x += c->_IsWidthTw() / 20;
  for (TParagraph* row = NextRowSibling(FParentPar); row != nullptr; row = NextRowSibling(row)) {
    TParagraph* found = nullptr;
    int32_t left = 0;
    for (TParagraph* c = row->FChildPar; c != nullptr; c = c->FNextPar) {
      const int32_t right = left + c->_IsWidthTw() / 20;
      if (x >= left && x < right) {
        found = c;
        break;
      }
      left = right;
    }
    // A row that ends left of x offers its last cell. If the chosen cell continues a vertical
    // merge, the search goes one row further down.
    if (found == nullptr) found = row->LastChild();
    if (found == nullptr) return nullptr;
    if (!found->prop.Contains(paprRowMerge)) return found;
  }
  return nullptr;
}

TParagraph* TParagraph::RowUpXLog() {
  if (!prop.Contains(paprIsTable) || !IsRow(FParentPar)) return nullptr;
  int32_t x = 0;
  for (TParagraph* c = FirstSibling(); c != this; c = c->FNextPar) x += c->_IsWidthTw() / 20;
  for (TParagraph* row = PrevRowSibling(FParentPar); row != nullptr; row = PrevRowSibling(row)) {
    TParagraph* startsAfter = nullptr;
    TParagraph* containing = nullptr;
    int32_t left = 0;
    for (TParagraph* c = row->FChildPar; c != nullptr; c = c->FNextPar) {
      const int32_t right = left + c->_IsWidthTw() / 20;
      // Looking upward, a cell that starts at or after x is preferred to the one x falls into.
      // With edges at 0, 100 and 200 above and x = 150, the cell starting at 200 is taken; the
      // cell from 100 to 200 would be used only if none started later.
      if (startsAfter == nullptr && left >= x) startsAfter = c;
      if (containing == nullptr && x >= left && x < right) containing = c;
      left = right;
    }
    TParagraph* found = startsAfter != nullptr  ? startsAfter
                        : containing != nullptr ? containing
                                                : row->LastChild();
    if (found == nullptr) return nullptr;
    if (!found->prop.Contains(paprRowMerge)) return found;
  }
  return nullptr;
}

// ================================================================== spans

int32_t TParagraph::ColSpan() const {
  if (!prop.Contains(paprIsTable) || prop.Contains(paprColMerge) || prop.Contains(paprRowMerge)) {
    return -1;
  }
  int32_t n = 0;
  for (const TParagraph* c = FNextPar; c != nullptr; c = c->FNextPar) {
    // A cell that is merged both ways belongs to a span begun in a row above, so it does not
    // extend this one.
    if (!c->prop.Contains(paprColMerge) || c->prop.Contains(paprRowMerge)) break;
    ++n;
  }
  return n;
}

// Like ColSpan, this counts only the continuing cells. A merge over three rows gives 2 here,
// whereas CheckTable stores 3 for the same cell under kRowSpanCode.
int32_t TParagraph::RowSpan() const {
  if (!prop.Contains(paprIsTable) || prop.Contains(paprColMerge) || prop.Contains(paprRowMerge)) {
    return -1;
  }
  int32_t n = 0;
  for (const TParagraph* c = RowNext(); c != nullptr && c->prop.Contains(paprRowMerge);
       c = c->RowNext()) {
    ++n;
  }
  return n;
}

TParagraph* TParagraph::StartSpan() const {
  // First left along the row, then up along the column. From the inner corner of a merged block
  // this reaches the block's left column and then its top cell. An unmerged cell returns itself,
  // and a merge flag with no neighbour to follow simply ends the walk, so the result is never
  // null.
  const TParagraph* cell = this;
  while (cell->prop.Contains(paprColMerge) && cell->ColPrior() != nullptr) cell = cell->ColPrior();
  while (cell->prop.Contains(paprRowMerge) && cell->RowPrior() != nullptr) cell = cell->RowPrior();
  return const_cast<TParagraph*>(cell);
}

// Null means that no merge starts to the right of this cell; the cell itself is never returned as
// its own end. EndSpanV keeps to the same rule.
TParagraph* TParagraph::EndSpanH() const {
  TParagraph* next = ColNext();
  if (next == nullptr || !next->prop.Contains(paprColMerge)) return nullptr;
  while (next->ColNext() != nullptr && next->ColNext()->prop.Contains(paprColMerge)) {
    next = next->ColNext();
  }
  return next;
}

TParagraph* TParagraph::EndSpanV() const {
  TParagraph* next = RowNext();
  if (next == nullptr || !next->prop.Contains(paprRowMerge)) return nullptr;
  while (next->RowNext() != nullptr && next->RowNext()->prop.Contains(paprRowMerge)) {
    next = next->RowNext();
  }
  return next;
}

TParagraph* TParagraph::ColLeft() const {
  // Starts from the top left of the span, so for a cell merged over several rows the neighbour
  // comes from the span's first row. Cells merged horizontally are skipped to reach the one that
  // owns the area.
  for (TParagraph* c = StartSpan()->ColPrior(); c != nullptr; c = c->ColPrior()) {
    if (!c->prop.Contains(paprColMerge)) return c;
  }
  return nullptr;
}

TParagraph* TParagraph::ColRight() const {
  for (TParagraph* c = StartSpan()->ColNext(); c != nullptr; c = c->ColNext()) {
    if (!c->prop.Contains(paprColMerge)) return c;
  }
  return nullptr;
}

bool TParagraph::ParProtected() {
  int32_t value = 0;
  // A non-zero value, own or inherited, settles the question. Otherwise a table counts as
  // protected as soon as one of its children does.
  if (AGetInherited(ZqAT_ParProtected, value) && value != 0) return true;
  if (!IsTable()) return false;
  for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
    if (c->ParProtected()) return true;
  }
  return false;
}

void TParagraph::SetParProtected(bool value) { ASet(ZqAT_ParProtected, value ? 1 : 0); }

// ================================================================= widths

int32_t TParagraph::_IsWidthTw() {
  TZqRTFProps* props = RTFProps();
  // A set FIsWidth is in pixels and wins over the attributes: 48 pixels at 96 per inch give 48 *
  // 1440 / 96 = 720 twips. The 64-bit product keeps large widths from overflowing before the
  // division.
  if (FIsWidth != 0 && props != nullptr && props->XPixelsPerInch() > 0) {
    return static_cast<int32_t>(int64_t{FIsWidth} * 1440 / props->XPixelsPerInch());
  }
  if (FParagraphType == zqIsTable) return AGetDef(ZqAT_BoxWidth, 0);
  TParagraph* row = FParentPar;
  if (!IsRow(row)) return 0;
  int32_t width = 0;
  // The order of precedence for a cell is a fixed width, then a percentage, then an equal share of
  // the table. A stored fixed width of 0 counts as not set.
  if (AGet(ZqAT_COLWIDTH, width) && width != 0) return width;
  TParagraph* table = row->FParentPar;
  if (!IsTablePar(table)) return 0;
  const int32_t tableWidth = table->_IsWidthTw();
  int32_t percent = 0;
  if (AGet(ZqAT_COLWIDTH_PC, percent)) {
    int32_t fixed = 0;
    for (TParagraph* c = row->FChildPar; c != nullptr; c = c->FNextPar) {
      fixed += c->AGetDef(ZqAT_COLWIDTH, 0);
    }
    // Percentages are in hundredths and apply to what the fixed columns leave over. In a table of
    // 9000 with 1000 fixed, 2500 gives 8000 * 2500 / 10000 = 2000.
    return static_cast<int32_t>(int64_t{tableWidth - fixed} * percent / 10000);
  }
  const int32_t cells = row->ChildrenCount();
  return cells > 0 ? tableWidth / cells : 0;
}

// Called on a row, this scales the percentages of its cells so that they add up to 10000, the base
// _IsWidthTw divides by.
void TParagraph::CorrectColWidthPC() {
  int32_t sum = 0;
  TParagraph* lastWithPercent = nullptr;
  for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
    if (c->AHasAttrib(ZqAT_COLWIDTH)) {
      // A fixed width replaces the percentage, so the cell leaves the sum. This happens even if
      // the method returns early below because no percentages remain.
      c->ADel(ZqAT_COLWIDTH_PC);
      continue;
    }
    int32_t percent = 0;
    if (c->AGet(ZqAT_COLWIDTH_PC, percent)) {
      sum += percent;
      lastWithPercent = c;
    }
  }
  if (sum <= 0) return;
  int32_t given = 0;
  for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
    int32_t percent = 0;
    if (!c->AGet(ZqAT_COLWIDTH_PC, percent)) continue;
    if (c == lastWithPercent) {
      // The last percentage cell takes the remainder, so rounding cannot leave the total off
      // 10000. Three cells of 2000 become 3333, 3333 and 10000 - 6666 = 3334.
      c->ASet(ZqAT_COLWIDTH_PC, 10000 - given);
      break;
    }
    const int32_t scaled = static_cast<int32_t>(Round(10000.0 / sum * percent));
    c->ASet(ZqAT_COLWIDTH_PC, scaled);
    given += scaled;
  }
}

// ============================================================== building

TParagraph* TParagraph::CreateTable(TParagraph* AfterPar) {
  if (AfterPar == nullptr) throw EZqParagraphError("CreateTable - AfterPar may not be nil");
  ZQ_ASSERT(AfterPar->FParagraphType != zqIsTableRow, "Wrong paragraph type");
  auto* table = new TParagraph(AfterPar->RTFProps(), AfterPar->RTFDataBlock());  // linked below
  table->FParagraphType = zqIsTable;
  const TZqParagraphType kind = AfterPar->FParagraphType;
  // Inside a cell, an XML level or a report group the table becomes the first child. After other
  // paragraphs it becomes the next sibling. A row is refused above, because a table beside rows
  // would break the table's structure.
  if (AfterPar->prop.Contains(paprIsTable) || kind == zqIsXMLTopLevel || kind == zqIsXMLSubLevel ||
      kind == zqIsReportGroup) {
    AfterPar->InsertChainInFront(AfterPar->FChildPar, table);
  } else {
    AfterPar->SetNextPar(table);
  }
  return table;
}

// Begins a row that is filled by InputCell on the returned style and finished by EndRow. The new
// row is linked into the table at once, so it belongs to the tree, while the caller owns only the
// style object.
std::unique_ptr<TZqTableRowStyle> TParagraph::CreateRow(TParagraph* AfterRow, bool AppendAtEnd) {
  if (FParagraphType != zqIsTable) {
    throw EZqParagraphError("Execute BeginRow only for paragraphs created by CreateTable");
  }
  auto style = std::make_unique<TZqTableRowStyle>(this);
  auto* row = new TParagraph(RTFProps(), RTFDataBlock());  // linked below
  row->FParagraphType = zqIsTableRow;
  if (AppendAtEnd) {
    AppendChild(row);
  } else if (IsRow(AfterRow)) {
    AfterRow->SetNextPar(row);
  } else {
    // Without AppendAtEnd and without a valid row to follow, the new row becomes the first child
    // of the table.
    InsertChainInFront(FChildPar, row);
  }
  // From here on InputCell puts its cells into this row; without a band it would hang them
  // directly under the table.
  style->FRowBand = row;
  return style;
}

TZqTableRowStyle::TZqTableRowStyle(TParagraph* aParentTable)
    : TZqTextStyle(aParentTable != nullptr ? aParentTable->RTFProps() : nullptr),
      FParentTable(aParentTable) {
  if (aParentTable == nullptr) return;
  aParentTable->prop.Exclude(paprDisableAutoFit);
  // Only the table itself and the outermost one around it are changed; tables at levels between
  // them keep their flag.
  if (TParagraph* outer = aParentTable->ParentParentTable()) {
    outer->prop.Exclude(paprDisableAutoFit);
  }
}

TParagraph* TZqTableRowStyle::InputCell() {
  ZQ_ASSERT(FParentTable != nullptr, "Assertion failure");
  auto* cell = new TParagraph(FParentTable->RTFProps(), FParentTable->RTFDataBlock());
  // The style object is itself a text style, so its present settings become those of the cell.
  // Changes made between two InputCell calls affect only the later cell.
  cell->TZqTextStyle::Assign(this);
  cell->prop.Include(paprMustInit);
  // FLastPar keeps the cells in call order: the first goes to the front of the row and each later
  // one behind its predecessor.
  if (FLastPar != nullptr) {
    FLastPar->SetNextPar(cell);
  } else {
    TParagraph* holder = FRowBand != nullptr ? FRowBand : FParentTable;
    holder->InsertChainInFront(holder->FChildPar, cell);
  }
  cell->prop.Include(paprIsTable);
  FLastPar = cell;
  return cell;
}

void TZqTableRowStyle::DeleteLastCell() {
  TParagraph* cell = FLastPar;
  if (cell == nullptr) return;
  // The predecessor is read while the cell is still linked, and it becomes the place where the
  // next InputCell goes on. If there was none, FLastPar is null and the next cell starts at the
  // front again.
  FLastPar = cell->PrevPar();
  cell->UnlinkParagraph();
  TParagraph::FreeChain(cell);
}

// Takes over the style object, which is destroyed on return, so the caller cannot add cells to
// this row through it afterwards. The row itself stays in the tree and is returned, or null if the
// style had no band.
TParagraph* TParagraph::EndRow(std::unique_ptr<TZqTableRowStyle> row) {
  ZQ_ASSERT(row != nullptr, "Assertion failure");
  TParagraph* band = row->FRowBand;
  TParagraph* lastRow = row->FLastRow;
  bool inserted = false;
  if (band != nullptr && lastRow != nullptr && row->FContinueRowSpan) {
    // Walks the previous row and the new one side by side. Columns without a vertical merge use up
    // one new cell, while merged ones get an extra cell inserted. If the previous row is A,
    // merged, B and the new one X, Y, the result is X, continuation, Y.
    TParagraph* newCell = band->FChildPar;
    for (TParagraph* prevCell = lastRow->FChildPar; prevCell != nullptr;
         prevCell = prevCell->FNextPar) {
      if (!prevCell->prop.Contains(paprRowMerge) && !prevCell->prop.Contains(paprRowMergeFirst)) {
        if (newCell != nullptr) newCell = newCell->FNextPar;
        continue;
      }
      // The merge goes on: a cell continues it at the same place.
      TParagraph* continued =
          newCell != nullptr ? newCell->PrependNewPar(false) : band->AppendNewCell(false);
      continued->ACopy(prevCell, 1, 255);
      // The flags are taken over whole, so a cell that began the merge above would pass on
      // paprRowMergeFirst as well. The lines below turn the copy into a continuation.
      continued->prop = prevCell->prop;
      continued->prop.Include(paprRowMerge);
      continued->prop.Include(paprIsTable);
      continued->prop.Exclude(paprRowMergeFirst);
      inserted = true;
    }
    if (inserted) lastRow->ASet(ZqAT_ParKeepN, 1);
  }
  if (band != nullptr) {
    // Equal cell counts let both chains be walked in step without the model running out.
    if (lastRow != nullptr && lastRow->ChildrenCount() == band->ChildrenCount() &&
        (inserted || row->FRowsUseSameWidthPC)) {
      TParagraph* model = lastRow->FChildPar;
      for (TParagraph* c = band->FChildPar; c != nullptr;
           c = c->FNextPar, model = model->FNextPar) {
        c->ASet(ZqAT_COLWIDTH_PC, model->AGetDef(ZqAT_COLWIDTH_PC, 0));
        // A remaining fixed width would take precedence over the copied percentage in _IsWidthTw,
        // and the columns of the two rows would no longer line up.
        c->ADel(ZqAT_COLWIDTH);
      }
    } else {
      band->CorrectColWidthPC();
    }
  }
  return band;
}

TParagraph* TParagraph::AppendNewTable(bool DontCopyStyle) {
  TParagraph* table = NewParagraphLike(DontCopyStyle, this);
  table->FParagraphType = zqIsTable;
  // Cell and IsCell go by this flag, so a table that kept it from a copied cell would be taken for
  // a cell itself.
  table->prop -= TParProp{paprIsTable};
  if (prop.Contains(paprIsTable)) return AppendChild(table);
  // From a row the table goes behind the whole table that holds the row, not between its rows. A
  // cell was handled above and takes the table as its last child.
  TParagraph* after = FParagraphType == zqIsTableRow && FParentPar != nullptr ? FParentPar : this;
  after->SetNextPar(table);
  return table;
}

TParagraph* TParagraph::AppendNewRow(bool DontCopyStyle) {
  if (FParagraphType == zqIsTable) {
    // The last row serves as the pattern for the new one, and the table itself when it has no rows
    // yet. Called on a row, the method uses that row and inserts directly behind it.
    TParagraph* source = RowLast();
    TParagraph* row = NewParagraphLike(DontCopyStyle, source != nullptr ? source : this);
    row->FParagraphType = zqIsTableRow;
    return AppendChild(row);
  }
  if (FParagraphType == zqIsTableRow) {
    TParagraph* row = NewParagraphLike(DontCopyStyle, this);
    row->FParagraphType = zqIsTableRow;
    SetNextPar(row);
    return row;
  }
  throw EZqParagraphError("AppendNewRow requires a table or row paragraph!");
}

TParagraph* TParagraph::AppendNewCell(bool DontCopyStyle) {
  if (FParagraphType == zqIsTableRow) {
    TParagraph* source = LastChild();
    TParagraph* cell = NewParagraphLike(DontCopyStyle, source != nullptr ? source : this);
    cell->FParagraphType = zqIsSTDPar;
    cell->prop.Include(paprIsTable);
    return AppendChild(cell);
  }
  // Called from a paragraph inside a cell, this works on the cell around it, so the new cell lands
  // in the row and not among the text lines.
  TParagraph* cell = prop.Contains(paprIsTable) ? this : IsCell() ? FParentPar : nullptr;
  if (cell == nullptr) throw EZqParagraphError("AppendNewCell requires a cell or row paragraph!");
  TParagraph* created = cell->NewParagraphLike(DontCopyStyle, cell);
  created->prop.Include(paprIsTable);
  cell->SetNextPar(created);
  return created;
}

TParagraph* TParagraph::RowAppend() {
  TParagraph* row = nullptr;
  if (FParagraphType == zqIsTableRow) {
    row = this;
  } else if (FParagraphType == zqIsTable && FParentPar == nullptr) {
    row = RowLast();
  } else {
    row = ParentRow();
  }
  if (row == nullptr) return nullptr;
  return row->Duplicate(false, false, false);
}

// ============================================================ merge repair

bool TParagraph::CheckTable(TParagraph*& HeaderRow, TParagraph*& FooterRow, bool AddRowSpanProp) {
  HeaderRow = nullptr;
  FooterRow = nullptr;
  if (FParagraphType != zqIsTable) return false;
  TParagraph* row = LastChild();
  if (!IsRow(row)) return false;
  std::vector<int32_t> pending(500, 0);
  // Runs from the bottom up, so that on reaching the first cell of a merge its length is already
  // known. This direction also makes HeaderRow the topmost header, by overwriting, and FooterRow
  // the lowest footer, by keeping the first one found.
  for (; row != nullptr; row = row->FPrevPar) {
    if (!IsRow(row)) return false;
    if (row->prop.Contains(paprIsHeader)) HeaderRow = row;
    if (FooterRow == nullptr && row->prop.Contains(paprIsFooter)) FooterRow = row;
    size_t column = 0;
    for (TParagraph* cell = row->FChildPar; cell != nullptr; cell = cell->FNextPar, ++column) {
      // Grows with the row: the cell at index 500 enlarges the list to 700. New counters start at
      // 0, meaning no merge is open in that column.
      if (column >= pending.size()) pending.resize(pending.size() + 200, 0);
      int32_t span = 0;
      if (cell->prop.Contains(paprRowMerge)) {
        ++pending[column];
        cell->prop.Exclude(paprRowMergeFirst);
      } else if (pending[column] > 0) {
        cell->prop.Include(paprRowMergeFirst);
        // The counter holds only the continuing cells, so the first one is added. Two merged cells
        // below give pending 2 and a span of 3, and the counter is cleared for the next merge
        // further up.
        span = pending[column] + 1;
        pending[column] = 0;
      } else {
        cell->prop.Exclude(paprRowMergeFirst);
      }
      if (AddRowSpanProp) cell->ASetNeutral(kRowSpanCode, span);
    }
  }
  return true;
}

// ======================================================= row-column view

TZqRowColArray::TZqRowColArray(TParagraph* Table) : FParentTable(Table) {
  if (Table == nullptr || Table->ParagraphType() != zqIsTable) {
    throw EZqParagraphError("TZqRowColArray can only be used with tables.");
  }
  Refresh();
}

// Rebuilds everything, so flags and the A and B values set by callers are lost. It can also change
// the document, as a merge flag without a start cell is removed from the paragraph.
void TZqRowColArray::Refresh() {
  FAllCells.clear();
  FAllCellCount = 0;
  FRowCount = 0;
  FColCount = 0;
  FEqualColCount = true;
  int32_t firstCount = -1;
  for (TParagraph* child = FParentTable->ChildPar(); child != nullptr; child = child->NextPar()) {
    ++FRowCount;
    if (!IsRow(child)) continue;
    const int32_t cells = child->ChildrenCount();
    FColCount = std::max(FColCount, cells);
    if (firstCount < 0) {
      firstCount = cells;
    } else if (cells != firstCount) {
      FEqualColCount = false;
    }
  }
  if (FRowCount <= 0 || FColCount <= 0) return;
  // There is one entry more than the grid needs: 3 rows of 4 columns give 13, of which Entry
  // addresses 0 to 11.
  FAllCellCount = FRowCount * FColCount + 1;
  FAllCells.assign(static_cast<size_t>(FAllCellCount), TZqRowColArrayRec());
  int32_t line = 0;
  for (TParagraph* row = FParentTable->ChildPar(); row != nullptr; row = row->NextPar()) {
    if (!IsRow(row)) continue;
    TZqRowColArrayRec* spanStart = nullptr;
    TZqRowColArrayRec* pendingEnd = nullptr;
    int32_t column = 0;
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar(), ++column) {
      // Each line takes FColCount entries even if its row is shorter, so row 2, column 1 of a
      // table with 4 columns is at 2 * 4 + 1 = 9. Entries past the end of a short row keep their
      // default values.
      TZqRowColArrayRec& entry = FAllCells[static_cast<size_t>(line * FColCount + column)];
      entry.Par = cell;
      if (!cell->prop.Contains(paprColMerge)) {
        // The last cell of a span is known only once the next unmerged cell appears. For a start
        // cell, two merged cells and a plain one, the entries get first, span, span with last, and
        // nothing.
        if (pendingEnd != nullptr) pendingEnd->Flags.Include(zqflIsColSpanLast);
        pendingEnd = nullptr;
        spanStart = &entry;
      } else if (spanStart == nullptr) {
        // A merge without a start cell before it starts a span itself.
        cell->prop.Exclude(paprColMerge);
        spanStart = &entry;
      } else {
        spanStart->Flags.Include(zqflIsColSpanFirst);
        entry.Flags.Include(zqflIsColSpan);
        pendingEnd = &entry;
      }
      // A span that reaches the end of the row has no following cell to close it, so it is closed
      // here.
      if (pendingEnd != nullptr && cell->NextPar() == nullptr) {
        pendingEnd->Flags.Include(zqflIsColSpanLast);
        pendingEnd = nullptr;
      }
    }
    ++line;
  }
}

// The one place where indexes are checked; all the accessors below go through it. The pointer
// holds only until the next Refresh, which replaces the entries.
const TZqRowColArrayRec* TZqRowColArray::Entry(int32_t rows, int32_t cols) const {
  if (rows < 0 || cols < 0 || rows >= FRowCount || cols >= FColCount || FAllCells.empty()) {
    return nullptr;
  }
  return &FAllCells[static_cast<size_t>(rows * FColCount + cols)];
}

TZqRowColArrayRec* TZqRowColArray::Entry(int32_t rows, int32_t cols) {
  // Reuses the bounds check of the const version; the cast only restores the write access this
  // non-const object already had.
  return const_cast<TZqRowColArrayRec*>(
      static_cast<const TZqRowColArray*>(this)->Entry(rows, cols));
}

TParagraph* TZqRowColArray::GetCells(int32_t rows, int32_t cols) const {
  const TZqRowColArrayRec* e = Entry(rows, cols);
  return e != nullptr ? e->Par : nullptr;
}

TZqRowColArrayFlags TZqRowColArray::GetFlags(int32_t rows, int32_t cols) const {
  const TZqRowColArrayRec* e = Entry(rows, cols);
  return e != nullptr ? e->Flags : TZqRowColArrayFlags();
}

void TZqRowColArray::SetFlags(int32_t rows, int32_t cols, const TZqRowColArrayFlags& flags) {
  // Writing outside the grid is silently ignored, here and in SetA and SetB.
  if (TZqRowColArrayRec* e = Entry(rows, cols)) e->Flags = flags;
}

int32_t TZqRowColArray::GetA(int32_t rows, int32_t cols) const {
  const TZqRowColArrayRec* e = Entry(rows, cols);
  // 0 is returned outside the grid too, so a caller who must tell this from a stored 0 has to
  // check the range first. GetB does the same.
  return e != nullptr ? e->A : 0;
}

void TZqRowColArray::SetA(int32_t rows, int32_t cols, int32_t value) {
  if (TZqRowColArrayRec* e = Entry(rows, cols)) e->A = value;
}

int32_t TZqRowColArray::GetB(int32_t rows, int32_t cols) const {
  const TZqRowColArrayRec* e = Entry(rows, cols);
  return e != nullptr ? e->B : 0;
}

void TZqRowColArray::SetB(int32_t rows, int32_t cols, int32_t value) {
  if (TZqRowColArrayRec* e = Entry(rows, cols)) e->B = value;
}
