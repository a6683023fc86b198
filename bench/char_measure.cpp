// Character measuring of a long plain body: every paragraph of a 300-page
// document measured by the paint engine, as a first layout does; the same
// followed by the quick line breaker, as typing does; and the full layout
// of the body with its measuring. Reported as milliseconds per 100 pages.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "source/engine/ZqParagraphBreaker.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

constexpr int kPages = 300;
// A page of 11-point text holds about 3000 characters in five paragraphs.
constexpr int kParagraphsPerPage = 5;
constexpr int kParagraphLength = 600;

struct TBody {
  explicit TBody(int paragraphs = kPages * kParagraphsPerPage) {
    TZqRTFDataCollectionBase* data = engine.RTFData();
    data->UpdateReformatMode(true, true);
    TZqCharAttr ca;
    ca.Set(ZqAT_CharFont, data->RTFProps()->AddFontName(u"Arial"));
    ca.Set(ZqAT_CharFontSize, 1100);
    const auto attr = static_cast<uint32_t>(data->RTFProps()->Attributes()->GetIndex(ca));
    body = data->Get(zqIsBody, zqraOnAllPages, u"");
    std::mt19937 random(11);
    const std::u16string letters = u"etaoinshrdlucmfwypvbgkqjxz";
    TParagraph* par = body->FirstPar();
    for (int p = 0; p < paragraphs; ++p) {
      std::u16string text;
      while (static_cast<int>(text.size()) < kParagraphLength) {
        const int length = 1 + static_cast<int>(random() % 9);
        for (int i = 0; i < length; ++i) text += letters[random() % letters.size()];
        text += random() % 12 == 0 ? u", " : u" ";
      }
      if (p > 0) par = par->AppendNewPar(true);
      par->SetText(text, attr);
      pars.push_back(par);
    }
  }

  TZqRTFEnginePaint engine{nullptr};
  TZqRTFDataBlock* body = nullptr;
  std::vector<TParagraph*> pars;
};

void BM_InitializeParPlainBody(benchmark::State& state) {
  TBody doc;
  int64_t characters = 0;
  for (TParagraph* par : doc.pars) characters += par->CharCount;
  for (auto _ : state) {
    for (TParagraph* par : doc.pars) doc.engine.InitializePar(doc.body, par, 0, 1 << 30);
  }
  state.SetItemsProcessed(state.iterations() * characters);
  // Time per 100 pages (shown with its unit).
  state.counters["per_100_pages"] = benchmark::Counter(
      kPages / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InitializeParPlainBody)->Unit(benchmark::kMillisecond);

// Paragraphs that fill 300 letter pages with one-inch margins (about
// 4,400 characters a page).
constexpr int kLetterParagraphs = 2200;

// A letter page with one-inch margins; the body laid out once, so that
// every paragraph has the lines the quick breaker keeps.
void LayOutOnLetterPages(TBody& doc) {
  TTextHeader& h = doc.engine.RTFData()->Header();
  h.SetPageWidth(12240);
  h.SetPageHeight(15840);
  h.SetLeftMargin(1440);
  h.SetRightMargin(1440);
  h.SetTopMargin(1440);
  h.SetBottomMargin(1440);
  for (TParagraph* par : doc.pars) par->prop.Include(paprMustInit);
  doc.body->Reformat(0, -1, nullptr, nullptr);
}

// Measuring and breaking every paragraph, as after a keystroke in each.
void BM_MeasureAndBreakPlainBody(benchmark::State& state) {
  TBody doc(kLetterParagraphs);
  LayOutOnLetterPages(doc);
  const int32_t pages = doc.body->PageList().Count();
  int64_t declined = 0;
  for (auto _ : state) {
    for (TParagraph* par : doc.pars) {
      doc.engine.InitializePar(doc.body, par, 0, 1 << 30);
      declined += par->Reformat(false, 0, 0);
    }
  }
  state.counters["pages"] = pages;
  state.counters["declined"] = static_cast<double>(declined);
  state.counters["per_100_pages"] = benchmark::Counter(
      pages / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MeasureAndBreakPlainBody)->Unit(benchmark::kMillisecond);

// The full layout of the body, every paragraph measured anew in its font.
void BM_FullLayoutMeasuredPlainBody(benchmark::State& state) {
  TBody doc(kLetterParagraphs);
  LayOutOnLetterPages(doc);
  for (auto _ : state) {
    for (TParagraph* par : doc.pars) par->prop.Include(paprMustInit);
    doc.body->Reformat(0, -1, nullptr, nullptr);
  }
  state.counters["pages"] = doc.body->PageList().Count();
}
BENCHMARK(BM_FullLayoutMeasuredPlainBody)->Unit(benchmark::kMillisecond);

}  // namespace
