// The find and replace dialog over an editor: the mode and search text a
// call asks for, the panels its options offer, the options a start press
// hands to the editor, the direction and wildcard groups, the kept form
// and its end with the editor, and the editor's reports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls/ZqFindReplace.h"
#include "controls/ZqLngCtr.h"
#include "controls/ZqTabDlg.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/classes.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqRTFNotify.h"

namespace find_replace_test {

// The length is passed explicitly, so the conversion does not depend on a terminating null and
// keeps any null inside the text.
QString Q(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// An editor that records what the replace pass is asked to do.
class TProbeEditor : public TZqRichText {
public:
  using TZqRichText::TZqRichText;
  // Counts the call and keeps its arguments, then runs the base pass with the same arguments, so a
  // test can check both what the form asked for and what really happened to the text.
  int32_t ReplaceTextMethod(const UnicodeString& FindText, const UnicodeString& ReplaceText,
                            const TZqReplaceTextMethodOptions& Options, char16_t WildCard,
                            const UnicodeString& StyleName, HWND ShowMessageBox) override {
    ++Replaces;
    LastOptions = Options;
    LastWildCard = WildCard;
    LastStyle = StyleName;
    LastOwner = ShowMessageBox;
    return TZqRichText::ReplaceTextMethod(FindText, ReplaceText, Options, WildCard, StyleName,
                                          ShowMessageBox);
  }
  int Replaces = 0;
  // Options, wildcard, style and owner hold the values of the latest call and are overwritten by
  // the next one, while Replaces keeps growing for the whole life of the editor.
  TZqReplaceTextMethodOptions LastOptions;
  char16_t LastWildCard = 0;
  UnicodeString LastStyle;
  HWND LastOwner = nullptr;
};

// Wraps the body in a small RTF document whose style sheet holds Normal and Heading; the tests of
// the style list rely on Heading being there. It returns false when loading fails or no body
// results, so callers wrap it in ASSERT_TRUE before they use positions in the text.
bool Load(TZqCustomRtfEdit& editor, const std::string& body) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
      "{\\stylesheet{\\s0 Normal;}{\\s1 Heading;}}\\f0\\fs24\n" +
      body + "}";
  TMemoryStream stream;
  stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  // Writing leaves the position at the end of the stream, so it must go back to 0 or the loader
  // would find nothing to read.
  stream.SetPosition(0);
  if (!editor.RTFData()->LoadFromStream(stream, u"RTF", false)) return false;
  if (!editor.CheckHasBody()) return false;
  editor.ReformatAll(false, false);
  return true;
}

// isHidden looks at the widget's own state and not at its parents, so a panel counts as shown even
// when the form around it is closed; isVisible would be false there.
bool Shown(QWidget* w) { return !w->isHidden(); }

// The tests share one loaded editor and one dialog component bound to it. The text is "alpha beta
// gamma alpha", so the words start at 0, 6, 11 and 17, which the selections and search starts
// below depend on.
class FindReplace : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Load(Editor, "\\pard alpha beta gamma alpha\\par\n"));
    // Collects what the editor reports, in order, so tests can compare both the number of reports
    // and their wording. The bool argument is left as it came.
    Editor.OnSearchReplaceMessage = [this](TObject*, const UnicodeString& message, int32_t,
                                           bool&) { Messages.push_back(message); };
    Dlg.SetEditBox(&Editor);
  }
  // A non-modal run leaves its form open when the test body ends, so it is closed here while the
  // editor and the dialog still exist.
  void TearDown() override { Dlg.Close(); }
  // Asks the dialog for its form at every call instead of caching it, because the form can be
  // freed and built again. Call it only after a run that has built one.
  TZqFindReplace& Form() {
    EXPECT_NE(Dlg.dia(), nullptr);
    return *Dlg.dia();
  }

  // Declared before Dlg and therefore destroyed after it, so the dialog goes away while its editor
  // is still alive.
  TProbeEditor Editor{nullptr};
  TZqSearchReplaceDlg Dlg;
  std::vector<UnicodeString> Messages;
};

