// Page layout of plain documents with fixed metrics: pages and their first
// paragraphs, line breaking, spacing, keep rules, columns, sections,
// numbering and the driver's passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "source/engine/ZqRTFFormatter.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "tests/engine/formatter_test_support.h"
#include "tests/model/paragraph_test_support.h"

using formatter_test::kCharBase;
using formatter_test::kCharHeight;
using formatter_test::kCharWidth;
using formatter_test::LayoutDoc;

namespace {

// A page of 10 characters by 10 lines of text (96 pixels per inch:
// 15 twips per pixel), margins of 48 pixels.
void FormatterSmallPage(LayoutDoc& d, int32_t lines = 10, int32_t chars = 10) {
  TTextHeader& h = d.doc.Header();
  h.SetLeftMargin(720);
  h.SetRightMargin(720);
  h.SetTopMargin(720);
  h.SetBottomMargin(720);
  h.SetPageWidth(chars * kCharWidth * 15 + 1440);
  h.SetPageHeight(lines * kCharHeight * 15 + 1440);
}

std::vector<std::u16string> FormatterLineTexts(TParagraph* par) {
  std::vector<std::u16string> out;
  for (const TLine& line : par->Lines) {
    out.emplace_back(par->CharItem.begin() + line.CharStart,
                     par->CharItem.begin() + line.CharStart + line.CharPLen);
  }
  return out;
}

int32_t FormatterPageOfLine(LayoutDoc& d, const TParagraph* par, int32_t lin) {
  for (int32_t i = 0; i < d.Pages(); ++i) {
    if (d.Page(i)->LineNrFromParLin(par, lin) >= 0) return i;
  }
  return -1;
}

}  // namespace

// ================================================================= start-up

TEST(FormatterUnitTest, StartUpInstallsTheGlobalFormatterAndShutDownClearsOnlyItsOwn) {
  ASSERT_NE(ZqSTDRTFBlockFormatter, nullptr);
  EXPECT_EQ(ZqDefaultBlockFormatter, ZqSTDRTFBlockFormatter);
  EXPECT_EQ(WebPageFormatter, nullptr);
  TZqAbstractRTFDataBlockFormatter other;
  ZqDefaultBlockFormatter = &other;
  ZqRTEFormatAShutdown();
  EXPECT_EQ(ZqDefaultBlockFormatter, &other);
  EXPECT_EQ(ZqSTDRTFBlockFormatter, nullptr);
  ZqRTEFormatAStartup();
  EXPECT_EQ(ZqDefaultBlockFormatter, ZqSTDRTFBlockFormatter);
  ZqRTEFormatAShutdown();
  EXPECT_EQ(ZqDefaultBlockFormatter, nullptr);
  ZqRTEFormatAStartup();
  EXPECT_EQ(ZqDefaultBlockFormatter, ZqSTDRTFBlockFormatter);
}

// ============================================================ plain pages

TEST(FormatterPagesTest, OneLineParagraphsFillPagesInOrder) {
  LayoutDoc d;
  FormatterSmallPage(d);
  std::vector<TParagraph*> pars;
  for (int32_t i = 0; i < 23; ++i) pars.push_back(d.Add(u"abc"));
  d.Layout();
  ASSERT_EQ(d.Pages(), 3);
  const int32_t top = d.Page(0)->GetFreeRect(0)->Y;
  for (int32_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(d.Page(p)->LineCount(), p < 2 ? 10 : 3);
    EXPECT_EQ(d.Page(p)->FStartPar, pars[static_cast<size_t>(p * 10)]);
    EXPECT_EQ(d.Page(p)->FLastPrintedYPos, top + (p < 2 ? 10 : 3) * kCharHeight);
    EXPECT_EQ(d.Page(p)->FPagenrAsDefined, p + 1);
  }
  TZqVirtPageImageLineRef line;
  ASSERT_TRUE(d.Page(1)->GetLine(0, line));
  EXPECT_EQ(line.Par, pars[10]);
  EXPECT_EQ(line.Y, top);
  EXPECT_EQ(line.h, kCharHeight);
  EXPECT_EQ(line.tybase, formatter_test::kCharBase);
  EXPECT_NE(line.lineflags & ZqLineFlagFirstOfRun, 0u);
  EXPECT_EQ(pars[12]->pagenr, 1);
  EXPECT_EQ(pars[12]->Lines[0].PageNum, 1);
  EXPECT_EQ(pars[12]->Lines[0].PageLineNr, 3);
  EXPECT_EQ(pars[12]->LineStartNr(), 12);
}

TEST(FormatterPagesTest, ChildrenFollowTheirParentAndCarryTheLineNumbers) {
  LayoutDoc d;
  FormatterSmallPage(d);
  TParagraph* parent = d.Add(u"parent");
  TParagraph* first = parent->AppendChild(nullptr);
  first->Insert(0, u"child one", 0);
  TParagraph* second = parent->AppendChild(nullptr);
  second->Insert(0, u"child two is longer", 0);
  TParagraph* after = d.Add(u"after");
  d.Layout();
  ASSERT_EQ(d.Pages(), 1);
  TZqVirtPage* page = d.Page(0);
  std::vector<TParagraph*> order;
  TZqVirtPageImageLineRef line;
  int32_t lastY = -1;
  for (int32_t k = 0; page->GetLine(k, line); ++k) {
    order.push_back(line.Par);
    EXPECT_GT(line.Y, lastY);
    lastY = line.Y;
  }
  EXPECT_EQ(order, (std::vector<TParagraph*>{parent, first, second, second, after}));
  EXPECT_EQ(after->LineStartNr(), 4);
  EXPECT_EQ(page->FStartPar, parent);
}

TEST(FormatterPagesTest, LongParagraphRunsOverPagesAndMarksTheBreak) {
  LayoutDoc d;
  FormatterSmallPage(d);
  TParagraph* par = d.AddWords(250, 9);  // 25 lines of 10 characters
  d.Layout();
  ASSERT_EQ(par->LineCount(), 25);
  EXPECT_EQ(d.Pages(), 3);
  EXPECT_EQ(d.Page(0)->FStartPar, par);
  EXPECT_EQ(d.Page(1)->FStartPar, nullptr);  // the page continues a paragraph
  TZqVirtPageImageLineRef last;
  ASSERT_TRUE(d.Page(0)->GetLine(9, last));
  EXPECT_NE(last.lineflags & ZqLineFlagContinues, 0u);
  EXPECT_EQ(par->Lines[24].PageNum, 2);
}

