// The PDF engine driven through its seven functions only: settings by
// number reach the device, commands by number act on it, failures come
// back with the command's number, and the copy of a finished document
// never runs past the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "pdf/ZQT2PDFDLL.h"
#include "pdf/ZqPDFDevEX.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/codepages.h"
#include "tests/pdf/pdf_device_support.h"
#include "tests/pdf/pdf_document_support.h"

namespace pdf_engine_test {

using pdf_support::MessageOf;

struct TEngineDeleter {
  void operator()(TZqPDFEngine* e) const { EngineFree(e); }
};
using TEngine = std::unique_ptr<TZqPDFEngine, TEngineDeleter>;

TEngine NewEngine() { return TEngine(EngineCreate(1, 2, 3, 0, nullptr, nullptr)); }

// The bytes of a document written into memory.
std::string Bytes(TZqPDFEngine* e) {
  const int32_t size = EngineCommand(e, ZQPDF_GETBUF, 0, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  EngineCommand(e, ZQPDF_GETBUF, size, out.data());
  return out;
}

TZqPDF_InitRec Page(int32_t w, int32_t h, int32_t res, int32_t rotation = 0) {
  TZqPDF_InitRec r;
  r.pagew = w;
  r.pageh = h;
  r.xres = r.yres = res;
  r.rotation = rotation;
  return r;
}

TEST(PdfEngine, CreationAndANilEngine) {
  // Modes 0 to 3 make an engine with a device; anything above, none.
  for (int32_t mode : {0, 3}) {
    TEngine e(EngineCreate(10, 20, 30, mode, nullptr, nullptr));
    ASSERT_NE(e, nullptr) << mode;
    ASSERT_NE(e->device, nullptr);
    EXPECT_EQ(e->sizeAttr, 10);
    EXPECT_EQ(e->sizeParagraph, 20);
    EXPECT_EQ(e->sizeLine, 30);
    EXPECT_FALSE(e->unicodeTexts);
  }
  for (int32_t mode : {4, 100, -1}) EXPECT_EQ(EngineCreate(0, 0, 0, mode, nullptr, nullptr), nullptr);

  // Without an engine every function answers false, 0 or -1.
  EngineFree(nullptr);
  EXPECT_FALSE(EngineSetStringW(nullptr, 1, u"x"));
  EXPECT_FALSE(EngineSetStringA(nullptr, 1, "x"));
  EXPECT_FALSE(EngineSetInteger(nullptr, 1, 1));
  const TZqPDF_InitRec page = Page(100, 100, 72);
  EXPECT_EQ(EngineSetPage(nullptr, &page), 0);
  EXPECT_EQ(EngineCommand(nullptr, ZQPDF_VERSION, 0, nullptr), -1);
  EXPECT_EQ(EngineCommand(nullptr, ZQPDF_BEGINDOC, 0, nullptr), -1);
}

TEST(PdfEngine, IntegerSettings) {
  TEngine e = NewEngine();
  TZqPDFDeviceEX& d = *e->device;

  // JPEG recompression: 0 off with the quality kept; 1 to 5 a quality of
  // the table; a negative value its amount; above 5 the quality stays.
  struct TJpeg {
    int32_t value;
    bool on;
    int32_t quality;
  };
  const TJpeg jpeg[] = {{0, false, 25}, {1, true, 10}, {3, true, 50}, {5, true, 100},
                        {-30, true, 30}, {9, true, 30}, {0, false, 30}, {2, true, 25}};
  for (const TJpeg& c : jpeg) {
    SCOPED_TRACE(c.value);
    EXPECT_TRUE(EngineSetInteger(e.get(), 12, c.value));
    EXPECT_EQ(d.FJPEGCompress, c.on);
    EXPECT_EQ(d.FJPEGCompressQuality, c.quality);
  }

  // Setting 5 with 0 leaves the compression alone; anything else picks the
  // fast method. 2 and 13 set it directly.
  EXPECT_TRUE(EngineSetInteger(e.get(), 2, zqCompressRunlength));
  EXPECT_TRUE(EngineSetInteger(e.get(), 5, 0));
  EXPECT_EQ(d.FCompressStreamMethod, zqCompressRunlength);
  EXPECT_TRUE(EngineSetInteger(e.get(), 5, 7));
  EXPECT_EQ(d.FCompressStreamMethod, zqCompressFastFlate);
  EXPECT_TRUE(EngineSetInteger(e.get(), 13, 0x101));  // the low byte
  EXPECT_EQ(d.FCompressStreamMethod, zqCompressFlate);

  // The device modes take all 32 bits, the extended ones the low 16.
  EXPECT_TRUE(EngineSetInteger(e.get(), 26, static_cast<int32_t>(0x80020001u)));
  EXPECT_TRUE(d.FDeviceModes.Contains(zqArabicAlwaysAsOutline));
  EXPECT_TRUE(d.FDeviceModes.Contains(zqPreserveBookmarkNames));
  EXPECT_TRUE(d.FDeviceModes.Contains(zqHebrewAlwaysAsOutline));
  EXPECT_EQ(d.FDeviceModes.ToMask(), 0x80020001u);
  EXPECT_TRUE(EngineSetInteger(e.get(), 31, 0x10028));
  EXPECT_TRUE(d.FDeviceModesEx.Contains(zqPrintTextWordByWord));
  EXPECT_TRUE(d.FDeviceModesEx.Contains(zqDontSearchForImageDuplicates));
  EXPECT_EQ(d.FDeviceModesEx.ToMask(), 0x28u);

  struct TCase {
    int32_t number, value;
    std::function<bool()> holds;
  };
  const TCase cases[] = {
      {1, zqASCII85Encode, [&] { return d.FEncodeStreamMethod == zqASCII85Encode; }},
      {3, zqUseOutlines, [&] { return d.FPageMode == zqUseOutlines; }},
      {4, zqEmbedCIDFonts, [&] { return d.FFontMode == zqEmbedCIDFonts; }},
      {6, 1, [&] { return d.NOJpegEmbedding; }},
      {7, 0x10005, [&] { return d.FPermission == 5; }},
      {8, 3, [&] { return d.FInputFileMode == 3; }},
      {10, 400, [] { return true; }},
      {14, zqFitPage, [&] { return d.FZoomMode == zqFitPage; }},
      {15, 1, [&] { return d.FSecurity == 1; }},
      {21, 1, [&] { return d.FMsgEmbedFont; }},
      {22, 150, [&] { return d.FontWidthMult == 1.5f; }},
      {24, 65001, [&] { return d.OutlineCharset == 65001; }},
      {25, 1, [&] { return d.UseThumbNail; }},
      {27, 0x103, [&] { return d.FOptions.ToMask() == 3; }},
      {29, 128, [&] { return d.CJK_PRESELECT == 128; }},
      {30, 1, [&] { return d.FInfo.CopyrightPublicDomain; }},
      {32, -44, [&] { return d.FCalculatedPValue == -44; }},
      {50, zqdfaLevelB, [&] { return d.PDFAMode() == zqdfaLevelB; }},
      {51, zqCIDCompressed, [&] { return d.FCidFontMode == zqCIDCompressed; }},
      {52, 1, [&] { return d.AbortTask(); }},
      {52, 0, [&] { return !d.AbortTask(); }},
      {53, 1, [&] { return d.FInfo.IsUTF8; }},
      {55, 9, [] { return true; }},
      // Reading mode on: the input file mode becomes 2 whatever is asked.
      {9, 1, [&] { return d.ReadPDFMode == 1; }},
      {8, 4, [&] { return d.FInputFileMode == 2; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_TRUE(EngineSetInteger(e.get(), c.number, c.value));
    EXPECT_TRUE(c.holds());
  }

  // Setting 28 makes the begin-document text UTF-16 for good.
  EXPECT_TRUE(EngineSetInteger(e.get(), 28, 0));
  EXPECT_TRUE(e->unicodeTexts);

  // Thumbnails in one bit only when a thumbnail bitmap exists.
  EXPECT_TRUE(EngineSetInteger(e.get(), 11, 1));
  EXPECT_FALSE(d.UseMonoThumbNail);

  // Unknown numbers.
  for (int32_t n : {0, 16, 17, 18, 19, 20, 23, 33, 49, 57, -1})
    EXPECT_FALSE(EngineSetInteger(e.get(), n, 1)) << n;
}

TEST(PdfEngine, ProcessWideSettings) {
  const int32_t zoom = ZqDefaultQuickZoomLevel();
  const bool italic = ZqPdfDCNoItalicSimulation;
  TEngine e = NewEngine();
  // The quick-zoom default of devices made afterwards; negative values are
  // ignored, 0 is taken (and drawing counts it as 1).
  EXPECT_TRUE(EngineSetInteger(e.get(), 54, 4));
  EXPECT_EQ(ZqDefaultQuickZoomLevel(), 4);
  EXPECT_TRUE(EngineSetInteger(e.get(), 54, -3));
  EXPECT_EQ(ZqDefaultQuickZoomLevel(), 4);
  EXPECT_TRUE(EngineSetInteger(e.get(), 54, 0));
  EXPECT_EQ(ZqDefaultQuickZoomLevel(), 0);
  {
    TEngine later = NewEngine();
    EXPECT_EQ(later->device->QuickZoomDivisor(), 1);
  }
  EXPECT_TRUE(EngineSetInteger(e.get(), 56, 1));
  EXPECT_TRUE(ZqPdfDCNoItalicSimulation);
  EXPECT_TRUE(EngineSetInteger(e.get(), 56, 0));
  EXPECT_FALSE(ZqPdfDCNoItalicSimulation);
  ZqSetDefaultQuickZoomLevel(zoom);
  ZqPdfDCNoItalicSimulation = italic;
}

TEST(PdfEngine, StringSettings) {
  TEngine e = NewEngine();
  TZqPDFDeviceEX& d = *e->device;
  struct TCase {
    int32_t number;
    const char16_t* text;
    std::function<bool()> holds;
  };
  const TCase cases[] = {
      {1, u"Ana M\u00fcller", [&] { return d.FInfo.Author == "Ana M\xfcller"; }},
      {2, u"D:20261213170000Z", [&] { return d.FInfo.Date == "D:20261213170000Z"; }},
      {3, u"D:20261214", [&] { return d.FInfo.ModDate == "D:20261214"; }},
      {4, u"Our writer", [&] { return d.FInfo.Producer == "Our writer"; }},
      {5, u"Title", [&] { return d.FInfo.Title == "Title"; }},
      {6, u"Subject", [&] { return d.FInfo.Subject == "Subject"; }},
      {7, u"a, b", [&] { return d.FInfo.Keywords == "a, b"; }},
      {9, u"Arial, Courier New,",
       [&] {
         return d.ExcludedFonts == std::vector<std::u16string>{u"Arial", u"Courier New", u""};
       }},
      {10, u"owner", [&] { return d.FOwnerPassword == u"owner"; }},
      {11, u"user", [&] { return d.FUserPassword == u"user"; }},
      {12, u"/tmp/in.pdf", [&] { return d.FInputFile == u"/tmp/in.pdf"; }},
      {13, u"Liberation Sans", [&] { return d.IncludedFonts == std::vector<std::u16string>{u"Liberation Sans"}; }},
      {14, u"{{", [&] { return d.FMailMergeStart == u"{{"; }},
      {15, u"merged", [&] { return d.FOnDLLGetTextResult == u"merged"; }},
      {16, u"Company=Zq\r\nDept=Docs\nFloor=2\r\n",
       [&] {
         return d.FInfo.OtherInfoTexts ==
                std::vector<std::string>{"Company=Zq", "Dept=Docs", "Floor=2"};
       }},
      {17, u"(c) us", [&] { return d.FInfo.CopyrightNotice == "(c) us"; }},
      {18, u"https://example.org/c", [&] { return d.FInfo.CopyrightURL == "https://example.org/c"; }},
      {19, u"<a/>", [&] { return d.FXMPInfoExtension == "<a/>"; }},
      {20, u"<b/>", [&] { return d.FXMPInfoSchemaExtension == "<b/>"; }},
      {21, u"Wingdings,Symbol",
       [&] { return d.EmbeddedType3Fonts == std::vector<std::u16string>{u"Wingdings", u"Symbol"}; }},
      // An empty list is no list.
      {9, u"", [&] { return d.ExcludedFonts.empty(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_TRUE(EngineSetStringW(e.get(), c.number, c.text));
    EXPECT_TRUE(c.holds());
  }
  // The 8-bit form reads the process code page.
  const uint32_t saved = GetACP();
  SetACP(1252);
  EXPECT_TRUE(EngineSetStringA(e.get(), 11, "p\xe4ss"));
  EXPECT_EQ(d.FUserPassword, u"p\u00e4ss");
  EXPECT_TRUE(EngineSetStringA(e.get(), 5, "\x80 100"));
  EXPECT_EQ(d.FInfo.Title, "\x80 100");
  EXPECT_TRUE(EngineSetStringA(e.get(), 10, nullptr));
  EXPECT_EQ(d.FOwnerPassword, u"");
  SetACP(saved);
  for (int32_t n : {0, 8, 22, 30, -5}) {
    EXPECT_FALSE(EngineSetStringW(e.get(), n, u"x")) << n;
    EXPECT_FALSE(EngineSetStringA(e.get(), n, "x")) << n;
  }
}

TEST(PdfEngine, PageRecord) {
  TEngine e = NewEngine();
  TZqPDF_InitRec r = Page(1000, 2000, 144);
  r.yres = 72;
  r.specialcolor = 7;
  r.value1 = 8;
  r.value2 = 9;
  r.thumbnails = 1;
  EXPECT_EQ(EngineSetPage(e.get(), &r), 1);
  EXPECT_EQ(e->pagew, 1000);
  EXPECT_EQ(e->pageh, 2000);
  EXPECT_FLOAT_EQ(e->scaleX, 0.5f);
  EXPECT_FLOAT_EQ(e->scaleY, 1.0f);
  EXPECT_FLOAT_EQ(e->yScale, 0.0f);
  EXPECT_EQ(e->specialColor, 7);
  EXPECT_EQ(e->value1, 8);
  EXPECT_EQ(e->value2, 9);
  EXPECT_EQ(e->device->PageXResolution, 144);
  EXPECT_EQ(e->device->PageYResolution, 72);
  EXPECT_TRUE(e->device->UseThumbNail);
  r.yres = 144;
  r.thumbnails = 0;
  EXPECT_EQ(EngineSetPage(e.get(), &r), 1);
  EXPECT_FLOAT_EQ(e->yScale, 2.0f);
  EXPECT_FALSE(e->device->UseThumbNail);
  EXPECT_EQ(EngineSetPage(e.get(), nullptr), 0);
}

TEST(PdfEngine, CommandTable) {
  TEngine e = NewEngine();
  TZqPDFDeviceEX& d = *e->device;
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_VERSION, 0, nullptr), 432);
  for (int32_t n : {4559, 4560, 4561, 4532, 4567, 0, -1})
    EXPECT_EQ(EngineCommand(e.get(), n, 0, nullptr), -1) << n;

  // Font replacements: "name=replacement"; a text without "=" adds none.
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_TEXTCOMMAND, 101, const_cast<char16_t*>(u"Arial")), -1);
  EXPECT_TRUE(d.FontReplace.empty());
  EXPECT_TRUE(d.FontReplaceAs.empty());
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_TEXTCOMMAND, 101,
                          const_cast<char16_t*>(u"Arial=Liberation Sans")),
            0);
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_TEXTCOMMAND, 101,
                          const_cast<char16_t*>(u"Times=Liberation Serif")),
            0);
  ASSERT_EQ(d.FontReplace.size(), 2u);
  EXPECT_EQ(d.FontReplace[1].first, u"Times");
  EXPECT_EQ(d.FontReplaceAs[static_cast<size_t>(d.FontReplace[1].second)], u"Liberation Serif");
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_TEXTCOMMAND, 100, const_cast<char16_t*>(u"a=b")), 0);
  EXPECT_EQ(d.FontReplace.size(), 2u);

  // JavaScript texts need their "=".
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_ADDJAVASCRIPT, 0, const_cast<char16_t*>(u"nothing")), -1);
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_SELECTJAVASCRIPT, 0, const_cast<char16_t*>(u"open")), -1);
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_EMFERROR, 0, nullptr), 0);
}

