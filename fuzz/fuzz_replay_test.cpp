// Replays every stored input of every fuzz harness (its seeds/ and crashes/
// folders) under the sanitizers of the test build. A sanitizer report ends
// the program; the death callback names the input that caused it first.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_replay.h"
#include "fuzz/fuzz_target.h"

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
// Defined only where the sanitizer header exists; elsewhere the death callback is left out and
// only the SIGABRT handler names the input.
#define ZQ_HAVE_SANITIZER_CALLBACK 1
#endif
#endif

extern "C" const char* __lsan_default_suppressions() { return kZqFuzzLeakSuppressions; }

namespace {

namespace fs = std::filesystem;

// Global because neither the death callback nor the signal handler is passed the input; empty
// means no replay is running, and nothing is printed.
std::string gReplaying;

void NameTheInput() {
  if (!gReplaying.empty()) std::fprintf(stderr, "\n*** while replaying %s\n", gReplaying.c_str());
}

// A failed harness check aborts: name the input, then end as before.
void NameTheInputAndAbort(int signal) {
  NameTheInput();
  // With the handler still installed, the raised signal would come back here instead of ending the
  // process.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::vector<fs::path> StoredInputs(const std::string& harness) {
  std::vector<fs::path> files;
  for (const char* folder : {"seeds", "crashes"}) {
    const fs::path dir = fs::path(ZQ_FUZZ_DIR) / harness / folder;
    // Either folder may be missing; iterating over a missing one would throw.
    if (!fs::is_directory(dir)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
        files.push_back(entry.path());
      }
    }
  }
  // Directory order is unspecified, so sorting keeps runs repeatable; a harness's crashes/ files
  // come before its seeds/ files.
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzReplay : public ::testing::TestWithParam<TZqFuzzHarness> {};

TEST_P(FuzzReplay, StoredInputsPassCleanly) {
#ifdef ZQ_HAVE_SANITIZER_CALLBACK
  __sanitizer_set_death_callback(&NameTheInput);
#endif
  std::signal(SIGABRT, &NameTheInputAndAbort);
  const std::vector<fs::path> files = StoredInputs(GetParam().name);
  EXPECT_FALSE(files.empty()) << "no seeds for " << GetParam().name;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    // An empty file is replayed too, with size 0 and a data pointer that may be null.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    // Set before the run, since a fatal report does not return here.
    gReplaying = file.string();
    try {
      EXPECT_EQ(GetParam().run(bytes.data(), bytes.size()), 0) << file;
    } catch (const std::exception& e) {
      // The failure is recorded against this file and the loop goes on to the next.
      ADD_FAILURE() << file << " raised " << e.what();
    }
  }
  // Keeps a later report, such as a leak found at exit, from being blamed on the last input.
  gReplaying.clear();
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzReplay, ::testing::ValuesIn(ZqFuzzHarnesses()),
                         [](const ::testing::TestParamInfo<TZqFuzzHarness>& info) {
                           // Becomes part of the test's name, so a harness name may hold only
                           // letters, digits and underscores and must be unique.
                           return std::string(info.param.name);
                         });

}  // namespace
