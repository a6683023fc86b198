// Clipping: clip rectangles in logical units, regions in device units,
// clip boxes and their region kinds, and clipping of painting.
#include <gtest/gtest.h>

#include "platform/gdi/dc.h"
#include "platform/gdi/reference_dc.h"
#include "tests/platform/gdi/dc_test_support.h"

namespace {

// Checks the clip from two sides. The first two tests query a TReferenceDC for boxes, region kinds
// and visibility; the last two paint on a small TTestCanvas and compare the pixels that came
// through. Clip calls build on each other within a test, so the order of the steps decides the
// expected values.
TEST(DcClipTest, ClipBoxAnswersTheKindOfTheVisibleArea) {
  TReferenceDC dc(96, 96, 200, 100);
  RECT box;
  EXPECT_EQ(GetClipBox(&dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 200, 100}));
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  // Without a clip set the answer is 0, even though the whole surface is visible; once one is set
  // it is 1.
  EXPECT_EQ(GetClipRgn(&dc, none), 0);

  EXPECT_EQ(IntersectClipRect(&dc, 10, 10, 50, 40), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(&dc, none), 1);
  // Cutting a hole makes the region more than one rectangle, yet its bounding box below stays the
  // same.
  EXPECT_EQ(ExcludeClipRect(&dc, 20, 20, 30, 30), COMPLEXREGION);
  EXPECT_EQ(GetClipBox(&dc, &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{10, 10, 50, 40}));
  EXPECT_FALSE(PtVisible(&dc, 25, 25));
  EXPECT_TRUE(PtVisible(&dc, 15, 25));
  // The first rectangle lies wholly in the hole; the second reaches past its end at 30 and so
  // touches visible pixels.
  const RECT hole{21, 21, 29, 29}, edge{29, 29, 31, 31};
  EXPECT_FALSE(RectVisible(&dc, &hole));
  EXPECT_TRUE(RectVisible(&dc, &edge));

  EXPECT_EQ(IntersectClipRect(&dc, 100, 100, 120, 120), NULLREGION);
  EXPECT_EQ(GetClipBox(&dc, &box), NULLREGION);
  EXPECT_EQ(box, (RECT{0, 0, 0, 0}));

  // A null region removes the clip.
  EXPECT_EQ(SelectClipRgn(&dc, nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipBox(&dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 200, 100}));
  // Only RGN_COPY accepts a null region; combining with one is an error.
  EXPECT_EQ(ExtSelectClipRgn(&dc, nullptr, RGN_AND), ERROR);
  DeleteObject(none);
}

TEST(DcClipTest, ClipRectanglesAreLogicalAndClipBoxesComeBackLogical) {
  TReferenceDC dc(600, 600, 1000, 1000);
  SetMapMode(&dc, MM_ANISOTROPIC);
  SetWindowExtEx(&dc, 1440, 1440, nullptr);
  SetViewportExtEx(&dc, 600, 600, nullptr);
  // Device x is (x - 144) * 600 / 1440, so 144 maps to 0 and 1584 to 600; y 720 maps to 300.
  SetWindowOrgEx(&dc, 144, 0, nullptr);
  IntersectClipRect(&dc, 144, 0, 1584, 720);
  HRGN device = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetClipRgn(&dc, device), 1);
  RECT r;
  GetRgnBox(device, &r);
  EXPECT_EQ(r, (RECT{0, 0, 600, 300}));
  EXPECT_EQ(GetClipBox(&dc, &r), SIMPLEREGION);
  EXPECT_EQ(r, (RECT{144, 0, 1584, 720}));

  // Regions given to the clip are in device pixels, whatever the mapping.
  HRGN band = CreateRectRgn(0, 100, 1000, 200);
  EXPECT_EQ(ExtSelectClipRgn(&dc, band, RGN_AND), SIMPLEREGION);
  EXPECT_EQ(GetClipBox(&dc, &r), SIMPLEREGION);
  // Device rows 100 and 200 come back as 240 and 480, being multiplied by 1440 / 600.
  EXPECT_EQ(r, (RECT{144, 240, 1584, 480}));
  DeleteObject(band);
  DeleteObject(device);
}

TEST(DcClipTest, PaintingStaysInsideTheClip) {
  TTestCanvas canvas(6, 4);
  IntersectClipRect(canvas.dc(), 1, 1, 5, 3);
  // Right and bottom edges are exclusive, so this removes the single pixel at column 2, row 1.
  ExcludeClipRect(canvas.dc(), 2, 1, 3, 2);
  const RECT all{0, 0, 6, 4};
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(canvas.Picture(0, 0, 6, 4), Rows({
                                            "......",
                                            ".#.##.",
                                            ".####.",
                                            "......",
                                        }));
  // Pixels outside the clip read as invalid.
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), CLR_INVALID);
}

TEST(DcClipTest, ClipPathClipsToTheFilledShape) {
  TTestCanvas canvas(8, 8);
  BeginPath(canvas.dc());
  // The slanted edge takes one pixel more from each row: 8, 7, then 6 remain.
  const POINT triangle[] = {{0, 0}, {8, 0}, {0, 8}};
  Polygon(canvas.dc(), triangle, 3);
  EndPath(canvas.dc());
  EXPECT_TRUE(SelectClipPath(canvas.dc(), RGN_COPY));
  EXPECT_FALSE(SelectClipPath(canvas.dc(), RGN_COPY));  // the path was used up
  // The fill covers the whole canvas, so any gap in the picture comes from the clip.
  const RECT all{0, 0, 8, 8};
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(canvas.Picture(0, 0, 8, 3), Rows({
                                            "########",
                                            "#######.",
                                            "######..",
                                        }));
}

}  // namespace
