// Saving a 10 MB text-heavy document as HTML (range 1: XHTML): paragraphs
// of 60 to 100 characters in runs of bold, italic and coloured text with
// a few accented letters, every few paragraphs indented. The goal is at
// least 50 MB/s of markup written.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "write_benchmark.h"

namespace {

void BM_WriteHTML(benchmark::State& state) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  FillWriteBenchmarkDocument(doc, props, true);
  int64_t written = 0;
  for (auto _ : state) {
    TMemoryStream out;
    if (!doc.SaveToStream(out, state.range(0) != 0 ? u"XHTML" : u"HTML")) {
      state.SkipWithError("save failed");
    }
    written = out.Size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * written);
  state.counters["html_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_WriteHTML)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
