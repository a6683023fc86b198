// The clipboard commands that the window messages call, in the forms they
// need: the clipboard as plain Unicode text.
#include <algorithm>
#include <cstring>

#include "platform/qt/clipboard.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"

// =============================================================== clipboard

void TZqCustomRtfEdit::CopyToClipboard(bool CompleteText) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // With nothing selected the clipboard keeps its old content.
  if (!CompleteText && (cursor == nullptr || !cursor->IsSelected())) {
    StartUpdate(5, 0);
    return;
  }
  const UnicodeString text = CompleteText ? GetTextFast() : cursor->GetSelTextW();
  FMemo->_InClipboardOP = true;
  if (OpenClipboard(this)) {
    EmptyClipboard();
    // GHND asks for movable memory filled with zeros, so the one extra character is already the
    // terminator. For "abc" 8 bytes are allocated and 6 copied.
    if (HGLOBAL block = GlobalAlloc(GHND, (text.size() + 1) * sizeof(char16_t))) {
      std::memcpy(GlobalLock(block), text.data(), text.size() * sizeof(char16_t));
      GlobalUnlock(block);
      // A successful SetClipboardData hands the block to the system, which must then be left to
      // free it. Only after a failure is it still ours.
      if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) GlobalFree(block);
    }
    CloseClipboard();
  }
  FMemo->_InClipboardOP = false;
  StartUpdate(5, 0);
}

void TZqCustomRtfEdit::CutToClipboard() {
  if (!FMemo->HasData() || FMemo->Cursor() == nullptr || !FMemo->Cursor()->IsSelected()) return;
  CopyToClipboard(false);
  // A cut takes selected cells too, where a plain deletion refuses a part
  // of a table.
  FInCutToClipboard = true;
  // The flag must not outlast the cut, or later plain deletions would be treated as cuts.
  try {
    ClearSelection(false, false);
  } catch (...) {
    FInCutToClipboard = false;
    throw;
  }
  FInCutToClipboard = false;
}

void TZqCustomRtfEdit::PasteFromClipboard(TZqPasteTextMode Mode) {
  (void)Mode;
  if (!FMemo->HasData() || !Changing()) return;
  UnicodeString text;
  if (!OpenClipboard(this)) return;
  if (auto* block = static_cast<HGLOBAL>(GetClipboardData(CF_UNICODETEXT))) {
    const auto* chars = static_cast<const char16_t*>(GlobalLock(block));
    const size_t room = GlobalSize(block) / sizeof(char16_t);
    // The block may be larger than its text, so the copy ends at the first zero, and at the end of
    // the block if there is none.
    if (chars != nullptr) text.assign(chars, std::find(chars, chars + room, u'\0'));
    GlobalUnlock(block);
  }
  CloseClipboard();
  if (text.empty()) return;
  // Line ends of any kind start new paragraphs.
  UnicodeString typed;
  typed.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The first half of a CR LF pair is dropped and the LF then becomes a CR, so "a\r\nb" is typed
    // as "a\rb" with one break. A lone CR passes unchanged.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    typed += text[i] == u'\n' ? u'\r' : text[i];
  }
  FMemo->_InClipboardOP = true;
  try {
    if (FMemo->Cursor() != nullptr && FMemo->Cursor()->IsSelected()) ClearSelection(false, false);
    FMemo->InputString(typed, true, FMemo->_CodePage);
  } catch (...) {
    FMemo->_InClipboardOP = false;
    throw;
  }
  FMemo->_InClipboardOP = false;
  ReformatAll(false, false);
  Invalidate();
}
