// Breaks and tables where a text ends or a section starts, as a user makes
// them in the main window: Insert > Sectionbreak in a footnote, a text box,
// the first paragraph, at the start of a section and after a paragraph,
// and a table from the toolbar's picker at the end of the text. What is
// refused marks nothing; what goes in goes with one Ctrl+Z, leaving the
// saved file as it was, and comes again with Ctrl+Y.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>

#include "controls/ZqPrTab1.h"
#include "controls/ZqTbar.h"
#include "platform/qt/dialogs.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/modal_forms.h"

namespace main_window_breaks_test {

namespace fs = std::filesystem;
using main_window_test::ClickButton;
using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

// The RTF without what carries the time of writing and without the
// markers of the caret and the selection.
std::string Comparable(std::string rtf) {
  static const std::regex times(R"(\{\\(creatim|revtim|printim|buptim)[^}]*\})");
  static const std::regex selection(R"(\\zq(parsel-?[0-9]+|cellsel) ?)");
  return std::regex_replace(std::regex_replace(rtf, times, ""), selection, "");
}

// How often a control word stands in the RTF (not as the start of a
// longer one).
int Count(const std::string& rtf, const std::string& word) {
  const std::regex re("\\\\" + word + "(?![a-z])");
  return static_cast<int>(std::distance(std::sregex_iterator(rtf.begin(), rtf.end(), re),
                                        std::sregex_iterator()));
}

class MainWindowBreaks : public MainWindow {
protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("zq-main-window-breaks-" + std::to_string(getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    SetMessageBoxResponder([](const TMessageBoxRequest&) { return IDNO; });
    MainWindow::SetUp();
  }
  void TearDown() override {
    MainWindow::TearDown();
    SetMessageBoxResponder(nullptr);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  TZqRichText& Ed() { return *Window->ZqRichText1; }

  // A copy of a file of real-11 loaded, the keyboard in the upper pane.
  void Open(const char* name) {
    Ed().SetModified(false);
    const fs::path file = Folder / name;
    fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "app/real-11" / name, file,
                  fs::copy_options::overwrite_existing);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Window->LoadFile(file.u16string()));
    PumpMainWindow();
    Ed().SetFocus();
    PumpMainWindow();
  }

  void Menu(const char* name) {
    QAction* action = Window->MainMenu1->findChild<QAction*>(QString::fromUtf8(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
    PumpMainWindow();
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Ed().SetFocus();
    PumpMainWindow();
    QTest::keyClick(Ed().Widget(), key, modifiers);
    PumpMainWindow();
  }
  void Type(const char* text) {
    QTest::keyClicks(Ed().Widget(), text);
    PumpMainWindow();
  }

  // The toolbar's Create Table, cols x rows swept out in its grid.
  void PickTable(int cols, int rows) {
    TZqSpeedButton* button = Window->ZqToolbar1->GetIcon(0, 2048, 1);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->Enabled());
    const auto shown = std::make_shared<bool>(false);
    WhenOpen<TZqTableSelect>([shown, cols, rows](TZqTableSelect& f) {
      *shown = true;
      TWinControl& grid = *f.PaintBox1;
      Mouse(grid, WM_LBUTTONDOWN, cols * 22 - 5, rows * 22 - 5);
      Mouse(grid, WM_LBUTTONUP, cols * 22 - 5, rows * 22 - 5);
    });
    ClickButton(*button);
    ASSERT_TRUE(*shown) << "no table picker";
    Ed().SetFocus();
    PumpMainWindow();
  }

  // Insert > Textbox at the caret, and the caret into the box's text.
  void EnterNewTextBox() {
    Menu("extboxQuorvexPremium1");
    TZqTextObjList list;
    Ed().TextObjectsGetList(list, zqobjImage, true);
    TZqORTFTextBox* box = nullptr;
    for (int32_t i = 0; i < list.Count() && box == nullptr; ++i) {
      box = dynamic_cast<TZqORTFTextBox*>(list.GetAItem(i)->ObjRef());
    }
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->Edit());
    Ed().TextCursor()->MoveTo(box->FirstPar(), 0);
    PumpMainWindow();
  }

