// Shared by the window-layer tests: the one application object, a control
// that writes down the messages it gets, and helpers to run the queue.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/input.h"
#include "platform/qt/message_queue.h"

// Dispatches what the toolkit and the queue hold.
inline void Pump() {
  // The second pass picks up what handling the first one has set going.
  Application().ProcessMessages();
  Application().ProcessMessages();
}

// Writes the state as letters in a fixed order, so a log line can be compared as a whole: Shift
// and Ctrl with the left button give "SCL". An empty state gives an empty string.
inline std::string ShiftText(TShiftState s) {
  std::string t;
  if (s.Contains(ssShift)) t += 'S';
  if (s.Contains(ssCtrl)) t += 'C';
  if (s.Contains(ssAlt)) t += 'A';
  if (s.Contains(ssLeft)) t += 'L';
  if (s.Contains(ssRight)) t += 'R';
  if (s.Contains(ssMiddle)) t += 'M';
  if (s.Contains(ssDouble)) t += 'D';
  return t;
}

// The modifiers as of the message being handled.
inline std::string KeyStateText() {
  // GetKeyState returns a signed value whose top bit means the key is down, hence the tests for a
  // negative number.
  std::string t;
  if (GetKeyState(VK_SHIFT) < 0) t += 'S';
  if (GetKeyState(VK_CONTROL) < 0) t += 'C';
  if (GetKeyState(VK_MENU) < 0) t += 'A';
  return t;
}

// Writes down messages and handler calls into a log shared between
// controls ("name:event").
class TRecorder : public TCustomControl {
public:
  // The log is kept by reference and must outlive the control. There is no owner, so whoever
  // creates the recorder also destroys it; the parent is optional.
  TRecorder(std::string name, std::vector<std::string>& log, TWinControl* parent = nullptr)
      : TCustomControl(nullptr), FName(std::move(name)), FLog(log) {
    if (parent) SetParent(parent);
  }
  // Given back for WM_GETDLGCODE; a test can change it to claim other keys.
  LRESULT DlgCode = DLGC_WANTARROWS | DLGC_WANTCHARS;
  bool LogMouseMoves = true;
  // Sees a message before it is logged or handled and may change it or set its result.
  std::function<void(TRecorder&, TMessage&)> OnMessage;
  // Counts calls of Paint, which adds no line of its own to the log; the "paint" line comes from
  // WM_PAINT.
  int Paints = 0;

  void Note(const std::string& text) { FLog.push_back(FName + ":" + text); }

  // Logs a message before the base class handles it, so its line stands ahead of those from the
  // handlers it sets off. A key-down, for example, is noted before OnKeyDown runs. Messages not
  // listed here pass through without a line.
  void WndProc(TMessage& m) override {
    if (OnMessage) OnMessage(*this, m);
    switch (m.Msg) {
      case WM_GETDLGCODE:
        m.Result = DlgCode;
        // Returns without the base class, which could otherwise replace the answer.
        return;
      case WM_KEYDOWN: Note("down " + std::to_string(m.WParam) + " " + KeyStateText()); break;
      case WM_KEYUP: Note("up " + std::to_string(m.WParam) + " " + KeyStateText()); break;
      case WM_SYSKEYDOWN: Note("sysdown " + std::to_string(m.WParam) + " " + KeyStateText()); break;
      case WM_SYSKEYUP: Note("sysup " + std::to_string(m.WParam) + " " + KeyStateText()); break;
      case WM_CHAR: Note("char " + std::to_string(m.WParam)); break;
      case WM_SYSCHAR: Note("syschar " + std::to_string(m.WParam)); break;
      case WM_SETFOCUS: Note("setfocus"); break;
      case WM_KILLFOCUS: Note("killfocus"); break;
      case WM_ERASEBKGND: Note("erase"); break;
      case WM_PAINT: Note("paint"); break;
      case WM_SIZE:
        // The width is in the low word and the height in the high word.
        Note("size " + std::to_string(LOWORD(m.LParam)) + "x" + std::to_string(HIWORD(m.LParam)));
        break;
      case CM_ENABLEDCHANGED: Note("enabledchanged"); break;
      case CM_MOUSEENTER: Note("enter"); break;
      case CM_MOUSELEAVE: Note("leave"); break;
      case WM_MOUSEWHEEL: Note("wheel " + std::to_string(GET_WHEEL_DELTA_WPARAM(m.WParam))); break;
      case WM_TIMER: Note("timer " + std::to_string(m.WParam)); break;
      case WM_IME_STARTCOMPOSITION: Note("imestart"); break;
      case WM_IME_ENDCOMPOSITION: Note("imeend"); break;
      case WM_IME_CHAR: Note("imechar " + std::to_string(m.WParam)); break;
      case WM_CONTEXTMENU: Note("contextmenu"); break;
      case WM_CLOSE: Note("close"); break;
      default:
        // Private messages are noted by their distance from WM_USER, so WM_USER + 2 becomes "user
        // 2".
        if (m.Msg >= WM_USER && m.Msg < WM_APP) Note("user " + std::to_string(m.Msg - WM_USER));
        break;
    }
    TCustomControl::WndProc(m);
  }

protected:
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    Note("mousedown " + std::to_string(b) + " " + ShiftText(s) + " " + std::to_string(x) + "," +
         std::to_string(y));
  }
  void MouseMove(TShiftState s, int x, int y) override {
    // Moves can be many, so a test may switch their lines off; the move itself is still delivered.
    if (LogMouseMoves)
      Note("mousemove " + ShiftText(s) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
    Note("mouseup " + std::to_string(b) + " " + ShiftText(s) + " " + std::to_string(x) + "," +
         std::to_string(y));
  }
  // Returns true to report the wheel step as handled. This direction notes the position as well,
  // the other one just its name.
  bool DoMouseWheelDown(TShiftState, POINT p) override {
    Note("wheeldown " + std::to_string(p.x) + "," + std::to_string(p.y));
    return true;
  }
  bool DoMouseWheelUp(TShiftState, POINT) override {
    Note("wheelup");
    return true;
  }
  void Resize() override { Note("resize"); }
  void Paint() override { ++Paints; }

private:
  std::string FName;
  std::vector<std::string>& FLog;
};

// Lines of the log that start with one of the prefixes after "name:".
inline std::vector<std::string> Only(const std::vector<std::string>& log,
                                     std::initializer_list<const char*> prefixes) {
  std::vector<std::string> out;
  for (const std::string& line : log) {
    // Cuts off the name up to the first colon, so prefixes match the event alone: "drag" finds
    // both "t:dragover 0 5,6 yes" and "t:dragdrop source 7,8". The whole line is returned, name
    // included.
    const std::string body = line.substr(line.find(':') + 1);
    for (const char* p : prefixes)
      if (body.rfind(p, 0) == 0) {
        out.push_back(line);
        // A line that fits several prefixes is kept once, and the order of the log is preserved.
        break;
      }
  }
  return out;
}

// A shown top-level control of the given size.
template <typename T>
void ShowAt(T& control, int width, int height) {
  // Waits until the window is really exposed and then runs the queue, so the messages of showing
  // it are already in the log on return. Tests that compare a whole sequence clear the log after
  // this call.
  control.SetBounds(0, 0, width, height);
  control.HandleNeeded();
  control.Widget()->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(control.Widget()));
  Pump();
}
