// Recording enhanced metafiles: the header, the records each drawing call
// writes, comments, and the file as an independent reader sees it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_format.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/raster_dc.h"
#include "platform/gdi/reference_dc.h"
#include "platform/rtl/utf.h"

namespace {

// A reference device of 192 x 96 pixels at 96 pixels per inch: its frame
// of 5080 x 2540 hundredths of a millimetre is exactly its page.
constexpr RECT kFrame{0, 0, 5080, 2540};

// Reference is declared before Dc because Dc's initialiser takes its address and members are built
// in declaration order; swapped, it would hand over an object not yet constructed.
struct TRecording {
  TReferenceDC Reference{96, 96, 192, 96, DT_RASDISPLAY};
  // The description is two strings, each ended by a zero. The zero that closes the pair is the
  // literal's own terminator: 5 + 1 + 9 + 1 + 1 = 17 code units.
  HDC Dc = CreateEnhMetaFileW(&Reference, nullptr, &kFrame, u"Tests\0Recording\0");

  ~TRecording() {
    // Reached with an open Dc when a test leaves before Close(), for instance through a failed
    // ASSERT; the metafile is then deleted at once.
    if (Dc) DeleteEnhMetaFile(CloseEnhMetaFile(Dc));
  }
  // Ends the recording; the caller owns the metafile.
  std::unique_ptr<TEnhMetaFile> Close() {
    std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(Dc));
    // Clearing Dc tells the destructor that the recording has ended, so the context is not closed
    // twice.
    Dc = nullptr;
    return metafile;
  }
};

// Bytes holds the whole record, so reader offsets count from its start: type at 0, size at 4, the
// first field of its own at 8.
struct TRecord {
  uint32_t Type;
  std::vector<uint8_t> Bytes;
  TEmfRecordReader Reader() const { return TEmfRecordReader(Bytes); }
};

// Enumerates with no target context and no rectangle: the callback collects the records and plays
// none of them.
std::vector<TRecord> Records(HENHMETAFILE metafile) {
  std::vector<TRecord> records;
  EnumEnhMetaFile(
      nullptr, metafile,
      [&](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(r);
        // The bytes are copied because the pointer is good only during the callback. Returning 1
        // keeps the enumeration going; 0 would end it after this record.
        records.push_back({r->iType, std::vector<uint8_t>(bytes, bytes + r->nSize)});
        return 1;
      },
      0, nullptr);
  return records;
}

// The record types between the header and the end-of-file record.
std::vector<uint32_t> BodyTypes(HENHMETAFILE metafile) {
  std::vector<uint32_t> types;
  for (const TRecord& r : Records(metafile)) {
    if (r.Type != EMR_HEADER && r.Type != EMR_EOF) types.push_back(r.Type);
  }
  return types;
}

// The result points into the vector passed in, which must outlive it and stay unchanged. Null
// means there is no such record.
const TRecord* FirstOfType(const std::vector<TRecord>& records, uint32_t type) {
  for (const TRecord& r : records) {
    if (r.Type == type) return &r;
  }
  return nullptr;
}

}  // namespace

