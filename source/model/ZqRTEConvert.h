// Conversions shared by the document model and the format readers and
// writers: colours to and from text, lightening, units, charsets and code
// pages, case of one character, hexadecimal text.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/graphics/colors.h"
#include "platform/rtl/types.h"

class TMemoryStream;
class TStrings;

// The ten colour texts of the colour picker's theme row.
extern const char* const ThemeColorTexts[10];

// The platform identifier of a colour ("clRed"), else "$" and eight
// upper-case hexadecimal digits in 00BBGGRR order.
UnicodeString ColorToText(TColor color);
// "transparent" for clNone, one of the 16 colour names, else "#RRGGBB".
UnicodeString ColorToCSS(TColor color);
// Reads every colour text form the system writes or meets in input;
// texts that are none of them give defaultColor.
TColor TextToColor(std::string_view text, TColor defaultColor = clNone);
// Mixes a colour towards white: 100 percent keeps it, 0 gives white.
TColor LightenColor(TColor color, int32_t percent);

// Two hexadecimal digits to a byte; 255 when either is not a digit.
uint8_t HexPairToByte(char a, char b);
// Replaces hexadecimal text in the stream by the bytes it encodes (position
// 0 afterwards). False when decoding stopped at a character that is not a
// hexadecimal digit; a stream of fewer than two bytes stays as it is.
bool HexDecodeStream(TMemoryStream& stream);

// Centimetres and inches to twips, rounded half to even, and back.
int32_t CmToTwips(double x);
int32_t InchToTwips(double x);
double TwipsToCm(int32_t n);
double TwipsToInch(int32_t n);

// Whether a font of that family name is installed (among the screen fonts).
bool ZqFontInstalled(const UnicodeString& name);

// Font character sets and code pages.
int32_t CharsetToCodePage(int32_t charset);
// The lowest charset mapped to the code page; -1 for 0 or when none is.
int32_t CodePageToCharset(int32_t codePage);
// 8-bit text in a code page to UTF-16 (the process code page for 0 or when
// the page cannot convert it). Control codes stay as they are.
UnicodeString CodePageToWide(int32_t codePage, std::string_view text);

// One character in upper or lower case; itself when it has no mapping.
char16_t ChangeCharCase(char16_t ch, bool upper);

void SwapInt(int32_t& a, int32_t& b);

// The value part of the name=value entry at index of a string list.
UnicodeString GetValueFromIndex(const TStrings& list, int32_t index);
// The text before the first "=", or the whole text when it holds none.
UnicodeString GetNameOfText(const UnicodeString& text);
