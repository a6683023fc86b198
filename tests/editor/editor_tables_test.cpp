// The table, row and cell around the cursor, their counts and numbers,
// moving into cells and tables, finding tables, and the column-width
// commands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace editor_tables {

// Checks how the editor finds the table, row and cell around the cursor, moves the cursor between
// them and rewrites column widths. One document serves the tests: SetUp loads it, keeps pointers
// to its tables and cells, and names one table and one text paragraph for the searches by name. At
// places the cursor before a command, and TextOf gives the paragraph of a cell in which it can
// stand. The width tests first write or remove width attributes on these cells, then run a command
// on the whole document and read the attributes back.
std::string Document(const std::string& body) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\n" + body + "}";
}

std::string Row(std::initializer_list<const char*> cells, int width = 2000) {
  std::string r = "\\trowd";
  // Each \cellx gives the right edge of a cell counted from the start of the row, not its width,
  // so three cells of 2000 need 2000, 4000 and 6000.
  for (size_t i = 1; i <= cells.size(); ++i) r += "\\cellx" + std::to_string(width * static_cast<int>(i));
  r += "\\pard\\intbl ";
  for (const char* c : cells) r += std::string(c) + "\\cell ";
  return r + "\\row\n";
}

// "before", a 2 x 2 table whose first cell holds a nested table, "between",
// a 1 x 3 table, "after".
std::string Tables() {
  // The row made from a2 and b2 follows the first row directly and so becomes the second row of
  // the same table. The paragraph "between" is what keeps the x, y, z row a table of its own.
  return Document(
      "\\pard before\\par\n"
      "\\trowd\\cellx3000\\cellx6000\n"
      "\\pard\\intbl\\itap1 a1\\par\n"
      "\\pard\\intbl\\itap2 n1\\nestcell n2\\nestcell\n"
      "{\\*\\nesttableprops\\trowd\\cellx1200\\cellx2400\\nestrow}{\\nonesttables\\par}\n"
      "\\pard\\intbl\\itap1 tail\\cell b1\\cell\\row\n" +
      Row({"a2", "b2"}, 3000) + "\\pard between\\par\n" + Row({"x", "y", "z"}) +
      "\\pard after\\par}");
}

class EditorTables : public ::testing::Test {
protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can use the pointers
    // set below without checking them.
    ASSERT_TRUE(ShowLoaded(editor, Tables(), 700, 500));
    cursor = editor.TextCursor();
    body = editor.Memo()->Body();
    // The top-level chain: before, table 1, between, table 2, after.
    TParagraph* p = body->FirstPar();
    before = p;
    for (; p != nullptr; p = p->NextPar()) {
      // The conditional chooses the variable to assign to: the first table found goes into table1,
      // which is still null, and a later one into table2.
      if (p->ParagraphType() == zqIsTable) (table1 == nullptr ? table1 : table2) = p;
    }
    ASSERT_NE(table1, nullptr);
    ASSERT_NE(table2, nullptr);
    between = table1->NextPar();
    ASSERT_NE(between, nullptr);
    // The text paragraph gets a name as well, so that the searches can be tried with a name that
    // exists but belongs to no table.
    table2->SetName(u"Prices");
    before->SetName(u"Intro");
    // GetCell takes the row first and then the column. MoveToCell, tested below, takes them the
    // other way round.
    a1 = table1->GetCell(0, 0);
    b1 = table1->GetCell(0, 1);
    a2 = table1->GetCell(1, 0);
    b2 = table1->GetCell(1, 1);
    ASSERT_NE(b2, nullptr);
    // The nested table is a child of the cell, among the cell's further paragraphs, so the search
    // goes through the children of a1.
    for (TParagraph* c = a1->ChildPar(); c != nullptr; c = c->NextPar()) {
      if (c->ParagraphType() == zqIsTable) nested = c;
    }
    ASSERT_NE(nested, nullptr) << "the first cell holds a table";
  }
  void At(TParagraph* par, int32_t pos = 0) {
    // The old selection is dropped first, so that a test starts from a plain cursor.
    cursor->HideSelection();
    cursor->MoveTo(par, pos, false);
    ASSERT_EQ(cursor->active_paragraph, par);
  }
  // The first paragraph that holds text in a cell (the cell or its child).
  static TParagraph* TextOf(TParagraph* cell) {
    // A cell that has text, or has no children, is returned itself, so an empty cell still gives a
    // place for the cursor. Only the first child is looked at.
    return cell->CharCount > 0 || cell->ChildPar() == nullptr ? cell : cell->ChildPar();
  }

  TLoggedEditor editor;
  TZqRTFDataCursor* cursor = nullptr;
  TZqRTFDataBlock* body = nullptr;
  // The null defaults matter: SetUp tells the first table from the second by table1 being null,
  // and its checks find whatever was not loaded.
  TParagraph *before = nullptr, *between = nullptr, *table1 = nullptr, *table2 = nullptr;
  TParagraph *a1 = nullptr, *b1 = nullptr, *a2 = nullptr, *b2 = nullptr, *nested = nullptr;
};

