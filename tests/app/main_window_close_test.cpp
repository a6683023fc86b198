// Closing the main window, through File > Close or the window's frame,
// and loading another file in its place: a modified text is saved,
// dropped or kept as the user answers, and the window and the text stay
// whenever the text would otherwise be lost.
#include <gtest/gtest.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/MiniUnit1.h"
#include "controls/ZqTbar.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"

#include "tests/app/main_window_fixture.h"

using namespace main_window_test;

namespace {

namespace fs = std::filesystem;

std::string ReadClosedFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class MainWindowClose : public MainWindow {
protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("zq-main-window-close-" + std::to_string(getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    SetMessageBoxResponder([this](const TMessageBoxRequest& request) {
      Boxes.push_back(request);
      if (Answers.empty()) return IDCANCEL;
      const int answer = Answers.front();
      Answers.erase(Answers.begin());
      return answer;
    });
    // The save dialog answers with the next file name, or Cancel when
    // there is none (an empty name).
    SetFileDialogResponder(
        [this](const TFileDialogRequest& request, UnicodeString& fileName, int& index) {
          SaveDialogs.push_back(request);
          if (SaveAnswers.empty() || SaveAnswers.front().empty()) {
            if (!SaveAnswers.empty()) SaveAnswers.erase(SaveAnswers.begin());
            return false;
          }
          fileName = Utf8Decode(SaveAnswers.front());
          SaveAnswers.erase(SaveAnswers.begin());
          index = 1;
          return true;
        });
    MainWindow::SetUp();
  }
  void TearDown() override {
    MainWindow::TearDown();
    SetFileDialogResponder(nullptr);
    SetMessageBoxResponder(nullptr);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }

  // File > Close, or the frame's close as a desktop sends it; whether the
  // window went.
  bool Close(bool throughMenu) {
    if (throughMenu) {
      QAction* item = Window->MainMenu1->findChild<QAction*>(QStringLiteral("Close1"));
      EXPECT_NE(item, nullptr);
      if (item == nullptr) return false;
      item->trigger();
    } else {
      Window->Widget()->close();
    }
    PumpMainWindow();
    return !Window->Widget()->isVisible();
  }

  fs::path Folder;
  std::vector<TMessageBoxRequest> Boxes;
  std::vector<int> Answers;
  std::vector<TFileDialogRequest> SaveDialogs;
  std::vector<std::string> SaveAnswers;
};

TEST_F(MainWindowClose, AModifiedTextIsSavedDroppedOrKeptAsAnswered) {
  const std::string saved = (Folder / "saved.rtf").string();
  struct TCase {
    const char* Name;
    bool Type;
    std::vector<int> Answers;         // to the save question, in turn
    std::vector<std::string> SaveAs;  // the save dialog's answers ("" cancels)
    bool Closes;
    bool Saved;
  };
  const TCase cases[] = {
      {"unchanged", false, {}, {}, true, false},
      {"cancel", true, {IDCANCEL}, {}, false, false},
      {"no", true, {IDNO}, {}, true, false},
      {"yes, saved as", true, {IDYES}, {saved}, true, true},
      {"yes, save dialog cancelled", true, {IDYES}, {""}, false, false},
      {"cancel, then yes", true, {IDCANCEL, IDYES}, {saved}, true, true},
  };
  for (bool throughMenu : {true, false}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(throughMenu ? "File > Close, " : "the frame, ") + c.Name);
      MainWindow::TearDown();
      fs::remove(saved);
      Boxes.clear();
      SaveDialogs.clear();
      Answers = c.Answers;
      SaveAnswers = c.SaveAs;
      MainWindow::SetUp();
      ASSERT_FALSE(Window->ZqRichText1->Modified());
      if (c.Type) TypeInto(*Window->ZqRichText2, "Okapi");
      bool closed = false;
      for (size_t i = 0; i < std::max<size_t>(c.Answers.size(), 1) && !closed; ++i) {
        closed = Close(throughMenu);
      }
      EXPECT_EQ(closed, c.Closes);
      // One question for each close, none for an unchanged text.
      ASSERT_EQ(Boxes.size(), c.Answers.size());
      for (const TMessageBoxRequest& box : Boxes) {
        EXPECT_EQ(box.Text, u"Save changed text?");
        EXPECT_EQ(box.Caption, Application().Title());
        EXPECT_EQ(box.Type & 0x0F, static_cast<UINT>(MB_YESNOCANCEL));
      }
      // The start document has no file: Yes asks for one.
      EXPECT_EQ(SaveDialogs.size(), c.SaveAs.size());
      for (const TFileDialogRequest& dialog : SaveDialogs) EXPECT_TRUE(dialog.Save);
      EXPECT_EQ(fs::exists(saved), c.Saved);
      if (c.Saved) {
        EXPECT_NE(ReadClosedFile(saved).find("Okapi"), std::string::npos);
      }
      if (!c.Closes) {
        // The window, the text and its changes stay.
        EXPECT_TRUE(Window->Widget()->isVisible());
        EXPECT_NE(TextOf(*Window->ZqRichText1).find("Okapi"), std::string::npos);
        EXPECT_TRUE(Window->ZqRichText1->Modified());
      }
    }
  }
}

