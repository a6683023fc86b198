/*
 * Builds strings with the string builder through its append calls and reads them back as numbers,
 * words, copies, bytes and style tokens. Simple appends and whole-content reads use a fresh
 * builder for each table row, so one row cannot affect the next. The word readers and the
 * tokenizer instead keep a read position inside the builder, so their results depend on the order
 * of the calls. For the tokenizer that order is text first, then InitCSS, then NextCSSType until
 * it reports zqcssNone.
 */
#include "source/model/ZqStringBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/rtl/streams.h"
#include "source/model/ZqRTEConvert.h"

namespace {

TEST(StringBuilder, CapacityGrowsOncePerAppend) {
  // A requested capacity of 0 still gives 255. The append of 300 then grows it by the appended
  // length, 255 + 300 = 555, in one step.
  TZqStringBuilder sb(0, 1252);
  EXPECT_EQ(sb.MaxCount(), 255);
  EXPECT_FALSE(sb.Modified());
  sb.Append(std::u16string(300, u'x'));
  EXPECT_EQ(sb.MaxCount(), 555);
  EXPECT_EQ(sb.Count(), 300);
  EXPECT_TRUE(sb.Modified());
  // Clear drops the text and the modified flag but keeps the buffer, so the capacity stays 555. A
  // code page of 0 means "keep the current one", which is why 1251 survives the second call.
  sb.Clear(1251);
  EXPECT_EQ(sb.Count(), 0);
  EXPECT_EQ(sb.MaxCount(), 555);
  EXPECT_EQ(sb.CodePage(), 1251u);
  EXPECT_FALSE(sb.Modified());
  sb.Clear(0);
  EXPECT_EQ(sb.CodePage(), 1251u);
}

TEST(StringBuilder, EscapingAppends) {
  struct Case {
    const char* what;
    void (*append)(TZqStringBuilder&);
    std::u16string expected;
  } cases[] = {
      {"char 0 skipped",
       [](TZqStringBuilder& s) {
         s.AppendChar(0);
         s.AppendChar(u'a');
       },
       u"a"},
      {"byte 0 kept", [](TZqStringBuilder& s) { s.AppendByte(0); }, std::u16string(1, u'\0')},
      {"8-bit as codes", [](TZqStringBuilder& s) { s.Append("\xE4x"); }, u"\u00E4x"},
      {"integers",
       [](TZqStringBuilder& s) {
         s.Append(int32_t{-42});
         // Written as a subtraction because 2147483648 does not fit a 32-bit int. The smallest
         // value has no positive counterpart, so a conversion that negates first would fail here.
         s.Append(int32_t{-2147483647 - 1});
       },
       u"-42-2147483648"},
      {"css value", [](TZqStringBuilder& s) { s.AppendCSSValue("IL", 720); }, u"IL:720;"},
      {"no quotes", [](TZqStringBuilder& s) { s.AppendNoQuotes(u"a\"b'c"); }, u"ab'c"},
      {"no single quotes", [](TZqStringBuilder& s) { s.AppendNoSingleQuotes(u"O'Brien\""); },
       u"OBrien\""},
      {"brackets", [](TZqStringBuilder& s) { s.AppendNoBracket(u"[[x]]"); }, u" [ [x] ] "},
      {"single brackets", [](TZqStringBuilder& s) { s.AppendNoBracket(u"a[b]c"); }, u"a[b]c"},
      {"delimited",
       [](TZqStringBuilder& s) {
         s.AppendDelimited(u"a", true, ",");
         s.AppendDelimited(u"b", false, ", ");
       },
       u"\"a\", b"},
      {"html", [](TZqStringBuilder& s) { s.AppendHTMLSAVE(u"a<b>&c"); }, u"a&lt;b&gt;&amp;c"},
      {"hex",
       [](TZqStringBuilder& s) {
         // One call appends one character whatever the digit count: "e4" gives U+00E4 and "20AC"
         // gives U+20AC. Invalid or empty digits append nothing.
         s.AppendHexEncoded("e4");
         s.AppendHexEncoded("20AC");
       },
       u"\u00E4\u20AC"},
      {"bad hex",
       [](TZqStringBuilder& s) {
         s.AppendHexEncoded("zz");
         s.AppendHexEncoded("");
       },
       u""},
  };
  for (const Case& c : cases) {
    TZqStringBuilder sb;
    c.append(sb);
    EXPECT_EQ(sb.GetString(), c.expected) << c.what;
  }
}

TEST(StringBuilder, WholeContentReaders) {
  struct IntCase {
    const char16_t* text;
    bool ok;
    int32_t value;
  } ints[] = {{u"  -42x", true, -42}, {u"-", false, 0}, {u"", false, 0}, {u"17", true, 17}};
  for (const IntCase& c : ints) {
    TZqStringBuilder sb;
    sb.Append(c.text);
    // The start value 99 shows that a failed read still writes to the output: "-" and the empty
    // text return false and leave 0.
    int32_t v = 99;
    EXPECT_EQ(sb.GetInteger(v), c.ok);
    EXPECT_EQ(v, c.value);
  }
  struct DequoteCase {
    const char16_t* text;
    const char16_t* expected;
  } dequotes[] = {{u"  \"\"abc\"\" ", u"abc"}, {u"\"", u""}, {u" plain\" ", u"plain\""}};
  for (const DequoteCase& c : dequotes) {
    TZqStringBuilder sb;
    sb.Append(c.text);
    EXPECT_EQ(sb.GetStringDequoted(), c.expected);
  }

  TZqStringBuilder sb;
  sb.Append(u"Hello W\u00F6rld");
  // This is false because the text holds an o-umlaut, not because of case; the next line shows
  // that case is ignored.
  EXPECT_TRUE(sb.HasText("WORLD") == false);
  EXPECT_TRUE(sb.HasText("hello w"));
  EXPECT_FALSE(sb.HasText(""));
  EXPECT_EQ(sb.GetStringA(), "Hello W\xF6rld");
  // Counts are clipped to the text: 11 characters from offset 6 leave 5. A start beyond the end or
  // below zero gives an empty result.
  EXPECT_EQ(sb.Copy(6, 100), "W\xF6rld");
  EXPECT_EQ(sb.CopyW(0, 5), u"Hello");
  EXPECT_EQ(sb.CopyW(50, 5), u"");
  EXPECT_EQ(sb.CopyW(-1, 5), u"");

  // Eight bytes hold the 7 requested characters plus the terminating zero; the wide buffer below
  // is 3 + 1 for the same reason.
  char bytes[8];
  EXPECT_EQ(sb.CopyBuffer(bytes, 6, 7), 5);
  EXPECT_STREQ(bytes, "W\xF6rld");
  char16_t wide[4];
  EXPECT_EQ(sb.CopyBufferW(wide, 0, 3), 3);
  EXPECT_EQ(std::u16string(wide), u"Hel");
  EXPECT_EQ(sb.CopyBuffer(nullptr, 0, 3), 0);

  TMemoryStream out;
  EXPECT_TRUE(sb.Write(out));
  ASSERT_EQ(out.Size(), 2 * sb.Count());
  // Character 7 is the o-umlaut and takes two bytes, so its low byte is at offset 14 and its high
  // byte at 15.
  EXPECT_EQ(out.Memory()[14], 0xF6);  // UTF-16 little-endian units
  EXPECT_EQ(out.Memory()[15], 0x00);
  TZqStringBuilder empty;
  TMemoryStream none;
  EXPECT_TRUE(empty.Write(none));
  EXPECT_EQ(none.Size(), 0);
}

TEST(StringBuilder, WordAndParameterReaders) {
  TZqStringBuilder sb;
  // The readers share one position: the first word, the second parameter, then one item for each
  // GetNext. Quotes are stripped and blanks inside them kept. GetRest returns the remainder with
  // its trailing blank and uses it up, so later calls return empty text.
  sb.Append(u"  HYPERLINK \"a b\" \\l \"tip text\" rest of it ");
  EXPECT_EQ(sb.GetFirstWord(), u"HYPERLINK");
  EXPECT_EQ(sb.GetSecondParam(), u"a b");
  EXPECT_EQ(sb.GetNext(), u"\\l");
  EXPECT_EQ(sb.GetNext(), u"tip text");
  EXPECT_EQ(sb.GetRest(), u"rest of it ");
  EXPECT_EQ(sb.GetNext(), u"");
  EXPECT_EQ(sb.GetRest(), u"");

  TZqStringBuilder unquoted;
  unquoted.Append(u"MERGEFIELD name \\* upper");
  EXPECT_EQ(unquoted.GetFirstWord(), u"MERGEFIELD");
  EXPECT_EQ(unquoted.GetSecondParam(), u"name");
  EXPECT_EQ(unquoted.GetNext(), u"\\*");

  TZqStringBuilder blank;
  blank.Append(u"   ");
  EXPECT_EQ(blank.GetFirstWord(), u"");
  EXPECT_EQ(blank.GetSecondParam(), u"");
}

struct Token {
  TZqStringBuilderCSSElement kind;
  std::string name;
  std::u16string text;
  int32_t value;
  TColor color;
};

std::vector<Token> Tokens(const std::u16string& input) {
  TZqStringBuilder sb;
  sb.Append(input);
  std::vector<Token> result;
  if (!sb.InitCSS()) return result;
  // The limit of 100 turns a tokenizer that never reaches zqcssNone into a failed comparison
  // instead of an endless loop. The accessors describe the current token, so their results are
  // copied before the next call.
  for (int guard = 0; guard < 100; ++guard) {
    TZqStringBuilderCSSElement kind = sb.NextCSSType();
    if (kind == zqcssNone) break;
    result.push_back({kind, sb.CSSName(), sb.StdString(), sb.CSSValue(), sb.CSSColor()});
  }
  return result;
}

TEST(StringBuilder, TokenizerKinds) {
  // The semicolon inside the quoted "x;y" does not end the item, so five tokens come out, not six.
  auto t = Tokens(u"cF:'Arial';cS:1200;cC:red; NT:\"x;y\";n : -5 ;");
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].kind, ZqCSSString);
  EXPECT_EQ(t[0].name, "cF");
  EXPECT_EQ(t[0].text, u"Arial");
  EXPECT_EQ(t[1].kind, zqcssValue);
  EXPECT_EQ(t[1].name, "cS");
  EXPECT_EQ(t[1].value, 1200);
  EXPECT_EQ(t[2].kind, zqcssColor);
  EXPECT_EQ(t[2].name, "cC");
  EXPECT_EQ(t[2].color, 0x0000FF);
  EXPECT_EQ(t[3].text, u"x;y");
  EXPECT_EQ(t[4].name, "n ");  // the name keeps what stands before the colon
  EXPECT_EQ(t[4].value, -5);

  EXPECT_TRUE(Tokens(u"").empty());
  EXPECT_TRUE(Tokens(u"no colon here").empty());
  EXPECT_TRUE(Tokens(u"name:   ").empty());
  auto unknownColour = Tokens(u"c:unknown");
  ASSERT_EQ(unknownColour.size(), 1u);
  EXPECT_EQ(unknownColour[0].color, clNone);
}

TEST(StringBuilder, TokenizerBrackets) {
  // Double brackets quote a text and may nest, so the inner pair stays in the result. In a run of
  // three closing brackets the last two close the text and the first belongs to it. An unclosed
  // text runs to the end.
  struct Case {
    const char16_t* input;
    const char16_t* text;
  } cases[] = {
      {u"Txt:[[a[[b]]c]];", u"a[[b]]c"},
      {u"Txt:[[a]]];", u"a]"},
      {u"Txt:[[a]]]", u"a]"},
      {u"Txt:[[a]]", u"a"},
      {u"Txt:[[unclosed", u"unclosed"},
  };
  for (const Case& c : cases) {
    auto t = Tokens(c.input);
    ASSERT_FALSE(t.empty()) << std::string(c.input, c.input + 3);
    EXPECT_EQ(t[0].kind, ZqCSSString);
    EXPECT_EQ(t[0].text, c.text);
  }
  auto two = Tokens(u"A:[[x]];B:7;");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].name, "B");
  EXPECT_EQ(two[1].value, 7);
}

}  // namespace
