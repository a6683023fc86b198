// What real DOCX files carry beyond the plain text: style inheritance and
// theme fonts reaching the runs, character styles and links, numbering
// from styles and restarted lists, the section a paragraph with section
// properties ends, and tracked deletions kept visible.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/document_text.h"
#include "tests/formats/docx_reader_support.h"
#include "tests/formats/docx_writer_support.h"

namespace docx_fidelity {

using namespace docx_test;

std::string RealPath(const std::string& name) {
  return std::string(ZQ_TEST_DATA_DIR) + "/docx/real/" + name;
}

// A theme whose heading font is Cambria and body font Calibri.
const char* const kTheme =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\">"
    "<a:themeElements><a:clrScheme name=\"C\">"
    "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>"
    "<a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2>"
    "<a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink></a:clrScheme>"
    "<a:fontScheme name=\"F\">"
    "<a:majorFont><a:latin typeface=\"Cambria\"/><a:ea typeface=\"\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/></a:minorFont>"
    "</a:fontScheme></a:themeElements></a:theme>";

// The chain under test: the defaults give the minor theme font and size 22, Normal adds the
// colour, Title replaces font and size, and Subtitle on top of Title adds italic. Sizes in the
// file are half points, so 22 is 11 points and 52 is 26.
const char* const kStyles =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" "
    "w:hAnsiTheme=\"minorHAnsi\"/><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:rPr><w:color w:val=\"333333\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:basedOn w:val=\"Normal\"/>"
    "<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:hAnsiTheme=\"majorHAnsi\" w:cs=\"Arial\"/>"
    "<w:sz w:val=\"52\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Subtitle\"><w:basedOn w:val=\"Title\"/>"
    "<w:rPr><w:i/></w:rPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:rPr><w:color w:val=\"0000FF\"/>"
    "<w:u w:val=\"single\"/></w:rPr></w:style>";

std::string PixelPng() {
  const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
      0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
      0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00,
      0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is given because the bytes contain zeros, at the first of which a C string would
  // end.
  return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

class DocxFidelity : public DocxDocument {
public:
  // The formatting of one character in a form tests can compare. The starting values mean that
  // nothing was set.
  struct Run {
    UnicodeString font;
    int32_t size = 0;  // hundredths of a point, 0 unset
    TColor color = clNone;
    bool bold = false, italic = false, underline = false, strike = false;
  };
  Run RunAt(TParagraph* par, int32_t pos) {
    Run r;
    // Without such a character the starting values are returned: no font, size 0, no colour and no
    // styles. A wrong paragraph therefore fails a check of font or size instead of crashing.
    if (par == nullptr || pos >= par->CharCount) return r;
    TZqStoredCharAttrInterface a(doc.RTFProps());
    // An entry of CharAttr also carries flags such as ZqCharFlagHyphen, so it is cut to its low 24
    // bits before the attributes are looked up.
    a.SetCharAttr(par->CharAttr[static_cast<size_t>(pos)] & 0xFFFFFFu);
    a.GetFontName(r.font);
    const TZqCharAttr& ca = a.CA();
    // Attribute codes start at 1 and the array at 0, hence the minus one here and below.
    if (ca.Has(ZqAT_CharFontSize)) r.size = ca.Values[ZqAT_CharFontSize - 1];
    a.GetColor(r.color);
    // Character styles take two masks: one says which styles are given at all, the other which of
    // those are on. A style counts here when its bit is set in both, so "explicitly not bold" and
    // "nothing said about bold" both read as false.
    auto on = [&ca](TOneWrtStyle s) {
      const int32_t bit = ZqStyleBit(s);
      return ca.Has(ZqAT_CharStyleMask) && (ca.Values[ZqAT_CharStyleMask - 1] & bit) != 0 &&
             (ca.Values[ZqAT_CharStyleON - 1] & bit) != 0;
    };
    r.bold = on(afsBold);
    r.italic = on(afsItalic);
    r.underline = on(afsUnderline);
    r.strike = on(afsStrikeOut);
    return r;
  }
  TParagraph* ParWithText(const UnicodeString& start) {
    // Next goes through the whole tree, cells of tables included. The first paragraph that begins
    // with the text wins, so test texts must not be the beginning of an earlier paragraph's text.
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (p->GetText(false, false, false).compare(0, start.size(), start) == 0) return p;
    }
    return nullptr;
  }
  // The number texts of the numbered paragraphs, after a numbering pass.
  std::vector<UnicodeString> NumberTexts() {
    Body()->RenumberText(nullptr);
    std::vector<UnicodeString> out;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      TZqTextStyle* style = nullptr;
      const UnicodeString text = p->GetNumberText(style, false);
      if (!text.empty()) out.push_back(text);
    }
    return out;
  }
  std::string PackageWithTheme(const std::string& body) {
    // The order of the relationships gives them their ids, and the link test names the hyperlink
    // as rId3, so one added ahead of it would shift that number. The link's target closes its own
    // attribute and goes on with TargetMode, whose last quote comes from the template it is put
    // into.
    return Package(body, kStyles, "", "",
                   {{"word/theme/theme1.xml", kTheme}},
                   {{"theme", "theme/theme1.xml"}, {"hyperlink", "https://example.com/a?b=1&amp;c=2\" TargetMode=\"External"}});
  }
};

TEST_F(DocxFidelity, StylesAndThemeFontsReachTheRuns) {
  const std::string body =
      "<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t>Heading</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Subtitle\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr>"
      "<w:t>Small</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>Body</w:t></w:r></w:p>";
  // Loading returns an error text, and an empty one means success. With ASSERT_EQ a failure shows
  // the reader's message and ends the test before an incomplete document is examined.
  ASSERT_EQ(LoadDocx(PackageWithTheme(body)), "");
  // The numbers come from the sizes in half points: 52 gives 2600 for the title, the run's own 20
  // gives 1000 in spite of the title size under it, and 22 from the defaults gives 1100. Small has
  // its font from Title and its italic from Subtitle.
  struct Case {
    const char16_t* par;
    const char16_t* font;
    int32_t size;
    bool italic;
  };
  // The paragraph style and its bases over the defaults, the run's own
  // properties over all of them; theme fonts by their names.
  const Case cases[] = {{u"Heading", u"Cambria", 2600, false},
                        {u"Small", u"Cambria", 1000, true},
                        {u"Body", u"Calibri", 1100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.par));
    const Run r = RunAt(ParWithText(c.par), 0);
    EXPECT_EQ(r.font, c.font);
    EXPECT_EQ(r.size, c.size);
    EXPECT_EQ(r.italic, c.italic);
    // The colour stands in Normal alone. The title styles inherit it through their bases, and the
    // Body paragraph, which names no style, gets it from the default style.
    EXPECT_EQ(r.color, static_cast<TColor>(0x333333));
  }
}