// A text that has a file is saved into it without a dialog; a saved text
// closes without a question.
TEST_F(MainWindowClose, YesSavesIntoTheTextsFileAndASavedTextClosesWithoutAQuestion) {
  const std::string first = (Folder / "first.rtf").string();
  TypeInto(*Window->ZqRichText1, "Okapi");
  SaveAnswers = {first};
  ASSERT_TRUE(Window->ZqRichText1->SaveAs(UnicodeString(), UnicodeString()));
  EXPECT_FALSE(Window->ZqRichText1->Modified());
  TypeInto(*Window->ZqRichText2, "Zebra");
  Answers = {IDYES};
  SaveDialogs.clear();
  EXPECT_TRUE(Close(true));
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(SaveDialogs.empty());
  EXPECT_NE(ReadClosedFile(first).find("Zebra"), std::string::npos);

  MainWindow::TearDown();
  Boxes.clear();
  MainWindow::SetUp();
  TypeInto(*Window->ZqRichText1, "Gnu");
  SaveAnswers = {(Folder / "second.rtf").string()};
  ASSERT_TRUE(Window->ZqRichText1->SaveAs(UnicodeString(), UnicodeString()));
  EXPECT_TRUE(Close(false));
  EXPECT_TRUE(Boxes.empty());
}

// A save that fails keeps the window and the text: nothing is lost.
TEST_F(MainWindowClose, ASaveThatFailsKeepsTheWindowAndTheText) {
  // Where the file would go, a folder stands: it cannot be written.
  const fs::path blocked = Folder / "blocked.rtf";
  fs::create_directories(blocked);
  TypeInto(*Window->ZqRichText1, "Okapi");
  Answers = {IDYES, IDOK};
  SaveAnswers = {blocked.string()};
  EXPECT_FALSE(Close(true));
  EXPECT_TRUE(Window->Widget()->isVisible());
  EXPECT_TRUE(Window->ZqRichText1->Modified());
  EXPECT_NE(TextOf(*Window->ZqRichText1).find("Okapi"), std::string::npos);
  // The question, then a box that tells why.
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, u"Save changed text?");
  EXPECT_FALSE(Boxes[1].Text.empty());
  EXPECT_EQ(Boxes[1].Type & 0xF0, static_cast<UINT>(MB_ICONERROR));
  // No still lets it go, and leaves the folder as it is.
  Answers = {IDNO};
  EXPECT_TRUE(Close(false));
  EXPECT_TRUE(fs::is_directory(blocked));
}

// ---------------------------------------------------- another file loaded

// The roads by which a user replaces the text with another file.
enum class TLoadRoad { Menu, Key, Toolbar, Named };

class MainWindowLoad : public MainWindowClose {
protected:
  void SetUp() override {
    MainWindowClose::SetUp();
    First = Folder / "first.rtf";
    Second = Folder / "second.rtf";
    std::ofstream(First, std::ios::binary) << "{\\rtf1\\ansi\\pard Alpha words\\par}";
    std::ofstream(Second, std::ios::binary) << "{\\rtf1\\ansi\\pard Bravo words\\par}";
    // The open dialog answers with the next name of OpenAnswers ("" or
    // none: Cancel); the save dialog with SaveAnswers as before.
    SetFileDialogResponder(
        [this](const TFileDialogRequest& request, UnicodeString& fileName, int& index) {
          std::vector<std::string>& answers = request.Save ? SaveAnswers : OpenAnswers;
          (request.Save ? SaveDialogs : OpenDialogs).push_back(request);
          if (answers.empty()) return false;
          const std::string answer = answers.front();
          answers.erase(answers.begin());
          if (answer.empty()) return false;
          fileName = Utf8Decode(answer);
          index = 1;
          return true;
        });
  }

