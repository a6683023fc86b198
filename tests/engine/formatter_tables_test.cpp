// Tables in the page formatter with fixed metrics (10 by 20 pixels a
// character, 96 pixels per inch: 15 twips a pixel).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "source/engine/ZqRTFFormatter.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqVirtPage.h"
#include "tests/engine/formatter_test_support.h"

using formatter_test::AddTable;
using formatter_test::kCharHeight;
using formatter_test::kCharWidth;
using formatter_test::LayoutDoc;

namespace {

// A text area of `chars` characters by `lines` lines.
void TablePage(LayoutDoc& d, int32_t chars, int32_t lines) {
  TTextHeader& h = d.doc.Header();
  h.SetLeftMargin(720);
  h.SetRightMargin(720);
  h.SetTopMargin(720);
  h.SetBottomMargin(720);
  // The two margins of 720 are added back, so the text area is exactly chars wide. 20 characters
  // give 20 * 10 * 15 + 1440 = 4440 twips with 200 pixels for text. A table in it measures 199,
  // one pixel less, which explains the odd widths expected below.
  h.SetPageWidth(chars * kCharWidth * 15 + 1440);
  h.SetPageHeight(lines * kCharHeight * 15 + 1440);
}

// Walks the table's children, so the index counts rows as they are now linked, including any the
// layout has added. An index past the end gives nullptr, which must not be passed on to Cell, as
// that reads its row without a check.
TParagraph* Row(TParagraph* table, int32_t index) {
  TParagraph* row = table->ChildPar();
  for (int32_t i = 0; i < index && row != nullptr; ++i) row = row->NextPar();
  return row;
}

TParagraph* Cell(TParagraph* row, int32_t index) {
  TParagraph* cell = row->ChildPar();
  for (int32_t i = 0; i < index && cell != nullptr; ++i) cell = cell->NextPar();
  return cell;
}

// The lines of a page with any of the flag bits.
std::vector<TZqVirtPageImageLineRef> LinesWith(TZqVirtPage* page, uint32_t flags) {
  std::vector<TZqVirtPageImageLineRef> out;
  for (int32_t i = 0; i < page->LineCount(); ++i) {
    TZqVirtPageImageLineRef ref;
    page->GetLine(i, ref);
    // All the given bits must be set, and more may be. Asking for 19 (16 + 2 + 1) leaves out a
    // table's start line with flags 3, but asking for 3 also returns the cell frames, so callers
    // who want start lines compare the flags once more.
    if ((ref.lineflags & flags) == flags) out.push_back(ref);
  }
  return out;
}

// The frame line of a cell on a page (lineflags 19), nullptr-like h -1.
TZqVirtPageImageLineRef FrameOf(TZqVirtPage* page, const TParagraph* cell) {
  for (const TZqVirtPageImageLineRef& ref : LinesWith(page, 19)) {
    if (ref.Par == cell) return ref;
  }
  TZqVirtPageImageLineRef none;
  // A height of -1 marks a cell without a frame on this page. Callers test h >= 0 or compare with
  // -1 before they rely on the other fields.
  none.h = -1;
  return none;
}

// The page of a text line (frames left out).
int32_t PageOfLine(LayoutDoc& d, const TParagraph* par, int32_t lin) {
  for (int32_t i = 0; i < d.Pages(); ++i) {
    for (int32_t k = 0; k < d.Page(i)->LineCount(); ++k) {
      TZqVirtPageImageLineRef ref;
      d.Page(i)->GetLine(k, ref);
      // A cell's frame carries the same paragraph as the cell's text, so the structure flag has to
      // be checked too. Without it a frame could be taken for a text line and give the wrong page.
      if (ref.Par == par && ref.LineNr == lin && (ref.lineflags & ZqLineFlagStructure) == 0) {
        return i;
      }
    }
  }
  return -1;
}

}  // namespace

// The text area is 100 pixels wide and the table 99, so the columns get 49 and 50. In the second
// one "gh ij kl" needs 80 pixels and wraps, which makes its row at least 40 high. The frame of the
// short cell beside it must be stretched to the same height.
TEST(FormatterTablesTest, CellsLieSideBySideAndTheTextAfterTheTableFollowsIt) {
  LayoutDoc d;
  TablePage(d, 10, 10);
  TParagraph* before = d.Add(u"before");
  TParagraph* table = AddTable(before, {{u"ab", u"cd"}, {u"ef", u"gh ij kl"}});
  TParagraph* after = d.body->AppendNewPar(true);
  after->Insert(0, u"after", 0);
  after->prop.Include(paprMustInit);
  d.Layout();
  ASSERT_EQ(d.Pages(), 1);
  TZqVirtPage* page = d.Page(0);
  const int32_t left = page->GetFreeRect(0)->x;
  // Two columns: the first gets half the table, the last the rest.
  const TZqVirtPageImageLineRef a = FrameOf(page, Cell(Row(table, 0), 0));
  const TZqVirtPageImageLineRef b = FrameOf(page, Cell(Row(table, 0), 1));
  EXPECT_EQ(a.x, left);
  EXPECT_EQ(b.x, left + a.w);
  EXPECT_EQ(a.w + b.w, 99);
  EXPECT_EQ(a.Y, b.Y);
  // The second row is below the first and as high as its highest cell
  // ("gh ij kl" takes two lines in 50 pixels).
  const TZqVirtPageImageLineRef c = FrameOf(page, Cell(Row(table, 1), 0));
  const TZqVirtPageImageLineRef e = FrameOf(page, Cell(Row(table, 1), 1));
  EXPECT_EQ(c.Y, a.Y + a.h);
  EXPECT_EQ(c.h, e.h);
  EXPECT_GE(e.h, 2 * kCharHeight);
  // The text after the table starts below it.
  TZqVirtPageImageLineRef line;
  ASSERT_TRUE(page->GetLine(page->LineNrFromParLin(after, 0), line));
  EXPECT_GE(line.Y, c.Y + c.h);
  // The table's start line spans the table.
  TZqVirtPageImageLineRef start;
  // Index 0 is the line of "before", so the table's own start line comes next, ahead of the frames
  // of its cells.
  ASSERT_TRUE(page->GetLine(1, start));
  EXPECT_EQ(start.lineflags, 3u);
  EXPECT_EQ(start.Par, table);
}