// Colours named by the theme alone take the theme's colour scheme, made
// lighter by a tint or darker by a shade; a colour value of their own
// wins. TColor holds blue in its high byte.
TEST_F(DocxFidelity, ThemeColoursWithoutValue) {
  const std::string body =
      "<w:p><w:r><w:rPr><w:color w:themeColor=\"accent1\"/></w:rPr><w:t>Plain</w:t></w:r></w:p>"
      "<w:p><w:r><w:rPr><w:color w:themeColor=\"accent1\" w:themeShade=\"BF\"/></w:rPr>"
      "<w:t>Shade</w:t></w:r></w:p>"
      "<w:p><w:r><w:rPr><w:color w:themeColor=\"accent2\" w:themeTint=\"99\"/></w:rPr>"
      "<w:t>Tint</w:t></w:r></w:p>"
      "<w:p><w:r><w:rPr><w:color w:val=\"FF0000\" w:themeColor=\"accent1\"/></w:rPr>"
      "<w:t>Own</w:t></w:r></w:p>"
      "<w:p><w:r><w:rPr><w:color w:val=\"auto\" w:themeColor=\"text1\"/></w:rPr>"
      "<w:t>Text</w:t></w:r></w:p>"
      "<w:p><w:r><w:rPr><w:color w:themeColor=\"accent6\"/></w:rPr><w:t>Missing</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"8\" w:themeColor=\"accent2\"/>"
      "</w:pBdr><w:shd w:val=\"clear\" w:color=\"auto\" w:themeFill=\"text2\" "
      "w:themeFillTint=\"33\"/></w:pPr><w:r><w:t>Framed</w:t></w:r></w:p>";
  ASSERT_EQ(LoadDocx(PackageWithTheme(body)), "");
  // Accent1 is 4F81BD, or 0xBD814F as a TColor. Shade BF multiplies each part by 191/255: 79
  // becomes 59, 129 becomes 96 and 189 becomes 141, which is 3B608D. Tint 99 keeps 153/255 of the
  // distance to white: in accent2 the red 192 is 63 short of 255, 37 remain, and that gives 218 or
  // DA. Fractions are dropped. The theme has no accent6, so the colour of the style, 333333,
  // stays.
  const struct {
    const char16_t* par;
    TColor color;
  } cases[] = {{u"Plain", 0xBD814F}, {u"Shade", 0x8D603B}, {u"Tint", 0x9596DA},
               {u"Own", 0x0000FF},   {u"Text", 0x000000},  {u"Missing", 0x333333}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.par));
    EXPECT_EQ(RunAt(ParWithText(c.par), 0).color, c.color);
  }
  TParagraph* framed = ParWithText(u"Framed");
  ASSERT_NE(framed, nullptr);
  // Borders and fills take theme colours in the same way as runs: accent2 is C0504D, and with blue
  // in the high byte that reads 0x4D50C0.
  EXPECT_EQ(framed->AGetColor(ZqAT_BorderColorB), static_cast<TColor>(0x4D50C0));
  // 1F497D four fifths of the way to white: D3DBE5.
  EXPECT_EQ(framed->AGetColor(ZqAT_FGColor), static_cast<TColor>(0xE5DBD3));
}

TEST_F(DocxFidelity, CharacterStylesAndLinks) {
  const std::string body =
      "<w:p><w:r><w:t xml:space=\"preserve\">See </w:t></w:r>"
      "<w:hyperlink r:id=\"rId3\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/><w:b/></w:rPr>"
      "<w:t>site</w:t></w:r></w:hyperlink>"
      "<w:hyperlink w:anchor=\"intro\"><w:r><w:t>here</w:t></w:r></w:hyperlink></w:p>";
  ASSERT_EQ(LoadDocx(PackageWithTheme(body)), "");
  TParagraph* par = FirstTextPar();
  ASSERT_NE(par, nullptr);
  // Two links, each a pair around its text.
  std::vector<TZqTextObj*> links;
  // Link marks are objects that take a character position each. "See " fills 0 to 3, the opening
  // mark 4, "site" 5 to 8, the closing mark 9, and the second link follows from 10.
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (par->IsCharObject(i) && par->GetObjectRef(i)->ObjType() == zqobjHyperlink) {
      links.push_back(par->GetObjectRef(i));
    }
  }
  ASSERT_EQ(links.size(), 4u);
  EXPECT_TRUE(links[0]->Mode().Contains(zqobjIsOpening));
  // The target has the entity of the relationships part resolved, while the second link, which has
  // an anchor and no relationship, has the anchor's name as its source.
  EXPECT_EQ(links[0]->Source(), u"https://example.com/a?b=1&c=2");
  EXPECT_TRUE(links[1]->Mode().Contains(zqobjIsClosing));
  EXPECT_EQ(links[2]->Source(), u"intro");
  EXPECT_EQ(par->CharItem[5], u's');
  // The character style under the run's own bold.
  const Run site = RunAt(par, 5);
  // The style's 0000FF is blue, which a TColor holds in its high byte. Colour and underline come
  // from the character style and bold from the run, so both layers must have been applied.
  EXPECT_EQ(site.color, static_cast<TColor>(0xFF0000));
  EXPECT_TRUE(site.underline);
  EXPECT_TRUE(site.bold);
  const Run see = RunAt(par, 0);
  EXPECT_FALSE(see.underline);
}

TEST_F(DocxFidelity, RealTitleStyleWithThemeFonts) {
  ASSERT_EQ(LoadDocx(ReadFile(RealPath("docx4j__headers_footers.docx"))), "");
  TParagraph* title = nullptr;
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr && title == nullptr; p = p->Next()) {
    // Number 0 means that the paragraph has no style, so ABaseStyle is asked for the others alone.
    TZqTextStyle* base = p->BaseStyleNr() != 0 ? p->ABaseStyle() : nullptr;
    // Compares the style objects themselves, not their names. Empty paragraphs are passed over
    // because there is no character whose formatting could be read.
    if (base != nullptr && base == doc.RTFProps()->ParStyles()->GetStyle(u"Title")->GetTextStyle() &&
        p->CharCount > 0) {
      title = p;
    }
  }
  ASSERT_NE(title, nullptr);
  const Run r = RunAt(title, 0);
  EXPECT_EQ(r.font, u"Cambria");
  EXPECT_EQ(r.size, 2600);
}

TEST_F(DocxFidelity, NumberingFromStylesAndStartOverrides) {
  // The numbers expected in each file, in document order. In startOverride.docx the count goes 1,
  // 2 and then starts again at 10.
  struct Case {
    const char* file;
    std::vector<UnicodeString> numbers;
  };
  const Case cases[] = {{"style-numbering.docx", {u"1)", u"2)"}},
                        {"startOverride.docx", {u"1)", u"2)", u"10)", u"11)"}}};
  auto numbers = [](TZqRTFDataCollectionBase& d) {
    TZqRTFDataBlock* body = d.Get(zqIsBody, zqraOnAllPages, u"");
    // The numbers are counted in this pass, so it comes before the texts are read.
    body->RenumberText(nullptr);
    std::vector<UnicodeString> got;
    for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
      TZqTextStyle* style = nullptr;
      const UnicodeString text = p->GetNumberText(style, false);
      // Paragraphs without a number give an empty text and are left out, which makes the list
      // independent of plain paragraphs between the numbered ones.
      if (!text.empty()) got.push_back(text);
    }
    return got;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A new document for each file, so the lists of one cannot continue in the next.
    FreshDocument fresh;
    ASSERT_EQ(LoadInto(fresh.doc, ReadFile(RealPath(c.file)), u"DOCX"), "");
    EXPECT_EQ(numbers(fresh.doc), c.numbers);
    // Written and read again, the lists count the same.
    FreshDocument again;
    ASSERT_EQ(LoadInto(again.doc, docx_writer_test::SaveDocx(fresh.doc), u"DOCX"), "");
    EXPECT_EQ(numbers(again.doc), c.numbers);
  }
}

