// Closing the main window, through File > Close or the window's frame:
// a modified text is saved, dropped or kept as the user answers, and the
// window stays whenever the text would otherwise be lost.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/MiniUnit1.h"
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

}  // namespace
