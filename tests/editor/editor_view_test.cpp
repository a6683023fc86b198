// The editor's view: zoom shortcuts and the view properties they set, the
// screen lock, painting with its hooks and the page hint, pages on other
// canvases, gestures and the mouse coming over the editor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/qt/screen.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqVirtPage.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// Text of the given number of pages, each ending with a page break.
std::string PagesRTF(int pages, int linesPerPage = 3) {
  // The paper is A4 in twips (11906 x 16838, 1440 to the inch) and \fs24 is 12 point, since RTF
  // counts font sizes in half points. Tests lean on this page size when they choose windows,
  // bitmaps and scroll offsets.
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs24 ";
  for (int p = 0; p < pages; ++p) {
    for (int l = 0; l < linesPerPage; ++l) {
      rtf += "Page " + std::to_string(p + 1) + " line " + std::to_string(l + 1) +
             " with some ordinary words.\\par ";
    }
    // The last page gets no break: a trailing \page would open one more, empty page, and the hint
    // test compares PageCount() with the number asked for.
    if (p + 1 < pages) rtf += "\\page ";
  }
  return rtf + "}";
}

// Counts the dark pixels in the half-open rectangle from x0, y0 up to but not including x1, y1.
// The rectangle is cut to the bitmap first, so bounds outside the image are allowed and an empty
// rectangle gives 0.
int InkPixels(TBitmap& image, int x0, int y0, int x1, int y1) {
  int ink = 0;
  for (int y = std::max(0, y0); y < std::min(image.Height(), y1); ++y) {
    const uint32_t* row = image.PixelRow(y);
    for (int x = std::max(0, x0); x < std::min(image.Width(), x1); ++x) {
      const TColor c = PixelToColor(row[x]);
      // Dark means a mean of the three colour bytes below 128. A pure red or blue pixel averages
      // 255 / 3 = 85 and counts as ink, while yellow averages 510 / 3 = 170 and does not.
      const int gray = ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3;
      ink += gray < 128;
    }
  }
  return ink;
}

// The right-most column of the image that holds ink (-1: none).
int RightmostInk(TBitmap& image) {
  // Tests one column at a time from the right, x to x + 1 being a single column, and stops at the
  // first with ink. A blank image is therefore read completely before -1 comes back.
  for (int x = image.Width() - 1; x >= 0; --x) {
    if (InkPixels(image, x, 0, x + 1, image.Height()) > 0) return x;
  }
  return -1;
}

// The fill matters to the callers: they expect an ink count of exactly 0 wherever nothing was
// painted, and read white as "left alone". The caller owns the bitmap.
std::unique_ptr<TBitmap> WhiteBitmap(int w, int h) {
  auto image = std::make_unique<TBitmap>(w, h, pf32bit);
  image->Canvas().Brush().SetStyle(bsSolid);
  image->Canvas().Brush().SetColor(clWhite);
  image->Canvas().FillRect(RECT{0, 0, w, h});
  return image;
}

// Shared by the tests of this group; gtest builds a new fixture, and so a new editor, for each
// test. Tests that compare several documents or options make further TLoggedEditor views of their
// own.
class EditorView : public ::testing::Test {
protected:
  // Loads the text into a visible editor and lets pending work finish before the test starts. The
  // ASSERT macros return from Show() only, so the calling test goes on after a failure here.
  // Clear() comes last and does not take the text away: the tests work on the loaded pages
  // afterwards.
  void Show(int pages, int width = 600, int height = 500) {
    editor.ShowAndSettle(width, height);
    ASSERT_TRUE(LoadRTF(editor, PagesRTF(pages)));
    ASSERT_TRUE(editor.CheckHasBody());
    Pump();
    editor.Clear();
  }
  TZqRTFEnginePaint* Engine() { return editor.Memo(); }
  TLoggedEditor editor;
};

// ============================================================ zoom shortcuts

// How the desk stands: every page's rectangle, the desk's size, the zoom
// and the offsets.
struct TDeskPicture {
  // One entry per painted page, holding left, top, right, bottom and RTF page number in that
  // order, as DeskOf() fills it.
  std::vector<std::vector<int32_t>> Pages;
  int32_t DeskWidth = 0;
  int32_t DeskHeight = 0;
  int32_t Zoom = 0;
  int32_t TopOffset = 0;
  int32_t LeftOffset = 0;
  // The defaulted comparison covers the fields one by one, so a field added here becomes part of
  // the test at once. The output operator below has to be extended by hand.
  bool operator==(const TDeskPicture&) const = default;
};

// gtest uses this operator to print both desks when EXPECT_EQ fails; it finds it because it stands
// in the same namespace as the type. Only the first and last page are written, so two desks that
// differ in a middle page alone compare unequal but print the same.
std::ostream& operator<<(std::ostream& out, const TDeskPicture& desk) {
  out << desk.Pages.size() << " pages, desk " << desk.DeskWidth << " x " << desk.DeskHeight
      << " at " << desk.Zoom << " %, offsets " << desk.LeftOffset << ", " << desk.TopOffset;
  if (!desk.Pages.empty()) {
    out << ", first page";
    for (int32_t v : desk.Pages.front()) out << " " << v;
    out << ", last page";
    for (int32_t v : desk.Pages.back()) out << " " << v;
  }
  return out;
}

// Takes a copy by value, so the picture stays as it was when the editor is scrolled or zoomed
// later.
TDeskPicture DeskOf(TZqCustomRtfEdit& editor) {
  TZqRTFEnginePaint* engine = editor.Memo();
  TDeskPicture desk;
  for (int32_t i = 0; i < engine->PaintPageCount(); ++i) {
    TZqRTFEnginePaintPages page;
    TZqVirtPage* formatted = nullptr;
    engine->GetPaintPage(i, page, formatted);
    desk.Pages.push_back({page.Left, page.Top, page.Right, page.Bottom, page.RTFPageNr});
  }
  desk.DeskWidth = engine->DeskWidth();
  desk.DeskHeight = engine->DeskHeight();
  // This is the editor's zoom in percent. The engine has a CurrentZooming() too, which is a
  // factor: the lock test expects 2.0 from it at 200 %.
  desk.Zoom = editor.CurrentZooming();
  desk.TopOffset = engine->TopOffset();
  desk.LeftOffset = engine->LeftOffset();
  return desk;
}

