// Borders, colour and shading of paragraphs and of blocks of table cells:
// the cursor paragraph, a cell, a column, rows, a whole table, or what is
// selected.
#include <initializer_list>

#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoTyping.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

namespace {

// The four sides are single bits of ZqAT_BorderFlags, so kEdges is 1 + 2 + 4 + 8 = 15, and masking
// with ~kEdges keeps other bits such as kBoxEnd.
constexpr int32_t kLeft = 1;
constexpr int32_t kTop = 2;
constexpr int32_t kRight = 4;
constexpr int32_t kBottom = 8;
constexpr int32_t kEdges = kLeft | kTop | kRight | kBottom;
// Marks the last paragraph of a group that shares one border box.
constexpr int32_t kBoxEnd = 1024;

bool IsTablePar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTable; }
bool IsRowPar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }

// The per-side codes of one kind, left, top, right, bottom.
struct TSideCodes {
  // The member of the update set that must be present before codes of this kind are touched.
  TZqUpdateBorderProperty Mode;
  int32_t Left, Top, Right, Bottom;
  // Only PlainBorder copies the diagonals; ApplyBorderToCell leaves them as they are.
  int32_t DiagonalA, DiagonalB;
  int32_t AllSides;
};
constexpr TSideCodes kType{zqSetBorderType, ZqAT_BorderTypeL, ZqAT_BorderTypeT,
                           ZqAT_BorderTypeR, ZqAT_BorderTypeB, ZqAT_BorderTypeDiaTLBR,
                           ZqAT_BorderTypeDiaTRBL, ZqAT_BorderType};
constexpr TSideCodes kWidth{zqSetBorderWidth, ZqAT_BorderWidthL, ZqAT_BorderWidthT,
                            ZqAT_BorderWidthR, ZqAT_BorderWidthB, ZqAT_BorderWidthDiaTLBR,
                            ZqAT_BorderWidthDiaTRBL, ZqAT_BorderWidth};
constexpr TSideCodes kColor{zqSetBorderColor, ZqAT_BorderColorL, ZqAT_BorderColorT,
                            ZqAT_BorderColorR, ZqAT_BorderColorB, ZqAT_BorderColorDiaTLBR,
                            ZqAT_BorderColorDiaTRBL, ZqAT_BorderColor};

// Replaces the codes in the paragraph by the source's values (where the
// source defines them).
void CopyCodes(TParagraph* par, TZqTextStyle* source, std::initializer_list<int32_t> codes) {
  // Deleting comes first so that a code the source does not define ends up absent instead of
  // keeping its old value.
  for (int32_t code : codes) par->ADel(code);
  for (int32_t code : codes) {
    int32_t value = 0;
    if (source->AGet(code, value)) par->ASet(code, value);
  }
}

// A paragraph, a single cell and each paragraph of a text selection take
// every value from Outer.
void PlainBorder(TParagraph* par, TZqTextStyle* Outer, const TZqUpdateBorderProperties& Mode) {
  // Outer flags of 0 mean no border at all: the whole code range goes, and the type, width and
  // colour step is skipped even if Mode asks for it, because it would put codes back.
  bool bordersGone = false;
  if (Mode.Contains(zqSetBorderFlags)) {
    const int32_t flags = Outer->AGetDef(ZqAT_BorderFlags, 0);
    if (flags == 0) {
      par->ADelAllFromTo(ZqAT_BorderTypeL, ZqAT_BorderFlags);
      bordersGone = true;
    } else {
      // This replaces the whole flags value, kBoxEnd included, so callers that need the mark must
      // set it after PlainBorder has run.
      par->ASet(ZqAT_BorderFlags, flags);
    }
  }
  if (!bordersGone) {
    for (const TSideCodes& kind : {kType, kWidth, kColor}) {
      if (!Mode.Contains(kind.Mode)) continue;
      CopyCodes(par, Outer,
                {kind.Left, kind.Top, kind.Right, kind.Bottom, kind.DiagonalA, kind.DiagonalB,
                 kind.AllSides});
    }
  }
  // Colour and shading do not depend on bordersGone: a paragraph that loses its border can still
  // take a new background.
  if (Mode.Contains(zqSetParColor)) CopyCodes(par, Outer, {ZqAT_BGColor, ZqAT_FGColor});
  if (Mode.Contains(zqSetParShading)) CopyCodes(par, Outer, {ZqAT_ShadingValue, ZqAT_ShadingType});
}

