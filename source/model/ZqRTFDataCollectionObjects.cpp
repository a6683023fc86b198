// The document's embedded objects: the list that owns them, lookups and
// size updates of the text objects that show them.
#include <algorithm>

#include "platform/rtl/strutils.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

// Keeps the embedded objects in FReferencedObjects apart from those reached through the shared
// FRTFProps, and searches its own list before the shared one. Clearing deletes only objects that
// no other owner holds and that may be freed, while ForgetSharedObjects just cuts the links back
// to this document. Size updates go from an object to the paragraphs that show it and mark those
// for a new layout. Image saving asks the internal hook first and the public event second.
void TZqRTFDataCollectionBase::ClearAllZqObjects() {
  // Taken out first, so that the objects' own removal finds nothing.
  std::vector<TZqObject*> objects;
  objects.swap(FReferencedObjects);
  for (TZqObject* obj : objects) {
    if (obj->OwnedBy() != nullptr && obj->OwnedBy() != this) {
      // Listed here too, but the shared properties own it.
      continue;
    }
    obj->SetOwnedBy(nullptr);
    // Freed objects also leave the properties' list (in their destructor).
    if (obj->MayFree()) {
      delete obj;
    } else if (obj->ParentDataCollection() == this) {
      obj->SetParentDataCollection(nullptr);
    }
  }
}

// Nothing is freed here: only links that point back to this document are cleared, and links to
// other documents stay.
void TZqRTFDataCollectionBase::ForgetSharedObjects() {
  if (FRTFProps == nullptr) return;
  for (TZqObject* obj : FRTFProps->ReferencedObjects()) {
    if (obj->ParentDataCollection() == this) obj->SetParentDataCollection(nullptr);
  }
}

// A null pointer fails at once, and the own list is compared by address without reading Obj.
bool TZqRTFDataCollectionBase::VerifyZqObject(const TZqObject* Obj) const {
  if (Obj == nullptr) return false;
  if (std::find(FReferencedObjects.begin(), FReferencedObjects.end(), Obj) !=
      FReferencedObjects.end()) {
    return true;
  }
  return FRTFProps != nullptr && FRTFProps->VerifyWPObject(Obj);
}

bool TZqRTFDataCollectionBase::LocateZqObject(TZqObject*& Obj,
                                              const UnicodeString& FileName) const {
  auto search = [&](const std::vector<TZqObject*>& list) {
    for (TZqObject* o : list) {
      if (SameText(o->StreamName(), FileName) || SameText(o->FileName(), FileName)) {
        Obj = o;
        return true;
      }
    }
    return false;
  };
  if (search(FReferencedObjects)) return true;
  if (FRTFProps != nullptr && search(FRTFProps->ReferencedObjects())) return true;
  // A miss sets Obj to null, so a value the caller passed in does not survive a failed search.
  Obj = nullptr;
  return false;
}

// Mode both selects and clears: a text object is updated if it has at least one of these bits, and
// then loses them. With Mode 2, a mask of 6 is resized and left at 4, while a mask of 4 is passed
// over. Mode 0 takes every text object found that shows Obj and clears no bits.
void TZqRTFDataCollectionBase::UpdateObjWidths(TZqObject* Obj, uint32_t Mode) {
  if (Obj == nullptr) return;
  for (const auto& block : FItems) {
    for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
      // GetZqTextObj is asked from 1 upwards, hence the inclusive bound.
      for (int32_t i = 1; i <= par->ObjectTableCount(); ++i) {
        TZqTextObj* txt = par->GetZqTextObj(static_cast<uint32_t>(i));
        if (txt == nullptr || txt->ObjRefRaw() != Obj) continue;
        const uint32_t mode = static_cast<uint32_t>(txt->Mode().ToMask());
        if (Mode != 0 && (mode & Mode) == 0) continue;
        int32_t w = 0, h = 0;
        Obj->GetContentsWH(w, h, false);
        Obj->SetWidthTW(w);
        Obj->SetHeightTW(h);
        txt->SetMode(TZqTextObjModes::FromMask(mode & ~Mode));
        txt->SetWidth(w);
        txt->SetHeight(h);
        par->prop.Include(paprMustInit);
        par->prop.Include(paprMustReformat);
      }
    }
  }
}

// ============================================================ image saving

void TZqRTFDataCollectionBase::PrepareImageforSaving(TZqCustomTextWriter* Writer,
                                                     TZqTextObj* TextObject, bool& DontSave,
                                                     UnicodeString& embed_image_name) {
  // Cleared first, so that a name found at the end was set during this call. When there is none,
  // or saving is refused by the internal hook, embed_image_name keeps the caller's value.
  if (Writer != nullptr) Writer->FCurrentImageName.clear();
  if (InternOnPrepareImageforSaving) {
    InternOnPrepareImageforSaving(this, Writer, TextObject, DontSave);
    if (DontSave) return;
  }
  if (FOnPrepareImageforSaving) FOnPrepareImageforSaving(this, Writer, TextObject, DontSave);
  if (Writer != nullptr && !Writer->FCurrentImageName.empty()) {
    embed_image_name = Writer->FCurrentImageName;
  }
}

void TZqRTFDataCollectionBase::DoAfterImageSaving(TZqCustomTextWriter* Writer,
                                                  TZqTextObj* TextObject) {
  if (InternAfterImageSaving) InternAfterImageSaving(this, Writer, TextObject);
  if (FAfterImageSaving) FAfterImageSaving(this, Writer, TextObject);
}
