// Face matching, face names, glyph lookup, symbol fonts, Unicode ranges and
// glyph outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/font_matching.h"
#include "tests/platform/gdi/font_test_util.h"

namespace {

// Reads the face name through the public call and checks its count on the way: the result includes
// the terminator, so "Arial" must return 6.
std::u16string TextFace(const TGdiFont& font) {
  char16_t name[LF_FACESIZE] = {};
  const int n = GetTextFace(font, LF_FACESIZE, name);
  EXPECT_EQ(n, static_cast<int>(std::char_traits<char16_t>::length(name)) + 1);
  return name;
}

}  // namespace

// Each row sets two names apart: GetTextFace keeps answering with the requested name in its usual
// spelling ("arial" gives "Arial"), while FamilyName tells which installed family really serves
// it. The rows hold only where those families are installed.
TEST(FontMatching, DocumentFacesResolveToTheirStandIns) {
  struct Case {
    const char16_t* requested;
    const char16_t* textFace;
    const char16_t* family;
  } cases[] = {
      {u"Arial", u"Arial", u"Liberation Sans"},
      {u"arial", u"Arial", u"Liberation Sans"},
      {u"Times New Roman", u"Times New Roman", u"Liberation Serif"},
      {u"Courier New", u"Courier New", u"Liberation Mono"},
      {u"Arial Narrow", u"Arial Narrow", u"Liberation Sans Narrow"},
      {u"Calibri", u"Calibri", u"Carlito"},
      {u"Cambria", u"Cambria", u"Caladea"},
      {u"Tahoma", u"Tahoma", u"Tahoma"},
      {u"MS Sans Serif", u"MS Sans Serif", u"Liberation Sans"},
      {u"Symbol", u"Symbol", u"Symbol"},
      {u"Wingdings", u"Wingdings", u"Wingdings"},
      {u"Webdings", u"Webdings", u"Webdings"},
      {u"DejaVu Serif", u"DejaVu Serif", u"DejaVu Serif"},  // installed under its own name
      {u"", u"Arial", u"Liberation Sans"},                  // blank: the default face
  };
  for (const Case& c : cases) {
    // The row number comes from pointer subtraction, so c must stay a reference into the array; a
    // copy would have an unrelated address.
    SCOPED_TRACE(testing::Message() << "face #" << (&c - cases));
    auto font = MakeFont(c.requested, -1000);
    ASSERT_TRUE(font);
    EXPECT_EQ(TextFace(*font), c.textFace);
    EXPECT_EQ(font->FamilyName(), c.family);
  }
  ASSERT_GE(FontSubstitutions().size(), 11u);
}

// Weights between the files go to the nearest style: FW_DONTCARE gets the regular file and
// FW_HEAVY with italic gets the bold italic one.
TEST(FontMatching, StylesPickTheMatchingFileDeterministically) {
  struct Case {
    int32_t weight;
    bool italic;
    const char* file;
  } cases[] = {
      {FW_NORMAL, false, "LiberationSans-Regular.ttf"},
      {FW_DONTCARE, false, "LiberationSans-Regular.ttf"},
      {FW_BOLD, false, "LiberationSans-Bold.ttf"},
      {FW_NORMAL, true, "LiberationSans-Italic.ttf"},
      {FW_HEAVY, true, "LiberationSans-BoldItalic.ttf"},
  };
  for (const Case& c : cases) {
    auto font = MakeFont(u"Arial", -100, c.weight, c.italic);
    ASSERT_TRUE(font);
    const std::string& file = font->FileName();
    // FileName holds a path; only the part after the last slash is compared, so the font folder
    // may differ between machines.
    EXPECT_EQ(file.substr(file.rfind('/') + 1), c.file);
    // Of the two installed generations the newer one serves.
    EXPECT_NE(file.find("liberation2"), std::string::npos) << file;
    // Even the bold and heavy rows expect no emboldening, because a real bold file was found for
    // them.
    EXPECT_FALSE(font->SimulatedBold());
  }
}

