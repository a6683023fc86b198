// The measuring context: device capabilities at its resolution, and drawing
// calls that change state but paint nothing.
#include <gtest/gtest.h>

#include "platform/gdi/dc.h"
#include "platform/gdi/reference_dc.h"

namespace {

// Asks contexts without pixels for their capabilities and draws on them. Drawing calls are
// expected to succeed and to move the current position, while reading a pixel or copying from such
// a context fails. Contexts live on the stack and are passed by address; only the compatible
// memory context has to be deleted.
TEST(DcReferenceTest, CapabilitiesDescribeAPageAt600Dpi) {
  TReferenceDC dc(600, 600);
  // The default page is 8.5 by 11 inches: 8.5 * 600 = 5100 and 11 * 600 = 6600 pixels. In
  // millimetres that is 215.9 and 279.4, rounded to 216 and 279.
  struct Case {
    int index;
    int value;
  } cases[] = {{LOGPIXELSX, 600},
               {LOGPIXELSY, 600},
               {HORZRES, 5100},
               {VERTRES, 6600},
               {HORZSIZE, 216},
               {VERTSIZE, 279},
               {TECHNOLOGY, DT_RASPRINTER},
               {PHYSICALWIDTH, 5100},
               {PHYSICALHEIGHT, 6600},
               {PHYSICALOFFSETX, 0},
               {PLANES, 1},
               {BITSPIXEL, 24}};
  for (const Case& c : cases) EXPECT_EQ(GetDeviceCaps(&dc, c.index), c.value) << c.index;
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 0);

  TReferenceDC screen(96, 96, 800, 600, DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(&screen, TECHNOLOGY), DT_RASDISPLAY);
  // A display has no physical page, so the value is 0 although the context is 800 pixels wide.
  EXPECT_EQ(GetDeviceCaps(&screen, PHYSICALWIDTH), 0);
  // A memory context made from it shares its resolution.
  HDC memory = CreateCompatibleDC(&dc);
  EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSY), 600);
  DeleteDC(memory);
}

TEST(DcReferenceTest, DrawingChangesStateButPaintsNothing) {
  TReferenceDC dc(600, 600);
  EXPECT_TRUE(MoveToEx(&dc, 10, 10, nullptr));
  EXPECT_TRUE(LineTo(&dc, 100, 50));
  const POINT points[] = {{1, 1}, {2, 2}, {3, 1}};
  EXPECT_TRUE(PolylineTo(&dc, points, 3));
  POINT position;
  GetCurrentPositionEx(&dc, &position);
  // PolylineTo leaves the position at its last point, replacing the (100, 50) set by LineTo.
  EXPECT_EQ(position, (POINT{3, 1}));
  EXPECT_TRUE(Rectangle(&dc, 0, 0, 100, 100));
  const RECT r{0, 0, 10, 10};
  EXPECT_TRUE(FillRect(&dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_TRUE(PatBlt(&dc, 0, 0, 10, 10, DSTINVERT));
  EXPECT_TRUE(GdiComment(&dc, 4, reinterpret_cast<const BYTE*>("abcd")));
  EXPECT_EQ(GetPixel(&dc, 5, 5), CLR_INVALID);
  // Nothing to copy from a context without pixels.
  TReferenceDC other(600, 600);
  EXPECT_FALSE(BitBlt(&dc, 0, 0, 5, 5, &other, 0, 0, SRCCOPY));
}

}  // namespace
