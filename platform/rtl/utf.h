// Conversions between UTF-16 and UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/types.h"

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf8Encode(std::u16string_view text);
// UTF-8 to UTF-16. Each byte of an ill-formed sequence becomes U+FFFD.
UnicodeString Utf8Decode(std::string_view text);
// Appends the UTF-8 form of one code point (up to four bytes).
void AppendUtf8CodePoint(std::string& out, char32_t cp);
// Appends the UTF-16 form of one code point (surrogate pair above U+FFFF).
void AppendCodePoint(UnicodeString& out, char32_t cp);
