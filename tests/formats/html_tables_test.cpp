// HTML tables with merged cells, widths and repairs; the styles elements
// take from style sheets and the document; images and where they may be
// loaded from.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/html_support.h"

namespace {

using html_test::HTMLDocument;

// A 1 x 1 PNG.
constexpr const char* kPNG =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

class HTMLTables : public HTMLDocument {
protected:
  void SetUp() override {
    doc.FOnStatus = [this](TZqRTFDataCollectionBase*, int32_t code, const UnicodeString& msg,
                           uint32_t) {
      if (code == 20) status.push_back(Utf8Encode(msg));
    };
  }
  TZqTextObj* FirstObject() const {
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next()) {
      for (int32_t i = 0; i < p->CharCount; ++i) {
        if (p->IsCharObject(i)) return p->GetObjectRef(i);
      }
    }
    return nullptr;
  }
  static int32_t Twips(int32_t pixels) { return pixels * 1440 / ZqHTMLPixelDensity; }
  std::vector<std::string> status;
};

TEST_F(HTMLTables, Shapes) {
  struct Case {
    const char* html;
    const char* shape;
    bool divTree = false;
  };
  const Case cases[] = {
      // colspan 3: two merged cells follow.
      {"<table><tr><td colspan=\"3\">a</td></tr><tr><td>b</td><td>c</td><td>d</td></tr></table>",
       "T(R(C:a +c +c) R(C:b C:c C:d))"},
      // rowspan 2: the next row begins with a merged cell in its column.
      {"<table><tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr></table>",
       "T(R(C:a C:b) R(+r C:c))"},
      {"<table><tr><td>a</td><td rowspan=\"2\" colspan=\"2\">b</td></tr><tr><td>c</td></tr>"
       "</table>",
       "T(R(C:a C:b +c) R(C:c +r +r))"},
      // A td straight in a table gets a row.
      {"<table><td>a</td><td>b</td></table>", "T(R(C:a C:b))"},
      // A tr outside any table starts one.
      {"<tr><td>a</td></tr>", "T(R(C:a))"},
      {"<th>h</th>", "P: P:h"},
      // Header cells, and a nested table inside a cell.
      {"<table><tr><th>h</th><td>x<table><tr><td>in</td></tr></table></td></tr></table>",
       "T(R(C!:h C:x(T(R(C:in)))))"},
      // Text between tables goes between them.
      {"<table><tr><td>a</td></tr></table><p>Between tables.</p><table><tr><td>b</td></tr>"
       "</table>",
       "T(R(C:a)) P:Between tables. T(R(C:b))"},
      // A table without rows is a paragraph.
      {"<p>x</p><table></table>", "P:x P:"},
      // With the DIV tree, a paragraph after a table nested in a block of
      // a cell stays after it, also when the cell has no text of its own.
      {"<table><tr><td><div><table><tr><td>i</td></tr></table></div><p>x</p></td></tr></table>",
       "T(R(C:(P:(T(R(C:i))) P:x)))", true},
      {"<table><tr><td><p></p><div><table><tr><td></td></tr></table></div><p></p><p>x</p>"
       "</td></tr></table>",
       "T(R(C:(P:(T(R(C:))) P: P:x)))", true},
      // With the DIV tree, what follows a table nested in a block stays in
      // the block after the table; it went after the block.
      {"<div><div><table><tr><td>a</td></tr></table><table><tr><td>b</td></tr></table><p>x</p>"
       "</div></div>y",
       "P:(P:(T(R(C:a)) T(R(C:b)) P:x)) P:y", true},
      // A line of preformatted text in a cell goes on in a paragraph in the
      // cell: beside it, it was a cell of its own, or text in the row
      // outside its cells.
      {"<table><tr><td><pre>a\nb</pre></td></tr></table>", "T(R(C:a(P:b)))"},
      {"<pre>x<table><tr><td>y\nz</td></tr></table>", "P:x T(R(C:y(P:z)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    if (c.divTree) doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() | zqUseDIVTree);
    ASSERT_NE(Read(c.html), nullptr);
    doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() & ~zqUseDIVTree);
    EXPECT_EQ(Shape(), c.shape);
  }
}

