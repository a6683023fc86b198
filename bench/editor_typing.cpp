// Keystrokes through a shown editor of 1200 by 900 pixels holding a
// 300-page document: the toolkit's key event, the editor's typing handler,
// the engine's edit, the delayed updates and the window painted. Each key
// is timed on its own, at six places: the start, the middle and the end of
// the document, inside a long paragraph and inside a table cell, and near
// the start of a text without page breaks. A round types kTyped characters
// and takes them back with Backspace; the paragraph's last line is filled
// first, so that it gains a line half-way and loses it on the way back.
// The counters give the median, the 99th percentile and the worst key, in
// wall time and in the thread's processor time (cpu_*), and how much of
// the window a key paints on average. A key in text that flows on lays
// the pages out only as far as the window may show them; after such a key
// the benchmark pauses as a typist does, untimed, while steps lay out the
// rest, and gives the longest step (rest_step_worst_ms): a key that came
// during a step would wait for it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPaintEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <string>
#include <vector>

#include "editor_window.h"
#include "key_timing.h"
#include "platform/qt/message_queue.h"
#include "source/engine/ZqRTFFormatter.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

constexpr int kTyped = 30;
constexpr int kPlaceStart = 0;
constexpr int kPlaceMiddle = 1;
constexpr int kPlaceEnd = 2;
constexpr int kPlaceLongParagraph = 3;
constexpr int kPlaceTableCell = 4;
constexpr int kPlaceFlowingText = 5;

// The 300 pages of the shared document, with a paragraph of some forty
// lines and a table of two rows on the middle page.
std::string DocumentWithLongParagraphAndTable() {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs22 ";
  const std::string line =
      "The quick brown fox jumps over the lazy dog while the editor paints its pages, "
      "one paragraph after the other with ordinary words of ordinary length. ";
  for (int p = 0; p < 300; ++p) {
    if (p == 150) {
      for (int l = 0; l < 30; ++l) rtf += line;
      rtf += "\\par ";
      for (int r = 0; r < 2; ++r) {
        rtf += "\\trowd\\cellx3000\\cellx6000\\cellx9000 ";
        for (int c = 0; c < 3; ++c) rtf += "A cell of a table with a few words\\cell ";
        rtf += "\\row ";
      }
      rtf += "\\pard ";
    }
    for (int l = 0; l < 8; ++l) rtf += line + line + "\\par ";
    if (p + 1 < 300) rtf += "\\page ";
  }
  return rtf + "}";
}

// The same 300 pages of text flowing from page to page, without page
// breaks: a line gained or lost moves the text of every page behind it.
std::string FlowingDocument() {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs22 ";
  const std::string line =
      "The quick brown fox jumps over the lazy dog while the editor paints its pages, "
      "one paragraph after the other with ordinary words of ordinary length. ";
  for (int p = 0; p < 300 * 14; ++p) rtf += line + line + "\\par ";
  return rtf + "}";
}

// One key as the toolkit delivers it: press and release.
void Key(QWidget* widget, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

TParagraph* PlaceParagraph(TZqRTFDataBlock* body, int place) {
  TParagraph* first = body->FirstPar();
  switch (place) {
    case kPlaceStart:
      return first;
    case kPlaceFlowingText: {
      // A paragraph on the second page.
      TParagraph* p = first;
      for (int i = 0; i < 12 && p->NextPar() != nullptr; ++i) p = p->NextPar();
      return p;
    }
    case kPlaceEnd: {
      TParagraph* last = first;
      while (last->NextPar() != nullptr) last = last->NextPar();
      return last;
    }
    default:
      break;
  }
  TParagraph* longest = nullptr;
  TParagraph* cell = nullptr;
  for (TParagraph* p = first; p != nullptr; p = p->Next()) {
    if (p->Cell() != nullptr && p->CharCount > 0 && cell == nullptr) cell = p;
    if (p->Cell() == nullptr && (longest == nullptr || p->CharCount > longest->CharCount)) {
      longest = p;
    }
  }
  if (place == kPlaceLongParagraph) return longest;
  if (place == kPlaceTableCell) return cell;
  // An ordinary paragraph on page 200, away from the long one.
  int32_t breaks = 0;
  for (TParagraph* p = first; p != nullptr; p = p->NextPar()) {
    if (p->prop.Contains(paprNewPage) && ++breaks == 200) return p->NextPar();
  }
  return nullptr;
}

// The processor time of this thread in milliseconds: on a busy machine
// the figure that wall time hides under waiting for a core.
double ThreadMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> sorted, double q) {
  if (sorted.empty()) return 0.0;
  const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(q * (sorted.size() - 1) + 0.5));
  return sorted[at];
}

