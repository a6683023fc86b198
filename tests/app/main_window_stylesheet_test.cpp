// The style sheet of a file saved from the main window: each style is
// written as it is, wherever the caret stands when the user saves, and the
// paragraphs name the entries the sheet defines.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/MiniUnit1.h"
#include "platform/qt/file_dialogs.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFStyleCollection.h"

#include "tests/app/main_window_fixture.h"
#include "tests/platform/print/print_test_support.h"

using namespace main_window_test;

namespace {

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The written style sheet: each entry's words by its name, and the names
// by number.
struct TSheet {
  std::map<std::string, std::string> Words;
  std::map<int32_t, std::string> Names;
};

TSheet SheetOf(const std::string& rtf) {
  TSheet sheet;
  const size_t start = rtf.find("{\\stylesheet");
  if (start == std::string::npos) return sheet;
  const std::string text = rtf.substr(start, rtf.find("}}", start) - start + 1);
  static const std::regex entry(R"(\{\\s(\d+)([^ ]*) ([^;]*);\})");
  for (std::sregex_iterator it(text.begin(), text.end(), entry), last; it != last; ++it) {
    sheet.Words[(*it)[3]] = (*it)[2];
    sheet.Names[std::stoi((*it)[1])] = (*it)[3];
  }
  return sheet;
}

// The style numbers the paragraphs of the body name, in text order.
std::vector<int32_t> ParagraphStyleNumbers(const std::string& rtf) {
  std::vector<int32_t> numbers;
  const size_t sheet = rtf.find("{\\stylesheet");
  const std::string body = rtf.substr(rtf.find("}}", sheet == std::string::npos ? 0 : sheet));
  static const std::regex word(R"(\\s(\d+))");
  for (std::sregex_iterator it(body.begin(), body.end(), word), last; it != last; ++it) {
    numbers.push_back(std::stoi((*it)[1]));
  }
  return numbers;
}

class MainWindowStyleSheet : public MainWindow {
protected:
  void TearDown() override {
    SetFileDialogResponder(nullptr);
    MainWindow::TearDown();
  }

  // File > Load of the file, picked in its dialog.
  void Load(const std::filesystem::path& file) {
    SetFileDialogResponder([file](const TFileDialogRequest&, UnicodeString& name, int&) {
      name = file.u16string();
      return true;
    });
    QAction* load = Window->MainMenu1->findChild<QAction*>(QStringLiteral("Load1"));
    ASSERT_NE(load, nullptr);
    load->trigger();
    PumpMainWindow();
    SetFileDialogResponder(nullptr);
  }

  void CtrlS() {
    Window->Widget()->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window->Widget()->window()));
    Window->ZqRichText1->SetFocus();
    PumpMainWindow();
    QTest::keyClick(Window->ZqRichText1->Widget(), Qt::Key_S, Qt::ControlModifier);
    PumpMainWindow();
  }

  // The style name of each paragraph of the upper editor's body.
  std::vector<std::string> ParagraphStyles() {
    std::vector<std::string> names;
    TZqRichText& editor = *Window->ZqRichText1;
    for (TParagraph* p = editor.BodyText()->FirstPar(); p != nullptr; p = p->Next()) {
      names.push_back(Utf8Encode(editor.ParStyles()->GetStyleName(p->BaseStyleNr())));
    }
    return names;
  }

  TScratchFolder Folder;
};

}  // namespace

// A 16 pt bold heading over an 11 pt paragraph of the "Normal" entry: a
// word typed with the caret in either, then Ctrl+S. The sheet's Normal
// entry is the same both times, at the size the document shows it in, and
// a reload gives each paragraph its style again.
TEST_F(MainWindowStyleSheet, SavedStylesDoNotFollowTheCaret) {
  const struct {
    const char* Where;
    int32_t Caret;  // a position in the heading's text or the paragraph's
  } cases[] = {{"heading", 3}, {"paragraph", 25}};
  std::vector<std::string> normals;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    const std::filesystem::path file = Folder.Path() + "/" + c.Where + ".rtf";
    std::filesystem::copy_file(std::filesystem::path(ZQ_TEST_DATA_DIR) / "app/heading-replace.rtf",
                               file);
    Load(file);
    const std::vector<std::string> loaded = ParagraphStyles();
    ASSERT_GE(loaded.size(), 2u);
    ASSERT_EQ(loaded[0], "Heading 1");
    Window->ZqRichText1->SetSelStart(c.Caret);
    PumpMainWindow();
    TypeInto(*Window->ZqRichText1, "Tern ");
    CtrlS();
    ASSERT_FALSE(Window->ZqRichText1->Modified());
    const std::string rtf = ReadFile(file);
    ASSERT_NE(rtf.find("Tern"), std::string::npos) << rtf;

    const TSheet sheet = SheetOf(rtf);
    ASSERT_EQ(sheet.Words.count("Normal"), 1u) << rtf;
    ASSERT_EQ(sheet.Words.count("Heading 1"), 1u) << rtf;
    const std::string& normal = sheet.Words.at("Normal");
    EXPECT_NE(normal.find("\\fs22"), std::string::npos) << rtf;
    EXPECT_EQ(normal.find("\\b"), std::string::npos) << rtf;
    normals.push_back(normal);
    const std::string& heading = sheet.Words.at("Heading 1");
    EXPECT_NE(heading.find("\\fs32"), std::string::npos) << rtf;
    EXPECT_NE(heading.find("\\b"), std::string::npos) << rtf;

    // Each paragraph names an entry of the sheet: the heading its own, the
    // paragraph without a style "\s0", the Normal entry as in the file.
    const std::vector<int32_t> named = ParagraphStyleNumbers(rtf);
    ASSERT_EQ(named.size(), 2u) << rtf;
    auto entry = [&](int32_t number) {
      const auto found = sheet.Names.find(number);
      return found != sheet.Names.end() ? found->second : "(no entry " + std::to_string(number) + ")";
    };
    EXPECT_EQ(entry(named[0]), "Heading 1") << rtf;
    EXPECT_EQ(entry(named[1]), "Normal") << rtf;

    Load(file);
    EXPECT_EQ(ParagraphStyles(), loaded) << rtf;
  }
  ASSERT_EQ(normals.size(), 2u);
  EXPECT_EQ(normals[0], normals[1]);
}
