#include "platform/platform_units.h"

#include "platform/rtl/unit_startup.h"

// Platform units in start-up order. Each new unit with start-up or
// shut-down work adds its line here.
void RegisterPlatformUnits() {
}
