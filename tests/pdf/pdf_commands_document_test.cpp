// Whole documents from page metafiles that carry the program's comment
// records: links, destinations, outline entries, tagged structure, embedded
// JPEG data and memory bitmaps written with the record writers, and the
// structure records of the page painter in a tagging run. The files are
// checked with the peer tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevStructure.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/reference_dc.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/jpeg_codec.h"
#include "source/model/ZqMetaCommands.h"
#include "tests/paint/page_painter_support.h"
#include "tests/pdf/commands_support.h"
#include "tests/pdf/emf_fixtures.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

using content_support::RunTool;
using pdf_document_support::TDocDevice;

namespace pdf_commands_document_test {

// The fixtures are 800 x 600 pixels at 96 dpi: 600 x 450 points.
constexpr int kW = 800, kH = 600;

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

HFONT Font(int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = 400;
  lf.lfCharSet = DEFAULT_CHARSET;
  const std::u16string face = u"Liberation Sans";
  for (size_t i = 0; i < face.size(); ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

void Show(HDC dc, int x, int y, const std::u16string& text) {
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  ExtTextOutW(dc, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
}

// A link area as the painter writes it: 2501 in points, 501 in the page's
// own units.
void Link(HDC dc, const RECT& px, const std::string& target) {
  const RECT points{px.left * 72 / 96, px.top * 72 / 96, px.right * 72 / 96, px.bottom * 72 / 96};
  WriteMetaCommand(dc, 2501, points, target);
  WriteMetaCommand(dc, 501, px, target);
}

void EndTag(HDC dc) { WriteMetaCommand(dc, 3015, RECT{}, AnsiString()); }

// A JPEG of a red and blue picture.
std::vector<uint8_t> JpegBytes(int w, int h) {
  TBitmap bmp(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = bmp.PixelRow(y);
    for (int x = 0; x < w; ++x) row[x] = x < w / 2 ? 0xDC0000 : 0x0000DC;  // red, blue
  }
  TJPEGImage jpeg;
  jpeg.Assign(bmp);
  jpeg.Compress();
  return jpeg.SaveToBytes();
}

// A memory bitmap record's payload: the 32-byte head, then the rows.
std::vector<uint8_t> MemBitmap(int w, int h, int bits, int flags, int alpha,
                               const std::function<uint8_t(int x, int y, int c)>& pixel) {
  const int bpp = bits / 8;
  const int stride = (w * bpp + 3) / 4 * 4;
  std::vector<uint8_t> p(32 + static_cast<size_t>(stride) * h, 0);
  const int32_t head[8] = {32, stride, w, h, bits, 0x1FFFFFFF, alpha, flags};
  std::memcpy(p.data(), head, sizeof head);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < bpp; ++c)
        p[32 + static_cast<size_t>(y) * stride + x * bpp + c] = pixel(x, y, c);
    }
  }
  return p;
}

std::vector<uint8_t> FirstPage(const std::vector<uint8_t>& jpeg) {
  return emf_fixtures::Record([&](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    HFONT font = Font(-20);
    HGDIOBJ old = SelectObject(dc, font);
    const RECT none{};
    WriteMetaCommand(dc, 606, none, "Quorvex");
    WriteMetaTagCommand(dc, 3016, 0, 0, 0, none, u"", u"T=Handbook");
    WriteMetaTagCommand(dc, 3017, 2, 0, 0, none, u"", u"T=Getting started");
    WriteMetaCommand(dc, 2002, RECT{3, 0, 0, 0}, "Heading=H1#/SpaceBefore 12");
    // A destination and the outline entries that lead to it and below it.
    WriteMetaCommand(dc, 502, RECT{40, 40, 40, 40}, "intro");
    WriteMetaCommand(dc, 503, RECT{40, 40, 300, 70}, "intro=Introduction");
    WriteMetaCommand(dc, 504, RECT{40, 100, 300, 130}, "=Installing");
    WriteMetaCommand(dc, 504, none, "");
    WriteMetaCommand(dc, 504, none, "");
    WriteMetaCommand(dc, 503, RECT{40, 160, 300, 190}, "=Deep detail");

    WriteMetaTagCommand(dc, 3014, 8, 1, 0, none, u"H1", u"/StyNo 3;T=Introduction;Lang=en-GB");
    Show(dc, 40, 60, u"Introduction");
    EndTag(dc);
    WriteMetaTagCommand(dc, 3014, 8, 2, 0, none, u"P",
                        u"Alt=\u00dcber uns;ActualText=Gr\u00fc\u00dfe aus K\u00f6ln;Lang=de-DE");
    Show(dc, 40, 120, u"Visit the web site or read on.");
    Link(dc, RECT{40, 100, 200, 126}, "http://example.org/handbook");
    Link(dc, RECT{220, 100, 320, 126}, "later");
    EndTag(dc);
    // Decoration outside the structure.
    WriteMetaTagCommand(dc, 3014, 4, 0, 0, none, u"Layout", u"");
    MoveToEx(dc, 40, 130, nullptr);
    LineTo(dc, 400, 130);
    EndTag(dc);
    // A table with one cell.
    WriteMetaTagCommand(dc, 3013, 0, 10, 0, none, u"Table", u"");
    WriteMetaTagCommand(dc, 3013, 0, 11, 10, none, u"TR", u"");
    WriteMetaTagCommand(dc, 3013, 0, 12, 11, none, u"TD", u"");
    WriteMetaTagCommand(dc, 3014, 8, 12, 0, none, u"TD", u"");
    Show(dc, 40, 180, u"Cell text");
    EndTag(dc);
    // An embedded JPEG, drawn where the picture stands.
    WriteMetaTagCommand(dc, 3014, 8, 20, 0, none, u"Figure", u"Alt=Red and blue");
    WriteMetaDataCommand(dc, 3001, RECT{1, 2, 40, 30}, static_cast<int32_t>(jpeg.size()),
                         jpeg.data());
    WriteMetaCommand(dc, 2001, RECT{40, 220, 200, 340}, "QuorvexJIF_1");
    EndTag(dc);
    // A memory bitmap with a soft mask of its own, drawn by name.
    const std::vector<uint8_t> mask =
        MemBitmap(8, 8, 8, 1, 0, [](int x, int, int) { return x < 4 ? 255 : 80; });
    const std::vector<uint8_t> rgb =
        MemBitmap(8, 8, 24, 0, 0, [](int, int y, int c) { return c == 1 && y < 4 ? 200 : 30; });
    WriteMetaCommand(dc, 522, none, "MEMORY1");
    WriteMetaDataCommand(dc, 3020, none, static_cast<int32_t>(mask.size()), mask.data());
    WriteMetaDataCommand(dc, 3020, none, static_cast<int32_t>(rgb.size()), rgb.data());
    WriteMetaCommand(dc, 2001, RECT{300, 220, 460, 380}, "MEMORY1");
    SelectObject(dc, old);
    DeleteObject(font);
  });
}

std::vector<uint8_t> SecondPage() {
  return emf_fixtures::Record([](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    HFONT font = Font(-20);
    HGDIOBJ old = SelectObject(dc, font);
    const RECT none{};
    WriteMetaCommand(dc, 507, RECT{40, 300, 40, 300}, "later");
    // Back to the top level, with a UTF-8 title.
    WriteMetaCommand(dc, 505, none, "");
    WriteMetaCommand(dc, 505, none, "");
    WriteMetaCommand(dc, 505, none, "");
    WriteMetaCommand(dc, 556, RECT{40, 300, 300, 330},
                     "later=\xc3\x9c"
                     "bersicht \xe2\x82\xac");
    WriteMetaTagCommand(dc, 3014, 8, 2, 0, none, u"P", u"");  // the paragraph goes on
    Show(dc, 40, 320, u"Continued from the first page.");
    EndTag(dc);
    WriteMetaCommand(dc, 3012, none, "");
    WriteMetaTagCommand(dc, 3014, 8, 30, 0, none, u"P", u"T=After the chapter");
    Show(dc, 40, 360, u"After the chapter.");
    EndTag(dc);
    SelectObject(dc, old);
    DeleteObject(font);
  });
}

TEST(PdfCommandsDocument, PainterStylePagesEndToEnd) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  ZQ_NEED_PEER_TOOL("pdfimages");
  const std::vector<uint8_t> jpeg = JpegBytes(40, 30);
  const std::vector<std::vector<uint8_t>> pages = {FirstPage(jpeg), SecondPage()};
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(kW, kH, 96, 0));
  for (const auto& e : pages) {
    d.StartPage(kW, kH, 96, 96, 0);
    d.PlayMetafile(e.data(), static_cast<int32_t>(e.size()), 0, 0, kW, kH, 0, 0);
    d.EndPage();
  }
  // The tree as the commands built it.
  TZqPDFStructTreeRoot& root = *d.FCatalog->FStructTreeRoot;
  ASSERT_EQ(root.FKids.size(), 1u);
  TZqPDFStructElement* doc = root.FKids[0].get();
  EXPECT_EQ(doc->StructType(), "Document");
  ASSERT_EQ(doc->FKids.size(), 2u);
  TZqPDFStructElement* chapter = doc->FKids[0].get();
  EXPECT_EQ(chapter->FT, u"Getting started");
  std::vector<std::string> types;
  for (auto& k : chapter->FKids) types.push_back(k->StructType());
  EXPECT_EQ(types, (std::vector<std::string>{"H1", "P", "Table", "Figure"}));
  TZqPDFStructElement* para = chapter->FKids[1].get();
  EXPECT_EQ(para->FAlt, u"\u00dcber uns");
  EXPECT_EQ(para->FActualText, u"Gr\u00fc\u00dfe aus K\u00f6ln");
  EXPECT_EQ(para->FLang, u"de-DE");
  EXPECT_EQ(chapter->FKids[0]->FC, "Heading");
  EXPECT_EQ(doc->FKids[1]->FT, u"After the chapter");
  d.EndDoc();
  EXPECT_EQ(d.Count(1), 0) << "every destination is known";

  const std::string pdf = d.Bytes();
  const std::filesystem::path dir = pdf_document_support::TempDir("commands");
  const std::filesystem::path file = dir / "commands.pdf";
  pdf_document_support::WriteFile(file, pdf);
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file), &out), 0) << out;
  ASSERT_EQ(RunTool("pdfinfo " + Quote(file), &out), 0) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("Tagged:\\s+yes"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("Pages:\\s+2"))) << out;
  std::string json;
  ASSERT_EQ(RunTool("qpdf --json " + Quote(file), &json), 0);
  EXPECT_NE(json.find("\"/StructTreeRoot\""), std::string::npos);
  EXPECT_NE(json.find("\"/Outlines\""), std::string::npos);
  EXPECT_NE(json.find("\"/Annots\""), std::string::npos);
  // One link per 2501 and 501 pair: the web link and the link inside the
  // document to the destination on the second page.
  int links = 0;
  for (size_t at = 0; (at = json.find("\"/Subtype\": \"/Link\"", at)) != std::string::npos; ++at)
    ++links;
  EXPECT_EQ(links, 2) << json;
  EXPECT_NE(json.find("\"/URI\": \"u:http://example.org/handbook\""), std::string::npos);
  // The link lies over the words: 2501 gave its place in points.
  EXPECT_NE(pdf.find("/Rect [30 356 150 375]"), std::string::npos);
  EXPECT_NE(json.find("\"/Alt\": \"u:\u00dcber uns\""), std::string::npos);
  EXPECT_NE(json.find("\"/ActualText\": \"u:Gr\u00fc\u00dfe aus K\u00f6ln\""), std::string::npos);
  EXPECT_NE(json.find("\"/Lang\": \"u:de-DE\""), std::string::npos);
  // Marked content in the pages: numbers, the artifact and its end.
  EXPECT_NE(pdf.find("/H1<</MCID 0>>BDC"), std::string::npos);
  EXPECT_NE(pdf.find("/Artifact<</Type/Layout>>BDC"), std::string::npos);
  EXPECT_NE(pdf.find("/P<</MCID 0>>BDC"), std::string::npos);  // page 2
  // The outline: titles, nesting and targets.
  ASSERT_EQ(RunTool("mutool show " + Quote(file) + " outline", &out), 0) << out;
  EXPECT_TRUE(
      std::regex_search(out, std::regex("[-+|]?\\t\"Introduction\"\\t#page=1&zoom=100,30,30\\n"
                                        "[-+|]?\\t\\t\"Installing\"\\t#page=1&zoom=100,30,75\\n"
                                        "[-+|]?\\t\\t\\t\"\"\\t[^\\n]*\\n"
                                        "[-+|]?\\t\\t\\t\\t\"Deep detail\"\\t#page=1[^\\n]*\\n"
                                        "[-+|]?\\t\"\u00dcbersicht \u20ac\"\\t#page=2")))
      << out;
  // The JPEG went in as it was, the memory bitmap with its soft mask.
  ASSERT_EQ(RunTool("pdfimages -list " + Quote(file), &out), 0) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("image\\s+40\\s+30\\s+rgb\\s+3\\s+8\\s+jpeg")))
      << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("image\\s+8\\s+8\\s+rgb")) &&
              std::regex_search(out, std::regex("smask\\s+8\\s+8\\s+gray")))
      << out;
  ASSERT_EQ(RunTool("mutool draw -q -r 96 -o " + Quote(dir / "page%d.ppm") + " " + Quote(file)), 0);
  const content_support::TImage one = content_support::ReadPpm((dir / "page1.ppm").string());
  ASSERT_EQ(one.Width, kW);
  // The JPEG's left half is red, its right half blue; the bitmap's top half
  // green through the opaque half of its mask.
  auto at = [&](int x, int y) { return &one.Rgb[(static_cast<size_t>(y) * one.Width + x) * 3]; };
  EXPECT_GT(at(70, 280)[0], 150);
  EXPECT_LT(at(70, 280)[2], 100);
  EXPECT_GT(at(170, 280)[2], 150);
  EXPECT_LT(at(170, 280)[0], 100);
  EXPECT_GT(at(320, 240)[1], 150);
}