TEST(PdfEngine, FailuresCarryTheCommandNumber) {
  TEngine e = NewEngine();
  TZqPDFDeviceEX& d = *e->device;
  ASSERT_EQ(EngineCommand(e.get(), ZQPDF_BEGINDOC, 0, nullptr), 0);
  EXPECT_TRUE(d.FAllOk);
  TZqPDFImageRec none;
  EXPECT_EQ(MessageOf([&] { EngineCommand(e.get(), ZQPDF_EXBITMAP, 0, &none); }),
            "Wrong Arguments for ZQPDF_EXBITMAP (4549)");
  EXPECT_FALSE(d.FAllOk);
  // A command that needs its record.
  EXPECT_EQ(MessageOf([&] { EngineCommand(e.get(), ZQPDF_OUTLINE, 0, nullptr); }),
            "The command needs its record (4543)");
  // A link needs a page.
  TZqPDFCommandRec link;
  std::strcpy(link.destName, "https://example.org");
  EXPECT_EQ(MessageOf([&] { EngineCommand(e.get(), ZQPDF_HYPERLINK, 0, &link); }),
            "No page active! (4541)");
  // An attachment answers -1 instead: here a file that is not there.
  TZqPDFAttachRec attach;
  attach.name = u"missing.txt";
  attach.fileName = u"/nonexistent/missing.txt";
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_ATTACHFILE, 0, &attach), -1);
  // A new document starts with the flag set again.
  EngineCommand(e.get(), ZQPDF_ENDDOC, 0, nullptr);
  ASSERT_EQ(EngineCommand(e.get(), ZQPDF_BEGINDOC, 0, nullptr), 0);
  EXPECT_TRUE(d.FAllOk);
  EngineCommand(e.get(), ZQPDF_ENDDOC, 0, nullptr);
}

