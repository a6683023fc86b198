// The undo record of a page layout: the values of the document's default
// layout or of one section's, taken before the page dialog writes new ones.
// A paragraph record cannot carry them, and without a record of its own the
// undo that follows a page change would take back an older change while the
// page stays as it was set.
#pragma once

#include <cstdint>
#include <memory>

#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqUndoStack.h"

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
