/*
 * Checks how a table made of nested paragraphs (table, rows, cells) computes, stores and
 * redistributes its column widths, and how merging and splitting carry widths, text and flags
 * along. A test builds a table in the body, puts widths on the cells as attributes, runs an
 * operation on the table, a row or a cell, and reads the result back. Attribute widths are in
 * twips, while IsWidth is in pixels. The layout tests first give the characters measured widths,
 * because the minimum and maximum widths are worked out from those.
 */
#include <gtest/gtest.h>

#include <vector>

#include "paragraph_test_support.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

using paragraph_test::Document;
using paragraph_test::ExpectTreeInvariants;
using paragraph_test::MessageOf;

// Attribute code under which a cell records what it covers. One merge leaves 1 here, while the
// grid calculation stores 2 on a cell that spans two grid columns, so the two operations count
// differently.
constexpr int32_t kMergeCount = 215;

class TableWidths : public Document {
protected:
  // Every call adds its own "before" paragraph, so one test can build several tables in the same
  // body. Cells start with their row and column digits as text, "01" for cell (0, 1), and later
  // text and character counts rely on these two characters.
  TParagraph* BuildTable(int rows, int cols) {
    return paragraph_test::AddTable(AddTop(u"before"), rows, cols);
  }
  // Gives the cells of a row fixed twips widths.
  static void SetWidths(TParagraph* row, std::vector<int32_t> widths) {
    // The row needs at least as many cells as there are widths, because the walk does not test for
    // a missing cell.
    TParagraph* c = row->ChildPar();
    for (int32_t w : widths) {
      c->ASet(ZqAT_COLWIDTH, w);
      c = c->NextPar();
    }
  }
  static std::vector<int32_t> Widths(TParagraph* row, int32_t code = ZqAT_COLWIDTH) {
    std::vector<int32_t> out;
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
      // -1 stands for a missing attribute and keeps it apart from a stored width of 0.
      out.push_back(c->AGetDef(code, -1));
    }
    return out;
  }
};

TEST_F(TableWidths, PercentagesAddUpToTheWholeRow) {
  TParagraph* row = BuildTable(1, 4)->get_Rows(0);
  TParagraph* c = row->ChildPar();
  for (int i = 0; i < 3; ++i, c = c->NextPar()) c->ASet(ZqAT_COLWIDTH_PC, 1);
  c->ASet(ZqAT_COLWIDTH, 500);
  c->ASet(ZqAT_COLWIDTH_PC, 7);  // a fixed cell loses its share
  // Shares are weights scaled to 10000. Three equal ones give 10000 / 3 = 3333 with 1 left over,
  // which the last sharing cell takes.
  row->CorrectColWidthPC();
  EXPECT_EQ(Widths(row, ZqAT_COLWIDTH_PC), (std::vector<int32_t>{3333, 3333, 3334, -1}));
}

TEST_F(TableWidths, SnappingAndFixingWidths) {
  TParagraph* table = BuildTable(2, 2);
  // With a step of 100, 1449 goes down to 1400 and 1450 up to 1500. Their sum of 2900 exceeds the
  // second row's 2000, and the widest row sets the table width, which also replaces the percentage
  // width.
  SetWidths(table->get_Rows(0), {1449, 1450});
  SetWidths(table->get_Rows(1), {1000, 1000});
  table->ASet(ZqAT_BoxWidth_PC, 5000);
  EXPECT_EQ(table->FixAllCellWidths(100), 2900);
  EXPECT_EQ(Widths(table->get_Rows(0)), (std::vector<int32_t>{1400, 1500}));
  EXPECT_EQ(table->AGetDef(ZqAT_BoxWidth, 0), 2900);
  EXPECT_FALSE(table->AHasAttrib(ZqAT_BoxWidth_PC));
  // A row whose cells are all fixed stays unchanged without snapping.
  EXPECT_EQ(table->get_Rows(1)->FixAllCellWidths(0), 0);
  // A table width within 20 twips of the rows stays.
  table->ASet(ZqAT_BoxWidth, 2910);
  EXPECT_EQ(table->FixAllCellWidths(100), 2910);
  EXPECT_EQ(table->AGetDef(ZqAT_BoxWidth, 0), 2910);
}

