// The bullet and numbering dialog over an editor: which styles become
// tiles on which page, which tiles are down when it opens, what a click
// does to the tiles, what OK writes for simple, outline and unnumbered
// choices, the edit menu and the moving of a numbering to another style,
// the highlight of the cursor's numbering, and the hidden outline page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QtTest/QTest>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "controls/ZqBulletDlg.h"
#include "controls/ZqLngCtr.h"
#include "controls/ZqOutlineDefDlg.h"
#include "controls/ZqSymbolDlg.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/classes.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/controls/controls_test_support.h"

namespace bullet_dialog_test {

// Handles Qt's events and the application's own messages in turn. The rounds repeat because
// handling one queue can post to the other. Three rounds are a fixed bound; the loop does not wait
// until both queues are empty.
void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// Keeps the order of the tiles and gives nullptr for an empty tile, so a test can compare a whole
// page, its order included, with one list.
std::vector<TZqRTFNumberingStyle*> StylesOf(const std::vector<TZqBulletDialogBtn*>& tiles) {
  std::vector<TZqRTFNumberingStyle*> result;
  for (TZqBulletDialogBtn* tile : tiles) result.push_back(tile->NumberStyle);
  return result;
}

// Same order as StylesOf, so entry i of both results speaks of the same tile.
std::vector<bool> DownOf(const std::vector<TZqBulletDialogBtn*>& tiles) {
  std::vector<bool> result;
  for (TZqBulletDialogBtn* tile : tiles) result.push_back(tile->Down());
  return result;
}

class BulletDialog : public ::testing::Test {
protected:
  // Loads four plain paragraphs and builds a known set of styles. The order of the Add calls
  // matters: the pages are expected to show their tiles in that order.
  void SetUp() override {
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\n"
        "\\pard One\\par\n\\pard Two\\par\n\\pard Three\\par\n\\pard Four\\par\n}";
    TMemoryStream stream;
    stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    // Writing leaves the stream position at the end, so it goes back to the start before the load.
    stream.SetPosition(0);
    ASSERT_TRUE(Editor.RTFData()->LoadFromStream(stream, u"RTF", false));
    ASSERT_TRUE(Editor.CheckHasBody());
    Styles = Editor.NumberStyles();
    ASSERT_NE(Styles, nullptr);
    // The tests compare complete tile lists and style counts, so the collection starts without
    // styles that loading may have brought in.
    Styles->ClearStyles();
    // Bullets: one with a text, one without texts (not offered), a
    // character kind with a text.
    Bullet = Add(zq_bullet, u"\u2022", u"");
    BareBullet = Add(zq_bullet, u"", u"");
    Dash = Add(zq_char, u"-", u"");
    // Numbers: a plain one, one with indents of its own, and a kind that
    // no page offers.
    Arabic = Add(zq_1, u"", u".");
    Roman = Add(zq_lg_i, u"", u".");
    Roman->GetTextStyle()->ASet(ZqAT_IndentLeft, 720);
    Roman->GetTextStyle()->ASet(ZqAT_IndentFirst, -360);
    First = Add(zq_1st, u"", u"");
    // Two outlines: the first with legal numbering on every level.
    LegalGroup = Styles->NewOutlineGroup({zqNumLegal}, Legal, 0);
    // NewOutlineGroup has filled the array by now. The two outlines differ in the zqNumLegal
    // option and in this setting, and the indent test compares them.
    for (TZqRTFNumberingStyle* s : Legal) s->SetUsePrev(true);
    PlainGroup = Styles->NewOutlineGroup({}, Plain, 0);
    Editor.ReformatAll(true, false);
    // The preparation above may have marked the document as changed. Clearing the flag lets a test
    // blame the dialog for a later true value.
    Editor.SetModified(false);
    Dlg.SetEditBox(&Editor);
  }

  // Adds a simple style, one outside the outlines. The text before the number goes to text B and
  // the one after it to text A: Add(zq_1, u"", u".") puts the dot into text A.
  TZqRTFNumberingStyle* Add(TZqNumberStyle kind, const UnicodeString& before,
                            const UnicodeString& after) {
    auto* s = static_cast<TZqRTFNumberingStyle*>(Styles->Add(u"", ZqStyleUsedByAll));
    s->SetStyle(kind);
    s->SetTextB(before);
    s->SetTextA(after);
    return s;
  }

  // Counts from 0 and stops at the end of the list, giving nil there. The other helpers use the
  // result unchecked, so an index must name a loaded paragraph, 0 to 3.
  TParagraph* Par(int index) {
    TParagraph* p = Editor.BodyText()->FirstPar();
    for (int i = 0; i < index && p != nullptr; ++i) p = p->Next();
    return p;
  }

  // Numbers a paragraph directly in the model, without the dialog, to prepare a starting state.
  // The level is written for outline styles alone; for a simple style a level left from an earlier
  // call stays in place.
  void Number(int index, TZqRTFNumberingStyle* style) {
    TParagraph* p = Par(index);
    p->ASet(ZqAT_NumberStyle, style->StyleID());
    if (style->Group() > 0) p->ASet(ZqAT_NumberLevel, style->LevelInGroup());
    // The attributes were written past the editor, so the paragraph is marked before the reformat
    // that has to take them in.
    p->prop.Include(paprMustInit);
    Editor.ReformatAll(true, false);
  }

