// A typist's thousand keys in a 300-page document through a shown editor
// of 1200 by 900 pixels, at the start, in the middle and at the end of the
// text: words and blanks typed into one paragraph, and every 40th key a
// Backspace. Each key is timed on its own, from the toolkit's key event
// through the edit, the re-break and the delayed updates to the window
// painted; between keys the timers and queues run untimed, as while a
// typist moves on to the next key. The paragraph grows by some ten lines.
// The text has a page break behind every page (flowing:0) or flows on
// from page to page (flowing:1), where a line gained moves the text of
// every page behind it. The counters are those of TKeyTimes, the most
// lines of the typed paragraph one key added or took away, and the most
// lines of the text one key placed again (a measure of the layout work
// that does not depend on the machine's load).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "book_rtf.h"
#include "editor_window.h"
#include "key_timing.h"
#include "platform/qt/message_queue.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/engine/ZqRTFFormatter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

constexpr int kKeys = 1000;

// 300 pages of the same paragraphs as ThreeHundredPagesRTF, without page
// breaks.
std::string FlowingThreeHundredPagesRTF() {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs22 ";
  const std::string line =
      "The quick brown fox jumps over the lazy dog while the editor paints its pages, "
      "one paragraph after the other with ordinary words of ordinary length. ";
  for (int p = 0; p < 300 * 14; ++p) rtf += line + line + "\\par ";
  return rtf + "}";
}

// The paragraph typed into: the first, the one half-way through the text,
// or the last.
TParagraph* PlaceParagraph(TZqRTFDataBlock* body, int place) {
  TParagraph* p = body->FirstPar();
  if (place == 0) return p;
  int32_t count = 0;
  for (TParagraph* q = p; q != nullptr; q = q->NextPar()) ++count;
  const int32_t steps = place == 1 ? count / 2 : count - 1;
  for (int32_t i = 0; i < steps && p->NextPar() != nullptr; ++i) p = p->NextPar();
  return p;
}

// Makes the editor ready for typing (undo on, focused, the caret at `pos`
// in `par`, everything waiting done, the window painted), then types kKeys
// keys in each iteration, key(k) the k-th, each timed on its own to the
// painted window (settle() runs the queues and the paint). With a pace of
// 0 the keys follow one another, each timed from its key event, and
// between keys the queues run untimed. With a pace, a key falls due every
// paceMs milliseconds and is timed as a user sees it: from the moment it
// falls due, through the events and timers that ran before it and kept it
// waiting, to the painted window. Reports the times, the most lines of
// `par` one key added or took away, the most lines of the text one key
// placed again on their pages and the most processor time one pass of
// events between keys took (worst_pass_cpu_ms), or an error when fewer
// than `growth` characters reached the paragraph.
template <typename Key, typename Settle>
void TypeTimedKeys(benchmark::State& state, TZqCustomRtfEdit& editor, TParagraph* par,
                   int32_t pos, Key key, Settle settle, int32_t growth, double paceMs = 0.0) {
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqActivateUndo);
  editor.SetEditOptions(options);
  editor.SetFocus();
  PumpBenchMessages();
  TZqRTFEnginePaint* engine = editor.Memo();
  engine->Cursor()->MoveTo(par, pos, false);
  engine->ShowCursor();
  PumpBenchMessages();
  editor.Update();
  QWidget* widget = editor.Widget();
  const int32_t length = par->CharCount;
  TPaintedArea painted;
  widget->installEventFilter(&painted);
  TKeyTimes times;
  int32_t mostLines = 0;
  uint64_t mostPlaced = 0;
  TTypistPace pace(paceMs);
  for (auto _ : state) {
    for (int k = 0; k < kKeys; ++k) {
      double waitedCpu = 0.0;
      const auto due = paceMs > 0.0 ? pace.RunUntilDue(waitedCpu) : std::chrono::steady_clock::now();
      const int32_t lines = par->LineCount();
      const uint64_t placed = ZqFormatterCounts.lines_replayed;
      times.TimeFrom(due, waitedCpu, [&] { SendTypistKey(widget, key(k)); }, settle, &painted);
      mostLines = std::max(mostLines, std::abs(par->LineCount() - lines));
      mostPlaced = std::max(mostPlaced, ZqFormatterCounts.lines_replayed - placed);
      if (paceMs <= 0.0) {
        QApplication::processEvents();
        Application().ProcessMessages();
      }
    }
  }
  widget->removeEventFilter(&painted);
  if (par->CharCount < length + growth) {
    state.SkipWithError("the keys did not reach the text");
    return;
  }
  times.Report(state);
  state.counters["most_lines_one_key"] = mostLines;
  state.counters["most_lines_placed_one_key"] = static_cast<double>(mostPlaced);
  if (paceMs > 0.0) state.counters["worst_pass_cpu_ms"] = pace.WorstPassCpu;
  state.counters["pages"] = static_cast<double>(engine->PaintPageCount());
}

