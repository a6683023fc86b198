// Faces drawn as Type3: glyphs made once per character or Thai cluster,
// spread over font objects of 66 glyphs, their boxes, their ToUnicode
// maps, and whole documents that the peer tools render and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevFonts.h"
#include "pdf/ZqPDFDevType3.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/rtl/utf.h"
#include "tests/pdf/emf_fixtures.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

using content_support::ReadPpm;
using content_support::RunTool;
using content_support::TImage;
using pdf_document_support::TDocDevice;

namespace pdf_type3_test {

// A device drawing every face as Type3, with an open page.
struct TType3Device : TDocDevice {
  TType3Device() {
    FFontMode = zqEmbedType3;
    EXPECT_TRUE(BeginDoc(612, 792, 72, 0));
    StartPage(612, 792, 72, 72, 0);
    PSCheckOutput();
  }
  // Makes face the DC font and selects its Type3 font.
  TVESK_Type3* Select(const std::u16string& face, int32_t weight = 400) {
    TZqDCStackVar& dc = *DCData();
    dc.faFontName = face;
    dc.fFontData = LOGFONTW{};
    dc.fFontData.lfHeight = -20;
    dc.fFontData.lfWeight = weight;
    for (size_t i = 0; i < face.size() && i < 31; ++i) dc.fFontData.lfFaceName[i] = face[i];
    PSWriteTextAttributes(nullptr, 0);
    EXPECT_NE(FCurrType3Font, nullptr);
    return Resource->FCurrentFont->Type3Builder();
  }
  struct TMapped {
    std::vector<int32_t> Elements;
    std::vector<uint8_t> Codes;
  };
  // The element and code of each character; positions given nothing keep
  // -7 and 0.
  TMapped Map(const std::u16string& text) {
    TMapped m{std::vector<int32_t>(text.size(), -7), std::vector<uint8_t>(text.size(), 0)};
    EXPECT_TRUE(PSMapType3Chars(text.data(), static_cast<int32_t>(text.size()),
                                m.Elements.data(), m.Codes.data()));
    return m;
  }
  std::string Close() {
    EndPage();
    EndDoc();
    return Bytes();
  }
};

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The peer tools accept the file: qpdf's check, pdfinfo and mutool's
// renderer (with the user password when one is given).
void ExpectPeersAccept(const std::filesystem::path& file, const std::string& password = "") {
  std::string out;
  const std::string qpw = password.empty() ? "" : " --password=" + password;
  const std::string upw = password.empty() ? "" : " -upw " + password;
  const std::string mpw = password.empty() ? "" : " -p " + password;
  EXPECT_EQ(RunTool("qpdf" + qpw + " --check " + Quote(file), &out), 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
  EXPECT_EQ(RunTool("pdfinfo" + upw + " " + Quote(file), &out), 0) << out;
  EXPECT_EQ(RunTool("mutool draw -q" + mpw + " -F ppm -o /dev/null " + Quote(file), &out), 0)
      << out;
  EXPECT_EQ(out.find("error"), std::string::npos) << out;
}

int32_t GlyphCount(const TVESK_Type3& b) {
  int32_t n = 0;
  for (int32_t e = 0; e < b.ElementCount(); ++e) n += b.GetElement(e)->GlyphCount();
  return n;
}

TEST(PdfType3, GlyphsAreMadeOncePerCharacterAndSpreadOverFontsOf66) {
  TType3Device d;
  TVESK_Type3* b = d.Select(u"Liberation Sans");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ElementCount(), 0);

  // A repeated character reuses its glyph: the same element and code.
  TType3Device::TMapped m = d.Map(u"ABA");
  EXPECT_EQ(m.Elements, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(m.Codes, (std::vector<uint8_t>{33, 34, 33}));
  EXPECT_EQ(GlyphCount(*b), 2);

  // 64 more distinct characters fill the first font object to 66 glyphs,
  // codes 33 to 98.
  std::u16string more;
  for (char16_t c = u'C'; c <= u'Z'; ++c) more += c;
  for (char16_t c = u'a'; c <= u'z'; ++c) more += c;
  for (char16_t c = u'0'; c <= u'9'; ++c) more += c;
  more += u"!#$%";
  ASSERT_EQ(more.size(), 64u);
  m = d.Map(more);
  EXPECT_EQ(m.Codes.front(), 35);
  EXPECT_EQ(m.Codes.back(), 98);
  EXPECT_EQ(b->ElementCount(), 1);
  EXPECT_EQ(b->GetElement(0)->GlyphCount(), 66);

  // The 67th opens a second one, at code 33; old characters stay where
  // they are, in one call with new ones.
  m = d.Map(u"&A&%");
  EXPECT_EQ(m.Elements, (std::vector<int32_t>{1, 0, 1, 0}));
  EXPECT_EQ(m.Codes, (std::vector<uint8_t>{33, 33, 33, 98}));
  EXPECT_EQ(b->ElementCount(), 2);
  EXPECT_EQ(GlyphCount(*b), 67);
  int32_t code = -1;
  EXPECT_EQ(b->Find(u'&', code), 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(b->Find(u'~', code), -1);

  // The content selects the second object by its resource name.
  TZqRect r{};
  const std::u16string text = u"A&";
  const int32_t dx[] = {10, 10};
  d.ExtTextOut(50, 50, 0, r, text.data(), nullptr, 2, dx);
  d.PSEndText();
  const std::string content(d.Buffer().View());
  const int32_t nr = d.Resource->FFont.front()->Nr;
  const std::string pdf = d.Close();
  const std::string n = std::to_string(nr);
  EXPECT_NE(content.find("/" + n + " "), std::string::npos) << content;
  EXPECT_NE(content.find("/" + n + "_1 "), std::string::npos) << content;
  // Both objects are resources of the pages, each a Type3 font.
  EXPECT_NE(pdf.find("/Font << /" + n + " "), std::string::npos);
  EXPECT_NE(pdf.find(" /" + n + "_1 "), std::string::npos);
  size_t fonts = 0;
  for (size_t at = pdf.find("/Subtype/Type3"); at != std::string::npos;
       at = pdf.find("/Subtype/Type3", at + 1))
    ++fonts;
  EXPECT_EQ(fonts, 2u);
  EXPECT_NE(pdf.find("/FirstChar 33 /LastChar 98"), std::string::npos);
  EXPECT_NE(pdf.find("/FirstChar 33 /LastChar 33"), std::string::npos);
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  const std::filesystem::path file = pdf_document_support::TempDir("type3many") / "many.pdf";
  pdf_document_support::WriteFile(file, pdf);
  ExpectPeersAccept(file);
  std::filesystem::remove_all(file.parent_path());
}

TEST(PdfType3, ThaiClustersAreOneGlyph) {
  TType3Device d;
  TVESK_Type3* b = d.Select(u"Garuda");
  ASSERT_NE(b, nullptr);
  struct Case {
    const char* name;
    std::u16string text;
    // Per position: the code (0 for a mark of a cluster).
    std::vector<uint8_t> codes;
    int32_t newGlyphs;
  };
  const Case cases[] = {
      {"base and tone mark", u"\u0E01\u0E49", {33, 0}, 1},
      {"the base alone is another glyph", u"\u0E01", {34}, 1},
      {"the same syllable again", u"\u0E01\u0E49\u0E01", {33, 0, 34}, 0},
      {"two marks on one base", u"\u0E2A\u0E34\u0E49", {35, 0, 0}, 1},
      {"sara am is a mark too", u"\u0E19\u0E33", {36, 0}, 1},
      {"a Thai character that ends the text", u"\u0E2A", {37}, 1},
      {"a mark without its base", u"\u0E49\u0E01", {38, 34}, 1},
      {"a non-mark after a base", u"\u0E01\u0E32", {34, 39}, 1},
  };
  for (const Case& c : cases) {
    const int32_t before = GlyphCount(*b);
    const TType3Device::TMapped m = d.Map(c.text);
    EXPECT_EQ(m.Codes, c.codes) << c.name;
    for (size_t i = 0; i < c.codes.size(); ++i)
      EXPECT_EQ(m.Elements[i], c.codes[i] == 0 ? -7 : 0) << c.name << " at " << i;
    EXPECT_EQ(GlyphCount(*b) - before, c.newGlyphs) << c.name;
  }
  int32_t code = -1;
  EXPECT_EQ(b->FindHex(u"0E010E49", code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(b->FindHex(u"0E2A0E340E49", code), 0);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(b->FindHex(u"0E490E01", code), -1);
  // The syllable's glyph is the outline of both characters: the tone mark
  // sits above the base, so its box reaches higher than the base's.
  const TVESK_Type3Element& e = *b->GetElement(0);
  const TVESK_Type3CharProcs& syllable = *e.CharsProcs[0].second;
  const TVESK_Type3CharProcs& base = *e.CharsProcs[1].second;
  EXPECT_GT(syllable.bbox.Bottom, base.bbox.Bottom + 50);
  EXPECT_EQ(syllable.FWidth, base.FWidth) << "the mark takes no room of its own";
  // The content shows the syllable with one code; the mark writes none.
  const int32_t mark = d.Buffer().Pos();
  TZqRect r{};
  const std::u16string syllableText = u"\u0E01\u0E49";
  const int32_t dx[] = {12, 0};
  d.ExtTextOut(50, 50, 0, r, syllableText.data(), nullptr, 2, dx);
  d.PSEndText();
  const std::string content(d.Buffer().View().substr(static_cast<size_t>(mark)));
  EXPECT_EQ(content_support::Count(content, "Tj"), 1) << content;
  EXPECT_NE(content.find("(!)Tj"), std::string::npos) << content;
  d.Close();
}

TEST(PdfType3, AGlyphStartsWithItsWidthAndBoxCorners) {
  // The box's two corners, as the glyph space has them.
  TVESK_Type3CharProcs glyph(nullptr);
  glyph.FWidth = 600;
  glyph.bbox = TZqRect{0, -200, 500, 700};
  glyph.FPSCode = "0 0 m 500 0 l 500 700 l h f\n";
  glyph.WriteStart();
  EXPECT_EQ(glyph.Data(), "600 0 0 -200 500 700 d1 0 w 1 j 0 0 m 500 0 l 500 700 l h f\n");
  EXPECT_TRUE(glyph.Compressed);

  // Captured glyphs: the advance of the face at an em of 1000 and a box
  // around the outline in glyph space (y upwards).
  TType3Device d;
  TVESK_Type3* b = d.Select(u"Liberation Sans");
  d.Map(u"Ag ");
  const TVESK_Type3Element& e = *b->GetElement(0);
  const TVESK_Type3CharProcs& a = *e.CharsProcs[0].second;
  const TVESK_Type3CharProcs& g = *e.CharsProcs[1].second;
  const TVESK_Type3CharProcs& blank = *e.CharsProcs[2].second;
  EXPECT_EQ(a.FWidth, 667);
  EXPECT_EQ(g.FWidth, 556);
  EXPECT_NEAR(a.bbox.Top, 0, 2);       // on the baseline
  EXPECT_NEAR(a.bbox.Bottom, 688, 3);  // cap height
  EXPECT_NEAR(a.bbox.Left, 0, 10);
  EXPECT_GE(a.bbox.Right, 660);
  EXPECT_LT(g.bbox.Top, -150);  // the descender goes below the baseline
  EXPECT_NE(a.FPSCode.find(" c "), std::string::npos) << a.FPSCode;
  EXPECT_NE(a.FPSCode.find(" f\n"), std::string::npos) << a.FPSCode;
  // A blank has its width and nothing to draw.
  EXPECT_EQ(blank.FWidth, 278);
  EXPECT_EQ(blank.FPSCode, "");
  d.Close();
}

TEST(PdfType3, EachFontObjectMapsItsCodesToText) {
  TType3Device d;
  TVESK_Type3* b = d.Select(u"Garuda");
  // A character beyond the first plane is one glyph too, its low
  // surrogate given no code.
  const TType3Device::TMapped m = d.Map(u"A\u0E01\u0E49\u00E9\U0001D400");
  EXPECT_EQ(m.Codes, (std::vector<uint8_t>{33, 34, 0, 35, 36, 0}));
  TVESK_Type3Element& e = *b->GetElement(0);
  e.WriteStart();
  const std::string cmap = e.Data();
  // A cluster maps to its whole character sequence.
  EXPECT_NE(cmap.find("\r\n4 beginbfchar\r\n<21> <0041>\r\n<22> <0E010E49>\r\n<23> <00E9>\r\n"
                      "<24> <D835DC00>\r\nendbfchar\r\n"),
            std::string::npos)
      << cmap;
  EXPECT_EQ(cmap.rfind("/CIDInit /ProcSet findresource begin\r\n", 0), 0u) << cmap;
  EXPECT_NE(cmap.find("<00> <FF>\r\nendcodespacerange\r\n"), std::string::npos) << cmap;
  d.Close();
}

TEST(PdfType3, AFaceThatShowedNothingWritesNoFont) {
  TType3Device d;
  d.Select(u"Liberation Sans");
  d.Map(u"");
  const std::string pdf = d.Close();
  EXPECT_EQ(pdf.find("Type3"), std::string::npos);
  EXPECT_EQ(pdf.find("/Font"), std::string::npos);
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  const std::filesystem::path file = pdf_document_support::TempDir("type3none") / "none.pdf";
  pdf_document_support::WriteFile(file, pdf);
  ExpectPeersAccept(file);
  std::filesystem::remove_all(file.parent_path());
}

TEST(PdfType3, TextWithoutAdvancesIsPlacedByTheGlyphWidths) {
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  TType3Device d;
  d.Select(u"Liberation Sans");
  d.DCData()->fFontData.lfHeight = -40;
  d.TextOut(100, 100, "Hello Type3", nullptr);
  d.PSEndText();
  const std::string content(d.Buffer().View());
  // One string in the face's first object, no position per character.
  EXPECT_NE(content.find("Tf (!\"##$%&'\\(\"\\))Tj "), std::string::npos) << content;
  const std::filesystem::path file = pdf_document_support::TempDir("type3plain") / "plain.pdf";
  pdf_document_support::WriteFile(file, d.Close());
  ExpectPeersAccept(file);
  std::string out;
  ASSERT_EQ(RunTool("pdftotext " + Quote(file) + " -", &out), 0) << out;
  EXPECT_NE(out.find("Hello Type3"), std::string::npos) << out;
  std::filesystem::remove_all(file.parent_path());
}

// ---- Whole documents ----

// The fixtures are 800 x 600 pixels at 96 dpi: 600 x 450 points.
constexpr int kW = 800, kH = 600;

HFONT Font(const char16_t* face, int height, int weight = 400) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  for (size_t i = 0; face[i] != 0 && i < 31; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

void Show(HDC dc, int x, int y, const std::u16string& text) {
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  std::vector<int> dx(text.size(), 0);
  for (size_t i = 0; i < text.size(); ++i) {
    int w = 0;
    GetCharWidth32W(dc, text[i], text[i], &w);
    dx[i] = w;
  }
  ExtTextOutW(dc, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), dx.data());
}

// More than 66 distinct characters of one face, a bold face, and Thai
// syllables in a Thai face.
const std::u16string kLine1 = u"The quick brown fox jumps over the lazy dog";
const std::u16string kLine2 = u"PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS";
const std::u16string kLine3 = u"0123456789 (tax: 15%) & more!";
const std::u16string kBold = u"Bold words";
const std::u16string kThai = u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22 \u0E01\u0E49\u0E2D\u0E19 "
                             u"\u0E2A\u0E34\u0E49\u0E19";

std::vector<uint8_t> Type3Page() {
  return emf_fixtures::Record([](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    HFONT sans = Font(u"Liberation Sans", -24);
    HGDIOBJ old = SelectObject(dc, sans);
    Show(dc, 40, 60, kLine1);
    Show(dc, 40, 110, kLine2);
    Show(dc, 40, 160, kLine3);
    HFONT bold = Font(u"Liberation Serif", -24, 700);
    SelectObject(dc, bold);
    Show(dc, 40, 210, kBold);
    HFONT thai = Font(u"Garuda", -28);
    SelectObject(dc, thai);
    Show(dc, 40, 280, kThai);
    SelectObject(dc, old);
    for (HFONT f : {sans, bold, thai}) DeleteObject(f);
  });
}

std::filesystem::path WriteType3Document(const std::string& name, bool encrypted) {
  TDocDevice d;
  d.FCompressStreamMethod = zqCompressFlate;
  d.FFontMode = zqEmbedType3;
  if (encrypted) {
    d.FSecurity = zqp128bit;
    d.FUserPassword = u"user";
    d.FPermission = (1U << zqEncryptFile) | (1U << zqEnablePrinting) | (1U << zqEnableCopying);
  }
  EXPECT_TRUE(d.BeginDoc(kW, kH, 96, 0));
  const std::vector<uint8_t> emf = Type3Page();
  // Two pages of the same text: the second reuses every glyph.
  for (int page = 0; page < 2; ++page) {
    d.StartPage(kW, kH, 96, 96, 0);
    d.PlayMetafile(emf.data(), static_cast<int32_t>(emf.size()), 0, 0, kW, kH, 0, 0);
    d.EndPage();
  }
  d.EndDoc();
  const std::filesystem::path file = pdf_document_support::TempDir("type3") / name;
  pdf_document_support::WriteFile(file, d.Bytes());
  // Kept with the files on request: the page's metafile, a seed of the
  // content fuzzer.
  if (std::getenv("ZQ_KEEP_TYPE3_TEST_FILES") != nullptr)
    pdf_document_support::WriteFile(file.parent_path() / "type3_page.emf",
                                    std::string(emf.begin(), emf.end()));
  return file;
}

TEST(PdfType3Document, RendersAndReadsBackThroughItsUnicodeMaps) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdffonts");
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  ZQ_NEED_PEER_TOOL("mutool");
  const std::filesystem::path file = WriteType3Document("type3.pdf", false);
  ExpectPeersAccept(file);
  std::string out;
  EXPECT_EQ(RunTool("pdfinfo " + Quote(file), &out), 0) << out;
  EXPECT_NE(out.find("Pages:           2\n"), std::string::npos) << out;

  // Every face is a Type3 font; Liberation Sans has more than 66 glyphs,
  // so its second object is there too.
  ASSERT_EQ(RunTool("pdffonts " + Quote(file), &out), 0) << out;
  int type3 = 0, other = 0;
  for (size_t at = out.find('\n', out.find("-----")); at != std::string::npos;
       at = out.find('\n', at + 1)) {
    const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    if (line.empty()) continue;
    if (line.find("Type 3") != std::string::npos)
      ++type3;
    else
      ++other;
  }
  EXPECT_GE(type3, 4) << out;
  EXPECT_EQ(other, 0) << out;

  // The text comes back through the ToUnicode maps; a Thai syllable drawn
  // as one glyph gives back all of its characters.
  for (int page : {1, 2}) {
    const std::string p = std::to_string(page);
    ASSERT_EQ(RunTool("pdftotext -enc UTF-8 -f " + p + " -l " + p + " " + Quote(file) + " -", &out),
              0);
    for (const std::u16string& line : {kLine1, kLine2, kLine3, kBold, kThai})
      EXPECT_NE(out.find(Utf8Encode(line)), std::string::npos)
          << "page " << p << ": " << Utf8Encode(line) << "\n" << out;
  }

  // Both renderers draw what the drawing layer draws.
  const std::vector<uint8_t> emf = Type3Page();
  const TImage own = peer_render_support::RasterOf(emf, kW, kH, kW, kH);
  const std::filesystem::path base = file.parent_path() / "type3render";
  ASSERT_EQ(RunTool("pdftoppm -r 96 -f 2 -l 2 -singlefile " + Quote(file) + " " + Quote(base)),
            0);
  EXPECT_LT(peer_render_support::Mismatch(ReadPpm(base.string() + ".ppm"), own), 0.01);
  const std::filesystem::path mu = file.parent_path() / "type3mu.ppm";
  ASSERT_EQ(RunTool("mutool draw -q -r 96 -o " + Quote(mu) + " " + Quote(file) + " 2", &out), 0)
      << out;
  EXPECT_EQ(out.find("error"), std::string::npos) << out;
  EXPECT_LT(peer_render_support::Mismatch(ReadPpm(mu.string()), own), 0.01);
  if (std::getenv("ZQ_KEEP_TYPE3_TEST_FILES") == nullptr)
    std::filesystem::remove_all(file.parent_path());
}

TEST(PdfType3Document, EncryptedGlyphsAndMapsStayReadable) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("mutool");
  const std::filesystem::path file = WriteType3Document("type3enc.pdf", true);
  ExpectPeersAccept(file, "user");
  std::string out;
  ASSERT_EQ(RunTool("pdftotext -upw user -enc UTF-8 " + Quote(file) + " -", &out), 0) << out;
  EXPECT_NE(out.find(Utf8Encode(kLine2)), std::string::npos) << out;
  EXPECT_NE(out.find(Utf8Encode(kThai)), std::string::npos) << out;
  ASSERT_EQ(RunTool("mutool draw -q -p user -F txt -o - " + Quote(file) + " 1", &out), 0) << out;
  EXPECT_NE(out.find(Utf8Encode(kLine1)), std::string::npos) << out;
  if (std::getenv("ZQ_KEEP_TYPE3_TEST_FILES") == nullptr)
    std::filesystem::remove_all(file.parent_path());
}

}  // namespace pdf_type3_test
