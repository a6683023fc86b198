// The undo side of the document: recording snapshots, undo and redo, the
// three locks and the own or shared undo stack.
#include <memory>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFUndoObject.h"

namespace {

// Paragraph paths are cached per block; undo replaces paragraphs under them.
void ResetPositionCaches(TZqRTFDataCollectionBase& data) {
  for (int32_t i = 0; i < data.Count(); ++i) {
    TZqRTFDataBlock* block = data.GetItem(i);
    block->old_parposcache = false;
    block->TreeChanged();
  }
}

bool RecordsParagraph(TZqUndoType typ) {
  switch (typ) {
    case zquReplaceParText:
    case zquReplaceParTotal:
    case zquUpdateAttr:
    case zquUpdatePROP:
    case zquUpdateBaseStyle:
    case zquDeletePar:
    case zquInsertPar:
      return true;
    default:
      return false;
  }
}

// The change count that applying the newest step of a list gives back:
// the count when the step's first record of the document was filed (-1:
// the step has no record of the document that changes its content).
int64_t NewestStepChangeCount(const TZqUndoStack& stack, bool redo, const TObject* data) {
  const int32_t count = redo ? stack.RedoCount() : stack.UndoCount();
  if (count == 0) return -1;
  auto item = [&](int32_t i) { return redo ? stack.RedoItem(i) : stack.UndoItem(i); };
  const int32_t level = item(count - 1)->FLevel;
  int64_t first = -1;
  bool content = false;
  for (int32_t i = count - 1; i >= 0; --i) {
    const TZqUndoObject* obj = item(i);
    if (obj->FLevel != level) break;
    if (obj->FSource == data && obj->FChangeCount >= 0) {
      first = obj->FChangeCount;
      const auto* own = dynamic_cast<const TQuorvexUndoObject*>(obj);
      if (obj->FOperation != undoCheckpoint &&
          (own == nullptr || own->Typ() != zquStoreCursorPos)) {
        content = true;
      }
    }
    if (level == 0) break;
  }
  return content ? first : -1;
}

}  // namespace

TZqUndoStack* TZqRTFDataCollectionBase::UndoStack() {
  if (FGlobalUndoStack != nullptr) {
    FLocalUndoStack.reset();
    return FGlobalUndoStack;
  }
  if (FLocalUndoStack == nullptr) {
    FLocalUndoStack = std::make_unique<TZqUndoStack>();
    TZqUndoManagerLink* link = FLocalUndoStack->AddUndoLink(this);
    link->FOnTakeSnapshot = [](TZqUndoStack*, TObject*, TZqUndoObject*& UndoObj) {
      UndoObj = nullptr;  // a document keeps no general snapshots
    };
    link->FBeforeApply = [this](TObject*, TObject*) {
      FUndoMustReformat = false;
      // The selection would point at paragraphs that change.
      FCursor->block_s_par = nullptr;
      FCursor->block_e_par = nullptr;
      FCursor->parblock_count = 0;
    };
    link->FAfterApply = [this](TObject*, TObject*) {
      if (FUndoMustReformat) {
        FUndoMustReformat = false;
        BroadcastToEngines(zqnReformat);
      }
      UndoChange();
    };
  }
  return FLocalUndoStack.get();
}

void TZqRTFDataCollectionBase::SetGlobalUndoStack(TZqUndoStack* stack) {
  if (FGlobalUndoStack == stack) return;
  if (FGlobalUndoStack != nullptr) FGlobalUndoStack->ClearSource(this);
  FGlobalUndoStack = stack;
  if (stack != nullptr) FLocalUndoStack.reset();
}

void TZqRTFDataCollectionBase::UndoFreeRecords() {
  if (FLocalUndoStack != nullptr) {
    FLocalUndoStack->FOnChange = nullptr;
    FLocalUndoStack.reset();
  }
  // A shared stack outlives the document: its records of this document go.
  if (FGlobalUndoStack != nullptr) {
    FGlobalUndoStack->ClearSource(this);
    FGlobalUndoStack->DeleteUndoLink(this);
    FGlobalUndoStack = nullptr;
  }
}

bool TZqRTFDataCollectionBase::UndoStackLocked() {
  if (FGlobalUndoStack != nullptr) return FGlobalUndoStack->Locked(this);
  return FLocalUndoStack != nullptr && FLocalUndoStack->Locked(this);
}

