// What undo costs while the user works: typing into a paragraph deep in a
// long body (each word a new step, so each records a text snapshot found
// again by its path), undoing it all, and a whole-body snapshot.
#include <benchmark/benchmark.h>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"

namespace {

struct TDocument {
  // A body of count paragraphs of 80 characters, recording undo.
  explicit TDocument(int32_t count) {
    const std::u16string text(80, u'x');
    for (int32_t i = 0; i < count; ++i) body->AppendNewPar(true)->Insert(0, text, 0);
    body->SetActivateUNDO(true);
    doc.Cursor()->EnterBlock(body);
  }
  TParagraph* Par(int32_t index) const {
    TParagraph* p = body->_FFirstPar();
    while (index-- > 0) p = p->NextPar();
    return p;
  }

  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  TZqRTFDataBlock* body = doc.Append(zqIsBody, zqraIgnored, u"");
};

void BM_TypeWordsAndUndoThem(benchmark::State& state) {
  TDocument d(static_cast<int32_t>(state.range(0)));
  TParagraph* par = d.Par(static_cast<int32_t>(state.range(0)) - 1);
  for (auto _ : state) {
    for (int32_t word = 0; word < 50; ++word) {
      d.doc.AlwaysNewUndolevel();
      par->Insert(0, u"word ", 0);
    }
    while (d.doc.CanUndo()) d.doc.Undo();
    d.doc.UndoClear();
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_TypeWordsAndUndoThem)->Arg(100)->Arg(5000);

void BM_CompleteTextSnapshot(benchmark::State& state) {
  TDocument d(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    d.doc.UndoStoreComplete();
    d.doc.UndoClear();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompleteTextSnapshot)->Arg(1000);

}  // namespace
