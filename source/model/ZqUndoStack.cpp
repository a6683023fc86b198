/*
 * Keeps changes as records in an undo and a redo list and plays the newest step back through event
 * handlers. The saving methods either extend the newest record or hand a new one to InternSave,
 * which stamps its level, trims old steps and drops redo records that a fresh change makes
 * obsolete. Neighbouring records with the same nonzero level form one step, while level 0 marks a
 * record that stands alone. Undo and redo raise the level first, so that whatever handlers record
 * meanwhile becomes one step in turn. Objects attached to records can be shared, and the stack
 * frees them once no record in either list refers to them.
 */
#include "source/model/ZqUndoStack.h"

#include <algorithm>
#include <typeinfo>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"

// ============================================================ TZqUndoObject

TZqUndoObject::~TZqUndoObject() = default;

UnicodeString TZqUndoObject::GetDescription() const {
  // Char input and deletion are named after what undoing them does.
  switch (FOperation) {
    case undoCheckpoint:
      return u"Checkpoint";
    case undoCharInput:
      return u"Deletion";
    case undoCharDelete:
      return u"Input";
    case undoReplaceString:
      return u"Text Change";
    case undoReplaceInteger:
    case undoReplaceStream:
      return u"Data Change";
    case undoCustomSkip:
      return u"Set Position";
    case undoCustom:
    case undoSnapshot:
      break;
  }
  return u"Change";
}

// Runs the record's own handler first, then the stack's handler for the kind of data, and last the
// general one. If current is null after a stage, the stages that follow are skipped. Checkpoints
// carry nothing to apply and leave at once.
void TZqUndoObject::Apply() {
  if (FOperation == undoCheckpoint) return;
  TZqUndoObject* current = this;
  if (FOnApply) FOnApply(FOwner, this, current);
  if (current != nullptr && FOwner != nullptr) {
    TZqUndoStack* stack = FOwner;
    switch (FOperation) {
      case undoReplaceString:
        if (stack->FOnUndoStringAction) {
          stack->FOnUndoStringAction(stack, FSource, current, ID, FText);
        }
        break;
      case undoReplaceInteger:
        if (stack->FOnUndoIntegerAction) {
          stack->FOnUndoIntegerAction(stack, FSource, current, ID, FValue);
        }
        break;
      case undoReplaceStream:
        if (FData != nullptr && stack->FOnUndoStreamAction) {
          // The stream may still stand at its end from being filled, so it is rewound for the
          // handler to read it whole.
          FData->Seek(0, soBeginning);
          stack->FOnUndoStreamAction(stack, FSource, current, ID, FData.get());
        }
        break;
      default:
        break;
    }
  }
  if (current != nullptr && FOwner != nullptr && FOwner->FOnApplyUndoAction) {
    FOwner->FOnApplyUndoAction(FOwner, FSource, current);
  }
}

// Both records must have the same operation, element, source and ID, and exactly the same class,
// so a derived record does not merge with a plain one. A pending undo break on the owner rules
// merging out.
bool TZqUndoObject::CanCombine(const TZqUndoObject* NewUndoObject) const {
  if (NewUndoObject == nullptr) return false;
  if (FOwner != nullptr && FOwner->FUndoBreak) return false;
  return NewUndoObject->FOperation == FOperation && NewUndoObject->FElement == FElement &&
         NewUndoObject->FSource == FSource && NewUndoObject->ID == ID &&
         typeid(*NewUndoObject) == typeid(*this);
}

void TZqUndoObject::SetStackObject(TObject* obj) {
  // Setting the same object again has to stop here, as going on could free the very object that is
  // being set.
  if (obj == FStackObject) return;
  if (FOwner == nullptr) {
    // Kept until the record is saved; the stack takes it on then.
    FPendingStackObject.reset(obj);
    FStackObject = obj;
    return;
  }
  TObject* previous = FStackObject;
  // The new pointer is in place before the old object is released. The old one is then freed only
  // if no other record still shares it.
  FStackObject = obj;
  if (previous != nullptr) FOwner->ReleaseStackObject(previous, this);
  FOwner->AdoptStackObject(this);
}

TMemoryStream* TZqUndoObject::Data() {
  if (FData == nullptr) FData = std::make_unique<TMemoryStream>();
  return FData.get();
}

// ============================================================= TZqUndoStack

