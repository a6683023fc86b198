/*
 * Measures runs of plain text and copies them as UTF-16, so that a reader can take a whole run
 * with one call. One routine widens 7-bit bytes, one copies 16-bit units of either byte order, and
 * one only searches for a zero unit. With SSE2 each works through full 16-byte blocks first; a
 * scalar loop with the same stop rules handles the tail, or everything without SSE2.
 */
#include "source/model/ZqTextScan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool EndsRun(uint8_t b, TZqTextStops stops) {
  if (b == 0 || b >= 0x80) return true;
  return stops != TZqTextStops::None &&
         ZqIsTextControl(b, stops == TZqTextStops::LineEndsAndBackslash);
}

bool EndsWideRun(char16_t u) { return u == 13 || u == 10 || u == 12 || u == 0; }

}  // namespace

size_t ZqWidenSevenBit(const uint8_t* p, size_t n, TZqTextStops stops, char16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i cr = _mm_set1_epi8(13);
  const __m128i lf = _mm_set1_epi8(10);
  const __m128i ff = _mm_set1_epi8(12);
  const __m128i backslash = _mm_set1_epi8(92);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // The top bit of a byte marks 0x80 and above by itself.
    __m128i end = _mm_or_si128(v, _mm_cmpeq_epi8(v, zero));
    if (stops != TZqTextStops::None) {
      end = _mm_or_si128(end,
                         _mm_or_si128(_mm_cmpeq_epi8(v, cr),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, ff))));
      if (stops == TZqTextStops::LineEndsAndBackslash)
        end = _mm_or_si128(end, _mm_cmpeq_epi8(v, backslash));
    }
    // The block is stored before its stops are examined, so units behind the answered count can be
    // overwritten. The loop condition keeps all 16 units inside out.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    const int mask = _mm_movemask_epi8(end);
    // Mask bit k belongs to byte k, so the lowest set bit is the first stop: a CR at byte 5 of the
    // second block answers 16 + 5 = 21.
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n && !EndsRun(p[i], stops); ++i) out[i] = p[i];
  return i;
}

size_t ZqCopyWideText(const uint8_t* p, size_t units, bool HighFirst, char16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i cr = _mm_set1_epi16(13);
  const __m128i lf = _mm_set1_epi16(10);
  const __m128i ff = _mm_set1_epi16(12);
  for (; i + 8 <= units; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    // The registers hold units low byte first. The bytes 00 41 load as 0x4100, and the two shifts
    // turn them into 0x0041.
    if (HighFirst) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    const __m128i end =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)),
                     _mm_or_si128(_mm_cmpeq_epi16(v, ff), _mm_cmpeq_epi16(v, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    const int mask = _mm_movemask_epi8(end);
    // Each 16-bit match sets two mask bits, hence the halving: a stop at unit 3 sets bits 6 and 7,
    // and 6 / 2 = 3.
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  const int high = HighFirst ? 0 : 1;
  for (; i < units; ++i) {
    const auto u = static_cast<char16_t>((p[2 * i + high] << 8) | p[2 * i + 1 - high]);
    if (EndsWideRun(u)) break;
    out[i] = u;
  }
  return i;
}

bool ZqHasZeroUnit(std::u16string_view text) {
  const char16_t* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i any = zero;
  for (; i + 8 <= n; i += 8) {
    __m128i v;
    // The copy through memcpy makes no demand on the alignment of the text.
    std::memcpy(&v, p + i, 16);
    any = _mm_or_si128(any, _mm_cmpeq_epi16(v, zero));
  }
  if (_mm_movemask_epi8(any) != 0) return true;
#endif
  for (; i < n; ++i) {
    if (p[i] == 0) return true;
  }
  return false;
}