// ========================================================== line breaking

TEST(FormatterBreakTest, LinesBreakAtBlanksSignsAndLengthLimits) {
  struct Case {
    const char16_t* text;
    int32_t maxChars;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {u"aaaa bbbb cccc", 0, {u"aaaa bbbb ", u"cccc"}},
      {u"abcdefghijklmno", 0, {u"abcdefghij", u"klmno"}},
      {u"abcdefghij klm", 0, {u"abcdefghij ", u"klm"}},
      {u"aaaaaaa-bbbbbb", 0, {u"aaaaaaa-", u"bbbbbb"}},
      {u"aaaaaaa-1bbbbb", 0, {u"aaaaaaa-1b", u"bbbb"}},
      {u"aaaaaaaaa-", 0, {u"aaaaaaaaa-"}},
      {u"abcd efgh", 4, {u"abcd ", u"efgh"}},
      {u"aaaaaaaa", 4, {u"aaaa", u"aaaa"}},
      {u"ab\ncd", 0, {u"ab\n", u"cd"}},
      {u"ab\n", 0, {u"ab\n", u""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    LayoutDoc d;
    FormatterSmallPage(d);
    TParagraph* par = d.Add(c.text);
    if (c.maxChars > 0) par->ASet(ZqAT_paresK, c.maxChars);
    d.Layout();
    EXPECT_EQ(FormatterLineTexts(par), c.lines);
  }
}

TEST(FormatterBreakTest, HiddenCharactersTakeNoRoomAndHyphenPointsBreak) {
  LayoutDoc d;
  FormatterSmallPage(d);
  d.doc.SetFormatOptions(d.doc.FormatOptions() | zqUseHyphenation);
  TParagraph* hidden = d.Add(u"abcdefghijXYZk");
  for (int32_t i = 10; i < 13; ++i) {
    hidden->SetCharAttr(i, hidden->GetCharAttr(i) | ZqCharFlagHidden);
  }
  TParagraph* hyphen = d.Add(u"abcdefghijklmn");
  hyphen->SetCharAttr(4, hyphen->GetCharAttr(4) | ZqCharFlagHyphenPoint);
  d.Layout();
  EXPECT_EQ(FormatterLineTexts(hidden), (std::vector<std::u16string>{u"abcdefghijXYZ", u"k"}));
  EXPECT_EQ(hidden->CharPos[11].Width, 0);
  EXPECT_EQ(FormatterLineTexts(hyphen), (std::vector<std::u16string>{u"abcd", u"efghijklmn"}));
  EXPECT_TRUE(hyphen->prop.Contains(paprHasHyphenation));
  TZqVirtPageImageLineRef line;
  ASSERT_TRUE(d.Page(0)->GetLine(d.Page(0)->LineNrFromParLin(hyphen, 0), line));
  EXPECT_NE(line.lineflags & ZqLineFlagHyphenated, 0u);
}

TEST(FormatterBreakTest, HyphenationEventUsesOnlyRisingOffsetsInsideTheWord) {
  struct Case {
    std::vector<uint8_t> offsets;
    std::u16string first;
  };
  const Case cases[] = {
      {{2, 4, 3, 20}, u"aaaa bbbb"},  // 4 fits; 3 after 4 ends the list
      {{5, 3}, u"aaaa "},             // 5 is too wide, 3 does not rise
      {{30}, u"aaaa "},               // outside the word
      {{}, u"aaaa "},
  };
  for (const Case& c : cases) {
    LayoutDoc d;
    FormatterSmallPage(d);
    d.doc.SetFormatOptions(d.doc.FormatOptions() | zqUseHyphenation);
    int32_t calls = 0;
    d.doc.FOnHyphenate = [&](TZqRTFDataBlock*, TParagraph*, int32_t& count, uint8_t* offsets,
                             int32_t length, int32_t start) {
      ++calls;
      EXPECT_EQ(start, 5);
      EXPECT_EQ(length, 7);
      count = static_cast<int32_t>(c.offsets.size());
      for (size_t i = 0; i < c.offsets.size(); ++i) offsets[i] = c.offsets[i];
    };
    TParagraph* par = d.Add(u"aaaa bbbbbbbbb");
    d.Layout();
    EXPECT_EQ(calls, 1);
    ASSERT_GE(par->LineCount(), 2);
    EXPECT_EQ(FormatterLineTexts(par)[0], c.first);
  }
}

TEST(FormatterBreakTest, IndentsNarrowTheLinesAndTheFirstLine) {
  LayoutDoc d;
  FormatterSmallPage(d);
  d.Add(u"plain paragraph before");
  TParagraph* par = d.Add(u"abcdefghijklmnopqrstuvwxyz");
  par->ASet(ZqAT_IndentLeft, 150);   // 10 pixels
  par->ASet(ZqAT_IndentFirst, 300);  // 20 more on the first line
  par->ASet(ZqAT_IndentRight, 150);
  TParagraph* after = d.Add(u"abcdefghijkl");
  d.Layout();
  EXPECT_EQ(FormatterLineTexts(par),
            (std::vector<std::u16string>{u"abcdef", u"ghijklmn", u"opqrstuv", u"wxyz"}));
  TZqVirtPage* page = d.Page(0);
  TZqVirtPageImageLineRef first;
  TZqVirtPageImageLineRef second;
  ASSERT_TRUE(page->GetLine(page->LineNrFromParLin(par, 0), first));
  ASSERT_TRUE(page->GetLine(page->LineNrFromParLin(par, 1), second));
  EXPECT_EQ(first.txoff, 30);
  EXPECT_EQ(second.txoff, 10);
  EXPECT_EQ(par->Lines[0].RectWidth, 60);
  EXPECT_EQ(par->Lines[1].RectWidth, 80);
  // The next paragraph has the full width again.
  EXPECT_EQ(FormatterLineTexts(after), (std::vector<std::u16string>{u"abcdefghij", u"kl"}));
}

TEST(FormatterBreakTest, AlignmentWritesTheOffsetsOfTheLine) {
  LayoutDoc d;
  FormatterSmallPage(d, 10, 12);
  TParagraph* right = d.Add(u"abc  ");
  right->ASet(ZqAT_Alignment, 2);
  TParagraph* centre = d.Add(u"abcd");
  centre->ASet(ZqAT_Alignment, 1);
  TParagraph* justify = d.Add(u"ab cd ef gh ijklmnop");
  justify->ASet(ZqAT_Alignment, 3);
  d.Layout();
  EXPECT_EQ(right->CharPos[0].xoff, 90);  // trailing blanks do not count
  EXPECT_EQ(centre->CharPos[0].xoff, 40);
  ASSERT_EQ(FormatterLineTexts(justify)[0], u"ab cd ef gh ");
  // 8 letters (80) on 120: 40 for 3 blanks: 14, 13, 13.
  EXPECT_EQ(justify->CharPos[3].xoff, 14);
  EXPECT_EQ(justify->CharPos[6].xoff, 13);
  EXPECT_EQ(justify->CharPos[9].xoff, 13);
  EXPECT_EQ(justify->CharPos[1].xoff, kCharWidth);
  // The last line keeps plain blanks.
  EXPECT_EQ(justify->CharPos[14].xoff, kCharWidth);
}

TEST(FormatterBreakTest, InlineObjectWiderThanTheColumnIsScaledWithItsProportions) {
  LayoutDoc d;
  FormatterSmallPage(d);
  d.engine.objectWidth = 400;
  d.engine.objectHeight = 100;
  TParagraph* par = d.Add(u"ab");
  par->AppendNewObject(zqobjImage, 0);
  par->prop.Include(paprMustInit);
  d.Layout();
  ASSERT_EQ(par->CharCount, 3);
  // Scaled to the width of the column, 100 by 25, on a line of its own.
  EXPECT_EQ(par->CharPos[2].Width, 100);
  EXPECT_EQ(par->CharPos[2].Height, 25);
  EXPECT_EQ(FormatterLineTexts(par).size(), 2u);
  // It is a placed image of the page, at the top of its line.
  ASSERT_EQ(d.Page(0)->ImageRefCount(), 1);
  const TZqVirtPageImage* image = d.Page(0)->GetImageRef(0);
  EXPECT_EQ(image->textobj, par->GetObjectRef(2));
  EXPECT_EQ(image->x, d.Page(0)->GetFreeRect(0)->x);
  EXPECT_EQ(image->y, d.Page(0)->GetFreeRect(0)->Y + kCharHeight);
  EXPECT_EQ(image->w, 100);
  EXPECT_TRUE(image->Mode.Contains(zqImagePositionedAsChar));
}

TEST(FormatterBreakTest, ImagesAndBookmarksThatMoveOnAreListedOnce) {
  LayoutDoc d;
  FormatterSmallPage(d);
  for (int32_t i = 0; i < 9; ++i) d.Add(u"abc");
  TParagraph* par = d.Add(u"abcdefgh ");
  par->AppendNewObject(zqobjImage, 0);
  TZqTextObj* mark = par->AppendNewObject(zqobjBookmark, 0);
  mark->SetName(u"there");
  par->Insert(par->CharCount, u"ij", 0);
  par->prop.Include(paprMustInit);
  d.Layout();
  // The image did not fit behind "abcdefgh ": it went to the next line,
  // on the next page.
  EXPECT_EQ(d.Page(0)->ImageRefCount(), 0);
  EXPECT_EQ(d.Page(1)->ImageRefCount(), 1);
  EXPECT_EQ(d.body->GetPageOfBookmark(u"there"), 1);
  EXPECT_EQ(d.body->BookmarkList().Count(), 1);
}

// ==================================================== spacing and heights

TEST(FormatterSpacingTest, FirstPageKeepsSpaceBeforeLaterPageTopsDropIt) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    LayoutDoc d;
    FormatterSmallPage(d);
    if (keep) d.doc.SetFormatOptions(d.doc.FormatOptions() | zqDontIgnoreSpacebeforeOnTopOfPage);
    std::vector<TParagraph*> pars;
    for (int32_t i = 0; i < 12; ++i) {
      pars.push_back(d.Add(u"abc"));
      pars.back()->ASet(ZqAT_SpaceBefore, 150);  // 10 pixels
    }
    d.Layout();
    TZqVirtPageImageLineRef first;
    ASSERT_TRUE(d.Page(0)->GetLine(0, first));
    EXPECT_EQ(first.h, 30);
    EXPECT_EQ(first.tybase, 26);
    // 30 pixels a paragraph: 6 on the first page (180 of 200).
    ASSERT_GE(d.Pages(), 2);
    EXPECT_EQ(d.Page(1)->FStartPar, pars[6]);
    TZqVirtPageImageLineRef top;
    ASSERT_TRUE(d.Page(1)->GetLine(0, top));
    EXPECT_EQ(top.h, keep ? 30 : 20);
    EXPECT_EQ(top.tybase, keep ? 26 : 16);
  }
}

