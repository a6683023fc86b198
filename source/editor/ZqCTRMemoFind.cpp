// Find and replace through the cursor's text finder: selecting the next or
// previous match, replacing one or all matches (optionally turning each
// into a hyperlink, merge field or bookmark, styling its paragraph or
// pasting copied attributes), and reporting through an event or a box.
#include <algorithm>

#include "platform/qt/dialogs.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFDataFinder.h"
#include "source/model/ZqTextObj.h"

namespace {

// Places the cursor without touching the selection.
void PlaceKeepingSelection(TZqRTFDataCursor* cursor, TParagraph* par, int32_t pos) {
  const bool disabled = cursor->FDisableTextSelection;
  cursor->FDisableTextSelection = true;
  cursor->MoveTo(par, pos, true);
  cursor->FDisableTextSelection = disabled;
}

// The attribute entry of the character at pos, the first one a
// replacement there takes away; at a paragraph end the one typed text
// would take.
uint32_t AttrOfFirstReplaced(TParagraph* par, int32_t pos) {
  return pos < par->CharCount ? par->GetCharAttr(pos) : par->GetCharAttrIndexAt(pos);
}

// Gives every character of the selection the attribute entry.
void SetSelectionAttr(TZqRTFDataCursor* cursor, uint32_t attr) {
  int32_t spos = 0;
  int32_t epos = 0;
  TParagraph* s = cursor->GetBlockStart(spos);
  TParagraph* e = cursor->GetBlockEnd(epos);
  if (s == nullptr || e == nullptr) return;
  for (TParagraph* p = s; p != nullptr; p = p->Next()) {
    const int32_t from = p == s ? spos : 0;
    const int32_t to = p == e ? std::min(epos, p->CharCount) : p->CharCount;
    for (int32_t i = std::max(from, 0); i < to; ++i) p->SetCharAttr(i, attr);
    p->prop.Include(paprMustInit);
    p->prop.Include(paprMustReformat);
    if (p == e) break;
  }
}

// The texts of the document other than the cursor's, walked by a Replace
// All one after the other with the cursor in each.
class TOtherTexts {
public:
  TOtherTexts(TZqRTFDataCollectionBase* data, TZqRTFDataCursor* cursor, bool bodyOnly, bool walk)
      : FData(data), FCursor(cursor) {
    if (!walk || FData == nullptr || FCursor == nullptr) return;
    FHome = FCursor->RTFData();
    for (TZqRTFDataBlock* block : TZqTextFinder::Texts(*FData)) {
      if (block == FHome || block->Readonly()) continue;
      if (bodyOnly && block->Kind() != zqIsBody) continue;
      FTexts.push_back(block);
    }
  }
  TOtherTexts(const TOtherTexts&) = delete;
  TOtherTexts& operator=(const TOtherTexts&) = delete;
  ~TOtherTexts() {
    try {
      Leave();
    } catch (...) {
      // The failure under way is the one the caller hears of.
    }
  }

  // Puts the cursor at the start of the next text that is still there and
  // holds a paragraph; false when none is left.
  bool Enter() {
    while (FNext < FTexts.size()) {
      TZqRTFDataBlock* block = FTexts[FNext++];
      if (!FData->Verify(block) || block->FirstPar() == nullptr) continue;
      if (FCursor->RTFData() == FHome) {
        FHomePar = FCursor->active_paragraph;
        FHomePos = FCursor->active_posinpar;
      }
      FCursor->SetRTFData(block);
      if (FCursor->RTFData() == block) {
        FAway = true;
        FWent = true;
        // Laid out anew with the text shown, should anything change in it.
        block->SetNeedReformat(true);
        return true;
      }
    }
    return false;
  }

  // Whether the cursor was in another text.
  bool Went() const { return FWent; }

  // The cursor back in its own text, where it stood.
  void Leave() {
    if (!FAway) return;
    FAway = false;
    if (FHome == nullptr || !FData->Verify(FHome)) return;
    FCursor->SetRTFData(FHome);
    if (FHomePar != nullptr && FHomePar->RTFDataBlock() == FHome) {
      FCursor->MoveTo(FHomePar, std::clamp(FHomePos, 0, FHomePar->CharCount), false);
    }
  }

private:
  TZqRTFDataCollectionBase* FData;
  TZqRTFDataCursor* FCursor;
  TZqRTFDataBlock* FHome = nullptr;
  std::vector<TZqRTFDataBlock*> FTexts;
  size_t FNext = 0;
  bool FAway = false;
  bool FWent = false;
  TParagraph* FHomePar = nullptr;
  int32_t FHomePos = 0;
};

}  // namespace

