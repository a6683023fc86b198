/*
 * Turns doubles into 64-bit integers, divides 32-bit integers with defined results for the awkward
 * divisors, and converts between doubles and the 10-byte extended form. Round and Trunc share one
 * range check that raises before a cast the language leaves undefined. The extended conversions
 * work purely on bit patterns, so they need no 80-bit type from the compiler. Widening is exact,
 * while narrowing sends its lost bits through ShiftRounded.
 */
#include "platform/rtl/sysmath.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {
constexpr double kTwoTo63 = 9223372036854775808.0;

// The upper bound is exclusive because 2^63 does not fit int64_t, while -2^63 does.
void CheckIntegerRange(double value) {
  // Written so that NaN fails the test too.
  if (!(value >= -kTwoTo63 && value < kTwoTo63))
    throw EInvalidOp("Invalid floating point operation");
}
}  // namespace

int64_t Round(double value) {
  CheckIntegerRange(value);
  double whole = std::trunc(value);
  double fraction = std::fabs(value - whole);  // exact
  double step = value < 0 ? -1.0 : 1.0;
  // An odd whole part decides a tie: -3.5 gives whole -3 and fraction 0.5, so the step makes it
  // -4.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += step;
  // Only values below 2^52 have a fraction, so the step cannot leave the range.
  return static_cast<int64_t>(whole);
}

int64_t Trunc(double value) {
  CheckIntegerRange(value);
  return static_cast<int64_t>(value);
}

int32_t IntDiv(int32_t a, int32_t b) {
  if (b == 0) throw EZeroDivide("Division by zero");
  // Unsigned negation wraps instead of overflowing.
  if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
  return a / b;
}

int32_t IntMod(int32_t a, int32_t b) {
  if (b == 0) throw EZeroDivide("Division by zero");
  // Answered directly because -2147483648 % -1 is undefined in C++.
  if (b == -1) return 0;
  return a % b;
}

// ---------------------------------------------------------------------------
// 10-byte extended values

namespace {
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
constexpr int kExtendedBias = 16383;
constexpr uint64_t kDoubleFractionMask = (uint64_t{1} << 52) - 1;

// m / 2^shift rounded to nearest, ties to even.
uint64_t ShiftRounded(uint64_t m, int shift) {
  if (shift <= 0) return m;
  // Past 64 bits the quotient is below one half, so it rounds to 0.
  if (shift > 64) return 0;
  uint64_t quotient = shift == 64 ? 0 : m >> shift;
  uint64_t rest = shift == 64 ? m : m & ((uint64_t{1} << shift) - 1);
  uint64_t half = uint64_t{1} << (shift - 1);
  // With shift 1, m = 5 ties at quotient 2 and stays, while m = 7 ties at 3 and becomes 4.
  if (rest > half || (rest == half && (quotient & 1))) ++quotient;
  return quotient;
}

double FromBits(uint64_t bits) { return std::bit_cast<double>(bits); }
}  // namespace

TExtendedBytes DoubleToExtended(double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
  int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t fraction = bits & kDoubleFractionMask;

  uint64_t significand = 0;
  int biased = 0;
  if (exponent == 0x7FF) {  // infinity or NaN (payload and quiet bit kept)
    biased = 0x7FFF;
    significand = kIntegerBit | (fraction << 11);
  } else if (exponent == 0) {
    if (fraction != 0) {  // subnormal: normal in the wider exponent
      int shift = std::countl_zero(fraction);
      significand = fraction << shift;
      // For fraction 1 the shift is 63 and the exponent 15309, which is 16383 - 1074.
      biased = kExtendedBias - 1011 - shift;  // value = fraction * 2^-1074
    }
  } else {
    biased = exponent - 1023 + kExtendedBias;
    significand = kIntegerBit | (fraction << 11);
  }

  TExtendedBytes out{};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(significand >> (8 * i));
  uint16_t head = static_cast<uint16_t>(sign | biased);
  out[8] = static_cast<uint8_t>(head);
  out[9] = static_cast<uint8_t>(head >> 8);
  return out;
}

double ExtendedToDouble(const uint8_t* bytes) {
  uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = (significand << 8) | bytes[i];
  uint16_t head = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
  uint64_t sign = static_cast<uint64_t>(head >> 15) << 63;
  int biased = head & 0x7FFF;

  constexpr uint64_t kInfinity = uint64_t{0x7FF} << 52;
  constexpr uint64_t kQuietNaN = kInfinity | (uint64_t{1} << 51);
  if (biased == 0x7FFF) {
    if (significand == kIntegerBit) return FromBits(sign | kInfinity);
    // Forcing the quiet bit keeps a payload lost in the shift from reading as infinity.
    return FromBits(sign | kQuietNaN | ((significand >> 11) & kDoubleFractionMask));
  }
  if (biased != 0 && !(significand & kIntegerBit)) return FromBits(kQuietNaN);
  if (significand == 0) return FromBits(sign);

  // value = 1.f * 2^e once the significand is normalised.
  int shift = std::countl_zero(significand);
  significand <<= shift;
  // A biased exponent of 0 has the same scale as 1.
  int e = (biased == 0 ? 1 : biased) - kExtendedBias - shift;
  if (e > 1023) return FromBits(sign | kInfinity);
  uint64_t bits;
  // The rounded significand still carries its leading bit, which adds one to the exponent field;
  // hence 1022 and not 1023.
  if (e >= -1022) {
    // The rounding carry may ripple into the exponent, up to infinity.
    bits = (uint64_t(e + 1022) << 52) + ShiftRounded(significand, 11);
    if (bits > kInfinity) bits = kInfinity;
  } else {
    bits = ShiftRounded(significand, -(e + 1011));  // subnormal or zero
  }
  return FromBits(sign | bits);
}

double ExtendedToDouble(const TExtendedBytes& bytes) { return ExtendedToDouble(bytes.data()); }
