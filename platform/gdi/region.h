// Regions: sets of device pixels kept as y-x banded rectangles. Rectangles
// of one band share top and bottom, run left to right without touching, and
// bands run top to bottom; vertically adjacent bands with the same spans are
// merged, so equal pixel sets have equal rectangle lists.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/dc_types.h"
#include "platform/gdi/gdi_object.h"

class TRegionData {
public:
  TRegionData() = default;
  explicit TRegionData(const RECT& rect) { SetRect(rect); }

  void Clear() { FRects.clear(); }
  // An empty or inverted rectangle gives the empty region.
  void SetRect(const RECT& rect);
  // Rectangles in any order, overlapping or not.
  void SetRects(const RECT* rects, size_t count);

  // Adds a band below every band so far: edges holds left/right pairs,
  // sorted and disjoint. A band that continues the one above unchanged
  // merges with it.
  void AppendBand(int32_t top, int32_t bottom, const int32_t* edges, size_t edgeCount);

  bool IsEmpty() const { return FRects.empty(); }
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Kind() const;
  // Bounding box; all zero when empty.
  RECT Bounds() const;
  const std::vector<RECT>& Rects() const { return FRects; }

  bool Contains(int32_t x, int32_t y) const;
  bool Intersects(const RECT& rect) const;
  void Offset(int32_t dx, int32_t dy);

  // this := a <op> b with RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF or RGN_COPY
  // (copy takes a). Answers the kind of the result.
  int Combine(const TRegionData& a, const TRegionData* b, int mode);
  void IntersectRect(const RECT& rect);
  void ExcludeRect(const RECT& rect);

  friend bool operator==(const TRegionData&, const TRegionData&) = default;

private:
  std::vector<RECT> FRects;
};

class TGdiRegion : public TGdiObject {
public:
  TGdiRegion() = default;
  explicit TGdiRegion(const RECT& rect) : FData(rect) {}
  uint32_t ObjectType() const override { return OBJ_REGION; }
  TRegionData& Data() { return FData; }
  const TRegionData& Data() const { return FData; }

private:
  TRegionData FData;
};

using HRGN = TGdiRegion*;

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// Builds a region from region data (the transform must be null: scaled
// regions are not supported and give null).
HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// destination := source1 <mode> source2; answers the kind or ERROR.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
BOOL EqualRgn(HRGN region1, HRGN region2);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
// With a null buffer or too small a size, answers the size needed.
DWORD GetRegionData(HRGN region, DWORD count, RGNDATA* data);
