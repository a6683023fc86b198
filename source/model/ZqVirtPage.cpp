#include "source/model/ZqVirtPage.h"

#include <algorithm>
#include <utility>

void TZqVirtPageImage::SetOffset(int32_t value) {
  const int32_t change = value - FOffset;
  FOffset = value;
  x -= change;
  y -= change;
  w += change;
  h += change;
}

RECT TZqVirtPagePaintParam::UnionRect() const {
  RECT r;
  r.left = std::min(FFirstRect.left, FRect.left);
  r.top = FFirstRect.top;
  r.right = std::max(FFirstRect.right, FRect.right);
  r.bottom = FRect.bottom;
  return r;
}

TZqVirtPage::TZqVirtPage(TZqRTFDataBlock* aOwner) : FOwner(aOwner) {}

TZqVirtPage::~TZqVirtPage() = default;

TZqVirtPage* TZqVirtPageList::Get(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FPages[static_cast<size_t>(index)].get();
}

void TZqVirtPageList::Put(int32_t index, std::unique_ptr<TZqVirtPage> page) {
  if (index < 0 || index >= Count()) return;
  FPages[static_cast<size_t>(index)] = std::move(page);
}

TZqVirtPage* TZqVirtPageList::Add(std::unique_ptr<TZqVirtPage> page) {
  FPages.push_back(std::move(page));
  return FPages.back().get();
}
