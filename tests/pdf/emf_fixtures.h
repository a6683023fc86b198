// Metafiles for the player's tests, recorded with the drawing layer's
// metafile context (so they are what the program's own pages look like),
// and a few records built by hand that the recorder never writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_format.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/reference_dc.h"
#include "platform/graphics/dib.h"

namespace emf_fixtures {

// 800 x 600 pixels at 96 dpi; the frame in 0.01 mm.
constexpr RECT kFrame{0, 0, 21167, 15875};

// The callback must leave the context open, since this function closes it. The bytes are copied
// out before the closed metafile is freed, and a failed close gives an empty vector rather than a
// null pointer.
inline std::vector<uint8_t> Record(const std::function<void(HDC)>& draw) {
  TReferenceDC reference(96, 96, 800, 600, DT_RASDISPLAY);
  // The frame matches the reference device: 800 / 96 * 25.4 mm is 211.67 mm, or 21167 units, and
  // 600 pixels give 15875.
  const HDC dc = CreateEnhMetaFileW(&reference, nullptr, &kFrame, nullptr);
  draw(dc);
  const std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  if (!metafile) return {};
  return std::vector<uint8_t>(metafile->Data().begin(), metafile->Data().end());
}

// Inserts whole records before the end-of-file record and mends the
// header's byte and record counts.
inline std::vector<uint8_t> InsertBeforeEof(std::vector<uint8_t> emf,
                                            const std::vector<uint8_t>& records,
                                            uint32_t recordCount) {
  // These are fixed places in the metafile header: its own size at byte 4, the file's byte count
  // at 48 and its record count at 52. The input must therefore hold a full header.
  uint32_t headerSize, nBytes, nRecords;
  std::memcpy(&headerSize, emf.data() + 4, 4);
  std::memcpy(&nBytes, emf.data() + 48, 4);
  std::memcpy(&nRecords, emf.data() + 52, 4);
  size_t position = headerSize;
  // Each step adds a record's own size, so the walk stays on record bounds and stops at the start
  // of the end-of-file record, which has to remain last.
  while (position + 8 <= emf.size()) {
    uint32_t type, size;
    std::memcpy(&type, emf.data() + position, 4);
    std::memcpy(&size, emf.data() + position + 4, 4);
    if (type == EMR_EOF) break;
    position += size;
  }
  emf.insert(emf.begin() + static_cast<std::ptrdiff_t>(position), records.begin(), records.end());
  // The counts must grow with the insertion, or the header would disagree with the stream. The
  // handle count is left alone, so the inserted records should create no objects.
  nBytes += static_cast<uint32_t>(records.size());
  nRecords += recordCount;
  std::memcpy(emf.data() + 48, &nBytes, 4);
  std::memcpy(emf.data() + 52, &nRecords, 4);
  return emf;
}

// Lines, polylines and Beziers in 16 and 32 bits.
inline std::vector<uint8_t> Lines() {
  return Record([](HDC dc) {
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, 100, 10);
    const POINT small[3] = {{0, 0}, {10, 10}, {20, 0}};
    Polyline(dc, small, 3);
    // 40000 and 70000 exceed 32767, the largest signed 16-bit coordinate, so this shape cannot be
    // held in the short record form that suits the one above.
    const POINT big[3] = {{0, 0}, {40000, 10}, {20, 70000}};
    Polyline(dc, big, 3);
    const POINT bezier[4] = {{0, 0}, {5, 10}, {15, 10}, {20, 0}};
    PolyBezier(dc, bezier, 4);
    const POINT bigBezier[4] = {{0, 0}, {50000, 10}, {15, 10}, {20, 0}};
    PolyBezier(dc, bigBezier, 4);
    // The "To" calls start at the current position, which Polyline and PolyBezier do not move.
    // This one therefore runs from (100, 10), left by LineTo, and the Bezier after it from (6, 6).
    // That is also why the Bezier needs three points here and four above.
    const POINT to[2] = {{5, 5}, {6, 6}};
    PolylineTo(dc, to, 2);
    const POINT bezierTo[3] = {{7, 7}, {8, 8}, {9, 9}};
    PolyBezierTo(dc, bezierTo, 3);
    const POINT bigTo[2] = {{5, 5}, {-40000, 6}};
    PolylineTo(dc, bigTo, 2);
    Polygon(dc, small, 3);
    Polygon(dc, big, 3);
  });
}

