// The main window keeps the conventions of the desktop: the usual keys
// reach the existing commands and the menu shows them, a file named by the
// program's caller opens as File > Load opens it, and a file that cannot
// be opened is told in plain words, in the user's language.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MiniUnit1.h"
#include "controls/ZqCTRStyleScroller.h"
#include "controls/ZqFindReplace.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"

#include "tests/app/main_window_fixture.h"
#include "tests/platform/print/print_test_support.h"

using namespace main_window_test;

namespace {

QAction* MenuItem(TZqMiniEd& w, const char* name) {
  return w.MainMenu1->findChild<QAction*>(QString::fromUtf8(name));
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The selection as RTF.
std::string Rtf(TZqRichText& editor) { return Utf8Encode(editor.SaveToString(u"RTF", true)); }

class MainWindowDesktop : public MainWindow {
protected:
  void TearDown() override {
    SetFileDialogResponder(nullptr);
    SetMessageBoxResponder(nullptr);
    MainWindow::TearDown();
  }

  // A key with Ctrl pressed in the upper editor.
  void Ctrl(Qt::Key key) {
    // The window's keys work while it is the active window (a dialog may
    // have been).
    Window->Widget()->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window->Widget()->window()));
    Window->ZqRichText1->SetFocus();
    PumpMainWindow();
    QTest::keyClick(Window->ZqRichText1->Widget(), key, Qt::ControlModifier);
    PumpMainWindow();
  }

  // The texts of the boxes shown while a step runs (each answered No).
  std::vector<std::string> BoxesOf(const std::function<void()>& step) {
    std::vector<std::string> told;
    SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
      told.push_back(Utf8Encode(request.Text));
      return IDNO;
    });
    step();
    PumpMainWindow();
    SetMessageBoxResponder(nullptr);
    return told;
  }

  TScratchFolder Folder;
};

}  // namespace

// The file items show the keys every desktop program gives them; the Demo
// item keeps its Ctrl+T.
TEST_F(MainWindowDesktop, FileItemsShowTheirKeys) {
  const struct {
    const char* item;
    const char* keys;
  } cases[] = {{"New1", "Ctrl+N"},   {"Load1", "Ctrl+O"},  {"Save1", "Ctrl+S"},
               {"Print1", "Ctrl+P"}, {"Close1", "Ctrl+Q"},
               {"SaveLoadDOCXtofromMemorystream1", "Ctrl+T"}};
  for (const auto& c : cases) {
    QAction* action = MenuItem(*Window, c.item);
    ASSERT_NE(action, nullptr) << c.item;
    EXPECT_EQ(action->shortcut().toString(), QString(c.keys)) << c.item;
  }
}

// Ctrl+B, I, U switch the character styles of the selection on and off,
// Ctrl+E, R, J, L align the paragraph; the editor's own Ctrl+Z still undoes.
TEST_F(MainWindowDesktop, FormatKeysReachTheFocusedEditor) {
  TZqMiniEd& w = *Window;
  w.ZqRichText1->Clear();
  w.ZqRichText1->CheckHasBody();
  TypeInto(*w.ZqRichText1, "plain words");
  w.ZqRichText1->SetSelPosLen(0, 5, false);
  const struct {
    Qt::Key key;
    const char* on;  // RTF the key adds
  } styles[] = {{Qt::Key_B, "\\b"}, {Qt::Key_I, "\\i"}, {Qt::Key_U, "\\ul"}};
  for (const auto& c : styles) {
    SCOPED_TRACE(c.on);
    const std::string marked = std::string(c.on) + " plain";
    ASSERT_EQ(Rtf(*w.ZqRichText1).find(marked), std::string::npos);
    Ctrl(c.key);
    EXPECT_NE(Rtf(*w.ZqRichText1).find(marked), std::string::npos) << Rtf(*w.ZqRichText1);
    Ctrl(c.key);
    EXPECT_EQ(Rtf(*w.ZqRichText1).find(marked), std::string::npos) << Rtf(*w.ZqRichText1);
  }
  const struct {
    Qt::Key key;
    const char* alignment;  // "" for left
  } alignments[] = {{Qt::Key_E, "\\qc"}, {Qt::Key_R, "\\qr"}, {Qt::Key_J, "\\qj"}, {Qt::Key_L, ""}};
  for (const auto& c : alignments) {
    SCOPED_TRACE(c.alignment);
    Ctrl(c.key);
    const std::string rtf = Rtf(*w.ZqRichText1);
    for (const char* other : {"\\qc", "\\qr", "\\qj"}) {
      EXPECT_EQ(rtf.find(other) != std::string::npos, std::string(other) == c.alignment) << rtf;
    }
  }
  Ctrl(Qt::Key_B);
  ASSERT_NE(Rtf(*w.ZqRichText1).find("\\b plain"), std::string::npos);
  Ctrl(Qt::Key_Z);
  EXPECT_EQ(Rtf(*w.ZqRichText1).find("\\b plain"), std::string::npos);
  EXPECT_NE(Utf8Encode(w.ZqRichText1->GetTextFast()).find("plain words"), std::string::npos);
}

