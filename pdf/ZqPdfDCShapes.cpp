// The content device's drawing: pen and brush state, lines, curves,
// polygons, rectangles, ellipses, arcs, chords and pies, path brackets
// with stroke, fill and clip, and clip rectangles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "pdf/ZqPdfDC.h"

namespace {

constexpr double kPi = std::numbers::pi;

int32_t RoundInt(double v) {
  // nearbyint sends halves to the even number in the default rounding mode: 2.5 gives 2 and 3.5
  // gives 4. The limits are tested in negated form so that a NaN fails the first test and gives
  // INT32_MIN instead of an undefined cast.
  v = std::nearbyint(v);
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// Smaller of the two axis scales of a matrix.
double WorldScale(const TZqXFORM& w) {
  // An axis takes the larger of its straight and its crossed entry, so a quarter turn, with eM11 =
  // 0 and eM12 = 2, still counts as scale 2. A matrix of zeros gives 0, and the callers then use
  // an inverse of 1.
  const double sx = std::max(std::fabs(double{w.eM11}), std::fabs(double{w.eM12}));
  const double sy = std::max(std::fabs(double{w.eM22}), std::fabs(double{w.eM21}));
  return std::min(sx, sy);
}

}  // namespace

// ---- Pen and brush ----

void TZqGenericPSDevice::WriteDashPattern(TZqPenStyles style, double w, double u) {
  // fUsedDashMode records whether a dash array is in force. The callers need it because the
  // lengths depend on line width and scale, so an unchanged style may still need a new array.
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  auto pattern = [&](std::initializer_list<double> v) {
    b.Append("[");
    b.AppendFloats(v, 3);
    b.Append("] 0 d ");
    fUsedDashMode = true;
  };
  switch (style) {
    case zqps_Dash: pattern({10 * u, 10 * u + w / 2}); break;
    case zqps_Dot: pattern({w / 2, 4 * w}); break;
    case zqps_DashDot: pattern({10 * u, 4 * u + w / 2, u, 4 * u + w / 2}); break;
    case zqps_DashDotDot: pattern({7 * u, 10 * u + w / 2, 1, 10 * u + w / 2, 1, 10 * u + w / 2}); break;
    case zqps_Null: break;
    default:
      b.Append("[] 0 d ");
      fUsedDashMode = false;
  }
}

// Compares the pen and brush of the DC with what was last written, puts out the differences and
// stores the new values. Code that writes such operators elsewhere must update the stored copy or
// wrap them in q and Q, or later shapes get the wrong state.
void TZqGenericPSDevice::PSWritePenAndBrush(bool stroke, bool fill,
                                            TZqPDFDeviceWorkBuffer& aBuffer) {
  TZqWriterStackVar& wd = *WrittenData();
  const TZqDCStackVar& dc = *DCData();
  if (fill || wd.fBrushIsNew) {
    const TZqBushData& brush = dc.fBrushData;
    // A hatched brush is stored as lbHatch + 1, so hatch 2 is kept as 3, and 0 is left for a plain
    // colour. An equal colour and hatch then write nothing.
    if (!(!wd.fBrushIsNew && wd.fFillColor == brush.lbColor &&
          wd.fFillStyle == brush.lbHatch + 1)) {
      if (wd.fFillStyle > 0 && wd.fBrushData.lbStyle != zqbsHatched &&
          brush.lbStyle == zqbs_Null) {
        // A negative mode ends the pattern; 0 would be a hatch style.
        PSSelectBrush(aBuffer, -1, 0, 0);
      }
      if (brush.lbStyle == zqbs_Transparent) {
        wd.fFillStyle = 3;
      } else if (brush.lbStyle == zqbs_Image && brush.lbHatch != 0) {
        wd.fFillStyle = 1;
        PSSelectBrush(aBuffer, 70000, brush.lbColor, static_cast<int32_t>(brush.lbHatch));
      } else if (brush.lbStyle == zqbsHatched) {
        wd.fFillStyle = brush.lbHatch + 1;
        PSSelectBrush(aBuffer, static_cast<int32_t>(brush.lbHatch), brush.lbColor, 0);
      } else {
        wd.fFillStyle = 0;
        aBuffer.AppendColor(brush.lbColor, FFillColor, zqsFillColor);
      }
      wd.fFillColor = brush.lbColor;
      wd.fBrushData = brush;
      wd.fBrushIsNew = false;
    }
  }
  if (stroke || wd.fPenIsNew) {
    const TZqPenData& pen = dc.fPenData;
    const bool isNew = wd.fPenIsNew;
    if (isNew || wd.fPenColor != pen.lcColor) {
      aBuffer.AppendColor(pen.lcColor, FPenColor, ZqSStrokeColor);
      wd.fPenColor = pen.lcColor;
    }
    const double scale = WorldScale(*FStack->World());
    const double inv = scale != 0 ? 1 / scale : 1;
    double w = pen.Width;
    if (isNew || w != static_cast<double>(wd.fPenWidth) || QuickZoomDivisor() != 1) {
      aBuffer.AppendFloatXY(w);
      aBuffer.Append("w ");
      wd.fPenWidth = w;
    }
    if (FFigureMode == zqsNoFigure) {
      if (isNew || wd.fPenCap != pen.lbCap) {
        // PDF numbers the caps differently: 1 becomes the projecting square (2 J), 2 the butt cap
        // (0 J), and other values the round cap (1 J).
        aBuffer.Append(pen.lbCap == 1 ? "2 J " : pen.lbCap == 2 ? "0 J " : "1 J ");
        wd.fPenCap = pen.lbCap;
      }
      if (isNew || wd.fPenJoin != pen.fPenJoin) {
        if (pen.fPenJoin == 1) {
          aBuffer.AppendFloat(dc.fPenMiterLimit);
          aBuffer.Append(" M 0 j ");
        } else {
          aBuffer.Append(pen.fPenJoin == 2 ? "2 j " : "1 j ");
        }
        wd.fPenJoin = pen.fPenJoin;
      }
    }
    if (wd.fPenStyle != pen.lbStyle || fUsedDashMode || isNew) {
      // With a width of 0 a dotted pen would give an array of two zeros, which PDF does not allow,
      // so widths below 1 use inv instead.
      if (w < 1) w = inv;
      int32_t X = 10, Y0 = 0;
      FStack->XYToDeviceNoOffset(X, Y0);
      double u = std::fabs(inv * X / 10) / 10;
      // At most one of these reductions applies: 5000 becomes 50, 20000 becomes 20 and 200000
      // becomes 20. Up to 1000, u stays as it is.
      if (u > 100000) {
        u /= 10000;
      } else if (u > 10000) {
        u /= 1000;
      } else if (u > 1000) {
        u /= 100;
      }
      WriteDashPattern(pen.lbStyle, w, u);
      wd.fPenStyle = pen.lbStyle;
    }
    wd.fPenIsNew = false;
  }
  FPathHasAttr = true;
}

void TZqGenericPSDevice::PSWriteDash() {
  TZqWriterStackVar& wd = *WrittenData();
  const TZqPenData& pen = DCData()->fPenData;
  if (wd.fPenStyle == pen.lbStyle && !fUsedDashMode) return;
  // A dash is a state operator: it cannot go inside a path being built.
  if (FNeedStrokeFill) return;
  // Widths 0 and 1 both end below 1 here and are replaced by l further down; a width of 2 or more
  // is used as it is.
  double w = pen.Width == 0 ? 0 : pen.Width == 1 ? 0.5 : pen.Width;
  const double scale = WorldScale(*FStack->World());
  const double inv = scale != 0 ? 1 / scale : 1;
  int32_t X = 10, Y0 = 0;
  FStack->XYToDeviceNoOffset(X, Y0);
  const double l = std::fabs(inv * X / 10) / 10;
  if (w < 1) w = l;
  if (FFigureMode == zqsNoFigure) WriteDashPattern(pen.lbStyle, w, l);
  wd.fPenStyle = pen.lbStyle;
}

// ---- Building blocks ----

void TZqGenericPSDevice::PSStartFigureCheck(bool stroke, bool fill) {
  // Inside a path bracket state operators may not stand between the path operators, so pen and
  // brush wait for PSPaintPath, which puts them before the path.
  if (fPathLevel < 1) PSWritePenAndBrush(stroke, fill, *FBuffer);
}

bool TZqGenericPSDevice::CheckMove() {
  PSWriteDash();
  // A path that already stands at the current position needs no m: a new one would start a
  // separate subpath and lose the join. The position is kept in logical units, so its y passes
  // through OutputY.
  if (!FNeedMoveTo) return false;
  FBuffer->AppendIntXY(FCurrentXPos);
  FBuffer->AppendIntXY(OutputY(FCurrentYPos));
  FBuffer->Append("m ");
  FNeedMoveTo = false;
  return true;
}

// Outside a bracket the shape is painted at once. Inside one it is marked as pending and collects
// with the others until the whole path is stroked, filled or clipped.
void TZqGenericPSDevice::PSFinishShape(bool stroke, bool fill) {
  FNeedStrokeFill = true;
  if (fPathLevel < 1) PSPaintPath(stroke, fill, false);
}

void TZqGenericPSDevice::PSPaintFigure() {
  const TZqDCStackVar& dc = *DCData();
  switch (FFigureMode) {
    case zqsStroke: PSPaintPath(dc.fPenData.lbStyle != zqps_Null, false, false); break;
    case zqsFill: PSPaintPath(false, dc.fBrushData.lbStyle != zqbs_Null, false); break;
    case zqsStrokeAndFill: PSPaintPath(true, true, false); break;
    case zqsIntersectClip: PSPaintPath(false, false, true); break;
    case zqsNoFigure: break;
  }
}

// Decides what is really painted, puts missing state before the path, writes the operators and
// resets the figure flags. A call with all three arguments false ends a pending path unpainted,
// with n.
void TZqGenericPSDevice::PSPaintPath(bool stroke, bool fill, bool clip) {
  const TZqDCStackVar& dc = *DCData();
  // This comes before the null pen test, so with a null pen the outline that replaces the fill is
  // dropped as well.
  if (fill && FDeviceModes.Contains(zqNeverFill)) {
    fill = false;
    stroke = true;
  }
  if (fill && (dc.fBrushData.lbColor & 0xFFFFFF) == 0xFFFFFF &&
      FDeviceModes.Contains(zqWhiteBrushIsTransparent)) {
    fill = false;
  }
  if (fill && dc.fBrushData.lbStyle == zqbs_Null) fill = false;
  if (stroke && dc.fPenData.lbStyle == zqps_Null) stroke = false;
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  if (!FPathHasAttr && !FInPolyLine) {
    // State operators cannot stand between a path and its paint: the pen
    // and brush in force now go before the path built since its bracket
    // began.
    const int32_t start = FPathStartPos;
    // With a start at 100 and the end at 160, 60 bytes are taken off, pen and brush are written
    // from 100 on, and the 60 bytes follow. A start of -1 means that no position is recorded.
    if (FNeedStrokeFill && start >= 0 && start <= b.Pos()) {
      const std::string path = b.Copy(start, b.Pos() - start);
      b.Shrink(b.Pos() - start);
      PSWritePenAndBrush(stroke, fill, b);
      b.Append(path);
    } else if (!FNeedStrokeFill) {
      PSWritePenAndBrush(stroke, fill, b);
    }
  }
  FPathStartPos = -1;
  if (clip) {
    if (FDeviceModes.Contains(zqClipRectSupport)) {
      // A difference keeps what lies outside the path: the path inside a
      // large rectangle under the even-odd rule.
      if (FClipPathDIFF) {
        b.Append("-10000 -10000 20000 20000 re W* ");
      } else {
        b.Append(dc.fPolyFillWinding ? "W " : "W* ");
      }
    }
    // W takes effect with the paint operator that follows it. Setting this makes sure that n is
    // written when there is neither stroke nor fill, even if nothing was pending.
    FNeedStrokeFill = true;
    FPathHasAttr = false;
  }
  if (FInClosedPolyLine) b.Append("h ");
  if (stroke && fill) {
    b.Append(dc.fPolyFillWinding ? "b " : "b* ");
  } else if (stroke) {
    b.Append("S ");
  } else if (fill) {
    b.Append(dc.fPolyFillWinding ? "f " : "f* ");
  } else if (FNeedStrokeFill) {
    b.Append("n ");
  }
  FFigureMode = zqsNoFigure;
  FPathHasAttr = false;
  FNeedStrokeFill = false;
  // A paint operator ends the path and with it PDF's current point, so the next line must begin
  // with its own m.
  FNeedMoveTo = true;
}

// ---- Lines and curves ----

void TZqGenericPSDevice::MoveToEx(int32_t X, int32_t Y, TZqPoint* pt) {
  // The old position is handed out before it is overwritten. Nothing goes to the page here:
  // CheckMove writes the m once a line is drawn.
  if (pt != nullptr) *pt = TZqPoint{FCurrentXPos, FCurrentYPos};
  FFigureStartPointX = FCurrentXPos = X;
  FFigureStartPointY = FCurrentYPos = Y;
  FHasFigureStartPoint = true;
  FNeedMoveTo = true;
  FHasToPos = true;
}

// Outside a bracket a call makes a path of its own, with m, l and a paint operator, and the next
// one starts with m at the end point stored here. Inside a bracket the lines run on in one
// subpath.
void TZqGenericPSDevice::LineTo(int32_t X, int32_t Y) {
  PSStartGraphic(false);
  PSStartFigureCheck(true, false);
  CheckMove();
  FBuffer->AppendIntXY(X);
  FBuffer->AppendIntXY(OutputY(Y));
  FBuffer->Append("l ");
  FCurrentXPos = X;
  FCurrentYPos = Y;
  FInPolyLine = true;
  PSFinishShape(true, false);
  FInPolyLine = false;
}

// pstart and pend let a caller build one path out of several calls: state is written with the
// first and the paint operator with the last. With _to the line goes on from the current position;
// otherwise the first point gets an m and the current position is not changed.
void TZqGenericPSDevice::Polyline(const TZqPoint* lppt, uint32_t Count, bool _to, bool pstart,
                                  bool pend) {
  if (pstart) {
    PSStartGraphic(false);
    PSStartFigureCheck(true, false);
  }
  if (_to) CheckMove();
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  for (uint32_t i = 0; i < Count && lppt != nullptr; ++i) {
    b.AppendIntXY(lppt[i].X);
    b.AppendIntXY(OutputY(lppt[i].Y));
    b.Append(i == 0 && !_to ? "m " : "l ");
    if (_to) {
      FCurrentXPos = lppt[i].X;
      FCurrentYPos = lppt[i].Y;
    }
  }
  // After a plain polyline the path ends away from the stored position, so the next line must move
  // back there first.
  FNeedMoveTo = !_to;
  FHasToPos = _to;
  if (pend) {
    FInPolyLine = true;
    PSFinishShape(true, false);
    FInPolyLine = false;
  }
  FInClosedPolyLine = false;
}

void TZqGenericPSDevice::PolylineEx(const TZqPoint* lppt, uint32_t Count, bool _to,
                                    int32_t Width) {
  TZqPenData& pen = DCData()->fPenData;
  const int32_t saved = pen.Width;
  // The width is changed in the DC for this call and put back on an exception too. The written
  // copy still holds the temporary width, so the next pen output sees the difference and restores
  // it on the page.
  pen.Width = Width;
  try {
    Polyline(lppt, Count, _to, true, true);
  } catch (...) {
    DCData()->fPenData.Width = saved;
    throw;
  }
  DCData()->fPenData.Width = saved;
  FHasToPos = _to;
}

void TZqGenericPSDevice::PolyBezier(const TZqPoint* lppt, uint32_t Count, bool _to) {
  // A curve needs three points after its start, so 3 are enough from the current position and 4
  // otherwise. Surplus points are ignored: 9 points without _to give two curves, and the last two
  // are unused.
  if (lppt == nullptr || Count < (_to ? 3u : 4u)) return;
  PSStartGraphic(false);
  PSStartFigureCheck(true, false);
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  uint32_t i = 0;
  if (!_to) {
    b.AppendIntXY(lppt[0].X);
    b.AppendIntXY(OutputY(lppt[0].Y));
    b.Append("m ");
    i = 1;
  } else {
    CheckMove();
  }
  for (; i + 3 <= Count; i += 3) {
    for (uint32_t j = i; j < i + 3; ++j) {
      b.AppendIntXY(lppt[j].X);
      b.AppendIntXY(OutputY(lppt[j].Y));
    }
    b.Append("c ");
    if (_to) {
      FCurrentXPos = lppt[i + 2].X;
      FCurrentYPos = lppt[i + 2].Y;
    }
  }
  PSFinishShape(true, false);
}

// Turns a list of points with GDI type bytes into path operators and tells whether a line or curve
// was written. A y of the list is subtracted from oy, so a negative sy makes it count upwards.
bool TZqGenericPSDevice::AppendPointListPath(const TZqPoint* pPt, const uint8_t* pTypes,
                                             int32_t Count, float ox, float oy, float sx,
                                             float sy) {
  if (pPt == nullptr || pTypes == nullptr) return false;
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  bool drew = false;
  double startX = 0, startY = 0;
  auto put = [&](const TZqPoint& p) {
    b.AppendFloatXY(ox + double{sx} * p.X);
    b.AppendFloatXY(oy - double{sy} * p.Y);
  };
  int32_t i = 0;
  while (i < Count) {
    const uint8_t type = pTypes[i];
    const TZqPoint* last = nullptr;
    // The low bit is the close flag and is masked off: 6 is a move, 2 a line and 4 a curve.
    switch (type & ~1) {
      case 6:
        put(pPt[i]);
        b.Append("m ");
        startX = ox + double{sx} * pPt[i].X;
        startY = oy - double{sy} * pPt[i].Y;
        last = &pPt[i];
        ++i;
        break;
      case 2:
        put(pPt[i]);
        b.Append("l ");
        drew = true;
        last = &pPt[i];
        ++i;
        break;
      case 4:
        // A curve uses three entries. A list that breaks off inside one ends here, and what was
        // written before it stays.
        if (i + 3 > Count) return drew;
        for (int32_t j = i; j < i + 3; ++j) put(pPt[j]);
        b.Append("c ");
        drew = true;
        last = &pPt[i + 2];
        i += 3;
        break;
      default: return drew;
    }
    // The close bit of the last point of a segment closes the figure.
    if ((pTypes[i - 1] & 1) != 0) {
      b.AppendFloatXY(startX);
      b.AppendFloatXY(startY);
      b.Append("l h ");
    }
    (void)last;
  }
  return drew;
}

void TZqGenericPSDevice::PolyDraw(const TZqPoint* pPt, const uint8_t* pTypes, int32_t Count) {
  if (pPt == nullptr || pTypes == nullptr || Count <= 0) return;
  PSStartGraphic(false);
  // Mapped like every other operation: y through the page offset.
  const bool up = FStack->fBottomUpY;
  const bool bracket = fPathLevel >= 1;
  if (!bracket) PSStartFigureCheck(true, false);
  // With an offset of 800, y = 100 goes to 700, or to 900 in bottom-up mode, where the scale of -1
  // turns the subtraction into an addition.
  const bool drew = AppendPointListPath(pPt, pTypes, Count, 0, static_cast<float>(CoordinateYOff),
                                        1, up ? -1.0f : 1.0f);
  FCurrentXPos = pPt[Count - 1].X;
  FCurrentYPos = pPt[Count - 1].Y;
  FHasToPos = true;
  FNeedMoveTo = true;
  if (bracket) {
    // Segments drawn earlier in the bracket must stay pending even if this list held nothing but
    // moves.
    FNeedStrokeFill = FNeedStrokeFill || drew;
  } else if (drew) {
    // Outside a path bracket the points are drawn with the pen.
    PSFinishShape(true, false);
  } else {
    // No line or curve was written. The n ends a path that moves alone have opened, so that state
    // operators may follow again.
    FNeedStrokeFill = true;
    PSPaintPath(false, false, false);
  }
}

void TZqGenericPSDevice::Polygon(const TZqPoint* lppt, uint32_t Count) {
  if (lppt == nullptr || Count == 0) return;
  PSStartGraphic(false);
  const bool fill = !DCData()->fDontFillPolygon;
  PSStartFigureCheck(true, fill);
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  for (uint32_t i = 0; i < Count; ++i) {
    b.AppendIntXY(lppt[i].X);
    b.AppendIntXY(OutputY(lppt[i].Y));
    b.Append(i == 0 ? "m " : "l ");
  }
  // h joins the last edge to the first. In a bracket a plain line returns to the first point
  // instead, and the subpath stays open.
  if (fPathLevel >= 1) {
    b.AppendIntXY(lppt[0].X);
    b.AppendIntXY(OutputY(lppt[0].Y));
    b.Append("l ");
  } else {
    b.Append(" h ");
  }
  PSFinishShape(true, fill);
  FHasToPos = false;
}

void TZqGenericPSDevice::PolyPolyline(const TZqPoint*, const int32_t*, uint32_t) {}
void TZqGenericPSDevice::PolyPolygon(const TZqPoint*, const int32_t*, uint32_t) {}

void TZqGenericPSDevice::SetPixelV(int32_t X, int32_t Y, TColor) {
  // The pixel is a line from a point to itself. PDF shows a stroke of no length with round caps,
  // as a dot as wide as the pen.
  PSStartGraphic(false);
  PSStartFigureCheck(true, false);
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  b.AppendIntXY(X);
  b.AppendIntXY(OutputY(Y));
  b.Append("m ");
  b.AppendIntXY(X);
  b.AppendIntXY(OutputY(Y));
  b.Append("l ");
  FNeedMoveTo = true;
  FHasToPos = false;
  PSFinishShape(true, false);
}

// ---- Rectangles ----

void TZqGenericPSDevice::Rectangle(int32_t X, int32_t Y, int32_t x1, int32_t y1) {
  PSStartGraphic(false);
  PSStartFigureCheck(true, true);
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  b.AppendIntXY(X);
  b.AppendIntXY(OutputY(Y));
  b.AppendIntXY(static_cast<int32_t>(std::clamp<int64_t>(int64_t{x1} - X, INT32_MIN, INT32_MAX)));
  // The page's y grows upwards. From Y = 10 to y1 = 30 the height is -20 normally and 20 in
  // bottom-up mode. Taking the difference in 64 bits avoids an overflow before the limits are
  // applied.
  const int64_t h = FStack->fBottomUpY ? int64_t{y1} - Y : int64_t{Y} - y1;
  b.AppendIntXY(static_cast<int32_t>(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX)));
  b.Append("re ");
  FInPolyLine = true;
  PSFinishShape(true, true);
  FInPolyLine = false;
}

