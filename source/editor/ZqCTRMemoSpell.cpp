// The hooks through which an outside spell checker works on the editor,
// and small accessors of the same family. There is no spell engine here:
// requests go to the editor's event or the environment's handler.
#include <algorithm>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqFont.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"

namespace {

// Bits 25 and 26 of a character's attribute entry: the spell checker's
// marks; bit 25 alone means the word was found correct.
constexpr uint32_t kSpellCorrect = 1u << 25;
constexpr uint32_t kSpellMarks = (1u << 25) | (1u << 26);

// Clears the marks in the half-open range from..to and keeps the other attribute bits. The range
// is cut to the entries there are: 3 to 10 with 8 entries touches 3 to 7.
void ClearSpellMarks(TParagraph* par, int32_t from, int32_t to) {
  if (!par->HasAttr()) return;
  const int32_t end = std::min(to, static_cast<int32_t>(par->CharAttr.size()));
  for (int32_t i = std::max(from, 0); i < end; ++i) {
    par->CharAttr.Set(static_cast<size_t>(i),
                      par->CharAttr[static_cast<size_t>(i)] & (~kSpellMarks));
  }
}

}  // namespace

// ============================================================ spell check

bool TZqCustomRtfEdit::StartSpellCheck(TZqStartSpellcheckMode Mode) {
  // Without a document the request still goes to a handler; the steps that touch paragraphs or the
  // cursor are then skipped.
  TZqRTFDataCollectionBase* data = FMemo->HasData() ? FMemo->RTFData() : nullptr;
  auto everyParagraph = [data](auto&& visit) {
    if (data == nullptr) return;
    for (int32_t i = 0; i < data->Count(); ++i) {
      TZqRTFDataBlock* block = data->GetItem(i);
      if (block == nullptr) continue;
      for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) visit(p);
    }
  };
  // Stop and refresh both wipe the marks and the pending checks. A refresh sets the checks again
  // further down, but just when SpellAsYouGo is on.
  if (Mode == zqStopSpellAsYouGo || Mode == zqRefreshSpellAsYouGo) {
    everyParagraph([](TParagraph* p) {
      ClearSpellMarks(p, 0, p->CharCount);
      p->prop.Exclude(paprNeedSpellCheckBeforePaint);
    });
    if (Mode == zqStopSpellAsYouGo) {
      SpellAsYouGo = false;
      ReformatAll(false, true);
    }
  }
  if (Mode == zqStartSpellCheck && data != nullptr) {
    TZqRTFDataCursor* cursor = data->Cursor();
    if (TParagraph* par = cursor->active_paragraph; par != nullptr) {
      // The checker reads on from the cursor, so a cursor inside a word goes back to its start: in
      // "hello world" position 8 becomes 6. This has to happen before the handler is called.
      int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
      while (pos > 0 && !par->IsWordDelimiter(pos - 1)) --pos;
      if (pos != cursor->active_posinpar) cursor->MoveTo(par, pos, false);
    }
  }
  bool result = false;
  // The editor's own event comes first and the environment's handler is the fallback. The result
  // tells that a handler was called, not what it found.
  if (OnStartSpellCheck) {
    OnStartSpellCheck(this, Mode);
    result = true;
  } else {
    TZqRTFProps* props = data != nullptr ? data->RTFProps() : nullptr;
    auto* env = props != nullptr ? dynamic_cast<TQuorvexEnviroment*>(props->Enviroment()) : nullptr;
    if (env != nullptr && env->FSpellEngine_OnStartSpellcheck) {
      env->FSpellEngine_OnStartSpellcheck(this, Mode);
      result = true;
    }
  }
  if (Mode == zqStartSpellAsYouGo || (Mode == zqRefreshSpellAsYouGo && SpellAsYouGo)) {
    // Switched on even without a handler or text, and whatever the result says.
    SpellAsYouGo = true;
    if (data != nullptr && !IsEmpty()) {
      // With zqspCheckInPaint the paragraphs are just flagged and wait for painting; with another
      // strategy they are checked at once as well.
      const bool checkNow = FMemo->FSpellCheckStrategie != zqspCheckInPaint;
      everyParagraph([this, checkNow](TParagraph* p) {
        p->prop.Include(paprNeedSpellCheckBeforePaint);
        if (checkNow) FMemo->SpellcheckPar(p, true, false);
      });
      ReformatAll(false, true);
    }
  }
  DoUpdateEditState();
  return result;
}

void TZqCustomRtfEdit::ReplaceSelectionText(const UnicodeString& s) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  // Deleting and inserting share one undo level, so they are undone together. The level is closed
  // on the exception path too, to keep start and end paired. An empty s just deletes the
  // selection.
  data->StartUndolevel();
  try {
    if (FMemo->Cursor()->IsSelected()) ClearSelection(false, true);
    if (!s.empty()) FMemo->InsertWideString(s, false);
  } catch (...) {
    data->EndUndolevel();
    throw;
  }
  data->EndUndolevel();
  DelayedReformat();
}

void TZqCustomRtfEdit::Spell_ReplaceWord(const UnicodeString& s) {
  ReplaceSelectionText(s);
  SaveChanging();
}

