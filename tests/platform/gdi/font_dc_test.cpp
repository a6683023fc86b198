// Font queries through a device context: they answer for the selected font
// in its logical units, whatever the mapping and world transform.
#include <gtest/gtest.h>

#include "platform/gdi/reference_dc.h"
#include "tests/platform/gdi/font_test_util.h"

TEST(FontOnDC, QueriesAnswerForTheSelectedFontInLogicalUnits) {
  TReferenceDC dc(600, 600);
  auto font = MakeFont(u"Arial", -200, FW_BOLD);
  ASSERT_TRUE(font);
  TEXTMETRICW expected{};
  GetTextMetrics(*font, &expected);
  const std::u16string text = u"Layout";
  SIZE expectedExtent{};
  GetTextExtentPoint32(*font, text.data(), static_cast<int>(text.size()), &expectedExtent);

  SelectObject(&dc, font.get());
  // Identity, then a zoomed mapping with a rotating world transform.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    if (pass == 1) {
      SetMapMode(&dc, MM_ANISOTROPIC);
      SetWindowExtEx(&dc, 1000, 1000, nullptr);
      SetViewportExtEx(&dc, 3000, 1500, nullptr);
      SetGraphicsMode(&dc, GM_ADVANCED);
      const XFORM rotate{0, 1, -1, 0, 10, 20};
      SetWorldTransform(&dc, &rotate);
    }
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(&dc, &tm));
    EXPECT_EQ(tm.tmHeight, expected.tmHeight);
    EXPECT_EQ(tm.tmAscent, expected.tmAscent);
    EXPECT_EQ(tm.tmAveCharWidth, expected.tmAveCharWidth);
    EXPECT_EQ(tm.tmDigitizedAspectX, 600);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(&dc, text.data(), static_cast<int>(text.size()), &extent));
    EXPECT_EQ(extent, expectedExtent);
    int32_t widths[3] = {};
    ASSERT_TRUE(GetCharWidth32W(&dc, 'a', 'c', widths));
    EXPECT_EQ(widths[1], font->CharWidth(U'b'));
  }
  char16_t face[LF_FACESIZE];
  EXPECT_EQ(GetTextFaceW(&dc, LF_FACESIZE, face), 6);
  EXPECT_EQ(std::u16string(face), u"Arial");
  EXPECT_EQ(GetFontData(&dc, 0, 0, nullptr, 0), GetFontData(*font, 0, 0, nullptr, 0));
  uint16_t glyph = 0;
  const char16_t missing = 0x4E00;
  EXPECT_EQ(GetGlyphIndicesW(&dc, &missing, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS), 1u);
  EXPECT_EQ(glyph, 0xFFFF);
  SelectObject(&dc, GetStockObject(SYSTEM_FONT));

  // A context without a selected font measures with the system font.
  TReferenceDC fresh(96, 96);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(&fresh, &tm));
  EXPECT_EQ(tm.tmHeight, GetStockFont(SYSTEM_FONT)->TextMetrics().tmHeight);
  EXPECT_FALSE(GetTextMetricsW(nullptr, &tm));
}
