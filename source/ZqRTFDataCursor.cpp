#include "source/ZqRTFDataCursor.h"

#include "source/ZqParagraph.h"

int32_t TZqRTFDataCursor::DropMarkerAt(TParagraph* par, int32_t posinpar) {
  if (FTextMarkerPos == MarkerCapacity()) FTextMarkers.resize(FTextMarkers.size() + kMarkerGrowBy);
  TZqDroppedTextMarkers& marker = FTextMarkers[static_cast<size_t>(FTextMarkerPos)];
  marker = TZqDroppedTextMarkers();
  if (par != nullptr) {
    marker.RTFDataBlock = par->RTFDataBlock();
    marker.ThePar = par;
    marker.posinpar = posinpar < 0 ? 0 : posinpar;
    par->prop.Include(paprHasDroppedMarker);
  }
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
