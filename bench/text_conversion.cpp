// Code-page conversion and number formatting as the readers and writers use
// them: short runs of text, one call per run.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"

namespace {

// runLength counts UTF-16 units, not bytes. At 16 units, code page 1252 gives 16 bytes, while 932
// gives 27, as 11 of the characters are Japanese and take two bytes each.
std::string SampleBytes(uint32_t codePage, size_t runLength) {
  const UnicodeString text = codePage == 932 ? u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0 abc "
                                             : u"Caf\u00E9 cr\u00E8me \u20AC 12,50 ";
  UnicodeString run;
  while (run.size() < runLength) run += text;
  // Cutting at any unit is harmless because neither sample has surrogate pairs.
  run.resize(runLength);
  return UnicodeToCodePage(codePage, run);
}

void BM_CodePageToUnicode(benchmark::State& state) {
  const auto codePage = static_cast<uint32_t>(state.range(0));
  const std::string bytes = SampleBytes(codePage, static_cast<size_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(CodePageToUnicode(codePage, bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CodePageToUnicode)
    ->Args({1252, 16})
    ->Args({1252, 4096})
    ->Args({932, 16})
    ->Args({932, 4096});

void BM_UnicodeToCodePage(benchmark::State& state) {
  const auto codePage = static_cast<uint32_t>(state.range(0));
  // The text comes back from encoded bytes, so it holds only characters that the code page can
  // express.
  const UnicodeString text =
      CodePageToUnicode(codePage, SampleBytes(codePage, static_cast<size_t>(state.range(1))));
  for (auto _ : state) benchmark::DoNotOptimize(UnicodeToCodePage(codePage, text));
  // Counts UTF-16 units, whereas the opposite direction reports code-page bytes; the two rates are
  // not directly comparable.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UnicodeToCodePage)
    ->Args({1252, 16})
    ->Args({1252, 4096})
    ->Args({932, 16})
    ->Args({932, 4096});

void BM_FormatNumbers(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    // A braced list is evaluated left to right, so the last value sees the incremented i: the
    // first round formats 1, 7 and 0.37.
    benchmark::DoNotOptimize(Format(u"/%d %d 0 R %8.2f", {++i, 7, i * 0.37}));
  }
}
BENCHMARK(BM_FormatNumbers);

void BM_FloatToStr(benchmark::State& state) {
  double v = 0.1;
  for (auto _ : state) {
    // The value moves on each round so that the digits to format keep changing.
    v += 1.37;
    benchmark::DoNotOptimize(FloatToStr(v));
  }
}
BENCHMARK(BM_FloatToStr);

}  // namespace
