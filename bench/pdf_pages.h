// Writes a PDF document of `pages` letter-size pages, each the same
// recorded metafile played into its own compressed content stream, as many
// times as the benchmark asks; reports pages, pages per second and bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "pdf/ZqPDFDev.h"

inline void WritePdfPages(benchmark::State& state, const std::vector<uint8_t>& emf, int pages) {
  int64_t bytes = 0;
  for (auto _ : state) {
    TZqPDFDevice d;
    d.FCompressStreamMethod = zqCompressFlate;
    d.BeginDoc(816, 1056, 96, 0);
    for (int i = 0; i < pages; ++i) {
      d.StartPage(816, 1056, 96, 96, 0);
      d.PlayMetafile(emf.data(), static_cast<int32_t>(emf.size()), 0, 0, 816, 1056, 0, 0);
      d.EndPage();
    }
    d.EndDoc();
    bytes = d.GetSize();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(bytes);
}
