/*
 * Checks how a virtual page turns twips into pixels, divides its text area into free rectangles,
 * and keeps lines, footnote frames and images on it. Init sets the sizes and opens the first
 * rectangles, AddLine books lines into them, and SetHorzColumns and BalanceColumns rearrange them
 * afterwards. Footnotes are reserved at the bottom by AddFootnoteDataRef and then stacked by
 * InsertAtBottom, so these two are called in that order. Most column tests use a page where one
 * twip is one pixel, and the frame tests use 600 dpi.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "layout_test_support.h"
#include "paragraph_test_support.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

namespace {

using layout_test::LineFormatter;
using paragraph_test::Document;

// A page of its own at 1440 pixels per inch, so that twips are pixels.
struct Page1440 {
  // The defaults leave a text area of 1000 by 9800 pixels starting at 100,100: 1200 and 10000 less
  // two margins of 100. The expected numbers of the column tests build on this.
  explicit Page1440(int32_t columns = 1, int32_t width = 1200, int32_t height = 10000) {
    page.Init(0, 1440, 1440, width, height, 100, 100, 100, 100, columnsY, columns, 0, 0);
  }
  int32_t columnsY = 0;
  TZqVirtPage page{nullptr};
};

TEST(VirtPageInit, A4At600DpiInPixels) {
  TZqVirtPage page(nullptr);
  EXPECT_EQ(page.FRTFPageNr, -1);
  EXPECT_EQ(page.FRTFPageNrInSection, -1);
  EXPECT_EQ(page.FPagenrAsDefined, -1);
  int32_t columnsY = 0;
  page.Init(1, 600, 600, 11906, 16838, 1440, 1440, 1134, 1134, columnsY, 1, 0, 0);
  EXPECT_EQ(page.FPageWidth, 11906);
  EXPECT_EQ(page.FPageHeight, 16838);
  // 11906 * 600 / 1440 = 4960.8; 16838 * 600 / 1440 = 7015.8; 1134 -> 472.5.
  EXPECT_EQ(page.FWidth, 4961);
  EXPECT_EQ(page.FHeight, 7016);
  EXPECT_EQ(page.FMarginLeft, 600);
  EXPECT_EQ(page.FMarginTop, 600);
  // 472.5 must become 473, so a half is rounded up and not to the even neighbour.
  EXPECT_EQ(page.FMarginRight, 473);
  EXPECT_EQ(page.FMarginBottom, 473);
  EXPECT_EQ(page._LastCellNr, MaxInt);
  // Init writes columnsY through the reference; with a single column it comes back as MaxInt.
  EXPECT_EQ(columnsY, MaxInt);
  EXPECT_EQ(page.Fmaxy_on_page_possible, 7016 - 600 - 473);
  ASSERT_EQ(page.FreeRectCount(), 1);
  const TZqVirtPagePrintRect* area = page.GetFreeRect(0);
  EXPECT_EQ(area->x, 600);
  EXPECT_EQ(area->Y, 600);
  EXPECT_EQ(area->w, 4961 - 600 - 473);
  EXPECT_EQ(area->maxh, 7016 - 600 - 473);
  EXPECT_EQ(page._Curr_Column_Set, 0);
}

TEST(VirtPageColumns, InitAndSetHorzColumnsShareTheWidthDifferently) {
  // Init divides 1000 by 3 and gives all three columns 333 pixels, which leaves one pixel unused
  // at the right. SetHorzColumns below hands that pixel to the first column: 334, 333, 333.
  Page1440 byInit(3);
  ASSERT_EQ(byInit.page.FreeRectCount(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(byInit.page.GetFreeRect(k)->w, 333);
    EXPECT_EQ(byInit.page.GetFreeRect(k)->IsColumn, k + 1);
    EXPECT_EQ(byInit.page.GetFreeRect(k)->x, 100 + k * 333);
  }
  EXPECT_EQ(byInit.page._Curr_Column_Set, 1);

  Page1440 single;
  int32_t rest = 0;
  // A result of -1 means that nothing was changed, here because the page already has one column.
  // The same happens further down when three columns are requested again at another height.
  EXPECT_EQ(single.page.SetHorzColumns(100, 1, 0, MaxInt, rest, 0), -1);
  EXPECT_EQ(single.page.FreeRectCount(), 1);
  // The empty text area gives way to the columns.
  const int32_t first = single.page.SetHorzColumns(100, 3, 0, MaxInt, rest, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(rest, MaxInt);
  ASSERT_EQ(single.page.FreeRectCount(), 3);
  const int32_t widths[] = {334, 333, 333};
  // Each column starts where the one before it ends: 100 + 334 = 434 and 434 + 333 = 767.
  const int32_t xs[] = {100, 434, 767};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(single.page.GetFreeRect(k)->w, widths[k]);
    EXPECT_EQ(single.page.GetFreeRect(k)->x, xs[k]);
    EXPECT_EQ(single.page.GetFreeRect(k)->maxh, 9800);
  }
  EXPECT_EQ(single.page.SetHorzColumns(500, 3, 0, MaxInt, rest, 0), -1);
  EXPECT_EQ(single.page.FreeRectCount(), 3);
}

TEST(VirtPageColumns, AreasWithTextStayAndEmptyColumnsGiveWay) {
  Page1440 page;
  page.page.AddLine(0, nullptr, 0, 100, 100, 1000, 100, 0, false, false, false);
  int32_t rest = 0;
  // The line fills 100 to 200, so the text area holds text and stays as rectangle 0. The result is
  // the index of the first new column, hence 1.
  EXPECT_EQ(page.page.SetHorzColumns(200, 2, 0, MaxInt, rest, 0), 1);
  ASSERT_EQ(page.page.FreeRectCount(), 3);
  EXPECT_EQ(page.page.GetFreeRect(0)->maxh, 100);  // the text area ends above the columns
  EXPECT_EQ(page.page.GetFreeRect(1)->Y, 200);
  // The page's text area ends at 100 + 9800 = 9900, and columns starting at 200 have 9700 pixels
  // left.
  EXPECT_EQ(page.page.GetFreeRect(1)->maxh, 9700);
  EXPECT_EQ(page.page._Curr_Column_Set, 1);
  // Back to one column: the two empty columns are taken away.
  EXPECT_EQ(page.page.SetHorzColumns(300, 1, 0, MaxInt, rest, 0), 1);
  // Three rectangles less the two empty columns plus the new single area make two. The first one
  // stays because of its line.
  ASSERT_EQ(page.page.FreeRectCount(), 2);
  EXPECT_EQ(page.page.GetFreeRect(1)->Y, 300);
  EXPECT_EQ(page.page.GetFreeRect(1)->IsColumn, 0);
  EXPECT_EQ(page.page._Curr_Column_Set, 0);
}

TEST(VirtPageColumns, GapsAreNotSharedOutAsExtraPixels) {
  Page1440 page;
  int32_t rest = 0;
  page.page.SetHorzColumns(100, 3, 50, MaxInt, rest, 0);
  // 1000 - 2 * 50 = 900 = 3 * 300: every column 300 wide, ending at the margin.
  const TZqVirtPagePrintRect* last = page.page.GetFreeRect(2);
  EXPECT_EQ(page.page.GetFreeRect(0)->w, 300);
  EXPECT_EQ(last->w, 300);
  // The last column starts at 100 + 2 * (300 + 50) = 800 and ends at 1100, which is the page width
  // of 1200 less the right margin.
  EXPECT_EQ(last->x + last->w, 1100);
}

TEST(VirtPageColumns, HeightLimitLeavesTheRestForThePageBelow) {
  Page1440 page;
  int32_t rest = 0;
  page.page.SetHorzColumns(100, 2, 0, 2000, rest, 0);
  ASSERT_EQ(page.page.FreeRectCount(), 3);
  EXPECT_EQ(page.page.GetFreeRect(0)->maxh, 2000);
  EXPECT_EQ(rest, 0);
  // With a limit of 2000 the columns end at 100 + 2000 = 2100. A third rectangle, marked by Flags
  // 1, takes the remaining 7800 pixels, so later text can go on below the columns.
  const TZqVirtPagePrintRect* below = page.page.GetFreeRect(2);
  EXPECT_EQ(below->Flags, 1);
  EXPECT_EQ(below->Y, 2100);
  EXPECT_EQ(below->maxh, 9800 - 2000);
}

// Ten lines of 100 pixels in the first of two columns.
struct TwoColumns : Page1440 {
  // The text area is 2000 wide, so the columns start at 100 and 1100. The lines fill the first one
  // from 100 down to 1100, a height of 1000, and leave the second empty.
  TwoColumns() : Page1440(2, 2200, 10000) {
    for (int i = 0; i < 10; ++i)
      page.AddLine(0, nullptr, 0, 100, 100 + i * 100, 900, 100, 0, false, false, false);
  }
};

TEST(VirtPageColumns, BalanceDealsTheLinesOutOverTheColumns) {
  TwoColumns c;
  EXPECT_EQ(c.page.GetColumnHeight(1), 1000);
  int32_t y = 0;
  // Ten lines of 100 over two columns give a target of 1000 / 2 = 500. The call returns that
  // height and sets y to the bottom of the balanced columns, 100 + 500 = 600.
  EXPECT_EQ(c.page.BalanceColumns(y, false), 500);
  EXPECT_EQ(y, 600);
  for (int i = 0; i < 10; ++i) {
    const TZqVirtPageImageLineRef& line = c.page.fLineRes[static_cast<size_t>(i)];
    EXPECT_EQ(line.rectset_nr, i < 5 ? 0 : 1) << i;
    EXPECT_EQ(line.x, i < 5 ? 100 : 1100) << i;
    EXPECT_EQ(line.Y, 100 + (i % 5) * 100) << i;
  }
  EXPECT_EQ(c.page.GetFreeRect(0)->LineCount, 5);
  EXPECT_EQ(c.page.GetFreeRect(1)->LineCount, 5);
  EXPECT_EQ(c.page.GetFreeRect(1)->maxh, 500);
}

TEST(VirtPageColumns, BalanceLeavesColumnsCloseToTheTargetAndUnbalancedSets) {
  TwoColumns near;
  // Half an inch is 720 pixels here and 900 - 500 = 400 lies below it, so the call returns 0 and
  // the last line keeps its place at 1000.
  near.page.GetFreeRect(1)->maxh = 900;  // within half an inch of 500
  int32_t y = 0;
  EXPECT_EQ(near.page.BalanceColumns(y, false), 0);
  EXPECT_EQ(near.page.fLineRes[9].Y, 1000);

  TwoColumns off;
  // With defcolmode 1 the columns are left unbalanced, and all ten lines remain in the first one.
  off.page.defcolmode = 1;
  EXPECT_EQ(off.page.BalanceColumns(y, false), 0);
  EXPECT_EQ(off.page.fLineRes[9].rectset_nr, 0);
}

TEST(VirtPageLines, AddLineBoundsGrowthAndQueries) {
  // The page is used without Init, which is enough for adding lines: rectangle 0 already exists
  // and counts them.
  TZqVirtPage page(nullptr);
  EXPECT_EQ(page.AddLine(0, nullptr, 0, 0, 0, 10, 10, 0, false, false, false), 0);
  EXPECT_EQ(page.AddLine(0, nullptr, 0, 31999, 31999, 10, 10, 0, false, false, false), 1);
  // Both coordinates must lie in 0 to 31999. The pairs sit just outside each end, while the
  // accepted lines above sit exactly on the limits.
  const std::pair<int32_t, int32_t> outside[] = {{0, -1}, {-1, 0}, {32000, 5}, {5, 32000}};
  for (const auto& [x, y] : outside) {
    try {
      page.AddLine(0, nullptr, 0, x, y, 10, 10, 0, false, false, false);
      // This is reached only when AddLine did not throw, so a missing range check fails the test.
      ADD_FAILURE() << x << ";" << y;
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Text(), "Wrong X or Y values:" + std::to_string(x) + ";" + std::to_string(y));
    }
  }
  // Refused lines must leave no trace in the count.
  EXPECT_EQ(page.LineCount(), 2);
  // Line numbers are stored in 16 bits, so 70000 has to be refused instead of being cut to a wrong
  // number.
  EXPECT_THROW(page.AddLine(0, nullptr, 70000, 0, 0, 1, 1, 0, false, false, false), ERangeError);

  while (page.LineCount() < 100) page.AddLine(0, nullptr, 0, 0, 10, 10, 10, 0, false, false, false);
  // The array grows by 100 entries at a time, so its size is the room and not the number of lines.
  // Loops over the lines must use LineCount.
  EXPECT_EQ(page.fLineRes.size(), 100u);
  page.AddLine(0, nullptr, 0, 0, 10, 10, 10, 0, false, false, false);
  EXPECT_EQ(page.fLineRes.size(), 200u);
  EXPECT_EQ(page.GetFreeRect(0)->LineCount, 101);
  // The setter can cut lines away but never add any, as that would expose unfilled entries.
  page.SetLineCount(500);
  EXPECT_EQ(page.LineCount(), 101);

  TZqVirtPageImageLineRef line;
  EXPECT_FALSE(page.GetLine(101, line));
  EXPECT_TRUE(page.GetLine(1, line));
  EXPECT_EQ(line.x, 31999);
}

TEST(VirtPageLines, APageLeftBehindKeepsTheRoomOfItsLinesOnly) {
  TZqVirtPageList pages;
  TZqVirtPage* first = pages.Add(std::make_unique<TZqVirtPage>(nullptr));
  for (int i = 0; i < 41; ++i) first->AddLine(0, nullptr, i, 0, 10 * i, 10, 10, 0, false, false, false);
  EXPECT_EQ(first->fLineRes.capacity(), 100u);
  pages.Add(std::make_unique<TZqVirtPage>(nullptr));
  // Adding the next page trims the array of the page before it from 100 entries to the 41 in use.
  // The entries move to a new buffer, so pointers to lines must not be kept across this call.
  EXPECT_EQ(first->fLineRes.capacity(), 41u);
  ASSERT_EQ(first->LineCount(), 41);
  TZqVirtPageImageLineRef line;
  ASSERT_TRUE(first->GetLine(40, line));
  EXPECT_EQ(line.Y, 400);
  EXPECT_EQ(line.LineNr, 40);
  // A layout that steps back cuts the lines; one that adds lines again
  // finds room for them.
  first->SetLineCount(30);
  EXPECT_EQ(first->LineCount(), 30);
  for (int i = 30; i < 45; ++i) first->AddLine(0, nullptr, i, 0, 10 * i, 10, 10, 0, false, false, false);
  ASSERT_TRUE(first->GetLine(44, line));
  EXPECT_EQ(line.Y, 440);
  // A slot handed out of the list does not stop the next page.
  std::unique_ptr<TZqVirtPage> taken = pages.Release(1);
  EXPECT_NE(pages.Add(std::make_unique<TZqVirtPage>(nullptr)), nullptr);
  // The released slot stays in the list as an empty entry and is still counted, so adding a page
  // has to cope with a predecessor that is null.
  EXPECT_EQ(pages.Count(), 3);
}

TEST(VirtPageLines, ChainsHeightsAndCuts) {
  TZqVirtPage page(nullptr);
  for (int i = 0; i < 3; ++i)
    page.AddLine(0, nullptr, 0, 0, 10 + i * 20, 10, 20, 0, false, false, false);
  page.fLineRes[0].NextLineNr = 1;
  page.fLineRes[0].extrah = 5;
  page.fLineRes[1].NextLineNr = 2;
  page.fLineRes[2].NextLineNr = 1;  // a loop back
  EXPECT_EQ(page.GetLineTotalHeight(0), 65);
  EXPECT_EQ(page.GetLineTotalHeight(-1), 0);
  EXPECT_EQ(page.TextHeight(), 70);
  EXPECT_EQ(page.FLastPrintedYPos, 70);

  EXPECT_TRUE(page.ReduceMaxY(35));
  EXPECT_EQ(page.fLineRes[0].h, 20);
  EXPECT_EQ(page.fLineRes[1].h, 5);
  EXPECT_EQ(page.fLineRes[2].h, 0);
  EXPECT_FALSE(page.ReduceMaxY(35));
}

class VirtPageFrames : public Document {
protected:
  VirtPageFrames() {
    doc.FFormatter = &formatter;
    page = body->GetPages(0);
    int32_t columnsY = 0;
    page->Init(1, 600, 600, 11906, 16838, 1440, 1440, 1440, 1440, columnsY, 1, 0, 0);
  }
  // With the formatter's 20 pixels per paragraph, a block of n short paragraphs is n * 20 high.
  // The blocks belong to the document, so the tests don't free them.
  TZqRTFDataBlock* Footnote(int paragraphs) {
    TZqRTFDataBlock* block = doc.Append(zqIsFootnote, zqraOnAllPages, u"");
    for (int i = 0; i < paragraphs; ++i) block->AppendNewPar(true)->Insert(0, u"note", 0);
    return block;
  }

  LineFormatter formatter{20};
  TZqVirtPage* page = nullptr;
};

TEST_F(VirtPageFrames, FootnoteStackTakesItsGapOnce) {
  const int32_t maxh = page->GetFreeRect(0)->maxh;
  TZqRTFDataBlock* first = Footnote(2);
  TZqRTFDataBlock* second = Footnote(3);
  TZqVirtPageRTFDataFrame_Record ref;
  EXPECT_EQ(page->AddFootnoteDataRef(ref, &doc, 0, first, nullptr), 40);
  // The first footnote costs its height of 40 plus a gap of 600 / 30 = 20. The second one below
  // costs just its 60, since the gap belongs to the stack as a whole.
  EXPECT_EQ(page->GetFreeRect(0)->maxh, maxh - 40 - 600 / 30);
  EXPECT_EQ(ref.zorder, 1000);
  EXPECT_EQ(ref.w, page->FWidth);
  EXPECT_EQ(ref.Y, 600 + maxh - 60);
  // AddFootnoteDataRef reserves the room and fills ref; the frame joins the stack with this call.
  const int32_t firstIndex = page->InsertAtBottom(ref);

  EXPECT_EQ(page->AddFootnoteDataRef(ref, &doc, 0, second, nullptr), 60);
  EXPECT_EQ(page->GetFreeRect(0)->maxh, maxh - 40 - 20 - 60);
  page->InsertAtBottom(ref);
  ASSERT_EQ(page->BottomLineCount(), 2);
  const TZqVirtPageRTFDataFrame* top = page->GetRTFData(firstIndex);
  const TZqVirtPageRTFDataFrame* bottom = page->GetRTFData(page->RTFDataCount() - 1);
  EXPECT_EQ(bottom->Y, top->Y + 40);
  // The flag 0x8000 marks the topmost frame of the stack, so it must be right again whenever
  // frames come or go.
  EXPECT_NE(top->Flags & 0x8000, 0);
  EXPECT_EQ(bottom->Flags & 0x8000, 0);

  // Only the last frame can be taken away: asking for the first returns 0, asking for the second
  // returns its height. The frame that remains sinks by those 60 pixels to close the hole.
  EXPECT_EQ(page->DeleteLastRTFData(first), 0);
  const int32_t topY = top->Y;
  EXPECT_EQ(page->DeleteLastRTFData(second), 60);
  EXPECT_EQ(page->BottomLineCount(), 1);
  EXPECT_EQ(top->Y, topY + 60);
}

TEST_F(VirtPageFrames, BottomLineCountWriterTakesTheLastStackedFramesAway) {
  TZqVirtPageRTFDataFrame_Record frame;
  frame.RTFData = Footnote(1);
  frame.h = 40;
  frame.Y = 500;
  page->InsertAtBottom(frame);
  frame.RTFData = Footnote(1);
  frame.h = 60;
  frame.Y = 440;
  page->InsertAtBottom(frame);
  ASSERT_EQ(page->BottomLineCount(), 2);
  const TZqVirtPageRTFDataFrame* top = page->GetRTFData(page->RTFDataCount() - 2);
  const int32_t topY = top->Y;
  // The count cannot be raised. Lowering it to 1 removes the frame added last, 60 high, from both
  // the stack and the frame list, and moves the other down by 60. A negative count works like 0.
  page->SetBottomLineCount(5);
  EXPECT_EQ(page->BottomLineCount(), 2);
  page->SetBottomLineCount(1);
  ASSERT_EQ(page->BottomLineCount(), 1);
  EXPECT_EQ(page->RTFDataCount(), 1);
  EXPECT_EQ(top->Y, topY + 60);
  EXPECT_NE(top->Flags & 0x8000, 0);
  page->SetBottomLineCount(-1);
  EXPECT_EQ(page->BottomLineCount(), 0);
  EXPECT_EQ(page->RTFDataCount(), 0);
}

TEST_F(VirtPageFrames, RemovedFramesKeepTheStackAndFreedBlocksLeaveThePages) {
  TZqRTFDataBlock* header = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  TZqVirtPageRTFDataFrame_Record frame;
  frame.RTFData = Footnote(1);
  frame.w = 100;
  frame.h = 30;
  page->AddRTFData(header);
  page->InsertAtBottom(frame);
  EXPECT_EQ(header->FDisplayOrder, 1);
  EXPECT_EQ(frame.RTFData->FDisplayOrder, 2);
  // The stack still names the footnote frame after the header's frame
  // before it is gone.
  page->RemoveRTFDataLink(header);
  // The footnote frame was at index 1 behind the header and is now at 0. The stack holds indexes,
  // so it must be renumbered when an earlier frame goes.
  ASSERT_EQ(page->BottomLineCount(), 1);
  EXPECT_EQ(page->GetRTFData(page->_BottomLines[0])->RTFData, frame.RTFData);

  // Both coordinates are passed by reference; y comes back measured from the top of the frame that
  // was hit.
  int32_t x = 5, y = frame.Y + 10;
  ASSERT_EQ(page->FindRTFDataXY(x, y), page->GetRTFData(0));
  EXPECT_EQ(y, 10);

  // Deleting a block has to remove its frame and stack entry as well, or the page would keep a
  // pointer to a block that is gone.
  doc.DeleteRTFData(frame.RTFData);
  EXPECT_EQ(page->RTFDataCount(), 0);
  EXPECT_EQ(page->BottomLineCount(), 0);
}

TEST_F(VirtPageFrames, PositionedImagesStayOnThePageAndWrapByRoom) {
  auto obj = std::make_unique<TZqTextObj>();
  obj->SetMode({zqobjRelativeToPage});
  obj->SetWidth(1440);
  obj->SetHeight(1440);
  // 20000 twips are about 8333 pixels, far beyond the width of 4961. The image is therefore pulled
  // back to end at the page edge, which puts x at 4361.
  obj->_SetRelXUntranslated(20000);  // beyond the right edge
  obj->_SetRelYUntranslated(0);
  obj->SetWrap(zqwrAutomatic);
  int32_t nr = -1;
  TZqVirtPageImage* image = page->AddImage(nr, obj.get(), 0, 700, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(nr, 0);
  EXPECT_EQ(image->x + image->w, page->FWidth);
  EXPECT_EQ(image->w, 600);
  EXPECT_TRUE(image->Mode.Contains(zqImgLeftWrap));  // the room is left of it
  EXPECT_EQ(page->FLastPrintedXPos, page->FWidth);
  EXPECT_EQ(obj->ParentRTFPage(), page->FRTFPageNr);
  EXPECT_TRUE(page->MoveImage(obj.get(), 10, 20));
  EXPECT_TRUE(image->Mode.Contains(zqAlreadyMoved));

  // The text area is 3761 pixels wide; automatic wrap needs a twelfth of
  // it (313) beside the image.
  const struct {
    TTextObjWrap wrap;
    int32_t x, w;
    TZqVirtPageImageModeItem mode;
  } rows[] = {{zqwrLeft, 600, 600, zqImgLeftWrap},
              {zqwrRight, 600, 600, zqImgRightWrap},
              {zqwrUseWholeLine, 600, 600, zqImgNoWrap},
              {zqwrAutomatic, 600, 600, zqImgRightWrap},
              {zqwrAutomatic, 700, 3561, zqImgNoWrap}};
  // The text area runs from 600 to 4361. An image at 600, 600 wide, leaves 3161 pixels on its
  // right, so automatic wrap uses that side. At 700 and 3561 wide it leaves 100 on both sides,
  // less than 313, so no text goes beside it.
  for (const auto& row : rows) {
    obj->SetWrap(row.wrap);
    TZqVirtPageImage placed;
    placed.x = row.x;
    placed.w = row.w;
    const TZqVirtPageImageMode mode = page->TXTObjImageMode(obj.get(), &placed);
    EXPECT_TRUE(mode.Contains(row.mode)) << int(row.wrap) << " " << row.x;
  }
  page->FreeImages();
  EXPECT_EQ(page->FindImage(obj.get()), nullptr);
}

TEST_F(VirtPageFrames, PageNumbersAndLastPage) {
  for (int i = 1; i <= 4; ++i) body->GetPages(i);
  EXPECT_EQ(body->GetPages(4)->GetPageNr(), 5);
  EXPECT_TRUE(body->GetPages(4)->IsLastPage());
  EXPECT_FALSE(body->GetPages(3)->IsLastPage());
  // A page number defined explicitly wins over the number counted from the position, which is the
  // zero-based index plus one.
  body->GetPages(2)->FPagenrAsDefined = 10;
  EXPECT_EQ(body->GetPages(2)->GetPageNr(), 10);
  TZqRTFDataBlock* header = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  body->FLastPageCount = 5;
  // A header has no position of its own in the text. Its page number comes from the body's last
  // page count, 5, until a page being painted is set; index 1 then gives 2.
  EXPECT_EQ(header->GetPages(0)->GetPageNr(), 5);
  doc.CurrentPaintPageNr = 1;
  EXPECT_EQ(header->GetPages(0)->GetPageNr(), 2);
}

}  // namespace

namespace {

TEST(VirtPageImages, CountsShrinkAndDynamicObjectsGoByOwner) {
  TZqVirtPage page(nullptr);
  TZqTextObj a;
  TZqTextObj b;
  int32_t nr = -1;
  for (TZqTextObj* obj : {&a, &b, &a, &b}) page.AddImage(nr, obj, 0, 0, 10, 10, {});
  EXPECT_EQ(nr, 3);
  EXPECT_EQ(a.ParentRTFPage(), page.FRTFPageNr);
  page.SetImageRefCount(10);  // never grows
  EXPECT_EQ(page.ImageRefCount(), 4);
  // Both entries of the object must go, and the entries of the other object close up in their old
  // order.
  page.DeleteImageRefs(&a);
  ASSERT_EQ(page.ImageRefCount(), 2);
  EXPECT_EQ(page.GetImageRef(0)->textobj, &b);
  page.DeleteImageRefsUntil(1);
  EXPECT_EQ(page.ImageRefCount(), 1);

  TObject owner;
  TObject other;
  page.DynamicObjects.push_back({std::make_unique<TObject>(), &owner, true});
  page.DynamicObjects.push_back({std::make_unique<TObject>(), &owner, false});
  page.DynamicObjects.push_back({std::make_unique<TObject>(), &other, false});
  // With the second argument true, only the owner's object flagged true goes. The next call takes
  // the owner's remaining one, and the last call empties the list whatever the owner.
  page.FreeDynamicObject(&owner, true, false);
  EXPECT_EQ(page.DynamicObjects.size(), 2u);
  page.FreeDynamicObject(&owner, false, false);
  EXPECT_EQ(page.DynamicObjects.size(), 1u);
  page.FreeDynamicObject(nullptr, false, true);
  EXPECT_TRUE(page.DynamicObjects.empty());
}

}  // namespace
