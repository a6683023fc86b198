// The cell array of an attribute store: 32-bit words in insertion order.
//
// Most stores hold a handful of cells, so the first few live inside the
// object and only larger stores allocate. An empty list owns no memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

class TZqCellList {
public:
  static constexpr int32_t kInlineCells = 8;

  TZqCellList() = default;
  TZqCellList(const TZqCellList& other) { Assign(other); }
  TZqCellList& operator=(const TZqCellList& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  ~TZqCellList() = default;

  int32_t Count() const { return FCount; }
  bool Empty() const { return FCount == 0; }
  const uint32_t* Data() const { return FHeap ? FHeap.get() : FInline; }
  uint32_t* Data() { return FHeap ? FHeap.get() : FInline; }
  uint32_t operator[](int32_t index) const { return Data()[index]; }
  uint32_t& operator[](int32_t index) { return Data()[index]; }

  void Add(uint32_t cell) {
    if (FCount == Capacity()) Grow();
    Data()[FCount++] = cell;
  }

  void Delete(int32_t index) {
    uint32_t* d = Data();
    std::memmove(d + index, d + index + 1, sizeof(uint32_t) * (FCount - index - 1));
    --FCount;
    if (FCount == 0) Clear();
  }

  // Drops every cell and any allocated memory.
  void Clear() {
    FHeap.reset();
    FHeapCapacity = 0;
    FCount = 0;
  }

  // Keeps the cells for which keep(cell) is true, in order.
  template <typename Pred>
  int32_t Filter(Pred keep) {
    uint32_t* d = Data();
    int32_t out = 0;
    for (int32_t i = 0; i < FCount; ++i) {
      if (keep(d[i])) d[out++] = d[i];
    }
    const int32_t removed = FCount - out;
    FCount = out;
    if (FCount == 0) Clear();
    return removed;
  }

private:
  int32_t Capacity() const { return FHeap ? FHeapCapacity : kInlineCells; }

  void Grow() {
    const int32_t capacity = Capacity() * 2;
    std::unique_ptr<uint32_t[]> heap(new uint32_t[capacity]);
    std::memcpy(heap.get(), Data(), sizeof(uint32_t) * FCount);
    FHeap = std::move(heap);
    FHeapCapacity = capacity;
  }

  void Assign(const TZqCellList& other) {
    Clear();
    if (other.FCount > kInlineCells) {
      FHeap.reset(new uint32_t[other.FCount]);
      FHeapCapacity = other.FCount;
    }
    std::memcpy(Data(), other.Data(), sizeof(uint32_t) * other.FCount);
    FCount = other.FCount;
  }

  uint32_t FInline[kInlineCells];
  std::unique_ptr<uint32_t[]> FHeap;
  int32_t FHeapCapacity = 0;
  int32_t FCount = 0;
};
