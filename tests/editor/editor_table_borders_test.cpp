// Border flags, widths, colours and shading applied to paragraphs, cells,
// columns, rows, tables and selections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextStyle.h"
#include "tests/editor/editor_table_fixture.h"

using namespace editor_table_fixture;

namespace editor_table_borders {

using Flags_t = std::vector<std::vector<int>>;

// Every test starts from a freshly opened three by three table, changes borders or shading through
// the editor, and compares the codes found in the nine cells with a literal grid, so a change that
// spills into a neighbouring cell fails as well. In the edge bits 1 is left, 2 top, 4 right and 8
// bottom.
class TableBorders : public TableTest {
protected:
  void SetUp() override {
    Open(Row({"a1", "b1", "c1"}) + Row({"a2", "b2", "c2"}) + Row({"a3", "b3", "c3"}));
  }
  // The four edge bits of every cell.
  Flags_t Flags() {
    // Values gives -1 for a cell without the code; the loop turns that into 0, so here a cell with
    // no flags and one with flags of zero look the same.
    Flags_t grid = Values(ZqAT_BorderFlags, 15);
    for (auto& row : grid) {
      for (int& v : row) v = v < 0 ? 0 : v;
    }
    return grid;
  }
  // A code of every cell (-1 where it is not set), masked.
  Flags_t Values(int code, int mask = -1) {
    Flags_t grid;
    for (int r = 0; r < 3; ++r) {
      std::vector<int> row;
      for (int c = 0; c < 3; ++c) {
        int32_t v = 0;
        row.push_back(Cell(r, c)->AGet(code, v) ? (v & mask) : -1);
      }
      grid.push_back(row);
    }
    return grid;
  }
  // The first cell passes false and the later ones true, so the first starts the selection and the
  // rest extend it.
  void SelectCells(std::initializer_list<std::pair<int, int>> cells) {
    bool first = true;
    for (auto [r, c] : cells) {
      cursor->SelectCell(Cell(r, c), !first, false);
      first = false;
    }
  }
};

// Each mode treats its target as one block and gives a cell only the edges on the block's rim. For
// the column, b1 gets left, top and right (1+2+4=7), b2 left and right (1+4=5), b3 left, right and
// bottom (1+4+8=13).
TEST_F(TableBorders, EveryApplyModeOnAThreeByThreeTable) {
  struct Case {
    const char* name;
    TZqParagraphBordApply mode;
    bool selectBlock;  // b2 c2 / b3 c3 selected
    Flags_t flags;
  };
  // Outer gives all four edges, Inner none; the cursor is in b2.
  const Case cases[] = {
      {"cell", zqapCell, false, {{0, 0, 0}, {0, 15, 0}, {0, 0, 0}}},
      {"paragraph", zqapParagraph, false, {{0, 0, 0}, {0, 15, 0}, {0, 0, 0}}},
      {"column", zqapColumn, false, {{0, 7, 0}, {0, 5, 0}, {0, 13, 0}}},
      {"row", zqapRow, false, {{0, 0, 0}, {11, 10, 14}, {0, 0, 0}}},
      {"table", zqapTable, false, {{3, 2, 6}, {1, 0, 4}, {9, 8, 12}}},
      {"first row", zqapRowFirst, false, {{11, 10, 14}, {0, 0, 0}, {0, 0, 0}}},
      {"last row", zqapRowLast, false, {{0, 0, 0}, {0, 0, 0}, {11, 10, 14}}},
      {"odd rows", zqapRowOdd, false, {{11, 10, 14}, {0, 0, 0}, {11, 10, 14}}},
      {"even rows", zqapRowEven, false, {{0, 0, 0}, {11, 10, 14}, {0, 0, 0}}},
      {"selection of cells", zqapSelection, true, {{0, 0, 0}, {0, 3, 6}, {0, 9, 12}}},
      {"no selection", zqapSelection, false, {{0, 0, 0}, {0, 15, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reopening the document drops the borders of the previous case and assigns cursor and block
    // again, so the styles below must be built after it.
    SetUp();
    At(Cell(1, 1), 1);
    // This has to follow At, which hides any selection.
    if (c.selectBlock) SelectCells({{1, 1}, {1, 2}, {2, 1}, {2, 2}});
    TZqTextStyle inner(block->RTFProps());
    TZqTextStyle outer(block->RTFProps());
    outer.ASet(ZqAT_BorderFlags, 15);
    editor.SetBorderProperties(&inner, &outer, c.mode, TZqUpdateBorderProperties{zqSetBorderFlags});
    EXPECT_EQ(Flags(), c.flags);
    // Only a paragraph (or a paragraph standing for no selection) closes
    // a border box.
    const bool boxEnd = c.mode == zqapParagraph || (c.mode == zqapSelection && !c.selectBlock);
    // Flags masks with 15 and so never shows bit 1024, which marks the end of a box; it is checked
    // separately.
    EXPECT_EQ((Cell(1, 1)->AGetDef(ZqAT_BorderFlags, 0) & 1024) != 0, boxEnd);
  }
}

TEST_F(TableBorders, OuterBordersOfTheTableWithACellSelection) {
  At(Cell(1, 1));
  SelectCells({{1, 1}});
  // One cell is selected, yet the table mode decides the reach: all outer cells change, and b2
  // stays at 0.
  editor.SetOuterCellBorders(true, 10, zqapTable);
  EXPECT_EQ(Flags(), (Flags_t{{3, 2, 6}, {1, 0, 4}, {9, 8, 12}}));
  EXPECT_EQ(Values(ZqAT_BorderWidthL), (Flags_t{{10, -1, -1}, {10, -1, -1}, {10, -1, -1}}));
  EXPECT_EQ(Values(ZqAT_BorderWidthT), (Flags_t{{10, 10, 10}, {-1, -1, -1}, {-1, -1, -1}}));
  EXPECT_EQ(Values(ZqAT_BorderWidthR), (Flags_t{{-1, -1, 10}, {-1, -1, 10}, {-1, -1, 10}}));
  EXPECT_EQ(Values(ZqAT_BorderWidthB), (Flags_t{{-1, -1, -1}, {-1, -1, -1}, {10, 10, 10}}));

  // Switched off, the outer edges go and the inner ones stay as they are.
  Cell(1, 1)->ASet(ZqAT_BorderFlags, 2);
  editor.SetOuterCellBorders(false, -1, zqapTable);
  EXPECT_EQ(Flags(), (Flags_t{{0, 0, 0}, {0, 2, 0}, {0, 0, 0}}));
  EXPECT_EQ(Values(ZqAT_BorderWidthL)[0][0], 10) << "a negative width leaves the widths";
}

TEST_F(TableBorders, InnerBordersOfTheTable) {
  At(Cell(0, 0));
  editor.SetInnerCellBorders(true, 20, zqapTable);
  // An inner edge is flagged once, as the left or top of the cell after it. So a1 has 0, b1 has
  // left (1), a2 has top (2) and b2 has both (3).
  EXPECT_EQ(Flags(), (Flags_t{{0, 1, 1}, {2, 3, 3}, {2, 3, 3}}));
  EXPECT_EQ(Values(ZqAT_BorderWidthL), (Flags_t{{-1, 20, 20}, {-1, 20, 20}, {-1, 20, 20}}));
  EXPECT_EQ(Values(ZqAT_BorderWidthT), (Flags_t{{-1, -1, -1}, {20, 20, 20}, {20, 20, 20}}));
  // Right and bottom inside the block take the inner left and top widths.
  EXPECT_EQ(Values(ZqAT_BorderWidthR), (Flags_t{{20, 20, -1}, {20, 20, -1}, {20, 20, -1}}));
  EXPECT_EQ(Values(ZqAT_BorderWidthB), (Flags_t{{20, 20, 20}, {20, 20, 20}, {-1, -1, -1}}));

  // Outer edges the cells have are kept.
  SetUp();
  Cell(0, 0)->ASet(ZqAT_BorderFlags, 15);
  At(Cell(0, 0));
  editor.SetInnerCellBorders(true, -1, zqapTable);
  EXPECT_EQ(Flags()[0][0], 3) << "top and left kept; right and bottom are inner edges";
  EXPECT_EQ(Values(ZqAT_BorderWidthL)[0][1], -1) << "no width given, none set";
}

TEST_F(TableBorders, OuterBordersWithoutACellSelectionSetTheFlagsOfTheBlock) {
  // With only a cursor in b2, the row mode still takes the whole row as its block.
  At(Cell(1, 1));
  editor.SetOuterCellBorders(true, -1, zqapRow);
  EXPECT_EQ(Flags(), (Flags_t{{0, 0, 0}, {11, 10, 14}, {0, 0, 0}}));
  // A cell switched off loses every border code.
  Cell(1, 1)->ASet(ZqAT_BorderWidthB, 40);
  editor.SetOuterCellBorders(false, -1, zqapCell);
  // The default of -1 shows that the code is gone, not merely set to 0.
  EXPECT_EQ(Cell(1, 1)->AGetDef(ZqAT_BorderFlags, -1), -1);
  EXPECT_EQ(Cell(1, 1)->AGetDef(ZqAT_BorderWidthB, -1), -1);
}

TEST_F(TableBorders, ColourAndShadingOfTheTable) {
  At(Cell(1, 1));
  // The table gets a colour of its own first, so that its removal can be seen below.
  TableNr()->ASet(ZqAT_BGColor, 7);
  TZqTextStyle inner(block->RTFProps());
  TZqTextStyle outer(block->RTFProps());
  outer.ASet(ZqAT_BGColor, 5);
  editor.SetBorderProperties(&inner, &outer, zqapTable, TZqUpdateBorderProperties{zqSetParColor});
  // Only the outer style holds a colour, yet b2, which has no outer edge, receives it too.
  EXPECT_EQ(Values(ZqAT_BGColor), (Flags_t{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}));
  EXPECT_EQ(Values(ZqAT_ShadingType), (Flags_t{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(TableNr()->AGetDef(ZqAT_BGColor, -1), -1) << "the table loses its own colour";
  EXPECT_EQ(Flags(), (Flags_t{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}})) << "borders untouched";

  outer.ASet(ZqAT_ShadingValue, 2500);
  editor.SetBorderProperties(&inner, &outer, zqapCell,
                             TZqUpdateBorderProperties{zqSetParColor, zqSetParShading});
  EXPECT_EQ(Cell(1, 1)->AGetDef(ZqAT_ShadingValue, -1), 2500);
}

TEST_F(TableBorders, ATextSelectionClosesTheBoxAtItsLastParagraph) {
  Open("\\pard middle\\par\n" + Row({"a1", "b1", "c1"}));
  TParagraph* before = block->FirstPar();
  TParagraph* after = before->NextPar();
  ASSERT_EQ(Text(after), "middle");
  At(before, 2);
  cursor->SelectToHere(after, 3);
  ASSERT_TRUE(cursor->IsSelected(true));
  // A selection of table cells would be bordered as a block of cells, so the test first makes sure
  // this one is plain text.
  ASSERT_FALSE(cursor->SelectionContents().Contains(zqSelTableCells));
  TZqTextStyle inner(block->RTFProps());
  TZqTextStyle outer(block->RTFProps());
  outer.ASet(ZqAT_BorderFlags, 15);
  // The end bit is planted on the first paragraph to show that the call clears it there and sets
  // it on the last one only.
  before->ASet(ZqAT_BorderFlags, 1024);
  editor.SetBorderProperties(&inner, &outer, zqapSelection,
                             TZqUpdateBorderProperties{zqSetBorderFlags});
  EXPECT_EQ(before->AGetDef(ZqAT_BorderFlags, 0), 15);
  EXPECT_EQ(after->AGetDef(ZqAT_BorderFlags, 0), 15 | 1024);
}

TEST_F(TableBorders, ARefusedChangeChangesNothing) {
  const std::string before = Dump();
  At(Cell(1, 1));
  SelectCells({{1, 1}});
  editor.SetReadonly(true);
  editor.SetOuterCellBorders(true, 10, zqapTable);
  editor.SetInnerCellBorders(true, 10, zqapTable);
  // Dump includes the attributes of every paragraph but not the selection, so selecting the cell
  // after the first dump does not disturb the comparison.
  EXPECT_EQ(Dump(), before);
  editor.SetReadonly(false);
  // The same call now has to change the text, which proves that the read-only state was what held
  // it back.
  editor.SetOuterCellBorders(true, 10, zqapTable);
  EXPECT_NE(Dump(), before);
}

TEST_F(TableBorders, OneUndoGivesTheBordersBack) {
  UndoOn();
  // The flag is set before the dump, so undo must return to this state and not to a table without
  // borders.
  Cell(1, 1)->ASet(ZqAT_BorderFlags, 2);
  const std::string before = Dump();
  At(Cell(1, 1));
  editor.SetOuterCellBorders(true, 10, zqapTable);
  ASSERT_NE(Dump(), before);
  // The command touches eight outer cells, and a single undo step has to cover them all.
  editor.Undo();
  EXPECT_EQ(Dump(), before);
}

}  // namespace editor_table_borders