TEST_F(EditorTables, ReadingOutsideAndInsideTables) {
  At(before, 1);
  EXPECT_EQ(editor.Table(), nullptr);
  EXPECT_EQ(editor.TableRow(), nullptr);
  EXPECT_EQ(editor.TableCell(), nullptr);
  EXPECT_FALSE(editor.InTable());
  EXPECT_EQ(editor.GetCell(0, 0), nullptr);
  // Outside tables the counts and numbers are -1, because 0 is a real column or row number. The
  // width is 0.
  EXPECT_EQ(editor.TableColCount(), -1);
  EXPECT_EQ(editor.TableRowCount(), -1);
  EXPECT_EQ(editor.TableColNumber(), -1);
  EXPECT_EQ(editor.TableRowNumber(), -1);
  EXPECT_EQ(editor.TableCellWidth(), 0);
  // Writing outside tables does nothing.
  editor.SetTableColNumber(1);
  editor.SetTableRowNumber(1);
  editor.SetTableCellWidth(500);
  EXPECT_EQ(cursor->active_paragraph, before);

  At(TextOf(b2), 1);
  EXPECT_EQ(editor.Table(), table1);
  EXPECT_EQ(editor.TableRow(), b2->ParentPar());
  EXPECT_EQ(editor.TableCell(), b2);
  EXPECT_TRUE(editor.InTable());
  EXPECT_EQ(editor.GetCell(0, 1), b1);
  EXPECT_EQ(editor.GetCell(5, 0), nullptr);
  EXPECT_EQ(editor.TableColCount(), 2);
  EXPECT_EQ(editor.TableRowCount(), 2);
  // Columns and rows are numbered from 0, so b2 in a 2 x 2 table is column 1 of row 1.
  EXPECT_EQ(editor.TableColNumber(), 1);
  EXPECT_EQ(editor.TableRowNumber(), 1);
  // The edges 3000 and 6000 make a cell 3000 wide. The layout works in whole pixels, hence the
  // leeway of 40 twips.
  EXPECT_NEAR(editor.TableCellWidth(), 3000, 40);

  // Inside the nested table the innermost table is the current one.
  At(TextOf(nested->GetCell(0, 1)), 0);
  EXPECT_EQ(editor.Table(), nested);
  EXPECT_EQ(editor.TableColCount(), 2);
  // The row count tells the two tables apart: the nested one has a single row, the outer one two,
  // while both have two columns.
  EXPECT_EQ(editor.TableRowCount(), 1);
  EXPECT_EQ(editor.TableColNumber(), 1);
}

TEST_F(EditorTables, NumbersMoveTheCursorToCells) {
  At(TextOf(b2), 0);
  // Setting the column keeps the row, so b2 leads to a2. Setting the row then keeps the column, so
  // a2 leads to a1.
  editor.SetTableColNumber(0);
  EXPECT_EQ(cursor->active_paragraph, a2);
  editor.SetTableRowNumber(0);
  EXPECT_EQ(cursor->active_paragraph, a1);
  // No such cell or row: the cursor stays.
  editor.SetTableColNumber(7);
  editor.SetTableRowNumber(7);
  editor.SetTableRowNumber(-1);
  EXPECT_EQ(cursor->active_paragraph, a1);
}

