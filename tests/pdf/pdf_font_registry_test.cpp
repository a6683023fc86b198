// The font registry of the shared resources: which font a request finds
// or makes, the font loaded from the drawing layer (names, metrics, widths,
// embedding, CID bookkeeping) and the font dictionaries written.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevFonts.h"
#include "pdf/ZqPDFDevTrueType.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "tests/pdf/pdf_document_support.h"

using pdf_document_support::ObjectText;
using pdf_document_support::RefAfter;
using pdf_document_support::TDocDevice;

namespace pdf_font_registry_test {

// A device with an open document and a page, in the given font mode.
struct TFontDevice : TDocDevice {
  explicit TFontDevice(TZqPDFFontMode Mode, TZqPDFCidFontMode Cid = zqCIDOff) {
    FFontMode = Mode;
    SetCidFontMode(Cid);
    EXPECT_TRUE(BeginDoc(612, 792, 72, 0));
    StartPage(612, 792, 72, 72, 0);
  }
  TZqPDFFont& Font(int32_t Nr) { return *Resource->FFont.at(static_cast<size_t>(Nr - 1)); }
  int32_t Add(const std::u16string& Face, uint8_t Style = 0, uint32_t CharSet = 0) {
    return Resource->AddFontName(Face, CharSet, 0, Style);
  }
  // Ends the page and the document; the written file.
  std::string Close() {
    PSCheckOutput();
    Buffer().Append("BT ET ");
    EndPage();
    EndDoc();
    return Bytes();
  }
};

// The glyph of a character in the font's parsed program.
int32_t GlyphOf(TZqPDFFont& f, char16_t c) { return f.ParsedFont()->CharToIndex(c); }

// The lines of an object's dictionary, without the frame.
std::vector<std::string> DictLines(const std::string& obj) {
  std::vector<std::string> lines;
  std::string cur;
  for (char ch : obj) {
    if (ch == '\r' || ch == '\n') {
      if (!cur.empty()) lines.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  std::vector<std::string> body;
  for (const std::string& l : lines)
    if (l != "<<" && l != ">>" && l.find(" 0 obj") == std::string::npos) body.push_back(l);
  return body;
}

TEST(PdfFontRegistry, RequestsFindTheirFontByFaceStyleAndCharacterSet) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar);
  const int32_t regular = d.Add(u"Arial");
  const int32_t bold = d.Add(u"Arial", 1);
  const int32_t italic = d.Add(u"Arial", 2);
  const int32_t boldItalic = d.Add(u"Arial", 3);
  EXPECT_EQ(std::vector<int32_t>({regular, bold, italic, boldItalic}),
            std::vector<int32_t>({1, 2, 3, 4}));
  EXPECT_EQ(d.Add(u"Arial", 1), bold);
  EXPECT_EQ(d.Resource->FCurrentFont, &d.Font(bold));
  EXPECT_EQ(d.Add(u"arial"), regular);
  EXPECT_EQ(d.Add(u"Arial CE"), regular);
  const std::vector<std::string> names = {"Arial", "Arial,Bold", "Arial,Italic",
                                          "Arial,BoldItalic"};
  for (int32_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(d.Font(i).FFontDescriptor->FFontName, names[static_cast<size_t>(i - 1)]);
    EXPECT_EQ(d.Font(i).Nr, i);
  }
  // The part in parentheses is cut.
  const int32_t times = d.Add(u"Times New Roman (Hebrew)");
  EXPECT_EQ(d.Font(times).WindowsFontName, u"Times New Roman");
  EXPECT_EQ(d.Font(times).FFontDescriptor->FFontName, "TimesNewRoman");
  // The spelling without blanks is its own font object over the same
  // program, found again under the name it was asked by.
  const int32_t joined = d.Add(u"TimesNewRoman");
  EXPECT_EQ(d.Font(joined).WindowsFontName, u"Times New Roman");
  EXPECT_EQ(d.Font(joined).OrgWindowsFontName, u"TimesNewRoman");
  EXPECT_EQ(d.Font(joined).FFontDescriptor->FFontStream, d.Font(times).FFontDescriptor->FFontStream);
  EXPECT_EQ(d.Add(u"TimesNewRoman"), joined);
  EXPECT_EQ(d.FDefaultCharFont, u"Arial");
  // Another character set is another font.
  EXPECT_EQ(d.Add(u"Arial", 0, 204), 7);
  d.Close();
}

TEST(PdfFontRegistry, ReplacementsAndTheStagesOfARequest) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar);
  d.FontReplace = {{u"Old Face", 1}, {u"Other", 0}};
  d.FontReplaceAs = {u"Courier New", u"Arial"};
  std::vector<std::pair<int32_t, std::u16string>> stages;
  d.FOnCheckFontMessage = [&](TZqPDFDevice*, int32_t stage, uint8_t, std::u16string& face) {
    stages.emplace_back(stage, face);
  };
  EXPECT_FALSE(d.Resource->FIsReference);
  const int32_t nr = d.Add(u"old face");
  // The first font that is not a base-14 font numbers the resources.
  EXPECT_TRUE(d.Resource->FIsReference);
  EXPECT_EQ(d.Font(nr).WindowsFontName, u"Arial");
  EXPECT_EQ(d.Font(nr).OrgWindowsFontName, u"old face");
  const std::vector<std::pair<int32_t, std::u16string>> expected = {
      {0, u"old face"}, {1, u"Arial"}, {2, u"Arial"}};
  EXPECT_EQ(stages, expected);
  EXPECT_EQ(d.Add(u"Old Face"), nr);
  // "System" and the symbol faces.
  EXPECT_EQ(d.Font(d.Add(u"System")).WindowsFontName, u"Arial");
  EXPECT_EQ(d.Font(d.Add(u"wingdings")).CharSet, 2u);
  d.Close();
}