TEST(PdfEngine, RotationFlags) {
  struct TCase {
    int32_t flag, degrees;
  };
  for (const TCase c : {TCase{1, 90}, TCase{3, 270}, TCase{2, 2}, TCase{0, 0}, TCase{180, 180}}) {
    SCOPED_TRACE(c.flag);
    TEngine e = NewEngine();
    ASSERT_EQ(EngineCommand(e.get(), ZQPDF_BEGINDOC, 0, nullptr), 0);
    const TZqPDF_InitRec page = Page(612, 792, 72, c.flag);
    EngineSetPage(e.get(), &page);
    EngineCommand(e.get(), ZQPDF_STARTPAGE, 0, nullptr);
    ASSERT_NE(e->device->CurrentPage, nullptr);
    EXPECT_EQ(static_cast<int32_t>(e->device->CurrentPage->Rotate), c.degrees);
    EngineCommand(e.get(), ZQPDF_ENDPAGE, 0, nullptr);
    EngineCommand(e.get(), ZQPDF_ENDDOC, 0, nullptr);
  }
}

TEST(PdfEngine, GetBufNeverPassesTheBuffer) {
  TEngine e = NewEngine();
  ASSERT_EQ(EngineCommand(e.get(), ZQPDF_BEGINDOC, 0, nullptr), 0);
  const TZqPDF_InitRec page = Page(612, 792, 72);
  EngineSetPage(e.get(), &page);
  EngineCommand(e.get(), ZQPDF_STARTPAGE, 0, nullptr);
  EngineCommand(e.get(), ZQPDF_ENDPAGE, 0, nullptr);
  EngineCommand(e.get(), ZQPDF_ENDDOC, 0, nullptr);
  const int32_t size = EngineCommand(e.get(), ZQPDF_GETBUF, 0, nullptr);
  ASSERT_GT(size, 500);
  const std::string whole = Bytes(e.get());
  ASSERT_EQ(whole.size(), static_cast<size_t>(size));
  EXPECT_EQ(whole.substr(0, 5), "%PDF-");
  EXPECT_NE(whole.find("%%EOF"), std::string::npos);
  // A buffer of exactly 100 bytes on the heap: the sanitizer would see a
  // byte written past it. Exactly the buffer is filled.
  {
    auto small = std::make_unique<char[]>(100);
    EXPECT_EQ(EngineCommand(e.get(), ZQPDF_GETBUF, 100, small.get()), 100);
    EXPECT_EQ(std::string(small.get(), 100), whole.substr(0, 100));
  }
  // A larger buffer gets the document; the rest stays as it was.
  std::string big(static_cast<size_t>(size) + 50, '#');
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_GETBUF, static_cast<intptr_t>(big.size()), big.data()),
            size);
  EXPECT_EQ(big.substr(0, static_cast<size_t>(size)), whole);
  EXPECT_EQ(big.substr(static_cast<size_t>(size)), std::string(50, '#'));
  // Nothing is copied for a size of 0 or below.
  char one = '#';
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_GETBUF, 0, &one), 0);
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_GETBUF, -5, &one), 0);
  EXPECT_EQ(one, '#');
  // The copy leaves the document whole: a second copy is the same.
  EXPECT_EQ(Bytes(e.get()), whole);
}

