/*
 * Folds bytes into 16 bits; bytes 1, 2 give 0x20 XOR 2 = 0x22.
 */
#include "source/ZqRTEUtils.h"

uint16_t CalcHash16(const void* data, size_t count) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint16_t h = 0;
  for (size_t i = 0; i < count; ++i) {
    h = static_cast<uint16_t>((h << 5) | (h >> 11));
    h ^= bytes[i];
  }
  return h;
}