// A list level's indents are its paragraphs', whether the list comes from
// the paragraph style or the paragraph; the paragraph's own indents win.
TEST_F(DocxFidelity, ListLevelsIndentTheirParagraphs) {
  const std::string numbering =
      "<w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"multilevel\"/>"
      "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"-\"/>"
      "<w:pPr><w:ind w:left=\"142\" w:hanging=\"142\"/></w:pPr></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"-\"/>"
      "<w:pPr><w:ind w:left=\"284\" w:hanging=\"142\"/></w:pPr></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
  // Dash names the list but no level, which means level 0. The paragraphs of level 1 repeat the
  // list's number together with their level.
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"/>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Dash\"><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>";
  const std::string level1 =
      "<w:pStyle w:val=\"Dash\"/><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr>";
  const std::string body =
      "<w:p><w:pPr><w:pStyle w:val=\"Dash\"/></w:pPr><w:r><w:t>One</w:t></w:r></w:p>"
      "<w:p><w:pPr>" + level1 + "</w:pPr><w:r><w:t>Two</w:t></w:r></w:p>"
      "<w:p><w:pPr>" + level1 + "<w:ind w:left=\"720\"/></w:pPr><w:r><w:t>Own</w:t></w:r></w:p>";
  ASSERT_EQ(LoadDocx(Package(body, styles, numbering)), "");
  // A hanging indent is stored as a negative first-line indent, so hanging 142 becomes -142. Own
  // sets just its left indent to 720. The hanging part is not given there and still comes from the
  // list level, so the two values are inherited separately.
  const struct {
    const char16_t* par;
    int32_t left, first;
  } cases[] = {{u"One", 142, -142}, {u"Two", 284, -142}, {u"Own", 720, -142}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.par));
    TParagraph* par = ParWithText(c.par);
    ASSERT_NE(par, nullptr);
    EXPECT_EQ(par->AGetDefInherited(ZqAT_IndentLeft, 0), c.left);
    EXPECT_EQ(par->AGetDefInherited(ZqAT_IndentFirst, 0), c.first);
  }
}

TEST_F(DocxFidelity, SymbolFontBulletsBecomeTheirCharacters) {
  // The bullet of the symbol font's private character, one in a text font
  // that stays as it is, and text bullets without a font of their own,
  // which the symbol font a bullet list starts with has no glyphs for.
  const std::string numbering =
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"&#xF0B7;\"/><w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/>"
      "</w:rPr></w:lvl></w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"o\"/><w:rPr><w:rFonts w:ascii=\"Courier New\"/></w:rPr></w:lvl>"
      "</w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"&#x2022;\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"&#x2013;\"/></w:lvl><w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"&#xF0A7;\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num>";
  // One paragraph in the given list. The level defaults to 0, the first one.
  auto item = [](int num, const char* text, int level = 0) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) +
           "\"/><w:numId w:val=\"" + std::to_string(num) + "\"/></w:numPr></w:pPr><w:r><w:t>" +
           text + "</w:t></w:r></w:p>";
  };
  ASSERT_EQ(LoadDocx(Package(item(1, "dot") + item(2, "ring") + item(3, "plain") +
                                 item(3, "dash", 1) + item(3, "square", 2),
                             "", numbering)),
            "");
  std::vector<std::pair<UnicodeString, UnicodeString>> got;
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    TZqTextStyle* style = nullptr;
    const UnicodeString text = p->GetNumberText(style, false);
    // The font is taken from the style that GetNumberText hands back, and stays empty if there is
    // none. Each paragraph adds a pair, so a paragraph too many would fail the comparison as well.
    got.emplace_back(text, style != nullptr ? style->AGetFontName() : UnicodeString());
  }
  // In order: the private F0B7 in Symbol becomes a real bullet in Arial, the "o" keeps Courier
  // New, and bullet and dash without a font get Arial. The private F0A7, also without a font,
  // becomes the small square 25AA.
  const std::vector<std::pair<UnicodeString, UnicodeString>> expected = {
      {u"\u2022", u"Arial"}, {u"o", u"Courier New"}, {u"\u2022", u"Arial"},
      {u"\u2013", u"Arial"}, {u"\u25AA", u"Arial"}};
  EXPECT_EQ(got, expected);
}

TEST_F(DocxFidelity, SectionPropertiesEndTheirParagraphsSection) {
  // The first paragraph ends the landscape section; the second begins the
  // portrait one.
  const std::string body =
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\"/></w:sectPr></w:pPr>"
      "<w:r><w:t>wide</w:t></w:r></w:p>" +
      P("tall") + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
  ASSERT_EQ(LoadDocx(Package(body)), "");
  // WordprocessingML puts section properties into the last paragraph of a section, while the model
  // marks the paragraph that begins one. The mark therefore has to move on from "wide" to "tall".
  TParagraph* wide = ParWithText(u"wide");
  TParagraph* tall = ParWithText(u"tall");
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(tall, nullptr);
  EXPECT_FALSE(wide->prop.Contains(paprNewSection));
  EXPECT_TRUE(tall->prop.Contains(paprNewSection));
  // Section properties without a type mean a section that starts on the next page, hence the page
  // break here.
  EXPECT_TRUE(tall->prop.Contains(paprNewPage));
  // The first section's properties are the document's layout.
  TZqRTFSectionProps* first = wide->CurrentSection();
  // A paragraph in the first section may have no section object of its own, and then the
  // document's header holds its layout.
  if (first == nullptr) first = &doc.Header();
  TZqRTFSectionProps* second = tall->CurrentSection();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // 16838 wide and 11906 high is landscape, and the second section has the two swapped.
  EXPECT_TRUE(first->Landscape());
  EXPECT_FALSE(second->Landscape());
}

TEST_F(DocxFidelity, LastSectionColumnsStayWithTheirSection) {
  const std::string body =
      "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr></w:pPr>"
      "<w:r><w:t>one</w:t></w:r></w:p>" +
      P("two") + "<w:sectPr><w:type w:val=\"continuous\"/><w:cols w:num=\"2\" w:space=\"360\"/></w:sectPr>";
  ASSERT_EQ(LoadDocx(Package(body)), "");
  // Run on the document as read and again after a save. A failed ASSERT leaves just this function,
  // so the test goes on to the save either way.
  auto check = [](TZqRTFDataCollectionBase& d) {
    TParagraph* one = d.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
    ASSERT_NE(one, nullptr);
    TParagraph* two = one->NextPar();
    ASSERT_NE(two, nullptr);
    // The second argument is the answer when nothing is set, so the first section passes with an
    // explicit single column as well as with none. The two columns come from the properties at the
    // end of the body and must not reach back to it.
    EXPECT_EQ(one->AGetDef(ZqAT_COLUMNS, 1), 1);
    EXPECT_EQ(two->AGetDef(ZqAT_COLUMNS, 1), 2);
    EXPECT_EQ(two->AGetDef(ZqAT_COLUMN_X, 0), 360);
    EXPECT_TRUE(two->prop.Contains(paprNewSection));
  };
  check(doc);
  FreshDocument again;
  ASSERT_EQ(LoadInto(again.doc, docx_writer_test::SaveDocx(doc), u"DOCX"), "");
  check(again.doc);
}

TEST_F(DocxFidelity, TrackedDeletionStaysVisibleStruckOut) {
  ASSERT_EQ(LoadDocx(ReadFile(RealPath("tracked-deletion.docx"))), "");
  TParagraph* par = FirstTextPar();
  ASSERT_NE(par, nullptr);
  EXPECT_EQ(par->GetText(false, false, false), u"Kept deleted end.");
  // "Kept " fills 0 to 4, "deleted" 5 to 11 and the blank 12, so 13 is the first letter of "end."
  // The deleted word stays in the text and just its own characters are struck out.
  EXPECT_FALSE(RunAt(par, 0).strike);
  EXPECT_TRUE(RunAt(par, 5).strike);
  EXPECT_FALSE(RunAt(par, 13).strike);
}

