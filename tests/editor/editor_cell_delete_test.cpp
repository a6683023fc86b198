// Deleting inside one table cell that holds several paragraphs (a cell where
// Return was pressed): the paragraphs after the cell's first are children of
// the cell, not text after the table. Every way of taking a selection away
// (Delete, a letter typed over it, a cut) must keep the rest of the cell,
// the other cells and the text after the table, and one undo gives the
// loaded document back.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

class EditorCellDelete : public ::testing::Test {
protected:
  void SetUp() override { editor.ShowAndSettle(600, 400); }
  void Load(const std::string& rtf) {
    editor.ClearEx(false, false, false);
    ASSERT_TRUE(LoadRTF(editor, rtf));
    ASSERT_TRUE(editor.CheckHasBody());
    editor.ReformatAll(false, false);
    Pump();
    editor.UndoClear();
  }
  std::string Rtf() { return Utf8Encode(editor.SaveToString(u"RTF", false)); }
  void Key(WORD key, TShiftState shift = {}) {
    editor.KeyDown(key, shift);
    Pump();
  }
  TLoggedEditor editor;
};

enum class TTakeAway { Delete, TypeOver, Cut };

// Everything a save holds of the text, in order, without the RTF around it.
std::string SavedText(const std::string& rtf) {
  std::string text;
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{' || c == '}' || c == '\r' || c == '\n') continue;
    if (c == '\\') {
      // A control word or symbol; \cell, \row and \par become marks.
      size_t j = i + 1;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      const std::string word = rtf.substr(i + 1, j - i - 1);
      while (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j]))))
        ++j;
      if (j < rtf.size() && rtf[j] == ' ') ++j;
      if (word == "cell") text += '|';
      if (word == "row") text += "#";
      if (word == "par") text += '/';
      i = j - 1;
      continue;
    }
    text += c;
  }
  return text;
}

}  // namespace

TEST_F(EditorCellDelete, ASelectionIntoTheCellsNextParagraphKeepsTheRestOfTheTable) {
  const std::string fixture = ReadFile(DataPath("editor/real-12/cell-two-paragraphs.rtf"));
  ASSERT_FALSE(fixture.empty());
  const std::string bare =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
      "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\plain\\fs22 abcd\\par efgh\\cell right\\cell"
      "\\row}";
  struct Case {
    const char* name;
    const std::string* rtf;
    int32_t cellStart;  // position of the cell's "a" (the table and its row count one each)
    TTakeAway how;
  };
  const Case cases[] = {
      {"delete", &fixture, 20, TTakeAway::Delete},
      {"letter typed over", &fixture, 20, TTakeAway::TypeOver},
      {"cut", &fixture, 20, TTakeAway::Cut},
      {"delete, no text around the table", &bare, 2, TTakeAway::Delete},
      {"cut, no text around the table", &bare, 2, TTakeAway::Cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(*c.rtf);
    const std::string before = Rtf();
    const std::string textBefore = SavedText(before);
    // The user's keys: into "abcd", Home, Right, Shift+Down, Shift+Home.
    editor.SetSelPosLen(c.cellStart + 2, 0, false);
    Key(VK_HOME);
    Key(VK_RIGHT);
    Key(VK_DOWN, TShiftState({ssShift}));
    Key(VK_HOME, TShiftState({ssShift}));
    int32_t pos = 0;
    int32_t len = 0;
    editor.GetSelPosLen(pos, len);
    ASSERT_EQ(pos, c.cellStart + 1);
    ASSERT_EQ(len, 4);  // "bcd" and the paragraph end
    switch (c.how) {
      case TTakeAway::Delete: Key(VK_DELETE); break;
      case TTakeAway::TypeOver: editor.Perform(WM_CHAR, u'X', 0); break;
      case TTakeAway::Cut: editor.CutToClipboard(); break;
    }
    Pump();
    const std::string after = SavedText(Rtf());
    const std::string cell = c.how == TTakeAway::TypeOver ? "aXefgh" : "aefgh";
    EXPECT_NE(after.find(cell + "|right|"), std::string::npos) << after;
    if (c.rtf == &fixture) {
      EXPECT_NE(after.find("Before the table./"), std::string::npos) << after;
      EXPECT_NE(after.find("After the table."), std::string::npos) << after;
    }
    EXPECT_EQ(after.find("bcd"), std::string::npos) << after;
    // One undo gives the loaded document back.
    editor.Undo();
    Pump();
    EXPECT_EQ(SavedText(Rtf()), textBefore);
  }
}

TEST_F(EditorCellDelete, EveryRangeFromTheFirstParagraphIntoTheSecondLeavesTheJoinedRest) {
  const std::string fixture = ReadFile(DataPath("editor/real-12/cell-two-paragraphs.rtf"));
  // "abcd" starts at 20 (behind the first paragraph, the table and its
  // row), "efgh" at 25 (the paragraph end counts one).
  for (int32_t from = 0; from <= 4; ++from) {
    for (int32_t to = 0; to <= 4; ++to) {
      SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(to));
      Load(fixture);
      editor.SetSelPosLen(20 + from, 25 + to - (20 + from), false);
      Key(VK_DELETE);
      const std::string expected =
          std::string("abcd").substr(0, static_cast<size_t>(from)) +
          std::string("efgh").substr(static_cast<size_t>(to)) + "|right|";
      const std::string after = SavedText(Rtf());
      EXPECT_NE(after.find(expected), std::string::npos) << after;
      EXPECT_NE(after.find("After the table."), std::string::npos) << after;
    }
  }
}
