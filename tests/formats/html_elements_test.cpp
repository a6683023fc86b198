// What HTML elements make of the document: lists, character formatting,
// anchors, spans, fields, text boxes, breaks and the head's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/rtl/utf.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/html_support.h"

namespace {

using html_test::HTMLDocument;

// Checks the document model that small pieces of HTML leave behind. A typical test reads markup,
// picks a paragraph by its text or position, and compares its attributes, its characters'
// attributes, its text objects or the document's variables with expected values. Objects and
// Object make the objects embedded among a paragraph's characters comparable, and NumberStyle
// follows a paragraph's numbering id to the style it stands for. Tests that read several times
// fetch their paragraphs and objects anew after each read, because the expectations concern only
// the markup read last.
class HTMLElements : public HTMLDocument {
protected:
  // The objects of a paragraph as "type" or "type<" / "type>" for the
  // opening and closing ones of a pair.
  static std::string Objects(TParagraph* par) {
    std::string out;
    // A null paragraph and a paragraph without objects both give the empty string.
    if (par == nullptr) return out;
    for (int32_t i = 0; i < par->CharCount; ++i) {
      if (!par->IsCharObject(i)) continue;
      const TZqTextObj* obj = par->GetObjectRef(i);
      if (!out.empty()) out += ' ';
      out += std::to_string(obj->ObjType());
      // An object that is neither end of a pair shows as its bare type number, so a paragraph with
      // one pair and one single object can read "1< 1> 7".
      if (obj->IsStartTag()) out += '<';
      if (obj->IsEndTag()) out += '>';
    }
    return out;
  }
  // Counts objects only, from 0, and gives null when the paragraph is null or has too few. The
  // count drops only at an object, because the test for one comes first in the condition: with
  // characters a, object, b, object and nth 1, the first object lowers nth to 0 and the second is
  // returned.
  static TZqTextObj* Object(TParagraph* par, int32_t nth) {
    for (int32_t i = 0; par != nullptr && i < par->CharCount; ++i) {
      if (par->IsCharObject(i) && nth-- == 0) return par->GetObjectRef(i);
    }
    return nullptr;
  }
  // Searches by StyleID because the paragraph stores an id and not a position in the collection.
  // An unset attribute arrives as -1 from ParValue, and the result is null when no style has that
  // id.
  TZqRTFNumberingStyle* NumberStyle(TParagraph* par) {
    const int32_t id = ParValue(par, ZqAT_NumberStyle);
    TZqRTFNumberStyleCollection* numbers = doc.RTFProps()->NumberStyles();
    for (int32_t i = 0; i < numbers->Count(); ++i) {
      if (numbers->Items(i)->StyleID() == id) return numbers->Items(i);
    }
    return nullptr;
  }
};

// Each name the reader gives an effect finds its element; the headings are
// one element; other names, names in capitals (tags keep theirs in small
// letters) and names that only begin like one are none.
TEST(HTMLElementNames, NamesFindTheirElements) {
  using E = THTMLElement;
  // Besides the known names the table holds near misses: "h0" and "h7" lie just outside the
  // headings, "tabl" and "tables" are one letter off a real name, and the last entry is a letter
  // beyond ASCII.
  const struct {
    const char16_t* name;
    E element;
  } cases[] = {
      {u"a", E::A},           {u"b", E::B},
      {u"blockquote", E::Blockquote}, {u"body", E::Body},
      {u"br", E::Br},         {u"caption", E::Caption},
      {u"center", E::Center}, {u"code", E::Code},
      {u"div", E::Div},       {u"em", E::Em},
      {u"font", E::Font},     {u"head", E::Head},
      {u"hr", E::Hr},         {u"html", E::Html},
      {u"i", E::I},           {u"img", E::Img},
      {u"input", E::Input},   {u"li", E::Li},
      {u"link", E::Link},     {u"mergefield", E::Mergefield},
      {u"meta", E::Meta},     {u"noframes", E::Noframes},
      {u"ol", E::Ol},         {u"p", E::P},
      {u"page", E::Page},     {u"pagebreak", E::Pagebreak},
      {u"pagecount", E::Pagecount}, {u"pagenr", E::Pagenr},
      {u"pageref", E::Pageref}, {u"pre", E::Pre},
      {u"s", E::S},           {u"script", E::Script},
      {u"section", E::Section}, {u"select", E::Select},
      {u"span", E::Span},     {u"strike", E::Strike},
      {u"strong", E::Strong}, {u"style", E::Style},
      {u"sub", E::Sub},       {u"sup", E::Sup},
      {u"super", E::Super},   {u"tab", E::Tab},
      {u"table", E::Table},   {u"tbody", E::Tbody},
      {u"td", E::Td},         {u"tdx", E::Tdx},
      {u"textbox", E::Textbox}, {u"textboxcode", E::Textboxcode},
      {u"textcode", E::Textcode}, {u"textobj", E::Textobj},
      {u"th", E::Th},         {u"title", E::Title},
      {u"tr", E::Tr},         {u"u", E::U},
      {u"ul", E::Ul},         {u"h1", E::Heading},
      {u"h6", E::Heading},    {u"h0", E::Other},
      {u"h7", E::Other},      {u"hh", E::Other},
      {u"TABLE", E::Other},   {u"tables", E::Other},
      {u"tabl", E::Other},    {u"", E::Other},
      {u"x-span", E::Other},  {u"textboxcodes", E::Other},
      {u"\u00e4", E::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZqHTMLElementOf(std::u16string_view(c.name)), c.element)
        << Utf8Encode(UnicodeString(c.name));
  }
  // A tag keeps the element of its name until it is named anew.
  TZqCustomHTMLTag tag(u"TD", zqXMLOpeningTag);
  // The tag was made with capitals and is still found, while the bare name "TABLE" above is not.
  EXPECT_EQ(ZqHTMLElementOf(tag), E::Td);
  tag.SetName(u"Span");
  // Renaming must drop the element found for the old name; a kept one would still answer Td here.
  EXPECT_EQ(ZqHTMLElementOf(tag), E::Span);
}

// Left indent and numbering level count different things. Every enclosing list adds 360 to the
// indent, but only ordered lists raise the level: "b" in an ol inside a ul has indent 720 and
// level 1, while "y" in an ol inside an ol has indent 720 and level 2.
TEST_F(HTMLElements, ListItemsTakeLevelIndentAndNumbering) {
  struct Case {
    const char* html;
    const char* item;
    int32_t indent;
    TZqNumberStyle kind;
    const char* after;
    int32_t level;  // -1: none
  };
  // A ul item has a bullet, no text after it and no level. An ol keeps its level and the ")" even
  // with the type "circle", and the unknown type "Q" falls back to zq_1.
  const Case cases[] = {
      {"<ul><li>a</li><ol type=\"i\"><li>b</li></ol></ul>", "b", 720, zq_i, ")", 1},
      {"<ul><li>a</li></ul>", "a", 360, zq_bullet, "", -1},
      {"<ol type=\"A\"><li>a</li></ol>", "a", 360, zq_lg_a, ")", 1},
      {"<ol><li>x</li><ol type=\"a\"><li>y</li></ol></ol>", "y", 720, zq_a, ")", 2},
      {"<ol type=\"circle\"><li>a</li></ol>", "a", 360, zq_circle, ")", 1},
      {"<ol type=\"Q\"><li>a</li></ol>", "a", 360, zq_1, ")", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    ASSERT_NE(Read(c.html), nullptr);
    TParagraph* li = Par(c.item);
    ASSERT_NE(li, nullptr) << Text();
    EXPECT_EQ(ParValue(li, ZqAT_IndentLeft), c.indent);
    // The first line hangs back by one step at any depth, so an item indented by 720 starts its
    // first line at 360.
    EXPECT_EQ(ParValue(li, ZqAT_IndentFirst), -360);
    EXPECT_EQ(ParValue(li, ZqAT_NumberLevel), c.level);
    TZqRTFNumberingStyle* style = NumberStyle(li);
    // The style is dereferenced below, so a missing one has to end the test here.
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Style(), c.kind);
    EXPECT_EQ(Utf8Encode(style->TextA()), c.after);
  }
}

TEST_F(HTMLElements, FontSizes) {
  struct Case {
    const char* size;
    int32_t hundredths;  // -1: left unset
  };
  // Bare numbers are HTML sizes from 1 to 7, so "3" gives 12 points, stored as 1200, and "0" and
  // "8" set nothing. A value with a unit is taken as points, 10 times 100 for "10pt"; zero points
  // and text that is no number leave the size unset.
  const Case cases[] = {{"3", 1200}, {"7", 3600}, {"1", 800}, {"8", -1}, {"0", -1},
                        {"10pt", 1000}, {"0pt", -1}, {"abc", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_NE(Read(std::string("<p><font size=\"") + c.size + "\">x</font></p>"), nullptr);
    TParagraph* p = Par("x");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CharValue(p, 0, ZqAT_CharFontSize), c.hundredths);
  }
}

// Each letter stands at its own index, a at 0 to h at 7, so an index names the tags around that
// letter. The inner tags add to the outer ones, and f at index 5 shows that closing them takes
// bold and italic away again.
TEST_F(HTMLElements, CharacterFormattingOnAndOff) {
  ASSERT_NE(Read("<p>a<b>b<i>c<u>d<s>e</s></u></i></b>f<sub>g</sub><sup>h</sup></p>"), nullptr);
  TParagraph* p = Par("abcdefgh");
  ASSERT_NE(p, nullptr) << Text();
  EXPECT_FALSE(StyleOn(p, 0, afsBold));
  EXPECT_TRUE(StyleOn(p, 1, afsBold));
  EXPECT_TRUE(StyleOn(p, 2, afsItalic));
  EXPECT_TRUE(StyleOn(p, 3, afsUnderline));
  EXPECT_TRUE(StyleOn(p, 4, afsStrikeOut));
  EXPECT_FALSE(StyleOn(p, 5, afsBold));
  EXPECT_FALSE(StyleOn(p, 5, afsItalic));
  EXPECT_TRUE(StyleOn(p, 6, afsSub));
  EXPECT_TRUE(StyleOn(p, 7, afsSuper));
  // The subscript ended before the superscript began, so h must carry only the latter.
  EXPECT_FALSE(StyleOn(p, 7, afsSub));
}

TEST_F(HTMLElements, FontEndTagsPopOnlyTheirOwnRecord) {
  // An enclosing end tag does not close a font a second time: the outer
  // font's colour stays for "c".
  ASSERT_NE(Read("<font color=\"red\">r<div><font size=\"7\">a</font>b</div>c</font>d"), nullptr);
  // The div splits the text into several paragraphs, so the one wanted is found by its letter
  // instead of by its whole text.
  TParagraph* c = nullptr;
  for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next()) {
    if (Utf8Encode(p->WideText()).find('c') != std::string::npos) c = p;
  }
  ASSERT_NE(c, nullptr) << Text();
  // A byte position in the UTF-8 text serves as a character index only because this text is plain
  // ASCII.
  const int32_t at = static_cast<int32_t>(Utf8Encode(c->WideText()).find('c'));
  EXPECT_NE(CharValue(c, at, ZqAT_CharColor), -1) << Text();
  // The letter d follows the outer font's own end tag, so the colour must be unset again.
  EXPECT_EQ(CharValue(c, at + 1, ZqAT_CharColor), -1);
  // A stray end tag with no font open changes nothing: the bold stays.
  ASSERT_NE(Read("<p><b>x</font>y</b></p>"), nullptr);
  EXPECT_TRUE(StyleOn(Par("xy"), 1, afsBold));
  // A flood of stray end tags keeps text and formatting.
  std::string flood = "<p><b><font color=\"blue\">a";
  // One font is open, so only one of the 5000 end tags has something to close; the others must
  // leave the bold around them alone.
  for (int i = 0; i < 5000; ++i) flood += "</font>";
  flood += "b</b></p>";
  ASSERT_NE(Read(flood), nullptr);
  EXPECT_EQ(Text(), "ab");
  EXPECT_TRUE(StyleOn(Par("ab"), 1, afsBold));
}

