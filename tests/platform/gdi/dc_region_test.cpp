// Regions: banded rectangle lists, combination, hit tests and region data.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/region.h"

namespace {

// Builds regions from rectangles, combines, moves and serialises them, and compares the resulting
// rectangle lists, boxes and return codes. RectsOf exposes the stored list, which is ordered in
// bands from top to bottom and from left to right within a band. Expected lists must follow that
// order, because the vectors are compared element by element. Regions are plain handles, so each
// test deletes the ones it made.
std::vector<RECT> RectsOf(HRGN region) { return region->Data().Rects(); }

// Bands break where the set of covered columns changes. For OR, rows 0 to 5 hold only a, rows 5 to
// 10 hold both merged into 0 to 15, and rows 10 to 15 hold only b. XOR splits the middle band in
// two around the overlap.
TEST(DcRegionTest, CombineGivesBandedRectanglesAndKinds) {
  // Two overlapping squares: a = (0,0)-(10,10), b = (5,5)-(15,15).
  struct Case {
    int mode;
    int kind;
    std::vector<RECT> rects;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {{5, 5, 10, 10}}},
      {RGN_OR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_XOR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_DIFF, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
      {RGN_COPY, SIMPLEREGION, {{0, 0, 10, 10}}},
  };
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(CombineRgn(result, a, b, c.mode), c.kind) << c.mode;
    EXPECT_EQ(RectsOf(result), c.rects) << c.mode;
  }
  // Disjoint AND is empty; a combination may name its own operand.
  HRGN far = CreateRectRgn(20, 20, 30, 30);
  EXPECT_EQ(CombineRgn(result, a, far, RGN_AND), NULLREGION);
  // From here on a holds the union, so checks that need the original square must come before this
  // line.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
  // OR needs both operands, and the next call uses a mode that does not exist; both answer ERROR.
  EXPECT_EQ(CombineRgn(result, a, nullptr, RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(result, a, b, 9), ERROR);
  for (HRGN r : {a, b, result, far}) DeleteObject(r);
}

TEST(DcRegionTest, EqualPixelSetsHaveEqualRegions) {
  // An L shape built two ways.
  HRGN left = CreateRectRgn(0, 0, 4, 10);
  HRGN bottom = CreateRectRgn(0, 6, 10, 10);
  HRGN one = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(one, left, bottom, RGN_OR);
  HRGN square = CreateRectRgn(0, 0, 10, 10);
  HRGN corner = CreateRectRgn(4, 0, 10, 6);
  HRGN two = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(two, square, corner, RGN_DIFF);
  EXPECT_TRUE(EqualRgn(one, two));
  // The lower part of the left column merges with the bar, so the shape has two bands and not
  // three overlapping pieces.
  EXPECT_EQ(RectsOf(one), (std::vector<RECT>{{0, 0, 4, 6}, {0, 6, 10, 10}}));
  for (HRGN r : {left, bottom, one, square, corner, two}) DeleteObject(r);
}

TEST(DcRegionTest, HitTestsTreatRightAndBottomAsOutside) {
  HRGN region = CreateRectRgn(10, 20, 0, 0);  // corners in any order
  RECT box;
  EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 10, 20}));
  EXPECT_TRUE(PtInRegion(region, 0, 0));
  EXPECT_TRUE(PtInRegion(region, 9, 19));
  EXPECT_FALSE(PtInRegion(region, 10, 5));
  EXPECT_FALSE(PtInRegion(region, 5, 20));
  // The first rectangle starts at x = 10, the first column outside. The second shares just the
  // pixel (9, 19).
  const RECT touching{10, 0, 20, 20}, overlapping{9, 19, 20, 30};
  EXPECT_FALSE(RectInRegion(region, &touching));
  EXPECT_TRUE(RectInRegion(region, &overlapping));
  EXPECT_EQ(OffsetRgn(region, -5, 5), SIMPLEREGION);
  GetRgnBox(region, &box);
  EXPECT_EQ(box, (RECT{-5, 5, 5, 25}));
  // Offsets at the edge of the number range do not overflow.
  EXPECT_EQ(OffsetRgn(region, MaxInt, 0), SIMPLEREGION);
  // The first shift pushed only the right edge past the range, so a strip was left. This one
  // pushes both edges past it and nothing remains.
  EXPECT_EQ(OffsetRgn(region, MaxInt, 0), NULLREGION);
  DeleteObject(region);
}

TEST(DcRegionTest, RegionDataRoundTripsAndRejectsBadSizes) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(20, 5, 30, 8);
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(both, a, b, RGN_OR);
  // Without a buffer the call answers the size needed. The two rectangles give four pieces: rows 0
  // to 5 and 8 to 10 hold one each, and rows 5 to 8 hold two.
  const DWORD size = GetRegionData(both, 0, nullptr);
  ASSERT_EQ(size, sizeof(RGNDATAHEADER) + 4 * sizeof(RECT));
  std::vector<char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  // A buffer one byte short gets nothing, not a partial list.
  EXPECT_EQ(GetRegionData(both, size - 1, data), 0u);
  ASSERT_EQ(GetRegionData(both, size, data), size);
  EXPECT_EQ(data->rdh.rcBound, (RECT{0, 0, 30, 10}));

  HRGN copy = ExtCreateRegion(nullptr, size, data);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(EqualRgn(copy, both));
  // A count claiming more rectangles than the data holds is refused.
  data->rdh.nCount = 5;
  EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
  // The count is put back first, so that the wrong type alone causes the next refusal.
  data->rdh.nCount = 4;
  data->rdh.iType = 2;
  EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
  for (HRGN r : {a, b, both, copy}) DeleteObject(r);
}

}  // namespace
