// A small lookup cache of objects that know whether they match a key; the
// document properties keep their font metrics in one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"

class TZqCacheObject : public TObject {
public:
  // True when this entry answers the lookup key source.
  virtual bool Matches(const TZqCacheObject& source) const = 0;

  uint32_t UsedLast() const { return FUsedLast; }

private:
  friend class TZqCacheList;
  uint32_t FUsedLast = 0;
};

class TZqCacheList : public TObject {
public:
  TZqCacheList() = default;
  TZqCacheList(const TZqCacheList&) = delete;
  TZqCacheList& operator=(const TZqCacheList&) = delete;

  // The first entry that matches, stamped as used now; nullptr when none.
  TZqCacheObject* Lookup(const TZqCacheObject& source);
  // Takes ownership of the entry and stamps it as used now; nullptr is
  // ignored.
  void Add(std::unique_ptr<TZqCacheObject> reuseThis);
  void Clear();

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TZqCacheObject* Items(int32_t index) const { return FItems[index].get(); }
  // Recorded for the owner; the list itself enforces no limit.
  int32_t LimitToElementCount() const { return FLimitToElementCount; }
  void SetLimitToElementCount(int32_t limit) { FLimitToElementCount = limit; }
  uint32_t UsageNr() const { return FUsageNr; }

private:
  std::vector<std::unique_ptr<TZqCacheObject>> FItems;
  int32_t FLimitToElementCount = 0;
  uint32_t FUsageNr = 0;
};
