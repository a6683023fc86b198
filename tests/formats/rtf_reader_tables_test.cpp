// Tables read from RTF: row and cell definitions, merges, heights, borders
// and shading, nesting in both the \itap form and the system's own
// \tblstart form, tables split by their left edge or width, the peer
// documents' tables, tables the RTF writer wrote, and hostile input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/formats/document_text.h"
#include "tests/formats/rtf_roundtrip_support.h"
#include "tests/formats/rtf_test_support.h"

namespace {

// The dump without colour attributes: which palette entry a colour gets
// depends on the colour table, which these tests do not check.
std::string RTFTablesWithoutColours(const std::string& dump) {
  static const std::regex colour("(BGColor|FGColor|BorderColor[A-Za-z]*|CharColor):[^;]*;");
  static const std::regex empty(" \\{\\}");
  return std::regex_replace(std::regex_replace(dump, colour, ""), empty, "");
}

// The dump with only the tree, the flags and the text: no attributes, no
// paragraph styles.
std::string RTFTablesShape(const std::string& dump) {
  static const std::regex attrs(" \\{[^\\n]*\\} \\|");
  static const std::regex style(" style[0-9]+");
  return std::regex_replace(std::regex_replace(dump, attrs, " |"), style, "");
}

// The lines of the dump that belong to top-level tables.
std::string RTFTablesOnly(const std::string& dump) {
  std::string out;
  bool inTable = false;
  size_t start = 0;
  while (start < dump.size()) {
    const size_t end = dump.find('\n', start);
    const std::string line = dump.substr(start, end - start);
    if (line[0] != ' ') inTable = line.rfind("t6", 0) == 0;
    if (inTable) out += line + "\n";
    start = end == std::string::npos ? dump.size() : end + 1;
  }
  return out;
}

class RTFTables : public rtf_test::RTFDocument {
protected:
  std::string Dump() { return formats_test::DumpBlock(Body()); }
  // The top-level tables of the body, in order.
  std::vector<TParagraph*> Tables() {
    std::vector<TParagraph*> tables;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->NextPar()) {
      if (p->ParagraphType() == zqIsTable) tables.push_back(p);
    }
    return tables;
  }
};

// ================================================================ fixtures

struct RTFTableFixture {
  const char* file;
  const char* dump;  // DumpBlock of the body without colours
};

class RTFTableFixtures : public RTFTables, public ::testing::WithParamInterface<RTFTableFixture> {};