// A page with less room left than a paragraph's space before sends the
// paragraph to the top of the following page, where its space before is
// gone: a paragraph of exactly one page of lines fits there whole, with or
// without the rules for single lines at page ends.
TEST(FormatterSpacingTest, ParagraphMovedToAPageTopLosesItsSpaceBefore) {
  for (uint32_t options : {0u, static_cast<uint32_t>(zqfAvoidOrphans), static_cast<uint32_t>(zqfAvoidWidows)}) {
    SCOPED_TRACE(options);
    LayoutDoc d;
    FormatterSmallPage(d);
    d.doc.SetFormatOptionsEx(options);
    for (int32_t i = 0; i < 7; ++i) d.Add(u"abc");
    d.Add(u"abc")->ASet(ZqAT_SpaceBetween, -210);  // exactly 14 pixels
    // An empty paragraph and a row of one line behind it: 5 pixels are left.
    formatter_test::AddTable(d.Add(u""), {{u"abc", u"de"}});
    TParagraph* par = d.AddWords(100, 9);
    par->ASet(ZqAT_SpaceBefore, 150);  // 10 pixels
    d.Layout();
    ASSERT_EQ(par->LineCount(), 10);
    ASSERT_GE(d.Pages(), 2);
    EXPECT_EQ(d.Page(1)->FStartPar, par);
    TZqVirtPageImageLineRef top;
    ASSERT_TRUE(d.Page(1)->GetLine(0, top));
    EXPECT_EQ(top.h, 20);
    int32_t onPage = 0;
    for (const TLine& line : par->Lines) onPage += line.PageNum == 1 ? 1 : 0;
    EXPECT_EQ(onPage, 10);
    EXPECT_EQ(d.Pages(), 2);
  }
}

