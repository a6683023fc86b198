// What the XML document format writer puts out for each kind of content,
// with and without its options, and that saving leaves the document alone.
#include <gtest/gtest.h>

#include <string>

#include "tests/formats/xml_format_support.h"
#include "tests/model/embedded_test_support.h"

namespace {

using xml_format_test::XmlDocument;

// These tests build a small document with the fixture's helpers, save it under a format string and
// compare the bytes the writer returns. AddPar supplies paragraphs, Attr turns font, size and
// style bits into an attribute index, and Inner cuts away the declaration and the body element
// where only the content matters. Options follow the format name, each with its own minus sign and
// separated by commas. Several tests save the same document repeatedly, so a save must not disturb
// what the next one sees. The last two also load XML, to check that written objects survive the
// way back.
class XmlWriter : public XmlDocument {};

TEST_F(XmlWriter, PlainParagraphWithOptions) {
  AddPar(u"Hi", Attr(u"Arial", 1100));
  // The whole output is compared here, without Inner, so the declaration and the body element are
  // covered too. The size 1100 is in hundredths of a point and comes out as "11.00".
  EXPECT_EQ(Save(u"XML"),
            "<?xml version=\"1.0\"?><body><div><text font=\"Arial\" size=\"11.00\">Hi</text>"
            "</div></body>");
  // Ignoring fonts removes the size along with the font name, but the text element itself stays,
  // because only notexttag drops it.
  EXPECT_EQ(Save(u"XML-useptag,-ignorefonts"),
            "<?xml version=\"1.0\"?><body><p><text>Hi</text></p></body>");
  EXPECT_EQ(Save(u"XML-onlybody"), "<div><text font=\"Arial\" size=\"11.00\">Hi</text></div>");
}

TEST_F(XmlWriter, StyleTagsAloneWithoutTextTag) {
  // The empty font and the zero size make Attr skip both settings, so the style bit alone decides
  // which tags appear.
  AddPar(u"Hi", Attr(u"", 0, ZqStyleBit(afsBold)));
  EXPECT_EQ(Inner(Save(u"XML-notexttag")), "<div><strong>Hi</strong></div>");
  // Double strike-out has no tag of its own; italic and underline do.
  TParagraph* par = First();
  // Inserting at CharCount puts the new run behind the bold one. The runs differ in style, so
  // strong has to close before em opens.
  par->Insert(par->CharCount, u"x",
              Attr(u"", 0, ZqStyleBit(afsDoubleStrikeOut) | ZqStyleBit(afsItalic)));
  EXPECT_EQ(Inner(Save(u"XML-notexttag")), "<div><strong>Hi</strong><em>x</em></div>");
}

TEST_F(XmlWriter, ParagraphElementsFromStyleNames) {
  struct Case {
    const char16_t* style;
    const char* expected;
  };
  // The part before the dot becomes the element when it names a heading or a paragraph, in either
  // case of letters, and the rest becomes the class: "P.lead" gives p with class "lead". A name
  // such as "intro" keeps the div and is the class as a whole, while "H3" leaves nothing for a
  // class.
  const Case cases[] = {
      {u"h2.note", "<h2 class=\"note\">x</h2>"},
      {u"intro", "<div class=\"intro\">x</div>"},
      {u"H3", "<h3>x</h3>"},
      {u"P.lead", "<p class=\"lead\">x</p>"},
      {u"say \"<hi>\"", "<div class=\"say &quot;&lt;hi&gt;&quot;\">x</div>"},
  };
  // One paragraph serves all cases; each SetStyle replaces the base style of the case before.
  TParagraph* par = AddPar(u"x");
  for (const Case& c : cases) {
    SetStyle(par, c.style);
    EXPECT_EQ(Inner(Save(u"XML-notexttag")), c.expected) << Utf8Encode(c.style);
  }
}

TEST_F(XmlWriter, CharactersAndReferences) {
  struct Case {
    std::u16string text;
    const char* format;
    std::string expected;
  };
  // Quotes stay as they are in text, unlike in attribute values, where a double quote would end
  // the value. U+1F600 is held as two UTF-16 units that must be joined before the number 128512
  // can be written.
  const Case cases[] = {
      {u"a\nb", "XML-notexttag", "a<br/>b"},
      {u"a\u00A0b", "XML-notexttag", "a&#160;b"},
      {u"<&>\"'", "XML-notexttag", "&lt;&amp;&gt;\"'"},
      // One reference for a character beyond U+FFFF, never two halves.
      {u"\U0001F600", "XML-notexttag", "&#128512;"},
      {u"\u00A3\u20AC", "XML-notexttag", "&#163;&#8364;"},
      // Controls XML does not allow are dropped.
      {u"a\u0001\u001Fb\uFFFE", "XML-notexttag", "ab"},
      {u"a\tb", "XML-notexttag", "a\tb"},
  };
  TParagraph* par = AddPar(u"");
  for (const Case& c : cases) {
    par->SetWideText(c.text);
    EXPECT_EQ(Inner(Save(Utf8Decode(c.format))), "<div>" + c.expected + "</div>")
        << Utf8Encode(c.text);
  }
}

TEST_F(XmlWriter, UnicodeOptionWritesSixteenBitUnits) {
  AddPar(u"a\u00A0\u4E2D\U0001F600");
  const std::string out = Save(u"XML-unicode,-notexttag,-onlybody");
  std::u16string units;
  // The output is bytes with the low one first, so 2D 4E becomes U+4E2D. The casts to uint8_t keep
  // a byte such as A0 from being sign-extended and filling the high bits, and the test on i + 1
  // stops before an unpaired last byte.
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<uint8_t>(out[i]) |
                                          (static_cast<uint8_t>(out[i + 1]) << 8)));
  }
  // Characters that the byte output writes as numeric references stand here as themselves, and no
  // byte order mark precedes the div.
  EXPECT_EQ(units, u"<div>a\u00A0\u4E2D\U0001F600</div>");
}

