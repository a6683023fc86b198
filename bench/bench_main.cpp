// The one main of every benchmark program: starts the units of the linked
// layers around the benchmark run, as the program entry does.
#include <benchmark/benchmark.h>

#include "platform/rtl/unit_startup.h"

int main(int argc, char** argv) {
  RegisterLinkedUnits();
  StartUnits();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FinishUnits();
  return 0;
}
