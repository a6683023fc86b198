// The allocator of the paragraph arrays: blocks from the bulk heap
// (ZqBulkHeap.h), kept apart from it so that the paragraph's header
// includes no more than this.
#pragma once

#include <cstddef>
#include <new>

// Blocks for the paragraph arrays: the bulk heap, or the free store in
// builds with the address checker.
void* ZqBulkTake(size_t size);
void ZqBulkGive(void* p, size_t size) noexcept;

// A standard allocator over ZqBulkTake/ZqBulkGive. All instances are
// equal, so arrays of this allocator swap and move like any other.
template <class T>
struct TZqBulkAllocator {
  using value_type = T;
  TZqBulkAllocator() noexcept = default;
  template <class U>
  TZqBulkAllocator(const TZqBulkAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    static_assert(alignof(T) <= 16);
    if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(ZqBulkTake(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { ZqBulkGive(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TZqBulkAllocator<U>&) const noexcept {
    return true;
  }
};
