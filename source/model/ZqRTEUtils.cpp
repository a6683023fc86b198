/*
 * Converts between short texts and numbers for the document model, and adds size fitting, comma
 * splitting and a table of callbacks. A numeric entity goes through ZqTryParseInt, and the code
 * that EntityNameToCode answers can go straight into AppendEntityChar, as both apply the same
 * scalar value test. For lists, a style is mapped to a mode, and NumberToText turns a value and
 * that mode into a label, using AppendRoman for two of the modes. The callback slots are the only
 * state kept between calls; everything else works from its arguments and constant tables.
 */
#include "source/model/ZqRTEUtils.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"

const char16_t* const ZqDefaultFontName = u"Arial";
const float ZqDefaultFontSize = 11.0f;

// Each byte is mixed into the rotated hash of those before it, so order counts: 01 02 gives
// 0x0001, then 0x0020 ^ 0x02 = 0x0022, while 02 01 gives 0x0041.
uint16_t CalcHash16(const void* data, size_t count) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint16_t h = 0;
  for (size_t i = 0; i < count; ++i) {
    // The shift is done in int, so the cast must drop the bits above 16; h >> 11 brings those same
    // five bits back at the bottom.
    h = static_cast<uint16_t>((h << 5) | (h >> 11));
    h ^= bytes[i];
  }
  return h;
}

bool ZqTryParseInt(std::string_view text, int32_t& value) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // Refuses a text with no digits: an empty one, "-", "$" or "-$".
  if (i == text.size()) return false;
  // A decimal may reach 2147483648 only with a minus sign, while hexadecimal may use all 32 bits
  // with either sign.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  const unsigned base = hex ? 16 : 10;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    magnitude = magnitude * base + digit;
    // Testing after each digit keeps magnitude within 32 bits before the next multiplication, so
    // the 64-bit sum cannot wrap however long the text is. Leading zeros do no harm.
    if (magnitude > limit) return false;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  // Negating as unsigned avoids signed overflow for -2147483648, whose bits 0x80000000 map to
  // themselves. "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
  if (negative) bits = ~bits + 1;
  // Stored only on success, so after false the caller's variable still has its old value.
  value = static_cast<int32_t>(bits);
  return true;
}

// ------------------------------------------------------------- entities

