// Reading a generated 300-page DOCX package through the document's loading:
// per page a heading with its style, paragraphs of mixed runs, a three-item
// list of two levels and a table of four rows and three cells. The goal is
// under 100 ms for the whole package. The package is also written to
// $TMPDIR/zq_docx_read_300.docx so other programs can be timed on it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "docx_document.h"
#include "load_benchmark.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {

using docx_bench::MakePackage;

void BM_DocxRead300Pages(benchmark::State& state) {
  const std::string package = MakePackage();
  const int64_t paragraphs = RunLoadBenchmark(state, package, u"DOCX", "zq_docx_read_300.docx");
  state.counters["package_KB"] = static_cast<double>(package.size()) / 1024.0;
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(package.size()));
}
BENCHMARK(BM_DocxRead300Pages)->Unit(benchmark::kMillisecond);

}  // namespace