// The prefix "@@<FIND>@@=" asks for find mode and a bare "=" for replace mode; "@SELECTED@" in
// place of the search text is filled from the selection, here cut from 100 to 60 characters.
TEST_F(FindReplace, ASelectedTextOfAHundredCharactersGivesTheFirstSixty) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('a' + i % 26);
  ASSERT_TRUE(Load(Editor, "\\pard " + hundred + "\\par\n"));
  Editor.SetSelStart(0);
  Editor.SetSelLength(100);
  // Makes sure the editor really has 100 characters selected, so the shorter text in the search
  // box can come only from the dialog's limit.
  ASSERT_EQ(Editor.SelText().size(), 100u);
  EXPECT_FALSE(Dlg.ExecuteFor(&Editor, u"@@<FIND>@@=@SELECTED@"));
  TZqFindReplace& f = Form();
  EXPECT_EQ(f.edSearch->text().toStdString(), hundred.substr(0, 60));
  EXPECT_FALSE(f.FReplaceMode);
  EXPECT_TRUE(Shown(f.rgDirection));
  EXPECT_FALSE(Shown(f.chReplaceAll));
  EXPECT_FALSE(Shown(f.chFromStart));
  for (QWidget* panel : {f.ReplaceTextPanel, f.ReplaceStylePanel, f.ReplaceConvertPanel,
                         f.ReplacePasteAttr}) {
    EXPECT_FALSE(Shown(panel)) << panel->objectName().toStdString();
  }
  EXPECT_TRUE(f.Visible());
  // The replace request of the editor takes the same selection, in
  // replace mode, into the same form.
  TZqFindReplace* kept = Dlg.dia();
  EXPECT_FALSE(Dlg.ExecuteFor(&Editor, u"=@SELECTED@"));
  EXPECT_EQ(Dlg.dia(), kept);
  EXPECT_TRUE(kept->FReplaceMode);
  EXPECT_EQ(kept->edSearch->text().size(), 60);
}

TEST_F(FindReplace, APlainExecuteOpensInReplaceModeWithAnEmptySearchBox) {
  EXPECT_FALSE(Dlg.ExecuteFor(&Editor, u"@@<FIND>@@=beta"));
  EXPECT_EQ(Form().edSearch->text(), QStringLiteral("beta"));
  EXPECT_FALSE(Form().FReplaceMode);
  // Execute carries no search text, so the "beta" of the run before must be gone, and the mode
  // must switch from find back to replace.
  EXPECT_FALSE(Dlg.Execute());
  TZqFindReplace& f = Form();
  EXPECT_TRUE(f.FReplaceMode);
  EXPECT_TRUE(f.edSearch->text().isEmpty());
  EXPECT_TRUE(Shown(f.chReplaceAll));
  EXPECT_FALSE(Shown(f.rgDirection));
  // Every panel shows, text, style, paste attributes and convert in that
  // order below the search, the start panel last; the form fits them.
  std::vector<QWidget*> order = {f.SearchParam,      f.ReplaceTextPanel, f.ReplaceStylePanel,
                                 f.ReplacePasteAttr, f.ReplaceConvertPanel, f.StartPanel};
  // Each panel has to start exactly where the one above ends, so top is the sum of the heights so
  // far. A gap, an overlap or a wrong order breaks the comparison, and the final sum is the height
  // the form must have.
  int top = 0;
  for (QWidget* panel : order) {
    SCOPED_TRACE(panel->objectName().toStdString());
    EXPECT_TRUE(Shown(panel));
    EXPECT_EQ(panel->y(), top);
    top += panel->height();
  }
  EXPECT_EQ(f.Height(), top);
  // The style list holds the editor's paragraph styles.
  EXPECT_GE(f.cbStyleSelect->findText(QStringLiteral("Heading")), 0);
  EXPECT_TRUE(Shown(f.btnCopyAttribute));
  // With the environment variable set to a file name, the form is also saved there as a picture
  // for looking at; without it this step does nothing.
  if (const char* out = std::getenv("ZQ_FIND_DIALOG_SHOT")) {
    EXPECT_TRUE(f.Widget()->grab().save(QString::fromUtf8(out)));
  }
}

