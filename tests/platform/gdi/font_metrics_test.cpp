// Text metrics and widths checked against values worked out here from the
// font's own OS/2, hhea, head and hmtx tables.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "tests/platform/gdi/font_test_util.h"

namespace {

// Ties go towards plus infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
// The difference matters for values below zero, such as the descender and the left edge of the
// font box.
int32_t RoundHalfUp(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// Holds the fields in font design units, as doubles so that scaling them never falls into integer
// division. FontTable answers a missing table with an empty vector, and the Be readers then throw
// out of range, so a font without these tables fails the test instead of yielding zeros.
struct TFontTables {
  double UnitsPerEm, WinAscent, WinDescent, AvgCharWidth;
  double HheaAscender, HheaDescender, LineGap, AdvanceWidthMax;
  std::vector<uint8_t> Hmtx;
  uint16_t LongMetrics;

  explicit TFontTables(const TGdiFont& font) {
    const auto os2 = FontTable(font, "OS/2");
    const auto hhea = FontTable(font, "hhea");
    const auto head = FontTable(font, "head");
    Hmtx = FontTable(font, "hmtx");
    UnitsPerEm = BeU16(head, 18);
    AvgCharWidth = BeS16(os2, 2);
    WinAscent = BeU16(os2, 74);
    WinDescent = BeU16(os2, 76);
    HheaAscender = BeS16(hhea, 4);
    HheaDescender = BeS16(hhea, 6);
    LineGap = BeS16(hhea, 8);
    AdvanceWidthMax = BeU16(hhea, 10);
    LongMetrics = BeU16(hhea, 34);
  }
  // An hmtx entry takes four bytes, the advance first. Glyphs past the last full entry share its
  // advance: with LongMetrics 3, glyph 7 reads entry 2 at byte 8. LongMetrics must be at least 1
  // for the clamp to work.
  double Advance(uint16_t glyph) const {
    return BeU16(Hmtx, 4 * static_cast<size_t>(std::min<uint16_t>(glyph, LongMetrics - 1)));
  }
};

}  // namespace

TEST(FontMetrics, TextMetricsFollowTheFontTables) {
  for (const char16_t* face : {u"Liberation Sans", u"Liberation Serif", u"Liberation Mono"}) {
    for (int32_t height : {-1000, -13, -133, 16, 100, 2400}) {
      SCOPED_TRACE(testing::Message() << "height " << height);
      auto font = MakeFont(face, height);
      ASSERT_TRUE(font);
      const TFontTables t(*font);
      const double cell = t.WinAscent + t.WinDescent;
      // A negative height is the em itself, a positive one the whole cell, from which the em
      // follows. With 2000 units per em and a cell of 2500 units, height 100 gives an em of 80 and
      // k = 0.04, while height -100 gives an em of 100 and k = 0.05.
      const double em = height < 0 ? -height : height * t.UnitsPerEm / cell;
      const double k = em / t.UnitsPerEm;

      TEXTMETRICW tm{};
      ASSERT_TRUE(GetTextMetrics(*font, &tm));
      EXPECT_EQ(tm.tmAscent, RoundHalfUp(t.WinAscent * k));
      // For a cell height the descent is what the ascent leaves over, since rounding both could
      // miss the request: 12.5 and 3.5 would become 13 and 4, a cell of 17 instead of 16.
      EXPECT_EQ(tm.tmDescent, height > 0 ? height - tm.tmAscent : RoundHalfUp(t.WinDescent * k));
      EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
      if (height > 0) {
        EXPECT_EQ(tm.tmHeight, height);  // a cell height is met exactly
      }
      EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - RoundHalfUp(em));
      // The hhea line gap less whatever the Windows cell already adds over the hhea line.
      // HheaDescender is negative below the baseline, so subtracting it adds its depth. With a gap
      // of 100, a cell of 2300 and hhea values of 1800 and -450, the cell adds 50 and 50 remain. A
      // gap below zero is reported as 0.
      const double gap = t.LineGap - (cell - (t.HheaAscender - t.HheaDescender));
      EXPECT_EQ(tm.tmExternalLeading, std::max(0, RoundHalfUp(gap * k)));
      EXPECT_EQ(tm.tmAveCharWidth, RoundHalfUp(t.AvgCharWidth * k));
      EXPECT_EQ(tm.tmMaxCharWidth, RoundHalfUp(t.AdvanceWidthMax * k));
      EXPECT_EQ(tm.tmWeight, 400);
      EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
      EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
      // Despite its name, TMPF_FIXED_PITCH is set for variable pitch fonts, so the bit must be
      // clear for the monospaced face alone.
      EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0,
                face == std::u16string_view(u"Liberation Mono"));

      // Widths: unhinted advances scaled and rounded half up, A + B + C
      // adding up to the advance.
      std::vector<int32_t> widths(95);
      // Both ends of the range count, so 32 to 126 fills 95 entries; the two vectors must grow
      // with the range.
      ASSERT_TRUE(GetCharWidth32(*font, 32, 126, widths.data()));
      std::vector<ABC> abc(95);
      ASSERT_TRUE(GetCharABCWidths(*font, 32, 126, abc.data()));
      for (char16_t c = 32; c <= 126; ++c) {
        uint16_t glyph = 0;
        // The flag makes a missing character come back as 0xFFFF. Without it the default glyph
        // would be returned and its width compared as if it were the right one.
        ASSERT_EQ(GetGlyphIndices(*font, &c, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS), 1u);
        ASSERT_NE(glyph, 0xFFFF) << char(c);
        EXPECT_EQ(widths[c - 32], RoundHalfUp(t.Advance(glyph) * k)) << char(c);
        const ABC& w = abc[c - 32];
        // abcB is unsigned while abcA and abcC may be negative; the cast keeps the sum in signed
        // arithmetic.
        EXPECT_EQ(w.abcA + static_cast<int32_t>(w.abcB) + w.abcC, widths[c - 32]) << char(c);
      }
    }
  }
}

