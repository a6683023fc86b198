// Playing enhanced metafiles: a recorded scene plays back to the pixels it
// drew directly, pictures fit their target rectangle, the target's state and
// clip survive, and damaged metafiles are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/raster_dc.h"
#include "platform/gdi/reference_dc.h"
#include "platform/graphics/dib.h"

namespace {

// Records small scenes as enhanced metafiles, plays them onto bitmaps and compares pixels.
// RecordScene turns a drawing callback into a metafile, and TPlayTarget is the canvas for playback
// or for drawing directly, so direct drawing serves as the yardstick. For altered input, tests
// copy a metafile's bytes, find a record with RecordOffset, overwrite a field with Put32 and hand
// the bytes to SetEnhMetaFileBits. The page size and kPlayFrame must agree, because playback fits
// the frame to the target rectangle and unscaled comparisons rely on a scale of exactly 1.
constexpr int kPlayWidth = 192;
constexpr int kPlayHeight = 96;
// The reference page of kPlayWidth x kPlayHeight pixels at 96 per inch, in 0.01 mm.
constexpr RECT kPlayFrame{0, 0, 5080, 2540};

// A 24-bit bitmap in a memory context, white at first.
struct TPlayTarget {
  HDC Dc;
  HBITMAP Bitmap;
  TPlayTarget(int width, int height)
      : Dc(CreateCompatibleDC(nullptr)), Bitmap(CreateBitmap(width, height, 1, 24, nullptr)) {
    // The context draws into the bitmap only once it is selected. The white fill then gives
    // canvases equal starting pixels, so a comparison sees only what was drawn.
    SelectObject(Dc, Bitmap);
    PatBlt(Dc, 0, 0, width, height, WHITENESS);
  }
  ~TPlayTarget() {
    // The context goes first, so that the bitmap is no longer selected anywhere when it is
    // deleted.
    DeleteDC(Dc);
    DeleteObject(Bitmap);
  }
  // The device pixel, whatever the context's mapping and clip.
  COLORREF At(int x, int y) const {
    // Reads the bitmap's memory directly. Rows lie Stride bytes apart and a pixel takes four
    // bytes, although the bitmap was asked for with 24 bits.
    const uint8_t* row = Bitmap->Bits() + y * Bitmap->Stride();
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    // The stored pixel has red in bits 16 to 23, while a COLORREF has red in its lowest byte, so
    // the channels are taken apart and put together again.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Flattens the bitmap row by row without the padding between rows, so pixel (x, y) is at y *
  // width + x. The top byte is masked off because it holds no colour and must not count as a
  // difference.
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> pixels;
    const uint8_t* bits = Bitmap->Bits();
    for (int y = 0; y < Bitmap->Height(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(bits + y * Bitmap->Stride());
      for (int x = 0; x < Bitmap->Width(); ++x) pixels.push_back(row[x] & 0xFFFFFF);
    }
    return pixels;
  }
};

std::unique_ptr<TEnhMetaFile> RecordScene(const std::function<void(HDC)>& draw) {
  // 192 x 96 pixels at 96 per inch are 50.8 x 25.4 mm, which is kPlayFrame. A target of kPlayWidth
  // x kPlayHeight therefore maps one recorded pixel to one played pixel.
  TReferenceDC reference(96, 96, kPlayWidth, kPlayHeight, DT_RASDISPLAY);
  const HDC dc = CreateEnhMetaFileW(&reference, nullptr, &kPlayFrame, nullptr);
  draw(dc);
  // Closing ends the recording, after which dc must not be used. The caller owns the metafile and
  // has to expect null if the recording failed.
  return std::unique_ptr<TEnhMetaFile>(CloseEnhMetaFile(dc));
}

// A picture that uses most of what a metafile can hold: objects created,
// selected and deleted, shapes, paths, clipping, mapping, the world
// transform, blits of every kind, gradients, pixels, regions and text.
void DrawScene(HDC dc) {
  const HPEN thick = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
  const HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 180));
  SelectObject(dc, thick);
  SelectObject(dc, hatch);
  Rectangle(dc, 4, 4, 60, 40);
  SetBkMode(dc, TRANSPARENT);
  const HPEN dashed = CreatePen(PS_DASH, 0, RGB(0, 120, 0));
  SelectObject(dc, dashed);
  SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  Ellipse(dc, 64, 4, 120, 44);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  // Both pens have been replaced in the context by now, as a selected object must not be deleted.
  // The hatch brush lives on to the end, so the metafile holds objects with overlapping lifetimes.
  DeleteObject(thick);
  DeleteObject(dashed);
  RoundRect(dc, 124, 4, 186, 30, 12, 8);
  // The last two points only give directions from the centre of the box, here (142, 50). The curve
  // runs counterclockwise from the first direction to the second.
  Pie(dc, 124, 32, 160, 68, 160, 50, 124, 32);
  Chord(dc, 150, 40, 190, 80, 190, 60, 150, 40);
  // From the right end of the box counterclockwise to the left end, which is the upper half of the
  // circle.
  Arc(dc, 4, 44, 40, 80, 40, 62, 4, 62);

