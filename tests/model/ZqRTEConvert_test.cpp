/*
 * Checks the conversion helpers for colours, hexadecimal data, units of length, code pages and
 * small string tasks. Larger input sets run through tables of text and expected value, while the
 * code page test compares with what the system's iconv makes of the same bytes. Colours keep red
 * in the lowest byte, so the $ form lists its pairs as blue, green, red and the # form as red,
 * green, blue. Some code page checks depend on the code page of the process.
 */
#include "source/model/ZqRTEConvert.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "source/model/ZqRTEPlatform.h"

namespace {

// RGB(255, 128, 0) gives 0x000080FF. The parts are not masked, so each must lie between 0 and 255
// or it spills into its neighbour.
constexpr TColor RGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }

TEST(ColorText, TextToColorReadsEveryForm) {
  const TColor orange = RGB(255, 128, 0);
  struct Case {
    const char* text;
    TColor expected;
  } cases[] = {
      {"#FF8000", orange},
      {"$000080FF", orange},
      {"0x000080FF", orange},
      {"FF8000", orange},
      {"00FF8000", orange},  // eight digits without prefix: the first pair is ignored
      {"RED", RGB(255, 0, 0)},
      {"clred", RGB(255, 0, 0)},
      {"clBtnFace", static_cast<TColor>(0xFF00000F)},
      {"#GG0000", RGB(255, 0, 0)},  // a pair that is not hexadecimal reads as 255
      {"navy", RGB(0, 0, 128)},
  };
  // The default is clNone, which no row expects, so a text that fails to parse shows up as a
  // mismatch.
  for (const Case& c : cases) EXPECT_EQ(TextToColor(c.text, clNone), c.expected) << c.text;
}

TEST(ColorText, TextToColorFallsBackToTheDefault) {
  const TColor fallback = 0x123456;
  // Case matters for the cl prefix: CLRED is refused although clred and RED are read. "#12345" and
  // "$1234567" are each one digit short.
  for (const char* text :
       {"", "Transparent", "CLRED", "#12345", "$1234567", "clNoSuchColour", "abc"}) {
    EXPECT_EQ(TextToColor(text, fallback), fallback) << text;
  }
  // Transparent yields whatever default the caller passes; clNone comes back only because it is
  // passed here.
  EXPECT_EQ(TextToColor("Transparent", clNone), clNone);
}

TEST(ColorText, ColorToTextAndCSS) {
  EXPECT_EQ(ColorToText(RGB(255, 0, 0)), u"clRed");
  // A colour without a name is written in hexadecimal with blue first: 32, 64, 128 are 20, 40, 80,
  // which gives 00804020.
  EXPECT_EQ(ColorToText(RGB(32, 64, 128)), u"$00804020");
  EXPECT_EQ(ColorToText(clNone), u"clNone");
  EXPECT_EQ(ColorToText(RGB(0xC0, 0xDC, 0xC0)), u"clMoneyGreen");
  EXPECT_EQ(ColorToCSS(clNone), u"transparent");
  EXPECT_EQ(ColorToCSS(RGB(255, 0, 0)), u"red");
  EXPECT_EQ(ColorToCSS(RGB(1, 2, 3)), u"#010203");
  // Text forms read back to the same colour.
  for (TColor c : {RGB(1, 2, 3), RGB(255, 255, 255), RGB(200, 100, 50), 0}) {
    std::u16string text = ColorToText(c);
    // Copying the UTF-16 units into a narrow string is enough because these texts are plain ASCII.
    EXPECT_EQ(TextToColor(std::string(text.begin(), text.end()), clNone), c);
    std::u16string css = ColorToCSS(c);
    EXPECT_EQ(TextToColor(std::string(css.begin(), css.end()), clNone), c);
  }
}

TEST(ColorText, LightenColorMixesTowardsWhite) {
  // The percentage is the share of the old colour that is kept. Black at 50 gets half of 255, and
  // 127.5 is cut to 127. Values outside 0 to 100 act like the nearer limit.
  EXPECT_EQ(LightenColor(0, 50), RGB(127, 127, 127));
  EXPECT_EQ(LightenColor(RGB(10, 20, 30), 100), RGB(10, 20, 30));
  EXPECT_EQ(LightenColor(RGB(10, 20, 30), 0), RGB(255, 255, 255));
  EXPECT_EQ(LightenColor(RGB(10, 20, 30), 150), RGB(10, 20, 30));
  EXPECT_EQ(LightenColor(RGB(10, 20, 30), -5), RGB(255, 255, 255));
  // clNone is not a colour to mix and passes through unchanged.
  EXPECT_EQ(LightenColor(clNone, 50), clNone);
}

TEST(HexText, PairsAndStreams) {
  EXPECT_EQ(HexPairToByte('4', '1'), 0x41);
  EXPECT_EQ(HexPairToByte('f', 'F'), 0xFF);
  // A bad digit gives 255, the same result as the valid pair FF, so the return value alone cannot
  // tell them apart.
  EXPECT_EQ(HexPairToByte('g', '0'), 255);

  // The pairs 41 and 42 decode to A and B, then 4x stops the work. The stream keeps the bytes
  // decoded so far and is rewound to the start.
  TMemoryStream broken;
  broken.Write("41424x", 6);
  EXPECT_FALSE(HexDecodeStream(broken));
  ASSERT_EQ(broken.Size(), 2);
  EXPECT_EQ(std::memcmp(broken.Memory(), "AB", 2), 0);
  EXPECT_EQ(broken.Position(), 0);

  // A last digit without a partner is dropped and does not count as an error.
  TMemoryStream odd;
  odd.Write("414", 3);
  EXPECT_TRUE(HexDecodeStream(odd));
  ASSERT_EQ(odd.Size(), 1);
  EXPECT_EQ(odd.Memory()[0], 0x41);

  // A stream of a single character also succeeds, but keeps its size of 1.
  TMemoryStream tiny;
  tiny.Write("4", 1);
  EXPECT_TRUE(HexDecodeStream(tiny));
  EXPECT_EQ(tiny.Size(), 1);
}

