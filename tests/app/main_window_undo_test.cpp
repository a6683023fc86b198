// Ctrl+Z in the main window takes back one user action, and only that one:
// a page layout set in its dialog goes with one Ctrl+Z (and comes again
// with Ctrl+Y) while a letter typed before stays; each attribute command of
// the toolbar goes with one Ctrl+Z, leaving the document as it was saved
// before the command; each insert command of the menus and the toolbar is
// one step of its own too. A document loaded or made new starts without
// steps.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "controls/ZqManageHeaderFooter.h"
#include "controls/ZqPageProp.h"
#include "controls/ZqTbar.h"
#include "controls/ZqValueEdit.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/input_query.h"
#include "platform/qt/menus.h"
#include "platform/rtl/finally.h"
#include "source/editor/ZqCTRRichCodes.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/app/main_window_fixture.h"

namespace main_window_undo_test {

using main_window_test::ClickButton;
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
  // same way each time. The font table and the style sheet are compared
  // too: a font or a style an undo leaves behind is a change of the file.
  std::string Comparable() {
    Editor().SetSelStart(kParagraphStart);
    return Rtf();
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

// A font chosen from the list for a word goes with one Ctrl+Z, its entry
// in the file's font table too, and comes again with Ctrl+Y; chosen at the
// caret alone it is only what the next letters take, and the file stays.
TEST_F(MainWindowUndo, AFontTakenBackLeavesTheFontTableAsItWas) {
  static const std::regex times(R"(\{\\(creatim|revtim|printim|buptim)[^}]*\})");
  auto file = [this] {
    Editor().SetSelStart(kParagraphStart);
    return std::regex_replace(Rtf(), times, "");
  };
  auto choose = [this] {
    TZqSelNr typ = zqtName;
    Editor().OnToolBarSelection(Window->ZqToolbar1, typ, u"Courier New", 0);
    PumpMainWindow();
  };
  const std::string before = file();
  ASSERT_EQ(before.find("Courier New"), std::string::npos);
  Editor().SetSelLength(5);
  PumpMainWindow();
  choose();
  const std::string after = file();
  EXPECT_NE(after.find("Courier New"), std::string::npos);
  CtrlZ();
  EXPECT_EQ(file(), before) << "Ctrl+Z left the font in the file";
  CtrlY();
  EXPECT_EQ(file(), after);
  CtrlZ();
  Editor().SetSelStart(kParagraphStart + 5);
  choose();
  EXPECT_EQ(file(), before) << "the font chosen at the caret entered the file";
}

// The window over copies of the files of tests/data/app/real-11, with the
// file dialogs answering a copy of pic.png and the name queries their
// offer.
class MainWindowSteps : public MainWindow {
protected:
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() /
             ("zq-main-window-steps-" + std::to_string(getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    for (const char* name : {"small.rtf", "pic.png", "wide-margins.rtf", "hf.rtf", "tbl.rtf"}) {
      std::filesystem::copy_file(kData / "real-11" / name, Folder / name);
    }
    std::filesystem::copy_file(kData / "heading-replace.rtf", Folder / "heading-replace.rtf");
    SetFileDialogResponder([this](const TFileDialogRequest& request, UnicodeString& name, int&) {
      if (request.Save) return false;
      name = (Folder / "pic.png").u16string();
      return true;
    });
    SetInputQueryResponder([](const TInputBoxRequest&, UnicodeString&) { return true; });
    SetInputQueryLinesResponder([](const UnicodeString&, const std::vector<UnicodeString>&,
                                   std::vector<UnicodeString>&) { return true; });
    SetMessageBoxResponder([](const TMessageBoxRequest& request) {
      // "Save changed text?" is answered No: the text is dropped.
      return (request.Type & 0x0F) == MB_YESNO || (request.Type & 0x0F) == MB_YESNOCANCEL ? IDNO
                                                                                        : IDOK;
    });
    MainWindow::SetUp();
  }
  void TearDown() override {
    MainWindow::TearDown();
    SetFileDialogResponder(nullptr);
    SetInputQueryResponder(nullptr);
    SetInputQueryLinesResponder(nullptr);
    SetMessageBoxResponder(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }

  TZqRichText& Editor() { return *Window->ZqRichText1; }

  void Open(const char* Name) {
    Editor().SetModified(false);
    ASSERT_TRUE(Window->LoadFile((Folder / Name).u16string()));
    PumpMainWindow();
    Editor().SetFocus();
    PumpMainWindow();
  }

  // The document as saved, font table and style sheet included.
  std::string Saved() {
    PumpMainWindow();
    return Utf8Encode(Editor().SaveToString(u"RTF"));
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Editor().Widget(), key, modifiers);
    PumpMainWindow();
  }

  void Menu(const char* Name) {
    QAction* item = Window->MainMenu1->findChild<QAction*>(QString::fromUtf8(Name));
    ASSERT_NE(item, nullptr) << Name;
    item->trigger();
    PumpMainWindow();
  }

  void Button(const char16_t* Name) {
    TZqToolbar& bar = *Window->ZqToolbar1;
    for (int32_t i = 1; i <= bar.SpeedButton_Count(); ++i) {
      if (bar.Speedb(i).name == Name && bar.Speedb(i).Face != nullptr) {
        ClickButton(*bar.Speedb(i).Face);
        return;
      }
    }
    ADD_FAILURE() << "no toolbar button " << Utf8Encode(Name);
  }

  static inline const std::filesystem::path kData =
      std::filesystem::path(ZQ_TEST_DATA_DIR) / "app";
  std::filesystem::path Folder;
};

// small.rtf: an "X" typed at the end of the text, the caret at the end of
// the first line, then one insert command. One Ctrl+Z gives back the file
// as it was before the command, the "X" kept; Ctrl+Y the file after it;
// the next Ctrl+Z takes the "X".
TEST_F(MainWindowSteps, EachInsertCommandIsOneStepOfItsOwn) {
  struct TCase {
    std::string Name;
    std::function<void()> Run;
    bool Timed = false;  // the field shows the time: its digits differ
  };
  std::vector<TCase> cases = {
      {"Insert > Image", [this] { Menu("InsImage"); }},
      {"Insert > Linked Image", [this] { Menu("LinkedImage1"); }},
      {"Insert > Columns > 2", [this] { Menu("N21"); }},
      {"Insert > Columns > 3", [this] { Menu("N31"); }},
      {"Insert > Insert Embedded Data", [this] { Menu("InsertEmbeddedData1"); }},
      {"Insert > Footnote", [this] { Menu("InsFootnote"); }},
      {"Insert > Horizontal Line", [this] { Menu("InsHorizontalLine"); }},
      {"Insert > Textbox", [this] { Menu("extboxQuorvexPremium1"); }},
      {"Insert > Bookmark", [this] { Menu("Bookmark1"); }},
      {"Insert > Mergefield", [this] { Menu("InsMergefield"); }},
      {"toolbar Insert Image", [this] { Button(u"ZQI_INSIMG"); }},
      {"toolbar Insert Page Nr", [this] { Button(u"ZQI_INSPAG"); }},
      {"toolbar Insert Page Count", [this] { Button(u"ZQI_INSPC"); }},
      {"toolbar Insert Footnote", [this] { Button(u"ZQI_INSFOOT"); }},
  };
  for (QAction* field : Window->InsTextobject->actions()) {
    const std::string text = field->text().toStdString();
    cases.push_back({"Insert > Textfield > " + text, [field] {
                       field->trigger();
                       PumpMainWindow();
                     },
                     text == "TIME" || text == "DATE"});
  }
  ASSERT_EQ(cases.size(), 22u);
  const auto same = [](std::string rtf, bool Timed) {
    return Timed ? std::regex_replace(rtf, std::regex("[0-9]+"), "#") : rtf;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open("small.rtf");
    const std::string loaded = Saved();
    Key(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Editor().Widget(), "X");
    PumpMainWindow();
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_End);
    const std::string typed = Saved();
    ASSERT_NE(typed, loaded);
    c.Run();
    Editor().SetFocus();
    PumpMainWindow();
    const std::string inserted = Saved();
    ASSERT_NE(inserted, typed) << "the command changed nothing";
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Saved(), typed) << "one Ctrl+Z did not take back the command alone";
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(same(Saved(), c.Timed), same(inserted, c.Timed)) << "Ctrl+Y did not do it again";
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Saved(), typed);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Saved(), loaded) << "the X is the step before";
  }
}

