// A field formula of 30 nodes, parsed once and evaluated 1,000,000 times,
// as a report evaluates the same field for every record: globals read
// through the engine, arithmetic, a work variable and built-in calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "source/merge/ZqEval.h"

namespace {

constexpr const char16_t* kFormula =
    u"total := price * qty * (1 - discount / 100); "
    u"Brutto(total) + RoundDigits(shipping / 3, 2) + qty - abs(discount - 10)";

int CountNodes(TZqEvalType* root) {
  int count = 0;
  std::vector<TZqEvalType*> open{root};
  while (!open.empty()) {
    TZqEvalType* node = open.back();
    open.pop_back();
    if (node == nullptr) continue;
    ++count;
    if (auto* op = dynamic_cast<TZqEvalOperation*>(node)) {
      open.push_back(op->FLeft.get());
      open.push_back(op->FRight.get());
    } else if (auto* f = dynamic_cast<TZqEvalFunction*>(node)) {
      for (auto& p : f->FParams) open.push_back(p.get());
    }
  }
  return count;
}

void BM_EvaluateFieldFormula(benchmark::State& state) {
  TZqCustomEvalEngine engine(nullptr);
  TStringList variables;
  variables.Add(u"qty=12");
  variables.Add(u"price=19.99");
  variables.Add(u"shipping=4.5");
  variables.Add(u"discount=3");
  engine.SetVariables(&variables);
  engine.SetSource(kFormula);
  TZqEvalFunction* tree = engine.FFormulaStart.get();
  double sum = 0;
  for (auto _ : state) {
    sum += tree->FloatValue();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["nodes"] = CountNodes(tree);
  state.counters["value"] = tree->FloatValue();
}
BENCHMARK(BM_EvaluateFieldFormula)->Iterations(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