void BM_EditorKeystrokeIn300Pages(benchmark::State& state) {
  const int place = static_cast<int>(state.range(0));
  EnsureBenchApplication("editor_typing");
  TZqCustomRtfEdit editor(nullptr);
  if (!ShowBenchEditor(editor, place == kPlaceFlowingText ? FlowingDocument()
                                                         : DocumentWithLongParagraphAndTable())) {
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
  TParagraph* par = PlaceParagraph(engine->Body(), place);
  if (par == nullptr) {
    state.SkipWithError("the place was not found");
    return;
  }
  const int32_t at = std::min<int32_t>(par->CharCount, place == kPlaceLongParagraph ? 1500 : 20);
  cursor->MoveTo(par, at, false);
  engine->ShowCursor();
  PumpBenchMessages();
  editor.Update();
  QWidget* widget = editor.Widget();

  // The figure means something only when the keys edit the text.
  const int32_t length = par->CharCount;
  Key(widget, Qt::Key_X, QStringLiteral("x"));
  PumpBenchMessages();
  editor.Update();
  const bool typed = par->CharCount == length + 1 && par->CharItem[at] == u'x';
  Key(widget, Qt::Key_Backspace, QStringLiteral("\b"));
  PumpBenchMessages();
  editor.Update();
  if (!typed || par->CharCount != length || engine->PaintPageCount() < 300) {
    state.SkipWithError("the keystrokes did not reach the text");
    return;
  }
  // The paragraph's last line is filled to half a round short of wrapping,
  // so that every round gains a line half-way and loses it again.
  const int32_t lines = par->LineCount();
  for (int i = 0; i < 500 && par->LineCount() == lines; ++i) {
    Key(widget, Qt::Key_X, QStringLiteral("x"));
    PumpBenchMessages();
  }
  for (int i = 0; i < kTyped / 2; ++i) {
    Key(widget, Qt::Key_Backspace, QStringLiteral("\b"));
    PumpBenchMessages();
  }
  editor.Update();
  if (par->LineCount() != lines) {
    state.SkipWithError("the paragraph did not wrap as typed");
    return;
  }
  TPaintedArea painted;
  widget->installEventFilter(&painted);
  std::vector<double> times;
  std::vector<double> cpuTimes;
  int64_t keys = 0;
  int64_t since = 0;
  // The most characters one key sent through the breaking loop, the lines
  // it placed again unchanged, and those of them it measured anew.
  uint64_t worstBroken = 0;
  uint64_t worstReplayed = 0;
  uint64_t worstMeasured = 0;
  double worstStep = 0.0;
  int64_t steps = 0;
  TZqRTFDataBlock* body = engine->Body();
  for (auto _ : state) {
    const TZqFormatterCounts before = ZqFormatterCounts;
    const bool typing = keys % (2 * kTyped) < kTyped;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadMilliseconds();
    Key(widget, typing ? Qt::Key_X : Qt::Key_Backspace,
        typing ? QStringLiteral("x") : QStringLiteral("\b"));
    Application().ProcessMessages();
    editor.Update();
    const auto end = std::chrono::steady_clock::now();
    cpuTimes.push_back(ThreadMilliseconds() - cpuStart);
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    worstBroken = std::max(worstBroken, ZqFormatterCounts.chars_broken - before.chars_broken);
    worstReplayed =
        std::max(worstReplayed, ZqFormatterCounts.lines_replayed - before.lines_replayed);
    worstMeasured =
        std::max(worstMeasured, ZqFormatterCounts.lines_measured - before.lines_measured);
    ++keys;
    if (body->FLayoutRestFrom >= 0) {
      state.PauseTiming();
      for (int i = 0; i < 10000 && body->FLayoutRestFrom >= 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int32_t rest = body->FLayoutRestFrom;
        const auto stepStart = std::chrono::steady_clock::now();
        Application().ProcessMessages();
        if (body->FLayoutRestFrom != rest) {
          ++steps;
          worstStep = std::max(
              worstStep, std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - stepStart)
                             .count());
        }
      }
      state.ResumeTiming();
    }
    if (++since == 600) {
      // The undo history of a long session is not what is measured.
      state.PauseTiming();
      editor.RTFData()->UndoClear();
      since = 0;
      state.ResumeTiming();
    }
  }
  widget->removeEventFilter(&painted);
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = Percentile(times, 0.5);
  state.counters["p99_ms"] = Percentile(times, 0.99);
  state.counters["worst_ms"] = times.empty() ? 0.0 : times.back();
  std::sort(cpuTimes.begin(), cpuTimes.end());
  state.counters["cpu_median_ms"] = Percentile(cpuTimes, 0.5);
  state.counters["cpu_p99_ms"] = Percentile(cpuTimes, 0.99);
  state.counters["cpu_worst_ms"] = cpuTimes.empty() ? 0.0 : cpuTimes.back();
  state.counters["pages"] = static_cast<double>(engine->PaintPageCount());
  state.counters["worst_chars_broken"] = static_cast<double>(worstBroken);
  state.counters["worst_lines_replayed"] = static_cast<double>(worstReplayed);
  state.counters["worst_lines_measured"] = static_cast<double>(worstMeasured);
  state.counters["rest_steps"] = static_cast<double>(steps);
  state.counters["rest_step_worst_ms"] = worstStep;
  const double window = static_cast<double>(editor.ClientWidth()) * editor.ClientHeight();
  state.counters["painted_share"] =
      keys > 0 && window > 0 ? static_cast<double>(painted.Pixels) / (window * keys) : 0.0;
}
// Arguments: 0 start, 1 middle, 2 end, 3 long paragraph, 4 table cell,
// 5 near the start of text without page breaks.
BENCHMARK(BM_EditorKeystrokeIn300Pages)
    ->ArgName("place")
    ->DenseRange(kPlaceStart, kPlaceFlowingText)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1200);

}  // namespace
