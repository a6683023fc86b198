// The main window's commands that put something into the text, run as the
// menus and the toolbar run them where a user meets trouble: at the end of
// a document that ends in a table made by the toolbar's table picker, in
// that table's last cell, in a footnote and in the page header. Each
// leaves the program running and its caret on a laid-out line.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "controls/ZqPrTab1.h"
#include "controls/ZqSymbolDlg.h"
#include "controls/ZqTbar.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/input_query.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/modal_forms.h"

namespace main_window_insert_test {

using main_window_test::ClickButton;
using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

const std::filesystem::path kData = std::filesystem::path(ZQ_TEST_DATA_DIR) / "app";

// The first table of a block, in text order.
TParagraph* FirstTable(TZqRTFDataBlock* block) {
  for (TParagraph* p = block != nullptr ? block->FirstPar() : nullptr; p != nullptr;
       p = p->NextPar()) {
    if (p->IsTable()) return p;
  }
  return nullptr;
}

class MainWindowInsert : public MainWindow {
protected:
  void SetUp() override {
    MainWindow::SetUp();
    SetFileDialogResponder([](const TFileDialogRequest&, UnicodeString& name, int&) {
      name = (kData / "pic.png").u16string();
      return true;
    });
    SetInputQueryResponder([](const TInputBoxRequest&, UnicodeString&) { return true; });
    SetInputQueryLinesResponder(
        [](const UnicodeString&, const std::vector<UnicodeString>&, std::vector<UnicodeString>&) {
          return true;
        });
    SetMessageBoxResponder([](const TMessageBoxRequest&) { return IDOK; });
  }
  void TearDown() override {
    SetFileDialogResponder(nullptr);
    SetInputQueryResponder(nullptr);
    SetInputQueryLinesResponder(nullptr);
    SetMessageBoxResponder(nullptr);
    MainWindow::TearDown();
  }

public:
  // The steps the tables of places and commands take.
  TZqRichText& Ed() { return *Window->ZqRichText1; }
  TZqRTFDataCursor& Cursor() { return *Ed().TextCursor(); }

