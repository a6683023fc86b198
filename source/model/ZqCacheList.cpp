#include "source/model/ZqCacheList.h"

TZqCacheObject* TZqCacheList::Lookup(const TZqCacheObject& source) {
  for (const std::unique_ptr<TZqCacheObject>& item : FItems) {
    if (item->Matches(source)) {
      // Only an older stamp is renewed, so repeated hits on the newest
      // entry do not use up numbers.
      if (item->FUsedLast < FUsageNr) item->FUsedLast = ++FUsageNr;
      return item.get();
    }
  }
  return nullptr;
}

void TZqCacheList::Add(std::unique_ptr<TZqCacheObject> reuseThis) {
  if (!reuseThis) return;
  reuseThis->FUsedLast = ++FUsageNr;
  FItems.push_back(std::move(reuseThis));
}

void TZqCacheList::Clear() { FItems.clear(); }
