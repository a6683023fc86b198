// The resize line of the desk, and the object painter that paints
// embedded objects in device pixels, resampled and turned.
#include "source/paint/ZqRTFEnginePaintHook.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/dc.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/dib.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFEngineBasis.h"
#include "source/model/ZqRTEUtils.h"
#include "source/paint/ZqRTFEnginePaint.h"

// ================================================================ line

void TZqRTFEnginePaint::FrameLine(TZqFrameLineMode Mode, int32_t Pos) {
  const bool disable = Mode == zqDisableFrameLine;
  if (disable) Mode = zqNoFrameLine;
  if (Mode == zqNoFrameLine) {
    FStartFrameLineTime = 0;
    FStartFrameLinePos = 0;
  }
  if (Mode == FShowFrameLine && (Mode == zqNoFrameLine || Pos == FShowFrameLinePos)) return;
  if (FShowFrameLine == zqNoFrameLine && Mode != zqNoFrameLine) {
    FStartFrameLineTime = GetTickCount() + 100;
    FStartFrameLinePos = Pos;
  }
  FShowFrameLine = Mode;
  FShowFrameLinePos = Pos;
  if (disable || FLastScreenCanvas == nullptr || ZqPaintDesktopNow == nullptr) return;
  ZqPaintDesktopNow(this, FLastScreenCanvas, FLastScreenWidth, FLastScreenHeight,
                    FLastPaintDesktopModes);
}

bool TZqRTFEnginePaint::FrameLineWasMoved() {
  if (FStartFrameLineTime == 0 || FStartFrameLinePos == FShowFrameLinePos) return false;
  return GetTickCount() > FStartFrameLineTime;
}

// ============================================================== pixels

namespace {

inline uint32_t Blend(uint32_t A, uint32_t B, uint32_t W) {
  if (W == 0) return A;
  if (W == 255) return B;
  if (((A ^ B) & 0x00FFFFFFu) == 0) return A & 0x00FFFFFFu;
  const uint32_t wa = 255u - W;
  // Red and blue in one multiplication of the masked word, green in a
  // second; each product rounded as (v * w + 128) div 256.
  const uint32_t rb = (((A & 0x00FF00FFu) * wa + 0x00800080u) >> 8 & 0x00FF00FFu) +
                      (((B & 0x00FF00FFu) * W + 0x00800080u) >> 8 & 0x00FF00FFu);
  const uint32_t g = (((A & 0x0000FF00u) * wa + 0x00008000u) >> 8 & 0x0000FF00u) +
                     (((B & 0x0000FF00u) * W + 0x00008000u) >> 8 & 0x0000FF00u);
  return rb | g;
}

#if defined(__SSE2__)
// Blend for four pixel pairs at once, the weights in the four lanes of W:
// every colour byte mixed and rounded as Blend does it, with Blend's own
// answers for the weights 0 and 255 and for pairs of one colour. The
// fourth bytes come out unlike Blend's; the callers make them opaque.
inline __m128i Blend4(__m128i A, __m128i B, __m128i W) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c128 = _mm_set1_epi16(128), c255 = _mm_set1_epi16(255);
  const __m128i w16 = _mm_unpacklo_epi16(_mm_packs_epi32(W, W), _mm_packs_epi32(W, W));
  const __m128i wLo = _mm_unpacklo_epi32(w16, w16), wHi = _mm_unpackhi_epi32(w16, w16);
  auto mix = [&](__m128i a, __m128i b, __m128i w) {
    const __m128i pa = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(c255, w)), c128), 8);
    const __m128i pb = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(b, w), c128), 8);
    return _mm_add_epi16(pa, pb);
  };
  const __m128i lo = mix(_mm_unpacklo_epi8(A, zero), _mm_unpacklo_epi8(B, zero), wLo);
  const __m128i hi = mix(_mm_unpackhi_epi8(A, zero), _mm_unpackhi_epi8(B, zero), wHi);
  const __m128i mixed = _mm_packus_epi16(lo, hi);
  const __m128i same =
      _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(A, B), _mm_set1_epi32(0x00FFFFFF)), zero);
  const __m128i none = _mm_cmpeq_epi32(W, zero);
  const __m128i all = _mm_cmpeq_epi32(W, _mm_set1_epi32(255));
  const __m128i takeA = _mm_or_si128(none, _mm_andnot_si128(all, same));
  const __m128i takeB = _mm_andnot_si128(none, all);
  const __m128i keep = _mm_or_si128(_mm_and_si128(takeA, A), _mm_and_si128(takeB, B));
  return _mm_or_si128(keep, _mm_andnot_si128(_mm_or_si128(takeA, takeB), mixed));
}

