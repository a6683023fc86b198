// Pixel-exact shapes on the raster backend: right and bottom edges,
// line end points, one-pixel pens at any scale, pen styles and curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gdi/dc.h"
#include "tests/platform/gdi/dc_test_support.h"

namespace {

// Draws shapes on small canvases and compares the exact pixels with text pictures, ink boxes or
// ink counts. Most tests follow one path: set the mapping or drawing mode, select pens and
// brushes, draw, then read the bitmap back. In the pictures '#' is black, '.' is white and 'o' is
// any other colour, so a grey fill and a red background both show as 'o'. Canvases start out
// white, and many tests rely on the black pen a new context has. Path tests also depend on call
// order, since a path must be ended before it is painted and is gone afterwards.
TEST(DcShapesTest, RectangleLeavesOutRightAndBottomEdges) {
  TTestCanvas canvas(6, 5);
  SelectObject(canvas.dc(), GetStockObject(LTGRAY_BRUSH));
  // The outline runs through columns 1 to 4 and rows 1 to 3, leaving two grey pixels inside.
  Rectangle(canvas.dc(), 1, 1, 5, 4);
  EXPECT_EQ(canvas.Picture(0, 0, 6, 5), Rows({
                                            "......",
                                            ".####.",
                                            ".#oo#.",
                                            ".####.",
                                            "......",
                                        }));
  // Without a pen the fill is one pixel smaller each way.
  TTestCanvas bare(6, 5);
  SelectObject(bare.dc(), GetStockObject(LTGRAY_BRUSH));
  SelectObject(bare.dc(), GetStockObject(NULL_PEN));
  // The same corners now fill only columns 1 to 3 and rows 1 to 2.
  Rectangle(bare.dc(), 1, 1, 5, 4);
  EXPECT_EQ(bare.Picture(0, 0, 6, 5), Rows({
                                          "......",
                                          ".ooo..",
                                          ".ooo..",
                                          "......",
                                          "......",
                                      }));
  // FillRect covers exactly the rectangle.
  TTestCanvas filled(6, 5);
  const RECT r{1, 1, 5, 4};
  FillRect(filled.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // InkBox also reports right and bottom as one past the last pixel, so it can be compared with
  // the rectangle directly.
  EXPECT_EQ(filled.InkBox(), r);
}

TEST(DcShapesTest, FramesAndRegionsPaintInLogicalUnits) {
  TTestCanvas canvas(8, 6);
  SetMapMode(canvas.dc(), MM_ANISOTROPIC);
  // One logical unit becomes two pixels, so the 4 by 3 rectangle covers the whole canvas and its
  // one-unit frame is two pixels thick.
  SetViewportExtEx(canvas.dc(), 2, 2, nullptr);
  const RECT r{0, 0, 4, 3};
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FrameRect(canvas.dc(), &r, black);
  EXPECT_EQ(canvas.Picture(0, 0, 8, 6), Rows({
                                            "########",
                                            "########",
                                            "##....##",
                                            "##....##",
                                            "########",
                                            "########",
                                        }));
  HRGN region = CreateRectRgn(1, 1, 3, 2);
  // In pixels the region is (2, 2) to (6, 4), exactly the white hole of the frame, so inverting it
  // turns rows 2 and 3 fully black.
  InvertRgn(canvas.dc(), region);
  EXPECT_EQ(canvas.Picture(0, 2, 8, 4), Rows({"########", "########"}));
  // A frame of a region is what the region loses when shrunk.
  TTestCanvas framed(6, 6);
  SetRectRgn(region, 0, 0, 6, 6);
  // The width 2 applies to the left and right sides and the height 1 to top and bottom.
  FrameRgn(framed.dc(), region, black, 2, 1);
  EXPECT_EQ(framed.Picture(0, 0, 6, 3), Rows({"######", "##..##", "##..##"}));
  DeleteObject(region);
}

TEST(DcShapesTest, LinesLeaveOutTheirEndPoint) {
  TTestCanvas canvas(6, 6);
  MoveToEx(canvas.dc(), 1, 0, nullptr);
  LineTo(canvas.dc(), 5, 0);
  MoveToEx(canvas.dc(), 0, 1, nullptr);
  // Paints (0, 1), (1, 2) and (2, 3), but not (3, 4).
  LineTo(canvas.dc(), 3, 4);
  // The first segment leaves out (5, 5), but the second one starts there and paints it. Only the
  // final point (3, 5) stays white.
  const POINT corner[] = {{5, 2}, {5, 5}, {3, 5}};
  Polyline(canvas.dc(), corner, 3);
  EXPECT_EQ(canvas.Picture(0, 0, 6, 6), Rows({
                                            ".####.",
                                            "#.....",
                                            ".#...#",
                                            "..#..#",
                                            ".....#",
                                            "....##",
                                        }));
  POINT position;
  GetCurrentPositionEx(canvas.dc(), &position);
  EXPECT_EQ(position, (POINT{3, 4}));  // Polyline leaves the current position alone
}

TEST(DcShapesTest, CosmeticPensStayOnePixelAtAnyScale) {
  struct Case {
    int width;
    int rows;  // pixel rows a horizontal line covers
  } cases[] = {{0, 1}, {1, 4}, {2, 8}};
  for (const Case& c : cases) {
    TTestCanvas canvas(40, 40);
    SetMapMode(canvas.dc(), MM_ANISOTROPIC);
    SetWindowExtEx(canvas.dc(), 1, 1, nullptr);
    // Four pixels per unit, so widths 1 and 2 cover 4 and 8 rows, while width 0 still covers one.
    SetViewportExtEx(canvas.dc(), 4, 4, nullptr);
    HPEN pen = CreatePen(PS_SOLID, c.width, 0);
    SelectObject(canvas.dc(), pen);
    MoveToEx(canvas.dc(), 1, 5, nullptr);
    LineTo(canvas.dc(), 8, 5);
    int rows = 0;
    // Column 16 is logical x = 4, well inside the line from 1 to 8, so the ends of the pen cannot
    // affect the count.
    for (int y = 0; y < 40; ++y) rows += canvas.Pixel(16, y) == 0;
    EXPECT_EQ(rows, c.rows) << c.width;
    SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

TEST(DcShapesTest, StyledPensPaintGapsOnlyOnAnOpaqueBackground) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    TTestCanvas canvas(13, 1);
    HPEN pen = CreatePen(PS_DOT, 0, 0);
    SelectObject(canvas.dc(), pen);
    SetBkMode(canvas.dc(), mode);
    SetBkColor(canvas.dc(), RGB(255, 0, 0));
    MoveToEx(canvas.dc(), 0, 0, nullptr);
    LineTo(canvas.dc(), 13, 0);
    // The dots are three pixels on and three off. Thirteen pixels hold two full periods of six and
    // the first pixel of a third. The gaps show the red background as 'o' or stay white.
    EXPECT_EQ(canvas.Picture(0, 0, 13, 1), mode == OPAQUE ? "###ooo###ooo#" : "###...###...#");
    SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

TEST(DcShapesTest, EllipseFitsItsBoxSymmetrically) {
  TTestCanvas canvas(12, 12);
  SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
  Ellipse(canvas.dc(), 1, 1, 10, 10);
  EXPECT_EQ(canvas.InkBox(), (RECT{1, 1, 10, 10}));
  const std::string picture = canvas.Picture(1, 1, 10, 10);
  std::string flipped = picture;
  // Reversing the whole string turns the picture by half a turn, since the line breaks are evenly
  // spaced. This checks symmetry about the centre.
  std::reverse(flipped.begin(), flipped.end());
  EXPECT_EQ(picture, flipped);
  // The middle row touches both sides and nothing between.
  EXPECT_EQ(canvas.Picture(1, 5, 10, 6), "#.......#");
}

TEST(DcShapesTest, ArcsFollowTheArcDirection) {
  for (int direction : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE}) {
    TTestCanvas canvas(12, 12);
    SetArcDirection(canvas.dc(), direction);
    // From the right end of the horizontal axis to the left end.
    Arc(canvas.dc(), 0, 0, 11, 11, 10, 5, 0, 5);
    // Rows count downwards, so going counterclockwise from the right end passes over the top half.
    // The axis row 5 may belong to either half, which is why the inner limits are inequalities.
    const RECT ink = canvas.InkBox();
    if (direction == AD_COUNTERCLOCKWISE) {
      EXPECT_EQ(ink.top, 0);
      EXPECT_LE(ink.bottom, 6);
    } else {
      EXPECT_GE(ink.top, 5);
      EXPECT_EQ(ink.bottom, 11);
    }
  }
}

TEST(DcShapesTest, PathsPaintLikeTheShapesThatMadeThem) {
  const POINT triangle[] = {{1, 1}, {14, 3}, {4, 12}};
  TTestCanvas direct(16, 16), viaPath(16, 16);
  for (HDC dc : {direct.dc(), viaPath.dc()}) {
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
  }
  Polygon(direct.dc(), triangle, 3);
  BeginPath(viaPath.dc());
  MoveToEx(viaPath.dc(), 1, 1, nullptr);
  LineTo(viaPath.dc(), 14, 3);
  LineTo(viaPath.dc(), 4, 12);
  CloseFigure(viaPath.dc());
  EndPath(viaPath.dc());
  // Closing the figure adds no fourth point; the path still has the three corners.
  EXPECT_EQ(GetPath(viaPath.dc(), nullptr, nullptr, 0), 3);
  EXPECT_TRUE(StrokeAndFillPath(viaPath.dc()));
  EXPECT_EQ(viaPath.Picture(0, 0, 16, 16), direct.Picture(0, 0, 16, 16));
  // Guards against both pictures matching merely because nothing was drawn.
  EXPECT_GT(direct.InkCount(), 40);
  // Painting a path uses it up; drawing inside a bracket paints nothing.
  EXPECT_FALSE(StrokePath(viaPath.dc()));
  TTestCanvas bracket(8, 8);
  BeginPath(bracket.dc());
  Rectangle(bracket.dc(), 0, 0, 8, 8);
  EXPECT_EQ(bracket.InkCount(), 0);
  AbortPath(bracket.dc());
  EXPECT_FALSE(FillPath(bracket.dc()));
}

TEST(DcShapesTest, FiguresOfANewPathBeginAtTheCurrentPosition) {
  // Drawing calls that continue from the current position, each the first
  // of a path after an earlier path left its last figure open.
  const POINT bezier[3] = {{4, 1}, {8, 1}, {8, 6}};
  const POINT polyline[2] = {{6, 3}, {8, 8}};
  struct TCase {
    const char* Name;
    std::function<void(HDC)> Draw;
  };
  const TCase draws[] = {
      {"LineTo", [](HDC dc) { LineTo(dc, 8, 8); }},
      {"PolylineTo", [&](HDC dc) { PolylineTo(dc, polyline, 2); }},
      {"PolyBezierTo", [&](HDC dc) { PolyBezierTo(dc, bezier, 3); }},
      {"ArcTo", [](HDC dc) { ArcTo(dc, 2, 2, 10, 10, 10, 6, 6, 2); }},
      {"AngleArc", [](HDC dc) { AngleArc(dc, 6, 6, 3, 0, 90); }},
  };
  // How the earlier path was used up.
  const std::pair<const char*, BOOL (*)(HDC)> endings[] = {
      {"stroked", StrokePath}, {"filled", FillPath}, {"aborted", AbortPath}};
  for (const auto& [ending, finish] : endings) {
    for (const TCase& c : draws) {
      SCOPED_TRACE(testing::Message() << c.Name << " after a path " << ending);
      TTestCanvas canvas(12, 12);
      BeginPath(canvas.dc());
      MoveToEx(canvas.dc(), 9, 1, nullptr);
      LineTo(canvas.dc(), 9, 4);
      // AbortPath also works on an open bracket, whereas stroking and filling need a path that has
      // been ended.
      if (finish != AbortPath) EndPath(canvas.dc());
      finish(canvas.dc());

      // The move comes before BeginPath on purpose. Inside the bracket it would start a figure by
      // itself, and the test would no longer show that the drawing call takes its start from the
      // current position.
      MoveToEx(canvas.dc(), 1, 1, nullptr);
      BeginPath(canvas.dc());
      c.Draw(canvas.dc());
      EndPath(canvas.dc());
      // With a size of 0 GetPath only answers the number of points; the second call fills buffers
      // of that size.
      const int count = GetPath(canvas.dc(), nullptr, nullptr, 0);
      ASSERT_GE(count, 2);
      std::vector<POINT> points(static_cast<size_t>(count));
      std::vector<BYTE> types(static_cast<size_t>(count));
      ASSERT_EQ(GetPath(canvas.dc(), points.data(), types.data(), count), count);
      EXPECT_EQ(types[0], PT_MOVETO);
      EXPECT_EQ(points[0], (POINT{1, 1}));
      // The line from the current position is part of what is stroked.
      const int before = canvas.InkCount();
      EXPECT_TRUE(StrokePath(canvas.dc()));
      // The stroked ending has already left ink on the canvas, so the count must grow and not
      // merely be above zero.
      EXPECT_GT(canvas.InkCount(), before);
      EXPECT_EQ(canvas.Pixel(1, 1), RGB(0, 0, 0));
    }
  }
}

TEST(DcShapesTest, AdvancedModeIncludesRightAndBottomAndRotates) {
  TTestCanvas canvas(10, 10);
  SetGraphicsMode(canvas.dc(), GM_ADVANCED);
  SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  // Even with no pen the fill reaches columns and rows 1 to 3; in the default mode it would stop
  // one short.
  Rectangle(canvas.dc(), 1, 1, 4, 4);
  EXPECT_EQ(canvas.InkBox(), (RECT{1, 1, 4, 4}));
  // A quarter turn about the origin moved right by 9: (x, y) -> (9 - y, x).
  TTestCanvas turned(10, 10);
  SetGraphicsMode(turned.dc(), GM_ADVANCED);
  const XFORM quarter{0, 1, -1, 0, 9, 0};
  SetWorldTransform(turned.dc(), &quarter);
  const RECT bar{1, 2, 7, 4};
  FillRect(turned.dc(), &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // x becomes 9 - y, so y from 2 to 4 gives 5 to 7, and y becomes x, giving 1 to 7. The edges swap
  // order under the turn, yet no pixel column is lost.
  EXPECT_EQ(turned.InkBox(), (RECT{5, 1, 7, 7}));
}

}  // namespace
