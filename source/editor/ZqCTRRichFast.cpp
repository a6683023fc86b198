// The Fast paragraph operations of the high-level editor and its
// document-wide helpers. The Fast operations build a document paragraph by
// paragraph and cell by cell from property records: they write straight
// into the paragraph tree, record no undo, set no modified flag and leave
// the layout to one ReformatAll of the caller at the end.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqAttrEmulator.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextStyle.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// The character part of an attribute entry and its flag byte.
constexpr uint32_t kCharAttrIndexMask = 0x00FFFFFFu;
constexpr uint32_t kCharAttrFlagsMask = 0xFF000000u;

// The text of a record: the wide text when it has one.
std::u16string_view TextOf(const TParProps& prp) {
  return prp.wText.empty() ? std::u16string_view(prp.Text) : std::u16string_view(prp.wText);
}

// Tag is not part of the attributes.
bool SameAttr(const TAttr& a, const TAttr& b) {
  return a.Style == b.Style && a.Color == b.Color && a.BGColor == b.BGColor && a.Font == b.Font &&
         a.CharSet == b.CharSet && a.Size == b.Size;
}

[[noreturn]] void RaiseRangeCheck() { throw ERangeError("Range check error"); }

// The attribute index of a record, remembered for the next character: the
// arrays of one text usually repeat the same record.
class TFastAttrMemo {
public:
  explicit TFastAttrMemo(TZqCustomRichText& Editor) : FEditor(Editor) {}
  uint32_t IndexOf(const TAttr& attr) {
    if (!FValid || !SameAttr(attr, FLast)) {
      FIndex = FEditor.FastGetCharAttrFromOldAttr(attr);
      FLast = attr;
      FValid = true;
    }
    return FIndex;
  }

private:
  TZqCustomRichText& FEditor;
  bool FValid = false;
  TAttr FLast;
  uint32_t FIndex = 0;
};

}  // namespace

// ============================================================ paragraphs

void TZqCustomRichText::FastResetParagraph() { ActivePar()->ClearProps(); }

void TZqCustomRichText::FastResetAttr() {
  if (TZqOwnedCharAttrInterface* def = DefaultAttr()) def->Clear();
}

TParagraph* TZqCustomRichText::FastInputParagraph() {
  CheckHasBody();
  TZqRTFDataBlock* block = Memo()->HasData() ? ActiveText() : nullptr;
  if (block == nullptr) return nullptr;
  TZqRTFDataCursor* cursor = Memo()->Cursor();
  TParagraph* par = cursor->active_paragraph;
  TParagraph* created = nullptr;
  if (block->Empty() || par == nullptr) {
    created = block->AppendNewPar(true);
  } else {
    created = new TParagraph(par->RTFDataBlock());  // linked below, then owned by the tree
    // In a table the row gets a new cell behind the cursor's cell.
    TParagraph* after = par->Cell();
    if (after != nullptr) {
      created->prop.Include(paprIsTable);
    } else {
      after = par;
    }
    try {
      after->SetNextPar(created);
    } catch (...) {
      delete created;
      throw;
    }
  }
  cursor->MoveTo(created, 0, false);
  return created;
}

TParagraph* TZqCustomRichText::FastAppendParagraph() {
  TZqRTFDataBlock* block = CheckActiveText(true);
  TParagraph* created = block->AppendNewPar(true);
  Memo()->Cursor()->MoveTo(created, 0, false);
  return created;
}

bool TZqCustomRichText::FastInsertParagraph() {
  InputParagraph(1);
  return true;
}

TParagraph* TZqCustomRichText::InputParagraphChild() {
  TParagraph* created = nullptr;
  if (IsEmpty()) {
    created = CheckActiveText(false)->AppendNewPar(true);
  } else {
    TParagraph* par = ActivePar();
    const int32_t pos = Memo()->Cursor()->active_posinpar;
    if (pos >= 0 && pos < par->CharCount) par->SplitAt(pos, false);
    created = par->AppendChild(new TParagraph(par->RTFDataBlock()));
  }
  Memo()->Cursor()->MoveTo(created, 0, false);
  return created;
}

bool TZqCustomRichText::FastDeleteParagraph() {
  if (IsEmpty()) return false;
  TZqRTFDataBlock* block = CheckActiveText(false);
  TParagraph* par = ActivePar();
  TParagraph* next = par->DeleteParagraph();
  // A text that lost its only paragraph gets an empty one for the cursor.
  if (next == nullptr) next = block->FirstPar();
  Memo()->Cursor()->MoveTo(next, 0, false);
  return true;
}

