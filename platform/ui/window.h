// Windows of the user interface, as far as the layers below the toolkit
// reach them: a handle to a window and the keyboard focus. The toolkit
// layer derives its windows from TWindowObject and follows the focus that
// is set here.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TWindowObject;

// A window handle; null stands for no window.
using HWND = TWindowObject*;

class TWindowObject {
public:
  TWindowObject() = default;
  // A window that goes while it holds the keyboard focus leaves no window
  // holding it.
  virtual ~TWindowObject();
  TWindowObject(const TWindowObject&) = delete;
  TWindowObject& operator=(const TWindowObject&) = delete;

protected:
  // The window gets (true) or loses (false) the keyboard focus.
  virtual void FocusChanged(bool focused);

private:
  friend HWND SetFocus(HWND window);
};

// Gives the keyboard focus to the window (null: to no window, so keys go
// nowhere). The window losing it is told first, then the one getting it.
// Answers the window that held it before.
HWND SetFocus(HWND window);
// The window holding the keyboard focus, null when none does.
HWND GetFocus();

// --- window capture ---
// A window's picture as the window layer takes it: rows from the top, each
// pixel 0x00RRGGBB.
struct TWindowCapture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
};
// Takes the picture of a window (in screenshot mode as it shows on the
// screen, else as the window paints itself); false when it cannot. The
// window layer installs it; tests install their own.
using TWindowCaptureProc = std::function<bool(HWND window, bool screenshot, TWindowCapture& out)>;
void SetWindowCaptureProc(TWindowCaptureProc proc);
const TWindowCaptureProc& WindowCaptureProc();
// --- end window capture ---
