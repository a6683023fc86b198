/*
 * Makes page layout changes and added header or footer blocks undoable. Each save function opens
 * an undo level, stores the cursor and then files one record in the undo list. Applying a record
 * changes the document and, with redo on, files a counterpart in the opposite list, so the same
 * code serves both undo and redo. Records name their section or block by ID and look it up again
 * when applied, because it may have gone or been replaced in the meantime.
 */
#include "source/model/ZqRTFLayoutUndo.h"

#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFUndoObject.h"

TZqLayoutUndoObject::TZqLayoutUndoObject(TZqRTFDataCollectionBase* Data,
                                         const TZqRTFSectionProps* Section)
    : FDataCollection(Data) {
  FSource = Data;
  if (Data != nullptr) FChangeCount = Data->ChangeCount();
  FOperation = undoCustom;
  if (Section == nullptr) return;
  FDefaultLayout = Section->IsDefaultLayout();
  FSectionID = Section->SectionID();
  // The values are copied, so later changes to the section do not reach the record.
  FLayout = Section->Layout();
  FSelect = Section->select();
}

bool TZqLayoutUndoObject::CanCombine(const TZqUndoObject* NewUndoObject) const {
  (void)NewUndoObject;
  return false;
}

// The default layout is decided by its flag alone; the section ID is not consulted for it. A null
// result makes Apply do nothing and MatchesPresent answer false.
TZqRTFSectionProps* TZqLayoutUndoObject::Target() const {
  if (FDataCollection == nullptr) return nullptr;
  if (FDefaultLayout) return &FDataCollection->Header();
  // Looked up, not made: GetSectionProps would bring a section that went
  // back as a new, empty one.
  for (int32_t i = 0; i < FDataCollection->SectionPropertyCount(); ++i) {
    TZqRTFSectionProps* section = FDataCollection->GetSectionProperty(i);
    if (section != nullptr && section->SectionID() == FSectionID) return section;
  }
  return nullptr;
}

// Compares just what Apply would write, so a changed tab distance still counts as a match.
// Ownership counts too: equal margins do not match if the section owned them then and does not
// now.
bool TZqLayoutUndoObject::MatchesPresent() const {
  const TZqRTFSectionProps* target = Target();
  if (target == nullptr) return false;
  const TZqLayout& l = target->Layout();
  for (TZqRTFSectionPropsSelectItem group : {zqsec_PageSize, zqsec_Margins}) {
    if (FSelect.Contains(group) != target->select().Contains(group)) return false;
  }
  return l.paperw == FLayout.paperw && l.paperh == FLayout.paperh &&
         l.landscape == FLayout.landscape && l.margl == FLayout.margl && l.margr == FLayout.margr &&
         l.margt == FLayout.margt && l.margb == FLayout.margb &&
         l.marg_header == FLayout.marg_header && l.marg_footer == FLayout.marg_footer;
}

void TZqLayoutUndoObject::Apply() {
  TZqRTFDataCollectionBase* data = FDataCollection;
  TZqRTFSectionProps* target = Target();
  if (data == nullptr || target == nullptr) return;
  if (data->ActivateRedo && FOwner != nullptr) {
    // Undoing files the values it replaces for redo, redoing files them for
    // undo again.
    const bool toRedo = !data->InRedo() && !FOwner->WhileRedo();
    // Has to run before the values are written, because the new record reads them from the target
    // as it stands.
    FOwner->Save(toRedo, std::make_unique<TZqLayoutUndoObject>(data, target));
  }
  data->SetInsertedSomething(true);
  // Only what the page dialog writes goes back: the page and the margins,
  // and whether the section owns them. Values changed since by other means
  // (title page, mirrored margins, tab distance) stay.
  TZqRTFSectionProps stored;
  stored._Layout = target->Layout();
  TZqLayout& l = stored._Layout;
  l.paperw = FLayout.paperw;
  l.paperh = FLayout.paperh;
  l.landscape = FLayout.landscape;
  l.margl = FLayout.margl;
  l.margr = FLayout.margr;
  l.margt = FLayout.margt;
  l.margb = FLayout.margb;
  l.marg_header = FLayout.marg_header;
  l.marg_footer = FLayout.marg_footer;
  // Starts from the present flags so that groups other than page size and margins keep theirs.
  // Excluding matters as much as including: a section that had no margins of its own when recorded
  // gives them up again.
  TZqRTFSectionPropsSelect select = target->select();
  for (TZqRTFSectionPropsSelectItem group : {zqsec_PageSize, zqsec_Margins}) {
    if (FSelect.Contains(group)) {
      select.Include(group);
    } else {
      select.Exclude(group);
    }
  }
  target->Setselect(select);
  // One change of the layout, which lays the document out anew.
  target->CopyLayoutData(&stored);
  data->SetUndoMustReformat(true);
}

