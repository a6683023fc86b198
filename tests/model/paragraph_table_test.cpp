/*
 * Drives tables whose table, row and cell nodes are all TParagraph objects linked as parent and
 * child. A test builds a small grid, sets flags or attributes directly on its cells, and then
 * reads the result back through navigation, span, width or protection calls. Cell text spells row
 * and column, so "12" names row 1, column 2, and a wrong step shows up in the failure message.
 * Where the tree itself is altered by building calls, ExpectTreeInvariants walks the whole block
 * afterwards to prove that the links still agree.
 */
#include <gtest/gtest.h>

#include <vector>

#include "paragraph_test_support.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

using paragraph_test::Document;
using paragraph_test::ExpectTreeInvariants;
using paragraph_test::MessageOf;

// GoogleTest constructs a new fixture object for each test, so properties, document and body block
// start fresh and no flag set on a cell reaches another test.
class ParagraphTable : public Document {
protected:
  // A table of rows x cols after a first paragraph; cell (r, c) holds "rc".
  TParagraph* BuildTable(int rows, int cols) {
    // CreateTable needs a paragraph to stand behind and raises an exception on null, so a leading
    // paragraph is added first. It also means the table is not the first paragraph of the body.
    return paragraph_test::AddTable(AddTop(u"before"), rows, cols);
  }
};

TEST_F(ParagraphTable, BuildingRowsAndFindingCells) {
  TParagraph* table = BuildTable(3, 4);
  ExpectTreeInvariants(body);
  EXPECT_EQ(table->RowCount(), 3);
  EXPECT_EQ(table->ColCount(), 4);
  TParagraph* cell = table->GetCell(1, 2);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->WideText(), u"12");
  EXPECT_TRUE(cell->prop.Contains(paprIsTable));
  EXPECT_EQ(cell->ColNr(), 2);
  EXPECT_EQ(cell->rownr(), 1);
  EXPECT_EQ(cell->ParentTable(), table);
  EXPECT_EQ(cell->ParentRow(), table->get_Rows(1));
  EXPECT_EQ(cell->Cell(), cell);
  EXPECT_EQ(cell->ColFirst()->WideText(), u"10");
  EXPECT_EQ(cell->ColLast()->WideText(), u"13");
  EXPECT_EQ(cell->get_Cols(3)->WideText(), u"13");
  // With four columns the valid indexes are 0 to 3; one past the end answers null and does not
  // throw.
  EXPECT_EQ(cell->get_Cols(4), nullptr);
  // Stepping by cell crosses row ends: the last cell of row 1 is followed by "20", and the first
  // cell of row 1 is preceded by "03". RowNext and RowPrior below keep the column instead.
  EXPECT_EQ(table->GetCell(1, 3)->nextcell()->WideText(), u"20");
  EXPECT_EQ(table->GetCell(1, 0)->prevcell()->WideText(), u"03");
  EXPECT_EQ(cell->RowNext()->WideText(), u"22");
  EXPECT_EQ(cell->RowPrior()->WideText(), u"02");
  EXPECT_EQ(table->GetCell(2, 3)->RowNext(), nullptr);
  // Asked of a row, the step down lands on the first cell of the following row.
  EXPECT_EQ(table->get_Rows(0)->RowNext()->WideText(), u"10");
  EXPECT_TRUE(cell->paprIsLeftPar());
  EXPECT_TRUE(cell->paprIsRightPar());
  EXPECT_EQ(table->ColFirst()->WideText(), u"00");
  EXPECT_TRUE(table->IsFirstPar() == false && table->ColFirst()->IsFirstPar() == false);

  // A paragraph inside a cell is a cell paragraph too.
  TParagraph* inner = cell->AppendChild(NewPar(u"inner"));
  // Only a direct child of a row has a column number. This paragraph sits one level deeper, so
  // ColNr is -1, while Cell and RowCount climb to the enclosing cell and table.
  EXPECT_TRUE(inner->IsCell());
  EXPECT_EQ(inner->Cell(), cell);
  EXPECT_EQ(inner->ColNr(), -1);
  EXPECT_EQ(inner->RowCount(), 3);

  // Nested table: the outer cell holds it.
  TParagraph* nested = TParagraph::CreateTable(cell);
  // Given a cell, CreateTable places the table inside it, as the first child and so ahead of
  // "inner", not behind it as with an ordinary paragraph.
  EXPECT_EQ(cell->ChildPar(), nested);
  TParagraph* nestedCell = nested->AppendNewRow(true)->AppendNewCell(true);
  EXPECT_EQ(nestedCell->ParentCell(), cell);
  EXPECT_EQ(nestedCell->ParentParentTable(), table);
  // The climb stops at the cell that belongs to the table passed in: the outer table gives the
  // outer cell, the nested table gives the starting cell itself.
  EXPECT_EQ(nestedCell->ParentCellFromTable(table), cell);
  EXPECT_EQ(nestedCell->ParentCellFromTable(nested), nestedCell);
  EXPECT_EQ(nestedCell->TableDepth(), 2);
  ExpectTreeInvariants(body);
}