  // The star's edges cross, and its middle is wound around twice. WINDING fills it, whereas the
  // alternate mode would leave a hole, so a lost mode shows up in the pixels.
  SetPolyFillMode(dc, WINDING);
  const POINT star[5] = {{60, 50}, {72, 90}, {42, 65}, {78, 65}, {48, 90}};
  Polygon(dc, star, 5);
  const POINT curve[4] = {{80, 92}, {90, 50}, {110, 94}, {120, 60}};
  PolyBezier(dc, curve, 4);
  const POINT twin[6] = {{84, 48}, {96, 48}, {90, 58}, {100, 48}, {112, 48}, {106, 58}};
  // Splits the one array of six points into two triangles of three points each.
  const int counts[2] = {3, 3};
  PolyPolygon(dc, twin, counts, 2);

  // Clip to a rectangle for a while.
  SaveDC(dc);
  IntersectClipRect(dc, 20, 20, 40, 35);
  const RECT all{0, 0, kPlayWidth, kPlayHeight};
  const HBRUSH yellow = CreateSolidBrush(RGB(250, 220, 0));
  // The fill covers the whole page, but only the part inside the clip, 20 x 15 pixels, turns
  // yellow. A lost clip would be obvious.
  FillRect(dc, &all, yellow);
  // -1 goes back to the state saved last, which drops the clip. The yellow brush is not part of
  // that state and is used again below.
  RestoreDC(dc, -1);

  // A scaled page and a rotated world.
  SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  // 100 logical units become 50 pixels across and 40 down, so the 60 x 50 rectangle covers 30 x 20
  // pixels from (130, 70).
  SetViewportExtEx(dc, 50, 40, nullptr);
  SetViewportOrgEx(dc, 130, 70, nullptr);
  Rectangle(dc, 0, 0, 60, 50);
  RestoreDC(dc, -1);
  SaveDC(dc);
  // A world transform is accepted only in the advanced mode. The restore below puts back the mode,
  // the transform and the brush together.
  SetGraphicsMode(dc, GM_ADVANCED);
  // The cosine and sine of 30 degrees, with the origin moved to (30, 50). As y grows downwards,
  // the turn looks clockwise on the page.
  const XFORM turn{0.8660254f, 0.5f, -0.5f, 0.8660254f, 30, 50};
  SetWorldTransform(dc, &turn);
  SelectObject(dc, yellow);
  Rectangle(dc, 0, 0, 20, 12);
  RestoreDC(dc, -1);

  // A path filled, then one that clips.
  BeginPath(dc);
  MoveToEx(dc, 10, 84, nullptr);
  LineTo(dc, 30, 70);
  LineTo(dc, 38, 92);
  CloseFigure(dc);
  EndPath(dc);
  // Painting uses the path up, so the clip below has to begin a new one.
  StrokeAndFillPath(dc);
  BeginPath(dc);
  Ellipse(dc, 160, 70, 190, 94);
  EndPath(dc);
  // RGN_COPY replaces the clip with the inside of the path, so the page-wide fill below paints
  // just an ellipse.
  SelectClipPath(dc, RGN_COPY);
  const HBRUSH green = CreateSolidBrush(RGB(0, 160, 60));
  FillRect(dc, &all, green);
  // A null region removes the clip again. Without this the following drawing would be confined to
  // the ellipse.
  SelectClipRgn(dc, nullptr);

  // A region clip of two pieces.
  const HRGN region = CreateRectRgn(0, 0, 10, 10);
  const HRGN second = CreateRectRgn(20, 86, 30, 96);
  // The destination may also be a source. The result is two separate squares, which a single
  // rectangle could not describe, so the record has to carry both.
  CombineRgn(region, region, second, RGN_OR);
  ExtSelectClipRgn(dc, region, RGN_COPY);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  SelectClipRgn(dc, nullptr);