// A picture of w x h pixels, left half red, right half blue, encoded.
std::vector<uint8_t> Encoded(TGraphic& codec, int w, int h) {
  TBitmap bmp(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = bmp.PixelRow(y);
    for (int x = 0; x < w; ++x) row[x] = x < w / 2 ? 0xDC0000 : 0x0000DC;
  }
  codec.Assign(bmp);
  return codec.SaveToBytes();
}

// The dictionaries of the image objects of a file.
std::vector<std::string> ImageDicts(const std::string& pdf) {
  std::vector<std::string> out;
  for (size_t at = pdf.find("/Subtype/Image"); at != std::string::npos;
       at = pdf.find("/Subtype/Image", at + 1))
    out.push_back(pdf.substr(at, pdf.find("stream", at) - at));
  return out;
}

TEST(PdfEngine, PicturesFromBuffersAndHandles) {
  TJPEGImage jpegCodec;
  TPNGImage pngCodec;
  const std::vector<uint8_t> jpeg = Encoded(jpegCodec, 40, 20);
  const std::vector<uint8_t> png = Encoded(pngCodec, 30, 10);
  for (bool decodeJpeg : {false, true}) {
    SCOPED_TRACE(decodeJpeg);
    TEngine e = NewEngine();
    EXPECT_TRUE(EngineSetInteger(e.get(), 6, decodeJpeg ? 1 : 0));
    ASSERT_EQ(EngineCommand(e.get(), ZQPDF_BEGINDOC, 0, nullptr), 0);
    const TZqPDF_InitRec page = Page(1224, 1584, 144);
    EngineSetPage(e.get(), &page);
    EngineCommand(e.get(), ZQPDF_STARTPAGE, 0, nullptr);
    TZqPDFImageRec r;
    r.x = 144;
    r.y = 288;
    r.w = 288;
    r.h = 144;
    r.buffer = jpeg.data();
    r.bufLen = static_cast<int32_t>(jpeg.size());
    r.kind = 2;
    r.sourceW = 40;
    r.sourceH = 20;
    EXPECT_EQ(EngineCommand(e.get(), ZQPDF_EXBITMAP, 0, &r), 0);
    EXPECT_EQ(r.imageId, 1);
    TZqPDFImageRec p;
    p.buffer = png.data();
    p.bufLen = static_cast<int32_t>(png.size());
    p.kind = 4;
    p.w = 72;
    p.h = 72;
    EXPECT_EQ(EngineCommand(e.get(), ZQPDF_EXBITMAP, 0, &p), 0);
    EXPECT_EQ(p.imageId, 2);
    // A file name adds nothing and draws nothing.
    TZqPDFImageRec f;
    f.fileName = u"/tmp/picture.png";
    EXPECT_EQ(EngineCommand(e.get(), ZQPDF_EXBITMAP, 0, &f), 0);
    EXPECT_EQ(f.imageId, 0);
    const std::string content = e->device->Buffer().Contents();
    EngineCommand(e.get(), ZQPDF_ENDPAGE, 0, nullptr);
    EngineCommand(e.get(), ZQPDF_ENDDOC, 0, nullptr);
    const std::string pdf = Bytes(e.get());
    const std::vector<std::string> images = ImageDicts(pdf);
    ASSERT_EQ(images.size(), 2u) << pdf;
    EXPECT_EQ(images[0].find("/DCTDecode") != std::string::npos, !decodeJpeg) << images[0];
    EXPECT_NE(images[0].find("/Width 40"), std::string::npos) << images[0];
    EXPECT_NE(images[1].find("/Width 30"), std::string::npos) << images[1];
  }
  // Data that is no JPEG makes no image when it is to be decoded.
  TEngine e = NewEngine();
  EngineSetInteger(e.get(), 6, 1);
  ASSERT_EQ(EngineCommand(e.get(), ZQPDF_BEGINDOC, 0, nullptr), 0);
  const uint8_t junk[] = {0xFF, 0xD8, 1, 2, 3, 4};
  TZqPDFImageRec r;
  r.buffer = junk;
  r.bufLen = sizeof junk;
  r.kind = 2;
  r.sourceW = r.sourceH = 4;
  EXPECT_EQ(EngineCommand(e.get(), ZQPDF_EXBITMAP, 0, &r), 0);
  EXPECT_EQ(r.imageId, -1);
  EXPECT_EQ(e->device->FCatalog->FPages->Count(), 0);
  EngineCommand(e.get(), ZQPDF_ENDDOC, 0, nullptr);
}

