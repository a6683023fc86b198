// The pool paragraph objects come from: slots apart and aligned, freed
// slots taken again before a block is added, emptied blocks handed back
// but one, and several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "source/model/ZqSlotPool.h"

namespace {

TEST(SlotPool, SlotsAreApartAlignedAndComeFromAsFewBlocksAsNeeded) {
  TZqSlotPool pool(680);
  EXPECT_EQ(pool.SlotSize(), 688u);
  const size_t perBlock = TZqSlotPool::kBlockSize / pool.SlotSize() - 1;
  std::vector<void*> slots;
  for (size_t i = 0; i < 2 * perBlock + 10; ++i) {
    void* p = pool.Take();
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::memset(p, static_cast<int>(i & 0xFF), pool.SlotSize());
    slots.push_back(p);
  }
  EXPECT_EQ(pool.BlockCount(), 3u);
  EXPECT_EQ(pool.LiveCount(), slots.size());
  // No slot overlaps another: each still holds its own byte.
  std::vector<uintptr_t> sorted;
  for (void* p : slots) sorted.push_back(reinterpret_cast<uintptr_t>(p));
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], pool.SlotSize());
  for (size_t i = 0; i < slots.size(); ++i) {
    const auto* bytes = static_cast<const uint8_t*>(slots[i]);
    ASSERT_EQ(bytes[0], i & 0xFF);
    ASSERT_EQ(bytes[pool.SlotSize() - 1], i & 0xFF);
  }
  // Freed slots are taken again before any block is added.
  std::set<void*> freed;
  for (size_t i = 0; i < slots.size(); i += 7) {
    pool.Give(slots[i]);
    freed.insert(slots[i]);
  }
  for (size_t i = 0; i < freed.size(); ++i) EXPECT_EQ(freed.count(pool.Take()), 1u);
  EXPECT_EQ(pool.BlockCount(), 3u);
  for (size_t i = 0; i < slots.size(); ++i) pool.Give(slots[i]);
  // Emptied blocks are kept for the next slots; a trim hands them back.
  EXPECT_EQ(pool.LiveCount(), 0u);
  EXPECT_EQ(pool.BlockCount(), 3u);
  void* again = pool.Take();
  EXPECT_EQ(pool.BlockCount(), 3u);
  pool.Give(again);
  pool.Trim();
  EXPECT_EQ(pool.BlockCount(), 0u);
  again = pool.Take();
  EXPECT_EQ(pool.BlockCount(), 1u);
  pool.Give(again);
}

TEST(SlotPool, OnlySoManyEmptyBlocksAreKept) {
  TZqSlotPool pool(TZqSlotPool::kBlockSize / 2);  // one slot per block
  std::vector<void*> slots;
  for (size_t i = 0; i < TZqSlotPool::kKeptBlocks + 5; ++i) slots.push_back(pool.Take());
  EXPECT_EQ(pool.BlockCount(), TZqSlotPool::kKeptBlocks + 5);
  for (void* p : slots) pool.Give(p);
  EXPECT_EQ(pool.BlockCount(), TZqSlotPool::kKeptBlocks);
}

TEST(SlotPool, ThreadsTakeAndGiveAtOnce) {
  TZqSlotPool pool(100);
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, &failures, t] {
      std::vector<void*> mine;
      for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20000; ++i) {
          void* p = pool.Take();
          std::memset(p, t + 1, pool.SlotSize());
          mine.push_back(p);
        }
        for (void* p : mine) {
          if (static_cast<const uint8_t*>(p)[pool.SlotSize() - 1] != t + 1) ++failures[t];
          pool.Give(p);
        }
        mine.clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_EQ(pool.LiveCount(), 0u);
}

}  // namespace
