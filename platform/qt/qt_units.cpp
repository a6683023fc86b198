#include "platform/qt/qt_units.h"

#include "platform/gdi/dc.h"
#include "platform/qt/qt_internal.h"
#include "platform/rtl/unit_startup.h"

namespace {

void StartWindows() { SetWindowDCHook({&WindowGetDC, &WindowReleaseDC}); }
void FinishWindows() {
  SetWindowDCHook({});
  ReleaseQueueTimers();
  ReleaseCaretTimer();
}

}  // namespace

void RegisterQtUnits() {
  // Windows' device contexts come through GetDC from here on.
  RegisterUnit({"Windows", &StartWindows, &FinishWindows});
}
