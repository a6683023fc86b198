// The editor's colour and insert-table commands reach the colour grid and
// the table-size picker through two hooks of the editor, which sits below
// the tool controls. The unit filled here installs the pickers in those
// hooks at start-up and takes them out again at shut-down. (The hooks and
// the pickers' own functions share their names, so the adapters below
// live with the pickers and the installing in a unit of its own.)
#pragma once

#include <cstdint>

#include "platform/graphics/colors.h"

class TObject;
class TWinControl;
class TZqCustomRichText;

namespace ZqPickerHooks {
// The colour grid under the pressed button (Sender), for Editor's colour
// table; true with the chosen colour when a cell was picked.
bool SelectColor(TWinControl* Parent, TObject* Sender, TZqCustomRichText* Editor, TColor& Color);
// The table-size picker under the pressed button (nil: at the mouse
// pointer); a table of the chosen size goes into Editor. True when one
// went in.
bool ShowTableSelect(TWinControl* Parent, TWinControl* Sender, TZqCustomRichText* Editor,
                     bool AllowNested);
// What the picker does on OK, without the picker: a table of that size
// into Editor, as one undo step. True when one went in.
bool InsertPickedTable(TZqCustomRichText* Editor, int32_t Columns, int32_t Rows, bool Borders,
                       bool AllowNested);
}  // namespace ZqPickerHooks

void ZqPickerHooksStartup();
void ZqPickerHooksShutdown();
