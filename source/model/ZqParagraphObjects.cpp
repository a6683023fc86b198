// The objects of a paragraph: the per-character text-object table and
// the list of objects attached to the whole paragraph.
#include <algorithm>
#include <vector>

#include "platform/rtl/strutils.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"

// ======================================================= index per char

uint32_t TParagraph::GetObjectIndex(int32_t posinpar) const {
  // Index 0 means no object, and is also the answer while the table is still empty.
  if (posinpar < 0 || static_cast<size_t>(posinpar) >= _CharObjectIndex.size()) return 0;
  return _CharObjectIndex[static_cast<size_t>(posinpar)];
}

void TParagraph::SetObjectIndex(int32_t posinpar, uint32_t IndexValue) {
  // Clearing a character in a paragraph without a table must not create one.
  if (posinpar < 0 || (IndexValue == 0 && _CharObjectIndex.empty())) return;
  // The table is sized on demand to one entry more than the text: five characters give six
  // entries, the new ones 0.
  if (_CharObjectIndex.size() <= CharItem.size()) _CharObjectIndex.resize(CharItem.size() + 1, 0);
  if (static_cast<size_t>(posinpar) < CharItem.size()) {
    _CharObjectIndex[static_cast<size_t>(posinpar)] = IndexValue;
  }
  prop.Include(paprMustInit);
}

TZqTextObj* TParagraph::GetZqTextObj(uint32_t Index) const {
  // Indexes start at 1, so index 1 is slot 0. An index in range can still give null, because freed
  // slots stay in the table empty.
  if (Index == 0 || Index > FTextObjectRefs.size()) return nullptr;
  return FTextObjectRefs[Index - 1].get();
}

TZqTextObj* TParagraph::GetObjectRef(int32_t posinpar) const {
  if (posinpar >= CharCount) return nullptr;
  return GetZqTextObj(GetObjectIndex(posinpar));
}

void TParagraph::SetObjectRef(int32_t posinpar, std::unique_ptr<TZqTextObj> RefObject) {
  // A null RefObject only detaches the character. The old object stays in the table until a
  // cleanup such as OptimizeObjectRefs finds it unused.
  if (!RefObject) {
    SetObjectIndex(posinpar, 0);
    return;
  }
  const int32_t index = RefObject->Attach(this);
  // Without a valid index RefObject still owns the object and destroys it on return, so ownership
  // is given up only after this test.
  if (index <= 0) return;
  (void)RefObject.release();  // the object table owns it now
  SetObjectIndex(posinpar, static_cast<uint32_t>(index));
}

bool TParagraph::IsCharObject(int32_t pos_in_par) const {
  return pos_in_par >= 0 && pos_in_par < CharCount && GetObjectRef(pos_in_par) != nullptr;
}

TZqTextObj* TParagraph::OpenObjectAt(int32_t posinpar, TZqTextObjType ObjType) const {
  // A position beyond the text starts at the last character; in an empty paragraph the start is -1
  // and the loop is skipped.
  for (int32_t i = std::min(posinpar, CharCount - 1); i >= 0; --i) {
    TZqTextObj* obj = GetObjectRef(i);
    if (obj != nullptr && obj->ObjType() == ObjType && obj->Mode().Contains(zqobjIsOpening)) {
      return obj;
    }
  }
  return nullptr;
}

// The result is -1 also for an object that is still in the table but that no character refers to.
int32_t TParagraph::PositionOfObject(const TZqTextObj* obj) const {
  if (obj == nullptr) return -1;
  for (int32_t i = 0; i < CharCount; ++i) {
    if (GetObjectRef(i) == obj) return i;
  }
  return -1;
}

bool TParagraph::HasObjects(bool AllTypes, const TZqTextObjTypes& TypeSelection) const {
  // This counts slots, emptied ones included; DeleteZqTextObj and OptimizeObjectRefs drop the
  // whole table once no character refers to a live object.
  if (AllTypes) return !FTextObjectRefs.empty();
  for (const auto& obj : FTextObjectRefs) {
    if (obj && TypeSelection.Contains(obj->ObjType())) return true;
  }
  return false;
}