TZqUndoStack::TZqUndoStack(TComponent* AOwner) : TComponent(AOwner) {}

TZqUndoStack::~TZqUndoStack() {
  // Clear ends with a call to Change, so the handler is removed first to keep it from being called
  // with a stack that is being destroyed.
  FOnChange = nullptr;
  Clear();
  FUndoLinks.clear();
}

void TZqUndoStack::Change() {
  if (FOnChange) FOnChange(this);
}

void TZqUndoStack::Loaded() {
  TComponent::Loaded();
  Change();
}

void TZqUndoStack::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // A link holds a bare pointer to its source, so it has to go when that component does.
  if (Operation == opRemove) DeleteUndoLink(AComponent);
}

bool TZqUndoStack::OwnsObject(const TObject* obj) const {
  return std::any_of(FOwnedObjects.begin(), FOwnedObjects.end(),
                     [obj](const std::unique_ptr<TObject>& o) { return o.get() == obj; });
}

bool TZqUndoStack::Referenced(const TObject* obj, const TZqUndoObject* except) const {
  for (const TRecordList* list : {&FUndoList, &FRedoList}) {
    for (const auto& r : *list) {
      if (r.get() != except && r->FStackObject == obj) return true;
    }
  }
  return false;
}

// Frees the object only when no record in either list, apart from the excepted one, still points
// to it. Objects the stack does not own are left alone.
void TZqUndoStack::ReleaseStackObject(TObject* obj, const TZqUndoObject* except) {
  if (obj == nullptr || Referenced(obj, except)) return;
  auto it = std::find_if(FOwnedObjects.begin(), FOwnedObjects.end(),
                         [obj](const std::unique_ptr<TObject>& o) { return o.get() == obj; });
  if (it != FOwnedObjects.end()) FOwnedObjects.erase(it);
}

// Makes sure that an object has exactly one owner. If the stack holds it already, the record's
// pending pointer must let go without deleting, or the object would be freed twice.
void TZqUndoStack::AdoptStackObject(TZqUndoObject* obj) {
  if (obj->FStackObject == nullptr || OwnsObject(obj->FStackObject)) {
    obj->FPendingStackObject.release();  // already the stack's
    return;
  }
  if (obj->FPendingStackObject.get() == obj->FStackObject) {
    FOwnedObjects.push_back(std::move(obj->FPendingStackObject));
  } else {
    FOwnedObjects.emplace_back(obj->FStackObject);
  }
}

// Every removal from the lists goes through here to keep the checkpoint count and the shared
// objects in step. The record is taken out of the list before its object is released, so
// Referenced no longer sees it and needs no exception.
void TZqUndoStack::FreeAt(TRecordList& list, size_t index) {
  std::unique_ptr<TZqUndoObject> obj = std::move(list[index]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  if (obj->FOperation == undoCheckpoint && FCheckCount > 0) --FCheckCount;
  TObject* shared = obj->FStackObject;
  obj->FStackObject = nullptr;
  obj->FOwner = nullptr;
  ReleaseStackObject(shared, nullptr);
}

// The list is chosen by the record's own FIsRedo mark, so Obj must still be alive. The search runs
// from the end, where records being applied usually sit, and throws if the record is not in that
// list.
void TZqUndoStack::DeleteRecord(TZqUndoObject* Obj) {
  if (Obj == nullptr) return;
  TRecordList& list = ListOf(Obj->FIsRedo);
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i].get() == Obj) {
      FreeAt(list, i);
      return;
    }
  }
  throw Exception(Obj->FIsRedo ? u"Error - Redostack" : u"Error - Undostack");
}

void TZqUndoStack::ClearRedo() {
  while (!FRedoList.empty()) FreeAt(FRedoList, FRedoList.size() - 1);
}

void TZqUndoStack::DropNewestStep(TObject* Source) {
  if (FUndoList.empty()) return;
  const int32_t level = FUndoList.back()->FLevel;
  bool dropped = false;
  for (size_t i = FUndoList.size(); i-- > 0;) {
    // The newest step ends where the level changes. Records of other sources inside it stay, and
    // at level 0 the step is just the one record.
    if (FUndoList[i]->FLevel != level) break;
    if (FUndoList[i]->FSource == Source) {
      FreeAt(FUndoList, i);
      dropped = true;
    }
    if (level == 0) break;
  }
  if (dropped) Change();
}

