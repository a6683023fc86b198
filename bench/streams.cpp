// Memory streams as the writers fill them (many small writes) and string
// lists as the readers and the style code use them (text in, sorted
// look-ups, comma text).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"

namespace {

void BM_MemoryStreamSmallWrites(benchmark::State& state) {
  const auto size = static_cast<int64_t>(state.range(0));
  // Only the first 8 of these characters are written per call, "\par 123"; both sizes below are
  // multiples of 8, so the loop stops exactly on size.
  const char run[] = "\\par 12345";
  for (auto _ : state) {
    TMemoryStream stream;
    for (int64_t written = 0; written < size; written += 8) stream.WriteBuffer(run, 8);
    benchmark::DoNotOptimize(stream.Memory());
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_MemoryStreamSmallWrites)->Arg(64 << 10)->Arg(16 << 20);

// 7919 and the prime 100003 share no factor, so every i below 100003 gives a different number, in
// scattered order: 1 gives 7919, 13 gives 2944. The product stays within int for the largest count
// used here, 100000.
UnicodeString Name(int i) { return Utf8Decode("Style Name " + std::to_string(i * 7919 % 100003)); }

void BM_StringListText(benchmark::State& state) {
  TStringList source;
  for (int i = 0; i < state.range(0); ++i) source.Add(Name(i) + u"=value");
  const UnicodeString text = source.Text();
  TStringList list;
  for (auto _ : state) {
    list.SetText(text);
    benchmark::DoNotOptimize(list.Text());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringListText)->Arg(100000);

void BM_SortedAddAndFind(benchmark::State& state) {
  for (auto _ : state) {
    TStringList list;
    list.SetSorted(true);
    list.SetCaseSensitive(state.range(1) != 0);
    for (int i = 0; i < state.range(0); ++i) list.Add(Name(i));
    int32_t index = 0;
    // Each look-up hits, and building the name again is part of the measured time.
    for (int i = 0; i < state.range(0); ++i) benchmark::DoNotOptimize(list.Find(Name(i), index));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortedAddAndFind)->Args({1000, 0})->Args({1000, 1});

void BM_CommaText(benchmark::State& state) {
  TStringList list;
  // Every third entry is the same bare word, 334 of the 1000; the others contain spaces, so the
  // comma text has both kinds to handle.
  for (int i = 0; i < 1000; ++i) list.Add(i % 3 ? Name(i) : u"plain");
  TStringList back;
  for (auto _ : state) back.SetCommaText(list.CommaText());
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CommaText);

}  // namespace