TEST(FormatterSpacingTest, LineHeightPercentExactAndAtLeast) {
  struct Case {
    int32_t percent;
    int32_t between;  // twips; negative: exact
    int32_t h;
    int32_t tybase;
  };
  const Case cases[] = {
      {150, 0, 30, 21},   // half of the extra 10 above the base line
      {0, -210, 14, 13},  // 14 of 20: the base line rises by 3
      {0, 400, 26, 19},   // at least 26 pixels
      {0, 150, 20, 16},   // at least 10: the text is higher
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent * 10000 + c.between);
    LayoutDoc d;
    FormatterSmallPage(d);
    TParagraph* par = d.Add(u"abcdefghijklmno");
    if (c.percent != 0) par->ASet(ZqAT_LineHeight, c.percent);
    if (c.between != 0) par->ASet(ZqAT_SpaceBetween, c.between);
    d.Layout();
    ASSERT_EQ(par->LineCount(), 2);
    TZqVirtPageImageLineRef a;
    TZqVirtPageImageLineRef b;
    ASSERT_TRUE(d.Page(0)->GetLine(0, a));
    ASSERT_TRUE(d.Page(0)->GetLine(1, b));
    EXPECT_EQ(a.h, c.h);
    EXPECT_EQ(a.tybase, c.tybase);
    EXPECT_EQ(b.Y, a.Y + c.h);
  }
}

// ============================================================ keep rules

TEST(FormatterKeepTest, KeepTogetherMovesAParagraphOnceAndLongOnesRunOn) {
  LayoutDoc d;
  FormatterSmallPage(d);
  for (int32_t i = 0; i < 8; ++i) d.Add(u"abc");
  TParagraph* kept = d.AddWords(30, 9);  // 3 lines from line 9
  kept->ASet(ZqAT_ParKeep, 1);
  TParagraph* longKept = d.AddWords(150, 9);  // 15 lines
  longKept->ASet(ZqAT_ParKeep, 1);
  d.Layout();
  EXPECT_EQ(d.Page(0)->LineCount(), 8);
  EXPECT_EQ(d.Page(1)->FStartPar, kept);
  EXPECT_EQ(FormatterPageOfLine(d, kept, 0), 1);
  EXPECT_EQ(FormatterPageOfLine(d, kept, 2), 1);
  // 15 lines from line 4 of page 1 end on page 2: moved once to page 2,
  // they run on over page 3.
  EXPECT_EQ(FormatterPageOfLine(d, longKept, 0), 2);
  EXPECT_EQ(FormatterPageOfLine(d, longKept, 9), 2);
  EXPECT_EQ(FormatterPageOfLine(d, longKept, 14), 3);
  EXPECT_EQ(d.Page(1)->LineCount(), 3);
}

TEST(FormatterKeepTest, WidowsAndOrphans) {
  for (uint32_t option :
       {static_cast<uint32_t>(zqfAvoidWidows), static_cast<uint32_t>(zqfAvoidOrphans)}) {
    SCOPED_TRACE(option);
    LayoutDoc d;
    FormatterSmallPage(d);
    d.doc.SetFormatOptionsEx(d.doc.FormatOptionsEx() | option);
    const int32_t before = option == zqfAvoidWidows ? 9 : 6;
    for (int32_t i = 0; i < before; ++i) d.Add(u"abc");
    TParagraph* par = d.AddWords(option == zqfAvoidWidows ? 30 : 50, 9);
    d.Layout();
    if (option == zqfAvoidWidows) {
      // The first line alone would stay at the bottom of page 0.
      EXPECT_EQ(FormatterPageOfLine(d, par, 0), 1);
      EXPECT_EQ(d.Page(0)->LineCount(), 9);
    } else {
      // 5 lines from line 7: the last one alone would go over; the
      // fourth goes with it.
      EXPECT_EQ(FormatterPageOfLine(d, par, 2), 0);
      EXPECT_EQ(FormatterPageOfLine(d, par, 3), 1);
      EXPECT_EQ(FormatterPageOfLine(d, par, 4), 1);
      EXPECT_EQ(d.Page(1)->FStartPar, nullptr);
    }
  }
}

