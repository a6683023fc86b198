#include "platform/qt/qt_units.h"

#include "platform/gdi/dc.h"
#include "platform/qt/qt_internal.h"
#include "platform/rtl/unit_startup.h"
#include "platform/ui/window.h"

bool CaptureWindow(HWND window, bool screenshot, TWindowCapture& out);

namespace {

void StartWindows() {
  SetWindowDCHook({&WindowGetDC, &WindowReleaseDC});
  // Printing a window to PDF takes its picture from here.
  SetWindowCaptureProc(&CaptureWindow);
}
void FinishWindows() {
  SetWindowDCHook({});
  SetWindowCaptureProc({});
  ReleaseQueueTimers();
  ReleaseCaretTimer();
}

}  // namespace

void RegisterQtUnits() {
  // Windows' device contexts come through GetDC from here on.
  RegisterUnit({"Windows", &StartWindows, &FinishWindows});
}