// 100 data rows on pages of ten lines give a first page, pages in the middle and a last one. Each
// row has two cells, so frames are counted in pairs: 200 for the data and twice the number of
// header rows per page.
TEST(FormatterTablesTest, HeaderRowsRepeatOnEveryPageTheTableCrosses) {
  struct Case {
    const char* name;
    int32_t headers;
    uint32_t options;
    int32_t repeatedPerPage;  // header rows at the top of later pages
    bool firstShown;
  };
  const std::vector<Case> cases = {
      {"one header row", 1, 0, 1, true},
      {"two header rows", 2, 0, 2, true},
      {"second not repeated", 2, zqfNoSecondTableHeaderRows, 1, true},
      {"no header rows", 1, zqfNoTableHeaderRows, 0, true},
      {"first hidden at the start", 1, zqfHideFirstTableHeaderRowAtStart, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    TablePage(d, 20, 10);
    d.doc.SetFormatOptionsEx2(c.options);
    TParagraph* first = d.Add(u"x");
    std::vector<std::vector<std::u16string>> rows;
    for (int32_t i = 0; i < c.headers; ++i) rows.push_back({u"head", u"er"});
    for (int32_t i = 0; i < 100; ++i) rows.push_back({u"data", u"row"});
    TParagraph* table = AddTable(first, rows);
    for (int32_t i = 0; i < c.headers; ++i) Row(table, i)->prop.Include(paprIsHeader);
    d.Layout();
    ASSERT_GT(d.Pages(), 2);
    // Every data row is laid out once.
    int32_t dataFrames = 0;
    for (int32_t p = 0; p < d.Pages(); ++p) {
      for (const TZqVirtPageImageLineRef& ref : LinesWith(d.Page(p), 19)) {
        // A cell that goes on from the page before gets another frame there. Counting it would
        // make one row look as if it had been laid out twice.
        if ((ref.lineflags & 0x100000) != 0) continue;  // a carried frame
        if (ref.Par->ParentPar() != nullptr && !ref.Par->ParentPar()->prop.Contains(paprIsHeader)) {
          ++dataFrames;
        }
      }
    }
    EXPECT_EQ(dataFrames, 200);
    for (int32_t p = 0; p < d.Pages(); ++p) {
      const std::vector<TZqVirtPageImageLineRef> frames = LinesWith(d.Page(p), 19);
      ASSERT_FALSE(frames.empty());
      int32_t headerFrames = 0;
      for (const TZqVirtPageImageLineRef& ref : frames) {
        if (ref.Par->ParentPar()->prop.Contains(paprIsHeader)) ++headerFrames;
      }
      int32_t expected = c.repeatedPerPage;
      // The first page shows the header rows themselves and not repeats, so all of them count
      // there even when later pages repeat fewer. Hiding the first row at the start leaves headers
      // - 1, which is none for a single header row.
      if (p == 0) expected = c.firstShown ? c.headers : c.headers - 1;
      EXPECT_EQ(headerFrames, 2 * expected) << "page " << p;
      if (expected > 0) {
        // The first frame of the page must belong to a header row; the count alone would also be
        // right if the rows were repeated somewhere further down.
        EXPECT_TRUE(frames[0].Par->ParentPar()->prop.Contains(paprIsHeader));
      }
    }
  }
}

// Three cells ask for 2880 twips, 192 pixels each, in a table of 479. Two fit and the third is cut
// to 479 - 384 = 95, which leaves 0 for the fourth. Without clipping the third keeps 192 and runs
// past the row; the fourth still gets 0 but is not marked as clipped.
TEST(FormatterTablesTest, CellWidthsAreClippedToTheRow) {
  for (bool dontClip : {false, true}) {
    SCOPED_TRACE(dontClip);
    LayoutDoc d;
    TablePage(d, 48, 10);  // 480 pixels: 5 inches
    if (dontClip) d.doc.SetFormatOptions(d.doc.FormatOptions() | zqDontClipCells);
    TParagraph* table = AddTable(d.Add(u"x"), {{u"a", u"b", u"c", u"d"}});
    TParagraph* row = Row(table, 0);
    for (int32_t i = 0; i < 3; ++i) Cell(row, i)->ASet(ZqAT_COLWIDTH, 2880);
    d.Layout();
    EXPECT_EQ(Cell(row, 0)->IsWidth(), 192);
    EXPECT_EQ(Cell(row, 1)->IsWidth(), 192);
    EXPECT_EQ(Cell(row, 2)->IsWidth(), dontClip ? 192 : 479 - 384);
    EXPECT_EQ(Cell(row, 3)->IsWidth(), 0);
    EXPECT_EQ(Cell(row, 3)->prop.Contains(paprIsClippedCell), !dontClip);
  }
}

TEST(FormatterTablesTest, TableWidthAlignmentAndStoredPercentage) {
  LayoutDoc d;
  TablePage(d, 576 / kCharWidth + 1, 10);
  // Replaces the width set by TablePage, so that the text area is exactly 6 inches or 576 pixels.
  // Half of it is 288, and the centred table starts (576 - 288) / 2 = 144 pixels from the left.
  d.doc.Header().SetPageWidth(6 * 1440 + 1440);  // 6 inches of text
  TParagraph* table = AddTable(d.Add(u"x"), {{u"a", u"b"}});
  table->ASet(ZqAT_BoxWidth_PC, 5000);
  table->ASet(ZqAT_Box_Align, 0x08);
  TParagraph* wide = AddTable(table, {{u"c"}});
  // Percentages are stored in hundredths, so 5000 is half the width and 20000 twice the width. The
  // layout limits the latter to 10000 and writes that back into the table, as the last check
  // reads.
  wide->ASet(ZqAT_BoxWidth_PC, 20000);
  d.Layout();
  TZqVirtPage* page = d.Page(0);
  const int32_t left = page->GetFreeRect(0)->x;
  std::vector<TZqVirtPageImageLineRef> starts;
  for (const TZqVirtPageImageLineRef& ref : LinesWith(page, 3)) {
    // Cell frames have both bits of 3 as well, so an exact comparison is needed to keep just the
    // start lines of the two tables.
    if (ref.lineflags == 3) starts.push_back(ref);
  }
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].w, 288);
  EXPECT_EQ(starts[0].x, left + 144);
  EXPECT_EQ(wide->AGetDef(ZqAT_BoxWidth_PC, 0), 10000);
}

// The second cell has three lines, so its row is 60 pixels high, and the single line aligned to
// the bottom sits 40 pixels down. Ignoring the alignment puts it at the top, while the minimum
// height of the other row, 1440 twips or 96 pixels, holds in both runs.
TEST(FormatterTablesTest, RowHeightsFollowMinimumHeightAndVerticalAlignment) {
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore);
    LayoutDoc d;
    TablePage(d, 20, 20);
    if (ignore) d.doc.SetFormatOptionsEx2(zqfIgnoreVertAlignment);
    TParagraph* table = AddTable(d.Add(u"x"), {{u"a", u"b\nc\nd"}, {u"e"}});
    TParagraph* row = Row(table, 0);
    Cell(row, 0)->ASet(ZqAT_VertAlignment, 2);
    Row(table, 1)->ASet(ZqAT_BoxMinHeight, 1440);
    d.Layout();
    TZqVirtPage* page = d.Page(0);
    const TZqVirtPageImageLineRef frame = FrameOf(page, Cell(row, 0));
    TZqVirtPageImageLineRef line;
    ASSERT_TRUE(page->GetLine(page->LineNrFromParLin(Cell(row, 0), 0), line));
    // The single line sits at the bottom of the three-line row.
    EXPECT_EQ(line.Y - frame.Y, ignore ? 0 : 2 * kCharHeight);
    // A minimum height of an inch.
    EXPECT_EQ(FrameOf(page, Cell(Row(table, 1), 0)).h, 96);
  }
}

// The cell has 15 lines, numbered 0 to 14, on pages of ten with a line of text before the table.
// Its frame on page 1 carries the bit 0x10000 because the cell goes on, and page 2 gets a frame
// with 0x100000 that takes it up again.
TEST(FormatterTablesTest, CellCrossingAPageIsCarriedOnTheNextPage) {
  for (bool noStack : {false, true}) {
    SCOPED_TRACE(noStack);
    LayoutDoc d;
    TablePage(d, 20, 10);
    d.doc.DontUseCellBorderStack = noStack;
    std::u16string tall;
    for (int32_t i = 0; i < 14; ++i) tall += u"line\n";
    tall += u"end";
    TParagraph* table = AddTable(d.Add(u"x"), {{u"a", tall}});
    TParagraph* cell = Cell(Row(table, 0), 1);
    d.Layout();
    ASSERT_GE(d.Pages(), 2);
    EXPECT_NE(FrameOf(d.Page(0), cell).lineflags & 0x10000, 0u);
    size_t carried = 0;
    for (const TZqVirtPageImageLineRef& ref : LinesWith(d.Page(1), 0x100002)) {
      if (ref.Par == cell) ++carried;
    }
    EXPECT_EQ(carried, noStack ? 0u : 1u);
    EXPECT_EQ(PageOfLine(d, cell, 14), 1);
  }
}

