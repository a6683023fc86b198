// The DOCX body: paragraph and run properties, texts and their escaping,
// tables with merges, sections with columns, page sizes and the header and
// footer references. Each case builds a small document, saves it and looks
// for what the main part must and must not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "source/formats/docx/ZqIoWrtDOCX.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/formats/docx_reader_support.h"
#include "tests/formats/docx_writer_support.h"
#include "tests/model/container_test_support.h"

namespace {

using docx_writer_test::Count;
using docx_writer_test::Package;
using docx_writer_test::SaveDocx;
using docx_writer_test::Unzip;

// The tests build a small document in memory, save it as DOCX, unzip the bytes and search the XML
// of the main part for literal fragments; the later ones also load the bytes back and compare the
// result with what was built. BodyDoc is the builder they share: it owns the document and hands
// out paragraphs, tables and attribute indexes, which mean something only within that same
// document. The body cases are rows of one table run by a single parameterized test, while
// sections, report bands and colours have tests of their own. Dumps pass through Normalized before
// they are compared, since the reader may order attributes differently.
struct BodyDoc {
  docx_test::FreshDocument d;
  // The builders dereference the returned block without a check, so the fresh document has to
  // yield a body block here.
  TZqRTFDataBlock* Body() { return d.doc.Get(zqIsBody, zqraOnAllPages, u""); }
  // The attr argument is an index from Attr(), not a set of style bits; 0 is used for text that
  // needs no formatting of its own.
  TParagraph* Par(std::u16string_view text, uint32_t attr = 0) {
    TParagraph* p = Body()->AppendNewPar(true);
    p->Insert(0, text, attr);
    return p;
  }
  // Turns a set of character attributes into the index that Insert and SetLoadedCharAttr take. The
  // callback fills an empty TZqCharAttr, and the attribute table of this document supplies the
  // index, so the index must not be used with another BodyDoc.
  uint32_t Attr(const std::function<void(TZqCharAttr&)>& set) {
    TZqCharAttr ca;
    set(ca);
    return static_cast<uint32_t>(d.props.Attributes()->GetIndex(ca));
  }
  // A table of rows of cell texts.
  TParagraph* Table(const std::vector<std::vector<std::u16string>>& rows, int32_t width = 2000) {
    // Builds three levels: the table under the body, rows under the table, cells under the rows.
    // Each cell gets the same width, so a row with fewer cells is simply narrower; cases that need
    // a wider cell change its width afterwards.
    TParagraph* table = Body()->AppendNewPar(true);
    table->SetParagraphType(zqIsTable);
    for (const auto& cells : rows) {
      TParagraph* row = table->AppendChild(new TParagraph(Body()));
      row->SetParagraphType(zqIsTableRow);
      for (const auto& text : cells) {
        TParagraph* cell = row->AppendChild(new TParagraph(Body()));
        // A cell is marked by this property, whereas tables and rows are marked by their paragraph
        // type. Cells built by hand must set it too.
        cell->prop.Include(paprIsTable);
        cell->ASet(ZqAT_COLWIDTH, width);
        cell->Insert(0, text, 0);
      }
    }
    return table;
  }
};

// One row of the table test. Each string in present must occur somewhere, without regard to the
// other strings, so an order or adjacency of elements is pinned only when it stands within one
// string. A string in absent must not occur anywhere in the main part.
struct BodyCase {
  const char* name;
  std::function<void(BodyDoc&)> build;
  std::vector<std::string> present;  // in word/document.xml
  std::vector<std::string> absent;
};

class DocxWriterBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(DocxWriterBody, WritesTheBody) {
  const BodyCase& c = GetParam();
  BodyDoc t;
  c.build(t);
  const std::string bytes = SaveDocx(t.d.doc);
  // Stops here because SaveDocx reports a failure as empty bytes, and the searches for absent
  // strings would then succeed on an empty part.
  ASSERT_FALSE(bytes.empty());
  const Package p = Unzip(bytes);
  // This refers into p, or to a shared empty string when the member is missing, so p has to stay
  // alive while xml is used.
  const std::string& xml = p["word/document.xml"];
  for (const std::string& s : c.present)
    EXPECT_NE(xml.find(s), std::string::npos) << s << "\n" << xml;
  for (const std::string& s : c.absent)
    EXPECT_EQ(xml.find(s), std::string::npos) << s << "\n" << xml;
  // Covers every .xml and .rels member of the package, not only the main part searched above.
  docx_writer_test::ExpectWellFormed(p);
}

const BodyCase kBodyCases[] = {
    {"first line indent is firstLine",
     [](BodyDoc& t) { t.Par(u"x")->ASet(ZqAT_IndentFirst, 360); },
     {"<w:ind w:firstLine=\"360\"/>"},
     {"hanging"}},
    {"negative first line indent is hanging",
     [](BodyDoc& t) {
       TParagraph* p = t.Par(u"x");
       p->ASet(ZqAT_IndentLeft, 720);
       // The sign selects the attribute: -360 is expected as w:hanging 360, with w:left still 720,
       // which puts the first line at 720 - 360 = 360. The absent string of a quote and a minus
       // catches a negative value in any attribute.
       p->ASet(ZqAT_IndentFirst, -360);
     },
     {"<w:ind w:left=\"720\" w:hanging=\"360\"/>"},
     {"firstLine", "\"-"}},
    {"line height in percent",
     [](BodyDoc& t) { t.Par(u"x")->ASet(ZqAT_LineHeight, 150); },
     {"<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>"},
     {}},
    {"exact and at-least line spacing",
     [](BodyDoc& t) {
       // The sign selects the rule here too: -300 becomes a line of 300 with the rule exact, and
       // 280 becomes a line of 280 with atLeast.
       t.Par(u"x")->ASet(ZqAT_SpaceBetween, -300);
       t.Par(u"y")->ASet(ZqAT_SpaceBetween, 280);
     },
     {"w:line=\"300\" w:lineRule=\"exact\"", "w:line=\"280\" w:lineRule=\"atLeast\""},
     {"exactly"}},
    {"spacing before and after with alignment and keep",
     [](BodyDoc& t) {
       TParagraph* p = t.Par(u"x");
       // The attributes are set in another order than the expected elements, so the case shows
       // that the writer imposes the order keepNext, spacing, jc and does not follow the order of
       // the calls. Both distances share one spacing element.
       p->ASet(ZqAT_SpaceAfter, 120);
       p->ASet(ZqAT_SpaceBefore, 240);
       p->ASet(ZqAT_Alignment, 3);
       p->ASet(ZqAT_ParKeepN, 1);
     },
     {"<w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/><w:jc w:val=\"both\"/>"
      "</w:pPr>"},
     {}},
    {"shading percentage rounds down to a pattern",
     [](BodyDoc& t) {
       TParagraph* p = t.Par(u"x");
       p->ASet(ZqAT_BGColor, t.d.props.AddColor(0xFF0000));
       // 27 lies between two patterns and takes the lower one, pct25.
       p->ASet(ZqAT_ShadingValue, 27);
     },
     {"<w:shd w:val=\"pct25\""},
     {}},
    {"a small shading percentage stays clear",
     [](BodyDoc& t) {
       TParagraph* p = t.Par(u"x");
       // Colours are given with blue in the high byte, while the file has red first: 0xFF0000 is
       // expected as the fill 0000ff.
       p->ASet(ZqAT_BGColor, t.d.props.AddColor(0xFF0000));
       // 3 is too small for a pattern, so the fill colour stays and the pattern value is clear.
       p->ASet(ZqAT_ShadingValue, 3);
     },
     {"<w:shd w:val=\"clear\" w:fill=\"0000ff\" w:color=\"auto\"/>"},
     {"pct"}},
    {"one pPr holds bidi, borders and the mark's run properties, in order",
     [](BodyDoc& t) {
       // The paragraph gets no text, so there is no run and the only run properties belong to the
       // paragraph mark. The absent strings catch a second w:pPr and run properties placed behind
       // the closed one.
       TParagraph* p = t.Body()->AppendNewPar(true);
       p->prop.Include(paprRightToLeft);
       // 2 selects the top border and 8 the bottom one; no left or right border is expected
       // between them.
       p->ASet(ZqAT_BorderFlags, 2 | 8);
       p->ASet(ZqAT_BorderType, 0);
       // The width is halved on the way out: 20 gives w:sz 10.
       p->ASet(ZqAT_BorderWidth, 20);
       p->ASet(ZqAT_SpaceAfter, 60);
       p->SetLoadedCharAttr(t.Attr([](TZqCharAttr& ca) {
         // The same bit goes into the mask and into the ON value; bit 1 comes out as w:b.
         ca.Set(ZqAT_CharStyleMask, 1);
         ca.Set(ZqAT_CharStyleON, 1);
       }));
     },
     {"<w:pPr><w:pBdr><w:top w:val=\"single\" w:sz=\"10\" w:space=\"0\" w:color=\"auto\"/>"
      "<w:bottom w:val=\"single\" w:sz=\"10\" w:space=\"0\" w:color=\"auto\"/></w:pBdr><w:bidi/>"
      "<w:spacing w:after=\"60\"/><w:rPr><w:b/></w:rPr></w:pPr>"},
     {"</w:pPr><w:pPr>", "</w:pPr><w:rPr>"}},
    {"run properties in schema order",
     [](BodyDoc& t) {
       t.Par(u"x", t.Attr([&t](TZqCharAttr& ca) {
         // The size is in hundredths of a point and the file counts half points: 1400 is 14 pt,
         // written as 28. Size, styles, colour and font are set in a different order than the
         // expected elements, so the order must come from the writer.
         ca.Set(ZqAT_CharFontSize, 1400);
         ca.Set(ZqAT_CharStyleMask, ZqStyleBit(afsBold) | ZqStyleBit(afsUnderline) |
                                        ZqStyleBit(afsSuper) | ZqStyleBit(afsItalic));
         ca.Set(ZqAT_CharStyleON, ZqStyleBit(afsBold) | ZqStyleBit(afsUnderline) |
                                      ZqStyleBit(afsSuper) | ZqStyleBit(afsItalic));
         ca.Set(ZqAT_CharColor, t.d.props.AddColor(0x0000FF));
         // The ampersand checks that font names are escaped inside attribute values as well.
         ca.Set(ZqAT_CharFont, t.d.props.AddFontName(u"Noto & Sans"));
       }));
     },
     {"<w:rPr><w:rFonts w:hAnsi=\"Noto &amp; Sans\" w:ascii=\"Noto &amp; Sans\"/><w:b/><w:i/>"
      "<w:color w:val=\"ff0000\"/><w:sz w:val=\"28\"/><w:u w:val=\"single\"/>"
      "<w:vertAlign w:val=\"superscript\"/></w:rPr>"},
     {}},
    {"a blank keeps its space",
     [](BodyDoc& t) { t.Par(u" lead"); },
     {"<w:t xml:space=\"preserve\"> lead</w:t>"},
     {}},
    {"a word without blanks needs no space rule",
     [](BodyDoc& t) { t.Par(u"word"); },
     {"<w:t>word</w:t>"},
     {}},
    {"markup characters and quotes are escaped, forbidden characters left out",
     [](BodyDoc& t) { t.Par(u"a&b<c>d\"e'f\x0B\x01g\xD800h\U0001F600"); },
     {"a&amp;b&lt;c&gt;d&quot;e&apos;fgh\xF0\x9F\x98\x80"},
     {"\x0B", "\x01"}},
    {"tabs and line breaks",
     [](BodyDoc& t) { t.Par(u"a\tb\nc"); },
     {"a</w:t><w:tab/><w:t xml:space=\"preserve\">b</w:t><w:br w:type=\"textWrapping\"/>"},
     {}},
    {"a page break paragraph",
     [](BodyDoc& t) {
       t.Par(u"one");
       // The break belongs to the second paragraph, and it is expected as a run of its own holding
       // only the page break.
       t.Par(u"two")->prop.Include(paprNewPage);
     },
     {"<w:r><w:br w:type=\"page\"/></w:r>"},
     {}},
    {"property bookmarks stand in the paragraph",
     [](BodyDoc& t) {
       TParagraph* p = t.Par(u"x");
       // The name and the command string travel as bookmarks whose names are made of a key, an
       // equals sign and the value. The ampersand and the quotes must be escaped there, since the
       // value stands in an attribute. A bookmark inside a run is ruled out by the absent string.
       p->SetName(u"n&1");
       p->ASetStringProp(ZqAT_PAR_COMMAND, u"cmd \"q\"");
     },
     {"<w:bookmarkStart w:id=\"1000000\" w:name=\"zq$par_basename=n&amp;1\"/>"
      "<w:bookmarkEnd w:id=\"1000000\"/>",
      "w:name=\"zq$par_commmand=cmd &quot;q&quot;\""},
     {"<w:r><w:bookmarkStart"}},
    {"a single-column document ends with one column",
     [](BodyDoc& t) { t.Par(u"x"); },
     {"<w:cols w:num=\"1\" w:space=\"720\"/></w:sectPr></w:body>"},
     {}},
    {"a column change starts a section",
     [](BodyDoc& t) {
       t.Par(u"one");
       TParagraph* p = t.Par(u"two");
       // Only the second paragraph asks for columns, so the first one forms a section by itself.
       // That section's properties stand in a paragraph with one column and the spacing 720; those
       // of the last section stand directly in the body with two columns and the spacing 360 set
       // below.
       p->ASet(ZqAT_COLUMNS, 2);
       p->ASet(ZqAT_COLUMN_X, 360);
     },
     // Each section's properties end it and tell how it started.
     {"<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/>",
      "<w:cols w:num=\"1\" w:space=\"720\"/></w:sectPr></w:pPr></w:p>",
      "</w:p><w:sectPr><w:type w:val=\"continuous\"/>",
      "<w:cols w:num=\"2\" w:space=\"360\"/></w:sectPr></w:body>"},
     {}},
    {"a page wider than the format allows is cut",
     [](BodyDoc& t) {
       t.Par(u"one");
       TParagraph* p = t.Par(u"two");
       TZqRTFSectionProps* s = p->StartNewSection(false);
       // The format allows a page of 22 inches, which is 22 * 1440 = 31680 twips, so 40000 is cut
       // to that. The height of 16838 is within the limit and passes unchanged.
       s->SetPageWidth(40000);
       s->SetPageHeight(16838);
       p->prop.Include(paprNewPage);
     },
     {"<w:type w:val=\"nextPage\"/>", "<w:pgSz w:w=\"31680\" w:h=\"16838\"/>"},
     {"40000"}},
    {"horizontal merges",
     [](BodyDoc& t) {
       TParagraph* table = t.Table({{u"a", u"b"}});
       // Only the second cell carries a flag. The writer has to find out by looking ahead that the
       // cell before it starts the merge and needs the restart value.
       table->ChildPar()->ChildPar()->NextPar()->prop.Include(paprColMerge);
     },
     {"<w:hMerge w:val=\"restart\"/>", "<w:hMerge w:val=\"continue\"/>"},
     {}},
    {"vertical merges",
     [](BodyDoc& t) {
       TParagraph* table = t.Table({{u"a"}, {u""}});
       // Unlike the horizontal case, both ends are flagged: the cell in the first row opens the
       // merge and the cell below it continues it.
       table->ChildPar()->ChildPar()->prop.Include(paprRowMergeFirst);
       table->ChildPar()->NextPar()->ChildPar()->prop.Include(paprRowMerge);
     },
     {"<w:vMerge w:val=\"restart\"/>", "<w:vMerge w:val=\"continue\"/>"},
     {}},
    {"table properties before the grid, cells with width and padding",
     [](BodyDoc& t) {
       TParagraph* table = t.Table({{u"a", u"b"}}, 1500);
       table->ASet(ZqAT_BoxWidth, 3000);
       table->ASet(ZqAT_BoxMarginLeft, 100);
       // 2 is the top border as for paragraphs, and 256 adds the horizontal lines between rows.
       table->ASet(ZqAT_BorderFlags, 2 | 256);
       table->ChildPar()->ChildPar()->ASet(ZqAT_PaddingAll, 50);
       // The single side wins over the common padding: the start side becomes 80, while top,
       // bottom and end keep 50.
       table->ChildPar()->ChildPar()->ASet(ZqAT_PaddingLeft, 80);
     },
     {"<w:tbl><w:tblPr><w:tblW w:w=\"3000\" w:type=\"dxa\"/><w:tblInd w:w=\"100\" "
      "w:type=\"dxa\"/><w:tblBorders><w:top ",
      "<w:insideH ",
      "</w:tblPr><w:tblGrid><w:gridCol w:w=\"1500\"/><w:gridCol w:w=\"1500\"/>"
      "</w:tblGrid>",
      "<w:tcW w:w=\"1500\" w:type=\"dxa\"/><w:tcMar><w:top w:w=\"50\" w:type=\"dxa\"/><w:start "
      "w:w=\"80\" w:type=\"dxa\"/><w:bottom w:w=\"50\" w:type=\"dxa\"/><w:end w:w=\"50\" "
      "w:type=\"dxa\"/></w:tcMar>"},
     {}},
    {"a wide cell spans grid columns",
     [](BodyDoc& t) {
       TParagraph* table = t.Table({{u"a", u"b"}, {u"c"}}, 1000);
       // The first row makes a grid of two columns of 1000. A cell of 2000 covers 1000 + 1000,
       // hence a gridSpan of 2.
       table->ChildPar()->NextPar()->ChildPar()->ASet(ZqAT_COLWIDTH, 2000);
     },
     {"<w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:gridSpan w:val=\"2\"/>"},
     {}},
    {"a nested table ends its cell with a paragraph",
     [](BodyDoc& t) {
       TParagraph* table = t.Table({{u""}});
       TParagraph* cell = table->ChildPar()->ChildPar();
       // Built by hand because Table() appends to the body, and this table has to be a child of
       // the cell. WordprocessingML wants a cell to end with a paragraph, so an empty w:p is
       // expected behind the inner table.
       TParagraph* inner = cell->AppendChild(new TParagraph(t.Body()));
       inner->SetParagraphType(zqIsTable);
       TParagraph* row = inner->AppendChild(new TParagraph(t.Body()));
       row->SetParagraphType(zqIsTableRow);
       TParagraph* innerCell = row->AppendChild(new TParagraph(t.Body()));
       innerCell->prop.Include(paprIsTable);
       innerCell->Insert(0, u"inner", 0);
     },
     {"</w:tcPr><w:tbl>", "</w:tbl><w:p/></w:tc>"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DocxWriterBody, ::testing::ValuesIn(kBodyCases),
                         [](const auto& info) {
                           std::string n;
                           for (const char* c = info.param.name; *c != 0; ++c) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "at-least" turns into "at_least". Case names must still
                             // differ after this replacement. The cast keeps isalnum defined for
                             // negative char values.
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return n;
                         });

// Header and footer references: a peer knows default, even and first.
TEST(DocxWriterSections, HeaderAndFooterReferenceTypes) {
  BodyDoc t;
  t.Par(u"body");
  struct Block {
    TZqPagePropertyKind kind;
    TZqPagePropertyRange range;
  };
  // Three headers and three footers compete for three slots per kind. The headers for odd, even
  // and first pages fill default, even and first. Of the footers, the one for all pages takes
  // default, which leaves none for odd pages, and the last page has no counterpart.
  const Block blocks[] = {{zqIsHeader, zqraOnOddPages},  {zqIsHeader, zqraOnEvenPages},
                          {zqIsHeader, zqraOnFirstPage}, {zqIsFooter, zqraOnAllPages},
                          {zqIsFooter, zqraOnOddPages},  {zqIsFooter, zqraOnLastPage}};
  for (const Block& b : blocks) {
    TZqRTFDataBlock* block = t.d.doc.Append(b.kind, b.range, u"");
    block->FirstPar()->Insert(0, u"text", 0);
  }
  const Package p = Unzip(SaveDocx(t.d.doc));
  const std::string& xml = p["word/document.xml"];
  const auto sect = docx_writer_test::ChildrenOf(xml, "w:sectPr");
  // A single section is required because the counts below run over the whole part and would add up
  // across sections.
  ASSERT_EQ(sect.size(), 1u);
  // Odd pages take the default slot; the footer of all pages keeps it;
  // the last page has no slot. The title page's footer is the default one.
  EXPECT_EQ(Count(xml, "<w:headerReference w:type=\"default\""), 1) << xml;
  EXPECT_EQ(Count(xml, "<w:headerReference w:type=\"even\""), 1) << xml;
  EXPECT_EQ(Count(xml, "<w:headerReference w:type=\"first\""), 1) << xml;
  EXPECT_EQ(Count(xml, "<w:footerReference w:type=\"default\""), 1) << xml;
  EXPECT_EQ(Count(xml, "<w:footerReference w:type=\"first\""), 1) << xml;
  // The total of two shows that the footers for odd pages and for the last page are not referenced
  // under some other type.
  EXPECT_EQ(Count(xml, "<w:footerReference"), 2) << xml;
  EXPECT_EQ(Count(xml, "w:type=\"odd\""), 0);
  EXPECT_EQ(Count(xml, "<w:titlePg/>"), 1);
  // Every block keeps its part, named after its range.
  int headers = 0, footers = 0;
  for (const std::string& name : p.names) {
    // rfind with position 0 is a prefix test, and its result counts as 0 or 1.
    headers += name.rfind("word/header_", 0) == 0;
    footers += name.rfind("word/footer_", 0) == 0;
  }
  // All three blocks of each kind must have a part, including the footers that have no reference.
  EXPECT_EQ(headers, 3);
  EXPECT_EQ(footers, 3);
  bool lastPage = false;
  for (const std::string& name : p.names)
    lastPage = lastPage || name.find("footer_onLastPage_") != std::string::npos;
  EXPECT_TRUE(lastPage);
  docx_writer_test::ExpectWellFormed(p);
  // The references point at relationships of the main part.
  const std::string& rels = p["word/_rels/document.xml.rels"];
  for (size_t at = xml.find("r:id=\""); at != std::string::npos; at = xml.find("r:id=\"", at + 1)) {
    // The 6 skips r:id=" so that the id runs up to the next quote. The search below includes both
    // quotes, which keeps rId1 from matching rId10.
    const std::string id = xml.substr(at + 6, xml.find('"', at + 6) - at - 6);
    EXPECT_NE(rels.find("Id=\"" + id + "\""), std::string::npos) << id;
  }
}

// A title page written for a first-page header keeps showing the default
// footer (and the other way round): a reader takes a title page without a
// first-page reference of a kind for one without that kind.
TEST(DocxWriterSections, TitlePageKeepsTheDefaultOfTheOtherKind) {
  struct Case {
    TZqPagePropertyKind first;  // the kind with a first-page block
  } cases[] = {{zqIsHeader}, {zqIsFooter}};
  for (const Case& c : cases) {
    // The loop runs once with headers and once with footers as the kind that has a first-page
    // block; the other kind has a single block for all pages.
    const TZqPagePropertyKind other = c.first == zqIsHeader ? zqIsFooter : zqIsHeader;
    SCOPED_TRACE(c.first == zqIsHeader ? "first-page header" : "first-page footer");
    BodyDoc t;
    t.Par(u"body");
    t.d.doc.Append(c.first, zqraOnFirstPage, u"")->FirstPar()->Insert(0, u"first", 0);
    t.d.doc.Append(c.first, zqraOnAllPages, u"")->FirstPar()->Insert(0, u"rest", 0);
    t.d.doc.Append(other, zqraOnAllPages, u"")->FirstPar()->Insert(0, u"every", 0);
    const std::string bytes = SaveDocx(t.d.doc);
    const Package p = Unzip(bytes);
    EXPECT_EQ(Count(p["word/document.xml"], "<w:titlePg/>"), 1);
    docx_test::FreshDocument back;
    ASSERT_EQ(docx_test::LoadInto(back.doc, bytes, u"DOCX"), "");
    // Asks the reloaded document which block it would show on a page, counting pages from 0, and
    // returns the first text of that block. A missing block gives "(none)", so a failure can be
    // told apart from a block without text.
    auto shown = [&](int32_t page, TZqPagePropertyKind kind) {
      TZqRTFDataBlock* block = back.doc.FindSpecialText(nullptr, 0, page, kind, false, false, 0);
      if (block == nullptr) return UnicodeString(u"(none)");
      const auto texts = container_test::Texts(block);
      return texts.empty() ? UnicodeString() : texts.front();
    };
    EXPECT_EQ(shown(0, c.first), u"first");
    EXPECT_EQ(shown(1, c.first), u"rest");
    EXPECT_EQ(shown(0, other), u"every");
    EXPECT_EQ(shown(1, other), u"every");
    // Read back as it was: no block of its own for the other kind's first
    // page.
    int blocks = 0;
    for (int32_t i = 0; i < back.doc.Count(); ++i) {
      // Adds 1 for each block of the other kind, over all ranges. The first-page reference that
      // the writer adds for this kind must not come back as a second block.
      blocks += back.doc.GetItem(i)->Kind() == other;
    }
    EXPECT_EQ(blocks, 1);
  }
}

}  // namespace

namespace {

// A dump with the attributes of each paragraph in sorted order (the reader
// stores them in the order the elements come) and without the column count
// of one that the last section's properties give the first paragraph.
std::string Normalized(const std::string& dump) {
  // Walks through the dump and copies everything outside the attribute lists as it is. A list
  // stands between " {" and "} |"; its items are split, filtered, sorted and written back.
  std::string out;
  size_t pos = 0;
  while (pos < dump.size()) {
    const size_t open = dump.find(" {", pos);
    const size_t eol = dump.find('\n', pos);
    // The current line has no list if no further one exists or if the next one starts behind the
    // end of this line. It is then copied whole, with its line break.
    if (open == std::string::npos || (eol != std::string::npos && open > eol)) {
      const size_t end = eol == std::string::npos ? dump.size() : eol + 1;
      out += dump.substr(pos, end - pos);
      pos = end;
      continue;
    }
    const size_t close = dump.find("} |", open);
    // The styles part's document defaults (no indents, no spacing) come
    // back as explicit zeros on every paragraph: equal to none.
    static const std::set<std::string> kZeroDefaults = {"IndentLeft:0", "IndentRight:0",
                                                        "SpaceAfter:0", "SpaceBefore:0"};
    std::vector<std::string> items;
    for (size_t s = open + 2, e; s < close; s = e + 1) {
      e = dump.find(';', s);
      // The last item may lack its semicolon, and the next one found would then belong to a later
      // paragraph, so the item ends at the closing brace at the latest.
      if (e == std::string::npos || e > close) e = close;
      const std::string item = dump.substr(s, e - s);
      // Only a column count of one is dropped; COLUMNS:2 stays and is compared. For example,
      // "SpaceAfter:120;COLUMNS:1;Alignment:2;" becomes "Alignment:2;SpaceAfter:120;".
      if (!item.empty() && item != "COLUMNS:1" && kZeroDefaults.count(item) == 0) {
        items.push_back(item);
      }
    }
    std::sort(items.begin(), items.end());
    // When nothing is left, the braces go as well, together with the blank before them. A list of
    // mere defaults thus equals no list at all.
    if (items.empty()) {
      out += dump.substr(pos, open - pos);
      pos = close + 1;
      continue;
    }
    out += dump.substr(pos, open + 2 - pos);
    for (const std::string& item : items) out += item + ";";
    // Continues at the closing brace, not behind it, so the next round copies the brace with the
    // rest of the line.
    pos = close;
  }
  return out;
}

// What our reader makes of the body: the same paragraphs, tables, merges
// and paragraph attributes.
TEST(DocxWriterReadBack, TheBodyReadsBackTheSame) {
  BodyDoc t;
  // The leading blank, the markup characters, the quotes and a character outside the 16-bit range
  // each need special care in the writer and must come back unchanged.
  TParagraph* p = t.Par(u" lead & <markup> \"quoted\" it's \u6F22\u5B57 \U0001F600");
  p->ASet(ZqAT_IndentLeft, 720);
  p->ASet(ZqAT_IndentFirst, -360);
  p->ASet(ZqAT_SpaceAfter, 120);
  p->ASet(ZqAT_Alignment, 2);
  t.Par(u"tab\there");
  TParagraph* table = t.Table({{u"a", u"b", u"c"}, {u"d", u"", u"f"}}, 1800);
  // The third cell of the first row is merged into the second, and the first column is merged over
  // both rows. The cells that continue a merge hold the texts "c" and "d".
  table->ChildPar()->ChildPar()->NextPar()->NextPar()->prop.Include(paprColMerge);
  table->ChildPar()->ChildPar()->prop.Include(paprRowMergeFirst);
  table->ChildPar()->NextPar()->ChildPar()->prop.Include(paprRowMerge);
  t.Par(u"after")->ASet(ZqAT_LineHeight, 150);
  // Taken before the save, so nothing the writer might do to the model can slip into the expected
  // side.
  const std::string before = formats_test::DumpBlock(t.Body());
  const std::string bytes = SaveDocx(t.d.doc);
  docx_test::FreshDocument again;
  ASSERT_EQ(docx_test::LoadInto(again.doc, bytes, u"DOCX"), "");
  EXPECT_EQ(Normalized(formats_test::DumpBlock(again.doc.Get(zqIsBody, zqraOnAllPages, u""))),
            Normalized(before));
}

}  // namespace

namespace {

// Report bands: a group with a data band and its text, then a paragraph
// after it. The band paragraphs carry their field and the grey shading,
// and the reader groups the body the same way again.
TEST(DocxWriterReadBack, ReportBandsKeepTheirFieldsAndGroups) {
  BodyDoc t;
  TParagraph* group = t.Par(u"");
  group->SetParagraphType(zqIsReportGroup);
  TParagraph* band = group->AppendChild(new TParagraph(t.Body()));
  band->SetParagraphType(zqIsReportDataBand);
  // The ampersand must be escaped in the field instruction and be plain again after loading.
  band->ASetStringProp(ZqAT_BANDPAR_STR, u"rows=3 & more");
  TParagraph* inside = band->AppendChild(new TParagraph(t.Body()));
  inside->Insert(0, u"data", 0);
  t.Par(u"after");
  const std::string bytes = SaveDocx(t.d.doc);
  const Package p = Unzip(bytes);
  const std::string& xml = p["word/document.xml"];
  EXPECT_EQ(Count(xml, "REPORT_GROUP_START"), 1) << xml;
  EXPECT_EQ(Count(xml, "REPORT_GROUP_END"), 1) << xml;
  // The doubled backslash is C++ notation; the part holds a single one.
  EXPECT_NE(xml.find("REPORT_DATABAND \\* ZQREPORT rows=3 &amp; more"), std::string::npos) << xml;
  EXPECT_NE(xml.find("&lt;Data/&gt;"), std::string::npos);
  EXPECT_NE(xml.find("&lt;/Group&gt;"), std::string::npos);
  EXPECT_GE(Count(xml, "w:fill=\"e0e0e0\""), 3) << xml;
  // The shading was lent to the paragraphs while they were written.
  EXPECT_FALSE(group->AHasAttrib(ZqAT_FGColor));
  EXPECT_FALSE(band->AHasAttrib(ZqAT_FGColor));
  docx_writer_test::ExpectWellFormed(p);
  docx_test::FreshDocument again;
  ASSERT_EQ(docx_test::LoadInto(again.doc, bytes, u"DOCX"), "");
  TParagraph* g = again.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ParagraphType(), zqIsReportGroup);
  ASSERT_NE(g->ChildPar(), nullptr);
  EXPECT_EQ(g->ChildPar()->ParagraphType(), zqIsReportDataBand);
  UnicodeString settings;
  g->ChildPar()->AGetStringProp(ZqAT_BANDPAR_STR, settings);
  EXPECT_EQ(settings, u"rows=3 & more");
  // The paragraph "after" must be a sibling of the group, which shows that the reader closed the
  // group at its end field and did not take the rest of the body into it.
  ASSERT_NE(g->NextPar(), nullptr);
  EXPECT_EQ(g->NextPar()->WideText(), u"after");
}

// Colour values are six hex digits (or auto) wherever they are written, also
// for colours that have a name; only the highlight takes names. Read back,
// the run and the paragraph have the colours they had.
TEST(DocxWriterReadBack, ColoursAreHexDigitsAndReadBack) {
  BodyDoc t;
  t.Par(u"red", t.Attr([&t](TZqCharAttr& ca) {
    ca.Set(ZqAT_CharStyleMask, ZqStyleBit(afsUnderline));
    ca.Set(ZqAT_CharStyleON, ZqStyleBit(afsUnderline));
    ca.Set(ZqAT_CharColor, t.d.props.AddColor(0x0000FF));
    // The bytes are swapped as for other colours: 0x808000 is written as 008080.
    ca.Set(ZqAT_UnderlineColor, t.d.props.AddColor(0x808000));
  }));
  TParagraph* shaded = t.Par(u"shaded");
  shaded->ASet(ZqAT_BGColor, t.d.props.AddColor(0xFFFF00));
  shaded->ASet(ZqAT_BorderFlags, 2);
  shaded->ASet(ZqAT_BorderType, 0);
  shaded->ASet(ZqAT_BorderWidth, 20);
  shaded->ASet(ZqAT_BorderColor, t.d.props.AddColor(0x008000));
  const std::string bytes = SaveDocx(t.d.doc);
  // This has to be a copy: the package is a temporary, and a reference into it would dangle after
  // this statement.
  const std::string xml = Unzip(bytes)["word/document.xml"];
  for (const char* want : {"<w:color w:val=\"ff0000\"/>", "<w:u w:val=\"single\" w:color=\"008080\"/>",
                           "<w:shd w:val=\"clear\" w:fill=\"00ffff\" w:color=\"auto\"/>",
                           "w:color=\"008000\"/>"}) {
    EXPECT_NE(xml.find(want), std::string::npos) << want << "\n" << xml;
  }
  // The names are searched with their quotes, so only a whole attribute value counts as a match.
  for (const char* name : {"\"red\"", "\"aqua\"", "\"teal\"", "\"green\""}) {
    EXPECT_EQ(xml.find(name), std::string::npos) << name << "\n" << xml;
  }
  docx_test::FreshDocument again;
  ASSERT_EQ(docx_test::LoadInto(again.doc, bytes, u"DOCX"), "");
  TParagraph* run = again.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
  ASSERT_NE(run, nullptr);
  ASSERT_EQ(run->WideText(), u"red");
  TZqCharAttr ca;
  // Attribute and colour indexes belong to one document each, so the index is resolved in the
  // tables of the reloaded document and the colour values are compared, not the indexes.
  ASSERT_TRUE(again.props.Attributes()->GetCharAttr(run->CharAttr.at(0), ca));
  ASSERT_TRUE(ca.Has(ZqAT_CharColor));
  EXPECT_EQ(again.props.GetColorTable(ca.Value(ZqAT_CharColor)), 0x0000FF);
  ASSERT_TRUE(ca.Has(ZqAT_UnderlineColor));
  EXPECT_EQ(again.props.GetColorTable(ca.Value(ZqAT_UnderlineColor)), 0x808000);
  TParagraph* back = run->NextPar();
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->WideText(), u"shaded");
  int32_t fill = -1;
  // The fill was set as ZqAT_BGColor but is expected under ZqAT_FGColor after loading; only the
  // colour itself has to be the same.
  ASSERT_TRUE(back->AGet(ZqAT_FGColor, fill));
  EXPECT_EQ(again.props.GetColorTable(fill), 0xFFFF00);
  int32_t border = -1;
  // The reader may store the colour under either attribute, so the second is asked only when the
  // first is not there.
  if (!back->AGet(ZqAT_BorderColorT, border)) back->AGet(ZqAT_BorderColor, border);
  EXPECT_EQ(again.props.GetColorTable(border), 0x008000);
}

// A highlight is written under the names the format takes for it ("green" is
// the bright one, "darkBlue" the dark), and reads back as the same colour.
TEST(DocxWriterReadBack, HighlightsUseHighlightNames) {
  const std::pair<TColor, const char*> cases[] = {
      {0x00FF00, "green"}, {0x008000, "darkGreen"}, {0x800000, "darkBlue"}, {0xFFFF00, "cyan"}};
  BodyDoc t;
  for (const auto& [color, name] : cases) {
    // Each case gets a paragraph of its own, in table order, which the loop after loading relies
    // on. The lambda below copies color under its own name because a structured binding cannot be
    // captured directly before C++20.
    t.Par(u"h",
          t.Attr([&t, color = color](TZqCharAttr& ca) { ca.Set(ZqAT_CharBGColor, t.d.props.AddColor(color)); }));
  }
  const std::string bytes = SaveDocx(t.d.doc);
  const std::string xml = Unzip(bytes)["word/document.xml"];
  for (const auto& [color, name] : cases) {
    EXPECT_NE(xml.find("<w:highlight w:val=\"" + std::string(name) + "\"/>"), std::string::npos) << name;
  }
  docx_test::FreshDocument again;
  ASSERT_EQ(docx_test::LoadInto(again.doc, bytes, u"DOCX"), "");
  TParagraph* par = again.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
  for (const auto& [color, name] : cases) {
    // Paragraphs and cases advance together, so a null here means that fewer paragraphs came back
    // than were written.
    ASSERT_NE(par, nullptr);
    TZqCharAttr ca;
    ASSERT_TRUE(again.props.Attributes()->GetCharAttr(par->CharAttr.at(0), ca));
    ASSERT_TRUE(ca.Has(ZqAT_CharBGColor)) << name;
    EXPECT_EQ(again.props.GetColorTable(ca.Value(ZqAT_CharBGColor)), color) << name;
    par = par->NextPar();
  }
}

}  // namespace
