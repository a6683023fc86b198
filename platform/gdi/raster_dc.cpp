#include "platform/gdi/raster_dc.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/dc_cairo_pen.h"
#include "platform/gdi/dc_cairo_util.h"
#include "platform/gdi/dc_raster_ops.h"
#include "platform/gdi/fonts.h"

namespace {

// The 1x1 monochrome bitmap every memory context starts with, shared like
// a stock object.
HBITMAP DefaultMemoryBitmap() {
  static const std::unique_ptr<TGdiBitmap> bitmap = [] {
    auto b = std::make_unique<TGdiBitmap>(1, 1, 1);
    b->MarkStock();
    return b;
  }();
  return bitmap.get();
}

TDeviceCaps RasterCaps(int dpiX, int dpiY, int technology) {
  TDeviceCaps caps;
  caps.Technology = technology;
  caps.LogPixelsX = std::max(1, dpiX);
  caps.LogPixelsY = std::max(1, dpiY);
  caps.BitsPixel = 32;
  return caps;
}

// The whole pixels a path's points reach, widened by `before` to the left
// and top and `after` to the right and bottom, kept within +-2^30 like
// every device coordinate: a path from a metafile may reach far beyond any
// device. Points that are no numbers reach nothing.
RECT PixelArea(const TPathData& path, double before, double after) {
  TPointF low, high;
  path.Bounds(low, high);
  for (const double v : {low.x, low.y, high.x, high.y}) {
    if (std::isnan(v)) return RECT{};
  }
  constexpr double kLimit = 1 << 30;
  auto pixel = [&](double v) { return static_cast<LONG>(std::clamp(v, -kLimit, kLimit)); };
  return RECT{pixel(std::floor(low.x - before)), pixel(std::floor(low.y - before)),
              pixel(std::ceil(high.x + after)), pixel(std::ceil(high.y + after))};
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return RECT{};
  return r;
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Largest glyph size drawn, in device pixels per em.
constexpr double kMaxGlyphScale = 32767;

// A non-negative length as a whole count, saturated.
uint64_t Count(double length) {
  return length >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(std::max(0.0, length));
}

int32_t Modulo(int64_t v, int32_t m) {
  const int64_t r = v % m;
  return static_cast<int32_t>(r < 0 ? r + m : r);
}

cairo_surface_t* HatchTile(int hatch, COLORREF fore, bool opaqueBack, COLORREF back) {
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_surface_flush(tile);
  const uint32_t f = ColorRefToPixel(fore), b = opaqueBack ? ColorRefToPixel(back) : 0;
  for (int y = 0; y < 8; ++y) {
    uint32_t* row = CairoImageRow(tile, y);
    for (int x = 0; x < 8; ++x) row[x] = HatchTileBit(hatch, x, y) ? f : b;
  }
  cairo_surface_mark_dirty(tile);
  return tile;
}

// A monochrome picture in colour: black pixels take fore, white ones back.
cairo_surface_t* ColourizeMonochrome(cairo_surface_t* source, int x0, int y0, int width, int height,
                                     COLORREF fore, COLORREF back) {
  cairo_surface_flush(source);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(out);
  const uint32_t f = ColorRefToPixel(fore), b = ColorRefToPixel(back);
  const int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = CairoImageRow(out, y);
    const int sy = y0 + y;
    for (int x = 0; x < width; ++x) {
      const int sx = x0 + x;
      const bool white = sx >= 0 && sy >= 0 && sx < sw && sy < sh &&
                         (CairoImageRow(source, sy)[sx] & 0x00FFFFFF) != 0;
      row[x] = white ? b : f;
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

}  // namespace

// Colour of a brush at a device pixel, for the raster operations that work
// pixel by pixel.
class TBrushSampler {
public:
  TBrushSampler(const TGdiBrush* brush, const TDCState& state) {
    if (brush == nullptr || brush->IsNull()) return;
    if (brush->Style() == BS_SOLID) {
      FSolid = ColorRefToPixel(brush->Color());
      return;
    }
    if (brush->Style() == BS_HATCHED) {
      FTile = HatchTile(brush->Hatch(), brush->Color(), true, state.BkColor);
    } else if (brush->PatternSurface()) {
      cairo_surface_t* pattern = brush->PatternSurface();
      FTile = brush->IsMonochromePattern()
                  ? ColourizeMonochrome(pattern, 0, 0, cairo_image_surface_get_width(pattern),
                                        cairo_image_surface_get_height(pattern), state.TextColor,
                                        state.BkColor)
                  : cairo_surface_reference(pattern);
      cairo_surface_flush(FTile);
    }
    FOriginX = state.BrushOrg.x;
    FOriginY = state.BrushOrg.y;
  }
  ~TBrushSampler() {
    if (FTile) cairo_surface_destroy(FTile);
  }
  TBrushSampler(const TBrushSampler&) = delete;
  TBrushSampler& operator=(const TBrushSampler&) = delete;

  uint32_t At(int x, int y) const {
    if (!FTile) return FSolid;
    const int w = cairo_image_surface_get_width(FTile), h = cairo_image_surface_get_height(FTile);
    return CairoImageRow(FTile, Modulo(int64_t{y} - FOriginY, h))[Modulo(int64_t{x} - FOriginX, w)];
  }

private:
  uint32_t FSolid = 0xFF000000u;
  cairo_surface_t* FTile = nullptr;
  int32_t FOriginX = 0;
  int32_t FOriginY = 0;
};

class TRasterDC::TPainter {
public:
  TPainter(TRasterDC& dc, cairo_surface_t* surface) : FDc(dc), FSurface(surface) {
    FCr = cairo_create(surface);
    cairo_set_antialias(FCr, CAIRO_ANTIALIAS_NONE);
    FFontOptions = cairo_font_options_create();
    cairo_font_options_set_antialias(FFontOptions, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(FFontOptions, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(FFontOptions, CAIRO_HINT_METRICS_OFF);
  }
  ~TPainter() {
    cairo_destroy(FCr);
    cairo_font_options_destroy(FFontOptions);
    if (FMask) cairo_surface_destroy(FMask);
  }
  TPainter(const TPainter&) = delete;
  TPainter& operator=(const TPainter&) = delete;

  cairo_surface_t* Surface() const { return FSurface; }

  // The cairo context with the current clip in force. A context that an
  // impossible operation has put in an error state is replaced, so that one
  // bad call does not stop all later drawing.
  cairo_t* Ready() {
    if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS) {
      cairo_destroy(FCr);
      FCr = cairo_create(FSurface);
      cairo_set_antialias(FCr, CAIRO_ANTIALIAS_NONE);
      FAppliedClip = ~FDc.ClipGeneration();
    }
    if (FAppliedClip != FDc.ClipGeneration()) {
      cairo_reset_clip(FCr);
      if (const TRegionData* clip = FDc.DeviceClip()) {
        cairo_new_path(FCr);
        bool any = false;
        for (const RECT& r : clip->Rects()) any = AddDeviceRect(FCr, r) || any;
        if (!any) cairo_rectangle(FCr, 0, 0, 0, 0);
        cairo_clip(FCr);
      }
      FAppliedClip = FDc.ClipGeneration();
    }
    cairo_new_path(FCr);
    return FCr;
  }

  // Adds the part of r on the device to the path of cr (whose user space
  // is device space); false when none of it is. A rectangle from a
  // metafile may span the whole coordinate range, which neither a
  // difference of two coordinates nor cairo's fixed-point numbers hold.
  bool AddDeviceRect(cairo_t* cr, const RECT& r) {
    const RECT c = Intersect(OrderedRect(r), FDc.DeviceBounds());
    if (Empty(c)) return false;
    cairo_rectangle(cr, c.left, c.top, c.right - c.left, c.bottom - c.top);
    return true;
  }

  // Calls f(rect) for each visible part of area.
  template <class F>
  void ForEachVisible(const RECT& area, F&& f) {
    const RECT a = Intersect(area, FDc.DeviceBounds());
    if (Empty(a)) return;
    if (const TRegionData* clip = FDc.DeviceClip()) {
      for (const RECT& r : clip->Rects()) {
        const RECT c = Intersect(r, a);
        if (!Empty(c)) f(c);
      }
    } else {
      f(a);
    }
  }

  // dst := op(pixel) over the visible part of area, pixel by pixel.
  template <class F>
  void ForEachPixel(const RECT& area, F&& op) {
    cairo_surface_flush(FSurface);
    ForEachVisible(area, [&](const RECT& r) {
      for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = CairoImageRow(FSurface, y);
        for (int x = r.left; x < r.right; ++x) row[x] = op(x, y, row[x]);
      }
    });
    cairo_surface_mark_dirty(FSurface);
  }

  // Sets a brush as the source; false for a null brush.
  bool SetBrushSource(cairo_t* cr, const TGdiBrush& brush) {
    const TDCState& s = FDc.State();
    cairo_surface_t* tile = nullptr;
    switch (brush.Style()) {
      case BS_SOLID:
        CairoSetColor(cr, brush.Color());
        return true;
      case BS_HATCHED:
        tile = HatchTile(brush.Hatch(), brush.Color(), s.BkMode == OPAQUE, s.BkColor);
        break;
      case BS_PATTERN:
      case BS_DIBPATTERN:
      case BS_DIBPATTERNPT: {
        cairo_surface_t* pattern = brush.PatternSurface();
        if (!pattern) return false;
        tile = brush.IsMonochromePattern()
                   ? ColourizeMonochrome(pattern, 0, 0, cairo_image_surface_get_width(pattern),
                                         cairo_image_surface_get_height(pattern), s.TextColor,
                                         s.BkColor)
                   : cairo_surface_reference(pattern);
        break;
      }
      default:
        return false;
    }
    CairoSetBrushTile(cr, tile, s.BrushOrg);
    cairo_surface_destroy(tile);
    return true;
  }

  // Paints the shape drawn by draw (in a context translated so that the
  // area's corner is at the origin) with a binary raster operation: the
  // shape is rendered as a coverage mask first.
  template <class Draw, class Sample>
  void PaintMasked(const RECT& area, int rop2, Draw&& draw, Sample&& sample) {
    const RECT a = Intersect(area, FDc.DeviceBounds());
    if (Empty(a)) return;
    const int w = a.right - a.left, h = a.bottom - a.top;
    if (!FMask || cairo_image_surface_get_width(FMask) < w ||
        cairo_image_surface_get_height(FMask) < h) {
      if (FMask) cairo_surface_destroy(FMask);
      FMask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    }
    cairo_t* m = cairo_create(FMask);
    cairo_set_operator(m, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(m, 0, 0, w, h);
    cairo_fill(m);
    cairo_set_operator(m, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(m, 0, 0, 0);
    cairo_translate(m, -a.left, -a.top);
    draw(m);
    cairo_destroy(m);
    cairo_surface_flush(FMask);
    const unsigned char* mask = cairo_image_surface_get_data(FMask);
    const int stride = cairo_image_surface_get_stride(FMask);
    ForEachPixel(a, [&](int x, int y, uint32_t d) {
      if (!mask[(y - a.top) * stride + (x - a.left)]) return d;
      return ApplyRop2(rop2, sample(x, y), d);
    });
  }

  void FillPath(const TPathData& path, int fillMode, const TGdiBrush& brush) {
    const cairo_fill_rule_t rule =
        fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
    const int rop2 = FDc.State().Rop2;
    if (rop2 == R2_COPYPEN) {
      cairo_t* cr = Ready();
      if (!SetBrushSource(cr, brush)) return;
      CairoAddPath(cr, path, 0.5, 0.5);
      cairo_set_fill_rule(cr, rule);
      cairo_fill(cr);
      return;
    }
    if (rop2 == R2_NOP) return;
    const RECT area = PixelArea(path, 1, 2);
    TBrushSampler sampler(&brush, FDc.State());
    PaintMasked(
        area, rop2,
        [&](cairo_t* m) {
          CairoAddPath(m, path, 0.5, 0.5);
          cairo_set_fill_rule(m, rule);
          cairo_fill(m);
        },
        [&](int x, int y) { return sampler.At(x, y); });
  }

  void StrokePath(const TPathData& path, const TGdiPen& pen, const TAffine& penMatrix) {
    const double deviceWidth =
        pen.IsCosmetic() ? 1 : pen.Width() * std::sqrt(std::abs(penMatrix.Determinant()));
    if (deviceWidth < 1.5) {
      StrokeOnePixel(path, pen);
      return;
    }
    const int rop2 = FDc.State().Rop2;
    if (rop2 == R2_NOP) return;
    // A pen wider than any device (a damaged file's) is drawn at that
    // width: wider still, it covers no other pixel of a path on or near
    // the device, and its joins and caps would take the stroker's memory.
    constexpr double kWidestStroke = 1 << 20;
    const double narrowed = deviceWidth > kWidestStroke ? kWidestStroke / deviceWidth : 1;
    auto setupStroke = [&](cairo_t* cr) {
      cairo_save(cr);
      const cairo_matrix_t m = CairoMatrixOf(penMatrix);
      cairo_set_matrix(cr, &m);
      SetCairoPenShape(cr, pen, FDc.State().MiterLimit);
      if (narrowed < 1) cairo_set_line_width(cr, pen.Width() * narrowed);
      // Wide pens of the simple kind draw solid; extended ones keep their
      // dashes, measured in pen widths (or in logical units when given).
      if (pen.IsExtended()) {
        const TDashes dashes = DashesOf(pen);
        if (dashes.Count > 0) {
          const double unit =
              pen.LineStyle() == PS_USERSTYLE ? 1.0 : pen.Width() * narrowed / 3.0;
          std::array<double, 16> lengths{};
          for (size_t i = 0; i < dashes.Count && i < lengths.size(); ++i) {
            lengths[i] = dashes.Lengths[i] * unit;
          }
          cairo_set_dash(cr, lengths.data(), static_cast<int>(std::min<size_t>(dashes.Count, 16)),
                         0);
        }
      }
    };
    if (rop2 == R2_COPYPEN) {
      cairo_t* cr = Ready();
      if (pen.BrushStyle() == BS_HATCHED) {
        const TGdiBrush hatch(BS_HATCHED, pen.Color(), pen.Hatch());
        SetBrushSource(cr, hatch);
      } else {
        CairoSetColor(cr, pen.Color());
      }
      CairoAddPath(cr, path, 0.5, 0.5);
      setupStroke(cr);
      cairo_stroke(cr);
      cairo_restore(cr);
      return;
    }
    const double margin = std::min(deviceWidth, kWidestStroke) *
                              std::max(1.0, static_cast<double>(FDc.State().MiterLimit)) +
                          2;
    const RECT area = PixelArea(path, margin, margin);
    const uint32_t color = ColorRefToPixel(pen.Color());
    PaintMasked(
        area, rop2,
        [&](cairo_t* m) {
          CairoAddPath(m, path, 0.5, 0.5);
          setupStroke(m);
          cairo_stroke(m);
          cairo_restore(m);
        },
        [&](int, int) { return color; });
  }

  // One-pixel lines: each segment from its first pixel up to, not
  // including, its last; styled pens step through their dash pattern
  // pixel by pixel, gaps taking the background colour when it is opaque.
  void StrokeOnePixel(const TPathData& path, const TGdiPen& pen) {
    const TDCState& s = FDc.State();
    if (s.Rop2 == R2_NOP) return;
    FFlat = path;
    FFlat.Flatten(0.5);
    const TDashes dashes = DashesOf(pen);
    const uint32_t color = ColorRefToPixel(pen.Color());
    const uint32_t back = ColorRefToPixel(s.BkColor);
    const bool paintGaps = s.BkMode == OPAQUE;
    const int rop2 = s.Rop2;

    FVisible.clear();
    ForEachVisible(FDc.DeviceBounds(), [&](const RECT& r) { FVisible.push_back(r); });
    if (FVisible.empty()) return;
    RECT visibleBox = FVisible.front();
    for (const RECT& r : FVisible) {
      visibleBox.left = std::min(visibleBox.left, r.left);
      visibleBox.top = std::min(visibleBox.top, r.top);
      visibleBox.right = std::max(visibleBox.right, r.right);
      visibleBox.bottom = std::max(visibleBox.bottom, r.bottom);
    }
    cairo_surface_flush(FSurface);

    size_t dashIndex = 0;
    DWORD dashLeft = dashes.Count ? dashes.Lengths[0] : 0;
    // Zero-length entries are skipped.
    auto nextDash = [&] {
      size_t guard = 0;
      while (dashLeft == 0 && guard++ < dashes.Count) {
        dashIndex = (dashIndex + 1) % dashes.Count;
        dashLeft = dashes.Lengths[dashIndex];
      }
      return dashLeft > 0;
    };
    // The pattern moves on over pixels that are stepped over unseen.
    auto skipDash = [&](uint64_t pixels) {
      if (!dashes.Count) return;
      uint64_t period = 0;
      for (size_t i = 0; i < dashes.Count; ++i) period += dashes.Lengths[i];
      if (period == 0) return;
      pixels %= dashes.Count % 2 ? 2 * period : period;
      while (pixels > 0 && nextDash()) {
        const DWORD step = static_cast<DWORD>(std::min<uint64_t>(pixels, dashLeft));
        dashLeft -= step;
        pixels -= step;
      }
    };
    auto plot = [&](int x, int y) {
      bool on = true;
      if (dashes.Count) {
        nextDash();
        on = dashIndex % 2 == 0;
        if (dashLeft > 0) --dashLeft;
      }
      if (!on && !paintGaps) return;
      for (const RECT& r : FVisible) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
          uint32_t& d = CairoImageRow(FSurface, y)[x];
          d = ApplyRop2(rop2, on ? color : back, d);
          return;
        }
      }
    };
    // Segments reaching far beyond the device are cut to it (with a margin)
    // before they are stepped pixel by pixel.
    const RECT device = FDc.DeviceBounds();
    const double boxLeft = device.left - 2.0, boxTop = device.top - 2.0;
    const double boxRight = device.right + 2.0, boxBottom = device.bottom + 2.0;
    auto segment = [&](TPointF a, TPointF b) {
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
          !std::isfinite(b.y)) {
        return;
      }
      constexpr double kStepLimit = 1 << 16;
      const double ex = b.x - a.x, ey = b.y - a.y;
      uint64_t tail = 0;
      if (std::max(std::abs(ex), std::abs(ey)) > kStepLimit ||
          std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y)}) > kStepLimit) {
        const double steps = std::max(std::abs(ex), std::abs(ey));
        double t0 = 0, t1 = 1;
        auto cut = [&](double p, double q) {  // keeps the part where p * t <= q
          if (p == 0) return q >= 0;
          const double t = q / p;
          if (p < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
          } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
          }
          return true;
        };
        if (!cut(-ex, a.x - boxLeft) || !cut(ex, boxRight - a.x) || !cut(-ey, a.y - boxTop) ||
            !cut(ey, boxBottom - a.y) || t0 >= t1) {
          skipDash(Count(steps));
          return;
        }
        skipDash(Count(t0 * steps));
        tail = Count((1 - t1) * steps);
        const TPointF from{a.x + t0 * ex, a.y + t0 * ey}, to{a.x + t1 * ex, a.y + t1 * ey};
        a = from;
        b = to;
      }
      int x0 = static_cast<int>(std::floor(a.x + 0.5)),
          y0 = static_cast<int>(std::floor(a.y + 0.5));
      const int x1 = static_cast<int>(std::floor(b.x + 0.5)),
                y1 = static_cast<int>(std::floor(b.y + 0.5));
      // A solid level or upright line (a frame's edge) is cut to the
      // visible area first: its pixels are the same in any order, and
      // a long edge clipped to a few rows costs no more than those.
      if (dashes.Count == 0 && (x0 == x1 || y0 == y1) && (x0 != x1 || y0 != y1)) {
        const bool level = y0 == y1;
        const int at = level ? y0 : x0;
        const int from = level ? x0 : y0, to = level ? x1 : y1;
        int low = from < to ? from : to + 1;
        int high = from < to ? to - 1 : from;
        const LONG across0 = level ? visibleBox.top : visibleBox.left;
        const LONG across1 = level ? visibleBox.bottom : visibleBox.right;
        if (at < across0 || at >= across1) return;
        low = std::max<int>(low, level ? visibleBox.left : visibleBox.top);
        high = std::min<int>(high, (level ? visibleBox.right : visibleBox.bottom) - 1);
        for (int i = low; i <= high; ++i) level ? plot(i, at) : plot(at, i);
        return;
      }
      const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
      const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
      int err = dx + dy;
      while (x0 != x1 || y0 != y1) {
        plot(x0, y0);
        const int e2 = 2 * err;
        if (e2 >= dy) {
          err += dy;
          x0 += sx;
        }
        if (e2 <= dx) {
          err += dx;
          y0 += sy;
        }
      }
      skipDash(tail);
    };
    const std::vector<TPointF>& p = FFlat.Points();
    const std::vector<BYTE>& t = FFlat.Types();
    size_t start = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      // The first point starts a figure whatever its type: no segment
      // leads to it.
      if (i == 0 || (t[i] & ~PT_CLOSEFIGURE) == PT_MOVETO) {
        start = i;
        continue;
      }
      segment(p[i - 1], p[i]);
      if (t[i] & PT_CLOSEFIGURE) segment(p[i], p[start]);
    }
    cairo_surface_mark_dirty(FSurface);
  }

  void FillRect(const RECT& rect, const TGdiBrush& brush) {
    cairo_t* cr = Ready();
    if (!SetBrushSource(cr, brush)) return;
    if (AddDeviceRect(cr, rect)) cairo_fill(cr);
  }

  void PatBlt(const RECT& rect, DWORD rop) {
    const uint8_t table = RopTable(rop);
    const TGdiBrush& brush = FDc.CurrentBrush();
    switch (table) {
      case 0xF0:
        if (!brush.IsNull()) FillRect(rect, brush);
        return;
      case 0x00:
      case 0xFF:
        FillRect(rect, TGdiBrush(BS_SOLID, table ? RGB(255, 255, 255) : 0, 0));
        return;
      case 0xAA:  // the destination unchanged
        return;
      default:
        break;
    }
    if (RopUsesPattern(rop) && brush.IsNull()) return;
    TBrushSampler sampler(&brush, FDc.State());
    ForEachPixel(
        rect, [&](int x, int y, uint32_t d) { return ApplyRop3(table, sampler.At(x, y), 0, d); });
  }

  // The source scaled onto the destination rectangle, made for the part
  // area of it: pixel (i, j) of the result is device pixel
  // (area.left + i, area.top + j). Null when there is no mapping.
  cairo_surface_t* ScaledSource(const RECT& area, const RECT& destination, cairo_surface_t* source,
                                const RECT& sourceRect) {
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.right - area.left,
                                                      area.bottom - area.top);
    cairo_t* cr = cairo_create(out);
    cairo_translate(cr, -area.left, -area.top);
    if (!SetBlitSource(cr, destination, source, sourceRect)) {
      cairo_destroy(cr);
      cairo_surface_destroy(out);
      return nullptr;
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    return out;
  }

  // Sets the source of a blit; false (and nothing set) when the two
  // rectangles give no usable mapping.
  bool SetBlitSource(cairo_t* cr, const RECT& destination, cairo_surface_t* source,
                     const RECT& sourceRect) {
    const double sx = (static_cast<double>(sourceRect.right) - sourceRect.left) /
                      (static_cast<double>(destination.right) - destination.left);
    const double sy = (static_cast<double>(sourceRect.bottom) - sourceRect.top) /
                      (static_cast<double>(destination.bottom) - destination.top);
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) return false;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
    cairo_matrix_t m;
    cairo_matrix_init(&m, sx, 0, 0, sy, sourceRect.left - destination.left * sx,
                      sourceRect.top - destination.top * sy);
    cairo_pattern_set_matrix(pattern, &m);
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) {
      cairo_pattern_destroy(pattern);
      return false;
    }
    const bool unscaled = std::abs(sx) == 1 && std::abs(sy) == 1;
    cairo_pattern_set_filter(pattern, !unscaled && FDc.State().StretchMode == HALFTONE
                                          ? CAIRO_FILTER_GOOD
                                          : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    return true;
  }

  // A private copy of the part of the source a blit reads, when the source
  // is this context's own surface or monochrome (then in colour). The copy
  // holds only what lies inside the source; the blit reads beyond it as
  // beyond the edge of the source. Null when the blit reads nothing of it.
  cairo_surface_t* PrepareSource(cairo_surface_t* source, RECT& sourceRect, bool monochrome) {
    if (!monochrome && source != FSurface) return cairo_surface_reference(source);
    const RECT part = Intersect(
        OrderedRect(sourceRect),
        RECT{0, 0, cairo_image_surface_get_width(source), cairo_image_surface_get_height(source)});
    if (Empty(part)) return nullptr;
    const int w = part.right - part.left, h = part.bottom - part.top;
    cairo_surface_t* copy;
    if (monochrome) {
      const TDCState& s = FDc.State();
      copy = ColourizeMonochrome(source, part.left, part.top, w, h, s.TextColor, s.BkColor);
    } else {
      cairo_surface_flush(source);
      copy = cairo_image_surface_create(cairo_image_surface_get_format(source), w, h);
      cairo_t* cr = cairo_create(copy);
      cairo_set_source_surface(cr, source, -part.left, -part.top);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_destroy(cr);
    }
    sourceRect = {sourceRect.left - part.left, sourceRect.top - part.top,
                  sourceRect.right - part.left, sourceRect.bottom - part.top};
    return copy;
  }

  void StretchBlt(const RECT& destination, cairo_surface_t* source, RECT sourceRect,
                  bool monochrome, DWORD rop) {
    cairo_surface_t* src = PrepareSource(source, sourceRect, monochrome);
    if (src == nullptr) return;
    const uint8_t table = RopTable(rop);
    const RECT d = OrderedRect(destination);
    if (table == 0xCC) {
      cairo_t* cr = Ready();
      if (SetBlitSource(cr, destination, src, sourceRect)) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        if (AddDeviceRect(cr, d)) cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      }
    } else {
      // Only the part on the device is scaled and combined.
      const RECT area = Intersect(d, FDc.DeviceBounds());
      cairo_surface_t* scaled =
          Empty(area) ? nullptr : ScaledSource(area, destination, src, sourceRect);
      if (scaled != nullptr) {
        TBrushSampler sampler(RopUsesPattern(rop) ? &FDc.CurrentBrush() : nullptr, FDc.State());
        ForEachPixel(area, [&](int x, int y, uint32_t dst) {
          const uint32_t s = CairoImageRow(scaled, y - area.top)[x - area.left];
          return ApplyRop3(table, sampler.At(x, y), s, dst);
        });
        cairo_surface_destroy(scaled);
      }
    }
    cairo_surface_destroy(src);
  }

  void AlphaBlend(const RECT& destination, cairo_surface_t* source, RECT sourceRect,
                  BLENDFUNCTION blend) {
    cairo_surface_t* src = PrepareSource(source, sourceRect, false);
    if (src == nullptr) return;
    cairo_surface_t* opaque = nullptr;
    if (!(blend.AlphaFormat & AC_SRC_ALPHA) &&
        cairo_image_surface_get_format(src) == CAIRO_FORMAT_ARGB32) {
      // Without per-pixel alpha the source counts as opaque: read the same
      // pixels as RGB.
      cairo_surface_flush(src);
      opaque = cairo_image_surface_create_for_data(
          cairo_image_surface_get_data(src), CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(src),
          cairo_image_surface_get_height(src), cairo_image_surface_get_stride(src));
    }
    const RECT d = OrderedRect(destination);
    cairo_t* cr = Ready();
    cairo_save(cr);
    if (!AddDeviceRect(cr, d)) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
    if (SetBlitSource(cr, destination, opaque ? opaque : src, sourceRect)) {
      cairo_paint_with_alpha(cr, blend.SourceConstantAlpha / 255.0);
    }
    cairo_restore(cr);
    if (opaque) cairo_surface_destroy(opaque);
    cairo_surface_destroy(src);
  }

  void TransparentBlt(const RECT& destination, cairo_surface_t* source, const RECT& sourceRect,
                      COLORREF transparent) {
    // A copy of the part of the source inside it, in which the transparent
    // colour is clear; beyond the source everything is clear.
    const RECT part = Intersect(
        OrderedRect(sourceRect),
        RECT{0, 0, cairo_image_surface_get_width(source), cairo_image_surface_get_height(source)});
    if (Empty(part)) return;
    const int w = part.right - part.left, h = part.bottom - part.top;
    cairo_surface_flush(source);
    cairo_surface_t* keyed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(keyed);
    const uint32_t key = ColorRefToPixel(transparent) & 0x00FFFFFF;
    for (int y = 0; y < h; ++y) {
      uint32_t* row = CairoImageRow(keyed, y);
      const uint32_t* from = CairoImageRow(source, part.top + y) + part.left;
      for (int x = 0; x < w; ++x) {
        row[x] = (from[x] & 0x00FFFFFF) == key ? 0 : (from[x] | 0xFF000000u);
      }
    }
    cairo_surface_mark_dirty(keyed);
    const RECT d = OrderedRect(destination);
    cairo_t* cr = Ready();
    if (SetBlitSource(cr, destination, keyed,
                      {sourceRect.left - part.left, sourceRect.top - part.top,
                       sourceRect.right - part.left, sourceRect.bottom - part.top})) {
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      if (part != OrderedRect(sourceRect)) {
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
      }
      if (AddDeviceRect(cr, d)) cairo_fill(cr);
    }
    cairo_surface_destroy(keyed);
  }

  void GradientRect(const TRIVERTEX& a, const TRIVERTEX& b, bool vertical) {
    const RECT r = OrderedRect({a.x, a.y, b.x, b.y});
    if (Empty(r)) return;
    // The colour runs from the vertex with the smaller coordinate.
    const bool aFirst = vertical ? a.y <= b.y : a.x <= b.x;
    const TRIVERTEX& from = aFirst ? a : b;
    const TRIVERTEX& to = aFirst ? b : a;
    const int64_t span = vertical ? int64_t{r.bottom} - r.top : int64_t{r.right} - r.left;
    auto channel = [&](COLOR16 c0, COLOR16 c1, int64_t step) {
      return static_cast<uint32_t>((c0 + (int64_t{c1} - c0) * step / span) >> 8);
    };
    ForEachPixel(r, [&](int x, int y, uint32_t) {
      const int64_t step = vertical ? int64_t{y} - r.top : int64_t{x} - r.left;
      return 0xFF000000u | (channel(from.Red, to.Red, step) << 16) |
             (channel(from.Green, to.Green, step) << 8) | channel(from.Blue, to.Blue, step);
    });
  }

  void GradientTriangle(const TRIVERTEX& a, const TRIVERTEX& b, const TRIVERTEX& c) {
    cairo_t* cr = Ready();
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    cairo_mesh_pattern_begin_patch(mesh);
    const TRIVERTEX* v[3] = {&a, &b, &c};
    cairo_mesh_pattern_move_to(mesh, a.x + 0.5, a.y + 0.5);
    cairo_mesh_pattern_line_to(mesh, b.x + 0.5, b.y + 0.5);
    cairo_mesh_pattern_line_to(mesh, c.x + 0.5, c.y + 0.5);
    for (unsigned i = 0; i < 3; ++i) {
      cairo_mesh_pattern_set_corner_color_rgb(mesh, i, v[i]->Red / 65535.0, v[i]->Green / 65535.0,
                                              v[i]->Blue / 65535.0);
    }
    cairo_mesh_pattern_end_patch(mesh);
    cairo_set_source(cr, mesh);
    cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
    cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
    cairo_line_to(cr, c.x + 0.5, c.y + 0.5);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(mesh);
  }

  void DrawGlyphs(const TDeviceGlyphRun& run) {
    if (run.Font == nullptr || run.Count == 0) return;
    const cairo_matrix_t m = CairoMatrixOf(run.GlyphMatrix);
    if (run.GlyphMatrix.Determinant() == 0) return;
    // The font engine scales glyphs up to 32767 pixels per em; larger
    // text cannot be drawn (and would cover the device with one stroke).
    const TAffine& g = run.GlyphMatrix;
    if (std::max({std::abs(g.m11), std::abs(g.m12), std::abs(g.m21), std::abs(g.m22)}) >
        kMaxGlyphScale) {
      return;
    }
    // A run far from every visible pixel (a line beside the band being
    // painted again) draws nothing: its glyphs are not rendered at all.
    // Ink is taken to reach at most three ems from a glyph's origin.
    {
      const double reach =
          3 * std::max({std::abs(g.m11), std::abs(g.m12), std::abs(g.m21), std::abs(g.m22)}) + 2;
      double x0 = run.Origins[0].x, x1 = x0, y0 = run.Origins[0].y, y1 = y0;
      for (size_t i = 1; i < run.Count; ++i) {
        x0 = std::min(x0, run.Origins[i].x);
        x1 = std::max(x1, run.Origins[i].x);
        y0 = std::min(y0, run.Origins[i].y);
        y1 = std::max(y1, run.Origins[i].y);
      }
      bool seen = false;
      ForEachVisible(FDc.DeviceBounds(), [&](const RECT& r) {
        seen = seen || (x1 + reach > r.left && x0 - reach < r.right && y1 + reach > r.top &&
                        y0 - reach < r.bottom);
      });
      if (!seen) return;
    }
    cairo_t* cr = Ready();
    cairo_save(cr);
    if (run.ClipRect) {
      if (!AddDeviceRect(cr, *run.ClipRect)) cairo_rectangle(cr, 0, 0, 0, 0);
      cairo_clip(cr);
    }
    cairo_set_font_face(cr, run.Font->CairoFontFace());
    cairo_set_font_matrix(cr, &m);
    cairo_set_font_options(cr, FFontOptions);
    CairoSetColor(cr, run.Color);
    FGlyphs.resize(run.Count);
    for (size_t i = 0; i < run.Count; ++i) {
      FGlyphs[i] = {run.Glyphs[i], run.Origins[i].x, run.Origins[i].y};
    }
    cairo_show_glyphs(cr, FGlyphs.data(), static_cast<int>(FGlyphs.size()));
    cairo_restore(cr);
  }

