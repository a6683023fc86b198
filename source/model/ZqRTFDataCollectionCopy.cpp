// The document as a whole: clearing it, copying another document into it
// and appending another document's body as a new section.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCacheList.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

void TZqRTFDataCollectionBase::Clear(bool styles, bool PageInfo, TZqRTFProps* NewRTFProps) {
  FCursor->FAssignedSelectedObject = nullptr;
  if (NewRTFProps != nullptr && (!styles || !PageInfo)) {
    throw Exception(u"When a new RTFProp object should be set all data must be deleted");
  }
  BroadcastToEngines(zqnClearStarts);
  while (!FItems.empty()) DeleteRTFData(FItems.back().get());
  FBody = nullptr;
  FLastSectionID = 0;
  if (styles) ClearStyles(NewRTFProps == nullptr || NewRTFProps == FRTFProps);
  if (PageInfo) FHeader.Clear();
  FSectionProperties.clear();
  FRemovedSectionProps.clear();
  ClearAllZqObjects();
  FSavedChangeCount = FChangeCount;
  FTableList.clear();
  if (NewRTFProps != nullptr) SetRTFProps(NewRTFProps);
  // The steps of the text that went would change the text that comes (a
  // document going has freed them already).
  if (FLocalUndoStack != nullptr || FGlobalUndoStack != nullptr) UndoClear();
  BroadcastToEngines(zqnCleared);
}

void TZqRTFDataCollectionBase::ClearStyles(bool resetProperties) {
  TZqRTFProps* props = FRTFProps;
  if (props == nullptr || props->Locked()) return;
  if (!FRTFVariables->Locked()) {
    for (int32_t i = FRTFVariables->Count() - 1; i >= 0; --i) {
      TZqRTFExtraDataItem* item = FRTFVariables->GetItem(i);
      if (item->Options().Contains(zqxDoNotClear)) continue;
      if (item->Options().Contains(zqxDoNotRemoveOnClear)) {
        item->Clear();
      } else {
        FRTFVariables->Delete(i);
      }
    }
  }
  if (!resetProperties) return;
  // Other documents that share the properties and hold text keep it: their
  // characters hold indexes into the attribute cache and numbers of the
  // styles, which a reset would invalidate. A document without any text
  // (a view that builds its pages from the styles, emptied meanwhile)
  // holds none but its default attributes, which keep their values.
  std::vector<TZqRTFDataCollectionBase*> documents{this};
  for (int32_t i = 0; i < props->AttachedRTFDataCount(); ++i) {
    TZqRTFDataCollectionBase* other = props->AttachedRTFData(i);
    if (other == nullptr || other == this) continue;
    if (other->Count() > 0) return;
    documents.push_back(other);
  }
  std::vector<std::pair<TZqOwnedCharAttrInterface*, TZqAbstractCharAttrStore>> saved;
  for (TZqRTFDataCollectionBase* document : documents) {
    for (TZqOwnedCharAttrInterface* attr :
         {document->FDefaultAttr.get(), document->FANSITextAttr.get()}) {
      saved.emplace_back(attr, TZqAbstractCharAttrStore{});
      attr->AttrSave(saved.back().second);
    }
  }
  props->ParStyles()->ClearStyles(ZqStyleUsedByAll);
  props->NumberStyles()->ClearStyles();
  props->SetNumStyleGroup(0);
  props->Attributes()->Clear();
  props->FontCache()->Clear();
  // Init makes the outline styles again once the font table is new, so
  // their bullet fonts are not left pointing at cleared entries.
  props->Init(UnicodeString(), (FFormatOptionsEx & zqfAlwaysFormatWithScreenRes) != 0);
  for (auto& [attr, values] : saved) {
    attr->LockChanging();
    attr->AttrLoad(values);
    attr->UnlockChanging();
  }
}

void TZqRTFDataCollectionBase::CopyBlocksAndLayouts(const TZqRTFDataCollectionBase& Source) {
  FHeader.Assign(&Source.FHeader);
  for (const auto& section : Source.FSectionProperties) {
    GetSectionProps(section->SectionID())->Assign(section.get());
  }
  FLastSectionID = std::max(FLastSectionID, Source.FLastSectionID);
  const bool sameProps = Source.FRTFProps == FRTFProps;
  for (const auto& item : Source.FItems) {
    TZqRTFDataBlock* block = Append(item->Kind(), item->Range(), item->Name());
    block->SetUsedForSectionID(item->UsedForSectionID());
    if (sameProps) block->SetStyleNr(item->StyleNr());
    block->Assign(item.get());
    if (item.get() == Source.FBody) FBody = block;
  }
}

