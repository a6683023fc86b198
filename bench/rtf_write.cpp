// Saving a 10 MB text-heavy document as RTF: paragraphs of 60 to 100
// characters, with (range 1) or without (range 0) runs of bold, italic and
// coloured text and a few accented letters, every few paragraphs indented.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "write_benchmark.h"

namespace {

void BM_WriteRTF(benchmark::State& state) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  FillWriteBenchmarkDocument(doc, props, state.range(0) != 0);
  int64_t written = 0;
  for (auto _ : state) {
    TMemoryStream out;
    if (!doc.SaveToStream(out, u"RTF")) state.SkipWithError("save failed");
    written = out.Size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * written);
  state.counters["rtf_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_WriteRTF)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
