// The header tables of RTF files as other programs write them: fonts with
// their charsets, colours, style sheets, lists and old-style numbering,
// document information and variables, headers and footers.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "tests/formats/rtf_test_support.h"

namespace {

class RTFHeaderTables : public rtf_test::RTFDocument {
protected:
  bool LoadFixture(const std::string& name, const UnicodeString& format = u"RTF") {
    return LoadRTF(rtf_test::ReadFile(rtf_test::DataPath(name)), format);
  }
  // The font name of a character.
  std::string FontAt(TParagraph* par, int32_t index) {
    const int32_t font = CharValue(par, index, ZqAT_CharFont);
    return font < 0 ? std::string() : Utf8Encode(doc.RTFProps()->GetFontName(font));
  }
  TZqRTFStyleElement* ParStyle(const char16_t* name) {
    return doc.RTFProps()->ParStyles()->GetStyle(UnicodeString(name));
  }
  int32_t StyleValue(TZqRTFStyleElement* style, int32_t code) {
    int32_t v = 0;
    return style->GetTextStyle()->AGet(code, v) ? v : -1;
  }
  TZqRTFNumberingStyle* Numbering(int32_t id) {
    TZqRTFNumberStyleCollection* numbers = doc.RTFProps()->NumberStyles();
    for (int32_t i = 0; i < numbers->Count(); ++i) {
      if (numbers->Items(i)->Number() == id) return numbers->Items(i);
    }
    return nullptr;
  }
  static UnicodeString StringAttr(TZqTextStyle* store, int32_t code) {
    UnicodeString text;
    return store->AGetStringProp(code, text) ? text : UnicodeString(u"<none>");
  }
  // Kind, range and text of every block but the body, in order.
  std::string Blocks() {
    std::string out;
    for (int32_t i = 0; i < doc.Count(); ++i) {
      TZqRTFDataBlock* block = doc.GetItem(i);
      if (block->Kind() == zqIsBody) continue;
      out += std::to_string(block->Kind()) + "/" + std::to_string(block->Range());
      if (!block->Name().empty()) out += "/" + Utf8Encode(block->Name());
      out += ":";
      for (const UnicodeString& line : container_test::Texts(block)) out += Utf8Encode(line) + ";";
      out += "\n";
    }
    return out;
  }
};

// ==================================================================== fonts

TEST_F(RTFHeaderTables, FontCharsetsDecodeTheirText) {
  ASSERT_TRUE(LoadFixture("fonts_charsets.rtf"));
  const std::vector<std::pair<const char16_t*, const char*>> rows = {
      {u"\u0160ibenik \u010Daj", "Font1"},
      {u"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440", "Font2"},
      {u"\u0391\u03B8\u03AE\u03BD\u03B1", "Font3"},
      {u"\u015Eehir \u0131\u011Fd\u0131r", "Font4"},
      {u"\u05E9\u05DC\u05D5\u05DD", "Font5"},
      {u"\u0633\u0644\u0627\u0645", "Font6"},
      {u"\u0104\u017Euolas", "Font7"},
      {u"\u0110\u00E0 th\u01A1", "Font8"},
      {u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8", "Font9"},
      {u"\u4E2D\u6587\u5B57\u4F53", "Font10"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    TParagraph* par = Par(static_cast<int32_t>(i));
    ASSERT_NE(par, nullptr) << i;
    EXPECT_EQ(par->WideText(), rows[i].first) << i;
    EXPECT_EQ(FontAt(par, 0), rows[i].second) << i;
  }
  // A font name in its own code page; "(CV)" and what follows "$" go.
  TParagraph* names = Par(10);
  EXPECT_EQ(names->WideText(), u"\u65E5\u672Ccvdollar");
  EXPECT_EQ(FontAt(names, 0), "\uFF2D\uFF33 \u660E\u671D");
  EXPECT_EQ(FontAt(names, 2), "Garamond");
  EXPECT_EQ(FontAt(names, 4), "Helvetica");
  // \deff1: \plain gives Font1; numbers the table does not define, or
  // outside it, keep the font in force and the text.
  TParagraph* plain = Par(11);
  EXPECT_EQ(plain->WideText(), u"defaulthugenegativeundefined");
  for (int32_t i = 0; i < plain->CharCount; ++i) EXPECT_EQ(FontAt(plain, i), "Font1") << i;
}

// Text before any font word is in the font \deff names, also when the
// table's group has ended since and no \plain follows; a font word or a
// group of another font changes that as usual. No font where \deff names
// no entry of the table (the document's default font shows).
TEST_F(RTFHeaderTables, TextWithoutAFontWordIsInTheDefaultFont) {
  const std::string tnr = "{\\f0 Times New Roman;}";
  const std::string two = "{\\f0 Times New Roman;}{\\f1 Courier New;}";
  struct Case {
    const char* what;
    std::string rtf;
    const char* first;  // the font of the first character
    const char* last;   // and of the last
  } cases[] = {
      {"entry without a family", "\\deff0{\\fonttbl" + tnr + "}\\pard Text", "Times New Roman",
       "Times New Roman"},
      {"entry outside a group", "\\deff0{\\fonttbl\\f0 Times New Roman;}\\pard Text",
       "Times New Roman", "Times New Roman"},
      {"entry with a family", "\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}Text",
       "Times New Roman", "Times New Roman"},
      {"after \\plain", "\\deff0{\\fonttbl" + tnr + "}\\pard\\plain Text", "Times New Roman",
       "Times New Roman"},
      {"font set", "\\deff0{\\fonttbl" + two + "}\\pard\\f1 Text", "Courier New", "Courier New"},
      {"font of a group", "\\deff0{\\fonttbl" + two + "}\\pard{\\f1 A}Text", "Courier New",
       "Times New Roman"},
      {"text in a group", "\\deff0{\\fonttbl" + two + "}{\\pard Text}", "Times New Roman",
       "Times New Roman"},
      {"\\deff of a later entry", "\\deff1{\\fonttbl" + two + "}\\pard Text", "Courier New",
       "Courier New"},
      {"no \\deff", "{\\fonttbl" + two + "}\\pard Text", "Times New Roman", "Times New Roman"},
      {"\\deff not in the table", "\\deff5{\\fonttbl" + two + "}\\pard Text", "", ""},
      {"\\deff not in the table, font set", "\\deff5{\\fonttbl" + two + "}\\pard T\\f1 ext", "",
       "Courier New"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(LoadRTF("{\\rtf1\\ansi" + c.rtf + "\\par}"));
    TParagraph* par = Par(0);
    ASSERT_NE(par, nullptr);
    ASSERT_GT(par->CharCount, 0);
    EXPECT_EQ(FontAt(par, 0), c.first);
    EXPECT_EQ(FontAt(par, par->CharCount - 1), c.last);
  }
  // The file of a user: on screen and in the saved file in its own font.
  ASSERT_TRUE(
      LoadRTF(rtf_test::ReadFile(std::string(ZQ_TEST_DATA_DIR) + "/app/real-11/wide-margins.rtf")));
  EXPECT_EQ(FontAt(Par(0), 0), "Times New Roman");
  const std::string saved = Save(u"RTF");
  std::smatch entry;
  const std::regex named(R"(\{\\f(\d+)\\fnil\\fcharset0 Times New Roman;\})");
  ASSERT_TRUE(std::regex_search(saved, entry, named)) << saved;
  EXPECT_TRUE(std::regex_search(
      saved, std::regex("\\\\f" + entry[1].str() + "(?![0-9])[^{}]*Second document")))
      << saved;
  // Fonts ignored by option give none.
  ASSERT_TRUE(LoadRTF("{\\rtf1\\deff0{\\fonttbl" + tnr + "}\\pard Text\\par}", u"RTF-ignorefonts"));
  EXPECT_EQ(CharValue(Par(0), 0, ZqAT_CharFont), -1);
}

TEST_F(RTFHeaderTables, ParagraphEndsInsideTablesEndNoParagraph) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1{\\fonttbl\\par{\\f0\\par Arial;}}{\\colortbl;\\par\\red1\\green2\\blue3;}"
              "{\\stylesheet{\\s1\\par Heading;}}{\\*\\listtable\\par}a\\par b}"));
  EXPECT_EQ(Joined(), "a|b");
}

TEST_F(RTFHeaderTables, FontWordsWithoutTheirTable) {
  // A font entry closed by its brace, a charset word outside the table and
  // fonts ignored by option.
  ASSERT_TRUE(LoadRTF("{\\rtf1{\\fonttbl{\\f0\\fcharset204 Cyr}}\\f0\\fcharset238 \\'cf\\par}"));
  EXPECT_EQ(Par(0)->WideText(), u"\u041F");
  EXPECT_EQ(FontAt(Par(0), 0), "Cyr");
  ASSERT_TRUE(
      LoadRTF("{\\rtf1{\\fonttbl{\\f0\\fcharset204 Cyr;}}\\f0 x\\par}", u"RTF-ignorefonts"));
  EXPECT_EQ(CharValue(Par(0), 0, ZqAT_CharFont), -1);
  // " CE" goes from a name that is not installed with it.
  ASSERT_TRUE(LoadRTF("{\\rtf1{\\fonttbl{\\f0\\fcharset238 Quorvex Sans CE;}}\\f0 x\\par}"));
  EXPECT_EQ(FontAt(Par(0), 0), "Quorvex Sans");
  // Fonts that are not installed become Arial when asked.
  ASSERT_TRUE(LoadRTF("{\\rtf1{\\fonttbl{\\f0\\fcharset2 Quorvex Nowhere;}}\\f0 x\\par}",
                      u"RTF-ignoreunkownfonts"));
  EXPECT_EQ(FontAt(Par(0), 0), "Arial");
  EXPECT_EQ(CharValue(Par(0), 0, ZqAT_CharCharset), -1);
}

// ================================================================== colours

TEST_F(RTFHeaderTables, ColourTableOpeningWithASemicolon) {
  ASSERT_TRUE(LoadFixture("colors_styles.rtf"));
  TZqRTFProps* props = doc.RTFProps();
  TParagraph* body = Par(1);
  const UnicodeString t = body->WideText();
  const int32_t red = CharValue(body, static_cast<int32_t>(t.find(u"red")), ZqAT_CharColor);
  EXPECT_EQ(red, props->AddColor(255, 0, 0));
  EXPECT_EQ(CharValue(body, static_cast<int32_t>(t.find(u"green")), ZqAT_CharColor),
            props->AddColor(0, 128, 0));
  TParagraph* colours = Par(2);
  const UnicodeString c = colours->WideText();
  auto colourOf = [&](const char16_t* word) {
    return CharValue(colours, static_cast<int32_t>(c.find(word)), ZqAT_CharColor);
  };
  // An explicit black at entry 1 and later is palette black (15); entry 0
  // is automatic; numbers the table lacks, or outside the map, read as
  // automatic and keep their text.
  EXPECT_EQ(colourOf(u"black"), 15);
  const int32_t automatic = colourOf(u"auto");
  EXPECT_LE(automatic, 0);
  EXPECT_EQ(colourOf(u"undefined"), automatic);
  EXPECT_EQ(colourOf(u"huge"), automatic);
  EXPECT_EQ(colourOf(u"negative"), automatic);
  EXPECT_EQ(CharValue(colours, static_cast<int32_t>(c.find(u"marked")), ZqAT_CharBGColor),
            props->AddColor(0, 128, 0));
  EXPECT_EQ(c, u"Colour black auto undefined huge negative marked");
}

// ==================================================================== styles

TEST_F(RTFHeaderTables, StyleSheetWithBasedOnNextAndCharacterStyles) {
  ASSERT_TRUE(LoadFixture("colors_styles.rtf"));
  TZqRTFStyleElement* normal = ParStyle(u"Normal");
  TZqRTFStyleElement* heading = ParStyle(u"heading 1");
  TZqRTFStyleElement* indent = ParStyle(u"Body Indent");
  TZqRTFStyleElement* emphasis = ParStyle(u"Emphasis Red");
  TZqRTFStyleElement* defaultFont = ParStyle(u"Default Paragraph Font");
  TZqRTFStyleElement* self = ParStyle(u"Self Based");
  ASSERT_TRUE(normal && heading && indent && emphasis && defaultFont && self);
  EXPECT_EQ(StyleValue(heading, ZqAT_SpaceBefore), 240);
  EXPECT_EQ(StyleValue(heading, ZqAT_CharFontSize), 1600);
  EXPECT_EQ(heading->GetTextStyle()->BaseStyleNr(), normal->StyleID());
  EXPECT_EQ(heading->NextStyleName(), u"Body Indent");
  EXPECT_EQ(indent->NextStyleName(), u"Body Indent");
  EXPECT_EQ(emphasis->Kind(), zqIsCharStyle);
  EXPECT_EQ(emphasis->GetTextStyle()->BaseStyleNr(), defaultFont->StyleID());
  EXPECT_EQ(StyleValue(emphasis, ZqAT_CharColor), doc.RTFProps()->AddColor(255, 0, 0));
  EXPECT_TRUE(defaultFont->IsDefault());
  // A style based on itself gets no base.
  EXPECT_EQ(self->GetTextStyle()->BaseStyleNr(), 0);
  // Hidden and additive are kept as flags.
  EXPECT_EQ(StyleValue(self, 180), 64);
  EXPECT_EQ(StyleValue(emphasis, 180), 512);
  // Paragraphs name their style; the character style marks its run.
  EXPECT_EQ(Par(0)->BaseStyleNr(), heading->StyleID());
  EXPECT_EQ(Par(1)->BaseStyleNr(), indent->StyleID());
  const UnicodeString t = Par(1)->WideText();
  EXPECT_EQ(CharValue(Par(1), static_cast<int32_t>(t.find(u"red")), ZqAT_CharStyleSheet),
            emphasis->StyleID());
  EXPECT_EQ(CharValue(Par(1), 0, ZqAT_CharStyleSheet), -1);
  // A number the sheet does not have gives no style.
  EXPECT_EQ(Par(3)->BaseStyleNr(), 0);
  EXPECT_EQ(Par(3)->WideText(), u"unknown style number");
}

TEST_F(RTFHeaderTables, OnlyUsedStyles) {
  ASSERT_TRUE(LoadFixture("colors_styles.rtf", u"RTF-onlyusedstyles"));
  EXPECT_NE(ParStyle(u"heading 1"), nullptr);
  EXPECT_NE(ParStyle(u"Emphasis Red"), nullptr);
  EXPECT_EQ(ParStyle(u"Self Based"), nullptr);
  // The base of a used style is named, not made.
  EXPECT_EQ(ParStyle(u"Normal"), nullptr);
  UnicodeString missing;
  EXPECT_TRUE(
      ParStyle(u"heading 1")->GetTextStyle()->AGetStringProp(ZqAT_MissingBaseStyle, missing));
  EXPECT_EQ(missing, u"Normal");
}

// A writer restates a styled paragraph's whole format after its style word.
// What equals the style stays the style's, so that a later change of the
// style reaches the paragraph; what differs is the paragraph's own.
TEST_F(RTFHeaderTables, StyledParagraphsOwnOnlyWhatDiffersFromTheirStyle) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1{\\stylesheet{\\s1\\sb240\\toc1\\b Head;}}"
              "\\pard\\plain\\s1\\li0\\fi0\\ri0\\sb240\\sa0\\ql\\vertalt\\toc1\\b\\i a\\par\n"
              "\\pard\\plain\\s1\\li360\\sb120\\qc\\toc1\\b0 b\\par\n"
              "\\pard\\plain\\li0\\sb240\\b c\\par}"));
  TZqRTFStyleElement* head = ParStyle(u"Head");
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(Par(0)->BaseStyleNr(), head->StyleID());
  for (int32_t code : {ZqAT_IndentLeft, ZqAT_IndentFirst, ZqAT_IndentRight, ZqAT_SpaceBefore,
                       ZqAT_SpaceAfter, ZqAT_Alignment, ZqAT_VertAlignment, ZqAT_ParIsOutline}) {
    EXPECT_EQ(ParValue(Par(0), code), -1) << code;
  }
  EXPECT_EQ(Par(0)->AGetDefInherited(ZqAT_SpaceBefore, 0), 240);
  // Bold comes from the style; italic is the character's own.
  EXPECT_EQ(CharValue(Par(0), 0, ZqAT_CharStyleMask) & ZqStyleBit(afsBold), 0);
  EXPECT_TRUE(StyleOn(Par(0), 0, afsItalic));

  EXPECT_EQ(ParValue(Par(1), ZqAT_IndentLeft), 360);
  EXPECT_EQ(ParValue(Par(1), ZqAT_SpaceBefore), 120);
  EXPECT_EQ(ParValue(Par(1), ZqAT_Alignment), 1);
  EXPECT_EQ(ParValue(Par(1), ZqAT_ParIsOutline), -1);
  // Bold switched off against the style stays switched off.
  EXPECT_EQ(CharValue(Par(1), 0, ZqAT_CharStyleMask) & ZqStyleBit(afsBold), ZqStyleBit(afsBold));
  EXPECT_FALSE(StyleOn(Par(1), 0, afsBold));

  // Without a style every word is the paragraph's own.
  EXPECT_EQ(Par(2)->BaseStyleNr(), 0);
  EXPECT_EQ(ParValue(Par(2), ZqAT_SpaceBefore), 240);
  EXPECT_TRUE(StyleOn(Par(2), 0, afsBold));
}

