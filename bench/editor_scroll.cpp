// A shown editor of 1200 by 900 pixels holding a 300-page document: one
// page down through the scroll bar's message, from the message in the
// queue to the window painted anew.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <string>

#include "editor_window.h"
#include "platform/qt/message_queue.h"
#include "source/editor/ZqCTRMemo.h"

namespace {

void BM_EditorPageDownIn300Pages(benchmark::State& state) {
  EnsureBenchApplication("editor_scroll");
  TZqCustomRtfEdit editor(nullptr);
  if (!ShowBenchEditor(editor, ThreeHundredPagesRTF())) {
    state.SkipWithError("the document did not load");
    return;
  }
  PumpBenchMessages();
  TZqRTFEnginePaint* engine = editor.Memo();
  int64_t paints = 0;
  editor.OnPaint = [&](TObject*) { ++paints; };
  int64_t steps = 0;
  for (auto _ : state) {
    const int32_t before = engine->TopOffset();
    PostMessage(&editor, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    Application().ProcessMessages();
    editor.Update();
    ++steps;
    if (engine->TopOffset() == before) {
      // At the end of the document: back to the top, untimed.
      state.PauseTiming();
      engine->ScrollToY(0);
      editor.Repaint();
      state.ResumeTiming();
    }
  }
  state.counters["pages"] = static_cast<double>(engine->PaintPageCount());
  state.counters["paints_per_step"] =
      steps > 0 ? static_cast<double>(paints) / static_cast<double>(steps) : 0.0;
  state.counters["step_px"] = static_cast<double>(editor.ClientHeight());
}
BENCHMARK(BM_EditorPageDownIn300Pages)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
