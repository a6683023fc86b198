#include "source/model/model_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"

// Engine units in start-up order; shut-downs run in reverse.
void RegisterModelUnits() {
  RegisterUnit({"ZqRTEDefsConsts", ZqRTEDefsConstsStartup, ZqRTEDefsConstsShutdown});
  RegisterUnit({"ZqRTEPlatform", ZqRTEPlatformStartup, ZqRTEPlatformShutdown});
  // The undo unit's texts are constants: it starts before the model with
  // nothing to do.
  RegisterUnit({"ZqRTEDefsUndoman", nullptr, nullptr});
  RegisterUnit({"ZqRTEDefs", ZqRTEDefsStartup, ZqRTEDefsShutdown});
  // The object units register their classes with the environment the
  // model made.
  RegisterUnit({"ZqOImage", ZqImageUnitStartup, ZqImageUnitShutdown});
  RegisterUnit({"ZqOTextBox", ZqTextBoxUnitStartup, ZqTextBoxUnitShutdown});
  RegisterUnit({"ZqODataContainer", ZqDataContainerUnitStartup, ZqDataContainerUnitShutdown});
}
