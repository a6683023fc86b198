/*
 * Implements copying by double dispatch, ownership of components, and collections that batch their
 * change reports. Components form a tree: an owner passes each arrival and removal down through
 * Notification and frees what it still holds when it goes. Links across the tree are kept in
 * FFreeNotifies on both sides, so either end can be freed first. Collection items join and leave
 * through their own constructor and destructor, and FUpdateCount decides whether a change reaches
 * Update at once or waits.
 */
#include "platform/rtl/classes.h"

#include <algorithm>

#include "platform/rtl/strutils.h"

// ---------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(const TPersistent* Source) {
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

// Reached when neither class knows the other. The error is raised on Dest so that the message
// names both classes. An override that cannot handle Dest should call this base; calling
// Dest->Assign instead could bounce between the two without end.
void TPersistent::AssignTo(TPersistent* Dest) const { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  UnicodeString sourceName = Source ? Source->ClassName() : u"nil";
  throw EConvertError(u"Cannot assign a " + sourceName + u" to a " + ClassName());
}

// ---------------------------------------------------------------------------
// TComponent

namespace {
// Only ASCII letters count: "Panel_1" passes, "1Panel" does not.
bool IsIdentifier(const UnicodeString& name) {
  if (name.empty()) return false;
  auto letter = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
  };
  if (!letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char16_t c) { return letter(c) || (c >= u'0' && c <= u'9'); });
}

}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  // The owner's opInsert notification runs inside this base constructor, so its handlers must not
  // treat the newcomer as its derived class yet.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    // The entry leaves both lists before the handler runs, so a handler that changes free
    // notifications cannot upset this loop or meet the same link again.
    FFreeNotifies.pop_back();
    other->ForgetFreeNotification(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const UnicodeString& NewName) {
  if (FName == NewName) return;
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  // Stored only after validation, so a rejected name leaves the old one in place.
  FName = NewName;
}

void TComponent::ValidateRename(const TComponent* AComponent, const UnicodeString& CurName,
                                const UnicodeString& NewName) const {
  if (!NewName.empty() && !IsIdentifier(NewName))
    throw EComponentError(u"'" + NewName + u"' is not a valid component name");
  // Changing only the case, such as "edit1" to "Edit1", skips the search for a duplicate.
  if (AComponent && !NewName.empty() && !SameText(CurName, NewName)) {
    TComponent* holder = FindComponent(NewName);
    if (holder && holder != AComponent)
      throw EComponentError(u"A component named " + NewName + u" already exists");
  }
}

int32_t TComponent::ComponentIndex() const {
  return FOwner ? FOwner->FComponents.IndexOf(const_cast<TComponent*>(this)) : -1;
}

// Searches direct components only. An empty name finds nothing, since several components may be
// unnamed.
TComponent* TComponent::FindComponent(std::u16string_view AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* component : FComponents)
    if (SameText(component->FName, AName)) return component;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  ZQ_ASSERT(AComponent && AComponent != this, "InsertComponent needs another component");
  if (AComponent->FOwner == this) return;
  // An owner of our own must not end up among our components.
  for (TComponent* owner = FOwner; owner; owner = owner->FOwner)
    ZQ_ASSERT(owner != AComponent, "a component cannot own its owner");
  // Checked before the component leaves its former owner, so a name clash throws with the old
  // ownership intact.
  ValidateRename(AComponent, u"", AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.Add(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // Sent while the component is still in the list, so it also receives the notice of its own
  // removal.
  Notification(AComponent, opRemove);
  FComponents.Remove(AComponent);
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents() {
  // The count is read again each time because a notification or a destructor may free further
  // components. RemoveComponent has cleared the owner by the time of the delete, so the destructor
  // does not announce the removal twice.
  while (FComponents.Count() > 0) {
    TComponent* component = FComponents.Last();
    // The owner's components hear of it while the component still exists.
    RemoveComponent(component);
    delete component;
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) != FFreeNotifies.end())
    return;
  FFreeNotifies.push_back(AComponent);
  // The link is made in both directions, and the duplicate check above ends the mutual calls: A
  // stores B, B stores A, then A finds B already there and returns.
  AComponent->FreeNotification(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  ForgetFreeNotification(AComponent);
  AComponent->ForgetFreeNotification(this);
}

void TComponent::ForgetFreeNotification(TComponent* AComponent) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
  if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
}

// Overrides must call this base, or the owned components hear nothing and the free notification
// links stay.
void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // A notification may free components; walk down and re-check the bound.
  for (int32_t i = FComponents.Count() - 1; i >= 0; --i) {
    // If the handler at index 2 of three components frees two of them, index 1 is skipped and
    // index 0 is still visited.
    if (i >= FComponents.Count()) continue;
    FComponents.Items(i)->Notification(AComponent, Operation);
  }
}

