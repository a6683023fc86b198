/*
 * Tables of inputs with expected results pin down the rounding, integer division, ten-byte
 * extended conversion and random numbers that callers rely on. Where equality of doubles would
 * hide a difference, as between 0.0 and -0.0, or could not succeed, as with NaN, the bit patterns
 * are compared. The random tests set a seed first because the generator carries its state from one
 * call to the next.
 */
#include "platform/rtl/sysmath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/rtl/random.h"

namespace {
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Builds the ten bytes low byte first: the 64-bit significand, then a word with the sign in bit 15
// and the exponent, biased by 16383, below it. A head of 0x3FFF gives b[8] = 0xFF and b[9] = 0x3F,
// exponent 0.
TExtendedBytes Bytes(uint64_t significand, uint16_t head) {
  TExtendedBytes b{};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(significand >> (8 * i));
  b[8] = static_cast<uint8_t>(head);
  b[9] = static_cast<uint8_t>(head >> 8);
  return b;
}
}  // namespace

TEST(SysMath, MulDivRoundsHalvesAwayFromZeroAndFlagsOverflow) {
  struct Case {
    int32_t a, b, c, expected;
  } cases[] = {
      {10, 20, 5, 40},    {1, 3, 2, 2},      {-1, 3, 2, -2},           {1, -3, 2, -2},
      {-1, -3, 2, 2},     {1, 3, -2, -2},    {-2, 3, -4, 2},           {5, 1, 4, 1},
      {7, 1, 4, 2},       {-7, 1, 4, -2},    {100, 96, 1440, 7},       {1440, 96, 1440, 96},
      {0, 5, 3, 0},       {5, 7, 0, -1},     {kMax, kMax, kMax, kMax}, {kMax, 2, 1, -1},
      {kMin, 1, 1, kMin}, {kMin, -1, 1, -1}, {kMin, 1, -1, -1},        {kMin, kMin, kMin, kMin},
  };
  // 1 * 3 / 2 is 1.5 and gives 2, while -1.5 gives -2. A zero divisor or a quotient outside 32
  // bits gives -1, so kMin * 1 / -1, which is 2^31, does too. The product itself may exceed 32
  // bits, as kMax * kMax / kMax shows.
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(SysMath, RoundGoesHalfToEvenAndTruncTowardZero) {
  struct Case {
    double value;
    int64_t round, trunc;
  } cases[] = {
      {0.5, 0, 0},
      {1.5, 2, 1},
      {2.5, 2, 2},
      {-0.5, 0, 0},
      {-1.5, -2, -1},
      {-2.5, -2, -2},
      {2.4999999, 2, 2},
      {2.5000001, 3, 2},
      {-2.6, -3, -2},
      {4503599627370495.5, 4503599627370496, 4503599627370495},
      {-9223372036854775808.0, std::numeric_limits<int64_t>::min(),
       std::numeric_limits<int64_t>::min()},
  };
  // 4503599627370495.5 is 2^52 - 0.5, at the edge where doubles stop having fractions; its tie
  // goes up to the even 2^52.
  for (const Case& c : cases) {
    EXPECT_EQ(Round(c.value), c.round) << c.value;
    EXPECT_EQ(Trunc(c.value), c.trunc) << c.value;
  }
  // 2^63 is one past the largest int64_t and must throw, although -2^63 in the table above still
  // fits.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 9223372036854775808.0, -1e19}) {
    EXPECT_THROW(Round(bad), EInvalidOp) << bad;
    EXPECT_THROW(Trunc(bad), EInvalidOp) << bad;
  }
}

TEST(SysMath, IntegerDivisionTruncatesAndNeverTraps) {
  EXPECT_EQ(IntDiv(-7, 2), -3);
  // The remainder takes the sign of the dividend: -7 - (-3 * 2) = -1.
  EXPECT_EQ(IntMod(-7, 2), -1);
  EXPECT_EQ(IntDiv(7, -2), -3);
  EXPECT_EQ(IntMod(7, -2), 1);
  // The true quotient 2^31 does not fit, and the plain C++ division would be undefined, so the
  // result wraps to kMin with remainder 0.
  EXPECT_EQ(IntDiv(kMin, -1), kMin);
  EXPECT_EQ(IntMod(kMin, -1), 0);
  EXPECT_THROW(IntDiv(1, 0), EZeroDivide);
  EXPECT_THROW(IntMod(1, 0), EZeroDivide);
}