bool TZqCustomRichText::FastMoveParagraph(TParagraph* Dest, bool after) {
  TParagraph* par = ActivePar();
  if (Dest == nullptr || Dest == par) return false;
  TZqRTFDataCursor* cursor = Memo()->Cursor();
  const int32_t pos = cursor->active_posinpar;
  if (after) {
    Dest->SetNextPar(par);
  } else {
    Dest->SetPrevPar(par);
  }
  // Unlinking let go of the cursor; it stays with its paragraph.
  cursor->MoveTo(par, pos, false);
  return true;
}

bool TZqCustomRichText::FastDeleteLine() {
  TParagraph* par = ActivePar();
  TZqRTFDataCursor* cursor = Memo()->Cursor();
  if (par->LineCount() <= 1) {
    par->ClearText(false);
    par->DeleteParagraphEnd();
    cursor->MoveTo(par, 0, false);
    return false;
  }
  const int32_t line = par->LineOfPos(cursor->active_posinpar, cursor->ShowCAtLineEnd);
  const int32_t start = par->LineOffset(line);
  const int32_t end = std::min(start + par->LineLength(line), par->CharCount);
  return cursor->ClearTextInbetween(par, start, par, end, false, false);
}

void TZqCustomRichText::FastSetPageBreak(bool yes, bool ReuseParInAppendText) {
  TParagraph* par = ActivePar();
  if (yes && par->prev() != nullptr) {
    par->prop.Include(paprNewPage);
  } else {
    par->prop.Exclude(paprNewPage);
  }
  if (ReuseParInAppendText) par->prop.Include(paprCanRemoveInAppend);
}

// ============================================================ properties

void TZqCustomRichText::FastApplyPProp(TParagraph* par, const TParProps& prp,
                                       TParPropsOptions Options) {
  if (par == nullptr) return;
  if (prp.Options.Contains(ppoEnabled)) Options = prp.Options;
  if (Options.Contains(ppoIndentfirst)) par->ASet(ZqAT_IndentFirst, prp.Indentfirst);
  if (Options.Contains(ppoIndentleft)) par->ASet(ZqAT_IndentLeft, prp.Indentleft);
  if (Options.Contains(ppoIndentright)) par->ASet(ZqAT_IndentRight, prp.Indentright);
  if (Options.Contains(ppoSpacebefore)) par->ASet(ZqAT_SpaceBefore, prp.Spacebefore);
  if (Options.Contains(ppoSpaceafter)) par->ASet(ZqAT_SpaceAfter, prp.Spaceafter);
  if (Options.Contains(ppoSpacebetween)) {
    if (Options.Contains(ppoMultSpacing)) {
      // 240 is single spacing, the attribute counts percent.
      par->ADel(ZqAT_SpaceBetween);
      par->ASet(ZqAT_LineHeight, static_cast<int32_t>(Round(prp.Spacebetween * 100.0 / 240.0)));
    } else {
      par->ADel(ZqAT_LineHeight);
      par->ASet(ZqAT_SpaceBetween, prp.Spacebetween);
    }
  }
  if (Options.Contains(ppoAlign)) par->ASet(ZqAT_Alignment, prp.Align);
  if (Options.Contains(ppoBorderType)) par->ASetBorder(prp.BorderType);
  if (Options.Contains(ppoColor)) par->ASet(ZqAT_FGColor, prp.Color);
  if (Options.Contains(ppoShading)) par->ASet(ZqAT_ShadingValue, prp.Shading);
  if (Options.Contains(ppoNewPage)) {
    par->prop.Include(paprNewPage);
  } else {
    par->prop.Exclude(paprNewPage);
  }
  if (Options.Contains(ppoParProtected)) {
    if (prp.ParProtected) {
      par->ASet(ZqAT_ParProtected, 1);
    } else {
      par->ADel(ZqAT_ParProtected);
    }
  }
  if (Options.Contains(ppoTabsList)) {
    for (int i = 0; i < 6; ++i) {
      if (prp.TabsPosList[i] > 0) {
        par->TabstopAdd(prp.TabsPosList[i], prp.TabsKindList[i], tkNoFill, 0);
      }
    }
  }
  if (Options.Contains(ppoParID)) par->ASet(ZqAT_ParID, prp.Id);
  if (Options.Contains(ppoCellAlign)) {
    if (prp.CellAlignCenter) {
      par->ASet(ZqAT_VertAlignment, 1);
    } else if (prp.CellAlignBottom) {
      par->ASet(ZqAT_VertAlignment, 2);
    } else {
      par->ADel(ZqAT_VertAlignment);
    }
  }
}

