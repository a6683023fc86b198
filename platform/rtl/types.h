// Basic value types of the run-time layer.
#pragma once

#include <cstdint>
#include <string>

// Document text is UTF-16, one code unit per character position.
using UnicodeString = std::u16string;
using WideString = std::u16string;
// 8-bit text: bytes of a code page (UTF-8 where the caller says so).
using AnsiString = std::string;
using RawByteString = std::string;

// Colours are 0x00BBGGRR; values with the high byte 0xFF name system colours.
using TColor = int32_t;

constexpr int32_t MaxInt = 2147483647;

// Days since 1899-12-30 plus the fraction of the day.
using TDateTime = double;
