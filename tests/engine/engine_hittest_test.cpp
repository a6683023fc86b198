// Hit tests of the edit layer on laid-out documents: desk points to pages,
// blocks, paragraphs, positions, borders, sizers, images and links, and
// positions back to desk points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqVirtPage.h"
#include "tests/engine/hittest_test_support.h"

using hittest::Hit;
using hittest::HitAt;
using hittest::HitDoc;
using hittest::kCharHeight;
using hittest::kCharWidth;

namespace {

// Every paragraph of a block that has lines, in tree order.
std::vector<TParagraph*> TextPars(TZqRTFDataBlock* block) {
  std::vector<TParagraph*> out;
  for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
    if (p->ParagraphType() == zqIsSTDPar && !p->Lines.empty()) out.push_back(p);
  }
  return out;
}

// The paragraph's text for messages (ASCII fixtures).
std::string Ascii(const TParagraph* par) {
  std::string out;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    const char16_t c = par->CharItem[static_cast<size_t>(i)];
    out += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
  }
  return out;
}

enum class Fixture { Plain, HeaderFooter, TextBox, Table };

// Builds one of the round-trip documents; frames lists the blocks shown in
// frames whose text is checked too.
void Build(HitDoc& d, Fixture which, std::vector<TZqRTFDataBlock*>& frames) {
  switch (which) {
    case Fixture::Plain:
      d.Add(u"alpha beta gamma delta epsilon");
      d.Add(u"");
      d.Add(u"one\ntwo three");
      for (int i = 0; i < 8; ++i) d.Add(u"filler text here");
      break;
    case Fixture::HeaderFooter:
      frames.push_back(d.AddFrameBlock(zqIsHeader, u"head line"));
      frames.push_back(d.AddFrameBlock(zqIsFooter, u"foot"));
      for (int i = 0; i < 6; ++i) d.Add(u"body words go on");
      break;
    case Fixture::TextBox: {
      TParagraph* anchor = d.Add(u"anchor");
      TZqRTFDataBlock* box = nullptr;
      d.AddTextBox(anchor, 6, u"in box", 1200, 900, &box);
      frames.push_back(box);
      d.Add(u"after the box");
      break;
    }
    case Fixture::Table: {
      TParagraph* before = d.Add(u"before");
      std::vector<std::vector<std::u16string>> rows;
      for (int i = 0; i < 7; ++i) rows.push_back({u"ab", u"cd ef"});
      TParagraph* table = d.AddTable(before, rows);
      (void)table;
      d.Add(u"after");
      break;
    }
  }
}

}  // namespace

// Every position of the fixtures, turned into a desk point and hit again,
// gives back its block, paragraph and position.
TEST(HitTestRoundTrip, PositionsSurviveTheWayToTheDeskAndBack) {
  ASSERT_EQ(ZqScreenResolution, 96);
  const Fixture fixtures[] = {Fixture::Plain, Fixture::HeaderFooter, Fixture::TextBox,
                              Fixture::Table};
  const TZqLayoutMode layouts[] = {zqlayFullLayout, zqlayNormal};
  const int32_t zooms[] = {50, 100, 200};
  for (Fixture fixture : fixtures) {
    for (TZqLayoutMode layout : layouts) {
      for (int32_t zoom : zooms) {
        HitDoc d(6, 12);
        std::vector<TZqRTFDataBlock*> frames;
        Build(d, fixture, frames);
        d.Show(layout, zoom);
        if (fixture == Fixture::Table || fixture == Fixture::Plain) {
          ASSERT_GE(d.Pages(), 2);
        }
        std::vector<TZqRTFDataBlock*> blocks{d.body};
        // Frames are hidden in the margins of the normal layout.
        if (layout == zqlayFullLayout) blocks.insert(blocks.end(), frames.begin(), frames.end());
        int32_t checked = 0;
        for (TZqRTFDataBlock* block : blocks) {
          const bool frame = block != d.body;
          EXPECT_FALSE(TextPars(block).empty()) << "block of kind " << block->Kind();
          for (TParagraph* par : TextPars(block)) {
            for (int32_t pos = 0; pos <= par->CharCount; ++pos) {
              SCOPED_TRACE(testing::Message()
                           << "fixture " << static_cast<int>(fixture) << " layout "
                           << static_cast<int>(layout) << " zoom " << zoom << " text '"
                           << Ascii(par) << "' pos " << pos);
              int32_t page = -1;
              int32_t x = 0;
              int32_t y = 0;
              ASSERT_TRUE(
                  d.engine.GetXYPositionAtRTF(block, par, pos, page, x, y, {zqCalcScrolling}));
              // Two screen pixels into the line: its top edge may round
              // to the pixel above at a zoom below 100 %.
              y += 2;
              TZqRTFPositionAtXYModes modes;
              if (frame) modes.Include(zqRTFData_HasPriority);
              d.engine.Cursor()->ShowCAtLineEnd = false;
              const Hit hit = HitAt(d.engine, x, y, modes);
              ASSERT_TRUE(hit.ok);
              EXPECT_EQ(hit.page, page);
              EXPECT_EQ(hit.block, block);
              EXPECT_EQ(hit.par, par);
              if (hit.pos != pos && hit.par == par) {
                // A character of no width (an object placed outside the
                // line) shares its point with the position behind it.
                int32_t page2 = -1;
                int32_t x2 = 0;
                int32_t y2 = 0;
                ASSERT_TRUE(d.engine.GetXYPositionAtRTF(block, par, hit.pos, page2, x2, y2,
                                                        {zqCalcScrolling}));
                EXPECT_EQ(x2, x);
                EXPECT_EQ(y2 + 2, y);
                EXPECT_EQ(par->CharPos[static_cast<size_t>(std::min(pos, hit.pos))].Width, 0);
              }
              ++checked;
            }
          }
        }
        EXPECT_GT(checked, 20);
      }
    }
  }
}