TEST(PdfFontRegistry, BaseFourteenNames) {
  struct Case {
    std::u16string face;
    uint8_t style;
    std::string base;
  };
  const Case cases[] = {
      {u"Courier New", 3, "Courier-BoldOblique"}, {u"Courier New", 0, "Courier"},
      {u"Arial", 0, "Helvetica"},                 {u"Arial", 2, "Helvetica-Oblique"},
      {u"Times New Roman", 0, "Times-Roman"},     {u"Times New Roman", 3, "Times-BoldItalic"},
      {u"Symbol", 0, "Symbol"},                   {u"Wingdings", 0, "ZapfDingbats"},
  };
  TFontDevice d(zqUseBase14Type1Fonts);
  for (const Case& c : cases) {
    // Base-14 fonts leave the resource dictionary's number to others.
    EXPECT_FALSE(d.Resource->FIsReference);
    const int32_t nr = d.Add(c.face, c.style);
    TZqPDFFont& f = d.Font(nr);
    EXPECT_TRUE(f.FIsBase14Font);
    EXPECT_EQ(f.FFontDescriptor, nullptr);
    EXPECT_EQ(f.Value, "Type/Font/Subtype/Type1/BaseFont/" + c.base + "\n/Encoding/WinAnsiEncoding")
        << c.base;
  }
  const std::string pdf = d.Close();
  EXPECT_NE(pdf.find("/Type/Font/Subtype/Type1/BaseFont/Courier-BoldOblique"), std::string::npos);
  EXPECT_EQ(pdf.find("/FontDescriptor"), std::string::npos);
  EXPECT_EQ(pdf.find("/Widths"), std::string::npos);
}

