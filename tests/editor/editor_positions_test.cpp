// Window points to pages, page points and text; the caret and selection
// handles under the mouse; clicks and double clicks; jumps to the next
// item; image placement; and the editor's size following window and text.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqDynamicObject.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// Two pages: a paragraph of several lines, one with two bookmarks and a
// hyperlink, then a page break.
const char* const kTwoPages =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\n"
    "\\pard Alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
    "omicron pi rho sigma tau upsilon phi chi psi omega alpha beta gamma delta epsilon "
    "zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau upsilon\\par\n"
    "\\pard One {\\*\\bkmkstart first}{\\*\\bkmkend first}two three "
    "{\\*\\bkmkstart second}{\\*\\bkmkend second}four "
    "{\\field{\\*\\fldinst HYPERLINK \"http://example.org/\"}{\\fldrslt Linked}} end\\par\n"
    "\\pard\\page Second page text\\par\n"
    "}";

// Shows an editor over the two-page document and hands tests its engine, cursor and body. OnPage
// and AtText turn page or text positions into window points, which the tests feed to the editor's
// mouse methods, so the expected answer is known before the call.
class EditorPositions : public ::testing::Test {
protected:
  void SetUp() override {
    editor.SetBounds(0, 0, 900, 700);
    editor.HandleNeeded();
    editor.Show();
    editor.Widget()->show();
    ASSERT_TRUE(LoadRTF(editor, kTwoPages));
    Pump();
    ASSERT_TRUE(editor.CheckHasBody());
    Pump();
    engine = editor.Memo();
    cursor = engine->Cursor();
    // Tests index paint page 1 and expect the third paragraph there. A fatal assertion in SetUp
    // keeps the test body from running, so a document that lays out on one page stops here instead
    // of failing in odd places later.
    ASSERT_GE(engine->PaintPageCount(), 2);
    body = engine->Body();
    // Empties the log that Count reads, so what loading and layout recorded is not mistaken for
    // the effect of a test. The document itself stays.
    editor.Clear();
  }

  // A helper that returns a value cannot use ASSERT, so a bad index only records a failure and the
  // caller goes on with the record as it was declared.
  TZqRTFEnginePaintPages Page(int32_t index) {
    TZqRTFEnginePaintPages rec;
    TZqVirtPage* page = nullptr;
    EXPECT_TRUE(engine->GetPaintPage(index, rec, page));
    return rec;
  }
  // Window point of a point given in screen pixels from a paint page's
  // top-left corner.
  POINT OnPage(int32_t index, int32_t dx, int32_t dy) {
    // Subtracting the engine's offsets turns the page's corner into window coordinates. A page
    // with Left 50 under an offset of 10 and a dx of 96 gives 50 - 10 + 96 = 136.
    const TZqRTFEnginePaintPages rec = Page(index);
    return POINT{rec.Left - engine->LeftOffset() + dx, rec.Top - engine->TopOffset() + dy};
  }
  // Window point of a text position (its line's top plus a few pixels).
  POINT AtText(TParagraph* par, int32_t pos) {
    // The one pixel right and four pixels down keep the point inside the character's line instead
    // of on its very edge, where rounding could assign it to a neighbour.
    int32_t page = -1, x = 0, y = 0;
    EXPECT_TRUE(engine->GetXYPositionAtRTF(nullptr, par, pos, page, x, y,
                                           TZqGetXYPositionAtRTFModes{zqCalcScrolling}));
    return POINT{x + 1, y + 4};
  }
  // Counts from zero and returns null past the last paragraph. In the loaded text 0 is the long
  // paragraph, 1 holds the bookmarks and the link, and 2 starts with the page break.
  TParagraph* Par(int n) {
    TParagraph* p = body->FirstPar();
    for (int i = 0; i < n && p != nullptr; ++i) p = p->NextPar();
    return p;
  }

  TLoggedEditor editor;
  // These three are borrowed from the editor, set in SetUp and never deleted here. A test that
  // loads another document has to fetch body again before it uses Par, as the header test does.
  TZqRTFEnginePaint* engine = nullptr;
  TZqRTFDataCursor* cursor = nullptr;
  TZqRTFDataBlock* body = nullptr;
};

// ------------------------------------------------------------ point mapping

TEST_F(EditorPositions, BesideThePagesNothingIsFoundAndTheOutValuesAreCleared) {
  // Below the last page, on the desk.
  const TZqRTFEnginePaintPages last = Page(engine->PaintPageCount() - 1);
  // The x lies 100 pixels inside the last page's left edge, so the point misses the page only
  // vertically, by 40 pixels below its bottom.
  const POINT beside{last.Left - engine->LeftOffset() + 100, last.Bottom - engine->TopOffset() + 40};

  // The variables start with values that a miss must overwrite. A call that merely returned false
  // would leave the paragraph, the 7 and the 5 behind and fail the checks below.
  TParagraph* par = Par(0);
  int32_t pos = 7;
  editor.aGetLineFromXYPaintPage = 5;
  EXPECT_FALSE(editor.GetLineFromXY(beside.x, beside.y, par, pos));
  EXPECT_EQ(par, nullptr);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(editor.aGetLineFromXYPaintPage, -1);

  int32_t pageNr = 3, xtw = 9, ytw = 9;
  par = Par(0);
  EXPECT_FALSE(editor.GetPageXYfromXY(beside.x, beside.y, pageNr, xtw, ytw, par));
  EXPECT_EQ(pageNr, -1);
  EXPECT_EQ(xtw, 0);
  EXPECT_EQ(ytw, 0);
  EXPECT_EQ(par, nullptr);

  TZqTextObj* obj = nullptr;
  EXPECT_FALSE(editor.GetObjectFromXY(beside.x, beside.y, obj));
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(editor.CalcMousePageAtXY(beside.x, beside.y, false), -1);
  EXPECT_EQ(editor.FMousePage, -1);
  // Moving the cursor there fails and leaves it.
  cursor->MoveTo(Par(1), 2, false, false);
  EXPECT_FALSE(editor.CPMoveTo(beside.x, beside.y, false));
  EXPECT_EQ(cursor->active_paragraph, Par(1));
  EXPECT_EQ(cursor->active_posinpar, 2);
}

