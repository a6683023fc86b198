// Questions the cursor and the painter ask a laid-out paragraph all the
// time: the character under an x, the x and line of a position, word
// starts; and the sweeps that change one character code in a long run,
// and the number texts of a long outline.
#include <benchmark/benchmark.h>

#include <memory>

#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"

namespace {

// Times questions put to a paragraph whose layout is written by hand, attribute changes over its
// whole length, and the number text at the end of a long outline. LaidOut gives the first four
// benchmarks their text, character positions and lines without calling a formatter, while the
// outline benchmark builds its own paragraphs. The hit test and the position lookup move by a
// fixed step and wrap around, which spreads the questions evenly and repeatably.
constexpr int32_t kLineLength = 80;
constexpr uint16_t kCharWidth = 7;

struct TDocument {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  TZqRTFDataBlock* body = doc.Append(zqIsBody, zqraOnAllPages, u"");

  // A paragraph of length characters (words of five letters, a tab now and
  // then) with attribute runs of 10 characters, laid out in lines of 80
  // characters of 7 pixels.
  TParagraph* LaidOut(int32_t length) {
    TParagraph* par = body->FirstPar();
    par->ClearText(true);
    for (int32_t i = 0; i < length; ++i) {
      // Every sixth character ends a word, and every tenth of these is a tab: index 5 is a space,
      // 59 a tab and 65 a space again.
      const char16_t c =
          i % 6 == 5 ? (i % 60 == 59 ? u'\t' : u' ') : static_cast<char16_t>(u'a' + i % 26);
      par->InsertQuickly(par->CharCount, std::u16string_view(&c, 1),
                         static_cast<uint32_t>(i / 10 % 7));
    }
    // Called once the text is complete, so that there is a position for each character the loop
    // below writes to.
    par->NeedCharPos();
    for (int32_t i = 0; i < par->CharCount; ++i) {
      // Offsets count from the previous character and begin again at 0 on each line: index 79 has
      // 7, 80 has 0 and 81 has 7.
      par->CharPos.SetMember(i, &TZqCharPos::xoff, i % kLineLength == 0 ? 0 : kCharWidth);
      par->CharPos.SetMember(i, &TZqCharPos::Width, kCharWidth);
      par->CharPos.SetMember(i, &TZqCharPos::Height, 14);
    }
    for (int32_t start = 0, lin = 0; start < par->CharCount; start += kLineLength, ++lin) {
      TLine line;
      line.CharStart = start;
      line.CharPLen = std::min(kLineLength, par->CharCount - start);
      line.Height = 16;
      par->MakeLine(lin, line);
    }
    par->prop.Exclude(paprMustReformat);
    return par;
  }
};

void BM_HitTestWithinALine(benchmark::State& state) {
  TDocument d;
  TParagraph* par = d.LaidOut(static_cast<int32_t>(state.range(0)));
  const int32_t lin = par->LastLine() / 2;
  int32_t x = 0;
  for (auto _ : state) {
    bool found = false;
    benchmark::DoNotOptimize(par->LinePosFromX(lin, x, found));
    // A line is 560 pixels wide and 37 shares no factor with 560, so x takes all 560 values before
    // it repeats; 555 is followed by 32.
    x = (x + 37) % (kLineLength * kCharWidth);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTestWithinALine)->Arg(100000);

void BM_XAndLineOfPositions(benchmark::State& state) {
  TDocument d;
  TParagraph* par = d.LaidOut(static_cast<int32_t>(state.range(0)));
  int32_t pos = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(par->XFromPosInPar(pos));
    // 997 shares no factor with 1000 or 100000, so every position gets its turn. With 1000
    // characters the order is 0, 997, 994 and so on.
    pos = (pos + 997) % par->CharCount;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_XAndLineOfPositions)->Arg(1000)->Arg(100000);

void BM_WordStarts(benchmark::State& state) {
  TDocument d;
  TParagraph* par = d.LaidOut(static_cast<int32_t>(state.range(0)));
  // Words take six characters with their separator, so 100000 characters hold 16666 full words and
  // the last of them, number 16665 counted from 0, is asked for.
  for (auto _ : state) benchmark::DoNotOptimize(par->GetWordOffset(par->CharCount / 6 - 1));
  state.SetItemsProcessed(state.iterations() * par->CharCount);
}
BENCHMARK(BM_WordStarts)->Arg(100000);

void BM_ChangeOneCodeInARun(benchmark::State& state) {
  TDocument d;
  TParagraph* par = d.LaidOut(static_cast<int32_t>(state.range(0)));
  int32_t size = 800;
  for (auto _ : state) {
    par->CharAttrModify(ZqAT_CharFontSize, size, zqSetValue, 0, par->CharCount);
    // The size flips between 800 and 1000, so no pass sets the value the previous pass left
    // behind.
    size = size == 800 ? 1000 : 800;
  }
  state.SetItemsProcessed(state.iterations() * par->CharCount);
}
BENCHMARK(BM_ChangeOneCodeInARun)->Arg(100000);

void BM_OutlineNumberTexts(benchmark::State& state) {
  TDocument d;
  TZqNumberGroupItems levels{};
  d.props.NumberStyles()->NewOutlineGroup(TZqNewOutlineGroupModess{zqNumLegal}, levels, 0);
  TParagraph* last = d.body->FirstPar();
  const int32_t count = static_cast<int32_t>(state.range(0));
  for (int32_t i = 0; i < count; ++i) {
    TParagraph* par = i == 0 ? last : last->AppendNewPar(true);
    // Levels run 1, 2, 3 and three paragraphs in a row share a number: i = 4 is level 2 with
    // number 2. The array of styles counts from 0, hence the level - 1 below.
    const int32_t level = 1 + i % 3;
    par->ASet(ZqAT_NumberStyle, levels[static_cast<size_t>(level - 1)]->StyleID());
    par->ASet(ZqAT_NumberLevel, level);
    par->Number = i / 3 + 1;
    last = par;
  }
  for (auto _ : state) {
    TZqTextStyle* numberStyle = nullptr;
    benchmark::DoNotOptimize(last->GetNumberText(numberStyle, false));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutlineNumberTexts)->Arg(3000);

}  // namespace