TEST(PdfFontRegistry, SimpleEmbeddedSubsetDictionaryHasOneEntryPerLine) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar);
  const int32_t nr = d.Add(u"Arial", 1);
  TZqPDFFont& f = d.Font(nr);
  ASSERT_NE(f.ParsedFont(), nullptr);
  const std::u16string text = u"Hello";
  f.UsedCharsW(text.data(), static_cast<int32_t>(text.size()), {});
  const int32_t first = f.FFirstChar, last = f.FLastChar;
  ASSERT_LE(first, last);
  ASSERT_NE(f.FWidth, nullptr);
  // One number per code and the average width after them.
  EXPECT_EQ(f.FWidth->Count(), last - first + 2);
  const uint32_t fontObj = f.AsReferenceNr();
  const std::string pdf = d.Close();
  const std::vector<std::string> lines = DictLines(ObjectText(pdf, fontObj));
  ASSERT_EQ(lines.size(), 8u) << ObjectText(pdf, fontObj);
  EXPECT_EQ(lines[0], "/Type/Font");
  EXPECT_EQ(lines[1], "/Subtype/TrueType");
  EXPECT_EQ(lines[2], "/BaseFont/OSTREV+Arial,Bold");
  EXPECT_EQ(lines[3].rfind("/Encoding ", 0), 0u);
  EXPECT_EQ(lines[4], "/FirstChar " + std::to_string(first));
  EXPECT_EQ(lines[5], "/LastChar " + std::to_string(last));
  EXPECT_EQ(lines[6].rfind("/Widths ", 0), 0u);
  EXPECT_EQ(lines[7].rfind("/FontDescriptor ", 0), 0u);

  // The written widths: exactly one per code, the first that of FirstChar.
  const std::string widths = ObjectText(pdf, RefAfter(ObjectText(pdf, fontObj), "/Widths"));
  const size_t open = widths.find('['), close = widths.find(']');
  ASSERT_NE(open, std::string::npos);
  std::vector<int32_t> numbers;
  for (size_t i = open + 1; i < close;) {
    while (i < close && (widths[i] == ' ' || widths[i] == '\n')) ++i;
    if (i >= close) break;
    numbers.push_back(std::stoi(widths.substr(i)));
    while (i < close && widths[i] != ' ' && widths[i] != '\n') ++i;
  }
  ASSERT_EQ(static_cast<int32_t>(numbers.size()), last - first + 1);
  LOGFONTW lf{};
  lf.lfHeight = -1000;
  lf.lfWeight = FW_BOLD;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 6);
  HFONT hf = CreateFontIndirectW(&lf);
  int32_t w = 0;
  ASSERT_TRUE(GetCharWidthA(*hf, static_cast<uint32_t>(first), static_cast<uint32_t>(first), &w));
  EXPECT_EQ(numbers.front(), w);
  DeleteObject(hf);

  // The descriptor refers to the program.
  const std::string desc = ObjectText(pdf, RefAfter(ObjectText(pdf, fontObj), "/FontDescriptor"));
  EXPECT_NE(desc.find("/FontName/OSTREV+Arial,Bold"), std::string::npos);
  EXPECT_NE(desc.find("/FontFile2 "), std::string::npos);
  EXPECT_NE(desc.find("/Flags 32"), std::string::npos);
}

// A simple font that shows only blanks carries its program too (a file
// that lists a face without it is refused by archival checks).
TEST(PdfFontRegistry, ASimpleFontShowingOnlyBlanksIsEmbedded) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar);
  TZqPDFFont& f = d.Font(d.Add(u"Arial"));
  const std::u16string blanks = u"  \t";
  f.UsedCharsW(blanks.data(), 3, {});
  const uint32_t fontObj = f.AsReferenceNr();
  const std::string pdf = d.Close();
  const std::string font = ObjectText(pdf, fontObj);
  EXPECT_NE(font.find("/BaseFont/OSTREV+Arial\n"), std::string::npos) << font;
  const std::string desc = ObjectText(pdf, RefAfter(font, "/FontDescriptor"));
  EXPECT_NE(desc.find("/FontFile2"), std::string::npos) << desc;
  EXPECT_NE(pdf.find("/Length1"), std::string::npos);
}

