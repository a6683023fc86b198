// Typing: keyboard text becomes document changes. One InputString call is
// one undo level; it cuts the text into pieces (runs of characters, Enter,
// form feed, Backspace, Delete), applies protection and the edit-field
// check, re-measures around the cursor and re-breaks the paragraph in
// place, asking for a full layout only when the lines may change.
#include <algorithm>

#include "platform/rtl/types.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFUndoObject.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqUndoStack.h"
#include "source/model/ZqVirtPage.h"

namespace {

constexpr int32_t kWholeParagraph = 2147483647;
constexpr char16_t kBackspace = 8;
constexpr char16_t kTab = 9;
constexpr char16_t kLineBreak = 10;
constexpr char16_t kFormFeed = 12;
constexpr char16_t kReturn = 13;
constexpr char16_t kDelete = 127;

bool IsPieceOfItsOwn(char16_t c) {
  return c == kReturn || c == kFormFeed || c == kBackspace || c == kDelete;
}

// Text without Enter, line or page breaks and deletions: keys of such text
// typed one after the other are one step for undo.
bool IsOrdinaryText(std::u16string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char16_t c) { return IsPieceOfItsOwn(c) || c == kLineBreak; });
}

// The snapshot of the newest step when that step is keys typed into par
// that left the cursor at pos, with no break since and nothing undone:
// a key typed there goes on in that step.
const TQuorvexUndoObject* TypingGoesOnIn(TZqRTFDataCollectionBase* data, const TParagraph* par,
                                         int32_t pos) {
  if (par == nullptr || data->UndoLocked() || data->InUndo() || data->InRedo()) return nullptr;
  TZqUndoStack* stack = data->UndoStack();
  if (stack->Locked(data) || stack->CanRedo()) return nullptr;
  // Within the step of the key's command (and nothing more) the step before
  // is any older one; outside steps, no level may have been opened since.
  const bool commandStep = data->InCommandStep() && data->UndoLevel() == 1;
  if (stack->InGroup() && !commandStep) return nullptr;
  const auto* newest = dynamic_cast<const TQuorvexUndoObject*>(stack->Saved(false));
  if (newest == nullptr || newest->DataCollection() != data || !newest->TypedUpTo(par, pos) ||
      newest->FLevel == 0 || (!commandStep && newest->FLevel != stack->Level())) {
    return nullptr;
  }
  return newest;
}

// After keys of ordinary text: the snapshot of their step notes where they
// left the cursor.
void NoteTypedEnd(TZqRTFDataCollectionBase* data, const TParagraph* par, int32_t pos) {
  TZqUndoStack* stack = data->UndoStack();
  auto* newest = dynamic_cast<TQuorvexUndoObject*>(stack->RecentAction());
  if (newest != nullptr && newest->DataCollection() == data && newest->FLevel != 0 &&
      newest->FLevel == stack->Level()) {
    newest->NoteTypedEnd(par, pos);
  }
}

bool IsReportPar(const TParagraph* par) {
  const TZqParagraphType t = par->ParagraphType();
  return t >= zqIsReportGroup && t <= zqIsReportFooterBand;
}

bool InTableCell(const TParagraph* par) { return par->Cell() != nullptr; }

// Restores the block's undo switch, closes the undo level that was opened,
// lets the editor draw again and tells the highlighter the edit is over,
// on every way out.
class TTypingScope {
public:
  TTypingScope(TZqRTFEngineEdit& engine, TZqRTFDataCollectionBase* data, TZqRTFDataBlock* block)
      : FEngine(engine), FData(data), FBlock(block), FSavedUndo(block->ActivateUNDO()) {}
  ~TTypingScope() { Close(); }
  TTypingScope(const TTypingScope&) = delete;
  TTypingScope& operator=(const TTypingScope&) = delete;

  bool SavedUndo() const { return FSavedUndo; }
  // goesOn: the snapshot of the step before when this key goes on in it.
  void OpenUndoLevel(TZqUndoKind kind, const TQuorvexUndoObject* goesOn = nullptr) {
    FData->StartUndolevel();
    FLevelOpen = true;
    if (goesOn != nullptr) JoinNewLevel(goesOn->FLevel);
    FData->UndoBufferSaveTo(nullptr, zquStoreCursorPos, kind);
  }
  void Close() {
    if (FClosed) return;
    FClosed = true;
    if (FEngine._AbstractCustomSyntax != nullptr)
      FEngine._AbstractCustomSyntax->PostProcess(FBlock);
    if (FLevelOpen) FData->EndUndolevel();
    FBlock->SetActivateUNDO(FSavedUndo);
    // Whatever piece was under way, the editor may draw again.
    FEngine.LockGUI = false;
  }

private:
  // The records of the step before take the new level: the key's records
  // join them, and the snapshot of the paragraph taken before that step
  // stands for this key too.
  void JoinNewLevel(int32_t before) {
    TZqUndoStack* stack = FData->UndoStack();
    const int32_t level = stack->Level();
    if (!stack->InGroup() || level == before) return;
    for (int32_t i = stack->UndoCount() - 1; i >= 0 && stack->UndoItem(i)->FLevel == before; --i) {
      stack->UndoItem(i)->FLevel = level;
    }
  }

  TZqRTFEngineEdit& FEngine;
  TZqRTFDataCollectionBase* FData;
  TZqRTFDataBlock* FBlock;
  bool FSavedUndo;
  bool FLevelOpen = false;
  bool FClosed = false;
};