// Unlike a known substitution, which keeps the requested name, an unknown face reports the family
// that was found.
TEST(FontMatching, UnknownFacesFallBackAndSayWhatWasFound) {
  auto font = MakeFont(u"No Such Face At All", -1000);
  ASSERT_TRUE(font);
  const std::u16string face = TextFace(*font);
  EXPECT_FALSE(face.empty());
  EXPECT_NE(face, u"No Such Face At All");
  EXPECT_EQ(face, font->FamilyName());
  // An unterminated 32-character name is read as 32 characters.
  LOGFONTW lf{};
  lf.lfHeight = -10;
  // Fills the whole name field and leaves no terminator. The name is the last member of LOGFONTW,
  // so a scan for a zero would run past the structure.
  for (char16_t& ch : lf.lfFaceName) ch = u'Q';
  std::unique_ptr<TGdiFont> longName(CreateFontIndirectW(&lf));
  ASSERT_TRUE(longName);
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

TEST(FontMatching, TextFaceCopiesWithinTheBuffer) {
  auto font = MakeFont(u"Times New Roman", -10);
  // The null buffer makes this a length query: 15 characters plus the terminator. The same zero
  // count with a real buffer, below, copies nothing and returns 0.
  EXPECT_EQ(GetTextFace(*font, 0, nullptr), 16);  // length with the terminator
  char16_t small[6];
  // Room for six units holds five characters and the terminator, so the name is cut to "Times" and
  // still ends properly.
  EXPECT_EQ(GetTextFace(*font, 6, small), 6);
  EXPECT_EQ(std::u16string(small), u"Times");
  EXPECT_EQ(GetTextFace(*font, 0, small), 0);
}

TEST(FontMatching, GlyphIndicesMarkMissingGlyphs) {
  auto font = MakeFont(u"Arial", -1000);
  // All five characters take one UTF-16 unit each, so glyph slots and text positions match one to
  // one.
  const std::u16string text = u"Ab\u20ac\u4e00\uE000";
  std::vector<uint16_t> glyphs(text.size());
  ASSERT_EQ(GetGlyphIndices(*font, text.data(), static_cast<int>(text.size()), glyphs.data(),
                            GGI_MARK_NONEXISTING_GLYPHS),
            text.size());
  EXPECT_NE(glyphs[0], 0xFFFF);
  EXPECT_NE(glyphs[0], glyphs[1]);
  EXPECT_NE(glyphs[2], 0xFFFF);  // the euro sign is there
  EXPECT_EQ(glyphs[3], 0xFFFF);  // no CJK in this face
  EXPECT_EQ(glyphs[4], 0xFFFF);  // nor private-use characters
  EXPECT_EQ(glyphs[0], font->GlyphIndex(U'A'));
  ASSERT_EQ(GetGlyphIndices(*font, text.data(), static_cast<int>(text.size()), glyphs.data(), 0),
            text.size());
  EXPECT_NE(glyphs[3], 0xFFFF);  // unmarked: the default glyph
  EXPECT_EQ(GetGlyphIndices(*font, text.data(), -1, glyphs.data(), 0), GDI_ERROR);
}

TEST(FontMatching, SymbolFontsReportTheSymbolCharset) {
  for (const char16_t* face : {u"Wingdings", u"Webdings", u"Symbol"}) {
    // Asks for ANSI_CHARSET on purpose: the charset reported must come from the symbol face, not
    // from the request.
    auto font = MakeFont(face, -1000, FW_NORMAL, false, ANSI_CHARSET);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->IsSymbolFont());
    EXPECT_EQ(font->TextMetrics().tmCharSet, SYMBOL_CHARSET);
  }
  // Codes of 8-bit symbol text reach the glyphs the symbol map keeps at
  // U+F000 + code.
  auto wingdings = MakeFont(u"Wingdings", -1000);
  for (char16_t code : {0xFC, 0x70, 0xA4, 0xA1, 0x6C}) {
    SCOPED_TRACE(static_cast<int>(code));
    uint16_t glyph = 0;
    ASSERT_EQ(GetGlyphIndices(*wingdings, &code, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS), 1u);
    EXPECT_NE(glyph, 0xFFFF);
    EXPECT_EQ(glyph, wingdings->GlyphIndex(0xF000 + code));
  }
  EXPECT_EQ(wingdings->TextMetrics().tmFirstChar, 0x20);
  // The reverse case: asking for the symbol charset does not turn a text face into a symbol font,
  // while a charset such as RUSSIAN_CHARSET is reported back as asked.
  auto arial = MakeFont(u"Arial", -1000, FW_NORMAL, false, SYMBOL_CHARSET);
  EXPECT_FALSE(arial->IsSymbolFont());
  EXPECT_EQ(arial->TextMetrics().tmCharSet, ANSI_CHARSET);
  EXPECT_EQ(MakeFont(u"Arial", -10, FW_NORMAL, false, RUSSIAN_CHARSET)->TextMetrics().tmCharSet,
            RUSSIAN_CHARSET);
}

