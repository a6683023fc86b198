/*
 * Exercises the registry that starts units in order of registration and finishes them in reverse.
 * The units' hooks append to one shared log, which the tests compare as a whole, so both the order
 * and any missing or extra call show up.
 */
#include "platform/rtl/unit_startup.h"

#include <gtest/gtest.h>

#include "platform/platform_units.h"
#include "platform/rtl/exceptions.h"

namespace {
std::vector<std::string> g_log;

// Runs a fresh start-up sequence inside a test; the suite's own units are
// restarted afterwards so later tests see the usual environment.
class UnitStartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Registration throws while units are started, so the running ones must be finished before a
    // test can add its own.
    FinishUnits();
    g_log.clear();
  }
  void TearDown() override {
    FinishUnits();
    RegisterPlatformUnits();
    StartUnits();
  }
};
}  // namespace

TEST_F(UnitStartupTest, StartsOnceInOrderAndShutsDownInReverse) {
  RegisterUnit({"A", [] { g_log.push_back("+A"); }, [] { g_log.push_back("-A"); }});
  RegisterUnit({"B", [] { g_log.push_back("+B"); }, nullptr});
  RegisterUnit({"C", [] { g_log.push_back("+C"); }, [] { g_log.push_back("-C"); }});
  // A name already registered is ignored, so "+A again" must not appear in the log.
  RegisterUnit({"A", [] { g_log.push_back("+A again"); }, nullptr});
  StartUnits();
  StartUnits();
  EXPECT_TRUE(UnitsStarted());
  EXPECT_THROW(RegisterUnit({"D", nullptr, nullptr}), EInvalidOperation);
  FinishUnits();
  EXPECT_EQ(g_log, (std::vector<std::string>{"+A", "+B", "+C", "-C", "-A"}));
  EXPECT_FALSE(UnitsStarted());
}

TEST_F(UnitStartupTest, FailedStartUpShutsDownTheStartedUnits) {
  RegisterUnit({"A", [] { g_log.push_back("+A"); }, [] { g_log.push_back("-A"); }});
  // B never finished starting, so its own shutdown hook is not run; C is not reached at all.
  RegisterUnit({"B", [] { throw Exception("boom"); }, [] { g_log.push_back("-B"); }});
  RegisterUnit({"C", [] { g_log.push_back("+C"); }, [] { g_log.push_back("-C"); }});
  EXPECT_THROW(StartUnits(), Exception);
  EXPECT_EQ(g_log, (std::vector<std::string>{"+A", "-A"}));
  EXPECT_FALSE(UnitsStarted());
}