// The paragraph after a table takes its words while the table is still
// the current paragraph; what its style gives, the default included, stays
// the style's there too.
TEST_F(RTFHeaderTables, StyledParagraphAfterATableOwnsNothingItsStyleGives) {
  ASSERT_TRUE(LoadRTF("{\\rtf1{\\stylesheet{\\s1\\li360 Sub;}{\\s2\\qc Centred;}}"
                      "\\trowd\\cellx1000\\pard\\intbl a\\cell\\row"
                      "\\pard\\plain\\s1\\li360\\ql b\\par"
                      "\\trowd\\cellx1000\\pard\\intbl c\\cell\\row"
                      "\\pard\\plain\\s2\\ql d\\par}"));
  TParagraph* b = Par(1);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->BaseStyleNr(), ParStyle(u"Sub")->StyleID());
  EXPECT_EQ(ParValue(b, ZqAT_Alignment), -1);
  // Left against a centred style is the paragraph's own.
  TParagraph* d = Par(3);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->BaseStyleNr(), ParStyle(u"Centred")->StyleID());
  EXPECT_EQ(d->AGetDefInherited(ZqAT_Alignment, -1), 0);
}

// A based-on style's entry restates what its base gives; that stays the
// base's. The chain is known while the text is read, so a paragraph that
// restates what it takes through it owns none of that either.
TEST_F(RTFHeaderTables, BasedOnStylesOwnOnlyWhatDiffersFromTheirBase) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1{\\stylesheet{\\s1\\sb240\\qc\\toc1\\b Head;}"
              "{\\s2\\li360\\fi0\\sb240\\sa0\\qc\\b\\i\\sbasedon1 Sub;}}"
              "\\pard\\plain\\s2\\li360\\sb240\\qc\\toc1\\b\\i a\\par}"));
  TZqRTFStyleElement* head = ParStyle(u"Head");
  TZqRTFStyleElement* sub = ParStyle(u"Sub");
  ASSERT_TRUE(head && sub);
  ASSERT_EQ(sub->GetTextStyle()->BaseStyleNr(), head->StyleID());
  EXPECT_EQ(StyleValue(sub, ZqAT_IndentLeft), 360);
  for (int32_t code : {ZqAT_IndentFirst, ZqAT_SpaceBefore, ZqAT_SpaceAfter, ZqAT_Alignment}) {
    EXPECT_EQ(StyleValue(sub, code), -1) << code;
  }
  EXPECT_EQ(sub->GetTextStyle()->AGetDefInherited(ZqAT_SpaceBefore, 0), 240);
  // Bold is the base's, italic the style's own.
  EXPECT_EQ(StyleValue(sub, ZqAT_CharStyleMask), ZqStyleBit(afsItalic));
  EXPECT_EQ(StyleValue(sub, ZqAT_CharStyleON), ZqStyleBit(afsItalic));
  ASSERT_EQ(Par(0)->BaseStyleNr(), sub->StyleID());
  for (int32_t code : {ZqAT_IndentLeft, ZqAT_SpaceBefore, ZqAT_Alignment, ZqAT_ParIsOutline}) {
    EXPECT_EQ(ParValue(Par(0), code), -1) << code;
  }
  EXPECT_EQ(CharValue(Par(0), 0, ZqAT_CharStyleMask), -1);
}