// Any change of zoom, from any zoom before, shows the pages around the
// cursor as a view opened at the new zoom and scrolled to the cursor shows
// them, and the view never lies beyond the pages.
TEST_F(EditorView, AfterAZoomChangeTheViewShowsTheCursorAsAViewOpenedAtThatZoom) {
  // Sixty pages of twenty lines keep the cursor's page far from both ends of the text, so the view
  // around it is not simply pushed against the start or the end of the desk.
  const std::string rtf = PagesRTF(60, 20);
  editor.ShowAndSettle(600, 500);
  ASSERT_TRUE(LoadRTF(editor, rtf));
  ASSERT_TRUE(editor.CheckHasBody());
  Pump();
  // The cursor on the 41st page, scrolled into view at 100 %.
  TZqRTFDataBlock* body = Engine()->Body();
  TParagraph* par = body->FirstPar();
  // Each line is a paragraph of its own, so 40 * 20 + 5 = 805 steps from the first one lead to the
  // sixth line of page 41. The check for a next paragraph ends the walk at the last one should the
  // text be shorter.
  for (int i = 0; i < 40 * 20 + 5 && par->NextPar() != nullptr; ++i) par = par->NextPar();
  auto showCursorAt = [&](TZqCustomRtfEdit& view, TParagraph* at) {
    view.Memo()->Cursor()->MoveTo(at, 3, false);
    view.Memo()->ShowCursor();
    Pump();
  };
  showCursorAt(editor, par);
  // Guards the premise of the test. At 96 dpi a page is about 1122 pixels high, so forty pages
  // above the cursor make roughly 44900; a smaller offset would mean that the cursor was not
  // scrolled into view.
  ASSERT_GT(Engine()->TopOffset(), 40000);

  struct Case {
    std::vector<int32_t> codes;  // the zoom items chosen one after the other
  };
  const Case cases[] = {
      {{500, 25}},         // the pane went grey
      {{25, 500}},         // back from columns of pages to a wide page
      {{200, 50}},         {{100, 75}},
      {{-13, 25}},         // page width, then columns
      {{-19, 100}},        // thumbnails, then a whole page
      {{500, -14}},        // full page
      {{25, -20, 200}},    // two pages side by side on the way
  };
  for (const Case& c : cases) {
    std::string name;
    for (int32_t code : c.codes) name += std::to_string(code) + " ";
    SCOPED_TRACE("zoom items " + name);
    // Each case starts from the same state: -12 gives 100 % without auto-zoom, and the cursor is
    // shown again because the case before left the view somewhere else.
    editor.SetZoomMode(-12);
    Pump();
    showCursorAt(editor, par);
    for (int32_t code : c.codes) {
      editor.SetZoomMode(code);
      Pump();
    }
    const TDeskPicture zoomed = DeskOf(editor);
    // The largest allowed offset is the desk's size less the window's. When the desk is smaller
    // than the window that difference is negative, and max() turns it into 0, so the view must
    // then stand at the start.
    EXPECT_LE(zoomed.TopOffset, std::max(0, zoomed.DeskHeight - Engine()->FWindowHeight));
    EXPECT_LE(zoomed.LeftOffset, std::max(0, zoomed.DeskWidth - Engine()->WindowWidth()));

    TLoggedEditor fresh;
    fresh.ShowAndSettle(600, 500);
    ASSERT_TRUE(LoadRTF(fresh, rtf));
    ASSERT_TRUE(fresh.CheckHasBody());
    Pump();
    // The new view gets the last code only. For {25, -20, 200} that is 200, so neither the columns
    // nor the dual pages passed on the way may leave a trace in the zoomed editor's desk.
    fresh.SetZoomMode(c.codes.back());
    Pump();
    // Opened at the desk's start, then scrolled to the cursor.
    fresh.Memo()->ScrollToY(0);
    fresh.Memo()->ScrollToX(0);
    TParagraph* freshPar = fresh.Memo()->Body()->FirstPar();
    // A paragraph pointer means nothing in another document, so both lists are walked in step
    // until the first reaches par. This relies on the same RTF giving the same list of paragraphs
    // in both editors.
    for (TParagraph* p = body->FirstPar(); p != par; p = p->NextPar()) freshPar = freshPar->NextPar();
    showCursorAt(fresh, freshPar);
    EXPECT_EQ(zoomed, DeskOf(fresh));
  }
}

// Code -25 zooms in and -26 zooms out, within 10 and 1000. Zooming in from between two steps goes
// to the next one, 95 to 100. Zooming out can pass the round value just below: 105 goes to 80 and
// not to 100, 210 to 150 and not to 200. A zoom of 5, already under the floor, is raised to 10.
TEST_F(EditorView, ZoomInAndOutStepByTheTable) {
  struct Case {
    int32_t code;
    int32_t from;
    int32_t to;
  };
  const Case cases[] = {
      {-25, 100, 120}, {-25, 95, 100},  {-25, 999, 1000}, {-25, 200, 220}, {-25, 1000, 1000},
      {-25, 10, 20},   {-26, 100, 80},  {-26, 105, 80},   {-26, 210, 150}, {-26, 10, 10},
      {-26, 5, 10},    {-26, 300, 250},
      // From 11 to 19 the step would reach 0: the floor of 10 holds.
      {-26, 15, 10},   {-26, 19, 10},
  };
  for (const Case& c : cases) {
    editor.SetZooming(c.from);
    // The auto-zoom is switched on before the step so that the Off expected below has to come from
    // SetZoomMode() itself.
    editor.SetAutoZoom(zqAutoZoomWidth);
    editor.SetZoomMode(c.code);
    EXPECT_EQ(editor.Zooming(), c.to) << c.code << " from " << c.from;
    EXPECT_EQ(editor.AutoZoom(), zqAutoZoomOff) << c.code << " from " << c.from;
  }
  // Column fitting stays on while zooming.
  editor.SetZooming(100);
  editor.SetAutoZoom(zqAutoZoomAdjustColumnCount);
  editor.SetZoomMode(-26);
  EXPECT_EQ(editor.Zooming(), 80);
  EXPECT_EQ(editor.AutoZoom(), zqAutoZoomAdjustColumnCount);
}

