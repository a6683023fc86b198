// Reading a generated 10 MB HTML page through the document's loading:
// headings, paragraphs of styled runs, nested lists and tables with spans.
// The goal is at least 30 MB/s. The page is also written to
// $TMPDIR/zq_html_read_10mb.html so other programs can be timed on it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_random.h"
#include "load_benchmark.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {

// Builds one HTML page in memory, passes it to RunLoadBenchmark under the format name HTML, and
// turns the outcome into counters. MakePage adds whole sections until the string reaches this
// size, so the constant is a lower bound for the page. The figures use the page's real length
// instead.
constexpr size_t kSize = 10 * 1024 * 1024;

std::string MakePage() {
  TBenchRandom random(7);
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Generated</title>\n"
      "<style>p.body { margin-bottom: 6pt } h2 { color: #1f3864 } td { padding: 2px }</style>"
      "</head><body>\n";
  // The size is tested only between sections, so the last one is written out whole and its tags
  // stay balanced. The page therefore passes 10,485,760 bytes by at most one section and the
  // closing tags.
  for (int section = 0; page.size() < kSize; ++section) {
    page += "<h2>Section " + std::to_string(section) + "</h2>\n";
    for (int par = 0; par < 4; ++par) {
      page += "<p class=\"body\">" + random.Words(60) + "<b>" + random.Words(20) + "</b> " +
              random.Words(30) + "<i>" + random.Words(15) + "</i> <span style=\"color:#c00000\">" +
              random.Words(20) + "</span> <a href=\"#s" + std::to_string(section) + "\">" +
              random.Words(10) + "</a> " + random.Words(40) + "</p>\n";
    }
    page += "<ul><li>" + random.Words(30) + "</li><li>" + random.Words(30) + "<ol type=\"a\"><li>" +
            random.Words(20) + "</li><li>" + random.Words(20) + "</li></ol></li></ul>\n";
    page += "<table border=\"1\" width=\"100%\"><tr><th colspan=\"2\">" + random.Words(15) +
            "</th><th>" + random.Words(10) + "</th></tr>";
    for (int row = 0; row < 3; ++row) {
      page += "<tr>";
      for (int cell = 0; cell < 3; ++cell) {
        // The cell with rowspan 2 in row 0 also fills the first column of row 1. Row 1 thus writes
        // two cells where rows 0 and 2 write three, which keeps the three columns set by the
        // header's spans of 2 + 1.
        if (row == 1 && cell == 0) continue;
        page += row == 0 && cell == 0 ? "<td rowspan=\"2\">" : "<td>";
        page += random.Words(20) + "</td>";
      }
      page += "</tr>";
    }
    page += "</table>\n";
  }
  return page + "</body></html>\n";
}

void BM_HtmlRead10MB(benchmark::State& state) {
  const std::string page = MakePage();
  const int64_t paragraphs = RunLoadBenchmark(state, page, u"HTML", "zq_html_read_10mb.html");
  state.counters["page_MB"] = static_cast<double>(page.size()) / (1024.0 * 1024.0);
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
  // The rate counts bytes of markup, once per iteration, so the iteration count is read after the
  // run.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_HtmlRead10MB)->Unit(benchmark::kMillisecond);

}  // namespace
