// The command dispatcher of the high-level editor: the marks of each
// group's commands (Changing, consumed, one-shot), the character toggles,
// paste variants, table borders from actions, bullets and numbering, zoom
// and view toggles, colours, the toolbar lists and the steps that run
// after every command.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/input.h"
#include "platform/qt/messages.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/editor/ZqCTRRichCodes.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/editor/editor_table_fixture.h"
#include "tests/editor/editor_test_support.h"
#include "tests/editor/rich_stand_ins.h"

namespace rich_commands {

using rich_test::Narrow;

// An editor that writes down the dialogs it is asked for and the
// clipboard and jump commands instead of running them.
class TCommandEditor : public TZqRichText {
public:
  TCommandEditor() : TZqRichText(nullptr) {}

  // The request is written down before either branch answers, so a test sees it even when the
  // answer is no. By default the answer is DialogResult, which starts as false. With RealDialogs
  // set the base class answers instead, and that is how OnOpenDialog gets its turn.
  bool OpenDialog(TZqCustomRtfEditDialog DialogType, const UnicodeString& Param) override {
    Dialogs.push_back({DialogType, Narrow(Param)});
    if (RealDialogs) return TZqRichText::OpenDialog(DialogType, Param);
    return DialogResult;
  }
  // Throws before anything is recorded, so a failed paste leaves Pastes as it was.
  void PasteFromClipboard(TZqPasteTextMode Mode) override {
    if (ThrowOnPaste) throw std::runtime_error("paste failed");
    Pastes.push_back(Mode);
  }
  void CopyToClipboard(bool CompleteText) override { Copies.push_back(CompleteText); }
  void CutToClipboard() override { ++Cuts; }
  // Answers true as if the jump had worked, although the cursor stays where it was. Tests check
  // the recorded mode and direction, not a position.
  bool CPMoveToItem(TZqMoveItemMode Mode, bool Previous) override {
    Moves.push_back({Mode, Previous});
    return true;
  }
  // Searches every request since the list was last cleared, whatever its place. A test that opens
  // several dialogs has to clear Dialogs in between, or an earlier request would satisfy a later
  // check.
  bool Asked(TZqCustomRtfEditDialog kind) const {
    for (const auto& d : Dialogs) {
      if (d.first == kind) return true;
    }
    return false;
  }

  // These lists only grow until a test clears them; loading another text does not empty them.
  std::vector<std::pair<TZqCustomRtfEditDialog, std::string>> Dialogs;
  std::vector<TZqPasteTextMode> Pastes;
  std::vector<bool> Copies;
  int Cuts = 0;
  std::vector<std::pair<TZqMoveItemMode, bool>> Moves;
  bool DialogResult = false;
  bool RealDialogs = false;
  bool ThrowOnPaste = false;
};

// Joins one editor to one recording toolbar and stands in for the application's consent to
// changes. Tests load a text with Open or OpenText, place the cursor with At or Select, and then
// send commands through Press and Release, which hand back what the dispatcher made of the kind.
class RichCommands : public ::testing::Test {
public:
  void SetUp() override {
    ed.SetZqToolBar(&bar);
    // Each question is counted, but allow is written only to refuse. Otherwise the value the
    // editor passed in stands.
    ed.BeforeChange = [this](TObject*, bool& allow) {
      ++changingAsked;
      if (refuse) allow = false;
    };
  }
  // The two hooks and the key state live outside the fixture and would reach the next test. The
  // hooks also hold references to locals of a test body that has ended. Clearing them here covers
  // a test that stops early at a failed ASSERT and never reaches its own reset.
  void TearDown() override {
    ZqSelectColor = nullptr;
    ZqShowTableSelect = nullptr;
    SetAsyncKeyState(VK_CONTROL, false);
    ed.SetZqToolBar(nullptr);
  }
  // The cursor and the block are fetched again after each load, so call this before Par, At or
  // Select. A failed ASSERT in here ends only this helper; the test body runs on.
  void Open(const std::string& rtf) {
    ASSERT_TRUE(editor_test::ShowLoaded(ed, rtf, 700, 500));
    cursor = ed.TextCursor();
    block = ed.Memo()->Body();
  }
  void OpenText(const std::vector<std::string>& texts, const std::string& head = "") {
    Open(editor_test::Paragraphs(texts, head));
  }
  // Counts from 0 along the top-level chain and gives null past the end: in a text of two
  // paragraphs Par(1) is the last one and Par(2) is null.
  TParagraph* Par(int n) {
    TParagraph* p = block->FirstPar();
    while (p != nullptr && n-- > 0) p = p->NextPar();
    return p;
  }
  // Drops the selection before moving, so that the next command works at the caret and not on a
  // range left by an earlier step.
  void At(TParagraph* par, int32_t pos = 0) {
    ASSERT_NE(par, nullptr);
    cursor->HideSelection();
    cursor->MoveTo(par, pos, false);
  }
  // The first position becomes the fixed end and the second the moving one. With "hello world",
  // positions 0 to 5 cover "hello". The last check fails when no selection comes about, so a test
  // cannot go on at a bare caret unnoticed.
  void Select(TParagraph* from, int32_t fromPos, TParagraph* to, int32_t toPos) {
    At(from, fromPos);
    cursor->SelectToHere(to, toPos);
    ASSERT_TRUE(cursor->IsSelected(false));
  }
  // Presses (or releases) a command as the toolbar does; answers the kind
  // the dispatcher left.
  TZqSelNr Press(int32_t group, int32_t num, const UnicodeString& str = {},
                 TZqSelNr typ = zqtIconSel) {
    // The dispatcher takes the kind by reference and overwrites it: zqtNone afterwards means the
    // command was consumed, and an unchanged kind means it was not.
    ed.OnToolBarIconSelection(&bar, typ, str, group, num, 0);
    return typ;
  }
  TZqSelNr Release(int32_t group, int32_t num) { return Press(group, num, {}, zqtIconDeSel); }
  TZqSelNr Press(const TZqCommandCode& code, const UnicodeString& str = {}) {
    return Press(code.Group, code.Number, str);
  }
  TOneWrtStyles Styles() { return ed.CurrAttr()->Style(); }