// Fitting columns takes several things at once: the column preset (-1), no word wrap, the full or
// shrunken layout, and a small zoom. The table has 40 and 50 fit while 60 does not. Where one
// condition is missing the zoom is still set, but auto-zoom ends up off.
TEST_F(EditorView, APositiveCodeFitsColumnsOnlyForSmallZoomsWithThePresets) {
  struct Case {
    bool wordWrap;
    TZqLayoutMode layout;
    int32_t preset;  // code setting the auto-zoom preset
    int32_t zoom;
    TZqAutoZoom expected;
    TZqLayoutMode expectedLayout;
  };
  const Case cases[] = {
      {false, zqlayFullLayout, -1, 40, zqAutoZoomAdjustColumnCount, zqlayFullLayout},
      {false, zqlayFullLayout, -1, 50, zqAutoZoomAdjustColumnCount, zqlayFullLayout},
      {false, zqlayFullLayout, -1, 60, zqAutoZoomOff, zqlayFullLayout},
      {false, zqlayShrunkenLayout, -1, 40, zqAutoZoomAdjustColumnCount, zqlayShrunkenLayout},
      {false, zqlayPageGap, -1, 40, zqAutoZoomOff, zqlayPageGap},
      {false, zqlayFullLayout, -2, 40, zqAutoZoomOff, zqlayFullLayout},
      {true, zqlayNormal, -1, 40, zqAutoZoomOff, zqlayNormal},
      // Dual pages and thumbnails give way to the full layout first.
      {false, zqDualPageView, -1, 40, zqAutoZoomAdjustColumnCount, zqlayFullLayout},
      {false, zqThumbNailView, -1, 90, zqAutoZoomOff, zqlayFullLayout},
  };
  for (const Case& c : cases) {
    // Code 0 puts both presets back to their defaults, so a -2 from an earlier case does not reach
    // the next one.
    editor.SetZoomMode(0);
    editor.SetZoomMode(c.preset);
    // The order counts, because the two properties change each other: a page layout switches word
    // wrap off, and switching word wrap on returns to the plain layout. Setting the wanted wrap
    // last gives the state the case names.
    editor.SetWordWrap(false);
    editor.SetLayoutMode(c.layout);
    editor.SetWordWrap(c.wordWrap);
    // The starting values, page width and 100 %, are not among the expected results, so a call
    // that did nothing would fail in every row.
    editor.SetAutoZoom(zqAutoZoomWidth);
    editor.SetZooming(100);
    editor.SetZoomMode(c.zoom);
    EXPECT_EQ(editor.Zooming(), c.zoom) << c.zoom;
    EXPECT_EQ(editor.AutoZoom(), c.expected) << c.zoom << " layout " << int(c.layout);
    EXPECT_EQ(editor.LayoutMode(), c.expectedLayout) << c.zoom;
  }
}

TEST_F(EditorView, LayoutCodesSetWrapLayoutColumnsAndZoom) {
  struct Case {
    int32_t code;
    bool wordWrap;
    TZqLayoutMode layout;
    TZqAutoZoom autoZoom;
    int32_t zoom;  // 0: unchanged (77)
  };
  // Presets: shrunken layout, column fitting.
  const Case cases[] = {
      {-10, false, zqlayShowManualPageBreaks, zqAutoZoomOff, 100},
      {-11, false, zqlayExtendedPageGap, zqAutoZoomOff, 100},
      {-12, false, zqlayShrunkenLayout, zqAutoZoomOff, 100},
      {-13, false, zqlayShrunkenLayout, zqAutoZoomWidth, 0},
      {-14, false, zqlayShrunkenLayout, zqAutoZoomFullPage, 0},
      {-15, false, zqDualPageView, zqAutoZoomFullPage, 0},
      {-16, false, zqDualPageView, zqAutoZoomWidth, 0},
      {-17, true, zqlayNormal, zqAutoZoomOff, 100},
      {-18, true, zqlayShowManualPageBreaks, zqAutoZoomOff, 100},
      {-19, false, zqThumbNailView, zqAutoZoomOff, 0},
      {-20, false, zqDualPageView, zqAutoZoomWidth, 0},
      {-21, false, zqlayFullLayout, zqAutoZoomWidth, 0},
      {-22, false, zqlayFullLayout, zqAutoZoomFullPage, 0},
      {-23, false, zqDualPageView, zqAutoZoomWidth, 0},
      {-24, false, zqDualPageView, zqAutoZoomFullPage, 0},
      {-27, false, zqlayPageGap, zqAutoZoomAdjustColumnCount, 0},
      {-7, false, zqlayPageGap, zqAutoZoomOff, 0},
      {-28, false, zqlayPageGap, zqAutoZoomOff, 0},
  };
  // The whole state is set anew for each code, since these codes change wrap, layout, auto-zoom,
  // columns and zoom together. The start values 3 columns and 77 % are ones no code in the table
  // sets, which makes "unchanged" visible.
  for (const Case& c : cases) {
    editor.SetZoomMode(0);
    editor.SetZoomMode(-4);
    editor.SetWordWrap(false);
    editor.SetLayoutMode(zqlayPageGap);
    editor.SetAutoZoom(zqAutoZoomOff);
    editor.SetColumns(3);
    editor.SetZooming(77);
    editor.SetZoomMode(c.code);
    EXPECT_EQ(editor.WordWrap(), c.wordWrap) << c.code;
    EXPECT_EQ(editor.LayoutMode(), c.layout) << c.code;
    EXPECT_EQ(editor.AutoZoom(), c.autoZoom) << c.code;
    EXPECT_EQ(editor.Zooming(), c.zoom == 0 ? 77 : c.zoom) << c.code;
    // The page gap codes -7, -27 and -28 leave the column count alone, even -27, which turns
    // column fitting on. The other codes in the table go back to one column.
    const bool untouched = c.code == -7 || c.code == -28 || c.code == -27;
    EXPECT_EQ(editor.Columns(), untouched ? 3 : 1) << c.code;
  }
  // -17 (layout of the preset) turns word wrap on, which leaves the page
  // layouts for the plain text layout; -13 keeps the dual pages.
  editor.SetZoomMode(-15);
  editor.SetZoomMode(-13);
  EXPECT_EQ(editor.LayoutMode(), zqDualPageView);
  editor.SetZoomMode(-15);
  EXPECT_EQ(editor.AutoZoom(), zqAutoZoomWidth);  // kept by -15
  // The mirrored case: -14 sets full page, and -16, which would choose page width from the off
  // state, must leave it.
  editor.SetZoomMode(-14);
  editor.SetZoomMode(-16);
  EXPECT_EQ(editor.AutoZoom(), zqAutoZoomFullPage);  // kept by -16
}

