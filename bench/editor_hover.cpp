// A shown editor of 1200 by 900 pixels holding a 300-page document, half
// way down: one mouse move without a button through the window, which the
// editor answers with its hover feedback (hit test, screen cursor, arming,
// caret preview and hover styles).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "editor_window.h"
#include "platform/qt/message_queue.h"
#include "source/editor/ZqCTRMemo.h"

namespace {

void BM_EditorHoverMoveIn300Pages(benchmark::State& state) {
  EnsureBenchApplication("editor_hover");
  TZqCustomRtfEdit editor(nullptr);
  if (!ShowBenchEditor(editor, ThreeHundredPagesRTF())) {
    state.SkipWithError("the document did not load");
    return;
  }
  TZqViewOptionsEx view = editor.Memo()->ViewOptionsEx();
  view.Include(zqCursorPreview);
  editor.Memo()->SetViewOptionsEx(view);
  TZqRTFEnginePaint* engine = editor.Memo();
  engine->ScrollToY(engine->DeskHeight() / 2);
  editor.Repaint();
  PumpBenchMessages();
  QWidget* widget = editor.Widget();
  int step = 0;
  int64_t onText = 0;
  for (auto _ : state) {
    // Across the text of the page in view, a new point each time.
    const QPointF at(100 + (step * 37) % 900, 80 + (step * 53) % 700);
    ++step;
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    // The window queues the move as a message; handling it is the hover.
    Application().ProcessMessages();
    // The move reached the hover: a page and a paragraph under the mouse.
    onText += editor.FMousePage >= 0 && !editor.FMouseNoParFound ? 1 : 0;
  }
  state.counters["on_text"] = static_cast<double>(onText) / static_cast<double>(step);
  state.counters["pages"] = static_cast<double>(engine->PaintPageCount());
}
BENCHMARK(BM_EditorHoverMoveIn300Pages)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
