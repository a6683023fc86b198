// The caret: its rectangle and drawing, scrolling it into view, placing
// the cursor at a desk point and the hot text range.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/paint/page_painter_support.h"

using namespace page_painter_test;

namespace {

// A hand-laid page of three paragraphs on the desk at 96 dpi.
struct CaretDoc {
  CaretDoc() {
    first = doc.Add(u"Caret positions on a page of text.");
    empty = doc.Add(u"", {}, 1);  // centred
    last = doc.Add(u"The last paragraph ends here.");
    page = doc.LayOut();
    // The centred empty paragraph has one line over the text width.
    empty->Lines.resize(1);
    empty->Lines[0].RectWidth = kPageW - 2 * kMargin;
    TZqRTFEnginePaint& e = doc.engine;
    TZqRTFEnginePaintPages& pp = e._PaintPages[0];
    pp.Left = 10;
    pp.Top = 20;
    pp.Right = pp.Left + pp.Width;
    pp.Bottom = pp.Top + pp.Height;
    e.FWindowWidth = 400;
    e.FWindowHeight = 300;
    for (TParagraph* p : doc.pars) p->pagenr = 0;
    e.Cursor()->MoveTo(first, 0, false, false);
  }
  // Desk pixels of layout units of the page.
  static int32_t Desk(int32_t v) { return static_cast<int32_t>(std::lround(v * 96.0 / kRes)); }
  const TZqVirtPageImageLineRef& LineOf(TParagraph* par) {
    for (int32_t i = 0; i < page->LineCount(); ++i) {
      if (page->fLineRes[static_cast<size_t>(i)].Par == par) return page->fLineRes[static_cast<size_t>(i)];
    }
    return page->fLineRes[0];
  }

  HandLaidDoc doc;
  TParagraph* first = nullptr;
  TParagraph* empty = nullptr;
  TParagraph* last = nullptr;
  TZqVirtPage* page = nullptr;
};

}  // namespace

TEST(Caret, WidthFollowsHeightAndOverwriteMode) {
  CaretDoc c;
  TZqRTFEnginePaint& e = c.doc.engine;
  int32_t X = 0, Y = 0, W = 0, H = 0;
  ASSERT_TRUE(e.GetCursorXYWH(X, Y, W, H, c.first, 3));
  EXPECT_GT(H, 7);
  EXPECT_EQ(W, 2);
  const TZqVirtPageImageLineRef& line = c.LineOf(c.first);
  EXPECT_EQ(Y + H, 20 + CaretDoc::Desk(line.Y + line.tybase) + (H > CaretDoc::Desk(line.tybase) ? H - CaretDoc::Desk(line.tybase) : 0));
  // Overwriting, the caret covers the character it stands on; at the
  // paragraph end it is narrow again.
  e.Cursor()->FInserting = false;
  ASSERT_TRUE(e.GetCursorXYWH(X, Y, W, H, c.first, 3));
  EXPECT_EQ(W, CaretDoc::Desk(c.first->CharPos[3].Width));
  EXPECT_GT(W, 2);
  ASSERT_TRUE(e.GetCursorXYWH(X, Y, W, H, c.first, c.first->CharCount));
  EXPECT_EQ(W, 2);
  // Low carets are one pixel wide.
  e.Cursor()->FInserting = true;
  e.FDesktopCurrentZoom = 0.25L;
  ASSERT_TRUE(e.GetCursorXYWH(X, Y, W, H, c.first, 3));
  EXPECT_LE(H, 7);
  EXPECT_EQ(W, 1);
}

TEST(Caret, AnEmptyCentredParagraphShowsItsCaretInTheMiddle) {
  CaretDoc c;
  int32_t X = 0, Y = 0, W = 0, H = 0;
  ASSERT_TRUE(c.doc.engine.GetCursorXYWH(X, Y, W, H, c.empty, 0));
  EXPECT_EQ(H, 16);
  EXPECT_EQ(W, 2);
  EXPECT_EQ(X, 10 + CaretDoc::Desk(kMargin + (kPageW - 2 * kMargin) / 2));
}