void TZqGenericPSDevice::FillRect(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Color) {
  if ((Color & 0xFFFFFF) == 0xFFFFFF && (Color >> 24) == 0 &&
      FDeviceModes.Contains(zqWhiteBrushIsTransparent)) {
    return;
  }
  PSStartGraphic(false);
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  // q and Q keep the colour local to this fill. The stored pen and brush state therefore still
  // matches the page and needs no update here.
  b.Append("q ");
  const TZqBushData& brush = DCData()->fBrushData;
  if (brush.lbStyle == zqbs_Image && brush.lbHatch != 0) {
    PSSelectBrush(b, 70000, brush.lbColor, static_cast<int32_t>(brush.lbHatch));
  } else if (brush.lbStyle == zqbsHatched) {
    PSSelectBrush(b, static_cast<int32_t>(brush.lbHatch), Color, 0);
  } else {
    b.AppendColor(Color, FFillColor, zqsFillColor);
  }
  b.AppendIntXY(X);
  b.AppendIntXY(OutputY(Y));
  b.AppendIntXY(W);
  b.AppendIntXY(FStack->fBottomUpY ? H : (H == INT32_MIN ? INT32_MAX : -H));
  b.Append("re f Q ");
}

// Paints with the plain colour and ignores the pattern of the brush, unlike FillRect.
void TZqGenericPSDevice::FillRectF(float X, float Y, float W, float H, TColor Color) {
  if ((Color & 0xFFFFFF) == 0xFFFFFF && (Color >> 24) == 0 &&
      FDeviceModes.Contains(zqWhiteBrushIsTransparent)) {
    return;
  }
  PSStartGraphic(false);
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  b.Append("q ");
  b.AppendColor(Color, FFillColor, zqsFillColor);
  b.AppendFloatXY(X);
  b.AppendFloatXY(OutputYF(Y));
  b.AppendFloatXY(W);
  b.AppendFloatXY(FStack->fBottomUpY ? H : -H);
  b.Append("re f Q ");
}