uint32_t TZqCustomRichText::FastGetCharAttrFromOldAttr(const TAttr& Attr) {
  TZqStoredCharAttrInterface attr(RTFData());
  attr.BeginUpdate();
  attr.SetFont(Attr.Font);
  if (Attr.Color != 0) attr.SetColorNr(Attr.Color);
  if (Attr.BGColor != 0) attr.SetBGColorNr(Attr.BGColor);
  if (Attr.Style != 0) attr.SetStyles(Attr.Style);
  if (Attr.CharSet != 0) attr.SetFontCharSet(Attr.CharSet);
  if (Attr.Size != 0) attr.SetFontSize(Attr.Size);
  attr.EndUpdate();
  return attr.GetCharAttr();
}

// ============================================================== text

namespace {

// Appends the characters of text, character i with the index lookup(i);
// runs of one index go in at once. A lookup past its array appends what
// came before and raises the range error.
template <class Lookup>
void AppendEach(TParagraph* par, std::u16string_view text, size_t available, Lookup&& lookup) {
  size_t runStart = 0;
  uint32_t runIndex = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i >= available) {
      if (i > runStart) par->AppendChars(text.substr(runStart, i - runStart), runIndex);
      RaiseRangeCheck();
    }
    const uint32_t index = lookup(i);
    if (i > runStart && index != runIndex) {
      par->AppendChars(text.substr(runStart, i - runStart), runIndex);
      runStart = i;
    }
    if (i == runStart) runIndex = index;
  }
  if (text.size() > runStart) par->AppendChars(text.substr(runStart), runIndex);
}

}  // namespace

void TZqCustomRichText::FastInputText(const TParProps& prp) {
  TParagraph* par = ActivePar();
  FastApplyPProp(par, prp, ZqFastParPropsOptions);
  const std::u16string_view text = TextOf(prp);
  if (prp.pa.empty()) {
    if (!text.empty()) par->Insert(par->CharCount, text, FastGetCharAttrFromOldAttr(prp.Attr));
    return;
  }
  TFastAttrMemo memo(*this);
  AppendEach(par, text, prp.pa.size(), [&](size_t i) { return memo.IndexOf(prp.pa[i]); });
}

void TZqCustomRichText::FastFillParagraph(TParagraph* P, const TParProps& props) {
  if (P == nullptr) return;
  const std::u16string_view text = TextOf(props);
  if (props.parr.empty() && props.pa.empty()) {
    if (!text.empty()) P->SetText(text, FastGetCharAttrFromOldAttr(props.Attr));
    return;
  }
  TFastAttrMemo memo(*this);
  if (props.parr.empty()) {
    AppendEach(P, text, props.pa.size(), [&](size_t i) { return memo.IndexOf(props.pa[i]); });
    return;
  }
  // One-based: character k takes parr[k], entry 0 is not read.
  const size_t available = props.parr.size() > 0 ? props.parr.size() - 1 : 0;
  AppendEach(P, text, available, [&](size_t i) { return memo.IndexOf(props.parr[i + 1]); });
}

void TZqCustomRichText::FastAddText(const TParProps& prp) {
  TParagraph* par = FastInputParagraph();
  if (par == nullptr) par = FastInputParagraph();
  FastApplyPProp(par, prp, ZqFastParPropsOptions);
  FastFillParagraph(par, prp);
}

// ================================================================ tables