  void Menu(const char* name) {
    QAction* action = Window->MainMenu1->findChild<QAction*>(QString::fromUtf8(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
    PumpMainWindow();
  }

  // An item of Insert > Textfield by its caption.
  void Field(const char* caption) {
    for (QAction* action : Window->InsTextobject->actions()) {
      if (action->text() == QString::fromUtf8(caption)) {
        action->trigger();
        PumpMainWindow();
        return;
      }
    }
    ADD_FAILURE() << "no Textfield item " << caption;
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Ed().Widget(), key, modifiers);
    PumpMainWindow();
  }

  void Type(const char* text) {
    QTest::keyClicks(Ed().Widget(), text);
    PumpMainWindow();
  }

  // A click at a text position of the upper pane, as the mouse gives it.
  void ClickAt(TParagraph* par, int32_t pos) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Ed().GetTextScreenRect(par, pos, x, y, w, h, true));
    QTest::mouseClick(Ed().Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 1, y + h / 2));
    PumpMainWindow();
  }

  // The toolbar's Create Table, cols x rows swept out in its grid.
  void PickTable(int cols, int rows) {
    TZqSpeedButton* button = Window->ZqToolbar1->GetIcon(0, 2048, 1);
    ASSERT_NE(button, nullptr);
    // No table in a table: the button is not offered in a cell.
    if (!button->Enabled()) return;
    // The flag outlives a form that never shows: the search for it goes
    // on for a while after the test.
    const auto shown = std::make_shared<bool>(false);
    WhenOpen<TZqTableSelect>([shown, cols, rows](TZqTableSelect& f) {
      *shown = true;
      // Column (x + 10) div 22, row (y + 10) div 22.
      TWinControl& grid = *f.PaintBox1;
      Mouse(grid, WM_LBUTTONDOWN, cols * 22 - 5, rows * 22 - 5);
      Mouse(grid, WM_LBUTTONUP, cols * 22 - 5, rows * 22 - 5);
    });
    ClickButton(*button);
    ASSERT_TRUE(*shown) << "no table picker";
    // On a display the pane has the keyboard again once the picker is
    // gone; the offscreen platform gives it back only when asked.
    Ed().SetFocus();
    PumpMainWindow();
  }

  // The toolbar's Insert Symbol, a section sign chosen and OK pressed.
  void PickSymbol() {
    TZqSpeedButton* button = Window->ZqToolbar1->GetIcon(0, 2560, 5);
    ASSERT_NE(button, nullptr);
    bool shown = false;
    Window->ZqSymbolDlgEx1->OnShowDialog = [&shown](TObject* sender) {
      auto* form = dynamic_cast<TZqSymbolDialogEx*>(sender);
      if (form == nullptr || shown) return;
      shown = true;
      QTimer::singleShot(0, form->Widget(), [form] {
        form->FCharacter = u'\u00A7';
        form->OKButton->click();
      });
    };
    ClickButton(*button);
    PumpMainWindow();
    Window->ZqSymbolDlgEx1->OnShowDialog = nullptr;
    ASSERT_TRUE(shown);
  }

  // The user's start: the empty document loaded, a line typed into the
  // page, a 3 x 4 table from the picker after it and Ctrl+End.
  void LineAndPickedTable() {
    ASSERT_TRUE(Window->LoadFile((kData / "empty.rtf").u16string()));
    PumpMainWindow();
    Ed().SetFocus();
    PumpMainWindow();
    ClickAt(Ed().ActiveText()->FirstPar(), 0);
    Type("A line of text");
    PickTable(3, 4);
    ASSERT_NE(FirstTable(Ed().ActiveText()), nullptr) << "no table from the picker";
    Key(Qt::Key_End, Qt::ControlModifier);
  }

  // The caret stands on a line that is laid out and has a place on the
  // screen.
  void ExpectCaretLaidOut() {
    TParagraph* par = Cursor().active_paragraph;
    ASSERT_NE(par, nullptr);
    while (par->IsTable() && par->ChildPar() != nullptr) par = par->ChildPar();
    EXPECT_GT(par->LineCount(), 0) << "the caret's paragraph has no lines";
    EXPECT_GE(par->CharPos.size(), static_cast<size_t>(par->CharCount))
        << "the caret's paragraph is not measured";
    // In the body it has a place on the screen.
    if (Ed().ActiveText()->Kind() == zqIsBody) {
      int32_t x = 0, y = 0, w = 0, h = 0;
      EXPECT_TRUE(Ed().Memo()->GetCursorXYWH(x, y, w, h, nullptr, 0));
      EXPECT_GT(h, 0);
    }
  }

  std::string Rtf() { return Utf8Encode(Ed().SaveToString(u"RTF")); }

  // The document as saved, and how many characters and objects each of
  // its texts holds (an object the file format leaves out counts too).
  std::string Content() {
    std::string counts;
    TZqRTFDataCollectionBase* doc = Ed().RTFData();
    for (int32_t i = 0; i < doc->Count(); ++i) {
      int32_t n = 0;
      for (TParagraph* p = doc->GetItem(i)->FirstPar(); p != nullptr; p = p->Next()) {
        n += p->CharCount;
      }
      counts += " " + std::to_string(n);
    }
    return Rtf() + counts;
  }
};

// The user's steps: a line, a footnote, back into the text, Ctrl+End, a
// 3 x 4 table from the picker, Ctrl+End and Insert > Image with a picture:
// the picture stands after the table, the note and the table are kept.
TEST_F(MainWindowInsert, APictureGoesInAfterAPickedTableBelowAFootnote) {
  ASSERT_TRUE(Window->LoadFile((kData / "empty.rtf").u16string()));
  PumpMainWindow();
  Ed().SetFocus();
  PumpMainWindow();
  TZqRTFDataBlock* body = Ed().ActiveText();
  ClickAt(body->FirstPar(), 0);
  Type("A line of text");
  Menu("InsFootnote");
  Type("A note");
  ASSERT_NE(Ed().ActiveText(), body) << "the caret is not in the footnote";
  ClickAt(body->FirstPar(), 2);
  ASSERT_EQ(Ed().ActiveText(), body);
  Key(Qt::Key_End, Qt::ControlModifier);
  PickTable(3, 4);
  Key(Qt::Key_End, Qt::ControlModifier);
  Menu("InsImage");
  ExpectCaretLaidOut();

  TParagraph* table = FirstTable(body);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ColCount(), 3);
  EXPECT_EQ(table->ChildPar()->RowCount(), 4);
  TParagraph* after = table->NextPar();
  ASSERT_NE(after, nullptr) << "nothing after the table";
  ASSERT_EQ(after->CharCount, 1);
  ASSERT_TRUE(after->IsCharObject(0));
  EXPECT_EQ(after->GetObjectRef(0)->ObjType(), zqobjImage);
  const std::string rtf = Rtf();
  EXPECT_NE(rtf.find("A note"), std::string::npos);
  EXPECT_NE(rtf.find("\\footnote"), std::string::npos);
  EXPECT_NE(rtf.find("\\pict"), std::string::npos);
  // The picture is on the screen, under the table.
  int32_t tx = 0, ty = 0, tw = 0, th = 0, px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(Ed().GetTextScreenRect(table->GetCell(3, 0), 0, tx, ty, tw, th, true));
  ASSERT_TRUE(Ed().GetTextScreenRect(after, 0, px, py, pw, ph, false));
  EXPECT_GT(py, ty);
}