// The attributes that typed text takes: the document's next-text record,
// without the protected style bit when the position holds protection.
uint32_t TypedTextEntry(TZqRTFDataCollectionBase* data, bool dropProtected) {
  TZqOwnedCharAttrInterface* next = data->DefaultAttr();
  if (!dropProtected) return next->GetCharAttr();
  TZqCharAttr ca = next->CA();
  const int32_t bit = ZqStyleBit(afsProtected);
  if (ca.Has(ZqAT_CharStyleON)) ca.Set(ZqAT_CharStyleON, ca.Value(ZqAT_CharStyleON) & ~bit);
  if (ca.Has(ZqAT_CharStyleMask)) {
    const int32_t mask = ca.Value(ZqAT_CharStyleMask) & ~bit;
    if (mask == 0) {
      ca.Remove(ZqAT_CharStyleMask);
      ca.Remove(ZqAT_CharStyleON);
    } else {
      ca.Set(ZqAT_CharStyleMask, mask);
    }
  }
  TZqRTFProps* props = data->RTFProps();
  return props != nullptr ? static_cast<uint32_t>(props->Attributes()->GetIndex(ca)) : 0;
}

// One InputString call (or InsertWideString): the pieces share the state
// of the call.
class TTyping {
public:
  TTyping(TZqRTFEngineEdit& engine, bool handlePaint)
      : E(engine), Data(engine.RTFData()), Cursor(Data->Cursor()), HandlePaint(handlePaint) {}

  // Clears the selection as typing does; true when one was removed.
  bool ClearSelection(bool IfTableEmpty) {
    const size_t deletedBefore = Data->LatelyDeletedObjects().size();
    E.LockGUI = true;
    bool removed = false;
    try {
      removed = Cursor->ClearSelection(IfTableEmpty, false, true);
    } catch (...) {
      E.LockGUI = false;
      throw;
    }
    E.LockGUI = false;
    if (removed || Data->LatelyDeletedObjects().size() > deletedBefore) E._NeedFullReformat = true;
    return removed;
  }

  // Whether the quick re-break of the paragraph keeps its lines. Without
  // an installed breaker nothing is known, so the whole text is laid out.
  static bool LinesHold(TParagraph* par) {
    if (!ZqReformatParagraph) return false;
    return par->Reformat(false, 0, 0) <= 0;
  }

  void Piece(std::u16string_view piece) {
    if (TParagraph* par = Cursor->active_paragraph;
        par != nullptr && par->ParagraphType() == zqIsTextBoxPar) {
      Cursor->active_paragraph = par->ChildParagraph();
      Cursor->active_posinpar = 0;
    }
    TParagraph* const editedPar = Cursor->active_paragraph;
    const int32_t posBefore = Cursor->active_posinpar;
    const int32_t countBefore = editedPar != nullptr ? editedPar->CharCount : 0;
    const bool selectedBefore = Cursor->IsSelected();
    // The lines before the first piece, to tell which of them it changed.
    if (editedPar != nullptr && Pieces == 0) LinesBefore = editedPar->Lines;
    bool done = false;
    if (piece.size() == 1 && piece[0] == kBackspace) {
      done = Backspace();
    } else if (piece.size() == 1 && piece[0] == kDelete) {
      done = DeleteKey();
    } else if (piece.size() == 1 && (piece[0] == kReturn || piece[0] == kFormFeed)) {
      done = ParagraphBreak(piece[0] == kFormFeed);
    } else {
      done = OrdinaryText(piece);
    }
    TParagraph* par = Cursor->active_paragraph;
    ++Pieces;
    if (done && HandlePaint && !E._NeedFullReformat && par != nullptr) {
      if (E.FEditBoxModes.Contains(zqemAutoSizeWidth) || E._sf) {
        E._NeedFullReformat = true;
      } else {
        // A re-break that declines may leave the paragraph without lines
        // (a cell's does): its page is taken before.
        const int32_t page = par->Lines.empty() ? -1 : par->LinePageNr(0);
        if (!LinesHold(par)) {
          E._NeedFullReformat = true;
          LinesChanged = par;
          LinesChangedPage = page;
        } else if (par == editedPar) {
          LastChangedLine = LastLineChanged(par, posBefore, countBefore);
          FirstChangedLine = selectedBefore ? -1 : FirstLineChanged(par, posBefore);
        }
      }
    }
  }

  // Whether two lines hold as many characters in the same room and measures.
  static bool SameMeasures(const TLine& a, const TLine& b) {
    return a.CharPLen == b.CharPLen && a.RectWidth == b.RectWidth && a.PartXoff == b.PartXoff &&
           a.Height == b.Height && a.BASE == b.BASE;
  }

  // The last line of par whose text the piece changed, when the re-break
  // kept the lines: a line behind the edit that holds the same characters
  // as before, moved by what the piece added or took, and keeps its
  // measures shows what it showed. MaxInt when that cannot be told.
  int32_t LastLineChanged(const TParagraph* par, int32_t posBefore, int32_t countBefore) const {
    const std::vector<TLine>& now = par->Lines;
    if (Pieces != 1 || now.size() != LinesBefore.size()) return MaxInt;
    const int32_t delta = par->CharCount - countBefore;
    // The characters of the old text from here on are untouched.
    const int64_t untouched =
        int64_t{std::max(posBefore, Cursor->active_posinpar)} + std::max<int32_t>(0, -delta);
    int32_t last = -1;
    for (size_t k = 0; k < now.size(); ++k) {
      const TLine& a = LinesBefore[k];
      const TLine& b = now[k];
      const bool same = a.CharStart >= untouched &&
                        int64_t{a.CharStart} + delta == b.CharStart && SameMeasures(a, b);
      if (!same) last = static_cast<int32_t>(k);
    }
    return last < 0 ? MaxInt : last;
  }