void TParagraph::GetObjList(const TZqTextObjTypes& Mask, TZqTextObjList* list,
                            const TParagraph* LastChildPar,
                            const UnicodeString& RequiredName) const {
  if (list == nullptr) throw EZqParagraphError("We need a List : TList!");
  auto collect = [&](const TParagraph* p) {
    for (const auto& obj : p->FTextObjectRefs) {
      // Closing objects are left out, so an opening and closing pair is listed once. The list
      // receives plain pointers to objects that stay in their paragraph's table.
      if (!obj || !Mask.Contains(obj->ObjType()) || obj->Mode().Contains(zqobjIsClosing)) continue;
      if (!RequiredName.empty() && !obj->NameIs(RequiredName)) continue;
      list->Add(obj.get());
    }
  };
  collect(this);
  for (const TParagraph* child = FChildPar; child != nullptr; child = child->FNextPar) {
    for (const TParagraph* p = child; p != nullptr; p = p->NextWithin(child)) collect(p);
    // The last child is included before the loop stops; a null LastChildPar takes in all children.
    if (child == LastChildPar) break;
  }
}

// ====================================================== the object table

void TParagraph::FreeObjectAt(size_t slot) {
  TZqTextObj* obj = FTextObjectRefs[slot].get();
  if (obj == nullptr) return;
  // The announcement comes while the object is still linked to this paragraph and sits in its
  // slot.
  obj->AnnounceGoing();
  obj->FParentParObj = nullptr;
  // The slot is emptied, not erased: erasing would shift later objects and make the indexes stored
  // per character point to the wrong ones.
  FTextObjectRefs[slot].reset();
}

void TParagraph::DeleteZqTextObj(uint32_t Index) {
  if (Index == 0 || Index > FTextObjectRefs.size()) return;
  // Recorded before anything changes, while the paragraph still has the object.
  if (UndoActive()) RecordUndo(zquReplaceParText, zqutDeleteText);
  TZqTextObj* obj = FTextObjectRefs[Index - 1].get();
  if (obj != nullptr) {
    ZQ_ASSERT(obj->FParentParObj == this, "ParentPar incorrect");
    if (TZqRTFDataCollectionBase* data = RTFDataCollection()) {
      // Only the address is kept here. The object is destroyed below, so an entry can serve for
      // comparison but must not be dereferenced.
      data->LatelyDeletedObjects().push_back(obj);
    }
    if ((obj->ObjType() == zqobjHyperlink || obj->ObjType() == zqobjSPANStyle) &&
        obj->Style() != nullptr) {
      prop.Include(paprMustInit);
    }
    FreeObjectAt(Index - 1);
  }
  bool anyLive = false;
  const size_t end = std::min(_CharObjectIndex.size(), static_cast<size_t>(CharCount));
  // Entries are cleared along the whole table, but only those within the text count as live.
  // Deleting index 2 from 1, 2, 2 leaves 1, 0, 0, and the table stays if object 1 exists.
  for (size_t i = 0; i < _CharObjectIndex.size(); ++i) {
    uint32_t& entry = _CharObjectIndex[i];
    if (entry == Index) entry = 0;
    if (i < end && entry != 0 && GetZqTextObj(entry) != nullptr) anyLive = true;
  }
  if (!anyLive) FreeObjectRefs();
}

void TParagraph::FreeObjectRefs() {
  for (const auto& obj : FTextObjectRefs) {
    ZQ_ASSERT(!obj || obj->FParentParObj == this, "Object not linked in par");
  }
  // Characters that still stand for an object lose it and are marked for
  // deletion, as when each object unlinks itself.
  const size_t end = std::min(_CharObjectIndex.size(), static_cast<size_t>(CharCount));
  // This runs before FreeObjectTable because it needs the objects to tell which characters stand
  // for one.
  for (size_t i = 0; i < end; ++i) {
    if (_CharObjectIndex[i] == 0 || GetZqTextObj(_CharObjectIndex[i]) == nullptr) continue;
    // Characters with a code of 8 or more lose their object but are not marked for deletion.
    if (CharItem[i] >= 8) continue;
    if (NeedAttr() && i < CharAttr.size()) CharAttr.Set(i, CharAttr[i] | ZqCharFlagDeleteMark);
    prop.Include(paprHasMarkedChar);
    prop.Include(paprMustInit);
  }
  FreeObjectTable();
}

void TParagraph::FreeObjectTable() {
  for (size_t slot = 0; slot < FTextObjectRefs.size(); ++slot) FreeObjectAt(slot);
  FTextObjectRefs.clear();
  _CharObjectIndex.clear();
}

