/*
 * Converts colours, units, hexadecimal text, charsets and character case between the notations the
 * model and the file formats use. The functions are independent and keep no state; the colour
 * functions meet in the layout of TColor, which holds red in the low byte and blue in the third.
 * Markup text puts red first, so ColorToCSS and TextToColor turn the order round. Unreadable
 * colours, hexadecimal digits and charsets are answered with a fallback value or false, which the
 * caller has to check.
 */
#include "source/model/ZqRTEConvert.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/gdi/font_matching.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqRTEPlatform.h"

namespace {

struct TColorName {
  const char* name;
  TColor color;
};

// The colour names of markup text, in the order that decides among equal
// values.
constexpr TColorName kCSSColorNames[16] = {
    {"aqua", 0xFFFF00},  {"navy", 0x800000},   {"black", 0x000000},   {"blue", 0xFF0000},
    {"olive", 0x008080}, {"purple", 0x800080}, {"fuchsia", 0xFF00FF}, {"red", 0x0000FF},
    {"gray", 0x808080},  {"silver", 0xC0C0C0}, {"green", 0x008000},   {"teal", 0x808000},
    {"lime", 0x00FF00},  {"white", 0xFFFFFF},  {"maroon", 0x000080},  {"yellow", 0x00FFFF},
};

// 1440 twips per inch divided by 2.54 cm per inch, cut to three decimals. 2.54 cm gives 1439.9997,
// which CmToTwips rounds to 1440.
constexpr double kTwipsPerCm = 566.929;

// Red goes to the low byte: 1F, 50, 7D becomes 0x7D501F. The top byte stays 0, which LightenColor
// takes as the mark of a plain RGB value.
TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

// Reads two characters without a bounds check, so callers test the length first. A pair with a
// non-digit yields 255: "#00ZZ00" reads as full green and is not rejected.
uint8_t PairAt(std::string_view s, size_t pos) { return HexPairToByte(s[pos], s[pos + 1]); }

UnicodeString Latin1(std::string_view s) { return UnicodeString(s.begin(), s.end()); }

}  // namespace

const char* const ThemeColorTexts[10] = {"#FFFFFF", "#000000", "#504429", "#1f507d", "#4f82bd",
                                         "#4bacc7", "#8164a2", "#67863c", "#f79647", "#c0514d"};

UnicodeString ColorToText(TColor color) { return ColorToString(color); }

UnicodeString ColorToCSS(TColor color) {
  // Tested first because the formatting below keeps just the low 24 bits and would show clNone as
  // an ordinary colour.
  if (color == clNone) return u"transparent";
  for (const TColorName& named : kCSSColorNames) {
    if (named.color == color) return Latin1(named.name);
  }
  uint32_t rgb = static_cast<uint32_t>(color);
  // Room for "#", six digits and the terminating zero. 0x7D501F prints as "#1F507D".
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF,
                (rgb >> 16) & 0xFF);
  return Latin1(buf);
}

TColor TextToColor(std::string_view text, TColor defaultColor) {
  if (text.empty() || SameText(text, std::string_view("transparent"))) return defaultColor;
  // The prefix must be lower case. An identifier that is not known falls through to the forms
  // below.
  if (text.size() >= 3 && text.substr(0, 2) == "cl") {
    TColor identColor;
    if (IdentToColor(Latin1(text), identColor)) return identColor;
  }
  for (const TColorName& named : kCSSColorNames) {
    if (SameText(text, std::string_view(named.name))) return named.color;
  }
  // Declared outside the block because text becomes a view into it and is read until the end of
  // the function.
  std::string hexForm;
  // "0x00FF8000" becomes "$00FF8000" and takes the nine-character branch: red 00, green 80, blue
  // FF.
  if (text.size() >= 3 && text.substr(0, 2) == "0x") {
    hexForm = "$";
    hexForm.append(text.substr(2));
    text = hexForm;
  }
  const size_t n = text.size();
  if (n == 7 && text[0] == '#') return RGBColor(PairAt(text, 1), PairAt(text, 3), PairAt(text, 5));
  if (n == 9 && (text[0] == '#' || text[0] == '$')) {
    // The platform form 00BBGGRR: the first pair is ignored.
    return RGBColor(PairAt(text, 7), PairAt(text, 5), PairAt(text, 3));
  }
  // The forms without prefix; a prefixed text of another length is none.
  const bool prefixed = text[0] == '#' || text[0] == '$';
  if (n == 6 && !prefixed) return RGBColor(PairAt(text, 0), PairAt(text, 2), PairAt(text, 4));
  // The first pair is skipped, but red comes next: "00112233" gives red 11, whereas "#00112233"
  // gives red 33.
  if (n == 8 && !prefixed) return RGBColor(PairAt(text, 2), PairAt(text, 4), PairAt(text, 6));
  return defaultColor;
}

