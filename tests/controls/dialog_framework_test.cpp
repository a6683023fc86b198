// The run protocol of dialog components over an editor: refusal by a
// read-only editor, cancelling (buttons, Escape) giving back the modified
// flag, placing the form, running for another editor, the dialog
// collection's slots and localizing forms when they are made.
#include <gtest/gtest.h>

#include <QFont>
#include <QPalette>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/qt/controls.h"
#include "platform/rtl/exceptions.h"
#include "controls/ZqLngCtr.h"
#include "controls/ZqUtil.h"
#include "source/editor/ZqCTRRich.h"
#include "tests/controls/controls_test_support.h"

namespace dialog_framework_test {

using namespace controls_test;

// Runs a sample dialog component against a shared editor and checks what the run protocol leaves
// behind in the dialog, the editor and the process-wide settings. A test sets Answer, calls
// Execute or one of its variants, and the form's OnShow records bounds, parameters and editor
// before a zero timer lets Answer end the run. Checks after the call therefore read those recorded
// copies, or values the answer captured, and not the form itself. Localizing and font settings are
// process-wide, so whatever a test changes there has to be put back before the next one.
class DialogFramework : public ::testing::Test {
protected:
  void SetUp() override {
    // The modified flag lives in the editor's document.
    ASSERT_NE(Editor.RTFData(), nullptr);
    Dlg.SetEditBox(&Editor);
    // Cleared last, so a test starts from an unmodified document whatever the attaching did.
    Editor.SetModified(false);
  }
  void TearDown() override {
    // The localizing test installs an interface over a control local to its own body, so it must
    // be gone before another test makes a form.
    ZqLangInterface.reset();
    ZqLocalizeDialogsOnCreate = false;
  }
  static void ClickOk(TSampleForm& form) { form.OkButton->click(); }
  // Declared before Dlg, so the dialog is destroyed first and its editor outlives it.
  TZqRichText Editor{nullptr};
  TSampleDlg Dlg;
};

TEST_F(DialogFramework, AReadOnlyEditorOpensNothing) {
  Editor.SetReadonly(true);
  // No form should come up, but if one did, this answer would end the run and the checks would
  // fail instead of the test hanging.
  Dlg.Answer = ClickOk;
  EXPECT_FALSE(Dlg.Execute());
  EXPECT_EQ(Dlg.FormsMade, 0);
  EXPECT_FALSE(Editor.Modified());
}

TEST_F(DialogFramework, WithoutAnEditorNothingRuns) {
  // Undoes the attachment made in SetUp.
  Dlg.SetEditBox(nullptr);
  Dlg.Answer = ClickOk;
  EXPECT_FALSE(Dlg.Execute());
  EXPECT_EQ(Dlg.FormsMade, 0);
}

// The run itself marks nothing, neither while the form is up nor after
// it: only what a form applies to the text is a change.
TEST_F(DialogFramework, EveryEndOfARunThatAppliedNothingLeavesTheModifiedFlag) {
  struct Case {
    const char* name;
    std::function<void(TSampleForm&)> answer;
    bool result;
    // Expected value of the field aModalResult, read after the answer. It differs from what the
    // run returns: both buttons and closing the window leave it 0, while Escape puts 2 there.
    int32_t formResult;
  };
  const Case cases[] = {
      {"OK button", [](TSampleForm& f) { f.OkButton->click(); }, true, 0},
      {"Cancel button", [](TSampleForm& f) { f.CancelButton->click(); }, false, 0},
      {"Escape on the form",
       [](TSampleForm& f) { QTest::keyClick(f.Widget(), Qt::Key_Escape); }, false, 2},
      {"Escape in a field",
       [](TSampleForm& f) {
         f.Edit->setFocus();
         QTest::keyClick(f.Edit, Qt::Key_Escape);
       },
       false, 2},
      {"window closed", [](TSampleForm& f) { f.Widget()->close(); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from false catches a run that sets the flag, starting from true one that clears it.
    for (bool before : {false, true}) {
      Editor.SetModified(before);
      // Neither expected value is -1, so an answer that never ran fails the check.
      int32_t seen = -1;
      // Starts as the opposite of the expected value for the same reason.
      bool markedWhileUp = !before;
      Dlg.Answer = [&](TSampleForm& f) {
        markedWhileUp = Editor.Modified();
        c.answer(f);
        // Keys of the form's own window come through the message queue.
        Pump();
        seen = f.aModalResult;
      };
      EXPECT_EQ(Dlg.Execute(), c.result);
      EXPECT_EQ(seen, c.formResult);
      EXPECT_EQ(markedWhileUp, before);
      EXPECT_EQ(Editor.Modified(), before);
    }
  }
}

TEST_F(DialogFramework, EscapeEndsTheFormWithTheCancelResult) {
  int32_t result = -1;
  Dlg.Answer = [&](TSampleForm& f) {
    // The key goes to the OK button, to show that a focused button does not keep Escape from the
    // form.
    QTest::keyClick(f.OkButton, Qt::Key_Escape);
    Pump();
    result = f.ModalResult();
  };
  EXPECT_FALSE(Dlg.Execute());
  EXPECT_EQ(result, mrCancel);
}

TEST_F(DialogFramework, ExecuteAtPlacesTheFormAndSizesItOnlyWithBothSizes) {
  struct Case {
    int x, y, w, h;
    int wantW, wantH;
  };
  // A zero size counts as not given. With 500 and 0 the form keeps the 320 by 200 from its
  // constructor; 500 and 400 together replace both.
  const Case cases[] = {
      {100, 120, 0, 0, 320, 200},
      {100, 120, 500, 0, 320, 200},
      {100, 120, 500, 400, 500, 400},
  };
  Dlg.Answer = ClickOk;
  for (const Case& c : cases) {
    EXPECT_TRUE(Dlg.ExecuteAt(c.x, c.y, c.w, c.h));
    EXPECT_TRUE(Dlg.HadXY);
    // The position holds for one run: HadXY, recorded while the form was up, is true, yet the
    // dialog has dropped it by now.
    EXPECT_FALSE(Dlg.HasXY());
    EXPECT_EQ(Dlg.Left, c.x);
    EXPECT_EQ(Dlg.Top, c.y);
    EXPECT_EQ(Dlg.Width, c.wantW);
    EXPECT_EQ(Dlg.Height, c.wantH);
  }
  // A plain run leaves the designed place.
  EXPECT_TRUE(Dlg.Execute());
  EXPECT_FALSE(Dlg.HadXY);
  EXPECT_EQ(Dlg.Left, 0);
}

TEST_F(DialogFramework, ShowNearWindowRunsOverTheTopLevelWindowRaisedIntoTheScreen) {
  Dlg.Answer = ClickOk;
  // Without a window there is nothing to place the form by, so it runs as a plain Execute.
  EXPECT_TRUE(Dlg.ShowNearWindow(nullptr, true));
  EXPECT_FALSE(Dlg.HadXY);

  TWinControl top(nullptr);
  top.SetVisible(false);
  // Starts 50 pixels left of the screen, so its right edge is at -50 + 300 = 250.
  top.SetBounds(-50, 30, 300, 200);
  TWinControl child(nullptr);
  child.SetParent(&top);
  child.SetBounds(10, 10, 50, 50);

  // Given the child, the dialog goes by the bounds of the top-level parent. Left is raised from
  // -50 to 0, top stays 30 and the form keeps its own width of 320.
  EXPECT_TRUE(Dlg.ShowNearWindow(&child, false));
  EXPECT_TRUE(Dlg.HadXY);
  EXPECT_EQ(Dlg.Left, 0);
  EXPECT_EQ(Dlg.Top, 30);
  EXPECT_EQ(Dlg.Width, 320);

  // With true the form also takes the window's size, less the part cut off at the left: 300 - 50 =
  // 250 wide, and the full 200 high.
  EXPECT_TRUE(Dlg.ShowNearWindow(&child, true));
  EXPECT_EQ(Dlg.Left, 0);
  EXPECT_EQ(Dlg.Width, 250);
  EXPECT_EQ(Dlg.Height, 200);
  child.SetParent(nullptr);
}

TEST_F(DialogFramework, ExecuteParentedWithAForeignWindowRunsAsExecute) {
  TWinControl foreign(nullptr);
  foreign.SetVisible(false);
  Dlg.Answer = ClickOk;
  EXPECT_TRUE(Dlg.ExecuteParented(&foreign));
  // The parent is set during the run and null again afterwards.
  EXPECT_EQ(Dlg.ParentSeen, &foreign);
  EXPECT_EQ(Dlg.ParentWnd(), nullptr);
  EXPECT_EQ(Dlg.Shown, 1);
}

TEST_F(DialogFramework, ExecuteForRunsForTheOtherEditorAndGivesEditBoxBack) {
  TZqRichText other(nullptr);
  Dlg.Answer = ClickOk;
  EXPECT_TRUE(Dlg.ExecuteFor(&other, u"@SECT@"));
  EXPECT_EQ(Dlg.EditBoxSeen, &other);
  EXPECT_EQ(Dlg.ParamsSeen, u"@SECT@");
  EXPECT_EQ(Dlg.EditBox(), &Editor);
  EXPECT_TRUE(Dlg.ExecuteForParams().empty());

  // Also when the run raises.
  Dlg.Fill = [](TSampleForm&) { throw Exception(u"broken form"); };
  EXPECT_THROW(Dlg.ExecuteFor(&other, u"x"), Exception);
  EXPECT_EQ(Dlg.EditBox(), &Editor);
  EXPECT_TRUE(Dlg.ExecuteForParams().empty());

  // An object that is no editor.
  TObject notAnEditor;
  // Removes the throwing callback, so the next exception can come only from the cast.
  Dlg.Fill = nullptr;
  EXPECT_THROW(Dlg.ExecuteFor(&notAnEditor, u""), EInvalidCast);
  EXPECT_EQ(Dlg.EditBox(), &Editor);
}

TEST_F(DialogFramework, BuildingOnlyNeverShowsAndGivesTheFlagBack) {
  Dlg.Answer = ClickOk;
  // The form is really constructed, which FormsMade counts, but OnShow never fires and Answer
  // stays unused.
  Dlg._CreateFormAndFree();
  EXPECT_EQ(Dlg.FormsMade, 1);
  EXPECT_EQ(Dlg.Shown, 0);
  EXPECT_FALSE(Dlg.CreateAndFreeDialog());
  EXPECT_FALSE(Editor.Modified());
}

TEST_F(DialogFramework, AFreedEditorIsForgotten) {
  auto editor = std::make_unique<TZqRichText>(nullptr);
  Dlg.SetEditBox(editor.get());
  // The dialog must learn of the editor's destruction, since it holds a plain pointer to it.
  editor.reset();
  EXPECT_EQ(Dlg.EditBox(), nullptr);
}

TEST_F(DialogFramework, CollectionSlotsTakeOnlyTheirKind) {
  TZqDialogCollection collection(nullptr);
  TSampleDlg tabs;
  try {
    // The sample dialog has FImplementsID 4 and TOtherDlg has 5; the paragraph slot accepts the
    // latter. A refused dialog leaves the slot as it was, here null.
    collection.SetParagraphDialog(&tabs);
    FAIL() << "a tab dialog went into the paragraph slot";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Wrong dialog type:" + tabs.ClassName());
  }
  EXPECT_EQ(collection.ParagraphDialog(), nullptr);

  auto paragraph = std::make_unique<TOtherDlg>();
  collection.SetTabDialog(&tabs);
  collection.SetParagraphDialog(paragraph.get());
  EXPECT_EQ(collection.TabDialog(), &tabs);
  collection.SetTabDialog(nullptr);
  EXPECT_EQ(collection.TabDialog(), nullptr);
  collection.SetTabDialog(&tabs);

  // Freeing a dialog empties its own slot and leaves the tab slot filled.
  paragraph.reset();
  EXPECT_EQ(collection.ParagraphDialog(), nullptr);
  EXPECT_EQ(collection.TabDialog(), &tabs);
  collection.SetTabDialog(nullptr);
}

TEST_F(DialogFramework, FormsLocalizeWhenMadeOnlyWhenAsked) {
  TZqLanguageControl language;
  // Texts are found by language, then by form name, then by component name; C holds the caption or
  // label text.
  language.SetXMLData(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><loc><DE><ZqTDlg>"
      "<ZqSampleDialog C=\"Beispiel\" CS=\"1\"><Title C=\"Titel\"/></ZqSampleDialog>"
      "</ZqTDlg></DE></loc>");
  language.SetGlobalLanguage(u"DE");
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);

  struct Case {
    bool onCreate;
    bool dontLocalize;
    const char16_t* caption;
    const char* title;
  };
  // Translation needs the global switch on and the form's own DontLocalize off; either one alone
  // keeps the English texts.
  const Case cases[] = {
      {false, false, u"Sample", "Title"},
      {true, true, u"Sample", "Title"},
      {true, false, u"Beispiel", "Titel"},
  };
  for (const Case& c : cases) {
    // Set before Execute, because the form is made, and localized, inside it.
    ZqLocalizeDialogsOnCreate = c.onCreate;
    TSampleDlg dlg;
    dlg.SetEditBox(&Editor);
    dlg.Fill = [&](TSampleForm&) {};
    UnicodeString caption;
    QString title;
    dlg.Answer = [&](TSampleForm& f) {
      caption = f.Caption();
      title = f.Title->text();
      f.OkButton->click();
    };
    dlg.DontLocalizeForm = c.dontLocalize;
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(title.toStdString(), c.title);
  }
}

TEST_F(DialogFramework, LocalizationServiceOfAnObjectWithoutOneRaises) {
  TObject plain;
  EXPECT_THROW(TZqLocalizationInterface{&plain}, EInvalidCast);
  // A null object is accepted, unlike one lacking the service, but every lookup made through it
  // here reports failure.
  TZqLocalizationInterface none{static_cast<TObject*>(nullptr)};
  UnicodeString text;
  int32_t charset = 0;
  EXPECT_FALSE(none.LoadString(u"ZqLocalizeLanguage", text, charset));
}

TEST_F(DialogFramework, FormsTakeTheDialogFontBeforeTheyShow) {
  struct Case {
    const char16_t* name;
    int32_t size;
    const char* family;
    int points, pixels;
  };
  // A positive size is in points, a negative one in pixels, so -20 gives 20 pixels. Zero gives 10
  // points and an empty name gives Tahoma. Qt reports -1 for the unit not in use.
  const Case cases[] = {
      {u"Tahoma", 0, "Tahoma", 10, -1},
      {u"Tahoma", 12, "Tahoma", 12, -1},
      {u"Courier New", -20, "Courier New", -1, 20},
      {u"", 0, "Tahoma", 10, -1},
  };
  for (const Case& c : cases) {
    ZqDialogFontName = c.name;
    ZqDialogFontSize = c.size;
    QFont font;
    TColor highlight = 0, text = 0;
    Dlg.Answer = [&](TSampleForm& f) {
      font = f.Widget()->font();
      highlight = f.GetHighlightColor();
      text = f.GetTextColor();
      f.OkButton->click();
    };
    EXPECT_TRUE(Dlg.Execute());
    EXPECT_EQ(font.family().toStdString(), c.family);
    EXPECT_EQ(font.pointSize(), c.points);
    EXPECT_EQ(font.pixelSize(), c.pixels);
    const QColor h = QApplication::palette().color(QPalette::Highlight);
    // TColor keeps red in the lowest byte, then green, then blue: red 255, green 128, blue 0 gives
    // 255 + 128 * 256 = 33023.
    EXPECT_EQ(highlight, static_cast<TColor>(h.red() | (h.green() << 8) | (h.blue() << 16)));
    const QColor t = QApplication::palette().color(QPalette::WindowText);
    EXPECT_EQ(text, static_cast<TColor>(t.red() | (t.green() << 8) | (t.blue() << 16)));
  }
  // TearDown does not touch the font settings, so they are set back here.
  ZqDialogFontName = u"Tahoma";
  ZqDialogFontSize = 0;
}

// A dialog whose form stays open keeps the editor it was run for.
class TNonModalDlg : public TSampleDlg {
public:
  // With this flag ExecuteFor leaves the other editor and the parameters in place instead of
  // restoring them.
  TNonModalDlg() { bNonModalDialog = true; }
};

TEST_F(DialogFramework, ANonModalDialogKeepsTheEditorOfItsRun) {
  TNonModalDlg dlg;
  dlg.SetEditBox(&Editor);
  {
    // The inner block ends this editor's life while the dialog still refers to it.
    TZqRichText other(nullptr);
    dlg.Answer = ClickOk;
    EXPECT_TRUE(dlg.ExecuteFor(&other, u"p"));
    EXPECT_EQ(dlg.EditBox(), &other);
    EXPECT_EQ(dlg.ExecuteForParams(), u"p");
  }
  // That editor is gone: the dialog does not keep a dangling one.
  EXPECT_EQ(dlg.EditBox(), nullptr);
}

TEST(DialogParams, SplittingNameValueTexts) {
  struct Case {
    const char16_t* text;
    const char16_t* name;
    const char16_t* value;
  };
  // The split is at the first equals sign, so "a=b=c" gives "a" and "b=c". Text without one is all
  // name, with an empty value.
  const Case cases[] = {
      {u"@@<FIND>@@=word", u"@@<FIND>@@", u"word"},
      {u"=word", u"", u"word"},
      {u"edit", u"edit", u""},
      {u"a=b=c", u"a", u"b=c"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    UnicodeString name, value;
    ZqSplitNameValue(c.text, name, value);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace dialog_framework_test