void TZqRTFDataCollectionBase::UndoBufferSaveTo(TZqTextStyle* aStyle, TZqUndoType typ,
                                                TZqUndoKind kind, int32_t posinpar,
                                                bool saveInRedoBuffer) {
  TZqUndoStack* stack = UndoStack();
  // A shared stack may be applying a record of this document while another
  // document undoes: that is no new change either.
  if (!FInUNDO && !FInRedo && !stack->WhileUndo() && !stack->WhileRedo()) {
    // A new change ends the redo history, even when it is not recorded; in
    // a command step, once the step turns out to change anything.
    if (FLastWasUNDO || stack->CanRedo()) stack->NewUndoBreak();
    if (!stack->KeepRedo()) stack->ClearRedo();
    FLastWasUNDO = false;
    FInSaveForRedo = false;
  }
  const bool toRedo = FInSaveForRedo || saveInRedoBuffer;
  if (typ == zquStoreCursorPos) {
    // A bulk change (an undo stream) or a switched-off recording keeps the
    // cursor out too: a cursor step filed inside a stream would be the
    // newest step and take the first undo alone, before the snapshot.
    if (!toRedo && (FUndoLocked || UndoStackLocked())) return;
    TParagraph* cursorPar = FCursor->active_paragraph;
    if (cursorPar == nullptr || cursorPar->RTFDataBlock() == nullptr) return;
    auto* newest = dynamic_cast<TQuorvexUndoObject*>(toRedo ? stack->RecentRedoAction()
                                                            : stack->RecentAction());
    if (newest != nullptr && newest->IsDestination(cursorPar) && newest->CPPos() != 0) return;
    auto record = std::make_unique<TQuorvexUndoObject>(cursorPar->RTFDataBlock());
    if (!record->RecordCursor()) return;
    record->SetKind(kind);
    stack->Save(toRedo, std::move(record));
    return;
  }
  auto* par = dynamic_cast<TParagraph*>(aStyle);
  if (typ == zquUpdateTextStyleAttr || typ == zquUndefined || par == nullptr ||
      par->RTFDataBlock() == nullptr || par->RTFDataBlock()->RTFData() != this) {
    return;
  }
  if (FUndoLocked || UndoStackLocked()) return;
  if (!toRedo && RecordsParagraph(typ)) {
    // The newest snapshot of the paragraph stands for this change only
    // within the same step (no break since, the same open level): a record
    // of an earlier step holds the text before that step.
    auto* newest = dynamic_cast<TQuorvexUndoObject*>(stack->Saved(false));
    if (newest != nullptr && newest->Typ() == typ && newest->IsDestination(par) &&
        newest->FLevel == (stack->InGroup() ? stack->Level() : 0)) {
      return;
    }
  }
  auto record = std::make_unique<TQuorvexUndoObject>(par->RTFDataBlock());
  if (!record->Record(par, typ, posinpar)) return;
  record->SetKind(kind);
  stack->Save(toRedo, std::move(record));
  // A record outside every step is a step of its own: the change it
  // announces moves the count now.
  if (!toRedo && FUndoLevel == 0 && !FInUNDO && !FInRedo && !stack->InGroup()) NoteChange();
}

bool TZqRTFDataCollectionBase::Undo() {
  TZqUndoStack* stack = UndoStack();
  if (stack->Locked(this)) return false;
  ResetPositionCaches(*this);
  FInUNDO = true;
  FInsertedSomething = false;
  const int64_t countBefore = FChangeCount;
  if (FUndoLevel > 0) FStepApplied = true;
  bool result = false;
  try {
    if (ActivateRedo && stack->CanUndo()) {
      stack->NewUndoBreak();
      UndoBufferSaveTo(FCursor->active_paragraph, zquStoreCursorPos, zqutRedo, -1, true);
    }
    const int64_t restored = NewestStepChangeCount(*stack, false, this);
    result = stack->Undo();
    if (restored >= 0) FChangeCount = restored;
    if (FUndoMustReformat) {
      FUndoMustReformat = false;
      BroadcastToEngines(zqnReformat);
      result = true;
    }
  } catch (...) {
    FInUNDO = false;
    FInSaveForRedo = false;
    ResetPositionCaches(*this);
    throw;
  }
  FInUNDO = false;
  FInSaveForRedo = false;
  ResetPositionCaches(*this);
  FLastWasUNDO = true;
  if (FChangeCount != countBefore) ChangeCountRestored();
  return result;
}