// The page painter's own records in a tagging run: a paragraph and a table
// over two pages become elements with their content's numbers.
TEST(PdfCommandsDocument, PagePainterTaggingRun) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  using page_painter_test::HandLaidDoc;
  HandLaidDoc doc;
  TParagraph* intro = doc.Add(u"Intro");
  TParagraph* table = TParagraph::CreateTable(intro);
  TParagraph* last = nullptr;
  for (int r = 0; r < 2; ++r) {
    std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
    style->SetLastRow(last);
    for (int c = 0; c < 2; ++c) style->InputCell()->Insert(0, u"cell", 0);
    last = table->EndRow(std::move(style));
  }
  auto cell = [&](int r, int c) {
    TParagraph* row = table->ChildPar();
    for (int i = 0; i < r; ++i) row = row->NextPar();
    TParagraph* p = row->ChildPar();
    for (int i = 0; i < c; ++i) p = p->NextPar();
    return p;
  };
  doc.pars = {intro, cell(0, 0), cell(0, 1), cell(1, 0)};
  doc.LayOut();
  doc.pars = {cell(1, 1)};
  doc.LayOut();
  doc.engine._PaintPages.back().RTFPageNr = 2;
  doc.engine.Set_VESKParRun(1);

  constexpr int kPw = 288, kPh = 192;
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(kPw, kPh, 96, 0));
  for (int page = 0; page < 2; ++page) {
    TReferenceDC reference(96, 96, kPw, kPh, DT_RASDISPLAY);
    const RECT frame{0, 0, kPw * 2540 / 96, kPh * 2540 / 96};
    HDC dc = CreateEnhMetaFileW(&reference, nullptr, &frame, nullptr);
    {
      TCanvas canvas;
      canvas.SetHandle(dc);
      doc.engine.PaintRTFPage(page, 0, 0, 0, 0, &canvas, {zqpInPaintForVesk}, 96, 96, -1, -1, {},
                              nullptr);
      canvas.SetHandle(nullptr);
    }
    const std::unique_ptr<TEnhMetaFile> mf(CloseEnhMetaFile(dc));
    ASSERT_TRUE(mf);
    d.StartPage(kPw, kPh, 96, 96, 0);
    d.PlayMetafile(mf.get(), 0, 0, kPw, kPh, 0, 0);
    d.EndPage();
  }
  TZqPDFStructTreeRoot& root = *d.FCatalog->FStructTreeRoot;
  ASSERT_EQ(root.FKids.size(), 1u);
  TZqPDFStructElement* top = root.FKids[0].get();
  ASSERT_EQ(top->FKids.size(), 2u);
  EXPECT_EQ(top->FKids[0]->StructType(), "P");
  EXPECT_EQ(top->FKids[0]->FMCID, 0);
  TZqPDFStructElement* t = top->FKids[1].get();
  EXPECT_EQ(t->StructType(), "Table");
  ASSERT_EQ(t->FKids.size(), 2u);
  for (int r = 0; r < 2; ++r) {
    TZqPDFStructElement* row = t->FKids[static_cast<size_t>(r)].get();
    EXPECT_EQ(row->StructType(), "TR");
    ASSERT_EQ(row->FKids.size(), 2u) << r;
    for (auto& c : row->FKids) {
      EXPECT_EQ(c->StructType(), "TD");
      EXPECT_GE(c->FMCID, 0) << "every cell's text is marked";
    }
  }
  // The last cell stands on the second page.
  TZqPDFStructElement* lastCell = t->FKids[1]->FKids[1].get();
  EXPECT_EQ(lastCell->FMCID, 0);
  EXPECT_NE(lastCell->FPg, top->FKids[0]->FPg);
  d.EndDoc();
  const std::filesystem::path file = pdf_document_support::TempDir("commands") / "painter.pdf";
  pdf_document_support::WriteFile(file, d.Bytes());
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file), &out), 0) << out;
  ASSERT_EQ(RunTool("pdfinfo " + Quote(file), &out), 0) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("Tagged:\\s+yes"))) << out;
  EXPECT_EQ(commands_support::CheckMarkedContent(d.Bytes()), "");
}

}  // namespace pdf_commands_document_test