TEST_F(TableWidths, MovingAColumnBoundary) {
  TParagraph* table = BuildTable(2, 3);
  for (int r = 0; r < 2; ++r) SetWidths(table->get_Rows(r), {1000, 900, 1000});
  // Widening the first cell by more than its neighbour can give.
  table->GetCell(0, 0)->ASetColumnWidth(1000, 1800, false);
  // The neighbour would be left with 1000 + 900 - 1800 = 100 but stops at 300, so the row grows
  // from 2900 to 3100. With the last argument false both rows follow; the call below passes true
  // and changes its own row alone.
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(Widths(table->get_Rows(r)), (std::vector<int32_t>{1800, 300, 1000}));
  }
  table->GetCell(0, 0)->ASetColumnWidth(1800, 1500, true);
  EXPECT_EQ(Widths(table->get_Rows(0)), (std::vector<int32_t>{1500, 600, 1000}));
  EXPECT_EQ(Widths(table->get_Rows(1)), (std::vector<int32_t>{1800, 300, 1000}));
}

TEST_F(TableWidths, RightCellsReachTheTableWidth) {
  TParagraph* table = BuildTable(1, 3);
  table->ASet(ZqAT_BoxWidth, 3000);
  SetWidths(table->get_Rows(0), {1000, 1000, 500});
  // The last cell takes what the others leave, 3000 - 2000 = 1000. The result is the excess over
  // the table width, here 0.
  EXPECT_EQ(table->FixAllRightCellWidths(false, 0, false), 0);
  EXPECT_EQ(Widths(table->get_Rows(0)), (std::vector<int32_t>{1000, 1000, 1000}));
  SetWidths(table->get_Rows(0), {2000, 2000, 500});
  // The first two cells already exceed 3000, so the last one cannot make up for it and 4500 - 3000
  // = 1500 is reported.
  EXPECT_EQ(table->FixAllRightCellWidths(false, 0, false), 1500);
  // Now the widths are scaled by 3000 / 4500: 2000 becomes 1333 twice, and the last cell gets the
  // rest, 3000 - 2666 = 334.
  EXPECT_EQ(table->FixAllRightCellWidths(true, 0, false), 0);
  EXPECT_EQ(Widths(table->get_Rows(0)), (std::vector<int32_t>{1333, 1333, 334}));
  EXPECT_EQ(table->FixAllRightCellWidths(false, 0, true), 0);
  // Hundredths of a percent, cut off: 1333 / 3000 gives 4443 and 334 / 3000 gives 1113. They add
  // up to 9999, as the remainder is not handed out here.
  EXPECT_EQ(Widths(table->get_Rows(0), ZqAT_COLWIDTH_PC), (std::vector<int32_t>{4443, 4443, 1113}));
}

TEST_F(TableWidths, MergingCellsJoinsWidthsAndText) {
  TParagraph* table = BuildTable(1, 3);
  TParagraph* row = table->get_Rows(0);
  SetWidths(row, {1000, 2000, 3000});
  row->ChildPar()->MergeCell(false);
  ExpectTreeInvariants(body);
  ASSERT_EQ(row->ChildrenCount(), 2);
  TParagraph* first = row->ChildPar();
  EXPECT_EQ(first->AGetDef(ZqAT_COLWIDTH, 0), 3000);
  EXPECT_EQ(first->AGetDef(kMergeCount, 0), 1);
  // The second cell's text survives as a paragraph inside the first.
  EXPECT_EQ(first->WideText(), u"00");
  ASSERT_NE(first->ChildPar(), nullptr);
  EXPECT_EQ(first->ChildPar()->WideText(), u"01");
  // The last cell has nothing to merge with.
  row->LastChild()->MergeCell(false);
  EXPECT_EQ(row->ChildrenCount(), 2);

  // Keeping the merged column marks the pair instead.
  TParagraph* t2 = BuildTable(1, 2);
  TParagraph* a = t2->GetCell(0, 0);
  a->SetIsWidth(50);
  a->NextPar()->SetIsWidth(30);
  // Both cells stay in the row this time. The first takes 50 + 30 = 80 pixels, the second drops to
  // 0 and loses its text, and the flags tell the start cell from the continuation.
  a->MergeCell(true);
  EXPECT_EQ(t2->get_Rows(0)->ChildrenCount(), 2);
  EXPECT_TRUE(a->prop.Contains(paprColMergeFirst));
  EXPECT_TRUE(a->NextPar()->prop.Contains(paprColMerge));
  EXPECT_EQ(a->IsWidth(), 80);
  EXPECT_EQ(a->NextPar()->IsWidth(), 0);
  EXPECT_EQ(a->NextPar()->CharCount, 0);
  ExpectTreeInvariants(body);
}

