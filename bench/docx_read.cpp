// Reading a generated 300-page DOCX package through the document's loading:
// per page a heading with its style, paragraphs of mixed runs, a three-item
// list of two levels and a table of four rows and three cells. The goal is
// under 100 ms for the whole package. The package is also written to
// $TMPDIR/zq_docx_read_300.docx so other programs can be timed on it.
// The second benchmark reads a large document: the 12 MB text-heavy RTF
// of the RTF benchmarks as the DOCX writer saves it (goal: at most 0.5 s).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "docx_document.h"
#include "load_benchmark.h"
#include "rtf_text_document.h"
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

// The 12 MB RTF document loaded and saved as DOCX by this program.
std::string LargePackage(int64_t& rtfBytes) {
  const std::string rtf = MakeTextRTF(12u << 20);
  rtfBytes = static_cast<int64_t>(rtf.size());
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TMemoryStream in;
  in.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  in.SetPosition(0);
  TMemoryStream out;
  if (!doc.LoadFromStream(in, u"RTF", false) || !doc.SaveToStream(out, u"DOCX")) return {};
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

void BM_DocxRead12MBDocument(benchmark::State& state) {
  int64_t rtfBytes = 0;
  const std::string package = LargePackage(rtfBytes);
  if (package.empty()) {
    state.SkipWithError("the document did not convert");
    return;
  }
  const int64_t paragraphs = RunLoadBenchmark(state, package, u"DOCX", "zq_docx_read_12mb.docx");
  state.counters["rtf_MB"] = static_cast<double>(rtfBytes) / (1 << 20);
  state.counters["package_MB"] = static_cast<double>(package.size()) / (1 << 20);
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
}
BENCHMARK(BM_DocxRead12MBDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