  // Declared before the editor and therefore destroyed after it, as the editor holds a pointer to
  // the bar.
  rich_test::TRecordingToolBar bar;
  TCommandEditor ed;
  TZqRTFDataCursor* cursor = nullptr;
  TZqRTFDataBlock* block = nullptr;
  int changingAsked = 0;
  bool refuse = false;
};

// ============================================================ the marks

// One command of each kind of every group: whether it asks Changing
// (refused, it does nothing), whether it consumes the call and whether its
// button pops up again.
TEST_F(RichCommands, MarksOfEachGroup) {
  using TEffect = std::function<bool(RichCommands&)>;
  // Makes an effect check that passes once the given dialog has been asked for; what the dialog
  // would do is not looked at. The kind is captured by value because the parameter is gone when
  // the check runs.
  auto dialog = [](TZqCustomRtfEditDialog kind) {
    return [kind](RichCommands& t) { return t.ed.Asked(kind); };
  };
  struct TCase {
    // C stands for asking Changing first, N for consuming the call, so that the kind comes back as
    // zqtNone, and R for a button that is up again after the press.
    int32_t group, num;
    bool C, N, R;
    TEffect effect;
  };
  // The effects are judged against the state the loop sets up, with "hello" selected and the zoom
  // at 100. Select all, 768/4, therefore needs a selection longer than 5, as 5 characters are
  // selected beforehand, and 1280/5 has to arrive at exactly 120.
  const TCase cases[] = {
      {256, 2, true, true, false, [](RichCommands& t) { return t.Styles().Contains(afsBold); }},
      {256, 14, true, true, true, [](RichCommands& t) { return t.ed.CurrAttr()->Size() > 12.0f; }},
      {256, 5, false, true, true, dialog(zqEditHyperlink)},
      {256, 10, true, true, false, dialog(zqdiaInsertCode)},
      {512, 4, true, false, false,
       [](RichCommands& t) { return t.ed.CurrAttr()->Alignment() == paralCenter; }},
      {768, 1, false, true, true, [](RichCommands& t) { return !t.ed.Copies.empty(); }},
      {768, 2, true, true, true, [](RichCommands& t) { return t.ed.Cuts == 1; }},
      {768, 4, false, true, false, [](RichCommands& t) { return t.cursor->SelLength() > 5; }},
      {768, 6, false, false, true, dialog(zqdiaFind)},
      {1024, 4, false, true, true, dialog(zqdiaSaveAs)},
      {1024, 6, false, false, true, dialog(zqdiaSwitchEditmode)},
      {1280, 5, false, true, true, [](RichCommands& t) { return t.ed.Zooming() == 120; }},
      {1280, 10, false, false, true, dialog(zqdiaPreview)},
      {1280, 17, false, false, false,
       [](RichCommands& t) { return t.ed.ViewOptions().Contains(zqDrawPageMarginLines); }},
      {1536, 20, false, false, true, [](RichCommands& t) { return t.ed.Moves.size() == 1; }},
      {1792, 1, true, false, false, [](RichCommands& t) { return t.ed.CurrAttr()->ParProtect(); }},
      {1792, 3, true, false, true, dialog(zqdiaParagraphProp)},
      {2048, 18, true, true, true, dialog(zqdiaBorders)},
      {2304, 5, true, false, false, [](RichCommands& t) { return t.ed.CurrAttr()->OutlineMode(); }},
      {2304, 8, true, false, true, dialog(zqdiaBulletOutline)},
      {2560, 5, true, true, true, dialog(zqdiaInsertSymbol)},
      {2560, 31, true, true, true,
       [](RichCommands& t) { return t.ed.ViewOptions().Contains(zqShowGridlines); }},
  };
  // Every command runs twice on the same editor, first allowed and then refused, so each pass has
  // to put back all that the effect checks read.
  for (const TCase& c : cases) {
    for (bool refused : {false, true}) {
      const std::string name = rich_test::Code(c.group, c.num) + (refused ? " refused" : "");
      OpenText({"hello world", "second"});
      // Clears the writing attributes, so that bold or a larger size from one pass is not taken
      // for the effect of the next.
      ed.WritingAttr()->Clear();
      Select(Par(0), 0, Par(0), 5);
      ed.Dialogs.clear();
      ed.Copies.clear();
      ed.Cuts = 0;
      ed.Moves.clear();
      // Zoom and view options belong to the editor and not to the text, so loading is not relied
      // on to reset them. A toggle that began switched on would go off, and a zoom step from 120
      // would not end at 120.
      ed.SetZooming(100);
      ed.SetViewOptions(ed.ViewOptions() - TZqViewOptions{zqDrawPageMarginLines, zqShowGridlines});
      // The button starts released, so for a command without R the pressed state found later can
      // only come from this press.
      ed.SetCommandChecked(c.group, c.num, false);
      changingAsked = 0;
      refuse = refused;
      const TZqSelNr typ = Press(c.group, c.num);
      // The refusal covers just the press; the next pass loads its text with changes allowed
      // again.
      refuse = false;
      if (!refused) {
        EXPECT_TRUE(c.effect(*this)) << name;
        EXPECT_EQ(typ == zqtNone, c.N) << name;
        EXPECT_EQ(ed.CommandChecked(c.group, c.num), !c.R) << name;
      } else {
        // The expected effect is the opposite of C. Bold asks first and must leave the text plain
        // when refused, while zoom in never asks and must still reach 120.
        EXPECT_EQ(c.effect(*this), !c.C) << name << ": refused, only a command without C runs";
        // Shows that the command was stopped by the question and not for some other reason. How
        // often it asks is left open.
        if (c.C) {
          EXPECT_GT(changingAsked, 0) << name;
        }
      }
    }
  }
}

// The kind zqtNone only refreshes: nothing toggles, nothing runs, the
// tools hear the push and AfterExecuteAction fires once.
TEST_F(RichCommands, APureRefreshRunsNothing) {
  OpenText({"hello"});
  int after = 0;
  ed.AfterExecuteAction = [&](TObject* sender) {
    EXPECT_EQ(sender, static_cast<TObject*>(&ed));
    ++after;
  };
  // Forgets what loading sent to the bar, so that the refresh counted below belongs to the press.
  bar.Clear();
  EXPECT_EQ(Press(256, 2, {}, zqtNone), zqtNone);
  EXPECT_FALSE(Styles().Contains(afsBold));
  EXPECT_EQ(after, 1);
  EXPECT_GT(bar.Refreshes, 0) << "the attribute push reached the toolbar";
}

// ============================================================ character

TEST_F(RichCommands, BoldPressedThenReleased) {
  OpenText({"hello world"});
  Select(Par(0), 0, Par(0), 5);
  EXPECT_EQ(Press(ZQI_BOLD), zqtNone);
  EXPECT_TRUE(Styles().Contains(afsBold));
  EXPECT_TRUE(ed.CommandChecked(256, 2)) << "the button stays pressed";
  // The bar is asked apart from the editor, so a state that the editor keeps but does not pass on
  // would fail here.
  EXPECT_TRUE(bar.IsPressed(256, 2));
  EXPECT_EQ(Release(256, 2), zqtNone);
  EXPECT_FALSE(Styles().Contains(afsBold));
  EXPECT_FALSE(ed.CommandChecked(256, 2));
  EXPECT_FALSE(bar.IsPressed(256, 2));
}

TEST_F(RichCommands, SuperscriptAndSubscriptExcludeEachOther) {
  OpenText({"hello world"});
  Select(Par(0), 0, Par(0), 5);
  Press(ZQI_SUPER);
  // The product of two sets is what they share. It masks out other styles, so the comparison
  // speaks only of superscript and subscript and fails if both are on.
  EXPECT_EQ((Styles() * TOneWrtStyles{afsSuper, afsSub}), TOneWrtStyles{afsSuper});
  Press(ZQI_SUB);
  EXPECT_EQ((Styles() * TOneWrtStyles{afsSuper, afsSub}), TOneWrtStyles{afsSub});
  Press(ZQI_SUPER);
  EXPECT_EQ((Styles() * TOneWrtStyles{afsSuper, afsSub}), TOneWrtStyles{afsSuper});
  // Subscript was pressed but never released by its own button, so its state has to follow the
  // attributes that the last superscript press left.
  EXPECT_FALSE(ed.CommandChecked(256, 8)) << "the push shows subscript released";
}

TEST_F(RichCommands, PlainTextAndHiddenToggle) {
  OpenText({"hello world"});
  Select(Par(0), 0, Par(0), 5);
  // Bold and italic are there to be taken away and protected to survive. The comparison below is
  // with the whole set, so a leftover style would fail it too.
  Press(ZQI_BOLD);
  Press(ZQI_ITALIC);
  Press(ZQI_PROTECTED);
  Press(ZQI_NORMAL);
  // Plain text leaves hidden and protected alone.
  EXPECT_EQ(Styles(), TOneWrtStyles{afsProtected});
  // Both calls are presses and not a press and a release, so the dispatcher has to find out for
  // itself that the text is already hidden.
  Press(ZQI_HIDDEN);
  EXPECT_TRUE(Styles().Contains(afsHidden));
  Press(ZQI_HIDDEN);
  EXPECT_FALSE(Styles().Contains(afsHidden)) << "the second press takes it away again";
}

TEST_F(RichCommands, CaseConversionOfTheSelectionUndoesInOneStep) {
  OpenText({"Hello World", "second Line"});
  // Undo has to be active before the first conversion, as the test later takes a change back.
  ed.SetEditOptions(ed.EditOptions() + TZqEditOptions{zqActivateUndo});
  // Ends after the six letters of "second", so " Line" lies outside and must keep its capital L
  // through both conversions.
  Select(Par(0), 0, Par(1), 6);
  Press(ZQI_UPPERCASE);
  EXPECT_EQ(editor_table_fixture::Text(Par(0)), "HELLO WORLD");
  EXPECT_EQ(editor_table_fixture::Text(Par(1)), "SECOND Line");
  EXPECT_FALSE(ed.CommandChecked(256, 20));
  Press(ZQI_LOWERCASE);
  EXPECT_EQ(editor_table_fixture::Text(Par(0)), "hello world");
  EXPECT_EQ(editor_table_fixture::Text(Par(1)), "second Line");
  // A single undo brings both paragraphs back to the uppercase text, the state before the last
  // command and not the text as loaded.
  ASSERT_TRUE(ed.Undo());
  EXPECT_EQ(editor_table_fixture::Text(Par(0)), "HELLO WORLD");
  EXPECT_EQ(editor_table_fixture::Text(Par(1)), "SECOND Line");
  // Read-only: nothing changes.
  ed.SetReadonly(true);
  Select(Par(0), 0, Par(0), 5);
  Press(ZQI_LOWERCASE);
  EXPECT_EQ(editor_table_fixture::Text(Par(0)), "HELLO WORLD");
}

// ---------------------------------------------------------------- colours

TEST_F(RichCommands, NoColourClearsAndAColourTakesItsPaletteNumber) {
  Open(editor_test::Document("\\pard {\\cf1 red} text\n", "{\\colortbl;\\red255\\green0\\blue0;}"));
  TColor chosen = 0;
  bool pick = true;
  int picks = 0;
  ZqSelectColor = [&](TWinControl*, TObject* sender, TZqCustomRichText* editor, TColor& c) {
    EXPECT_EQ(sender, static_cast<TObject*>(&bar));
    EXPECT_EQ(editor, &ed);
    ++picks;
    c = chosen;
    return pick;
  };
  TZqRTFProps* props = cursor->RTFProps();
  const int32_t entries = props->NumPaletteEntries;
  // Covers exactly the three letters of "red", the only text with a colour, so that its removal
  // can be seen.
  Select(Par(0), 0, Par(0), 3);
  ASSERT_GT(ed.CurrAttr()->Color(), 0);

  // "No colour" becomes -1: the colour goes, the palette stays.
  chosen = 0x1FFFFFFF;
  Press(ZQI_COLOR_FONT);
  EXPECT_EQ(ed.CurrAttr()->Color(), 0);
  EXPECT_EQ(props->NumPaletteEntries, entries);
  EXPECT_FALSE(ed.CommandChecked(256, 22));

  // A colour takes its palette number.
  chosen = 0x00FF0000;  // blue
  Press(ZQI_COLOR_BG);
  const int32_t nr = ed.CurrAttr()->BKColor();
  // The attribute holds a number in the palette and not the colour itself. 0 means no colour, so a
  // real choice has to be above it, and looking the number up must give the chosen blue.
  ASSERT_GT(nr, 0);
  EXPECT_EQ(props->GetColorTable(nr), chosen);

  // Cancelled or refused: nothing changes.
  pick = false;
  // A colour different from the one in place, so that a wrongly applied choice would change the
  // number.
  chosen = 0x0000FF00;
  Press(ZQI_COLOR_BG);
  EXPECT_EQ(ed.CurrAttr()->BKColor(), nr);
  pick = true;
  refuse = true;
  Press(ZQI_COLOR_BG);
  EXPECT_EQ(ed.CurrAttr()->BKColor(), nr);
  // One call for the font colour and three for the background. The refused press is among them: a
  // refusal keeps the colour from being applied but not the picker from opening.
  EXPECT_EQ(picks, 4);

  // Without a picker nothing is chosen.
  ZqSelectColor = nullptr;
  refuse = false;
  EXPECT_NO_THROW(Press(ZQI_COLOR_PAR));
}

// ================================================================= edit

TEST_F(RichCommands, PasteVariants) {
  OpenText({"hello"});
  const struct {
    const char16_t* str;
    TZqPasteTextMode mode;
  } cases[] = {{u"all", zqPasteCompleteDocument}, {u"text", zqPasteAsText},
               {u"simple", zqPasteSimplified},    {u"", zqPasteStandard},
               {u"other", zqPasteStandard},       {u"Text", zqPasteStandard}};
  // The words are compared exactly: "Text" with a capital is no paste as text but falls back to
  // the standard mode, as an empty or unknown word does.
  for (const auto& c : cases) {
    ed.Pastes.clear();
    EXPECT_EQ(Press(ZQI_PASTE, c.str), zqtNone);
    ASSERT_EQ(ed.Pastes.size(), 1u) << Narrow(c.str);
    EXPECT_EQ(ed.Pastes[0], c.mode) << Narrow(c.str);
  }
  // Copy takes the whole text only for "all".
  Press(ZQI_COPY, u"all");
  Press(ZQI_COPY, u"text");
  EXPECT_EQ(ed.Copies, (std::vector<bool>{true, false}));
}

TEST_F(RichCommands, ReplaceNeedsAWritableEditor) {
  OpenText({"hello"});
  Press(ZQI_REPLACE);
  ASSERT_EQ(ed.Dialogs.size(), 1u);
  EXPECT_EQ(ed.Dialogs[0].first, zqdiaReplace);
  EXPECT_EQ(ed.Dialogs[0].second, "@SELECTED@");
  ed.SetReadonly(true);
  Press(ZQI_REPLACE);
  Press(ZQI_FIND);
  // Three presses but only two requests: the read-only editor drops Replace and still opens Find,
  // which changes nothing.
  ASSERT_EQ(ed.Dialogs.size(), 2u);
  EXPECT_EQ(ed.Dialogs[1].first, zqdiaFind);
}

TEST_F(RichCommands, ReleasingSelectAllKeepsTheCursor) {
  OpenText({"hello", "world"});
  At(Par(1), 3);
  // Select all behaves as a button with two states. It stays down while everything is selected,
  // and its release removes the selection and is consumed like the press.
  Press(ZQI_SelAll);
  ASSERT_TRUE(cursor->IsSelected());
  EXPECT_TRUE(ed.CommandChecked(768, 4));
  EXPECT_EQ(Release(768, 4), zqtNone);
  EXPECT_FALSE(cursor->IsSelected());
  EXPECT_FALSE(ed.CommandChecked(768, 4));
}

// ================================================================= file

TEST_F(RichCommands, NewAsksWhetherTheTextMayClose) {
  OpenText({"hello"});
  // With the answer no, the question must be the only request. With yes, the second press asks
  // again and then requests the new document, in that order.
  ed.DialogResult = false;
  Press(ZQI_New);
  ASSERT_EQ(ed.Dialogs.size(), 1u);
  EXPECT_EQ(ed.Dialogs[0].first, zqdiaCanClose);
  ed.Dialogs.clear();
  ed.DialogResult = true;
  Press(ZQI_New);
  ASSERT_EQ(ed.Dialogs.size(), 2u);
  EXPECT_EQ(ed.Dialogs[1].first, zqStartNewDocument);
  // Releasing a file button does nothing but pops it up.
  ed.Dialogs.clear();
  // Pressed by hand, so that the release has a state to take back.
  ed.SetCommandChecked(1024, 3, true);
  Release(1024, 3);
  EXPECT_TRUE(ed.Dialogs.empty());
  EXPECT_FALSE(ed.CommandChecked(1024, 3));
}

// ======================================================== print and view

TEST_F(RichCommands, ZoomInAndOutDoWhatTheirCaptionsSay) {
  OpenText({"hello"});
  // Automatic zoom goes off first, so that the factor set next is the one the commands start from.
  // Both steps are taken from 100, hence 120 and 80.
  ed.SetAutoZoom(zqAutoZoomOff);
  ed.SetZooming(100);
  Press(ZQI_ZOOMIN);
  EXPECT_EQ(ed.Zooming(), 120);
  ed.SetZooming(100);
  Press(ZQI_ZOOMOUT);
  EXPECT_EQ(ed.Zooming(), 80);
}

TEST_F(RichCommands, MultipageViewSetsThePresetNotAZoomOf27) {
  OpenText({"hello"});
  ed.SetAutoZoom(zqAutoZoomOff);
  ed.SetZooming(100);
  Press(ZqCmdMultipageView);
  // The factor that results is left open, since the preset decides it; only 27 is ruled out.
  EXPECT_NE(ed.Zooming(), 27);
  EXPECT_EQ(ed.AutoZoom(), zqAutoZoomAdjustColumnCount);
}

TEST_F(RichCommands, FitWidthTogglesAndItsReleaseGoesBackTo100) {
  OpenText({"hello"});
  ed.SetAutoZoom(zqAutoZoomOff);
  // Begins at 150 so that the 100 at the end can be told from the old factor coming back.
  ed.SetZooming(150);
  Press(ZQI_FITWIDTH);
  EXPECT_EQ(ed.AutoZoom(), zqAutoZoomWidth);
  EXPECT_TRUE(ed.CommandChecked(1280, 3)) << "the push shows it pressed";
  Press(ZQI_FITWIDTH);
  EXPECT_EQ(ed.AutoZoom(), zqAutoZoomOff);
  Press(ZQI_FITWIDTH);
  // The press before it switched the fit on again, so this release acts on a fit that is active.
  Release(1280, 3);
  EXPECT_EQ(ed.AutoZoom(), zqAutoZoomOff);
  EXPECT_EQ(ed.Zooming(), 100);
}

TEST_F(RichCommands, ZoomListTakesItsValueAsText) {
  OpenText({"hello"});
  // The value travels in the text parameter, as the number parameter already carries the command.
  Press(ZQI_DROPDOWN, u"150");
  EXPECT_EQ(ed.Zooming(), 150);
  EXPECT_NO_THROW(Press(ZQI_DROPDOWN, u"wide")) << "not a number: mode 0";
}

TEST_F(RichCommands, PrintCommandsWithoutPrintDialogOpenNothingAndStayPressed) {
  OpenText({"hello"});
  ed.SetSecurityOptions(TZqSecurityModes{zqSecNoPrintDialog});
  // With the dialog barred the kind comes back unchanged and the button stays down, because the
  // press ends before the usual release.
  for (int32_t num : {1, 2, 9}) {
    ed.SetCommandChecked(1280, num, false);
    EXPECT_EQ(Press(1280, num), zqtIconSel) << num;
    EXPECT_TRUE(ed.CommandChecked(1280, num)) << num << ": no release step";
  }
  EXPECT_TRUE(ed.Dialogs.empty());
  ed.SetSecurityOptions({});
  EXPECT_EQ(Press(ZQI_PRINT), zqtNone);
  EXPECT_TRUE(ed.Asked(zqStartPrint));
  // The loop above left this button pressed, so finding it up shows that the allowed command
  // released it.
  EXPECT_FALSE(ed.CommandChecked(1280, 1));
}

TEST_F(RichCommands, ViewToggles) {
  OpenText({"hello"});
  const TZqViewOptions codes{zqShowCR, zqShowNL, zqShowSPC, zqShowTAB};
  // All four marks and the margin lines start switched off, so the first press of each toggle has
  // to switch on.
  ed.SetViewOptions(ed.ViewOptions() - codes - TZqViewOptions{zqDrawPageMarginLines});
  Press(ZqCmdShowCodes);
  EXPECT_EQ(ed.ViewOptions() * codes, codes);
  Press(ZqCmdShowCodes);
  EXPECT_TRUE((ed.ViewOptions() * codes).Empty());
  // Only the paragraph marks decide: with them on, all four go.
  ed.SetViewOptions(ed.ViewOptions() + TZqViewOptions{zqShowCR});
  Press(ZqCmdShowCodes);
  EXPECT_TRUE((ed.ViewOptions() * codes).Empty());

  Press(ZqCmdPageMarginLines);
  EXPECT_TRUE(ed.ViewOptions().Contains(zqDrawPageMarginLines));
  EXPECT_TRUE(ed.CommandChecked(1280, 17)) << "a toggle keeps its pressed state";
  Press(ZqCmdPageMarginLines);
  EXPECT_FALSE(ed.ViewOptions().Contains(zqDrawPageMarginLines));
  EXPECT_FALSE(ed.CommandChecked(1280, 17));
}

// ============================================================ navigation

TEST_F(RichCommands, NavigationMovesToItemsBackwardsWithControl) {
  OpenText({"hello"});
  Press(1536, 20);
  // Control is held for the middle press alone, so only the bookmark jump is recorded with
  // Previous true.
  SetAsyncKeyState(VK_CONTROL, true);
  Press(1536, 23);
  SetAsyncKeyState(VK_CONTROL, false);
  Press(1536, 31);
  Press(ZQI_NEXT);  // record navigation: nothing in the editor
  // Four presses but three moves, in the order pressed: the record command must not add one.
  const std::vector<std::pair<TZqMoveItemMode, bool>> expected{
      {zqMoveNextItem, false}, {zqMoveBookmark, true}, {zqMoveFootnote, false}};
  EXPECT_EQ(ed.Moves, expected);
  EXPECT_FALSE(ed.CommandChecked(1536, 23));
}

// ================================================================= table

class RichCommandsTable : public RichCommands {
protected:
  // Two rows of two cells with a paragraph on either side, so the table is neither the first nor
  // the last thing in the text.
  void OpenTable() {
    Open(editor_test::Document("\\pard before\\par\n" + editor_table_fixture::Row({"a1", "b1"}) +
                               editor_table_fixture::Row({"a2", "b2"}) + "\\pard after\\par"));
  }
  // Rows and columns count from 0 in the first table of the text. The cell is looked up anew at
  // each call, because inserting a row shifts the ones below; without a table the answer is null.
  TParagraph* Cell(int row, int col) {
    for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->NextPar()) {
      if (p->ParagraphType() == zqIsTable) return p->GetCell(row, col);
    }
    return nullptr;
  }
  // Keeps the lowest four bits, one for each side: 1 is the left border and 15 all four. A cell
  // without the attribute counts as having none.
  int Flags(int row, int col) { return Cell(row, col)->AGetDef(ZqAT_BorderFlags, 0) & 15; }
};