// Returns the bit itself or 0, not a truth value, so results can be joined with |.
int32_t Bit(TZqTextStyle* style, int32_t bit) { return style->AGetDef(ZqAT_BorderFlags, 0) & bit; }

// Deletes a code in the paragraph and all paragraphs inside it.
void DeleteDeep(TParagraph* par, int32_t code) {
  par->ADel(code);
  // The last inner paragraph ends the walk; without it Next() would carry on into the paragraphs
  // that follow. A paragraph without children is its own last one and is finished here.
  TParagraph* stop = par->LastInnerChild();
  if (stop == par) return;
  for (TParagraph* p = par->Next(); p != nullptr; p = p->Next()) {
    p->ADel(code);
    if (p == stop) break;
  }
}

// The cells of the current table's column, or the rows, as blocks.
void ClearRowColours(TParagraph* row, const TZqUpdateBorderProperties& Mode) {
  if (Mode.Contains(zqSetParColor)) row->ADelAllIn({ZqAT_BGColor, ZqAT_FGColor});
}

}  // namespace

// The four bools tell which sides of the cell lie on the rim of the block. Rim sides take Outer,
// the others Inner. A line between two cells belongs to the right or lower one, as its left or
// top, so right and bottom bits are set on the last cell or row only. With all edges on in both
// styles, a 2 x 2 block gets 3 and 7 in the upper row, 11 and 15 in the lower.
void TZqCustomRtfEdit::ApplyBorderToCell(TParagraph* Cell, TZqTextStyle* Inner,
                                         TZqTextStyle* Outer,
                                         const TZqUpdateBorderProperties& Mode, bool FirstRow,
                                         bool LastRow, bool FirstCell, bool LastCell) {
  if (Mode.Contains(zqSetParColor)) {
    // Both colours go, but only the background is taken from Outer. If shading is not updated as
    // well, its type is set to 0 next to the new colour.
    Cell->ADelAllIn({ZqAT_BGColor, ZqAT_FGColor});
    int32_t colour = 0;
    if (Outer->AGet(ZqAT_BGColor, colour)) Cell->ASet(ZqAT_BGColor, colour);
    if (!Mode.Contains(zqSetParShading)) Cell->ASet(ZqAT_ShadingType, 0);
  }
  if (Mode.Contains(zqSetParShading)) CopyCodes(Cell, Outer, {ZqAT_ShadingValue, ZqAT_ShadingType});

  // Read before anything is written, since the branches below mix new bits with those the cell
  // had.
  const int32_t own = Cell->AGetDef(ZqAT_BorderFlags, 0);
  int32_t result = 0;
  bool flagsSet = false;
  if (Mode.Contains(zqSetBorderFlags)) {
    result = own & ~kEdges;
    result |= FirstRow ? Bit(Outer, kTop) : Bit(Inner, kTop);
    result |= FirstCell ? Bit(Outer, kLeft) : Bit(Inner, kLeft);
    if (LastCell) result |= Bit(Outer, kRight);
    if (LastRow) result |= Bit(Outer, kBottom);
    flagsSet = true;
  }
  // Only the rim changes: a top or left side inside the block keeps the cell's own bit. For two
  // cells in one row with no flags so far and Outer at 15, the first gets 2 + 1 + 8 = 11 and the
  // second 2 + 4 + 8 = 14.
  if (Mode.Contains(zqSetOuterBorderFlags)) {
    int32_t bits = FirstRow ? Bit(Outer, kTop) : own & kTop;
    bits |= FirstCell ? Bit(Outer, kLeft) : own & kLeft;
    if (LastCell) bits |= Bit(Outer, kRight);
    if (LastRow) bits |= Bit(Outer, kBottom);
    result |= bits;
    flagsSet = true;
  }
  // The mirror of the outer case: rim sides keep the cell's own bits, and only top and left sides
  // inside the block come from Inner.
  if (Mode.Contains(zqSetInnerBorderFlags)) {
    int32_t bits = FirstRow ? own & kTop : Bit(Inner, kTop);
    bits |= FirstCell ? own & kLeft : Bit(Inner, kLeft);
    if (LastCell) bits |= own & kRight;
    if (LastRow) bits |= own & kBottom;
    result |= bits;
    flagsSet = true;
  }
  // A result of 0 must be written too, as it switches the edges off; flagsSet tells that apart
  // from a Mode that names no flags.
  if (flagsSet) Cell->ASet(ZqAT_BorderFlags, result);

  for (const TSideCodes& kind : {kType, kColor, kWidth}) {
    if (!Mode.Contains(kind.Mode)) continue;
    // The code for all sides is dropped, leaving the per-side codes set below to describe the
    // cell.
    Cell->ADel(kind.AllSides);
    // A right side inside the block reads Inner's left code, and a bottom side Inner's top code.
    // Both cells along a shared line so get the same value, and Inner needs no right or bottom
    // codes.
    const struct {
      int32_t Code;
      TZqTextStyle* Source;
      int32_t SourceCode;
    } sides[] = {
        {kind.Left, FirstCell ? Outer : Inner, kind.Left},
        {kind.Top, FirstRow ? Outer : Inner, kind.Top},
        {kind.Right, LastCell ? Outer : Inner, LastCell ? kind.Right : kind.Left},
        {kind.Bottom, LastRow ? Outer : Inner, LastRow ? kind.Bottom : kind.Top},
    };
    for (const auto& side : sides) {
      // The side code is also removed from everything inside the cell, so no nested paragraph
      // keeps an older value.
      DeleteDeep(Cell, side.Code);
      int32_t value = 0;
      // Zero and negative values are not stored: a width of 0 leaves the cell without that code.
      if (side.Source->AGet(side.SourceCode, value) && value > 0) Cell->ASet(side.Code, value);
    }
  }
}

