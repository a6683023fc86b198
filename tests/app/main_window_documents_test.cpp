// The main window's documents on the offscreen platform: a new text has no
// file and starts from a fresh document's defaults, the title names the
// file shown and marks unsaved changes, and a menu command leaves the
// keyboard with the editor it acted on.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/MiniUnit1.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/rtl/utf.h"
#include "controls/ZqCTRStyleScroller.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

#include "tests/app/main_window_fixture.h"
#include "tests/platform/print/print_test_support.h"

using namespace main_window_test;

namespace {

std::string BytesOfFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

QAction* DocumentsItem(TZqMiniEd& w, const char* name) {
  return w.MainMenu1->findChild<QAction*>(QString::fromUtf8(name));
}

std::string TitleOf(TZqMiniEd& w) { return w.Widget()->windowTitle().toStdString(); }

const char kCaptionAfterName[] = " \xE2\x80\x94 Ostrevo Wordprocessing component with DOCX Support";

class MainWindowDocuments : public MainWindow {
protected:
  void TearDown() override {
    SetFileDialogResponder(nullptr);
    SetMessageBoxResponder(nullptr);
    MainWindow::TearDown();
  }

  // Runs a menu item whose file dialogs answer with the file, or cancel
  // when it is empty; the requests are kept.
  void RunItem(const char* item, const std::filesystem::path& file = {}) {
    SetFileDialogResponder(
        [this, file](const TFileDialogRequest& request, UnicodeString& name, int&) {
          Requests.push_back(request);
          name = file.u16string();
          return !file.empty();
        });
    QAction* action = DocumentsItem(*Window, item);
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
    PumpMainWindow();
    SetFileDialogResponder(nullptr);
  }

