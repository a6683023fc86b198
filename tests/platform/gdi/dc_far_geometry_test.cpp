// Geometry far beyond the device (as damaged or hostile metafiles carry it):
// the work follows what can be seen, the visible pixels are the ones the
// geometry gives, and edges outside the 32-bit range are refused.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <string>

#include "dc_test_support.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/path.h"
#include "platform/graphics/dib.h"

namespace {

TEST(DcFarGeometryTest, StyledLinesFromFarAwayKeepTheirPatternOnTheDevice) {
  // A dotted pen repeats three pixels on, three off, counted from the
  // line's first pixel, however far outside the device that lies.
  for (const int start : {-7, -3000001, -999999999}) {
    SCOPED_TRACE(start);
    TTestCanvas canvas(16, 1);
    const HPEN pen = CreatePen(PS_DOT, 0, 0);
    SelectObject(canvas.dc(), pen);
    MoveToEx(canvas.dc(), start, 0, nullptr);
    LineTo(canvas.dc(), 16, 0);
    std::string expected;
    for (int x = 0; x < 16; ++x) expected += (int64_t{x} - start) % 6 < 3 ? '#' : '.';
    EXPECT_EQ(canvas.Picture(0, 0, 16, 1), expected);
    SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
  // Lines crossing the device from afar draw only what lies on it.
  TTestCanvas canvas(8, 8);
  MoveToEx(canvas.dc(), -1000000000, 3, nullptr);
  LineTo(canvas.dc(), 1000000000, 3);
  MoveToEx(canvas.dc(), 5, -1000000000, nullptr);
  LineTo(canvas.dc(), 5, 1000000000);
  EXPECT_EQ(canvas.InkCount(), 15);
}

// A pen of a damaged metafile wider than any device, dashed, with round
// joins, drawn with a mix mode: it covers the device without the stroker
// taking the memory its joins would need at that width. A pattern brush
// whose origin is at the end of the coordinate range tiles the device.
TEST(DcFarGeometryTest, PensWiderThanAnyDeviceAndBrushOriginsAtTheRangeEnd) {
  TTestCanvas canvas(8, 8);
  LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
  const HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                704643073, &black, 0, nullptr);
  ASSERT_NE(pen, nullptr);
  SelectObject(canvas.dc(), pen);
  SetROP2(canvas.dc(), R2_MASKPEN);
  const POINT zigzag[4] = {{0, 0}, {200, 90}, {-150, 300}, {80, 8}};
  EXPECT_TRUE(Polyline(canvas.dc(), zigzag, 4));
  EXPECT_EQ(canvas.InkCount(), 64);
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);

  TTestCanvas tiled(8, 8);
  const HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
  SelectObject(tiled.dc(), hatch);
  EXPECT_TRUE(SetBrushOrgEx(tiled.dc(), INT_MIN, INT_MIN, nullptr));
  EXPECT_TRUE(PatBlt(tiled.dc(), 0, 0, 8, 8, PATCOPY));
  EXPECT_GT(tiled.InkCount(), 0);
  SelectObject(tiled.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
}

TEST(DcFarGeometryTest, ClipPathsReachingFarAreCutToTheDevice) {
  TTestCanvas canvas(16, 4);
  BeginPath(canvas.dc());
  const POINT tall[4] = {{-10, -1000000000}, {10, -1000000000}, {10, 1000000000}, {-10, 1000000000}};
  Polygon(canvas.dc(), tall, 4);
  EndPath(canvas.dc());
  ASSERT_TRUE(SelectClipPath(canvas.dc(), RGN_COPY));
  RECT box;
  EXPECT_EQ(GetClipBox(canvas.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 10, 4}));
  EXPECT_TRUE(PatBlt(canvas.dc(), 0, 0, 16, 4, BLACKNESS));
  EXPECT_EQ(canvas.InkBox(), (RECT{0, 0, 10, 4}));
}

