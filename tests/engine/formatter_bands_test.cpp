// Report bands in the page formatter with fixed metrics (10 x 20 pixels a
// character, 96 pixels per inch: a 300-twip label is 20 pixels high).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/model/ZqRTFSectionProps.h"
#include "tests/engine/formatter_test_support.h"

using formatter_test::kCharHeight;
using formatter_test::LayoutDoc;

namespace {

// Lays out small documents of report bands and compares the resulting page lines with expected
// paragraphs, flags and positions. Each test sets the page size, builds bands and children, and
// calls Layout before it reads pages or line records. PageLines turns a page into a plain list, so
// a test can check order and stacking by index. The flag values tell label and group end lines
// from text lines.
constexpr uint32_t kLabel = 0x4000;
// Contains the kLabel bit as well (0x24000 & 0x4000 is 0x4000), so a mask test with kLabel can't
// tell a group's end from a label; compare the whole value.
constexpr uint32_t kGroupEnd = 0x24000;
constexpr int32_t kLabelHeight = 20;

void BandsPage(LayoutDoc& d, int32_t lines) {
  TTextHeader& h = d.doc.Header();
  h.SetLeftMargin(720);
  h.SetRightMargin(720);
  h.SetTopMargin(720);
  h.SetBottomMargin(720);
  // 40 characters of 10 pixels at 15 twips a pixel are 6000 twips; the 1440 added are the two
  // 720-twip margins, which leaves a text area of exactly 400 pixels.
  h.SetPageWidth(40 * 10 * 15 + 1440);
  h.SetPageHeight(lines * kCharHeight * 15 + 1440);
}

TParagraph* Band(LayoutDoc& d, TZqParagraphType type, const std::u16string& name) {
  TParagraph* band = d.Add(name);
  band->SetParagraphType(type);
  return band;
}

TParagraph* Child(TParagraph* parent, const std::u16string& text) {
  TParagraph* child = parent->AppendChild(nullptr);
  child->Insert(0, text, 0);
  child->prop.Include(paprMustInit);
  return child;
}

struct Line {
  TParagraph* par;
  uint32_t flags;
  int32_t Y;
  int32_t h;
  int32_t w;
};

std::vector<Line> PageLines(TZqVirtPage* page) {
  std::vector<Line> out;
  TZqVirtPageImageLineRef ref;
  // GetLine returning false past the last line ends the loop, so a page without lines gives an
  // empty vector.
  for (int32_t i = 0; page->GetLine(i, ref); ++i) {
    out.push_back({ref.Par, ref.lineflags, ref.Y, ref.h, ref.w});
  }
  return out;
}

}  // namespace

TEST(FormatterBandsTest, ADataBandGetsALabelLineAcrossThePageAboveItsChildren) {
  LayoutDoc d;
  BandsPage(d, 20);
  TParagraph* band = Band(d, zqIsReportDataBand, u"data");
  TParagraph* first = Child(band, u"first");
  TParagraph* second = Child(band, u"second");
  d.Layout();
  bool reported = false;
  // Layout may report other statuses too, so one matching entry anywhere in the list is enough.
  for (const auto& [code, text] : d.doc.statuses) {
    reported = reported || (code == 3 && text == u"Found Band 13");
  }
  EXPECT_TRUE(reported);
  TZqVirtPage* page = d.Page(0);
  const std::vector<Line> lines = PageLines(page);
  ASSERT_EQ(lines.size(), 3u);
  const int32_t top = page->GetFreeRect(0)->Y;
  EXPECT_EQ(lines[0].par, band);
  EXPECT_EQ(lines[0].flags, kLabel);
  EXPECT_EQ(lines[0].Y, top);
  EXPECT_EQ(lines[0].h, kLabelHeight);
  // The label is as wide as the page's FWidth, not just as its own text.
  EXPECT_EQ(lines[0].w, page->FWidth);
  EXPECT_EQ(lines[1].par, first);
  EXPECT_EQ(lines[1].Y, top + kLabelHeight);
  EXPECT_EQ(lines[2].par, second);
  // The band's own line record.
  ASSERT_EQ(band->LineCount(), 1);
  EXPECT_EQ(band->Lines[0].Height, kLabelHeight);
  // The single line record spans all the band's characters, here the four of "data".
  EXPECT_EQ(band->Lines[0].CharPLen, band->CharCount);
  EXPECT_EQ(band->Lines[0].PageLineNr, 1);
}