  // The first line of par whose text or measures the piece changed, when
  // the re-break kept the lines: a line before the edit that holds the
  // same characters with the same measures shows what it showed. The
  // line before the edit may have taken a word back, and shows it in its
  // measures. -1 when that cannot be told.
  int32_t FirstLineChanged(const TParagraph* par, int32_t posBefore) const {
    const std::vector<TLine>& now = par->Lines;
    if (Pieces != 1 || now.size() != LinesBefore.size()) return -1;
    // The characters before this one are untouched.
    const int64_t editStart = std::min(posBefore, Cursor->active_posinpar);
    for (size_t k = 0; k < now.size(); ++k) {
      const TLine& a = LinesBefore[k];
      const TLine& b = now[k];
      const bool same = int64_t{a.CharStart} + a.CharPLen <= editStart &&
                        a.CharStart == b.CharStart && SameMeasures(a, b);
      if (!same) return static_cast<int32_t>(k);
    }
    return -1;
  }

  // The one paragraph whose lines changed when nothing else asks for a
  // layout: the piece was the only one and the quick re-break declined.
  TParagraph* OnlyLinesChanged() const { return Pieces == 1 ? LinesChanged : nullptr; }
  // The last line the only piece changed in the cursor's paragraph when
  // its lines held; MaxInt otherwise.
  int32_t OnlyLastChangedLine() const { return Pieces == 1 ? LastChangedLine : MaxInt; }
  // The first line the only piece changed there; -1 when not known.
  int32_t OnlyFirstChangedLine() const { return Pieces == 1 ? FirstChangedLine : -1; }
  // The page of that paragraph's first line before the re-break; -1 when
  // it had no lines.
  int32_t LinesChangedPage = -1;
  int32_t LastChangedLine = MaxInt;
  int32_t FirstChangedLine = -1;
  std::vector<TLine> LinesBefore;

  // Records a paragraph before a key changes its marks or attributes
  // itself (a page break, a column break, an alignment, a space taken
  // away), so that the key's step takes the change back.
  void KeepBefore(TParagraph* par, TZqUndoType typ) {
    TZqRTFDataBlock* block = par != nullptr ? par->RTFDataBlock() : nullptr;
    if (block != nullptr && block->ActivateUNDO()) Data->UndoBufferSaveTo(par, typ, zqutDeleteText);
  }

  bool CellRuleDrops() const {
    TParagraph* par = Cursor->active_paragraph;
    return E.FEditOptions.Contains(zqNoEditOutsideTable) && par != nullptr && !InTableCell(par);
  }

  // Protection of typed text at the cursor; noInsert is the kind of
  // insertion that protection at the end of a protected run refuses.
  TZqProtectedMode TypingProtection(TParagraph* par, int32_t pos, TZqProtectedModeItem noInsert) {
    if (E.FProtectedProp.Contains(ppNoEditAfterProtection) && pos >= par->CharCount &&
        par->CharCount > 0) {
      TZqProtectedMode result = E.IsProtected(par, par->CharCount - 1, false);
      if (result.Contains(zqNoOverwrite)) result.Include(noInsert);
      return result;
    }
    return E.IsProtected(par, pos, false);
  }

  void Measure(TParagraph* par, int32_t from, int32_t to) {
    E.InitializePar(par->RTFDataBlock(), par, from, to);
  }

  bool OrdinaryText(std::u16string_view text) {
    // Tabs move the text behind them to the next stop: the lines change.
    if (text.find(kTab) != std::u16string_view::npos) E._NeedFullReformat = true;
    if (CellRuleDrops()) return false;
    E.FLastTypedPar = Cursor->active_paragraph;
    ClearSelection(false);
    TParagraph* par = Cursor->active_paragraph;
    if (par == nullptr || par->IsTable()) return false;
    const int32_t pos = std::clamp(Cursor->active_posinpar, 0, par->CharCount);
    Cursor->active_posinpar = pos;
    if (Data->FMaxParLength > 0 && pos >= Data->FMaxParLength) {
      Cursor->ShowCAtLineEnd = false;
    } else if (pos >= par->CharCount) {
      Cursor->ShowCAtLineEnd = true;
    }
    if (text.size() == 1 && text[0] == kLineBreak) Cursor->ShowCAtLineEnd = false;
    const TZqProtectedMode protection = TypingProtection(par, pos, zqNoInsertChar);
    if (Cursor->FInserting) {
      if (!protection.Contains(zqNoInsertChar)) {
        if (par->CharCount == 0 || E._sf) E._NeedFullReformat = true;
        par->Insert(pos, text, TypedTextEntry(Data, !protection.Empty()));
      }
    } else if (!protection.Contains(zqNoOverwrite)) {
      par->Overwrite(pos, text, Data->DefaultAttr()->GetCharAttr());
    }
    if (HandlePaint) {
      if (E._AbstractCustomSyntax != nullptr) E._AbstractCustomSyntax->NeedFullReformat = false;
      const int32_t padding = par->FPaddingL;
      if (E.FEditOptionsEx.Contains(zqDisableFastInitOnTyping) || E._NeedFullReformat) {
        Measure(par, 0, kWholeParagraph);
      } else {
        // The whole piece and five characters on either side.
        Measure(par, pos - 5, pos + static_cast<int32_t>(text.size()) + 4);
      }
      if (par->FPaddingL != padding ||
          (E._AbstractCustomSyntax != nullptr && E._AbstractCustomSyntax->NeedFullReformat)) {
        E._NeedFullReformat = true;
      }
    }
    // Refused text is stepped over, but never beyond the paragraph end.
    if (Cursor->active_paragraph == par) {
      Cursor->active_posinpar =
          std::min<int64_t>(int64_t{pos} + static_cast<int64_t>(text.size()), par->CharCount);
    }
    return true;
  }