TEST_F(TableWidths, SplittingAMergeOfFourGivesTwoMergesOfTwo) {
  TParagraph* table = BuildTable(1, 4);
  TParagraph* row = table->get_Rows(0);
  // The merged group has its whole width on the start cell. The flags are set by hand, so this
  // test does not depend on MergeCell.
  SetWidths(row, {1001, 0, 0, 0});
  TParagraph* first = row->ChildPar();
  for (TParagraph* c = first->NextPar(); c != nullptr; c = c->NextPar()) {
    c->prop.Include(paprColMerge);
  }
  first->prop.Include(paprColMergeFirst);
  // The four columns become two pairs, so the returned cell is column 2. The 1001 twips are spread
  // as 250 a cell, with the odd one going to the first. The "0" cut from "00" lands in front of
  // that cell's own "02".
  TParagraph* result = first->SplitCell(1, {});
  ExpectTreeInvariants(body);
  ASSERT_EQ(result, table->GetCell(0, 2));
  EXPECT_EQ(Widths(row), (std::vector<int32_t>{251, 250, 250, 250}));
  EXPECT_FALSE(first->prop.Contains(paprColMergeFirst));
  EXPECT_TRUE(table->GetCell(0, 1)->prop.Contains(paprColMerge));
  EXPECT_FALSE(table->GetCell(0, 2)->prop.Contains(paprColMerge));
  EXPECT_TRUE(table->GetCell(0, 3)->prop.Contains(paprColMerge));
  // The text from the split position moved into the returned cell.
  EXPECT_EQ(first->WideText(), u"0");
  EXPECT_EQ(result->WideText(), u"002");

  // A plain cell is halved; with zqOnlySplitMergedCells nothing happens.
  TParagraph* plain = BuildTable(1, 1)->get_Rows(0)->ChildPar();
  plain->ASet(ZqAT_COLWIDTH, 1001);
  EXPECT_EQ(plain->SplitCell(0, {zqOnlySplitMergedCells}), nullptr);
  // Position 2 is the end of "00". Of the 1001 twips the old cell keeps 500, and the new one takes
  // the odd twip.
  TParagraph* half = plain->SplitCell(2, {});
  ASSERT_EQ(half, plain->NextPar());
  EXPECT_EQ(plain->AGetDef(ZqAT_COLWIDTH, 0), 500);
  EXPECT_EQ(half->AGetDef(ZqAT_COLWIDTH, 0), 501);
  ExpectTreeInvariants(body);
}

