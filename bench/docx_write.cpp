// Saving the 300-page document of the DOCX reading benchmark as DOCX: the
// generated package is loaded once, then written again and again. The goal
// is under 200 ms for the whole package. The package written is also kept
// in $TMPDIR/zq_docx_write_300.docx so other programs can open it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "docx_document.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {

void BM_DocxWrite300Pages(benchmark::State& state) {
  const std::string package = docx_bench::MakePackage();
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  {
    TMemoryStream in;
    in.Write(package.data(), static_cast<int64_t>(package.size()));
    in.SetPosition(0);
    if (!doc.LoadFromStream(in, u"DOCX", false)) {
      state.SkipWithError("load failed");
      return;
    }
  }
  int64_t written = 0;
  std::string last;
  for (auto _ : state) {
    TMemoryStream out;
    if (!doc.SaveToStream(out, u"DOCX")) state.SkipWithError("save failed");
    written = out.Size();
    state.PauseTiming();
    last.assign(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
    state.ResumeTiming();
  }
  const char* tmp = std::getenv("TMPDIR");
  std::ofstream(std::string(tmp != nullptr ? tmp : "/tmp") + "/zq_docx_write_300.docx",
                std::ios::binary)
      .write(last.data(), static_cast<std::streamsize>(last.size()));
  state.counters["package_KB"] = static_cast<double>(written) / 1024.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * written);
}
BENCHMARK(BM_DocxWrite300Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