  // Regions drawn in logical units.
  const HRGN piece = CreateRectRgn(140, 84, 150, 94);
  FillRgn(dc, piece, green);
  FrameRgn(dc, piece, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1);
  // The region is moved after it was drawn with. Playback matches only if the records hold its
  // shape as it was at the time of each call.
  OffsetRgn(piece, 12, 0);
  InvertRgn(dc, piece);
  DeleteObject(piece);
  DeleteObject(region);
  DeleteObject(second);

  // Blits: a colour bitmap as it is and stretched, a monochrome one in the
  // text and background colours, a DIB, pattern brushes and inversions.
  const HDC memory = CreateCompatibleDC(nullptr);
  const HBITMAP colours = CreateBitmap(4, 3, 1, 24, nullptr);
  SelectObject(memory, colours);
  for (int y = 0; y < 3; ++y) {
    // The colours differ from pixel to pixel, so a shifted or flipped blit is noticed. Pixel (3,
    // 2), for example, is RGB(180, 200, 135).
    for (int x = 0; x < 4; ++x) SetPixelV(memory, x, y, RGB(60 * x, 100 * y, 255 - 40 * x));
  }
  BitBlt(dc, 150, 84, 4, 3, memory, 0, 0, SRCCOPY);
  StretchBlt(dc, 156, 84, 8, 9, memory, 1, 0, 3, 3, SRCCOPY);
  BLENDFUNCTION half;
  // 128 out of 255 mixes the source about evenly with what is already on the page.
  half.SourceConstantAlpha = 128;
  AlphaBlend(dc, 166, 84, 8, 6, memory, 0, 0, 4, 3, half);
  // The key colour is that of source pixel (0, 0). At twice the size, the 2 x 2 target pixels at
  // the upper left keep what was there.
  TransparentBlt(dc, 176, 84, 8, 6, memory, 0, 0, 4, 3, RGB(0, 0, 255));
  const HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
  SelectObject(memory, mono);
  PatBlt(memory, 0, 0, 8, 8, WHITENESS);
  PatBlt(memory, 2, 2, 4, 4, BLACKNESS);
  // When a monochrome bitmap is blitted to a colour target, black pixels take the text colour and
  // white ones the background colour. Both must therefore be set before the blit: the black square
  // in the middle comes out purple on light green.
  SetTextColor(dc, RGB(180, 0, 180));
  SetBkColor(dc, RGB(200, 255, 200));
  BitBlt(dc, 40, 4, 8, 8, memory, 0, 0, SRCCOPY);
  const HBRUSH pattern = CreatePatternBrush(colours);
  SelectObject(dc, pattern);
  PatBlt(dc, 64, 80, 12, 12, PATCOPY);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pattern);
  // Pattern fills from a shifted brush origin: a two-colour DIB in its own
  // colours, the monochrome bitmap in the text and background colours.
  SetBrushOrgEx(dc, 3, 5, nullptr);
  // A 40-byte header, two colours of four bytes, and eight rows. A row of eight 1-bit pixels needs
  // one byte but is padded to four, so the rows take 32 bytes.
  std::vector<uint8_t> dib(40 + 8 + 32, 0);
  const uint32_t dibHeader[4] = {40, 8, 8, 0x00010001};  // size, width, height, planes and depth
  std::memcpy(dib.data(), dibHeader, sizeof(dibHeader));
  dib[32] = 2;  // colours used
  const uint8_t table[8] = {0, 90, 230, 0, 200, 40, 0, 0};
  std::memcpy(dib.data() + 40, table, sizeof(table));
  const uint8_t rows[8] = {0xF0, 0x80, 0xC0, 0x00, 0x0F, 0x01, 0x03, 0x17};
  // The pixels start at 40 + 8 = 48. Only the first byte of each row carries pixels, and since the
  // height is positive, the first row stored is the lowest one.
  for (int row = 0; row < 8; ++row) dib[48 + row * 4] = rows[row];
  const HBRUSH twoColours = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
  SelectObject(dc, twoColours);
  const POINT wedge[4] = {{6, 46}, {44, 50}, {36, 82}, {10, 76}};
  Polygon(dc, wedge, 4);
  const HBRUSH monoPattern = CreatePatternBrush(mono);
  SelectObject(dc, monoPattern);
  Ellipse(dc, 100, 58, 126, 80);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // Puts the origin back, so that brushes used later are not shifted as well.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  DeleteObject(twoColours);
  DeleteObject(monoPattern);
  // The monochrome bitmap is still selected here, so the context is deleted before the bitmaps.
  DeleteDC(memory);
  DeleteObject(colours);
  DeleteObject(mono);

  BITMAPINFO info;
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 8;
  info.bmiColors = DefaultPalette(8);
  // Two pixels per row, padded to four bytes, with the lower row first. The call below enlarges
  // each pixel to 4 x 4.
  const uint8_t bits[8] = {1, 2, 0, 0, 9, 12, 0, 0};
  StretchDIBits(dc, 4, 86, 8, 8, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  const RECT band{100, 86, 130, 94};
  InvertRect(dc, &band);
  PatBlt(dc, 96, 84, 6, 6, DSTINVERT);
  FrameRect(dc, &band, green);

  // A horizontal gradient and single pixels.
  TRIVERTEX ends[2];
  // Vertex colours have 16 bits per channel, so 0xFF00 stands for 255. The fill runs from red at
  // the left to green at the right.
  ends[0] = {124, 70, 0xFF00, 0, 0, 0};
  ends[1] = {148, 80, 0, 0, 0xFF00, 0};
  // These are indexes into ends, naming two opposite corners of the rectangle.
  GRADIENT_RECT gradient{0, 1};
  GradientFill(dc, ends, 2, &gradient, 1, GRADIENT_FILL_RECT_H);
  // x repeats after three steps while y goes on, which gives two short diagonals of three pixels
  // each.
  for (int i = 0; i < 6; ++i) SetPixelV(dc, 186 + i % 3, 40 + i, RGB(255, 0, 0));

  // Text with its own advances, on an opaque band.
  LOGFONTW lf{};
  lf.lfHeight = -14;
  std::u16string(u"Arial").copy(lf.lfFaceName, LF_FACESIZE - 1);
  const HFONT font = CreateFontIndirectW(&lf);
  const HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(20, 20, 120));
  SetBkMode(dc, OPAQUE);
  const RECT opaque{60, 30, 122, 46};
  ExtTextOutW(dc, 62, 31, ETO_OPAQUE, &opaque, u"Quorvex", 7, nullptr);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_CENTER);
  // With this alignment (150, 62) is the middle of the text on its baseline, not its upper left
  // corner.
  TextOutW(dc, 150, 62, u"emf", 3);
  // The earlier font goes back in first, because the one made here is deleted next.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
  DeleteObject(yellow);
  DeleteObject(green);
}

