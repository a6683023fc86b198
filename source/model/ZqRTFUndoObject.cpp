/*
 * Keeps the state of a paragraph, an object or a whole block from before a change, and puts it
 * back on undo or redo. Record stores the place as paragraph numbers, with the marks and, where
 * the type needs it, a copy of the content. Apply finds the place again by those numbers, saves
 * the present state for the opposite list and restores with recording off. MatchesPresent tells
 * whether the document already equals the record. Because numbers shift when paragraphs come and
 * go, records have to be applied in the reverse order of their making.
 */
#include "source/model/ZqRTFUndoObject.h"

#include <algorithm>
#include <unordered_set>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

namespace {

// Marks of the selection and of dropped markers belong to the moment, not
// to the snapshot: a restored paragraph keeps its own.
const TParProp kTransientProps{paprIsSelected, paprCellIsSelected, paprHasDroppedMarker};

// Stored paragraphs belong to no block: a block may go while its records
// stay.
void Unbind(TParagraph* chain) {
  for (TParagraph* p = chain; p != nullptr; p = p->NextPar()) p->SetRTFData(nullptr, p->RTFProps());
}

// Restoring changes the document without recording it again: recording by
// the block and by attribute writes is off meanwhile.
class TRestoreScope {
public:
  // The block's flag is read before it is switched off, so a block that was not recording
  // beforehand is still not recording afterwards.
  TRestoreScope(TZqRTFDataCollectionBase* data, TZqRTFDataBlock* block)
      : FData(data), FBlock(block), FBlockUndo(block->ActivateUNDO()) {
    FBlock->SetActivateUNDO(false);
    FData->UndoDisable();
  }
  // Runs on an early return too, so a failed restore cannot leave the document without recording.
  ~TRestoreScope() {
    FData->UndoEnable();
    FBlock->SetActivateUNDO(FBlockUndo);
  }
  TRestoreScope(const TRestoreScope&) = delete;
  TRestoreScope& operator=(const TRestoreScope&) = delete;

private:
  TZqRTFDataCollectionBase* FData;
  TZqRTFDataBlock* FBlock;
  bool FBlockUndo;
};

// Pre-order below a paragraph, up to its last inner child.
TParagraph* NextBelow(const TParagraph* p, const TParagraph* last) {
  // Next goes on in document order past the end of the subtree; stopping at last keeps the walk
  // inside the paragraph.
  return p == last ? nullptr : p->Next();
}

// Marks that the layout and the painting keep on a paragraph: no part of
// its content.
const TParProp kLayoutProps{
    paprMustInit,       paprMustReformat,          paprIsSelected,
    paprCellIsSelected, paprHasDroppedMarker,      paprHasMarkedChar,
    paprHasGraphics,    paprHasHyphenation,        paprHasCharSpacing,
    paprDebugMarker,    paprNeedPreparePaintEvent, paprNeedSpellCheckBeforePaint,
    paprIsClippedCell};

bool SameTextObject(const TZqTextObj* a, const TZqTextObj* b) {
  // Two places without an object are equal; a place where only one side has an object is a
  // difference.
  if (a == nullptr || b == nullptr) return a == b;
  // An object that holds data of its own (a picture, an embedded object, a
  // box's text) cannot be compared here: it counts as changed.
  if (a->ObjRefRaw() != nullptr || b->ObjRefRaw() != nullptr)
    return a->ObjRefRaw() == b->ObjRefRaw();
  return a->ObjType() == b->ObjType() && a->Name() == b->Name() &&
         a->StyleName() == b->StyleName() && a->AGetZqSS(false) == b->AGetZqSS(false);
}

// The attributes a paragraph carries itself (what Assign copies of them).
bool SameOwnAttributes(const TParagraph& a, const TParagraph& b) {
  // Asked in both directions, so the answer does not depend on which paragraph comes first.
  if (!a.AIsEqual(&b) || !b.AIsEqual(&a) || !a.TabstopEqual(&b)) return false;
  // Parameters and templates are not compared here: they count as changed.
  return a._CustomParameters() == nullptr && b._CustomParameters() == nullptr &&
         a.TemplatePar() == nullptr && b.TemplatePar() == nullptr;
}

// The marks of a whole copy of a paragraph and its attributes.
bool SameAttributes(const TParagraph& a, const TParagraph& b) {
  return a.ParagraphType() == b.ParagraphType() &&
         (a.prop - kLayoutProps) == (b.prop - kLayoutProps) && a.BaseStyleNr() == b.BaseStyleNr() &&
         a.SectionID == b.SectionID && SameOwnAttributes(a, b);
}

// The characters, their attributes and their objects.
bool SameText(const TParagraph& a, const TParagraph& b) {
  // The paragraph's own mark: the attributes of its end, and of an empty
  // paragraph's text to come.
  if (a.CharCount != b.CharCount || a.LoadedCharAttr() != b.LoadedCharAttr()) return false;
  // CharAttr may be empty while there is text. If only one side has attributes, the first
  // character already counts as different, and the empty array is not indexed.
  const bool attrs = !a.CharAttr.empty() || !b.CharAttr.empty();
  for (int32_t i = 0; i < a.CharCount; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (a.CharItem[k] != b.CharItem[k]) return false;
    if (attrs && (a.CharAttr.empty() || b.CharAttr.empty() || a.CharAttr[k] != b.CharAttr[k])) {
      return false;
    }
    if (!SameTextObject(a.GetObjectRef(i), b.GetObjectRef(i))) return false;
  }
  return true;
}

bool SameTree(const TParagraph* a, const TParagraph* b, bool withText);

bool SameChain(const TParagraph* a, const TParagraph* b, bool withText) {
  for (; a != nullptr && b != nullptr; a = a->NextPar(), b = b->NextPar()) {
    if (!SameTree(a, b, withText)) return false;
  }
  // Both chains must end together: three paragraphs against two leave one over, which is a
  // difference even though the first two match.
  return a == nullptr && b == nullptr;
}

// Compares one paragraph and everything below it, but not its siblings; SameChain takes care of
// those and calls back here for each pair.
bool SameTree(const TParagraph* a, const TParagraph* b, bool withText) {
  return SameAttributes(*a, *b) && (!withText || SameText(*a, *b)) &&
         SameChain(a->ChildPar(), b->ChildPar(), withText);
}

}  // namespace

