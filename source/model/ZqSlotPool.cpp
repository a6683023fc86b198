/*
 * Equal slots are carved from blocks mapped at multiples of their own size, so Give finds a slot's
 * block by masking its address and needs no lookup table. Take works on the head of the list with
 * room; a block moves to the full list when its last slot goes and back when one returns. An
 * emptied block becomes a spare or is unmapped. One mutex guards lists, counters and block heads,
 * and the private helpers expect the caller to hold it.
 */
#include "source/model/ZqSlotPool.h"

#include <sys/mman.h>

#include <new>

namespace {

constexpr size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }

// Overlays a returned slot: the link lives in the slot's own first bytes, overwriting what the
// object left there.
struct TFreeSlot {
  TFreeSlot* next;
};

}  // namespace

// The head of a block, at its start; the slots follow. A block is on one
// of the pool's two lists (with room, full) unless it is the spare.
struct TZqSlotPool::TBlock {
  TBlock* prev = nullptr;
  TBlock* next = nullptr;
  bool withRoom = false;
  TFreeSlot* freed = nullptr;
  char* unused = nullptr;  // the first slot never handed out
  char* end = nullptr;     // slots start below this
  size_t live = 0;

  // Makes the block one untouched run again. List links and withRoom are left alone; the caller
  // sets them.
  void Reset(size_t slotSize) {
    freed = nullptr;
    unused = reinterpret_cast<char*>(this) + RoundUp16(sizeof(TBlock));
    // One past the last address where a whole slot fits: with 48-byte slots the last start is at
    // kBlockSize - 48, so end is at kBlockSize - 47.
    end = reinterpret_cast<char*>(this) + kBlockSize - slotSize + 1;
    live = 0;
  }
  bool HasRoom() const { return freed != nullptr || unused < end; }
};

TZqSlotPool::TZqSlotPool(size_t slotSize) : FSlotSize(RoundUp16(slotSize == 0 ? 1 : slotSize)) {
  // Take uses a fresh block without testing it for room, so a slot that does not fit behind the
  // head is refused here.
  if (FSlotSize > kBlockSize - RoundUp16(sizeof(TBlock))) throw std::bad_alloc();
}

TZqSlotPool::~TZqSlotPool() {
  for (TBlock* list : {FWithRoom, FFull}) {
    while (list != nullptr) {
      // The link lies inside the block, so it is read before the unmapping.
      TBlock* next = list->next;
      ::munmap(list, kBlockSize);
      list = next;
    }
  }
  while (FSpare != nullptr) {
    TBlock* next = FSpare->next;
    ::munmap(FSpare, kBlockSize);
    FSpare = next;
  }
}

TZqSlotPool::TBlock* TZqSlotPool::NewBlock() {
  // Release has already reset a spare, so only its link is cleared. FBlocks stays, as it counts
  // spares too.
  if (FSpare != nullptr) {
    TBlock* block = FSpare;
    FSpare = block->next;
    block->next = nullptr;
    --FSpareCount;
    return block;
  }
  // Twice the size, then cut to a block aligned on its size: the block of
  // any slot is found by rounding the slot's address down.
  void* raw =
      ::mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  // A mapping from 5 MB to 9 MB gives aligned 6 MB and tail 8 MB; one megabyte is cut off at each
  // end.
  const uintptr_t aligned = (start + kBlockSize - 1) & ~(uintptr_t(kBlockSize) - 1);
  const uintptr_t tail = aligned + kBlockSize;
  if (aligned > start) ::munmap(raw, aligned - start);
  if (start + 2 * kBlockSize > tail) {
    ::munmap(reinterpret_cast<void*>(tail), start + 2 * kBlockSize - tail);
  }
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(aligned), kBlockSize, MADV_HUGEPAGE);
#endif
  auto* block = new (reinterpret_cast<void*>(aligned)) TBlock;
  block->Reset(FSlotSize);
  ++FBlocks;
  return block;
}

void TZqSlotPool::Link(TBlock* block) {
  // withRoom picks the list here and in Unlink, so it may change only while the block is on
  // neither list.
  TBlock*& head = block->withRoom ? FWithRoom : FFull;
  block->prev = nullptr;
  block->next = head;
  if (head != nullptr) head->prev = block;
  head = block;
}

void TZqSlotPool::Unlink(TBlock* block) {
  TBlock*& head = block->withRoom ? FWithRoom : FFull;
  if (block->prev != nullptr) {
    block->prev->next = block->next;
  } else {
    head = block->next;
  }
  if (block->next != nullptr) block->next->prev = block->prev;
  block->prev = block->next = nullptr;
}

void* TZqSlotPool::Take() {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FWithRoom == nullptr) {
    TBlock* block = NewBlock();
    block->withRoom = true;
    Link(block);
  }
  TBlock* block = FWithRoom;
  void* slot;
  if (block->freed != nullptr) {
    slot = block->freed;
    block->freed = block->freed->next;
  } else {
    slot = block->unused;
    block->unused += FSlotSize;
  }
  ++block->live;
  ++FLive;
  if (!block->HasRoom()) {
    Unlink(block);
    block->withRoom = false;
    Link(block);
  }
  return slot;
}

void TZqSlotPool::Give(void* p) noexcept {
  if (p == nullptr) return;
  // Holds only for slots of this pool: 0x40200050 leads to the block at 0x40200000.
  auto* block =
      reinterpret_cast<TBlock*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(kBlockSize) - 1));
  std::lock_guard<std::mutex> lock(FMutex);
  auto* slot = static_cast<TFreeSlot*>(p);
  slot->next = block->freed;
  block->freed = slot;
  --block->live;
  --FLive;
  if (block->live > 0) {
    if (!block->withRoom) {
      Unlink(block);
      block->withRoom = true;
      Link(block);
    }
    return;
  }
  // withRoom still names the list the block is on; a block with a single slot comes straight from
  // the full list.
  Unlink(block);
  Release(block);
}

void TZqSlotPool::Release(TBlock* block) {
  if (FSpareCount < kKeptBlocks) {
    block->Reset(FSlotSize);
    block->withRoom = false;
    block->next = FSpare;
    FSpare = block;
    ++FSpareCount;
    return;
  }
  ::munmap(block, kBlockSize);
  --FBlocks;
}

void TZqSlotPool::Trim() {
  std::lock_guard<std::mutex> lock(FMutex);
  while (FSpare != nullptr) {
    TBlock* next = FSpare->next;
    ::munmap(FSpare, kBlockSize);
    FSpare = next;
    --FBlocks;
  }
  FSpareCount = 0;
}

size_t TZqSlotPool::BlockCount() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FBlocks;
}

size_t TZqSlotPool::LiveCount() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FLive;
}