// Four target points inside the picture, starting at (X, Y) in steps of
// (SX, SY), into Out: the interior loop's arithmetic four at a time.
// StepsX and StepsY hold 0, 1, 2 and 3 steps in their lanes, cut to 32
// bits: the weights lie in bits 12 to 19 of the points, which the low
// halves of the sums keep.
inline void SampleInside4(const uint32_t* Base, ptrdiff_t Stride, int64_t X, int64_t Y, int64_t SX,
                          int64_t SY, __m128i StepsX, __m128i StepsY, uint32_t* Out) {
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i wx = _mm_and_si128(
      _mm_srli_epi32(_mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(X))), StepsX), 12),
      byte);
  const __m128i wy = _mm_and_si128(
      _mm_srli_epi32(_mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(Y))), StepsY), 12),
      byte);
  __m128i top[4], bottom[4];
  for (int k = 0; k < 4; ++k, X += SX, Y += SY) {
    const uint32_t* r0 = Base + ((Y >> 20) - 1) * Stride + ((X >> 20) - 1);
    top[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0));
    bottom[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + Stride));
  }
  // Pairs (left, right) of each point to a vector of the left pixels and
  // one of the right ones.
  auto split = [](const __m128i* pairs, __m128i& left, __m128i& right) {
    const __m128i p01 = _mm_shuffle_epi32(_mm_unpacklo_epi64(pairs[0], pairs[1]), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i p23 = _mm_shuffle_epi32(_mm_unpacklo_epi64(pairs[2], pairs[3]), _MM_SHUFFLE(3, 1, 2, 0));
    left = _mm_unpacklo_epi64(p01, p23);
    right = _mm_unpackhi_epi64(p01, p23);
  };
  __m128i topLeft, topRight, bottomLeft, bottomRight;
  split(top, topLeft, topRight);
  split(bottom, bottomLeft, bottomRight);
  const __m128i lower = Blend4(topLeft, topRight, wx);
  const __m128i upper = Blend4(bottomLeft, bottomRight, wx);
  const __m128i out = _mm_or_si128(Blend4(lower, upper, wy), _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), out);
}
#endif

}  // namespace

uint32_t BlendPixel(uint32_t A, uint32_t B, uint8_t W) { return Blend(A, B, W); }

