// The text and clipboard commands that the window messages call, in the
// forms they need: forwards to the engine and the document, the clipboard
// as plain Unicode text.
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

// ==================================================================== text

UnicodeString TZqCustomRtfEdit::GetTextFast() {
  UnicodeString text;
  TZqRTFDataBlock* block = FMemo->HasData() ? ActiveText() : nullptr;
  if (block == nullptr) return text;
  bool first = true;
  for (TParagraph* par = block->FirstPar(); par != nullptr; par = par->Next()) {
    if (par->IsTable()) continue;
    if (!first) text += u'\r';
    first = false;
    text += par->WideText();
  }
  return text;
}

void TZqCustomRtfEdit::SetText(const UnicodeString& value) {
  if (!FMemo->HasData()) return;
  // The bytes and the reader use one code page, so nothing is garbled.
  const uint32_t codePage =
      FMemo->_CodePage > 0 ? static_cast<uint32_t>(FMemo->_CodePage) : GetACP();
  const std::string bytes = UnicodeToCodePage(codePage, value);
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  FMemo->LoadFromStream(stream, false, u"ANSI-codepage" + IntToStr(static_cast<int32_t>(codePage)),
                        false, nullptr, {});
}

bool TZqCustomRtfEdit::LoadFromFile(const UnicodeString& FileName, bool WithClear,
                                    const UnicodeString& FormatName) {
  const UnicodeString format = FormatName.empty() ? FMemo->FTextLoadFormat : FormatName;
  const size_t slash = FileName.find_last_of(u"/\\");
  FMemo->SetFileLoadPath(slash == UnicodeString::npos ? UnicodeString()
                                                      : FileName.substr(0, slash + 1));
  FMemo->FFileLoadNameAndPath = FileName;
  TMemoryStream stream;
  stream.LoadFromFile(FileName);
  if (WithClear) ClearEx(false, false, false);
  TZqRTFDataBlock* active = FMemo->HasData() ? ActiveText() : nullptr;
  const bool showBody = WithClear || active == nullptr ||
                        (active->Kind() == zqIsBody && FMemo->DisplayedText() == FMemo->Body());
  const bool empty = active == nullptr || active->Empty();
  const bool insert =
      !empty || LowerCase(format).find(u"-ignorepagesize") != UnicodeString::npos;
  const bool result = FMemo->LoadFromStream(stream, insert, format, false, nullptr, {});
  if (showBody && FMemo->Body() != nullptr) {
    FMemo->SetDisplayedText(FMemo->Body());
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    if (cursor != nullptr && cursor->RTFData() != FMemo->Body()) cursor->EnterBlock(FMemo->Body());
  }
  StartUpdate(1, 0);
  if (TZqRTFDataCursor* cursor = FMemo->Cursor(); cursor != nullptr) cursor->SetSelectText(false);
  DoChangeCursorPos();
  SetFocusValues(LastFocusedEditor == this || LastFocusedEditor == nullptr);
  return result;
}

// =============================================================== clipboard

void TZqCustomRtfEdit::CopyToClipboard(bool CompleteText) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (!CompleteText && (cursor == nullptr || !cursor->IsSelected())) {
    StartUpdate(5, 0);
    return;
  }
  const UnicodeString text = CompleteText ? GetTextFast() : cursor->GetSelTextW();
  FMemo->_InClipboardOP = true;
  if (OpenClipboard(this)) {
    EmptyClipboard();
    if (HGLOBAL block = GlobalAlloc(GHND, (text.size() + 1) * sizeof(char16_t))) {
      std::memcpy(GlobalLock(block), text.data(), text.size() * sizeof(char16_t));
      GlobalUnlock(block);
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
    if (chars != nullptr) text.assign(chars, std::find(chars, chars + room, u'\0'));
    GlobalUnlock(block);
  }
  CloseClipboard();
  if (text.empty()) return;
  // Line ends of any kind start new paragraphs.
  UnicodeString typed;
  typed.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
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
