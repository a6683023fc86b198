// The attribute facade: border lines of paragraphs and cells, and taking
// attributes away.
#include <vector>

#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoTyping.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"

namespace {

// These four values are the bits of the same sides in a ZqAT_BorderFlags word and must stay equal
// to the Bit values CodesOf gives, because both sets are applied to the same attribute. A word of
// 9, for instance, is 1 | 8: left and bottom.
constexpr int32_t kLeft = 1;
constexpr int32_t kTop = 2;
constexpr int32_t kRight = 4;
constexpr int32_t kBottom = 8;
// Marks the last paragraph of a group that shares one border box.
constexpr int32_t kBoxEnd = 1024;

// Bit is a mask within the shared flag word, whereas Color and Width are codes of attributes that
// hold the value for that one line.
struct TLineCodes {
  int32_t Bit;
  int32_t Color;
  int32_t Width;
};

TLineCodes CodesOf(TZqBrdLine line) {
  switch (line) {
    case brdLeft:
      return {1, ZqAT_BorderColorL, ZqAT_BorderWidthL};
    case brdTop:
      return {2, ZqAT_BorderColorT, ZqAT_BorderWidthT};
    case brdRight:
      return {4, ZqAT_BorderColorR, ZqAT_BorderWidthR};
    case brdBottom:
      return {8, ZqAT_BorderColorB, ZqAT_BorderWidthB};
    case brdInsideV:
      return {128, ZqAT_BorderColorV, ZqAT_BorderWidthV};
    case brdInsideH:
      return {256, ZqAT_BorderColorH, ZqAT_BorderWidthH};
    case brdDiagLB:
      return {16, ZqAT_BorderColorDiaTLBR, ZqAT_BorderWidthDiaTLBR};
    case brdDiagRB:
      return {32, ZqAT_BorderColorDiaTRBL, ZqAT_BorderWidthDiaTRBL};
    case brdBar:
    // A value without a case of its own is treated as brdBar, so callers always get usable codes.
    default:
      return {64, ZqAT_BorderColorBar, ZqAT_BorderWidthBar};
  }
}

// Switches one bit of a flag word as a three-state asks.
int32_t Switched(int32_t flags, int32_t bit, TThreeState state) {
  if (state == tsTRUE) return flags | bit;
  if (state == tsFALSE) return flags & ~bit;
  return flags;
}

bool IsTablePar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTable; }
bool IsRowPar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }
// Null counts as not selected, which lets callers pass PrevPar() or NextPar() at the edge of a row
// without a check.
bool IsSelectedCell(const TParagraph* p) {
  return p != nullptr && p->prop.Contains(paprCellIsSelected);
}

// Writes a paragraph's line flags where they differ from what it shows;
// answers whether it wrote.
bool SetFlags(TParagraph* p, int32_t flags) {
  // A missing attribute reads as 0, so asking for no lines on a paragraph without flags writes
  // nothing and returns false.
  if (p->AGetDef(ZqAT_BorderFlags, 0) == flags) return false;
  p->ASet(ZqAT_BorderFlags, flags);
  p->prop.Include(paprMustInit);
  return true;
}

// Looks only at the direct children of the row, so a selected cell inside a nested table does not
// count for the outer row.
bool RowHasSelectedCell(const TParagraph* row) {
  if (!IsRowPar(row)) return false;
  for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
    if (IsSelectedCell(c)) return true;
  }
  return false;
}

}  // namespace

// ================================================================= lines

bool TZqSetModeControl::GetLineVisible(TZqBrdLine line) {
  int32_t flags = 0;
  // The line counts as visible only if the attribute can be read at all; when AGet fails, the bit
  // is not tested.
  return AGet(ZqAT_BorderFlags, flags) && (flags & CodesOf(line).Bit) != 0;
}

void TZqSetModeControl::SetLineVisible(TZqBrdLine line, bool x) {
  if (!CanWrite()) return;
  // Only the bit of this line is handed over, so the two calls add or remove a single line instead
  // of writing a complete flag word.
  if (x) {
    Chosen()->ASetAdd(ZqAT_BorderFlags, CodesOf(line).Bit);
  } else {
    Chosen()->ASetDel(ZqAT_BorderFlags, CodesOf(line).Bit);
  }
}

// Falls back in steps: the colour of this line, then the general ZqAT_BorderColor, then 0.
int32_t TZqSetModeControl::GetLineColor(TZqBrdLine line) {
  int32_t value = 0;
  if (AGet(static_cast<uint8_t>(CodesOf(line).Color), value)) return value;
  return AGetDefault(ZqAT_BorderColor, 0);
}

