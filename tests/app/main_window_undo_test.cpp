// Ctrl+Z in the main window takes back one user action, and only that one:
// a page layout set in its dialog goes with one Ctrl+Z (and comes again
// with Ctrl+Y) while a letter typed before stays; each attribute command of
// the toolbar goes with one Ctrl+Z, leaving the document as it was saved
// before the command.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

#include "controls/ZqPageProp.h"
#include "controls/ZqTbar.h"
#include "controls/ZqValueEdit.h"
#include "platform/rtl/finally.h"
#include "source/editor/ZqCTRRichCodes.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/app/main_window_fixture.h"

namespace main_window_undo_test {

using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

using TPageChange = std::function<void(TZqPageProp&)>;

class MainWindowUndo : public MainWindow {
protected:
  void SetUp() override {
    MainWindow::SetUp();
    Load();
  }

  // heading-replace.rtf: a bold 16 pt heading over "First paragraph of the
  // notes."; the cursor after "First" in that paragraph.
  void Load() {
    // The changes of a case before are left without the question.
    Editor().SetModified(false);
    const std::filesystem::path file =
        std::filesystem::path(ZQ_TEST_DATA_DIR) / "app/heading-replace.rtf";
    ASSERT_TRUE(Window->LoadFile(UnicodeString(file.u16string())));
    PumpMainWindow();
    Editor().SetFocus();
    Editor().SetSelStart(kParagraphStart + 5);
    PumpMainWindow();
  }

  TZqRichText& Editor() { return *Window->ZqRichText1; }

  std::string Rtf() {
    PumpMainWindow();
    return Utf8Encode(Editor().SaveToString(u"RTF"));
  }

  // The document as saved, for comparing before and after: with the caret
  // at the start of the paragraph, where the style sheet is written the
  // same way each time, and without the font table, which keeps a font
  // that was once chosen or typed in after undo took it away again.
  std::string Comparable() {
    Editor().SetSelStart(kParagraphStart);
    std::string rtf = Rtf();
    const size_t start = rtf.find("{\\fonttbl");
    if (start == std::string::npos) return rtf;
    size_t end = start;
    for (int depth = 0; end < rtf.size(); ++end) {
      if (rtf[end] == '{') ++depth;
      if (rtf[end] == '}' && --depth == 0) break;
    }
    return rtf.erase(start, end + 1 - start);
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    Editor().SetFocus();
    PumpMainWindow();
    QTest::keyClick(Editor().Widget(), key, modifiers);
    PumpMainWindow();
  }
  void CtrlZ() { Key(Qt::Key_Z, Qt::ControlModifier); }
  void CtrlY() { Key(Qt::Key_Y, Qt::ControlModifier); }

  // Opens the page dialog as the menus do, makes the change and presses
  // OK on it.
  void ChangePage(TZqCustomRtfEditDialog Kind, const TPageChange& Change) {
    TZqPagePropDlg& dlg = *Window->ZqPagePropDlg1;
    bool answered = false;
    dlg.OnFormShown = [&answered, &Change](TZqPageProp& form) {
      answered = true;
      Change(form);
      for (QPushButton* button : form.Widget()->findChildren<QPushButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == QLatin1String("OK")) {
          button->click();
          return;
        }
      }
      ADD_FAILURE() << "no OK button";
      form.SetModalResult(mrCancel);
      form.Close();
    };
    Editor().OpenDialog(Kind, UnicodeString());
    PumpMainWindow();
    dlg.OnFormShown = nullptr;
    EXPECT_TRUE(answered);
  }

  // Where "First paragraph of the notes." starts in the text.
  static constexpr int32_t kParagraphStart = 21;
};

