// Text helpers of the run-time layer: case, comparison, trimming and the
// conversions between numbers and text. Numbers always use '.' as the
// decimal separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/types.h"

// Case mapping of one UTF-16 unit (simple mapping; a unit without a
// one-unit mapping keeps itself) and of whole strings.
char16_t WideUpperChar(char16_t c);
char16_t WideLowerChar(char16_t c);
UnicodeString WideUpperCase(std::u16string_view s);
UnicodeString WideLowerCase(std::u16string_view s);
// ASCII-only forms: only A-Z and a-z change.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
UnicodeString UpperCase(std::u16string_view s);
UnicodeString LowerCase(std::u16string_view s);
// 8-bit text in the process code page, mapped through Unicode.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Comparisons answer <0, 0 or >0.
int CompareStr(std::u16string_view a, std::u16string_view b);    // ordinal
int CompareText(std::u16string_view a, std::u16string_view b);   // ASCII case ignored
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

// Numbers and text. The parsers accept surrounding blanks, a sign, and '$'
// or "0x" for hexadecimal; the raising forms raise EConvertError.
UnicodeString IntToStr(int64_t value);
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
double StrToFloat(std::u16string_view s);
double StrToFloatDef(std::u16string_view s, double def);
bool TryStrToFloat(std::u16string_view s, double& value);

// printf-like formatting for the patterns the system uses: %d %u %x %X
// %s %f %g %e %c %%, with flags '-', '0', widths and precisions, and '*'.
// Arguments are passed as FormatArg values.
class FormatArg {
public:
  FormatArg(int v) : FKind(kInt), FInt(v) {}
  FormatArg(long v) : FKind(kInt), FInt(v) {}
  FormatArg(long long v) : FKind(kInt), FInt(v) {}
  FormatArg(unsigned v) : FKind(kInt), FInt(v) {}
  FormatArg(unsigned long v) : FKind(kInt), FInt(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long long v) : FKind(kInt), FInt(static_cast<int64_t>(v)) {}
  FormatArg(double v) : FKind(kFloat), FFloat(v) {}
  FormatArg(const char16_t* v) : FKind(kText), FText(v) {}
  FormatArg(std::u16string_view v) : FKind(kText), FText(v) {}
  FormatArg(const UnicodeString& v) : FKind(kText), FText(v) {}

  enum Kind { kInt, kFloat, kText };
  Kind FKind;
  int64_t FInt = 0;
  double FFloat = 0;
  std::u16string_view FText;
};
UnicodeString Format(std::u16string_view pattern, std::initializer_list<FormatArg> args);