// An action presses its command when unchecked and releases it when
// checked: for table borders that is on and off.
TEST_F(RichCommandsTable, BordersFromCheckedAndUncheckedActions) {
  OpenTable();
  At(Cell(0, 0), 1);
  rich_test::TRecordingAction left(nullptr, ZQI_BLEFT.Group, ZQI_BLEFT.Number);
  TZqSelNr lastTyp = zqtNone;
  // Does what an action does in an application: it turns its own checked state into a press or a
  // release and calls the dispatcher with itself as the sender in place of the toolbar.
  left.OnRun = [&](rich_test::TRecordingAction& a) {
    TZqSelNr typ = a.Checked() ? zqtIconDeSel : zqtIconSel;
    ed.OnToolBarIconSelection(&a, typ, {}, a.Group(), a.Nr(), 0);
    lastTyp = typ;
  };
  left.SetChecked(false);
  left.Execute();
  EXPECT_EQ(Flags(0, 0) & 1, 1);
  EXPECT_EQ(lastTyp, zqtNone) << "every table command is consumed";
  left.SetChecked(true);
  left.Execute();
  EXPECT_EQ(Flags(0, 0) & 1, 0);

  // All on, all off.
  Press(ZQI_BON);
  EXPECT_EQ(Flags(0, 0), 15);
  Press(ZQI_BOFF);
  EXPECT_EQ(Flags(0, 0), 0);
}

