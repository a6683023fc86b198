// The keys that change text: word deletion both ways, Delete, Tab (list
// levels, table cells, edit fields, tab characters), Enter, Escape, the
// typed blanks, Insert and the manual hyphen; and the forms of the row and
// field commands that the keys call.
#include <algorithm>
#include <string>

#include "platform/qt/messages.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

namespace {

constexpr char16_t kTabChar = u'\t';
constexpr char16_t kBlankChar = u' ';
constexpr char16_t kNoBreakSpace = u'\u00A0';
constexpr char16_t kBackspaceChar = u'\b';
constexpr char16_t kDeleteChar = u'\x7f';
// The lowest of the eight flag bits of an attribute entry: a manual
// hyphen may break the word here.
constexpr uint32_t kSoftHyphenFlag = 1u << 24;

bool Exactly(const TShiftState& Shift, std::initializer_list<TShiftStateItem> Items) {
  return Shift == TShiftState(Items);
}

}  // namespace

bool TZqCustomRtfEdit::EditLinkAcceptsKey(char16_t Key) {
  IZqEditLinkCheck* link = nullptr;
  if (!GetEditLink(link)) return true;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  return link->CheckKeyPress(this, cursor->active_paragraph, Key, cursor->active_posinpar);
}

// ------------------------------------------------------------- deleting

void TZqCustomRtfEdit::DeleteWordBeforeCursor() {
  if (!Changing()) return;
  FlushTypeAhead();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  HideSelection();
  TParagraph* par = cursor->active_paragraph;
  if (par == nullptr) return;
  const int32_t p = std::min(cursor->active_posinpar, par->CharCount);
  // The blanks before the cursor, then the word before them.
  int32_t start = p;
  while (start > 0) {
    const char16_t c = par->CharItem[static_cast<size_t>(start) - 1];
    if (c != kTabChar && c != kBlankChar && c != kNoBreakSpace) break;
    --start;
  }
  while (start > 0 && par->CharItem[static_cast<size_t>(start) - 1] > kBlankChar) --start;
  // One undo level of its own, taken back by one undo.
  data->NewUndolevel();
  bool deleted = false;
  if (start < p) {
    const int32_t before = par->CharCount;
    FMemo->InputString(UnicodeString(static_cast<size_t>(p - start), kBackspaceChar), true, 0);
    deleted = cursor->active_paragraph != par || par->CharCount != before;
  }
  if (!deleted) {
    // At a paragraph start: the paragraph joins the previous one.
    TParagraph* was = cursor->active_paragraph;
    const int32_t wasPos = cursor->active_posinpar;
    if (cursor->MoveBack(1) &&
        (cursor->active_paragraph != was || cursor->active_posinpar != wasPos)) {
      FMemo->InputString(UnicodeString(1, kDeleteChar), true, 0);
    }
  }
  data->NewUndolevel();
  if (deleted) DelayedReformat();
  ChangeApplied();
  ShowCursor();
}

int32_t TZqCustomRtfEdit::WordAheadLength() {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const TParagraph* par = cursor->active_paragraph;
  if (par == nullptr) return 1;
  const int32_t n = par->CharCount;
  const int32_t p = std::min(cursor->active_posinpar, n);
  // Outside the text IsSpace answers true: a paragraph start counts as a
  // blank before the cursor.
  int32_t i = p;
  if (i < n && par->IsSpace(i)) {
    while (i < n && par->IsSpace(i)) ++i;
    if (!par->IsSpace(p - 1)) {
      while (i < n && !par->IsSpace(i)) ++i;
    }
  } else {
    while (i < n && !par->IsSpace(i)) ++i;
    if (par->IsSpace(p - 1)) {
      while (i < n && par->IsSpace(i)) ++i;
    }
  }
  return std::max(1, i - p);
}

void TZqCustomRtfEdit::KeyDelete(TShiftState Shift) {
  if (!Changing()) return;
  FlushTypeAhead();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  FMemo->RTFData()->NewUndolevel();
  bool changed = true;
  if (Shift.Contains(ssShift)) {
    changed = cursor->IsSelected(true);
    if (changed) CutToClipboard();
  } else if (Shift.Contains(ssCtrl) && cursor->IsSelected(true)) {
    CutToClipboard();
  } else {
    // At the end of a text, a header or the last cell nothing goes: the
    // document drops the step that changed nothing.
    const int32_t count = Shift.Contains(ssCtrl) ? WordAheadLength() : 1;
    FMemo->InputString(UnicodeString(static_cast<size_t>(count), kDeleteChar), true, 0);
  }
  if (changed) ChangeApplied();
  ShowCursor();
}

