/*
 * Keeps a document's typing position, selection ends and object references, together with a
 * reusable stack of text markers. DropMarkerAt hands out an id that Marker turns back into a slot,
 * and MoveMarkers and ForgetParagraphsOf redirect or detach those slots when paragraphs change,
 * leaving the ids as they are. The references are plain pointers, so they have to be cleared
 * before the paragraphs go.
 */
#include "source/ZqRTFDataCursor.h"

#include "source/ZqParagraph.h"
#include "source/ZqRTFDataBlock.h"
#include "source/ZqTextObj.h"

int32_t TZqRTFDataCursor::DropMarkerAt(TParagraph* par, int32_t posinpar) {
  if (FTextMarkerPos == MarkerCapacity()) FTextMarkers.resize(FTextMarkers.size() + kMarkerGrowBy);
  TZqDroppedTextMarkers& marker = FTextMarkers[static_cast<size_t>(FTextMarkerPos)];
  // After CollectAllMarker the slot still holds an earlier marker, which a null par would
  // otherwise leave in place.
  marker = TZqDroppedTextMarkers();
  if (par != nullptr) {
    marker.RTFDataBlock = par->RTFDataBlock();
    marker.ThePar = par;
    marker.posinpar = posinpar < 0 ? 0 : posinpar;
    par->prop.Include(paprHasDroppedMarker);
  }
  // The id is the slot index plus one: the first drop fills slot 0 and answers 1.
  return ++FTextMarkerPos;
}

TZqDroppedTextMarkers* TZqRTFDataCursor::Marker(int32_t id) {
  if (id < 1 || id > FTextMarkerPos) return nullptr;
  return &FTextMarkers[static_cast<size_t>(id - 1)];
}

bool TZqRTFDataCursor::HasMarkerIn(const TParagraph* par) const {
  for (int32_t i = 0; i < FTextMarkerPos; ++i) {
    if (FTextMarkers[static_cast<size_t>(i)].ThePar == par) return true;
  }
  return false;
}

bool TZqRTFDataCursor::MoveMarkers(const TParagraph* from, TParagraph* to, int32_t posinpar) {
  bool moved = false;
  for (int32_t i = 0; i < FTextMarkerPos; ++i) {
    TZqDroppedTextMarkers& marker = FTextMarkers[static_cast<size_t>(i)];
    if (marker.ThePar != from) continue;
    marker.ThePar = to;
    marker.posinpar = posinpar;
    moved = true;
  }
  if (moved && to != nullptr) to->prop.Include(paprHasDroppedMarker);
  return moved;
}

void TZqRTFDataCursor::EnterBlock(TZqRTFDataBlock* block) {
  // Entering the present block again keeps the position and selection, unless ForgetParagraphsOf
  // has taken the active paragraph away.
  if (block == FCursorRTFData && active_paragraph != nullptr) return;
  FCursorRTFData = block;
  active_paragraph = block != nullptr ? block->FirstPar() : nullptr;
  active_posinpar = 0;
  block_s_par = nullptr;
  block_s_posinpar = 0;
  block_e_par = nullptr;
  block_e_posinpar = 0;
  parblock_count = 0;
}

// Must run while the paragraphs still exist, because the tests ask them for their block.
void TZqRTFDataCursor::ForgetParagraphsOf(const TZqRTFDataBlock* block) {
  auto inBlock = [block](const TParagraph* par) {
    return par != nullptr && par->RTFDataBlock() == block;
  };
  auto objectInBlock = [&](const TZqTextObj* obj) {
    return obj != nullptr && inBlock(obj->ParentPar());
  };
  if (inBlock(active_paragraph)) active_paragraph = nullptr;
  if (inBlock(block_s_par)) block_s_par = nullptr;
  if (inBlock(block_e_par)) block_e_par = nullptr;
  if (inBlock(FMouseSizePar)) FMouseSizePar = nullptr;
  if (objectInBlock(FAssignedSelectedObject)) FAssignedSelectedObject = nullptr;
  if (objectInBlock(FTextObjectUnderMouse)) FTextObjectUnderMouse = nullptr;
  for (int32_t i = 0; i < FTextMarkerPos; ++i) {
    TZqDroppedTextMarkers& marker = FTextMarkers[static_cast<size_t>(i)];
    if (marker.RTFDataBlock != block && !inBlock(marker.ThePar)) continue;
    marker.ThePar = nullptr;
    marker.posinpar = 0;
  }
}
