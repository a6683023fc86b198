#include "source/engine/engine_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/engine/ZqParagraphBreaker.h"
#include "source/engine/ZqRTFEngineEdit.h"

void RegisterEngineUnits() {
  RegisterUnit({"ZqRTEEdit", ZqRTEEditStartup, ZqRTEEditShutdown});
  RegisterUnit({"ZqParagraphBreaker", ZqParagraphBreakerStartup, ZqParagraphBreakerShutdown});
}
