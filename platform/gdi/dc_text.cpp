// Text output of device contexts: glyph lookup, advances (given or the
// font's), alignment to the reference point, escapement, background and
// the underline and strike-out strokes, and glyph outlines in paths.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/text_layout.h"

// Where text goes: the transform of the text's own space (logical units,
// x along the baseline before escapement, y down) to device offsets from
// the reference point. The compatible mode keeps glyphs upright and
// unmirrored whatever the mapping; the advanced mode follows the whole
// transform.
TAffine TDeviceContext::TextToDevice() const {
  const TAffine& m = LogicalToDevice();
  if (FState.GraphicsMode == GM_COMPATIBLE) return {std::abs(m.m11), 0, 0, std::abs(m.m22), 0, 0};
  return {m.m11, m.m12, m.m21, m.m22, 0, 0};
}

void TDeviceContext::FillTextBand(const TAffine& toDevice, TPointF origin, double x0, double y0,
                                  double x1, double y1, COLORREF color, const RECT* clip) {
  const TGdiBrush brush(BS_SOLID, color, 0);
  if (toDevice.IsAxisAligned()) {
    const TPointF a = toDevice.Apply(x0, y0), b = toDevice.Apply(x1, y1);
    // Far-off bands (huge advances of a metafile) saturate at the 32-bit
    // range.
    auto pixel = [](double v) {
      const double r = std::floor(v + 0.5);
      if (!(r >= std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
      if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
      return static_cast<int32_t>(r);
    };
    RECT r{pixel(origin.x + std::min(a.x, b.x)), pixel(origin.y + std::min(a.y, b.y)),
           pixel(origin.x + std::max(a.x, b.x)), pixel(origin.y + std::max(a.y, b.y))};
    // A stroke thinner than a pixel still shows as one pixel.
    if (r.bottom == r.top) r.bottom == std::numeric_limits<int32_t>::max() ? --r.top : ++r.bottom;
    if (r.right == r.left) r.right == std::numeric_limits<int32_t>::max() ? --r.left : ++r.right;
    if (clip) {
      r = {std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
           std::min(r.bottom, clip->bottom)};
      if (r.left >= r.right || r.top >= r.bottom) return;
    }
    // Nothing outside the device is drawn.
    const RECT device = DeviceBounds();
    r = {std::max(r.left, device.left), std::max(r.top, device.top),
         std::min(r.right, device.right), std::min(r.bottom, device.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return;
    DeviceFillRect(r, brush);
    return;
  }
  TPathData& path = FScratchDevice;
  path.Clear();
  path.AddRectangle(x0, y0, x1, y1);
  path.Transform({toDevice.m11, toDevice.m12, toDevice.m21, toDevice.m22, origin.x, origin.y});
  DeviceFillPath(path, ALTERNATE, brush);
}

BOOL TDeviceContext::ExtTextOutW(int x, int y, UINT options, const RECT* rect, const char16_t* text,
                                 UINT count, const int* dx) {
  if (count > 0 && text == nullptr) return false;
  RECT clipRect{};
  bool clipped = false;
  if (rect != nullptr && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    TRegionData area;
    LogicalRectToRegion(rect->left, rect->top, rect->right, rect->bottom, area);
    clipRect = area.Bounds();
    clipped = (options & ETO_CLIPPED) != 0;
    if ((options & ETO_OPAQUE) && !FPathOpen) {
      FillDeviceRegion(area, TGdiBrush(BS_SOLID, FState.BkColor, 0));
    }
  }
  const TGdiFont* font = CurrentFont();
  if (count == 0 || font == nullptr) return true;

  const TEXTMETRICW& metrics = font->TextMetrics();

  // Glyphs, their fonts and their pen positions in the text's own space.
  TPlaceRequest request;
  request.Text = text;
  request.Count = count;
  request.GlyphIndexes = (options & ETO_GLYPH_INDEX) != 0;
  request.IgnoreLanguage = (options & ETO_IGNORELANGUAGE) != 0;
  request.RightToLeftReading = (options & ETO_RTLREADING) != 0;
  request.Dx = dx;
  request.Pairs = (options & ETO_PDY) != 0 && dx != nullptr;
  request.BreakChar = metrics.tmBreakChar;
  request.BreakExtra = FState.TextBreakExtra;
  request.BreakCount = FState.TextBreakCount;
  TPlacedText& placed = FPlacedText;
  PlaceText(*font, request, placed);
  const std::vector<uint32_t>& glyphs = placed.Glyphs;
  FGlyphOffsets.resize(glyphs.size());
  for (size_t i = 0; i < glyphs.size(); ++i) FGlyphOffsets[i] = {placed.X[i], placed.Y[i]};
  const double width = placed.Width;

  // Alignment: horizontal along the baseline, vertical across it.
  const UINT align = FState.TextAlign;
  double startX = 0;
  if ((align & TA_CENTER) == TA_CENTER) {
    startX = -width / 2;
  } else if (align & TA_RIGHT) {
    startX = -width;
  }
  double baseline = 0;
  if ((align & TA_BASELINE) == TA_BASELINE) {
    baseline = 0;
  } else if (align & TA_BOTTOM) {
    baseline = -metrics.tmDescent;
  } else {
    baseline = metrics.tmAscent;
  }

  const bool updateCP = (align & TA_UPDATECP) != 0;
  const POINT reference = updateCP ? FState.CurrentPos : POINT{x, y};
  const double angle = font->LogFont().lfEscapement * std::numbers::pi / 1800;
  const double cosA = std::cos(angle), sinA = std::sin(angle);
  // Text space: x along the escapement, y down across it.
  const TAffine rotation{cosA, -sinA, sinA, cosA, 0, 0};
  const TAffine toDevice = rotation.Then(TextToDevice());
  const TPointF origin = LogicalToDevice().Apply(reference.x, reference.y);
  const bool compatible = FState.GraphicsMode == GM_COMPATIBLE;

  if (updateCP) {
    double moveX = 0;
    if ((align & TA_CENTER) == TA_CENTER) {
      moveX = 0;
    } else if (align & TA_RIGHT) {
      moveX = -width;
    } else {
      moveX = width;
    }
    // A move beyond the coordinate range (text of a damaged metafile)
    // stops at its end.
    auto movedTo = [](int32_t from, double by) {
      const double to = static_cast<double>(from) + std::round(by);
      if (!(to == to)) return from;
      return static_cast<int32_t>(
          std::clamp(to, static_cast<double>(std::numeric_limits<int32_t>::min()),
                     static_cast<double>(std::numeric_limits<int32_t>::max())));
    };
    FState.CurrentPos = {movedTo(reference.x, moveX * cosA), movedTo(reference.y, -moveX * sinA)};
  }

  // Device origins of the glyphs, for outlines and for backends that draw
  // each glyph where it stands.
  const bool origins = FPathOpen || DrawsGlyphsAtOrigins();
  FGlyphOrigins.resize(origins ? glyphs.size() : 0);
  for (size_t i = 0; i < FGlyphOrigins.size(); ++i) {
    const TPointF d =
        toDevice.ApplyLinear(startX + FGlyphOffsets[i].x, baseline + FGlyphOffsets[i].y);
    TPointF p{origin.x + d.x, origin.y + d.y};
    // Upright text sits on whole device pixels.
    if (compatible) p = {std::floor(p.x + 0.5), std::floor(p.y + 0.5)};
    FGlyphOrigins[i] = p;
  }

  const double em = font->EmSize();

  const TPointF textOrigin{origin.x + toDevice.ApplyLinear(startX, baseline).x,
                           origin.y + toDevice.ApplyLinear(startX, baseline).y};
  placed.DeviceX = textOrigin.x;
  placed.DeviceY = textOrigin.y;
  placed.M11 = toDevice.m11;
  placed.M12 = toDevice.m12;
  placed.M21 = toDevice.m21;
  placed.M22 = toDevice.m22;

  if (FPathOpen) {
    // Outlines of the glyphs, as their fonts give them in logical units.
    std::vector<TGlyphPathPoint> outline;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      if (!placed.Fonts[i]->GlyphPath(glyphs[i], outline)) continue;
      const TAffine place{toDevice.m11, toDevice.m12,       toDevice.m21,
                          toDevice.m22, FGlyphOrigins[i].x, FGlyphOrigins[i].y};
      for (const TGlyphPathPoint& step : outline) {
        switch (step.kind) {
          case TGlyphPathPoint::MoveTo:
            FPath.MoveTo(place.Apply(step.x[0], step.y[0]));
            break;
          case TGlyphPathPoint::LineTo:
            FPath.LineTo(place.Apply(step.x[0], step.y[0]));
            break;
          case TGlyphPathPoint::CubicTo:
            FPath.BezierTo(place.Apply(step.x[0], step.y[0]), place.Apply(step.x[1], step.y[1]),
                           place.Apply(step.x[2], step.y[2]));
            break;
          case TGlyphPathPoint::Close:
            FPath.CloseFigure();
            break;
        }
      }
    }
    return true;
  }

  if (FState.BkMode == OPAQUE) {
    FillTextBand(toDevice, textOrigin, 0, -metrics.tmAscent, width, metrics.tmDescent,
                 FState.BkColor, clipped ? &clipRect : nullptr);
  }

  // One device run per stretch of glyphs of one font; the offsets and the
  // width of each count from its own first glyph.
  TDeviceGlyphRun run;
  run.Color = FState.TextColor;
  run.ClipRect = clipped ? &clipRect : nullptr;
  for (size_t first = 0; first < glyphs.size();) {
    const TGdiFont* runFont = placed.Fonts[first];
    size_t end = first + 1;
    while (end < glyphs.size() && placed.Fonts[end] == runFont) ++end;
    const double startOffset = FGlyphOffsets[first].x;
    const double endOffset = end < glyphs.size() ? FGlyphOffsets[end].x : width;
    FRunOffsets.resize(end - first);
    for (size_t i = first; i < end; ++i)
      FRunOffsets[i - first] = {FGlyphOffsets[i].x - startOffset, FGlyphOffsets[i].y};
    const TPointF runStart = toDevice.ApplyLinear(startOffset, 0);
    run.Font = runFont;
    run.Glyphs = glyphs.data() + first;
    run.Origins = origins ? FGlyphOrigins.data() + first : nullptr;
    run.Count = end - first;
    run.GlyphMatrix = TAffine{em * runFont->WidthScale(), 0, 0, em, 0, 0}.Then(toDevice);
    run.Offsets = FRunOffsets.data();
    run.Width = first == 0 && end == glyphs.size() ? width : std::abs(endOffset - startOffset);
    run.TextToDevice = {toDevice.m11,
                        toDevice.m12,
                        toDevice.m21,
                        toDevice.m22,
                        textOrigin.x + runStart.x,
                        textOrigin.y + runStart.y};
    DeviceDrawGlyphs(run);
    first = end;
  }

  const LOGFONTW& logFont = font->LogFont();
  if (logFont.lfUnderline || logFont.lfStrikeOut) {
    const OUTLINETEXTMETRICW outlineMetrics = font->OutlineMetrics();
    if (logFont.lfUnderline) {
      const double top = -outlineMetrics.otmsUnderscorePosition;
      FillTextBand(toDevice, textOrigin, 0, top, width,
                   top + std::max(1, outlineMetrics.otmsUnderscoreSize), FState.TextColor,
                   run.ClipRect);
    }
    if (logFont.lfStrikeOut) {
      const double top = -outlineMetrics.otmsStrikeoutPosition;
      FillTextBand(toDevice, textOrigin, 0, top, width,
                   top + std::max<double>(1, outlineMetrics.otmsStrikeoutSize), FState.TextColor,
                   run.ClipRect);
    }
  }
  return true;
}
