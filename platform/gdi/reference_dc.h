// A device context that measures and never paints: it keeps the whole
// drawing state (mapping, transforms, clip, objects) of a device with the
// given resolution and page, and accepts every drawing call.
#pragma once

#include "platform/gdi/dc.h"

class TReferenceDC : public TDeviceContext {
public:
  // A device of dpiX x dpiY pixels per inch with a page of
  // pageWidth x pageHeight pixels (default: US Letter at that resolution).
  TReferenceDC(int dpiX, int dpiY, int pageWidth = 0, int pageHeight = 0,
               int technology = DT_RASPRINTER);
  explicit TReferenceDC(const TDeviceCaps& caps) : TDeviceContext(caps) {}
};