TEST_F(RTFHeaderTables, ExistingStylesStayWhenAsked) {
  TZqRTFStyleElement* mine = doc.RTFProps()->ParStyles()->Add(u"heading 1", 0xFFFFFFFFu);
  mine->GetTextStyle()->ASet(ZqAT_SpaceBefore, 99);
  ASSERT_TRUE(LoadFixture("colors_styles.rtf", u"RTF-dontoverwritestyles"));
  EXPECT_EQ(StyleValue(ParStyle(u"heading 1"), ZqAT_SpaceBefore), 99);
  EXPECT_EQ(Par(0)->BaseStyleNr(), ParStyle(u"heading 1")->StyleID());
  ASSERT_TRUE(LoadFixture("colors_styles.rtf"));
  EXPECT_EQ(StyleValue(ParStyle(u"heading 1"), ZqAT_SpaceBefore), 240);
}

TEST_F(RTFHeaderTables, NoStyles) {
  ASSERT_TRUE(LoadFixture("colors_styles.rtf", u"RTF-nostyles"));
  EXPECT_EQ(ParStyle(u"heading 1"), nullptr);
  EXPECT_EQ(Par(1)->WideText(), u"Body with red emphasis and green text.");
}

// ===================================================================== lists

TEST_F(RTFHeaderTables, ListTablesWithOverridesAndLevels) {
  ASSERT_TRUE(LoadFixture("lists.rtf"));
  EXPECT_EQ(Joined(),
            "First|Nested|Bullet|Long level text|No such override|Old bullet|Old number|"
            "Outside a group|Plain");
  // \ls1 \ilvl0 and \ilvl1: one list of three levels in an outline group.
  const int32_t first = ParValue(Par(0), ZqAT_NumberStyle);
  EXPECT_EQ(ParValue(Par(1), ZqAT_NumberStyle), first);
  EXPECT_EQ(ParValue(Par(0), ZqAT_NumberLevel), 1);
  EXPECT_EQ(ParValue(Par(1), ZqAT_NumberLevel), 2);
  TZqRTFNumberingStyle* level1 = Numbering(first);
  ASSERT_NE(level1, nullptr);
  const int32_t group = level1->Group();
  EXPECT_GT(group, 0);
  TZqRTFNumberingStyle* levels[4] = {};
  TZqRTFNumberStyleCollection* numbers = doc.RTFProps()->NumberStyles();
  for (int32_t i = 0; i < numbers->Count(); ++i) {
    TZqRTFNumberingStyle* s = numbers->Items(i);
    if (s->Group() == group && s->LevelInGroup() >= 1 && s->LevelInGroup() <= 3) {
      levels[s->LevelInGroup()] = s;
    }
  }
  ASSERT_TRUE(levels[1] && levels[2] && levels[3]);
  EXPECT_EQ(levels[1], level1);
  EXPECT_EQ(StringAttr(levels[1]->GetTextStyle(), ZqAT_NumberTEXT), UnicodeString(u"\0.", 2));
  EXPECT_EQ(StringAttr(levels[2]->GetTextStyle(), ZqAT_NumberTEXT), UnicodeString(u"\1)", 2));
  EXPECT_EQ(StringAttr(levels[3]->GetTextStyle(), ZqAT_NumberTEXT), UnicodeString(u"\0.\1.\2", 5));
  EXPECT_EQ(levels[1]->GetTextStyle()->AGetDef(ZqAT_NumberMode, -1), 1);
  EXPECT_EQ(levels[2]->GetTextStyle()->AGetDef(ZqAT_NumberMode, -1), 5);
  EXPECT_EQ(levels[3]->GetTextStyle()->AGetDef(ZqAT_NumberMode, -1), 3);
  EXPECT_EQ(levels[3]->GetTextStyle()->AGetDef(ZqAT_Number_STARTAT, -1), 3);
  EXPECT_EQ(levels[3]->GetTextStyle()->AGetDef(ZqAT_Number_ALIGN, -1), 2);
  EXPECT_EQ(levels[3]->GetTextStyle()->AGetDef(ZqAT_NumberINDENT, -1), 200);
  EXPECT_EQ(levels[3]->GetTextStyle()->AGetDef(ZqAT_Number_SPACE, -1), 100);
  EXPECT_EQ(levels[3]->GetTextStyle()->AGetDef(ZqAT_NumberFLAGS, -1), 32 | 8);
  EXPECT_EQ(levels[2]->GetTextStyle()->AGetDef(ZqAT_IndentLeft, -1), 1440);
  // The second override states \ls5 and is \ls2 all the same: the bullet
  // list, one level without a group.
  TZqRTFNumberingStyle* bullet = Numbering(ParValue(Par(2), ZqAT_NumberStyle));
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(bullet->Group(), 0);
  EXPECT_EQ(bullet->GetTextStyle()->AGetDef(ZqAT_NumberMode, -1), 24);
  EXPECT_EQ(StringAttr(bullet->GetTextStyle(), ZqAT_NumberTEXT), u"\u2022");
  EXPECT_EQ(bullet->Font(), u"Symbol");
  // A level text longer than it says takes what is there.
  TZqRTFNumberingStyle* shortText = Numbering(ParValue(Par(3), ZqAT_NumberStyle));
  ASSERT_NE(shortText, nullptr);
  EXPECT_EQ(StringAttr(shortText->GetTextStyle(), ZqAT_NumberTEXT), UnicodeString(u"\0", 1));
  // An override that does not exist gives no numbering.
  EXPECT_EQ(ParValue(Par(4), ZqAT_NumberStyle), -1);
  EXPECT_EQ(ParValue(Par(8), ZqAT_NumberStyle), -1);
}

