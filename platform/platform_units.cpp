#include "platform/platform_units.h"

#include "platform/gdi/fonts.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/unit_startup.h"

// Platform units in start-up order. Each new unit with start-up or
// shut-down work adds its line here.
void RegisterPlatformUnits() {
  // Faces and width tables are made on first use; shut-down frees them
  // before the libraries they came from go away.
  RegisterUnit({"Fonts", nullptr, &ReleaseFontCaches});
  // Makes TPicture read enhanced metafiles.
  RegisterMetafileUnit();
}
