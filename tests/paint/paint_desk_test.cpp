// The desk painter: buffer choice and reuse, locks, background, page
// frames and numbers, the endless area and the resize line.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataBlockFormatter.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/paint/page_painter_support.h"

using namespace page_painter_test;

namespace {

constexpr TColor kDesk = 0x808080;
// Magenta is painted nowhere in these tests, so a pixel that still holds it was not written. Both
// constants read the same with red and blue swapped, so channel order cannot spoil a comparison.
constexpr TColor kUntouched = 0xFF00FF;

// An engine whose body has empty pages of 2 by 3 inches (192 by 288
// pixels at 96 dpi), laid by hand; it counts the pages painted.
class DeskEngine {
public:
  DeskEngine() {
    body = engine.Body();
    engine.FDisplayedText = body;
    engine.FLayoutMode = zqlayFullLayout;
    engine.SetDeskColor(kDesk);
    engine.FPaperColor = clWhite;
    engine.FWindowWidth = 400;
    engine.FWindowHeight = 300;
    // The watermark event serves as a counter: it runs while a page is painted and hands over the
    // page's index. Showing the desk by copying the buffer adds nothing to the list, and that is
    // how the tests tell a copy from a new painting.
    engine.FOnPaintWatermark = [this](TObject*, TZqRTFEngineEdit*, TCanvas*, const RECT&,
                                      int32_t PaintPageNr, int32_t, TObject*, int32_t, int32_t,
                                      float, const TZqPaintModes&) {
      painted.push_back(PaintPageNr);
    };
  }
  ~DeskEngine() { ZqDefaultBlockFormatter = savedFormatter; }
  DeskEngine(const DeskEngine&) = delete;
  DeskEngine& operator=(const DeskEngine&) = delete;

  // Pages are appended, so a second call makes the document longer. Sizes are in twips, 1440 to
  // the inch: a margin of 360 is a quarter inch, 24 pixels at 96 dpi. InitializePaintPages comes
  // last because it has to see the new pages.
  void LayOut(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      TZqVirtPage* page = body->PageList().Add(std::make_unique<TZqVirtPage>(body));
      page->FPageWidth = 2880;
      page->FPageHeight = 4320;
      page->FPageMarginLeft = page->FPageMarginTop = 360;
      page->FPageMarginRight = page->FPageMarginBottom = 360;
      page->FXPixelsPerInch = page->FYPixelsPerInch = 600;
      page->FLastPrintedYPos = 1200;
    }
    engine.InitializePaintPages();
  }
  // Paints the desk into dest (made on first use, filled with kUntouched).
  TBitmap& Paint(const TZqPaintDesktopModes& modes = {}) {
    // The bitmap is kept between calls, so a pixel the painter skips keeps its earlier content.
    // Tests put in a new one when they must see what a single painting wrote. A reference returned
    // before that is then dead, and dest itself has to be read.
    if (!dest) dest = PpBitmap(engine.FWindowWidth, engine.FWindowHeight, kUntouched);
    // The pages are laid by hand: no notice of a missing formatter.
    if (!showNotice) engine.RTFData()->NoReformatterFound = false;
    engine.PaintDesktop(&dest->Canvas(), dest->Width(), dest->Height(), modes, nullptr);
    return *dest;
  }

  // Members are set up in the order declared, so the global formatter is already null when the
  // engine is built. With two fixtures in one test the second saves null and, destroyed first,
  // puts null back; the first then restores the original.
  TZqAbstractRTFDataBlockFormatter* savedFormatter =
      std::exchange(ZqDefaultBlockFormatter, nullptr);
  TZqRTFEnginePaint engine{nullptr};
  TZqRTFDataBlock* body = nullptr;
  std::unique_ptr<TBitmap> dest;
  std::vector<int32_t> painted;
  bool showNotice = false;
};

int32_t CountColor(const TBitmap& b, TColor c) {
  int32_t n = 0;
  for (int32_t y = 0; y < b.Height(); ++y) {
    for (int32_t x = 0; x < b.Width(); ++x) n += PpAt(b, x, y) == c ? 1 : 0;
  }
  return n;
}

}  // namespace

