#include "source/formats/text/ZqTextFormatSupport.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/streams.h"

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The bytes a UTF-8 sequence with this lead byte takes; 0 for a byte that
// cannot begin one.
int Utf8SequenceLength(uint8_t b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The number of bytes of a word whose top bit is set, given only top bits.
size_t HighBitCount(uint64_t highBits) {
  return static_cast<size_t>(((highBits >> 7) * 0x0101010101010101ull) >> 56);
}

}  // namespace

size_t ZqDecodeUtf8Run(std::string_view bytes, bool MoreMayFollow, std::u16string& Out) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size();
  if (MoreMayFollow) {
    // A sequence cut short by the end of the bytes waits for the rest.
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
      const uint8_t b = s[n - back];
      if ((b & 0xC0) == 0x80) continue;
      if (static_cast<size_t>(Utf8SequenceLength(b)) > back) n -= back;
      break;
    }
  }
  Out.resize(n);
  char16_t* out = Out.data();
  size_t i = 0;
  while (i < n) {
    // Eight 7-bit bytes at a time.
    if (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & kHighBits) == 0) {
        for (int k = 0; k < 8; ++k) *out++ = s[i + k];
        i += 8;
        continue;
      }
    }
    const uint8_t b = s[i];
    if (b < 0x80) {
      *out++ = b;
      ++i;
      continue;
    }
    // Invalid, cut short, overlong or a surrogate's code: one replacement
    // character for the lead byte, and the bytes after it are looked at
    // again on their own.
    const size_t len = static_cast<size_t>(Utf8SequenceLength(b));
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
  Out.resize(static_cast<size_t>(out - Out.data()));
  return n;
}

size_t ZqTextRunLength(std::string_view Bytes, bool Backslash) {
  // Sixteen bytes compared at once (the compiler's vector types).
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  const char* p = Bytes.data();
  const size_t n = Bytes.size();
  const uint8_t fourth = Backslash ? 92 : 13;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Bytes16 v;
    std::memcpy(&v, p + i, 16);
    const auto hit = (v == 13) | (v == 10) | (v == 12) | (v == fourth);
    uint64_t half[2];
    std::memcpy(half, &hit, 16);
    if ((half[0] | half[1]) != 0) break;
  }
  while (i < n && !ZqIsTextControl(static_cast<uint8_t>(p[i]), Backslash)) ++i;
  return i;
}

size_t ZqUtf8SequenceLength(uint8_t Lead) { return static_cast<size_t>(Utf8SequenceLength(Lead)); }

int32_t ZqLineLengthAhead(const TZqCustomTextReader& Reader, bool Wide, bool HighFirst,
                          bool Utf8) {
  const uint8_t* p = nullptr;
  size_t count = 0;
  if (Reader.FMemoryStreamP != nullptr) {
    p = Reader.FMemoryStreamP + Reader.FMemoryStreamPos;
    count = static_cast<size_t>(Reader.FMemoryStreamLen - Reader.FMemoryStreamPos);
  } else if (Reader.ReadBufferPos < Reader.ReadBufferLen) {
    p = Reader.ReadBuffer.get() + Reader.ReadBufferPos;
    count = static_cast<size_t>(Reader.ReadBufferLen - Reader.ReadBufferPos);
  }
  // The line feed of a CR LF pair still waits at the start.
  size_t n = 0;
  if (Wide) {
    if (count >= 2 && (HighFirst ? p[1] : p[0]) == 10 && (HighFirst ? p[0] : p[1]) == 0) {
      p += 2;
      count -= 2;
    }
    for (; n + 1 < count; n += 2) {
      const int unit = HighFirst ? (p[n] << 8) | p[n + 1] : p[n] | (p[n + 1] << 8);
      if (unit == 13 || unit == 10 || unit == 12) break;
    }
    n /= 2;
  } else {
    if (count > 0 && p[0] == 10) {
      ++p;
      --count;
    }
    n = ZqTextRunLength({reinterpret_cast<const char*>(p), count}, false);
    if (Utf8) {
      // A unit for every byte but continuation bytes, two for a character
      // beyond the 16-bit range.
      size_t units = 0;
      size_t i = 0;
      // Eight bytes at a time: a byte is a continuation byte when its top
      // bits are 10, and begins a pair of units when it is F0 or above.
      for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        const uint64_t continuation = word & ~(word << 1) & kHighBits;
        const uint64_t four = word & (word << 1) & (word << 2) & (word << 3) & kHighBits;
        units += 8 - HighBitCount(continuation) + HighBitCount(four);
      }
      for (; i < n; ++i) {
        units += static_cast<size_t>((p[i] & 0xC0) != 0x80) + static_cast<size_t>(p[i] >= 0xF0);
      }
      n = units;
    }
  }
  return static_cast<int32_t>(std::min<size_t>(n, 1u << 20));
}
