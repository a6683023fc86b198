// The object painter of the paint unit, its pixel blend and picture
// rotation, and the desk's resize line.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/dib.h"
#include "platform/rtl/datetime.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "source/paint/ZqRTFEnginePaintHook.h"

namespace {

// Small bitmaps are filled, painted or turned in memory and then read back pixel by pixel, so
// expected results are colours and rectangles. RecordingObject stands in for a real object:
// PaintEx leads to its Paint, which notes the rectangle it was given and fills it navy, showing
// both what was asked for and where it landed. ZqLargestSmoothBitmap is shared state that tells
// whether a helper bitmap was made, so tests reset it just before the painting they measure. The
// ResizeLine tests replace the global repaint routine and the clock, and put both back afterwards.
uint32_t Px(TBitmap& b, int32_t x, int32_t y) { return b.PixelRow(y)[x] & 0xFFFFFFu; }
TColor PpColorAt(TBitmap& b, int32_t x, int32_t y) { return PixelToColor(b.PixelRow(y)[x]); }

// The callback is a plain function pointer, so only lambdas without captures fit. Each pixel gets
// 0xFF as its fourth byte, whatever the callback returns; comparisons therefore go through Px,
// which masks that byte out.
std::unique_ptr<TBitmap> Filled(int32_t w, int32_t h, uint32_t (*pixel)(int32_t, int32_t)) {
  auto b = std::make_unique<TBitmap>(w, h, pf32bit);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) b->PixelRow(y)[x] = pixel(x, y) | 0xFF000000u;
  }
  return b;
}

TEST(PaintHook, StartUpInstallsAndShutDownRemovesTheObjectPainter) {
  ASSERT_TRUE(static_cast<bool>(ZqPaintObjectHook));
  using Fn = void (*)(TZqObject*, TCanvas*, const RECT&, IZqRTFEngine*, int32_t, int32_t,
                      const TZqTextObjectPaintModes&, TZqTextObj*);
  // target returns null unless the stored callable has exactly the type Fn, so this signature has
  // to follow that of PaintObjectHook to the letter.
  const Fn* target = ZqPaintObjectHook.target<Fn>();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(*target, &PaintObjectHook);
  // Shut-down takes it away: objects then paint nothing at all.
  ZqRTEPaintShutdown();
  EXPECT_FALSE(static_cast<bool>(ZqPaintObjectHook));
  // The hook is global to the process, so it has to be back in place before other tests paint
  // objects.
  ZqRTEPaintStartup();
  EXPECT_TRUE(static_cast<bool>(ZqPaintObjectHook));
}

TEST(PaintHook, BlendPixel) {
  struct Case {
    uint32_t a, b;
    uint8_t w;
    uint32_t expected;
  };
  // The last case fits shares of 65/256 for the second colour and 191/256 for the first at weight
  // 64, each cut to a whole number: 255*65/256 gives 64 (0x40) and 255*191/256 gives 190 (0xBE).
  // The two channels thus add up to 254, not 255.
  const Case cases[] = {
      {0x00000000u, 0x00FFFFFFu, 128, 0x808080u},
      {0xFF000000u, 0xFFFFFFFFu, 128, 0x808080u},   // fourth byte cleared
      {0x12345678u, 0xAABBCCDDu, 0, 0x12345678u},   // first, unchanged
      {0x12345678u, 0xAABBCCDDu, 255, 0xAABBCCDDu}, // second, unchanged
      {0x7F102030u, 0x01102030u, 77, 0x00102030u},  // same colour, fourth byte 0
      {0x000000FFu, 0x00FF0000u, 64, 0x004000BEu},  // red and blue apart
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlendPixel(c.a, c.b, c.w), c.expected)
        << std::hex << c.a << " " << c.b << " " << std::dec << int(c.w);
  }
}

TEST(PaintHook, RotateAtZeroCopiesEvenSizesAndHalfMixesOddOnes) {
  // The largest values, at x 5 and y 3, are 200, 150 and 160. Each stays below 256, so no channel
  // spills into its neighbour, and every pixel differs from the others, which exposes a copy that
  // is shifted or mirrored.
  auto pattern = [](int32_t x, int32_t y) -> uint32_t {
    return static_cast<uint32_t>((x * 40) << 16 | (y * 50) << 8 | ((x + y) * 20));
  };
  auto even = Filled(6, 4, pattern);
  TBitmap target(6, 4, pf32bit);
  // Size mode 0 keeps the size the target already has, so the target is created at the size of the
  // source.
  RotateBitmap(*even, target, clWhite, 0, 1, 0);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(Px(target, x, y), pattern(x, y)) << x << "," << y;
  }
  // Odd width, even height: each pixel mixes with its left neighbour (the
  // background at the left edge).
  auto odd = Filled(5, 4, pattern);
  TBitmap oddTarget(5, 4, pf32bit);
  RotateBitmap(*odd, oddTarget, clWhite, 0, 1, 0);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      // Pixel 1 of the top row, for example, mixes 0x000000 on its left with its own 0x280014 half
      // and half, which is about 0x14000A.
      const uint32_t left = x == 0 ? 0xFFFFFFu : pattern(x - 1, y);
      EXPECT_EQ(Px(oddTarget, x, y), BlendPixel(left, pattern(x, y), 128) & 0xFFFFFFu)
          << x << "," << y;
    }
  }
}

