/*
 * Computes with sets of pixels held as banded rectangle lists and offers them through handle-based
 * region functions. Combining and normalizing sweep downward: the tops and bottoms of the inputs
 * cut the plane into slices in which nothing changes, each slice is solved as a list of horizontal
 * spans, and a band writer joins slices that came out alike. Equality by plain list comparison and
 * the early exits of the hit tests both rest on this order and merging. The handle functions check
 * for null, put corners in order where needed and leave the set work to the region data.
 */
#include "platform/gdi/region.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A half-open stretch of a row: Left belongs to it, Right does not, so spans touch when one's
// Right equals the next one's Left.
struct TSpan {
  int32_t Left;
  int32_t Right;
};

// Saturates instead of wrapping, since a wrapped edge would jump to the opposite end of the plane.
int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Walks the bands of a banded rectangle list top to bottom.
class TBandCursor {
public:
  // Only a reference is kept, so the list must outlive the cursor and stay unchanged during the
  // walk.
  explicit TBandCursor(const std::vector<RECT>& rects) : FRects(rects) {}

  // Spans covering the row y; y must not decrease between calls.
  void SpansAt(int32_t y, std::vector<TSpan>& spans) {
    spans.clear();
    while (FIndex < FRects.size() && FRects[FIndex].bottom <= y) ++FIndex;
    // The row lies below the last band or in a gap above the next one. The index stays put, so a
    // later row can still reach that band.
    if (FIndex >= FRects.size() || FRects[FIndex].top > y) return;
    const int32_t top = FRects[FIndex].top;
    // The index is not moved past the band, because one band may cover several slices of the
    // sweep.
    for (size_t i = FIndex; i < FRects.size() && FRects[i].top == top; ++i) {
      spans.push_back({FRects[i].left, FRects[i].right});
    }
  }

private:
  const std::vector<RECT>& FRects;
  size_t FIndex = 0;
};

void AddBreaks(const std::vector<RECT>& rects, std::vector<int32_t>& ys) {
  for (const RECT& r : rects) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
}

void SortUnique(std::vector<int32_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

bool Apply(int mode, bool inA, bool inB) {
  switch (mode) {
    case RGN_AND:
      return inA && inB;
    case RGN_OR:
      return inA || inB;
    case RGN_XOR:
      return inA != inB;
    case RGN_DIFF:
      return inA && !inB;
    default:
      return inA;
  }
}

// Combines two sorted, disjoint span lists.
void CombineSpans(const std::vector<TSpan>& a, const std::vector<TSpan>& b, int mode,
                  std::vector<int32_t>& xs, std::vector<TSpan>& out) {
  out.clear();
  xs.clear();
  for (const TSpan& s : a) xs.insert(xs.end(), {s.Left, s.Right});
  for (const TSpan& s : b) xs.insert(xs.end(), {s.Left, s.Right});
  SortUnique(xs);
  size_t ia = 0, ib = 0;
  // Between neighbouring breaks membership cannot change, so testing the left end settles the
  // whole piece. For a = [0,10), b = [5,15) and RGN_XOR the breaks are 0, 5, 10, 15 and the result
  // is [0,5) and [10,15).
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    const int32_t x = xs[k];
    while (ia < a.size() && a[ia].Right <= x) ++ia;
    while (ib < b.size() && b[ib].Right <= x) ++ib;
    const bool inA = ia < a.size() && a[ia].Left <= x;
    const bool inB = ib < b.size() && b[ib].Left <= x;
    if (!Apply(mode, inA, inB)) continue;
    // Pieces that touch are joined, as spans of one band must not touch: [0,10) or [10,20) gives
    // the single span [0,20).
    if (!out.empty() && out.back().Right == x) {
      out.back().Right = xs[k + 1];
    } else {
      out.push_back({x, xs[k + 1]});
    }
  }
}

// Appends a band, merging it into the band above when that one ends where
// this one starts and has the same spans.
class TBandWriter {
public:
  explicit TBandWriter(std::vector<RECT>& out) : FOut(out) { FOut.clear(); }