void TComponent::BeginLoading() {
  FComponentState.Include(csLoading);
  for (TComponent* component : FComponents) component->BeginLoading();
}

void TComponent::EndLoading() {
  // Components load before their owner is told it is complete.
  for (int32_t i = 0; i < FComponents.Count(); ++i) FComponents.Items(i)->EndLoading();
  Loaded();
}

// An override must call this base, or csLoading stays set.
void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetDesigning(bool value, bool setChildren) {
  if (value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  if (setChildren)
    for (TComponent* component : FComponents) component->SetDesigning(value, true);
}

void TComponent::Destroying() {
  // An owner has already marked its whole subtree, so the later call from each component's own
  // destructor ends here.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* component : FComponents) component->Destroying();
}

// ---------------------------------------------------------------------------
// TCollectionItem

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() {
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (FCollection == Value) return;
  if (FCollection) FCollection->RemoveItem(this);
  // Joining another collection gives the item a new ID, so an ID remembered from the old one no
  // longer identifies it.
  if (Value) Value->InsertItem(this);
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

int32_t TCollectionItem::Index() const {
  return FCollection ? FCollection->FItems.IndexOf(const_cast<TCollectionItem*>(this)) : -1;
}

void TCollectionItem::SetIndex(int32_t Value) {
  int32_t current = Index();
  if (current < 0 || current == Value) return;
  FCollection->FItems.Move(current, Value);
  // Reports the whole collection, because the items between the two positions have shifted as
  // well.
  Changed(true);
}

void TCollectionItem::SetDisplayName(const UnicodeString& /*Value*/) { Changed(false); }

UnicodeString TCollectionItem::GetDisplayName() const { return ClassName(); }

void TCollectionItem::Changed(bool AllItems) {
  // While an update is open the report is dropped, and the closing EndUpdate reports the whole
  // collection instead of this item.
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

// ---------------------------------------------------------------------------
// TCollection

TCollection::TCollection(TCollectionItemClass ItemClass, TPersistent* AOwner)
    : FItemClass(ItemClass), FOwner(AOwner) {
  ZQ_ASSERT(ItemClass, "a collection needs an item class");
}

TCollection::~TCollection() {
  // No change reports while the items go.
  FUpdateCount = 1;
  while (FItems.Count() > 0) delete FItems.Last();
}

void TCollection::SetItems(int32_t index, const TCollectionItem* Value) {
  Items(index)->Assign(Value);
}

TCollectionItem* TCollection::Add() {
  // The item joins while its base part is being built; holding the report
  // back until it is complete keeps Update from seeing a half-built item.
  BeginUpdate();
  TCollectionItem* item;
  try {
    item = FItemClass(this);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  ZQ_ASSERT(item && item->FCollection == this, "the item class must create its item here");
  return item;
}

TCollectionItem* TCollection::Insert(int32_t index) {
  // Checked before Add, so a bad index leaves the collection unchanged. With three items,
  // Insert(1) appends at 3 and then moves the item to 1; outside an update that makes two reports.
  if (index < 0 || index > Count()) RaiseListIndexError(index);
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int32_t index) {
  TCollectionItem* item = Items(index);
  // The destructor then sends cnExtracting too. Deleting the item directly, or through Clear,
  // sends only cnExtracting.
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  if (FItems.Count() == 0) return;
  BeginUpdate();
  while (FItems.Count() > 0) delete FItems.Last();
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int32_t ID) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == ID) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  if (FUpdateCount == 0) return;
  // After two BeginUpdate calls the first EndUpdate leaves 1 and stays silent; the second reaches
  // 0 and calls Update, even if nothing was changed.
  --FUpdateCount;
  Changed();
}

void TCollection::Assign(const TPersistent* Source) {
  auto* source = dynamic_cast<const TCollection*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // Without this test, Clear would destroy the very items about to be copied.
  if (source == this) return;
  BeginUpdate();
  try {
    Clear();
    // If an item's Assign throws, the former items are already gone and those copied so far
    // remain.
    for (TCollectionItem* item : source->FItems) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::Update(TCollectionItem* /*Item*/) {}

void TCollection::Notify(TCollectionItem* /*Item*/, TCollectionNotification /*Action*/) {}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.Add(Item);
  Item->FCollection = this;
  // IDs count upward and are not reused after a deletion: with 0, 1 and 2 given out, deleting 2
  // makes the next item 3. Owner and ID are set before Notify so that a handler can read them.
  Item->FID = FNextID++;
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  // Sent before the removal, so the handler can still ask for the item's Index and Collection.
  Notify(Item, cnExtracting);
  FItems.Remove(Item);
  Item->FCollection = nullptr;
  Changed();
}