  std::string Rtf() {
    PumpMainWindow();
    return Comparable(Utf8Encode(Ed().SaveToString(u"RTF")));
  }
  bool Marked() { return Ed().Modified() || Window->Caption().starts_with(u"*"); }

  // Ctrl+S, and the file saved read back into the window.
  std::string SavedAndReopened(const char* name) {
    Key(Qt::Key_S, Qt::ControlModifier);
    const std::string saved = Rtf();
    EXPECT_FALSE(Marked()) << "not saved";
    EXPECT_TRUE(Window->LoadFile((Folder / name).u16string()));
    PumpMainWindow();
    return saved;
  }

  // One Ctrl+Z gives back the document before the command, one Ctrl+Y the
  // one after it.
  void ExpectOneStep(const std::string& before, const std::string& after) {
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Rtf(), before) << "Ctrl+Z";
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Rtf(), after) << "Ctrl+Y";
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Rtf(), before) << "Ctrl+Z after Ctrl+Y";
  }

  fs::path Folder;
};

// The text of all blocks of a kind, one after the other.
std::string TextOfKind(TZqRTFDataCollectionBase* data, TZqPagePropertyKind kind) {
  std::string text;
  for (int32_t i = 0; i < data->Count(); ++i) {
    TZqRTFDataBlock* block = data->GetItem(i);
    if (block->Kind() != kind) continue;
    for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
      text += Utf8Encode(p->WideText()) + "|";
    }
  }
  return text;
}

// fn.rtf: a note put in after the first line's end, "note" typed into it
// and Insert > Sectionbreak; the same in a text box, and with the caret in
// the first paragraph of the text, before which no page can break. The
// break is refused: the file stays as it was and is not marked; saved and
// read back, the note's text is still in its note.
TEST_F(MainWindowBreaks, ASectionBreakWhereNoSectionCanStartIsRefusedAndMarksNothing) {
  enum TWhere { kNote, kBox, kFirstParagraph };
  for (TWhere where : {kNote, kBox, kFirstParagraph}) {
    SCOPED_TRACE(where == kNote ? "footnote" : where == kBox ? "text box" : "first paragraph");
    Open("fn.rtf");
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_End);
    if (where == kNote) {
      Menu("InsFootnote");
      Type("note");
      ASSERT_NE(Ed().ActiveText()->Kind(), zqIsBody);
    } else if (where == kBox) {
      ASSERT_NO_FATAL_FAILURE(EnterNewTextBox());
      Type("note");
      ASSERT_NE(Ed().ActiveText()->Kind(), zqIsBody);
    }
    // As if saved just now.
    Ed().SetModified(false);
    PumpMainWindow();
    const std::string before = Rtf();
    Menu("InsSectionbreak");
    EXPECT_EQ(Rtf(), before) << "the break went in";
    EXPECT_FALSE(Marked());
    if (where != kNote) continue;
    Ed().SetModified(true);
    SavedAndReopened("fn.rtf");
    EXPECT_EQ(TextOfKind(Window->RTFData, zqIsBody).find("note|"), std::string::npos)
        << TextOfKind(Window->RTFData, zqIsBody);
    EXPECT_NE(TextOfKind(Window->RTFData, zqIsFootnote).find("note|"), std::string::npos)
        << TextOfKind(Window->RTFData, zqIsFootnote);
  }
}

// Whether a paragraph of the block starts a section.
bool HoldsASectionStart(TZqRTFDataBlock* block) {
  for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
    if (p->prop.Contains(paprNewSection)) return true;
  }
  return false;
}

