// Collecting character attributes the way the format readers do: a stored
// interface is changed by each formatting instruction and asked for its
// cache index for every character inserted; and the character part of the
// style string that the clipboard and the attribute dialogs exchange.
#include <benchmark/benchmark.h>

#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"

namespace {

// Characters between two formatting changes: the remembered index answers.
void BM_StoredIndexPerCharacter(benchmark::State& state) {
  TZqRTFProps props;
  TZqStoredCharAttrInterface attr(&props);
  attr.SetFontName(u"Arial");
  attr.SetFontSize(11);
  const int64_t runLength = state.range(0);
  int64_t i = 0;
  for (auto _ : state) {
    if (++i % runLength == 0) {
      // A reader switching bold on and off between runs.
      if ((i / runLength) % 2 == 0) {
        attr.IncludeStyle(afsBold);
      } else {
        attr.ExcludeStyle(afsBold);
      }
    }
    benchmark::DoNotOptimize(attr.GetCharAttr());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoredIndexPerCharacter)->Arg(1)->Arg(20);

void Fill(TZqAbstractCharAttrInterface& attr) {
  attr.SetFontName(u"Courier New");
  attr.SetFontSize(10.5f);
  attr.IncludeStyle(afsBold);
  attr.IncludeStyle(afsItalic);
  attr.SetColor(0x123456);
  attr.SetCharSpacing(-20);
  attr.SetUnderlineMode(1);
}

void BM_CharStyleStringWrite(benchmark::State& state) {
  TZqRTFProps props;
  TZqStoredCharAttrInterface attr(&props);
  Fill(attr);
  for (auto _ : state) benchmark::DoNotOptimize(attr.AGetZqSS(false, true));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CharStyleStringWrite);

void BM_CharStyleStringRead(benchmark::State& state) {
  TZqRTFProps props;
  TZqStoredCharAttrInterface source(&props);
  Fill(source);
  const AnsiString text = source.AGetZqSS(false, true);
  TZqStoredCharAttrInterface target(&props);
  for (auto _ : state) {
    target.ASetZqSS(text, false, true);
    benchmark::DoNotOptimize(target.GetCharAttr());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CharStyleStringRead);

}  // namespace
