// Text output of the content device: glyph outlines for text no PDF font
// serves, the background and clip box of a text, underline and strike-out
// lines, and the automatic links over web addresses and bookmark marks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "pdf/ZqPdfDCTextCall.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"

namespace {

// The comparisons are negated so that NaN fails the first one and comes out as -2147483647 instead
// of reaching the cast, where it would be undefined. INT32_MIN is not returned, so a result can be
// negated without overflow. Fractions are cut toward zero: 7.9 gives 7.
int32_t Clamp32(long double v) {
  if (!(v > -2147483647.0L)) return -2147483647;
  if (!(v < 2147483647.0L)) return 2147483647;
  return static_cast<int32_t>(v);
}

// Rounds in the current rounding mode, by default halves to even (2.5 gives 2, 3.5 gives 4), and
// clamps afterwards, so the cast in Clamp32 has no fraction left to cut.
int32_t Round32(long double v) { return Clamp32(std::nearbyint(v)); }

}  // namespace

// ---- Glyph outlines ----

int32_t TZqGenericPSDevice::AppendGlyphOutlines(const char16_t* text, int32_t count,
                                                bool GlyphIndexes, const int32_t* pDx,
                                                bool FromBaseline, float ox, float oy, float sx,
                                                float sy) {
  // Draws the text into a GDI path with the font at 1000 units to the em, reads the path back and
  // appends it as PDF path operators. The caller's matrix brings the 1000 units down to the font
  // height. The return value is the width in the units of lfHeight, or a negative number when no
  // outline was appended.
  TZqDCStackVar& s = *DCData();
  const LOGFONTW& dcFont = s.fFontData;
  // Widened to 64 bits first, because the absolute value of INT32_MIN does not fit in 32.
  const int64_t hAbs = std::llabs(static_cast<int64_t>(dcFont.lfHeight));
  // A height of 0 counts as 11 here; PSTextAsOutlines uses 0.011 as its scale for the same case,
  // and the two must agree.
  const long double h = hAbs != 0 ? static_cast<long double>(hAbs) : 11;
  const bool special = s.fCurrTextAlign.Contains(zqal_Special);
  const bool right = s.fCurrTextAlign.Contains(zqal_RIGHT);

  HDC mdc = ::CreateCompatibleDC(nullptr);
  if (mdc == nullptr) return 0;
  LOGFONTW lf = dcFont;
  // A negative lfHeight asks GDI for the em height, not the cell height, so one path unit is a
  // thousandth of the em.
  lf.lfHeight = -1000;
  // The width is stretched in the same ratio as the height: lfHeight -20 with lfWidth 8 gives 1000
  // / 20 * 8 = 400. Zero lets GDI take the natural width of the face.
  lf.lfWidth = special ? 0 : Clamp32(1000 / h * lf.lfWidth);
  const std::u16string face = LowerCase(std::u16string_view(s.faFontName));
  if (face == u"segoe ui symbol" || (face == u"arial narrow" && lf.lfCharSet == 0)) {
    lf.lfCharSet = 1;
  }
  HFONT font = ::CreateFontIndirectW(&lf);
  HGDIOBJ old = font != nullptr ? ::SelectObject(mdc, font) : nullptr;
  // Fonts without outlines, such as bitmap fonts, have no outline metrics and would leave the path
  // without glyph shapes, so Arial takes their place.
  if (font != nullptr && ::GetOutlineTextMetricsW(mdc, 0, nullptr) == 0) {
    ::SelectObject(mdc, old);
    ::DeleteObject(font);
    // The whole field is cleared because only five characters are copied in; the tail of a longer
    // name would otherwise stay behind them and no terminator would be set.
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::u16string_view arial = u"Arial";
    std::copy(arial.begin(), arial.end(), lf.lfFaceName);
    font = ::CreateFontIndirectW(&lf);
    old = font != nullptr ? ::SelectObject(mdc, font) : nullptr;
  }
  int32_t width = 0;
  bool drew = false;
  if (font != nullptr) {
    std::vector<int32_t> dx;
    // When this is false the caller's advances are not handed to GDI, and the glyphs stand at the
    // font's own widths.
    const bool useDx = pDx != nullptr && (h > 19 || CidFontMode() != zqCIDOff ||
                                          FDeviceModes.Contains(zqExactTextPositioning) || right);
    long double total = 0;
    // The running sum is rounded, not the single advance, so rounding errors do not add up. With h
    // = 30 and advances 10, 10, 10 the sum passes 333.3, 666.7 and 1000, which gives 333, 334, 333
    // and a total of exactly 1000; rounding them singly would give 999.
    if (pDx != nullptr) {
      dx.resize(static_cast<size_t>(count));
      long double acc = 0, placed = 0;
      for (int32_t i = 0; i < count; ++i) {
        acc += static_cast<long double>(pDx[i]) * 1000 / h;
        const long double next = std::nearbyint(acc);
        dx[static_cast<size_t>(i)] = Clamp32(next - placed);
        placed = next;
      }
      total = placed;
    }
    ::SetTextAlign(mdc, static_cast<UINT>(FromBaseline ? TA_BASELINE : TA_TOP) | TA_LEFT);
    ::SetBkMode(mdc, TRANSPARENT);
    ::BeginPath(mdc);
    ::ExtTextOutW(mdc, 0, 0, GlyphIndexes ? static_cast<UINT>(ETO_GLYPH_INDEX) : 0u, nullptr, text,
                static_cast<UINT>(count), useDx ? dx.data() : nullptr);
    // The boxes go into the path that is still open, so they are read back and filled together
    // with the glyphs. Glyph indexes are left out, since they are not characters that could be
    // looked up in the font.
    if (!GlyphIndexes && count > 0) {
      // A character no face can show is drawn as a hollow box, as the page
      // painter shows it, never left off the page.
      std::vector<uint16_t> gi(static_cast<size_t>(count), 0);
      TEXTMETRICW tm{};
      if (::GetGlyphIndicesW(mdc, text, count, gi.data(), GGI_MARK_NONEXISTING_GLYPHS) !=
              GDI_ERROR &&
          ::GetTextMetricsW(mdc, &tm)) {
        // The y of the baseline in the path: 0 when the text was set by its baseline, the ascent
        // when it was set by its top.
        const int32_t base = FromBaseline ? 0 : tm.tmAscent;
        // The box is three quarters of the ascent high; y grows downwards, so its top is the
        // smaller number. An ascent of 900 gives 675 units.
        const int32_t top = base - std::max<int32_t>(tm.tmAscent * 3 / 4, 1);
        // Widths come from the recorded call: sum them wide and draw only
        // boxes whose edges stay within the coordinate range.
        constexpr int64_t kFar = INT32_MAX / 2;
        int64_t at = 0;
        for (int32_t i = 0; i < count; ++i) {
          const char16_t c = text[i];
          // A low surrogate is skipped so that a pair gets at most one box, at its high half.
          // Blanks and the zero-width characters have nothing to show.
          const bool invisible = c <= 0x20 || (c >= 0xDC00 && c <= 0xDFFF) || c == 0x200B ||
                                 c == 0x200C || c == 0x200D || c == 0xFEFF;
          int32_t advance = 0;
          // The boxes must advance as ExtTextOutW did above, or they would not stand in the gaps
          // of their characters.
          if (useDx) {
            advance = dx[static_cast<size_t>(i)];
          } else {
            SIZE one{};
            if (::GetTextExtentPoint32W(mdc, &text[i], 1, &one)) advance = one.cx;
          }
          if (advance <= 0) advance = tm.tmAveCharWidth;
          if (gi[static_cast<size_t>(i)] == 0xFFFF && !invisible && advance > 4 &&
              at > -kFar && at + advance < kFar) {
            // A tenth of the advance stays free on both sides: an advance of 500 at 0 gives edges
            // 50 and 450 and a frame 40 thick.
            const int32_t l = static_cast<int32_t>(at + advance / 10);
            const int32_t r = static_cast<int32_t>(at + advance - advance / 10);
            const int32_t t = std::max<int32_t>((r - l) / 10, 1);
            // The outer edge one way round, the inner the other: the
            // filled path is the frame.
            ::MoveToEx(mdc, l, base, nullptr);
            ::LineTo(mdc, l, top);
            ::LineTo(mdc, r, top);
            ::LineTo(mdc, r, base);
            ::CloseFigure(mdc);
            ::MoveToEx(mdc, l + t, base - t, nullptr);
            ::LineTo(mdc, r - t, base - t);
            ::LineTo(mdc, r - t, top + t);
            ::LineTo(mdc, l + t, top + t);
            ::CloseFigure(mdc);
          }
          at = std::clamp<int64_t>(at + advance, -kFar, kFar);
        }
      }
    }
    ::EndPath(mdc);
    // Without advances in use, the font's own extent is the width that was really drawn. Glyph
    // index text is not measured here and keeps the sum of its advances, or 0 when it has none.
    if (!useDx || pDx == nullptr) {
      SIZE sz{};
      if (!GlyphIndexes && ::GetTextExtentPoint32W(mdc, text, count, &sz)) total = sz.cx;
    }
    // Back from thousandths of the em to font units: a total of 1500 at h = 20 is a width of 30.
    width = Round32(total * h / 1000);
    // With a size of 0 GetPath copies nothing and returns the number of points, which sizes both
    // arrays for the second call.
    const int n = ::GetPath(mdc, nullptr, nullptr, 0);
    if (n > 0) {
      std::vector<POINT> pts(static_cast<size_t>(n));
      std::vector<BYTE> types(static_cast<size_t>(n));
      const int got = ::GetPath(mdc, pts.data(), types.data(), n);
      // Points ahead of the first move are dropped, because a PDF path has to begin with one. The
      // types are offset by the same amount below, so points and types stay in step.
      int first = 0;
      while (first < got && types[static_cast<size_t>(first)] != PT_MOVETO) ++first;
      if (first < got) {
        std::vector<TZqPoint> zp(static_cast<size_t>(got - first));
        for (int i = first; i < got; ++i) {
          zp[static_cast<size_t>(i - first)] =
              TZqPoint{static_cast<int32_t>(pts[static_cast<size_t>(i)].x),
                       static_cast<int32_t>(pts[static_cast<size_t>(i)].y)};
        }
        if (special) {
          // The bounds are in the 1000-unit frame, before ox, oy, sx and sy. They include the
          // control points of curves, so the box can be larger than the visible shape.
          int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
          for (const TZqPoint& p : zp) {
            x0 = std::min(x0, p.X);
            y0 = std::min(y0, p.Y);
            x1 = std::max(x1, p.X);
            y1 = std::max(y1, p.Y);
          }
          FBuffer->bbox = TZqRect{x0, y0, x1, y1};
        }
        drew = AppendPointListPath(zp.data(), types.data() + first, got - first, ox, oy, sx, sy);
      }
    }
    ::SelectObject(mdc, old != nullptr ? old : ::GetStockObject(SYSTEM_FONT));
    ::DeleteObject(font);
  }
  ::DeleteDC(mdc);
  if (drew) {
    // With fPathLevel above 0 the outlines are left unpainted as part of that path; otherwise they
    // are filled at once.
    FBuffer->Append(fPathLevel > 0 ? "\n" : " f\n");
    return width;
  }
  // The width is handed back negated to tell that nothing was drawn: 30 becomes -30. A width of 0
  // has no negative form, so it becomes -1.
  return -width - (width == 0 ? 1 : 0);
}