TEST_F(RichCommandsTable, RowsAndTheTablePicker) {
  OpenTable();
  At(Cell(0, 0), 1);
  Press(ZQI_INSROW);
  // The new row goes below the cursor's row, so the first column now reads "a1", empty, "a2".
  EXPECT_EQ(editor_table_fixture::Text(Cell(0, 0)), "a1");
  EXPECT_EQ(editor_table_fixture::Text(Cell(1, 0)), "");
  EXPECT_EQ(editor_table_fixture::Text(Cell(2, 0)), "a2");
  // The cursor goes to "a2" in row 2. A row inserted above pushes that text to row 3, while one
  // inserted below would leave it in place.
  At(Cell(2, 0), 0);
  SetAsyncKeyState(VK_CONTROL, true);
  Press(ZQI_INSROW);
  SetAsyncKeyState(VK_CONTROL, false);
  EXPECT_EQ(editor_table_fixture::Text(Cell(3, 0)), "a2") << "Control inserts above";

  int shown = 0;
  // Starts as true, so the false expected after the first press must come from the call.
  bool nested = true;
  ZqShowTableSelect = [&](TWinControl*, TWinControl* sender, TZqCustomRichText* editor,
                          bool allowNested) {
    EXPECT_EQ(sender, static_cast<TWinControl*>(&bar));
    EXPECT_EQ(editor, &ed);
    nested = allowNested;
    ++shown;
    return false;
  };
  Press(ZQI_CREATETABLE);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(nested);
  ed.SetEditOptions(ed.EditOptions() + TZqEditOptions{zqAllowCreateTableInTable});
  Press(ZQI_CREATETABLE);
  EXPECT_TRUE(nested);
  // Refused: the whole group does nothing.
  refuse = true;
  Press(ZQI_CREATETABLE);
  // Still 2: unlike the colour commands, a refused table command does not even open its picker.
  EXPECT_EQ(shown, 2);
}

