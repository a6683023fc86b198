// Tables, rows and cells of the RTF writer.
#include <gtest/gtest.h>

#include <string>

#include "tests/formats/rtf_roundtrip_support.h"

namespace {

using rtf_roundtrip::CountOf;
using rtf_roundtrip::RtfDocument;

class RtfWriterTables : public RtfDocument {};

TEST_F(RtfWriterTables, ShapeOfASimpleTable) {
  Par(u"before");
  Table(1, 2);
  const std::string rtf = SaveRtf();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  const std::string body = BodyOf(rtf);
  // The row's group opens right after \tblstart1 and closes between \row and \tblend1, as the
  // search for a2 further down shows, so both table tags stay outside the group.
  const size_t start = body.find("\\pard\\tblstart1{\\trowd\\trleft0\\trrh0");
  ASSERT_NE(start, std::string::npos) << body;
  // Never laid out: each cell contributes 720 twips and has automatic width.
  EXPECT_NE(body.find("\\clftsWidth1\\clvertalt\\cellx720\\clftsWidth1\\clvertalt\\cellx1440"
                      "\\pard\\intbl"),
            std::string::npos)
      << body;
  // The texts a1 and a2 come from Table(). The first cell's \cell is followed by the \pard\intbl
  // of the next cell, the last one's directly by \row.
  EXPECT_NE(body.find("a1\\cell\\pard\\intbl"), std::string::npos) << body;
  EXPECT_NE(body.find("a2\\cell\\row}\\tblend1"), std::string::npos) << body;
  // A backslash follows both \cell words here and ends them, so no delimiter blank is written.
  EXPECT_EQ(CountOf(body, "\\cell "), 0u);
}

// A zero number leaves that property unset, so the case shows what the writer does by default. The
// expected text is a fragment that may stand anywhere in the body.
struct RtfRowCase {
  const char* name;
  int32_t minHeight;
  int32_t exactHeight;  // 0: none
  // Counted in hundredths of a percent, while RTF's \trwWidth counts in fiftieths: 5000 is 50
  // percent and is written as 2500. A table without a width is written as 5000, the full width.
  int32_t tablePercent;
  const char* expected;
};

class RtfWriterRows : public RtfDocument, public ::testing::WithParamInterface<RtfRowCase> {};

TEST_P(RtfWriterRows, WriteHeightAndWidth) {
  const RtfRowCase& c = GetParam();
  TParagraph* table = Table(1, 1);
  TParagraph* row = table->ChildPar();
  if (c.minHeight != 0) row->ASet(ZqAT_BoxMinHeight, c.minHeight);
  // With both heights set the maximum wins and is written as a negative number, which in RTF means
  // an exact height: 300 with 500 gives \trrh-500, while 300 alone gives \trrh300, a minimum.
  if (c.exactHeight != 0) row->ASet(ZqAT_BoxMaxHeight, c.exactHeight);
  if (c.tablePercent != 0) table->ASet(ZqAT_BoxWidth_PC, c.tablePercent);
  const std::string body = BodyOf(SaveRtf());
  EXPECT_NE(body.find(c.expected), std::string::npos) << body;
}

// The backslash that ends the two height fragments keeps \trrh300 from matching a longer number
// such as \trrh3000. The name becomes part of the test's name, so it has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, RtfWriterRows,
    ::testing::Values(RtfRowCase{"Minimum", 300, 0, 0, "\\trrh300\\"},
                      RtfRowCase{"Exact", 300, 500, 0, "\\trrh-500\\"},
                      RtfRowCase{"HalfWidth", 0, 0, 5000, "\\trftsWidth2\\trwWidth2500"},
                      RtfRowCase{"FullWidthByDefault", 0, 0, 0, "\\trftsWidth2\\trwWidth5000"}),
    [](const ::testing::TestParamInfo<RtfRowCase>& info) { return std::string(info.param.name); });

TEST_F(RtfWriterTables, FixedWidthsAndMaximumWidth) {
  TParagraph* table = Table(1, 2);
  table->ASet(ZqAT_BoxMarginLeft, 200);
  for (TParagraph* cell = table->ChildPar()->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
    cell->ASet(ZqAT_COLWIDTH, 2000);
  }
  const std::string fixed = BodyOf(SaveRtf());
  EXPECT_NE(fixed.find("\\trleft200"), std::string::npos);
  // \cellx gives the right edge of a cell, not its width, so the left margin counts too: 200 +
  // 2000 = 2200 for the first cell and 2200 + 2000 = 4200 for the second. \clftsWidth3 says that
  // \clwWidth is in twips.
  EXPECT_NE(fixed.find("\\clftsWidth3\\clwWidth2000\\clvertalt\\cellx2200"), std::string::npos)
      << fixed;
  EXPECT_NE(fixed.find("\\cellx4200"), std::string::npos) << fixed;
  const TZqRTFSectionProps& page = doc.Header();
  // The width of the text area. With -cellmaxwidth the last cell's edge moves out to it, while the
  // first cell keeps its edge at 2200.
  const int32_t right = page.PageWidth() - page.LeftMargin() - page.RightMargin();
  const std::string max = BodyOf(SaveRtf(u"-cellmaxwidth"));
  EXPECT_NE(max.find("\\trftsWidth2\\trwWidth5000"), std::string::npos) << max;
  EXPECT_NE(max.find("\\cellx2200"), std::string::npos) << max;
  EXPECT_NE(max.find("\\cellx" + std::to_string(right)), std::string::npos) << max;
}