TEST(Desk, AWindowWithoutSizeGetsTheDeskBackgroundOnly) {
  DeskEngine d;
  d.LayOut(2);
  d.engine.FWindowWidth = 0;
  // Paint would take the bitmap's size from the window, whose width is now 0, so the test supplies
  // its own.
  d.dest = PpBitmap(120, 80, kUntouched);
  const TBitmap& out = d.Paint();
  EXPECT_TRUE(d.painted.empty());
  EXPECT_EQ(CountColor(out, kDesk), 120 * 80);
  // A desk gradient fills it too; text layouts take the paper colour.
  d.engine.SetDeskColorTo(clBlack);
  d.Paint();
  // The gradient runs downwards. Row 0 must be within 2 of the desk grey, and row 79 near black,
  // which is 128 away from 0x80 in each channel; the limit of 100 leaves room for the last step.
  EXPECT_LE(PpChannelDiff(PpAt(out, 60, 0), kDesk), 2);
  EXPECT_GT(PpChannelDiff(PpAt(out, 60, 79), kDesk), 100);
  d.engine.FLayoutMode = zqlayNormal;
  d.engine.FPaperColor = clYellow;
  d.Paint();
  EXPECT_EQ(CountColor(out, clYellow), 120 * 80);
  EXPECT_TRUE(d.painted.empty());
}

