// The PDF device's answers to the content device: the text state operators
// it writes before a piece of text, its pattern brushes and colour spaces,
// its font queries and the bookkeeping of used characters and glyphs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevFonts.h"
#include "pdf/ZqPDFDevTrueType.h"
#include "platform/gdi/fonts.h"
#include "tests/pdf/pdf_document_support.h"

using content_support::RunTool;
using pdf_document_support::TDocDevice;

namespace pdf_text_state_test {

// A device with an open document and page whose DC state holds a font.
struct TTextDevice : TDocDevice {
  explicit TTextDevice(TZqPDFFontMode Mode = zqEmbedSubsetTrueType_UsedChar,
                       TZqPDFCidFontMode Cid = zqCIDOff) {
    FFontMode = Mode;
    SetCidFontMode(Cid);
    EXPECT_TRUE(BeginDoc(612, 792, 72, 0));
    StartPage(612, 792, 72, 72, 0);
    PSCheckOutput();
    SetFont(u"Arial");
  }
  void SetFont(const std::u16string& face, int32_t weight = 400, bool italic = false,
               uint8_t charset = 0) {
    TZqDCStackVar& dc = *DCData();
    dc.faFontName = face;
    dc.fFontData.lfWeight = weight;
    dc.fFontData.lfItalic = italic ? 1 : 0;
    dc.fFontData.lfCharSet = charset;
    dc.bIsBoldFont = true;
  }
  // The operators one call writes.
  std::string Attributes(float height) {
    const int32_t before = Buffer().Pos();
    PSWriteTextAttributes(&Buffer(), height);
    return std::string(Buffer().View().substr(static_cast<size_t>(before)));
  }
  TZqPDFFont* Current() { return Resource->FCurrentFont; }
  std::string Close() {
    Buffer().Append("BT ET ");
    EndPage();
    EndDoc();
    return Bytes();
  }
};

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(PdfTextState, TheFontIsWrittenOnlyWhenItChanges) {
  TTextDevice d;
  const std::string first = d.Attributes(12);
  EXPECT_EQ(first.rfind("/F1 12 Tf ", 0), 0u) << first;
  // The first piece also writes its rise and colour.
  EXPECT_NE(first.find("0 Ts "), std::string::npos) << first;
  EXPECT_NE(first.find(" 0 g "), std::string::npos) << first;
  // Same font, size and colour: nothing at all.
  EXPECT_EQ(d.Attributes(12), "");
  // Another size, face, weight or colour writes what changed.
  EXPECT_EQ(d.Attributes(14), "/F1 14 Tf ");
  d.DCData()->fTextColor = 0x0000FF;
  EXPECT_EQ(d.Attributes(14), "1 0 0 rg ");
  d.SetFont(u"Times New Roman");
  EXPECT_EQ(d.Attributes(14), "/F2 14 Tf ");
  d.SetFont(u"TIMES NEW ROMAN");
  EXPECT_EQ(d.Attributes(14), "") << "faces compare without case";
  d.SetFont(u"Times New Roman", 400, true);
  EXPECT_EQ(d.Attributes(14), "/F3 14 Tf ");
  EXPECT_EQ(d.Current()->Style, 2);
  // A negative height is written as a tiny size.
  EXPECT_EQ(d.Attributes(-5), "/F3 0.0001 Tf ");
  // Everything again after the device was told so.
  d.FNextTimeWriteAllTextAttr = true;
  const std::string again = d.Attributes(-5);
  EXPECT_EQ(again.rfind("/F3 0.0001 Tf ", 0), 0u) << again;
  EXPECT_NE(again.find("1 0 0 rg "), std::string::npos) << again;
  EXPECT_EQ(d.Attributes(-5), "");
  d.Close();
}

TEST(PdfTextState, SelectionWithoutBufferWritesNothingAndKeepsTheFontPending) {
  TTextDevice d;
  EXPECT_EQ(d.Attributes(12).rfind("/F1 12 Tf ", 0), 0u);
  d.SetFont(u"Courier New");
  const int32_t before = d.Buffer().Pos();
  d.PSWriteTextAttributes(nullptr, 0);
  EXPECT_EQ(d.Buffer().Pos(), before);
  EXPECT_EQ(d.FCurrFontNr, 2);
  EXPECT_EQ(d.Current()->WindowsFontName, u"Courier New");
  EXPECT_EQ(d.FCurrType3Font, nullptr);
  // The selection alone wrote no font: the next piece does.
  EXPECT_EQ(d.Attributes(12), "/F2 12 Tf ");
  d.Close();
}

TEST(PdfTextState, ARestoredStateBringsBackItsFontForMeasuring) {
  TTextDevice d;
  d.Attributes(12);
  TZqPDFFont* arial = d.Current();
  d.PushWrittenData();
  d.SetFont(u"Courier New");
  d.Attributes(12);
  EXPECT_NE(d.Current(), arial);
  // The output's Q brings back Arial; the same wanted font writes nothing
  // and the queries and glyph records go to Arial again.
  d.PopWrittenData();
  d.SetFont(u"Arial");
  EXPECT_EQ(d.Attributes(12), "");
  EXPECT_EQ(d.Current(), arial);
  EXPECT_EQ(d.FCurrFontNr, 1);
  d.Close();
}

TEST(PdfTextState, BoldIsARealFaceOrAStrokeOfTheTextColour) {
  struct Case {
    const char* name;
    bool faceHasBold;
    bool simulateAlways;
    bool noAutoSimulation;
    bool simulated;
  };
  const Case cases[] = {
      {"face has bold", true, false, false, false},
      {"face lacks bold", false, false, false, true},
      {"simulation asked for", true, true, false, true},
      {"simulation switched off", false, false, true, false},
  };
  for (const Case& c : cases) {
    TTextDevice d;
    if (c.simulateAlways) {
      TZqDevModes m = d.DeviceModes();
      m.Include(zqSimulateBoldFonts);
      d.SetDeviceModes(m);
    }
    if (c.noAutoSimulation) {
      TVESKOptions o = d.Options();
      o.Include(zqDisableAutoBoldSimulation);
      d.SetOptions(o);
    }
    d.SetFont(u"Arial", 700);
    d.DCData()->bIsBoldFont = c.faceHasBold;
    d.DCData()->fTextColor = 0x00FF00;
    const std::string out = d.Attributes(20);
    if (c.simulated) {
      EXPECT_EQ(d.Current()->Style, 0) << c.name;
      EXPECT_EQ(out, "/F1 20 Tf 0 J 0 j 0 1 0 RG 1 w [] 0 d 2 Tr 0 Ts 0 1 0 rg ") << c.name;
      // Back to plain text: filled again.
      d.SetFont(u"Arial", 400);
      EXPECT_EQ(d.Attributes(20), "/F1 20 Tf 0 Tr ") << c.name;
    } else {
      EXPECT_EQ(d.Current()->Style, 1) << c.name;
      EXPECT_EQ(out.find("Tr"), std::string::npos) << c.name << ": " << out;
    }
    d.Close();
  }
}

TEST(PdfTextState, AColourChangeOfSimulatedBoldChangesItsStroke) {
  TTextDevice d;
  d.SetFont(u"Arial", 700);
  d.DCData()->bIsBoldFont = false;
  d.Attributes(10);
  d.DCData()->fTextColor = 0x0000FF;
  EXPECT_EQ(d.Attributes(10), "/F1 10 Tf 0 J 0 j 1 0 0 RG 0.5 w [] 0 d 2 Tr 1 0 0 rg ");
  d.Close();
}

TEST(PdfTextState, OutlineAndHollowText) {
  TTextDevice d;
  d.Attributes(40);
  // Outline text: the glyphs are filled and stroked in the outline colour.
  d.DCData()->fTextIsOutline = true;
  d.DCData()->fOutlineColor = 0xFF0000;
  EXPECT_EQ(d.Attributes(40), "/F1 40 Tf 0 J 0 j 0 0 1 RG 1 w [] 0 d 2 Tr ");
  EXPECT_TRUE(d.DCData()->fTextOutlineUsed);
  EXPECT_EQ(d.Attributes(40), "") << "the stroking mode stays";
  d.DCData()->fTextIsOutline = false;
  EXPECT_EQ(d.Attributes(40), "/F1 40 Tf 0 Tr ");
  // Hollow text: stroked only.
  d.DCData()->fOutline = true;
  EXPECT_EQ(d.Attributes(40), "1 Tr ");
  d.DCData()->fOutline = false;
  EXPECT_EQ(d.Attributes(40), "0 Tr ");
  // Text inside an open path is stroked as outline text.
  d.fPathLevel = 1;
  EXPECT_EQ(d.Attributes(40), "/F1 40 Tf 0 J 0 j 1 w [] 0 d 2 Tr ");
  d.fPathLevel = 0;
  d.Close();
}

TEST(PdfTextState, RiseSpacingAndScaling) {
  TTextDevice d;
  d.Attributes(12);
  d.DCData()->fFontSuperscript = true;
  EXPECT_EQ(d.Attributes(12), "6 Ts ");
  d.DCData()->fFontSuperscript = false;
  d.DCData()->fFontSubscript = true;
  EXPECT_EQ(d.Attributes(12), "-4 Ts ");
  d.DCData()->fFontSubscript = false;
  EXPECT_EQ(d.Attributes(12), "0 Ts ");
  // Spacing is written when it differs by a thousandth or more.
  d.DCData()->fCharSpacing = 0.0004F;
  EXPECT_EQ(d.Attributes(12), "");
  d.DCData()->fCharSpacing = 0.002F;
  EXPECT_EQ(d.Attributes(12), "0.002 Tc ");
  d.DCData()->fCharSpacing = 0;
  EXPECT_EQ(d.Attributes(12), "0 Tc ");
  d.DCData()->fWordSpacing = 1.5F;
  EXPECT_EQ(d.Attributes(12), "1.5 Tw ");
  EXPECT_EQ(d.Attributes(12), "");
  // Horizontal scaling: the state's, times the export's factor.
  d.DCData()->fTextScaling = 0.8F;
  EXPECT_EQ(d.Attributes(12), "80 Tz ");
  d.FontWidthMult = 0.5F;
  EXPECT_EQ(d.Attributes(12), "40 Tz ");
  d.DCData()->fTextScaling = 0;
  EXPECT_EQ(d.Attributes(12), "100 Tz ");
  EXPECT_EQ(d.Attributes(12), "");
  d.Close();
}

TEST(PdfTextState, HatchedAndImageBrushesShareTheirPatterns) {
  TTextDevice d;
  TZqPDFDeviceWorkBuffer& b = d.Buffer();
  auto select = [&](int32_t mode, TColor color, int32_t id) {
    const int32_t before = b.Pos();
    d.PSSelectBrush(b, mode, color, id);
    return std::string(b.View().substr(static_cast<size_t>(before)));
  };
  EXPECT_EQ(select(-1, 0, 0), "/DeviceRGB cs ");
  EXPECT_EQ(select(3, 0x0000FF, 0), "/Brush cs 1 0 0 /winbrush3_1100 scn ");
  EXPECT_EQ(select(3, 0x00FF00, 0), "/Brush cs 0 1 0 /winbrush3_1100 scn ");
  EXPECT_EQ(select(4, 0, 0), "/Brush cs 0 0 0 /winbrush4_1100 scn ");
  d.EndPage();
  // The same hatch on the next page at the same scale: the same pattern;
  // a doubled world scale makes another.
  d.StartPage(612, 792, 72, 72, 0);
  d.PSCheckOutput();
  EXPECT_EQ(select(3, 0, 0), "/Brush cs 0 0 0 /winbrush3_1100 scn ");
  d.SetWorldTransform(2, 0, 0, 2, 0, 0);
  EXPECT_EQ(select(3, 0, 0), "/Brush cs 0 0 0 /winbrush3_2200 scn ");
  EXPECT_EQ(select(70000, 0x808080, 1), "/Brush cs 0.502 0.502 0.502 /tile1 scn ");
  EXPECT_EQ(select(70000, 0, 1), "/Brush cs 0 0 0 /tile1 scn ");
  std::vector<std::string> names;
  for (const auto& p : d.Resource->FPattern) names.push_back(p.first);
  EXPECT_EQ(names, (std::vector<std::string>{"winbrush3_1100", "winbrush4_1100",
                                              "winbrush3_2200", "tile1"}));
  const std::string pdf = d.Close();
  EXPECT_NE(pdf.find("/Brush[/Pattern/DeviceRGB]"), std::string::npos);
  EXPECT_EQ(Count(pdf, "/Type/Pattern"), 4u);
}

TEST(PdfTextState, EndingAnImageBrushMakesNoHatchPattern) {
  TTextDevice d;
  TZqBushData& brush = d.DCData()->fBrushData;
  brush.lbStyle = zqbs_Image;
  brush.lbHatch = 1;
  d.PSWritePenAndBrush(false, true, d.Buffer());
  brush.lbStyle = zqbs_Null;
  brush.lbHatch = 0;
  brush.lbColor = 0x123456;
  const int32_t before = d.Buffer().Pos();
  d.PSWritePenAndBrush(false, true, d.Buffer());
  const std::string out(d.Buffer().View().substr(static_cast<size_t>(before)));
  EXPECT_EQ(out.rfind("/DeviceRGB cs ", 0), 0u) << out;
  ASSERT_EQ(d.Resource->FPattern.size(), 1u);
  EXPECT_EQ(d.Resource->FPattern[0].first, "tile1");
  d.Close();
}

TEST(PdfTextState, TheOutputIntentSpaceIsRegisteredOnce) {
  TDocDevice d;
  d.SetPDFAMode(zqdfaLevelB);
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  // The document start registered "C1" already.
  ASSERT_EQ(d.Resource->FColorSpace.size(), 1u);
  TZqPDFColorSpaceStream* srgb = d.FsRGBColorSpace;
  ASSERT_NE(srgb, nullptr);
  d.PSAddColorSpace("C1", 1, nullptr, 0, 3, "");
  EXPECT_EQ(d.Resource->FColorSpace.size(), 1u);
  EXPECT_EQ(d.FsRGBColorSpace, srgb);
  // Another name with data of its own is the special space.
  const std::string data(64, 'x');
  d.PSAddColorSpace("C2", 0, data.data(), static_cast<int32_t>(data.size()), 4, "/Info(x)");
  d.PSAddColorSpace("C2", 0, data.data(), static_cast<int32_t>(data.size()), 4, "/Info(x)");
  ASSERT_EQ(d.Resource->FColorSpace.size(), 2u);
  EXPECT_EQ(d.FSpecialColorSpace, d.Resource->FColorSpace[1].second.get());
  EXPECT_EQ(d.FSpecialColorSpace->FN, 4u);
  EXPECT_EQ(d.FSpecialColorSpace->Data(), data);
}

TEST(PdfTextState, FontQueriesAnswerForTheCurrentFontOrNothing) {
  TTextDevice d;
  std::vector<int32_t> widths;
  EXPECT_EQ(d.PSGetFontWidth(), 0);
  EXPECT_EQ(d.PSTextWidth("abc", 3, 10), 0);
  EXPECT_EQ(d.PSTextWidthW(u"abc", 3, 10), 0);
  EXPECT_FALSE(d.PSTextWidthArray("abc", 3, 10, widths, 1));
  EXPECT_FALSE(d.PSTextWidthArrayW(u"abc", 3, 10, widths, 1));
  EXPECT_FALSE(d.PSIsBase14Font());
  float base = 0, height = 0;
  d.PSFontHeight(base, height, 10);
  EXPECT_EQ(height, 10);
  EXPECT_EQ(base, 8);

  d.PSWriteTextAttributes(nullptr, 0);
  TZqPDFFont& f = *d.Current();
  const TZqFontDescriptor& desc = *f.FFontDescriptor;
  EXPECT_EQ(d.PSGetFontWidth(), desc.FAvgWidth);
  EXPECT_GT(d.PSGetFontWidth(), 0);
  d.PSFontHeight(base, height, 100);
  EXPECT_EQ(height, static_cast<float>(std::nearbyint(100.0 * desc.FHeight / 1000)));
  EXPECT_EQ(base, static_cast<float>(std::nearbyint(100.0 * desc.FBaseline / 1000)));
  EXPECT_GT(height, base);
  EXPECT_FLOAT_EQ(d.PSTextWidth("Wim", 3, 10), static_cast<float>(f.TextWidth("Wim", 3, 10)));
  EXPECT_FLOAT_EQ(d.PSTextWidthW(u"Wim", 3, 10), static_cast<float>(f.TextWidthW(u"Wim", 3, 10)));
  EXPECT_GT(d.PSTextWidth("W", 1, 10), d.PSTextWidth("i", 1, 10));
  ASSERT_TRUE(d.PSTextWidthArrayW(u"Wi", 2, 1000, widths, 2));
  std::vector<int32_t> own;
  f.TextWidthArrayW(u"Wi", 2, 2, own, 1000);
  EXPECT_EQ(std::vector<int32_t>(widths.begin(), widths.begin() + 2), own);
  EXPECT_FALSE(d.PSIsBase14Font());
  d.Close();

  TTextDevice base14(zqUseBase14Type1Fonts);
  base14.PSWriteTextAttributes(nullptr, 0);
  EXPECT_TRUE(base14.PSIsBase14Font());
  base14.Close();
}

TEST(PdfTextState, TextBecomesTheFontsEightBitCode) {
  struct Case {
    const char* name;
    std::u16string face;
    uint8_t charset;
    std::u16string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"Western", u"Arial", 0, u"Caf\u00e9 \u20ac", "Caf\xe9 \x80"},
      {"Cyrillic", u"Arial", 204, u"\u0416\u0436", "\xc6\xe6"},
      {"unmappable", u"Arial", 0, u"a\u4e00b", "a?b"},
      // Latin-1 characters in a font of another code page keep their byte.
      {"Latin-1 in Greek", u"Arial", 161, u"\u00c4\u00e9", "\xc4\xe9"},
      // Symbol faces take the low byte of every character.
      {"symbol private range", u"Wingdings", 2, u"\uF06C\uF09F", "\x6c\x9f"},
      {"symbol Latin", u"Symbol", 2, u"ab", "ab"},
  };
  for (const Case& c : cases) {
    TTextDevice d;
    EXPECT_EQ(d.PSWideCharToMultiByte(nullptr, 3), "");
    d.SetFont(c.face, 400, false, c.charset);
    d.PSWriteTextAttributes(nullptr, 0);
    EXPECT_EQ(d.PSWideCharToMultiByte(c.text.data(), static_cast<int32_t>(c.text.size())),
              c.bytes)
        << c.name;
    d.Close();
  }
}

