#include "source/editor/editor_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/editor/ZqCTRMemo.h"
// --- tool bases ---
#include "source/editor/ZqCTRRich.h"
// --- end tool bases ---

void RegisterEditorUnits() {
  RegisterUnit({"ZqCTRMemo", ZqCTRMemoStartup, ZqCTRMemoShutdown});
  // --- tool bases ---
  RegisterUnit({"ZqCTRRich", ZqCTRRichStartup, ZqCTRRichShutdown});
  // --- end tool bases ---
}