TEST_F(HTMLElements, AnchorsMakePairs) {
  ASSERT_NE(Read("<p><a name=\"m1\" title=\"T\">x</a> <a href=\"a%20b.html\" "
                 "title=\"Go\" target=\"_top\">y</a></p>"),
            nullptr);
  TParagraph* p = FirstPar();
  ASSERT_NE(p, nullptr);
  // An anchor with a name makes a pair of type 3, one with an href a pair of type 2. The blank
  // between them is a character and does not show here.
  EXPECT_EQ(Objects(p), "3< 3> 2< 2>");
  TZqTextObj* mark = Object(p, 0);
  EXPECT_EQ(Utf8Encode(mark->Name()), "m1");
  // The title lands in different places: in Source for a named mark, whose Name holds the anchor's
  // name, and in Name for a link, whose Source holds the address.
  EXPECT_EQ(Utf8Encode(mark->Source()), "T");
  EXPECT_EQ(mark->Tag(), Object(p, 1)->Tag());
  TZqTextObj* link = Object(p, 2);
  // The %20 in the address is decoded to a blank.
  EXPECT_EQ(Utf8Encode(link->Source()), "a b.html");
  EXPECT_EQ(Utf8Encode(link->Name()), "Go");
  EXPECT_EQ(Utf8Encode(link->GetExtraProp(u"target")), "_top");
  EXPECT_EQ(link->Tag(), Object(p, 3)->Tag());
  // Both ends of a pair share one Tag value, and two pairs in a paragraph must differ in it, or an
  // end could not be matched to its start.
  EXPECT_NE(link->Tag(), mark->Tag());
}