// ============================================================ numbering

class RichCommandsNumbering : public RichCommands {
protected:
  int32_t NumberStyle(int n) { return Par(n)->AGetDef(ZqAT_NumberStyle, 0); }
  // The default of -1 tells a paragraph with no start value from one that starts at 1.
  int32_t StartAt(int n) { return Par(n)->AGetDef(ZqAT_Number_STARTAT, -1); }
  // Moves the cursor and drops the selection to read the style. A test that goes on with a command
  // has to place the cursor again first.
  TZqNumberStyle Kind(int n) {
    At(Par(n), 0);
    return ed.CurrAttr()->OutlineStyle();
  }
};

TEST_F(RichCommandsNumbering, BulletsContinueABulletListAcrossEmptyParagraphs) {
  OpenText({"one", "", "three", "four"});
  At(Par(0), 1);
  Press(ZQI_BULLETS);
  ASSERT_GT(NumberStyle(0), 0);
  EXPECT_EQ(Kind(0), zq_bullet);
  At(Par(2), 1);
  Press(ZQI_BULLETS);
  EXPECT_EQ(NumberStyle(2), NumberStyle(0)) << "the list of paragraph one goes on";
  EXPECT_TRUE(ed.CommandChecked(2304, 1));
  // Released: numbering off, the hanging indent folded into the left one.
  At(Par(2), 1);
  Release(2304, 1);
  EXPECT_EQ(NumberStyle(2), 0);
  // A hanging indent is a negative first-line indent, so nothing below 0 may remain once the
  // numbering is gone.
  EXPECT_GE(Par(2)->AGetDef(ZqAT_IndentFirst, 0), 0);
}