// Ctrl+F and Ctrl+H open the find and replace dialog for the editor;
// Ctrl+O, Ctrl+S, Ctrl+N and Ctrl+Q run the File items (Ctrl+P is the
// Print item's key, shown above).
TEST_F(MainWindowDesktop, CommandKeysRunTheirCommands) {
  TZqMiniEd& w = *Window;
  for (Qt::Key key : {Qt::Key_F, Qt::Key_H}) {
    Ctrl(key);
    TZqFindReplace* form = w.ZqSearchReplaceDlg1->dia();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(w.ZqSearchReplaceDlg1->LastEditor(), w.ZqRichText1);
    w.ZqSearchReplaceDlg1->Close();
    PumpMainWindow();
  }

  const std::filesystem::path file = Folder.Path() + "/keys.rtf";
  WriteFile(file, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard opened by key\\par}");
  int dialogs = 0;
  SetFileDialogResponder([&](const TFileDialogRequest&, UnicodeString& name, int&) {
    ++dialogs;
    name = file.u16string();
    return true;
  });
  Ctrl(Qt::Key_O);
  EXPECT_EQ(dialogs, 1);
  EXPECT_NE(Utf8Encode(w.ZqRichText1->GetTextFast()).find("opened by key"), std::string::npos);
  TypeInto(*w.ZqRichText1, "Kestrel ");
  Ctrl(Qt::Key_S);
  std::ifstream in(file, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("Kestrel"), std::string::npos);
  EXPECT_FALSE(w.ZqRichText1->Modified());

  TypeInto(*w.ZqRichText1, "Osprey");
  const std::vector<std::string> asked = BoxesOf([&] { Ctrl(Qt::Key_N); });
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(Utf8Encode(w.ZqRichText1->GetTextFast()).find("Osprey"), std::string::npos);

  ASSERT_TRUE(w.Widget()->isVisible());
  BoxesOf([&] { Ctrl(Qt::Key_Q); });
  EXPECT_FALSE(w.Widget()->isVisible());
}

// A file named to the window opens as File > Load opens it: its text
// shows and it is the file a save writes.
TEST_F(MainWindowDesktop, ANamedFileOpensAsLoadOpensIt) {
  TZqMiniEd& w = *Window;
  const std::filesystem::path docx =
      std::filesystem::path(ZQ_TEST_DATA_DIR) / "docx/peers/sample.docx";
  EXPECT_TRUE(BoxesOf([&] { EXPECT_TRUE(w.LoadFile(docx.u16string())); }).empty());
  EXPECT_NE(Utf8Encode(w.ZqRichText1->GetTextFast()).find("Quarterly Field Notes"),
            std::string::npos);
  EXPECT_NE(Utf8Encode(w.ZqRichText2->GetTextFast()).find("Quarterly Field Notes"),
            std::string::npos);
  EXPECT_EQ(w.ZqRichText1->LastFileName(), docx.u16string());
  EXPECT_FALSE(w.ZqRichText1->Modified());
}