TEST_F(RtfWriterTables, TableTagsAndEmptyTables) {
  Table(1, 1);
  EXPECT_EQ(SaveRtf(u"-ignoretablesetags").find("\\tblstart"), std::string::npos);
  EXPECT_EQ(SaveRtf(u"-ignoretablesetags").find("\\tblend"), std::string::npos);
  RtfDocument::Par(u"x");
  // This table gets no rows and has to leave no trace in the output: the one \tblstart counted
  // below belongs to the 1x1 table made at the start.
  TParagraph::CreateTable(Body()->LastPar());
  const std::string rtf = SaveRtf();
  EXPECT_EQ(CountOf(rtf, "\\tblstart"), 1u) << rtf;
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
}

TEST_F(RtfWriterTables, NestedRowsWriteTheirPropertiesAfterTheirCells) {
  TParagraph* table = Table(1, 2);
  TParagraph* cell = table->ChildPar()->ChildPar();
  // A table inside a cell is at level 2, which gives the 2 in \tblstart2, \itap2 and \tblend2. Its
  // cells end with \nestcell instead of \cell.
  TParagraph* inner = cell->AppendNewTable(true);
  TParagraph* innerRow = inner->AppendNewRow(true);
  innerRow->AppendNewCell(true)->Insert(0, u"n1", 0);
  innerRow->AppendNewCell(true)->Insert(0, u"n2", 0);
  const std::string rtf = SaveRtf();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  const std::string body = BodyOf(rtf);
  EXPECT_NE(body.find("\\tblstart2{"), std::string::npos) << body;
  EXPECT_NE(body.find("\\intbl\\itap2"), std::string::npos) << body;
  EXPECT_NE(body.find("n1\\nestcell"), std::string::npos) << body;
  // The outer row starts with its \trowd, but RTF wants the properties of a nested row after its
  // cells, in a \nesttableprops destination. That is why n2, the last cell, must come before this
  // position.
  const size_t props = body.find("{\\*\\nesttableprops\\trowd\\trleft0");
  ASSERT_NE(props, std::string::npos) << body;
  EXPECT_LT(body.find("n2\\nestcell"), props);
  // Searching from props on ties \nestrow to this destination. The first brace closes the
  // destination, the second the row's group opened after \tblstart2.
  EXPECT_NE(body.find("\\nestrow}}", props), std::string::npos) << body;
  EXPECT_NE(body.find("\\tblend2"), std::string::npos) << body;
}

// A section starts before a table's first row, never in a cell: a table
// nested in a cell that another source gave a section of its own writes
// none (the break's group end would split the row around it).
TEST_F(RtfWriterTables, SectionBreaksGoBeforeTheOutermostTableOnly) {
  TParagraph* table = Table(1, 1);
  TParagraph* row = table->ChildPar();
  TParagraph* inner = row->ChildPar()->AppendNewTable(true);
  TParagraph* innerRow = inner->AppendNewRow(true);
  innerRow->AppendNewCell(true)->Insert(0, u"n1", 0);
  // Three paragraphs get a section of their own: the outer row, the nested table and the nested
  // row. The outer row's break alone may be written.
  for (TParagraph* par : {row, inner, innerRow}) {
    par->prop.Include(paprNewSection);
    par->SectionID = doc.AddSectionProps()->SectionID();
  }
  const std::string rtf = SaveRtf();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  const std::string body = BodyOf(rtf);
  // The closing brace is part of the search so that words which merely begin with \sect, such as
  // \sectd, are not counted.
  EXPECT_EQ(CountOf(body, "\\sect}"), 1u) << body;
  EXPECT_LT(body.find("\\sect}"), body.find("\\tblstart1")) << body;
  EXPECT_NE(body.find("\\tblstart2{"), std::string::npos) << body;
  EXPECT_NE(body.find("n1\\nestcell"), std::string::npos) << body;
}

