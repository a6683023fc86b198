/*
 * Passes RegisterUnit one entry per engine unit: its name, start-up routine and shut-down routine,
 * with the edit unit first and the formatter last.
 */
#include "source/engine/engine_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/engine/ZqParagraphBreaker.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFFormatter.h"

void RegisterEngineUnits() {
  RegisterUnit({"ZqRTEEdit", ZqRTEEditStartup, ZqRTEEditShutdown});
  RegisterUnit({"ZqParagraphBreaker", ZqParagraphBreakerStartup, ZqParagraphBreakerShutdown});
  RegisterUnit({"ZqRTEFormatA", ZqRTEFormatAStartup, ZqRTEFormatAShutdown});
}