TEST_F(HTMLTables, WidthsAndParameters) {
  ASSERT_NE(Read("<table width=\"50%\" cellpadding=\"4\" cellspacing=\"2\" border=\"1\">"
                 "<tr><td width=\"100\">a</td><td width=\"25%\" bgcolor=\"#ff0000\" "
                 "valign=\"top\">b</td></tr><tr><td>c</td><td>d</td></tr></table>"),
            nullptr);
  TParagraph* table = FirstPar();
  ASSERT_EQ(table->ParagraphType(), zqIsTable);
  EXPECT_EQ(ParValue(table, ZqAT_BoxWidth_PC), 5000);
  EXPECT_EQ(ParValue(table, ZqAT_PaddingAll), Twips(4));
  EXPECT_EQ(ParValue(table, ZqAT_paresE), Twips(2));
  EXPECT_EQ(ParValue(table, ZqAT_BorderWidth), Twips(1));
  EXPECT_EQ(ParValue(Par("a"), ZqAT_COLWIDTH), Twips(100));
  EXPECT_EQ(ParValue(Par("a"), ZqAT_BorderFlags), 15);
  EXPECT_EQ(ParValue(Par("a"), ZqAT_VertAlignment), 1);
  EXPECT_EQ(ParValue(Par("b"), ZqAT_COLWIDTH_PC), 2500);
  EXPECT_EQ(ParValue(Par("b"), ZqAT_ShadingValue), 100);
  EXPECT_EQ(ParValue(Par("b"), ZqAT_VertAlignment), 0);
  // Without a width, a cell takes the width of the cell above.
  EXPECT_EQ(ParValue(Par("c"), ZqAT_COLWIDTH), Twips(100));
  ASSERT_NE(Read("<table width=\"100\" align=\"center\"><tr><td>a</td></tr></table>"), nullptr);
  EXPECT_EQ(ParValue(FirstPar(), ZqAT_BoxWidth), Twips(100));
  EXPECT_EQ(ParValue(FirstPar(), ZqAT_Box_Align), 8);
  ASSERT_NE(Read("<table style=\"width:75%\"><tr><td>a</td></tr></table>"), nullptr);
  EXPECT_EQ(ParValue(FirstPar(), ZqAT_BoxWidth_PC), 7500);
}

TEST_F(HTMLTables, BrokenTablesRepairAndReport) {
  // Tags past the depth the reader keeps open have no end tag, which is
  // how real pages lose their cells and rows.
  std::string deep;
  for (int i = 0; i < 260; ++i) deep += "<b>";
  struct Case {
    std::string html;
    bool divTree;
    const char* message;
    const char* text;
  };
  const Case cases[] = {
      {"<table><td>a</td><td>b</td></table>", false, "</tr> is missing", "a|b"},
      {"<table><tr>" + deep + "<td>a</tr></table>", false, "missing </TD> or </TH>", "a"},
      {"<table>" + deep + "<tr><td>a</table>", false, "</Table> is not in correct level", "a"},
      {"<table><tr><td>a<textbox>t<td>b</td></textbox></td></tr></table>", false,
       "Wrong Table closings", "a"},
      // A page break after a bookmark in a row makes a paragraph beside the
      // row, which the next cell leaves.
      {"<table><tr><a name=m></a><page><td>a</td></tr></table>", true, "Forgotten <TR>", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html.substr(0, 60));
    status.clear();
    if (c.divTree) doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() | zqUseDIVTree);
    ASSERT_NE(Read(c.html), nullptr);
    doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() & ~zqUseDIVTree);
    const std::string all = html_test::Join(status, "|");
    EXPECT_NE(all.find(c.message), std::string::npos) << all << "\n" << Shape();
    EXPECT_GE(reader->Problems()->IndexOf(Utf8Decode(c.message)), 0);
    EXPECT_NE(Text().find(c.text), std::string::npos) << Text();
  }
  // A table closed in order reports nothing.
  status.clear();
  ASSERT_NE(Read("<table><tr><td>a</td></tr></table>"), nullptr);
  EXPECT_TRUE(status.empty()) << html_test::Join(status, "|");
  // Nor does a list in a row outside its cells, which makes no paragraph
  // in the table (its items' text goes before it).
  for (const bool tree : {false, true}) {
    SCOPED_TRACE(tree ? "DIV tree" : "plain");
    status.clear();
    if (tree) doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() | zqUseDIVTree);
    ASSERT_NE(Read("<table><tr><ul><td>a</td></tr></table>"), nullptr);
    doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() & ~zqUseDIVTree);
    EXPECT_TRUE(status.empty()) << html_test::Join(status, "|");
    EXPECT_EQ(Shape(), "T(R(C:a))");
  }
}