TEST_F(RichCommandsNumbering, BulletsAfterANumberedParagraphStartANewList) {
  OpenText({"one", "two"});
  At(Par(0), 1);
  Press(ZQI_NUMBERS);
  // Leans on the order of the style constants: a kind above zq_circle counts as a number here, not
  // as a bullet.
  EXPECT_GT(Kind(0), zq_circle);
  At(Par(1), 1);
  Press(ZQI_BULLETS);
  EXPECT_EQ(Kind(1), zq_bullet);
  EXPECT_NE(NumberStyle(1), NumberStyle(0));
}

TEST_F(RichCommandsNumbering, NumbersAfterBulletsRestartOrWithControlContinue) {
  for (bool control : {false, true}) {
    OpenText({"one", "two", "bullet a", "bullet b", "five"});
    At(Par(0), 1);
    Press(ZQI_NUMBERS);
    At(Par(1), 1);
    Press(ZQI_NUMBERS);
    ASSERT_EQ(NumberStyle(1), NumberStyle(0));
    At(Par(2), 1);
    Press(ZQI_BULLETS);
    At(Par(3), 1);
    Press(ZQI_BULLETS);
    ASSERT_EQ(Kind(3), zq_bullet);
    At(Par(4), 1);
    // Set just before the last press, so the presses that build the two lists run without Control
    // in both passes.
    SetAsyncKeyState(VK_CONTROL, control);
    Press(ZQI_NUMBERS);
    SetAsyncKeyState(VK_CONTROL, false);
    // The last paragraph gets the number style of the first in both passes. Only the start value
    // differs: 1 without Control, and none when the list goes on across the bullets.
    EXPECT_EQ(NumberStyle(4), NumberStyle(0)) << control;
    EXPECT_EQ(StartAt(4), control ? -1 : 1) << (control ? "continues" : "restarts at 1");
  }
}