TEST(PdfFontRegistry, FontsOfOneNameAndCodePageShareTheirProgram) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar);
  TZqPDFFont& a = d.Font(d.Add(u"Arial", 0, 0));
  TZqPDFFont& b = d.Font(d.Add(u"Arial", 0, 1));
  TZqPDFFont& c = d.Font(d.Add(u"Arial", 0, 204));
  ASSERT_NE(&a, &b);
  EXPECT_EQ(a.FFontDescriptor->FFontStream, b.FFontDescriptor->FFontStream);
  EXPECT_NE(a.FFontDescriptor->FFontStream, c.FFontDescriptor->FFontStream);
  EXPECT_EQ(d.FEmbeddedFontData.size(), 2u);
  const std::u16string t = u"Ab";
  a.UsedCharsW(t.data(), 2, {});
  b.UsedCharsW(t.data(), 2, {});
  const std::string pdf = d.Close();
  // One program for both.
  size_t programs = 0;
  for (size_t at = pdf.find("/Length1"); at != std::string::npos; at = pdf.find("/Length1", at + 1))
    ++programs;
  EXPECT_EQ(programs, 1u);
  EXPECT_EQ(d.FEmbeddedFontData.size(), 0u);
}

TEST(PdfFontRegistry, SymbolFacesUseTheirCodesAsGlyphPositions) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar);
  TZqPDFFont& f = d.Font(d.Add(u"Symbol"));
  EXPECT_EQ(f.CharSet, 2u);
  EXPECT_EQ(f.FFontDescriptor->FFlags, 6);
  // The widths cover the printable codes.
  EXPECT_LE(f.FFirstChar, 32);
  EXPECT_EQ(f.FLastChar, 255);
  EXPECT_EQ(d.Resource->EncodingString(&f, 2), "/WinAnsiEncoding");
  // The code 0x61 takes the glyph of the symbol position, not of "a".
  HDC dc = d.FWorkDC;
  LOGFONTW lf{};
  lf.lfHeight = -1000;
  lf.lfCharSet = SYMBOL_CHARSET;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Symbol", 7);
  HFONT hf = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, hf);
  const char16_t code = 0x61;
  uint16_t g = 0;
  GetGlyphIndicesW(dc, &code, 1, &g, GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc, old);
  DeleteObject(hf);
  EXPECT_EQ(f.FFontDescriptor->FCharToIndex[0x61], g);
  EXPECT_NE(g, 0);
  d.Close();
}

TEST(PdfFontRegistry, IncludedAndExcludedFacesDecideEmbedding) {
  struct Case {
    std::vector<std::u16string> included, excluded;
    bool arialEmbedded, timesEmbedded;
  };
  const Case cases[] = {
      {{}, {}, true, true},
      {{u"Arial"}, {}, true, false},
      {{u" "}, {u"Times New Roman"}, true, false},
      {{}, {u"Arial-Bold"}, false, true},
  };
  for (const Case& c : cases) {
    TFontDevice d(zqEmbedSubsetTrueType_UsedChar);
    d.IncludedFonts = c.included;
    d.ExcludedFonts = c.excluded;
    EXPECT_EQ(d.Font(d.Add(u"Arial", 1)).FFontDescriptor->FEmbedded, c.arialEmbedded);
    EXPECT_EQ(d.Font(d.Add(u"Times New Roman", 1)).FFontDescriptor->FEmbedded, c.timesEmbedded);
    d.Close();
  }
  // A CID font is embedded whatever the lists say.
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar, zqCIDCompressed);
  d.IncludedFonts = {u"Arial"};
  EXPECT_TRUE(d.Font(d.Add(u"Times New Roman")).FFontDescriptor->FEmbedded);
  d.Close();
}

