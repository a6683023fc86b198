#include "source/formats/text/ZqTextFormatSupport.h"

namespace {

// The bytes a UTF-8 sequence with this lead byte takes; 0 for a byte that
// cannot begin one.
int Utf8SequenceLength(uint8_t b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

}  // namespace

size_t ZqDecodeUtf8Text(std::string_view Bytes, bool MoreMayFollow, TZqTextStops Stops,
                        char16_t* Out, size_t& Units) {
  const auto* s = reinterpret_cast<const uint8_t*>(Bytes.data());
  const size_t n = Bytes.size();
  char16_t* out = Out;
  size_t i = 0;
  while (i < n) {
    const size_t ascii = ZqWidenSevenBit(s + i, n - i, Stops, out);
    i += ascii;
    out += ascii;
    if (i == n) break;
    const uint8_t b = s[i];
    if (b < 0x80) break;  // code 0 or a stop
    const size_t len = static_cast<size_t>(Utf8SequenceLength(b));
    if (MoreMayFollow && len > 1 && i + len > n) {
      // A sequence cut short by the end of the bytes waits for the rest.
      bool continuations = true;
      for (size_t k = i + 1; k < n; ++k) continuations = continuations && (s[k] & 0xC0) == 0x80;
      if (continuations) break;
    }
    // Invalid, cut short, overlong or a surrogate's code: one replacement
    // character for the lead byte, and the bytes after it are looked at
    // again on their own.
    char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 1 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        ok = false;
      } else {
        cp = (cp << 6) | (s[i + k] & 0x3F);
      }
    }
    const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (ok && (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      *out++ = u'\uFFFD';
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(cp);
    }
    i += len;
  }
  Units = static_cast<size_t>(out - Out);
  return i;
}

size_t ZqUtf8SequenceLength(uint8_t Lead) { return static_cast<size_t>(Utf8SequenceLength(Lead)); }
