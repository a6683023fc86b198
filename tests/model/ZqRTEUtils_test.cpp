/*
 * Checks the small helpers under the document model, from hashing and number texts to CSS parsing
 * and field commands. Many tests walk a table of inputs and expected results, so a new case is one
 * more row. Output variables often start with junk, which proves that a helper overwrites them
 * even when the result is empty. The localization test depends on a registry that outlives it, so
 * it must unregister what it adds.
 */
#include "source/model/ZqRTEUtils.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqCSSNames.h"
#include "source/model/ZqStringBuilder.h"
#include "source/model/ZqWordCommands.h"

namespace {

std::string Items(const TStrings& list) {
  std::string out;
  for (int32_t i = 0; i < list.Count(); ++i) out += Utf8Encode(list.Strings(i)) + "|";
  return out;
}

TEST(ModelUtils, CalcHash16) {
  // Each further byte rotates the 16-bit value left by 5 and is then XORed in: 0x61 rotates to
  // 0x0C20, 0x62 makes it 0x0C42, that rotates to 0x8841, and 0x63 makes it 0x8822.
  EXPECT_EQ(CalcHash16("abc", 3), 0x8822);
  EXPECT_EQ(CalcHash16("a", 1), 0x61);
  // The rotation wraps the top bit round into the low bits.
  const uint8_t bytes[5] = {1, 0, 0, 0, 0};
  EXPECT_EQ(CalcHash16(bytes, 4), 0x8000);
  EXPECT_EQ(CalcHash16(bytes, 5), 0x0010);
}

// Two failures are kept apart: -1 for an unknown name or a bare "#", and 0 for a numeric reference
// that is malformed or names no character, such as the surrogate 0xD800 or 0x110000. Case matters
// where it separates two letters, so "agrave" is 224 and "Agrave" is 192.
TEST(ModelUtils, EntityNames) {
  struct Case {
    const char* name;
    int32_t code;
  } cases[] = {
      {"apos", 39},        {"euro", 8364},    {"EURO", 8364},       {"8364", 8364},
      {"trade", 0x2122},   {"ndash", 0x2013}, {"mdash", 0x2014},    {"copy", 169},
      {"Copy", 169},       {"AGRAVE", 192},   {"agrave", 224},      {"Agrave", 192},
      {"yuml", 255},       {"nbsp", 160},     {"THORN", 222},       {"shy", 173},
      {"permil", 8240},    {"frasl", 47},     {"#65", 65},          {"#x41", 65},
      {"#X41", 65},        {"#x20AC", 8364},  {"#x1F600", 0x1F600}, {"#", -1},
      {"nosuch", -1},      {"", -1},          {"#abc", 0},          {"#x", 0},
      {"#-5", 0},          {"#0", 0},         {"#xD800", 0},        {"#x110000", 0},
      {"#99999999999", 0}, {"#65 ", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(EntityNameToCode(c.name), c.code) << c.name;
}

TEST(ModelUtils, EntityCharactersAboveBmpBecomeSurrogatePairs) {
  UnicodeString text;
  // 0x1F600 less 0x10000 is 0xF600; its upper ten bits give 0xD83D and its lower ten 0xDE00, so
  // one code adds two units.
  AppendEntityChar(text, EntityNameToCode("#x1F600"));
  AppendEntityChar(text, EntityNameToCode("trade"));
  // Both failure codes and a lone surrogate add nothing, so a lookup result can be passed on
  // without a test.
  AppendEntityChar(text, 0);
  AppendEntityChar(text, -1);
  AppendEntityChar(text, 0xDC00);
  EXPECT_EQ(text, UnicodeString(u"\U0001F600\u2122"));
}

// Hex digits fill a plain 32-bit pattern, so "$ffffffff" is -1, whereas decimal text must lie in
// the signed range and 2147483648 fails. Blanks are not trimmed.
TEST(ModelUtils, StrictIntegers) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"720", true, 720},
               {"-5", true, -5},
               {"$FF", true, 255},
               {"$ffffffff", true, -1},
               {"2147483647", true, MaxInt},
               {"-2147483648", true, -MaxInt - 1},
               {"2147483648", false, 0},
               {"720 ", false, 0},
               {" 1", false, 0},
               {"", false, 0},
               {"-", false, 0},
               {"$", false, 0},
               {"12a", false, 0},
               {"$100000000", false, 0}};
  for (const Case& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(ZqTryParseInt(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// Letters run from a to z and then through pairs up to zz at 26 + 26 * 26 = 702, after which 703
// starts again at a. For 53, taking off 27 leaves 26, which is 1 * 26 + 0, thus "ba". Values below
// 1 give no roman or letter text.
TEST(ModelUtils, NumberTexts) {
  struct Case {
    int32_t value;
    int32_t mode;
    const char16_t* text;
  } cases[] = {{4, 2, u"IV"},   {1994, 3, u"mcmxciv"}, {0, 2, u""},
               {-3, 3, u""},    {4000, 2, u"MMMM"},    {3999, 2, u"MMMCMXCIX"},
               {1, 5, u"a"},    {26, 5, u"z"},         {27, 5, u"aa"},
               {28, 4, u"AB"},  {52, 5, u"az"},        {53, 5, u"ba"},
               {702, 5, u"zz"}, {703, 5, u"a"},        {0, 5, u""},
               {-1, 4, u""},    {12, 23, u"012"},      {1234, 23, u"01234"},
               {5, 24, u""},    {-7, 1, u"-7"},        {42, 1, u"42"},
               {3, 0, u""},     {3, 6, u""},           {3, 99, u""}};
  for (const Case& c : cases) {
    UnicodeString text = u"old";
    NumberToText(c.value, c.mode, text);
    EXPECT_EQ(text, UnicodeString(c.text)) << c.value << " mode " << c.mode;
  }
  UnicodeString roman = u"x";
  AppendRoman(9, false, roman);
  EXPECT_EQ(roman, u"xIX");
}

TEST(ModelUtils, NumberStylesAndModesMapBothWays) {
  // The way back works only while no two styles share a mode number.
  for (int i = 0; i < ZqNumberStyleCount; ++i) {
    const auto style = static_cast<TZqNumberStyle>(i);
    EXPECT_EQ(ZqModeToNumberStyle(ZqNumberStyleToMode(style)), style);
  }
  EXPECT_EQ(ZqNumberStyleToMode(zq_bullet), 24);
  EXPECT_EQ(ZqNumberStyleToMode(zq_01), 23);
  EXPECT_EQ(ZqModeToNumberStyle(19), zq_circle);
  EXPECT_EQ(ZqModeToNumberStyle(9), zq_none);
}

// The larger of the two ratios becomes the divisor so that both sides fit: 1000/300 beats 500/300,
// and 500 shrinks to 150. Small sizes are enlarged too, as 100 by 50 shows. A limit of 0 leaves
// that direction unbounded, and a size with a side of 0 or less stays as it is with factor 1.
TEST(ModelUtils, ScaleToFit) {
  struct Case {
    int32_t w, h, maxW, maxH;
    int32_t outW, outH;
    float factor;
  } cases[] = {{1000, 500, 300, 300, 300, 150, 1000.0f / 300.0f},
               {100, 50, 200, 200, 200, 100, 0.5f},
               {0, 10, 5, 5, 0, 10, 1.0f},
               {10, -1, 5, 5, 10, -1, 1.0f},
               {10, 10, 0, 0, 10, 10, 1.0f},
               {40, 10, 20, 0, 20, 5, 2.0f},
               {5, 3, 2, 2, 2, 1, 2.5f}};  // 1.2 rounds to 1
  for (const Case& c : cases) {
    int32_t w = c.w, h = c.h;
    EXPECT_FLOAT_EQ(ScaleToFit(w, h, c.maxW, c.maxH), c.factor);
    EXPECT_EQ(w, c.outW);
    EXPECT_EQ(h, c.outH);
  }
  int32_t w = 1, h = 1;
  EXPECT_THROW(ScaleToFit(w, h, MaxInt, MaxInt), ERangeError);
  EXPECT_EQ(w, 1);  // unchanged when it fails
}

// The cases share one list that starts with a stale entry, so leftovers from an earlier call would
// show. Empty items are dropped, blanks are kept.
TEST(ModelUtils, SplitCommaText) {
  TStringList list;
  list.Add(u"stale");
  struct Case {
    const char16_t* text;
    const char* items;
  } cases[] = {{u"Arial,,Times", "Arial|Times|"},
               {u"a,b", "a|b|"},
               {u",a", "a|"},
               {u"a,", "a|"},
               {u"", ""},
               {u" a , b", " a | b|"}};
  for (const Case& c : cases) {
    SplitCommaText(list, c.text);
    EXPECT_EQ(Items(list), c.items);
  }
}

int gCalls = 0;
// Different values of N give different functions, and the sum in gCalls tells which of them ran.
template <int N>
void Count() {
  gCalls += N;
}

TEST(ModelUtils, LocalizationRegistry) {
  gCalls = 0;
  EXPECT_EQ(RegisterLocalizationCallback(Count<1>, true), Count<1>);
  RegisterLocalizationCallback(Count<1>, true);  // held once only
  RegisterLocalizationCallback(Count<10>, true);
  CallLocalizationCallbacks();
  EXPECT_EQ(gCalls, 11);
  RegisterLocalizationCallback(Count<1>, false);
  gCalls = 0;
  CallLocalizationCallbacks();
  EXPECT_EQ(gCalls, 10);

  // Eleven slots: a twelfth routine is not stored.
  TZqLocalizationCallback more[] = {Count<100>, Count<200>,  Count<300>, Count<400>,
                                    Count<500>, Count<600>,  Count<700>, Count<800>,
                                    Count<900>, Count<1000>, Count<5000>};
  // Count<10> still holds a slot, so ten more fit and add 100 + 200 + ... + 1000 = 5500, while
  // Count<5000> finds no place.
  for (TZqLocalizationCallback r : more) RegisterLocalizationCallback(r, true);
  gCalls = 0;
  CallLocalizationCallbacks();
  EXPECT_EQ(gCalls, 10 + 5500);
  for (TZqLocalizationCallback r : more) RegisterLocalizationCallback(r, false);
  RegisterLocalizationCallback(Count<10>, false);
  gCalls = 0;
  CallLocalizationCallbacks();
  EXPECT_EQ(gCalls, 0);
}

// A false result still delivers the parts found, as "my-class" shows. With several classes the
// last one wins, so "p.a.b" names b.
TEST(CSSNames, ParseName) {
  struct Case {
    const char16_t* input;
    bool ok;
    const char16_t *ns, *cls, *name, *id;
  } cases[] = {
      {u"ns:p.note#top", true, u"ns", u"p", u"note", u"top"},
      {u"  h1 ", true, u"", u"h1", u"", u""},
      {u".note", true, u"", u"", u"note", u""},
      {u"my-class", false, u"", u"my-class", u"", u""},
      {u"x.y:z", false, u"x.y", u"z", u"", u""},
      {u"p.a.b", true, u"", u"p", u"b", u""},
      {u"#id", true, u"", u"", u"", u"id"},
  };
  for (const Case& c : cases) {
    UnicodeString ns = u"old", cls = u"old", name = u"old", id = u"old";
    EXPECT_EQ(ZQCSS::ParseName(c.input, ns, cls, name, id), c.ok) << Utf8Encode(c.input);
    EXPECT_EQ(ns, c.ns);
    EXPECT_EQ(cls, c.cls);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(id, c.id);
  }
  UnicodeString a, b;
  EXPECT_TRUE(ZQCSS::SplitName(u"border-left-width", a, b));
  EXPECT_EQ(a, u"border");
  EXPECT_EQ(b, u"left-width");
  ZQCSS::SplitName(u"color", a, b);
  EXPECT_EQ(a, u"color");
  EXPECT_EQ(b, u"");
}

struct Delivery {
  std::string log;
  ZQCSSSetStyle Callback() {
    // The callback holds a pointer to this object, which therefore has to outlive the parse.
    return [this](const UnicodeString& name, const UnicodeString& def, bool comment) {
      log += (comment ? "C[" : "R[") + Utf8Encode(name) + "]{" + Utf8Encode(def) + "}";
    };
  }
};

// The two outputs group differently: the callback gets one call per selector of "a,b", while the
// list keeps the pair as one entry. List entries start with "#" for a rule and with "*" or "/" for
// a comment.
TEST(CSSNames, ParseCSSTableDeliversRulesAndComments) {
  TStringList list;
  Delivery d;
  EXPECT_TRUE(ZQCSS::ParseCSSTable(u"p{color:red} /* note */ a,b{x:1}", &list, d.Callback()));
  EXPECT_EQ(d.log, "R[p]{color:red}C[]{/* note */}R[a]{x:1}R[b]{x:1}");
  EXPECT_EQ(Items(list), "#p=color:red|*/* note */|#a,b=x:1|");
}

TEST(CSSNames, ParseCSSTableEdgeCases) {
  struct Case {
    const char16_t* input;
    bool ok;
    const char* list;
  } cases[] = {
      // A markup comment around the sheet is skipped at the start.
      {u"<!-- p{a:1} -->", true, "#p=a:1|"},
      // Comments inside a rule are dropped; a line comment stops at the line feed.
      {u"p{a:1;/*x*/b:2}\n// tail\nq{c:3}", true, "#p=a:1;b:2|/// tail|#q=c:3|"},
      {u"p{a:1; // c\nb:2}", true, "#p=a:1; \nb:2|"},
      // Braces inside quotes do not close the rule.
      {u"p{content:'}'}", true, "#p=content:'}'|"},
      // A quoted run broken by a line end, and a second opening brace.
      {u"p{a:'x\nb:2}", false, "#p=a:'x\nb:2|"},
      {u"p{a{b}", false, "#p=ab|"},
      // "/*/" closes at once; an unclosed comment runs to the end.
      {u"/*/ p{a:1}", true, "*/*/|#p=a:1|"},
      {u"p{a:1} /* open", true, "#p=a:1|*/* open|"},
      // Rules without a body are not delivered.
      {u"p{} q", true, ""},
      {u"", true, ""},
  };
  for (const Case& c : cases) {
    TStringList list;
    // The callback may be null, and a malformed sheet still fills the list although the result is
    // false.
    EXPECT_EQ(ZQCSS::ParseCSSTable(c.input, &list, nullptr), c.ok) << Utf8Encode(c.input);
    EXPECT_EQ(Items(list), c.list) << Utf8Encode(c.input);
  }
}

TEST(CSSNames, LongSelectorListsAreCut) {
  Delivery d;
  UnicodeString selector = u"a," + UnicodeString(300, u'b') + u"{x:1}";
  ZQCSS::ParseCSSTable(selector, nullptr, d.Callback());
  EXPECT_EQ(d.log, "R[a]{x:1}R[" + std::string(255, 'b') + "]{x:1}");
}

// A switch name is the single character after the backslash and what follows becomes its value, so
// "\hx" gives h=x. Quotes are stripped and keep blanks together; an open quote runs to the end. A
// field of one character yields nothing.
TEST(WordCommands, Tokens) {
  struct Case {
    const char16_t* field;
    const char* entries;
  } cases[] = {
      {u"HYPERLINK target \\l mark", "HYPERLINK|target|l=mark|"},
      {u" PAGE ", "PAGE|"},
      {u"DATE \\@ \"d MMMM yyyy\"", "DATE|@=d MMMM yyyy|"},
      {u"MERGEFIELD Name \\* MERGEFORMAT", "MERGEFIELD|Name|*=MERGEFORMAT|"},
      {u"X \\h", "X|h|"},
      {u"X \\hx", "X|h=x|"},
      {u"A \"open quote", "A|open quote|"},
      {u"Q", ""},
      {u"", ""},
  };
  for (const Case& c : cases) {
    TZqWordCommands words(c.field);
    EXPECT_EQ(Items(words), c.entries) << Utf8Encode(c.field);
  }
}

// Switch names are found in either case. A missing switch reads as "" or 0, but a value that is
// present and not a number throws. GetSymbol gives "" for a field that is not a SYMBOL.
TEST(WordCommands, SymbolAndValues) {
  TZqWordCommands symbol(u"SYMBOL 183 \\f Symbol \\s 10.5");
  EXPECT_EQ(symbol.GetSymbol(), UnicodeString(1, char16_t{183}));
  EXPECT_EQ(symbol.GetValue(u"F"), u"Symbol");
  EXPECT_EQ(symbol.GetValue(u"x"), u"");
  EXPECT_FLOAT_EQ(symbol.GetValueF(u"s"), 10.5f);
  EXPECT_FLOAT_EQ(symbol.GetValueF(u"none"), 0.0f);
  EXPECT_THROW(symbol.GetValueF(u"f"), EConvertError);
  EXPECT_EQ(TZqWordCommands(u"PAGE \\* roman").GetSymbol(), u"");

  TZqStringBuilder builder;
  builder.Append(u"HYPERLINK \\l mark");
  TZqWordCommands fromBuilder(builder);
  EXPECT_EQ(fromBuilder.GetValue(u"L"), u"mark");
}

}  // namespace
