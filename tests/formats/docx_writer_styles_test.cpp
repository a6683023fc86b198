// The styles and numbering parts of our DOCX: used paragraph styles with
// their base styles, the document defaults, bullet and number levels, outline
// groups and single lists, and the numbering read back by our reader.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/strutils.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "tests/formats/docx_reader_support.h"
#include "tests/formats/docx_saved_package.h"

namespace docx_writer_styles {

using docx_saved::Between;
using docx_saved::Count;

// Tests how paragraph styles and numbering are written to word/styles.xml and word/numbering.xml.
// Most tests fill the style collections of the fixture's document properties, tie paragraphs to
// them by number or identifier, save, and look for exact pieces of XML; some load the bytes into a
// fresh document and compare the model instead. A style has to be in its collection before a
// paragraph or another style can refer to it. LevelOf takes a shortcut and asks the writer for one
// level's text and format without saving.
class DocxWriterStyles : public docx_saved::DocxWriterDocument {
protected:
  TZqRTFStyleCollection* Styles() { return props.ParStyles(); }
  TZqRTFNumberStyleCollection* Numbers() { return props.NumberStyles(); }
  // A single numbering style with these texts and mode.
  TZqRTFNumberingStyle* Single(int32_t mode) {
    TZqRTFNumberingStyle* style = dynamic_cast<TZqRTFNumberingStyle*>(Numbers()->Add(u"", 0));
    style->GetTextStyle()->AClear();
    style->GetTextStyle()->ASet(ZqAT_NumberMode, mode);
    return style;
  }
  // Levels count from 1 here, while the file counts from 0: level 3 is written as w:ilvl 2. A
  // level of 0 leaves the attribute unset, as for a single list.
  void Number(TParagraph* par, TZqRTFNumberingStyle* style, int32_t level = 0) {
    par->ASet(ZqAT_NumberStyle, style->Number());
    if (level > 0) par->ASet(ZqAT_NumberLevel, level);
  }
  // The level text and format the writer gives a numbering store.
  std::pair<std::string, std::string> LevelOf(TZqTextStyle* store, int32_t level) {
    TZqDOCXWriter writer(&doc);
    UnicodeString text;
    std::string format;
    writer.GetLevelTextAndFormat(store, level, text, format);
    return {Utf8Encode(text), format};
  }
};

TEST_F(DocxWriterStyles, UsedStylesAreWrittenWithTheirBaseStylesAfterThem) {
  TZqTextStyle* h1 = Styles()->AddStyle(u"Heading1", ZqStyleUsedByAll);
  h1->ASet(ZqAT_SpaceBefore, 240);
  // The value 1 is what has to come out as <w:b/> in the run properties of Heading1 below.
  h1->ASetAddCharStyle(1);
  TZqTextStyle* h2 = Styles()->AddStyle(u"Heading2", ZqStyleUsedByAll);
  // The base style is given by identifier, so Heading1 has to be added before this line; the next
  // style is given by name.
  h2->ASetBaseStyle(Styles()->GetID(u"Heading1"));
  h2->ASet(ZqAT_IndentLeft, 360);
  Styles()->GetStyle(u"Heading2")->SetNextStyleName(u"Heading1");
  Styles()->AddStyle(u"Unused", ZqStyleUsedByAll)->ASet(ZqAT_IndentLeft, 720);
  // Only Heading2 has a paragraph. Heading1 must be written because Heading2 is based on it, and
  // Unused must be left out.
  Par(u"title")->ASetBaseStyle(Styles()->GetID(u"Heading2"));
  const std::string styles = SavedMembers()["word/styles.xml"];
  const size_t second = styles.find("w:styleId=\"Heading2\"");
  const size_t first = styles.find("w:styleId=\"Heading1\"");
  ASSERT_NE(second, std::string::npos) << styles;
  ASSERT_NE(first, std::string::npos) << styles;
  // The derived style comes first in the part and its base style after it.
  EXPECT_LT(second, first);
  EXPECT_EQ(styles.find("Unused"), std::string::npos);
  // Children in schema order: name, basedOn, next, qFormat, pPr, rPr.
  const std::string h2xml =
      Between(styles, "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"", "</w:style>");
  const size_t name = h2xml.find("<w:name w:val=\"Heading2\"/>");
  const size_t based = h2xml.find("<w:basedOn w:val=\"Heading1\"/>");
  const size_t next = h2xml.find("<w:next w:val=\"Heading1\"/>");
  const size_t q = h2xml.find("<w:qFormat/>");
  const size_t ppr = h2xml.find("<w:pPr>");
  // Each position is checked before any are compared: a failed find gives npos, the largest value,
  // and would pass as lying after everything else.
  ASSERT_TRUE(name != std::string::npos && based != std::string::npos &&
              next != std::string::npos && q != std::string::npos && ppr != std::string::npos)
      << h2xml;
  EXPECT_LT(name, based);
  EXPECT_LT(based, next);
  EXPECT_LT(next, q);
  EXPECT_LT(q, ppr);
  const std::string h1xml = Between(styles, "w:styleId=\"Heading1\"", "</w:style>");
  // Without this assertion a missing <w:rPr> would give npos and satisfy the comparison on the
  // next line.
  ASSERT_NE(h1xml.find("<w:rPr>"), std::string::npos) << h1xml;
  EXPECT_LT(h1xml.find("</w:pPr>"), h1xml.find("<w:rPr>")) << h1xml;
  EXPECT_NE(h1xml.find("<w:b/>"), std::string::npos) << h1xml;
}

TEST_F(DocxWriterStyles, StyleNamesWithMarkupAreEscaped) {
  // The name mixes a blank with characters that are special in XML. The identifier keeps the
  // letters ABq, while the name element keeps everything in escaped form.
  Styles()->AddStyle(u"A&B <\"q\">", ZqStyleUsedByAll)->ASet(ZqAT_IndentLeft, 100);
  Par(u"x")->ASetBaseStyle(Styles()->GetID(u"A&B <\"q\">"));
  const auto members = SavedMembers();
  EXPECT_NE(members.at("word/styles.xml")
                .find("w:styleId=\"ABq\"><w:name w:val=\"A&amp;B &lt;&quot;q&quot;&gt;\"/>"),
            std::string::npos)
      << members.at("word/styles.xml");
  // Asks for the tool first, so a machine without it fails with this hint and not with a puzzling
  // result from the XML check.
  ASSERT_TRUE(formats_test::RunShell("command -v xmllint >/dev/null 2>&1").second)
      << "xmllint comes with scripts/install-deps.sh";
  EXPECT_EQ(docx_saved::XmlProblems(members), "");
}

// Style identifiers are written without blanks and punctuation, one for
// each style; the names go into the name elements, and read again every
// paragraph, base and next style has the name it had.
TEST_F(DocxWriterStyles, StyleNamesComeBackThroughOurReader) {
  // "Heading 1", "Heading1" and "heading_1" become the same once blanks, punctuation and case are
  // ignored, and "!!" has nothing left at all; each still needs an identifier of its own. Base
  // styles stand before the styles that use them, since the loop looks them up at once.
  const std::vector<std::pair<std::u16string, std::u16string>> named = {
      // name, base style
      {u"Normal", u""},      {u"Heading 1", u"Normal"}, {u"Heading1", u"Heading 1"},
      {u"heading_1", u""},   {u"Body Text", u"Normal"}, {u"Zitat äöü", u"Body Text"},
      {u"!!", u""}};
  for (const auto& [name, base] : named) {
    TZqTextStyle* store = Styles()->AddStyle(name, ZqStyleUsedByAll);
    // Gives the style an attribute of its own, for example 106 for the six characters of "Normal".
    store->ASet(ZqAT_IndentLeft, 100 + static_cast<int32_t>(name.size()));
    if (!base.empty()) store->ASetBaseStyle(Styles()->GetID(base));
  }
  // The next style is written as well, though no paragraph uses it.
  TZqTextStyle* quote = Styles()->AddStyle(u"Block Quote", ZqStyleUsedByAll);
  quote->ASet(ZqAT_IndentLeft, 1440);
  Styles()->GetStyle(u"Heading 1")->SetNextStyleName(u"Block Quote");
  // A style may name itself as the next one, and that has to survive the round trip too.
  Styles()->GetStyle(u"Body Text")->SetNextStyleName(u"Body Text");
  std::vector<std::u16string> written;
  for (const auto& [name, base] : named) {
    if (Styles()->GetStyle(name) == nullptr) continue;
    // The expected name is taken from the collection and not from the table, so the comparison is
    // with the name as the model holds it.
    written.push_back(Styles()->GetStyle(name)->Name());
    Par(u"text")->ASetBaseStyle(Styles()->GetID(name));
  }
  const std::string bytes = SaveDocx();
  const std::string styles = docx_saved::Members(bytes)["word/styles.xml"];
  const std::regex idPattern("w:styleId=\"([^\"]*)\"");
  std::set<std::string> ids;
  // The iterator points into the text, so styles has to be a named string that outlives the loop.
  for (auto it = std::sregex_iterator(styles.begin(), styles.end(), idPattern);
       it != std::sregex_iterator(); ++it) {
    const std::string id = (*it)[1];
    EXPECT_EQ(id.find_first_of(" &<>!\t"), std::string::npos) << id;
    EXPECT_FALSE(id.empty());
    // Lower case is compared, so two identifiers that differ only in case, such as Heading1 and
    // heading1, count as the same.
    EXPECT_TRUE(ids.insert(LowerCase(std::string_view(id))).second) << "twice: " << id;
  }
  // The first of the colliding names gets the plain identifier, and its name element keeps the
  // blank.
  EXPECT_NE(styles.find("<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name "
                        "w:val=\"Heading 1\"/>"),
            std::string::npos)
      << styles;
  docx_test::FreshDocument again;
  ASSERT_EQ(docx_test::LoadInto(again.doc, bytes, u"DOCX"), "");
  TZqRTFStyleCollection* read = again.props.ParStyles();
  std::vector<std::u16string> back;
  for (TParagraph* p = again.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar(); p != nullptr;
       p = p->Next()) {
    // Paragraphs without text are passed over, because each of the styled ones was given text.
    if (p->CharCount == 0) continue;
    TZqRTFStyleElement* style = read->GetStyle(p->BaseStyleNr());
    back.push_back(style != nullptr ? style->Name() : u"(none)");
  }
  // Compares the order as well as the names, so each paragraph must have kept its own style.
  EXPECT_EQ(back, written);
  for (const auto& [name, base] : named) {
    if (base.empty()) continue;
    TZqRTFStyleElement* style = read->GetStyle(name);
    ASSERT_NE(style, nullptr) << Utf8Encode(name);
    EXPECT_EQ(style->GetTextStyle()->ABaseStyleName(), base) << Utf8Encode(name);
  }
  EXPECT_EQ(read->GetStyle(u"Heading 1")->NextStyleName(), u"Block Quote");
  EXPECT_EQ(read->GetStyle(u"Body Text")->NextStyleName(), u"Body Text");
  // This style reached the file only as the next style of "Heading 1". The indent shows that its
  // definition was written, not just a reference to its name.
  ASSERT_NE(read->GetStyle(u"Block Quote"), nullptr);
  EXPECT_EQ(read->GetStyle(u"Block Quote")->GetTextStyle()->AGetDef(ZqAT_IndentLeft, 0), 1440);
}

TEST_F(DocxWriterStyles, DocumentDefaultsComeFirst) {
  Par(u"x");
  // The members are a temporary map, so the part is copied out of it into a string.
  const std::string styles = SavedMembers()["word/styles.xml"];
  const std::string defaults = Between(styles, "<w:docDefaults>", "</w:docDefaults>");
  // Zero spacing and zero indents are spelled out and not left to the defaults of the reading
  // program.
  EXPECT_NE(defaults.find("<w:pPrDefault><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/>"
                          "<w:ind w:left=\"0\" w:right=\"0\"/></w:pPr></w:pPrDefault>"),
            std::string::npos)
      << styles;
  // A search backwards from position 0 can match only at the very start, so nothing may come
  // before the XML declaration.
  EXPECT_EQ(
      styles.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:styles", 0),
      0u);
}

// The document defaults are the document's own default text attributes,
// with the font and size text without its own is shown in; the attributes
// for the next typed text (the caret's) are no part of them. Read back, a
// word's colour stays on that word.
TEST_F(DocxWriterStyles, DocumentDefaultsAreTheDocumentsOwnWithTheirFont) {
  struct Case {
    const char* what;
    const char16_t* font;  // of the document's defaults; nullptr: none
    float size;            // 0: none
    // w:sz counts half points: a size of 14 is written as 28, and 22 stands for the 11 points used
    // where the document sets no size.
    std::string rFonts, sz;
  };
  // The third case has a font but no size, which shows that each of the two falls back by itself.
  const Case cases[] = {
      {"no defaults: the font and size shown", nullptr, 0, "Arial", "22"},
      {"own defaults", u"Courier New", 14, "Courier New", "28"},
      {"own font without a size", u"Times New Roman", 0, "Times New Roman", "22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    docx_test::FreshDocument d;
    // AddColor gives an index into the document's colour table, and the attribute holds that
    // index, not the colour. Reading back therefore goes through GetColorTable, as the index may
    // differ in the other document.
    const int32_t red = d.props.AddColor(0x0000FF);
    TZqCharAttr redRecord;
    redRecord.Set(ZqAT_CharColor, red);
    // Characters carry the index of an attribute record, so the record is entered in the
    // document's table before any text uses it.
    const auto redAttr = static_cast<uint32_t>(d.props.Attributes()->GetIndex(redRecord));
    TParagraph* par = d.doc.Get(zqIsBody, zqraOnAllPages, u"")->AppendNewPar(true);
    par->Insert(0, u"one two ", 0);
    // "one two " has eight characters, so the red word takes positions 8 to 12.
    par->Insert(8, u"three", redAttr);
    // The caret after the red word: the next typed text would be red.
    d.doc.DefaultAttr()->SetCharAttr(redAttr);
    // The defaults are set only where the case has a value; a default left unset is itself the
    // thing under test.
    if (c.font != nullptr) d.doc.ANSITextAttr()->SetFontName(c.font);
    if (c.size > 0) d.doc.ANSITextAttr()->SetFontSize(c.size);
    TZqDOCXWriter writer(&d.doc);
    TMemoryStream stream;
    ASSERT_TRUE(writer.WriteText(stream, d.doc.Get(zqIsBody, zqraOnAllPages, u""), 0, 0, nullptr,
                                 nullptr));
    const std::string bytes = formats_test::StreamBytes(stream);
    const std::string styles = docx_saved::Members(bytes)["word/styles.xml"];
    const std::string defaults = Between(styles, "<w:rPrDefault>", "</w:rPrDefault>");
    EXPECT_NE(defaults.find("<w:rFonts w:hAnsi=\"" + c.rFonts + "\" w:ascii=\"" + c.rFonts +
                            "\"/>"),
              std::string::npos)
        << styles;
    EXPECT_NE(defaults.find("<w:sz w:val=\"" + c.sz + "\"/>"), std::string::npos) << styles;
    // The caret's red must not get in here, or text without a colour of its own would turn red
    // when read.
    EXPECT_EQ(defaults.find("<w:color"), std::string::npos) << styles;

    docx_test::FreshDocument again;
    ASSERT_EQ(docx_test::LoadInto(again.doc, bytes, u"DOCX"), "");
    TParagraph* back = again.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->WideText(), u"one two three");
    for (int32_t i = 0; i < back->CharCount; ++i) {
      TZqCharAttr ca;
      // The low 24 bits of a character's entry are the index of its attribute record; the mask
      // drops the bits above them.
      again.props.Attributes()->GetCharAttr(back->CharAttr.at(static_cast<size_t>(i)) & 0xFFFFFF,
                                            ca);
      const bool isRed =
          ca.Has(ZqAT_CharColor) && again.props.GetColorTable(ca.Value(ZqAT_CharColor)) == 0x0000FF;
      EXPECT_EQ(isRed, i >= 8) << "character " << i;
      // Stops the test here if there is no font, since the next line looks up the name by this
      // value.
      ASSERT_TRUE(ca.Has(ZqAT_CharFont)) << "character " << i;
      EXPECT_EQ(Utf8Encode(again.props.GetFontName(ca.Value(ZqAT_CharFont))), c.rFonts);
    }
  }
}

TEST_F(DocxWriterStyles, LevelTextsAndFormats) {
  struct Case {
    const char* what;
    int32_t mode;  // -1: none
    std::u16string pattern;
    std::u16string before, after;
    int32_t level;
    std::string text, format;
  };
  // The characters 0 and 1 are placeholders for the first and second level and become %1 and %2.
  // The string is put together from counted pieces because a literal read up to its terminator
  // would end at the leading zero character.
  const std::u16string dotted = std::u16string(1, u'\0') + u"." + std::u16string(1, u'\1');
  // The level matters most in the pattern without a placeholder: level 2 puts its own number in
  // front and gives "%3Item". Texts before and after wrap the number, as in "(%1)". A bullet has
  // no number, so it shows its own text, or the letter l if it has none.
  const Case cases[] = {
      {"placeholders 0 and 1", 1, dotted, u"", u"", 1, "%1.%2", "decimal"},
      {"pattern without placeholder", 1, u"Item", u"", u"", 2, "%3Item", "decimal"},
      {"texts around the number", 5, u"", u"(", u")", 0, "(%1)", "lowerLetter"},
      {"upper roman", 2, u"", u"", u".", 3, "%4.", "upperRoman"},
      {"lower roman", 3, u"", u"", u"", 0, "%1", "lowerRoman"},
      {"upper letter", 4, u"", u"", u"", 0, "%1", "upperLetter"},
      {"ordinal", 6, u"", u"", u"", 0, "%1", "ordinal"},
      {"custom drops the text", 7, u"", u"", u"", 0, "", "custom"},
      {"ordinal text", 8, u"", u"", u"", 0, "%1", "ordinalText"},
      {"decimal with zero", 23, u"", u"", u"", 0, "%1", "decimalZero"},
      {"mode 0 is decimal", 0, u"", u"", u"", 0, "%1", "decimal"},
      {"unknown mode", 40, u"", u"", u"", 0, "%1", "decimal"},
      {"no mode", -1, u"", u"", u"", 0, "%1", ""},
      {"bullet without text", 24, u"", u"", u"", 0, "l", "bullet"},
      {"bullet 19 with texts", 19, u"", u"*", u"", 0, "*", "bullet"},
      {"bullet keeps its pattern", 24, u"\u2022", u"", u"", 4, "\u2022", "bullet"},
      {"bullet drops a last zero", 24, std::u16string(u"o") + u'\0', u"", u"", 0, "o", "bullet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TZqTextStyle store{&props};
    // Mode 0 is set like any other and gives decimal, while -1 leaves the attribute out and gives
    // an empty format.
    if (c.mode >= 0) store.ASet(ZqAT_NumberMode, c.mode);
    // Empty texts are left unset, so the writer meets a missing attribute and not an empty string.
    if (!c.pattern.empty()) store.ASetStringProp(ZqAT_NumberTEXT, c.pattern);
    if (!c.before.empty()) store.ASetStringProp(ZqAT_NumberTEXTB, c.before);
    if (!c.after.empty()) store.ASetStringProp(ZqAT_NumberTEXTA, c.after);
    const auto [text, format] = LevelOf(&store, c.level);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(format, c.format);
  }
}

TEST_F(DocxWriterStyles, BulletWithoutTextOrFontIsAnLInWingdings) {
  TZqRTFNumberingStyle* bullet = Single(24);
  Number(Par(u"item"), bullet);
  const std::string numbering = SavedMembers()["word/numbering.xml"];
  const std::string lvl = Between(numbering, "<w:lvl ", "</w:lvl>");
  EXPECT_NE(lvl.find("<w:numFmt w:val=\"bullet\"/>"), std::string::npos) << numbering;
  // In Wingdings the letter l is drawn as a round bullet, so this text makes sense only together
  // with the font checked next.
  EXPECT_NE(lvl.find("<w:lvlText w:val=\"l\"/>"), std::string::npos) << numbering;
  EXPECT_NE(lvl.find("<w:rFonts w:hAnsi=\"Wingdings\" w:ascii=\"Wingdings\"/>"), std::string::npos)
      << numbering;
  EXPECT_NE(numbering.find("<w:multiLevelType w:val=\"singleLevel\"/>"), std::string::npos);
  // Children of a level in schema order.
  const size_t start = lvl.find("<w:start "), fmt = lvl.find("<w:numFmt "),
               text = lvl.find("<w:lvlText "), jc = lvl.find("<w:lvlJc "),
               ppr = lvl.find("<w:pPr>"), rpr = lvl.find("<w:rPr>");
  // The positions have to rise without a gap: an element missing before the last gives npos, and
  // nothing is greater than that.
  EXPECT_TRUE(start < fmt && fmt < text && text < jc && jc < ppr && ppr < rpr) << lvl;
  // The blank after the name keeps <w:numFmt out of the count.
  EXPECT_EQ(Count(numbering, "<w:num "), 1u);
  // The list instance carries the number of the style itself, which is also what paragraphs refer
  // to, and points to the one abstract list, 0.
  EXPECT_NE(numbering.find("<w:num w:numId=\"" + std::to_string(bullet->Number()) +
                           "\"><w:abstractNumId w:val=\"0\"/></w:num>"),
            std::string::npos)
      << numbering;
}

TEST_F(DocxWriterStyles, ANumberDropsASymbolFontAndKeepsItsColourInsideRunProperties) {
  TZqRTFNumberingStyle* number = Single(1);
  number->GetTextStyle()->ASetFontName(u"Symbol");
  number->GetTextStyle()->ASet(ZqAT_CharColor, props.AddColor(0x0000FF));
  // Marks the font as a symbol font. Digits would come out as other signs in such a font, so a
  // decimal level has to be written without it.
  props.SetFontIsSymbol(props.AddFontName(u"Symbol"), true);
  Number(Par(u"item"), number);
  const std::string numbering = SavedMembers()["word/numbering.xml"];
  const std::string lvl = Between(numbering, "<w:lvl ", "</w:lvl>");
  EXPECT_EQ(lvl.find("Symbol"), std::string::npos) << lvl;
  const std::string rpr = Between(lvl, "<w:rPr>", "</w:rPr>");
  EXPECT_NE(rpr.find("<w:color "), std::string::npos) << lvl;
  // The colour was found inside the run properties above; a count of one for the whole level shows
  // that it is not written outside them as well.
  EXPECT_EQ(Count(lvl, "<w:color "), 1u) << lvl;
}

TEST_F(DocxWriterStyles, ANineLevelGroupIsOneListOfNineLevels) {
  // The entries start as null and NewOutlineGroup fills them, one style for each level.
  TZqNumberGroupItems items{};
  Numbers()->NewOutlineGroup({}, items, 0);
  ASSERT_NE(items[0], nullptr);
  TParagraph* a = Par(u"first");
  Number(a, items[0], 1);
  TParagraph* b = Par(u"third level");
  // Only levels 1 and 3 are used, so the counts below show that the group is written whole and not
  // just the levels in use.
  Number(b, items[2], 3);
  const auto members = SavedMembers();
  const std::string numbering = members.at("word/numbering.xml");
  // The blank after the name keeps <w:abstractNumId, which stands inside the list instance, out of
  // the count.
  EXPECT_EQ(Count(numbering, "<w:abstractNum "), 1u) << numbering;
  EXPECT_NE(numbering.find("<w:multiLevelType w:val=\"multilevel\"/>"), std::string::npos);
  EXPECT_EQ(Count(numbering, "<w:lvl "), 9u);
  // One list instance for the group: its levels count as one list in any
  // reader (an instance per level would be nine lists).
  EXPECT_EQ(Count(numbering, "<w:num "), 1u) << numbering;
  for (int level = 0; level < 9; ++level) {
    EXPECT_NE(numbering.find("<w:lvl w:ilvl=\"" + std::to_string(level) + "\">"),
              std::string::npos);
  }
  const std::string body = members.at("word/document.xml");
  // Both paragraphs name the number of the first level's style, although the second one was given
  // items[2]; the level alone tells them apart.
  for (const int level : {0, 2}) {
    EXPECT_NE(body.find("<w:numPr><w:ilvl w:val=\"" + std::to_string(level) +
                        "\"/><w:numId w:val=\"" + std::to_string(items[0]->Number()) +
                        "\"/></w:numPr>"),
              std::string::npos)
        << body;
  }
  EXPECT_NE(numbering.find("<w:num w:numId=\"" + std::to_string(items[0]->Number()) + "\">"),
            std::string::npos)
      << numbering;
  // Levels further down start further in.
  const std::string third = Between(numbering, "<w:lvl w:ilvl=\"2\">", "</w:lvl>");
  // The third level stands at three steps of 360, which is 1080, with the number hanging back by
  // one step.
  EXPECT_NE(third.find("<w:ind w:left=\"1080\" w:hanging=\"360\"/>"), std::string::npos) << third;
}

TEST_F(DocxWriterStyles, WithoutNumberingThereIsNoNumberingPart) {
  Par(u"plain");
  const auto members = SavedMembers();
  EXPECT_EQ(members.count("word/numbering.xml"), 0u);
  // The relationship and the content type have to go together with the part, or the package would
  // name a part it does not hold.
  EXPECT_EQ(members.at("word/_rels/document.xml.rels").find("numbering"), std::string::npos);
  EXPECT_EQ(members.at("[Content_Types].xml").find("numbering"), std::string::npos);
}

TEST_F(DocxWriterStyles, NumberingWithAPartRelationshipAndOverride) {
  Number(Par(u"one"), Single(1));
  const auto members = SavedMembers();
  ASSERT_EQ(members.count("word/numbering.xml"), 1u);
  // The relationship target is relative to the word folder, while the content type names the part
  // from the root of the package.
  EXPECT_NE(members.at("word/_rels/document.xml.rels").find("Target=\"numbering.xml\""),
            std::string::npos);
  EXPECT_NE(members.at("[Content_Types].xml").find("PartName=\"/word/numbering.xml\""),
            std::string::npos);
}

TEST_F(DocxWriterStyles, AStyleCarriesItsNumbering) {
  TZqRTFNumberingStyle* number = Single(2);
  TZqTextStyle* listed = Styles()->AddStyle(u"Listed", ZqStyleUsedByAll);
  listed->ASet(ZqAT_NumberStyle, number->Number());
  // The paragraph has no numbering attribute of its own. The list is in use only through its
  // style, and the writer has to notice that to write the numbering part.
  Par(u"a")->ASetBaseStyle(Styles()->GetID(u"Listed"));
  const auto members = SavedMembers();
  ASSERT_EQ(members.count("word/numbering.xml"), 1u);
  EXPECT_NE(members.at("word/numbering.xml").find("upperRoman"), std::string::npos);
}

// Numbering read back by our reader: single lists stay single, outline
// levels stay levels of one group, and the texts of the levels come back.
TEST_F(DocxWriterStyles, NumberingReadsBack) {
  // Mode 3 is lower roman, which differs from the decimal fallback, so reading back a 3 shows that
  // the format really came from the file.
  TZqRTFNumberingStyle* single = Single(3);
  single->GetTextStyle()->ASetStringProp(ZqAT_NumberTEXTA, u")");
  TZqNumberGroupItems items{};
  Numbers()->NewOutlineGroup({}, items, 0);
  Number(Par(u"one"), single);
  // The two paragraphs use different styles of one group, and after reading they have to share a
  // group again.
  Number(Par(u"two"), items[0], 1);
  Number(Par(u"three"), items[1], 2);
  const std::string docx = SaveDocx();
  docx_test::FreshDocument back;
  ASSERT_EQ(docx_test::LoadInto(back.doc, docx, u"DOCX"), "");
  TZqRTFNumberStyleCollection* numbers = back.props.NumberStyles();
  TParagraph* p = back.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
  while (p != nullptr && p->CharCount == 0) p = p->Next();
  ASSERT_NE(p, nullptr);
  int32_t level = 0;
  bool skip = false;
  // Fills level and skip besides returning the style; level is looked at only for the outline
  // paragraphs below.
  TZqRTFNumberingStyle* s1 = numbers->FindParNumberStyle(p, level, skip);
  ASSERT_NE(s1, nullptr);
  // A single list has a group of 0 or less, and the levels of an outline have a positive group
  // number in common.
  EXPECT_LE(s1->Group(), 0);
  EXPECT_EQ(s1->GetTextStyle()->AGetDef(ZqAT_NumberMode, -1), 3);
  TParagraph* q = p->Next();
  TZqRTFNumberingStyle* s2 = numbers->FindParNumberStyle(q, level, skip);
  ASSERT_NE(s2, nullptr);
  EXPECT_GT(s2->Group(), 0);
  // The level counts from 1 again after reading, although the file holds 0 for it.
  EXPECT_EQ(level, 1);
  TZqRTFNumberingStyle* s3 = numbers->FindParNumberStyle(q->Next(), level, skip);
  ASSERT_NE(s3, nullptr);
  // The group number may differ from the one before saving; what counts is that both levels have
  // the same one.
  EXPECT_EQ(s3->Group(), s2->Group());
  EXPECT_EQ(level, 2);
}

TEST_F(DocxWriterStyles, NumberingUseStartsAfreshWithEverySave) {
  TZqRTFNumberingStyle* number = Single(1);
  TParagraph* par = Par(u"one");
  Number(par, number);
  EXPECT_EQ(SavedMembers().count("word/numbering.xml"), 1u);
  // The numbering style stays in the collection and only the paragraph lets go of it. A record of
  // use kept from the first save would still bring the numbering part into the second.
  par->ADel(ZqAT_NumberStyle);
  EXPECT_EQ(SavedMembers().count("word/numbering.xml"), 0u);
  Number(par, number);
  // The third save shows that the list is found again once a paragraph uses it, so the save
  // without it left nothing switched off.
  EXPECT_EQ(SavedMembers().count("word/numbering.xml"), 1u);
}

}  // namespace docx_writer_styles
