// The peak memory one load takes, measured in the running process: the
// memory earlier work freed is given back to the system first, so that
// what the load takes shows in the resident size, and the kernel's peak of
// that size starts again from what is resident at the start.
#pragma once

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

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
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
  return StatusBytes("VmRSS:");
}

inline int64_t PeakSince(int64_t start) { return StatusBytes("VmHWM:") - start; }
