// Generated documents saved as DOCX: every part is well-formed XML
// (xmllint), the elements with an ordered content model have their
// children in the order the WordprocessingML schema gives, and our reader
// opens the package again.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "source/formats/docx/ZqIoWrtDOCX.h"
#include "tests/formats/document_generator.h"
#include "tests/formats/docx_reader_support.h"
#include "tests/formats/docx_writer_support.h"

namespace {

using docx_writer_test::ChildrenOf;
using docx_writer_test::Package;

// Checks the order of child elements in the word/ parts of saved packages against tables of
// allowed sequences. One test builds a document from each seed, saves and unzips it, and hands the
// package to ExpectSchemaOrder, which runs the whole table over each part through
// ExpectChildOrder. The counts of elements seen gather in one map across the seeds, so the test
// can assert at the end that the checks had something to look at. A second test feeds ChildrenOf a
// fixed snippet, because the order check relies on it for the lists of children.
struct ChildOrder {
  const char* element;
  // The children allowed, in schema order; names joined by '|' share a
  // place (they may come in any order among themselves).
  std::vector<std::string> order;
  // Children that may occur more than once.
  std::set<std::string> repeatable;
};

// The table is built on the first call and then shared, so the returned reference stays valid. A
// child that its row does not list fails the check, so an element the writer starts to emit needs
// an entry here, at its schema place.
const std::vector<ChildOrder>& ChildOrders() {
  static const std::vector<ChildOrder> orders = {
      {"w:pPr",
       {"w:pStyle",
        "w:keepNext",
        "w:keepLines",
        "w:pageBreakBefore",
        "w:framePr",
        "w:widowControl",
        "w:numPr",
        "w:suppressLineNumbers",
        "w:pBdr",
        "w:shd",
        "w:tabs",
        "w:suppressAutoHyphens",
        "w:kinsoku",
        "w:wordWrap",
        "w:overflowPunct",
        "w:topLinePunct",
        "w:autoSpaceDE",
        "w:autoSpaceDN",
        "w:bidi",
        "w:adjustRightInd",
        "w:snapToGrid",
        "w:spacing",
        "w:ind",
        "w:contextualSpacing",
        "w:mirrorIndents",
        "w:suppressOverlap",
        "w:jc",
        "w:textDirection",
        "w:textAlignment",
        "w:textboxTightWrap",
        "w:outlineLvl",
        "w:divId",
        "w:cnfStyle",
        "w:rPr",
        "w:sectPr",
        "w:pPrChange"},
       {}},
      {"w:rPr",
       {"w:rStyle",
        "w:rFonts",
        "w:b",
        "w:bCs",
        "w:i",
        "w:iCs",
        "w:caps",
        "w:smallCaps",
        "w:strike",
        "w:dstrike",
        "w:outline",
        "w:shadow",
        "w:emboss",
        "w:imprint",
        "w:noProof",
        "w:snapToGrid",
        "w:vanish",
        "w:webHidden",
        "w:color",
        "w:spacing",
        "w:w",
        "w:kern",
        "w:position",
        "w:sz",
        "w:szCs",
        "w:highlight",
        "w:u",
        "w:effect",
        "w:bdr",
        "w:shd",
        "w:fitText",
        "w:vertAlign",
        "w:rtl",
        "w:cs",
        "w:em",
        "w:lang",
        "w:eastAsianLayout",
        "w:specVanish",
        "w:oMath"},
       {}},
      {"w:tcPr",
       {"w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge", "w:vMerge", "w:tcBorders", "w:shd",
        "w:noWrap", "w:tcMar", "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark"},
       {}},
      {"w:tblPr",
       {"w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblStyleRowBandSize",
        "w:tblStyleColBandSize", "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd", "w:tblBorders",
        "w:shd", "w:tblLayout", "w:tblCellMar", "w:tblLook"},
       {}},
      {"w:sectPr",
       {"w:headerReference|w:footerReference",
        "w:footnotePr",
        "w:endnotePr",
        "w:type",
        "w:pgSz",
        "w:pgMar",
        "w:paperSrc",
        "w:pgBorders",
        "w:lnNumType",
        "w:pgNumType",
        "w:cols",
        "w:formProt",
        "w:vAlign",
        "w:noEndnote",
        "w:titlePg",
        "w:textDirection",
        "w:bidi",
        "w:rtlGutter",
        "w:docGrid",
        "w:printerSettings"},
       {"w:headerReference", "w:footerReference"}},
      {"w:style",
       {"w:name",          "w:aliases",
        "w:basedOn",       "w:next",
        "w:link",          "w:autoRedefine",
        "w:hidden",        "w:uiPriority",
        "w:semiHidden",    "w:unhideWhenUsed",
        "w:qFormat",       "w:locked",
        "w:personal",      "w:personalCompose",
        "w:personalReply", "w:rsid",
        "w:pPr",           "w:rPr",
        "w:tblPr",         "w:trPr",
        "w:tcPr",          "w:tblStylePr"},
       {}},
      {"w:tbl", {"w:tblPr", "w:tblGrid", "w:tr"}, {"w:tr"}},
      {"w:tr", {"w:tblPrEx", "w:trPr", "w:tc"}, {"w:tc"}},
      {"w:tc",
       {"w:tcPr", "w:p|w:tbl|w:bookmarkStart|w:bookmarkEnd"},
       {"w:p", "w:tbl", "w:bookmarkStart", "w:bookmarkEnd"}},
      {"w:tblBorders",
       {"w:top", "w:left", "w:start", "w:bottom", "w:right", "w:end", "w:insideH", "w:insideV"},
       {}},
      {"w:pBdr", {"w:top", "w:left", "w:bottom", "w:right", "w:between", "w:bar"}, {}},
      {"w:tcBorders",
       {"w:top", "w:left", "w:start", "w:bottom", "w:right", "w:end", "w:insideH", "w:insideV",
        "w:tl2br", "w:tr2bl"},
       {}},
  };
  return orders;
}

// Checks every occurrence of an element in a part; the number of
// occurrences seen is added to `seen`.
void ExpectChildOrder(const std::string& part, const std::string& xml, const ChildOrder& order,
                      int& seen) {
  // Maps a child name to the index of its place. Names that share a place get the same rank: in
  // w:sectPr both reference elements have 0 and w:footnotePr has 1.
  std::map<std::string, size_t> rank;
  for (size_t i = 0; i < order.order.size(); ++i) {
    const std::string& names = order.order[i];
    // Splits the entry at each '|'. The last name runs to the end of the entry, which pushes s
    // past it and ends the loop: for "w:p|w:tbl" s is 0, 4 and then 10, with a size of 9.
    for (size_t s = 0, e; s <= names.size(); s = e + 1) {
      e = names.find('|', s);
      if (e == std::string::npos) e = names.size();
      rank[names.substr(s, e - s)] = i;
    }
  }
  // An element that does not occur in the part passes without a check, which is why the
  // occurrences are counted for the caller.
  for (const auto& children : ChildrenOf(xml, order.element)) {
    ++seen;
    size_t last = 0;
    std::set<std::string> had;
    std::string list;
    // The full list is put together first, so a failure message also shows the children after the
    // one at fault.
    for (const std::string& c : children) list += c + " ";
    for (const std::string& child : children) {
      auto it = rank.find(child);
      // An unknown child has no rank to compare, so the assertion leaves this function; the caller
      // still goes on to the next table row and part.
      ASSERT_NE(it, rank.end()) << part << ": " << child << " in " << order.element << ": " << list;
      // Equal ranks pass, which lets w:tr follow w:tr and lets names sharing a place come in any
      // order.
      EXPECT_GE(it->second, last) << part << ": " << child << " out of order in " << order.element
                                  << ": " << list;
      // The insertion succeeds for the first child of a name; only from the second on does the
      // name have to be repeatable.
      EXPECT_TRUE(had.insert(child).second || order.repeatable.count(child) != 0)
          << part << ": " << child << " twice in " << order.element << ": " << list;
      // Keeping the highest rank means one misplaced child is reported once. With w:jc (26), w:ind
      // (22), w:rPr (33) only w:ind fails, and w:rPr is measured against 26.
      last = std::max(last, it->second);
    }
  }
}

void ExpectSchemaOrder(const Package& p, std::map<std::string, int>& seen) {
  for (const std::string& name : p.names) {
    // The length is tested first, since size() - 4 would wrap around for a shorter name.
    // Relationship parts end in .rels and are passed over here.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
    if (name.rfind("word/", 0) != 0) continue;
    for (const ChildOrder& order : ChildOrders()) {
      ExpectChildOrder(name, p[name], order, seen[order.element]);
    }
  }
}

// Twelve seeds: between them they hold paragraphs, runs, tables with
// merges and nesting, sections, headers and footers.
TEST(DocxWriterSchema, GeneratedDocumentsAreWellFormedAndInSchemaOrder) {
  // Lives outside the loop because the elements asked for below need to turn up in some seed, not
  // in every one.
  std::map<std::string, int> seen;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    docx_test::FreshDocument d;
    formats_test::GeneratorFeatures features = formats_test::GeneratorFeatures::All();
    features.markupText = true;
    features.images = true;
    // Odd seeds keep this feature off and even seeds turn it on, six documents each.
    features.emptyMergedCells = seed % 2 == 0;
    formats_test::DocumentGenerator(d.doc, d.props, seed, features).Build();
    const std::string bytes = docx_writer_test::SaveDocx(d.doc);
    ASSERT_FALSE(bytes.empty());
    const Package p = docx_writer_test::Unzip(bytes);
    docx_writer_test::ExpectWellFormed(p);
    ExpectSchemaOrder(p, seen);
    // Loading goes into a new document, so nothing left from the generated one can hide a problem
    // in the package.
    docx_test::FreshDocument again;
    EXPECT_EQ(docx_test::LoadInto(again.doc, bytes, u"DOCX"), "");
  }
  // Guards against an order check that passes because the element never appeared. The border
  // elements and w:style are checked where they occur but are not demanded.
  for (const char* element :
       {"w:pPr", "w:rPr", "w:tcPr", "w:tblPr", "w:sectPr", "w:tbl", "w:tr", "w:tc"}) {
    EXPECT_GT(seen[element], 0) << element;
  }
}

// The checker itself finds what it is meant to find.
TEST(DocxWriterSchemaCheck, FindsChildrenOutOfOrder) {
  // The snippet has w:jc before w:ind, against the schema, and the list must keep that order for
  // the check to notice it. The nested w:b must stay out, as it is no direct child, and w:pPrX
  // must not be taken for w:pPr.
  const auto children = ChildrenOf(
      "<w:p><w:pPr><w:jc w:val=\"left\"/><w:ind w:left=\"1\"/><w:rPr><w:b/></w:rPr></w:pPr>"
      "<w:pPrX/></w:p>",
      "w:pPr");
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0], (std::vector<std::string>{"w:jc", "w:ind", "w:rPr"}));
}

}  // namespace
