// Helpers of the device-context tests: a white raster canvas and a text
// picture of its pixels, so expected shapes read as small drawings.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/raster_dc.h"

// A memory context over a white 24-bit bitmap of the given size.
class TTestCanvas {
public:
  TTestCanvas(int width, int height, int dpi = 96) : FDc(std::make_unique<TRasterDC>(dpi, dpi)) {
    FBitmap = CreateBitmap(width, height, 1, 24, nullptr);
    SelectObject(FDc.get(), FBitmap);
    const RECT all{0, 0, width, height};
    FillRect(FDc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~TTestCanvas() {
    FDc.reset();
    DeleteObject(FBitmap);
  }
  HDC dc() const { return FDc.get(); }

  // The colour of a pixel, read from the bitmap whatever the clip.
  COLORREF Pixel(int x, int y) const {
    const uint8_t* p = FBitmap->Bits() + y * FBitmap->Stride() + x * 4;
    return RGB(p[2], p[1], p[0]);
  }
  // One character per pixel of the rectangle, rows joined by '\n':
  // '.' white, '#' black, 'o' any other colour.
  std::string Picture(int left, int top, int right, int bottom) const {
    std::string out;
    for (int y = top; y < bottom; ++y) {
      if (y > top) out += '\n';
      for (int x = left; x < right; ++x) {
        const COLORREF c = Pixel(x, y);
        out += c == RGB(255, 255, 255) ? '.' : c == 0 ? '#' : 'o';
      }
    }
    return out;
  }
  // Pixels of the whole bitmap that are not white.
  int InkCount() const {
    int count = 0;
    for (int y = 0; y < FBitmap->Height(); ++y) {
      for (int x = 0; x < FBitmap->Width(); ++x) count += Pixel(x, y) != RGB(255, 255, 255);
    }
    return count;
  }
  // Bounding box of the pixels that are not white (all zero when none).
  RECT InkBox() const {
    RECT box{MaxInt, MaxInt, -1, -1};
    for (int y = 0; y < FBitmap->Height(); ++y) {
      for (int x = 0; x < FBitmap->Width(); ++x) {
        if (Pixel(x, y) == RGB(255, 255, 255)) continue;
        box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
               std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
      }
    }
    return box.right < 0 ? RECT{} : box;
  }

private:
  std::unique_ptr<TRasterDC> FDc;
  HBITMAP FBitmap;
};

// Picture rows written one per line in the test source.
inline std::string Rows(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* r : rows) {
    if (!out.empty()) out += '\n';
    out += r;
  }
  return out;
}