void TZqGenericPSDevice::RoundRect(int32_t X, int32_t Y, int32_t x1, int32_t y1, int32_t Width,
                                   int32_t height) {
  PSStartGraphic(false);
  PSStartFigureCheck(true, true);
  // The curve at a corner starts 2 * W from it and has its control points at W, halfway. Width 20
  // gives W = 5 and a start 10 units in; whole-number division makes Width 10 use 2 and 4.
  const int64_t W = Width / 4, H = height / 4, rx = 2 * W;
  const int64_t Y0 = OutputY(Y), Y1 = OutputY(y1), x = X, xr = x1;
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  auto put = [&](std::initializer_list<int64_t> v, const char* op) {
    for (int64_t n : v) b.AppendIntXY(static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)));
    b.Append(op);
  };
  put({x + rx, Y0}, "m ");
  put({xr - rx, Y0}, "l ");
  put({xr - W, Y0, xr, Y0 - H, xr, Y0 - 2 * H}, "c ");
  put({xr, Y1 + 2 * H}, "l ");
  put({xr, Y1 + H, xr - W, Y1, xr - 2 * W, Y1}, "c ");
  put({x + rx, Y1}, "l ");
  put({x + W, Y1, x, Y1 + H, x, Y1 + 2 * H}, "c ");
  put({x, Y0 - 2 * H}, "l ");
  put({x, Y0 - H, x + W, Y0, x + rx, Y0}, "c ");
  FNeedMoveTo = true;
  FHasToPos = false;
  PSFinishShape(true, true);
}