// How the user reaches the symbol font: the dialog opens on it, or it
// opens on the text's font and the font is picked in its font list; and
// whether the caret is put to the line's end again (End) before typing.
struct TSymbolWay {
  const char* Name;
  bool OpensOnTheSymbolFont;
  bool EndBeforeTyping;
};
const TSymbolWay kSymbolWays[] = {{"DialogOpensOnIt", true, false},
                                  {"PickedInTheDialog", false, false},
                                  {"DialogOpensOnItThenEnd", true, true},
                                  {"PickedInTheDialogThenEnd", false, true}};

void PrintTo(const TSymbolWay& way, std::ostream* out) { *out << way.Name; }

class InsertSymbolThenType : public MainWindowInsert,
                             public ::testing::WithParamInterface<TSymbolWay> {};

// The toolbar's Insert Symbol at the end of a line of Arial: a check mark
// of Wingdings is chosen in the dialog's grid and OK pressed, then words
// are typed. The mark alone is Wingdings; the words go on in Arial; one
// Ctrl+Z after the words takes back the mark.
TEST_P(InsertSymbolThenType, WordsTypedAfterASymbolKeepTheTextsFont) {
  const TSymbolWay& way = GetParam();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zq-insert-symbol-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "small.rtf";
  if (way.OpensOnTheSymbolFont) {
    // The dialog opens on the symbol font where the text has no font of its
    // own (it shows in the document's Arial).
    std::ofstream(file, std::ios::binary)
        << "{\\rtf1\\ansi\\fs22 Alpha beta gamma.\\par\nSecond line here.\\par\n}";
  } else {
    std::filesystem::copy_file(kData / "real-11/small.rtf", file);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
  }
  ASSERT_TRUE(Window->LoadFile(file.u16string()));
  std::filesystem::remove_all(folder);
  PumpMainWindow();
  TParagraph* first = Ed().ActiveText()->FirstPar();
  const UnicodeString original = first->WideText();
  ClickAt(first, 0);
  Key(Qt::Key_End);

  TZqSpeedButton* button = Window->ZqToolbar1->GetIcon(0, 2560, 5);
  ASSERT_NE(button, nullptr);
  TZqSymbolDlgEx& dlg = *Window->ZqSymbolDlgEx1;
  UnicodeString opened;
  QString listed;
  bool chosen = false;
  dlg.OnShowDialog = [&](TObject* sender) {
    auto* form = dynamic_cast<TZqSymbolDialogEx*>(sender);
    // Opening on the symbol font, as the dialog did for this text before.
    if (form != nullptr && way.OpensOnTheSymbolFont) form->FFontName = u"Wingdings";
  };
  dlg.OnFormShown = [&](TZqSymbolDialogEx& form) {
    if (chosen) return;
    chosen = true;
    opened = form.FFontName;
    listed = form.cbxFontList->currentText();
    if (!way.OpensOnTheSymbolFont) {
      const int index = form.cbxFontList->findText(QStringLiteral("Wingdings"), Qt::MatchFixedString);
      if (index < 0) {
        ADD_FAILURE() << "no Wingdings in the font list";
        form.btnCancel->click();
        return;
      }
      form.cbxFontList->setCurrentIndex(index);
      PumpMainWindow();
    }
    // The check mark, clicked in the grid.
    TZqDrawGrid& grid = *form.CharacterGrid;
    const auto at = std::find(form.IDToUnicode.begin(), form.IDToUnicode.end(), u'\uF0FC');
    if (at == form.IDToUnicode.end()) {
      ADD_FAILURE() << "no check mark in the grid";
      form.btnCancel->click();
      return;
    }
    const int cell = static_cast<int>(at - form.IDToUnicode.begin());
    const int col = cell % grid.ColCount();
    const int row = cell / grid.ColCount();
    grid.SetTopRow(row);
    const RECT r = grid.CellRect(col, row);
    QTest::mouseClick(grid.Widget(), Qt::LeftButton, {},
                      QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    PumpMainWindow();
    form.OKButton->click();
  };
  ClickButton(*button);
  EXPECT_TRUE(QTest::qWaitFor([&] { return chosen; }, 30000));
  PumpMainWindow();
  dlg.OnShowDialog = nullptr;
  dlg.OnFormShown = nullptr;
  ASSERT_TRUE(chosen) << "the symbol dialog did not show";
  EXPECT_EQ(Utf8Encode(opened), way.OpensOnTheSymbolFont ? "Wingdings" : "Arial");
  EXPECT_EQ(listed.toStdString(), way.OpensOnTheSymbolFont ? "Wingdings" : "Arial");
  const UnicodeString withMark = first->WideText();
  ASSERT_EQ(withMark, original + u'\uF0FC') << Utf8Encode(withMark);

  Ed().SetFocus();
  PumpMainWindow();
  if (way.EndBeforeTyping) Key(Qt::Key_End);
  Type(" done and checked");

  // The mark is shown in Wingdings, the words in the font of the text
  // before the mark.
  auto fontAt = [&](int32_t pos) {
    UnicodeString name;
    int32_t size = 0;
    Ed().Memo()->FontAt(first, pos, first->GetCharAttr(pos), name, size);
    return Utf8Encode(name);
  };
  const UnicodeString line = first->WideText();
  const size_t found = line.find(u" done and checked");
  ASSERT_NE(found, UnicodeString::npos) << Utf8Encode(line);
  const auto words = static_cast<int32_t>(found);
  ASSERT_EQ(line[words - 1], u'\uF0FC') << Utf8Encode(line);
  EXPECT_EQ(fontAt(words - 1), "Wingdings");
  EXPECT_EQ(fontAt(words + 1), fontAt(0));
  EXPECT_EQ(fontAt(0), "Arial");

  // The file saved names each font once: the mark's font is one entry of
  // the font table.
  const std::string rtf = Rtf();
  const size_t tableEnd = rtf.find("}}");
  ASSERT_NE(tableEnd, std::string::npos) << rtf;
  const std::string fonts = rtf.substr(0, tableEnd);
  size_t entries = 0;
  for (size_t at = fonts.find(" Wingdings;"); at != std::string::npos;
       at = fonts.find(" Wingdings;", at + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << fonts;

  // The words typed go back, then the mark with one Ctrl+Z.
  for (int i = 0; i < 20 && first->WideText() != withMark; ++i) {
    Key(Qt::Key_Z, Qt::ControlModifier);
    first = Ed().ActiveText()->FirstPar();
  }
  ASSERT_EQ(Utf8Encode(first->WideText()), Utf8Encode(withMark));
  Key(Qt::Key_Z, Qt::ControlModifier);
  first = Ed().ActiveText()->FirstPar();
  EXPECT_EQ(Utf8Encode(first->WideText()), Utf8Encode(original));
}

INSTANTIATE_TEST_SUITE_P(SymbolFont, InsertSymbolThenType, ::testing::ValuesIn(kSymbolWays),
                         [](const ::testing::TestParamInfo<TSymbolWay>& info) {
                           return std::string(info.param.Name);
                         });

// The places where a command is tried, each reached from the user's start.
enum : uint8_t { kAfterTable = 1, kLastCell = 2, kFootnote = 4, kHeader = 8, kAll = 15 };
struct TPlace {
  const char* Name;
  void (*Go)(MainWindowInsert&);
  uint8_t Bit;
};

// A command as its menu item or toolbar button runs it, and the places
// where the document takes something from it (Columns OFF has no columns
// to switch off).
struct TCommand {
  const char* Name;
  void (*Run)(MainWindowInsert&);
  uint8_t ChangesIn;
};

const TPlace kPlaces[] = {
    {"AfterTheTable", [](MainWindowInsert&) {}, kAfterTable},
    {"InTheLastCell",
     [](MainWindowInsert& t) {
       t.Key(Qt::Key_Left);
       TParagraph* table = FirstTable(t.Ed().ActiveText());
       ASSERT_NE(table, nullptr);
       ASSERT_EQ(t.Cursor().active_paragraph, table->GetCell(3, 2));
     },
     kLastCell},
    {"InAFootnote",
     [](MainWindowInsert& t) {
       t.Menu("InsFootnote");
       t.Type("Note");
       ASSERT_EQ(t.Ed().ActiveText()->Kind(), zqIsFootnote);
     },
     kFootnote},
    {"InTheHeader",
     [](MainWindowInsert& t) {
       t.Menu("InsHeadertext");
       t.Type("Head");
       ASSERT_EQ(t.Ed().ActiveText()->Kind(), zqIsHeader);
     },
     kHeader},
};

#define ZQ_MENU(item) [](MainWindowInsert& t) { t.Menu(item); }
#define ZQ_FIELD(caption) [](MainWindowInsert& t) { t.Field(caption); }
const TCommand kCommands[] = {
    {"Image", ZQ_MENU("InsImage"), kAll},
    {"LinkedImage", ZQ_MENU("LinkedImage1"), kAll},
    {"EmbeddedData", ZQ_MENU("InsertEmbeddedData1"), kAll},
    {"HorizontalLine", ZQ_MENU("InsHorizontalLine"), kAll},
    // A note or a header holds no section: the break is refused there.
    {"Sectionbreak", ZQ_MENU("InsSectionbreak"), kAfterTable | kLastCell},
    // No footnote in a footnote or a header.
    {"Footnote", ZQ_MENU("InsFootnote"), kAfterTable | kLastCell},
    {"Textbox", ZQ_MENU("extboxQuorvexPremium1"), kAll},
    // Columns are no property of a cell.
    {"Columns2", ZQ_MENU("N21"), kAll & ~kLastCell},
    {"Columns3", ZQ_MENU("N31"), kAll & ~kLastCell},
    {"ColumnsOff", ZQ_MENU("OFF1"), 0},
    {"Mergefield", ZQ_MENU("InsMergefield"), kAll},
    {"Bookmark", ZQ_MENU("Bookmark1"), kAll},
    {"Symbol", [](MainWindowInsert& t) { t.PickSymbol(); }, kAll},
    // No table in a table.
    {"Table", [](MainWindowInsert& t) { t.PickTable(2, 2); }, kAll & ~kLastCell},
    // The header or footer is made where there is none yet.
    {"Headertext", ZQ_MENU("InsHeadertext"), kAll & ~kHeader},
    {"Footertext", ZQ_MENU("InsFootertext"), kAll},
    {"FieldPAGE", ZQ_FIELD("PAGE"), kAll},
    {"FieldNEXTPAGE", ZQ_FIELD("NEXTPAGE"), kAll},
    {"FieldPRIORPAGE", ZQ_FIELD("PRIORPAGE"), kAll},
    {"FieldNUMPAGES", ZQ_FIELD("NUMPAGES"), kAll},
    {"FieldDATE", ZQ_FIELD("DATE"), kAll},
    {"FieldTIME", ZQ_FIELD("TIME"), kAll},
    {"FieldSECTIONPAGES", ZQ_FIELD("SECTIONPAGES"), kAll},
    {"FieldFORMCHECKBOX", ZQ_FIELD("FORMCHECKBOX"), kAll},
};
#undef ZQ_MENU
#undef ZQ_FIELD

class InsertAroundAPickedTable
    : public MainWindowInsert,
      public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {};

// Every command that puts something in, at each of the places: the
// program lives on, the caret stands on a laid-out line, and where the
// command applies the document takes the thing.
TEST_P(InsertAroundAPickedTable, LeavesTheCaretOnALaidOutLine) {
  const TCommand& command = kCommands[std::get<0>(GetParam())];
  const TPlace& place = kPlaces[std::get<1>(GetParam())];
  LineAndPickedTable();
  if (HasFatalFailure()) return;
  place.Go(*this);
  if (HasFatalFailure()) return;
  const std::string before = Content();
  command.Run(*this);
  ExpectCaretLaidOut();
  if ((command.ChangesIn & place.Bit) != 0) {
    EXPECT_NE(Content(), before) << "nothing was put in";
  } else {
    EXPECT_EQ(Content(), before) << "the command changed the text";
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandsAndPlaces, InsertAroundAPickedTable,
    ::testing::Combine(::testing::Range<size_t>(0, std::size(kCommands)),
                       ::testing::Range<size_t>(0, std::size(kPlaces))),
    [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
      return std::string(kCommands[std::get<0>(info.param)].Name) + "_" +
             kPlaces[std::get<1>(info.param)].Name;
    });

}  // namespace main_window_insert_test