TEST_F(RTFHeaderTables, LevelTextsOfNothing) {
  // A level text of only its ";", or of nothing at all, names no number.
  for (const char* text : {"{\\leveltext;}", "{\\leveltext}", "{\\leveltext\\'05;}"}) {
    ASSERT_TRUE(LoadRTF(std::string("{\\rtf1{\\*\\listtable{\\list{\\listlevel") + text +
                        "}\\listid1}}{\\listoverridetable{\\listoverride\\listid1}}\\ls1 a\\par}"))
        << text;
    EXPECT_EQ(Par(0)->WideText(), u"a") << text;
    EXPECT_GT(ParValue(Par(0), ZqAT_NumberStyle), 0) << text;
  }
}

TEST_F(RTFHeaderTables, OldStyleNumbering) {
  ASSERT_TRUE(LoadFixture("lists.rtf"));
  TZqRTFNumberingStyle* bullet = Numbering(ParValue(Par(5), ZqAT_NumberStyle));
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(bullet->Style(), zq_bullet);
  EXPECT_EQ(bullet->TextB(), u"\u00B7");
  EXPECT_EQ(bullet->Font(), u"Symbol");
  EXPECT_EQ(bullet->Indent(), 360);
  TZqRTFNumberingStyle* number = Numbering(ParValue(Par(6), ZqAT_NumberStyle));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->Style(), zq_1);
  EXPECT_EQ(number->TextA(), u".");
  EXPECT_EQ(ParValue(Par(6), ZqAT_NumberLevel), 3);
  EXPECT_EQ(ParValue(Par(6), ZqAT_NumberStart), 3);
  // Outside a \pn group the words set the attributes themselves.
  TParagraph* outside = Par(7);
  EXPECT_EQ(ParValue(outside, ZqAT_NumberStyle), 0);
  EXPECT_EQ(ParValue(outside, ZqAT_NumberLevel), 10);
  EXPECT_EQ(ParValue(outside, ZqAT_NumberMode), 2);
  EXPECT_EQ(ParValue(outside, ZqAT_NumberStart), 2);
  EXPECT_EQ(StringAttr(outside, ZqAT_NumberTEXTB), u"(");
  EXPECT_EQ(StringAttr(outside, ZqAT_NumberTEXTA), u")");
  // The number texts the file shows are not taken as text.
  EXPECT_EQ(outside->WideText(), u"Outside a group");
  ASSERT_TRUE(LoadFixture("lists.rtf", u"RTF-nonumstyles"));
  EXPECT_EQ(Par(0)->WideText(), u"1.\tFirst");
  EXPECT_EQ(ParValue(Par(0), ZqAT_NumberStyle), -1);
}

