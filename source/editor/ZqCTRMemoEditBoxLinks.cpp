// Links between a serving component and the editors it serves: each link
// names one editor, each editor knows the collections that link it and
// reports its states to them.
#include <algorithm>
#include <cstdint>

#include "source/editor/ZqCTRMemo.h"

// ================================================================== a link

TZqEditBoxLink::TZqEditBoxLink(TCollection* Collection) : TCollectionItem(Collection) {}

TZqEditBoxLink::~TZqEditBoxLink() { SetEditBox(nullptr); }

void TZqEditBoxLink::SetEditBox(TZqCustomRtfEdit* Value) {
  auto* links = dynamic_cast<TZqEditBoxLinkCollection*>(Collection());
  if (FEditBox != nullptr && links != nullptr && !links->Links(FEditBox, this)) {
    // Another link of the same collection to the same editor keeps the
    // collection in the editor's list, so the editor still reports to it
    // and still removes those links when it goes.
    auto& list = FEditBox->FEditBoxLinkCollections;
    list.erase(std::remove(list.begin(), list.end(), links), list.end());
  }
  FEditBox = Value;
  if (FEditBox != nullptr && links != nullptr) {
    auto& list = FEditBox->FEditBoxLinkCollections;
    if (std::find(list.begin(), list.end(), links) == list.end()) list.push_back(links);
  }
}

void TZqEditBoxLink::Assign(const TPersistent* Source) {
  if (const auto* link = dynamic_cast<const TZqEditBoxLink*>(Source)) {
    SetEditBox(link->EditBox());
    return;
  }
  TCollectionItem::Assign(Source);
}

// ========================================================= the collection

TZqEditBoxLinkCollection::TZqEditBoxLinkCollection(TPersistent* Owner)
    : TCollection(&NewCollectionItem<TZqEditBoxLink>, Owner) {}

TZqEditBoxLinkCollection::~TZqEditBoxLinkCollection() {
  // The links let go of their editors while this is still a link
  // collection, so no editor keeps it in its list.
  Clear();
}

TZqEditBoxLink* TZqEditBoxLinkCollection::Add() {
  return static_cast<TZqEditBoxLink*>(TCollection::Add());
}

TZqEditBoxLink* TZqEditBoxLinkCollection::GetItem(int32_t index) const {
  return static_cast<TZqEditBoxLink*>(Items(index));
}

void TZqEditBoxLinkCollection::SetItem(int32_t index, const TZqEditBoxLink* Value) {
  SetItems(index, Value);
}

TZqCustomRtfEdit* TZqEditBoxLinkCollection::FirstEditBox() const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (TZqCustomRtfEdit* editor = GetItem(i)->EditBox(); editor != nullptr) return editor;
  }
  return nullptr;
}

void TZqEditBoxLinkCollection::ReformatAll(bool InitializeAll, bool RepaintMemo) {
  for (int32_t i = 0; i < Count(); ++i) {
    if (TZqCustomRtfEdit* editor = GetItem(i)->EditBox(); editor != nullptr) {
      editor->ReformatAll(InitializeAll, RepaintMemo, nullptr);
    }
  }
}

void TZqEditBoxLinkCollection::Remove(TZqCustomRtfEdit* EditBox) {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (i < Count() && GetItem(i)->EditBox() == EditBox) Delete(i);
  }
}

bool TZqEditBoxLinkCollection::Links(const TZqCustomRtfEdit* EditBox,
                                     const TZqEditBoxLink* Except) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const TZqEditBoxLink* link = GetItem(i);
    if (link != Except && link->EditBox() == EditBox) return true;
  }
  return false;
}

void TZqEditBoxLinkCollection::UpdateState(TZqCustomRtfEdit* Editor, TZqEditBoxLinkMsg State) {
  if (OnOnUpdateState) OnOnUpdateState(GetOwner(), Editor, State);
}

void TZqEditBoxLinkCollection::Update(TCollectionItem* Item) { TCollection::Update(Item); }

// ============================================================ editor side

void TZqCustomRtfEdit::RemoveFromLinkCollections() {
  // Each removal takes the collection out of the list.
  while (!FEditBoxLinkCollections.empty()) {
    TZqEditBoxLinkCollection* links = FEditBoxLinkCollections.back();
    FEditBoxLinkCollections.pop_back();
    if (links != nullptr) links->Remove(this);
  }
}
