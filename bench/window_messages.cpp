// The window layer's hot paths: the message queue and showing a control's
// image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include "bench_application.h"
#include "platform/gdi/dc.h"
#include "platform/qt/controls.h"
#include "platform/qt/message_queue.h"

namespace {

class TCountingControl : public TWinControl {
public:
  using TWinControl::TWinControl;
  int64_t Count = 0;
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_USER + 1) {
      ++Count;
      return;
    }
    TWinControl::WndProc(m);
  }
};

// 100,000 messages posted to a control and dispatched.
void BM_PostAndDispatch100k(benchmark::State& state) {
  EnsureBenchApplication("window_messages");
  TCountingControl control(nullptr);
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) PostMessage(&control, WM_USER + 1, i, 0);
    while (Application().HandleMessage()) {
    }
  }
  benchmark::DoNotOptimize(control.Count);
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_PostAndDispatch100k)->Unit(benchmark::kMillisecond);

// A full-HD control image drawn outside painting and shown.
void BM_PresentFullHd(benchmark::State& state) {
  EnsureBenchApplication("window_messages");
  TWinControl control(nullptr);
  control.SetBounds(0, 0, 1920, 1080);
  control.HandleNeeded();
  control.Widget()->show();
  QApplication::processEvents();
  control.Update();
  for (auto _ : state) {
    HDC dc = GetDC(control.Handle());
    ReleaseDC(control.Handle(), dc);
    control.Update();
  }
}
BENCHMARK(BM_PresentFullHd)->Unit(benchmark::kMillisecond);

}  // namespace