// sect.rtf: from the end of "Bravo end of section one." into "Charlie"
// (whose paragraph starts the landscape section) copied with Ctrl+C, then
// pasted with Ctrl+V into a new footnote, the header, the footer and a new
// text box: as the clipboard holds it (the program's own format), as RTF
// alone and as HTML alone. The text goes in, its section does not: the
// file has its one section break, and saved and read back, "Charlie" is
// still in the place it was pasted into, not in the body. Insert >
// Sectionbreak there changes nothing, marks nothing and is no undo step:
// Ctrl+Z after it takes back the letter typed before.
TEST_F(MainWindowBreaks, NoSectionStartsInANoteAHeaderAFooterOrATextBoxWhateverTheWay) {
  enum TPlace { kNote, kHeader, kFooter, kBox };
  enum TWay { kSectionBreak, kPasteOwn, kPasteRtf, kPasteHtml };
  struct Place {
    TPlace place;
    const char* name;
    TZqPagePropertyKind kind;
  };
  const Place places[] = {{kNote, "footnote", zqIsFootnote},
                          {kHeader, "header", zqIsHeader},
                          {kFooter, "footer", zqIsFooter},
                          {kBox, "text box", zqIsOwnerSelected}};
  const std::pair<TWay, const char*> ways[] = {{kSectionBreak, "Insert > Sectionbreak"},
                                               {kPasteOwn, "Ctrl+V"},
                                               {kPasteRtf, "Ctrl+V of RTF"},
                                               {kPasteHtml, "Ctrl+V of HTML"}};
  for (const Place& place : places) {
    for (const auto& [way, wayName] : ways) {
      SCOPED_TRACE(std::string(place.name) + ", " + wayName);
      Open("sect.rtf");
      Key(Qt::Key_Home, Qt::ControlModifier);
      Key(Qt::Key_Down);
      Key(Qt::Key_End);
      for (int i = 0; i < 8; ++i) Key(Qt::Key_Right, Qt::ShiftModifier);
      ASSERT_NE(Utf8Encode(Ed().SelText()).find("Charlie"), std::string::npos)
          << Utf8Encode(Ed().SelText());
      Key(Qt::Key_C, Qt::ControlModifier);
      if (way == kPasteRtf || way == kPasteHtml) {
        const char* type = way == kPasteRtf ? "text/rtf" : "text/html";
        const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(type);
        ASSERT_FALSE(bytes.isEmpty()) << type;
        auto* alone = new QMimeData;  // the clipboard takes it
        alone->setData(type, bytes);
        QGuiApplication::clipboard()->setMimeData(alone);
      }
      Key(Qt::Key_Home, Qt::ControlModifier);
      Key(Qt::Key_End);
      switch (place.place) {
        case kNote:
          Menu("InsFootnote");
          break;
        case kHeader:
          Menu("InsHeadertext");
          break;
        case kFooter:
          Menu("InsFootertext");
          break;
        case kBox:
          ASSERT_NO_FATAL_FAILURE(EnterNewTextBox());
          break;
      }
      TZqRTFDataBlock* block = Ed().ActiveText();
      ASSERT_EQ(block->Kind(), place.kind);
      if (way == kSectionBreak) {
        const std::string untyped = TextOfKind(Window->RTFData, place.kind);
        Type("n");
        const std::string typed = Rtf();
        ASSERT_NE(typed, untyped);
        Ed().SetModified(false);  // as if saved just now
        PumpMainWindow();
        Menu("InsSectionbreak");
        EXPECT_EQ(Rtf(), typed) << "the break went in";
        EXPECT_FALSE(Marked());
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(TextOfKind(Window->RTFData, place.kind), untyped)
            << "the refused break is an undo step";
        continue;
      }
      Key(Qt::Key_V, Qt::ControlModifier);
      ASSERT_EQ(Ed().ActiveText(), block);
      EXPECT_NE(TextOfKind(Window->RTFData, place.kind).find("Charlie"), std::string::npos)
          << TextOfKind(Window->RTFData, place.kind);
      EXPECT_FALSE(HoldsASectionStart(block));
      EXPECT_TRUE(Marked());
      const std::string saved = SavedAndReopened("sect.rtf");
      EXPECT_EQ(Count(saved, "sect"), 1) << saved;
      EXPECT_NE(TextOfKind(Window->RTFData, place.kind).find("Charlie"), std::string::npos)
          << TextOfKind(Window->RTFData, place.kind);
      // The body has its own four paragraphs, and "Charlie" once.
      const std::string body = TextOfKind(Window->RTFData, zqIsBody);
      EXPECT_EQ(std::count(body.begin(), body.end(), '|'), 4) << body;
      EXPECT_EQ(body.find("Charlie"), body.rfind("Charlie")) << body;
    }
  }
}