// Writes the text as filled outlines inside its own q and Q. It works out the start point, sets a
// matrix that scales the 1000-unit outlines, and lets AppendGlyphOutlines fill in the path. pw is
// used when both texts are given, and pDx, when given, must hold count entries. On a negative
// result the appended operators are taken out again.
int32_t TZqGenericPSDevice::PSTextAsOutlines(int32_t x, int32_t y, bool FromBaseline,
                                             bool GlyphIndexes, const int32_t* pDx,
                                             int32_t count, const char* ps, const char16_t* pw,
                                             const TZqRect& r) {
  (void)r;
  if (count <= 0 || (ps == nullptr && pw == nullptr)) return -1;
  TZqDCStackVar& s = *DCData();
  // The current alignment is overwritten from the set one, which is why TextMoveOutMissing puts
  // its alignment into fSetTextAlign before it calls.
  s.fCurrTextAlign = s.fSetTextAlign;
  FNeedWorld = true;
  const TZqTextAlign& al = s.fCurrTextAlign;
  const LOGFONTW& lf = s.fFontData;
  const long double h = std::fabs(static_cast<long double>(lf.lfHeight));
  // lfHeight -20 gives 0.02, so an em of 1000 units becomes 20.
  const long double scale = lf.lfHeight != 0 ? h / 1000 : 0.011L;
  long double px = x, py = y;
  if (al.Contains(zqal_UPDATECP)) {
    px = FCurrentXPos;
    py = FCurrentYPos;
  }
  long double sum = 0;
  if (pDx != nullptr) {
    for (int32_t i = 0; i < count; ++i) sum += pDx[i];
  }
  const int32_t esc = lf.lfEscapement;
  const bool right = al.Contains(zqal_RIGHT), centre = al.Contains(zqal_CENTER);
  // The start is moved back along the baseline by the whole sum or half of it. The escapement is
  // in tenths of a degree: at 900 the angle is a quarter turn, so right-aligned text with a sum of
  // 100 keeps px and starts 100 further down. Without pDx the sum is 0 and nothing moves.
  if (right || centre) {
    const long double part = right ? sum : sum / 2;
    const long double angle = esc / 3600.0L * 2 * std::numbers::pi_v<long double>;
    px -= std::cos(angle) * part;
    py += std::sin(angle) * part;
  } else if (CidFontMode() != zqCIDOff) {
    switch (esc) {
      case 2700: px += h; py += h; break;
      case 1800: py += 2 * h; break;
      case 900: py += h; px -= h; break;
      default: break;
    }
  }
  // The shift depends on which edge of the text lies on the point: for h = 70 the baseline moves
  // by +20, the bottom by +70 and the top by -70.
  if (FStack->WorldUpsideDown) {
    if (al.Contains(zqal_BASELINE)) {
      py += 2 * h / 7;
    } else if (al.Contains(zqal_BOTTOM)) {
      py += h;
    } else {
      py -= h;
    }
  }
  const int32_t savedZoom = QuickZoomLevel;
  const int32_t savedBufZoom = FBuffer->QuickZoomLevel;
  QuickZoomLevel = 1;
  FBuffer->QuickZoomLevel = 1;
  // The destructor puts both zoom levels back on every way out, an exception included.
  struct TBack {
    TZqGenericPSDevice* d;
    int32_t z, bz;
    ~TBack() {
      d->QuickZoomLevel = z;
      d->FBuffer->QuickZoomLevel = bz;
    }
  } back{this, savedZoom, savedBufZoom};
  PSStartGraphic(false);
  std::u16string wide;
  if (pw == nullptr) {
    // The count becomes the number of UTF-16 units, which can be smaller than the number of bytes.
    // pw points into wide, so wide has to outlive the drawing below.
    wide = CodePageToUnicode(GetACP(), std::string_view(ps, static_cast<size_t>(count)));
    pw = wide.data();
    count = static_cast<int32_t>(wide.size());
  }
  // Alignment from the bottom: the path starts at the top, moved up by the
  // line height.
  bool fromBaseline = FromBaseline && !al.Contains(zqal_BOTTOM);
  long double oyShift = 0;
  if (FromBaseline && al.Contains(zqal_BOTTOM)) {
    fromBaseline = false;
    oyShift = -1000;
    TEXTMETRICW tm{};
    // The line height is measured at the same 1000-unit size as the outlines, so it can be used as
    // their offset directly. If the font cannot be measured, the shift stays at one em.
    HDC probe = ::CreateCompatibleDC(nullptr);
    if (probe != nullptr) {
      LOGFONTW l2 = lf;
      l2.lfHeight = -1000;
      HFONT f = ::CreateFontIndirectW(&l2);
      if (f != nullptr) {
        HGDIOBJ o = ::SelectObject(probe, f);
        if (::GetTextMetricsW(probe, &tm)) oyShift = -tm.tmHeight;
        ::SelectObject(probe, o);
        ::DeleteObject(f);
      }
      ::DeleteDC(probe);
    }
  }
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  // Taken after PSStartGraphic, so that dropping a failed text does not also drop operators which
  // that call wrote.
  const int32_t mark = b.Pos();
  b.Append("q ");
  const bool up = FStack->fBottomUpY;
  b.AppendFloats({static_cast<double>(scale), 0, 0, static_cast<double>(scale),
                  static_cast<double>(px), static_cast<double>(OutputYF(static_cast<float>(py)))},
                 5);
  b.Append(" cm ");
  b.AppendColor(s.fTextColor, FFontColor, zqsFillColor);
  // GDI outlines have y growing downwards, so sy is -1 when the page has y growing upwards.
  const int32_t width = AppendGlyphOutlines(pw, count, GlyphIndexes, pDx, fromBaseline, 0,
                                            static_cast<float>(up ? oyShift : -oyShift), 1,
                                            up ? -1.0f : 1.0f);
  b.Append("Q ");
  if (width < 0) {
    // Removes the q, the matrix and the colour, so no unbalanced q stays in the content.
    b.SetPos(mark);
  } else if (al.Contains(zqal_UPDATECP)) {
    FCurrentXPos = Clamp32(static_cast<long double>(FCurrentXPos) + width);
  }
  return width;
}

