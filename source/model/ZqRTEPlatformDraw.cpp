/*
 * Paints gradients, thick frames, tiled or shaded backgrounds, frame rectangles and dashed lines
 * through GDI or a canvas. A gradient or thick frame goes to its hook when one is set and is
 * otherwise drawn here with brushes that are deleted after use. The background and frame routines
 * change the canvas's brush or pen and put the old values back, while dashed lines use the pen as
 * the caller left it. Loops count positions in 64 bits, so that coordinates near the 32-bit limits
 * cannot wrap.
 */
#include "source/model/ZqRTEPlatformDraw.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/sysmath.h"

// A hook replaces the built-in drawing entirely and gets the colours as passed in, before
// ColorToRGB has resolved them.
TGradientPaintHook GradientPaintHook = nullptr;
TThickFramePaintHook ThickFramePaintHook = nullptr;

namespace {

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The largest multiple of step at or below value.
int64_t FloorToMultiple(int64_t value, int64_t step) {
  // Division truncates towards zero, so negative values need the correction: -5 with step 4 gives
  // -4 first, then -8. The step must not be 0.
  int64_t result = value / step * step;
  if (result > value) result -= step;
  return result;
}

// Saves the device context's state and brings it back however drawing
// ends; the canvas selects its own objects again afterwards.
class TSavedContext {
public:
  explicit TSavedContext(TCanvas& canvas) : FCanvas(canvas), FSaved(SaveDC(canvas.Handle())) {}
  ~TSavedContext() {
    // This also undoes clipping set since the save. The canvas must refresh after it, because the
    // restore changes the selected objects without the canvas knowing.
    RestoreDC(FCanvas.Handle(), FSaved);
    FCanvas.Refresh();
  }
  // A copy would restore the same saved state a second time.
  TSavedContext(const TSavedContext&) = delete;
  TSavedContext& operator=(const TSavedContext&) = delete;

private:
  TCanvas& FCanvas;
  int FSaved;
};

// One pixel line of a gradient in a solid brush of the colour.
void FillLine(HDC dc, const RECT& line, COLORREF color) {
  // The brush lives for one line only, so a tall gradient does not pile up GDI handles.
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &line, brush);
  DeleteObject(brush);
}

uint8_t Channel(TColor color, int shift) { return static_cast<uint8_t>(color >> shift); }

}  // namespace

void SetWindowFocus(HWND handle) { SetFocus(handle); }

void DrawGradient(HDC dc, const RECT& rect, TColor colorFrom, TColor colorTo) {
  if (GradientPaintHook != nullptr) {
    GradientPaintHook(dc, rect, colorFrom, colorTo);
    return;
  }
  FillGradient(dc, rect, colorFrom, colorTo, false);
}

void FillGradient(HDC dc, const RECT& rect, TColor colorFrom, TColor colorTo, bool horizontal) {
  // System colours carry an index rather than channel values, so they must be resolved before the
  // channels are split.
  const TColor from = ColorToRGB(colorFrom), to = ColorToRGB(colorTo);
  const int64_t extent =
      horizontal ? int64_t{rect.right} - rect.left : int64_t{rect.bottom} - rect.top;
  if (extent <= 0) return;
  // Counting from 1 makes the last line exactly colorTo, while the first is already one step away
  // from colorFrom: a channel going from 0 to 100 over 4 lines takes 25, 50, 75, 100.
  for (int64_t k = 1; k <= extent; ++k) {
    uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) {
      const int64_t c1 = Channel(from, 8 * c), c2 = Channel(to, 8 * c);
      rgb[c] = static_cast<uint8_t>(c1 + (c2 - c1) * k / extent);
    }
    const auto offset = static_cast<int32_t>(k - 1);
    const RECT line = horizontal
                          ? RECT{rect.left + offset, rect.top, rect.left + offset + 1, rect.bottom}
                          : RECT{rect.left, rect.top + offset, rect.right, rect.top + offset + 1};
    FillLine(dc, line, RGB(rgb[0], rgb[1], rgb[2]));
  }
}

void DrawThickFrame(HDC dc, const RECT& rect, int32_t resolution) {
  if (ThickFramePaintHook != nullptr) {
    ThickFramePaintHook(dc, rect);
    return;
  }
  // Three points in pixels, 4 at a resolution of 96. The bands overlap in the corners, which does
  // not show because they share one solid brush.
  const int32_t a = MulDiv(3, resolution, 72);
  const RECT bands[] = {
      {rect.left, rect.top, rect.right, rect.top + a},
      {rect.left, rect.top, rect.left + a, rect.bottom},
      {rect.right - a - 2, rect.top, rect.right + 2, rect.bottom},
      {rect.left, rect.bottom - a - 1, rect.right, rect.bottom},
  };
  HBRUSH brush = CreateSolidBrush(ColorToColorRef(ZqThickFrameColor));
  for (const RECT& band : bands) FillRect(dc, &band, brush);
  DeleteObject(brush);
}