  // Goes before Run: the dialog takes its opening state from the cursor's paragraph, and OK writes
  // to it.
  void PutCursor(int index) { Editor.SetActiveParagraph(Par(index)); }

  // Runs the dialog; the step gets the form once it is up and must end it.
  bool Run(const std::function<void(TZqBulletDialog&)>& step) {
    // The tests read the result as true after OK and false after Cancel.
    return controls_test::RunAnswered(Dlg, step);
  }

  // Clicks a tile on its page, as the user sees it.
  static void ClickTile(TZqBulletDialog& f, TZqBulletDialogBtn* tile,
                        Qt::MouseButton button = Qt::LeftButton) {
    // A fatal failure in a helper leaves just the helper. With a nil tile the test is marked
    // failed and nothing is clicked, but the caller's step runs on.
    ASSERT_NE(tile, nullptr);
    // The tile's page has to be in front for the click to reach a shown tile. This changes the
    // current page, so a test that checks the opening page does so before its first click.
    f.PageControl1->setCurrentWidget(tile->ActivePage);
    QTest::mouseClick(tile, button, {}, QPoint(5, 5));
  }

  // The tile of a style; nil when none shows it.
  static TZqBulletDialogBtn* TileOf(TZqBulletDialog& f, TZqRTFNumberingStyle* style) {
    // Searches the tiles of all pages. The outline page has tiles for the shown outline only, so a
    // style of the other one gives nil. Asking for nullptr would find an empty tile, which the
    // tests take from Tiles(page)[0] instead.
    for (TZqBulletDialogBtn* tile : f.FAllOptions) {
      if (tile->NumberStyle == style) return tile;
    }
    return nullptr;
  }

  // The value -99999 stands for "not set". It has to differ from 0, because choosing no numbering
  // writes a real 0, while an untouched paragraph has no attribute.
  int32_t Attr(int index, int code) { return Par(index)->AGetDef(code, -99999); }
  bool Has(int index, int code) { return Attr(index, code) != -99999; }

  // Declared before the dialog component, so it is destroyed after it and the component's pointer
  // to the editor stays valid for as long as the component lives.
  TZqRichText Editor{nullptr};
  TZqBulletDlg Dlg;
  // Taken from the editor in SetUp. The fixture uses the collection but does not delete it.
  TZqRTFNumberStyleCollection* Styles = nullptr;
  TZqRTFNumberingStyle* Bullet = nullptr;
  TZqRTFNumberingStyle* BareBullet = nullptr;
  TZqRTFNumberingStyle* Dash = nullptr;
  TZqRTFNumberingStyle* Arabic = nullptr;
  TZqRTFNumberingStyle* Roman = nullptr;
  TZqRTFNumberingStyle* First = nullptr;
  // Index 0 holds level 1, so level n is found at n - 1. The same holds for Plain and for the
  // form's OutlineBtns.
  TZqNumberGroupItems Legal = {};
  TZqNumberGroupItems Plain = {};
  int32_t LegalGroup = 0;
  int32_t PlainGroup = 0;
};

TEST_F(BulletDialog, PagesOfferTheirStylesAndAPlainParagraphOpensWithTheEmptyTilesDown) {
  PutCursor(0);
  const bool ok = Run([&](TZqBulletDialog& f) {
    using V = std::vector<TZqRTFNumberingStyle*>;
    // The leading nullptr is the empty tile that stands for no numbering. BareBullet is missing
    // because it has no text to show.
    EXPECT_EQ(StylesOf(f.Tiles(f.TabSheet1)), (V{nullptr, Bullet, Dash}));
    // The style First is in the collection too, but its kind keeps it off this page.
    EXPECT_EQ(StylesOf(f.Tiles(f.TabSheet2)), (V{nullptr, Arabic, Roman}));
    V outline{nullptr};
    outline.insert(outline.end(), Legal.begin(), Legal.end());
    EXPECT_EQ(StylesOf(f.Tiles(f.TabSheet3)), outline);
    EXPECT_EQ(f.FCurrentGroup, LegalGroup);
    for (int level = 0; level < 9; ++level) {
      ASSERT_NE(f.OutlineBtns[level], nullptr);
      EXPECT_EQ(f.OutlineBtns[level]->NumberStyle, Legal[level]);
    }
    // "Add ..." and one entry per outline (the abstract ones are no
    // outlines of their own); the first is shown.
    ASSERT_EQ(f.cbSelectOutline->count(), 3);
    EXPECT_EQ(f.cbSelectOutline->itemText(0), QStringLiteral("Add ..."));
    EXPECT_EQ(f.cbSelectOutline->itemData(1).toInt(), LegalGroup);
    EXPECT_EQ(f.cbSelectOutline->itemData(2).toInt(), PlainGroup);
    EXPECT_EQ(f.cbSelectOutline->currentIndex(), 1);
    for (TZqBulletDialogBtn* tile : f.FAllOptions) {
      // With no numbering at the cursor the empty tile is down on every page, not just on the one
      // in front.
      EXPECT_EQ(tile->Down(), tile->NumberStyle == nullptr);
      EXPECT_EQ(tile->size(), QSize(60, 80));
    }
    EXPECT_FALSE(f.Modified);
    EXPECT_TRUE(f.PageControl1->isTabVisible(2));
    EXPECT_EQ(f.btnCustomize->text(), f.menEdit->text());
    // Centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QPoint centre = screen->availableGeometry().center();
      // Halving odd widths and heights rounds, so one pixel of difference is allowed.
      EXPECT_LE(std::abs(f.Left() + f.Width() / 2 - centre.x()), 1);
      EXPECT_LE(std::abs(f.Top() + f.Height() / 2 - centre.y()), 1);
    }
    // The add button offers its menu; choosing "Add ..." in the list shows
    // no outline.
    f.btnAdd->click();
    EXPECT_TRUE(f.AddPopup->isVisible());
    f.AddPopup->hide();
    // Qt sends its activated signal for a user's choice, not for an index set in code, so the test
    // calls the handler itself.
    f.cbSelectOutline->setCurrentIndex(0);
    f.cbSelectOutlineClick();
    // The form keeps the last outline as its current group; "Add ..." has no group that could
    // replace it.
    EXPECT_EQ(f.FCurrentGroup, LegalGroup);
    // Without numbering nothing is highlighted.
    EXPECT_TRUE(Editor.Memo()->_PaintNumberMode.Empty());
    f.btnOk->click();
  });
  // OK without a choice changes nothing.
  EXPECT_TRUE(ok);
  EXPECT_FALSE(Has(0, ZqAT_NumberStyle));
}