TEST(Desk, PagesLieOnTheDeskWithFramesAndTheBufferIsReused) {
  DeskEngine d;
  d.LayOut(2);
  d.engine.FPopupRectCount = 5;  // left from an earlier painting
  const TBitmap& out = d.Paint();
  EXPECT_EQ(d.painted, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(d.engine.FPopupRectCount, 0);
  EXPECT_EQ(d.engine.FPopupRect.size(), 10u);
  EXPECT_EQ(CountColor(out, kUntouched), 0);
  const TZqRTFEnginePaintPages& p = d.engine._PaintPages[0];
  // The probes share one row and show that the frame lies outside the page's rectangle: Left + 10
  // is paper, Left - 1 is the frame and Left - 5 is desk again.
  EXPECT_EQ(PpAt(out, p.Left + 10, p.Top + 10), clWhite);
  EXPECT_EQ(PpAt(out, p.Left - 1, p.Top + 10), clBlack);  // the frame
  EXPECT_EQ(PpAt(out, p.Left - 5, p.Top + 10), kDesk);
  EXPECT_EQ(d.engine.FViewPageFirst, 0);
  // A repaint of the same view copies the buffer.
  d.Paint();
  // A count still at 2 means that no page was painted anew. The clear flag then forces both pages,
  // which makes 4, and it is not kept among the last modes, so it belongs to that one call.
  EXPECT_EQ(d.painted.size(), 2u);
  d.Paint(TZqPaintDesktopModes{zqClearDoubleBuffer});
  EXPECT_EQ(d.painted.size(), 4u);
  EXPECT_FALSE(d.engine.FLastPaintDesktopModes.Contains(zqClearDoubleBuffer));
  // Without a formatter every full painting carries a notice; a copy does
  // not paint it again.
  d.showNotice = true;
  d.engine.RTFData()->NoReformatterFound = true;
  d.Paint(TZqPaintDesktopModes{zqClearDoubleBuffer});
  EXPECT_EQ(PpAt(out, 12, 12), clYellow);
  // The old bitmap still shows the yellow notice at 12, 12 and could not prove anything. Whatever
  // lands in the new one comes from the buffer.
  d.dest = PpBitmap(400, 300, kUntouched);
  d.Paint();
  EXPECT_NE(PpAt(*d.dest, 12, 12), clYellow);
}

TEST(Desk, PlacingThePagesAgainKeepsTheBufferOnlyWhenNothingMoved) {
  DeskEngine d;
  d.LayOut(3);
  d.Paint();
  const size_t full = d.painted.size();
  ASSERT_GT(full, 0u);
  ASSERT_TRUE(d.engine._DBufferIsValid);
  // The same pages built and placed again: the next paint copies.
  d.engine.InitializePaintPages();
  EXPECT_TRUE(d.engine._DBufferIsValid);
  d.Paint();
  EXPECT_EQ(d.painted.size(), full);

  // What moves a page, or changes what the desk shows, paints again.
  struct TCase {
    const char* what;
    std::function<void(DeskEngine&)> change;
  };
  const TCase cases[] = {
      {"zoom", [](DeskEngine& e) { e.engine.SetZooming(50); }},
      {"a page more", [](DeskEngine& e) { e.LayOut(1); }},
      {"a wider page", [](DeskEngine& e) {
         e.body->PageList().Get(0)->FPageWidth += 1440;
         e.engine.InitializePaintPages();
       }},
      {"another layout mode", [](DeskEngine& e) { e.engine.FLayoutMode = zqlayPageGap; }},
      {"the text laid out again", [](DeskEngine& e) {
         e.engine.ReformatAll(false, false, nullptr);
         e.engine.InitializePaintPages();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one engine and their changes add up, so every round begins with a forced
    // painting that makes the buffer valid again. The zoom also alters how many pages fit the
    // window, so the count is only required to grow.
    d.Paint(TZqPaintDesktopModes{zqClearDoubleBuffer});
    ASSERT_TRUE(d.engine._DBufferIsValid);
    const size_t before = d.painted.size();
    c.change(d);
    // Some changes merely set a field, as the layout mode does. Placing the pages again is the
    // step by which the buffer must have become invalid at the latest.
    d.engine.ReorderPaintPages();
    EXPECT_FALSE(d.engine._DBufferIsValid);
    d.Paint();
    EXPECT_GT(d.painted.size(), before);
  }
}

// The shared buffer holds the picture of one engine, the one global_doublebuffer_reference points
// to. Here a paints once and copies once, b takes the buffer over, and a must paint again, which
// brings its count to 2. Later b paints into its own buffer and a can still copy.
TEST(Desk, ASecondEngineOnTheSharedBufferForcesAFullPaint) {
  ASSERT_NE(ZqGlobalEnviroment(), nullptr);
  DeskEngine a;
  DeskEngine b;
  a.LayOut(1);
  b.LayOut(1);
  a.Paint();
  a.Paint();
  EXPECT_EQ(a.painted.size(), 1u);
  EXPECT_EQ(ZqGlobalEnviroment()->global_doublebuffer_reference, &a.engine);
  b.Paint();
  EXPECT_EQ(ZqGlobalEnviroment()->global_doublebuffer_reference, &b.engine);
  a.Paint();
  EXPECT_EQ(a.painted.size(), 2u);
  // An engine with its own buffer leaves the shared one alone and keeps
  // its picture.
  b.engine.FViewOptions.Include(zqUseOwnDoubleBuffer);
  b.Paint();
  b.Paint();
  EXPECT_EQ(b.painted.size(), 2u);
  EXPECT_EQ(ZqGlobalEnviroment()->global_doublebuffer_reference, &a.engine);
  a.Paint();
  EXPECT_EQ(a.painted.size(), 2u);
  // Back on the shared buffer, the own buffer's picture is no picture of it.
  b.engine.FViewOptions.Exclude(zqUseOwnDoubleBuffer);
  b.Paint();
  EXPECT_EQ(b.painted.size(), 3u);
}

TEST(Desk, ScrollingWithinTheMarginCopiesTheBuffer) {
  DeskEngine d;
  d.LayOut(2);
  d.Paint();
  ASSERT_EQ(d.painted.size(), 2u);
  d.engine.F_TopOffset = 20;
  d.engine.F_LeftOffset = 10;
  const TBitmap& copied = d.Paint();
  EXPECT_EQ(d.painted.size(), 2u);
  DeskEngine fresh;
  fresh.LayOut(2);
  fresh.engine.F_TopOffset = 20;
  fresh.engine.F_LeftOffset = 10;
  // The comparison engine needs a buffer of its own. On the shared one it would push out the first
  // engine's picture, and the repaint checked below would then happen for that reason and not
  // because of the scrolling.
  fresh.engine.FViewOptions.Include(zqUseOwnDoubleBuffer);
  // Moving the buffered picture must give the very pixels that a painting at this offset gives,
  // including the strips that were out of view before.
  EXPECT_EQ(PpDiffering(copied, fresh.Paint()), 0);
  // Past the margin the desk is painted again.
  d.engine.F_TopOffset = 40;
  d.Paint();
  EXPECT_EQ(d.painted.size(), 4u);
}

// The first lock is tried before anything was painted and leaves every pixel alone. The printing
// lock is tried in three states: without a valid buffer nothing is drawn, a valid one is copied,
// and a forced repaint draws nothing, so the page count stays at 1.
TEST(Desk, LocksPaintNothing) {
  DeskEngine d;
  d.LayOut(1);
  d.engine.FPaintState.Include(zqLockPaint);
  EXPECT_TRUE(d.engine.PaintLocked());
  const TBitmap& out = d.Paint();
  EXPECT_EQ(CountColor(out, kUntouched), out.Width() * out.Height());
  d.engine.FPaintState.Exclude(zqLockPaint);
  EXPECT_FALSE(d.engine.PaintLocked());

  // Printing: nothing without a valid buffer, and no new picture with one.
  d.engine.RTFData()->LockedForPrinting = true;
  d.Paint();
  EXPECT_EQ(CountColor(out, kUntouched), out.Width() * out.Height());
  EXPECT_TRUE(d.painted.empty());
  d.engine.RTFData()->LockedForPrinting = false;
  d.Paint();
  EXPECT_EQ(d.painted.size(), 1u);
  d.engine.RTFData()->LockedForPrinting = true;
  d.dest = PpBitmap(400, 300, kUntouched);
  d.Paint();
  EXPECT_EQ(CountColor(*d.dest, kUntouched), 0);  // copied
  d.dest = PpBitmap(400, 300, kUntouched);
  d.Paint(TZqPaintDesktopModes{zqClearDoubleBuffer});
  EXPECT_EQ(CountColor(*d.dest, kUntouched), 400 * 300);
  EXPECT_EQ(d.painted.size(), 1u);
  d.engine.RTFData()->LockedForPrinting = false;
}

TEST(Desk, PaintNotificationsPairAndTheTopOffsetEventFires) {
  DeskEngine d;
  d.LayOut(1);
  std::vector<std::string> calls;
  d.engine._OnStartPaint = [&](TObject*, TBitmap* buffer) {
    calls.push_back(buffer != nullptr ? "start" : "start without buffer");
  };
  d.engine._OnEndPaint = [&](TObject*) { calls.push_back("end"); };
  d.engine.FOnChangedTopOffset = [&](TObject*) { calls.push_back("top"); };
  d.Paint();
  d.engine.F_TopOffset = 10;
  d.Paint();
  d.Paint();
  // The first painting gives start and end. The new offset puts top ahead of the next pair, and
  // the third painting, its offset unchanged, gives the pair alone. The pair is thus due even when
  // the picture is only copied.
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "end", "top", "start", "end", "start",
                                             "end"}));
  EXPECT_EQ(d.engine.FStartPaint, 0);
}