TEST_F(EditorPositions, PagePointsComeInTwipsWithThePageNumberAndItsFirstParagraph) {
  struct Case {
    int32_t page, dx, dy;
    bool topMargin;
  };
  // At 96 pixels per inch a pixel is 1440 / 96 = 15 twips, hence the factor below and a tolerance
  // of one pixel. The first case expects 96 * 15 = 1440 and 48 * 15 = 720 twips, which still lies
  // in the top margin; 480 pixels down does not.
  for (const Case& c : {Case{0, 96, 48, true}, Case{0, 192, 480, false},
                        Case{1, 144, 120, false}}) {
    SCOPED_TRACE(c.page);
    const POINT at = OnPage(c.page, c.dx, c.dy);
    int32_t pageNr = -1, xtw = 0, ytw = 0;
    TParagraph* par = nullptr;
    EXPECT_TRUE(editor.GetPageXYfromXY(at.x, at.y, pageNr, xtw, ytw, par));
    EXPECT_EQ(pageNr, c.page);
    EXPECT_NEAR(xtw, c.dx * 15, 15);
    EXPECT_NEAR(ytw, c.dy * 15, 15);
    ASSERT_NE(par, nullptr);
    // The page break opens the third paragraph, so page 1 starts with Par(2) and not with a
    // remainder of Par(1).
    EXPECT_EQ(par, c.page == 0 ? Par(0) : Par(2));

    // The mouse fields: page, twips, page size.
    EXPECT_EQ(editor.CalcMousePageAtXY(at.x, at.y, false), c.page);
    EXPECT_EQ(editor.FClientMouseX, at.x);
    EXPECT_EQ(editor.FClientMouseY, at.y);
    EXPECT_NEAR(editor.FMouseX, c.dx * 15, 15);
    EXPECT_NEAR(editor.FMouseY, c.dy * 15, 15);
    // 12240 twips are 8.5 inches, or 816 pixels; the tolerance of 30 twips allows two pixels of
    // rounding.
    EXPECT_NEAR(editor.FMousePageWidthTw, 12240, 30);
    EXPECT_EQ(editor.FMouseMarginArea == zqTopMargin, c.topMargin);
  }
}

TEST_F(EditorPositions, TextUnderAPointAndTheCursorMovedThere) {
  TParagraph* second = Par(1);
  const POINT at = AtText(second, 2);
  TParagraph* par = nullptr;
  int32_t pos = -1;
  ASSERT_TRUE(editor.GetLineFromXY(at.x, at.y, par, pos));
  EXPECT_EQ(par, second);
  // One character of tolerance, because a point near the border between two characters may resolve
  // to either side of it.
  EXPECT_NEAR(pos, 2, 1);
  EXPECT_EQ(editor.aGetLineFromXYPaintPage, 0);

  int32_t rtfPage = -1;
  TZqVirtPage* page = nullptr;
  TZqRTFDataBlock* block = nullptr;
  TZqFrameBorder border;
  TZqTextObj* obj = nullptr;
  TZqPaintSizerRects sizer = zqSizeNone;
  ASSERT_TRUE(
      editor.GetLineFromXY(at.x, at.y, par, pos, rtfPage, page, block, border, obj, sizer));
  EXPECT_EQ(rtfPage, 0);
  EXPECT_NE(page, nullptr);

  // The cursor is first put into another paragraph. Without this, a CPMoveTo that reported success
  // but did nothing could pass unnoticed.
  cursor->MoveTo(Par(0), 0, false, false);
  ASSERT_TRUE(editor.CPMoveTo(at.x, at.y, false));
  EXPECT_EQ(cursor->active_paragraph, second);
  EXPECT_NEAR(cursor->active_posinpar, 2, 1);

  // The top-left corner of the window shows the first paragraph.
  EXPECT_EQ(editor.TopVisiblePar(), Par(0));
  EXPECT_EQ(editor.GetPar(1), second);
  // Paragraph numbers outside the document, negative or too large, give null rather than the
  // nearest paragraph.
  EXPECT_EQ(editor.GetPar(-1), nullptr);
  EXPECT_EQ(editor.GetPar(1000), nullptr);

  int32_t x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(editor.GetTextScreenRect(second, 2, x, y, w, h, true));
  // AtText added one pixel to the character's left edge, so it is taken off again before the
  // comparison.
  EXPECT_NEAR(x, at.x - 1, 2);
  EXPECT_GT(h, 0);
}

// ----------------------------------------------------------- dynamic objects

class EditorDynamicObjects : public EditorPositions {
protected:
  // Runs the base SetUp first because engine is set there, then empties the handle list of page 0.
  // After that a hit can only come from an object the test added itself.
  void SetUp() override {
    EditorPositions::SetUp();
    // Hidden, so that no paint renews the page's handles meanwhile.
    editor.Widget()->hide();
    editor.Hide();
    TZqRTFEnginePaintPages rec;
    ASSERT_TRUE(engine->GetPaintPage(0, rec, page));
    page->DynamicObjects.clear();
  }
  // The page takes ownership of the new object, and the returned pointer is only for comparing and
  // stays valid until the list is cleared. The owner is stored beside the object, so the hover
  // search can tell this engine's handles from another's.
  TZqDynamicObject* Add(TObject* owner, RECT hot, TZqDynmicObjectType type = zqObjSelEnd) {
    auto obj = std::make_unique<TZqDynamicObject>();
    obj->ObjType = type;
    obj->HotR = hot;
    // The pointer has to be taken before the move below, which leaves obj empty.
    TZqDynamicObject* raw = obj.get();
    page->DynamicObjects.push_back(TZqVirtPageDynamicObject{std::move(obj), owner, true});
    return raw;
  }
  // The window point of a page point in measuring units.
  POINT Window(int32_t ux, int32_t uy) {
    // Scales measuring units to screen pixels by zoom * 96 / resolution, then adds the page's
    // corner and the text offset within it. At 960 units per inch and zoom 1, 1000 units become
    // 100 pixels; at zoom 2 they become 200. The added 0.5 makes the cast round to nearest for
    // positive values.
    TZqRTFEnginePaintPages rec;
    TZqVirtPage* p = nullptr;
    EXPECT_TRUE(engine->GetPaintPage(0, rec, p));
    const double zoom = static_cast<double>(engine->CurrentZooming());
    const double fx = zoom * 96.0 / engine->CurrentXPixelsPerInch();
    const double fy = zoom * 96.0 / engine->CurrentYPixelsPerInch();
    return POINT{static_cast<LONG>(rec.Left + rec.RTFXOff - engine->LeftOffset() + ux * fx + 0.5),
                 static_cast<LONG>(rec.Top + rec.RTFYOff - engine->TopOffset() + uy * fy + 0.5)};
  }
  TZqVirtPage* page = nullptr;
};

