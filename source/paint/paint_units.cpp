#include "source/paint/paint_units.h"

#include "platform/rtl/unit_startup.h"

// The paint unit prepares nothing at start-up.
void RegisterPaintUnits() { RegisterUnit({"ZqRTEPaint", nullptr, nullptr}); }
