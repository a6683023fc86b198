// What the XML document format reader makes of each element, of character
// references and encodings, and how it refuses broken structure: with an
// error and the document as it was.
#include <gtest/gtest.h>

#include <string>

#include "tests/formats/xml_format_support.h"

namespace {

using xml_format_test::Objects;
using xml_format_test::PlainText;
using xml_format_test::PlainTexts;
using xml_format_test::XmlDocument;

// Feeds short XML strings to the loader through TryLoad, which yields "" on success and otherwise
// the error text, and then checks what arrived in the fixture's document. Checks go from the
// body's first paragraph along child and next links, and down to character attributes and inline
// objects. The document is shared by the loads within a test, so the tables of valid inputs clear
// it before each load, while the test of refused input keeps its content on purpose. The font map
// is set from outside the document and has to be reset by the test that sets it.
class XmlReader : public XmlDocument {};

TEST_F(XmlReader, WrittenParagraphReadsBack) {
  ASSERT_EQ(TryLoad("<?xml version=\"1.0\"?><body><div><text font=\"Arial\" size=\"11.00\">Hi"
                    "</text></div></body>"),
            "");
  ASSERT_EQ(PlainTexts(Body()), std::vector<std::string>{"Hi"});
  TZqCharAttr ca = CharAt(First(), 0);
  UnicodeString font;
  float size = 0;
  TZqStoredCharAttrInterface attr(&doc);
  // Only the low 24 bits of a CharAttr entry select the attributes, so the rest is masked off
  // before the lookup.
  attr.SetCharAttr(First()->CharAttr[0] & 0xFFFFFF);
  // Unset means the document's default, which is written as Arial 11.
  if (!attr.GetFontName(font) && !doc.ANSITextAttr()->GetFontName(font)) font = u"Arial";
  if (!attr.GetFontSize(size) && !doc.ANSITextAttr()->GetFontSize(size)) size = 11;
  EXPECT_EQ(font, u"Arial");
  EXPECT_FLOAT_EQ(size, 11);
  (void)ca;
}

TEST_F(XmlReader, TextAndReferences) {
  struct Case {
    const char* input;
    const char* text;
  };
  // An unknown reference stays in the text as written, while &#128512; is U+1F600 and comes back
  // as the four bytes F0 9F 98 80. In the last case C3 opens a two-byte sequence but "<" cannot
  // continue it, so the tag still counts and "c" follows the replacement character. Its expected
  // text is split in two literals because "\xBDc" would read as one hex escape.
  const Case cases[] = {
      {"<body><p>a&amp;b&#65;&unknown;c</p></body>", "a&bA&unknown;c"},
      {"<body><p>x&lt;&gt;&quot;&apos;&#x41;&#128512;</p></body>", "x<>\"'A\xF0\x9F\x98\x80"},
      // A line end in the markup is a word break, not a character.
      {"<body><p>one\r\ntwo</p></body>", "one two"},
      {"<body><p>a<br/>b</p></body>", "a\nb"},
      // UTF-8 after a byte-order mark, also beyond U+FFFF.
      {"\xEF\xBB\xBF<body><p>\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80</p></body>",
       "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"<meta content=\"text/html; charset=utf-8\"/><body><p>\xC3\xA9</p></body>", "\xC3\xA9"},
      // Without either, bytes are of the code page.
      {"<body><p>\xE9</p></body>", "\xC3\xA9"},
      // A broken sequence gives one replacement character; the byte that
      // broke it is read again.
      {"\xEF\xBB\xBF<body><p>a\xC3<b>c</b></p></body>", "a\xEF\xBF\xBD" "c"},
  };
  for (const Case& c : cases) {
    doc.Clear(true, true);
    ASSERT_EQ(TryLoad(c.input), "") << c.input;
    // Calling front() on an empty vector is undefined, so this has to stop the test rather than
    // just report.
    ASSERT_FALSE(PlainTexts(Body()).empty()) << c.input;
    EXPECT_EQ(PlainTexts(Body()).front(), c.text) << c.input;
  }
}

TEST_F(XmlReader, TextOutsideParagraphsAddsNothing) {
  ASSERT_EQ(TryLoad("<body>stray<p>kept</p>more</body>"), "");
  EXPECT_EQ(PlainTexts(Body()), std::vector<std::string>{"kept"});
}

TEST_F(XmlReader, TableRowCell) {
  ASSERT_EQ(TryLoad("<body><table><tr><td>x</td></tr></table></body>"), "");
  TParagraph* table = First();
  ASSERT_EQ(table->ParagraphType(), zqIsTable);
  TParagraph* row = table->ChildPar();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->ParagraphType(), zqIsTableRow);
  // No next paragraph here, nor after the cell below, shows that one row and one cell were made
  // without extra empty ones.
  EXPECT_EQ(row->NextPar(), nullptr);
  TParagraph* cell = row->ChildPar();
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->prop.Contains(paprIsTable));
  EXPECT_EQ(PlainText(cell), "x");
  EXPECT_EQ(cell->NextPar(), nullptr);
}