TEST_F(EditorDynamicObjects, EdgesHitWideningReachesSixtyPixelsAndOthersAreNeverHit) {
  const int32_t res = engine->CurrentYPixelsPerInch();
  // Measuring units of a length in screen pixels.
  auto u = [res](double px) { return static_cast<int32_t>(std::lround(px * res / 96.0)); };
  // An object of a foreign owner sits in the same place and comes first in the list. If the search
  // ignored owners it would return that one, and the comparison with mine would fail.
  TObject otherEngine;
  const RECT hot{u(96), u(192), u(192), u(288)};
  Add(&otherEngine, hot);
  TZqDynamicObject* mine = Add(engine, hot);

  struct Case {
    const char* what;
    int32_t ux, uy;
    bool widen;
    bool hit;
  };
  // In pixels the hot area spans 96 to 192 across and 192 to 288 down, with all edges counted as
  // inside: y 288 hits and 289 misses. Widening adds 60 pixels, limit included: 192 - 132 = 60
  // still hits, 254 - 192 = 62 does not. The table leaves 61 undecided.
  const Case cases[] = {
      {"left edge", u(96), u(200), false, true},
      {"bottom-right corner", u(192), u(288), false, true},
      {"a pixel left", u(95), u(200), false, false},
      {"a pixel below", u(100), u(289), false, false},
      {"widened, 59 px left", u(37), u(192), true, true},
      {"widened, 60 px above", u(96), u(132), true, true},
      {"widened, 62 px right", u(254), u(192), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const POINT at = Window(c.ux, c.uy);
    TZqDynamicObject* found = nullptr;
    const bool hit = editor.UpdateDynamicObjectHover(0, at.x, at.y, c.widen, found);
    EXPECT_EQ(hit, c.hit);
    EXPECT_EQ(found, c.hit ? mine : nullptr);
    // The engine's hover pointer has to follow every call, including misses. A pointer left over
    // from the previous case would make the miss rows fail here.
    EXPECT_EQ(engine->_HoverDynamicObject, c.hit ? mine : nullptr);
  }
  // No page: nothing, and the hover is cleared.
  TZqDynamicObject* found = nullptr;
  const POINT at = Window(hot.left, hot.top);
  // A hit comes first so that the hover pointer is set. Only then does the call with page -1 show
  // that it is really cleared.
  ASSERT_TRUE(editor.UpdateDynamicObjectHover(0, at.x, at.y, false, found));
  EXPECT_FALSE(editor.UpdateDynamicObjectHover(-1, at.x, at.y, false, found));
  EXPECT_EQ(engine->_HoverDynamicObject, nullptr);
  // An unused object is not hit.
  page->DynamicObjects.back().Used = false;
  // The object marked unused is mine, as it was added last. Its rectangle still contains the
  // point, so only the flag can cause the miss.
  EXPECT_FALSE(editor.UpdateDynamicObjectHover(0, at.x, at.y, false, found));
}

TEST_F(EditorDynamicObjects, HandlesAreHitWhereTheyAreDrawnAtAnyZoom) {
  // Measuring units per screen pixel at zoom 1. Integer division would give 0 below 96 units per
  // inch and collapse the rectangle to a point, so the value is kept at 1 or more.
  const int32_t unit = std::max(engine->CurrentYPixelsPerInch() / 96, 1);
  const RECT hot{300 * unit, 400 * unit, 310 * unit, 420 * unit};
  for (int32_t zoom : {100, 200, 50}) {
    SCOPED_TRACE(zoom);
    engine->SetZooming(zoom);
    engine->ReorderPaintPages();
    TZqRTFEnginePaintPages rec;
    // Page positions change with the zoom, so the page is fetched again after the reordering and
    // its handles are replaced before each measurement.
    ASSERT_TRUE(engine->GetPaintPage(0, rec, page));
    page->DynamicObjects.clear();
    TZqDynamicObject* mine = Add(engine, hot);
    TZqDynamicObject* found = nullptr;
    const POINT in = Window(hot.left + 4 * unit, hot.top + 4 * unit);
    EXPECT_TRUE(editor.UpdateDynamicObjectHover(0, in.x, in.y, false, found));
    EXPECT_EQ(found, mine);
    // The point lies 12 unzoomed pixels right of the handle, which is 24 screen pixels at 200 and
    // 6 at 50. A hit test that ignored the zoom would look in the wrong place for the handle,
    // since Window scales its whole position.
    const POINT out = Window(hot.right + 12 * unit, hot.top + 4 * unit);
    EXPECT_FALSE(editor.UpdateDynamicObjectHover(0, out.x, out.y, false, found));
  }
}

TEST_F(EditorDynamicObjects, PressedHandlesMoveTheCursorOrTheSelectionEnds) {
  TParagraph* first = Par(0);
  TParagraph* second = Par(1);
  auto selection = [&]() {
    int32_t s = 0, e = 0;
    TParagraph* sp = cursor->GetBlockStart(s);
    TParagraph* ep = cursor->GetBlockEnd(e);
    return std::make_tuple(sp, s, ep, e);
  };
  // Only ObjType is filled in, because the type alone decides what a pressed handle does: the
  // caret handle moves the cursor, and the selection handles move one end each and keep the other.
  TZqDynamicObject caret, start, end, sort;
  caret.ObjType = zqObjCPPos;
  start.ObjType = zqObjSelStart;
  end.ObjType = zqObjSelEnd;
  sort.ObjType = zqObjSort;

  ASSERT_TRUE(editor.ActivateDynamicObject(&caret, second, 3));
  EXPECT_EQ(cursor->active_paragraph, second);
  EXPECT_EQ(cursor->active_posinpar, 3);

  cursor->MoveTo(first, 5, false, false);
  cursor->SelectToHere(first, 12);
  // The selection covers 5 to 12 of the first paragraph. Moving the end to the second paragraph
  // must keep the start at 5, and the start handle afterwards must keep the new end.
  ASSERT_TRUE(editor.ActivateDynamicObject(&end, second, 2));
  EXPECT_EQ(selection(), std::make_tuple(first, 5, second, 2));
  ASSERT_TRUE(editor.ActivateDynamicObject(&start, first, 1));
  EXPECT_EQ(selection(), std::make_tuple(first, 1, second, 2));

  EXPECT_FALSE(editor.ActivateDynamicObject(&sort, first, 0));
  EXPECT_FALSE(editor.ActivateDynamicObject(nullptr, first, 0));
  EXPECT_EQ(selection(), std::make_tuple(first, 1, second, 2));
}

// ------------------------------------------------------------------- clicks

TEST_F(EditorPositions, DoubleClickFlagsDecideEventDragAndExtension) {
  int dblClicks = 0;
  editor.OnDblClick = [&](TZqCustomRtfEdit*, int32_t, int32_t, int32_t, bool&) { ++dblClicks; };
  TParagraph* first = Par(0);
  const POINT word = AtText(first, 7);  // inside "beta"

  struct Case {
    const char* what;
    bool afterDrag;
    uint8_t flags;
    bool fires;
    bool selects;
  };
  // The flags are bits: 1 suppresses the event, 4 allows the word selection even though the last
  // mouse action was a drag. Without 4 a drag still lets the event fire but blocks the selection.
  const Case cases[] = {
      {"plain", false, 0, true, true},
      {"flag 1: no event", false, 1, false, true},
      {"after a drag", true, 0, true, false},
      {"after a drag with flag 4", true, 4, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dblClicks = 0;
    // Each case starts unselected, with the cursor inside the word. Otherwise the word selected by
    // the previous case would pass for the result of this one.
    cursor->HideSelection();
    cursor->MoveTo(first, 7, false, false);
    editor.FLastMouseWasDrag = c.afterDrag;
    // This call must come first: it maps the window point and stores the page and twips in
    // FMousePage, FMouseX and FMouseY, which ProcessDblClick is then given.
    ASSERT_EQ(editor.CalcMousePageAtXY(word.x, word.y, false), 0);
    editor.ProcessDblClick(editor.FMousePage, editor.FMouseX, editor.FMouseY, c.flags);
    EXPECT_EQ(dblClicks, c.fires ? 1 : 0);
    EXPECT_EQ(cursor->IsSelected(), c.selects);
    if (c.selects) {
      EXPECT_EQ(cursor->GetSelTextW(), u"beta");
    }
  }

  // SelectWordAtXY: no event, selects after a drag too, and without
  // Extend a second word replaces the first.
  dblClicks = 0;
  editor.FLastMouseWasDrag = true;
  cursor->HideSelection();
  cursor->MoveTo(first, 7, false, false);
  ASSERT_TRUE(editor.SelectWordAtXY(word.x, word.y, false));
  EXPECT_EQ(dblClicks, 0);
  EXPECT_EQ(cursor->GetSelTextW(), u"beta");
  cursor->MoveTo(first, 13, false, false);  // inside "gamma"
  // The point is still the one over "beta" while the cursor stands in "gamma", and "gamma" is
  // selected. The word therefore comes from the cursor; the point only has to lie on a page, which
  // 2, 2 does not.
  ASSERT_TRUE(editor.SelectWordAtXY(word.x, word.y, false));
  EXPECT_EQ(cursor->GetSelTextW(), u"gamma");
  EXPECT_FALSE(editor.SelectWordAtXY(2, 2, false));

  // An event that says Ignore stops everything.
  editor.OnDblClick = [](TZqCustomRtfEdit*, int32_t, int32_t, int32_t, bool& ignore) {
    ignore = true;
  };
  cursor->HideSelection();
  editor.FLastMouseWasDrag = false;
  editor.ProcessDblClick(0, editor.FMouseX, editor.FMouseY, 0);
  EXPECT_FALSE(cursor->IsSelected());
}

TEST_F(EditorPositions, MarginDoubleClicksActivateOrMakeHeadersAndFooters) {
  struct Case {
    const char* what;
    bool option;
    bool top;
    bool asked;
    TZqPagePropertyRange askedWith;
    bool created;
  };
  // With the option the event is offered zqraOnAllPages, and leaving that untouched creates the
  // block. Without it a top margin click still asks, but with zqraIgnored, so nothing is made
  // unless a handler changes the range; a bottom margin click does not even ask.
  const Case cases[] = {
      {"top, option on", true, true, true, zqraOnAllPages, true},
      {"top, option off", false, true, true, zqraIgnored, false},
      {"bottom, option on", true, false, true, zqraOnAllPages, true},
      {"bottom, option off", false, false, false, zqraIgnored, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A document of its own for each case: no block of an earlier case.
    TLoggedEditor ed;
    ed.SetBounds(0, 0, 900, 700);
    ed.HandleNeeded();
    ed.Show();
    ed.Widget()->show();
    ASSERT_TRUE(LoadRTF(ed, kTwoPages));
    Pump();
    ASSERT_TRUE(ed.CheckHasBody());
    Pump();
    TZqRTFEnginePaint* memo = ed.Memo();
    TZqEditOptionsEx options = ed.EditOptionsEx();
    if (c.option) {
      options.Include(zqDblClickCreateHeaderFooter);
    } else {
      options.Exclude(zqDblClickCreateHeaderFooter);
    }
    ed.SetEditOptionsEx(options);
    int asked = 0;
    // Both variables start with values no case expects, so the checks below pass only if the event
    // really supplied the kind and the range.
    TZqPagePropertyKind askedKind = zqIsBody;
    TZqPagePropertyRange askedRange = zqraNamed;
    ed.OnClickCreateHeaderFooter = [&](TObject*, TZqPagePropertyKind kind,
                                       TZqPagePropertyRange& range) {
      ++asked;
      askedKind = kind;
      askedRange = range;
    };
    TZqRTFEnginePaintPages rec;
    TZqVirtPage* page = nullptr;
    ASSERT_TRUE(memo->GetPaintPage(0, rec, page));
    // Half the margin's height lands in its middle, measured from the page's top for the header
    // and back from its bottom edge for the footer.
    const int32_t dy = c.top ? rec.MarginTop / 2 : rec.Height - rec.MarginBottom / 2;
    const int32_t x = rec.Left - memo->LeftOffset() + rec.Width / 2;
    const int32_t y = rec.Top - memo->TopOffset() + dy;
    ASSERT_EQ(ed.CalcMousePageAtXY(x, y, false), 0);
    EXPECT_EQ(ed.FMouseMarginArea, c.top ? zqTopMargin : zqBottomMargin);
    // Set by hand to put the editor in the state of a click that met no paragraph.
    ed.FMouseNoParFound = true;
    ed.ProcessDblClick(0, ed.FMouseX, ed.FMouseY, 0);

    const TZqPagePropertyKind kind = c.top ? zqIsHeader : zqIsFooter;
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(askedKind, kind);
      EXPECT_EQ(askedRange, c.askedWith);
    }
    TZqRTFDataBlock* made = memo->RTFData()->Find(kind, zqraOnAllPages, 0, UnicodeString());
    EXPECT_EQ(made != nullptr, c.created);
    ASSERT_NE(ed.ActiveText(), nullptr);
    // A created block also becomes the active text. When nothing was created, editing stays in the
    // body.
    EXPECT_EQ(ed.ActiveText()->Kind(), c.created ? kind : zqIsBody);
  }
}

TEST_F(EditorPositions, TheSelectionZoneSelectsTheLineThenTheParagraph) {
  TParagraph* first = Par(0);
  ASSERT_GE(first->LineCount(), 2) << "the first paragraph wraps";
  // The second line is used because its start is greater than 0. On the first line, selecting the
  // line and selecting the paragraph would begin at the same place and could not be told apart.
  const int32_t lineStart = first->LineOffset(1);
  cursor->MoveTo(first, lineStart + 3, false, false);
  editor.FMouseClickFrameBorder = TZqFrameBorder{zqClickLeftMargin};
  editor.FMousePage = 0;

  // The line comes from the cursor: 10, 10 is a point in twips at the page's corner, nowhere near
  // the second line. The same call with that line already selected then widens to the paragraph.
  editor.ProcessDblClick(0, 10, 10, 0);
  int32_t s = 0, e = 0;
  ASSERT_EQ(cursor->GetBlockStart(s), first);
  ASSERT_EQ(cursor->GetBlockEnd(e), first);
  EXPECT_EQ(s, lineStart);
  EXPECT_EQ(e, lineStart + first->LineLength(1));

  editor.ProcessDblClick(0, 10, 10, 0);
  ASSERT_EQ(cursor->GetBlockStart(s), first);
  EXPECT_EQ(s, 0);
  TParagraph* endPar = cursor->GetBlockEnd(e);
  // The paragraph's end may be reported as its last position or as position 0 of the following
  // paragraph; both describe the same selection.
  EXPECT_TRUE((endPar == first && e == first->CharCount) ||
              (endPar == first->Next() && e == 0));

  // With the page option the page is selected instead.
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqSelectPageOnDblClick);
  editor.SetEditOptions(options);
  editor.FMousePage = 1;
  editor.ProcessDblClick(1, 10, 10, 0);
  EXPECT_EQ(engine->SelectedPage(), 1);
}

TEST_F(EditorPositions, ClicksFireEventsAndHyperlinks) {
  std::vector<std::string> events;
  editor.OnClick = [&](TZqCustomRtfEdit*, int32_t page, int32_t, int32_t, bool&) {
    events.push_back("click " + std::to_string(page));
  };
  editor.OnClickPage = [&](TObject*, int32_t page) {
    events.push_back("page " + std::to_string(page));
  };
  std::u16string text, url;
  editor.HyperLinkEvent = [&](TObject*, const UnicodeString& t, const UnicodeString& u,
                              int32_t number) {
    text = t;
    url = u;
    events.push_back("link " + std::to_string(number));
  };
  TParagraph* second = Par(1);
  int32_t linkPos = -1;
  // Finds the hyperlink's opening tag, which takes up one character position itself. With the tag
  // at linkPos the letters of "Linked" follow, so linkPos + 3 is the "n", well inside the link.
  for (int32_t i = 0; i < second->CharCount; ++i) {
    TZqTextObj* obj = second->GetObjectRef(i);
    if (obj != nullptr && obj->ObjType() == zqobjHyperlink && obj->IsStartTag()) linkPos = i;
  }
  ASSERT_GE(linkPos, 0);
  const POINT on = AtText(second, linkPos + 3);
  // Stores the page and coordinates that DoClickPage and the ProcessClick calls below work with,
  // so it has to run before them.
  editor.CalcMousePageAtXY(on.x, on.y, false);
  editor.DoClickPage();

  editor.ProcessClick(0, editor.FMouseX, editor.FMouseY);
  EXPECT_EQ(events, (std::vector<std::string>{"page 0", "click 0"}));

  events.clear();
  editor.SetOneClickHyperlink(true);
  editor.ProcessClick(0, editor.FMouseX, editor.FMouseY);
  // With one-click links on, the ordinary click event still fires, and it fires before the link
  // event.
  EXPECT_EQ(events, (std::vector<std::string>{"click 0", "link 0"}));
  EXPECT_EQ(text, u"Linked");
  EXPECT_EQ(url, u"http://example.org/");
  EXPECT_EQ(editor.FHyperlinkObj, nullptr);

  // A double click on the link fires it and selects nothing.
  events.clear();
  cursor->HideSelection();
  editor.ProcessDblClick(0, editor.FMouseX, editor.FMouseY, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"link 0"}));
  EXPECT_FALSE(cursor->IsSelected());
}