TEST(FontMatching, UnicodeRangesListTheMappedCharacters) {
  auto font = MakeFont(u"Courier New", -1000);
  // The null call returns the bytes needed. GLYPHSET already contains one range, so a larger size
  // means there are several.
  const uint32_t size = GetFontUnicodeRanges(*font, nullptr);
  ASSERT_GT(size, sizeof(GLYPHSET));
  std::vector<uint8_t> buffer(size);
  auto* set = reinterpret_cast<GLYPHSET*>(buffer.data());
  ASSERT_EQ(GetFontUnicodeRanges(*font, set), size);
  EXPECT_EQ(set->cbThis, size);
  uint32_t total = 0;
  uint32_t previousEnd = 0;
  for (uint32_t i = 0; i < set->cRanges; ++i) {
    const WCRANGE& r = *GlyphSetRange(set, i);
    ASSERT_GT(r.cGlyphs, 0);
    // previousEnd is one past the last character of the range before. After 0x20 to 0x7E it is
    // 0x7F, and a range starting right there should have been merged, hence the strict comparison.
    // The first range has nothing before it.
    if (i > 0) {
      EXPECT_GT(r.wcLow, previousEnd);  // sorted, apart
    }
    previousEnd = r.wcLow + r.cGlyphs;
    total += r.cGlyphs;
    for (uint32_t c : {uint32_t{r.wcLow}, uint32_t{r.wcLow} + r.cGlyphs - 1})
      EXPECT_NE(font->GlyphIndex(c), 0u) << c;
  }
  EXPECT_EQ(total, set->cGlyphsSupported);
  // After the loop previousEnd is the character just past the last range, which must have no
  // glyph.
  EXPECT_EQ(font->GlyphIndex(previousEnd), 0u);
}