// A row with both flags gives one placeholder line instead of its cells. The line belongs to the
// row, not to a cell, and is 96 / 5 = 19 pixels high. The next row starts right at its lower edge.
TEST(FormatterTablesTest, DataRowWaitingForDataTakesAFifthOfAnInch) {
  LayoutDoc d;
  TablePage(d, 20, 10);
  TParagraph* table = AddTable(d.Add(u"x"), {{u"a", u"b"}, {u"c", u"d"}});
  TParagraph* row = Row(table, 0);
  row->prop.Include(paprGridDataRow);
  row->prop.Include(paprGridDataRowNeedData);
  d.Layout();
  const std::vector<TZqVirtPageImageLineRef> holders = LinesWith(d.Page(0), 0x1800000);
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0].Par, row);
  EXPECT_EQ(holders[0].h, 96 / 5);
  EXPECT_EQ(FrameOf(d.Page(0), Cell(Row(table, 1), 0)).Y, holders[0].Y + holders[0].h);
}

TEST(FormatterTablesTest, OneDecimalStopInACellAlignsTheNumberWithoutATab) {
  for (bool off : {false, true}) {
    SCOPED_TRACE(off);
    LayoutDoc d;
    TablePage(d, 20, 10);
    d.doc.Header().SetDecimalTabChar(u'.');
    if (off) d.doc.SetFormatOptionsEx2(zqfNoAutoDecTabInTable);
    TParagraph* table = AddTable(d.Add(u"x"), {{u"12.5"}});
    TParagraph* cell = Cell(Row(table, 0), 0);
    cell->TabstopAdd(1500, tkDecimal, tkNoFill, 0);  // 100 pixels
    d.Layout();
    TZqVirtPage* page = d.Page(0);
    TZqVirtPageImageLineRef frame = FrameOf(page, cell);
    TZqVirtPageImageLineRef line;
    // Stops at the first text line of the cell and leaves it in line. When nothing matches, line
    // holds whatever was read last, so its paragraph is checked before the positions are used.
    for (int32_t k = 0; k < page->LineCount(); ++k) {
      page->GetLine(k, line);
      if (line.Par == cell && (line.lineflags & ZqLineFlagStructure) == 0) break;
    }
    ASSERT_EQ(line.Par, cell);
    // "12" ends at the stop, so that the point sits on it.
    const int32_t textStart = line.x + line.txoff;
    if (off) {
      // "12" is 20 pixels wide, so a number aligned to the stop at 100 could not start before 80.
      // Starting further left shows that the stop had no effect.
      EXPECT_LT(textStart - frame.x, 100 - 2 * kCharWidth);
    } else {
      // The stop counts from inside the minimum cell padding of a pixel.
      EXPECT_EQ(textStart + 2 * kCharWidth, frame.x + 1 + 100);
    }
  }
}

// The footer is the last row, index 31 behind one header and 30 data rows, yet every page must
// show it below its own data rows. By default it follows the last row that fits; with the option
// it is pushed down to the lower edge of the text area.
TEST(FormatterTablesTest, FooterRowsCloseEveryPageTheTableLeaves) {
  for (bool atBottom : {false, true}) {
    SCOPED_TRACE(atBottom);
    LayoutDoc d;
    TablePage(d, 20, 10);
    if (atBottom) d.doc.SetFormatOptionsEx2(zqfAlignTableFootersAtBottom);
    // A paragraph of two lines makes the rows end off the page grid.
    TParagraph* first = d.Add(u"x\ny");
    std::vector<std::vector<std::u16string>> rows = {{u"head"}};
    for (int32_t i = 0; i < 30; ++i) rows.push_back({u"data"});
    rows.push_back({u"foot"});
    TParagraph* table = AddTable(first, rows);
    Row(table, 0)->prop.Include(paprIsHeader);
    TParagraph* footer = Row(table, 31);
    footer->prop.Include(paprIsFooter);
    d.Layout();
    ASSERT_GT(d.Pages(), 2);
    for (int32_t p = 0; p < d.Pages(); ++p) {
      SCOPED_TRACE(p);
      TZqVirtPage* page = d.Page(p);
      TZqVirtPagePrintRect* rect = page->GetFreeRect(0);
      const TZqVirtPageImageLineRef foot = FrameOf(page, Cell(footer, 0));
      // Without a footer frame the height would be -1 and the comparisons below would be made
      // against a position that means nothing.
      ASSERT_GE(foot.h, 0);
      // Nothing lies below the footer row.
      for (const TZqVirtPageImageLineRef& ref : LinesWith(page, 19)) {
        EXPECT_LE(ref.Y + ref.h, foot.Y + foot.h);
      }
      EXPECT_LE(foot.Y + foot.h, rect->Y + rect->maxh);
      // The last page is left out: the table ends there, so its footer closes up to the last data
      // row instead of moving to the bottom.
      if (atBottom && p + 1 < d.Pages()) {
        EXPECT_EQ(foot.Y + foot.h, rect->Y + rect->maxh);
      }
    }
  }
}

// The header and the footer row have seven lines each, so the two together need 14 on a page of
// ten and no page can hold both with a data row between them. The layout has to report this, go on
// all the same and still bring out the second data row and the text behind the table.
TEST(FormatterTablesTest, OversizedHeaderAndFooterRowsStillLayOutWithTheTextAfterThem) {
  LayoutDoc d;
  TablePage(d, 20, 10);
  std::u16string tall;
  for (int32_t i = 0; i < 6; ++i) tall += u"h\n";
  tall += u"h";
  TParagraph* table = AddTable(d.Add(u"x"), {{tall}, {u"data"}, {u"data"}, {tall}});
  Row(table, 0)->prop.Include(paprIsHeader);
  Row(table, 3)->prop.Include(paprIsFooter);
  TParagraph* after = d.body->AppendNewPar(true);
  after->Insert(0, u"after", 0);
  after->prop.Include(paprMustInit);
  d.Layout();
  EXPECT_TRUE(d.doc.IllegalParHeightDuringReformat);
  EXPECT_GE(PageOfLine(d, after, 0), 0);
  EXPECT_GE(PageOfLine(d, Cell(Row(table, 2), 0), 0), 0);
}