TEST(PaintHook, RotateByNinetySwapsTheSidesWithTheTopAtTheRight) {
  // A red top row on blue.
  auto source = Filled(8, 4, [](int32_t, int32_t y) -> uint32_t { return y == 0 ? 0xFF0000u : 0x0000FFu; });
  TBitmap target;
  // The target starts without a size. Size mode 1 gives it one that holds the turned picture: 8 x
  // 4 becomes 4 x 8. The source's top row ends up in column 3, so positive angles turn clockwise.
  RotateBitmap(*source, target, clWhite, 90, 1, 1);
  ASSERT_EQ(target.Width(), 4);
  ASSERT_EQ(target.Height(), 8);
  // Rows 0 and 7 are left out, so nothing is claimed about how the ends of the columns mix with
  // the white background.
  for (int32_t y = 1; y < 7; ++y) {
    EXPECT_EQ(Px(target, 3, y), 0xFF0000u) << y;
    EXPECT_EQ(Px(target, 1, y), 0x0000FFu) << y;
  }
}

TEST(PaintHook, RotateByFortyFiveLeavesWhiteCorners) {
  auto source = Filled(40, 40, [](int32_t, int32_t) -> uint32_t { return 0x000000u; });
  TBitmap target(40, 40, pf32bit);
  // The square's diagonal is about 56.6 pixels, and at scale 0.7 about 39.6, so the turned square
  // just fits into 40 pixels and leaves the corners uncovered.
  RotateBitmap(*source, target, clWhite, 45, 0.7, 0);
  for (const auto& [x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}}) {
    EXPECT_EQ(Px(target, x, y), 0xFFFFFFu) << x << "," << y;
  }
  EXPECT_EQ(Px(target, 20, 20), 0x000000u);
  // An empty target size paints nothing; a zero scale fills with the
  // background in size mode 0.
  TBitmap none;
  RotateBitmap(*source, none, clWhite, 30, 1, 0);
  EXPECT_TRUE(none.Empty());
  TBitmap kept(3, 3, pf32bit);
  RotateBitmap(*source, kept, clRed, 30, 0, 0);
  // Pixels keep red in bits 16 to 23 while a TColor keeps it in the lowest byte, so clRed reads
  // back as 0xFF0000.
  EXPECT_EQ(Px(kept, 1, 1), 0xFF0000u);
}

// The turned pictures of a few sizes, angles and scales keep the pixels
// they had when the rotation was first written: a fingerprint of every
// target pixel. The picture mixes random pixels with blocks of one colour
// and stripes that differ only in the fourth byte, so that every kind of
// mix (weights 0 and 255, equal neighbours, edges) is taken.
TEST(PaintHook, RotatedPicturesKeepTheirPixels) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  TBitmap source(173, 121, pf32bit);
  for (int32_t y = 0; y < source.Height(); ++y) {
    for (int32_t x = 0; x < source.Width(); ++x) {
      // The generator advances for every pixel, even where the value is replaced below. Skipping a
      // call would shift the whole sequence after it and change all the fingerprints.
      uint32_t pixel = next();
      if ((x / 9 + y / 7) % 3 == 0) pixel = 0x00336699u | (pixel & 0xFF000000u);
      // Coming last, the stripes on rows 5, 16, 27 and so on overwrite the blocks. Their fourth
      // byte is 0xFF at even x and 0xFE at odd x, so neighbours have the same colour but are not
      // equal as 32-bit values.
      if (y % 11 == 5) pixel = 0xFFC0C0C0u ^ (static_cast<uint32_t>(x & 1) << 24);
      source.PixelRow(y)[x] = pixel;
    }
  }
  struct Case {
    double angle, scale;
    int32_t sizeMode, width, height;
    uint64_t expected;
  };
  const Case cases[] = {
      {30, 1, 1, 0, 0, 0xB39CE6DAD9933AD6ull},     {17.5, 0.8, 0, 157, 203, 0x3CC119065BA042BFull},
      {-100, 1.7, 2, 0, 0, 0xD4F128C48641B311ull},  {45, 0.7, 0, 64, 64, 0x7B67BCA151AC66DFull},
      {200, 1.3, 1, 0, 0, 0xE124EA0C97F94C29ull},   {3, 2.5, 0, 301, 33, 0x6C1D2908E069044Dull},
  };
  for (const Case& c : cases) {
    // The cases with size modes 1 and 2 start from an empty target that the rotation sizes itself;
    // those with mode 0 need the size given here.
    TBitmap target(c.width, c.height, pf32bit);
    RotateBitmap(source, target, clWhite, c.angle, c.scale, c.sizeMode);
    uint64_t hash = 14695981039346656037ull;
    for (int32_t y = 0; y < target.Height(); ++y) {
      for (int32_t x = 0; x < target.Width(); ++x) {
        // The whole 32-bit value goes in, fourth byte included, and the result depends on the
        // order, so pixels that merely change places alter it as well.
        hash = (hash ^ target.PixelRow(y)[x]) * 1099511628211ull;
      }
    }
    EXPECT_EQ(hash, c.expected) << c.angle << " " << c.scale << " " << target.Width() << "x"
                                << target.Height();
  }
}