TEST_F(EditorPositions, OnlySectionLinksOpenThePageSetupWithTheirSection) {
  TZqRTFSectionProps section;
  TZqPageHoverRects link;
  link.fdest = &section;
  link.fdestmode = zqSectionLink;
  TZqRTFSectionProps* seen = nullptr;
  int opened = 0;
  editor.OnOpenDialog = [&](TObject*, TZqCustomRtfEditDialog kind, bool& result) {
    ++opened;
    EXPECT_EQ(kind, zqdiaSectionPageSetup);
    // The section is published in _CurrentSection only while the dialog event runs, so the handler
    // has to read it here; after the call it is null again.
    seen = editor._CurrentSection;
    result = true;
  };
  EXPECT_FALSE(editor.DoPageHoverClick(&link)) << "without the option";
  TZqEditOptionsEx options = editor.EditOptionsEx();
  options.Include(zqTriggerOpenDialogForSectionProps);
  editor.SetEditOptionsEx(options);
  EXPECT_TRUE(editor.DoPageHoverClick(&link));
  EXPECT_EQ(seen, &section);
  EXPECT_EQ(editor._CurrentSection, nullptr);
  link.fdestmode = zqUserLink;
  EXPECT_FALSE(editor.DoPageHoverClick(&link));
  EXPECT_FALSE(editor.DoPageHoverClick(nullptr));
  // Of the four calls only one passed both conditions, the option being on and the link being a
  // section link.
  EXPECT_EQ(opened, 1);
}

