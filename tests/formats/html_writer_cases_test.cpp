// The HTML and XHTML writer on small documents: what a case builds must
// come out as markup holding (and not holding) given pieces.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source/model/ZqOTextBox.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFExtraData.h"
#include "tests/formats/html_writer_support.h"
#include "tests/model/embedded_test_support.h"

namespace {

// Builds small documents in memory, saves them with the HTML writer and searches the markup for
// pieces that must or must not be there. HtmlCases makes the helpers of HtmlDocument public and
// adds builders for numbered paragraphs, tables, text boxes and images. A table of cases pairs a
// builder lambda with a format string, store options and expected pieces, and one test runs each
// case on a document of its own. Two further tests follow nested text boxes and field names
// through the writer, the second also through the reader. Saves made through SaveHtml are linted
// as well.
class HtmlCases : public html_writer_test::HtmlDocument {
public:
  using HtmlDocument::Attr;
  using HtmlDocument::Body;
  using HtmlDocument::Par;
  // The lambdas in the case table stand outside the class, so they reach the document and its
  // properties through these public accessors.
  TZqRTFDataCollectionBase& Doc() { return doc; }
  TZqRTFProps& Props() { return props; }
  // googletest declares TestBody pure virtual; the empty body lets the tests create HtmlCases as a
  // plain local object.
  void TestBody() override {}
  std::string Save(const std::u16string& format, uint32_t options) {
    return SaveHtml(format, options);
  }
  using HtmlDocument::back;
  using HtmlDocument::BodyOf;
  using HtmlDocument::ReadBack;

