/*
 * Checks the string helpers: case mapping, comparison, trimming, search and replace, conversion
 * between numbers and text, and Format. Most tests are tables of input and expected output, with
 * extra checks for error messages and for limits a table row cannot show. Functions on wide text
 * work by Unicode or plain ASCII rules, while the Ansi ones go through the process code page. That
 * page is shared by the whole process, so a test that changes it must set it back to 1252 before
 * it ends.
 */
#include "platform/rtl/strutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tables depend on its sign and not on its size.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(StrUtils, CaseOfOneUnit) {
  struct Case {
    char16_t In, Upper, Lower;
  } cases[] = {
      {u'a', u'A', u'a'},
      {u'\u00E9', u'\u00C9', u'\u00E9'},
      {u'\u00FF', u'\u0178', u'\u00FF'},
      {u'\u0130', u'\u0130', u'i'},       // dotted capital I lowers to plain i
      {u'\u0131', u'I', u'\u0131'},       // dotless i
      {u'\u00DF', u'\u00DF', u'\u00DF'},  // sharp s: "SS" is two units, so it keeps itself
      {u'\uFB00', u'\uFB00', u'\uFB00'},  // ligature ff likewise
      {u'\u0149', u'\u0149', u'\u0149'},
      {u'\u01C5', u'\u01C4', u'\u01C6'},  // title-case digraph
      {u'\u03C2', u'\u03A3', u'\u03C2'},  // final sigma
      {u'\u0410', u'\u0410', u'\u0430'},
      {0xD801, 0xD801, 0xD801},  // a surrogate on its own
      {u'1', u'1', u'1'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideUpperChar(c.In), c.Upper) << int(c.In);
    EXPECT_EQ(WideLowerChar(c.In), c.Lower) << int(c.In);
  }
  char16_t buffer[] = u"Stra\u00DFe \u0130st";
  // The buffer is changed in place and the result is the number of units handled. Units after the
  // fourth keep their case, as the final "st" shows.
  EXPECT_EQ(CharUpperBuffW(buffer, 4), 4u);  // only the first four units
  EXPECT_EQ(UnicodeString(buffer), u"STRA\u00DFe \u0130st");
}

TEST(StrUtils, CaseOfStrings) {
  // The Deseret letter takes two units, so the mapping has to treat a surrogate pair as one
  // character; unit by unit, neither half would change.
  const UnicodeString text = u"Stra\u00DFe \u00E9t\u00E9 \U00010428x";  // with a Deseret letter
  EXPECT_EQ(WideUpperCase(text), u"STRA\u00DFE \u00C9T\u00C9 \U00010400X");
  EXPECT_EQ(WideLowerCase(u"\u0130STANBUL \U00010400"), u"istanbul \U00010428");
  // Plain ASCII, every character of it, maps as the full case mapping does.
  UnicodeString ascii;
  // Running through 1 to 0x7F includes the neighbours of the letters, such as @, [, ` and {, which
  // a range check that is off by one would alter.
  for (char16_t c = 1; c < 0x80; ++c) ascii += c;
  UnicodeString upper = ascii;
  UnicodeString lower = ascii;
  for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  for (char16_t& c : lower) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  EXPECT_EQ(WideUpperCase(ascii), upper);
  EXPECT_EQ(WideLowerCase(ascii), lower);
  EXPECT_EQ(WideLowerCase(u"TD.Body"), u"td.body");
  EXPECT_EQ(WideUpperCase(u""), u"");
  EXPECT_EQ(UpperCase(u"abc \u00E9z"), u"ABC \u00E9Z");  // ASCII only
  EXPECT_EQ(LowerCase(u"ABC \u00C9Z"), u"abc \u00C9z");
  EXPECT_EQ(UpperCase("abc\xE9z"), "ABC\xE9Z");
  EXPECT_EQ(LowerCase("ABC\xC9Z"), "abc\xC9z");
  // Through the process page: characters whose other case it lacks stay.
  EXPECT_EQ(AnsiUpperCase("stra\xDF"
                          "e \xE9\xFF\xB5"),
            "STRA\xDF"
            "E \xC9\x9F\xB5");
  EXPECT_EQ(AnsiLowerCase("\xC0\x8A\x9F"
                          "AB"),
            "\xE0\x9A\xFF"
            "ab");
  // The same byte is another letter in another page: 0xFF now has its capital at 0xDF, where page
  // 1252 gave 0x9F.
  SetACP(1251);
  EXPECT_EQ(AnsiUpperCase("\xE0\xFF"
                          "a"),
            "\xC0\xDF"
            "A");
  // Page 932 has two-byte characters, so 0x82 0x81 must be mapped as a whole to 0x82 0x60. A lead
  // byte at the end has no partner and passes through unchanged.
  SetACP(932);
  EXPECT_EQ(AnsiUpperCase("a\x82\x81"
                          "b\x81"),
            "A\x82\x60"
            "B\x81");  // full-width a, lone lead
  // A failed EXPECT does not leave the test, so this line is still reached, and the Ansi
  // comparisons further on get the page their bytes are written for.
  SetACP(1252);
}