// ---- Ellipses and arcs ----

void TZqGenericPSDevice::ArcToBezier(std::vector<double>& pts, double cx, double cy, double rx,
                                     double ry, double b, double a) {
  if (rx <= 0) rx = 0.001;
  if (ry <= 0) ry = 0.001;
  const double g = a / 2;
  // For a quarter turn g is 45 degrees: cg and sg are 0.7071, k is 0.3905 and q is 0.3166, so the
  // control points lie at 1.0976 and plus or minus 0.3166.
  const double k = 4.0 / 3.0 * (1 - std::cos(g));
  const double sg = std::sin(g), cg = std::cos(g);
  const double q = sg - cg * k / sg;
  const double unit[4][2] = {{cg, -sg}, {cg + k, -q}, {cg + k, q}, {cg, sg}};
  const double th = b + g;
  const double ct = std::cos(th), st = std::sin(th);
  const double oy = OutputYF(static_cast<float>(cy));
  double out[8];
  for (int i = 0; i < 4; ++i) {
    const double px = unit[i][0], py = unit[i][1];
    out[2 * i] = cx + rx * (ct * px - st * py) + 0.001;
    out[2 * i + 1] = oy + ry * (st * px + ct * py) + 0.001;
  }
  for (double v : out) {
    // A sweep of 0 makes q a division of 0 by 0. The flag reports that to the caller, which must
    // clear it before a run of arcs and test it afterwards; pts gets nothing from the failed
    // piece.
    if (!std::isfinite(v)) {
      FFloatError = true;
      return;
    }
  }
  // A following arc starts where the last one ended, so its first point is left out: one arc takes
  // 8 numbers, two take 14.
  const int first = pts.empty() ? 0 : 2;
  pts.insert(pts.end(), out + first, out + 8);
}

