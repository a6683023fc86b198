// Keys and commands of the main window that must agree with their twins:
// Shift+Tab at the start of a list item with Decrease Indent, the
// toolbar's footnote with the menu's.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QTest>

#include <filesystem>
#include <regex>
#include <string>

#include "app/MiniUnit1.h"
#include "controls/ZqTbar.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/editor/ZqCTRRichCodes.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "tests/app/main_window_fixture.h"
#include "tests/platform/print/print_test_support.h"

namespace main_window_editing_test {

using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

class MainWindowEditing : public MainWindow {
protected:
  void SetUp() override {
    MainWindow::SetUp();
    std::filesystem::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/app/real-11/small.rtf",
                               Folder.Path() + "/small.rtf");
    std::filesystem::permissions(Folder.Path() + "/small.rtf",
                                 std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  TZqRichText& Editor() { return *Window->ZqRichText1; }
  void Load() {
    Editor().SetModified(false);  // a text edited before is let go
    ASSERT_TRUE(Window->LoadFile(Utf8Decode(Folder.Path() + "/small.rtf")));
    PumpMainWindow();
    Editor().SetFocus();
    PumpMainWindow();
  }
  // A toolbar button of the command Group and Number, pressed.
  void Button(int32_t Group, int32_t Number) {
    TZqSelNr typ = zqtIconSel;
    Editor().OnToolBarIconSelection(Window->ZqToolbar1, typ, UnicodeString(), Group, Number, 0);
    PumpMainWindow();
  }
  void Menu(const char* Name) {
    QAction* action = Window->MainMenu1->findChild<QAction*>(QString::fromUtf8(Name));
    ASSERT_NE(action, nullptr) << Name;
    action->trigger();
    PumpMainWindow();
  }
  TParagraph* FirstPar() { return Editor().Memo()->Body()->FirstPar(); }
  int32_t LeftIndent() {
    int32_t value = 0;
    FirstPar()->AGetInherited(ZqAT_IndentLeft, value);
    return value;
  }
  std::string FirstText() { return Utf8Encode(FirstPar()->WideText()); }
  std::string SavedRtf() { return Utf8Encode(Editor().AsString()); }

  TScratchFolder Folder;
};

// Shift+Tab at the start of a list item moves it as Decrease Indent
// moves it and types no tab: an item indented a step comes out a step, a
// bullet whose list sets its indent keeps it; what changes nothing marks
// nothing.
TEST_F(MainWindowEditing, ShiftTabAtAListItemsStartTakesItOutAndTypesNothing) {
  auto shiftTab = [this] {
    Editor().SetSelStart(0);
    QTest::keyClick(Editor().Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    PumpMainWindow();
  };
  // An item of a list whose style sets the indent.
  Load();
  Editor().SetSelStart(0);
  Button(ZqCmdGroupNumbering, 1);  // bullets
  const int32_t bulleted = LeftIndent();
  Button(ZqCmdGroupNumbering, 4);  // decrease indent
  ASSERT_EQ(LeftIndent(), bulleted);
  Editor().SetModified(false);
  shiftTab();
  EXPECT_EQ(FirstText(), "Alpha beta gamma.");
  EXPECT_EQ(LeftIndent(), bulleted);
  EXPECT_FALSE(Editor().Modified());

  // An item indented by a paragraph indent of its own.
  Load();
  Editor().SetSelStart(0);
  Button(ZqCmdGroupNumbering, 1);
  Editor().CurrAttr()->SetIndentLeft(bulleted + 720);
  PumpMainWindow();
  Editor().SetSelStart(0);
  Button(ZqCmdGroupNumbering, 4);
  const int32_t outByButton = LeftIndent();
  ASSERT_LT(outByButton, bulleted + 720);
  Editor().CurrAttr()->SetIndentLeft(bulleted + 720);
  PumpMainWindow();
  shiftTab();
  EXPECT_EQ(FirstText(), "Alpha beta gamma.");
  EXPECT_EQ(LeftIndent(), outByButton);
}

// The toolbar's Insert Footnote makes the same note as Insert > Footnote:
// its number in the note raised like the mark in the text.
TEST_F(MainWindowEditing, TheToolbarsFootnoteIsTheMenusFootnote) {
  auto noteOf = [this](auto insert) {
    Load();
    Editor().SetSelStart(5);  // after "Alpha"
    insert();
    QTest::keyClicks(Editor().Widget(), "A note");
    PumpMainWindow();
    const std::string rtf = SavedRtf();
    std::smatch note;
    EXPECT_TRUE(std::regex_search(rtf, note, std::regex(R"(\{\\footnote[^\n]*?A note)")))
        << rtf;
    return note.empty() ? std::string() : note.str();
  };
  const std::string byMenu = noteOf([this] { Menu("InsFootnote"); });
  const std::string byButton = noteOf([this] { Button(ZqCmdGroupInsert, 9); });
  EXPECT_NE(byMenu.find("\\super"), std::string::npos) << byMenu;
  EXPECT_EQ(byButton, byMenu);
}

}  // namespace main_window_editing_test
