// One fuzz target per reader of untrusted bytes. A harness file defines its
// entry with ZQ_FUZZ_TARGET(name) { ... } and keeps its helpers in an
// anonymous namespace, so every harness can link into one program.
//
// In a libFuzzer build (ZQ_LIBFUZZER) each harness is a program of its own
// and the entry is libFuzzer's. Otherwise the entry is an ordinary function
// ZqFuzz_<name>, which the replay program calls for every stored input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifdef ZQ_LIBFUZZER
#define ZQ_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
#define ZQ_FUZZ_TARGET(name) int ZqFuzz_##name(const uint8_t* data, size_t size)
#endif

// A property every input must keep; a break aborts like a sanitizer report.
#define ZQ_FUZZ_CHECK(condition)                                                     \
  do {                                                                               \
    if (!(condition)) ZqFuzzCheckFailed(#condition, __FILE__, __LINE__);             \
  } while (false)

[[noreturn]] inline void ZqFuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", condition, file, line);
  std::abort();
}

// The font configuration library, which the harnesses of the editor reach,
// keeps its caches for the life of the process; they are not leaks of an
// input. The replay program and each libFuzzer program hand these to
// LeakSanitizer.
inline constexpr const char* kZqFuzzLeakSuppressions = "leak:libfontconfig.so\n";
