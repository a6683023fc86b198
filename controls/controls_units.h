// The start-up and shut-down routines of the tool controls' units.
#pragma once

void RegisterControlsUnits();