TEST_F(HTMLTables, SpansAreBounded) {
  // A column past the hundredth keeps its row span.
  std::string wide = "<table><tr>";
  for (int i = 0; i < 100; ++i) wide += "<td>c</td>";
  wide += "<td rowspan=\"2\">last</td></tr><tr>";
  for (int i = 0; i < 100; ++i) wide += "<td>d</td>";
  wide += "</tr></table>";
  ASSERT_NE(Read(wide), nullptr);
  TParagraph* row2 = FirstPar()->ChildPar()->NextPar();
  ASSERT_NE(row2, nullptr);
  ASSERT_NE(row2->get_Cols(100), nullptr);
  EXPECT_TRUE(row2->get_Cols(100)->prop.Contains(paprRowMerge));
  // Huge spans are clamped.
  ASSERT_NE(Read("<table><tr><td colspan=\"1000000000\" rowspan=\"1000000000\">a</td></tr>"
                 "<tr><td>b</td></tr></table>"),
            nullptr);
  EXPECT_EQ(FirstPar()->ChildPar()->ColCount(), TZqHTMLReader::kMaxColSpan);
  // 300 columns of row spans over many rows stay within the budget.
  std::string many = "<table><tr>";
  for (int i = 0; i < 300; ++i) many += "<td rowspan=\"65534\">x</td>";
  many += "</tr>";
  for (int i = 0; i < 400; ++i) many += "<tr>";
  many += "</table>";
  ASSERT_NE(Read(many), nullptr);
  // Rows that get no cell of their own hold no filler cells (a browser
  // gives them no height); the spans still count them.
  int32_t fillers = 0;
  for (TParagraph* row = FirstPar()->ChildPar()->NextPar(); row != nullptr; row = row->NextPar()) {
    fillers += row->ChildrenCount();
  }
  EXPECT_EQ(fillers, 0);
  ASSERT_NE(Read("<table><tr><td rowspan=3>a</td><td>b</td></tr><tr></tr><tr><td>c</td></tr>"
                 "<tr><td>d</td><td>e</td></tr></table>"),
            nullptr);
  TParagraph* row = FirstPar()->ChildPar()->NextPar();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->ChildrenCount(), 0);
  row = row->NextPar();
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->ChildrenCount(), 2) << Shape();
  EXPECT_TRUE(row->ChildPar()->prop.Contains(paprRowMerge));
  row = row->NextPar();
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->ChildPar()->prop.Contains(paprRowMerge)) << Shape();
  // Deep nesting stops at the deepest table.
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<table><tr><td>x";
  ASSERT_NE(Read(deep), nullptr);
  int32_t tables = 0;
  for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next()) {
    if (p->ParagraphType() == zqIsTable) ++tables;
  }
  EXPECT_LE(tables, TZqHTMLReader::kMaxTableDepth);
  const std::string text = Text();
  EXPECT_EQ(std::count(text.begin(), text.end(), 'x'), 10000);
}