// Poly-polygons and poly-polylines inside and outside paths, and the path
// records.
inline std::vector<uint8_t> Paths() {
  return Record([](HDC dc) {
    const POINT two[6] = {{0, 0}, {10, 0}, {10, 10}, {20, 20}, {30, 20}, {30, 30}};
    const int counts[2] = {3, 3};
    // The same six points are split as 3 + 3 for polygons and 2 + 4 for polylines; each set of
    // counts must add up to six.
    const DWORD lineCounts[2] = {2, 4};
    PolyPolygon(dc, two, counts, 2);
    // With the null pen the polygons are filled without an outline.
    SelectObject(dc, GetStockObject(NULL_PEN));
    PolyPolygon(dc, two, counts, 2);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    BeginPath(dc);
    PolyPolygon(dc, two, counts, 2);
    EndPath(dc);
    FillPath(dc);
    const POINT wide[6] = {{0, 0}, {70000, 0}, {10, 10}, {20, 20}, {30, 20}, {30, 30}};
    PolyPolygon(dc, wide, counts, 2);
    BeginPath(dc);
    PolyPolygon(dc, wide, counts, 2);
    CloseFigure(dc);
    EndPath(dc);
    StrokePath(dc);
    PolyPolyline(dc, two, lineCounts, 2);
    PolyPolyline(dc, wide, lineCounts, 2);
    BeginPath(dc);
    MoveToEx(dc, 1, 1, nullptr);
    LineTo(dc, 2, 2);
    EndPath(dc);
    StrokeAndFillPath(dc);
    // No MoveToEx opens this path, so its line starts from the current position. SelectClipPath
    // needs a finished path, hence EndPath first.
    BeginPath(dc);
    LineTo(dc, 3, 3);
    EndPath(dc);
    SelectClipPath(dc, RGN_AND);
    BeginPath(dc);
    // Ends the bracket without EndPath and discards the path.
    AbortPath(dc);
  });
}

// Mapping modes with window and viewport, save and restore by relative
// levels, world transforms. A rectangle after each step shows the state.
inline std::vector<uint8_t> Mapping() {
  return Record([](HDC dc) {
    // The mode number doubles as the rectangle's left edge, so each rectangle can be told apart in
    // the output; the later ones use 20 to 23, 30 and 31.
    for (int mode = MM_TEXT; mode <= MM_ANISOTROPIC; ++mode) {
      SetMapMode(dc, mode);
      Rectangle(dc, mode, 0, 10, 10);
    }
    // Extents count only in the isotropic and anisotropic modes, and the loop has just ended in
    // the latter. With these values x = 20 maps to (20 - 10) * 500 / 1000 + 5 = 10.
    SetWindowExtEx(dc, 1000, 1000, nullptr);
    SetViewportExtEx(dc, 500, 250, nullptr);
    SetWindowOrgEx(dc, 10, 20, nullptr);
    SetViewportOrgEx(dc, 5, 6, nullptr);
    Rectangle(dc, 20, 0, 10, 10);
    SaveDC(dc);
    SetMapMode(dc, MM_TWIPS);
    SaveDC(dc);
    SetMapMode(dc, MM_LOMETRIC);
    Rectangle(dc, 21, 0, 10, 10);
    // Undoes both saves at once, so rectangle 22 is drawn under the same anisotropic mapping as
    // rectangle 20.
    RestoreDC(dc, -2);
    Rectangle(dc, 22, 0, 10, 10);
    // The arguments are numerator and denominator for x, then for y: the window extents become 500
    // by 750, and the next call makes the viewport extents 1000 by 250.
    ScaleWindowExtEx(dc, 1, 2, 3, 4, nullptr);
    ScaleViewportExtEx(dc, 2, 1, 1, 1, nullptr);
    Rectangle(dc, 23, 0, 10, 10);
    SetMapMode(dc, MM_TEXT);
    // World transforms are accepted only in the advanced graphics mode, so this has to come first.
    SetGraphicsMode(dc, GM_ADVANCED);
    const XFORM world{2, 0, 0, 2, 10, 0};
    SetWorldTransform(dc, &world);
    const XFORM shift{1, 0, 0, 1, 5, 5};
    // Left multiplication applies the shift before the existing transform: x becomes 2 * (x + 5) +
    // 10, so 30 gives 80. Multiplying on the right would give 75.
    ModifyWorldTransform(dc, &shift, MWT_LEFTMULTIPLY);
    Rectangle(dc, 30, 0, 10, 10);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    Rectangle(dc, 31, 0, 10, 10);
  });
}

