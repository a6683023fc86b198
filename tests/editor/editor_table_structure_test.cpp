// Rows, columns and cells inserted, deleted, split and combined; tables
// split, joined and deleted; one undo step gives each change back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "tests/editor/editor_table_fixture.h"

using namespace editor_table_fixture;

namespace editor_table_structure {

using Grid_t = std::vector<std::vector<std::string>>;

// Runs the editor's commands on table structure over small tables and compares the cell texts,
// merge flags, borders and cursor place that result. A test loads a new document with Open, sets
// the cursor with At, runs a command and reads the tree back through Grid and Cell. Rows and
// columns shift with the commands, so cells are looked up again by number after a change. Undo
// tests switch recording on, take a Dump, run the command and expect a single Undo to give the
// same Dump. The last test chains many commands and checks that the result is unchanged after
// saving and loading.
class TableStructure : public TableTest {
protected:
  // A 3 x 3 table a1 b1 c1 / a2 b2 c2 / a3 b3 c3.
  void Open3x3() {
    // Rows joined with nothing between them load as one table. A paragraph "before" stands in
    // front of it and a paragraph "after" behind it; block->FirstPar() is "before" and serves the
    // tests as a place outside tables.
    Open(Row({"a1", "b1", "c1"}) + Row({"a2", "b2", "c2"}) + Row({"a3", "b3", "c3"}));
  }
  // Runs a command with undo on, checks it changed the text, and that one
  // undo gives the dump back.
  template <class F>
  void OneUndoRestores(F command) {
    // Callers finish their set-up first: the dump taken here, after it, is the state that the one
    // Undo has to bring back.
    UndoOn();
    const std::string before = Dump();
    // A failed ASSERT_TRUE leaves only this helper, not the calling test, and is allowed here
    // because the helper returns void.
    ASSERT_TRUE(command());
    // Without this check a command that returned true but did nothing would pass the undo
    // comparison.
    EXPECT_NE(Dump(), before);
    EXPECT_FALSE(editor.RTFData()->UndoLocked()) << "recording is on again";
    editor.Undo();
    EXPECT_EQ(Dump(), before);
  }
};

TEST_F(TableStructure, InsertRowBelowAndAboveCopyTheRowWithoutText) {
  Open3x3();
  // The cursor starts in the second column and behind a letter, so arriving in the first cell at
  // position 0 shows that both its column and its position were reset.
  At(Cell(0, 1), 1);
  ASSERT_TRUE(editor.InsertRow());
  EXPECT_EQ(Grid(), (Grid_t{{"a1", "b1", "c1"}, {"", "", ""}, {"a2", "b2", "c2"},
                            {"a3", "b3", "c3"}}));
  EXPECT_EQ(cursor->active_paragraph, Cell(1, 0));
  EXPECT_EQ(cursor->active_posinpar, 0);
  // Inserted gathers the rows that the insert commands report: one entry after this call, two
  // after the next. An entry is the row paragraph, the parent of the cells, not a cell.
  ASSERT_EQ(editor.Inserted.size(), 1u);
  EXPECT_EQ(editor.Inserted[0], Cell(1, 0)->ParentPar());

  // The first insertion pushed the a3 row from index 2 to 3, so this is c3. The blank row then
  // takes index 3 and a3 moves on to 4.
  At(Cell(3, 2));
  ASSERT_TRUE(editor.InsertRowAbove());
  EXPECT_EQ(Grid(), (Grid_t{{"a1", "b1", "c1"}, {"", "", ""}, {"a2", "b2", "c2"}, {"", "", ""},
                            {"a3", "b3", "c3"}}));
  EXPECT_EQ(cursor->active_paragraph, Cell(3, 0));
  EXPECT_EQ(editor.Inserted.size(), 2u);

  // Outside tables nothing happens.
  At(block->FirstPar());
  EXPECT_FALSE(editor.InsertRow());
  EXPECT_FALSE(editor.InsertRowAbove());
  EXPECT_EQ(Grid().size(), 5u);
}

// Both commands copy the cursor's row, and a copied cell keeps its merge flag only if the cell
// below it in the old table is merged too. With the cursor in row 1 the first cell of row 2 is
// merged, so the copy stays merged; with the cursor in row 2 nothing follows, so the flag is
// dropped, for an insertion above just as for one below.
TEST_F(TableStructure, InsertedRowsContinueAVerticalMergeOnlyWhereTheNextRowDoes) {
  struct Case {
    const char* name;
    int row;     // the cursor's row
    bool above;  // InsertRowAbove, else InsertRow
    bool merged; // the new row's first cell keeps the merge flag
  };
  const Case cases[] = {
      {"below the middle row", 1, false, true},
      {"above the middle row", 1, true, true},
      {"below the last row", 2, false, false},
      {"above the last row", 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open3x3();
    // The first column is one vertical merge over all rows; b2 and b3
    // carry a merge flag too, b3 alone.
    Cell(0, 0)->prop.Include(paprRowMergeFirst);
    Cell(1, 0)->prop.Include(paprRowMerge);
    Cell(2, 0)->prop.Include(paprRowMerge);
    // In the second column only b2 gets the flag. From row 1 the copy of b2 would bring it along,
    // but b3 below has none, so it has to be cleared.
    Cell(1, 1)->prop.Include(paprRowMerge);
    At(Cell(c.row, 1));
    ASSERT_TRUE(c.above ? editor.InsertRowAbove() : editor.InsertRow());
    // The newest entry is the row just made, whatever earlier rounds of the loop may have left in
    // the list.
    TParagraph* added = editor.Inserted.back();
    EXPECT_EQ(added->ChildPar()->prop.Contains(paprRowMerge), c.merged);
    // b3 is not merged, so a copy of b2's flag never survives.
    EXPECT_FALSE(added->ChildPar()->NextPar()->prop.Contains(paprRowMerge));
  }
}

TEST_F(TableStructure, InsertRowAndInsertRowAboveUndoInOneStep) {
  Open3x3();
  At(Cell(1, 1));
  OneUndoRestores([&] { return editor.InsertRow(); });
  // InsertRow moved the cursor into its new row and the undo took that row away, so the cursor is
  // placed again before the second command.
  At(Cell(1, 1));
  OneUndoRestores([&] { return editor.InsertRowAbove(); });
}

TEST_F(TableStructure, DeleteRowMovesToTheNeighbourAndCarriesTheBottomBorder) {
  Open3x3();
  At(Cell(1, 2), 1);
  ASSERT_TRUE(editor.DeleteRow());
  EXPECT_EQ(Grid(), (Grid_t{{"a1", "b1", "c1"}, {"a3", "b3", "c3"}}));
  // The a3 row has moved up from index 2 to index 1 and the cursor goes to its first cell,
  // although it stood in the third column.
  EXPECT_EQ(cursor->active_paragraph, Cell(1, 0)) << "the row that followed";

  // The last row with a bottom border at its first cell: the new last row
  // gets a bottom border in every cell.
  Cell(1, 0)->ASet(ZqAT_BorderFlags, 8 | 1);
  // The cursor is in b3, which has no border of its own. The border is found at the first cell of
  // the row, so the column of the cursor does not matter.
  At(Cell(1, 1));
  ASSERT_TRUE(editor.DeleteRow());
  EXPECT_EQ(Grid(), (Grid_t{{"a1", "b1", "c1"}}));
  EXPECT_EQ(cursor->active_paragraph, Cell(0, 0)) << "the row before";
  for (int col = 0; col < 3; ++col) {
    // Only bit 8, the bottom edge, is masked out and checked. One bordered cell in the deleted row
    // is enough to give all three cells of the remaining row the bit.
    EXPECT_EQ(Cell(0, col)->AGetDef(ZqAT_BorderFlags, 0) & 8, 8) << col;
  }
}

TEST_F(TableStructure, DeleteRowWithoutBottomBorderLeavesTheNewLastRowAlone) {
  Open3x3();
  At(Cell(2, 0));
  ASSERT_TRUE(editor.DeleteRow());
  // The counterpart of the test before: the deleted row has no bottom bit, so nothing is carried
  // up and the flags still read as the default 0.
  EXPECT_EQ(Cell(1, 0)->AGetDef(ZqAT_BorderFlags, 0), 0);
}

TEST_F(TableStructure, DeletingTheOnlyRowTakesTheTableAndUndoBringsItBack) {
  Open(Row({"x", "y"}));
  UndoOn();
  const std::string before = Dump();
  At(Cell(0, 1), 1);
  ASSERT_TRUE(editor.DeleteRow());
  EXPECT_EQ(TableCount(), 0);
  ASSERT_EQ(CursorText(), "before");
  // The word "before" has six letters, so position 6 is behind the last one.
  EXPECT_EQ(cursor->active_posinpar, 6) << "at the end of the paragraph before";
  // "after" follows "before" directly, so the table leaves no empty paragraph in its place.
  EXPECT_EQ(Text(block->FirstPar()->NextPar()), "after") << "the text after stays";
  editor.Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(TableStructure, DeleteRowUndoesInOneStep) {
  Open3x3();
  // With this border DeleteRow also writes borders to the row above, so the single undo has to
  // take back those writes as well as the deletion.
  Cell(2, 0)->ASet(ZqAT_BorderFlags, 8);
  At(Cell(2, 1));
  OneUndoRestores([&] { return editor.DeleteRow(); });
  At(block->FirstPar());
  EXPECT_FALSE(editor.DeleteRow());
}

// The deleted column's width goes to the column on its right, or to the one on its left if it was
// the last. With widths 2000, 3000, 5000, deleting column 1 gives 2000 and 3000 + 5000 = 8000;
// deleting column 2 gives the same; deleting column 0 gives 2000 + 3000 = 5000 and 5000.
TEST_F(TableStructure, DeleteColumnGivesItsWidthToTheNeighbour) {
  struct Case {
    const char* name;
    int col;
    int code;
    std::vector<int> widths;  // after the deletion
  };
  const Case cases[] = {
      {"percent, middle column to the right", 1, ZqAT_COLWIDTH_PC, {2000, 8000}},
      {"percent, last column to the left", 2, ZqAT_COLWIDTH_PC, {2000, 8000}},
      {"percent, first column to the right", 0, ZqAT_COLWIDTH_PC, {5000, 5000}},
      {"twips, middle column to the right", 1, ZqAT_COLWIDTH, {1000, 5000}},
      {"twips, last column to the left", 2, ZqAT_COLWIDTH, {1000, 5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open3x3();
    // Percent widths are in hundredths of a percent and add up to 10000; the twip widths 1000,
    // 2000, 3000 add up to 6000.
    const int given[] = {c.code == ZqAT_COLWIDTH_PC ? 2000 : 1000,
                         c.code == ZqAT_COLWIDTH_PC ? 3000 : 2000,
                         c.code == ZqAT_COLWIDTH_PC ? 5000 : 3000};
    // The same widths go into each of the three rows, while the cursor later stands in row 1 only.
    // The checks below then show that the other rows were adjusted too.
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) Cell(row, col)->ASet(c.code, given[col]);
    }
    At(Cell(1, c.col));
    ASSERT_TRUE(editor.DeleteColumn());
    ASSERT_EQ(Grid()[0].size(), 2u);
    for (int row = 0; row < 3; ++row) {
      std::vector<int> widths;
      // A cell that has lost its width reads as -1, which matches no expected value.
      for (int col = 0; col < 2; ++col) widths.push_back(Cell(row, col)->AGetDef(c.code, -1));
      EXPECT_EQ(widths, c.widths) << "row " << row;
      if (c.code == ZqAT_COLWIDTH_PC) {
        EXPECT_EQ(widths[0] + widths[1], 10000) << "the row keeps its total";
      }
    }
    // The rows are compared, not the cells, because the cell the cursor lands in depends on which
    // column was deleted.
    EXPECT_EQ(cursor->active_paragraph->ParentPar(), Cell(1, 0)->ParentPar())
        << "the cursor stays in its row";
    EXPECT_FALSE(cursor->IsSelected());
  }
}

TEST_F(TableStructure, DeleteColumnOfAOneColumnTableTakesTheTable) {
  // Two rows of one cell: without its only column no row would have a cell left, so the whole
  // table goes and the cursor moves to "before".
  Open(Row({"x"}) + Row({"y"}));
  UndoOn();
  const std::string before = Dump();
  At(Cell(1, 0));
  ASSERT_TRUE(editor.DeleteColumn());
  EXPECT_EQ(TableCount(), 0);
  EXPECT_EQ(CursorText(), "before");
  editor.Undo();
  EXPECT_EQ(Dump(), before);
  At(block->FirstPar());
  EXPECT_FALSE(editor.DeleteColumn());
}

TEST_F(TableStructure, DeleteColumnUndoesInOneStep) {
  Open3x3();
  At(Cell(0, 1));
  OneUndoRestores([&] { return editor.DeleteColumn(); });
}

TEST_F(TableStructure, InsertColumnSplitsTheColumnWhateverTheSplitOption) {
  for (bool onlyCombined : {false, true}) {
    SCOPED_TRACE(onlyCombined);
    Open3x3();
    // This option keeps SplitCells on a selection from splitting plain cells. No cell is combined
    // here, so if InsertColumn obeyed it no column would appear; the column has to come either
    // way, and the option must have its old value afterwards.
    OptionEx(zqAllowSplitOfCombinedCellsOnly, onlyCombined);
    At(Cell(1, 1), 1);
    ASSERT_TRUE(editor.InsertColumn(false));
    // The new column stands to the right of the cursor's column and is added in all three rows,
    // not just in row 1.
    EXPECT_EQ(Grid(), (Grid_t{{"a1", "b1", "", "c1"}, {"a2", "b2", "", "c2"},
                              {"a3", "b3", "", "c3"}}));
    EXPECT_EQ(editor.EditOptionsEx().Contains(zqAllowSplitOfCombinedCellsOnly), onlyCombined)
        << "the option is back";
    EXPECT_FALSE(cursor->IsSelected());
  }
  At(block->FirstPar());
  EXPECT_FALSE(editor.InsertColumn(true));
}

TEST_F(TableStructure, SplitCellsOfTheCursorCellSplitsOnlyThatCell) {
  for (bool onlyCombined : {false, true}) {
    SCOPED_TRACE(onlyCombined);
    Open3x3();
    OptionEx(zqAllowSplitOfCombinedCellsOnly, onlyCombined);
    At(Cell(1, 1), 1);
    ASSERT_TRUE(editor.SplitCells(false));
    // Only the cursor's row grows to four cells. Without a selection the option does not hold back
    // the split, though b2 is not a combined cell.
    EXPECT_EQ(Grid(), (Grid_t{{"a1", "b1", "c1"}, {"a2", "b2", "", "c2"}, {"a3", "b3", "c3"}}));
  }
}

TEST_F(TableStructure, SplitCellsOfASelectionSplitsOnlyCombinedCellsWhenAsked) {
  // a2 and b2 combined keeping both columns; then the row is selected.
  auto prepare = [&] {
    Open3x3();
    OptionEx(zqKeepCellsWhenCombiningCells, true);
    At(Cell(1, 0));
    // The second argument tells whether the cell joins the present selection: false begins a new
    // one with a2, true adds b2.
    cursor->SelectCell(Cell(1, 0), false, false);
    cursor->SelectCell(Cell(1, 1), true, false);
    ASSERT_TRUE(editor.CombineCells());
    // The second cell has to survive as a merged column. The cell counts expected below rest on
    // this.
    ASSERT_TRUE(Cell(1, 1)->prop.Contains(paprColMerge));
    At(Cell(1, 2));
    editor.SelectThisRow();
    ASSERT_TRUE(cursor->IsSelected());
  };
  prepare();
  OptionEx(zqAllowSplitOfCombinedCellsOnly, true);
  ASSERT_TRUE(editor.SplitCells(false));
  // The row is still a2, b2, c2: the merge flags were cleared without making a cell, and the plain
  // cell c2 was passed over.
  ASSERT_EQ(Grid()[1].size(), 3u) << "c2 is not split";
  EXPECT_FALSE(Cell(1, 1)->prop.Contains(paprColMerge)) << "the combined pair is apart again";

  prepare();
  OptionEx(zqAllowSplitOfCombinedCellsOnly, false);
  ASSERT_TRUE(editor.SplitCells(false));
  // The pair adds no cell, since both of its cells were kept when they were combined; c2 becomes
  // two, so three cells turn into four.
  EXPECT_EQ(Grid()[1].size(), 4u) << "the pair comes apart and c2 splits";

  // Nothing selected outside a cell: nothing to split.
  At(block->FirstPar());
  EXPECT_FALSE(editor.SplitCells(false));
}

TEST_F(TableStructure, SplitCellsUndoesInOneStep) {
  Open3x3();
  At(Cell(2, 2));
  OneUndoRestores([&] { return editor.SplitCells(true); });
}

TEST_F(TableStructure, CombineCellsWithAndWithoutKeepingTheCells) {
  // Without keeping: one cell holds the texts in order.
  Open3x3();
  At(Cell(0, 0));
  editor.SelectThisRow();
  ASSERT_TRUE(editor.CombineCells());
  ASSERT_EQ(Grid()[0].size(), 1u);
  // The sign "|" in Grid marks a paragraph border inside a cell, so the texts end up as three
  // paragraphs in one cell and are not run together.
  EXPECT_EQ(Grid()[0][0], "a1|b1|c1");
  EXPECT_EQ(Grid()[1].size(), 3u) << "other rows stay";

  // Keeping: the cells stay as merged columns, the texts go to the first.
  Open3x3();
  OptionEx(zqKeepCellsWhenCombiningCells, true);
  At(Cell(0, 0));
  editor.SelectThisRow();
  ASSERT_TRUE(editor.CombineCells());
  ASSERT_EQ(Grid()[0].size(), 3u);
  EXPECT_EQ(Grid()[0][0], "a1|b1|c1");
  // The first cell of the group is marked as its start and the following ones as continuing it.
  // The two flags differ, so code that looks for merged cells must know which one it wants.
  EXPECT_TRUE(Cell(0, 0)->prop.Contains(paprColMergeFirst));
  EXPECT_TRUE(Cell(0, 1)->prop.Contains(paprColMerge));
  EXPECT_TRUE(Cell(0, 2)->prop.Contains(paprColMerge));

  // A single selected cell has nothing to combine with.
  Open3x3();
  At(Cell(1, 1));
  editor.SelectThisCell();
  EXPECT_FALSE(editor.CombineCells());
}

TEST_F(TableStructure, CombineCellsUndoesInOneStep) {
  // The two ways change the tree differently: one removes cells from the row, the other leaves
  // them and sets flags. Each has to be undone in one step.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Open3x3();
    OptionEx(zqKeepCellsWhenCombiningCells, keep);
    At(Cell(1, 0));
    editor.SelectThisRow();
    OneUndoRestores([&] { return editor.CombineCells(); });
  }
}

TEST_F(TableStructure, CombineCellsVerticallyMovesTheTextsUpInOrder) {
  Open3x3();
  // The border goes on b3, the lowest cell of the column, so that it can be seen to arrive at b1,
  // which holds the start of the merged block.
  Cell(2, 1)->ASet(ZqAT_BorderFlags, 8);
  Cell(2, 1)->ASet(ZqAT_BorderWidthB, 30);
  At(Cell(0, 1));
  editor.SelectThisColumn();
  ASSERT_TRUE(editor.CombineCellsVertically());
  // A vertical merge removes no cell: b2 and b3 stay in their rows as empty cells, and each row
  // keeps its three columns.
  EXPECT_EQ(Grid(), (Grid_t{{"a1", "b1|b2|b3", "c1"}, {"a2", "", "c2"}, {"a3", "", "c3"}}));
  EXPECT_TRUE(Cell(0, 1)->prop.Contains(paprRowMergeFirst));
  EXPECT_TRUE(Cell(1, 1)->prop.Contains(paprRowMerge));
  EXPECT_TRUE(Cell(2, 1)->prop.Contains(paprRowMerge));
  // The neighbouring column was not selected and must stay free of the flag.
  EXPECT_FALSE(Cell(1, 0)->prop.Contains(paprRowMerge));
  // The bottom border of the last cell moves to the top cell.
  EXPECT_EQ(Cell(0, 1)->AGetDef(ZqAT_BorderFlags, 0) & 8, 8);
  EXPECT_EQ(Cell(0, 1)->AGetDef(ZqAT_BorderWidthB, 0), 30);

  // The merge comes apart again: the flags go, the texts stay above.
  At(Cell(0, 1));
  // Called from the top cell, the split clears the flags of the whole block. The texts are not
  // handed back to b2 and b3.
  ASSERT_TRUE(editor.SplitCellsVertically());
  EXPECT_FALSE(Cell(0, 1)->prop.Contains(paprRowMergeFirst));
  EXPECT_FALSE(Cell(1, 1)->prop.Contains(paprRowMerge));
  EXPECT_FALSE(Cell(2, 1)->prop.Contains(paprRowMerge));
  EXPECT_FALSE(editor.SplitCellsVertically()) << "nothing left to split";
}

TEST_F(TableStructure, CombineCellsVerticallyLeavesBlankCellsWhereTheyAre) {
  Open(Row({"top", "x"}) + Row({"  ", "y"}) + Row({"low", "z"}));
  At(Cell(0, 0));
  editor.SelectThisColumn();
  ASSERT_TRUE(editor.CombineCellsVertically());
  // Had the two spaces been moved as well, a blank paragraph would stand between the texts. The
  // blank cell still becomes part of the merge.
  EXPECT_EQ(Grid()[0][0], "top|low") << "white space is not moved";
  EXPECT_TRUE(Cell(1, 0)->prop.Contains(paprRowMerge));
}

TEST_F(TableStructure, CombineCellsVerticallyUndoesInOneStep) {
  Open3x3();
  At(Cell(0, 0));
  editor.SelectThisColumn();
  OneUndoRestores([&] { return editor.CombineCellsVertically(); });
}

TEST_F(TableStructure, CombineCellsVertHorzMakesOneBlockOfTheSelection) {
  Open3x3();
  UndoOn();
  const std::string before = Dump();
  // a1 b1 / a2 b2 selected.
  At(Cell(0, 0));
  cursor->SelectCell(Cell(0, 0), false, false);
  cursor->SelectCell(Cell(0, 1), true, false);
  cursor->SelectCell(Cell(1, 0), true, false);
  cursor->SelectCell(Cell(1, 1), true, false);
  // Checked first, because a selection of fewer cells would still combine, only into a smaller
  // block.
  ASSERT_EQ(cursor->GetSelectedCells(true, false).size(), 4u);
  ASSERT_TRUE(editor.CombineCellsVertHorz());
  // The result reads as two joins: each row's pair becomes one cell, "a1|b1" and "a2|b2", then the
  // lower text moves up behind the upper one. Row 1 keeps an empty cell that continues the merge,
  // so c2 is now its second cell and not its third.
  EXPECT_EQ(Grid(), (Grid_t{{"a1|b1|a2|b2", "c1"}, {"", "c2"}, {"a3", "b3", "c3"}}));
  EXPECT_TRUE(Cell(0, 0)->prop.Contains(paprRowMergeFirst));
  EXPECT_TRUE(Cell(1, 0)->prop.Contains(paprRowMerge));
  editor.Undo();
  EXPECT_EQ(Dump(), before) << "one undo for both steps";

  // One cell, or none, is not enough.
  At(Cell(2, 2));
  editor.SelectThisCell();
  EXPECT_FALSE(editor.CombineCellsVertHorz());
  At(block->FirstPar());
  EXPECT_FALSE(editor.CombineCellsVertHorz());
}

TEST_F(TableStructure, SplitTableAndCombineTables) {
  Open3x3();
  UndoOn();
  const std::string before = Dump();
  At(Cell(1, 2), 1);
  // The cursor's row stays in the old table and the rows after it form the new one: from row 1,
  // two rows stay and one leaves.
  ASSERT_TRUE(editor.SplitTable());
  ASSERT_EQ(TableCount(), 2);
  EXPECT_EQ(Grid(0), (Grid_t{{"a1", "b1", "c1"}, {"a2", "b2", "c2"}}));
  EXPECT_EQ(Grid(1), (Grid_t{{"a3", "b3", "c3"}}));
  EXPECT_EQ(TableNr(0)->NextPar(), TableNr(1)) << "the new table follows at once";
  // The third argument of Cell picks the table, so the cursor is now in the first cell of the new,
  // second table.
  EXPECT_EQ(cursor->active_paragraph, Cell(0, 0, 1));
  editor.Undo();
  EXPECT_EQ(Dump(), before);

  // The last row has nothing to split off.
  At(Cell(2, 0));
  // The undo has made the table whole again, so row 2 is the last one. A split here would make a
  // table without rows and is refused.
  EXPECT_FALSE(editor.SplitTable());
  At(block->FirstPar());
  EXPECT_FALSE(editor.SplitTable());

  At(Cell(0, 0));
  ASSERT_TRUE(editor.SplitTable());
  ASSERT_EQ(TableCount(), 2);
  // The split has left the cursor in the second table, as checked above, and CombineTables is
  // called from there.
  EXPECT_TRUE(editor.CombineTables());
  ASSERT_EQ(TableCount(), 1);
  EXPECT_EQ(Grid(), (Grid_t{{"a1", "b1", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}}));
  // Only one table is left, so there is no second one to join.
  EXPECT_FALSE(editor.CombineTables());
}

TEST_F(TableStructure, DeleteTableMovesToTheNextParagraphAndUndoes) {
  Open3x3();
  UndoOn();
  const std::string before = Dump();
  At(Cell(1, 1));
  ASSERT_TRUE(editor.DeleteTable());
  EXPECT_EQ(TableCount(), 0);
  // DeleteTable moves on to the paragraph after the table, whereas deleting the only row or the
  // only column goes back to "before".
  EXPECT_EQ(CursorText(), "after");
  editor.Undo();
  EXPECT_EQ(Dump(), before);
  At(block->FirstPar());
  EXPECT_FALSE(editor.DeleteTable());
}

TEST_F(TableStructure, SplitRowMovesTheCellsFromTheCursorToANewRow) {
  Open3x3();
  At(Cell(0, 1));
  ASSERT_TRUE(editor.SplitRow(TZqSplitRowMode{}));
  // From b1 on, the cells of the row go to a new row right below it. The two rows then have one
  // and two cells; no empty cells are added to fill them up.
  EXPECT_EQ(Grid(), (Grid_t{{"a1"}, {"b1", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}}));
  EXPECT_EQ(CursorText(), "b1");

  Open3x3();
  At(Cell(0, 1));
  // With this mode only the cursor's cell b1 moves down, c1 closes the gap in the old row, and the
  // cursor stays up there instead of following b1.
  ASSERT_TRUE(editor.SplitRow(TZqSplitRowMode{zqOnlyMoveOneCell}));
  EXPECT_EQ(Grid()[0], (std::vector<std::string>{"a1", "c1"}));
  EXPECT_EQ(Grid()[1], (std::vector<std::string>{"b1"}));
  EXPECT_EQ(CursorText(), "c1") << "the cell that followed";

  At(block->FirstPar());
  EXPECT_FALSE(editor.SplitRow(TZqSplitRowMode{}));
}

TEST_F(TableStructure, SelectCommandsAndTheListsOfSelectedCells) {
  Open3x3();
  TList<TParagraph> all;
  TList<TParagraph> outer;
  auto lists = [&] {
    // Both lists are emptied before each query, so an answer holds the cells of the present
    // selection alone.
    all.Clear();
    outer.Clear();
    editor.GetSelectedCells(&all, &outer);
    std::vector<std::string> a;
    std::vector<std::string> o;
    for (int32_t i = 0; i < all.Count(); ++i) a.push_back(Text(all[i]));
    for (int32_t i = 0; i < outer.Count(); ++i) o.push_back(Text(outer[i]));
    return std::make_pair(a, o);
  };
  using Names = std::vector<std::string>;
  At(Cell(1, 1));
  editor.SelectThisRow();
  // The first list takes all selected cells, the second only the leftmost and rightmost of each
  // row, so b2 is missing there. Where a row has a single selected cell, as in the column case
  // below, that cell is listed once.
  EXPECT_EQ(lists(), std::make_pair(Names{"a2", "b2", "c2"}, Names{"a2", "c2"}));
  editor.SelectThisColumn();
  EXPECT_EQ(lists(), std::make_pair(Names{"b1", "b2", "b3"}, Names{"b1", "b2", "b3"}))
      << "a new selection, not an added one";
  editor.SelectThisCell();
  EXPECT_EQ(lists(), std::make_pair(Names{"b2"}, Names{"b2"}));
  editor.SelectThisTable();
  EXPECT_EQ(lists().first.size(), 9u);
  // The outer list goes by left and right edges only: b1 and b3 lie in the top and bottom rows and
  // are still not in it.
  EXPECT_EQ(lists().second, (Names{"a1", "c1", "a2", "c2", "a3", "c3"}));
  // Either list may be left out.
  all.Clear();
  editor.GetSelectedCells(&all, nullptr);
  EXPECT_EQ(all.Count(), 9);
  // With both lists left out the call has nowhere to put cells and only has to return.
  editor.GetSelectedCells(nullptr, nullptr);
  // Outside tables nothing is selected.
  At(block->FirstPar());
  editor.SelectThisRow();
  EXPECT_FALSE(cursor->IsSelected());
  EXPECT_EQ(lists().first.size(), 0u);
}

}  // namespace editor_table_structure

namespace editor_table_structure {

// The cells of every table: text, merge flags and edge bits.
std::string Shape(TZqRTFDataBlock* block) {
  // Writes the document as one string, because two editors have no paragraph pointers in common to
  // compare. A text paragraph takes a line of its own and a row one line with its cells in
  // brackets, such as " [a1 rowfirst b8]".
  std::string out;
  for (TParagraph* t = block->FirstPar(); t != nullptr; t = t->NextPar()) {
    if (t->ParagraphType() != zqIsTable) {
      out += "par \"" + Text(t) + "\"\n";
      continue;
    }
    out += "table\n";
    for (TParagraph* r = t->ChildPar(); r != nullptr; r = r->NextPar()) {
      out += " row";
      for (TParagraph* c = r->ChildPar(); c != nullptr; c = c->NextPar()) {
        out += " [" + Text(c);
        // A cell holds its first text itself and further paragraphs as children, so both have to
        // be written to see the whole content.
        for (TParagraph* k = c->ChildPar(); k != nullptr; k = k->NextPar()) out += "|" + Text(k);
        if (c->prop.Contains(paprRowMerge)) out += " rowmerge";
        if (c->prop.Contains(paprRowMergeFirst)) out += " rowfirst";
        if (c->prop.Contains(paprColMerge)) out += " colmerge";
        if (c->prop.Contains(paprColMergeFirst)) out += " colfirst";
        // The mask 15 keeps the four edge bits and drops the rest. The default 0 makes a missing
        // flag attribute equal to one stored as 0.
        out += " b" + std::to_string(c->AGetDef(ZqAT_BorderFlags, 0) & 15) + "]";
      }
      out += "\n";
    }
  }
  return out;
}

TEST_F(TableStructure, TablesBuiltByTheCommandsSaveAndReadBackEqual) {
  Open3x3();
  OptionEx(zqKeepCellsWhenCombiningCells, true);
  At(Cell(0, 0));
  // The rows are now a1, blank, a2, a3. The next insertion adds a blank column behind the second,
  // so there are four rows of four cells.
  ASSERT_TRUE(editor.InsertRow());
  At(Cell(0, 1));
  ASSERT_TRUE(editor.InsertColumn(false));
  At(Cell(2, 0));
  // After the new row, a2 is in row 2. It is combined with b2 while both cells are kept, so the
  // column numbers used below still hold.
  cursor->SelectCell(Cell(2, 0), false, false);
  cursor->SelectCell(Cell(2, 1), true, false);
  ASSERT_TRUE(editor.CombineCells());
  At(Cell(0, 3));
  // The last column is c1 in row 0 and a blank cell in row 1. Joining them gives the vertical
  // merge that the output must show as "rowfirst".
  cursor->SelectCell(Cell(0, 3), false, false);
  cursor->SelectCell(Cell(1, 3), true, false);
  ASSERT_TRUE(editor.CombineCellsVertically());
  At(Cell(3, 2));
  // This takes the a3 row, leaving three rows.
  ASSERT_TRUE(editor.DeleteRow());
  At(Cell(1, 1));
  editor.SelectThisCell();
  editor.SetOuterCellBorders(true, 15, zqapTable);
  At(Cell(1, 0));
  // Split behind row 1: the vertical merge of rows 0 and 1 stays in the first table and the
  // combined pair of row 2 goes to the second. Both kinds of merge are saved, in separate tables.
  ASSERT_TRUE(editor.SplitTable());
  const std::string shape = Shape(block);
  // Makes sure that the merges are really there; otherwise the comparison below could pass on
  // plain tables.
  ASSERT_NE(shape.find("rowfirst"), std::string::npos) << shape;
  ASSERT_NE(shape.find("colmerge"), std::string::npos) << shape;
  for (const char16_t* format : {u"RTF", u"QVX"}) {
    SCOPED_TRACE(format[0] == u'R' ? "RTF" : "QVX");
    TMemoryStream stream;
    ASSERT_TRUE(editor.SaveToStream(stream, format));
    // Saving leaves the stream position behind the written data, so it is set back to the start
    // for reading.
    stream.SetPosition(0);
    TTableEditor again;
    again.ShowAndSettle(700, 500);
    ASSERT_TRUE(again.LoadFromStream(stream, format, true));
    EXPECT_EQ(Shape(again.Memo()->Body()), shape);
  }
}

}  // namespace editor_table_structure
