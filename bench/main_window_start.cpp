// The program's start as a user sees it: the main window made and shown,
// until the upper editor has painted the first page of the start document.
// The first window of the process also pays for what the process loads
// once (fonts, icon strips, the layer's tables); later ones do not.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "app/MiniUnit1.h"
#include "bench_application.h"
#include "platform/qt/message_queue.h"
#include "source/editor/ZqCTRRich.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

void StartToFirstPaintedPage(benchmark::State& state) {
  EnsureBenchApplication("main_window_start");
  int32_t pages = 0;
  for (auto _ : state) {
    auto window = std::make_unique<TZqMiniEd>(nullptr);
    TZqRichText* upper = window->ZqRichText1;
    bool painted = false;
    // A paint counts once the start document is in and laid out in pages.
    upper->OnPaint = [&](TObject*) {
      painted |= window->StartDocumentLoaded() && upper->Memo()->PaintPageCount() > 0;
    };
    window->ShowWindow();
    for (int round = 0; round < 200 && !painted; ++round) {
      PumpBenchMessages();
      upper->Update();
    }
    if (!painted) {
      state.SkipWithError("the upper editor painted no page of the start document");
      return;
    }
    pages = upper->Memo()->PaintPageCount();
    state.PauseTiming();
    upper->OnPaint = nullptr;
    window.reset();
    PumpBenchMessages();
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
}

// Registered first, so that it runs in a fresh process.
void BM_MainWindowFirstStartToFirstPaintedPage(benchmark::State& state) {
  StartToFirstPaintedPage(state);
}
BENCHMARK(BM_MainWindowFirstStartToFirstPaintedPage)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MainWindowStartToFirstPaintedPage(benchmark::State& state) {
  StartToFirstPaintedPage(state);
}
BENCHMARK(BM_MainWindowStartToFirstPaintedPage)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
