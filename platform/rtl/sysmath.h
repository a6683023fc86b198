// Integer and floating-point helpers with the rounding rules the system
// relies on.
//
// Integer division: C++ `/` and `%` already truncate toward zero, and the
// remainder takes the sign of the dividend (-7 / 2 = -3, -7 % 2 = -1). Use
// IntDiv/IntMod where the divisor can be 0 or the quotient can overflow.
#pragma once

#include <array>
#include <cstdint>

#include "platform/rtl/exceptions.h"

// Raised for a number that has no integer value (NaN, infinity, out of
// range). Message "Invalid floating point operation".
ZQ_DECLARE_EXCEPTION(EInvalidOp, Exception)

// a * b / c with a 64-bit product, the quotient rounded half away from
// zero. Answers -1 when c is 0 or the quotient does not fit 32 bits. This
// converts between twips, pixels and points everywhere, so it stays inline.
inline int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t product = int64_t{a} * b;
  bool negative = (product < 0) != (c < 0);
  uint64_t magnitude = product < 0 ? uint64_t(0) - uint64_t(product) : uint64_t(product);
  uint64_t divisor = c < 0 ? uint64_t(0) - uint64_t(int64_t{c}) : uint64_t(c);
  uint64_t quotient = (magnitude + divisor / 2) / divisor;
  if (negative) {
    if (quotient > uint64_t{0x80000000}) return -1;
    return static_cast<int32_t>(-static_cast<int64_t>(quotient));
  }
  if (quotient > uint64_t{0x7FFFFFFF}) return -1;
  return static_cast<int32_t>(quotient);
}

// Nearest integer; a half goes to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). NaN, infinities and values beyond 64 bits raise EInvalidOp.
int64_t Round(double value);
// The integer part (toward zero); the same errors as Round.
int64_t Trunc(double value);

// Truncating 32-bit division and remainder. A zero divisor raises
// EZeroDivide "Division by zero"; the one overflowing quotient,
// -2147483648 / -1, wraps to -2147483648 (remainder 0).
int32_t IntDiv(int32_t a, int32_t b);
int32_t IntMod(int32_t a, int32_t b);

// The 10-byte extended-precision form of a number, as stored in files:
// bytes 0-7 the 64-bit significand with its explicit integer bit, bytes 8-9
// the sign (bit 15) and the exponent (15 bits, bias 16383), little-endian.
using TExtendedBytes = std::array<uint8_t, 10>;

// Every double, subnormals, infinities and NaN included, converts exactly.
TExtendedBytes DoubleToExtended(double value);
// Values beyond the double range become infinities or round to zero; a
// significand with a cleared integer bit and a non-zero exponent (which no
// arithmetic produces) reads as NaN. Never raises.
double ExtendedToDouble(const TExtendedBytes& bytes);
double ExtendedToDouble(const uint8_t* bytes);  // 10 bytes