// A table style: a bold header row with a bottom border, banded shading
// on the rows below it, outer borders from the whole table.
TEST_F(DocxFidelity, TableStyleFormatsTheCells) {
  // The style works on three levels: the whole table gives text colour and outer lines, firstRow
  // gives bold and a double bottom line, and band1Horz gives the shading. The table's tblLook
  // turns on the header row and leaves banding active.
  const std::string styles =
      "<w:style w:type=\"table\" w:styleId=\"Banded\"><w:rPr><w:color w:val=\"222222\"/></w:rPr>"
      "<w:tblPr><w:tblStyleRowBandSize w:val=\"1\"/><w:tblBorders>"
      "<w:top w:val=\"single\" w:sz=\"8\" w:color=\"000000\"/>"
      "<w:bottom w:val=\"single\" w:sz=\"8\" w:color=\"000000\"/></w:tblBorders></w:tblPr>"
      "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr><w:tcPr><w:tcBorders>"
      "<w:bottom w:val=\"double\" w:sz=\"4\" w:color=\"FF0000\"/></w:tcBorders></w:tcPr></w:tblStylePr>"
      "<w:tblStylePr w:type=\"band1Horz\"><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" "
      "w:fill=\"C0C0C0\"/></w:tcPr></w:tblStylePr></w:style>";
  auto cell = [](const char* text) {
    return std::string("<w:tc><w:p><w:r><w:t>") + text + "</w:t></w:r></w:p></w:tc>";
  };
  const std::string body =
      "<w:tbl><w:tblPr><w:tblStyle w:val=\"Banded\"/><w:tblLook w:firstRow=\"1\" "
      "w:noHBand=\"0\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/>"
      "</w:tblGrid><w:tr><w:trPr><w:trHeight w:val=\"500\"/></w:trPr>" + cell("Name") +
      cell("Age") + "</w:tr><w:tr>" + cell("Ann") +
      cell("30") + "</w:tr><w:tr>" + cell("Bob") + cell("40") + "</w:tr><w:tr>" + cell("Cy") +
      cell("50") + "</w:tr></w:tbl>" + P("after");
  ASSERT_EQ(LoadDocx(Package(body, styles)), "");
  TParagraph* table = Body()->_FFirstPar();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->ParagraphType(), zqIsTable);
  std::vector<std::vector<TParagraph*>> rows;
  // Rows are the children of the table paragraph and cells the children of a row. NextPar stays on
  // its level, where Next would go down into the children.
  for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
    rows.emplace_back();
    for (TParagraph* c = r->ChildPar(); c != nullptr; c = c->NextPar()) rows.back().push_back(c);
  }
  ASSERT_EQ(rows.size(), 4u);
  // Gives -1 for a side without a line, so a missing line is not taken for border type 0, which is
  // the single line. The flag 2 is the top side and 8 the bottom.
  auto side = [](TParagraph* c, int32_t flag, int32_t typeCode) {
    return (c->AGetDef(ZqAT_BorderFlags, 0) & flag) != 0 ? c->AGetDef(typeCode, -1) : -1;
  };
  auto shaded = [](TParagraph* c) {
    return c->AGetColor(ZqAT_FGColor) == static_cast<TColor>(0xC0C0C0);
  };
  for (TParagraph* c : rows[0]) {
    EXPECT_TRUE(RunAt(c, 0).bold);
    // The header row's own bottom line wins over what the whole table would give there, while its
    // top side still has the table's outer line.
    EXPECT_EQ(side(c, 8, ZqAT_BorderTypeB), 2);  // the header row's double bottom line
    EXPECT_EQ(side(c, 2, ZqAT_BorderTypeT), 0);  // the table's top line
    EXPECT_FALSE(shaded(c));
  }
  for (size_t r = 1; r < rows.size(); ++r) {
    for (TParagraph* c : rows[r]) {
      SCOPED_TRACE(r);
      EXPECT_FALSE(RunAt(c, 0).bold);
      EXPECT_EQ(RunAt(c, 0).color, static_cast<TColor>(0x222222));
      // Bands are counted from the first row below the header. With a band size of 1, rows 1 and 3
      // are shaded and row 2 is not.
      EXPECT_EQ(shaded(c), r % 2 == 1);
    }
  }
  // The last row lies at the table's edge and so takes the outer bottom line, of type 0.
  for (TParagraph* c : rows[3]) EXPECT_EQ(side(c, 8, ZqAT_BorderTypeB), 0);
  // A row height without a rule is the least height.
  EXPECT_EQ(table->ChildPar()->AGetDef(ZqAT_BoxMinHeight, 0), 500);
}

// A layout table of a gridded style whose own borders are all none, and a
// heading whose mark and content control are underlined around a run that
// is not: no grid, and no underline beyond the underlined runs.
TEST_F(DocxFidelity, OwnNoneBordersAndMarkPropertiesStayWhereTheyBelong) {
  const std::string styles =
      "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:tblPr><w:tblBorders>"
      "<w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
      "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
      "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>"
      "</w:tblBorders></w:tblPr></w:style>";
  auto cell = [](const char* text) {
    return std::string("<w:tc><w:p><w:r><w:t>") + text + "</w:t></w:r></w:p></w:tc>";
  };
  // Both tables have the same style and cells and differ just in the borders of their own, so a
  // difference in the result comes from those.
  auto table = [&](const std::string& own) {
    return "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/>" + own +
           "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
           "<w:tr>" + cell("a") + cell("b") + "</w:tr><w:tr>" + cell("c") + cell("d") +
           "</w:tr></w:tbl>";
  };
  // Both spellings of "no line", none and nil, are used, and all six sides are named, because a
  // side left out would still come from the style.
  const std::string none =
      "<w:tblBorders><w:top w:val=\"none\" w:sz=\"0\"/><w:left w:val=\"none\"/>"
      "<w:bottom w:val=\"none\"/><w:right w:val=\"nil\"/><w:insideH w:val=\"none\"/>"
      "<w:insideV w:val=\"none\"/></w:tblBorders>";
  const std::string mark = "<w:rPr><w:b/><w:u w:val=\"single\"/></w:rPr>";
  const std::string body =
      table(none) + P("between") + table("") +
      "<w:p><w:pPr><w:jc w:val=\"center\"/>" + mark + "</w:pPr><w:r>" + mark +
      "<w:t>Invoice</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
      "<w:sdt><w:sdtPr>" + mark + "<w:text/></w:sdtPr><w:sdtContent><w:r>" + mark +
      "<w:t>1234</w:t></w:r></w:sdtContent></w:sdt></w:p>"
      "<w:p><w:pPr><w:rPr><w:sz w:val=\"40\"/><w:u w:val=\"single\"/></w:rPr></w:pPr></w:p>";
  ASSERT_EQ(LoadDocx(Package(body, styles)), "");
  std::vector<TParagraph*> tables;
  // NextPar visits the top level alone, so the paragraphs in the cells are not looked at.
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->ParagraphType() == zqIsTable) tables.push_back(p);
  }
  ASSERT_EQ(tables.size(), 2u);
  auto flagsOfCells = [](TParagraph* t) {
    std::vector<int32_t> out;
    for (TParagraph* r = t->ChildPar(); r != nullptr; r = r->NextPar()) {
      for (TParagraph* c = r->ChildPar(); c != nullptr; c = c->NextPar()) {
        // The low four bits are the four sides: 1 left, 2 top, 4 right, 8 bottom. 15 therefore
        // means a line on each side.
        out.push_back(c->AGetDef(ZqAT_BorderFlags, 0) & 15);
      }
    }
    return out;
  };
  EXPECT_EQ(flagsOfCells(tables[0]), std::vector<int32_t>(4, 0));
  // The control: the same style without borders of the table's own does draw the full grid, inside
  // lines included.
  EXPECT_EQ(flagsOfCells(tables[1]), std::vector<int32_t>(4, 15));

  TParagraph* heading = ParWithText(u"Invoice 1234");
  ASSERT_NE(heading, nullptr);
  // Text without attributes of its own is drawn in the paragraph's: the
  // blank between the two underlined runs must not get the mark's.
  EXPECT_EQ(heading->AGetCharStyle(ZqStyleBit(afsUnderline)), tsIgnore);
  // "Invoice" fills 0 to 6, so 7 is the blank without underline, and 8 is the first digit, which
  // comes from the content control. The control itself adds no character.
  EXPECT_FALSE(RunAt(heading, 7).underline);
  EXPECT_TRUE(RunAt(heading, 0).underline);
  EXPECT_TRUE(RunAt(heading, 8).underline);
  // An empty paragraph keeps its mark's size: it sizes its line.
  TParagraph* empty = heading->NextPar();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->CharCount, 0);
  // The mark's size of 40 half points is 20 points, stored as 2000. With no characters in the
  // paragraph, the size can be kept in the paragraph's own attributes alone.
  EXPECT_EQ(empty->AGetDef(ZqAT_CharFontSize, 0), 2000);
}

