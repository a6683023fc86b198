// Message boxes. A responder set for tests answers in place of the user,
// so nothing waits for one.
#pragma once

#include <functional>
#include <memory>

#include "platform/qt/messages.h"
#include "platform/rtl/types.h"

// What a message box asks.
struct TMessageBoxRequest {
  HWND Owner = nullptr;
  UnicodeString Text;
  UnicodeString Caption;  // as shown
  UINT Type = MB_OK;      // MB_* buttons, icon and modality
};

// Answers IDOK, IDCANCEL, IDYES or IDNO.
using TMessageBoxResponder = std::function<int(const TMessageBoxRequest& request)>;
void SetMessageBoxResponder(TMessageBoxResponder responder);

// Shows the text with the buttons of `type` (MB_OK, MB_OKCANCEL, MB_YESNO,
// MB_YESNOCANCEL; the icon MB_ICON*; MB_TASKMODAL) and answers the button
// chosen. Closing the box answers Cancel where there is one, else No, else
// OK.
int MessageBox(HWND owner, const UnicodeString& text, const UnicodeString& caption, UINT type);
// An OK box with the application's title.
void ShowMessage(const UnicodeString& text);

// What an input box asks.
struct TInputBoxRequest {
  UnicodeString Caption;
  UnicodeString Prompt;
  UnicodeString Default;
};

// Answers the text entered, or the default when the box is cancelled.
using TInputBoxResponder = std::function<UnicodeString(const TInputBoxRequest& request)>;
void SetInputBoxResponder(TInputBoxResponder responder);

// Asks for one line of text under the caption, with the prompt above the
// field and the default in it. OK answers the text entered; Cancel or
// closing the box answers the default.
UnicodeString InputBox(const UnicodeString& caption, const UnicodeString& prompt,
                       const UnicodeString& defaultText);

// While it lives, a modal window is up: as it goes, the control that had
// the keyboard before the window opened takes it back, in its own window
// (brought forward when needed). A window manager does this on most
// desktops; without one nothing would, and the keys would be lost.
class TKeyboardReturn {
public:
  TKeyboardReturn();
  ~TKeyboardReturn();
  TKeyboardReturn(const TKeyboardReturn&) = delete;
  TKeyboardReturn& operator=(const TKeyboardReturn&) = delete;

private:
  struct TBefore;
  std::unique_ptr<TBefore> FBefore;
};