TEST(Caret, InvertedCaretDrawsOnceAndAMoveErasesTheOld) {
  CaretDoc c;
  TZqRTFEnginePaint& e = c.doc.engine;
  auto screen = PpBitmap(400, 300);
  TCanvas* canvas = &screen->Canvas();
  int32_t X = 0, Y = 0, W = 0, H = 0;
  ASSERT_TRUE(e.GetCursorXYWH(X, Y, W, H, c.first, 2));
  e.PaintCursor(zqInvertedRect, c.first, 2, canvas, 0, 0);
  EXPECT_EQ(PpAt(*screen, X, Y + H / 2), clBlack);
  EXPECT_EQ(PpInk(*screen), W * H);
  e.PaintCursor(zqInvertedRect, c.first, 2, canvas, 0, 0);
  EXPECT_EQ(PpInk(*screen), W * H);  // not inverted back
  e.PaintCursor(zqInvertedRect, c.first, 6, canvas, 0, 0);
  EXPECT_EQ(PpAt(*screen, X, Y + H / 2), clWhite);
  EXPECT_EQ(PpInk(*screen), W * H);
  e.PaintCursor(zqDontDrawCaret, nullptr, 0, canvas, 0, 0);
  EXPECT_EQ(PpInk(*screen), 0);
  EXPECT_FALSE(e.FHasLastCaret);
  // The dotted line changes every third pixel of one column.
  e.PaintCursor(zqDottedLine, c.first, 2, canvas, 0, 0);
  EXPECT_EQ(PpInk(*screen), (H + 2) / 3);
  e.EraseLastCaret(canvas);
  EXPECT_EQ(PpInk(*screen), 0);
  // The solid caret is painted black and forgets nothing to erase.
  e.PaintCursor(zqSolidCaret, c.first, 2, canvas, 0, 0);
  EXPECT_EQ(PpInk(*screen), W * H);
  EXPECT_FALSE(e.FHasLastCaret);
}

TEST(Caret, ScrollingToAPositionAboveTheWindowLeavesTenPixels) {
  CaretDoc c;
  TZqRTFEnginePaint& e = c.doc.engine;
  e.FViewOptions.Include(zqInfiniteTextArea);
  e.F_TopOffset = 150;
  int32_t page = -1, x = 0, y = 0;
  ASSERT_TRUE(e.GetXYPositionAtRTF(c.doc.body, c.first, 0, page, x, y, {}));
  EXPECT_TRUE(e.ScrollLinePos(c.first, 0, nullptr, 0, false));
  EXPECT_EQ(e.F_TopOffset, y - 10);
  // Already in view: no change.
  EXPECT_FALSE(e.ScrollLinePos(c.first, 0, nullptr, 0, false));
  // Forced: the position goes YOffset below the top.
  EXPECT_TRUE(e.ScrollLinePos(c.first, 0, nullptr, 5, true));
  EXPECT_EQ(e.F_TopOffset, y - 5);
  EXPECT_FALSE(e.ScrollLinePos(nullptr, 0, nullptr, 0, false));
}

TEST(Caret, MovingBelowTheTextGoesToTheEndOfThePagesLastParagraph) {
  CaretDoc c;
  TZqRTFEnginePaint& e = c.doc.engine;
  const int32_t belowTw = (kPageH - kMargin - 10) * 1440 / kRes;
  EXPECT_TRUE(e.MoveCursor(0, 1440, belowTw, false));
  EXPECT_EQ(e.Cursor()->active_paragraph, c.last);
  EXPECT_EQ(e.Cursor()->active_posinpar, c.last->CharCount);
}

TEST(Caret, TheSameHotRangeKeepsItsId) {
  CaretDoc c;
  TZqRTFEnginePaint& e = c.doc.engine;
  int32_t activated = 0, deactivated = 0;
  e.FOnActivatingHotStyle = [&](TObject*, TParagraph*, int32_t) { ++activated; };
  e.FOnDeactivateHotStyle = [&](TObject*) { ++deactivated; };
  EXPECT_FALSE(e.SetHOTStyle(nullptr, nullptr, 0, 0, 0));
  EXPECT_TRUE(e.SetHOTStyle(c.first, c.last, 2, 5, 1));
  const int32_t id = c.first->HotParID;
  EXPECT_NE(id, 0);
  EXPECT_EQ(c.empty->HotParID, id);
  EXPECT_EQ(c.last->HotParID, id);
  e._DBufferIsValid = true;
  EXPECT_TRUE(e.SetHOTStyle(c.first, c.last, 2, 5, 1));
  EXPECT_EQ(c.first->HotParID, id);
  EXPECT_EQ(e.Cursor()->Hot_ParID(), id);
  EXPECT_TRUE(e._DBufferIsValid);
  EXPECT_EQ(activated, 1);
  // A start alone runs to its paragraph's end.
  EXPECT_TRUE(e.SetHOTStyle(c.last, nullptr, 0, 0, 1));
  EXPECT_EQ(e.Cursor()->Hot_e_posinpar, c.last->CharCount);
  EXPECT_NE(c.last->HotParID, id);
  EXPECT_TRUE(e.SetHOTStyle(nullptr, nullptr, 0, 0, 0));
  EXPECT_EQ(deactivated, 1);
  EXPECT_EQ(e.Cursor()->Hot_s_par, nullptr);
  EXPECT_FALSE(e._DBufferIsValid);
}