void TZqRTFDataCollectionBase::Assign(const TZqRTFDataCollectionBase* Source) {
  if (Source == nullptr || Source == this) return;
  Clear(Source->FRTFProps != FRTFProps, true);
  CopyBlocksAndLayouts(*Source);
  FRTFVariables->Assign(Source->FRTFVariables.get());
}

TZqRTFSectionProps* TZqRTFDataCollectionBase::AppendAsSection(
    TZqRTFDataCollectionBase* FromCollection, const TZqAppendAsSectionOptions& Options) {
  if (FromCollection == nullptr || FromCollection == this) return nullptr;
  // 1. The paragraph that starts the new section.
  TZqRTFDataBlock* body = Get(zqIsBody, zqraOnAllPages, UnicodeString());
  TParagraph* last = body->LastPar();
  if (last == nullptr) last = body->FirstPar();
  const bool bodyWasEmpty = last->PrevPar() == nullptr && last->CharCount == 0 &&
                            last->ParagraphType() == zqIsSTDPar && !last->HasChildren();
  TParagraph* start = last;
  if (!bodyWasEmpty) {
    start = new TParagraph(body);  // linked below
    last->SetNextPar(start);
    if (!Options.Contains(zqDontSetPageBreak)) {
      start->prop.Include(paprNewPage);
    } else if (Options.Contains(zqRemovePageBreak)) {
      start->prop.Exclude(paprNewPage);
    }
  }
  // 2. The section, laid out as the other document's default layout.
  TZqRTFSectionProps* section = start->StartNewSection(false);
  if (Options.Contains(zqRemovePageBreak)) start->prop.Exclude(paprNewPage);
  section->Assign(&FromCollection->FHeader);
  section->Setselect({zqsec_PageSize, zqsec_Margins});
  // 3. Its headers and footers, bound to the new section.
  for (const auto& item : FromCollection->FItems) {
    if (item->Kind() != zqIsHeader && item->Kind() != zqIsFooter) continue;
    TZqRTFDataBlock* block = Append(item->Kind(), item->Range(), item->Name());
    block->SetUsedForSectionID(section->SectionID());
    block->Assign(item.get());
  }
  // 4. The body's paragraphs behind the section start; the first one fills
  // the start paragraph, whose page break and section stay.
  TZqRTFDataBlock* source = FromCollection->FBody != nullptr
                                ? FromCollection->FBody
                                : FromCollection->Find(zqIsBody, zqraOnAllPages, 0, u"");
  TParagraph* copied = source != nullptr ? body->CopyChain(source->_FFirstPar()) : nullptr;
  if (copied != nullptr) {
    start->SetNextPar(copied);
    TParagraph* first = start->NextPar();
    for (TParagraph* p = first; p != nullptr; p = p->Next()) {
      // Sections of the other document become sections of this one.
      if (!p->prop.Contains(paprNewSection) || p->SectionID <= 0) continue;
      TZqRTFSectionProps* added = AddSectionProps();
      for (const auto& theirs : FromCollection->FSectionProperties) {
        if (theirs->SectionID() == p->SectionID) added->Assign(theirs.get());
      }
      p->SectionID = added->SectionID();
    }
    if (first != nullptr && first->ParagraphType() == zqIsSTDPar && !first->HasChildren() &&
        !first->prop.Contains(paprIsTable) && start->CharCount == 0) {
      const TParProp keep = start->prop;
      const int32_t sectionID = start->SectionID;
      start->Assign(first, false);
      start->Append(first);
      start->prop = keep;
      start->prop.Include(paprMustInit);
      start->SectionID = sectionID;
      TParagraph::FreeChain(first->UnlinkParagraph());
    }
  }
  ReformatAll(false);
  BroadcastToEngines(zqnTextLoaded);
  if (bodyWasEmpty) BroadcastToEngines(zqnAppendedIntoEmptyBody);
  return section;
}