// A clip region of a metafile may hold a rectangle spanning the whole
// coordinate range: every kind of fill reaches as far as it covers the
// device, and nothing takes the rectangle's width in a 32-bit number.
TEST(DcFarGeometryTest, ClipRectanglesSpanningTheIntegerRangeFillTheDevice) {
  struct Case {
    const char* name;
    void (*draw)(HDC dc);
  };
  const Case cases[] = {
      {"FillRect",
       [](HDC dc) {
         const RECT all{0, 0, 8, 8};
         FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       }},
      {"PatBlt", [](HDC dc) { PatBlt(dc, 0, 0, 8, 8, BLACKNESS); }},
      {"PatBlt with a raster operation", [](HDC dc) { PatBlt(dc, 0, 0, 8, 8, DSTINVERT); }},
      {"filled path",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         SelectObject(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, -1, -1, 10, 10);
       }},
      {"fill spanning the range itself",
       [](HDC dc) {
         const RECT huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
         FillRect(dc, &huge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       }},
      {"gradient from the range's end",
       [](HDC dc) {
         TRIVERTEX v[2] = {{INT_MIN, 0, 0, 0, 0, 0}, {INT_MAX, 8, 0, 0, 0, 0}};
         GRADIENT_RECT r{0, 1};
         GradientFill(dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestCanvas canvas(8, 8);
    const HRGN band = CreateRectRgn(INT_MIN, 0, INT_MAX, 3);
    ASSERT_NE(band, nullptr);
    ExtSelectClipRgn(canvas.dc(), band, RGN_COPY);
    DeleteObject(band);
    c.draw(canvas.dc());
    EXPECT_EQ(canvas.InkBox(), (RECT{0, 0, 8, 3}));
    EXPECT_EQ(canvas.InkCount(), 24);
  }
  // A frame along the range's edges lies wholly off the device.
  TTestCanvas canvas(8, 8);
  const RECT huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  EXPECT_TRUE(FrameRect(canvas.dc(), &huge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(canvas.InkCount(), 0);
}

TEST(DcFarGeometryTest, BlitsWhoseEdgesLeaveTheIntegerRangeAreRefused) {
  TTestCanvas canvas(8, 8);
  TTestCanvas source(4, 4);
  EXPECT_FALSE(PatBlt(canvas.dc(), INT_MAX - 5, 0, 100, 4, BLACKNESS));
  EXPECT_FALSE(PatBlt(canvas.dc(), 0, INT_MIN + 2, 4, -100, BLACKNESS));
  EXPECT_FALSE(StretchBlt(canvas.dc(), 0, 0, 4, 4, source.dc(), INT_MAX - 1, 0, 4, 4, SRCCOPY));
  EXPECT_FALSE(StretchBlt(canvas.dc(), INT_MIN, 0, -4, 4, source.dc(), 0, 0, 4, 4, NOTSRCCOPY));
  const uint32_t pixel = 0;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 1;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, INT_MAX, 1, 100, &pixel, &info,
                          DIB_RGB_COLORS, SRCCOPY),
            0);
  EXPECT_EQ(canvas.InkCount(), 0);
}

TEST(DcFarGeometryTest, BlitsReadingBeyondTheirSourceDrawTheSourceTheyHave) {
  // The keyed blit reads a source rectangle twice as wide as the source:
  // the half beyond it is clear, the black source lands on the left half.
  TTestCanvas source(4, 2);
  EXPECT_TRUE(PatBlt(source.dc(), 0, 0, 4, 2, BLACKNESS));
  TTestCanvas keyed(8, 2);
  EXPECT_TRUE(
      TransparentBlt(keyed.dc(), 0, 0, 8, 2, source.dc(), 0, 0, 8, 2, RGB(255, 0, 255)));
  EXPECT_EQ(keyed.Picture(0, 0, 8, 2), "####....\n####....");
  // Source rectangles no drawing surface could hold draw without fault.
  EXPECT_TRUE(
      TransparentBlt(keyed.dc(), 0, 0, 8, 2, source.dc(), 0, 0, 40000, 2, RGB(255, 0, 255)));
  const HDC mono = CreateCompatibleDC(nullptr);
  const HBITMAP bits = CreateBitmap(4, 2, 1, 1, nullptr);
  SelectObject(mono, bits);
  EXPECT_TRUE(StretchBlt(keyed.dc(), 0, 0, 8, 2, mono, 0, 0, 40000, 2, SRCCOPY));
  EXPECT_TRUE(StretchBlt(keyed.dc(), 0, 0, 100000, 2, mono, 0, 0, 40000, 2, SRCINVERT));
  DeleteDC(mono);
  DeleteObject(bits);
}

TEST(DcFarGeometryTest, ArcsOfManyTurnsDrawOneAndEndWhereTheyWould) {
  // A sweep of a hundred thousand turns and a quarter draws what a turn and
  // a quarter draws and leaves the position at the same end.
  auto arc = [](float sweep) {
    auto canvas = std::make_unique<TTestCanvas>(32, 32);
    SetROP2(canvas->dc(), R2_XORPEN);
    MoveToEx(canvas->dc(), 26, 16, nullptr);
    EXPECT_TRUE(AngleArc(canvas->dc(), 16, 16, 10, 0, sweep));
    POINT end{};
    GetCurrentPositionEx(canvas->dc(), &end);
    EXPECT_EQ(end, (POINT{16, 6}));
    return canvas;
  };
  EXPECT_EQ(arc(36000090.0f)->Picture(0, 0, 32, 32), arc(450.0f)->Picture(0, 0, 32, 32));
  // A sweep that is no number draws no arc.
  TTestCanvas none(32, 32);
  MoveToEx(none.dc(), 26, 16, nullptr);
  AngleArc(none.dc(), 16, 16, 10, 0, std::numeric_limits<float>::quiet_NaN());
  EXPECT_LE(none.InkCount(), 1);
}

// Curves under a huge but finite world transform (a damaged metafile's):
// each Bezier segment is flattened with the most steps allowed, the count
// limited before it becomes an integer, and what lies far off the device
// draws nothing there.
TEST(DcFarGeometryTest, CurvesUnderHugeTransformsFlattenWithTheMostStepsAllowed) {
  TPathData path;
  path.MoveTo({0, 0});
  path.BezierTo({1e21, 0}, {-1e21, 1e21}, {0, 10});
  path.Flatten(0.5);
  EXPECT_EQ(path.Count(), 1u + 4096u);

  struct TCase {
    const char* Name;
    XFORM World;
    int Left, Top;  // of a 10 x 10 box
    bool FarOff;    // nothing of it reaches the device
    int Repeat;     // times the transform is applied once more
  };
  const TCase cases[] = {
      {"shear", {1, 0, -1e20f, 1, 0, 0}, 0, 0, false, 0},
      {"scale", {1e36f, 0, 0, 1e36f, 0, 0}, 0, 0, false, 0},
      {"scale and shear", {3e38f, 1e20f, -3e38f, 1e30f, 0, 0}, -5, -5, false, 0},
      {"far off", {1e20f, 0, 0, 1e20f, 0, 0}, 10, 10, true, 0},
      // Products of finite transforms that leave the range of numbers.
      {"scale beyond the range", {1e36f, 0, 0, 1e36f, 0, 0}, 0, 0, false, 9},
      {"shear and scale beyond the range", {1e30f, 1e30f, -1e30f, 1e30f, 0, 0}, -5, -5, false, 11},
  };
  for (const TCase& c : cases) {
    for (const int penWidth : {0, 3}) {
      SCOPED_TRACE(std::string(c.Name) + ", pen " + std::to_string(penWidth));
      TTestCanvas canvas(16, 16);
      const HPEN pen = CreatePen(PS_SOLID, penWidth, 0);
      SelectObject(canvas.dc(), pen);
      SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
      ASSERT_TRUE(SetGraphicsMode(canvas.dc(), GM_ADVANCED));
      ASSERT_TRUE(SetWorldTransform(canvas.dc(), &c.World));
      for (int i = 0; i < c.Repeat; ++i) {
        ModifyWorldTransform(canvas.dc(), &c.World, MWT_LEFTMULTIPLY);
      }
      const int l = c.Left, t = c.Top, r = c.Left + 10, b = c.Top + 10;
      Ellipse(canvas.dc(), l, t, r, b);
      Arc(canvas.dc(), l, t, r, b, r, t, l, b);
      Pie(canvas.dc(), l, t, r, b, r, t, l, b);
      Chord(canvas.dc(), l, t, r, b, r, t, l, b);
      RoundRect(canvas.dc(), l, t, r, b, 4, 4);
      const POINT curve[4] = {{l, t}, {r, t}, {l, b}, {r, b}};
      PolyBezier(canvas.dc(), curve, 4);
      BeginPath(canvas.dc());
      Ellipse(canvas.dc(), l, t, r, b);
      EndPath(canvas.dc());
      FillPath(canvas.dc());
      // (A pen of some units is wider than the device under such a scale.)
      if (c.FarOff && penWidth == 0) {
        EXPECT_EQ(canvas.InkCount(), 0);
      }
      SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
      DeleteObject(pen);
    }
  }
}

}  // namespace