void TZqCustomRtfEdit::Spell_SelectWord() {
  // Sets no selection itself; it drops the paint buffer so that the present one gets drawn.
  FMemo->_DBufferIsValid = false;
  Invalidate();
  ShowCursor();
}

void TZqCustomRtfEdit::Spell_SelectWordXY(int32_t& X, int32_t& Y) { (void)X, (void)Y; }

// Returns the next word from the cursor on, or an empty string when the block has no more. From
// position 1 of "a, bc" it steps over the comma and the blank and returns "bc". From inside a word
// it returns just the rest.
UnicodeString TZqCustomRtfEdit::Spell_GetNextWord() {
  if (!FMemo->HasData()) return {};
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* par = cursor->active_paragraph;
  int32_t pos = cursor->active_posinpar;
  // Over the delimiters, into the following paragraphs when needed.
  while (par != nullptr) {
    if (pos < par->CharCount && !par->IsWordDelimiter(pos)) break;
    // An empty paragraph meets this at position 0 and is passed over in the same way.
    if (pos >= par->CharCount) {
      par = par->Next();
      pos = 0;
    } else {
      ++pos;
    }
  }
  if (par == nullptr) return {};
  const int32_t end = SelectWordFrom(par, pos);
  return UnicodeString(par->CharItem.begin() + pos, par->CharItem.begin() + end);
}

void TZqCustomRtfEdit::Spell_FromStart() { SetCPPosition(0); }

void TZqCustomRtfEdit::Spell_FromCursorPos() {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (!cursor->IsSelected() || cursor->block_s_par == nullptr || cursor->block_e_par == nullptr)
    return;
  TParagraph* par = cursor->block_s_par;
  int32_t pos = cursor->block_s_posinpar;
  // Picks the later end of the selection, so that the search goes on behind the word. Within one
  // paragraph the positions decide even if block_reverse is set: 4 and 9 give 9.
  if (!cursor->block_reverse || (cursor->block_s_par == cursor->block_e_par &&
                                 cursor->block_s_posinpar < cursor->block_e_posinpar)) {
    par = cursor->block_e_par;
    pos = cursor->block_e_posinpar;
  }
  // The target was read from the block fields before this call, as hiding the selection may reset
  // them.
  HideSelection();
  cursor->MoveTo(par, pos, false);
}

int32_t TZqCustomRtfEdit::Spell_TopPosition() {
  ShowCursor();
  const RECT r = SelRect();
  return ClientToScreen(POINT{r.left, r.top}).y;
}

void TZqCustomRtfEdit::Spell_RemoveMarkers() {
  // Covers the displayed block alone, while StartSpellCheck goes through the blocks of the whole
  // document.
  TZqRTFDataBlock* block = FMemo->HasData() ? FMemo->DisplayedText() : nullptr;
  if (block == nullptr) return;
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    ClearSpellMarks(p, 0, p->CharCount);
  }
  FMemo->_DBufferIsValid = false;
  Invalidate();
}

void TZqCustomRtfEdit::Spell_IgnoreWord(const UnicodeString& AWord, bool MarkCorrect) {
  TZqRTFDataBlock* block = FMemo->HasData() ? FMemo->DisplayedText() : nullptr;
  const auto len = static_cast<int32_t>(AWord.size());
  // An empty word must not get further: with len 0 the step i += len - 1 would undo the loop's own
  // increment and a match would repeat forever.
  if (block == nullptr || len == 0) return;
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (!p->HasAttr()) continue;
    for (int32_t i = 0; i + len <= p->CharCount; ++i) {
      // Whole words alone count: a delimiter or the paragraph's start must come before the match
      // and a delimiter after it.
      if ((i > 0 && !p->IsWordDelimiter(i - 1)) || !p->IsWordDelimiter(i + len) ||
          !p->Compare(i, AWord, true)) {
        continue;
      }
      // Both marks go first, so that setting bit 25 afterwards leaves it alone, which is the state
      // for a correct word.
      ClearSpellMarks(p, i, i + len);
      if (MarkCorrect) {
        for (int32_t k = i; k < i + len; ++k)
          p->CharAttr.Set(static_cast<size_t>(k),
                          p->CharAttr[static_cast<size_t>(k)] | (kSpellCorrect));
      }
      // Goes to the last character of the match; the loop then steps onto the delimiter. A
      // three-letter word at 4 continues at 7.
      i += len - 1;
    }
  }
  FMemo->_DBufferIsValid = false;
  Invalidate();
}

// ============================================================= accessors

void TZqCustomRtfEdit::GetCharAttr(TThreeState Lock) {
  if (FMemo->HasData()) FMemo->Cursor()->GetCharAttr(Lock);
}

bool TZqCustomRtfEdit::RefreshAniImages() { return FMemo->RefreshAniImages(nullptr, 0, 0); }

void TZqCustomRtfEdit::SetFont(const TZqFont* Value) {
  if (Value != nullptr && FFont) FFont->Assign(Value);
}

bool TZqCustomRtfEdit::ShowMergeFieldNames() const { return FMemo->_sf; }

void TZqCustomRtfEdit::SetShowMergeFieldNames(bool Value) {
  // An unchanged value returns early and spares the full reformat.
  if (FMemo->_sf == Value) return;
  FMemo->_sf = Value;
  ReformatAll(true, true);
}
