// The heap paragraph arrays come from: blocks apart and aligned in every
// size class, freed blocks taken again before new room, emptied segments
// kept to a limit and handed back by a trim, large sizes on the free
// store, several threads at once, and the allocator under real arrays.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "source/model/ZqBulkHeap.h"

namespace {

struct TTaken {
  uint8_t* p;
  size_t size;
};

void Fill(const TTaken& t, size_t i) { std::memset(t.p, static_cast<int>(i & 0xFF), t.size); }

bool Holds(const TTaken& t, size_t i) {
  for (size_t k = 0; k < t.size; k += std::max<size_t>(1, t.size / 7)) {
    if (t.p[k] != (i & 0xFF)) return false;
  }
  return t.size == 0 || t.p[t.size - 1] == (i & 0xFF);
}

TEST(BulkHeap, SizeClassesCoverEverySizeAndWasteLittle) {
  // Each size gets a slot at least as large, at most an eighth larger
  // (past the smallest classes), and the classes grow with the size.
  size_t last = 0;
  for (size_t size = 1; size <= TZqBulkHeap::kLargestSlot; ++size) {
    const size_t slot = TZqBulkHeap::SlotSize(size);
    ASSERT_GE(slot, size) << size;
    ASSERT_EQ(slot % 16, 0u) << size;
    ASSERT_GE(slot, last) << size;
    if (size > 128) {
      ASSERT_LE(slot, size + size / 8 + 16) << size;
    }
    last = slot;
  }
  EXPECT_EQ(TZqBulkHeap::SlotSize(TZqBulkHeap::kLargestSlot), TZqBulkHeap::kLargestSlot);
  EXPECT_EQ(TZqBulkHeap::SlotSize(TZqBulkHeap::kLargestSlot + 1), 0u);
}

TEST(BulkHeap, BlocksAreApartAlignedAndReusedBeforeNewRoom) {
  TZqBulkHeap heap;
  // Sizes of every class, mixed, enough for several segments.
  const size_t sizes[] = {1, 16, 17, 100, 129, 250, 600, 1000, 3000, 5000, 9000, 16384};
  std::vector<TTaken> taken;
  for (size_t i = 0; i < 6000; ++i) {
    const size_t size = sizes[i % std::size(sizes)];
    TTaken t{static_cast<uint8_t*>(heap.Take(size)), size};
    ASSERT_EQ(reinterpret_cast<uintptr_t>(t.p) % 16, 0u);
    Fill(t, i);
    taken.push_back(t);
  }
  EXPECT_EQ(heap.LiveCount(), taken.size());
  const size_t segments = heap.SegmentCount();
  EXPECT_GT(segments, 2u);
  // No block overlaps another: each holds its own byte, and sorted by
  // address each ends before the next begins.
  for (size_t i = 0; i < taken.size(); ++i) ASSERT_TRUE(Holds(taken[i], i)) << i;
  std::vector<std::pair<uintptr_t, size_t>> sorted;
  for (const TTaken& t : taken) sorted.emplace_back(reinterpret_cast<uintptr_t>(t.p), t.size);
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i)
    ASSERT_GE(sorted[i].first, sorted[i - 1].first + sorted[i - 1].second);
  // Blocks given back are taken again before new room: one in five of a
  // size whose runs hold dozens of blocks (so no run empties).
  std::set<void*> freed;
  std::vector<size_t> retaken;
  for (size_t i = 7; i < taken.size(); i += 12 * 5) {
    ASSERT_EQ(taken[i].size, 1000u);
    heap.Give(taken[i].p, taken[i].size);
    freed.insert(taken[i].p);
    retaken.push_back(i);
  }
  for (size_t i : retaken) {
    void* p = heap.Take(1000);
    EXPECT_EQ(freed.count(p), 1u) << i;
    taken[i].p = static_cast<uint8_t*>(p);
    Fill(taken[i], i);
  }
  EXPECT_EQ(heap.SegmentCount(), segments);
  for (size_t i = 0; i < taken.size(); ++i) ASSERT_TRUE(Holds(taken[i], i)) << i;
  // All given back: the segments stay for the next blocks (no new one for
  // a block of another class), and a trim hands them back.
  for (const TTaken& t : taken) heap.Give(t.p, t.size);
  EXPECT_EQ(heap.LiveCount(), 0u);
  EXPECT_EQ(heap.SegmentCount(), segments);
  void* again = heap.Take(40);
  EXPECT_EQ(heap.SegmentCount(), segments);
  heap.Give(again, 40);
  heap.Trim();
  EXPECT_EQ(heap.SegmentCount(), 0u);
  again = heap.Take(40);
  EXPECT_EQ(heap.SegmentCount(), 1u);
  heap.Give(again, 40);
}

