// The program's window on the offscreen platform: a file that cannot be
// opened is told in a box, closing with unsaved changes asks first, and a
// wide window shows the page at the desk's left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ZqMiniEdHost.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// Qt's events and the application's own messages wait in separate queues, and handling one can
// fill the other. Three rounds let such chains settle before a test looks at the result.
void PumpApp() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// Reads in binary so that the bytes can be compared exactly. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const char kSample[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\pard Some text\\par}";

// Gives each test its own folder and answers message boxes in place of a user. Every box is
// recorded in Boxes and takes the next entry of Answers, so a test sets its answers before the
// action that asks.
class AppWindow : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zq-app-test-XXXXXX").string();
    // mkdtemp writes the final name into the string it is given, which is why the pattern is a
    // changeable copy.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Folder = pattern;
    FSavedTitle = Application().Title();
    // The tests compare box captions and the standard error prefix with this title.
    Application().SetTitle(u"zqminied");
    SetMessageBoxResponder([this](const TMessageBoxRequest& request) {
      Boxes.push_back(request);
      // A box nobody planned for is answered with OK instead of blocking the run; it still shows
      // up in the count of Boxes.
      if (Answers.empty()) return IDOK;
      const int answer = Answers.front();
      Answers.erase(Answers.begin());
      return answer;
    });
  }
  void TearDown() override {
    // The responder holds a pointer to this fixture and must be gone before the fixture is.
    SetMessageBoxResponder(nullptr);
    Application().SetTitle(FSavedTitle);
    std::error_code ec;
    // With the error code passed in, a folder that cannot be removed does not throw.
    std::filesystem::remove_all(Folder, ec);
  }

  // Replaces a file of the same name. The stream is a temporary that closes at the end of its
  // statement, so the bytes are written out before the path is returned.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = Folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The window on the file, shown, with the keyboard in its editor.
  void ShowOn(TZqMiniEdHost& host, const std::string& path) {
    // A failed ASSERT in here leaves this helper only, and the calling test goes on.
    host.SetBounds(0, 0, 500, 400);
    ASSERT_TRUE(host.Open(Utf8Decode(path))) << Utf8Encode(host.LastError());
    // Opening alone must not show the window; that is left to Show.
    EXPECT_FALSE(host.Widget()->isVisible());
    host.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Widget()));
    host.Editor().SetFocus();
    PumpApp();
  }

  void Type(TZqMiniEdHost& host, const char* text) {
    QTest::keyClicks(host.Editor().Widget(), text);
    PumpApp();
  }

  std::string Folder;
  std::vector<TMessageBoxRequest> Boxes;
  std::vector<int> Answers;

private:
  UnicodeString FSavedTitle;
};