TEST(PdfFontRegistry, CompressedCIDsFollowFirstUseAndOneGlyphKeepsOneCID) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar, zqCIDCompressed);
  TZqPDFFont& f = d.Font(d.Add(u"Arial"));
  ASSERT_EQ(f.FFontDescriptor->FIsCIDFont, 3);
  EXPECT_TRUE(d.Resource->FAddedUniFont);
  int32_t w = 0;
  EXPECT_EQ(f.UsedCharGID(u'A', GlyphOf(f, u'A'), w), 1);
  EXPECT_GT(w, 0);
  EXPECT_EQ(f.UsedCharGID(u'B', GlyphOf(f, u'B'), w), 2);
  EXPECT_EQ(f.UsedCharGID(u'A', GlyphOf(f, u'A'), w), 1);
  // Another code drawn with a glyph that has a CID gets that CID.
  EXPECT_EQ(f.UsedCharGID(u'\uE000', GlyphOf(f, u'A'), w), 1);
  // Glyphs marked used without a CID (the omega also marks the ohm sign's
  // glyph; a whole character set may be marked) get new CIDs, never the
  // last one handed out.
  const std::u16string omegaText = u"\u03A9";
  f.UsedCharsW(omegaText.data(), 1, {});
  const int32_t ohm = GlyphOf(f, u'\u2126');
  ASSERT_TRUE(f.ParsedFont()->GlyphUsed[static_cast<size_t>(ohm)]);
  EXPECT_EQ(f.UsedCharGID(u'\u2126', ohm, w), 3);
  EXPECT_EQ(f.UsedCharGID(u'\u03A9', GlyphOf(f, u'\u03A9'), w), ohm == GlyphOf(f, u'\u03A9') ? 3 : 4);
  const int32_t before = f.FWArray->LastGID;
  const int32_t z = GlyphOf(f, u'z');
  f.ParsedFont()->GlyphUsed[static_cast<size_t>(z)] = true;
  EXPECT_EQ(f.UsedCharGID(u'z', z, w), before + 1);
  EXPECT_EQ(f.ParsedFont()->GlyphIndex[static_cast<size_t>(z)], before + 1);
  // A glyph number outside the font is drawn as the missing glyph.
  EXPECT_EQ(f.UsedCharGID(u'\uE001', 70000, w), before + 2);
  EXPECT_EQ(f.UsedCharGID(u'\uE002', 0, w), before + 2);
  EXPECT_EQ(f.FWArray->LastGID, before + 2);
  d.Close();
}

TEST(PdfFontRegistry, UnicodeCIDsAreTheGlyphNumbers) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar, zqCIDUnicode);
  TZqPDFFont& f = d.Font(d.Add(u"Arial"));
  ASSERT_EQ(f.FFontDescriptor->FIsCIDFont, 1);
  int32_t w = 0;
  const int32_t g = GlyphOf(f, u'K');
  EXPECT_EQ(f.UsedCharGID(u'K', g, w), g);
  EXPECT_EQ(f.ParsedFont()->GlyphIndex[static_cast<size_t>(g)], g);
  // The width comes from the program: the advance in thousandths.
  const TZQ_TTF_CMAP& ttf = *f.ParsedFont();
  EXPECT_EQ(w, static_cast<int32_t>(std::lround(ttf.GlyphWidth[static_cast<size_t>(g)] * 1000.0 /
                                                ttf.ttf_unitsPerEm)));
  const std::string pdf = d.Close();
  EXPECT_NE(pdf.find("/CIDToGIDMap "), std::string::npos);
}

TEST(PdfFontRegistry, CIDSetBits) {
  std::vector<bool> used(10, false);
  used[0] = used[9] = true;
  EXPECT_EQ(ZqCIDSetBytes(used), std::string("\x80\x40", 2));
  EXPECT_EQ(ZqCIDSetBytes(std::vector<bool>(5, false)), "");
  EXPECT_EQ(ZqCIDSetBytes({true, true, true}), "\xE0");
}

