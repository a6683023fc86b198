// The component model: persistent objects that copy themselves with Assign,
// components that own and free their components and tell each other when one
// goes away, and collections of items with batched change reports.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/lists.h"
#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"

// An object that can take over the state of another through Assign.
class TPersistent : public TObject {
public:
  // Copies from Source. A class that does not know the source's class hands
  // over to the source's AssignTo; when neither side knows the other the copy
  // fails with EConvertError "Cannot assign a <source> to a <this>" (the
  // source name is "nil" for a null source).
  virtual void Assign(const TPersistent* Source);

  // The object that owns this one (component owner, collection of an item,
  // owner of a collection), or null.
  virtual TPersistent* GetOwner() const { return nullptr; }

protected:
  // Copies this object into Dest; the base raises the assign error.
  virtual void AssignTo(TPersistent* Dest) const;
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

class TComponent;

enum TOperation { opInsert, opRemove };

enum TComponentStateItem { csLoading, csDesigning, csDestroying };
using TComponentState = TSet<TComponentStateItem, csDestroying>;

// A component belongs to its Owner, which frees it. Whoever keeps a link to
// a component that another owner frees asks for a free notification and
// clears the link in Notification(component, opRemove).
class TComponent : public TPersistent {
public:
  // Inserts itself into the owner's components when an owner is given.
  explicit TComponent(TComponent* AOwner);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  // Marks itself destroying, notifies every component that asked for a
  // free notification, frees its own components (the last first) and leaves
  // its owner, which notifies the owner and its components.
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  TPersistent* GetOwner() const override { return FOwner; }

  // An empty name or an identifier (letters, digits and '_', not starting
  // with a digit), unique among the owner's components ignoring case;
  // anything else raises EComponentError.
  const UnicodeString& Name() const { return FName; }
  virtual void SetName(const UnicodeString& NewName);

  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t value) { FTag = value; }

  int32_t ComponentCount() const { return FComponents.Count(); }
  TComponent* Components(int32_t index) const { return FComponents.Items(index); }
  // Position among the owner's components, -1 without owner.
  int32_t ComponentIndex() const;
  // The owned component of that name, ignoring case; null when none.
  TComponent* FindComponent(std::u16string_view AName) const;

  // Takes AComponent into this owner's components (out of its former
  // owner's) and sends Notification(AComponent, opInsert).
  void InsertComponent(TComponent* AComponent);
  // Sends Notification(AComponent, opRemove) and lets the component go: the
  // caller then owns it.
  void RemoveComponent(TComponent* AComponent);
  // Frees the owned components, the last first. The base destructor calls
  // it when the derived part is already gone; a class whose Notification
  // must hear of its components leaving calls it in its own destructor.
  void DestroyComponents();

  // AComponent will receive Notification(this, opRemove) when this
  // component is freed, and this one when AComponent is.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  TComponentState ComponentState() const { return FComponentState; }
  // Marks this component and its components as being read; EndLoading
  // calls Loaded, which clears the mark.
  void BeginLoading();
  void EndLoading();
  void SetDesigning(bool value, bool setChildren = true);

protected:
  // Tells this component that AComponent comes or goes. The base drops the
  // free notification link of a removed component and passes the news on to
  // the owned components.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Runs after the component's stored properties were read.
  virtual void Loaded();
  // Marks this component and its components destroying. Derived
  // destructors call it first, so that their own teardown already sees the
  // mark.
  void Destroying();

private:
  void ValidateRename(const TComponent* AComponent, const UnicodeString& CurName,
                      const UnicodeString& NewName) const;
  void ForgetFreeNotification(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  UnicodeString FName;
  intptr_t FTag = 0;
  TList<TComponent> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
};

class TCollection;

// An item of a collection. The constructor puts it into its collection and
// the destructor takes it out, so `delete item` is the same as deleting it
// through the collection.
class TCollectionItem : public TPersistent {
public:
  explicit TCollectionItem(TCollection* Collection);
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // Moves the item into another collection (null: into none; the caller
  // then owns it).
  virtual void SetCollection(TCollection* Value);
  TPersistent* GetOwner() const override;

  // A number unique in its collection, given when the item came in.
  int32_t ID() const { return FID; }
  // Position in the collection, -1 outside one.
  int32_t Index() const;
  // Moves the item to another position; a bad position raises EListError.
  virtual void SetIndex(int32_t Value);

  UnicodeString DisplayName() const { return GetDisplayName(); }
  // The base only reports the item as changed.
  virtual void SetDisplayName(const UnicodeString& Value);

protected:
  // The class name unless a class knows better.
  virtual UnicodeString GetDisplayName() const;
  // Reports a change of this item (or of all items) to the collection.
  void Changed(bool AllItems);

private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int32_t FID = 0;
};

// Makes a new item inside the given collection.
using TCollectionItemClass = TCollectionItem* (*)(TCollection* Collection);

template <typename T>
TCollectionItem* NewCollectionItem(TCollection* Collection) {
  return new T(Collection);
}

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

// A list of items of one item class that owns its items. Changes are
// reported through Update; between BeginUpdate and EndUpdate (which nest)
// the report is held back and made once by the outermost EndUpdate.
class TCollection : public TPersistent {
public:
  explicit TCollection(TCollectionItemClass ItemClass, TPersistent* AOwner = nullptr);
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  ~TCollection() override;

  TPersistent* Owner() const { return GetOwner(); }
  TPersistent* GetOwner() const override { return FOwner; }
  TCollectionItemClass ItemClass() const { return FItemClass; }

  int32_t Count() const { return FItems.Count(); }
  TCollectionItem* Items(int32_t index) const { return FItems.Items(index); }
  // Writing an item assigns the value to the item at that position.
  void SetItems(int32_t index, const TCollectionItem* Value);

  TCollectionItem* Add();
  // A new item at position index (0..Count).
  TCollectionItem* Insert(int32_t index);
  void Delete(int32_t index);
  void Clear();
  TCollectionItem* FindItemID(int32_t ID) const;

  virtual void BeginUpdate();
  // An EndUpdate without a BeginUpdate is ignored.
  virtual void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }

  // Copies the items of another collection (each through Assign).
  void Assign(const TPersistent* Source) override;

protected:
  // Called for every change when no update is open: Item is the changed
  // item, or null when the collection as a whole changed.
  virtual void Update(TCollectionItem* Item);
  // cnAdded comes from the item's base constructor: only the item's
  // TCollectionItem part exists then.
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
  void Changed();

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);

  TCollectionItemClass FItemClass;
  TPersistent* FOwner;
  TList<TCollectionItem> FItems;
  int32_t FUpdateCount = 0;
  int32_t FNextID = 0;
};
