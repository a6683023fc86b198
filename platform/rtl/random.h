// The process's pseudo-random generator. A given seed always gives the same
// sequence; without Randomize the sequence starts from seed 0.
#pragma once

#include <cstdint>

// A number in 0..range-1; 0 when range is 0 or less.
int32_t Random(int32_t range);
// A number in [0, 1).
double Random();
// Seeds the generator from the clock.
void Randomize();

uint32_t RandSeed();
void SetRandSeed(uint32_t seed);
