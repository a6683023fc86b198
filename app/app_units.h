// The start-up and shut-down routines of the program's units.
#pragma once

void RegisterAppUnits();
