// Replace all of a common word in a shown editor holding a 300-page
// document, with undo on: every match is changed in its paragraph and the
// search goes on right behind it. Rounds alternate between "the" -> "teh"
// and back, so each round sees the same number of matches. The reformat
// that the replacement queues runs outside the timed part and is reported
// as its own figure.
#include <benchmark/benchmark.h>

#include <QWidget>

#include <chrono>

#include "editor_window.h"
#include "platform/qt/message_queue.h"
#include "source/editor/ZqCTRMemo.h"

namespace {

void BM_EditorReplaceAllIn300Pages(benchmark::State& state) {
  EnsureBenchApplication("editor_replace");
  TZqCustomRtfEdit editor(nullptr);
  if (!ShowBenchEditor(editor, ThreeHundredPagesRTF())) {
    state.SkipWithError("the document did not load");
    return;
  }
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqActivateUndo);
  editor.SetEditOptions(options);
  editor.ReformatAll(false, false);
  PumpBenchMessages();
  const TZqReplaceTextMethodOptions replaceAll{zqedReplaceAll, zqedFromStart, zqedWholeWord,
                                               zqedMatchCase};
  // Check that the rounds change the text as meant.
  const int32_t forth = editor.ReplaceTextMethod(u"the", u"teh", replaceAll, 0, u"", nullptr);
  const int32_t back = editor.ReplaceTextMethod(u"teh", u"the", replaceAll, 0, u"", nullptr);
  if (forth < 4000 || forth != back) {
    state.SkipWithError("the replacement did not find the words");
    return;
  }
  int64_t rounds = 0;
  int64_t replaced = 0;
  double reformatSeconds = 0;
  for (auto _ : state) {
    const bool odd = rounds % 2 != 0;
    replaced += editor.ReplaceTextMethod(odd ? u"teh" : u"the", odd ? u"the" : u"teh", replaceAll,
                                         0, u"", nullptr);
    ++rounds;
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    PumpBenchMessages();
    editor.Update();
    reformatSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    editor.RTFData()->UndoClear();
    state.ResumeTiming();
  }
  state.counters["matches"] = static_cast<double>(forth);
  state.counters["replaced_per_round"] =
      rounds > 0 ? static_cast<double>(replaced) / static_cast<double>(rounds) : 0.0;
  state.counters["reformat_ms"] = rounds > 0 ? reformatSeconds * 1000.0 / rounds : 0.0;
}
BENCHMARK(BM_EditorReplaceAllIn300Pages)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
