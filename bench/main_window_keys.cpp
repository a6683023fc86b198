// A typist's thousand keys in a 300-page document in the main window's
// upper pane, the lower pane showing the same document, at the start, in
// the middle and at the end of the text: as bench/editor_keys.cpp, with
// the window around the editor (the other pane, the ruler, the title)
// painted too. The area counters add up the paint events of both panes.
// The goal: every key shows its letter within 100 ms (worst_ms), at the
// end of the text as well, where the keys after Ctrl+End go.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>

#include "app/MiniUnit1.h"
#include "editor_window.h"
#include "key_timing.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/streams.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

constexpr int kKeys = 1000;

void Settle() {
  Application().ProcessMessages();
  QApplication::sendPostedEvents();
  QApplication::processEvents();
}

void BM_MainWindowTypistKeysIn300Pages(benchmark::State& state) {
  const int place = static_cast<int>(state.range(0));
  EnsureBenchApplication("main_window_keys");
  auto window = std::make_unique<TZqMiniEd>(nullptr);
  window->ShowWindow();
  for (int round = 0; round < 200 && !window->StartDocumentLoaded(); ++round) PumpBenchMessages();
  TZqRichText* upper = window->ZqRichText1;
  const std::string rtf = ThreeHundredPagesRTF();
  TMemoryStream stream;
  stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  stream.SetPosition(0);
  if (!upper->RTFData()->LoadFromStream(stream, u"RTF", false)) {
    state.SkipWithError("the document did not load");
    return;
  }
  upper->ReformatAll(false, false);
  for (int i = 0; i < 20; ++i) PumpBenchMessages();
  upper->SetFocus();
  PumpBenchMessages();
  TZqRTFEnginePaint* engine = upper->Memo();
  TParagraph* par = engine->Body()->FirstPar();
  int32_t count = 0;
  for (TParagraph* p = par; p != nullptr; p = p->NextPar()) ++count;
  const int32_t steps = place == 0 ? 0 : place == 1 ? count / 2 : count - 1;
  for (int32_t i = 0; i < steps && par->NextPar() != nullptr; ++i) par = par->NextPar();
  engine->Cursor()->MoveTo(par, std::min<int32_t>(par->CharCount, 20), false);
  engine->ShowCursor();
  PumpBenchMessages();
  QWidget* widget = upper->Widget();
  const int32_t length = par->CharCount;
  TPaintedArea painted;
  widget->installEventFilter(&painted);
  window->ZqRichText2->Widget()->installEventFilter(&painted);
  TKeyTimes times;
  for (auto _ : state) {
    for (int k = 0; k < kKeys; ++k) {
      times.Time([&] { SendTypistKey(widget, TypistKey(k)); }, Settle, &painted);
      QApplication::processEvents();
    }
  }
  window->ZqRichText2->Widget()->removeEventFilter(&painted);
  widget->removeEventFilter(&painted);
  if (par->CharCount < length + kKeys / 2 || engine->PaintPageCount() < 300) {
    state.SkipWithError("the keys did not reach the text");
    return;
  }
  times.Report(state);
  window.reset();
  PumpBenchMessages();
}
// Argument: place 0 start, 1 middle, 2 end.
BENCHMARK(BM_MainWindowTypistKeysIn300Pages)
    ->ArgName("place")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
