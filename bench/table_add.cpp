// A table of 1,000 rows of five cells made at the cursor of a shown editor
// of 1200 by 900 pixels, each cell filled by the callback; then the
// document laid out; then the rows sorted by a column of numbers.
#include <benchmark/benchmark.h>

#include <QWidget>

#include <cstdint>
#include <string>

#include "editor_window.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

constexpr int32_t kRows = 1000;
constexpr int32_t kColumns = 5;

const std::string kDocument =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs20 "
    "Before the table.\\par After the table.}";

// A number of the row in a scrambled order, so that the sort has work.
int32_t Scrambled(int32_t row) { return (row * 7919) % 10007; }

TParagraph* MakeTable(TZqCustomRtfEdit& editor) {
  TZqRTFEnginePaint* engine = editor.Memo();
  engine->Cursor()->MoveTo(engine->Body()->FirstPar(), 17, false);
  TParagraph* first = editor.TableAdd(
      kColumns, kRows, {zqtblCreateHeaderRow, zqtblActivateBorders}, nullptr,
      [](int32_t row, int32_t col, TParagraph* par) {
        if (row < 0) {
          par->SetWideText(Utf8Decode("Column " + std::to_string(col)));
        } else if (col == 2) {
          par->SetWideText(Utf8Decode(std::to_string(Scrambled(row))));
        } else {
          par->SetWideText(Utf8Decode("cell " + std::to_string(row) + "." + std::to_string(col)));
        }
      });
  return first != nullptr ? first->ParentPar()->ParentPar() : nullptr;
}

// Undoes what a round made: the table goes again.
void RemoveTable(TParagraph* table) {
  if (table != nullptr) table->DeleteParagraph();
}

void BM_TableAddThousandRows(benchmark::State& state) {
  EnsureBenchApplication("table_add");
  TZqCustomRtfEdit editor(nullptr);
  if (!ShowBenchEditor(editor, kDocument)) {
    state.SkipWithError("the document did not load");
    return;
  }
  for (auto _ : state) {
    TParagraph* table = MakeTable(editor);
    state.PauseTiming();
    if (table == nullptr || table->RowCount() != kRows + 1) {
      state.SkipWithError("the table was not made");
      return;
    }
    RemoveTable(table);
    editor.ReformatAll(false, false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TableAddThousandRows)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TableAddLayOutAndSort(benchmark::State& state) {
  EnsureBenchApplication("table_add");
  TZqCustomRtfEdit editor(nullptr);
  if (!ShowBenchEditor(editor, kDocument)) {
    state.SkipWithError("the document did not load");
    return;
  }
  int64_t pages = 0;
  for (auto _ : state) {
    TParagraph* table = MakeTable(editor);
    editor.ReformatAll(false, false);
    editor.TableFilterSort(
        {zqCompareNumbers},
        [&editor](TParagraph* a, TParagraph* b, int32_t param, const TZqParagraphCompareModes& m,
                  TObject* data) { return editor.BasisRowCompare(a, b, param, m, data); },
        nullptr, table->GetCell(1, 1), zqListSimpleDataRows, nullptr);
    state.PauseTiming();
    pages = editor.CountPages();
    // The sort is right: the numbers rise down the column.
    TParagraph* row = table->ChildPar()->NextPar();
    bool sorted = row != nullptr;
    for (; row != nullptr && row->NextPar() != nullptr && sorted; row = row->NextPar()) {
      sorted = row->GetChildren(1)->AsNumber(u'.') <= row->NextPar()->GetChildren(1)->AsNumber(u'.');
    }
    if (!sorted || table->RowCount() != kRows + 1) {
      state.SkipWithError("the rows were not sorted");
      return;
    }
    RemoveTable(table);
    editor.ReformatAll(false, false);
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_TableAddLayOutAndSort)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