TEST(EmfRecorder, HeaderDescribesPictureAndReferenceDevice) {
  TRecording rec;
  ASSERT_NE(rec.Dc, nullptr);
  EXPECT_EQ(rec.Dc->ObjectType(), OBJ_ENHMETADC);
  EXPECT_EQ(GetDeviceCaps(rec.Dc, LOGPIXELSY), 96);

  // A one-pixel outline leaves out the right and bottom edge; the fill
  // covers right - left pixels. Slot 1 is freed and used again.
  const HPEN red = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
  // The pen enters the metafile here, at its first selection, since CreatePen is given no context.
  // It takes slot 1, and the brush of the fill below takes slot 2.
  SelectObject(rec.Dc, red);
  Rectangle(rec.Dc, 10, 10, 50, 30);
  const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  const RECT fill{60, 5, 70, 15};
  FillRect(rec.Dc, &fill, blue);
  // Red is swapped for a stock pen first, so that it is no longer selected when it is deleted. Its
  // slot opens up, and green takes 1 instead of 3.
  SelectObject(rec.Dc, GetStockObject(BLACK_PEN));
  DeleteObject(red);
  const HPEN green = CreatePen(PS_DASH, 0, RGB(0, 255, 0));
  SelectObject(rec.Dc, green);
  const auto metafile = rec.Close();
  DeleteObject(blue);
  DeleteObject(green);
  ASSERT_NE(metafile, nullptr);

  ENHMETAHEADER h;
  ASSERT_EQ(GetEnhMetaFileHeader(metafile.get(), sizeof(h), &h), sizeof(h));
  EXPECT_EQ(h.iType, EMR_HEADER);
  EXPECT_EQ(h.dSignature, ENHMETA_SIGNATURE);
  EXPECT_EQ(h.nVersion, 0x10000u);
  // The outline ends at 49, 29 and the fill covers 60 to 69 by 5 to 14. Their union, with
  // inclusive edges, is 10, 5, 69, 29.
  EXPECT_EQ(h.rclBounds, (RECT{10, 5, 69, 29}));
  EXPECT_EQ(h.rclFrame, kFrame);
  EXPECT_EQ(h.nRecords, Records(metafile.get()).size());
  EXPECT_EQ(h.nHandles, 3);  // the metafile, the pens (one slot) and the brush
  EXPECT_EQ(h.nBytes, GetEnhMetaFileBits(metafile.get(), 0, nullptr));
  EXPECT_EQ(h.szlDevice, (SIZE{192, 96}));
  // 192 pixels at 96 per inch are 50.8 mm, rounded to 51, and 96 pixels are 25.4 mm, rounded to
  // 25. The micrometres keep what the rounding loses.
  EXPECT_EQ(h.szlMillimeters, (SIZE{51, 25}));
  EXPECT_EQ(h.szlMicrometers, (SIZE{50800, 25400}));
  EXPECT_EQ(EmfDescription(metafile->Data(), h), std::u16string(u"Tests\0Recording\0\0", 17));

  // The deleted pen's slot went to the next object.
  const std::vector<TRecord> records = Records(metafile.get());
  std::vector<uint32_t> penSlots;
  for (const TRecord& r : records) {
    if (r.Type == EMR_CREATEPEN) penSlots.push_back(r.Reader().U32(8));
  }
  EXPECT_EQ(penSlots, (std::vector<uint32_t>{1, 1}));
}

TEST(EmfRecorder, FrameFollowsDrawingWhenNoneIsGiven) {
  TReferenceDC reference(96, 96, 192, 96, DT_RASDISPLAY);
  const HDC dc = CreateEnhMetaFileW(&reference, nullptr, nullptr, nullptr);
  const RECT r{96, 48, 192, 96};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  ASSERT_NE(metafile, nullptr);
  EXPECT_EQ(metafile->Header().rclBounds, (RECT{96, 48, 191, 95}));
  // Bounds name the last pixel, the frame its outer edge: right is (191 + 1) * 2540 / 96 = 5080.
  // Using 191 as it stands would make the frame one pixel short.
  EXPECT_EQ(metafile->Header().rclFrame, (RECT{2540, 1270, 5080, 2540}));
  EXPECT_EQ(metafile->Header().nDescription, 0u);
}

