// The one cursor of a document: typing position, selection ends, the
// selected object and the stack of dropped text markers. Paragraphs keep
// these references valid when they change or go away.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/object.h"

class IZqRTFEngine;
class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqTextObj;

// One dropped text marker.
struct TZqDroppedTextMarkers {
  TZqRTFDataBlock* RTFDataBlock = nullptr;  // nil: taken outside any block
  int32_t posinpar = 0;
  TParagraph* ThePar = nullptr;
};

class TZqRTFDataCursor : public TObject {
public:
  static constexpr int32_t kMarkerGrowBy = 10;

  explicit TZqRTFDataCursor(TZqRTFDataCollectionBase* aOwner) : FOwner(aOwner) {}

  TZqRTFDataCollectionBase* Owner() const { return FOwner; }
  TZqRTFDataBlock* RTFData() const { return FCursorRTFData; }
  void SetRTFData(TZqRTFDataBlock* block) { FCursorRTFData = block; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool locked) { FLocked = locked; }
  // The engine that holds the cursor (nil: none).
  IZqRTFEngine* RTFEngine() const { return FRTFEngine; }
  void SetRTFEngine(IZqRTFEngine* engine) { FRTFEngine = engine; }

  // Puts the cursor at the start of a block, without selection.
  void EnterBlock(TZqRTFDataBlock* block);
  // Drops every reference into the paragraphs of a block that is being
  // emptied: the typing position, the selection, the selected object, the
  // objects and paragraph under the mouse, and markers (which then point
  // into no paragraph).
  void ForgetParagraphsOf(const TZqRTFDataBlock* block);

  // Markers: ids are 1-based. Dropping at a paragraph flags it.
  int32_t DropMarkerAt(TParagraph* par, int32_t posinpar);
  int32_t MarkerCount() const { return FTextMarkerPos; }
  int32_t MarkerCapacity() const { return static_cast<int32_t>(FTextMarkers.size()); }
  // The live marker of an id; nil outside 1..MarkerCount.
  TZqDroppedTextMarkers* Marker(int32_t id);
  void CollectAllMarker() { FTextMarkerPos = 0; }
  // Moves every marker of one paragraph to a position of another (nil:
  // out of all paragraphs), which is then flagged; true when any moved.
  bool MoveMarkers(const TParagraph* from, TParagraph* to, int32_t posinpar);
  // Whether a live marker points into the paragraph.
  bool HasMarkerIn(const TParagraph* par) const;

  TParagraph* active_paragraph = nullptr;
  int32_t active_posinpar = 0;
  TParagraph* block_s_par = nullptr;
  int32_t block_s_posinpar = 0;
  TParagraph* block_e_par = nullptr;
  int32_t block_e_posinpar = 0;
  int32_t parblock_count = 0;
  TZqTextObj* FAssignedSelectedObject = nullptr;
  TParagraph* FMouseSizePar = nullptr;
  TZqTextObj* FTextObjectUnderMouse = nullptr;

private:
  TZqRTFDataCollectionBase* FOwner;
  TZqRTFDataBlock* FCursorRTFData = nullptr;
  IZqRTFEngine* FRTFEngine = nullptr;
  bool FLocked = false;
  std::vector<TZqDroppedTextMarkers> FTextMarkers;
  int32_t FTextMarkerPos = 0;
};