// Six lines of text leave four on the page for a row of six. A row that may break puts its first
// line on page 1; a kept one moves as a whole, since six lines fit on an empty page. The last line
// is on page 2 either way, so the first line tells the cases apart.
TEST(FormatterTablesTest, KeptRowsMoveWholeAndOtherRowsSplit) {
  struct Case {
    const char* name;
    bool keepRow;
    uint32_t options;
    bool moves;
  };
  const std::vector<Case> cases = {
      {"row may break", false, 0, false},
      {"row kept together", true, 0, true},
      {"rows never broken", false, zqfDontBreakTableRows, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    TablePage(d, 20, 10);
    d.doc.SetFormatOptionsEx2(c.options);
    std::u16string tall;
    for (int32_t i = 0; i < 5; ++i) tall += u"line\n";
    tall += u"end";
    TParagraph* first = d.Add(u"1\n2\n3\n4\n5\n6");
    TParagraph* table = AddTable(first, {{u"a", tall}});
    TParagraph* row = Row(table, 0);
    if (c.keepRow) row->ASet(ZqAT_ParKeep, 1);
    d.Layout();
    TParagraph* cell = Cell(row, 1);
    EXPECT_EQ(PageOfLine(d, cell, 0), c.moves ? 1 : 0);
    EXPECT_EQ(PageOfLine(d, cell, 5), 1);
  }
}

TEST(FormatterTablesTest, RowsWithFewerCellsLayOutTheCellsTheyHave) {
  LayoutDoc d;
  TablePage(d, 20, 10);
  TParagraph* table = AddTable(d.Add(u"x"), {{u"a", u"b", u"c"}, {u"d"}, {u"e", u"f", u"g"}});
  TParagraph* after = d.body->AppendNewPar(true);
  after->Insert(0, u"after", 0);
  after->prop.Include(paprMustInit);
  d.Layout();
  TZqVirtPage* page = d.Page(0);
  // The single cell takes the row's width.
  EXPECT_EQ(FrameOf(page, Cell(Row(table, 1), 0)).w, 199);
  EXPECT_EQ(PageOfLine(d, Cell(Row(table, 2), 2), 0), 0);
  EXPECT_EQ(PageOfLine(d, after, 0), 0);
}

namespace {

// The page of the first frame line of a cell, or -1.
int32_t PageOfFrame(LayoutDoc& d, const TParagraph* cell) {
  for (int32_t i = 0; i < d.Pages(); ++i) {
    if (FrameOf(d.Page(i), cell).h >= 0) return i;
  }
  return -1;
}

// A table of `rows` one-line rows of two cells after `after`.
TParagraph* AddPlainTable(TParagraph* after, int32_t rows) {
  std::vector<std::vector<std::u16string>> cells;
  for (int32_t i = 0; i < rows; ++i) cells.push_back({u"a", u"b"});
  return AddTable(after, cells);
}

}  // namespace

// The text and the two tables have 4 + 2 + 4 lines on a page of ten. Rows take slightly more than
// a line, so the second table does not quite fit, and keeping it together sends it to page 2.
// Adjacent tables kept together draw the first one along, but just when tables are never broken at
// all.
TEST(FormatterTablesTest, KeptTablesAndAdjacentTablesMoveWhole) {
  struct Case {
    const char* name;
    uint32_t options;
    uint32_t optionsEx2;
    bool parKeep;
    bool eventKeeps;
    int32_t firstPage;   // page of the first table's first row
    int32_t secondPage;  // page of the second table's first row
  };
  const std::vector<Case> cases = {
      {"tables may break", 0, 0, false, false, 0, 0},
      {"second table kept by ParKeep", 0, 0, true, false, 0, 1},
      {"tables never broken", 0, zqfDontBreakTables, false, false, 0, 1},
      {"adjacent tables kept together", zqKeepTogetherAdjacentTables, zqfDontBreakTables, false,
       false, 1, 1},
      {"adjacent alone does nothing", zqKeepTogetherAdjacentTables, 0, false, false, 0, 0},
      {"the document event keeps it", 0, 0, false, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    TablePage(d, 20, 10);
    d.doc.SetFormatOptions(d.doc.FormatOptions() | c.options);
    d.doc.SetFormatOptionsEx2(c.optionsEx2);
    TParagraph* text = d.Add(u"1\n2\n3\n4");
    TParagraph* first = AddPlainTable(text, 2);
    TParagraph* second = AddPlainTable(first, 4);
    if (c.parKeep) second->ASet(ZqAT_ParKeep, 1);
    int32_t asked = 0;
    if (c.eventKeeps) {
      // The handler is asked for each table and may switch keeping on for it. It changes the
      // answer for the second table alone, and at least two calls are expected, one for either
      // table.
      d.doc.FBeforeFormatTable = [&](TZqRTFDataCollectionBase*, TParagraph* t, bool& keep) {
        ++asked;
        if (t == second) keep = true;
      };
    }
    d.Layout();
    EXPECT_EQ(PageOfFrame(d, Cell(Row(first, 0), 0)), c.firstPage);
    EXPECT_EQ(PageOfFrame(d, Cell(Row(second, 0), 0)), c.secondPage);
    // All rows are laid out, once each.
    EXPECT_GE(PageOfFrame(d, Cell(Row(second, 3), 1)), c.secondPage);
    if (c.eventKeeps) {
      EXPECT_GE(asked, 2);
    }
  }
}

// 14 rows cannot fit on a page of ten lines, so no page would ever satisfy the wish to keep them
// together. One move to a new page is allowed and then the table has to break, or it would be
// pushed on from page to page without end.
TEST(FormatterTablesTest, AKeptTableHigherThanAPageBreaksOnItsSecondAttempt) {
  LayoutDoc d;
  TablePage(d, 20, 10);
  d.doc.SetFormatOptionsEx2(zqfDontBreakTables);
  TParagraph* table = AddPlainTable(d.Add(u"1\n2"), 14);
  TParagraph* after = d.body->AppendNewPar(true);
  after->Insert(0, u"after", 0);
  after->prop.Include(paprMustInit);
  d.Layout();
  // Moved to page 2 once, then laid out across pages.
  EXPECT_EQ(PageOfFrame(d, Cell(Row(table, 0), 0)), 1);
  EXPECT_EQ(PageOfFrame(d, Cell(Row(table, 13), 0)), 2);
  EXPECT_EQ(PageOfLine(d, after, 0), 2);
}

// With the option the layout itself changes the document: it links a hidden plain paragraph
// between the two tables. Code that holds the first table must not expect the second to be its
// direct neighbour after a layout.
TEST(FormatterTablesTest, AHiddenParagraphSeparatesAdjacentTablesOnRequest) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    LayoutDoc d;
    TablePage(d, 20, 10);
    if (on) d.doc.SetFormatOptionsEx2(zqfAlwaysGenerateParBetweenTables);
    TParagraph* first = AddPlainTable(d.Add(u"x"), 1);
    TParagraph* second = AddPlainTable(first, 1);
    d.Layout();
    TParagraph* between = first->NextPar();
    ASSERT_NE(between, nullptr);
    if (!on) {
      EXPECT_EQ(between, second);
      continue;
    }
    EXPECT_EQ(between->ParagraphType(), zqIsSTDPar);
    EXPECT_TRUE(between->prop.Contains(paprHidden));
    EXPECT_EQ(between->NextPar(), second);
    // A second layout adds no further paragraph.
    d.Layout();
    // The paragraph stays in the document after the first layout, so the second one has to
    // recognise it instead of adding another each time.
    EXPECT_EQ(first->NextPar()->NextPar(), second);
    EXPECT_EQ(PageOfFrame(d, Cell(Row(second, 0), 0)), 0);
  }
}

// The layout moves the flag from the first row up to the table, since a break before the first row
// is one before the whole table. That happens even when hard breaks are ignored; the option
// decides about the placing alone, and then everything fits on one page.
TEST(FormatterTablesTest, APageBreakOfTheFirstRowMovesTheTable) {
  for (const bool ignore : {false, true}) {
    SCOPED_TRACE(ignore);
    LayoutDoc d;
    TablePage(d, 20, 10);
    if (ignore) d.doc.SetFormatOptionsEx(d.doc.FormatOptionsEx() | zqfIgnoreHardPagebreaks);
    TParagraph* table = AddPlainTable(d.Add(u"x"), 3);
    Row(table, 0)->prop.Include(paprNewPage);
    d.Layout();
    EXPECT_EQ(table->prop.Contains(paprNewPage), true);
    EXPECT_FALSE(Row(table, 0)->prop.Contains(paprNewPage));
    EXPECT_EQ(PageOfFrame(d, Cell(Row(table, 0), 0)), ignore ? 0 : 1);
    EXPECT_EQ(d.Pages(), ignore ? 1 : 2);
  }
}

// Unlike the first row, a later row keeps its break within the table: rows 0 and 1 stay on page 1
// and the table goes on with row 2 on page 2, although three rows would easily fit.
TEST(FormatterTablesTest, ALaterRowWithAPageBreakStartsTheNextPage) {
  LayoutDoc d;
  TablePage(d, 20, 10);
  TParagraph* table = AddPlainTable(d.Add(u"x"), 3);
  Row(table, 2)->prop.Include(paprNewPage);
  d.Layout();
  EXPECT_EQ(PageOfFrame(d, Cell(Row(table, 1), 0)), 0);
  EXPECT_EQ(PageOfFrame(d, Cell(Row(table, 2), 0)), 1);
}