// ------------------------------------------------------------------ Tab

void TZqCustomRtfEdit::KeyTab(TShiftState Shift) {
  FlushTypeAhead();
  if (TabChangesNumberingLevel(Shift)) return;
  if (Exactly(Shift, {ssCtrl, ssShift})) {
    StartUpdate(51, 0);
    return;
  }
  if (EditOptionsEx().Contains(zqTABMovesToNextEditField)) {
    if (Shift.Contains(ssCtrl)) {
      MoveToPreviousField(false);
    } else {
      MoveToNextField(false);
    }
    return;
  }
  if (!FWantTabs) return;
  if (FJustCreatedAutomaticHyperlink) FinishAutomaticHyperlink();
  if (TabInTable(Shift)) return;
  if (Readonly() || !Changing()) return;
  FMemo->RTFData()->NewUndolevel();
  FMemo->InputString(UnicodeString(1, kTabChar), true, 0);
  ChangeApplied();
  ShowCursor();
}

bool TZqCustomRtfEdit::TabChangesNumberingLevel(TShiftState Shift) {
  if (EditOptionsEx2().Contains(zqTABDoesNotChangeNumlevel)) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* par = cursor->active_paragraph;
  const bool selected = cursor->IsSelected(true);
  if (selected) {
    if (cursor->SelectedTextAttr() == nullptr || cursor->SelectedTextAttr()->Numbering().Empty()) {
      return false;
    }
  } else if (par == nullptr || cursor->active_posinpar != 0) {
    return false;
  }
  const bool lower = Exactly(Shift, {ssShift});
  int32_t numberStyle = 0;
  // Shift+Tab at the start of any list item takes it out a step; Tab
  // goes in only from a numbering level.
  const bool listItem = par != nullptr && par->AGetInherited(ZqAT_NumberStyle, numberStyle) &&
                        numberStyle > 0;
  if (!selected && par->NumberingLevel() < 1 && !(lower && listItem)) return false;
  // A list key in text that may not change does nothing else either.
  if (!Changing()) return true;
  if (selected) {
    if (lower) {
      cursor->SelectedTextAttr()->DecNumberingLevel();
    } else {
      cursor->SelectedTextAttr()->IncNumberingLevel();
    }
    DelayedReformat();
  } else if (lower && par->NumberingLevel() < 2) {
    // The outermost level: the item moves out as Decrease Indent moves
    // it (a list whose style sets the indents keeps them); at the margin
    // nothing changes.
    int32_t before = 0;
    par->AGetInherited(ZqAT_IndentLeft, before);
    if (before > 0) {
      cursor->WritingTextAttr()->DecIndent();
      DelayedReformat();
    }
  } else {
    const int32_t level = par->NumberingLevel();
    const int32_t wanted =
        lower ? (level >= 2 ? level - 1 : level) : (level <= 8 ? level + 1 : level);
    if (wanted != level) {
      // The level and the indents it brings are the paragraph's own.
      FMemo->RTFData()->UndoBufferSaveTo(par, zquUpdateAttr, zqutChangeIndent);
      par->SetNumberingLevel(wanted);
      par->prop.Include(paprMustInit);
      DelayedReformat();
    }
  }
  ChangeApplied();
  return true;
}

bool TZqCustomRtfEdit::TabInTable(TShiftState Shift) {
  const TZqEditOptions options = EditOptions();
  if (!FWantTabs || Exactly(Shift, {ssCtrl}) || !options.Contains(zqSpreadsheetCursorMovement)) {
    return false;
  }
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* cell =
      cursor->active_paragraph != nullptr ? cursor->active_paragraph->Cell() : nullptr;
  if (cell == nullptr) return false;
  TParagraph* table = cell->ParentTable();
  const bool outsideAllowed = !options.Contains(zqNoEditOutsideTable);
  TParagraph* target = nullptr;
  if (Exactly(Shift, {ssShift})) {
    target = cell->prevcell();
    // A table that Tab makes grow at its end is not left at its start
    // either: Shift+Tab in the first cell keeps the cursor there.
    if (target == nullptr && outsideAllowed && table != nullptr &&
        !options.Contains(zqAutoInsertRow)) {
      target = table->PrevPar();
    }
  } else {
    if (options.Contains(zqAutoInsertRow) && cell->nextcell() == nullptr && Changing()) {
      InsertRow();
      ChangeApplied();
      return true;
    }
    target = cell->nextcell();
    if (target == nullptr && outsideAllowed && table != nullptr) target = table->NextPar();
  }
  if (target == nullptr) return true;
  HideSelection();
  if (!cursor->MoveTo(target, 0)) return true;
  cursor->GetCharAttr(tsIgnore);
  if (target->IsCell() && target->GetCharCount(true, true) > 0 &&
      !EditOptionsEx().Contains(zqDontSelectCellOnSpreadsheetMovement)) {
    cursor->SelectThisCell(false);
    FMemo->_DBufferIsValid = false;
    Invalidate();
  }
  ShowCursor();
  return true;
}