  // Loads the second file by the road; the open dialog (where the road
  // has one) answers with it.
  void LoadSecond(TLoadRoad road) {
    TZqMiniEd& w = *Window;
    switch (road) {
      case TLoadRoad::Menu:
        w.MainMenu1->findChild<QAction*>(QStringLiteral("Load1"))->trigger();
        break;
      case TLoadRoad::Key:
        w.Widget()->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.Widget()->window()));
        w.ZqRichText1->SetFocus();
        PumpMainWindow();
        QTest::keyClick(w.ZqRichText1->Widget(), Qt::Key_O, Qt::ControlModifier);
        break;
      case TLoadRoad::Toolbar: {
        TZqSpeedButton* open = w.ZqToolbar1->GetIcon(0, 1024, 3);
        ASSERT_NE(open, nullptr);
        QTest::mouseClick(open->Widget(), Qt::LeftButton, Qt::NoModifier,
                          open->Widget()->rect().center());
        break;
      }
      case TLoadRoad::Named:
        w.LoadFile(Second.u16string());
        break;
    }
    PumpMainWindow();
  }

  std::string Plain() { return Utf8Encode(Window->ZqRichText1->GetTextFast()); }

  fs::path First, Second;
  std::vector<std::string> OpenAnswers;
  std::vector<TFileDialogRequest> OpenDialogs;
};

TEST_F(MainWindowLoad, AModifiedTextIsSavedDroppedOrKeptBeforeAnotherFileIsLoaded) {
  struct TCase {
    const char* Name;
    bool FromFile;  // the first file shown, else the untitled start text
    bool Type;
    std::vector<int> Answers;  // to the save question
    bool OpenDialogAnswered;   // false: the open dialog is cancelled
    std::vector<std::string> SaveAs;
    bool Loaded;
    bool FirstHoldsTyping;
  };
  const TCase cases[] = {
      {"unchanged", true, false, {}, true, {}, true, false},
      {"cancel", true, true, {IDCANCEL}, true, {}, false, false},
      {"no", true, true, {IDNO}, true, {}, true, false},
      {"no, then the open dialog cancelled", true, true, {IDNO}, false, {}, false, false},
      {"yes", true, true, {IDYES}, true, {}, true, true},
      {"yes, the save dialog cancelled", false, true, {IDYES}, true, {""}, false, false},
  };
  const std::pair<TLoadRoad, const char*> roads[] = {{TLoadRoad::Menu, "File > Load"},
                                                     {TLoadRoad::Key, "Ctrl+O"},
                                                     {TLoadRoad::Toolbar, "the toolbar's Open"},
                                                     {TLoadRoad::Named, "a named file"}};
  const std::string firstBytes = ReadClosedFile(First);
  for (const auto& [road, roadName] : roads) {
    for (const TCase& c : cases) {
      // A file named to the window is loaded without a dialog.
      if (road == TLoadRoad::Named && !c.OpenDialogAnswered) continue;
      SCOPED_TRACE(std::string(roadName) + ", " + c.Name);
      MainWindow::TearDown();
      std::ofstream(First, std::ios::binary) << firstBytes;
      Boxes.clear();
      SaveDialogs.clear();
      OpenDialogs.clear();
      Answers = c.Answers;
      SaveAnswers = c.SaveAs;
      OpenAnswers = {c.OpenDialogAnswered ? Second.string() : std::string()};
      MainWindow::SetUp();
      TZqRichText& upper = *Window->ZqRichText1;
      if (c.FromFile) {
        ASSERT_TRUE(Window->LoadFile(First.u16string()));
      }
      const UnicodeString shownFile = upper.LastFileName();
      ASSERT_FALSE(upper.Modified());
      if (c.Type) TypeInto(*Window->ZqRichText2, "Okapi");
      const std::string typed = Plain();

      LoadSecond(road);

      // The question comes first, once, and only for a changed text.
      ASSERT_EQ(Boxes.size(), c.Answers.size());
      for (const TMessageBoxRequest& box : Boxes) EXPECT_EQ(box.Text, u"Save changed text?");
      // The open dialog only after a question answered Yes or No.
      const bool asksForFile =
          road != TLoadRoad::Named && (c.Answers.empty() || c.Answers[0] == IDNO ||
                                       (c.Answers[0] == IDYES && c.SaveAs.empty()));
      EXPECT_EQ(OpenDialogs.size(), asksForFile ? 1u : 0u);
      EXPECT_EQ(SaveDialogs.size(), c.SaveAs.size());
      EXPECT_EQ(ReadClosedFile(First).find("Okapi") != std::string::npos, c.FirstHoldsTyping);
      if (c.Loaded) {
        EXPECT_NE(Plain().find("Bravo"), std::string::npos) << Plain();
        EXPECT_EQ(upper.LastFileName(), Second.u16string());
        EXPECT_FALSE(upper.Modified());
      } else {
        // The text, its file and its changes stay as they were.
        EXPECT_EQ(Plain(), typed);
        EXPECT_EQ(upper.LastFileName(), shownFile);
        EXPECT_EQ(upper.Modified(), c.Type);
        EXPECT_EQ(Window->Caption().rfind(c.Type ? u"*" : u"", 0), 0u);
      }
    }
  }
}

