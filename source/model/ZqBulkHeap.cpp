#include "source/model/ZqBulkHeap.h"
#include "source/model/ZqSlotPool.h"

#include <sys/mman.h>

namespace {

struct TFreeSlot {
  TFreeSlot* next;
};

// Slot size of a class: 16 to 128 by 16, then eight steps per doubling up
// to the largest slot (a block wastes an eighth of its size at most).
constexpr size_t kSteps = 8;
constexpr size_t ClassSize(size_t cls) {
  if (cls < 8) return (cls + 1) * 16;
  const size_t base = size_t(128) << ((cls - 8) / kSteps);
  return base + ((cls - 8) % kSteps + 1) * (base / kSteps);
}

int HighBit(size_t n) { return 63 - __builtin_clzll(static_cast<unsigned long long>(n)); }

}  // namespace

// One run of a segment: slots of one class, or unused (on the segment's
// list of free runs).
struct TZqBulkHeap::TRun {
  TRun* prev = nullptr;
  TRun* next = nullptr;
  TFreeSlot* freed = nullptr;
  char* unused = nullptr;  // the first slot never handed out
  char* end = nullptr;     // slots start below this
  size_t live = 0;
  size_t slotSize = 0;
  uint32_t cls = 0;
  bool listed = false;  // on its class's list of runs with room

  bool HasRoom() const { return freed != nullptr || unused < end; }
};

// The head of a segment, at its start (inside its first run); the runs'
// slots follow. A segment is on one of the heap's two lists (with an
// unused run, full) unless it is kept as a spare.
struct TZqBulkHeap::TSegment {
  TSegment* prev = nullptr;
  TSegment* next = nullptr;
  bool withRoom = false;
  TRun* freeRuns = nullptr;
  size_t usedRuns = 0;
  TRun runs[kRunsPerSegment];

  void Reset() {
    freeRuns = nullptr;
    for (size_t i = kRunsPerSegment; i-- > 0;) {
      runs[i] = TRun();
      runs[i].next = freeRuns;
      freeRuns = &runs[i];
    }
    usedRuns = 0;
  }
  // Where the slots of run i start: after this head in the first run.
  char* RunStart(const TRun* run) {
    const size_t i = static_cast<size_t>(run - runs);
    char* start = reinterpret_cast<char*>(this) + i * kRunSize;
    if (i == 0) start += (sizeof(TSegment) + 63) & ~size_t(63);
    return start;
  }
};

namespace {

template <class T>
void LinkFront(T*& head, T* item) {
  item->prev = nullptr;
  item->next = head;
  if (head != nullptr) head->prev = item;
  head = item;
}

template <class T>
void Unlink(T*& head, T* item) {
  if (item->prev != nullptr) {
    item->prev->next = item->next;
  } else {
    head = item->next;
  }
  if (item->next != nullptr) item->next->prev = item->prev;
  item->prev = item->next = nullptr;
}

}  // namespace

TZqBulkHeap::TZqBulkHeap(size_t keptSegments) : FKeptSegments(keptSegments) {
  static_assert(ClassSize(kClassCount - 1) == kLargestSlot);
  static_assert(sizeof(TSegment) < kRunSize / 4);
}

TZqBulkHeap::~TZqBulkHeap() {
  for (TSegment* list : {FWithRoom, FFull, FSpare}) {
    while (list != nullptr) {
      TSegment* next = list->next;
      ::munmap(list, kSegmentSize);
      list = next;
    }
  }
}

size_t TZqBulkHeap::ClassOf(size_t size) {
  if (size <= 128) return size == 0 ? 0 : (size - 1) / 16;
  const int k = HighBit(size - 1);  // 7 and up
  const size_t base = size_t(1) << k;
  return 8 + static_cast<size_t>(k - 7) * kSteps + (size - 1 - base) / (base / kSteps);
}

size_t TZqBulkHeap::SlotSize(size_t size) {
  return size > kLargestSlot ? 0 : ClassSize(ClassOf(size));
}

TZqBulkHeap::TSegment* TZqBulkHeap::NewSegment() {
  if (FSpare != nullptr) {
    TSegment* segment = FSpare;
    FSpare = segment->next;
    --FSpareCount;
    segment->prev = segment->next = nullptr;
    return segment;
  }
  // Twice the size, then cut to a segment aligned on its size: the
  // segment of any block is found by rounding the block's address down.
  void* raw =
      ::mmap(nullptr, 2 * kSegmentSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kSegmentSize - 1) & ~(uintptr_t(kSegmentSize) - 1);
  const uintptr_t tail = aligned + kSegmentSize;
  if (aligned > start) ::munmap(raw, aligned - start);
  if (start + 2 * kSegmentSize > tail) {
    ::munmap(reinterpret_cast<void*>(tail), start + 2 * kSegmentSize - tail);
  }
#ifdef MADV_HUGEPAGE
  if (LargePagesWanted()) ::madvise(reinterpret_cast<void*>(aligned), kSegmentSize, MADV_HUGEPAGE);
#endif
  auto* segment = new (reinterpret_cast<void*>(aligned)) TSegment;
  segment->Reset();
  ++FSegments;
  return segment;
}

