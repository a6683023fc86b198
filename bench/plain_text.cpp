// Reading and writing 50 MB of plain text through the document's loading
// and saving: lines of 60 to 100 characters, in 8-bit, UTF-8 and UTF-16.
// Reading reports the first load's speed and peak memory beside the
// timed loads' speed (peak_memory.h).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "model_census.h"
#include "peak_memory.h"

namespace {

constexpr size_t kTextSize = 50u << 20;

// 50 MB of lines in the given encoding: 8-bit Latin text, UTF-8 with a
// few accented letters, or UTF-16 low byte first.
std::string MakeText(int encoding) {
  std::string text;
  text.reserve(kTextSize + 256);
  uint32_t seed = 1;
  size_t lineLength = 80;
  size_t column = 0;
  while (text.size() < kTextSize) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t pick = (seed >> 16) % 32;
    std::string ch;
    if (column == lineLength) {
      ch = "\r\n";
      column = 0;
      lineLength = 60 + (seed >> 8) % 41;
    } else if (pick == 0) {
      ch = " ";
    } else if (pick == 1 && encoding == 1) {
      ch = "\xC3\xA9";
    } else {
      ch = std::string(1, static_cast<char>('a' + pick % 26));
    }
    if (!ch.empty() && ch != "\r\n") ++column;
    if (encoding == 2) {
      for (const char c : ch) {
        text.push_back(c);
        text.push_back('\0');
      }
    } else {
      text += ch;
    }
  }
  return text;
}

const char16_t* FormatOf(int encoding) {
  return encoding == 0 ? u"ANSI" : encoding == 1 ? u"ANSI-utf8" : u"UNICODE";
}

void BM_ReadPlainText(benchmark::State& state) {
  const int encoding = static_cast<int>(state.range(0));
  const std::string text = MakeText(encoding);
  TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  auto load = [&](TZqRTFDataCollectionBase& doc) {
    stream.SetPosition(0);
    if (!doc.LoadFromStream(stream, FormatOf(encoding), false)) state.SkipWithError("load failed");
  };
  {
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc(&props);
    ColdLoad(state, static_cast<int64_t>(text.size()), [&] { load(doc); });
    ReportCensus(state, doc);
  }
  int64_t faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto props = std::make_unique<TZqRTFProps>();
    auto doc = std::make_unique<TZqRTFDataCollectionBase>(props.get());
    const int64_t faultsBefore = PageFaults();
    state.ResumeTiming();
    load(*doc);
    state.PauseTiming();
    faults += PageFaults() - faultsBefore;
    doc.reset();
    props.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["faults_per_MB"] = static_cast<double>(faults) /
                                    static_cast<double>(state.iterations()) /
                                    (static_cast<double>(text.size()) / (1 << 20));
}
BENCHMARK(BM_ReadPlainText)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Saves the text once per iteration into one memory stream that keeps
// its block (a first save before the loop sizes it), or (Arg 1) into a
// file on disk, the path a user's save takes.
void BM_WritePlainText(benchmark::State& state) {
  const int encoding = static_cast<int>(state.range(0));
  const bool toFile = state.range(1) != 0;
  const std::string text = MakeText(encoding);
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TMemoryStream source;
  source.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  source.SetPosition(0);
  doc.LoadFromStream(source, FormatOf(encoding), false);
  const char16_t* format = encoding == 2 ? u"UNI" : FormatOf(encoding);
  const char* tmp = std::getenv("TMPDIR");
  const UnicodeString path =
      Utf8Decode(std::string(tmp != nullptr ? tmp : "/tmp") + "/zq_bench_plain_write.txt");
  TMemoryStream out;
  auto save = [&]() -> int64_t {
    if (toFile) {
      TFileStream file(path, fmCreate);
      if (!doc.SaveToStream(file, format)) state.SkipWithError("save failed");
      return file.Size();
    }
    out.SetSize(0);
    if (!doc.SaveToStream(out, format)) state.SkipWithError("save failed");
    return out.Size();
  };
  int64_t written = save();
  for (auto _ : state) written = save();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * written);
}
BENCHMARK(BM_WritePlainText)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