namespace {

// The table around the cursor, or a new one: when there is none or a named
// table was announced that has no table yet. A new table goes behind the
// cursor paragraph when text follows it, else (and always with AtEnd) at
// the end of the active text.
TParagraph* FindOrMakeTable(TZqCustomRichText& editor, bool AtEnd) {
  TParagraph* table = editor.Table();
  if (table != nullptr && !editor.FBeginTableNamePending) return table;
  TZqRTFDataBlock* block = editor.CheckActiveText(false);
  TParagraph* par = editor.Memo()->Cursor()->active_paragraph;
  if (!AtEnd && par != nullptr && par->Next() != nullptr) {
    table = TParagraph::CreateTable(par);
  } else {
    table = block->CreateTable(nullptr);
  }
  editor.FBeginTableNamePending = false;
  table->SetName(editor.FBeginTableName);
  return table;
}

// One row of col cells at the end of the table; cell i is filled from
// record(i) when that gives one. The row is finished also when filling
// raises; the cursor goes to the last cell.
template <class Record>
void AddRow(TZqCustomRichText& editor, TParagraph* table, int32_t col, Record&& record) {
  std::unique_ptr<TZqTableRowStyle> builder = table->CreateRow(nullptr, true);
  // The widths the records give stand as given: the row's percentage
  // correction on finishing would stretch a row of narrower cells to the
  // full width.
  struct TGivenWidth {
    TParagraph* Cell;
    int32_t Code;
    int32_t Value;
  };
  std::vector<TGivenWidth> widths;
  TParagraph* lastCell = nullptr;
  auto finish = [&]() {
    table->EndRow(std::move(builder));
    for (const TGivenWidth& w : widths) {
      if (w.Code == ZqAT_COLWIDTH_PC) w.Cell->ADel(ZqAT_COLWIDTH);
      w.Cell->ASet(w.Code, w.Value);
    }
  };
  try {
    for (int32_t i = 0; i < col; ++i) {
      const TParProps* prp = record(i);
      TParagraph* cell = builder->InputCell();
      lastCell = cell;
      if (prp == nullptr) continue;
      editor.FastApplyPProp(cell, *prp, ZqFastParPropsOptions);
      TGivenWidth width{cell, ZqAT_COLWIDTH_PC, 10000 / col};
      if (prp->Width_PC != 0) {
        width.Value = prp->Width_PC;
      } else if (prp->Width_TW != 0) {
        width.Code = ZqAT_COLWIDTH;
        width.Value = prp->Width_TW;
      } else if (prp->CWidth != 0) {
        width.Value = static_cast<int32_t>(Round(prp->CWidth * 10000.0 / 255.0));
      }
      cell->ASet(width.Code, width.Value);
      widths.push_back(width);
      editor.FastFillParagraph(cell, *prp);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (lastCell != nullptr) editor.Memo()->Cursor()->MoveTo(lastCell, 0, false);
}

}  // namespace

void TZqCustomRichText::FastAddTable(int32_t col, std::span<const TParProps> Pprp) {
  if (col < 1) return;
  TParagraph* table = FindOrMakeTable(*this, false);
  AddRow(*this, table, col, [&](int32_t i) -> const TParProps* {
    if (Pprp.empty()) return nullptr;
    // Every cell needs its own record.
    if (static_cast<size_t>(i) >= Pprp.size()) RaiseRangeCheck();
    return &Pprp[static_cast<size_t>(i)];
  });
}

void TZqCustomRichText::FastAddTable(int32_t col, std::span<const TParProps> Pprp,
                                     bool ReplaceCurrentPar) {
  if (col < 1) return;
  TParagraph* table = nullptr;
  TParagraph* par = ReplaceCurrentPar ? Memo()->Cursor()->active_paragraph : nullptr;
  if (par != nullptr) {
    if (par->ParagraphType() == zqIsTable) {
      table = par;
    } else if (TParagraph* around = Table()) {
      // A cell is never turned into a table: its table gets the row.
      table = around;
    } else {
      par->ClearText(true);
      par->SetParagraphType(zqIsTable);
      table = par;
    }
  } else {
    table = FindOrMakeTable(*this, true);
  }
  AddRow(*this, table, col, [&](int32_t i) -> const TParProps* {
    if (Pprp.empty()) return nullptr;
    return &Pprp[std::min(static_cast<size_t>(i), Pprp.size() - 1)];
  });
}

void TZqCustomRichText::FastCopyProperties(TObject* source) {
  auto* other = dynamic_cast<TZqCustomRichText*>(source);
  if (other == nullptr) throw EInvalidCast("Invalid class typecast");
  SetHeader(other->Header());
}

// ============================================================ whole text

namespace {

// Deletes the marked characters of one block; true when any went.
bool DeleteMarkedCharIn(TZqRTFDataBlock* block, bool DeleteEmptyParAndTables) {
  bool removed = false;
  if (DeleteEmptyParAndTables) {
    TParagraph* par = block->_FFirstPar();
    while (par != nullptr) {
      if (par->DeleteMarkedChar(true)) {
        removed = true;
        if (par->IsEmptyWithEmptyChildren()) {
          par = par->DeleteParagraph();
          continue;
        }
      }
      par = par->NextPar();
    }
  } else {
    for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
      if (par->DeleteMarkedChar(false)) removed = true;
    }
  }
  return removed;
}

}  // namespace

bool TZqCustomRichText::DeleteMarkedChar(bool InAllText, bool DeleteEmptyParAndTables) {
  if (!Memo()->HasData()) return false;
  std::vector<TZqRTFDataBlock*> blocks;
  if (InAllText) {
    TZqRTFDataCollectionBase* data = RTFData();
    for (int32_t i = 0; i < data->Count(); ++i) {
      if (TZqRTFDataBlock* block = data->GetItem(i)) blocks.push_back(block);
    }
  } else if (TZqRTFDataBlock* block = ActiveText(); block != nullptr && !block->Empty()) {
    blocks.push_back(block);
  }
  bool removed = false;
  for (TZqRTFDataBlock* block : blocks) {
    if (DeleteMarkedCharIn(block, DeleteEmptyParAndTables)) removed = true;
  }
  if (!removed) return false;
  // The cursor stays inside what is left of its paragraph.
  TZqRTFDataCursor* cursor = Memo()->Cursor();
  if (cursor->active_paragraph != nullptr) {
    cursor->active_posinpar =
        std::clamp(cursor->active_posinpar, 0, cursor->active_paragraph->CharCount);
  }
  DelayedReformat();
  return true;
}

void TZqCustomRichText::ApplySPANStyles(bool and_remove, bool ignore_charattr) {
  if (!Memo()->HasData()) return;
  TZqRTFDataCollectionBase* data = RTFData();
  bool changed = false;
  for (int32_t i = 0; i < data->Count(); ++i) {
    TZqRTFDataBlock* block = data->GetItem(i);
    if (block != nullptr && block->ApplySPANStyles(and_remove, ignore_charattr)) changed = true;
  }
  if (changed) ReformatAll(true, true);
}

int32_t TZqCustomRichText::SetCharacterSet(int32_t FromChar, int32_t ToChar,
                                           const UnicodeString& FontName, int32_t CharSet) {
  if (!Memo()->HasData()) return 0;
  TZqRTFDataCollectionBase* data = RTFData();
  TZqStoredCharAttrInterface attr(data);
  int32_t changed = 0;
  bool known = false;
  uint32_t lastSource = 0;
  uint32_t lastResult = 0;
  for (int32_t b = 0; b < data->Count(); ++b) {
    TZqRTFDataBlock* block = data->GetItem(b);
    if (block == nullptr) continue;
    for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
      bool any = false;
      for (int32_t i = 0; i < par->CharCount; ++i) {
        const int32_t c = par->CharItem[static_cast<size_t>(i)];
        if (c < FromChar || c > ToChar) continue;
        if (par->CharAttr.empty() && !par->NeedAttr()) break;
        const uint32_t entry = par->CharAttr[static_cast<size_t>(i)];
        const uint32_t source = entry & kCharAttrIndexMask;
        if (!known || source != lastSource) {
          attr.SetCharAttr(source);
          attr.BeginUpdate();
          if (!FontName.empty()) attr.SetFontName(FontName);
          // Written directly: the charset shortcut of the accessor would
          // skip a value equal to the one written for an earlier source.
          attr.ASet(ZqAT_CharCharset, CharSet);
          attr.SetColor(clRed);
          attr.EndUpdate();
          lastSource = source;
          lastResult = attr.GetCharAttr() & kCharAttrIndexMask;
          known = true;
        }
        par->CharAttr.Set(static_cast<size_t>(i), (entry & kCharAttrFlagsMask) | lastResult);
        ++changed;
        any = true;
      }
      // The next layout measures the characters in their new font.
      if (any) par->prop.Include(paprMustInit);
    }
  }
  return changed;
}

bool TZqCustomRichText::SetTabPos(int32_t PosInTwips, TTabKind kind, bool delete_it,
                                  TTabFill FillMode, int32_t FillColor) {
  if (delete_it) return TabstopDelete(PosInTwips);
  return TabstopAdd(PosInTwips, kind, FillMode, FillColor);
}
