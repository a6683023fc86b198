// A 300-page document built from code in a shown editor of 1200 by 900
// pixels with the Fast operations: on each page a heading whose words
// carry their own attributes, six paragraphs of text and a table of four
// rows of four cells, the first paragraph of each page starting a new
// page. One round empties the editor, builds the document and lays it out
// once.
#include <benchmark/benchmark.h>

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "editor_window.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqAttrEmulator.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"

namespace {

constexpr int kPages = 300;
constexpr int kParagraphs = 6;
constexpr int kRows = 4;
constexpr int kColumns = 4;

const UnicodeString kText = Utf8Decode(
    "The quick brown fox jumps over the lazy dog while the editor builds its pages, "
    "one paragraph after the other with ordinary words of ordinary length, and then "
    "once more with the same words so that each paragraph fills a few lines.");

struct TPageRecords {
  TParProps Heading;
  std::vector<TAttr> HeadingAttrs;
  TParProps Body;
  std::vector<TParProps> Cells;
};

TPageRecords MakeRecords() {
  TPageRecords r;
  r.Heading.wText = u"Chapter heading of the page";
  // Every second word in a larger size.
  TAttr plain;
  plain.Size = 14;
  TAttr large = plain;
  large.Size = 18;
  large.Style = 1;
  int word = 0;
  for (char16_t c : r.Heading.wText) {
    r.HeadingAttrs.push_back(word % 2 == 0 ? large : plain);
    if (c == u' ') ++word;
  }
  r.Heading.pa = r.HeadingAttrs;
  r.Heading.Options = ZqFastParPropsOptions + TParPropsOptions{ppoEnabled, ppoNewPage};
  r.Heading.Spaceafter = 240;
  r.Body.wText = kText;
  r.Body.Attr.Size = 11;
  r.Body.Indentfirst = 360;
  r.Body.Spaceafter = 120;
  for (int c = 0; c < kColumns; ++c) {
    TParProps cell;
    cell.wText = u"cell " + Utf8Decode(std::to_string(c + 1));
    cell.Attr.Size = 10;
    cell.CWidth = c == 0 ? 96 : 53;
    r.Cells.push_back(cell);
  }
  return r;
}

void Build(TZqCustomRichText& editor, const TPageRecords& r) {
  editor.Clear();
  editor.CheckHasBody();
  for (int page = 0; page < kPages; ++page) {
    editor.FastAddText(r.Heading);
    for (int p = 0; p < kParagraphs / 2; ++p) editor.FastAddText(r.Body);
    for (int row = 0; row < kRows; ++row) editor.FastAddTable(kColumns, r.Cells, false);
    // The cursor stands in the table's last cell: the text behind the
    // table starts in a paragraph appended to the text.
    editor.FastAppendParagraph();
    editor.FastInputText(r.Body);
    for (int p = kParagraphs / 2 + 1; p < kParagraphs; ++p) editor.FastAddText(r.Body);
  }
}

bool Complete(TZqCustomRichText& editor) {
  int tables = 0;
  int paragraphs = 0;
  for (TParagraph* par = editor.Memo()->Body()->_FFirstPar(); par != nullptr;
       par = par->NextPar()) {
    if (par->ParagraphType() == zqIsTable) {
      tables += par->RowCount() == kRows ? 1 : 0;
    } else {
      ++paragraphs;
    }
  }
  return tables == kPages && paragraphs == kPages * (kParagraphs + 1);
}

void BM_FastBuild300Pages(benchmark::State& state) {
  EnsureBenchApplication("editor_fast");
  TZqCustomRichText editor(nullptr);
  if (!ShowBenchEditor(editor, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 }")) {
    state.SkipWithError("the editor did not start");
    return;
  }
  const TPageRecords records = MakeRecords();
  int64_t pages = 0;
  for (auto _ : state) {
    Build(editor, records);
    editor.ReformatAll(true, false);
    state.PauseTiming();
    pages = editor.CountPages();
    // Laid out: the last paragraph was broken into its lines.
    TParagraph* last = editor.Memo()->Body()->LastPar();
    if (!Complete(editor) || pages < kPages || last == nullptr || last->LineCount() < 2 ||
        last->pagenr < kPages - 1) {
      state.SkipWithError("the document was not built");
      return;
    }
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_FastBuild300Pages)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The building alone, without the layout.
void BM_FastBuild300PagesNoLayout(benchmark::State& state) {
  EnsureBenchApplication("editor_fast");
  TZqCustomRichText editor(nullptr);
  if (!ShowBenchEditor(editor, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 }")) {
    state.SkipWithError("the editor did not start");
    return;
  }
  const TPageRecords records = MakeRecords();
  for (auto _ : state) {
    Build(editor, records);
    state.PauseTiming();
    if (!Complete(editor)) {
      state.SkipWithError("the document was not built");
      return;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FastBuild300PagesNoLayout)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
