// The message queue of the user-interface thread. Posted messages and the
// toolkit's input wait in it in the order they came (posted messages ahead
// of input, as the characters a key-down makes come ahead of the next key)
// and are dispatched from the toolkit's event loop, so a handler can look
// at the input still waiting. A window that goes takes its messages with it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "platform/qt/messages.h"
#include "platform/rtl/classes.h"

class TWinControl;

// Queues a message for the window (null: for the thread, seen only by
// PeekMessage). False when the window does not exist.
bool PostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Hands the message to the window's procedure now and answers its result;
// 0 when the window does not exist.
LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Looks for the first waiting message of the window (null: any) whose
// number lies in first..last (both 0: any). PM_REMOVE takes it out of the
// queue; the key state then follows it as if it had been dispatched.
bool PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Posts the WM_CHAR (WM_SYSCHAR with Alt) of a key-down message; answers
// whether it made one. Ctrl with A..Z gives 1..26, Ctrl+Backspace 127,
// Ctrl+Enter 10.
bool TranslateMessage(const MSG* msg);
// Hands the message to its window's procedure; answers the result.
LRESULT DispatchMessage(const MSG* msg);
// Whether a window handle stands for a control that still exists.
bool IsWindow(HWND window);

// The program's bracket around each command of the user: a key, a
// character, a mouse button or an input-method result handed to a control,
// a menu item or an action triggered. Begin is asked with the control (nil
// for a menu item or an action) and answers what closes the bracket (may be
// empty); brackets opened while one is open (a dialog's own keys) nest.
using TCommandBracket = std::function<std::function<void()>(TWinControl* Target)>;
void SetCommandBracket(TCommandBracket Begin);
// Runs a command of the user inside the program's bracket.
void RunUserCommand(TWinControl* Target, const std::function<void()>& Command);

class TApplication : public TComponent {
public:
  TApplication();
  // Lets the toolkit deliver what it has and dispatches every message
  // waiting in the queue. Safe to call from a message handler.
  void ProcessMessages();
  // Dispatches one waiting message; answers whether there was one.
  bool HandleMessage();
  const UnicodeString& Title() const { return FTitle; }
  void SetTitle(const UnicodeString& title) { FTitle = title; }

  // Called from the catch block of a place where the toolkit calls into the
  // program (a message, a widget's event, a timer, an action): the
  // exception on its way is shown, and the step that raised it is all that
  // ends. Sender is the object whose handler failed (may be null).
  void HandleException(TObject* Sender);
  // Shows the exception's message (Message() of ours, what() as UTF-8 of
  // others) in an OK box with the error icon, captioned MessageCaption().
  // While such a box is open, a failure of a nested event opens no second
  // one: the first different message waits and is shown when the open box
  // closes; any further one goes to the log.
  void ShowException(const std::exception& E);
  // The caption of the boxes the program shows of itself: the title, or
  // while there is none the program's name (the toolkit's application
  // name, the executable's name unless set).
  UnicodeString MessageCaption() const;
  // The text the box shows for an exception's message: the program may
  // tell in its own words what a message of its layers means (none set:
  // the message itself).
  std::function<UnicodeString(const UnicodeString&)> ExceptionText;

private:
  void ShowExceptionMessage(const UnicodeString& message);

  UnicodeString FTitle;
  bool FShowingException = false;
  UnicodeString FShownException;
  std::optional<UnicodeString> FWaitingException;
};

TApplication& Application();

// Timers: every `elapse` milliseconds the window gets WM_TIMER with the
// id in wParam (one waiting at a time), until KillTimer. Setting an id
// again restarts it. Answers the id, 0 on failure.
uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapse, void* timerProc);
bool KillTimer(HWND window, uintptr_t id);