// The rows and cells of a table are made one after the other: the work of
// reading grows with their number, not with its square (each one walked
// along all made before it, and each cell without a width along the row
// above to the cell over it). Counted in sibling links followed.
TEST_F(HTMLTables, ReadingGrowsWithTheTable) {
  struct Case {
    const char* what;
    std::string (*page)(int n);
  };
  const Case cases[] = {
      {"rows",
       [](int n) {
         std::string page = "<table>";
         for (int i = 0; i < n; ++i) page += "<tr><td>x</td></tr>";
         return page + "</table>";
       }},
      {"cells taking the width of the cell above",
       [](int n) {
         std::string page = "<table><tr>";
         for (int i = 0; i < n; ++i) page += "<td width=20>a</td>";
         page += "</tr><tr>";
         for (int i = 0; i < n; ++i) page += "<td>b</td>";
         return page + "</tr></table>";
       }},
      {"merged cells of column spans",
       [](int n) {
         std::string page = "<table><tr>";
         for (int i = 0; i < 2 * n; ++i) page += "<td width=20>a</td>";
         page += "</tr><tr>";
         for (int i = 0; i < n; ++i) page += "<td colspan=2>b</td>";
         return page + "</tr></table>";
       }},
      {"rows of the innermost of tables nested too deeply",
       [](int n) {
         std::string page;
         for (int i = 0; i < TZqHTMLReader::kMaxTableDepth + n; ++i) page += "<table><tr><td>x";
         return page;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto steps = [&](int n) {
      const int64_t before = TParagraph::ChainSteps();
      EXPECT_NE(Read(c.page(n)), nullptr);
      return TParagraph::ChainSteps() - before;
    };
    const int64_t small = steps(400);
    const int64_t large = steps(800);
    // Linear: twice the table, at most twice the work (and a little).
    EXPECT_LE(large, 2 * small + 100) << small << " then " << large;
  }
}

// Tables nested past the depth a read keeps go on as rows of the innermost
// one, also with the DIV tree, and so they stay when our file of them is
// read back: no level comes in, no text goes. A read, a save and a second
// read of twice the nesting do at most twice the sibling steps.
TEST_F(HTMLTables, TablesNestedTooDeeplyRoundTripFlat) {
  auto nested = [](int n) {
    std::string page;
    for (int i = 0; i < n; ++i) page += "<table><tr><td>x";
    return page;
  };
  // The most tables around one paragraph, and the x in the document.
  auto deepest = [this] {
    int32_t most = 0;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      int32_t tables = 0;
      for (const TParagraph* q = p; q != nullptr; q = q->ParentPar()) {
        if (q->ParagraphType() == zqIsTable) ++tables;
      }
      most = std::max(most, tables);
    }
    return most;
  };
  auto xCount = [this] {
    int64_t count = 0;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      const std::u16string text = p->WideText();
      count += std::count(text.begin(), text.end(), u'x');
    }
    return count;
  };
  for (const bool divTree : {false, true}) {
    SCOPED_TRACE(divTree ? "DIV tree" : "plain");
    const uint32_t options = doc.FormatOptionsEx2();
    doc.SetFormatOptionsEx2(divTree ? options | zqUseDIVTree : options & ~zqUseDIVTree);
    auto steps = [&](int n) {
      // Without the document of the last case, whose clearing is no part
      // of this one.
      EXPECT_TRUE(Load("", u"HTML"));
      const int64_t before = TParagraph::ChainSteps();
      EXPECT_TRUE(Load(nested(TZqHTMLReader::kMaxTableDepth + n), u"HTML"));
      EXPECT_EQ(deepest(), TZqHTMLReader::kMaxTableDepth);
      EXPECT_EQ(xCount(), TZqHTMLReader::kMaxTableDepth + n);
      TMemoryStream written;
      EXPECT_TRUE(doc.SaveToStream(written, u"HTML"));
      EXPECT_TRUE(Load(formats_test::StreamBytes(written), u"HTML"));
      EXPECT_EQ(deepest(), TZqHTMLReader::kMaxTableDepth);
      EXPECT_EQ(xCount(), TZqHTMLReader::kMaxTableDepth + n);
      return TParagraph::ChainSteps() - before;
    };
    const int64_t small = steps(400);
    const int64_t large = steps(800);
    EXPECT_LE(large, 2 * small + 100) << small << " then " << large;
    doc.SetFormatOptionsEx2(options);
  }
}

// Writing a cell looks at the cells in its column in the rows above and
// below (row spans, merged cells under them): twice as wide a table, at
// most twice the work.
TEST_F(HTMLTables, WritingGrowsWithTheTable) {
  auto steps = [&](int n) {
    std::string page = "<table><tr>";
    for (int i = 0; i < n; ++i) page += "<td rowspan=3>a</td>";
    page += "</tr><tr><td>b</td></tr><tr><td>c</td></tr></table>";
    EXPECT_TRUE(Load(page, u"HTML"));
    const int64_t before = TParagraph::ChainSteps();
    const std::string written = Save(u"HTML");
    const int64_t after = TParagraph::ChainSteps();
    EXPECT_NE(written.find("rowspan=\"3\""), std::string::npos);
    return after - before;
  };
  const int64_t small = steps(400);
  const int64_t large = steps(800);
  EXPECT_LE(large, 2 * small + 100) << small << " then " << large;
}