// True means that applying the record would bring back what is already there. Whatever cannot be
// compared, or no longer be found, counts as changed, so a doubtful case answers false.
bool TQuorvexUndoObject::MatchesPresent() const {
  TZqRTFDataCollectionBase* data = FDataCollection;
  if (data == nullptr) return false;
  TZqRTFDataBlock* block = data->FindItemID(FRTFDataBlockID);
  if (block == nullptr || block->RTFProps() != FRTFProps) return false;
  if (FTyp == zquReplaceCompleteText || FTyp == zquReplaceCompleteTextDontCopy) {
    return SameChain(FDataTree, block->_FFirstPar(), true);
  }
  TParagraph* par = block->ParagraphFind(FirstLevelNr, SecondLevelNr, ChildNr);
  if (par == nullptr) return false;
  // These marks are compared from the record's own fields, because several types store no copy of
  // the paragraph.
  const bool marks = par->ParagraphType() == FParType &&
                     (par->prop - kLayoutProps) == (FProp - kLayoutProps) &&
                     par->BaseStyleNr() == FStyleNr && par->SectionID == FSectionID;
  switch (FTyp) {
    case zquUpdatePROP:
    case zquUpdateBaseStyle:
    case zquStoreSectionID:
      return marks;
    case zquUpdateAttr:
      return marks && FParHolder != nullptr && SameOwnAttributes(*FParHolder, *par);
    case zquReplaceParText:
      return marks && FParHolder != nullptr && SameOwnAttributes(*FParHolder, *par) &&
             SameText(*FParHolder, *par);
    case zquReplaceParTotal:
      return marks && FParHolder != nullptr && SameTree(FParHolder, par, true);
    // The object is compared by its style string, the only part of it this type stores and
    // restores.
    case zquSetObjectData: {
      const TZqTextObj* obj = par->GetObjectRef(FCPPos);
      return obj != nullptr && obj->AGetZqSS(false) == FObjData;
    }
    default:
      // Paragraphs inserted, deleted or swapped: the tree changed.
      return false;
  }
}