TEST(PdfEngine, ImageAloneMakesItsPage) {
  // Pixels 200 x 100; the record's w and h choose the page in points.
  struct TCase {
    int32_t w, h;
    const char* box;
  };
  const TCase cases[] = {
      {50, 50, "/MediaBox [0 0 50.000 25.000]"},   // fitted, wider than high
      {0, 40, "/MediaBox [0 0 80.000 40.000]"},    // the height given
      {100, 0, "/MediaBox [0 0 100.000 50.000]"},  // the width given
      {-144, -144, "/MediaBox [0 0 100.000 50.000]"},  // pixels at 144 per inch
      {0, 0, "/MediaBox [0 0 200.000 100.000]"},   // the pixel size
  };
  const HBITMAP wide = CreateBitmap(200, 100, 1, 24, nullptr);
  const HBITMAP tall = CreateBitmap(50, 100, 1, 24, nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.box);
    TEngine e = NewEngine();
    ASSERT_EQ(EngineCommand(e.get(), ZQPDF_BEGINDOC, 0, nullptr), 0);
    TZqPDFImageRec r;
    r.w = c.w;
    r.h = c.h;
    r.bitmap = wide;
    EXPECT_EQ(EngineCommand(e.get(), ZQPDF_EXBITMAP, 0, &r), 0);
    EXPECT_EQ(r.imageId, 1);
    EngineCommand(e.get(), ZQPDF_ENDDOC, 0, nullptr);
    const std::string pdf = Bytes(e.get());
    EXPECT_NE(pdf.find(c.box), std::string::npos) << pdf.substr(pdf.find("/MediaBox"), 40);
  }
  // Higher than wide: the height is kept.
  TEngine e = NewEngine();
  ASSERT_EQ(EngineCommand(e.get(), ZQPDF_BEGINDOC, 0, nullptr), 0);
  TZqPDFImageRec r;
  r.w = r.h = 50;
  r.bitmap = tall;
  EngineCommand(e.get(), ZQPDF_EXBITMAP, 0, &r);
  EngineCommand(e.get(), ZQPDF_ENDDOC, 0, nullptr);
  EXPECT_NE(Bytes(e.get()).find("/MediaBox [0 0 25.000 50.000]"), std::string::npos);
  DeleteObject(wide);
  DeleteObject(tall);
}

