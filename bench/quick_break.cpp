// The quick line breaker over a whole body: every paragraph of a generated
// 300-page document is broken again with its widths already measured, as
// when typing re-breaks the paragraph under the cursor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "source/engine/ZqParagraphBreaker.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {

// A page of 6.5 by 9 inches of 11-point text at 600 pixels per inch.
constexpr int32_t kPages = 300;
constexpr int32_t kLineWidth = 3900;
constexpr int32_t kLinesPerPage = 42;
constexpr uint16_t kLineHeight = 127;
constexpr uint16_t kCharHeight = 122;
constexpr uint16_t kCharBase = 98;
constexpr uint16_t kBlankWidth = 28;

struct TBody {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  TZqRTFDataBlock* body = doc.Append(zqIsBody, zqraOnAllPages, u"");
  std::vector<TParagraph*> pars;
  uint32_t seed = 12345;

  uint32_t Next(uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  }

  // Gives the paragraph count lines of the page's width and breaks it;
  // true when that was the number of lines it needs.
  static bool TryLines(TParagraph* par, int32_t count) {
    par->Lines.clear();
    for (int32_t i = 0; i < count; ++i) {
      TLine line;
      line.RectWidth = kLineWidth;
      line.Height = kLineHeight;
      par->MakeLine(i, line);
    }
    return par->Reformat(false, 0, 0) == 0;
  }

  TBody() {
    int32_t lines = 0;
    while (lines < kPages * kLinesPerPage) {
      std::u16string text;
      const uint32_t length = 150 + Next(1350);
      while (text.size() < length) {
        if (!text.empty()) text.push_back(u' ');
        const uint32_t word = 2 + Next(9);
        for (uint32_t i = 0; i < word; ++i) text.push_back(static_cast<char16_t>(u'a' + Next(26)));
      }
      text.push_back(u'.');
      auto* par = new TParagraph(body);
      par->Insert(0, text, 0);
      if (body->_FFirstPar() == nullptr) {
        body->SetFirstPar(par);
      } else {
        body->LastPar()->SetNextPar(par);
      }
      par->NeedCharPos();
      for (int32_t i = 0; i < par->CharCount; ++i) {
        TZqCharPos cp = par->CharPos[i];
        cp.Width = text[i] == u' ' ? kBlankWidth : static_cast<uint16_t>(30 + (text[i] * 7) % 31);
        cp.Height = kCharHeight;
        cp.BASE = kCharBase;
        par->CharPos.Set(i, cp);
      }
      int32_t count = 1;
      while (!TryLines(par, count)) ++count;
      lines += count;
      pars.push_back(par);
    }
  }
};

void BM_QuickBreakBody(benchmark::State& state) {
  TBody b;
  int64_t declined = 0;
  for (auto _ : state) {
    for (TParagraph* par : b.pars) declined += par->Reformat(false, 0, 0);
  }
  state.counters["paragraphs"] = static_cast<double>(b.pars.size());
  state.counters["declined"] = static_cast<double>(declined);
  // Seconds per 100 pages.
  state.counters["per_100_pages"] = benchmark::Counter(
      kPages / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QuickBreakBody)->Unit(benchmark::kMillisecond);

}  // namespace