// Without a limit the table takes the full 199 pixels. A minimum width set alone already replaces
// that: 1440 twips give 96 pixels and not 199. A maximum of 720 twips gives 48. An attribute of 0
// in the list stands for none and is not set.
TEST(FormatterTablesTest, MinimumAndMaximumTableWidths) {
  struct Case {
    const char* name;
    int32_t attr;
    int32_t twips;
    int32_t width;  // pixels of the start line
  };
  const std::vector<Case> cases = {
      {"none", 0, 0, 199},
      {"minimum width", ZqAT_BoxMinWidth, 1440, 96},
      {"maximum width", ZqAT_BoxMaxWidth, 720, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    TablePage(d, 20, 10);
    TParagraph* table = AddPlainTable(d.Add(u"x"), 1);
    if (c.attr != 0) table->ASet(c.attr, c.twips);
    d.Layout();
    const std::vector<TZqVirtPageImageLineRef> starts = LinesWith(d.Page(0), 3);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts[0].Par, table);
    EXPECT_EQ(starts[0].w, c.width);
    // The cells share the table's width.
    const TZqVirtPageImageLineRef a = FrameOf(d.Page(0), Cell(Row(table, 0), 0));
    const TZqVirtPageImageLineRef b = FrameOf(d.Page(0), Cell(Row(table, 0), 1));
    EXPECT_EQ(a.w + b.w, c.width);
  }
}

// Three rows, the middle one collapsed. The event is raised for all three, while frames and
// markers exist for just the two that are laid out, and the third row starts where the first one
// ends.
TEST(FormatterTablesTest, RowMarkersCollapsedRowsAndTheRowEvent) {
  LayoutDoc d;
  TablePage(d, 20, 10);
  d.doc.SetFormatOptions(d.doc.FormatOptions() | zqTableRowIndicator);
  TParagraph* table = AddPlainTable(d.Add(u"x"), 3);
  Row(table, 1)->prop.Include(paprIsCollapsed);
  std::vector<TParagraph*> asked;
  d.doc.FBeforeFormatTableRow = [&](TZqRTFDataCollectionBase*, TParagraph* row, bool&) {
    asked.push_back(row);
  };
  d.Layout();
  TZqVirtPage* page = d.Page(0);
  // The collapsed row takes no room.
  EXPECT_EQ(FrameOf(page, Cell(Row(table, 1), 0)).h, -1);
  const TZqVirtPageImageLineRef first = FrameOf(page, Cell(Row(table, 0), 0));
  const TZqVirtPageImageLineRef third = FrameOf(page, Cell(Row(table, 2), 0));
  EXPECT_EQ(third.Y, first.Y + first.h);
  // One marker beside each row laid out, a seventh of an inch square.
  std::vector<TZqVirtPageImageLineRef> markers;
  for (int32_t i = 0; i < page->LineCount(); ++i) {
    TZqVirtPageImageLineRef ref;
    page->GetLine(i, ref);
    // Markers are the lines that belong to a row itself; frames belong to cells and the start line
    // to the table. They have no flags, so LinesWith could not pick them out.
    if (ref.Par != nullptr && ref.Par->ParagraphType() == zqIsTableRow) markers.push_back(ref);
  }
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].Par, Row(table, 0));
  EXPECT_EQ(markers[0].lineflags, 0u);
  EXPECT_EQ(markers[0].Y, first.Y);
  EXPECT_EQ(markers[0].w, 96 / 7);
  EXPECT_EQ(markers[0].h, 96 / 7);
  // The text area is 200 pixels wide and the first cell starts at its left edge, so the marker
  // stands just to the right of the text.
  EXPECT_EQ(markers[0].x, first.x + 200);
  EXPECT_EQ(markers[1].Par, Row(table, 2));
  EXPECT_EQ(asked.size(), 3u);
}

// Tables may come with children that are not rows, and the layout rearranges them before placing
// anything. Text moves out behind the table, an empty paragraph is removed, and a paragraph with
// children of its own becomes a cell of a new row. The paragraph pointers for the first and last
// kind stay valid, which the checks rely on.
TEST(FormatterTablesTest, ChildrenOfATableThatAreNotRowsAreNormalised) {
  LayoutDoc d;
  TablePage(d, 20, 10);
  TParagraph* table = AddPlainTable(d.Add(u"x"), 1);
  // A plain paragraph, an empty one and a container inside the table.
  TParagraph* plain = table->AppendChild(nullptr);
  plain->Insert(0, u"loose", 0);
  plain->prop.Include(paprMustInit);
  // Not to be used again after the layout, which takes this paragraph out of the table.
  TParagraph* empty = table->AppendChild(nullptr);
  (void)empty;
  TParagraph* box = table->AppendChild(nullptr);
  TParagraph* inside = box->AppendChild(nullptr);
  inside->Insert(0, u"in", 0);
  inside->prop.Include(paprMustInit);
  d.Layout();
  // The plain paragraph follows the table, the empty one is gone, the
  // container sits in a new row.
  EXPECT_EQ(table->NextPar(), plain);
  EXPECT_EQ(plain->ParentPar(), nullptr);
  int32_t rows = 0;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    EXPECT_EQ(row->ParagraphType(), zqIsTableRow);
    ++rows;
  }
  // The row made at the start and the new one around the container; a third would mean that the
  // empty paragraph had been given a row too.
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(box->ParentPar(), Row(table, 1));
  EXPECT_EQ(PageOfLine(d, inside, 0), 0);
  EXPECT_EQ(PageOfLine(d, plain, 0), 0);
}

// The paragraph that was a row is itself turned into the table, and a new row is put between it
// and its cells. A pointer to the old row therefore names the table afterwards, and the cells have
// to be reached through its first child.
TEST(FormatterTablesTest, ARowWithoutATableBecomesOne) {
  LayoutDoc d;
  TablePage(d, 20, 10);
  TParagraph* before = d.Add(u"x");
  TParagraph* row = before->AppendNewPar(true);
  row->SetParagraphType(zqIsTableRow);
  for (const char16_t* text : {u"left", u"right"}) {
    TParagraph* cell = row->AppendChild(nullptr);
    cell->Insert(0, text, 0);
    cell->prop.Include(paprMustInit);
  }
  TParagraph* after = row->AppendNewPar(true);
  after->Insert(0, u"after", 0);
  after->prop.Include(paprMustInit);
  d.Layout();
  EXPECT_EQ(row->ParagraphType(), zqIsTable);
  TParagraph* inner = row->ChildPar();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->ParagraphType(), zqIsTableRow);
  EXPECT_EQ(inner->NextPar(), nullptr);
  const TZqVirtPageImageLineRef a = FrameOf(d.Page(0), Cell(inner, 0));
  const TZqVirtPageImageLineRef b = FrameOf(d.Page(0), Cell(inner, 1));
  EXPECT_EQ(a.Y, b.Y);
  EXPECT_EQ(b.x, a.x + a.w);
  EXPECT_EQ(PageOfLine(d, after, 0), 0);
}

// Seven lines leave three for a first row of four. Without the check the row starts on page 1 and
// breaks, with it the table starts on page 2. The page is read after the second layout, when the
// first has already measured the rows.
TEST(FormatterTablesTest, TableHeightCheckStartsATableThatCannotShowItsFirstRow) {
  for (const bool check : {false, true}) {
    SCOPED_TRACE(check);
    LayoutDoc d;
    TablePage(d, 20, 10);
    d.doc.CheckTableHeightInFormat = check;
    TParagraph* table = AddTable(d.Add(u"1\n2\n3\n4\n5\n6\n7"), {{u"a\nb\nc\nd", u"e"}});
    d.Layout();
    d.Layout();
    // The first line of the tall first row fits on page 1 without the check.
    EXPECT_EQ(PageOfLine(d, Cell(Row(table, 0), 0), 0), check ? 1 : 0);
  }
}