TEST(PdfTextState, UsedCharactersReachTheSubsetUnlessSubsetsAreOff) {
  struct Case {
    const char* name;
    TZqPDFFontMode mode;
    bool noSubsets;
    bool recorded;
  };
  const Case cases[] = {
      {"used characters", zqEmbedSubsetTrueType_UsedChar, false, true},
      {"no subsets", zqEmbedSubsetTrueType_UsedChar, true, false},
      {"whole character sets", zqEmbedSubsetTrueType_Charsets, false, false},
  };
  for (const Case& c : cases) {
    TTextDevice d(c.mode);
    d.FNoFontSubsets = c.noSubsets;
    d.PSUsedChars("Q", 1, {});  // no font yet: nothing happens
    d.PSWriteTextAttributes(nullptr, 0);
    TZqPDFFont& f = *d.Current();
    ASSERT_NE(f.FFontDescriptor->FFontStream, nullptr) << c.name;
    const TZqPDFFontStream& program = *f.FFontDescriptor->FFontStream;
    d.PSUsedChars("Q", 1, {});
    d.PSUsedCharsW(u"z", 1, {});
    EXPECT_EQ(program.CodeUsed(u'Q'), c.recorded) << c.name;
    EXPECT_EQ(program.CodeUsed(u'z'), c.recorded) << c.name;
    d.Close();
  }
}