  bool ParagraphBreak(bool formFeed) {
    E.FNeedNewPageReformat = true;
    TParagraph* par = Cursor->active_paragraph;
    if (par == nullptr) return false;
    // Enter in an empty list item ends the list (and still splits).
    const TZqTextObjTypes notText{zqobjMergeField, zqobjHyperlink, zqobjBookmark};
    if (par->IsEmpty(false, notText, notText) && par->AGetDef(ZqAT_NumberStyle, 0) != 0) {
      par->ADel(ZqAT_NumberStyle);
      par->ADel(ZqAT_NumberLevel);
      int32_t left = 0;
      if (par->AGet(ZqAT_IndentLeft, left)) {
        const int32_t first = par->AGetDef(ZqAT_IndentFirst, 0);
        if (first == left) {
          par->ADel(ZqAT_IndentLeft);
        } else {
          par->ASet(ZqAT_IndentLeft, left + first);
        }
        par->ADel(ZqAT_IndentFirst);
      }
    }
    E.FLastTypedPar = nullptr;
    ClearSelection(false);
    par = Cursor->active_paragraph;
    if (par == nullptr) return false;
    const int32_t pos = std::clamp(Cursor->active_posinpar, 0, par->CharCount);
    TZqProtectedMode protection;
    if (E.FProtectedProp.Contains(ppNoEditAfterProtection) && pos >= par->CharCount) {
      protection = TypingProtection(par, pos, zqNoInsertPar);
    } else if (!(E.FProtectedProp.Contains(ppInsertBetweenProtectedPar) && pos >= par->CharCount)) {
      protection = E.IsProtected(par, pos, false);
    }
    if (protection.Contains(zqNoInsertPar)) return false;

    TZqRTFDataBlock* block = par->RTFDataBlock();
    const bool undoOn = block->ActivateUNDO();
    const bool outsideAllowed = !E.FEditOptions.Contains(zqNoEditOutsideTable);
    TParagraph* created = nullptr;
    TParagraph* table = par->ParentTable();
    TParagraph* row = par->ParentRow();
    if (par->ParagraphType() == zqIsReportGroup) {
      if (par->PrevPar() != nullptr) {
        created = par->ChildPar() != nullptr ? block->InsertParEx(par->ChildPar(), true)
                                             : block->InsertChildPar(par);
      } else {
        created = block->InsertParEx(par, true);
      }
      if (undoOn) Data->UndoBufferSaveTo(created, zquDeletePar, zqutInput);
    } else if (!formFeed && outsideAllowed && pos == 0 && par->prop.Contains(paprIsTable) &&
               par->PrevPar() == nullptr && row != nullptr && row->rownr() == 0 &&
               table != nullptr &&
               (table->PrevPar() == nullptr || table->PrevPar()->ParagraphType() == zqIsTable ||
                IsReportPar(table->PrevPar()))) {
      created = block->InsertParEx(table, true);
      // Undo takes the new paragraph away again.
      if (undoOn) Data->UndoBufferSaveTo(created, zquDeletePar, zqutInput);
    } else if (!formFeed && outsideAllowed && pos >= par->CharCount && par->ChildPar() == nullptr &&
               par->NextPar() == nullptr && par->Cell() != nullptr && row != nullptr &&
               table != nullptr && (row->NextPar() == nullptr || row->RowDown() == nullptr) &&
               (table->NextPar() == nullptr || table->NextPar()->ParagraphType() == zqIsTable ||
                IsReportPar(table->NextPar()))) {
      created = block->InsertParEx(table, false);
      if (undoOn) Data->UndoBufferSaveTo(created, zquDeletePar, zqutInput);
    } else if (par->ParagraphType() == zqIsTableRow) {
      created = BreakAtRow(par, formFeed, undoOn);
      if (created == nullptr) return false;
    } else if (!formFeed) {
      created = par->SplitAt(pos, false);
      if (par->prop.Contains(paprIsTable) && pos >= par->CharCount) {
        for (int32_t code = ZqAT_BorderTypeL; code <= ZqAT_BorderFlags; ++code) created->ADel(code);
      } else {
        Measure(created, 0, kWholeParagraph);
      }
    } else if (table != nullptr) {
      TParagraph* target = row;
      if (target == nullptr || target->prop.Contains(paprIsHeader) ||
          target->PrevPar() == nullptr) {
        target = table;
      }
      if (undoOn) Data->UndoBufferSaveTo(target, zquUpdatePROP, zqutInput);
      TParagraph* firstCell = target->ChildPar();
      if (target == table && row != nullptr) firstCell = row->ChildPar();
      if (!target->prop.Contains(paprNewPage)) {
        target->prop.Include(paprNewPage);
        if (firstCell != nullptr) {
          if (undoOn) Data->UndoBufferSaveTo(firstCell, zquUpdatePROP, zqutInput);
          firstCell->prop.Include(paprNewPage);
        }
      } else {
        target->prop.Exclude(paprNewPage);
        if (firstCell != nullptr && firstCell->prop.Contains(paprNewPage)) {
          if (undoOn) Data->UndoBufferSaveTo(firstCell, zquUpdatePROP, zqutInput);
          firstCell->prop.Exclude(paprNewPage);
        }
      }
    } else {
      created = par->SplitAt(pos, false);
      created->prop.Include(paprNewPage);
    }
    if (created != nullptr && created != par) {
      Cursor->ShowCAtLineEnd = true;
      TParagraph* target = created;
      if (created->ParagraphType() == zqIsTableRow && created->ChildPar() != nullptr) {
        target = created->ChildPar();
      } else if (created->ParagraphType() == zqIsTable) {
        TParagraph* first = created->RowFirst();
        if (first != nullptr && first->ChildPar() != nullptr) target = first->ChildPar();
      }
      if (Cursor->FNoManualChange) {
        Cursor->active_paragraph = target;
        Cursor->active_posinpar = 0;
      } else {
        Cursor->MoveTo(target, 0, true);
      }
      created->SetLoadedCharAttr(Data->DefaultAttr()->GetCharAttr());
    }
    E._NeedFullReformat = true;
    return false;
  }

