/*
 * Fills two function pointers of the editor, which lead to the pickers only between startup and
 * shutdown.
 */
#include "controls/ZqPickerHooks.h"

#include "source/editor/ZqCTRRichCodes.h"

void ZqPickerHooksStartup() {
  ZqSelectColor = &ZqPickerHooks::SelectColor;
  ZqShowTableSelect = &ZqPickerHooks::ShowTableSelect;
}

void ZqPickerHooksShutdown() {
  ZqSelectColor = nullptr;
  ZqShowTableSelect = nullptr;
}
