// Memory and first-load figures of the load benchmarks.
//
// A load that runs in memory the process has touched before and a load
// that must take every page fresh from the system cost very different
// times on some machines (a page fault there costs microseconds). The
// benchmarks report both, measured apart:
//  - the timed loop runs with the allocator keeping what it freed
//    (KeepFreedMemory), as an editor that has opened documents before
//    (the paragraph pools keep only their limit of empty blocks, 64 MB of
//    arrays and 128 MB of paragraphs: a larger document takes the rest
//    fresh again);
//  - one load before the loop (ColdLoad) starts from a process that has
//    handed all freed memory back to the system (the allocator's and the
//    paragraph pool's): its time is the first load's, and its peak is
//    what the load itself needed.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "source/model/ZqSlotPool.h"

// Resident set size (VmRSS:) or its peak (VmHWM:), in bytes.
inline int64_t StatusBytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key))) * 1024;
  }
  return 0;
}

// Call before the load; PeakSince answers the most the load held above the
// resident size this answers.
inline int64_t StartPeak() {
  malloc_trim(0);
  ZqTrimParagraphPool();
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
  return StatusBytes("VmRSS:");
}

inline int64_t PeakSince(int64_t start) { return StatusBytes("VmHWM:") - start; }

// The allocator keeps freed memory for the next load instead of handing
// it back to the system at every free (large blocks included).
inline void KeepFreedMemory() {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// The processor time this thread used, user and system.
inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Page faults this thread took so far.
inline int64_t ThreadPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// The processor time this thread spent in the system so far (mostly
// handing out and clearing fresh pages, during a first load).
inline double ThreadSystemSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
}

// Runs load() once from a process that gave its freed memory back, and
// reports the load's own peak (MB, and times inputBytes) and its speed
// (cold_MB_per_s by the clock, cold_cpu_MB_per_s by processor time,
// cold_user_MB_per_s by the time outside the system, beside the system's
// cold_system_ms) and
// its page faults per MB of input (cold_faults_per_MB) as counters.
template <class Load>
void ColdLoad(benchmark::State& state, int64_t inputBytes, Load&& load) {
  const int64_t start = StartPeak();
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = ThreadCpuSeconds();
  const int64_t faults0 = ThreadPageFaults();
  const double system0 = ThreadSystemSeconds();
  load();
  const double cpu = ThreadCpuSeconds() - cpu0;
  const double system = ThreadSystemSeconds() - system0;
  const int64_t faults = ThreadPageFaults() - faults0;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const int64_t peak = PeakSince(start);
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(inputBytes);
  state.counters["cold_MB_per_s"] =
      seconds > 0 ? static_cast<double>(inputBytes) / (1 << 20) / seconds : 0.0;
  state.counters["cold_cpu_MB_per_s"] =
      cpu > 0 ? static_cast<double>(inputBytes) / (1 << 20) / cpu : 0.0;
  // The load's own work: the processor time outside the system.
  state.counters["cold_user_MB_per_s"] =
      cpu - system > 0 ? static_cast<double>(inputBytes) / (1 << 20) / (cpu - system) : 0.0;
  state.counters["cold_system_ms"] = system * 1e3;
  state.counters["cold_faults_per_MB"] =
      static_cast<double>(faults) / (static_cast<double>(inputBytes) / (1 << 20));
  KeepFreedMemory();
}