TEST_F(EditorTables, AssignmentsCheckTheKindOfParagraph) {
  struct Case {
    const char* name;
    // A pointer to the setter lets one loop try all three assignments.
    void (TZqCustomRtfEdit::*set)(TParagraph*);
    TParagraph* value;
    const char16_t* message;
  };
  At(TextOf(b2), 1);
  TParagraph* row0 = b1->ParentPar();
  const Case wrong[] = {
      {"table := a text paragraph", &TZqCustomRtfEdit::SetTable, before,
       u"Table expected in assignment!"},
      {"table := a row", &TZqCustomRtfEdit::SetTable, row0, u"Table expected in assignment!"},
      {"table := nil", &TZqCustomRtfEdit::SetTable, nullptr, u"Table expected in assignment!"},
      {"row := a table", &TZqCustomRtfEdit::SetTableRow, table1, u"Row expected in assignment!"},
      {"row := a cell", &TZqCustomRtfEdit::SetTableRow, b1, u"Row expected in assignment!"},
      {"cell := a row", &TZqCustomRtfEdit::SetTableCell, row0, u"Cell expected in assignment!"},
      {"cell := a text paragraph", &TZqCustomRtfEdit::SetTableCell, between,
       u"Cell expected in assignment!"},
  };
  for (const Case& c : wrong) {
    SCOPED_TRACE(c.name);
    try {
      (editor.*c.set)(c.value);
      // Reached only if the setter returned without throwing. It notes the failure, and the checks
      // after the try block still run.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), UnicodeString(c.message));
    }
    // The kind is checked before the cursor moves, so a refused value leaves both its cell and its
    // position as they were.
    EXPECT_EQ(editor.TableCell(), b2);
    EXPECT_EQ(cursor->active_posinpar, 1);
  }
  // Right kinds: a table goes to its first row's first cell, a row to its
  // first cell, a cell keeps the position in the paragraph.
  editor.SetTable(table2);
  EXPECT_EQ(editor.TableCell(), table2->GetCell(0, 0));
  editor.SetTableRow(b2->ParentPar());
  EXPECT_EQ(cursor->active_paragraph, a2);
  // Position 2 is the end of "a2". The text "b1" is just as long, so the position can be kept when
  // the cell changes.
  At(a2, 2);
  editor.SetTableCell(b1);
  EXPECT_EQ(cursor->active_paragraph, b1);
  EXPECT_EQ(cursor->active_posinpar, 2);
}

TEST_F(EditorTables, AnEmptyTableOrRowBecomesTheCursorParagraph) {
  // A row without cells and a table without rows, made in the tree.
  TParagraph* emptyTable = between->AppendNewPar();
  // The type has to be set before SetTable is called, since a paragraph of another kind is refused
  // with an exception.
  emptyTable->SetParagraphType(zqIsTable);
  editor.SetTable(emptyTable);
  EXPECT_EQ(cursor->active_paragraph, emptyTable);
  EXPECT_EQ(editor.Table(), emptyTable);
  TParagraph* emptyRow = emptyTable->AppendChild(nullptr);
  emptyRow->SetParagraphType(zqIsTableRow);
  // The cursor leaves the empty table first, so that the next check sees a move made by SetTable.
  At(before, 0);
  editor.SetTable(emptyTable);  // a table with a row of no cells
  // SetTable goes down from the table to its first row and on to the first cell, and stops at the
  // deepest level there is: here the row, above the table itself.
  EXPECT_EQ(cursor->active_paragraph, emptyRow);
  EXPECT_EQ(editor.TableRow(), emptyRow);
}