TZqUndoObject* TZqUndoStack::Newest(bool RedoStack) const {
  const TRecordList& list = RedoStack ? FRedoList : FUndoList;
  return list.empty() ? nullptr : list.back().get();
}

// Counts steps, not records. Levels 0, 0, 3, 3, 4 give four steps: one for each 0, one for the
// pair of 3s and one for the 4. A checkpoint at level 0 does not count.
int32_t TZqUndoStack::Count() const {
  int32_t steps = 0;
  int32_t previousLevel = -1;
  for (const auto& r : FUndoList) {
    const bool single = r->FLevel == 0 && r->FOperation != undoCheckpoint;
    if (single || (r->FLevel != previousLevel && r->FLevel != 0)) ++steps;
    previousLevel = r->FLevel;
  }
  return steps;
}

// ------------------------------------------------------------------ recording

bool TZqUndoStack::InternSave(bool RedoStack, std::unique_ptr<TZqUndoObject> Obj) {
  if (Obj == nullptr) return false;
  if (Obj->FOperation == undoCheckpoint) ++FCheckCount;
  Obj->FOwner = this;
  // A level is stamped on everything filed during undo or redo, and on undo records inside an open
  // level. Other records keep the level they came with.
  if (FWhileUndo || FWhileRedo || (FUseLevel && !RedoStack)) Obj->FLevel = FLevel;
  Obj->FIsRedo = RedoStack;
  TZqUndoObject* saved = Obj.get();
  if (RedoStack) {
    FRedoList.push_back(std::move(Obj));
  } else {
    // Trimming happens before the push and makes room for one more step, so the new record cannot
    // be the one removed.
    if (FMaxCount > 0) SetMaxCount(FMaxCount);
    // A fresh change makes the redo list obsolete. Records filed while redoing are no fresh
    // changes, and clearing here would destroy the steps still to be redone.
    if (!FWhileRedo && !FKeepRedo) ClearRedo();
    FUndoList.push_back(std::move(Obj));
    // A break separates only one record from its predecessor and is used up once that record is
    // stored.
    FUndoBreak = false;
  }
  AdoptStackObject(saved);
  Change();
  return true;
}

// When the newest record can combine, the new one is destroyed and the older stays as it is, since
// it already holds the earlier state. The result is false then, as it is for a null record.
bool TZqUndoStack::Save(bool RedoStack, std::unique_ptr<TZqUndoObject> NewUndoObject) {
  TZqUndoObject* last = Saved(RedoStack);
  if (last != nullptr && last->CanCombine(NewUndoObject.get())) return false;
  return InternSave(RedoStack, std::move(NewUndoObject));
}

// Files the record with the level it already has. It skips merging, trimming, clearing the redo
// list and the change event, so the caller has to take care of these where they matter.
void TZqUndoStack::SaveObjectDirectly(bool RedoStack, std::unique_ptr<TZqUndoObject> Obj) {
  if (Obj == nullptr) return;
  Obj->FOwner = this;
  Obj->FIsRedo = RedoStack;
  if (Obj->FOperation == undoCheckpoint) ++FCheckCount;
  TZqUndoObject* saved = Obj.get();
  ListOf(RedoStack).push_back(std::move(Obj));
  AdoptStackObject(saved);
}

TZqUndoObject* TZqUndoStack::Saved(bool RedoStack) const {
  // With a break pending there is nothing to merge with, which makes the next save start a new
  // record.
  if (FUndoBreak) return nullptr;
  if (RedoStack && !FRedoList.empty()) return FRedoList.back().get();
  return Newest(false);
}

namespace {
std::unique_ptr<TZqUndoObject> NewRecord(TZqUndoObjectBaseOperations op, TObject* Source,
                                         TObject* Element, bool Modified) {
  auto obj = std::make_unique<TZqUndoObject>();
  obj->FOperation = op;
  obj->FSource = Source;
  obj->FElement = Element;
  obj->FModified = Modified;
  return obj;
}

bool SameTarget(const TZqUndoObject* r, TZqUndoObjectBaseOperations op, const TObject* Source,
                const TObject* Element) {
  return r != nullptr && r->FOperation == op && r->FSource == Source && r->FElement == Element;
}
}  // namespace

