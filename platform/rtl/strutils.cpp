/*
 * Maps case, compares, trims, searches and replaces text, and converts integers and floating-point
 * numbers to and from text. Unicode case and collation come from ICU, while UpperCase, LowerCase,
 * CompareText and SameText treat ASCII letters alone. Floating-point output is built as narrow
 * ASCII and widened at the end: ToDecimal rounds the value once, then FixedText or ExponentText
 * lays the digits out. Format walks its pattern with a short-lived formatter that uses the same
 * number helpers. Bad input makes StrToInt, StrToFloat and Format raise EConvertError, whereas the
 * Try and Def functions answer false or the default.
 */
#include "platform/rtl/strutils.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

// ---------------------------------------------------------------------------
// Case

namespace {

using TCaseMap = UChar32 (*)(UChar32);

// Used where the length must not change: half of a surrogate pair cannot be mapped alone, and a
// mapping above 0xFFFF would need two units, so both keep the unit as it is.
char16_t MapUnit(char16_t c, TCaseMap map) {
  if (U16_IS_SURROGATE(c)) return c;
  const UChar32 mapped = map(c);
  return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

// Simple mapping per code point; a character whose mapping would take a
// different number of units keeps itself, so positions stay valid.
UnicodeString MapString(std::u16string_view s, TCaseMap map) {
  UnicodeString out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    UChar32 cp;
    const size_t start = i;
    U16_NEXT(s.data(), i, s.size(), cp);
    const UChar32 mapped = map(cp);
    // U16_NEXT answers an unpaired surrogate as itself. The surrogate test sends it to the raw
    // copy, so broken text passes through unchanged.
    if (U16_LENGTH(mapped) == static_cast<int>(i - start) && !U_IS_SURROGATE(mapped)) {
      AppendCodePoint(out, static_cast<char32_t>(mapped));
    } else {
      out.append(s.substr(start, i - start));
    }
  }
  return out;
}

template <typename Char>
Char AsciiUpper(Char c) {
  return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}
template <typename Char>
Char AsciiLower(Char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char>
std::basic_string<Char> MapAscii(std::basic_string_view<Char> s, Char (*map)(Char)) {
  std::basic_string<Char> out(s);
  for (Char& c : out) c = map(c);
  return out;
}

uint32_t MapBuffer(char16_t* text, uint32_t length, TCaseMap map) {
  if (!text) return 0;
  for (uint32_t i = 0; i < length; ++i) text[i] = MapUnit(text[i], map);
  return length;
}

// Length of the character starting at s[i] in the process code page.
size_t AnsiCharLength(uint32_t codePage, std::string_view s, size_t i) {
  // UTF-8 takes the length from the lead byte alone: 0xC3 gives 2, 0xE2 gives 3, a stray
  // continuation byte 1. The cap at the rest of the text keeps a cut-off sequence inside s. With i
  // inside the text the answer is at least 1, so the loop in MapAnsi moves on each time.
  const auto b = static_cast<uint8_t>(s[i]);
  size_t length = 1;
  if (codePage == CP_UTF8) {
    length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  } else if (IsDBCSLeadByteEx(codePage, b)) {
    length = 2;
  }
  return std::min(length, s.size() - i);
}

std::string MapAnsi(std::string_view s, TCaseMap map) {
  const uint32_t codePage = GetACP();
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t length = AnsiCharLength(codePage, s, i);
    const std::string_view chunk = s.substr(i, length);
    i += length;
    if (length == 1 && static_cast<uint8_t>(chunk[0]) < 0x80) {
      out += static_cast<char>(map(static_cast<uint8_t>(chunk[0])));
      continue;
    }
    const UnicodeString wide = CodePageToUnicode(codePage, chunk);
    bool usedDefault = false;
    // Only a character that reads back unchanged is one; anything else
    // (an undefined or broken sequence) stays as it is.
    if (UnicodeToCodePage(codePage, wide, &usedDefault) != chunk || usedDefault) {
      out.append(chunk);
      continue;
    }
    // When the mapped character does not exist in the code page, the original bytes stay instead
    // of a replacement character.
    const std::string mapped = UnicodeToCodePage(codePage, MapString(wide, map), &usedDefault);
    out.append(usedDefault ? chunk : std::string_view(mapped));
  }
  return out;
}

}  // namespace