void ZqUndoSaveLayout(TZqRTFDataCollectionBase& Data, const TZqRTFSectionProps& Section) {
  // While undo or redo runs, Apply files the counterpart itself, and a record from here would be
  // one too many. These returns stand before StartUndolevel, so no level is left open.
  if (Data.UndoLocked() || Data.InUndo() || Data.InRedo()) return;
  TZqUndoStack* stack = Data.UndoStack();
  if (stack->Locked(&Data)) return;
  Data.StartUndolevel();
  // The cursor's record comes first, as in every step; it also ends the
  // redo history.
  Data.UndoBufferSaveTo(Data.Cursor()->active_paragraph, zquStoreCursorPos, zqutMargin);
  // Section must still hold its old values here, so callers record first and change afterwards.
  // The false picks the undo list.
  stack->Save(false, std::make_unique<TZqLayoutUndoObject>(&Data, &Section));
  Data.EndUndolevel();
}

TZqPageTextUndoObject::TZqPageTextUndoObject(TZqRTFDataCollectionBase* Data,
                                             const TZqRTFDataBlock* Block, bool Added)
    : FDataCollection(Data), FAdded(Added) {
  FSource = Data;
  if (Data != nullptr) FChangeCount = Data->ChangeCount();
  FOperation = undoCustom;
  if (Block == nullptr) return;
  FBlockID = Block->ID();
  FKind = Block->Kind();
  FRange = Block->Range();
  FSectionID = Block->UsedForSectionID();
  FName = Block->Name();
}

bool TZqPageTextUndoObject::CanCombine(const TZqUndoObject* NewUndoObject) const {
  (void)NewUndoObject;
  return false;
}

// An added block is taken out; a removed one is made again from the kind, range, name and section
// kept in the record. Its text is not part of this record.
void TZqPageTextUndoObject::Apply() {
  TZqRTFDataCollectionBase* data = FDataCollection;
  if (data == nullptr) return;
  // Undoing gives true, so the counterpart goes to the redo list; redoing gives false and files it
  // for undo.
  const bool toRedo = !data->InRedo() && (FOwner == nullptr || !FOwner->WhileRedo());
  const bool keepCounterpart = data->ActivateRedo && FOwner != nullptr;
  if (FAdded) {
    TZqRTFDataBlock* block = data->FindItemID(FBlockID);
    if (block == nullptr || block->Kind() == zqIsBody) return;
    if (keepCounterpart) {
      // Saved while the block still exists, since the record copies its ID, kind and name.
      FOwner->Save(toRedo, std::make_unique<TZqPageTextUndoObject>(data, block, false));
    }
    // The cursor leaves the block before it is deleted; otherwise it would stay in paragraphs that
    // are gone.
    if (data->Cursor()->RTFData() == block) data->SelectBody();
    data->DeleteRTFData(block);
  } else {
    TZqRTFDataBlock* block = data->Get(FKind, FRange, FName, FSectionID);
    // The steps typed into the block before it went find it again.
    if (FOwner != nullptr && block != nullptr && block->ID() != FBlockID) {
      // Both lists may hold steps typed into the old block. If that was 7 and the new one is 9,
      // each record of this document naming 7 is moved to 9. Records of other types fail the cast
      // and are passed over.
      for (bool redo : {false, true}) {
        const int32_t count = redo ? FOwner->RedoCount() : FOwner->UndoCount();
        for (int32_t i = 0; i < count; ++i) {
          auto* record = dynamic_cast<TQuorvexUndoObject*>(redo ? FOwner->RedoItem(i)
                                                                : FOwner->UndoItem(i));
          if (record != nullptr && record->DataCollection() == data &&
              record->RTFDataBlockID() == FBlockID) {
            record->MoveToBlock(block->ID());
          }
        }
      }
    }
    if (keepCounterpart) {
      // Filed after the block is made, because the counterpart has to carry the new ID to find it
      // later.
      FOwner->Save(toRedo, std::make_unique<TZqPageTextUndoObject>(data, block, true));
    }
  }
  data->SetInsertedSomething(true);
  data->SetUndoMustReformat(true);
}

// Unlike ZqUndoSaveLayout, this runs after the change: the block must already exist for its ID to
// be recorded.
void ZqUndoSaveAddedBlock(TZqRTFDataCollectionBase& Data, const TZqRTFDataBlock& Block) {
  if (Data.UndoLocked() || Data.InUndo() || Data.InRedo()) return;
  TZqUndoStack* stack = Data.UndoStack();
  if (stack->Locked(&Data)) return;
  Data.StartUndolevel();
  Data.UndoBufferSaveTo(Data.Cursor()->active_paragraph, zquStoreCursorPos, zqutAny);
  stack->Save(false, std::make_unique<TZqPageTextUndoObject>(&Data, &Block, true));
  Data.EndUndolevel();
}
