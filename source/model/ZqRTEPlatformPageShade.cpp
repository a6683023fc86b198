// The page shadow: the two built-in page-shade bitmaps and PaintPageShadow.
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/gdi/raster_dc.h"
#include "platform/graphics/bitmap.h"
#include "source/model/ZqRTEPlatformDraw.h"

namespace {

// The built-in bitmaps: 42 x 42 pixels, a 3 x 3 grid of 14-pixel tiles.
// The page edge is a one-pixel ring 6 pixels in from the outer border, so
// that with the tiles centred on the page's edges it falls on the pixels
// just outside the page; inside the ring the page is white, outside it a
// shadow fades from the edge into the desktop colour, which the outer
// pixels (and so the top-left one) have exactly.
constexpr int32_t kShadeSize = 42;
constexpr int32_t kShadeEdge = 6;
constexpr int32_t kShadeFarEdge = kShadeSize - 1 - kShadeEdge;
constexpr uint8_t kDesktopRGB[3] = {204, 209, 214};
constexpr uint8_t kEdgeRGB[2][3] = {{169, 176, 184}, {255, 236, 158}};
// How much of the edge colour the shadow has right next to the edge.
constexpr double kShadowStrength = 0.5;

std::unique_ptr<TBitmap> gPageShade[2];

uint32_t Pixel(const uint8_t rgb[3]) {
  return 0xFF000000u | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
}

std::unique_ptr<TBitmap> MakePageShade(bool selected) {
  auto bitmap = std::make_unique<TBitmap>(kShadeSize, kShadeSize, pf24bit);
  const uint8_t* edge = kEdgeRGB[selected ? 1 : 0];
  const uint8_t white[3] = {255, 255, 255};
  for (int32_t y = 0; y < kShadeSize; ++y) {
    uint32_t* row = bitmap->PixelRow(y);
    const int32_t dy = std::max({kShadeEdge - y, y - kShadeFarEdge, 0});
    for (int32_t x = 0; x < kShadeSize; ++x) {
      const int32_t dx = std::max({kShadeEdge - x, x - kShadeFarEdge, 0});
      if (dx == 0 && dy == 0) {
        const bool onEdge =
            x == kShadeEdge || x == kShadeFarEdge || y == kShadeEdge || y == kShadeFarEdge;
        row[x] = Pixel(onEdge ? edge : white);
        continue;
      }
      // Distance from the edge ring; corners fade round.
      const double distance = std::hypot(dx, dy);
      const double fade = std::max(0.0, 1.0 - distance / kShadeEdge);
      const double share = kShadowStrength * fade * fade;
      uint8_t rgb[3];
      for (int c = 0; c < 3; ++c) {
        rgb[c] =
            static_cast<uint8_t>(std::lround(kDesktopRGB[c] + (edge[c] - kDesktopRGB[c]) * share));
      }
      row[x] = Pixel(rgb);
    }
  }
  return bitmap;
}

// The colour of a pixel of the bitmap's own memory (premultiplied words).
TColor TopLeftColor(const TBitmap& bitmap) {
  const uint32_t p = bitmap.PixelRow(0)[0];
  const uint32_t alpha = p >> 24;
  uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  if (alpha != 0 && alpha != 255) {
    r = std::min<uint32_t>(255, (r * 255 + alpha / 2) / alpha);
    g = std::min<uint32_t>(255, (g * 255 + alpha / 2) / alpha);
    b = std::min<uint32_t>(255, (b * 255 + alpha / 2) / alpha);
  }
  return static_cast<TColor>(RGB(r, g, b));
}

}  // namespace

TBitmap& ZqPageShadeBitmap(bool selected) {
  std::unique_ptr<TBitmap>& slot = gPageShade[selected ? 1 : 0];
  if (!slot) slot = MakePageShade(selected);
  return *slot;
}

void ZqReleasePageShadeBitmaps() {
  gPageShade[0].reset();
  gPageShade[1].reset();
}