char16_t WideUpperChar(char16_t c) { return MapUnit(c, u_toupper); }
char16_t WideLowerChar(char16_t c) { return MapUnit(c, u_tolower); }
// Plain ASCII maps to ASCII alone: such text needs no look-up per character.
template <char16_t From, char16_t To>
bool MapAsciiOnly(std::u16string_view s, UnicodeString& out) {
  for (const char16_t c : s) {
    if (c >= 0x80) return false;
  }
  out.assign(s);
  for (char16_t& c : out) {
    // ASCII upper and lower case differ in the 0x20 bit alone: a is 0x61, A is 0x41. The range
    // test makes the flip go one way.
    if (c >= From && c <= To) c = static_cast<char16_t>(c ^ 0x20);
  }
  return true;
}

// One character maps to one character: ß stays ß here, where a full mapping would give SS.
UnicodeString WideUpperCase(std::u16string_view s) {
  UnicodeString out;
  if (MapAsciiOnly<u'a', u'z'>(s, out)) return out;
  return MapString(s, u_toupper);
}
UnicodeString WideLowerCase(std::u16string_view s) {
  UnicodeString out;
  if (MapAsciiOnly<u'A', u'Z'>(s, out)) return out;
  return MapString(s, u_tolower);
}
uint32_t CharUpperBuffW(char16_t* text, uint32_t length) {
  return MapBuffer(text, length, u_toupper);
}
uint32_t CharLowerBuffW(char16_t* text, uint32_t length) {
  return MapBuffer(text, length, u_tolower);
}

std::string UpperCase(std::string_view s) { return MapAscii<char>(s, AsciiUpper<char>); }
std::string LowerCase(std::string_view s) { return MapAscii<char>(s, AsciiLower<char>); }
UnicodeString UpperCase(std::u16string_view s) {
  return MapAscii<char16_t>(s, AsciiUpper<char16_t>);
}
UnicodeString LowerCase(std::u16string_view s) {
  return MapAscii<char16_t>(s, AsciiLower<char16_t>);
}
std::string AnsiUpperCase(std::string_view s) { return MapAnsi(s, u_toupper); }
std::string AnsiLowerCase(std::string_view s) { return MapAnsi(s, u_tolower); }

// ---------------------------------------------------------------------------
// Comparison

namespace {

// The first differing unit decides, and only the sign of the answer counts. When one text starts
// the other, the shorter comes first: ab before abc.
template <typename Char, typename Map>
int CompareUnits(std::basic_string_view<Char> a, std::basic_string_view<Char> b, Map map) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compare as unsigned code values, so bytes above 0x7F sort last.
    using Unsigned = std::make_unsigned_t<Char>;
    const int ca = static_cast<Unsigned>(map(a[i]));
    const int cb = static_cast<Unsigned>(map(b[i]));
    if (ca != cb) return ca - cb;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

struct TCollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using TCollator = std::unique_ptr<UCollator, TCollatorCloser>;

// Collators for the neutral locale, so that sorting is the same on every
// machine. Comparing with a collator that is not changed afterwards is
// safe from any thread.
TCollator OpenCollator(UCollationStrength strength) {
  UErrorCode error = U_ZERO_ERROR;
  TCollator collator(ucol_open("", &error));
  if (U_FAILURE(error)) throw Exception("Text collation is not available");
  ucol_setStrength(collator.get(), strength);
  return collator;
}

// Secondary strength ignores case but not accents, so a and A are equal while resume and résumé
// differ.
int Collate(UCollationStrength strength, std::u16string_view a, std::u16string_view b) {
  // Both collators are opened on the first call, whichever strength it asks for. The language
  // opens them once even when threads arrive together, and tries again on the next call if opening
  // threw.
  static const TCollator caseSensitive = OpenCollator(UCOL_TERTIARY);
  static const TCollator caseInsensitive = OpenCollator(UCOL_SECONDARY);
  const UCollator* collator =
      strength == UCOL_TERTIARY ? caseSensitive.get() : caseInsensitive.get();
  return ucol_strcoll(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                      static_cast<int32_t>(b.size()));
}

}  // namespace

