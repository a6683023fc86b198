// Every command of the main window, run on a loaded file with the caret in
// a heading, a body paragraph, a table cell and a footnote: a command that
// changes the document (its saved RTF differs afterwards) marks it - the
// title's "*", the editor's change event, the question when the window
// closes - and one that changes nothing marks nothing. The menus, both
// rows of the toolbar, the keys, the style strip, the style box, drag and
// drop, and undo and redo themselves; dialogs and boxes are answered as
// the case says.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "controls/ZqCTRStyleScroller.h"
#include "controls/ZqFindReplace.h"
#include "controls/ZqPageProp.h"
#include "controls/ZqTbar.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/input_query.h"
#include "platform/rtl/datetime.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/modal_forms.h"
#include "tests/app/style_strip_columns.h"
#include "tests/editor/editor_test_support.h"
#include "tests/platform/rtl/fixed_now.h"

namespace main_window_commands_test {

namespace fs = std::filesystem;
using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

enum TPlace { kHeading, kBody, kCell, kFootnote };
constexpr const char* kPlaceNames[] = {"heading", "body", "cell", "footnote"};

// How the dialogs and boxes a command opens are answered; kPick sweeps a
// 3 x 2 table out in the table picker's grid.
enum TAnswer { kCancel, kOk, kEscape, kCloseX, kPick };

// The tick count stands where a test sets it, for as long as it lives.
struct TSetTicks {
  uint32_t Now = 100000;
  TSetTicks() {
    SetTickCountSource([this] { return Now; });
  }
  ~TSetTicks() { SetTickCountSource({}); }
  TSetTicks(const TSetTicks&) = delete;
  TSetTicks& operator=(const TSetTicks&) = delete;
};

// The RTF without what carries the time of writing and without the
// markers of the caret and the selection, which are no part of the text.
std::string Comparable(std::string rtf) {
  static const std::regex times(R"(\{\\(creatim|revtim|printim|buptim)[^}]*\})");
  static const std::regex selection(R"(\\zq(parsel-?[0-9]+|cellsel) ?)");
  return std::regex_replace(std::regex_replace(rtf, times, ""), selection, "");
}

// Commands still found wrong and not mended yet, with the places (h, b, c,
// f: heading, body, cell, footnote) where they are. They still run, and a
// case that comes right fails until it is taken off the list.
struct TNotMended {
  const char* Command;
  const char* Places;
  const char* Why;
};
// The mark: the title's "*", the change event, the question on closing.
const std::vector<TNotMended> kNotMended = {
    {"button ZQI_LEFT", "hbcf",
     "left on a paragraph left already writes an explicit left alignment: the paragraph's "
     "record differs, the file does not"},
    {"size box 18 in an empty paragraph", "b",
     "the empty paragraph's own mark takes the size without a record of the command"},
    {"size box 30 in an empty paragraph", "b", "as size 18"},
    {"font box Courier New in an empty paragraph", "b", "as size 18"},
};
// One Ctrl+Z after the command: the file as it was before; one Ctrl+Y
// then: the file as it was after.
const std::vector<TNotMended> kUndoNotMended = {
    {"size box 18 in an empty paragraph", "b", "not recorded (see above)"},
    {"size box 30 in an empty paragraph", "b", "not recorded (see above)"},
    {"font box Courier New in an empty paragraph", "b", "not recorded (see above)"},
    {"typing into an empty paragraph", "b",
     "the empty paragraph keeps the typing size (\\fs22) after Ctrl+Z"},
};
// Selections (the letters stand for the checks: c, Ctrl+C puts the text on
// the clipboard; x, Ctrl+X and Ctrl+V at the same place give the file back).
const std::vector<TNotMended> kClipboardNotMended = {};

bool Listed(const std::vector<TNotMended>& List, const std::string& Command, char Place) {
  for (const TNotMended& known : List) {
    if (Command == known.Command && std::string(known.Places).find(Place) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// A command that takes a step back itself: its own inverse is Ctrl+Y.
bool Undoes(const std::string& Command) {
  return Command.starts_with("Ctrl+Z") || Command.find("Undo") != std::string::npos ||
         Command == "button ZQI_UNDO";
}

// Selections of app/clipboard-places.rtf within a paragraph, across
// paragraphs and a section break, from text into a table, within a table,
// in the header, the footer, a footnote and a text box, with the plain
// text Ctrl+C puts on the clipboard.
struct TSelectionPlace {
  const char* Name;
  TZqPagePropertyKind Text;
  const char* From;  // the paragraph the selection starts in, by its start
  int32_t FromPos;
  const char* To;  // and ends in
  int32_t ToPos;
  const char* Plain;
};
const TSelectionPlace kSelectionPlaces[] = {
    {"within a paragraph", zqIsBody, "Lima", 5, "Lima", 10, "plain"},
    {"across paragraphs", zqIsBody, "Lima", 11, "November", 8, "paragraph.\nNovember"},
    {"from text into a table", zqIsBody, "November", 9, "Oscar one", 5, "before the table.\nOscar"},
    // A selection from cell to cell takes the cells whole.
    {"within a table", zqIsBody, "Oscar one", 6, "Papa one", 4, "Oscar one\tPapa one\n"},
    {"across a section break", zqIsBody, "Quebec", 7, "Romeo", 5, "after the table.\nRomeo"},
    {"in the header", zqIsHeader, "Foxtrot", 8, "Foxtrot", 14, "header"},
    {"in the footer", zqIsFooter, "Golf", 5, "Golf", 11, "footer"},
    {"in a footnote", zqIsFootnote, " Kilo", 7, " Kilo", 11, "note"},
    {"in a text box", zqIsOwnerSelected, "Juliet", 7, "Juliet", 10, "box"},
};

class MainWindowCommands : public MainWindow {
protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("zq-main-window-commands-" + std::to_string(getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    SetMessageBoxResponder([this](const TMessageBoxRequest& request) {
      ++Boxes;
      if (request.Text == u"Save changed text?") ++SaveQuestions;
      if (Answer == kOk) return (request.Type & 0x0F) == MB_YESNO ? IDYES : IDOK;
      return (request.Type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
    });
    SetFileDialogResponder([this](const TFileDialogRequest& request, UnicodeString& fileName,
                                  int& index) {
      if (Answer != kOk) return false;
      fileName = request.Save ? (Folder / "saved.rtf").u16string()
                              : (fs::path(ZQ_TEST_DATA_DIR) / "paint/underlines.png").u16string();
      index = 1;
      return true;
    });
    SetInputQueryResponder([this](const TInputBoxRequest&, UnicodeString& value) {
      if (Answer != kOk) return false;
      if (!Input.empty()) value = Input;
      if (Input == u"-") value.clear();
      return true;
    });
    SetInputQueryLinesResponder([this](const UnicodeString&, const std::vector<UnicodeString>&,
                                       std::vector<UnicodeString>&) { return Answer == kOk; });
    MainWindow::SetUp();
    // Modal windows (the dialogs, the pickers) are answered as soon as
    // they show, from inside their own loop.
    Answerer = std::make_unique<QTimer>();
    Answerer->setInterval(0);
    QObject::connect(Answerer.get(), &QTimer::timeout, [this] { AnswerModal(); });
    Answerer->start();
    for (TZqRichText* editor : {Window->ZqRichText1, Window->ZqRichText2}) {
      TNotifyEvent shown = editor->OnChange;
      editor->OnChange = [this, shown](TObject* sender) {
        ++ChangeEvents;
        if (shown) shown(sender);
      };
    }
  }
  void TearDown() override {
    Answerer.reset();
    MainWindow::TearDown();
    SetMessageBoxResponder(nullptr);
    SetFileDialogResponder(nullptr);
    SetInputQueryResponder(nullptr);
    SetInputQueryLinesResponder(nullptr);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  void AnswerModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) modal = QApplication::activePopupWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    ++Modals;
    auto press = [modal](std::initializer_list<const char*> captions) {
      for (const char* caption : captions) {
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
          QString text = button->text();
          text.remove(QLatin1Char('&'));
          if (text.compare(QLatin1String(caption), Qt::CaseInsensitive) == 0 &&
              button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
          }
        }
      }
      return false;
    };
    switch (Answer) {
      case kOk:
        if (press({"OK", "Insert", "Close"})) return;
        break;
      case kEscape:
        QTest::keyClick(modal, Qt::Key_Escape);
        return;
      case kCloseX:
        if (press({"X"})) return;
        break;
      case kCancel:
        if (press({"Cancel", "Close"})) return;
        break;
      case kPick: {
        // The grid is the picker's largest part; column (x + 10) div 22,
        // row (y + 10) div 22.
        TWinControl* grid = nullptr;
        int area = 0;
        for (QWidget* part : modal->findChildren<QWidget*>()) {
          TWinControl* control = TWinControl::FromWidget(part);
          if (control != nullptr && part->width() * part->height() > area) {
            grid = control;
            area = part->width() * part->height();
          }
        }
        if (grid != nullptr) {
          Mouse(*grid, WM_LBUTTONDOWN, 3 * 22 - 5, 2 * 22 - 5);
          Mouse(*grid, WM_LBUTTONUP, 3 * 22 - 5, 2 * 22 - 5);
          if (!modal->isVisible()) return;
        }
        break;
      }
    }
    // A window without such a button is closed as its frame would be.
    modal->close();
    if (modal->isVisible()) modal->hide();
  }

  // A file of the test data loaded afresh from a copy, the upper pane
  // focused.
  void LoadCopy(const char* Name) {
    const fs::path file = Folder / "commands.rtf";
    fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / Name, file, fs::copy_options::overwrite_existing);
    Answer = kCancel;
    ASSERT_TRUE(Window->LoadFile(file.u16string()));
    PumpMainWindow();
    Window->ZqRichText1->SetFocus();
    PumpMainWindow();
  }

  // The fixture loaded afresh from a copy, the caret at Place.
  void Load(TPlace Place) {
    LoadCopy("app/heading-table-footnote.rtf");
    if (HasFatalFailure()) return;
    TZqRichText& editor = *Window->ZqRichText1;
    TParagraph* par = nullptr;
    int32_t pos = 3;
    auto find = [](TParagraph* from, const char* start) -> TParagraph* {
      for (TParagraph* p = from; p != nullptr; p = p->Next()) {
        if (Utf8Encode(p->WideText()).rfind(start, 0) == 0) return p;
      }
      return nullptr;
    };
    TZqRTFDataBlock* body = editor.Memo()->Body();
    switch (Place) {
      case kHeading:
        par = find(body->FirstPar(), "Harbour");
        break;
      case kBody:
        par = find(body->FirstPar(), "First");
        pos = 6;
        break;
      case kCell:
        par = find(body->FirstPar(), "Pier");
        pos = 3;
        break;
      case kFootnote: {
        TZqRTFDataCollectionBase* data = editor.RTFData();
        for (int32_t i = 0; i < data->Count() && par == nullptr; ++i) {
          TZqRTFDataBlock* block = data->GetItem(i);
          if (block->Kind() != zqIsFootnote) continue;
          editor.SetActiveText(block);
          par = block->FirstPar();
          pos = 4;
        }
        break;
      }
    }
    ASSERT_NE(par, nullptr) << kPlaceNames[Place];
    editor.Memo()->Cursor()->MoveTo(par, pos);
    editor.Memo()->ShowCursor();
    PumpMainWindow();
    ASSERT_EQ(editor.Memo()->Cursor()->active_paragraph, par);
    ASSERT_FALSE(editor.Modified());
    ASSERT_FALSE(Title().starts_with(u"*"));
  }

  std::string Rtf() { return Comparable(Utf8Encode(Window->ZqRichText1->SaveToString(u"RTF"))); }
  UnicodeString Title() { return Window->Caption(); }

  // Runs Command with the caret at Place and tells whether the document,
  // its mark, its change event and the question on closing agree.
  void Check(const char* Name, TPlace Place, TAnswer How, const std::function<void()>& Command,
             const std::function<void()>& Prepare = nullptr) {
    SCOPED_TRACE(std::string(Name) + " in the " + kPlaceNames[Place]);
    Load(Place);
    if (HasFatalFailure()) return;
    CheckLoaded(Name, kPlaceNames[Place], "hbcf"[Place], How, Command, Prepare);
  }

  // A file of the test data loaded afresh, the caret Pos letters into the
  // first paragraph (of the body, tables included) whose text starts with
  // At (Pos -1: at its end), and the command checked there as Check does.
  void CheckAt(const char* Name, const char* File, const char* At, int32_t Pos,
               const std::function<void()>& Command,
               const std::function<void()>& Prepare = nullptr) {
    SCOPED_TRACE(std::string(Name) + " in " + File + " at \"" + At + "\"");
    LoadCopy(File);
    if (HasFatalFailure()) return;
    TZqRichText& editor = *Window->ZqRichText1;
    TParagraph* par = editor.Memo()->Body()->FirstPar();
    while (par != nullptr && Utf8Encode(par->WideText()).rfind(At, 0) != 0) par = par->Next();
    ASSERT_NE(par, nullptr) << At;
    editor.Memo()->Cursor()->MoveTo(par, Pos < 0 ? par->CharCount : Pos);
    editor.Memo()->ShowCursor();
    PumpMainWindow();
    ASSERT_FALSE(editor.Modified());
    CheckLoaded(Name, File, 'b', kCancel, Command, Prepare);
  }

  // Check after the load: Place names the place for the report, Letter for
  // the lists of what is not mended.
  void CheckLoaded(const char* Name, const char* PlaceName, char Letter, TAnswer How,
                   const std::function<void()>& Command, const std::function<void()>& Prepare) {
    if (Prepare) {
      Prepare();
      PumpMainWindow();
      // What the preparation did is the start; as if it had been saved.
      Window->ZqRichText1->SetModified(false);
      PumpMainWindow();
    }
    const std::string before = Rtf();
    ChangeEvents = 0;
    Answer = How;
    Command();
    PumpMainWindow();
    Answer = kCancel;
    const std::string after = Rtf();
    const bool changed = after != before;
    const bool modified = Window->ZqRichText1->Modified();
    const bool titled = Title().starts_with(u"*");
    const bool told = ChangeEvents > 0;
    SaveQuestions = 0;
    const bool closes = Window->CloseQuery();
    const bool asked = SaveQuestions > 0;
    Results.push_back(std::string(Name) + " @" + PlaceName + (changed ? " changed" : " same") +
                      (modified ? " marked" : "") + (titled ? " *" : "") + (told ? " event" : "") +
                      (asked ? " asks" : ""));
    if (Listed(kNotMended, Name, Letter)) {
      Results.back() += "  (not mended)";
      EXPECT_FALSE(modified == changed && titled == changed && told == changed && asked == changed)
          << "right now: take it off the list of commands not mended";
    } else {
      EXPECT_EQ(modified, changed)
          << (changed ? "a change left unmarked" : "marked, nothing changed");
      EXPECT_EQ(titled, changed) << "the title's mark";
      EXPECT_EQ(told, changed) << "the change event";
      EXPECT_EQ(asked, changed) << "the question on closing";
      EXPECT_EQ(closes, !changed);
    }
    // One Ctrl+Z in the text gives back the file as it was before the
    // command, one Ctrl+Y then the file as after it (for a command that
    // takes a step back itself, Ctrl+Y and Ctrl+Z in turn).
    const bool undoes = Undoes(Name);
    EditorKey(undoes ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier);
    const std::string back = Rtf();
    EditorKey(undoes ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
    const std::string again = Rtf();
    const bool undone = back == before && again == after;
    Results.back() += back != before ? " undo-wrong" : again != after ? " redo-wrong" : " undo";
    if (Listed(kUndoNotMended, Name, Letter)) {
      Results.back() += "  (undo not mended)";
      EXPECT_FALSE(undone) << "right now: take it off the list of undo not mended";
    } else {
      EXPECT_EQ(back, before) << "one " << (undoes ? "Ctrl+Y" : "Ctrl+Z")
                              << " does not give back the file as before";
      EXPECT_EQ(again, after) << "one " << (undoes ? "Ctrl+Z" : "Ctrl+Y")
                              << " then does not give the file as after";
    }
    // The window stays for the next case, without the steps of this one.
    Window->ZqRichText1->UndoClear();
    Window->ZqRichText1->SetModified(false);
    PumpMainWindow();
  }

  // The selection of a place in the file loaded (its text made the one
  // edited).
  void Select(const TSelectionPlace& c) {
    TZqRichText& editor = *Window->ZqRichText1;
    TZqRTFDataBlock* text = nullptr;
    TZqRTFDataCollectionBase* data = editor.RTFData();
    for (int32_t i = 0; i < data->Count() && text == nullptr; ++i) {
      if (data->GetItem(i)->Kind() == c.Text) text = data->GetItem(i);
    }
    ASSERT_NE(text, nullptr);
    if (text != editor.Memo()->Body()) editor.SetActiveText(text);
    // The paragraph whose text starts so, the object of a footnote's
    // mark (written before its text) not counted.
    auto find = [text](const char* start) -> TParagraph* {
      for (TParagraph* p = text->FirstPar(); p != nullptr; p = p->Next()) {
        std::string words = Utf8Encode(p->WideText());
        if (words.rfind(start, 0) == 0 || words.find(start) == 1) return p;
      }
      return nullptr;
    };
    TParagraph* from = find(c.From);
    TParagraph* to = find(c.To);
    ASSERT_NE(from, nullptr) << c.From;
    ASSERT_NE(to, nullptr) << c.To;
    TZqRTFDataCursor* cursor = editor.Memo()->Cursor();
    cursor->MoveTo(from, c.FromPos);
    cursor->SelectToHere(to, c.ToPos);
    editor.Memo()->ShowCursor();
    PumpMainWindow();
    ASSERT_TRUE(editor.IsSelected());
  }

  // A key in the text of the upper pane, wherever the focus was.
  void EditorKey(int KeyCode, Qt::KeyboardModifiers Modifiers) {
    Window->ZqRichText1->SetFocus();
    PumpMainWindow();
    QTest::keyClick(Window->ZqRichText1->Widget(), static_cast<Qt::Key>(KeyCode), Modifiers);
    PumpMainWindow();
  }

  void CheckEverywhere(const char* Name, TAnswer How, const std::function<void()>& Command,
                       const std::function<void()>& Prepare = nullptr) {
    for (TPlace place : {kHeading, kBody, kCell, kFootnote})
      Check(Name, place, How, Command, Prepare);
  }

  QAction* MenuItem(const char* Name) {
    QAction* item = Window->MainMenu1->findChild<QAction*>(QString::fromUtf8(Name));
    EXPECT_NE(item, nullptr) << Name;
    return item;
  }
  void Menu(const char* Name) {
    if (QAction* item = MenuItem(Name)) item->trigger();
    PumpMainWindow();
  }
  void Key(int KeyCode, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QWidget* keys = QApplication::focusWidget();
    if (keys == nullptr) keys = Window->ZqRichText1->Widget();
    QTest::keyClick(keys, static_cast<Qt::Key>(KeyCode), Modifiers);
    PumpMainWindow();
  }
  void Type(const char* Text) {
    QWidget* keys = QApplication::focusWidget();
    if (keys == nullptr) keys = Window->ZqRichText1->Widget();
    QTest::keyClicks(keys, Text);
    PumpMainWindow();
  }
  // The toolbar's list of the kind, chosen as its list hands it on.
  void ListChoice(TZqSelNr Kind, const UnicodeString& Text, int32_t Value) {
    TZqSelNr typ = Kind;
    Window->ZqRichText1->OnToolBarSelection(Window->ZqToolbar1, typ, Text, Value);
    PumpMainWindow();
  }
  // A click on the style strip's page of the style, as the mouse gives it.
  void StripClick(const char* Style) {
    TZqStyleScroller& strip = *Window->ZqStyleScroller1;
    const TStripColumns columns = StyleStripColumns(strip, Utf8Decode(Style));
    ASSERT_GE(columns.First, 0) << "no page of " << Style << " in sight in the style strip";
    const QPoint at((columns.First + columns.Last) / 2, columns.Row);
    // A click counts once the time for a double click is over.
    editor_test::TFakeTimer timer;
    QTest::mouseClick(strip.Widget(), Qt::LeftButton, Qt::NoModifier, at);
    PumpMainWindow();
    timer.Advance(2000);
    PumpMainWindow();
  }
  // The caret's word (from the caret back to its paragraph's start, at
  // most four letters) dragged by the pointer to Offset letters after the
  // caret in its paragraph.
  void DragCaretWord(int32_t Offset) {
    TZqRichText& pane = *Window->ZqRichText1;
    TZqRTFDataCursor* cursor = pane.Memo()->Cursor();
    TParagraph* par = cursor->active_paragraph;
    const int32_t start = cursor->active_posinpar - 3;
    ASSERT_GE(start, 0);
    for (int i = 0; i < 3; ++i) Key(Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_TRUE(pane.IsSelected());
    auto at = [&](int32_t pos) {
      int32_t x = 0, y = 0, width = 0, height = 0;
      EXPECT_TRUE(pane.GetTextScreenRect(par, pos, x, y, width, height, true));
      return QPoint(x + 1, y + height / 2);
    };
    TSetTicks ticks;
    QWidget* grabber = pane.Widget();
    const QPoint press = at(start + 1);
    const QPoint drop = at(std::min(par->CharCount - 1, start + 1 + Offset));
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
      ticks.Now += 20;
      QMouseEvent e(type, QPointF(p), QPointF(grabber->mapToGlobal(p)), button, held,
                    Qt::NoModifier);
      QApplication::sendEvent(grabber, &e);
      PumpMainWindow();
    };
    ticks.Now += 1000;
    send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, drop, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, drop, Qt::LeftButton, Qt::NoButton);
    ticks.Now += 1000;
    PumpMainWindow();
  }
  // Text from another program dropped at the caret.
  void DropText() {
    TZqRichText& pane = *Window->ZqRichText1;
    TZqRTFDataCursor* cursor = pane.Memo()->Cursor();
    int32_t x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(pane.GetTextScreenRect(cursor->active_paragraph, cursor->active_posinpar, x, y,
                                       width, height, true));
    const QPointF at(x + 1, y + height / 2.0);
    QMimeData mime;
    mime.setText(QStringLiteral("Okapi"));
    QWidget* target = pane.Widget();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(target)->event(&enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(target)->event(&move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(target)->event(&drop);
    PumpMainWindow();
  }

  // The chain of steps: the first Count of forty mixed commands, each
  // one step. Typing counts as the steps the typing rule gives: letters
  // typed one after the other are one step until a blank, Return or a
  // deleting key; each "type" below is one word, so one step. Count Ctrl+Z
  // give back the file loaded, and Count Ctrl+Y the file edited, each the
  // file of its step.
  void Chain(size_t Count) {
    Load(kBody);
    if (HasFatalFailure()) return;
    TZqRichText& editor = *Window->ZqRichText1;
    auto button = [this](const char* Name) {
      TZqToolbar& bar = *Window->ZqToolbar1;
      for (int32_t i = 1; i <= bar.SpeedButton_Count(); ++i) {
        if (bar.Speedb(i).name == Utf8Decode(Name) && bar.Speedb(i).Face != nullptr) {
          main_window_test::ClickButton(*bar.Speedb(i).Face);
          return;
        }
      }
      ADD_FAILURE() << "no button " << Name;
    };
    auto select = [this](int Letters, int Direction) {
      for (int i = 0; i < Letters; ++i) {
        Key(Direction < 0 ? Qt::Key_Left : Qt::Key_Right, Qt::ShiftModifier);
      }
    };
    struct TStep {
      const char* Name;
      std::function<void()> Do;
    };
    const std::vector<TStep> steps = {
        {"type", [this] { Type("Zulu"); }},
        {"Return", [this] { Key(Qt::Key_Return); }},
        // Typed text goes back a word at a time (a blank ends a step): each
        // typing step is one word.
        {"type", [this] { Type("Yankee-words"); }},
        {"Ctrl+B",
         [&] {
           select(5, -1);
           Key(Qt::Key_B, Qt::ControlModifier);
         }},
        {"Ctrl+I", [this] { Key(Qt::Key_I, Qt::ControlModifier); }},
        {"Ctrl+E", [this] { Key(Qt::Key_E, Qt::ControlModifier); }},
        {"BackSpace",
         [this] {
           Key(Qt::Key_End);
           Key(Qt::Key_Backspace);
         }},
        {"Ctrl+X of a word",
         [&] {
           Key(Qt::Key_Home);
           select(6, 1);
           Key(Qt::Key_X, Qt::ControlModifier);
         }},
        {"Ctrl+V",
         [this] {
           Key(Qt::Key_End);
           Key(Qt::Key_V, Qt::ControlModifier);
         }},
        {"bullets", [&] { button("ZQI_BULLETS"); }},
        {"Textfield PAGE",
         [this] {
           for (QAction* field : Window->InsTextobject->actions()) {
             if (field->text() == QLatin1String("PAGE")) field->trigger();
           }
           PumpMainWindow();
         }},
        {"Horizontal Line", [this] { Menu("InsHorizontalLine"); }},
        {"Heading 1 from the strip", [this] { StripClick("Heading 1"); }},
        // On the heading: on the bulleted paragraph it would take the list's
        // next level, which has the same indent.
        {"paragraph indent",
         [&] {
           EditorKey(Qt::Key_Home, Qt::ControlModifier);
           button("ZQI_INCINDENT");
         }},
        {"outer borders", [&] { button("ZQI_BOUTER"); }},
        {"Page Layout landscape",
         [&] {
           Answerer->stop();
           TZqPagePropDlg& dlg = *Window->ZqPagePropDlg1;
           dlg.OnFormShown = [](TZqPageProp& form) {
             form.Orientation->SetItemIndex(1);
             for (QPushButton* ok : form.Widget()->findChildren<QPushButton*>()) {
               if (ok->text().remove(QLatin1Char('&')) == QLatin1String("OK")) {
                 ok->click();
                 return;
               }
             }
             form.SetModalResult(mrCancel);
             form.Close();
           };
           editor.OpenDialog(zqdiaPageSetup, UnicodeString());
           PumpMainWindow();
           dlg.OnFormShown = nullptr;
           Answerer->start();
         }},
        {"Replace All",
         [&] {
           button("ZQI_REPLACE");
           TZqFindReplace* form = Window->ZqSearchReplaceDlg1->dia();
           ASSERT_NE(form, nullptr);
           form->edSearch->clear();
           QTest::keyClicks(form->edSearch, "notes");
           form->edReplace->clear();
           QTest::keyClicks(form->edReplace, "records");
           form->chFromStart->setChecked(true);
           form->chReplaceAll->setChecked(true);
           QTest::mouseClick(form->btnStart, Qt::LeftButton);
           PumpMainWindow();
           QTest::mouseClick(form->btnClose, Qt::LeftButton);
           PumpMainWindow();
         }},
        {"Delete",
         [this] {
           EditorKey(Qt::Key_Home, Qt::ControlModifier);
           EditorKey(Qt::Key_Delete, Qt::NoModifier);
         }},
        {"Mergefield",
         [this] {
           Answer = kOk;
           Menu("InsMergefield");
           Answer = kCancel;
         }},
        {"a picker table",
         [&] {
           Answer = kPick;
           button("ZQI_CREATETABLE");
           Answer = kCancel;
           editor.SetFocus();
           PumpMainWindow();
         }},
        // The second twenty.
        {"type at the end",
         [this] {
           EditorKey(Qt::Key_End, Qt::ControlModifier);
           Type("Xray");
         }},
        {"Return", [this] { Key(Qt::Key_Return); }},
        {"type", [this] { Type("Whiskey"); }},
        {"BackSpace at the start of a paragraph",
         [this] {
           Key(Qt::Key_Home);
           Key(Qt::Key_Backspace);
         }},
        {"Delete at the start of the last paragraph",
         [this] {
           EditorKey(Qt::Key_End, Qt::ControlModifier);
           Key(Qt::Key_Home);
           Key(Qt::Key_Delete);
         }},
        {"typing over a selection",
         [&] {
           select(3, -1);
           Type("Victor");
         }},
        {"size box 14 on a selection",
         [&] {
           select(4, -1);
           ListChoice(zqtSize, u"14", 14);
         }},
        {"font box Courier New on it", [this] { ListChoice(zqtName, u"Courier New", 0); }},
        {"Ctrl+U", [this] { Key(Qt::Key_U, Qt::ControlModifier); }},
        {"right aligned from the list", [this] { ListChoice(zqtParAlign, u"", 2); }},
        {"Normal from the strip", [this] { StripClick("Normal"); }},
        {"Ctrl+X of a word",
         [&] {
           Key(Qt::Key_End);
           select(5, -1);
           Key(Qt::Key_X, Qt::ControlModifier);
         }},
        {"Ctrl+V at the paragraph start",
         [this] {
           Key(Qt::Key_Home);
           Key(Qt::Key_V, Qt::ControlModifier);
         }},
        {"Return within the paragraph",
         [this] {
           Key(Qt::Key_Right);
           Key(Qt::Key_Right);
           Key(Qt::Key_Return);
         }},
        {"type", [this] { Type("Tango"); }},
        {"paragraph indent", [&] { button("ZQI_INCINDENT"); }},
        {"Ctrl+B on a selection",
         [&] {
           select(5, -1);
           Key(Qt::Key_B, Qt::ControlModifier);
         }},
        {"size box 20 on it", [this] { ListChoice(zqtSize, u"20", 20); }},
        {"Delete of the selection", [this] { Key(Qt::Key_Delete); }},
        {"type", [this] { Type("Sierra"); }},
    };
    ASSERT_GE(steps.size(), Count);
    std::vector<std::string> states{Rtf()};
    for (size_t i = 0; i < Count; ++i) {
      const TStep& step = steps[i];
      SCOPED_TRACE(step.Name);
      step.Do();
      PumpMainWindow();
      states.push_back(Rtf());
      EXPECT_NE(states.back(), states[states.size() - 2]) << "the step changed nothing";
    }
    // The first Ctrl+Z and Ctrl+Y that do not give the state of the step.
    std::string wrong;
    for (size_t k = Count; k-- > 0;) {
      EditorKey(Qt::Key_Z, Qt::ControlModifier);
      if (wrong.empty() && Rtf() != states[k]) wrong = std::string("Ctrl+Z of ") + steps[k].Name;
    }
    const bool original = Rtf() == states.front();
    for (size_t k = 1; k <= Count; ++k) {
      EditorKey(Qt::Key_Y, Qt::ControlModifier);
      if (wrong.empty() && Rtf() != states[k])
        wrong = std::string("Ctrl+Y of ") + steps[k - 1].Name;
    }
    const bool edited = Rtf() == states.back();
    std::printf("  the chain: %s\n", wrong.empty() ? "right" : ("first wrong: " + wrong).c_str());
    if (Listed(kUndoNotMended, Count == 20 ? "20-step chain" : "40-step chain", 'b')) {
      EXPECT_FALSE(wrong.empty()) << "right now: take the chain off the list of undo not mended";
    } else {
      EXPECT_TRUE(original) << Count << " Ctrl+Z did not give back the file loaded";
      EXPECT_TRUE(edited) << Count << " Ctrl+Y did not give the file edited";
      EXPECT_EQ(wrong, "");
    }
    editor.UndoClear();
    editor.SetModified(false);
    PumpMainWindow();
  }

  void TearDownReport() {
    for (const std::string& line : Results) std::printf("  %s\n", line.c_str());
  }

  // Fields of the time and date show one instant, so that the file after
  // Ctrl+Y is the file after the command whatever second it is.
  const rtl_test::TFixedNow Clock{EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9, 0)};
  fs::path Folder;
  std::unique_ptr<QTimer> Answerer;
  TAnswer Answer = kCancel;
  UnicodeString Input;
  int Boxes = 0;
  int SaveQuestions = 0;
  int Modals = 0;
  int ChangeEvents = 0;
  std::vector<std::string> Results;
};

// The menus of the window.
TEST_F(MainWindowCommands, MenuCommandsMarkWhatTheyChange) {
  struct TCase {
    const char* Item;
    TAnswer How;
  };
  const TCase cases[] = {
      {"Save1", kCancel},
      {"SaveAs1", kCancel},
      {"SaveAs1", kOk},
      {"Print1", kCancel},
      {"ExporttoPDF1", kCancel},
      {"N2Editor1", kCancel},
      {"Syncronize1", kCancel},
      {"Bookmarklist1", kCancel},
      {"PageWidth1", kCancel},
      {"FullPage1", kCancel},
      {"DoublePage1", kCancel},
      {"N2001", kCancel},
      {"N501", kCancel},
      {"humbnails1", kCancel},
      {"StyleScroller1", kCancel},
      {"InteractiveSelectionmarker1", kCancel},
      {"InsMergefield", kCancel},
      {"InsMergefield", kOk},
      {"InsImage", kCancel},
      {"InsImage", kOk},
      {"Bookmark1", kCancel},
      {"Bookmark1", kOk},
      {"LinkedImage1", kCancel},
      {"LinkedImage1", kOk},
      {"InsertEmbeddedData1", kCancel},
      {"InsertEmbeddedData1", kOk},
      {"InsHorizontalLine", kCancel},
      {"InsSectionbreak", kCancel},
      {"InsFootnote", kCancel},
      {"extboxQuorvexPremium1", kCancel},
      {"N21", kCancel},
      {"N31", kCancel},
      {"OFF1", kCancel},
      {"InsHeadertext", kCancel},
      {"InsFootertext", kCancel},
      {"InsZqReporterSample", kCancel},
      {"estMailmerge1", kCancel},
      {"Info1", kCancel},
      {"ToggleDoublebuffer", kCancel},
      {"ParagraphPropertiesZqCSS1", kCancel},
  };
  for (const TCase& c : cases) {
    const std::string name = std::string("menu ") + c.Item + (c.How == kOk ? " (OK)" : "");
    CheckEverywhere(name.c_str(), c.How, [&] { Menu(c.Item); });
  }
  for (QAction* field : Window->InsTextobject->actions()) {
    const std::string name = "menu Textfield " + field->text().toStdString();
    CheckEverywhere(name.c_str(), kCancel, [&] {
      field->trigger();
      PumpMainWindow();
    });
  }
  TearDownReport();
}

// Every button of the toolbar's two rows but Replace, clicked; dialogs and
// pickers cancelled, closed with their X or with Escape.
TEST_F(MainWindowCommands, ToolbarButtonsMarkWhatTheyChange) {
  TZqToolbar& bar = *Window->ZqToolbar1;
  int buttons = 0;
  for (int32_t i = 1; i <= bar.SpeedButton_Count(); ++i) {
    TZqSpeedButtonRec& rec = bar.Speedb(i);
    if (rec.Face == nullptr || rec.name == u"ZQI_REPLACE") continue;
    ++buttons;
    const std::string name = "button " + Utf8Encode(rec.name);
    std::vector<TAnswer> answers{kCancel};
    if (rec.name == u"ZQI_CREATETABLE") answers = {kCancel, kEscape, kCloseX};
    for (TAnswer how : answers) {
      const std::string named = name + (how == kEscape   ? " (Escape)"
                                        : how == kCloseX ? " (X)"
                                                         : "");
      TZqSpeedButton* face = rec.Face;
      CheckEverywhere(named.c_str(), how, [face] { main_window_test::ClickButton(*face); });
    }
  }
  EXPECT_GT(buttons, 40) << "both rows";
  TearDownReport();
}

// The hyperlink box confirmed with an empty address and nothing selected
// puts nothing in; with an address it puts the link in.
TEST_F(MainWindowCommands, TheHyperlinkBoxMarksOnlyALinkPutIn) {
  TZqToolbar& bar = *Window->ZqToolbar1;
  TZqSpeedButton* link = nullptr;
  for (int32_t i = 1; i <= bar.SpeedButton_Count(); ++i) {
    if (bar.Speedb(i).name == u"ZQI_HYPERLINK") link = bar.Speedb(i).Face;
  }
  ASSERT_NE(link, nullptr);
  Input = u"-";
  CheckEverywhere("hyperlink, empty address (OK)", kOk,
                  [link] { main_window_test::ClickButton(*link); });
  for (const std::string& result : Results) {
    EXPECT_NE(result.find(" same"), std::string::npos) << result << ": an empty link went in";
  }
  Results.clear();
  Input = u"https://example.org/";
  CheckEverywhere("hyperlink, an address (OK)", kOk,
                  [link] { main_window_test::ClickButton(*link); });
  for (const std::string& result : Results) {
    EXPECT_NE(result.find(" changed"), std::string::npos) << result << ": no link went in";
  }
  Input.clear();
  TearDownReport();
}

// The keys.
TEST_F(MainWindowCommands, KeysMarkWhatTheyChange) {
  struct TCase {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
  };
  const TCase cases[] = {
      {"a letter", Qt::Key_K, Qt::NoModifier},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
      {"Delete", Qt::Key_Delete, Qt::NoModifier},
      {"Enter", Qt::Key_Return, Qt::NoModifier},
      {"Tab", Qt::Key_Tab, Qt::NoModifier},
      {"Left", Qt::Key_Left, Qt::NoModifier},
      {"Down", Qt::Key_Down, Qt::NoModifier},
      {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
      {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier},
      {"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
      {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
      {"Ctrl+B", Qt::Key_B, Qt::ControlModifier},
      {"Ctrl+I", Qt::Key_I, Qt::ControlModifier},
      {"Ctrl+U", Qt::Key_U, Qt::ControlModifier},
      {"Ctrl+E", Qt::Key_E, Qt::ControlModifier},
      {"Ctrl+L", Qt::Key_L, Qt::ControlModifier},
      {"Ctrl+R", Qt::Key_R, Qt::ControlModifier},
      {"Ctrl+J", Qt::Key_J, Qt::ControlModifier},
      {"Ctrl+F", Qt::Key_F, Qt::ControlModifier},
      {"Ctrl+S", Qt::Key_S, Qt::ControlModifier},
      {"Ctrl+O", Qt::Key_O, Qt::ControlModifier},
      {"Ctrl+P", Qt::Key_P, Qt::ControlModifier},
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
      {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier},
  };
  for (const TCase& c : cases) {
    CheckEverywhere(c.Name, kCancel, [&] { Key(c.Key, c.Modifiers); });
  }
  // With a selection: the selection cut, made bold, pasted over.
  const auto select = [this] { Key(Qt::Key_Left, Qt::ShiftModifier); };
  for (const TCase& c : {TCase{"Ctrl+X on a selection", Qt::Key_X, Qt::ControlModifier},
                         TCase{"Ctrl+B on a selection", Qt::Key_B, Qt::ControlModifier},
                         TCase{"Ctrl+C then Ctrl+V", Qt::Key_V, Qt::ControlModifier}}) {
    CheckEverywhere(
        c.Name, kCancel,
        [&] {
          if (c.Key == Qt::Key_V) Key(Qt::Key_C, Qt::ControlModifier);
          Key(c.Key, c.Modifiers);
        },
        select);
  }
  TearDownReport();
}

// Undo and redo: nothing to take back changes nothing; a step taken back
// or done again after the text was saved changes the text saved.
TEST_F(MainWindowCommands, UndoAndRedoMarkWhatTheyChange) {
  CheckEverywhere("Undo, nothing to undo", kCancel, [this] { Window->ZqRichText1->Undo(); });
  CheckEverywhere("Redo, nothing to redo", kCancel, [this] { Window->ZqRichText1->Redo(); });
  CheckEverywhere(
      "Ctrl+Z after typing and saving", kCancel, [this] { Key(Qt::Key_Z, Qt::ControlModifier); },
      [this] { Type("k"); });
  CheckEverywhere(
      "Ctrl+Y after typing, undo and saving", kCancel,
      [this] { Key(Qt::Key_Y, Qt::ControlModifier); },
      [this] {
        Type("k");
        Key(Qt::Key_Z, Qt::ControlModifier);
      });
  CheckEverywhere(
      "toolbar-less Undo after a style and saving", kCancel,
      [this] { Window->ZqRichText1->Undo(); },
      [this] { ListChoice(zqtStyleNames, u"Heading 1", 0); });
  TearDownReport();
}

// The style strip and the style box, with the style the paragraph has and
// with another; the toolbar's font lists with the font and size there.
TEST_F(MainWindowCommands, StyleStripAndStyleBoxMarkWhatTheyChange) {
  for (const char* style : {"Heading 1", "Normal"}) {
    const std::string strip = std::string("style strip ") + style;
    CheckEverywhere(strip.c_str(), kCancel, [this, style] { StripClick(style); });
    const std::string box = std::string("style box ") + style;
    CheckEverywhere(box.c_str(), kCancel,
                    [this, style] { ListChoice(zqtStyleNames, Utf8Decode(style), 0); });
  }
  CheckEverywhere("font box Arial", kCancel, [this] { ListChoice(zqtName, u"Arial", 0); });
  CheckEverywhere("font box Courier New", kCancel,
                  [this] { ListChoice(zqtName, u"Courier New", 0); });
  CheckEverywhere("size box 20", kCancel, [this] { ListChoice(zqtSize, u"20", 20); });
  TearDownReport();
}

// A click on the style strip's Heading 1 with the caret in the body
// paragraph: the paragraph takes the heading's look - its own size goes
// (the editor clears a paragraph's own attributes on a style change) -
// the window's title is marked and closing asks; Undo takes it back.
TEST_F(MainWindowCommands, TheStyleStripGivesTheParagraphTheHeadingsLook) {
  const fs::path file = Folder / "heading-replace.rtf";
  fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "app/heading-replace.rtf", file);
  ASSERT_TRUE(Window->LoadFile(file.u16string()));
  PumpMainWindow();
  TZqRichText& editor = *Window->ZqRichText1;
  editor.SetFocus();
  PumpMainWindow();
  TParagraph* body = editor.Memo()->Body()->FirstPar()->NextPar();
  ASSERT_NE(body, nullptr);
  editor.Memo()->Cursor()->MoveTo(body, 6);
  PumpMainWindow();
  ASSERT_EQ(body->FontSizeAtPosition(6), 1100);
  const std::string former = Utf8Encode(body->ABaseStyleName());
  StripClick("Heading 1");
  body = editor.Memo()->Body()->FirstPar()->NextPar();
  EXPECT_EQ(Utf8Encode(body->ABaseStyleName()), "Heading 1");
  EXPECT_EQ(body->FontSizeAtPosition(6), 1600);
  EXPECT_TRUE(editor.Modified());
  EXPECT_TRUE(Title().starts_with(u"*"));
  SaveQuestions = 0;
  EXPECT_FALSE(Window->CloseQuery());
  EXPECT_EQ(SaveQuestions, 1);
  EXPECT_TRUE(editor.Undo());
  body = editor.Memo()->Body()->FirstPar()->NextPar();
  EXPECT_EQ(Utf8Encode(body->ABaseStyleName()), former);
  EXPECT_EQ(body->FontSizeAtPosition(6), 1100);
  editor.SetModified(false);
}

// A word dragged within its paragraph, dropped on itself, and text
// dropped from another program.
TEST_F(MainWindowCommands, DragAndDropMarkWhatItChanges) {
  // The footnotes are not on the pane's pages to be pointed at.
  for (TPlace place : {kHeading, kBody, kCell}) {
    Check("word dragged further", place, kCancel, [this] { DragCaretWord(8); });
    Check("word dropped on itself", place, kCancel, [this] { DragCaretWord(1); });
    Check("text dropped from outside", place, kCancel, [this] { DropText(); });
  }
  TearDownReport();
}

// Steps taken in the text shown before a file is loaded are no steps of
// the file loaded: Ctrl+Z and Ctrl+Y after the load change nothing.
TEST_F(MainWindowCommands, StepsFromBeforeALoadAreNotTakenBack) {
  for (TPlace place : {kHeading, kBody, kCell, kFootnote}) {
    Check(
        "Ctrl+Z after typing and loading", place, kCancel,
        [this] { Key(Qt::Key_Z, Qt::ControlModifier); },
        [this, place] {
          Type("k");
          Window->ZqRichText1->SetModified(false);
          Load(place);
        });
    Check(
        "Ctrl+Y after typing, undo and loading", place, kCancel,
        [this] { Key(Qt::Key_Y, Qt::ControlModifier); },
        [this, place] {
          Type("k");
          Key(Qt::Key_Z, Qt::ControlModifier);
          Window->ZqRichText1->SetModified(false);
          Load(place);
        });
  }
  TearDownReport();
}

// BackSpace and Delete at the start and the end of a centred paragraph, of
// one with a page break before it and of the one after a table: the mark
// shows exactly where the file changed, and one Ctrl+Z gives back the file
// as it was (the centring, the page break), one Ctrl+Y the file after.
TEST_F(MainWindowCommands, DeletingKeysAtParagraphEdgesMarkWhatTheyChange) {
  struct TPar {
    const char* Name;
    const char* File;
    const char* At;
  };
  const TPar pars[] = {
      {"centred", "app/real-12/centred.rtf", "Centred"},
      {"after a page break", "app/real-12/pgbb.rtf", "Emu"},
      {"after a table", "app/real-11/tbl.rtf", "Quebec"},
  };
  for (const TPar& par : pars) {
    for (int key : {Qt::Key_Backspace, Qt::Key_Delete}) {
      for (int32_t pos : {0, -1}) {
        const std::string name = std::string(key == Qt::Key_Backspace ? "BackSpace" : "Delete") +
                                 (pos == 0 ? " at the start of the paragraph " : " at its end ") +
                                 par.Name;
        CheckAt(name.c_str(), par.File, par.At, pos, [this, key] { Key(key); });
      }
    }
  }
  TearDownReport();
}

// Letters typed over a selection, at every place a selection can be and
// over "ovem" of "November": one step, which one Ctrl+Z takes back whole.
TEST_F(MainWindowCommands, TypingOverASelectionIsOneStep) {
  for (const TSelectionPlace& c : kSelectionPlaces) {
    SCOPED_TRACE(std::string("typing over a selection ") + c.Name);
    LoadCopy("app/clipboard-places.rtf");
    if (HasFatalFailure()) return;
    Select(c);
    if (HasFatalFailure()) return;
    CheckLoaded(
        "typing over a selection", c.Name, 'b', kCancel, [this] { Type("Zulu"); }, nullptr);
  }
  CheckAt("typing over a selection", "app/real-11/tbl.rtf", "November", 1, [this] {
    for (int i = 0; i < 4; ++i) Key(Qt::Key_Right, Qt::ShiftModifier);
    Type("Zulu");
  });
  EXPECT_EQ(Utf8Encode(Window->ZqRichText1->Memo()->Body()->FirstPar()->WideText()),
            "NZuluber before the table.");
  TearDownReport();
}

// Tab and Shift+Tab at the start of a list item: each one step. Tab takes
// the item one level in, to the right; Shift+Tab after it gives back
// exactly the item that was.
TEST_F(MainWindowCommands, TabAndShiftTabOnAListItemAreOneStepEach) {
  CheckAt("Tab on a list item", "app/real-12/list.rtf", "Item one", 0,
          [this] { Key(Qt::Key_Tab); });
  CheckAt("Shift+Tab on a list item", "app/real-12/list.rtf", "Item one", 0,
          [this] { Key(Qt::Key_Backtab, Qt::ShiftModifier); });
  CheckAt(
      "Tab on a list item after typing", "app/real-12/list.rtf", "Item one", 0,
      [this] {
        EditorKey(Qt::Key_Down, Qt::ControlModifier);
        Key(Qt::Key_Home);
        Key(Qt::Key_Tab);
      },
      [this] {
        EditorKey(Qt::Key_End, Qt::ControlModifier);
        Type("X");
        EditorKey(Qt::Key_Home, Qt::ControlModifier);
      });

  LoadCopy("app/real-12/list.rtf");
  if (HasFatalFailure()) return;
  TZqRichText& editor = *Window->ZqRichText1;
  TParagraph* item = editor.Memo()->Body()->FirstPar()->NextPar();
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(Utf8Encode(item->WideText()), "Item one");
  editor.Memo()->Cursor()->MoveTo(item, 0);
  PumpMainWindow();
  const std::string loaded = Rtf();
  const int32_t indent = item->AGetDef(ZqAT_IndentLeft, 0);
  Key(Qt::Key_Tab);
  item = editor.Memo()->Body()->FirstPar()->NextPar();
  EXPECT_GT(item->AGetDef(ZqAT_IndentLeft, 0), indent) << "Tab takes the item in, to the right";
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Rtf(), loaded) << "Shift+Tab gives back the item as it was";
  editor.UndoClear();
  editor.SetModified(false);
}

// A size or a font chosen at the caret of an empty paragraph is the
// paragraph's own: the file changes, the change is marked and undone; a
// letter typed into it and taken back leaves the paragraph as it was.
TEST_F(MainWindowCommands, AttributesAtTheCaretOfAnEmptyParagraphAreSteps) {
  const char* file = "app/empty-paragraph-typed-then-undone.rtf";
  CheckAt("size box 18 in an empty paragraph", file, "", 0,
          [this] { ListChoice(zqtSize, u"18", 18); });
  CheckAt("size box 30 in an empty paragraph", file, "", 0,
          [this] { ListChoice(zqtSize, u"30", 30); });
  CheckAt("font box Courier New in an empty paragraph", file, "", 0,
          [this] { ListChoice(zqtName, u"Courier New", 0); });
  CheckAt("typing into an empty paragraph", file, "", 0, [this] { Type("a"); });
  TearDownReport();
}

// A Replace All that replaces nothing is no step: the steps after it go
// and come with Ctrl+Z and Ctrl+Y in turn, and the file at each is the one
// the step left.
TEST_F(MainWindowCommands, AReplaceThatReplacesNothingIsNoStep) {
  TZqRichText& editor = *Window->ZqRichText1;
  auto replaceAll = [&] {
    TZqToolbar& bar = *Window->ZqToolbar1;
    for (int32_t i = 1; i <= bar.SpeedButton_Count(); ++i) {
      if (bar.Speedb(i).name == u"ZQI_REPLACE" && bar.Speedb(i).Face != nullptr) {
        main_window_test::ClickButton(*bar.Speedb(i).Face);
      }
    }
    TZqFindReplace* form = Window->ZqSearchReplaceDlg1->dia();
    ASSERT_NE(form, nullptr);
    form->edSearch->clear();
    QTest::keyClicks(form->edSearch, "zz");
    form->edReplace->clear();
    QTest::keyClicks(form->edReplace, "a");
    form->chFromStart->setChecked(true);
    form->chReplaceAll->setChecked(true);
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    PumpMainWindow();
    QTest::mouseClick(form->btnClose, Qt::LeftButton);
    PumpMainWindow();
  };
  CheckAt("Replace All of nothing", "app/replace-nothing-then-undo-redo.rtf", "ab", 0,
          [&] { replaceAll(); });

  LoadCopy("app/replace-nothing-then-undo-redo.rtf");
  if (HasFatalFailure()) return;
  std::vector<std::string> states{Rtf()};
  replaceAll();
  EXPECT_EQ(Rtf(), states.back());
  EXPECT_FALSE(editor.Modified());
  auto typeAt = [&](int32_t pos, const char* text) {
    editor.Memo()->Cursor()->MoveTo(editor.Memo()->Body()->FirstPar(), pos);
    PumpMainWindow();
    EditorKey(Qt::Key_Shift, Qt::NoModifier);  // the focus, and no letter
    Type(text);
    states.push_back(Rtf());
  };
  typeAt(0, "x");
  typeAt(2, "y");
  // Each typing is a step of its own; Ctrl+Z takes them back in turn, the
  // replacement that changed nothing takes no Ctrl+Z, and Ctrl+Y brings
  // back exactly what Ctrl+Z took.
  for (size_t k = states.size() - 1; k-- > 0;) {
    EditorKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Rtf(), states[k]) << "Ctrl+Z to the state " << k;
  }
  EXPECT_FALSE(editor.Modified());
  EditorKey(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Rtf(), states.front()) << "nothing more to take back";
  for (size_t k = 1; k < states.size(); ++k) {
    EditorKey(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Rtf(), states[k]) << "Ctrl+Y to the state " << k;
  }
  EditorKey(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Rtf(), states.back()) << "nothing more to bring back";
  editor.UndoClear();
  editor.SetModified(false);
}

// What undo took, redo gives back: a footer added from the menu, a word
// typed in it and saved, two Ctrl+Z and two Ctrl+Y: the saved file has the
// word in its footer again, and the window marks nothing.
TEST_F(MainWindowCommands, RedoGivesBackAFooterAndItsWord) {
  for (const char* item : {"InsFootertext", "InsHeadertext"}) {
    SCOPED_TRACE(item);
    LoadCopy("app/real-11/small.rtf");
    if (HasFatalFailure()) return;
    TZqRichText& editor = *Window->ZqRichText1;
    Menu(item);
    Type("Walrus");
    EditorKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(editor.Modified());
    const std::string saved = Rtf();
    ASSERT_NE(saved.find("Walrus"), std::string::npos);
    EditorKey(Qt::Key_Z, Qt::ControlModifier);
    EditorKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Rtf().find("Walrus"), std::string::npos);
    EXPECT_TRUE(editor.Modified());
    EditorKey(Qt::Key_Y, Qt::ControlModifier);
    EditorKey(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Rtf(), saved);
    EXPECT_FALSE(editor.Modified()) << "back at the state saved";
    EXPECT_FALSE(Title().starts_with(u"*"));
    EditorKey(Qt::Key_S, Qt::ControlModifier);
    std::ifstream in(Folder / "commands.rtf", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("Walrus"), std::string::npos) << "the word is lost from the saved file";
    editor.UndoClear();
    editor.SetModified(false);
  }
}

// Selections within a paragraph, across paragraphs and a section break,
// from text into a table, within a table, in the header, the footer, a
// footnote and a text box: Ctrl+C puts the selection's text on the
// clipboard as plain text, and Ctrl+X then Ctrl+V at the same place give
// the file back as it was.
TEST_F(MainWindowCommands, ASelectionCutAndPastedBackGivesTheFileBack) {
  for (const TSelectionPlace& c : kSelectionPlaces) {
    SCOPED_TRACE(c.Name);
    LoadCopy("app/clipboard-places.rtf");
    if (HasFatalFailure()) return;
    TZqRichText& editor = *Window->ZqRichText1;
    Select(c);
    if (HasFatalFailure()) return;
    const std::string before = Rtf();

    QApplication::clipboard()->clear();
    EditorKey(Qt::Key_C, Qt::ControlModifier);
    // The paragraphs' ends as the clipboard's lines end.
    const std::string plain = QApplication::clipboard()
                                  ->text()
                                  .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                  .toStdString();
    EditorKey(Qt::Key_X, Qt::ControlModifier);
    const std::string cut = Rtf();
    EditorKey(Qt::Key_V, Qt::ControlModifier);
    const std::string back = Rtf();
    Results.push_back(std::string(c.Name) + (plain == c.Plain ? " copied" : " copied-wrong") +
                      (cut == before ? " cut-nothing" : "") +
                      (back == before ? " back" : " back-wrong"));
    if (Listed(kClipboardNotMended, c.Name, 'c')) {
      Results.back() += "  (copy not mended)";
      EXPECT_NE(plain, c.Plain) << "right now: take it off the list";
    } else {
      EXPECT_EQ(plain, c.Plain) << "the clipboard's plain text";
    }
    if (Listed(kClipboardNotMended, c.Name, 'x')) {
      Results.back() += "  (cut and paste not mended)";
      EXPECT_FALSE(back == before && cut != before) << "right now: take it off the list";
    } else {
      EXPECT_NE(cut, before) << "Ctrl+X cut nothing";
      EXPECT_EQ(back, before) << "Ctrl+X and Ctrl+V did not give the file back";
    }
    editor.UndoClear();
    editor.SetModified(false);
    PumpMainWindow();
  }
  TearDownReport();
}

// Twenty steps of editing, each one step: twenty Ctrl+Z give back the file
// loaded, and twenty Ctrl+Y the file edited.
TEST_F(MainWindowCommands, TwentyStepsGoWithTwentyCtrlZAndComeWithTwentyCtrlY) { Chain(20); }

// Forty mixed steps of editing (the twenty above and twenty more: keys at
// paragraph edges, typing over a selection, the lists of the toolbar, the
// style strip, cut and paste), each one step.
TEST_F(MainWindowCommands, FortyStepsGoWithFortyCtrlZAndComeWithFortyCtrlY) { Chain(40); }

}  // namespace main_window_commands_test
