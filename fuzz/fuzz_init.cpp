// Start-up of a libFuzzer harness program: the units of every linked layer
// start once, before the first input, as in the test programs.
#include "platform/rtl/unit_startup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterLinkedUnits();
  StartUnits();
  return 0;
}