// ---- The box behind a text ----

void TZqGenericPSDevice::TextWriteBox(TZqTextCall& t) {
  // Works out four corners, then fills them with the background colour, clips to them, or both.
  // With a clip the q stays open for the text that follows, and clipOpen records that a Q is still
  // owed.
  if (!t.background && !t.clip) return;
  TZqDCStackVar& s = *DCData();
  const TZqTextAlign& al = s.fCurrTextAlign;
  const long double h = std::fabs(static_cast<long double>(s.fFontData.lfHeight));
  // The box in the text's own frame, relative to the text point: u along
  // the baseline, v downwards.
  long double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  bool rect = false;
  // A rectangle under 2 units in both directions counts as not given, and the box is built from
  // the text instead. The differences are taken in 64 bits because edges far apart would overflow
  // 32.
  if (int64_t{t.r.Right} - t.r.Left < 2 && int64_t{t.r.Bottom} - t.r.Top < 2) {
    u0 = t.alignOff;
    // A tenth of the font height is added at the end: width 200 at h = 20 makes 202. When there is
    // no clip, the box may grow further to r.Right.
    u1 = u0 + t.width + h / 10;
    if (!t.clip && static_cast<long double>(t.r.Right) - t.x > u1) {
      u1 = static_cast<long double>(t.r.Right) - t.x;
    }
    if (al.Contains(zqal_BASELINE)) {
      // Above the baseline the real ascent is used if known, else four fifths of the height; with
      // h = 20 the box then runs from -16 to 4.
      v0 = t.ascent > 0 ? -t.ascent : -h * 4 / 5;
      v1 = h / 5;
    } else if (al.Contains(zqal_BOTTOM)) {
      v0 = -h;
      v1 = 0;
    } else {
      v0 = 0;
      v1 = h;
    }
  } else {
    rect = true;
  }
  // Corners in device space.
  long double cx[4], cy[4];
  if (rect) {
    cx[0] = t.r.Left, cy[0] = t.r.Top;
    cx[1] = t.r.Right, cy[1] = t.r.Top;
    cx[2] = t.r.Right, cy[2] = t.r.Bottom;
    cx[3] = t.r.Left, cy[3] = t.r.Bottom;
  } else {
    // Turns the box about the text point. The sine is subtracted for y because y grows downwards:
    // at a quarter turn the point u = 100, v = 20 lands at x + 20, y - 100.
    const long double a = FUseTextRotation ? TextRotationAngle : 0;
    const long double c = std::cos(a), sn = std::sin(a);
    const long double us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
      cx[i] = t.x + us[i] * c + vs[i] * sn;
      cy[i] = t.y - us[i] * sn + vs[i] * c;
    }
  }
  // The thumbnail takes an upright rectangle, so a turned box is replaced by its bounds there; the
  // PDF path below keeps the true corners.
  if (t.background) {
    const long double x0 = std::min({cx[0], cx[1], cx[2], cx[3]});
    const long double x1 = std::max({cx[0], cx[1], cx[2], cx[3]});
    const long double y0 = std::min({cy[0], cy[1], cy[2], cy[3]});
    const long double y1 = std::max({cy[0], cy[1], cy[2], cy[3]});
    PSThumbnailFillRect(Round32(x0), Round32(y0), Round32(x1 - x0), Round32(y1 - y0), s.fBKColor);
  }
  // PDF allows no path operators inside a text object, so an open one is ended first.
  if (FPSMode == zqsText) PSEndText();
  PSStartGraphic(false);
  PSEndGraphic();
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  auto path = [&]() {
    for (int i = 0; i < 4; ++i) {
      b.AppendIntXY(Round32(cx[i]));
      b.AppendIntXY(OutputY(Round32(cy[i])));
      b.Append(i == 0 ? "m " : "l ");
    }
    b.Append("h ");
  };
  if (t.clip) {
    b.Append("q ");
    // The record of what was written is saved together with q, and must be popped together with
    // the matching Q, or it would no longer describe the graphics state.
    PushWrittenData();
    t.clipOpen = true;
    if (t.background) {
      b.AppendColor(s.fBKColor, FFillColor, zqsFillColor);
      path();
      b.Append("f ");
      // The fill colour was changed while the q stays open, so the brush has to be written again
      // before the next fill.
      WrittenData()->fBrushIsNew = true;
    }
    // The path is written a second time because f uses it up; W n then clips to it without
    // painting.
    path();
    b.Append("W n ");
  } else {
    // Here the background is the sole reason to be in this method, so the colour stays enclosed in
    // q and Q.
    b.Append(" q ");
    b.AppendColor(s.fBKColor, FFillColor, zqsFillColor);
    path();
    b.Append("f Q ");
  }
  FPSMode = zqsUndefined;
}