void RotateBitmap(TBitmap& Source, TBitmap& Target, TColor BackgroundColor, double Angle,
                  double Scale, int32_t SizeMode) {
  const TColor bgColor =
      BackgroundColor == 0x1FFFFFFF ? Source.TransparentColor() : BackgroundColor;
  const uint32_t background = ColorToPixel(ColorToRGB(bgColor));
  const double theta = Angle * std::numbers::pi / 180.0;
  const double sinT = std::sin(theta), cosT = std::cos(theta);
  const int32_t W = Source.Width(), H = Source.Height();
  int32_t tw = Target.Width(), th = Target.Height();
  if (SizeMode == 2) {
    tw = th = static_cast<int32_t>(Trunc(Scale * std::sqrt(double(W) * W + double(H) * H)));
  } else if (SizeMode != 0) {
    tw = static_cast<int32_t>(
        Trunc(std::abs(Scale * W * cosT) + std::abs(Scale * H * sinT)));
    th = static_cast<int32_t>(
        Trunc(std::abs(Scale * H * cosT) + std::abs(Scale * W * sinT)));
  }
  Target.SetPixelFormat(pf32bit);
  if (tw <= 0 || th <= 0 || Scale == 0 || W <= 0 || H <= 0) {
    if (SizeMode == 0 && !Target.Empty()) {
      for (int32_t y = 0; y < Target.Height(); ++y) {
        std::fill_n(Target.PixelRow(y), Target.Width(), background);
      }
    }
    return;
  }
  if (SizeMode != 0) Target.SetSize(tw, th);
  Source.SetPixelFormat(pf32bit);
  // Rows counted from the bottom of the picture upward.
  std::vector<const uint32_t*> rows(static_cast<size_t>(H));
  for (int32_t r = 0; r < H; ++r) rows[static_cast<size_t>(r)] = Source.PixelRow(H - 1 - r);
  auto pixel = [&](int64_t row, int64_t col) -> uint32_t {
    if (col < 0 || col > W - 1 || row < 0 || row > H - 1) return background;
    return rows[static_cast<size_t>(row)][col];
  };
  constexpr double kOne = 1048576.0;  // 2^20
  const int64_t cx = (tw - 1) / 2, cy = (th - 1) / 2;
  const double S = sinT / Scale * kOne, C = cosT / Scale * kOne;
  const int64_t sx = Trunc(C), sy = Trunc(S);
  const int64_t rowX = Round(double(cy) * S - double(cx) * C + W * 524288.0);
  const int64_t rowY = Round(-double(cy) * C - double(cx) * S + H * 524288.0);
  const int64_t limitX = (int64_t{W} + 1) << 20, limitY = (int64_t{H} + 1) << 20;
  // Points whose four neighbours all lie in the picture.
  constexpr int64_t kOneFixed = int64_t{1} << 20;
  const uint64_t spanX = static_cast<uint64_t>(W - 1) << 20;
  const uint64_t spanY = static_cast<uint64_t>(H - 1) << 20;
  const int64_t x0 = rowX, y0 = rowY;
  auto sample = [&](int64_t x, int64_t y) -> uint32_t {
    const uint32_t fx = static_cast<uint32_t>(x >> 12) & 0xFFu;
    const uint32_t fy = static_cast<uint32_t>(y >> 12) & 0xFFu;
    const int64_t ix = (x >> 20) - 1, iy = (y >> 20) - 1;
    uint32_t lower, upper;
    if (static_cast<uint64_t>(x - kOneFixed) < spanX &&
        static_cast<uint64_t>(y - kOneFixed) < spanY) {
      // Inside the picture: the four neighbours read directly.
      const uint32_t* r0 = rows[static_cast<size_t>(iy)] + ix;
      const uint32_t* r1 = rows[static_cast<size_t>(iy + 1)] + ix;
      lower = Blend(r0[0], r0[1], fx);
      upper = Blend(r1[0], r1[1], fx);
    } else if (x < 0 || y < 0 || x >= limitX || y >= limitY) {
      return background;
    } else {
      lower = iy < 0 ? background : Blend(pixel(iy, ix), pixel(iy, ix + 1), fx);
      upper = iy + 1 >= H ? background : Blend(pixel(iy + 1, ix), pixel(iy + 1, ix + 1), fx);
    }
    // The platform's 32-bit pixels keep their alpha in the fourth byte:
    // the turned picture is opaque.
    return Blend(lower, upper, fy) | 0xFF000000u;
  };
  // Row pointers as a base and a stride where the picture's rows lie at even
  // distances (as they always do in memory of one piece).
  const uint32_t* base = rows[0];
  const ptrdiff_t stride = H > 1 ? rows[1] - rows[0] : 0;
  bool even = true;
  for (int32_t r = 2; r < H && even; ++r) even = rows[static_cast<size_t>(r)] == base + r * stride;
  // The columns of a stretch of a target row whose points all lie inside
  // the picture, so that they are sampled without the edge tests. The
  // estimate is narrowed until both of its ends pass the test itself; the
  // points between them lie on the same straight line inside.
  auto inside = [&](int64_t x, int64_t y) {
    return static_cast<uint64_t>(x - kOneFixed) < spanX && static_cast<uint64_t>(y - kOneFixed) < spanY;
  };
  auto interior = [&](int64_t x, int64_t y, int32_t from, int32_t to, int32_t& lo, int32_t& hi) {
    double a = from, b = to;
    auto clip = [&](int64_t v, int64_t step, int64_t low, int64_t high) {
      // Columns i (from the stretch's start) with low <= v + i * step < high.
      if (step == 0) {
        if (v < low || v >= high) b = a - 1;
        return;
      }
      const double p = double(low - v) / double(step), q = double(high - v) / double(step);
      a = std::max(a, from + std::floor(std::min(p, q)));
      b = std::min(b, from + std::ceil(std::max(p, q)));
    };
    clip(x, sx, kOneFixed, kOneFixed + int64_t(spanX));
    clip(y, sy, kOneFixed, kOneFixed + int64_t(spanY));
    if (b <= a) {
      lo = hi = from;
      return;
    }
    lo = static_cast<int32_t>(a);
    hi = static_cast<int32_t>(b);
    auto at = [&](int32_t i) { return inside(x + (i - from) * sx, y + (i - from) * sy); };
    while (lo < hi && !at(lo)) ++lo;
    while (hi > lo && !at(hi - 1)) --hi;
  };
  // The target is walked once, in square tiles, so that the source pixels
  // a tile reads lie close together; within a tile the points follow the
  // same sums as a walk row by row.
  constexpr int32_t kTile = 32;
#if defined(__SSE2__)
  auto low = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); };
  const __m128i stepsX = _mm_setr_epi32(0, low(sx), low(2 * sx), low(3 * sx));
  const __m128i stepsY = _mm_setr_epi32(0, low(sy), low(2 * sy), low(3 * sy));
