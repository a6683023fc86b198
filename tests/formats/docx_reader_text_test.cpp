// The DOCX reader's paragraphs and runs: run and paragraph properties,
// shading, borders, tab stops, styles, document defaults and numbering.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/docx/ZqIOReadDOCX.h"
#include "source/formats/text/ZqIOANSI.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "tests/formats/docx_reader_support.h"

namespace {

using namespace docx_test;

// Adds ways to read stored character attributes to the loading fixture. StyleState and CharValue
// work on a record handed to them, so they also serve a document that is not the fixture's own.
class DocxText : public DocxDocument {
public:
  // Public because the checks in RunProperties hold a DocxText reference inside a test class
  // derived from it, and C++ does not let a derived class reach protected members through a
  // reference to its base.
  TZqRTFProps* Props() { return doc.RTFProps(); }
  // The character record of the first character of the first text.
  TZqCharAttr FirstCharAttr() {
    // FirstTextPar falls back to the first paragraph when none holds text, so both the pointer and
    // CharCount are tested before CharAttr[0] is read. Without text the record comes back as the
    // interface was constructed.
    TParagraph* par = FirstTextPar();
    TZqStoredCharAttrInterface attr(doc.RTFProps());
    // An entry of CharAttr also carries flags such as ZqCharFlagHyphen; the mask passes just the
    // low 24 bits on to SetCharAttr.
    if (par != nullptr && par->CharCount > 0) attr.SetCharAttr(par->CharAttr[0] & 0xFFFFFFu);
    return attr.CA();
  }
  // -1 off, 1 on, 0 undecided.
  int StyleState(const TZqCharAttr& ca, TOneWrtStyle s) {
    // Two values work together: the mask tells which styles the record decides, the ON value which
    // of those are set. A bit in the mask but not in ON is an explicit off, -1; a bit missing from
    // the mask is undecided, 0, whatever ON holds. Codes count from 1 and Values from 0, hence the
    // code - 1.
    if (!ca.Has(ZqAT_CharStyleMask)) return 0;
    const int32_t bit = ZqStyleBit(s);
    if ((ca.Values[ZqAT_CharStyleMask - 1] & bit) == 0) return 0;
    return (ca.Values[ZqAT_CharStyleON - 1] & bit) != 0 ? 1 : -1;
  }
  int32_t CharValue(const TZqCharAttr& ca, int32_t code) {
    // The odd fallback keeps a missing value apart from a stored 0 or -1, so a test that expects a
    // number fails when the reader stored nothing.
    return ca.Has(code) ? ca.Values[code - 1] : -99999;
  }
};

// Turns on all seven properties that the on/off test tries, not just bold, so that an off value in
// the run has something to override.
const char* const kBoldStyle =
    "<w:style w:type=\"paragraph\" w:styleId=\"Strong\"><w:rPr><w:b/><w:i/><w:strike/>"
    "<w:vanish/><w:smallCaps/><w:noProof/><w:dstrike/></w:rPr></w:style>";

// Runs 7 elements against 7 spellings, 49 loads. An off value must be stored as a decision of the
// run: if the reader merely dropped it, StyleState would answer 0 instead of -1.
TEST_F(DocxText, OnOffPropertiesFollowTheStandardRule) {
  struct Case {
    const char* attr;  // the val attribute, empty for none
    int expected;      // 1 on, -1 explicitly off
  };
  const Case cases[] = {{"", 1},          {" w:val=\"1\"", 1},   {" w:val=\"true\"", 1},
                        {" w:val=\"on\"", 1}, {" w:val=\"0\"", -1}, {" w:val=\"false\"", -1},
                        {" w:val=\"off\"", -1}};
  const struct {
    const char* element;
    TOneWrtStyle style;
  } elements[] = {{"b", afsBold},         {"i", afsItalic},          {"strike", afsStrikeOut},
                  {"dstrike", afsDoubleStrikeOut}, {"vanish", afsHidden}, {"smallCaps", afsSmallCaps},
                  {"noProof", afsNoProof}};
  for (const auto& e : elements) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(e.element) + c.attr);
      const std::string body = std::string("<w:p><w:pPr><w:pStyle w:val=\"Strong\"/></w:pPr><w:r><w:rPr><w:") +
                               e.element + c.attr + "/></w:rPr><w:t>x</w:t></w:r></w:p>";
      // A new document for each pair keeps styles and attribute records of one load out of the
      // next.
      FreshDocument fresh;
      ASSERT_EQ(LoadInto(fresh.doc, Package(body, kBoldStyle), u"DOCX"), "");
      TParagraph* par = fresh.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
      ASSERT_NE(par, nullptr);
      // Built on the fresh document's props, not the fixture's, because the paragraph was loaded
      // there. CharAttr[0] exists since the run holds the letter x.
      TZqStoredCharAttrInterface attr(fresh.doc.RTFProps());
      attr.SetCharAttr(par->CharAttr[0] & 0xFFFFFFu);
      EXPECT_EQ(StyleState(attr.CA(), e.style), c.expected);
    }
  }
}

