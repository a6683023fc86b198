/*
 * Checks the drawing helpers by painting on a small white test surface and reading the pixels
 * back. Each test makes its own page, calls one helper and compares single pixels, the bounding
 * box of all non-white pixels or their number with values worked out by hand. Rectangles include
 * their left and top edge and exclude the right and bottom one. The paint hooks, the shared
 * page-shade bitmaps and the keyboard focus are global state, so tests that change them put them
 * back before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "source/model/ZqRTEPlatformDraw.h"
#include "tests/platform/gdi/dc_test_support.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kDesktop = RGB(204, 209, 214);

class Page {
public:
  // The canvas draws through the device context of the pixel surface, so what a helper paints on
  // either one can be read with Pixel.
  Page(int width, int height) : FPixels(width, height) { FCanvas.SetHandle(FPixels.dc()); }
  TCanvas& canvas() { return FCanvas; }
  HDC dc() const { return FPixels.dc(); }
  const TTestCanvas& pixels() const { return FPixels; }
  COLORREF Pixel(int x, int y) const { return FPixels.Pixel(x, y); }
  // Ink means "not white". White painting cannot be told from an untouched page, which is why some
  // boxes below end one pixel early.
  bool Ink(int x, int y) const { return Pixel(x, y) != kWhite; }

private:
  // The surface is declared before the canvas, so the canvas that uses its device context is
  // destroyed first.
  TTestCanvas FPixels;
  TCanvas FCanvas;
};

COLORREF Grey(int g) { return RGB(g, g, g); }

std::unique_ptr<TBitmap> SolidBitmap(int width, int height, TColor color) {
  auto bitmap = std::make_unique<TBitmap>(width, height);
  bitmap->Canvas().Brush().SetColor(color);
  bitmap->Canvas().FillRect({0, 0, width, height});
  return bitmap;
}

TEST(FillGradient, EachLineTakesItsShareOfTheWayToTheSecondColour) {
  Page page(8, 110);
  FillGradient(page.dc(), {2, 1, 6, 3}, clBlack, clWhite, true);
  FillGradient(page.dc(), {0, 100, 1, 104}, clBlack, clWhite, false);
  // Line k of n gets (k + 1) / n of the way. With four lines from 0 to 255 that is 63.75, 127.5,
  // 191.25 and 255, cut to whole numbers. The first line is therefore not pure black, and the last
  // is exactly the second colour.
  const int expected[] = {63, 127, 191, 255};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(page.Pixel(2 + k, 1), Grey(expected[k])) << k;
    EXPECT_EQ(page.Pixel(2 + k, 2), Grey(expected[k])) << k;
    EXPECT_EQ(page.Pixel(0, 100 + k), Grey(expected[k])) << k;
  }
  // The gradients reach column 5 and row 103, but those last lines are white, so the box ends
  // before them.
  EXPECT_EQ(page.pixels().InkBox(), (RECT{0, 1, 5, 103}));  // the last lines are white
  // Channels move separately, downwards too; system colours are resolved.
  Page colours(4, 4);
  // Two columns: red falls from 200 through 100 to 0, green rises from 10 through 20 to 30, and
  // blue stays at 100.
  FillGradient(colours.dc(), {0, 0, 2, 1}, RGB(200, 10, 100), RGB(0, 30, 100), true);
  EXPECT_EQ(colours.Pixel(0, 0), RGB(100, 20, 100));
  EXPECT_EQ(colours.Pixel(1, 0), RGB(0, 30, 100));
  FillGradient(colours.dc(), {0, 2, 1, 3}, clBtnShadow, clBtnShadow, false);
  EXPECT_EQ(colours.Pixel(0, 2), GetSysColor(COLOR_BTNSHADOW));
  // Empty and inverted rectangles draw nothing.
  Page empty(8, 8);
  FillGradient(empty.dc(), {4, 1, 4, 6}, clBlack, clBlack, true);
  FillGradient(empty.dc(), {4, 6, 6, 1}, clBlack, clBlack, false);
  EXPECT_EQ(empty.pixels().InkCount(), 0);
}

// The hooks below capture nothing, so they leave what they saw in these globals.
RECT gHookRect;
int gHookCalls = 0;

TEST(DrawGradient, PaintsTopToBottomUnlessAPainterIsInstalled) {
  Page page(4, 4);
  DrawGradient(page.dc(), {0, 0, 4, 2}, clBlack, clWhite);
  // With two rows the first is half way, 127.5 cut to 127, and the second is white. Equal values
  // along a row show that the gradient runs downwards.
  EXPECT_EQ(page.Pixel(3, 0), Grey(127));
  EXPECT_EQ(page.Pixel(0, 1), Grey(255));

  gHookCalls = 0;
  GradientPaintHook = [](HDC, const RECT& rect, TColor, TColor) {
    ++gHookCalls;
    gHookRect = rect;
  };
  ThickFramePaintHook = [](HDC, const RECT& rect) {
    ++gHookCalls;
    gHookRect = rect;
  };
  Page hooked(4, 4);
  DrawGradient(hooked.dc(), {0, 0, 4, 2}, clBlack, clWhite);
  DrawThickFrame(hooked.dc(), {1, 1, 3, 3}, 96);
  // The hooks are global. Left in place, they would swallow the painting in later tests, such as
  // the thick frame test below.
  GradientPaintHook = nullptr;
  ThickFramePaintHook = nullptr;
  EXPECT_EQ(gHookCalls, 2);
  EXPECT_EQ(gHookRect, (RECT{1, 1, 3, 3}));
  // No ink at all: an installed painter replaces the built-in painting and does not add to it.
  EXPECT_EQ(hooked.pixels().InkCount(), 0);
}

// Three points at 96 pixels per inch are 3 * 96 / 72 = 4 pixels. The top and left bands are
// exactly that wide, while the right band takes 8 columns and the bottom band 5 rows.
TEST(DrawThickFrame, BandsAreThreePointsWide) {
  Page page(60, 50);
  DrawThickFrame(page.dc(), {10, 10, 50, 40}, 96);
  const COLORREF frame = RGB(255, 227, 115);
  // Top and left: 4 pixels from the edge.
  EXPECT_EQ(page.Pixel(30, 13), frame);
  EXPECT_EQ(page.Pixel(30, 14), kWhite);
  EXPECT_EQ(page.Pixel(13, 20), frame);
  EXPECT_EQ(page.Pixel(14, 20), kWhite);
  // Right: from 6 inside to 2 outside the rectangle.
  EXPECT_EQ(page.Pixel(43, 20), kWhite);
  EXPECT_EQ(page.Pixel(44, 20), frame);
  EXPECT_EQ(page.Pixel(51, 20), frame);
  EXPECT_EQ(page.Pixel(52, 20), kWhite);
  // Bottom: 5 rows up from the edge.
  EXPECT_EQ(page.Pixel(30, 34), kWhite);
  EXPECT_EQ(page.Pixel(30, 35), frame);
  EXPECT_EQ(page.Pixel(30, 39), frame);
  EXPECT_EQ(page.Pixel(30, 40), kWhite);
}

TEST(TileBitmap, CopiesStepAcrossUntilTheyPassTheRectangle) {
  auto bitmap = SolidBitmap(3, 2, clRed);
  Page plain(30, 20);
  TileBitmap(plain.canvas(), {5, 5, 12, 9}, bitmap.get(), 1.005);
  // Copies 3 pixels wide start at 5, 8 and 11. The last one is not clipped at 12 and so ends at
  // 14. Rows start at 5 and 7 and end exactly at 9.
  EXPECT_EQ(plain.pixels().InkBox(), (RECT{5, 5, 14, 9}));

  Page scaled(30, 20);
  TileBitmap(scaled.canvas(), {5, 5, 12, 9}, bitmap.get(), 2.0);
  // At double size the copies are 6 x 4, starting at columns 5 and 11, so the last one ends at 17.
  EXPECT_EQ(scaled.pixels().InkBox(), (RECT{5, 5, 17, 9}));
  EXPECT_EQ(scaled.Pixel(16, 8), RGB(255, 0, 0));

  Page nothing(30, 20);
  TBitmap empty;
  // A tenth of 3 x 2 leaves less than one pixel. A step of zero would never cross the rectangle,
  // so such factors, negative ones and NaN must draw nothing.
  TileBitmap(nothing.canvas(), {5, 5, 12, 9}, bitmap.get(), 0.1);
  TileBitmap(nothing.canvas(), {5, 5, 12, 9}, bitmap.get(), -2.0);
  TileBitmap(nothing.canvas(), {5, 5, 12, 9}, bitmap.get(), std::nan(""));
  TileBitmap(nothing.canvas(), {5, 5, 12, 9}, &empty, 1.0);
  TileBitmap(nothing.canvas(), {5, 5, 12, 9}, nullptr, 1.0);
  EXPECT_EQ(nothing.pixels().InkCount(), 0);
}

TEST(PageShadeBitmaps, GridAroundAWhitePageOnTheDesktopColour) {
  for (bool selected : {false, true}) {
    TBitmap& shade = ZqPageShadeBitmap(selected);
    ASSERT_EQ(shade.Width(), 42);
    ASSERT_EQ(shade.Height(), 42);
    // The same address comes back on a second call: the bitmap is made once for each state and
    // then shared.
    EXPECT_EQ(&shade, &ZqPageShadeBitmap(selected));
    Page page(42, 42);
    page.canvas().Draw(0, 0, &shade);
    const COLORREF edge = selected ? RGB(255, 236, 158) : RGB(169, 176, 184);
    for (int p : {0, 41}) {
      EXPECT_EQ(page.Pixel(p, 20), kDesktop);
      EXPECT_EQ(page.Pixel(20, p), kDesktop);
      EXPECT_EQ(page.Pixel(p, p), kDesktop);
    }
    for (int p : {6, 35}) {
      EXPECT_EQ(page.Pixel(p, 20), edge);
      EXPECT_EQ(page.Pixel(20, p), edge);
    }
    EXPECT_EQ(page.Pixel(7, 7), kWhite);
    EXPECT_EQ(page.Pixel(34, 34), kWhite);
    EXPECT_EQ(page.Pixel(20, 20), kWhite);
    EXPECT_NE(page.Pixel(5, 20), kDesktop);  // the shadow next to the edge
    // Without a canvas nothing is painted, and the call only reports the desktop colour.
    EXPECT_EQ(PaintPageShadow(nullptr, {}, true, nullptr, selected), static_cast<TColor>(kDesktop));
  }
  // Released at shut-down and made again when asked for.
  ZqReleasePageShadeBitmaps();
  EXPECT_EQ(ZqPageShadeBitmap(false).Width(), 42);
}

TEST(PaintPageShadow, TilesFrameThePageWithoutTouchingIt) {
  Page page(50, 50);
  // The outline is drawn with the canvas pen. A clear pen leaves it out, so the pixels beside the
  // page show the tiles themselves.
  page.canvas().Pen().SetStyle(psClear);
  // The corners are given in reverse order. The call has to sort them, and the page then covers 10
  // to 30 on both axes.
  const TColor desktop = PaintPageShadow(&page.canvas(), {30, 30, 10, 10}, false, nullptr, false);
  EXPECT_EQ(desktop, static_cast<TColor>(kDesktop));
  for (int y = 10; y < 30; ++y) {
    for (int x = 10; x < 30; ++x) ASSERT_EQ(page.Pixel(x, y), kWhite) << x << "," << y;
  }
  // Tiles are centred on the edges: the bitmap's page edge lands just
  // outside the page, its outer border 7 pixels out.
  const COLORREF edge = RGB(169, 176, 184);
  // The 42-pixel bitmap is a grid of three by three tiles of 14 pixels. A left tile starts 7
  // before the edge, at 3, and its edge line in column 6 lands on 9. A right tile starts at 23,
  // and column 35 of the bitmap lands on 30.
  EXPECT_EQ(page.Pixel(9, 20), edge);
  EXPECT_EQ(page.Pixel(30, 20), edge);
  EXPECT_EQ(page.Pixel(20, 9), edge);
  EXPECT_EQ(page.Pixel(20, 30), edge);
  EXPECT_EQ(page.Pixel(3, 20), kDesktop);
  EXPECT_EQ(page.Pixel(2, 20), kWhite);
  EXPECT_EQ(page.pixels().InkBox(), (RECT{3, 3, 37, 37}));
  EXPECT_EQ(page.canvas().Pen().Style(), psClear);
}

TEST(PaintPageShadow, NarrowPagesGetOnlyTheOutline) {
  Page narrow(40, 40);
  PaintPageShadow(&narrow.canvas(), {15, 10, 22, 30}, false, nullptr, false);
  // The page is 7 wide and gets no tiles. The outline lies one pixel outside it and is 9 x 22.
  EXPECT_EQ(narrow.pixels().InkBox(), (RECT{14, 9, 23, 31}));
  // Adding up the four sides counts each corner twice, hence the 4 taken off.
  EXPECT_EQ(narrow.pixels().InkCount(), 2 * (9 + 22) - 4);
  EXPECT_EQ(narrow.Pixel(14, 20), RGB(0, 0, 0));

  Page wider(40, 40);
  PaintPageShadow(&wider.canvas(), {15, 10, 23, 30}, false, nullptr, false);
  // One pixel more, a width of 8, is enough for tiles. They reach 7 pixels beyond the page on each
  // side: 15 - 7 = 8 and 23 + 7 = 30.
  EXPECT_EQ(wider.pixels().InkBox(), (RECT{8, 3, 30, 37}));
  EXPECT_EQ(wider.Pixel(14, 20), RGB(0, 0, 0));  // the outline over the tiles
  EXPECT_EQ(wider.Pixel(19, 20), kWhite);
  EXPECT_EQ(wider.canvas().Pen().Width(), 1);
  EXPECT_EQ(wider.canvas().Brush().Style(), bsSolid);
}

TEST(PaintPageShadow, FillsTheBackgroundAndReadsDoubleGrids) {
  Page page(40, 40);
  page.canvas().Pen().SetStyle(psClear);
  page.canvas().Brush().SetColor(clYellow);
  // With the third argument set, the whole surface is first filled with the desktop colour, the
  // page area included.
  PaintPageShadow(&page.canvas(), {10, 10, 30, 30}, true, nullptr, true);
  EXPECT_EQ(page.Pixel(0, 0), kDesktop);
  EXPECT_EQ(page.Pixel(39, 39), kDesktop);
  EXPECT_EQ(page.Pixel(9, 20), RGB(255, 236, 158));
  EXPECT_EQ(page.Pixel(20, 20), kDesktop);  // the page is painted later
  EXPECT_EQ(page.canvas().Brush().Color(), clYellow);

  // 12 x 6: the normal grid red at the left, the selected one blue at the
  // right, tiles of 2 x 2.
  TBitmap both(12, 6);
  both.Canvas().Brush().SetColor(clRed);
  both.Canvas().FillRect({0, 0, 6, 6});
  both.Canvas().Brush().SetColor(clBlue);
  both.Canvas().FillRect({6, 0, 12, 6});
  for (bool selected : {false, true}) {
    Page tiles(40, 40);
    tiles.canvas().Pen().SetStyle(psClear);
    // The bitmap is twice as wide as high, so it is read as two 6 x 6 grids. The returned colour
    // is red both times: it comes from the left grid even when the tiles come from the right one.
    EXPECT_EQ(PaintPageShadow(&tiles.canvas(), {10, 10, 30, 30}, false, &both, selected), clRed);
    EXPECT_EQ(tiles.Pixel(9, 20), selected ? RGB(0, 0, 255) : RGB(255, 0, 0));
    // Tiles of 2 x 2 centred on the edges reach only one pixel outside the page.
    EXPECT_EQ(tiles.pixels().InkBox(), (RECT{9, 9, 31, 31}));
  }
}

TEST(DrawShadedBackground, GreyStripsDarkenAcrossTheRectangle) {
  Page page(10, 10);
  DrawShadedBackground(page.canvas(), {2, 1, 6, 3}, 100, true, false, nullptr, false, clNone,
                       false);
  DrawShadedBackground(page.canvas(), {2, 4, 6, 5}, 100, true, false, nullptr, false, clNone, true);
  // The strips start at 192 and share the strength of 100, so four strips step by 25. Reversed,
  // they start at 192 - 100 = 92 and climb back, stopping one step short of 192.
  const int forward[] = {192, 167, 142, 117}, backward[] = {92, 117, 142, 167};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(page.Pixel(2 + k, 1), Grey(forward[k])) << k;
    EXPECT_EQ(page.Pixel(2 + k, 2), Grey(forward[k])) << k;
    EXPECT_EQ(page.Pixel(2 + k, 4), Grey(backward[k])) << k;
  }
  EXPECT_EQ(page.pixels().InkBox(), (RECT{2, 1, 6, 5}));

  Page mirrored(4, 10);
  mirrored.canvas().Brush().SetColor(clRed);
  DrawShadedBackground(mirrored.canvas(), {0, 2, 1, 8}, 90, false, true, nullptr, false, clNone,
                       true);
  // When mirrored, the strength of 90 is spent over half of the six rows: steps of 30 down to 102,
  // then up again.
  const int there_and_back[] = {192, 162, 132, 102, 132, 162};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(mirrored.Pixel(0, 2 + k), Grey(there_and_back[k])) << k;
  EXPECT_EQ(mirrored.pixels().InkBox(), (RECT{0, 2, 1, 8}));
  EXPECT_EQ(mirrored.canvas().Brush().Color(), clRed);

  Page clamped(4, 4);
  DrawShadedBackground(clamped.canvas(), {0, 0, 2, 1}, 1000, true, false, nullptr, false, clNone,
                       true);
  // 192 - 1000 would be negative, so the grey is held at 0.
  EXPECT_EQ(clamped.Pixel(0, 0), Grey(0));
}

TEST(DrawShadedBackground, GraphicsAreTiledOnTheCanvasGridOrStretched) {
  // A 4 x 4 tile whose top-left pixel is black.
  TBitmap tile(4, 4);
  tile.Canvas().FillRect({0, 0, 4, 4});
  tile.Canvas().SetPixels(0, 0, clBlack);
  Page tiled(20, 20);
  DrawShadedBackground(tiled.canvas(), {5, 5, 15, 15}, 0, false, false, &tile, true, clNone, false);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Tiles are counted from the canvas origin, not from the rectangle. The black corners inside
      // 5 to 15 therefore sit at 8 and 12; counted from the rectangle they would be at 5, 9 and
      // 13.
      const bool corner = x % 4 == 0 && y % 4 == 0 && x >= 5 && x < 15 && y >= 5 && y < 15;
      EXPECT_EQ(tiled.Pixel(x, y) == RGB(0, 0, 0), corner) << x << "," << y;
    }
  }

  auto red = SolidBitmap(2, 2, clRed);
  Page stretched(20, 20);
  DrawShadedBackground(stretched.canvas(), {3, 4, 13, 9}, 0, false, false, red.get(), false, clNone,
                       false);
  EXPECT_EQ(stretched.pixels().InkBox(), (RECT{3, 4, 13, 9}));

  TMetafile metafile;
  Page behind(20, 20);
  behind.canvas().Brush().SetColor(clRed);
  DrawShadedBackground(behind.canvas(), {3, 4, 13, 9}, 0, false, false, &metafile, false, clBlue,
                       false);
  // The empty metafile puts down nothing of its own, so the background colour passed in stays
  // visible over the whole rectangle.
  EXPECT_EQ(behind.Pixel(3, 4), RGB(0, 0, 255));
  EXPECT_EQ(behind.pixels().InkBox(), (RECT{3, 4, 13, 9}));
  EXPECT_EQ(behind.canvas().Brush().Color(), clRed);
}

TEST(DrawFrameRect, DrawsAnOutlineAndRestoresTheTools) {
  Page page(30, 30);
  TCanvas& canvas = page.canvas();
  canvas.Pen().SetStyle(psDot);
  canvas.Pen().SetColor(clGreen);
  canvas.Pen().SetWidth(3);
  canvas.Brush().SetStyle(bsSolid);
  // The four numbers are left, top, width and height, so the frame ends at 5 + 10 = 15 and 6 + 8 =
  // 14. Unusual pen settings are chosen beforehand so that a missing restore would show.
  DrawFrameRect(canvas, 5, 6, 10, 8, 1, clRed);
  EXPECT_EQ(page.pixels().InkBox(), (RECT{5, 6, 15, 14}));
  EXPECT_EQ(page.Pixel(5, 10), RGB(255, 0, 0));
  EXPECT_EQ(page.Pixel(10, 10), kWhite);
  EXPECT_EQ(canvas.Pen().Style(), psDot);
  EXPECT_EQ(canvas.Pen().Color(), clGreen);
  EXPECT_EQ(canvas.Pen().Width(), 3);
  EXPECT_EQ(canvas.Brush().Style(), bsSolid);
}

// Which pixels of row y, columns 0..width-1, are inked.
std::string Row(const Page& page, int y, int width) {
  std::string out;
  for (int x = 0; x < width; ++x) out += page.Ink(x, y) ? '#' : '.';
  return out;
}

TEST(DrawDashedLine, DashesDotsAndTheirMixByDivisor) {
  Page page(110, 40);
  TCanvas& canvas = page.canvas();
  canvas.Pen().SetWidth(0);
  // Divisor 8 at 96: 12-pixel dashes with 12-pixel gaps, ending at P2.
  DrawDashedLine(canvas, 96, {0, 1}, {100, 1}, 8, 0);
  // A step is the resolution over the divisor, 96 / 8 = 12. The dash starting at 96 is cut at 100,
  // so only four of its pixels appear.
  for (int x = 0; x < 110; ++x) EXPECT_EQ(page.Ink(x, 1), x < 100 && (x / 12) % 2 == 0) << x;
  // Divisor 40: dots every 2 pixels, the last on P2.
  DrawDashedLine(canvas, 96, {0, 5}, {20, 5}, 40, 1);
  // 96 / 40 is 2.4, cut to a step of 2. Dots fall on even columns up to and including 20.
  EXPECT_EQ(Row(page, 5, 24), "#.#.#.#.#.#.#.#.#.#.#...");
  // Divisor 16: 6-pixel steps, dash, gap, dot, gap, ...
  DrawDashedLine(canvas, 96, {0, 9}, {40, 9}, 16, 2);
  // The pattern repeats every three steps, 18 pixels: a dash at 0, a dot at 12, the next dash at
  // 18. The dash at 36 is cut at 40.
  EXPECT_EQ(Row(page, 9, 44), "######......#.....######......#.....####....");
  // Divisor 20: gaps of two steps (4 pixels each).
  DrawDashedLine(canvas, 96, {0, 13}, {40, 13}, 20, 0);
  EXPECT_EQ(Row(page, 13, 44), "####........####........####........####....");
  // Divisor 40 dashes: 2-pixel dashes, gaps of three steps.
  DrawDashedLine(canvas, 96, {0, 17}, {30, 17}, 40, 0);
  EXPECT_EQ(Row(page, 17, 32), "##......##......##......##......");
  // Vertical lines step down and stop at P2, whichever end comes first.
  DrawDashedLine(canvas, 96, {105, 30}, {105, 0}, 8, 0);
  for (int y = 0; y < 40; ++y) EXPECT_EQ(page.Ink(105, y), y < 30 && (y / 12) % 2 == 0) << y;
}

// A divisor of 0 would divide by zero, and a resolution of 0 would give a step of 0 that never
// reaches the end. Both must still draw, the latter with dots 2 pixels apart.
TEST(DrawDashedLine, OddArgumentsDrawSomethingSensible) {
  Page page(40, 10);
  DrawDashedLine(page.canvas(), 96, {0, 1}, {30, 1}, 0, 0);
  DrawDashedLine(page.canvas(), 96, {5, 5}, {5, 5}, 8, 1);
  DrawDashedLine(page.canvas(), 0, {0, 8}, {10, 8}, 8, 1);
  EXPECT_TRUE(page.Ink(0, 1));
  EXPECT_TRUE(page.Ink(5, 5));
  EXPECT_EQ(Row(page, 8, 12), "#.#.#.#.#.#.");
}

class FocusWindow : public TWindowObject {};

TEST(SetWindowFocus, GivesTheKeyboardFocusToTheWindow) {
  FocusWindow a, b;
  SetWindowFocus(&a);
  EXPECT_EQ(GetFocus(), &a);
  SetWindowFocus(&b);
  EXPECT_EQ(GetFocus(), &b);
  // Null takes the focus away, so no pointer to the two local windows stays behind.
  SetWindowFocus(nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

}  // namespace
