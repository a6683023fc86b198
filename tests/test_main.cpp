// The one main of every test program: registers and starts the units of all
// linked layers, runs the tests, then shuts the units down.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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

// Each test program works in a scratch folder of its own: the shards of
// one suite run side by side, and two processes must never share (or
// remove) each other's files under a fixed name in the temporary folder.
std::filesystem::path MakeOwnTemporaryFolder() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "zq-tests-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  // Helpers of the tests (a print server's filters) may run as another user.
  chmod(pattern.c_str(), 0755);
  setenv("TMPDIR", pattern.c_str(), 1);
  setenv("TEST_TMPDIR", pattern.c_str(), 1);
  return pattern;
}

int main(int argc, char** argv) {
  const std::filesystem::path ownTemporaryFolder = MakeOwnTemporaryFolder();
  // No test sees the machine's print server: what a window or a dialog
  // shows must not depend on the printers a machine has. Tests of
  // printing install printers of their own (a file printer, or a print
  // server of their own).
  setenv("CUPS_SERVER", "/nonexistent/zq-no-print-server.sock", 1);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new UnitsEnvironment);
  const int result = RUN_ALL_TESTS();
  if (!ownTemporaryFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(ownTemporaryFolder, ignored);
  }
  return result;
}
