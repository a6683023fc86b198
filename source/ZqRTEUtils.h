// Small routines of the document model shared by several units.
#pragma once

#include <cstddef>
#include <cstdint>

// The model's 16-bit hash: per byte, rotate left by 5 within 16 bits, then
// XOR the byte into the low byte. count must be at least 1.
uint16_t CalcHash16(const void* data, size_t count);
