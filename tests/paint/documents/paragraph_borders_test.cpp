// A paragraph's box as a user sees it: the space before the paragraph and
// after it lies outside its top and bottom lines, so that a heading's
// bottom line stays under its text, apart from the next paragraph's box.
#include "source/model/ZqRTEDefsConsts.h"
#include "tests/paint/documents/documents_support.h"
#include "tests/paint/page_painter_support.h"

using namespace documents_test;

namespace {

TEST(ParagraphBoxes, SpaceBeforeAndAfterLieOutsideTheBox) {
  // 720 twips before and after the boxed paragraph.
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
      "\\pard\\sb720\\sa720\\brdrt\\brdrs\\brdrw15\\brdrb\\brdrs\\brdrw15\\f0\\fs24 Box\\par"
      "\\pard\\f0\\fs24 Next\\par}";
  LaidOutDocument d;
  ASSERT_TRUE(d.Load(rtf, u"RTF"));
  TParagraph* box = d.ParWith(u"Box");
  ASSERT_NE(box, nullptr);
  const TZqVirtPageImageLineRef* line = d.LineOf(box, 0);
  ASSERT_NE(line, nullptr);
  const int32_t space = 720 * kRes / 1440;
  ASSERT_GT(line->h, 2 * space) << "the line holds both spaces";
  auto bmp = page_painter_test::PpBitmap(900, 1200);
  d.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), {}, 96, 96, -1, -1, {}, nullptr);
  // The ink in a band right of the text, at a height of the page.
  auto inkAt = [&](int32_t y) {
    const int32_t py = y * 96 / kRes;
    const int32_t x0 = line->x * 96 / kRes + 100;
    int32_t n = 0;
    for (int32_t yy = py - 1; yy <= py + 1; ++yy) {
      for (int32_t x = x0; x < x0 + 60; ++x) {
        n += page_painter_test::PpAt(*bmp, x, yy) != clWhite ? 1 : 0;
      }
    }
    return n;
  };
  EXPECT_EQ(inkAt(line->Y), 0) << "no line above the space before";
  EXPECT_GT(inkAt(line->Y + space), 0) << "the top line below it";
  EXPECT_GT(inkAt(line->Y + line->h - space), 0) << "the bottom line above the space after";
  EXPECT_EQ(inkAt(line->Y + line->h), 0) << "no line below the space after";
}

}  // namespace