// ============================================================== information

TEST_F(RTFHeaderTables, InformationAndUserPropertiesBecomeVariables) {
  ASSERT_TRUE(LoadFixture("info_headers.rtf"));
  TZqRTFExtraDataCollection* vars = doc.RTFVariables();
  struct Row {
    const char16_t* name;
    const char16_t* text;
    TZqRTFExtraSubType type;
  };
  const Row rows[] = {
      {u"Title", u"Field report", zqxDefault},
      {u"Subject", u"Survey", zqxDefault},
      {u"Author", u"A. Writer", zqxDefault},
      {u"Operator", u"Editor", zqxDefault},
      {u"Keywords", u"rain, wind", zqxDefault},
      {u"DocComm", u"A comment", zqxDefault},
      {u"Company", u"Station Seven", zqxDefault},
      {u"Category", u"Notes", zqxDefault},
      {u"Reviewed", u"1", zqxBoolean},
      {u"Visits", u"42", zqxNumber},
      {u"Site", u"North \u00E9 ridge", zqxString},
      {u"Checked on", u"2024-01-02", zqxDate},
  };
  for (const Row& r : rows) {
    TZqRTFExtraDataItem* item = vars->Find(r.name, zqxText);
    ASSERT_NE(item, nullptr) << Utf8Encode(r.name);
    EXPECT_EQ(item->text(), r.text) << Utf8Encode(r.name);
    EXPECT_EQ(item->SubType(), r.type) << Utf8Encode(r.name);
    EXPECT_TRUE(item->Options().Contains(zqxSaveToRTF));
  }
  // Dates and counts of the information group are not variables.
  EXPECT_EQ(vars->Find(u"creatim", zqxText), nullptr);
  // The binary variable: hexadecimal up to the first other character.
  TMemoryStream* blob = vars->GetStream(u"blob");
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(formats_test::StreamBytes(*blob), "Hello");
  EXPECT_EQ(Par(0)->WideText(), u"Body text");
}