void TParagraph::OptimizeObjectRefs() {
  if (FTextObjectRefs.empty()) return;
  // Mark and sweep: the used flag is cleared on every object, set again for those a character
  // within the text refers to, and the rest are freed. Surviving objects keep their slots, so
  // their indexes stay valid.
  for (auto& obj : FTextObjectRefs) {
    if (obj) obj->FObjMode.Exclude(zqobjIsUsed);
  }
  // Entries left behind the end of the text would otherwise still hold indexes of objects freed
  // below.
  for (size_t i = static_cast<size_t>(std::max(CharCount, 0)); i < _CharObjectIndex.size(); ++i) {
    _CharObjectIndex[i] = 0;
  }
  bool anyUsed = false;
  const size_t end = std::min(_CharObjectIndex.size(), static_cast<size_t>(CharCount));
  for (size_t i = 0; i < end; ++i) {
    if (TZqTextObj* obj = GetZqTextObj(_CharObjectIndex[i])) {
      obj->FObjMode.Include(zqobjIsUsed);
      anyUsed = true;
    }
  }
  if (!anyUsed) {
    FreeObjectRefs();
    return;
  }
  for (size_t slot = 0; slot < FTextObjectRefs.size(); ++slot) {
    TZqTextObj* obj = FTextObjectRefs[slot].get();
    if (obj != nullptr && !obj->FObjMode.Contains(zqobjIsUsed)) FreeObjectAt(slot);
  }
}

// ==================================================== paragraph objects

void TParagraph::ParagraphObjAdd(TCustomParagraphObj* obj) {
  if (obj == nullptr) return;
  // The new object goes to the front, so ParagraphObjGet(0) returns the latest one and
  // ParagraphObjFind the latest of a type. Its FNext is overwritten, so it must not be in another
  // list.
  obj->FNext = FCustomParagraphObjects;
  obj->FParentPar = this;
  FCustomParagraphObjects = obj;
}

void TParagraph::ParagraphObjDel(TCustomParagraphObj* obj) {
  // Holding the address of the link lets the first object be removed like any other. The object is
  // only unlinked, not deleted, and the caller must take care of it.
  TCustomParagraphObj** link = &FCustomParagraphObjects;
  while (*link != nullptr && *link != obj) link = &(*link)->FNext;
  if (*link == nullptr) return;
  *link = obj->FNext;
  obj->FNext = nullptr;
  obj->FParentPar = nullptr;
}

TCustomParagraphObj* TParagraph::ParagraphObjFind(int32_t Typ) const {
  for (TCustomParagraphObj* obj = FCustomParagraphObjects; obj != nullptr; obj = obj->FNext) {
    if (obj->FParagraphObjTyp == Typ) return obj;
  }
  return nullptr;
}

TCustomParagraphObj* TParagraph::ParagraphObjGet(int32_t Index) const {
  if (Index < 0) return nullptr;
  TCustomParagraphObj* obj = FCustomParagraphObjects;
  while (obj != nullptr && Index-- > 0) obj = obj->FNext;
  return obj;
}

int32_t TParagraph::ParagraphObjCount() const {
  int32_t n = 0;
  for (const TCustomParagraphObj* obj = FCustomParagraphObjects; obj != nullptr; obj = obj->FNext) {
    ++n;
  }
  return n;
}

void TParagraph::ParagraphObjClear() {
  while (TCustomParagraphObj* obj = FCustomParagraphObjects) {
    FCustomParagraphObjects = obj->FNext;
    delete obj;  // the list owns its objects
  }
}

bool TParagraph::GetEditLink(IZqEditLinkCheck*& editlink) {
  editlink = nullptr;
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  if (data != nullptr && data->DisableAllEditLinks) return false;
  // The link is looked up on the template of the table or of the enclosing cell, not on this
  // paragraph's own list.
  const TParagraph* holder = IsTable() ? this : Cell();
  if (holder == nullptr) return false;
  const auto* source = dynamic_cast<const TParagraph*>(holder->SourceTemplate());
  if (source == nullptr) return false;
  TCustomParagraphObj* obj = source->ParagraphObjFind(TCustomParagraphObj::kEditLinkType);
  // The type number alone is not enough: the object must also implement the interface, else the
  // result is null. It still belongs to the template paragraph, so the caller must not delete it.
  editlink = dynamic_cast<IZqEditLinkCheck*>(obj);
  return editlink != nullptr;
}