// Each row loads one run with one property and checks the record of its character. The rows share
// the fixture's document, and FirstCharAttr takes the first text it finds, so the test also relies
// on a load replacing the text of the row before.
TEST_F(DocxText, RunProperties) {
  struct Case {
    const char* rpr;
    // The fixture comes in as an argument, so the lambdas capture nothing and the table can be
    // built before any load.
    std::function<void(DocxText&, const TZqCharAttr&)> check;
  };
  // Units change on the way in: sz counts half points and the record hundredths of a point, so 30
  // is 15 pt and is stored as 1500. The width 80% loses its percent sign and is stored as 80. A
  // caps element switched off is expected as the lowercase style being on, not as uppercase being
  // off.
  const Case cases[] = {
      {"<w:u w:val=\"none\"/>",
       [](DocxText& t, const TZqCharAttr& ca) {
         // An underline of none is stored as a mode of its own, 200, which differs from
         // CharValue's fallback for a missing mode. The style bit may be off or undecided; it just
         // must not be on.
         EXPECT_EQ(t.CharValue(ca, ZqAT_UnderlineMode), 200);
         EXPECT_NE(t.StyleState(ca, afsUnderline), 1);
       }},
      {"<w:u w:val=\"double\"/>",
       [](DocxText& t, const TZqCharAttr& ca) {
         EXPECT_EQ(t.CharValue(ca, ZqAT_UnderlineMode), 6);
         EXPECT_EQ(t.StyleState(ca, afsUnderline), 1);
       }},
      {"<w:vertAlign w:val=\"superscript\"/>",
       [](DocxText& t, const TZqCharAttr& ca) { EXPECT_EQ(t.StyleState(ca, afsSuper), 1); }},
      {"<w:vertAlign w:val=\"subscript\"/>",
       [](DocxText& t, const TZqCharAttr& ca) { EXPECT_EQ(t.StyleState(ca, afsSub), 1); }},
      {"<w:caps/>",
       [](DocxText& t, const TZqCharAttr& ca) { EXPECT_EQ(t.StyleState(ca, afsUppercaseStyle), 1); }},
      {"<w:caps w:val=\"false\"/>",
       [](DocxText& t, const TZqCharAttr& ca) { EXPECT_EQ(t.StyleState(ca, afsLowercaseStyle), 1); }},
      {"<w:sz w:val=\"30\"/>",
       [](DocxText& t, const TZqCharAttr& ca) { EXPECT_EQ(t.CharValue(ca, ZqAT_CharFontSize), 1500); }},
      {"<w:color w:val=\"FF0000\"/>",
       [](DocxText& t, const TZqCharAttr& ca) {
         TZqStoredCharAttrInterface a(t.Props());
         a.SetCA(ca);
         TColor c = clNone;
         ASSERT_TRUE(a.GetColor(c));
         // The file writes red, green, blue, while TColor keeps red in its lowest byte, so FF0000
         // becomes 0x0000FF.
         EXPECT_EQ(c, static_cast<TColor>(0x0000FF));
       }},
      {"<w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/>",
       [](DocxText& t, const TZqCharAttr& ca) {
         TZqStoredCharAttrInterface a(t.Props());
         a.SetCA(ca);
         UnicodeString name;
         a.GetFontName(name);
         // Asks just that the theme reference is not taken for a font name. The result of
         // GetFontName is not checked, so a record without a font passes as well.
         EXPECT_NE(name, u"minorHAnsi");
       }},
      {"<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Arial\" w:cs=\"Times New Roman\"/>",
       [](DocxText& t, const TZqCharAttr& ca) {
         TZqStoredCharAttrInterface a(t.Props());
         a.SetCA(ca);
         UnicodeString name;
         ASSERT_TRUE(a.GetFontName(name));
         // Three different names show which attribute wins: the one for ascii.
         EXPECT_EQ(name, u"Courier New");
       }},
      {"<w:w w:val=\"80%\"/>",
       [](DocxText& t, const TZqCharAttr& ca) { EXPECT_EQ(t.CharValue(ca, ZqAT_CharWidth), 80); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpr);
    ASSERT_EQ(LoadDocx(Package(std::string("<w:p><w:r><w:rPr>") + c.rpr +
                               "</w:rPr><w:t>x</w:t></w:r></w:p>")),
              "");
    c.check(*this, FirstCharAttr());
  }
}

// The run sets strike and nothing else, so the size can come only from the defaults in the styles
// part, and both must end up in the same record.
TEST_F(DocxText, StrikeWithoutValueAndDocumentDefaults) {
  // A run starts from the document defaults: 12 pt reaches the text.
  const std::string styles =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault>"
      "<w:pPrDefault><w:pPr><w:spacing w:after=\"120\"/></w:pPr></w:pPrDefault></w:docDefaults>";
  ASSERT_EQ(LoadDocx(Package("<w:p><w:r><w:rPr><w:strike w:val=\"1\"/></w:rPr><w:t>x</w:t></w:r></w:p>",
                             styles)),
            "");
  const TZqCharAttr ca = FirstCharAttr();
  // 24 half points are 12 pt, stored as 1200 hundredths.
  EXPECT_EQ(CharValue(ca, ZqAT_CharFontSize), 1200);
  EXPECT_EQ(StyleState(ca, afsStrikeOut), 1);
  EXPECT_EQ(FirstTextPar()->AGetDef(ZqAT_SpaceAfter, -1), 120);
}

// An element that fills two properties appears in two rows with the same XML, each checking one
// code.
TEST_F(DocxText, ParagraphProperties) {
  struct Case {
    const char* ppr;
    int32_t code;
    int32_t value;
  };
  // With the auto rule, line counts 240ths of a line: 360 / 240 gives 150 percent. Exact and
  // atLeast share ZqAT_SpaceBetween and differ by sign, -300 against 300. A hanging indent becomes
  // a negative first line indent, 360 to -360.
  const Case cases[] = {
      {"<w:spacing w:line=\"360\"/>", ZqAT_LineHeight, -1},
      {"<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>", ZqAT_LineHeight, 150},
      {"<w:spacing w:line=\"300\" w:lineRule=\"exact\"/>", ZqAT_SpaceBetween, -300},
      {"<w:spacing w:line=\"300\" w:lineRule=\"atLeast\"/>", ZqAT_SpaceBetween, 300},
      {"<w:spacing w:before=\"240\"/>", ZqAT_SpaceBefore, 240},
      {"<w:ind w:left=\"720\" w:hanging=\"360\"/>", ZqAT_IndentLeft, 720},
      {"<w:ind w:left=\"720\" w:hanging=\"360\"/>", ZqAT_IndentFirst, -360},
      {"<w:ind w:start=\"500\" w:end=\"200\" w:firstLine=\"100\"/>", ZqAT_IndentRight, 200},
      {"<w:ind w:start=\"500\" w:end=\"200\" w:firstLine=\"100\"/>", ZqAT_IndentFirst, 100},
      {"<w:jc w:val=\"center\"/>", ZqAT_Alignment, 1},
      {"<w:jc w:val=\"end\"/>", ZqAT_Alignment, 2},
      {"<w:jc w:val=\"both\"/>", ZqAT_Alignment, 3},
      {"<w:textAlignment w:val=\"bottom\"/>", ZqAT_VertAlignment, 2},
      {"<w:keepNext/>", ZqAT_ParKeepN, 1},
      {"<w:keepLines/>", ZqAT_ParKeep, 1},
      // Outline level 0 of the file is the top level, 1 here; 9 is body text.
      {"<w:outlineLvl w:val=\"0\"/>", ZqAT_ParIsOutline, 1},
      {"<w:outlineLvl w:val=\"2\"/>", ZqAT_ParIsOutline, 3},
      {"<w:outlineLvl w:val=\"9\"/>", ZqAT_ParIsOutline, 0},
      {"<w:shd w:val=\"pct25\" w:color=\"auto\" w:fill=\"FFFF00\"/>", ZqAT_ShadingType, 1},
      {"<w:shd w:val=\"pct25\" w:color=\"auto\" w:fill=\"FFFF00\"/>", ZqAT_ShadingValue, 25},
      {"<w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:color=\"000000\"/></w:pBdr>", ZqAT_BorderWidthT, 8},
      {"<w:pBdr><w:left w:val=\"none\" w:sz=\"4\"/></w:pBdr>", ZqAT_BorderWidthL, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppr);
    ASSERT_EQ(LoadDocx(Package(std::string("<w:p><w:pPr>") + c.ppr +
                               "</w:pPr><w:r><w:t>x</w:t></w:r></w:p>")),
              "");
    // The fallback is -1, so the two rows that expect -1 (line without a rule, border of none)
    // pass when the property is absent. The row for outline level 9 expects 0 and therefore needs
    // a stored 0, not a missing value.
    EXPECT_EQ(FirstTextPar()->AGetDef(c.code, -1), c.value);
  }
}

// Covers the elements inside a run that become characters, flags or paragraph properties instead
// of text.
TEST_F(DocxText, TabStopsAndBreaks) {
  ASSERT_EQ(LoadDocx(Package(
                "<w:p><w:pPr><w:tabs><w:tab w:val=\"end\" w:leader=\"dot\" w:pos=\"9000\"/>"
                "<w:tab w:val=\"clear\" w:pos=\"100\"/><w:tab w:val=\"center\" w:pos=\"4500\"/>"
                "</w:tabs></w:pPr><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t>"
                "<w:noBreakHyphen/><w:softHyphen/><w:t>d</w:t></w:r></w:p>"
                "<w:p><w:r><w:br w:type=\"page\"/><w:t>e</w:t></w:r></w:p>")),
            "");
  TParagraph* par = FirstTextPar();
  // The tab, the line break and the no-break hyphen each become one character; the soft hyphen
  // adds none.
  EXPECT_EQ(par->WideText(), u"a\tb\nc-d");
  // Three tab elements give two stops, because the one marked clear does not become a stop.
  ASSERT_EQ(par->TabstopCount(), 2);
  int32_t pos;
  TTabKind kind;
  TTabFill fill;
  int32_t color;
  par->TabstopGet(par->TabstopFind(9000), pos, kind, fill, color);
  EXPECT_EQ(kind, tkRight);
  EXPECT_EQ(fill, tkDots);
  // The soft hyphen is kept as a flag on the character after it. Counting a, tab, b, line break, c
  // and hyphen as 0 to 5, that is d at index 6.
  EXPECT_NE(par->CharAttr[6] & ZqCharFlagHyphen, 0u);
  // A page break that opens a paragraph turns into a property of that paragraph.
  EXPECT_TRUE(par->NextPar()->prop.Contains(paprNewPage));
}

TEST_F(DocxText, StylesWithBlanksTypesAndBases) {
  // Base comes before the style built on it, and the identifier with a blank differs from the
  // name, so a lookup shows which of the two was used.
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"My Style\"><w:name w:val=\"Mine\"/>"
      "<w:basedOn w:val=\"Base\"/><w:next w:val=\"Base\"/><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:styleId=\"NoType\"><w:pPr><w:jc w:val=\"right\"/></w:pPr></w:style>"
      "<w:style w:type=\"fancy\" w:styleId=\"Odd\"/>"
      "<w:style w:type=\"character\" w:styleId=\"Char\"/>";
  ASSERT_EQ(LoadDocx(Package("<w:p><w:pPr><w:pStyle w:val=\"My Style\"/></w:pPr><w:r><w:t>s</w:t>"
                             "</w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"NoType\"/></w:pPr></w:p>",
                             styles)),
            "");
  TZqRTFStyleCollection* col = doc.RTFProps()->ParStyles();
  // A style's name is its name element; its identifier names it only
  // where it has none.
  EXPECT_EQ(col->GetStyle(u"My_Style"), nullptr);
  TZqRTFStyleElement* mine = col->GetStyle(u"Mine");
  TZqRTFStyleElement* base = col->GetStyle(u"Base");
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(base, nullptr);
  // A style without a type attribute counts as a paragraph style. It has no name element either,
  // so it is found by its identifier.
  EXPECT_NE(col->GetStyle(u"NoType"), nullptr);
  // An unknown type yields no paragraph style, and a character style is not listed among them.
  // Neither has a name element, so the identifier is the name to look for.
  EXPECT_EQ(col->GetStyle(u"Odd"), nullptr);
  EXPECT_EQ(col->GetStyle(u"Char"), nullptr);
  // The base is linked by style number and the next style by name, so the two are checked in
  // different ways.
  EXPECT_EQ(mine->GetTextStyle()->BaseStyleNr(), base->StyleID());
  EXPECT_EQ(mine->NextStyleName(), u"Base");
  // The paragraph refers to the identifier My Style, yet must end up with the number of the style
  // named Mine.
  EXPECT_EQ(FirstTextPar()->BaseStyleNr(), mine->StyleID());
}

// Styles as other programs write them: identifiers without blanks that
// the file's references use, names with blanks in the name element.
TEST_F(DocxText, StylesTakeTheirNamesFromTheNameElement) {
  // Heading1 names BodyText as its next style before that style is defined, so its name cannot be
  // known yet when the reference is read.
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
      "</w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"BodyText\"/><w:link w:val=\"Heading1Char\"/>"
      "<w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Heading1Char\"><w:name w:val=\"Heading 1 Char\"/>"
      "<w:link w:val=\"Heading1\"/><w:rPr><w:i/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"BodyText\"><w:name w:val=\"Body Text\"/>"
      "<w:basedOn w:val=\"Heading1\"/></w:style>"
      // A name that an earlier style took: the identifier names the style.
      "<w:style w:type=\"paragraph\" w:styleId=\"Other\"><w:name w:val=\"Body text\"/>"
      "<w:next w:val=\"Missing\"/></w:style>";
  ASSERT_EQ(LoadDocx(Package("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r>"
                             "<w:rPr><w:rStyle w:val=\"Heading1Char\"/></w:rPr><w:t>h</w:t></w:r></w:p>"
                             "<w:p><w:pPr><w:pStyle w:val=\"BodyText\"/></w:pPr><w:r><w:t>b</w:t>"
                             "</w:r></w:p><w:p><w:pPr><w:pStyle w:val=\"Other\"/></w:pPr><w:r>"
                             "<w:t>o</w:t></w:r></w:p>",
                             styles)),
            "");
  TZqRTFStyleCollection* col = doc.RTFProps()->ParStyles();
  TZqRTFStyleElement* normal = col->GetStyle(u"Normal");
  TZqRTFStyleElement* heading = col->GetStyle(u"heading 1");
  TZqRTFStyleElement* body = col->GetStyle(u"Body Text");
  // Its name element, Body text, differs from Body Text in case alone and still counts as taken,
  // so names are compared without regard to case.
  TZqRTFStyleElement* other = col->GetStyle(u"Other");
  ASSERT_TRUE(normal != nullptr && heading != nullptr && body != nullptr && other != nullptr);
  EXPECT_EQ(col->GetStyle(u"Heading1"), nullptr);
  EXPECT_EQ(col->GetStyle(u"BodyText"), nullptr);
  EXPECT_EQ(heading->Name(), u"heading 1");
  EXPECT_EQ(body->Name(), u"Body Text");
  EXPECT_EQ(heading->GetTextStyle()->BaseStyleNr(), normal->StyleID());
  EXPECT_EQ(body->GetTextStyle()->BaseStyleNr(), heading->StyleID());
  // The reference holds the identifier BodyText; what is stored is the name of the style it leads
  // to.
  EXPECT_EQ(heading->NextStyleName(), u"Body Text");
  // A reference that leads to no style keeps the text from the file.
  EXPECT_EQ(other->NextStyleName(), u"Missing");
  std::vector<int32_t> used;
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    // Empty paragraphs are skipped, so the list lines up with the three paragraphs that hold h, b
    // and o.
    if (p->CharCount > 0) used.push_back(p->BaseStyleNr());
  }
  EXPECT_EQ(used, (std::vector<int32_t>{heading->StyleID(), body->StyleID(), other->StyleID()}));
  // The character style still reaches its run by its identifier.
  EXPECT_EQ(StyleState(FirstCharAttr(), afsItalic), 1) << BodyDump();
}

