// The packed per-character array: values read back as written through
// every way of writing, across the widening of the indexes and the
// compaction of the value table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "source/model/ZqPackedArray.h"
#include "source/model/ZqParagraphTypes.h"

namespace {

// The array next to a plain vector that receives the same writes.
struct Twin {
  TZqPackedArray<uint32_t> packed;
  std::vector<uint32_t> plain;

  void Resize(size_t n) {
    packed.resize(n);
    plain.resize(n, 0);
  }
  void Set(size_t i, uint32_t v) {
    packed.Set(i, v);
    plain[i] = v;
  }
  void ExpectSame() const {
    ASSERT_EQ(packed.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(packed[i], plain[i]) << "entry " << i;
  }
};

TEST(PackedArray, NewEntriesAreZeroAndWritesReadBack) {
  Twin t;
  t.Resize(10);
  t.ExpectSame();
  t.Set(3, 7);
  t.Set(4, 0x80000007u);
  t.Set(9, 7);
  t.ExpectSame();
  EXPECT_EQ(t.packed.IndexBits(), 2u);
  EXPECT_EQ(t.packed.TableCount(), 3u);  // 0, 7 and the flagged 7
  t.Resize(20);
  t.ExpectSame();
  t.packed.resize(25, 5u);
  t.plain.resize(25, 5u);
  t.ExpectSame();
  EXPECT_THROW((void)t.packed.at(25), std::out_of_range);
  // Entries dropped by a shrink come back as zero.
  t.Set(13, 7);
  t.packed.resize(13);
  t.plain.resize(13);
  t.Resize(16);
  t.ExpectSame();
}

// A moved-from array is empty and usable; the moved-to one holds the values.
TEST(PackedArray, MovingLeavesAnEmptyArray) {
  Twin t;
  t.Resize(40);
  for (size_t i = 0; i < 40; ++i) t.Set(i, static_cast<uint32_t>(i % 9));
  TZqPackedArray<uint32_t> moved(std::move(t.packed));
  EXPECT_EQ(t.packed.size(), 0u);
  EXPECT_TRUE(t.packed.empty());
  ASSERT_EQ(moved.size(), 40u);
  for (size_t i = 0; i < 40; ++i) EXPECT_EQ(moved[i], t.plain[i]);
  t.packed = std::move(moved);
  EXPECT_EQ(moved.size(), 0u);
  t.ExpectSame();
  moved.resize(3);
  EXPECT_EQ(moved[2], 0u);
}

TEST(PackedArray, WidensAsValuesComeAndKeepsEveryValue) {
  Twin t;
  t.Resize(70000);
  const struct {
    size_t distinct;
    size_t bits;
  } steps[] = {{3, 2}, {10, 4}, {100, 8}, {300, 16}, {70000, 32}};
  for (const auto& step : steps) {
    for (size_t i = 0; i < step.distinct; ++i) t.Set(i, static_cast<uint32_t>(i + 1));
    EXPECT_EQ(t.packed.IndexBits(), step.bits) << step.distinct << " values";
    t.ExpectSame();
  }
}

TEST(PackedArray, OverwrittenValuesAreDroppedBeforeTheIndexesWiden) {
  // Many values pass through one place: the table is compacted each time
  // it fills and the indexes stay one byte wide.
  Twin t;
  t.Resize(50);
  for (uint32_t v = 1; v < 5000; ++v) t.Set(v % 50, v);
  t.ExpectSame();
  EXPECT_EQ(t.packed.IndexBits(), 8u);
  EXPECT_LE(t.packed.TableCount(), 256u);
}

// A value written again takes the table slot that holds it, also where
// another array holds the same values in other slots and compaction moved
// them: the table gains no second copy.
TEST(PackedArray, ValuesWrittenAgainFindTheirSlotWhateverOtherArraysHold) {
  Twin a, b;
  a.Resize(200);
  b.Resize(200);
  for (uint32_t round = 0; round < 3; ++round) {
    for (uint32_t i = 0; i < 200; ++i) {
      a.Set(i, 1 + (i + round * 7) % 150);
      b.Set(199 - i, 1 + (i * 3 + round) % 150);
    }
    a.ExpectSame();
    b.ExpectSame();
    a.packed.Trim();
    b.packed.Trim();
    const size_t inA = a.packed.TableCount();
    const size_t inB = b.packed.TableCount();
    // Values both tables hold, written one array after the other.
    for (size_t i = 0; i < 200; ++i) {
      a.Set(i, a.plain[(i * 7 + 3) % 200]);
      b.Set(i, b.plain[(i * 11 + 5) % 200]);
    }
    a.ExpectSame();
    b.ExpectSame();
    EXPECT_EQ(a.packed.TableCount(), inA) << "round " << round;
    EXPECT_EQ(b.packed.TableCount(), inB) << "round " << round;
  }
}

// Compaction and widening read the narrow indexes a byte at a time (long
// arrays through tables of the byte values): arrays whose size ends inside
// a byte, with entries left behind a shrink in that byte, keep every value
// through both at each narrow width.
TEST(PackedArray, NarrowIndexesKeepTheirValuesThroughCompactionAndWidening) {
  const struct {
    size_t size;
    uint32_t values;  // distinct values written round after round
  } cases[] = {{1, 4},   {3, 5},   {7, 5},   {13, 17},   {50, 5},   {61, 17},
               {203, 40}, {299, 300}, {601, 3}, {555, 9}, {1001, 17}, {700, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Twin t;
    // Entries past the size in the last byte hold other values, then go.
    t.Resize(c.size + 3);
    for (size_t i = 0; i < c.size + 3; ++i) t.Set(i, 1000u + static_cast<uint32_t>(i % 3));
    t.packed.resize(c.size);
    t.plain.resize(c.size);
    // Rounds of values through every place: old values are dropped as the
    // table fills, and the indexes widen when the live ones need it.
    uint32_t v = 1;
    for (int round = 0; round < 4; ++round) {
      for (size_t i = 0; i < c.size; ++i) t.Set(i, v + static_cast<uint32_t>(i) % c.values);
      v += c.values;
      t.ExpectSame();
    }
    t.Resize(c.size + 9);
    t.ExpectSame();
    // A fill across whole bytes and the bytes at either end.
    t.packed.Fill(1, c.size + 8, 77u);
    std::fill(t.plain.begin() + 1, t.plain.begin() + static_cast<std::ptrdiff_t>(c.size + 8), 77u);
    t.ExpectSame();
  }
}

TEST(PackedArray, RangeOperationsFollowTheVector) {
  const struct {
    size_t distinct;
    size_t bits;
  } cases[] = {{3, 2}, {10, 4}, {40, 8}, {400, 16}};
  for (const auto& c : cases) {
    Twin t;
    t.Resize(400);
    for (size_t i = 0; i < 400; ++i) t.Set(i, static_cast<uint32_t>(i % c.distinct + 1));
    ASSERT_EQ(t.packed.IndexBits(), c.bits);
    // Overlapping moves both ways.
    t.packed.Move(10, 5, 100);
    std::copy_backward(t.plain.begin() + 5, t.plain.begin() + 105, t.plain.begin() + 110);
    t.ExpectSame();
    t.packed.Move(3, 50, 200);
    std::copy(t.plain.begin() + 50, t.plain.begin() + 250, t.plain.begin() + 3);
    t.ExpectSame();
    t.packed.Fill(20, 30, 99);
    std::fill(t.plain.begin() + 20, t.plain.begin() + 30, 99u);
    t.ExpectSame();
    t.packed.Erase(100, 150);
    t.plain.erase(t.plain.begin() + 100, t.plain.begin() + 150);
    t.ExpectSame();
    t.packed.InsertFill(7, 5, 42);
    t.plain.insert(t.plain.begin() + 7, 5, 42u);
    t.ExpectSame();
    const auto is99 = [](uint32_t v) { return v == 99; };
    EXPECT_EQ(t.packed.FirstWhere(0, t.plain.size(), is99), 25u);
    EXPECT_EQ(t.packed.FirstWhere(35, t.plain.size(), is99),
              static_cast<size_t>(std::find_if(t.plain.begin() + 35, t.plain.end(), is99) -
                                  t.plain.begin()));
    EXPECT_EQ(t.packed.FirstWhere(0, 20, [](uint32_t v) { return v == 99; }), 20u);
    TZqPackedArray<uint32_t> copy = t.packed;
    EXPECT_TRUE(copy == t.packed);
    copy.Set(0, 12345);
    EXPECT_FALSE(copy == t.packed);
  }
}

TEST(PackedArray, RecordsChangeThroughMembersAndEditHandles) {
  TZqPackedArray<TZqCharPos> pos;
  pos.resize(4);
  pos.SetMember(1, &TZqCharPos::Width, 12);
  {
    auto edit = pos.Edit(2);
    edit->Height = 20;
    edit->BASE = 16;
    EXPECT_EQ(pos[2].Height, 0);  // written back when the handle goes
  }
  EXPECT_EQ(pos[1].Width, 12);
  EXPECT_EQ(pos[1].Height, 0);
  EXPECT_EQ(pos[2].Height, 20);
  EXPECT_EQ(pos[2].BASE, 16);
  EXPECT_EQ(pos[0].Width, 0);
  {
    // A handle whose entry is gone writes nothing.
    auto edit = pos.Edit(3);
    edit->Width = 5;
    pos.resize(2);
  }
  EXPECT_EQ(pos.size(), 2u);
  pos.clear();
  EXPECT_TRUE(pos.empty());
  EXPECT_EQ(pos.TableCount(), 0u);
}

}  // namespace