TEST_F(HTMLElements, SpansAreObjectsOrFormatting) {
  ASSERT_NE(Read("<p>a<span class=\"k\" style=\"color:red\">b</span>c</p>"), nullptr);
  TParagraph* p = FirstPar();
  // By default the span becomes a pair of type 5 around its text; its class is kept as the style
  // name and its style attribute as a style of the object.
  EXPECT_EQ(Objects(p), "5< 5>");
  TZqTextObj* span = Object(p, 0);
  EXPECT_EQ(Utf8Encode(span->StyleName()), "k");
  ASSERT_NE(span->Style(), nullptr);
  // Acting as font, the span colours its text instead.
  ASSERT_NE(Read("<p>a<span style=\"color:red\">b</span>c</p>", u"HTML-nospanobjects"), nullptr);
  p = Par("abc");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Objects(p), "");
  EXPECT_EQ(CharValue(p, 0, ZqAT_CharColor), -1);
  EXPECT_NE(CharValue(p, 1, ZqAT_CharColor), -1);
  // The colour holds for b alone, so it has to end with the span's end tag even though no object
  // marks that place.
  EXPECT_EQ(CharValue(p, 2, ZqAT_CharColor), -1);
  // An empty span is dropped with -ignoreemptyspan, all with -ignorespan.
  ASSERT_NE(Read("<p>a<span>b</span></p>", u"HTML-ignoreemptyspan"), nullptr);
  // Empty means without attributes: this span encloses "b" and is dropped all the same.
  EXPECT_EQ(Objects(FirstPar()), "");
  ASSERT_NE(Read("<p>a<span class=\"x\">b</span></p>", u"HTML-ignorespan"), nullptr);
  // Here the span has a class and would survive the option for empty spans, but this option drops
  // it too.
  EXPECT_EQ(Objects(FirstPar()), "");
}