TEST_P(RTFTableFixtures, LoadIntoTheExpectedTree) {
  const RTFTableFixture& f = GetParam();
  ASSERT_TRUE(LoadRTF(rtf_test::ReadFile(rtf_test::DataPath(f.file)), u"AUTO"));
  EXPECT_EQ(RTFTablesWithoutColours(Dump()), f.dump);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RTFTableFixtures,
    ::testing::Values(
        // Widths in twips and percent, a horizontal merge (\clmgf, \clmrg),
        // a vertical one (\clvmgf, \clvmrg), exact and minimum heights, a
        // header row, row and cell borders, shading, a centred table, a
        // cell of two paragraphs.
        RTFTableFixture{
            "tables_word.rtf",
            "t0 |Before the table.|\n"
            "t6 {BoxMarginLeft:-108;Box_Align:8;BoxWidth:6108;} ||\n"
            "  t7 header {BorderFlags:15;BorderWidthT:10;BorderWidthL:10;BorderWidthB:10;"
            "BorderWidthR:10;PaddingLeft:108;PaddingRight:108;BoxMaxHeight:400;"
            "BoxMinHeight:400;} ||\n"
            "    t0 cell {VertAlignment:1;BorderWidthT:10;BorderWidthL:10;BorderTypeB:4;"
            "BorderWidthB:30;BorderWidthR:10;ShadingValue:100;BorderFlags:15;COLWIDTH:2108;} "
            "|Merged heading|\n"
            "    t0 cell colmerge {VertAlignment:1;BorderWidthT:10;BorderFlags:2;COLWIDTH:2000;} "
            "||\n"
            "    t0 cell {Alignment:2;VertAlignment:2;ShadingType:7;COLWIDTH:2000;} |Third|\n"
            "  t7 {PaddingLeft:108;PaddingRight:108;BoxMinHeight:400;} ||\n"
            "    t0 cell {PaddingTop:60;COLWIDTH:2108;} |Spans two rows|\n"
            "    t0 cell {COLWIDTH_PC:3000;} |b1|\n"
            "    t0 cell {COLWIDTH:2000;} |c1|\n"
            "      t0 |second paragraph|\n"
            "  t7 {PaddingLeft:108;PaddingRight:108;} ||\n"
            "    t0 cell rowmerge {COLWIDTH:2108;} ||\n"
            "    t0 cell {COLWIDTH:2000;} |b2|\n"
            "    t0 cell {COLWIDTH:2000;} |c2|\n"
            "t0 |After the table.|\n"},
        // A table nested with \itap2, \nestcell and \nesttableprops after
        // its cells, with a vertical merge and an exact height of its own;
        // text of the outer cell before and after it.
        RTFTableFixture{"tables_nested.rtf",
                        "t0 |Outer table follows.|\n"
                        "t6 {BoxWidth:7000;} ||\n"
                        "  t7 {PaddingLeft:108;PaddingRight:108;} ||\n"
                        "    t0 cell {COLWIDTH:3000;} |Outer A|\n"
                        "    t0 cell {COLWIDTH:4000;} |Before inner|\n"
                        "      t6 {BoxWidth:3500;} ||\n"
                        "        t7 {PaddingLeft:108;PaddingRight:108;BoxMaxHeight:300;"
                        "BoxMinHeight:300;} ||\n"
                        "          t0 cell {COLWIDTH:1500;} |Inner 1|\n"
                        "          t0 cell {COLWIDTH:2000;} |Inner 2|\n"
                        "        t7 {PaddingLeft:108;PaddingRight:108;} ||\n"
                        "          t0 cell rowmerge {COLWIDTH:1500;} ||\n"
                        "          t0 cell {COLWIDTH:2000;} |Inner 3|\n"
                        "      t0 |After inner|\n"
                        "t0 |Outer table ends.|\n"},
        // Rows whose left edge moves by 20 twips stay one table; by 21, or
        // a width changed by more than 20, they start a new one.
        RTFTableFixture{"tables_split.rtf",
                        "t6 {BoxWidth:4000;BoxMarginLeft:20;} ||\n"
                        "  t7 {PaddingLeft:108;PaddingRight:108;} ||\n"
                        "    t0 cell {COLWIDTH:2000;} |one|\n"
                        "    t0 cell {COLWIDTH:2000;} |two|\n"
                        "  t7 {PaddingLeft:108;PaddingRight:108;} ||\n"
                        "    t0 cell {COLWIDTH:2000;} |left edge 20 twips on|\n"
                        "    t0 cell {COLWIDTH:2000;} |same table|\n"
                        "t6 {BoxMarginLeft:41;BoxWidth:4000;} ||\n"
                        "  t7 {PaddingLeft:108;PaddingRight:108;} ||\n"
                        "    t0 cell {COLWIDTH:2000;} |left edge 21 twips on|\n"
                        "    t0 cell {COLWIDTH:2000;} |new table|\n"
                        "t6 {BoxMarginLeft:41;BoxWidth:5000;} ||\n"
                        "  t7 {PaddingLeft:108;PaddingRight:108;} ||\n"
                        "    t0 cell {COLWIDTH:2000;} |wider by 1000|\n"
                        "    t0 cell {COLWIDTH:3000;} |new table again|\n"
                        "t0 |after|\n"}),
    [](const ::testing::TestParamInfo<RTFTableFixture>& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

// ============================================================ small cases

struct RTFTableCase {
  const char* name;
  std::string rtf;
  const char16_t* format;
  const char* dump;  // DumpBlock of the body without colours
};

class RTFTableCases : public RTFTables, public ::testing::WithParamInterface<RTFTableCase> {};

TEST_P(RTFTableCases, GiveTheExpectedTree) {
  const RTFTableCase& c = GetParam();
  ASSERT_TRUE(LoadRTF("{\\rtf1\\ansi " + c.rtf + "}", c.format));
  EXPECT_EQ(RTFTablesWithoutColours(Dump()), c.dump);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RTFTableCases,
    ::testing::Values(
        RTFTableCase{
            "EdgesGoingBackwardsGiveNarrowCells",
            "\\trowd\\cellx1000\\cellx500\\cellx400\\pard\\intbl a\\cell b\\cell c\\cell\\row",
            u"RTF",
            "t6 {BoxWidth:1060;} ||\n  t7 ||\n    t0 cell {COLWIDTH:1000;} |a|\n"
            "    t0 cell {COLWIDTH:30;} |b|\n    t0 cell {COLWIDTH:30;} |c|\nt0 ||\n"},
        RTFTableCase{"RowMergeCanBeIgnored",
                     "\\trowd\\cellx1000\\pard\\intbl a\\cell\\row"
                     "\\trowd\\clvmrg\\cellx1000\\pard\\intbl\\cell\\row",
                     u"RTF-ignorerowmerge",
                     "t6 {BoxWidth:1000;} ||\n  t7 ||\n    t0 cell |a|\n  t7 ||\n    t0 cell ||\n"
                     "t0 ||\n"},
        RTFTableCase{"RowHeightsCanBeIgnored",
                     "\\trowd\\trrh-400\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row",
                     u"RTF-ignorerowheight",
                     "t6 {BoxWidth:2000;} ||\n  t7 ||\n    t0 cell {COLWIDTH:1000;} |a|\n"
                     "    t0 cell {COLWIDTH:1000;} |b|\nt0 ||\n"},
        // A cell's text ended by \par and \cell is one paragraph; a second
        // \par is an empty paragraph of the cell.
        RTFTableCase{
            "ParagraphEndsBeforeCellEnds",
            "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\par\\cell b\\par\\par\\cell\\row"
            "\\pard c",
            u"RTF",
            "t6 {BoxWidth:2000;} ||\n  t7 ||\n    t0 cell {COLWIDTH:1000;} |a|\n"
            "    t0 cell {COLWIDTH:1000;} |b|\n      t0 ||\nt0 |c|\n"},
        RTFTableCase{"PageBreakInAnEmptyCellBreaksBeforeTheRow",
                     "\\trowd\\cellx1000\\pard\\intbl a\\cell\\row"
                     "\\trowd\\cellx1000\\pard\\intbl\\page b\\cell\\row",
                     u"RTF",
                     "t6 {BoxWidth:1000;} ||\n  t7 ||\n    t0 cell |a|\n  t7 newpage ||\n"
                     "    t0 cell |b|\nt0 ||\n"},
        // The system's own files bracket each table: two tables of one
        // width stay two.
        RTFTableCase{"OwnTableTagsKeepAdjacentTablesApart",
                     "\\pard\\tblstart1{\\trowd\\cellx1000\\pard\\intbl a\\cell\\row}\\tblend1"
                     "\\pard\\tblstart1{\\trowd\\cellx1000\\pard\\intbl b\\cell\\row}\\tblend1"
                     "\\pard c\\par",
                     u"RTF",
                     "t6 {BoxWidth:1000;} ||\n  t7 ||\n    t0 cell |a|\nt6 {BoxWidth:1000;} ||\n"
                     "  t7 ||\n    t0 cell |b|\nt0 |c|\n"},
        RTFTableCase{"WithoutTagsTheyAreOne",
                     "\\pard\\tblstart1{\\trowd\\cellx1000\\pard\\intbl a\\cell\\row}\\tblend1"
                     "\\pard\\tblstart1{\\trowd\\cellx1000\\pard\\intbl b\\cell\\row}\\tblend1"
                     "\\pard c\\par",
                     u"RTF-ignoretablesetags",
                     "t6 {BoxWidth:1000;} ||\n  t7 ||\n    t0 cell |a|\n  t7 ||\n"
                     "    t0 cell |b|\nt0 |c|\n"},
        // Own nesting: \tblstart2 inside a cell, definitions after the cells.
        RTFTableCase{"OwnNestedTable",
                     "\\pard\\tblstart1{\\trowd\\cellx3000\\pard\\intbl outer"
                     "\\pard\\tblstart2{\\pard\\intbl\\itap2 in\\nestcell"
                     "{\\*\\nesttableprops\\trowd\\trrh200\\cellx900\\nestrow}}\\tblend2"
                     "\\cell\\row}\\tblend1\\pard after\\par",
                     u"RTF",
                     "t6 {BoxWidth:3000;} ||\n  t7 ||\n    t0 cell |outer|\n"
                     "      t6 {BoxWidth:900;} ||\n        t7 {BoxMinHeight:200;} ||\n"
                     "          t0 cell |in|\nt0 |after|\n"},
        // A row defined twice (again after a nested table) takes the second
        // definition, not both.
        RTFTableCase{"SecondDefinitionOfARowReplacesTheFirst",
                     "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell"
                     "\\trowd\\cellx1500\\cellx2500\\pard\\intbl b\\cell\\row",
                     u"RTF",
                     "t6 {BoxWidth:2500;} ||\n  t7 ||\n    t0 cell {COLWIDTH:1500;} |a|\n"
                     "    t0 cell {COLWIDTH:1000;} |b|\nt0 ||\n"},
        // Preferred widths, in either order of unit and value, and a
        // single-cell row giving the table its width.
        RTFTableCase{"PreferredRowWidthAndSingleCell",
                     "\\trowd\\trwWidth3000\\trftsWidth3\\cellx1000\\pard\\intbl a\\cell\\row",
                     u"RTF", "t6 {BoxWidth:3000;} ||\n  t7 ||\n    t0 cell |a|\nt0 ||\n"},
        // Paddings and spacings count with their unit only; a width in
        // fiftieths of a percent; a right-aligned table.
        RTFTableCase{"RowPaddingSpacingAndPercentWidth",
                     "\\trowd\\trqr\\trpaddl50\\trpaddt40\\trpaddft3\\trspdl30\\trspdb20"
                     "\\trspdfb3\\trftsWidth2\\trwWidth2500\\cellx1000\\cellx2000"
                     "\\pard\\intbl a\\cell b\\cell\\row",
                     u"RTF",
                     "t6 {Box_Align:16;BoxWidth_PC:5000;} ||\n  t7 {PaddingTop:40;CellSpaceB:20;} ||\n"
                     "    t0 cell {COLWIDTH:1000;} |a|\n    t0 cell {COLWIDTH:1000;} |b|\nt0 ||\n"},
        // A footnote's own \\pard leaves the nested cell around it alone.
        RTFTableCase{
            "FootnoteInANestedCell",
            "\\trowd\\cellx3000\\pard\\intbl a\\par\\pard\\intbl\\itap2 x\\chftn"
            "{\\footnote \\pard note}y\\nestcell{\\*\\nesttableprops\\trowd\\cellx900"
            "\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\cell\\row",
            u"RTF",
            "t6 {BoxWidth:3000;} ||\n  t7 ||\n    t0 cell |a|\n      t6 {BoxWidth:900;} ||\n"
            "        t7 ||\n          t0 cell |x<obj11>y|\nt0 ||\n"},
        // A header read in a nested cell leaves both levels as they were.
        RTFTableCase{
            "HeaderInANestedCell",
            "\\trowd\\cellx3000\\pard\\intbl a\\par\\pard\\intbl\\itap2 x"
            "{\\header \\pard\\plain\\trowd\\cellx500\\pard\\intbl h\\cell\\row}y\\nestcell"
            "{\\*\\nesttableprops\\trowd\\cellx900\\nestrow}{\\nonesttables\\par}"
            "\\pard\\intbl\\cell\\row",
            u"RTF",
            "t6 {BoxWidth:3000;} ||\n  t7 ||\n    t0 cell |a|\n      t6 {BoxWidth:900;} ||\n"
            "        t7 ||\n          t0 cell |xy|\nt0 ||\n"},
        // Cells of automatic width keep no width of their own: the \\cellx
        // every cell needs is only a stand-in. Cells of a given width and
        // cells without a unit keep theirs.
        RTFTableCase{"AutomaticCellsKeepNoWidth",
                     "\\trowd\\trftsWidth2\\trwWidth2500\\clftsWidth1\\cellx720"
                     "\\clftsWidth1\\cellx1440\\clftsWidth3\\clwWidth900\\cellx2340\\cellx3000"
                     "\\pard\\intbl a\\cell b\\cell c\\cell d\\cell\\row",
                     u"RTF",
                     "t6 {BoxWidth_PC:5000;} ||\n  t7 ||\n    t0 cell |a|\n    t0 cell |b|\n"
                     "    t0 cell {COLWIDTH:900;} |c|\n    t0 cell {COLWIDTH:660;} |d|\nt0 ||\n"},
        // Rows of the full width give a table without a width of its own,
        // which fills the width it is given alike; they stay one table,
        // and a row of half the width starts another.
        RTFTableCase{"FullWidthRowsGiveATableWithoutWidth",
                     "\\trowd\\trftsWidth2\\trwWidth5000\\cellx1000\\cellx2000"
                     "\\pard\\intbl a\\cell b\\cell\\row"
                     "\\trowd\\trwWidth5000\\trftsWidth2\\cellx1000\\cellx2000"
                     "\\pard\\intbl c\\cell d\\cell\\row"
                     "\\trowd\\trftsWidth2\\trwWidth2500\\cellx1000\\cellx2000"
                     "\\pard\\intbl e\\cell f\\cell\\row",
                     u"RTF",
                     "t6 ||\n  t7 ||\n    t0 cell {COLWIDTH:1000;} |a|\n"
                     "    t0 cell {COLWIDTH:1000;} |b|\n  t7 ||\n    t0 cell {COLWIDTH:1000;} |c|\n"
                     "    t0 cell {COLWIDTH:1000;} |d|\nt6 {BoxWidth_PC:5000;} ||\n  t7 ||\n"
                     "    t0 cell {COLWIDTH:1000;} |e|\n    t0 cell {COLWIDTH:1000;} |f|\nt0 ||\n"},
        // The right border of a merge's first cell, repeated on the cell
        // merged into it, stays with the first cell; a merged cell's right
        // border of its own (its first cell has none) stays.
        RTFTableCase{"MergeRightEdgeStaysWithTheFirstCell",
                     "\\trowd\\clbrdrr\\brdrs\\brdrw30\\clmgf\\cellx1000"
                     "\\clbrdrr\\brdrs\\brdrw30\\clmrg\\cellx2000\\cellx3000"
                     "\\pard\\intbl a\\cell\\cell c\\cell\\row"
                     "\\trowd\\clmgf\\cellx1000\\clbrdrr\\brdrs\\brdrw30\\clmrg\\cellx2000"
                     "\\cellx3000\\pard\\intbl d\\cell\\cell f\\cell\\row",
                     u"RTF",
                     "t6 {BoxWidth:3000;} ||\n  t7 ||\n"
                     "    t0 cell {BorderWidthR:30;BorderFlags:4;COLWIDTH:1000;} |a|\n"
                     "    t0 cell colmerge {COLWIDTH:1000;} ||\n    t0 cell {COLWIDTH:1000;} |c|\n"
                     "  t7 ||\n    t0 cell {COLWIDTH:1000;} |d|\n"
                     "    t0 cell colmerge {BorderWidthR:30;BorderFlags:4;COLWIDTH:1000;} ||\n"
                     "    t0 cell {COLWIDTH:1000;} |f|\nt0 ||\n"},
        // A merged cell's right line that differs from its first cell's is
        // drawn at the merge's right edge too: it is the cell's own.
        RTFTableCase{"MergedCellsOwnRightLineStays",
                     "\\trowd\\clbrdrr\\brdrs\\brdrw30\\clmgf\\cellx1000"
                     "\\clbrdrr\\brdrdb\\brdrw15\\clmrg\\cellx2000\\pard\\intbl a\\cell\\cell\\row",
                     u"RTF",
                     "t6 {BoxWidth:2000;} ||\n  t7 ||\n"
                     "    t0 cell {BorderWidthR:30;BorderFlags:4;COLWIDTH:1000;} |a|\n"
                     "    t0 cell colmerge {BorderTypeR:4;BorderWidthR:15;BorderFlags:4;"
                     "COLWIDTH:1000;} ||\nt0 ||\n"},
        // The system's own table name goes to the next table made, and only
        // to it; a name read in a cell waits for the nested table.
        RTFTableCase{"NamesGoToTheNextTable",
                     "{\\*\\zqtable{Prices \\{2026\\}}}\\trowd\\cellx1000\\pard\\intbl a\\cell\\row"
                     "\\pard between\\par\\trowd\\cellx3000\\pard\\intbl b"
                     "{\\*\\zqtable{Inner}}\\par\\pard\\intbl\\itap2 c\\nestcell"
                     "{\\*\\nesttableprops\\trowd\\cellx900\\nestrow}{\\nonesttables\\par}"
                     "\\pard\\intbl\\cell\\row\\pard end",
                     u"RTF",
                     "t6 name=\"Prices {2026}\" {BoxWidth:1000;} ||\n  t7 ||\n    t0 cell |a|\n"
                     "t0 |between|\nt6 {BoxWidth:3000;} ||\n  t7 ||\n    t0 cell |b|\n"
                     "      t6 name=\"Inner\" {BoxWidth:900;} ||\n        t7 ||\n"
                     "          t0 cell |c|\nt0 |end|\n"},
        // An undefined or automatic cell colour gives no colour at all.
        RTFTableCase{"UndefinedCellColoursAreNone",
                     "{\\colortbl;\\red255\\green0\\blue0;}\\trowd\\clcbpat9\\cellx1000"
                     "\\clcbpat0\\clcfpat0\\cellx2000\\pard\\intbl a\\cell b\\cell\\row",
                     u"RTF",
                     "t6 {BoxWidth:2000;} ||\n  t7 ||\n    t0 cell {COLWIDTH:1000;} |a|\n"
                     "    t0 cell {COLWIDTH:1000;} |b|\nt0 ||\n"}),
    [](const ::testing::TestParamInfo<RTFTableCase>& info) { return info.param.name; });

// A header or footer read inside a cell or between the rows of the body's
// table leaves that table whole: the next cell and row go on where they
// were. A table inside the header is the header's own, even when the
// body's row is still open around it, and so is a table name read there.
TEST_F(RTFTables, HeadersAmongRowsKeepBothTables) {
  ASSERT_TRUE(LoadRTF(
      "{\\rtf1\\ansi \\trowd\\cellx1000\\cellx2000\\pard\\intbl a"
      "{\\header \\pard\\plain{\\*\\zqtable{Head}}\\trowd\\cellx500\\cellx900"
      "\\pard\\intbl h1\\cell h2\\cell\\row\\pard after h\\par}"
      " more\\cell b\\cell\\row"
      "{\\footer \\pard f\\par{\\*\\zqtable{Unused}}}"
      "\\trowd\\cellx1000\\cellx2000\\pard\\intbl c\\cell d"
      "{\\footerf \\trowd\\cellx700\\pard\\intbl\\itap1 x\\cell\\row}"
      "\\cell\\row\\pard end\\par\\trowd\\cellx1000\\pard\\intbl z\\cell\\row\\pard\\par}"));
  EXPECT_EQ(RTFTablesShape(Dump()),
            "t6 ||\n  t7 ||\n    t0 cell |a more|\n    t0 cell |b|\n"
            "  t7 ||\n    t0 cell |c|\n    t0 cell |d|\nt0 |end|\n"
            "t6 ||\n  t7 ||\n    t0 cell |z|\nt0 ||\n");
  EXPECT_EQ(RTFTablesShape(formats_test::DumpBlock(doc.Get(zqIsHeader, zqraOnAllPages, u""))),
            "t6 name=\"Head\" ||\n  t7 ||\n    t0 cell |h1|\n    t0 cell |h2|\nt0 |after h|\n");
  EXPECT_EQ(formats_test::DumpBlock(doc.Get(zqIsFooter, zqraOnAllPages, u"")), "t0 |f|\n");
}

// A file cut off inside a header that sits in a row: the header keeps its
// text and the body's row still takes its definitions.
TEST_F(RTFTables, AFileEndingInsideAHeaderFinishesTheBodysRow) {
  ASSERT_TRUE(LoadRTF("{\\rtf1\\ansi \\trowd\\cellx1000\\cellx3000\\pard\\intbl a\\cell b"
                      "{\\header \\pard\\plain\\trowd\\cellx500\\pard\\intbl h\\cell x"));
  EXPECT_EQ(RTFTablesWithoutColours(Dump()),
            "t6 {BoxWidth:3000;} ||\n  t7 ||\n    t0 cell {COLWIDTH:1000;} |a|\n"
            "    t0 cell {COLWIDTH:2000;} |b|\nt0 ||\n");
  EXPECT_EQ(RTFTablesShape(formats_test::DumpBlock(doc.Get(zqIsHeader, zqraOnAllPages, u""))),
            "t6 ||\n  t7 ||\n    t0 cell |h|\n    t0 cell |x|\nt0 ||\n");
}

TEST_F(RTFTables, UndefinedCellColoursLeaveTheTextColourAlone) {
  ASSERT_TRUE(LoadRTF("{\\rtf1 \\trowd\\clcbpat7\\cellx1000\\pard\\intbl a\\cell\\row}"));
  TParagraph* cell = Tables().at(0)->ChildPar()->ChildPar();
  EXPECT_EQ(ParValue(cell, ZqAT_BGColor), -1);
  EXPECT_EQ(ParValue(cell, ZqAT_CharColor), -1);
}

// The first cell of a merge, across (\\clmgf) or down (\\clvmgf), is marked
// as the first, as the model's merges are; "-ignorerowmerge," ignores both
// words of a merge down.
TEST_F(RTFTables, FirstCellsOfMergesAreMarked) {
  const std::string rtf =
      "{\\rtf1 \\trowd\\clvmgf\\cellx1000\\clmgf\\cellx2000\\clmrg\\cellx3000"
      "\\pard\\intbl a\\cell b\\cell\\cell\\row"
      "\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl\\cell d\\cell e\\cell\\row}";
  for (const char16_t* format : {u"RTF", u"RTF-ignorerowmerge"}) {
    SCOPED_TRACE(Utf8Encode(format));
    TZqRTFProps ownProps;
    TZqRTFDataCollectionBase own(&ownProps);
    TMemoryStream stream;
    stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    stream.SetPosition(0);
    ASSERT_TRUE(own.LoadFromStream(stream, format, false));
    const bool down = std::u16string_view(format) == u"RTF";
    TParagraph* table = own.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
    ASSERT_EQ(table->ParagraphType(), zqIsTable);
    TParagraph* first = table->ChildPar()->ChildPar();
    TParagraph* below = first->ParentPar()->NextPar()->ChildPar();
    EXPECT_EQ(first->prop.Contains(paprRowMergeFirst), down);
    EXPECT_EQ(below->prop.Contains(paprRowMerge), down);
    EXPECT_FALSE(below->prop.Contains(paprRowMergeFirst));
    EXPECT_FALSE(first->prop.Contains(paprColMergeFirst));
    EXPECT_TRUE(first->NextPar()->prop.Contains(paprColMergeFirst));
    EXPECT_TRUE(first->NextPar()->NextPar()->prop.Contains(paprColMerge));
    EXPECT_FALSE(first->NextPar()->NextPar()->prop.Contains(paprColMergeFirst));
  }
}

// ================================================================== peers

struct RTFPeerTables {
  const char* file;
  const char* shape;  // the top-level tables of the body, shape only
};

class RTFPeerTableDocuments : public RTFTables,
                              public ::testing::WithParamInterface<RTFPeerTables> {};

TEST_P(RTFPeerTableDocuments, LoadTheirTablesWhole) {
  const RTFPeerTables& p = GetParam();
  ASSERT_TRUE(LoadRTF(rtf_test::ReadFile(rtf_test::DataPath(p.file)), u"AUTO"));
  EXPECT_EQ(RTFTablesOnly(RTFTablesShape(Dump())), p.shape);
}

const char* const kRTFSampleTableShape =
    "t6 ||\n"
    "  t7 ||\n    t0 cell |Site|\n    t0 cell |Visits|\n    t0 cell |Mean (\u00B0C)|\n"
    "  t7 ||\n    t0 cell |North ridge|\n    t0 cell |14|\n    t0 cell |4.25|\n"
    "  t7 ||\n    t0 cell |South basin|\n    t0 cell |9|\n    t0 cell |11.50|\n"
    "  t7 ||\n    t0 cell |East shore|\n    t0 cell |12|\n    t0 cell |8.75|\n";

INSTANTIATE_TEST_SUITE_P(
    Peers, RTFPeerTableDocuments,
    ::testing::Values(
        RTFPeerTables{"peers/sample.pandoc.rtf", kRTFSampleTableShape},
        RTFPeerTables{"peers/sample.lo.rtf", kRTFSampleTableShape},
        // The file nests the inner table in the first cell of its row and
        // ends that row with two empty cells: it is read as written.
        RTFPeerTables{"peers/tables.lo.rtf",
                      "t6 ||\n"
                      "  t7 ||\n    t0 cell |Merged header|\n    t0 cell |Third|\n"
                      "  t7 ||\n    t0 cell |Spans two rows|\n    t0 cell |b1|\n    t0 cell |c1|\n"
                      "  t7 ||\n    t0 cell rowmerge ||\n    t0 cell |b2|\n    t0 cell |c2|\n"
                      "t6 ||\n"
                      "  t7 ||\n    t0 cell |Outer 1|\n"
                      "      t6 ||\n        t7 ||\n          t0 cell |Inner A|\n"
                      "          t0 cell |Inner B|\n"
                      "    t0 cell ||\n    t0 cell ||\n"
                      "  t7 ||\n    t0 cell |Right|\n    t0 cell |Shaded|\n"}),
    [](const ::testing::TestParamInfo<RTFPeerTables>& info) {
      std::string name = info.param.file;
      for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST_F(RTFTables, PeerTablesKeepWidthsAlignmentAndMerges) {
  ASSERT_TRUE(LoadRTF(rtf_test::ReadFile(rtf_test::DataPath("peers/tables.lo.rtf")), u"AUTO"));
  const std::vector<TParagraph*> tables = Tables();
  ASSERT_EQ(tables.size(), 2u);
  // The merged header spans the first two columns' edges (1636 + 346).
  TParagraph* header = tables[0]->ChildPar()->ChildPar();
  EXPECT_EQ(ParValue(header, ZqAT_COLWIDTH), 1982);
  EXPECT_EQ(ParValue(header, ZqAT_VertAlignment), 1);
  EXPECT_EQ(ParValue(header, ZqAT_BorderTypeT), 4);
  EXPECT_EQ(ParValue(tables[0], ZqAT_BoxWidth), 2733);
  TParagraph* secondRow = tables[0]->ChildPar()->NextPar();
  EXPECT_EQ(ParValue(secondRow->ChildPar(), ZqAT_COLWIDTH), 1636);
  EXPECT_EQ(ParValue(secondRow->ChildPar()->NextPar(), ZqAT_COLWIDTH), 346);
  // The second table's outer cell was defined again after its nested
  // table: the second definition counts.
  TParagraph* outer = tables[1]->ChildPar()->ChildPar();
  EXPECT_EQ(ParValue(outer, ZqAT_COLWIDTH), 1828);
  TParagraph* inner = outer->ChildPar();
  ASSERT_EQ(inner->ParagraphType(), zqIsTable);
  EXPECT_EQ(ParValue(inner, ZqAT_BoxWidth), 1727);
  TParagraph* right = tables[1]->ChildPar()->NextPar()->ChildPar();
  EXPECT_EQ(ParValue(right, ZqAT_Alignment), 2);
}

// The sample's table right-aligns its number columns, in both peers' form.
TEST_F(RTFTables, PeerSampleTablesKeepTheirRightAlignedColumns) {
  for (const char* file : {"peers/sample.pandoc.rtf", "peers/sample.lo.rtf"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(LoadRTF(rtf_test::ReadFile(rtf_test::DataPath(file)), u"AUTO"));
    const std::vector<TParagraph*> tables = Tables();
    ASSERT_EQ(tables.size(), 1u);
    int rows = 0;
    for (TParagraph* row = tables[0]->ChildPar(); row != nullptr; row = row->NextPar(), ++rows) {
      int column = 0;
      for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar(), ++column) {
        // The text's paragraph: the cell itself, or its only child.
        TParagraph* text = cell->HasChildren() ? cell->ChildPar() : cell;
        SCOPED_TRACE(Utf8Encode(text->WideText()));
        EXPECT_EQ(ParValue(text, ZqAT_Alignment) == 2, column > 0);
      }
      EXPECT_EQ(column, 3);
    }
    EXPECT_EQ(rows, 4);
  }
}

// ============================================================ own output

class RTFTablesReadBack : public rtf_roundtrip::RtfDocument,
                          public ::testing::WithParamInterface<uint32_t> {};

// The tables of a generated document, saved and read again: the same tree
// of tables, rows and cells, the same merges, text, widths and heights.
TEST_P(RTFTablesReadBack, GiveTheSameTables) {
  rtf_roundtrip::DocumentGenerator(doc, props, GetParam()).Build();
  const std::string rtf = SaveRtf();
  TZqRTFProps props2;
  TZqRTFDataCollectionBase doc2(&props2);
  TMemoryStream stream;
  stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  stream.SetPosition(0);
  ASSERT_TRUE(doc2.LoadFromStream(stream, u"RTF", false));
  TZqRTFDataBlock* read = doc2.Get(zqIsBody, zqraOnAllPages, u"");
  const std::string written = RTFTablesOnly(RTFTablesShape(formats_test::DumpBlock(Body())));
  EXPECT_EQ(RTFTablesOnly(RTFTablesShape(formats_test::DumpBlock(read))), written);
  // Attribute by attribute, paragraph by paragraph of the tables.
  std::vector<TParagraph*> a, b;
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (p->ParentTable() != nullptr || p->ParagraphType() == zqIsTable) a.push_back(p);
  }
  for (TParagraph* p = read->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (p->ParentTable() != nullptr || p->ParagraphType() == zqIsTable) b.push_back(p);
  }
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    for (int32_t code : {ZqAT_COLWIDTH, ZqAT_BoxMinHeight, ZqAT_BoxMaxHeight, ZqAT_BorderFlags}) {
      int32_t value = 0;
      if (a[i]->AGet(code, value)) {
        int32_t readValue = -1;
        b[i]->AGet(code, readValue);
        EXPECT_EQ(readValue, value) << "code " << code << " at " << Utf8Encode(a[i]->WideText());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RTFTablesReadBack, ::testing::Range(1u, 25u));

// ============================================================= bad input

// A depth set back by \itap ends the nested table: text at the deeper depth
// again starts a nested table of its own, whether the reader has the bytes
// in memory or reads them through its buffer from an open file.
TEST_F(RTFTables, DepthSetBackEndsTheNestedTableFromMemoryAndFromAFile) {
  const std::string rtf = "{\\rtf1\\itap2 ad\\itap0\\itap2 a}";
  const std::string path =
      ::testing::TempDir() + "nested_depth_" + std::to_string(getpid()) + ".rtf";
  {
    TFileStream file(Utf8Decode(path), fmCreate);
    file.WriteBuffer(rtf.data(), static_cast<int64_t>(rtf.size()));
  }
  std::string fromFile;
  {
    TZqRTFProps fileProps;
    TZqRTFDataCollectionBase fileDoc(&fileProps);
    TFileStream file(Utf8Decode(path), fmOpenRead);
    ASSERT_TRUE(fileDoc.LoadFromStream(file, u"RTF", false));
    fromFile = document_text::DocumentText(fileDoc);
  }
  std::remove(path.c_str());
  ASSERT_TRUE(LoadRTF(rtf));
  const std::string fromMemory = document_text::DocumentText(doc);
  EXPECT_EQ(fromMemory,
            "block 0 0 \n0.6||\n1.7||\n2.0||\n3.6||\n4.7||\n5.0|ad|\n3.6||\n4.7||\n5.0|a|\n"
            "0.0||\n");
  EXPECT_EQ(fromFile, fromMemory);
}

TEST_F(RTFTables, HostileDefinitionsKeepTheTextAround) {
  // 400 cell definitions for two cells, edges of 2^31 and below zero, a
  // nesting depth of 2^31 and one below zero.
  ASSERT_TRUE(LoadRTF(rtf_test::ReadFile(rtf_test::DataPath("tables_bad.rtf")), u"AUTO"));
  const std::string text = Joined();
  size_t at = 0;
  for (const char* part :
       {"before", "first", "second", "huge", "negative", "back", "deep", "shallow", "after"}) {
    const size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << " in " << text;
    at = found;
  }
  const std::vector<TParagraph*> tables = Tables();
  ASSERT_EQ(tables.size(), 2u);
  TParagraph* first = tables[0]->ChildPar()->ChildPar();
  EXPECT_EQ(ParValue(first, ZqAT_COLWIDTH), 10);
  EXPECT_EQ(ParValue(first->NextPar(), ZqAT_COLWIDTH), 11);
  // The deepest text sits in at most 64 tables.
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (p->WideText() != u"deep") continue;
    int tables = 0;
    for (TParagraph* q = p; q != nullptr; q = q->ParentPar()) {
      if (q->ParagraphType() == zqIsTable) ++tables;
    }
    EXPECT_EQ(tables, 64);
  }
}

TEST_F(RTFTables, RowsOfThousandsOfCellsLoad) {
  // Past 4096 definitions the rest are dropped; every cell keeps its text.
  std::string rtf = "{\\rtf1 \\trowd";
  for (int i = 1; i <= 5000; ++i) rtf += "\\cellx" + std::to_string(i * 10);
  rtf += "\\pard\\intbl ";
  for (int i = 0; i < 5000; ++i) rtf += "x\\cell ";
  rtf += "\\row}";
  ASSERT_TRUE(LoadRTF(rtf));
  TParagraph* row = Tables().at(0)->ChildPar();
  ASSERT_EQ(row->ChildrenCount(), 5000);
  EXPECT_EQ(ParValue(row->GetChildren(4095), ZqAT_COLWIDTH), 10);
  EXPECT_EQ(ParValue(row->GetChildren(4096), ZqAT_COLWIDTH), -1);
  EXPECT_EQ(row->GetChildren(4999)->WideText(), u"x");
}

TEST_F(RTFTables, ManyRowsAndCellParagraphsLoadQuickly) {
  // Rows, cells and paragraphs of a cell are appended without walking
  // what came before.
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 20000; ++i) rtf += "\\trowd\\cellx1000\\pard\\intbl r\\cell\\row ";
  rtf += "\\trowd\\cellx1000\\pard\\intbl ";
  for (int i = 0; i < 20000; ++i) rtf += "p\\par ";
  rtf += "\\cell\\row}";
  ASSERT_TRUE(LoadRTF(rtf));
  TParagraph* table = Tables().at(0);
  EXPECT_EQ(table->ChildrenCount(), 20001);
  EXPECT_EQ(table->LastChild()->ChildPar()->ChildrenCount(), 19999);
}

}  // namespace
