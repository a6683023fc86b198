// The cell array of an attribute store: 32-bit words in insertion order.
//
// Most stores hold a handful of cells, so the first few live inside the
// object and only larger stores allocate, from the bulk heap the paragraph
// arrays use (ZqCellList.cpp). An empty list owns no memory.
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
  ~TZqCellList() {
    if (FHeap != nullptr) Release();
  }

  int32_t Count() const { return FCount; }
  bool Empty() const { return FCount == 0; }
  const uint32_t* Data() const { return FHeap != nullptr ? FHeap : FInline; }
  uint32_t* Data() { return FHeap != nullptr ? FHeap : FInline; }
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
    if (FHeap != nullptr) Release();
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
  int32_t Capacity() const { return FHeap != nullptr ? FHeapCapacity : kInlineCells; }

  // Doubles the room (the cells move to the bulk heap).
  void Grow();
  // Gives the heap block back; the cells are gone.
  void Release() noexcept;
  void Assign(const TZqCellList& other);

  uint32_t FInline[kInlineCells];
  uint32_t* FHeap = nullptr;
  int32_t FHeapCapacity = 0;
  int32_t FCount = 0;
};