bool TZqRTFDataCollectionBase::Redo() {
  TZqUndoStack* stack = UndoStack();
  if (stack->Locked(this)) return false;
  FInRedo = true;
  FInsertedSomething = false;
  const int64_t countBefore = FChangeCount;
  if (FUndoLevel > 0) FStepApplied = true;
  bool result = false;
  try {
    // Steps that only move the cursor are passed over. A step of another
    // document in a shared stack counts as a change too.
    bool cursorOnly = false;
    do {
      const TZqUndoObject* top = stack->RecentRedoAction();
      cursorOnly = top != nullptr && top->FOperation == undoCustomSkip;
      const int64_t restored = NewestStepChangeCount(*stack, true, this);
      const size_t before = static_cast<size_t>(stack->RedoCount());
      result = stack->Redo();
      if (restored >= 0 && static_cast<size_t>(stack->RedoCount()) < before) {
        FChangeCount = restored;
      }
    } while (result && cursorOnly && !FInsertedSomething);
  } catch (...) {
    FInRedo = false;
    FInSaveForRedo = false;
    throw;
  }
  FInRedo = false;
  FInSaveForRedo = false;
  if (FUndoMustReformat) {
    FUndoMustReformat = false;
    BroadcastToEngines(zqnReformat);
  }
  FLastWasUNDO = true;
  if (FChangeCount != countBefore) ChangeCountRestored();
  UndoChange();
  return result;
}

bool TZqRTFDataCollectionBase::CanUndo() { return UndoStack()->CanUndo(); }
bool TZqRTFDataCollectionBase::CanRedo() { return UndoStack()->CanRedo(); }

void TZqRTFDataCollectionBase::UndoDisable() {
  ++FUndoLockCount;
  FUndoLocked = true;
}

void TZqRTFDataCollectionBase::UndoEnable() {
  // An unmatched call must not switch recording off for good: the count
  // stops at 0.
  if (FUndoLockCount <= 0) {
    FUndoLockCount = 0;
    return;
  }
  if (--FUndoLockCount == 0) FUndoLocked = false;
}

void TZqRTFDataCollectionBase::UndoLock(bool Mode) {
  if (Mode) {
    ++FUndoCompleteLock;
    UndoDisable();
  } else {
    if (FUndoCompleteLock > 0) --FUndoCompleteLock;
    UndoEnable();
  }
}

namespace {
// The paragraph whose block a whole-text snapshot covers.
TParagraph* CursorBlockPar(TZqRTFDataCollectionBase& data) {
  TZqRTFDataCursor* cursor = data.Cursor();
  if (cursor->active_paragraph != nullptr) return cursor->active_paragraph;
  TZqRTFDataBlock* block = cursor->RTFData() != nullptr ? cursor->RTFData() : data.Body();
  return block != nullptr ? block->_FFirstPar() : nullptr;
}
}  // namespace

void TZqRTFDataCollectionBase::UndoStreamStart(TZqUndoKind Kind) {
  if (UndoStack()->Locked(this)) return;
  FUndoIgnoreLastStreamTime = true;
  try {
    UndoBufferSaveTo(CursorBlockPar(*this), zquReplaceCompleteText, Kind);
  } catch (...) {
    // The bulk change goes ahead without its snapshot.
  }
  FUndoIgnoreLastStreamTime = false;
  FUndoLocked = true;
}

void TZqRTFDataCollectionBase::UndoStreamEnd() {
  // A disable that was open before the bulk change stays in force.
  FUndoLocked = FUndoLockCount > 0;
  UndoChange();
}

void TZqRTFDataCollectionBase::UndoStoreComplete() {
  if (FUndoLocked || UndoStack()->Locked(this)) return;
  UndoStack()->NewUndoBreak();
  UndoBufferSaveTo(CursorBlockPar(*this), zquReplaceCompleteText, zqutAny);
}