void TZqGenericPSDevice::Ellipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool filled) {
  PSStartGraphic(false);
  PSStartFigureCheck(true, true);
  FPathHasAttr = true;
  const double cx = (static_cast<double>(x0) + x1) / 2, cy = (static_cast<double>(y0) + y1) / 2;
  // The outline stays one unit short of the box, as GDI leaves out the right and bottom edges: 0
  // to 101 gives a radius of 50.
  const double rx = (std::fabs(static_cast<double>(x0) - x1) - 1) / 2;
  const double ry = (std::fabs(static_cast<double>(y0) - y1) - 1) / 2;
  FFloatError = false;
  std::vector<double> pts;
  double left = 2 * kPi, start = 0;
  while (left > kPi / 2) {
    ArcToBezier(pts, cx, cy, rx, ry, start, kPi / 2);
    start += kPi / 2;
    left -= kPi / 2;
  }
  if (left > 0.0001) ArcToBezier(pts, cx, cy, rx, ry, start, left);
  // No path operator has been written yet, so a failed calculation leaves no broken path behind.
  if (FFloatError || pts.size() < 8) return;
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  b.AppendFloatXY(pts[0]);
  b.AppendFloatXY(pts[1]);
  b.Append("m ");
  for (size_t i = 2; i + 6 <= pts.size(); i += 6) {
    for (size_t j = i; j < i + 6; ++j) b.AppendFloatXY(pts[j]);
    b.Append("c ");
  }
  b.Append("h ");
  FNeedMoveTo = true;
  FHasToPos = false;
  PSFinishShape(true, filled);
}

