// Pages cut from real web pages and clipboard HTML, read as a browser shows
// them: the encoding, list items holding paragraphs, captions, preformatted
// lines, text outside cells and in the head, and links that go on past a
// block written well nested.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/formats_test_support.h"

namespace html_real_pages {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/html/real/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class HtmlPages : public formats_test::FormatDocument {
protected:
  // The texts of the paragraphs that hold some, in tree order, joined by "|".
  std::string Text() {
    std::string out;
    for (const TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      const std::string text = Utf8Encode(p->WideText());
      if (text.empty()) continue;
      if (!out.empty()) out += "|";
      out += text;
    }
    return out;
  }
  // Every paragraph's text, empty ones too, outside tables.
  std::vector<std::string> AllTexts() {
    std::vector<std::string> out;
    for (const TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      out.push_back(Utf8Encode(p->WideText()));
    }
    return out;
  }
  TParagraph* Par(const std::string& text) {
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (Utf8Encode(p->WideText()) == text) return p;
    }
    return nullptr;
  }
  // The hyperlink targets that open in a paragraph.
  static std::vector<std::string> LinksIn(const TParagraph* p) {
    std::vector<std::string> out;
    for (int32_t i = 0; p != nullptr && i < p->CharCount; ++i) {
      const TZqTextObj* obj = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
      if (obj != nullptr && obj->ObjType() == zqobjHyperlink && obj->Mode().Contains(zqobjIsOpening)) {
        out.push_back(Utf8Encode(obj->Source()));
      }
    }
    return out;
  }
};

// The encoding is settled as a browser does: byte-order mark, the caller,
// a meta declaration, an XML declaration, valid UTF-8, else Windows-1252.
TEST_F(HtmlPages, EncodingInTheOrderABrowserUses) {
  struct Case {
    const char* what;
    std::string bytes;
    const char16_t* format;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"UTF-8 without a declaration", Fixture("utf8-no-charset.html"), u"HTML",
       "It’s “quoted” – café México"},
      {"an XML declaration", Fixture("xml-decl-utf8.html"), u"HTML", "हिंदी café"},
      {"meta charset", "<meta charset=\"windows-1252\"><p>caf\xE9</p>", u"HTML", "café"},
      {"http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                     "<p>caf\xC3\xA9</p>", u"HTML", "café"},
      {"no declaration, not UTF-8", "<p>caf\xE9 \x93q\x94</p>", u"HTML", "café “q”"},
      {"the declaration before the bytes' look",
       "<meta charset=\"iso-8859-1\"><p>caf\xC3\xA9</p>", u"HTML", "cafÃ©"},
      {"byte-order mark before meta", "\xEF\xBB\xBF<meta charset=\"windows-1252\"><p>caf\xC3\xA9</p>",
       u"HTML", "café"},
      {"the caller before meta", "<meta charset=\"windows-1252\"><p>caf\xC3\xA9</p>",
       u"HTML-utf8,", "café"},
      {"a pasted fragment keeps the clipboard's UTF-8",
       "<meta charset=\"windows-1252\"><p>caf\xC3\xA9</p>", u"HTML-clipboardoperation,", "café"},
      {"a Cyrillic page", "<meta charset=\"windows-1251\"><p>\xCF\xF0\xE8</p>", u"HTML", "При"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(c.bytes, c.format)) << c.what;
    EXPECT_EQ(Text(), c.text) << c.what;
  }
}

TEST_F(HtmlPages, ParagraphsInListItemsAreTheItems) {
  ASSERT_TRUE(Load(Fixture("li-p.html"), u"HTML"));
  EXPECT_EQ(Text(), "First item|Second item");
  TParagraph* first = Par("First item");
  TParagraph* second = Par("Second item");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_GT(ParValue(first, ZqAT_NumberStyle), 0);
  EXPECT_EQ(ParValue(second, ZqAT_NumberStyle), ParValue(first, ZqAT_NumberStyle));
  EXPECT_EQ(ParValue(second, ZqAT_NumberLevel), ParValue(first, ZqAT_NumberLevel));
  // Written as one list of two items, which reads back the same.
  const std::string html = Save(u"HTML");
  EXPECT_EQ(Count(html, "<ol"), 1u) << html;
  EXPECT_EQ(Count(html, "<li"), 2u) << html;
  ASSERT_TRUE(Load(html, u"HTML"));
  EXPECT_EQ(Text(), "First item|Second item");
  EXPECT_EQ(ParValue(Par("Second item"), ZqAT_NumberStyle),
            ParValue(Par("First item"), ZqAT_NumberStyle));

  // A second paragraph of an item stands at its indent without a number;
  // the next item is numbered again.
  ASSERT_TRUE(Load("<ol><li><p>a</p><p>b</p></li><li>c</li></ol>", u"HTML"));
  EXPECT_EQ(Text(), "a|b|c");
  EXPECT_GT(ParValue(Par("a"), ZqAT_NumberStyle), 0);
  EXPECT_EQ(ParValue(Par("b"), ZqAT_NumberStyle), -1);
  EXPECT_GT(ParValue(Par("b"), ZqAT_IndentLeft), 0);
  EXPECT_EQ(ParValue(Par("c"), ZqAT_NumberStyle), ParValue(Par("a"), ZqAT_NumberStyle));
}