// A file that cannot be opened is told in plain words, in the user's
// language where the language data has the text, with the technical
// reason on a second line; the text shown stays.
TEST_F(MainWindowDesktop, AFileThatCannotBeOpenedIsToldInPlainWords) {
  TZqMiniEd& w = *Window;
  const std::string before = Utf8Encode(w.ZqRichText1->GetTextFast());
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string bytes;  // none: the file is missing
    const char* english;
    const char* german;
  } cases[] = {
      {"letter.odt", "PK\x03\x04\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                     "mimetypeapplication/vnd.oasis.opendocument.text"s,
       "It is a file in the OpenDocument text format, which this program does not read.",
       "Sie ist im Format OpenDocument text, das dieses Programm nicht liest."},
      {"report.pdf", "%PDF-1.7\n%\xB5\xB5\n1 0 obj\n<</Type/Catalog>>\nendobj\n",
       "It is a file in the PDF format, which this program does not read.",
       "Sie ist im Format PDF, das dieses Programm nicht liest."},
      {"broken.docx", "PK\x03\x04 this is no archive", "It is damaged or incomplete.",
       "Sie ist besch\xC3\xA4" "digt oder unvollst\xC3\xA4ndig."},
      {"blank.docx", "", "It is empty.", "Sie ist leer."},
      {"missing.docx", "\x01", "It does not exist or cannot be read.",
       "Sie ist nicht vorhanden oder nicht lesbar."},
  };
  for (const char* language : {"EN1", "DE1"}) {
    QAction* item = MenuItem(w, language);
    ASSERT_NE(item, nullptr);
    item->trigger();
    PumpMainWindow();
    const bool german = std::string(language) == "DE1";
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const std::filesystem::path file = Folder.Path() + "/" + c.name;
      if (c.bytes != "\x01") WriteFile(file, c.bytes);
      const std::vector<std::string> told =
          BoxesOf([&] { EXPECT_FALSE(w.LoadFile(file.u16string())); });
      ASSERT_EQ(told.size(), 1u);
      const std::string& text = told.front();
      const std::string first = text.substr(0, text.find('\n'));
      const std::string opened = german ? "Die Datei \"" + std::string(c.name) +
                                              "\" konnte nicht ge\xC3\xB6" "ffnet werden. "
                                        : "The file \"" + std::string(c.name) +
                                              "\" could not be opened. ";
      EXPECT_EQ(first, opened + (german ? c.german : c.english));
      // The technical reason follows on its own line.
      EXPECT_NE(text.find('\n'), std::string::npos) << text;
      EXPECT_EQ(Utf8Encode(w.ZqRichText1->GetTextFast()), before);
    }
  }
}