TEST_F(DocxText, NumberingLevelsAndTexts) {
  // A paragraph names a num, which in turn names an abstractNum: 3 leads to the two-level list 7
  // and 4 to the single-level list 8. Number 9, used by the last paragraph, is not defined.
  const std::string numbering =
      "<w:abstractNum w:abstractNumId=\"7\"><w:multiLevelType w:val=\"multilevel\"/>"
      "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.%2.\"/></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2%\"/></w:lvl>"
      "</w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"8\"><w:multiLevelType w:val=\"singleLevel\"/>"
      "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"%x\"/></w:lvl>"
      "</w:abstractNum>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"7\"/></w:num>"
      "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"8\"/></w:num>";
  auto item = [](int num, int lvl, const char* text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(lvl) +
           "\"/><w:numId w:val=\"" + std::to_string(num) + "\"/></w:numPr></w:pPr><w:r><w:t>" +
           text + "</w:t></w:r></w:p>";
  };
  ASSERT_EQ(LoadDocx(Package(item(3, 0, "one") + item(3, 1, "sub") + item(4, 0, "dot") +
                                 item(9, 0, "none"),
                             "", numbering)),
            "");
  TZqRTFNumberStyleCollection* numbers = doc.RTFProps()->NumberStyles();
  // Paragraphs store the Number of a numbering style, not its index in the collection, so it has
  // to be searched for. Null when no style has that number.
  auto byNumber = [numbers](int32_t n) -> TZqRTFNumberingStyle* {
    for (int32_t i = 0; i < numbers->Count(); ++i) {
      if (numbers->Items(i)->Number() == n) return numbers->Items(i);
    }
    return nullptr;
  };
  // The four paragraphs follow each other in the order of the item calls above.
  TParagraph* one = FirstTextPar();
  TParagraph* sub = one->NextPar();
  TParagraph* dot = sub->NextPar();
  TParagraph* none = dot->NextPar();
  // The file counts levels from 0, the model from 1: ilvl 0 is stored as 1 and ilvl 1 as 2.
  EXPECT_EQ(one->AGetDef(ZqAT_NumberLevel, 0), 1);
  EXPECT_EQ(sub->AGetDef(ZqAT_NumberLevel, 0), 2);
  TZqRTFNumberingStyle* s1 = byNumber(one->AGetDef(ZqAT_NumberStyle, 0));
  TZqRTFNumberingStyle* s2 = byNumber(sub->AGetDef(ZqAT_NumberStyle, 0));
  ASSERT_NE(s1, nullptr);
  ASSERT_NE(s2, nullptr);
  // The levels of a multilevel list are separate numbering styles tied together by one positive
  // group number; the single-level list further down has group 0.
  EXPECT_GT(s1->Group(), 0);
  EXPECT_EQ(s1->Group(), s2->Group());
  EXPECT_EQ(s2->LevelInGroup(), 2);
  // After the load this is -1, not the file's list number 3.
  EXPECT_EQ(s1->DOCXListNumber, -1);
  UnicodeString text;
  s1->GetTextStyle()->AGetStringProp(ZqAT_NumberTEXT, text);
  // A placeholder becomes one character with the level counted from 0: %1 is character 0 and %2 is
  // character 1, so %1.%2. has four characters. The length is given because the text starts with a
  // zero character, where a plain literal would end.
  EXPECT_EQ(text, UnicodeString(u"\x00" u".\x01" u".", 4));
  s2->GetTextStyle()->AGetStringProp(ZqAT_NumberTEXT, text);
  // The second percent sign has no digit after it and stays as text.
  EXPECT_EQ(text, UnicodeString(u"\x01%", 2));
  TZqRTFNumberingStyle* s3 = byNumber(dot->AGetDef(ZqAT_NumberStyle, 0));
  ASSERT_NE(s3, nullptr);
  EXPECT_EQ(s3->Group(), 0);
  EXPECT_EQ(s3->GetTextStyle()->AGetDef(ZqAT_NumberMode, 0), 24);
  // The numbering part names no font for the bullet; the reader supplies this one.
  EXPECT_EQ(s3->GetTextStyle()->AGetFontName(), u"Wingdings");
  s3->GetTextStyle()->AGetStringProp(ZqAT_NumberTEXT, text);
  EXPECT_EQ(text, u"%x");
  // A reference to an undefined list leaves the paragraph without a numbering style and the load
  // still succeeds.
  EXPECT_EQ(none->AGetDef(ZqAT_NumberStyle, 0), 0);
}