TEST_F(HTMLTables, StyleSheetsMakeParagraphStyles) {
  ASSERT_NE(Read("<html><head><style>p.x { color: red } body { font-size: 0pt } "
                 "..y { margin-left: 1in }</style></head><body><p class=\"x\">a</p><p>b</p>"
                 "</body></html>",
                 u"HTML", 0, nullptr, false),
            nullptr);
  TZqRTFStyleCollection* styles = doc.RTFProps()->ParStyles();
  TZqRTFStyleElement* px = styles->FindStyle(u"p.x", u"", ZqStyleUsedByAll);
  ASSERT_NE(px, nullptr) << formats_test::DumpDocument(doc);
  EXPECT_TRUE(px->GetTextStyle()->AHasAttrib(ZqAT_CharColor));
  EXPECT_EQ(Par("a")->BaseStyleNr(), px->StyleID());
  EXPECT_NE(styles->FindStyle(u".y", u"", ZqStyleUsedByAll), nullptr);
  int32_t size = 0;
  ASSERT_TRUE(doc.DefaultAttr()->AGet(ZqAT_CharFontSize, size));
  EXPECT_EQ(size, 1);
  // Without a style, p takes the document's template (spacing after).
  EXPECT_EQ(Par("b")->BaseStyleNr(), 0);
  EXPECT_EQ(ParValue(Par("b"), ZqAT_SpaceAfter), 150);
}

// Elements of one name and class come again and again; a style sheet read
// between them reaches the ones after it, and not the ones before.
TEST_F(HTMLTables, StyleSheetReadMidwayReachesTheElementsAfterIt) {
  ASSERT_NE(Read("<body><p class=\"x\">a</p><p class=\"x\">b</p>"
                 "<style>p.x { color: red }</style><p class=\"x\">e</p></body>",
                 u"HTML", 0, nullptr, false),
            nullptr);
  TZqRTFStyleCollection* styles = doc.RTFProps()->ParStyles();
  TZqRTFStyleElement* px = styles->FindStyle(u"p.x", u"", ZqStyleUsedByAll);
  ASSERT_NE(px, nullptr) << formats_test::DumpDocument(doc);
  EXPECT_NE(Par("a")->BaseStyleNr(), px->StyleID());
  EXPECT_NE(Par("b")->BaseStyleNr(), px->StyleID());
  EXPECT_EQ(Par("e")->BaseStyleNr(), px->StyleID());
}

TEST_F(HTMLTables, DataImages) {
  ASSERT_NE(Read(std::string("<p><img alt=\"dot\" src=\"data:image/png;base64,") + kPNG +
                 "\"></p>"),
            nullptr);
  TZqTextObj* img = FirstObject();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->ObjType(), zqobjImage);
  EXPECT_NE(img->ObjRef(), nullptr);
  EXPECT_EQ(Utf8Encode(img->Source()), "");
  EXPECT_EQ(Utf8Encode(img->Name()), "dot");
  EXPECT_TRUE(img->Mode().Contains(zqobjSizeToContents));
  EXPECT_EQ(reader->ProcessedImageCount(), 1);
  // Sizes given are kept and no longer follow the contents.
  ASSERT_NE(Read(std::string("<p><img width=\"20\" height=\"10\" align=\"right\" "
                             "src=\"data:image/png;base64,") + kPNG + "\"></p>"),
            nullptr);
  img = FirstObject();
  EXPECT_EQ(img->Width(), Twips(20));
  EXPECT_EQ(img->Height(), Twips(10));
  EXPECT_FALSE(img->Mode().Contains(zqobjSizeToContents));
  EXPECT_TRUE(img->Mode().Contains(zqobjPositionAtRight));
  // Broken Base64 keeps an empty image object and the text around it.
  for (const char* data : {"", "!!!!", "iVBORw0KGgo", "iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB"}) {
    SCOPED_TRACE(data);
    ASSERT_NE(Read(std::string("<p>a<img src=\"data:image/png;base64,") + data + "\">b</p>"),
              nullptr);
    EXPECT_EQ(Text(), "ab");
    ASSERT_NE(FirstObject(), nullptr);
    EXPECT_EQ(FirstObject()->ObjType(), zqobjImage);
  }
}