// The block is remembered by its ID instead of a pointer, so Apply can notice that it has gone. A
// record made without a block has no collection, and both Apply and MatchesPresent then give up at
// once.
TQuorvexUndoObject::TQuorvexUndoObject(TZqRTFDataBlock* RTFData) {
  if (RTFData == nullptr) return;
  FDataCollection = RTFData->RTFData();
  if (FDataCollection != nullptr) FChangeCount = FDataCollection->ChangeCount();
  FRTFProps = RTFData->RTFProps();
  FRTFDataBlockID = RTFData->ID();
  FSource = FDataCollection;
}

// Frees what the record still owns. Content that Apply moved into the document was taken out
// through TakeHolder or TakeDataTree, which empty the field, so it is not freed twice.
TQuorvexUndoObject::~TQuorvexUndoObject() {
  TParagraph::FreeChain(TakeHolder());
  TParagraph::FreeChain(TakeDataTree());
}

TParagraph* TQuorvexUndoObject::TakeHolder() {
  TParagraph* holder = FParHolder;
  FParHolder = nullptr;
  return holder;
}

TParagraph* TQuorvexUndoObject::TakeDataTree() {
  TParagraph* tree = FDataTree;
  FDataTree = nullptr;
  return tree;
}

bool TQuorvexUndoObject::CanCombine(const TZqUndoObject* NewUndoObject) const {
  (void)NewUndoObject;
  return false;
}

// The pointer serves only for comparison in IsDestination, as the paragraph may be freed while the
// record lives on; the serial is stored with it for that reason.
void TQuorvexUndoObject::SetDestination(TParagraph* par) {
  FDestination = par;
  FDestinationID = TParagraph::IDPTR(par);
}

bool TQuorvexUndoObject::IsDestination(const TParagraph* par) const {
  // The serial guards against a new paragraph at a freed one's address.
  return par != nullptr && FDestination == par && FDestinationID == par->IDPTR();
}

// Without a paragraph the end becomes -1, which TypedUpTo refuses for any position.
void TQuorvexUndoObject::NoteTypedEnd(const TParagraph* par, int32_t pos) {
  TypedEnd = par != nullptr ? pos : -1;
  FTypedPar = par;
  FTypedParID = TParagraph::IDPTR(par);
}

// True only if typing would go on exactly where it stopped: after an end noted at 5, position 5 of
// the same paragraph matches, and 4 or 6 does not.
bool TQuorvexUndoObject::TypedUpTo(const TParagraph* par, int32_t pos) const {
  // The serial guards against a new paragraph at a freed one's address.
  return par != nullptr && TypedEnd >= 0 && TypedEnd == pos && FTypedPar == par &&
         FTypedParID == par->IDPTR();
}