TEST(FontMetrics, MetricsAreTheSameForTheSameLogicalHeight) {
  // Measuring does not depend on anything but the request: two fonts made
  // alike (sharing one face) answer the same, and the width table gives the
  // same answers as measuring glyph by glyph (in the font that draws the
  // character, a fallback one for the ideograph).
  auto a = MakeFont(u"Times New Roman", -200, FW_BOLD);
  auto b = MakeFont(u"Times New Roman", -200, FW_BOLD);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Face(), b->Face());
  const TEXTMETRICW &ta = a->TextMetrics(), &tb = b->TextMetrics();
  EXPECT_EQ(std::tie(ta.tmHeight, ta.tmAscent, ta.tmExternalLeading, ta.tmAveCharWidth,
                     ta.tmMaxCharWidth, ta.tmWeight, ta.tmCharSet),
            std::tie(tb.tmHeight, tb.tmAscent, tb.tmExternalLeading, tb.tmAveCharWidth,
                     tb.tmMaxCharWidth, tb.tmWeight, tb.tmCharSet));
  for (char32_t c : {U'A', U'g', U'\u00e9', U'\u20ac', U'\u4e00'}) {
    // A glyph index means something only in the font it came from, so both the index and the width
    // are asked of the font that FontFor picks.
    const TGdiFont& drawing = b->FontFor(c);
    EXPECT_EQ(a->CharWidth(c), drawing.GlyphWidth(drawing.GlyphIndex(c)));
  }
}

TEST(FontMetrics, ExtentsAreSumsOfWidths) {
  auto font = MakeFont(u"Arial", -1000);
  ASSERT_TRUE(font);
  const std::u16string text = u"Quick brown fox, 12.5 \u20ac \U0001F600 end";
  const int count = static_cast<int>(text.size());
  int64_t sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int32_t w = 0;
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF;
    // Joins the two halves into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. The widths are asked by code point, so the low half is skipped after the sum.
    const uint32_t cp =
        pair ? 0x10000 + ((text[i] - 0xD800) << 10) + (text[i + 1] - 0xDC00) : text[i];
    ASSERT_TRUE(GetCharWidth32(*font, cp, cp, &w));
    sum += w;
    if (pair) ++i;
  }
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32(*font, text.data(), count, &size));
  EXPECT_EQ(size.cx, sum);
  EXPECT_EQ(size.cy, font->TextMetrics().tmHeight);

  std::vector<int> extents(text.size());
  int fit = -1;
  SIZE exSize{};
  ASSERT_TRUE(GetTextExtentExPoint(*font, text.data(), count, 0, nullptr, extents.data(), &exSize));
  // The limit is the extent of the tenth unit exactly, which shows that a text as wide as the
  // limit still fits. The size returned covers the whole text whatever the limit.
  ASSERT_TRUE(GetTextExtentExPoint(*font, text.data(), count, extents[9], &fit, nullptr, &exSize));
  EXPECT_EQ(exSize.cx, size.cx);
  EXPECT_EQ(extents.back(), size.cx);
  EXPECT_TRUE(std::is_sorted(extents.begin(), extents.end()));
  EXPECT_EQ(fit, 10);
  SIZE prefix{};
  GetTextExtentPoint32(*font, text.data(), 10, &prefix);
  EXPECT_EQ(extents[9], prefix.cx);

  // A surrogate pair shares one extent and fits whole or not at all.
  const size_t high = text.find(u'\xD83D');
  ASSERT_NE(high, std::u16string::npos);
  EXPECT_EQ(extents[high], extents[high + 1]);
  // One unit less than the pair needs, so the count stops before its high half and equals that
  // half's index.
  ASSERT_TRUE(
      GetTextExtentExPoint(*font, text.data(), count, extents[high] - 1, &fit, nullptr, &exSize));
  EXPECT_EQ(fit, static_cast<int>(high));

  // Empty text and bad arguments.
  ASSERT_TRUE(GetTextExtentExPoint(*font, text.data(), 0, 100, &fit, nullptr, &exSize));
  EXPECT_EQ(fit, 0);
  EXPECT_EQ(exSize.cx, 0);
  EXPECT_FALSE(GetTextExtentPoint32(*font, text.data(), -1, &size));
  EXPECT_FALSE(GetTextExtentPoint32(*font, nullptr, 3, &size));
  int32_t w = 0;
  // A range whose last character comes before its first is refused.
  EXPECT_FALSE(GetCharWidth32(*font, 66, 65, &w));
}

