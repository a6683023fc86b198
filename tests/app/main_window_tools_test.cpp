// The main window's tools over the text: the toolbar's font boxes follow
// the selected text.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QTest>

#include <string>

#include "app/MiniUnit1.h"
#include "controls/ZqTBCombo.h"
#include "controls/ZqTbar.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/paint/ZqRTFEnginePaint.h"

#include "tests/app/main_window_fixture.h"

using namespace main_window_test;

namespace {

// The font name and size the toolbar's boxes show.
std::pair<std::string, std::string> FontBoxes(TZqMiniEd& w) {
  return {Utf8Encode(Trim(w.ZqToolbar1->GetFontBox()->Text())),
          Utf8Encode(Trim(w.ZqToolbar1->GetSizeBox()->Text()))};
}

// The font name and whole size in points that the character at pos of
// the editor's first paragraph is shown in.
std::pair<std::string, std::string> ShownFont(TZqRichText& editor, int32_t pos) {
  TZqRTFEnginePaint* engine = editor.Memo();
  TParagraph* par = engine->Body()->FirstPar();
  UnicodeString name;
  int32_t size = 0;
  engine->FontAt(par, pos, engine->CharEntryAt(par, pos), name, size);
  return {Utf8Encode(name), std::to_string((size + 50) / 100)};
}

// The font boxes show the font and size the selected text is shown in:
// also in a new document, whose text takes them from the document's
// defaults; a selection of several sizes shows no size.
TEST_F(MainWindow, TheFontBoxesShowTheSelectedTextsFontAndSize) {
  TZqMiniEd& w = *Window;
  TZqRichText& ed = *w.ZqRichText1;
  ed.SetModified(false);
  w.MainMenu1->findChild<QAction*>(QStringLiteral("New1"))->trigger();
  PumpMainWindow();
  TypeInto(ed, "one two three");
  const auto shown = ShownFont(ed, 4);
  ASSERT_FALSE(shown.first.empty());
  ASSERT_NE(shown.second, "0");
  struct TCase {
    const char* Name;
    int32_t Start;
    int32_t Length;
  } const cases[] = {
      {"a word selected", 4, 3},
      {"the whole text selected", 0, 13},
      {"the caret in a word", 5, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ed.SetSelPosLen(c.Start, c.Length, true);
    PumpMainWindow();
    EXPECT_EQ(FontBoxes(w), shown);
  }

  // A loaded text: the selected text's own font and size; over two sizes
  // the size box is empty.
  ed.SetAsString(
      u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f1\\fs28 large\\fs20  small\\par}");
  PumpMainWindow();
  ed.SetFocus();
  ed.SetSelPosLen(0, 5, true);
  PumpMainWindow();
  EXPECT_EQ(FontBoxes(w), ShownFont(ed, 0));
  EXPECT_EQ(FontBoxes(w).second, "14");
  ed.SetSelPosLen(0, 11, true);
  PumpMainWindow();
  EXPECT_EQ(FontBoxes(w), (std::pair<std::string, std::string>{ShownFont(ed, 0).first, ""}));
}

}  // namespace

// Tab in a table's last cell adds a row and goes on in its first cell, in
// both panes; Shift+Tab in the first cell does not leave the table.
TEST_F(MainWindow, TabInTheLastCellAddsARowAndShiftTabStaysInTheTable) {
  TZqMiniEd& w = *Window;
  for (TZqRichText* editor : {w.ZqRichText1, w.ZqRichText2}) {
    SCOPED_TRACE(Utf8Encode(editor->Name()));
    w.ZqRichText1->SetAsString(u"before");
    PumpMainWindow();
    editor->SetFocus();
    PumpMainWindow();
    TZqRTFDataCursor* cursor = editor->Memo()->Cursor();
    ASSERT_TRUE(cursor->MoveTo(editor->Memo()->Body()->FirstPar(), 6));
    TParagraph* first = editor->AddTable(2, 1, true);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsCell());
    TParagraph* table = first->ParentTable();
    ASSERT_NE(table, nullptr);
    PumpMainWindow();
    ASSERT_TRUE(cursor->MoveTo(first, 0));
    QTest::keyClicks(editor->Widget(), "a\tb\tc");
    PumpMainWindow();
    const auto cells = [&] {
      std::vector<std::string> texts;
      for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar())
        for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar())
          texts.push_back(Utf8Encode(cell->WideText()));
      return texts;
    };
    EXPECT_EQ(cells(), (std::vector<std::string>{"a", "b", "c", ""}));
    ASSERT_TRUE(cursor->MoveTo(first, 0));
    QTest::keyClick(editor->Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(editor->Widget(), "z");
    PumpMainWindow();
    EXPECT_EQ(cells(), (std::vector<std::string>{"za", "b", "c", ""}));
    EXPECT_EQ(Utf8Encode(editor->Memo()->Body()->FirstPar()->WideText()), "before");
  }
}