TEST(FontMatching, GlyphOutlinesAndMetrics) {
  auto font = MakeFont(u"Arial", -1000);
  // FIXED stores the fraction first, so {0, 1} is 1.0.
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm{};
  EXPECT_EQ(GetGlyphOutline(*font, u'O', GGO_METRICS, &gm, 0, nullptr, &identity), 1u);
  EXPECT_EQ(gm.gmCellIncX, font->CharWidth(U'O'));
  EXPECT_EQ(gm.gmCellIncY, 0);
  EXPECT_GT(gm.gmBlackBoxX, 500u);
  EXPECT_GT(gm.gmptGlyphOrigin.y, 600);  // cap height above the baseline

  const uint32_t size = GetGlyphOutline(*font, u'O', GGO_NATIVE, &gm, 0, nullptr, &identity);
  ASSERT_NE(size, GDI_ERROR);
  ASSERT_GT(size, sizeof(TTPOLYGONHEADER));
  std::vector<uint8_t> buffer(size);
  ASSERT_EQ(GetGlyphOutline(*font, u'O', GGO_NATIVE, &gm, size, buffer.data(), &identity), size);
  // Walk the records: two contours for 'O', each closed by its byte count,
  // every point inside the black box.
  size_t at = 0;
  int contours = 0;
  // Outline y grows upwards from the baseline and the origin is the box's top left corner. With
  // origin y 700 and height 710, y may run from -11 to 700; the extra unit allows for the dropped
  // fraction. The casts keep the arithmetic signed below the baseline.
  auto inBox = [&](const POINTFX& p) {
    return p.x.value >= gm.gmptGlyphOrigin.x - 1 &&
           p.x.value <= gm.gmptGlyphOrigin.x + static_cast<int>(gm.gmBlackBoxX) &&
           p.y.value <= gm.gmptGlyphOrigin.y &&
           p.y.value >= gm.gmptGlyphOrigin.y - static_cast<int>(gm.gmBlackBoxY) - 1;
  };
  while (at < size) {
    TTPOLYGONHEADER header;
    std::memcpy(&header, buffer.data() + at, sizeof(header));
    ASSERT_EQ(header.dwType, TT_POLYGON_TYPE);
    // Must stop the test here, since the loops below trust cb as their bound.
    ASSERT_LE(at + header.cb, size);
    size_t curve = at + sizeof(header);
    while (curve < at + header.cb) {
      uint16_t type, count;
      std::memcpy(&type, buffer.data() + curve, 2);
      std::memcpy(&count, buffer.data() + curve + 2, 2);
      EXPECT_TRUE(type == TT_PRIM_LINE || type == TT_PRIM_QSPLINE) << type;
      for (uint16_t k = 0; k < count; ++k) {
        POINTFX p;
        std::memcpy(&p, buffer.data() + curve + 4 + k * sizeof(POINTFX), sizeof(p));
        EXPECT_TRUE(inBox(p));
      }
      // Four bytes of type and count, then eight per point: three points advance by 28.
      curve += 4 + count * sizeof(POINTFX);
    }
    EXPECT_EQ(curve, at + header.cb);
    at += header.cb;
    ++contours;
  }
  EXPECT_EQ(contours, 2);
  // A buffer too small fails outright instead of receiving part of the outline.
  EXPECT_EQ(GetGlyphOutline(*font, u'O', GGO_NATIVE, &gm, 4, buffer.data(), &identity), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutline(*font, u'O', GGO_NATIVE, &gm, 0, nullptr, nullptr), GDI_ERROR);

  // A blank glyph has a one-unit box and no outline records.
  EXPECT_EQ(GetGlyphOutline(*font, u' ', GGO_NATIVE, &gm, 0, nullptr, &identity), 0u);
  EXPECT_EQ(gm.gmBlackBoxX, 1u);

  // The drawing path: closed figures in y-down logical units.
  std::vector<TGlyphPathPoint> path;
  ASSERT_TRUE(font->GlyphPath(font->GlyphIndex(U'O'), path));
  EXPECT_EQ(
      std::count_if(path.begin(), path.end(),
                    [](const TGlyphPathPoint& p) { return p.kind == TGlyphPathPoint::MoveTo; }),
      2);
  EXPECT_EQ(path.back().kind, TGlyphPathPoint::Close);
  // Fetches the metrics of 'O' again, because the blank glyph's query overwrote gm.
  ASSERT_EQ(GetGlyphOutline(*font, u'O', GGO_METRICS, &gm, 0, nullptr, &identity), 1u);
  // Flips to y-down: origin y 700 and height 710 give top -700 and bottom 10.
  const double top = -gm.gmptGlyphOrigin.y, bottom = top + gm.gmBlackBoxY;
  // Checks control points too: three per cubic, none for Close, one otherwise.
  for (const TGlyphPathPoint& p : path)
    for (int k = 0; k < (p.kind == TGlyphPathPoint::CubicTo ? 3
                         : p.kind == TGlyphPathPoint::Close ? 0
                                                            : 1);
         ++k) {
      EXPECT_GE(p.y[k], top - 2);
      EXPECT_LE(p.y[k], bottom + 2);
    }
  EXPECT_FALSE(font->GlyphPath(0xFFFFFF, path));
}

// Stock fonts come back as the same pointer on each call and are not owned by the caller, so
// nothing here frees them.
TEST(FontMatching, StockFontsAreSharedAndMarked) {
  const HFONT system = GetStockFont(SYSTEM_FONT);
  ASSERT_TRUE(system);
  EXPECT_TRUE(system->IsStock());
  EXPECT_EQ(GetStockFont(SYSTEM_FONT), system);
  EXPECT_EQ(system->TextMetrics().tmHeight, 16);
  EXPECT_EQ(GetStockFont(DEFAULT_GUI_FONT)->FaceName(), u"MS Sans Serif");
  EXPECT_EQ(GetStockFont(15), nullptr);  // the stock palette, not a font
  EXPECT_EQ(GetStockFont(0), nullptr);
}
