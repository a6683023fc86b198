// Pointer lists. TList<T> holds T* without owning them (TList<> holds
// untyped pointers); TObjectList<T> frees the objects it drops when it owns
// them. Positions count from 0; a bad position raises EListError.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/rtl/exceptions.h"

// Raise EListError with "List index out of bounds (<index>)" and its
// siblings for capacity and count.
[[noreturn]] void RaiseListIndexError(int32_t index);
[[noreturn]] void RaiseListCapacityError(int32_t capacity);
[[noreturn]] void RaiseListCountError(int32_t count);

// What happened to an item: added, taken out without being freed, or
// dropped (Delete, Remove, Clear, overwritten, cut off by SetCount).
enum TListNotification { lnAdded, lnExtracted, lnDeleted };

template <typename T = void>
class TList {
public:
  using Item = T*;

  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  virtual ~TList() = default;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  int32_t Capacity() const { return FCapacity; }

  Item Items(int32_t index) const {
    CheckIndex(index);
    return FItems[index];
  }
  Item operator[](int32_t index) const { return Items(index); }
  Item First() const { return Items(0); }
  Item Last() const { return Items(Count() - 1); }

  // Replacing an item drops the old one and adds the new one.
  void SetItems(int32_t index, Item item) {
    CheckIndex(index);
    Item old = FItems[index];
    if (old == item) return;
    FItems[index] = item;
    if (old) Notify(old, lnDeleted);
    if (item) Notify(item, lnAdded);
  }

  // Appends and answers the new item's position.
  int32_t Add(Item item) {
    int32_t index = Count();
    if (index == FCapacity) Grow();
    FItems.push_back(item);
    if (item) Notify(item, lnAdded);
    return index;
  }

  // Inserts before the item at index; index = Count appends.
  void Insert(int32_t index, Item item) {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    if (Count() == FCapacity) Grow();
    FItems.insert(FItems.begin() + index, item);
    if (item) Notify(item, lnAdded);
  }

  void Delete(int32_t index) {
    CheckIndex(index);
    Item item = FItems[index];
    FItems.erase(FItems.begin() + index);
    if (item) Notify(item, lnDeleted);
  }

  // Deletes the first occurrence only; answers its former position or -1.
  int32_t Remove(Item item) {
    int32_t index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }

  // Takes the first occurrence out without dropping it; answers the item,
  // or null when the list does not hold it.
  Item Extract(Item item) {
    int32_t index = IndexOf(item);
    if (index < 0) return nullptr;
    FItems.erase(FItems.begin() + index);
    if (item) Notify(item, lnExtracted);
    return item;
  }

  int32_t IndexOf(Item item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
  }

  void Exchange(int32_t index1, int32_t index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(FItems[index1], FItems[index2]);
  }

  // Moves an item to another position; the others close up. Nothing is
  // added or dropped.
  void Move(int32_t curIndex, int32_t newIndex) {
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    auto first = FItems.begin();
    if (curIndex < newIndex)
      std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
    else
      std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
  }

  // Sorts by compare(a, b) < 0, = 0, > 0. The sort is stable; a compare
  // that is no consistent order gives some order but never reads outside
  // the list (a quicksort over such a compare could).
  template <typename Compare>
  void Sort(Compare compare) {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&compare](Item a, Item b) { return compare(a, b) < 0; });
  }

  // Growing pads with null items; shrinking drops the items cut off.
  void SetCount(int32_t count) {
    if (count < 0) RaiseListCountError(count);
    if (count > FCapacity) SetCapacity(count);
    if (count >= Count()) {
      FItems.resize(count, nullptr);
      return;
    }
    while (Count() > count) Delete(Count() - 1);
  }

  void SetCapacity(int32_t capacity) {
    if (capacity < Count()) RaiseListCapacityError(capacity);
    if (capacity < static_cast<int32_t>(FItems.capacity())) {
      std::vector<Item> shrunk;
      shrunk.reserve(capacity);
      shrunk.assign(FItems.begin(), FItems.end());
      FItems.swap(shrunk);
    } else {
      FItems.reserve(capacity);
    }
    FCapacity = capacity;
  }

  // Drops every item and releases the storage.
  void Clear() {
    SetCount(0);
    SetCapacity(0);
  }

  typename std::vector<Item>::const_iterator begin() const { return FItems.begin(); }
  typename std::vector<Item>::const_iterator end() const { return FItems.end(); }

protected:
  // Called after an item came in or went out; null items are not reported.
  virtual void Notify(Item /*item*/, TListNotification /*action*/) {}

private:
  void CheckIndex(int32_t index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
  }

  // Small lists grow by 4, middle ones by 16, large ones by a quarter.
  void Grow() {
    int32_t delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    SetCapacity(FCapacity + delta);
  }

  std::vector<Item> FItems;
  int32_t FCapacity = 0;
};

// A list that frees the objects it drops while OwnsObjects is set (the
// default). Extract hands an object back without freeing it.
template <typename T>
class TObjectList : public TList<T> {
  static_assert(!std::is_void_v<T>, "an owning list needs the item type");

public:
  explicit TObjectList(bool ownsObjects = true) : FOwnsObjects(ownsObjects) {}
  ~TObjectList() override { this->Clear(); }

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

protected:
  void Notify(T* item, TListNotification action) override {
    if (FOwnsObjects && action == lnDeleted) delete item;
  }

private:
  bool FOwnsObjects;
};