// Str and Text compare code units, the Wide columns by collation, and the two can disagree. "abc"
// against "ABC" is 1 by code unit, since 0x61 is above 0x41, but -1 by collation, which puts lower
// case first.
TEST(StrUtils, Comparisons) {
  struct Case {
    const char16_t* A;
    const char16_t* B;
    int Str, Text, WideStr, WideText;
  } cases[] = {
      {u"abc", u"abc", 0, 0, 0, 0},        {u"abc", u"ABC", 1, 0, -1, 0},
      {u"abc", u"abd", -1, -1, -1, -1},    {u"ab", u"abc", -1, -1, -1, -1},
      {u"\u00E9", u"\u00C9", 1, 1, -1, 0},  // only ASCII case is ignored by CompareText
      {u"\u00E9", u"f", 1, 1, -1, -1},      // collation puts accented e before f
      {u"a_b", u"A[B", 1, 1, -1, -1},       // ASCII folding is to upper case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::u16string_view(c.A).size() << ":" << int(c.A[0]));
    EXPECT_EQ(Sign(CompareStr(c.A, c.B)), c.Str);
    EXPECT_EQ(Sign(CompareText(c.A, c.B)), c.Text);
    EXPECT_EQ(SameText(c.A, c.B), c.Text == 0);
    EXPECT_EQ(Sign(WideCompareStr(c.A, c.B)), c.WideStr);
    EXPECT_EQ(Sign(WideCompareText(c.A, c.B)), c.WideText);
  }
  EXPECT_EQ(Sign(CompareText("Name", "NAME")), 0);
  // With a signed char 0xE9 would be negative and sort before "a", giving the opposite sign.
  EXPECT_EQ(Sign(CompareText("a", "\xE9")), -1);  // bytes compare unsigned
  EXPECT_TRUE(SameText("MS Sans Serif", "ms sans serif"));
  EXPECT_FALSE(SameText("ab", "abc"));
  // Unlike CompareText, this one treats accented letters as equal across case, and it orders 0xE9
  // before f although the byte is larger.
  EXPECT_EQ(AnsiCompareText("\xE9t\xE9", "\xC9T\xC9"), 0);
  EXPECT_LT(AnsiCompareText("\xE9", "f"), 0);
}

// Trimming removes spaces and control characters such as 0x01 at both ends. In the byte version
// 0x80 has to be taken as unsigned: as a negative char it would count as below the space and be
// cut.
TEST(StrUtils, TrimPosReplace) {
  EXPECT_EQ(Trim(u" \t\r\nab c\x01 "), u"ab c");
  EXPECT_EQ(TrimLeft(u"  ab "), u"ab ");
  EXPECT_EQ(TrimRight(u"  ab \n"), u"  ab");
  EXPECT_EQ(Trim(u"\u00A0x\u00A0"), u"\u00A0x\u00A0");  // no-break space is text
  EXPECT_EQ(Trim(u" \t "), u"");
  EXPECT_EQ(Trim(std::string_view("\t x \x80 ")), "x \x80");

  // Positions count from 1, which leaves 0 free to mean not found; an empty search text is never
  // found either.
  EXPECT_EQ(Pos(u"b", u"abcb"), 2);
  EXPECT_EQ(Pos(u"x", u"abc"), 0);
  EXPECT_EQ(Pos(u"", u"abc"), 0);

  // The search goes on behind the inserted text, otherwise replacing "-" by "--" would never
  // finish. Matches do not overlap: in "aaa" the first two letters become b and the third remains.
  EXPECT_EQ(StringReplaceAll(u"a-b-c", u"-", u"--"), u"a--b--c");
  EXPECT_EQ(StringReplaceAll(u"aaa", u"aa", u"b"), u"ba");
  EXPECT_EQ(StringReplaceAll(u"Ab ab AB", u"ab", u"x"), u"Ab x AB");
  EXPECT_EQ(StringReplaceAll(u"Ab \u00E9 AB \u00C9", u"ab", u"x", true), u"x \u00E9 x \u00C9");
  EXPECT_EQ(StringReplaceAll(u"\u00E9\u00C9", u"\u00E9", u"e", true), u"ee");
  // An empty pattern would match everywhere without advancing, so the text comes back as it was.
  EXPECT_EQ(StringReplaceAll(u"abc", u"", u"x"), u"abc");
}

