// Symbol fonts: 8-bit symbol codes written as they are (U+0020-U+00FF) and
// at U+F020-U+F0FF, as documents from other programs store them, reach the
// same glyph in drawing, widths, extents and glyph indexes.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/rtl/utf.h"
#include "tests/platform/gdi/dc_test_support.h"

namespace {

HFONT MakeSymbolFont(const char16_t* face, int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfCharSet = SYMBOL_CHARSET;
  std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

// The character drawn alone at the top left of a white canvas.
std::string Drawn(const char16_t* face, char16_t ch) {
  TTestCanvas canvas(64, 64);
  const HFONT font = MakeSymbolFont(face, -40);
  SelectObject(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  ExtTextOutW(canvas.dc(), 4, 4, 0, nullptr, &ch, 1, nullptr);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  return canvas.Picture(0, 0, 64, 64);
}

}  // namespace

TEST(SymbolFonts, BothCodeRangesReachTheGlyph) {
  // Widths at an em of 1000 are those of each glyph in the font's own
  // layout, so a code that lands on another glyph or on none shows.
  struct TCase {
    const char16_t* Face;
    char16_t Code;
    int32_t Width;
  };
  const TCase cases[] = {
      {u"Symbol", 0x41, 722},     // capital alpha
      {u"Symbol", 0x61, 631},     // alpha
      {u"Symbol", 0xA5, 713},     // infinity
      {u"Symbol", 0xB3, 549},     // greater or equal
      {u"Symbol", 0xC5, 768},     // circled plus
      {u"Symbol", 0xD6, 549},     // radical
      {u"Symbol", 0xF2, 274},     // integral
      {u"Wingdings", 0x47, 549},  // pointing hand
      {u"Wingdings", 0x6C, 747},  // filled circle
      {u"Wingdings", 0xA1, 891},  // ring
      {u"Wingdings", 0xE0, 979},  // arrow right
      {u"Wingdings", 0xFC, 786},  // check mark
  };
  TTestCanvas canvas(8, 8);
  const HDC dc = canvas.dc();
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << Utf8Encode(c.Face) << " code " << std::hex << static_cast<int>(c.Code));
    const char16_t low = c.Code, high = static_cast<char16_t>(0xF000 + c.Code);
    const HFONT font = MakeSymbolFont(c.Face, -1000);
    SelectObject(dc, font);

    uint16_t glyphs[2] = {};
    const char16_t both[2] = {low, high};
    ASSERT_EQ(GetGlyphIndicesW(dc, both, 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 2u);
    EXPECT_NE(glyphs[0], 0xFFFF);
    EXPECT_EQ(glyphs[1], glyphs[0]);

    int32_t width = 0;
    ASSERT_TRUE(GetCharWidth32W(dc, low, low, &width));
    EXPECT_EQ(width, c.Width);
    ASSERT_TRUE(GetCharWidth32W(dc, high, high, &width));
    EXPECT_EQ(width, c.Width);

    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, both, 2, &extent));
    EXPECT_EQ(extent.cx, 2 * c.Width);

    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);

    const std::string drawn = Drawn(c.Face, low);
    EXPECT_NE(drawn.find('#'), std::string::npos);
    EXPECT_EQ(Drawn(c.Face, high), drawn);
  }
}