// An object that records how it was asked to paint and fills its
// rectangle.
class RecordingObject : public TZqObject {
public:
  // The size is in twips, 1440 to the inch, and so 15 to a pixel at 96 per inch.
  explicit RecordingObject(int32_t wTw, int32_t hTw) : TZqObject(nullptr), FW(wTw), FH(hTw) {}
  // The same size is reported whether or not the physical one is asked for; Large overrides this
  // to tell the two apart.
  void GetContentsWH(int32_t& w, int32_t& h, bool phys) override {
    (void)phys;
    w = FW;
    h = FH;
  }
  void Paint(TCanvas* toCanvas, const RECT& r, TZqTextObj*, const TZqTextObjectPaintModes&) override {
    Rects.push_back(r);
    toCanvas->Brush().SetStyle(bsSolid);
    toCanvas->Brush().SetColor(clNavy);
    toCanvas->FillRect(r);
  }
  // One entry per Paint call, so a size of 1 also proves that the object was not painted twice.
  std::vector<RECT> Rects;

private:
  int32_t FW, FH;
};

TEST(PaintHook, ObjectsOutsideTheEditorOrVeryHighPaintThemselves) {
  struct Case {
    const char* name;
    TZqTextObjectPaintModes modes;
    int32_t height;  // pixels at 96 per inch
  };
  // Each case misses one condition for painting through a bitmap: not in the editor, inside a
  // label control, or 960 pixels high, which is ten inches at 96 per inch.
  const Case cases[] = {
      {"printer", {}, 200},
      {"label control", {zqPaintObjInEditor, zqPaintObjInRTFLabel}, 200},
      {"ten inches high", {zqPaintObjInEditor}, 960},
  };
  for (const Case& c : cases) {
    RecordingObject obj(1440 * 2, c.height * 15);
    obj.SetPaintOptions({zqAutomaticScreenOptimisation, zqAutomaticAntiAliasing});
    // With rotation and smoothing both on, a helper bitmap would be expected if the case did not
    // rule it out.
    obj.SetRotation(30);
    TBitmap bmp(300, 1000, pf32bit);
    const RECT r{10, 20, 110, 20 + c.height};
    ZqResetLargestSmoothBitmap();
    obj.PaintEx(&bmp.Canvas(), r, nullptr, c.modes, 96, 96, nullptr);
    ASSERT_EQ(obj.Rects.size(), 1u) << c.name;
    // The rectangle arrives in the caller's coordinates here, not moved to a zero origin as it is
    // in the editor.
    EXPECT_EQ(obj.Rects[0].left, r.left) << c.name;
    EXPECT_EQ(obj.Rects[0].bottom, r.bottom) << c.name;
    EXPECT_EQ(ZqLargestSmoothBitmap(), 0) << c.name;
  }
}

