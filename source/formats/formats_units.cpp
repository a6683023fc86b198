#include "source/formats/formats_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/formats/rtf/ZqRTFReader.h"
#include "source/formats/text/ZqIOANSI.h"
#include "source/formats/text/ZqIOUNICODE.h"

// Format units in registry order; their shut-downs unregister nothing.
void RegisterFormatsUnits() {
  RegisterUnit({"ZqIOANSI", ZqIOANSIStartup, nullptr});
  RegisterUnit({"ZqIOReadRTF", ZqIOReadRTFStartup, ZqIOReadRTFShutdown});
  RegisterUnit({"ZqIOUNICODE", ZqIOUNICODEStartup, nullptr});
}
