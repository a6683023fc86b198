// The one main of every test program: registers and starts the units of all
// linked layers, runs the tests, then shuts the units down.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/rtl/unit_startup.h"

namespace {
class UnitsEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    RegisterLinkedUnits();
    StartUnits();
  }
  void TearDown() override { FinishUnits(); }
};
}  // namespace

int main(int argc, char** argv) {
  // No test sees the machine's print server: what a window or a dialog
  // shows must not depend on the printers a machine has. Tests of
  // printing install printers of their own (a file printer, or a print
  // server of their own).
  setenv("CUPS_SERVER", "/nonexistent/zq-no-print-server.sock", 1);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new UnitsEnvironment);
  return RUN_ALL_TESTS();
}