TEST(PaintHook, InTheEditorObjectsPaintInDevicePixelsAndTurn) {
  TZqRTFEnginePaint engine(nullptr);
  RecordingObject obj(1440 * 2, 1440);  // 192 x 96 pixels
  obj.SetPaintOptions({zqAutomaticScreenOptimisation});
  TBitmap bmp(400, 300, pf32bit);
  bmp.Canvas().Brush().SetColor(clWhite);
  bmp.Canvas().FillRect(RECT{0, 0, 400, 300});
  obj.PaintEx(&bmp.Canvas(), RECT{50, 40, 242, 136}, nullptr, {zqPaintObjInEditor}, 96, 96,
              &engine);
  ASSERT_EQ(obj.Rects.size(), 1u);
  EXPECT_EQ(obj.Rects[0].left, 0);  // device pixels at the rectangle's corner
  EXPECT_EQ(obj.Rects[0].right, 192);
  EXPECT_EQ(PpColorAt(bmp, 60, 50), clNavy);
  // Turned by 90 degrees: painted unturned into a bitmap, then turned.
  obj.Rects.clear();
  obj.SetRotation(90);
  bmp.Canvas().FillRect(RECT{0, 0, 400, 300});
  // A quarter turn swaps the sides, so the rectangle is 96 wide and 192 high, while Paint still
  // gets the unturned width of 192.
  obj.PaintEx(&bmp.Canvas(), RECT{50, 40, 146, 232}, nullptr, {zqPaintObjInEditor}, 96, 96,
              &engine);
  ASSERT_EQ(obj.Rects.size(), 1u);
  EXPECT_EQ(obj.Rects[0].right, 192);
  EXPECT_EQ(obj.Rotation(), 90);
  // The middle of the turned rectangle: 50 + 48 and 40 + 96.
  EXPECT_EQ(PpColorAt(bmp, 98, 136), clNavy);
  // The engine's switch turns smoothing off: a rotated object then paints
  // at scale 1 in device pixels, unturned.
  engine.FViewOptionsEx.Include(zqDisableAutomaticImageAntialiasing);
  obj.Rects.clear();
  obj.SetRotation(0);
  obj.SetRotation(45);
  ZqResetLargestSmoothBitmap();
  obj.PaintEx(&bmp.Canvas(), RECT{50, 40, 242, 136}, nullptr, {zqPaintObjInEditor}, 96, 96,
              &engine);
  EXPECT_EQ(ZqLargestSmoothBitmap(), 0);
  ASSERT_EQ(obj.Rects.size(), 1u);
  EXPECT_EQ(obj.Rects[0].left, 0);
}

TEST(PaintHook, ALargeRotatedPictureAllocatesNoMoreThanItsDeviceRectangle) {
  TZqRTFEnginePaint engine(nullptr);
  engine.FDesktopCurrentZoom = 4;
  // A picture 20 inches wide shown 3 inches wide at zoom 4.
  class Large : public RecordingObject {
  public:
    Large() : RecordingObject(1440 * 20, 1440 * 10) {}
    void GetContentsWH(int32_t& w, int32_t& h, bool phys) override {
      // The physical size is 20 x 10 inches, the shown size 3 x 1.5 inches. A bitmap made from the
      // wrong one would be far too large.
      w = phys ? 1440 * 20 : 1440 * 3;
      h = phys ? 1440 * 10 : 1440 * 3 / 2;
    }
  } obj;
  obj.SetPaintOptions({zqAutomaticScreenOptimisation, zqAutomaticAntiAliasing});
  obj.SetRotation(30);
  // Three inches at 96 per inch and zoom 4 are 1152 pixels, and one and a half inches are 576.
  const int32_t dw = 3 * 96 * 4, dh = 3 * 96 * 2;
  TBitmap bmp(dw + 20, dh + 20, pf32bit);
  ZqResetLargestSmoothBitmap();
  obj.PaintEx(&bmp.Canvas(), RECT{10, 10, 10 + dw, 10 + dh}, nullptr, {zqPaintObjInEditor}, 96,
              96, &engine);
  // Without this check the upper limit below would also hold if no bitmap had been made at all.
  // That limit is 1152 * 576 = 663552 pixels, while the physical size would need 1920 * 960 even
  // without zoom.
  EXPECT_GT(ZqLargestSmoothBitmap(), 0);
  EXPECT_LE(ZqLargestSmoothBitmap(), int64_t{dw} * dh);
  EXPECT_EQ(obj.Rotation(), 30);
}

