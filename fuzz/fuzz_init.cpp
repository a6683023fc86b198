// Start-up of a libFuzzer harness program: the units of every linked layer
// start once, before the first input, as in the test programs.
#include "fuzz/fuzz_target.h"
#include "platform/rtl/unit_startup.h"

extern "C" const char* __lsan_default_suppressions() { return kZqFuzzLeakSuppressions; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterLinkedUnits();
  StartUnits();
  return 0;
}
