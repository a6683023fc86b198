/*
 * Hands the unit start-up one name with its two routines.
 */
#include "source/paint/paint_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/paint/ZqRTFEnginePaintHook.h"

void RegisterPaintUnits() { RegisterUnit({"ZqRTEPaint", ZqRTEPaintStartup, ZqRTEPaintShutdown}); }