TEST(BulkHeap, OnlySoManyEmptySegmentsAreKept) {
  TZqBulkHeap heap(2);
  // The largest class fills a segment's runs fastest.
  std::vector<void*> blocks;
  while (heap.SegmentCount() < 5) blocks.push_back(heap.Take(TZqBulkHeap::kLargestSlot));
  for (void* p : blocks) heap.Give(p, TZqBulkHeap::kLargestSlot);
  EXPECT_EQ(heap.LiveCount(), 0u);
  EXPECT_EQ(heap.SegmentCount(), 2u);
  heap.Trim();
  EXPECT_EQ(heap.SegmentCount(), 0u);
}

// The system's flags of the mapping that holds p ("hg": large pages
// asked for); empty when it is not found.
std::string MappingFlags(const void* p) {
  std::ifstream maps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(p);
  bool inside = false;
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long from = 0;
    unsigned long to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 &&
        line.find(':') > line.find(' ')) {
      inside = at >= from && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.substr(8) + " ";
    }
  }
  return {};
}

TEST(BulkHeap, OnlySegmentsMadeWhileALargePageScopeLivesAskForLargePages) {
  // The advice is known only to systems with large pages.
  void* probe = ::mmap(nullptr, TZqBulkHeap::kSegmentSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(probe, MAP_FAILED);
  const bool known = ::madvise(probe, TZqBulkHeap::kSegmentSize, MADV_HUGEPAGE) == 0 &&
                     MappingFlags(probe).find(" hg ") != std::string::npos;
  ::munmap(probe, TZqBulkHeap::kSegmentSize);
  if (!known) GTEST_SKIP() << "this system has no large pages to ask for";

  TZqBulkHeap heap(0);
  std::vector<void*> blocks;
  auto takeSegment = [&] {
    const size_t segments = heap.SegmentCount();
    while (heap.SegmentCount() == segments) blocks.push_back(heap.Take(TZqBulkHeap::kLargestSlot));
    return blocks.back();
  };
  EXPECT_FALSE(TZqBulkHeap::LargePagesWanted());
  void* plain = takeSegment();
  void* large = nullptr;
  {
    const TZqLargePageScope outer;
    const TZqLargePageScope inner;
    EXPECT_TRUE(TZqBulkHeap::LargePagesWanted());
    large = takeSegment();
  }
  EXPECT_FALSE(TZqBulkHeap::LargePagesWanted());
  void* plainAgain = takeSegment();
  EXPECT_EQ(MappingFlags(plain).find(" hg "), std::string::npos) << MappingFlags(plain);
  EXPECT_NE(MappingFlags(large).find(" hg "), std::string::npos) << MappingFlags(large);
  EXPECT_EQ(MappingFlags(plainAgain).find(" hg "), std::string::npos);
  for (void* p : blocks) heap.Give(p, TZqBulkHeap::kLargestSlot);
  EXPECT_EQ(heap.SegmentCount(), 0u);
}

TEST(BulkHeap, LargeBlocksComeFromTheFreeStore) {
  TZqBulkHeap heap;
  const size_t size = TZqBulkHeap::kLargestSlot + 1;
  TTaken t{static_cast<uint8_t*>(heap.Take(size)), size};
  Fill(t, 9);
  EXPECT_TRUE(Holds(t, 9));
  EXPECT_EQ(heap.SegmentCount(), 0u);
  EXPECT_EQ(heap.LiveCount(), 0u);
  heap.Give(t.p, size);
}

TEST(BulkHeap, ThreadsTakeAndGiveAtOnce) {
  TZqBulkHeap heap;
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&heap, &failures, t] {
      std::vector<TTaken> mine;
      for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < 5000; ++i) {
          const size_t size = 8 + (i * 37 + static_cast<size_t>(t) * 101) % 3000;
          TTaken taken{static_cast<uint8_t*>(heap.Take(size)), size};
          Fill(taken, static_cast<size_t>(t) + 1);
          mine.push_back(taken);
        }
        for (const TTaken& taken : mine) {
          if (!Holds(taken, static_cast<size_t>(t) + 1)) ++failures[static_cast<size_t>(t)];
          heap.Give(taken.p, taken.size);
        }
        mine.clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_EQ(heap.LiveCount(), 0u);
}

TEST(BulkHeap, ArraysOfTheAllocatorGrowShrinkCopyAndSwap) {
  using TArray = std::vector<uint32_t, TZqBulkAllocator<uint32_t>>;
  TArray a;
  for (uint32_t i = 0; i < 10000; ++i) a.push_back(i * 3);  // past the largest slot
  a.resize(300);
  a.shrink_to_fit();
  TArray b(a);
  a.assign(5, 7u);
  std::swap(a, b);
  ASSERT_EQ(a.size(), 300u);
  for (uint32_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], i * 3);
  EXPECT_EQ(b, TArray(5, 7u));
  TArray moved(std::move(a));
  EXPECT_EQ(moved.size(), 300u);
}

}  // namespace