void TZqRTFDataCollectionBase::UndoBufferSaveCurrentTable(TZqUndoKind Kind) {
  TParagraph* par = FCursor->active_paragraph;
  TParagraph* table = par != nullptr ? par->ParentTable() : nullptr;
  if (table == nullptr) return;
  while (table->ParentPar() != nullptr && table->ParentPar()->ParentTable() != nullptr) {
    table = table->ParentPar()->ParentTable();
  }
  StartUndolevel();
  UndoBufferSaveTo(par, zquStoreCursorPos, Kind);
  UndoBufferSaveTo(table, zquReplaceParTotal, Kind);
  EndUndolevel();
}

void TZqRTFDataCollectionBase::NewUndolevel() {
  if (FUndoLocked || UndoStack()->Locked(this)) return;
  // The level of the command step counts as the top: a break asked for
  // by the command still parts it from the step before.
  if (FUndoLevel <= (FCommandSteps > 0 ? 1 : 0)) {
    UndoStack()->NewUndoBreak();
  } else {
    UndoStack()->NewUndoBreakTopLevel();
  }
}

void TZqRTFDataCollectionBase::AlwaysNewUndolevel() {
  if (FUndoLocked || UndoStack()->Locked(this)) return;
  UndoStack()->NewUndoBreak();
  if (auto* newest = dynamic_cast<TQuorvexUndoObject*>(UndoStack()->RecentAction())) {
    newest->ForgetDestination();
  }
}

void TZqRTFDataCollectionBase::StartUndolevel() {
  // The count follows every call so that each end matches its start.
  if (FUndoLevel++ == 0) {
    FStepChangeCount = FChangeCount;
    FStepReported = false;
    FStepApplied = false;
    FStepStackLevel = -1;
  }
  if (FUndoLocked || UndoStack()->Locked(this)) return;
  UndoStack()->StartUndoLevel();
  if (FUndoLevel == 1) FStepStackLevel = UndoStack()->Level();
}

bool TZqRTFDataCollectionBase::EndUndolevel() {
  bool nested = false;
  if (!FUndoLocked && !UndoStack()->Locked(this)) nested = UndoStack()->EndUndoLevel();
  if (--FUndoLevel <= 0) {
    FUndoLevel = 0;
    CloseStep();
    UndoChange();
  }
  return nested;
}

void TZqRTFDataCollectionBase::BeginCommandStep() {
  if (FCommandSteps++ > 0) return;  // joins the step open
  // A level opened before the command (by a caller of its own) stays the
  // outermost one; the command's records belong to it.
  const bool outermost = FUndoLevel == 0;
  StartUndolevel();
  if (outermost) {
    FStepJudged = true;
    UndoStack()->SetKeepRedo(true);
  }
}

void TZqRTFDataCollectionBase::EndCommandStep() {
  if (FCommandSteps <= 0) return;
  if (--FCommandSteps > 0) return;
  EndUndolevel();
}

void TZqRTFDataCollectionBase::CloseStep() {
  const bool reported = FStepReported;
  const bool judged = FStepJudged;
  const bool applied = FStepApplied;
  FStepApplied = false;
  const int32_t level = FStepStackLevel;
  FStepReported = false;
  FStepJudged = false;
  FStepStackLevel = -1;
  TZqUndoStack* stack = FLocalUndoStack != nullptr ? FLocalUndoStack.get() : FGlobalUndoStack;
  // The redo history ends with a step that changed the text, not before.
  const bool keptRedo = stack != nullptr && stack->KeepRedo();
  if (keptRedo) stack->SetKeepRedo(false);
  auto endRedo = [&] {
    if (keptRedo && !FInUNDO && !FInRedo) stack->ClearRedo();
  };
  if (FChangeCount != FStepChangeCount) {  // the model moved it already
    if (!applied) endRedo();
    return;
  }
  // The records the step filed: the newest level of the undo list, when it
  // is the step's.
  bool recorded = false;
  bool differs = false;
  if (stack != nullptr && level > 0) {
    for (int32_t i = stack->UndoCount() - 1; i >= 0 && !differs; --i) {
      const TZqUndoObject* obj = stack->UndoItem(i);
      if (obj->FLevel != level) break;
      if (obj->FSource != this || obj->FOperation == undoCheckpoint) continue;
      const auto* own = dynamic_cast<const TQuorvexUndoObject*>(obj);
      if (own != nullptr && own->Typ() == zquStoreCursorPos) continue;
      recorded = true;
      differs = !obj->MatchesPresent();
    }
  }
  // A command step that records undo is judged by its records: they hold
  // what it changed. Without recording, the editor's word is all there is.
  // A level a caller opened by itself may close before its change is made,
  // so its records count as the change.
  const bool changed = judged ? (StepRecords() ? differs : reported) : (recorded || reported);
  if (changed) {
    endRedo();
    NoteChange();
  } else if (stack != nullptr && level > 0 && stack->UndoCount() > 0 &&
             stack->UndoItem(stack->UndoCount() - 1)->FLevel == level) {
    // Nothing changed: the step is no step, neither for undo nor for redo.
    stack->DropNewestStep(this);
  }
}

