/*
 * Builds outlines as two parallel arrays, a point and a type byte per entry, and turns them into
 * line segments or pixel regions. The shape builders all go through MoveTo, LineTo, BezierTo and
 * CloseFigure, which keep the open-figure flag that decides whether a segment needs a move in
 * front of it. ToRegion flattens a copy of the path, collects its edges and scans them row by row
 * into bands. Flatten measures its tolerance in the units of the stored points, so a Transform
 * that enlarges the path belongs before it.
 */
#include "platform/gdi/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

TPointF Lerp(TPointF a, TPointF b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

void TPathData::MoveTo(TPointF p) {
  // A move right after a move replaces it: an empty figure draws nothing.
  if (FFigureOpen && !FTypes.empty() && FTypes.back() == PT_MOVETO) {
    // Reached only while the figure is open. After CloseFigure the flag is down, so a move then
    // adds an entry instead of overwriting the closed figure's last point.
    FPoints.back() = p;
    return;
  }
  FPoints.push_back(p);
  FTypes.push_back(PT_MOVETO);
  FFigureOpen = true;
}

void TPathData::LineTo(TPointF p) {
  // The new figure starts at the last point stored, not at the closed figure's start: after
  // AddRectangle(0, 0, 10, 5) a line begins at (0, 5).
  if (!FFigureOpen) MoveTo(LastPoint());
  FPoints.push_back(p);
  FTypes.push_back(PT_LINETO);
}

void TPathData::BezierTo(TPointF c1, TPointF c2, TPointF p) {
  if (!FFigureOpen) MoveTo(LastPoint());
  // Flatten relies on Bezier entries coming in threes: two control points, then the end point,
  // which alone can carry the closing mark.
  FPoints.insert(FPoints.end(), {c1, c2, p});
  FTypes.insert(FTypes.end(), {PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO});
}

void TPathData::CloseFigure() {
  if (!FFigureOpen || FTypes.empty()) return;
  // The mark is a bit added to the segment type, so code that compares types must mask
  // PT_CLOSEFIGURE first. A lone move gets no mark, but its figure ends all the same.
  if (FTypes.back() != PT_MOVETO) FTypes.back() |= PT_CLOSEFIGURE;
  FFigureOpen = false;
}

void TPathData::Append(const TPathData& other) {
  if (other.IsEmpty()) return;
  FPoints.insert(FPoints.end(), other.FPoints.begin(), other.FPoints.end());
  FTypes.insert(FTypes.end(), other.FTypes.begin(), other.FTypes.end());
  // The last points are now those of the other path, so its flag decides whether a following
  // LineTo may go on without a move.
  FFigureOpen = other.FFigureOpen;
}

void TPathData::Transform(const TAffine& m) {
  // Control points are mapped like the others. An affine map of a Bezier curve is the curve of the
  // mapped points, so the types stay valid.
  for (TPointF& p : FPoints) p = m.Apply(p.x, p.y);
}

void TPathData::Flatten(double tolerance) {
  bool hasCurves = std::any_of(FTypes.begin(), FTypes.end(),
                               [](BYTE t) { return (t & ~PT_CLOSEFIGURE) == PT_BEZIERTO; });
  if (!hasCurves) return;
  std::vector<TPointF> points;
  std::vector<BYTE> types;
  points.reserve(FPoints.size() * 4);
  types.reserve(FPoints.size() * 4);
  for (size_t i = 0; i < FPoints.size(); ++i) {
    const BYTE kind = FTypes[i] & ~PT_CLOSEFIGURE;
    // A group cut short, or one with no point to start from, cannot be evaluated; its points are
    // kept as line vertices.
    if (kind != PT_BEZIERTO || i + 2 >= FPoints.size() || points.empty()) {
      points.push_back(FPoints[i]);
      types.push_back(kind == PT_BEZIERTO ? BYTE(PT_LINETO | (FTypes[i] & PT_CLOSEFIGURE))
                                          : FTypes[i]);
      continue;
    }
    const TPointF p0 = points.back(), c1 = FPoints[i], c2 = FPoints[i + 1], p3 = FPoints[i + 2];
    const BYTE close = FTypes[i + 2] & PT_CLOSEFIGURE;
    // Uniform steps whose chord error stays within the tolerance.
    const double ddx = std::max(std::abs(p0.x - 2 * c1.x + c2.x), std::abs(c1.x - 2 * c2.x + p3.x));
    const double ddy = std::max(std::abs(p0.y - 2 * c1.y + c2.y), std::abs(c1.y - 2 * c2.y + p3.y));
    // Limited before it becomes a count: a curve of a huge transform (or
    // whose points are no longer numbers) takes the most steps allowed.
    constexpr double kMostSteps = 4096;
    // The chord error of n uniform steps is at most 0.75 * d / n², where d is the larger second
    // difference of the control points. With d = 12 and tolerance 0.25 this gives the root of 36,
    // so 6 steps.
    const double wanted = std::ceil(std::sqrt(0.75 * std::hypot(ddx, ddy) / tolerance));
    // The comparison is false for NaN, which therefore takes the cap and is never cast to int.
    // Evenly spaced control points on a line give 0 and still need one step.
    const int steps =
        wanted < kMostSteps ? std::max(1, static_cast<int>(wanted)) : static_cast<int>(kMostSteps);
    for (int s = 1; s <= steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      const TPointF a = Lerp(p0, c1, t), b = Lerp(c1, c2, t), c = Lerp(c2, p3, t);
      const TPointF ab = Lerp(a, b, t), bc = Lerp(b, c, t);
      // The last step stores p3 itself instead of a computed value, so that neighbouring segments
      // meet exactly.
      points.push_back(s == steps ? p3 : Lerp(ab, bc, t));
      types.push_back(s == steps ? BYTE(PT_LINETO | close) : BYTE(PT_LINETO));
    }
    i += 2;
  }
  FPoints = std::move(points);
  FTypes = std::move(types);
}

void TPathData::Bounds(TPointF& low, TPointF& high) const {
  // An empty path answers (0, 0) for both corners, the same as a single point at the origin;
  // callers who care must ask IsEmpty.
  low = high = FPoints.empty() ? TPointF{} : FPoints.front();
  for (const TPointF& p : FPoints) {
    low.x = std::min(low.x, p.x);
    low.y = std::min(low.y, p.y);
    high.x = std::max(high.x, p.x);
    high.y = std::max(high.y, p.y);
  }
}

void TPathData::AddRectangle(double left, double top, double right, double bottom) {
  MoveTo({left, top});
  LineTo({right, top});
  LineTo({right, bottom});
  LineTo({left, bottom});
  CloseFigure();
}

void TPathData::AddEllipse(double left, double top, double right, double bottom) {
  // Starts at the right end of the horizontal axis, as arcs measure angles.
  AddArc(left, top, right, bottom, 0, -2 * std::numbers::pi, false);
  CloseFigure();
}

void TPathData::AddRoundRect(double left, double top, double right, double bottom,
                             double cornerWidth, double cornerHeight) {
  // The corner sizes are full widths and heights, limited to the box: a corner 30 wide in a box 20
  // wide gives rx = 10, and the top edge shrinks to a point.
  const double rx = std::min(std::abs(cornerWidth), std::abs(right - left)) / 2;
  const double ry = std::min(std::abs(cornerHeight), std::abs(bottom - top)) / 2;
  if (rx <= 0 || ry <= 0) {
    AddRectangle(left, top, right, bottom);
    return;
  }
  // Clockwise on the screen: top edge, right edge, bottom edge, left edge.
  MoveTo({left + rx, top});
  LineTo({right - rx, top});
  // Each corner is a quarter of an ellipse in its own box of 2 * rx by 2 * ry. This one runs from
  // its top (pi/2) to its right end (0).
  AddArc(right - 2 * rx, top, right, top + 2 * ry, kHalfPi, -kHalfPi, true);
  LineTo({right, bottom - ry});
  AddArc(right - 2 * rx, bottom - 2 * ry, right, bottom, 0, -kHalfPi, true);
  LineTo({left + rx, bottom});
  AddArc(left, bottom - 2 * ry, left + 2 * rx, bottom, -kHalfPi, -kHalfPi, true);
  LineTo({left, top + ry});
  AddArc(left, top, left + 2 * rx, top + 2 * ry, std::numbers::pi, -kHalfPi, true);
  CloseFigure();
}

void TPathData::AddArc(double left, double top, double right, double bottom, double startAngle,
                       double sweep, bool connect) {
  // An angle that is no number draws nothing. A sweep of more than a turn
  // draws the ellipse again; one turn and what is left over show the same
  // and end at the same place, in at most eight segments.
  if (!std::isfinite(startAngle) || !std::isfinite(sweep)) return;
  constexpr double kTurn = 2 * std::numbers::pi;
  if (std::abs(sweep) > kTurn) {
    // A sweep of 5 pi becomes 2 pi + pi = 3 pi, six segments, with its sign kept.
    sweep = std::copysign(kTurn + std::fmod(std::abs(sweep), kTurn), sweep);
  }
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
  // Angles run counter-clockwise on the screen, where y grows downwards.
  auto at = [&](double a) { return TPointF{cx + rx * std::cos(a), cy - ry * std::sin(a)}; };
  // The derivative of the point by the angle; its length sets the scale of the Bezier handles.
  auto tangent = [&](double a) { return TPointF{-rx * std::sin(a), -ry * std::cos(a)}; };
  const TPointF start = at(startAngle);
  if (connect && FFigureOpen) {
    LineTo(start);
  } else {
    MoveTo(start);
  }
  // The small slack keeps rounding in an exact number of quarter turns from adding a segment; a
  // zero sweep still makes one.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / kHalfPi - 1e-9)));
  const double step = sweep / segments;
  // Handle length for a circular arc, about 0.5523 for a quarter turn. It is negative for a
  // negative step, so both directions share the same formulas.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = startAngle;
  for (int s = 0; s < segments; ++s) {
    const double b = a + step;
    const TPointF p0 = at(a), p3 = at(b), t0 = tangent(a), t3 = tangent(b);
    BezierTo({p0.x + k * t0.x, p0.y + k * t0.y}, {p3.x - k * t3.x, p3.y - k * t3.y}, p3);
    a = b;
  }
}

void TPathData::ToRegion(int fillMode, TRegionData& out) const {
  // Rows are sampled at whole y; keep within the 32-bit pixel range.
  constexpr LONG kLimit = 1 << 30;
  ToRegion(fillMode, out, RECT{-kLimit, -kLimit, kLimit, kLimit});
}

void TPathData::ToRegion(int fillMode, TRegionData& out, const RECT& within) const {
  out.Clear();
  TPathData flat = *this;
  flat.Flatten();
  struct TEdge {
    double X0, Y0, X1, Y1;
    int Direction;
  };
  std::vector<TEdge> edges;
  const std::vector<TPointF>& pts = flat.FPoints;
  size_t figureStart = 0;
  auto addEdge = [&](TPointF a, TPointF b) {
    // An edge from or to a point beyond the range of numbers bounds nothing.
    if (a.y == b.y || !std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
        !std::isfinite(b.y)) {
      // Horizontal edges go too, as the half-open row test below could never pick them.
      return;
    }
    // Edges are stored from top to bottom; Direction remembers the original sense for the winding
    // count.
    if (a.y < b.y) {
      edges.push_back({a.x, a.y, b.x, b.y, 1});
    } else {
      edges.push_back({b.x, b.y, a.x, a.y, -1});
    }
  };
  for (size_t i = 0; i < pts.size(); ++i) {
    const bool figureEnds =
        i + 1 == pts.size() || (flat.FTypes[i + 1] & ~PT_CLOSEFIGURE) == PT_MOVETO;
    if (i > figureStart) addEdge(pts[i - 1], pts[i]);
    if (figureEnds) {
      addEdge(pts[i], pts[figureStart]);
      figureStart = i + 1;
    }
  }
  if (edges.empty()) return;
  double minY = edges.front().Y0, maxY = edges.front().Y1;
  for (const TEdge& e : edges) {
    minY = std::min(minY, e.Y0);
    maxY = std::max(maxY, e.Y1);
  }
  const double left = within.left, right = within.right;
  // Clamped before the cast so that the value fits. A figure from y = 1.5 to 4 covers rows 2 and
  // 3.
  const int32_t firstRow =
      static_cast<int32_t>(std::ceil(std::clamp<double>(minY, within.top, within.bottom)));
  const int32_t endRow =
      static_cast<int32_t>(std::ceil(std::clamp<double>(maxY, within.top, within.bottom)));
  struct TCrossing {
    double X;
    int Direction;
  };
  std::vector<TCrossing> crossings;
  std::vector<int32_t> spans;
  for (int32_t y = firstRow; y < endRow; ++y) {
    crossings.clear();
    for (const TEdge& e : edges) {
      // The lower end is left out, so a vertex shared by two edges running the same way counts
      // once.
      if (e.Y0 <= y && y < e.Y1) {
        double x = e.X0 + (y - e.Y0) * (e.X1 - e.X0) / (e.Y1 - e.Y0);
        if (!std::isfinite(x)) {
          // The ends' difference left the range of numbers (an edge
          // reaching far out): weigh the ends instead.
          const double t = (y - e.Y0) / (e.Y1 - e.Y0);
          x = e.X0 * (1 - t) + e.X1 * t;
        }
        crossings.push_back({x, e.Direction});
      }
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const TCrossing& a, const TCrossing& b) { return a.X < b.X; });
    spans.clear();
    int winding = 0;
    for (size_t k = 0; k + 1 < crossings.size(); ++k) {
      winding += crossings[k].Direction;
      // For two nested squares of the same direction the winding runs 1, 2, 1, 0 and everything is
      // filled, while ALTERNATE leaves the inner square as a hole.
      const bool inside = fillMode == WINDING ? winding != 0 : (k % 2) == 0;
      if (!inside) continue;
      // Rounding both ends up gives the half-open pixel rule: crossings at 2.3 and 5 yield pixels
      // 3 and 4.
      const int32_t from = static_cast<int32_t>(std::ceil(std::clamp(crossings[k].X, left, right)));
      const int32_t to =
          static_cast<int32_t>(std::ceil(std::clamp(crossings[k + 1].X, left, right)));
      if (from >= to) continue;
      // Touching spans are merged, so the band gets separate spans in rising order. The size
      // passed on counts coordinates, two per span.
      if (!spans.empty() && spans.back() >= from) {
        spans.back() = std::max(spans.back(), to);
      } else {
        spans.insert(spans.end(), {from, to});
      }
    }
    out.AppendBand(y, y + 1, spans.data(), spans.size());
  }
}
