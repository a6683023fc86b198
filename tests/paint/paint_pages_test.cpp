/*
 * Builds a paint engine's list of desk pages from hand-made layout pages and checks the entries,
 * then the messages and the keyboard code page of the same engine class. The page tests append
 * laid-out pages, set references, limits or callbacks, call InitializePaintPages and read
 * _PaintPages, where text pages are numbered from 1 and inserted or padding pages are 0. Settings
 * and references carry over from one call to the next within a test, so the order of steps
 * matters. The default formatter, the desk painting routine and the language provider are globals,
 * put back after use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataBlockFormatter.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/engine/engine_test_support.h"

namespace {

// Has no content: the tests tell these objects apart by address, and one test uses the type as a
// parameter of the wrong class.
struct PaintPagesObject : TObject {};

// A paint engine over its own document whose body has laid-out pages of
// 1440 by 2880 twips (96 by 192 pixels) with 360-twip margins. The pages
// are laid by hand, so no formatter may lay the body out again meanwhile.
class PaintPages : public ::testing::Test {
protected:
  PaintPages() {
    body = engine.Body();
    engine.FDisplayedText = body;
  }
  ~PaintPages() override { ZqDefaultBlockFormatter = savedFormatter; }
  // Appends to the pages already there. Sizes and margins are in twips, but the last printed
  // position is in units of 600 an inch, so 1200 is 2 inches and the top margin of 360 twips
  // corresponds to 150 units.
  void LayOut(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      TZqVirtPage* page = body->PageList().Add(std::make_unique<TZqVirtPage>(body));
      page->FPageWidth = 1440;
      page->FPageHeight = 2880;
      page->FPageMarginLeft = page->FPageMarginTop = 360;
      page->FPageMarginRight = page->FPageMarginBottom = 360;
      page->FXPixelsPerInch = page->FYPixelsPerInch = 600;
      page->FLastPrintedYPos = 1200;  // 2 inches
    }
  }
  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> numbers;
    for (const auto& p : engine._PaintPages) numbers.push_back(p.RTFPageNr);
    return numbers;
  }

  // Must stay above engine: members are initialised in the order of declaration, so the global
  // formatter is already gone when the engine and its body are made.
  TZqAbstractRTFDataBlockFormatter* savedFormatter = std::exchange(ZqDefaultBlockFormatter, nullptr);
  TZqRTFEnginePaint engine{nullptr};
  TZqRTFDataBlock* body = nullptr;
};

}  // namespace

TEST_F(PaintPages, ExternPagesAndWatermarksFindTheirPlaces) {
  LayOut(2);
  TObject* first[3];
  for (TObject*& object : first) {
    object = new PaintPagesObject;
    engine.ExternPageRefAdd(zqFirstPage, 0, 0, object, nullptr);
  }
  TObject* everywhere = new PaintPagesObject;
  engine.ExternPageRefAdd(zqAllRTFPages, 0, 1, nullptr, everywhere);
  TObject* second = new PaintPagesObject;
  engine.ExternPageRefAdd(zqAsPageX, 1, 2, nullptr, second);
  std::vector<int32_t> asked;
  // Packs both arguments into one number, each counted from 0. 41 means paint page 4 and text page
  // 1, which is the entry with RTFPageNr 2; the three inserted pages pass text page 0 because no
  // text page has been placed yet. The other arguments are left as they come.
  engine.FOnInitPage = [&](TObject*, TZqRTFEngineEdit*, int32_t paintpage, int32_t rtfpage,
                           TObject*&, TObject*&, TColor&, int32_t&, int32_t&, int32_t&, int32_t&,
                           int32_t&, int32_t&) { asked.push_back(paintpage * 10 + rtfpage); };

  EXPECT_EQ(engine.InitializePaintPages(), 5);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 0, 0, 1, 2}));
  // Equal Order: the list holds the newest first, and so do the pages.
  EXPECT_EQ(engine._PaintPages[0].ExternPageRef, first[2]);
  EXPECT_EQ(engine._PaintPages[1].ExternPageRef, first[1]);
  EXPECT_EQ(engine._PaintPages[2].ExternPageRef, first[0]);
  EXPECT_TRUE(engine._PaintPages[0].DontFreeExternPageRef);
  EXPECT_EQ(engine._PaintPages[0].WatermarkRef, nullptr);
  EXPECT_EQ(engine._PaintPages[3].WatermarkRef, everywhere);
  EXPECT_EQ(engine._PaintPages[4].WatermarkRef, second);  // the later match wins
  EXPECT_TRUE(engine._PaintPages[3].DontFreeWatermarkRef);
  // The last call asks about the page after the last one and ends the list.
  EXPECT_EQ(asked, (std::vector<int32_t>{0, 10, 20, 30, 41, 52}));

  // Sizes at 96 pixels per inch, text height from the laid-out page.
  const TZqRTFEnginePaintPages& page = engine._PaintPages[3];
  // 1440 twips are one inch, so 96 pixels; the margin of 360 twips gives 24. The text height of
  // 1200 units is 2 inches, or 192 pixels, and includes the top margin, while FTextHeight below
  // leaves it out: 1200 - 150 for each of the two pages.
  EXPECT_EQ(page.Width, 96);
  EXPECT_EQ(page.Height, 192);
  EXPECT_EQ(page.WidthTw, 1440);
  EXPECT_EQ(page.MarginTop, 24);
  EXPECT_EQ(page.RTFTextHeight, 192);
  EXPECT_EQ(engine.PaintPagesHeight(), 5 * 192);
  EXPECT_EQ(engine.FTextHeight, 2 * (1200 - 150));
  // The list is on the desk at once.
  EXPECT_GT(engine._PaintPages[4].Top, engine._PaintPages[3].Top);
  EXPECT_GT(engine.DeskHeight(), 0);

  // A rebuild hands the objects back to the references, which keep them.
  engine.InitializePaintPages();
  EXPECT_EQ(engine._PaintPages[0].ExternPageRef, first[2]);
}

TEST_F(PaintPages, CountsLimitsAndTheLastPage) {
  LayOut(2);
  // Two text pages exist, so three empty ones with number 0 are added behind them to reach five.
  engine.PageMinCount = 5;
  EXPECT_EQ(engine.InitializePaintPages(), 5);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 2, 0, 0, 0}));

  // Padding pages borrow a watermark for all pages; they do not own it
  // (ASan reports a second free otherwise).
  TObject* everywhere = new PaintPagesObject;
  TZqRTFExternPageRef* all = engine.ExternPageRefAdd(zqAllRTFPages, 0, 0, nullptr, everywhere);
  engine.InitializePaintPages();
  for (const auto& page : engine._PaintPages) {
    EXPECT_EQ(page.WatermarkRef, everywhere);
    EXPECT_TRUE(page.DontFreeWatermarkRef);
  }
  // The list still points at the watermark until the next rebuild; the borrowed mark on its pages
  // keeps that rebuild from freeing the object again.
  engine.ExternPageRefDelete(all);

  // The minimum is taken back first, so that the maximum alone decides. One page is then shown of
  // two and the overflow flag is set; a maximum of 0 further down means no limit and clears it
  // again.
  engine.PageMinCount = 0;
  engine.PageMaxCount = 1;
  EXPECT_EQ(engine.InitializePaintPages(), 1);
  EXPECT_TRUE(engine.PageOverflow);

  engine.PageMaxCount = 0;
  TObject* last = new PaintPagesObject;
  engine.ExternPageRefAdd(zqLastPage, 0, 0, last, nullptr);
  EXPECT_EQ(engine.InitializePaintPages(), 3);
  EXPECT_FALSE(engine.PageOverflow);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(engine._PaintPages[2].ExternPageRef, last);
}

TEST_F(PaintPages, SinglePageModeShowsOneRowOfColumns) {
  LayOut(4);
  engine.FSinglePageMode = true;
  engine.FPageColumns = 2;
  // Counts from 0, so 1 starts the row at page 2, and two columns show pages 2 and 3. The 9 below
  // is cut to 3, the last index of four pages, and written back; the row then holds only page 4
  // because nothing follows it.
  engine.FLastSetPageNumber = 1;
  EXPECT_EQ(engine.InitializePaintPages(), 2);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{2, 3}));
  engine.FLastSetPageNumber = 9;  // beyond the end: the last page
  EXPECT_EQ(engine.InitializePaintPages(), 1);
  EXPECT_EQ(Numbers(), std::vector<int32_t>{4});
  EXPECT_EQ(engine.FLastSetPageNumber, 3);
}

// In single-page mode a page number rebuilds the list around that page
// instead of scrolling; switching the mode repaints.
TEST_F(PaintPages, SinglePageModeNavigatesByRebuilding) {
  LayOut(3);
  std::vector<int32_t> heard;
  engine._OnBroadcastMsg = [&](TZqRTFEngineBasis*, int32_t& code, TObject*) {
    heard.push_back(code);
  };
  engine.SetSinglePageMode(true);
  // Counts the repaint message alone, since other messages may be heard as well.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), zqnRepaint), 1);
  heard.clear();
  engine.SetSinglePageMode(true);  // unchanged: nothing
  EXPECT_TRUE(heard.empty());
  // The page number counts from 0, so 2 shows the page numbered 3. The offset stays 0 because the
  // list now starts with that page.
  engine.SetPageNumber(2);
  EXPECT_EQ(engine.PageNumber(), 2);
  EXPECT_EQ(Numbers(), std::vector<int32_t>{3});
  EXPECT_EQ(engine.TopOffset(), 0);
  engine.SetPageNumber(-4);  // below the first: the first
  EXPECT_EQ(Numbers(), std::vector<int32_t>{1});
}

TEST_F(PaintPages, ApplicationObjectsOfPagesNotMadeAreFreed) {
  LayOut(1);
  int32_t handedOut = 0;
  engine.FOnInitPage = [&](TObject*, TZqRTFEngineEdit*, int32_t, int32_t rtfpage, TObject*&,
                           TObject*& watermark, TColor& color, int32_t&, int32_t&, int32_t&,
                           int32_t&, int32_t&, int32_t&) {
    watermark = new PaintPagesObject;  // ASan reports it if it leaks
    color = 0x123456;
    ++handedOut;
    (void)rtfpage;
  };
  EXPECT_EQ(engine.InitializePaintPages(), 1);
  // There are two calls for one page: the second asks about a page after the last, which is not
  // made. Its watermark has no page to belong to and the engine must free it, while the first now
  // belongs to page 0.
  EXPECT_EQ(handedOut, 2);
  EXPECT_FALSE(engine._PaintPages[0].DontFreeWatermarkRef);
  EXPECT_EQ(engine._PaintPages[0].Color, 0x123456);
}

TEST_F(PaintPages, MeasuringAnEditBoxPage) {
  engine.FEditBoxModes.Include(zqemLimitTextWidth);
  engine.ScreenPixelsPerInch = 96;
  std::vector<int32_t> heard;
  engine.FOnMeasureTextPage = [&](TZqRTFEngineBasis*, TZqMeasurePageParam* p) {
    heard.push_back(p->WidthTW);
  };
  struct MeasureCase {
    TZqAutoZoom autoZoom;
    int32_t window;
    int32_t width;
  };
  // At 96 pixels an inch 100 pixels are 1500 twips, and the page becomes 1486 wide. A window of 20
  // pixels, 300 twips, still gives 566, so the width does not follow a small window all the way
  // down. With zoom to width the values set below, 9999 and 700, must come back untouched.
  const MeasureCase cases[] = {
      {zqAutoZoomOff, 100, 1486}, {zqAutoZoomOff, 20, 566}, {zqAutoZoomWidth, 100, 9999}};
  for (const MeasureCase& c : cases) {
    engine.FAutoZoom = c.autoZoom;
    engine.FWindowWidth = c.window;
    TZqMeasurePageParam param;
    param.WidthTW = 9999;
    param.marginleft = 700;
    engine.BroadcastMsg(zqnMeasurePage, &param);
    EXPECT_EQ(param.WidthTW, c.width);
    EXPECT_EQ(param.changed, c.autoZoom == zqAutoZoomOff);
    EXPECT_EQ(param.InternalChanged, c.autoZoom == zqAutoZoomOff);
    EXPECT_EQ(param.marginleft, c.autoZoom == zqAutoZoomOff ? 0 : 700);
  }
  // The handler hears the width after the engine has changed it, and it is also called when
  // nothing was changed.
  EXPECT_EQ(heard, (std::vector<int32_t>{1486, 566, 9999}));

  PaintPagesObject stranger;
  EXPECT_THROW(engine.BroadcastMsg(zqnMeasurePage, &stranger), EInvalidCast);
}

namespace {
// The recorder is a plain function without captures, so it leaves its results in globals; the
// count is reset at the start of the test that uses it.
int32_t gPaintPagesPainted = 0;
TZqPaintDesktopModes gPaintPagesModes;
void PaintPagesRecordDesk(TZqRTFEnginePaint*, TCanvas*, int32_t, int32_t,
                          const TZqPaintDesktopModes& modes) {
  ++gPaintPagesPainted;
  gPaintPagesModes = modes;
}
}  // namespace

TEST_F(PaintPages, RepaintAndCancelledNotifications) {
  const TZqPaintDesktopRoutine previous = ZqPaintDesktopNow;
  ZqPaintDesktopNow = &PaintPagesRecordDesk;
  gPaintPagesPainted = 0;
  engine.BroadcastMsg(zqnRepaint, nullptr);
  EXPECT_EQ(gPaintPagesPainted, 0);  // never painted: no screen to paint on

  TBitmap screen;
  engine.FLastScreenCanvas = &screen.Canvas();
  engine.Repaint();
  EXPECT_EQ(gPaintPagesPainted, 1);
  EXPECT_TRUE(gPaintPagesModes.Contains(zqClearDoubleBuffer));

  std::vector<int32_t> heard;
  engine._OnBroadcastMsg = [&](TZqRTFEngineBasis*, int32_t& code, TObject*) {
    heard.push_back(code);
    // The code is passed by reference, and setting it to 0 cancels the message: the repaint that
    // follows is heard here but does not reach the desk routine.
    code = 0;
  };
  engine.BroadcastMsg(zqnRepaint, nullptr);
  EXPECT_EQ(gPaintPagesPainted, 1);

  // A new page size lays out even when the editor cancels it.
  engine_test::WithFormatter formatter;
  engine.BroadcastMsg(zqnPageSizeChanged, nullptr);
  EXPECT_FALSE(formatter.formatter.laidOut.empty());
  EXPECT_EQ(heard.front(), zqnRepaint);
  ZqPaintDesktopNow = previous;
}

TEST(PaintCodePageTest, KeyboardLanguageGivesCodePageAndCharset) {
  const TZqInputLanguageProvider previous = ZqInputLanguageProvider;
  TZqRTFEnginePaint engine(nullptr);
  struct LanguageCase {
    const char* language;
    int32_t codePage;
    int32_t charset;
  };
  // The part after the dot does not matter, but the region can: zh_CN and zh_TW give different
  // code pages. A modifier counts too, as sr_RS@latin shows. Western, empty and "C" settings end
  // at 1252 with charset 0.
  const LanguageCase cases[] = {
      {"pl_PL.UTF-8", 1250, 238},
      {"ru_RU", 1251, 204},
      {"el_GR", 1253, 161},
      {"tr", 1254, 162},
      {"he_IL", 1255, 177},
      {"ar_EG", 1256, 178},
      {"lt_LT", 1257, 186},
      {"vi_VN", 1258, 163},
      {"th_TH", 874, 222},
      {"ja_JP.eucJP", 932, 128},
      {"zh_CN", 936, 134},
      {"ko_KR", 949, 129},
      {"zh_TW.Big5", 950, 136},
      {"sr_RS@latin", 1250, 238},
      {"de_DE", 1252, 0},
      {"", 1252, 0},
      {"C", 1252, 0},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.language);
    const std::string language = c.language;
    // Captures a copy, because the provider stays installed after the local string of this round
    // is gone.
    ZqInputLanguageProvider = [language] { return language; };
    // Cleared so that the value checked below must come from this call and not from the round
    // before.
    engine._CodePage = 0;
    EXPECT_EQ(engine.UpdateCodePage(), c.codePage);
    EXPECT_EQ(engine._CodePage, c.codePage);
    EXPECT_EQ(engine._CharSet, c.charset);
  }
  // The provider still answers "C" from the last round, which gave 1252, so the Arabic result can
  // only come from the two switches set here.
  engine._ForcedArabicCharset = true;
  engine.Set_RTLSupport(true);
  engine.UpdateCodePage();
  EXPECT_EQ(engine._CodePage, 1256);
  EXPECT_EQ(engine._CharSet, 178);
  ZqInputLanguageProvider = previous;
}