bool TZqRTFDataCollectionBase::StepRecords() {
  TZqUndoStack* stack = FLocalUndoStack != nullptr ? FLocalUndoStack.get() : FGlobalUndoStack;
  if (FUndoLocked || stack == nullptr || stack->Locked(this)) return false;
  // An editor that records no undo leaves its changes unrecorded.
  IZqRTFEngine* engine = FCursor->RTFEngine();
  return engine == nullptr || engine->EditOptions().Contains(zqActivateUndo);
}

void TZqRTFDataCollectionBase::NoteChange() {
  FChangeCount = ++FLastChangeCount;
  if (IZqRTFEngine* engine = FCursor->RTFEngine()) engine->BroadcastMsg(zqnContentChanged, nullptr);
}

void TZqRTFDataCollectionBase::ReportChange() {
  // Only a command step waits for its end (its records decide where it
  // records undo); a caller's own level is no command of the user and
  // hears of its change at once.
  if (FCommandSteps > 0) {
    FStepReported = true;
  } else {
    NoteChange();
  }
}

void TZqRTFDataCollectionBase::SetModified(bool value) {
  if (value) {
    NoteChange();
  } else {
    FSavedChangeCount = FChangeCount;
  }
}

void TZqRTFDataCollectionBase::ChangeCountRestored() {
  if (IZqRTFEngine* engine = FCursor->RTFEngine()) engine->BroadcastMsg(zqnContentChanged, nullptr);
}

bool TZqRTFDataCollectionBase::CursorRecordsUndo() {
  IZqRTFEngine* engine = FCursor->RTFEngine();
  return engine != nullptr && engine->EditOptions().Contains(zqActivateUndo) && !FUndoLocked &&
         !UndoStack()->Locked(this);
}

TZqUndoStep::TZqUndoStep(TZqRTFDataCollectionBase* Data, TZqUndoKind Kind)
    : FData(Data), FKind(Kind), FOpen(Data != nullptr && Data->CursorRecordsUndo()) {
  if (!FOpen) return;
  // Its own level: neither the step before nor the one after joins it.
  FData->StartUndolevel();
  FData->UndoBufferSaveTo(nullptr, zquStoreCursorPos, Kind);
}

TZqUndoStep::~TZqUndoStep() {
  if (FOpen) FData->EndUndolevel();
}

void TZqUndoStep::Keep(TParagraph* Par, TZqUndoType Typ) {
  if (FOpen && Par != nullptr) FData->UndoBufferSaveTo(Par, Typ, FKind);
}

void TZqRTFDataCollectionBase::UndoChange() {
  if (FUndoLocked) return;
  TZqUndoStack* stack = FLocalUndoStack != nullptr ? FLocalUndoStack.get() : FGlobalUndoStack;
  if (FOnUndoChange) FOnUndoChange(this, stack);
  if (IZqRTFEngine* engine = FCursor->RTFEngine()) engine->BroadcastMsg(zqnUndoChanged, nullptr);
}

void TZqRTFDataCollectionBase::UndoClear() {
  if (FUndoCompleteLock > 0) return;
  if (FGlobalUndoStack != nullptr) {
    if (!FGlobalUndoStack->Locked(this)) FGlobalUndoStack->ClearSource(this);
  } else if (FLocalUndoStack != nullptr && !FLocalUndoStack->Locked(nullptr)) {
    FLocalUndoStack->Clear();
  }
  UndoChange();
}

TZqUndoKind TZqRTFDataCollectionBase::UndoKind() {
  TZqUndoObject* last = UndoStack()->LastUndoObj();
  if (last == nullptr) return zqutNone;
  if (auto* record = dynamic_cast<TQuorvexUndoObject*>(last)) return record->Kind();
  return zqutAny;
}