// The layouts the page dialog writes, the document's and a section's: each
// change is one undo step of its own. Ctrl+Z takes back the page, not the
// letter typed before it; Ctrl+Y sets the page again; the next Ctrl+Z
// takes the page back again, and the one after it the letter.
TEST_F(MainWindowUndo, APageLayoutSetInItsDialogIsOneStepAndTheOneBeforeStays) {
  struct TCase {
    const char* Name;
    bool Section;  // the dialog edits a section of its own
    TPageChange Change;
  };
  const TCase cases[] = {
      {"landscape", false, [](TZqPageProp& f) { f.Orientation->SetItemIndex(1); }},
      {"margins", false,
       [](TZqPageProp& f) {
         f.ML->SetValue(f.ML->Value() + 720);
         f.MT->SetValue(f.MT->Value() + 360);
       }},
      {"paper width", false, [](TZqPageProp& f) { f.PW->SetValue(f.PW->Value() + 1440); }},
      {"section landscape", true, [](TZqPageProp& f) { f.Orientation->SetItemIndex(1); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load();
    if (c.Section) {
      // The paragraph starts a section, as Insert > Sectionbreak makes one;
      // the dialog edits that section, as from its page frame.
      TParagraph* par = Editor().TextCursor()->active_paragraph;
      ASSERT_NE(par, nullptr);
      Editor()._CurrentSection = par->StartNewSection(false);
    }
    const std::string loaded = Comparable();
    Editor().SetSelStart(kParagraphStart + 5);
    QTest::keyClicks(Editor().Widget(), "x");
    PumpMainWindow();
    const std::string typed = Comparable();
    ASSERT_NE(typed, loaded);

    ChangePage(c.Section ? zqdiaSectionPageSetup : zqdiaPageSetup, c.Change);
    const std::string paged = Comparable();
    ASSERT_NE(paged, typed) << "the page did not change";

    CtrlZ();
    EXPECT_EQ(Comparable(), typed) << "Ctrl+Z did not take back the page alone";
    CtrlY();
    EXPECT_EQ(Comparable(), paged) << "Ctrl+Y did not set the page again";
    CtrlZ();
    EXPECT_EQ(Comparable(), typed);
    CtrlZ();
    EXPECT_EQ(Comparable(), loaded) << "the letter typed before the page is the step before it";
    Editor()._CurrentSection = nullptr;
  }
}

// The attribute commands of the toolbar, from its lists and its buttons,
// on the caret's paragraph or on a selection. Each is one step: after a
// letter typed before it, the command and one Ctrl+Z leave the document as
// it was saved before the command, letter and all.
TEST_F(MainWindowUndo, EachAttributeCommandOfTheToolbarGoesWithOneCtrlZ) {
  using TApply = std::function<void(TZqMiniEd&)>;
  // A choice in one of the toolbar's lists.
  auto list = [](TZqSelNr Typ, const char16_t* Text, int32_t Value) -> TApply {
    return [=](TZqMiniEd& w) {
      TZqSelNr typ = Typ;
      w.ZqRichText1->OnToolBarSelection(w.ZqToolbar1, typ, UnicodeString(Text), Value);
    };
  };
  // A toolbar button of the command Group and Number, pressed.
  auto button = [](int32_t Group, int32_t Number) -> TApply {
    return [=](TZqMiniEd& w) {
      TZqSelNr typ = zqtIconSel;
      w.ZqRichText1->OnToolBarIconSelection(w.ZqToolbar1, typ, UnicodeString(), Group, Number,
                                            0);
    };
  };
  struct TCase {
    const char* Name;
    int32_t SelStart;   // -1: the caret stays in the paragraph
    int32_t SelLength;
    TApply Apply;
  };
  const int32_t word = kParagraphStart;  // "First"
  const TCase cases[] = {
      {"paragraph colour list", -1, 0, list(zqtParColor, u"2", 2)},
      {"paragraph colour list, two paragraphs", 5, 25, list(zqtParColor, u"2", 2)},
      {"paragraph colour button", -1, 0, button(256, 24)},
      {"paragraph colour button, two paragraphs", 5, 25, button(256, 24)},
      {"font colour list", word, 5, list(zqtColor, u"2", 2)},
      {"font colour button", word, 5, button(256, 22)},
      {"background colour list", word, 5, list(zqtBkColor, u"2", 2)},
      {"background colour button", word, 5, button(256, 23)},
      {"font size list", word, 5, list(zqtSize, u" 20", 20)},
      {"font name list", word, 5, list(zqtName, u"Courier New", 0)},
      {"alignment list", -1, 0, list(zqtParAlign, u"", 1)},
      {"style list", -1, 0, list(zqtStyleNames, u"Heading 1", 0)},
      {"bold", word, 5, button(256, 2)},
      {"italic", word, 5, button(256, 3)},
      {"underline", word, 5, button(256, 4)},
      {"strike out", word, 5, button(256, 6)},
      {"superscript", word, 5, button(256, 7)},
      {"larger", word, 5, button(256, 14)},
      {"centred", -1, 0, button(512, 4)},
      {"right", -1, 0, button(512, 2)},
      {"justified", 5, 25, button(512, 3)},
      {"bullets", -1, 0, button(2304, 1)},
      {"numbers", 5, 25, button(2304, 2)},
      {"indent", -1, 0, button(2304, 3)},
      {"keep together", -1, 0, button(1792, 2)},
  };
  // The colour grid answers with the document's green, as a click on it.
  const TFinally restore([saved = ZqSelectColor] { ZqSelectColor = saved; });
  ZqSelectColor = [](TWinControl*, TObject*, TZqCustomRichText*, TColor& Color) {
    Color = 0x008000;
    return true;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load();
    QTest::keyClicks(Editor().Widget(), "x");
    PumpMainWindow();
    const std::string before = Comparable();
    Editor().SetSelStart(c.SelStart >= 0 ? c.SelStart : kParagraphStart + 6);
    if (c.SelStart >= 0) Editor().SetSelLength(c.SelLength);
    PumpMainWindow();
    const std::string unchanged = Rtf();
    c.Apply(*Window);
    PumpMainWindow();
    EXPECT_NE(Rtf(), unchanged) << "the command changed nothing";
    CtrlZ();
    EXPECT_EQ(Comparable(), before) << "one Ctrl+Z did not take the command back, or took more";
  }
}

}  // namespace main_window_undo_test
