// The benchmarks' inputs come from one small generator, so that every run
// of a benchmark works on the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TBenchRandom {
public:
  explicit TBenchRandom(uint32_t seed) : FSeed(seed) {}

  // The next number, 0 to 65535.
  uint32_t Next() {
    FSeed = FSeed * 1103515245u + 12345u;
    return FSeed >> 16;
  }

  // Words of 2 to 10 lower-case letters, each followed by a blank, until
  // the text holds at least length characters.
  std::string Words(size_t length) {
    std::string text;
    while (text.size() < length) {
      const size_t n = 2 + Next() % 9;
      for (size_t i = 0; i < n; ++i) text += static_cast<char>('a' + Next() % 26);
      text += ' ';
    }
    return text;
  }

private:
  uint32_t FSeed;
};