// -------------------------------------------------------------------- jumps

TEST_F(EditorPositions, JumpsFindTheNextBookmarkAndRepeatTheLastKind) {
  TParagraph* second = Par(1);
  std::vector<int32_t> bookmarks;
  // Records where each bookmark begins. End tags are skipped, because a jump stops at the start
  // and counting both would give four positions.
  for (int32_t i = 0; i < second->CharCount; ++i) {
    TZqTextObj* obj = second->GetObjectRef(i);
    if (obj != nullptr && obj->ObjType() == zqobjBookmark && !obj->IsEndTag()) {
      bookmarks.push_back(i);
    }
  }
  ASSERT_EQ(bookmarks.size(), 2u);
  cursor->MoveTo(Par(0), 0, false, false);
  // zqMoveNextItem repeats the kind of the last successful jump, so it has nothing to look for yet
  // and must leave the cursor alone.
  EXPECT_FALSE(editor.CPMoveToItem(zqMoveNextItem, false)) << "no earlier jump";
  EXPECT_EQ(cursor->active_paragraph, Par(0));

  ASSERT_TRUE(editor.CPMoveToItem(zqMoveBookmark, false));
  EXPECT_EQ(cursor->active_paragraph, second);
  EXPECT_EQ(cursor->active_posinpar, bookmarks[0]);
  ASSERT_TRUE(editor.CPMoveToItem(zqMoveNextItem, false));
  EXPECT_EQ(cursor->active_posinpar, bookmarks[1]);
  EXPECT_FALSE(editor.CPMoveToItem(zqMoveNextItem, false)) << "no third bookmark";
  // The failed jump left the cursor on the second bookmark, so searching backwards from there
  // reaches the first.
  ASSERT_TRUE(editor.CPMoveToItem(zqMoveNextItem, true));
  EXPECT_EQ(cursor->active_posinpar, bookmarks[0]);

  // Page breaks and hyperlinks.
  cursor->MoveTo(Par(0), 0, false, false);
  ASSERT_TRUE(editor.CPMoveToItem(zqMovePagebreak, false));
  EXPECT_EQ(cursor->active_paragraph, Par(2));
  ASSERT_TRUE(editor.CPMoveToItem(zqMoveHyperlink, true));
  EXPECT_EQ(cursor->active_paragraph, second);
  EXPECT_EQ(second->GetObjectRef(cursor->active_posinpar)->ObjType(), zqobjHyperlink);
  EXPECT_FALSE(editor.CPMoveToItem(zqMoveTable, false));
}