TEST_F(AppWindow, AFileThatCannotBeOpenedIsToldInABoxAndOnStandardError) {
  // A folder with a document's name exists but cannot be read as a file, which differs from the
  // missing path.
  std::filesystem::create_directory(Folder + "/folder.rtf");
  struct TCase {
    const char* Name;
    std::string Path;
  };
  const TCase cases[] = {
      {"missing", Folder + "/missing.rtf"},
      {"a folder", Folder + "/folder.rtf"},
      {"refused by its reader", Write("broken.docx", "this is no package")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one fixture, so boxes of the case before would spoil the count.
    Boxes.clear();
    TZqMiniEdHost host(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host.OpenOrTell(Utf8Decode(c.Path)));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(host.LastError().empty());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, u"zqminied");
    EXPECT_EQ(Boxes[0].Text, host.LastError());
    // The low four bits of the type hold the buttons and the next four the icon, so each is masked
    // out and compared on its own.
    EXPECT_EQ(Boxes[0].Type & 0x0F, static_cast<UINT>(MB_OK));
    EXPECT_EQ(Boxes[0].Type & 0xF0, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(err, "zqminied: " + Utf8Encode(host.LastError()) + "\n");
    // No empty window stands behind the box.
    EXPECT_FALSE(host.HandleAllocated() && host.Widget()->isVisible());
  }
  // A file that opens asks nothing.
  Boxes.clear();
  TZqMiniEdHost host(nullptr);
  EXPECT_TRUE(host.OpenOrTell(Utf8Decode(Write("good.rtf", kSample))));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(AppWindow, ClosingAsksBeforeChangesAreLostAndDoesWhatTheAnswerSays) {
  // Answers also gives the number of boxes expected: the unchanged document must close without
  // one, and "cancel, then yes" must ask twice.
  struct TCase {
    const char* Name;
    bool Type;
    std::vector<int> Answers;
    bool Closes;
    bool Saved;
  };
  const TCase cases[] = {
      {"unchanged", false, {}, true, false},
      {"cancel", true, {IDCANCEL}, false, false},
      {"no", true, {IDNO}, true, false},
      {"yes", true, {IDYES}, true, true},
      {"cancel, then yes", true, {IDCANCEL, IDYES}, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Written anew for each case, because the saving ones change the file.
    const std::string path = Write("doc.rtf", kSample);
    Boxes.clear();
    Answers = c.Answers;
    TZqMiniEdHost host(nullptr);
    ShowOn(host, path);
    EXPECT_FALSE(host.Editor().Modified());
    if (c.Type) Type(host, "Typed");
    // The window manager's close, as often as there are answers.
    bool closed = false;
    // The unchanged case has no answers but still needs one close, hence the minimum of 1. The
    // loop stops as soon as the window has closed.
    for (size_t i = 0; i < std::max<size_t>(c.Answers.size(), 1) && !closed; ++i) {
      closed = host.Widget()->close();
      PumpApp();
    }
    EXPECT_EQ(closed, c.Closes);
    EXPECT_EQ(host.Widget()->isVisible(), !c.Closes);
    ASSERT_EQ(Boxes.size(), c.Answers.size());
    for (const TMessageBoxRequest& box : Boxes) {
      EXPECT_EQ(box.Text, u"Save changed text?");
      EXPECT_EQ(box.Caption, u"zqminied");
      EXPECT_EQ(box.Type & 0x0F, static_cast<UINT>(MB_YESNOCANCEL));
    }
    const std::string after = ReadFile(path);
    EXPECT_EQ(after.find("Typed") != std::string::npos, c.Saved);
    // Without a save the file must be the same byte for byte, not merely lack the typed word.
    if (!c.Saved) {
      EXPECT_EQ(after, kSample);
    }
    // Cancel keeps the text and its changes.
    EXPECT_EQ(host.Editor().Modified(), !c.Closes);
  }
}

TEST_F(AppWindow, ASavedDocumentClosesWithoutAQuestion) {
  const std::string path = Write("doc.rtf", kSample);
  TZqMiniEdHost host(nullptr);
  ShowOn(host, path);
  Type(host, "Typed");
  EXPECT_TRUE(host.Editor().Modified());
  // Saving by keyboard must not ask anything either; the empty Boxes at the end covers both the
  // save and the close.
  QTest::keyClick(host.Editor().Widget(), Qt::Key_S, Qt::ControlModifier);
  PumpApp();
  EXPECT_NE(ReadFile(path).find("Typed"), std::string::npos);
  EXPECT_FALSE(host.Editor().Modified());
  EXPECT_TRUE(host.Widget()->close());
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(AppWindow, ASaveThatFailsOnClosingKeepsTheWindowAndSaysWhy) {
  const std::string path = Write("doc.rtf", kSample);
  TZqMiniEdHost host(nullptr);
  ShowOn(host, path);
  Type(host, "Typed");
  // Where the file was, a folder now stands: it cannot be replaced.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  // The first answer asks for the save, the second dismisses the box that reports its failure.
  Answers = {IDYES, IDOK};
  EXPECT_FALSE(host.Widget()->close());
  PumpApp();
  EXPECT_TRUE(host.Widget()->isVisible());
  EXPECT_TRUE(host.Editor().Modified());
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, u"Save changed text?");
  EXPECT_FALSE(Boxes[1].Text.empty());
  EXPECT_EQ(Boxes[1].Text, host.LastError());
  EXPECT_EQ(Boxes[1].Type & 0xF0, static_cast<UINT>(MB_ICONERROR));
  // No still lets it go, and leaves the folder as it is.
  Answers = {IDNO};
  EXPECT_TRUE(host.Widget()->close());
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace

TEST_F(AppWindow, InAWindowWiderThanThePageThePageStaysAtTheDesksLeft) {
  TZqMiniEdHost host(nullptr);
  ShowOn(host, Write("wide.rtf", kSample));
  // Widened after ShowOn, which sets its own bounds of 500 by 400.
  host.SetBounds(0, 0, 2400, 500);
  PumpApp();
  TZqRTFEnginePaint* engine = host.Editor().Memo();
  ASSERT_NE(engine, nullptr);
  ASSERT_GT(engine->PaintPageCount(), 0);
  // Makes sure the window really became wide; in a narrow one the page's place would prove little.
  EXPECT_GE(engine->WindowWidth(), 2000);
  // Centring is a view option the program's editor does not have: the
  // page keeps the desk's left margin and the rest of the desk lies right.
  EXPECT_FALSE(engine->ViewOptions().Contains(zqCenterPaintPages));
  // The expected margin is the offset scaled to the screen: 720 at a resolution of 96 gives 48.
  EXPECT_EQ(engine->GetPaintPageLeft(0), MulDiv(engine->FXOffset, ZqScreenResolution, 1440));
  // The page's right edge must lie in the left half of the window. A centred page would reach
  // across the middle and fail here.
  EXPECT_LT(engine->GetPaintPageLeft(0) + engine->GetPaintPageWidth(0), engine->WindowWidth() / 2);
  EXPECT_TRUE(host.Widget()->close());
}
