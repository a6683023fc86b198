// Glyph outlines of font objects: paths for drawing text into paths, and
// the outline records and glyph metrics of GetGlyphOutlineW.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/gdi/font_face.h"
#include "platform/gdi/fonts.h"

namespace {

// Shear of the synthetic oblique (x grows by this much per unit of height).
constexpr double kSyntheticObliqueShear = 0.2;
// Emboldening strength of simulated bold, as a fraction of the em.
constexpr double kEmboldenPerEm = 1.0 / 24.0;
// Glyph boxes of absurd transforms are cut to what the record can hold.
constexpr double kMaxBox = 2147483647.0;

enum class TPointKind : uint8_t { On, Conic, Cubic };

struct TOutlinePoint {
  double X, Y;  // logical units, y up
  TPointKind Kind;
};
using TContour = std::vector<TOutlinePoint>;

// A 2x2 map applied to y-up logical coordinates.
struct TMap2 {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1;
  bool AxisAligned() const { return M12 == 0 && M21 == 0; }
  void Apply(double x, double y, double& ox, double& oy) const {
    ox = x * M11 + y * M21;
    oy = x * M12 + y * M22;
  }
};

double FixedToDouble(FIXED f) { return f.value + f.fract / 65536.0; }

FIXED DoubleToFixed(double v) {
  const double scaled = std::clamp(std::round(v * 65536.0), -2147483648.0, 2147483647.0);
  const int32_t n = static_cast<int32_t>(scaled);
  return FIXED{static_cast<uint16_t>(n & 0xFFFF), static_cast<int16_t>(n >> 16)};
}

// Loads a glyph's outline in font units, emboldened for simulated bold,
// and maps it into logical units (y up) through the font's scale, the
// synthetic oblique and `map`. Answers false for a glyph without outline
// data; an empty outline (a space) answers true with no contours.
bool LoadOutline(const TGdiFont& font, uint32_t glyph, const TMap2& map,
                 std::vector<TContour>& contours, FT_BBox* fontUnitBox) {
  contours.clear();
  const TFontFace& face = font.FontFace();
  if (glyph >= face.GlyphCount()) return false;
  std::lock_guard guard(face.Lock());
  FT_Face ft = face.Face();
  if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
      ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return false;
  FT_Outline& outline = ft->glyph->outline;
  if (font.SimulatedBold()) {
    const FT_Pos strength = static_cast<FT_Pos>(std::lround(face.UnitsPerEm() * kEmboldenPerEm));
    FT_Outline_EmboldenXY(&outline, strength, strength);
  }
  if (fontUnitBox) FT_Outline_Get_BBox(&outline, fontUnitBox);
  const double sx = font.EmSize() * font.WidthScale() / face.UnitsPerEm();
  const double sy = font.EmSize() / face.UnitsPerEm();
  const double shear = font.SimulatedItalic() ? kSyntheticObliqueShear : 0;
  int start = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    const int end = outline.contours[c];
    TContour contour;
    for (int i = start; i <= end && i < outline.n_points; ++i) {
      const double x = outline.points[i].x * sx, y = outline.points[i].y * sy;
      TOutlinePoint p;
      map.Apply(x + shear * y, y, p.X, p.Y);
      const char tag = FT_CURVE_TAG(outline.tags[i]);
      p.Kind = tag == FT_CURVE_TAG_ON      ? TPointKind::On
               : tag == FT_CURVE_TAG_CONIC ? TPointKind::Conic
                                           : TPointKind::Cubic;
      contour.push_back(p);
    }
    start = end + 1;
    if (!contour.empty()) contours.push_back(std::move(contour));
  }
  return true;
}

TOutlinePoint Midpoint(const TOutlinePoint& a, const TOutlinePoint& b) {
  return TOutlinePoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2, TPointKind::On};
}

// Rotates a contour so that it starts on an on-curve point, inserting the
// implied midpoint when every point is a quadratic control.
TContour StartOnCurve(const TContour& contour) {
  const auto first = std::find_if(contour.begin(), contour.end(),
                                  [](const TOutlinePoint& p) { return p.Kind == TPointKind::On; });
  TContour rotated;
  if (first == contour.end()) {
    rotated.push_back(Midpoint(contour.back(), contour.front()));
    rotated.insert(rotated.end(), contour.begin(), contour.end());
    return rotated;
  }
  rotated.insert(rotated.end(), first, contour.end());
  rotated.insert(rotated.end(), contour.begin(), first);
  return rotated;
}