private:
  TRasterDC& FDc;
  cairo_surface_t* FSurface;
  cairo_t* FCr = nullptr;
  cairo_font_options_t* FFontOptions = nullptr;
  uint64_t FAppliedClip = 0;
  cairo_surface_t* FMask = nullptr;
  TPathData FFlat;
  std::vector<RECT> FVisible;
  std::vector<cairo_glyph_t> FGlyphs;
};

// ---- TRasterDC ----

TRasterDC::TRasterDC(int dpiX, int dpiY)
    : TDeviceContext(RasterCaps(dpiX, dpiY, DT_RASDISPLAY)), FMemory(true) {
  SelectObject(DefaultMemoryBitmap());
}

TRasterDC::TRasterDC(cairo_surface_t* surface, int dpiX, int dpiY, int technology)
    : TDeviceContext(RasterCaps(dpiX, dpiY, technology)), FMemory(false) {
  const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  FOwnBitmap = std::make_unique<TGdiBitmap>(surface, alpha ? 32 : 24);
  AttachTarget(FOwnBitmap.get());
}

TRasterDC::~TRasterDC() = default;

void TRasterDC::AttachTarget(HBITMAP bitmap) {
  FTarget = bitmap;
  FPainter = std::make_unique<TPainter>(*this, bitmap->Surface());
  TDeviceCaps& caps = MutableCaps();
  caps.HorzRes = bitmap->Width();
  caps.VertRes = bitmap->Height();
  DeviceChanged();
}