TEST_F(BulletDialog, TilesWrapWhereTheScrollBoxEnds) {
  // Enough bullets for a second row.
  for (int i = 0; i < 8; ++i) Add(zq_bullet, u"*", u"");
  Run([&](TZqBulletDialog& f) {
    const auto tiles = f.Tiles(f.TabSheet1);
    // One empty tile, Bullet, Dash and the eight added ones make 11, and the checks below need a
    // tile beyond the first row.
    ASSERT_GE(tiles.size(), 10u);
    EXPECT_EQ(tiles[0]->pos(), QPoint(2, 2));
    // A tile is 60 wide with a gap of 2, so the second starts at 2 + 60 + 2 = 64.
    EXPECT_EQ(tiles[1]->pos(), QPoint(64, 2));
    // Ends as the index of the last tile in the first row, the one whose follower has another y.
    int rowEnd = 0;
    while (rowEnd + 1 < static_cast<int>(tiles.size()) && tiles[rowEnd + 1]->y() == 2) ++rowEnd;
    // The next tile would not have fit.
    const int usable = f.ScrollBox1->viewport()->width() - 8;
    // With 320 usable pixels, for example, tiles would start at 2, 64, 126, 188 and 250. The last
    // ends at 310 and fits; a sixth at 312 would end at 372 and must wrap.
    EXPECT_LE(tiles[rowEnd]->x() + 60, usable + 1);
    EXPECT_GT(tiles[rowEnd]->x() + 62 + 60, usable);
    // The second row starts at the left again, at 2 + 80 + 4 = 86 from the top.
    EXPECT_EQ(tiles[rowEnd + 1]->pos(), QPoint(2, 86));
    f.btnCancel->click();
  });
}