TZqTextFinder* TZqCustomRtfEdit::Finder() {
  if (!FMemo->HasData()) return nullptr;
  return FMemo->Cursor()->Finder();
}

TParagraph* TZqCustomRtfEdit::FindParWithText(const UnicodeString& searchtext) {
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  return data != nullptr ? data->FindParWithText(searchtext, ActiveText()) : nullptr;
}

TParagraph* TZqCustomRtfEdit::FindParagraph(const UnicodeString& paragraphname) {
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (data == nullptr) return nullptr;
  TZqParagraphTypes all;
  for (int t = 0; t < ZqParagraphTypeCount; ++t) {
    all.Include(static_cast<TZqParagraphType>(t));
  }
  return data->FindParByName(paragraphname, ActiveText(), false, all);
}

// ================================================================ finding

bool TZqCustomRtfEdit::FindTextMethod(const UnicodeString& FindText,
                                      const TZqFindTextMethodOptions& Options, char16_t WildCard,
                                      HWND ShowMessageBox) {
  FFindTextMethod_FindText = FindText;
  FFindTextMethod_FindOptions = Options;
  FFindTextMethod_WildCard = WildCard;
  FFindTextMethod_ShowMessageBox = ShowMessageBox;
  struct TDropMouseAfter {
    TZqCustomRtfEdit* Editor;
    ~TDropMouseAfter() { Editor->DropWaitingMouseInput(); }
  } dropMouse{this};
  if (!CheckHasBody()) return false;
  TZqTextFinder* finder = Finder();
  if (finder == nullptr) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool backwards = Options.Contains(zqedFindBackwards);
  finder->WildCard = WildCard;
  finder->WholeWord = Options.Contains(zqedFindWholeWord);
  finder->CaseSensitive = Options.Contains(zqedFindMatchCase);
  // Where the search starts; a backward search from the very start has
  // nothing before it (position 0 would otherwise mean "from the end").
  bool fromTextStart = Options.Contains(zqedFindFromStart);
  bool nothingBefore = false;
  if (fromTextStart) {
    finder->ToStart();
    nothingBefore = backwards;
  } else {
    int32_t start = 0;
    int32_t len = 0;
    if (!cursor->GetSelPosLen(start, len) || len <= 0) {
      start = CPPosition();
    } else if (!backwards) {
      start += len;
    }
    finder->SetPosition(start);
    nothingBefore = backwards && start <= 0;
    fromTextStart = !backwards && start <= 0;
  }
  finder->EndAtWord = false;
  finder->EndAtSpace = false;
  for (;;) {
    // An empty find text finds nothing (the finder would otherwise search
    // for its last pattern).
    bool found = false;
    if (!FindText.empty() && !nothingBefore) {
      found = backwards ? finder->prev(FindText) : finder->Next(FindText);
    }
    nothingBefore = false;
    if (found) {
      TParagraph* par = finder->FoundParagraph();
      const int32_t pos = finder->FoundPosInPar();
      const int32_t len = finder->FoundLength();
      SetSelPosLen(finder->FoundPosition(), len, true);
      if (par != nullptr) PlaceKeepingSelection(cursor, par, backwards ? pos + len : pos);
      ShowCursor();
      return true;
    }
    const UnicodeString message = GetVCLString(meTextNotFound);
    if (OnSearchReplaceMessage) {
      bool again = false;
      OnSearchReplaceMessage(this, message, 0, again);
      // Once the whole text was searched, asking again would only repeat
      // the same failed search.
      if (!again || fromTextStart) return false;
      if (backwards) {
        finder->ToEnd();
      } else {
        finder->ToStart();
      }
      fromTextStart = true;
      continue;
    }
    MessageBox(ShowMessageBox, message, UnicodeString(), MB_OK);
    return false;
  }
}

bool TZqCustomRtfEdit::FindNext() {
  return FindTextMethod(FFindTextMethod_FindText, FFindTextMethod_FindOptions,
                        FFindTextMethod_WildCard, FFindTextMethod_ShowMessageBox);
}

// ================================================================ replacing