// An empty name means the table around the cursor, so it fails outside tables. Letter case does
// not count in a name: "prices" finds "Prices". A name that belongs to a text paragraph gives
// false, like an unknown one.
TEST_F(EditorTables, MoveToCellByTableNameOrInTheCurrentTable) {
  struct Case {
    const char* name;
    TParagraph* from;
    int32_t col, row;
    const char16_t* table;
    TParagraph* to;  // nil: false and the cursor stays
  } cases[] = {
      {"current table", TextOf(b2), 0, 0, u"", a1},
      {"named table", before, 2, 0, u"Prices", table2->GetCell(0, 2)},
      {"named table from inside another", TextOf(b2), 1, 0, u"prices", table2->GetCell(0, 1)},
      {"no such cell", TextOf(b2), 5, 0, u"", nullptr},
      {"no such row", TextOf(b2), 0, 9, u"", nullptr},
      {"outside tables without name", before, 0, 0, u"", nullptr},
      {"name of a paragraph that is no table", TextOf(b2), 0, 0, u"Intro", nullptr},
      {"unknown name", TextOf(b2), 0, 0, u"Nowhere", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at position 1 tells the outcomes apart: a move ends at position 0, a refusal leaves
    // the cursor at 1.
    At(c.from, 1);
    const bool moved = editor.MoveToCell(c.col, c.row, c.table);
    EXPECT_EQ(moved, c.to != nullptr);
    if (c.to != nullptr) {
      EXPECT_EQ(cursor->active_paragraph, TextOf(c.to));
      EXPECT_EQ(cursor->active_posinpar, 0);
    } else {
      EXPECT_EQ(cursor->active_paragraph, c.from);
      EXPECT_EQ(cursor->active_posinpar, 1);
    }
  }
}

// Here an empty name means the first table of the document, even from inside another one, unlike
// in MoveToCell. {NESTEDTABLE} looks only in the cursor's cell, and {NEXTTABLE} looks onward from
// the cursor's table or paragraph and does not start again at the top.
TEST_F(EditorTables, MoveToTableChoosesItsTarget) {
  struct Case {
    const char* name;
    TParagraph* from;
    const char16_t* table;
    TParagraph* to;  // the target's first cell; nil: false
  };
  const Case cases[] = {
      {"empty name: the first table", TextOf(table2->GetCell(0, 2)), u"", a1},
      {"nested table of the current cell", TextOf(a1), u"{NESTEDTABLE}", nested->GetCell(0, 0)},
      {"nested table outside a cell", before, u"{NESTEDTABLE}", nullptr},
      {"nested table in a cell without one", TextOf(b2), u"{NESTEDTABLE}", nullptr},
      {"next table after the current one", TextOf(b2), u"{NEXTTABLE}", table2->GetCell(0, 0)},
      {"next table after a text paragraph", between, u"{NEXTTABLE}", table2->GetCell(0, 0)},
      {"next table from the first paragraph", before, u"{NEXTTABLE}", a1},
      {"no table after the last one", TextOf(table2->GetCell(0, 1)), u"{NEXTTABLE}", nullptr},
      {"by name", before, u"Prices", table2->GetCell(0, 0)},
      {"a paragraph's name is no table's", TextOf(b2), u"Intro", nullptr},
      {"unknown name", TextOf(b2), u"Nowhere", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    At(c.from, 1);
    const bool moved = editor.MoveToTable(c.table);
    EXPECT_EQ(moved, c.to != nullptr);
    if (c.to != nullptr) {
      EXPECT_EQ(cursor->active_paragraph, TextOf(c.to));
      EXPECT_EQ(cursor->active_posinpar, 0);
    } else {
      EXPECT_EQ(cursor->active_paragraph, c.from);
    }
  }
}

// FindTable does not check the kind of paragraph it finds, so a result that is not null need not
// be a table. MoveToCell and MoveToTable refuse "Intro" all the same.
TEST_F(EditorTables, FindTableByNameOrTheFirstTable) {
  EXPECT_EQ(editor.FindTable(u""), table1);
  EXPECT_EQ(editor.FindTable(u"Prices"), table2);
  EXPECT_EQ(editor.FindTable(u"Intro"), before);  // any kind of paragraph
  EXPECT_EQ(editor.FindTable(u"Nowhere"), nullptr);
}

TEST_F(EditorTables, CellWidthWriteFixesTheWidthInTwips) {
  At(TextOf(b2), 0);
  // A percent width is set first, because writing a fixed width has to remove it; the cell would
  // otherwise carry two widths that disagree.
  b2->ASet(ZqAT_COLWIDTH_PC, 5000);
  editor.SetTableCellWidth(2500);
  EXPECT_FALSE(b2->AHasAttrib(ZqAT_COLWIDTH_PC));
  EXPECT_EQ(b2->AGetDef(ZqAT_COLWIDTH, 0), 2500);
  EXPECT_FALSE(b1->AHasAttrib(ZqAT_COLWIDTH_PC) && b1->AGetDef(ZqAT_COLWIDTH, 0) == 2500);
}

TEST_F(EditorTables, FixAllCellWidthsReachesNestedTables) {
  // Percentages everywhere, nested table included: all become twips.
  for (TParagraph* t : {table1, table2, nested}) {
    // The table's own width is removed, so a value found afterwards must have been written by the
    // command.
    t->ADel(ZqAT_BoxWidth);
    for (TParagraph* row = t->ChildPar(); row != nullptr; row = row->NextPar()) {
      for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
        c->ADel(ZqAT_COLWIDTH);
        c->ASet(ZqAT_COLWIDTH_PC, 5000);
      }
    }
  }
  editor.TableFixAllCellWidths(0);
  for (TParagraph* t : {table1, table2, nested}) {
    EXPECT_GT(t->AGetDef(ZqAT_BoxWidth, 0), 0);
    for (TParagraph* row = t->ChildPar(); row != nullptr; row = row->NextPar()) {
      for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
        EXPECT_FALSE(c->AHasAttrib(ZqAT_COLWIDTH_PC));
        // The stored width has to agree with the laid-out width of the same cell, within 20 twips
        // for rounding.
        EXPECT_NEAR(c->AGetDef(ZqAT_COLWIDTH, 0), c->CellWidthTwips(), 20);
      }
    }
  }
}