TEST_F(EditorPositions, HeaderJumpActivatesAHeaderThenMovesToTheNextLayer) {
  const char* rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\header \\pard Head text\\par}"
      "\\pard Body text\\par}";
  ASSERT_TRUE(LoadRTF(editor, rtf));
  Pump();
  // Loading replaced the document, so the body fetched in SetUp no longer applies.
  body = engine->Body();
  editor.SetActiveText(body);
  cursor->MoveTo(body->FirstPar(), 0, false, false);
  ASSERT_TRUE(editor.CPMoveToItem(zqMoveHeader, false));
  ASSERT_NE(editor.ActiveText(), nullptr);
  EXPECT_EQ(editor.ActiveText()->Kind(), zqIsHeader);
  EXPECT_EQ(editor.FLastMoveToItem, zqMoveHeader);
  // In a header, the jump is the next-layer move: with no other layer it
  // fails and the header stays.
  TZqRTFDataBlock* header = editor.ActiveText();
  EXPECT_EQ(editor.CPMoveToItem(zqMoveHeader, false), engine->c_move(zqmNextLayer, false));
  EXPECT_EQ(editor.ActiveText(), header);
  // Without a footer, the footer jump fails from the body.
  editor.SetActiveText(body);
  EXPECT_FALSE(editor.CPMoveToItem(zqMoveFooter, false));
}

// ------------------------------------------------------------------- images