TEST(EmfRecorder, CallsBecomeTheirRecords) {
  const POINT small[3] = {{1, 2}, {30, 4}, {5, 60}};
  // 40000 is above 32767, the largest signed 16-bit coordinate, so this one value moves the whole
  // polyline to the 32-bit record.
  const POINT large[2] = {{1, 2}, {40000, 4}};
  const XFORM shift{1, 0, 0, 1, 5, 6};
  struct TCase {
    const char* Name;
    std::function<void(HDC)> Draw;
    std::vector<uint32_t> Types;
  };
  // Types lists the complete body in order, so an extra record fails a case just as a missing one
  // does.
  const std::vector<TCase> cases = {
      {"stock objects by number",
       [](HDC dc) { SelectObject(dc, GetStockObject(BLACK_BRUSH)); },
       {EMR_SELECTOBJECT}},
      {"16-bit points when they fit", [&](HDC dc) { Polyline(dc, small, 3); }, {EMR_POLYLINE16}},
      {"32-bit points otherwise", [&](HDC dc) { Polyline(dc, large, 2); }, {EMR_POLYLINE}},
      {"polygons and curves",
       [&](HDC dc) {
         Polygon(dc, small, 3);
         PolyBezierTo(dc, small, 3);
       },
       {EMR_POLYGON16, EMR_POLYBEZIERTO16}},
      {"advanced mode shows as a world reset",
       [&](HDC dc) {
         SetGraphicsMode(dc, GM_ADVANCED);
         SetWorldTransform(dc, &shift);
         // Advanced mode is already on, so this repeated call must add no record.
         SetGraphicsMode(dc, GM_ADVANCED);
       },
       {EMR_MODIFYWORLDTRANSFORM, EMR_SETWORLDTRANSFORM}},
      {"mapping",
       [](HDC dc) {
         // The mode goes first: in the default text mode the extent calls would have no effect.
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 10, 10, nullptr);
         SetViewportExtEx(dc, 20, 20, nullptr);
         OffsetWindowOrgEx(dc, 3, 4, nullptr);
       },
       {EMR_SETMAPMODE, EMR_SETWINDOWEXTEX, EMR_SETVIEWPORTEXTEX, EMR_SETWINDOWORGEX}},
      {"paths",
       [](HDC dc) {
         BeginPath(dc);
         MoveToEx(dc, 1, 1, nullptr);
         LineTo(dc, 20, 20);
         CloseFigure(dc);
         EndPath(dc);
         StrokeAndFillPath(dc);
       },
       {EMR_BEGINPATH, EMR_MOVETOEX, EMR_LINETO, EMR_CLOSEFIGURE, EMR_ENDPATH,
        EMR_STROKEANDFILLPATH}},
      {"state and clip",
       [](HDC dc) {
         SaveDC(dc);
         IntersectClipRect(dc, 0, 0, 50, 50);
         SelectClipRgn(dc, nullptr);
         RestoreDC(dc, -1);
       },
       {EMR_SAVEDC, EMR_INTERSECTCLIPRECT, EMR_EXTSELECTCLIPRGN, EMR_RESTOREDC}},
      {"a failing call records nothing",
       [](HDC dc) {
         // A fresh recording has no saved level to return to, and 99 is no mapping mode, so both
         // calls fail and must leave no trace for playback.
         RestoreDC(dc, -1);
         SetMapMode(dc, 99);
       },
       {}},
      {"a fill with another brush selects it around a pattern blit",
       [](HDC dc) {
         const HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(1, 2, 3));
         const RECT r{0, 0, 10, 10};
         FillRect(dc, &r, brush);
         // Deleting while the recording is open writes the last record of the list. FillRect has
         // by then put the earlier brush back, which is the second select.
         DeleteObject(brush);
       },
       {EMR_CREATEBRUSHINDIRECT, EMR_SELECTOBJECT, EMR_BITBLT, EMR_SELECTOBJECT, EMR_DELETEOBJECT}},
      {"inversion is a blit without source",
       [](HDC dc) {
         const RECT r{0, 0, 10, 10};
         InvertRect(dc, &r);
       },
       {EMR_BITBLT}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new recording for each case keeps saved levels, selected objects and slots from leaking
    // into the next one's records.
    TRecording rec;
    c.Draw(rec.Dc);
    const auto metafile = rec.Close();
    ASSERT_NE(metafile, nullptr);
    EXPECT_EQ(BodyTypes(metafile.get()), c.Types);
  }
}

