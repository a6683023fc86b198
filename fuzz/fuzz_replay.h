// The harnesses the replay program knows (a table the build generates).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TZqFuzzHarness {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

const std::vector<TZqFuzzHarness>& ZqFuzzHarnesses();
