/*
 * Checks the algebra, ordered iteration and mask conversion of TSet, whose second argument is its
 * highest value. The font styles fit in one word, while TWide needs 130 bits and so covers the
 * word boundaries.
 */
#include "platform/rtl/sets.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, fsStrikeOut>;

// More values than one 64-bit word holds.
using TWide = TSet<int, 129>;

template <typename S>
std::vector<int> Members(const S& set) {
  std::vector<int> out;
  for (auto value : set) out.push_back(static_cast<int>(value));
  return out;
}
}  // namespace

TEST(Sets, AlgebraAndMembership) {
  TFontStyles a{fsBold, fsUnderline};
  TFontStyles b{fsUnderline, fsStrikeOut};
  EXPECT_EQ(a + b, (TFontStyles{fsBold, fsUnderline, fsStrikeOut}));
  EXPECT_EQ(a * b, TFontStyles{fsUnderline});
  EXPECT_EQ(a - b, TFontStyles{fsBold});
  EXPECT_NE(a, b);
  EXPECT_TRUE((a * TFontStyles{fsItalic}).Empty());

  a.Include(fsItalic).Exclude(fsBold);
  EXPECT_TRUE(a.Contains(fsItalic));
  EXPECT_FALSE(a.Contains(fsBold));
  // Asking about a value outside the set's range answers false, whereas including one raises.
  EXPECT_FALSE(a.Contains(static_cast<TFontStyle>(9)));
  EXPECT_EQ(a.Count(), 2);
  a -= a;
  EXPECT_TRUE(a.Empty());
}

TEST(Sets, IteratesInOrderAcrossWords) {
  // 63 and 64 sit on either side of a word boundary, and 129 is the highest value allowed.
  TWide wide{129, 0, 64, 63, 65};
  EXPECT_EQ(Members(wide), (std::vector<int>{0, 63, 64, 65, 129}));
  wide.Exclude(0);
  wide.Exclude(129);
  EXPECT_EQ(Members(wide), (std::vector<int>{63, 64, 65}));
  EXPECT_TRUE(Members(TWide{}).empty());
  EXPECT_THROW(wide.Include(130), ERangeError);
  EXPECT_THROW(wide.Include(-1), ERangeError);
}

TEST(Sets, MaskRoundTripDropsBitsBeyondTheSet) {
  EXPECT_EQ((TFontStyles{fsItalic, fsStrikeOut}).ToMask(), 0b1010u);
  // 0xF5 is 1111 0101: bits 0 and 2 are members, and the upper four lie beyond fsStrikeOut.
  EXPECT_EQ(TFontStyles::FromMask(0xF5), (TFontStyles{fsBold, fsUnderline}));
  using TFull = TSet<int, 63>;
  // Here the set fills the word, so a mask built as (1 << 64) - 1 would be an undefined shift.
  EXPECT_EQ(TFull::FromMask(~0ull).Count(), 64);
  EXPECT_EQ(TFull::FromMask(0x8000000000000001ull).ToMask(), 0x8000000000000001ull);
}