TEST(EmfRecorder, RecordFieldsCarryTheCall) {
  TRecording rec;
  SelectObject(rec.Dc, GetStockObject(BLACK_BRUSH));
  SaveDC(rec.Dc);
  SaveDC(rec.Dc);
  // Two saves make levels 1 and 2, with the current state as 3, so going back to level 1 is 1 - 3
  // = -2. A relative count still works when the file is played into a context that has saved
  // levels of its own.
  RestoreDC(rec.Dc, 1);  // an absolute level becomes a relative one
  const RECT inverted{1, 2, 11, 22};
  InvertRect(rec.Dc, &inverted);
  const auto metafile = rec.Close();
  const std::vector<TRecord> records = Records(metafile.get());

  // The top bit marks a stock object and the low bits give its number; without it the value would
  // mean a slot in the handle table.
  EXPECT_EQ(FirstOfType(records, EMR_SELECTOBJECT)->Reader().U32(8), 0x80000000u | BLACK_BRUSH);
  EXPECT_EQ(FirstOfType(records, EMR_RESTOREDC)->Reader().I32(8), -2);
  const TEmfRecordReader blit = FirstOfType(records, EMR_BITBLT)->Reader();
  EXPECT_EQ(blit.Size(), 100u);
  EXPECT_EQ(blit.Rect(8), (RECT{1, 2, 10, 21}));  // bounds, inclusive
  // The destination is stored as origin and size, not as edges: 11 - 1 = 10 wide and 22 - 2 = 20
  // high.
  EXPECT_EQ(blit.I32(24), 1);
  EXPECT_EQ(blit.I32(28), 2);
  EXPECT_EQ(blit.I32(32), 10);
  EXPECT_EQ(blit.I32(36), 20);
  EXPECT_EQ(blit.U32(40), DSTINVERT);
  EXPECT_EQ(blit.U32(88), 0u);  // no bitmap
}