// Codes 0 to -4 store what later zoom codes will use and leave the view as it is: -1 and -2 switch
// the column fitting preset on and off, -3 and -4 choose the full or the shrunken layout, and 0
// restores column fitting and full layout.
TEST_F(EditorView, PresetCodesChangeOnlyThePresets) {
  editor.SetZoomMode(-2);
  editor.SetZoomMode(-4);
  EXPECT_EQ(editor.SetZoomMode_AutoZoom(), zqAutoZoomOff);
  EXPECT_EQ(editor.SetZoomMode_PageLayout(), zqlayShrunkenLayout);
  const TZqLayoutMode layout = editor.LayoutMode();
  const TZqAutoZoom autoZoom = editor.AutoZoom();
  editor.SetZoomMode(0);
  EXPECT_EQ(editor.SetZoomMode_AutoZoom(), zqAutoZoomAdjustColumnCount);
  EXPECT_EQ(editor.SetZoomMode_PageLayout(), zqlayFullLayout);
  EXPECT_EQ(editor.LayoutMode(), layout);
  EXPECT_EQ(editor.AutoZoom(), autoZoom);
  // After code 0 the preset is already column fitting, so -2 moves it away first; otherwise -1
  // could do nothing and still pass. The -4 before -3 serves the same purpose.
  editor.SetZoomMode(-2);
  editor.SetZoomMode(-1);
  EXPECT_EQ(editor.SetZoomMode_AutoZoom(), zqAutoZoomAdjustColumnCount);
  editor.SetZoomMode(-4);
  editor.SetZoomMode(-3);
  EXPECT_EQ(editor.SetZoomMode_PageLayout(), zqlayFullLayout);
}

TEST_F(EditorView, SetZoomReadsTheNumberBeforeThePercentSign) {
  struct Case {
    const char16_t* text;
    int32_t expected;
  };
  // The percent sign and blanks around the number are optional. Empty text, text with a letter in
  // it, zero, a negative number and 99999999999, which is beyond 32 bits, all end at the 100 set
  // before the call.
  const Case cases[] = {{u"150 %", 150}, {u"150", 150}, {u" 75%", 75},  {u"abc", 100},
                        {u"", 100},      {u"%", 100},   {u"0 %", 100},  {u"-20 %", 100},
                        {u"12a %", 100}, {u"99999999999", 100}};
  for (const Case& c : cases) {
    editor.SetZooming(100);
    editor.SetZoom(c.text);
    EXPECT_EQ(editor.Zooming(), c.expected) << Utf8Encode(c.text);
  }
}

TEST_F(EditorView, ViewPropertiesReportChangesOnlyWhenTheyChange) {
  int changes = 0;
  editor.OnChangeViewMode = [&](TObject*) { ++changes; };
  // This first call only brings the zoom to a known 100. Whether it reports depends on the zoom
  // before, so the counter is reset after it.
  editor.SetZooming(100);
  changes = 0;
  editor.SetZooming(100);
  EXPECT_EQ(changes, 0);
  editor.SetZooming(130);
  EXPECT_EQ(changes, 1);
  // Leaving column fitting leaves one column.
  editor.SetAutoZoom(zqAutoZoomAdjustColumnCount);
  // Written straight into the engine, so that the single column read below can only come from
  // leaving column fitting.
  editor.Memo()->FPageColumns = 4;
  editor.SetAutoZoom(zqAutoZoomOff);
  EXPECT_EQ(editor.Columns(), 1);
  // A page layout switches word wrap off; word wrap returns to the plain
  // layout.
  editor.SetWordWrap(true);
  editor.SetLayoutMode(zqlayFullLayout);
  EXPECT_FALSE(editor.WordWrap());
  editor.SetWordWrap(true);
  EXPECT_EQ(editor.LayoutMode(), zqlayNormal);
  // Columns are stored without a new layout.
  editor.Clear();
  editor._NoDelayedUpdate = true;
  editor.SetColumns(2);
  EXPECT_EQ(editor.Columns(), 2);
  EXPECT_TRUE(editor.After.empty());
}

TEST_F(EditorView, PageNumberBelowZeroShowsTheFirstPage) {
  Show(3);
  // Page numbers start at 0, so showing number 2 needs three pages on the desk.
  ASSERT_GE(Engine()->PaintPageCount(), 3);
  editor.SetPagenumber(2);
  EXPECT_EQ(editor.Pagenumber(), 2);
  editor.SetPagenumber(-5);
  EXPECT_EQ(editor.Pagenumber(), 0);
  EXPECT_EQ(editor.PageCount(), Engine()->PaintPageCount());
}

// ============================================================= screen lock

