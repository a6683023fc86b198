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
  h.SetPageWidth(chars * kCharWidth * 15 + 1440);
  h.SetPageHeight(lines * kCharHeight * 15 + 1440);
}

// A table after `after` with one row per entry of `rows`, each a list of
// cell texts.
TParagraph* AddTable(TParagraph* after, const std::vector<std::vector<std::u16string>>& rows) {
  TParagraph* table = TParagraph::CreateTable(after);
  TParagraph* last = nullptr;
  for (const auto& cells : rows) {
    std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
    style->SetLastRow(last);
    for (const std::u16string& text : cells) style->InputCell()->Insert(0, text, 0);
    last = table->EndRow(std::move(style));
  }
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      cell->prop.Include(paprMustInit);
    }
  }
  return table;
}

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
  none.h = -1;
  return none;
}

// The page of a text line (frames left out).
int32_t PageOfLine(LayoutDoc& d, const TParagraph* par, int32_t lin) {
  for (int32_t i = 0; i < d.Pages(); ++i) {
    for (int32_t k = 0; k < d.Page(i)->LineCount(); ++k) {
      TZqVirtPageImageLineRef ref;
      d.Page(i)->GetLine(k, ref);
      if (ref.Par == par && ref.LineNr == lin && (ref.lineflags & ZqLineFlagStructure) == 0) {
        return i;
      }
    }
  }
  return -1;
}

}  // namespace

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
  ASSERT_TRUE(page->GetLine(1, start));
  EXPECT_EQ(start.lineflags, 3u);
  EXPECT_EQ(start.Par, table);
}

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
      if (p == 0) expected = c.firstShown ? c.headers : c.headers - 1;
      EXPECT_EQ(headerFrames, 2 * expected) << "page " << p;
      if (expected > 0) {
        EXPECT_TRUE(frames[0].Par->ParentPar()->prop.Contains(paprIsHeader));
      }
    }
  }
}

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
  d.doc.Header().SetPageWidth(6 * 1440 + 1440);  // 6 inches of text
  TParagraph* table = AddTable(d.Add(u"x"), {{u"a", u"b"}});
  table->ASet(ZqAT_BoxWidth_PC, 5000);
  table->ASet(ZqAT_Box_Align, 0x08);
  TParagraph* wide = AddTable(table, {{u"c"}});
  wide->ASet(ZqAT_BoxWidth_PC, 20000);
  d.Layout();
  TZqVirtPage* page = d.Page(0);
  const int32_t left = page->GetFreeRect(0)->x;
  std::vector<TZqVirtPageImageLineRef> starts;
  for (const TZqVirtPageImageLineRef& ref : LinesWith(page, 3)) {
    if (ref.lineflags == 3) starts.push_back(ref);
  }
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].w, 288);
  EXPECT_EQ(starts[0].x, left + 144);
  EXPECT_EQ(wide->AGetDef(ZqAT_BoxWidth_PC, 0), 10000);
}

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
    for (int32_t k = 0; k < page->LineCount(); ++k) {
      page->GetLine(k, line);
      if (line.Par == cell && (line.lineflags & ZqLineFlagStructure) == 0) break;
    }
    ASSERT_EQ(line.Par, cell);
    // "12" ends at the stop, so that the point sits on it.
    const int32_t textStart = line.x + line.txoff;
    if (off) {
      EXPECT_LT(textStart - frame.x, 100 - 2 * kCharWidth);
    } else {
      // The stop counts from inside the minimum cell padding of a pixel.
      EXPECT_EQ(textStart + 2 * kCharWidth, frame.x + 1 + 100);
    }
  }
}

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
      ASSERT_GE(foot.h, 0);
      // Nothing lies below the footer row.
      for (const TZqVirtPageImageLineRef& ref : LinesWith(page, 19)) {
        EXPECT_LE(ref.Y + ref.h, foot.Y + foot.h);
      }
      EXPECT_LE(foot.Y + foot.h, rect->Y + rect->maxh);
      if (atBottom && p + 1 < d.Pages()) {
        EXPECT_EQ(foot.Y + foot.h, rect->Y + rect->maxh);
      }
    }
  }
}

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