// A line repeats its characters, sometimes with other glyphs: each glyph
// it comes with, and the glyph of each code in the font's own map, go into
// the subset.
TEST(PdfTextState, RepeatedCharactersMarkEveryGlyphTheyComeWith) {
  TTextDevice d;
  d.PSWriteTextAttributes(nullptr, 0);
  TZqPDFFont& f = *d.Current();
  TZQ_TTF_CMAP& ttf = *f.ParsedFont();
  ASSERT_GT(ttf.NumGlyphs, 40);
  const std::u16string text = u"abab\u00e9aba";
  const std::vector<uint16_t> glyphs = {30, 31, 30, 32, 33, 34, 31, 35};
  d.PSUsedCharsW(text.data(), static_cast<int32_t>(text.size()), glyphs);
  for (const uint16_t g : glyphs) EXPECT_TRUE(ttf.GlyphUsed[g]) << g;
  for (const char16_t c : text) {
    EXPECT_TRUE(ttf.GlyphUsed[static_cast<size_t>(ttf.CharToIndex(c))]) << static_cast<int>(c);
    EXPECT_TRUE(f.FFontDescriptor->FFontStream->CodeUsed(c)) << static_cast<int>(c);
  }
  d.Close();
}

// ---- Glyphs of CID fonts ----

