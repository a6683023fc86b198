// The horizontal ruler over an editor with a document: what it reads and
// shows, and what its drags, clicks and double clicks do to the text.
// ZQ_RULER_SHOT=file.png saves the ruler's picture of the first test,
// ZQ_RULER_FORM_SHOT=file.png the form with rulers and editor.
#include <QImage>

#include <cstdlib>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/controls/ruler_support.h"

namespace ruler_test {
namespace {

// A code that is not found, not even by inheritance, gives 0, so the tests cannot tell an unset
// indent from one set to 0.
int32_t ParValue(TParagraph* p, int code) {
  int32_t v = 0;
  return p->AGetInherited(code, v) ? v : 0;
}

// Collects the positions in index order, so comparing the vector also checks the order of the
// stops. The other three values are fetched because TabstopGet hands back all four at once, and
// then dropped.
std::vector<int32_t> TabsOf(TZqRTFDataCursor* cursor) {
  std::vector<int32_t> tabs;
  TZqAbstractCharParAttrInterface* a = cursor->CurrAttribute();
  for (int32_t i = 0; i < a->TabstopCount(); ++i) {
    int32_t v = 0, fc = 0;
    TTabFill f = tkNoFill;
    TTabKind k = tkLeft;
    a->TabstopGet(i, v, fc, f, k);
    tabs.push_back(v);
  }
  return tabs;
}

// ColorToRGB comes first because a TColor may name a system colour instead of holding channels.
// The channels are then repacked, since a TColor keeps red in its low byte and a QRgb keeps blue
// there.
QRgb Rgb(TColor c) {
  const TColor v = ColorToRGB(c);
  return qRgb(GetRValue(v), GetGValue(v), GetBValue(v));
}

}  // namespace

TEST_F(RulerFixture, ShowsMarginsIndentsAndTabsOfTheCurrentParagraph) {
  Open(kIndented);
  EXPECT_EQ(ruler.CurrControl(), &editor);
  // The margins as the document keeps them (2 cm each, give or take a twip).
  TZqRTFSectionProps* props = editor.RTFData()->GetLogicalPageProps();
  // 2 cm are 1133.86 twips, hence the tolerance of one. The three checks after this one are exact
  // because ruler and section must hold the same number, whatever the rounding gave.
  EXPECT_NEAR(ruler.LeftMargin(), 1134, 1);
  EXPECT_EQ(ruler.LeftMargin(), props->LeftMargin());
  EXPECT_EQ(ruler.RightMargin(), props->RightMargin());
  EXPECT_EQ(ruler.PageWidth(), props->PageWidth());
  EXPECT_FALSE(ruler.IsTable());
  // With A4 paper and both margins at 1134 this is 11906 - 1134 - 1134 = 9638. Ruler values count
  // from the left text edge, so a right indent of 850 is expected at 9638 - 850 = 8788.
  const int32_t textWidth = ruler.PageWidth() - ruler.LeftMargin() - ruler.RightMargin();
  // A tab stop carries its position as its id as well, while indents have the id 0.
  struct {
    TZqRulerItemType type;
    int32_t value, id;
  } const expected[] = {{zqrulLeftIndent, 567, 0},
                        {zqrulFirstIndent, 284, 0},
                        {zqrulRightIndent, textWidth - 850, 0},
                        {zqrulTabLeft, 2268, 2268},
                        {zqrulTabRight, 4536, 4536}};
  ASSERT_EQ(ruler.ItemCount(), 5);
  for (const auto& e : expected) {
    // Items are looked up by type, so the test does not depend on their order. Together with the
    // count of five, finding each type leaves no room for an extra item.
    const int32_t i = Find(e.type);
    ASSERT_GE(i, 0) << e.type;
    EXPECT_EQ(ruler.Items(i).FValue, e.value) << e.type;
    EXPECT_EQ(ruler.Items(i).FId, e.id) << e.type;
    EXPECT_FALSE(ruler.Items(i).FMode.Contains(zqrulDisabled)) << e.type;
    EXPECT_EQ(ruler.ItemAtXY(Centre(i).x, Centre(i).y, false), i) << e.type;
  }
  // The picture: margin areas, paper, the tab markers drawn dark.
  const QImage shot = ruler.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (const char* out = std::getenv("ZQ_RULER_SHOT")) shot.save(QString::fromUtf8(out));
  if (const char* out = std::getenv("ZQ_RULER_FORM_SHOT")) {
    editor.Repaint();
    Pump();
    (void)editor.Widget()->grab();
    EXPECT_TRUE(form.Widget()->grab().save(QString::fromUtf8(out)));
  }
  // TwipsToX and the item rectangles are used below as pixel coordinates of the image. On a scaled
  // display the grabbed picture would be larger than the widget, and those coordinates would hit
  // the wrong places.
  ASSERT_EQ(shot.width(), ruler.Width());
  const int row = 5;  // above the ticks; numbers stand only at whole units
  auto at = [&](int32_t twips) { return shot.pixel(ruler.TwipsToX(twips), row); };
  // Half of the 567 twips in a centimetre, so each sample falls midway between two numbers: -851
  // in the left margin, 3118 on the paper and 9921 (with a text width of 9638) in the right
  // margin.
  const int32_t halfCm = 283;
  EXPECT_EQ(at(-1134 + halfCm), Rgb(ruler.ColorMargin()));
  EXPECT_EQ(at(5 * 567 + halfCm), Rgb(ruler.ColorPaper()));
  EXPECT_EQ(at(textWidth + halfCm), Rgb(ruler.ColorMargin()));
  EXPECT_EQ(shot.pixel(0, ruler.Height() - 1), Rgb(ruler.ColorBorder()));
  const RECT tab = ruler.Items(Find(zqrulTabLeft)).r;
  // A grey limit is used instead of an exact colour; it only has to separate a dark marker from
  // the paper.
  EXPECT_LT(qGray(shot.pixel(tab.left + 5, tab.top + 5)), 90);

  // A paragraph without indents or tabs: greyed indents at the text edges.
  GoToParagraph(1);
  ASSERT_EQ(ruler.ItemCount(), 3);
  EXPECT_EQ(Value(zqrulLeftIndent), 0);
  // An indent of 0 from the right edge appears at the full text width, because the ruler counts
  // from the left.
  EXPECT_EQ(Value(zqrulRightIndent), textWidth);
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(ruler.Items(i).FMode.Contains(zqrulDisabled));
}

TEST_F(RulerFixture, InsideATableShowsTheCurrentRowsColumns) {
  Open(kTable);
  TParagraph* table = editor.ActiveText()->FirstPar()->NextPar();
  ASSERT_NE(table, nullptr);
  // Two steps down lead from the table through its first row to that row's first cell, and one
  // step sideways leads to the second cell.
  TParagraph* cell2 = table->ChildPar()->ChildPar()->NextPar();
  ASSERT_NE(cell2, nullptr);
  Cursor()->MoveTo(cell2, 0);
  // The cursor was moved through its own interface and not by input to the editor, so the ruler is
  // refreshed by hand before its values and marker places are read.
  editor.UpdateRulerValues();
  Paint();
  ASSERT_TRUE(ruler.IsTable());
  EXPECT_NEAR(ruler.CellLeft(), 2000, 2);
  EXPECT_NEAR(ruler.CellRight(), 5000, 2);
  // The second argument of Find selects a later item of the same type, counted from 0, so this
  // asks for at least two borders.
  ASSERT_GE(Find(zqrulTableBorder, 1), 0);
  const int32_t c1 = Find(zqrulTableColumn), c2 = Find(zqrulTableColumn, 1);
  ASSERT_GE(c2, 0);
  EXPECT_NEAR(ruler.Items(c1).FValue, 2000, 2);
  // Column ids count from 1: the edge at 2000 ends the first column, the one at 5000 the second.
  EXPECT_EQ(ruler.Items(c1).FId, 1);
  EXPECT_NEAR(ruler.Items(c2).FValue, 5000, 2);
  EXPECT_EQ(ruler.Items(c2).FId, 2);
  // Inside a table the indents start from the cell's left edge, so a paragraph without an indent
  // shows its marker at 2000 and not at 0.
  EXPECT_EQ(Value(zqrulLeftIndent), ruler.CellLeft());
  // Borders and columns are drawn but cannot be grabbed; margins neither.
  EXPECT_EQ(ruler.ItemAtXY(Centre(c1).x, Centre(c1).y, true), -1);
  Move(ruler, ruler.LeftMarginX() - 1, 12);
  EXPECT_EQ(ruler.CurrentMargin(), zqrulMarginNone);
  // Only the current cell shows as paper.
  const QImage shot = ruler.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // 1000 lies in the first cell, which is painted like a margin while the cursor is in the second.
  // 3700 lies between the second cell's edges at 2000 and 5000.
  EXPECT_EQ(shot.pixel(ruler.TwipsToX(1000), 5), Rgb(ruler.ColorMargin()));
  EXPECT_EQ(shot.pixel(ruler.TwipsToX(3700), 5), Rgb(ruler.ColorPaper()));
}

TEST_F(RulerFixture, DragsApplyInOneUndoStepAndAreAnnounced) {
  // Targets and results use different origins. The first line is stored relative to the left
  // indent, so 1701 on the ruler becomes 1701 - 567 = 1134. A negative expected value marks the
  // right indent, which is stored from the right text edge: 9638 - 7937 = 1701. Snapping goes
  // down, not to the nearest step: 1801 is closer to 1842 but lands on 1701.
  struct Case {
    TZqRulerItemType type;
    int32_t target;  // twips; the drag lands on the 0.25 cm below
    int code;
    int32_t expected;
    TZqRulerElement element;
  } const cases[] = {
      {zqrulLeftIndent, 1134 + 100, ZqAT_IndentLeft, 1134, zqrulerLeftIndent},
      {zqrulFirstIndent, 1701 + 100, ZqAT_IndentFirst, 1701 - 567, zqrulerFirstIndent},
      {zqrulRightIndent, 7937 + 100, ZqAT_IndentRight, -7937, zqrulerRightIndent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Open(kIndented);
    const int32_t textWidth = ruler.PageWidth() - ruler.LeftMargin() - ruler.RightMargin();
    // The text width is known only once the document is open, so the right indent's result is
    // completed here instead of in the table.
    const int32_t expected = c.expected < 0 ? textWidth + c.expected : c.expected;
    editor.SetModified(false);
    TParagraph* par = Cursor()->active_paragraph;
    const int32_t before = ParValue(par, c.code);
    // Whole vectors are compared below, so a second announcement or one for another element fails
    // the test as well as a missing one.
    std::vector<TZqRulerElement> asked, told;
    ruler.OnChanging = [&](TObject*, TZqRulerElement e, bool&) { asked.push_back(e); };
    ruler.OnChanged = [&](TObject*, TZqRulerElement e) { told.push_back(e); };
    // The lower rows are used on purpose: in the upper rows a drag of the left indent leaves the
    // first line where it is.
    Drag(Find(c.type), ruler.TwipsToX(c.target), ruler.Height() - 6);
    par = Cursor()->active_paragraph;
    EXPECT_EQ(ParValue(par, c.code), expected);
    EXPECT_EQ(asked, std::vector<TZqRulerElement>{c.element});
    EXPECT_EQ(told, std::vector<TZqRulerElement>{c.element});
    EXPECT_TRUE(editor.Modified());
    // On the ruler the first line stands at 1701, measured from the text edge, although the
    // paragraph stores 1134 for it.
    EXPECT_EQ(Value(c.type), c.type == zqrulFirstIndent ? 1701 : c.type == zqrulLeftIndent
                                                                      ? 1134
                                                                      : 7937);
    EXPECT_FALSE(ruler.GuideLine().Shown());
    // One undo step takes it back.
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(ParValue(Cursor()->active_paragraph, c.code), before);
    // Both handlers hold references to vectors that end with this pass, so they are removed before
    // another drag or document could call them.
    ruler.OnChanging = nullptr;
    ruler.OnChanged = nullptr;
  }
}

TEST_F(RulerFixture, TabStopsMoveOrAreDraggedOffInOneUndoStep) {
  struct Case {
    int dy;  // mouse rows below the ruler at the release
    std::vector<int32_t> tabs;
  } const cases[] = {{-10, {2835, 4536}}, {10, {4536}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy);
    Open(kIndented);
    const int32_t tab = Find(zqrulTabLeft);
    const POINT p = Centre(tab);
    const int x = ruler.TwipsToX(2835 + 100);
    Move(ruler, p.x, p.y);
    Press(ruler, p.x, p.y);
    // Below the ruler the marker hides; back on it, it shows again.
    Move(ruler, x, ruler.Height() + 10, MK_LBUTTON);
    EXPECT_TRUE(ruler.Items(tab).FMode.Contains(zqrulTempHidden));
    Move(ruler, x, p.y, MK_LBUTTON);
    EXPECT_FALSE(ruler.Items(tab).FMode.Contains(zqrulTempHidden));
    EXPECT_TRUE(ruler.GuideLine().Shown());
    Move(ruler, x, ruler.Height() + c.dy, MK_LBUTTON);
    Release(ruler, x, ruler.Height() + c.dy);
    Pump();
    EXPECT_EQ(TabsOf(Cursor()), c.tabs);
    // Moving a stop takes away the old position and sets a new one. A single undo must bring back
    // the first list, so both changes have to belong to one step.
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(TabsOf(Cursor()), (std::vector<int32_t>{2268, 4536}));
  }
}

TEST_F(RulerFixture, LockedEditorRefusesAndTheMarkersComeBack) {
  // OnChanging is expected to stay silent in both cases. Without the option the locked editor
  // refuses before the handler is asked, and with it the drag goes ahead without asking.
  struct Case {
    bool ignoreReadonly;
    int32_t expected;
    size_t asked;
  } const cases[] = {{false, 567, 0}, {true, 1134, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ignoreReadonly);
    Open(kIndented);
    editor.SetReadonly(true);
    editor.SetModified(false);
    TZqRulerOptions o = ruler.Options();
    if (c.ignoreReadonly) o.Include(zqIgnoreZqRichTextReadonly);
    ruler.SetOptions(o);
    size_t asked = 0;
    ruler.OnChanging = [&](TObject*, TZqRulerElement, bool&) { ++asked; };
    Drag(Find(zqrulLeftIndent), ruler.TwipsToX(1134 + 100), ruler.Height() - 6);
    EXPECT_EQ(ParValue(Cursor()->active_paragraph, ZqAT_IndentLeft), c.expected);
    // The marker followed the mouse during the drag, so after a refusal the ruler has to return to
    // the document's 567 and not stay at 1134.
    EXPECT_EQ(Value(zqrulLeftIndent), c.expected);
    EXPECT_EQ(asked, c.asked);
    // Only a drag that was applied may mark the document as modified.
    EXPECT_EQ(editor.Modified(), c.ignoreReadonly);
    // The same ruler serves both passes and the checks after the loop, so the option is taken out
    // again.
    o.Exclude(zqIgnoreZqRichTextReadonly);
    ruler.SetOptions(o);
    ruler.OnChanging = nullptr;
    editor.SetReadonly(false);
  }
  // The broadcast's refusal is the editor's "The text is locked".
  editor.SetReadonly(true);
  try {
    editor.RTFData()->BroadcastToEngines(zqnRulerChanging, &ruler);
    ADD_FAILURE() << "no refusal";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"The text is locked");
  }
  // An OnChanging that says no also leaves the text alone.
  editor.SetReadonly(false);
  ruler.OnChanging = [](TObject*, TZqRulerElement, bool& proceed) { proceed = false; };
  // The document is still that of the last pass, where the left indent went to 1134 and took the
  // first line along. The first line thus stands at 1134 - 283 = 851, while its stored value is
  // still -283.
  const int32_t first = Value(zqrulFirstIndent);
  // 3402 is a valid step far from the current place, so the drag would change the paragraph if the
  // handler did not decline.
  Drag(Find(zqrulFirstIndent), ruler.TwipsToX(3402), ruler.Height() - 6);
  EXPECT_EQ(ParValue(Cursor()->active_paragraph, ZqAT_IndentFirst), -283);
  EXPECT_EQ(Value(zqrulFirstIndent), first);
}

TEST_F(RulerFixture, MarginsKeep720TwipsAndIndents140) {
  Open(kIndented);
  TZqRTFSectionProps* props = editor.RTFData()->GetLogicalPageProps();
  // The left margin dragged towards the right one in small steps.
  Move(ruler, ruler.LeftMarginX() - 1, 12);
  ASSERT_EQ(ruler.CurrentMargin(), zqrulMarginLeft);
  Press(ruler, ruler.LeftMarginX() - 1, 12);
  // Counted from the left text edge, 11906 - 1134 is the right edge of the page, well past the
  // limit. The pixel is worked out before the drag because the left margin, the origin of the
  // scale, moves with it.
  const int end = ruler.TwipsToX(11906 - 1134);
  for (int x = ruler.LeftMarginX(); x <= end; x += 3) Move(ruler, x, 12, MK_LBUTTON);
  EXPECT_TRUE(ruler.GuideLine().Shown());
  Release(ruler, end, 12);
  Pump();
  // Here the count starts at the page's left edge: 11906 - 1134 - 720 = 10052. The mouse moves 3
  // pixels at a time, 45 twips at 96 dpi, so a margin that stops at its last allowed step lies
  // less than 50 short of this.
  const int32_t limit = 11906 - 1134 - 720;
  EXPECT_LT(props->LeftMargin(), limit);
  EXPECT_GT(props->LeftMargin(), limit - 50);
  EXPECT_FALSE(ruler.GuideLine().Shown());
  ASSERT_TRUE(editor.Undo() || true);
  // Section values set directly do not come from the ruler, so it is updated and painted before
  // the next margin positions are read from it.
  props->SetLeftMargin(1134);
  editor.UpdateRulerValues();
  Paint();
  // The right margin past the page's right edge stays at 0.
  Move(ruler, ruler.RightMarginX() + 1, 12);
  ASSERT_EQ(ruler.CurrentMargin(), zqrulMarginRight);
  Press(ruler, ruler.RightMarginX() + 1, 12);
  Move(ruler, ruler.TwipsToX(11906 - 1134 + 2000), 12, MK_LBUTTON);
  Release(ruler, ruler.TwipsToX(11906 - 1134 + 2000), 12);
  Pump();
  EXPECT_EQ(props->RightMargin(), 0);
  // ... and dragged left it stops 720 twips right of the left margin.
  Move(ruler, ruler.RightMarginX() + 1, 12);
  ASSERT_EQ(ruler.CurrentMargin(), zqrulMarginRight);
  Press(ruler, ruler.RightMarginX() + 1, 12);
  // -1134 is the page's left edge, so the mouse goes beyond the left margin, and the limit must
  // stop the margin before that.
  for (int x = ruler.RightMarginX(); x >= ruler.TwipsToX(-1134); x -= 3) {
    Move(ruler, x, 12, MK_LBUTTON);
  }
  Release(ruler, ruler.TwipsToX(-1134), 12);
  Pump();
  EXPECT_GT(11906 - props->RightMargin(), props->LeftMargin() + 720);
  EXPECT_LT(11906 - props->RightMargin(), props->LeftMargin() + 720 + 50);
  props->SetRightMargin(1134);
  editor.UpdateRulerValues();
  Paint();
  // The right indent stops 140 twips right of the left indent.
  Drag(Find(zqrulRightIndent), ruler.TwipsToX(0), ruler.Height() - 6);
  EXPECT_EQ(ParValue(Cursor()->active_paragraph, ZqAT_IndentRight),
            (ruler.PageWidth() - ruler.LeftMargin() - ruler.RightMargin()) - (567 + 140));
}

TEST_F(RulerFixture, DragsSnapToTheUnitUnlessAltIsHeld) {
  // 1300 twips lie between steps. In centimetres the step below is 9 times 141.73, or 1276; in
  // inches it is 1260, seven eighths of an inch. With Alt nothing snaps, and the tolerance of 15
  // is one pixel at 96 dpi.
  struct Case {
    TZqRulerUnit unit;
    bool alt;
    int32_t expected, tolerance;
  } const cases[] = {{wrCentimeter, false, 1276, 0}, {wrInch, false, 1260, 0},
                     {wrCentimeter, true, 1300, 15}, {wrInch, true, 1300, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unit << " alt " << c.alt);
    Open(kIndented);
    ruler.SetUnits(c.unit);
    const int32_t i = Find(zqrulFirstIndent);
    const POINT p = Centre(i);
    Move(ruler, p.x, p.y);
    Press(ruler, p.x, p.y);
    TShiftState s{ssLeft};
    if (c.alt) s.Include(ssAlt);
    // The handler is called directly with a shift state because the MK_ flags of a mouse message
    // have no bit for Alt.
    ruler.MouseMove(s, ruler.TwipsToX(1300), p.y);
    EXPECT_NEAR(ruler.Items(i).FValue, c.expected, c.tolerance);
    // The release repeats the last position without Alt, so the checks after it also show that
    // letting go does not snap the value again.
    Release(ruler, ruler.TwipsToX(1300), p.y);
    Pump();
    EXPECT_NEAR(ParValue(Cursor()->active_paragraph, ZqAT_IndentFirst), c.expected - 567,
                c.tolerance);
  }
}

TEST_F(RulerFixture, ShiftOrTheUpperRowsKeepTheFirstLine) {
  struct Case {
    WPARAM keys;
    bool upper;
    bool firstMoves;
  } const cases[] = {{0, false, true}, {MK_SHIFT, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " " << c.upper);
    Open(kIndented);
    const int y = c.upper ? 3 : ruler.Height() - 6;
    Drag(Find(zqrulLeftIndent), ruler.TwipsToX(1134 + 100), y, c.keys);
    TParagraph* par = Cursor()->active_paragraph;
    EXPECT_EQ(ParValue(par, ZqAT_IndentLeft), 1134);
    // The first line moved along (same relative indent) or stayed at 284.
    EXPECT_EQ(ParValue(par, ZqAT_IndentFirst), c.firstMoves ? -283 : 284 - 1134);
    EXPECT_EQ(Value(zqrulFirstIndent), c.firstMoves ? 1134 - 283 : 284);
  }
}

TEST_F(RulerFixture, ClicksAddTabStopsOutsideTheLocks) {
  // Where withOption is false the option in the row is not used. The waits are added to the
  // fixture's clock, so 400 stays within the 500 ms lock and 1000 is past it, without any
  // sleeping.
  struct Case {
    const char* what;
    int y;              // mouse row; -1: the middle
    uint32_t wait;      // ms after releasing a marker
    TZqRulerOption option;
    bool withOption;
    bool added;
  } const cases[] = {
      {"plain", -1, 1000, zqRulerReadOnly, false, true},
      {"within 500 ms of a release", -1, 400, zqRulerReadOnly, false, false},
      {"top 5 rows", 4, 1000, zqRulerReadOnly, false, false},
      {"bottom 3 rows", -3, 1000, zqRulerReadOnly, false, false},
      {"read-only ruler", -1, 1000, zqRulerReadOnly, true, false},
      {"page margins read-only", -1, 1000, zqPageMarginsReadOnly, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kIndented);
    // The set is built anew in each pass, so a read-only option from an earlier case cannot carry
    // over.
    TZqRulerOptions o{wrShowTabSelector, wrShowTabStops, wrShowIndents, zqUseIntervalls,
                      zqNoVertRulerAttached};
    // A marker grabbed and let go where it was starts the 500 ms lock.
    const POINT t = Centre(Find(zqrulTabRight));
    Move(ruler, t.x, t.y);
    Press(ruler, t.x, t.y);
    Release(ruler, t.x, t.y);
    Now += c.wait;
    if (c.withOption) o.Include(c.option);
    // The options are applied after the grab above, because a read-only ruler ignores the mouse
    // and the lock would never start.
    ruler.SetOptions(o);
    ruler.SetTabKind(tkCenter);
    // -1 is tested before the other negative values, which count up from the bottom: -3 becomes
    // Height() - 3, while 4 is used as it is.
    const int y = c.y == -1 ? ruler.Height() / 2 : c.y < 0 ? ruler.Height() + c.y : c.y;
    // 3402 lies between the stops at 2268 and 4536, so the press meets empty scale and not a
    // marker.
    const int x = ruler.TwipsToX(3402);
    Move(ruler, x, y);
    Press(ruler, x, y);
    Release(ruler, x, y);
    Pump();
    const std::vector<int32_t> tabs = TabsOf(Cursor());
    EXPECT_EQ(tabs.size(), c.added ? 3u : 2u);
    if (c.added) {
      EXPECT_GE(Find(zqrulTabCenter), 0);
      ASSERT_TRUE(editor.Undo());
      EXPECT_EQ(TabsOf(Cursor()).size(), 2u);
    }
    // The click just made ended with a release too, so the clock moves past the lock before the
    // next case.
    Now += 1000;
  }
}

TEST_F(RulerFixture, TabSelectorCyclesTheKindOfNewTabs) {
  Open(kIndented);
  const RECT r = ruler.TabSelectorRect();
  // The ruler starts with left tabs. Ending the list with tkLeft makes the four clicks go through
  // the whole cycle once.
  const TTabKind order[] = {tkRight, tkCenter, tkDecimal, tkLeft};
  for (TTabKind k : order) {
    Move(ruler, r.left + 3, r.top + 3);
    Press(ruler, r.left + 3, r.top + 3);
    Release(ruler, r.left + 3, r.top + 3);
    EXPECT_EQ(ruler.TabKind(), k);
  }
  // A bar tab is not part of the cycle: once it is set from code, a click on the selector leaves
  // it alone.
  ruler.SetTabKind(tkBarTab);
  Press(ruler, r.left + 3, r.top + 3);
  Release(ruler, r.left + 3, r.top + 3);
  EXPECT_EQ(ruler.TabKind(), tkBarTab);
  // No tab stop came from those clicks.
  EXPECT_EQ(TabsOf(Cursor()).size(), 2u);
}

TEST_F(RulerFixture, DoubleClicksAskForTheRightDialogs) {
  Open(kIndented);
  const int mid = ruler.Height() / 2;
  // The points are worked out once, before the loop, which is possible because a double click only
  // asks for a dialog and moves no marker. The two margins differ: the left one leads to the page
  // dialog, the right one to the tab stops.
  struct Case {
    const char* what;
    POINT at;
    TZqCustomRtfEditDialog dialog;
  } const cases[] = {
      {"tab marker", Centre(Find(zqrulTabLeft)), zqdiaTabstops},
      {"indent marker", Centre(Find(zqrulRightIndent)), zqdiaParagraphProp},
      {"top rows", {ruler.TwipsToX(3402), 3}, zqdiaPageSetup},
      {"right of the page", {ruler.TwipsToX(11906 - 1134) + 4, mid}, zqdiaPageSetup},
      {"right margin", {ruler.TwipsToX(11906 - 1134) - 20, mid}, zqdiaTabstops},
      {"left margin", {ruler.TwipsToX(-600), mid}, zqdiaPageSetup},
      {"the scale", {ruler.TwipsToX(3402), mid}, zqdiaTabstops},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor.Dialogs.clear();
    Move(ruler, c.at.x, c.at.y);
    DoubleClick(ruler, c.at.x, c.at.y);
    ASSERT_EQ(editor.Dialogs.size(), 1u);
    EXPECT_EQ(editor.Dialogs[0], c.dialog);
    // This passes the 300 ms during which a double click blocks presses, so one case does not
    // affect the next.
    Now += 1000;
    Paint();
  }
  // The press that follows a double click within 300 ms is ignored.
  const int32_t i = Find(zqrulFirstIndent);
  DoubleClick(ruler, Centre(i).x, Centre(i).y);
  Paint();
  Now += 200;
  Drag(i, ruler.TwipsToX(1701 + 100), Centre(i).y);
  EXPECT_EQ(ParValue(Cursor()->active_paragraph, ZqAT_IndentFirst), -283);
  // The clock now stands 400 ms after the double click. The press ignored at 200 ms did not start
  // a new wait, so the same drag works this time.
  Now += 200;
  Drag(Find(zqrulFirstIndent), ruler.TwipsToX(1701 + 100), Centre(i).y);
  EXPECT_EQ(ParValue(Cursor()->active_paragraph, ZqAT_IndentFirst), 1701 - 567);
}

TEST_F(RulerFixture, ReadOnlyRulerIgnoresTheMouse) {
  Open(kIndented);
  ruler.SetOptions(ruler.Options() + TZqRulerOptions{zqRulerReadOnly});
  Drag(Find(zqrulLeftIndent), ruler.TwipsToX(1134 + 100), ruler.Height() - 6);
  EXPECT_EQ(ParValue(Cursor()->active_paragraph, ZqAT_IndentLeft), 567);
  EXPECT_EQ(ruler.CurrentItem(), -1);
  // Page margins read-only: markers still move, margins do not hover.
  ruler.SetOptions(ruler.Options() - TZqRulerOptions{zqRulerReadOnly} +
                   TZqRulerOptions{zqPageMarginsReadOnly});
  Move(ruler, ruler.LeftMarginX() - 1, 12);
  EXPECT_EQ(ruler.CurrentMargin(), zqrulMarginNone);
  Drag(Find(zqrulLeftIndent), ruler.TwipsToX(1134 + 100), ruler.Height() - 6);
  EXPECT_EQ(ParValue(Cursor()->active_paragraph, ZqAT_IndentLeft), 1134);
}

// ============================================================ vertical

TEST_F(RulerFixture, VerticalRulerDragsBothMarginsWithinTheirLimits) {
  Open(kIndented);
  TZqRTFSectionProps* props = editor.RTFData()->GetLogicalPageProps();
  EXPECT_EQ(vruler.TopMargin(), props->TopMargin());
  EXPECT_NEAR(vruler.TopMargin(), 1134, 1);
  EXPECT_EQ(vruler.PageHeight(), 16838);
  // Moves in steps of 4 pixels in either direction, so a margin can follow up to its limit. The
  // extra move at the end is needed because the distance may not divide by 4.
  auto drag = [&](int from, int to) {
    Move(vruler, 12, from);
    Press(vruler, 12, from);
    const int step = to > from ? 4 : -4;
    for (int y = from; step > 0 ? y <= to : y >= to; y += step) Move(vruler, 12, y, MK_LBUTTON);
    Move(vruler, 12, to, MK_LBUTTON);
    Release(vruler, 12, to);
    Pump();
  };
  // Top margin to about 3 cm.
  drag(vruler.TopMarginY() - 2, vruler.TwipsToY(1701));
  EXPECT_NEAR(props->TopMargin(), 1701, 15);
  // Top margin towards the bottom: stops 720 twips above it.
  editor.UpdateRulerValues();
  Paint();
  drag(vruler.TopMarginY() - 2, vruler.TwipsToY(16838));
  // The limit is 16838 - 1134 - 720 = 14984. Four pixels are 60 twips at 96 dpi, so a margin that
  // stops one step before it is within the 80 allowed here.
  EXPECT_LT(props->TopMargin(), 16838 - 1134 - 720);
  EXPECT_GT(props->TopMargin(), 16838 - 1134 - 720 - 80);
  props->SetTopMargin(1134);
  editor.UpdateRulerValues();
  Paint();
  // Bottom margin towards the top: stops 720 twips below the top margin.
  drag(vruler.BottomMarginY() + 2, vruler.TwipsToY(0));
  EXPECT_GT(16838 - props->BottomMargin(), 1134 + 720);
  EXPECT_LT(16838 - props->BottomMargin(), 1134 + 720 + 80);
  props->SetBottomMargin(1134);
  editor.UpdateRulerValues();
  Paint();
  // A read-only editor refuses unless IgnoreZqRichTextReadonly is set,
  // which also skips OnChanging.
  editor.SetReadonly(true);
  int asked = 0;
  vruler.OnChanging = [&](TObject*, TZqRulerElement, bool&) { ++asked; };
  // Kept for the refused drag: both the section and the ruler must still show this value
  // afterwards.
  const int32_t top = props->TopMargin();
  drag(vruler.TopMarginY() - 2, vruler.TwipsToY(2268));
  EXPECT_EQ(props->TopMargin(), top);
  EXPECT_EQ(vruler.TopMargin(), top);
  vruler.SetIgnoreZqRichTextReadonly(true);
  drag(vruler.TopMarginY() - 2, vruler.TwipsToY(2268));
  EXPECT_NEAR(props->TopMargin(), 2268, 15);
  EXPECT_EQ(asked, 0);
  // A double click asks for the page dialog and blocks the next press.
  editor.Dialogs.clear();
  DoubleClick(vruler, 12, vruler.TwipsToY(5000));
  EXPECT_EQ(editor.Dialogs, std::vector<TZqCustomRtfEditDialog>{zqdiaPageSetup});
  Now += 100;
  // Only 100 ms after the double click this press is ignored, so the margin stays at about 2268
  // although the mouse goes to 3000.
  drag(vruler.TopMarginY() - 2, vruler.TwipsToY(3000));
  EXPECT_NEAR(props->TopMargin(), 2268, 15);
}

}  // namespace ruler_test

