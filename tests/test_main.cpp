// The one main of every test program: registers and starts the units of all
// linked layers, runs the tests, then shuts the units down.
#include <gtest/gtest.h>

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
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new UnitsEnvironment);
  return RUN_ALL_TESTS();
}
