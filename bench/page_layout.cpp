// Page layout of a long plain document: a full layout of 300 pages, and
// the speed reformat an editor asks for after one typed character on page
// 150. Characters have fixed metrics (10 by 20 pixels at 96 pixels per
// inch), so the figures show the formatter alone, not font measuring.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFFormatter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqVirtPage.h"

namespace {

class TFixedEngine : public TZqRTFEngineEdit {
public:
  using TZqRTFEngineEdit::TZqRTFEngineEdit;
  void InitializePar(TZqRTFDataBlock* block, TParagraph* par, int32_t, int32_t) override {
    if (par == nullptr || (block != nullptr && block->_TestNumberOnly)) return;
    par->NeedCharPos();
    for (int32_t i = 0; i < par->CharCount; ++i) {
      par->CharPos[static_cast<size_t>(i)] = TZqCharPos{20, 10, 16, 0};
    }
    par->_DefaultHeight = 20;
    par->_DefaultBase = 16;
    InitParPadding(block, par);
    par->prop.Exclude(paprMustInit);
  }
};

// 40 lines of 60 characters a page; paragraphs of 5 lines, 8 a page.
struct TLongDocument {
  explicit TLongDocument(int32_t pages) : doc(nullptr, &props), engine(nullptr) {
    props.SetAlwaysFormatWithScreenRes(true);
    doc.SetFormatOptionsEx2(0);
    TTextHeader& h = doc.Header();
    h.SetLeftMargin(720);
    h.SetRightMargin(720);
    h.SetTopMargin(720);
    h.SetBottomMargin(720);
    h.SetPageWidth(600 * 15 + 1440);
    h.SetPageHeight(800 * 15 + 1440);
    engine.SetRTFDataOrProps(&doc, nullptr);
    engine.RTFData();
    body = doc.Get(zqIsBody, zqraOnAllPages, u"");
    std::u16string text;
    for (int32_t i = 0; i < 280; ++i) {
      text += i % 7 == 6 ? u' ' : static_cast<char16_t>(u'a' + i % 26);
    }
    TParagraph* par = body->FirstPar();
    for (int32_t i = 0; i < pages * 8; ++i) {
      if (i > 0) par = body->AppendNewPar(true);
      par->Insert(0, text, 0);
      par->prop.Include(paprMustInit);
    }
    body->Reformat(0, -1, nullptr, nullptr);
  }
  TZqRTFProps props;
  TZqRTFDataCollection doc;
  TFixedEngine engine;
  TZqRTFDataBlock* body = nullptr;
};

void BM_PageLayoutFull(benchmark::State& state) {
  TLongDocument d(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    d.body->Reformat(0, -1, nullptr, nullptr);
    benchmark::DoNotOptimize(d.body->PageList().Count());
  }
  state.counters["pages"] = d.body->PageList().Count();
}
BENCHMARK(BM_PageLayoutFull)->Arg(300)->Unit(benchmark::kMillisecond);

// Every paragraph measured again, as after a change of the resolution.
void BM_PageLayoutFullMeasured(benchmark::State& state) {
  TLongDocument d(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    for (TParagraph* p = d.body->_FFirstPar(); p != nullptr; p = p->NextPar()) {
      p->prop.Include(paprMustInit);
    }
    d.body->Reformat(0, -1, nullptr, nullptr);
    benchmark::DoNotOptimize(d.body->PageList().Count());
  }
}
BENCHMARK(BM_PageLayoutFullMeasured)->Arg(300)->Unit(benchmark::kMillisecond);

// One character typed (and, the next time, deleted) in a paragraph on
// page 150, then the pages around it laid out again.
void BM_PageLayoutSpeedTyping(benchmark::State& state) {
  TLongDocument d(300);
  TParagraph* par = d.body->_FFirstPar();
  for (int32_t i = 0; i < 150 * 8 + 3; ++i) par = par->NextPar();
  const int32_t page = par->pagenr;
  bool typed = false;
  for (auto _ : state) {
    if (typed) {
      par->DeleteChars(100, 1);
    } else {
      par->Insert(100, u"x", 0);
    }
    typed = !typed;
    par->prop.Include(paprMustInit);
    d.body->Reformat(page, page, nullptr, nullptr);
    benchmark::DoNotOptimize(d.body->PageList().Count());
  }
  if (!d.doc.LastReformatWasSpeedReformat) state.SkipWithError("not a speed reformat");
  state.counters["pages"] = d.body->PageList().Count();
}
BENCHMARK(BM_PageLayoutSpeedTyping)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// A table of five columns with a header row, long enough for about 100
// pages, laid out in full: the header row repeats on every page.
void BM_PageLayoutTable(benchmark::State& state) {
  TLongDocument d(0);
  TParagraph* table = TParagraph::CreateTable(d.body->FirstPar());
  TParagraph* last = nullptr;
  const int32_t rows = static_cast<int32_t>(state.range(0));
  for (int32_t r = 0; r <= rows; ++r) {
    std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
    style->SetLastRow(last);
    for (int32_t c = 0; c < 5; ++c) {
      style->InputCell()->Insert(0, r == 0 ? u"heading" : u"cell text", 0);
    }
    last = table->EndRow(std::move(style));
  }
  table->ChildPar()->prop.Include(paprIsHeader);
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      cell->prop.Include(paprMustInit);
    }
  }
  d.body->Reformat(0, -1, nullptr, nullptr);
  for (auto _ : state) {
    d.body->Reformat(0, -1, nullptr, nullptr);
    benchmark::DoNotOptimize(d.body->PageList().Count());
  }
  state.counters["pages"] = d.body->PageList().Count();
}
BENCHMARK(BM_PageLayoutTable)->Arg(3700)->Unit(benchmark::kMillisecond);

}  // namespace
