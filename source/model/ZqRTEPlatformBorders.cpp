#include "source/model/ZqRTEPlatformBorders.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/rtl/sysmath.h"

namespace {

// Base widths in twips by line type; a drawn line of types 2..28 is at
// least twice as wide.
constexpr std::array<int32_t, ZqBorderLineTypeCount> kBaseWidth = {
    10, 0,  60, 30, 30, 10, 10, 2,   5,  10,  10,  10, 5,  50, 40,
    40, 40, 60, 60, 70, 90, 90, 110, 60, 100, 100, 40, 40, 10};

// Dash patterns in units of the line's thickness: a gap first, then mark
// and gap alternating.
constexpr int32_t kDotted[] = {1, 1, 1, 1};
constexpr int32_t kDashed[] = {2, 3, 2, 3};
constexpr int32_t kDotDash[] = {1, 1, 2, 3, 2};
constexpr int32_t kDotDotDash[] = {1, 1, 1, 1, 2, 3, 2};

int32_t TwipsToPixels(int32_t twips, int32_t pixelsPerInch) {
  return MulDiv(twips, pixelsPerInch, 1440);
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Puts the canvas's brush colour and style back however drawing ends.
class TBrushKeeper {
public:
  explicit TBrushKeeper(TCanvas& canvas)
      : FCanvas(canvas), FColor(canvas.Brush().Color()), FStyle(canvas.Brush().Style()) {}
  ~TBrushKeeper() {
    FCanvas.Brush().SetColor(FColor);
    FCanvas.Brush().SetStyle(FStyle);
  }
  TBrushKeeper(const TBrushKeeper&) = delete;
  TBrushKeeper& operator=(const TBrushKeeper&) = delete;

private:
  TCanvas& FCanvas;
  TColor FColor;
  TBrushStyle FStyle;
};

// Fills with a solid brush of the colour and outlines with one-pixel pen
// lines of the same colour, so that thin bands survive devices that drop
// fills narrower than a pixel.
class TLinePainter {
public:
  TLinePainter(TCanvas& canvas, TColor color) : FCanvas(canvas), FColor(color) {
    FCanvas.Brush().SetStyle(bsSolid);
    FCanvas.Brush().SetColor(color);
    FCanvas.Pen().SetStyle(psSolid);
    FCanvas.Pen().SetWidth(0);
    FCanvas.Pen().SetColor(color);
  }

  void Fill(const RECT& r) {
    if (!IsEmpty(r)) FCanvas.FillRect(r);
  }
  void Fill(const RECT& r, TColor color) {
    FCanvas.Brush().SetColor(color);
    Fill(r);
    FCanvas.Brush().SetColor(FColor);
  }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    FCanvas.MoveTo(x1, y1);
    FCanvas.LineTo(x2, y2);
  }
  TCanvas& Canvas() { return FCanvas; }

private:
  TCanvas& FCanvas;
  TColor FColor;
};

// Marks of the pattern along the longer side of r, the thickness across
// being the unit. Positions count from coordinate 0 so that the dashes of
// neighbouring lines stay in step.
void FillDashes(TLinePainter& painter, const RECT& r, std::span<const int32_t> pattern) {
  const int64_t width = int64_t{r.right} - r.left, height = int64_t{r.bottom} - r.top;
  const bool horizontal = width >= height;
  const int64_t unit = horizontal ? height : width;
  if (unit <= 0) return;
  const int64_t start = horizontal ? r.left : r.top;
  const int64_t end = horizontal ? r.right : r.bottom;
  int64_t sum = 0;
  for (int32_t entry : pattern) sum += entry;
  // Two rounds of the pattern bring gaps and marks back to where they
  // started even when it has an odd number of entries; begin at the last
  // such point before the line.
  const int64_t period = 2 * sum * unit;
  int64_t position = start / period * period;
  if (position > start) position -= period;
  size_t index = 0;
  bool mark = false;
  while (position < end) {
    const int64_t next = position + pattern[index] * unit;
    if (mark && next > start) {
      const auto from = static_cast<int32_t>(std::max(position, start));
      const auto to = static_cast<int32_t>(std::min(next, end));
      painter.Fill(horizontal ? RECT{from, r.top, to, r.bottom} : RECT{r.left, from, r.right, to});
    }
    position = next;
    mark = !mark;
    index = (index + 1) % pattern.size();
  }
}

struct TBands {
  int32_t a;  // first band: top or left
  int32_t g;  // between the bands
  int32_t c;  // second band: bottom or right
};

bool TwoBandType(int32_t lineType, int32_t o, TBands& bands) {
  const int32_t t = std::max(o / 3, 1), u = std::max(o / 5, 1), v = o - t - u;
  switch (lineType) {
    case 2:
      bands = {t, o - 2 * t, t};
      return true;
    case 4:
    case 13:
    case 16:
    case 19:
    case 22:
      bands = {u, o - 2 * u, u};
      return true;
    case 14:
      bands = {t, o - 2 * u, u};
      return true;
    case 15:
    case 17:
    case 18:
    case 21:
      bands = {u, v, t};
      return true;
    case 20:
      bands = {t, v, u};
      return true;
    default:
      return false;
  }
}

// Two bands with their edge lines. The inner band is shortened by the
// corner offset where a neighbouring side is drawn, so that the corners
// show two nested right angles.
void DrawTwoBands(TLinePainter& p, const RECT& r, int32_t side, const TBands& bands, bool hasLeft,
                  bool hasTop, bool hasRight, bool hasBottom, bool keepLeftLong,
                  bool keepRightLong) {
  const int32_t k = bands.a + bands.g;
  switch (side) {
    case ZqBorderSideTop: {
      const RECT outer{r.left, r.top, r.right, r.top + bands.a};
      const RECT inner{r.left + (hasLeft ? k : 0), r.bottom - bands.c, r.right - (hasRight ? k : 0),
                       r.bottom};
      if (!IsEmpty(outer)) {
        p.Fill(outer);
        p.Line(outer.left, outer.top, outer.right, outer.top);
      }
      if (!IsEmpty(inner)) {
        p.Fill(inner);
        p.Line(inner.left, inner.top, inner.right, inner.top);
      }
      break;
    }
    case ZqBorderSideBottom: {
      const RECT outer{r.left, r.bottom - bands.c, r.right, r.bottom};
      const RECT inner{r.left + (hasLeft && !keepLeftLong ? k : 0), r.top,
                       r.right - (hasRight && !keepRightLong ? k : 0), r.top + bands.a};
      if (!IsEmpty(outer)) {
        p.Fill(outer);
        p.Line(outer.left, outer.top, outer.right, outer.top);
      }
      if (!IsEmpty(inner)) {
        p.Fill(inner);
        p.Line(inner.left, inner.bottom, inner.right, inner.bottom);
      }
      break;
    }
    case ZqBorderSideLeft: {
      const RECT outer{r.left, r.top, r.left + bands.a, r.bottom};
      const RECT inner{r.right - bands.c, r.top + (hasTop ? k : 0), r.right,
                       r.bottom - (hasBottom ? k + 1 : 0)};
      if (!IsEmpty(outer)) {
        p.Fill(outer);
        p.Line(outer.left, outer.top, outer.left, outer.bottom);
      }
      if (!IsEmpty(inner)) {
        p.Fill(inner);
        p.Line(inner.left, inner.top, inner.left, inner.bottom);
      }
      break;
    }
    case ZqBorderSideRight: {
      const RECT outer{r.right - bands.c, r.top, r.right, r.bottom};
      const RECT inner{r.left, r.top + (hasTop ? k : 0), r.left + bands.a,
                       r.bottom - (hasBottom ? k + 1 : 0)};
      if (!IsEmpty(outer)) {
        p.Fill(outer);
        p.Line(outer.right - 1, outer.top, outer.right - 1, outer.bottom);
      }
      if (!IsEmpty(inner)) {
        p.Fill(inner);
        p.Line(inner.left, inner.top, inner.left, inner.bottom);
      }
      break;
    }
  }
}

}  // namespace