TEST_F(HtmlPages, CaptionAndTextOutsideCellsStandBeforeTheTable) {
  ASSERT_TRUE(Load(Fixture("table-caption.html"), u"HTML"));
  EXPECT_EQ(Text(), "Demonstration of simple table syntax.|Right|Left|12|12");
  TParagraph* caption = Par("Demonstration of simple table syntax.");
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(caption->NextPar(), nullptr);
  EXPECT_EQ(caption->NextPar()->ParagraphType(), zqIsTable);
  EXPECT_EQ(ParValue(caption, ZqAT_Alignment), 1);

  // Text directly in a table or a row goes before the table, as a browser
  // shows it.
  ASSERT_TRUE(Load("<table> loose <tr> row text <td>a</td></tr></table><p>after</p>", u"HTML"));
  EXPECT_EQ(Text(), "loose row text|a|after");
  ASSERT_NE(Par("loose row text"), nullptr);
  ASSERT_NE(Par("loose row text")->NextPar(), nullptr);
  EXPECT_EQ(Par("loose row text")->NextPar()->ParagraphType(), zqIsTable);
}

TEST_F(HtmlPages, PreformattedLinesStayLines) {
  ASSERT_TRUE(Load(Fixture("pre-code.html"), u"HTML"));
  EXPECT_EQ(Text(), "line one|line two|After.");
  // CR LF, CR and LF each end a line; the line end right after the start
  // tag and the one before the end tag make no line.
  ASSERT_TRUE(Load("<pre>\r\na  b\r\n\r\nc\rd\ne\n</pre><p>x</p>", u"HTML"));
  EXPECT_EQ(AllTexts(), (std::vector<std::string>{"a  b", "", "c", "d", "e", "x"}));
}

TEST_F(HtmlPages, TextInTheHeadStartsTheBody) {
  ASSERT_TRUE(Load("<html><head><title>T</title>Loose words &amp; more<meta charset=utf-8>"
                   "</head><body><p>b</p></body></html>",
                   u"HTML"));
  EXPECT_EQ(Text(), "Loose words & more|b");
}

TEST_F(HtmlPages, LinkAcrossABlockIsWrittenWellNested) {
  ASSERT_TRUE(Load(Fixture("link-across-block.html"), u"HTML"));
  EXPECT_EQ(Text(), "reader comments|75 comments");
  for (const char16_t* format : {u"HTML", u"XHTML"}) {
    const std::string html = Save(format);
    EXPECT_EQ(Count(html, "<a "), Count(html, "</a>")) << html;
    const std::string path =
        ::testing::TempDir() + "link-across-block-out-" + std::to_string(::getpid()) + ".html";
    std::ofstream(path, std::ios::binary) << html;
    const auto [out, ok] = formats_test::RunShell("xmllint --html --noout " + path + " 2>&1");
    EXPECT_TRUE(ok && out.empty()) << out << html;
    std::remove(path.c_str());
    // Each block carries the link in its own element.
    ASSERT_TRUE(Load(html, u"HTML"));
    EXPECT_EQ(Text(), "reader comments|75 comments");
    EXPECT_EQ(LinksIn(Par("reader comments")), std::vector<std::string>{"https://example.com/"});
    EXPECT_EQ(LinksIn(Par("75 comments")), std::vector<std::string>{"https://example.com/"});
    ASSERT_TRUE(Load(Fixture("link-across-block.html"), u"HTML"));
  }
}

// Pages whose HTML writing once changed at every save: what we write of
// them is a fixed point, read, write, read and write again giving the same
// document. Most were read with the DIV tree.
class HtmlResave : public HtmlPages {
protected:
  // Every block's paragraphs (the body's, a text box's) with depth, kind,
  // text and object marks.
  std::string Dump() {
    std::string out;
    for (int32_t b = 0; b < doc.Count(); ++b) {
      TZqRTFDataBlock* block = doc.GetItem(b);
      out += "block " + std::to_string(b) + "\n";
      for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
        int32_t depth = 0;
        for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
        out += std::string(static_cast<size_t>(depth), ' ') + std::to_string(p->ParagraphType()) +
               (p->prop.Contains(paprIsTable) ? "c" : "") + ":";
        for (int32_t i = 0; i < p->CharCount; ++i) {
          if (p->IsCharObject(i)) {
            const TZqTextObj* obj = p->GetObjectRef(i);
            out += "{" + std::to_string(obj != nullptr ? obj->ObjType() : -1) + "}";
          } else {
            out += Utf8Encode(std::u16string(1, p->CharItem[static_cast<size_t>(i)]));
          }
        }
        out += "\n";
      }
    }
    return out;
  }
};

