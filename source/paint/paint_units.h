// Registration of the paint layer's units with the unit start-up.
#pragma once

// Registers the start-up and shut-down routines of the paint units.
void RegisterPaintUnits();
