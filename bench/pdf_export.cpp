// The program's PDF export of a laid-out text document: 300 pages of
// paragraphs in two faces with bold and italic runs, exported through the
// editor-bound export into memory; then the same text 16 times over
// (4,800 pages), whose rate must stay close to the short one's. The
// layout is done once before the timed loop: the figures are the export's
// alone. Counters: pages per second and the peak memory the export held
// above what the laid-out document needs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "peak_memory.h"
#include "pdf/ZQPDFZQ.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

class TEngineSource : public TComponent, public TZqCustomRTFControl {
public:
  TEngineSource() : TComponent(nullptr) {}
  ~TEngineSource() override { Destroying(); }
  void DoUpdateState(int32_t) override {}
  TZqRTFDataCollectionBase* GetRTData() override { return engine.RTFData(); }
  TZqRTFEngineBasis* GetRTFEngine() override { return &engine; }
  TComponent* GetControlComponent() override { return this; }
  void Invalidate() override {}
  TZqRTFEnginePaint engine{nullptr};
};

// About 300 Letter pages per copy: 3,700 paragraphs of some 60 words.
std::string DocumentRtf(int copies) {
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Liberation Sans;}}"
      "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
  static const char* const kWords[] = {"export", "pages", "quickly", "the", "document", "with",
                                       "fonts", "and", "text", "of", "paragraphs", "written"};
  unsigned seed = 7;
  for (int c = 0; c < copies; ++c) {
    for (int p = 0; p < 3700; ++p) {
      rtf += p % 40 == 0 ? "\\pard\\plain\\f1\\fs28\\b Heading " + std::to_string(p) + "\\par\n"
                         : "\\pard\\plain\\f0\\fs22 ";
      if (p % 40 == 0) continue;
      for (int w = 0; w < 60; ++w) {
        seed = seed * 1103515245u + 12345u;
        const char* word = kWords[(seed >> 16) % 12];
        if (w % 17 == 5) {
          rtf += std::string("{\\b ") + word + "} ";
        } else if (w % 23 == 9) {
          rtf += std::string("{\\i ") + word + "} ";
        } else {
          rtf += std::string(word) + " ";
        }
      }
      rtf += "\\par\n";
    }
  }
  return rtf + "}";
}

void ExportPages(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  TEngineSource source;
  TZqRTFDataCollectionBase* doc = source.engine.RTFData();
  const std::string rtf = DocumentRtf(copies);
  TMemoryStream in;
  in.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  in.SetPosition(0);
  if (!doc->LoadFromStream(in, u"RTF", false)) {
    state.SkipWithError("the document did not load");
    return;
  }
  doc->UpdateReformatMode(true, true);
  TZqRTFDataBlock* body = doc->Get(zqIsBody, zqraOnAllPages, u"");
  source.engine.FDisplayedText = body;
  body->Reformat(0, -1, nullptr, nullptr);
  source.engine.InitializePaintPages();
  const int32_t pages = source.engine.PaintPageCount();
  int64_t bytes = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int64_t start = StartPeak();
    auto out = std::make_unique<TMemoryStream>();
    state.ResumeTiming();
    TZqPDFExport exporter(nullptr);
    exporter.SetSource(&source);
    exporter.SetCompressStreamMethod(zqCompressFlate);
    exporter.SetInMemoryMode(true);
    exporter.SetStream(out.get());
    exporter.Print();
    state.PauseTiming();
    bytes = out->Size();
    peak = std::max(peak, PeakSince(start));
    out.reset();
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pdf_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(ExportPages)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