// The middle paragraph has section properties and no text. It must not show up as an empty line;
// its break moves to the paragraph after it, which begins the new section.
TEST_F(DocxText, SectionOnlyParagraphJoinsTheNext) {
  ASSERT_EQ(LoadDocx(Package(P("first") +
                             "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr></w:pPr></w:p>" +
                             P("second"))),
            "");
  EXPECT_EQ(Lines(), (std::vector<UnicodeString>{u"first", u"second"}));
  TParagraph* second = FirstTextPar()->NextPar();
  EXPECT_TRUE(second->prop.Contains(paprNewPage));
  EXPECT_TRUE(second->prop.Contains(paprNewSection));
}

// The DOCX reader takes plain tags straight from its input and leaves any
// other to the shared tag reader: both ways give the same tag (kind, name
// without its prefix, element type, parameters and their lookup) and leave
// the input at the same place, in memory and read from a file in pieces.
TEST_F(DocxText, TagsReadAsTheSharedTagReaderReadsThem) {
  const std::string longName(60, 'n');
  // Each input leaves out the opening bracket, which is added later, and most end in text after
  // the tag so that the stopping place can be compared. Inputs with a zero character are given a
  // length, since a plain literal would stop there; sizeof counts the terminator too, hence the -
  // 1.
  const std::vector<std::string> inputs = {
      "w:p>x",
      "/w:p>x",
      "/w:p >x",
      "w:b/>x",
      "w:b />x",
      "w:b/ >x",
      "w:b/x>y",
      "w:sz w:val=\"24\"/>x",
      "w:sz  w:val = '24' />x",
      "w:sz W:VAL=\"24\" w:val=\"26\">x",
      "w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"A&amp;B\" w:cs=\"'q'\"/>x",
      "w:t xml:space=\"preserve\">x",
      "w:p w:rsidR=\"00A1\" w14:paraId=\"1\">x",
      "w:p\ta=\"1\"\nb='2'\r\n>x",
      "w:p a=\"1\"b=\"2\">x",
      "w:tbl a=\"x>y\" c=\"\">x",
      "w:t a=\"\xC3\xA9\">x",
      "w:p a=\"unclosed>x",
      "w:p a=b>x",
      "w:p a>x",
      "w:p a=\"1\" ?>x",
      "W:P>x",
      "w:>x",
      "w:p\x01>x",
      std::string("w:p a=\"1\0\">x", sizeof("w:p a=\"1\0\">x") - 1),
      std::string("w:p\0>x", 6),
      "a\\b>x",
      "wp:inline distT=\"0\">x",
      "w:" + longName + ">x",
      "w:p " + longName + "=\"1\">x",
      "w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:q=\"urn:other\">x",
      "?xml version=\"1.0\" encoding=\"UTF-8\"?>x",
      "!-- a comment -->x",
      "!DOCTYPE x>y",
      ">x",
      "",
      "w:p",
      "w:p a=\"1\"",
  };
  for (const bool fromFile : {false, true}) {
    for (const std::string& input : inputs) {
      SCOPED_TRACE((fromFile ? "file: " : "memory: ") + input);
      // From a file the tag starts a few bytes before the end of the first
      // piece the reader takes, so that it reaches into the next one.
      const std::string lead =
          fromFile ? std::string(static_cast<size_t>(TZqCustomTextReader::kReadBufferSize) - 6, 'x') : "";
      // From a file the bracket is the sixth byte from the end of the first piece, so five bytes
      // of the input still fit and the remainder comes from the next piece.
      const std::string bytes = lead + "<" + input;
      // Declared outside attach because the readers go on reading from it after attach has
      // returned.
      std::unique_ptr<TStream> stream;
      const std::string path = ::testing::TempDir() + "docx_tag_input.xml";
      // Both readers are set up here, so they begin with the same bytes, the same setting and the
      // same position.
      auto attach = [&](TZqTextReader& reader) {
        if (fromFile) {
          {
            // The inner block closes the written file before it is opened again for reading.
            TFileStream file(Utf8Decode(path), fmCreate);
            file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
          }
          stream = std::make_unique<TFileStream>(Utf8Decode(path), fmOpenRead);
        } else {
          auto memory = std::make_unique<TMemoryStream>();
          memory->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
          // Writing leaves the position at the end; without the rewind the reader would find no
          // input.
          memory->SetPosition(0);
          stream = std::move(memory);
        }
        reader.fXMLExpectPrefix = true;
        reader.AttachInputStream(*stream);
        // Reads lead.size() + 1 bytes, the lead and the bracket; from memory the lead is empty and
        // just the bracket is taken.
        for (size_t i = 0; i <= lead.size(); ++i) reader.ReadByte();  // up to "<"
      };
      // Drains what the tag left unread. Equal remainders mean that both readers stopped at the
      // same place, also for tags that are malformed or never closed.
      auto rest = [](TZqTextReader& reader) {
        std::string out;
        for (int32_t c = reader.NextChar(); c >= 0; c = reader.NextChar()) out.push_back(static_cast<char>(c));
        return out;
      };

      TZqTextReader sharedReader(&doc);
      attach(sharedReader);
      TZqCustomHTMLTag shared(sharedReader);
      const std::string sharedRest = rest(sharedReader);
      // Closes the file before attach creates it anew under the same path for the second reader.
      // sharedReader is not read from after this.
      stream.reset();

      TZqTextReader docxReader(&doc);
      attach(docxReader);
      TZqDOCXReadState state;
      TZqDOCXHTMLTag tag;
      tag.ReadCreate(docxReader, &state);
      EXPECT_EQ(rest(docxReader), sharedRest);
      stream.reset();

      // The shared tag's name with the prefix of a known namespace taken
      // off, as the DOCX reader sees it.
      TZqDOCXReadState fresh;
      // A state of its own, because the other one was handed to ReadCreate, which could have
      // changed its prefixes.
      UnicodeString name = shared.Name();
      TZqDOCXPrefix prefix = zqdoc_prefix_undefined;
      for (int32_t i = 0; i < 9; ++i) {
        const UnicodeString& p = fresh.FPrefix[i];
        // The size test leaves a name that is nothing but a prefix as it is. The first match wins,
        // and its index doubles as the prefix's enum value.
        if (!p.empty() && name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
          name = name.substr(p.size());
          prefix = static_cast<TZqDOCXPrefix>(i);
          break;
        }
      }
      EXPECT_EQ(tag.Typ(), shared.Typ());
      EXPECT_EQ(Utf8Encode(tag.Name()), Utf8Encode(name));
      // From here on the shared tag carries the shortened name too, so that the lowercase names
      // can be compared.
      shared.SetName(name);
      EXPECT_EQ(Utf8Encode(tag.LowercaseName()), Utf8Encode(shared.LowercaseName()));
      EXPECT_EQ(tag.FPrefix, prefix);
      // Element types exist for the w prefix; under another prefix the type must stay undefined.
      EXPECT_EQ(tag.FWTag, prefix == zqdoc_prefix_w ? DOCXItemType(std::u16string_view(name))
                                                   : zqdocx_UNDEFINED);
      // Stops the test on a mismatch, since the loops below index both tags by the shared tag's
      // counts.
      ASSERT_EQ(tag.Count(), shared.Count());
      for (int32_t i = 0; i < shared.Count(); ++i) EXPECT_EQ(Utf8Encode(tag.Strings(i)), Utf8Encode(shared.Strings(i)));
      for (int32_t i = 0; i < shared.ParamCount(); ++i) {
        const UnicodeString pname = shared.ParamName(i);
        const UnicodeString upper = UpperCase(pname);
        EXPECT_EQ(tag.ParamIndex(pname), shared.ParamIndex(pname)) << Utf8Encode(pname);
        // The name in capitals must be found, or missed, in the same way by both tags.
        EXPECT_EQ(tag.ParamIndex(upper), shared.ParamIndex(upper)) << Utf8Encode(pname);
        EXPECT_EQ(Utf8Encode(tag.ParamString(pname, u"-")), Utf8Encode(shared.ParamString(pname, u"-")));
        // When a parameter is repeated, as with W:VAL and w:val, a lookup by name leads to one of
        // them. Text by index is compared just for that one, because for the other it may rightly
        // differ.
        if (shared.ParamIndex(pname) == i) {
          UnicodeString scratch;
          EXPECT_EQ(Utf8Encode(UnicodeString(tag.ParamText(i, scratch))),
                    Utf8Encode(shared.ParamString(pname, u"-")));
        }
        const size_t colon = pname.find(u':');
        if (colon != UnicodeString::npos) {
          // The overload with two arguments takes the prefix with its colon and the rest apart:
          // w:val is asked for as w: and val.
          EXPECT_EQ(tag.ParamIndex(std::u16string_view(pname).substr(0, colon + 1),
                                   std::u16string_view(pname).substr(colon + 1)),
                    shared.ParamIndex(pname));
        }
      }
      // An absent parameter answers -1, and ParamString then gives the caller's default.
      EXPECT_EQ(tag.ParamIndex(u"w:missing"), -1);
      EXPECT_EQ(Utf8Encode(tag.ParamString(u"w:missing", u"dflt")), "dflt");
    }
  }
}

}  // namespace