int32_t BorderTypeWidth(int32_t lineType, int32_t width) {
  if (lineType == 1) return 0;
  if (lineType >= 2 && lineType < ZqBorderLineTypeCount)
    return std::max(width, 2 * kBaseWidth[lineType]);
  return width;
}

void DrawBorderLine(TCanvas& canvas, bool thin, int32_t lineType, int32_t width,
                    int32_t xPixelsPerInch, int32_t yPixelsPerInch, TColor color, int32_t x,
                    int32_t y, int32_t boxWidth, int32_t boxHeight, int32_t side, bool hasLeft,
                    bool hasTop, bool hasRight, bool hasBottom, bool keepLeftLong,
                    bool keepRightLong) {
  if (lineType == 1 || side < ZqBorderSideLeft || side > ZqBorderSideBottom) return;
  if (lineType == 7) {
    lineType = 0;
    width = 0;
  }
  const int32_t right = x + boxWidth, bottom = y + boxHeight;

  if (width <= 15 && (lineType == 0 || lineType == 5)) {
    TPen& pen = canvas.Pen();
    pen.SetColor(color);
    pen.SetStyle(lineType == 5 ? psDot : psSolid);
    pen.SetWidth(thin && lineType == 0 ? 0 : std::max(TwipsToPixels(width, xPixelsPerInch), 0));
    switch (side) {
      case ZqBorderSideLeft:
        canvas.MoveTo(x, y);
        canvas.LineTo(x, bottom);
        break;
      case ZqBorderSideTop:
        canvas.MoveTo(x, y);
        canvas.LineTo(right, y);
        break;
      case ZqBorderSideRight:
        canvas.MoveTo(right, y);
        canvas.LineTo(right, bottom);
        break;
      default:
        canvas.MoveTo(x, bottom);
        canvas.LineTo(right, bottom);
        break;
    }
    pen.SetStyle(psSolid);
    return;
  }

  const bool vertical = side == ZqBorderSideLeft || side == ZqBorderSideRight;
  const int32_t o =
      TwipsToPixels(BorderTypeWidth(lineType, width), vertical ? xPixelsPerInch : yPixelsPerInch);
  // A solid line narrower than a pixel still shows as its centre line;
  // every other kind has nothing to fill.
  if (o <= 0 && lineType != 0) return;
  const int32_t thickness = std::max(o, 0);

  // The line lies inside the box, its outer pixels on the box's edge (the
  // column of Right, the row of Bottom for those sides), as a one-pixel
  // line along that edge would.
  RECT r;
  switch (side) {
    case ZqBorderSideLeft:
      r = {x, y, x + thickness, bottom};
      break;
    case ZqBorderSideTop:
      r = {x, y, right, y + thickness};
      break;
    case ZqBorderSideRight:
      r = {right - thickness + 1, y, right + 1, bottom};
      break;
    default:
      r = {x, bottom - thickness + 1, right, bottom + 1};
      break;
  }

  TBrushKeeper keepBrush(canvas);
  TLinePainter p(canvas, color);
  TBands bands;
  if (lineType == 0) {
    p.Fill(r);
    if (vertical) {
      const int32_t middle = (r.left + r.right) / 2;
      p.Line(middle, r.top, middle, r.bottom);
    } else {
      const int32_t middle = (r.top + r.bottom) / 2;
      p.Line(r.left, middle, r.right, middle);
    }
  } else if (lineType == 3) {
    const int32_t w = o / 2;
    switch (side) {
      case ZqBorderSideTop:
        p.Fill({r.left, r.top, r.right, r.top + w});
        break;
      case ZqBorderSideLeft:
        p.Fill({r.left, r.top, r.left + w, r.bottom});
        break;
      case ZqBorderSideBottom:
        p.Fill(r);
        p.Fill({r.left + w, r.bottom, r.right + w, r.bottom + 2 * w}, clBtnShadow);
        break;
      default:
        p.Fill(r);
        p.Fill({r.right - 1, r.top + (hasTop ? 2 * w : 0), r.right - 1 + w, r.bottom}, clBtnShadow);
        break;
    }
  } else if (lineType == 5) {
    FillDashes(p, r, kDotted);
  } else if (lineType == 6) {
    FillDashes(p, r, kDashed);
  } else if (lineType == 10) {
    FillDashes(p, r, kDotDash);
  } else if (lineType == 11) {
    FillDashes(p, r, kDotDotDash);
  } else if (TwoBandType(lineType, o, bands)) {
    DrawTwoBands(p, r, side, bands, hasLeft, hasTop, hasRight, hasBottom, keepLeftLong,
                 keepRightLong);
  } else {
    p.Fill(r);
  }
}