// A file dropped on either pane goes into the text at the drop point: the
// typed text stays.
TEST_F(MainWindowLoad, AFileDroppedOnAPaneKeepsTheTypedText) {
  for (bool lower : {false, true}) {
    SCOPED_TRACE(lower ? "the lower pane" : "the upper pane");
    MainWindow::TearDown();
    Boxes.clear();
    MainWindow::SetUp();
    ASSERT_TRUE(Window->LoadFile(First.u16string()));
    TypeInto(*Window->ZqRichText1, "Okapi");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(Second.string()))});
    QWidget* target = (lower ? Window->ZqRichText2 : Window->ZqRichText1)->Widget();
    const QPointF at(target->width() / 2.0, target->height() / 3.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(target)->event(&enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(target)->event(&drop);
    PumpMainWindow();
    EXPECT_NE(Plain().find("Okapi"), std::string::npos) << Plain();
    EXPECT_NE(Plain().find("Bravo"), std::string::npos) << Plain();
    EXPECT_TRUE(Window->ZqRichText1->Modified());
    EXPECT_EQ(Window->ZqRichText1->LastFileName(), First.u16string());
  }
}

// Demo > Save/Load DOCX to/from Memorystream (Ctrl+T) writes no file: a
// changed text stays marked changed, so that closing still asks, and an
// unchanged one stays unchanged; the file shown stays the text's file.
TEST_F(MainWindowLoad, TheDocxRoundTripThroughMemoryKeepsTheChangedMark) {
  for (bool throughKey : {false, true}) {
    for (bool type : {true, false}) {
      SCOPED_TRACE(std::string(throughKey ? "Ctrl+T" : "the Demo item") +
                   (type ? ", changed" : ", unchanged"));
      MainWindow::TearDown();
      Boxes.clear();
      MainWindow::SetUp();
      TZqMiniEd& w = *Window;
      ASSERT_TRUE(w.LoadFile(First.u16string()));
      if (type) TypeInto(*w.ZqRichText1, "Okapi");
      ASSERT_EQ(w.ZqRichText1->Modified(), type);
      if (throughKey) {
        w.Widget()->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.Widget()->window()));
        w.ZqRichText1->SetFocus();
        PumpMainWindow();
        QTest::keyClick(w.ZqRichText1->Widget(), Qt::Key_T, Qt::ControlModifier);
      } else {
        w.MainMenu1->findChild<QAction*>(QStringLiteral("SaveLoadDOCXtofromMemorystream1"))
            ->trigger();
      }
      PumpMainWindow();
      EXPECT_NE(Plain().find("Alpha words"), std::string::npos) << Plain();
      EXPECT_EQ(Plain().find("Okapi") != std::string::npos, type);
      EXPECT_EQ(w.ZqRichText1->Modified(), type);
      EXPECT_EQ(w.ZqRichText1->LastFileName(), First.u16string());
      EXPECT_EQ(w.Caption().rfind(type ? u"*first.rtf" : u"first.rtf", 0), 0u)
          << Utf8Encode(w.Caption());
      // Closing asks for a changed text; Cancel keeps the window.
      Answers = {IDCANCEL};
      EXPECT_EQ(Close(true), !type);
      EXPECT_EQ(Boxes.size(), type ? 1u : 0u);
    }
  }
}

}  // namespace