// Clip rectangles and regions: a region later at the same save level, and
// one after a restore that leaves the level.
inline std::vector<uint8_t> Clip() {
  return Record([](HDC dc) {
    IntersectClipRect(dc, 0, 0, 100, 100);
    SaveDC(dc);
    RestoreDC(dc, -1);
    Rectangle(dc, 1, 1, 5, 5);
    HRGN region = CreateRectRgn(10, 20, 30, 40);
    // RGN_COPY replaces the earlier clip instead of narrowing it. The clip takes a copy of the
    // region, so the handle can be used again below and is still deleted here at the end.
    ExtSelectClipRgn(dc, region, RGN_COPY);
    Rectangle(dc, 2, 2, 5, 5);
    SaveDC(dc);
    IntersectClipRect(dc, 1, 1, 50, 50);
    RestoreDC(dc, -1);
    ExtSelectClipRgn(dc, region, RGN_COPY);
    // This hole lies outside the region from (10, 20) to (30, 40), so the clip area keeps its
    // shape; the offset then moves it to (11, 21).
    ExcludeClipRect(dc, 3, 3, 4, 4);
    OffsetClipRgn(dc, 1, 1);
    // A null region with RGN_COPY removes the clip.
    ExtSelectClipRgn(dc, nullptr, RGN_COPY);
    DeleteObject(region);
  });
}

