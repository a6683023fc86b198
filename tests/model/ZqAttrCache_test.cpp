/*
 * Checks how a cache of character attribute records hands out integer indexes for distinct
 * contents, and how records are merged, compared and edited in place. The tests build records with
 * small helpers, intern them in a cache that the fixture creates anew for each test, and read them
 * back by index. Index 0 stands for the empty record, so the first record with contents gets 1.
 * Expected indexes follow from the order of the calls within a test, so adding or moving a lookup
 * shifts the numbers after it.
 */
#include "source/model/ZqAttrCache.h"

#include <gtest/gtest.h>

#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"

namespace {

constexpr int32_t kBold = 1;
constexpr int32_t kItalic = 2;
constexpr uint32_t kFlagByte = 0x82000000u;

// Sets only the listed codes on an empty record. A code listed with the value 0 differs from one
// left out, which the merge test relies on for style bits that are explicitly off.
TZqCharAttr Record(std::initializer_list<std::pair<int32_t, int32_t>> values) {
  TZqCharAttr a;
  for (const auto& [code, value] : values) a.Set(code, value);
  return a;
}

TZqCharAttr FontSize(int32_t size) { return Record({{ZqAT_CharFontSize, size}}); }

class AttrCacheRecords : public ::testing::Test {
protected:
  // Must stay declared before the cache: members are constructed in this order, and the cache is
  // given the address of props.
  TZqRTFProps props;
  TZqAttrCache cache{&props};
};

TEST_F(AttrCacheRecords, InternsInFirstSeenOrderAndIgnoresTheHashHalf) {
  EXPECT_EQ(cache.GetIndex(TZqCharAttr()), 0);
  EXPECT_EQ(cache.CacheCount(), 1);
  const int32_t sizes[] = {1000, 1100, 1000, 1200, 1100, 1000};
  const int32_t expected[] = {1, 2, 1, 3, 2, 1};
  // Sizes 1000, 1100 and 1200 take 1, 2 and 3 at first sight, and repeats get the number already
  // given. With the empty record that makes four entries.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(cache.GetIndex(FontSize(sizes[i])), expected[i]);
  TZqCharAttr withHash = FontSize(1200);
  // The upper 16 bits hold the hash. A foreign value there must not turn known contents into a new
  // entry.
  withHash.MaskHash |= 0xABCD0000u;
  EXPECT_EQ(cache.GetIndex(withHash), 3);
  EXPECT_EQ(cache.CacheCount(), 4);
}

TEST_F(AttrCacheRecords, NewIndexesKeepTheFlagByte) {
  uint32_t word = kFlagByte;
  // Only the index part of the word is replaced: 0x82000000 becomes 0x82000001.
  cache.SetCharAttr(word, FontSize(1100));
  EXPECT_EQ(word, kFlagByte | 1);

  // Takes the record at index 1, adds the colour and interns the result as index 2. The word
  // itself still refers to entry 1, so removing its font size below, by passing -1, leaves
  // nothing.
  const uint32_t withColor = cache.GetNewIndex(word, ZqAT_CharColor, 5);
  EXPECT_EQ(withColor, kFlagByte | 2);
  TZqCharAttr a;
  cache.GetCharAttr(withColor, a);
  EXPECT_EQ(a.Value(ZqAT_CharColor), 5);
  EXPECT_EQ(a.Value(ZqAT_CharFontSize), 1100);
  // Removing the only code gives the empty record.
  EXPECT_EQ(cache.GetNewIndex(word, ZqAT_CharFontSize, -1), kFlagByte);
}

TEST_F(AttrCacheRecords, OverriddenEntriesAreFoundByTheirNewContentsOnly) {
  const int32_t a = cache.GetIndex(FontSize(1000));  // also the last hit
  cache.GetIndex(FontSize(1100));
  // Entry 1 keeps its index but gets new contents, so size 900 must answer 1, while size 1000 has
  // no entry left and takes the next index, 3.
  cache.OverrideCharAttr(a, FontSize(900));
  EXPECT_EQ(cache.GetIndex(FontSize(900)), a);
  EXPECT_EQ(cache.GetIndex(FontSize(1000)), 3);  // interned anew
  // Overriding into contents that already exist: the first entry answers.
  cache.OverrideCharAttr(3, FontSize(1100));
  EXPECT_EQ(cache.GetIndex(FontSize(1100)), 2);
  // Entries 2 and 3 both held size 1100. Once entry 2 changes, the lookup must move on to the
  // duplicate at 3 instead of interning the contents again.
  cache.OverrideCharAttr(2, FontSize(800));
  EXPECT_EQ(cache.GetIndex(FontSize(1100)), 3);
}

TEST_F(AttrCacheRecords, MergesStyleBitsByTheDecidedAndOnRule) {
  // The mask tells which style bits are decided, the on-value which of them are set: here bold is
  // decided as off and italic as on.
  const TZqCharAttr base = Record({{ZqAT_CharStyleMask, kBold | kItalic},
                                   {ZqAT_CharStyleON, kItalic},
                                   {ZqAT_CharFontSize, 1000}});
  struct Case {
    TZqCharAttr source;
    int32_t mask, on;
  } cases[] = {
      // Marked as decided but no on-bits given: all decided bits on.
      {Record({{ZqAT_CharStyleMask, kBold}}), kBold | kItalic, kBold | kItalic},
      // On-bits without a mask decide themselves.
      {Record({{ZqAT_CharStyleON, kBold}}), kBold | kItalic, kBold | kItalic},
      // Explicitly off.
      {Record({{ZqAT_CharStyleMask, kItalic}, {ZqAT_CharStyleON, 0}}), kBold | kItalic, 0},
      // No style bits: unchanged.
      {Record({{ZqAT_CharColor, 3}}), kBold | kItalic, kItalic},
  };
  for (const Case& c : cases) {
    TZqCharAttr merged;
    EXPECT_TRUE(TZqAttrCache::MergeCharAttr(base, c.source, merged));
    EXPECT_EQ(merged.Value(ZqAT_CharStyleMask), c.mask);
    EXPECT_EQ(merged.Value(ZqAT_CharStyleON), c.on);
    EXPECT_EQ(merged.Value(ZqAT_CharFontSize), 1000);
  }
  TZqCharAttr merged;
  // An empty source reports that nothing was merged, yet the result is still filled with the base.
  EXPECT_FALSE(TZqAttrCache::MergeCharAttr(base, TZqCharAttr(), merged));
  EXPECT_TRUE(merged.SameAs(base));
  EXPECT_FALSE(cache.MergeCharAttr(base, 0u, merged));
  // Nothing has been interned in this test so far, so index 5 has no entry and counts as nothing
  // to merge, like index 0.
  EXPECT_FALSE(cache.MergeCharAttr(base, 5u, merged));
  const int32_t index = cache.GetIndex(Record({{ZqAT_CharColor, 4}}));
  EXPECT_TRUE(cache.MergeCharAttr(base, static_cast<uint32_t>(index), merged));
  EXPECT_EQ(merged.Value(ZqAT_CharColor), 4);
}

TEST_F(AttrCacheRecords, RemoveDifferentPropsKeepsWhatBothShare) {
  TZqCharAttr source = Record({{ZqAT_CharFontSize, 1000},
                               {ZqAT_CharColor, 3},
                               {ZqAT_CharStyleMask, kBold | kItalic},
                               {ZqAT_CharStyleON, kBold | kItalic}});
  source.MaskHash |= 0x12340000u;
  const TZqCharAttr dest = Record({{ZqAT_CharFontSize, 1000},
                                   {ZqAT_CharColor, 4},
                                   {ZqAT_CharStyleMask, kBold | kItalic},
                                   {ZqAT_CharStyleON, kBold}});
  // Edits the source in place. The equal font size stays and the colour goes, 3 against 4. Both
  // records decide bold and italic but agree only on bold, so italic leaves the mask as well as
  // the on-value.
  TZqAttrCache::RemoveDifferentProps(source, dest);
  EXPECT_EQ(source.MaskHash >> 16, 0u);
  EXPECT_TRUE(source.Has(ZqAT_CharFontSize));
  EXPECT_FALSE(source.Has(ZqAT_CharColor));
  EXPECT_EQ(source.Value(ZqAT_CharColor), 0);
  EXPECT_EQ(source.Value(ZqAT_CharStyleMask), kBold);
  EXPECT_EQ(source.Value(ZqAT_CharStyleON), kBold);
}

TEST_F(AttrCacheRecords, EnumeratedChangesAreIndexedAnew) {
  cache.GetIndex(FontSize(1000));
  cache.GetIndex(FontSize(1100));
  int calls = 0;
  // The lambda captures nothing, so the counter travels through the untyped parameter. The entry
  // comes by reference, and writing to it changes the cache.
  cache.EnumCharAttr(&calls, [](int32_t index, TZqCharAttr& entry, void* param) {
    ++*static_cast<int*>(param);
    if (index == 1) entry.Set(ZqAT_CharFontSize, 2000);
  });
  EXPECT_EQ(calls, 2);
  TZqCharAttr entry;
  cache.GetCharAttr(1, entry);
  // A non-zero upper half shows that the hash was set again after the edit; the lookups below need
  // it to match the new contents.
  EXPECT_NE(entry.MaskHash >> 16, 0u);
  EXPECT_EQ(cache.GetIndex(FontSize(2000)), 1);
  EXPECT_EQ(cache.GetIndex(FontSize(1000)), 3);
  // A null callback must be accepted.
  cache.EnumCharAttr(nullptr, nullptr);
}

}  // namespace