int32_t TZqGenericPSDevice::PSArcPoints(std::vector<double>& pts, int32_t maxCoords, int32_t x0,
                                        int32_t y0, int32_t x1, int32_t y1, int32_t start_x,
                                        int32_t start_y, int32_t end_x, int32_t end_y,
                                        bool clockwise) {
  double rx = (std::fabs(static_cast<double>(x0) - x1) - 1) / 2;
  double ry = (std::fabs(static_cast<double>(y0) - y1) - 1) / 2;
  if (rx <= 0) rx = 0.00001;
  if (ry <= 0) ry = 0.00001;
  const double cx = (static_cast<double>(x0) + x1) / 2, cy = (static_cast<double>(y0) + y1) / 2;
  // rx and ry are crossed over to undo the stretching: with rx = 100 and ry = 50, the point 100
  // right and 50 up from the centre gives 45 degrees. The minus turns the downward y into an
  // upward one.
  auto angle = [&](double px, double py) { return std::atan2(-rx * (py - cy), ry * (px - cx)); };
  const double a0 = angle(start_x, start_y), a1 = angle(end_x, end_y);
  double from, sweep;
  if (start_x == end_x && start_y == end_y) {
    from = a1;
    sweep = 2 * kPi;
  } else {
    // The sweep has to be positive, so a clockwise arc is taken from its end back to its start.
    // With the start at 90 and the end at 0 degrees it sweeps 90; anticlockwise, the difference of
    // -90 is raised to 270.
    from = clockwise ? a1 : a0;
    sweep = clockwise ? a0 - a1 : a1 - a0;
    while (sweep <= 0) sweep += 2 * kPi;
    while (sweep > 2 * kPi) sweep -= 2 * kPi;
  }
  FFloatError = false;
  pts.clear();
  if (sweep < kPi / 2) {
    ArcToBezier(pts, cx, cy, rx, ry, from, sweep);
  } else {
    // From 90 degrees on, the sweep is cut into three equal pieces. A whole ellipse gives three of
    // 120 degrees and 8 + 6 + 6 = 20 numbers, which fits the limits of 50 and 40 that DrawArc and
    // Pie pass.
    const double step = std::max(sweep / 3, kPi / 10);
    double left = sweep;
    while (left > step + 0.0001 && static_cast<int32_t>(pts.size()) + 6 <= maxCoords) {
      ArcToBezier(pts, cx, cy, rx, ry, from, step);
      from += step;
      left -= step;
    }
    if (left > 0.0001 && static_cast<int32_t>(pts.size()) + 6 <= maxCoords) {
      ArcToBezier(pts, cx, cy, rx, ry, from, left);
    }
  }
  // An empty list is the sign of failure; DrawArc and Pie draw nothing for fewer than 6 numbers.
  if (FFloatError) pts.clear();
  return static_cast<int32_t>(pts.size());
}