TEST_F(ParagraphTable, LogicalRowNumbers) {
  TParagraph* table = BuildTable(6, 1);
  const TParOneProp kinds[] = {paprIsHeader, paprIsHeader, paprInActive,
                               paprInActive, paprIsFooter, paprIsFooter};
  // Body rows count from 0 after the headers. Header rows take -1, -3 and footer rows -2, -4, so
  // the sign separates them from body rows and odd or even tells header from footer.
  const int32_t expected[] = {-1, -3, 0, 1, -2, -4};
  for (int r = 0; r < 6; ++r) table->get_Rows(r)->prop.Include(kinds[r]);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(table->GetCell(r, 0)->RowLogNr(), expected[r]) << r;
  }
  // Outside a table the answer is -1000, well away from the small negative numbers that header and
  // footer rows use.
  EXPECT_EQ(AddTop(u"outside")->RowLogNr(), -1000);

  TParagraph* header = nullptr;
  TParagraph* footer = nullptr;
  EXPECT_TRUE(table->CheckTable(header, footer, false));
  EXPECT_EQ(header, table->get_Rows(0));  // the topmost header row
  EXPECT_EQ(footer, table->get_Rows(5));  // the bottom-most footer row
  EXPECT_TRUE(table->get_Rows(1)->IsHeaderRow());
}

TEST_F(ParagraphTable, CheckTableRepairsVerticalMerges) {
  TParagraph* table = BuildTable(3, 3);
  // Rows 1 and 2 of the last column continue a merge, but no cell is marked as its start.
  // CheckTable has to find (0, 2) above them and mark it.
  table->GetCell(1, 2)->prop.Include(paprRowMerge);
  table->GetCell(2, 2)->prop.Include(paprRowMerge);
  table->GetCell(0, 0)->prop.Include(paprRowMergeFirst);  // stray: no merge below
  TParagraph* header = nullptr;
  TParagraph* footer = nullptr;
  EXPECT_TRUE(table->CheckTable(header, footer, true));
  EXPECT_EQ(header, nullptr);
  EXPECT_EQ(footer, nullptr);
  TParagraph* top = table->GetCell(0, 2);
  EXPECT_TRUE(top->prop.Contains(paprRowMergeFirst));
  // Attribute 214 counts all rows covered, here 3 for rows 0 to 2. RowSpan further down answers 2
  // for the same cell, because it counts only the continuing cells below the start.
  EXPECT_EQ(top->AGetDef(214, -1), 3);
  EXPECT_FALSE(table->GetCell(0, 0)->prop.Contains(paprRowMergeFirst));
  // Cells that start no vertical merge carry no span.
  EXPECT_FALSE(table->GetCell(0, 0)->AHasAttrib(214));
  EXPECT_FALSE(table->GetCell(1, 2)->AHasAttrib(214));

  EXPECT_EQ(top->RowSpan(), 2);
  EXPECT_EQ(table->GetCell(2, 2)->StartSpan(), top);
  EXPECT_EQ(top->EndSpanV(), table->GetCell(2, 2));
  EXPECT_EQ(table->GetCell(0, 1)->RowDown(), table->GetCell(1, 1));
  EXPECT_EQ(top->RowDown(), nullptr);  // every cell below continues the merge
  // Looking up from the bottom of the merge finds nothing either: (1, 2) continues the same merge
  // and (0, 2) is its start.
  EXPECT_EQ(table->GetCell(2, 2)->RowUp(), nullptr);
  EXPECT_EQ(table->GetCell(2, 1)->RowUp(), table->GetCell(1, 1));

  // A table whose last child is not a row is refused.
  table->AppendChild(NewPar(u"not a row"));
  EXPECT_FALSE(table->CheckTable(header, footer, false));
  EXPECT_FALSE(AddTop()->CheckTable(header, footer, false));
}