void TRasterDC::BitmapSelected(HBITMAP bitmap) {
  if (bitmap) AttachTarget(bitmap);
}

cairo_surface_t* TRasterDC::SourceSurface() const { return FTarget ? FTarget->Surface() : nullptr; }

RECT TRasterDC::DeviceBounds() const {
  return FTarget ? RECT{0, 0, FTarget->Width(), FTarget->Height()} : RECT{};
}

void TRasterDC::DeviceFillPath(const TPathData& path, int fillMode, const TGdiBrush& brush) {
  FPainter->FillPath(path, fillMode, brush);
}

void TRasterDC::DeviceStrokePath(const TPathData& path, const TGdiPen& pen,
                                 const TAffine& penMatrix) {
  FPainter->StrokePath(path, pen, penMatrix);
}

void TRasterDC::DeviceFillRect(const RECT& rect, const TGdiBrush& brush) {
  FPainter->FillRect(rect, brush);
}

void TRasterDC::DevicePatBlt(const RECT& rect, DWORD rop) { FPainter->PatBlt(rect, rop); }

void TRasterDC::DeviceStretchBlt(const RECT& destination, cairo_surface_t* source,
                                 const RECT& sourceRect, bool monochromeSource, DWORD rop) {
  FPainter->StretchBlt(destination, source, sourceRect, monochromeSource, rop);
}