TEST_F(EditorView, NestedLocksRestoreAtTheOutermostUnlock) {
  Show(4);
  TZqRTFEnginePaint* engine = Engine();
  // The desk must reach 300 pixels beyond the window, or the scroll to 300 further down would be
  // cut short and the checks would compare the wrong offset.
  ASSERT_GT(engine->DeskHeight(), editor.ClientHeight() + 300);
  engine->ScrollToY(120);
  engine->ScrollToX(0);
  TZqRTFDataCursor* cursor = engine->Cursor();
  ASSERT_TRUE(cursor->SetSelPosLen(3, 4));

  // The outermost lock takes the state to come back to: offset 120 and the selection of 4
  // characters from 3. What the inner lock sees, and the changes made while locked, must not
  // replace it.
  editor.LockScreen(true, true);
  editor.LockScreen(false, false);  // inner: remembers nothing new
  EXPECT_EQ(editor.LockScreenDepth(), 2);
  EXPECT_TRUE(engine->FPaintState.Contains(zqLockPaint));
  engine->ScrollToY(300);
  cursor->SetSelPosLen(20, 0);

  // The inner unlock asks for restoring as well, yet only counts the depth down from 2 to 1. The
  // view stays at 300 and painting stays locked until the outer one.
  editor.UnLockScreen(true);
  EXPECT_EQ(editor.LockScreenDepth(), 1);
  EXPECT_EQ(engine->TopOffset(), 300);
  EXPECT_TRUE(engine->FPaintState.Contains(zqLockPaint));

  editor.UnLockScreen(true);
  EXPECT_EQ(editor.LockScreenDepth(), 0);
  EXPECT_EQ(engine->TopOffset(), 120);
  EXPECT_FALSE(engine->FPaintState.Contains(zqLockPaint));
  int32_t pos = 0, len = 0;
  ASSERT_TRUE(cursor->GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(len, 4);

  // Without restoring, the view stays where it went.
  editor.LockScreen(true, false);
  engine->ScrollToY(200);
  editor.UnLockScreen(false);
  EXPECT_EQ(engine->TopOffset(), 200);
}

TEST_F(EditorView, AnUnlockWithoutALockLeavesTheDepthAtZero) {
  Show(2);
  // If this took the depth to -1, the next lock would only bring it back to 0 and would not count
  // as the outermost.
  editor.UnLockScreen(true);
  EXPECT_EQ(editor.LockScreenDepth(), 0);
  // The next lock is an outermost one and remembers the view.
  Engine()->ScrollToY(50);
  // Both flags are false and the offset of 50 still returns: the scroll position is remembered
  // without them.
  editor.LockScreen(false, false);
  Engine()->ScrollToY(90);
  editor.UnLockScreen(true);
  EXPECT_EQ(Engine()->TopOffset(), 50);
  EXPECT_FALSE(Engine()->FPaintState.Contains(zqLockPaint));
}

TEST_F(EditorView, AnUnlockAtAnotherZoomGoesBackToTheSamePlaceOfTheText) {
  Show(4);
  TZqRTFEnginePaint* engine = Engine();
  editor.SetAutoZoom(zqAutoZoomOff);
  editor.SetZooming(100);
  // The new zoom reaches the engine with this update, so it has to run before scrolling; the
  // offsets below are pixels at the zoom then in force. Auto-zoom is off so that the zoom asked
  // for is the one used.
  editor.DispatchDelayedUpdate(2, 0);
  engine->ScrollToY(400);
  // ScrollPosition() names a place in the text that does not depend on the zoom, unlike
  // TopOffset(). The place at 400 pixels in 100 % lies at 800 in 200 %, and the small tolerances
  // below allow for rounding.
  const int32_t place = engine->ScrollPosition();
  editor.LockScreen(true, false);
  editor.SetZooming(200);
  editor.DispatchDelayedUpdate(2, 0);
  engine->ScrollToY(0);
  editor.UnLockScreen(true);
  ASSERT_NEAR(static_cast<double>(engine->CurrentZooming()), 2.0, 0.01);
  EXPECT_NEAR(engine->ScrollPosition(), place, 1);
  EXPECT_NEAR(engine->TopOffset(), 800, 2);
}

TEST_F(EditorView, ControlsOnTheEditorKeepTheirPlaceOnThePage) {
  Show(4);
  TWinControl child(nullptr);
  child.SetParent(&editor);
  child.SetBounds(10, 100, 20, 20);
  Engine()->ScrollToY(0);
  editor.LockScreen(true, false);
  // Scrolling from 0 to 60 moves the page up by 60 pixels, so the child goes from 100 to 100 - 60
  // = 40.
  Engine()->ScrollToY(60);
  editor.UnLockScreen(false);
  EXPECT_EQ(child.Top(), 40);  // moved up with the page
  EXPECT_EQ(child.Left(), 10);
  // The child is a local object and dies before the fixture's editor, so it is taken off the
  // editor while both still exist.
  child.SetParent(nullptr);
}

// ================================================================ painting

TEST_F(EditorView, OnPaintFiresOncePerPaintWithAndWithoutTheBuffer) {
  Show(2);
  int paints = 0;
  TBitmap* bufferSeen = nullptr;
  editor.OnPaint = [&](TObject*) {
    ++paints;
    // Noted inside the handler because the buffer is only current during the paint; afterwards
    // CurrentDoubleBuffer() is null again.
    bufferSeen = editor.CurrentDoubleBuffer();
  };
  editor.Repaint();
  EXPECT_EQ(paints, 1);
  EXPECT_NE(bufferSeen, nullptr);  // the handler draws into the buffer
  EXPECT_EQ(editor.CurrentDoubleBuffer(), nullptr);
  // A valid buffer is only copied: the paint fires the event itself.
  paints = 0;
  editor.Invalidate();
  editor.Update();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(bufferSeen, nullptr);
  // Straight onto the window. A transparent editor (its window made anew)
  // leaves the event to a buffer it does not use.
  editor.SetTransparent(true);
  // The window made anew has to be shown and given time to settle. The counter is reset only after
  // Pump(), since showing the window can paint it too.
  editor.Widget()->show();
  Pump();
  paints = 0;
  editor.Repaint();
  EXPECT_EQ(paints, 0);
  editor.SetTransparent(false);
  editor.Widget()->show();
  Pump();
  Engine()->_DontUseDoubleBuffer = true;
  paints = 0;
  editor.Repaint();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(bufferSeen, nullptr);
}

TEST_F(EditorView, TheMiddleButtonPointShowsWhileTheAutoScrollRuns) {
  Show(2);
  // The scroll state is set directly, without a mouse message, so only the drawing of the mark is
  // tested.
  editor.InMiddleButtonScroll = true;
  editor.MiddleButtonDownX = 200;
  editor.MiddleButtonDownY = 150;
  Engine()->SetDeskColor(clWhite);
  editor.Repaint();
  HDC dc = GetDC(&editor);
  ASSERT_NE(dc, nullptr);
  const COLORREF centre = GetPixel(dc, 200, 150);
  const COLORREF beside = GetPixel(dc, 200, 160);
  ReleaseDC(&editor, dc);
  EXPECT_EQ(centre & 0xFFFFFF, static_cast<COLORREF>(clBlack));
  EXPECT_NE(beside & 0xFFFFFF, static_cast<COLORREF>(clBlack));
  editor.InMiddleButtonScroll = false;
}

TEST_F(EditorView, TheBackgroundPictureLiesUnderTheDesk) {
  Show(1);
  TBitmap picture(10, 10, pf32bit);
  picture.Canvas().Brush().SetStyle(bsSolid);
  picture.Canvas().Brush().SetColor(clRed);
  picture.Canvas().FillRect(RECT{0, 0, 10, 10});
  // The editor keeps just a pointer to this local bitmap. It has to be cleared at the end of the
  // test, before the bitmap goes out of scope.
  editor._BackGroundImgRef = &picture;
  Engine()->SetDeskColor(clBlue);
  editor.Repaint();
  HDC dc = GetDC(&editor);
  ASSERT_NE(dc, nullptr);
  // Left of the page the desk is not cleared: the picture shows.
  const COLORREF c = GetPixel(dc, 2, editor.ClientHeight() - 2);
  ReleaseDC(&editor, dc);
  EXPECT_EQ(c & 0xFFFFFF, static_cast<COLORREF>(clRed));
  editor._BackGroundImgRef = nullptr;
}

TEST_F(EditorView, DeskBackgroundIsTheHandlersOrTheEngines) {
  Show(1);
  auto image = WhiteBitmap(40, 40);
  Engine()->FLayoutMode = zqlayFullLayout;
  Engine()->SetDeskColor(clGreen);
  editor.DoPaintDesktopBackground(&editor, &image->Canvas(), RECT{0, 0, 40, 40});
  EXPECT_EQ(PixelToColor(image->PixelRow(5)[5]) & 0xFFFFFF, clGreen);
  int calls = 0;
  editor.OnPaintDesktopBackground = [&](TObject*, TCanvas*, const RECT& r) {
    ++calls;
    EXPECT_EQ(r.right, 30);
  };
  // With a handler set, the engine's own background is left out: the handler paints nothing, so
  // this second bitmap stays white although the desk colour is still green. The smaller rectangle
  // shows that the handler gets the one passed in.
  auto other = WhiteBitmap(40, 40);
  editor.DoPaintDesktopBackground(&editor, &other->Canvas(), RECT{0, 0, 30, 30});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(PixelToColor(other->PixelRow(5)[5]) & 0xFFFFFF, clWhite);
}

struct HintSeen {
  int calls = 0;
  int32_t pageNr = 0;
  int32_t pageCount = 0;
  std::string text;
  bool ignore = false;
};

TEST_F(EditorView, ThePageHintNeedsTwoPagesOrTheHandlersWord) {
  struct Case {
    int pages;
    bool handlerShows;  // the handler clears Ignore
    bool drawn;
  };
  // The handler is called in all three cases and finds Ignore already set for a single page. It
  // can clear it, as in the second case, and the hint is then drawn with " 1 / 1 ".
  const Case cases[] = {{1, false, false}, {1, true, true}, {3, false, true}};
  for (const Case& c : cases) {
    TLoggedEditor view;
    view.ShowAndSettle(600, 500);
    ASSERT_TRUE(LoadRTF(view, PagesRTF(c.pages)));
    Pump();
    ASSERT_EQ(view.PageCount(), c.pages);
    HintSeen seen;
    view.OnPaintPageHint = [&](TObject*, TCanvas*, POINT topRight, int32_t nr, int32_t count,
                               UnicodeString& text, bool& ignore) {
      ++seen.calls;
      seen.pageNr = nr;
      seen.pageCount = count;
      seen.text = Utf8Encode(text);
      seen.ignore = ignore;
      EXPECT_EQ(topRight.x, view.ClientWidth());
      if (c.handlerShows) ignore = false;
    };
    auto image = WhiteBitmap(600, 500);
    view.PaintScrollPageHint(&image->Canvas());
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.pageNr, 1);
    EXPECT_EQ(seen.pageCount, c.pages);
    EXPECT_EQ(seen.text, " 1 / " + std::to_string(c.pages) + " ");
    EXPECT_EQ(seen.ignore, c.pages < 2);
    const RECT r = view.Memo()->_PageHintRect;
    // The rectangle doubles as the sign that a hint was drawn: its right edge stays 0 when the
    // hint is left out.
    EXPECT_EQ(r.right > 0, c.drawn) << c.pages;
    if (c.drawn) {
      EXPECT_EQ(r.right, view.Width() - 50);
      EXPECT_EQ(r.top, 10);
      // Yellow box, red frame.
      EXPECT_EQ(PixelToColor(image->PixelRow(r.top + 2)[r.left + 3]) & 0xFFFFFF, clYellow);
      EXPECT_EQ(PixelToColor(image->PixelRow(r.top)[r.left + 5]) & 0xFFFFFF, clRed);
      EXPECT_GT(InkPixels(*image, r.left, r.top, r.right, r.bottom), 10);
    }
  }
}