TEST_F(DocxFidelity, EndnoteReadAndWrittenBack) {
  ASSERT_EQ(LoadDocx(ReadFile(RealPath("endnote-mark.docx"))), "");
  // The text of the first read is the reference for the last check. The note's words must be in it
  // already, or two reads that both lost the endnote would compare equal.
  const std::string first = document_text::DocumentText(doc);
  EXPECT_NE(first.find("An endnote."), std::string::npos) << first;
  const docx_writer_test::Package saved = docx_writer_test::Unzip(docx_writer_test::SaveDocx(doc));
  const std::string notes = saved["word/endnotes.xml"];
  EXPECT_NE(notes.find("An endnote."), std::string::npos);
  // The note has to keep the mark that shows its number, and the body has to refer to the note by
  // the id it is written under.
  EXPECT_NE(notes.find("<w:endnoteRef/>"), std::string::npos);
  EXPECT_NE(saved["word/document.xml"].find("<w:endnoteReference w:id=\"1\""), std::string::npos);
  // A part in the package is not enough: it also needs its content type and a relationship from
  // the main document, or other programs do not find it.
  EXPECT_NE(saved["[Content_Types].xml"].find("/word/endnotes.xml"), std::string::npos);
  EXPECT_NE(saved["word/_rels/document.xml.rels"].find("relationships/endnotes"), std::string::npos);
  FreshDocument again;
  ASSERT_EQ(LoadInto(again.doc, docx_writer_test::SaveDocx(doc), u"DOCX"), "");
  EXPECT_EQ(document_text::DocumentText(again.doc), first);
}

TEST_F(DocxFidelity, PictureDescriptionAndSoftHyphensWrittenBack) {
  // A picture's description and a soft hyphen come back from a save.
  const std::string body =
      "<w:p><w:r><w:t>Hy</w:t><w:softHyphen/><w:t>phen</w:t></w:r><w:r><w:drawing><wp:inline>"
      "<wp:extent cx=\"914400\" cy=\"914400\"/><wp:docPr id=\"1\" name=\"p\" descr=\"A red &amp; square\"/>"
      "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId1\"/></pic:blipFill>"
      "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
  // No styles are given, so the picture's relationship is the first one and gets the rId1 that the
  // body embeds.
  ASSERT_EQ(LoadDocx(Package(body, "", "", "", {{"word/media/red.png", PixelPng()}},
                             {{"image", "media/red.png"}})),
            "");
  auto check = [](TZqRTFDataCollectionBase& d) {
    TParagraph* par = d.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
    ASSERT_NE(par, nullptr);
    // Six letters and the picture. The soft hyphen takes no position of its own.
    ASSERT_GE(par->CharCount, 7);
    // The hyphen is a flag on the character behind it, here the "p" at index 2. The "y" before it
    // must not carry the flag.
    EXPECT_NE(par->CharAttr[2] & ZqCharFlagHyphen, 0u);
    EXPECT_EQ(par->CharAttr[1] & ZqCharFlagHyphen, 0u);
    ASSERT_TRUE(par->IsCharObject(6));
    // The description from the drawing becomes the name of the picture object, with its entity
    // resolved. It must be escaped again when it is written.
    EXPECT_EQ(par->GetObjectRef(6)->Name(), u"A red & square");
  };
  check(doc);
  const std::string saved = docx_writer_test::SaveDocx(doc);
  const std::string xml = docx_writer_test::Unzip(saved)["word/document.xml"];
  EXPECT_NE(xml.find("descr=\"A red &amp; square\""), std::string::npos);
  EXPECT_NE(xml.find("<w:softHyphen/>"), std::string::npos);
  FreshDocument again;
  ASSERT_EQ(LoadInto(again.doc, saved, u"DOCX"), "");
  check(again.doc);
}

// Comments become annotations where their marks stand, holding the
// comment's text with its author as the name, and are comments again
// after a save.
TEST_F(DocxFidelity, CommentsReadAsAnnotationsAndWrittenBack) {
  // The range marks around "text" and the reference have the same id, 7. The annotation is
  // expected where the reference stands, behind the range.
  const std::string body =
      "<w:p><w:r><w:t>Before</w:t></w:r><w:commentRangeStart w:id=\"7\"/><w:r><w:t>text</w:t></w:r>"
      "<w:commentRangeEnd w:id=\"7\"/><w:r><w:commentReference w:id=\"7\"/></w:r>"
      "<w:r><w:t>after</w:t></w:r></w:p>";
  // Two paragraphs, one with a character outside ASCII, and a second comment that nothing in the
  // body refers to.
  const std::string comments =
      "<w:comment w:id=\"7\" w:author=\"Ann &amp; Bo\" w:date=\"2024-01-02T03:04:05Z\">"
      "<w:p><w:r><w:annotationRef/></w:r><w:r><w:t>First line</w:t></w:r></w:p>"
      "<w:p><w:r><w:t xml:space=\"preserve\">Second \xC3\xBC</w:t></w:r></w:p></w:comment>"
      "<w:comment w:id=\"8\" w:author=\"X\"><w:p><w:r><w:t>Unused</w:t></w:r></w:p></w:comment>";
  ASSERT_EQ(LoadDocx(Package(body, "", "", "", {{"word/comments.xml", Part("comments", comments)}},
                             {{"comments", "comments.xml"}})),
            "");
  auto check = [](TZqRTFDataCollectionBase& d) {
    TParagraph* par = d.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
    ASSERT_NE(par, nullptr);
    // "Before" and "text" make ten characters, the annotation is the one at 10, and "after" adds
    // five more. The range marks leave nothing in the text.
    ASSERT_EQ(par->CharCount, 16);
    ASSERT_TRUE(par->IsCharObject(10));
    TZqTextObj* obj = par->GetObjectRef(10);
    EXPECT_EQ(obj->Name(), u"Ann & Bo");
    // The cast gives null when the object holds something other than an annotation, and the check
    // after it stops before it is used.
    auto* note = dynamic_cast<TZqOAnnotation*>(obj->ObjRef());
    ASSERT_NE(note, nullptr);
    // The comment's paragraphs are joined with a newline, and the reference mark at its start
    // leaves no trace.
    EXPECT_EQ(note->Caption(), u"First line\nSecond \u00FC");
    const std::string text = document_text::DocumentText(d);
    // In the document text an annotation appears by its object type alone, so its words must not
    // be found there. Finding them would mean that they had been read as body text or as a block
    // of their own.
    EXPECT_EQ(text.find("First line"), std::string::npos) << text;
    EXPECT_EQ(text.find("Unused"), std::string::npos) << text;
  };
  check(doc);
  const std::string saved = docx_writer_test::SaveDocx(doc);
  docx_writer_test::Package package = docx_writer_test::Unzip(saved);
  // Ids are given anew on saving: the comment that came in as 7 goes out as 0.
  EXPECT_NE(package["word/document.xml"].find("<w:commentReference w:id=\"0\"/>"),
            std::string::npos);
  const std::string part = package["word/comments.xml"];
  // The author's name was resolved to "Ann & Bo" in the model and has to be escaped again in the
  // parameter.
  EXPECT_NE(part.find("w:author=\"Ann &amp; Bo\""), std::string::npos) << part;
  EXPECT_NE(part.find("First line"), std::string::npos) << part;
  EXPECT_NE(package["word/_rels/document.xml.rels"].find("relationships/comments\""),
            std::string::npos);
  EXPECT_NE(package["[Content_Types].xml"].find("/word/comments.xml"), std::string::npos);
  FreshDocument again;
  ASSERT_EQ(LoadInto(again.doc, saved, u"DOCX"), "");
  check(again.doc);
}