TEST_F(HtmlResave, WritingIsAFixedPoint) {
  struct Case {
    const char* file;
    bool divTree;
    // A page given here rather than in the folder (the file name names it).
    const char* page = nullptr;
    // The page has the shape of a page we wrote: the first load already
    // comes back the same.
    bool ownShape = false;
  };
  // Each page read with and without the DIV tree, whose blocks nest as
  // paragraphs in paragraphs.
  for (const Case c :
       {Case{"empty.html", false}, Case{"empty.html", true}, Case{"span_objects_nest.html", false},
        Case{"span_objects_nest.html", true}, Case{"trailing_blank_doubled.html", false},
        Case{"trailing_blank_doubled.html", true}, Case{"paragraphs_added.html", false},
        Case{"paragraphs_added.html", true}, Case{"blank_in_empty.html", false},
        Case{"blank_before_block.html", false}, Case{"empty_in_nested_cell.html", false},
        Case{"code_after_quote.html", false}, Case{"code_after_quote.html", true},
        Case{"list_in_block.html", true}, Case{"cell_after_nested_table.html", true},
        Case{"empty_left_by_page.html", false}, Case{"blank_at_block_end.html", false},
        Case{"row_span_of_last_cell.html", false},
        // A text box came back in one more table at each save (the table
        // markup our writer puts around its text was read), and a blank at
        // the end of its text went into the paragraph that holds it. Our
        // own markup of text boxes is no well-formed HTML, so the page is
        // not among the files every written page of which must pass a
        // validator.
        Case{"text box", false, "<p>d<textbox name=B w=2000 h=1000>in </textbox>e</p>"},
        // Span objects that our file writes as runs of formatting: the
        // blank before an empty one at a paragraph's end stayed in the
        // paragraph at the first load and went at the second; a blank before
        // one that starts with a blank came back doubled, and the second
        // blank as a no-break space.
        Case{"blank before an empty span at the end", false,
             "<div>red and <span style=\"color:red\"></span></div>"},
        Case{"blank before a span that starts with one", false, "<div>z K <span> phans</span></div>"},
        // Text after a list went into the list's own paragraph of the DIV
        // tree, which was written as a list element that holds no text.
        Case{"text after a list", true, "<ol><li>a</li></ol><dir>b</dir>c"},
        // The last cell of a shorter row, written wider, spanned down over
        // cells of the row below that are not merged.
        Case{"row span of a shorter row's last cell", false,
             "<table><tr><td colspan=2>h</td><td>t</td></tr><tr><td rowspan=2>c1</td></tr>"
             "<tr><td>b2</td><td>c2</td></tr></table>"},
        // A block after a table nested in a cell held the paragraph due
        // after the table, one level deeper at every save.
        Case{"block after a nested table", true,
             "<table><tr><td><table><tr><td>a</td></tr></table><div>r</div></td></tr></table>"},
        Case{"paragraph after a nested table", true,
             "<table><tr><td><table><tr><td>a</td></tr></table><p>r</p></td></tr></table>"},
        // The mark of a list that starts right after an item of the same
        // kind went, the item joining the list before.
        Case{"list after an item of its kind", true, "<ul><li>a</li><ul><li>b</li></ul></ul>",
             true},
        Case{"list after an item of its kind in a cell", true,
             "<table><tr><td><ul><li>a</li><ul><li></li></ul></ul></td></tr></table>", true},
        // A cell without text of its own before its paragraphs: the first
        // paragraph was read as the cell's own at the next load.
        Case{"empty paragraph first in a cell", true,
             "<table><tr><td><p></p><p>x</p></td></tr></table>", true},
        Case{"empty paragraph first in a cell", false,
             "<table><tr><td><p></p><p></p><p>x</p></td></tr></table>"},
        // A ';' right after a character reference was read as part of it.
        Case{"semicolons after a reference", false, "&gt;;; &#182;;;; a&amp;;b"},
        // A closed paragraph tag in a row made a paragraph of the table
        // beside its rows, whose text went before the table at the next
        // load.
        Case{"closed paragraph tag in a row", true, "a<table><tr><p />8</tr></table>"},
        // An empty page (a list without items) was written as one empty
        // block of the DIV tree.
        Case{"empty list alone", true, "<ul></ul>"},
        // A line in a block that held nothing yet went into a paragraph
        // after the block, which came back empty beside it.
        Case{"line alone", true, "<hr>"},
        // A list in a table's markup outside its cells left the paragraph
        // made ahead after it behind, at the end of the page.
        Case{"list in a row outside its cells", true,
             "<table><tr><td>c</td></tr><tr><ul><li>a</li></ul></tr></table>"},
        // Two blanks in a row, one before a character reference or one
        // written as a reference, were both kept at the load; the second was
        // written as a no-break space and came back as one.
        Case{"blank before a reference after a blank", false,
             "<html><head><meta name=\"generator\" content=\"Quorvex\"/></head><body><div>"
             "<span>red and </span><span><span style=\"color:red\"> &#39;x</span></span></div>",
             true},
        Case{"blank written as a reference", false, "<p>red and &#32;x</p>", true},
        // A merged cell under one written as a cell of its own was written
        // too, although the row span of the one above covered it: the row
        // came back a cell wider, and the last cell of the shorter row above
        // spanned one column more at the next save.
        Case{"merged cell under a written merged cell", false,
             "<table><tr><td rowspan=4></td></tr><tr><td>c</td></tr><tr><td></td></tr></table>"},
        // A merged cell under the column a wider cell spans was taken as
        // under the wider cell's row span, which the text below it keeps
        // from being written: the row came back a cell short.
        Case{"merged cell under a wider cell", false,
             "<table><tr><th colspan=2></tr><td rowspan=2><th colspan=2>M</th></tr>"
             "<tr><td><td>b1<td><tr><tr><td>b2</table>"},
        // A span's name is written as its title, which did not name it at
        // the next load: the span went at the second save.
        Case{"named span", false, "<p>a<span name=h>b</span>c</p>"},
        Case{"empty named span", true, "<p>a<span name=h></span></p>"},
        // A line after the start of a link that goes on from the paragraph
        // before went into a paragraph of its own, one more at every save.
        Case{"line in a link", true, "<div><a href=\"u\"><hr></a></div>"},
        Case{"line in a link", false, "<div><a href=\"u\">x<hr></a>y</div>"},
        // A paragraph with nothing but an empty span, read from a table
        // without rows, was written with a blank at the second save.
        Case{"empty span in a table without rows", true, "<table><span class=k></span><table>"},
        // A line of preformatted text in a cell, after the first, went
        // beside the cell into the row, and was written there outside the
        // cells: its text went before the table at the next load.
        Case{"preformatted lines in a cell", true, "<pre>\t<tr><td>\no"},
        // A table after a table in a block nested in a block went after the
        // inner block when our file was read, and one level further out at
        // each save.
        Case{"table after a table in a nested block", true,
             "<code><p><table><td>a</td><table><td>b</td></table></p></code>"},
        // A line in a block after text in a cell went into a paragraph of
        // its own and the tab after it into another, which started with
        // the tab: eight no-break spaces at the next save.
        Case{"tab after a line in a cell", false, "<table><tr><td>b<hr><tab></td></tr></table>"},
        // A page in a cell after its text made a paragraph beside the cell
        // in the row, which the next load dropped: the row came back a cell
        // short and gained a merged cell at the save after.
        Case{"open table ending in a page", false, "<table><tr><td><td><tr><td>b<page>"},
        // The last cell of a row spanned down over the last cell of a
        // shorter row below, which stands in another column: the rows came
        // back a cell wider.
        Case{"row span past the last row", false,
             "<table><tr><td><td rowspan=4><td><tr><td></tr><tr><td><td></table>"}}) {
    SCOPED_TRACE(std::string(c.file) + (c.divTree ? " (DIV tree)" : ""));
    std::ostringstream bytes;
    if (c.page != nullptr) {
      bytes << c.page;
    } else {
      std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/html/resave/" + c.file, std::ios::binary);
      bytes << in.rdbuf();
    }
    doc.SetFormatOptionsEx2(c.divTree ? doc.FormatOptionsEx2() | zqUseDIVTree
                                      : doc.FormatOptionsEx2() & ~zqUseDIVTree);
    // Each load goes into an empty document, as a file opened anew: a load
    // replaces the body only, and a text box of the load before would
    // stay.
    auto loadAnew = [this](const std::string& html) {
      doc.Clear(true, true);
      return Load(html, u"HTML");
    };
    ASSERT_TRUE(loadAnew(bytes.str()));
    const std::string d1 = Dump();
    const std::string w1 = Save(u"HTML");
    ASSERT_TRUE(loadAnew(w1));
    const std::string d2 = Dump();
    if (c.ownShape) {
      EXPECT_EQ(d2, d1) << "written:\n" << w1;
    }
    const std::string w2 = Save(u"HTML");
    ASSERT_TRUE(loadAnew(w2));
    EXPECT_EQ(Dump(), d2) << "first write:\n" << w1 << "\nsecond write:\n" << w2;
  }
}