void TZqGenericPSDevice::DrawArc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t start_x,
                                 int32_t start_y, int32_t end_x, int32_t end_y, bool _to,
                                 bool closeChord) {
  PSStartGraphic(false);
  if (closeChord) {
    // A path still pending is ended without paint, or it would be filled together with the chord.
    if (FNeedStrokeFill && fPathLevel < 1) PSPaintPath(false, false, false);
    PSStartFigureCheck(true, true);
  } else {
    PSStartFigureCheck(true, false);
  }
  FPathHasAttr = true;
  if (_to) FHasToPos = true;
  const TZqDCStackVar& dc = *DCData();
  bool clockwise = dc.fArcDirectionClockWise;
  bool mirrored = false;
  // The two end points are mirrored about the middle of the box: in a box from 0 to 100, a y of 20
  // becomes 80. Mirroring also reverses the turn, hence the exchange of start and end.
  if (!FStack->WorldUpsideDown && dc.cMapMode == 3) {
    const int64_t cy2 = int64_t{y0} + y1;
    std::swap(start_x, end_x);
    std::swap(start_y, end_y);
    start_y = static_cast<int32_t>(std::clamp<int64_t>(cy2 - start_y, INT32_MIN, INT32_MAX));
    end_y = static_cast<int32_t>(std::clamp<int64_t>(cy2 - end_y, INT32_MIN, INT32_MAX));
    mirrored = true;
  }
  std::vector<double> pts;
  PSArcPoints(pts, 50, x0, y0, x1, y1, start_x, start_y, end_x, end_y, clockwise);
  // After mirroring, the ends are already exchanged, and clockwise points run from start to end as
  // they are.
  if (clockwise && !mirrored) {
    // Points run from the end to the start: turn them round.
    std::vector<double> rev;
    for (size_t i = pts.size(); i >= 2; i -= 2) {
      rev.push_back(pts[i - 2]);
      rev.push_back(pts[i - 1]);
    }
    pts.swap(rev);
  }
  if (pts.size() < 6) return;
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  const bool noop = dc.fROP2 == 11;
  auto put = [&](size_t i) {
    b.AppendIntXY(RoundInt(pts[i]));
    b.AppendIntXY(RoundInt(pts[i + 1]));
  };
  if (_to && FHasToPos && !closeChord) {
    // The current position is kept in logical units.
    b.AppendIntXY(FCurrentXPos);
    b.AppendIntXY(OutputY(FCurrentYPos));
    b.Append("m ");
    if (!noop) {
      put(0);
      b.Append("l ");
    }
  } else {
    put(0);
    b.Append("m ");
  }
  // Nothing is drawn for this raster operation, but the path still moves to the arc's end.
  if (noop) {
    put(pts.size() - 2);
    b.Append("m ");
  } else {
    for (size_t i = 2; i + 6 <= pts.size(); i += 6) {
      put(i);
      put(i + 2);
      put(i + 4);
      b.Append("c ");
    }
  }
  if (closeChord) b.Append("h ");
  FNeedMoveTo = true;
  if (_to) {
    FCurrentXPos = RoundInt(pts[pts.size() - 2]);
    const int32_t py = RoundInt(pts[pts.size() - 1]);
    // Back from page to logical units.
    FCurrentYPos = FStack->fBottomUpY ? RemoveYOffset(py)
                                      : static_cast<int32_t>(std::clamp<int64_t>(
                                            int64_t{CoordinateYOff} - py, INT32_MIN, INT32_MAX));
    FHasToPos = true;
    // Inside a bracket the path stands at the arc's end, so a following line can go on without an
    // m. Outside, PSPaintPath sets the flag again.
    FNeedMoveTo = false;
  } else {
    FHasToPos = false;
  }
  PSFinishShape(true, closeChord);
}

void TZqGenericPSDevice::Arc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t start_x,
                             int32_t start_y, int32_t end_x, int32_t end_y, bool _to) {
  DrawArc(x0, y0, x1, y1, start_x, start_y, end_x, end_y, _to, false);
}

void TZqGenericPSDevice::Chord(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t start_x,
                               int32_t start_y, int32_t end_x, int32_t end_y) {
  // The arc and the straight line that closes it, stroked and filled.
  DrawArc(x0, y0, x1, y1, start_x, start_y, end_x, end_y, false, true);
}

void TZqGenericPSDevice::Pie(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t start_x,
                             int32_t start_y, int32_t end_x, int32_t end_y) {
  PSStartGraphic(false);
  const int32_t cx = static_cast<int32_t>((int64_t{x0} + x1) / 2);
  const int32_t cy = OutputY(static_cast<int32_t>((int64_t{y0} + y1) / 2));
  std::vector<double> pts;
  PSArcPoints(pts, 40, x0, y0, x1, y1, start_x, start_y, end_x, end_y,
              DCData()->fArcDirectionClockWise);
  // The points are calculated before the path is begun, so a failed arc leaves no half-built
  // wedge.
  if (pts.size() < 6) return;
  if (FNeedStrokeFill && fPathLevel < 1) PSPaintPath(false, false, false);
  PSStartFigureCheck(true, true);
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  auto put = [&](size_t i) {
    b.AppendIntXY(RoundInt(pts[i]));
    b.AppendIntXY(RoundInt(pts[i + 1]));
  };
  // The wedge runs from the centre along the arc and back. Clockwise points come from the end to
  // the start and are not turned round here, as the closed outline is the same in both directions.
  b.AppendIntXY(cx);
  b.AppendIntXY(cy);
  b.Append("m ");
  put(0);
  b.Append("l ");
  for (size_t i = 2; i + 6 <= pts.size(); i += 6) {
    put(i);
    put(i + 2);
    put(i + 4);
    b.Append("c ");
  }
  b.AppendIntXY(cx);
  b.AppendIntXY(cy);
  b.Append("l ");
  FNeedMoveTo = true;
  FHasToPos = false;
  PSFinishShape(true, true);
}

void TZqGenericPSDevice::AngleArc(int32_t X, int32_t Y, int32_t radius, float StartAngle,
                                  float SweepAngle) {
  double sweep = SweepAngle * kPi / 180, start = StartAngle * kPi / 180;
  if (!std::isfinite(sweep) || !std::isfinite(start)) return;
  if (sweep < 0) sweep += 2 * kPi;
  if (sweep < 0) return;
  std::vector<double> pts;
  FFloatError = false;
  double left = sweep;
  while (left > kPi / 2 && pts.size() < 50) {
    ArcToBezier(pts, X, Y, radius, radius, start, kPi / 2);
    start += kPi / 2;
    left -= kPi / 2;
  }
  // A sweep of up to a quarter turn is drawn by this piece alone. A sweep of 0 adds no points, and
  // the test below then leaves before any output.
  if (left >= 0.0001) ArcToBezier(pts, X, Y, radius, radius, start, left);
  if (FFloatError || pts.size() < 6) return;
  PSStartGraphic(false);
  if (FNeedStrokeFill && fPathLevel < 1) PSPaintPath(false, false, false);
  PSStartFigureCheck(true, false);
  FPathHasAttr = true;
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  auto put = [&](size_t i) {
    b.AppendIntXY(RoundInt(pts[i]));
    b.AppendIntXY(RoundInt(pts[i + 1]));
  };
  // In a bracket whose path already stands at the current position the m is left out, and the line
  // to the arc's first point runs on from there.
  if (FNeedMoveTo) {
    b.AppendIntXY(FCurrentXPos);
    b.AppendIntXY(OutputY(FCurrentYPos));
    b.Append("m ");
  }
  put(0);
  b.Append("l ");
  for (size_t i = 2; i + 6 <= pts.size(); i += 6) {
    put(i);
    put(i + 2);
    put(i + 4);
    b.Append("c ");
  }
  FCurrentXPos = RoundInt(pts[pts.size() - 2]);
  const int32_t py = RoundInt(pts[pts.size() - 1]);
  FCurrentYPos = FStack->fBottomUpY ? RemoveYOffset(py)
                                    : static_cast<int32_t>(std::clamp<int64_t>(
                                          int64_t{CoordinateYOff} - py, INT32_MIN, INT32_MAX));
  FNeedMoveTo = true;
  FHasToPos = false;
  PSFinishShape(true, false);
}