TEST(Units, TwipsConversions) {
  EXPECT_EQ(CmToTwips(1), 567);
  // An inch has 1440 twips, so a centimetre has 1440 / 2.54 = 566.93, rounded to 567. That
  // rounding is why 567 twips read back as slightly more than 1 cm.
  EXPECT_EQ(CmToTwips(2.54), 1440);
  EXPECT_EQ(InchToTwips(0.5), 720);
  EXPECT_NEAR(TwipsToCm(567), 1.000125, 1e-6);
  EXPECT_DOUBLE_EQ(TwipsToInch(720), 0.5);
}

TEST(CodePages, CharsetTable) {
  EXPECT_EQ(CharsetToCodePage(0), 1252);
  EXPECT_EQ(CharsetToCodePage(204), 1251);
  EXPECT_EQ(CharsetToCodePage(128), 932);
  EXPECT_EQ(CharsetToCodePage(77), 2);
  // Charset 1 means the default charset and 300 does not fit in a byte; both give the code page of
  // the process.
  EXPECT_EQ(CharsetToCodePage(1), static_cast<int32_t>(GetACP()));
  EXPECT_EQ(CharsetToCodePage(300), static_cast<int32_t>(GetACP()));
  EXPECT_EQ(CodePageToCharset(1252), 0);
  EXPECT_EQ(CodePageToCharset(1251), 204);
  // -1 reports a code page that has no charset.
  EXPECT_EQ(CodePageToCharset(65001), -1);
  EXPECT_EQ(CodePageToCharset(0), -1);
}

// Converts with the system's iconv, the reference for the code pages.
std::u16string IconvToUtf16(const char* page, const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-16LE", page);
  // The marker text makes the comparison fail visibly when iconv does not know the page.
  if (cd == reinterpret_cast<iconv_t>(-1)) return u"<no iconv>";
  std::string in = bytes;
  // Four output bytes for each input byte leave room for a surrogate pair, more than any of these
  // pages needs.
  std::string out(bytes.size() * 4 + 8, '\0');
  char* inp = in.data();
  char* outp = out.data();
  size_t inLeft = in.size();
  size_t outLeft = out.size();
  // iconv moves the pointers and lowers the counts, so the output size minus outLeft is the number
  // of bytes written.
  iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  std::u16string result;
  // Joins the bytes with the low one first, as UTF-16LE stores them. Naming the byte order also
  // keeps iconv from writing a byte order mark.
  for (size_t i = 0; i + 1 < out.size() - outLeft; i += 2) {
    result.push_back(static_cast<char16_t>(static_cast<uint8_t>(out[i]) |
                                           (static_cast<uint8_t>(out[i + 1]) << 8)));
  }
  return result;
}

TEST(CodePages, CodePageToWideAgreesWithIconv) {
  std::string high;
  // The counter is an int because a char could not pass 0xFF to end the loop.
  for (int b = 0xA0; b <= 0xFF; ++b) high.push_back(static_cast<char>(b));
  struct Case {
    int32_t codePage;
    const char* iconvName;
    // The first literal is split after the escape DF, since a hexadecimal escape would otherwise
    // swallow the following e as another digit.
    std::string bytes;
  } cases[] = {
      {1252, "CP1252",
       "Gr\xFC\xDF"
       "e \x80 \x93x\x94"},
      {1251, "CP1251", high},
      {1253, "CP1253", "\xE1\xE2\xE3"},
      {1250, "CP1250", "\x8A\x9A\xE8"},
      {932, "CP932", "\x82\xA0\x82\xA2 \x93\xFA\x96\x7B"},
      {936, "CP936", "\xD6\xD0\xCE\xC4"},
      {65001, "UTF-8", "\xE2\x82\xAC \xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePageToWide(c.codePage, c.bytes), IconvToUtf16(c.iconvName, c.bytes))
        << c.codePage;
  }
}

TEST(CodePages, CodePageToWideKeepsControlCodesAndFallsBack) {
  EXPECT_EQ(CodePageToWide(1252, "a\tb\r\nc"), u"a\tb\r\nc");
  EXPECT_EQ(CodePageToWide(1252, ""), u"");
  // No code page, or one that cannot convert: the process code page.
  EXPECT_EQ(CodePageToWide(0, "\x80"), u"\u20AC");
  // Expects the process code page to hold the euro sign at 0x80, as 1252 does.
  EXPECT_EQ(CodePageToWide(12345, "\x80"), u"\u20AC");
}

TEST(CaseAndNames, SmallHelpers) {
  EXPECT_EQ(ChangeCharCase(u'a', true), u'A');
  EXPECT_EQ(ChangeCharCase(u'\u00C4', false), u'\u00E4');
  EXPECT_EQ(ChangeCharCase(u'1', true), u'1');
  EXPECT_EQ(GetNameOfText(u"key=value=x"), u"key");
  EXPECT_EQ(GetNameOfText(u"plain"), u"plain");
  TStringList list;
  list.Add(u"Helvetica=Arial=MT");
  list.Add(u"plain");
  // The text is split at the first equals sign, so later ones belong to the value.
  EXPECT_EQ(GetValueFromIndex(list, 0), u"Arial=MT");
  EXPECT_EQ(GetValueFromIndex(list, 1), u"");
  int32_t a = 1, b = 2;
  SwapInt(a, b);
  // Checks both variables at once: after the swap a is 2 and b is 1, which gives 21.
  EXPECT_EQ(a * 10 + b, 21);
}

}  // namespace