void TZqUndoStack::SaveTextInput(bool RedoStack, TObject* Source, TObject* Element, int32_t Pos,
                                 char16_t Key, bool Modified) {
  if (Locked(Source)) return;
  TZqUndoObject* last = Saved(RedoStack);
  if (SameTarget(last, undoCharInput, Source, Element) &&
      last->FPos + static_cast<int32_t>(last->FText.size()) == Pos) {
    last->FText.push_back(Key);
    return;
  }
  auto obj = NewRecord(undoCharInput, Source, Element, Modified);
  obj->FPos = Pos;
  obj->FText = UnicodeString(1, Key);
  InternSave(RedoStack, std::move(obj));
}

void TZqUndoStack::SaveTextDelete(bool RedoStack, TObject* Source, TObject* Element, int32_t Pos,
                                  int32_t Count, bool Modified) {
  if (Locked(Source)) return;
  TZqUndoObject* last = Saved(RedoStack);
  // Only the range is kept, not the text. A record at 4 with length 2 is extended by a call at
  // position 6, and any other position starts a new record.
  if (SameTarget(last, undoCharDelete, Source, Element) && last->FPos + last->FLen == Pos) {
    last->FLen += Count;
    return;
  }
  auto obj = NewRecord(undoCharDelete, Source, Element, Modified);
  obj->FPos = Pos;
  obj->FLen = Count;
  InternSave(RedoStack, std::move(obj));
}

void TZqUndoStack::SaveString(bool RedoStack, TObject* Source, TObject* Element,
                              const UnicodeString& Value, int32_t ID, int32_t Pos, int32_t Len,
                              bool Modified) {
  if (Locked(Source)) return;
  TZqUndoObject* last = Saved(RedoStack);
  // A merged call widens the range but drops its Value, so the record keeps the text of the first
  // call. A length of 0 always files a new record.
  if (Len != 0 && SameTarget(last, undoReplaceString, Source, Element) && last->ID == ID &&
      last->FPos + last->FLen == Pos) {
    last->FLen += Len;
    return;
  }
  auto obj = NewRecord(undoReplaceString, Source, Element, Modified);
  obj->ID = ID;
  obj->FPos = Pos;
  obj->FLen = Len;
  obj->FText = Value;
  InternSave(RedoStack, std::move(obj));
}

// An ID of 0 opts out of merging, so each such call files its own record.
void TZqUndoStack::SaveInt(bool RedoStack, TObject* Source, TObject* Element, int32_t Value,
                           int32_t ID, bool Modified) {
  if (Locked(Source)) return;
  TZqUndoObject* last = Saved(RedoStack);
  // A run of changes of one value keeps the value from before the first.
  if (ID != 0 && SameTarget(last, undoReplaceInteger, Source, Element) && last->ID == ID) return;
  auto obj = NewRecord(undoReplaceInteger, Source, Element, Modified);
  obj->ID = ID;
  obj->FValue = Value;
  InternSave(RedoStack, std::move(obj));
}

// Returns the stream inside the stored record, which the caller may go on filling, for instance
// after passing no Stream. The record keeps ownership. Null means that saving is locked or that a
// matching record already holds the earlier data.
TMemoryStream* TZqUndoStack::SaveStream(bool RedoStack, TObject* Source, TObject* Element,
                                        TStream* Stream, int32_t ID, bool Modified) {
  if (Locked(Source)) return nullptr;
  TZqUndoObject* last = Saved(RedoStack);
  if (ID != 0 && SameTarget(last, undoReplaceStream, Source, Element) && last->ID == ID) {
    return nullptr;
  }
  auto obj = NewRecord(undoReplaceStream, Source, Element, Modified);
  obj->ID = ID;
  TMemoryStream* data = obj->Data();
  if (Stream != nullptr) data->LoadFromStream(*Stream);
  TZqUndoObject* record = obj.get();
  InternSave(RedoStack, std::move(obj));
  return record->Data();
}