TEST(EmfRecorder, TextCarriesItsAdvancesAndBitmapsTheirPixels) {
  TRecording rec;
  LOGFONTW lf{};
  lf.lfHeight = -20;
  // copy() writes no terminator; the limit leaves at least one zero of the cleared structure to
  // end the name.
  std::u16string(u"Arial").copy(lf.lfFaceName, LF_FACESIZE - 1);
  const HFONT font = CreateFontIndirectW(&lf);
  SelectObject(rec.Dc, font);
  SetTextJustification(rec.Dc, 5, 1);
  ExtTextOutW(rec.Dc, 10, 20, 0, nullptr, u"A b", 3, nullptr);
  // Justification stays on the context until changed, so it is cleared before the second text,
  // whose advances come from the caller.
  SetTextJustification(rec.Dc, 0, 0);
  const int given[2] = {7, 9};
  ExtTextOutW(rec.Dc, 10, 40, ETO_GLYPH_INDEX, nullptr, u"\x24\x25", 2, given);

  // A 3 x 2 source with one red pixel, copied 1:1 and stretched.
  const HDC memory = CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = CreateBitmap(3, 2, 1, 24, nullptr);
  SelectObject(memory, bitmap);
  PatBlt(memory, 0, 0, 3, 2, WHITENESS);
  SetPixelV(memory, 2, 1, RGB(255, 0, 0));
  BitBlt(rec.Dc, 50, 50, 3, 2, memory, 0, 0, SRCCOPY);
  StretchBlt(rec.Dc, 60, 50, 6, 4, memory, 0, 0, 3, 2, SRCCOPY);
  // The context goes before the bitmap that is selected into it. Both are gone before the metafile
  // is read, so the pixels checked below must come from the records themselves.
  DeleteDC(memory);
  DeleteObject(bitmap);
  const auto metafile = rec.Close();

  const std::vector<TRecord> records = Records(metafile.get());
  const TRecord* create = FirstOfType(records, EMR_EXTCREATEFONTINDIRECTW);
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->Bytes.size(), 332u);
  EXPECT_EQ(create->Reader().I32(12), -20);

  std::vector<const TRecord*> texts;
  for (const TRecord& r : records) {
    if (r.Type == EMR_EXTTEXTOUTW) texts.push_back(&r);
  }
  ASSERT_EQ(texts.size(), 2u);
  const TEmfRecordReader text = texts[0]->Reader();
  EXPECT_EQ(text.Point(36), (POINT{10, 20}));
  EXPECT_EQ(text.U32(44), 3u);
  EXPECT_EQ(text.U16(text.U32(48)), u'A');
  const TGdiFont& metrics = *font;
  // Text and advances are found through offsets from the record's start, with 4 bytes to an
  // advance. The font is deleted only after the comparison because metrics refers to it.
  const uint32_t dx = text.U32(72);
  EXPECT_EQ(text.I32(dx), metrics.CharWidth(u'A'));
  EXPECT_EQ(text.I32(dx + 4), metrics.CharWidth(u' ') + 5);  // the justification
  EXPECT_EQ(text.I32(dx + 8), metrics.CharWidth(u'b'));
  DeleteObject(font);
  EXPECT_LE(text.Rect(8).left, 10);
  const TEmfRecordReader glyphs = texts[1]->Reader();
  EXPECT_EQ(glyphs.U32(52), UINT{ETO_GLYPH_INDEX});
  EXPECT_EQ(glyphs.I32(glyphs.U32(72) + 4), 9);

  const TEmfRecordReader copy = FirstOfType(records, EMR_BITBLT)->Reader();
  TRecordDib dib;
  ASSERT_TRUE(ReadRecordDib(copy, copy.U32(84), copy.U32(88), copy.U32(92), copy.U32(96), dib));
  EXPECT_EQ(dib.Info.bmiHeader.biWidth, 3);
  EXPECT_EQ(dib.Info.bmiHeader.biHeight, 2);
  // Bottom-up rows: the red pixel is the last of the first row.
  EXPECT_EQ(dib.Bits[6], 0);
  // Pixels are stored blue, green, red, and the third starts at byte 2 * 3 = 6: byte 6 is its
  // blue, byte 8 its red.
  EXPECT_EQ(dib.Bits[8], 255);
  const TEmfRecordReader stretch = FirstOfType(records, EMR_STRETCHBLT)->Reader();
  EXPECT_EQ(stretch.I32(32), 6);
  // The stretch record adds the source width and height after the 100 bytes it shares in layout
  // with the plain blit.
  EXPECT_EQ(stretch.I32(100), 3);
  EXPECT_EQ(stretch.I32(104), 2);
}

// The record writer grows its buffer ahead of what it writes: the bytes it
// gives, in the middle of the writing or at its end, are exactly the
// records written, each padded to 4 bytes.
TEST(EmfRecorder, WriterHoldsExactlyTheRecordsWritten) {
  TEmfRecordWriter writer;
  std::vector<uint8_t> expected;
  const auto put32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) expected.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  for (uint32_t i = 0; i < 3000; ++i) {
    const size_t start = writer.Begin(EMR_GDICOMMENT);
    ASSERT_EQ(start, expected.size()) << i;
    // Lengths 0 to 6 reach every remainder modulo 4. For 5 the size is 12 + (5 + 3) / 4 * 4 = 20:
    // 12 fixed bytes, 5 zeros and 3 of padding.
    const uint32_t extra = i % 7;
    writer.Put32(i);
    writer.PutZeros(extra);
    writer.End(start);
    const uint32_t size = 12 + (extra + 3) / 4 * 4;
    put32(EMR_GDICOMMENT);
    put32(size);
    put32(i);
    expected.insert(expected.end(), size - 12, 0);
    // Asking for the data between two records must show no spare room and must not disturb the
    // records that follow.
    if (i == 1000) {
      ASSERT_EQ(writer.Data(), expected);
    }
  }
  EXPECT_EQ(writer.Data(), expected);
  EXPECT_EQ(writer.RecordCount(), 3000u);
}