TEST_F(HTMLTables, OutsideNamesLoadOnlyWhereSafe) {
  std::vector<std::string> asked;
  doc.FOnRequestHTTPImage = [&asked](TZqRTFDataCollectionBase*, TZqCustomTextReader*,
                                     const UnicodeString&, const UnicodeString& url, TZqTextObj*,
                                     bool& ok, bool& handled) {
    asked.push_back(Utf8Encode(url));
    ok = false;
    handled = true;
  };
  doc.FOnRequestHTTPString = [&asked](TZqRTFDataCollectionBase*, TZqCustomTextReader*,
                                      const UnicodeString&, const UnicodeString& url,
                                      AnsiString& result, bool& handled) {
    asked.push_back("css:" + Utf8Encode(url));
    result.clear();
    handled = true;
  };
  struct Case {
    const char* html;
    bool clipboard;
    const char* asked;
  };
  // Pictures beside the page are read from their files, not asked for.
  const Case cases[] = {
      {"<img src=\"pic.png\">", false, ""},
      {"<img src=\"sub/pic.png\">", false, ""},
      {"<img src=\"/etc/passwd\">", false, ""},
      {"<img src=\"../secret.png\">", false, ""},
      {"<img src=\"file:///etc/passwd\">", false, ""},
      {"<img src=\"C:\\x.png\">", false, ""},
      {"<img src=\"pic.png\">", true, ""},
      {"<input type=\"image\" src=\"../x.png\">", false, ""},
      {"<input type=\"image\" src=\"x.png\">", false, ""},
      {"<link rel=\"stylesheet\" href=\"s.css\">", false, "css:s.css"},
      {"<link rel=\"stylesheet\" href=\"/s.css\">", false, ""},
      {"<link rel=\"stylesheet\" href=\"s.css\">", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    asked.clear();
    ASSERT_NE(Read(c.html, u"HTML", 0,
                   [&c](html_test::RecordingReader& r) {
                     r.FLoadPath = u"/tmp/zq_html_page/";
                     r.FClipboardOperation = c.clipboard;
                   }),
              nullptr);
    EXPECT_EQ(html_test::Join(asked), c.asked);
  }
  // A pasted data image still loads.
  ASSERT_NE(Read(std::string("<img src=\"data:image/png;base64,") + kPNG + "\">", u"HTML", 0,
                 [](html_test::RecordingReader& r) { r.FClipboardOperation = true; }),
            nullptr);
  ASSERT_NE(FirstObject(), nullptr);
  EXPECT_NE(FirstObject()->ObjRef(), nullptr);
}

// A picture beside the page loads from its file; a missing one keeps its
// empty image object and name without asking the document's request event
// (the program tells what was missing once, after the load).
TEST_F(HTMLTables, PicturesBesideThePageLoadQuietly) {
  int asked = 0;
  doc.FOnRequestHTTPImage = [&asked](TZqRTFDataCollectionBase*, TZqCustomTextReader*,
                                     const UnicodeString&, const UnicodeString&, TZqTextObj*,
                                     bool& ok, bool& handled) {
    ++asked;
    ok = false;
    handled = true;
  };
  ASSERT_NE(Read("<p><img src=\"lalune.jpg\"><img src=\"sample_html_41eeeac57c07d4fc.png\"></p>",
                 u"HTML", 0,
                 [](html_test::RecordingReader& r) {
                   r.FLoadPath = Utf8Decode(std::string(ZQ_TEST_DATA_DIR) + "/html/peers/");
                 }),
            nullptr);
  EXPECT_EQ(asked, 0);
  TParagraph* p = FirstPar();
  std::vector<TZqTextObj*> images;
  for (int32_t i = 0; i < p->CharCount; ++i) {
    if (p->IsCharObject(i)) images.push_back(p->GetObjectRef(i));
  }
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0]->ObjRef(), nullptr);
  EXPECT_EQ(Utf8Encode(images[0]->Source()), "lalune.jpg");
  ASSERT_NE(images[1]->ObjRef(), nullptr);
  EXPECT_GT(images[1]->ObjRef()->DataLen(), 0);
}

// The reader's default picture stands in for the first image that cannot
// be loaded, once.
TEST_F(HTMLTables, DefaultImageServesOneImage) {
  ASSERT_NE(Read("<p><img src=\"missing1.png\"><img src=\"missing2.png\"></p>", u"HTML", 0,
                 [](html_test::RecordingReader& r) {
                   auto bitmap = std::make_unique<TBitmap>();
                   bitmap->SetSize(4, 3);
                   r.DefaultImage = std::move(bitmap);
                   r.FLoadPath = u"/nonexistent_zq_folder/";
                 }),
            nullptr);
  TParagraph* p = FirstPar();
  std::vector<TZqTextObj*> images;
  for (int32_t i = 0; i < p->CharCount; ++i) {
    if (p->IsCharObject(i)) images.push_back(p->GetObjectRef(i));
  }
  ASSERT_EQ(images.size(), 2u);
  EXPECT_NE(images[0]->ObjRef(), nullptr);
  EXPECT_EQ(Utf8Encode(images[0]->Source()), "");
  EXPECT_EQ(images[1]->ObjRef(), nullptr);
  EXPECT_EQ(Utf8Encode(images[1]->Source()), "missing2.png");
  EXPECT_EQ(reader->DefaultImage, nullptr);
}

}  // namespace
