// What editors and writers ask of a long text block all the time: the
// paragraph of a linear position and back, paragraph paths read one after
// the other, the numbers of a long outline, text with many breaks pasted at
// once, and the header of each page of a long document.
#include <benchmark/benchmark.h>

#include "platform/rtl/strutils.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

// Builds a three-level outline in memory and times position lookups, paragraph paths, renumbering,
// pasting and the choice of a footer on it. Each benchmark makes its own document: the constructor
// first adds the level styles, then fills the body with paragraphs that refer to them by ID. The
// lookups and the renumbering take the number of paragraphs from the benchmark argument, while
// pasting and the footer choice start from a single one.
struct TDocument {
  // A body of count paragraphs of 40 characters.
  explicit TDocument(int32_t count) {
    doc.OptimizeLastPar = true;
    doc.SetFormatOptionsEx(zqfNumberingControlledByStyles);
    TZqRTFStyleCollection* styles = props.ParStyles();
    for (int32_t level = 1; level <= 3; ++level) {
      TZqTextStyle* style = styles->AddStyle(u"Level" + IntToStr(level), ZqStyleUsedByAll);
      style->ASet(ZqAT_NumberMode, 1);
      style->ASet(ZqAT_NumberLevel, level);
      levelStyles[level - 1] = styles->GetID(u"Level" + IntToStr(level));
    }
    const std::u16string text(40, u'x');
    for (int32_t i = 0; i < count; ++i) {
      TParagraph* par = body->AppendNewPar(true);
      par->InsertQuickly(0, text, 0);
      // The levels cycle through the paragraphs: i = 4 gives 4 % 3 = 1, so the fifth paragraph
      // gets Level2.
      par->ASetBaseStyle(levelStyles[i % 3]);
    }
  }

  // The order of these members matters: doc takes the address of props, and body is fetched from
  // doc. Destruction runs in reverse, so props outlives doc.
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  int32_t levelStyles[3] = {};
};

// SetPosition returns the paragraph and writes the offset inside it to posinpar; GetPosition turns
// the pair back into a linear position. Each pass asks for the same middle position.
void BM_BlockPositionRoundTrip(benchmark::State& state) {
  TDocument d(static_cast<int32_t>(state.range(0)));
  const int32_t middle = d.body->TextLength() / 2;
  for (auto _ : state) {
    int32_t posinpar = 0;
    TParagraph* par = d.body->SetPosition(middle, posinpar);
    benchmark::DoNotOptimize(d.body->GetPosition(par, posinpar));
  }
}
BENCHMARK(BM_BlockPositionRoundTrip)->Arg(1000)->Arg(10000);

// What a keystroke asks: positions a few lines around the cursor, with a
// character typed at the cursor in between.
void BM_BlockPositionNearCursor(benchmark::State& state) {
  TDocument d(static_cast<int32_t>(state.range(0)));
  const int32_t middle = d.body->TextLength() / 2;
  int32_t cursorPos = 0;
  TParagraph* cursorPar = d.body->SetPosition(middle, cursorPos);
  int32_t step = 0;
  for (auto _ : state) {
    // The factor runs from -4 to 4, so the positions sweep from middle - 492 to middle + 492, in
    // steps of about three paragraphs.
    const int32_t pos = middle + ((step++ % 9) - 4) * 123;
    int32_t posinpar = 0;
    TParagraph* par = d.body->SetPosition(pos, posinpar);
    benchmark::DoNotOptimize(d.body->GetPosition(par, posinpar));
    benchmark::DoNotOptimize(d.body->GetPosition(cursorPar, cursorPos));
    // step was already incremented above, so the first edit comes in the 64th pass. Deleting the
    // typed character at once keeps the text length, so middle and cursorPos stay valid.
    if (step % 64 == 0) {
      cursorPar->Insert(cursorPos, u"x", 0);
      cursorPar->DeleteChars(cursorPos, 1);
    }
  }
}
BENCHMARK(BM_BlockPositionNearCursor)->Arg(1000)->Arg(10000);

void BM_BlockParagraphPathsInOrder(benchmark::State& state) {
  TDocument d(static_cast<int32_t>(state.range(0)));
  d.body->old_parposcache = true;
  for (auto _ : state) {
    int32_t first = 0, second = 0, child = 0;
    for (TParagraph* p = d.body->_FFirstPar(); p != nullptr; p = p->NextPar()) {
      // The three numbers filled in here are the path that ParagraphFind resolves in the next
      // call.
      d.body->GetParagraphNr(p, first, second, child);
      benchmark::DoNotOptimize(d.body->ParagraphFind(first, second, child));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlockParagraphPathsInOrder)->Arg(1000)->Arg(10000);

void BM_BlockRenumberOutline(benchmark::State& state) {
  TDocument d(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) d.body->RenumberText(nullptr);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlockRenumberOutline)->Arg(10000);

void BM_BlockInsertTextWithBreaks(benchmark::State& state) {
  std::u16string text;
  for (int32_t i = 0; i < state.range(0); ++i) text += u"a line of pasted text\r";
  for (auto _ : state) {
    // The insertion makes the document longer, so each pass starts from a fresh one, built while
    // the clock is stopped.
    state.PauseTiming();
    TDocument d(1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(d.body->InsertText(5, text, u""));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlockInsertTextWithBreaks)->Arg(1000);

void BM_HeaderChoicePerPage(benchmark::State& state) {
  TDocument d(1);
  for (TZqPagePropertyRange range : {zqraOnFirstPage, zqraOnOddPages, zqraOnEvenPages}) {
    d.doc.Append(zqIsHeader, range, u"");
    d.doc.Append(zqIsFooter, range, u"");
  }
  int32_t page = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.doc.FindSpecialText(nullptr, 0, page, zqIsFooter, false, false, 0));
    // Pages run from 0 to 499 and start over, so odd and even pages alternate and page 0 returns
    // every 500 passes.
    page = (page + 1) % 500;
  }
}
BENCHMARK(BM_HeaderChoicePerPage);

}  // namespace