// The convert panel serves two options and shows when at least one of them is set: the second row
// offers only the field check, the third only the URL check. With no options, just the search and
// start panels remain.
TEST_F(FindReplace, OptionsDecideThePanelsFromTheFirstCallOn) {
  struct Case {
    TZqSearchReplaceOptions options;
    bool text, style, attr, convert, url, field;
  };
  const Case cases[] = {
      {{zqReplaceText}, true, false, false, false, false, false},
      {{zqReplaceStyle, zqConvertField}, false, true, false, true, false, true},
      {{zqReplaceAttr, zqConvertURL}, false, false, true, true, true, false},
      {{}, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    TZqSearchReplaceDlg dlg;
    // A new dialog per row, with its options set before the first call, checks that the form is
    // right when it is first built and not only after a later change.
    dlg.Options = c.options;
    EXPECT_FALSE(dlg.ExecuteFor(&Editor, u""));
    TZqFindReplace& f = *dlg.dia();
    EXPECT_EQ(Shown(f.ReplaceTextPanel), c.text);
    EXPECT_EQ(Shown(f.ReplaceStylePanel), c.style);
    EXPECT_EQ(Shown(f.ReplacePasteAttr), c.attr);
    EXPECT_EQ(Shown(f.ReplaceConvertPanel), c.convert);
    // The two checks are compared only where their panel is offered, since their own state has no
    // visible effect inside a hidden panel.
    if (c.convert) {
      EXPECT_EQ(Shown(f.chConvertToURL), c.url);
      EXPECT_EQ(Shown(f.chConvertToField), c.field);
    }
    // The form is no taller than the panels it shows.
    int height = 0;
    for (QWidget* panel : {f.SearchParam, f.ReplaceTextPanel, f.ReplaceStylePanel,
                           f.ReplacePasteAttr, f.ReplaceConvertPanel, f.StartPanel}) {
      if (Shown(panel)) height += panel->height();
    }
    EXPECT_EQ(f.Height(), height);
    dlg.Close();
  }
}

TEST_F(FindReplace, TheSwitchButtonTogglesTheMode) {
  Dlg.ExecuteFor(&Editor, u"@@<FIND>@@=");
  TZqFindReplace& f = Form();
  f.btnReplaceSwitch->click();
  EXPECT_TRUE(f.FReplaceMode);
  EXPECT_TRUE(Shown(f.ReplaceTextPanel));
  f.btnReplaceSwitch->click();
  EXPECT_FALSE(f.FReplaceMode);
  EXPECT_FALSE(Shown(f.ReplaceTextPanel));
}

TEST_F(FindReplace, FromStartFindsOnceThenGoesOnDown) {
  // Position 20 lies inside the last "alpha", which starts at 17, so a search further down would
  // miss both words. A hit at 0 therefore proves that the search began at the start of the text.
  Editor.SetSelStart(20);  // after the first "alpha" and "beta"
  Dlg.ExecuteFor(&Editor, u"@@<FIND>@@=alpha");
  TZqFindReplace& f = Form();
  // The radio buttons are reached by position in the group; the third one is "From Start". After
  // its hit the group falls back to index 0, otherwise the second press would find the word at 0
  // again instead of going on to 17.
  f.rgDirection->findChildren<QRadioButton*>().at(2)->click();
  f.btnStart->click();
  EXPECT_EQ(Editor.SelText(), u"alpha");
  EXPECT_EQ(Editor.SelStart(), 0);
  EXPECT_EQ(f.rgDirection->ItemIndex(), 0);
  EXPECT_TRUE(Messages.empty());
  f.btnStart->click();
  EXPECT_EQ(Editor.SelText(), u"alpha");
  EXPECT_GT(Editor.SelStart(), 0);
  // Nothing after the last hit: the editor tells.
  f.btnStart->click();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], u"Text not found");
}