TEST(FormatterTablesTest, AutosizedTablesTakeTheWidthOfTheirContents) {
  for (const bool autosize : {false, true}) {
    SCOPED_TRACE(autosize);
    LayoutDoc d;
    TablePage(d, 40, 10);
    // The option switches autosizing off, so it is cleared here to turn it on. The other run keeps
    // the options the document started with and expects the full width of 400 - 1 pixels.
    if (autosize) d.doc.SetFormatOptions(d.doc.FormatOptions() & ~zqDisableAutosizeTables);
    TParagraph* table = AddTable(d.Add(u"x"), {{u"ab", u"cd"}});
    d.Layout();
    const TZqVirtPageImageLineRef a = FrameOf(d.Page(0), Cell(Row(table, 0), 0));
    const TZqVirtPageImageLineRef b = FrameOf(d.Page(0), Cell(Row(table, 0), 1));
    if (autosize) {
      EXPECT_LT(a.w + b.w, 399);
      // A lower limit for the narrowed column: the two characters of "ab" need 20 pixels.
      EXPECT_GE(a.w, 2 * kCharWidth);
    } else {
      EXPECT_EQ(a.w + b.w, 399);
    }
  }
}

// A text of four lines, 80 pixels, lies in a cell merged over three rows of one line each. Rows 0
// and 1 keep the height of their own second cells, and row 2 takes up what is still missing, since
// the merge ends there and the full height is needed.
TEST(FormatterTablesTest, AVerticallyMergedCellSizesTheRowWhereTheMergeEnds) {
  for (const int32_t align : {0, 2}) {
    SCOPED_TRACE(align);
    LayoutDoc d;
    TablePage(d, 20, 20);
    TParagraph* table =
        AddTable(d.Add(u"x"), {{u"a\nb\nc\nd", u"x"}, {u"", u"y"}, {u"", u"z"}, {u"e", u"w"}});
    TParagraph* merged = Cell(Row(table, 0), 0);
    Cell(Row(table, 1), 0)->prop.Include(paprRowMerge);
    Cell(Row(table, 2), 0)->prop.Include(paprRowMerge);
    if (align != 0) merged->ASet(ZqAT_VertAlignment, align);
    d.Layout();
    TZqVirtPage* page = d.Page(0);
    const TZqVirtPageImageLineRef r0 = FrameOf(page, Cell(Row(table, 0), 1));
    const TZqVirtPageImageLineRef r1 = FrameOf(page, Cell(Row(table, 1), 1));
    const TZqVirtPageImageLineRef r2 = FrameOf(page, Cell(Row(table, 2), 1));
    const TZqVirtPageImageLineRef r3 = FrameOf(page, Cell(Row(table, 3), 1));
    // The merged text does not make the first rows taller ...
    EXPECT_LT(r0.h, 2 * kCharHeight);
    EXPECT_LT(r1.h, 2 * kCharHeight);
    // The test marks just the two cells that continue the merge. The flag for the cell that starts
    // it is set by the layout, which finds it above them.
    EXPECT_TRUE(merged->prop.Contains(paprRowMergeFirst));
    // ... the last merged row reaches below it, and the merged frame spans
    // the three rows.
    EXPECT_GE(r2.Y + r2.h, r0.Y + 4 * kCharHeight);
    const TZqVirtPageImageLineRef frame = FrameOf(page, merged);
    EXPECT_EQ(frame.Y, r0.Y);
    EXPECT_EQ(frame.Y + frame.h, r3.Y);
    // The merged rows get no frame of their own.
    EXPECT_EQ(FrameOf(page, Cell(Row(table, 1), 0)).h, -1);
    TZqVirtPageImageLineRef last;
    ASSERT_TRUE(page->GetLine(page->LineNrFromParLin(merged, 3), last));
    if (align == 2) {
      // Aligned to the bottom, the last line ends exactly where row 3 begins, so the alignment has
      // to work with the height of all three rows and not with that of the first row.
      EXPECT_EQ(last.Y + last.h, r3.Y);
    } else {
      EXPECT_LT(last.Y + last.h, r3.Y + 1);
    }
    // The work record of the merge is gone after the layout.
    EXPECT_EQ(Cell(Row(table, 2), 0)->_TemporaryParams, nullptr);
  }
}

// The cell has 12 lines, so with a line of text and the header row before it the page of ten is
// too short. Page 2 must open with the repeated header row, and both the text and the frame of the
// split cell have to start below it, or they would be drawn over each other.
TEST(FormatterTablesTest, ARowSplitOverPagesGoesOnBelowTheRepeatedHeaderRows) {
  for (const bool footer : {false, true}) {
    SCOPED_TRACE(footer);
    LayoutDoc d;
    TablePage(d, 20, 10);
    std::u16string tall;
    for (int32_t i = 0; i < 11; ++i) tall += u"line\n";
    tall += u"end";
    std::vector<std::vector<std::u16string>> rows = {{u"head", u"er"}, {u"a", tall}};
    if (footer) rows.push_back({u"foot", u"er"});
    TParagraph* table = AddTable(d.Add(u"x"), rows);
    Row(table, 0)->prop.Include(paprIsHeader);
    if (footer) Row(table, 2)->prop.Include(paprIsFooter);
    d.Layout();
    ASSERT_GE(d.Pages(), 2);
    TParagraph* headCell = Cell(Row(table, 0), 0);
    TParagraph* tallCell = Cell(Row(table, 1), 1);
    // The header row opens page 2 and the split cell goes on below it.
    const TZqVirtPageImageLineRef head = FrameOf(d.Page(1), headCell);
    ASSERT_GE(head.h, 0);
    EXPECT_EQ(head.Y, d.Page(1)->GetFreeRect(0)->Y);
    // Finds the first line of the cell on page 2. -1 means that none is there, and 0 would mean
    // that the whole cell had moved instead of being split, so the result has to be above 0.
    const int32_t lineOnPage2 = [&] {
      for (int32_t lin = 0; lin < 12; ++lin) {
        if (PageOfLine(d, tallCell, lin) == 1) return lin;
      }
      return -1;
    }();
    ASSERT_GT(lineOnPage2, 0);
    TZqVirtPageImageLineRef cont;
    ASSERT_TRUE(d.Page(1)->GetLine(d.Page(1)->LineNrFromParLin(tallCell, lineOnPage2), cont));
    EXPECT_GE(cont.Y, head.Y + head.h);
    // The carried frame of the cell starts below the header row too.
    bool carried = false;
    for (const TZqVirtPageImageLineRef& ref : LinesWith(d.Page(1), 0x100002 | 19)) {
      if (ref.Par != tallCell) continue;
      carried = true;
      // The carried frame starts exactly at the header's lower edge, while the text may lie
      // further down because of the space inside the cell.
      EXPECT_EQ(ref.Y, head.Y + head.h);
    }
    EXPECT_TRUE(carried);
    if (footer) {
      // The footer row closes page 1 below the split row's part.
      const TZqVirtPageImageLineRef foot = FrameOf(d.Page(0), Cell(Row(table, 2), 0));
      ASSERT_GE(foot.h, 0);
      const TZqVirtPageImageLineRef split = FrameOf(d.Page(0), tallCell);
      // Room for the footer has to be kept free while the tall row is being split; otherwise its
      // part on page 1 would fill the page and run into the footer.
      EXPECT_LE(split.Y + split.h, foot.Y);
      EXPECT_LE(foot.Y + foot.h, d.Page(0)->GetFreeRect(0)->Y + d.Page(0)->GetFreeRect(0)->maxh);
    }
  }
}

