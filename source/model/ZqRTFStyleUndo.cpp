/*
 * Undoes and redoes the adding of one style to the style sheet. A record is in one of two states,
 * told apart by FTaken: empty, the style is in the collection and is found by its number; filled,
 * the record owns the style. Apply moves the style across and saves a record in the opposite
 * state, so undo and redo alternate through the same code. ZqUndoSaveAddedStyle makes the first
 * record, while the command runs.
 */
#include "source/model/ZqRTFStyleUndo.h"

#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {
TZqRTFStyleCollection* ParStylesOf(TZqRTFDataCollectionBase* data) {
  TZqRTFProps* props = data != nullptr ? data->RTFProps() : nullptr;
  return props != nullptr ? props->ParStyles() : nullptr;
}
}  // namespace

TZqStyleUndoObject::TZqStyleUndoObject(TZqRTFDataCollectionBase* Data,
                                       const TZqRTFStyleElement& Added)
    : FDataCollection(Data), FStyleID(Added.StyleID()) {
  FSource = Data;
  if (Data != nullptr) FChangeCount = Data->ChangeCount();
  FOperation = undoCustom;
}

TZqStyleUndoObject::TZqStyleUndoObject(TZqRTFDataCollectionBase* Data,
                                       std::unique_ptr<TZqRTFStyleElement> Taken, int32_t Index,
                                       bool WasDefault)
    : FDataCollection(Data), FTaken(std::move(Taken)), FIndex(Index), FWasDefault(WasDefault) {
  FSource = Data;
  if (Data != nullptr) FChangeCount = Data->ChangeCount();
  FOperation = undoCustom;
  if (FTaken != nullptr) FStyleID = FTaken->StyleID();
}

TZqStyleUndoObject::~TZqStyleUndoObject() = default;

bool TZqStyleUndoObject::CanCombine(const TZqUndoObject* NewUndoObject) const {
  (void)NewUndoObject;
  return false;
}

void TZqStyleUndoObject::Apply() {
  TZqRTFDataCollectionBase* data = FDataCollection;
  TZqRTFStyleCollection* styles = ParStylesOf(data);
  if (styles == nullptr) return;
  // An undo gives true, so the counterpart goes to the redo list. A redo gives false, also when
  // another document on the shared stack is the one redoing and InRedo is false here.
  const bool toRedo = !data->InRedo() && (FOwner == nullptr || !FOwner->WhileRedo());
  const bool keepCounterpart = data->ActivateRedo && FOwner != nullptr;
  if (FTaken == nullptr) {
    // The style the command added goes; the text that used it goes back
    // with the records of the same step.
    TZqRTFStyleElement* element = styles->GetStyle(FStyleID);
    if (element == nullptr) return;
    // Asked while the collection still holds the style; PutBack needs the answer to make it the
    // default again.
    const bool wasDefault = element->IsDefault();
    int32_t index = 0;
    std::unique_ptr<TZqRTFStyleElement> taken = styles->TakeOut(element, index);
    if (taken == nullptr) return;
    if (keepCounterpart) {
      FOwner->Save(toRedo, std::make_unique<TZqStyleUndoObject>(data, std::move(taken), index,
                                                                wasDefault));
    }
  } else {
    // A style of that number made since keeps its place.
    if (styles->GetStyle(FStyleID) != nullptr) return;
    // The move empties FTaken, so this record is spent; its counterpart needs only the number of
    // the style.
    TZqRTFStyleElement* element = styles->PutBack(std::move(FTaken), FIndex, FWasDefault);
    if (element == nullptr) return;
    if (keepCounterpart) {
      FOwner->Save(toRedo, std::make_unique<TZqStyleUndoObject>(data, *element));
    }
  }
  data->SetInsertedSomething(true);
  data->SetUndoMustReformat(true);
  // The style lists show the style sheet as it is now.
  if (TZqRTFProps* props = data->RTFProps()) props->BroadcastToEngines(zqnStyleAdded);
}

void ZqUndoSaveAddedStyle(TZqRTFDataCollectionBase& Data, const TZqRTFStyleElement& Style) {
  // While a record is applied, Apply saves the counterpart itself; a second record from here would
  // double it.
  if (!Data.CursorRecordsUndo() || Data.InUndo() || Data.InRedo()) return;
  Data.UndoStack()->Save(false, std::make_unique<TZqStyleUndoObject>(&Data, Style));
}