// ------------------------------------------------ Enter, Escape, blanks

void TZqCustomRtfEdit::KeyEnter(TShiftState Shift) {
  char16_t typed = u'\r';
  DoAfterCompleteWord(typed);
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* par = cursor->active_paragraph;
  // Enter on a report group in a read-only editor folds or unfolds it.
  if (Readonly() && typed == u'\r' && par != nullptr && par->ParagraphType() == zqIsReportGroup &&
      RTFData()->PaintBandHandled()) {
    if (par->prop.Contains(paprIsCollapsed)) {
      par->prop.Exclude(paprIsCollapsed);
    } else {
      par->prop.Include(paprIsCollapsed);
    }
    ReformatAll(false, false);
    Repaint();
  }
  if (!FWantReturns || !Changing()) return;
  if (FJustCreatedAutomaticHyperlink) FinishAutomaticHyperlink();
  AddHistoryChar(u'\r');
  FMemo->RTFData()->NewUndolevel();
  // Shift wins over Ctrl: a line break, else a page break, else a new
  // paragraph.
  const char16_t breakChar = Shift.Contains(ssShift)  ? u'\n'
                             : Shift.Contains(ssCtrl) ? u'\f'
                                                      : u'\r';
  FMemo->InputString(UnicodeString(1, breakChar), true, 0);
  ChangeApplied();
  ShowCursor();
}

void TZqCustomRtfEdit::KeyEscape() {
  if (FJustCreatedAutomaticHyperlink) FinishAutomaticHyperlink();
  TZqRTFDataBlock* block = FMemo->Cursor()->RTFData();
  if (block != nullptr && block != FMemo->DisplayedText() && block != FMemo->Body()) {
    FMemo->ExitEditor();
    ShowCursor();
  }
}

void TZqCustomRtfEdit::KeyBlank(char16_t Blank) {
  if (!Changing()) return;
  if (FJustCreatedAutomaticHyperlink) FinishAutomaticHyperlink();
  FMemo->InputString(UnicodeString(1, Blank), true, FMemo->_CodePage);
  ChangeApplied();
  ShowCursor();
  FMemo->RTFData()->NewUndolevel();
}

// ------------------------------------------------------- Insert, hyphen

void TZqCustomRtfEdit::KeyInsert(TShiftState Shift) {
  if (Shift.Contains(ssShift)) {
    // The paste marks the text itself, where it put something in.
    if (Changing()) PasteFromClipboard(zqPasteStandard);
    return;
  }
  if (Shift.Contains(ssCtrl)) {
    CopyToClipboard(false);
    return;
  }
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* par = cursor->active_paragraph;
  if (par != nullptr && par->ParagraphType() == zqIsReportGroup && Changing()) {
    // A new empty paragraph behind the group.
    auto* added = new TParagraph(par->RTFDataBlock());
    par->SetNextPar(added);
    DelayedReformat();
    ChangeApplied();
    cursor->MoveTo(added, 0);
    return;
  }
  // With zqAlwaysInsert overwrite mode cannot be entered.
  if (!(cursor->FInserting && EditOptions().Contains(zqAlwaysInsert))) {
    cursor->FInserting = !cursor->FInserting;
  }
  DoUpdateEditState();
  ShowCursor();
}

void TZqCustomRtfEdit::ToggleManualHyphen() {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* par = cursor->active_paragraph;
  const int32_t pos = cursor->active_posinpar;
  if (par != nullptr && pos >= 0 && pos < par->CharCount &&
      !IsWordDelimiterChar(par->CharItem[static_cast<size_t>(pos)])) {
    par->SetCharAttr(pos, par->GetCharAttr(pos) ^ kSoftHyphenFlag);
    // The lines break anew; when the paragraph cannot absorb it, the
    // whole text is laid out again.
    if (par->Reformat(false, 0, 0) != 0) FMemo->ReformatAll(false, false, nullptr);
  }
  ChangeApplied();
  FMemo->_DBufferIsValid = false;
  Repaint();
}
