/*
 * Builds the capabilities of a measuring device from its resolution and optional page size, then
 * hands them to the base context's constructor.
 */
#include "platform/gdi/reference_dc.h"

#include <algorithm>

namespace {

TDeviceCaps ReferenceCaps(int dpiX, int dpiY, int pageWidth, int pageHeight, int technology) {
  TDeviceCaps caps;
  caps.Technology = technology;
  // Resolutions below 1 become 1, so the default page is never empty; at 96 x 96 it is 816 x 1056
  // pixels.
  caps.LogPixelsX = std::max(1, dpiX);
  caps.LogPixelsY = std::max(1, dpiY);
  // US Letter, 8.5 x 11 inches, unless told otherwise.
  caps.HorzRes = pageWidth > 0 ? pageWidth : caps.LogPixelsX * 17 / 2;
  caps.VertRes = pageHeight > 0 ? pageHeight : caps.LogPixelsY * 11;
  caps.BitsPixel = 24;
  caps.Planes = 1;
  if (technology == DT_RASPRINTER) {
    caps.PhysicalWidth = caps.HorzRes;
    caps.PhysicalHeight = caps.VertRes;
  }
  return caps;
}

}  // namespace

TReferenceDC::TReferenceDC(int dpiX, int dpiY, int pageWidth, int pageHeight, int technology)
    : TDeviceContext(ReferenceCaps(dpiX, dpiY, pageWidth, pageHeight, technology)) {}