// A face that shows only blanks is still the face of that text: its
// program goes in with the blank's glyph. A face that no content names
// (measured, never shown) is not in the file at all, and the numbers it
// had reserved are free entries.
TEST(PdfFontRegistry, AFontShowingOnlyBlanksIsEmbeddedAndAnUnnamedOneLeftOut) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar, zqCIDCompressed);
  TZqPDFFont& shown = d.Font(d.Add(u"Arial"));
  int32_t w = 0;
  EXPECT_EQ(shown.UsedCharGID(u' ', GlyphOf(shown, u' '), w), 1);
  const uint32_t shownObj = shown.AsReferenceNr();
  TZqPDFFont& measured = d.Font(d.Add(u"Times New Roman"));
  EXPECT_EQ(measured.UsedCharGID(u'x', GlyphOf(measured, u'x'), w), 1);
  measured.FMeasuredOnly = true;
  const uint32_t measuredObj = measured.AsReferenceNr();
  const std::string pdf = d.Close();
  EXPECT_NE(ObjectText(pdf, shownObj).find("/Subtype/Type0"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("/CIDFontType2"), std::string::npos);
  EXPECT_NE(pdf.find("/FontFile2"), std::string::npos);
  EXPECT_EQ(pdf.find("/Helvetica"), std::string::npos);
  EXPECT_EQ(ObjectText(pdf, measuredObj), "");
  EXPECT_EQ(pdf.find("Times"), std::string::npos);
  const auto dir = pdf_document_support::TempDir("fontstub");
  pdf_document_support::WriteFile(dir / "stub.pdf", pdf);
  ZQ_NEED_PEER_TOOL("qpdf");
  std::string out;
  EXPECT_EQ(content_support::RunTool("qpdf --check " + (dir / "stub.pdf").string(), &out), 0)
      << out;
}

TEST(PdfFontRegistry, AFaceThatIsRefusedIsReplacedByArial) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar);
  std::vector<std::pair<std::u16string, std::u16string>> seen;
  d.FOnEmbedFontError = [&](TZqPDFDevice*, const std::u16string& asked, uint8_t,
                            const std::u16string& found) {
    seen.emplace_back(asked, found);
    if (asked == u"No Such Face Here") throw Exception("refused");
  };
  std::vector<int32_t> stages;
  d.FOnCheckFontMessage = [&](TZqPDFDevice*, int32_t stage, uint8_t, std::u16string&) {
    stages.push_back(stage);
  };
  const int32_t nr = d.Add(u"No Such Face Here");
  TZqPDFFont& f = d.Font(nr);
  EXPECT_EQ(f.WindowsFontName, u"Arial");
  EXPECT_EQ(f.ReplacementName, u"No Such Face Here");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].second, u"No Such Face Here");
  EXPECT_EQ(stages, std::vector<int32_t>({0, 3}));
  ASSERT_EQ(d.Count(5), 1);
  EXPECT_EQ(d.Texts.back(), "internal error No Such Face Here has been replaced with \"Arial\"");
  // The failed face finds the same font again.
  EXPECT_EQ(d.Add(u"No Such Face Here"), nr);

  // A face the event lets through is used as the drawing layer found it.
  const int32_t other = d.Add(u"Another Missing Face");
  EXPECT_NE(d.Font(other).WindowsFontName, u"Another Missing Face");
  EXPECT_EQ(d.Font(other).OrgWindowsFontName, u"Another Missing Face");
  EXPECT_EQ(d.Add(u"Another Missing Face"), other);

  // Nothing at all can be loaded: the request fails after message 5.
  d.FOnEmbedFontError = [](TZqPDFDevice*, const std::u16string&, uint8_t,
                           const std::u16string&) { throw Exception("refused"); };
  d.FOnCheckFontMessage = [](TZqPDFDevice*, int32_t stage, uint8_t, std::u16string& face) {
    if (stage == 3) face = u"Yet Another Face";
  };
  EXPECT_THROW(d.Add(u"Third Missing Face"), Exception);
  EXPECT_EQ(d.Texts.back(), "internal error Third Missing Face replacement was not possibel!");
  d.Close();
}