TEST(FontMetrics, EightBitWidthsGoThroughTheCharsetCodePage) {
  // 0x80 is the euro sign in 1252 and a Cyrillic letter in 1251; symbol
  // fonts take the code as it is.
  struct Case {
    const char16_t* face;
    uint8_t charset;
    char32_t expected;
  } cases[] = {
      {u"Arial", ANSI_CHARSET, U'\u20ac'},
      {u"Arial", RUSSIAN_CHARSET, U'\u0402'},
      {u"Wingdings", SYMBOL_CHARSET, 0xF080},
  };
  for (const Case& c : cases) {
    auto font = MakeFont(c.face, -1000, FW_NORMAL, false, c.charset);
    int32_t widths[2] = {};
    // The range covers two codes, so two widths are written, though only the first is compared.
    ASSERT_TRUE(GetCharWidthA(*font, 0x80, 0x81, widths));
    EXPECT_EQ(widths[0], font->CharWidth(c.expected)) << static_cast<int>(c.charset);
  }
  int32_t w = 0;
  // Codes above 0xFF do not fit the 8-bit function and make it fail.
  EXPECT_FALSE(GetCharWidthA(*MakeFont(u"Arial", -10), 0x100, 0x100, &w));
}

TEST(FontMetrics, ExtremeRequestsStayInRange) {
  // Each FIXED holds its fraction first and its whole part second, so this matrix scales both axes
  // by 32767.
  const MAT2 huge{{0, 32767}, {0, 0}, {0, 0}, {0, 32767}};
  // INT32_MIN has no positive counterpart in 32 bits, so a plain negation of the height would
  // overflow; 0 asks for the default height.
  for (int32_t height : {INT32_MIN, INT32_MAX, -1, 1, 0}) {
    for (int32_t width : {0, INT32_MAX}) {
      SCOPED_TRACE(testing::Message() << height << " x " << width);
      LOGFONTW lf{};
      lf.lfHeight = height;
      lf.lfWidth = width;
      std::u16string_view(u"Arial").copy(lf.lfFaceName, LF_FACESIZE - 1);
      std::unique_ptr<TGdiFont> font(CreateFontIndirectW(&lf));
      ASSERT_TRUE(font);
      const TEXTMETRICW& tm = font->TextMetrics();
      EXPECT_GE(tm.tmHeight, 0);
      EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
      EXPECT_GE(font->CharWidth(U'W'), 0);
      // A thousand wide characters at the largest sizes would pass 32 bits if summed carelessly,
      // and a wrapped sum could show as a negative extent.
      const std::u16string text(1000, u'W');
      SIZE size{};
      ASSERT_TRUE(GetTextExtentPoint32(*font, text.data(), 1000, &size));
      EXPECT_GE(size.cx, 0);
      GLYPHMETRICS gm{};
      EXPECT_EQ(GetGlyphOutline(*font, u'W', GGO_METRICS, &gm, 0, nullptr, &huge), 1u);
    }
  }
}

