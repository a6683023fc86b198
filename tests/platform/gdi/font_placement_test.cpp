/*
 * Checks character placement: the order, advances and glyphs that GetCharacterPlacement reports
 * for a text. FontPlaceText supplies the arrays, makes the call and hands back what was written,
 * and the tests compare that with the font's own widths and glyph indexes. Left-to-right text, a
 * combining mark and joined Arabic letters are covered, as is a glyph array that is too small. The
 * last test takes a different path and compares character widths with the advances printed by the
 * hb-shape command.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "font_test_util.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font_face.h"
#include "platform/gdi/fonts.h"

namespace {

// order has one entry per character, giving the position of its glyph; dx and glyphs have one
// entry per glyph in visual order. A character's advance is therefore dx[order[i]], not dx[i].
struct FontPlacementResult {
  uint32_t answer = 0;
  std::vector<uint32_t> order;
  std::vector<int32_t> dx;
  std::vector<char16_t> glyphs;
  uint32_t glyphCount = 0;
};

FontPlacementResult FontPlaceText(const TGdiFont& font, std::u16string_view text, uint32_t flags,
                                  size_t glyphRoom, char firstClass = 0) {
  FontPlacementResult r;
  r.order.assign(text.size(), 0);
  // Starts at -1 so that a slot the call leaves alone cannot pass for a zero advance.
  r.dx.assign(glyphRoom, -1);
  r.glyphs.assign(glyphRoom, 0);
  std::vector<char> classes(text.size(), 0);
  if (!classes.empty()) classes[0] = firstClass;
  GCP_RESULTSW results;
  results.lpOrder = r.order.data();
  results.lpDx = r.dx.data();
  results.lpGlyphs = r.glyphs.data();
  results.lpClass = classes.data();
  results.nGlyphs = static_cast<uint32_t>(glyphRoom);
  r.answer =
      GetCharacterPlacement(font, text.data(), static_cast<int>(text.size()), 0, &results, flags);
  // nGlyphs works both ways: the room on the way in, the number of glyphs on the way out.
  r.glyphCount = results.nGlyphs;
  return r;
}

}  // namespace

TEST(FontPlacementTest, LatinTextPlacesLikeTheWidthFunctions) {
  auto font = MakeFont(u"Arial", -1000);
  ASSERT_NE(font, nullptr);
  const std::u16string text = u"Type AVA office";
  const FontPlacementResult r = FontPlaceText(*font, text, GCP_REORDER, text.size());
  ASSERT_NE(r.answer, 0u);
  ASSERT_EQ(r.glyphCount, text.size());
  int32_t sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(r.order[i], i);
    // Without kerning and ligatures each glyph keeps its own advance.
    EXPECT_EQ(r.dx[r.order[i]], font->CharWidth(text[i])) << i;
    sum += r.dx[i];
  }
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32(*font, text.data(), static_cast<int>(text.size()), &size));
  // The answer packs the width into its low 16 bits and the height into the high ones, so the text
  // must stay narrower than 65536.
  EXPECT_EQ(static_cast<int32_t>(r.answer & 0xFFFF), size.cx);
  EXPECT_EQ(sum, size.cx);
}

TEST(FontPlacementTest, GlyphArraysFollowTheGlyphCount) {
  auto font = MakeFont(u"DejaVu Sans", -1000);
  ASSERT_NE(font, nullptr);
  // A base letter and a combining mark form one cluster of two glyphs.
  const std::u16string text = u"e\u0301x";
  // With room for one glyph the call fails with 0 but still reports the count needed, which sizes
  // the second call.
  const FontPlacementResult tooSmall = FontPlaceText(*font, text, GCP_REORDER, 1);
  EXPECT_EQ(tooSmall.answer, 0u);
  ASSERT_GE(tooSmall.glyphCount, 2u);
  const FontPlacementResult fits = FontPlaceText(*font, text, GCP_REORDER, tooSmall.glyphCount);
  EXPECT_NE(fits.answer, 0u);
  EXPECT_EQ(fits.glyphCount, tooSmall.glyphCount);
  EXPECT_EQ(fits.order[0], 0u);
  EXPECT_LT(fits.order[1], fits.glyphCount);
  EXPECT_LT(fits.order[2], fits.glyphCount);
  EXPECT_GT(fits.order[2], fits.order[0]);
}

TEST(FontPlacementTest, RightToLeftRunsComeInVisualOrderAndShaped) {
  auto font = MakeFont(u"DejaVu Sans", -1000);
  ASSERT_NE(font, nullptr);
  EXPECT_NE(GetFontLanguageInfo(*font) & GCP_REORDER, 0u);
  EXPECT_NE(GetFontLanguageInfo(*font) & GCP_GLYPHSHAPE, 0u);
  // Beh, beh, beh: initial, medial and final forms.
  const std::u16string text = u"\u0628\u0628\u0628";
  // GCP_CLASSIN makes the call read lpClass, where the first entry marks the text as right to
  // left.
  const FontPlacementResult r = FontPlaceText(*font, text, GCP_REORDER | GCP_CLASSIN, text.size(),
                                              static_cast<char>(GCPCLASS_PREBOUNDRTL));
  ASSERT_NE(r.answer, 0u);
  ASSERT_EQ(r.glyphCount, 3u);
  // The first character stands at the right.
  EXPECT_EQ(r.order[0], 2u);
  EXPECT_EQ(r.order[1], 1u);
  EXPECT_EQ(r.order[2], 0u);
  // Joined forms are other glyphs than the letter's own one.
  const auto nominal = static_cast<char16_t>(font->GlyphIndex(0x0628));
  EXPECT_NE(r.glyphs[r.order[0]], nominal);
  EXPECT_NE(r.glyphs[r.order[2]], nominal);
  EXPECT_EQ(GetFontLanguageInfo(static_cast<HDC>(nullptr)), GCP_ERROR);
}

TEST(FontPlacementTest, WidthsAgreeWithTheShapingTool) {
  ASSERT_EQ(std::system("command -v hb-shape > /dev/null 2>&1"), 0)
      << "hb-shape is not installed (scripts/install-deps.sh installs it)";
  auto font = MakeFont(u"Liberation Sans", -2000);
  ASSERT_NE(font, nullptr);
  const std::u16string text = u"Quick brown foxes jump";
  const std::string command = "hb-shape --no-glyph-names --no-clusters --features=-kern,-liga '" +
                              font->FileName() + "' 'Quick brown foxes jump'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  // Entries look like "gid+advance" or "gid@x,y+advance", separated by "|".
  std::vector<int32_t> advances;
  // Each plus sign precedes an advance, and atoi stops at the first character that is not a digit:
  // "[5+600|9+550]" gives 600 and 550.
  for (size_t at = out.find('+'); at != std::string::npos; at = out.find('+', at + 1)) {
    advances.push_back(std::atoi(out.c_str() + at + 1));
  }
  ASSERT_EQ(advances.size(), text.size());
  // hb-shape prints advances in design units by default. At an em of 2000 and 2048 units per em,
  // an advance of 1024 becomes 1000.
  const double scale = font->EmSize() / font->FontFace().UnitsPerEm();
  for (size_t i = 0; i < text.size(); ++i) {
    EXPECT_NEAR(font->CharWidth(text[i]), advances[i] * scale, 1.0) << i;
  }
}