TEST_F(RichCommandsNumbering, NumbersOnNumberedTextSwitchOff) {
  OpenText({"one"});
  At(Par(0), 1);
  Press(ZQI_NUMBERS);
  ASSERT_GT(NumberStyle(0), 0);
  At(Par(0), 1);
  Press(ZQI_NUMBERS);
  EXPECT_EQ(Kind(0), zq_none);
}

TEST_F(RichCommandsNumbering, NextAndPriorLevelOfNumberedText) {
  OpenText({"one", "two"});
  At(Par(0), 1);
  Press(ZQI_NUMBERS);
  At(Par(0), 1);
  // Level and indent are noted before the step, as the test expects one level more and a larger
  // indent but no fixed width.
  const int32_t level = ed.CurrAttr()->OutlineLevel();
  ASSERT_GE(level, 1);
  const int32_t indent = Par(0)->AGetDef(ZqAT_IndentLeft, 0);
  Press(ZQI_INCINDENT);
  EXPECT_EQ(ed.CurrAttr()->OutlineLevel(), level + 1);
  EXPECT_GT(Par(0)->AGetDef(ZqAT_IndentLeft, 0), indent);
  EXPECT_FALSE(ed.CommandChecked(2304, 3));
  Press(ZQI_DECINDENT);
  EXPECT_EQ(ed.CurrAttr()->OutlineLevel(), level);
  // Text without numbering only moves its indent.
  At(Par(1), 1);
  Press(ZQI_INCINDENT);
  EXPECT_EQ(Par(1)->AGetDef(ZqAT_NumberStyle, 0), 0);
  EXPECT_GT(Par(1)->AGetDef(ZqAT_IndentLeft, 0), 0);
}

// ================================================================ insert

TEST_F(RichCommands, NextAndPriorPageFieldsToggleNoMask) {
  OpenText({"ab"});
  const uint32_t mask = ed.CommandCheckedMask(2560);
  // The cursor stands between "a" and "b". The first field lands at position 1 and the cursor
  // moves past it, so the second lands at position 2.
  At(Par(0), 1);
  EXPECT_EQ(Press(ZqCmdInsertNextPage), zqtNone);
  TZqTextObj* obj = Par(0)->GetObjectRef(1);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(Narrow(obj->Name()), "NEXTPAGE");
  Press(ZqCmdInsertPriorPage);
  obj = Par(0)->GetObjectRef(2);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(Narrow(obj->Name()), "PRIORPAGE");
  EXPECT_EQ(ed.CommandCheckedMask(2560), mask);
}

TEST_F(RichCommands, ColumnsOfTheCursorParagraph) {
  OpenText({"one", "two"});
  At(Par(1), 1);
  Press(ZQI_COL3);
  EXPECT_EQ(Par(1)->AGetDef(ZqAT_COLUMNS, 0), 3);
  // Put in by hand so that the next command has a column distance to remove.
  Par(1)->ASet(ZqAT_COLUMN_X, 360);
  Press(ZQI_COL0);
  // The default here is 0, so the 1 shows that the attribute is written as a single column and not
  // just deleted.
  EXPECT_EQ(Par(1)->AGetDef(ZqAT_COLUMNS, 0), 1);
  EXPECT_EQ(Par(1)->AGetDef(ZqAT_COLUMN_X, -1), -1);
}

// ==================================================== after every command

TEST_F(RichCommands, AfterExecuteActionOnceAlsoWithADialog) {
  OpenText({"hello"});
  int after = 0;
  ed.AfterExecuteAction = [&](TObject*) { ++after; };
  ed.RealDialogs = true;
  int opened = 0;
  ed.OnOpenDialog = [&](TObject*, TZqCustomRtfEditDialog, bool& result) {
    ++opened;
    result = true;
  };
  Press(ZQI_DPREVIEW);
  EXPECT_EQ(opened, 1);
  // The dialog opens inside the command and must not count as a command of its own, so the event
  // has fired once and not twice.
  EXPECT_EQ(after, 1);
  Press(ZQI_LEFT);
  EXPECT_EQ(after, 2);
}

TEST_F(RichCommands, AFailingCommandStillRunsTheSteps) {
  OpenText({"hello"});
  int after = 0;
  ed.AfterExecuteAction = [&](TObject*) { ++after; };
  ed.ThrowOnPaste = true;
  // The error reaches the caller, yet the closing steps run on the way out: the event fires and
  // the paste button is released.
  EXPECT_THROW(Press(ZQI_PASTE), std::runtime_error);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(ed.CommandChecked(768, 3)) << "popped up all the same";
}