// The last line of a paragraph never goes alone to the next page: also
// for a paragraph that begins at the top of a page, and also when the
// rule for a first line alone is on as well.
TEST(FormatterKeepTest, OrphanRuleHoldsAtThePageTopAndBesideTheWidowRule) {
  struct Case {
    const char* name;
    uint32_t options;
    int32_t before;  // one-line paragraphs in front
    int32_t lines;
    bool keep = false;
  };
  const Case cases[] = {
      {"at the top of the first page", zqfAvoidOrphans, 0, 11},
      {"at the top of the second page", zqfAvoidOrphans, 10, 11},
      {"both rules", static_cast<uint32_t>(zqfAvoidOrphans) | zqfAvoidWidows, 6, 5},
      // Kept together, it moves whole to the second page first.
      {"moved whole by keep together", zqfAvoidOrphans, 9, 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    FormatterSmallPage(d);
    d.doc.SetFormatOptionsEx(d.doc.FormatOptionsEx() | c.options);
    for (int32_t i = 0; i < c.before; ++i) d.Add(u"abc");
    // In each, the last line alone would go over.
    const int32_t lines = c.lines;
    TParagraph* par = d.AddWords(lines * 10, 9);
    if (c.keep) par->ASet(ZqAT_ParKeep, 1);
    d.Layout();
    ASSERT_EQ(par->LineCount(), lines);
    const int32_t firstPage = c.keep ? 1 : c.before / 10;
    EXPECT_EQ(FormatterPageOfLine(d, par, 0), firstPage);
    EXPECT_EQ(FormatterPageOfLine(d, par, lines - 3), firstPage);
    EXPECT_EQ(FormatterPageOfLine(d, par, lines - 2), firstPage + 1);
    EXPECT_EQ(FormatterPageOfLine(d, par, lines - 1), firstPage + 1);
  }
}

TEST(FormatterKeepTest, KeepWithNextChainsMoveOnlyWhenTheyFitAPage) {
  for (bool tooHigh : {false, true}) {
    SCOPED_TRACE(tooHigh);
    LayoutDoc d;
    FormatterSmallPage(d);
    d.doc.SetFormatOptionsEx2(zqfNewKeepNSupport);
    for (int32_t i = 0; i < 8; ++i) d.Add(u"abc");
    TParagraph* heading = d.Add(u"head");
    heading->ASet(ZqAT_ParKeepN, 1);
    TParagraph* next = tooHigh ? d.AddWords(120, 9) : d.AddWords(30, 9);
    d.doc.statuses.clear();
    d.Layout();
    if (tooHigh) {
      EXPECT_EQ(FormatterPageOfLine(d, heading, 0), 0);
    } else {
      EXPECT_EQ(FormatterPageOfLine(d, heading, 0), 1);
      EXPECT_EQ(FormatterPageOfLine(d, next, 0), 1);
      EXPECT_EQ(d.Page(1)->FStartPar, heading);
    }
    // Two passes, each framed by its status reports.
    std::vector<int32_t> codes;
    for (const auto& s : d.doc.statuses) codes.push_back(s.first);
    EXPECT_EQ(codes, (std::vector<int32_t>{3, 4, 3, 4}));
    EXPECT_EQ(d.doc.statuses.back().second, u"Reformat Body");
  }
}

TEST(FormatterKeepTest, OldKeepWithNextRuleUsesTheLastLayout) {
  LayoutDoc d;
  FormatterSmallPage(d);
  for (int32_t i = 0; i < 9; ++i) d.Add(u"abc");
  TParagraph* heading = d.Add(u"head");
  heading->ASet(ZqAT_ParKeepN, 1);
  d.AddWords(30, 9);
  d.Layout();
  d.Layout();
  EXPECT_EQ(FormatterPageOfLine(d, heading, 0), 1);
  d.doc.SetFormatOptionsEx(zqfIgnoreKeepN);
  d.Layout();
  EXPECT_EQ(FormatterPageOfLine(d, heading, 0), 0);
}

// ======================================================= breaks, columns

TEST(FormatterBreaksTest, HardBreaksAndTheirOptionAndColumns) {
  LayoutDoc d;
  FormatterSmallPage(d);
  TParagraph* a = d.Add(u"a");
  TParagraph* b = d.Add(u"b");
  b->prop.Include(paprNewPage);
  TParagraph* c = d.Add(u"c");
  c->ASet(ZqAT_ParFlags, 8192);
  TParagraph* e = d.Add(u"e");
  d.Layout();
  EXPECT_EQ(d.Pages(), 3);
  EXPECT_EQ(d.Page(1)->FStartPar, b);
  EXPECT_TRUE(d.Page(1)->FStartedWithFF);
  EXPECT_EQ(d.Page(2)->FStartPar, e);
  d.doc.SetFormatOptionsEx(zqfIgnoreHardPagebreaks);
  d.Layout();
  EXPECT_EQ(d.Pages(), 1);
  EXPECT_EQ(d.Page(0)->FStartPar, a);
  (void)c;
}

TEST(FormatterBreaksTest, ColumnsAreBalancedUnlessANewColumnIsForced) {
  for (bool force : {false, true}) {
    SCOPED_TRACE(force);
    LayoutDoc d;
    FormatterSmallPage(d, 10, 30);
    std::vector<TParagraph*> pars;
    for (int32_t i = 0; i < 6; ++i) {
      pars.push_back(d.Add(u"abc"));
      pars.back()->ASet(ZqAT_COLUMNS, 2);
      pars.back()->ASet(ZqAT_COLUMN_X, 150);
    }
    if (force) pars[1]->prop.Include(paprNewColumn);
    d.Layout();
    ASSERT_EQ(d.Pages(), 1);
    TZqVirtPage* page = d.Page(0);
    std::vector<int32_t> rects;
    for (TParagraph* p : pars) {
      TZqVirtPageImageLineRef line;
      ASSERT_TRUE(page->GetLine(page->LineNrFromParLin(p, 0), line));
      rects.push_back(page->GetFreeRect(line.rectset_nr)->IsColumn);
    }
    if (force) {
      EXPECT_EQ(rects, (std::vector<int32_t>{1, 2, 2, 2, 2, 2}));
    } else {
      EXPECT_EQ(rects, (std::vector<int32_t>{1, 1, 1, 2, 2, 2}));
    }
  }
}

// ============================================================== sections

TEST(FormatterSectionTest, SectionsRestartPageNumbersAndMayStartPages) {
  LayoutDoc d;
  FormatterSmallPage(d);
  for (int32_t i = 0; i < 12; ++i) d.Add(u"abc");
  TParagraph* second = d.Add(u"second");
  TZqRTFSectionProps* section = second->StartNewSection(false);
  second->prop.Include(paprNewPage);
  TZqRTFSectionPropsSelect select = section->select();
  select.Include(zqsec_ResetPageNumber);
  section->Setselect(select);
  ASSERT_NO_THROW(d.Layout());
  ASSERT_EQ(d.Pages(), 3);
  EXPECT_EQ(d.Page(0)->FPagenrAsDefined, 1);
  EXPECT_EQ(d.Page(1)->FPagenrAsDefined, 2);
  EXPECT_EQ(d.Page(2)->FPagenrAsDefined, 1);
  EXPECT_EQ(d.Page(2)->FPageSectionID, section->SectionID());

  // Another page size starts a page only with its option.
  LayoutDoc e;
  FormatterSmallPage(e);
  e.Add(u"abc");
  TParagraph* wide = e.Add(u"wide");
  TZqRTFSectionProps* other = wide->StartNewSection(false);
  TZqRTFSectionPropsSelect size = other->select();
  size.Include(zqsec_PageSize);
  other->Setselect(size);
  other->SetPageWidth(e.doc.Header().PageWidth() + 1440);
  other->SetPageHeight(e.doc.Header().PageHeight());
  ASSERT_NO_THROW(e.Layout());
  EXPECT_EQ(e.Pages(), 1);
  e.doc.SetFormatOptionsEx(zqfSectionsWithPagesizeStartNewPage);
  e.Layout();
  ASSERT_EQ(e.Pages(), 2);
  EXPECT_EQ(e.Page(1)->FStartPar, wide);
}

// ============================================================= numbering

TEST(FormatterNumberingTest, OutlineLevelsCountAndResetDeeperLevels) {
  LayoutDoc d;
  FormatterSmallPage(d, 20, 20);
  d.doc.SetFormatOptionsEx(zqfNumberingControlledByStyles);
  TZqRTFStyleCollection* styles = d.props.ParStyles();
  int32_t levelStyles[3] = {};
  for (int32_t level = 1; level <= 2; ++level) {
    const UnicodeString name = level == 1 ? u"FormatterLevel1" : u"FormatterLevel2";
    TZqTextStyle* style = styles->AddStyle(name, ZqStyleUsedByAll);
    style->ASet(ZqAT_NumberMode, 1);
    style->ASet(ZqAT_NumberLevel, level);
    levelStyles[level] = styles->GetID(name);
  }
  const int32_t levels[] = {1, 1, 2, 1};
  std::vector<TParagraph*> pars;
  for (int32_t level : levels) {
    pars.push_back(d.Add(u"item"));
    pars.back()->ASetBaseStyle(levelStyles[level]);
  }
  d.Layout();
  std::vector<int32_t> numbers;
  for (TParagraph* p : pars) numbers.push_back(p->Number);
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 1, 3}));
  // The number's width moves the first line.
  TZqVirtPageImageLineRef line;
  ASSERT_TRUE(d.Page(0)->GetLine(0, line));
  EXPECT_EQ(line.txoff, formatter_test::kNumberWidth);
}