void DrawObjectFrame(TCanvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                     const TZqTextObjFrames& frames, int32_t resolution, TColor color,
                     bool outside) {
  int32_t points = 0;
  if (frames.Contains(zqframe1pt) && frames.Contains(zqframe2pt)) {
    points = 3;
  } else if (frames.Contains(zqframe1pt)) {
    points = 1;
  } else if (frames.Contains(zqframe2pt)) {
    points = 2;
  }
  const int32_t w = std::max(MulDiv(resolution, points, 72), 0);
  TPen& pen = canvas.Pen();

  if (frames.Contains(zqframeShadow)) {
    pen.SetStyle(psSolid);
    pen.SetWidth(w);
    pen.SetColor(clBtnShadow);
    const int32_t f = outside ? w : -(w / 2);
    canvas.MoveTo(x + width + f, y + w);
    canvas.LineTo(x + width + f, y + height + f);
    canvas.LineTo(x + w, y + height + f);
  }
  if (frames.Contains(zqframeFine) || frames.Contains(zqframe1pt) || frames.Contains(zqframe2pt)) {
    pen.SetStyle(psSolid);
    pen.SetWidth(w);
    pen.SetColor(color);
    canvas.Brush().SetStyle(bsClear);
    const int32_t e = outside ? (w == 0 ? 1 : w / 2) : -(w / 2);
    canvas.Rectangle(x - e, y - e, x + width + e - 1, y + height + e - 1);
  }
  if (frames.Contains(zqframeCrossedOut)) {
    pen.SetStyle(psSolid);
    pen.SetWidth(w == 0 ? std::max(MulDiv(resolution, 1, 72), 0) : w);
    pen.SetColor(color);
    canvas.Brush().SetStyle(bsClear);
    canvas.MoveTo(x, y);
    canvas.LineTo(x + width, y + height);
    canvas.MoveTo(x, y + height);
    canvas.LineTo(x + width, y);
  }
  pen.SetWidth(0);
}
