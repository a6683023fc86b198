// Raster operations, blits, brushes and gradients on the raster backend.
#include <gtest/gtest.h>

#include "platform/gdi/dc.h"
#include "platform/graphics/dib.h"
#include "tests/platform/gdi/dc_test_support.h"

namespace {

// Draws on small canvases through GDI calls and compares single pixels or text pictures with
// results worked out by hand. Fill prepares known source and destination colours, the call under
// test combines them, and the canvas is then read back. A test usually checks one pixel the call
// must change and one it must leave alone. Canvases are made inside each test, so no drawing state
// passes from one to the next. A pen or brush that was selected is replaced by a stock object
// before it is deleted.
constexpr COLORREF kSource = RGB(0xC3, 0x5A, 0x0F);
// The red bytes C3, 96 and 0F of the three colours run through all eight combinations of a source,
// a destination and a pattern bit. One pixel is therefore enough to tell any two raster operations
// apart. Changing a colour can lose that.
constexpr COLORREF kDestination = RGB(0x96, 0x3C, 0xF0);
constexpr COLORREF kPattern = RGB(0x0F, 0xF0, 0x33);

// The right and bottom edges are left out, so (0, 0, 1, 1) paints one pixel. The brush is handed
// to FillRect and not selected, so it can be deleted at once.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  const RECT r{left, top, right, bottom};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

TEST(DcRasterOpsTest, InvertingTwiceRestoresThePixels) {
  TTestCanvas canvas(4, 4);
  Fill(canvas.dc(), 0, 0, 4, 4, kSource);
  const RECT r{1, 1, 3, 3};
  InvertRect(canvas.dc(), &r);
  // Each channel is complemented: C3 becomes 3C, 5A becomes A5 and 0F becomes F0.
  EXPECT_EQ(canvas.Pixel(1, 1), RGB(0x3C, 0xA5, 0xF0));
  EXPECT_EQ(canvas.Pixel(0, 0), kSource);
  // PatBlt takes a width and a height, so 1, 1, 2, 2 is the same area as the rectangle {1, 1, 3,
  // 3} above.
  PatBlt(canvas.dc(), 1, 1, 2, 2, DSTINVERT);
  EXPECT_EQ(canvas.Pixel(1, 1), kSource);
  // A pen in XOR mode erases what it drew when drawn again.
  SetROP2(canvas.dc(), R2_XORPEN);
  HPEN pen = CreatePen(PS_SOLID, 0, kPattern);
  SelectObject(canvas.dc(), pen);
  SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
  // The corner must be painted once per outline. If two sides both drew it, the XOR would cancel
  // and the pixel would still be kSource.
  Rectangle(canvas.dc(), 0, 0, 4, 4);
  EXPECT_EQ(canvas.Pixel(0, 0), kSource ^ kPattern);
  Rectangle(canvas.dc(), 0, 0, 4, 4);
  EXPECT_EQ(canvas.Pixel(0, 0), kSource);
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(DcRasterOpsTest, BlitsCombineSourcePatternAndDestination) {
  // The expected values spell out each operation on the colours. Complementing a COLORREF also
  // sets its top byte, which a pixel read back never has, hence the masks. For SRCERASE the red
  // byte is C3 & ~96 = C3 & 69 = 41.
  struct Case {
    DWORD rop;
    COLORREF expected;
  } cases[] = {
      {SRCCOPY, kSource},
      {SRCAND, kSource & kDestination},
      {SRCPAINT, kSource | kDestination},
      {SRCINVERT, kSource ^ kDestination},
      {NOTSRCCOPY, ~kSource & 0xFFFFFF},
      {SRCERASE, kSource & ~kDestination & 0xFFFFFF},
      {MERGECOPY, kSource & kPattern},
      {MERGEPAINT, (~kSource | kDestination) & 0xFFFFFF},
      {PATCOPY, kPattern},
      {PATINVERT, kPattern ^ kDestination},
      {DSTINVERT, ~kDestination & 0xFFFFFF},
      {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},
  };
  TTestCanvas source(2, 2);
  Fill(source.dc(), 0, 0, 2, 2, kSource);
  for (const Case& c : cases) {
    // A fresh target for each case, because the operations that read the destination need it to be
    // kDestination and not the previous result.
    TTestCanvas target(4, 4);
    Fill(target.dc(), 0, 0, 4, 4, kDestination);
    HBRUSH brush = CreateSolidBrush(kPattern);
    SelectObject(target.dc(), brush);
    // The 2x2 block covers columns and rows 1 and 2, so pixel (3, 3) lies just outside it and must
    // keep its colour.
    EXPECT_TRUE(BitBlt(target.dc(), 1, 1, 2, 2, source.dc(), 0, 0, c.rop));
    EXPECT_EQ(target.Pixel(1, 1), c.expected) << std::hex << c.rop;
    EXPECT_EQ(target.Pixel(3, 3), kDestination) << std::hex << c.rop;
    SelectObject(target.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
  }
  // Operations that read a source need one.
  TTestCanvas target(2, 2);
  EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
  // PatBlt has no source argument at all, so an operation that needs one has to fail here too.
  EXPECT_FALSE(PatBlt(target.dc(), 0, 0, 2, 2, SRCCOPY));
}

TEST(DcRasterOpsTest, StretchBltScalesMirrorsAndCopiesWithinOneBitmap) {
  TTestCanvas strip(5, 1);
  Fill(strip.dc(), 0, 0, 1, 1, 0);
  Fill(strip.dc(), 1, 0, 2, 1, RGB(128, 128, 128));
  // Shift right by one within the same bitmap: the source is read first.
  BitBlt(strip.dc(), 1, 0, 4, 1, strip.dc(), 0, 0, SRCCOPY);
  // The strip was "#o..." before the shift, and pixel 0 is not a target, so it stays black.
  // Copying in place from left to right would have smeared that black over the whole strip.
  EXPECT_EQ(strip.Picture(0, 0, 5, 1), "##o..");

  TTestCanvas wide(10, 1);
  // Ten columns from five: each source pixel is painted twice.
  StretchBlt(wide.dc(), 0, 0, 10, 1, strip.dc(), 0, 0, 5, 1, SRCCOPY);
  EXPECT_EQ(wide.Picture(0, 0, 10, 1), "####oo....");
  TTestCanvas mirrored(5, 1);
  // A negative width runs leftwards from x = 4 and includes that column, so columns 4 down to 0
  // receive source pixels 0 to 4.
  StretchBlt(mirrored.dc(), 4, 0, -5, 1, strip.dc(), 0, 0, 5, 1, SRCCOPY);
  EXPECT_EQ(mirrored.Picture(0, 0, 5, 1), "..o##");
}

TEST(DcRasterOpsTest, StretchDIBitsReadsBottomUpRows) {
  // Two rows of two 24-bit pixels, stored bottom row first, rows padded
  // to four bytes: bottom = black, grey; top = white, black.
  BITMAPINFO info;
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 24;
  const uint8_t bits[] = {0,   0,   0,   128, 128, 128, 0, 0,  //
                          255, 255, 255, 0,   0,   0,   0, 0};
  TTestCanvas canvas(4, 4);
  // The result counts the source rows read, 2, and not the four rows painted.
  EXPECT_EQ(
      StretchDIBits(canvas.dc(), 0, 0, 4, 4, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
  // Each source pixel becomes a 2x2 block. The row stored last, white then black, ends up on top.
  EXPECT_EQ(canvas.Picture(0, 0, 4, 4), Rows({"..##", "..##", "##oo", "##oo"}));
  // The source rectangle counts its rows from the bottom of the picture.
  TTestCanvas bottom(2, 1);
  // Source row 0 with a height of 1 is the first row in memory, black then grey.
  StretchDIBits(bottom.dc(), 0, 0, 2, 1, 0, 0, 2, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(bottom.Picture(0, 0, 2, 1), "#o");
  info.bmiHeader.biBitCount = 0;
  EXPECT_EQ(
      StretchDIBits(bottom.dc(), 0, 0, 2, 1, 0, 0, 2, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(DcRasterOpsTest, BlendedAndKeyedBlitsLeaveTheBackgroundShowing) {
  TTestCanvas source(2, 1);
  Fill(source.dc(), 0, 0, 1, 1, RGB(255, 0, 255));
  Fill(source.dc(), 1, 0, 2, 1, 0);
  TTestCanvas keyed(2, 1);
  // The magenta pixel equals the key and is skipped, leaving the white canvas; the black one is
  // copied.
  EXPECT_TRUE(TransparentBlt(keyed.dc(), 0, 0, 2, 1, source.dc(), 0, 0, 2, 1, RGB(255, 0, 255)));
  EXPECT_EQ(keyed.Picture(0, 0, 2, 1), ".#");

  TTestCanvas blended(2, 1);
  // Only the constant alpha of 128 applies, since the last field asks for no alpha per pixel.
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  EXPECT_TRUE(AlphaBlend(blended.dc(), 0, 0, 2, 1, source.dc(), 0, 0, 2, 1, half));
  // Black at 128/255 over white leaves 255 - 128 = 127; one step either way allows for rounding.
  EXPECT_NEAR(GetGValue(blended.Pixel(1, 0)), 127, 1);
  // Red is 255 in both magenta and white, so no weighting may change it.
  EXPECT_EQ(GetRValue(blended.Pixel(0, 0)), 255);
  // Unlike StretchBlt above, AlphaBlend does not mirror: a negative width is refused.
  EXPECT_FALSE(AlphaBlend(blended.dc(), 0, 0, -2, 1, source.dc(), 0, 0, 2, 1, half));
}

TEST(DcRasterOpsTest, HatchAndPatternBrushesTileFromTheBrushOrigin) {
  TTestCanvas hatched(8, 3);
  HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, 0);
  SetBkMode(hatched.dc(), TRANSPARENT);
  // With the origin at x = 2 the hatch line falls on column 2, and no second line fits into the
  // eight columns.
  SetBrushOrgEx(hatched.dc(), 2, 0, nullptr);
  const RECT r{0, 0, 8, 3};
  FillRect(hatched.dc(), &r, hatch);
  EXPECT_EQ(hatched.Picture(0, 0, 8, 1), "..#.....");
  DeleteObject(hatch);

  // A 2x2 checker pattern; a monochrome one takes the text colour for
  // black and the background colour for white.
  HBITMAP checker = CreateBitmap(2, 2, 1, 1, nullptr);
  {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, checker);
    // Only the two white pixels are written; the picture expected below relies on the other two
    // being black.
    SetPixel(dc, 0, 0, RGB(255, 255, 255));
    SetPixel(dc, 1, 1, RGB(255, 255, 255));
    DeleteDC(dc);
  }
  HBRUSH pattern = CreatePatternBrush(checker);
  DeleteObject(checker);  // the brush keeps its own copy
  TTestCanvas tiled(4, 2);
  // These colours are the reverse of the usual black on white. White pattern pixels take the black
  // background colour, so (0, 0) comes out as '#'. A brush that ignored the context's colours
  // would paint the opposite checker.
  SetTextColor(tiled.dc(), RGB(255, 255, 255));
  SetBkColor(tiled.dc(), RGB(0, 0, 0));
  const RECT all{0, 0, 4, 2};
  FillRect(tiled.dc(), &all, pattern);
  EXPECT_EQ(tiled.Picture(0, 0, 4, 2), Rows({"#.#.", ".#.#"}));
  DeleteObject(pattern);
}

TEST(DcRasterOpsTest, GradientsRunFromTheFirstColourAtTheLeadingEdge) {
  // Vertex colours have 16 bits a channel and the high byte is what shows: 0xFF00 gives FF and
  // 0x1000 gives 10. Over ten pixels, pixel 9 has gone 9/10 of the way: red is 255 * 9 / 10 = 229
  // (E5) and blue 255 / 10 = 25 (19), both rounded down.
  const TRIVERTEX vertices[] = {{0, 0, 0x0000, 0x1000, 0xFF00, 0}, {10, 10, 0xFF00, 0x1000, 0, 0}};
  const GRADIENT_RECT rect{0, 1};
  for (ULONG mode : {GRADIENT_FILL_RECT_H, GRADIENT_FILL_RECT_V}) {
    TTestCanvas canvas(10, 10);
    EXPECT_TRUE(GradientFill(canvas.dc(), vertices, 2, &rect, 1, mode));
    const bool h = mode == GRADIENT_FILL_RECT_H;
    EXPECT_EQ(canvas.Pixel(0, 0), RGB(0x00, 0x10, 0xFF));
    // The last pixel stops one step short of the second colour.
    EXPECT_EQ(canvas.Pixel(h ? 9 : 4, h ? 4 : 9), RGB(0xE5, 0x10, 0x19));
    // Across the gradient the colour does not change.
    EXPECT_EQ(canvas.Pixel(h ? 5 : 0, h ? 0 : 5), canvas.Pixel(h ? 5 : 9, h ? 9 : 5));
  }
  // An index past the vertices is refused.
  const GRADIENT_RECT bad{0, 2};
  TTestCanvas canvas(2, 2);
  EXPECT_FALSE(GradientFill(canvas.dc(), vertices, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

TEST(DcRasterOpsTest, PixelsReadBackAsWritten) {
  TTestCanvas canvas(3, 3);
  EXPECT_EQ(SetPixel(canvas.dc(), 1, 2, kSource), kSource);
  EXPECT_EQ(GetPixel(canvas.dc(), 1, 2), kSource);
  // Column 3 is the first one outside a canvas three pixels wide, and the failure shows as
  // CLR_INVALID in place of the colour.
  EXPECT_EQ(SetPixel(canvas.dc(), 3, 0, kSource), CLR_INVALID);
  EXPECT_EQ(GetPixel(canvas.dc(), -1, 0), CLR_INVALID);
}

}  // namespace
