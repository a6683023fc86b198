// The caret and the keyboard stay where the user put them: a save made
// while a header, a footer or a note is edited leaves the caret and the
// selection there; a click on the words of a note, a header or a footer
// on the page puts the caret among them; and a click in the text that is
// decided after the user went on to a toolbar box leaves the keys there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "controls/ZqTBCombo.h"
#include "controls/ZqTbar.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemoMouseTypes.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/app/main_window_fixture.h"

namespace main_window_caret_test {

using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

using main_window_test::TextOf;

class MainWindowCaret : public MainWindow {
protected:
  void SetUp() override {
    MainWindow::SetUp();
    Dir = std::filesystem::temp_directory_path() /
          ("main_window_caret_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    Layout = Window->ZqRichText1->LayoutMode();
  }
  void TearDown() override {
    MainWindow::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }

public:
  TZqRichText& Ed() { return *Window->ZqRichText1; }

  // A writable copy of a file of the test data's real-11 folder, loaded.
  void Load(const char* name) {
    const std::filesystem::path copy = Dir / name;
    std::filesystem::copy_file(std::filesystem::path(ZQ_TEST_DATA_DIR) / "app/real-11" / name,
                               copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    Ed().SetModified(false);
    Ed().SetLayoutMode(Layout);
    ASSERT_TRUE(Window->LoadFile(UnicodeString(copy.u16string())));
    PumpMainWindow();
    Ed().SetFocus();
    PumpMainWindow();
    File = copy;
  }
  void Menu(const char* name) {
    QAction* action = Window->MainMenu1->findChild<QAction*>(QString::fromUtf8(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
    PumpMainWindow();
  }
  // Typed as the desktop types: into whatever holds the keyboard.
  void TypeHere(const char* text) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing holds the keyboard";
    QTest::keyClicks(focused, text);
    PumpMainWindow();
  }
  void KeyHere(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing holds the keyboard";
    QTest::keyClick(focused, key, modifiers);
    PumpMainWindow();
  }
  // Where a character of a paragraph is shown, in the editor's window;
  // the view is scrolled to it first (a footer lies below a small pane).
  QPoint OnCharacter(TParagraph* par, int32_t pos) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(Ed().GetTextScreenRect(par, pos, x, y, w, h, true));
    if (y + h > Ed().ClientHeight()) {
      Ed().SetTopOffset(Ed().TopOffset() + y + h - Ed().ClientHeight() / 2);
      PumpMainWindow();
      EXPECT_TRUE(Ed().GetTextScreenRect(par, pos, x, y, w, h, true));
    }
    EXPECT_TRUE(y >= 0 && y + h <= Ed().ClientHeight()) << "the character is not shown";
    return QPoint(x + std::max(w / 2, 1), y + h / 2);
  }
  // A click, decided as a single one (its watch's timer sent at once).
  void ClickAt(QPoint at) {
    QTest::mouseClick(Ed().Widget(), Qt::LeftButton, Qt::NoModifier, at);
    PumpMainWindow();
    Ed().Perform(WM_TIMER, ZqClickWatchTimerId, 0);
    PumpMainWindow();
  }
  void DoubleClickAt(QPoint at) {
    QTest::mouseClick(Ed().Widget(), Qt::LeftButton, Qt::NoModifier, at);
    PumpMainWindow();
    QTest::mouseClick(Ed().Widget(), Qt::LeftButton, Qt::NoModifier, at);
    PumpMainWindow();
  }

  std::filesystem::path Dir;
  std::filesystem::path File;
  TZqLayoutMode Layout = zqlayFullLayout;
};

// A save by Ctrl+S or File > Save while a new note, the header or the
// footer is edited: the words typed after it join those typed before, the
// body is untouched, and a selection made there is still there to copy.
TEST_F(MainWindowCaret, ASaveLeavesTheCaretInTheTextBeingEdited) {
  struct TCase {
    const char* Name;
    const char* File;
    std::function<void(MainWindowCaret&)> Enter;
    TZqPagePropertyKind Kind;
    const char* Typed;   // what the text edited holds after "zz"
    const char* Body;    // the body's first paragraph, unchanged
    bool ByKey;
  };
  const TCase cases[] = {
      {"a new note, Ctrl+S", "fn.rtf",
       [](MainWindowCaret& t) {
         t.KeyHere(Qt::Key_Home, Qt::ControlModifier);
         t.KeyHere(Qt::Key_End);
         t.Menu("InsFootnote");
         t.TypeHere("note");
       },
       zqIsFootnote, "notezz", "Juliet text with a note", true},
      {"the header, File > Save", "hf.rtf",
       [](MainWindowCaret& t) {
         t.Menu("InsHeadertext");
         t.KeyHere(Qt::Key_End, Qt::ControlModifier);
         t.TypeHere("AA");
       },
       zqIsHeader, "Foxtrot header text.AAzz", "Hotel body paragraph one.", false},
      {"the header in the normal view, Ctrl+S", "hf.rtf",
       [](MainWindowCaret& t) {
         // The view shows the header in place of the body while it is
         // edited; the file still holds the whole text.
         t.Ed().SetLayoutMode(zqlayNormal);
         t.Menu("InsHeadertext");
         EXPECT_EQ(t.Ed().DisplayedText()->Kind(), zqIsHeader);
         t.KeyHere(Qt::Key_End, Qt::ControlModifier);
         t.TypeHere("AA");
       },
       zqIsHeader, "Foxtrot header text.AAzz", "Hotel body paragraph one.", true},
      {"the footer, Ctrl+S", "hf.rtf",
       [](MainWindowCaret& t) {
         t.Menu("InsFootertext");
         t.KeyHere(Qt::Key_End, Qt::ControlModifier);
         t.TypeHere("AA");
       },
       zqIsFooter, "Golf footer text.AAzz", "Hotel body paragraph one.", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load(c.File);
    c.Enter(*this);
    TZqRTFDataBlock* block = Ed().CursorOnText();
    ASSERT_EQ(block->Kind(), c.Kind);
    auto save = [&] {
      if (c.ByKey) {
        KeyHere(Qt::Key_S, Qt::ControlModifier);
      } else {
        Menu("Save1");
      }
      EXPECT_FALSE(Ed().Modified());
    };
    save();
    EXPECT_EQ(Ed().CursorOnText(), block) << "the save left the text being edited";
    TypeHere("zz");
    save();
    std::string edited = TextOf(block->FirstPar());
    // A note starts with its number.
    if (c.Kind == zqIsFootnote) edited = edited.substr(std::min(edited.find("note"), edited.size()));
    EXPECT_EQ(edited, c.Typed);
    EXPECT_EQ(TextOf(Ed().Memo()->Body()->FirstPar()).rfind(c.Body, 0), 0u)
        << TextOf(Ed().Memo()->Body()->FirstPar());
    // The file holds the whole text: the body and the words typed.
    std::ifstream in(File, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("zz"), std::string::npos);
    EXPECT_NE(saved.find(c.Body), std::string::npos) << saved;

    // A selection made there outlives the save: Ctrl+C copies it.
    KeyHere(Qt::Key_Left, Qt::ShiftModifier);
    KeyHere(Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_EQ(Utf8Encode(Ed().SelText()), "zz");
    save();
    EXPECT_EQ(Utf8Encode(Ed().SelText()), "zz") << "the save dropped the selection";
    QGuiApplication::clipboard()->clear();
    KeyHere(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "zz");
  }
}

// A click on the words of the note at the page's foot, of the header or
// of the footer puts the caret there: End and the keys that follow add to
// that text, and a double click selects the word under the pointer.
TEST_F(MainWindowCaret, AClickOnTheWordsOfANoteHeaderOrFooterEditsThem) {
  struct TCase {
    const char* Name;
    const char* File;
    TZqPagePropertyKind Kind;
    const char* Word;    // clicked on
    const char* Fixed;   // the text after End and " fixed"
    const char* Body;    // the body's first paragraph, unchanged
  };
  const TCase cases[] = {
      {"a note", "fn.rtf", zqIsFootnote, "note", " Kilo note text. fixed",
       "Juliet text with a note"},
      {"the header", "hf.rtf", zqIsHeader, "header", "Foxtrot header text. fixed",
       "Hotel body paragraph one."},
      {"the footer", "hf.rtf", zqIsFooter, "footer", "Golf footer text. fixed",
       "Hotel body paragraph one."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool twice : {false, true}) {
      SCOPED_TRACE(twice ? "double click" : "click");
      Load(c.File);
      TZqRTFDataBlock* block = nullptr;
      for (int32_t i = 0; i < Ed().RTFData()->Count() && block == nullptr; ++i) {
        if (Ed().RTFData()->GetItem(i)->Kind() == c.Kind) block = Ed().RTFData()->GetItem(i);
      }
      ASSERT_NE(block, nullptr);
      TParagraph* par = block->FirstPar();
      const std::string before = TextOf(par);
      const size_t word = before.find(c.Word);
      ASSERT_NE(word, std::string::npos) << before;
      const QPoint at = OnCharacter(par, static_cast<int32_t>(word) + 1);
      if (twice) {
        DoubleClickAt(at);
        EXPECT_EQ(Ed().CursorOnText(), block);
        EXPECT_EQ(Trim(Ed().SelText()), Utf8Decode(c.Word));
        KeyHere(Qt::Key_Right);
      } else {
        ClickAt(at);
        EXPECT_EQ(Ed().CursorOnText(), block);
        EXPECT_EQ(Ed().Memo()->Cursor()->active_paragraph, par);
        EXPECT_EQ(Ed().Memo()->Cursor()->active_posinpar, static_cast<int32_t>(word) + 1);
      }
      KeyHere(Qt::Key_End);
      TypeHere(" fixed");
      KeyHere(Qt::Key_S, Qt::ControlModifier);
      std::string edited = TextOf(par);
      // The note's number comes first.
      if (c.Kind == zqIsFootnote) edited = edited.substr(std::min(edited.find(' '), edited.size()));
      EXPECT_EQ(edited, c.Fixed);
      EXPECT_EQ(TextOf(Ed().Memo()->Body()->FirstPar()).rfind(c.Body, 0), 0u)
          << TextOf(Ed().Memo()->Body()->FirstPar());
    }
  }
}

// A click in the text waits a moment for a second press. When the user
// clicks the text of a toolbar box meanwhile, the click decided after it
// leaves the keyboard with the box: what is typed there, Ctrl+A included,
// stays out of the document, and Return applies it.
TEST_F(MainWindowCaret, AClickDecidedAfterABoxTookTheKeyboardLeavesItThere) {
  TZqToolbar& bar = *Window->ZqToolbar1;
  struct TCase {
    const char* Name;
    TZqTBCombo* Box;
    const char* Value;
  } const cases[] = {
      {"font box", bar.GetFontBox(), "NoSuchFont"},
      {"size box", bar.GetSizeBox(), "14"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load("small.rtf");
    TParagraph* second = Ed().Memo()->Body()->FirstPar()->NextPar();
    ASSERT_NE(second, nullptr);
    const std::string texts = TextOf(Ed().Memo()->Body()->FirstPar()) + "|" + TextOf(second);
    // The click in the text: its watch still waits.
    QTest::mouseClick(Ed().Widget(), Qt::LeftButton, Qt::NoModifier, OnCharacter(second, 3));
    PumpMainWindow();
    ASSERT_TRUE(Ed().ClickWatchPending());
    TZqTBCombo& box = *c.Box;
    QTest::mouseClick(box.Widget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, box.Widget()->height() / 2));
    PumpMainWindow();
    ASSERT_EQ(QApplication::focusWidget(), box.Widget());
    // The watch ends now.
    Ed().Perform(WM_TIMER, ZqClickWatchTimerId, 0);
    PumpMainWindow();
    EXPECT_FALSE(Ed().ClickWatchPending());
    EXPECT_EQ(QApplication::focusWidget(), box.Widget()) << "the click took the keyboard back";
    KeyHere(Qt::Key_A, Qt::ControlModifier);
    TypeHere(c.Value);
    KeyHere(Qt::Key_Return);
    EXPECT_EQ(TextOf(Ed().Memo()->Body()->FirstPar()) + "|" + TextOf(second), texts);
    EXPECT_EQ(QApplication::focusWidget(), Ed().Widget());
  }
}

}  // namespace main_window_caret_test
