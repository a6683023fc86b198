// The undo record of a paragraph style that a command added to the style
// sheet (a footnote's "footnote" style, made on the first footnote). A
// paragraph record cannot carry it, and without it the style would stay in
// the style sheet after the command's step was taken back.
#pragma once

#include <cstdint>
#include <memory>

#include "source/model/ZqUndoStack.h"

class TZqRTFDataCollectionBase;
class TZqRTFStyleElement;

class TZqStyleUndoObject : public TZqUndoObject {
public:
  // A style added (Added): applied, the record takes the style of that
  // number out of the style sheet and keeps it for redo. A style taken out
  // (Taken, owned by the record): applied, it goes back at its place.
  TZqStyleUndoObject(TZqRTFDataCollectionBase* Data, const TZqRTFStyleElement& Added);
  TZqStyleUndoObject(TZqRTFDataCollectionBase* Data, std::unique_ptr<TZqRTFStyleElement> Taken,
                     int32_t Index, bool WasDefault);
  ~TZqStyleUndoObject() override;

  void Apply() override;
  bool CanCombine(const TZqUndoObject* NewUndoObject) const override;

private:
  TZqRTFDataCollectionBase* FDataCollection = nullptr;
  int32_t FStyleID = 0;
  std::unique_ptr<TZqRTFStyleElement> FTaken;
  int32_t FIndex = 0;
  bool FWasDefault = false;
};

// Records that Style was just added to the style sheet of Data, in the
// undo step the command has open. Nothing when the cursor's editor records
// no undo.
void ZqUndoSaveAddedStyle(TZqRTFDataCollectionBase& Data, const TZqRTFStyleElement& Style);
