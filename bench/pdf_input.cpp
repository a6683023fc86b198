// The PDF device appending 100 pages to an input file of 1,000 pages: the
// input's table and page tree read, its bytes copied in front of the new
// file, the new pages written behind it and one table listing both.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pdf/ZqPDFDev.h"

namespace {

constexpr int kInputPages = 1000;
constexpr int kNewPages = 100;

void Pages(TZqPDFDevice& d, int count) {
  for (int i = 0; i < count; ++i) {
    d.StartPage(612, 792, 72, 72, 0);
    for (int k = 0; k < 20; ++k)
      d.FillRect((k * 29 + i) % 560, (k * 37) % 740, 40, 30, static_cast<TColor>(k * 0x0A0B0C));
    d.EndPage();
  }
}

// The input, written once by the device itself.
const std::filesystem::path& InputFile() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                    ("zq_bench_input_" + std::to_string(::getpid()) + ".pdf");
    TZqPDFDevice d;
    d.FCompressStreamMethod = zqCompressFlate;
    d.BeginDoc(612, 792, 72, 0);
    Pages(d, kInputPages);
    d.EndDoc();
    auto* m = dynamic_cast<TMemoryStream*>(d.FOutStream);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(m->Memory()), static_cast<std::streamsize>(m->Size()));
    return p;
  }();
  return path;
}

void BM_PdfAppendToInput(benchmark::State& state) {
  const std::filesystem::path& input = InputFile();
  int64_t bytes = 0;
  int32_t taken = 0;
  for (auto _ : state) {
    TZqPDFDevice d;
    d.FCompressStreamMethod = zqCompressFlate;
    d.FInputFile = input.u16string();
    d.FInputFileMode = 1;
    d.BeginDoc(612, 792, 72, 0);
    taken = d.FInputFilePageCount;
    Pages(d, kNewPages);
    d.EndDoc();
    bytes = d.GetSize();
    benchmark::DoNotOptimize(bytes);
  }
  if (taken != kInputPages) state.SkipWithError("the input's pages were not taken");
  state.counters["input_bytes"] = static_cast<double>(std::filesystem::file_size(input));
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PdfAppendToInput)->Unit(benchmark::kMillisecond);

}  // namespace
