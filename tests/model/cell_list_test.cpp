// The cell array of attribute stores: cells keep their order across the
// move from the object's own room to the heap and back, copies are
// independent, and emptying gives the heap block back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "source/model/ZqBulkHeap.h"
#include "source/model/ZqCellList.h"

namespace {

std::vector<uint32_t> Cells(const TZqCellList& list) {
  return std::vector<uint32_t>(list.Data(), list.Data() + list.Count());
}

std::vector<uint32_t> Numbers(int32_t count, uint32_t first = 1) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(first + static_cast<uint32_t>(i) * 3);
  return out;
}

TEST(CellList, KeepsOrderThroughGrowthCopiesAndRemovals) {
  // Counts around the inline room and past several doublings.
  for (const int32_t count : {0, 1, TZqCellList::kInlineCells, TZqCellList::kInlineCells + 1, 17,
                              33, 100, 1000}) {
    SCOPED_TRACE(count);
    TZqCellList list;
    for (const uint32_t c : Numbers(count)) list.Add(c);
    ASSERT_EQ(Cells(list), Numbers(count));

    TZqCellList copy(list);
    TZqCellList assigned;
    assigned.Add(77);
    assigned = list;
    list.Add(5);
    EXPECT_EQ(Cells(copy), Numbers(count));
    EXPECT_EQ(Cells(assigned), Numbers(count));

    // Every odd cell out, then the first one after another to empty.
    copy.Filter([](uint32_t c) { return c % 2 == 1; });
    std::vector<uint32_t> odd;
    for (const uint32_t c : Numbers(count)) {
      if (c % 2 == 1) odd.push_back(c);
    }
    EXPECT_EQ(Cells(copy), odd);
    while (!copy.Empty()) {
      const std::vector<uint32_t> before = Cells(copy);
      copy.Delete(0);
      EXPECT_EQ(Cells(copy), std::vector<uint32_t>(before.begin() + 1, before.end()));
    }
    copy.Add(9);
    EXPECT_EQ(Cells(copy), std::vector<uint32_t>{9});
  }
}

TEST(CellList, HeapBlocksGoBackWhenListsEmptyOrEnd) {
  const size_t live = ZqBulkHeap().LiveCount();
  {
    TZqCellList a;
    for (const uint32_t c : Numbers(40)) a.Add(c);
    TZqCellList b(a);
    TZqCellList c;
    for (const uint32_t x : Numbers(20)) c.Add(x);
    c.Clear();
    EXPECT_TRUE(c.Empty());
    b.Filter([](uint32_t) { return false; });
    EXPECT_TRUE(b.Empty());
  }
  // Builds with the address checker take blocks from the free store.
  EXPECT_EQ(ZqBulkHeap().LiveCount(), live);
}

}  // namespace
