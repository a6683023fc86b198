// A font file read by the PDF writer's TrueType table reader. Whatever the
// bytes, the reader stays inside them, its per-glyph arrays match the
// glyph count and every code maps to a glyph below that count (or 0).
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "pdf/ZqPDFDevTrueType.h"

ZQ_FUZZ_TARGET(pdf_truetype) {
  const TZQ_TTF_CMAP r(data, static_cast<int64_t>(size));
  const auto n = static_cast<size_t>(r.NumGlyphs);
  ZQ_FUZZ_CHECK(r.GlyphUsed.size() == n && r.GlyphIndex.size() == n && r.GlyphWidth.size() == n &&
                r.GlyphExtra.size() == n);
  ZQ_FUZZ_CHECK(r.SegCount == 0 || static_cast<size_t>(r.SegCount) == r.EndCount.size());
  ZQ_FUZZ_CHECK(r.glyphIdArray.size() <= n);
  // The 8-bit codes, the segment bounds and the last codes of the plane.
  auto check = [&](int32_t code) {
    const uint16_t g = r.CharToIndex(code);
    ZQ_FUZZ_CHECK(g == 0 || g < r.NumGlyphs);
  };
  for (int32_t c = -1; c < 0x180; ++c) check(c);
  for (size_t i = 0; i < r.StartCount.size() && i < 512; ++i) {
    check(r.StartCount[i]);
    check(r.EndCount[i]);
    check((r.StartCount[i] + r.EndCount[i]) / 2);
  }
  for (int32_t c = 0xFFF0; c <= 0x10000; ++c) check(c);
  return 0;
}