TEST(StrUtils, IntegersToText) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-2147483648LL), u"-2147483648");
  // The lowest 64-bit value has no positive counterpart, so a conversion that negates first and
  // then prints the digits would overflow.
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
  // The second argument is a minimum width: shorter numbers are filled with zeros, longer ones are
  // never cut, and zero still yields one digit.
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  EXPECT_EQ(IntToHex(0x1FFFFFFF, 2), u"1FFFFFFF");
  EXPECT_EQ(IntToHex(0, 0), u"0");
  EXPECT_EQ(IntToHex(UINT64_MAX, 1), u"FFFFFFFFFFFFFFFF");
}

// Hexadecimal may use the full 32 bits and is then read as signed, so $FFFFFFFF is -1, while
// $100000000 needs a 33rd bit and fails. Decimal text must fit the signed range, so 2147483648
// fails. Blanks may surround the number but not split it.
TEST(StrUtils, TextToIntegers) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    int32_t Value;
  } cases[] = {
      {u"42", true, 42},
      {u"  -17 ", true, -17},
      {u"+5", true, 5},
      {u"$1F", true, 31},
      {u"-$10", true, -16},
      {u"0x1f", true, 31},
      {u"x41", true, 65},
      {u"$FFFFFFFF", true, -1},  // hexadecimal wraps, as system colour values need
      {u"$FF000005", true, static_cast<int32_t>(0xFF000005u)},
      {u"2147483647", true, 2147483647},
      {u"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {u"2147483648", false, 0},
      {u"$100000000", false, 0},
      {u"", false, 0},
      {u"-", false, 0},
      {u"$", false, 0},
      {u"12a", false, 0},
      {u"1 2", false, 0},
      {u"1.5", false, 0},
      {u"$G", false, 0},
      {u"99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text #" << (&c - cases));
    // No row expects 12345, so a call that reports success without storing a result is noticed.
    int32_t value = 12345;
    EXPECT_EQ(TryStrToInt(c.Text, value), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(value, c.Value);
      EXPECT_EQ(StrToInt(c.Text), c.Value);
      EXPECT_EQ(StrToIntDef(c.Text, 7), c.Value);
    } else {
      EXPECT_THROW(StrToInt(c.Text), EConvertError);
      EXPECT_EQ(StrToIntDef(c.Text, 7), 7);
    }
  }
  try {
    StrToInt(u"abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'abc' is not a valid integer value");
  }
  // The defaults differ from the expected results in the first four checks, so a failed conversion
  // cannot pass for a good one. In the last, one above the maximum has to give the default 3.
  EXPECT_EQ(StrToInt64Def(u"9223372036854775807", 0), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(StrToInt64Def(u"-9223372036854775808", 0), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(StrToInt64Def(u"$FFFFFFFFFFFFFFFF", 0), -1);
  EXPECT_EQ(StrToInt64Def(u"4294967296", 0), 4294967296LL);
  EXPECT_EQ(StrToInt64Def(u"9223372036854775808", 3), 3);
}

// Digits are rounded to 15 before the notation is chosen. 1234567890123456 has 16 and so takes an
// exponent, and 9.9999999999999999e14 rounds up to 1E15. On the small side 0.0001 is still written
// out, but 0.00001 is not. Negative zero loses its sign.
TEST(StrUtils, FloatsToText) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double Value;
    const char16_t* Text;
  } cases[] = {
      {0, u"0"},
      {-0.0, u"0"},
      {1.5, u"1.5"},
      {-1.5, u"-1.5"},
      {0.1, u"0.1"},
      {0.1 + 0.2, u"0.3"},  // 15 significant digits
      {1.0 / 3, u"0.333333333333333"},
      {100, u"100"},
      {1e20, u"1E20"},
      {1.5e-7, u"1.5E-7"},
      {0.0001, u"0.0001"},
      {0.00001, u"1E-5"},
      {123456789012345.0, u"123456789012345"},
      {1234567890123456.0, u"1.23456789012346E15"},
      {9.9999999999999999e14, u"1E15"},
      {inf, u"INF"},
      {-inf, u"-INF"},
      {std::nan(""), u"NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.Value), c.Text) << c.Value;

  // The exact binary value is rounded. 0.125 is a true half and goes up to 0.13; 1.005 is stored
  // slightly below the half, so it gives 1.00; 0.005 is stored slightly above and gives 0.01. A
  // result that rounds to zero drops its minus sign.
  struct FixedCase {
    double Value;
    int Decimals;
    const char16_t* Text;
  } fixed[] = {
      {1, 2, u"1.00"},        {0.125, 2, u"0.13"},  // halves round away from zero
      {2.5, 0, u"3"},         {-0.001, 2, u"0.00"},
      {-1.005, 2, u"-1.00"},  {1e20, 2, u"100000000000000000000.00"},
      {0.0004, 2, u"0.00"},   {0.005, 2, u"0.01"},
      {99.996, 2, u"100.00"},
  };
  for (const FixedCase& c : fixed) EXPECT_EQ(FloatToStrF(c.Value, c.Decimals), c.Text) << c.Value;

  // Precision counts significant digits; Digits counts decimals in ffFixed and the least exponent
  // digits in the other two. 1.23456789 at precision 3 becomes 1.23 and is then filled to 1.2300.
  // With 11 digits before the point and a precision of 10, ffFixed changes to exponent form.
  struct FormatCase {
    double Value;
    TFloatFormat Format;
    int Precision, Digits;
    const char16_t* Text;
  } formats[] = {
      {123.456789, ffFixed, 7, 4, u"123.4568"},
      {1.23456789, ffFixed, 3, 4, u"1.2300"},  // rounded to the precision first
      {1234.5, ffFixed, 10, 2, u"1234.50"},
      {12345678901.0, ffFixed, 10, 2, u"1.23456789E10"},
      {0.5, ffGeneral, 15, 0, u"0.5"},
      {1e20, ffGeneral, 15, 2, u"1E20"},
      {1e-20, ffGeneral, 15, 3, u"1E-020"},
      {1000, ffExponent, 4, 2, u"1.000E+03"},
      {-0.00123, ffExponent, 3, 0, u"-1.23E-3"},
      {0, ffExponent, 2, 1, u"0.0E+0"},
  };
  for (const FormatCase& c : formats)
    EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits), c.Text) << c.Value;
}