// Returns false if nothing was started: a missing style, no data, nothing to change for a lone
// paragraph, or a refusal by Changing(). After that it returns true, even when the cursor is in no
// table and nothing was altered.
bool TZqCustomRtfEdit::SetBorderProperties(TZqTextStyle* Inner, TZqTextStyle* Outer,
                                           TZqParagraphBordApply ApplyMode,
                                           const TZqUpdateBorderProperties& Mode) {
  if (Inner == nullptr || Outer == nullptr || !FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // A lone paragraph (PlainBorder) takes nothing of the inner or outer
  // lines of a block of cells: there is nothing to change.
  const bool lone = ApplyMode == zqapParagraph ||
                    (ApplyMode == zqapSelection && !cursor->IsSelected(true));
  if (lone && !Mode.Contains(zqSetBorderFlags) && !Mode.Contains(zqSetBorderType) &&
      !Mode.Contains(zqSetBorderWidth) && !Mode.Contains(zqSetBorderColor) &&
      !Mode.Contains(zqSetParColor) && !Mode.Contains(zqSetParShading)) {
    return false;
  }
  if (!Changing()) return false;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFProps* props = data->RTFProps();
  // From here every return must finish the change, and the destructor sees to it. The undo level
  // is declared later and therefore closes first, before the reformat and ChangeApplied().
  struct TFinally {
    TZqCustomRtfEdit* Editor;
    ~TFinally() {
      Editor->DelayedReformat();
      Editor->ChangeApplied();
    }
  } finally{this};
  const TZqAttrUndoLevel level(data, props, EditOptions().Contains(zqActivateUndo));

  auto cellBlock = [&](TParagraph* cell, bool firstRow, bool lastRow, bool firstCell,
                       bool lastCell) {
    ApplyBorderToCell(cell, Inner, Outer, Mode, firstRow, lastRow, firstCell, lastCell);
  };
  // A row as a block of its own.
  auto oneRow = [&](TParagraph* row) {
    // First and last row are both true, so top and bottom come from Outer and Inner supplies just
    // the lines between cells. Three cells with all edges on in both styles get 11, 11 and 15.
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
      cellBlock(c, true, true, c->PrevPar() == nullptr, c->NextPar() == nullptr);
    }
  };
  auto paragraphRule = [&](TParagraph* par) {
    if (par == nullptr) return;
    PlainBorder(par, Outer, Mode);
    // Added after PlainBorder, which overwrites the flags. A single paragraph is the end of its
    // own box.
    if (Mode.Contains(zqSetBorderFlags)) par->ASetAdd(ZqAT_BorderFlags, kBoxEnd);
  };
  // Outside a table all three pointers end up null, and the cases below test for that. A table
  // that is set implies that cell and row are set too.
  TParagraph* cell = TableCell();
  TParagraph* row = cell != nullptr ? cell->ParentPar() : nullptr;
  TParagraph* table = IsRowPar(row) ? row->ParentPar() : nullptr;

  switch (ApplyMode) {
    case zqapParagraph:
      paragraphRule(cursor->active_paragraph);
      return true;
    case zqapCell:
      // The cell is treated like a paragraph, with all values from Outer, but it gets no kBoxEnd
      // mark.
      if (cell != nullptr) PlainBorder(cell, Outer, Mode);
      return true;
    case zqapColumn: {
      if (!IsTablePar(table)) return true;
      // The column is found by counting the cells before the cursor cell. From the third cell the
      // index is 2, and a row with only two cells is skipped.
      int32_t index = 0;
      for (TParagraph* c = cell->PrevPar(); c != nullptr; c = c->PrevPar()) ++index;
      for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
        if (!IsRowPar(r)) continue;
        TParagraph* c = r->ChildPar();
        for (int32_t k = 0; c != nullptr && k < index; ++k) c = c->NextPar();
        if (c == nullptr) continue;
        // Each cell is both first and last in its row, so Inner is used only for the lines between
        // the rows.
        cellBlock(c, r->PrevPar() == nullptr, r->NextPar() == nullptr, true, true);
      }
      return true;
    }
    case zqapRow:
      if (IsRowPar(row)) oneRow(row);
      return true;
    case zqapTable: {
      if (!IsTablePar(table)) return true;
      if (Mode.Contains(zqSetParColor)) table->ADelAllIn({ZqAT_BGColor, ZqAT_FGColor});
      for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
        if (!IsRowPar(r)) continue;
        const bool firstRow = r->PrevPar() == nullptr;
        const bool lastRow = r->NextPar() == nullptr;
        // The row paragraph itself takes the edges left by the row before.
        cellBlock(r, firstRow, lastRow, false, !firstRow);
        // This must follow the call above, which treats the row like a cell and has just given it
        // Outer's background.
        ClearRowColours(r, Mode);
        // The cells come after their row because DeleteDeep on the row also strips the side codes
        // from its cells; in the reverse order their new values would be lost.
        for (TParagraph* c = r->ChildPar(); c != nullptr; c = c->NextPar()) {
          cellBlock(c, firstRow, lastRow, c->PrevPar() == nullptr, c->NextPar() == nullptr);
        }
      }
      return true;
    }
    case zqapRowFirst:
    case zqapRowLast:
    case zqapRowOdd:
    case zqapRowEven: {
      if (!IsTablePar(table)) return true;
      // Counts row paragraphs only and starts at 1, so zqapRowOdd takes rows 1, 3, 5 and
      // zqapRowEven 2, 4, 6.
      int32_t number = 0;
      for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
        if (!IsRowPar(r)) continue;
        ++number;
        const bool chosen = (ApplyMode == zqapRowFirst && number == 1) ||
                            (ApplyMode == zqapRowLast && r->NextPar() == nullptr) ||
                            (ApplyMode == zqapRowOdd && number % 2 == 1) ||
                            (ApplyMode == zqapRowEven && number % 2 == 0);
        if (!chosen) continue;
        ClearRowColours(r, Mode);
        // Each chosen row is framed on its own, with Outer above and below it, even if other
        // chosen rows exist.
        oneRow(r);
      }
      return true;
    }
    case zqapSelection:
    default:
      break;
  }

  // The selection.
  if (!cursor->IsSelected(true)) {
    paragraphRule(cursor->active_paragraph);
    return true;
  }
  if (cursor->SelectionContents().Contains(zqSelTableCells)) {
    TZqRTFDataBlock* block = cursor->RTFData();
    // Walks the top level of the cursor's block, so a table nested in a cell is not visited by
    // this loop.
    for (TParagraph* t = block != nullptr ? block->FirstPar() : nullptr; t != nullptr;
         t = t->NextPar()) {
      if (!IsTablePar(t)) continue;
      // Starts anew for each table and stays true until a row with a selected cell has been
      // handled, so unselected rows above do not use it up.
      bool firstRow = true;
      for (TParagraph* r = t->ChildPar(); r != nullptr; r = r->NextPar()) {
        auto selectedIn = [](const TParagraph* rowPar) {
          if (!IsRowPar(rowPar)) return false;
          for (TParagraph* c = rowPar->ChildPar(); c != nullptr; c = c->NextPar()) {
            if (c->prop.Contains(paprCellIsSelected)) return true;
          }
          return false;
        };
        if (!selectedIn(r)) continue;
        const bool lastRow = !selectedIn(r->NextPar());
        for (TParagraph* c = r->ChildPar(); c != nullptr; c = c->NextPar()) {
          if (!c->prop.Contains(paprCellIsSelected)) continue;
          // The rim follows the selection, not the table. With cells 2 and 3 of four selected,
          // cell 2 is the first and cell 3 the last.
          const bool firstCell =
              c->PrevPar() == nullptr || !c->PrevPar()->prop.Contains(paprCellIsSelected);
          const bool lastCell =
              c->NextPar() == nullptr || !c->NextPar()->prop.Contains(paprCellIsSelected);
          cellBlock(c, firstRow, lastRow, firstCell, lastCell);
        }
        firstRow = false;
      }
    }
    return true;
  }
  // The offsets are only needed for the calls: paragraphs are formatted whole, even if the
  // selection starts or ends inside one.
  int32_t spos = 0;
  int32_t epos = 0;
  TParagraph* first = cursor->GetBlockStart(spos);
  TParagraph* last = cursor->GetBlockEnd(epos);
  if (first == nullptr || last == nullptr) return true;
  for (TParagraph* p = first; p != nullptr; p = p->Next()) {
    PlainBorder(p, Outer, Mode);
    if (Mode.Contains(zqSetBorderFlags)) {
      // Only the last paragraph carries the mark and the others lose theirs, so the selection
      // forms one box. As above, this has to follow PlainBorder.
      if (p == last) {
        p->ASetAdd(ZqAT_BorderFlags, kBoxEnd);
      } else {
        p->ASetDel(ZqAT_BorderFlags, kBoxEnd);
      }
    }
    if (p == last) break;
  }
  return true;
}

