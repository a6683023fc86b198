// Text output of the content device called directly, with hooks that
// answer fixed metrics: font and mechanism choice, splitting, placement,
// decorations, boxes, links and damaged input.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/ZqPdfDC.h"
#include "platform/rtl/codepages.h"
#include "tests/pdf/content_support.h"

using content_support::CheckNesting;
using content_support::Count;
using content_support::Tokens;

namespace pdfdc_text_test {

// Every character is half the size wide; the line is the size high.
class TTextDevice : public TZqGenericPSDevice {
public:
  std::vector<std::string> Hooks;
  std::vector<std::u16string> Converted;
  std::vector<float> Sizes;
  std::vector<float> CharSpacing, WordSpacing;

  bool UnicodeFont = false;
  std::vector<std::string> Glyphs;
  void PSWriteTextAttributes(TZqPDFDeviceWorkBuffer* aBuffer, float height) override {
    WrittenData()->bIsUNIFont = UnicodeFont;
    if (aBuffer == nullptr) return;
    Sizes.push_back(height);
    CharSpacing.push_back(DCData()->fCharSpacing);
    WordSpacing.push_back(DCData()->fWordSpacing);
    aBuffer->Append("/F1 ");
    aBuffer->AppendFloat(height, 2, false);
    aBuffer->Append("Tf ");
  }
  float PSTextWidth(const char*, int32_t Len, float size) override { return Len * size / 2; }
  float PSTextWidthW(const char16_t*, int32_t Len, float size) override {
    return Len * size / 2;
  }
  void PSFontHeight(float& base, float& height, float size) override {
    base = size * 4 / 5;
    height = size;
  }
  bool PSTextWidthArray(const char*, int32_t Len, float size, std::vector<int32_t>& w,
                        float Mult) override {
    w.assign(static_cast<size_t>(Len), static_cast<int32_t>(size / 2 * Mult));
    return true;
  }
  std::string PSWideCharToMultiByte(const char16_t* p, int32_t Len) override {
    Converted.emplace_back(p, static_cast<size_t>(Len));
    return UnicodeToCodePage(PDFCharsetToCodePage(DCData()->fFontData.lfCharSet),
                             std::u16string_view(p, static_cast<size_t>(Len)));
  }
  void PSCreateHyperLink(int32_t x, int32_t y, int32_t w, int32_t h, const std::u16string& url,
                         const std::u16string&) override {
    std::string u;
    for (char16_t c : url) u += static_cast<char>(c);
    Hooks.push_back("Link(" + std::to_string(x) + "," + std::to_string(y) + "," +
                    std::to_string(w) + "," + std::to_string(h) + "," + u + ")");
  }
  // Glyphs are numbered from 1 in the order they are first used; every
  // glyph is 500 thousandths wide.
  int32_t PSUsedCharGID(char16_t unicode, int32_t gid, int32_t& w) override {
    Glyphs.push_back(std::to_string(static_cast<int>(unicode)) + ":" + std::to_string(gid));
    w = 500;
    return static_cast<int32_t>(Glyphs.size());
  }
  void PSThumbnailFillRect(int32_t x, int32_t y, int32_t w, int32_t h, TColor) override {
    Hooks.push_back("Thumb(" + std::to_string(x) + "," + std::to_string(y) + "," +
                    std::to_string(w) + "," + std::to_string(h) + ")");
  }
};

// A device with an open content stream on a page 1000 units high, its DC
// font set to a face and pixel height.
struct TPage {
  TTextDevice D;
  std::ostringstream Out;
  size_t Seen = 0;
  explicit TPage(const char16_t* face = u"Arial", int32_t height = -20, uint8_t charset = 0) {
    D.FWorkOnWatermark = true;
    D.Stack().DeviceYOff = 1000;
    D.CoordinateYOff = 1000;
    D.PSStartOutput(&Out);
    SetFont(face, height, charset);
    TZqTextAlign a;
    a.Include(zqal_BASELINE);
    a.Include(zqal_LEFT);
    Dc().fSetTextAlign = a;
    Dc().fCurrTextAlign = a;
  }
  void SetFont(const char16_t* face, int32_t height, uint8_t charset) {
    TZqDCStackVar& s = Dc();
    s.fFontData = LOGFONTW{};
    s.fFontData.lfHeight = height;
    s.fFontData.lfWeight = 400;
    s.fFontData.lfCharSet = charset;
    for (size_t i = 0; face[i] != 0 && i < 31; ++i) s.fFontData.lfFaceName[i] = face[i];
    s.SetFontName(face);
    s.bCheckedFont = false;
  }
  void Align(std::initializer_list<TZqTextAlignFlag> flags) {
    TZqTextAlign a;
    for (TZqTextAlignFlag f : flags) a.Include(f);
    Dc().fSetTextAlign = a;
  }
  // Text with advances of 10 each (or the given ones).
  void Text(int32_t x, int32_t y, std::u16string text, uint32_t option = 0,
            TZqRect r = TZqRect{}, std::vector<int32_t> dx = {}) {
    if (dx.empty()) dx.assign(text.size(), 10);
    D.ExtTextOut(x, y, option, r, text.data(), nullptr, static_cast<int32_t>(text.size()),
                 dx.data());
  }
  std::string Take() {
    std::string s(D.Buffer().View());
    s = s.substr(Seen);
    Seen += s.size();
    return s;
  }
  std::string End() {
    D.PSEndOutput();
    return Out.str();
  }
  TZqDCStackVar& Dc() { return *D.DCData(); }
};

bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The text-show operators of a content stream.
int ShowCount(const std::string& s) {
  int n = 0;
  for (const std::string& t : Tokens(s)) n += (t == "Tj" || t == "TJ") ? 1 : 0;
  return n;
}

std::vector<std::string> Strings(const std::string& s) {
  std::vector<std::string> out;
  for (const std::string& t : Tokens(s)) {
    if (!t.empty() && t[0] == '(') out.push_back(t.substr(1, t.size() - 2));
  }
  return out;
}

TEST(PdfTextOutput, PlainTextIsOneShowAtItsBaseline) {
  TPage p;
  p.Text(100, 200, u"Hello");
  const std::string s = p.Take();
  EXPECT_EQ(ShowCount(s), 1) << s;
  EXPECT_TRUE(Has(s, "(Hello)Tj")) << s;
  EXPECT_TRUE(Has(s, "100 800 Td")) << s;
  EXPECT_EQ(p.D.Sizes.back(), 20);
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfTextOutput, AlignmentMovesTheStart) {
  struct Case {
    std::initializer_list<TZqTextAlignFlag> align;
    const char* td;
  } cases[] = {
      {{zqal_BASELINE, zqal_RIGHT}, "50 800 Td"},   // 100 - 50
      {{zqal_BASELINE, zqal_CENTER}, "75 800 Td"},  // 100 - 25
  };
  for (const Case& c : cases) {
    TPage p;
    p.Align(c.align);
    p.Text(100, 200, u"Hello");
    const std::string s = p.Take();
    EXPECT_TRUE(Has(s, c.td)) << c.td << "\n" << s;
    EXPECT_EQ(CheckNesting(p.End()), "");
  }
  // From the bottom, the baseline lies the descent above the bottom.
  TPage b;
  b.Align({zqal_BOTTOM});
  b.Text(100, 200, u"Hello");
  const std::vector<std::string> tok = Tokens(b.Take());
  for (size_t i = 2; i < tok.size(); ++i) {
    if (tok[i] != "Td") continue;
    const double y = std::stod(tok[i - 1]);
    EXPECT_GT(y, 810);
    EXPECT_LT(y, 825);
  }
}

TEST(PdfTextOutput, LeadingNumberGoesOutInThreeShows) {
  TPage p;
  p.D.FDeviceModes.Include(zqOutlineNumberDetection);
  p.Text(100, 200, u"1 Item");
  const std::string s = p.Take();
  EXPECT_EQ(ShowCount(s), 3) << s;
  EXPECT_EQ(Strings(s), (std::vector<std::string>{"1", " ", "Item"})) << s;
  // Without the mode the text is one show.
  TPage q;
  q.Text(100, 200, u"1 Item");
  EXPECT_EQ(ShowCount(q.Take()), 1);
}

TEST(PdfTextOutput, WingdingsBulletIsArialBullet) {
  struct Case {
    char16_t ch;
    float size;
  } cases[] = {{u'l', 40}, {u'?', 20}, {159, 20}};
  for (const Case& c : cases) {
    TPage p(u"Wingdings", -20, 2);
    std::u16string one(1, c.ch);
    p.Text(100, 200, one);
    const std::string s = p.Take();
    ASSERT_FALSE(p.D.Sizes.empty()) << s;
    EXPECT_EQ(p.D.Sizes.back(), c.size) << static_cast<int>(c.ch);
    EXPECT_EQ(Strings(s), std::vector<std::string>{"\x95"}) << s;
    // Twice the size sits 2/5 of the size lower.
    if (c.size == 40) {
      EXPECT_TRUE(Has(s, "100 792 Td")) << s;
    }
    // The face comes back afterwards.
    EXPECT_EQ(p.Dc().fFontName(), u"Wingdings");
    EXPECT_EQ(p.Dc().fFontData.lfCharSet, 2);
  }
}

TEST(PdfTextOutput, MixedRightAlignedLineGoesOutPerCharacter) {
  TPage p;
  p.Align({zqal_BASELINE, zqal_RIGHT});
  const std::u16string text = u"ab \u03b1\u03b2 \u0433\u0434";  // Latin, Greek, Cyrillic
  TZqRect r{0, 180, 500, 205};
  p.Text(500, 200, text, 0, r);
  const std::string s = p.Take();
  EXPECT_EQ(ShowCount(s), static_cast<int>(text.size())) << s;
  // The line ends at the rectangle's right edge: the first character
  // starts at 500 - 80.
  EXPECT_TRUE(Has(s, "420 800 Td")) << s;
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfTextOutput, CharacterWithoutTextFormIsOutline) {
  TPage p;
  p.Text(100, 200, u"\uF901");
  const std::string s = p.Take();
  EXPECT_EQ(ShowCount(s), 0) << s;
  EXPECT_FALSE(Has(s, "BT")) << s;
  // In CID mode the same character is text.
  TPage c;
  c.D.SetCidFontMode(zqCIDUnicode);
  c.Text(100, 200, u"\uF901");
  EXPECT_EQ(ShowCount(c.Take()), 1);
}

TEST(PdfTextOutput, GlyphOutlinesAreFilledPaths) {
  TPage p;
  p.D.FDeviceModes.Include(zqTextAsGlyphs);
  p.Text(100, 200, u"Ag");
  const std::string s = p.Take();
  EXPECT_EQ(ShowCount(s), 0) << s;
  EXPECT_TRUE(Has(s, " f\n")) << s;
  EXPECT_TRUE(Has(s, "0.02 0 0 0.02 100 800 cm")) << s;
  EXPECT_GT(Count(s, "c"), 4) << s;
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfTextOutput, SymbolFontsArePlacedPerCharacterUnlessBarcodes) {
  struct Case {
    const char16_t* face;
    int shows;
  } cases[] = {
      {u"Symbol", 4},
      {u"IDAutomationHC39M", 1},
      {u"Free 3 of 9", 1},
      {u"MyBarcodeFont", 1},
  };
  for (const Case& c : cases) {
    TPage p(c.face, -20, 2);
    p.Text(100, 200, u"abcd");
    const std::string s = p.Take();
    EXPECT_EQ(ShowCount(s), c.shows) << s;
  }
}

TEST(PdfTextOutput, ZeroCountOpaqueFillsTheRectangle) {
  TPage p;
  p.Dc().fBKColor = 0x00FF00;
  TZqRect r{10, 20, 110, 60};
  p.D.ExtTextOut(10, 50, 2, r, nullptr, nullptr, 0, nullptr);
  const std::string s = p.Take();
  EXPECT_TRUE(Has(s, "10 980 100 -40 re f")) << s;
  // Not opaque, or no width: nothing.
  p.D.ExtTextOut(10, 50, 0, r, u"", nullptr, 0, nullptr);
  TZqRect empty{10, 20, 10, 60};
  p.D.ExtTextOut(10, 50, 2, empty, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(p.Take(), "");
}

TEST(PdfTextOutput, AutomaticLinks) {
  TPage p;
  p.D.SetOptions(TVESKOptions{zqCreateAutoLinks});
  p.Text(100, 200, u"http://example.org/a");
  std::string s = p.Take();
  ASSERT_EQ(p.D.Hooks.size(), 1u);
  EXPECT_TRUE(Has(p.D.Hooks[0], ",http://example.org/a)")) << p.D.Hooks[0];
  EXPECT_EQ(ShowCount(s), 1) << s;
  p.Text(100, 300, u"bookm://Chapter1");
  s = p.Take();
  ASSERT_EQ(p.D.Hooks.size(), 2u);
  EXPECT_TRUE(Has(p.D.Hooks[1], ",Chapter1)")) << p.D.Hooks[1];
  EXPECT_EQ(ShowCount(s), 0) << s;
  // Short or other texts, or without the option: no link.
  p.Text(100, 400, u"http://");
  p.Text(100, 400, u"HTTP://example.org");
  TPage q;
  q.Text(100, 200, u"http://example.org/a");
  EXPECT_EQ(p.D.Hooks.size(), 2u);
  EXPECT_TRUE(q.D.Hooks.empty());
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfTextOutput, SpacingFollowsTheAdvances) {
  // Natural width 10 per character; the advances ask 12 (text of 5 letters
  // and one blank).
  TPage p;
  p.Text(100, 200, u"ab cde", 0, TZqRect{}, {12, 12, 12, 12, 12, 12});
  ASSERT_FALSE(p.D.WordSpacing.empty());
  EXPECT_NEAR(p.D.WordSpacing.back(), 12.0 * 6 - 60, 0.01);  // all on the one blank
  EXPECT_EQ(p.D.CharSpacing.back(), 0);
  // Narrower: the blank shrinks by half its width, the rest goes to the
  // characters.
  TPage q;
  q.Text(100, 200, u"ab cde", 0, TZqRect{}, {8, 8, 8, 8, 8, 8});
  ASSERT_FALSE(q.D.WordSpacing.empty());
  EXPECT_NEAR(q.D.WordSpacing.back(), -5, 0.01);
  EXPECT_NEAR(q.D.CharSpacing.back(), (48 - 60 + 5) / 5.0, 0.01);
  // Exact placement sets no spacing and places every character.
  TPage e;
  e.D.FDeviceModes.Include(zqExactTextPositioning);
  e.Text(100, 200, u"ab cde", 0, TZqRect{}, {12, 12, 12, 12, 12, 12});
  const std::string s = e.Take();
  EXPECT_EQ(e.D.WordSpacing.back(), 0);
  EXPECT_EQ(ShowCount(s), 6) << s;
  EXPECT_TRUE(Has(s, "12 0 Td")) << s;
}

TEST(PdfTextOutput, UnderlineStrikeOutAndBoxes) {
  TPage p;
  p.Dc().fFontData.lfUnderline = 1;
  p.Dc().fFontData.lfStrikeOut = 1;
  p.Dc().fBKColor = 0xFF;
  TZqRect r{90, 180, 200, 205};
  p.Text(100, 200, u"Hello", 2 | 4, r);
  const std::string s = p.Take();
  EXPECT_EQ(Count(s, "s"), 2) << s;
  EXPECT_TRUE(Has(s, "W n")) << s;
  EXPECT_TRUE(Has(s, "1 0 0 rg")) << s;
  EXPECT_EQ(p.D.Hooks.size(), 1u);  // the thumbnail's background
  EXPECT_EQ(CheckNesting(p.End()), "");
  // No clipping with the mode, nor for right-aligned text.
  TPage q;
  q.D.FDeviceModes.Include(zqNoTextRectClipping);
  q.Text(100, 200, u"Hello", 4, r);
  TPage rr;
  rr.Align({zqal_BASELINE, zqal_RIGHT});
  rr.Text(100, 200, u"Hello", 4, r);
  EXPECT_FALSE(Has(q.Take(), "W n"));
  EXPECT_FALSE(Has(rr.Take(), "W n"));
}

TEST(PdfTextOutput, ItalicIsSimulatedByTheTextMatrix) {
  TPage p(u"No Such Face Installed");
  p.Dc().fFontData.lfItalic = 1;
  p.Text(100, 200, u"Hello");
  const std::string s = p.Take();
  EXPECT_TRUE(Has(s, "0.85 0 0.15 1 102 800 Tm")) << s;
  EXPECT_EQ(ShowCount(s), 5) << s;  // placed exactly inside the slanted matrix
  EXPECT_EQ(p.Dc().fFontData.lfItalic, 1);
  // Forbidden: no slant, placed exactly.
  TPage q(u"No Such Face Installed");
  q.D.FDeviceModes.Include(zqDontSimulateItalicFonts);
  q.Dc().fFontData.lfItalic = 1;
  q.Text(100, 200, u"Hello");
  const std::string t = q.Take();
  EXPECT_FALSE(Has(t, "0.15")) << t;
  EXPECT_EQ(ShowCount(t), 5) << t;
  EXPECT_EQ(CheckNesting(p.End()), "");
  EXPECT_EQ(CheckNesting(q.End()), "");
}

TEST(PdfTextOutput, WordByWordIsALoop) {
  TPage p;
  p.D.FWordByWord = true;
  std::u16string text;
  const int words = 20000;
  for (int i = 0; i < words; ++i) text += u"ab ";
  p.Text(0, 200, text);
  const std::string s = p.Take();
  EXPECT_EQ(ShowCount(s), words);
  EXPECT_FALSE(p.D.FInWordByWord);
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfTextOutput, RightToLeftTextIsReordered) {
  TPage p;
  const std::u16string hebrew = u"\u05d0\u05d1\u05d2";
  p.Text(100, 200, hebrew, 0, TZqRect{}, {10, 11, 12});
  ASSERT_FALSE(p.D.Converted.empty());
  EXPECT_EQ(p.D.Converted.back(), u"\u05d2\u05d1\u05d0");
  // The charset came from the text and was given back.
  EXPECT_EQ(p.Dc().fFontData.lfCharSet, 0);
}

TEST(PdfTextOutput, CidTextIsGlyphCodesWithWidthDifferences) {
  ASSERT_TRUE(ZqGetGlyphIndicesAvailable);
  // Size 20: an advance of 10 is the font's 500; 11 asks 550.
  TPage p;
  p.D.SetCidFontMode(zqCIDCompressed);
  p.D.UnicodeFont = true;
  p.Text(100, 200, u"abc", 0, TZqRect{}, {10, 11, 10});
  const std::string s = p.Take();
  EXPECT_TRUE(Has(s, "100 800 Td[<00010002>-50<0003>]TJ")) << s;
  EXPECT_EQ(p.D.Glyphs.size(), 3u);
  // A single character goes out alone; in the Unicode mode the code is the
  // character.
  TPage u;
  u.D.SetCidFontMode(zqCIDUnicode);
  u.D.UnicodeFont = true;
  u.Text(100, 200, u"a");
  EXPECT_TRUE(Has(u.Take(), "100 800 Td<0061>Tj")) << u.End();
  // A glyph the font lacks, with the test mode: one show per character.
  TPage m;
  m.D.SetCidFontMode(zqCIDCompressed);
  m.D.UnicodeFont = true;
  m.D.FDeviceModes.Include(zqTestIfWeHaveCID);
  m.D.FDeviceModes.Include(zqDisableAutoGlyphs);
  m.Text(100, 200, u"a\uE123b");
  EXPECT_EQ(ShowCount(m.Take()), 3);
  EXPECT_EQ(CheckNesting(m.End()), "");
}

// Records joined on a line: with glyph codes of a CID font the text is one
// array whose numbers put each glyph where its record put it, the blanks
// inside; with any other font the records go out one by one, as they would
// without the join.
TEST(PdfTextOutput, JoinedTextIsOneArrayOnlyWhereEveryGlyphIsPlaced) {
  ASSERT_TRUE(ZqGetGlyphIndicesAvailable);
  const std::u16string text = u"ab cd";
  const std::vector<TZqTextPiece> pieces{{0, {}}, {2, {}}};
  struct Case {
    std::vector<int32_t> dx;
    const char* shown;
  } cases[] = {
      // Size 20: an advance of 10 is the font's 500.
      {{10, 10, 10, 10, 10}, "100 800 Td[<00010002000300040005>]TJ"},
      // A widened blank (14 asks 700) moves what follows it.
      {{10, 10, 14, 10, 10}, "100 800 Td[<000100020003>-200<00040005>]TJ"},
  };
  for (const Case& c : cases) {
    TPage p;
    p.D.SetCidFontMode(zqCIDCompressed);
    p.D.UnicodeFont = true;
    p.D.ExtTextOutJoined(100, 200, text.data(), 5, c.dx.data(), pieces);
    const std::string s = p.Take();
    EXPECT_EQ(ShowCount(s), 1) << s;
    EXPECT_TRUE(Has(s, c.shown)) << s;
    EXPECT_EQ(CheckNesting(p.End()), "");
  }
  // Simple fonts, links looked for in the text, a first record of a blank
  // alone: byte for byte what the records give one by one.
  struct Other {
    bool cid, links;
    std::u16string text;
    std::vector<TZqTextPiece> pieces;
  } others[] = {
      {false, false, u"ab cd", {{0, {}}, {2, {}}}},
      {true, true, u"ab http://x.y", {{0, {}}, {2, {}}}},
      {false, false, u" ab cd", {{0, {}}, {1, {}}, {3, {}}}},
  };
  for (const Other& o : others) {
    SCOPED_TRACE(std::string(o.text.begin(), o.text.end()));
    const std::vector<int32_t> dx{10, 10, 12, 10, 10, 9, 10, 10, 10, 10, 10, 10, 10};
    const int32_t n = static_cast<int32_t>(o.text.size());
    auto setUp = [&](TPage& p) {
      if (o.cid) {
        p.D.SetCidFontMode(zqCIDCompressed);
        p.D.UnicodeFont = true;
      }
      if (o.links) p.D.FOptions.Include(zqCreateAutoLinks);
    };
    TPage joined;
    setUp(joined);
    joined.D.ExtTextOutJoined(100, 200, o.text.data(), n, dx.data(), o.pieces);
    TPage apart;
    setUp(apart);
    int32_t x = 100;
    for (size_t k = 0; k < o.pieces.size(); ++k) {
      const int32_t start = o.pieces[k].Start;
      const int32_t end = k + 1 < o.pieces.size() ? o.pieces[k + 1].Start : n;
      apart.Text(x, 200,
                 o.text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), 0,
                 TZqRect{}, std::vector<int32_t>(dx.begin() + start, dx.begin() + end));
      for (int32_t i = start; i < end; ++i) x += dx[static_cast<size_t>(i)];
    }
    EXPECT_EQ(joined.End(), apart.End());
    EXPECT_EQ(joined.D.Hooks, apart.D.Hooks);
  }
}

TEST(PdfTextOutput, DamagedInputDoesNotCrash) {
  struct Case {
    int32_t height;
    int32_t escapement;
    std::vector<int32_t> dx;
  } cases[] = {
      {0, 0, {}},
      {INT32_MIN, 0, {INT32_MAX, INT32_MIN, 0}},
      {INT32_MAX, 0, {-5, -5, -5}},
      {-20, INT32_MAX, {10, 10, 10}},
      {-20, INT32_MIN, {INT32_MAX, INT32_MAX, INT32_MAX}},
      {20, 123456789, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (uint32_t option : {0u, 2u, 4u, 6u}) {
      TPage p;
      p.Dc().fFontData.lfHeight = c.height;
      p.Dc().fFontData.lfEscapement = c.escapement;
      p.Dc().fFontData.lfUnderline = 1;
      std::u16string text = u"a b";
      std::vector<int32_t> dx = c.dx;
      TZqRect r{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
      if (dx.empty()) {
        p.D.ExtTextOut(INT32_MAX, INT32_MIN, option, r, text.data(), nullptr, 3, nullptr);
      } else {
        p.D.ExtTextOut(INT32_MAX, INT32_MIN, option, r, text.data(), nullptr, 3, dx.data());
      }
      p.D.ExtTextOut(0, 0, option, r, text.data(), nullptr, -7, nullptr);
      EXPECT_EQ(CheckNesting(p.End()), "");
    }
  }
}

TEST(PdfTextOutput, HundredThousandCharacters) {
  TPage p;
  std::u16string text(100000, u'x');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = u' ';
  std::vector<int32_t> dx(text.size(), 9);
  TZqRect r{};
  p.D.ExtTextOut(0, 500, 0, r, text.data(), nullptr, static_cast<int32_t>(text.size()),
                 dx.data());
  p.D.FWordByWord = true;
  p.D.ExtTextOut(0, 500, 0, r, text.data(), nullptr, static_cast<int32_t>(text.size()),
                 dx.data());
  p.D.FWordByWord = false;
  p.D.FDeviceModes.Include(zqExactTextPositioning);
  p.D.ExtTextOut(0, 500, 0, r, text.data(), nullptr, static_cast<int32_t>(text.size()),
                 dx.data());
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfTextOutput, EightBitEntryPoints) {
  TPage p;
  p.D.TextOut(10, 100, "abc", nullptr);
  const int32_t w[] = {10, 10};
  p.D.TextExtOut(10, 150, "de", w, 2, nullptr);
  p.D.TextAppend("fg");
  const std::string s = p.Take();
  EXPECT_EQ(Strings(s), (std::vector<std::string>{"abc", "de", "fg"})) << s;
  EXPECT_EQ(CheckNesting(p.End()), "");
}

}  // namespace pdfdc_text_test
