// Reading a generated 10 MB text-heavy RTF document through the document's
// loading: paragraphs of 300 to 700 characters with bold and italic runs,
// hex and Unicode escapes, as word processors write them. Reports the
// throughput, the first load's throughput and the peak memory the load
// adds, also as a multiple of the file's size; each document is read from
// memory and from a file on disk. A second document of 10 MB is table-heavy: rows of five
// bordered, shaded cells with their definitions before the cells, merged
// cells, and a nested table every fiftieth row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench_random.h"
#include "model_census.h"
#include "peak_memory.h"
#include "rtf_text_document.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {

constexpr size_t kRTFSize = 10u << 20;

std::string MakeRTF() { return MakeTextRTF(kRTFSize); }

std::string MakeTableRTF() {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
      "{\\colortbl;\\red0\\green0\\blue0;\\red217\\green217\\blue217;}\n";
  rtf.reserve(kRTFSize + 4096);
  TBenchRandom random(11);
  const std::string cellDef =
      "\\clvertalc\\clbrdrt\\brdrs\\brdrw10 \\clbrdrl\\brdrs\\brdrw10 \\clbrdrb\\brdrs"
      "\\brdrw10 \\clbrdrr\\brdrs\\brdrw10 \\clcbpat2\\clshdng1000\\clftsWidth3\\clwWidth1900";
  int row = 0;
  while (rtf.size() < kRTFSize) {
    if (row % 200 == 0)
      rtf += "\\pard\\plain\\f0\\fs20 Table " + std::to_string(row / 200) + "\\par\r\n";
    rtf += "\\trowd\\irow" + std::to_string(row) +
           "\\trgaph108\\trleft-108\\trrh300"
           "\\trbrdrt\\brdrs\\brdrw10 \\trbrdrb\\brdrs\\brdrw10 \\trftsWidth1"
           "\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\r\n";
    const bool merged = random.Next() % 10 == 0;
    for (int c = 0; c < 5; ++c) {
      rtf += cellDef;
      if (merged && c == 1) rtf += "\\clmgf";
      if (merged && c == 2) rtf += "\\clmrg";
      rtf += "\\cellx" + std::to_string(1900 * (c + 1) - 108) + "\r\n";
    }
    const bool nested = row % 50 == 25;
    for (int c = 0; c < 5; ++c) {
      rtf += "\\pard\\plain\\ql\\intbl\\f0\\fs20 ";
      const size_t length = 10 + random.Next() % 40;
      for (size_t i = 0; i < length; ++i) {
        const uint32_t pick = random.Next() % 40;
        rtf += pick < 6 ? ' ' : static_cast<char>('a' + pick % 26);
      }
      if (nested && c == 4) {
        rtf += "\\par\r\n";
        for (int n = 0; n < 2; ++n) {
          rtf += "\\pard\\plain\\intbl\\itap2\\f0\\fs20 inner cell\\nestcell";
        }
        rtf +=
            "{\\*\\nesttableprops\\trowd\\trgaph108\\cellx900\\cellx1800\\nestrow}"
            "{\\nonesttables\\par}\r\n\\pard\\plain\\intbl\\itap1\\f0\\fs20 ";
      }
      rtf += "\\cell\r\n";
    }
    rtf += "\\row\r\n";
    ++row;
  }
  rtf += "\\pard\\par}";
  return rtf;
}

std::string FilePath(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
}

// Reads the document into fresh documents, once per iteration, from memory
// or (fileName given) from a file on disk by the document's LoadFromFile,
// the path a user's file takes. One first load from handed-back memory
// gives the peak memory the read added (the file's bytes in memory
// included) beside the file's size, and the first load's speed; the timed
// loads run in memory the process keeps (peak_memory.h).
void ReadRTFBenchmark(benchmark::State& state, const std::string& rtf,
                      const char* fileName = nullptr) {
  TMemoryStream stream;
  UnicodeString path;
  if (fileName != nullptr) {
    std::ofstream(FilePath(fileName), std::ios::binary)
        .write(rtf.data(), static_cast<std::streamsize>(rtf.size()));
    path = Utf8Decode(FilePath(fileName));
  } else {
    stream.WriteBuffer(rtf.data(), static_cast<int64_t>(rtf.size()));
  }
  auto load = [&](TZqRTFDataCollectionBase& doc) {
    stream.SetPosition(0);
    return fileName != nullptr ? doc.LoadFromFile(path, u"RTF", false)
                               : doc.LoadFromStream(stream, u"RTF", false);
  };
  {
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc(&props);
    ColdLoad(state, static_cast<int64_t>(rtf.size()), [&] {
      if (!load(doc)) state.SkipWithError("load failed");
    });
    ReportCensus(state, doc);
  }
  int64_t faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto props = std::make_unique<TZqRTFProps>();
    auto doc = std::make_unique<TZqRTFDataCollectionBase>(props.get());
    const int64_t faultsBefore = PageFaults();
    state.ResumeTiming();
    if (!load(*doc)) state.SkipWithError("load failed");
    state.PauseTiming();
    faults += PageFaults() - faultsBefore;
    doc.reset();
    props.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(rtf.size()));
  state.counters["faults_per_MB"] = static_cast<double>(faults) /
                                    static_cast<double>(state.iterations()) /
                                    (static_cast<double>(rtf.size()) / (1 << 20));
}

void BM_ReadRTF(benchmark::State& state) { ReadRTFBenchmark(state, MakeRTF()); }
BENCHMARK(BM_ReadRTF)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ReadTableRTF(benchmark::State& state) { ReadRTFBenchmark(state, MakeTableRTF()); }
BENCHMARK(BM_ReadTableRTF)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ReadRTFFile(benchmark::State& state) {
  ReadRTFBenchmark(state, MakeRTF(), "zq_bench_text.rtf");
}
BENCHMARK(BM_ReadRTFFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ReadTableRTFFile(benchmark::State& state) {
  ReadRTFBenchmark(state, MakeTableRTF(), "zq_bench_tables.rtf");
}
BENCHMARK(BM_ReadTableRTFFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A hostile file: 100,000 groups nested in one another around one word.
void BM_ReadNestedRTF(benchmark::State& state) {
  ReadRTFBenchmark(
      state, "{\\rtf1 a" + std::string(100000, '{') + "\\b deep" + std::string(100000, '}') + "b}");
}
BENCHMARK(BM_ReadNestedRTF)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
