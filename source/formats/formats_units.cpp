#include "source/formats/formats_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/formats/rtf/ZqRTFWriter.h"
#include "source/formats/text/ZqIOANSI.h"
#include "source/formats/text/ZqIOUNICODE.h"

// Format units in registry order; their shut-downs unregister nothing.
void RegisterFormatsUnits() {
  RegisterUnit({"ZqIOANSI", ZqIOANSIStartup, nullptr});
  RegisterUnit({"ZqIOWriteRTF", ZqIOWriteRTFStartup, ZqIOWriteRTFShutdown});
  RegisterUnit({"ZqIOUNICODE", ZqIOUNICODEStartup, nullptr});
}