// The table stays in the document but gets no cell frames in this mode. The second cell, which
// would otherwise stand beside the first at the same height, comes below it.
TEST(FormatterTablesTest, InOutlineModeTablesAreLaidOutAsParagraphs) {
  LayoutDoc d;
  TablePage(d, 20, 10);
  d.doc.SetFormatOptionsEx2(zqfXMLOutlineMode);
  TParagraph* table = AddTable(d.Add(u"x"), {{u"ab", u"cd"}});
  d.Layout();
  EXPECT_TRUE(LinesWith(d.Page(0), 19).empty());
  // The cells' text follows one below the other.
  TZqVirtPageImageLineRef a;
  TZqVirtPageImageLineRef b;
  TZqVirtPage* page = d.Page(0);
  ASSERT_TRUE(page->GetLine(page->LineNrFromParLin(Cell(Row(table, 0), 0), 0), a));
  ASSERT_TRUE(page->GetLine(page->LineNrFromParLin(Cell(Row(table, 0), 1), 0), b));
  EXPECT_GT(b.Y, a.Y);
}

// Seven lines and the first row leave about two lines, while 900 twips ask for 60 pixels or three.
// The second row moves although its text is just one line. When minimum heights are ignored, the
// text alone counts and the row stays on page 1.
TEST(FormatterTablesTest, ARowWhoseMinimumHeightDoesNotFitStartsTheNextPage) {
  for (const bool ignore : {false, true}) {
    SCOPED_TRACE(ignore);
    LayoutDoc d;
    TablePage(d, 20, 10);
    if (ignore) d.doc.SetFormatOptionsEx(d.doc.FormatOptionsEx() | zqfIgnoreMinimumRowheight);
    TParagraph* table = AddPlainTable(d.Add(u"1\n2\n3\n4\n5\n6\n7"), 2);
    // Three lines high: 60 pixels, 900 twips.
    Row(table, 1)->ASet(ZqAT_BoxMinHeight, 900);
    d.Layout();
    EXPECT_EQ(PageOfFrame(d, Cell(Row(table, 0), 0)), 0);
    EXPECT_EQ(PageOfFrame(d, Cell(Row(table, 1), 0)), ignore ? 0 : 1);
    // No row reaches below the text area.
    for (int32_t i = 0; i < d.Pages(); ++i) {
      TZqVirtPagePrintRect* rect = d.Page(i)->GetFreeRect(0);
      for (const TZqVirtPageImageLineRef& ref : LinesWith(d.Page(i), 19)) {
        EXPECT_LE(ref.Y + ref.h, rect->Y + rect->maxh);
      }
    }
  }
}

// A cell whose first child is a table gives a line of no height above it,
// unless that line is asked to stay.
TEST(FormatterTablesTest, ACellAboveANestedTableTakesNoRoomUnlessAsked) {
  std::vector<int32_t> tops;
  for (const uint32_t options : {0u, static_cast<uint32_t>(zqfDontHideParAboveNestedTable)}) {
    LayoutDoc d;
    TablePage(d, 40, 20);
    d.doc.SetFormatOptionsEx2(options);
    TParagraph* first = d.Add(u"before");
    TParagraph* outer = AddTable(first, {{u""}});
    TParagraph* cell = Cell(Row(outer, 0), 0);
    // Given a cell, CreateTable puts the new table inside it, so the cell then has a child table
    // below its own empty line.
    TParagraph* inner = TParagraph::CreateTable(cell);
    std::unique_ptr<TZqTableRowStyle> style = inner->CreateRow(nullptr, true);
    style->InputCell()->Insert(0, u"inner", 0);
    // EndRow takes the row style over, so style is empty afterwards and the finished row is
    // reached through the returned pointer.
    TParagraph* innerRow = inner->EndRow(std::move(style));
    Cell(innerRow, 0)->prop.Include(paprMustInit);
    d.Layout();
    int32_t top = -1;
    for (int32_t k = 0; k < d.Page(0)->LineCount(); ++k) {
      TZqVirtPageImageLineRef ref;
      d.Page(0)->GetLine(k, ref);
      if (ref.Par == Cell(innerRow, 0) && (ref.lineflags & ZqLineFlagStructure) == 0) top = ref.Y;
    }
    ASSERT_GE(top, 0);
    tops.push_back(top);
  }
  // The first run hides the cell's own empty line above the nested table and the second keeps it,
  // so the inner text must start higher on the page in the first.
  EXPECT_LT(tops[0], tops[1]);
}