TEST(FormatterNumberingTest, SimpleListsGoOnOverPlainParagraphsUnlessAskedToRestart) {
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    LayoutDoc d;
    FormatterSmallPage(d, 20, 20);
    d.doc.SetFormatOptionsEx(zqfNumberingControlledByStyles |
                             (restart ? zqfAutoRestartSimpleNumbering : 0u));
    TZqRTFStyleCollection* styles = d.props.ParStyles();
    TZqTextStyle* style = styles->AddStyle(u"FormatterList", ZqStyleUsedByAll);
    style->ASet(ZqAT_NumberMode, 1);
    const int32_t list = styles->GetID(u"FormatterList");
    std::vector<TParagraph*> items;
    for (int32_t i = 0; i < 5; ++i) {
      TParagraph* par = d.Add(i == 2 ? u"plain" : u"item");
      if (i != 2) {
        par->ASetBaseStyle(list);
        items.push_back(par);
      }
    }
    d.Layout();
    std::vector<int32_t> numbers;
    for (TParagraph* p : items) numbers.push_back(p->Number);
    EXPECT_EQ(numbers,
              restart ? (std::vector<int32_t>{1, 2, 1, 2}) : (std::vector<int32_t>{1, 2, 3, 4}));
  }
}

// ================================================================ failures

TEST(FormatterFailureTest, PageTooSmallRaisesAndLeavesTheBlockUsable) {
  LayoutDoc d;
  FormatterSmallPage(d);
  // 16 pixels of text height for lines of 20.
  d.doc.Header().SetTopMargin(0);
  d.doc.Header().SetBottomMargin(0);
  d.doc.Header().SetPageHeight(240);
  d.Add(u"abc");
  try {
    d.Layout();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Page too small [5000]");
  }
  EXPECT_TRUE(d.doc.PageSizeToSmallError);
  FormatterSmallPage(d);
  d.Layout();
  EXPECT_FALSE(d.doc.PageSizeToSmallError);
  EXPECT_EQ(d.Pages(), 1);
}

// Pages that only hard breaks start (samples, one a page) keep a line
// higher than their paper; the next hard break starts the next page.
TEST(FormatterFailureTest, PagesWithoutSoftBreaksKeepALineHigherThanThePaper) {
  LayoutDoc d;
  FormatterSmallPage(d);
  d.doc.Header().SetTopMargin(0);
  d.doc.Header().SetBottomMargin(0);
  d.doc.Header().SetPageHeight(240);
  d.doc.SetFormatOptionsEx(d.doc.FormatOptionsEx() | zqfIgnoreSoftPagebreaks);
  d.Add(u"abc");
  d.Add(u"def")->SetIsNewPage(true);
  d.Layout();
  EXPECT_FALSE(d.doc.PageSizeToSmallError);
  EXPECT_EQ(d.Pages(), 2);
}

namespace {

// Stacks a frame at the bottom of the page each time the paragraph named
// "foot" is laid out, as a footnote area would be.
class FormatterFramingBlock : public TZqRTFDataBlock {
public:
  using TZqRTFDataBlock::TZqRTFDataBlock;
  int32_t BeforeFormatPar(TZqVirtPage*& page, TParagraph*& par, bool& OnlyThis,
                          TReformatProp& startprop, TReformatProp& subprop) override {
    if (par->Name() == u"foot") {
      TZqVirtPageRTFDataFrame_Record frame;
      frame.RTFData = this;
      frame.h = 5;
      page->InsertAtBottom(frame);
    }
    return TZqRTFDataBlock::BeforeFormatPar(page, par, OnlyThis, startprop, subprop);
  }
};

std::unique_ptr<TZqRTFDataBlock> NewFormatterFramingBlock(TZqRTFDataCollectionBase* doc) {
  return std::make_unique<FormatterFramingBlock>(doc);
}

}  // namespace

TEST(FormatterFailureTest, RollbackKeepsOnlyTheFramesOfTheAcceptedAttempt) {
  LayoutDoc d(&NewFormatterFramingBlock);
  FormatterSmallPage(d);
  for (int32_t i = 0; i < 8; ++i) d.Add(u"abc");
  TParagraph* kept = d.AddWords(30, 9);
  kept->ASet(ZqAT_ParKeep, 1);
  kept->SetName(u"foot");
  d.Layout();
  EXPECT_EQ(FormatterPageOfLine(d, kept, 0), 1);
  EXPECT_EQ(d.Page(0)->BottomLineCount(), 0);
  EXPECT_EQ(d.Page(1)->BottomLineCount(), 1);
}

// ================================================================ driver

TEST(FormatterDriverTest, LockedDocumentIsNotLaidOut) {
  LayoutDoc d;
  FormatterSmallPage(d);
  d.Add(u"abc");
  d.doc.BeginUpdate();
  d.Layout();
  EXPECT_EQ(d.Pages(), 0);
  d.doc.EndUpdate();
  d.Layout();
  EXPECT_EQ(d.Pages(), 1);
}

TEST(FormatterDriverTest, WithoutAnEngineTheBodyGetsNoPages) {
  TZqRTFProps props;
  TZqRTFDataCollection doc(nullptr, &props);
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  body->FirstPar()->Insert(0, u"abc", 0);
  body->Reformat(0, -1, nullptr, nullptr);
  EXPECT_EQ(body->PageList().Count(), 0);
}

