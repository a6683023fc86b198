// A shown editor of 1200 by 900 pixels holding a 300-page document: one
// page down through the scroll bar's message, from the message in the
// queue to the window painted anew.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/qt/message_queue.h"
#include "platform/rtl/streams.h"
#include "source/editor/ZqCTRMemo.h"

namespace {

void EnsureApplication() {
  static std::unique_ptr<QApplication> application;
  if (application) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "editor_scroll";
  static char* argv[] = {name, nullptr};
  application = std::make_unique<QApplication>(argc, argv);
}

void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// 300 A4 pages of ordinary paragraphs, each page ending with a break.
std::string ThreeHundredPages() {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs22 ";
  const std::string line =
      "The quick brown fox jumps over the lazy dog while the editor paints its pages, "
      "one paragraph after the other with ordinary words of ordinary length. ";
  for (int p = 0; p < 300; ++p) {
    for (int l = 0; l < 8; ++l) rtf += line + line + "\\par ";
    if (p + 1 < 300) rtf += "\\page ";
  }
  return rtf + "}";
}

void BM_EditorPageDownIn300Pages(benchmark::State& state) {
  EnsureApplication();
  TZqCustomRtfEdit editor(nullptr);
  editor.SetBounds(0, 0, 1200, 900);
  editor.HandleNeeded();
  editor.Show();
  editor.Widget()->show();
  const std::string rtf = ThreeHundredPages();
  TMemoryStream stream;
  stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  stream.SetPosition(0);
  if (!editor.RTFData()->LoadFromStream(stream, u"RTF", false)) {
    state.SkipWithError("the document did not load");
    return;
  }
  Pump();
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