TEST_F(EditorPositions, ImageShortcutsPlaceTheSelectedObjectAndReformatWhenNeeded) {
  TParagraph* first = Par(0);
  TZqTextObj* image = first->AppendNewObject(zqobjImage, 0);
  ASSERT_NE(image, nullptr);
  // The object occupies one character position at the end of the paragraph, so its index is the
  // new character count less one.
  const int32_t at = first->CharCount - 1;
  ASSERT_EQ(first->GetObjectRef(at), image);
  int reformats = 0;
  // Adds 1 for code 19 and 0 for other codes, so layout and paint updates do not count as
  // reformats.
  editor.OnDelayedUpdate = [&](TObject*, int32_t& code, int32_t) { reformats += code == 19; };
  struct Case {
    TZqSetImageMode mode;
    TTextObjType before;
    TTextObjType after;
    TTextObjWrap wrap;
    bool reformat;
  };
  // The reformat column depends on the mode and on what changes. Anchoring to the paragraph asks
  // for none when the image is already there, but does when it comes from the page;
  // zqImgAsCharacter moves it from page to character without one.
  const Case cases[] = {
      {zqImgAsCharacter, zqotPage, zqotChar, zqwrAutomatic, false},
      {zqImgWrapLeft, zqotChar, zqotPar, zqwrLeft, true},
      {zqImgWrapNone, zqotPage, zqotPage, zqwrNone, true},
      {zqImgNoWrapPage, zqotChar, zqotPage, zqwrNone, false},
      {zqImgAutoWrapLeftAndRightPar, zqotPage, zqotPar, zqwrBoth, false},
      {zqImgAnchorPar, zqotPar, zqotPar, zqwrAutomatic, false},
      {zqImgAnchorPar, zqotPage, zqotPar, zqwrAutomatic, true},
      {zqImgAnchorPage, zqotPar, zqotPage, zqwrAutomatic, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    cursor->MoveTo(first, at, false, false);
    cursor->SetSelectedObject(image);
    ASSERT_EQ(editor.SelectedObject(), image);
    image->SetPositionMode(c.before);
    image->SetWrap(zqwrAutomatic);
    // Updates caused by preparing the image are delivered here, before the counter is zeroed, so
    // they are not blamed on SetImageMode.
    Pump();
    reformats = 0;
    editor.SetImageMode(c.mode);
    Pump();
    EXPECT_EQ(image->PositionMode(), c.after);
    EXPECT_EQ(image->Wrap(), c.wrap);
    EXPECT_EQ(reformats > 0, c.reformat);
  }
  // Under the text, and back.
  cursor->SetSelectedObject(image);
  editor.SetImageMode(zqImgToggleUnderText);
  EXPECT_TRUE(image->Mode().Contains(zqobjObjectUnderText));
  editor.SetImageMode(zqImgToggleUnderText);
  EXPECT_FALSE(image->Mode().Contains(zqobjObjectUnderText));
  // Nothing selected: nothing happens.
  cursor->HideSelection();
  cursor->MoveTo(Par(1), 1, false, false);
  image->SetPositionMode(zqotChar);
  editor.SetImageMode(zqImgAnchorPage);
  EXPECT_EQ(image->PositionMode(), zqotChar);
}

// ------------------------------------------------------------------- sizing

TEST_F(EditorPositions, ResizeFitsTheEngineOnceAndIsNotEnteredAgain) {
  std::vector<std::string> events;
  editor.BeforeResize = [&](TObject*) { events.push_back("before"); };
  editor.OnResize = [&](TObject*) {
    // The screen lock is written into the event text, so the expected "after 0" also proves that
    // the lock has been released by the time OnResize runs.
    events.push_back("after " + std::to_string(editor.FLockScreen));
    editor.Resize();  // entered again: nothing
  };
  // Without bars, so that no bar coming or going sizes the client again.
  editor.SetScrollBars(ssNone);
  Pump();
  events.clear();
  editor.SetBounds(0, 0, 700, 500);
  Pump();
  // One pair of events, although the handler calls Resize itself. If that inner call were let in,
  // more entries would appear.
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after 0"}));
  EXPECT_EQ(engine->WindowWidth(), editor.ClientWidth());
  EXPECT_EQ(engine->FWindowHeight, editor.ClientHeight());
  EXPECT_FALSE(editor.FInResize);

  // Word wrap keeps room for the vertical bar and, laid out normally, the
  // page offset; and asks for a new layout.
  engine->FEditBoxModes.Include(zqemLimitTextWidth);
  engine->FLayoutMode = zqlayNormal;
  // 720 twips * 96 / 1440 = 48 pixels. Together with 16 for the vertical bar, a client width of
  // 700 would leave 700 - 16 - 48 = 636 for the text.
  editor.SetXOffset(720);  // half an inch: 48 pixels
  editor.SetScrollBars(ssVertical);
  editor.Clear();
  editor.Resize();
  EXPECT_EQ(engine->WindowWidth(), editor.ClientWidth() - 16 - 48);
  Pump();
  EXPECT_GE(editor.Count(1), 1) << "a layout followed";
}

TEST_F(EditorPositions, DelayedReformatWaitsForTheEndOfAnUpdate) {
  editor.Clear();
  editor.BeginUpdate();
  editor.DelayedReformat();
  EXPECT_FALSE(editor.PendingUpdate(1));
  EXPECT_FALSE(editor.PendingUpdate(4));
  // Nothing was queued while the update was open; the request was only remembered, and closing the
  // update queues it.
  editor.EndUpdate();
  EXPECT_TRUE(editor.PendingUpdate(1));
  Pump();
  EXPECT_GE(editor.Count(1), 1);
  // A locked screen also keeps the request from being queued. The counter is set directly and put
  // back below, so the editor is not torn down while locked.
  editor.FLockScreen = 1;
  editor.DelayedReformat();
  EXPECT_FALSE(editor.PendingUpdate(1));
  editor.FLockScreen = 0;
}

TEST_F(EditorPositions, AnEditBoxFollowsItsTextOnlyBeyondTwoPixels) {
  engine->FLayoutMode = zqlayNormal;
  engine->FEditBoxModes.Include(zqemAutoSizeWidth);
  int32_t reportedW = 0;
  bool reportedChange = false;
  // While this is true the handler turns down every change, so the editor keeps its size and each
  // case can read the proposed width and decision without altering the next one.
  bool veto = true;
  editor.OnEditBoxChangeWidth = [&](TObject*, int32_t& w, int32_t&, bool& change) {
    reportedW = w;
    reportedChange = change;
    if (veto) change = false;
  };
  editor.UpdateEditBox();
  ASSERT_GT(reportedW, 20);
  // Dividing by 720 instead of 1440 gives twice the offset in pixels, once for each side: an
  // offset of 720 twips yields 96, which is 48 left and 48 right.
  const int32_t margin = editor.XOffset() * 96 / 720;
  const int32_t wanted = reportedW;
  struct Case {
    int32_t windowWidth;
    bool change;
  };
  for (const Case& c : {Case{wanted, false}, Case{wanted + 2, false}, Case{wanted - 2, false},
                        Case{wanted + 3, true}, Case{wanted - 3, true}}) {
    SCOPED_TRACE(c.windowWidth - wanted);
    engine->SetWindowWidth(c.windowWidth);
    editor.UpdateEditBox();
    EXPECT_EQ(reportedW, wanted);
    EXPECT_EQ(reportedChange, c.change);
  }
  // Accepted: the engine lays out for the new width and the control takes it.
  veto = false;
  int32_t laidOutFor = -1;
  editor.BeforeResize = [&](TObject*) {
    // Keeps the width of the first resize only; -1 means none was seen yet. Later resizes may
    // follow when the control takes its new size and would overwrite the value under test.
    if (laidOutFor < 0) laidOutFor = engine->WindowWidth();
  };
  engine->SetWindowWidth(wanted + 40);
  editor.UpdateEditBox();
  EXPECT_EQ(laidOutFor, wanted - margin);
  EXPECT_EQ(editor.Width(), wanted);
  editor.BeforeResize = nullptr;

  // The height: the same rule against the control's height.
  engine->FEditBoxModes.Exclude(zqemAutoSizeWidth);
  engine->FEditBoxModes.Include(zqemAutoSizeHeight);
  editor.SetScrollBars(ssNone);
  int32_t reportedH = 0;
  editor.OnEditBoxChangeHeight = [&](TObject*, int32_t&, int32_t& h, bool& change) {
    reportedH = h;
    reportedChange = change;
  };
  editor.UpdateEditBox();
  // This first call is accepted, since the height handler turns nothing down, so the control's own
  // height is now the wanted one and serves as the base for the cases.
  const int32_t wantedH = editor.Height();
  ASSERT_EQ(reportedH, wantedH);
  // The Case type is reused, and windowWidth holds a height here. A height within two pixels is
  // left as it was set; at three the control goes back to the wanted one.
  for (const Case& c : {Case{wantedH + 2, false}, Case{wantedH - 2, false},
                        Case{wantedH + 3, true}}) {
    SCOPED_TRACE(c.windowWidth - wantedH);
    editor.SetBounds(editor.Left(), editor.Top(), editor.Width(), c.windowWidth);
    editor.UpdateEditBox();
    EXPECT_EQ(reportedChange, c.change);
    EXPECT_EQ(editor.Height(), c.change ? wantedH : c.windowWidth);
  }
}

}  // namespace

