#include "app/ZqMiniEdHost.h"

#include <cstdio>
#include <exception>

#include "platform/qt/dialogs.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"

namespace {

UnicodeString NameWithoutFolder(const UnicodeString& FileName) {
  const size_t slash = FileName.find_last_of(u"/\\");
  return slash == UnicodeString::npos ? FileName : FileName.substr(slash + 1);
}

constexpr char16_t CtrlS = 19;

}  // namespace

TZqMiniEdHost::TZqMiniEdHost(TComponent* AOwner)
    : TWinControl(AOwner), FEditor(new TZqRichText(this)) {
  // The window shows when it is asked to (Show), with its document in it:
  // not while the file is read, and not at all when it cannot be.
  SetVisible(false);
  FEditor->SetParent(this);
  FEditor->SetAlign(alClient);
  FEditor->SetLayoutMode(zqlayFullLayout);
  FEditor->OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) { EditorKeyDown(Key, Shift); };
  // The character that Ctrl+S makes is no text.
  FEditor->OnKeyPress = [](TObject*, char16_t& Key) {
    if (Key == CtrlS) Key = 0;
  };
}

UnicodeString TZqMiniEdHost::FormatOf(const UnicodeString& FileName) {
  const UnicodeString name = NameWithoutFolder(FileName);
  const size_t dot = name.rfind(u'.');
  if (dot == UnicodeString::npos || dot == 0 || dot + 1 == name.size()) return u"RTF";
  return name.substr(dot);
}

bool TZqMiniEdHost::Open(const UnicodeString& FileName) {
  FLastError.clear();
  // The editor's document comes with its window, made on the first call
  // that needs it.
  HandleNeeded();
  FEditor->CheckHasBody();
  const UnicodeString format = FormatOf(FileName);
  bool loaded = false;
  try {
    loaded = FEditor->LoadFromFile(FileName, true, format);
  } catch (const std::exception& error) {
    FLastError = ExceptionMessage(error);
    return false;
  }
  if (!loaded || !FEditor->CheckHasBody()) {
    FLastError = u"No document could be read from " + FileName;
    return false;
  }
  FFileName = FileName;
  // The editor's own save (Ctrl+S, and Yes when closing) writes the file
  // it came from in the format it was read in.
  FEditor->SetLastFileName(FileName);
  FEditor->SetTextSaveFormat(format);
  FEditor->SetModified(false);
  SetCaption(NameWithoutFolder(FileName));
  return true;
}

bool TZqMiniEdHost::OpenOrTell(const UnicodeString& FileName) {
  if (Open(FileName)) return true;
  const UnicodeString title = Application().Title();
  std::fprintf(stderr, "%s: %s\n", Utf8Encode(title).c_str(), Utf8Encode(FLastError).c_str());
  MessageBox(nullptr, FLastError, title, MB_OK | MB_ICONERROR);
  return false;
}

bool TZqMiniEdHost::Save() {
  FLastError.clear();
  if (FFileName.empty()) {
    FLastError = u"No file is open";
    return false;
  }
  bool saved = false;
  try {
    saved = FEditor->Save(UnicodeString(), UnicodeString());
  } catch (const std::exception& error) {
    FLastError = ExceptionMessage(error);
    return false;
  }
  if (!saved) FLastError = u"The document could not be written to " + FFileName;
  return saved;
}

bool TZqMiniEdHost::CloseQuery() {
  if (!TWinControl::CloseQuery()) return false;
  FLastError.clear();
  try {
    // The editor's own question, as its commands ask it.
    if (FEditor->OpenDialog(zqdiaCanClose, UnicodeString())) return true;
  } catch (const std::exception& error) {
    FLastError = ExceptionMessage(error);
    TellNotSaved();
  }
  return false;
}

void TZqMiniEdHost::TellNotSaved() {
  MessageBox(this, FLastError, u"Not saved", MB_OK | MB_ICONERROR);
}

void TZqMiniEdHost::EditorKeyDown(WORD& Key, TShiftState Shift) {
  if (Key != 'S' || Shift != TShiftState{ssCtrl}) return;
  Key = 0;
  if (!Save()) TellNotSaved();
}