bool TZqCustomRtfEdit::WrapSelectionInCode(TZqTextObjType Code, const UnicodeString& AName,
                                           const UnicodeString& Source) {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  int32_t spos = 0;
  int32_t epos = 0;
  TParagraph* s = cursor->GetBlockStart(spos);
  TParagraph* e = cursor->GetBlockEnd(epos);
  if (s == nullptr || s != e || epos < spos) return false;
  int32_t selStart = 0;
  int32_t selLen = 0;
  cursor->GetSelPosLen(selStart, selLen);
  if (EditOptions().Contains(zqActivateUndo)) {
    FMemo->RTFData()->UndoBufferSaveTo(s, zquReplaceParText, zqutReplace);
  }
  const uint32_t attr = spos < s->CharCount ? s->GetCharAttr(spos) : s->GetCharAttrIndexAt(spos);
  HideSelection();
  TZqTextObj* closing = s->InsertNewObject(epos, Code, true, true, attr);
  TZqTextObj* opening = s->InsertNewObject(spos, Code, true, false, attr);
  if (opening == nullptr || closing == nullptr) return false;
  opening->SetName(AName);
  opening->SetSource(Source);
  closing->SetTag(opening->NewTag());
  s->prop.Include(paprMustInit);
  s->prop.Include(paprMustReformat);
  // The wrapped text stays selected between the two objects.
  SetSelPosLen(selStart + 1, selLen, false);
  return true;
}

int32_t TZqCustomRtfEdit::ReplaceFoundText(TZqTextFinder* finder, const UnicodeString& ReplaceText,
                                           const TZqReplaceTextMethodOptions& Options,
                                           const UnicodeString& StyleName, int32_t& Bound) {
  TParagraph* par = finder->FoundParagraph();
  const int32_t offset = finder->FoundPosInPar();
  const int32_t n = finder->FoundLength();
  const int32_t p = finder->FoundPosition();
  const UnicodeString found = finder->FoundText();
  int32_t m = n;
  if (!Options.Contains(zqedDontReplaceText)) {
    m = static_cast<int32_t>(ReplaceText.size());
    if (par != nullptr && offset + n <= par->CharCount) {
      // Inside the paragraph, up to its end too: changed in place, with the
      // attribute of the first matched character; the finder goes on behind
      // the new text. (The whole text of a table cell selected would be the
      // cell, which the selection's text would delete.)
      finder->SetFoundText(ReplaceText);
      if (finder->WasProtected()) return -1;
    } else {
      // Through the selection, which also joins the paragraphs a match
      // spans. The new text takes the attribute of the first matched
      // character too; inserted as it is, it would take the caret's, and
      // the caret may stand in another paragraph.
      const bool known = par != nullptr && offset >= 0 && offset <= par->CharCount;
      const uint32_t attr = known ? AttrOfFirstReplaced(par, offset) : 0;
      TZqRTFDataCursor* cursor = FMemo->Cursor();
      SetSelPosLen(p, n, false);
      SetSelText(ReplaceText);
      if (known && !ReplaceText.empty() && !cursor->SectionIsProtected) {
        SetSelectionAttr(cursor, attr);
      }
      finder->SetPosition(p + m);
    }
    Bound += m - n;
  }
  const bool converts = Options.Contains(zqedSetParStyle) || Options.Contains(zqedConvertToLink) ||
                        Options.Contains(zqedConvertToField) ||
                        Options.Contains(zqedConvertToBookmark) ||
                        Options.Contains(zqedPasteAttributes);
  if (!Options.Contains(zqedReplaceAll) || converts) SetSelPosLen(p, m, false);
  FReplaceDialog_last_was_search = true;
  FReplaceDialog_last_sel_start = p;
  FReplaceDialog_last_sel_length = m;
  auto wrap = [&](TZqTextObjType code, const UnicodeString& name) {
    if (CodeInsideOf(code) != nullptr) return;
    if (!WrapSelectionInCode(code, name, found)) return;
    m += 2;
    Bound += 2;
  };
  if (Options.Contains(zqedConvertToLink)) wrap(zqobjHyperlink, UnicodeString());
  if (Options.Contains(zqedConvertToField)) wrap(zqobjMergeField, UnicodeString());
  if (Options.Contains(zqedConvertToBookmark)) wrap(zqobjBookmark, found);
  if (Options.Contains(zqedSetParStyle)) SetActiveStyleName(StyleName);
  if (Options.Contains(zqedPasteAttributes)) PasteAttr(UnicodeString());
  if (converts) finder->SetPosition(p + m);
  return m;
}