void TZqSetModeControl::SetLineColor(TZqBrdLine line, int32_t x) {
  ASet(static_cast<uint8_t>(CodesOf(line).Color), x);
}

// Resolves like GetLineColor: the width of this line first, then ZqAT_BorderWidth, then 0.
int32_t TZqSetModeControl::GetLineWidth(TZqBrdLine line) {
  int32_t value = 0;
  if (AGet(static_cast<uint8_t>(CodesOf(line).Width), value)) return value;
  return AGetDefault(ZqAT_BorderWidth, 0);
}

void TZqSetModeControl::SetLineWidth(TZqBrdLine line, int32_t x) {
  ASet(static_cast<uint8_t>(CodesOf(line).Width), x);
}

// Writes a whole border setting to the chosen text, or removes it when BlEnabled is absent or no
// side is selected. BeginUpdate is paired with EndUpdate on both the normal and the exception
// path, so the update bracket is closed before an error travels on.
void TZqSetModeControl::SetBorders(const TBorderType& LineSelection, int32_t ZQBRD_mode,
                                   int32_t ThicknessTW, int32_t LeftColor, int32_t RightColor,
                                   int32_t TopColor, int32_t BottomColor, int32_t AllPadding,
                                   bool DeleteDefaultSettings) {
  if (!CanWrite()) return;
  TZqSelectedTextAttrInterface* attr = Chosen();
  attr->BeginUpdate();
  try {
    int32_t flags = 0;
    if (LineSelection.Contains(BlLeft)) flags |= kLeft;
    if (LineSelection.Contains(BlTop)) flags |= kTop;
    if (LineSelection.Contains(BlRight)) flags |= kRight;
    if (LineSelection.Contains(BLBottom)) flags |= kBottom;
    if (LineSelection.Contains(BlEnabled) && flags != 0) {
      // The word is written whole: with BlLeft and BLBottom selected it is 1 | 8 = 9, without bits
      // for top and right.
      attr->ASet(ZqAT_BorderFlags, flags);
      // Each colour goes to its own side.
      const struct {
        int32_t Code;
        int32_t Value;
      } values[] = {
          {ZqAT_BorderType, ZQBRD_mode},   {ZqAT_BorderWidth, ThicknessTW},
          {ZqAT_BorderColorL, LeftColor},  {ZqAT_BorderColorR, RightColor},
          {ZqAT_BorderColorT, TopColor},   {ZqAT_BorderColorB, BottomColor},
          {ZqAT_PaddingLeft, AllPadding},  {ZqAT_PaddingTop, AllPadding},
          {ZqAT_PaddingRight, AllPadding}, {ZqAT_PaddingBottom, AllPadding},
      };
      for (const auto& v : values) {
        // Zero is a real value and is written; a negative one means not given. LeftColor = -1
        // leaves the present left colour alone, unless DeleteDefaultSettings asks for the
        // attribute to be deleted.
        if (v.Value >= 0) {
          attr->ASet(v.Code, v.Value);
        } else if (DeleteDefaultSettings) {
          attr->ADel(v.Code);
        }
      }
    } else {
      // The loop relies on the attribute codes from ZqAT_BorderTypeL up to ZqAT_BorderFlags being
      // consecutive; a code added within that range is deleted here too.
      for (int32_t code = ZqAT_BorderTypeL; code <= ZqAT_BorderFlags; ++code) attr->ADel(code);
    }
  } catch (...) {
    attr->EndUpdate();
    throw;
  }
  attr->EndUpdate();
}

// =========================================================== cell borders

bool TZqSetModeControl::SetCellBorders(TThreeState left, TThreeState top, TThreeState right,
                                       TThreeState bottom, TThreeState inner) {
  TZqRTFDataCursor* cursor = Cursor();
  if (cursor == nullptr) return false;
  TZqRTFDataCollectionBase* data = cursor->Owner();
  TZqRTFProps* props = cursor->RTFProps();
  // The destructor requests the reformat on every way out from here, exceptions included. It is
  // declared before the undo level, so it runs after that level has been destroyed.
  struct TFinally {
    TZqCustomRtfEdit* Editor;
    ~TFinally() { Editor->DelayedReformat(); }
  } finally{FRichText};
  const TZqAttrUndoLevel level(data, props, FRichText->EditOptions().Contains(zqActivateUndo));

  // Selected cells are handled as a grid, where inner applies to the lines between them. Otherwise
  // the paragraphs are bordered and inner is not used.
  if (cursor->IsSelected(false) && cursor->SelectionContents().Contains(zqSelTableCells)) {
    return SetCellBordersOfCells(left, top, right, bottom, inner);
  }
  return SetCellBordersOfParagraphs(left, top, right, bottom);
}

