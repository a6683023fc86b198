/*
 * Hands the start-up routine list this unit's pair of routines.
 */
#include "app/app_units.h"

#include "app/MiniUnit1.h"
#include "platform/rtl/unit_startup.h"

void RegisterAppUnits() { RegisterUnit({"MiniUnit1", MiniUnit1Startup, MiniUnit1Shutdown}); }