  // Enter (or a form feed) in a row: the table breaks before the next row
  // when the option asks for it, else an empty copy of the row follows.
  TParagraph* BreakAtRow(TParagraph* row, bool formFeed, bool undoOn) {
    TParagraph* table = row->ParentPar();
    if (E.FEditOptionsEx.Contains(zqBreakTableOnReturnInRow) && row->NextPar() != nullptr &&
        table != nullptr) {
      if (undoOn) Data->UndoBufferSaveTo(table, zquInsertPar, zqutInput);
      TZqRTFDataBlock* block = table->RTFDataBlock();
      TParagraph* newTable = block->InsertParEx(table, false, zqIsTable);
      TParagraph* moved = row->NextPar();
      moved->UnlinkParagraphList();
      newTable->PrependChildren(moved);
      if (undoOn) {
        Data->UndoBufferSaveTo(table, zquDeletePar, zqutInput);
        for (TParagraph* r = newTable->ChildPar(); r != nullptr; r = r->NextPar()) {
          Data->UndoBufferSaveTo(r, zquDeletePar, zqutInput);
        }
      }
      E.FNeedNewPageReformat = true;
      return newTable;
    }
    TParagraph* copy = row->Duplicate(false, false, false);
    if (formFeed) copy->prop.Include(paprNewPage);
    if (undoOn) Data->UndoBufferSaveTo(copy, zquDeletePar, zqutInput);
    return copy;
  }

  void MeasureAfterDelete(bool webLinksToo) {
    TParagraph* par = Cursor->active_paragraph;
    if (par == nullptr) return;
    if (E._AbstractCustomSyntax != nullptr) {
      E._AbstractCustomSyntax->NeedFullReformat = false;
      Measure(par, 0, kWholeParagraph);
      if (E._AbstractCustomSyntax->NeedFullReformat) E._NeedFullReformat = true;
    } else if (webLinksToo && E.FViewOptionsEx.Contains(zqUnderlineWebLinks)) {
      Measure(par, 0, kWholeParagraph);
    }
  }

  // The merge field whose opening (closing) object stands at (before) the
  // cursor, and the position behind its closing object.
  bool WholeFieldRemoved(TZqTextObj* opening) {
    TParagraph* s = opening->ParentPar();
    const int32_t spos = opening->ParentPosInPar();
    int32_t epos = 0;
    TParagraph* e = opening->GetEndTag(nullptr, epos);
    if (s == nullptr || e == nullptr) return false;
    Cursor->active_paragraph = s;
    Cursor->active_posinpar = spos;
    Cursor->ClearTextInbetween(s, spos, e, epos + 1, false, false);
    E._NeedFullReformat = true;
    return true;
  }

