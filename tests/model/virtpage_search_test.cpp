/*
 * Checks the lookups on a virtual page: which line, table border, image or link lies at a point,
 * how much room is left beside images, and which paragraphs and objects the lines show. The
 * fixture places lines directly, without a layout, so the coordinates in the tests are exact. Line
 * results are indexes in the order of adding. A derived fixture adds images, and the last test
 * follows the callbacks made for runs of lines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "paragraph_test_support.h"
#include "platform/rtl/exceptions.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

namespace {

using paragraph_test::AddTable;
using paragraph_test::Document;

class PageSearch : public Document {
protected:
  PageSearch() {
    int32_t columnsY = 0;
    // At 96 dpi the page is 816 by 1056 pixels. The margins are 0, so text may start at the page's
    // corner.
    page.Init(0, 96, 96, 12240, 15840, 0, 0, 0, 0, columnsY, 1, 0, 0);
  }
  int32_t Line(TParagraph* par, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags = 0,
               int32_t lineNr = 0) {
    TZqVirtPageImageLineRef line;
    line.Par = par;
    line.lineflags = flags;
    line.x = x;
    line.Y = y;
    line.w = w;
    line.h = h;
    line.LineNr = static_cast<uint16_t>(lineNr);
    return page.AddLine(line, 0);
  }

  TZqVirtPage page{body};
};

TEST_F(PageSearch, FindLineXYHitsTextLinesAndNearLines) {
  TParagraph* a = AddTop(u"a");
  TParagraph* b = AddTop(u"b");
  Line(a, 10, 10, 100, 20);
  Line(b, 10, 30, 100, 20);
  Line(b, 10, 50, 100, 20, ZqLineFlagSkipInSearch);
  EXPECT_EQ(page.FindLineXY(50, 35, false), 1);
  EXPECT_EQ(page.FindLineXY(50, 5, false), -1);
  // A miss also tells where the point was: above the text this flag stays false, below the last
  // searchable line it turns true.
  EXPECT_FALSE(page._FindLineXYBelowText);
  EXPECT_EQ(page.FindLineXY(50, 10, false), 0);
  EXPECT_EQ(page.FindLineXY(150, 35, false), -1);
  EXPECT_EQ(page.FindLineXY(50, 60, false), -1);  // only a skipped line there
  EXPECT_TRUE(page._FindLineXYBelowText);
  // Ignoring x, a text line is met anywhere on its height; a point just
  // below the text finds the nearest line within 96 / 25 pixels.
  EXPECT_EQ(page.FindLineXY(500, 35, true), 1);
  EXPECT_EQ(page.FindLineXY(500, 53, true), 1);
  EXPECT_EQ(page.FindLineXY(500, 60, true), -1);
  // Lines of an inactive paragraph stay on the page but can no longer be hit.
  a->prop.Include(paprInActive);
  EXPECT_EQ(page.FindLineXY(50, 15, false), -1);
}

TEST_F(PageSearch, FindLineXYPrefersTextOverCellLines) {
  TParagraph* cell = AddTop(u"c");
  TParagraph* text = AddTop(u"t");
  // The cell line covers the text line and was added first. A point in both must give the text
  // line; the cell answers only where no text line lies.
  Line(cell, 0, 0, 200, 100, ZqLineFlagStructure | ZqLineFlagCountsAsText);
  Line(text, 10, 10, 100, 20);
  EXPECT_EQ(page.FindLineXY(20, 15, false), 1);
  EXPECT_EQ(page.FindLineXY(150, 80, false), 0);
}

TEST_F(PageSearch, FindTableBorderXYTolerancesFollowTheZoom) {
  TParagraph* table = AddTable(AddTop(u"x"), 2, 2);
  TParagraph* row0 = table->ChildPar();
  TParagraph* row1 = row0->NextPar();
  TParagraph* c00 = row0->ChildPar();
  TParagraph* c01 = c00->NextPar();
  TParagraph* c11 = row1->ChildPar()->NextPar();
  ASSERT_TRUE(c00->prop.Contains(paprIsTable));
  // The cells share their edges: x = 200 ends the first and starts the second, and x = 300 is the
  // right edge of the table.
  Line(c00, 100, 100, 100, 50, ZqLineFlagStructure);
  Line(c01, 200, 100, 100, 50, ZqLineFlagStructure);
  Line(c11, 200, 150, 100, 50, ZqLineFlagStructure);
  const TZqEditOptions all{zqTableResizing, zqTableColumnResizing, zqTableRowResizing};
  TZqFrameBorder border;
  // At 96 dpi and zoom 4 the tolerance is 2 (96 / 20 / 4 = 1.2, at least 2).
  EXPECT_EQ(page.FindTableBorderXY(302, 120, border, true, all, 4.0f), 1);
  EXPECT_EQ(border, (TZqFrameBorder{zqLineRight, zqIsTableBorder}));
  EXPECT_EQ(page.FindTableBorderXY(303, 120, border, true, all, 4.0f), -1);
  // A miss empties border, so a result of an earlier call cannot be taken for a new one.
  EXPECT_TRUE(border.Empty());
  EXPECT_EQ(page.FindTableBorderXY(305, 120, border, true, all, 1.0f), 1);  // 96 / 20 = 4.8 -> 5
  // Between two cells: a column border, not the table's.
  EXPECT_EQ(page.FindTableBorderXY(199, 120, border, true, all, 4.0f), 0);
  EXPECT_EQ(border, (TZqFrameBorder{zqLineRight}));
  // The same point fails once column resizing is missing from the options, as the edge between two
  // cells counts as a column border.
  EXPECT_EQ(page.FindTableBorderXY(199, 120, border, true, {zqTableResizing}, 4.0f), -1);
  // The left edge of the first cell, and outside it.
  EXPECT_EQ(page.FindTableBorderXY(99, 120, border, true, all, 4.0f), 0);
  EXPECT_EQ(border, (TZqFrameBorder{zqLineLeft, zqIsTableBorder}));
  EXPECT_EQ(page.FindTableBorderXY(95, 120, border, true, all, 4.0f), 0);
  // At 95 the point is 5 pixels left of the table, beyond the tolerance of 2. It is then reported
  // as the outer left border, without zqLineLeft.
  EXPECT_EQ(border, (TZqFrameBorder{zqIsTableOuterLeftBorder}));
  // A zoom of 0 counts as 1 instead of dividing by it.
  EXPECT_EQ(page.FindTableBorderXY(305, 120, border, true, all, 0.0f), 1);
}

TEST_F(PageSearch, FindTableBorderXYOnTableLines) {
  TParagraph* table = AddTable(AddTop(u"x"), 1, 1);
  Line(table, 100, 100, 300, 100, ZqLineFlagStructure);
  TZqFrameBorder border;
  // Here the line of the table itself answers, without options. It runs from 100 to 400, so 99 and
  // 402 lie within 2 pixels of an edge and 250 in the middle finds nothing.
  EXPECT_EQ(page.FindTableBorderXY(99, 150, border, false, {}, 4.0f), 0);
  EXPECT_EQ(border, (TZqFrameBorder{zqLineLeft, zqIsTableBorder}));
  EXPECT_EQ(page.FindTableBorderXY(402, 150, border, false, {}, 4.0f), 0);
  EXPECT_EQ(border, (TZqFrameBorder{zqLineRight, zqIsTableBorder}));
  EXPECT_EQ(page.FindTableBorderXY(250, 150, border, false, {}, 4.0f), -1);
}

class PageImages : public PageSearch {
protected:
  // Images are 50 by 50 pixels. The page owns the returned record, so the pointer must not be used
  // after FreeImages.
  TZqVirtPageImage* Place(TZqTextObj* obj, int32_t x, int32_t y, TZqVirtPageImageMode mode = {}) {
    int32_t nr = 0;
    return page.AddImage(nr, obj, x, y, 50, 50, mode);
  }
  std::unique_ptr<TZqTextObj> Object(bool underText) {
    auto obj = std::make_unique<TZqTextObj>();
    if (underText) obj->SetMode({zqobjObjectUnderText});
    return obj;
  }
};

TEST_F(PageImages, FindImageXYHitsTwoPixelsOutside) {
  auto obj = Object(false);
  TZqVirtPageImage* image = Place(obj.get(), 100, 100);
  const struct {
    int32_t x, y;
    bool hit;
  } rows[] = {{98, 120, true}, {97, 120, false}, {152, 120, true}, {153, 120, false},
              {120, 98, true}, {120, 97, false}, {120, 152, true}, {120, 153, false}};
  for (const auto& row : rows) {
    EXPECT_EQ(page.FindImageXY(row.x, row.y, tsIgnore), row.hit ? image : nullptr)
        << row.x << "," << row.y;
  }
  // An object listed as lately deleted must be skipped, because its image may still be on the
  // page.
  doc.LatelyDeletedObjects().push_back(obj.get());
  EXPECT_EQ(page.FindImageXY(120, 120, tsIgnore), nullptr);
  doc.LatelyDeletedObjects().clear();
  // An image placed as a character cannot be hit until it is also marked as moved.
  image->Mode.Include(zqImagePositionedAsChar);
  EXPECT_EQ(page.FindImageXY(120, 120, tsIgnore), nullptr);
  image->Mode.Include(zqAlreadyMoved);
  EXPECT_EQ(page.FindImageXY(120, 120, tsIgnore), image);
}

TEST_F(PageImages, ImagesUnderTheTextAnswerOnlyWhenAskedFor) {
  auto over = Object(false);
  auto under = Object(true);
  TZqVirtPageImage* overImage = Place(over.get(), 100, 100);
  TZqVirtPageImage* underImage = Place(under.get(), 120, 120);
  // The image under the text lies on top in placing order.
  EXPECT_EQ(page.FindImageXY(130, 130, tsTRUE), overImage);
  // The point 130,130 lies in both images. With tsTRUE the one over the text is returned, and the
  // one under it is remembered here for the caller.
  EXPECT_EQ(page._ImageUnderText, underImage);
  // At 165,165 there is only the image under the text, so tsTRUE finds nothing while tsIgnore
  // returns it.
  EXPECT_EQ(page.FindImageXY(165, 165, tsTRUE), nullptr);
  EXPECT_EQ(page.FindImageXY(165, 165, tsIgnore), underImage);
  EXPECT_EQ(page.FindImageXY(130, 130, tsFALSE), underImage);
  page.FreeImages();
  // The remembered image must be cleared with the others, or it would point to freed memory.
  EXPECT_EQ(page._ImageUnderText, nullptr);
}

TEST_F(PageImages, LinksBelongToTheirEngine) {
  // Links are matched by the address of their engine, so two distinct addresses are enough here.
  // Neither may be used as an engine object.
  auto* engineA = reinterpret_cast<TZqRTFEngineBasis*>(&doc);
  auto* engineB = reinterpret_cast<TZqRTFEngineBasis*>(&props);
  page.AddLinkRect(RECT{10, 10, 50, 50}, engineA, zqUserLink2);
  page.AddLinkRect(RECT{10, 10, 50, 50}, engineB, zqUserLink);
  // The kind has to match as well, unless the last argument is true. The point 50,50 is the far
  // corner of the link, so that edge belongs to it.
  EXPECT_EQ(page.FindLinkXY(50, 50, engineA, zqUserLink, false), nullptr);
  ASSERT_NE(page.FindLinkXY(50, 50, engineA, zqUserLink, true), nullptr);
  EXPECT_EQ(page.FindLinkXY(50, 50, engineA, zqUserLink2, false)->fEngine, engineA);
  TZqVirtPageImage* image = nullptr;
  TZqPageHoverRects* link = nullptr;
  EXPECT_TRUE(page.FindImageOrLink(engineB, 20, 20, image, link, tsIgnore));
  EXPECT_EQ(link->fEngine, engineB);
  page.FreeLinks(engineA, false);
  EXPECT_EQ(page.FindLinkXY(20, 20, engineA, zqUserLink, true), nullptr);
  EXPECT_NE(page.FindLinkXY(20, 20, engineB, zqUserLink, true), nullptr);
}

TEST_F(PageImages, RoomBesideWrappedImages) {
  // g = 96 / 25 = 3 pixels of distance to an image.
  Place(nullptr, 100, 100, {zqImgRightWrap});
  int32_t x = 0;
  int32_t until = 0;
  EXPECT_EQ(page.FindStartPos(0, x, 500, 110, 100, 20, until), zqFoundXY);
  // The image ends at 150 and the distance of 3 is added, so text starts at 153. There is room for
  // 100 pixels before 500.
  EXPECT_EQ(x, 153);
  EXPECT_EQ(until, -1);
  x = 0;
  EXPECT_EQ(page.FindStartPos(0, x, 500, 200, 100, 20, until), zqNoChange);  // below it
  x = 0;
  // From 153 a width of 100 would reach 253, beyond the limit of 240. The call then sets until to
  // 151, just below the image, where a new attempt can start.
  EXPECT_EQ(page.FindStartPos(0, x, 240, 110, 100, 20, until), zqNoSpaceAtAll);
  EXPECT_EQ(until, 151);
  x = 0;
  EXPECT_EQ(page.FindEndPos(x, 500, 110, 100, 20), zqFoundXY);
  // Text coming from the left has to stop 3 pixels before the image, at 97. Starting at 160, past
  // the image, x stays as it is.
  EXPECT_EQ(x, 97);
  x = 160;
  EXPECT_EQ(page.FindEndPos(x, 500, 110, 100, 20), zqFoundY);
  EXPECT_EQ(x, 160);

  // Text may not stand beside this image at all, so even ample width gives no space and until
  // points just below it.
  Place(nullptr, 300, 300, {zqImgNoWrap});
  x = 0;
  EXPECT_EQ(page.FindStartPos(0, x, 500, 310, 100, 20, until), zqNoSpaceAtAll);
  EXPECT_EQ(until, 351);
}

TEST_F(PageSearch, TextLineSearches) {
  TParagraph* a = AddTop(u"first");
  TParagraph* b = AddTop(u"second");
  TParagraph* table = AddTable(b, 1, 1);
  Line(table, 0, 5, 100, 10, ZqLineFlagStructure);
  Line(a, 0, 20, 100, 10, 0, 1);
  Line(b, 0, 40, 100, 10, 0, 0);
  Line(b, 0, 60, 100, 10, 0, 1);
  EXPECT_EQ(page.FindFirstTextLine(), 1);
  TParagraph* par = nullptr;
  int32_t lin = -1;
  EXPECT_TRUE(page.FindFirstTextLine(par, lin));
  EXPECT_EQ(par, a);
  EXPECT_EQ(lin, 1);
  EXPECT_EQ(page.FindLastTextLine(), 3);
  EXPECT_EQ(page.FindFirstTextParStart(false), b);
  int32_t startY = 0;
  EXPECT_EQ(page.FindParBeforeY(100, startY, false), b);
  EXPECT_EQ(startY, 40);
  // Above 30 there is only the continued paragraph, so no start is found and startY becomes -1.
  EXPECT_EQ(page.FindParBeforeY(30, startY, false), nullptr);
  EXPECT_EQ(startY, -1);
  EXPECT_EQ(page.FindPar(b), 2);

  page.ForgetParagraph(b);
  EXPECT_EQ(page.FindPar(b), -1);
  EXPECT_EQ(page.FindLastTextLine(), 1);
}

TEST_F(PageSearch, EmbeddedObjectsOfTheTextLines) {
  TParagraph* par = AddTop(u"ab");
  TZqTextObj* link = AddObject(par, zqobjHyperlink, u"Home");
  AddObject(par, zqobjHyperlink, u"Closing", {zqobjIsClosing});
  TZqTextObj* mark = AddObject(par, zqobjBookmark, u"home");
  // The paragraph needs a line spanning its characters, because the objects are looked up through
  // the text range of the lines.
  par->Lines.push_back(TLine{0, par->CharCount});
  Line(par, 0, 0, 100, 10);
  Line(par, 0, 20, 100, 10, ZqLineFlagSkipInSearch);  // counted once
  // The count also collects the objects that EmbeddedObjectGet then returns, so it has to be
  // called first. The closing hyperlink is left out.
  EXPECT_EQ(page.EmbeddedObjectCount({zqobjHyperlink, zqobjBookmark}, u""), 2);
  EXPECT_EQ(page.EmbeddedObjectGet(0), link);
  EXPECT_EQ(page.EmbeddedObjectGet(1), mark);
  EXPECT_EQ(page.EmbeddedObjectGet(2), nullptr);
  // Names are compared without regard to case.
  EXPECT_EQ(page.EmbeddedObjectCount({zqobjBookmark}, u"HOME"), 1);
  EXPECT_EQ(page.EmbeddedObjectCount({zqobjHyperlink}, u"Other"), 0);
}

TEST_F(PageSearch, LineCallbackGroupsRunsAndAlwaysCloses) {
  TParagraph* a = AddTop(u"a");
  TParagraph* b = AddTop(u"b");
  TParagraph* c = AddTop(u"c");
  Line(a, 0, 0, 100, 10);
  Line(a, 0, 10, 80, 10, 0, 1);
  Line(b, 0, 20, 120, 10);
  Line(c, 0, 30, 100, 10);
  struct Seen {
    TParagraph* first;
    TParagraph* par;
    bool end;
    RECT unionRect;
  };
  std::vector<Seen> seen;
  const TZqVirtPagePaintEvent record = [&](TObject*, TZqRTFEngineBasis*,
                                           TZqVirtPagePaintParam* param, bool end) {
    seen.push_back({param->FirstPar(), param->Par(), end, param->UnionRect()});
    // The run of a goes on over b; it wants a closing call.
    if (param->Par() == a) {
      // The handler steers the grouping through the parameter: the run is extended to b, and one
      // more call is ordered to close it.
      param->FUseUntilIncludingPar = b;
      param->FCallAgainToClose = true;
    }
  };
  page.LineCallback(record, nullptr, nullptr, false, nullptr, 1, 5, 100, false);
  // Two lines of a, one each of b and c, and the closing call make five.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[2].first, a);  // b joins the run of a
  EXPECT_EQ(seen[2].par, b);
  // The rectangle joins the lines of a and b, shifted by 5 and 100: the widest is 120, so right is
  // 125, and 30 pixels of height give a bottom of 130.
  EXPECT_EQ(seen[2].unionRect.left, 5);
  EXPECT_EQ(seen[2].unionRect.top, 100);
  EXPECT_EQ(seen[2].unionRect.right, 125);
  EXPECT_EQ(seen[2].unionRect.bottom, 130);
  EXPECT_EQ(seen[3].first, c);  // the run closed with b
  EXPECT_TRUE(seen[4].end);
  // The closing call comes after the last line, not directly after b, yet it still names a as the
  // first paragraph.
  EXPECT_EQ(seen[4].first, a);

  seen.clear();
  const TZqVirtPagePaintEvent failing = [&](TObject* sender, TZqRTFEngineBasis* engine,
                                            TZqVirtPagePaintParam* param, bool end) {
    record(sender, engine, param, end);
    // The call is recorded before it fails. The closing call must follow even though the exception
    // goes on to the caller, so that whatever the handler opened is closed.
    if (param->Par() == b && !end) throw Exception("paint failed");
  };
  EXPECT_THROW(page.LineCallback(failing, nullptr, nullptr, false, nullptr, 1, 0, 0, false),
               Exception);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.back().end);

  seen.clear();
  page.LineCallback(record, nullptr, nullptr, false, nullptr, 1, 0, 0, true);  // cells only
  EXPECT_TRUE(seen.empty());
}

}  // namespace