void TZqUndoStack::SaveSnapShot(bool RedoStack, TObject* Source) {
  if (Locked(Source)) return;
  // The handlers are copied before the first one runs, because a handler may add or delete links
  // and so change the list being walked.
  std::vector<TZqUndoActionEvent> handlers;
  for (const auto& link : FUndoLinks) {
    if (link->FSource == Source && link->FOnTakeSnapshot) handlers.push_back(link->FOnTakeSnapshot);
  }
  if (FOnTakeSnapshot) handlers.push_back(FOnTakeSnapshot);
  for (const TZqUndoActionEvent& handler : handlers) {
    auto obj = std::make_unique<TZqUndoObject>();
    obj->FOperation = undoSnapshot;
    obj->FSource = Source;
    TZqUndoObject* offered = obj.get();
    try {
      handler(this, Source, offered);
    } catch (...) {
      continue;  // the record is discarded with the failure
    }
    // A handler that clears the record declines it; one that hands back
    // another record gives up the offered one.
    if (offered == obj.get()) Save(RedoStack, std::move(obj));
  }
}

// Returns the zero-based number of the new checkpoint, read before InternSave raises the count.
int32_t TZqUndoStack::SaveCheckpoint(const UnicodeString& Title) {
  const int32_t index = FCheckCount;
  auto obj = std::make_unique<TZqUndoObject>();
  obj->FOperation = undoCheckpoint;
  // IDs start at 1, which lets UndoToCheckpoint use 0 for "not found". Unlike the number, an ID
  // does not shift when older checkpoints are removed.
  obj->ID = ++FCheckIDs;
  obj->FText = Title;
  InternSave(false, std::move(obj));
  return index;
}

// ----------------------------------------------------------- levels, breaks

void TZqUndoStack::StartUndoLevel() {
  // Only the outermost call opens a new level, so nested calls join the step already begun. Each
  // call needs its EndUndoLevel before grouping stops.
  if (FLevelsDepth++ == 0) {
    ++FLevel;
    Change();
  }
  FUseLevel = true;
}

bool TZqUndoStack::EndUndoLevel() {
  // A surplus call does not take the depth below zero. The result tells whether an outer level is
  // still open.
  if (FLevelsDepth > 0) --FLevelsDepth;
  if (FLevelsDepth == 0) {
    FUseLevel = false;
    Change();
  }
  return FLevelsDepth > 0;
}

// ---------------------------------------------------------------- applying

void TZqUndoStack::CallBeforeApply(TZqUndoObject* obj) {
  if (obj->FSource == nullptr) return;
  if (FBeforeApply) FBeforeApply(this, obj->FSource);
  for (const auto& link : FUndoLinks) {
    if (link->FSource != obj->FSource) continue;
    if (link->FBeforeApply) link->FBeforeApply(this, obj->FSource);
    // The mark makes FinishApply notify each link once per run, however many of its records were
    // applied.
    link->FApplied = true;
  }
}

void TZqUndoStack::FinishApply() {
  // The loop goes by index because a handler that adds a link may make the vector reallocate,
  // which would invalidate an iterator.
  for (size_t i = 0; i < FUndoLinks.size(); ++i) {
    TZqUndoManagerLink* link = FUndoLinks[i].get();
    if (!link->FApplied) continue;
    // The mark is cleared before the handlers run, so an undo started from one of them does not
    // find it still set.
    link->FApplied = false;
    if (link->FAfterApply) link->FAfterApply(this, link->FSource);
    if (FAfterApply) FAfterApply(this, link->FSource);
  }
  Change();
}

void TZqUndoStack::ApplyNewestStep(bool RedoStack, bool applyCheckpoints) {
  TRecordList& list = ListOf(RedoStack);
  if (list.empty()) return;
  const int32_t level = list.back()->FLevel;
  while (!list.empty() && list.back()->FLevel == level) {
    TZqUndoObject* obj = list.back().get();
    // With applyCheckpoints off, a checkpoint is removed without counting as the step. If the
    // newest records at level 0 are an edit and then a checkpoint, one undo discards the
    // checkpoint and goes on to apply the edit.
    const bool applied = applyCheckpoints || obj->FOperation != undoCheckpoint;
    if (applied) {
      CallBeforeApply(obj);
      obj->Apply();
    }
    // Applying may have filed records into this list; the record goes by
    // identity.
    DeleteRecord(obj);
    if (level == 0 && applied) break;
  }
}