TEST_F(HTMLElements, HeadTextsBecomeVariables) {
  ASSERT_NE(Read("<html><head><title>My Title</title><script language=\"VBScript\">x = 1"
                 "</script></head><body>t</body></html>"),
            nullptr);
  // Title and script text must not leak into the body, which holds only "t".
  EXPECT_EQ(Text(), "t");
  EXPECT_EQ(Utf8Encode(doc.RTFVariables()->GetString(u"Title")), "My Title");
  // The variable's name is "Script_" followed by the value of the language attribute.
  EXPECT_EQ(Utf8Encode(doc.RTFVariables()->GetString(u"Script_VBScript")), "x = 1");
}

// The title reads as a browser shows it: references resolved, the line
// breaks and runs of blanks of the source as one blank, none at the ends.
TEST_F(HTMLElements, TheTitleReadsAsShown) {
  // The source mixes the cases: a line feed and blanks at the start, CR, LF and a tab between two
  // words, two blanks before the last word and one at the end.
  ASSERT_NE(Read("<html><head><title>\n  Garden &amp;\r\n\tOrchard  &eacute;t&eacute; </title>"
                 "</head><body>t</body></html>"),
            nullptr);
  EXPECT_EQ(Text(), "t");
  EXPECT_EQ(Utf8Encode(doc.RTFVariables()->GetString(u"Title")),
            "Garden & Orchard \xC3\xA9t\xC3\xA9");
}