TEST_F(RTFHeaderTables, NoVariablesByOption) {
  ASSERT_TRUE(LoadFixture("info_headers.rtf", u"RTF-novariables"));
  EXPECT_EQ(doc.RTFVariables()->Find(u"Title", zqxText), nullptr);
}

TEST_F(RTFHeaderTables, AVariableThatRefusesLoadingKeepsItsText) {
  TZqRTFExtraDataItem* kept = doc.RTFVariables()->GetVarItem(u"Title");
  kept->Settext(u"Mine");
  kept->SetOptions({zqxSaveToRTF});
  ASSERT_TRUE(LoadRTF("{\\rtf1{\\info{\\title Theirs}{\\author Someone}}x}"));
  EXPECT_EQ(doc.RTFVariables()->GetString(u"Title"), u"Mine");
  EXPECT_EQ(doc.RTFVariables()->GetString(u"Author"), u"Someone");
}

// ===================================================== headers and footers

TEST_F(RTFHeaderTables, HeadersAndFootersWithoutFacingPages) {
  ASSERT_TRUE(LoadFixture("info_headers.rtf"));
  // All pages stay; first, left and right texts are read into deleted
  // blocks: no facing pages and no title page.
  EXPECT_EQ(Blocks(),
            "1/0:Header all pages;\n"
            "2/0:Footer all pages;\n"
            "5/8:First page header;\n"
            "5/8:Left header;\n"
            "5/8:Right header;\n"
            "5/8:Right footer;\n");
  EXPECT_EQ(Joined(), "Body text");
}

