// Inside the editor: undo steps for edits that the editor makes itself.
#pragma once

#include "source/editor/ZqCTRMemo.h"

// One undo step for the edits that the typing handler makes itself (the
// objects of an automatic hyperlink, punctuation moved out of one), so that
// undo takes them back whole and the records of the typed text around them
// stay valid.
class TZqEditUndoStep {
public:
  // Records only when the editor's undo is on.
  explicit TZqEditUndoStep(TZqCustomRtfEdit* Editor);
  ~TZqEditUndoStep();
  TZqEditUndoStep(const TZqEditUndoStep&) = delete;
  TZqEditUndoStep& operator=(const TZqEditUndoStep&) = delete;
  // A snapshot of a paragraph about to change in a way the paragraph does
  // not record itself.
  void Snapshot(TParagraph* Par, int32_t PosInPar);

private:
  TZqRTFDataCollectionBase* FData = nullptr;
  TZqRTFDataBlock* FBlock = nullptr;
  bool FSavedUndo = false;
};

// One undo level in which every change of a paragraph's attributes records
// itself through the document's attribute-undo link; nothing when Undo is
// off.
class TZqAttrUndoLevel {
public:
  TZqAttrUndoLevel(TZqRTFDataCollectionBase* Data, TZqRTFProps* Props, bool Undo);
  ~TZqAttrUndoLevel();
  TZqAttrUndoLevel(const TZqAttrUndoLevel&) = delete;
  TZqAttrUndoLevel& operator=(const TZqAttrUndoLevel&) = delete;

private:
  TZqRTFDataCollectionBase* FData = nullptr;
  TZqRTFProps* FProps = nullptr;
};