TEST(FormatterDriverTest, HeadersAreLaidOutIntoTheirFramesAndPagesCentredOnRequest) {
  LayoutDoc d;
  FormatterSmallPage(d);
  TZqRTFDataBlock* header = d.doc.Append(zqIsHeader, zqraOnAllPages, u"");
  header->FirstPar()->Insert(0, u"header", 0);
  header->FirstPar()->prop.Include(paprMustInit);
  d.Add(u"abc");
  d.Layout();
  ASSERT_EQ(d.Pages(), 1);
  TZqVirtPageRTFDataFrame* frame = d.Page(0)->FindRTFData(header);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->h, kCharHeight);
  EXPECT_EQ(header->TextHeight(), kCharHeight);
  EXPECT_EQ(header->StandardPage()->LineCount(), 1);
  EXPECT_EQ(d.Page(0)->LineCount(), 1);

  LayoutDoc c;
  FormatterSmallPage(c);
  c.Add(u"abc");
  c.doc.SetFormatOptionsEx(zqfCenterOnPageVert);
  c.Layout();
  TZqVirtPageImageLineRef line;
  ASSERT_TRUE(c.Page(0)->GetLine(0, line));
  EXPECT_EQ(line.Y, (c.Page(0)->FHeight - kCharHeight) / 2);
}

TEST(FormatterDriverTest, SpeedReformatFromPageOneLaysOutTheWholeBody) {
  LayoutDoc d;
  FormatterSmallPage(d);
  std::vector<TParagraph*> pars;
  for (int32_t i = 0; i < 25; ++i) pars.push_back(d.Add(u"abc"));
  d.Layout();
  ASSERT_EQ(d.Pages(), 3);
  pars[0]->Insert(0, u"xxxxxxxxxxxx", 0);  // two lines now
  pars[0]->prop.Include(paprMustInit);
  d.body->Reformat(1, d.Pages(), nullptr, nullptr);
  EXPECT_TRUE(d.doc.LastReformatWasSpeedReformat);
  EXPECT_EQ(d.Page(1)->FStartPar, pars[9]);
  EXPECT_EQ(pars[0]->LineCount(), 2);
}

// The flag that tells the editor to leave the paint pages alone after a
// page-range reformat survives a speed reformat; a full layout clears it.
TEST(FormatterDriverTest, FullLayoutClearsTheKeepPaintPagesFlag) {
  LayoutDoc d;
  FormatterSmallPage(d);
  for (int32_t i = 0; i < 25; ++i) d.Add(u"abc");
  d.Layout();
  ASSERT_EQ(d.Pages(), 3);
  d.doc.LastReformatWasSpeedReformatNeedInitPages = true;
  d.body->Reformat(2, d.Pages(), nullptr, nullptr);
  ASSERT_TRUE(d.doc.LastReformatWasSpeedReformat);
  EXPECT_TRUE(d.doc.LastReformatWasSpeedReformatNeedInitPages);
  d.Layout();
  EXPECT_FALSE(d.doc.LastReformatWasSpeedReformat);
  EXPECT_FALSE(d.doc.LastReformatWasSpeedReformatNeedInitPages);
}

TEST(FormatterDriverTest, SpeedReformatWithFewerPagesBecomesAFullLayout) {
  LayoutDoc d;
  FormatterSmallPage(d);
  std::vector<TParagraph*> pars;
  for (int32_t i = 0; i < 45; ++i) pars.push_back(d.Add(u"abc"));
  d.Layout();
  ASSERT_EQ(d.Pages(), 5);
  // Two pages of paragraphs go away behind page 2.
  TParagraph* first = pars[21];
  TParagraph* stop = pars[41];
  while (first->NextPar() != stop) {
    TParagraph* gone = first->NextPar()->UnlinkParagraph();
    TParagraph::FreeChain(gone);
  }
  d.body->Reformat(2, d.Pages(), nullptr, nullptr);
  EXPECT_FALSE(d.doc.LastReformatWasSpeedReformat);
  EXPECT_EQ(d.Pages(), 3);
  for (int32_t i = 0; i < d.Pages(); ++i) {
    TZqVirtPageImageLineRef line;
    for (int32_t k = 0; d.Page(i)->GetLine(k, line); ++k) EXPECT_TRUE(d.body->Validate(line.Par));
  }
}

// Pages of many lines grow their line lists across several steps and keep
// their lines in order, also after a speed reformat that adds a line.
TEST(FormatterDriverTest, LongPagesKeepTheirLinesInOrderAcrossGrowth) {
  struct Case {
    int32_t linesPerPage;
    int32_t paragraphs;
  };
  for (const Case c : {Case{10, 25}, Case{200, 430}}) {
    SCOPED_TRACE(c.linesPerPage);
    LayoutDoc d;
    FormatterSmallPage(d, c.linesPerPage);
    std::vector<TParagraph*> pars;
    for (int32_t i = 0; i < c.paragraphs; ++i) pars.push_back(d.Add(u"abc"));
    d.Layout();
    ASSERT_EQ(d.Pages(), c.paragraphs / c.linesPerPage + 1);
    auto checkPages = [&d] {
      for (int32_t i = 0; i < d.Pages(); ++i) {
        TZqVirtPage* page = d.Page(i);
        int32_t lastY = -1;
        TZqVirtPageImageLineRef line;
        for (int32_t k = 0; k < page->LineCount(); ++k) {
          ASSERT_TRUE(page->GetLine(k, line));
          EXPECT_TRUE(d.body->Validate(line.Par));
          EXPECT_GT(line.Y, lastY) << "page " << i << " line " << k;
          lastY = line.Y;
        }
      }
    };
    checkPages();
    EXPECT_EQ(d.Page(0)->LineCount(), c.linesPerPage);
    // The first paragraph of page 2 grows to two lines.
    TParagraph* grown = pars[static_cast<size_t>(c.linesPerPage)];
    ASSERT_EQ(grown->pagenr, 1);
    grown->Insert(0, u"xxxxxxxxxxxx", 0);
    grown->prop.Include(paprMustInit);
    d.body->Reformat(1, d.Pages(), nullptr, nullptr);
    EXPECT_TRUE(d.doc.LastReformatWasSpeedReformat);
    EXPECT_EQ(grown->LineCount(), 2);
    EXPECT_EQ(d.Page(1)->LineNrFromParLin(grown, 1), 1);
    EXPECT_EQ(d.Page(1)->LineCount(), c.linesPerPage);
    checkPages();
  }
}