TEST_F(ParagraphTable, HorizontalSpansAndTheRowColumnView) {
  TParagraph* table = BuildTable(2, 4);
  table->GetCell(0, 1)->prop.Include(paprColMerge);
  table->GetCell(0, 2)->prop.Include(paprColMerge);
  table->GetCell(1, 0)->prop.Include(paprColMerge);  // no start before it
  TParagraph* start = table->GetCell(0, 0);
  // ColSpan counts the merged cells after the start, so three joined cells give 2, and a cell that
  // itself continues a span gives -1.
  EXPECT_EQ(start->ColSpan(), 2);
  EXPECT_EQ(table->GetCell(0, 1)->ColSpan(), -1);
  EXPECT_EQ(table->GetCell(0, 2)->StartSpan(), start);
  EXPECT_EQ(start->EndSpanH(), table->GetCell(0, 2));
  EXPECT_EQ(table->GetCell(0, 3)->EndSpanH(), nullptr);
  EXPECT_EQ(table->GetCell(0, 2)->ColRight(), table->GetCell(0, 3));
  // Going left from column 3 passes over the merged cells 2 and 1 and answers the cell that starts
  // the span.
  EXPECT_EQ(table->GetCell(0, 3)->ColLeft(), start);
  EXPECT_EQ(start->ColLeft(), nullptr);

  TZqRowColArray view(table);
  EXPECT_EQ(view.RowCount(), 2);
  EXPECT_EQ(view.ColCount(), 4);
  EXPECT_EQ(view.AllCellCount(), 9);
  EXPECT_TRUE(view.EqualColCount());
  // The merge flag on (1, 0) has no cell to its left that could start a span; once the view has
  // been built, the flag is gone from the cell itself, so the view changes the table.
  EXPECT_FALSE(table->GetCell(1, 0)->prop.Contains(paprColMerge));
  EXPECT_TRUE(view.GetFlags(0, 0).Contains(zqflIsColSpanFirst));
  EXPECT_TRUE(view.GetFlags(0, 1).Contains(zqflIsColSpan));
  EXPECT_FALSE(view.GetFlags(0, 1).Contains(zqflIsColSpanLast));
  EXPECT_TRUE(view.GetFlags(0, 2).Contains(zqflIsColSpanLast));
  EXPECT_TRUE(view.GetFlags(0, 3).Empty());
  EXPECT_EQ(view.GetCells(1, 3), table->GetCell(1, 3));
  view.SetA(1, 1, 7);
  view.SetA(5, 1, 9);  // outside: ignored
  EXPECT_EQ(view.GetA(1, 1), 7);
  EXPECT_EQ(view.GetA(5, 1), 0);
  EXPECT_EQ(view.GetCells(-1, 0), nullptr);

  // Rows of different lengths.
  table->get_Rows(1)->AppendNewCell(true);
  // The row has grown since the view was built, so it is read again. Row 0 still has 4 cells and
  // row 1 now has 5; the view takes the larger count and answers null for the gap at (0, 4).
  view.Refresh();
  EXPECT_FALSE(view.EqualColCount());
  EXPECT_EQ(view.ColCount(), 5);
  EXPECT_EQ(view.GetCells(0, 4), nullptr);
  EXPECT_NE(view.GetCells(1, 4), nullptr);

  try {
    TZqRowColArray bad(AddTop());
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(MessageOf(e), "TZqRowColArray can only be used with tables.");
  }
}

