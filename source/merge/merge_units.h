// Registration of the merge layer's units with the unit start-up.
#pragma once

// Registers the start-up and shut-down routines of the merge units.
void RegisterMergeUnits();
