// Cut, copy and paste in the main window as a user gives them with the
// keys: what is highlighted goes to the clipboard in every format, a cut
// takes exactly that, and a cut pasted back at the same place gives the
// document as it was, in the body, a table, a header, a footer, a footnote
// and a text box. Lines pasted into a cell stay paragraphs of that cell.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <unistd.h>

#include "controls/ZqPrTab1.h"
#include "controls/ZqTbar.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/modal_forms.h"

namespace main_window_clipboard_test {

namespace fs = std::filesystem;
using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

// The RTF without what carries the time of writing and without the
// markers of the caret and the selection.
std::string Comparable(std::string rtf) {
  static const std::regex times(R"(\{\\(creatim|revtim|printim|buptim)[^}]*\})");
  static const std::regex selection(R"(\\zq(parsel-?[0-9]+|cellsel) ?)");
  return std::regex_replace(std::regex_replace(rtf, times, ""), selection, "");
}

std::string ClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

std::string ClipboardRtf() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr ? data->data("text/rtf").toStdString() : std::string();
}

class MainWindowClipboard : public MainWindow {
protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("zq-main-window-clipboard-" + std::to_string(getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    QGuiApplication::clipboard()->clear();
    MainWindow::SetUp();
  }
  void TearDown() override {
    Editor().SetModified(false);
    MainWindow::TearDown();
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  TZqRichText& Editor() { return *Window->ZqRichText1; }

  // A copy of a real-11 file loaded, the keyboard in the page.
  void Open(const char* Name) {
    Editor().SetModified(false);
    const fs::path file = Folder / Name;
    fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "app/real-11" / Name, file,
                  fs::copy_options::overwrite_existing);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Window->LoadFile(file.u16string()));
    PumpMainWindow();
    Editor().SetFocus();
    PumpMainWindow();
  }

  void Key(Qt::Key KeyCode, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, int Times = 1) {
    for (int i = 0; i < Times; ++i) {
      QWidget* keys = QApplication::focusWidget();
      if (keys == nullptr) keys = Editor().Widget();
      QTest::keyClick(keys, KeyCode, Modifiers);
      PumpMainWindow();
    }
  }
  void Menu(const char* Name) {
    QAction* item = Window->MainMenu1->findChild<QAction*>(QString::fromUtf8(Name));
    ASSERT_NE(item, nullptr) << Name;
    item->trigger();
    PumpMainWindow();
  }
  void Type(const char* Text) {
    QWidget* keys = QApplication::focusWidget();
    if (keys == nullptr) keys = Editor().Widget();
    QTest::keyClicks(keys, QString::fromUtf8(Text));
    PumpMainWindow();
  }

  std::string Rtf() {
    PumpMainWindow();
    return Comparable(Utf8Encode(Editor().SaveToString(u"RTF")));
  }

  // The text of the body, one line per paragraph that holds characters.
  std::string BodyText() {
    std::string out;
    for (TParagraph* p = Editor().Memo()->Body()->FirstPar(); p != nullptr; p = p->Next()) {
      if (p->CharCount > 0) out += Utf8Encode(p->WideText()) + "\n";
    }
    return out;
  }

  fs::path Folder;
};

// The paragraphs of a cell, one line each: its own text, then its inner
// paragraphs.
std::string CellLines(TParagraph* cell) {
  if (cell == nullptr) return "(no cell)";
  std::string out = Utf8Encode(cell->WideText());
  const TParagraph* stop = cell->LastInnerChild() != nullptr ? cell->LastInnerChild()->Next() : nullptr;
  for (TParagraph* p = cell->ChildPar(); p != nullptr && p != stop; p = p->Next()) {
    out += "|" + Utf8Encode(p->WideText());
  }
  return out;
}

TParagraph* FirstTable(TZqRTFDataBlock* block) {
  for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->IsTable()) return p;
  }
  return nullptr;
}

// tbl.rtf: from after "November " down into the table: "before the
// table.", row 1 and "Oscar two" are highlighted, "Papa two" is not.
TEST_F(MainWindowClipboard, ACutFromTextIntoATableTakesOnlyWhatIsHighlighted) {
  Open("tbl.rtf");
  const std::string before = Rtf();
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_Right, Qt::ControlModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier, 2);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_X, Qt::ControlModifier);
  const std::string text = ClipboardText();
  for (const char* part : {"before the table.", "Oscar one", "Papa one", "Oscar two"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " not in: " << text;
  }
  EXPECT_EQ(text.find("Papa two"), std::string::npos) << text;
  EXPECT_EQ(BodyText(), "November \nPapa two\nQuebec after the table.\n");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Rtf(), before);
}