TEST_F(BulletDialog, ANumberTileWithoutOwnIndentsTakesTheAutomaticFirstLineIndent) {
  PutCursor(1);
  const bool ok = Run([&](TZqBulletDialog& f) {
    TZqBulletDialogBtn* tile = TileOf(f, Arabic);
    ASSERT_NE(tile, nullptr);
    ClickTile(f, tile);
    EXPECT_TRUE(f.Modified);
    EXPECT_TRUE(tile->Down());
    // The tiles are the empty one, Arabic and Roman, so just the middle entry is down.
    EXPECT_EQ(DownOf(f.Tiles(f.TabSheet2)), (std::vector<bool>{false, true, false}));
    // Every empty tile went up with it.
    for (TZqBulletDialogBtn* t : f.FAllOptions) EXPECT_EQ(t->Down(), t == tile);
    f.btnOk->click();
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(Attr(1, ZqAT_NumberStyle), Arabic->StyleID());
  // A simple style has no level, and the attribute stays unset rather than becoming 0.
  EXPECT_EQ(Attr(1, ZqAT_NumberLevel), -99999);
  // Zero indents, then the automatic hanging indent of one default step.
  EXPECT_EQ(Attr(1, ZqAT_IndentLeft), Editor.DefaultNumberIndent());
  EXPECT_EQ(Attr(1, ZqAT_IndentFirst), -Editor.DefaultNumberIndent());
  EXPECT_TRUE(Editor.Modified());
  EXPECT_FALSE(Has(0, ZqAT_NumberStyle));
}

TEST_F(BulletDialog, AStyleWithItsOwnIndentsLeavesTheParagraphsIndents) {
  // Starts from an indent that neither the style (720) nor the automatic step (360) would give, so
  // the check for 100 shows that the dialog wrote no indent at all.
  Par(2)->ASet(ZqAT_IndentLeft, 100);
  Number(2, Legal[1]);
  PutCursor(2);
  Run([&](TZqBulletDialog& f) {
    ClickTile(f, TileOf(f, Roman));
    f.btnOk->click();
  });
  EXPECT_EQ(Attr(2, ZqAT_NumberStyle), Roman->StyleID());
  // The level of the former outline is gone with it.
  EXPECT_EQ(Attr(2, ZqAT_NumberLevel), -99999);
  EXPECT_EQ(Attr(2, ZqAT_IndentLeft), 100);
}

TEST_F(BulletDialog, OutlineLevelsIndentByLevelAndHangByLevelOnlyWhenLegal) {
  struct Case {
    bool legal;
    int level;
    int32_t left;
    int32_t first;
  };
  // The left indent is level times 360. A plain outline hangs by one step, a legal one by its
  // whole left indent: level 3 gives 1080 and -360 or -1080. At level 1 both rules give -360.
  const Case cases[] = {
      {true, 3, 1080, -1080}, {false, 3, 1080, -360}, {true, 1, 360, -360}, {false, 9, 3240, -360}};
  // The numbers in the table hold for a default step of 360, so that is checked first.
  ASSERT_EQ(Editor.DefaultNumberIndent(), 360);
  // The cases share one paragraph, so each run replaces what the one before wrote. No style comes
  // twice in a row, since a click on a tile that is already down would take the numbering away.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.legal ? " legal" : " plain"));
    TZqRTFNumberingStyle* style = (c.legal ? Legal : Plain)[c.level - 1];
    PutCursor(3);
    const bool ok = Run([&](TZqBulletDialog& f) {
      // The paragraph may already be in either outline: pick the one.
      f.cbSelectOutline->setCurrentIndex(c.legal ? 1 : 2);
      f.cbSelectOutlineClick();
      EXPECT_EQ(f.FCurrentGroup, c.legal ? LegalGroup : PlainGroup);
      TZqBulletDialogBtn* tile = f.OutlineBtns[c.level - 1];
      ASSERT_NE(tile, nullptr);
      EXPECT_EQ(tile->NumberStyle, style);
      ClickTile(f, tile);
      f.btnOk->click();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(Attr(3, ZqAT_NumberStyle), style->StyleID());
    EXPECT_EQ(Attr(3, ZqAT_NumberLevel), c.level);
    EXPECT_EQ(Attr(3, ZqAT_IndentLeft), c.left);
    EXPECT_EQ(Attr(3, ZqAT_IndentFirst), c.first);
  }
}

TEST_F(BulletDialog, ASecondClickOnTheChosenTileChoosesNoNumbering) {
  Number(1, Dash);
  PutCursor(1);
  const bool ok = Run([&](TZqBulletDialog& f) {
    TZqBulletDialogBtn* tile = TileOf(f, Dash);
    ASSERT_NE(tile, nullptr);
    // Opened on the bullets page with the paragraph's style down.
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    EXPECT_TRUE(tile->Down());
    for (TZqBulletDialogBtn* t : f.FAllOptions) {
      if (t != tile) {
        EXPECT_FALSE(t->Down());
      }
    }
    // Up again: the empty tiles go down, and so far nothing was chosen.
    ClickTile(f, tile);
    EXPECT_FALSE(tile->Down());
    // Dropping the tile the dialog opened with does not count as a choice yet. Modified decides
    // whether OK writes, not which tiles are down.
    EXPECT_FALSE(f.Modified);
    for (TZqBulletDialogBtn* t : f.FAllOptions) EXPECT_EQ(t->Down(), t->NumberStyle == nullptr);
    // Choosing and then dropping it again is a choice.
    ClickTile(f, tile);
    // Choosing a tile sets Modified, and the drop that follows leaves it set. The tiles then look
    // as they did after the first click, but OK now removes the numbering.
    EXPECT_TRUE(f.Modified);
    ClickTile(f, tile);
    for (TZqBulletDialogBtn* t : f.FAllOptions) EXPECT_EQ(t->Down(), t->NumberStyle == nullptr);
    f.btnOk->click();
  });
  ASSERT_TRUE(ok);
  // The numbering is switched off with an explicit 0, not by deleting the attribute, which would
  // read as -99999. The level gets its 0 as well, although Dash had none.
  EXPECT_EQ(Attr(1, ZqAT_NumberStyle), 0);
  EXPECT_EQ(Attr(1, ZqAT_NumberLevel), 0);
}

// The counterpart of the test before: one click instead of three leaves Modified false, so OK
// keeps Dash although its tile is up.
TEST_F(BulletDialog, UndecidedDropOfTheChosenTileWritesNothing) {
  Number(1, Dash);
  PutCursor(1);
  Run([&](TZqBulletDialog& f) {
    ClickTile(f, TileOf(f, Dash));
    f.btnOk->click();
  });
  EXPECT_EQ(Attr(1, ZqAT_NumberStyle), Dash->StyleID());
}

TEST_F(BulletDialog, TheCursorsNumberingChoosesThePageAndIsHighlightedWhileOpen) {
  struct Case {
    TZqRTFNumberingStyle* style;
    int page;
  };
  // The outline style comes last because the runs share paragraph 0, and Number would leave its
  // level behind on a simple style that followed.
  const Case cases[] = {{Bullet, 0}, {Dash, 0}, {Arabic, 1}, {Plain[1], 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Number(0, c.style);
    PutCursor(0);
    Run([&](TZqBulletDialog& f) {
      EXPECT_EQ(f.PageControl1->currentIndex(), c.page);
      TZqBulletDialogBtn* tile = TileOf(f, c.style);
      ASSERT_NE(tile, nullptr);
      EXPECT_TRUE(tile->Down());
      // On opening, the item depends on the page in front. The page changes further down show that
      // it follows the page and not the cursor's style.
      EXPECT_EQ(f.menReplaceStyle->isVisible(), c.page == 2);
      if (c.page == 2) {
        EXPECT_EQ(f.FCurrentGroup, PlainGroup);
        EXPECT_EQ(f.cbSelectOutline->currentIndex(), 2);
      }
      // The highlight is state of the editor's paint engine, set by the dialog and not stored in
      // the document.
      const TZqRTFEnginePaint* memo = Editor.Memo();
      EXPECT_TRUE(memo->_PaintNumberMode.Contains(zqnumPaintBackground));
      EXPECT_TRUE(memo->_PaintNumberMode.Contains(zqnumHighlightNumGroup));
      EXPECT_TRUE(memo->_PaintNumberMode.Contains(zqnumHighlightNumId));
      EXPECT_EQ(memo->_PaintNumberID, c.style->StyleID());
      // For a simple style the group is 0; for Plain[1] it is the number of the whole outline.
      EXPECT_EQ(memo->_PaintNumberGroup, c.style->Group());
      f.PageControl1->setCurrentIndex(2);
      EXPECT_TRUE(f.menReplaceStyle->isVisible());
      f.PageControl1->setCurrentIndex(1);
      EXPECT_FALSE(f.menReplaceStyle->isVisible());
      f.btnCancel->click();
    });
    // Closing has to take the highlight away again, or the editor would go on painting it without
    // a dialog.
    EXPECT_TRUE(Editor.Memo()->_PaintNumberMode.Empty());
  }
}

TEST_F(BulletDialog, CancelKeepsTheParagraphAndTheModifiedFlag) {
  PutCursor(0);
  const bool ok = Run([&](TZqBulletDialog& f) {
    ClickTile(f, TileOf(f, Bullet));
    f.btnCancel->click();
  });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(Has(0, ZqAT_NumberStyle));
  // Moving the cursor does not mark the document, so the flag cleared in SetUp must still be
  // clear.
  EXPECT_FALSE(Editor.Modified());
}

TEST_F(BulletDialog, TheEditMenuIsOfferedForStyleTilesAndForOutlinesOnlyWhenAllowed) {
  for (const bool dontEdit : {false, true}) {
    SCOPED_TRACE(dontEdit);
    // Set on the component before the run; the form gets its own copy when it opens.
    Dlg.DontEditOutline = dontEdit;
    Run([&](TZqBulletDialog& f) {
      EXPECT_EQ(f.DontEditOutline, dontEdit);
      struct Probe {
        TZqBulletDialogBtn* tile;
        bool menu;
      };
      // The outline tile depends on the option, the simple style's tile does not, and the empty
      // tile has no style that could be edited.
      const Probe probes[] = {{f.OutlineBtns[2], !dontEdit},
                              {TileOf(f, Arabic), true},
                              {f.Tiles(f.TabSheet2)[0], false}};
      for (const Probe& p : probes) {
        ClickTile(f, p.tile, Qt::RightButton);
        // The right-clicked tile is remembered even where no menu comes up, as for the empty tile.
        EXPECT_EQ(f.CurrentItem, p.tile);
        EXPECT_EQ(f.EditPopup->isVisible(), p.menu);
        // Hidden before the next probe, which would otherwise see the menu of this one.
        f.EditPopup->hide();
        // A right click chooses nothing.
        EXPECT_FALSE(f.Modified);
      }
      f.btnCancel->click();
    });
  }
}

TEST_F(BulletDialog, ReplaceStyleMovesEveryParagraphOfTheNumberingInOneUndoStep) {
  // Undo has to be switched on before the move, or there would be no step to take back.
  TZqEditOptions options = Editor.EditOptions();
  options.Include(zqActivateUndo);
  Editor.SetEditOptions(options);
  // Paragraphs 0 and 2 share the numbering that moves; 1 has another and 3 has none, so both must
  // come out unchanged.
  Number(0, Arabic);
  Number(1, Roman);
  Number(2, Arabic);
  PutCursor(2);
  Run([&](TZqBulletDialog& f) {
    // The paragraph is numbered, so the menu offers the move.
    ClickTile(f, TileOf(f, Dash), Qt::RightButton);
    EXPECT_TRUE(f.menReplaceStyle->isVisible());
    f.EditPopup->hide();
    // Set by hand as if a tile had been chosen. The move must clear it, so that a later OK does
    // not write an old choice over the moved numbering.
    f.Modified = true;
    f.menReplaceStyle->trigger();
    EXPECT_FALSE(f.Modified);
    EXPECT_FALSE(f.CurrentItem->Down());
    // The highlight follows the paragraphs to their new style while the dialog is still open.
    EXPECT_EQ(Editor.Memo()->_PaintNumberID, Dash->StyleID());
    f.btnCancel->click();
  });
  EXPECT_EQ(Attr(0, ZqAT_NumberStyle), Dash->StyleID());
  EXPECT_EQ(Attr(1, ZqAT_NumberStyle), Roman->StyleID());
  EXPECT_EQ(Attr(2, ZqAT_NumberStyle), Dash->StyleID());
  EXPECT_FALSE(Has(3, ZqAT_NumberStyle));
  // The move is a change of the document, also after Cancel.
  EXPECT_TRUE(Editor.Modified());
  // A single Undo must bring back both moved paragraphs, not just the last one.
  ASSERT_TRUE(Editor.Undo());
  EXPECT_EQ(Attr(0, ZqAT_NumberStyle), Arabic->StyleID());
  EXPECT_EQ(Attr(2, ZqAT_NumberStyle), Arabic->StyleID());
}

TEST_F(BulletDialog, ReplaceStyleMovesAWholeOutlineAndLeavesItsOwnStyleAlone) {
  Number(0, Plain[0]);
  Number(1, Plain[2]);
  Number(2, Legal[0]);
  PutCursor(1);
  Run([&](TZqBulletDialog& f) {
    // Onto a style of the same outline: nothing moves.
    f.CurrentItem = f.OutlineBtns[2];
    // The numbering to move is the cursor's and the target is the style of CurrentItem, which the
    // test sets directly in place of a right click.
    f.menReplaceStyle->trigger();
    EXPECT_EQ(Attr(0, ZqAT_NumberStyle), Plain[0]->StyleID());
    EXPECT_EQ(Attr(1, ZqAT_NumberStyle), Plain[2]->StyleID());
    // A target outside the outline moves its paragraphs by group, not by style: Plain[0] and
    // Plain[2] both become Arabic, and the legal outline stays.
    f.CurrentItem = TileOf(f, Arabic);
    f.menReplaceStyle->trigger();
    f.btnCancel->click();
  });
  EXPECT_EQ(Attr(0, ZqAT_NumberStyle), Arabic->StyleID());
  EXPECT_EQ(Attr(1, ZqAT_NumberStyle), Arabic->StyleID());
  EXPECT_EQ(Attr(2, ZqAT_NumberStyle), Legal[0]->StyleID());
}

TEST_F(BulletDialog, CustomizeEditsTheShownOutline) {
  Run([&](TZqBulletDialog& f) {
    int32_t group = 0;
    // The definition dialog runs inside the button's click, so this callback has to end it before
    // the click can return.
    f.OnDefinitionShown = [&](TZqOutlineDefDlg& d) {
      group = d.OutlineGroup;
      d.btnCancel->click();
    };
    // A simple style right-clicked before does not take the button over.
    ClickTile(f, TileOf(f, Arabic), Qt::RightButton);
    f.EditPopup->hide();
    f.cbSelectOutline->setCurrentIndex(2);
    f.cbSelectOutlineClick();
    f.btnCustomize->click();
    EXPECT_EQ(f.CurrentItem, f.OutlineBtns[0]);
    EXPECT_EQ(group, PlainGroup);
    // The button's click chose the first level, as a click on it would.
    EXPECT_TRUE(f.OutlineBtns[0]->Down());
    f.btnCancel->click();
  });
}

TEST_F(BulletDialog, AHiddenOutlinePageStaysHidden) {
  Dlg.HideOutlineTab = true;
  // An outline paragraph is the hard case: its numbering would otherwise bring the hidden page to
  // the front.
  Number(0, Plain[1]);
  PutCursor(0);
  Run([&](TZqBulletDialog& f) {
    EXPECT_FALSE(f.PageControl1->isTabVisible(2));
    EXPECT_FALSE(f.menAddOutline->isVisible());
    EXPECT_NE(f.PageControl1->currentIndex(), 2);
    // The page is not just out of sight: it gets no tiles, and no outline becomes current.
    EXPECT_TRUE(f.Tiles(f.TabSheet3).empty());
    EXPECT_EQ(f.FCurrentGroup, 0);
    f.btnCancel->click();
  });
}

TEST_F(BulletDialog, WithoutAnEditorOrAChangeNothingOpens) {
  TZqBulletDlg lone;
  bool shown = false;
  // Cancels a form that opens against expectation, so that the test fails at the end instead of
  // waiting for an answer.
  lone.OnFormShown = [&](TZqBulletDialog& f) {
    shown = true;
    f.btnCancel->click();
  };
  EXPECT_FALSE(lone.Execute());
  Editor.SetReadonly(true);
  // The copied callback still refers to the same local flag, so one check at the end covers both
  // attempts.
  Dlg.OnFormShown = lone.OnFormShown;
  EXPECT_FALSE(Dlg.Execute());
  EXPECT_FALSE(shown);
}

TEST_F(BulletDialog, TilesDrawTheirStateAndAnswerTheSpaceBar) {
  Run([&](TZqBulletDialog& f) {
    TZqBulletDialogBtn* tile = TileOf(f, Arabic);
    TZqBulletDialogBtn* empty = f.Tiles(f.TabSheet2)[0];
    f.PageControl1->setCurrentIndex(1);
    // Lets the page change settle before the tiles are grabbed as images.
    Pump();
    const QColor navy(0, 0, 0x80);
    // The point lies on the left edge, halfway down the 80 pixels of the tile, where a tile that
    // is down has its navy frame.
    EXPECT_EQ(empty->grab().toImage().pixelColor(1, 40), navy);
    QImage up = tile->grab().toImage();
    EXPECT_NE(up.pixelColor(1, 40), navy);
    // The sample numbers are drawn: something dark left of the lines.
    bool ink = false;
    for (int y = 0; y < up.height() && !ink; ++y) {
      for (int x = 5; x < 18 && !ink; ++x) ink = up.pixelColor(x, y).lightness() < 100;
    }
    EXPECT_TRUE(ink);
    // Key presses go to the tile itself, so it takes the focus first and is expected to keep it.
    tile->setFocus();
    QTest::keyClick(tile, Qt::Key_Space);
    EXPECT_TRUE(tile->Down());
    EXPECT_TRUE(tile->HasFocus());
    EXPECT_EQ(tile->grab().toImage().pixelColor(1, 40), navy);
    EXPECT_NE(empty->grab().toImage().pixelColor(1, 40), navy);
    // Saves a picture of the form when the variable names a file; without it the step is skipped.
    if (const char* out = std::getenv("ZQ_BULLET_DIALOG_SHOT")) {
      EXPECT_TRUE(f.Widget()->grab().save(QString::fromUtf8(out)));
    }
    f.btnCancel->click();
  });
}

TEST_F(BulletDialog, NewNumberKeepsItsStyleOnlyOnOk) {
  // Cancel goes first: the kept style of the second round marks the document, and that flag would
  // spoil the check for an unchanged one.
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    const int32_t before = Styles->Count();
    int32_t madeId = 0;
    Run([&](TZqBulletDialog& f) {
      f.OnDefinitionShown = [&](TZqOutlineDefDlg& d) {
        // One new simple style of numbers, in the narrowed dialog.
        EXPECT_EQ(Styles->Count(), before + 1);
        // The style already exists while its definition is being edited, so Cancel has to remove
        // it again. The id is kept to look for it afterwards.
        madeId = d.NumberStyleId;
        EXPECT_EQ(d.OutlineGroup, 0);
        EXPECT_EQ(d.NumStyles, Styles);
        // The width leaves the margin left of the properties group on its right side too, plus 8
        // pixels.
        EXPECT_EQ(d.Width(), 2 * d.grpProperties->x() + d.grpProperties->width() + 8);
        EXPECT_EQ(Styles->GetStyle(madeId)->GetTextStyle()->AGetDef(ZqAT_NumberMode, 0), 1);
        // The number takes the place of {1}, so the value 2 gives "<2>" below.
        d.edNumberText->setText(QStringLiteral("<{1}>"));
        (confirm ? d.btnOK : d.btnCancel)->click();
      };
      f.menAddNumber->trigger();
      if (confirm) {
        EXPECT_EQ(f.PageControl1->currentIndex(), 1);
        auto* made = static_cast<TZqRTFNumberingStyle*>(Styles->GetStyle(madeId));
        ASSERT_NE(made, nullptr);
        EXPECT_NE(TileOf(f, made), nullptr);
        EXPECT_EQ(made->GetNumberString(2), UnicodeString(u"<2>"));
      }
      f.btnCancel->click();
    });
    ASSERT_NE(madeId, 0);
    EXPECT_EQ(Styles->Count(), before + (confirm ? 1 : 0));
    // A kept style is a change of the document, also when the dialog is
    // cancelled afterwards.
    EXPECT_EQ(Editor.Modified(), confirm);
    EXPECT_EQ(Styles->GetStyle(madeId) != nullptr, confirm);
  }
}

TEST_F(BulletDialog, NewOutlineIsListedAndShownOnOkAndLeavesNothingWhenCancelled) {
  const int32_t defaultGroup = Styles->DefaultGroupNr();
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    const int32_t before = Styles->Count();
    int32_t group = 0;
    Run([&](TZqBulletDialog& f) {
      f.PageControl1->setCurrentIndex(0);
      f.OnDefinitionShown = [&](TZqOutlineDefDlg& d) {
        group = d.OutlineGroup;
        EXPECT_GT(group, PlainGroup);
        // An id of -1 together with a group means a whole outline; a simple style comes with its
        // id and group 0.
        EXPECT_EQ(d.NumberStyleId, -1);
        (confirm ? d.btnOK : d.btnCancel)->click();
      };
      f.menAddOutline->trigger();
      // The outline page comes to the front in both rounds, even when the new outline was
      // cancelled.
      EXPECT_EQ(f.PageControl1->currentIndex(), 2);
      if (confirm) {
        EXPECT_EQ(f.cbSelectOutline->count(), 4);
        EXPECT_EQ(f.cbSelectOutline->currentIndex(), 3);
        EXPECT_EQ(f.cbSelectOutline->itemData(3).toInt(), group);
        EXPECT_EQ(f.FCurrentGroup, group);
        // The empty tile and nine levels.
        EXPECT_EQ(f.Tiles(f.TabSheet3).size(), 10u);
      } else {
        EXPECT_EQ(f.cbSelectOutline->count(), 3);
      }
      f.btnCancel->click();
    });
    ASSERT_GT(group, 0);
    // Nine levels, and the abstract outline they inherit from.
    EXPECT_EQ(Styles->Count(), before + (confirm ? 18 : 0));
    // A confirmed outline also becomes the collection's default; a cancelled one must leave the
    // old default in place.
    EXPECT_EQ(Styles->DefaultGroupNr(), confirm ? group : defaultGroup);
  }
}

TEST_F(BulletDialog, NewBulletTakesThePickedCharacterAndFont) {
  const int32_t before = Styles->Count();
  Run([&](TZqBulletDialog& f) {
    // Starts on another page, so that the jump to the bullets page is seen.
    f.PageControl1->setCurrentIndex(1);
    int picks = 0;
    f.OnSymbolPickerShown = [&](TZqSymbolDialogEx& s) {
      ++picks;
      // A picker of its own, not typing into the editor.
      EXPECT_EQ(s.fsEditBox, nullptr);
      EXPECT_EQ(s.FCharacter, u'1');
      EXPECT_EQ(s.FFontName, UnicodeString(u"Wingdings"));
      // The first picker is cancelled and must add no style; the second goes on to pick a
      // character. Both open with the same proposal.
      if (picks == 1) {
        s.btnCancel->click();
        return;
      }
      s.FCharacter = u'v';
      s.FFontName = u"Symbol";
      s.OKButton->click();
    };
    f.menAddBullet->trigger();
    EXPECT_EQ(Styles->Count(), before);
    f.menAddBullet->trigger();
    EXPECT_EQ(picks, 2);
    ASSERT_EQ(Styles->Count(), before + 1);
    // A new style is added at the end of the collection.
    auto* made = Styles->Items(Styles->Count() - 1);
    EXPECT_EQ(made->Style(), zq_bullet);
    EXPECT_EQ(made->Group(), 0);
    EXPECT_EQ(made->TextB(), UnicodeString(u"v"));
    EXPECT_EQ(made->Font(), UnicodeString(u"Symbol"));
    EXPECT_EQ(made->Indent(), Editor.DefaultNumberIndent());
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    EXPECT_NE(TileOf(f, made), nullptr);
    f.btnCancel->click();
  });
  // Made styles stay although the dialog was cancelled.
  EXPECT_EQ(Styles->Count(), before + 1);
}

TEST_F(BulletDialog, EditOpensTheDefinitionOfTheRightClickedStyleOrOfTheShownOutline) {
  Run([&](TZqBulletDialog& f) {
    int32_t id = 0;
    // A value the dialog does not report, so a leftover -5 shows that the callback did not run. It
    // is set again before the button is tried.
    int32_t group = -5;
    f.OnDefinitionShown = [&](TZqOutlineDefDlg& d) {
      id = d.NumberStyleId;
      group = d.OutlineGroup;
      // A simple style alone gets a new text; the outline is confirmed as it is.
      if (id > 0) d.edNumberText->setText(QStringLiteral("{1}:"));
      d.btnOK->click();
    };
    ClickTile(f, TileOf(f, Arabic), Qt::RightButton);
    f.EditPopup->hide();
    f.menEdit->trigger();
    EXPECT_EQ(id, Arabic->StyleID());
    EXPECT_EQ(group, 0);
    EXPECT_EQ(Arabic->GetNumberString(3), UnicodeString(u"3:"));
    // An outline tile edits its whole outline; so does the button.
    ClickTile(f, f.OutlineBtns[4], Qt::RightButton);
    f.EditPopup->hide();
    f.menEdit->trigger();
    EXPECT_EQ(id, -1);
    EXPECT_EQ(group, LegalGroup);
    group = -5;
    f.btnCustomize->click();
    EXPECT_EQ(group, LegalGroup);
    f.btnCancel->click();
  });
}

TEST_F(BulletDialog, TheEditorsBulletRequestRunsTheDialogOnThatEditor) {
  TZqBulletDlg bullets;
  TZqDialogCollection collection(nullptr);
  collection.SetBulletAndOutlineDialog(&bullets);
  Editor.SetZqDialogCollection(&collection);
  Number(0, Bullet);
  PutCursor(0);
  bool shown = false;
  bullets.OnFormShown = [&](TZqBulletDialog& f) {
    shown = true;
    // The component was given no editor of its own. The request lends it the asking one and takes
    // it back afterwards, so EditBox is nil at the end.
    EXPECT_EQ(f.fsEditBox, &Editor);
    EXPECT_TRUE(TileOf(f, Bullet)->Down());
    f.btnCancel->click();
  };
  Editor.OpenDialog(zqdiaBulletOutline, u"");
  EXPECT_TRUE(shown);
  EXPECT_EQ(bullets.EditBox(), nullptr);
  // The collection is local to the test and goes before the fixture's editor, which must not keep
  // a pointer to it.
  Editor.SetZqDialogCollection(nullptr);
}

TEST(BulletDialogTexts, ThePagesTakeTheirCaptionsFromTheLanguage) {
  struct Case {
    const char16_t* language;
    const char* bullets;
    const char* outline;
    const char* edit;
  };
  const Case cases[] = {{u"EN", "Bullets", "Outline", "Edit"},
                        {u"DE", "Aufzählungen", "Gliederungen", "Bearbeiten"},
                        {u"FR", "Puces", "Hiérarchie", "Modifier"},
                        {u"ES", "Viñetas", "Esquema", "Editar"}};
  TZqLanguageControl language;
  language.LoadBuiltInData();
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  // Forms take their texts while they are created, so each round sets the language first and then
  // makes a new form.
  ZqLocalizeDialogsOnCreate = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
    language.SetGlobalLanguage(c.language);
    auto form = TZqLocalizeForm::Create<TZqBulletDialog>(nullptr);
    EXPECT_EQ(form->PageControl1->tabText(0).toStdString(), c.bullets);
    EXPECT_EQ(form->PageControl1->tabText(2).toStdString(), c.outline);
    EXPECT_EQ(form->menEdit->text().toStdString(), c.edit);
    EXPECT_EQ(form->btnCustomize->text().toStdString(), c.edit);
  }
  // The interface points to the local language object, so it goes first. Both settings are global
  // and would otherwise reach the forms of later tests.
  ZqLangInterface.reset();
  ZqLocalizeDialogsOnCreate = false;
}

}  // namespace bullet_dialog_test
