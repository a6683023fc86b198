// Character measuring of a long plain body: every paragraph of a 300-page
// document measured by the paint engine, as a first layout does. Reported
// as milliseconds per 100 pages.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

constexpr int kPages = 300;
// A page of 11-point text holds about 3000 characters in five paragraphs.
constexpr int kParagraphsPerPage = 5;
constexpr int kParagraphLength = 600;

struct TBody {
  TBody() {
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
    for (int p = 0; p < kPages * kParagraphsPerPage; ++p) {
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

}  // namespace
