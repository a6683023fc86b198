// A font file read by the PDF writer's TrueType table reader and cut by its
// subsetter. Whatever the bytes, the reader stays inside them, its
// per-glyph arrays match the glyph count and every code maps to a glyph
// below that count (or 0); the subsetter either refuses the file or writes
// a sound one (directory, checksums, whole-file sum) that the reader takes
// again, in both numberings. A file with CFF outlines is cut by the CFF
// subsetter into a sound file whose CFF table it can cut again.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevSubset.h"
#include "pdf/ZqPDFDevTrueType.h"
#include "tests/pdf/font_subset_support.h"

namespace {

void Subset(const uint8_t* data, size_t size, const TZQ_TTF_CMAP& r, TZqSubsetNumbering numbering) {
  const auto n = static_cast<size_t>(r.NumGlyphs);
  // Every third glyph and the glyphs of a few codes, numbered in order of
  // use as the compressed CID mode does; the input's last byte varies it.
  const size_t step = size > 0 ? 2 + data[size - 1] % 5 : 3;
  std::vector<bool> used(n, false);
  std::vector<uint16_t> index(n, 0);
  uint16_t next = 0;
  auto use = [&](size_t g) {
    if (g >= n || used[g]) return;
    used[g] = true;
    index[g] = ++next;
  };
  for (char16_t c : u"Ag\u00e9\u01c4 ") use(r.CharToIndex(c));
  for (size_t g = 1; g < n && g < 4096; g += step) use(g);
  TMemoryStream out;
  bool ok = false;
  try {
    ok = ZqBuildFontSubset(data, size, numbering, used, index, out, "F");
  } catch (const EZqPDFError&) {
    ZQ_FUZZ_CHECK(numbering == TZqSubsetNumbering::Renumber);
    return;
  }
  if (!ok) {
    ZQ_FUZZ_CHECK(out.Size() == 0);
    return;
  }
  const auto* s = out.Memory();
  const auto len = static_cast<size_t>(out.Size());
  ZQ_FUZZ_CHECK(font_subset_support::FontFileProblem(s, len).empty());
  const TZQ_TTF_CMAP again(s, static_cast<int64_t>(len));
  if (numbering == TZqSubsetNumbering::Keep) {
    // The glyph count stays that of the file's (first) maxp table.
    TZqFontTable from, to;
    ZQ_FUZZ_CHECK(FindFontTable(data, size, "maxp", from) && FindFontTable(s, len, "maxp", to));
    ZQ_FUZZ_CHECK(BigEndianWord(data + from.Offset + 4) == BigEndianWord(s + to.Offset + 4));
  } else {
    ZQ_FUZZ_CHECK(ZqCanSubsetTrueType(s, len));
  }
}

}  // namespace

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
  // The 32-bit map: the bounds of its groups and the ends of Unicode.
  for (size_t i = 0; i < r.Groups.size() && i < 512; ++i) {
    check(static_cast<int32_t>(r.Groups[i].First));
    check(static_cast<int32_t>(r.Groups[i].Last));
  }
  for (int32_t c : {0x1F600, 0x10FFFF, 0x110000, 0x7FFFFFFF}) check(c);

  if (ZqCanSubsetCff(data, size)) {
    const auto n = static_cast<size_t>(r.NumGlyphs);
    std::vector<bool> used(n, false);
    for (size_t g = 0; g < n; g += 3) used[g] = true;
    TMemoryStream out;
    ZQ_FUZZ_CHECK(ZqBuildCffSubset(data, size, used, out));
    const auto* s = out.Memory();
    const auto len = static_cast<size_t>(out.Size());
    ZQ_FUZZ_CHECK(font_subset_support::FontFileProblem(s, len).empty());
    ZQ_FUZZ_CHECK(ZqCanSubsetCff(s, len));
  }

  Subset(data, size, r, TZqSubsetNumbering::Keep);
  Subset(data, size, r, TZqSubsetNumbering::Renumber);
  return 0;
}