// White space between words shows as one blank, however tags split it,
// and none shows at the end of a line: a blank that a formatting tag
// placed goes when nothing follows it in the paragraph, as a blank that
// was still waiting does. Pages of our own read their spans as runs.
TEST_F(HtmlResave, BlankBeforeFormattingTagsShowsAsABrowserShowsIt) {
  const std::string own =
      "<html><head><meta name=\"generator\" content=\"Quorvex\"/></head><body>";
  struct Case {
    std::string page;
    const char* text;
  };
  for (const Case& c : {
           Case{own + "<div><span>red and </span><span style=\"color:#C00000;\"></span></div>",
                "red and"},
           Case{own + "<div><span>K </span><span><span style=\"color:red\"> phans</span></span></div>",
                "K phans"},
           Case{"<p>a <b></b></p><p>b</p>", "a|b"},
           Case{"<p>a <b></b>c</p>", "a c"},
           Case{"<p>a <i></i><br>b</p>", "a\nb"},
           Case{"a <div></div>b", "a b"},
           Case{"a <u></u><div></div>b", "a b"},
           // A blank before a character reference, and a blank written as
           // one, are blanks as any other.
           Case{own + "<div><span>red and </span><span><span style=\"color:red\"> &#39;x</span></span></div>",
                "red and 'x"},
           Case{"<p>a &#32; &#32;b</p>", "a b"},
           Case{"<p>&amp;x &#32;</p>", "&x"},
           Case{"<pre>a &#32;b</pre>", "a  b"},
       }) {
    SCOPED_TRACE(c.page);
    doc.Clear(true, true);
    ASSERT_TRUE(Load(c.page, u"HTML"));
    EXPECT_EQ(Text(), c.text);
  }
}

// An empty div after a cell's paragraph makes no paragraph of the cell, as
// the same cell without it: the paragraph made ahead at the paragraph's end
// tag stayed as an empty child, which our file of it did not have.
TEST_F(HtmlResave, EmptyDivInCellMakesNoParagraph) {
  for (const char* cell : {"<p></p><div></div>", "<p>a</p><div></div>", "<p>a</p> <div></div> "}) {
    SCOPED_TRACE(cell);
    const std::string page =
        std::string("<table><tr><td>x</td><td>") + cell + "</td></tr></table><p>b</p>";
    doc.Clear(true, true);
    ASSERT_TRUE(Load(page, u"HTML"));
    const std::string read = Dump();
    const std::string written = Save(u"HTML");
    doc.Clear(true, true);
    ASSERT_TRUE(Load(written, u"HTML"));
    EXPECT_EQ(Dump(), read) << written;
  }
}

