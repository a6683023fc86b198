// Paragraph objects come from a slot pool: documents hold them by the
// hundred thousand, all of one size, made one after another while a file
// loads. Builds with the address checker take them from the free store,
// so that use after free and overruns are still seen there.
#include <new>

#include "source/model/ZqBulkHeap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqSlotPool.h"

namespace {

// Made once and never destroyed: paragraphs of static documents may go
// after every other static object.
TZqSlotPool& ParagraphPool() {
  static TZqSlotPool* pool = new TZqSlotPool(sizeof(TParagraph));
  return *pool;
}

}  // namespace

void* TParagraph::operator new(size_t size) {
  if (!kZqPoolsActive || size != sizeof(TParagraph)) return ::operator new(size);
  return ParagraphPool().Take();
}

void TParagraph::operator delete(void* p, size_t size) noexcept {
  if (p == nullptr) return;
  if (!kZqPoolsActive || size != sizeof(TParagraph)) {
    ::operator delete(p);
    return;
  }
  ParagraphPool().Give(p);
}

void ZqTrimParagraphPool() {
  if (!kZqPoolsActive) return;
  ParagraphPool().Trim();
  ZqBulkHeap().Trim();
}