void TileBitmap(TCanvas& canvas, const RECT& rect, TBitmap* bitmap, double scale) {
  if (bitmap == nullptr || bitmap->Empty()) return;
  // Written as a negation so that a scale that is no number counts as stretched and is turned away
  // by the size check below.
  const bool stretched = !(std::fabs(scale - 1.0) < 0.01);
  int64_t stepX = bitmap->Width(), stepY = bitmap->Height();
  if (stretched) {
    const double width = scale * bitmap->Width(), height = scale * bitmap->Height();
    // Sizes that do not make whole pixels, or no number at all, draw
    // nothing rather than loop without end.
    if (!(width >= 0.5 && height >= 0.5 && width < INT32_MAX && height < INT32_MAX)) return;
    stepX = Round(width);
    stepY = Round(height);
    // A size that rounds to 0 would keep the loops below from advancing.
    if (stepX < 1 || stepY < 1) return;
  }
  // Tiles start at the corner of rect and are not clipped here: 10-pixel tiles over a width of 25
  // reach 5 pixels past the right edge.
  for (int64_t y = rect.top; y < rect.bottom; y += stepY) {
    for (int64_t x = rect.left; x < rect.right; x += stepX) {
      if (stretched) {
        canvas.StretchDraw(RECT{static_cast<int32_t>(x), static_cast<int32_t>(y),
                                ClampToInt32(x + stepX), ClampToInt32(y + stepY)},
                           bitmap);
      } else {
        canvas.Draw(static_cast<int32_t>(x), static_cast<int32_t>(y), bitmap);
      }
    }
  }
}

void DrawShadedBackground(TCanvas& canvas, const RECT& rect, int32_t shade, bool horizontal,
                          bool mirrored, TGraphic* graphic, bool tile, TColor bgColor,
                          bool reverse) {
  TBrush& brush = canvas.Brush();
  const TColor keptColor = brush.Color();
  const TBrushStyle keptStyle = brush.Style();

  // A graphic takes precedence over the shading; shade, direction, mirrored and reverse then have
  // no effect.
  if (graphic != nullptr) {
    auto* tiled = tile ? dynamic_cast<TBitmap*>(graphic) : nullptr;
    // Metafiles are stretched even when tile is set. They get bgColor underneath first, since a
    // metafile need not cover its whole area.
    if (dynamic_cast<TMetafile*>(graphic) != nullptr) {
      brush.SetStyle(bsSolid);
      brush.SetColor(bgColor);
      canvas.FillRect(rect);
      brush.SetColor(keptColor);
      brush.SetStyle(keptStyle);
      canvas.StretchDraw(rect, graphic);
    } else if (tiled != nullptr) {
      // Leaving here keeps the width and height, which serve as divisor and loop step below, from
      // being 0.
      if (tiled->Empty()) return;
      // The grid starts at multiples of the bitmap's size, so neighbouring
      // areas painted one by one continue one pattern.
      const int64_t w = tiled->Width(), h = tiled->Height();
      TSavedContext saved(canvas);
      // The first tiles can begin outside rect: with a left edge of 25 and a width of 10 they
      // start at 20. The clip cuts them off and ends with saved.
      IntersectClipRect(canvas.Handle(), rect.left, rect.top, rect.right, rect.bottom);
      for (int64_t y = FloorToMultiple(rect.top, h); y < rect.bottom; y += h) {
        for (int64_t x = FloorToMultiple(rect.left, w); x < rect.right; x += w) {
          canvas.Draw(static_cast<int32_t>(x), static_cast<int32_t>(y), tiled);
        }
      }
    } else {
      canvas.StretchDraw(rect, graphic);
    }
    return;
  }

  const int64_t extent =
      horizontal ? int64_t{rect.right} - rect.left : int64_t{rect.bottom} - rect.top;
  if (extent <= 0) return;
  // The mirrored peak lies at n: an extent of 5 gives n = 2 and the steps 0, 1, 2, 1, 0. An extent
  // of 1 gives n = 0, hence the test before the division below.
  const int64_t n = mirrored ? extent / 2 : extent;
  brush.SetStyle(bsSolid);
  try {
    for (int64_t k = 0; k < extent; ++k) {
      int64_t i;
      if (mirrored) {
        // Light to dark over the first half, back again over the second.
        i = k <= n ? k : 2 * n - k;
      } else {
        // Reversed lines run from extent down to 1, so they begin at the full shade; forward lines
        // run from 0 to extent - 1 and stop just short of it.
        i = reverse ? extent - k : k;
      }
      const int64_t darker = n > 0 ? Round(static_cast<double>(i) / n * shade) : 0;
      // Shade 64 over 4 forward lines gives the greys 192, 176, 160, 144. The clamp holds shades
      // above 192 at black and lets negative ones lighten up to white.
      const auto g = static_cast<uint8_t>(std::clamp<int64_t>(192 - darker, 0, 255));
      brush.SetColor(static_cast<TColor>(RGB(g, g, g)));
      const auto offset = static_cast<int32_t>(k);
      canvas.FillRect(horizontal
                          ? RECT{rect.left + offset, rect.top, rect.left + offset + 1, rect.bottom}
                          : RECT{rect.left, rect.top + offset, rect.right, rect.top + offset + 1});
    }
  } catch (...) {
    brush.SetColor(keptColor);
    brush.SetStyle(keptStyle);
    throw;
  }
  brush.SetColor(keptColor);
  brush.SetStyle(keptStyle);
}