  bool DeleteKey() {
    if (CellRuleDrops()) return false;
    Cursor->ShowCAtLineEnd = false;
    E.FLastTypedPar = nullptr;
    if (ClearSelection(false)) return true;
    bool done = false;
    TParagraph* par = Cursor->active_paragraph;
    if (par == nullptr) {
      Cursor->SetPosition(0);
    } else {
      const int32_t pos = Cursor->active_posinpar;
      const TZqProtectedProp& props = E.FProtectedProp;
      TParagraph* next = par->Next();
      if (E.FEditOptionsEx2.Contains(zqDeleteAtEOFRemovesSpaceAfter) && pos >= par->CharCount &&
          next == nullptr) {
        KeepBefore(par, zquUpdateAttr);
        par->ADel(ZqAT_SpaceAfter);
      }
      TZqTextObj* obj = pos >= 0 && pos < par->CharCount ? par->GetObjectRef(pos) : nullptr;
      const bool opensField = obj != nullptr && obj->ObjType() == zqobjMergeField &&
                              obj->Mode().Contains(zqobjIsOpening);
      const int32_t align = par->AGetDef(ZqAT_Alignment, 0);
      if (pos == 0 && par->CharCount == 0 && !par->prop.Contains(paprIsTable) &&
          (align == paralCenter || align == paralRight) && !par->prop.Contains(paprRightToLeft)) {
        KeepBefore(par, zquUpdateAttr);
        par->ADel(ZqAT_Alignment);
        Data->BroadcastToEngines(zqnCursorParChanged);
      } else if (props.Contains(ppIsInsertpoint) && (E._sf || props.Contains(ppIsMergedText)) &&
                 opensField) {
        if (TZqTextObj* closing = obj->EndTag()) Cursor->MoveTo(closing, true, true);
        E._NeedFullReformat = true;
      } else if (E._sf && !props.Contains(ppIsInsertpoint) && opensField) {
        done = WholeFieldRemoved(obj);
      } else if (pos >= par->CharCount && (par->prop.Contains(paprNewColumn) ||
                                           (next != nullptr && next->prop.Contains(paprNewPage)))) {
        if (par->prop.Contains(paprNewColumn)) {
          KeepBefore(par, zquUpdatePROP);
          par->prop.Exclude(paprNewColumn);
        } else {
          KeepBefore(next, zquUpdatePROP);
          next->prop.Exclude(paprNewPage);
        }
        E._NeedFullReformat = true;
      } else if (pos < par->CharCount || next != nullptr) {
        if (!E.IsProtected(par, pos, false).Contains(zqNoDeleteChar)) {
          bool full = E._NeedFullReformat;
          done = E.DeleteOne(full);
          E._NeedFullReformat = full;
        }
      } else {
        const bool lastOfGroup = par->ParagraphType() == zqIsReportGroup ||
                                 (par->CharCount == 0 && par->ParentPar() != nullptr &&
                                  par->ParentPar()->ParagraphType() == zqIsReportGroup);
        if (lastOfGroup && !E.IsProtected(par, -1, false).Contains(zqNoDeleteChar)) {
          TZqRTFDataBlock* block = par->RTFDataBlock();
          const bool group = par->ParagraphType() == zqIsReportGroup;
          TParagraph* after = par->DeleteParagraph();
          if (after == nullptr && group) after = block->_FFirstPar();
          Cursor->active_paragraph = after;
          Cursor->active_posinpar = 0;
          E._NeedFullReformat = true;
        }
      }
    }
    MeasureAfterDelete(true);
    return done;
  }

  bool Backspace() {
    if (CellRuleDrops()) return false;
    bool done = false;
    if (!ClearSelection(false)) {
      TParagraph* par = Cursor->active_paragraph;
      if (par != nullptr) {
        TZqRTFDataBlock* block = par->RTFDataBlock();
        if (block != nullptr && block->ActivateUNDO()) {
          Data->UndoBufferSaveTo(nullptr, zquStoreCursorPos, zqutDeleteText);
        }
        const int32_t pos = Cursor->active_posinpar;
        if (pos == 0 && par->prop.Contains(paprNewPage)) {
          KeepBefore(par, zquUpdatePROP);
          par->prop.Exclude(paprNewPage);
          E._NeedFullReformat = true;
        }
        const TZqProtectedProp& props = E.FProtectedProp;
        TZqTextObj* obj = pos > 0 && pos <= par->CharCount ? par->GetObjectRef(pos - 1) : nullptr;
        const bool closesField = obj != nullptr && obj->ObjType() == zqobjMergeField &&
                                 obj->Mode().Contains(zqobjIsClosing);
        const int32_t align = par->AGetDef(ZqAT_Alignment, 0);
        if (pos == 0 && (align == paralCenter || align == paralRight) &&
            !par->prop.Contains(paprRightToLeft)) {
          KeepBefore(par, zquUpdateAttr);
          par->ADel(ZqAT_Alignment);
          E._NeedFullReformat = true;
          Data->BroadcastToEngines(zqnCursorParChanged);
        } else if (props.Contains(ppIsInsertpoint) && (E._sf || props.Contains(ppIsMergedText)) &&
                   closesField) {
          if (TZqTextObj* opening = obj->StartTag()) Cursor->MoveTo(opening, true, false);
        } else if (E._sf && !props.Contains(ppIsInsertpoint) && closesField) {
          if (TZqTextObj* opening = obj->StartTag()) done = WholeFieldRemoved(opening);
        } else if (Cursor->MoveBack(1, false)) {
          TParagraph* at = Cursor->active_paragraph;
          if (at != nullptr &&
              !E.IsProtected(at, Cursor->active_posinpar, false).Contains(zqNoDeleteChar)) {
            bool full = E._NeedFullReformat;
            done = E.DeleteOne(full);
            E._NeedFullReformat = full;
          }
        }
      }
    }
    E.FLastTypedPar = nullptr;
    MeasureAfterDelete(false);
    return done;
  }

  TZqRTFEngineEdit& E;
  TZqRTFDataCollectionBase* Data;
  TZqRTFDataCursor* Cursor;
  bool HandlePaint;
  TParagraph* LinesChanged = nullptr;
  int32_t Pieces = 0;
};