TEST(PaintHook, AFailingPaintKeepsTheRotationAndTravelsOn) {
  class Failing : public RecordingObject {
  public:
    Failing() : RecordingObject(1440 * 2, 1440 * 2) {}
    void Paint(TCanvas*, const RECT&, TZqTextObj*, const TZqTextObjectPaintModes&) override {
      EXPECT_EQ(Rotation(), 0);  // painted unturned into the bitmap
      throw std::runtime_error("paint failed");
    }
  } obj;
  TZqRTFEnginePaint engine(nullptr);
  obj.SetPaintOptions({zqAutomaticScreenOptimisation});
  obj.SetRotation(30);
  TBitmap bmp(300, 300, pf32bit);
  EXPECT_THROW(obj.PaintEx(&bmp.Canvas(), RECT{10, 10, 202, 202}, nullptr, {zqPaintObjInEditor},
                           96, 96, &engine),
               std::runtime_error);
  // Paint saw a rotation of 0 when it threw, so the painter has to put the 30 degrees back on the
  // way out of an exception too.
  EXPECT_EQ(obj.Rotation(), 30);
  // The device context is whole again: a later painting lands where asked.
  RecordingObject plain(1440, 1440);
  plain.SetPaintOptions({zqAutomaticScreenOptimisation});
  // An origin left over from the failed painting at 10, 10 would shift this square. Pixel 50, 50
  // lies outside it and was never filled, because the failing object throws before drawing.
  plain.PaintEx(&bmp.Canvas(), RECT{100, 100, 196, 196}, nullptr, {zqPaintObjInEditor}, 96, 96,
                &engine);
  EXPECT_EQ(PpColorAt(bmp, 150, 150), clNavy);
  EXPECT_NE(PpColorAt(bmp, 50, 50), clNavy);
}

// --------------------------------------------------------- resize line

int Repaints = 0;
void CountRepaint(TZqRTFEnginePaint*, TCanvas*, int32_t, int32_t, const TZqPaintDesktopModes&) {
  ++Repaints;
}

class ResizeLine : public ::testing::Test {
protected:
  void SetUp() override {
    saved = ZqPaintDesktopNow;
    ZqPaintDesktopNow = CountRepaint;
    Repaints = 0;
    // The clock reads the fixture's own member through this, so TearDown must remove it before the
    // fixture is destroyed.
    SetTickCountSource([this] { return now; });
    engine.FLastScreenCanvas = &screen.Canvas();
  }
  void TearDown() override {
    ZqPaintDesktopNow = saved;
    SetTickCountSource({});
  }
  TZqPaintDesktopRoutine saved = nullptr;
  // Not zero, because a start time of 0 is what the engine holds once the line is disarmed.
  uint32_t now = 5000;
  TBitmap screen{10, 10, pf32bit};
  TZqRTFEnginePaint engine{nullptr};
};

TEST_F(ResizeLine, RepaintsOncePerChange) {
  engine.FrameLine(zqNoFrameLine, 10);
  EXPECT_EQ(Repaints, 0);  // no line shown: nothing to hide
  engine.FrameLine(zqVertFrameLine, 100);
  engine.FrameLine(zqVertFrameLine, 100);
  EXPECT_EQ(Repaints, 1);
  engine.FrameLine(zqVertFrameLine, 120);
  EXPECT_EQ(Repaints, 2);
  engine.FrameLine(zqNoFrameLine, 120);
  EXPECT_EQ(Repaints, 3);
  EXPECT_EQ(engine.FShowFrameLine, zqNoFrameLine);
}

TEST_F(ResizeLine, MovedOnlyAfterTheDelayAndAwayFromTheStart) {
  engine.FrameLine(zqHorzFrameLine, 200);
  engine.FrameLine(zqHorzFrameLine, 230);
  // The clock stands at exactly 100 ms after the line appeared, which still counts as within the
  // delay; one more millisecond passes it.
  now += 100;
  EXPECT_FALSE(engine.FrameLineWasMoved());  // within 100 ms
  now += 1;
  EXPECT_TRUE(engine.FrameLineWasMoved());
  engine.FrameLine(zqHorzFrameLine, 200);
  EXPECT_FALSE(engine.FrameLineWasMoved());  // back at the start
  // Time passes before the move, so if moving restarted the delay, no time would have gone by and
  // the check below would fail.
  now += 5000;
  engine.FrameLine(zqHorzFrameLine, 260);
  EXPECT_TRUE(engine.FrameLineWasMoved());  // moving does not re-arm
}

TEST_F(ResizeLine, DisablingHidesWithoutRepaintAndDisarms) {
  engine.FrameLine(zqVertFrameLine, 50);
  engine.FrameLine(zqVertFrameLine, 80);
  now += 500;
  ASSERT_TRUE(engine.FrameLineWasMoved());
  // Showing and moving the line has already caused repaints, so only the difference from here on
  // counts.
  const int before = Repaints;
  engine.FrameLine(zqDisableFrameLine, 80);
  EXPECT_EQ(Repaints, before);
  EXPECT_EQ(engine.FShowFrameLine, zqNoFrameLine);
  EXPECT_FALSE(engine.FrameLineWasMoved());
  EXPECT_EQ(engine.FStartFrameLineTime, 0u);
}

}  // namespace