TEST_F(HTMLElements, MetaCharsets) {
  ASSERT_NE(Read("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                 "<p>\xC0\xC1</p>"),
            nullptr);
  // Bytes C0 and C1 are U+0410 and U+0411 in windows-1251, which are D0 90 and D0 91 in UTF-8. The
  // charset must therefore be in force before the paragraph after the meta tag is decoded.
  EXPECT_EQ(Text(), "\xD0\x90\xD0\x91");
  ASSERT_NE(Read("<meta charset=\"UTF-8\"><p>\xD0\x90</p>"), nullptr);
  EXPECT_EQ(Text(), "\xD0\x90");
  // The content attribute is enough to set the charset, without an http-equiv beside it.
  ASSERT_NE(Read("<meta content=\"text/html; charset=UTF-8\"><p>\xD0\x90</p>"), nullptr);
  EXPECT_EQ(Text(), "\xD0\x90");
  // An unknown charset leaves the code page.
  ASSERT_NE(Read("<meta content=\"charset=x-unknown\"><p>\xE9</p>"), nullptr);
  EXPECT_EQ(Text(), "\xC3\xA9");
}

TEST_F(HTMLElements, SelectDropsItsTagsButKeepsTheText) {
  ASSERT_NE(Read("<p>a <select><option>One<option selected>Two</select> b</p>"), nullptr);
  // No blank or paragraph is put between the options, so their texts run together.
  EXPECT_EQ(Text(), "a OneTwo b");
  EXPECT_EQ(Tags().find("option"), std::string::npos) << Tags();
}

TEST_F(HTMLElements, ParagraphsAndBreaks) {
  ASSERT_NE(Read("<p>a</p><p>b<br>c</p><h2>d</h2>e"), nullptr);
  // In this text "|" parts paragraphs and a line feed is a break within one. So br stays inside
  // its paragraph, while the heading and the bare text after it each get their own.
  EXPECT_EQ(Text(), "a|b\nc|d|e");
  ASSERT_NE(Read("<p>a</p><pagebreak/><p>b</p>"), nullptr);
  // A page break leaves no paragraph behind; it is a mark on the paragraph that follows.
  EXPECT_TRUE(Par("b")->prop.Contains(paprNewPage));
  EXPECT_FALSE(Par("a")->prop.Contains(paprNewPage));
  ASSERT_NE(Read("<p>a</p><hr width=\"50%\" size=\"3\"><p>b</p>"), nullptr);
  TZqTextObj* line = nullptr;
  // The rule may sit in any paragraph, so the loop takes the first object met in tree order.
  for (TParagraph* p = FirstPar(); p != nullptr && line == nullptr; p = p->Next()) {
    line = Object(p, 0);
  }
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->ObjType(), zqobjHorizontalLine);
  // Size 3 gives 60, that is 20 for each unit.
  EXPECT_EQ(line->Height(), 60);
  EXPECT_GT(line->Width(), 0);
  ASSERT_NE(Read("<p>x<tab left=\"720\" right=\"2000\">y</p>"), nullptr);
  EXPECT_EQ(Text(), "x\ty");
}