// A header of the last page, which WordprocessingML has no type for, is
// referenced by an element of the system's own namespace that other
// programs are told to skip, and reads back as the last page's.
TEST_F(DocxFidelity, LastPageHeadersSurviveASave) {
  const std::string body =
      P("one") +
      "<w:sectPr xmlns:zq=\"urn:quorvex:wordprocessing:2026\">"
      "<w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
      "<zq:headerReference zq:type=\"onLastPage\" r:id=\"rId2\"/>"
      "<zq:footerReference zq:type=\"onLastPage\" r:id=\"rId3\"/></w:sectPr>";
  // The parts get rId1 to rId3 in the order of this list, and the references in the body depend on
  // that.
  ASSERT_EQ(LoadDocx(Package(body, "", "", "",
                             {{"word/header1.xml", Part("hdr", P("ALL"))},
                              {"word/header2.xml", Part("hdr", P("LAST"))},
                              {"word/footer1.xml", Part("ftr", P("END"))}},
                             {{"header", "header1.xml"},
                              {"header", "header2.xml"},
                              {"footer", "footer1.xml"}})),
            "");
  auto blocks = [](TZqRTFDataCollectionBase& d) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < d.Count(); ++i) {
      TZqRTFDataBlock* block = d.GetItem(i);
      if (block->Kind() == zqIsHeader || block->Kind() == zqIsFooter) {
        // Kind, page range and text in one string. Sorting makes the order of the blocks in the
        // document irrelevant and puts the footer ahead of the headers.
        out.push_back(std::string(block->Kind() == zqIsHeader ? "H" : "F") +
                      std::to_string(block->Range()) + ":" + document_text::BlockText(block));
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> first = blocks(doc);
  ASSERT_EQ(first.size(), 3u);
  // Each entry reads like "F4:<depth>.<kind>|END|". The first three characters and the part from
  // the first bar on are joined, which leaves out depth and kind, as they do not matter here.
  EXPECT_EQ(first[0].substr(0, 3) + first[0].substr(first[0].find('|')), "F4:|END|\n");
  EXPECT_EQ(first[1].substr(0, 3) + first[1].substr(first[1].find('|')), "H0:|ALL|\n");
  EXPECT_EQ(first[2].substr(0, 3) + first[2].substr(first[2].find('|')), "H4:|LAST|\n");
  const std::string saved = docx_writer_test::SaveDocx(doc);
  const std::string xml = docx_writer_test::Unzip(saved)["word/document.xml"];
  // The prefix must be listed as ignorable, since a program that does not know the namespace could
  // otherwise refuse the file.
  EXPECT_NE(xml.find("mc:Ignorable=\"zq\""), std::string::npos);
  EXPECT_NE(xml.find("<zq:headerReference zq:type=\"onLastPage\""), std::string::npos) << xml;
  // The type must not appear in the standard namespace, which has no such value.
  EXPECT_EQ(xml.find("w:type=\"onLastPage\""), std::string::npos) << xml;
  FreshDocument again;
  ASSERT_EQ(LoadInto(again.doc, saved, u"DOCX"), "");
  EXPECT_EQ(blocks(again.doc), first);
}

// Files whose tables changed at every save: the second read of our own
// file holds what the first did.
TEST_F(DocxFidelity, TablesAreFixedPointsOfTheWriter) {
  // Three reads with two saves between them. If the first save alone differed, d1 against d2 would
  // show it, and a change that comes with each save also shows in d2 against d3.
  for (const char* file : {"bookmark_in_cell_doubled.docx", "cell_paragraphs_doubled.docx"}) {
    SCOPED_TRACE(file);
    FreshDocument d1;
    ASSERT_EQ(LoadInto(d1.doc, ReadFile(RealPath(file)), u"DOCX"), "");
    FreshDocument d2;
    ASSERT_EQ(LoadInto(d2.doc, docx_writer_test::SaveDocx(d1.doc), u"DOCX"), "");
    FreshDocument d3;
    ASSERT_EQ(LoadInto(d3.doc, docx_writer_test::SaveDocx(d2.doc), u"DOCX"), "");
    EXPECT_EQ(document_text::DocumentText(d3.doc), document_text::DocumentText(d2.doc));
    EXPECT_EQ(document_text::DocumentText(d2.doc), document_text::DocumentText(d1.doc));
  }
}

// Loads into a document that holds headers of an earlier load: a load that
// stands replaces them, a failed one leaves them and the page layout.
TEST_F(DocxFidelity, LaterLoadsReplaceOrKeepEarlierHeaders) {
  // Builds a package whose all-pages header is rId1 and, if a first-page text is given, whose
  // first-page header is rId2. The bodies below name these ids.
  auto withHeaders = [](const std::string& body, const char* all, const char* first) {
    std::vector<std::pair<std::string, std::string>> members = {
        {"word/header1.xml", Part("hdr", P(all))}};
    std::vector<std::pair<std::string, std::string>> rels = {{"header", "header1.xml"}};
    if (first != nullptr) {
      members.push_back({"word/header2.xml", Part("hdr", P(first))});
      rels.push_back({"header", "header2.xml"});
    }
    return Package(body, "", "", "", members, rels);
  };
  // Lists the header blocks with their page range in front. Sorting puts the all-pages header,
  // whose range is 0, first.
  auto headers = [](TZqRTFDataCollectionBase& d) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < d.Count(); ++i) {
      TZqRTFDataBlock* block = d.GetItem(i);
      if (block->Kind() == zqIsHeader) {
        out.push_back(std::to_string(block->Range()) + ":" + document_text::BlockText(block));
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::string plain =
      P("one") + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/></w:sectPr>";
  ASSERT_EQ(LoadDocx(withHeaders(plain, "AAA", nullptr)), "");
  // Kept to show that the failing loads below change nothing.
  const std::vector<std::string> before = headers(doc);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_NE(before[0].find("AAA"), std::string::npos);

  // A failing main part, after section properties that change the layout.
  const int32_t width = doc.Header().PageWidth();
  // The row outside a table makes the reader fail. It stands after the section properties, so the
  // header and the page width of 20000 have been met by the time of the error.
  const std::string broken =
      "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
      "<w:pgSz w:w=\"20000\" w:h=\"11906\"/></w:sectPr></w:pPr></w:p><w:tr></w:tr>";
  EXPECT_NE(LoadDocx(withHeaders(broken, "BROKEN", nullptr)), "");
  EXPECT_EQ(headers(doc), before);
  EXPECT_EQ(doc.Header().PageWidth(), width);
  // Nor does a failed load keep the sections it started.
  const int32_t sections = doc.SectionPropertyCount();
  const std::string sectioned =
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"20000\" w:h=\"11906\"/></w:sectPr></w:pPr></w:p>" +
      P("new section") + "<w:tr></w:tr>";
  EXPECT_NE(LoadDocx(withHeaders(sectioned, "BROKEN", nullptr)), "");
  EXPECT_EQ(doc.SectionPropertyCount(), sections);
  EXPECT_EQ(headers(doc), before);

  // A title page: the first-page header and the new all-pages one.
  const std::string titled =
      P("two") +
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
      "<w:headerReference w:type=\"first\" r:id=\"rId2\"/><w:titlePg/></w:sectPr>";
  // This load succeeds, so the header "AAA" has to go. With exactly two headers left, the new ones
  // have replaced it and were not added to it.
  ASSERT_EQ(LoadDocx(withHeaders(titled, "BBB", "FIRST")), "");
  const std::vector<std::string> after = headers(doc);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(after[0].find("BBB"), std::string::npos);
  EXPECT_NE(after[1].find("FIRST"), std::string::npos);
}

// The directions of a body: each paragraph's text with "rtl" when it runs
// from right to left, and each table row's "row" with "rtl" likewise.
std::vector<std::string> Directions(TZqRTFDataBlock* body) {
  std::vector<std::string> out;
  auto rtl = [](TParagraph* p) { return p->prop.Contains(paprRightToLeft) ? " rtl" : ""; };
  // Goes along the top level and enters tables by hand, so that rows and cells are reported
  // together and not once more as paragraphs.
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->ParagraphType() != zqIsTable) {
      // Empty paragraphs are left out, since formats differ in whether one follows a table at the
      // end.
      if (p->CharCount > 0) out.push_back(Utf8Encode(p->WideText()) + rtl(p));
      continue;
    }
    for (TParagraph* row = p->ChildPar(); row != nullptr; row = row->NextPar()) {
      std::string cells;
      for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
        cells += Utf8Encode(c->WideText()) + rtl(c) + ";";
      }
      // The direction of the row comes after its cells: a right-to-left row whose first cell's
      // paragraph is also right-to-left gives "row a rtl;b; rtl".
      out.push_back("row " + cells + rtl(row));
    }
  }
  return out;
}