TEST(FontMetrics, WidthRequestStretchesHorizontally) {
  auto natural = MakeFont(u"Arial", -1000);
  LOGFONTW lf = natural->LogFont();
  // lfWidth is an average character width, not a scale, so twice the natural average asks for a
  // stretch of two.
  lf.lfWidth = natural->TextMetrics().tmAveCharWidth * 2;
  std::unique_ptr<TGdiFont> wide(CreateFontIndirectW(&lf));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->TextMetrics().tmAveCharWidth, lf.lfWidth);
  EXPECT_EQ(wide->TextMetrics().tmHeight, natural->TextMetrics().tmHeight);
  // One unit of slack, because rounding before and after doubling differ: 832.5 rounds to 833 and
  // doubles to 1666, while the stretched 1665 needs no rounding.
  EXPECT_NEAR(wide->CharWidth(U'M'), 2 * natural->CharWidth(U'M'), 1);
}

TEST(FontMetrics, OutlineMetricsCarryTheDescriptorFields) {
  auto font = MakeFont(u"Liberation Serif", -1000, FW_NORMAL, true);
  ASSERT_TRUE(font);
  // A call without a buffer returns the size needed. It exceeds the structure because the name
  // strings are stored behind it.
  const uint32_t size = GetOutlineTextMetrics(*font, 0, nullptr);
  ASSERT_GT(size, sizeof(OUTLINETEXTMETRICW));
  std::vector<uint8_t> buffer(size);
  auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
  ASSERT_EQ(GetOutlineTextMetrics(*font, size, otm), size);
  const auto os2 = FontTable(*font, "OS/2");
  const auto head = FontTable(*font, "head");
  // The height of -1000 makes the em 1000, so this is the scale from design units for all the
  // fields below.
  const double k = 1000.0 / BeU16(head, 18);
  EXPECT_EQ(otm->otmSize, size);
  EXPECT_EQ(otm->otmEMSquare, BeU16(head, 18));
  EXPECT_EQ(otm->otmAscent, RoundHalfUp(BeS16(os2, 68) * k));
  // Read as signed and kept so: this descent is negative below the baseline, unlike tmDescent,
  // which counts downwards as positive.
  EXPECT_EQ(otm->otmDescent, RoundHalfUp(BeS16(os2, 70) * k));
  EXPECT_EQ(otm->otmsCapEmHeight, static_cast<uint32_t>(RoundHalfUp(BeS16(os2, 88) * k)));
  EXPECT_EQ(otm->otmsXHeight, static_cast<uint32_t>(RoundHalfUp(BeS16(os2, 86) * k)));
  EXPECT_EQ(otm->otmrcFontBox.left, RoundHalfUp(BeS16(head, 36) * k));
  EXPECT_EQ(otm->otmrcFontBox.top, RoundHalfUp(BeS16(head, 42) * k));
  EXPECT_LT(otm->otmItalicAngle, 0);
  EXPECT_EQ(otm->otmTextMetrics.tmItalic, 1);
  EXPECT_EQ(otm->otmfsType & 1u, 0u);  // embeddable
  // The name fields hold byte offsets from the start of the structure, so they are added to the
  // byte buffer before the cast.
  const auto* family = reinterpret_cast<const char16_t*>(buffer.data() + otm->otmpFamilyName);
  EXPECT_EQ(std::u16string(family), u"Liberation Serif");
  const auto* style = reinterpret_cast<const char16_t*>(buffer.data() + otm->otmpStyleName);
  EXPECT_EQ(std::u16string(style), u"Italic");
}

TEST(FontMetrics, SimulatedStylesForFacesWithoutThem) {
  // The Wingdings stand-in has neither bold nor italic: both are simulated,
  // bold widening each glyph.
  auto plain = MakeFont(u"Wingdings", -1000);
  auto bold = MakeFont(u"Wingdings", -1000, FW_BOLD, true);
  ASSERT_TRUE(plain && bold);
  EXPECT_TRUE(bold->SimulatedBold());
  EXPECT_TRUE(bold->SimulatedItalic());
  EXPECT_EQ(bold->TextMetrics().tmWeight, FW_BOLD);
  EXPECT_EQ(bold->TextMetrics().tmItalic, 1);
  EXPECT_GT(bold->CharWidth(0xFC), plain->CharWidth(0xFC));
  EXPECT_NE(bold->CairoFontFace(), plain->CairoFontFace());
  // A family with a bold face of its own must use that face, not a thickened regular one.
  EXPECT_FALSE(MakeFont(u"Arial", -1000, FW_BOLD)->SimulatedBold());
}