TEST(PdfFontRegistry, PredefinedCJKFontsAreNeverEmbedded) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar);
  TZqPDFFont& f = d.Font(d.Add(u"WenQuanYi Micro Hei", 1, 128));
  EXPECT_EQ(f.IsAsianFont, 1);
  EXPECT_FALSE(f.FFontDescriptor->FEmbedded);
  EXPECT_EQ(f.Value,
            "Type/Font\n/Subtype/Type0\n/BaseFont/HeiseiMin-W3-Bold\n/Encoding /90msp-RKSJ-H\n"
            "/DescendantFonts[" +
                f.FFontDescriptor->FAsianDesc->AsReferenceString() + "]\n");
  const uint32_t fontObj = f.AsReferenceNr();
  const std::string pdf = d.Close();
  const std::string font = ObjectText(pdf, fontObj);
  EXPECT_EQ(font.find("/Widths"), std::string::npos);
  EXPECT_EQ(font.find("/FontDescriptor"), std::string::npos);
  const std::string cid =
      ObjectText(pdf, RefAfter(ObjectText(pdf, RefAfter(font, "/DescendantFonts")), "/CIDSystemInfo"));
  EXPECT_NE(cid.find("/Registry <41646f6265> /Ordering <4a6170616e31> /Supplement 2"),
            std::string::npos)
      << cid;
}

TEST(PdfFontRegistry, MeasuringUsesTheProgramOrTheWidths) {
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar);
  TZqPDFFont& embedded = d.Font(d.Add(u"Arial"));
  d.FFontMode = zqUseTrueTypeFonts;
  TZqPDFFont& plain = d.Font(d.Add(u"Arial", 1));
  ASSERT_NE(embedded.ParsedFont(), nullptr);
  ASSERT_EQ(plain.ParsedFont(), nullptr);
  LOGFONTW lf{};
  lf.lfHeight = -1000;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 6);
  HFONT regular = CreateFontIndirectW(&lf);
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectW(&lf);
  const std::u16string text = u"Hello World";
  const std::string bytes = "Hello World";
  const int32_t n = static_cast<int32_t>(text.size());
  // Widths in thousandths of the em, at size 1000 equal to the layer's.
  EXPECT_NEAR(static_cast<double>(embedded.TextWidthW(text.data(), n, 1000)), regular->TextWidth(text), n);
  EXPECT_NEAR(static_cast<double>(embedded.TextWidth(bytes.data(), n, 1000)), regular->TextWidth(text), n);
  EXPECT_EQ(static_cast<double>(plain.TextWidth(bytes.data(), n, 1000)), bold->TextWidth(text));
  std::vector<int32_t> widths;
  EXPECT_TRUE(plain.TextWidthArray(bytes.data(), n, 2, widths, 1000));
  ASSERT_EQ(widths.size(), text.size());
  EXPECT_EQ(widths[0], 2 * bold->CharWidth(u'H'));
  d.SPACE_NO_WIDTH = true;
  EXPECT_EQ(static_cast<double>(plain.TextWidthW(text.data(), n, 1000)),
            bold->TextWidth(text) - bold->CharWidth(u' '));
  DeleteObject(regular);
  DeleteObject(bold);
  d.Close();
}

