// The application object every window test needs, made before the first
// test and gone after the last.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class TAppQtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    FApplication = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { FApplication.reset(); }

private:
  std::unique_ptr<QApplication> FApplication;
};

// Registered before the main's own environment, so it is set up first and
// torn down last.
[[maybe_unused]] ::testing::Environment* const kAppQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TAppQtEnvironment);

}  // namespace
