// Editing long paragraphs: typing and deleting single characters in the
// middle, deleting runs, and splitting and joining paragraphs that hold
// text objects.
#include <benchmark/benchmark.h>

#include <memory>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

// Measures edits inside one long paragraph, where each timed iteration puts back as many
// characters as it takes out, so the length holds steady. Paragraph refills the first paragraph of
// the body, and the benchmarks then insert, delete, split or join at a position fixed before
// timing. The order of the members matters, since doc takes the address of props and body is
// appended to doc.
struct TDocument {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  TZqRTFDataBlock* body = doc.Append(zqIsBody, zqraOnAllPages, u"");

  // A paragraph of length characters with an object every 100.
  TParagraph* Paragraph(int32_t length) {
    TParagraph* par = body->FirstPar();
    par->ClearText(true);
    for (int32_t i = 0; i < length; ++i) {
      if (i % 100 == 50) {
        auto obj = std::make_unique<TZqTextObj>();
        obj->_SetObjType(zqobjBookmark);
        par->Insert(par->CharCount, std::move(obj), u'\x01', 1);
      } else {
        const char16_t c = static_cast<char16_t>(u'a' + i % 26);
        par->Insert(par->CharCount, std::u16string_view(&c, 1), static_cast<uint32_t>(i / 10 % 7));
      }
    }
    return par;
  }
};

void BM_TypeAndDeleteInTheMiddle(benchmark::State& state) {
  TDocument d;
  TParagraph* par = d.Paragraph(static_cast<int32_t>(state.range(0)));
  const int32_t middle = par->CharCount / 2;
  for (auto _ : state) {
    par->Insert(middle, u"x", 3);
    par->DeleteChar(middle);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TypeAndDeleteInTheMiddle)->Arg(1000)->Arg(100000);

void BM_DeleteRunsAndRetype(benchmark::State& state) {
  TDocument d;
  TParagraph* par = d.Paragraph(static_cast<int32_t>(state.range(0)));
  const int32_t from = par->CharCount / 3;
  const std::u16string run(64, u'r');
  for (auto _ : state) {
    // The run starts at 33333 for 100000 characters and covers the object at 33350, so the first
    // iteration removes an object and later ones delete only the retyped letters.
    par->DeleteChars(from, 64);
    par->Insert(from, run, 2);
  }
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_DeleteRunsAndRetype)->Arg(100000);

void BM_SplitAndJoin(benchmark::State& state) {
  TDocument d;
  TParagraph* par = d.Paragraph(static_cast<int32_t>(state.range(0)));
  const int32_t cut = par->CharCount / 4;
  for (auto _ : state) {
    // The join below restores the full length before the next split. With 400 characters the cut
    // is at 100, so 300 characters count as moved per iteration.
    par->SplitAt(cut, false);
    par->DeleteParagraphEnd();
  }
  state.SetItemsProcessed(state.iterations() * (par->CharCount - cut));
}
BENCHMARK(BM_SplitAndJoin)->Arg(400)->Arg(100000);

}  // namespace