// Offsets of the records of a metafile, by type (first of each).
size_t RecordOffset(const std::vector<uint8_t>& data, uint32_t type) {
  size_t position = 0;
  // A record begins with its type and its size, four bytes each. The + 8 keeps both reads inside
  // the data.
  while (position + 8 <= data.size()) {
    uint32_t t, size;
    std::memcpy(&t, &data[position], 4);
    std::memcpy(&size, &data[position + 4], 4);
    if (t == type) return position;
    // A size of 0 would keep the walk on the same record for ever.
    if (size == 0) break;
    position += size;
  }
  // Marks the test as failed but does not stop it. The 0 returned afterwards is the offset of the
  // header.
  ADD_FAILURE() << "no record of type " << type;
  return 0;
}

void Put32(std::vector<uint8_t>& data, size_t offset, uint32_t value) {
  // Copies the bytes in the machine's own order, with no demand on alignment. The offset must
  // leave four bytes before the end of the data.
  std::memcpy(&data[offset], &value, 4);
}

}  // namespace

// Where two canvases differ: none, or the count and the first pixel.
std::string Difference(const TPlayTarget& a, const TPlayTarget& b) {
  // Both canvases must be kPlayWidth pixels wide and equally high, since pixels are paired by
  // index and the position is worked out from that width. Index 400, for instance, is reported as
  // (16, 2).
  const std::vector<uint32_t> pa = a.Pixels(), pb = b.Pixels();
  size_t count = 0, first = 0;
  for (size_t i = 0; i < pa.size(); ++i) {
    // The counter goes up only for differing pixels, and the test against 0 holds just once, so
    // first keeps the earliest index.
    if (pa[i] != pb[i] && count++ == 0) first = i;
  }
  if (count == 0) return "none";
  return std::to_string(count) + " pixels, the first at (" + std::to_string(first % kPlayWidth) + ", " +
         std::to_string(first / kPlayWidth) + ")";
}

