// The program's PDF export of a laid-out text document: 300 pages of
// paragraphs in two faces with bold and italic runs, exported through the
// editor-bound export into memory; then the same text 16 times over
// (4,800 pages), whose rate must stay close to the short one's. The
// layout is done once before the timed loop: the figures are the export's
// alone. Counters: pages per second and the peak memory the export held
// above what the laid-out document needs.
//
// The book rows take a real book (bench/data/long-styled.rtf, 177 pages,
// a style sheet, headings, footers with page numbers) with its body 1, 4
// and 16 times over (177, 708 and 2,832 pages): the export alone, laid out
// before the timed loop, and the whole conversion (RTF bytes read, laid
// out, exported), timed from the bytes in memory to the PDF in memory.
// The 4 and 16 rows report their time per page against the 1 row's
// ("growth", 1.0 is linear) where the 1 row ran before them. The export
// writes on a second thread: times and rates are wall-clock. With
// ZQ_BENCH_PDF set, each export row leaves its last PDF in that folder
// (<row>-<copies>.pdf), for checks by hand.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "peak_memory.h"
#include "pdf/ZQPDFZQ.h"
#include "pdf_engine_source.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// About 300 Letter pages per copy: 3,700 paragraphs of some 60 words.
std::string DocumentRtf(int copies) {
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Liberation Sans;}}"
      "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
  static const char* const kWords[] = {"export", "pages", "quickly", "the", "document", "with",
                                       "fonts", "and", "text", "of", "paragraphs", "written"};
  unsigned seed = 7;
  for (int c = 0; c < copies; ++c) {
    for (int p = 0; p < 3700; ++p) {
      rtf += p % 40 == 0 ? "\\pard\\plain\\f1\\fs28\\b Heading " + std::to_string(p) + "\\par\n"
                         : "\\pard\\plain\\f0\\fs22 ";
      if (p % 40 == 0) continue;
      for (int w = 0; w < 60; ++w) {
        seed = seed * 1103515245u + 12345u;
        const char* word = kWords[(seed >> 16) % 12];
        if (w % 17 == 5) {
          rtf += std::string("{\\b ") + word + "} ";
        } else if (w % 23 == 9) {
          rtf += std::string("{\\i ") + word + "} ";
        } else {
          rtf += std::string(word) + " ";
        }
      }
      rtf += "\\par\n";
    }
  }
  return rtf + "}";
}

// The book with its body `copies` times over: the text between the end
// of the document's settings (the footnote separator is their last
// group) and the closing brace is repeated.
std::string BookRtf(int copies) {
  const char* path = std::getenv("ZQ_BOOK_RTF");
  std::ifstream file(path != nullptr ? path : ZQ_BOOK_RTF, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  const std::string book = bytes.str();
  const std::string mark = "{\\*\\ftnsep\\chftnsep}";
  const size_t begin = book.find(mark);
  const size_t end = book.rfind('}');
  if (begin == std::string::npos || end == std::string::npos || end < begin) return {};
  const size_t bodyStart = begin + mark.size();
  std::string rtf = book.substr(0, bodyStart);
  for (int c = 0; c < copies; ++c) rtf.append(book, bodyStart, end - bodyStart);
  return rtf + "}";
}

// Reads `rtf` into the source and lays out its body; false where it did
// not load.
bool LoadAndLayOut(TEngineSource& source, const std::string& rtf) {
  TZqRTFDataCollectionBase* doc = source.engine.RTFData();
  TMemoryStream in;
  in.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  in.SetPosition(0);
  if (rtf.empty() || !doc->LoadFromStream(in, u"RTF", false)) return false;
  doc->UpdateReformatMode(true, true);
  TZqRTFDataBlock* body = doc->Get(zqIsBody, zqraOnAllPages, u"");
  source.engine.FDisplayedText = body;
  body->Reformat(0, -1, nullptr, nullptr);
  source.engine.InitializePaintPages();
  return true;
}

void ExportTo(TEngineSource& source, TMemoryStream& out) {
  TZqPDFExport exporter(nullptr);
  exporter.SetSource(&source);
  exporter.SetCompressStreamMethod(zqCompressFlate);
  exporter.SetInMemoryMode(true);
  exporter.SetStream(&out);
  exporter.Print();
}

// Seconds per page of each row's first size, for the growth of the larger.
double& FirstPerPage(const std::string& row) {
  static std::map<std::string, double> perPage;
  return perPage[row];
}

void ReportGrowth(benchmark::State& state, const std::string& row, int copies, int32_t pages,
                  double seconds) {
  if (pages <= 0 || seconds <= 0) return;
  const double perPage = seconds / pages;
  if (copies == 1) {
    FirstPerPage(row) = perPage;
  } else if (FirstPerPage(row) > 0) {
    state.counters["growth"] = perPage / FirstPerPage(row);
  }
}

void ExportDocument(benchmark::State& state, const std::string& rtf, const std::string& row) {
  const int copies = static_cast<int>(state.range(0));
  TEngineSource source;
  if (!LoadAndLayOut(source, rtf)) {
    state.SkipWithError("the document did not load");
    return;
  }
  const int32_t pages = source.engine.PaintPageCount();
  int64_t bytes = 0, peak = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int64_t start = StartPeak();
    auto out = std::make_unique<TMemoryStream>();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    ExportTo(source, *out);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    bytes = out->Size();
    peak = std::max(peak, PeakSince(start));
    if (const char* folder = std::getenv("ZQ_BENCH_PDF")) {
      std::ofstream pdf(std::string(folder) + "/" + row + "-" + std::to_string(copies) + ".pdf",
                        std::ios::binary);
      pdf.write(reinterpret_cast<const char*>(out->Memory()), static_cast<std::streamsize>(bytes));
    }
    out.reset();
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pdf_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  ReportGrowth(state, row, copies, pages, seconds);
}

void ExportPages(benchmark::State& state) {
  ExportDocument(state, DocumentRtf(static_cast<int>(state.range(0))), "generated");
}
BENCHMARK(ExportPages)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The book's export alone: 177, 708 and 2,832 pages.
void ExportBook(benchmark::State& state) {
  ExportDocument(state, BookRtf(static_cast<int>(state.range(0))), "book");
}
BENCHMARK(ExportBook)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The whole conversion of the book: RTF bytes read, laid out and exported
// to a PDF in memory, each iteration with a document of its own.
void ConvertBook(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  const std::string rtf = BookRtf(copies);
  int32_t pages = 0;
  int64_t bytes = 0;
  double seconds = 0;
  // Seconds of the last iteration in each step: reading and layout,
  // export, freeing the document.
  double layOut = 0, exported = 0, freed = 0;
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
  };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      TEngineSource source;
      if (!LoadAndLayOut(source, rtf)) {
        state.SkipWithError("the document did not load");
        return;
      }
      layOut = since(t0);
      const auto t1 = Clock::now();
      TMemoryStream out;
      ExportTo(source, out);
      exported = since(t1);
      pages = source.engine.PaintPageCount();
      bytes = out.Size();
    }
    seconds = since(t0);
    freed = seconds - layOut - exported;
  }
  state.counters["layout_s"] = layOut;
  state.counters["export_s"] = exported;
  state.counters["free_s"] = freed;
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pdf_MB"] = static_cast<double>(bytes) / 1e6;
  ReportGrowth(state, "convert", copies, pages, seconds);
}
BENCHMARK(ConvertBook)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