TEST_F(EditorView, ThumbDraggingPaintsTheHintIntoTheBuffer) {
  Show(3);
  editor.FInScrollTrackMode = true;
  editor.Repaint();
  const RECT r = Engine()->_PageHintRect;
  EXPECT_GT(r.right, 0);
  HDC dc = GetDC(&editor);
  const COLORREF c = GetPixel(dc, r.left + 3, r.top + 2);
  ReleaseDC(&editor, dc);
  EXPECT_EQ(c & 0xFFFFFF, static_cast<COLORREF>(clYellow));
  // The next paint after the drag clears it.
  editor.FInScrollTrackMode = false;
  editor.Repaint();
  EXPECT_EQ(Engine()->_PageHintRect.right, 0);
}

// ===================================================== pages on other canvases

TEST_F(EditorView, PaintPageOnCanvasChecksCanvasAndPage) {
  Show(2);
  auto image = WhiteBitmap(900, 1200);
  const TZqPaintModes modes{zqpShowSelection};
  // A try block is used because the message is checked too. ADD_FAILURE() is only reached when the
  // call returns without throwing.
  try {
    editor.PaintPageOnCanvas(0, 0, 0, 0, 0, nullptr, modes, 96, 96, -1, -1, {});
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Canvas may not be nil!");
  }
  // Pages count from 0, so with two pages both -1 and 2 are refused and 1 is the last valid one.
  // The refused calls come first because the same bitmap must still be blank after them.
  EXPECT_FALSE(editor.PaintPageOnCanvas(-1, 0, 0, 0, 0, &image->Canvas(), modes, 96, 96, -1, -1,
                                        {}));
  EXPECT_FALSE(editor.PaintPageOnCanvas(2, 0, 0, 0, 0, &image->Canvas(), modes, 96, 96, -1, -1,
                                        {}));
  EXPECT_EQ(InkPixels(*image, 0, 0, 900, 1200), 0);
  EXPECT_TRUE(editor.PaintPageOnCanvas(1, 0, 0, 0, 0, &image->Canvas(), modes, 96, 96, -1, -1,
                                       {}));
  EXPECT_GT(InkPixels(*image, 0, 0, 900, 1200), 100);
}

TEST_F(EditorView, PrintPageOnCanvasPaintsPagesThatExistAtTheAskedZoom) {
  Show(2);
  // At 96 dpi an A4 page is about 794 x 1123 pixels, so this bitmap also holds it at 200 %, about
  // 1587 x 2245.
  auto image = WhiteBitmap(1700, 2300);
  EXPECT_FALSE(editor.PrintPageOnCanvas(&image->Canvas(), RECT{0, 0, 800, 1100},
                                        editor.PageCount(), TPrintPageMode{}, 0));
  EXPECT_FALSE(editor.PrintPageOnCanvas(&image->Canvas(), RECT{0, 0, 800, 1100}, -1,
                                        TPrintPageMode{}, 0));
  EXPECT_EQ(InkPixels(*image, 0, 0, 1700, 2300), 0);
  ASSERT_TRUE(editor.PrintPageOnCanvas(&image->Canvas(), RECT{0, 0, 800, 1100}, 0,
                                       TPrintPageMode{}, 100));
  const int right100 = RightmostInk(*image);
  // RightmostInk() gives -1 for a blank page; this stops the test before the comparison of widths
  // would run on such a value.
  ASSERT_GT(right100, 50);
  auto zoomed = WhiteBitmap(1700, 2300);
  ASSERT_TRUE(editor.PrintPageOnCanvas(&zoomed->Canvas(), RECT{0, 0, 1600, 2200}, 0,
                                       TPrintPageMode{}, 200));
  const int right200 = RightmostInk(*zoomed);
  // Twice the size (a few pixels of glyph rounding).
  EXPECT_NEAR(right200, 2 * right100, 2 * right100 / 30);
}

