// Outlines of figures: move, line and cubic Bezier segments with closing
// marks, in the point-and-type form of GetPath. A device context builds
// its drawing outlines and the path bracket (BeginPath..EndPath) in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/dc_matrix.h"
#include "platform/gdi/dc_types.h"
#include "platform/gdi/region.h"

class TPathData {
public:
  // Empties the path; the next segment begins a figure of its own.
  void Clear() {
    FPoints.clear();
    FTypes.clear();
    FFigureOpen = false;
  }
  bool IsEmpty() const { return FPoints.empty(); }
  size_t Count() const { return FPoints.size(); }
  const std::vector<TPointF>& Points() const { return FPoints; }
  const std::vector<BYTE>& Types() const { return FTypes; }

  void MoveTo(TPointF p);
  // Starts a figure at the current point when the path has none.
  void LineTo(TPointF p);
  void BezierTo(TPointF c1, TPointF c2, TPointF p);
  // Marks the last point as closing its figure.
  void CloseFigure();
  // Appends every point of another path; an empty one changes nothing.
  void Append(const TPathData& other);

  // The last point, or (0, 0) when empty.
  TPointF LastPoint() const { return FPoints.empty() ? TPointF{} : FPoints.back(); }
  bool HasOpenFigure() const { return FFigureOpen; }

  void Transform(const TAffine& m);
  // Replaces the Bezier segments with line segments no farther than
  // tolerance from the curve.
  void Flatten(double tolerance = 0.25);
  // The pixels inside the path under the fill mode (ALTERNATE or WINDING):
  // pixel (x, y) belongs when the point (x, y) lies inside; points on a left
  // or top edge count as inside, on a right or bottom edge as outside.
  // Open figures are closed for this. With within, only the pixels inside
  // that rectangle (a device's bounds) are made, so the work follows what
  // can be seen rather than how far the path reaches.
  void ToRegion(int fillMode, TRegionData& out) const;
  void ToRegion(int fillMode, TRegionData& out, const RECT& within) const;
  // Bounding box of the points (control points included).
  void Bounds(TPointF& low, TPointF& high) const;

  // Shape builders. Ellipses and arcs become four or fewer Bezier segments
  // per quarter turn. Angles in radians, counter-clockwise on screen (y
  // down) when clockwise is false.
  void AddRectangle(double left, double top, double right, double bottom);
  void AddEllipse(double left, double top, double right, double bottom);
  void AddRoundRect(double left, double top, double right, double bottom, double cornerWidth,
                    double cornerHeight);
  // The part of the ellipse inside the box from startAngle sweeping by
  // sweep; connect chooses a line from the current point to its start.
  void AddArc(double left, double top, double right, double bottom, double startAngle, double sweep,
              bool connect);

private:
  std::vector<TPointF> FPoints;
  std::vector<BYTE> FTypes;
  bool FFigureOpen = false;
};
