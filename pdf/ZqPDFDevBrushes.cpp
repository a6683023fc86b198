// The PDF device's brushes: hatched and image brushes fill through tiling
// patterns in the shared resources, one pattern per image and one per
// hatch style and scale, whatever page uses them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/ZqPDFDev.h"

void TZqPDFDevice::PSSelectBrush(TZqPDFDeviceWorkBuffer& aBuffer, int32_t Mode, TColor color,
                                 int32_t id) {
  if (Mode < 0) {
    aBuffer.Append("/DeviceRGB cs ");
    return;
  }
  if (!Resource) return;
  std::string name;
  if (Mode == 70000) {
    name = "tile" + std::to_string(id);
    if (Resource->FindPattern(name) == nullptr)
      Resource->FPattern.emplace_back(name, TZqPDFPatternStream::CreateImg(this, id));
  } else {
    // The hatch keeps its size on the page whatever the world scale.
    const TZqXFORM& world = *FStack->World();
    long double scale = (static_cast<long double>(world.eM11) + world.eM12) * 1.1L;
    if (!std::isfinite(static_cast<double>(scale))) scale = 1.1L;
    const long double milli = std::clamp<long double>(std::trunc(scale * 1000), -1e15L, 1e15L);
    name = "winbrush" + std::to_string(Mode) + "_" + std::to_string(static_cast<int64_t>(milli));
    if (Resource->FindPattern(name) == nullptr)
      Resource->FPattern.emplace_back(name,
                                      std::make_unique<TZqPDFPatternStream>(this, scale, Mode));
  }
  aBuffer.Append("/Brush cs ");
  // The pattern colour: the brush colour painted through the pattern.
  aBuffer.AppendColor(color, FFillColor, zqsFillColor, " /" + name + " scn ");
}
