// Small cairo helpers shared by the devices that draw through cairo (the
// raster device and the printer's device).
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/dc_matrix.h"
#include "platform/gdi/dc_types.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/path.h"

inline void CairoSetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Row y of an image surface's pixels.
inline uint32_t* CairoImageRow(cairo_surface_t* s, int y) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                     static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
}

inline cairo_matrix_t CairoMatrixOf(const TAffine& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
  return c;
}

// Makes the tile the source, repeated from the brush origin and sampled
// without smoothing. The caller keeps its reference to the tile. The
// origin counts modulo the tile's size, so that an origin anywhere in the
// coordinate range tiles alike.
inline void CairoSetBrushTile(cairo_t* cr, cairo_surface_t* tile, POINT origin) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  const auto phase = [](LONG at, int size) {
    return size > 0 ? std::fmod(static_cast<double>(at), size) : static_cast<double>(at);
  };
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, -phase(origin.x, cairo_image_surface_get_width(tile)),
                              -phase(origin.y, cairo_image_surface_get_height(tile)));
  cairo_pattern_set_matrix(pattern, &m);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

// Adds a device path to cairo's current path, every point moved by (dx, dy).
inline void CairoAddPath(cairo_t* cr, const TPathData& path, double dx, double dy) {
  const std::vector<TPointF>& p = path.Points();
  const std::vector<BYTE>& t = path.Types();
  for (size_t i = 0; i < p.size(); ++i) {
    const BYTE kind = t[i] & ~PT_CLOSEFIGURE;
    if (kind == PT_MOVETO) {
      cairo_move_to(cr, p[i].x + dx, p[i].y + dy);
    } else if (kind == PT_BEZIERTO && i + 2 < p.size()) {
      cairo_curve_to(cr, p[i].x + dx, p[i].y + dy, p[i + 1].x + dx, p[i + 1].y + dy,
                     p[i + 2].x + dx, p[i + 2].y + dy);
      i += 2;
    } else {
      cairo_line_to(cr, p[i].x + dx, p[i].y + dy);
    }
    if (t[i] & PT_CLOSEFIGURE) cairo_close_path(cr);
  }
}

// Hatch lines on an 8x8 tile, relative to the brush origin.
inline bool HatchTileBit(int hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL:
      return y == 0;
    case HS_VERTICAL:
      return x == 0;
    case HS_FDIAGONAL:
      return x == y;
    case HS_BDIAGONAL:
      return x == 7 - y;
    case HS_CROSS:
      return x == 0 || y == 0;
    case HS_DIAGCROSS:
      return x == y || x == 7 - y;
    default:
      return false;
  }
}

// The rectangle with its corners ordered.
inline RECT OrderedRect(const RECT& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

// Dash patterns of one-pixel pens, in pixels.
inline constexpr DWORD kPenDash[] = {18, 6};
inline constexpr DWORD kPenDot[] = {3, 3};
inline constexpr DWORD kPenDashDot[] = {9, 6, 3, 6};
inline constexpr DWORD kPenDashDotDot[] = {9, 3, 3, 3, 3, 3};
inline constexpr DWORD kPenAlternate[] = {1, 1};

struct TDashes {
  const DWORD* Lengths = nullptr;
  size_t Count = 0;
};

inline TDashes DashesOf(const TGdiPen& pen) {
  switch (pen.LineStyle()) {
    case PS_DASH:
      return {kPenDash, 2};
    case PS_DOT:
      return {kPenDot, 2};
    case PS_DASHDOT:
      return {kPenDashDot, 4};
    case PS_DASHDOTDOT:
      return {kPenDashDotDot, 6};
    case PS_ALTERNATE:
      return {kPenAlternate, 2};
    case PS_USERSTYLE:
      return {pen.UserStyle().data(), pen.UserStyle().size()};
    default:
      return {};
  }
}