// Types whose numbers must lead to a paragraph. The two whole-text types are absent since they
// address the block alone. For zquInsertPar the numbers name the anchor, so Apply leaves the
// search to ReinsertParagraph.
bool TQuorvexUndoObject::NeedsParagraph() const {
  switch (FTyp) {
    case zquStoreCursorPos:
    case zquReplaceParText:
    case zquReplaceParTotal:
    case zquUpdateAttr:
    case zquUpdatePROP:
    case zquUpdateBaseStyle:
    case zquDeletePar:
    case zquInsertPar:
    case zquSetObjectData:
    case zquSwapWithNext:
    case zquStoreSectionID:
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------------------ recording

bool TQuorvexUndoObject::RecordCursor() {
  // Fails when there is no cursor, when it stands in no paragraph, or when it stands in another
  // block than the one this record was made for.
  TZqRTFDataCursor* cursor = FDataCollection != nullptr ? FDataCollection->Cursor() : nullptr;
  TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  TZqRTFDataBlock* block = par != nullptr ? par->RTFDataBlock() : nullptr;
  if (block == nullptr || block->ID() != FRTFDataBlockID) return false;
  FTyp = zquStoreCursorPos;
  FOperation = undoCustomSkip;
  block->GetParagraphNr(par, FirstLevelNr, SecondLevelNr, ChildNr);
  FCPPos = cursor->active_posinpar;
  SetDestination(par);
  return true;
}

// Must run before the change, while the paragraph is still linked in its block, since both the
// copy and the numbers are read from there. The type names what applying will do: zquInsertPar is
// recorded ahead of a deletion, zquDeletePar for a paragraph that was inserted. On false the
// record may be half filled.
bool TQuorvexUndoObject::Record(TParagraph* par, TZqUndoType typ, int32_t posinpar) {
  TZqRTFDataBlock* block = par != nullptr ? par->RTFDataBlock() : nullptr;
  if (block == nullptr || block->ID() != FRTFDataBlockID) return false;
  if (typ == zquStoreCursorPos) return RecordCursor();
  if (typ == zquInsertPar && par->ParagraphType() == zqIsTableRow && par->ParentPar() != nullptr &&
      par->ParentPar()->ParagraphType() == zqIsTable && par->PrevPar() == nullptr &&
      par->NextPar() == nullptr) {
    // A table without its only row is no table: the table goes as a whole.
    par = par->ParentPar();
  }
  FTyp = typ;
  // Read after the step above, so that they belong to the table when a table stands in for its
  // row.
  FStyleNr = par->BaseStyleNr();
  FSectionID = par->SectionID;
  const bool outsideTables = par->ParentTable() == nullptr && !par->IsTable();
  switch (typ) {
    case zquReplaceParText: {
      FParHolder = new TParagraph(FRTFProps, nullptr);  // owned by the record
      FParHolder->Assign(par, true);
      TZqRTFDataCursor* cursor = FDataCollection->Cursor();
      // The -1 tells Restore that the cursor was elsewhere, so it has no position to bring back.
      FCPPos = cursor != nullptr && cursor->active_paragraph == par ? cursor->active_posinpar : -1;
      SetDestination(par);
      break;
    }
    case zquReplaceCompleteText:
      // The block keeps its paragraphs and the record gets a separate chain, unlike the next case.
      FDataTree = block->CopyChain(block->_FFirstPar());
      Unbind(FDataTree);
      break;
    case zquReplaceCompleteTextDontCopy: {
      // The block's own paragraphs move into the record.
      // They leave the document for good: nothing may keep pointing in.
      FDataTree = block->_FFirstPar();
      ZqParagraphsGoing(FDataTree, true);
      // From here on the record owns the chain and the block is empty. The paragraphs are moved,
      // not freed, so the reads from par further down remain valid.
      block->_SetFFirstPar(nullptr);
      Unbind(FDataTree);
      break;
    }
    case zquReplaceParTotal:
      // Has to see the document's own paragraphs, because the cursor's list points at them and not
      // at the copy made next.
      RecordClearedCells(par);
      [[fallthrough]];
    case zquInsertPar:
      FParHolder = block->CopySubtreeOf(par);
      Unbind(FParHolder);
      break;
    case zquUpdateAttr:
      // Without text: an attribute change leaves the characters alone, so only the paragraph's own
      // attributes are kept.
      FParHolder = new TParagraph(FRTFProps, nullptr);  // owned by the record
      FParHolder->Assign(par, false);
      break;
    // The marks, style number and section number stored for each type are enough here.
    case zquUpdatePROP:
    case zquUpdateBaseStyle:
    case zquStoreSectionID:
      break;
    case zquSetObjectData: {
      TZqTextObj* obj = par->GetObjectRef(posinpar);
      if (obj == nullptr) return false;
      // The style string is the whole snapshot of the object; the position is kept to find the
      // object again.
      FObjData = obj->AGetZqSS(false);
      FCPPos = posinpar;
      break;
    }
    // The place alone is enough: a paragraph to be deleted needs no content, and a second swap
    // undoes the first.
    case zquDeletePar:
    case zquSwapWithNext:
      break;
    default:
      return false;
  }
  // The transient marks are left out here and taken from the present paragraph on restoring: one
  // recorded while selected does not come back selected if it is unselected by then.
  FProp = par->prop - kTransientProps;
  FParType = par->ParagraphType();
  FMinWidth = par->MinWidth();
  FMaxWidth = par->MaxWidth();
  FIsWidth = par->IsWidth();
  if (typ == zquUpdateBaseStyle ||
      ((typ == zquUpdateAttr || typ == zquUpdatePROP) && outsideTables)) {
    SetDestination(par);
  }
  if (typ == zquStoreSectionID) FOperation = undoCustomSkip;
  // The paragraph will be gone when this record is applied, so the numbers of a neighbour that
  // stays are stored. For the third of three siblings that is the second; for an only child it is
  // the parent.
  if (typ == zquInsertPar) {
    // The place of the paragraph: behind its previous sibling, else first
    // child of its parent, else the start of the block.
    TParagraph* anchor = par->PrevPar();
    FAnchor = anchorAfter;
    if (anchor == nullptr) {
      anchor = par->ParentPar();
      FAnchor = anchor != nullptr ? anchorFirstChild : anchorBlockStart;
    }
    if (anchor != nullptr) block->GetParagraphNr(anchor, FirstLevelNr, SecondLevelNr, ChildNr);
  } else if (typ != zquReplaceCompleteText && typ != zquReplaceCompleteTextDontCopy) {
    block->GetParagraphNr(par, FirstLevelNr, SecondLevelNr, ChildNr);
  }
  return true;
}

// ------------------------------------------------------------------- applying

void TQuorvexUndoObject::Apply() {
  // The order is fixed: find the place, save the present state, then restore. Saving later would
  // record the restored state, and the opposite step would change nothing.
  TZqRTFDataCollectionBase* data = FDataCollection;
  if (data == nullptr) return;
  // Records made while an undo record is applied go to the redo list, and
  // while redoing to the undo list.
  struct TRedoTarget {
    TZqRTFDataCollectionBase* data;
    // Runs on every return below, so giving up early does not leave later records going to the
    // wrong list.
    ~TRedoTarget() { data->FInSaveForRedo = data->FInRedo; }
  } redoTarget{data};
  TZqRTFDataBlock* block = data->FindItemID(FRTFDataBlockID);
  if (block == nullptr || block->RTFProps() != FRTFProps) return;
  // With a shared stack another document may be the one redoing.
  data->FInSaveForRedo = !data->FInRedo && !(FOwner != nullptr && FOwner->WhileRedo());
  const bool withRedo = data->ActivateRedo;
  // Putting the cursor back does not change the document, so it does not count as a change.
  if (FTyp != zquStoreCursorPos) data->FInsertedSomething = true;
  TParagraph* par = nullptr;
  if (NeedsParagraph() && FTyp != zquInsertPar) {
    par = block->ParagraphFind(FirstLevelNr, SecondLevelNr, ChildNr);
    // The place no longer exists; the record does nothing, and no counterpart is saved.
    if (par == nullptr) return;
  }
  if (withRedo) RecordRedoBefore(par, block);
  TParagraph* inserted = nullptr;
  {
    // The scope ends before the deletion record for a reinserted paragraph is saved below, so
    // recording is on again by then.
    TRestoreScope scope(data, block);
    if (FTyp == zquInsertPar) {
      inserted = ReinsertParagraph(block);
      if (inserted == nullptr) return;
      par = inserted;
    } else {
      Restore(par, block);
      // Cleared because the callback at the end would otherwise receive a freed paragraph.
      if (FTyp == zquDeletePar) par = nullptr;  // freed with the restore
    }
  }
  if (withRedo && inserted != nullptr) {
    // The counterpart of a reinsertion is a deletion. It needs the numbers of the paragraph in its
    // new place, so it can be recorded only after the paragraph is linked.
    data->UndoBufferSaveTo(inserted, zquDeletePar, zqutRedo);
  }
  switch (FTyp) {
    case zquDeletePar:
    case zquInsertPar:
    case zquSwapWithNext:
      data->FUndoMustReformat = true;
      break;
    case zquStoreCursorPos:
      break;
    default:
      // Types that change content or attributes also have everything reformatted at once, while
      // those that add, remove or swap paragraphs only set the flag.
      data->FUndoMustReformat = true;
      data->ReformatAll(false);
      break;
  }
  // The paragraph is nil after a deletion and for a whole text, and FCPPos may be -1, so the
  // callback has to cope with both.
  if (data->FAfterApplyUndoObject) data->FAfterApplyUndoObject(data, par, FCPPos, this);
}

// Saves the counterpart of this record while the old state is still there. Most types pair with
// themselves; a deletion pairs with an insertion, which has to copy the paragraph before it is
// freed.
void TQuorvexUndoObject::RecordRedoBefore(TParagraph* par, TZqRTFDataBlock* block) {
  switch (FTyp) {
    case zquReplaceParText:
    case zquReplaceParTotal:
    case zquUpdateAttr:
    case zquUpdatePROP:
    case zquUpdateBaseStyle:
    case zquSwapWithNext:
    case zquStoreSectionID:
      FDataCollection->UndoBufferSaveTo(par, FTyp, zqutRedo);
      break;
    case zquSetObjectData:
      FDataCollection->UndoBufferSaveTo(par, FTyp, zqutRedo, FCPPos);
      break;
    case zquReplaceCompleteText:
    case zquReplaceCompleteTextDontCopy:
      if (block->_FFirstPar() != nullptr) {
        // The copying type is used even for zquReplaceCompleteTextDontCopy, since the block must
        // keep its paragraphs until Restore replaces them.
        FDataCollection->UndoBufferSaveTo(block->_FFirstPar(), zquReplaceCompleteText, zqutRedo);
      }
      break;
    case zquDeletePar:
      FDataCollection->UndoBufferSaveTo(par, zquInsertPar, zqutRedo);
      break;
    // A reinsertion gets its counterpart later in Apply; a cursor position gets none.
    default:
      break;
  }
}

// Keeps the number and the mark in step: a section number other than 0 goes with paprNewSection,
// and 0 goes without it.
void TQuorvexUndoObject::RestoreSection(TParagraph* par) const {
  par->SectionID = FSectionID;
  if (FSectionID != 0) {
    par->prop.Include(paprNewSection);
  } else {
    par->prop.Exclude(paprNewSection);
  }
}

// The holder's content is assigned first, and the fields stored apart from it go on top, so the
// record's own marks, widths and style number are the ones that remain.
void TQuorvexUndoObject::RestoreParagraph(TParagraph* par, bool withText, bool withChildren) {
  if (FParHolder != nullptr) par->Assign(FParHolder, withText);
  if (withChildren) {
    // Dropped even when the record holds no children: a paragraph that had none then must end up
    // with none.
    par->SetChildPar(nullptr);
    if (FParHolder != nullptr && FParHolder->ChildPar() != nullptr) {
      // The children are copied through the block, and the record keeps its own chain until it is
      // destroyed.
      TParagraph* children = par->RTFDataBlock()->CopyChain(FParHolder->ChildPar());
      par->SetChildPar(children);
    }
    par->SetParagraphType(FParType);
  }
  par->prop = FProp + (par->prop * kTransientProps);
  par->_SetMinMaxWidth(FMinWidth, FMaxWidth);
  par->SetIsWidth(FIsWidth);
  par->ASetBaseStyle(FStyleNr);
  // Set after the stored marks were written, which would otherwise overwrite it; the layout then
  // sets the paragraph up anew.
  par->prop.Include(paprMustInit);
}

void TQuorvexUndoObject::Restore(TParagraph* par, TZqRTFDataBlock* block) {
  TZqRTFDataCursor* cursor = FDataCollection->Cursor();
  switch (FTyp) {
    case zquStoreCursorPos:
      if (cursor != nullptr) {
        cursor->SetRTFData(block);
        cursor->active_paragraph = par;
        // The paragraph may be shorter now: a stored position of 12 in a paragraph of 8 characters
        // becomes 8.
        cursor->active_posinpar = std::clamp(FCPPos, 0, par->CharCount);
      }
      break;
    case zquReplaceParText:
      if (FParHolder != nullptr) par->Assign(FParHolder, true);
      par->ASetBaseStyle(FStyleNr);
      RestoreSection(par);
      if (cursor != nullptr && cursor->active_paragraph == par) {
        // A stored 12 with 8 characters left gives 8. For 0 or -1 the cursor stays where it is,
        // and the next line only keeps it inside the text.
        if (FCPPos > 0) cursor->active_posinpar = std::min(FCPPos, par->CharCount);
        cursor->active_posinpar = std::min(cursor->active_posinpar, par->CharCount);
      }
      break;
    case zquReplaceCompleteText:
    case zquReplaceCompleteTextDontCopy:
      // The stored chain itself goes into the block, not a copy, so the record is empty afterwards
      // and can restore only once.
      block->SetFirstPar(TakeDataTree());
      // A cursor in this block that is left without a paragraph gets a new place in the restored
      // text.
      if (cursor != nullptr && cursor->RTFData() == block && cursor->active_paragraph == nullptr) {
        cursor->EnterBlock(block);
      }
      break;
    case zquReplaceParTotal: {
      // The stored children replace the present ones.
      RestoreParagraph(par, true, true);
      RestoreSection(par);
      // Must follow RestoreParagraph, which replaces the children: the cursor has to be given the
      // new cells, not the old ones.
      RestoreClearedCells(par);
      break;
    }
    case zquUpdateAttr:
      RestoreParagraph(par, false, false);
      break;
    case zquUpdatePROP:
      par->prop = FProp + (par->prop * kTransientProps);
      break;
    case zquUpdateBaseStyle:
      par->ASetBaseStyle(FStyleNr);
      par->prop.Include(paprMustInit);
      break;
    case zquDeletePar:
      RemoveParagraph(par, block);
      break;
    case zquSetObjectData:
      if (TZqTextObj* obj = par->GetObjectRef(FCPPos)) obj->ASetZqSS(FObjData);
      par->prop.Include(paprMustInit);
      break;
    case zquSwapWithNext:
      // Swapping is its own reverse: the numbers lead to the paragraph now in front, and moving it
      // behind the next one restores the order.
      par->SwapWithNextPar();
      break;
    case zquStoreSectionID:
      RestoreSection(par);
      break;
    default:
      break;
  }
}

// Stores cleared cells as places in a walk over the subtree, since pointers would not fit the
// copies that a restore puts in. The walk counts every paragraph below par from 0: in a table of
// one row with two childless cells, the row is 0 and the cells are 1 and 2, so clearing the second
// cell stores 2.
void TQuorvexUndoObject::RecordClearedCells(TParagraph* par) {
  TZqRTFDataCursor* cursor = FDataCollection->Cursor();
  if (cursor == nullptr) return;
  const std::vector<TParagraph*>& cleared = cursor->ClearedParList();
  TParagraph* cutAtStart = cursor->CellCutAtStart();
  if (cleared.empty() && cutAtStart == nullptr) return;
  // A set: a cut over a large table clears many cells.
  const std::unordered_set<const TParagraph*> clearedSet(cleared.begin(), cleared.end());
  const TParagraph* last = par->LastInnerChild();
  int32_t place = 0;
  for (TParagraph* p = par->ChildPar(); p != nullptr; p = NextBelow(p, last), ++place) {
    if (clearedSet.count(p) != 0) {
      FClearedCells.push_back(place);
    }
    if (p == cutAtStart) FCellCutAtStart = place;
  }
  // The prints are taken only if a cell of this paragraph was involved; cells cleared elsewhere do
  // not concern this record.
  if (!FClearedCells.empty() || FCellCutAtStart >= 0) FCutPrints = cursor->CutPrints();
}

// Repeats the walk of RecordClearedCells over the restored children. Both walks must count alike,
// or the places would name other cells.
void TQuorvexUndoObject::RestoreClearedCells(TParagraph* par) const {
  TZqRTFDataCursor* cursor = FDataCollection->Cursor();
  if (cursor == nullptr || (FClearedCells.empty() && FCellCutAtStart < 0)) return;
  std::vector<TParagraph*> cells;
  TParagraph* cutAtStart = nullptr;
  const TParagraph* last = par->LastInnerChild();
  int32_t place = 0;
  for (TParagraph* p = par->ChildPar(); p != nullptr; p = NextBelow(p, last), ++place) {
    // The places were recorded in walking order, so they are sorted.
    if (std::binary_search(FClearedCells.begin(), FClearedCells.end(), place)) {
      cells.push_back(p);
    }
    if (place == FCellCutAtStart) cutAtStart = p;
  }
  cursor->NoteClearedCells(cells, cutAtStart, FCutPrints);
}

// The cursor is moved away before anything is freed, as it would otherwise point into freed
// paragraphs.
void TQuorvexUndoObject::RemoveParagraph(TParagraph* par, TZqRTFDataBlock* block) {
  TZqRTFDataCursor* cursor = FDataCollection->Cursor();
  if (cursor != nullptr &&
      (cursor->active_paragraph == par || par->Contains(cursor->active_paragraph))) {
    // The cursor goes to the end of the paragraph before, else to what
    // follows.
    TParagraph* target = par->prev();
    // Starting from the last inner child skips the whole subtree about to go; Next on par itself
    // could answer one of its own children.
    if (target == nullptr) target = par->LastInnerChild()->Next();
    cursor->active_paragraph = target;
    cursor->active_posinpar = target != nullptr ? target->CharCount : 0;
    // Nothing is left to stand in, so the cursor is tied to the block alone.
    if (target == nullptr) cursor->SetRTFData(block);
  }
  // Unlinked first, because FreeChain frees a whole chain and the siblings must stay.
  TParagraph::FreeChain(par->UnlinkParagraph());
}

// Links the stored paragraph itself back into the block and answers it. The holder is taken only
// once the anchor is found, so a failure leaves the record whole; after success it has nothing
// left to insert.
TParagraph* TQuorvexUndoObject::ReinsertParagraph(TZqRTFDataBlock* block) {
  if (FParHolder == nullptr) return nullptr;
  TParagraph* anchor = nullptr;
  if (FAnchor != anchorBlockStart) {
    anchor = block->ParagraphFind(FirstLevelNr, SecondLevelNr, ChildNr);
    if (anchor == nullptr) return nullptr;
  }
  TParagraph* copy = TakeHolder();
  // Reverses Unbind: the stored paragraph belonged to no block until now.
  copy->SetRTFData(block, block->RTFProps());
  // A row whose anchor is a table goes inside it as first child; linked behind the table it would
  // stand outside any table.
  if (FAnchor == anchorFirstChild || (anchor != nullptr && anchor->ParagraphType() == zqIsTable &&
                                      copy->ParagraphType() == zqIsTableRow)) {
    anchor->PrependChildren(copy);
  } else if (anchor != nullptr) {
    anchor->SetNextPar(copy);
  } else if (block->_FFirstPar() != nullptr) {
    // Without an anchor the paragraph goes to the front: before the present first one, or as the
    // only one in an empty block.
    block->_FFirstPar()->SetPrevPar(copy);
  } else {
    block->SetFirstPar(copy);
  }
  copy->ASetBaseStyle(FStyleNr);
  return copy;
}