// A div opening right inside another, before any text, makes no empty
// paragraph before its text: a browser shows "<div><div>a" as one line.
// Our file of a page read with the DIV tree nests its divs so; read
// without the tree, it gives the same paragraphs at every further save
// (the empty paragraph it gave was written as an empty div, which reads
// back as nothing).
TEST_F(HtmlResave, DivInDivMakesNoEmptyParagraph) {
  struct Case {
    const char* page;
    const char* plain;  // Dump() of the page read without the DIV tree (kind:text)
  };
  for (const Case& c : {
           Case{"<div><div>a", "block 0\n0:a\n"},
           Case{"<div><div><div>a</div></div></div><div>b</div>", "block 0\n0:a\n0:b\n"},
           Case{"<div><center><div>a</div></center></div>", "block 0\n0:a\n"},
           Case{"<div>t<div>a</div></div>", "block 0\n0:t\n0:a\n"},
           Case{"<p>x</p><div><div>a</div></div>", "block 0\n1:x\n0:a\n"},
           Case{"<table><tr><td><div><div>a</div></div></td></tr></table>",
                "block 0\n6:\n 7:\n  0c:a\n"},
           Case{"<table><tr><td>x</td><td><p></p><div><div>a</div></div></td></tr></table>",
                "block 0\n6:\n 7:\n  0c:x\n  0c:\n   0:a\n"},
       }) {
    SCOPED_TRACE(c.page);
    doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() & ~zqUseDIVTree);
    doc.Clear(true, true);
    ASSERT_TRUE(Load(c.page, u"HTML"));
    EXPECT_EQ(Dump(), c.plain);
    // Read with the DIV tree, our file read without it twice.
    doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() | zqUseDIVTree);
    doc.Clear(true, true);
    ASSERT_TRUE(Load(c.page, u"HTML"));
    const std::string w1 = Save(u"HTML");
    doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() & ~zqUseDIVTree);
    doc.Clear(true, true);
    ASSERT_TRUE(Load(w1, u"HTML"));
    const std::string d2 = Dump();
    const std::string w2 = Save(u"HTML");
    doc.Clear(true, true);
    ASSERT_TRUE(Load(w2, u"HTML"));
    EXPECT_EQ(Dump(), d2) << "first write:\n" << w1 << "\nsecond write:\n" << w2;
  }
}

// An id names one element of a page. A span with an id whose text runs
// over several lines of a code block is written as one piece per line:
// the first carries the id, the others the span's other attributes only.
TEST_F(HtmlResave, AnIdIsWrittenOnce) {
  struct Case {
    const char* page;
    const char* id;
    size_t pieces;  // times the span's title is written
  };
  for (const Case& c : {
           Case{"<pre><span id=\"c1\" title=\"t\">a\nb\nc</span></pre>", "id=\"c1\"", 3},
           Case{"<pre><code><span id=\"c2\"><a href=\"#c2\"></a>x</span>\n"
                "<span id=\"c3\" title=\"t\"><a href=\"#c3\"></a>y\nz</span></code></pre>",
                "id=\"c3\"", 3},
       }) {
    SCOPED_TRACE(c.page);
    doc.Clear(true, true);
    ASSERT_TRUE(Load(c.page, u"HTML"));
    const std::string html = Save(u"HTML");
    EXPECT_EQ(Count(html, c.id), 1u) << html;
    EXPECT_EQ(Count(html, "title=\"t\""), c.pieces) << html;
  }
}

// Inline code and a quote end where they began: what follows them stands
// after them at their level, in the order of the page, however many came
// before.
TEST_F(HtmlResave, CodeAndQuoteEndWhereTheyBegan) {
  const std::string page =
      "<p>use <code>x</code> here</p><p>next <code>y</code> more</p>"
      "<blockquote><p>q</p></blockquote><p>after</p>";
  // Depth, element and text of each paragraph. Without the DIV tree
  // paragraphs stand beside each other; with it the quote holds its own.
  const char* const plain =
      "0:p:use\n0:code:x\n0::here\n0:p:next\n0:code:y\n0::more\n0:p:q\n0:p:after\n";
  const char* const divTree =
      "0:p:use\n0:code:x\n0::here\n0:p:next\n0:code:y\n0::more\n0:blockquote:\n1:p:q\n"
      "0:p:after\n";
  for (const bool tree : {false, true}) {
    SCOPED_TRACE(tree ? "DIV tree" : "plain");
    doc.SetFormatOptionsEx2(tree ? doc.FormatOptionsEx2() | zqUseDIVTree
                                 : doc.FormatOptionsEx2() & ~zqUseDIVTree);
    ASSERT_TRUE(Load(page, u"HTML"));
    std::string out;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      int32_t depth = 0;
      for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
      out += std::to_string(depth) + ":" + LowerCase(Utf8Encode(p->AClass())) + ":" +
             Utf8Encode(p->WideText()) + "\n";
    }
    EXPECT_EQ(out, tree ? divTree : plain);
  }
}

}  // namespace html_real_pages