// The page of a section's style belongs to that section: the document's
// default page, the first section's, stays as it was.
TEST_F(HTMLElements, SectionStyleSetsItsOwnPage) {
  TZqRTFDataBlock* block = Read("<p>a</p><section style=\"margin-top: 2in; height: 5in\"/><p>b</p>");
  ASSERT_NE(block, nullptr);
  TParagraph* start = nullptr;
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    // The section starts at the paragraph with this mark, and that paragraph's SectionID leads to
    // the section's own properties.
    if (p->prop.Contains(paprNewSection)) start = p;
  }
  ASSERT_NE(start, nullptr);
  TZqRTFSectionProps* section = doc.GetSectionProps(start->SectionID);
  // Lengths are in twips, 1440 to the inch: 2in is 2880 and 5in is 7200.
  EXPECT_EQ(section->TopMargin(), 2880);
  EXPECT_EQ(section->PageHeight(), 7200);
  // What the style leaves out, width and left margin, equals the document's page.
  EXPECT_EQ(section->PageWidth(), doc.Header().PageWidth());
  EXPECT_EQ(section->LeftMargin(), doc.Header().LeftMargin());
  EXPECT_EQ(doc.Header().TopMargin(), 1440);
  EXPECT_EQ(doc.Header().PageHeight(), 15840);
}

TEST_F(HTMLElements, FieldsAndTextObjects) {
  // The name holds double quotes inside single ones, and both kinds are gone from the object's
  // name.
  ASSERT_NE(Read("<p><mergefield name='\"City\"'>c</mergefield> <pagenr> "
                 "<textobj name=\"T\" source=\"s\" iparam=\"5\">p=1</textobj></p>"),
            nullptr);
  TParagraph* p = FirstPar();
  // The page number and the text object are both single objects of type 7, so the checks below
  // tell them apart by name and parameters.
  EXPECT_EQ(Objects(p), "1< 1> 7 7");
  EXPECT_EQ(Utf8Encode(Object(p, 0)->Name()), "City");
  EXPECT_EQ(Object(p, 0)->Tag(), Object(p, 1)->Tag());
  EXPECT_EQ(Utf8Encode(Object(p, 2)->Name()), "PAGE");
  TZqTextObj* obj = Object(p, 3);
  EXPECT_EQ(obj->IParam(), 5);
  // The text inside a textobj element becomes the object's parameters and not text of the
  // paragraph.
  EXPECT_EQ(Utf8Encode(obj->Params()), "p=1");
}

