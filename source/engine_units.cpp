#include "source/engine_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/ZqRTEDefs.h"
#include "source/ZqRTEDefsConsts.h"
#include "source/ZqRTEPlatform.h"

// Engine units in start-up order; shut-downs run in reverse.
void RegisterEngineUnits() {
  RegisterUnit({"ZqRTEDefsConsts", ZqRTEDefsConstsStartup, ZqRTEDefsConstsShutdown});
  RegisterUnit({"ZqRTEPlatform", ZqRTEPlatformStartup, nullptr});
  // The undo unit's texts are constants: it starts before the model with
  // nothing to do.
  RegisterUnit({"ZqRTEDefsUndoman", nullptr, nullptr});
  RegisterUnit({"ZqRTEDefs", ZqRTEDefsStartup, ZqRTEDefsShutdown});
}
