// The cursor as a holder of references: what it does when paragraphs, text
// objects or blocks it points into go away.
#include <algorithm>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

void TZqRTFDataCursor::ParagraphsGoing(const TZqGoingParagraphs& going) {
  auto gone = [&going](const TParagraph* par) { return going.Holds(par); };
  auto objectGone = [&](const TZqTextObj* obj) { return obj != nullptr && gone(obj->ParentPar()); };

  // Markers move on to what follows the going paragraphs; a locked cursor
  // keeps its positions, so its markers only lose their paragraph.
  TParagraph* to = FLocked ? nullptr : going.Following();
  bool moved = false;
  for (int32_t i = 0; i < FTextMarkerPos; ++i) {
    TZqDroppedTextMarkers& marker = FTextMarkers[static_cast<size_t>(i)];
    if (!gone(marker.ThePar)) continue;
    marker.ThePar = to;
    marker.posinpar = 0;
    moved = true;
  }
  if (moved && to != nullptr) to->prop.Include(paprHasDroppedMarker);

  if (gone(active_paragraph)) active_paragraph = nullptr;
  if (gone(block_s_par)) block_s_par = nullptr;
  if (gone(block_e_par)) block_e_par = nullptr;
  if (gone(block_complete_par)) block_complete_par = nullptr;
  if (gone(FMouseSizePar)) FMouseSizePar = nullptr;
  if (gone(block_s_lock_par)) {
    // Word snapping has nothing left to snap to.
    block_s_lock = false;
    block_s_lock_par = nullptr;
    block_s_lock_pos = 0;
    block_s_lock_storedpos = 0;
  }
  if (gone(block_e_lock_par)) {
    block_e_lock_par = nullptr;
    block_e_lock_pos = 0;
  }
  if (gone(Hot_s_par) || gone(Hot_e_par)) {
    Hot_s_par = nullptr;
    Hot_e_par = nullptr;
    Hot_s_posinpar = 0;
    Hot_e_posinpar = 0;
  }
  std::erase_if(NeedRepaintParLin, [&](const TZqNeedRepaintParLin& e) { return gone(e.Par); });
  std::erase_if(FClearedParList, gone);
  if (gone(FCellCutAtStart)) FCellCutAtStart = nullptr;
  if (gone(FRowsCutAfter)) FRowsCutAfter = nullptr;
  if (gone(FTableCutAfter)) FTableCutAfter = nullptr;
  if (objectGone(FAssignedSelectedObject)) FAssignedSelectedObject = nullptr;
  if (objectGone(FTextObjectUnderMouse)) FTextObjectUnderMouse = nullptr;
}

void TZqRTFDataCursor::TextObjectGoing(const TZqTextObj* obj) {
  if (FAssignedSelectedObject == obj) FAssignedSelectedObject = nullptr;
  if (FTextObjectUnderMouse == obj) FTextObjectUnderMouse = nullptr;
}

void TZqRTFDataCursor::BlockGoing(const TZqRTFDataBlock* block) {
  if (FCursorRTFData != block) return;
  active_paragraph = nullptr;
  block_s_par = nullptr;
  block_e_par = nullptr;
  SetRTFData(nullptr);
}
