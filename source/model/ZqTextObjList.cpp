/*
 * Keeps the entries in a vector that is sized to the capacity, while a separate count tells how
 * many slots at its front are in use. Both Add methods take their slot from NewEntry, which grows
 * the vector in steps, and indexed access goes through Checked, which tests against the count.
 * Slots behind the count are kept blank, so removed entries leave no stale pointers. The searches
 * scan linearly and answer the first match in their direction.
 */
#include "source/model/ZqTextObjList.h"

#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqTextObj.h"

TZqTextObjList::TZqTextObjList() : FItems(kInitialCapacity), FItemMax(kInitialCapacity) {}

TZqTextObjList::~TZqTextObjList() {
  FItemCount = 0;
  FItemMax = 0;
}

// Capacity runs 20, 70, 120 and so on. Growing may move the vector's storage, so the returned
// reference must be used up before the next entry is added.
TZqTextObjListItem& TZqTextObjList::NewEntry() {
  if (FItemCount == FItemMax) {
    FItemMax += kGrowBy;
    FItems.resize(static_cast<size_t>(FItemMax));
  }
  TZqTextObjListItem& item = FItems[static_cast<size_t>(FItemCount++)];
  item = TZqTextObjListItem();
  return item;
}

// A null object is accepted and still takes up an entry, which is why the readers below test
// Single.
void TZqTextObjList::Add(TZqTextObj* object) { NewEntry().Single = object; }

void TZqTextObjList::Add(TZqTextObj* Opening, TZqTextObj* Closing) {
  TZqTextObjListItem& item = NewEntry();
  item.Single = Opening;
  item.Closing = Closing;
}

// Moves later entries down by one, so their indexes change. With four entries and n = 1, slots 2
// and 3 move to 1 and 2, slot 3 is blanked and the count becomes 3. A bad index throws before
// anything moves.
void TZqTextObjList::Delete(int32_t n) {
  Checked(n);
  for (int32_t i = n; i < FItemCount - 1; ++i) FItems[i] = FItems[i + 1];
  FItems[static_cast<size_t>(--FItemCount)] = TZqTextObjListItem();
}

// Removing the sole entry also answers false, so false alone does not tell whether something was
// removed.
bool TZqTextObjList::DeleteLast() {
  if (FItemCount == 0) return false;
  Delete(FItemCount - 1);
  return FItemCount > 0;
}

// The capacity stays as it is for later use.
void TZqTextObjList::Clear() {
  for (int32_t i = 0; i < FItemCount; ++i) FItems[i] = TZqTextObjListItem();
  FItemCount = 0;
}

// The limit is the count, not the vector's size: with 3 entries index 5 throws although the slot
// exists.
const TZqTextObjListItem& TZqTextObjList::Checked(int32_t n) const {
  if (n < 0 || n >= FItemCount) {
    throw EZqTextObjListError(Format(u"Index value %d for this TZqTextObjList is incorrect", {n}));
  }
  return FItems[static_cast<size_t>(n)];
}

// The cast only takes off the const added for the call, as the list itself is not const here.
TZqTextObjListItem& TZqTextObjList::Checked(int32_t n) {
  return const_cast<TZqTextObjListItem&>(static_cast<const TZqTextObjList*>(this)->Checked(n));
}

TZqTextObj* TZqTextObjList::GetAItem(int32_t n) const { return Checked(n).Single; }
void TZqTextObjList::SetAItem(int32_t n, TZqTextObj* object) { Checked(n).Single = object; }
TZqTextObj* TZqTextObjList::GetAClosing(int32_t n) const { return Checked(n).Closing; }
void TZqTextObjList::SetAClosing(int32_t n, TZqTextObj* object) { Checked(n).Closing = object; }
int32_t TZqTextObjList::GetATag(int32_t n) const { return Checked(n).Tag; }
void TZqTextObjList::SetATag(int32_t n, int32_t tag) { Checked(n).Tag = tag; }

UnicodeString TZqTextObjList::GetAName(int32_t n) const {
  const TZqTextObj* obj = Checked(n).Single;
  return obj != nullptr ? obj->Name() : UnicodeString();
}

