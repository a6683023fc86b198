// One keystroke in a long document: InputString types a character (and
// Backspace takes it away again) in the middle of a 300-page body, with
// undo on, re-measuring around the cursor and re-breaking the paragraph in
// place. Measuring uses fixed widths. The paragraph is re-broken once by a
// simple greedy breaker, so that figure is that of the edit path itself,
// and once by the engine's own quick breaker over lines as the page
// formatter leaves them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "source/engine/ZqParagraphBreaker.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

// Every character 10 pixels wide, measured in the asked range only.
class TFixedWidthEngine : public TZqRTFEngineEdit {
public:
  TFixedWidthEngine() : TZqRTFEngineEdit(nullptr) {}
  void InitializePar(TZqRTFDataBlock* RTFDataBlock, TParagraph* Par, int32_t from_pos,
                     int32_t to_pos) override {
    TZqRTFEngineEdit::InitializePar(RTFDataBlock, Par, from_pos, to_pos);
    if (Par == nullptr || Par->CharCount == 0) return;
    Par->NeedCharPos();
    const int32_t to = std::min(to_pos, Par->CharCount - 1);
    for (int32_t i = std::max(from_pos, 0); i <= to; ++i) {
      Par->CharPos[static_cast<size_t>(i)] = TZqCharPos{100, 10, 80, 10};
    }
  }
};

// Greedy lines of at most 5000 pixels, broken after blanks; declines (1)
// when the number of lines would change.
int32_t GreedyBreak(TParagraph* par, bool, int32_t, int32_t) {
  constexpr int32_t kWidth = 5000;
  std::vector<TLine> lines;
  int32_t start = 0;
  int32_t width = 0;
  int32_t lastBlank = -1;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    width += par->CharPos.empty() ? 10 : par->CharPos[static_cast<size_t>(i)].Width;
    if (par->CharItem[i] == u' ') lastBlank = i;
    if (width > kWidth && lastBlank >= start) {
      TLine line;
      line.CharStart = start;
      line.CharPLen = lastBlank + 1 - start;
      lines.push_back(line);
      start = lastBlank + 1;
      width = 0;
      for (int32_t k = start; k <= i; ++k) {
        width += par->CharPos.empty() ? 10 : par->CharPos[static_cast<size_t>(k)].Width;
      }
    }
  }
  TLine tail;
  tail.CharStart = start;
  tail.CharPLen = par->CharCount - start;
  lines.push_back(tail);
  if (!par->Lines.empty() && lines.size() != par->Lines.size()) return 1;
  par->Lines = std::move(lines);
  par->prop.Exclude(paprMustReformat);
  return 0;
}

// Lines of the page width as the page formatter leaves them, as many as
// the quick breaker needs for the paragraph.
int32_t FormatterLines(TParagraph* par, bool, int32_t, int32_t) {
  constexpr int32_t kLineWidth = 3900;
  for (int32_t count = 1; count <= par->CharCount + 1; ++count) {
    par->Lines.clear();
    for (int32_t i = 0; i < count; ++i) {
      TLine line;
      line.RectWidth = kLineWidth;
      line.Height = 100;
      par->MakeLine(i, line);
    }
    if (ZqQuickReformatParagraph(par, false, 0, 0) == 0) return 0;
  }
  return 1;
}

// Types and takes back a character in the middle of 300 pages of eight
// paragraphs of 420 characters, the paragraphs first broken by layOut and
// then re-broken on every keystroke by breaker.
void KeystrokeIn300Pages(benchmark::State& state, TZqReformatParagraphProc layOut,
                         TZqReformatParagraphProc breaker) {
  const TZqReformatParagraphProc previous = ZqReformatParagraph;
  ZqReformatParagraph = breaker;
  {
    TFixedWidthEngine engine;
    TZqRTFDataCollectionBase* data = engine.RTFData();
    TZqRTFDataBlock* body = engine.Body();
    std::u16string text;
    for (int w = 0; w < 70; ++w) text += u"word ";
    text += std::u16string(70, u'x');
    TParagraph* par = body->FirstPar();
    par->Insert(0, text, 0);
    TParagraph* middle = nullptr;
    for (int i = 1; i < 2400; ++i) {
      par = par->AppendNewPar(true);
      par->Insert(0, text, 0);
      if (i == 1200) middle = par;
    }
    for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->NextPar()) {
      engine.InitializePar(body, p, 0, 2147483647);
      layOut(p, true, 0, 0);
    }
    engine.FEditOptions.Include(zqActivateUndo);
    TZqRTFDataCursor* cursor = data->Cursor();
    cursor->SetRTFData(body);
    cursor->active_paragraph = middle;
    cursor->active_posinpar = 200;
    // The figure means something only when the keystrokes edit the text
    // and the quick re-break keeps the lines (no full layout asked for).
    engine.InputString(u"x", true, 0);
    const bool typed = middle->CharCount == 421 && middle->CharItem[200] == u'x' &&
                       !engine._NeedFullReformat;
    engine.InputString(u"\b", true, 0);
    if (!typed || middle->CharCount != 420 || cursor->active_posinpar != 200) {
      state.SkipWithError("the keystrokes did not reach the text");
    }
    int64_t since = 0;
    for (auto _ : state) {
      engine.InputString(u"x", true, 0);
      engine.InputString(u"\b", true, 0);
      if (++since == 500) {
        // The undo history of a long session is not what is measured.
        state.PauseTiming();
        data->UndoClear();
        since = 0;
        state.ResumeTiming();
      }
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["per_keystroke"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  ZqReformatParagraph = previous;
}

void BM_KeystrokeIn300Pages(benchmark::State& state) {
  KeystrokeIn300Pages(state, &GreedyBreak, &GreedyBreak);
}
BENCHMARK(BM_KeystrokeIn300Pages)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_KeystrokeQuickBreakerIn300Pages(benchmark::State& state) {
  KeystrokeIn300Pages(state, &FormatterLines, &ZqQuickReformatParagraph);
}
BENCHMARK(BM_KeystrokeQuickBreakerIn300Pages)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