#endif
  std::vector<uint32_t*> out(static_cast<size_t>(th));
  for (int32_t j = 0; j < th; ++j) out[static_cast<size_t>(j)] = Target.PixelRow(th - 1 - j);
  for (int32_t tj = 0; tj < th; tj += kTile) {
    const int32_t jEnd = std::min(th, tj + kTile);
    for (int32_t ti = 0; ti < tw; ti += kTile) {
      const int32_t iEnd = std::min(tw, ti + kTile);
      for (int32_t j = tj; j < jEnd; ++j) {
        uint32_t* row = out[static_cast<size_t>(j)];
        int64_t x = x0 + ti * sx - j * sy, y = y0 + ti * sy + j * sx;
        int32_t lo = ti, hi = ti;
        if (even) interior(x, y, ti, iEnd, lo, hi);
        int32_t i = ti;
        for (; i < lo; ++i, x += sx, y += sy) row[i] = sample(x, y);
#if defined(__SSE2__)
        for (; i + 4 <= hi; i += 4, x += 4 * sx, y += 4 * sy) {
          SampleInside4(base, stride, x, y, sx, sy, stepsX, stepsY, row + i);
        }
#endif
        for (; i < hi; ++i, x += sx, y += sy) {
          const uint32_t fx = static_cast<uint32_t>(x >> 12) & 0xFFu;
          const uint32_t fy = static_cast<uint32_t>(y >> 12) & 0xFFu;
          const uint32_t* r0 = base + ((y >> 20) - 1) * stride + ((x >> 20) - 1);
          const uint32_t* r1 = r0 + stride;
          row[i] = Blend(Blend(r0[0], r0[1], fx), Blend(r1[0], r1[1], fx), fy) | 0xFF000000u;
        }
        for (; i < iEnd; ++i, x += sx, y += sy) row[i] = sample(x, y);
      }
    }
  }
}

// ============================================================== hook