// Digits may be missing on one side of the point, but not on both. The range is treated unevenly:
// 1e400 is an error, whereas 1e-400 becomes zero. Hexadecimal text, which C's strtod accepts, is
// refused.
TEST(StrUtils, TextToFloats) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    double Value;
  } cases[] = {
      {u"1.5", true, 1.5},   {u" -2.25 ", true, -2.25}, {u"+.5", true, 0.5}, {u"3.", true, 3},
      {u"1E20", true, 1e20}, {u"1.5e-7", true, 1.5e-7}, {u"7", true, 7},     {u"1e-400", true, 0},
      {u"1e400", false, 0},  {u"", false, 0},           {u".", false, 0},    {u"1,5", false, 0},
      {u"1e", false, 0},     {u"e5", false, 0},         {u"1.5x", false, 0}, {u"0x10", false, 0},
      {u"- 1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text #" << (&c - cases));
    // 99 is not an expected value in the table, so success without a stored result shows up.
    double value = 99;
    EXPECT_EQ(TryStrToFloat(c.Text, value), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(value, c.Value);
      EXPECT_EQ(StrToFloat(c.Text), c.Value);
    } else {
      EXPECT_THROW(StrToFloat(c.Text), EConvertError);
      EXPECT_EQ(StrToFloatDef(c.Text, 4.5), 4.5);
    }
  }
  // Out of range without an exponent: too large fails, too small is zero.
  const UnicodeString zeros(400, u'0');
  EXPECT_THROW(StrToFloat(u"1" + zeros), EConvertError);
  EXPECT_EQ(StrToFloat(u"0." + zeros + u"1"), 0);
  // The special values are read without regard to case: "nan" is accepted although FloatToStr
  // writes NAN.
  EXPECT_TRUE(std::isinf(StrToFloat(u"-INF")));
  EXPECT_TRUE(std::isnan(StrToFloat(u"nan")));
  // What FloatToStr writes reads back.
  for (double v : {1.5, -0.1, 1e20, 1.5e-7, 123456.789}) EXPECT_EQ(StrToFloat(FloatToStr(v)), v);
  try {
    StrToFloat(u"1,5");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'1,5' is not a valid floating point value");
  }
}