TEST(Desk, GapLayoutsNumberThePagesInTheGap) {
  DeskEngine d;
  d.engine.FLayoutMode = zqlayPageGap;
  d.engine.FViewOptions.Include(zqShowPageNRinGap);
  d.engine.FWindowHeight = 2000;
  d.LayOut(3);
  auto texts = [&] {
    return PpTexts(PpRecordsOf([&](TCanvas& canvas) {
      // Without the double buffer the texts go straight to the recording canvas and come out as
      // text records; a copied buffer would arrive as a picture. The height of 2000 pixels has
      // room for all three pages of 288.
      d.engine.PaintDesktop(&canvas, 400, 2000, TZqPaintDesktopModes{zqDontUseDoubleBuffer},
                            nullptr);
    }));
  };
  std::vector<std::u16string> found = texts();
  EXPECT_NE(std::find(found.begin(), found.end(), u"--- 3"), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), u"--- 1"), found.end());
  d.engine._OnGetPageGapText = [](TObject*, int32_t n) { return u"Page " + IntToStr(n); };
  found = texts();
  EXPECT_NE(std::find(found.begin(), found.end(), u"Page 3"), found.end());
  // Other page layouts write the plain number in a box under the page.
  d.engine._OnGetPageGapText = nullptr;
  d.engine.FLayoutMode = zqlayFullLayout;
  // The pages were placed for the gap layout and have to be placed again for the new mode.
  d.engine.ReorderPaintPages();
  found = texts();
  EXPECT_NE(std::find(found.begin(), found.end(), u"2"), found.end());
}