// ---- Underline and strike-out ----

void TZqGenericPSDevice::TextLine(int32_t px, int32_t py, int32_t fx0, int32_t fy0, int32_t fx1,
                                  int32_t fy1, int32_t lineWidth) {
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  TZqDCStackVar& s = *DCData();
  if (FPSMode == zqsText) PSEndText();
  PSStartGraphic(false);
  PSEndGraphic();
  // This stands before the q, so the solid pattern outlasts the Q; setting fPenIsNew at the end
  // makes up for it.
  if (WrittenData()->fPenStyle != zqps_Solid) b.Append("[] 0 d");
  b.Append(" q ");
  b.AppendColor(s.fTextColor, FPenColor, ZqSStrokeColor);
  b.AppendFloat(lineWidth / 4.0, 3, false);
  b.Append("w 0 J ");
  // Half of the stroke width in whole units. A stroke is centred on its path, so moving it by this
  // much puts its upper edge at the given y: 8 gives 1.
  const int32_t half = lineWidth / 8;
  b.AppendIntXY(Clamp32(static_cast<long double>(px) + fx0));
  b.AppendIntXY(OutputY(Clamp32(static_cast<long double>(py) + fy0 + half)));
  b.Append("m ");
  b.AppendIntXY(Clamp32(static_cast<long double>(px) + fx1));
  b.AppendIntXY(OutputY(Clamp32(static_cast<long double>(py) + fy1 + half)));
  b.Append("l s Q ");
  WrittenData()->fPenIsNew = true;
  FPSMode = zqsUndefined;
}