namespace {

int64_t LargestSmoothBitmap = 0;

// The rotation of an object, changed for a moment without telling the
// engines (the object's own setter repaints every engine).
struct TZqObjectRotation : TZqObject {
  static int32_t& Of(TZqObject& obj) { return obj.*(&TZqObjectRotation::fRotation); }
};

// Restores a device context however the painting ends.
class TZqSavedDC {
public:
  explicit TZqSavedDC(HDC dc) : FDC(dc), FSaved(SaveDC(dc)) {}
  ~TZqSavedDC() {
    if (FSaved != 0) RestoreDC(FDC, FSaved);
  }
  TZqSavedDC(const TZqSavedDC&) = delete;
  TZqSavedDC& operator=(const TZqSavedDC&) = delete;

private:
  HDC FDC;
  int FSaved;
};

std::unique_ptr<TBitmap> SmoothBitmap(int32_t w, int32_t h) {
  LargestSmoothBitmap = std::max(LargestSmoothBitmap, int64_t{w} * h);
  return std::make_unique<TBitmap>(w, h, pf32bit);
}

// Steps 5 to 6 of the hook's own path: false when the object is painted
// elsewhere. The bitmaps are never larger than the device rectangle.
bool PaintSmooth(TZqObject* Obj, TCanvas* Canvas, TZqTextObj* ParentTxtObj,
                 const TZqTextObjectPaintModes& PaintMode, int32_t dw, int32_t dh, int32_t lpx,
                 int32_t lpy, double scale, int32_t natW, int32_t natH) {
  if (std::abs(scale - 1) < 0.01) scale = 1;
  const int32_t rotation = Obj->Rotation();
  const bool quarter = rotation == 90 || rotation == 270;
  int32_t w1 = MulDiv(natW, lpx, 1440), h1 = MulDiv(natH, lpy, 1440);
  // The unturned picture at the size of the device rectangle.
  const int32_t bw = quarter ? dh : dw, bh = quarter ? dw : dh;
  if (w1 > bw || h1 > bh) {
    w1 = bw;
    h1 = bh;
    scale = 1;
  }
  if (w1 <= 0 || h1 <= 0) return false;
  int32_t w2 = static_cast<int32_t>(Round((quarter ? h1 : w1) * scale));
  int32_t h2 = static_cast<int32_t>(Round((quarter ? w1 : h1) * scale));
  if (w2 > dw || h2 > dh) {
    const double fit = std::min(double(dw) / (quarter ? h1 : w1), double(dh) / (quarter ? w1 : h1));
    scale = fit;
    w2 = std::min(dw, static_cast<int32_t>(Round((quarter ? h1 : w1) * scale)));
    h2 = std::min(dh, static_cast<int32_t>(Round((quarter ? w1 : h1) * scale)));
  }
  if (w2 <= 0 || h2 <= 0) return false;
  std::unique_ptr<TBitmap> b1 = SmoothBitmap(w1, h1);
  std::unique_ptr<TBitmap> b2 = SmoothBitmap(w2, h2);
  {
    int32_t& rot = TZqObjectRotation::Of(*Obj);
    const int32_t saved = rot;
    rot = 0;
    try {
      Obj->Paint(&b1->Canvas(), RECT{0, 0, w1, h1}, ParentTxtObj, PaintMode);
    } catch (...) {
      rot = saved;
      throw;
    }
    rot = saved;
  }
  RotateBitmap(*b1, *b2, 0xFFFFFF, rotation, scale, 0);
  if (quarter) {
    int32_t w = b2->Width(), h = b2->Height();
    ScaleToFit(w, h, dw, dh);
    const int32_t left = (dw - w) / 2, top = (dh - h) / 2;
    Canvas->StretchDraw(RECT{left, top, left + w, top + h}, b2.get());
  } else if (std::abs(b2->Width() - dw) <= 1 && std::abs(b2->Height() - dh) <= 1) {
    Canvas->Draw(0, 0, b2.get());
  } else {
    Canvas->StretchDraw(RECT{0, 0, dw, dh}, b2.get());
  }
  return true;
}

}  // namespace

void ZqRTEPaintStartup() {
  ZqPaintObjectHook = PaintObjectHook;
  ZqInstallPaintDesktopNow();
}
void ZqRTEPaintShutdown() {
  ZqPaintObjectHook = nullptr;
  ZqPaintDesktopNow = nullptr;
}

int64_t ZqLargestSmoothBitmap() { return LargestSmoothBitmap; }
void ZqResetLargestSmoothBitmap() { LargestSmoothBitmap = 0; }