namespace {

// The lines of every page and of every paragraph, as a layout leaves them.
std::vector<int64_t> FormatterLayoutPicture(LayoutDoc& d) {
  std::vector<int64_t> v;
  std::vector<const TParagraph*> pars;
  for (const TParagraph* p = d.body->FirstPar(); p != nullptr; p = p->NextPar()) pars.push_back(p);
  for (int32_t i = 0; i < d.Pages(); ++i) {
    const TZqVirtPage* page = d.Page(i);
    v.insert(v.end(), {-1, i, page->LineCount(), page->FLastPrintedXPos, page->FLastPrintedYPos});
    for (int32_t k = 0; k < page->LineCount(); ++k) {
      const TZqVirtPageImageLineRef& l = page->fLineRes[static_cast<size_t>(k)];
      const auto at = std::find(pars.begin(), pars.end(), l.Par);
      v.insert(v.end(), {at - pars.begin(), l.LineNr, l.x, l.Y, l.w, l.h, l.txoff, l.tybase});
    }
  }
  for (const TParagraph* p : pars) {
    for (const TLine& line : p->Lines) {
      v.insert(v.end(), {-2, line.CharStart, line.CharPLen, line.Height, line.BASE, line.PageNum,
                         line.TextHeight, line.TextBase, line.TextDescent, line.TextWidth});
    }
  }
  return v;
}

}  // namespace

// A speed layout places the lines of paragraphs that did not change again
// as they were, but not a line that holds a letter higher than its first
// when the line moved down to where that letter no longer fits: there the
// line ends before the letter, as a layout of the whole text ends it.
TEST(FormatterDriverTest, UnchangedLinesPlacedAgainEndBeforeALetterThatNoLongerFits) {
  LayoutDoc d;
  FormatterSmallPage(d);
  TParagraph* first = d.Add(u"abc");
  for (int32_t i = 0; i < 7; ++i) d.Add(u"abc");
  TParagraph* tall = d.Add(u"abcdefghi abcdefghi");
  for (int32_t i = 0; i < 12; ++i) d.Add(u"abc");
  d.Layout();
  // The fourth letter stands twice as high as the others; its line on
  // the last but one line of page 1 still fits.
  TZqCharPos high = tall->CharPos[3];
  high.Height = 2 * kCharHeight;
  high.BASE = 2 * kCharHeight - 4;
  tall->CharPos.Set(3, high);
  d.Layout();
  ASSERT_EQ(tall->pagenr, 0);
  ASSERT_EQ(tall->Lines[0].CharPLen, 10);
  // The first paragraph gains a line and pushes the high line down by one.
  first->Insert(0, u"xxxxxxxxxxxx", 0);
  first->prop.Include(paprMustInit);
  const TZqFormatterCounts before = ZqFormatterCounts;
  d.body->Reformat(1, d.Pages(), nullptr, nullptr);
  ASSERT_TRUE(d.doc.LastReformatWasSpeedReformat);
  EXPECT_GT(ZqFormatterCounts.lines_replayed - before.lines_replayed, 10u);
  EXPECT_EQ(tall->Lines[0].CharPLen, 3);
  const std::vector<int64_t> speed = FormatterLayoutPicture(d);
  d.Layout();
  EXPECT_EQ(tall->Lines[0].CharPLen, 3);
  EXPECT_TRUE(speed == FormatterLayoutPicture(d));
}

// The lines a speed layout places again take their height, base line,
// descent and width from their records, not from their characters, and
// come out as a layout of the whole text makes them: with letters higher,
// deeper and narrower than the rest, under proportional and exact line
// spacing (where the base line and the descent set the line's height and
// base). A line whose widths add up to more than its record holds is
// measured from its characters.
TEST(FormatterDriverTest, LinesPlacedAgainTakeTheMeasuresOfTheirRecords) {
  LayoutDoc d;
  FormatterSmallPage(d);
  TParagraph* first = d.Add(u"abc");
  std::vector<TParagraph*> pars;
  for (int32_t i = 0; i < 24; ++i) {
    TParagraph* par = d.Add(i == 13 ? u"ab  cd" : u"abcdef abcdefghi abcd abc");
    if (i % 3 == 0) par->ASet(ZqAT_LineHeight, 150);
    if (i % 3 == 1) par->ASet(ZqAT_SpaceBetween, -330);  // exactly 22 pixels
    pars.push_back(par);
  }
  d.Layout();
  for (size_t i = 0; i < pars.size(); ++i) {
    TParagraph* par = pars[i];
    if (i == 13) continue;
    TZqCharPos c = par->CharPos[4];
    switch (i % 4) {
      case 0:  // higher, its base line too
        c.Height = kCharHeight + 10;
        c.BASE = kCharBase + 10;
        break;
      case 1:  // deeper
        c.Height = kCharHeight + 8;
        c.BASE = kCharBase - 4;
        break;
      case 2:  // narrower
        c.Width = kCharWidth / 2;
        break;
      default:
        break;
    }
    par->CharPos.Set(4, c);
    par->CharPos.Set(14, c);
  }
  // Two blanks of 40,000 pixels.
  TZqCharPos wide = pars[13]->CharPos[2];
  wide.Width = 40000;
  pars[13]->CharPos.Set(2, wide);
  pars[13]->CharPos.Set(3, wide);
  d.Layout();
  ASSERT_EQ(pars[13]->LineCount(), 2);
  EXPECT_EQ(pars[13]->Lines[0].TextWidth, kZqLineNotMeasured);
  EXPECT_EQ(pars[0]->Lines[0].TextHeight, kCharHeight + 10);
  EXPECT_EQ(pars[1]->Lines[0].TextDescent, kCharHeight + 8 - (kCharBase - 4));
  // Up to the blank where the line breaks, not up to the letter that no
  // longer fitted.
  EXPECT_EQ(pars[2]->Lines[0].TextWidth, 6 * kCharWidth + kCharWidth / 2);
  // The first paragraph gains a line and moves every later line down.
  first->Insert(0, u"xxxxxxxxxxxx", 0);
  first->prop.Include(paprMustInit);
  const TZqFormatterCounts before = ZqFormatterCounts;
  d.body->Reformat(1, d.Pages(), nullptr, nullptr);
  ASSERT_TRUE(d.doc.LastReformatWasSpeedReformat);
  EXPECT_GT(ZqFormatterCounts.lines_replayed - before.lines_replayed, 40u);
  EXPECT_EQ(ZqFormatterCounts.lines_measured - before.lines_measured, 1u);
  const std::vector<int64_t> speed = FormatterLayoutPicture(d);
  d.Layout();
  const std::vector<int64_t> whole = FormatterLayoutPicture(d);
  size_t at = 0;
  while (at < speed.size() && at < whole.size() && speed[at] == whole[at]) ++at;
  EXPECT_TRUE(speed == whole) << "first difference at " << at << " of " << whole.size();
}