// Right-to-left paragraphs and tables of a DOCX get what the RTF reader
// gives their RTF counterparts (paragraphs, rows and a cell's paragraph),
// and our writer writes them back.
TEST_F(DocxFidelity, RightToLeftParagraphsAndTablesReadAsInRtf) {
  // The reference document. The first table has the direction on both of its rows but on the
  // paragraph of just one cell, which shows that a row's direction does not pass to the paragraphs
  // in it.
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
      "\\pard\\rtlpar\\qr One\\par\\pard\\ltrpar Two\\par"
      "\\trowd\\rtlrow\\cellx2000\\cellx4000\\pard\\intbl\\rtlpar a\\cell\\pard\\intbl b\\cell\\row"
      "\\trowd\\rtlrow\\cellx2000\\cellx4000\\pard\\intbl c\\cell\\pard\\intbl d\\cell\\row"
      "\\pard\\ltrpar Three\\par"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl e\\cell\\pard\\intbl f\\cell\\row\\pard\\par}";
  auto cell = [](const char* text, const char* ppr = "") {
    return std::string("<w:tc><w:p><w:pPr>") + ppr + "</w:pPr><w:r><w:t>" + text +
           "</w:t></w:r></w:p></w:tc>";
  };
  auto table = [&](const std::string& tblPr, const std::string& rows) {
    return "<w:tbl><w:tblPr>" + tblPr +
           "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>" +
           rows + "</w:tbl>";
  };
  // The same content as DOCX, where the direction belongs to the whole table. The last table says
  // outright that it is off, which must read like the RTF table without the word.
  const std::string docx =
      "<w:p><w:pPr><w:bidi/><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>One</w:t></w:r></w:p>" +
      P("Two") +
      table("<w:bidiVisual/>", "<w:tr>" + cell("a", "<w:bidi/>") + cell("b") + "</w:tr><w:tr>" +
                                   cell("c") + cell("d") + "</w:tr>") +
      P("Three") +
      table("<w:bidiVisual w:val=\"0\"/>", "<w:tr>" + cell("e") + cell("f") + "</w:tr>") + P("");
  FreshDocument fromRtf;
  ASSERT_EQ(LoadInto(fromRtf.doc, rtf, u"RTF"), "");
  const std::vector<std::string> rtfDirections =
      Directions(fromRtf.doc.Get(zqIsBody, zqraOnAllPages, u""));
  const std::vector<std::string> expected = {
      "One rtl", "Two", "row a rtl;b; rtl", "row c;d; rtl", "Three", "row e;f;"};
  // The RTF result is checked against fixed values first, so that the two readers cannot agree on
  // something wrong.
  ASSERT_EQ(rtfDirections, expected);
  // Our RTF keeps them, the paragraphs of cells too.
  TMemoryStream rtfSaved;
  ASSERT_TRUE(fromRtf.doc.SaveToStream(rtfSaved, u"RTF"));
  FreshDocument rtfAgain;
  ASSERT_EQ(LoadInto(rtfAgain.doc, formats_test::StreamBytes(rtfSaved), u"RTF"), "");
  EXPECT_EQ(Directions(rtfAgain.doc.Get(zqIsBody, zqraOnAllPages, u"")), expected);

  ASSERT_EQ(LoadDocx(Package(docx)), "");
  EXPECT_EQ(Directions(Body()), rtfDirections);
  // -1 would mean that no alignment was set. The right alignment of the file is stored as 2.
  EXPECT_EQ(ParWithText(u"One")->AGetDef(ZqAT_Alignment, -1), 2);

  // Written and read again, the paragraphs keep their direction.
  FreshDocument again;
  ASSERT_EQ(LoadInto(again.doc, docx_writer_test::SaveDocx(doc), u"DOCX"), "");
  const std::vector<std::string> back = Directions(again.doc.Get(zqIsBody, zqraOnAllPages, u""));
  ASSERT_FALSE(back.empty());
  // After the save the two leading paragraphs are compared. The rows are followed through a save
  // in the next test.
  EXPECT_EQ(back[0], "One rtl");
  EXPECT_EQ(back[1], "Two");
}


// Each table row of a body: its cells' texts and "rtl" when the row runs
// from right to left.
std::vector<std::string> RowDirections(TZqRTFDataBlock* body) {
  std::vector<std::string> out;
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->NextPar()) {
    // Just tables are listed, and without the direction of the paragraphs in the cells, so what a
    // format does with those has no influence on the result.
    if (p->ParagraphType() != zqIsTable) continue;
    for (TParagraph* row = p->ChildPar(); row != nullptr; row = row->NextPar()) {
      std::string cells;
      for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
        cells += Utf8Encode(c->WideText()) + ";";
      }
      out.push_back(cells + (row->prop.Contains(paprRightToLeft) ? " rtl" : ""));
    }
  }
  return out;
}