void PaintObjectHook(TZqObject* Obj, TCanvas* Canvas, const RECT& BoundCanvas,
                     IZqRTFEngine* Memo, int32_t yres, int32_t xres,
                     const TZqTextObjectPaintModes& PaintMode, TZqTextObj* ParentTxtObj) {
  (void)xres;
  if (Obj == nullptr || Canvas == nullptr) return;
  bool painted = false;
  HDC dc = Canvas->Handle();
  POINT corners[2] = {{BoundCanvas.left, BoundCanvas.top},
                      {BoundCanvas.right, BoundCanvas.bottom}};
  const bool own = dc != nullptr && PaintMode.Contains(zqPaintObjInEditor) &&
                   !PaintMode.Contains(zqPaintObjInRTFLabel) &&
                   Obj->PaintOptions().Contains(zqAutomaticScreenOptimisation) &&
                   int64_t{BoundCanvas.bottom} - BoundCanvas.top < int64_t{10} * yres &&
                   LPtoDP(dc, corners, 2) != 0;
  if (own) {
    TZqSavedDC keep(dc);
    SetMapMode(dc, MM_TEXT);
    const int32_t dw = corners[1].x - corners[0].x, dh = corners[1].y - corners[0].y;
    const int32_t lpx = GetDeviceCaps(dc, LOGPIXELSX), lpy = GetDeviceCaps(dc, LOGPIXELSY);
    const int32_t cw = MulDiv(Obj->ContentsWidth(), lpx, 1440);
    const int32_t ch = MulDiv(Obj->ContentsHeight(), lpy, 1440);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, corners[0].x, corners[0].y, nullptr);
    Canvas->Refresh();
    const RECT device{0, 0, dw, dh};
    auto* engine = dynamic_cast<TZqRTFEngineBasis*>(Memo);
    if (dw <= 0 || dh <= 0) {
      // Nothing shows of an empty rectangle.
      painted = true;
    } else if (Obj->IsTransparent() && Obj->Rotation() == 0) {
      Obj->Paint(Canvas, device, ParentTxtObj, PaintMode);
      painted = true;
    } else if (cw != 0 && ch != 0) {
      const double scale = std::max(double(dw) / cw, double(dh) / ch);
      const bool animated = engine != nullptr &&
                            engine->FViewOptions.Contains(zqUseOwnDoubleBuffer) &&
                            Obj->IsAnimated();
      int32_t natW = 0, natH = 0;
      Obj->GetContentsWH(natW, natH, true);
      const long double zoom = engine != nullptr ? engine->CurrentZooming() : 1.0L;
      const bool resized = zoom != 1.0L ||
                           (Trunc(natW - double(dw) / lpx * 1440) != 0 &&
                            Trunc(natH - double(dh) / lpy * 1440) != 0);
      const bool antialias =
          engine == nullptr ||
          !engine->ViewOptionsEx().Contains(zqDisableAutomaticImageAntialiasing);
      const bool smooth =
          antialias &&
          (Obj->Rotation() != 0 ||
           (Obj->PaintOptions().Contains(zqAutomaticAntiAliasing) && resized && !animated &&
            Obj->ContentsWidth() > 1440 && Obj->ContentsHeight() > 1440 && natW < 10000 &&
            natH < 10000));
      if (smooth) {
        painted = PaintSmooth(Obj, Canvas, ParentTxtObj, PaintMode, dw, dh, lpx, lpy, scale,
                              natW, natH);
      } else if (animated) {
        if (IZqRTFEngine* before = Obj->UsedInMemo()) before->RemoveDrawRect(Obj);
        engine->AddDrawRect(RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y}, Obj);
        Obj->Paint(Canvas, device, ParentTxtObj, PaintMode);
        painted = true;
      } else if (scale == 1) {
        Obj->Paint(Canvas, device, ParentTxtObj, PaintMode);
        painted = true;
      }
    }
  }
  if (!own || !painted) {
    Canvas->Refresh();
    Obj->Paint(Canvas, BoundCanvas, ParentTxtObj, PaintMode);
  }
}