TEST_F(RtfWriterTables, MergedCellsAndRowFlags) {
  TParagraph* table = Table(2, 2);
  TParagraph* row1 = table->ChildPar();
  TParagraph* row2 = row1->NextPar();
  row1->prop.Include(paprIsHeader);
  // This cell begins two merges: across to its right neighbour (paprColMerge) and down to the
  // first cell of row2 (paprRowMerge). The cells that continue a merge carry flags of their own.
  row1->ChildPar()->prop.Include(paprColMergeFirst);
  row1->ChildPar()->NextPar()->prop.Include(paprColMerge);
  row1->ChildPar()->prop.Include(paprRowMergeFirst);
  row2->ChildPar()->prop.Include(paprRowMerge);
  const std::string body = BodyOf(SaveRtf());
  EXPECT_NE(body.find("\\trhdr"), std::string::npos);
  // The cell that begins both merges writes the vertical flag first and the horizontal one right
  // after it.
  EXPECT_NE(body.find("\\clvmgf\\clmgf"), std::string::npos) << body;
  // With its backslash \clmrg cannot match inside \clvmrg, so the horizontal and the vertical
  // continuation are checked apart.
  EXPECT_NE(body.find("\\clmrg"), std::string::npos) << body;
  EXPECT_NE(body.find("\\clvmrg"), std::string::npos) << body;
}

// The right edge of a merge, which other programs take from the merged
// cell, is drawn with the line of the merge's first cell; a merged cell
// with a right border of its own keeps its own line.
TEST_F(RtfWriterTables, MergedCellWritesTheRightEdgeOfTheMerge) {
  TParagraph* table = Table(2, 3);
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    TParagraph* first = row->ChildPar();
    first->prop.Include(paprColMergeFirst);
    first->NextPar()->prop.Include(paprColMerge);
    // Flag 4 is the right edge. The type and width set below apply to that edge and come out as
    // \brdrth and \brdrw30.
    first->ASet(ZqAT_BorderFlags, 4);
    first->ASet(ZqAT_BorderTypeR, 2);
    first->ASet(ZqAT_BorderWidthR, 30);
  }
  // The merged cell of the second row. It gets a right border of width 10 without a type, which is
  // written as a single line, \brdrs.
  TParagraph* ownRight = table->ChildPar()->NextPar()->ChildPar()->NextPar();
  ownRight->ASet(ZqAT_BorderFlags, 4);
  ownRight->ASet(ZqAT_BorderWidth, 10);
  const std::string body = BodyOf(SaveRtf());
  // One match for the first cell of each row. The merged cells differ: the one in row 1 takes over
  // the line of width 30, the one in row 2 keeps its 10, so the two counts below are 1 each.
  EXPECT_EQ(CountOf(body, "\\clbrdrr\\brdrth\\brdrw30\\clftsWidth1\\clmgf"), 2u)
      << body;
  EXPECT_EQ(CountOf(body, "\\clbrdrr\\brdrth\\brdrw30\\clmrg"), 1u) << body;
  EXPECT_EQ(CountOf(body, "\\clbrdrr\\brdrs\\brdrw10\\clmrg"), 1u) << body;
}

TEST_F(RtfWriterTables, CellBordersShadingAndPadding) {
  TParagraph* table = Table(1, 1);
  TParagraph* row = table->ChildPar();
  TParagraph* cell = row->ChildPar();
  row->ASet(ZqAT_PaddingLeft, 100);
  row->ASet(ZqAT_PaddingRight, 100);
  // All four edges at once (15 = 1 + 2 + 4 + 8), and ZqAT_BorderWidth below sets the width for all
  // of them.
  cell->ASet(ZqAT_BorderFlags, 15);
  cell->ASet(ZqAT_BorderWidth, 10);
  cell->ASet(ZqAT_BGColor, props.AddColor(0x00FFFF));
  cell->ASet(ZqAT_PaddingTop, 40);
  cell->ASet(ZqAT_VertAlignment, 1);
  const std::string body = BodyOf(SaveRtf());
  EXPECT_NE(body.find("\\trgaph100"), std::string::npos) << body;
  EXPECT_NE(body.find("\\trpaddfl3\\trpaddl100"), std::string::npos) << body;
  // The fragment also fixes the order in which the edges are written: bottom, right, top, left.
  EXPECT_NE(body.find("\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrt\\brdrs"
                      "\\brdrw10\\clbrdrl\\brdrs\\brdrw10"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("\\clcbpat"), std::string::npos) << body;
  // The unit word stands before its value, and unit 3 means twips. Vertical alignment 1 is written
  // as \clvertalc, centred.
  EXPECT_NE(body.find("\\clpadft3\\clpadt40\\clvertalc"), std::string::npos) << body;
}

// A cell with only a background writes the background alone: a pattern
// colour and a full shading would come back as attributes the cell never
// had.
TEST_F(RtfWriterTables, CellWithOnlyABackgroundWritesNoPatternOrShading) {
  TParagraph* cell = Table(1, 1)->ChildPar()->ChildPar();
  cell->ASet(ZqAT_BGColor, props.AddColor(0xDDEEFF));
  const std::string body = BodyOf(SaveRtf());
  EXPECT_NE(body.find("\\clcbpat"), std::string::npos) << body;
  EXPECT_EQ(body.find("\\clcfpat"), std::string::npos) << body;
  EXPECT_EQ(body.find("\\clshdng"), std::string::npos) << body;
}

}  // namespace