  // Bands must arrive top to bottom. An empty one is not stored, and the gap it leaves fails the
  // bottom == top test, so equal bands on either side of it stay separate.
  void Add(int32_t top, int32_t bottom, const std::vector<TSpan>& spans) {
    if (spans.empty() || top >= bottom) return;
    // The size of the last band written. It is zero only before the first band, and testing for
    // that keeps back() away from an empty list.
    const size_t previousCount = FOut.size() - FBandStart;
    if (previousCount == spans.size() && previousCount > 0 && FOut.back().bottom == top) {
      bool same = true;
      for (size_t i = 0; i < spans.size() && same; ++i) {
        const RECT& r = FOut[FBandStart + i];
        same = r.left == spans[i].Left && r.right == spans[i].Right;
      }
      if (same) {
        // Stretching the band leaves FBandStart alone, so further equal slices can go on extending
        // it.
        for (size_t i = FBandStart; i < FOut.size(); ++i) FOut[i].bottom = bottom;
        return;
      }
    }
    FBandStart = FOut.size();
    for (const TSpan& s : spans) FOut.push_back({s.Left, top, s.Right, bottom});
  }

private:
  std::vector<RECT>& FOut;
  size_t FBandStart = 0;
};

}  // namespace

void TRegionData::SetRect(const RECT& rect) {
  FRects.clear();
  if (rect.left < rect.right && rect.top < rect.bottom) FRects.push_back(rect);
}

void TRegionData::SetRects(const RECT* rects, size_t count) {
  std::vector<RECT> valid;
  valid.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Empty and inverted rectangles are dropped before their edges can become breaks; the sweep
    // relies on left < right and top < bottom.
    if (rects[i].left < rects[i].right && rects[i].top < rects[i].bottom) valid.push_back(rects[i]);
  }
  std::vector<int32_t> ys;
  AddBreaks(valid, ys);
  SortUnique(ys);
  std::vector<RECT> out;
  TBandWriter writer(out);
  std::vector<TSpan> spans, merged;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    spans.clear();
    for (const RECT& r : valid) {
      // All tops and bottoms are breaks, so a rectangle covers either the whole slice or none of
      // it.
      if (r.top <= ys[k] && r.bottom >= ys[k + 1]) spans.push_back({r.left, r.right});
    }
    std::sort(spans.begin(), spans.end(),
              [](const TSpan& a, const TSpan& b) { return a.Left < b.Left; });
    merged.clear();
    for (const TSpan& s : spans) {
      // With the spans sorted by left edge, one look at the last merged span is enough. Touching
      // spans join too, and the maximum keeps a long span from being shortened by one inside it:
      // [0,20) and [5,8) stay [0,20).
      if (!merged.empty() && s.Left <= merged.back().Right) {
        merged.back().Right = std::max(merged.back().Right, s.Right);
      } else {
        merged.push_back(s);
      }
    }
    writer.Add(ys[k], ys[k + 1], merged);
  }
  FRects = std::move(out);
}

void TRegionData::AppendBand(int32_t top, int32_t bottom, const int32_t* edges, size_t edgeCount) {
  if (top >= bottom || edgeCount < 2) return;
  // Two edges make one span; an odd edge at the end is ignored.
  const size_t spans = edgeCount / 2;
  // Walks back to the first rectangle of the last band, which shares its top. On an empty list the
  // loop does not run and back() is never reached.
  size_t bandStart = FRects.size();
  while (bandStart > 0 && FRects[bandStart - 1].top == FRects.back().top) --bandStart;
  if (!FRects.empty() && FRects.back().bottom == top && FRects.size() - bandStart == spans) {
    bool same = true;
    for (size_t i = 0; i < spans && same; ++i) {
      same = FRects[bandStart + i].left == edges[2 * i] &&
             FRects[bandStart + i].right == edges[2 * i + 1];
    }
    if (same) {
      for (size_t i = bandStart; i < FRects.size(); ++i) FRects[i].bottom = bottom;
      return;
    }
  }
  for (size_t i = 0; i < spans; ++i) {
    if (edges[2 * i] < edges[2 * i + 1])
      FRects.push_back({edges[2 * i], top, edges[2 * i + 1], bottom});
  }
}

