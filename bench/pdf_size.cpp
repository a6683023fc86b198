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
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

std::string BookPath() {
  const char* env = std::getenv("ZQ_BOOK_RTF");
  return env != nullptr && *env != 0 ? env : ZQ_BOOK_RTF;
}

// Where the body begins: the first paragraph at the document's own group
// level behind the section's settings (headers and footers are groups).
size_t BodyStart(const std::string& rtf) {
  size_t i = rtf.find("\\sectd");
  if (i == std::string::npos) return i;
  int depth = 0;
  for (size_t k = 0; k < i; ++k) {
    if (rtf[k] == '\\') ++k;
    else if (rtf[k] == '{') ++depth;
    else if (rtf[k] == '}') --depth;
  }
  for (; i < rtf.size(); ++i) {
    if (rtf[i] == '{') ++depth;
    else if (rtf[i] == '}') --depth;
    else if (rtf[i] == '\\') {
      if (depth == 1 && rtf.compare(i, 5, "\\pard") == 0) return i;
      ++i;
    }
  }
  return std::string::npos;
}

// The book with its body (from its first paragraph to the document's
// closing brace) repeated `copies` times.
std::string BookRtf(int copies) {
  std::ifstream file(BookPath(), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const std::string rtf = bytes.str();
  const size_t start = BodyStart(rtf);
  const size_t end = rtf.find_last_of('}');
  if (rtf.empty() || start == std::string::npos || end == std::string::npos || end < start)
    return {};
  std::string out = rtf.substr(0, start);
  for (int c = 0; c < copies; ++c) out.append(rtf, start, end - start);
  return out + "}";
}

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