TColor LightenColor(TColor color, int32_t percent) {
  // Only RGB values can be mixed; system colours, clNone and clDefault
  // pass unchanged.
  if ((static_cast<uint32_t>(color) & 0xFF000000u) != 0) return color;
  if (color == 0xFFFFFF) return color;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  // At 50 percent a channel of 0 gives (25500 + 100) / 200 = 128, so the result is 127.
  auto channel = [percent](uint32_t c) -> uint32_t {
    // percent * (255 - c) / 100 rounded to the nearest integer, halves up.
    uint32_t scaled = (static_cast<uint32_t>(percent) * (255 - c) * 2 + 100) / 200;
    return 255 - scaled;
  };
  uint32_t rgb = static_cast<uint32_t>(color);
  return static_cast<TColor>(channel(rgb & 0xFF) | (channel((rgb >> 8) & 0xFF) << 8) |
                             (channel((rgb >> 16) & 0xFF) << 16));
}

// "FF" gives 255 as well, so the result alone cannot show a bad pair; HexDecodeStream tests the
// digits itself.
uint8_t HexPairToByte(char a, char b) {
  const uint8_t ua = static_cast<uint8_t>(a);
  const uint8_t ub = static_cast<uint8_t>(b);
  if (!ZqHexIsDigit[ua] || !ZqHexIsDigit[ub]) return 255;
  return static_cast<uint8_t>(ZqHexValue16[ua] + ZqHexValue[ub]);
}

bool HexDecodeStream(TMemoryStream& stream) {
  const int64_t size = stream.Size();
  if (size < 2) return true;
  // An odd last character is not counted and SetSize cuts it off: "4A4" leaves the one byte 4A.
  const int64_t pairs = size / 2;
  uint8_t* data = stream.Memory();
  int64_t decoded = 0;
  // Decoding in place is safe: byte k is written after pair k was read.
  while (decoded < pairs) {
    const uint8_t a = data[decoded * 2];
    const uint8_t b = data[decoded * 2 + 1];
    if (!ZqHexIsDigit[a] || !ZqHexIsDigit[b]) break;
    data[decoded] = static_cast<uint8_t>(ZqHexValue16[a] + ZqHexValue[b]);
    ++decoded;
  }
  // Bytes decoded before a bad pair are kept: "41zz" leaves one byte and gives false.
  stream.SetSize(decoded);
  stream.SetPosition(0);
  return decoded == pairs;
}

int32_t CmToTwips(double x) { return static_cast<int32_t>(Round(x * kTwipsPerCm)); }
int32_t InchToTwips(double x) { return static_cast<int32_t>(Round(x * 1440.0)); }
double TwipsToCm(int32_t n) { return n / kTwipsPerCm; }
double TwipsToInch(int32_t n) { return n / 1440.0; }

bool ZqFontInstalled(const UnicodeString& name) {
  try {
    return FontFamilyInstalled(name);
  } catch (...) {
    // Without a font configuration no font counts as installed.
    return false;
  }
}

int32_t CharsetToCodePage(int32_t charset) {
  if (charset < 0 || charset >= ZqCharsetCodePageCount) return static_cast<int32_t>(GetACP());
  return ZqCharsetCodePageTable[charset];
}

int32_t CodePageToCharset(int32_t codePage) {
  if (codePage == 0) return -1;
  for (int32_t charset = 0; charset < ZqCharsetCodePageCount; ++charset) {
    if (ZqCharsetCodePageTable[charset] == codePage) return charset;
  }
  return -1;
}

UnicodeString CodePageToWide(int32_t codePage, std::string_view text) {
  if (text.empty()) return UnicodeString();
  const int byteCount = static_cast<int>(text.size());
  if (codePage != 0) {
    const uint32_t page = static_cast<uint32_t>(codePage);
    // The first call has no buffer and returns the number of UTF-16 units; the second fills a
    // string of that size.
    const int needed =
        MultiByteToWideChar(page, MB_PRECOMPOSED, text.data(), byteCount, nullptr, 0);
    if (needed > 0) {
      UnicodeString result(static_cast<size_t>(needed), u'\0');
      const int written =
          MultiByteToWideChar(page, MB_PRECOMPOSED, text.data(), byteCount, result.data(), needed);
      if (written > 0) {
        result.resize(static_cast<size_t>(written));
        return result;
      }
    }
  }
  return CodePageToUnicode(GetACP(), text);
}

char16_t ChangeCharCase(char16_t ch, bool upper) {
  const char16_t mapped = upper ? WideUpperChar(ch) : WideLowerChar(ch);
  // A result of 0 stands for no mapping, so the character itself is returned.
  return mapped != 0 ? mapped : ch;
}

void SwapInt(int32_t& a, int32_t& b) { std::swap(a, b); }

UnicodeString GetValueFromIndex(const TStrings& list, int32_t index) {
  return list.ValueFromIndex(index);
}

UnicodeString GetNameOfText(const UnicodeString& text) {
  const size_t eq = text.find(u'=');
  return eq == UnicodeString::npos ? text : text.substr(0, eq);
}