TEST_F(TableWidths, SplittingTables) {
  TParagraph* table = BuildTable(3, 2);
  // FAIL leaves the test function, so the splits below run only after the call has thrown.
  try {
    table->GetCell(0, 0)->SplitTable(false);
    FAIL() << "a cell cannot split its table";
  } catch (const Exception& e) {
    EXPECT_EQ(MessageOf(e), "SplitTable must be executed with row paragraphs");
  }
  // The split falls behind the row it is called on: row 0 stays, rows 1 and 2 move, and the new
  // table therefore starts with the former "10".
  TParagraph* created = table->get_Rows(0)->SplitTable(false);
  ExpectTreeInvariants(body);
  EXPECT_EQ(table->NextPar(), created);
  EXPECT_EQ(table->RowCount(), 1);
  EXPECT_EQ(created->RowCount(), 2);
  EXPECT_EQ(created->GetCell(0, 0)->WideText(), u"10");
  // After the last row: an empty copy of it.
  TParagraph* tail = created->get_Rows(1)->SplitTable(false);
  EXPECT_EQ(tail->RowCount(), 1);
  EXPECT_EQ(tail->ColCount(), 2);
  EXPECT_EQ(tail->GetCell(0, 0)->CharCount, 0);
  ExpectTreeInvariants(body);
}

TEST_F(TableWidths, ColumnAndRowAttributes) {
  TParagraph* table = BuildTable(3, 3);
  table->GetCell(1, 1)->ASetColumn(ZqAT_BGColor, 5);
  table->GetCell(0, 2)->ASetRow(ZqAT_FGColor, 6);
  // Cell (0, 1) lies in both the column and the row and must carry both values.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(table->GetCell(r, c)->AGetDef(ZqAT_BGColor, 0), c == 1 ? 5 : 0);
      EXPECT_EQ(table->GetCell(r, c)->AGetDef(ZqAT_FGColor, 0), r == 0 ? 6 : 0);
    }
  }
  table->GetCell(2, 1)->ADelColumn(ZqAT_BGColor);
  EXPECT_FALSE(table->GetCell(0, 1)->AHasAttrib(ZqAT_BGColor));
}

// The content widths of a cell, as the engine would measure them: ten
// pixels per character.
void MeasureAsCharacters(TParagraph* p) {
  // Has to run after the last change to the text, since it makes one entry for each character
  // counted at that moment.
  TZqCharPos pos;
  pos.Width = 10;
  p->CharPos.assign(p->CharCount, pos);
}

TEST_F(TableWidths, ColumnsFillThePageExactly) {
  TParagraph* table = BuildTable(3, 3);
  table->GetCell(0, 0)->Insert(2, u" and some longer words", 0);
  table->GetCell(1, 2)->Insert(2, u"xxxxxxxx", 0);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) MeasureAsCharacters(table->GetCell(r, c));
  }
  // The pages cover three situations. 1000 is above the summed column maxima, 240 + 20 + 100 =
  // 360; 317 lies between these and the minima; 100 is below the minima, 60 + 20 + 100 = 180.
  for (int32_t page : {1000, 317, 100}) {
    table->UpdateTableMinMaxWidth(page);
    for (int r = 0; r < 3; ++r) {
      int32_t sum = 0;
      for (int c = 0; c < 3; ++c) sum += table->GetCell(r, c)->IsWidth();
      EXPECT_EQ(sum, page) << page;
    }
  }
  // Empty cells (every maximum 0) still share the width without dividing by 0.
  TParagraph* empty = BuildTable(2, 3);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) empty->GetCell(r, c)->DeleteChars(0, 2);
  }
  empty->UpdateTableMinMaxWidth(100);
  EXPECT_EQ(empty->GetCell(1, 0)->IsWidth() + empty->GetCell(1, 1)->IsWidth() +
                empty->GetCell(1, 2)->IsWidth(),
            100);
  int32_t maximum = 0;
  EXPECT_EQ(table->GetCell(0, 0)->CalcMinimumWidth(maximum), 60);  // "longer"
  EXPECT_EQ(maximum, 240);
}