namespace html_real_pages {

// A page with a style sheet: the sheet's rules for headings and paragraphs
// change what a browser shows by default, they do not replace it.
TEST_F(HtmlPages, StyleSheetKeepsTheDefaultLookOfElements) {
  ASSERT_TRUE(Load(Fixture("pandoc__writer-html5.html"), u"HTML"));
  auto effective = [](TParagraph* p, int32_t code) {
    int32_t v = -1;
    if (p == nullptr) return v;
    if (p->AGet(code, v)) return v;
    TZqRTFStyleElement* style =
        p->BaseStyleNr() != 0 ? p->RTFProps()->ParStyles()->GetStyle(p->BaseStyleNr()) : nullptr;
    if (style != nullptr && style->GetTextStyle()->AGet(code, v)) return v;
    return -1;
  };
  TParagraph* h1 = Par("Headers");
  TParagraph* body = Par("This is a set of tests for pandoc. Most of them are adapted from John "
                         "Gruber’s markdown test suite.");
  ASSERT_NE(h1, nullptr) << Text();
  EXPECT_GE(effective(h1, ZqAT_CharFontSize), 1800);
  // h5 and h6 are set to the body size by the page; h2 keeps its default.
  EXPECT_GE(effective(Par("Level 3"), ZqAT_CharFontSize), effective(body, ZqAT_CharFontSize));
  if (body != nullptr) {
    EXPECT_GT(effective(body, ZqAT_SpaceAfter), 0);
  }
}

// A table pasted from a word processor draws its grid with CSS on the
// cells: "border" for all four sides, then single sides taken away again
// ("border-left:none") or set one by one. Each cell gets the sides the
// style leaves it, and keeps them, and its width, under the paragraph
// element inside it.
TEST_F(HtmlPages, CellBordersFromCss) {
  ASSERT_TRUE(Load(Fixture("ckeditor4__word-Simple_table_word2013_firefox.html"), u"HTML"));
  // Sides: 1 left, 2 top, 4 right, 8 bottom.
  const struct {
    const char* text;
    int32_t sides;
  } cells[] = {{"x\\y", 15}, {"1", 14}, {"1,1", 12}, {"2,2", 12}};
  std::string dump;
  for (const TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    dump += Utf8Encode(p->WideText()) + " {" +
            Utf8Encode(const_cast<TParagraph*>(p)->StyleString()) + "}\n";
  }
  for (const auto& c : cells) {
    TParagraph* cell = Par(c.text);
    ASSERT_NE(cell, nullptr) << c.text << "\n" << dump;
    // The text may stand in a paragraph inside the cell.
    if (!cell->prop.Contains(paprIsTable) && cell->ParentPar() != nullptr) cell = cell->ParentPar();
    int32_t flags = 0;
    cell->AGet(ZqAT_BorderFlags, flags);
    EXPECT_EQ(flags & 15, c.sides) << c.text << "\n" << dump;
    int32_t width = 0;
    const int32_t line = c.sides & 1 ? ZqAT_BorderWidthL : ZqAT_BorderWidthB;
    EXPECT_TRUE(cell->AGet(line, width) || cell->AGet(ZqAT_BorderWidth, width))
        << c.text << "\n" << dump;
    EXPECT_GT(width, 0) << c.text;
  }
}

// Lists, fields and blocks through the writer and the reader: the numbers
// a list shows (nested and mixed lists, lists that start elsewhere than 1,
// lists in table cells) are the same in our document, in what we read back
// of our own file and in what another program (pandoc) shows of it.
std::string ListFixture(const std::string& name) {
  std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/html/lists/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// "number text" of each paragraph with text, in tree order; paragraphs
// without a number show their text alone.
std::vector<std::string> NumbersOf(TZqRTFDataCollectionBase& doc) {
  std::vector<std::string> out;
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  body->RenumberText(nullptr);
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    const std::string text = Utf8Encode(p->GetText(false, false, false));
    if (text.empty()) continue;
    TZqTextStyle* style = nullptr;
    const std::string number = Utf8Encode(p->GetNumberText(style, false));
    out.push_back(number.empty() ? text : number + " " + text);
  }
  return out;
}

class HtmlLists : public formats_test::FormatDocument {
protected:
  std::vector<std::string> Numbers() { return NumbersOf(doc); }
};

TEST_F(HtmlLists, NumbersSurviveOurFileAndShowInAnotherProgram) {
  struct Case {
    const char* file;
    std::vector<std::string> numbers;
    // What pandoc shows of our file, in this order.
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"clipboard-flat-nesting.html",
       {"1) Plan", "a) Plan first", "b) Plan second", "2) Build", "o Build note",
        "Between the lists", "3) Test", "4) Ship"},
       {"1.  Plan", "a.  Plan first", "b.  Plan second", "2.  Build", "Build note", "3.  Test",
        "4.  Ship"}},
      {"clipboard-nested-in-items.html",
       {"1) Apples", "a) Apples green", "b) Apples red", "2) Pears", "l Pears ripe", "3) Plums",
        "c) Plums dried", "d) Plums fresh", "Interlude", "IV) Quinces", "V) Figs"},
       {"1.  Apples", "a.  Apples green", "b.  Apples red", "2.  Pears", "Pears ripe",
        "3.  Plums", "c.  Plums dried", "d.  Plums fresh", "Interlude", "IV. Quinces",
        "V.  Figs"}},
      {"list-in-cell.html",
       {"Steps", "2) Mix", "3) Bake", "l flour", "l sugar", "A) Serve", "B) Store", "plain",
        "1) After the table"},
       // Cells stand side by side: their lines interleave.
       {"-   flour", "-   sugar", "2.  Mix", "3.  Bake", "A.  Serve", "B.  Store",
        "1.  After the table"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(Load(ListFixture(c.file), u"HTML"));
    EXPECT_EQ(Numbers(), c.numbers);
    const std::string html = Save(u"HTML");
    const std::string shown = formats_test::PandocPlainText(html, "html");
    size_t at = 0;
    for (const std::string& line : c.shown) {
      const size_t found = shown.find(line, at);
      EXPECT_NE(found, std::string::npos) << "missing: " << line << "\n" << shown << html;
      if (found != std::string::npos) at = found + line.size();
    }
    ASSERT_TRUE(Load(html, u"HTML"));
    EXPECT_EQ(Numbers(), c.numbers) << html;
  }
}

// The kind of a list's marks from the page's style (the style attribute,
// a rule of the style sheet by element, class or id, the list-style
// shorthand), on the list or on its items, as from the type attribute;
// our file of it shows the same marks.
TEST_F(HtmlLists, ListStyleTypeFromTheStyleSheet) {
  const struct {
    const char* html;
    std::vector<std::string> numbers;
  } cases[] = {
      {"<ol style=\"list-style-type:lower-roman\"><li>x</li><li>y</li></ol>", {"i) x", "ii) y"}},
      {"<ol style=\"list-style-type:upper-roman\" start=\"3\"><li>x</li></ol>", {"III) x"}},
      {"<style>ol.up { list-style-type: upper-alpha }</style><ol class=\"up\"><li>x</li></ol>",
       {"A) x"}},
      {"<style>ol { list-style-type: lower-alpha }</style><ol type=\"I\"><li>x</li></ol>",
       {"a) x"}},
      {"<style>#steps { list-style-type: upper-roman }</style><ol id=\"steps\"><li>x</li></ol>",
       {"I) x"}},
      {"<ol style=\"list-style: upper-alpha inside\"><li>x</li></ol>", {"A) x"}},
      {"<ul style=\"list-style-type:decimal\"><li>x</li><li>y</li></ul>", {"1) x", "2) y"}},
      {"<ol style=\"list-style-type:disc\"><li>x</li></ol>", {"l x"}},
      {"<ul style=\"list-style-type:square\"><li>x</li></ul>", {"l x"}},
      {"<ul style=\"list-style-type:circle\"><li>x</li></ul>", {"o x"}},
      {"<ol style=\"list-style-type:none\"><li>x</li></ol>", {"x"}},
      {"<style>li.r { list-style-type: lower-roman }</style>"
       "<ol><li class=\"r\">x</li><li class=\"r\">y</li></ol>",
       {"i) x", "ii) y"}},
      {"<ul><li style=\"list-style-type:upper-alpha\">x</li>"
       "<li style=\"list-style-type:upper-alpha\">y</li></ul>",
       {"A) x", "B) y"}},
  };
  // A page of its own for each case: the rules of a style sheet stay with
  // the document that read them.
  auto load = [](TZqRTFDataCollectionBase& doc, const std::string& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    return doc.LoadFromStream(stream, u"HTML", false);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    TZqRTFProps props;
    TZqRTFDataCollectionBase page(&props);
    ASSERT_TRUE(load(page, std::string("<html><body>") + c.html + "</body></html>"));
    EXPECT_EQ(NumbersOf(page), c.numbers);
    TMemoryStream out;
    ASSERT_TRUE(page.SaveToStream(out, u"HTML"));
    const std::string html = formats_test::StreamBytes(out);
    EXPECT_EQ(formats_test::HtmlLintErrors(html), "") << html;
    TZqRTFProps againProps;
    TZqRTFDataCollectionBase again(&againProps);
    ASSERT_TRUE(load(again, html));
    EXPECT_EQ(NumbersOf(again), c.numbers) << html;
  }
}

// Discs are the filled bullets and circles the hollow ones, whether the
// page's style attribute or its style sheet names them: our file of them
// names them so (the words another program knows) and reads back the same.
TEST_F(HtmlLists, DiscsAndCirclesKeepTheirMeaning) {
  const std::string page =
      "<html><head><style>ul.hollow { list-style-type: circle }</style></head><body>"
      "<ul style=\"list-style-type:disc\"><li>filled</li></ul><p>and</p>"
      "<ul style=\"list-style-type:circle\"><li>hollow</li></ul><p>and</p>"
      "<ul class=\"hollow\"><li>sheet</li></ul></body></html>";
  auto modes = [](TZqRTFDataCollectionBase& doc) {
    std::vector<std::string> out;
    TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
    body->RenumberText(nullptr);
    for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
      TZqTextStyle* style = nullptr;
      p->GetNumberText(style, false);
      if (style == nullptr) continue;
      out.push_back(Utf8Encode(p->GetText(false, false, false)) + " " +
                    std::to_string(style->AGetDef(ZqAT_NumberMode, -1)));
    }
    return out;
  };
  const std::vector<std::string> expected = {"filled 24", "hollow 19", "sheet 19"};
  ASSERT_TRUE(Load(page, u"HTML"));
  EXPECT_EQ(modes(doc), expected);
  const std::string html = Save(u"HTML");
  EXPECT_NE(html.find("list-style-type:disc;"), std::string::npos) << html;
  EXPECT_EQ(html.find("list-style-type:bullet"), std::string::npos) << html;
  EXPECT_NE(html.find("list-style-type:circle;"), std::string::npos) << html;
  ASSERT_TRUE(Load(html, u"HTML"));
  EXPECT_EQ(modes(doc), expected) << html;
}

// The lists and items of markup, with their text: every other tag, the
// attributes and line ends left out.
std::string ListSkeleton(const std::string& html) {
  std::string out;
  size_t at = html.find("<body");
  if (at == std::string::npos) at = 0;
  while (at < html.size()) {
    if (html[at] == '<') {
      const size_t end = html.find('>', at);
      if (end == std::string::npos) break;
      std::string name = html.substr(at + 1, end - at - 1);
      const size_t blank = name.find_first_of(" /\t");
      if (blank != std::string::npos && blank > 0) name = name.substr(0, blank);
      if (name == "ol" || name == "ul" || name == "li" || name == "/ol" || name == "/ul" ||
          name == "/li") {
        out += "<" + name + ">";
      }
      at = end + 1;
    } else {
      if (html[at] != '\r' && html[at] != '\n') out += html[at];
      ++at;
    }
  }
  return out;
}

// A list nested in an item of a list of another kind is written inside
// that item, and the outer list's next item after it goes on in the outer
// list.
TEST_F(HtmlLists, ListsOfAnotherKindNestInTheirItem) {
  const char* const pages[] = {
      "<ol><li>One<ul><li>dot</li><li>dot2</li></ul></li><li>Two</li></ol><p>after</p>",
      "<ul><li>One<ol><li>first</li></ol></li><li>Two</li></ul>",
      "<ol><li>One<ol type=\"a\"><li>sub<ul><li>dot</li></ul></li></ol></li><li>Two</li></ol>",
      "<ul><li>dot</li></ul><ol><li>One</li></ol>",
  };
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(Load(std::string("<html><body>") + page + "</body></html>", u"HTML"));
    const std::vector<std::string> numbers = Numbers();
    const std::string html = Save(u"HTML");
    EXPECT_EQ(ListSkeleton(html), ListSkeleton(std::string("<body>") + page)) << html;
    ASSERT_TRUE(Load(html, u"HTML"));
    EXPECT_EQ(Numbers(), numbers) << html;
  }
}