TEST_F(RTFHeaderTables, HeadersWithTitlePage) {
  ASSERT_TRUE(LoadFixture("headers_titlepg.rtf"));
  // A right header without an all-pages header serves all pages.
  EXPECT_EQ(Blocks(),
            "1/0:Odd becomes all pages;\n"
            "1/3:First header;\n"
            "5/8:Even footer unused;\n");
}

TEST_F(RTFHeaderTables, HeadersAndFootersWithFacingPages) {
  ASSERT_TRUE(LoadFixture("headers_facing.rtf"));
  EXPECT_EQ(Blocks(),
            "1/2:Left header;\n"
            "1/1:Right header;\n"
            "1/3:First header;\n"
            "2/2:Left footer;\n"
            "2/1:Right footer;\n"
            "2/3:First footer;\n"
            "1/7/Named:Named header;\n");
  EXPECT_EQ(Joined(), "Body");
}

// A column break and a page break waiting in the body are the body's: a
// header read in between neither takes nor drops them.
TEST_F(RTFHeaderTables, BreaksWaitingInTheBodyStayWithTheBody) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 a\\column{\\header \\pard h\\par}\\par b\\par"
              "\\pard\\page{\\footer \\pard f\\par}c\\par}"));
  EXPECT_EQ(Blocks(), "1/0:h;\n2/0:f;\n");
  for (TZqRTFDataBlock* block :
       {doc.Get(zqIsHeader, zqraOnAllPages, u""), doc.Get(zqIsFooter, zqraOnAllPages, u"")}) {
    ASSERT_NE(block->_FFirstPar(), nullptr);
    EXPECT_FALSE(block->_FFirstPar()->prop.Contains(paprNewColumn));
    EXPECT_FALSE(block->_FFirstPar()->prop.Contains(paprNewPage));
  }
  EXPECT_EQ(Joined(), "a|b|c");
  EXPECT_TRUE(Par(1)->prop.Contains(paprNewColumn));
  EXPECT_TRUE(Par(2)->prop.Contains(paprNewPage));
}

TEST_F(RTFHeaderTables, OnlyBodySkipsHeadersAndFooters) {
  ASSERT_TRUE(LoadFixture("headers_facing.rtf", u"RTF-onlybody"));
  EXPECT_EQ(Blocks(), "");
  EXPECT_EQ(Joined(), "Body");
}

}  // namespace