// heading-replace.rtf turned landscape, then a copy of wide-margins.rtf
// loaded (or a new text made): the new text has no steps. Ctrl+Z changes
// nothing, marks nothing, and Ctrl+S would write the page it came with.
TEST_F(MainWindowSteps, ALoadedOrNewTextStartsWithoutSteps) {
  for (const bool load : {true, false}) {
    SCOPED_TRACE(load ? "File > Load" : "File > New");
    Open("heading-replace.rtf");
    Editor().SetSelStart(25);
    QTest::keyClicks(Editor().Widget(), "x");
    PumpMainWindow();
    ASSERT_TRUE(Editor().CanUndo());
    TZqPagePropDlg& dlg = *Window->ZqPagePropDlg1;
    dlg.OnFormShown = [](TZqPageProp& form) {
      form.Orientation->SetItemIndex(1);
      for (QPushButton* button : form.Widget()->findChildren<QPushButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == QLatin1String("OK")) {
          button->click();
          return;
        }
      }
    };
    Editor().OpenDialog(zqdiaPageSetup, UnicodeString());
    PumpMainWindow();
    dlg.OnFormShown = nullptr;
    ASSERT_NE(Saved().find("\\landscape"), std::string::npos);
    if (load) {
      ASSERT_TRUE(Window->LoadFile((Folder / "wide-margins.rtf").u16string()));
    } else {
      Menu("New1");
    }
    PumpMainWindow();
    Editor().SetFocus();
    PumpMainWindow();
    const std::string fresh = Saved();
    EXPECT_FALSE(Editor().CanUndo());
    EXPECT_FALSE(Editor().CanRedo());
    ASSERT_FALSE(Editor().Modified());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Saved(), fresh) << "an undo step of the text before changed the new one";
    EXPECT_FALSE(Editor().Modified());
    EXPECT_FALSE(Window->Caption().starts_with(u"*"));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Saved(), fresh);
    EXPECT_FALSE(Editor().Modified());
    if (load) {
      EXPECT_NE(fresh.find("\\paperw11906"), std::string::npos) << "the loaded page is A4";
      EXPECT_NE(fresh.find("\\margl2880"), std::string::npos) << "with 2 in margins";
    }
  }
}

