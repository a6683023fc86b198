// The ring of recently typed characters, the word-completion events and
// the automatic hyperlinks that typing opens and closes.
#include <algorithm>

#include "platform/qt/screen.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoTyping.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

namespace {

// Number of slots in FHistory. FHistoryPos is the slot written next; the value 40 is valid too and
// sends the next character to slot 0.
constexpr int32_t kHistorySize = 40;

// Characters that end a word in the history; the full stop and the at
// sign do not, so host names and mail addresses stay one word.
bool EndsHistoryWord(char16_t c) {
  return c <= 32 || c == u'!' || c == u'(' || c == u')' || c == u',' || c == u'?';
}

// The no-break space counts as blank as well, so FinishAutomaticHyperlink removes a link that
// holds nothing else.
bool IsBlankLike(char16_t c) { return c <= 32 || c == 0xA0; }

}  // namespace

// ============================================================== the ring

UnicodeString TZqCustomRtfEdit::GetHistoryChars(int32_t Count) {
  // A negative Count asks for the word being typed: at most -Count characters, stopped by the
  // first one that ends a word. After "ab, cd" a Count of -10 gives "cd".
  const bool wordMode = Count < 0;
  // Negated in 64 bits because the lowest 32-bit value has no positive counterpart; anything above
  // 40 is cut to the size of the ring.
  const int32_t wanted = std::min(Count < 0 ? -static_cast<int64_t>(Count) : Count,
                                  static_cast<int64_t>(kHistorySize));
  UnicodeString result;
  if (wanted <= 0) return result;
  result.reserve(static_cast<size_t>(wanted));
  // Newest first: from just before FHistoryPos down to 0, then from the
  // end of the ring down to FHistoryPos.
  int32_t index = std::clamp(FHistoryPos, 0, kHistorySize) - 1;
  for (int32_t taken = 0; taken < kHistorySize && static_cast<int32_t>(result.size()) < wanted;
       ++taken) {
    if (index < 0) index = kHistorySize - 1;
    const char16_t c = FHistory[static_cast<size_t>(index)];
    // A zero slot holds no character, for example after a backspace cleared it, so nothing older
    // is read.
    if (c == 0) break;
    if (wordMode && EndsHistoryWord(c)) break;
    result.push_back(c);
    --index;
  }
  std::reverse(result.begin(), result.end());
  return result;
}

// Backspace (8) takes back the newest character instead of being stored. From position 1 it clears
// slot 0 and leaves position 40, which works like 0: slot 39 is then the newest and slot 0 the
// next one written.
void TZqCustomRtfEdit::AddHistoryChar(char16_t c) {
  if (c == 8) {
    if (FHistoryPos > 0) FHistory[static_cast<size_t>(FHistoryPos - 1)] = 0;
    --FHistoryPos;
    if (FHistoryPos <= 0) FHistoryPos = kHistorySize;
    return;
  }
  if (FHistoryPos >= kHistorySize || FHistoryPos < 0) FHistoryPos = 0;
  FHistory[static_cast<size_t>(FHistoryPos)] = c;
  ++FHistoryPos;
}

// ==================================================== completed words

void TZqCustomRtfEdit::DoAfterCompleteWord(char16_t& lastchar) {
  // Clears FInAfterCompleteWordEvent on the way out even when a handler throws.
  struct TRunning {
    bool& flag;
    explicit TRunning(bool& f) : flag(f) { flag = true; }
    ~TRunning() { flag = false; }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;
  } running(FInAfterCompleteWordEvent);
  // Reset before the handlers run, so a value that a handler sets outlasts this call.
  FCPWordModified = false;
  bool ignoreextern = false;
  if (_3RDParty_AfterCompleteWord) _3RDParty_AfterCompleteWord(this, lastchar, ignoreextern);
  if (!ignoreextern && AfterCompleteWordEvent) AfterCompleteWordEvent(this, lastchar);
}

// ================================================== automatic hyperlinks

void TZqCustomRtfEdit::StartAutomaticHyperlink(int32_t n) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return;
  // Inside an existing link nothing is started, so automatic links do not nest.
  if (HyperlinkAtCP() != nullptr) return;
  TZqObjectEnv* objects = TextObjects();
  if (objects == nullptr) return;
  TParagraph* par = cursor->active_paragraph;
  TZqEditUndoStep undo(this);
  cursor->FInserting = true;
  // With the cursor at 10 and n = 3, the opening object goes to 7, the address moves to 8..10 and
  // the closing object lands at 11.
  const int32_t P = std::clamp(cursor->active_posinpar, 0, par->CharCount);
  cursor->active_posinpar = P;
  const int32_t back = std::clamp(n, 0, P);
  if (back > 0) cursor->MoveBack(back);
  TZqTextObj* opening = objects->InsertNewObject(zqobjHyperlink, true, false);
  if (opening == nullptr) return;
  TZqTextObjModes mode = opening->Mode();
  // FinishAutomaticHyperlink checks for this mode and leaves links without it alone.
  mode.Include(zqobjReadSourceFromEmbeddedText);
  opening->SetMode(mode);
  // The end of the address, shifted by the object just inserted.
  cursor->MoveTo(par, P + 1, false);
  TZqTextObj* closing = objects->InsertNewObject(zqobjHyperlink, true, true);
  if (closing != nullptr) closing->SetTag(opening->NewTag());
  // The cursor stays in front of the closing object: characters typed next fall inside the link,
  // and FinishAutomaticHyperlink finds the object at the cursor.
  cursor->MoveTo(par, P + 1, false);
  FJustCreatedAutomaticHyperlink = true;
  FMemo->_DBufferIsValid = false;
  DelayedReformat();
}

// Ends the link when the cursor stands on a hyperlink object: a blank link is deleted, one
// trailing punctuation mark is moved out, and the cursor steps on.
void TZqCustomRtfEdit::FinishAutomaticHyperlink() {
  // Each return below leaves the flag cleared, also when there was no link to finish.
  struct TClear {
    bool& flag;
    ~TClear() { flag = false; }
  } clear{FJustCreatedAutomaticHyperlink};
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return;
  TZqTextObj* at = cursor->ObjAtCP();
  if (at == nullptr || at->ObjType() != zqobjHyperlink) return;
  TZqTextObj* link = HyperlinkAtCP();
  if (link == nullptr || !link->Mode().Contains(zqobjReadSourceFromEmbeddedText)) return;
  const UnicodeString text = link->EmbeddedText();
  // True for a text without characters too, since all_of holds for an empty range.
  const bool empty =
      std::all_of(text.begin(), text.end(), [](char16_t c) { return IsBlankLike(c); });
  if (empty) {
    DeleteHyperlink(false);
    return;
  }
  TParagraph* par = cursor->active_paragraph;
  const int32_t pos = cursor->active_posinpar;
  if (pos > 0 && pos <= par->CharCount) {
    const char16_t before = par->CharItem[pos - 1];
    if (before == u'!' || before == u')' || before == u',' || before == u'.' || before == u'?' ||
        before == u']' || before == u'}') {
      TZqEditUndoStep undo(this);
      // Taken before the exchange, while the paragraph still has its old order.
      undo.Snapshot(par, pos - 1);
      // The punctuation and the closing object change places: it leaves
      // the link.
      par->Exchange(pos - 1, pos);
      FMemo->_DBufferIsValid = false;
      DelayedReformat();
    }
  }
  // In "abc." with the mark at 4 and the closing object at 5, the exchange puts the mark at 5. The
  // cursor is still at 5, so this step passes the mark, or the closing object when nothing was
  // exchanged.
  cursor->CPMoveNext();
}