void TZqBulkHeap::ReleaseSegment(TSegment* segment) {
  if (FSpareCount < FKeptSegments) {
    segment->Reset();
    segment->withRoom = false;
    segment->prev = nullptr;
    segment->next = FSpare;
    FSpare = segment;
    ++FSpareCount;
    return;
  }
  ::munmap(segment, kSegmentSize);
  --FSegments;
}

TZqBulkHeap::TRun* TZqBulkHeap::NewRun(size_t cls) {
  if (FWithRoom == nullptr) {
    TSegment* segment = NewSegment();
    segment->withRoom = true;
    LinkFront(FWithRoom, segment);
  }
  TSegment* segment = FWithRoom;
  TRun* run = segment->freeRuns;
  segment->freeRuns = run->next;
  ++segment->usedRuns;
  if (segment->freeRuns == nullptr) {
    Unlink(FWithRoom, segment);
    segment->withRoom = false;
    LinkFront(FFull, segment);
  }
  *run = TRun();
  run->cls = static_cast<uint32_t>(cls);
  run->slotSize = ClassSize(cls);
  run->unused = segment->RunStart(run);
  run->end = reinterpret_cast<char*>(segment) + static_cast<size_t>(run - segment->runs + 1) *
                                                    kRunSize - run->slotSize + 1;
  return run;
}

void TZqBulkHeap::FreeRun(TRun* run) {
  auto* segment =
      reinterpret_cast<TSegment*>(reinterpret_cast<uintptr_t>(run) & ~(uintptr_t(kSegmentSize) - 1));
  *run = TRun();
  run->next = segment->freeRuns;
  segment->freeRuns = run;
  --segment->usedRuns;
  if (!segment->withRoom) {
    Unlink(FFull, segment);
    segment->withRoom = true;
    LinkFront(FWithRoom, segment);
  }
  if (segment->usedRuns == 0) {
    Unlink(FWithRoom, segment);
    ReleaseSegment(segment);
  }
}

void* TZqBulkHeap::Take(size_t size) {
  if (size > kLargestSlot) return ::operator new(size);
  const size_t cls = ClassOf(size);
  std::lock_guard<std::mutex> lock(FMutex);
  TRun* run = FRuns[cls];
  if (run == nullptr) {
    run = NewRun(cls);
    run->listed = true;
    LinkFront(FRuns[cls], run);
  }
  void* slot;
  if (run->freed != nullptr) {
    slot = run->freed;
    run->freed = run->freed->next;
  } else {
    slot = run->unused;
    run->unused += run->slotSize;
  }
  ++run->live;
  ++FLive;
  if (!run->HasRoom()) {
    Unlink(FRuns[cls], run);
    run->listed = false;
  }
  return slot;
}

void TZqBulkHeap::Give(void* p, size_t size) noexcept {
  if (p == nullptr) return;
  if (size > kLargestSlot) {
    ::operator delete(p);
    return;
  }
  const auto address = reinterpret_cast<uintptr_t>(p);
  auto* segment = reinterpret_cast<TSegment*>(address & ~(uintptr_t(kSegmentSize) - 1));
  TRun* run = &segment->runs[(address - reinterpret_cast<uintptr_t>(segment)) / kRunSize];
  std::lock_guard<std::mutex> lock(FMutex);
  auto* slot = static_cast<TFreeSlot*>(p);
  slot->next = run->freed;
  run->freed = slot;
  --run->live;
  --FLive;
  if (run->live > 0) {
    if (!run->listed) {
      run->listed = true;
      LinkFront(FRuns[run->cls], run);
    }
    return;
  }
  if (run->listed) Unlink(FRuns[run->cls], run);
  FreeRun(run);
}

void TZqBulkHeap::Trim() {
  std::lock_guard<std::mutex> lock(FMutex);
  while (FSpare != nullptr) {
    TSegment* next = FSpare->next;
    ::munmap(FSpare, kSegmentSize);
    FSpare = next;
    --FSegments;
  }
  FSpareCount = 0;
}

size_t TZqBulkHeap::SegmentCount() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FSegments;
}

size_t TZqBulkHeap::LiveCount() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FLive;
}

TZqBulkHeap& ZqBulkHeap() {
  static TZqBulkHeap* heap = new TZqBulkHeap();
  return *heap;
}

void* ZqBulkTake(size_t size) {
  if (!kZqPoolsActive) return ::operator new(size);
  return ZqBulkHeap().Take(size);
}

void ZqBulkGive(void* p, size_t size) noexcept {
  if (!kZqPoolsActive) {
    ::operator delete(p);
    return;
  }
  ZqBulkHeap().Give(p, size);
}