// An attachment block: the 116-byte head (name, icon, one file) and one
// file record with its bytes.
std::string AttachmentBlock(const std::string& name, const std::string& bytes) {
  std::string b(116 + 78, '\0');
  std::memcpy(&b[0], name.data(), name.size());
  b[100] = 1;  // a push pin
  b[108] = 1;  // one file
  const uint32_t size = static_cast<uint32_t>(78 + bytes.size());
  std::memcpy(&b[116], &size, 4);
  std::memcpy(&b[116 + 12], "text-plain", 10);
  return b + bytes;
}

// The /Rect of the first attachment annotation in a file.
std::string AttachmentRect(const std::string& pdf) {
  static const std::regex obj("\n(\\d+) 0 obj\r\n<<\r\n/Type /Annot\r\n/Subtype /FileAttachment");
  std::smatch m;
  if (!std::regex_search(pdf, m, obj)) return "(none)";
  const std::string text =
      pdf_document_support::ObjectText(pdf, static_cast<uint32_t>(std::stoul(m[1])));
  const size_t r = text.find("/Rect [");
  if (r == std::string::npos) return "(no rect)";
  return text.substr(r, text.find(']', r) + 1 - r);
}

TEST(PdfEngine, AttachmentAnnotationsAndPagePlaces) {
  // At 144 units per inch the rectangle (144, 144)-(288, 216) is
  // (72, 72)-(144, 108) in points, 72 to 108 below the top of a page of
  // 792 points: 684 to 720 from its bottom.
  for (bool pageOpen : {true, false}) {
    SCOPED_TRACE(pageOpen);
    TEngine e = NewEngine();
    ASSERT_EQ(EngineCommand(e.get(), ZQPDF_BEGINDOC, 0, nullptr), 0);
    const TZqPDF_InitRec page = Page(1224, 1584, 144);
    EngineSetPage(e.get(), &page);
    EngineCommand(e.get(), ZQPDF_STARTPAGE, 0, nullptr);
    if (!pageOpen) EngineCommand(e.get(), ZQPDF_ENDPAGE, 0, nullptr);
    const std::string block = AttachmentBlock("note.txt", "hello");
    TZqPDFFileAnnotRec r;
    r.left = 144;
    r.top = 144;
    r.right = 288;
    r.bottom = 216;
    r.data = block.data();
    r.dataLen = static_cast<int32_t>(block.size());
    EXPECT_EQ(EngineCommand(e.get(), ZQPDF_EMBEDFILE, 0, &r), 0);
    // A cut block adds nothing and fails nothing.
    r.dataLen = 100;
    EXPECT_EQ(EngineCommand(e.get(), ZQPDF_EMBEDFILE, 0, &r), 0);
    if (pageOpen) EngineCommand(e.get(), ZQPDF_ENDPAGE, 0, nullptr);
    EngineCommand(e.get(), ZQPDF_ENDDOC, 0, nullptr);
    const std::string pdf = Bytes(e.get());
    EXPECT_EQ(AttachmentRect(pdf), "/Rect [72 684 144 720]");
  }
}

}  // namespace pdf_engine_test
