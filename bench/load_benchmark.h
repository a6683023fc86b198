// The loop the reading benchmarks share: the input is written to
// $TMPDIR/<fileName> so other programs can be timed on it, then loaded
// from memory in the given format once per iteration. The counters give
// the peak memory one load took, in MB and as a multiple of the input, and
// the first load's speed (peak_memory.h).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/rtl/streams.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "model_census.h"
#include "peak_memory.h"

// The number of top-level paragraphs of the last load's body.
inline int64_t RunLoadBenchmark(benchmark::State& state, const std::string& bytes,
                                const char16_t* format, const char* fileName) {
  const char* tmp = std::getenv("TMPDIR");
  std::ofstream(std::string(tmp != nullptr ? tmp : "/tmp") + "/" + fileName, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  int64_t paragraphs = 0;
  auto load = [&](TZqRTFDataCollectionBase& doc, TMemoryStream& stream) {
    if (!doc.LoadFromStream(stream, format, false)) state.SkipWithError("load failed");
  };
  {
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc(&props);
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    ColdLoad(state, static_cast<int64_t>(bytes.size()), [&] { load(doc, stream); });
    ReportCensus(state, doc);
  }
  int64_t faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      TZqRTFProps props;
      TZqRTFDataCollectionBase doc(&props);
      TMemoryStream stream;
      stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
      stream.SetPosition(0);
      const int64_t faultsBefore = PageFaults();
      state.ResumeTiming();
      load(doc, stream);
      state.PauseTiming();
      faults += PageFaults() - faultsBefore;
      paragraphs = 0;
      if (TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"")) {
        for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) ++paragraphs;
      }
    }
    state.ResumeTiming();
  }
  state.counters["faults_per_MB"] = static_cast<double>(faults) /
                                    static_cast<double>(state.iterations()) /
                                    (static_cast<double>(bytes.size()) / (1 << 20));
  return paragraphs;
}
