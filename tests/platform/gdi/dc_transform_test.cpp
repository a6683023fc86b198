// Mapping modes, window and viewport, world transforms and the conversions
// between logical and device points.
#include <gtest/gtest.h>

#include "platform/gdi/dc.h"
#include "platform/gdi/reference_dc.h"

namespace {

// Maps logical points to device pixels and compares them with values worked out by hand. ToDevice
// sends one point through LPtoDP and leaves the call's result unchecked, while the last test also
// goes back through DPtoLP. A point passes the world transform first and then the window and
// viewport mapping. Each test sets up its own context, whose first two arguments are the pixels
// per inch across and down.
POINT ToDevice(HDC dc, int x, int y) {
  POINT p{x, y};
  LPtoDP(dc, &p, 1);
  return p;
}

TEST(DcTransformTest, FixedMapModesMeasureInTheirUnitsWithYUp) {
  struct Case {
    int mode;
    int unitsPerInch;
  } cases[] = {{MM_TWIPS, 1440},
               {MM_LOMETRIC, 254},
               {MM_HIMETRIC, 2540},
               {MM_LOENGLISH, 100},
               {MM_HIENGLISH, 1000}};
  for (const Case& c : cases) {
    TReferenceDC dc(600, 300);
    EXPECT_EQ(SetMapMode(&dc, c.mode), MM_TEXT);
    // One inch right and one inch up from the origin.
    const POINT p = ToDevice(&dc, c.unitsPerInch, c.unitsPerInch);
    EXPECT_EQ(p.x, 600) << c.mode;
    EXPECT_EQ(p.y, -300) << c.mode;
    // Extents of fixed modes cannot be changed.
    SIZE before, after;
    GetWindowExtEx(&dc, &before);
    // The call reports success although a fixed mode ignores the new extent.
    EXPECT_TRUE(SetWindowExtEx(&dc, 7, 7, nullptr));
    GetWindowExtEx(&dc, &after);
    EXPECT_EQ(before, after);
  }
}

TEST(DcTransformTest, AnisotropicMapsWindowOntoViewport) {
  TReferenceDC dc(600, 600);
  SetMapMode(&dc, MM_ANISOTROPIC);
  SetWindowOrgEx(&dc, 100, 200, nullptr);
  SetWindowExtEx(&dc, 1440, 1440, nullptr);
  SetViewportOrgEx(&dc, 10, 20, nullptr);
  SetViewportExtEx(&dc, 96, -48, nullptr);
  // device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg
  struct Case {
    POINT logical, device;
  } cases[] = {{{100, 200}, {10, 20}},
               {{1540, 1640}, {106, -28}},
               {{-1340, 200}, {-86, 20}},
               {{115, 215}, {11, 20}}};
  for (const Case& c : cases) {
    // For (1540, 1640) both offsets are 1440, giving 96 + 10 = 106 and -48 + 20 = -28. For (115,
    // 215) the offset 15 gives 1 + 10 = 11 and -0.5 + 20 = 19.5, rounded to 20.
    EXPECT_EQ(ToDevice(&dc, c.logical.x, c.logical.y), c.device);
  }
  // A zero extent, like a zero divisor in the scaling call below, is refused.
  EXPECT_FALSE(SetViewportExtEx(&dc, 0, 5, nullptr));
  EXPECT_FALSE(ScaleWindowExtEx(&dc, 1, 0, 1, 1, nullptr));
  EXPECT_TRUE(ScaleWindowExtEx(&dc, 1, 2, 1, 2, nullptr));
  // The window extent is now 720, so an offset of 720 reaches the point that 1440 reached before.
  EXPECT_EQ(ToDevice(&dc, 820, 920), (POINT{106, -28}));
}

TEST(DcTransformTest, IsotropicKeepsUnitsSquare) {
  TReferenceDC dc(600, 600);
  SetMapMode(&dc, MM_ISOTROPIC);
  SetWindowExtEx(&dc, 100, 100, nullptr);
  SetViewportExtEx(&dc, 400, -200, nullptr);
  SIZE viewport;
  // The scales would be 4 across and 2 down. The smaller one wins, so the width shrinks to 200
  // while the height keeps its sign.
  GetViewportExtEx(&dc, &viewport);
  EXPECT_EQ(viewport, (SIZE{200, -200}));
  EXPECT_EQ(ToDevice(&dc, 50, 50), (POINT{100, -100}));
}

TEST(DcTransformTest, WorldTransformNeedsAdvancedModeAndComposesInOrder) {
  TReferenceDC dc(96, 96);
  const XFORM scale{2, 0, 0, 2, 0, 0};
  const XFORM shift{1, 0, 0, 1, 10, 0};
  EXPECT_FALSE(SetWorldTransform(&dc, &scale));
  EXPECT_EQ(SetGraphicsMode(&dc, GM_ADVANCED), GM_COMPATIBLE);
  EXPECT_TRUE(SetWorldTransform(&dc, &scale));
  // Left multiplication applies the new transform first, right last.
  ModifyWorldTransform(&dc, &shift, MWT_LEFTMULTIPLY);
  // Shift first, then scale: (1 + 10) * 2 = 22.
  EXPECT_EQ(ToDevice(&dc, 1, 1), (POINT{22, 2}));
  SetWorldTransform(&dc, &scale);
  ModifyWorldTransform(&dc, &shift, MWT_RIGHTMULTIPLY);
  // Scale first, then shift: 1 * 2 + 10 = 12.
  EXPECT_EQ(ToDevice(&dc, 1, 1), (POINT{12, 2}));
  XFORM current;
  GetWorldTransform(&dc, &current);
  EXPECT_EQ(current.eDx, 10);
  // The compatible mode comes back only with the identity transform.
  EXPECT_EQ(SetGraphicsMode(&dc, GM_COMPATIBLE), 0);
  const XFORM singular{0, 0, 0, 0, 0, 0};
  // Its determinant is 0, so device points could not be turned back into logical ones.
  EXPECT_FALSE(SetWorldTransform(&dc, &singular));
  ModifyWorldTransform(&dc, nullptr, MWT_IDENTITY);
  EXPECT_EQ(SetGraphicsMode(&dc, GM_COMPATIBLE), GM_ADVANCED);
}

TEST(DcTransformTest, WorldTransformAppliesBeforeTheMapping) {
  TReferenceDC dc(600, 600);
  SetMapMode(&dc, MM_ANISOTROPIC);
  SetWindowExtEx(&dc, 1440, 1440, nullptr);
  SetViewportExtEx(&dc, 600, 600, nullptr);
  SetGraphicsMode(&dc, GM_ADVANCED);
  // 180 degrees about the origin, then twips to pixels.
  const XFORM turn{-1, 0, 0, -1, 0, 0};
  SetWorldTransform(&dc, &turn);
  // The turn gives (-1440, -720), and 600 / 1440 then scales that to (-600, -300).
  EXPECT_EQ(ToDevice(&dc, 1440, 720), (POINT{-600, -300}));
}

TEST(DcTransformTest, DeviceToLogicalInvertsWithinRounding) {
  TReferenceDC dc(600, 600);
  SetMapMode(&dc, MM_ANISOTROPIC);
  SetWindowOrgEx(&dc, -37, 11, nullptr);
  SetWindowExtEx(&dc, 600, 600, nullptr);
  SetViewportExtEx(&dc, 96, 96, nullptr);
  SetGraphicsMode(&dc, GM_ADVANCED);
  // This maps (x, y) to (5 - y, x + 7), so a mix-up of the axes or of the order of steps would
  // show.
  const XFORM rotate{0, 1, -1, 0, 5, 7};
  SetWorldTransform(&dc, &rotate);
  for (int x = -500; x <= 500; x += 125) {
    POINT p{x, 3 * x};
    const POINT original = p;
    ASSERT_TRUE(LPtoDP(&dc, &p, 1));
    ASSERT_TRUE(DPtoLP(&dc, &p, 1));
    // A device pixel is 6.25 logical units here.
    EXPECT_NEAR(p.x, original.x, 4);
    EXPECT_NEAR(p.y, original.y, 4);
  }
}

}  // namespace