// Anchors never nest: a bookmark that holds a link, or starts inside one,
// is written as an empty anchor where it begins (before the link), and
// reads back as a bookmark beside the link.
TEST_F(HtmlLists, LinksAndBookmarksAreNotNested) {
  const std::string link = "{\\field{\\*\\fldinst HYPERLINK \"http://e.com/\"}{\\fldrslt ";
  const char* const bodies[] = {
      "{\\*\\bkmkstart A}x LINKlink}} y{\\*\\bkmkend A}",
      "LINKli{\\*\\bkmkstart A}nk}} y{\\*\\bkmkend A}",
      "{\\*\\bkmkstart A}x {\\b bold LINKlink}}} y{\\*\\bkmkend A}",
      "{\\*\\bkmkstart A}x {\\*\\bkmkstart B}y LINKlink}}{\\*\\bkmkend B} z{\\*\\bkmkend A}",
  };
  for (const char* body : bodies) {
    std::string rtf = std::string("{\\rtf1\\ansi ") + body + "\\par}";
    rtf.replace(rtf.find("LINK"), 4, link);
    SCOPED_TRACE(rtf);
    ASSERT_TRUE(Load(rtf, u"RTF"));
    const std::string text = Utf8Encode(Lines().at(0));
    const std::string html = Save(u"HTML");
    // No anchor starts while another one is open.
    int open = 0;
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
      if (html.compare(at, 3, "<a ") == 0) {
        EXPECT_EQ(open, 0) << html;
        ++open;
      } else if (html.compare(at, 4, "</a>") == 0) {
        --open;
      }
    }
    EXPECT_EQ(open, 0) << html;
    EXPECT_NE(html.find("<a name=\"A\""), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"http://e.com/\""), std::string::npos) << html;
    ASSERT_TRUE(Load(html, u"HTML"));
    EXPECT_EQ(Utf8Encode(Lines().at(0)), text) << html;
  }
}

