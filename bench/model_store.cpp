// Reading and writing attribute cells of typical stores: a paragraph with a
// handful of codes, a style with many, and reads through a base style.
#include <benchmark/benchmark.h>

#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Sets five codes and leaves out ZqAT_IndentRight, which BM_AGetParagraph needs as its absent
// code. BM_AGetInheritedThroughBaseStyle relies on ZqAT_SpaceAfter being among them.
void FillParagraph(TZqTextStyle& s) {
  s.ASet(ZqAT_IndentLeft, 720);
  s.ASet(ZqAT_SpaceAfter, 120);
  s.ASet(ZqAT_Alignment, 3);
  s.ASet(ZqAT_NumberStyle, 2);
  s.ASet(ZqAT_BorderFlags, 15);
}

void BM_AGetParagraph(benchmark::State& state) {
  TZqRTFProps props;
  TZqTextStyle store(&props);
  FillParagraph(store);
  int32_t sum = 0;
  for (auto _ : state) {
    int32_t v;
    if (store.AGet(ZqAT_IndentLeft, v)) sum += v;
    if (store.AGet(ZqAT_BorderFlags, v)) sum += v;
    if (store.AGet(ZqAT_IndentRight, v)) sum += v;  // absent
    sum += store.AGetDef(ZqAT_Alignment, 0);
  }
  benchmark::DoNotOptimize(sum);
  // Three AGet calls and one AGetDef make four reads an iteration; a changed loop body needs a
  // changed factor.
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_AGetParagraph);

void BM_ASetParagraph(benchmark::State& state) {
  TZqRTFProps props;
  TZqTextStyle store(&props);
  FillParagraph(store);
  int32_t i = 0;
  for (auto _ : state) {
    // The mask runs the value through 0 to 255 and round again, so this write differs from the
    // stored value each time, starting with 0 over the 120 of FillParagraph.
    benchmark::DoNotOptimize(store.ASet(ZqAT_SpaceAfter, i & 255));
    benchmark::DoNotOptimize(store.ASet(ZqAT_IndentLeft, 720));  // unchanged
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ASetParagraph);

void BM_AGetStyleStore(benchmark::State& state) {
  TZqRTFProps props;
  TZqTextStyle store(&props);
  for (int32_t code = 1; code <= 24; ++code) store.ASet(code, code);
  int32_t sum = 0;
  for (auto _ : state) {
    int32_t v;
    // Codes 1 to 24 were stored, so five of these lookups succeed and 90 takes the path of a
    // missing code.
    for (int32_t code : {1, 3, 8, 17, 24, 90}) {
      if (store.AGet(code, v)) sum += v;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_AGetStyleStore);

void BM_AGetInheritedThroughBaseStyle(benchmark::State& state) {
  TZqRTFProps props;
  TZqTextStyle* normal = props.ParStyles()->AddStyle(u"Normal", ZqStyleUsedByAll);
  FillParagraph(*normal);
  TZqTextStyle store(&props);
  store.SetABaseStyleName(u"Normal");
  // The store gets a code of its own but no ZqAT_SpaceAfter, so the read below has to go to the
  // style "Normal" to find the 120.
  store.ASet(ZqAT_CharFontSize, 1100);
  int32_t sum = 0;
  for (auto _ : state) {
    int32_t v;
    if (store.AGetInherited(ZqAT_SpaceAfter, v)) sum += v;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AGetInheritedThroughBaseStyle);

void BM_CreateFillAndFree(benchmark::State& state) {
  TZqRTFProps props;
  for (auto _ : state) {
    // The store is made inside the loop, so its construction and destruction are timed as well;
    // the props are shared and are not.
    TZqTextStyle store(&props);
    FillParagraph(store);
    benchmark::DoNotOptimize(store._AGetZqAT_Count());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateFillAndFree);

}  // namespace