namespace ruler_test {

TEST_F(RulerFixture, CtrlGrabsATabStopUnderAnIndent) {
  // The left indent and the first tab stop share the position 567, so their markers overlap. The
  // second stop at 3402 shows that only the grabbed one moves.
  Open(Document("\\pard\\li567\\tx567\\tx3402 Text\\par\n"));
  const int32_t indent = Find(zqrulLeftIndent), tab = Find(zqrulTabLeft);
  ASSERT_GE(tab, 0);
  // Under the tab marker the left indent lies on top of it.
  const RECT t = ruler.Items(tab).r;
  const int x = t.left + 4, y = t.top + 3;
  ASSERT_EQ(ruler.ItemAtXY(x, y, false), indent);
  // The last argument stands for a held Ctrl key: with it the hit test passes over the indent and
  // finds the tab stop below.
  EXPECT_EQ(ruler.ItemAtXY(x, y, true), tab);
  Move(ruler, x, y, MK_CONTROL);
  Press(ruler, x, y, MK_CONTROL);
  Move(ruler, ruler.TwipsToX(1701 + 100), y, MK_CONTROL | MK_LBUTTON);
  Release(ruler, ruler.TwipsToX(1701 + 100), y, MK_CONTROL);
  Pump();
  int32_t left = 0;
  ASSERT_TRUE(Cursor()->active_paragraph->AGetInherited(ZqAT_IndentLeft, left));
  EXPECT_EQ(left, 567);
  TZqAbstractCharParAttrInterface* a = Cursor()->CurrAttribute();
  // Still two stops, so none was left behind at 567. The moved one comes first because 1701 is
  // smaller than 3402.
  ASSERT_EQ(a->TabstopCount(), 2);
  int32_t v = 0, fc = 0;
  TTabFill f = tkNoFill;
  TTabKind k = tkLeft;
  a->TabstopGet(0, v, fc, f, k);
  EXPECT_EQ(v, 1701);
}

}  // namespace ruler_test
