// The allocating half of the cell list: blocks of the bulk heap, so that a
// document with many large attribute stores (cells of table rows) fills
// large pages instead of fresh small ones.
#include "source/model/ZqCellList.h"

#include "source/model/ZqBulkAllocator.h"

void TZqCellList::Grow() {
  const int32_t capacity = Capacity() * 2;
  auto* heap = static_cast<uint32_t*>(ZqBulkTake(sizeof(uint32_t) * static_cast<size_t>(capacity)));
  std::memcpy(heap, Data(), sizeof(uint32_t) * static_cast<size_t>(FCount));
  if (FHeap != nullptr) Release();
  FHeap = heap;
  FHeapCapacity = capacity;
}

void TZqCellList::Release() noexcept {
  ZqBulkGive(FHeap, sizeof(uint32_t) * static_cast<size_t>(FHeapCapacity));
  FHeap = nullptr;
  FHeapCapacity = 0;
}

void TZqCellList::Assign(const TZqCellList& other) {
  Clear();
  if (other.FCount > kInlineCells) {
    FHeap =
        static_cast<uint32_t*>(ZqBulkTake(sizeof(uint32_t) * static_cast<size_t>(other.FCount)));
    FHeapCapacity = other.FCount;
  }
  std::memcpy(Data(), other.Data(), sizeof(uint32_t) * static_cast<size_t>(other.FCount));
  FCount = other.FCount;
}
