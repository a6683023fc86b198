// Registration of the editor layer's units with the unit start-up.
#pragma once

// Registers the start-up and shut-down routines of the editor units.
void RegisterEditorUnits();