TEST_F(ParagraphTable, ContinuingRowSpansInsertCells) {
  TParagraph* table = BuildTable(1, 3);
  TParagraph* first = table->get_Rows(0);
  // The middle cell starts a vertical merge and has a width of its own, which the continuing cell
  // in the next row is expected to take over.
  first->ChildPar()->NextPar()->prop.Include(paprRowMergeFirst);
  first->ChildPar()->NextPar()->ASet(ZqAT_COLWIDTH_PC, 5000);
  std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
  style->SetLastRow(first);
  // Only two cells are entered for a row of three columns. With this switch on, EndRow adds the
  // continuing cell under the merge start, which pushes "c" to the third place.
  style->SetContinueRowSpan(true);
  style->InputCell()->Insert(0, u"a", 0);
  style->InputCell()->Insert(0, u"c", 0);
  TParagraph* row = table->EndRow(std::move(style));
  ASSERT_EQ(row->ChildrenCount(), 3);
  TParagraph* continued = row->ChildPar()->NextPar();
  EXPECT_TRUE(continued->prop.Contains(paprRowMerge));
  EXPECT_TRUE(continued->prop.Contains(paprIsTable));
  EXPECT_FALSE(continued->prop.Contains(paprRowMergeFirst));
  EXPECT_EQ(continued->AGetDef(ZqAT_COLWIDTH_PC, 0), 5000);
  // The default of -1 tells a stored 0 from a missing attribute: the entered cell does carry a
  // width, and it is 0.
  EXPECT_EQ(row->ChildPar()->AGetDef(ZqAT_COLWIDTH_PC, -1), 0);
  EXPECT_EQ(first->AGetDef(ZqAT_ParKeepN, 0), 1);
  EXPECT_EQ(row->LastChild()->WideText(), u"c");
  ExpectTreeInvariants(body);
}

TEST_F(ParagraphTable, PercentWidthsAddUpAndWidthsPlaceCells) {
  TParagraph* table = BuildTable(1, 3);
  TParagraph* row = table->get_Rows(0);
  row->GetChildren(0)->ASet(ZqAT_COLWIDTH_PC, 1000);
  row->GetChildren(1)->ASet(ZqAT_COLWIDTH_PC, 1000);
  row->GetChildren(2)->ASet(ZqAT_COLWIDTH_PC, 1000);
  // The three shares sum to 3000 and are scaled up to 10000. Each becomes 3333 by integer
  // division, and the last cell takes the remainder, 3334.
  row->CorrectColWidthPC();
  EXPECT_EQ(row->GetChildren(0)->AGetDef(ZqAT_COLWIDTH_PC, 0), 3333);
  EXPECT_EQ(row->GetChildren(1)->AGetDef(ZqAT_COLWIDTH_PC, 0), 3333);
  EXPECT_EQ(row->GetChildren(2)->AGetDef(ZqAT_COLWIDTH_PC, 0), 3334);

  table->ASet(ZqAT_BoxWidth, 9000);
  // A fixed width replaces the cell's percentage. The other two cells then share the full 10000
  // again, in proportion to their old shares of 3333 and 3334.
  row->GetChildren(0)->ASet(ZqAT_COLWIDTH, 3000);
  row->CorrectColWidthPC();
  EXPECT_FALSE(row->GetChildren(0)->AHasAttrib(ZqAT_COLWIDTH_PC));
  EXPECT_EQ(row->GetChildren(1)->AGetDef(ZqAT_COLWIDTH_PC, 0), 4999);  // 3333 of 6667
  EXPECT_EQ(row->GetChildren(2)->AGetDef(ZqAT_COLWIDTH_PC, 0), 5001);
  EXPECT_EQ(row->GetChildren(1)->_IsWidthTw(), 2999);  // (9000 - 3000) * 4999 / 10000
  TParagraph* last = row->GetChildren(2);
  EXPECT_EQ(last->ColXOffTw(), 3000 + 2999);
  // The last column starts at 5999, so 6500 falls into it; an offset beyond the table's right edge
  // also answers the last cell.
  EXPECT_EQ(row->ChildPar()->get_ColsByXOff(6500), last);
  EXPECT_EQ(row->ChildPar()->get_ColsByXOff(99999), last);
  EXPECT_EQ(AddTop()->ColXOffTw(), -1);
  last->SetName(u"Total");
  // Lookup by name ignores case.
  EXPECT_EQ(row->ChildPar()->get_ColsByName(u"TOTAL"), last);
}