TEST_F(EditorView, DrawPaintsTheTextAsAStripAndTellsItsBottom) {
  Show(2);
  auto image = WhiteBitmap(800, 400);
  const int32_t next = editor.Draw(&image->Canvas(), RECT{0, 0, 800, 60}, 0, 0, false);
  EXPECT_GT(InkPixels(*image, 0, 0, 800, 60), 20);
  EXPECT_EQ(InkPixels(*image, 0, 61, 800, 400), 0);
  EXPECT_GT(next, 0);  // more text follows
  // The strip's bottom in twips: within the 60 pixels asked for.
  EXPECT_GT(editor.PrintBottomPos(), 0);
  // Sixty pixels at 96 dpi are 60 * 1440 / 96 = 900 twips; the 15 on top are one pixel for
  // rounding.
  EXPECT_LE(editor.PrintBottomPos(), 60 * 1440 / 96 + 15);
}

TEST_F(EditorView, PaintToDrawsTheControlsImageAtThePoint) {
  Show(1);
  // The bitmap is 50 pixels larger each way, so the whole control fits when it is drawn from 50,
  // 50 on, and the strip above and left of it has to stay white.
  auto image = WhiteBitmap(editor.ClientWidth() + 50, editor.ClientHeight() + 50);
  Engine()->SetDeskColor(clBlue);
  editor.PaintTo(image->Canvas().Handle(), 50, 50);
  EXPECT_EQ(PixelToColor(image->PixelRow(10)[10]) & 0xFFFFFF, clWhite);
  EXPECT_GT(InkPixels(*image, 50, 50, image->Width(), image->Height()), 100);
}

TEST_F(EditorView, RefreshLaysOutAndPaintsUnlessLocked) {
  Show(2);
  int paints = 0;
  editor.OnPaint = [&](TObject*) { ++paints; };
  TParagraph* par = Engine()->Body()->FirstPar();
  par->Insert(0, u"more ", 0);
  // This flag marks the paragraph as waiting for layout and goes away once it is laid out, which
  // lets the test tell layout from painting. BeginUpdate() holds the layout back but not the
  // paint; LockScreen() does the reverse.
  par->prop.Include(paprMustInit);
  editor.BeginUpdate();
  editor.Refresh();
  EXPECT_TRUE(par->prop.Contains(paprMustInit));
  EXPECT_EQ(paints, 1);  // painted, not laid out
  editor.EndUpdate();
  // Lets the work held back by BeginUpdate() finish first. It may lay out and paint, so the
  // counter and the flag are both set again for the next part.
  Pump();
  paints = 0;
  par->prop.Include(paprMustInit);
  editor.LockScreen(false, false);
  editor.Refresh();
  EXPECT_FALSE(par->prop.Contains(paprMustInit));
  EXPECT_EQ(paints, 0);
  editor.UnLockScreen(false);
  editor.Refresh();
  EXPECT_EQ(paints, 1);
}

TEST_F(EditorView, TheFrameLineTakesScreenPositions) {
  Show(1);
  const POINT origin = editor.ClientToScreen(POINT{0, 0});
  // The line is given in screen coordinates and stored relative to the editor, so the origin is
  // taken off again and 40 remains. A horizontal line uses the y of the origin, a vertical one the
  // x.
  editor.FrameLine(zqHorzFrameLine, origin.y + 40);
  EXPECT_EQ(Engine()->FShowFrameLine, zqHorzFrameLine);
  EXPECT_EQ(Engine()->FShowFrameLinePos, 40);
  editor.FrameLine(zqVertFrameLine, origin.x + 70);
  EXPECT_EQ(Engine()->FShowFrameLinePos, 70);
  editor.FrameLine(zqNoFrameLine, origin.x + 70);
  EXPECT_EQ(Engine()->FShowFrameLine, zqNoFrameLine);
}

// ================================================================ gestures

