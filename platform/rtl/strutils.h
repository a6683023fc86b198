// Text helpers of the run-time layer: case, comparison, trimming and the
// conversions between numbers and text. Numbers always use '.' as the
// decimal separator.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/rtl/types.h"

// Case mapping of one UTF-16 unit (simple mapping; a unit without a
// one-unit mapping keeps itself) and of whole strings.
char16_t WideUpperChar(char16_t c);
char16_t WideLowerChar(char16_t c);
UnicodeString WideUpperCase(std::u16string_view s);
UnicodeString WideLowerCase(std::u16string_view s);
// In place over a buffer of units; answers the number of units processed.
uint32_t CharUpperBuffW(char16_t* text, uint32_t length);
uint32_t CharLowerBuffW(char16_t* text, uint32_t length);
// ASCII-only forms: only A-Z and a-z change.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
UnicodeString UpperCase(std::u16string_view s);
UnicodeString LowerCase(std::u16string_view s);
// 8-bit text in the process code page, mapped through Unicode. A character
// whose other case the page lacks stays as it is.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Comparisons answer <0, 0 or >0.
int CompareStr(std::u16string_view a, std::u16string_view b);   // ordinal
int CompareText(std::u16string_view a, std::u16string_view b);  // ASCII case ignored
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::u16string_view a, std::u16string_view b);
bool SameText(std::string_view a, std::string_view b);
int WideCompareText(std::u16string_view a, std::u16string_view b);  // collation, case ignored
int WideCompareStr(std::u16string_view a, std::u16string_view b);   // collation
int AnsiCompareText(std::string_view a, std::string_view b);        // collation, case ignored

// Trimming removes spaces and control characters (code <= 32).
UnicodeString Trim(std::u16string_view s);
UnicodeString TrimLeft(std::u16string_view s);
UnicodeString TrimRight(std::u16string_view s);
std::string Trim(std::string_view s);

// 1-based position of sub in s, 0 when absent.
int Pos(std::u16string_view sub, std::u16string_view s);
UnicodeString StringReplaceAll(std::u16string_view s, std::u16string_view from,
                               std::u16string_view to, bool ignoreCase = false);

// Numbers and text. The parsers accept surrounding blanks, a sign, and '$',
// 'x' or "0x" for hexadecimal; the raising forms raise EConvertError.
// Hexadecimal text covers the whole unsigned range of the result type and
// wraps into it ("$FFFFFFFF" is -1), as colour values need.
UnicodeString IntToStr(int64_t value);
// Upper-case digits, at least `digits` of them.
UnicodeString IntToHex(uint64_t value, int digits);
int32_t StrToInt(std::u16string_view s);
int32_t StrToIntDef(std::u16string_view s, int32_t def);
bool TryStrToInt(std::u16string_view s, int32_t& value);
int64_t StrToInt64Def(std::u16string_view s, int64_t def);
// Shortest text that reads back as the same value, with up to 15
// significant digits ("1.5", "0.1", "1E20").
UnicodeString FloatToStr(double value);
// Fixed-point text with the given number of decimals ("%.2f").
UnicodeString FloatToStrF(double value, int decimals);
// The value rounded to `precision` significant digits (at most 15), then:
//  ffGeneral  - as FloatToStr; `digits` is the least number of exponent digits;
//  ffExponent - "-d.dddE+ddd": precision digits, exponent of at least `digits`
//               digits (0 to 4) with its sign;
//  ffFixed    - exactly `digits` decimals (0 to 18), or the ffGeneral form
//               when the integer part has more than `precision` digits.
// Digits are rounded half away from zero. NaN and infinities give "NAN",
// "INF" and "-INF".
enum TFloatFormat { ffGeneral, ffExponent, ffFixed };
UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
double StrToFloat(std::u16string_view s);
double StrToFloatDef(std::u16string_view s, double def);
bool TryStrToFloat(std::u16string_view s, double& value);

// printf-like formatting for the patterns the system uses: %d %u %x %X
// %s %f %g %e %c %%, with flags '-', '0', widths and precisions, '*' taking
// them from the arguments, and "%n:" choosing argument n. As in the rest of
// the system: %f has 2 decimals unless a precision is given, %g is
// FloatToStr (precision: significant digits), %e is "d.ddddE+ddd" with 15
// digits, %.nd and %.nx give at least n digits, %u and %x of a negative
// 32-bit argument show its 32-bit two's complement, and %c takes a code unit
// or the first unit of a text. A missing argument, a text for a number, a
// floating-point value for an integer, or a broken pattern raise
// EConvertError.
class FormatArg {
public:
  FormatArg(int v) : FKind(kInt), FInt(v) {}
  FormatArg(long v) : FKind(kInt), FInt(v), F64Bit(true) {}
  FormatArg(long long v) : FKind(kInt), FInt(v), F64Bit(true) {}
  FormatArg(unsigned v) : FKind(kInt), FInt(v) {}
  FormatArg(unsigned long v) : FKind(kInt), FInt(static_cast<int64_t>(v)), F64Bit(true) {}
  FormatArg(unsigned long long v) : FKind(kInt), FInt(static_cast<int64_t>(v)), F64Bit(true) {}
  FormatArg(double v) : FKind(kFloat), FFloat(v) {}
  FormatArg(const char16_t* v) : FKind(kText), FText(v ? v : u"") {}
  FormatArg(std::u16string_view v) : FKind(kText), FText(v) {}
  FormatArg(const UnicodeString& v) : FKind(kText), FText(v) {}

  enum Kind { kInt, kFloat, kText };
  Kind FKind;
  int64_t FInt = 0;
  double FFloat = 0;
  std::u16string_view FText;
  bool F64Bit = false;  // an integer of 64 bits (else 32)
};
UnicodeString Format(std::u16string_view pattern, std::initializer_list<FormatArg> args);
