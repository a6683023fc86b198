// Writing and reading 10 MB of the native tagged format: a document of
// paragraphs of 300 to 700 characters with bold and coloured runs, accented
// letters and markup characters, and a small table every hundredth
// paragraph, written through the document's saving and read back into
// fresh documents.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_random.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {

constexpr int64_t kSize = 10 << 20;

// Fills the document until its saved form reaches about 10 MB.
void FillDocument(TZqRTFDataCollectionBase& doc, TZqRTFProps& props) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  TZqCharAttr bold;
  bold.Set(ZqAT_CharStyleMask, 1);
  bold.Set(ZqAT_CharStyleON, 1);
  // Text runs refer to attributes by index. Both indices come from props, so the caller must pass
  // the props the document was built on.
  const auto boldIndex = static_cast<uint32_t>(props.Attributes()->GetIndex(bold));
  TZqCharAttr red;
  red.Set(ZqAT_CharColor, props.AddColor(0x0000FF));
  const auto redIndex = static_cast<uint32_t>(props.Attributes()->GetIndex(red));
  TBenchRandom random(7);
  // A running estimate of the saved size, since saving to measure it would cost far more. It
  // decides when to stop; the file_MB counters show the real size.
  int64_t bytes = 0;
  int paragraphs = 0;
  while (bytes < kSize) {
    TParagraph* par = body->AppendNewPar(true);
    std::u16string text;
    const size_t length = 300 + random.Next() % 400;
    for (size_t i = 0; i < length; ++i) {
      // Of 200 values one gives the accented letter, one the markup character, 33 a blank and 165
      // a letter. The first two are charged with 6 and 4 bytes because they take more room when
      // saved.
      const uint32_t pick = random.Next() % 200;
      if (pick == 0) {
        text += u'\u00E9';
        bytes += 6;
      } else if (pick == 1) {
        text += u'<';
        bytes += 4;
      } else if (pick < 35) {
        text += u' ';
        ++bytes;
      } else {
        text += static_cast<char16_t>(u'a' + pick % 26);
        ++bytes;
      }
    }
    par->Insert(0, text, 0);
    // CharCount is read anew for each call, so each run lands behind the one before. The two runs
    // have 18 characters; the 40 bytes charged leave 22 for their markup.
    par->Insert(par->CharCount, u" bold words", boldIndex);
    par->Insert(par->CharCount, u" in red", redIndex);
    bytes += 40;
    if (++paragraphs % 100 == 0) {
      TParagraph* table = TParagraph::CreateTable(par);
      for (int r = 0; r < 2; ++r) {
        TParagraph* row = table->AppendNewRow(true);
        for (int c = 0; c < 3; ++c) row->AppendNewCell(true)->Insert(0, u"cell text", 0);
      }
      // An empty paragraph after the table. It is not counted in paragraphs, so tables stay a
      // hundred text paragraphs apart.
      body->AppendNewPar(true);
      bytes += 200;
    }
  }
}

std::string SavedDocument() {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  FillDocument(doc, props);
  TMemoryStream stream;
  doc.SaveToStream(stream, u"QVX");
  // Copies the bytes out, because the stream's memory ends with this function.
  return std::string(reinterpret_cast<const char*>(stream.Memory()),
                     static_cast<size_t>(stream.Size()));
}

void BM_WriteQVX(benchmark::State& state) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  FillDocument(doc, props);
  int64_t size = 0;
  for (auto _ : state) {
    // A new stream for each save, so the time includes growing its memory from nothing.
    TMemoryStream stream;
    if (!doc.SaveToStream(stream, u"QVX")) state.SkipWithError("save failed");
    size = stream.Size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["file_MB"] = static_cast<double>(size) / (1 << 20);
}
BENCHMARK(BM_WriteQVX)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ReadQVX(benchmark::State& state) {
  const std::string qvx = SavedDocument();
  TMemoryStream stream;
  stream.WriteBuffer(qvx.data(), static_cast<int64_t>(qvx.size()));
  for (auto _ : state) {
    state.PauseTiming();
    auto props = std::make_unique<TZqRTFProps>();
    auto doc = std::make_unique<TZqRTFDataCollectionBase>(props.get());
    // The stream stands at its end after the write above and has been read by earlier runs, so
    // each load needs it rewound.
    stream.SetPosition(0);
    state.ResumeTiming();
    if (!doc->LoadFromStream(stream, u"QVX", false)) state.SkipWithError("load failed");
    state.PauseTiming();
    // The document goes before the props it was built on; both are freed outside the timing.
    doc.reset();
    props.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(qvx.size()));
  state.counters["file_MB"] = static_cast<double>(qvx.size()) / (1 << 20);
}
BENCHMARK(BM_ReadQVX)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