// Walks a contour as segments: lines, runs of quadratic controls ending on
// an on-curve point (implied midpoints left implicit), and cubic pairs.
template <typename LineFn, typename QuadFn, typename CubicFn>
void WalkContour(const TContour& rotated, LineFn line, QuadFn quad, CubicFn cubic) {
  const size_t n = rotated.size();
  size_t i = 1;
  while (i <= n) {
    const TOutlinePoint& p = rotated[i % n];
    if (p.Kind == TPointKind::On) {
      line(p);
      ++i;
    } else if (p.Kind == TPointKind::Conic) {
      std::vector<TOutlinePoint> run;
      while (i <= n && rotated[i % n].Kind == TPointKind::Conic) run.push_back(rotated[i++ % n]);
      run.push_back(rotated[i % n]);  // the closing on-curve point
      if (rotated[i % n].Kind == TPointKind::On) ++i;
      quad(run);
    } else {
      const TOutlinePoint& c2 = rotated[(i + 1) % n];
      const TOutlinePoint& end = rotated[(i + 2) % n];
      cubic(p, c2, end);
      i += 3;
    }
  }
}

void PutRecord(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

void PutCurve(std::vector<uint8_t>& out, uint16_t type, const std::vector<POINTFX>& points) {
  const uint16_t header[2] = {type, static_cast<uint16_t>(points.size())};
  PutRecord(out, header, sizeof(header));
  PutRecord(out, points.data(), points.size() * sizeof(POINTFX));
}

POINTFX ToPointFx(const TOutlinePoint& p) {
  return POINTFX{DoubleToFixed(p.X), DoubleToFixed(p.Y)};
}

// The outline records GetGlyphOutlineW answers for GGO_NATIVE: one polygon
// header per contour followed by line, quadratic-spline and cubic records.
std::vector<uint8_t> NativeOutline(const std::vector<TContour>& contours) {
  std::vector<uint8_t> out;
  for (const TContour& contour : contours) {
    const TContour rotated = StartOnCurve(contour);
    const size_t headerAt = out.size();
    TTPOLYGONHEADER header{0, TT_POLYGON_TYPE, ToPointFx(rotated.front())};
    PutRecord(out, &header, sizeof(header));
    std::vector<POINTFX> lines;
    auto flushLines = [&] {
      if (!lines.empty()) PutCurve(out, TT_PRIM_LINE, lines);
      lines.clear();
    };
    WalkContour(
        rotated, [&](const TOutlinePoint& p) { lines.push_back(ToPointFx(p)); },
        [&](const std::vector<TOutlinePoint>& run) {
          flushLines();
          std::vector<POINTFX> points;
          for (const TOutlinePoint& p : run) points.push_back(ToPointFx(p));
          PutCurve(out, TT_PRIM_QSPLINE, points);
        },
        [&](const TOutlinePoint& c1, const TOutlinePoint& c2, const TOutlinePoint& end) {
          flushLines();
          PutCurve(out, TT_PRIM_CSPLINE, {ToPointFx(c1), ToPointFx(c2), ToPointFx(end)});
        });
    flushLines();
    const uint32_t cb = static_cast<uint32_t>(out.size() - headerAt);
    std::memcpy(out.data() + headerAt, &cb, sizeof(cb));
  }
  return out;
}

}  // namespace

bool TGdiFont::GlyphPath(uint32_t glyph, std::vector<TGlyphPathPoint>& path) const {
  path.clear();
  std::vector<TContour> contours;
  if (!LoadOutline(*this, glyph, TMap2{}, contours, nullptr)) return false;
  // Device contexts draw with y growing downwards.
  auto point = [](TGlyphPathPoint::Kind kind, std::initializer_list<TOutlinePoint> pts) {
    TGlyphPathPoint step{kind, {0, 0, 0}, {0, 0, 0}};
    size_t k = 0;
    for (const TOutlinePoint& p : pts) {
      step.x[k] = p.X;
      step.y[k] = -p.Y;
      ++k;
    }
    return step;
  };
  for (const TContour& contour : contours) {
    const TContour rotated = StartOnCurve(contour);
    TOutlinePoint current = rotated.front();
    path.push_back(point(TGlyphPathPoint::MoveTo, {current}));
    WalkContour(
        rotated,
        [&](const TOutlinePoint& p) {
          path.push_back(point(TGlyphPathPoint::LineTo, {p}));
          current = p;
        },
        [&](const std::vector<TOutlinePoint>& run) {
          // Each quadratic piece (implied on-curve points at the midpoints)
          // becomes the cubic with the same curve.
          for (size_t k = 0; k + 1 < run.size(); ++k) {
            const TOutlinePoint& control = run[k];
            const TOutlinePoint end =
                k + 2 < run.size() ? Midpoint(run[k], run[k + 1]) : run[k + 1];
            const TOutlinePoint c1{current.X + 2.0 / 3.0 * (control.X - current.X),
                                   current.Y + 2.0 / 3.0 * (control.Y - current.Y), TPointKind::On};
            const TOutlinePoint c2{end.X + 2.0 / 3.0 * (control.X - end.X),
                                   end.Y + 2.0 / 3.0 * (control.Y - end.Y), TPointKind::On};
            path.push_back(point(TGlyphPathPoint::CubicTo, {c1, c2, end}));
            current = end;
          }
        },
        [&](const TOutlinePoint& c1, const TOutlinePoint& c2, const TOutlinePoint& end) {
          path.push_back(point(TGlyphPathPoint::CubicTo, {c1, c2, end}));
          current = end;
        });
    path.push_back(point(TGlyphPathPoint::Close, {}));
  }
  return true;
}