  std::filesystem::path WriteSeed(const char* name, const std::string& bytes) {
    const std::filesystem::path file = Folder.Path() + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  TScratchFolder Folder;
  std::vector<TFileDialogRequest> Requests;
};

const char kSeedRtf[] = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard The first file\\par}";

// After File > New the text has no file: Save and Save As ask for a name,
// offering an untitled one in the folder last used, and a cancelled
// dialog writes nothing; the file shown before keeps its bytes until the
// user chooses it.
TEST_F(MainWindowDocuments, SaveAfterNewAsksForANameAndKeepsTheFileShownBefore) {
  TZqMiniEd& w = *Window;
  const std::filesystem::path first = WriteSeed("first.rtf", kSeedRtf);
  const std::string firstBytes = BytesOfFile(first);
  std::vector<UnicodeString> asked;
  SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
    asked.push_back(request.Text);
    return IDNO;
  });
  RunItem("Load1", first);
  ASSERT_EQ(w.ZqRichText1->LastFileName(), first.u16string());
  RunItem("New1");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(w.ZqRichText1->LastFileName(), u"");
  TypeInto(*w.ZqRichText1, "Okapi");

  struct TCase {
    const char* Name;
    std::function<void()> Save;
  };
  const TCase cases[] = {
      {"File > Save", [&] { RunItem("Save1"); }},
      {"File > Save As..", [&] { RunItem("SaveAs1"); }},
      {"the toolbar's Save", [&] {
         SetFileDialogResponder([this](const TFileDialogRequest& request, UnicodeString&, int&) {
           Requests.push_back(request);
           return false;
         });
         w.ZqRichText1->OpenDialog(zqStartSave, UnicodeString());
         SetFileDialogResponder(nullptr);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Requests.clear();
    c.Save();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_TRUE(Requests[0].Save);
    EXPECT_EQ(Requests[0].FileName, u"Untitled.rtf");
    EXPECT_EQ(Requests[0].InitialDir, Utf8Decode(Folder.Path()));
    // The entry of the name offered is chosen: RTF, not the first one.
    EXPECT_EQ(Requests[0].FilterIndex, w.ZqRichText1->FilterIndexForExt(Requests[0].Filter, u"a.rtf"));
    EXPECT_EQ(BytesOfFile(first), firstBytes);
    EXPECT_TRUE(w.ZqRichText1->Modified());
  }
  // The name chosen takes the new text.
  const std::filesystem::path chosen = Folder.Path() + "/second.rtf";
  RunItem("Save1", chosen);
  EXPECT_EQ(BytesOfFile(first), firstBytes);
  EXPECT_NE(BytesOfFile(chosen).find("Okapi"), std::string::npos);
  EXPECT_EQ(w.ZqRichText1->LastFileName(), chosen.u16string());
  EXPECT_FALSE(w.ZqRichText1->Modified());
  EXPECT_TRUE(asked.empty());
}

// The title names the file shown ("Untitled" without one), with a "*"
// before it while the text has unsaved changes, and ends with the
// program's caption.
TEST_F(MainWindowDocuments, TheTitleNamesTheFileAndMarksUnsavedChanges) {
  TZqMiniEd& w = *Window;
  EXPECT_EQ(TitleOf(w), std::string("Untitled") + kCaptionAfterName);
  const std::filesystem::path first = WriteSeed("first.rtf", kSeedRtf);
  RunItem("Load1", first);
  EXPECT_EQ(TitleOf(w), std::string("first.rtf") + kCaptionAfterName);
  TypeInto(*w.ZqRichText1, "x");
  EXPECT_EQ(TitleOf(w), std::string("*first.rtf") + kCaptionAfterName);
  RunItem("Save1");
  EXPECT_EQ(TitleOf(w), std::string("first.rtf") + kCaptionAfterName);
  TypeInto(*w.ZqRichText2, "y");
  EXPECT_EQ(TitleOf(w), std::string("*first.rtf") + kCaptionAfterName);
  SetMessageBoxResponder([](const TMessageBoxRequest&) { return IDNO; });
  RunItem("New1");
  EXPECT_EQ(TitleOf(w), std::string("Untitled") + kCaptionAfterName);
  const std::filesystem::path saved = Folder.Path() + "/saved.rtf";
  TypeInto(*w.ZqRichText1, "z");
  EXPECT_EQ(TitleOf(w), std::string("*Untitled") + kCaptionAfterName);
  RunItem("SaveAs1", saved);
  EXPECT_EQ(TitleOf(w), std::string("saved.rtf") + kCaptionAfterName);
}

// What a text looks like to the user: the styles the strip offers (one
// page each, and one for no style), the pages, and the first body
// paragraph's first character and first line.
struct TDocumentLook {
  std::set<std::string> Styles;
  int32_t StripPages = 0;
  int32_t Pages = 0;
  std::string Font;
  float Size = 0;
  int32_t LineHeight = 0;
  bool operator==(const TDocumentLook&) const = default;
};

void PrintTo(const TDocumentLook& look, std::ostream* out) {
  *out << "styles";
  for (const std::string& style : look.Styles) *out << " [" << style << "]";
  *out << ", " << look.StripPages << " strip pages, " << look.Pages << " pages, font \""
       << look.Font << "\" " << look.Size << ", line " << look.LineHeight;
}

TDocumentLook LookOf(TZqMiniEd& w, TParagraph* par) {
  w.ZqRichText1->ReformatAll(true, true);
  PumpMainWindow();
  TDocumentLook look;
  TZqRTFStyleCollection* styles = w.RTFDataProps->ParStyles();
  for (int32_t i = 0; i < styles->Count(); ++i) {
    if (styles->Items(i)->Kind() == zqIsParStyle) look.Styles.insert(Utf8Encode(styles->Items(i)->Name()));
  }
  look.StripPages = w.ZqStyleScroller1->PageCount();
  look.Pages = w.ZqRichText1->PageCount();
  if (par != nullptr && par->CharCount > 0) {
    if (auto attr = par->GetCharAttrInterface(0)) {
      UnicodeString font;
      if (attr->GetFontName(font)) look.Font = Utf8Encode(font);
      attr->GetFontSize(look.Size);
    }
  }
  if (par != nullptr && par->LineCount() > 0) look.LineHeight = par->LineHeight(0);
  return look;
}

// File > New starts from the defaults a new text has at start, whatever
// the text before had: its styles are gone from the strip, and typed text
// takes neither its font nor its size.
TEST_F(MainWindowDocuments, NewStartsFromTheDefaultsOfTheStart) {
  TZqMiniEd& w = *Window;
  SetMessageBoxResponder([](const TMessageBoxRequest&) { return IDNO; });
  auto newText = [&] {
    RunItem("New1");
    TypeInto(*w.ZqRichText1, "Okapi");
    return LookOf(w, w.RTFData->Body()->FirstPar());
  };
  const TDocumentLook atStart = newText();
  // A file with styles and a font of its own; the cursor stands in its
  // code style (Courier New, 9 points).
  RunItem("Load1", std::string(ZQ_TEST_DATA_DIR) + "/app/other-styles.rtf");
  ASSERT_EQ(LookOf(w, nullptr).Styles.count("Quoted Code"), 1u);
  QTest::keyClick(w.ZqRichText1->Widget(), Qt::Key_Home, Qt::ControlModifier);
  PumpMainWindow();
  const TDocumentLook afterFile = newText();
  EXPECT_EQ(afterFile, atStart);
  EXPECT_EQ(afterFile.Styles.count("Quoted Code"), 0u);
  EXPECT_NE(afterFile.Font, "Courier New");
}

// A loaded file is laid out with its own styles only: after a file with
// other styles, fonts and sizes, the same file shows the same styles,
// pages and body size as when it was loaded first; its body style
// ("Text Body", based on "Normal" and without a size of its own) takes
// the 12 points of its base.
TEST_F(MainWindowDocuments, ALoadedFileShowsOnlyItsOwnStyles) {
  TZqMiniEd& w = *Window;
  const std::string body = std::string(ZQ_TEST_DATA_DIR) + "/app/based-body.rtf";
  auto load = [&](const std::string& file) {
    RunItem("Load1", file);
    return LookOf(w, w.RTFData->Body()->FirstPar()->Next());
  };
  const TDocumentLook first = load(body);
  EXPECT_EQ(first.Styles, (std::set<std::string>{"Normal", "Heading", "Text Body"}));
  EXPECT_EQ(first.StripPages, 4);
  TParagraph* par = w.RTFData->Body()->FirstPar()->Next();
  ASSERT_NE(par, nullptr);
  EXPECT_EQ(Utf8Encode(par->ABaseStyleName()), "Text Body");
  int32_t size = 0;  // hundredths of a point
  EXPECT_TRUE(par->AGetInherited(ZqAT_CharFontSize, size));
  EXPECT_EQ(size, 1200);
  // Another file, its cursor at its end, then the first one again.
  load(std::string(ZQ_TEST_DATA_DIR) + "/app/other-styles.rtf");
  QTest::keyClick(w.ZqRichText1->Widget(), Qt::Key_End, Qt::ControlModifier);
  PumpMainWindow();
  EXPECT_EQ(load(body), first);
}

// After an Insert command the keys go on into the text without a click:
// the editor the command acted on keeps the keyboard.
TEST_F(MainWindowDocuments, TypingGoesOnAfterAnInsertCommand) {
  TZqMiniEd& w = *Window;
  TypeInto(*w.ZqRichText1, "Start");
  for (const char* item : {"InsSectionbreak", "InsFootnote", "InsHorizontalLine"}) {
    SCOPED_TRACE(item);
    // Through the menu bar, as a user chooses it.
    QMenu* insert = w.MainMenu1->findChild<QMenu*>(QStringLiteral("Insert1"));
    ASSERT_NE(insert, nullptr);
    QTest::mouseClick(w.MainMenu1, Qt::LeftButton, Qt::NoModifier,
                      w.MainMenu1->actionGeometry(insert->menuAction()).center());
    PumpMainWindow();
    ASSERT_TRUE(insert->isVisible());
    QTest::mouseClick(insert, Qt::LeftButton, Qt::NoModifier,
                      insert->actionGeometry(DocumentsItem(w, item)).center());
    PumpMainWindow();
    ASSERT_FALSE(insert->isVisible());
    QWidget* keyboard = QApplication::focusWidget();
    ASSERT_EQ(keyboard, w.ZqRichText1->Widget());
    EXPECT_TRUE(w.ZqRichText1->Focused());
    QTest::keyClicks(keyboard, "Yak");
    PumpMainWindow();
    EXPECT_NE(Utf8Encode(w.ZqRichText1->ActivePar()->WideText()).find("Yak"), std::string::npos);
  }
}

}  // namespace