void TRasterDC::DeviceAlphaBlend(const RECT& destination, cairo_surface_t* source,
                                 const RECT& sourceRect, BLENDFUNCTION blend) {
  FPainter->AlphaBlend(destination, source, sourceRect, blend);
}

void TRasterDC::DeviceTransparentBlt(const RECT& destination, cairo_surface_t* source,
                                     const RECT& sourceRect, COLORREF transparent) {
  FPainter->TransparentBlt(destination, source, sourceRect, transparent);
}

void TRasterDC::DeviceGradientFill(const TRIVERTEX* vertices, ULONG, const void* mesh,
                                   ULONG meshCount, ULONG mode) {
  if (mode == GRADIENT_FILL_TRIANGLE) {
    const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(mesh);
    for (ULONG i = 0; i < meshCount; ++i) {
      FPainter->GradientTriangle(vertices[triangles[i].Vertex1], vertices[triangles[i].Vertex2],
                                 vertices[triangles[i].Vertex3]);
    }
    return;
  }
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG i = 0; i < meshCount; ++i) {
    FPainter->GradientRect(vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight],
                           mode == GRADIENT_FILL_RECT_V);
  }
}

void TRasterDC::DeviceDrawGlyphs(const TDeviceGlyphRun& run) { FPainter->DrawGlyphs(run); }

void TRasterDC::DeviceSetPixel(int x, int y, COLORREF color) {
  cairo_surface_t* s = FTarget->Surface();
  cairo_surface_flush(s);
  CairoImageRow(s, y)[x] = ColorRefToPixel(color);
  cairo_surface_mark_dirty_rectangle(s, x, y, 1, 1);
}

COLORREF TRasterDC::DeviceGetPixel(int x, int y) {
  cairo_surface_t* s = FTarget->Surface();
  cairo_surface_flush(s);
  uint32_t p = CairoImageRow(s, y)[x];
  const uint32_t alpha = p >> 24;
  if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 && alpha != 0 && alpha != 255) {
    // Pixels keep premultiplied colour; answer the colour itself.
    auto un = [&](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + alpha / 2) / alpha); };
    p = (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
  }
  return PixelToColorRef(p);
}
