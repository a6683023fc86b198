// Interning character attribute records, as readers and the cursor do for
// every run of text, and reading and writing the style-string form that
// native files and the clipboard carry for every paragraph.
#include <benchmark/benchmark.h>

#include <vector>

#include "source/model/ZqAttrCache.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

namespace {

// The moduli make varied but repeating records: 5 gives font 5, size 1050, colour 5 and no style
// bits, and the whole pattern recurs after 1680 records.
TZqCharAttr Record(int32_t i) {
  TZqCharAttr a;
  a.Set(ZqAT_CharFont, i % 7);
  a.Set(ZqAT_CharFontSize, 800 + (i % 40) * 50);
  a.Set(ZqAT_CharColor, i % 16);
  if (i % 3 == 0) {
    a.Set(ZqAT_CharStyleMask, 1);
    a.Set(ZqAT_CharStyleON, 1);
  }
  return a;
}

// Runs of equal formatting: the last hit answers.
void BM_InternSameRecord(benchmark::State& state) {
  TZqRTFProps props;
  TZqAttrCache& cache = *props.Attributes();
  const TZqCharAttr a = Record(5);
  // Nothing fills the cache beforehand, so the first, untypical call is timed as well.
  for (auto _ : state) benchmark::DoNotOptimize(cache.GetIndex(a));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InternSameRecord);

// Alternating records in a cache of n entries: every call searches.
void BM_InternAlternating(benchmark::State& state) {
  TZqRTFProps props;
  TZqAttrCache& cache = *props.Attributes();
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<TZqCharAttr> records;
  for (int32_t i = 0; i < n; ++i) {
    records.push_back(Record(i));
    // A spacing of its own keeps each record distinct beyond the 1680 that Record can tell apart;
    // without it the larger caches would hold fewer than n entries.
    records.back().Set(ZqAT_CharSpacing, i);
    cache.GetIndex(records.back());
  }
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.GetIndex(records[k]));
    // The stride shares no factor with the sizes used, so every record is visited before one
    // repeats: with 100 records the order starts 0, 19, 38. A new size should not be a multiple of
    // 7919, which would stay on record 0.
    k = (k + 7919) % records.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InternAlternating)->Arg(100)->Arg(10000)->Arg(100000);

// Both style-string benchmarks use this content, so changing it shifts the results of both.
void FillParagraphStyle(TZqTextStyle& s) {
  s.ASetFontName(u"Courier New");
  s.ASet(ZqAT_CharFontSize, 1050);
  s.ASetColor(ZqAT_CharColor, 0x123456);
  s.ASet(ZqAT_IndentLeft, 720);
  s.ASet(ZqAT_SpaceAfter, 120);
  s.ASet(ZqAT_Alignment, 3);
  s.ASet(ZqAT_BorderFlags, 15);
  s.ASetStringProp(ZqAT_PAR_NAME, u"intro");
  s.TabstopAdd(720, tkLeft, tkNoFill, 0);
  s.TabstopAdd(4320, tkRight, tkDots, 0);
}

void BM_StyleStringWrite(benchmark::State& state) {
  TZqRTFProps props;
  TZqTextStyle store(&props);
  FillParagraphStyle(store);
  for (auto _ : state) benchmark::DoNotOptimize(store.AGetZqSS(true, true, true, false, true));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StyleStringWrite);

void BM_StyleStringRead(benchmark::State& state) {
  TZqRTFProps props;
  TZqTextStyle store(&props);
  FillParagraphStyle(store);
  // The flags match those of the write benchmark, so the text parsed here is the text written
  // there.
  const AnsiString text = store.AGetZqSS(true, true, true, false, true);
  // One target serves all passes, which keeps its construction out of the timing.
  TZqTextStyle target(&props);
  for (auto _ : state) {
    target.ASetZqSS(text, false, true, false);
    benchmark::DoNotOptimize(target._AGetZqAT_Count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StyleStringRead);

}  // namespace
