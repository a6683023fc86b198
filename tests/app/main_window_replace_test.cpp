// Replace from the toolbar over a loaded file, as a user does it: a click
// into the text, the Replace button, the dialog filled in and started.
// Replacing is a change like typing: the title gets its "*", the change
// is told, and closing asks before the text is lost. The heading's word
// keeps the heading's attributes in the file saved.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/MiniUnit1.h"
#include "controls/ZqFindReplace.h"
#include "controls/ZqTbar.h"
#include "platform/qt/dialogs.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/rtf_word_looks.h"

namespace main_window_replace_test {

using main_window_test::ClickButton;
using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

namespace fs = std::filesystem;

using rtf_word_looks::LooksOfWord;
using rtf_word_looks::TLooks;

class MainWindowReplace : public MainWindow {
protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("zq-main-window-replace-" + std::to_string(getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    File = Folder / "heading-replace.rtf";
    fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "app/heading-replace.rtf", File);
    SetMessageBoxResponder([this](const TMessageBoxRequest& request) {
      Boxes.push_back(Utf8Encode(request.Text));
      // OK on the count of replacements, Cancel to the save question.
      return Boxes.back().rfind("Found", 0) == 0 ? IDOK : IDCANCEL;
    });
    MainWindow::SetUp();
    ASSERT_TRUE(Window->LoadFile(UnicodeString(File.u16string())));
    PumpMainWindow();
  }
  void TearDown() override {
    MainWindow::TearDown();
    SetMessageBoxResponder(nullptr);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  // A click into the paragraph under the heading.
  void ClickIntoParagraph() {
    TZqRichText& editor = *Window->ZqRichText1;
    TParagraph* par = editor.Memo()->Body()->FirstPar()->NextPar();
    ASSERT_NE(par, nullptr);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(editor.GetTextScreenRect(par, 6, x, y, w, h, true));
    QTest::mouseClick(editor.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 1, y + h / 2));
    PumpMainWindow();
  }

  TZqSpeedButton* ReplaceButton() {
    TZqToolbar& bar = *Window->ZqToolbar1;
    for (int32_t i = 1; i <= bar.SpeedButton_Count(); ++i) {
      const TZqSpeedButtonRec& rec = bar.Speedb(i);
      if (rec.group == 768 && rec.number == 7) return rec.Face;
    }
    return nullptr;
  }

  std::string Saved() {
    std::ifstream in(File, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  fs::path Folder;
  fs::path File;
  std::vector<std::string> Boxes;
};

TEST_F(MainWindowReplace, TheDialogsReplacementMarksTheWindowAndKeepsTheHeadingsLooks) {
  struct TCase {
    const char* Name;
    bool All;
    std::vector<std::string> Message;  // a single replacement tells nothing
    std::vector<TLooks> Records;  // where "records" stands in the file saved
    std::vector<TLooks> Notes;    // where "notes" does, in any case
  };
  const TLooks heading{true, 32};
  const TLooks body{false, 22};
  const TCase cases[] = {
      {"Replace All", true, {"Found and replaced text 2 times!"}, {heading, body}, {}},
      {"Replace", false, {}, {heading}, {body}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "app/heading-replace.rtf", File,
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(Window->LoadFile(UnicodeString(File.u16string())));
    PumpMainWindow();
    Boxes.clear();
    TZqRichText& editor = *Window->ZqRichText1;
    ASSERT_FALSE(editor.Modified());
    int changes = 0;
    const auto told = editor.OnChange;
    editor.OnChange = [&changes, told](TObject* sender) {
      ++changes;
      if (told) told(sender);
    };

    ClickIntoParagraph();
    TZqSpeedButton* replace = ReplaceButton();
    ASSERT_NE(replace, nullptr);
    ClickButton(*replace);
    TZqFindReplace* form = Window->ZqSearchReplaceDlg1->dia();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->Visible());
    form->edSearch->clear();
    QTest::keyClicks(form->edSearch, "notes");
    form->edReplace->clear();
    QTest::keyClicks(form->edReplace, "records");
    form->chFromStart->setChecked(false);
    QTest::mouseClick(form->chFromStart, Qt::LeftButton);
    form->chReplaceAll->setChecked(!c.All);
    QTest::mouseClick(form->chReplaceAll, Qt::LeftButton);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    PumpMainWindow();
    QTest::mouseClick(form->btnClose, Qt::LeftButton);
    PumpMainWindow();
    editor.OnChange = told;

    ASSERT_EQ(Boxes, c.Message);
    EXPECT_TRUE(editor.Modified());
    EXPECT_GT(changes, 0);
    EXPECT_EQ(Utf8Encode(Window->Caption()).rfind('*', 0), 0u) << Utf8Encode(Window->Caption());

    // Closing asks (answered with Cancel: the window and the text stay).
    QAction* close = Window->MainMenu1->findChild<QAction*>(QStringLiteral("Close1"));
    ASSERT_NE(close, nullptr);
    close->trigger();
    PumpMainWindow();
    EXPECT_EQ(Boxes.size(), c.Message.size() + 1) << "the save question";
    EXPECT_TRUE(Window->Widget()->isVisible());

    QAction* save = Window->MainMenu1->findChild<QAction*>(QStringLiteral("Save1"));
    ASSERT_NE(save, nullptr);
    save->trigger();
    PumpMainWindow();
    EXPECT_FALSE(editor.Modified());
    const std::string saved = Saved();
    EXPECT_EQ(LooksOfWord(saved, "records"), c.Records) << saved;
    EXPECT_EQ(LooksOfWord(saved, "notes"), c.Notes) << saved;
  }
}

}  // namespace main_window_replace_test

namespace main_window_find_test {

using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

namespace fs = std::filesystem;

// Find and a click after it, as a user does them: the search runs from the
// dialog, and the next click into the page puts the caret where it is made.
class MainWindowFind : public MainWindow {
protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("zq-main-window-find-" + std::to_string(getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    SetMessageBoxResponder([this](const TMessageBoxRequest& request) {
      Boxes.push_back(Utf8Encode(request.Text));
      return IDOK;
    });
    MainWindow::SetUp();
  }
  void TearDown() override {
    MainWindow::TearDown();
    SetMessageBoxResponder(nullptr);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  TZqRichText& Ed() { return *Window->ZqRichText1; }

  void Load(const char* name) {
    const fs::path file = Folder / name;
    fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "app/real-11" / name, file,
                  fs::copy_options::overwrite_existing);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Window->LoadFile(UnicodeString(file.u16string())));
    PumpMainWindow();
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Ed().Widget(), key, modifiers);
    PumpMainWindow();
  }

