// A pool of equal slots cut from blocks of 2 MB, for objects that are
// made by the hundred thousand (paragraphs). One system call per few
// thousand objects, objects side by side, and each block marked for large
// pages: where the system gives them, filling a block costs one page fault
// instead of 512.
//
// Blocks keep their own free slots and a count of live slots. A block
// that empties is kept for the next objects, up to kKeptBlocks of them
// (128 MB: the next document of the same size takes them without a page
// fault), the others go back to the system. Safe to use from several
// threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// The pools hand out memory only in builds without the address checker;
// there every object comes from the normal free store, so the checker
// still watches each one.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kZqPoolsActive = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kZqPoolsActive = false;
#else
inline constexpr bool kZqPoolsActive = true;
#endif
#else
inline constexpr bool kZqPoolsActive = true;
#endif

class TZqSlotPool {
public:
  static constexpr size_t kBlockSize = size_t(2) << 20;
  static constexpr size_t kKeptBlocks = 64;

  // slotSize: bytes per slot (rounded up to 16; at most a block's room).
  explicit TZqSlotPool(size_t slotSize);
  // Hands every block back; slots still taken become invalid.
  ~TZqSlotPool();
  TZqSlotPool(const TZqSlotPool&) = delete;
  TZqSlotPool& operator=(const TZqSlotPool&) = delete;

  // A slot aligned on 16 bytes; raises std::bad_alloc when the system has
  // no memory.
  void* Take();
  // Gives back a slot this pool handed out.
  void Give(void* slot) noexcept;

  size_t SlotSize() const { return FSlotSize; }
  // Blocks the pool holds (the kept empty one included), and slots taken.
  size_t BlockCount();
  size_t LiveCount();
  // Hands every empty block back to the system.
  void Trim();

private:
  struct TBlock;
  TBlock* NewBlock();
  void Link(TBlock* block);
  void Unlink(TBlock* block);
  void Release(TBlock* block);

  size_t FSlotSize;
  std::mutex FMutex;
  TBlock* FWithRoom = nullptr;  // blocks with a free slot
  TBlock* FFull = nullptr;      // the others, for the destructor
  TBlock* FSpare = nullptr;     // empty blocks kept
  size_t FSpareCount = 0;
  size_t FBlocks = 0;
  size_t FLive = 0;
};

// The pools paragraph objects and their arrays come from
// (ZqParagraphPool.cpp, ZqBulkHeap.cpp): empty blocks handed back, as a
// program may do once a document is closed.
void ZqTrimParagraphPool();
