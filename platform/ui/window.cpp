#include "platform/ui/window.h"

#include <utility>

namespace {

// Everything runs on the user-interface thread, so one record serves.
HWND gFocusWindow = nullptr;

}  // namespace

TWindowObject::~TWindowObject() {
  if (gFocusWindow == this) gFocusWindow = nullptr;
}

void TWindowObject::FocusChanged(bool) {}

HWND SetFocus(HWND window) {
  const HWND previous = gFocusWindow;
  if (window == previous) return previous;
  gFocusWindow = window;
  if (previous != nullptr) previous->FocusChanged(false);
  // The losing window may have moved the focus elsewhere meanwhile; only
  // a window that still holds it is told it has it.
  if (window != nullptr && gFocusWindow == window) window->FocusChanged(true);
  return previous;
}

HWND GetFocus() { return gFocusWindow; }

// --- window capture ---
namespace {
TWindowCaptureProc& CaptureProc() {
  static TWindowCaptureProc proc;
  return proc;
}
}  // namespace

void SetWindowCaptureProc(TWindowCaptureProc proc) { CaptureProc() = std::move(proc); }
const TWindowCaptureProc& WindowCaptureProc() { return CaptureProc(); }
// --- end window capture ---