// Treats the selected cells of each table as one block. An inner line is stored once, as the top
// or left line of the later cell, and the matching bottom or right bit of the earlier cell is
// cleared. For a 2 by 2 table, all selected and without flags, the outer sides tsTRUE and inner
// tsFALSE give 3 and 6 in the first row, 9 and 12 in the second.
bool TZqSetModeControl::SetCellBordersOfCells(TThreeState left, TThreeState top, TThreeState right,
                                              TThreeState bottom, TThreeState inner) {
  TZqRTFDataBlock* block = Cursor()->RTFData();
  if (block == nullptr) return false;
  bool changed = false;
  // Every table of the text with selected cells, nested ones included; the
  // rows of a table that hold selected cells form one block of cells.
  std::vector<TParagraph*> tables;
  for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
    if (IsTablePar(p)) tables.push_back(p);
  }
  for (TParagraph* table : tables) {
    TParagraph* lastRow = nullptr;
    // The last row with selected cells has to be known before any flags are written, since only
    // that row takes the bottom setting. It stays null for a table without selected cells, which
    // is then skipped.
    for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
      if (RowHasSelectedCell(r)) lastRow = r;
    }
    if (lastRow == nullptr) continue;
    bool firstRow = true;
    for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
      if (!RowHasSelectedCell(r)) continue;
      const bool isLastRow = r == lastRow;
      for (TParagraph* c = r->ChildPar(); c != nullptr; c = c->NextPar()) {
        if (!IsSelectedCell(c)) continue;
        // First and last refer to a run of adjacent selected cells, not to the row. If cells 1 and
        // 3 of a row are selected, each is both first and last of its own run.
        const bool firstCell = !IsSelectedCell(c->PrevPar());
        const bool lastCell = !IsSelectedCell(c->NextPar());
        int32_t flags = c->AGetDef(ZqAT_BorderFlags, 0);
        flags = Switched(flags, kTop, firstRow ? top : inner);
        // In a row above the last one the bottom bit is dropped whatever inner says; the line
        // below it is carried by the top bit of the next selected row.
        flags = isLastRow ? Switched(flags, kBottom, bottom) : flags & ~kBottom;
        flags = Switched(flags, kLeft, firstCell ? left : inner);
        if (firstCell && c->PrevPar() != nullptr) {
          TParagraph* neighbour = c->PrevPar();
          changed |= SetFlags(neighbour,
                              Switched(neighbour->AGetDef(ZqAT_BorderFlags, 0), kRight, inner));
        }
        if (!lastCell) {
          // The next cell is selected as well and carries this line as its left one, set from
          // inner when the loop reaches it.
          flags &= ~kRight;
        } else if (c->NextPar() == nullptr) {
          flags = Switched(flags, kRight, right);
        } else if (right != tsIgnore) {
          // The line right of the selection is the neighbour's left line:
          // switched on there, and switched off there and here alike.
          TParagraph* neighbour = c->NextPar();
          changed |= SetFlags(neighbour,
                              Switched(neighbour->AGetDef(ZqAT_BorderFlags, 0), kLeft, right));
          if (right == tsFALSE) flags &= ~kRight;
        }
        changed |= SetFlags(c, flags);
      }
      // Cleared only after a row with selected cells, so unselected rows above the block do not
      // use up the top setting.
      firstRow = false;
    }
  }
  return changed;
}