void DrawFrameRect(TCanvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t penWidth, TColor penColor) {
  TPen& pen = canvas.Pen();
  TBrush& brush = canvas.Brush();
  const TPenStyle style = pen.Style();
  const TColor color = pen.Color();
  const int32_t keptWidth = pen.Width();
  const TBrushStyle brushStyle = brush.Style();
  pen.SetStyle(psSolid);
  pen.SetColor(penColor);
  pen.SetWidth(penWidth);
  // Rectangle fills its inside with the brush, so a clear one leaves what is already drawn there
  // visible.
  brush.SetStyle(bsClear);
  canvas.Rectangle(x, y, x + width, y + height);
  pen.SetStyle(style);
  pen.SetColor(color);
  pen.SetWidth(keptWidth);
  brush.SetStyle(brushStyle);
}

void DrawDashedLine(TCanvas& canvas, int32_t pixelsPerInch, POINT p1, POINT p2, int32_t divisor,
                    int32_t style) {
  // A divisor below 1 would divide by zero or step backwards; the longest
  // sensible step is one inch.
  divisor = std::max(divisor, 1);
  // At least 2 pixels, so that integer division cannot bring the step down to 0; 96 pixels per
  // inch with divisor 4 gives 24.
  const int64_t len = std::max<int64_t>(pixelsPerInch / divisor, 2);
  int64_t dx = int64_t{p2.x} - p1.x, dy = int64_t{p2.y} - p1.y;
  const bool straight = dx == 0 || dy == 0;
  // Straight lines are walked from their left or top end.
  if (straight && (dx < 0 || dy < 0)) {
    std::swap(p1, p2);
    dx = -dx;
    dy = -dy;
  }
  int64_t stepX, stepY;
  if (dy == 0) {
    stepX = len;
    stepY = 0;
  } else if (dx == 0) {
    stepX = 0;
    stepY = len;
  } else {
    stepX = len * dx / dy;
    stepY = len * dy / dx;
  }
  const int64_t steps = Round(std::hypot(static_cast<double>(dx), static_cast<double>(dy)) / len);
  // Finer divisions leave wider gaps, counted in steps: divisor 16 gives 1, 20 gives 2, 40 gives
  // 3.
  const int64_t gap = divisor > 32 ? 3 : divisor > 16 ? 2 : 1;

  int64_t x = p1.x, y = p1.y;
  auto advance = [&](int64_t count) {
    x += count * stepX;
    y += count * stepY;
    // Cuts the last dash off at the line's end. Comparing with p2 by minimum works because
    // straight lines were turned to run right or down.
    if (straight) {
      x = std::min<int64_t>(x, p2.x);
      y = std::min<int64_t>(y, p2.y);
    }
  };
  // i counts the steps walked, gaps included, and t the marks drawn. Style 2 alternates by t,
  // beginning with a dash, so the gap's size does not upset the order. In style 0, a horizontal
  // line of 100 pixels with a step of 24 has 4 steps and gets dashes at 0-24, 48-72 and 96-100.
  int64_t i = 0, t = 0;
  while (i <= steps) {
    canvas.MoveTo(ClampToInt32(x), ClampToInt32(y));
    ++i;
    ++t;
    const bool dot = style == 1 || (style == 2 && t % 2 == 0);
    const bool dash = style == 0 || (style == 2 && t % 2 != 0);
    // LineTo leaves out its end point, so a one-pixel pen sets a single pixel.
    if (dot) canvas.LineTo(ClampToInt32(x + 1), ClampToInt32(y + 1));
    advance(1);
    if (dash) {
      // The position has just moved on by one step, so this draws from the MoveTo point to there;
      // the gap is then skipped without drawing.
      canvas.LineTo(ClampToInt32(x), ClampToInt32(y));
      advance(gap);
      i += gap;
    }
  }
}