TColor PaintPageShadow(TCanvas* canvas, const RECT& rect, bool fillBackground, TBitmap* bitmap,
                       bool selected) {
  if (bitmap == nullptr || bitmap->Empty()) bitmap = &ZqPageShadeBitmap(selected);
  const int32_t bitmapWidth = bitmap->Width(), bitmapHeight = bitmap->Height();
  // A bitmap about twice as wide as high holds the normal grid at the left
  // and the selected one at the right.
  int32_t w = bitmapWidth / 3, gridX = 0;
  if (bitmapWidth >= 2 * bitmapHeight - 1) {
    w = bitmapWidth / 2 / 3;
    if (selected) gridX = bitmapHeight;
  }
  const int32_t h = bitmapHeight / 3;
  const TColor desktop = TopLeftColor(*bitmap);
  if (canvas == nullptr) return desktop;

  if (fillBackground) {
    TBrush& brush = canvas->Brush();
    const TColor keptColor = brush.Color();
    const TBrushStyle keptStyle = brush.Style();
    brush.SetStyle(bsSolid);
    brush.SetColor(desktop);
    canvas->FillRect(canvas->ClipRect());
    brush.SetColor(keptColor);
    brush.SetStyle(keptStyle);
  }

  const RECT page{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                  std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
  HDC dc = canvas->Handle();
  // Tiles wholly outside the area being painted (a band of a few lines
  // across a tall page) are not copied.
  RECT clip{};
  const bool clipped = GetClipBox(dc, &clip) != ERROR;
  const int saved = SaveDC(dc);
  try {
    ExcludeClipRect(dc, page.left, page.top, page.right, page.bottom);
    const int32_t d = w / 2, e = h / 2;
    if (w > 0 && h > 0 && d < page.right - page.left && e < page.bottom - page.top) {
      TRasterDC source(bitmap->Surface(), kDefaultScreenPixelsPerInch, kDefaultScreenPixelsPerInch);
      auto copy = [&](int32_t column, int32_t row, int32_t x, int32_t y) {
        if (clipped && (int64_t{x} + w <= clip.left || x >= clip.right ||
                        int64_t{y} + h <= clip.top || y >= clip.bottom)) {
          return;
        }
        BitBlt(dc, x, y, w, h, &source, gridX + column * w, row * h, SRCCOPY);
      };
      for (int64_t y = page.top; y < int64_t{page.bottom} - e; y += h) {
        copy(0, 1, page.left - d, static_cast<int32_t>(y));
      }
      for (int64_t y = page.top; y < int64_t{page.bottom} - e; y += h) {
        copy(2, 1, page.right - d, static_cast<int32_t>(y));
      }
      for (int64_t x = page.left; x < int64_t{page.right} - d; x += w) {
        copy(1, 0, static_cast<int32_t>(x), page.top - e);
      }
      for (int64_t x = page.left; x < int64_t{page.right} - d; x += w) {
        copy(1, 2, static_cast<int32_t>(x), page.bottom - e);
      }
      copy(0, 0, page.left - d, page.top - e);
      copy(2, 0, page.right - d, page.top - e);
      copy(0, 2, page.left - d, page.bottom - e);
      copy(2, 2, page.right - d, page.bottom - e);
    }
    // The page itself is clipped away, so its outline runs on the pixels
    // just outside it, where the bitmap's page edge lies.
    TPen& pen = canvas->Pen();
    if (pen.Style() != psClear) {
      TBrush& brush = canvas->Brush();
      const int32_t keptWidth = pen.Width();
      const TBrushStyle keptStyle = brush.Style();
      pen.SetWidth(0);
      brush.SetStyle(bsClear);
      canvas->Rectangle(page.left - 1, page.top - 1, page.right + 1, page.bottom + 1);
      pen.SetWidth(keptWidth);
      brush.SetStyle(keptStyle);
    }
  } catch (...) {
    RestoreDC(dc, saved);
    canvas->Refresh();
    throw;
  }
  RestoreDC(dc, saved);
  canvas->Refresh();
  return desktop;
}
