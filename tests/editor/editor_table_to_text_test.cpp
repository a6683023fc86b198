// Tables turned into paragraphs of text, and the laid-out width of cells in
// twips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "tests/editor/editor_table_fixture.h"

using namespace editor_table_fixture;

namespace editor_table_to_text {

using Texts_t = std::vector<std::string>;

// Turns tables into paragraphs of text in the different separator modes and compares the
// paragraphs that remain. Texts collects the top level of the document, and Tabs makes tab
// characters visible for the comparison. Widths and line counts of cells are read before the
// conversion, because the cells are gone afterwards. The last test checks how a laid-out width in
// pixels becomes twips, the unit in which tab stops are compared with cell edges.
class TableToText : public TableTest {
protected:
  // The texts of the top-level paragraphs.
  Texts_t Texts() {
    Texts_t texts;
    for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->NextPar()) {
      // A table left over shows up as a word of its own, so a missed conversion cannot look like
      // an empty paragraph.
      texts.push_back(p->ParagraphType() == zqIsTable ? "<table>" : Text(p));
    }
    return texts;
  }
  // Tabs shown as ">".
  static std::string Tabs(std::string s) {
    for (char& c : s) {
      if (c == '\t') c = '>';
    }
    return s;
  }
};

TEST_F(TableToText, EachSeparatorMode) {
  struct Case {
    const char* name;
    TZqConversionMode mode;
    const char16_t* other;
    Texts_t texts;
  };
  // The separator follows the last cell too: a1 and b1 give "a1;b1;". The text in the third field
  // counts only for zqconOther, and if it is empty the cells run together as "a1b1".
  const Case cases[] = {
      {"semicolons", zqconDotComa, u"", {"before", "a1;b1;", "a2;b2;", "after"}},
      {"tabs", zqconTabs, u"", {"before", "a1>b1>", "a2>b2>", "after"}},
      {"other text", zqconOther, u" | ", {"before", "a1 | b1 | ", "a2 | b2 | ", "after"}},
      {"empty other text", zqconOther, u"", {"before", "a1b1", "a2b2", "after"}},
      // After a row whose last cell holds text one empty paragraph stays.
      {"paragraphs", zqconParagraphs, u"", {"before", "a1", "b1", "", "a2", "b2", "", "after"}},
      {"one line per paragraph", zqconTabsMultiline, u"", {"before", "a1>b1>", "a2>b2>", "after"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(Row({"a1", "b1"}) + Row({"a2", "b2"}));
    // The cursor starts in the last cell, so its arrival in the paragraph right after "before" is
    // a real move.
    At(Cell(1, 1), 1);
    ASSERT_TRUE(editor.ConvertTableToText(c.mode, c.other));
    Texts_t texts = Texts();
    for (std::string& t : texts) t = Tabs(t);
    EXPECT_EQ(texts, c.texts);
    ASSERT_NE(cursor->active_paragraph, nullptr);
    EXPECT_EQ(cursor->active_paragraph, block->FirstPar()->NextPar())
        << "the cursor goes to the first paragraph of the text made";
  }
  At(block->FirstPar());
  EXPECT_FALSE(editor.ConvertTableToText(zqconTabs, u""));
}

TEST_F(TableToText, TabStopsStandAtTheLeftEdgesOfTheCells) {
  Open(Row({"a1", "b1", "c1"}, 2000));
  // The widths add up to the left edges: x1 is where the second cell starts and x2 where the third
  // does. The first cell starts at the edge of the text and needs no stop, so three cells give
  // two.
  const int32_t x1 = Cell(0, 0)->IsWidthTw();
  const int32_t x2 = x1 + Cell(0, 1)->IsWidthTw();
  ASSERT_GT(x1, 0);
  At(Cell(0, 0));
  ASSERT_TRUE(editor.ConvertTableToText(zqconTabs, u""));
  TParagraph* line = block->FirstPar()->NextPar();
  ASSERT_EQ(line->TabstopCount(), 2);
  // TabstopFind gives an index of 0 or more if a stop stands at that place.
  EXPECT_GE(line->TabstopFind(x1), 0);
  EXPECT_GE(line->TabstopFind(x2), 0);

  Open(Row({"a1", "b1", "c1"}, 2000));
  At(Cell(0, 0));
  ASSERT_TRUE(editor.ConvertTableToText(zqconDotComa, u""));
  EXPECT_EQ(block->FirstPar()->NextPar()->TabstopCount(), 0) << "tabs only where tabs separate";
}

TEST_F(TableToText, CellsOfSeveralParagraphs) {
  // a1 has two paragraphs, b1 three.
  const std::string rows =
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a1\\par a1x\\cell b1\\par b1x\\par b1y\\cell\\row\n" +
      Row({"a2", "b2"}, 2000);
  struct Case {
    const char* name;
    TZqConversionMode mode;
    Texts_t texts;
  };
  // With a line for each paragraph the longest cell sets the number of lines: b1 has three, a1
  // only two, so the third line begins with the bare separator, ">b1y>". In the other mode a space
  // joins the paragraphs of a cell, and the row stays one line.
  const Case cases[] = {
      {"one line per paragraph", zqconTabsMultiline,
       {"before", "a1>b1>", "a1x>b1x>", ">b1y>", "a2>b2>", "after"}},
      {"all paragraphs on one line", zqconTabs,
       {"before", "a1 a1x>b1 b1x b1y>", "a2>b2>", "after"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(rows);
    ASSERT_EQ(Grid()[0][1], "b1|b1x|b1y");
    At(Cell(0, 0));
    ASSERT_TRUE(editor.ConvertTableToText(c.mode, u""));
    Texts_t texts = Texts();
    for (std::string& t : texts) t = Tabs(t);
    EXPECT_EQ(texts, c.texts);
  }
}

TEST_F(TableToText, LaidOutLinesBecomeLinesOfText) {
  // A narrow first cell whose text wraps.
  Open("\\trowd\\cellx1200\\cellx4000\\pard\\intbl one two three four five six seven\\cell "
       "x\\cell\\row\n");
  TParagraph* cell = Cell(0, 0);
  // How often the text wraps depends on the font, so the count is taken from the layout. The
  // converted text has that many paragraphs plus "before" and "after".
  const size_t lines = cell->Lines.size();
  ASSERT_GE(lines, 2u) << "the text wraps in the cell";
  At(Cell(0, 1));
  ASSERT_TRUE(editor.ConvertTableToText(zqconTabsMultilineEx, u""));
  Texts_t texts = Texts();
  ASSERT_EQ(texts.size(), lines + 2);
  EXPECT_EQ(Tabs(texts[1]).substr(Tabs(texts[1]).size() - 3), ">x>") << "the other cell on line 1";
  std::string joined;
  // Index 0 is "before", so the lines begin at 1. The part up to the first tab is the first cell's
  // share; the parts are joined with nothing between them, which works only if the spaces at the
  // wraps were kept.
  for (size_t i = 1; i <= lines; ++i) {
    std::string t = texts[i];
    t = t.substr(0, t.find('\t'));
    joined += t;
  }
  EXPECT_EQ(joined, "one two three four five six seven");
}

TEST_F(TableToText, NestedTablesAreConvertedFirst) {
  Open("\\trowd\\cellx3000\\cellx6000\n"
       "\\pard\\intbl\\itap1 a1\\par\n"
       "\\pard\\intbl\\itap2 n1\\nestcell n2\\nestcell\n"
       "{\\*\\nesttableprops\\trowd\\cellx1200\\cellx2400\\nestrow}{\\nonesttables\\par}\n"
       "\\pard\\intbl\\itap1 tail\\cell b1\\cell\\row\n");
  // TableCount is 1 although a table is nested in the first cell: only the top level is counted.
  ASSERT_EQ(TableCount(), 1);
  UndoOn();
  const std::string before = Dump();
  At(Cell(0, 1));
  ASSERT_TRUE(editor.ConvertTableToText(zqconDotComa, u""));
  EXPECT_EQ(TableCount(), 0);
  // The walk uses Next and also looks for rows, because Texts shows only the top level and would
  // not reveal a table or row left deeper in the tree.
  for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
    EXPECT_NE(p->ParagraphType(), zqIsTable);
    EXPECT_NE(p->ParagraphType(), zqIsTableRow);
  }
  // The nested row first becomes "n1;n2;". The outer cell then holds three paragraphs, "a1", that
  // line and "tail", which spaces join before the outer separator and "b1;" follow.
  EXPECT_EQ(Texts(), (Texts_t{"before", "a1 n1;n2; tail;b1;", "after"}));
  editor.Undo();
  EXPECT_EQ(Dump(), before) << "one undo gives the outer and the nested table back";
}

TEST_F(TableToText, OneUndoRestoresTheTable) {
  // The modes leave different numbers of paragraphs: zqconParagraphs makes one for each cell, the
  // other two one for each row here.
  for (TZqConversionMode mode : {zqconDotComa, zqconParagraphs, zqconTabsMultiline}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Open(Row({"a1", "b1"}) + Row({"a2", "b2"}));
    UndoOn();
    const std::string before = Dump();
    At(Cell(1, 0), 1);
    ASSERT_TRUE(editor.ConvertTableToText(mode, u""));
    ASSERT_EQ(TableCount(), 0);
    editor.Undo();
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(TableCount(), 1);
  }
}

TEST_F(TableToText, AllTablesOfTheText) {
  Open(Row({"a1", "b1"}) + "\\pard between\\par\n" + Row({"x", "y"}));
  // Clear resets what Count reports and leaves the text alone, as Texts still finds it below.
  editor.Clear();
  EXPECT_EQ(editor.ConvertTablesToText(zqconDotComa, u""), 2);
  // Pump runs before the count is read, so that a layout put off until after the call is counted
  // as well.
  editor_test::Pump();
  EXPECT_GE(editor.Count(19), 1) << "laid out anew";
  EXPECT_EQ(Texts(), (Texts_t{"before", "a1;b1;", "between", "x;y;", "after"}));

  // No tables: nothing converted, nothing laid out anew.
  editor.Clear();
  EXPECT_EQ(editor.ConvertTablesToText(zqconDotComa, u""), 0);
  editor_test::Pump();
  EXPECT_EQ(editor.Count(19), 0);
}

TEST_F(TableToText, LaidOutWidthInTwips) {
  // One cell two inches wide.
  Open("\\trowd\\cellx2880\\pard\\intbl wide\\cell\\row\n");
  TParagraph* cell = Cell(0, 0);
  ASSERT_GT(cell->IsWidth(), 0);
  const int32_t resolution = block->RTFProps()->XPixelsPerInch();
  ASSERT_GT(resolution, 0);
  // Within the rounding of one pixel.
  EXPECT_LE(std::abs(cell->IsWidthTw() - 2880), 1440 / resolution + 1) << cell->IsWidthTw();
  // Adding half the resolution before the whole-number division rounds to the nearest twip. For 10
  // pixels at 110 per inch, (14400 + 55) / 110 gives 131, where plain division would cut 130.9 to
  // 130.
  EXPECT_EQ(cell->IsWidthTw(), (cell->IsWidth() * 1440 + resolution / 2) / resolution);

  // Never laid out: 0.
  TParagraph fresh(block->RTFProps(), block);
  EXPECT_EQ(fresh.IsWidthTw(), 0);
  // As many pixels as the resolution make one inch, whatever the resolution is.
  fresh.SetIsWidth(resolution);
  EXPECT_EQ(fresh.IsWidthTw(), 1440) << "one inch";
}

}  // namespace editor_table_to_text