// Both halves get the name, so that a pair stays consistent.
void TZqTextObjList::SetAName(int32_t n, const UnicodeString& name) {
  TZqTextObjListItem& item = Checked(n);
  if (item.Single != nullptr) item.Single->SetName(name);
  if (item.Closing != nullptr) item.Closing->SetName(name);
}

UnicodeString TZqTextObjList::GetASource(int32_t n) const {
  const TZqTextObj* obj = Checked(n).Single;
  return obj != nullptr ? obj->Source() : UnicodeString();
}

void TZqTextObjList::SetASource(int32_t n, const UnicodeString& source) {
  TZqTextObjListItem& item = Checked(n);
  if (item.Single != nullptr) item.Single->SetSource(source);
  if (item.Closing != nullptr) item.Closing->SetSource(source);
}

// Unlike GetAItem this does not throw on an empty list; null can mean no entry or an entry without
// an object.
TZqTextObj* TZqTextObjList::First() const { return FItemCount > 0 ? FItems[0].Single : nullptr; }

TZqTextObj* TZqTextObjList::FirstClosing() const {
  return FItemCount > 0 ? FItems[0].Closing : nullptr;
}

TZqTextObj* TZqTextObjList::Last() const {
  return FItemCount > 0 ? FItems[static_cast<size_t>(FItemCount - 1)].Single : nullptr;
}

TZqTextObj* TZqTextObjList::LastClosing() const {
  return FItemCount > 0 ? FItems[static_cast<size_t>(FItemCount - 1)].Closing : nullptr;
}

int32_t TZqTextObjList::IndexOf(const TZqTextObj* object) const {
  for (int32_t i = 0; i < FItemCount; ++i) {
    if (FItems[i].Single == object) return i;
  }
  return -1;
}

// Entries added without a closing object hold null here, so searching for null finds the first of
// them.
int32_t TZqTextObjList::IndexOfClosing(const TZqTextObj* object) const {
  for (int32_t i = 0; i < FItemCount; ++i) {
    if (FItems[i].Closing == object) return i;
  }
  return -1;
}

int32_t TZqTextObjList::IndexOfName(const UnicodeString& name) const {
  for (int32_t i = 0; i < FItemCount; ++i) {
    if (FItems[i].Single != nullptr && FItems[i].Single->NameIs(name)) return i;
  }
  return -1;
}

// Ignores case by comparing upper-case forms. With StartWith an empty source matches the first
// entry that has an object.
int32_t TZqTextObjList::IndexOfSource(const UnicodeString& source, bool StartWith) const {
  const UnicodeString wanted = WideUpperCase(source);
  for (int32_t i = 0; i < FItemCount; ++i) {
    if (FItems[i].Single == nullptr) continue;
    const UnicodeString have = WideUpperCase(FItems[i].Single->Source());
    if (StartWith ? have.starts_with(wanted) : have == wanted) return i;
  }
  return -1;
}

// Compares the tag inside the object, not the entry's own Tag that GetATag reads.
int32_t TZqTextObjList::IndexOfTag(intptr_t value) const {
  for (int32_t i = 0; i < FItemCount; ++i) {
    if (FItems[i].Single != nullptr && FItems[i].Single->Tag() == value) return i;
  }
  return -1;
}

// For object tags 7, 9, 7 a search for 7 answers 2 here and 0 in IndexOfTag.
int32_t TZqTextObjList::IndexOfTagBackwards(intptr_t value) const {
  for (int32_t i = FItemCount - 1; i >= 0; --i) {
    if (FItems[i].Single != nullptr && FItems[i].Single->Tag() == value) return i;
  }
  return -1;
}

void TZqTextObjList::AssignTo(TStrings* Dest) const {
  if (Dest == nullptr) return;
  Dest->BeginUpdate();
  Dest->Clear();
  // Reserving space is possible only for a TStringList; other targets are filled without it.
  if (auto* list = dynamic_cast<TStringList*>(Dest)) list->SetCapacity(FItemCount);
  for (int32_t i = 0; i < FItemCount; ++i) {
    TZqTextObj* obj = FItems[i].Single;
    Dest->AddObject(obj != nullptr ? obj->Name() : UnicodeString(), obj);
  }
  Dest->EndUpdate();
}
