// Registration of the document model's units with the unit start-up.
#pragma once

// Registers the start-up and shut-down routines of the model units, in
// the order in which they must start.
void RegisterModelUnits();
