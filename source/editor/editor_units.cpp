#include "source/editor/editor_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/editor/ZqCTRMemo.h"

void RegisterEditorUnits() {
  RegisterUnit({"ZqCTRMemo", ZqCTRMemoStartup, ZqCTRMemoShutdown});
}
