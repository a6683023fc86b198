// Number conversions of the drawing device: every float that becomes an
// integer goes through here, so values from damaged metafiles stay defined.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// The nearest integer, halves to the even neighbour, held to 32 bits; NaN
// gives 0.
inline int32_t ZqNearest(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::rint(v));
}

// Toward zero, held to 32 bits; NaN gives 0.
inline int32_t ZqTrunc(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// A 64-bit value held to 32 bits.
inline int32_t ZqClamp32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