std::string Hex4(uint32_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (int d = 3; d >= 0; --d) s += kDigits[(v >> (4 * d)) & 0xF];
  return s;
}

// Shows text as the content device does in a CID font: the characters
// are recorded, then each glyph's code is asked for and written.
std::string ShowCID(TTextDevice& d, const std::u16string& text, const std::vector<int32_t>& glyphs) {
  d.PSUsedCharsW(text.data(), static_cast<int32_t>(text.size()), {});
  std::string hex;
  for (size_t i = 0; i < text.size(); ++i) {
    int32_t w = 0;
    const int32_t code = d.PSUsedCharGID(text[i], glyphs[i], w);
    hex += Hex4(static_cast<uint32_t>(code > 0 ? code : glyphs[i]));
  }
  return "<" + hex + ">Tj ";
}

TEST(PdfTextState, CompressedCIDsStayTheFontsOwnWhateverCameFirst) {
  TTextDevice d(zqEmbedSubsetTrueType_UsedChar, zqCIDCompressed);
  EXPECT_FALSE(d.WrittenData()->bIsUNIFont);
  // The selection alone tells the content device to write CIDs.
  d.PSWriteTextAttributes(nullptr, 0);
  EXPECT_TRUE(d.WrittenData()->bIsUNIFont);
  TZqPDFFont& f = *d.Current();
  TZQ_TTF_CMAP& ttf = *f.ParsedFont();
  // Codes recorded first mark the table of used codes with character
  // values; glyph numbers that happen to equal them must not shift the
  // CIDs handed out afterwards.
  std::u16string marks;
  for (char16_t c = u'A'; c <= u'z'; ++c) marks += c;
  d.PSUsedCharsW(marks.data(), static_cast<int32_t>(marks.size()), {});
  std::vector<int32_t> cids;
  for (char16_t c : std::u16string(u"ABC\u03a9\u2126xyz")) {
    int32_t w = 0;
    cids.push_back(d.PSUsedCharGID(c, ttf.CharToIndex(c), w));
  }
  for (size_t i = 0; i < cids.size(); ++i) {
    const char16_t c = u"ABC\u03a9\u2126xyz"[i];
    EXPECT_EQ(cids[i], ttf.GlyphIndex[static_cast<size_t>(ttf.CharToIndex(c))]) << i;
  }
  // Every glyph has its own CID, one glyph one CID.
  EXPECT_EQ(cids[0], 1);
  EXPECT_EQ(cids[1], 2);
  EXPECT_EQ(cids[2], 3);
  d.Close();
}