namespace {

// A shown editor over a one-paragraph document of its own.
class EditorClickTargets : public ::testing::Test {
protected:
  // Must be called first in each test, as the pointers below are null until then. It lets each
  // test bring its own text, and par is that text's first paragraph.
  void Open(const char* rtf) {
    editor.SetBounds(0, 0, 900, 700);
    editor.HandleNeeded();
    editor.Show();
    editor.Widget()->show();
    ASSERT_TRUE(LoadRTF(editor, rtf));
    Pump();
    ASSERT_TRUE(editor.CheckHasBody());
    Pump();
    engine = editor.Memo();
    cursor = engine->Cursor();
    par = engine->Body()->FirstPar();
    ASSERT_NE(par, nullptr);
  }
  // Maps the window point of a position, as a double click there would.
  void MouseAt(int32_t pos) {
    int32_t page = -1, x = 0, y = 0;
    ASSERT_TRUE(engine->GetXYPositionAtRTF(nullptr, par, pos, page, x, y,
                                           TZqGetXYPositionAtRTFModes{zqCalcScrolling}));
    ASSERT_EQ(editor.CalcMousePageAtXY(x + 1, y + 4, false), 0);
    // The cursor is moved as well, because the double click takes the link, field or word from the
    // cursor and not only from the mapped point.
    cursor->MoveTo(par, pos, false, false);
  }
  TLoggedEditor editor;
  TZqRTFEnginePaint* engine = nullptr;
  TZqRTFDataCursor* cursor = nullptr;
  TParagraph* par = nullptr;
};

TEST_F(EditorClickTargets, AMarkedWebLinkFiresTheLinkEventOnlyWhenLinksAreShown) {
  Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard see http://example.org/x now\\par}");
  // The address is plain text, so it has to be marked before it counts as a link. It stays marked
  // in both turns, which leaves the view option as the only difference between them.
  engine->MarkWebLinks(par);
  std::vector<std::u16string> links;
  editor.HyperLinkEvent = [&](TObject*, const UnicodeString& text, const UnicodeString& url,
                              int32_t) {
    EXPECT_EQ(text, url);
    links.push_back(url);
  };
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    TZqViewOptionsEx view = engine->ViewOptionsEx();
    if (shown) {
      view.Include(zqUnderlineWebLinks);
    } else {
      view.Exclude(zqUnderlineWebLinks);
    }
    engine->SetViewOptionsEx(view);
    links.clear();
    cursor->HideSelection();
    // "see " fills positions 0 to 3, so position 6 is the third letter of the address.
    MouseAt(6);
    editor.ProcessDblClick(0, editor.FMouseX, editor.FMouseY, 0);
    if (shown) {
      EXPECT_EQ(links, std::vector<std::u16string>{u"http://example.org/x"});
      EXPECT_FALSE(cursor->IsSelected());
    } else {
      EXPECT_TRUE(links.empty());
      EXPECT_TRUE(cursor->IsSelected()) << "the word is selected instead";
    }
  }
  // Position 1 lies in "see", outside the marked address, and gives an empty string even though
  // links are shown by now.
  EXPECT_EQ(editor.GetWebLinkAt(par, 1), u"");
}

TEST_F(EditorClickTargets, ADoubleClickInAMergeFieldSelectsTheFieldUnlessSwitchedOff) {
  Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Dear "
       "{\\field{\\*\\fldinst MERGEFIELD Name}{\\fldrslt Name}} friend\\par}");
  int32_t open = -1;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    TZqTextObj* obj = par->GetObjectRef(i);
    if (obj != nullptr && obj->ObjType() == zqobjMergeField && obj->IsStartTag()) open = i;
  }
  ASSERT_GE(open, 0);
  TZqTextObj* field = par->GetObjectRef(open);
  for (const bool switchedOff : {false, true}) {
    SCOPED_TRACE(switchedOff);
    TZqEditOptionsEx2 options = editor.EditOptionsEx2();
    if (switchedOff) {
      options.Include(zqDisableDoubleclickSelectsMarker);
    } else {
      options.Exclude(zqDisableDoubleclickSelectsMarker);
    }
    editor.SetEditOptionsEx2(options);
    cursor->HideSelection();
    // The opening tag takes position open itself, so open + 2 is the "a" of "Name". FieldAtCP has
    // to find the field from inside its text, not just from its tag.
    MouseAt(open + 2);
    EXPECT_EQ(editor.FieldAtCP(false), field);
    editor.ProcessDblClick(0, editor.FMouseX, editor.FMouseY, 0);
    if (switchedOff) {
      EXPECT_NE(cursor->SelectedObject(), field);
      // With the option the field's text is selected as an ordinary word, and the field itself is
      // not the selected object.
      EXPECT_EQ(cursor->GetSelTextW(), u"Name");
    } else {
      EXPECT_EQ(cursor->SelectedObject(), field);
    }
  }
  // Outside the field there is none.
  cursor->MoveTo(par, 1, false, false);
  EXPECT_EQ(editor.FieldAtCP(false), nullptr);
}

}  // namespace