TEST_F(XmlWriter, LinkAcrossParagraphsIsClosedAndReopened) {
  TParagraph* p1 = AddPar(u"one ");
  // The two flags tell the halves of a pair apart: the opening half passes false second, the
  // closing half true.
  TZqTextObj* open = p1->AppendNewObject(zqobjHyperlink, true, false, 0);
  open->SetSource(u"http://x/?a=1&b=\"2\"");
  open->NewTag();
  p1->Insert(p1->CharCount, u"link", 0);
  TParagraph* p2 = AddPar(u"more");
  TZqTextObj* close = p2->AppendNewObject(zqobjHyperlink, true, true, 0);
  // The closing half takes over the tag that NewTag gave the opening one; this ties the halves
  // together across the two paragraphs.
  close->SetTag(open->Tag());
  p2->Insert(p2->CharCount, u" after", 0);
  // A link left open at the end of the first div would overlap the second one. The writer
  // therefore closes it there and opens it again with the same address.
  EXPECT_EQ(Inner(Save(u"XML-notexttag")),
            "<div>one <a href=\"http://x/?a=1&amp;b=&quot;2&quot;\">link</a></div>"
            "<div><a href=\"http://x/?a=1&amp;b=&quot;2&quot;\">more</a> after</div>");
}

TEST_F(XmlWriter, ListsOpenAndCloseWithTheirStyles) {
  TZqRTFNumberStyleCollection* numbers = props.NumberStyles();
  const int32_t arabic = numbers->AddNumberStyle(zq_1, u"", u".", u"", 360, 0, false, 0, 0);
  const int32_t bullet = numbers->AddNumberStyle(zq_bullet, u"\u2022", u"", u"Symbol", 360, 0,
                                                 false, 0, 0);
  for (const char16_t* text : {u"a", u"b"}) AddPar(text)->ASet(ZqAT_NumberStyle, arabic);
  AddPar(u"c")->ASet(ZqAT_NumberStyle, bullet);
  // Neighbours with the same number style share one list; the change to the bullet style after "b"
  // closes ol and opens ul.
  EXPECT_EQ(Inner(Save(u"XML-notexttag")),
            "<ol>\r\n<li><div>a</div></li><li><div>b</div></li></ol>\r\n"
            "<ul>\r\n<li><div>c</div></li></ul>\r\n");
  // With writelisttype the list carries its type, and the line breaks after the opening tags and
  // between the two lists disappear. Only the one after the last list remains.
  EXPECT_EQ(Inner(Save(u"XML-notexttag,-writelisttype")),
            "<ol type=\"1\"><li><div>a</div></li><li><div>b</div></li></ol>"
            "<ul style=\"list-style-type:bullet;\"><li><div>c</div></li></ul>\r\n");
}

TEST_F(XmlWriter, TableSectionsAndBorders) {
  AddPar(u"");
  TParagraph* table = Body()->CreateTable();
  for (int r = 0; r < 3; ++r) {
    TParagraph* row = table->AppendNewRow(true);
    // Only row 0 is marked as a header, so it goes into thead and the other two rows share one
    // tbody.
    if (r == 0) row->prop.Include(paprIsHeader);
    row->AppendNewCell(true)->Insert(0, u"c" + std::u16string(1, char16_t(u'0' + r)), 0);
  }
  // The chain goes from the table to its first row and on to that row's first cell, so c0 alone
  // gets border flags of its own.
  table->ChildPar()->ChildPar()->ASet(ZqAT_BorderFlags, 15);
  table->SetName(u"T \"1\"");
  const std::string out = Inner(Save(u"XML-notexttag"));
  // The cells without borders say so: border="1" gives cells four.
  EXPECT_NE(out.find("<table id=\"T &quot;1&quot;\" border=\"1\"><thead><tr><td>c0</td></tr>"
                     "</thead><tbody><tr><td props=\"\">c1</td></tr><tr><td props=\"\">c2</td>"
                     "</tr></tbody></table>"),
            std::string::npos)
      << out;
}