// Wraps every outermost undo or redo. The level is raised so that records filed by handlers are
// grouped apart from earlier ones, and FinishApply runs whether or not the body throws.
void TZqUndoStack::Applying(bool redo, bool resetLinks, const std::function<void()>& body) {
  if (resetLinks) {
    for (const auto& link : FUndoLinks) link->FApplied = false;
  }
  ++FLevel;
  bool& flag = redo ? FWhileRedo : FWhileUndo;
  // Records made while applying share the new level; the redo list keeps
  // its level use as it is.
  if (!redo) FUseLevel = false;
  flag = true;
  try {
    body();
  } catch (...) {
    // The flag drops before FinishApply, so anything saved by an after-apply handler counts as an
    // ordinary change.
    flag = false;
    FinishApply();
    throw;
  }
  flag = false;
  FinishApply();
}

bool TZqUndoStack::Undo() {
  // A call made while an undo runs joins it: no new level and no separate FinishApply. Checkpoints
  // count as steps here, which UndoToCheckpoint relies on.
  if (FWhileUndo) {
    ApplyNewestStep(false, true);
    return !FUndoList.empty();
  }
  if (FUndoList.empty()) return false;
  Applying(false, true, [this] { ApplyNewestStep(false, false); });
  return !FUndoList.empty();
}

bool TZqUndoStack::Redo() {
  if (FRedoList.empty()) return false;
  // A redo started within another one keeps the marks on the links, so that sources touched
  // earlier still get their after-apply call.
  Applying(true, !FWhileRedo, [this] { ApplyNewestStep(true, true); });
  return !FRedoList.empty();
}

bool TZqUndoStack::UndoSource(TObject* Source) {
  if (FWhileUndo) return !FUndoList.empty();
  Applying(false, true, [this, Source] {
    for (size_t i = FUndoList.size(); i-- > 0;) {
      // Handlers may have shortened the list since the last round, so the index is checked again
      // before use. Records of other sources stay, even when they share a level with those undone.
      if (i >= FUndoList.size() || FUndoList[i]->FSource != Source) continue;
      TZqUndoObject* obj = FUndoList[i].get();
      if (obj->FOperation != undoCheckpoint) {
        CallBeforeApply(obj);
        obj->Apply();
      }
      DeleteRecord(obj);
    }
  });
  return !FUndoList.empty();
}

bool TZqUndoStack::UndoToCheckpoint(int32_t CheckpointNr) {
  int32_t checkID = 0;
  int32_t nr = 0;
  for (const auto& r : FUndoList) {
    if (r->FOperation != undoCheckpoint) continue;
    if (nr++ == CheckpointNr) {
      checkID = r->ID;
      break;
    }
  }
  // ID 0 means that there is no checkpoint with this number, and nothing is undone.
  if (checkID == 0) return !FUndoList.empty();
  auto holdsCheckpoint = [this, checkID] {
    return std::any_of(FUndoList.begin(), FUndoList.end(), [checkID](const auto& r) {
      return r->FOperation == undoCheckpoint && r->ID == checkID;
    });
  };
  // The nested undos apply whole steps, checkpoints included.
  Applying(false, true, [&] {
    while (!FUndoList.empty() && holdsCheckpoint()) Undo();
  });
  return !FUndoList.empty();
}

bool TZqUndoStack::CanUndo() const {
  return std::any_of(FUndoList.begin(), FUndoList.end(),
                     [](const auto& r) { return r->FOperation != undoCheckpoint; });
}

// Checkpoints and position records are passed over, so the answer is the newest record of another
// kind, or null if there is none.
TZqUndoObject* TZqUndoStack::LastUndoObj() const {
  for (auto it = FUndoList.rbegin(); it != FUndoList.rend(); ++it) {
    if ((*it)->FOperation != undoCheckpoint && (*it)->FOperation != undoCustomSkip) {
      return it->get();
    }
  }
  return nullptr;
}

void TZqUndoStack::GetCheckpoints(TStrings* List) const {
  if (List == nullptr) return;
  List->Clear();
  // Titles are listed from oldest to newest, so an entry's index is the number that
  // UndoToCheckpoint expects.
  for (const auto& r : FUndoList) {
    if (r->FOperation == undoCheckpoint) List->Add(r->FText);
  }
}