TEST(PdfFontRegistry, AFaceWithCFFOutlinesIsEmbeddedAsAnOpenTypeProgramUnderItsGlyphNumbers) {
  // The URW faces (fonts-urw-base35) have CFF outlines: a CID font of
  // them is a CIDFontType0 whose CIDs are the glyph numbers, with the
  // OpenType file cut to the glyphs used as /FontFile3.
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar, zqCIDCompressed);
  TZqPDFFont& f = d.Font(d.Add(u"Nimbus Sans"));
  ASSERT_EQ(f.WindowsFontName, u"Nimbus Sans");
  ASSERT_EQ(f.FFontDescriptor->FIsCIDFont, 3);
  ASSERT_NE(f.ParsedFont(), nullptr);
  ASSERT_NE(f.FFontDescriptor->FFontStream, nullptr);
  EXPECT_TRUE(f.FFontDescriptor->FFontStream->FIsCFF);
  EXPECT_EQ(d.Count(12), 0);
  EXPECT_TRUE(d.Resource->FAddedUniFont);
  int32_t w = 0;
  const int32_t n = GlyphOf(f, u'N');
  EXPECT_EQ(f.UsedCharGID(u'N', n, w), n);
  EXPECT_EQ(f.UsedCharGID(u's', GlyphOf(f, u's'), w), GlyphOf(f, u's'));
  EXPECT_GT(w, 0);
  const uint32_t fontObj = f.AsReferenceNr();
  const std::string pdf = d.Close();
  const std::string font = ObjectText(pdf, fontObj);
  EXPECT_NE(font.find("/BaseFont/OSTREV+NimbusSans\n"), std::string::npos) << font;
  const std::string descendant = ObjectText(pdf, RefAfter(font, "/DescendantFonts["));
  EXPECT_NE(descendant.find("/Subtype/CIDFontType0\n"), std::string::npos) << descendant;
  EXPECT_EQ(descendant.find("/CIDToGIDMap"), std::string::npos) << descendant;
  const std::string desc = ObjectText(pdf, RefAfter(descendant, "/FontDescriptor"));
  EXPECT_EQ(desc.find("/FontFile2"), std::string::npos) << desc;
  const std::string program = ObjectText(pdf, RefAfter(desc, "/FontFile3"));
  EXPECT_NE(program.find("/Subtype/OpenType"), std::string::npos) << program.substr(0, 200);
  EXPECT_EQ(program.find("/Length1"), std::string::npos) << program.substr(0, 200);
}

TEST(PdfFontRegistry, ASimpleFontWithCFFOutlinesIsWrittenWithoutItsProgram) {
  // A simple font has no way to carry CFF outlines under its codes: it
  // keeps its widths and is not embedded.
  TFontDevice d(zqEmbedSubsetTrueType_UsedChar);
  TZqPDFFont& f = d.Font(d.Add(u"Nimbus Sans"));
  ASSERT_EQ(f.WindowsFontName, u"Nimbus Sans");
  EXPECT_EQ(f.FFontDescriptor->FIsCIDFont, 0);
  EXPECT_EQ(f.FWArray, nullptr);
  ASSERT_NE(f.FWidth, nullptr);
  EXPECT_FALSE(d.Resource->FAddedUniFont);
  const std::string text = "Nimbus";
  f.UsedChars(text.data(), 6, {});
  const uint32_t fontObj = f.AsReferenceNr();
  const std::string pdf = d.Close();
  const std::string font = ObjectText(pdf, fontObj);
  EXPECT_NE(font.find("/Subtype/TrueType"), std::string::npos) << font;
  EXPECT_NE(font.find("/BaseFont/NimbusSans\n"), std::string::npos) << font;
  EXPECT_EQ(ObjectText(pdf, RefAfter(font, "/FontDescriptor")).find("/FontFile"), std::string::npos);
}

TEST(PdfFontRegistry, PDFAEmbedsSubsetsAndWritesToUnicodeMaps) {
  TDocDevice d;
  d.FFontMode = zqUseTrueTypeFonts;
  d.SetPDFAMode(zqdfaLevelB);
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  TZqPDFFont& f = *d.Resource->FFont.at(static_cast<size_t>(d.Resource->AddFontName(u"Arial", 0, 0, 0) - 1));
  EXPECT_EQ(d.FFontMode, zqEmbedSubsetTrueType_UsedChar);
  EXPECT_TRUE(f.FFontDescriptor->FEmbedded);
  ASSERT_NE(f.FCMap, nullptr);
  EXPECT_NE(f.Value.find("/ToUnicode "), std::string::npos);
  d.EndPage();
  d.EndDoc();
}

}  // namespace pdf_font_registry_test