// With 8 lines before the table, header and footer take the last two of the ten and no data row
// could stand between them, so the table starts on page 2. With 5 there is room. Without a footer
// the check does not apply: the table starts on page 1 and its rows move as they need.
TEST(FormatterTablesTest, ATableWhoseHeaderAndFooterRowsLackRoomStartsTheNextPage) {
  struct Case {
    const char* name;
    int32_t linesBefore;
    bool footer;
    int32_t tablePage;
  };
  // Ten lines a page; a header and a footer row take a line each.
  const std::vector<Case> cases = {
      {"room for a row between them", 5, true, 0},
      {"no room left between them", 8, true, 1},
      {"no footer rows: the rows move alone", 8, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    TablePage(d, 20, 10);
    std::u16string before = u"1";
    // Adds one line of a single digit per step, so the paragraph has exactly linesBefore lines: 5
    // gives 1 to 5, one below the other.
    for (int32_t i = 2; i <= c.linesBefore; ++i) before += u"\n" + std::u16string(1, u'0' + i % 10);
    TParagraph* first = d.Add(before);
    std::vector<std::vector<std::u16string>> rows = {{u"head"}, {u"data"}, {u"data"}};
    if (c.footer) rows.push_back({u"foot"});
    TParagraph* table = AddTable(first, rows);
    Row(table, 0)->prop.Include(paprIsHeader);
    if (c.footer) Row(table, 3)->prop.Include(paprIsFooter);
    d.Layout();
    int32_t startPage = -1;
    for (int32_t p = 0; p < d.Pages() && startPage < 0; ++p) {
      for (const TZqVirtPageImageLineRef& ref : LinesWith(d.Page(p), 3)) {
        // The higher bits may carry further marks, so just the lower 16 are compared. An exact 3
        // there tells the start line from the cell frames, whose lower bits include 16 as well.
        if (ref.Par == table && (ref.lineflags & 0xFFFF) == 3) startPage = p;
      }
    }
    EXPECT_EQ(startPage, c.tablePage);
    EXPECT_EQ(PageOfLine(d, first, c.linesBefore - 1), 0);
    EXPECT_FALSE(d.doc.IllegalParHeightDuringReformat);
    // Every data row shows once.
    EXPECT_GE(PageOfLine(d, Cell(Row(table, 2), 0), 0), 0);
  }
}

// A nested table with four header rows repeats three of them, while a table in the flow with five
// repeats all five. Repeated rows carry a flag that lets a search pass over them, since the same
// text would otherwise be found again on each page. The original rows must not have it.
TEST(FormatterTablesTest, RepeatedHeaderRowsAreSkippedBySearchesAndLimitedInNestedTables) {
  LayoutDoc d;
  TablePage(d, 30, 10);
  TParagraph* first = d.Add(u"x");
  TParagraph* outer = AddTable(first, {{u""}});
  TParagraph* cell = Cell(Row(outer, 0), 0);
  // A nested table of four header rows and many data rows crosses pages.
  TParagraph* inner = TParagraph::CreateTable(cell);
  TParagraph* last = nullptr;
  for (int32_t i = 0; i < 40; ++i) {
    std::unique_ptr<TZqTableRowStyle> style = inner->CreateRow(nullptr, true);
    // Links each new row behind the one before it; for the first row last is still nullptr.
    style->SetLastRow(last);
    style->InputCell()->Insert(0, i < 4 ? u"head" : u"data", 0);
    last = inner->EndRow(std::move(style));
  }
  for (int32_t i = 0; i < 40; ++i) {
    Cell(Row(inner, i), 0)->prop.Include(paprMustInit);
    if (i < 4) Row(inner, i)->prop.Include(paprIsHeader);
  }
  // A table of the flow with five header rows repeats them all.
  std::vector<std::vector<std::u16string>> rows(5, {u"head"});
  for (int32_t i = 0; i < 20; ++i) rows.push_back({u"data"});
  TParagraph* flow = AddTable(outer, rows);
  for (int32_t i = 0; i < 5; ++i) Row(flow, i)->prop.Include(paprIsHeader);
  d.Layout();
  ASSERT_GT(d.Pages(), 3);
  auto headerFrames = [&](int32_t p, const TParagraph* table, bool& marked) {
    int32_t n = 0;
    marked = true;
    for (const TZqVirtPageImageLineRef& ref : LinesWith(d.Page(p), 19)) {
      if ((ref.lineflags & 0x100000) != 0) continue;  // carried
      const TParagraph* row = ref.Par->ParentPar();
      // The nested table lies inside a cell of the outer one and a page can show rows of several
      // tables, so the row's parent is compared to count the header rows of one table alone.
      if (row == nullptr || row->ParentPar() != table || !row->prop.Contains(paprIsHeader)) {
        continue;
      }
      ++n;
      // Stays true just while all the counted frames have the flag. It is also true when none is
      // found, so the count is checked before it each time.
      marked = marked && (ref.lineflags & ZqLineFlagSkipInSearch) != 0;
    }
    return n;
  };
  bool marked = false;
  EXPECT_EQ(headerFrames(0, inner, marked), 4);
  EXPECT_FALSE(marked);
  EXPECT_EQ(headerFrames(1, inner, marked), 3);
  EXPECT_TRUE(marked);
  const int32_t flowStart = PageOfLine(d, Cell(Row(flow, 0), 0), 0);
  ASSERT_GT(flowStart, 0);
  // The flow table has to cover at least three pages, so that the last page is one with repeated
  // header rows and not the one where the table starts.
  ASSERT_LT(flowStart + 2, d.Pages());
  EXPECT_EQ(headerFrames(d.Pages() - 1, flow, marked), 5);
  EXPECT_TRUE(marked);
}

// Six lines of text, a row of one and a row of three come to ten, but rows are slightly higher
// than their lines and the second does not quite fit. With the option it moves whole instead of
// breaking, and a row kept with it goes along, so both land on page 2.
TEST(FormatterTablesTest, RowsKeptWithTheNextOrWholeMoveByTheirLaidOutHeight) {
  struct Case {
    const char* name;
    uint32_t options;
    bool keepFirst;  // the one-line row keeps with the three-line row
    int32_t firstPage, secondPage;
  };
  const std::vector<Case> cases = {
      {"rows may break", 0, true, 0, 0},
      {"a row that does not fit moves", zqfDontIgnoreKeepNInTable, false, 0, 1},
      {"and takes the row kept with it", zqfDontIgnoreKeepNInTable, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    TablePage(d, 20, 10);
    d.doc.SetFormatOptionsEx2(c.options);
    TParagraph* first = d.Add(u"1\n2\n3\n4\n5\n6");
    TParagraph* table = AddTable(first, {{u"one"}, {u"a\nb\nc"}});
    if (c.keepFirst) Row(table, 0)->ASet(ZqAT_ParKeepN, 1);
    // A stale stored height does not count: the height is the laid-out one.
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      // Forces a second full layout on a document whose rows already have stored heights. The
      // result must be the same as in the first pass, where there were none.
      if (pass == 1) d.body->SetNeedReformat(true);
      d.Layout();
      EXPECT_EQ(PageOfLine(d, Cell(Row(table, 0), 0), 0), c.firstPage);
      EXPECT_EQ(PageOfLine(d, Cell(Row(table, 1), 0), 0), c.secondPage);
    }
  }
}

// In a table of one row from a web page, cells whose minimum and maximum widths are equal get that
// width plus 2 pixels: 10 gives 12 and 20 gives 22. The long cell takes the rest, the row's width
// less 34. With a second row, or from another source, the cells share the width in equal parts.
TEST(FormatterTablesTest, AOneRowWebTableGivesShortCellsTheWidthOfTheirText) {
  struct Case {
    const char* name;
    bool fromWeb;
    int32_t rows;
    bool fixed;
  };
  const std::vector<Case> cases = {
      {"one row from a web page", true, 1, true},
      {"two rows from a web page", true, 2, false},
      {"one row of another source", false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    TablePage(d, 60, 10);
    d.doc.SetFormatOptions(d.doc.FormatOptions() | zqDisableAutosizeTables);
    std::vector<std::vector<std::u16string>> rows(static_cast<size_t>(c.rows),
                                                  {u"a", u"bb", u"long text here"});
    TParagraph* table = AddTable(d.Add(u"x"), rows);
    TParagraph* row = Row(table, 0);
    if (c.fromWeb) row->prop.Include(paprReadFromHTML);
    // Minimum and maximum widths as measured: one word each, or three.
    Cell(row, 0)->_SetMinMaxWidth(10, 10);
    Cell(row, 1)->_SetMinMaxWidth(20, 20);
    Cell(row, 2)->_SetMinMaxWidth(40, 140);
    // The flag is cleared so that the widths set just above stay in place for the layout instead
    // of being measured anew.
    for (int32_t i = 0; i < 3; ++i) Cell(row, i)->prop.Exclude(paprMustInit);
    d.Layout();
    // Adds up the widths the layout gave the cells, so the expected values do not depend on how
    // much of the 600 pixels the table leaves free.
    const int32_t area = Cell(row, 0)->IsWidth() + Cell(row, 1)->IsWidth() + Cell(row, 2)->IsWidth();
    if (c.fixed) {
      EXPECT_EQ(Cell(row, 0)->IsWidth(), 12);
      EXPECT_EQ(Cell(row, 1)->IsWidth(), 22);
      EXPECT_EQ(Cell(row, 2)->IsWidth(), area - 34);
    } else {
      EXPECT_EQ(Cell(row, 0)->IsWidth(), area / 3);
      EXPECT_EQ(Cell(row, 1)->IsWidth(), area / 3);
    }
  }
}

TEST(FormatterTablesTest, RowsOnANarrowerMeasuredPageKeepWithinIt) {
  LayoutDoc d;
  TablePage(d, 20, 10);
  // Pages after the first are 100 pixels narrower.
  d.doc.InternOnMeasurePage = [](TZqRTFDataCollectionBase*, TZqMeasurePageParam& param) {
    // Page numbers start at 1 here, so this leaves the first page, Page(0), as it is and narrows
    // Page(1) and those after it.
    if (param.pagenr < 2) return;
    // 1500 twips are 100 pixels, half of the text area of 200. Rows laid out with the width of the
    // first page would reach that far beyond the edge of the later ones.
    param.marginright += 1500;
    param.changed = true;
  };
  std::vector<std::vector<std::u16string>> rows(30, {u"a", u"b"});
  TParagraph* table = AddTable(d.Add(u"x"), rows);
  d.Layout();
  ASSERT_GT(d.Pages(), 1);
  TZqVirtPagePrintRect* rect = d.Page(1)->GetFreeRect(0);
  // Makes sure the narrower margin has been applied; with equal widths the rows would fit even if
  // the layout never looked at the page they land on.
  ASSERT_LT(rect->w, d.Page(0)->GetFreeRect(0)->w);
  int32_t frames = 0;
  for (const TZqVirtPageImageLineRef& ref : LinesWith(d.Page(1), 19)) {
    if ((ref.lineflags & 0x100000) != 0 || ref.Par->ParentPar()->ParentPar() != table) continue;
    ++frames;
    EXPECT_LE(ref.x + ref.w, rect->x + rect->w);
  }
  // The loop skips carried frames and those of other tables, so this guards against passing
  // without a single row having been compared.
  EXPECT_GT(frames, 0);
}
