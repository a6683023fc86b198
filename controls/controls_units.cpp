#include "controls/controls_units.h"

#include "platform/rtl/unit_startup.h"
// --- lists and actions ---
#include "controls/ZqAction.h"
#include "controls/ZqActnStr.h"
#include "controls/ZqTBFonts.h"
// --- end lists and actions ---
// --- toolbar ---
#include "controls/ZqTbar.h"
// --- end toolbar ---
// --- symbol dialog ---
#include "controls/ZqSymbolDlg.h"
// --- end symbol dialog ---
// --- pickers ---
#include "controls/ZqPickerHooks.h"
// --- end pickers ---

namespace {
// --- lists and actions ---
void ZqTBFontsStartup() {}
// --- end lists and actions ---
}  // namespace

void RegisterControlsUnits() {
  // --- lists and actions ---
  RegisterUnit({"ZqActnStr", ZqActnStrStartup, ZqActnStrShutdown});
  RegisterUnit({"ZqAction", ZqActionStartup, ZqActionShutdown});
  RegisterUnit({"ZqTBFonts", ZqTBFontsStartup, ZqReleaseFontLists});
  // --- end lists and actions ---
  // --- toolbar ---
  RegisterUnit({"ZqTbar", ZqTbarStartup, ZqTbarShutdown});
  // --- end toolbar ---
  // --- symbol dialog ---
  RegisterUnit({"ZqSymbolDlg", ZqSymbolDlgStartup, ZqSymbolDlgShutdown});
  // --- end symbol dialog ---
  // --- pickers ---
  RegisterUnit({"ZqPickerHooks", ZqPickerHooksStartup, ZqPickerHooksShutdown});
  // --- end pickers ---
}
