// Saving and restoring device-context state, object selection and the
// life time of selected objects.
#include <gtest/gtest.h>

#include "platform/gdi/dc.h"
#include "platform/gdi/reference_dc.h"
#include "tests/platform/gdi/dc_test_support.h"

namespace {

TEST(DcStateTest, RestoreByIdAndRelativeBringsBackEverySavedSetting) {
  TReferenceDC dc(600, 600);
  HPEN pen = CreatePen(PS_DOT, 0, RGB(1, 2, 3));
  SetTextAlign(&dc, TA_BASELINE);
  const int first = SaveDC(&dc);
  EXPECT_EQ(first, 1);

  SetMapMode(&dc, MM_TWIPS);
  SetBkMode(&dc, TRANSPARENT);
  SetTextAlign(&dc, TA_BOTTOM | TA_RIGHT);
  IntersectClipRect(&dc, 0, 0, 10, -10);
  SelectObject(&dc, pen);
  EXPECT_EQ(SaveDC(&dc), 2);
  SetMapMode(&dc, MM_LOMETRIC);
  EXPECT_EQ(SaveDC(&dc), 3);

  // -1 is the latest save; the one before stays.
  EXPECT_TRUE(RestoreDC(&dc, -1));
  EXPECT_EQ(GetMapMode(&dc), MM_LOMETRIC);
  EXPECT_TRUE(RestoreDC(&dc, -1));
  EXPECT_EQ(GetMapMode(&dc), MM_TWIPS);
  EXPECT_EQ(GetCurrentObject(&dc, OBJ_PEN), pen);

  EXPECT_TRUE(RestoreDC(&dc, first));
  EXPECT_EQ(GetMapMode(&dc), MM_TEXT);
  EXPECT_EQ(GetBkMode(&dc), OPAQUE);
  EXPECT_EQ(GetTextAlign(&dc), static_cast<UINT>(TA_BASELINE));
  EXPECT_EQ(GetCurrentObject(&dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  RECT box;
  EXPECT_EQ(GetClipBox(&dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 5100, 6600}));
  // Every state was used up.
  EXPECT_FALSE(RestoreDC(&dc, -1));
  EXPECT_FALSE(RestoreDC(&dc, 1));
  EXPECT_FALSE(RestoreDC(&dc, 0));
  DeleteObject(pen);
}

TEST(DcStateTest, RestoreToAnUnknownStateChangesNothing) {
  TReferenceDC dc(96, 96);
  SaveDC(&dc);
  SetMapMode(&dc, MM_TWIPS);
  EXPECT_FALSE(RestoreDC(&dc, 5));
  EXPECT_FALSE(RestoreDC(&dc, -2));
  EXPECT_EQ(GetMapMode(&dc), MM_TWIPS);
  EXPECT_TRUE(RestoreDC(&dc, 1));
}

TEST(DcStateTest, SelectObjectAnswersThePreviousObjectOfTheKind) {
  TReferenceDC dc(96, 96);
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  HPEN pen = CreatePen(PS_SOLID, 3, 0);
  EXPECT_EQ(SelectObject(&dc, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(&dc, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(&dc, GetStockObject(NULL_BRUSH)), brush);
  // Bitmaps go only into memory contexts.
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 24, nullptr);
  EXPECT_EQ(SelectObject(&dc, bitmap), nullptr);
  EXPECT_EQ(SelectObject(&dc, nullptr), nullptr);
  // A region sets the clip and answers its kind.
  HRGN region = CreateRectRgn(1, 1, 5, 5);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(SelectObject(&dc, region)),
            static_cast<uintptr_t>(SIMPLEREGION));
  EXPECT_EQ(GetDeviceCaps(&dc, LOGPIXELSX), 96);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(pen),
                    static_cast<HGDIOBJ>(bitmap), static_cast<HGDIOBJ>(region)}) {
    EXPECT_TRUE(DeleteObject(o));
  }
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_NE(GetStockObject(BLACK_PEN), nullptr);
}

// Deleting an object that a context (or a saved state of it) still uses
// must not leave the context pointing at freed memory; the object goes
// when the last user lets go.
TEST(DcStateTest, DeletingASelectedObjectWaitsForItsRelease) {
  TTestCanvas canvas(8, 8);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
  SelectObject(canvas.dc(), brush);
  SaveDC(canvas.dc());
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(brush));  // marked already: nothing more happens
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  // Still used by the saved state; painting after restoring works.
  RestoreDC(canvas.dc(), -1);
  PatBlt(canvas.dc(), 0, 0, 2, 2, PATCOPY);
  EXPECT_EQ(GetPixel(canvas.dc(), 1, 1), RGB(0, 0, 0));
  // Letting go of it frees it (the sanitizer sees any later use).
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
}

TEST(DcStateTest, MemoryContextsFollowTheSelectedBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1);
  HBITMAP bitmap = CreateBitmap(30, 20, 1, 32, nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 30);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 30, 20}));
  // Deleting the context first and the bitmap after is fine, and so is
  // the other order (the bitmap then waits for the context).
  DeleteObject(bitmap);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(nullptr));
}

}  // namespace