// tbl.rtf: from after "November " into the table, ending inside a cell
// (the first, the second, one of the second row). The cut taken back with
// Ctrl+Z and given again with Ctrl+Y, then pasted at the same place, gives
// the table back whole, as a paste right after the cut does; Ctrl+Z then
// takes back the paste alone, and a paste again gives the table back.
TEST_F(MainWindowClipboard, ACutIntoATableRedoneAndPastedBackGivesTheTableBack) {
  struct Case {
    const char* to;  // the cell the selection ends in, by its start
    int32_t toPos;
  };
  for (const Case& c : {Case{"Oscar one", 3}, Case{"Papa one", 2}, Case{"Oscar two", 3}}) {
    for (bool redone : {false, true}) {
      SCOPED_TRACE(std::string(c.to) + (redone ? ", undone and redone" : ""));
      Open("tbl.rtf");
      const std::string before = Rtf();
      TZqRTFDataBlock* body = Editor().Memo()->Body();
      TParagraph* to = nullptr;
      for (TParagraph* p = body->FirstPar(); p != nullptr && to == nullptr; p = p->Next()) {
        if (Utf8Encode(p->WideText()) == c.to) to = p;
      }
      ASSERT_NE(to, nullptr);
      TZqRTFDataCursor* cursor = Editor().Memo()->Cursor();
      cursor->MoveTo(body->FirstPar(), 9);
      cursor->SelectToHere(to, c.toPos);
      Editor().Memo()->ShowCursor();
      PumpMainWindow();
      Key(Qt::Key_X, Qt::ControlModifier);
      const std::string cut = Rtf();
      ASSERT_NE(cut, before);
      if (redone) {
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Rtf(), before) << "Ctrl+Z after the cut";
        Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Rtf(), cut) << "Ctrl+Y after Ctrl+Z";
      }
      Key(Qt::Key_V, Qt::ControlModifier);
      EXPECT_EQ(Rtf(), before);
      TParagraph* table = FirstTable(body);
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(table->RowCount(), 2);
      EXPECT_FALSE(table->NextPar() != nullptr && table->NextPar()->IsTable()) << "a second table";
      EXPECT_EQ(CellLines(table->GetCell(0, 0)), "Oscar one");
      EXPECT_EQ(CellLines(table->GetCell(0, 1)), "Papa one");
      Key(Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(Rtf(), cut) << "Ctrl+Z after the paste";
      Key(Qt::Key_V, Qt::ControlModifier);
      EXPECT_EQ(Rtf(), before) << "Ctrl+V again";
    }
  }
}


// hf.rtf: the last word of a header, a footer, a new footnote and a text
// box, each opened as a user opens it, is copied in every format, and cut
// and pasted back it gives the document as it was.
TEST_F(MainWindowClipboard, CopyAndCutInHeadersFootersNotesAndBoxes) {
  struct Case {
    const char* name;
    std::function<void()> enter;
  };
  const Case cases[] = {
      {"header", [&] { Menu("InsHeadertext"); }},
      {"footer", [&] { Menu("InsFootertext"); }},
      {"footnote",
       [&] {
         Key(Qt::Key_Home, Qt::ControlModifier);
         Key(Qt::Key_End);
         Menu("InsFootnote");
         Type("The note.");
       }},
      {"text box",
       [&] {
         Key(Qt::Key_Home, Qt::ControlModifier);
         Key(Qt::Key_End);
         Menu("extboxQuorvexPremium1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open("hf.rtf");
    c.enter();
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    const std::string before = Rtf();
    Key(Qt::Key_C, Qt::ControlModifier);
    const std::string text = ClipboardText();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, Utf8Encode(Editor().SelText()));
    EXPECT_NE(ClipboardRtf().find(text), std::string::npos) << ClipboardRtf();
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), text);
    EXPECT_NE(Rtf(), before);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Rtf(), before);
  }
}

// small.rtf: the first letter cut and pasted back, and the same inside a
// word, comes back without a blank.
TEST_F(MainWindowClipboard, ALetterCutAndPastedBackComesBackAsItWas) {
  for (int right : {0, 2}) {
    SCOPED_TRACE(right);
    Open("small.rtf");
    const std::string before = Rtf();
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Right, Qt::NoModifier, right);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(BodyText(), "Alpha beta gamma.\nSecond line here.\n");
    EXPECT_EQ(Rtf(), before);
  }
}


// small.rtf: a 2 x 2 table from the toolbar's picker at the end, "left" and
// "right" typed in row 1, the caret after "left"; three lines of plain
// text pasted there stay in that cell, on screen and saved, and one Ctrl+Z
// takes them back.
TEST_F(MainWindowClipboard, LinesPastedIntoACellBecomeParagraphsOfThatCell) {
  Open("small.rtf");
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_Return);
  TZqSpeedButton* button = Window->ZqToolbar1->GetIcon(0, 2048, 1);
  ASSERT_NE(button, nullptr);
  WhenOpen<TZqTableSelect>([&](TZqTableSelect& f) {
    TWinControl& grid = *f.PaintBox1;
    Mouse(grid, WM_LBUTTONDOWN, 2 * 22 - 5, 2 * 22 - 5);
    Mouse(grid, WM_LBUTTONUP, 2 * 22 - 5, 2 * 22 - 5);
  });
  main_window_test::ClickButton(*button);
  Editor().SetFocus();
  PumpMainWindow();
  Type("left");
  Key(Qt::Key_Tab);
  Type("right");
  Key(Qt::Key_Tab, Qt::ShiftModifier);
  Key(Qt::Key_End);
  const std::string before = Rtf();
  QGuiApplication::clipboard()->setText("one\ntwo\nthree");
  Key(Qt::Key_V, Qt::ControlModifier);
  TParagraph* table = FirstTable(Editor().Memo()->Body());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RowCount(), 2);
  EXPECT_EQ(CellLines(table->GetCell(0, 0)), "leftone|two|three");
  EXPECT_EQ(CellLines(table->GetCell(0, 1)), "right");
  // Saved and read back.
  const fs::path saved = Folder / "saved.rtf";
  {
    const std::string rtf = Utf8Encode(Editor().SaveToString(u"RTF"));
    std::ofstream(saved, std::ios::binary) << rtf;
  }
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Rtf(), before) << "one Ctrl+Z";
  Editor().SetModified(false);
  ASSERT_TRUE(Window->LoadFile(saved.u16string()));
  PumpMainWindow();
  table = FirstTable(Editor().Memo()->Body());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RowCount(), 2);
  EXPECT_EQ(CellLines(table->GetCell(0, 0)), "leftone|two|three");
  EXPECT_EQ(CellLines(table->GetCell(0, 1)), "right");
}

}  // namespace main_window_clipboard_test