namespace {

struct TEntity {
  const char* name;
  int32_t code;
};

// Searched in row order: the first of equal names wins. Named references
// give Unicode code points.
constexpr TEntity kEntities[] = {{"quot", 34},
                                 {"amp", 38},
                                 {"apos", 39},
                                 {"lt", 60},
                                 {"gt", 62},
                                 {"8364", 8364},
                                 {"copy", 169},
                                 {"euro", 8364},
                                 {"trade", 8482},
                                 {"8260", 47},
                                 {"frasl", 47},
                                 {"ndash", 8211},
                                 {"mdash", 8212},
                                 // The Latin-1 characters 160 to 255, in code order.
                                 {"nbsp", 160},
                                 {"iexcl", 161},
                                 {"cent", 162},
                                 {"pound", 163},
                                 {"curren", 164},
                                 {"yen", 165},
                                 {"brvbar", 166},
                                 {"sect", 167},
                                 {"uml", 168},
                                 {"copy", 169},
                                 {"ordf", 170},
                                 {"laquo", 171},
                                 {"not", 172},
                                 {"shy", 173},
                                 {"reg", 174},
                                 {"macr", 175},
                                 {"deg", 176},
                                 {"plusmn", 177},
                                 {"sup2", 178},
                                 {"sup3", 179},
                                 {"acute", 180},
                                 {"micro", 181},
                                 {"para", 182},
                                 {"middot", 183},
                                 {"cedil", 184},
                                 {"sup1", 185},
                                 {"ordm", 186},
                                 {"raquo", 187},
                                 {"frac14", 188},
                                 {"frac12", 189},
                                 {"frac34", 190},
                                 {"iquest", 191},
                                 {"Agrave", 192},
                                 {"Aacute", 193},
                                 {"Acirc", 194},
                                 {"Atilde", 195},
                                 {"Auml", 196},
                                 {"Aring", 197},
                                 {"AElig", 198},
                                 {"Ccedil", 199},
                                 {"Egrave", 200},
                                 {"Eacute", 201},
                                 {"Ecirc", 202},
                                 {"Euml", 203},
                                 {"Igrave", 204},
                                 {"Iacute", 205},
                                 {"Icirc", 206},
                                 {"Iuml", 207},
                                 {"ETH", 208},
                                 {"Ntilde", 209},
                                 {"Ograve", 210},
                                 {"Oacute", 211},
                                 {"Ocirc", 212},
                                 {"Otilde", 213},
                                 {"Ouml", 214},
                                 {"times", 215},
                                 {"Oslash", 216},
                                 {"Ugrave", 217},
                                 {"Uacute", 218},
                                 {"Ucirc", 219},
                                 {"Uuml", 220},
                                 {"Yacute", 221},
                                 {"THORN", 222},
                                 {"szlig", 223},
                                 {"agrave", 224},
                                 {"aacute", 225},
                                 {"acirc", 226},
                                 {"atilde", 227},
                                 {"auml", 228},
                                 {"aring", 229},
                                 {"aelig", 230},
                                 {"ccedil", 231},
                                 {"egrave", 232},
                                 {"eacute", 233},
                                 {"ecirc", 234},
                                 {"euml", 235},
                                 {"igrave", 236},
                                 {"iacute", 237},
                                 {"icirc", 238},
                                 {"iuml", 239},
                                 {"eth", 240},
                                 {"ntilde", 241},
                                 {"ograve", 242},
                                 {"oacute", 243},
                                 {"ocirc", 244},
                                 {"otilde", 245},
                                 {"ouml", 246},
                                 {"divide", 247},
                                 {"oslash", 248},
                                 {"ugrave", 249},
                                 {"uacute", 250},
                                 {"ucirc", 251},
                                 {"uuml", 252},
                                 {"yacute", 253},
                                 {"thorn", 254},
                                 {"yuml", 255},
                                 // Quotation marks and a few more.
                                 {"lsquo", 8216},
                                 {"rsquo", 8217},
                                 {"sbquo", 8218},
                                 {"ldquo", 8220},
                                 {"rdquo", 8221},
                                 {"bdquo", 8222},
                                 {"permil", 8240},
                                 {"Scaron", 352},
                                 {"scaron", 353},
                                 {"pound", 163},
                                 {"shy", 173}};
// Must be changed together with the table; it stops the build when a row is lost or added by
// accident.
static_assert(std::size(kEntities) == 120);

// Counts the characters after "#", including the x of a hexadecimal number; substr cuts off what
// lies beyond.
constexpr size_t kMaxEntityNumberLength = 20;

// Refuses 0 and the surrogate range D800 to DFFF, which holds halves of UTF-16 pairs and no
// characters.
bool IsScalarValue(int64_t code) {
  return code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

}  // namespace

int32_t EntityNameToCode(std::string_view name) {
  if (name.size() > 1 && name[0] == '#') {
    // The size test above leaves at least one character, so number[0] exists. A lone "#" goes to
    // the name search instead and ends as -1.
    std::string number(name.substr(1, kMaxEntityNumberLength));
    // Hexadecimal references may be written with either case of x.
    if (number[0] == 'x' || number[0] == 'X') number[0] = '$';
    int32_t code;
    // The "$" put in place of x makes ZqTryParseInt read hexadecimal. Negative results, as from
    // "#-5" or "#xFFFFFFFF", parse but then fail the scalar test and give 0.
    if (!ZqTryParseInt(number, code)) return 0;
    return IsScalarValue(code) ? code : 0;
  }
  // Exact spelling has to be tried over the whole table first, because case tells some names
  // apart: "Agrave" is 192 and "agrave" 224.
  for (const TEntity& e : kEntities) {
    if (name == e.name) return e.code;
  }
  // Only now is case ignored, so "EURO" still gives 8364. Where two rows differ only in case the
  // earlier one wins: "AGRAVE" gives 192.
  for (const TEntity& e : kEntities) {
    if (SameText(name, std::string_view(e.name))) return e.code;
  }
  return -1;
}

void AppendEntityChar(UnicodeString& text, int32_t code) {
  // The test also swallows the 0 and -1 of EntityNameToCode, so its result needs no check
  // beforehand.
  if (IsScalarValue(code)) AppendCodePoint(text, static_cast<char32_t>(code));
}

// ------------------------------------------------------ list numbering

namespace {

// Indexed by TZqNumberStyle, so the order must follow that enum: zq_1 is 3 and has mode 1, zq_01
// is 13 and has mode 23. No mode occurs twice, which keeps the reverse search unambiguous.
constexpr int32_t kNumberStyleModes[ZqNumberStyleCount] = {0, 24, 19, 1, 2,  3,  4,
                                                           5, 6,  7,  8, 15, 16, 23};

struct TRomanStep {
  int32_t value;
  const char16_t* upper;
  const char16_t* lower;
};

// Values must fall from row to row, with the subtractive pairs as steps of their own; without the
// 900 row, 900 would come out as DCCCC.
constexpr TRomanStep kRomanSteps[] = {{1000, u"M", u"m"},  {900, u"CM", u"cm"}, {500, u"D", u"d"},
                                      {400, u"CD", u"cd"}, {100, u"C", u"c"},   {90, u"XC", u"xc"},
                                      {50, u"L", u"l"},    {40, u"XL", u"xl"},  {10, u"X", u"x"},
                                      {9, u"IX", u"ix"},   {5, u"V", u"v"},     {4, u"IV", u"iv"},
                                      {1, u"I", u"i"}};

// The one- and two-letter labels a .. zz repeat after 702.
constexpr int32_t kLetterLabels = 702;

}  // namespace

// A value beyond the enum's last style gets 0, the mode of zq_none, instead of reading past the
// table.
int32_t ZqNumberStyleToMode(TZqNumberStyle style) {
  return style < ZqNumberStyleCount ? kNumberStyleModes[style] : 0;
}

TZqNumberStyle ZqModeToNumberStyle(int32_t mode) {
  for (int i = 0; i < ZqNumberStyleCount; ++i) {
    if (kNumberStyleModes[i] == mode) return static_cast<TZqNumberStyle>(i);
  }
  return zq_none;
}

// Takes the largest step that still fits, again and again: 1994 gives M, CM, XC, IV. There is no
// upper limit; from 4000 on the M simply repeats, so the text grows with the value.
void AppendRoman(int32_t value, bool lower, UnicodeString& text) {
  for (const TRomanStep& step : kRomanSteps) {
    while (value >= step.value) {
      text += lower ? step.lower : step.upper;
      value -= step.value;
    }
  }
}

void NumberToText(int32_t value, int32_t mode, UnicodeString& text) {
  // Needed because the roman and letter cases append, and because modes not handled below must
  // leave the text empty.
  text.clear();
  switch (mode) {
    case 1:
      text = IntToStr(value);
      break;
    case 2:
    case 3:
      AppendRoman(value, mode == 3, text);
      break;
    case 4:
    case 5: {
      // Letters count from 1; there is no label for 0 or negative numbers.
      if (value < 1) break;
      // Taking 1 off before the remainder keeps 702 as 702 instead of 0; 703 starts again at 1,
      // which is "A".
      const int32_t k = (value - 1) % kLetterLabels + 1;
      const char16_t base = mode == 4 ? u'A' : u'a';
      // For 28, 27 / 26 = 1 gives the first letter A and 27 % 26 = 1 the second letter B; 702
      // gives "ZZ".
      if (k > 26) text += static_cast<char16_t>(base + (k - 1) / 26 - 1);
      text += static_cast<char16_t>(base + (k - 1) % 26);
      break;
    }
    case 23:
      text = u"0" + IntToStr(value);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------- fitting

float ScaleToFit(int32_t& width, int32_t& height, int32_t maxWidth, int32_t maxHeight) {
  if (width <= 0 || height <= 0) return 1.0f;
  // A side without a limit gets the factor 1, so the size can then still shrink but is not
  // enlarged.
  if (maxWidth <= 0) maxWidth = width;
  if (maxHeight <= 0) maxHeight = height;
  const float fx = static_cast<float>(static_cast<double>(width) / maxWidth);
  const float fy = static_cast<float>(static_cast<double>(height) / maxHeight);
  // The larger ratio decides, so that the other side fits too: 400 x 300 in 200 x 200 has ratios 2
  // and 1.5 and becomes 200 x 150.
  const float f = fx > fy ? fx : fy;
  auto scaled = [f](int32_t side) {
    const double v = static_cast<double>(side) / static_cast<double>(f);
    // Must come before Round, whose result has to fit an integer. Float rounding of the factor can
    // lead here: 1 x 1 in a box of 2147483647 each way gives 2147483648.
    if (!(std::fabs(v) < 2147483647.5)) throw ERangeError("Range check error");
    const int64_t r = Round(v);
    if (r > std::numeric_limits<int32_t>::max()) throw ERangeError("Range check error");
    return static_cast<int32_t>(r);
  };
  // Both sides are worked out before either is stored, so an exception leaves width and height as
  // they were.
  const int32_t newWidth = scaled(width);
  const int32_t newHeight = scaled(height);
  width = newWidth;
  height = newHeight;
  return f;
}

// ---------------------------------------------------------- comma lists

void SplitCommaText(TStrings& list, std::u16string_view text) {
  list.BeginUpdate();
  list.Clear();
  size_t start = 0;
  // A start equal to the size is allowed: an empty text or one ending in a comma takes one more
  // round that adds nothing.
  while (start <= text.size()) {
    size_t comma = text.find(u',', start);
    if (comma == std::u16string_view::npos) comma = text.size();
    // Skips empty items but does not trim blanks: "a,, b" gives "a" and " b".
    if (comma > start) list.Add(UnicodeString(text.substr(start, comma - start)));
    start = comma + 1;
  }
  list.EndUpdate();
}

// ------------------------------------------------ localization registry

namespace {
// A null entry is a free slot. Entries are not moved up when one is removed.
TZqLocalizationCallback gLocalizationSlots[ZqLocalizationSlots] = {};
}  // namespace

TZqLocalizationCallback RegisterLocalizationCallback(TZqLocalizationCallback routine, bool add) {
  // Clearing first keeps a routine from being stored twice, so it runs once per round however
  // often it is registered.
  for (TZqLocalizationCallback& slot : gLocalizationSlots) {
    if (slot == routine) slot = nullptr;
  }
  if (add && routine != nullptr) {
    // Freed slots are reused, so call order can differ from the order of registration: after A, B,
    // C, removing A and adding D gives D, B, C.
    for (TZqLocalizationCallback& slot : gLocalizationSlots) {
      if (slot == nullptr) {
        slot = routine;
        break;
      }
    }
  }
  return routine;
}

void CallLocalizationCallbacks() {
  // Each slot is read only when its turn comes, so a routine that removes a later one keeps it
  // from being called in this round.
  for (TZqLocalizationCallback slot : gLocalizationSlots) {
    if (slot != nullptr) slot();
  }
}