TEST(EmfPlayer, RecordedSceneDrawsTheSamePixels) {
  TPlayTarget direct(kPlayWidth, kPlayHeight);
  DrawScene(direct.Dc);
  const auto metafile = RecordScene(DrawScene);
  ASSERT_NE(metafile, nullptr);
  const RECT target{0, 0, kPlayWidth, kPlayHeight};
  TPlayTarget played(kPlayWidth, kPlayHeight);
  ASSERT_TRUE(PlayEnhMetaFile(played.Dc, metafile.get(), &target));
  EXPECT_EQ(Difference(direct, played), "none");

  // Played into another recording, and that one played in turn.
  const auto nested = RecordScene([&](HDC dc) { PlayEnhMetaFile(dc, metafile.get(), &target); });
  ASSERT_NE(nested, nullptr);
  TPlayTarget replayed(kPlayWidth, kPlayHeight);
  ASSERT_TRUE(PlayEnhMetaFile(replayed.Dc, nested.get(), &target));
  EXPECT_EQ(Difference(direct, replayed), "none");
}

TEST(EmfPlayer, FrameIsFittedToTheTargetRectangle) {
  // A black box over the middle of the frame's left half.
  const auto metafile = RecordScene([](HDC dc) {
    const RECT box{24, 24, 72, 72};
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  });
  struct TCase {
    RECT Target;
    RECT Black;  // where the box must land
  };
  // The second target doubles the picture: the left edge lands at 100 + 2 * 24 = 148 and the top
  // at 50 + 2 * 24 = 98. The third halves it, giving 10 + 12 = 22. In the mirrored one the box
  // spans 192 - 72 = 120 to 192 - 24 = 168.
  const TCase cases[] = {
      {{0, 0, kPlayWidth, kPlayHeight}, {24, 24, 72, 72}},
      {{100, 50, 100 + 2 * kPlayWidth, 50 + 2 * kPlayHeight}, {148, 98, 244, 194}},
      {{10, 0, 10 + kPlayWidth / 2, kPlayHeight / 2}, {22, 12, 46, 36}},
      // A target with its sides swapped mirrors the picture.
      {{kPlayWidth, 0, 0, kPlayHeight}, {120, 24, 168, 72}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Target.left << "," << c.Target.top);
    // Large enough for the doubled target, which ends at (484, 242).
    TPlayTarget canvas(2 * kPlayWidth + 100, 2 * kPlayHeight + 50);
    ASSERT_TRUE(PlayEnhMetaFile(canvas.Dc, metafile.get(), &c.Target));
    const RECT& k = c.Black;
    // Two opposite corners inside the box must be black and the neighbours just outside white,
    // which pins all four edges to the exact pixel.
    EXPECT_EQ(canvas.At(k.left, k.top), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(k.right - 1, k.bottom - 1), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(k.left - 1, k.top), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(k.right, k.bottom - 1), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(k.left, k.top - 1), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(k.left, k.bottom), RGB(255, 255, 255));
  }
}

TEST(EmfPlayer, TurnedTargetsTurnThePictureAndItsClip) {
  // A bar clipped by a region to its left half.
  const auto metafile = RecordScene([](HDC dc) {
    const HRGN left = CreateRectRgn(0, 0, 48, kPlayHeight);
    SelectClipRgn(dc, left);
    // Selecting a clip region copies it, so the handle can go at once.
    DeleteObject(left);
    const RECT bar{24, 10, 72, 20};
    FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  });
  // A quarter turn: (x, y) goes to (96 - y, x).
  TPlayTarget canvas(kPlayWidth, kPlayWidth);
  SetGraphicsMode(canvas.Dc, GM_ADVANCED);
  const XFORM turn{0, 1, -1, 0, 96, 0};
  SetWorldTransform(canvas.Dc, &turn);
  const RECT target{0, 0, kPlayWidth, kPlayHeight};
  ASSERT_TRUE(PlayEnhMetaFile(canvas.Dc, metafile.get(), &target));
  // Column 80 is picture row 96 - 80 = 16, inside the bar, and canvas rows are picture columns.
  // The clipped bar therefore fills rows 24 to 47: 30 and 46 are black, 50 is cut off and 20 lies
  // before the bar. Column 70 is picture row 26, below the bar.
  EXPECT_EQ(canvas.At(80, 30), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(80, 46), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(80, 50), RGB(255, 255, 255));  // clipped away
  EXPECT_EQ(canvas.At(80, 20), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(70, 30), RGB(255, 255, 255));
  XFORM after;
  GetWorldTransform(canvas.Dc, &after);
  // The playback has to combine its own mapping with this transform and then put the transform
  // back.
  EXPECT_EQ(after.eM21, -1);
}

