// A band report of 10,000 rows into a destination document: one group
// whose data band is a table row of five fields, two of them formulas, a
// band variable summing over the runs and a footer showing the sum.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

constexpr int32_t kRows = 10000;

void AddField(TParagraph* par, const UnicodeString& name) {
  // A merge field is a pair of tags around its contents; both tags get the same name.
  TZqTextObj* field = par->AppendNewObjectPair(zqobjMergeField, u"", 0);
  field->SetName(name);
  field->EndTag()->SetName(name);
}

// Title, then the group: a header row, the data row and the footer.
void MakeTemplate(TZqRTFDataBlock* body) {
  // The title must stay directly before the group: the sum counter at the end finds the group as
  // the paragraph after the first.
  TParagraph* title = body->FirstPar();
  title->Append(u"Orders", 0);
  TParagraph* group = body->AppendPar(nullptr);
  group->SetParagraphType(zqIsReportGroup);
  TZqBand* band = ZqReportBand(group);
  band->Name = u"Orders";
  TZqBandVar* sum = band->VarAdd();
  sum->SetName(u"SUM");
  // Adds the row's amount to SUM on each run. For n from 1 to 10,000, with n / 4 kept as a
  // fraction, the amounts add up to 12,501,250.
  sum->LoopFormula = u"+=amount";

  // Band markers and their contents are siblings in the group, so the order of the mark and row
  // calls decides which band a row belongs to.
  auto mark = [&](TZqParagraphType type) {
    TParagraph* p = group->AppendChild(nullptr);
    p->SetParagraphType(type);
    return ZqReportBand(p);
  };
  auto row = [&](const std::initializer_list<const char16_t*>& cells) {
    TParagraph* table = group->AppendChild(nullptr);
    table->SetParagraphType(zqIsTable);
    std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
    for (const char16_t* cell : cells) {
      TParagraph* p = style->InputCell();
      // A cell in braces becomes a field named by what is between them: "{@amount * 0.19}" gives
      // "@amount * 0.19", while "Nr" stays plain text. The closing brace is dropped unchecked, so
      // it must be there.
      if (cell[0] == u'{') {
        std::u16string name(cell + 1);
        name.pop_back();
        AddField(p, name);
      } else {
        p->Append(cell, 0);
      }
    }
    table->EndRow(std::move(style));
  };
  mark(zqIsReportHeaderBand)->Cond.Include(zqmOutsideData);
  row({u"Nr", u"Customer", u"Amount", u"Tax", u"Gross"});
  // Sets the variables the two formulas use: in the fourth row n is 4 and amount 1, so the tax is
  // 0.19 and the gross 1.19. The AMOUNT field does not show this variable; its text comes from the
  // callback.
  mark(zqIsReportDataBand)->PrepareCode = u"n := n + 1; amount := n / 4";
  row({u"{NR}", u"{CUSTOMER}", u"{AMOUNT}", u"{@amount * 0.19}", u"{@amount * 1.19}"});
  mark(zqIsReportFooterBand)->Cond.Include(zqmOutsideData);
  TParagraph* footer = group->AppendChild(nullptr);
  footer->Append(u"Sum: ", 0);
  AddField(footer, u"SUM");
}

void BM_ReportMerge10000Rows(benchmark::State& state) {
  TZqRTFProps templateProps;
  TZqRTFDataCollection source(nullptr, &templateProps);
  MakeTemplate(source.Get(zqIsBody, zqraOnAllPages, u""));
  TZqRTFProps resultProps;
  TZqRTFDataCollection dest(nullptr, &resultProps);

  TZqCustomEvalEngine engine(nullptr);
  TZqEvalFormatSettings settings;
  settings.DecimalSeparator = u'.';
  settings.ThousandSeparator = u',';
  engine.SetFormatSettings(settings);
  TStringList globals;
  globals.Add(u"n = 0");
  globals.Add(u"amount = 0");
  engine.SetVariables(&globals);
  TZqSuperMerge merge(nullptr);
  merge.SetEvalEngine(&engine);
  merge.SetSourceDest(&source, &dest);
  // Band code and fields starting with @ go to the engine; NR, CUSTOMER and AMOUNT are answered by
  // OnMailMergeGetText.
  merge.UseEvalEngine = {zqeBandCode, zqeFieldsWith_AT_Sign};
  int64_t asked = 0;
  // There is no data source behind the report: the group repeats until this callback calls run
  // 10,000 the last.
  merge.BeforeProcessGroup = [](TObject*, TZqBand*, int32_t count, TObject*&, bool&,
                                bool& isLastRun) { isLastRun = count >= kRows; };
  merge.OnMailMergeGetText = [&merge, &asked](TObject*, const UnicodeString& name,
                                              TZqMMInsertTextContents* contents) {
    ++asked;
    const int32_t nr = merge.Stack() != nullptr ? merge.Stack()->Count : 0;
    if (name == u"NR") {
      contents->SetWideStringValue(Utf8Decode(std::to_string(nr)));
    } else if (name == u"CUSTOMER") {
      // The remainders make the texts repeat: for nr 1,203 the customer is "Customer 203" and the
      // amount "39.50".
      contents->SetWideStringValue(u"Customer " + Utf8Decode(std::to_string(nr % 500)));
    } else if (name == u"AMOUNT") {
      contents->SetWideStringValue(Utf8Decode(std::to_string(nr % 97) + ".50"));
    }
  };

  using Clock = std::chrono::steady_clock;
  // Times Execute alone; the benchmark's own time also covers clearing the engine and counting the
  // rows.
  Clock::duration total{};
  int64_t rows = 0;
  for (auto _ : state) {
    // Variables that live across formulas, from 0 in every run.
    engine.Clear();
    // asked and rows start again in every run, so their counters describe the last run, not the
    // total of all three.
    asked = 0;
    const auto t0 = Clock::now();
    merge.Execute(true);
    total += Clock::now() - t0;
    rows = 0;
    for (TParagraph* p = dest.Body()->FirstPar(); p != nullptr; p = p->NextPar()) {
      // Adds up the rows of each top-level table, so the count is the same whether the data rows
      // share one table or have one each.
      if (p->ParagraphType() == zqIsTable) rows += p->ChildrenCount();
    }
  }
  // 10,000 data rows and the header row; the footer is a plain paragraph and does not count. Rows
  // left over from an earlier run would fail this too.
  if (rows != kRows + 1) state.SkipWithError("the report does not have all its rows");
  const double ms = std::chrono::duration<double, std::milli>(total).count();
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["asked_fields"] = static_cast<double>(asked);
  state.counters["ms_per_1000_rows"] = ms / state.iterations() / (kRows / 1000.0);
  state.counters["sum"] = ZqReportBand(source.Body()->FirstPar()->NextPar())->VarGet(0)->Value();
}
BENCHMARK(BM_ReportMerge10000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