// sect.rtf: Insert > Sectionbreak at the start of the landscape second
// section puts an empty section before it; the second section keeps its
// page and columns. start.rtf: a break at the end of a paragraph. Each goes
// with one Ctrl+Z, leaving no page break behind, and comes with Ctrl+Y.
TEST_F(MainWindowBreaks, ASectionBreakKeepsTheSectionsThereAndGoesWithOneCtrlZ) {
  // sect.rtf
  Open("sect.rtf");
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_Up);
  Key(Qt::Key_Home);
  ASSERT_EQ(Utf8Encode(Ed().TextCursor()->active_paragraph->WideText()).rfind("Charlie", 0), 0u);
  const std::string loaded = Rtf();
  ASSERT_EQ(Count(loaded, "sect"), 1);
  Menu("InsSectionbreak");
  const std::string broken = Rtf();
  EXPECT_TRUE(Marked());
  EXPECT_EQ(Count(broken, "sect"), 2) << "no section made";
  // The section Charlie starts is still landscape, with two columns.
  const size_t charlie = broken.find("Charlie");
  ASSERT_NE(charlie, std::string::npos);
  const size_t start = broken.rfind("\\sectd\\", charlie);
  ASSERT_NE(start, std::string::npos);
  const std::string section = broken.substr(start, charlie - start);
  EXPECT_EQ(Count(section, "lndscpsxn"), 1) << section;
  EXPECT_EQ(Count(section, "cols2") + Count(section, "zqcols2"), 1) << section;
  ExpectOneStep(loaded, broken);

  // start.rtf
  Open("start.rtf");
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_Down);
  Key(Qt::Key_End);
  ASSERT_EQ(Utf8Encode(Ed().TextCursor()->active_paragraph->WideText()), "First paragraph of the notes.");
  const std::string before = Rtf();
  Menu("InsSectionbreak");
  const std::string after = Rtf();
  EXPECT_TRUE(Marked());
  EXPECT_EQ(Count(after, "sect"), Count(before, "sect") + 1);
  ExpectOneStep(before, after);
  EXPECT_EQ(Count(Rtf(), "page"), Count(before, "page"));
}

// The last paragraph of the body's own text is not a table.
bool EndsInTable(TZqRTFDataBlock* body) {
  TParagraph* last = body->FirstPar();
  while (last != nullptr && last->NextPar() != nullptr) last = last->NextPar();
  return last != nullptr && last->IsTable();
}

// small.rtf: Ctrl+End, Return, a 2 x 2 table from the picker: the table and
// the paragraph after it go with one Ctrl+Z and come with one Ctrl+Y; the
// text never ends in the table, and Ctrl+End leads behind it, where typing
// goes.
TEST_F(MainWindowBreaks, ATablePickedAtTheEndIsOneStepWithTheParagraphAfterIt) {
  Open("small.rtf");
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_Return);
  const std::string returned = Rtf();
  PickTable(2, 2);
  const std::string tabled = Rtf();
  ASSERT_NE(tabled, returned) << "no table";
  TZqRTFDataBlock* body = Ed().Memo()->Body();
  EXPECT_FALSE(EndsInTable(body));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Rtf(), returned) << "Ctrl+Z";
  EXPECT_FALSE(EndsInTable(body));
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Rtf(), tabled) << "Ctrl+Y";
  EXPECT_FALSE(EndsInTable(body));
  Key(Qt::Key_End, Qt::ControlModifier);
  Type("Z");
  TParagraph* par = Ed().TextCursor()->active_paragraph;
  ASSERT_NE(par, nullptr);
  EXPECT_EQ(par->ParentTable(), nullptr) << "Ctrl+End lands in the table";
  EXPECT_EQ(Utf8Encode(par->WideText()), "Z");
}

}  // namespace main_window_breaks_test
