// Tab stops in the page formatter with fixed metrics (10 pixels a
// character, 96 pixels per inch: 15 twips a pixel).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/engine/formatter_test_support.h"

using formatter_test::kCharWidth;
using formatter_test::LayoutDoc;

namespace {

// A page whose text area is `chars` characters wide.
void TabsPage(LayoutDoc& d, int32_t chars, int32_t defaultTab = 720) {
  TTextHeader& h = d.doc.Header();
  h.SetLeftMargin(720);
  h.SetRightMargin(720);
  h.SetTopMargin(720);
  h.SetBottomMargin(720);
  // Both margins together take 1440 twips, so the text area is exactly chars * 10 pixels: 40
  // characters give 6000 + 1440 = 7440 twips and 400 pixels of text.
  h.SetPageWidth(chars * kCharWidth * 15 + 1440);
  h.SetPageHeight(20 * 20 * 15 + 1440);
  h.SetDefaultTabstop(defaultTab);
  // The decimal stop case depends on this: "12.5" is aligned at its point, so only "12" lies
  // before the stop.
  h.SetDecimalTabChar(u'.');
}

// Cuts the paragraph's text by each line's start and length, so a tab or blank that ends a line
// stays in its string. Lines must already be laid out.
std::vector<std::u16string> TabLines(TParagraph* par) {
  std::vector<std::u16string> out;
  for (const TLine& line : par->Lines) {
    out.emplace_back(par->CharItem.begin() + line.CharStart,
                     par->CharItem.begin() + line.CharStart + line.CharPLen);
  }
  return out;
}

}  // namespace

TEST(FormatterTabsTest, TabWidthsFollowIndentsStopsAndAlignment) {
  struct Case {
    const char* name;
    std::u16string text;
    std::function<void(LayoutDoc&, TParagraph*)> setup;
    int32_t tab;    // index of the tab character
    int32_t width;  // its width in pixels
  };
  // A tab's width is the distance from its start to where the following text begins. With a left
  // stop at 1500 twips, 100 pixels, "ab" has used 20 and 80 remain. At 288 pixels a right stop
  // gives 288 - 30 = 258, a centre stop 288 - 15 = 273 and a decimal stop 288 - 20 = 268.
  const std::vector<Case> cases = {
      {"hanging indent", u"\tabc",
       [](LayoutDoc&, TParagraph* p) {
         p->ASet(ZqAT_IndentFirst, -360);
         p->ASet(ZqAT_IndentLeft, 360);
       },
       0, 24},
      {"hanging indent refused goes to the default stop", u"\tabc",
       [](LayoutDoc& d, TParagraph* p) {
         p->ASet(ZqAT_IndentFirst, -360);
         p->ASet(ZqAT_IndentLeft, 360);
         // With this option the tab passes the indent at 360 twips (24 pixels) and goes on to the
         // default stop at 720 (48 pixels).
         d.doc.SetFormatOptionsEx2(zqfDontTabToIndentFirst);
       },
       0, 48},
      {"default stop", u"ab\tc", nullptr, 2, 28},
      {"left stop", u"ab\tc",
       [](LayoutDoc&, TParagraph* p) { p->TabstopAdd(1500, tkLeft, tkNoFill, 0); }, 2, 80},
      // 3 inches: 288 pixels.
      {"right stop", u"\t123",
       [](LayoutDoc&, TParagraph* p) { p->TabstopAdd(4320, tkRight, tkNoFill, 0); }, 0, 258},
      {"centre stop", u"\t123",
       [](LayoutDoc&, TParagraph* p) { p->TabstopAdd(4320, tkCenter, tkNoFill, 0); }, 0, 273},
      {"decimal stop", u"\t12.5",
       [](LayoutDoc&, TParagraph* p) { p->TabstopAdd(4320, tkDecimal, tkNoFill, 0); }, 0, 268},
      {"decimal stop without a point aligns right", u"\t125",
       [](LayoutDoc&, TParagraph* p) { p->TabstopAdd(4320, tkDecimal, tkNoFill, 0); }, 0, 258},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    TabsPage(d, 40);
    TParagraph* par = d.Add(c.text);
    // Stops, indents and options have to be in place before the layout; a case without a setup
    // holds an empty function.
    if (c.setup) c.setup(d, par);
    d.Layout();
    ASSERT_EQ(TabLines(par).size(), 1u);
    EXPECT_EQ(par->CharPos[static_cast<size_t>(c.tab)].Width, c.width);
  }
}

TEST(FormatterTabsTest, RightStopBeyondTheLimitIsPulledBackAndTheLineDoesNotWrap) {
  LayoutDoc d;
  TabsPage(d, 40);
  std::u16string text = u"\tab ";
  for (int32_t i = 0; i < 40; ++i) text += static_cast<char16_t>(u'c' + i % 20);
  TParagraph* par = d.Add(text);
  // 9000 twips are 600 pixels, well outside the 400 pixel text area.
  par->TabstopAdd(9000, tkRight, tkNoFill, 0);
  d.Layout();
  // The text up to its last blank ends one pixel before the right edge.
  EXPECT_EQ(par->CharPos[0].Width, 400 - 1 - 20);
  EXPECT_EQ(TabLines(par).size(), 1u);
}

TEST(FormatterTabsTest, TabsWithoutAStopEndTheLineAndTabsBeforeTabsAreBreakChances) {
  struct Case {
    const char* name;
    int32_t chars;
    int32_t defaultTab;
    uint32_t options;
    std::u16string text;
    std::vector<std::u16string> lines;
  };
  // 300 pixels of text are already past the 4320 twip stop at 288, and the next one, at 576, is
  // outside the 400 pixel line.
  const std::u16string thirty = u"abcdefghijabcdefghijabcdefghij";
  // In the 100 pixel cases "abcd" ends at 40 and stops lie at 48 and 96. After two tabs only 4
  // pixels remain, so the line breaks between them; after one tab five letters still fit, up to
  // 98, and the word itself is split.
  const std::vector<Case> cases = {
      {"no default stop left", 40, 4320, 0, thirty + u"\tnop", {thirty + u"\t", u"nop"}},
      {"no stop left, tabs in the margin ignored",
       40,
       4320,
       zqIgnboreAllTabsInPageMargin,
       thirty + u"\tnop",
       {thirty + u"\tnop"}},
      {"tab before a tab", 10, 720, 0, u"abcd\t\tefghijklmn", {u"abcd\t", u"\tefghi", u"jklmn"}},
      {"tab before text", 10, 720, 0, u"abcd\tefghijklmn", {u"abcd\tefghi", u"jklmn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    TabsPage(d, c.chars, c.defaultTab);
    // Adds the case's bits to the options already set, so a case with 0 runs with the document's
    // own.
    d.doc.SetFormatOptions(d.doc.FormatOptions() | c.options);
    TParagraph* par = d.Add(c.text);
    d.Layout();
    EXPECT_EQ(TabLines(par), c.lines);
  }
}