// Character references in parameter values are decoded as a browser does;
// what is no reference stays as written.
TEST_F(HTMLElements, ParameterValuesDecodeReferences) {
  // Decoding runs once, so "&amp;amp;" gives "&amp;" and not "&". Numbers may be decimal or
  // hexadecimal with either case of x. 1114112 is 0x110000, one past the last code point, and
  // gives U+FFFD, which is EF BF BD in UTF-8.
  const struct {
    const char* written;
    const char* read;
  } cases[] = {
      {"Q&amp;A", "Q&A"},
      {"&lt;x&gt; &quot;y&quot; &#39;z&#39; &apos;", "<x> \"y\" 'z' '"},
      {"&#65;&#x42;&#X43;&eacute;", "ABC\xC3\xA9"},
      {"&amp;amp;", "&amp;"},
      {"a&b &zz; & ; &#xZZ; &#;", "a&b &zz; & ; &#xZZ; &#;"},
      {"&#1114112;", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    ASSERT_NE(Read(std::string("<p><mergefield name=\"") + c.written + "\">f</mergefield></p>"),
              nullptr);
    EXPECT_EQ(Utf8Encode(Object(FirstPar(), 0)->Name()), c.read);
  }
  ASSERT_NE(Read("<p><a href=\"a?b=1&amp;c=2\">link</a></p>"), nullptr);
  EXPECT_EQ(Utf8Encode(Object(FirstPar(), 0)->Source()), "a?b=1&c=2");
}

TEST_F(HTMLElements, TextBoxReadsIntoItsOwnBlock) {
  ASSERT_NE(Read("<p>a<textbox name=\"B1\" w=\"2000\" h=\"1000\">inside</textbox>b</p>",
                 u"HTML", 0, nullptr, false),
            nullptr);
  // The box's text must not appear in the body; between a and b there is only an object.
  EXPECT_EQ(Text(), "ab");
  TZqTextObj* box = Object(FirstPar(), 0);
  ASSERT_NE(box, nullptr);
  // In the body the box is an object of the image type, and its ObjRef must be set.
  EXPECT_EQ(box->ObjType(), zqobjImage);
  EXPECT_EQ(box->Width(), 2000);
  EXPECT_NE(box->ObjRef(), nullptr);
  bool found = false;
  for (int32_t i = 0; i < doc.Count(); ++i) {
    TZqRTFDataBlock* block = doc.GetItem(i);
    // The box's text is looked for in a block of its own, known by kind and first paragraph; a
    // block without paragraphs is passed over before its text is asked for.
    if (block->Kind() == zqIsOwnerSelected && block->_FFirstPar() != nullptr &&
        Utf8Encode(block->_FFirstPar()->WideText()) == "inside") {
      found = true;
    }
  }
  EXPECT_TRUE(found) << formats_test::DumpDocument(doc);
}

TEST_F(HTMLElements, DivLevelsPassTheirStyleOn) {
  ASSERT_NE(Read("<div align=\"right\">a</div><p>b</p>"), nullptr);
  // Alignment 2 is right and 1 is centred. The bare text in the div takes the div's alignment, and
  // the paragraph after the end tag must not.
  EXPECT_EQ(ParValue(Par("a"), ZqAT_Alignment), 2) << Text();
  EXPECT_NE(ParValue(Par("b"), ZqAT_Alignment), 2);
  ASSERT_NE(Read("<center>c</center>"), nullptr);
  EXPECT_EQ(ParValue(Par("c"), ZqAT_Alignment), 1);
}

TEST_F(HTMLElements, DivTreeNestsBlocks) {
  // The option has to be set before the read, as the reader builds nested blocks only with it.
  doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() | zqUseDIVTree);
  ASSERT_NE(Read("<div>a<div>b</div>c</div>d"), nullptr);
  TParagraph* b = Par("b");
  ASSERT_NE(b, nullptr) << Text();
  EXPECT_NE(b->ParentPar(), nullptr);
  // Deep nesting stops at the deepest level and still reads to the end.
  std::string deep;
  // None of these divs is closed, so nesting would reach 3000 levels without a limit.
  for (int i = 0; i < 3000; ++i) deep += "<div>x";
  ASSERT_NE(Read(deep), nullptr);
  int32_t depth = 0;
  for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next()) {
    int32_t d = 0;
    // Depth is the number of parents, so a paragraph at the top counts 0.
    for (TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++d;
    depth = std::max(depth, d);
  }
  EXPECT_LE(depth, TZqHTMLReader::kMaxBlockLevels + 1);
  const std::string text = Text();
  // Each div brought one x, so the count shows that no text was lost beyond the deepest level.
  EXPECT_EQ(std::count(text.begin(), text.end(), 'x'), 3000);
}

}  // namespace