// The wildcard group is disabled in one combination only: find mode with direction 1. The row with
// replace mode and direction 1 shows that switching the mode enables the group again although the
// direction stays as it was.
TEST_F(FindReplace, TheWildcardGroupFollowsDirectionAndMode) {
  struct Case {
    bool replace;
    int direction;
    bool enabled;
  };
  const Case cases[] = {{false, 0, true}, {false, 1, false}, {false, 2, true},
                        {true, 1, true},  {true, 0, true}};
  Dlg.ExecuteFor(&Editor, u"@@<FIND>@@=");
  TZqFindReplace& f = Form();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    // The mode left by the previous row is undone first, so that the click on the switch button
    // below leads into replace mode and not out of it.
    f.SetReplacemode(false);
    f.rgDirection->findChildren<QRadioButton*>().at(c.direction)->click();
    if (c.replace) f.btnReplaceSwitch->click();
    EXPECT_EQ(f.rgWildcard->isEnabled(), c.enabled);
  }
}

// Each row builds a form for the offered options, changes some checks and compares the whole
// option set that arrives at the editor. The text replacement is expressed in the negative: an
// unchecked box and a panel that is not offered both give zqedDontReplaceText. Checks on panels
// that are not offered must add nothing, as the last row shows.
TEST_F(FindReplace, AStartPressHandsTheChosenOptionsToTheReplacePass) {
  using O = TZqReplaceTextMethodOptions;
  struct Case {
    const char* name;
    TZqSearchReplaceOptions offered;
    std::function<void(TZqFindReplace&)> set;
    O expected;
  };
  const TZqSearchReplaceOptions all = {zqReplaceText, zqReplaceStyle, zqReplaceAttr,
                                       zqConvertURL, zqConvertField};
  const Case cases[] = {
      {"defaults", all, [](TZqFindReplace&) {}, O{}},
      {"replace unchecked", all, [](TZqFindReplace& f) { f.chReplaceText->setChecked(false); },
       O{zqedDontReplaceText}},
      {"text panel not offered", {zqReplaceStyle}, [](TZqFindReplace&) {},
       O{zqedDontReplaceText}},
      {"search checks", all,
       [](TZqFindReplace& f) {
         f.chMatchCase->setChecked(true);
         f.chWholeWord->setChecked(true);
         f.chFromStart->setChecked(true);
         f.chReplaceAll->setChecked(true);
       },
       O{zqedMatchCase, zqedWholeWord, zqedFromStart, zqedReplaceAll}},
      {"panel checks", all,
       [](TZqFindReplace& f) {
         f.chConvertToURL->setChecked(true);
         f.chConvertToField->setChecked(true);
         f.chPasteAttribute->setChecked(true);
         f.chReplaceStyle->setChecked(true);
       },
       O{zqedConvertToLink, zqedConvertToField, zqedPasteAttributes, zqedSetParStyle}},
      {"checks of hidden panels", {zqReplaceText},
       [](TZqFindReplace& f) {
         f.chConvertToURL->setChecked(true);
         f.chPasteAttribute->setChecked(true);
         f.chReplaceStyle->setChecked(true);
       },
       O{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TZqSearchReplaceDlg dlg;
    dlg.Options = c.offered;
    // "zzz" does not occur in the text, so no pass changes the editor and every row starts from
    // the same document.
    dlg.ExecuteFor(&Editor, u"=zzz");
    TZqFindReplace& f = *dlg.dia();
    c.set(f);
    // The third wildcard button stands for '$', which must arrive as the wildcard character. Like
    // the style name below, it is expected in every row, including those that do not offer the
    // style panel.
    f.rgWildcard->findChildren<QRadioButton*>().at(2)->click();
    f.cbStyleSelect->setCurrentText(QStringLiteral("Heading"));
    // The editor is shared by the rows and its counter runs on, so the check is for one more call
    // than before: a single press must start a single pass.
    const int before = Editor.Replaces;
    f.btnStart->click();
    EXPECT_EQ(Editor.Replaces, before + 1);
    EXPECT_EQ(Editor.LastOptions, c.expected);
    EXPECT_EQ(Editor.LastWildCard, u'$');
    EXPECT_EQ(Editor.LastStyle, u"Heading");
    EXPECT_EQ(Editor.LastOwner, f.Handle());
    dlg.Close();
  }
  // The editor may ask for no report of the count: no owner is passed.
  TZqEditOptionsEx2 options = Editor.EditOptionsEx2();
  options.Include(zqSuppressReplaceWordsMessage);
  Editor.SetEditOptionsEx2(options);
  // This run uses the fixture's own dialog, and the same press as above now has to hand over a
  // null window in place of the form's handle.
  Dlg.ExecuteFor(&Editor, u"=zzz");
  Form().btnStart->click();
  EXPECT_EQ(Editor.LastOwner, nullptr);
}

// Both occurrences of "alpha" become "omega", which gives the count of 2. The second press then
// has nothing left to find and must report that instead of a count.
TEST_F(FindReplace, AReplacePassChangesTheTextAndTheEditorReportsTheCount) {
  Dlg.ExecuteFor(&Editor, u"=alpha");
  TZqFindReplace& f = Form();
  f.edReplace->setText(QStringLiteral("omega"));
  f.chReplaceAll->setChecked(true);
  f.chFromStart->setChecked(true);
  f.btnStart->click();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], u"Found and replaced text 2 times!");
  // Without clearing, the report of the first press would still be in the list and the size check
  // for the second press would fail.
  Messages.clear();
  f.btnStart->click();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], u"Text not found");
}

