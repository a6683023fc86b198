/*
 * Checks how the edit layer lays pages out on a scrollable desk and what it does with the result:
 * zoom, gaps, scrolling, page lookup and page number texts, up to the release of page data. The
 * arrangement tests put unplaced pages into _PaintPages, set layout, window and zoom fields and
 * call ReorderPaintPages, which writes back rectangles, zoom and desk size. The scrolling and
 * navigation tests set desk size and rectangles directly, so no arrangement has to run first.
 * Notification codes gather in one vector of the fixture, which a test clears before it checks a
 * new step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/engine/engine_test_support.h"

namespace {

// Twips of a pixel count at the screen resolution of the tests (96).
constexpr int32_t DeskTw(int32_t px) { return px * 15; }

// Builds a page that has a size but no place yet; the arrangement fills in the rectangle. Margins
// and text height default to zero, so a test names them only where the view mode cuts them off.
TZqRTFEnginePaintPages DeskPage(int32_t w, int32_t h, int32_t ml = 0, int32_t mt = 0,
                                int32_t mr = 0, int32_t mb = 0, int32_t textHeight = 0) {
  TZqRTFEnginePaintPages page;
  page.Width = w;
  page.Height = h;
  page.MarginLeft = ml;
  page.MarginTop = mt;
  page.MarginRight = mr;
  page.MarginBottom = mb;
  page.RTFTextHeight = textHeight;
  page.RTFPageNr = 1;
  return page;
}

// Edges of a placed page in desk pixels. The defaulted comparison lets a whole arrangement be
// checked as one vector.
struct DeskRect {
  int32_t l, t, r, b;
  bool operator==(const DeskRect&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints the edges when a comparison fails,
// instead of raw bytes.
void PrintTo(const DeskRect& r, std::ostream* os) {
  *os << "{" << r.l << "," << r.t << "," << r.r << "," << r.b << "}";
}

// An edit layer showing its body, 10 pixels of desk margin and 20 of gap,
// that records the codes it hands to its editor.
class DeskEngine : public ::testing::Test {
protected:
  // Offsets and gaps are stored in twips, so 10 pixels go in as 150. The broadcast handler is
  // installed last; codes sent from then on are recorded in order.
  DeskEngine() {
    engine.FDisplayedText = engine.Body();
    engine.FXOffset = DeskTw(10);
    engine.FYOffset = DeskTw(10);
    engine.FXBetween = DeskTw(20);
    engine.FYBetween = DeskTw(20);
    engine._OnBroadcastMsg = [this](TZqRTFEngineBasis*, int32_t& code, TObject*) {
      codes.push_back(code);
    };
  }
  // Takes just the four edges from each page, so that expected values need not spell out the other
  // page fields.
  std::vector<DeskRect> Rects() const {
    std::vector<DeskRect> rects;
    for (const auto& p : engine._PaintPages) rects.push_back({p.Left, p.Top, p.Right, p.Bottom});
    return rects;
  }

  TZqRTFEngineEdit engine{nullptr};
  std::vector<int32_t> codes;
};

}  // namespace

// Without pages the old width of 500 must still be reset, the height has a floor of 20, and both
// notifications go out in a fixed order.
TEST_F(DeskEngine, EmptyListStillSendsItsNotifications) {
  // DeskTw multiplies by 15, which is 1440 twips per inch divided by 96; at another resolution the
  // pixel values below would not hold.
  ASSERT_EQ(ZqScreenResolution, 96);
  engine.FDeskWidth = 500;
  EXPECT_EQ(engine.ReorderPaintPages(), 20);
  EXPECT_EQ(engine.DeskWidth(), 0);
  EXPECT_EQ(engine.DeskHeight(), 20);
  EXPECT_EQ(codes, (std::vector<int32_t>{zqnPaintPagesReordered, zqnScrolledOrReordered}));
  // A locked focus keeps the visible-area notification back.
  codes.clear();
  // With the lock set in the document, the reordering itself is still announced, but the second
  // code is held back.
  engine.RTFData()->_LockFocusValues = true;
  engine.ReorderPaintPages();
  EXPECT_EQ(codes, (std::vector<int32_t>{zqnPaintPagesReordered}));
}

// One arrangement: settings and unplaced pages go in, rectangles, zoom and desk size are expected.
// Window size is in pixels, like the rectangles.
struct DeskArrangeCase {
  const char* name;
  TZqLayoutMode layout;
  TZqAutoZoom autoZoom;
  int32_t winW, winH;
  bool alternate;
  bool centre;
  std::vector<TZqRTFEnginePaintPages> pages;
  std::vector<DeskRect> rects;
  long double zoom;
  int32_t deskW, deskH;
};

// Outside the normal view, the expected desk height is the last bottom edge plus 30, the margin of
// 10 and the gap of 20. The desk width is the rightmost edge plus 10, except in the centred case,
// where it ends at the page.
TEST_F(DeskEngine, ArrangementOverLayoutsAndZooms) {
  const auto three = std::vector<TZqRTFEnginePaintPages>(3, DeskPage(100, 200));
  // Dual view: 440 less two margins and the gap leaves 400, so 200 a column and zoom 2; the first
  // page starts at 10 + 200 + 20 = 230. Narrow thumbnails: a height of 85 leaves 65 for a page of
  // 130, hence 0.5. Full page: 270 leaves 250 for 200, hence 1.25. Centred: (300 - 100) / 2 = 100.
  // Normal view: 200 less the left margin of 20 makes a width of 180, and text height 130 less the
  // top margin of 30 makes 100.
  const DeskArrangeCase cases[] = {
      {"dual view starts in the right column",
       zqDualPageView,
       zqAutoZoomOff,
       440,
       600,
       false,
       false,
       three,
       {{230, 10, 430, 410}, {10, 430, 210, 830}, {230, 430, 430, 830}},
       2.0L,
       440,
       860},
      {"dual view, alternate",
       zqDualPageView,
       zqAutoZoomOff,
       440,
       600,
       true,
       false,
       three,
       {{10, 10, 210, 410}, {230, 10, 430, 410}, {10, 430, 210, 830}},
       2.0L,
       440,
       860},
      {"thumbnails in a narrow window go one per row, fitted",
       zqThumbNailView,
       zqAutoZoomOff,
       100,
       85,
       false,
       false,
       std::vector<TZqRTFEnginePaintPages>(2, DeskPage(70, 130)),
       {{10, 10, 45, 75}, {10, 95, 45, 160}},
       0.5L,
       55,
       190},
      {"thumbnails that fit go three per row",
       zqThumbNailView,
       zqAutoZoomOff,
       400,
       300,
       false,
       false,
       std::vector<TZqRTFEnginePaintPages>(4, DeskPage(200, 400)),
       {{10, 10, 110, 210}, {130, 10, 230, 210}, {250, 10, 350, 210}, {10, 230, 110, 430}},
       0.5L,
       360,
       460},
      {"a tall thumbnail stays in its box",
       zqThumbNailView,
       zqAutoZoomOff,
       400,
       300,
       false,
       false,
       {DeskPage(100, 400)},
       {{10, 10, 110, 210}},
       1.0L,
       120,
       240},
      {"as many as possible: even the first page starts a new line",
       zqlayLayout,
       zqAutoZoomAsManyAsPossibleInRow,
       100,
       500,
       false,
       false,
       std::vector<TZqRTFEnginePaintPages>(2, DeskPage(150, 50)),
       {{10, 30, 160, 80}, {10, 100, 160, 150}},
       1.0L,
       170,
       180},
      {"centred, desk without a right margin",
       zqlayLayout,
       zqAutoZoomOff,
       300,
       500,
       false,
       true,
       {DeskPage(100, 200)},
       {{100, 10, 200, 210}},
       1.0L,
       200,
       240},
      {"normal view: body text without margins, stacked",
       zqlayNormal,
       zqAutoZoomOff,
       0,
       0,
       false,
       false,
       std::vector<TZqRTFEnginePaintPages>(2, DeskPage(200, 300, 20, 30, 20, 30, 130)),
       {{10, 0, 190, 100}, {10, 100, 190, 200}},
       1.0L,
       200,
       240},
      {"width zoom over two columns",
       zqlayFullLayout,
       zqAutoZoomWidth,
       630,
       500,
       false,
       false,
       std::vector<TZqRTFEnginePaintPages>(2, DeskPage(100, 100)),
       {{10, 10, 260, 260}, {280, 10, 530, 260}},
       2.5L,
       540,
       290},
      {"the column count follows the window",
       zqlayFullLayout,
       zqAutoZoomAdjustColumnCount,
       400,
       500,
       false,
       false,
       std::vector<TZqRTFEnginePaintPages>(3, DeskPage(100, 100)),
       {{10, 10, 110, 110}, {130, 10, 230, 110}, {250, 10, 350, 110}},
       1.0L,
       360,
       140},
      {"full page: the height decides",
       zqlayFullLayout,
       zqAutoZoomFullPage,
       300,
       270,
       false,
       false,
       std::vector<TZqRTFEnginePaintPages>(2, DeskPage(100, 200)),
       {{10, 10, 135, 260}, {10, 280, 135, 530}},
       1.25L,
       145,
       560},
      {"horizontal tiles never start a new row",
       zqlayLayout,
       zqAutoZoomHorizontalTiles,
       150,
       500,
       false,
       false,
       std::vector<TZqRTFEnginePaintPages>(3, DeskPage(100, 50)),
       {{10, 10, 110, 60}, {130, 10, 230, 60}, {250, 10, 350, 60}},
       1.0L,
       360,
       90},
      {"shrunken: whole width, without top and bottom margins",
       zqlayShrunkenLayout,
       zqAutoZoomOff,
       0,
       0,
       false,
       false,
       std::vector<TZqRTFEnginePaintPages>(2, DeskPage(200, 300, 20, 30, 20, 30, 130)),
       {{10, 10, 210, 250}, {10, 270, 210, 510}},
       1.0L,
       220,
       540},
  };
  for (const DeskArrangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine is shared by the cases, so each setting that varies is written again for each
    // one; a leftover would shape the next arrangement.
    engine.FLayoutMode = c.layout;
    engine.FAutoZoom = c.autoZoom;
    engine.FWindowWidth = c.winW;
    engine.FWindowHeight = c.winH;
    // The column count is input for the width zoom. For zqAutoZoomAdjustColumnCount it is also
    // output: it starts at 1 and must come back as 3.
    engine.FPageColumns = c.autoZoom == zqAutoZoomWidth ? 2 : 1;
    // The box a thumbnail has to fit, 100 by 200 pixels. A page of 200 by 400 is halved to fill
    // it, while one of 100 by 400 keeps zoom 1 and has its rectangle cut to a height of 200.
    engine.FThumbWidth = DeskTw(100);
    engine.FThumbHeight = DeskTw(200);
    engine.SetDualPageViewAlternate(c.alternate);
    TZqViewOptions options;
    if (c.centre) options.Include(zqCenterPaintPages);
    engine.SetViewOptions(options);
    // A fresh copy of unplaced pages, so no rectangle from the previous case can pass for a
    // result.
    engine._PaintPages = c.pages;
    const int32_t deskH = engine.ReorderPaintPages();
    EXPECT_EQ(Rects(), c.rects);
    // The zoom is a computed long double, so it is compared with a tolerance instead of exactly.
    EXPECT_NEAR(static_cast<double>(engine.CurrentZooming()), static_cast<double>(c.zoom), 1e-9);
    EXPECT_EQ(engine.DeskWidth(), c.deskW);
    EXPECT_EQ(deskH, c.deskH);
    if (c.autoZoom == zqAutoZoomAdjustColumnCount) {
      EXPECT_EQ(engine.FPageColumns, 3);
    }
  }
  // The normal view shows body pages without their margins.
  engine.FLayoutMode = zqlayNormal;
  // The loop leaves the settings of its last case behind; layout and zoom mode are therefore set
  // once more before this check.
  engine.FAutoZoom = zqAutoZoomOff;
  engine._PaintPages = {DeskPage(200, 300, 20, 30, 20, 30, 130)};
  engine.ReorderPaintPages();
  // The negative offsets equal the left and top margins: the content is shifted by them, so that
  // the text begins at the edge of the page's rectangle.
  EXPECT_EQ(engine._PaintPages[0].RTFXOff, -20);
  EXPECT_EQ(engine._PaintPages[0].RTFYOff, -30);
  // Text height 130 less the top margin of 30, the same 100 that the page's rectangle has in this
  // view.
  EXPECT_EQ(engine.GetPaintPageTextHeight(0), 100);
  const TZqRTFEnginePaintPagesModes& modes = engine._PaintPages[0].Modes;
  EXPECT_TRUE(modes.Contains(zqNoXMargins) && modes.Contains(zqNoYMargins) &&
              modes.Contains(zqUseTextHeight));
}

// In the full layout the option turns small gaps into 22, so 10 grows and 25 shrinks, while 40 is
// left alone. In the page gap layout 10 is raised to 19 and 25 stays.
TEST_F(DeskEngine, PageNumbersInTheGapWidenOrNarrowIt) {
  struct GapCase {
    TZqLayoutMode layout;
    bool option;
    int32_t gapPx;
    int32_t expected;
  };
  const GapCase cases[] = {
      {zqlayFullLayout, true, 25, 22},  // 22 to 31 also become 22
      {zqlayFullLayout, true, 10, 22},  {zqlayFullLayout, true, 40, 40},
      {zqlayFullLayout, false, 25, 25}, {zqlayPageGap, true, 10, 19},
      {zqlayPageGap, true, 25, 25},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.layout) + "/" + std::to_string(c.gapPx));
    engine.FLayoutMode = c.layout;
    // Both gap fields get the same number, so the expected value does not depend on which of them
    // a layout reads.
    engine.FYBetween = DeskTw(c.gapPx);
    engine.FYPageGapBetween = DeskTw(c.gapPx);
    engine.SetViewOptions(c.option ? TZqViewOptions{zqShowPageNRinGap} : TZqViewOptions{});
    engine._PaintPages =
        std::vector<TZqRTFEnginePaintPages>(2, DeskPage(100, 200, 0, 0, 0, 0, 150));
    engine.ReorderPaintPages();
    // Measured between the two rectangles, so it is the gap really used and not the stored
    // setting.
    EXPECT_EQ(engine._PaintPages[1].Top - engine._PaintPages[0].Bottom, c.expected);
  }
}

// The zoom event fires while the desk is being rebuilt, and its handler asks for another rebuild.
// The inner call must answer 0 and do nothing, or the two would call each other without end.
TEST_F(DeskEngine, ReentryFromTheZoomEventReturnsAtOnce) {
  engine.FLayoutMode = zqlayLayout;
  // A percentage: 200 makes the page of 100 into 200 pixels, which is the 200 in the height sum
  // below.
  engine.FZooming = 200;
  engine._PaintPages = {DeskPage(100, 100)};
  std::vector<int32_t> inner;
  // The inner result is kept, and the length of the vector also counts how often the event fired.
  engine.FOnChangeZooming = [&](TObject*) { inner.push_back(engine.ReorderPaintPages()); };
  const int32_t deskH = engine.ReorderPaintPages();
  EXPECT_EQ(inner, std::vector<int32_t>{0});  // the desk was being rebuilt
  EXPECT_EQ(deskH, 10 + 200 + 10 + 20);
  EXPECT_EQ(engine.CurrentZooming(), 2.0L);
  // Same zoom again: no event.
  engine.ReorderPaintPages();
  // Still one entry, so the second rebuild with an unchanged zoom raised no event.
  EXPECT_EQ(inner.size(), 1u);
}

TEST_F(DeskEngine, AccessorsOutsideTheListAnswerZero) {
  engine._PaintPages = {DeskPage(100, 200), DeskPage(100, 200)};
  // The second page gets values of its own, so an answer taken from the wrong page would show.
  engine._PaintPages[1].Top = 77;
  engine._PaintPages[1].WidthTw = 1500;
  EXPECT_EQ(engine.GetPaintPageTop(9), 77);  // beyond the last: the last
  // Only the upper side is held at the last page; a negative index gives 0, and the other
  // accessors give 0 beyond the end as well.
  EXPECT_EQ(engine.GetPaintPageTop(-1), 0);
  EXPECT_EQ(engine.GetPaintPageLeft(2), 0);
  EXPECT_EQ(engine.GetPaintPageHeight(-1), 0);
  // Starts at -1, so that the 0 after the call proves that the width was written and not merely
  // left alone.
  int32_t w = -1, h = -1;
  engine.GetPaintPageWH(5, w, h);
  EXPECT_EQ(w, 0);
  engine.GetPaintPageWH(1, w, h);
  // The width comes back in twips as stored in WidthTw, not as the page's 100 pixels.
  EXPECT_EQ(w, 1500);
  TZqRTFEnginePaintPages rec;
  // Any non-nil address will do: it is there to show that the call sets the pointer to nil, and it
  // is never dereferenced.
  TZqVirtPage* page = reinterpret_cast<TZqVirtPage*>(&rec);
  // Page 1 is not laid out: the record is copied, the page stays nil.
  EXPECT_FALSE(engine.GetPaintPage(1, rec, page));
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(rec.Top, 77);
  EXPECT_EQ(engine.GetPaintPageRTFPage(1), nullptr);
}

// =============================================================== scrolling

TEST_F(DeskEngine, ScrollingClampsVetoesAndNotifies) {
  // The window is higher than the desk, so the largest offset would be 100 - 300, below zero; it
  // is held at 0. The wish for 50 could not be met, which FScrolledOut records.
  engine.FDeskHeight = 100;
  engine.FWindowHeight = 300;
  engine.ScrollToY(50);
  EXPECT_EQ(engine.TopOffset(), 0);
  EXPECT_TRUE(engine.FScrolledOut);
  EXPECT_TRUE(codes.empty());  // the offset did not change

  // Now the limit is 1000 - 300 = 700, and the request for 900 is cut to it. With
  // zqInfiniteTextArea the limit falls away and 900 is taken as asked.
  engine.FDeskHeight = 1000;
  engine.ScrollToY(900);
  EXPECT_EQ(engine.TopOffset(), 700);
  EXPECT_TRUE(engine.FScrolledOut);
  engine.SetViewOptions(TZqViewOptions{zqInfiniteTextArea});
  engine.ScrollToY(900);
  EXPECT_EQ(engine.TopOffset(), 900);
  EXPECT_FALSE(engine.FScrolledOut);

  // Asking for the offset already in force must not send anything, or each redundant call would
  // cause updates.
  codes.clear();
  engine.ScrollToY(900);
  EXPECT_TRUE(codes.empty());

  std::vector<bool> horizontal;
  // The handler refuses both directions and notes which axis it was asked about.
  engine.FOnChangeScrollPosition = [&](TObject*, TZqRTFEngineEdit* e, bool horz, bool& ignore) {
    EXPECT_EQ(e, &engine);
    horizontal.push_back(horz);
    ignore = true;
  };
  engine.ScrollToY(400);
  EXPECT_EQ(engine.TopOffset(), 900);
  // The codes go out even though the handler kept the offset at 900, so a receiver cannot take
  // them as proof of a changed offset.
  EXPECT_EQ(codes, (std::vector<int32_t>{zqnScrolled, zqnScrolledOrReordered}));
  engine.FDeskWidth = 1000;
  engine.FWindowWidth = 100;
  engine.ScrollToX(2000);
  // The request would have been cut to 1000 - 100 = 900; it is 0 because of the veto, as the same
  // call without the handler shows next.
  EXPECT_EQ(engine.LeftOffset(), 0);
  EXPECT_EQ(horizontal, (std::vector<bool>{false, true}));
  engine.FOnChangeScrollPosition = nullptr;
  engine.ScrollToX(2000);
  EXPECT_EQ(engine.LeftOffset(), 900);
  // The option does not freeze the offset where it is: the next request sends it from 900 back to
  // 0.
  engine.FEditOptions.Include(zqNoHorzScrolling);
  engine.ScrollToX(500);
  EXPECT_EQ(engine.LeftOffset(), 0);
}

// The scroll position is counted without zoom and the offset with it: 100 at 1.5 gives 150 and
// reads back as 100. The desk is made high enough that no limit interferes.
TEST_F(DeskEngine, ScrollPositionRoundTripsAtAZoom) {
  engine.FDeskHeight = 10000;
  engine.FWindowHeight = 100;
  engine.FDesktopCurrentZoom = 1.5L;
  engine.SetScrollPosition(100);
  EXPECT_EQ(engine.TopOffset(), 150);
  EXPECT_EQ(engine.ScrollPosition(), 100);
  engine.SetScrollPosition(1);  // 1.5 rounds to 2, 2 / 1.5 back to 1
  EXPECT_EQ(engine.TopOffset(), 2);
  EXPECT_EQ(engine.ScrollPosition(), 1);
}

TEST_F(DeskEngine, PageNavigation) {
  // Four pages start at 0, 110, 220 and 330. They are placed by hand, so the numbers below do not
  // depend on any layout mode.
  for (int32_t i = 0; i < 4; ++i) {
    TZqRTFEnginePaintPages page = DeskPage(100, 100);
    page.Left = 0;
    page.Right = 100;
    page.Top = i * 110;
    page.Bottom = page.Top + 100;
    engine._PaintPages.push_back(page);
  }
  engine.FDeskHeight = 450;
  engine.FDeskWidth = 100;
  engine.FWindowWidth = 100;
  engine.FWindowHeight = 300;
  // With no page set before, the first visible one counts.
  EXPECT_EQ(engine.PageNumber(), 0);
  engine.FLastSetPageNumber = 2;
  // Page 2 starts at 220, inside the window of 300, and so beats page 0; page 3 starts at 330 and
  // does not.
  EXPECT_EQ(engine.PageNumber(), 2);  // the last set page wins among visible ones
  engine.FLastSetPageNumber = 3;
  EXPECT_EQ(engine.PageNumber(), 0);  // page 3 starts below the window

  engine.SetPageNumber(9);  // the last page
  EXPECT_EQ(engine.FLastSetPageNumber, 3);
  // Page 3 would need an offset of 330, but 450 - 300 = 150 is the limit. It is still the current
  // page, since it is visible from there and was the last one set.
  EXPECT_EQ(engine.TopOffset(), 150);  // clamped to the desk
  EXPECT_EQ(engine.PageNumber(), 3);

  // YBetween is subtracted with its stored number.
  engine.FYBetween = 72;
  engine.SetViewPage(2);
  // The result, 148, is just under the limit of 150, so the subtraction shows without being cut.
  EXPECT_EQ(engine.TopOffset(), 220 - 72);

  // Written straight into the field to get past the limit; no page is visible there, hence -1 and
  // a text height of 0.
  engine.F_TopOffset = 5000;
  EXPECT_EQ(engine.PageNumber(), -1);
  EXPECT_EQ(engine.PageTextHeightPix(), 0);

  // With several pages per row the view also goes sideways, less XOffset
  // taken with its stored number; a window as wide as the desk stays left.
  engine.FPageColumns = 2;
  engine.FDeskWidth = 1000;
  engine.FXOffset = 30;
  engine._PaintPages[1].Left = 500;
  engine._PaintPages[1].Right = 600;
  engine.SetPageNumber(1);
  // The page's left edge of 500 less the 30 stored in FXOffset.
  EXPECT_EQ(engine.LeftOffset(), 470);
  EXPECT_EQ(engine.TopOffset(), 110);
  engine.FWindowWidth = 1000;
  engine.SetPageNumber(0);
  EXPECT_EQ(engine.LeftOffset(), 0);
  EXPECT_EQ(engine.TopOffset(), 0);
}

// The switch in a field's source picks the number format; without one, the section's numbering
// mode applies, and an unknown section falls back to the document's default.
TEST_F(DeskEngine, PageNumberTexts) {
  TZqRTFDataCollectionBase* data = engine.RTFData();
  TZqRTFSectionProps* section = data->AddSectionProps();
  section->Setselect(TZqRTFSectionPropsSelect{zqsec_PageNumberingMode});
  section->SetPageNumberingMode(zqPageNumberRomanLowerCase);
  // The document's own mode has to be the default; otherwise the "vii" expected below would not
  // prove that it came from the section.
  ASSERT_EQ(data->Header().PageNumberingMode(), zqPageNumberDefault);
  const int32_t id = section->SectionID();
  TZqTextObj field;
  struct TextCase {
    const char16_t* name;
    const char16_t* source;
    int32_t number;
    int32_t section;
    const char16_t* expected;
  };
  // The case of the switch word sets the case of the result: ROMAN gives capitals, roman small
  // letters. After "z" the letters double, so 27 is "aa". Zero has no Roman form and gives an
  // empty text. The field name is matched without regard to case, as "nUmPaGeS" shows, and that
  // field ignores the section's small Roman numbering.
  const TextCase cases[] = {
      {u"Page", u"PAGE \\* ROMAN", 1994, 0, u"MCMXCIV"},
      {u"Page", u"PAGE \\* roman", 4, 0, u"iv"},
      {u"Page", u"PAGE \\* ArabicDash", 7, 0, u"- 7 -"},
      {u"Page", u"PAGE \\* alphabetic", 27, 0, u"aa"},
      {u"Page", u"PAGE \\* ALPHABETIC", 2, 0, u"B"},
      {u"Page", u"PAGE", 7, 0, u"7"},
      {u"Page", u"PAGE \\* ROMAN", 0, 0, u""},
      {u"Page", u"PAGE", 7, 0, u"7"},
      {u"Page", u"PAGE \\* ROMAN", 7, 99, u"VII"},  // an unknown section: the default
      {u"Page", u"", 7, id, u"vii"},
      {u"nUmPaGeS", u"", 7, id, u"7"},  // NumPages always reads the default section
  };
  for (const TextCase& c : cases) {
    // One field object serves the whole table, so name and source are both replaced each time, the
    // empty source included.
    field.SetName(c.name);
    field.SetSource(c.source);
    EXPECT_EQ(engine.PageNumberText(c.number, &field, 0, c.section), UnicodeString(c.expected))
        << std::string(c.source, c.source + std::char_traits<char16_t>::length(c.source));
  }
  // Looking up the unknown section 99 must not add it; the count stays at the one created above.
  EXPECT_EQ(data->SectionPropertyCount(), 1);  // no section was made on the way
}

TEST_F(DeskEngine, ResizingRemeasuresEveryParagraphOnce) {
  engine_test::WithFormatter formatter;
  // An engine without a document keeps the value itself. Zero stands for 100, and setting a value
  // must not create a document as a side effect.
  TZqRTFEngineEdit lone(nullptr);
  lone.SetResizing(0);
  EXPECT_EQ(lone.Resizing(), 100);
  lone.SetResizing(150);
  EXPECT_EQ(lone.Resizing(), 150);
  EXPECT_FALSE(lone.HasData());

  TZqRTFDataCollectionBase* data = engine.RTFData();
  TParagraph* par = engine.Body()->AppendNewPar(true);
  par->Insert(0, u"text", 0);
  // Cleared by hand, so that finding the flag again below can only be the work of SetResizing.
  par->prop.Exclude(paprMustInit);
  engine.SetResizing(150);
  // With a document the value lives in its parameters, and the engine reads it back from there.
  EXPECT_EQ(data->RTFEngineParams.Resizing, 150);
  EXPECT_EQ(engine.Resizing(), 150);
  EXPECT_TRUE(par->prop.Contains(paprMustInit));
  EXPECT_EQ(formatter.formatter.laidOut.size(), 1u);
  // The same value again changes nothing.
  engine.SetResizing(150);
  // Still one recorded layout: an unchanged value returns without measuring again, which would be
  // costly on a long document.
  EXPECT_EQ(formatter.formatter.laidOut.size(), 1u);
}

TEST_F(DeskEngine, RemovingTheDocumentFreesWhatPagesOwnWithoutTheEvent) {
  // Counts destructions, so the test can tell freed objects from those left alone.
  struct Owned : TObject {
    explicit Owned(int* count) : gone(count) {}
    ~Owned() override { ++*gone; }
    int* gone;
  };
  int gone = 0;
  // Lives on the stack and must not be deleted by the page; the flag set on the second page below
  // says so.
  Owned kept(&gone);
  engine._PaintPages.resize(2);
  // Handed over as a bare pointer: the page owns it, and removing the document has to free it.
  engine._PaintPages[0].WatermarkRef = new Owned(&gone);
  engine._PaintPages[1].ExternPageRef = &kept;
  engine._PaintPages[1].DontFreeExternPageRef = true;
  bool asked = false;
  // The event must stay silent on this path; the handler exists only to notice a call.
  engine.FBeforeDestroyPaintPage = [&](TObject*, TZqRTFEngineEdit*, TObject*&, TObject*&) {
    asked = true;
  };
  engine.RemoveRTFData();
  EXPECT_EQ(engine.PaintPageCount(), 0);
  // Exactly one: the watermark was freed and the external page was not. The stack object adds to
  // the count only after these checks, when the test ends.
  EXPECT_EQ(gone, 1);
  EXPECT_FALSE(asked);
}