// The lines of one paragraph of the shown body changed: the editor lays
// out the pages from the paragraph's page again, up to where the text
// meets its old pages, instead of the whole text. False when that cannot
// be asked for. pageBefore is the page of the paragraph's first line
// before its re-break, for a paragraph that the re-break left without lines.
bool AskPageReformat(TZqRTFEngineEdit& e, TZqRTFDataCollectionBase* data, TParagraph* par,
                     int32_t pos, int32_t pageBefore) {
  TZqRTFDataBlock* block = par != nullptr ? par->RTFDataBlock() : nullptr;
  // An editor with edit-box modes lays everything out on that request.
  if (block == nullptr || e._EditBox == nullptr || !e.FEditBoxModes.Empty() ||
      block != e.DisplayedText() ||
      block->Kind() != zqIsBody || data->NeedsReformat() || block->PageList().Count() == 0) {
    return false;
  }
  int32_t page = pageBefore;
  if (!par->Lines.empty()) {
    const int32_t paintPage = e.GetPageWithPar(par, std::clamp(pos, 0, par->CharCount));
    if (paintPage < 0 || paintPage >= e.PaintPageCount()) return false;
    TZqRTFEnginePaintPages shown;
    TZqVirtPage* rtfpage = nullptr;
    if (!e.GetPaintPage(paintPage, shown, rtfpage)) return false;
    page = shown.RTFPageNr - 1;
  }
  if (page < 0 || page >= block->PageList().Count()) return false;
  if (data->FrmFromPage >= 0 && data->FrmToPage >= data->FrmFromPage) {
    // A request that has not run yet: the layout covers the pages of both.
    data->FrmFromPage = std::min(data->FrmFromPage, page);
    data->FrmToPage = std::max(data->FrmToPage, page);
  } else {
    data->FrmFromPage = page;
    data->FrmToPage = page;
  }
  // This editor first: the view typed in runs the layout, for all views,
  // while it still knows which paragraph changed.
  static_cast<IZqRTFEngine&>(e).BroadcastMsg(zqnDelayedUpdate16, nullptr);
  data->BroadcastToEngines(zqnDelayedUpdate16, nullptr, &e);
  return true;
}

// The edit-field check: the handlers may change the text; false when one
// of them refuses it.
bool EditFieldAccepts(TZqRTFEngineEdit& e, UnicodeString& text) {
  const bool internalAsked = e._OnEditFieldCheckInputString && e._NotingIsProtected <= 0 &&
                             e.FProtectedProp.Contains(ppAllExceptForEditFields);
  if (!e.FOnEditFieldCheckInputString && !internalAsked) return true;
  TZqRTFDataCursor* cursor = e.RTFData()->Cursor();
  TZqTextObj* field = e.OpenCodeAt(cursor->active_paragraph, cursor->active_posinpar,
                                   TZqTextObjTypes{zqobjMergeField});
  if (field == nullptr) return true;
  bool abort = false;
  if (e._OnEditFieldCheckInputString) e._OnEditFieldCheckInputString(&e, field, text, abort);
  if (e.FOnEditFieldCheckInputString) e.FOnEditFieldCheckInputString(&e, field, text, abort);
  return !abort;
}

// The first line of par that a change reaches, as InvalidateParLines takes
// it, with -1 (the line before the cursor's) told from where the cursor
// stands now.
int32_t FirstLineFromCursor(TZqRTFDataCursor* cursor, TParagraph* par, int32_t first) {
  if (first >= 0 || cursor->active_paragraph != par || par->LineCount() == 0) return first;
  const int32_t pos = std::clamp(cursor->active_posinpar, 0, std::max(par->CharCount - 1, 0));
  return std::max(par->LineOfPos(pos, false) - 1, 0);
}

}  // namespace