int TRegionData::Kind() const {
  if (FRects.empty()) return NULLREGION;
  return FRects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT TRegionData::Bounds() const {
  if (FRects.empty()) return RECT{};
  // The first rectangle already has the smallest top, so only the other three sides need a search.
  RECT box = FRects.front();
  for (const RECT& r : FRects) {
    box.left = std::min(box.left, r.left);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

bool TRegionData::Contains(int32_t x, int32_t y) const {
  for (const RECT& r : FRects) {
    // Bands run downward, so once one starts below the row no later one can hold the point.
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

bool TRegionData::Intersects(const RECT& rect) const {
  if (rect.left >= rect.right || rect.top >= rect.bottom) return false;
  for (const RECT& r : FRects) {
    if (r.top >= rect.bottom) break;
    // Edges that merely touch do not count, as right and bottom lie outside a rectangle.
    if (r.bottom > rect.top && r.left < rect.right && r.right > rect.left) return true;
  }
  return false;
}

void TRegionData::Offset(int32_t dx, int32_t dy) {
  for (RECT& r : FRects) {
    // The sum is formed in 64 bits, because a 32-bit one could overflow before it is clamped.
    r.left = ClampToInt32(int64_t{r.left} + dx);
    r.right = ClampToInt32(int64_t{r.right} + dx);
    r.top = ClampToInt32(int64_t{r.top} + dy);
    r.bottom = ClampToInt32(int64_t{r.bottom} + dy);
  }
  // Clamping at the edge of the number range can flatten rectangles.
  std::erase_if(FRects, [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; });
}

int TRegionData::Combine(const TRegionData& a, const TRegionData* b, int mode) {
  if (mode == RGN_COPY || b == nullptr) {
    // Copy alone can do without a second operand; for the other modes its absence is an error and
    // leaves this region as it was.
    if (mode != RGN_COPY) return ERROR;
    if (&a != this) FRects = a.FRects;
    return Kind();
  }
  // The range test relies on the four set operations having consecutive values from RGN_AND to
  // RGN_DIFF.
  if (mode < RGN_AND || mode > RGN_DIFF) return ERROR;
  std::vector<int32_t> ys;
  AddBreaks(a.FRects, ys);
  AddBreaks(b->FRects, ys);
  SortUnique(ys);
  std::vector<RECT> out;
  TBandWriter writer(out);
  TBandCursor ca(a.FRects), cb(b->FRects);
  std::vector<TSpan> sa, sb, result;
  std::vector<int32_t> xs;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    // The top row stands for the whole slice. The breaks rise, which meets the cursors' demand
    // that y never decreases.
    ca.SpansAt(ys[k], sa);
    cb.SpansAt(ys[k], sb);
    CombineSpans(sa, sb, mode, xs, result);
    writer.Add(ys[k], ys[k + 1], result);
  }
  // The result replaces the list only now, since this region may itself be a or b and the cursors
  // read from their lists until the sweep ends.
  FRects = std::move(out);
  return Kind();
}

void TRegionData::IntersectRect(const RECT& rect) {
  // An empty or inverted rectangle becomes the empty region, so the intersection is empty as well.
  const TRegionData other(rect);
  Combine(*this, &other, RGN_AND);
}

void TRegionData::ExcludeRect(const RECT& rect) {
  // Excluding an empty or inverted rectangle takes nothing away.
  const TRegionData other(rect);
  Combine(*this, &other, RGN_DIFF);
}

// ---- Region functions ----

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  // Equal left and right, or top and bottom, give a valid handle to an empty region, not null.
  auto* region = new TGdiRegion;
  SetRectRgn(region, left, top, right, bottom);
  return region;
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (rect == nullptr) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) {
  if (data == nullptr || count < sizeof(RGNDATAHEADER)) return nullptr;
  const RGNDATAHEADER& header = data->rdh;
  if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES) return nullptr;
  // Dividing the space that is left, instead of multiplying nCount, keeps a huge count from
  // overflowing the check.
  if (header.nCount > (count - sizeof(RGNDATAHEADER)) / sizeof(RECT)) return nullptr;
  // Only scales and offsets keep rectangles rectangles.
  if (xform != nullptr && (xform->eM12 != 0 || xform->eM21 != 0)) return nullptr;
  std::vector<RECT> rects(header.nCount);
  // Buffer is a byte array, so the rectangles are copied out rather than read in place.
  if (header.nCount != 0) std::memcpy(rects.data(), data->Buffer, header.nCount * sizeof(RECT));
  if (xform != nullptr) {
    auto map = [](double v, float scale, float offset) {
      // Clamping comes before rounding, because llround has no defined result for values outside
      // its range.
      return ClampToInt32(
          std::llround(std::clamp(v * scale + offset, -2147483648.0, 2147483647.0)));
    };
    for (RECT& r : rects) {
      const int32_t l = map(r.left, xform->eM11, xform->eDx);
      const int32_t rr = map(r.right, xform->eM11, xform->eDx);
      const int32_t t = map(r.top, xform->eM22, xform->eDy);
      const int32_t b = map(r.bottom, xform->eM22, xform->eDy);
      // A negative scale mirrors the rectangle and swaps its edges: with scale -1, 2 to 5 maps to
      // -2 and -5, stored as -5 to -2.
      r = {std::min(l, rr), std::min(t, b), std::max(l, rr), std::max(t, b)};
    }
  }
  auto* region = new TGdiRegion;
  // The rectangles may overlap or come in any order here; SetRects bands them. The header's own
  // bounds are not consulted.
  region->Data().SetRects(rects.data(), rects.size());
  return region;
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  if (region == nullptr) return false;
  // Corners may come in any order.
  region->Data().SetRect(
      {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
  return true;
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  if (destination == nullptr || source1 == nullptr) return ERROR;
  if (mode != RGN_COPY && source2 == nullptr) return ERROR;
  // The destination may also be one of the sources, as Combine builds its result apart.
  return destination->Data().Combine(source1->Data(), source2 ? &source2->Data() : nullptr, mode);
}

BOOL EqualRgn(HRGN region1, HRGN region2) {
  if (region1 == nullptr || region2 == nullptr) return false;
  return region1->Data() == region2->Data();
}

int OffsetRgn(HRGN region, int dx, int dy) {
  if (region == nullptr) return ERROR;
  region->Data().Offset(dx, dy);
  return region->Data().Kind();
}

int GetRgnBox(HRGN region, RECT* box) {
  if (region == nullptr || box == nullptr) return ERROR;
  *box = region->Data().Bounds();
  return region->Data().Kind();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  return region != nullptr && region->Data().Contains(x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  if (region == nullptr || rect == nullptr) return false;
  // Corners may come in any order; Intersects would take an inverted rectangle as empty.
  const RECT r{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
               std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
  return region->Data().Intersects(r);
}

DWORD GetRegionData(HRGN region, DWORD count, RGNDATA* data) {
  if (region == nullptr) return 0;
  const std::vector<RECT>& rects = region->Data().Rects();
  const size_t needed = sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT);
  if (needed > std::numeric_limits<DWORD>::max()) return 0;
  // A null buffer asks for the size: two rectangles need 32 + 2 * 16 = 64 bytes. A buffer that is
  // too small gets 0 and is not written to.
  if (data == nullptr) return static_cast<DWORD>(needed);
  if (count < needed) return 0;
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  data->rdh.rcBound = region->Data().Bounds();
  if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return static_cast<DWORD>(needed);
}