int32_t TZqCustomRtfEdit::ReplaceTextMethod(const UnicodeString& FindText,
                                            const UnicodeString& ReplaceText,
                                            const TZqReplaceTextMethodOptions& Options,
                                            char16_t WildCard, const UnicodeString& StyleName,
                                            HWND ShowMessageBox) {
  if (!CheckHasBody()) return 0;
  TZqTextFinder* finder = Finder();
  if (finder == nullptr) return 0;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  finder->WildCard = WildCard;
  finder->WholeWord = Options.Contains(zqedWholeWord);
  finder->CaseSensitive = Options.Contains(zqedMatchCase);
  finder->SetPosition(CPPosition());
  int32_t count = 0;
  bool bounded = false;
  int32_t S = 0;
  int32_t L = -1;
  const bool undo = EditOptions().Contains(zqActivateUndo);
  if (undo) {
    data->StartUndolevel();
    data->UndoBufferSaveTo(nullptr, zquStoreCursorPos, zqutInput);
  }
  if (Changing()) {
    int32_t selStart = 0;
    int32_t selLen = 0;
    const bool selected = cursor->GetSelPosLen(selStart, selLen) && selLen > 0;
    bool fromTextStart = false;
    if (Options.Contains(zqedFromStart)) {
      finder->ToStart();
      S = 0;
      fromTextStart = true;
    } else if (selected) {
      S = selStart;
      L = selLen;
      if (FReplaceDialog_last_was_search && S == FReplaceDialog_last_sel_start &&
          L == FReplaceDialog_last_sel_length) {
        // The selection is the text the last call put in: go on right
        // behind it, unbounded.
        FReplaceDialog_last_was_search = false;
        finder->SetPosition(S + L);
        HideSelection();
        L = -1;
      } else {
        FReplaceDialog_last_was_search = false;
        finder->SetPosition(S);
        bounded = true;
      }
    } else {
      S = 0;
      L = -1;
      fromTextStart = CPPosition() <= 0;
    }
    const bool checkProtection = FMemo->NotingIsProtected() <= 0 && !FMemo->ProtectedProp().Empty();
    // Replace All that no selection bounds reaches every text of the
    // document alike: the cursor's own first, then each other one from its
    // start. The finder searches the text the cursor is in, so the cursor
    // goes into each in turn (matches are replaced and converted there as
    // in its own) and comes back to where it stood at the end.
    TOtherTexts others(data, cursor, EditOptionsEx().Contains(zqDisableEditOfNonBodyDataBlocks),
                       Options.Contains(zqedReplaceAll) && !bounded);
    for (;;) {
      bool found = !FindText.empty() && finder->Next(FindText);
      int32_t P = 0;
      while (found) {
        P = finder->FoundPosition();
        TParagraph* par = finder->FoundParagraph();
        const bool isProtected = checkProtection && par != nullptr &&
                                 !FMemo->IsProtected(par, finder->FoundPosInPar(), false).Empty();
        if (bounded && P >= S + L) {
          found = false;
          break;
        }
        // Protected matches and matches of no length are passed by.
        if (!isProtected && finder->FoundLength() > 0) break;
        if (finder->FoundLength() <= 0) finder->SetPosition(P + 1);
        found = finder->Next();
      }
      if (found) {
        const int32_t M = ReplaceFoundText(finder, ReplaceText, Options, StyleName, L);
        if (M >= 0) {
          ++count;
          if (!Options.Contains(zqedReplaceAll)) break;
        }
        continue;
      }
      if (others.Enter()) {
        finder->ToStart();
        continue;
      }
      others.Leave();
      const UnicodeString message =
          count > 0 ? Format(GetVCLString(meTextFoundAndReplaced), {count})
                    : GetVCLString(meTextNotFound);
      if (OnSearchReplaceMessage) {
        bool again = false;
        OnSearchReplaceMessage(this, message, count, again);
        // Once the text was searched from its start, going round again
        // would only replace the new text anew.
        if (!again || fromTextStart) break;
        finder->ToStart();
        bounded = false;
        fromTextStart = true;
        continue;
      }
      if (ShowMessageBox != nullptr) MessageBox(ShowMessageBox, message, UnicodeString(), MB_OK);
      break;
    }
    others.Leave();
    // The last match may lie in another text: a later call does not go on
    // behind it in this one.
    if (others.Went()) FReplaceDialog_last_was_search = false;
    if (bounded) SetSelPosLen(S, L, false);
  }
  if (undo) data->EndUndolevel();
  if (count > 0) {
    DelayedReformat();
    // A replacement changes the text as typing does: it is marked
    // modified and the change is told, so that closing asks before it is
    // lost. Matches only selected change nothing.
    const bool changes = !Options.Contains(zqedDontReplaceText) ||
                         Options.Contains(zqedSetParStyle) || Options.Contains(zqedConvertToLink) ||
                         Options.Contains(zqedConvertToField) ||
                         Options.Contains(zqedConvertToBookmark) ||
                         Options.Contains(zqedPasteAttributes);
    if (changes) ChangeApplied();
  }
  return count;
}
