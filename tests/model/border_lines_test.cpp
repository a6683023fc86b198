/*
 * Draws border lines and object frames onto a white in-memory page and compares the result with
 * text pictures, ink boxes or single pixels. A helper sends one side of a box to DrawBorderLine,
 * and a second helper calls it for all four sides. Widths go in as twips, 1440 to the inch, so 15
 * twips make one pixel at 96 pixels per inch. Pages are local to the test that draws on them, so
 * pen, brush and ink left by one test cannot reach another.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/canvas.h"
#include "source/model/ZqRTEPlatformBorders.h"
#include "tests/platform/gdi/dc_test_support.h"

namespace {

// A white raster page with a canvas on it.
class Page {
public:
  // The canvas draws straight into the DC that FPixels owns, so ink is readable through pixels()
  // as soon as a drawing call returns. FPixels must stay declared before FCanvas: members are
  // built in that order and destroyed in reverse.
  Page(int width, int height) : FPixels(width, height) { FCanvas.SetHandle(FPixels.dc()); }
  TCanvas& canvas() { return FCanvas; }
  const TTestCanvas& pixels() const { return FPixels; }
  // Counts whatever is not pure white, so a grey shadow is ink just as a black line is. Tests that
  // must tell the two apart read Pixel instead.
  bool Ink(int x, int y) const { return FPixels.Pixel(x, y) != RGB(255, 255, 255); }

private:
  TTestCanvas FPixels;  // outlives the canvas
  TCanvas FCanvas;
};

// One side of a box at 96 pixels per inch in black, the other sides
// reported as drawn as given.
void Side(Page& page, int32_t type, int32_t width, RECT box, int32_t side, bool l = false,
          bool t = false, bool r = false, bool b = false, bool thin = false, int32_t dpi = 96) {
  // The RECT becomes position, width and height here, and one dpi value serves both axes. The last
  // two flags stay false; the test of the long inner band calls DrawBorderLine itself to set them.
  DrawBorderLine(page.canvas(), thin, type, width, dpi, dpi, clBlack, box.left, box.top,
                 box.right - box.left, box.bottom - box.top, side, l, t, r, b, false, false);
}

// Later sides are painted over earlier ones, and every side is told that all four are drawn, which
// decides how the lines meet at the corners.
void Box(Page& page, int32_t type, int32_t width, RECT box) {
  for (int32_t side = 0; side < 4; ++side)
    Side(page, type, width, box, side, true, true, true, true);
}

TEST(BorderTypeWidth, TypesTwoToTwentyEightTakeAtLeastTwiceTheirBaseWidth) {
  // A type's minimum replaces a smaller width and leaves a larger one alone: type 4 raises 20 to
  // 60 but keeps 100. Types 0, 29 and -1 return the width as given, and type 1 gives 0 even for
  // 50.
  struct Case {
    int32_t type, width, expected;
  } cases[] = {{4, 20, 60},  {4, 100, 100}, {1, 50, 0},  {0, 5, 5},     {29, 5, 5},
               {-1, 7, 7},   {7, 1, 4},     {2, 0, 120}, {22, 10, 220}, {24, 0, 200},
               {28, 30, 30}, {0, 200, 200}, {3, 61, 61}};
  for (const Case& c : cases) {
    EXPECT_EQ(BorderTypeWidth(c.type, c.width), c.expected) << c.type << " " << c.width;
  }
}

// At 96 pixels per inch 15 twips are 15 * 96 / 1440 = 1 pixel.
TEST(DrawBorderLine, LinesUpTo15TwipsArePenLinesAlongTheEdges) {
  Page page(20, 16);
  Box(page, 0, 15, {2, 2, 12, 10});
  // The right and bottom lines lie on column 12 and row 10, the box's own right and bottom
  // coordinates, so the ink spans 11 columns for a box 10 wide. The corner pixel (12, 10) stays
  // white.
  EXPECT_EQ(page.pixels().Picture(0, 0, 14, 12), Rows({
                                                     "..............",
                                                     "..............",
                                                     "..###########.",
                                                     "..#.........#.",
                                                     "..#.........#.",
                                                     "..#.........#.",
                                                     "..#.........#.",
                                                     "..#.........#.",
                                                     "..#.........#.",
                                                     "..#.........#.",
                                                     "..##########..",
                                                     "..............",
                                                 }));
}

TEST(DrawBorderLine, WiderSolidLinesFillTheirThicknessInsideTheBox) {
  Page page(20, 16);
  // 45 twips are 3 pixels at 96 pixels per inch.
  Box(page, 0, 45, {2, 2, 12, 10});
  // Top and left grow inwards from 2 and cover 2 to 4. Right and bottom grow inwards from the far
  // coordinates and cover columns 10 to 12 and rows 8 to 10, which leaves columns 5 to 9 white in
  // rows 5 to 7.
  EXPECT_EQ(page.pixels().Picture(0, 0, 14, 12), Rows({
                                                     "..............",
                                                     "..............",
                                                     "..###########.",
                                                     "..###########.",
                                                     "..###########.",
                                                     "..###.....###.",
                                                     "..###.....###.",
                                                     "..###.....###.",
                                                     "..###########.",
                                                     "..###########.",
                                                     "..##########..",
                                                     "..............",
                                                 }));
}

TEST(DrawBorderLine, ThinModeMakesOnlySolidLinesOnePixelWide) {
  // At 192 pixels per inch 15 twips are 2 pixels.
  Page solid(40, 20);
  // Without thin mode this line would be 15 * 192 / 1440 = 2 pixels high; the ink box ends at row
  // 6, so only one row is drawn.
  Side(solid, 0, 15, {2, 5, 32, 15}, ZqBorderSideTop, false, false, false, false, true, 192);
  EXPECT_EQ(solid.pixels().InkBox(), (RECT{2, 5, 32, 6}));

  Page dotted(40, 20);
  Side(dotted, 5, 15, {2, 5, 32, 15}, ZqBorderSideTop, false, false, false, false, true, 192);
  const RECT box = dotted.pixels().InkBox();
  // Only the height is compared, because where the ink starts and ends along the line depends on
  // the dot pattern.
  EXPECT_EQ(box.bottom - box.top, 2);

  Page hairline(40, 20);
  // Type 7 is one pixel wide with thin mode off too, although 100 twips at this resolution would
  // be about 13 pixels.
  Side(hairline, 7, 100, {2, 5, 32, 15}, ZqBorderSideLeft, false, false, false, false, false, 192);
  EXPECT_EQ(hairline.pixels().InkBox(), (RECT{2, 5, 3, 15}));
  Page none(40, 20);
  // Type 1 leaves no ink, in line with the width of 0 that BorderTypeWidth gives it.
  Side(none, 1, 100, {2, 5, 32, 15}, ZqBorderSideLeft);
  EXPECT_EQ(none.pixels().InkCount(), 0);
}

TEST(DrawBorderLine, DoubleLinesMeetAsNestedRightAngles) {
  Page page(18, 16);
  // Type 4 at 60 twips: 4 pixels, bands of 1 with 2 between them.
  Box(page, 4, 60, {2, 2, 14, 12});
  // The top line takes rows 2 to 5 and inks rows 2 and 5. Its inner band runs from column 5 to
  // column 11, exactly between the inner bands of the left and right lines, so the inner corners
  // close without crossing the gap.
  EXPECT_EQ(page.pixels().Picture(0, 0, 16, 14), Rows({
                                                     "................",
                                                     "................",
                                                     "..#############.",
                                                     "..#...........#.",
                                                     "..#...........#.",
                                                     "..#..#######..#.",
                                                     "..#..#.....#..#.",
                                                     "..#..#.....#..#.",
                                                     "..#...........#.",
                                                     "..#..######...#.",
                                                     "..#..######...#.",
                                                     "..#...........#.",
                                                     "..############..",
                                                     "................",
                                                 }));
}

TEST(DrawBorderLine, TwoBandTypesSplitTheirThicknessAsTheirKindSays) {
  // 225 twips are 15 pixels: thirds of 5, fifths of 3, the rest 7.
  struct Case {
    // The text reads from the outer edge inwards. Type 2 has 5 inked, 5 white and 5 inked; type 4
    // has 3, 9 and 3; type 14 has 5, 7 and 3, and type 15 the reverse.
    int32_t type;
    const char* rows;  // the 15 rows of a top line, '#' where inked
  } cases[] = {
      {2, "#####.....#####"},  {4, "###.........###"},  {13, "###.........###"},
      {16, "###.........###"}, {19, "###.........###"}, {22, "###.........###"},
      {14, "#####.......###"}, {15, "###.......#####"}, {17, "###.......#####"},
      {18, "###.......#####"}, {21, "###.......#####"}, {20, "#####.......###"},
  };
  // Top and left are compared with the same text, so an uneven type must keep its thick band on
  // the same side, outer or inner, in both directions.
  for (const Case& c : cases) {
    Page top(30, 30), left(30, 30);
    Side(top, c.type, 225, {2, 2, 28, 28}, ZqBorderSideTop);
    Side(left, c.type, 225, {2, 2, 28, 28}, ZqBorderSideLeft);
    std::string rows, columns;
    for (int i = 0; i < 15; ++i) {
      // Both samples run through coordinate 10, well away from the corners, and start at 2, the
      // outer edge of the box.
      rows += top.Ink(10, 2 + i) ? '#' : '.';
      columns += left.Ink(2 + i, 10) ? '#' : '.';
    }
    EXPECT_EQ(rows, c.rows) << c.type;
    EXPECT_EQ(columns, c.rows) << c.type;
    // Rows 2 to 16 hold the 15 pixels, so row 17 is the first one past the line.
    EXPECT_FALSE(top.Ink(10, 17)) << c.type;
  }
}

TEST(DrawBorderLine, BottomLineKeepsItsInnerBandLongWhenAsked) {
  Page shortened(18, 16), kept(18, 16);
  const RECT box{2, 2, 14, 12};
  Side(shortened, 4, 60, box, ZqBorderSideBottom, true, true, true, true);
  // Same line as the one before, except that the last two flags are true.
  DrawBorderLine(kept.canvas(), false, 4, 60, 96, 96, clBlack, 2, 2, 12, 10, ZqBorderSideBottom,
                 true, true, true, true, true, true);
  // The last two arguments of Picture are exclusive edges: rows 9 to 12 are shown. The inner band
  // stops at columns 5 and 10 to meet the inner bands of the side lines.
  EXPECT_EQ(shortened.pixels().Picture(0, 9, 16, 13), Rows({
                                                          ".....######.....",
                                                          ".....######.....",
                                                          "................",
                                                          "..############..",
                                                      }));
  // With the flags set the inner band runs from column 2 to 13, as long as the outer one.
  EXPECT_EQ(kept.pixels().Picture(0, 9, 16, 13), Rows({
                                                     "..############..",
                                                     "..############..",
                                                     "................",
                                                     "..############..",
                                                 }));
}

TEST(DrawBorderLine, DashesCountFromCoordinateZeroSoNeighboursStayInStep) {
  // Type 6 at 30 twips: 2 pixels thick, so gaps of 4 and dashes of 6
  // pixels: dashes where x mod 20 lies in [4, 10) or [14, 20).
  Page page(60, 10);
  // The two lines share the edge at x = 23. The gap from 20 to 23 runs across it unbroken, which
  // would fail if the second line began its pattern afresh at its own start.
  Side(page, 6, 30, {3, 2, 23, 8}, ZqBorderSideTop);
  Side(page, 6, 30, {23, 2, 47, 8}, ZqBorderSideTop);
  for (int x = 0; x < 60; ++x) {
    const int m = x % 20;
    // The first line starts inside a gap, so its first ink is at 4. The last dash starts at 44 and
    // is cut off at 47, the exclusive right end.
    const bool dash = x >= 3 && x < 47 && ((m >= 4 && m < 10) || m >= 14);
    EXPECT_EQ(page.Ink(x, 2), dash) << x;
    EXPECT_EQ(page.Ink(x, 3), dash) << x;
    EXPECT_FALSE(page.Ink(x, 4)) << x;
  }
}

TEST(DrawBorderLine, OddPatternsSwapGapsAndMarksOnEachRound) {
  // Type 10 (1, 1, 2, 3, 2) at 2 pixels: one round is 18 pixels, the
  // second round starts with a mark.
  Page page(10, 90);
  // The 80 rows hold two full repeats of 36 and the first 8 rows of a third.
  Side(page, 10, 30, {2, 0, 8, 80}, ZqBorderSideLeft);
  // Scaled by 2 the pattern is 2, 2, 4, 6, 4. The first round starts with a gap, giving marks at 2
  // to 4 and 8 to 14. Five entries is an odd count, so the second round starts with a mark at 18,
  // and the whole repeats after 36.
  const int marks[][2] = {{2, 4}, {8, 14}, {18, 20}, {22, 26}, {32, 36}};
  for (int y = 0; y < 80; ++y) {
    bool mark = false;
    for (const auto& m : marks) mark |= y % 36 >= m[0] && y % 36 < m[1];
    EXPECT_EQ(page.Ink(2, y), mark) << y;
    EXPECT_EQ(page.Ink(3, y), mark) << y;
    EXPECT_FALSE(page.Ink(4, y)) << y;
  }
}

TEST(DrawBorderLine, ShadowedLinesCastAShadowBelowAndRight) {
  // Type 3 at 30 twips takes 60: 4 pixels, half of it for top and left.
  Page page(30, 30);
  const RECT box{2, 2, 20, 20};
  // The left side is reported as drawn but is not painted, so no ink of its own can disturb the
  // samples. The right side comes last because its shadow lies over its own last column.
  Side(page, 3, 30, box, ZqBorderSideTop, true, true, true, true);
  Side(page, 3, 30, box, ZqBorderSideBottom, true, true, true, true);
  Side(page, 3, 30, box, ZqBorderSideRight, true, true, true, true);
  // The shadow colour is a system setting, so it is asked for and not written as a fixed grey.
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const TTestCanvas& px = page.pixels();
  EXPECT_EQ(px.Pixel(10, 3), RGB(0, 0, 0));
  EXPECT_EQ(px.Pixel(10, 4), RGB(255, 255, 255));  // top: only 2 of 4 rows
  // The bottom line keeps all 4 pixels and ends on row 20, the box's bottom coordinate.
  for (int y = 17; y <= 20; ++y) EXPECT_EQ(px.Pixel(10, y), RGB(0, 0, 0)) << y;
  // Bottom shadow: 4 rows below the line, moved 2 to the right.
  EXPECT_EQ(px.Pixel(3, 21), RGB(255, 255, 255));
  EXPECT_EQ(px.Pixel(4, 21), shadow);
  EXPECT_EQ(px.Pixel(4, 24), shadow);
  EXPECT_EQ(px.Pixel(4, 25), RGB(255, 255, 255));
  // Right shadow: from the line's last column, 2 wide, starting 4 rows down
  // because the top line is drawn.
  EXPECT_EQ(px.Pixel(21, 5), RGB(255, 255, 255));
  // The line's last column is 20, so the shadow fills columns 20 and 21. It starts at row 2 + 4 =
  // 6, and column 19 keeps the line's black.
  EXPECT_EQ(px.Pixel(21, 6), shadow);
  EXPECT_EQ(px.Pixel(20, 6), shadow);
  EXPECT_EQ(px.Pixel(19, 6), RGB(0, 0, 0));
}

TEST(DrawBorderLine, FilledKindsCoverTheirScaledWidthAndKeepTheBrush) {
  for (int32_t type : {8, 9, 12, 23, 24, 25, 26, 27, 28, 40}) {
    Page page(40, 40);
    // A red hatched brush is set first so that a changed brush shows up afterwards. It also guards
    // the fill: hatching would leave white gaps and miss the full count of 600 pixels.
    page.canvas().Brush().SetColor(clRed);
    page.canvas().Brush().SetStyle(bsDiagCross);
    // 300 twips are 20 pixels at 96 pixels per inch.
    Side(page, type, 300, {5, 5, 35, 35}, ZqBorderSideRight);
    // The 20 columns are 16 to 35, ending on the box's right coordinate; rows 5 to 34 match the
    // box height of 30.
    EXPECT_EQ(page.pixels().InkBox(), (RECT{16, 5, 36, 35})) << type;
    EXPECT_EQ(page.pixels().InkCount(), 20 * 30) << type;
    EXPECT_EQ(page.canvas().Brush().Color(), clRed);
    EXPECT_EQ(page.canvas().Brush().Style(), bsDiagCross);
  }
}

TEST(DrawObjectFrame, FineFrameRunsInsideOrAroundTheObject) {
  Page inside(30, 30), around(30, 30);
  DrawObjectFrame(inside.canvas(), 5, 6, 10, 8, {zqframeFine}, 96, clBlack, false);
  DrawObjectFrame(around.canvas(), 5, 6, 10, 8, {zqframeFine}, 96, clBlack, true);
  // The object covers columns 5 to 14 and rows 6 to 13; the inside frame ends one pixel short of
  // both far edges.
  EXPECT_EQ(inside.pixels().InkBox(), (RECT{5, 6, 14, 13}));
  // The outline of a 9 by 7 rectangle: the four corners belong to two sides each and are
  // subtracted once. An exact match also shows that the interior is not filled.
  EXPECT_EQ(inside.pixels().InkCount(), 2 * (9 + 7) - 4);
  EXPECT_EQ(around.pixels().InkBox(), (RECT{4, 5, 15, 14}));
  EXPECT_EQ(around.canvas().Pen().Width(), 0);
}

TEST(DrawObjectFrame, PointWidthsShadowAndCross) {
  // 1 and 2 points together are 3 points: 4 pixels at 96 pixels per inch.
  Page thick(40, 40);
  // A width other than 0 beforehand shows that the frame resets the pen to 0 and does not put back
  // the 7.
  thick.canvas().Pen().SetWidth(7);
  DrawObjectFrame(thick.canvas(), 10, 10, 20, 20, {zqframe1pt, zqframe2pt}, 96, clBlack, true);
  EXPECT_EQ(thick.canvas().Pen().Width(), 0);
  EXPECT_TRUE(thick.Ink(8, 20));  // the pen's middle runs at x - 2
  EXPECT_FALSE(thick.Ink(20, 20));

  Page shadow(40, 40);
  DrawObjectFrame(shadow.canvas(), 10, 10, 20, 20, {zqframeShadow}, 96, clBlack, false);
  const COLORREF grey = GetSysColor(COLOR_BTNSHADOW);
  // The object ends at column 29 and row 29, so the shadow is column 30 and row 30. The bottom
  // strip begins one pixel in, at column 11. Column 10 holds no ink at all, so the shadow option
  // alone draws no left outline.
  EXPECT_EQ(shadow.pixels().Pixel(30, 10), grey);
  EXPECT_EQ(shadow.pixels().Pixel(30, 29), grey);
  EXPECT_EQ(shadow.pixels().Pixel(11, 30), grey);
  EXPECT_EQ(shadow.pixels().Pixel(10, 30), RGB(255, 255, 255));
  EXPECT_EQ(shadow.pixels().InkBox(), (RECT{11, 10, 31, 31}));

  Page crossed(40, 40);
  DrawObjectFrame(crossed.canvas(), 10, 10, 20, 20, {zqframeCrossedOut}, 96, clRed, false);
  // One diagonal falls from (10, 10) through (20, 20). The other rises from (10, 30), one row
  // below the object, through (29, 11). The white pixel at (20, 10) shows that crossing out adds
  // no outline along the top.
  EXPECT_EQ(crossed.pixels().Pixel(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(crossed.pixels().Pixel(20, 20), RGB(255, 0, 0));
  EXPECT_EQ(crossed.pixels().Pixel(10, 30), RGB(255, 0, 0));
  EXPECT_EQ(crossed.pixels().Pixel(29, 11), RGB(255, 0, 0));
  EXPECT_EQ(crossed.pixels().Pixel(20, 10), RGB(255, 255, 255));
}

}  // namespace