TEST(SysMath, ExtendedBytesHaveTheStoredLayout) {
  struct Case {
    double value;
    TExtendedBytes bytes;
  } cases[] = {
      {1.0, Bytes(0x8000000000000000, 0x3FFF)},
      {-2.0, Bytes(0x8000000000000000, 0xC000)},
      {3.141592653589793, Bytes(0xC90FDAA22168C000, 0x4000)},
      {0.0, Bytes(0, 0)},
      {-0.0, Bytes(0, 0x8000)},
      {HUGE_VAL, Bytes(0x8000000000000000, 0x7FFF)},
      {std::numeric_limits<double>::denorm_min(), Bytes(0x8000000000000000, 0x3BCD)},
  };
  // The extended form stores its leading 1 explicitly in bit 63, and its wider exponent makes even
  // the smallest subnormal double normal: 2^-1074 has the head 16383 - 1074 = 0x3BCD.
  for (const Case& c : cases) {
    EXPECT_EQ(DoubleToExtended(c.value), c.bytes) << c.value;
    EXPECT_EQ(std::bit_cast<uint64_t>(ExtendedToDouble(c.bytes)), std::bit_cast<uint64_t>(c.value));
  }
}

TEST(SysMath, EveryDoubleSurvivesTheExtendedForm) {
  std::vector<double> values = {std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min() * 12345,
                                -std::numeric_limits<double>::min() / 3,
                                45678.123456789,  // a date with its time
                                -693593.75,
                                1e300,
                                -1e-300};
  for (double v : values)
    EXPECT_EQ(std::bit_cast<uint64_t>(ExtendedToDouble(DoubleToExtended(v))),
              std::bit_cast<uint64_t>(v))
        << v;
  // A quiet NaN must keep its payload, here 0x12345, through both conversions.
  double nan = std::bit_cast<double>(0x7FF8000000012345ull);
  EXPECT_EQ(std::bit_cast<uint64_t>(ExtendedToDouble(DoubleToExtended(nan))),
            0x7FF8000000012345ull);
}

TEST(SysMath, WiderExtendedValuesRoundToNearestDouble) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  // A double keeps 53 of the 64 significand bits, so the low 11 are rounded away and 0x400 is
  // exactly half an ulp. 0x...0C00 is one and a half ulps above 1.0 and goes to the even
  // neighbour, two ulps or 2^-51.
  struct Case {
    const char* what;
    TExtendedBytes bytes;
    double expected;
  } cases[] = {
      {"below half an ulp", Bytes(0x8000000000000001, 0x3FFF), 1.0},
      {"half an ulp, even", Bytes(0x8000000000000400, 0x3FFF), 1.0},
      {"half an ulp, odd", Bytes(0x8000000000000C00, 0x3FFF), 1.0 + std::ldexp(1.0, -51)},
      {"carry into the exponent", Bytes(0xFFFFFFFFFFFFFFFF, 0x3FFF), 2.0},
      {"negative", Bytes(0x8000000000000000, 0xBFFF), -1.0},
      {"beyond the range", Bytes(0x8000000000000000, 0x3FFF + 1024), HUGE_VAL},
      {"rounds up to infinity", Bytes(0xFFFFFFFFFFFFFFFF, 0x3FFF + 1023), HUGE_VAL},
      {"half the smallest subnormal", Bytes(0x8000000000000000, 0x3FFF - 1075), 0.0},
      {"three quarters of it", Bytes(0xC000000000000000, 0x3FFF - 1075), tiny},
      {"extended denormal", Bytes(1, 0), 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtendedToDouble(c.bytes), c.expected) << c.what;
  // Bit patterns no arithmetic produces read as NaN, never as garbage.
  EXPECT_TRUE(std::isnan(ExtendedToDouble(Bytes(0x4000000000000000, 0x1234))));
  // A nonzero exponent needs bit 63 of the significand set.
  EXPECT_TRUE(std::isnan(ExtendedToDouble(Bytes(0, 0x1234))));
  EXPECT_TRUE(std::isnan(ExtendedToDouble(Bytes(0xC000000000000000, 0x7FFF))));
}

TEST(SysMath, RandomIsRepeatableForASeedAndStaysInRange) {
  SetRandSeed(42);
  std::vector<int32_t> first;
  for (int i = 0; i < 20; ++i) first.push_back(Random(1000));
  // Drawing numbers moves the seed on, so it must be set again to repeat the series.
  EXPECT_NE(RandSeed(), 42u);
  SetRandSeed(42);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Random(1000), first[i]);

  // 500 draws of 0..53, the way the engine fills its table, spread evenly.
  std::vector<int> counts(54);
  SetRandSeed(0);
  for (int i = 0; i < 54000; ++i) {
    int32_t r = Random(54);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 54);
    ++counts[r];
  }
  // 54000 draws over 54 values average 1000 each; the fixed seed makes the outcome the same on
  // every run.
  for (int n : counts) EXPECT_NEAR(n, 1000, 200);
  for (int i = 0; i < 1000; ++i) {
    double r = Random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    ASSERT_LT(Random(kMax), kMax);
  }
  // An empty or negative range gives 0 instead of failing.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);

  SetRandSeed(7);
  Randomize();
  EXPECT_NE(RandSeed(), 7u);
}
