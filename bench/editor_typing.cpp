// A keystroke through a shown editor of 1200 by 900 pixels holding a
// 300-page document: the toolkit's key event, the editor's typing handler,
// the engine's edit and the window painted anew. Each round types a
// character and takes it back with Backspace, in a paragraph on the page
// shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>

#include "editor_window.h"
#include "platform/qt/message_queue.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

// One key as the toolkit delivers it: press and release.
void Key(QWidget* widget, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

void BM_EditorKeystrokeIn300Pages(benchmark::State& state) {
  EnsureBenchApplication("editor_typing");
  TZqCustomRtfEdit editor(nullptr);
  if (!ShowBenchEditor(editor, ThreeHundredPagesRTF())) {
    state.SkipWithError("the document did not load");
    return;
  }
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqActivateUndo);
  editor.SetEditOptions(options);
  editor.SetFocus();
  PumpBenchMessages();
  TZqRTFEnginePaint* engine = editor.Memo();
  TZqRTFDataCursor* cursor = engine->Cursor();
  TParagraph* par = engine->Body()->FirstPar();
  for (int i = 0; i < 3 && par->NextPar() != nullptr; ++i) par = par->NextPar();
  cursor->MoveTo(par, 40, false);
  const int32_t length = par->CharCount;
  int64_t paints = 0;
  editor.OnPaint = [&](TObject*) { ++paints; };
  QWidget* widget = editor.Widget();

  // The figure means something only when the keys edit the text.
  Key(widget, Qt::Key_X, QStringLiteral("x"));
  PumpBenchMessages();
  editor.Update();
  const bool typed = par->CharCount == length + 1 && par->CharItem[40] == u'x';
  Key(widget, Qt::Key_Backspace, QStringLiteral("\b"));
  PumpBenchMessages();
  editor.Update();
  if (!typed || par->CharCount != length || engine->PaintPageCount() < 300) {
    state.SkipWithError("the keystrokes did not reach the text");
    return;
  }
  paints = 0;
  int64_t keys = 0;
  int64_t since = 0;
  for (auto _ : state) {
    Key(widget, keys % 2 == 0 ? Qt::Key_X : Qt::Key_Backspace,
        keys % 2 == 0 ? QStringLiteral("x") : QStringLiteral("\b"));
    Application().ProcessMessages();
    editor.Update();
    ++keys;
    if (++since == 500) {
      // The undo history of a long session is not what is measured.
      state.PauseTiming();
      editor.RTFData()->UndoClear();
      since = 0;
      state.ResumeTiming();
    }
  }
  state.counters["pages"] = static_cast<double>(engine->PaintPageCount());
  state.counters["paints_per_key"] =
      keys > 0 ? static_cast<double>(paints) / static_cast<double>(keys) : 0.0;
}
BENCHMARK(BM_EditorKeystrokeIn300Pages)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