void TZqUndoStack::EnumStackObjects(
    TObject* Source, bool UndoObjects, bool RedoObjects,
    const std::function<void(TZqUndoStack*, TZqUndoObject*)>& EnumCallback) {
  if (!EnumCallback) return;
  for (bool redo : {false, true}) {
    if (redo ? !RedoObjects : !UndoObjects) continue;
    // The pointers are gathered first so that the callback can file new records without disturbing
    // the walk. It must not delete records that are still to be visited.
    std::vector<TZqUndoObject*> records;
    for (const auto& r : ListOf(redo)) {
      if (r->FSource == Source) records.push_back(r.get());
    }
    for (TZqUndoObject* r : records) EnumCallback(this, r);
  }
}

// ------------------------------------------------------------ locks, links

void TZqUndoStack::LockSaving(TObject* Source, bool TakeSnapShot) {
  // The snapshot has to come before the lock, because SaveSnapShot does nothing for a locked
  // source.
  if (TakeSnapShot) SaveSnapShot(false, Source);
  if (Source != nullptr) {
    FLockList.push_back(Source);
  } else {
    ++FLockCount;
  }
}

void TZqUndoStack::UnlockSaving(TObject* Source) {
  if (Source == nullptr) {
    if (FLockCount > 0) --FLockCount;
    return;
  }
  // Locks on one source add up as repeated entries and each unlock removes just one, so calls must
  // be paired.
  auto it = std::find(FLockList.begin(), FLockList.end(), Source);
  if (it != FLockList.end()) FLockList.erase(it);
}

bool TZqUndoStack::Locked(const TObject* Source) const {
  if (FLockCount >= 1) return true;
  return Source != nullptr &&
         std::find(FLockList.begin(), FLockList.end(), Source) != FLockList.end();
}

// A source has at most one link, and an earlier one is replaced along with its handlers. The stack
// owns the returned link, so the pointer is good only until the link is deleted or added anew.
TZqUndoManagerLink* TZqUndoStack::AddUndoLink(TObject* Source) {
  DeleteUndoLink(Source);
  FUndoLinks.push_back(std::make_unique<TZqUndoManagerLink>());
  FUndoLinks.back()->FSource = Source;
  return FUndoLinks.back().get();
}

void TZqUndoStack::DeleteUndoLink(TObject* Source) {
  std::erase_if(FUndoLinks, [Source](const auto& link) { return link->FSource == Source; });
}

void TZqUndoStack::SetMaxCount(int32_t value) {
  FMaxCount = value;
  // A limit of 0 or less means unlimited; it is stored, but nothing is trimmed.
  if (FUndoList.empty() || value <= 0) return;
  // A deficit of 0 still trims, to leave room for the record about to be added. With a limit of 3
  // and three records at level 0, one goes and the deficit becomes 1, which ends the loop.
  int32_t deficit = value - Count();
  int32_t previousLevel = -1;
  while (deficit <= 0 && !FUndoList.empty()) {
    const TZqUndoObject* oldest = FUndoList.front().get();
    const bool step = oldest->FOperation != undoCheckpoint &&
                      (oldest->FLevel == 0 || oldest->FLevel != previousLevel);
    // The level must be read before FreeAt destroys the record.
    previousLevel = oldest->FLevel;
    FreeAt(FUndoList, 0);
    if (step) ++deficit;
  }
}

void TZqUndoStack::Clear() {
  for (TRecordList* list : {&FUndoList, &FRedoList}) {
    while (!list->empty()) {
      try {
        FreeAt(*list, list->size() - 1);
      } catch (...) {
        // A record that fails to go is dropped all the same.
      }
    }
  }
  FOwnedObjects.clear();
  FLockList.clear();
  FLockCount = 0;
  FCheckCount = 0;
  FUseLevel = false;
  FCheckIDs = 0;
  // Restarts at 1 because level 0 is reserved for records that do not belong to a group.
  FLevel = 1;
  Change();
}

void TZqUndoStack::ClearSource(TObject* Source) {
  for (TRecordList* list : {&FUndoList, &FRedoList}) {
    // Walking backwards keeps the remaining indices valid while FreeAt erases entries.
    for (size_t i = list->size(); i-- > 0;) {
      if ((*list)[i]->FSource == Source) FreeAt(*list, i);
    }
  }
  std::erase_if(FOwnedObjects, [this](const std::unique_ptr<TObject>& o) {
    return !Referenced(o.get(), nullptr);
  });
  // Removes every lock entry of the source at once, however often it was locked. The global lock
  // count is not touched.
  std::erase(FLockList, Source);
  FUseLevel = false;
  Change();
}