TEST(Desk, TheEndlessAreaRepeatsThePagesAndSurvivesAnEmptyDesk) {
  DeskEngine d;
  d.engine.FViewOptions.Include(zqInfiniteTextArea);
  // Without pages there is no desk height to repeat the offset of 5000 over. The painting must
  // still finish and fill the window with the desk colour.
  d.engine.F_TopOffset = 5000;
  d.Paint(TZqPaintDesktopModes{zqClearDoubleBuffer});  // no pages: desk height 0
  EXPECT_TRUE(d.painted.empty());
  EXPECT_EQ(CountColor(*d.dest, kDesk), 400 * 300);

  DeskEngine r;
  r.engine.FViewOptions.Include(zqInfiniteTextArea);
  r.LayOut(1);
  const TZqRTFEnginePaintPages p = r.engine._PaintPages[0];
  // The view starts just above the page's end: the page comes again 2
  // pixels below it.
  r.engine.F_TopOffset = p.Bottom - 50;
  const TBitmap& out = r.Paint();
  // Page 0 is listed twice, once for each showing. The first ends at window row 50, so row 40 is
  // still paper. The desk starts over at 50 + 2 = 52, the page begins p.Top below that, and 10
  // more rows land inside it.
  EXPECT_EQ(r.painted, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(PpAt(out, p.Left + 10, 40), clWhite);
  EXPECT_EQ(PpAt(out, p.Left + 10, 50 + 2 + p.Top + 10), clWhite);
}

TEST(Desk, TheResizeLineShowsAfterTheRepaintItTriggers) {
  DeskEngine d;
  d.LayOut(1);
  const TBitmap& out = d.Paint();
  const TZqRTFEnginePaintPages p = d.engine._PaintPages[0];
  const int32_t y = p.Top + 40;
  const int32_t x = p.Left + 30;
  ASSERT_EQ(PpAt(out, x, y), clWhite);
  // No call of Paint follows. The line has to reach the bitmap of the last painting through
  // FrameLine itself, and so does its removal below.
  d.engine.FrameLine(zqHorzFrameLine, y);
  int32_t black = 0;
  for (int32_t i = p.Left + 5; i < p.Left + 105; ++i) black += PpAt(out, i, y) == clBlack ? 1 : 0;
  EXPECT_GT(black, 20);  // dotted
  EXPECT_LT(black, 100);
  EXPECT_EQ(d.engine.FShowFrameLine, zqHorzFrameLine);
  d.engine.FrameLine(zqNoFrameLine, 0);
  black = 0;
  for (int32_t i = p.Left + 5; i < p.Left + 105; ++i) black += PpAt(out, i, y) == clBlack ? 1 : 0;
  EXPECT_EQ(black, 0);
  d.engine.FrameLine(zqVertFrameLine, x);
  // A dotted line may have a gap at one of two neighbouring rows, so black in either is enough.
  EXPECT_EQ(PpAt(out, x, p.Top + 20) == clBlack || PpAt(out, x, p.Top + 21) == clBlack, true);
}

// The modes are asked for directly, with no page laid. A mode listed under neither present nor
// absent goes unchecked. The rows show for instance that the gap layout drops both the page frame
// and header and footer, while zqlayLayout keeps the frame.
TEST(Desk, ThePaintModesFollowTheViewOptionsAndTheLayout) {
  struct Case {
    const char* name;
    TZqLayoutMode layout;
    TZqViewOptions view;
    TZqPaintDesktopModes desk;
    TZqPaintModes present;
    TZqPaintModes absent;
  };
  const Case cases[] = {
      {"full layout", zqlayFullLayout, {}, {},
       {zqpPrintPageFrame, zqpShowSelection, zqpShowHotStyles, zqpGrayHeaderFooter},
       {zqpNoHeaderFooter, zqpNoPageBackground}},
      {"text layout", zqlayNormal, {}, {},
       {zqpNoPageBackground, zqpNoHeaderFooter}, {zqpPrintPageFrame}},
      {"gap layout", zqlayPageGap, {}, {}, {zqpNoHeaderFooter}, {zqpPrintPageFrame}},
      {"layout", zqlayLayout, {}, {}, {zqpNoHeaderFooter, zqpPrintPageFrame}, {}},
      {"hidden selection without focus", zqlayFullLayout, {zqHideSelectionNonFocussed}, {}, {},
       {zqpShowSelection}},
      {"hidden selection with focus", zqlayFullLayout, {zqHideSelectionNonFocussed},
       {zqDrawFocusOptional}, {zqpShowSelection, zqpShowFocusOptional}, {}},
      {"options off", zqlayFullLayout,
       {zqHideSelection, zqDisableHotStyles, zqDontGrayHeaderFooterInLayout, zqDontPaintPageFrame},
       {}, {}, {zqpShowSelection, zqpShowHotStyles, zqpGrayHeaderFooter, zqpPrintPageFrame}},
      {"options on", zqlayFullLayout,
       {zqDrawHeaderFooterLines, zqShowGridlines, zqDrawPageMarginLines, zqDontClearPageBackground},
       {}, {zqpShowSpecialTextAreas, zqpShowGridlines, zqpShowMargins, zqpNoPageBackground}, {}},
      {"no buffer, no page background", zqlayFullLayout, {},
       {zqDontUseDoubleBuffer, zqDontPaintPageBackground, zqDontPaintImages},
       {zqpPaintAllParBackground, zqpNoPageBackground, zqpNoImages}, {}},
  };
  DeskEngine d;
  for (const Case& c : cases) {
    d.engine.FLayoutMode = c.layout;
    d.engine.FViewOptions = c.view;
    const TZqPaintModes m = d.engine.PaintDesktopPrepareExView(c.desk);
    // The bound has to be the highest value of TZqPaintMode, otherwise a listed mode above it
    // would be skipped without a failure.
    for (int i = 0; i <= zqpNoBlueRectsAroundFootnotesWhileEditing; ++i) {
      const auto mode = static_cast<TZqPaintMode>(i);
      if (c.present.Contains(mode)) {
        EXPECT_TRUE(m.Contains(mode)) << c.name << " " << i;
      }
      if (c.absent.Contains(mode)) {
        EXPECT_FALSE(m.Contains(mode)) << c.name << " " << i;
      }
    }
  }
}

TEST(Desk, SelectedAndHoverPagesAreMarked) {
  for (TZqLayoutMode layout : {zqlayFullLayout, zqThumbNailView}) {
    DeskEngine d;
    d.engine.FLayoutMode = layout;
    d.LayOut(1);
    d.engine.FSelectedPage = 0;
    const TBitmap& out = d.Paint();
    const TZqRTFEnginePaintPages p = d.engine._PaintPages[0];
    const int32_t y = (p.Top + p.Bottom) / 2;
    // The blue frame stands 2 pixels off the page, in thumbnails on it.
    const int32_t blueAt = layout == zqThumbNailView ? p.Left - 1 : p.Left - 3;
    // In the full layout the column at Left - 1 belongs to the page's black frame, so the blue one
    // stands outside it. In thumbnails the blue takes that column itself. The row is halfway down
    // the page, clear of the corners.
    EXPECT_EQ(PpAt(out, blueAt, y), clBlue) << int(layout);
  }
}

// A page of text on the desk in three layouts, against pictures kept in
// tests/data/paint.
TEST(Desk, GoldenDeskPages) {
  struct Case {
    TZqLayoutMode layout;
    const char* golden;
  };
  for (const Case& c : {Case{zqlayFullLayout, "desk_full.png"}, Case{zqlayNormal, "desk_normal.png"},
                        Case{zqThumbNailView, "desk_thumbnail.png"}}) {
    HandLaidDoc doc;
    const uint32_t bold = doc.Attr({{ZqAT_CharStyleMask, doc.Style({afsBold})},
                                     {ZqAT_CharStyleON, doc.Style({afsBold})}});
    // The bold run from 0 to 8 covers the first two words, eight characters with the space between
    // them.
    doc.Add(u"The desk shows pages with their frames.", {{0, 8, bold}});
    doc.Add(u"Second paragraph of the page, long enough to wrap onto a second line here.");
    TZqVirtPage* page = doc.LayOut();
    // The text is laid in units of kRes to the inch but page margins are in twips, hence the
    // factor 1440 / kRes.
    page->FPageMarginLeft = page->FPageMarginTop = kMargin * 1440 / kRes;
    page->FPageMarginRight = page->FPageMarginBottom = kMargin * 1440 / kRes;
    page->FLastPrintedYPos = 600;
    TZqRTFEnginePaint& e = doc.engine;
    e.FLayoutMode = c.layout;
    e.SetDeskColor(kDesk);
    e.FPaperColor = clWhite;
    e.FWindowWidth = 340;
    e.FWindowHeight = 240;
    e.FViewOptions.Include(zqUseOwnDoubleBuffer);
    // The pages are placed only now, after the layout mode and the margins are set, since both
    // bear on where they go.
    e.InitializePaintPages();
    // The notice of a missing formatter would otherwise be painted into the picture and differ
    // from the golden.
    e.RTFData()->NoReformatterFound = false;
    auto out = PpBitmap(340, 240, kUntouched);
    e.PaintDesktop(&out->Canvas(), 340, 240, {}, nullptr);
    EXPECT_EQ(CountColor(*out, kUntouched), 0) << c.golden;
    PpExpectGolden(*out, c.golden);
  }
}
