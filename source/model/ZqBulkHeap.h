// A heap for the arrays a document holds by the hundred thousand: the
// characters and attribute entries of its paragraphs. Arrays are made one
// after another while a file loads; taken from the C library's allocator
// they fill fresh 4 KB pages one by one, and on some machines every fresh
// page costs microseconds. Here they come from segments of 2 MB, marked
// for large pages while a load or a whole layout runs (TZqLargePageScope):
// where the system gives them, filling a segment costs one page fault
// instead of 512. That one fault may take milliseconds while the system
// gathers and clears the large page, which a single edit must not wait
// for: segments made outside such a scope keep ordinary pages.
//
// A segment is cut into 64 KB runs; each run serves one size class (equal
// slots, its own free slots and count of live slots). A run that empties
// goes back to its segment for any class; a segment that empties is kept
// for the next document, up to kKeptSegments of them, the others go back
// to the system. Sizes past the largest class, and builds with the address
// checker, use the normal free store. Safe to use from several threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include "source/model/ZqBulkAllocator.h"

class TZqBulkHeap {
public:
  static constexpr size_t kSegmentSize = size_t(2) << 20;
  static constexpr size_t kRunSize = size_t(64) << 10;
  static constexpr size_t kRunsPerSegment = kSegmentSize / kRunSize;
  static constexpr size_t kLargestSlot = size_t(16) << 10;
  static constexpr size_t kKeptSegments = 32;

  // keptSegments: empty segments kept for the next blocks.
  explicit TZqBulkHeap(size_t keptSegments = kKeptSegments);
  // Hands every segment back; blocks still taken become invalid.
  ~TZqBulkHeap();
  TZqBulkHeap(const TZqBulkHeap&) = delete;
  TZqBulkHeap& operator=(const TZqBulkHeap&) = delete;

  // size bytes aligned on 16 (on the free store past kLargestSlot);
  // raises std::bad_alloc when the system has no memory.
  void* Take(size_t size);
  // Gives back a block this heap handed out for the same size.
  void Give(void* p, size_t size) noexcept;

  // The bytes a block of this size really gets (0 past kLargestSlot).
  static size_t SlotSize(size_t size);
  // Segments held (the kept empty ones included), and blocks taken.
  size_t SegmentCount();
  size_t LiveCount();
  // Hands every empty segment back to the system.
  void Trim();

  // Whether segments made now ask for large pages: while a
  // TZqLargePageScope lives, on any thread.
  static bool LargePagesWanted() { return FLargePageScopes.load(std::memory_order_relaxed) > 0; }

private:
  struct TRun;
  struct TSegment;
  static constexpr size_t kClassCount = 64;
  static size_t ClassOf(size_t size);

  TRun* NewRun(size_t cls);
  void FreeRun(TRun* run);
  TSegment* NewSegment();
  void ReleaseSegment(TSegment* segment);

  friend class TZqLargePageScope;
  static inline std::atomic<int> FLargePageScopes{0};

  std::mutex FMutex;
  TRun* FRuns[kClassCount] = {};  // per class, runs with a free slot
  TSegment* FWithRoom = nullptr;  // segments with an unused run
  TSegment* FFull = nullptr;      // the others, for the destructor
  TSegment* FSpare = nullptr;     // empty segments kept
  size_t FSpareCount = 0;
  size_t FKeptSegments;
  size_t FSegments = 0;
  size_t FLive = 0;
};

// Marks the work of its lifetime as one that makes arrays by the thousand
// (a load, a layout of the whole text): new segments ask for large pages.
class TZqLargePageScope {
public:
  TZqLargePageScope() { TZqBulkHeap::FLargePageScopes.fetch_add(1, std::memory_order_relaxed); }
  ~TZqLargePageScope() { TZqBulkHeap::FLargePageScopes.fetch_sub(1, std::memory_order_relaxed); }
  TZqLargePageScope(const TZqLargePageScope&) = delete;
  TZqLargePageScope& operator=(const TZqLargePageScope&) = delete;
};

// The heap the paragraph arrays come from (answers the one instance, made
// on first use and never destroyed: arrays of static documents may go
// after every other static object).
TZqBulkHeap& ZqBulkHeap();