TEST(EmfPlayer, TargetKeepsItsStateAndClip) {
  // The metafile changes everything it can, clears its clip, and then
  // asks to restore more states than it saved (also the most a record
  // can ask for).
  for (const int32_t restored : {-5, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(restored);
    const auto recorded = RecordScene([](HDC dc) {
      SetMapMode(dc, MM_LOMETRIC);
      SetTextColor(dc, RGB(1, 2, 3));
      SaveDC(dc);
      SaveDC(dc);
      SelectObject(dc, GetStockObject(BLACK_BRUSH));
      SelectClipRgn(dc, nullptr);
      // Back to pixels, so that the fill below covers the whole page.
      SetMapMode(dc, MM_TEXT);
      PatBlt(dc, 0, 0, kPlayWidth, kPlayHeight, PATCOPY);
      RestoreDC(dc, -1);
    });
    std::vector<uint8_t> data(recorded->Data().begin(), recorded->Data().end());
    // The count follows the type and size, at byte 8. Only two states were saved, so -5 asks for
    // too many, and the smallest 32-bit number cannot even be negated without overflow.
    Put32(data, RecordOffset(data, EMR_RESTOREDC) + 8, static_cast<uint32_t>(restored));
    const std::unique_ptr<TEnhMetaFile> metafile(
        SetEnhMetaFileBits(static_cast<UINT>(data.size()), data.data()));
    ASSERT_NE(metafile, nullptr);

    TPlayTarget canvas(kPlayWidth, kPlayHeight);
    // Set before the viewport origin moves, so this clip is in device pixels 10 to 20.
    IntersectClipRect(canvas.Dc, 10, 10, 20, 20);
    SetTextColor(canvas.Dc, RGB(9, 9, 9));
    const HBRUSH brush = CreateSolidBrush(RGB(7, 7, 7));
    SelectObject(canvas.Dc, brush);
    SetViewportOrgEx(canvas.Dc, 5, 5, nullptr);
    // The -5 cancels the viewport origin of 5, so the picture covers the canvas from device pixel
    // (0, 0).
    const RECT target{-5, -5, kPlayWidth - 5, kPlayHeight - 5};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.Dc, metafile.get(), &target));

    // The metafile cleared its clip and filled the page, yet black may appear only inside the
    // target's own clip.
    EXPECT_EQ(canvas.At(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(19, 19), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(9, 10), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(20, 19), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(canvas.Dc), RGB(9, 9, 9));
    EXPECT_EQ(GetCurrentObject(canvas.Dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetMapMode(canvas.Dc), MM_TEXT);
    POINT origin;
    GetViewportOrgEx(canvas.Dc, &origin);
    EXPECT_EQ(origin, (POINT{5, 5}));
    RECT clip;
    GetClipBox(canvas.Dc, &clip);
    // The box comes back in logical units: device 10 to 20 less the origin of 5.
    EXPECT_EQ(clip, (RECT{5, 5, 15, 15}));
    EXPECT_FALSE(RestoreDC(canvas.Dc, -1));  // no state of the playback is left
    SelectObject(canvas.Dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
  }
}

TEST(EmfPlayer, PathsOfALaterPlayBeginAtTheCurrentPosition) {
  // A path whose only figure starts with a line, played twice onto one
  // target: the second play draws what the first drew.
  const auto metafile = RecordScene([](HDC dc) {
    // No MoveToEx comes first, so the figure starts at the current position, (0, 0) in a new
    // recording. A second play that began where the first one ended would draw a different line.
    BeginPath(dc);
    LineTo(dc, 10, 10);
    EndPath(dc);
    StrokePath(dc);
  });
  ASSERT_NE(metafile, nullptr);
  const RECT target{0, 0, kPlayWidth, kPlayHeight};
  TPlayTarget once(kPlayWidth, kPlayHeight), twice(kPlayWidth, kPlayHeight);
  ASSERT_TRUE(PlayEnhMetaFile(once.Dc, metafile.get(), &target));
  for (int play = 0; play < 2; ++play) {
    ASSERT_TRUE(PlayEnhMetaFile(twice.Dc, metafile.get(), &target));
  }
  EXPECT_EQ(once.At(5, 5), RGB(0, 0, 0));
  // A correct second play repaints the same pixels, so the canvases stay equal.
  EXPECT_EQ(Difference(once, twice), "none");
}

TEST(EmfPlayer, EnumerationStopsWhenTheCallbackSaysSo) {
  const auto metafile = RecordScene([](HDC dc) {
    MoveToEx(dc, 1, 1, nullptr);
    LineTo(dc, 5, 5);
  });
  int seen = 0;
  // The callback returns 1 for the first record and 0 for the second. That ends the walk early and
  // makes the whole call return false. Merely enumerating needs no context.
  EXPECT_FALSE(EnumEnhMetaFile(
      nullptr, metafile.get(),
      [&](HDC, HANDLETABLE*, const ENHMETARECORD*, int, LPARAM) { return ++seen < 2 ? 1 : 0; }, 0,
      nullptr));
  EXPECT_EQ(seen, 2);
  EXPECT_FALSE(PlayEnhMetaFile(nullptr, metafile.get(), nullptr));
}

TEST(EmfPlayer, DamagedMetafilesAreRefused) {
  // The scene holds a record of each type that the table below alters, because the lookup fails
  // the test if a type is absent.
  const auto metafile = RecordScene([](HDC dc) {
    const POINT line[3] = {{1, 1}, {5, 9}, {9, 1}};
    Polyline(dc, line, 3);
    const POINT twin[6] = {{1, 1}, {5, 1}, {3, 4}, {6, 1}, {9, 1}, {8, 4}};
    const int counts[2] = {3, 3};
    PolyPolygon(dc, twin, counts, 2);
    const HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
    SelectObject(dc, pen);
    const HDC memory = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateBitmap(2, 2, 1, 24, nullptr);
    SelectObject(memory, bitmap);
    BitBlt(dc, 0, 0, 2, 2, memory, 0, 0, SRCCOPY);
    DeleteDC(memory);
    DeleteObject(bitmap);
    TextOutW(dc, 1, 1, u"ab", 2);
    const HRGN region = CreateRectRgn(0, 0, 5, 5);
    ExtSelectClipRgn(dc, region, RGN_COPY);
    DeleteObject(region);
    TRIVERTEX ends[2] = {{0, 0, 0, 0, 0, 0}, {5, 5, 0xFF00, 0, 0, 0}};
    GRADIENT_RECT g{0, 1};
    GradientFill(dc, ends, 2, &g, 1, GRADIENT_FILL_RECT_V);
    const BYTE note[5] = {1, 2, 3, 4, 5};
    GdiComment(dc, 5, note);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  });
  ASSERT_NE(metafile, nullptr);
  const std::vector<uint8_t> sound(metafile->Data().begin(), metafile->Data().end());
  std::string reason;
  // The unaltered bytes must pass first, or the refusals below would prove nothing.
  ASSERT_TRUE(CheckEnhMetaFile(sound, &reason)) << reason;

  struct TCase {
    const char* Name;
    std::function<void(std::vector<uint8_t>&)> Damage;
  };
  // Adds a byte offset within the record to the record's start. The search runs on the unaltered
  // bytes, and the offsets hold for the copies too.
  const auto at = [&](uint32_t type, size_t field) { return RecordOffset(sound, type) + field; };
  // Each entry spoils one thing and leaves the rest intact. Polygon counts of 7 and 3, for
  // example, claim 10 points where 6 are stored. Some values aim at overflow: 0x40000000 points of
  // four bytes come to 0 in 32 bits, and an offset of 0xFFFFFFF0 wraps round once a length is
  // added.
  const std::vector<TCase> cases = {
      {"empty", [](auto& d) { d.clear(); }},
      {"truncated", [](auto& d) { d.resize(d.size() - 12); }},
      {"not a metafile", [](auto& d) { Put32(d, 40, 0x20464D45); }},
      {"size beyond the data", [](auto& d) { Put32(d, 48, static_cast<uint32_t>(d.size() + 4)); }},
      {"header smaller than a header", [](auto& d) { Put32(d, 4, 40); }},
      {"description outside the header", [](auto& d) { Put32(d, 60, 1000); }},
      {"record past the end", [&](auto& d) { Put32(d, at(EMR_POLYLINE16, 4), 0x10000); }},
      {"zero-size record", [&](auto& d) { Put32(d, at(EMR_POLYLINE16, 4), 0); }},
      {"record size not a multiple of 4", [&](auto& d) { Put32(d, at(EMR_POLYLINE16, 4), 38); }},
      {"no end-of-file record", [&](auto& d) { Put32(d, at(EMR_EOF, 0), EMR_SAVEDC); }},
      {"a second header", [&](auto& d) { Put32(d, at(EMR_POLYLINE16, 0), EMR_HEADER); }},
      {"point count too big", [&](auto& d) { Put32(d, at(EMR_POLYLINE16, 24), 0x40000000); }},
      {"polygon counts beyond the points",
       [&](auto& d) { Put32(d, at(EMR_POLYPOLYGON16, 32), 7); }},
      {"polygon count too big", [&](auto& d) { Put32(d, at(EMR_POLYPOLYGON16, 24), 0xFFFFFFFF); }},
      {"object index outside the table", [&](auto& d) { Put32(d, at(EMR_SELECTOBJECT, 8), 4000); }},
      {"object created at index 0", [&](auto& d) { Put32(d, at(EMR_CREATEPEN, 8), 0); }},
      {"bitmap header outside the record",
       [&](auto& d) { Put32(d, at(EMR_BITBLT, 84), 1u << 20); }},
      {"bitmap bits shorter than the header says",
       [&](auto& d) { Put32(d, at(EMR_BITBLT, 100 + 4), 3000); }},  // the width
      {"text outside the record", [&](auto& d) { Put32(d, at(EMR_EXTTEXTOUTW, 48), 0xFFFFFFF0); }},
      {"text count too big", [&](auto& d) { Put32(d, at(EMR_EXTTEXTOUTW, 44), 0x7FFFFFFF); }},
      {"advances outside the record", [&](auto& d) { Put32(d, at(EMR_EXTTEXTOUTW, 72), 9999); }},
      {"region count too big", [&](auto& d) { Put32(d, at(EMR_EXTSELECTCLIPRGN, 16 + 8), 99); }},
      {"region size too big", [&](auto& d) { Put32(d, at(EMR_EXTSELECTCLIPRGN, 8), 4096); }},
      {"gradient vertices too many",
       [&](auto& d) { Put32(d, at(EMR_GRADIENTFILL, 24), 1u << 28); }},
      {"comment longer than its record", [&](auto& d) { Put32(d, at(EMR_GDICOMMENT, 8), 64); }},
      {"short record",
       [&](auto& d) {
         // Only the type changes, so the chain of sizes still leads to the end. A rectangle needs
         // 8 + 16 = 24 bytes, which the check can notice only by comparing the size with the type.
         const size_t p = at(EMR_SELECTOBJECT, 0);
         Put32(d, p, EMR_RECTANGLE);  // a 12-byte record cannot hold a rectangle
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new copy for each case, so that damage does not add up.
    std::vector<uint8_t> damaged = sound;
    c.Damage(damaged);
    // The string is shared by the cases. Text left from an earlier one would hide a refusal that
    // gives no reason.
    reason.clear();
    EXPECT_FALSE(CheckEnhMetaFile(damaged, &reason));
    EXPECT_FALSE(reason.empty());
    // Loading must refuse the same bytes as the check, and then there is no metafile to release.
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(damaged.size()), damaged.data()), nullptr);
  }
}

TEST(EmfPlayer, UnknownRecordsArePassedOver) {
  // A record type this player has no use for, in a sound chain.
  const auto metafile = RecordScene([](HDC dc) { SetPixelV(dc, 3, 3, RGB(0, 0, 0)); });
  std::vector<uint8_t> data(metafile->Data().begin(), metafile->Data().end());
  // Only the type is replaced. The size stays right, so the player can step over the record to the
  // next one.
  Put32(data, RecordOffset(data, EMR_SETPIXELV), 1000);
  const std::unique_ptr<TEnhMetaFile> odd(
      SetEnhMetaFileBits(static_cast<UINT>(data.size()), data.data()));
  ASSERT_NE(odd, nullptr);
  TPlayTarget canvas(8, 8);
  // Larger than the canvas on purpose: it keeps the scale at 1, so the pixel would land at (3, 3)
  // if it were drawn.
  const RECT target{0, 0, kPlayWidth, kPlayHeight};
  EXPECT_TRUE(PlayEnhMetaFile(canvas.Dc, odd.get(), &target));
  EXPECT_EQ(canvas.At(3, 3), RGB(255, 255, 255));
}