  // A paragraph numbered by a style of mode, at a level.
  TParagraph* Numbered(std::u16string_view text, int32_t style, int32_t level = 0) {
    TParagraph* par = Par(text);
    par->ASet(ZqAT_NumberStyle, style);
    // Level 0 is not written as an attribute, so such a paragraph carries a number style and no
    // level of its own.
    if (level > 0) par->ASet(ZqAT_NumberLevel, level);
    return par;
  }
  // A table whose rows have the given numbers of cells, texts "rc".
  TParagraph* Grid(std::initializer_list<int> cellsPerRow) {
    // CreateTable is handed the last paragraph of the body, so an empty body gets an empty
    // paragraph first.
    if (Body()->LastPar() == nullptr) Par(u"");
    TParagraph* table = TParagraph::CreateTable(Body()->LastPar());
    int r = 0;
    // {3, 2} gives a first row a1, a2, a3 and a second row b1, b2. Rows of unequal length are
    // allowed; the colspan case depends on them.
    for (const int cells : cellsPerRow) {
      TParagraph* row = table->AppendNewRow(true);
      for (int c = 0; c < cells; ++c) {
        // The array has no terminating null, which is why the view below is given the length 2.
        // One letter and one digit name a cell, so texts stay readable up to 26 rows and 9 cells.
        const char16_t text[2] = {static_cast<char16_t>(u'a' + r), static_cast<char16_t>(u'1' + c)};
        row->AppendNewCell(true)->Insert(0, std::u16string_view(text, 2), 0);
      }
      ++r;
    }
    return table;
  }
  // A text box named name holding one paragraph of text, at the end of par.
  TParagraph* TextBox(TParagraph* par, const std::u16string& name, std::u16string_view text) {
    // The text of the box lives in a data block of its own. Block and box object get the same
    // name, the only tie made here between them, so two boxes in one document need different
    // names.
    TZqRTFDataBlock* block = doc.Append(zqIsOwnerSelected, zqraNamed, name);
    block->FirstPar()->Insert(0, text, 0);
    auto box = std::make_unique<TZqORTFTextBox>(&doc);
    box->Setobjname(name);
    TZqTextObj* obj = par->AppendNewObject(zqobjImage, 0);
    // release() ends the ownership of the unique_ptr, so the box is not deleted when this helper
    // returns and lives on behind the object's reference.
    obj->SetObjRef(box.release());
    // Answers the paragraph inside the box, not the one holding it, so a caller can put a second
    // box into the first.
    return block->FirstPar();
  }
  // Puts the picture behind the text "pic ", which gives cases that expect no image something that
  // must still be written. The picture object is answered so that a case can change it, for
  // example by setting a file name.
  TZqTextObj* Image(const std::vector<uint8_t>& bytes, const char16_t* kind) {
    TParagraph* par = Par(u"pic ");
    TZqTextObj* image = par->AppendNewObject(zqobjImage, 0);
    TMemoryStream data;
    embedded_test::Fill(data, bytes);
    // An ASSERT macro returns without a value and so cannot stand in a function that answers a
    // pointer; EXPECT records the failure and goes on.
    EXPECT_TRUE(image->LoadObjFromStream(kind, &data, &doc));
    return image;
  }
};

// One row of the case table. Pieces are looked up one by one as plain substrings, so their order
// among each other is not checked; where order matters, one piece has to span the neighbouring
// elements.
struct Case {
  const char* name;
  std::function<void(HtmlCases&)> build;
  // The format name followed by options, each written as a dash, its name and a comma. The test
  // may add one more option at the end, so the last comma is needed.
  std::u16string format;
  // Goes to the writer as its HTML store options, apart from the options inside the format string.
  uint32_t options;
  // Each of these must occur at least once in the saved markup.
  std::vector<std::string> present;
  // None of these may occur anywhere in the saved markup, the head included when one is written.
  std::vector<std::string> absent;
};

// The table is built on the first call and then kept, so references to its rows stay valid for the
// whole run.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"blank runs and a leading tab",
       [](HtmlCases& t) { t.Par(u"a  b")->Insert(0, u"\t", 0); },
       u"HTML-onlybody,",
       0,
       {"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;a &nbsp;b"},
       {"&#9;"}},
      {"xhtml no-break spaces", [](HtmlCases& t) { t.Par(u"a   b"); }, u"XHTML", 0,
       {"a &#160;&#160;b"}, {"&nbsp;"}},
      {"line break", [](HtmlCases& t) { t.Par(u"a\nb\r"); }, u"HTML", 0, {"a<br/>b</div>"}, {}},
      {"soft hyphen in html",
       [](HtmlCases& t) {
         TParagraph* p = t.Par(u"ab");
         // The flag sits on the second character and the hyphen comes out before it: "ab" becomes
         // a&shy;b. The OR keeps the other attribute bits of that character.
         p->CharAttr.Set(1, p->CharAttr[1] | (ZqCharFlagHyphen));
       },
       u"HTML", 0, {"a&shy;b"}, {}},
      {"soft hyphen in xhtml",
       [](HtmlCases& t) {
         TParagraph* p = t.Par(u"ab");
         // The same flag as in the HTML case, but XHTML output shows a plain "-" in place of the
         // named entity.
         p->CharAttr.Set(1, p->CharAttr[1] | (ZqCharFlagHyphen));
       },
       u"XHTML", 0, {"a-b"}, {"&shy;"}},
      {"empty paragraph between two",
       [](HtmlCases& t) {
         t.Par(u"one");
         t.Par(u"");
         t.Par(u"two");
         // Two empty paragraphs behave differently: the one between "one" and "two" is written
         // with a no-break space, while this one at the end of the document stays an empty div.
         t.Par(u"");
       },
       u"HTML", 0, {"one", "<div>&nbsp;</div>\r\n<div>two</div>\r\n<div></div>"}, {}},
      {"uniform borders",
       [](HtmlCases& t) {
         TParagraph* table = t.Grid({2, 2});
         // Rows are the children of the table and cells the children of a row, each chained by
         // NextPar. With the same flags on all four cells, one border attribute on the table
         // replaces the styles of the cells.
         for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
           for (TParagraph* c = r->ChildPar(); c; c = c->NextPar()) c->ASet(ZqAT_BorderFlags, 15);
       },
       u"HTML", 0, {" border=1 ", "<td>a1</td>"}, {"border-left", "border-style", "border-width"}},
      {"uniform borders in xhtml are quoted",
       [](HtmlCases& t) {
         TParagraph* table = t.Grid({2});
         for (TParagraph* c = table->ChildPar()->ChildPar(); c; c = c->NextPar())
           c->ASet(ZqAT_BorderFlags, 15);
       },
       u"XHTML", 0, {" border=\"1\""}, {"border=1", "cellpadding"}},
      {"mixed borders",
       [](HtmlCases& t) {
         TParagraph* table = t.Grid({2, 2});
         for (TParagraph* r = table->ChildPar(); r; r = r->NextPar())
           for (TParagraph* c = r->ChildPar(); c; c = c->NextPar()) c->ASet(ZqAT_BorderFlags, 15);
         // One cell that differs is enough: a1 keeps only its left border, the other three cells
         // keep 15, so the table attribute goes away and borders are written as styles.
         table->ChildPar()->ChildPar()->ASet(ZqAT_BorderFlags, 1);
       },
       u"HTML", 0, {"border-left-style:solid;", "border-style:solid;"}, {" border=1", " border=0"}},
      {"colspan fills a short row",
       [](HtmlCases& t) { t.Grid({3, 2}); },
       u"HTML", 0, {"<td colspan=\"2\">b2</td>"}, {"colspan=\"2\">a"}},
      {"row span keeps the columns of the rows below",
       [](HtmlCases& t) {
         TParagraph* table = t.Grid({3, 3});
         // This is b1, the cell right under a1. Marked as merged upwards and emptied, it is not
         // written; a1 gets rowspan 2 and the second row holds only b2 and b3.
         TParagraph* below = table->ChildPar()->NextPar()->ChildPar();
         below->SetWideText(u"");
         below->prop.Include(paprRowMerge);
         table->ChildPar()->ChildPar()->prop.Include(paprRowMergeFirst);
       },
       u"HTML", 0, {"<td rowspan=\"2\">a1</td>", "<td>b2</td>\r\n<td>b3</td>"}, {"colspan"}},
      {"a merged cell with text keeps it",
       [](HtmlCases& t) {
         TParagraph* table = t.Grid({3});
         TParagraph* first = table->ChildPar()->ChildPar();
         first->prop.Include(paprColMergeFirst);
         // The merge marks alone do not join cells: a2 still has its text, so three separate cells
         // are written and nothing is lost.
         first->NextPar()->prop.Include(paprColMerge);
       },
       u"HTML", 0, {"<td>a1</td>\r\n<td>a2</td>\r\n<td>a3</td>"}, {"colspan"}},
      {"a merged cell without text is spanned",
       [](HtmlCases& t) {
         TParagraph* table = t.Grid({3});
         TParagraph* first = table->ChildPar()->ChildPar();
         first->prop.Include(paprColMergeFirst);
         first->NextPar()->prop.Include(paprColMerge);
         // The only difference from the case before: with a2 empty, the merge takes effect and a1
         // spans two columns.
         first->NextPar()->SetWideText(u"");
       },
       u"HTML", 0, {"<td colspan=\"2\">a1</td>\r\n<td>a3</td>"}, {"a2"}},
      {"style names as classes and elements",
       [](HtmlCases& t) {
         TZqRTFStyleCollection* styles = t.Props().ParStyles();
         // A plain name becomes a class on a div, with the blank turned into an underscore. A name
         // of the form element.class, as in the next line, chooses the element too, so the
         // paragraph is written as an h2 with class title.
         styles->AddStyle(u"Heading 1", ZqStyleUsedByAll)->ASet(ZqAT_SpaceBefore, 240);
         styles->AddStyle(u"h2.title", ZqStyleUsedByAll)->ASet(ZqAT_Alignment, 1);
         t.Par(u"head")->ASetBaseStyle(styles->GetID(u"Heading 1"));
         t.Par(u"sub")->ASetBaseStyle(styles->GetID(u"h2.title"));
       },
       u"HTML", 0,
       {"<div class=\"Heading_1\"", ">head</div>", "<h2 class=\"title\"", ">sub</h2>",
        ".Heading_1{", "h2.title{"},
       {"<h2.title"}},
      {"nested lists close the inner list when the level goes back",
       [](HtmlCases& t) {
         TZqNumberGroupItems items{};
         t.Props().NumberStyles()->NewOutlineGroup({}, items, 0);
         // The three paragraphs share the number of the first group item; the level alone moves
         // them between outer and inner list.
         const int32_t group = items[0]->Number();
         t.Numbered(u"one", group, 1);
         t.Numbered(u"deeper", group, 2);
         // Going from level 2 back to 1 must close the item "deeper", the inner list and the item
         // "one" around it, in that order, before the item "two" opens.
         t.Numbered(u"two", group, 1);
         t.Par(u"after");
       },
       u"HTML-onlybody,", 0, {"</li>\r\n</ol></li>\r\n<li"}, {}},
      {"plain list types",
       [](HtmlCases& t) {
         const int32_t decimal = t.Props().NumberStyles()->AddNumberStyle(
             zq_1, u"", u".", u"", 360, 0, false, 0, 0);
         // A second style of another kind directly after the first: the ordered list has to end
         // before the bullet list begins, and the option keeps the type out of both tags.
         const int32_t bullet = t.Props().NumberStyles()->AddNumberStyle(
             zq_bullet, u"\u2022", u"", u"Symbol", 360, 0, false, 0, 0);
         t.Numbered(u"n", decimal);
         t.Numbered(u"b", bullet);
       },
       u"HTML-dontwritelisttype,", 0, {"<ol>\r\n<li", "</ol><ul>\r\n<li", "</ul>\r\n"},
       {"type=", "list-style"}},
      {"png data uri",
       [](HtmlCases& t) { t.Image(embedded_test::PngBytes(), u"PNG"); },
       u"HTML", 0, {"<img border=\"0\" style=\"width:", " src=\"data:image/png;base64,\r\niVBOR"}, {}},
      {"dontembedimages leaves the png out",
       [](HtmlCases& t) { t.Image(embedded_test::PngBytes(), u"PNG"); },
       u"HTML-dontembedimages,", 0, {"pic "}, {"<img"}},
      {"bmp without a file name is left out",
       [](HtmlCases& t) { t.Image(embedded_test::BmpBytes(), u"BMP"); }, u"HTML", 0, {"pic "},
       {"<img"}},
      {"an image with a file name is linked",
       [](HtmlCases& t) {
         // A file name turns the picture into a link, so its bytes are not embedded. The quote in
         // the name checks that the attribute value is escaped.
         t.Image(embedded_test::PngBytes(), u"PNG")->ObjRef()->SetFileName(u"a\"b.png");
       },
       u"HTML-prependcid,", 0, {"<img src=\"cid:a&quot;b.png\" border=\"0\""}, {"base64"}},
      {"bold then bold italic",
       [](HtmlCases& t) {
         // The mask tells which style bits a run sets and ON gives their values: 1 is bold, 3 is
         // bold and italic.
         TParagraph* p = t.Par(u"x", t.Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
         // Bold goes on from x to y, so its tag stays open and only the italic tag is added inside
         // it.
         p->Insert(1, u"y", t.Attr({{ZqAT_CharStyleMask, 3}, {ZqAT_CharStyleON, 3}}));
       },
       u"HTML-dontwritefontparams,", 0, {"<b>x<i>y</i></b>"}, {"<b>x</b>"}},
      {"a style tag that closes under a newer one reopens it",
       [](HtmlCases& t) {
         TParagraph* p = t.Par(u"x", t.Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
         p->Insert(1, u"y", t.Attr({{ZqAT_CharStyleMask, 3}, {ZqAT_CharStyleON, 3}}));
         // Only bold ends before z, but its tag lies outside the italic one. Both are closed to
         // keep the nesting, then italic is opened again.
         p->Insert(2, u"z", t.Attr({{ZqAT_CharStyleMask, 2}, {ZqAT_CharStyleON, 2}}));
       },
       u"HTML", 0, {"<b>x<i>y</i></b><i>z</i></div>"}, {}},
      {"bold then bold italic in strict xhtml",
       [](HtmlCases& t) {
         TParagraph* p = t.Par(u"x", t.Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
         // The same runs as in the earlier case, but with the strict option each run closes all of
         // its tags and the next one opens its own.
         p->Insert(1, u"y", t.Attr({{ZqAT_CharStyleMask, 3}, {ZqAT_CharStyleON, 3}}));
       },
       u"HTML-dontwritefontparams,", soStrictXHTML, {"<b>x</b><i><b>y</b></i>"}, {}},
      {"title and parameters are html text",
       [](HtmlCases& t) {
         t.Doc().RTFVariables()->AddString(u"Title", u"a<b&\"c\"", false);
         TParagraph* p = t.Par(u"text");
         p->SetName(u"par\"name");
         TZqTextObj* mark = p->AppendNewObjectPair(zqobjBookmark, u"m", 0);
         mark->SetName(u"mark\"<x>");
         mark->SetSource(u"src&\"");
         // Name and source are escaped with references, but in a class name the quote becomes an
         // underscore: cl"s gives cl_s.
         mark->SetStyleName(u"cl\"s");
       },
       u"HTML", 0,
       {"<title>a&lt;b&amp;&quot;c&quot;</title>", "name=\"par&quot;name\"",
        "<a name=\"mark&quot;&lt;x&gt;\" title=\"src&amp;&quot;\" class=\"cl_s\">m</a>"},
       {"mark\"<"}},
      {"a link target and a field keep their quotes",
       [](HtmlCases& t) {
         TParagraph* p = t.Par(u"see ");
         TZqTextObj* link = p->AppendNewObjectPair(zqobjHyperlink, u"here", 0);
         // The quotes are part of the source string. They do not appear inside href, while the
         // ampersand between the parameters is written as a reference.
         link->SetSource(u"\"http://x/?a=1&b=2\"");
         TZqTextObj* field = p->AppendNewObjectPair(zqobjMergeField, u"f", 0);
         field->SetName(u"F\"1");
         field->SetSource(u"\\* MERGEFORMAT");
       },
       u"XHTML", 0,
       {"<a href=\"http://x/?a=1&amp;b=2\">here</a>", "<mergefield name=\"F&quot;1\" command="},
       {}},
      {"unicode character objects are hexadecimal references",
       [](HtmlCases& t) {
         TParagraph* p = t.Par(u"smile ");
         TZqTextObj* c = p->AppendNewObject(zqobjTextObject, 0);
         c->SetName(u"UNICODEC");
         // The character code travels in the object's CParam, not as text, and is written as a
         // hexadecimal reference.
         c->SetCParam(0x263A);
       },
       u"HTML", 0, {"smile &#x263A;"}, {"&#$"}},
      {"single objects",
       [](HtmlCases& t) {
         TParagraph* p = t.Par(u"x");
         p->AppendNewObject(zqobjHorizontalLine, 0);
         TZqTextObj* note = p->AppendNewObject(zqobjFootnote, 0);
         note->SetName(u"n\"1");
         TZqTextObj* code = p->AppendNewObject(zqobjTextObject, 0);
         code->SetName(u"HTMLCODE");
         // Source of this object goes into the page unescaped, unlike the source a&b of the PAGE
         // object below.
         code->SetSource(u"<em>raw</em>");
         TZqTextObj* dash = p->AppendNewObject(zqobjTextObject, 0);
         dash->SetName(u"UNICODEC");
         // Code 0x2013 comes out as a plain "-", not as a hexadecimal reference like 0x263A in the
         // case above.
         dash->SetCParam(0x2013);
         TZqTextObj* own = p->AppendNewObject(zqobjTextObject, 0);
         // A name without a special form is kept as a textobj element: source and number become
         // attributes, and the parameters become its escaped content.
         own->SetName(u"PAGE");
         own->SetSource(u"a&b");
         own->SetIParam(3);
         own->SetParams(u"<p>");
       },
       u"HTML", 0,
       {"x<hr/><footnote><sup><a name=\"#FNN_n&quot;1\" href=\"#FNT_n&quot;1\">1</a></sup>"
        "</footnote><em>raw</em>-<textobj name=\"PAGE\" source=\"a&amp;b\" iparam=\"3\">"
        "&lt;p&gt;</textobj>"},
       {}},
      {"xhtml writes only xml's own entities",
       [](HtmlCases& t) { t.Par(u"\u00A3 \u00A0 <&>"); }, u"XHTML", 0,
       {"&#163; &#160; &lt;&amp;&gt;", "<!DOCTYPE html>\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\">",
        "<meta charset=\"utf-8\"/>", "<title></title>"},
       {"&pound;", "&nbsp;"}},
      {"html keeps its named entities", [](HtmlCases& t) { t.Par(u"\u00A3"); }, u"HTML", 0,
       {"&pound;"}, {}},
      {"a character beyond the basic plane is one reference",
       [](HtmlCases& t) { t.Par(u"x\U0001F600y"); }, u"HTML", 0, {"x&#128512;y"},
       {"&#55357;", "&#56832;"}},
      {"the same in xhtml", [](HtmlCases& t) { t.Par(u"x\U0001F600y"); }, u"XHTML", 0,
       {"x&#128512;y"}, {"&#55357;"}},
      {"xhtml drops controls xml forbids", [](HtmlCases& t) { t.Par(u"a\u0001b\uFFFFc"); },
       u"XHTML", 0, {"abc"}, {"&#1;", "&#65535;"}},
      // A reference to a control character is an error for HTML parsers.
      {"html drops controls markup forbids", [](HtmlCases& t) { t.Par(u"a\u0001b\uFFFFc"); },
       u"HTML", 0, {"abc"}, {"&#1;", "&#65535;"}},
      {"a numbered cell opens a list of its own",
       [](HtmlCases& t) {
         const int32_t decimal = t.Props().NumberStyles()->AddNumberStyle(
             zq_1, u"", u".", u"", 360, 0, false, 0, 0);
         TParagraph* table = t.Grid({2});
         // A cell is itself a paragraph and can carry a number style; its list must open and close
         // inside the td.
         table->ChildPar()->ChildPar()->ASet(ZqAT_NumberStyle, decimal);
       },
       u"HTML", 0, {"><ol type=\"1\"><li>a1</li></ol></td>"}, {}},
      {"writenumbers puts the number text first",
       [](HtmlCases& t) {
         const int32_t decimal = t.Props().NumberStyles()->AddNumberStyle(
             zq_1, u"", u".", u"", 360, 0, false, 0, 0);
         // With this option the number is ordinary text followed by a tab, and the paragraph is a
         // div, not a list item.
         t.Numbered(u"item", decimal);
       },
       u"HTML-writenumbers,", 0, {".&#9;item</div>"}, {"<ol", "<li"}},
      {"only the body", [](HtmlCases& t) { t.Par(u"x"); }, u"HTML", soOnlyHTMLBody, {"<div>x</div>"},
       {"<head>", "<body", "</body>"}},
      {"a link reopens the run after it",
       [](HtmlCases& t) {
         TParagraph* p = t.Par(u"a ", t.Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
         TZqTextObj* link = p->AppendNewObjectPair(zqobjHyperlink, u"l", 0);
         link->SetSource(u"x");
         // CharCount is the position behind the end of the link. The bold tag closes before the
         // link, which has no bold, and opens again for this run, with no empty span left between
         // them.
         p->Insert(p->CharCount, u" b", t.Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
       },
       u"XHTML", 0, {"<b>a </b><a href=\"x\">l</a><b> b</b></div>"}, {"<span></span>"}},
      {"span output and font tags",
       [](HtmlCases& t) {
         // Sizes are in hundredths of a point: 1400 is 14 points, which the font tag writes as
         // size 4 and the next case as 14.00pt.
         t.Par(u"big", t.Attr({{ZqAT_CharFontSize, 1400},
                               {ZqAT_CharFont, t.Props().AddFontName(u"Courier New")}}));
       },
       u"HTML-writefont,", 0, {"<font face=\"Courier New\" size=\"4\">big</font>"}, {"<span"}},
      {"span output", [](HtmlCases& t) {
         // No font is set on the run, yet the option makes the writer name one, Arial.
         t.Par(u"big", t.Attr({{ZqAT_CharFontSize, 1400}}));
       },
       u"HTML-writeallfontnames,", 0, {"<span style=\"font-family:&#39;Arial&#39;;font-size:14.00pt;\">big</span>"},
       {"<font"}},
      {"usedefaultfont with basefont", [](HtmlCases& t) { t.Par(u"x"); },
       u"HTML-usedefaultfont,-writebasefont,", 0,
       {"<basefont style=\"font-family:&#39;Arial&#39;;font-size:11.00pt;\"/>"}, {}},
      {"pageinfo margins", [](HtmlCases& t) { t.Par(u"x"); }, u"HTML-pageinfo,", 0,
       {"<body style=\"margin-left:"}, {}},
  };
  return cases;
}

TEST(HtmlWriterCases, EachCaseWritesItsPieces) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A new document for each case keeps styles, fonts and variables of one case out of the next.
    HtmlCases t;
    c.build(t);
    // Run tags stay out of the way unless a case is about fonts.
    std::u16string format = c.format;
    // "HTML" becomes "HTML-dontwritefontparams,", while "HTML-writefont," stays as it is. The test
    // is a plain substring search, so a format with "font" in any option is left alone and has to
    // name all its font options itself.
    if (format.find(u"font") == std::u16string::npos) format += u"-dontwritefontparams,";
    const std::string html = t.Save(format, c.options);
    for (const std::string& piece : c.present) {
      EXPECT_NE(html.find(piece), std::string::npos) << "missing: " << piece << "\n" << html;
    }
    // EXPECT is used for the pieces, so one run reports all wrong pieces of a case and still goes
    // on to the other cases.
    for (const std::string& piece : c.absent) {
      EXPECT_EQ(html.find(piece), std::string::npos) << "unexpected: " << piece << "\n" << html;
    }
  }
}

// A text box inside a text box: each box's text comes out once, inside its
// box, and the text around both goes on after them; a selection that ends
// behind the box stays a selection.
TEST(HtmlWriterCases, NestedTextBoxesKeepTheWalkAroundThem) {
  HtmlCases t;
  t.Par(u"before");
  TParagraph* holder = t.Par(u"holder ");
  // The box names are in capitals and the search is case-sensitive, so a name written as an
  // attribute is not mistaken for the text of its box.
  TParagraph* outer = t.TextBox(holder, u"OUTER", u"outer ");
  t.TextBox(outer, u"INNER", u"inner");
  // Inserted behind the box object, so the paragraph has text on both sides of it and the writer
  // must return to it after the box.
  holder->Insert(holder->CharCount, u" tail", 0);
  t.Par(u"after");
  t.Par(u"last");
  for (const char16_t* format : {u"HTML", u"XHTML"}) {
    SCOPED_TRACE(Utf8Encode(format));
    const std::string html = t.Save(format, 0);
    // Each search starts where the previous word was found, which checks the order of the words as
    // well as their presence.
    size_t at = 0;
    for (const char* word : {"before", "holder", "outer", "inner", "tail", "after", "last"}) {
      const size_t found = html.find(word, at);
      ASSERT_NE(found, std::string::npos) << word << "\n" << html;
      EXPECT_EQ(html.find(word, found + 1), std::string::npos) << word << " twice\n" << html;
      at = found;
    }
  }
  // From "holder" to the end of "after": "last" stays out.
  TZqHTMLWriter writer(&t.Doc());
  writer.SetOptions(u"HTML");
  TMemoryStream stream;
  TParagraph* after = holder->NextPar();
  // The end comes before the start in these arguments: position and paragraph of the end are
  // after->CharCount and after, those of the start 0 and holder. Elsewhere two zeros and two nulls
  // stand for the whole block.
  ASSERT_TRUE(writer.WriteText(stream, t.Body(), after->CharCount, 0, after, holder));
  const std::string part = formats_test::StreamBytes(stream);
  EXPECT_NE(part.find("after"), std::string::npos) << part;
  EXPECT_EQ(part.find("last"), std::string::npos) << part;
  EXPECT_EQ(part.find("before"), std::string::npos) << part;
}

// The name of the first merge field of a block; "(none)" without one.
std::u16string MergeFieldName(TZqRTFDataBlock* block) {
  // The block must not be null; the caller asserts that before asking.
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      // Whether the position holds an object is checked first, so plain characters are never asked
      // for an object reference.
      if (p->IsCharObject(i) && p->GetObjectRef(i)->ObjType() == zqobjMergeField) {
        return p->GetObjectRef(i)->Name();
      }
    }
  }
  return u"(none)";
}