TEST_F(XmlReader, ListItemsTakeTheirNumbering) {
  ASSERT_EQ(TryLoad("<body><ol type=\"i\"><li><p>x</p></li></ol><ul><li><p>y</p></li></ul>"
                    "<p>z</p></body>"),
            "");
  ASSERT_EQ(PlainTexts(Body()), (std::vector<std::string>{"x", "y", "z"}));
  TParagraph* x = First();
  // The paragraph holds just a number; the kind of numbering is found by looking that number up
  // among the styles in props. For type="i" the style's mode must equal the one for zq_i. The
  // paragraph "z" lies outside both lists and gives -1.
  const int32_t numberStyle = ParValue(x, ZqAT_NumberStyle);
  ASSERT_GT(numberStyle, 0);
  TZqRTFNumberingStyle* style = props.NumberStyles()->FindNumberStyle(numberStyle, 0);
  ASSERT_NE(style, nullptr);
  int32_t mode = 0;
  ASSERT_TRUE(style->GetTextStyle()->AGet(ZqAT_NumberMode, mode));
  EXPECT_EQ(mode, ZqNumberStyleToMode(zq_i));
  EXPECT_GT(ParValue(x->NextPar(), ZqAT_NumberStyle), 0);
  EXPECT_EQ(ParValue(x->NextPar()->NextPar(), ZqAT_NumberStyle), -1);
}

TEST_F(XmlReader, CharacterStyles) {
  ASSERT_EQ(TryLoad("<body><p><b>x</b> y<em>z</em></p></body>"), "");
  TParagraph* par = First();
  // The positions tested below follow from this text: 0 is the bold "x", 1 the space, 2 the plain
  // "y" and 3 the italic "z".
  ASSERT_EQ(PlainText(par), "x yz");
  EXPECT_TRUE(StyleOn(par, 0, afsBold));
  EXPECT_FALSE(StyleOn(par, 1, afsBold));
  EXPECT_FALSE(StyleOn(par, 2, afsBold));
  EXPECT_TRUE(StyleOn(par, 3, afsItalic));
}

TEST_F(XmlReader, InlineObjects) {
  struct Case {
    const char* input;
    const char* objects;
    const char* text;
  };
  // Objects are listed as [type:name:source], with "o" or "c" after the type for the opening and
  // closing half of a pair. So "[2o::u][2c::u]" is a pair of type 2 without a name and with source
  // "u". A field's format lands in the source, and a field without content gets the text "field".
  const Case cases[] = {
      {"<p><a href=\"u\">x</a></p>", "[2o::u][2c::u]", "x"},
      {"<p><a name=\"m&quot;1\">x</a></p>", "[3o:m\"1:][3c:m\"1:]", "x"},
      {"<p><field guid=\"F1\"/></p>", "[1o:F1:][1c:F1:]", "field"},
      {"<p><field name=\"F &amp; 2\" format=\"\\*\">v</field></p>", "[1o:F & 2:\\*][1c:F & 2:\\*]",
       "v"},
      {"<p><span class=\"c\">s</span></p>", "[5o::][5c::]", "s"},
      {"<p><symbol name=\"S\"/><hzline name=\"h\"/></p>", "[7:SYMBOL:S][13:h:]", ""},
      // A capital end tag closes like a small one.
      {"<p><A href=\"u\">x</A>y</p>", "[2o::u][2c::u]", "xy"},
  };
  for (const Case& c : cases) {
    doc.Clear(true, true);
    ASSERT_EQ(TryLoad(std::string("<body>") + c.input + "</body>"), "") << c.input;
    EXPECT_EQ(Objects(First()), c.objects) << c.input;
    EXPECT_EQ(PlainText(First()), c.text) << c.input;
  }
}

