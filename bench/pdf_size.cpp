// The size of the program's PDF of a book-length document (the styled
// survey log of the shared fixtures, about 177 pages, and its body 4 and
// 16 times over in one document), exported through the editor-bound export
// as the program exports it: TrueType subsets of the used characters,
// compressed streams. The counters give the file's bytes, its bytes per
// page (which must not grow with the document) and, for the book itself,
// the ratio to the size of another word processor's PDF of the same file.
// ZQ_BOOK_RTF overrides the book's path (env).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "book_rtf.h"
#include "pdf/ZQPDFZQ.h"
#include "pdf_engine_source.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// Measured by hand (LibreOffice 7.4, soffice --headless --convert-to pdf,
// default settings, December 2026): the sizes of its PDF of the book, 176
// pages, and of 4 copies, 704 pages. Not measured here: the peer is no
// dependency of the build.
constexpr double kPeerBytes1 = 478782;
constexpr double kPeerBytes4 = 1810454;

void BookPdfSize(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  const std::string rtf = BookRtf(copies);
  if (rtf.empty()) {
    state.SkipWithError(("the book is missing: " + BookPath()).c_str());
    return;
  }
  TEngineSource source;
  TZqRTFDataCollectionBase* doc = source.engine.RTFData();
  TMemoryStream in;
  in.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  in.SetPosition(0);
  if (!doc->LoadFromStream(in, u"RTF", false)) {
    state.SkipWithError("the book did not load");
    return;
  }
  doc->UpdateReformatMode(true, true);
  TZqRTFDataBlock* body = doc->Get(zqIsBody, zqraOnAllPages, u"");
  source.engine.FDisplayedText = body;
  body->Reformat(0, -1, nullptr, nullptr);
  source.engine.InitializePaintPages();
  const int32_t pages = source.engine.PaintPageCount();
  int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream out;
    TZqPDFExport exporter(nullptr);
    exporter.SetSource(&source);
    exporter.SetFontMode(zqEmbedSubsetTrueType_UsedChar);
    exporter.SetCompressStreamMethod(zqCompressFlate);
    exporter.SetInMemoryMode(true);
    exporter.SetStream(&out);
    exporter.Print();
    bytes = out.Size();
  }
  state.counters["pages"] = pages;
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
  state.counters["bytes_per_page"] = pages > 0 ? static_cast<double>(bytes) / pages : 0;
  const double peer = copies == 1 ? kPeerBytes1 : copies == 4 ? kPeerBytes4 : 0;
  if (peer > 0) {
    state.counters["peer_bytes"] = peer;
    state.counters["ratio_to_peer"] = static_cast<double>(bytes) / peer;
  }
}
BENCHMARK(BookPdfSize)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