TEST_F(FindReplace, RemovingTheEditorFreesTheFormAndTheNextCallBuildsANewOne) {
  // This editor is held by pointer so that the test can destroy it while the dialog and its form
  // still exist.
  auto other = std::make_unique<TZqRichText>(nullptr);
  ASSERT_TRUE(Load(*other, "\\pard text\\par\n"));
  Dlg.ExecuteFor(other.get(), u"@@<FIND>@@=text");
  ASSERT_NE(Dlg.dia(), nullptr);
  EXPECT_EQ(Dlg.LastEditor(), other.get());
  EXPECT_EQ(Dlg.dia()->EditBox, other.get());
  other.reset();
  EXPECT_EQ(Dlg.dia(), nullptr);
  EXPECT_EQ(Dlg.LastEditor(), nullptr);
  // The kept form worked on the editor of its run, which is gone too.
  EXPECT_EQ(Dlg.EditBox(), nullptr);
  // The component has lost its editor at this point, so it needs a new one before Execute can show
  // a form again.
  Dlg.SetEditBox(&Editor);
  Dlg.Execute();
  ASSERT_NE(Dlg.dia(), nullptr);
  EXPECT_EQ(Dlg.dia()->EditBox, &Editor);
  // So is a removed editor that was also the component's own.
  auto own = std::make_unique<TZqRichText>(nullptr);
  // The form is built for this editor, then the component is pointed back at the fixture's editor
  // while the form stays. Destroying the first editor must still free the form, so the form's link
  // counts here and not just the component's current editor.
  Dlg.SetEditBox(own.get());
  Dlg.Execute();
  Dlg.SetEditBox(&Editor);
  ASSERT_NE(Dlg.dia(), nullptr);
  own.reset();
  EXPECT_EQ(Dlg.dia(), nullptr);
}

TEST_F(FindReplace, BuildingOnlyFreesTheFormAndWithoutAnEditorNothingShows) {
  Dlg.Execute();
  ASSERT_NE(Dlg.dia(), nullptr);
  Dlg._CreateFormAndFree();
  EXPECT_EQ(Dlg.dia(), nullptr);
  // A component that was never given an editor may or may not have built a form after Execute;
  // both are accepted as long as no form is visible.
  TZqSearchReplaceDlg lonely;
  EXPECT_FALSE(lonely.Execute());
  if (lonely.dia() != nullptr) {
    EXPECT_FALSE(lonely.dia()->Visible());
  }
}

