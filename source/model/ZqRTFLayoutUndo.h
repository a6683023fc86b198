// The undo records of a page's frame: the values of the document's default
// layout or of one section's, taken before the page dialog writes new ones;
// a header or footer added to the pages.
// A paragraph record cannot carry them, and without a record of its own the
// undo that follows a page change would take back an older change while the
// page stays as it was set.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/rtl/types.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqUndoStack.h"

class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;

class TZqLayoutUndoObject : public TZqUndoObject {
public:
  // The present values of Section, a layout of Data (its default layout
  // or one of its sections).
  TZqLayoutUndoObject(TZqRTFDataCollectionBase* Data, const TZqRTFSectionProps* Section);

  // Puts the stored page and margins back; with redo on, the values they
  // replace are recorded first, in the other list. A section that is gone
  // is left.
  void Apply() override;
  // Two page changes are two steps: the newest may not swallow the next.
  bool CanCombine(const TZqUndoObject* NewUndoObject) const override;
  // The page and margins stored are the section's present ones.
  bool MatchesPresent() const override;

  int32_t SectionID() const { return FSectionID; }
  const TZqLayout& Layout() const { return FLayout; }

private:
  // The layout the record stands for; nil when its section is gone.
  TZqRTFSectionProps* Target() const;

  TZqRTFDataCollectionBase* FDataCollection = nullptr;
  bool FDefaultLayout = true;
  int32_t FSectionID = 0;
  TZqLayout FLayout;
  TZqRTFSectionPropsSelect FSelect;
};

// Records the layout of Section (of the document Data) as a step of its
// own before it changes: with the cursor, in one level, and ending the redo
// history as every change does. Nothing when recording is off.
void ZqUndoSaveLayout(TZqRTFDataCollectionBase& Data, const TZqRTFSectionProps& Section);

// A header or footer block that a command added (Added) or that undoing
// that took out again. Applied, it takes the block out (the cursor goes to
// the body) or puts an empty one of the same kind, range, name and section
// back, and files its counterpart in the other list when redo is on.
class TZqPageTextUndoObject : public TZqUndoObject {
public:
  TZqPageTextUndoObject(TZqRTFDataCollectionBase* Data, const TZqRTFDataBlock* Block, bool Added);

  void Apply() override;
  bool CanCombine(const TZqUndoObject* NewUndoObject) const override;

private:
  TZqRTFDataCollectionBase* FDataCollection = nullptr;
  bool FAdded = true;
  int32_t FBlockID = 0;
  TZqPagePropertyKind FKind = zqIsHeader;
  TZqPagePropertyRange FRange = zqraOnAllPages;
  int32_t FSectionID = 0;
  UnicodeString FName;
};

// Records that Block was just added to Data, as a step of its own with the
// cursor. Nothing when recording is off.
void ZqUndoSaveAddedBlock(TZqRTFDataCollectionBase& Data, const TZqRTFDataBlock& Block);