TEST_F(EditorTables, MakeCellWidthPercentagesAndTheTableWidth) {
  const TTextHeader& header = editor.RTFData()->Header();
  const int32_t textWidth = header.PageWidth() - header.LeftMargin() - header.RightMargin();
  ASSERT_GT(textWidth, 0);
  // Without word wrap the page's text width is what table widths are measured against; with it the
  // window is, as the next test shows.
  editor.SetWordWrap(false);
  // Half the text width should become 5000 of 10000. Halving an odd number loses half a twip,
  // hence the leeway of 1 below.
  table2->ASet(ZqAT_BoxWidth, textWidth / 2);
  nested->ASet(ZqAT_BoxWidth, 1000);
  // Read before the command runs: this cell, not the page, is what the width of the nested table
  // is measured against.
  const int32_t cellWidth = a1->CellWidthTwips();
  ASSERT_GT(cellWidth, 0);
  table1->ADel(ZqAT_BoxWidth);
  editor.TableMakeCellWidthPC(true);
  // Cell widths become percentages summing to the whole row.
  int32_t sum = 0;
  for (TParagraph* c = table2->GetCell(0, 0); c != nullptr; c = c->NextPar()) {
    EXPECT_FALSE(c->AHasAttrib(ZqAT_COLWIDTH));
    sum += c->AGetDef(ZqAT_COLWIDTH_PC, 0);
  }
  // The three shares are rounded one by one, so their sum may miss 10000 by a little.
  EXPECT_NEAR(sum, 10000, 3);
  // The table width: a share of the page's text width, or of the cell.
  EXPECT_FALSE(table2->AHasAttrib(ZqAT_BoxWidth));
  EXPECT_NEAR(table2->AGetDef(ZqAT_BoxWidth_PC, 0), 5000, 1);
  EXPECT_FALSE(nested->AHasAttrib(ZqAT_BoxWidth));
  // In a cell of 3000 twips, 1000 gives 1000 / 3000 * 10000 = 3333. The cap of 10000 covers a
  // nested table wider than its cell.
  EXPECT_EQ(nested->AGetDef(ZqAT_BoxWidth_PC, 0),
            std::min<long>(10000, std::lround(1000.0 / cellWidth * 10000)));
  EXPECT_FALSE(table1->AHasAttrib(ZqAT_BoxWidth_PC));  // it had no width to convert
}

