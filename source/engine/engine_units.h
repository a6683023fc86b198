// Registration of the engine's units with the unit start-up.
#pragma once

// Registers the start-up and shut-down routines of the engine units, in
// the order in which they must start.
void RegisterEngineUnits();