TEST(FormatterBandsTest, GroupsEndWithALineAndCollapsedBandsShowOnlyTheirLabel) {
  LayoutDoc d;
  BandsPage(d, 20);
  TParagraph* group = Band(d, zqIsReportGroup, u"group");
  TParagraph* header = Child(group, u"header");
  header->SetParagraphType(zqIsReportHeaderBand);
  TParagraph* inHeader = Child(header, u"heading");
  TParagraph* collapsed = Child(group, u"collapsed");
  collapsed->SetParagraphType(zqIsReportDataBand);
  collapsed->prop.Include(paprIsCollapsed);
  TParagraph* hiddenChild = Child(collapsed, u"not shown");
  TParagraph* after = d.Add(u"after");
  d.Layout();
  const std::vector<Line> lines = PageLines(d.Page(0));
  struct Expected {
    TParagraph* par;
    uint32_t flags;
  };
  // The group appears twice, as its label and again as the closing line after its last child;
  // hiddenChild has no entry because its parent is collapsed.
  const std::vector<Expected> expected = {
      {group, kLabel}, {header, kLabel}, {inHeader, 0}, {collapsed, kLabel},
      {group, kGroupEnd}, {after, 0},
  };
  ASSERT_EQ(lines.size(), expected.size());
  // Each line right below the one before, labels 300 twips high.
  int32_t y = d.Page(0)->GetFreeRect(0)->Y;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].par, expected[i].par);
    // Marked lines must match their flags exactly, which separates label from group end. Text
    // lines may carry other flags, so only the label bit is required to be clear.
    if (expected[i].flags != 0) {
      EXPECT_EQ(lines[i].flags, expected[i].flags);
      EXPECT_EQ(lines[i].h, kLabelHeight);
    } else {
      EXPECT_EQ(lines[i].flags & kLabel, 0u);
    }
    EXPECT_EQ(lines[i].Y, y);
    // The next top comes from the height actually laid out, so a gap or an overlap fails at the
    // line where it occurs.
    y = lines[i].Y + lines[i].h;
  }
  EXPECT_EQ(hiddenChild->LineCount(), 0);
}

TEST(FormatterBandsTest, ALabelThatDoesNotFitGoesToTheNextPage) {
  LayoutDoc d;
  BandsPage(d, 3);
  d.Add(u"one");
  d.Add(u"two");
  // Ten pixels left: the label needs twenty.
  TParagraph* band = Band(d, zqIsReportDataBand, u"band");
  Child(band, u"child");
  TTextHeader& h = d.doc.Header();
  // Replaces the three-line height set above, under which the label would just fit: 50 pixels of
  // text area less two lines of 20 leave 10.
  h.SetPageHeight((2 * kCharHeight + 10) * 15 + 1440);
  d.Layout();
  ASSERT_EQ(d.Pages(), 2);
  const std::vector<Line> lines = PageLines(d.Page(1));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].par, band);
  EXPECT_EQ(lines[0].Y, d.Page(1)->GetFreeRect(0)->Y);
}

TEST(FormatterBandsTest, ABandWithAPageBreakStartsANewPage) {
  LayoutDoc d;
  BandsPage(d, 20);
  TParagraph* band = Band(d, zqIsReportDataBand, u"first");
  band->prop.Include(paprNewPage);
  Child(band, u"child");
  TParagraph* second = Band(d, zqIsReportDataBand, u"second");
  second->prop.Include(paprNewPage);
  Child(second, u"child");
  d.Layout();
  // Two pages, not three: the break on the first band adds no empty page before it, yet page 0
  // still counts as started by a break.
  ASSERT_EQ(d.Pages(), 2);
  // The first band is already at the top of the first page.
  EXPECT_TRUE(d.Page(0)->FStartedWithFF);
  EXPECT_EQ(PageLines(d.Page(0))[0].par, band);
  EXPECT_TRUE(d.Page(1)->FStartedWithFF);
  EXPECT_EQ(d.Page(1)->FStartPar, second);
  EXPECT_EQ(PageLines(d.Page(1))[0].par, second);
}