namespace {

// The desk point (window point at no scroll) of a position.
POINT PointOf(HitDoc& d, TParagraph* par, int32_t pos) {
  int32_t page = -1;
  POINT p{0, 0};
  int32_t x = 0;
  int32_t y = 0;
  EXPECT_TRUE(d.engine.GetXYPositionAtRTF(d.body, par, pos, page, x, y, {zqCalcScrolling}));
  p.x = x;
  p.y = y;
  return p;
}

// The line record of a paragraph's line on a page.
TZqVirtPageImageLineRef LineOf(TZqVirtPage* page, const TParagraph* par, int32_t lin) {
  TZqVirtPageImageLineRef ref;
  EXPECT_TRUE(page->GetLine(page->LineNrFromParLin(par, lin), ref));
  return ref;
}

}  // namespace

// Points beside pages and in the gaps between them.
TEST(HitTestPages, BesideTheColumnAndInTheGap) {
  struct Case {
    const char* name;
    TZqLayoutMode layout;
    int32_t dx;  // from the page's left edge, desk pixels
    int32_t dy;  // from the second page's top edge
    bool findNext;
    int32_t page;
    bool negativeY;
  };
  const Case cases[] = {
      {"left of the column, normal layout", zqlayNormal, -30, 5, false, 1, false},
      {"right of the column, normal layout", zqlayNormal, 5000, 5, false, 1, false},
      {"left of the page, full layout", zqlayFullLayout, -30, 5, false, -1, false},
      {"in the gap, no next page", zqlayFullLayout, 5, -3, false, -1, false},
      {"in the gap, next page", zqlayFullLayout, 5, -3, true, 1, true},
      {"above the first page, next page", zqlayFullLayout, 5, -100000, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HitDoc d(4, 10);
    for (int i = 0; i < 8; ++i) d.Add(u"abc");
    d.Show(c.layout);
    ASSERT_GE(d.engine.PaintPageCount(), 2);
    int32_t x = d.engine.GetPaintPageLeft(1) + c.dx;
    int32_t y = d.engine.GetPaintPageTop(1) + c.dy;
    EXPECT_EQ(d.engine.GetPageAtXY(x, y, c.findNext, false), c.page);
    if (c.page >= 0) {
      EXPECT_EQ(y < 0, c.negativeY) << y;
    }
  }
}

TEST(HitTestPages, MarginAreasAndTheFirstPageStart) {
  HitDoc d(4, 10);
  d.Add(u"abc");
  d.Show(zqlayFullLayout);
  const int32_t left = d.engine.GetPaintPageLeft(0);
  const int32_t top = d.engine.GetPaintPageTop(0);
  struct Case {
    int32_t dx, dy;
    TZqMouseMarginArea area;
  };
  // 720-twip margins are 48 pixels; the text is one line of 20 pixels.
  const Case cases[] = {{60, 10, zqTopMargin},          {60, 48 + 85, zqBottomMargin},
                        {10, 60, zqLeftMargin},         {48 + 105, 60, zqRightMargin},
                        {60, 48 + 5, zqInsideTextBody}, {60, 48 + 40, zqAfterTextBody}};
  for (const Case& c : cases) {
    int32_t x = left + c.dx;
    int32_t y = top + c.dy;
    TZqMouseMarginArea area = zqInsidePaintPage;
    EXPECT_EQ(d.engine.GetPageAtXY(x, y, area, false), 0) << c.dx << "," << c.dy;
    EXPECT_EQ(area, c.area) << c.dx << "," << c.dy;
  }
  int32_t x = left + 5;
  int32_t y = top + 5;
  d.engine.GetPageAtXY(x, y, false, false);
  EXPECT_TRUE(d.engine.FFoundXYPageStart);
  x = left + 5;
  y = top + 60;
  d.engine.GetPageAtXY(x, y, false, false);
  EXPECT_FALSE(d.engine.FFoundXYPageStart);
  // Outside every page the area is the neutral one.
  x = -500;
  y = -500;
  TZqMouseMarginArea area = zqTopMargin;
  EXPECT_EQ(d.engine.GetPageAtXY(x, y, area, false), -1);
  EXPECT_EQ(area, zqInsidePaintPage);
}

TEST(HitTestPages, TheGapAboveAPageCountsWithIgnoreX) {
  HitDoc d(4, 10);
  for (int i = 0; i < 8; ++i) d.Add(u"abc");
  d.Show(zqlayFullLayout);
  ASSERT_GE(d.engine.PaintPageCount(), 2);
  const int32_t gapY = d.engine.GetPaintPageTop(1) - 2;
  int32_t page = -1;
  int32_t rtfPage = -1;
  int32_t x = d.engine.GetPaintPageLeft(1) - 3;
  int32_t y = gapY;
  EXPECT_EQ(d.engine.GetRTFPageAtXY(x, y, page, rtfPage, false), nullptr);
  EXPECT_EQ(page, -1);
  x = d.engine.GetPaintPageLeft(1) - 3;
  y = gapY;
  EXPECT_EQ(d.engine.GetRTFPageAtXY(x, y, page, rtfPage, true), d.body->PageList().Get(1));
  EXPECT_EQ(page, 1);
  EXPECT_EQ(rtfPage, 1);
  EXPECT_EQ(y, -2);
}

// Clicks beside lines, on borders, handles, images and buttons.
TEST(HitTestCases, ClicksBesideLinesAndOnBorders) {
  HitDoc d(8, 10);
  TParagraph* wrapped = d.Add(u"abcd efgh ijk");  // "abcd efgh " then "ijk"
  TParagraph* broken = d.Add(u"ab\ncd");
  d.Show(zqlayFullLayout);
  ASSERT_EQ(wrapped->LineCount(), 2);
  TZqVirtPage* page = d.body->PageList().Get(0);
  const TZqVirtPageImageLineRef first = LineOf(page, wrapped, 0);
  const POINT start = PointOf(d, wrapped, 0);

  struct Case {
    const char* name;
    TParagraph* par;
    int32_t line;
    int32_t dx;  // from the point of the line's start
    int32_t pos;
    TZqFrameBorderItem flag;
    bool lineEnd;
  };
  const Case cases[] = {
      {"right of a line ending in word and blank", wrapped, 0, 120, 9, zqClickRightMargin, true},
      {"left of a line", wrapped, 1, -20, 10, zqClickLeftMargin, false},
      {"right of a line ending in a line break", broken, 0, 120, 2, zqClickRightMargin, true},
      {"on a character", wrapped, 1, 12, 11, zqNoStandardPar, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t lineStart = c.par->Lines[static_cast<size_t>(c.line)].CharStart;
    const POINT p = PointOf(d, c.par, lineStart);
    d.engine.Cursor()->ShowCAtLineEnd = false;
    const Hit hit = HitAt(d.engine, p.x + c.dx, p.y + 5);
    ASSERT_TRUE(hit.ok);
    EXPECT_EQ(hit.par, c.par);
    EXPECT_EQ(hit.pos, c.pos);
    if (c.flag != zqNoStandardPar) {
      EXPECT_TRUE(hit.border.Contains(c.flag));
    }
    EXPECT_FALSE(hit.border.Contains(zqNoStandardPar));
    EXPECT_EQ(d.engine.Cursor()->ShowCAtLineEnd, c.lineEnd);
    EXPECT_EQ(d.engine.FXAtLineEnd, c.dx < 0 || c.lineEnd);
  }
  (void)first;
  (void)start;
}

TEST(HitTestCases, RowBordersGiveTheCellStartOrItsEnd) {
  HitDoc d(10, 20);
  TParagraph* before = d.Add(u"x");
  TParagraph* table = d.AddTable(before, {{u"ab", u"cd"}, {u"ef", u"gh"}});
  d.Add(u"y");
  d.engine.FEditOptions.Include(zqTableRowResizing);
  d.Show(zqlayFullLayout);
  TParagraph* cell = table->ChildPar()->ChildPar();  // "ab"
  TZqVirtPage* page = d.body->PageList().Get(0);
  // The structure line of the cell: its rectangle on the page.
  TZqVirtPageImageLineRef cellLine;
  bool found = false;
  for (int32_t i = 0; i < page->LineCount() && !found; ++i) {
    page->GetLine(i, cellLine);
    found = cellLine.Par == cell && (cellLine.lineflags & ZqLineFlagStructure) != 0;
  }
  ASSERT_TRUE(found);
  const POINT origin = PointOf(d, cell, 0);
  const TZqVirtPageImageLineRef text = LineOf(page, cell, 0);
  // Page pixels are desk pixels at 100 %; the point of the text line's
  // start is (text.x + text.txoff, text.Y) on the page.
  const int32_t left = origin.x - text.x - text.txoff;
  const int32_t top = origin.y - text.Y;
  struct Case {
    const char* name;
    int32_t x, y;
    TZqFrameBorderItem flag;
    int32_t pos;
  };
  const int32_t midX = cellLine.x + cellLine.w / 2;
  const Case cases[] = {
      {"bottom border", midX, cellLine.Y + cellLine.h - 3, zqLineBottom, 2},
      {"top border", midX, cellLine.Y - 1, zqLineTop, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hit hit = HitAt(d.engine, left + c.x, top + c.y);
    ASSERT_TRUE(hit.ok);
    EXPECT_TRUE(hit.border.Contains(c.flag));
    EXPECT_EQ(hit.par, cell);
    EXPECT_EQ(hit.pos, c.pos);
    EXPECT_EQ(hit.block, d.body);
    EXPECT_EQ(d.engine._LastXYLinePageNr, 0);
  }
  // A click on the bottom left corner of a cell is a row-bottom click when
  // single cells are not selected.
  const int32_t cornerY = cellLine.Y + cellLine.h - 3;
  Hit corner = HitAt(d.engine, left + cellLine.x + 2, top + cornerY);
  ASSERT_TRUE(corner.ok);
  EXPECT_TRUE(corner.border.Contains(zqLineBottomLeft));
  EXPECT_FALSE(corner.border.Contains(zqLineBottom));
  EXPECT_EQ(corner.pos, 0);
  d.engine.FEditOptionsEx.Include(zqIgnoreSingleCellSelection);
  corner = HitAt(d.engine, left + cellLine.x + 2, top + cornerY);
  EXPECT_TRUE(corner.border.Contains(zqLineBottom));
  EXPECT_EQ(corner.pos, 2);
}

TEST(HitTestCases, SizerHandlesDeskImagesAndPopupButtons) {
  HitDoc d(8, 30);
  TParagraph* par = d.Add(u"abc def");
  d.Show(zqlayFullLayout);
  const POINT p = PointOf(d, par, 0);
  const TZqVirtPageImageLineRef line = LineOf(d.body->PageList().Get(0), par, 0);
  const int32_t left = p.x - line.x - line.txoff;
  const int32_t top = p.y - line.Y;

  // Handles, in page pixels, grown by half of nine screen pixels.
  struct Case {
    TZqPaintSizerRects handle;
    TZqFrameBorder border;
  };
  const Case cases[] = {{zqSiz_TL, {zqLineLeft}},
                        {zqSiz_TM, {zqLineMiddleH}},
                        {zqSiz_TR, {zqLineRight}},
                        {zqSiz_MR, {zqLineMiddleV}},
                        {zqSiz_BR, {zqLineRight, zqLineBottom}},
                        {zqSiz_BM, {zqLineMiddleH}},
                        {zqSiz_BL, {zqLineLeft, zqLineBottom}},
                        {zqSiz_ML, {zqLineMiddleV}}};
  d.engine.FSizerRectsOnPage = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int32_t x = 100 + static_cast<int32_t>(i) * 30;
    d.engine.FSizerRects[cases[i].handle] = RECT{x, 100, x + 6, 106};
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int32_t x = 100 + static_cast<int32_t>(i) * 30;
    // Four pixels beside the handle still hit it.
    const Hit hit = HitAt(d.engine, left + x + 10, top + 103);
    EXPECT_FALSE(hit.ok);
    EXPECT_EQ(hit.sizer, cases[i].handle) << i;
    EXPECT_EQ(hit.border, cases[i].border) << i;
  }
  const Hit miss = HitAt(d.engine, left + 100 + 11, top + 103);
  EXPECT_EQ(miss.sizer, zqSizeNone);
  // On another page the handles are not there.
  d.engine.FSizerRectsOnPage = 1;
  EXPECT_EQ(HitAt(d.engine, left + 103, top + 103).sizer, zqSizeNone);

  // An image placed on the desk beside the pages.
  TZqTextObj* obj = par->InsertNewObject(3, zqobjImage, false, false, 0);
  TZqVirtPageImage image;
  image.screenx = 500;
  image.screeny = 40;
  image.w = 30;
  image.h = 20;
  image.textobj = obj;
  d.engine.FDesktopImages.push_back(&image);
  Hit desk;
  desk.ok = d.engine.GetRTFPositionAtXY(-1, 510, 50, desk.block, desk.par, desk.pos, desk.border,
                                        desk.object, desk.sizer, desk.link, false,
                                        {zqLocateDisplacedImages});
  EXPECT_FALSE(desk.ok);
  EXPECT_EQ(desk.object, obj);
  desk.ok = d.engine.GetRTFPositionAtXY(-1, 530, 50, desk.block, desk.par, desk.pos, desk.border,
                                        desk.object, desk.sizer, desk.link, false,
                                        {zqLocateDisplacedImages});
  EXPECT_EQ(desk.object, nullptr);
  d.engine.FDesktopImages.clear();

  // Popup buttons: scRect grown by one pixel, edges included.
  d.engine.FPopupRect.resize(10);
  d.engine.FPopupRect[0] = TZqPopupParagraphObjRect{};
  d.engine.FPopupRect[0].scRect = RECT{10, 10, 20, 20};
  d.engine.FPopupRect[0].Visible = false;
  d.engine.FPopupRect[1].scRect = RECT{10, 10, 20, 20};
  d.engine.FPopupRect[1].Visible = true;
  d.engine.FPopupRect[1].Index = 2;
  d.engine.FPopupRectCount = 2;
  TZqPopupParagraphObjRect rect;
  EXPECT_EQ(d.engine.GetPopupParagraphObj(21, 9, rect), nullptr);  // no object, but found
  EXPECT_EQ(rect.Index, 2);
  rect = TZqPopupParagraphObjRect{};
  d.engine.GetPopupParagraphObj(22, 15, rect);
  EXPECT_EQ(rect.Index, 0);
  EXPECT_EQ(d.engine.GetPopupParagraphObjRect(0), nullptr);
  EXPECT_EQ(d.engine.GetPopupParagraphObjRect(1), &d.engine.FPopupRect[0]);
  EXPECT_EQ(d.engine.GetPopupParagraphObjRect(2), &d.engine.FPopupRect[1]);
  EXPECT_EQ(d.engine.GetPopupParagraphObjRect(3), nullptr);
}

// Between an edit and the next layout the queries answer false instead of
// stopping the program.
TEST(HitTestCases, StaleLayoutAnswersFalse) {
  HitDoc d(4, 10);
  TParagraph* first = d.Add(u"abc");
  for (int i = 0; i < 6; ++i) d.Add(u"def");
  TParagraph* last = d.Add(u"ghi");
  d.Show(zqlayFullLayout);
  ASSERT_GE(d.Pages(), 2);
  int32_t page = 0;
  int32_t x = 0;
  int32_t y = 0;
  ASSERT_TRUE(d.engine.GetXYPositionAtRTF(d.body, last, 1, page, x, y, {}));
  const POINT onLast = PointOf(d, last, 1);

  // A new paragraph has no lines yet.
  TParagraph* fresh = d.body->AppendNewPar(true);
  fresh->Insert(0, u"new", 0);
  EXPECT_FALSE(d.engine.GetXYPositionAtRTF(d.body, fresh, 0, page, x, y, {}));
  EXPECT_FALSE(d.engine.GetXYPositionAtRTFTW(d.body, fresh, 0, page, x, y, false));
  EXPECT_EQ(d.engine.GetPageWithPar(fresh, 0), -1);

  // The last formatted page went away.
  const int32_t lastPage = d.Pages() - 1;
  std::unique_ptr<TZqVirtPage> gone = d.body->PageList().Release(lastPage);
  EXPECT_FALSE(d.engine.GetXYPositionAtRTF(d.body, last, 1, page, x, y, {}));
  EXPECT_FALSE(d.engine.GetXYPositionAtRTFTW(d.body, last, 1, page, x, y, true));
  EXPECT_FALSE(HitAt(d.engine, onLast.x, onLast.y + 2).ok);
  // Earlier pages still answer.
  EXPECT_TRUE(d.engine.GetXYPositionAtRTF(d.body, first, 0, page, x, y, {}));
  EXPECT_TRUE(HitAt(d.engine, x, y + 2).ok);
  // A negative position counts as 0.
  int32_t x0 = 0;
  int32_t y0 = 0;
  EXPECT_TRUE(d.engine.GetXYPositionAtRTF(d.body, first, -5, page, x0, y0, {}));
  EXPECT_EQ(x0, x);
  d.body->PageList().Put(lastPage, std::move(gone));
}

TEST(HitTestCases, SmallLookups) {
  HitDoc d(4, 10);
  TZqRTFDataBlock* header = d.AddFrameBlock(zqIsHeader, u"head");
  TParagraph* first = d.Add(u"abc");
  for (int i = 0; i < 6; ++i) d.Add(u"def");
  TParagraph* last = d.Add(u"ghi jk");
  d.Show(zqlayFullLayout);
  ASSERT_GE(d.Pages(), 2);
  const int32_t lastPaint = d.engine.PaintPageCount() - 1;

  TParagraph* par = nullptr;
  int32_t pos = -1;
  EXPECT_TRUE(d.engine.GetFirstParOnPage(0, par, pos));
  EXPECT_EQ(par, first);
  EXPECT_EQ(pos, 0);
  EXPECT_TRUE(d.engine.GetLastParOnPage(lastPaint, par, pos));
  EXPECT_EQ(par, last);
  EXPECT_EQ(pos, 6);
  EXPECT_FALSE(d.engine.GetFirstParOnPage(lastPaint + 1, par, pos));

  EXPECT_EQ(d.engine.GetRTFBlockOnPaintPage(zqIsBody, 0), d.body);
  EXPECT_EQ(d.engine.GetRTFBlockOnPaintPage(zqIsHeader, 1), header);
  EXPECT_EQ(d.engine.GetRTFBlockOnPaintPage(zqIsFooter, 1), nullptr);
  EXPECT_EQ(d.engine.GetRTFBlockOnPaintPage(zqIsBody, -1), nullptr);

  int32_t x = -1;
  int32_t y = -1;
  EXPECT_TRUE(d.engine.GetXYOfRTFPage(d.body, 1, x, y));
  EXPECT_EQ(x, d.engine.GetPaintPageLeft(1));
  EXPECT_EQ(y, d.engine.GetPaintPageTop(1));
  EXPECT_FALSE(d.engine.GetXYOfRTFPage(header, 1, x, y));

  POINT off{-1, -1};
  EXPECT_TRUE(d.engine.RTFDataOffset(1, header, off, false));
  EXPECT_EQ(off.y, d.body->PageList().Get(1)->FindRTFData(header)->Y);
  off = POINT{7, 9};
  EXPECT_TRUE(d.engine.RTFDataOffset(1, header, off, true));
  EXPECT_EQ(d.body->PageList().Get(1)->FindRTFData(header)->x, 7);
  EXPECT_FALSE(d.engine.RTFDataOffset(1, d.body, off, false));
  EXPECT_EQ(off.x, 0);

  // Page twips of a position, with and without margins (48 pixels).
  int32_t page = -1;
  ASSERT_TRUE(d.engine.GetXYPositionAtRTFTW(d.body, last, 2, page, x, y, true));
  EXPECT_EQ(page, lastPaint);
  int32_t x2 = 0;
  int32_t y2 = 0;
  ASSERT_TRUE(d.engine.GetXYPositionAtRTFTW(d.body, last, 2, page, x2, y2, false));
  TZqVirtPage* shown = d.body->PageList().Get(1);
  EXPECT_EQ(x - x2, shown->FMarginLeft * 15);
  EXPECT_EQ(y - y2, shown->FMarginTop * 15);
  EXPECT_EQ(x2, 2 * kCharWidth * 15);

  // The selection's pages.
  TZqRTFDataCursor* cursor = d.engine.Cursor();
  EXPECT_EQ(d.engine.GetPageWithSelectionStart(), -1);
  cursor->MoveTo(first, 1, false, false);
  cursor->SelectToHere(last, 2);
  EXPECT_EQ(d.engine.GetPageWithSelectionStart(), 0);
  EXPECT_EQ(d.engine.GetPageWithSelectionEnd(), lastPaint);

  // A header position is searched from the last body page on.
  TZqRTFDataBlock* block = nullptr;
  d.engine.FLastBodyPaintPage = 1;
  EXPECT_EQ(d.engine.GetPageWithPar(header->FirstPar(), 0, block), 1);
  EXPECT_EQ(block, header);
  EXPECT_EQ(d.engine.FRTFDataYOff, d.body->PageList().Get(1)->FindRTFData(header)->Y);
}

TEST(HitTestCases, ClickPutsTheCursorThere) {
  HitDoc d(8, 10);
  TParagraph* par = d.Add(u"abc def");
  TParagraph* other = d.Add(u"ghi");
  d.Show(zqlayFullLayout);
  const POINT p = PointOf(d, par, 2);
  ASSERT_TRUE(d.engine.c_pos(p.x, p.y + 2, false, false));
  EXPECT_EQ(d.engine.Cursor()->active_paragraph, par);
  EXPECT_EQ(d.engine.Cursor()->active_posinpar, 2);
  const POINT q = PointOf(d, other, 1);
  ASSERT_TRUE(d.engine.c_pos(q.x, q.y + 2, true, false));
  int32_t spos = -1;
  int32_t epos = -1;
  EXPECT_EQ(d.engine.Cursor()->GetBlockStart(spos), par);
  EXPECT_EQ(spos, 2);
  EXPECT_EQ(d.engine.Cursor()->GetBlockEnd(epos), other);
  EXPECT_EQ(epos, 1);
  // Far outside the pages nothing moves.
  EXPECT_FALSE(d.engine.c_pos(-1000, -1000, false, false));

  // GetParAtXY searches by height only.
  TParagraph* found = nullptr;
  int32_t pos = -1;
  EXPECT_TRUE(d.engine.GetParAtXY(q.x, q.y + 2, found, pos, false, false));
  EXPECT_EQ(found, other);
  EXPECT_EQ(pos, 1);
}

// A line that a new layout moved to the next page is found there, before
// the paint pages are built again.
TEST(HitTestCases, ALineMovedToTheNextPageIsFoundThere) {
  HitDoc d(4, 10);
  TParagraph* head = d.Add(u"a");
  for (int i = 0; i < 2; ++i) d.Add(u"b");
  TParagraph* moving = d.Add(u"last on 1");
  for (int i = 0; i < 4; ++i) d.Add(u"c");
  d.Show(zqlayFullLayout);
  int32_t page = -1;
  int32_t x = 0;
  int32_t y = 0;
  ASSERT_TRUE(d.engine.GetXYPositionAtRTF(d.body, moving, 2, page, x, y, {zqCalcScrolling}));
  EXPECT_EQ(page, 0);
  head->Insert(0, u"xxxxxxxxxx", 0);  // one line more pushes it down
  head->prop.Include(paprMustInit);
  d.body->Reformat(0, -1, nullptr, nullptr);
  ASSERT_TRUE(d.engine.GetXYPositionAtRTF(d.body, moving, 2, page, x, y, {zqCalcScrolling}));
  EXPECT_EQ(page, 1);
  const Hit hit = HitAt(d.engine, x, y + 2);
  ASSERT_TRUE(hit.ok);
  EXPECT_EQ(hit.page, 1);
  EXPECT_EQ(hit.par, moving);
  EXPECT_EQ(hit.pos, 2);
}

namespace {
class RecordingEngine : public TZqRTFEngineEdit {
public:
  using TZqRTFEngineEdit::TZqRTFEngineEdit;
  void BroadcastMsg(int32_t Code, TObject* param) override {
    codes.push_back(Code);
    params.push_back(param);
  }
  std::vector<int32_t> codes;
  std::vector<TObject*> params;
};
}  // namespace

// An engine that shows one page hands a position on another page to the
// engine that shows that page alone.
TEST(HitTestCases, APositionOnAnotherPageGoesToItsOnePageEngine) {
  HitDoc d(4, 10);
  for (int i = 0; i < 4; ++i) d.Add(u"a");
  TParagraph* later = d.Add(u"on page 2");
  d.Show(zqlayFullLayout);
  ASSERT_EQ(d.Pages(), 2);
  d.engine._PaintPages.resize(1);  // page 1 alone
  d.engine.FDisplayOnlyOnePage = true;
  RecordingEngine other(nullptr);
  TZqVirtPage* second = d.body->PageList().Get(1);
  second->FOnePageRTFEngine = &other;
  EXPECT_EQ(d.engine.GetPageWithPar(later, 0), -1);
  EXPECT_TRUE(other.codes.empty());
  d.engine.FSwitchPathFocusIfNeeded = true;
  EXPECT_EQ(d.engine.GetPageWithPar(later, 0), -1);
  ASSERT_EQ(other.codes.size(), 1u);
  EXPECT_EQ(other.codes[0], zqnPageLookedUp);
  EXPECT_EQ(other.params[0], second);
  second->FOnePageRTFEngine = nullptr;
}

// A right-to-left row stands from the right: its first cell at the table's
// right edge, the same cells of a left-to-right row mirrored. A click and
// the moves to the cell on the left or right follow the cells as they
// stand on the page.
TEST(HitTestCases, RightToLeftRowsStandFromTheRight) {
  HitDoc d(10, 30);
  TParagraph* before = d.Add(u"x");
  TParagraph* table = d.AddTable(before, {{u"ab", u"cd", u"ef"}, {u"gh", u"ij", u"kl"}});
  d.Add(u"y");
  TParagraph* rtl = table->ChildPar();
  TParagraph* ltr = rtl->NextPar();
  rtl->prop.Include(paprRightToLeft);
  for (TParagraph* row : {rtl, ltr}) {
    row->ChildPar()->ASet(ZqAT_COLWIDTH, 600);            // 40 pixels
    row->ChildPar()->NextPar()->ASet(ZqAT_COLWIDTH, 900);  // 60 pixels
  }
  d.Show(zqlayFullLayout);
  TZqVirtPage* page = d.body->PageList().Get(0);
  auto frameOf = [page](const TParagraph* par, uint32_t flags) {
    TZqVirtPageImageLineRef ref;
    for (int32_t i = 0; i < page->LineCount(); ++i) {
      page->GetLine(i, ref);
      if (ref.Par == par && ref.lineflags == flags) return ref;
    }
    ADD_FAILURE() << "no frame";
    return ref;
  };
  const TZqVirtPageImageLineRef tableLine = frameOf(table, 3);
  const int32_t left = tableLine.x;
  const int32_t right = tableLine.x + tableLine.w;
  std::vector<TParagraph*> rtlCells, ltrCells;
  for (TParagraph* c = rtl->ChildPar(); c != nullptr; c = c->NextPar()) rtlCells.push_back(c);
  for (TParagraph* c = ltr->ChildPar(); c != nullptr; c = c->NextPar()) ltrCells.push_back(c);
  ASSERT_EQ(rtlCells.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TZqVirtPageImageLineRef l = frameOf(ltrCells[i], 19);
    const TZqVirtPageImageLineRef r = frameOf(rtlCells[i], 19);
    EXPECT_EQ(r.w, l.w);
    EXPECT_EQ(r.x - left, right - (l.x + l.w));
    // The cell's text lies in its frame.
    const TZqVirtPageImageLineRef text = LineOf(page, rtlCells[i], 0);
    EXPECT_GE(text.x, r.x);
    EXPECT_LT(text.x, r.x + r.w);
  }
  EXPECT_EQ(frameOf(rtlCells[0], 19).x + 40, right);
  EXPECT_EQ(frameOf(rtlCells[2], 19).x, left);

  // A click in the right-hand cell of the row finds the first cell.
  const POINT origin = PointOf(d, rtlCells[0], 0);
  const TZqVirtPageImageLineRef text = LineOf(page, rtlCells[0], 0);
  const int32_t deskLeft = origin.x - text.x - text.txoff;
  const int32_t deskTop = origin.y - text.Y;
  const Hit hit = HitAt(d.engine, deskLeft + right - 5, deskTop + text.Y + 2);
  ASSERT_TRUE(hit.ok);
  EXPECT_EQ(hit.par, rtlCells[0]);

  // The cell on the left of the first is the second; in the row below,
  // left to right, the second is on the right of the first.
  struct Move {
    TParagraph* from;
    TZqMoveMode how;
    TParagraph* to;
  };
  const Move moves[] = {{rtlCells[0], zqmColumnLeft, rtlCells[1]},
                        {rtlCells[1], zqmColumnRight, rtlCells[0]},
                        {rtlCells[0], zqmColumnRight, nullptr},
                        {ltrCells[0], zqmColumnRight, ltrCells[1]},
                        {ltrCells[1], zqmColumnLeft, ltrCells[0]}};
  for (const Move& m : moves) {
    d.engine.Cursor()->MoveTo(m.from, 0, false, false);
    EXPECT_EQ(d.engine.c_move(m.how, false), m.to != nullptr);
    EXPECT_EQ(d.engine.Cursor()->active_paragraph, m.to != nullptr ? m.to : m.from);
  }
}