uint32_t GetGlyphOutline(const TGdiFont& selected, uint32_t ch, uint32_t format,
                         GLYPHMETRICS* metrics, uint32_t size, void* buffer, const MAT2* matrix) {
  if (!matrix) return GDI_ERROR;
  // A character the face lacks has the outline the text output draws: that
  // of the fallback face.
  const TGdiFont& font = (format & GGO_GLYPH_INDEX) ? selected : selected.FontFor(ch);
  const uint32_t kind = format & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
  if (kind != GGO_METRICS && kind != GGO_NATIVE) return GDI_ERROR;
  const uint32_t glyph = (format & GGO_GLYPH_INDEX) ? ch : font.GlyphIndex(ch);
  TMap2 map{FixedToDouble(matrix->eM11), FixedToDouble(matrix->eM12), FixedToDouble(matrix->eM21),
            FixedToDouble(matrix->eM22)};
  std::vector<TContour> contours;
  FT_BBox box{};
  if (!LoadOutline(font, glyph, map, contours, &box)) return GDI_ERROR;

  if (metrics) {
    GLYPHMETRICS gm{};
    const double advance = font.GlyphAdvance(glyph);
    double incX, incY;
    map.Apply(advance, 0, incX, incY);
    gm.gmCellIncX = static_cast<int16_t>(std::lround(std::clamp(incX, -32768.0, 32767.0)));
    gm.gmCellIncY = static_cast<int16_t>(std::lround(std::clamp(incY, -32768.0, 32767.0)));
    double xMin = std::numeric_limits<double>::max(), yMin = xMin;
    double xMax = std::numeric_limits<double>::lowest(), yMax = xMax;
    if (map.AxisAligned() && !font.SimulatedItalic() && !contours.empty()) {
      // The exact box of the curves, scaled.
      const double sx = font.EmSize() * font.WidthScale() / font.FontFace().UnitsPerEm();
      const double sy = font.EmSize() / font.FontFace().UnitsPerEm();
      const double x1 = box.xMin * sx * map.M11, x2 = box.xMax * sx * map.M11;
      const double y1 = box.yMin * sy * map.M22, y2 = box.yMax * sy * map.M22;
      xMin = std::min(x1, x2), xMax = std::max(x1, x2);
      yMin = std::min(y1, y2), yMax = std::max(y1, y2);
    } else {
      // The box of the control points, which holds the curves.
      for (const TContour& contour : contours)
        for (const TOutlinePoint& p : contour) {
          xMin = std::min(xMin, p.X), xMax = std::max(xMax, p.X);
          yMin = std::min(yMin, p.Y), yMax = std::max(yMax, p.Y);
        }
    }
    if (contours.empty()) {
      // Blank glyphs report a one-unit box at the origin.
      gm.gmBlackBoxX = gm.gmBlackBoxY = 1;
      gm.gmptGlyphOrigin = POINT{0, 0};
    } else {
      const double left = std::floor(xMin), top = std::ceil(yMax);
      gm.gmBlackBoxX = static_cast<uint32_t>(std::clamp(std::ceil(xMax) - left, 1.0, kMaxBox));
      gm.gmBlackBoxY = static_cast<uint32_t>(std::clamp(top - std::floor(yMin), 1.0, kMaxBox));
      gm.gmptGlyphOrigin = POINT{static_cast<int32_t>(std::clamp(left, -kMaxBox, kMaxBox)),
                                 static_cast<int32_t>(std::clamp(top, -kMaxBox, kMaxBox))};
    }
    *metrics = gm;
  }
  if (kind == GGO_METRICS) return 1;

  const std::vector<uint8_t> records = NativeOutline(contours);
  if (!buffer || size == 0) return static_cast<uint32_t>(records.size());
  if (size < records.size()) return GDI_ERROR;
  std::memcpy(buffer, records.data(), records.size());
  return static_cast<uint32_t>(records.size());
}
