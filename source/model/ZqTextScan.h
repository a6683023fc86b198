// Scanning and widening plain text sixteen bytes at a time: the readers of
// plain text take the characters between line ends in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The characters a plain-text reader handles one by one: line ends, the
// form feed, and (for 8-bit and UTF-8 text) the backslash. Text between
// them is appended in runs.
inline bool ZqIsTextControl(uint32_t c, bool backslash = true) {
  return c == 13 || c == 10 || c == 12 || (backslash && c == 92);
}

// Whether bytes start with the byte-order mark of UTF-8 or of UTF-16 in
// either byte order.
inline bool ZqStartsWithByteOrderMark(std::string_view bytes) {
  return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
         bytes.starts_with("\xFE\xFF");
}

// Which bytes end a run of 7-bit text besides code 0 and the bytes of 0x80
// and above.
enum class TZqTextStops {
  None,                  // nothing else
  LineEnds,              // CR, LF and form feed
  LineEndsAndBackslash,  // those and the backslash
};

// Widens the 7-bit bytes at the start of p[0, n) into out (room for n
// units) up to the first byte that ends a run (code 0, 0x80 and above, or
// one of the stops); answers their number. Units behind that number may be
// overwritten.
size_t ZqWidenSevenBit(const uint8_t* p, size_t n, TZqTextStops stops, char16_t* out);

// The UTF-16 units at the start of p[0, 2 * units), low byte first unless
// HighFirst, up to the first CR, LF, form feed or code 0, copied to out
// (room for units); answers their number.
size_t ZqCopyWideText(const uint8_t* p, size_t units, bool HighFirst, char16_t* out);

// True when the text holds a unit of code 0.
bool ZqHasZeroUnit(std::u16string_view text);