// ---- Paths ----

void TZqGenericPSDevice::BeginPath(TZqPSFigureMode state) {
  PSStartGraphic(false);
  PSStartFigureCheck(true, true);
  // Pen and brush may change while the path is built, so they count as unwritten. PSPaintPath then
  // inserts the ones in force at the position saved below.
  FPathHasAttr = false;
  TZqGenericDevice::BeginPath(state);
  FPathStartPos = FBuffer->Pos();
}

void TZqGenericPSDevice::CloseFigure() {
  TZqGenericDevice::CloseFigure();
  if (FNeedStrokeFill) {
    FBuffer->Append(" h ");
    // h returns PDF's current point to the start of the figure, and the stored position has to
    // follow.
    if (FHasFigureStartPoint) {
      FCurrentXPos = FFigureStartPointX;
      FCurrentYPos = FFigureStartPointY;
    }
  }
}

void TZqGenericPSDevice::StrokeAndFillPath(bool stroke, bool fill) {
  if (FPSMode != zqsGraphic) return;
  PSPaintPath(stroke, fill, false);
  FFigureMode = zqsNoFigure;
}

void TZqGenericPSDevice::SelectClipPath(int32_t mode) {
  if (FPSMode != zqsGraphic) return;
  // Mode 4 asks for the outside of the path. The flag is set for this call alone; left on, it
  // would turn a later clip inside out.
  if (mode == 4) FClipPathDIFF = true;
  PSPaintPath(false, false, true);
  FClipPathDIFF = false;
}

void TZqGenericPSDevice::SelectClipRGN(int32_t mode, int32_t X, int32_t Y, int32_t x1,
                                       int32_t y1, int32_t Count, const void* pRects) {
  if (!FDeviceModes.Contains(zqClipRectSupport) || mode <= 0) return;
  PSStartGraphic(true);
  std::vector<TZqRect> rects;
  // The single rectangle is used with the coordinates given, while those of a list are mapped by
  // XYToDevice first. A Count of 1 uses X, Y, x1 and y1 even when pRects is given.
  const bool list = Count > 1 && pRects != nullptr;
  if (list) {
    rects.resize(static_cast<size_t>(Count));
    std::memcpy(rects.data(), pRects, rects.size() * sizeof(TZqRect));
  } else {
    rects.push_back(TZqRect{X, Y, x1, y1});
  }
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  TZqWriterStackVar& wd = *WrittenData();
  const TZqXFORM m = wd.cmWorld;
  const bool rotated = m.eM12 != 0 || m.eM21 != 0;
  for (TZqRect r : rects) {
    if (list) {
      FStack->XYToDevice(r.Left, r.Top);
      FStack->XYToDevice(r.Right, r.Bottom);
    }
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    // Ten rectangles are recorded at most. Further ones still clip the page but are not kept for
    // writing again.
    if (wd.fClip.fActiveCount < 10) {
      // Kept in the coordinates of the base level, so a return to it can
      // write the rectangle again.
      const double ax = r.Left, ay = OutputYF(static_cast<float>(r.Top));
      const double bx = r.Right, by = OutputYF(static_cast<float>(r.Bottom));
      float* c = wd.fClip.fPoints[wd.fClip.fActiveCount++];
      const double X1 = ax * m.eM11 + ay * m.eM21 + m.eDx, Y1 = ax * m.eM12 + ay * m.eM22 + m.eDy;
      const double X2 = bx * m.eM11 + by * m.eM21 + m.eDx, Y2 = bx * m.eM12 + by * m.eM22 + m.eDy;
      // Scaling by a negative factor exchanges the corners, so they are sorted again. Under
      // rotation or skew two sorted corners would not describe the rectangle: they are then kept
      // as mapped, and c[4] = 1 marks that.
      c[0] = static_cast<float>(std::min(X1, X2));
      c[1] = static_cast<float>(std::min(Y1, Y2));
      c[2] = static_cast<float>(std::max(X1, X2));
      c[3] = static_cast<float>(std::max(Y1, Y2));
      c[4] = rotated ? 1.0f : 0.0f;
      if (rotated) {
        c[0] = static_cast<float>(X1);
        c[1] = static_cast<float>(Y1);
        c[2] = static_cast<float>(X2);
        c[3] = static_cast<float>(Y2);
      }
    }
    b.AppendIntXY(r.Left);
    b.AppendIntXY(OutputY(r.Top));
    b.AppendIntXY(static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.Right} - r.Left, INT32_MIN, INT32_MAX)));
    const int64_t h = int64_t{r.Top} - r.Bottom;
    b.AppendIntXY(static_cast<int32_t>(std::clamp<int64_t>(FStack->fBottomUpY ? -h : h, INT32_MIN, INT32_MAX)));
    b.Append("re ");
  }
  // One W for all rectangles clips to their union, as the sorted corners make them wind the same
  // way and overlaps count as inside. A W after each would leave just what they share. The n ends
  // the path without painting it.
  b.Append("\nW\nn ");
}