bool TZqRTFEngineEdit::InputString(const UnicodeString& Text, bool HandlePaint, int32_t CodePage) {
  TZqRTFDataCollectionBase* data = RTFData();
  data->TextWasManuallyEdited = true;
  TZqRTFDataCursor* cursor = data->Cursor();
  TZqRTFDataBlock* block = cursor->RTFData();
  _TypedInPlacePar = nullptr;
  if (block == nullptr || block->_FFirstPar() == nullptr) return false;
  if (_AbstractCustomSyntax != nullptr) _AbstractCustomSyntax->PreProcess(block);
  TTypingScope scope(*this, data, block);

  FNeedNewPageReformat = false;
  _NeedFullReformat = block->_FFirstPar()->NextPar() == nullptr;

  if (CodePage != 0) {
    int32_t charset = pre_charset;
    if (CodePage != pre_codepage) {
      charset = CodePageToCharset(CodePage);
      pre_codepage = CodePage;
      pre_charset = charset;
    }
    data->DefaultAttr()->SetFontCharSet(charset == 1 || charset == -1 ? -1 : charset);
  }

  UnicodeString text = Text;
  if (!EditFieldAccepts(*this, text)) return false;
  if (cursor->active_paragraph == nullptr) return false;

  TTyping typing(*this, HandlePaint);
  try {
    block->SetActivateUNDO(scope.SavedUndo() || FEditOptions.Contains(zqActivateUndo));
    const bool ordinary = !text.empty() && IsOrdinaryText(text) && IsOrdinaryText(_InputBuffer);
    if (block->ActivateUNDO()) {
      scope.OpenUndoLevel(zqutInput, ordinary && !cursor->IsSelected()
                                         ? TypingGoesOnIn(data, cursor->active_paragraph,
                                                          cursor->active_posinpar)
                                         : nullptr);
    }
    // What the keys typed ahead changed, for the other views of the text,
    // which hear of this call alone.
    bool flushed = false;
    TParagraph* flushedPar = nullptr;
    int32_t flushedFirst = -1;
    int32_t flushedLast = 0;
    if (!_InputBuffer.empty()) {
      UnicodeString buffered;
      buffered.swap(_InputBuffer);
      // Measured and re-broken like any typed text: the piece typed now
      // only measures around itself.
      InputString(buffered, HandlePaint, _CodePage);
      flushed = true;
      flushedPar = _TypedInPlacePar;
      if (flushedPar != nullptr) {
        flushedFirst = FirstLineFromCursor(cursor, flushedPar, _TypedInPlaceFirstLine);
        flushedLast = _TypedInPlaceLastLine;
      }
      _TypedInPlacePar = nullptr;
    }
    if (text.size() == 1 && (text[0] == kLineBreak || text[0] == kReturn || text[0] == kFormFeed)) {
      _NeedFullReformat = true;
    }
    if (text.size() == 1) {
      typing.Piece(text);
    } else {
      const std::u16string_view all(text);
      size_t start = 0;
      for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == kLineBreak) _NeedFullReformat = true;
        if (!IsPieceOfItsOwn(all[i])) continue;
        if (i > start) typing.Piece(all.substr(start, i - start));
        typing.Piece(all.substr(i, 1));
        start = i + 1;
      }
      if (start < all.size()) typing.Piece(all.substr(start));
    }
    if (HandlePaint) {
      // A paragraph whose lines changed in number is laid out from its
      // page by a delayed layout, which paints what moved. A second one
      // before that layout ran repaints the window.
      TParagraph* grown = typing.OnlyLinesChanged();
      const bool fromPage =
          _NeedFullReformat && grown != nullptr && grown == cursor->active_paragraph &&
          AskPageReformat(*this, data, grown, cursor->active_posinpar, typing.LinesChangedPage);
      const bool paintsMoved = fromPage && (_PageLayoutPar == nullptr || _PageLayoutPar == grown);
      // Lines that held are painted again where they stand; anything else
      // repaints the window.
      if (!paintsMoved &&
          (_NeedFullReformat ||
           !InvalidateParLines(cursor->active_paragraph, typing.OnlyFirstChangedLine(),
                               typing.OnlyLastChangedLine()))) {
        _DBufferIsValid = false;
        _PageLayoutPar = nullptr;
        if (_EditBox != nullptr) _EditBox->Invalidate();
      } else if (paintsMoved) {
        _PageLayoutPar = grown;
      } else if (_PageLayoutPar == nullptr) {
        _TypedInPlacePar = cursor->active_paragraph;
        _TypedInPlaceFirstLine = typing.OnlyFirstChangedLine();
        _TypedInPlaceLastLine = typing.OnlyLastChangedLine();
      }
      // The lines the keys typed ahead changed count too: another view
      // may not have been painted since they went in.
      if (flushed && _TypedInPlacePar != nullptr) {
        if (flushedPar != _TypedInPlacePar) {
          _TypedInPlacePar = nullptr;
        } else {
          _TypedInPlaceFirstLine = std::min(
              flushedFirst, FirstLineFromCursor(cursor, flushedPar, _TypedInPlaceFirstLine));
          _TypedInPlaceLastLine = std::max(flushedLast, _TypedInPlaceLastLine);
        }
      }
      if (_NeedFullReformat && !fromPage) {
        data->NeedRenumber = FNeedNewPageReformat;
        data->BroadcastToEngines(zqnReformat);
      }
    } else {
      _DBufferIsValid = false;
    }
    if (ordinary && block->ActivateUNDO()) {
      NoteTypedEnd(data, cursor->active_paragraph, cursor->active_posinpar);
    }
  } catch (...) {
    _DBufferIsValid = false;
    scope.Close();
    data->BroadcastToEngines(zqnReformat);
    if (TParagraph* first = data->FirstBodyPar()) {
      try {
        cursor->MoveTo(first, 0, false);
      } catch (...) {
        // The first failure is the one the caller hears of.
        cursor->active_paragraph = first;
        cursor->active_posinpar = 0;
      }
    }
    throw;
  }
  return true;
}

bool TZqRTFEngineEdit::InsertWideString(const UnicodeString& Text, bool HandlePaint) {
  TZqRTFDataCollectionBase* data = RTFData();
  data->TextWasManuallyEdited = true;
  TZqRTFDataCursor* cursor = data->Cursor();
  FLastTypedPar = cursor->active_paragraph;
  TZqRTFDataBlock* block = cursor->RTFData();
  if (cursor->active_paragraph == nullptr || block == nullptr) return false;
  UnicodeString text = Text;
  if (!EditFieldAccepts(*this, text)) return false;
  if (_AbstractCustomSyntax != nullptr) _AbstractCustomSyntax->PreProcess(block);
  TTypingScope scope(*this, data, block);
  block->SetActivateUNDO(scope.SavedUndo() || FEditOptions.Contains(zqActivateUndo));
  if (block->ActivateUNDO()) scope.OpenUndoLevel(zqutInput);
  TTyping typing(*this, HandlePaint);
  typing.ClearSelection(false);
  TParagraph* par = cursor->active_paragraph;
  if (par != nullptr && !par->IsTable()) {
    const int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
    const TZqProtectedMode protection = typing.TypingProtection(par, pos, zqNoInsertChar);
    if (cursor->FInserting) {
      if (!protection.Contains(zqNoInsertChar)) {
        par->Insert(pos, text, data->DefaultAttr()->GetCharAttr());
      }
    } else if (!protection.Contains(zqNoOverwrite)) {
      par->Overwrite(pos, text, data->DefaultAttr()->GetCharAttr());
    }
    if (HandlePaint) InitializePar(par->RTFDataBlock(), par, 0, kWholeParagraph);
    cursor->active_posinpar =
        std::min<int64_t>(int64_t{pos} + static_cast<int64_t>(text.size()), par->CharCount);
    if (HandlePaint) {
      if (FEditBoxModes.Contains(zqemAutoSizeWidth) || !TTyping::LinesHold(par)) {
        data->BroadcastToEngines(zqnReformat);
      } else {
        _DBufferIsValid = false;
      }
    }
  }
  return true;
}