TEST_F(TableWidths, ContentWidthsLayTheColumnsOut) {
  ASSERT_EQ(props.XPixelsPerInch(), 96);
  TParagraph* table = BuildTable(2, 3);
  table->GetCell(0, 1)->Insert(2, u" much longer text", 0);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      TParagraph* cell = table->GetCell(r, c);
      MeasureAsCharacters(cell);
      int32_t mx = 0;
      cell->_SetMinMaxWidth(cell->CalcMinimumWidth(mx), mx);
    }
  }
  auto rowWidth = [&](int r) {
    int32_t sum = 0;
    for (int c = 0; c < 3; ++c) sum += table->GetCell(r, c)->IsWidth();
    return sum;
  };
  // Both pages are wider than the text needs, at most 19 characters or 190 pixels in the middle
  // column, so aligning has to stretch the columns.
  for (int32_t page : {2000, 700}) {
    int32_t mx = 0;
    int32_t mn = 0;
    EXPECT_EQ(table->UpdateMinMaxWidth(page, true, mx, mn), page);
    EXPECT_EQ(rowWidth(0), page) << page;
    EXPECT_EQ(rowWidth(1), page) << page;
    EXPECT_GE(mn, page);
  }
  // Without aligning, a table narrower than the page takes its maxima.
  int32_t mx = 0;
  int32_t mn = 0;
  const int32_t natural = table->UpdateMinMaxWidth(5000, false, mx, mn);
  EXPECT_LT(natural, 5000);
  EXPECT_EQ(rowWidth(0), natural);
  // A table of fixed cells keeps their widths and stops fitting itself.
  TParagraph* fixed = BuildTable(1, 2);
  SetWidths(fixed->get_Rows(0), {300, 400});
  fixed->UpdateMinMaxWidth(5000, true, mx, mn);
  EXPECT_TRUE(fixed->prop.Contains(paprDisableAutoFit));
  // At 96 pixels per inch a pixel is 15 twips: 300 / 15 = 20, and 400 / 15 = 26.7 is rounded to
  // 27. The total of 67 ignores the page of 5000 although aligning was asked for.
  EXPECT_EQ(fixed->IsWidth(), 20 + 27 + 2 * 10);  // 300, 400 and 150 twips each side
}

// The narrowest width of a text is its widest piece between the places a
// line may break; the widest is its longest line.
TEST_F(TableWidths, ContentWidthsFollowTheLineBreaks) {
  struct Case {
    const char16_t* text;
    int32_t minimum;
    int32_t maximum;
  };
  // At ten pixels a character, "cdef" gives 40 and "package-" 80. The non-breaking space holds
  // "Weekly" and "Edition" together as 14 characters, and the line feed ends that line, so
  // "Archives" adds nothing to the maximum.
  const std::vector<Case> cases = {
      {u"ab cdef", 40, 70},
      {u"package-name-10", 80, 150},  // a line may break after "package-"
      {u"2026-12-01", 100, 100},      // but not in front of a digit
      {u"Weekly\u00A0Edition\nArchives", 140, 140},  // one line each
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.text));
    TParagraph* cell = BuildTable(1, 1)->GetCell(0, 0);
    cell->DeleteChars(0, 2);
    cell->Insert(0, c.text, 0);
    MeasureAsCharacters(cell);
    int32_t maximum = 0;
    EXPECT_EQ(cell->CalcMinimumWidth(maximum), c.minimum);
    EXPECT_EQ(maximum, c.maximum);
  }
}

// Columns whose words together are wider than the page still share it:
// every cell keeps room in the row.
TEST_F(TableWidths, MinimaWiderThanThePageShareIt) {
  ASSERT_EQ(props.XPixelsPerInch(), 96);
  TParagraph* table = BuildTable(2, 3);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      TParagraph* cell = table->GetCell(r, c);
      // With the digits in front, the first column needs 12 characters or 120 pixels and the
      // others 60 each, 240 in all for a page of 150.
      cell->Insert(2, c == 0 ? u"longerword" : u"word", 0);
      MeasureAsCharacters(cell);
      int32_t mx = 0;
      cell->_SetMinMaxWidth(cell->CalcMinimumWidth(mx), mx);
    }
  }
  for (const bool align : {false, true}) {
    SCOPED_TRACE(align);
    int32_t mx = 0;
    int32_t mn = 0;
    table->UpdateMinMaxWidth(150, align, mx, mn);
    EXPECT_GE(mn, 150);
    for (int r = 0; r < 2; ++r) {
      int32_t sum = 0;
      for (int c = 0; c < 3; ++c) {
        // An even share would be 50 pixels. The bound of 20 catches a column squeezed out by its
        // neighbours and leaves the exact distribution open.
        EXPECT_GT(table->GetCell(r, c)->IsWidth(), 20) << r << "," << c;
        sum += table->GetCell(r, c)->IsWidth();
      }
      EXPECT_EQ(sum, 150);
    }
  }
}

