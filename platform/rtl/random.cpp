#include "platform/rtl/random.h"

#include <chrono>

namespace {
// The state is the seed itself, so RandSeed reads back where the sequence
// stands and SetRandSeed restarts it exactly.
uint32_t gRandSeed = 0;

// A linear congruential step for the state; the output is scrambled with a
// finaliser mix because the low bits of the plain state are weak.
uint32_t Next() {
  gRandSeed = gRandSeed * 1664525u + 1013904223u;
  uint32_t x = gRandSeed;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return x;
}
}  // namespace

int32_t Random(int32_t range) {
  if (range <= 0) return 0;
  return static_cast<int32_t>((uint64_t{Next()} * static_cast<uint32_t>(range)) >> 32);
}

double Random() { return Next() / 4294967296.0; }

void Randomize() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto ticks = std::chrono::steady_clock::now().time_since_epoch();
  uint64_t mixed = static_cast<uint64_t>(now.count()) ^
                   (static_cast<uint64_t>(ticks.count()) * 0x9E3779B97F4A7C15ull);
  gRandSeed = static_cast<uint32_t>(mixed ^ (mixed >> 32));
}

uint32_t RandSeed() { return gRandSeed; }

void SetRandSeed(uint32_t seed) { gRandSeed = seed; }