TEST_F(XmlWriter, NamesAreEscapedAndSpanNamesChecked) {
  TParagraph* par = AddPar(u"x");
  TZqTextObj* mark = par->AppendNewObjectPair(zqobjBookmark, u"marked", 0);
  mark->SetName(u"a\"<&>b");
  TZqTextObj* span = par->AppendNewObjectPair(zqobjSPANStyle, u"s", 0);
  // A name with blanks is not accepted for a span, so the expected tag carries the class alone.
  // The bookmark's name above is escaped and written instead.
  span->SetName(u"not a name");
  span->SetStyleName(u"c&d");
  const std::string out = Inner(Save(u"XML-notexttag"));
  EXPECT_NE(out.find("<a name=\"a&quot;&lt;&amp;&gt;b\">marked</a>"), std::string::npos) << out;
  EXPECT_NE(out.find("<span class=\"c&amp;d\">s</span>"), std::string::npos) << out;
}

TEST_F(XmlWriter, SavingLeavesTheDocumentAsItWas) {
  TParagraph* par = AddPar(u"kept");
  TStringList params;
  params.Add(u"user=data");
  par->SetCustomParameters(&params);
  par->ASet(ZqAT_USERPROPB, 7);
  AddPar(u"item text")->SetParagraphType(zqIsTextBoxPar);
  // The dump is taken before three saves with different options, so a change made by one of them
  // shows up in the comparison afterwards.
  const std::string before = formats_test::DumpDocument(doc);
  for (const char16_t* format : {u"XML", u"XML-unicode", u"XML-useptag,-notexttag"}) Save(format);
  EXPECT_EQ(formats_test::DumpDocument(doc), before);
  ASSERT_NE(par->_CustomParameters(), nullptr);
  EXPECT_EQ(par->_CustomParameters()->Strings(0), u"user=data");
  EXPECT_EQ(ParValue(par, ZqAT_USERPROPB), 7);
}

TEST_F(XmlWriter, ItemParagraphsAndObjects) {
  TParagraph* item = AddPar(u"ctl");
  item->SetParagraphType(zqIsTextBoxPar);
  item->ASetStringProp(ZqAT_PAR_NAME, u"n\"1");
  TParagraph* par = AddPar(u"");
  // The written name comes from different properties: a symbol uses its source, a line its name.
  // The merge field uses both, the name as name and the source as format.
  par->AppendTextObject(u"SYMBOL", 0, u"", {})->SetSource(u"sym\"x");
  par->AppendNewObject(zqobjHorizontalLine, 0)->SetName(u"line");
  TZqTextObj* field = par->AppendNewObjectPair(zqobjMergeField, u"v", 0);
  field->SetName(u"F \"1\"");
  field->SetSource(u"\\* MERGEFORMAT");
  const std::string out = Inner(Save(u"XML-notexttag"));
  // The item's text appears twice, as an attribute and inside ctrl.
  EXPECT_NE(out.find("<item Name=\"n&quot;1\" text=\"ctl\"><ctrl>ctl</ctrl></item>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<symbol name=\"sym&quot;x\"/><hzline name=\"line\"/>"
                     "<field name=\"F &quot;1&quot;\" format=\"\\* MERGEFORMAT\">v</field>"),
            std::string::npos)
      << out;
}

TEST_F(XmlWriter, FontNumbersWithAMap) {
  AddPar(u"Hi", Attr(u"Courier", 1200));
  // Without a map there is no number to write, so the option falls back to the font name.
  EXPECT_EQ(Inner(Save(u"XML-usefontid")), "<div><text font=\"Courier\" size=\"12.00\">Hi</text></div>");
  // Numbers count from zero, so Courier as the second entry becomes fontid 1. It is already
  // listed, which is why the map stays unchanged.
  TZqXMLFontMap map({u"Arial", u"Courier"});
  ZqSetXMLFontMap(&map);
  EXPECT_EQ(Inner(Save(u"XML-usefontid")), "<div><text fontid=\"1\" size=\"12.00\">Hi</text></div>");
  EXPECT_FALSE(map.Changed());
  // A format string without options clears the font numbers.
  EXPECT_EQ(Inner(Save(u"XML")), "<div><text font=\"Courier\" size=\"12.00\">Hi</text></div>");
  // The map is a local variable handed over by address, so it has to be withdrawn before the test
  // returns. A failed EXPECT does not leave the test, so this line is still reached.
  ZqSetXMLFontMap(nullptr);
}