// A field name with markup characters is written with references and read
// back as it was, however often the page is saved and read again.
TEST(HtmlWriterCases, FieldNamesKeepMarkupCharactersAcrossSaves) {
  // The last part already looks like a reference. It must be written as &amp;amp; and read back as
  // &amp;, which fails if either side escapes or decodes once too often or too rarely.
  const std::u16string name = u"Q&A <x> \"y\" 'z' &amp;";
  HtmlCases t;
  TParagraph* p = t.Par(u"see ");
  p->AppendNewObjectPair(zqobjMergeField, u"f", 0)->SetName(name);
  for (const char16_t* format : {u"HTML", u"XHTML"}) {
    SCOPED_TRACE(Utf8Encode(format));
    std::string html = t.Save(format, 0);
    EXPECT_NE(html.find("name=\"Q&amp;A &lt;x&gt; &quot;y&quot; &#39;z&#39; &amp;amp;\""),
              std::string::npos)
        << html;
    // The second round reads what the first one wrote, so an error that adds up with each save
    // shows here.
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      // ReadBack replaces the second document, so body is valid only until the next call; the
      // markup itself is kept in a string.
      TZqRTFDataBlock* body = t.ReadBack(html);
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(Utf8Encode(MergeFieldName(body)), Utf8Encode(name));
      // Writes the document just read, not the original one, which is why Save cannot be used
      // here.
      TZqHTMLWriter writer(&t.back->doc);
      writer.SetOptions(format);
      TMemoryStream stream;
      ASSERT_TRUE(writer.WriteText(stream, body, 0, 0, nullptr, nullptr));
      html = formats_test::StreamBytes(stream);
    }
  }
}

}  // namespace