TEST_F(RichCommands, CodesOutsideTheTablesChangeNothing) {
  OpenText({"hello"});
  const uint32_t before = ed.CommandCheckedMask(1536);
  // Covers groups below, between and beyond the known ones, and numbers too large for their group.
  // 33 matters because a mask of 32 bits has no place for it, so it must not land on another
  // command's bit.
  for (auto [group, num] : std::vector<std::pair<int32_t, int32_t>>{
           {-256, 1}, {0, 0}, {4096, 1}, {1536, 33}, {2816, 33}, {256, 99}}) {
    EXPECT_NO_THROW(Press(group, num)) << group << "/" << num;
  }
  EXPECT_EQ(ed.CommandCheckedMask(1536), before);
  EXPECT_EQ(editor_table_fixture::Text(Par(0)), "hello");
}

// ======================================================== toolbar lists

TEST_F(RichCommands, ListValues) {
  OpenText({"hello world"});
  Select(Par(0), 0, Par(0), 5);
  // The kind names the list that sends the value and comes back as zqtNone once the value is
  // taken, so it has to be set again before each call. Names travel in the text parameter; sizes,
  // colours and alignments in the number.
  TZqSelNr typ = zqtName;
  ed.OnToolBarSelection(&bar, typ, u"Courier New", 0);
  EXPECT_EQ(typ, zqtNone);
  EXPECT_EQ(Narrow(ed.CurrAttr()->FontName()), "Courier New");
  typ = zqtSize;
  ed.OnToolBarSelection(&bar, typ, {}, 20);
  EXPECT_FLOAT_EQ(ed.CurrAttr()->Size(), 20.0f);
  typ = zqtColor;
  ed.OnToolBarSelection(&bar, typ, {}, 2);
  EXPECT_EQ(ed.CurrAttr()->Color(), 2);
  typ = zqtBkColor;
  ed.OnToolBarSelection(&bar, typ, {}, 3);
  EXPECT_EQ(ed.CurrAttr()->BKColor(), 3);
  typ = zqtBkColor;
  ed.OnToolBarSelection(&bar, typ, {}, 0);
  EXPECT_EQ(ed.CurrAttr()->BKColor(), 0) << "0: no background";

  const struct {
    int32_t num;
    TParAlign align;
  } aligns[] = {{0, paralLeft}, {1, paralCenter}, {2, paralRight}, {3, paralBlock}};
  for (const auto& a : aligns) {
    typ = zqtParAlign;
    ed.OnToolBarSelection(&bar, typ, {}, a.num);
    EXPECT_EQ(ed.CurrAttr()->Alignment(), a.align) << a.num;
  }

  // The style list's entries for the dialogs.
  typ = zqtStyleNames;
  // The two entries are known by their caption, so the text is fetched from the editor's own
  // strings. They are accepted from either kind, zqtStyleNames or zqtTyp.
  ed.OnToolBarSelection(&bar, typ, GetVCLString(meEditCurrStyle), 0);
  typ = zqtTyp;
  ed.OnToolBarSelection(&bar, typ, GetVCLString(meCreateNewStyle), 0);
  ASSERT_EQ(ed.Dialogs.size(), 2u);
  EXPECT_EQ(ed.Dialogs[0].first, zqdiaEditCurrentStyle);
  EXPECT_EQ(ed.Dialogs[1].first, zqdiaCreateNewStyle);

  // The application's handler may consume the value; read-only editors
  // take none.
  ed.OnToolBarSelectionEvent = [](TObject*, TZqSelNr& t, const UnicodeString&, int32_t) {
    t = zqtNone;
  };
  typ = zqtName;
  ed.OnToolBarSelection(&bar, typ, u"Arial", 0);
  EXPECT_EQ(Narrow(ed.CurrAttr()->FontName()), "Courier New");
  // Taken off so that the read-only state alone can stop the next value.
  ed.OnToolBarSelectionEvent = nullptr;
  ed.SetReadonly(true);
  typ = zqtName;
  ed.OnToolBarSelection(&bar, typ, u"Arial", 0);
  // The kind comes back untouched: a read-only editor ignores the value and does not consume it.
  EXPECT_EQ(typ, zqtName);
  EXPECT_EQ(Narrow(ed.CurrAttr()->FontName()), "Courier New");
}

TEST_F(RichCommands, ParagraphColourFromTheList) {
  OpenText({"one", "two"});
  At(Par(0), 1);
  TZqSelNr typ = zqtParColor;
  ed.OnToolBarSelection(&bar, typ, {}, 5);
  // One list value sets four attributes: 5 becomes both foreground and background, with shading
  // 100 and type 0.
  EXPECT_EQ(Par(0)->AGetDef(ZqAT_FGColor, -1), 5);
  EXPECT_EQ(Par(0)->AGetDef(ZqAT_BGColor, -1), 5);
  EXPECT_EQ(Par(0)->AGetDef(ZqAT_ShadingValue, -1), 100);
  EXPECT_EQ(Par(0)->AGetDef(ZqAT_ShadingType, -1), 0);
  typ = zqtParColor;
  ed.OnToolBarSelection(&bar, typ, {}, 0);
  // Value 0 removes the attributes and does not store a 0, so each of them answers with the
  // default of -1.
  for (int code : {ZqAT_FGColor, ZqAT_BGColor, ZqAT_ShadingValue, ZqAT_ShadingType}) {
    EXPECT_EQ(Par(0)->AGetDef(code, -1), -1) << code;
  }
  // With a selection every selected paragraph.
  Select(Par(0), 1, Par(1), 2);
  typ = zqtParColor;
  ed.OnToolBarSelection(&bar, typ, {}, 7);
  EXPECT_EQ(Par(0)->AGetDef(ZqAT_FGColor, -1), 7);
  EXPECT_EQ(Par(1)->AGetDef(ZqAT_BGColor, -1), 7);
  EXPECT_EQ(Par(1)->AGetDef(ZqAT_ShadingValue, -1), 100);
}

}  // namespace rich_commands