// A right-to-left table read from RTF (\rtlrow) or DOCX (bidiVisual) keeps
// its direction through a save in each of our formats. A table whose rows
// run both ways keeps each row's direction where the format can say so;
// DOCX gives the whole table the direction of its first row.
TEST_F(DocxFidelity, RightToLeftTablesKeepTheirDirectionThroughEverySave) {
  // The second table mixes directions: its first row has none and its second runs from right to
  // left. That is the case in which the formats may differ.
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
      "\\trowd\\rtlrow\\cellx2000\\cellx4000\\pard\\intbl a\\cell\\pard\\intbl b\\cell\\row"
      "\\trowd\\rtlrow\\cellx2000\\cellx4000\\pard\\intbl c\\cell\\pard\\intbl d\\cell\\row"
      "\\pard Between\\par"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl e\\cell\\pard\\intbl f\\cell\\row"
      "\\trowd\\rtlrow\\cellx2000\\cellx4000\\pard\\intbl g\\cell\\pard\\intbl h\\cell\\row"
      "\\pard\\par}";
  auto cell = [](const char* text) {
    return std::string("<w:tc><w:p><w:r><w:t>") + text + "</w:t></w:r></w:p></w:tc>";
  };
  auto table = [&](const std::string& tblPr, const std::string& rows) {
    return "<w:tbl><w:tblPr>" + tblPr +
           "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>" +
           rows + "</w:tbl>";
  };
  const std::string docx =
      table("<w:bidiVisual/>", "<w:tr>" + cell("a") + cell("b") + "</w:tr><w:tr>" + cell("c") +
                                   cell("d") + "</w:tr>") +
      P("Between") + table("", "<w:tr>" + cell("e") + cell("f") + "</w:tr>") + P("");
  // A document to start from and the rows expected after reading it. The RTF source has four rows,
  // the DOCX one three, as a DOCX table cannot mix directions.
  struct Source {
    const char* name;
    std::string bytes;
    UnicodeString format;
    std::vector<std::string> rows;
  };
  const Source sources[] = {
      {"rtf", rtf, u"RTF", {"a;b; rtl", "c;d; rtl", "e;f;", "g;h; rtl"}},
      {"docx", Package(docx), u"DOCX", {"a;b; rtl", "c;d; rtl", "e;f;"}},
  };
  for (const Source& source : sources) {
    FreshDocument read;
    ASSERT_EQ(LoadInto(read.doc, source.bytes, source.format), "") << source.name;
    // The direct read has to be right first, so that a later difference can be put down to the
    // save.
    ASSERT_EQ(RowDirections(read.doc.Get(zqIsBody, zqraOnAllPages, u"")), source.rows)
        << source.name;
    for (const char16_t* format : {u"RTF", u"DOCX", u"HTML", u"QVX", u"XML"}) {
      SCOPED_TRACE(std::string(source.name) + " saved as " + Utf8Encode(format));
      TMemoryStream stream;
      // Saved and loaded under the same format name, into a document that holds nothing from
      // before.
      ASSERT_TRUE(read.doc.SaveToStream(stream, format));
      FreshDocument back;
      ASSERT_EQ(LoadInto(back.doc, formats_test::StreamBytes(stream), format), "");
      std::vector<std::string> expected = source.rows;
      // Four rows mark the RTF source. Its last row follows a left-to-right one in the same table,
      // so a DOCX save gives it that direction and " rtl" is lost.
      if (UnicodeString(format) == u"DOCX" && expected.size() == 4) expected[3] = "g;h;";
      EXPECT_EQ(RowDirections(back.doc.Get(zqIsBody, zqraOnAllPages, u"")), expected);
    }
  }
}

// The lines of each cell of a table's rows: per side set, its letter and
// width ("L24 T8 R4 B16").
std::vector<std::string> CellLines(TParagraph* table) {
  std::vector<std::string> out;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
      // The bits say which sides have a line. A width stored for a side whose bit is not set does
      // not count.
      const int32_t flags = c->AGetDef(ZqAT_BorderFlags, 0);
      std::string sides;
      const struct {
        char letter;
        int32_t flag, width;
      } kSides[] = {{'L', 1, ZqAT_BorderWidthL},
                    {'T', 2, ZqAT_BorderWidthT},
                    {'R', 4, ZqAT_BorderWidthR},
                    {'B', 8, ZqAT_BorderWidthB}};
      for (const auto& s : kSides) {
        if ((flags & s.flag) == 0) continue;
        if (!sides.empty()) sides += ' ';
        // Sides are joined with blanks in the fixed order left, top, right, bottom, so a cell with
        // just the bits 2 and 8 gives something like "T16 B8". A cell without lines gives an empty
        // string and still keeps its place in the list.
        sides += s.letter + std::to_string(c->AGetDef(s.width, 0));
      }
      out.push_back(sides);
    }
  }
  return out;
}

// A table's own lines (tblBorders, without a table style) reach its cells:
// the outer sides at the table's edges, the inside lines between the cells,
// in a right-to-left table with the first cell at the right edge. A side a
// cell sets to none itself stays without a line. The cells keep their
// tcW widths, and an RTF save keeps the lines.
TEST_F(DocxFidelity, TheTablesOwnLinesReachItsCells) {
  auto side = [](const char* name, int sz) {
    return std::string("<w:") + name + " w:val=\"single\" w:sz=\"" + std::to_string(sz) +
           "\" w:space=\"0\" w:color=\"auto\"/>";
  };
  // Left, right and the two inside lines all have sizes of their own, so a line that ends up on
  // the wrong side is seen by its width. Top and bottom share 4 and are told apart from the inside
  // line, which has 8.
  const std::string borders = "<w:tblBorders>" + side("top", 4) + side("left", 12) +
                              side("bottom", 4) + side("right", 16) + side("insideH", 8) +
                              side("insideV", 2) + "</w:tblBorders>";
  auto cell = [](const char* text, int width, const char* tcBorders = "") {
    return "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/>" +
           tcBorders + "</w:tcPr><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>";
  };
  // Used for the last cell alone, to take away a line that the table would give it.
  const char* nilLeft = "<w:tcBorders><w:left w:val=\"nil\"/></w:tcBorders>";
  auto tableXml = [&](const char* direction) {
    return std::string("<w:tbl><w:tblPr>") + direction +
           "<w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblInd w:w=\"108\" w:type=\"dxa\"/>" + borders +
           "<w:tblLayout w:type=\"fixed\"/><w:tblLook w:val=\"04A0\"/></w:tblPr>"
           "<w:tblGrid><w:gridCol w:w=\"3150\"/><w:gridCol w:w=\"2790\"/></w:tblGrid>"
           "<w:tr>" +
           cell("a", 3150) + cell("b", 2790) + "</w:tr><w:tr>" + cell("c", 3150) +
           cell("d", 2790, nilLeft) + "</w:tr></w:tbl>" + P("");
  };
  struct Case {
    const char* name;
    const char* direction;
    std::vector<std::string> lines;
  };
  // The widths are twice the sizes in the file. From left to right, cell a has the table's left
  // line (12, so 24), the top (8), the inside lines to its right (4) and below it (16). From right
  // to left, a lies at the right edge and has 32 there, with the inside line on its left. In both
  // cases d lacks the left line it set to nil, while c keeps the inside line on its own side.
  const Case cases[] = {
      {"left to right", "", {"L24 T8 R4 B16", "L4 T8 R32 B16", "L24 T16 R4 B8", "T16 R32 B8"}},
      {"right to left",
       "<w:bidiVisual/>",
       {"L4 T8 R32 B16", "L24 T8 R4 B16", "L4 T16 R32 B8", "T16 R4 B8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases load into the same document, so the second load has to replace the table of the
    // first.
    ASSERT_EQ(LoadDocx(Package(tableXml(c.direction))), "");
    TParagraph* table = Body()->_FFirstPar();
    while (table != nullptr && table->ParagraphType() != zqIsTable) table = table->NextPar();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(CellLines(table), c.lines);
    TParagraph* first = table->ChildPar()->ChildPar();
    // The widths are in document order, so a has 3150 in both directions, whichever edge it lies
    // at.
    EXPECT_EQ(first->AGetDef(ZqAT_COLWIDTH, 0), 3150);
    EXPECT_EQ(first->NextPar()->AGetDef(ZqAT_COLWIDTH, 0), 2790);

    // Through RTF the cells keep their lines.
    FreshDocument back;
    // The RTF is read into a second document and its first table searched for again, since the
    // saved form may have paragraphs ahead of it.
    ASSERT_EQ(LoadInto(back.doc, Save(u"RTF"), u"RTF"), "");
    TParagraph* again = back.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
    while (again != nullptr && again->ParagraphType() != zqIsTable) again = again->NextPar();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CellLines(again), c.lines);
  }
}

}  // namespace docx_fidelity
