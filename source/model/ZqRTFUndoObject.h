// The undo record of a document: a snapshot of the smallest part of the
// document that a change touches, taken before the change. Records find
// their paragraph again by its path in its block and their block by its id,
// never by pointer, so they stay valid while paragraphs are replaced and
// harmless once the block is gone. Stored paragraphs are bound to no block.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/types.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "source/model/ZqRTEUndoTypes.h"
#include "source/model/ZqUndoStack.h"

class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqRTFProps;

class TQuorvexUndoObject : public TZqUndoObject {
public:
  // A record for a block of a document (nil: a record of no document).
  explicit TQuorvexUndoObject(TZqRTFDataBlock* RTFData);
  ~TQuorvexUndoObject() override;

  // Takes the snapshot of one type for a paragraph of the record's block;
  // false when there is nothing to store (a text object missing at
  // posinpar, an unknown type).
  bool Record(TParagraph* par, TZqUndoType typ, int32_t posinpar);
  // The cursor's paragraph and position.
  bool RecordCursor();

  void Apply() override;
  bool CanCombine(const TZqUndoObject* NewUndoObject) const override;
  // Compares the stored paragraph (its text, attributes, marks, objects
  // and, where stored, its children) with the one at the record's place.
  bool MatchesPresent() const override;

  TZqUndoType Typ() const { return FTyp; }
  TZqUndoKind Kind() const { return FAKind; }
  // Only the first kind other than zqutNone sticks.
  void SetKind(TZqUndoKind kind) {
    if (FAKind == zqutNone) FAKind = kind;
  }
  // Whether the record was made for this paragraph (duplicate test).
  bool IsDestination(const TParagraph* par) const;
  void ForgetDestination() {
    FDestination = nullptr;
    FDestinationID = 0;
  }
  int32_t CPPos() const { return FCPPos; }
  int32_t RTFDataBlockID() const { return FRTFDataBlockID; }
  // A block taken out and put back (a header or footer) is a new block:
  // the records of the one that went follow it there.
  void MoveToBlock(int32_t BlockID) { FRTFDataBlockID = BlockID; }
  TZqRTFDataCollectionBase* DataCollection() const { return FDataCollection; }

  int32_t TopOffset = 0;
  int32_t FirstLevelNr = 0;
  int32_t SecondLevelNr = 0;
  int32_t ChildNr = 0;
  // The newest record of a step of keys typed: where the last of them left
  // the cursor (-1: none). A key typed there goes on in the record's step,
  // so one undo takes the run of keys back (with the selection the first
  // key typed over).
  int32_t TypedEnd = -1;
  void NoteTypedEnd(const TParagraph* par, int32_t pos);
  bool TypedUpTo(const TParagraph* par, int32_t pos) const;

private:
  // Where a re-inserted paragraph goes.
  enum TAnchor : uint8_t { anchorAfter, anchorFirstChild, anchorBlockStart };

  bool NeedsParagraph() const;
  void SetDestination(TParagraph* par);
  // Records the state that undoing this record replaces, for redo.
  void RecordRedoBefore(TParagraph* par, TZqRTFDataBlock* block);
  void Restore(TParagraph* par, TZqRTFDataBlock* block);
  // The cells under par that the cursor notes as emptied by a deletion,
  // by their place below par, and the same cells noted again once the
  // stored children have replaced the present ones.
  void RecordClearedCells(TParagraph* par);
  void RestoreClearedCells(TParagraph* par) const;
  void RestoreParagraph(TParagraph* par, bool withText, bool withChildren);
  void RestoreSection(TParagraph* par) const;
  // Puts the stored paragraph back; answers it (nil when its place is gone).
  TParagraph* ReinsertParagraph(TZqRTFDataBlock* block);
  void RemoveParagraph(TParagraph* par, TZqRTFDataBlock* block);
  TParagraph* TakeHolder();
  TParagraph* TakeDataTree();

  TZqRTFDataCollectionBase* FDataCollection = nullptr;
  TZqRTFProps* FRTFProps = nullptr;
  // The stored paragraph (with its subtree for types 4 and 10).
  TParagraph* FParHolder = nullptr;
  // The stored top-level paragraphs (types 3 and 14).
  TParagraph* FDataTree = nullptr;
  AnsiString FObjData;
  TParProp FProp;
  TZqParagraphType FParType = zqIsSTDPar;
  int32_t FMinWidth = 0;
  int32_t FMaxWidth = 0;
  int32_t FIsWidth = 0;
  int32_t FSectionID = 0;
  int32_t FStyleNr = 0;
  const TParagraph* FDestination = nullptr;
  uint32_t FDestinationID = 0;
  const TParagraph* FTypedPar = nullptr;
  uint32_t FTypedParID = 0;
  int32_t FRTFDataBlockID = 0;
  int32_t FCPPos = -1;
  TZqUndoType FTyp = zquUndefined;
  TZqUndoKind FAKind = zqutNone;
  TAnchor FAnchor = anchorAfter;
  // Places (pre-order below the paragraph) of the cells noted as emptied,
  // and of the cell noted as cut at its start (-1: none).
  std::vector<int32_t> FClearedCells;
  int32_t FCellCutAtStart = -1;
  // The prints of the cut's copy the notes belong to.
  std::vector<uint64_t> FCutPrints;
};