// Actual is computed while the table is built, so an exception in one row ends the test before
// anything is compared. Pattern merely labels the row, through its length in the failure message.
// In "%.4d" the 4 counts digits without the sign, in "%05d" the 5 includes it, and both turn -42
// into -0042. Hex width follows the argument's type: -1 gives 8 digits, -1LL gives 16. An index
// also moves the counter, so after %0:s a plain %s takes argument 1.
TEST(StrUtils, FormatPatterns) {
  const UnicodeString name = u"Arial";
  struct Case {
    const char16_t* Pattern;
    UnicodeString Result;
    UnicodeString Actual;
  } cases[] = {
      {u"- %d -", u"- 7 -", Format(u"- %d -", {7})},
      {u"%s=%s: %d X %d", u"a=b: 3 X -4", Format(u"%s=%s: %d X %d", {u"a", u"b", 3, -4})},
      {u"_%.4d", u"_0042", Format(u"_%.4d", {42})},
      {u"%.4d", u"-0042", Format(u"%.4d", {-42})},
      {u"D:%d%.2d", u"D:20240305", Format(u"D:%d%.2d%.2d", {2024, 3, 5})},
      {u"%5d|%-5d|%05d", u"   42|42   |-0042", Format(u"%5d|%-5d|%05d", {42, 42, -42})},
      {u"%*d", u"  7", Format(u"%*d", {3, 7})},
      {u"%-*d|", u"7  |", Format(u"%-*d|", {3, 7})},
      {u"%x %X %.4x", u"ff FF 00ab", Format(u"%x %X %.4x", {255, 255, 0xab})},
      {u"%x", u"ffffffff", Format(u"%x", {-1})},
      {u"%u", u"4294967295", Format(u"%u", {-1})},
      {u"%x 64", u"ffffffffffffffff", Format(u"%x", {-1LL})},
      {u"%f", u"1.50", Format(u"%f", {1.5})},
      {u"margin:%fin;", u"margin:0.13in;", Format(u"margin:%fin;", {0.125})},
      {u"%8.2f in", u"    3.14 in", Format(u"%8.2f in", {3.14159})},
      {u"%.0f", u"3", Format(u"%.0f", {2.5})},
      {u"%f int", u"2.00", Format(u"%f", {2})},
      {u"%g", u"0.1", Format(u"%g", {0.1})},
      {u"%.3g", u"3.14", Format(u"%.3g", {3.14159})},
      {u"%e", u"1.00000000000000E+003", Format(u"%e", {1000.0})},
      {u"%.3s|%6s|%-6s|", u"Ari| Arial|Arial |", Format(u"%.3s|%6s|%-6s|", {name, name, name})},
      {u"%c%c", u"AB", Format(u"%c%c", {u'A', u"Bc"})},
      {u"width:%d%%;", u"width:50%;", Format(u"width:%d%%;", {50})},
      {u"%1:s %0:s %s", u"b a b", Format(u"%1:s %0:s %s", {u"a", u"b"})},
      {u"%s empty", u"", Format(u"%s", {u""})},
      {u"plain", u"plain", Format(u"plain", {})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Actual, c.Result) << UnicodeString(c.Pattern).size();

  // An initializer_list does not own its elements. Those written directly in the table below live
  // as long as the table, but a list copied in from elsewhere could outlive its elements.
  struct Bad {
    const char16_t* Pattern;
    std::initializer_list<FormatArg> Args;
  };
  const Bad bad[] = {
      {u"%d %d", {1}},                       // missing argument
      {u"%d", {u"x"}},                       // text for a number
      {u"%d", {1.5}},                        // floating point for an integer
      {u"%s", {3}},                          // number for a text
      {u"%f", {u"x"}}, {u"%q", {1}},         // unknown type
      {u"50%", {}},                          // pattern ends inside a directive
      {u"%.", {1}},    {u"%*d", {u"x", 1}},  // width from a text
      {u"%5:d", {1}},                        // index past the arguments
  };
  // The failure message shows the pattern's second unit as a number, usually the letter or sign
  // after the percent.
  for (const Bad& b : bad)
    EXPECT_THROW(Format(b.Pattern, b.Args), EConvertError) << int(b.Pattern[1]);
  try {
    Format(u"%d", {u"x"});
    FAIL();
  } catch (const EConvertError& e) {
    // The message quotes the whole pattern rather than the directive or argument that failed.
    EXPECT_EQ(e.Message(), u"Format '%d' invalid or incompatible with argument");
  }
}

}  // namespace