TEST_F(XmlWriter, ImagesAskTheContainerAndReadBack) {
  TParagraph* par = AddPar(u"pic ");
  TZqTextObj* image = par->AppendNewObject(zqobjImage, 0);
  TMemoryStream png;
  embedded_test::Fill(png, embedded_test::PngBytes());
  ASSERT_TRUE(image->LoadObjFromStream(u"PNG", &png, &doc));
  image->SetWidth(1440);
  image->SetHeight(720);
  image->ObjRef()->SetStreamName(u"pic \"1\".png");
  int asked = 0;
  int after = 0;
  // The handlers capture these variables by reference, so changing veto later alters the answer
  // the next save gets.
  bool veto = true;
  doc.FOnPrepareImageforSaving = [&](TZqRTFDataCollectionBase*, TZqCustomTextWriter*, TZqTextObj*,
                                     bool& DontSave) {
    ++asked;
    DontSave = veto;
  };
  doc.FAfterImageSaving = [&](TZqRTFDataCollectionBase*, TZqCustomTextWriter*, TZqTextObj*) {
    ++after;
  };
  // A vetoed image writes nothing and does not reach the handler that runs after saving.
  EXPECT_EQ(Inner(Save(u"XML-notexttag")), "<div>pic </div>");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(after, 0);
  veto = false;
  // Widths are in twips, 1440 to the inch, so the expected pixel width equals the resolution and
  // the height is half of it. At 96 dots per inch that is 96 by 48.
  const int32_t res = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  const std::string xml = Save(u"XML-notexttag");
  EXPECT_EQ(Inner(xml), "<div>pic <object class=\"image\" src=\"pic &quot;1&quot;.png\" width=\"" +
                            std::to_string(res) + "\" height=\"" + std::to_string(res / 2) +
                            "\"/></div>");
  EXPECT_EQ(after, 1);
  EXPECT_EQ(Inner(Save(u"XML-notexttag,-noimages")), "<div>pic </div>");

  // Reading asks the document for the picture of a name below the file's
  // folder only; a picture that cannot be had leaves no object.
  std::vector<std::string> urls;
  doc.FOnRequestHTTPImage = [&](TZqRTFDataCollectionBase*, TZqCustomTextReader*,
                                const UnicodeString&, const UnicodeString& url, TZqTextObj* obj,
                                bool& ok, bool& handled) {
    urls.push_back(Utf8Encode(url));
    TMemoryStream data;
    embedded_test::Fill(data, embedded_test::PngBytes());
    ok = obj->LoadObjFromStream(u"PNG", &data, &doc);
    handled = true;
  };
  ASSERT_EQ(TryLoad(xml), "");
  EXPECT_EQ(urls, std::vector<std::string>{"pic \"1\".png"});
  // The empty part between the colons is the object's name; the picture's file name came back as
  // its source.
  ASSERT_EQ(xml_format_test::Objects(First()), "[12::pic \"1\".png]");
  // The text "pic " fills positions 0 to 3, so the picture sits at 4. Its pixel width has been
  // converted back to twips.
  EXPECT_EQ(First()->GetObjectRef(4)->Width(), 1440);
  urls.clear();
  ASSERT_EQ(TryLoad("<body><p>a<object class=\"image\" src=\"../x.png\"/>"
                    "<object class=\"image\" src=\"/etc/x.png\"/>b</p></body>"),
            "");
  EXPECT_TRUE(urls.empty());
  EXPECT_EQ(xml_format_test::PlainText(First()), "ab");
  EXPECT_EQ(xml_format_test::Objects(First()), "");
}

TEST_F(XmlWriter, AnnotationsAndItemsReadBack) {
  // The paragraph is read from p but expected as div below, since the element is chosen by the
  // save options and not remembered from loading.
  ASSERT_EQ(TryLoad("<body><p>a<ann text=\"x &lt;y&gt; &amp; &quot;z&quot;\" name=\"n\"/>b</p>"
                    "<item Name=\"nm\" Class=\"cls\" text=\"t\"><ctrl>t</ctrl><div>inner</div>"
                    "</item></body>"),
            "");
  const std::string xml = Inner(Save(u"XML-notexttag"));
  EXPECT_NE(xml.find("<div>a<ann text=\"x &lt;y&gt; &amp; &quot;z&quot;\" name=\"n\"/>b</div>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<item Name=\"nm\" Class=\"cls\" text=\"t\"><ctrl>t</ctrl>"
                     "<div>inner</div></item>"),
            std::string::npos)
      << xml;
}

}  // namespace
