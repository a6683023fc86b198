// The font writer's tables of one CID font with 20,000 used codes: a few
// hundred Latin and Cyrillic codes of differing widths and a block of CJK
// ideographs, mostly of the default width, with glyph numbers given in the
// order of a subset font's first use. Unicode mode writes the identity
// CMap, the /W array keyed by code and the CIDToGIDMap; the glyph-number
// modes write the CMap from the glyph numbers back to the codes and the
// /W array keyed by glyph. Streams are compressed as in a real document,
// or written plain to show the tables' own share.
#include <benchmark/benchmark.h>

#include <vector>

#include "pdf/ZqPDFDevCIDTables.h"

namespace {

constexpr int kCodes = 20000;

void FillFont(TZqPDFWArray& w) {
  std::vector<uint16_t> codes;
  for (uint16_t c = 0x20; c < 0x17F; ++c) codes.push_back(c);
  for (uint16_t c = 0x400; c < 0x460; ++c) codes.push_back(c);
  for (uint16_t c = 0x4E00; codes.size() < kCodes; ++c) codes.push_back(c);
  // Glyph numbers 1..n in a scrambled order of first use.
  uint32_t x = 12345;
  std::vector<uint16_t> gids(codes.size());
  for (size_t i = 0; i < gids.size(); ++i) gids[i] = static_cast<uint16_t>(i + 1);
  for (size_t i = gids.size() - 1; i > 0; --i) {
    x = x * 1103515245u + 12345u;
    std::swap(gids[i], gids[(x >> 8) % (i + 1)]);
  }
  for (size_t i = 0; i < codes.size(); ++i) {
    const uint16_t c = codes[i];
    const uint16_t width =
        c < 0x4E00 ? static_cast<uint16_t>(300 + (c * 37) % 500) : (i % 7 == 0 ? 500 : 1000);
    TFontWidthsE& page = w.Page(static_cast<uint8_t>(c >> 8));
    page.CharWidth[c & 0xFF] = width;
    page.CharId[c & 0xFF] = gids[i];
  }
  w.DefaultWidth = 1000;
}

void BM_CidTables(benchmark::State& state, bool unicode) {
  int64_t bytes = 0;
  for (auto _ : state) {
    TZqPDFDevice d;
    d.FCompressStreamMethod = state.range(0) != 0 ? zqCompressFlate : zqCompressNone;
    d.BeginDoc(612, 792, 72, 0);
    const int64_t start = d.GetSize();
    TZqPDFWArray w(&d);
    FillFont(w);
    TZqCMapString cmap(&d);
    cmap.FIsUnicode = unicode;
    cmap.WriteStart();
    cmap.WriteEnd(unicode ? nullptr : &w);
    if (unicode) {
      TZqCIDToGID map(&d);
      w.WriteIt(&map);
      map.WriteStart();
      map.WriteEnd();
    } else {
      w.WriteIt(nullptr);
    }
    bytes = d.GetSize() - start;
    benchmark::DoNotOptimize(bytes);
    d.EndDoc();
  }
  state.counters["codes"] = kCodes;
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_CidTablesUnicode(benchmark::State& state) { BM_CidTables(state, true); }
void BM_CidTablesGlyphNumbers(benchmark::State& state) { BM_CidTables(state, false); }

}  // namespace

// Argument: 1 compresses the streams, 0 writes them plain.
BENCHMARK(BM_CidTablesUnicode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CidTablesGlyphNumbers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