TEST(EmfRecorder, CommentPayloadComesBackByteForByte) {
  // A command record as the painter writes it, with a length that needs
  // padding, an empty one, and a binary one with zero bytes.
  std::vector<std::vector<BYTE>> payloads = {
      {0xF6, 0x01, 0, 0, 0xCD, 0xD5, 0x01, 0, 1, 0, 0, 0,   2,   0,   0,   0,  3,
       0,    0,    0, 4, 0,    0,    0,    5, 0, 0, 0, 'I', 'n', 't', 'r', 'o'},
      {},
      {0, 0, 0, 255, 0, 7, 0},
  };
  TRecording rec;
  // The empty payload must be accepted too, although its data pointer may be null.
  for (const auto& p : payloads)
    EXPECT_TRUE(GdiComment(rec.Dc, static_cast<UINT>(p.size()), p.data()));
  const auto metafile = rec.Close();

  std::vector<std::vector<BYTE>> seen;
  for (const TRecord& r : Records(metafile.get())) {
    if (r.Type != EMR_GDICOMMENT) continue;
    const TEmfRecordReader reader = r.Reader();
    // The length at 8 leaves out the padding: 33 bytes come back as 33, though 12 + 33 = 45 is
    // padded to a record of 48.
    const auto data = reader.Array(12, reader.U32(8), 1);
    seen.emplace_back(data.begin(), data.end());
    EXPECT_EQ(r.Bytes.size() % 4, 0u);
  }
  EXPECT_EQ(seen, payloads);
}

TEST(EmfRecorder, FileOpensInAnIndependentReader) {
  const std::string dir = testing::TempDir();
  const std::string emf = dir + "emf_recorder_scene.emf";
  const std::string svg = dir + "emf_recorder_scene.svg";
  TReferenceDC reference(96, 96, 192, 96, DT_RASDISPLAY);
  const HDC dc = CreateEnhMetaFileW(&reference, Utf8Decode(emf).c_str(), &kFrame, nullptr);
  ASSERT_NE(dc, nullptr);
  const HBRUSH brush = CreateSolidBrush(RGB(200, 30, 30));
  const HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 160));
  SelectObject(dc, brush);
  SelectObject(dc, pen);
  Rectangle(dc, 10, 10, 90, 60);
  Ellipse(dc, 100, 10, 180, 80);
  const POINT points[4] = {{10, 90}, {40, 70}, {70, 90}, {100, 70}};
  Polyline(dc, points, 4);
  TextOutW(dc, 20, 30, u"EMF", 3);
  const BYTE comment[4] = {1, 2, 3, 4};
  GdiComment(dc, 4, comment);
  // The file is compared only after this close, since the totals in its header are not known until
  // recording ends.
  const std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  DeleteObject(brush);
  DeleteObject(pen);
  ASSERT_NE(metafile, nullptr);

  // The file holds the same bytes as the handle.
  std::ifstream in(emf, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(file, std::vector<uint8_t>(metafile->Data().begin(), metafile->Data().end()));

  // A missing converter fails the test instead of skipping it; only the exit status of the shell's
  // lookup counts.
  ASSERT_EQ(std::system("command -v emf2svg-conv > /dev/null 2>&1"), 0)
      << "emf2svg-conv is not installed (scripts/install-deps.sh installs it)";
  const std::string command = "emf2svg-conv -i '" + emf + "' -o '" + svg + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream out(svg);
  const std::string text((std::istreambuf_iterator<char>(out)), {});
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("EMF"), std::string::npos);
  EXPECT_NE(text.find("ellipse"), std::string::npos);
  std::remove(emf.c_str());
  std::remove(svg.c_str());
}

TEST(EmfRecorder, OnlyMetafileContextsClose) {
  TReferenceDC reference(96, 96);
  // A reference context is no recording. It must be refused and left alone, as it lives on the
  // stack and its destructor still runs.
  EXPECT_EQ(CloseEnhMetaFile(&reference), nullptr);
  EXPECT_EQ(CloseEnhMetaFile(nullptr), nullptr);
  // A file that cannot be created is reported here, at the start, not at the close.
  EXPECT_EQ(CreateEnhMetaFileW(nullptr, u"/nonexistent-folder/x.emf", nullptr, nullptr), nullptr);
}