// Text in a font of its own with advances, alignment and colours; an 8-bit
// text record is added by hand.
inline std::vector<uint8_t> Text() {
  std::vector<uint8_t> emf = Record([](HDC dc) {
    LOGFONTW lf{};
    // A negative height asks for the character height rather than the cell height. The escapement
    // is in tenths of a degree, so 900 turns the text by 90 degrees.
    lf.lfHeight = -20;
    lf.lfEscapement = 900;
    std::memcpy(lf.lfFaceName, u"Times New Roman", sizeof(u"Times New Roman"));
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
    SetTextAlign(dc, TA_BASELINE | TA_CENTER);
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    SetBkMode(dc, TRANSPARENT);
    const RECT box{1, 2, 300, 40};
    const int dx[2] = {7, 8};
    ExtTextOutW(dc, 20, 30, ETO_OPAQUE, &box, u"Hi", 2, dx);
    // The font must be out of the context before it is deleted.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  });
  // An 8-bit text record: "abc" with advances 4, 5, 6.
  TEmfRecordWriter w;
  // Offsets count from the record's start. The fixed fields take 76 bytes, so the string begins
  // there; its three bytes and one of padding put the advances at 80, and the record ends at 92.
  // Adding or reordering a field means changing both offsets.
  const size_t start = w.Begin(EMR_EXTTEXTOUTA);
  w.PutRect({0, 0, 0, 0});
  w.Put32(GM_COMPATIBLE);
  w.PutF32(0);
  w.PutF32(0);
  w.PutPoint({40, 50});
  w.Put32(3);   // nChars
  w.Put32(76);  // offString
  w.Put32(0);   // fOptions
  w.PutRect({0, 0, 0, 0});
  w.Put32(80);  // offDx
  w.PutBytes("abc", 3);
  w.PadTo4();
  const int32_t dx[3] = {4, 5, 6};
  w.PutBytes(dx, sizeof dx);
  w.End(start);
  return InsertBeforeEof(std::move(emf), w.Data(), 1);
}

// A packed 2 x 2 24-bit bitmap: header and bits.
inline std::vector<uint8_t> PackedDib() {
  // Rows are padded to four bytes: two pixels take 6 bytes, stored as 8, so two rows need 16. A
  // 24-bit bitmap has no palette here, and the bits follow the 40-byte header directly.
  std::vector<uint8_t> packed(40 + 16, 0);
  const BITMAPINFOHEADER h{40, 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
  std::memcpy(packed.data(), &h, 40);
  for (size_t i = 0; i < 16; ++i) packed[40 + i] = static_cast<uint8_t>(0x10 + i);
  return packed;
}

// Blits with and without bitmaps, DIB records and pattern brushes.
inline std::vector<uint8_t> Bitmaps() {
  return Record([](HDC dc) {
    const std::vector<uint8_t> packed = PackedDib();
    BITMAPINFO info;
    std::memcpy(&info.bmiHeader, packed.data(), 40);
    StretchDIBits(dc, 10, 20, 30, 40, 0, 0, 2, 2, packed.data() + 40, &info, DIB_RGB_COLORS,
                  SRCCOPY);
    PatBlt(dc, 10, 10, 20, 20, PATCOPY);
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 24, nullptr);
    SelectObject(memory, bitmap);
    // A bitmap created without bits has undefined content, so it is filled before it serves as a
    // source.
    PatBlt(memory, 0, 0, 4, 4, WHITENESS);
    BitBlt(dc, 50, 60, 4, 4, memory, 0, 0, SRCCOPY);
    StretchBlt(dc, 70, 80, 8, 8, memory, 0, 0, 4, 4, SRCCOPY);
    BLENDFUNCTION blend;
    blend.SourceConstantAlpha = 128;
    AlphaBlend(dc, 90, 100, 4, 4, memory, 0, 0, 4, 4, blend);
    // The key colour is the white the source was filled with, so every source pixel counts as
    // transparent.
    TransparentBlt(dc, 110, 120, 4, 4, memory, 0, 0, 4, 4, RGB(255, 255, 255));
    HBRUSH pattern = CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
    SelectObject(dc, pattern);
    Rectangle(dc, 0, 0, 8, 8);
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
    HBRUSH monoBrush = CreatePatternBrush(mono);
    SelectObject(dc, monoBrush);
    Rectangle(dc, 0, 0, 9, 9);
    // Takes the pattern brushes out of use before they are deleted. Likewise the memory context
    // goes before the bitmap still selected into it.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pattern);
    DeleteObject(monoBrush);
    DeleteObject(mono);
    DeleteDC(memory);
    DeleteObject(bitmap);
  });
}

// Comments, a gradient, stock and deleted objects, the shapes and the
// attribute records.
inline std::vector<uint8_t> Misc() {
  return Record([](HDC dc) {
    // The count leaves out the terminator, and five bytes are not a multiple of four, so the
    // comment's data ends off the record alignment.
    GdiComment(dc, 5, reinterpret_cast<const BYTE*>("hello"));
    TRIVERTEX v[2];
    v[0].x = 10;
    v[0].y = 20;
    v[0].Red = 0xFF00;
    v[1].x = 110;
    v[1].y = 70;
    v[1].Blue = 0xFF00;
    // The mesh names vertices by index, here two opposite corners. Colour channels are 16 bits
    // wide with the 8-bit value in the high byte, so 0xFF00 is full red at x = 10, fading to full
    // blue at x = 110.
    GRADIENT_RECT mesh{0, 1};
    GradientFill(dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, 1, 1);
    HPEN pen = CreatePen(PS_DASH, 3, RGB(255, 0, 0));
    SelectObject(dc, pen);
    LineTo(dc, 5, 5);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    SetPixelV(dc, 3, 4, RGB(1, 2, 3));
    Ellipse(dc, 1, 2, 3, 4);
    RoundRect(dc, 1, 2, 30, 40, 5, 6);
    // Equal start and end points ask for the whole ellipse; the next call has two different ones
    // and draws a part.
    Arc(dc, 1, 2, 30, 40, 0, 0, 0, 0);
    Arc(dc, 1, 2, 30, 40, 5, 6, 7, 8);
    ArcTo(dc, 1, 2, 30, 40, 5, 6, 7, 8);
    Chord(dc, 1, 2, 30, 40, 5, 6, 7, 8);
    Pie(dc, 1, 2, 30, 40, 5, 6, 7, 8);
    AngleArc(dc, 50, 60, 10, 30, 90);
    // The attributes from here on follow the shapes, so only the region painted below is drawn
    // under them.
    SetArcDirection(dc, AD_CLOCKWISE);
    SetMiterLimit(dc, 4, nullptr);
    SetPolyFillMode(dc, WINDING);
    SetROP2(dc, R2_XORPEN);
    SetBrushOrgEx(dc, 3, 4, nullptr);
    HRGN region = CreateRectRgn(0, 0, 10, 10);
    PaintRgn(dc, region);
    DeleteObject(region);
  });
}

// Every fixture by name.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> All() {
  // Each call records all the fixtures afresh, so a caller may change its copies. A new fixture
  // has to be listed here to be found by name.
  return {{"lines", Lines()}, {"paths", Paths()},     {"mapping", Mapping()}, {"clip", Clip()},
          {"text", Text()},   {"bitmaps", Bitmaps()}, {"misc", Misc()}};
}

}  // namespace emf_fixtures
