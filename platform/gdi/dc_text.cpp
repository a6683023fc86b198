// Text output of device contexts: glyph lookup, advances (given or the
// font's), alignment to the reference point, escapement, background and
// the underline and strike-out strokes, and glyph outlines in paths.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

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
    auto pixel = [](double v) { return static_cast<int32_t>(std::floor(v + 0.5)); };
    RECT r{pixel(origin.x + std::min(a.x, b.x)), pixel(origin.y + std::min(a.y, b.y)),
           pixel(origin.x + std::max(a.x, b.x)), pixel(origin.y + std::max(a.y, b.y))};
    // A stroke thinner than a pixel still shows as one pixel.
    if (r.bottom == r.top) ++r.bottom;
    if (r.right == r.left) ++r.right;
    if (clip) {
      r = {std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
           std::min(r.bottom, clip->bottom)};
      if (r.left >= r.right || r.top >= r.bottom) return;
    }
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

  const bool glyphIndexes = (options & ETO_GLYPH_INDEX) != 0;
  const bool pairs = (options & ETO_PDY) != 0 && dx != nullptr;
  const TEXTMETRICW& metrics = font->TextMetrics();
  const int breakCount = FState.TextBreakCount;
  int breaksSeen = 0;

  // Glyphs and their pen positions in the text's own space.
  FGlyphs.clear();
  FGlyphOffsets.clear();
  double penX = 0, penY = 0;
  for (UINT i = 0; i < count; ++i) {
    UINT units = 1;
    uint32_t glyph;
    char32_t ch = text[i];
    if (glyphIndexes) {
      glyph = text[i];
    } else {
      if (IsHighSurrogate(text[i]) && i + 1 < count && IsLowSurrogate(text[i + 1])) {
        ch = 0x10000 + ((char32_t{text[i]} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        units = 2;
      }
      glyph = font->GlyphIndex(ch);
    }
    FGlyphs.push_back(glyph);
    FGlyphOffsets.push_back({penX, penY});
    double advanceX = 0, advanceY = 0;
    if (dx != nullptr) {
      for (UINT k = 0; k < units; ++k) {
        advanceX += pairs ? dx[2 * (i + k)] : dx[i + k];
        if (pairs) advanceY -= dx[2 * (i + k) + 1];
      }
    } else {
      advanceX = font->GlyphWidth(glyph);
      // Justification spreads the extra space over the break characters,
      // the remainder one unit each to the first ones.
      if (breakCount > 0 && !glyphIndexes && ch == metrics.tmBreakChar) {
        advanceX += FState.TextBreakExtra / breakCount +
                    (breaksSeen < FState.TextBreakExtra % breakCount ? 1 : 0);
        ++breaksSeen;
      }
    }
    penX += advanceX;
    penY += advanceY;
    i += units - 1;
  }
  const double width = penX;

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
    FState.CurrentPos = {reference.x + static_cast<int32_t>(std::lround(moveX * cosA)),
                         reference.y - static_cast<int32_t>(std::lround(moveX * sinA))};
  }

  FGlyphOrigins.resize(FGlyphs.size());
  for (size_t i = 0; i < FGlyphs.size(); ++i) {
    const TPointF d =
        toDevice.ApplyLinear(startX + FGlyphOffsets[i].x, baseline + FGlyphOffsets[i].y);
    TPointF p{origin.x + d.x, origin.y + d.y};
    // Upright text sits on whole device pixels.
    if (compatible) p = {std::floor(p.x + 0.5), std::floor(p.y + 0.5)};
    FGlyphOrigins[i] = p;
  }

  const double em = font->EmSize();
  const TAffine glyphMatrix = TAffine{em * font->WidthScale(), 0, 0, em, 0, 0}.Then(toDevice);

  if (FPathOpen) {
    // Outlines of the glyphs, as the font gives them in logical units.
    std::vector<TGlyphPathPoint> outline;
    for (size_t i = 0; i < FGlyphs.size(); ++i) {
      if (!font->GlyphPath(FGlyphs[i], outline)) continue;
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

  const TPointF textOrigin{origin.x + toDevice.ApplyLinear(startX, baseline).x,
                           origin.y + toDevice.ApplyLinear(startX, baseline).y};
  if (FState.BkMode == OPAQUE) {
    FillTextBand(toDevice, textOrigin, 0, -metrics.tmAscent, width, metrics.tmDescent,
                 FState.BkColor, clipped ? &clipRect : nullptr);
  }

  TDeviceGlyphRun run;
  run.Font = font;
  run.Glyphs = FGlyphs.data();
  run.Origins = FGlyphOrigins.data();
  run.Count = FGlyphs.size();
  run.GlyphMatrix = glyphMatrix;
  run.Color = FState.TextColor;
  run.ClipRect = clipped ? &clipRect : nullptr;
  run.Offsets = FGlyphOffsets.data();
  run.Width = width;
  run.TextToDevice = {toDevice.m11, toDevice.m12, toDevice.m21,
                      toDevice.m22, textOrigin.x, textOrigin.y};
  DeviceDrawGlyphs(run);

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
