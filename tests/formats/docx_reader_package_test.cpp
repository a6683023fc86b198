// The DOCX reader's package walk and scanner: part names from the content
// types and relationships, entities and character references, encodings,
// document properties, the element stack, and damaged or hostile input.
#include <ctime>
#include <gtest/gtest.h>

#include <algorithm>
#include <zlib.h>

#include <string>
#include <vector>

#include "source/formats/docx/ZqIOReadDOCX.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "tests/formats/docx_reader_support.h"

namespace {

using namespace docx_test;

// Gives these tests a suite name of their own; the document and the load helpers come from
// DocxDocument. GoogleTest builds a new fixture object for each TEST_F, so no test sees what
// another one loaded.
class DocxPackage : public DocxDocument {};

// The content types name document2.xml as the main part, and word/document.xml is a decoy whose
// text must not show up. The relationships file has to be found from the name of the main part,
// here word/_rels/document2.xml.rels.
TEST_F(DocxPackage, MainPartFromContentTypesAndItsRelationships) {
  const std::string styles = Part(
      "styles", "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:rPr><w:b/></w:rPr></w:style>");
  const std::string docXml =
      DocumentXML("<w:p><w:pPr><w:pStyle w:val=\"Big\"/></w:pPr><w:r><w:t>two</w:t></w:r></w:p>");
  // The styles target is relative to the folder of the main part and holds a step back: word/ plus
  // sub/../styles.xml must come out as word/styles.xml. Left unresolved, it would match no entry
  // in the package and the style would be lost.
  const std::string package =
      Zip({{"[Content_Types].xml", ContentTypes("/word/document2.xml")},
           {"word/_rels/document2.xml.rels", Rels({{"styles", "sub/../styles.xml"}})},
           {"word/document.xml", DocumentXML(P("wrong"))},
           {"word/document2.xml", docXml},
           {"word/styles.xml", styles}});
  bool ok = false;
  EXPECT_EQ(LoadDocx(package, &ok), "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(Lines(), std::vector<UnicodeString>{u"two"});
  // The style shows that the relationship was followed. It must be asserted and not just expected,
  // since StyleID() is called on it next.
  TZqRTFStyleElement* big = doc.RTFProps()->ParStyles()->GetStyle(u"Big");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(FirstTextPar()->BaseStyleNr(), big->StyleID());
}

// With neither content types nor relationships in the package, the reader falls back to
// word/document.xml, and this counts as a normal load without an error text.
TEST_F(DocxPackage, WithoutContentTypesTheDefaultMainPartIsRead) {
  bool ok = false;
  EXPECT_EQ(LoadDocx(Zip({{"word/document.xml", DocumentXML(P("plain"))}}), &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Lines(), std::vector<UnicodeString>{u"plain"});
}

TEST_F(DocxPackage, MissingMainPartLoadsNothingAndKeepsTheDocument) {
  Load("{\\rtf1 before\\par}", u"RTF");
  const std::string before = formats_test::DumpDocument(doc);
  // Starts as true so that the check below proves the load itself wrote false. The error text
  // stays empty here, so a caller has to look at ok to notice that nothing was loaded.
  bool ok = true;
  EXPECT_EQ(LoadDocx(Zip({{"[Content_Types].xml", ContentTypes()}}), &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(formats_test::DumpDocument(doc), before);
}

TEST_F(DocxPackage, TextCharactersAndReferences) {
  struct Case {
    const char* xml;
    std::u16string text;
  };
  // An unknown entity stays in the text as written, ampersand and semicolon included. The emoji
  // comes once as four UTF-8 bytes and once as decimal 128512, which is 0x1F600; both must give
  // the same surrogate pair. A lead byte 0xC3 without its second byte is kept as the character
  // U+00C3. White space between two text elements is not text, while spaces inside an element with
  // xml:space="preserve" are kept.
  const Case cases[] = {
      {"<w:t>a&amp;b</w:t>", u"a&b"},
      {"<w:t>&#65;&#x42;</w:t>", u"AB"},
      {"<w:t>&nosuch;x</w:t>", u"&nosuch;x"},
      {"<w:t>&lt;&gt;&quot;&apos;</w:t>", u"<>\"'"},
      {"<w:t>caf\xC3\xA9</w:t>", u"caf\u00E9"},
      {"<w:t>\xF0\x9F\x98\x80</w:t>", u"\U0001F600"},
      {"<w:t>&#128512;</w:t>", u"\U0001F600"},
      {"<w:t>a\xC3</w:t>", u"a\u00C3"},
      {"<w:t>x</w:t>\n   <w:t>y</w:t>", u"xy"},
      {"<w:t xml:space=\"preserve\"> sp </w:t>", u" sp "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    // The line breaks and indentation around the run are part of every case: if the reader took
    // white space between elements as text, all the expected strings would be off.
    const std::string body = std::string("<w:p>\n  <w:r>\n    ") + c.xml + "\n  </w:r>\n</w:p>";
    // All cases load into the same document, so the check after this also relies on each load
    // replacing the text of the one before.
    ASSERT_EQ(LoadDocx(Package(body)), "");
    EXPECT_EQ(FirstTextPar()->WideText(), c.text);
  }
}

// The soft hyphen does not become a character. It is stored as a flag on the character after it,
// so "ab&shy;cd" gives four characters, with the flag on index 2, the "c", and not on the "b"
// before the break.
TEST_F(DocxPackage, SoftHyphenEntityMarksTheNextCharacter) {
  ASSERT_EQ(LoadDocx(Package("<w:p><w:r><w:t>ab&shy;cd</w:t></w:r></w:p>")), "");
  TParagraph* par = FirstTextPar();
  EXPECT_EQ(par->WideText(), u"abcd");
  // Asserted before the attributes are read, because the indexes 1 and 2 are only valid if the
  // paragraph has that many characters.
  ASSERT_EQ(par->CharCount, 4);
  EXPECT_NE(par->CharAttr[2] & ZqCharFlagHyphen, 0u);
  EXPECT_EQ(par->CharAttr[1] & ZqCharFlagHyphen, 0u);
}

TEST_F(DocxPackage, Utf16PartWithByteOrderMark) {
  const std::string xml = DocumentXML(P("wide"));
  // FF FE marks UTF-16 with the low byte first. The loop then writes each character as its own
  // byte followed by zero, so "w" becomes 77 00. This works only as long as the XML is plain
  // ASCII.
  std::string utf16 = "\xFF\xFE";
  for (char c : xml) {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  ASSERT_EQ(LoadDocx(Zip({{"[Content_Types].xml", ContentTypes()}, {"word/document.xml", utf16}})),
            "");
  EXPECT_EQ(Lines(), std::vector<UnicodeString>{u"wide"});
}

// A prefix counts by the namespace it is bound to, not by its spelling. Here x is bound to the
// word namespace and w is not declared at all, so the w:p paragraph with "no" must be passed over
// although it looks like the usual markup.
TEST_F(DocxPackage, AnotherPrefixForTheWordNamespace) {
  const std::string xml =
      "<?xml version=\"1.0\"?><x:document "
      "xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><x:body>"
      "<x:p><x:r><x:rPr><x:b/></x:rPr><x:t>bound</x:t></x:r></x:p><w:p><w:r><w:t>no</w:t>"
      "</w:r></w:p></x:body></x:document>";
  ASSERT_EQ(LoadDocx(Zip({{"word/document.xml", xml}})), "");
  EXPECT_EQ(Lines(), std::vector<UnicodeString>{u"bound"});
}

// Element names are case-sensitive in XML: dc:Title is a different element from dc:title. The
// wrong one comes first, so neither a comparison that ignores case nor a rule that the first match
// wins can pass by luck in both orders.
TEST_F(DocxPackage, CorePropertiesBecomeVariables) {
  const std::string core =
      "<?xml version=\"1.0\"?><cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:Title>Wrong</dc:Title>"
      "<dc:title>Report</dc:title></cp:coreProperties>";
  ASSERT_EQ(LoadDocx(Package(P("x"), "", "", "", {{"docProps/core.xml", core}})), "");
  EXPECT_EQ(doc.RTFVariables()->GetString(u"title"), u"Report");
}

// A section may reference first-page and even-page headers without using
// them: the first-page one counts only with a title page, the even-page one
// only where the settings ask for headers of their own on even pages.
TEST_F(DocxPackage, FirstAndEvenPageHeadersCountOnlyWhereAskedFor) {
  struct Case {
    bool titlePage;
    bool evenAndOdd;
    std::vector<std::pair<TZqPagePropertyRange, UnicodeString>> headers;
  } cases[] = {
      {false, false, {{zqraOnAllPages, u"all"}}},
      {true, false, {{zqraOnAllPages, u"all"}, {zqraOnFirstPage, u"first"}}},
      {false, true, {{zqraOnAllPages, u"all"}, {zqraOnEvenPages, u"even"}}},
      {true, true, {{zqraOnAllPages, u"all"}, {zqraOnEvenPages, u"even"}, {zqraOnFirstPage, u"first"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.titlePage) + std::to_string(c.evenAndOdd));
    // The references stand in the order even, default, first, while the header parts are numbered
    // all, even, first. A header therefore has to be matched through its r:id and its type, not
    // through its position.
    const std::string body =
        P("text") +
        "<w:sectPr><w:headerReference w:type=\"even\" r:id=\"rId2\"/>"
        "<w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
        "<w:headerReference w:type=\"first\" r:id=\"rId3\"/>" +
        std::string(c.titlePage ? "<w:titlePg/>" : "<w:titlePg w:val=\"0\"/>") + "</w:sectPr>";
    // Switched off means present with a false value, "false" here and "0" for the title page
    // above. A reader that only looked for the element would take both as switched on.
    const std::string settings =
        c.evenAndOdd ? "<w:evenAndOddHeaders/>" : "<w:evenAndOddHeaders w:val=\"false\"/>";
    // A document of its own for each case, so that headers from an earlier case cannot be counted
    // in this one.
    FreshDocument fresh;
    ASSERT_EQ(LoadInto(fresh.doc, Package(body, "", "", "",
                               {{"word/header1.xml", Part("hdr", P("all"))},
                                {"word/header2.xml", Part("hdr", P("even"))},
                                {"word/header3.xml", Part("hdr", P("first"))},
                                {"word/settings.xml", Part("settings", settings)}},
                               {{"header", "header1.xml"},
                                {"header", "header2.xml"},
                                {"header", "header3.xml"},
                                {"settings", "settings.xml"}}), u"DOCX"),
              "");
    std::vector<std::pair<TZqPagePropertyRange, UnicodeString>> headers;
    for (int32_t i = 0; i < fresh.doc.Count(); ++i) {
      TZqRTFDataBlock* block = fresh.doc.GetItem(i);
      if (block->Kind() != zqIsHeader) continue;
      const auto texts = container_test::Texts(block);
      // A header without text is recorded with an empty string: it then shows up as a difference
      // in the comparison, and front() is not called on an empty vector.
      headers.emplace_back(block->Range(), texts.empty() ? UnicodeString() : texts.front());
    }
    // The order of the blocks in the document is not part of the test. Pairs sort by range first,
    // so the expected lists in the cases must be written in the order of the range values: all
    // pages, even pages, first page.
    std::sort(headers.begin(), headers.end());
    EXPECT_EQ(headers, c.headers);
  }
}

// With a title page, the first page shows its own header and footer; where
// the section references none of that kind for it, the first page has none
// (the other pages' one starts on page 2), unless its reference names the
// other pages' part.
TEST_F(DocxPackage, TitlePageWithoutFirstPageReferenceHasNoHeaderOnPageOne) {
  struct Case {
    const char* name;
    std::string references;
    // The texts expected on the first and the second page. An empty string means that a block is
    // found for the page but has no text, which differs from no block at all.
    UnicodeString header1, header2, footer1, footer2;
  } cases[] = {
      {"no first-page references",
       "<w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
       "<w:footerReference w:type=\"default\" r:id=\"rId2\"/>",
       u"", u"head", u"", u"foot"},
      {"first-page header only",
       "<w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
       "<w:headerReference w:type=\"first\" r:id=\"rId3\"/>"
       "<w:footerReference w:type=\"default\" r:id=\"rId2\"/>",
       u"first", u"head", u"", u"foot"},
      {"first-page footer names the default part",
       "<w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
       "<w:footerReference w:type=\"default\" r:id=\"rId2\"/>"
       "<w:footerReference w:type=\"first\" r:id=\"rId2\"/>",
       u"", u"head", u"foot", u"foot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page break puts the two texts on different pages, so the first-page header and the
    // default one can both be looked up within one section.
    const std::string body = P("page one") + "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" +
                             P("page two") + "<w:sectPr>" + c.references +
                             "<w:titlePg/></w:sectPr>";
    FreshDocument fresh;
    ASSERT_EQ(LoadInto(fresh.doc,
                       Package(body, "", "", "",
                               {{"word/header1.xml", Part("hdr", P("head"))},
                                {"word/footer1.xml", Part("ftr", P("foot"))},
                                {"word/header2.xml", Part("hdr", P("first"))}},
                               {{"header", "header1.xml"},
                                {"footer", "footer1.xml"},
                                {"header", "header2.xml"}}),
                       u"DOCX"),
              "");
    // Pages count from 0 here. A missing block gives "(none)", which no case expects, so the first
    // page must have an empty header or footer block of its own that hides the one for the other
    // pages. Each return builds a UnicodeString because the lambda's return type is deduced and
    // must be the same in all of them.
    auto shown = [&](int32_t page, TZqPagePropertyKind kind) {
      TZqRTFDataBlock* block = fresh.doc.FindSpecialText(nullptr, 0, page, kind, false, false, 0);
      if (block == nullptr) return UnicodeString(u"(none)");
      const auto texts = container_test::Texts(block);
      return texts.empty() ? UnicodeString() : texts.front();
    };
    EXPECT_EQ(shown(0, zqIsHeader), c.header1);
    EXPECT_EQ(shown(1, zqIsHeader), c.header2);
    EXPECT_EQ(shown(0, zqIsFooter), c.footer1);
    EXPECT_EQ(shown(1, zqIsFooter), c.footer2);
  }
}

TEST_F(DocxPackage, HeaderPartReferencedByTwoSectionsIsReadForEach) {
  const std::string header = Part("hdr", P("head"));
  // A w:sectPr inside paragraph properties ends a section at that paragraph, while the one at the
  // end of the body belongs to the last section. Both name rId1, so a single part serves two
  // sections.
  const std::string body =
      "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
      "</w:sectPr></w:pPr></w:p>" +
      P("one") +
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/></w:sectPr>";
  ASSERT_EQ(LoadDocx(Package(body, "", "", "", {{"word/header1.xml", header}},
                             {{"header", "header1.xml"}})),
            "");
  int headers = 0;
  // Each section needs a header block with the full text. Reading the part once and leaving the
  // second block out or empty would fail either the count or the text check.
  for (int32_t i = 0; i < doc.Count(); ++i) {
    TZqRTFDataBlock* block = doc.GetItem(i);
    if (block->Kind() != zqIsHeader) continue;
    ++headers;
    EXPECT_EQ(container_test::Texts(block), std::vector<UnicodeString>{u"head"});
  }
  EXPECT_EQ(headers, 2);
}

TEST_F(DocxPackage, ExternalAndEscapingTargetsAreNeverOpened) {
  // The styles target climbs out of the package: from word/ the first step up reaches the root and
  // the next two go past it. The numbering target is marked as external. Neither may stop the
  // load: the main part is read without an error, just as if the two relationships were not there.
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/styles\" Target=\"../../../etc/passwd\"/>"
      "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/numbering\" Target=\"http://example.invalid/n.xml\" TargetMode=\"External\"/>"
      "</Relationships>";
  bool ok = false;
  EXPECT_EQ(LoadDocx(Zip({{"word/_rels/document.xml.rels", rels},
                          {"word/document.xml", DocumentXML(P("safe"))}}),
                     &ok),
            "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Lines(), std::vector<UnicodeString>{u"safe"});
}

// ------------------------------------------------------------ state stack

TEST(DocxReadState, StackLevelsSkipAndIgnore) {
  TZqDOCXReadState s;
  EXPECT_EQ(s.Current(), zqdocx_UNDEFINED);
  EXPECT_FALSE(s.Skipped());
  s.Pop();  // nothing on an empty stack
  // A known element is pushed by its type with an empty name, and its name is worked out from the
  // type, as "w:body" below shows. An element without a type of its own is pushed as undefined
  // together with its name, and CurrentName() puts the prefix in front.
  s.Push(zqdocx_body, u"", 0, zqdoc_prefix_w);
  s.Push(zqdocx_UNDEFINED, u"inline", 5, zqdoc_prefix_wp);
  EXPECT_EQ(s.CurrentName(), u"wp:inline");
  EXPECT_EQ(s.LastName(), u"w:body");
  // Last() is the parent of the current element, the level below the top, while Inside() also
  // finds elements further out than the current one.
  EXPECT_EQ(s.Last(), zqdocx_body);
  EXPECT_TRUE(s.Inside(zqdocx_body));
  EXPECT_FALSE(s.Inside(zqdocx_p));
  s.IgnoreLevel();
  EXPECT_FALSE(s.Skipped());  // the ignored element itself is handled
  // The mark set by IgnoreLevel() acts on what is nested in the element: the paragraph pushed here
  // is skipped, although wp:inline itself was not.
  s.Push(zqdocx_p, u"", 9, zqdoc_prefix_w);
  EXPECT_TRUE(s.Skipped());
  s.Pop();
  // The first Pop() removes the paragraph and this one removes wp:inline along with its mark. Back
  // in w:body nothing is skipped any more.
  s.Pop();
  EXPECT_FALSE(s.Skipped());
  s.Skip();
  s.Push(zqdocx_p, u"", 9, zqdoc_prefix_w);
  EXPECT_TRUE(s.Skipped());
}

TEST(DocxReadState, LevelsPastTheStackAreCountedNotRecorded) {
  TZqDOCXReadState s;
  // Only the first level is a body, so the bottom of the stack can be recognised after all the
  // pops further down.
  for (int i = 0; i < 400; ++i) s.Push(i == 0 ? zqdocx_body : zqdocx_p, u"", i, zqdoc_prefix_w);
  EXPECT_EQ(s.Depth(), TZqDOCXReadState::kLevels);
  // Of 400 pushes 99 did not fit, which puts kLevels at 301. Elements past that limit have no
  // record of their own and are treated as skipped.
  EXPECT_EQ(s.Overflow(), 99);
  EXPECT_TRUE(s.Skipped());
  // The pops must use up the overflow count before they touch recorded levels: 99 of them bring it
  // to zero, the other 300 take the depth from 301 to 1, and the body is left. Popping recorded
  // levels straight away would lose track of the open elements.
  for (int i = 0; i < 399; ++i) s.Pop();
  EXPECT_EQ(s.Depth(), 1);
  EXPECT_EQ(s.Current(), zqdocx_body);
}

// --------------------------------------------------------------- bad input

std::string DeflateBombPart() {
  // 24 MB from a few KB: text outside any paragraph, and tag openers.
  std::string part(24u << 20, 'x');
  // Puts a "<" at every 4096th byte, 6144 in all, with no ">" anywhere. Each one looks like the
  // start of a tag that never ends, so searching for its end from every opener would read most of
  // the 24 MB again and again.
  for (size_t i = 0; i < part.size(); i += 4096) part[i] = '<';
  return part;
}

TEST_F(DocxPackage, BadInputFailsCleanlyOrLoadsTheText) {
  struct Case {
    const char* what;
    std::string package;
    // False means that the load must fail and give an error text. True accepts either result, as
    // long as a failed load leaves the document unchanged and the time limit holds.
    bool mayLoad;
  };
  std::string nested = "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
  // Each round adds two elements, so the paragraph ends up more than 800 levels deep, well past
  // what the reader's state stack records.
  for (int i = 0; i < 400; ++i) nested = "<w:sdt><w:sdtContent>" + nested + "</w:sdtContent></w:sdt>";
  std::string tables;
  for (int i = 0; i < 400; ++i) tables += "<w:tbl><w:tr><w:tc>";
  tables += "<w:p/>";
  for (int i = 0; i < 400; ++i) tables += "</w:tc></w:tr></w:tbl>";
  // The numbers in these cases go beyond what the model can hold: 2147483648 is one more than the
  // largest signed 32-bit value, and a list level or column span this large must not be used as an
  // index or a size as it stands. The cases with misplaced rows and cells test the nesting rules,
  // which end the load with an error.
  const Case cases[] = {
      {"not a zip", "PK\x03\x04 garbage", false},
      {"no content types, no relationships", Zip({{"word/document.xml", DocumentXML(P("t"))}}), true},
      {"garbage xml", Zip({{"word/document.xml", "<<<<>>>&&&;<w:p></w:t></w:r>\x01\xFF"}}), true},
      {"tr outside a table, after styles and lists",
       Package("<w:tr><w:tc><w:p/></w:tc></w:tr>",
               "<w:style w:type=\"paragraph\" w:styleId=\"Added\"/>",
               "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"/></w:abstractNum>"),
       false},
      {"tc outside a row", Package("<w:tbl><w:tc><w:p/></w:tc></w:tbl>"), false},
      {"end of a cell without one", Package("<w:tbl><w:tr></w:tc></w:tr></w:tbl>"), false},
      {"400 nested levels", Package(nested), true},
      {"400 nested tables", Package(tables), true},
      {"size 2^31", Package("<w:p><w:r><w:rPr><w:sz w:val=\"2147483648\"/></w:rPr><w:t>s</w:t></w:r></w:p>"), true},
      {"gridSpan 10^9",
       Package("<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"1000000000\"/></w:tcPr><w:p/></w:tc>"
               "</w:tr></w:tbl>"),
       true},
      {"ilvl 10^6 and negative numId",
       Package("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1000000\"/><w:numId w:val=\"1\"/></w:numPr>"
               "</w:pPr></w:p><w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"-5\"/>"
               "</w:numPr></w:pPr><w:r><w:t>n</w:t></w:r></w:p>",
               "",
               "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
               "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"),
       true},
      {"zip bomb part", Zip({{"word/document.xml", DeflateBombPart()}}), true},
      {"header reference without type",
       Package("<w:sectPr><w:headerReference r:id=\"rId1\"/></w:sectPr>", "", "", "",
               {{"word/header1.xml", Part("hdr", P("h"))}}, {{"header", "header1.xml"}}),
       false},
      {"images nested",
       Package("<w:p><w:r><w:drawing><wp:inline><w:drawing><wp:inline></wp:inline></w:drawing>"
               "</wp:inline></w:drawing></w:r></w:p>"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshDocument fresh;
    // Gives the document known content, so that a failed load can be shown to have kept it.
    LoadInto(fresh.doc, "{\\rtf1 kept\\par}", u"RTF");
    const std::string before = formats_test::DumpDocument(fresh.doc);
    // Needed for the case that fails only after styles and lists were read: a failed load also has
    // to take back the number styles it had added by then.
    const int32_t numbersBefore = fresh.doc.RTFProps()->NumberStyles()->Count();
    bool ok = false;
    // Processor time, not the wall clock: no case may take more than a
    // moment. Text without a tag end used to be scanned to its end at every
    // "<" (the bomb part took two minutes in a sanitizer build; now well
    // under a second).
    const std::clock_t start = std::clock();
    const std::string error = LoadInto(fresh.doc, c.package, u"DOCX", &ok);
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 20.0);
    // Checked for every case, also those that may load: whatever the reason for the failure, the
    // document must be as it was before.
    if (!ok) {
      EXPECT_EQ(formats_test::DumpDocument(fresh.doc), before);
      EXPECT_EQ(fresh.doc.RTFProps()->NumberStyles()->Count(), numbersBefore);
    }
    if (!c.mayLoad) {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(error.empty());
    }
    if (error.find("DOCX Reading error at ") == 0) {
      // The prefix is 22 characters long, so the position starts at index 22. std::stoll stops at
      // the first character that is not a digit and throws if there is no number, which fails the
      // test as well.
      EXPECT_GT(std::stoll(error.substr(22)), 0);
    }
  }
}

TEST_F(DocxPackage, PeerPackageCutAtEvery4KB) {
  const std::string whole = ReadFile(PeerPath("sample.docx"));
  // Makes sure that the loop below runs at least once; a missing or tiny sample would otherwise
  // pass without testing anything.
  ASSERT_GT(whole.size(), 4096u);
  // Cuts at each multiple of 4096 below the full size: a file of 10000 bytes would be cut at 4096
  // and 8192. A ZIP file has its directory at the end, so the cut copies lose some or all of it.
  for (size_t cut = 4096; cut < whole.size(); cut += 4096) {
    SCOPED_TRACE(cut);
    FreshDocument fresh;
    bool ok = false;
    const std::string error = LoadInto(fresh.doc, whole.substr(0, cut), u"DOCX", &ok);
    // Either result is accepted, but a load that fails must say so: ok being false together with
    // an empty error text is the one combination ruled out.
    EXPECT_TRUE(ok || !error.empty());
  }
}

}  // namespace