TEST_F(TableWidths, TheColumnGridOfATable) {
  TParagraph* table = BuildTable(2, 2);
  SetWidths(table->get_Rows(0), {1000, 2010});
  table->get_Rows(1)->ChildPar()->NextPar()->DeleteParagraph();
  SetWidths(table->get_Rows(1), {3000});
  std::vector<int32_t> grid;
  // True asks for right edges measured from the table's left side. The rows end at 3010 and 3000,
  // close enough to count as one edge, so two entries remain. False, further down, asks for the
  // column widths, 3000 - 1000 = 2000 for the second.
  ASSERT_TRUE(table->CalculateTableGrid(true, grid));
  EXPECT_EQ(grid, (std::vector<int32_t>{1000, 3000}));
  EXPECT_FALSE(table->GetCell(0, 0)->AHasAttrib(kMergeCount));
  EXPECT_FALSE(table->GetCell(0, 1)->AHasAttrib(kMergeCount));
  EXPECT_EQ(table->GetCell(1, 0)->AGetDef(kMergeCount, 0), 2);
  ASSERT_TRUE(table->CalculateTableGrid(false, grid));
  EXPECT_EQ(grid, (std::vector<int32_t>{1000, 2000}));
  // A cell is no table: the call fails and also clears the entries left by the call before, so no
  // stale grid remains.
  EXPECT_FALSE(table->GetCell(0, 0)->CalculateTableGrid(false, grid));
  EXPECT_TRUE(grid.empty());

  // The wide cell becomes a start cell and one merged cell.
  EXPECT_TRUE(table->CreateMergedCells());
  TParagraph* row = table->get_Rows(1);
  ASSERT_EQ(row->ChildrenCount(), 2);
  // The 3000 twips are halved and do not follow the grid's 1000 and 2000.
  EXPECT_EQ(Widths(row), (std::vector<int32_t>{1500, 1500}));
  EXPECT_TRUE(row->LastChild()->prop.Contains(paprColMerge));
  EXPECT_FALSE(BuildTable(2, 2)->CreateMergedCells());
  ExpectTreeInvariants(body);
}

TEST_F(TableWidths, SplittingRows) {
  TParagraph* table = BuildTable(2, 3);
  // The only cell of the last row cannot move anywhere.
  TParagraph* single = BuildTable(1, 1);
  EXPECT_EQ(single->GetCell(0, 0)->SplitRow({}), nullptr);
  EXPECT_EQ(single->RowCount(), 1);

  SetWidths(table->get_Rows(0), {1000, 1200, 1400});
  TParagraph* middle = table->GetCell(0, 1);
  // The cell moves to a new row directly below, and its 1200 twips go to the left neighbour, 1000
  // + 1200 = 2200, so the first row stays 3600 wide. The paragraph object itself moves, which is
  // why the old pointer is returned.
  EXPECT_EQ(middle->SplitRow({zqOnlyMoveOneCell}), middle);
  ExpectTreeInvariants(body);
  ASSERT_EQ(table->RowCount(), 3);
  EXPECT_EQ(Widths(table->get_Rows(0)), (std::vector<int32_t>{2200, 1400}));
  ASSERT_EQ(table->get_Rows(1)->ChildrenCount(), 1);
  EXPECT_EQ(table->GetCell(1, 0), middle);

  // Moving the last cells onto the front of the next row.
  TParagraph* moved = table->GetCell(0, 1)->SplitRow({zqPrependToNextRow});
  EXPECT_EQ(table->get_Rows(1)->ChildPar(), moved);
  EXPECT_EQ(table->GetCell(1, 1), middle);
  ExpectTreeInvariants(body);
}

}  // namespace
