// Mouse hit tests on the desk: 10,000 clicks spread over the text of two
// laid-out pages (fixed metrics, 10 by 20 pixels a character at 96 pixels
// per inch), each turned into a page and then into a block, paragraph and
// position, as a click does it. The goal is below 5 ms for the 10,000.
#include <benchmark/benchmark.h>

#include <vector>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "tests/engine/hittest_test_support.h"

namespace {

struct TClick {
  int32_t x;
  int32_t y;
};

void BM_TenThousandHits(benchmark::State& state) {
  // Two pages of 40 lines of 60 characters, paragraphs of three lines.
  hittest::HitDoc d(40, 60);
  std::vector<TParagraph*> pars;
  for (int i = 0; i < 26; ++i) {
    pars.push_back(
        d.Add(u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
              u"eiusmod tempor incididunt ut labore et dolore magna aliqua. Ut "
              u"enim ad minim veniam, quis nostrud exercitation ullamco"));
  }
  d.Show(zqlayFullLayout);
  std::vector<TClick> clicks;
  for (size_t i = 0; clicks.size() < 10000; ++i) {
    TParagraph* par = pars[i % pars.size()];
    const int32_t pos = static_cast<int32_t>((i * 37) % static_cast<size_t>(par->CharCount + 1));
    int32_t page = 0;
    int32_t x = 0;
    int32_t y = 0;
    if (d.engine.GetXYPositionAtRTF(d.body, par, pos, page, x, y, {zqCalcScrolling})) {
      clicks.push_back({x + static_cast<int32_t>(i % 7), y + 2 + static_cast<int32_t>(i % 11)});
    }
  }
  int64_t found = 0;
  for (auto _ : state) {
    for (const TClick& click : clicks) {
      int32_t x = click.x;
      int32_t y = click.y;
      const int32_t page = d.engine.GetPageAtXY(x, y, false, false);
      TZqRTFDataBlock* block = nullptr;
      TParagraph* par = nullptr;
      int32_t pos = 0;
      TZqFrameBorder border;
      TZqTextObj* object = nullptr;
      TZqPaintSizerRects sizer = zqSizeNone;
      TObject* link = nullptr;
      found += d.engine.GetRTFPositionAtXY(page, x, y, block, par, pos, border, object, sizer, link,
                                           true, {})
                   ? 1
                   : 0;
    }
  }
  benchmark::DoNotOptimize(found);
  state.counters["hits"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TenThousandHits)->Unit(benchmark::kMillisecond);

}  // namespace
