#include "source/paint/paint_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/model/ZqObject.h"
#include "source/paint/ZqRTFEnginePaintHook.h"

namespace {

// Embedded objects paint through the paint layer's object painter while
// the program runs.
void ZqRTEPaintStartup() { ZqPaintObjectHook = PaintObjectHook; }
void ZqRTEPaintShutdown() { ZqPaintObjectHook = nullptr; }

}  // namespace

void RegisterPaintUnits() { RegisterUnit({"ZqRTEPaint", ZqRTEPaintStartup, ZqRTEPaintShutdown}); }