TEST_F(EditorView, APinchZoomsByHalfTheFingerDistance) {
  Show(4);
  editor.SetAutoZoom(zqAutoZoomOff);
  editor.SetZooming(100);
  editor.DispatchDelayedUpdate(2, 0);
  Engine()->ScrollToY(200);
  bool handled = false;
  TGestureEventInfo g;
  g.GestureID = igiZoom;
  g.Flags = {gfBegin};
  g.Distance = 100;
  editor.DoGesture(g, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(editor.Zooming(), 100);
  g.Flags = {};
  g.Distance = 140;
  editor.DoGesture(g, handled);
  // Half the change in distance is added to the zoom: 100 + (140 - 100) / 2 = 120. Below, 20 gives
  // 100 - 40 = 60, and -200 would give -50, which the floor turns into 10. The offset grows with
  // the zoom, 200 * 1.2 = 240.
  EXPECT_EQ(editor.Zooming(), 120);
  ASSERT_NEAR(static_cast<double>(Engine()->CurrentZooming()), 1.2, 0.001);
  EXPECT_EQ(Engine()->TopOffset(), 240);  // the same place at the new zoom
  g.Distance = 20;  // fingers together: never below 10 %
  editor.DoGesture(g, handled);
  EXPECT_EQ(editor.Zooming(), 60);
  g.Distance = -200;
  editor.DoGesture(g, handled);
  EXPECT_EQ(editor.Zooming(), 10);
  // The closing event changes nothing, whatever distance it carries.
  g.Flags = {gfEnd};
  g.Distance = 900;
  editor.DoGesture(g, handled);
  EXPECT_EQ(editor.Zooming(), 10);
}

TEST_F(EditorView, APanScrollsUnlessScrollingIsOff) {
  struct Case {
    TZqEditOptions options;
    POINT to;
    int32_t top;
    int32_t left;
  };
  // The pan begins at 100, 100 with the view at 300 from the top and 0 from the left. The page
  // follows the finger, so moving 40 pixels up gives 340 and moving 40 to the left gives a left
  // offset of 40.
  const Case cases[] = {
      {{}, {100, 60}, 340, 0},
      {{}, {101, 99}, 300, 0},  // under 2 pixels: nothing
      {{}, {60, 60}, 340, 40},
      // The engine keeps a view without vertical scrolling at the top.
      {{zqNoVertScrolling}, {60, 60}, 0, 40},
      {{zqNoHorzScrolling}, {60, 60}, 340, 0},
  };
  // A new view for each case keeps the options and offsets of one from reaching the next. The
  // window is 400 wide, narrower than the page, so there is room to scroll sideways.
  for (const Case& c : cases) {
    TLoggedEditor view;
    view.ShowAndSettle(400, 300);
    ASSERT_TRUE(LoadRTF(view, PagesRTF(4)));
    Pump();
    view.SetEditOptions(c.options);
    view.Memo()->ScrollToY(300);
    bool handled = false;
    TGestureEventInfo g;
    g.GestureID = igiPan;
    g.Flags = {gfBegin};
    g.Location = {100, 100};
    view.DoGesture(g, handled);
    EXPECT_TRUE(handled);
    g.Flags = {};
    g.Location = c.to;
    view.DoGesture(g, handled);
    EXPECT_EQ(view.Memo()->TopOffset(), c.top);
    EXPECT_EQ(view.Memo()->LeftOffset(), c.left);
  }
}

TEST_F(EditorView, APanOnAPressedHandleMovesNothingAndItsEndLetsGo) {
  Show(4);
  Engine()->ScrollToY(300);
  // Only a pointer that is not null is needed here. It does not point to an object of this type,
  // so nothing may be read through it.
  TZqDynamicObject* handle = reinterpret_cast<TZqDynamicObject*>(&editor);  // never used
  Engine()->_HoverDynamicObjectPressed = handle;
  Engine()->_HoverDynamicObject = handle;
  bool handled = false;
  TGestureEventInfo g;
  g.GestureID = igiPan;
  g.Location = {100, 100};
  // The pan starts without gfBegin on purpose: a beginning pan looks for a handle itself, as the
  // end of this test shows, and would replace the one set above. Without a pressed handle the 60
  // pixels below would scroll the view.
  g.Flags = {};
  editor.DoGesture(g, handled);
  g.Location = {100, 40};
  editor.DoGesture(g, handled);
  EXPECT_EQ(Engine()->TopOffset(), 300);
  g.Flags = {gfEnd};
  editor.DoGesture(g, handled);
  EXPECT_EQ(Engine()->_HoverDynamicObjectPressed, nullptr);
  EXPECT_EQ(Engine()->_HoverDynamicObject, nullptr);
  // A pan that begins beside every handle takes none.
  g.Flags = {gfBegin};
  g.Location = {2, 2};
  editor.DoGesture(g, handled);
  EXPECT_EQ(Engine()->_HoverDynamicObjectPressed, nullptr);
}

TEST_F(EditorView, ATwoFingerTapSelectsTheWord) {
  Show(2);
  TParagraph* par = Engine()->Body()->FirstPar();
  ASSERT_NE(par, nullptr);  // "Page 1 line 1 with some ..."
  int32_t x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(editor.GetTextScreenRect(par, 15, x, y, w, h, true));  // in "with"
  bool handled = false;
  TGestureEventInfo g;
  g.GestureID = igiTwoFingerTap;
  g.Location = {x + 1, y + h / 2};
  editor.DoGesture(g, handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(Engine()->_SelectionBy2FingerTab);
  int32_t pos = 0, len = 0;
  ASSERT_TRUE(Engine()->Cursor()->GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 14);
  EXPECT_GE(len, 4);
  EXPECT_LE(len, 5);  // the word and its blank
}

TEST_F(EditorView, GestureOptionsAndStoredTouchProperties) {
  TInteractiveGestures gestures;
  TInteractiveGestureOptions options;
  editor.DoGetGestureOptions(gestures, options);
  EXPECT_TRUE(gestures.Contains(igPan));
  EXPECT_TRUE(gestures.Contains(igTwoFingerTap));
  EXPECT_FALSE(gestures.Contains(igRotate));
  EXPECT_EQ(options.Count(), 5);
  editor.SetEditOptions(TZqEditOptions{zqNoHorzScrolling});
  editor.DoGetGestureOptions(gestures, options);
  EXPECT_TRUE(gestures.Contains(igPan));
  // Panning is offered as long as one direction can still scroll and goes only when both are off.
  // The same set is passed again with igPan still in it, so the call has to take it out and not
  // merely add gestures.
  editor.SetEditOptions(TZqEditOptions{zqNoHorzScrolling, zqNoVertScrolling});
  editor.DoGetGestureOptions(gestures, options);
  EXPECT_FALSE(gestures.Contains(igPan));
  EXPECT_TRUE(gestures.Contains(igZoom));

  // The created set holds the two-finger tap: it is written.
  EXPECT_TRUE(editor.IsTouchPropertyStored(tpInteractiveGestures));
  EXPECT_FALSE(editor.IsTouchPropertyStored(tpInteractiveGestureOptions));
  editor.InteractiveGestures = {igZoom, igPan, igPressAndTap};
  // A touch property is stored when it differs from its default. These three gestures are the
  // default set, so nothing is written; taking igoPanGutter out of the options makes them differ.
  EXPECT_FALSE(editor.IsTouchPropertyStored(tpInteractiveGestures));
  editor.InteractiveGestureOptions.Exclude(igoPanGutter);
  EXPECT_TRUE(editor.IsTouchPropertyStored(tpInteractiveGestureOptions));
  EXPECT_TRUE(editor.IsTouchPropertyStored(tpTabletOptions));
}

// ============================================================ mouse enter

TEST_F(EditorView, TheBrushCursorShowsWhileTheMouseIsOver) {
  int enters = 0, leaves = 0;
  editor.OnMouseEnter = [&](TObject*) { ++enters; };
  editor.OnMouseLeave = [&](TObject*) { ++leaves; };
  editor.SetCursor(crIBeam);
  editor.Perform(CM_MOUSEENTER, 0, 0);
  editor.Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(editor.Cursor(), crIBeam);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);

  // The format brush is one state shared by the whole program, not part of the editor, so it has
  // to be reset at the end or later tests would start with the brush on.
  ZqFormatBrush().Mode = {zqBrushCharProp};
  editor.Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(editor.Cursor(), crZqBrush);
  editor.Perform(CM_MOUSEENTER, 0, 0);  // a second enter keeps the first cursor
  editor.Perform(CM_MOUSELEAVE, 0, 0);
  // If the second enter had remembered the cursor shown at that time, the brush itself would come
  // back here and not the crIBeam from before.
  EXPECT_EQ(editor.Cursor(), crIBeam);
  EXPECT_EQ(Screen().Cursor(), crDefault);
  EXPECT_EQ(enters, 3);
  EXPECT_EQ(leaves, 2);
  ZqFormatBrush() = TZqFormatBrushState{};
}

}  // namespace