  void ClickAt(TParagraph* par, int32_t pos) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Ed().GetTextScreenRect(par, pos, x, y, w, h, true));
    QTest::mouseClick(Ed().Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 1, y + h / 2));
    PumpMainWindow();
  }

  // Ctrl+F, the word searched with the direction given, then Close.
  void FindWithTheDialog(const char* word, int direction) {
    Key(Qt::Key_F, Qt::ControlModifier);
    TZqFindReplace* form = Window->ZqSearchReplaceDlg1->dia();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->Visible());
    form->edSearch->clear();
    QTest::keyClicks(form->edSearch, word);
    form->rgDirection->SetItemIndex(direction);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    PumpMainWindow();
    QTest::mouseClick(form->btnClose, Qt::LeftButton);
    PumpMainWindow();
  }

  fs::path Folder;
  std::vector<std::string> Boxes;
};

// In a new footnote, Find "Second" From Start; then a click on the body's
// second line and a word typed: the word goes where the click was.
TEST_F(MainWindowFind, AClickAfterAFindFromAFootnotePutsTheCaretWhereItIsMade) {
  Load("small.rtf");
  TZqRTFDataBlock* body = Ed().Memo()->Body();
  ASSERT_NE(body, nullptr);
  TParagraph* first = body->FirstPar();
  ASSERT_NE(first, nullptr);
  TParagraph* second = first->NextPar();
  ASSERT_NE(second, nullptr);
  ClickAt(first, 0);
  Key(Qt::Key_End);
  QAction* footnote = Window->MainMenu1->findChild<QAction*>(QStringLiteral("InsFootnote"));
  ASSERT_NE(footnote, nullptr);
  footnote->trigger();
  PumpMainWindow();
  TZqRTFDataBlock* note = Ed().ActiveText();
  ASSERT_NE(note, body) << "Insert Footnote left the caret in the body";
  QTest::keyClicks(Ed().Widget(), "The note.");
  PumpMainWindow();
  const UnicodeString noteText = note->FirstPar()->WideText();

  FindWithTheDialog("Second", 2);

  ClickAt(second, 0);
  EXPECT_EQ(Ed().ActiveText(), body);
  QTest::keyClicks(Ed().Widget(), "CLICKED");
  PumpMainWindow();
  EXPECT_EQ(Utf8Encode(second->WideText()), "CLICKEDSecond line here.");
  EXPECT_EQ(Utf8Encode(note->FirstPar()->WideText()), Utf8Encode(noteText));
}

}  // namespace main_window_find_test
