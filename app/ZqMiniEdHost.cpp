#include "app/ZqMiniEdHost.h"

#include <exception>

#include "platform/qt/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"

namespace {

UnicodeString NameWithoutFolder(const UnicodeString& FileName) {
  const size_t slash = FileName.find_last_of(u"/\\");
  return slash == UnicodeString::npos ? FileName : FileName.substr(slash + 1);
}

UnicodeString ReasonOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return Utf8Decode(error.what());
}

constexpr char16_t CtrlS = 19;

}  // namespace

TZqMiniEdHost::TZqMiniEdHost(TComponent* AOwner)
    : TWinControl(AOwner), FEditor(new TZqCustomRtfEdit(this)) {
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
    FLastError = ReasonOf(error);
    return false;
  }
  if (!loaded || !FEditor->CheckHasBody()) {
    FLastError = u"No document could be read from " + FileName;
    return false;
  }
  FFileName = FileName;
  FFormat = format;
  SetCaption(NameWithoutFolder(FileName));
  return true;
}

bool TZqMiniEdHost::Save() {
  FLastError.clear();
  if (FFileName.empty()) {
    FLastError = u"No file is open";
    return false;
  }
  bool saved = false;
  try {
    saved = FEditor->SaveToFile(FFileName, false, FFormat);
  } catch (const std::exception& error) {
    FLastError = ReasonOf(error);
    return false;
  }
  if (!saved) FLastError = u"The document could not be written to " + FFileName;
  return saved;
}

void TZqMiniEdHost::EditorKeyDown(WORD& Key, TShiftState Shift) {
  if (Key != 'S' || Shift != TShiftState{ssCtrl}) return;
  Key = 0;
  if (!Save()) MessageBox(this, FLastError, u"Not saved", MB_OK | MB_ICONERROR);
}