bool TZqCustomRtfEdit::SetOuterCellBorders(bool Activate, int32_t BorderWidth,
                                           TZqParagraphBordApply Mode) {
  if (!FMemo->HasData()) return false;
  TZqRTFProps* props = FMemo->RTFData()->RTFProps();
  TZqTextStyle inner(props);
  TZqTextStyle outer(props);
  // Without Activate the flags stay undefined and read as 0, which switches the edges off.
  if (Activate) outer.ASet(ZqAT_BorderFlags, kEdges);
  TZqUpdateBorderProperties flags;
  // A negative width means that widths are left alone.
  if (BorderWidth >= 0) {
    for (int32_t code : {ZqAT_BorderWidthL, ZqAT_BorderWidthT, ZqAT_BorderWidthR,
                         ZqAT_BorderWidthB}) {
      outer.ASet(code, BorderWidth);
    }
    flags.Include(zqSetBorderWidth);
  }
  const bool cells = FMemo->Cursor()->SelectionContents().Contains(zqSelTableCells);
  // With cells selected, only the rim flags change and inner lines stay. Otherwise the plain flags
  // are needed, since SetBorderProperties refuses a lone paragraph when only the outer flag is
  // given.
  flags.Include(cells ? zqSetOuterBorderFlags : zqSetBorderFlags);
  return SetBorderProperties(&inner, &outer, Mode, flags);
}

bool TZqCustomRtfEdit::SetInnerCellBorders(bool Activate, int32_t BorderWidth,
                                           TZqParagraphBordApply Mode) {
  if (!FMemo->HasData()) return false;
  TZqRTFProps* props = FMemo->RTFData()->RTFProps();
  TZqTextStyle inner(props);
  TZqTextStyle outer(props);
  if (Activate) inner.ASet(ZqAT_BorderFlags, kEdges);
  TZqUpdateBorderProperties flags{zqSetInnerBorderFlags};
  if (BorderWidth >= 0) {
    // Left and top are enough, because ApplyBorderToCell reads these two from Inner for the right
    // and bottom sides as well.
    inner.ASet(ZqAT_BorderWidthL, BorderWidth);
    inner.ASet(ZqAT_BorderWidthT, BorderWidth);
    flags.Include(zqSetBorderWidth);
  }
  return SetBorderProperties(&inner, &outer, Mode, flags);
}