// Gives each paragraph from first to last the same four sides and marks the last as the end of the
// box. Without a selection the paragraph at the cursor is both first and last.
bool TZqSetModeControl::SetCellBordersOfParagraphs(TThreeState left, TThreeState top,
                                                   TThreeState right, TThreeState bottom) {
  TZqRTFDataCursor* cursor = Cursor();
  TParagraph* first = nullptr;
  TParagraph* last = nullptr;
  if (cursor->IsSelected(false)) {
    int32_t spos = 0;
    int32_t epos = 0;
    first = cursor->GetBlockStart(spos);
    last = cursor->GetBlockEnd(epos);
    // A selection that ends at the start of a paragraph leaves it out.
    if (first != nullptr && last != nullptr && last != first && epos == 0) {
      TParagraph* before = nullptr;
      // Walks forward from first to find the paragraph just ahead of last. A selection from A to
      // the very start of C thus ends with B.
      for (TParagraph* p = first; p != nullptr && p != last; p = p->Next()) before = p;
      last = before;
    }
  } else {
    if (!FRichText->CheckHasBody()) return false;
    first = cursor->active_paragraph;
    last = first;
  }
  if (first == nullptr || last == nullptr) return false;
  bool changed = false;
  for (TParagraph* p = first; p != nullptr; p = p->Next()) {
    const int32_t former = p->AGetDef(ZqAT_BorderFlags, 0);
    // The old end mark is removed first, so a box that now goes on past this paragraph is not cut
    // here. A former value of 1032 with every side on tsIgnore becomes 8, and gets 1024 back only
    // if this is the last paragraph.
    int32_t flags = former & ~kBoxEnd;
    flags = Switched(flags, kLeft, left);
    flags = Switched(flags, kTop, top);
    flags = Switched(flags, kRight, right);
    flags = Switched(flags, kBottom, bottom);
    if (p == last) flags |= kBoxEnd;
    // Without a line before or after, where a box ends is of no account.
    if ((former & ~kBoxEnd) != 0 || (flags & ~kBoxEnd) != 0) changed |= SetFlags(p, flags);
    if (p == last) break;
  }
  FRichText->Invalidate();
  return changed;
}

// ======================================================= clearing attributes

void TZqSetModeControl::ClearAttr(bool ParAttr, bool CharAttr) {
  TZqRTFDataCursor* cursor = Cursor();
  if (cursor == nullptr) return;
  const bool selected = cursor->IsSelected(false);
  if (!selected && !FRichText->CheckHasBody()) return;
  TZqRTFDataCollectionBase* data = cursor->Owner();
  data->StartUndolevel();
  try {
    if (selected) {
      cursor->SelectedTextAttr()->ClearAttr(ParAttr, CharAttr);
    } else {
      cursor->WritingTextAttr()->ClearAttr(ParAttr, CharAttr);
      if (TParagraph* par = cursor->active_paragraph; par != nullptr && (ParAttr || CharAttr)) {
        const bool undo = FRichText->EditOptions().Contains(zqActivateUndo);
        if (CharAttr) {
          // The paragraph has to be saved before the loop below changes it, or undo would restore
          // the cleared state.
          if (undo) data->UndoBufferSaveTo(par, zquReplaceParText, zqutChangeAttributes);
          if (par->HasAttr()) {
            for (int32_t i = 0; i < par->CharCount; ++i) {
              // Only the bits of the attribute index are masked out; the other bits of the entry
              // are kept.
              par->CharAttr.Set(static_cast<size_t>(i),
                                par->CharAttr[static_cast<size_t>(i)] & (~ZqCharAttrIndexMask));
            }
          }
          par->SetLoadedCharAttr(0);
        }
        if (ParAttr) {
          // Saved separately from the text, and again ahead of the change, because ParAttr can be
          // asked for without CharAttr.
          if (undo) data->UndoBufferSaveTo(par, zquUpdateAttr, zqutChangeAttributes);
          par->ADelAllFromTo(1, 59);
        }
        par->prop.Include(paprMustInit);
      }
    }
  } catch (...) {
    data->EndUndolevel();
    throw;
  }
  data->EndUndolevel();
  FRichText->ReformatAll(true, true);
}

// Clears character and paragraph attributes throughout the text block. A negative StyleNr matches
// every paragraph; otherwise only those whose BaseStyleNr() equals it are cleared, so with 3 a
// paragraph of style 5 keeps its attributes.
void TZqSetModeControl::ClearAttributes(int32_t StyleNr) {
  TZqRTFDataCursor* cursor = Cursor();
  TZqRTFDataBlock* block = cursor != nullptr ? cursor->RTFData() : nullptr;
  if (block == nullptr) return;
  for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
    if (StyleNr < 0 || p->BaseStyleNr() == StyleNr) {
      if (p->HasAttr()) {
        for (int32_t i = 0; i < p->CharCount; ++i) {
          p->CharAttr.Set(static_cast<size_t>(i),
                          p->CharAttr[static_cast<size_t>(i)] & (~ZqCharAttrIndexMask));
        }
      }
      p->ADelAllFromTo(1, 59);
    }
    // Set outside the style test, so paragraphs that were not cleared are marked for the reformat
    // as well.
    p->prop.Include(paprMustReformat);
  }
  FRichText->DelayedReformat();
}