// A file read whole whose pages cannot be laid out is refused as one that
// cannot be read: the box says in words what failed, and the window keeps
// its text, file name, formats and modified mark, so that File > Save
// (Ctrl+S) writes the file shown before, or asks for a name, and never
// writes the refused file.
TEST_F(MainWindowDesktop, AFileThatCannotBeLaidOutLeavesTheWindowAsItWas) {
  TZqMiniEd& w = *Window;
  TZqRichText& editor = *w.ZqRichText1;
  const std::filesystem::path refused = Folder.Path() + "/no-room.rtf";
  std::filesystem::copy_file(std::filesystem::path(ZQ_TEST_DATA_DIR) / "app/no-room.rtf", refused);
  auto bytesOf = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string refusedBytes = bytesOf(refused);
  const std::filesystem::path shown = Folder.Path() + "/shown.rtf";
  WriteFile(shown, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Shown text\\par}");
  int dialogs = 0;
  SetFileDialogResponder([&](const TFileDialogRequest&, UnicodeString&, int&) {
    ++dialogs;
    return false;
  });
  // The start text (no file, unchanged), then a file typed into and kept
  // through the question before the load (answered No).
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "a changed file" : "the start text");
    if (named) {
      // The letter typed into the start text is dropped.
      BoxesOf([&] { ASSERT_TRUE(w.LoadFile(shown.u16string())); });
      TypeInto(editor, "Kestrel ");
    }
    const UnicodeString name = editor.LastFileName();
    const bool modified = editor.Modified();
    const UnicodeString title = w.Caption();
    const UnicodeString text = editor.GetTextFast();
    const UnicodeString loadFormat = editor.TextLoadFormat();
    const UnicodeString saveFormat = editor.TextSaveFormat();
    ASSERT_EQ(modified, named);

    const std::vector<std::string> told =
        BoxesOf([&] { EXPECT_FALSE(w.LoadFile(refused.u16string())); });
    ASSERT_EQ(told.size(), named ? 2u : 1u);
    EXPECT_EQ(told.back(),
              "The file \"no-room.rtf\" could not be opened. It was read, but its pages could not "
              "be laid out: some of its content fits on no page.");
    EXPECT_EQ(Utf8Encode(editor.LastFileName()), Utf8Encode(name));
    EXPECT_EQ(editor.Modified(), modified);
    EXPECT_EQ(Utf8Encode(w.Caption()), Utf8Encode(title));
    EXPECT_EQ(Utf8Encode(editor.GetTextFast()), Utf8Encode(text));
    EXPECT_EQ(Utf8Encode(editor.TextLoadFormat()), Utf8Encode(loadFormat));
    EXPECT_EQ(Utf8Encode(editor.TextSaveFormat()), Utf8Encode(saveFormat));

    TypeInto(editor, "x");
    dialogs = 0;
    Ctrl(Qt::Key_S);
    EXPECT_EQ(bytesOf(refused), refusedBytes);
    if (named) {
      EXPECT_EQ(dialogs, 0);
      EXPECT_NE(bytesOf(shown).find("Kestrel"), std::string::npos);
    } else {
      // The start text has no file: Save asks for one (cancelled here).
      EXPECT_EQ(dialogs, 1);
    }
  }
}

// A web page whose style sheet makes a style too high for the style
// strip's small sample page opens: the strip shows that style's page and
// the text lays out as it does outside the window.
TEST_F(MainWindowDesktop, AStyleTooHighForItsSamplePageStillOpens) {
  TZqMiniEd& w = *Window;
  const std::filesystem::path page =
      std::filesystem::path(ZQ_TEST_DATA_DIR) / "app/thick-style-borders.html";
  EXPECT_TRUE(BoxesOf([&] { EXPECT_TRUE(w.LoadFile(page.u16string())); }).empty());
  EXPECT_EQ(w.ZqRichText1->LastFileName(), page.u16string());
  EXPECT_NE(Utf8Encode(w.ZqRichText1->GetTextFast()).find("thick borders"), std::string::npos);
  EXPECT_EQ(w.ZqRichText1->CountPages(), 1);
  // The strip: the no-style page and one page for every paragraph style.
  TZqRTFStyleCollection* styles = w.ZqRichText1->RTFData()->RTFProps()->ParStyles();
  int32_t parStyles = 0;
  bool thick = false;
  for (int32_t i = 0; i < styles->Count(); ++i) {
    if (styles->Items(i)->Kind() != zqIsParStyle) continue;
    ++parStyles;
    thick = thick || styles->Items(i)->Name() == u".prop-bar";
  }
  EXPECT_TRUE(thick);
  EXPECT_EQ(w.ZqStyleScroller1->Memo()->PaintPageCount(), parStyles + 1);
}

// A layout that fails while the user works (the paper made lower than a
// line) is told in words, without the layout's number.
TEST_F(MainWindowDesktop, ALayoutThatFailsLaterIsToldInWords) {
  TZqMiniEd& w = *Window;
  TTextHeader& page = w.ZqRichText1->RTFData()->Header();
  page.SetTopMargin(0);
  page.SetBottomMargin(0);
  page.SetPageHeight(240);
  const std::vector<std::string> told = BoxesOf([&] {
    w.ZqRichText1->DelayedReformat();
    PumpMainWindow();
  });
  ASSERT_FALSE(told.empty());
  for (const std::string& text : told) {
    EXPECT_EQ(text, "The pages could not be laid out: some of the text fits on no page.");
  }
}