void BM_EditorTypistKeysIn300Pages(benchmark::State& state) {
  const int place = static_cast<int>(state.range(0));
  const bool flowing = state.range(1) != 0;
  EnsureBenchApplication("editor_keys");
  TZqCustomRtfEdit editor(nullptr);
  if (!ShowBenchEditor(editor, flowing ? FlowingThreeHundredPagesRTF() : ThreeHundredPagesRTF())) {
    state.SkipWithError("the document did not load");
    return;
  }
  TParagraph* par = PlaceParagraph(editor.Memo()->Body(), place);
  TypeTimedKeys(state, editor, par, std::min<int32_t>(par->CharCount, 20), TypistKey,
                [&] {
                  Application().ProcessMessages();
                  editor.Update();
                },
                kKeys / 2);
}
// Arguments: place 0 start, 1 middle, 2 end; flowing 0 page breaks, 1 none.
BENCHMARK(BM_EditorTypistKeysIn300Pages)
    ->ArgNames({"place", "flowing"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A typist's thousand letters and blanks in a real book: the styled survey
// log of the shared fixtures twice over (354 pages with headers, footers,
// page numbers and tables), in the middle of the first paragraph of at
// least 80 characters that starts on or after page from_page (counted as
// the window numbers them). A key falls due every pace_ms milliseconds, so
// that the work the editor leaves for pauses in typing runs between keys,
// and each key is timed as a user sees it: from the moment it falls due,
// through whatever runs before it, the layer's queue and the toolkit's
// events to the painted window. The paragraph grows by about eleven lines.
// Counters as above, and the pages before the keys.
void BM_EditorTypistKeysInBook(benchmark::State& state) {
  const int32_t fromPage = static_cast<int32_t>(state.range(0));
  const double paceMs = static_cast<double>(state.range(1));
  EnsureBenchApplication("editor_keys");
  const std::string rtf = BookRtf(2);
  if (rtf.empty()) {
    state.SkipWithError(("the book is missing: " + BookPath()).c_str());
    return;
  }
  TZqCustomRtfEdit editor(nullptr);
  if (!ShowBenchEditor(editor, rtf)) {
    state.SkipWithError("the book did not load");
    return;
  }
  PumpBenchMessages();
  TZqRTFEnginePaint* engine = editor.Memo();
  const int32_t pagesBefore = engine->PaintPageCount();
  TParagraph* par = engine->Body()->FirstPar();
  while (par != nullptr && (par->CharCount < 80 || par->LinePageNr(0) + 1 < fromPage)) {
    par = par->NextPar();
  }
  if (par == nullptr) {
    state.SkipWithError("no paragraph of 80 characters from that page on");
    return;
  }
  state.counters["pages_before"] = pagesBefore;
  TypeTimedKeys(state, editor, par, par->CharCount / 2, TypistLetter,
                [&] {
                  Application().ProcessMessages();
                  QApplication::processEvents();
                  editor.Update();
                },
                kKeys, paceMs);
}
// Arguments: the page the paragraph starts on or after, and the time
// between keys. The paragraph on page 177 ends the first copy, and the
// text behind it mostly meets its old pages soon; each line the one on
// page 178 gains moves the text of every later page. 60 ms between keys
// leaves each pause long enough for the steps of background layout.
BENCHMARK(BM_EditorTypistKeysInBook)
    ->ArgNames({"from_page", "pace_ms"})
    ->ArgsProduct({{177, 178}, {60}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