TEST_F(FindReplace, AModalRunHidesTheCopyButtonAndEndsWithClose) {
  Dlg.Modal = true;
  bool answered = false;
  // The modal run does not return until the form closes, so the form has to be closed from this
  // callback or the test would hang. The flag shows that the callback ran, as its checks would
  // otherwise be skipped silently.
  Dlg.OnModalShown = [&](TZqFindReplace& f) {
    answered = true;
    EXPECT_TRUE(f.Modal());
    EXPECT_FALSE(Shown(f.btnCopyAttribute));
    f.btnClose->click();
  };
  EXPECT_FALSE(Dlg.ExecuteFor(&Editor, u"=alpha"));
  EXPECT_TRUE(answered);
  // The form outlives the modal run and is merely hidden, so a later call can use it again.
  ASSERT_NE(Dlg.dia(), nullptr);
  EXPECT_FALSE(Dlg.dia()->Visible());
}

TEST_F(FindReplace, TheEditorsFindAndReplaceRequestsReachTheDialogThroughItsCollection) {
  TZqDialogCollection collection(nullptr);
  collection.SetSearchReplace(&Dlg);
  Editor.SetZqDialogCollection(&collection);
  Editor.SetSelStart(6);
  Editor.SetSelLength(4);
  // The request names the mode through its kind, so the text comes without the "@@<FIND>@@="
  // prefix. Position 6 with length 4 is "beta".
  Editor.OpenDialog(zqdiaFind, u"@SELECTED@");
  EXPECT_FALSE(Form().FReplaceMode);
  EXPECT_EQ(Form().edSearch->text(), QStringLiteral("beta"));
  // "delta" is not in the text, so the report proves that the press searched for the edited text
  // and not for the one the request brought.
  Form().edSearch->setText(QStringLiteral("delta"));
  Form().btnStart->click();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], u"Text not found");
  Editor.OpenDialog(zqdiaReplace, u"gamma");
  EXPECT_TRUE(Form().FReplaceMode);
  EXPECT_EQ(Form().edSearch->text(), QStringLiteral("gamma"));
  // The collection is a local of this test and is destroyed before the fixture's editor, so the
  // editor must let go of it first.
  Editor.SetZqDialogCollection(nullptr);
}

TEST_F(FindReplace, TheEditorsTabRequestRunsTheTabDialog) {
  TZqTabDlg tabs;
  TZqDialogCollection collection(nullptr);
  collection.SetTabDialog(&tabs);
  Editor.SetZqDialogCollection(&collection);
  bool shown = false;
  // Cancelling from the callback ends the tab dialog's run, so OpenDialog can return to the test.
  tabs.OnFormShown = [&](TZqTabDialog& f) {
    shown = true;
    f.btnCancel->click();
  };
  Editor.OpenDialog(zqdiaTabstops, u"");
  EXPECT_TRUE(shown);
  Editor.SetZqDialogCollection(nullptr);
}

TEST(FindReplaceTexts, TheFormTakesItsTextsInEveryLanguage) {
  struct Case {
    const char16_t* language;
    const char* start;
    const char* direction2;
  };
  const Case cases[] = {{u"EN", "Start", "From Start"},
                        {u"DE", "Start", "Vom Anfang"},
                        {u"FR", "Démarrer", "Depuis le début"},
                        {u"ES", "Iniciar", "Desde el inicio"}};
  TZqLanguageControl language;
  language.LoadBuiltInData();
  // The form takes its texts while it is created, from this global interface and only with the
  // flag below set. The interface points at the local language control and must not outlive it.
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  ZqLocalizeDialogsOnCreate = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
    // The language is chosen before the form is created, and a new form is built per row because
    // the texts are taken at creation. Captions are compared as UTF-8, which the accented French
    // ones need.
    language.SetGlobalLanguage(c.language);
    auto form = TZqLocalizeForm::Create<TZqFindReplace>(nullptr);
    EXPECT_EQ(form->btnStart->text().toStdString(), c.start);
    EXPECT_EQ(Q(form->rgDirection->Item(2)).toStdString(), c.direction2);
  }
  // Both globals are put back, so tests that run later do not reach a destroyed language control
  // or get localized forms.
  ZqLangInterface.reset();
  ZqLocalizeDialogsOnCreate = false;
}

}  // namespace find_replace_test