TEST_F(ParagraphTable, BuildingErrorsAndAppendingRowsAndCells) {
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[] { TParagraph::CreateTable(nullptr); }, "CreateTable - AfterPar may not be nil"},
      {[&] { AddTop()->CreateRow(nullptr, true); },
       "Execute BeginRow only for paragraphs created by CreateTable"},
      {[&] { AddTop()->AppendNewRow(); }, "AppendNewRow requires a table or row paragraph!"},
      {[&] { AddTop()->AppendNewCell(); }, "AppendNewCell requires a cell or row paragraph!"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message;
    } catch (const Exception& e) {
      EXPECT_EQ(MessageOf(e), c.message);
    }
  }
  TParagraph* table = BuildTable(1, 2);
  EXPECT_THROW(TParagraph::CreateTable(table->get_Rows(0)), EAssertionFailed);

  TParagraph* row = table->get_Rows(0);
  row->ChildPar()->ASet(ZqAT_CellSpaceL, 55);
  // The copy goes directly behind its row and takes over the cells with their attributes, but not
  // their text.
  TParagraph* copy = row->RowAppend();
  EXPECT_EQ(row->NextPar(), copy);
  EXPECT_EQ(copy->ChildrenCount(), 2);
  EXPECT_EQ(copy->ChildPar()->CharCount, 0);
  EXPECT_EQ(copy->ChildPar()->AGetDef(ZqAT_CellSpaceL, 0), 55);
  TParagraph* added = table->AppendNewRow();
  EXPECT_EQ(table->RowLast(), added);
  // On a row the new cell goes inside it; on a cell, as in the next line, it becomes the following
  // sibling.
  TParagraph* cell = added->AppendNewCell();
  TParagraph* next = cell->AppendNewCell();
  EXPECT_EQ(cell->NextPar(), next);
  EXPECT_TRUE(next->prop.Contains(paprIsTable));
  TParagraph* nested = cell->AppendNewTable(true);
  EXPECT_EQ(cell->LastChild(), nested);

  std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
  style->InputCell();
  style->InputCell();
  // Two cells were entered and one is taken back, so the finished row has a single child.
  style->DeleteLastCell();
  TParagraph* built = table->EndRow(std::move(style));
  EXPECT_EQ(built->ChildrenCount(), 1);
  EXPECT_THROW(table->EndRow(nullptr), EAssertionFailed);
  ExpectTreeInvariants(body);
}

TEST_F(ParagraphTable, ProtectionOfTablesComesFromTheirCells) {
  TParagraph* table = BuildTable(2, 2);
  EXPECT_FALSE(table->ParProtected());
  // Protecting one cell shows on its row and on the table, because both derive their answer from
  // the cells below them; row 0 holds no protected cell and stays free.
  table->GetCell(1, 1)->SetParProtected(true);
  EXPECT_TRUE(table->GetCell(1, 1)->ParProtected());
  EXPECT_TRUE(table->get_Rows(1)->ParProtected());
  EXPECT_TRUE(table->ParProtected());
  EXPECT_FALSE(table->get_Rows(0)->ParProtected());
}

}  // namespace