TEST_F(XmlReader, FontIdsNeedAMapAndStayInIt) {
  EXPECT_EQ(TryLoad("<body><p><text fontid=\"0\">x</text></p></body>"), "Need FontMap!");
  TZqXMLFontMap map({u"Courier New"});
  ZqSetXMLFontMap(&map);
  // The map has one entry, so only "0" picks a font. An index past the end, a negative one and one
  // that is no number must still load, leaving the font alone.
  for (const char* id : {"0", "99999999", "-5", "x"}) {
    doc.Clear(true, true);
    EXPECT_EQ(TryLoad(std::string("<body><p><text fontid=\"") + id + "\">x</text></p></body>"),
              "")
        << id;
    UnicodeString font = u"Arial";
    TZqStoredCharAttrInterface attr(&doc);
    attr.SetCharAttr(First()->CharAttr[0] & 0xFFFFFF);
    attr.GetFontName(font);
    EXPECT_EQ(font, std::string(id) == "0" ? u"Courier New" : u"Arial") << id;
  }
  // The map is a local variable, so its pointer must be withdrawn before the test returns. An
  // ASSERT between setting and resetting could return early and leave it dangling.
  ZqSetXMLFontMap(nullptr);
}

// Broken structure raises EXMLError; the document keeps what it had.
TEST_F(XmlReader, StructureErrorsLeaveTheDocument) {
  ASSERT_EQ(TryLoad("<body><p>before</p></body>"), "");
  const std::string before = formats_test::DumpDocument(doc);
  struct Case {
    const char* input;
    const char* message;
  };
  // The document is not cleared between these cases, since the earlier content has to survive them
  // all. The last input fails only after a complete footnote has been read, so work already done
  // must not show either.
  const Case cases[] = {
      {"<body><tr><td>x</td></tr></body>", "<tr> must be in <table>"},
      {"<body><table><tr><table>", "<table> not allowed in <tr>"},
      {"<body><td>x</td></body>", "<td> must be in <tr>"},
      {"<body><p><text size=\"big\">x</text></p></body>", "'big' is not a valid floating point value"},
      {"<body><p><footnote><p>note</p></footnote><tr></p></body>", "<tr> must be in <table>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TryLoad(c.input), c.message) << c.input;
    EXPECT_EQ(formats_test::DumpDocument(doc), before) << c.input;
  }
}

TEST_F(XmlReader, DeepAndUnbalancedInputReadsItsText) {
  // The spans are nested 100000 deep and closed again, whereas the divs are still open when the
  // body ends. Handling that recursed once per level could run out of stack here.
  std::string deep = "<body><p>";
  for (int i = 0; i < 100000; ++i) deep += "<span>";
  deep += "deep";
  for (int i = 0; i < 100000; ++i) deep += "</span>";
  deep += "</p>";
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  deep += "x</body>";
  ASSERT_EQ(TryLoad(deep), "");
  EXPECT_EQ(PlainTexts(Body()).front(), "deep");
  // The result is dropped; the point is that a document read from such input can also be written.
  Save(u"XML");
  doc.Clear(true, true);
  // Unclosed and stray end tags: the text is read, the stray ends dropped.
  ASSERT_EQ(TryLoad("<body><p>a<b>b</p></i></a></field><p>c</body>"), "");
  EXPECT_EQ(PlainTexts(Body()), (std::vector<std::string>{"ab", "c"}));
  // The <b> left open in the first paragraph must not make the next one bold.
  EXPECT_FALSE(StyleOn(Body()->LastPar(), 0, afsBold));
}

TEST_F(XmlReader, TruncatedFilesReadOrFail) {
  // The saved text mixes an escaped character, a quoted attribute value and characters outside
  // ASCII, so that the cuts below fall inside different constructs.
  TParagraph* par = AddPar(u"text & more", Attr(u"Courier", 1200, ZqStyleBit(afsBold)));
  par->AppendNewObjectPair(zqobjHyperlink, u"link", 0)->SetSource(u"http://x/\"y\"");
  AddPar(u"\u4E2D\U0001F600");
  const std::string full = Save(u"XML");
  for (size_t n = 0; n < full.size(); n += 3) {
    // A fresh document per length keeps one cut from affecting the next. The props come first
    // because the document is given their address, and locals are destroyed in reverse order.
    TZqRTFProps p2;
    TZqRTFDataCollectionBase d2(&p2);
    TMemoryStream stream;
    stream.Write(full.data(), static_cast<int64_t>(n));
    stream.SetPosition(0);
    // Taken before loading, as the state a failed load must leave behind. A load that succeeds is
    // not compared with anything, since a shortened file may well hold readable text.
    const std::string dump = formats_test::DumpDocument(d2);
    try {
      d2.LoadFromStream(stream, u"XML", false);
    } catch (const Exception&) {
      // A cut attribute value may leave a size that is no number.
      EXPECT_EQ(formats_test::DumpDocument(d2), dump) << n;
    }
  }
}

}  // namespace