// Finds the end points of both lines relative to the text point, turns them with the text matrix
// and gives them to TextLine. A decoSize of 0 is replaced by a fifth of the font height, and that
// value then serves both lines.
void TZqGenericPSDevice::TextDecorations(TZqTextCall& t, int32_t x0, int32_t sum, int32_t w,
                                         int32_t baseOff, bool italicMode) {
  TZqDCStackVar& s = *DCData();
  const LOGFONTW& lf = s.fFontData;
  const TZqTextAlign& al = s.fCurrTextAlign;
  const TZqXFORM tw = *FStack->TextWorld();
  const TZqXFORM& world = *FStack->World();
  const bool up = FStack->fBottomUpY;
  const bool flip = up || world.eM22 < 0;
  const long double hAbs = std::fabs(static_cast<long double>(lf.lfHeight));
  int32_t D = t.decoSize;
  // The turned end points of a line from (ax, ay) to (bx, ay).
  auto turn = [&](long double px, long double py, long double k, long double f,
                  bool underline) {
    // The factors differ between the two lines. With an identity matrix and no flip, an underline
    // point (100, 16) with f = 1.12 gives y = 17 * 1.12 = 19.04, while a strike-out point at -5
    // stays at -5.
    long double pyy = py;
    if (underline) {
      pyy = flip ? -py : py + 1;
    } else if (flip) {
      pyy = -1.2L * py;
    }
    const long double X = px * tw.eM11 - py * tw.eM21 * k;
    long double Y = pyy * tw.eM22 * f - px * tw.eM12;
    if (underline && up) Y = -Y;
    return std::pair<long double, long double>{X, Y};
  };
  if (lf.lfUnderline != 0) {
    if (D == 0) D = static_cast<int32_t>(std::min<long double>(hAbs / 5, 1e6L));
    long double ax = x0, bx = static_cast<long double>(x0) + sum, B = baseOff;
    if (italicMode) {
      // In this mode the ends are counted from the text point by alignment, and x0 and baseOff are
      // not used: a centred sum of 200 runs from -100 to 100.
      B = 0;
      if (al.Contains(zqal_CENTER)) {
        ax = -sum / 2.0L;
        bx = sum / 2.0L;
      } else if (al.Contains(zqal_RIGHT)) {
        ax = -static_cast<long double>(sum);
        bx = 0;
      } else {
        ax = 0;
        bx = sum;
      }
    }
    const bool flipNow = flip;
    const long double f = flipNow ? 1.2L : 1.12L;
    auto p0 = turn(ax, B, 1.12L, f, true);
    auto p1 = turn(bx, B, 1.12L, f, true);
    // Moved down the text's own vertical by half the line's size.
    const long double a = FUseTextRotation ? TextRotationAngle : 0;
    // Cut to whole units, so a size of 5 moves the line by 2; unturned text gets this purely in y.
    const long double half = std::trunc(D / 2.0L);
    const long double mx = std::sin(a) * half, my = std::cos(a) * half;
    TextLine(t.x, t.y, Round32(p0.first + mx), Round32(p0.second + my), Round32(p1.first + mx),
             Round32(p1.second + my), D);
  }
  if (lf.lfStrikeOut != 0) {
    if (D == 0) D = static_cast<int32_t>(std::min<long double>(hAbs / 5, 1e6L));
    long double S = 0;
    // The strike-out lies a quarter of the font height above the baseline, 5 units at a height of
    // 20.
    const long double tq = hAbs / 4;
    if (al.Contains(zqal_BASELINE)) {
      S = -tq;
    } else if (al.Contains(zqal_BOTTOM)) {
      S = static_cast<long double>(baseOff) - tq;
    } else {
      S = static_cast<long double>(baseOff) - tq;
    }
    if (italicMode) S = -tq;
    long double ax = x0, bx = static_cast<long double>(x0) + w;
    if (italicMode) {
      ax = x0;
      bx = static_cast<long double>(x0) + sum;
    }
    auto p0 = turn(ax, S, 1, 1, false);
    auto p1 = turn(bx, S, 1, 1, false);
    TextLine(t.x, t.y, Round32(p0.first), Round32(p0.second), Round32(p1.first),
             Round32(p1.second), D);
  }
}