// Empty paragraphs in cells keep their places through our file.
TEST_F(HtmlLists, EmptyParagraphsInCellsStay) {
  auto tree = [this]() {
    std::string out;
    for (const TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      int depth = 0;
      for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
      out += std::to_string(depth) + ":" +
             Utf8Encode(const_cast<TParagraph*>(p)->GetText(false, false, false)) + "|";
    }
    return out;
  };
  ASSERT_TRUE(Load(ListFixture("cells-with-empty-paragraphs.html"), u"HTML"));
  const std::string first = tree();
  const std::string html = Save(u"HTML");
  ASSERT_TRUE(Load(html, u"HTML"));
  EXPECT_EQ(tree(), first) << html;
}

// A div that begins with a paragraph element leaves no empty paragraph
// before it, as no browser shows one; an empty div makes none either.
TEST_F(HtmlLists, ABlockBeginningWithAParagraphMakesNoEmptyOne) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"<div><p>a</p></div>", {"a"}},
      {"<div></div><p>a</p>", {"a"}},
      {"<div>t<p>a</p></div>", {"t", "a"}},
      {"<div><div><p>a</p></div></div><p>b</p>", {"a", "b"}},
      {"<p>x</p><center><p>a</p></center>", {"x", "a"}},
  };
  for (const auto& [html, lines] : cases) {
    ASSERT_TRUE(Load(html, u"HTML"));
    std::vector<std::string> texts;
    for (const UnicodeString& line : Lines()) texts.push_back(Utf8Encode(line));
    EXPECT_EQ(texts, lines) << html;
  }
}

// A bookmark inside another one is no anchor nested in an anchor (which
// parsers end early): it is written as the place it starts at.
TEST_F(HtmlLists, BookmarksInsideBookmarksAreNotNested) {
  ASSERT_TRUE(Load("{\\rtf1\\ansi {\\*\\bkmkstart A}x{\\*\\bkmkstart B}y{\\*\\bkmkend B}z"
                   "{\\*\\bkmkend A}\\par}",
                   u"RTF"));
  const std::string html = Save(u"HTML");
  EXPECT_EQ(Count(html, "<a "), Count(html, "</a>")) << html;
  ASSERT_TRUE(Load(html, u"HTML"));
  EXPECT_EQ(Utf8Encode(Lines().at(0)), "xyz");
}

// Fields keep their last result where other programs see it: a page
// reference and a sequence number read from RTF show in what pandoc reads
// of our HTML, and our reader gets the reference back.
TEST_F(HtmlLists, FieldResultsStayVisible) {
  ASSERT_TRUE(Load("{\\rtf1\\ansi See page {\\field{\\*\\fldinst PAGEREF _Toc1 \\\\h}"
                   "{\\fldrslt 7}} and table {\\field{\\*\\fldinst SEQ Table \\\\* ARABIC}"
                   "{\\fldrslt 3}}.\\par}",
                   u"RTF"));
  const std::string html = Save(u"HTML");
  EXPECT_NE(formats_test::PandocPlainText(html, "html").find("See page 7 and table 3."),
            std::string::npos)
      << html;
  ASSERT_TRUE(Load(html, u"HTML"));
  std::vector<std::string> refs;
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      const TZqTextObj* obj = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
      if (obj != nullptr && obj->ObjType() == zqobjReference) {
        refs.push_back(Utf8Encode(obj->Name()) + "=" + Utf8Encode(obj->Source()));
      }
    }
  }
  EXPECT_EQ(refs, std::vector<std::string>{"_Toc1=7"});
  EXPECT_EQ(Utf8Encode(Lines().at(0)).find("7"), std::string::npos);
}

}  // namespace html_real_pages
