/*
 * Feeds small RTF strings and sample files to the RTF reader and checks the document model that
 * comes out. The keyword table is tested first, by direct lookup. The document tests then share
 * one pattern: LoadRTF parses the bytes under a format name with options, and Joined, Par,
 * ParValue, CharValue and StyleOn read the result. A value of -1 from ParValue or CharValue means
 * that the property is not set on that paragraph or character itself. Each load replaces the
 * document of the one before, so one test can load repeatedly, but pointers into the model must be
 * fetched again after a load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/formats/rtf/ZqRTFKeywords.h"
#include "source/formats/rtf/ZqRTFReader.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/rtf_test_support.h"

namespace {

using rtf_test::RTFDocument;

// ================================================================ keywords

TEST(RTFKeywords, TheBasicVocabularyIsListedWithItsDefaults) {
  // The basic words, other programs' \protect and \cpg, the list
  // overrides' \lfolevel and \listoverridestartat, a drop cap's
  // \dropcapli and \dropcapt, and the 57 that the extended RTF unit adds.
  EXPECT_EQ(ZqRTFKeywordCount(), 636 + 2 + 2 + 2 + 57);
  // One expected table entry. The last field mirrors UseDefaultValue: when true, a number written
  // after the word in the document has no effect.
  struct Row {
    const char* word;
    int32_t action, id, def;
    bool always;
  };
  // For the rows with action 1 the id is the character to insert: 9 for \tab, 123 for the brace,
  // 0x2018 for \lquote. Two words can share an id and differ elsewhere: \paperh and \pghsxn both
  // have 299 but different actions, and \mac uses the id of \ansicpg with a fixed value of 10000
  // instead of a default of 1252.
  const Row rows[] = {
      {"b", 3, 6, 1, false},
      {"ulnone", 3, 8, 0, true},
      {"fs", 3, 13, 100, false},
      {"pghsxn", 4, 299, 15480, false},
      {"paperh", 3, 299, 15480, false},
      {"tab", 1, 9, 0, false},
      {"\n", 1, 10, 0, false},
      {"{", 1, 123, 0, false},
      {"-", 3, 572, 0, false},
      {"staticval", 2, 21, 1000, true},
      {"zqheader", 2, 32, 0, false},
      {"pnseclvl", 2, 533, 0, false},
      {"ansicpg", 3, 542, 1252, false},
      {"uc", 3, 543, 2, false},
      {"protect", 3, 17, 1, false},
      {"cpg", 3, 595, 0, false},
      {"mac", 3, 542, 10000, true},
      {"lquote", 1, 0x2018, 0, false},
      {"rdblquote", 1, 0x201D, 0, false},
      {"themedata", 2, 2, 0, false},
      {"latentstyles", 2, 2, 0, false},
  };
  for (const Row& r : rows) {
    // The lookup returns null for a word that is not in the table, so the assertion has to stand
    // before the fields are read.
    const TZqRTFTagParams* tag = ZqFindRTFKeyword(r.word);
    ASSERT_NE(tag, nullptr) << r.word;
    EXPECT_EQ(tag->TagAction, r.action) << r.word;
    EXPECT_EQ(tag->ActionID, r.id) << r.word;
    EXPECT_EQ(tag->DefaultValue, r.def) << r.word;
    EXPECT_EQ(tag->UseDefaultValue, r.always) << r.word;
  }
  // Lookup is exact and case-sensitive: the empty word, a longer word that starts with a known
  // one, and a capital letter are not found. The reader still takes \B in a document as \b, so the
  // change to lower case has to happen before this lookup.
  EXPECT_EQ(ZqFindRTFKeyword(""), nullptr);
  EXPECT_EQ(ZqFindRTFKeyword("bx"), nullptr);
  EXPECT_EQ(ZqFindRTFKeyword("B"), nullptr);
  // Parameters: a number counts unless the value is fixed.
  EXPECT_EQ(ZqFindRTFKeyword("b")->Parameter(true, 0), 0);
  // The first argument tells whether the document gave a number. Without one the default counts,
  // so a bare \b yields 1 and switches bold on, while \b0 yields 0 and switches it off.
  EXPECT_EQ(ZqFindRTFKeyword("b")->Parameter(false, 0), 1);
  EXPECT_EQ(ZqFindRTFKeyword("ulnone")->Parameter(true, 5), 0);
}

// A word can be added only under a lowercase name that is not taken yet. A refused name must leave
// the table as it was, which the count before and after shows.
TEST(RTFKeywords, RefusesUpperCaseAndDuplicateNames) {
  const int32_t before = ZqRTFKeywordCount();
  try {
    ZqAddRTFKeyword("zqTest", 0, false, 1, 3);
    // Reached only when the call above did not throw. FAIL records the failure and returns from
    // the test, so it does not run into the handler below.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(Utf8Encode(e.Message()), "RTF tag zqTest is not lowercase!");
  }
  // The word \par is already listed. A duplicate is reported as an assertion failure, unlike the
  // capital letter above, which gives a plain message naming the word.
  EXPECT_THROW(ZqAddRTFKeyword("par", 0, false, 1, 3), EAssertionFailed);
  EXPECT_EQ(ZqRTFKeywordCount(), before);
}

// ================================================================ scanning

struct RTFTextCase {
  // Becomes part of the test's name, so it must be unique within its suite and hold only letters,
  // digits and underscores.
  const char* name;
  std::string rtf;
  // A format name, optionally followed by options, as in RTF-codepage1251.
  const char16_t* format;
  std::string text;  // paragraphs joined by "|"
};

// Joins the two bases that a parameterized case needs: the document fixture loads and reads back,
// and the parameter interface hands over one row of the tables below.
class RTFText : public RTFDocument, public ::testing::WithParamInterface<RTFTextCase> {};

TEST_P(RTFText, GivesTheExpectedParagraphs) {
  const RTFTextCase& c = GetParam();
  // A failed load ends the case here, so the text comparison does not add a second, misleading
  // failure.
  ASSERT_TRUE(LoadRTF(c.rtf, c.format));
  EXPECT_EQ(Joined(), c.text);
}

using namespace std::string_literals;

// The long-word case shows the limit of a control word: of 61 times a plus bcdefghij, 62 letters
// are taken and cdefghij is left as text, together with the blank, which no longer ends a word.
// After a normal word or its number exactly one blank or line feed is swallowed. In the skipped
// group, \bin6 covers the six bytes }}{{x} without counting their braces, so the group ends at the
// brace after b and only a and c remain.
INSTANTIATE_TEST_SUITE_P(
    Scanning, RTFText,
    ::testing::Values(
        RTFTextCase{"Paragraphs", "{\\rtf1 one\\par two\\par}", u"RTF", "one|two"},
        RTFTextCase{"TextAfterTheLastBraceIsIgnored", "{\\rtf1 a}b", u"RTF", "a"},
        RTFTextCase{"SeventyLetterWord", "{\\rtf1 \\" + std::string(61, 'a') + "bcdefghij x}",
                    u"RTF", "cdefghij x"},
        RTFTextCase{"BlankAfterWordIsConsumed", "{\\rtf1 \\b x}", u"RTF", "x"},
        RTFTextCase{"LineFeedAfterWordIsConsumed", "{\\rtf1 \\b\nx}", u"RTF", "x"},
        RTFTextCase{"SemicolonAfterWordStays", "{\\rtf1 \\b;x}", u"RTF", ";x"},
        RTFTextCase{"BlankAfterNumberIsConsumed", "{\\rtf1 \\fs20  x}", u"RTF", " x"},
        RTFTextCase{"UpperCaseWordsAreKnown", "{\\rtf1 a\\PAR b\\Tab c}", u"RTF", "a|b\tc"},
        RTFTextCase{"MinusWithoutDigitsIsANumber", "{\\rtf1 \\fs- x\\b-;y}", u"RTF", "x;y"},
        RTFTextCase{"WordSixtyLettersLong", "{\\rtf1 \\" + std::string(60, 'q') + "9 x}", u"RTF",
                    "x"},
        RTFTextCase{"WordEndsTheFile", "{\\rtf1 x\\par y\\tab", u"RTF", "x|y"},
        RTFTextCase{"NumberEndsTheFile", "{\\rtf1 x\\fs24", u"RTF", "x"},
        RTFTextCase{"BadHexEscape", "{\\rtf1 a\\'zqb}", u"RTF", "a'zqb"},
        RTFTextCase{"HexEscape1252", "{\\rtf1 \\'80\\'81\\'e9}", u"RTF", "\u20AC\u0081\u00E9"},
        RTFTextCase{"Escapes", "{\\rtf1 \\\\\\{\\}\\~\\_}", u"RTF", "\\{}\u00A0-"},
        RTFTextCase{"CharacterWords",
                    "{\\rtf1 \\lquote x\\rquote\\tab \\ldblquote y\\rdblquote\\emdash}", u"RTF",
                    "\u2018x\u2019\t\u201Cy\u201D"},
        RTFTextCase{"UnknownWordsAreDropped", "{\\rtf1 a\\foo12 b\\zqbut1 c}", u"RTF", "abc"},
        RTFTextCase{"UnknownIgnorableDestination", "{\\rtf1 a{\\*\\unknown x{y}z}b{\\*\\falt q}c}",
                    u"RTF", "abc"},
        RTFTextCase{"BinaryInsideASkippedGroup", "{\\rtf1 a{\\*\\unknown \\bin6 }}{{x}b}c}", u"RTF",
                    "ac"},
        RTFTextCase{"BinaryInText", "{\\rtf1 a\\bin3 xyzb}", u"RTF", "ab"},
        RTFTextCase{"SkippedTables",
                    "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}"
                    "{\\stylesheet{\\s1 Heading;}}{\\info{\\title T}}text}",
                    u"RTF", "text"},
        RTFTextCase{"FieldResultIsKept",
                    "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} now}",
                    u"RTF", "see link now"},
        RTFTextCase{"ClosingParLeavesNoEmptyParagraph", "{\\rtf1 a\\par b\\par}", u"RTF", "a|b"},
        RTFTextCase{"EmptyParagraphsInside", "{\\rtf1 a\\par\\par b}", u"RTF", "a||b"},
        RTFTextCase{"ParAsNewLine", "{\\rtf1 a\\par b\\par}", u"RTF-parasnewline", "a\nb"},
        RTFTextCase{"CellsKeepTheirText",
                    "{\\rtf1 \\trowd\\cellx100\\cellx200\\pard\\intbl a\\cell b\\cell\\row c}",
                    // Table and row paragraphs have no text; "c" is still in
                    // the table (no \\pard), in a row of its own, and an
                    // empty paragraph follows the table.
                    u"RTF", "a|b||c|"},
        RTFTextCase{"ControlCharactersFromHexAreDropped", "{\\rtf1 a\\'01\\'02b\\u3?c}", u"RTF",
                    "abc"}),
    [](const ::testing::TestParamInfo<RTFTextCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Unicode, RTFText,
    ::testing::Values(
        RTFTextCase{"DefaultSkipsOne", "{\\rtf1 \\u8364?x}", u"RTF", "\u20ACx"},
        RTFTextCase{"Uc0SkipsNothing", "{\\rtf1\\uc0 \\u8364 x}", u"RTF", "\u20ACx"},
        RTFTextCase{"Uc2SkipsTwo", "{\\rtf1\\uc2 \\u8364??x}", u"RTF", "\u20ACx"},
        RTFTextCase{"HexFallbackCountsAsOne", "{\\rtf1\\uc1 \\u8364\\'80x}", u"RTF", "\u20ACx"},
        RTFTextCase{"FallbackEndsAtAControlWord", "{\\rtf1\\uc2 \\u8364\\par x}", u"RTF",
                    "\u20AC|x"},
        RTFTextCase{"FallbackEndsAtABrace", "{\\rtf1\\uc3 {\\u8364}x}", u"RTF", "\u20ACx"},
        RTFTextCase{"UcBelongsToItsGroup", "{\\rtf1 {\\uc0 \\u228 a}\\u246 ob}", u"RTF",
                    "\u00E4a\u00F6b"},
        RTFTextCase{"NestedUcRestored", "{\\rtf1\\uc2 {\\uc1 \\u228 ?}\\u246 ??b}", u"RTF",
                    "\u00E4\u00F6b"},
        RTFTextCase{"Negative", "{\\rtf1 \\u-3913 ?x}", u"RTF", "\uF0B7x"},
        RTFTextCase{"Surrogates", "{\\rtf1 \\u-10179?\\u-8704?}", u"RTF", "\U0001F600"},
        RTFTextCase{"HugeNumberIsClampedNotWrapped", "{\\rtf1 \\u99999999999?x}", u"RTF",
                    "\uFFFFx"}),
    [](const ::testing::TestParamInfo<RTFTextCase>& info) { return std::string(info.param.name); });

// Bytes above 127 are decoded by the code page in force, whether they come as hex escapes or raw.
// The codepage option beats \ansicpg, so C0 reads as Cyrillic A although the file says 1250. An
// unknown page leaves the default in place, and E9 is still e with acute. In the double-byte case
// two separate escapes, 82 and A0, must be put together before decoding to give the one character
// U+3042.
INSTANTIATE_TEST_SUITE_P(
    CodePages, RTFText,
    ::testing::Values(
        RTFTextCase{"Ansicpg1250", "{\\rtf1\\ansi\\ansicpg1250 \\'8a\\'b9}", u"RTF",
                    "\u0160\u0105"},
        RTFTextCase{"Ansicpg1251", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", u"RTF",
                    "\u0410\u0431"},
        RTFTextCase{"Ansicpg1253", "{\\rtf1\\ansicpg1253 \\'e1}", u"RTF", "\u03B1"},
        RTFTextCase{"Ansicpg1254", "{\\rtf1\\ansicpg1254 \\'f0}", u"RTF", "\u011F"},
        RTFTextCase{"Ansicpg1255", "{\\rtf1\\ansicpg1255 \\'e0}", u"RTF", "\u05D0"},
        RTFTextCase{"Ansicpg1256", "{\\rtf1\\ansicpg1256 \\'c7}", u"RTF", "\u0627"},
        RTFTextCase{"Ansicpg1257", "{\\rtf1\\ansicpg1257 \\'e0}", u"RTF", "\u0105"},
        RTFTextCase{"Ansicpg1258", "{\\rtf1\\ansicpg1258 \\'e0}", u"RTF", "\u00E0"},
        RTFTextCase{"RawBytesTooFollowTheCodePage", "{\\rtf1\\ansicpg1251 \xC0}", u"RTF", "\u0410"},
        RTFTextCase{"OptionWinsOverAnsicpg", "{\\rtf1\\ansicpg1250 \\'c0}", u"RTF-codepage1251",
                    "\u0410"},
        RTFTextCase{"OptionAlone", "{\\rtf1 \\'e1}", u"RTF-codepage1253", "\u03B1"},
        RTFTextCase{"UnknownCodePageIsIgnored", "{\\rtf1\\ansicpg77777 \\'e9}", u"RTF", "\u00E9"},
        RTFTextCase{"DoubleByte", "{\\rtf1\\ansicpg932 \\'82\\'a0}", u"RTF", "\u3042"}),
    [](const ::testing::TestParamInfo<RTFTextCase>& info) { return std::string(info.param.name); });

// ==================================================================== characters

class RTFCharacters : public RTFDocument {};

// Each letter of the text stands for one formatting state, so the index of a letter names the
// state that is checked.
TEST_F(RTFCharacters, StyleBitsFollowTheirNumbersAndGroups) {
  ASSERT_TRUE(LoadRTF("{\\rtf1 a\\b b\\b0 c{\\i d}e\\B f\\ul g\\ul0 h\\strike i\\striked j}"));
  TParagraph* p = Par(0);
  // The checks below address characters by index and mean something only if the words left exactly
  // these ten letters behind.
  ASSERT_EQ(p->WideText(), u"abcdefghij");
  EXPECT_FALSE(StyleOn(p, 0, afsBold));
  EXPECT_TRUE(StyleOn(p, 1, afsBold));
  EXPECT_FALSE(StyleOn(p, 2, afsBold));
  EXPECT_TRUE(StyleOn(p, 3, afsItalic));
  // No \i0 is written here; the closing brace alone brings back the state from before the group.
  EXPECT_FALSE(StyleOn(p, 4, afsItalic));
  EXPECT_TRUE(StyleOn(p, 5, afsBold));  // \B reads as \b
  EXPECT_TRUE(StyleOn(p, 6, afsUnderline));
  EXPECT_EQ(CharValue(p, 6, ZqAT_UnderlineMode), -1);
  EXPECT_FALSE(StyleOn(p, 7, afsUnderline));
  EXPECT_EQ(CharValue(p, 7, ZqAT_UnderlineMode), 200);
  EXPECT_TRUE(StyleOn(p, 8, afsStrikeOut));
  EXPECT_TRUE(StyleOn(p, 9, afsDoubleStrikeOut));
  // \strike is still in force when \striked arrives. The double line replaces the single one; the
  // two bits are not set together.
  EXPECT_FALSE(StyleOn(p, 9, afsStrikeOut));
}

TEST_F(RTFCharacters, SizesLevelsAndColours) {
  struct Case {
    const char* word;
    int32_t code;
    int32_t value;  // -1: unset
  };
  const Case cases[] = {
      {"\\fs", ZqAT_CharFontSize, 5000},      {"\\fs24", ZqAT_CharFontSize, 1200},
      {"\\fs-5", ZqAT_CharFontSize, -1},      {"\\fs0", ZqAT_CharFontSize, -1},
      {"\\fs2000", ZqAT_CharFontSize, -1},    {"\\up", ZqAT_CharLevel, 6},
      {"\\up-6", ZqAT_CharLevel, 32774},      {"\\dn6", ZqAT_CharLevel, 32774},
      {"\\dn-4", ZqAT_CharLevel, 4},          {"\\up40000", ZqAT_CharLevel, 0},
      {"\\cf99999", ZqAT_CharColor, 0},       {"\\cf-3", ZqAT_CharColor, 0},
      {"\\highlight0", ZqAT_CharBGColor, -1}, {"\\uldb", ZqAT_UnderlineMode, 6},
      {"\\ulnone5", ZqAT_UnderlineMode, 200},
  };
  for (const Case& c : cases) {
    // Every word gets a document of its own, so a value cannot come from the case before it.
    ASSERT_TRUE(LoadRTF(std::string("{\\rtf1 ") + c.word + " x}")) << c.word;
    EXPECT_EQ(CharValue(Par(0), 0, c.code), c.value) << c.word;
  }
}

// The later word wins: \sub takes the superscript bit away, and \nosupersub clears what is left.
// The superscript inside the group ends with its brace, so the last letter returns to the cleared
// state.
TEST_F(RTFCharacters, SuperAndSubExcludeEachOther) {
  ASSERT_TRUE(LoadRTF("{\\rtf1 \\super a\\sub b\\nosupersub c{\\super d}e}"));
  TParagraph* p = Par(0);
  EXPECT_TRUE(StyleOn(p, 0, afsSuper));
  EXPECT_TRUE(StyleOn(p, 1, afsSub));
  EXPECT_FALSE(StyleOn(p, 1, afsSuper));
  EXPECT_FALSE(StyleOn(p, 2, afsSub));
  EXPECT_TRUE(StyleOn(p, 3, afsSuper));
  EXPECT_FALSE(StyleOn(p, 4, afsSuper));
}

// \plain ends bold and the size set before it within the same group, without needing a brace. The
// ignorefontstyles option then drops bold, italic and underline from the start.
TEST_F(RTFCharacters, PlainResetsAndIgnoreFontStylesKeepsTextPlain) {
  ASSERT_TRUE(LoadRTF("{\\rtf1 \\b\\i\\fs40 a\\plain b}"));
  EXPECT_TRUE(StyleOn(Par(0), 0, afsBold));
  EXPECT_FALSE(StyleOn(Par(0), 1, afsBold));
  EXPECT_EQ(CharValue(Par(0), 1, ZqAT_CharFontSize), CharValue(Par(0), 1, ZqAT_CharFontSize));
  // \fs40 stands for 40 * 50 = 2000; after \plain that size must be gone.
  EXPECT_NE(CharValue(Par(0), 1, ZqAT_CharFontSize), 2000);
  ASSERT_TRUE(LoadRTF("{\\rtf1 \\b\\i\\ul a}", u"RTF-ignorefontstyles"));
  EXPECT_FALSE(StyleOn(Par(0), 0, afsBold));
  EXPECT_FALSE(StyleOn(Par(0), 0, afsItalic));
  EXPECT_FALSE(StyleOn(Par(0), 0, afsUnderline));
}

// Words that generate something take one position each: a, bullet, b, footnote number, page number
// and c make six. \- takes none, since it only marks the character that follows it.
TEST_F(RTFCharacters, GeneratedCharactersAndObjects) {
  ASSERT_TRUE(LoadRTF("{\\rtf1 a\\bullet b\\chftn\\chpgn\\-c}"));
  TParagraph* p = Par(0);
  ASSERT_EQ(p->CharCount, 6);
  // GetObjectRef is used below only after this check, because only an object position has an
  // object to return.
  ASSERT_TRUE(p->IsCharObject(1));
  EXPECT_EQ(p->GetObjectRef(1)->Name(), u"UNICODEC");
  // The bullet is kept as an object that carries its code point, U+2022, and not as a plain
  // character of the text.
  EXPECT_EQ(p->GetObjectRef(1)->CParam(), 0x2022);
  EXPECT_EQ(p->CharItem[3], u'#');
  EXPECT_EQ(p->GetObjectRef(4)->Name(), u"PAGE");
  // The optional hyphen before c is stored as a flag on c itself, at index 5.
  EXPECT_NE(p->CharAttr[5] & ZqCharFlagHyphen, 0u);
}

// ==================================================================== paragraphs

class RTFParagraphs : public RTFDocument {};

// Paragraph words set a running state that each \par copies on, so the second paragraph repeats
// the values without restating them. \pard clears that state, also when it comes after text of the
// paragraph it affects.
TEST_F(RTFParagraphs, PropertiesCarryOnUntilPard) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 \\li100\\ri50\\fi-20\\qc\\sb10\\sa-5\\keepn a\\par b\\par\\pard c\\par}"));
  // Both paragraphs are compared with the same values: the first had the words written in it, the
  // second must have taken them over.
  for (int32_t i = 0; i < 2; ++i) {
    TParagraph* p = Par(i);
    EXPECT_EQ(ParValue(p, ZqAT_IndentLeft), 100) << i;
    EXPECT_EQ(ParValue(p, ZqAT_IndentRight), 50) << i;
    EXPECT_EQ(ParValue(p, ZqAT_IndentFirst), -20) << i;
    EXPECT_EQ(ParValue(p, ZqAT_Alignment), 1) << i;
    EXPECT_EQ(ParValue(p, ZqAT_SpaceBefore), 10) << i;
    EXPECT_EQ(ParValue(p, ZqAT_SpaceAfter), -1) << i;  // negative: 0, stored neutral
    EXPECT_EQ(ParValue(p, ZqAT_ParKeepN), 1) << i;
  }
  // \pard within a paragraph resets all of it.
  EXPECT_EQ(ParValue(Par(2), ZqAT_IndentLeft), -1);
  ASSERT_TRUE(LoadRTF("{\\rtf1 \\li100 a\\pard b}"));
  EXPECT_EQ(ParValue(Par(0), ZqAT_IndentLeft), -1);
  ASSERT_TRUE(LoadRTF("{\\rtf1 \\li100\\qr a\\par\\pard b}"));
  EXPECT_EQ(ParValue(Par(1), ZqAT_IndentLeft), -1);
  EXPECT_EQ(ParValue(Par(1), ZqAT_Alignment), -1);
}

// A paragraph's direction is one of its properties: it carries on to the
// next paragraph, \pard makes it left to right again, and \ltrpar or
// \rtlpar reach the paragraph they stand in.
TEST_F(RTFParagraphs, DirectionCarriesOnUntilPardOrLtrpar) {
  // The list holds one entry for each paragraph to be checked, true for right to left.
  struct Case {
    const char* body;
    std::vector<bool> rtl;
  };
  // The direction is settled when the paragraph ends and not when its text begins: \rtlpar after
  // the letter a still turns that paragraph, and \pard between a and b turns it back, so the last
  // case is one left-to-right paragraph.
  const Case cases[] = {
      {"\\rtlpar a\\par b\\par", {true, true}},
      {"\\pard\\rtlpar a\\par\\pard b\\par", {true, false}},
      {"\\pard\\rtlpar a\\par\\pard\\ltrpar b\\par", {true, false}},
      {"\\pard\\rtlpar a\\par\\ltrpar b\\par", {true, false}},
      {"\\pard a\\rtlpar\\par\\pard b\\par", {true, false}},
      {"\\pard\\rtlpar a\\pard b\\par", {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_TRUE(LoadRTF(std::string("{\\rtf1 ") + c.body + "}"));
    for (size_t i = 0; i < c.rtl.size(); ++i) {
      EXPECT_EQ(Par(static_cast<int32_t>(i))->prop.Contains(paprRightToLeft), c.rtl[i]) << i;
    }
  }
}

// The \par stands inside the group, so a and b are finished with the alignment set there. The
// closing brace then restores the outer paragraph state, and c has no alignment although no \pard
// comes before it.
TEST_F(RTFParagraphs, GroupsRestoreParagraphState) {
  ASSERT_TRUE(LoadRTF("{\\rtf1 {\\pard\\qc a\\par}{\\pard\\qr b\\par}c}"));
  EXPECT_EQ(ParValue(Par(0), ZqAT_Alignment), 1);
  EXPECT_EQ(ParValue(Par(1), ZqAT_Alignment), 2);
  EXPECT_EQ(ParValue(Par(2), ZqAT_Alignment), -1);
  EXPECT_EQ(Joined(), "a|b|c");
}

// \sl and \slmult only have a meaning together, and files write them in either order, so the
// result must not depend on which comes first.
TEST_F(RTFParagraphs, LineSpacingInBothOrders) {
  struct Case {
    const char* words;
    int32_t lineHeight, spaceBetween;
  };
  // With \slmult1 the value is a percentage of 240, the sign being dropped: 360 gives 150, and 270
  // gives 112.5, cut to 112. Without it, or with \slmult0, the value is kept as a distance, so 360
  // stays 360. A single \sl1000 sets neither property.
  const Case cases[] = {
      {"\\sl-240\\slmult1", 100, -1}, {"\\slmult1\\sl360", 150, -1}, {"\\sl300\\slmult0", -1, 300},
      {"\\sl1000", -1, -1},           {"\\slmult1\\sl270", 112, -1}, {"\\sl360", -1, 360},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(LoadRTF(std::string("{\\rtf1 ") + c.words + " x}")) << c.words;
    EXPECT_EQ(ParValue(Par(0), ZqAT_LineHeight), c.lineHeight) << c.words;
    EXPECT_EQ(ParValue(Par(0), ZqAT_SpaceBetween), c.spaceBetween) << c.words;
  }
}

// Each case looks at one property, so a word sequence that sets several appears once for each of
// them.
TEST_F(RTFParagraphs, ShadingAndBorders) {
  struct Case {
    const char* words;
    int32_t code, value;
  };
  // Shading arrives in hundredths of a percent: 5000 gives 50, 50 gives 1 and not 0, and -2500
  // loses its sign and gives 25. Border words act on the side named last, here the bottom with
  // flag 8, and a width of 2000 is held at 750. \brdrnone does not undo a line type given before
  // it, yet on a side without one it leaves no border at all.
  const Case cases[] = {
      {"\\shading50", ZqAT_ShadingValue, 1},
      {"\\shading5000", ZqAT_ShadingValue, 50},
      {"\\shading-2500", ZqAT_ShadingValue, 25},
      {"\\bgdkcross", ZqAT_ShadingType, 7},
      {"\\brdrb\\brdrdb\\brdrw15", ZqAT_BorderFlags, 8},
      {"\\brdrb\\brdrdb\\brdrw15", ZqAT_BorderTypeB, 4},
      {"\\brdrb\\brdrdb\\brdrw15", ZqAT_BorderWidthB, 15},
      {"\\brdrb\\brdrs\\brdrw2000", ZqAT_BorderWidthB, 750},
      {"\\brdrb\\brdrdb\\brdrnone", ZqAT_BorderTypeB, 4},
      {"\\brdrb\\brdrdb\\brdrnone", ZqAT_BorderFlags, 8},
      {"\\box\\brdrs\\brsp40", ZqAT_BorderFlags, 512},
      {"\\box\\brdrs\\brsp40", ZqAT_PaddingAll, 40},
      {"\\brdrl\\brdrs\\brsp20", ZqAT_PaddingLeft, 20},
      {"\\brdrt\\brdrnone", ZqAT_BorderFlags, -1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(LoadRTF(std::string("{\\rtf1 ") + c.words + " x}")) << c.words;
    EXPECT_EQ(ParValue(Par(0), c.code), c.value) << c.words;
  }
}

// Kind and fill words apply to the next stop only: \tqr and \tldot shape the stop at 4000, and the
// one at 500 is a plain left tab again. The stops also carry on to the second paragraph.
TEST_F(RTFParagraphs, TabStops) {
  ASSERT_TRUE(LoadRTF("{\\rtf1 \\tqr\\tldot\\tx4000\\tx500\\tb9000\\tx99999999 a\\par b}"));
  for (int32_t i = 0; i < 2; ++i) {
    TParagraph* p = Par(i);
    // The far stop counts too, since it is moved to the end of the range and not dropped. Without
    // four stops the lookups below would have nothing to find.
    ASSERT_EQ(p->TabstopCount(), 4) << i;
    int32_t pos = 0, color = 0;
    // These start values differ from what the stop at 4000 must deliver, so the first check passes
    // only if TabstopGet really filled them in.
    TTabKind kind = tkLeft;
    TTabFill fill = tkNoFill;
    p->TabstopGet(p->TabstopFind(4000), pos, kind, fill, color);
    EXPECT_EQ(kind, tkRight);
    EXPECT_EQ(fill, tkDots);
    p->TabstopGet(p->TabstopFind(500), pos, kind, fill, color);
    EXPECT_EQ(kind, tkLeft);
    EXPECT_EQ(fill, tkNoFill);
    p->TabstopGet(p->TabstopFind(9000), pos, kind, fill, color);
    EXPECT_EQ(kind, tkBarTab);
    EXPECT_GE(p->TabstopFind(247743), 0);  // clamped into the stop range
  }
}

// A break in running text ends the paragraph and marks the next one. A break right after \par
// marks the paragraph about to start, without leaving an empty one before it.
TEST_F(RTFParagraphs, PageBreaks) {
  ASSERT_TRUE(LoadRTF("{\\rtf1 a\\page b\\par\\page c\\par d}"));
  EXPECT_EQ(Joined(), "a|b|c|d");
  EXPECT_FALSE(Par(0)->prop.Contains(paprNewPage));
  EXPECT_TRUE(Par(1)->prop.Contains(paprNewPage));
  EXPECT_TRUE(Par(2)->prop.Contains(paprNewPage));
  EXPECT_FALSE(Par(3)->prop.Contains(paprNewPage));
  ASSERT_TRUE(LoadRTF("{\\rtf1 a\\page b}", u"RTF-nopagebreaks"));
  // With the option the break is dropped altogether: it neither marks a page nor splits the
  // paragraph.
  EXPECT_EQ(Joined(), "ab");
  // After \zqignpar the paragraph end does not count and the page break
  // waits for the next paragraph made.
  ASSERT_TRUE(LoadRTF("{\\rtf1 a\\zqignpar\\page\\par b\\par c}"));
  // The \par directly after \page is the one that is not counted, so a and b stay in one paragraph
  // and the waiting break lands on c.
  EXPECT_EQ(Joined(), "ab|c");
  EXPECT_FALSE(Par(0)->prop.Contains(paprNewPage));
  EXPECT_TRUE(Par(1)->prop.Contains(paprNewPage));
  ASSERT_TRUE(LoadRTF("{\\rtf1 a\\zqpage b\\par c}"));
  EXPECT_FALSE(Par(0)->prop.Contains(paprNewPage));
  EXPECT_TRUE(Par(1)->prop.Contains(paprNewPage));
}

// The number at the front of the \zqmergepar text selects the kind of band: 3 gives the report
// header, 1 the data band and 0 a group. \zqmergestart then turns the paragraph it stands in into
// that band.
TEST_F(RTFParagraphs, ReportBands) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 {\\*\\zqmergepar 3;head}\\zqmergestart H\\par "
              "{\\*\\zqmergepar 1;data}\\zqmergestart D\\par "
              "{\\*\\zqmergepar 0;grp}\\zqmergestart G\\par in\\par \\zqmergeend E\\par after}"));
  TParagraph* head = Par(0);
  EXPECT_EQ(head->ParagraphType(), zqIsReportHeaderBand);
  EXPECT_TRUE(head->prop.Contains(paprIsMergeCommandStart));
  UnicodeString band;
  // The string is kept whole, with its number and semicolon.
  EXPECT_TRUE(head->AGetStringProp(ZqAT_BANDPAR_STR, band));
  EXPECT_EQ(band, u"3;head");
  EXPECT_EQ(Par(1)->ParagraphType(), zqIsReportDataBand);
  TParagraph* group = Par(2);
  EXPECT_EQ(group->ParagraphType(), zqIsReportGroup);
  // What stands between \zqmergestart and \zqmergeend of a group hangs below the group's paragraph
  // as children. Par does not count those children, which is why the next index already gives the
  // text after the group.
  ASSERT_NE(group->ChildPar(), nullptr);
  EXPECT_EQ(group->ChildPar()->WideText(), u"in");
  EXPECT_EQ(Par(3)->WideText(), u"after");
}

// ==================================================================== pages

class RTFPages : public RTFDocument {};

// Document words fill the section with number 0; the words after \sect and \sectd fill a new one.
// The paragraph points to its section through SectionID.
TEST_F(RTFPages, DocumentFormatAndSections) {
  ASSERT_TRUE(LoadRTF(
      "{\\rtf1\\paperw11906\\paperh16838\\margl1000\\margr900\\margt800\\margb700\\deftab500 "
      "a\\par\\sect\\sectd\\sbknone\\lndscpsxn\\pgwsxn16838\\pghsxn11906\\marglsxn500 b\\par}"));
  TZqRTFSectionProps* def = doc.GetSectionProps(0);
  EXPECT_EQ(def->LogPageWidth(), 11906);
  EXPECT_EQ(def->LogPageHeight(), 16838);
  EXPECT_EQ(def->LeftMargin(), 1000);
  EXPECT_EQ(def->RightMargin(), 900);
  EXPECT_EQ(def->TopMargin(), 800);
  EXPECT_EQ(def->BottomMargin(), 700);
  EXPECT_EQ(def->DefaultTabstop(), 500);
  EXPECT_FALSE(def->Landscape());
  // The \par directly before \sect must not leave an empty paragraph between the two texts.
  ASSERT_EQ(Joined(), "a|b");
  TParagraph* b = Par(1);
  EXPECT_TRUE(b->prop.Contains(paprNewSection));
  EXPECT_FALSE(b->prop.Contains(paprNewPage));  // \sbknone
  TZqRTFSectionProps* section = doc.GetSectionProps(b->SectionID);
  // Were both the same object, the section's words would have overwritten the document's own page
  // format.
  ASSERT_NE(section, def);
  EXPECT_TRUE(section->Landscape());
  EXPECT_EQ(section->PageWidth(), 16838);
  EXPECT_EQ(section->PageHeight(), 11906);
  EXPECT_EQ(section->LeftMargin(), 500);
}

// Without a \sbk word a section starts on a new page, so its first paragraph carries both marks.
TEST_F(RTFPages, SectionBreakGivesANewPageAndDefaultsApply) {
  ASSERT_TRUE(LoadRTF("{\\rtf1 a\\sect b\\pghsxn}"));
  ASSERT_EQ(Joined(), "a|b");
  EXPECT_TRUE(Par(1)->prop.Contains(paprNewSection));
  EXPECT_TRUE(Par(1)->prop.Contains(paprNewPage));
  // \pghsxn has no number here and takes the default from the keyword table.
  EXPECT_EQ(doc.GetSectionProps(Par(1)->SectionID)->LogPageHeight(), 15480);
  // When sections are ignored, \sect does not even end the paragraph, and both letters join.
  ASSERT_TRUE(LoadRTF("{\\rtf1 a\\sect b}", u"RTF-ignoresections"));
  EXPECT_EQ(Joined(), "ab");
}

// ==================================================================== bad input

class RTFBadInput : public RTFDocument {};

// Cuts one document after each of its bytes, so that the input ends once within each word, number,
// escape, group and binary run. Such a cut must still load and keep the text read so far.
TEST_F(RTFBadInput, EveryTruncationKeepsTheTextBeforeIt) {
  // The four braces after \bin4 are data; the fifth closes the group. Counting them as braces
  // would end the document early and lose the text behind.
  const std::string full =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\uc1 \\pard\\qc\\b Hello\\b0  w\\u246?rld\\par "
      "{\\*\\x \\bin4 }}}}}\\'e9t\\'e9\\sect second\\par}";
  // Runs from the empty input up to and including the whole text.
  for (size_t n = 0; n <= full.size(); ++n) {
    ASSERT_TRUE(LoadRTF(full.substr(0, n))) << n;
    const std::string text = Joined();
    // Hello ends with byte 54, so each prefix longer than 60 bytes contains it in full. Shorter
    // prefixes only have to load.
    if (n > 60) {
      EXPECT_EQ(text.rfind("Hello", 0), 0u) << n << " " << text;
    }
  }
  ASSERT_TRUE(LoadRTF(full));
  // Two blanks follow \b0: the first ends the word and is swallowed, the second is the space in
  // the text.
  EXPECT_EQ(Joined(), "Hello w\u00F6rld|\u00E9t\u00E9|second");
}

TEST_F(RTFBadInput, UnbalancedBracesAndHugeNumbers) {
  // These inputs have to load without an error; their text is not compared. The \bin length is 2
  // to the power of 40, more than both the input and a 32-bit number can hold, and a negative
  // length must not move the read position backwards.
  const std::string cases[] = {
      "{\\rtf1 a}}}}b",
      "{\\rtf1 {{{a",
      "}}}{\\rtf1 a}",
      "{\\rtf1 \\bin1099511627776 a}",
      "{\\rtf1 \\bin-5 a}",
      "{\\rtf1 \\u-99999999999 a}",
      "{\\rtf1 \\li99999999999\\tx-99999999\\sl-2147483648\\slmult1 a}",
      "{\\rtf1 \\paperw-5\\margl99999999999 a}",
  };
  for (const std::string& rtf : cases) {
    EXPECT_TRUE(LoadRTF(rtf)) << rtf;
  }
  ASSERT_TRUE(LoadRTF("{\\rtf1 \\li99999999999 a}"));
  // A number beyond the range stops at the limit of 2 to the power of 23 less 1 and does not wrap
  // to a small or negative indent.
  EXPECT_EQ(ParValue(Par(0), ZqAT_IndentLeft), 8388607);
}

// A reader that called itself once per brace would need 100000 nested calls here. The closing
// braces must also unwind the saved states exactly, so that the bold of the innermost group is
// gone for the last letter, at index 5.
TEST_F(RTFBadInput, DeeplyNestedGroupsLoad) {
  std::string rtf = "{\\rtf1 a";
  rtf += std::string(100000, '{') + "\\b deep" + std::string(100000, '}') + "b}";
  ASSERT_TRUE(LoadRTF(rtf));
  EXPECT_EQ(Joined(), "adeepb");
  EXPECT_TRUE(StyleOn(Par(0), 1, afsBold));
  EXPECT_FALSE(StyleOn(Par(0), 5, afsBold));
  // Never closed: what was read stays.
  ASSERT_TRUE(LoadRTF("{\\rtf1 a" + std::string(100000, '{') + "x"));
  EXPECT_EQ(Joined(), "ax");
}

// ==================================================================== documents

struct RTFFixture {
  // Relative to the test data directory; DataPath makes the full path.
  const char* file;
  std::vector<std::string> inOrder;  // texts that must appear, in this order
};

// Runs the same check over whole documents as written by other programs. Tests that look at one
// particular sample use the fixture too, without a parameter.
class RTFPeerDocuments : public RTFDocument, public ::testing::WithParamInterface<RTFFixture> {};

TEST_P(RTFPeerDocuments, LoadWithAllTheirTextInOrder) {
  const RTFFixture& f = GetParam();
  const std::string bytes = rtf_test::ReadFile(rtf_test::DataPath(f.file));
  // Stops on an unreadable or empty file, which would otherwise show up as missing text.
  ASSERT_FALSE(bytes.empty()) << f.file;
  ASSERT_TRUE(LoadRTF(bytes, u"AUTO"));
  const std::string text = Joined();
  size_t at = 0;
  for (const std::string& part : f.inOrder) {
    // The search starts where the last hit ended. This enforces the order, and a text listed twice
    // must really occur twice.
    const size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << part << "\n" << text;
    at = found + part.size();
  }
  // Nothing of the markup leaks into the text.
  EXPECT_EQ(text.find('\\'), std::string::npos) << text;
  // The font name belongs to the font table, so finding it in the body would mean that a skipped
  // group was read as text.
  EXPECT_EQ(text.find("Times New Roman"), std::string::npos) << text;
}

// Shared by two samples of the same content. North ridge and East shore are listed twice because
// they occur in the list of sites and again in the table.
const std::vector<std::string> kRTFSampleTexts = {
    "Overview",
    "The station logged 312 observations this quarter, with marked gains in coverage.",
    "Sites",
    "North ridge",
    "Upper meadow",
    "Lower meadow",
    "South basin",
    "East shore",
    "Equipment: anemometer, hygrometer",
    "Crew: \u00C5sa Lindqvist, \u0110or\u0111e Petrovi\u0107, Zo\u00EB \u00D3 Briain",
    "Relief crew: \u0141ukasz W\u00F3jcik",
    "Weather held for eleven of the thirteen weeks.",
    "Site",
    "Visits",
    "Mean (\u00B0C)",
    "North ridge",
    "14",
    "4.25",
    "East shore",
    "8.75",
    "Multilingual labels: \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC, "
    "\u0420\u0443\u0441\u0441\u043A\u0438\u0439, \u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8, "
    "\u4E2D\u6587, \u0627\u0644\u0639\u0631\u0628\u064A\u0629, "
    "\u05E2\u05D1\u05E8\u05D9\u05EA.",
    "the station site",
    "code block line 1",
    "indented line 2",
};

INSTANTIATE_TEST_SUITE_P(
    Peers, RTFPeerDocuments,
    ::testing::Values(RTFFixture{"peers/sample.pandoc.rtf", kRTFSampleTexts},
                      RTFFixture{"peers/sample.lo.rtf", kRTFSampleTexts},
                      RTFFixture{"peers/tables.lo.rtf",
                                 {"Table forms", "Merged header", "Third", "Spans two rows", "b1",
                                  "c1", "b2", "c2", "Between tables.", "Outer 1", "Inner A",
                                  "Inner B", "Right", "Shaded",
                                  "Centred paragraph with bold, italic, underline, red and mono "
                                  "text."}}),
    [](const ::testing::TestParamInfo<RTFFixture>& info) {
      // Test names allow only letters, digits and underscores, so the path is rewritten:
      // peers/sample.lo.rtf becomes peers_sample_lo_rtf.
      std::string name = info.param.file;
      for (char& c : name) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Uses the parameterized fixture as a plain one, so GetParam must not be called in it.
TEST_F(RTFPeerDocuments, FirstSampleKeepsItsFormatting) {
  ASSERT_TRUE(LoadRTF(rtf_test::ReadFile(rtf_test::DataPath("peers/sample.pandoc.rtf"))));
  TParagraph* title = Par(0);
  ASSERT_EQ(title->WideText(), u"Quarterly Field Notes");
  EXPECT_EQ(ParValue(title, ZqAT_Alignment), 1);
  EXPECT_EQ(ParValue(title, ZqAT_SpaceAfter), 180);
  EXPECT_TRUE(StyleOn(title, 0, afsBold));
  // 1800 hundredths of a point, that is 18 points.
  EXPECT_EQ(CharValue(title, 0, ZqAT_CharFontSize), 1800);
  // The footnote travels with its mark; its own number is not its text.
  bool footnote = false;
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      // The object is fetched only after IsCharObject has confirmed that there is one at this
      // position.
      if (p->IsCharObject(i) && p->GetObjectRef(i)->ObjType() == zqobjFootnote) {
        footnote = true;
        // The note's text begins with the no-break space that followed its number; the number
        // itself appears as the # in Params.
        EXPECT_EQ(p->GetObjectRef(i)->Source(),
                  u"\u00A0Corrected values were re-read from the paper log.");
        EXPECT_EQ(p->GetObjectRef(i)->Params(), u"#");
      }
    }
  }
  // The checks inside the loop run only when a footnote is met, so without this line a lost
  // footnote would pass unnoticed.
  EXPECT_TRUE(footnote);
}

}  // namespace

// ==================================================================== fixtures

struct RTFFixtureDump {
  const char* file;
  // The same file can be listed more than once with different options and then needs a different
  // dump for each.
  const char16_t* format;
  const char* dump;  // formats_test::DumpBlock of the body
};

// Compares a whole file with a complete dump, where the peer documents only look for selected
// texts.
class RTFFixtures : public RTFDocument, public ::testing::WithParamInterface<RTFFixtureDump> {};

TEST_P(RTFFixtures, LoadWithTheirTextAndFormatting) {
  const RTFFixtureDump& f = GetParam();
  ASSERT_TRUE(LoadRTF(rtf_test::ReadFile(rtf_test::DataPath(f.file)), f.format)) << f.file;
  // The dump lists the properties that are set as well as the text, so an extra property makes the
  // case fail just as a missing one does.
  EXPECT_EQ(formats_test::DumpBlock(Body()), f.dump);
}

// Each dump line is one paragraph: its properties in braces when it has some, then its text
// between bars. An exact line height of fifteen points appears as -300, in twentieths of a point
// with the sign kept, and a minimum of twelve as 240. The file for code page 1250 is loaded twice:
// the option overrides what the file declares, so the same first byte gives a Latin letter in one
// dump and a Cyrillic one in the other.
INSTANTIATE_TEST_SUITE_P(
    Files, RTFFixtures,
    ::testing::Values(
        RTFFixtureDump{"unicode_groups.rtf", u"RTF",
                       "t0 {SpaceAfter:200;LineHeight:115;} |Caf\u00E9s and na\u00EFve "
                       "\u201Cquotes\u201D|\n"
                       "t0 {SpaceAfter:200;LineHeight:115;} |\u20AC and \u2014 dash then \u03B1|\n"
                       "t0 {SpaceAfter:200;LineHeight:115;} |two \u03C3 and one \u03C4 back "
                       "\u03C6|\n"
                       // The dump spells each UTF-16 unit alone: a surrogate
                       // pair shows as two replacement characters.
                       "t0 {SpaceAfter:200;LineHeight:115;} |\uF0B7\uFFFD\uFFFD end|\n"},
        RTFFixtureDump{"resets.rtf", u"RTF",
                       "t0 {Alignment:1;IndentLeft:720;IndentRight:360;SpaceBefore:240;"
                       "SpaceAfter:120;} |Centred heading|\n"
                       "t0 {Alignment:1;IndentLeft:720;IndentRight:360;SpaceBefore:240;"
                       "SpaceAfter:120;} |still centred and bold|\n"
                       "t0 |plain again|\n"
                       "t0 {Alignment:3;IndentFirst:-360;IndentLeft:1080;} |bold run and "
                       "underlined not|\n"
                       "t0 {Alignment:2;ParKeepN:1;ParKeep:1;ParFlags:64;} |right aligned|\n"
                       "t0 |after reset|\n"},
        // The bookmark stays as its two halves (3); the pictures, whose
        // data is cut short, give no object.
        RTFFixtureDump{"skipped.rtf", u"RTF",
                       "t0 |before<obj3><obj3> after|\nt0 |pict done|\nt0 |item|\n"
                       "t0 |body|\nt0 |ud|\n"},
        RTFFixtureDump{"sections.rtf", u"RTF",
                       "t0 |First section, A4 portrait.|\n"
                       "t0 newpage |Second section, A4 landscape.|\n"
                       "t0 |Third section, letter, no break.|\n"},
        RTFFixtureDump{"paragraph_formats.rtf", u"RTF",
                       "t0 {TabL:720;TabC:4320;TabFill:1;TabR:8640;TabFill:0;TabD:6000;"
                       "TabBar:2000;} |Tabs\tone\ttwo\tthree|\n"
                       "t0 {BorderFlags:10;BorderWidthT:10;PaddingTop:40;BorderTypeB:4;"
                       "BorderWidthB:30;BorderColorB:clRed;} |Bordered|\n"
                       "t0 {BorderFlags:512;BorderType:5;BorderWidth:5;} |Boxed|\n"
                       "t0 {BorderFlags:8;BorderTypeB:2;} |Still bottom|\n"
                       "t0 {ShadingValue:25;BGColor:clGreen;FGColor:clRed;ShadingType:10;} "
                       "|Shaded|\n"
                       "t0 {LineHeight:150;} |One and a half|\n"
                       "t0 {LineHeight:200;} |Double|\n"
                       "t0 {SpaceBetween:-300;} |Exactly fifteen points|\n"
                       "t0 {SpaceBetween:240;} |At least twelve|\n"},
        RTFFixtureDump{"ansicpg1250.rtf", u"RTF", "t0 |\u0160ibenik, \u017Eluva, \u0105ipka|\n"},
        RTFFixtureDump{"ansicpg1250.rtf", u"RTF-codepage1251",
                       "t0 |\u0409ibenik, \u045Bluva, \u2116ipka|\n"}),
    [](const ::testing::TestParamInfo<RTFFixtureDump>& info) {
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      // The index keeps the names apart when a file is listed twice: ansicpg1250_5 and
      // ansicpg1250_6.
      return name + "_" + std::to_string(info.index);
    });

// Loads one file under each page from 1250 to 1258. The bytes stay the same, so a difference in
// the text can come only from the option.
TEST_F(RTFFixtures, HexBytesFollowTheCodePageOption) {
  const std::string bytes = rtf_test::ReadFile(rtf_test::DataPath("codepage_bytes.rtf"));
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"RTF-codepage1250", u"Bytes \u0154\u0155 end"},
      {u"RTF-codepage1251", u"Bytes \u0410\u0430 end"},
      {u"RTF-codepage1252", u"Bytes \u00C0\u00E0 end"},
      {u"RTF-codepage1253", u"Bytes \u0390\u03B0 end"},
      {u"RTF-codepage1254", u"Bytes \u00C0\u00E0 end"},
      {u"RTF-codepage1255", u"Bytes \u05B0\u05D0 end"},
      {u"RTF-codepage1256", u"Bytes \u06C1\u00E0 end"},
      {u"RTF-codepage1257", u"Bytes \u0104\u0105 end"},
      {u"RTF-codepage1258", u"Bytes \u00C0\u00E0 end"},
  };
  for (const auto& [format, text] : cases) {
    ASSERT_TRUE(LoadRTF(bytes, format));
    // The option is added to the message because the cases share one test and would otherwise look
    // alike.
    EXPECT_EQ(Par(0)->WideText(), text) << Utf8Encode(format);
  }
}

// The body dump shows no page sizes or margins, so they are checked here through the section of
// each paragraph.
TEST_F(RTFFixtures, SectionsKeepTheirPageFormats) {
  ASSERT_TRUE(LoadRTF(rtf_test::ReadFile(rtf_test::DataPath("sections.rtf"))));
  TZqRTFSectionProps* def = doc.GetSectionProps(0);
  EXPECT_EQ(def->PageWidth(), 11906);
  EXPECT_EQ(def->PageHeight(), 16838);
  EXPECT_EQ(def->LeftMargin(), 1417);
  EXPECT_EQ(def->RightMargin(), 1134);
  EXPECT_EQ(def->DefaultTabstop(), 708);
  EXPECT_EQ(def->MarginHeader(), 709);
  // Mirrored margins must reach both the stored property and the layout computed from it.
  EXPECT_NE(def->marginmirror(), 0);
  EXPECT_TRUE(def->Layout().hasFacingP);
  // The first paragraph belongs to the document's own section, number 0, since no \sect comes
  // before it.
  EXPECT_EQ(Par(0)->SectionID, 0);
  TZqRTFSectionProps* second = doc.GetSectionProps(Par(1)->SectionID);
  TZqRTFSectionProps* third = doc.GetSectionProps(Par(2)->SectionID);
  ASSERT_NE(second, def);
  // Each \sect has to make a new object; sharing one would let the third section's size overwrite
  // the second's.
  ASSERT_NE(third, second);
  EXPECT_TRUE(Par(1)->prop.Contains(paprNewSection));
  EXPECT_TRUE(second->Landscape());
  EXPECT_EQ(second->PageWidth(), 16838);
  EXPECT_EQ(second->PageHeight(), 11906);
  EXPECT_EQ(second->LeftMargin(), 1134);
  EXPECT_TRUE(Par(2)->prop.Contains(paprNewSection));
  // Landscape belongs to its own section and must not carry on from the one before.
  EXPECT_FALSE(third->Landscape());
  EXPECT_EQ(third->PageWidth(), 12240);
  EXPECT_EQ(third->PageHeight(), 15840);
  EXPECT_EQ(third->LeftMargin(), 1800);
}

// ==================================================================== options

TEST(RTFReaderClass, NamesContentAndOptions) {
  // The name is matched whole and without regard to case. DOC is accepted as a name for this
  // reader as well.
  EXPECT_TRUE(TZqRTFReader::AcceptsFormatName(u"rtf"));
  EXPECT_TRUE(TZqRTFReader::AcceptsFormatName(u"DOC"));
  EXPECT_FALSE(TZqRTFReader::AcceptsFormatName(u"RTFX"));
  // Unlike the name, the content test is strict: the signature must stand at the very first byte
  // and in lower case, so a leading blank is enough to refuse it.
  EXPECT_TRUE(TZqRTFReader::AcceptsContent("{\\rtf1\\ansi"));
  EXPECT_FALSE(TZqRTFReader::AcceptsContent("{\\RTF1"));
  EXPECT_FALSE(TZqRTFReader::AcceptsContent(" {\\rtf1"));

  TZqRTFProps props;
  // The collection is given a pointer to the properties, so they are declared first and are
  // destroyed after it.
  TZqRTFDataCollectionBase doc(&props);
  struct Probe {
    const char16_t* option;
    // A pointer to the member lets one loop check each option against its own flag.
    bool TZqRTFReader::*flag;
  };
  const Probe probes[] = {
      {u"RTF-ignorerowmerge", &TZqRTFReader::FOptIgnoreRowMerge},
      {u"RTF-dontfixattr", &TZqRTFReader::FOptDontFixAttr},
      {u"RTF-ignorerowheight", &TZqRTFReader::FOptIgnoreRowHeight},
      {u"RTF-onlyusedstyles", &TZqRTFReader::FOptOnlyAddUsedStyles},
      {u"RTF-dontoverwritestyles", &TZqRTFReader::FOptDontOverwriteStyles},
      {u"RTF-ignoretablewidth", &TZqRTFReader::FOptIgnoreTableWidth},
      {u"RTF-IgnoreSections", &TZqRTFReader::FOptIngoreSections},
      {u"RTF-ignoretablesetags", &TZqRTFReader::FOptIgnoreTableSETags},
      {u"RTF-nocharstyles", &TZqRTFReader::FOptNoCharStyles},
      {u"RTF-noparstyles", &TZqRTFReader::FOptNoParStyles},
      {u"RTF-ignorefontstyles", &TZqRTFReader::FOptIgnoreFontStyle},
      {u"RTF-hieditfields", &TZqRTFReader::FOptHiEditFields},
      {u"RTF-parasnewline", &TZqRTFReader::FOptParAsNewLine},
      {u"RTF-dontuseparstyles", &TZqRTFReader::FOptDontUseParStyles},
      {u"RTF-readqvx4fields", &TZqRTFReader::FOptReadQVX4Fields},
      {u"RTF-singlelevelbookmarks", &TZqRTFReader::FOptSingleLevelBookmarks},
  };
  for (const Probe& p : probes) {
    // A new reader for each option; flags left from the previous one would spoil the count below.
    TZqRTFReader reader(&doc);
    reader.SetOptions(p.option);
    EXPECT_TRUE(reader.*p.flag) << Utf8Encode(p.option);
    int32_t set = 0;
    // Counts the flags that are on across the whole table. Exactly one may be set, so an option
    // that also switches on a neighbour's flag is caught.
    for (const Probe& q : probes) set += (reader.*q.flag) ? 1 : 0;
    EXPECT_EQ(set, 1) << Utf8Encode(p.option);
  }
  // Zero means that no version was named, which is also the result for the unsupported 6. When 4
  // and 5 are both given, 4 stands.
  const std::pair<const char16_t*, long double> versions[] = {{u"RTF-quorvex3", 3.0L},
                                                              {u"RTF-quorvex4,-quorvex5", 4.0L},
                                                              {u"RTF-quorvex5", 5.0L},
                                                              {u"RTF-quorvex6", 0.0L},
                                                              {u"RTF", 0.0L}};
  for (const auto& [option, version] : versions) {
    TZqRTFReader reader(&doc);
    reader.SetOptions(option);
    // Exact comparison works here because these small whole numbers have exact floating-point
    // values.
    EXPECT_EQ(reader.FWrittenByQuorvexVersion, version) << Utf8Encode(option);
  }
  // Common options reach the base: -nopagebreaks, -ignorefontsize.
  TZqRTFReader reader(&doc);
  // Options are separated by commas, and each keeps its dash. The number is read from the end of
  // the codepage option.
  reader.SetOptions(u"RTF-nopagebreaks,-ignorefontsize,-codepage1251");
  EXPECT_TRUE(reader.FOptNoPageBreaks);
  EXPECT_TRUE(reader.FOptIgnoreFontSize);
  EXPECT_EQ(reader.FOptCodePage, 1251);
}

// The version comes from the \generator group, which must be read before the first paragraph word.
// At 5.10 \keepn is dropped, from 5.11 on it counts; the ignorekeepn option drops it without a
// generator.
TEST_F(RTFParagraphs, GeneratorVersionsBelow511IgnoreKeepWithNext) {
  ASSERT_TRUE(LoadRTF("{\\rtf1{\\*\\generator Quorvex_5.10;}\\keepn a}"));
  EXPECT_EQ(ParValue(Par(0), ZqAT_ParKeepN), -1);
  ASSERT_TRUE(LoadRTF("{\\rtf1{\\*\\generator Quorvex_5.11;}\\keepn a}"));
  EXPECT_EQ(ParValue(Par(0), ZqAT_ParKeepN), 1);
  ASSERT_TRUE(LoadRTF("{\\rtf1 \\keepn a}", u"RTF-ignorekeepn"));
  EXPECT_EQ(ParValue(Par(0), ZqAT_ParKeepN), -1);
}

// Besides the words for a single paragraph this covers \zqreadonly, which acts on the whole body
// although it stands in the last paragraph.
TEST_F(RTFParagraphs, OwnParagraphWords) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 \\zqparid7\\zqparflg3\\zqmaxpar80\\zqparprot a\\par \\zqparhide b\\par "
              "\\toc2 c\\par\\zqreadonly d}"));
  EXPECT_EQ(ParValue(Par(0), ZqAT_ParID), 7);
  EXPECT_EQ(ParValue(Par(0), ZqAT_ParFlags), 3);
  EXPECT_EQ(ParValue(Par(0), ZqAT_paresK), 80);
  EXPECT_EQ(ParValue(Par(0), ZqAT_ParProtected), 1);
  // The own identifiers stay with their paragraph.
  EXPECT_EQ(ParValue(Par(1), ZqAT_ParID), -1);
  EXPECT_TRUE(Par(1)->prop.Contains(paprHidden));
  // Like other paragraph words, the outline level carries on until \pard.
  EXPECT_EQ(ParValue(Par(2), ZqAT_ParIsOutline), 2);
  EXPECT_EQ(ParValue(Par(3), ZqAT_ParIsOutline), 2);
  EXPECT_TRUE(Body()->Readonly());
}

// The file counts levels from 0 and the model from 1, so \outlinelevel0 is stored as 1 and
// \outlinelevel8 as 9. Level 9 means body text, and the check accepts either 0 or unset for it.
TEST_F(RTFParagraphs, OutlineLevelsCountFromZero) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1{\\stylesheet{\\s1\\outlinelevel1 heading 2;}}"
              "\\outlinelevel0 a\\par\\pard\\outlinelevel8 b\\par\\pard\\outlinelevel9 c\\par"
              "\\pard\\s1 d\\par}"));
  EXPECT_EQ(ParValue(Par(0), ZqAT_ParIsOutline), 1);
  EXPECT_EQ(ParValue(Par(1), ZqAT_ParIsOutline), 9);
  EXPECT_LE(ParValue(Par(2), ZqAT_ParIsOutline), 0);
  int32_t level = 0;
  // The level comes from the style and is not set on the paragraph, so the lookup has to follow
  // the style: \outlinelevel1 there gives 2.
  ASSERT_TRUE(Par(3)->AGetInherited(ZqAT_ParIsOutline, level));
  EXPECT_EQ(level, 2);
}

TEST_F(RTFPeerDocuments, SecondSampleKeepsItsFormattingAndPages) {
  ASSERT_TRUE(LoadRTF(rtf_test::ReadFile(rtf_test::DataPath("peers/sample.lo.rtf"))));
  TZqRTFSectionProps* page = doc.GetSectionProps(0);
  EXPECT_EQ(page->PageWidth(), 12240);
  EXPECT_EQ(page->PageHeight(), 15840);
  EXPECT_EQ(page->LeftMargin(), 1440);
  EXPECT_EQ(page->BottomMargin(), 1440);
  TParagraph* text = nullptr;
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    // rfind with start position 0 can match only at the beginning, so this picks the paragraph
    // that starts with these words.
    if (p->WideText().rfind(u"The station logged", 0) == 0) text = p;
  }
  ASSERT_NE(text, nullptr);
  const UnicodeString t = text->WideText();
  // The position in the text is used as the index of the character, which works because the two
  // count alike in this paragraph.
  auto at = [&](std::u16string_view word) { return static_cast<int32_t>(t.find(word)); };
  EXPECT_FALSE(StyleOn(text, 0, afsBold));
  EXPECT_TRUE(StyleOn(text, at(u"312"), afsBold));
  EXPECT_TRUE(StyleOn(text, at(u"marked"), afsItalic));
  EXPECT_TRUE(StyleOn(text, at(u"retracted"), afsStrikeOut));
  EXPECT_FALSE(StyleOn(text, at(u"corrected"), afsStrikeOut));
  // The offset of one points at the digit, the only lowered character of the word; the raised 2 in
  // the next check works the same way.
  EXPECT_TRUE(StyleOn(text, at(u"H2O") + 1, afsSub));
  EXPECT_TRUE(StyleOn(text, at(u"x2") + 1, afsSuper));
  // The spacing that the paragraph restates is its style's: the paragraph
  // takes it from there.
  EXPECT_EQ(text->AGetDefInherited(ZqAT_SpaceAfter, -1), 180);
  EXPECT_EQ(ParValue(text, ZqAT_SpaceAfter), -1);

  ASSERT_TRUE(LoadRTF(rtf_test::ReadFile(rtf_test::DataPath("peers/tables.lo.rtf"))));
  // The load above replaced the document, so the section must be fetched again.
  page = doc.GetSectionProps(0);
  EXPECT_EQ(page->PageWidth(), 11906);
  EXPECT_EQ(page->PageHeight(), 16838);
  EXPECT_EQ(page->RightMargin(), 567);
}

TEST_F(RTFBadInput, ManyStyleSheetsLoadQuickly) {
  // One sheet of chained styles, then thousands of empty sheets: the styles
  // are linked to their bases once, not again at every sheet.
  std::string rtf = "{\\rtf1{\\stylesheet";
  for (int i = 1; i <= 500; ++i) {
    // Each style names the one before it as its base: the second reads {\s2\li2\sbasedon1 S2;}.
    // The first refers to number 0, which the sheet does not define.
    rtf += "{\\s" + std::to_string(i) + "\\li" + std::to_string(i) + "\\sbasedon" +
           std::to_string(i - 1) + " S" + std::to_string(i) + ";}";
  }
  rtf += "}";
  // Linking the 500 styles again at each of these sheets would cost 20000 * 500, or ten million,
  // steps.
  for (int i = 0; i < 20000; ++i) rtf += "{\\stylesheet}";
  rtf += "\\s500 x\\par}";
  ASSERT_TRUE(LoadRTF(rtf));
  TZqRTFStyleCollection* styles = doc.RTFProps()->ParStyles();
  TZqRTFStyleElement* last = styles->GetStyle(UnicodeString(u"S500"));
  ASSERT_NE(last, nullptr);
  // The base is compared through StyleID and not with 499, since the model gives its styles their
  // own numbers.
  EXPECT_EQ(last->GetTextStyle()->BaseStyleNr(),
            styles->GetStyle(UnicodeString(u"S499"))->StyleID());
  EXPECT_EQ(Par(0)->BaseStyleNr(), last->StyleID());
}

// Covers two shapes of input whose cost could grow with the square of their size: many tiny
// paragraphs and one huge one.
TEST_F(RTFBadInput, ManyShortParagraphsAndOneLongOneLoadQuickly) {
  // Paragraphs ended by page breaks, far from any \par: each reserves
  // little, so the load stays linear.
  std::string pages = "{\\rtf1 ";
  for (int i = 0; i < 20000; ++i) pages += "x\\page ";
  // The only \par comes after 200000 letters. Reserving the distance to it for each short
  // paragraph would multiply that length by 20000.
  pages += std::string(200000, 'y') + "\\par}";
  ASSERT_TRUE(LoadRTF(pages));
  EXPECT_EQ(Body()->LastPar()->CharCount, 200000);
  EXPECT_TRUE(Body()->LastPar()->prop.Contains(paprNewPage));
  int32_t count = 0;
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->NextPar()) ++count;
  // One paragraph for each of the 20000 breaks, plus the long one after the last.
  EXPECT_EQ(count, 20001);
  // One paragraph of a few megabytes of text in runs and escapes.
  std::string big = "{\\rtf1 ";
  // Each round adds 26 letters, a bold B in a group of its own and one hex escape, 28 characters
  // in all, so formatting changes twice a round.
  for (int i = 0; i < 100000; ++i) big += "abcdefghijklmnopqrstuvwxyz{\\b B}\\'e9";
  big += "}";
  ASSERT_TRUE(LoadRTF(big));
  EXPECT_EQ(Par(0)->CharCount, 100000 * 28);
  // Index 27 is the last character of the first round, the one from the hex escape.
  EXPECT_EQ(Par(0)->CharItem[27], u'\u00E9');
}

// A column break before \par works like a page break: it marks the next paragraph and leaves no
// empty one. \pagebb marks the paragraph it stands in.
TEST_F(RTFParagraphs, ColumnsPageBeforeAndPageNumbers) {
  ASSERT_TRUE(LoadRTF("{\\rtf1 a\\column\\par b\\par \\pagebb c\\par \\pgnrestart d}"));
  ASSERT_EQ(Joined(), "a|b|c|d");
  EXPECT_TRUE(Par(1)->prop.Contains(paprNewColumn));
  EXPECT_FALSE(Par(1)->prop.Contains(paprNewPage));
  EXPECT_TRUE(Par(2)->prop.Contains(paprNewPage));
  EXPECT_TRUE(Par(3)->prop.Contains(paprPagenrRestart));
  // A section that starts on the next paragraph takes the restart itself.
  ASSERT_TRUE(LoadRTF("{\\rtf1 a\\sect\\sbkodd b\\pgnrestart\\par}"));
  ASSERT_EQ(Joined(), "a|b");
  EXPECT_TRUE(Par(1)->prop.Contains(paprNewPage));
  // Here the restart goes into the section's own settings, where the paragraph mark was used
  // without a section.
  EXPECT_TRUE(doc.GetSectionProps(Par(1)->SectionID)->select().Contains(zqsec_ResetPageNumber));
}