// ---- Automatic links ----

bool TZqGenericPSDevice::TextAutoLink(TZqTextCall& t) {
  // Returns true for a bookmark mark, which is then dealt with, and false for other text,
  // including a web address whose link was just created. Eight characters is the length of the
  // longest prefix tested.
  if (!FOptions.Contains(zqCreateAutoLinks) || t.count < 8) return false;
  std::string a8 = t.a;
  // If the 8-bit form does not match the text unit for unit, it is rebuilt; characters outside
  // ASCII become "?", which cannot complete a prefix.
  if (a8.size() != t.w.size()) {
    a8.clear();
    for (char16_t c : t.w) a8 += c < 128 ? static_cast<char>(c) : '?';
  }
  const bool web = a8.rfind("http://", 0) == 0 || a8.rfind("https://", 0) == 0;
  const bool mark = a8.rfind("bookm://", 0) == 0;
  if (!web && !mark) return false;
  TZqDCStackVar& s = *DCData();
  // The underline span of the text, up by the font size.
  const long double size = t.size;
  const long double under = t.baseOff + std::max<int32_t>(t.decoSize, 1) / 2.0L;
  TZqPoint c0, c1;
  if (FUseTextRotation && t.r.Right > t.r.Left) {
    c0 = PSWorldToPage(t.r.Left, t.r.Top);
    c1 = PSWorldToPage(t.r.Right, t.r.Bottom);
  } else {
    // With y = 100, baseOff = 16, decoSize = 4 and size = 20, under is 18 and the link reaches
    // from 98 to 118.
    const long double xs = static_cast<long double>(t.x) + t.alignOff;
    const long double xe = xs + t.sum;
    c0 = PSWorldToPage(Round32(xs), Round32(t.y + under - size));
    c1 = PSWorldToPage(Round32(xe), Round32(t.y + under));
  }
  // The change to page coordinates can swap the corners, so the lower values are picked and the
  // sizes made positive.
  const int32_t lx = std::min(c0.X, c1.X), ly = std::min(c0.Y, c1.Y);
  const int32_t lw = std::abs(c1.X - c0.X), lh = std::abs(c1.Y - c0.Y);
  if (web) {
    PSCreateHyperLink(lx, ly, lw, lh, t.w, u"");
    return false;
  }
  // Skips the 8 characters of the prefix and keeps at most 255 of the rest; a bare prefix gives an
  // empty name.
  const std::u16string name = t.w.substr(8, 255);
  PSCreateHyperLink(lx, ly, lw, lh, name, u"");
  // Closes the q that TextWriteBox left open. The text object has to end first, since Q may not
  // stand inside it, and the written state is popped along with the Q.
  if (t.clipOpen) {
    PSEndText();
    FBuffer->Append("Q ");
    PopWrittenData();
    FNeedWorld = true;
    t.clipOpen = false;
  }
  (void)s;
  return true;
}