TEST_F(EditorTables, MakeCellWidthPercentagesWithWordWrapFollowsTheWindow) {
  editor.SetWordWrap(true);
  Pump();
  table2->ASet(ZqAT_BoxWidth, 1440);
  editor.TableMakeCellWidthPC(true);
  const int32_t zoom = editor.Zooming();
  // Turns the window width into twips, with the zoom taken out. A client width of 700 pixels at
  // zoom 100 and offset 0 gives 700 * 1440 / 96 = 10500, so a table of 1440 becomes about 1371 of
  // 10000.
  const double window =
      (editor.ClientWidth() / static_cast<double>(zoom) * 100 * 1440 - editor.XOffset()) / 96.0;
  EXPECT_FALSE(table2->AHasAttrib(ZqAT_BoxWidth));
  EXPECT_NEAR(table2->AGetDef(ZqAT_BoxWidth_PC, 0), std::min(10000.0, 1440 / std::round(window) * 10000),
              2);
  // A window of no width gives nothing to refer to: the fixed width stays.
  table2->ADel(ZqAT_BoxWidth_PC);
  table2->ASet(ZqAT_BoxWidth, 1440);
  editor.SetBounds(0, 0, 0, 300);
  Pump();
  // Confirms that the width is really 0 after the resize; otherwise the conversion would have
  // something to divide by and the next checks would mean nothing.
  ASSERT_EQ(editor.ClientWidth(), 0);
  editor.TableMakeCellWidthPC(true);
  EXPECT_EQ(table2->AGetDef(ZqAT_BoxWidth, 0), 1440);
  EXPECT_FALSE(table2->AHasAttrib(ZqAT_BoxWidth_PC));
  // So does a nested table whose cell has no width yet.
  nested->ASet(ZqAT_BoxWidth, 900);
  nested->ADel(ZqAT_BoxWidth_PC);
  // A width of 0 stands for a cell that has not been laid out. The nested table refers to its
  // cell, so it needs this case besides the window's.
  a1->SetCellWidthTwips(0);
  editor.TableMakeCellWidthPC(true);
  EXPECT_EQ(nested->AGetDef(ZqAT_BoxWidth, 0), 900);
  EXPECT_FALSE(nested->AHasAttrib(ZqAT_BoxWidth_PC));
}

TEST_F(EditorTables, AdjustCellWidthFitsTablesToThePage) {
  TZqRTFSectionProps* section = editor.RTFData()->GetPageProps(table2);
  ASSERT_NE(section, nullptr);
  const int32_t page = section->PageWidth();
  const int32_t left = section->LeftMargin();
  const int32_t right = section->RightMargin();
  // Too wide, past the page: cut to the page's edge.
  table2->ASet(ZqAT_BoxMarginLeft, 100);
  // Twice the page width is too much whatever the page size, so the test does not depend on one.
  table2->ASet(ZqAT_BoxWidth, page * 2);
  // Without a width: the last cell reaches the right margin.
  table1->ADel(ZqAT_BoxWidth);
  table1->ADel(ZqAT_BoxMarginLeft);
  for (TParagraph* row = table1->ChildPar(); row != nullptr; row = row->NextPar()) {
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
      c->ADel(ZqAT_COLWIDTH_PC);
      c->ASet(ZqAT_COLWIDTH, 1000);
    }
  }
  editor.TableAdjustCellWidth(0);
  // The limit is the edge of the paper, not the right margin: on a page of 12240 with a left
  // margin of 1440, 12240 - (100 + 1440) = 10700.
  EXPECT_EQ(table2->AGetDef(ZqAT_BoxWidth, 0), page - (100 + left));
  // For a table without a width both margins are taken off: with 1440 on each side of a 12240 page
  // the cells of a row have to add up to 9360, where they began with 1000 each.
  const int32_t target = page - right - left;
  for (TParagraph* row = table1->ChildPar(); row != nullptr; row = row->NextPar()) {
    int32_t sum = 0;
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
      sum += c->AGetDef(ZqAT_COLWIDTH, 0);
    }
    // The sum is checked for each row, since the rows store their cell widths separately.
    EXPECT_EQ(sum, target);
  }
  // A table that leaves enough room keeps its width.
  table2->ASet(ZqAT_BoxWidth, 2000);
  editor.TableAdjustCellWidth(0);
  // The command only cuts what is too wide: a stored width that fits is not stretched to the
  // margin.
  EXPECT_EQ(table2->AGetDef(ZqAT_BoxWidth, 0), 2000);
}

}  // namespace editor_tables