int CompareStr(std::u16string_view a, std::u16string_view b) {
  return CompareUnits(a, b, [](char16_t c) { return c; });
}
int CompareText(std::u16string_view a, std::u16string_view b) {
  return CompareUnits(a, b, AsciiUpper<char16_t>);
}
int CompareText(std::string_view a, std::string_view b) {
  return CompareUnits(a, b, AsciiUpper<char>);
}
bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

int WideCompareText(std::u16string_view a, std::u16string_view b) {
  return Collate(UCOL_SECONDARY, a, b);
}
int WideCompareStr(std::u16string_view a, std::u16string_view b) {
  // Texts that collate alike but differ still get an order of their own.
  const int result = Collate(UCOL_TERTIARY, a, b);
  return result != 0 ? result : CompareStr(a, b);
}
int AnsiCompareText(std::string_view a, std::string_view b) {
  return WideCompareText(CodePageToUnicode(CP_ACP, a), CodePageToUnicode(CP_ACP, b));
}

// ---------------------------------------------------------------------------
// Trimming, searching, replacing

namespace {

template <typename Char>
bool IsBlank(Char c) {
  // Without the unsigned cast, bytes above 0x7F would be negative where char is signed, count as
  // blanks and be trimmed off.
  return static_cast<std::make_unsigned_t<Char>>(c) <= 32;
}

// Answers a view into s, so the caller must keep that text alive. The right-hand loop stops at
// first, so an all-blank text gives an empty view instead of crossing over.
template <typename Char>
std::basic_string_view<Char> TrimView(std::basic_string_view<Char> s, bool left, bool right) {
  size_t first = 0;
  size_t last = s.size();
  if (left)
    while (first < last && IsBlank(s[first])) ++first;
  if (right)
    while (last > first && IsBlank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

}  // namespace

UnicodeString Trim(std::u16string_view s) { return UnicodeString(TrimView(s, true, true)); }
UnicodeString TrimLeft(std::u16string_view s) { return UnicodeString(TrimView(s, true, false)); }
UnicodeString TrimRight(std::u16string_view s) { return UnicodeString(TrimView(s, false, true)); }
std::string Trim(std::string_view s) { return std::string(TrimView(s, true, true)); }

// Positions count from 1 so that 0 can mean not found: lo in hello is 4. An empty sub is answered
// with 0 too.
int Pos(std::u16string_view sub, std::u16string_view s) {
  if (sub.empty()) return 0;
  const size_t at = s.find(sub);
  return at == std::u16string_view::npos ? 0 : static_cast<int>(at + 1);
}

UnicodeString StringReplaceAll(std::u16string_view s, std::u16string_view from,
                               std::u16string_view to, bool ignoreCase) {
  // An empty from would match at every position with start never moving on, so the loop below
  // would not end.
  if (from.empty()) return UnicodeString(s);
  // Per-unit case mapping keeps lengths, so positions in the mapped copies
  // are positions in the originals.
  UnicodeString foldedText;
  UnicodeString foldedFrom;
  std::u16string_view text = s;
  std::u16string_view find = from;
  // Searches the upper-cased copies but takes the output from s, so the parts between matches keep
  // their case.
  if (ignoreCase) {
    foldedText = s;
    foldedFrom = from;
    CharUpperBuffW(foldedText.data(), static_cast<uint32_t>(foldedText.size()));
    CharUpperBuffW(foldedFrom.data(), static_cast<uint32_t>(foldedFrom.size()));
    text = foldedText;
    find = foldedFrom;
  }
  UnicodeString out;
  size_t start = 0;
  for (size_t at = text.find(find); at != std::u16string_view::npos; at = text.find(find, start)) {
    out.append(s.substr(start, at - start));
    out.append(to);
    // Continues behind the match in the source, so inserted text is never searched: replacing aa
    // by a in aaa gives aa.
    start = at + find.size();
  }
  out.append(s.substr(start));
  return out;
}

// ---------------------------------------------------------------------------
// Integers

namespace {

UnicodeString Widen(std::string_view ascii) { return UnicodeString(ascii.begin(), ascii.end()); }

// Reads [blanks] [sign] ['$' | 'x' | "0x"] digits [blanks]. Decimal values
// must fit the signed type of `bits` bits; hexadecimal ones its unsigned
// range, then wrap into the signed one.
bool ParseInteger(std::u16string_view s, int bits, int64_t& value) {
  // Example with 32 bits: $FFFFFFFF fits the unsigned limit and wraps to -1, while 4294967295 in
  // decimal is above 2147483647 and fails. value is written only on success.
  s = TrimView(s, true, true);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  unsigned base = 10;
  if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i == s.size()) return false;
  const uint64_t unsignedMax = bits == 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
  // The negative decimal range reaches one further: with 32 bits, 2147483648 is accepted behind a
  // minus sign only.
  const uint64_t limit =
      base == 16 ? unsignedMax : (uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    unsigned digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (base == 16 && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (base == 16 && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      return false;
    }
    // Tests magnitude * base + digit against the limit without computing it, so it cannot
    // overflow. With limit 2147483647 and digit 8, (limit - 8) / 10 is 214748363, so a magnitude
    // of 214748364 is refused; digit 7 gives 214748364 and lets it through.
    if (magnitude > (limit - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  if (negative) magnitude = ~magnitude + 1;
  if (bits == 32) {
    value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
  } else {
    value = static_cast<int64_t>(magnitude);
  }
  return true;
}

[[noreturn]] void RaiseNotA(std::u16string_view s, const char* what) {
  UnicodeString message = u"'";
  message.append(s);
  message.append(u"' is not a valid ");
  message.append(Widen(what));
  throw EConvertError(message);
}

}  // namespace

UnicodeString IntToStr(int64_t value) {
  char buffer[24];
  // to_chars writes no closing zero, so the end comes from result.ptr. The longest value,
  // -9223372036854775808, takes 20 of the 24 characters.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Widen(std::string_view(buffer, result.ptr - buffer));
}

// Builds the digits lowest first and reverses them, so padding appended at the end lands in front:
// 0xAB with 4 digits goes BA, BA00, 00AB. The loop body runs once even for 0, which gives one
// digit. digits is a minimum; longer values are not cut.
UnicodeString IntToHex(uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  UnicodeString out;
  do {
    out += static_cast<char16_t>(kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (digits > 0 && out.size() < static_cast<size_t>(digits)) out.append(digits - out.size(), u'0');
  std::reverse(out.begin(), out.end());
  return out;
}

bool TryStrToInt(std::u16string_view s, int32_t& value) {
  int64_t v;
  if (!ParseInteger(s, 32, v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(std::u16string_view s) {
  int32_t value;
  if (!TryStrToInt(s, value)) RaiseNotA(s, "integer value");
  return value;
}

int32_t StrToIntDef(std::u16string_view s, int32_t def) {
  int32_t value;
  return TryStrToInt(s, value) ? value : def;
}

int64_t StrToInt64Def(std::u16string_view s, int64_t def) {
  int64_t value;
  return ParseInteger(s, 64, value) ? value : def;
}

// ---------------------------------------------------------------------------
// Floating-point numbers

namespace {

constexpr int kMaxPrecision = 15;

// A finite value as 0.d1d2d3... x 10^Exponent, with no trailing zeros in
// Digits (empty for zero).
struct TDecimal {
  // 123.45 is Digits 12345 with Exponent 3, and 0.00123 is Digits 123 with Exponent -2. Zero, also
  // when reached by rounding, is never Negative, so no output shows -0.
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

// Rounds to at most `precision` significant digits and at most `decimals`
// digits after the point, halves away from zero. The rounding starts from
// the value's 17 significant digits, which identify it exactly.
TDecimal ToDecimal(double value, int precision, int decimals) {
  TDecimal d;
  d.Negative = std::signbit(value);
  if (value == 0) {
    d.Negative = false;
    return d;
  }
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.16e", std::fabs(value));
  // buffer: "d.dddddddddddddddde[+-]xx"
  std::string digits;
  digits += buffer[0];
  digits.append(buffer + 2, 16);
  // The format puts the first digit at 0, sixteen more from 2 and the e at 18, with the exponent
  // behind it. One is added because the point moves from behind the first digit to in front of it.
  d.Exponent = std::atoi(buffer + 19) + 1;
  // keep is the number of leading digits left. 123.456 with 2 decimals has Exponent 3, so 5 stay
  // and the 6 behind them rounds 12345 up to 12346.
  const int keep = std::min(precision, d.Exponent + decimals);
  // The first digit lies more than one place past the last one kept, so the value rounds to zero.
  // When keep is exactly 0 the first digit still decides: 0.006 with 2 decimals becomes 0.01.
  if (keep < 0) {
    d.Negative = false;
    return d;
  }
  if (keep < static_cast<int>(digits.size())) {
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
      // Carries through nines. When all of them roll over, a new leading 1 appears one place
      // higher: 9.99 with 1 decimal keeps 99, turns into 1 with Exponent 2 and reads 10.0.
      int i = keep - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits = "1";
        ++d.Exponent;
      }
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) d.Negative = false;
  d.Digits = std::move(digits);
  return d;
}

std::string NonFinite(double value) {
  // NaN goes first, as it fails value < 0 and would come out as INF.
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// "0.00ddd", "ddd.ddd", "ddd000" with exactly `decimals` decimals, or with
// the decimals the digits need when decimals < 0.
std::string FixedText(const TDecimal& d, int decimals) {
  std::string out;
  if (d.Negative) out += '-';
  const int count = static_cast<int>(d.Digits.size());
  if (d.Exponent <= 0 || count == 0) {
    out += '0';
  } else {
    for (int i = 0; i < d.Exponent; ++i) out += i < count ? d.Digits[i] : '0';
  }
  const int needed = std::max(0, count - d.Exponent);
  const int shown = decimals < 0 ? needed : decimals;
  if (shown > 0) {
    out += '.';
    for (int i = 0; i < shown; ++i) {
      // A negative index is a zero between the point and the first digit: Digits 5 with Exponent
      // -1 and 3 decimals looks at -1, 0 and 1, giving 0.050.
      const int index = d.Exponent + i;
      out += index >= 0 && index < count ? d.Digits[index] : '0';
    }
  }
  return out;
}

// "d.dddE+xx": mantissa digits as given (padded to `mantissaDigits` when
// that is positive), exponent of at least `exponentDigits` digits, with '+'
// only when `plusSign` is set.
std::string ExponentText(const TDecimal& d, int mantissaDigits, int exponentDigits, bool plusSign) {
  std::string out;
  if (d.Negative) out += '-';
  std::string digits = d.Digits.empty() ? "0" : d.Digits;
  if (static_cast<int>(digits.size()) < mantissaDigits)
    digits.append(mantissaDigits - digits.size(), '0');
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  // The mantissa here has a digit before the point, so the exponent is one lower than in TDecimal:
  // Digits 12345 with Exponent 3 gives 1.2345E2.
  const int exponent = d.Digits.empty() ? 0 : d.Exponent - 1;
  out += 'E';
  if (exponent < 0) {
    out += '-';
  } else if (plusSign) {
    out += '+';
  }
  std::string number = std::to_string(std::abs(exponent));
  if (static_cast<int>(number.size()) < exponentDigits)
    number.insert(0, exponentDigits - number.size(), '0');
  out += number;
  return out;
}

std::string GeneralText(double value, int precision, int exponentDigits) {
  const TDecimal d = ToDecimal(value, precision, 9999);
  if (d.Digits.empty()) return "0";
  // With precision 15, 1e14 has Exponent 15 and stays 100000000000000, while 1e15 becomes 1E15. At
  // the small end 0.0001 has Exponent -3 and stays, while 0.00001 becomes 1E-5.
  if (d.Exponent > precision || d.Exponent < -3) {
    return ExponentText(d, 0, exponentDigits, false);
  }
  return FixedText(d, -1);
}

int ClampPrecision(int precision) { return std::clamp(precision, 1, kMaxPrecision); }

std::string FloatText(double value, TFloatFormat format, int precision, int digits) {
  if (!std::isfinite(value)) return NonFinite(value);
  precision = ClampPrecision(precision);
  switch (format) {
    case ffExponent:
      return ExponentText(ToDecimal(value, precision, 9999), precision, std::clamp(digits, 0, 4),
                          true);
    case ffFixed: {
      digits = std::clamp(digits, 0, 18);
      const TDecimal d = ToDecimal(value, precision, digits);
      // More integer digits than precision would be filled up with zeros, so the general form
      // takes over: 123456 with precision 3 gives 1.23E5.
      if (d.Exponent > precision) return GeneralText(value, precision, 0);
      return FixedText(d, digits);
    }
    case ffGeneral:
    default:
      return GeneralText(value, precision, std::clamp(digits, 0, 4));
  }
}

// Fixed text that never switches to the exponent form, for "%.nf".
std::string PlainFixedText(double value, int decimals) {
  if (!std::isfinite(value)) return NonFinite(value);
  decimals = std::clamp(decimals, 0, 18);
  // Integer digits past the fifteenth come out as zeros however large the value, so 1e20 with 2
  // decimals is 100000000000000000000.00.
  return FixedText(ToDecimal(value, kMaxPrecision, decimals), decimals);
}

bool SameWord(std::u16string_view s, std::u16string_view word) {
  return s.size() == word.size() && CompareText(s, word) == 0;
}

// The power of ten of a well-formed unsigned number text ("123.4e5" gives
// 8, "0.001" gives -2), clamped to the int range.
long DecimalMagnitude(std::string_view number) {
  const size_t e = number.find('e');
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::from_chars(number.data() + e + (number[e + 1] == '+' ? 2 : 1),
                    number.data() + number.size(), exponent);
    number = number.substr(0, e);
  }
  const size_t point = std::min(number.find('.'), number.size());
  const size_t first = number.find_first_not_of("0.");
  if (first == std::string_view::npos) return LONG_MIN / 2;  // zero
  // Counts the integer digits from the first nonzero one, or minus the zeros behind the point:
  // 123.4 gives 3, while 0.001 has its point at 1 and its first nonzero digit at 4, giving -2.
  const long place =
      first < point ? static_cast<long>(point - first) : -static_cast<long>(first - point - 1);
  return std::clamp(exponent, LONG_MIN / 4, LONG_MAX / 4) + place;
}

// Reads [blanks] [sign] (digits [. digits] | . digits) [e [sign] digits]
// [blanks], or INF / NAN as FloatToStr writes them.
bool ParseFloat(std::u16string_view s, double& value) {
  s = TrimView(s, true, true);
  // Collects the number without sign or blanks for from_chars, whose decimal point does not depend
  // on the locale.
  std::string ascii;
  ascii.reserve(s.size());
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  const std::u16string_view rest = s.substr(i);
  if (SameWord(rest, u"INF")) {
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  if (SameWord(rest, u"NAN")) {
    value = std::nan("");
    return true;
  }
  auto digitsAt = [&](size_t& at) {
    const size_t start = at;
    while (at < s.size() && s[at] >= u'0' && s[at] <= u'9') ascii += static_cast<char>(s[at++]);
    return at - start;
  };
  size_t mantissaDigits = digitsAt(i);
  if (i < s.size() && s[i] == u'.') {
    ascii += '.';
    ++i;
    mantissaDigits += digitsAt(i);
  }
  // Digits on one side of the point are enough: 5. and .5 pass, a lone point does not.
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ascii += static_cast<char>(s[i++]);
    if (digitsAt(i) == 0) return false;
  }
  if (i != s.size()) return false;
  double parsed = 0;
  const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
  // This error code does not tell too large from too small, so the text is measured: 1e999 gives
  // 1000 and fails, 1e-999 gives -998 and becomes 0.
  if (result.ec == std::errc::result_out_of_range) {
    // Too large is an error; too small reads as zero.
    if (DecimalMagnitude(ascii) > 0) return false;
    parsed = 0;
  } else if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) {
    return false;
  }
  value = negative ? -parsed : parsed;
  return true;
}

}  // namespace

// Fifteen digits hide binary noise, so 0.1 + 0.2 reads 0.3, but reading the text back may give a
// slightly different value.
UnicodeString FloatToStr(double value) { return Widen(FloatText(value, ffGeneral, 15, 0)); }

UnicodeString FloatToStrF(double value, int decimals) {
  return Widen(PlainFixedText(value, decimals));
}

UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  return Widen(FloatText(value, format, precision, digits));
}

bool TryStrToFloat(std::u16string_view s, double& value) { return ParseFloat(s, value); }

double StrToFloat(std::u16string_view s) {
  double value;
  if (!ParseFloat(s, value)) RaiseNotA(s, "floating point value");
  return value;
}

double StrToFloatDef(std::u16string_view s, double def) {
  double value;
  return ParseFloat(s, value) ? value : def;
}

// ---------------------------------------------------------------------------
// Format

namespace {

// Made for a single Run, which moves the result out. FPattern and FArgs point at the caller's
// data, and the argument array lives only as long as the call to Format, so a formatter must not
// be kept.
class TFormatter {
public:
  TFormatter(std::u16string_view pattern, std::initializer_list<FormatArg> args)
      : FPattern(pattern), FArgs(args.begin()), FArgCount(args.size()) {}

  UnicodeString Run() {
    FOut.reserve(FPattern.size() + 16);
    size_t i = 0;
    while (i < FPattern.size()) {
      const size_t percent = FPattern.find(u'%', i);
      if (percent == std::u16string_view::npos) {
        FOut.append(FPattern.substr(i));
        break;
      }
      FOut.append(FPattern.substr(i, percent - i));
      i = Directive(percent + 1);
    }
    return std::move(FOut);
  }

private:
  [[noreturn]] void Fail() const {
    UnicodeString message = u"Format '";
    message.append(FPattern);
    message.append(u"' invalid or incompatible with argument");
    throw EConvertError(message);
  }

  char16_t At(size_t i) const {
    // A pattern that stops inside a directive, such as a closing % or %5, fails here; this also
    // ends the loops that scan with At.
    if (i >= FPattern.size()) Fail();
    return FPattern[i];
  }

  const FormatArg& NextArg() {
    if (FNext >= FArgCount) Fail();
    return FArgs[FNext++];
  }

  // A number in the pattern or '*' (taken from the arguments); -1 if none.
  int Number(size_t& i) {
    if (At(i) == u'*') {
      ++i;
      const FormatArg& arg = NextArg();
      if (arg.FKind != FormatArg::kInt) Fail();
      // The bounds keep the padding limited and, in the digit loop below, value * 10 inside an
      // int.
      return static_cast<int>(std::clamp<int64_t>(arg.FInt, -100000, 100000));
    }
    if (At(i) < u'0' || At(i) > u'9') return -1;
    int value = 0;
    while (At(i) >= u'0' && At(i) <= u'9') {
      value = std::min(value * 10 + (At(i) - u'0'), 100000);
      ++i;
    }
    return value;
  }

  // Reads [index:] [flags] [width] [.precision] type and answers the position behind it. Arguments
  // are taken in that order, so those for '*' come before the value.
  size_t Directive(size_t i) {
    if (At(i) == u'%') {
      FOut += u'%';
      return i + 1;
    }
    // An argument index: digits followed by ':'.
    size_t j = i;
    while (j < FPattern.size() && FPattern[j] >= u'0' && FPattern[j] <= u'9') ++j;
    // Digits may be an index or a width, so i moves only once a colon is seen. The index counts
    // from 0 and later directives go on from there: %1:s %s takes arguments 1 and 2.
    if (j > i && j < FPattern.size() && FPattern[j] == u':') {
      FNext = static_cast<size_t>(Number(i));
      ++i;
    }
    bool left = false;
    bool zero = false;
    // Takes leading zeros as a flag, so %05d means zero fill with width 5.
    for (;; ++i) {
      if (At(i) == u'-') {
        left = true;
      } else if (At(i) == u'0') {
        zero = true;
      } else {
        break;
      }
    }
    // Noted before Number moves i: a -1 from '*' and a -1 for no width look the same afterwards.
    const bool widthFromArgs = At(i) == u'*';
    int width = Number(i);
    if (width < 0) {
      left = left || widthFromArgs;  // a negative '*' width means left-aligned
      width = widthFromArgs ? -width : 0;
    }
    int precision = -1;
    if (At(i) == u'.') {
      ++i;
      // A point without a number means 0, as does a negative '*'.
      precision = std::max(Number(i), 0);
    }
    const char16_t type = At(i);
    const FormatArg& arg = NextArg();
    std::u16string_view text;
    UnicodeString buffer;
    bool numeric = true;
    switch (type) {
      case u'd':
      case u'D':
        buffer = IntegerText(arg, 10, false, precision, true);
        break;
      case u'u':
      case u'U':
        buffer = IntegerText(arg, 10, false, precision, false);
        break;
      case u'x':
        buffer = IntegerText(arg, 16, false, precision, false);
        break;
      case u'X':
        buffer = IntegerText(arg, 16, true, precision, false);
        break;
      case u'f':
      case u'F':
        buffer = Widen(PlainFixedText(FloatArg(arg), precision < 0 ? 2 : precision));
        break;
      case u'g':
      case u'G':
        buffer = Widen(FloatText(FloatArg(arg), ffGeneral, precision < 0 ? 15 : precision, 0));
        break;
      case u'e':
      case u'E':
        buffer = Widen(FloatText(FloatArg(arg), ffExponent, precision < 0 ? 15 : precision, 3));
        break;
      case u's':
      case u'S':
        if (arg.FKind != FormatArg::kText) Fail();
        text = arg.FText;
        if (precision >= 0 && text.size() > static_cast<size_t>(precision))
          text = text.substr(0, precision);
        numeric = false;
        break;
      case u'c':
      case u'C':
        if (arg.FKind == FormatArg::kInt) {
          buffer = UnicodeString(1, static_cast<char16_t>(arg.FInt));
        } else if (arg.FKind == FormatArg::kText && !arg.FText.empty()) {
          buffer = UnicodeString(1, arg.FText[0]);
        } else {
          Fail();
        }
        numeric = false;
        break;
      default:
        Fail();
    }
    if (numeric || type == u'c' || type == u'C') text = buffer;
    Pad(text, width, left, zero && numeric && !left);
    return i + 1;
  }

  double FloatArg(const FormatArg& arg) const {
    if (arg.FKind == FormatArg::kFloat) return arg.FFloat;
    if (arg.FKind == FormatArg::kInt) return static_cast<double>(arg.FInt);
    Fail();
  }

  UnicodeString IntegerText(const FormatArg& arg, int base, bool upper, int precision,
                            bool isSigned) const {
    if (arg.FKind != FormatArg::kInt) Fail();
    bool negative = false;
    uint64_t magnitude;
    if (isSigned) {
      negative = arg.FInt < 0;
      // Negated as unsigned, so the lowest 64-bit value keeps its right magnitude.
      magnitude = negative ? ~static_cast<uint64_t>(arg.FInt) + 1 : static_cast<uint64_t>(arg.FInt);
    } else {
      magnitude = static_cast<uint64_t>(arg.FInt);
      // Drops the sign extension of a 32-bit argument: -1 gives ffffffff with x, not sixteen f.
      if (!arg.F64Bit) magnitude &= 0xFFFFFFFFu;
    }
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
    std::string digits(buffer, result.ptr);
    if (upper) digits = UpperCase(digits);
    // Zeros go in before the sign, so -42 with precision 5 becomes -00042.
    if (precision > static_cast<int>(digits.size()))
      digits.insert(0, precision - digits.size(), '0');
    if (negative) digits.insert(0, 1, '-');
    return Widen(digits);
  }

  void Pad(std::u16string_view text, int width, bool left, bool zero) {
    // width is a minimum: longer text is not cut.
    const size_t fill = width > static_cast<int>(text.size()) ? width - text.size() : 0;
    if (left) {
      FOut.append(text);
      FOut.append(fill, u' ');
    } else if (zero && fill > 0) {
      // Zeros go after the sign.
      size_t sign = !text.empty() && text[0] == u'-' ? 1 : 0;
      if (!text.empty() && !(text[sign] >= u'0' && text[sign] <= u'9')) {
        FOut.append(fill, u' ');  // NAN / INF
        FOut.append(text);
        return;
      }
      FOut.append(text.substr(0, sign));
      FOut.append(fill, u'0');
      FOut.append(text.substr(sign));
    } else {
      FOut.append(fill, u' ');
      FOut.append(text);
    }
  }

  std::u16string_view FPattern;
  const FormatArg* FArgs;
  size_t FArgCount;
  size_t FNext = 0;
  UnicodeString FOut;
};

}  // namespace

UnicodeString Format(std::u16string_view pattern, std::initializer_list<FormatArg> args) {
  return TFormatter(pattern, args).Run();
}