TEST(PdfTextState, OhmOmegaAndSharedGlyphsExtractRightInCompressedCIDFonts) {
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("qpdf");
  TTextDevice d(zqEmbedSubsetTrueType_UsedChar, zqCIDCompressed);
  d.SetFont(u"DejaVu Sans");
  d.PSCheckOutput();
  TZqPDFDeviceWorkBuffer& b = d.Buffer();
  b.Append("BT 1 0 0 1 50 700 Tm ");
  d.PSWriteTextAttributes(&b, 14);
  TZQ_TTF_CMAP& ttf = *d.Current()->ParsedFont();
  auto glyphs = [&](const std::u16string& t) {
    std::vector<int32_t> g;
    for (char16_t c : t) g.push_back(ttf.CharToIndex(c));
    return g;
  };
  // The ohm sign and the omega; then a private code drawn with the glyph
  // of "K" before the "K" itself; then more text after them.
  const std::u16string first = u"R = 5 \u2126 \u03c9 \u03a9";
  b.Append(ShowCID(d, first, glyphs(first)));
  b.Append("1 0 0 1 50 670 Tm ");
  std::vector<int32_t> shared = glyphs(u"xK");
  shared[0] = ttf.CharToIndex(u'K');
  b.Append(ShowCID(d, u"\uE000K", shared));
  b.Append("1 0 0 1 50 640 Tm ");
  const std::u16string later = u"Glyphs after them: quick brown fox";
  b.Append(ShowCID(d, later, glyphs(later)));
  b.Append("ET ");
  d.EndPage();
  d.EndDoc();
  const std::string pdf = d.Bytes();
  const auto dir = pdf_document_support::TempDir("textstate");
  const std::string file = (dir / "cid.pdf").string();
  pdf_document_support::WriteFile(file, pdf);
  std::string out;
  ASSERT_EQ(RunTool("qpdf --check " + file, &out), 0) << out;
  ASSERT_EQ(RunTool("pdftotext " + file + " " + (dir / "cid.txt").string(), &out), 0) << out;
  std::ifstream in(dir / "cid.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The text placement is left to the reader here: blanks between single
  // characters may be dropped.
  std::string packed;
  for (char c : text)
    if (c != ' ') packed += c;
  EXPECT_NE(packed.find("R=5\xe2\x84\xa6\xcf\x89\xce\xa9\n"), std::string::npos) << text;
  // The glyph of "K" drawn for a private code first reads as "K" both times.
  EXPECT_NE(packed.find("\nKK\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Glyphs after them: quick brown fox"), std::string::npos) << text;
  if (std::getenv("ZQ_KEEP_FONT_TEST_FILES") == nullptr) std::filesystem::remove_all(dir);
}

}  // namespace pdf_text_state_test