// Keys and commands that find nothing to change mark nothing - the title's
// "*", the question on closing - and leave no step that Ctrl+Z would take
// back; a header added from the header and footer window is a change,
// marked, and one Ctrl+Z takes it out again.
TEST_F(MainWindowSteps, OnlyACommandThatChangesTheTextMarksIt) {
  const auto lastCellEnd = [this] {
    TZqRTFDataBlock* body = Editor().RTFData()->Body();
    TParagraph* last = nullptr;
    for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) {
      if (p->RTFDataBlock() != body) break;
      if (p->Cell() != nullptr) last = p;
    }
    ASSERT_NE(last, nullptr);
    Editor().Memo()->Cursor()->MoveTo(last, last->CharCount);
    PumpMainWindow();
  };
  const auto addHeader = [this] {
    TZqManageHeaderFooterDlg& dlg = *Window->ZqManageHeaderFooterDlg1;
    TZqSelNr typ = zqtIconSel;
    Editor().OnToolBarIconSelection(Window->ZqToolbar1, typ, UnicodeString(), 2560, 10, 0);
    PumpMainWindow();
    TZqManageHeaderFooter* form = dlg.ManHeadFoot();
    ASSERT_NE(form, nullptr);
    SetMenuResponder([](TPopupMenu& menu, int, int) -> TMenuItem* {
      TMenuItem& items = menu.Items();
      for (int i = 0; i < items.Count(); ++i) {
        if (items.Items(i)->Tag() == zqraOnAllPages) return items.Items(i);
      }
      return nullptr;
    });
    form->AddHeader->click();
    PumpMainWindow();
    SetMenuResponder(nullptr);
    form->CloseButton->click();
    PumpMainWindow();
  };
  struct TCase {
    const char* Name;
    const char* File;
    std::function<void()> Prepare;
    std::function<void()> Run;
    bool Changes;
  };
  const TCase cases[] = {
      {"BackSpace at the start of the text", "small.rtf",
       [this] { Key(Qt::Key_Home, Qt::ControlModifier); }, [this] { Key(Qt::Key_Backspace); },
       false},
      {"Delete at the end of the text", "small.rtf",
       [this] { Key(Qt::Key_End, Qt::ControlModifier); }, [this] { Key(Qt::Key_Delete); }, false},
      {"BackSpace at the start of the header", "hf.rtf",
       [this] {
         Menu("InsHeadertext");
         Key(Qt::Key_Home, Qt::ControlModifier);
       },
       [this] { Key(Qt::Key_Backspace); }, false},
      {"Delete at the end of the footer", "hf.rtf",
       [this] {
         Menu("InsFootertext");
         Key(Qt::Key_End, Qt::ControlModifier);
       },
       [this] { Key(Qt::Key_Delete); }, false},
      {"Delete at the end of the last cell", "tbl.rtf", lastCellEnd,
       [this] { Key(Qt::Key_Delete); }, false},
      {"Ctrl+Z with nothing to undo", "small.rtf", nullptr,
       [this] { Key(Qt::Key_Z, Qt::ControlModifier); }, false},
      {"BackSpace inside the text", "small.rtf", [this] { Key(Qt::Key_End); },
       [this] { Key(Qt::Key_Backspace); }, true},
      {"Delete joining two paragraphs", "small.rtf", [this] { Key(Qt::Key_End); },
       [this] { Key(Qt::Key_Delete); }, true},
      {"Add Header, all pages, Close", "small.rtf", nullptr, addHeader, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(c.File);
    if (c.Prepare) c.Prepare();
    PumpMainWindow();
    Editor().SetModified(false);
    PumpMainWindow();
    const std::string before = Saved();
    c.Run();
    const std::string after = Saved();
    EXPECT_EQ(after != before, c.Changes);
    EXPECT_EQ(Editor().Modified(), c.Changes);
    EXPECT_EQ(Window->Caption().starts_with(u"*"), c.Changes);
    if (!c.Changes) continue;
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Saved(), before) << "one Ctrl+Z did not take the change back";
  }
  Editor().SetModified(false);
}

}  // namespace main_window_undo_test
