// The device-independent part of every device context: drawing state,
// mapping and transforms, clipping, object selection, paths, and the
// turning of logical-unit drawing calls into device geometry.
#include "platform/gdi/dc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>
#include <utility>

#include "platform/gdi/dc_dib.h"
#include "platform/gdi/dc_raster_ops.h"
#include "platform/gdi/fonts.h"

namespace {

// Contexts alive now, so that deleting an object can tell each of them.
TDeviceContext* GLiveContexts = nullptr;
// Contexts are made and freed on any thread. The lock outlives the static
// objects that may free contexts while the program exits.
std::mutex& LiveContextsLock() {
  // Made on the first call, which C++ guarantees to be thread-safe, and never deleted, so no
  // destructor runs on it at exit.
  static auto* lock = new std::mutex;
  return *lock;
}

constexpr double kPi = std::numbers::pi;

// Device coordinates are rounded halves up, and kept within +-2^30 so that
// the width or height of any device rectangle fits in 32 bits.
constexpr double kDeviceLimit = (1 << 30) - 1;
// NaN becomes 0, since converting it to an integer would be undefined. Halves go towards plus
// infinity: 2.5 gives 3 and -2.5 gives -2. The limits are tested before the cast, so the cast
// stays in range.
int32_t ToPixel(double v) {
  if (!(v == v)) return 0;
  v = std::floor(v + 0.5);
  if (v <= -kDeviceLimit) return -static_cast<int32_t>(kDeviceLimit);
  if (v >= kDeviceLimit) return static_cast<int32_t>(kDeviceLimit);
  return static_cast<int32_t>(v);
}

// Snaps a point to whole pixels but keeps it in doubles, the form in which paths take their
// points.
TPointF Rounded(TPointF p) {
  return {static_cast<double>(ToPixel(p.x)), static_cast<double>(ToPixel(p.y))};
}

// Puts the edges in order, as a negative scale or swapped arguments can turn a rectangle round.
RECT NormalizedRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// A blit with a negative width (or height) covers the units from its
// corner backwards, corner included: (x + width - 1, ..., -width) mirrors
// the area starting at x. Answers the two logical edges.
std::pair<int, int> BlitEdges(int origin, int extent) {
  // For a mirrored blit of ten units from 0, origin 9 and extent -10 give the edges 10 and 0. The
  // one added to the origin turns "corner included" into an exclusive edge.
  return extent < 0 ? std::pair{origin + 1, origin + 1 + extent}
                    : std::pair{origin, origin + extent};
}

// Whether both edges of a blit lie in the 32-bit range (a record's origin
// and extent can reach beyond it).
bool BlitFits(int64_t origin, int64_t extent) {
  // The sum is made in 64 bits: origin 2147483647 with extent 1 ends one past the largest 32-bit
  // value and is refused. The callers test this before they add the same numbers as plain ints.
  const int64_t a = extent < 0 ? origin + 1 : origin, b = a + extent;
  return std::min(a, b) >= std::numeric_limits<int32_t>::min() &&
         std::max(a, b) <= std::numeric_limits<int32_t>::max();
}

// Right and bottom are exclusive, so equal edges hold no pixel. A rectangle with swapped edges
// counts as empty too.
bool IsEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Map modes with fixed units: logical units per inch (0 for the others).
int UnitsPerInch(int mapMode) {
  // The units are 0.1 mm, 0.01 mm, 0.01 inch, 0.001 inch and 1/1440 inch. With 25.4 mm to the inch
  // the metric modes come to 254 and 2540.
  switch (mapMode) {
    case MM_LOMETRIC:
      return 254;
    case MM_HIMETRIC:
      return 2540;
    case MM_LOENGLISH:
      return 100;
    case MM_HIENGLISH:
      return 1000;
    case MM_TWIPS:
      return 1440;
    default:
      return 0;
  }
}

bool ScalableMapMode(int mapMode) { return mapMode == MM_ISOTROPIC || mapMode == MM_ANISOTROPIC; }

// The angle of a point seen from the centre of an ellipse box, measured as
// TPathData::AddArc measures it.
double EllipseAngle(const double box[4], double px, double py) {
  // Dividing by the radii turns the ellipse into a unit circle, and y is negated because it grows
  // downwards in the box. In a box of 200 by 100 the corner (200, 0) gives dx = 1 and dy = -1, so
  // 45 degrees, although the line to it rises by only about 27. A zero radius skips the division,
  // and the centre itself answers 0.
  const double cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
  const double rx = std::abs(box[2] - box[0]) / 2, ry = std::abs(box[3] - box[1]) / 2;
  const double dx = rx > 0 ? (px - cx) / rx : px - cx;
  const double dy = ry > 0 ? (py - cy) / ry : py - cy;
  if (dx == 0 && dy == 0) return 0;
  return std::atan2(-dy, dx);
}

double ArcSweep(double start, double end, bool counterClockwise) {
  // Brings the difference into one turn in the wanted direction: above 0 up to 2 pi
  // counter-clockwise, below 0 down to -2 pi clockwise. From 0 to -pi/2 counter-clockwise is
  // therefore 3 pi/2. Equal angles, within the small tolerance, give a whole turn, so an arc whose
  // start and end radials coincide is the full ellipse.
  double sweep = end - start;
  if (counterClockwise) {
    while (sweep <= 1e-12) sweep += 2 * kPi;
    while (sweep > 2 * kPi + 1e-12) sweep -= 2 * kPi;
  } else {
    while (sweep >= -1e-12) sweep -= 2 * kPi;
    while (sweep < -2 * kPi - 1e-12) sweep += 2 * kPi;
  }
  return sweep;
}

}  // namespace

// ---- Life time ----

TDeviceContext::TDeviceContext(const TDeviceCaps& caps)
    : FCaps(caps), FOwnerThread(std::this_thread::get_id()) {
  // The outline methods use the pen and brush without a null test, so both slots must be filled
  // from the start. The font is not set here; CurrentFont reads a null font slot as the stock
  // system font.
  FState.Pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  FState.Brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  FState.Palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  ReferenceState(FState);
  // The new context goes to the head of a doubly linked list. The lock covers the links of all
  // contexts, so no link may be read or changed without it.
  std::lock_guard guard(LiveContextsLock());
  FNextLive = GLiveContexts;
  if (GLiveContexts) GLiveContexts->FPreviousLive = this;
  GLiveContexts = this;
}

TDeviceContext::~TDeviceContext() {
  {
    // Unlinking has its own block, so the lock is given up before the states below release their
    // objects. A context without a predecessor is the head, and the head pointer then moves on.
    std::lock_guard guard(LiveContextsLock());
    if (FPreviousLive) {
      FPreviousLive->FNextLive = FNextLive;
    } else {
      GLiveContexts = FNextLive;
    }
    if (FNextLive) FNextLive->FPreviousLive = FPreviousLive;
  }
  // Each saved state holds references of its own, taken in SaveDC, so they are given back one
  // state at a time besides those of the current state.
  for (TDCState& saved : FSaved) ReleaseState(saved);
  ReleaseState(FState);
}

// Objects other than the stock ones (which are never deleted) belong to the
// thread that uses them, so only the contexts of the deleting thread can
// know the object.
void NotifyContextsOfDeletion(HGDIOBJ object) {
  // ObjectDeleted runs with the lock held, and std::mutex is not recursive: an ObjectDeleted that
  // made or freed a context would deadlock. Contexts are matched by the thread that constructed
  // them.
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard guard(LiveContextsLock());
  for (TDeviceContext* dc = GLiveContexts; dc; dc = dc->FNextLive) {
    if (dc->FOwnerThread == self) dc->ObjectDeleted(object);
  }
}

// Takes one reference for each filled slot; ReleaseState gives back the same five. The clip needs
// no part in this, as its shared_ptr counts by itself when a state is copied. A new object slot in
// the state has to be added to both methods.
void TDeviceContext::ReferenceState(const TDCState& state) {
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(state.Pen), static_cast<HGDIOBJ>(state.Brush),
                         static_cast<HGDIOBJ>(state.Font), static_cast<HGDIOBJ>(state.Bitmap),
                         static_cast<HGDIOBJ>(state.Palette)}) {
    if (object) object->AddReference();
  }
}

// The slots are cleared after the release, so the state keeps no pointer to an object it has no
// reference to.
void TDeviceContext::ReleaseState(TDCState& state) {
  ReleaseGdiObject(state.Pen);
  ReleaseGdiObject(state.Brush);
  ReleaseGdiObject(state.Font);
  ReleaseGdiObject(state.Bitmap);
  ReleaseGdiObject(state.Palette);
  state.Pen = nullptr;
  state.Brush = nullptr;
  state.Font = nullptr;
  state.Bitmap = nullptr;
  state.Palette = nullptr;
}

// The new object gains its reference before the old one loses its own. Selecting the object that
// is already in the slot would otherwise drop its last reference for a moment and could free it.
template <class T>
void TDeviceContext::Replace(T*& slot, T* object) {
  if (object) object->AddReference();
  T* old = slot;
  slot = object;
  ReleaseGdiObject(old);
}

int TDeviceContext::GetDeviceCaps(int index) const {
  // Pixels to millimetres at 25.4 mm to the inch: 2550 pixels at 300 dpi are 215.9 and answer 216.
  // A resolution of zero or less answers 0 instead of dividing.
  const auto mm = [](int32_t pixels, int32_t dpi) {
    return dpi > 0 ? ToPixel(pixels * 25.4 / dpi) : 0;
  };
  switch (index) {
    case DRIVERVERSION:
      return 0x4000;
    case TECHNOLOGY:
      return FCaps.Technology;
    case HORZSIZE:
      return mm(FCaps.HorzRes, FCaps.LogPixelsX);
    case VERTSIZE:
      return mm(FCaps.VertRes, FCaps.LogPixelsY);
    case HORZRES:
      return FCaps.HorzRes;
    case VERTRES:
      return FCaps.VertRes;
    case BITSPIXEL:
      return FCaps.BitsPixel;
    case PLANES:
      return FCaps.Planes;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
      // Up to 8 bits a pixel the number of colours is counted, 2 for one bit and 256 for eight;
      // deeper devices answer -1.
      return FCaps.BitsPixel > 8 ? -1 : 1 << FCaps.BitsPixel;
    case NUMFONTS:
      return 0;
    case ASPECTX:
    case ASPECTY:
      return 36;
    case ASPECTXY:
      // The diagonal of the 36 by 36 pixel answered above: the root of 2592 is 50.9.
      return 51;
    case CURVECAPS:
    case LINECAPS:
    case POLYGONALCAPS:
      return 0xFF;
    case TEXTCAPS:
      return 0x7FFF;
    case CLIPCAPS:
      return 1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
      return FCaps.LogPixelsX;
    case LOGPIXELSY:
      return FCaps.LogPixelsY;
    case COLORRES:
      // Of a 32-bit pixel only 24 bits count as colour.
      return FCaps.BitsPixel >= 24 ? 24 : FCaps.BitsPixel;
    case PHYSICALWIDTH:
      return FCaps.PhysicalWidth;
    case PHYSICALHEIGHT:
      return FCaps.PhysicalHeight;
    case PHYSICALOFFSETX:
      return FCaps.PhysicalOffsetX;
    case PHYSICALOFFSETY:
      return FCaps.PhysicalOffsetY;
    case SHADEBLENDCAPS:
      return 0x7F;
    default:
      return 0;
  }
}

RECT TDeviceContext::DeviceBounds() const { return {0, 0, FCaps.HorzRes, FCaps.VertRes}; }

// The counter also moves in SetClip, when a bitmap is selected, and in RestoreDC when the clip
// differs. Code that changes the visible area in another way has to move it as well.
void TDeviceContext::DeviceChanged() { ++FClipGeneration; }

// ---- Saving and restoring ----

int TDeviceContext::SaveDC() {
  // The copy in the stack needs references of its own, because RestoreDC or the destructor
  // releases it apart from the current state. The answer is the level counted from 1. The path
  // under construction is no part of the state, so it is not saved.
  FSaved.push_back(FState);
  ReferenceState(FState);
  return static_cast<int>(FSaved.size());
}

BOOL TDeviceContext::RestoreDC(int savedDC) {
  const int count = static_cast<int>(FSaved.size());
  // Positive numbers name a level from 1, negative ones count back from the newest. With three
  // levels saved, 3 and -1 both mean index 2, and 1 means index 0. Zero and numbers outside the
  // stack fail and change nothing.
  const int index = savedDC < 0 ? count + savedDC : savedDC - 1;
  if (savedDC == 0 || index < 0 || index >= count) return false;
  // Kept only to be compared: the release below may free the bitmap, so this pointer must not be
  // followed afterwards.
  const HBITMAP oldBitmap = FState.Bitmap;
  // This compares the shared pointers and not the areas, so equal clips in different objects count
  // as a change.
  const bool clipChanged = FState.Clip != FSaved[static_cast<size_t>(index)].Clip;
  ReleaseState(FState);
  // The references move along with the state. That is why the loop starts one level higher:
  // releasing the restored level too would give its references back twice. The levels above it are
  // lost.
  FState = std::move(FSaved[static_cast<size_t>(index)]);
  for (size_t i = static_cast<size_t>(index) + 1; i < FSaved.size(); ++i) ReleaseState(FSaved[i]);
  FSaved.resize(static_cast<size_t>(index));
  FTransformValid = false;
  if (clipChanged) ++FClipGeneration;
  // The backend is told only when another bitmap comes back, and after the state is in place.
  if (FState.Bitmap != oldBitmap && FState.Bitmap) BitmapSelected(FState.Bitmap);
  return true;
}

// ---- Mapping and transforms ----

const TAffine& TDeviceContext::LogicalToDevice() const {
  // Works the transform out on first use after a change, so every setter of an extent, origin,
  // mode or world matrix has to clear FTransformValid. A point maps as (logical - window origin) *
  // viewport extent / window extent + viewport origin. In MM_LOMETRIC at 300 dpi, 254 units across
  // become 300 pixels, and 254 units up become -300. The setters refuse zero extents, which keeps
  // the division defined.
  if (!FTransformValid) {
    const double sx = static_cast<double>(FState.ViewportExt.cx) / FState.WindowExt.cx;
    const double sy = static_cast<double>(FState.ViewportExt.cy) / FState.WindowExt.cy;
    const TAffine page{sx,
                       0,
                       0,
                       sy,
                       FState.ViewportOrg.x - FState.WindowOrg.x * sx,
                       FState.ViewportOrg.y - FState.WindowOrg.y * sy};
    // The world transform is applied first and the page mapping after it. The compatible mode
    // leaves the world transform out.
    FLogicalToDevice = FState.GraphicsMode == GM_ADVANCED ? FState.World.Then(page) : page;
    FTransformValid = true;
  }
  return FLogicalToDevice;
}

void TDeviceContext::AdjustIsotropic() {
  if (FState.MapMode != MM_ISOTROPIC) return;
  SIZE& v = FState.ViewportExt;
  const SIZE& w = FState.WindowExt;
  // At least 1, as the scales are divided by it.
  const double dpiX = std::max(1, FCaps.LogPixelsX), dpiY = std::max(1, FCaps.LogPixelsY);
  // Make a logical unit as long across as it is tall on the device, by
  // shrinking the viewport extent of the larger scale.
  const double xScale = std::abs(static_cast<double>(v.cx) / w.cx) / dpiX;
  const double yScale = std::abs(static_cast<double>(v.cy) / w.cy) / dpiY;
  if (xScale < yScale) {
    // With a window of 100 by 100, a viewport of 200 by 400 and equal resolutions, the x scale is
    // the smaller, so the viewport height shrinks from 400 to 200. The sign is kept, because it
    // holds the direction of the axis, and the size never falls to 0.
    const int32_t size = std::max(1, ToPixel(xScale * std::abs(w.cy) * dpiY));
    v.cy = v.cy < 0 ? -size : size;
  } else if (yScale < xScale) {
    const int32_t size = std::max(1, ToPixel(yScale * std::abs(w.cx) * dpiX));
    v.cx = v.cx < 0 ? -size : size;
  }
}

int TDeviceContext::SetMapMode(int mode) {
  // The test relies on the map modes being consecutive numbers. An unknown mode answers 0 and
  // changes nothing.
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  const int previous = FState.MapMode;
  FState.MapMode = mode;
  if (mode == MM_TEXT) {
    FState.WindowExt = {1, 1};
    FState.ViewportExt = {1, 1};
  } else if (const int units = UnitsPerInch(mode)) {
    // y grows upwards in the metric and English modes.
    FState.WindowExt = {units, units};
    FState.ViewportExt = {FCaps.LogPixelsX, -FCaps.LogPixelsY};
  } else {
    // The two scalable modes start from the extents of the mode before them. Only MM_ISOTROPIC
    // then evens them out. The origins stay as they are in every mode.
    AdjustIsotropic();
  }
  FTransformValid = false;
  return previous;
}

BOOL TDeviceContext::SetWindowOrgEx(int x, int y, POINT* old) {
  if (old) *old = FState.WindowOrg;
  FState.WindowOrg = {x, y};
  FTransformValid = false;
  return true;
}

BOOL TDeviceContext::SetViewportOrgEx(int x, int y, POINT* old) {
  if (old) *old = FState.ViewportOrg;
  FState.ViewportOrg = {x, y};
  FTransformValid = false;
  return true;
}

BOOL TDeviceContext::OffsetWindowOrgEx(int dx, int dy, POINT* old) {
  // The origin is copied first, and the setter then reports the unshifted value through old.
  const POINT o = FState.WindowOrg;
  return SetWindowOrgEx(o.x + dx, o.y + dy, old);
}

BOOL TDeviceContext::OffsetViewportOrgEx(int dx, int dy, POINT* old) {
  const POINT o = FState.ViewportOrg;
  return SetViewportOrgEx(o.x + dx, o.y + dy, old);
}

// The old extent is reported even when the call fails. Zero is refused because LogicalToDevice
// divides by the window extent and a zero scale has no inverse. In MM_ISOTROPIC the adjustment
// shrinks the viewport extent even when the window extent was the one set, so the window extent
// should be set first.
BOOL TDeviceContext::SetExtent(SIZE& extent, int x, int y, SIZE* old) {
  if (old) *old = extent;
  // Only the scalable modes take extents; the others keep theirs.
  if (!ScalableMapMode(FState.MapMode)) return true;
  if (x == 0 || y == 0) return false;
  extent = {x, y};
  AdjustIsotropic();
  FTransformValid = false;
  return true;
}

BOOL TDeviceContext::SetWindowExtEx(int x, int y, SIZE* old) {
  return SetExtent(FState.WindowExt, x, y, old);
}

BOOL TDeviceContext::SetViewportExtEx(int x, int y, SIZE* old) {
  return SetExtent(FState.ViewportExt, x, y, old);
}

BOOL TDeviceContext::ScaleExtent(SIZE& extent, int xNum, int xDenom, int yNum, int yDenom,
                                 SIZE* old) {
  if (old) *old = extent;
  if (!ScalableMapMode(FState.MapMode)) return true;
  if (xDenom == 0 || yDenom == 0) return false;
  // The product is made in 64 bits, where two 32-bit factors cannot overflow. The division cuts
  // towards zero: 100 * 3 / 2 gives 150, but 1 * 1 / 2 gives 0 and is refused, as is a result
  // beyond 32 bits. Both values are tested before either is stored.
  const int64_t x = int64_t{extent.cx} * xNum / xDenom;
  const int64_t y = int64_t{extent.cy} * yNum / yDenom;
  if (x == 0 || y == 0 || x != static_cast<int32_t>(x) || y != static_cast<int32_t>(y)) {
    return false;
  }
  extent = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  AdjustIsotropic();
  FTransformValid = false;
  return true;
}

BOOL TDeviceContext::ScaleWindowExtEx(int xNum, int xDenom, int yNum, int yDenom, SIZE* old) {
  return ScaleExtent(FState.WindowExt, xNum, xDenom, yNum, yDenom, old);
}

BOOL TDeviceContext::ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom, SIZE* old) {
  return ScaleExtent(FState.ViewportExt, xNum, xDenom, yNum, yDenom, old);
}

int TDeviceContext::SetGraphicsMode(int mode) {
  if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return 0;
  // Going back to the compatible mode needs the identity world transform.
  if (mode == GM_COMPATIBLE && !FState.World.IsIdentity()) return 0;
  const int previous = FState.GraphicsMode;
  FState.GraphicsMode = mode;
  FTransformValid = false;
  return previous;
}

BOOL TDeviceContext::SetWorldTransform(const XFORM* xform) {
  if (xform == nullptr || FState.GraphicsMode != GM_ADVANCED) return false;
  const TAffine m = TAffine::FromXform(*xform);
  // A matrix without an inverse is refused, because turning device points back into logical ones
  // needs the inverse.
  if (!m.IsInvertible()) return false;
  FState.World = m;
  FTransformValid = false;
  return true;
}

BOOL TDeviceContext::ModifyWorldTransform(const XFORM* xform, DWORD mode) {
  if (FState.GraphicsMode != GM_ADVANCED) return false;
  TAffine result;
  // The identity needs no matrix from the caller, so xform may be null in this mode only.
  if (mode == MWT_IDENTITY) {
    result = TAffine{};
  } else {
    if (xform == nullptr) return false;
    const TAffine m = TAffine::FromXform(*xform);
    switch (mode) {
      case MWT_LEFTMULTIPLY:
        // Multiplying on the left applies the new matrix first and the present world transform
        // after it; on the right it is the other way round. With a scale of 2 in place, a left
        // shift by 10 moves the picture by 20, a right shift by 10.
        result = m.Then(FState.World);
        break;
      case MWT_RIGHTMULTIPLY:
        result = FState.World.Then(m);
        break;
      case MWT_SET:
        result = m;
        break;
      default:
        return false;
    }
  }
  // The product is tested before it is stored, so a refused change leaves the world transform as
  // it was.
  if (!result.IsInvertible()) return false;
  FState.World = result;
  FTransformValid = false;
  return true;
}

BOOL TDeviceContext::LPtoDP(POINT* points, int count) const {
  if (points == nullptr || count < 0) return false;
  // The points are replaced in place, each rounded and limited by ToPixel.
  const TAffine& m = LogicalToDevice();
  for (int i = 0; i < count; ++i) {
    const TPointF p = m.Apply(points[i].x, points[i].y);
    points[i] = {ToPixel(p.x), ToPixel(p.y)};
  }
  return true;
}

BOOL TDeviceContext::DPtoLP(POINT* points, int count) const {
  if (points == nullptr || count < 0) return false;
  const TAffine& m = LogicalToDevice();
  // The inverse is worked out once for the whole array. Results are rounded to whole logical
  // units, so a trip to device units and back need not return the same point.
  if (!m.IsInvertible()) return false;
  const TAffine inverse = m.Inverse();
  for (int i = 0; i < count; ++i) {
    const TPointF p = inverse.Apply(points[i].x, points[i].y);
    points[i] = {ToPixel(p.x), ToPixel(p.y)};
  }
  return true;
}

TPointF TDeviceContext::DevicePoint(int x, int y) const {
  // Each point is rounded by itself to a whole pixel, so figures that share a logical point also
  // share the device point.
  return Rounded(LogicalToDevice().Apply(x, y));
}

// Answers false, with out untouched, when the transform turns or skews, as the result is then no
// rectangle; callers fall back on a polygon. The edges are rounded and not the size, so neighbours
// stay joined: at a scale of 1.5 the spans 1 to 2 and 2 to 3 become 2 to 3 and 3 to 5.
bool TDeviceContext::DeviceRect(int left, int top, int right, int bottom, RECT& out) const {
  const TAffine& m = LogicalToDevice();
  if (!m.IsAxisAligned()) return false;
  const TPointF a = m.Apply(left, top), b = m.Apply(right, bottom);
  out = NormalizedRect(ToPixel(a.x), ToPixel(a.y), ToPixel(b.x), ToPixel(b.y));
  return true;
}

void TDeviceContext::DevicePolygonOfRect(int left, int top, int right, int bottom,
                                         TPathData& out) const {
  // The corners are added in logical units and transformed as a path, without rounding to pixels.
  out.Clear();
  out.AddRectangle(left, top, right, bottom);
  out.Transform(LogicalToDevice());
}

void TDeviceContext::LogicalRectToRegion(int left, int top, int right, int bottom,
                                         TRegionData& out) {
  RECT r;
  // An aligned rectangle is converted exactly. Otherwise its polygon is built in FScratch, while
  // the figures being drawn use FScratchDevice, and is turned into a region with the device bounds
  // at hand.
  if (DeviceRect(left, top, right, bottom, r)) {
    out.SetRect(r);
    return;
  }
  DevicePolygonOfRect(left, top, right, bottom, FScratch);
  FScratch.ToRegion(ALTERNATE, out, DeviceBounds());
}

void TDeviceContext::LogicalRegionToDevice(const TRegionData& logical, TRegionData& out) {
  // The result is cleared before the source is read, so the two must be different objects. The
  // pieces are joined one at a time, because rounding or a turned transform can make them overlap.
  out.Clear();
  TRegionData piece;
  for (const RECT& r : logical.Rects()) {
    LogicalRectToRegion(r.left, r.top, r.right, r.bottom, piece);
    out.Combine(out, &piece, RGN_OR);
  }
}

// ---- Clipping ----

void TDeviceContext::SetClip(std::shared_ptr<const TRegionData> clip) {
  // Saved states can share the same region, so it is never edited in place: each change builds a
  // new region and installs it here. A null pointer means that there is no clip.
  FState.Clip = std::move(clip);
  ++FClipGeneration;
}

void TDeviceContext::VisibleRegion(TRegionData& out) const {
  // The clip itself may reach beyond the device, so it is cropped here at each use.
  out.SetRect(DeviceBounds());
  if (FState.Clip) out.Combine(out, FState.Clip.get(), RGN_AND);
}

// Kind and bounds of the visible area without building it in the common
// cases (no clip, or a clip inside the device), as clip boxes are asked for
// on every paint.
int TDeviceContext::VisibleKind(RECT& box) const {
  const RECT bounds = DeviceBounds();
  box = RECT{};
  if (!FState.Clip) {
    if (bounds.left >= bounds.right || bounds.top >= bounds.bottom) return NULLREGION;
    box = bounds;
    return SIMPLEREGION;
  }
  size_t inside = 0, touching = 0;
  // Each piece of the clip is cropped to the device. Those that vanish are skipped, the first that
  // remains sets the box, and later ones widen it. The variable inside counts the pieces that
  // cropping left unchanged.
  for (const RECT& r : FState.Clip->Rects()) {
    const RECT c{std::max(r.left, bounds.left), std::max(r.top, bounds.top),
                 std::min(r.right, bounds.right), std::min(r.bottom, bounds.bottom)};
    if (c.left >= c.right || c.top >= c.bottom) continue;
    box = touching++ == 0 ? c
                          : RECT{std::min(box.left, c.left), std::min(box.top, c.top),
                                 std::max(box.right, c.right), std::max(box.bottom, c.bottom)};
    inside += c == r;
  }
  if (touching == 0) return NULLREGION;
  // One remaining piece is a plain rectangle, however many pieces the clip had. When cropping
  // changed none of them, the clip's own kind holds for the visible area too.
  if (touching == 1) return SIMPLEREGION;
  if (inside == FState.Clip->Rects().size()) return FState.Clip->Kind();
  // Cropping can make bands merge: build the area to know its kind.
  TRegionData visible;
  VisibleRegion(visible);
  return visible.Kind();
}

bool TDeviceContext::IsVisible(int32_t x, int32_t y) const {
  const RECT bounds = DeviceBounds();
  if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom) return false;
  return !FState.Clip || FState.Clip->Contains(x, y);
}

int TDeviceContext::ClipKind() const {
  RECT box;
  return VisibleKind(box);
}

int TDeviceContext::CombineClip(const TRegionData& region, int mode) {
  // The combination is built apart and installed only when it succeeds, so an error keeps the old
  // clip and leaves saved states that share it alone.
  auto clip = std::make_shared<TRegionData>();
  if (mode == RGN_COPY) {
    *clip = region;
  } else {
    // Without a clip the whole device is the starting area, so that a first exclusion has
    // something to cut from.
    const TRegionData base = FState.Clip ? *FState.Clip : TRegionData(DeviceBounds());
    if (clip->Combine(base, &region, mode) == ERROR) return ERROR;
  }
  SetClip(std::move(clip));
  // The answer is the kind of the visible area, which can differ from that of the clip when the
  // clip reaches beyond the device.
  return ClipKind();
}

int TDeviceContext::IntersectClipRect(int left, int top, int right, int bottom) {
  TRegionData rect;
  LogicalRectToRegion(left, top, right, bottom, rect);
  // With no clip yet, the rectangle becomes the clip as it is, without being cropped to the
  // device.
  if (!FState.Clip) {
    SetClip(std::make_shared<TRegionData>(std::move(rect)));
    return ClipKind();
  }
  return CombineClip(rect, RGN_AND);
}

int TDeviceContext::ExcludeClipRect(int left, int top, int right, int bottom) {
  TRegionData rect;
  LogicalRectToRegion(left, top, right, bottom, rect);
  return CombineClip(rect, RGN_DIFF);
}

int TDeviceContext::ExtSelectClipRgn(HRGN region, int mode) {
  // The test relies on the combine modes running from RGN_AND to RGN_COPY without a gap.
  if (mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (region == nullptr) {
    if (mode != RGN_COPY) return ERROR;
    // Copying a null region takes the clip away. With another mode a null region is an error.
    SetClip(nullptr);
    return ClipKind();
  }
  // The region is taken in device units without any transform, unlike the regions given to FillRgn
  // and FrameRgn.
  return CombineClip(region->Data(), mode);
}

int TDeviceContext::OffsetClipRgn(int dx, int dy) {
  if (FState.Clip) {
    // A distance goes through the linear part only, so the origins do not shift it. The present
    // region is copied before it moves, since a saved state may share it.
    const TPointF d = LogicalToDevice().ApplyLinear(dx, dy);
    auto clip = std::make_shared<TRegionData>(*FState.Clip);
    clip->Offset(ToPixel(d.x), ToPixel(d.y));
    SetClip(std::move(clip));
  }
  return ClipKind();
}

BOOL TDeviceContext::SelectClipPath(int mode) {
  if (!FPathDone || mode < RGN_AND || mode > RGN_COPY) return false;
  TRegionData region;
  // The path already holds device points, so nothing is transformed here. The fill mode decides
  // which parts enclosed more than once belong to the region.
  FPath.ToRegion(FState.PolyFillMode, region, DeviceBounds());
  // The path is used up even when the combination fails.
  DiscardPath();
  return CombineClip(region, mode) != ERROR;
}

int TDeviceContext::GetClipBox(RECT* rect) const {
  if (rect == nullptr) return ERROR;
  RECT box;
  const int kind = VisibleKind(box);
  if (kind == NULLREGION) {
    *rect = RECT{};
    return NULLREGION;
  }
  const TAffine& m = LogicalToDevice();
  if (!m.IsInvertible()) return ERROR;
  const TAffine inverse = m.Inverse();
  // All four corners are mapped back, since under a turned transform each of them can be the
  // outermost in some direction. The box around them is the answer in logical units.
  const TPointF corners[4] = {inverse.Apply(box.left, box.top), inverse.Apply(box.right, box.top),
                              inverse.Apply(box.right, box.bottom),
                              inverse.Apply(box.left, box.bottom)};
  double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const TPointF& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  *rect = {ToPixel(x0), ToPixel(y0), ToPixel(x1), ToPixel(y1)};
  return kind;
}

int TDeviceContext::GetClipRgn(HRGN region) const {
  if (region == nullptr) return -1;
  // The answers are -1 for a bad handle, 0 for no clip with the region left alone, and 1 for a
  // copy in device units, not cropped to the device.
  if (!FState.Clip) return 0;
  region->Data() = *FState.Clip;
  return 1;
}

BOOL TDeviceContext::PtVisible(int x, int y) const {
  const TPointF p = DevicePoint(x, y);
  return IsVisible(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
}

BOOL TDeviceContext::RectVisible(const RECT* rect) const {
  if (rect == nullptr) return false;
  RECT r;
  // Under a turned transform the box around the rectangle's polygon stands in for the rectangle.
  if (!DeviceRect(rect->left, rect->top, rect->right, rect->bottom, r)) {
    TPathData polygon;
    DevicePolygonOfRect(rect->left, rect->top, rect->right, rect->bottom, polygon);
    TPointF low, high;
    polygon.Bounds(low, high);
    r = {ToPixel(low.x), ToPixel(low.y), ToPixel(high.x), ToPixel(high.y)};
  }
  TRegionData visible;
  VisibleRegion(visible);
  return visible.Intersects(r);
}

// ---- Attributes ----

UINT TDeviceContext::SetTextAlign(UINT align) {
  const UINT previous = FState.TextAlign;
  FState.TextAlign = align & TA_MASK;
  return previous;
}

int TDeviceContext::SetBkMode(int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return std::exchange(FState.BkMode, mode);
}

COLORREF TDeviceContext::SetBkColor(COLORREF color) {
  // The high byte is dropped, so only the three colour bytes are stored. SetTextColor does the
  // same.
  return std::exchange(FState.BkColor, color & 0x00FFFFFF);
}

COLORREF TDeviceContext::SetTextColor(COLORREF color) {
  return std::exchange(FState.TextColor, color & 0x00FFFFFF);
}

int TDeviceContext::SetROP2(int rop2) {
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  return std::exchange(FState.Rop2, rop2);
}

int TDeviceContext::SetStretchBltMode(int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(FState.StretchMode, mode);
}

BOOL TDeviceContext::SetBrushOrgEx(int x, int y, POINT* old) {
  if (old) *old = FState.BrushOrg;
  FState.BrushOrg = {x, y};
  return true;
}

int TDeviceContext::SetPolyFillMode(int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return std::exchange(FState.PolyFillMode, mode);
}

int TDeviceContext::SetArcDirection(int direction) {
  if (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE) return 0;
  return std::exchange(FState.ArcDirection, direction);
}

BOOL TDeviceContext::SetMiterLimit(float limit, float* old) {
  if (old) *old = FState.MiterLimit;
  // Written as a negated test so that NaN is refused as well. The old limit is reported in that
  // case too.
  if (!(limit >= 1)) return false;
  FState.MiterLimit = limit;
  return true;
}

BOOL TDeviceContext::SetTextJustification(int breakExtra, int breakCount) {
  // A count of zero or less turns the justification off: both the extra space and the count become
  // 0.
  FState.TextBreakExtra = breakCount > 0 ? breakExtra : 0;
  FState.TextBreakCount = std::max(0, breakCount);
  return true;
}

// ---- Objects ----

HGDIOBJ TDeviceContext::SelectObject(HGDIOBJ object) {
  // An object waiting for its deletion cannot be selected again.
  if (object == nullptr || object->IsDeletePending()) return nullptr;
  switch (object->ObjectType()) {
    case OBJ_PEN:
    case OBJ_EXTPEN: {
      // The old handle is read before Replace gives back this context's reference to it. The other
      // object kinds follow the same order.
      HGDIOBJ previous = FState.Pen;
      Replace(FState.Pen, static_cast<HPEN>(object));
      return previous;
    }
    case OBJ_BRUSH: {
      HGDIOBJ previous = FState.Brush;
      Replace(FState.Brush, static_cast<HBRUSH>(object));
      return previous;
    }
    case OBJ_FONT: {
      // A null slot is reported as the stock system font, so the caller gets a handle that can be
      // selected back later.
      HGDIOBJ previous = FState.Font ? FState.Font : GetStockFont(SYSTEM_FONT);
      Replace(FState.Font, static_cast<HFONT>(object));
      return previous;
    }
    case OBJ_BITMAP: {
      // Only memory contexts draw on a bitmap of the caller's.
      if (ObjectType() != OBJ_MEMDC) return nullptr;
      HGDIOBJ previous = FState.Bitmap;
      Replace(FState.Bitmap, static_cast<HBITMAP>(object));
      // The backend is told after the slot holds the new bitmap. The clip counter moves because
      // the drawing surface is now another one.
      BitmapSelected(FState.Bitmap);
      ++FClipGeneration;
      return previous;
    }
    case OBJ_REGION: {
      // Selecting a region sets the clip and answers the region kind.
      const int kind = ExtSelectClipRgn(static_cast<HRGN>(object), RGN_COPY);
      return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(kind));
    }
    default:
      return nullptr;
  }
}

HPALETTE TDeviceContext::SelectPalette(HPALETTE palette, BOOL) {
  // The palette gets its own reference through Replace. The second argument has no effect.
  if (palette == nullptr || palette->IsDeletePending()) return nullptr;
  HPALETTE previous = FState.Palette;
  Replace(FState.Palette, palette);
  return previous;
}

// True-colour devices have no system palette to realize into.
UINT TDeviceContext::RealizePalette() { return 0; }

HGDIOBJ TDeviceContext::GetCurrentObject(UINT type) const {
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      return FState.Pen;
    case OBJ_BRUSH:
      return FState.Brush;
    case OBJ_FONT:
      return FState.Font ? FState.Font : GetStockFont(SYSTEM_FONT);
    case OBJ_BITMAP:
      return FState.Bitmap;
    case OBJ_PAL:
      return FState.Palette;
    default:
      return nullptr;
  }
}

const TGdiFont* TDeviceContext::CurrentFont() const {
  return FState.Font ? FState.Font : GetStockFont(SYSTEM_FONT);
}

// ---- Outlines ----

TAffine TDeviceContext::PenMatrix() const {
  TAffine m = LogicalToDevice();
  // A pen has a size and a direction but no place, so the shift is removed and only scale, turn
  // and skew remain.
  m.dx = m.dy = 0;
  return m;
}

double TDeviceContext::PenDeviceWidth(const TGdiPen& pen) const {
  if (pen.IsCosmetic()) return 1;
  // The root of the determinant is the mean scale of the two axes: scales of 2 and 8 give 4, so a
  // pen 3 units wide is 12 pixels. A cosmetic pen is one pixel wide at any scale.
  return pen.Width() * std::sqrt(std::abs(LogicalToDevice().Determinant()));
}

void TDeviceContext::DrawOutline(TPathData& devicePath, bool fill) {
  // Between BeginPath and EndPath a figure is only collected and nothing is painted. Otherwise the
  // fill comes first, so that the outline lies on top of it. The path must be in device units
  // already.
  if (FPathOpen) {
    FPath.Append(devicePath);
    return;
  }
  if (fill && !FState.Brush->IsNull())
    DeviceFillPath(devicePath, FState.PolyFillMode, *FState.Brush);
  if (!FState.Pen->IsNull()) DeviceStrokePath(devicePath, *FState.Pen, PenMatrix());
}

bool TDeviceContext::ShapeBox(int left, int top, int right, int bottom, double box[4]) const {
  RECT r;
  // False means that the transform turns or skews; the caller then builds its figure in logical
  // units and transforms it.
  if (!DeviceRect(left, top, right, bottom, r)) return false;
  // The compatible mode leaves the right and bottom edge out of shapes.
  if (FState.GraphicsMode == GM_COMPATIBLE) {
    --r.right;
    --r.bottom;
  }
  double inset = 0;
  const TGdiPen& pen = *FState.Pen;
  // A pen of this style must stay within the box, so the path moves inwards by half the pen. For
  // 0, 0, 100, 50 in the compatible mode with a pen 10 pixels wide, the edges become 99 and 49,
  // and the box runs from 5, 5 to 94, 44.
  if (pen.LineStyle() == PS_INSIDEFRAME && !pen.IsCosmetic()) {
    const double width = PenDeviceWidth(pen);
    if (width > 1) inset = width / 2;
  }
  box[0] = r.left + inset;
  box[1] = r.top + inset;
  // A box smaller than the pen shrinks to zero width here instead of turning inside out.
  box[2] = std::max(box[0], r.right - inset);
  box[3] = std::max(box[1], r.bottom - inset);
  return true;
}

BOOL TDeviceContext::Rectangle(int left, int top, int right, int bottom) {
  TPathData& path = FScratchDevice;
  path.Clear();
  double box[4];
  if (ShapeBox(left, top, right, bottom, box)) {
    path.AddRectangle(box[0], box[1], box[2], box[3]);
  } else {
    DevicePolygonOfRect(left, top, right, bottom, path);
  }
  DrawOutline(path, true);
  return true;
}

BOOL TDeviceContext::Ellipse(int left, int top, int right, int bottom) {
  TPathData& path = FScratchDevice;
  path.Clear();
  double box[4];
  if (ShapeBox(left, top, right, bottom, box)) {
    path.AddEllipse(box[0], box[1], box[2], box[3]);
  } else {
    // The ellipse is made in logical units and transformed as a whole, which lets it turn and
    // skew.
    path.AddEllipse(left, top, right, bottom);
    path.Transform(LogicalToDevice());
  }
  DrawOutline(path, true);
  return true;
}

BOOL TDeviceContext::RoundRect(int left, int top, int right, int bottom, int width, int height) {
  TPathData& path = FScratchDevice;
  path.Clear();
  double box[4];
  if (ShapeBox(left, top, right, bottom, box)) {
    // The corner size is a distance, so the origin is left out. The sign is dropped because a
    // flipped axis would make it negative.
    const TPointF corner = LogicalToDevice().ApplyLinear(width, height);
    path.AddRoundRect(box[0], box[1], box[2], box[3], std::abs(corner.x), std::abs(corner.y));
  } else {
    // ShapeBox gives sorted edges; without it they are sorted here.
    path.AddRoundRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                      std::max(top, bottom), width, height);
    path.Transform(LogicalToDevice());
  }
  DrawOutline(path, true);
  return true;
}

// Arc, ArcTo, Pie and Chord: the figure of the ellipse in the box from the
// radial through the start point to the one through the end point.
BOOL TDeviceContext::ArcFigure(TArcKind kind, int left, int top, int right, int bottom, int xStart,
                               int yStart, int xEnd, int yEnd) {
  TPathData& path = FScratchDevice;
  path.Clear();
  const bool ccw = FState.ArcDirection == AD_COUNTERCLOCKWISE;
  double box[4];
  // Tells in which units the figure is built: device units when the box is aligned, or else
  // logical units with a transform near the end. Box, radial points and starting point must all be
  // in the same units.
  const bool device = ShapeBox(left, top, right, bottom, box);
  TPointF start{static_cast<double>(xStart), static_cast<double>(yStart)};
  TPointF end{static_cast<double>(xEnd), static_cast<double>(yEnd)};
  if (device) {
    start = LogicalToDevice().Apply(start.x, start.y);
    end = LogicalToDevice().Apply(end.x, end.y);
  } else {
    box[0] = std::min(left, right);
    box[1] = std::min(top, bottom);
    box[2] = std::max(left, right);
    box[3] = std::max(top, bottom);
  }
  // The start and end points need not lie on the ellipse; only their directions from the centre
  // count. Seen from a box of 100 by 100, a start at the right and an end at the top give a sweep
  // of pi/2 counter-clockwise.
  const double a0 = EllipseAngle(box, start.x, start.y);
  const double sweep = ArcSweep(a0, EllipseAngle(box, end.x, end.y), ccw);
  const double cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
  if (kind == TArcKind::Pie) path.MoveTo({cx, cy});
  // A pie starts from the centre and ArcTo from the current position, so AddArc is told to draw
  // the joining line for these two. An arc or a chord begins at the arc itself.
  if (kind == TArcKind::ArcTo) path.MoveTo(device ? DeviceCurrentPosition() : CurrentPositionF());
  path.AddArc(box[0], box[1], box[2], box[3], a0, sweep,
              kind == TArcKind::Pie || kind == TArcKind::ArcTo);
  // Read before the figure is closed and transformed, so it is the end of the arc in the units in
  // which the figure was built.
  const TPointF arcEnd = path.LastPoint();
  if (kind == TArcKind::Pie || kind == TArcKind::Chord) path.CloseFigure();
  if (!device) path.Transform(LogicalToDevice());
  // Of the four kinds only ArcTo moves the current position, which is kept in logical units. A
  // device end point therefore goes back through the inverse, while a logical one is used as it
  // is. The line then continues the open figure of a path.
  if (kind == TArcKind::ArcTo) {
    const TAffine& m = LogicalToDevice();
    const TPointF logical =
        device && m.IsInvertible() ? m.Inverse().Apply(arcEnd.x, arcEnd.y) : arcEnd;
    FState.CurrentPos = {ToPixel(logical.x), ToPixel(logical.y)};
    AppendOrStrokeOpen(path);
    return true;
  }
  // An arc is only stroked; a pie and a chord are closed and so are filled as well.
  DrawOutline(path, kind == TArcKind::Pie || kind == TArcKind::Chord);
  return true;
}

BOOL TDeviceContext::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                         int yEnd) {
  return ArcFigure(TArcKind::Arc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL TDeviceContext::ArcTo(int left, int top, int right, int bottom, int xStart, int yStart,
                           int xEnd, int yEnd) {
  return ArcFigure(TArcKind::ArcTo, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL TDeviceContext::Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                         int yEnd) {
  return ArcFigure(TArcKind::Pie, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL TDeviceContext::Chord(int left, int top, int right, int bottom, int xStart, int yStart,
                           int xEnd, int yEnd) {
  return ArcFigure(TArcKind::Chord, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL TDeviceContext::AngleArc(int x, int y, DWORD radius, float startAngle, float sweepAngle) {
  // Refuses a radius beyond the range of a 32-bit signed number.
  if (radius > static_cast<DWORD>(MaxInt)) return false;
  const double r = radius;
  const double a0 = startAngle * kPi / 180, sweep = sweepAngle * kPi / 180;
  // A line from the current position to the start of the arc, then the
  // arc, counter-clockwise for a positive sweep whatever the arc direction.
  TPathData& path = FScratchDevice;
  path.Clear();
  path.MoveTo(CurrentPositionF());
  if (sweep != 0) {
    path.AddArc(x - r, y - r, x + r, y + r, a0, sweep, true);
  } else {
    // With no sweep there is no arc, only the line to its starting point. The sine is subtracted
    // so that positive angles run counter-clockwise where y grows downwards.
    path.LineTo({x + r * std::cos(a0), y - r * std::sin(a0)});
  }
  // Taken before the transform, because the current position is kept in logical units.
  const TPointF end = path.LastPoint();
  path.Transform(LogicalToDevice());
  FState.CurrentPos = {ToPixel(end.x), ToPixel(end.y)};
  AppendOrStrokeOpen(path);
  return true;
}

TPointF TDeviceContext::CurrentPositionF() const {
  return {static_cast<double>(FState.CurrentPos.x), static_cast<double>(FState.CurrentPos.y)};
}

TPointF TDeviceContext::DeviceCurrentPosition() const {
  return DevicePoint(FState.CurrentPos.x, FState.CurrentPos.y);
}

void TDeviceContext::AppendOrStrokeOpen(TPathData& path) {
  if (FPathOpen) {
    // Lines that start at the current position continue its figure.
    const std::vector<TPointF>& p = path.Points();
    const std::vector<BYTE>& t = path.Types();
    // The first point is the current position. An open figure already ends there, so the point is
    // added only to begin a new figure.
    if (!FPath.HasOpenFigure()) FPath.MoveTo(p.front());
    for (size_t i = 1; i < p.size(); ++i) {
      // A curve takes three points at once, so two more are skipped besides the loop's own step.
      // The close flag is masked off before the kinds are compared.
      if ((t[i] & ~PT_CLOSEFIGURE) == PT_BEZIERTO && i + 2 < p.size()) {
        FPath.BezierTo(p[i], p[i + 1], p[i + 2]);
        i += 2;
      } else if ((t[i] & ~PT_CLOSEFIGURE) == PT_MOVETO) {
        FPath.MoveTo(p[i]);
      } else {
        FPath.LineTo(p[i]);
      }
    }
    return;
  }
  if (!FState.Pen->IsNull()) DeviceStrokePath(path, *FState.Pen, PenMatrix());
}

BOOL TDeviceContext::MoveToEx(int x, int y, POINT* old) {
  if (old) *old = FState.CurrentPos;
  FState.CurrentPos = {x, y};
  // The path stores device points, so a later change of the mapping does not move what has been
  // recorded.
  if (FPathOpen) FPath.MoveTo(DevicePoint(x, y));
  return true;
}

BOOL TDeviceContext::LineTo(int x, int y) {
  TPathData& path = FScratchDevice;
  path.Clear();
  // The start is read before the current position moves on to the end of the line.
  path.MoveTo(DeviceCurrentPosition());
  path.LineTo(DevicePoint(x, y));
  FState.CurrentPos = {x, y};
  AppendOrStrokeOpen(path);
  return true;
}

BOOL TDeviceContext::Polyline(const POINT* points, int count) {
  if (points == nullptr || count < 2) return false;
  TPathData& path = FScratchDevice;
  path.Clear();
  path.MoveTo(DevicePoint(points[0].x, points[0].y));
  for (int i = 1; i < count; ++i) path.LineTo(DevicePoint(points[i].x, points[i].y));
  // A polyline is a figure of its own and is appended whole. AppendOrStrokeOpen would tie it to
  // the open figure and drop its first point. The current position is neither used nor moved.
  if (FPathOpen) {
    FPath.Append(path);
    return true;
  }
  AppendOrStrokeOpen(path);
  return true;
}

BOOL TDeviceContext::PolylineTo(const POINT* points, DWORD count) {
  if (points == nullptr || count == 0) return false;
  TPathData& path = FScratchDevice;
  path.Clear();
  path.MoveTo(DeviceCurrentPosition());
  for (DWORD i = 0; i < count; ++i) path.LineTo(DevicePoint(points[i].x, points[i].y));
  // The last point becomes the current position, so that the next connected line goes on from
  // there.
  FState.CurrentPos = points[count - 1];
  AppendOrStrokeOpen(path);
  return true;
}

BOOL TDeviceContext::PolyPolyline(const POINT* points, const DWORD* counts, DWORD polyCount) {
  if (points == nullptr || counts == nullptr || polyCount == 0) return false;
  // All counts are tested before the first point is read, so a bad one leaves nothing half drawn.
  for (DWORD k = 0; k < polyCount; ++k) {
    if (counts[k] < 2) return false;
  }
  TPathData& path = FScratchDevice;
  path.Clear();
  const POINT* p = points;
  for (DWORD k = 0; k < polyCount; ++k) {
    path.MoveTo(DevicePoint(p[0].x, p[0].y));
    for (DWORD i = 1; i < counts[k]; ++i) path.LineTo(DevicePoint(p[i].x, p[i].y));
    // The points of the polylines lie one after another in a single array.
    p += counts[k];
  }
  if (FPathOpen) {
    FPath.Append(path);
    return true;
  }
  AppendOrStrokeOpen(path);
  return true;
}

BOOL TDeviceContext::Polygon(const POINT* points, int count) {
  if (points == nullptr || count < 2) return false;
  // A single polygon is the case of one count, so both calls share one method.
  const int counts[1] = {count};
  return PolyPolygonFigure(points, counts, 1);
}

BOOL TDeviceContext::PolyPolygon(const POINT* points, const int* counts, int polyCount) {
  if (points == nullptr || counts == nullptr || polyCount <= 0) return false;
  for (int k = 0; k < polyCount; ++k) {
    if (counts[k] < 2) return false;
  }
  return PolyPolygonFigure(points, counts, polyCount);
}

BOOL TDeviceContext::PolyPolygonFigure(const POINT* points, const int* counts, int polyCount) {
  TPathData& path = FScratchDevice;
  path.Clear();
  const POINT* p = points;
  // All polygons go into one path and are filled together, so the fill mode decides about
  // overlaps: in ALTERNATE, a square within a square leaves a hole. Each figure is closed, so the
  // last point need not repeat the first.
  for (int k = 0; k < polyCount; ++k) {
    path.MoveTo(DevicePoint(p[0].x, p[0].y));
    for (int i = 1; i < counts[k]; ++i) path.LineTo(DevicePoint(p[i].x, p[i].y));
    path.CloseFigure();
    p += counts[k];
  }
  DrawOutline(path, true);
  return true;
}

BOOL TDeviceContext::PolyBezier(const POINT* points, DWORD count) {
  // One starting point and three for each curve: 4, 7 or 10 points are accepted, 5 or 6 are not.
  // Seven points give two curves, from the indexes 1 and 4.
  if (points == nullptr || count < 4 || (count - 1) % 3 != 0) return false;
  TPathData& path = FScratchDevice;
  path.Clear();
  path.MoveTo(DevicePoint(points[0].x, points[0].y));
  for (DWORD i = 1; i + 2 < count; i += 3) {
    path.BezierTo(DevicePoint(points[i].x, points[i].y),
                  DevicePoint(points[i + 1].x, points[i + 1].y),
                  DevicePoint(points[i + 2].x, points[i + 2].y));
  }
  if (FPathOpen) {
    FPath.Append(path);
    return true;
  }
  AppendOrStrokeOpen(path);
  return true;
}

BOOL TDeviceContext::PolyBezierTo(const POINT* points, DWORD count) {
  // The current position is the starting point, so the count is a multiple of three: six points
  // give two curves, from the indexes 0 and 3.
  if (points == nullptr || count < 3 || count % 3 != 0) return false;
  TPathData& path = FScratchDevice;
  path.Clear();
  path.MoveTo(DeviceCurrentPosition());
  for (DWORD i = 0; i + 2 < count; i += 3) {
    path.BezierTo(DevicePoint(points[i].x, points[i].y),
                  DevicePoint(points[i + 1].x, points[i + 1].y),
                  DevicePoint(points[i + 2].x, points[i + 2].y));
  }
  FState.CurrentPos = points[count - 1];
  AppendOrStrokeOpen(path);
  return true;
}

// ---- Paths ----

void TDeviceContext::DiscardPath() {
  // Leaves the context with neither an open nor a finished path. BeginPath opens one, EndPath
  // marks it as finished, and painting, clipping or AbortPath brings it back to this state.
  FPath.Clear();
  FPathOpen = false;
  FPathDone = false;
}

BOOL TDeviceContext::BeginPath() {
  // Starting again throws away an earlier path, open or finished.
  DiscardPath();
  FPathOpen = true;
  return true;
}

BOOL TDeviceContext::EndPath() {
  if (!FPathOpen) return false;
  FPathOpen = false;
  FPathDone = true;
  return true;
}

BOOL TDeviceContext::AbortPath() {
  DiscardPath();
  return true;
}

BOOL TDeviceContext::CloseFigure() {
  if (!FPathOpen) return false;
  FPath.CloseFigure();
  return true;
}

BOOL TDeviceContext::FlattenPath() {
  // The curves can be turned into lines only after EndPath, and the path stays ready for painting.
  if (!FPathDone) return false;
  FPath.Flatten();
  return true;
}

BOOL TDeviceContext::PaintPath(bool fill, bool stroke) {
  if (!FPathDone) return false;
  if (fill) {
    // Filling closes every open figure.
    FScratchDevice.Clear();
    const std::vector<TPointF>& p = FPath.Points();
    const std::vector<BYTE>& t = FPath.Types();
    for (size_t i = 0; i < p.size(); ++i) {
      const BYTE kind = t[i] & ~PT_CLOSEFIGURE;
      if (kind == PT_MOVETO) {
        // Ends the figure before this one; the last figure is closed after the loop.
        FScratchDevice.CloseFigure();
        FScratchDevice.MoveTo(p[i]);
      } else if (kind == PT_BEZIERTO && i + 2 < p.size()) {
        FScratchDevice.BezierTo(p[i], p[i + 1], p[i + 2]);
        i += 2;
      } else {
        FScratchDevice.LineTo(p[i]);
      }
      // After a curve the index stands on its third point, so a close flag set there is the one
      // that is read.
      if (t[i] & PT_CLOSEFIGURE) FScratchDevice.CloseFigure();
    }
    FScratchDevice.CloseFigure();
    if (!FState.Brush->IsNull()) DeviceFillPath(FScratchDevice, FState.PolyFillMode, *FState.Brush);
  }
  // The stroke uses the path as recorded and not the closed copy, so open figures get no line from
  // end to start. It comes after the fill and lies on top of it.
  if (stroke && !FState.Pen->IsNull()) DeviceStrokePath(FPath, *FState.Pen, PenMatrix());
  // Painting uses the path up, even when a null pen or brush has painted nothing.
  DiscardPath();
  return true;
}

BOOL TDeviceContext::StrokePath() { return PaintPath(false, true); }
BOOL TDeviceContext::FillPath() { return PaintPath(true, false); }
BOOL TDeviceContext::StrokeAndFillPath() { return PaintPath(true, true); }

int TDeviceContext::GetPath(POINT* points, BYTE* types, int count) const {
  if (!FPathDone) return -1;
  const int size = static_cast<int>(FPath.Count());
  // A count of 0 asks for the size only, and the arrays may then be null. A count smaller than the
  // path fails, and nothing is written.
  if (count == 0) return size;
  if (points == nullptr || types == nullptr || count < size) return -1;
  const TAffine& m = LogicalToDevice();
  if (!m.IsInvertible()) return -1;
  const TAffine inverse = m.Inverse();
  for (int i = 0; i < size; ++i) {
    // The path is stored in device units and goes back through the transform in force now, which
    // need not be the one it was drawn with.
    const TPointF p = inverse.Apply(FPath.Points()[static_cast<size_t>(i)].x,
                                    FPath.Points()[static_cast<size_t>(i)].y);
    points[i] = {ToPixel(p.x), ToPixel(p.y)};
    types[i] = FPath.Types()[static_cast<size_t>(i)];
  }
  return size;
}

// ---- Areas ----

int TDeviceContext::FillRect(const RECT* rect, HBRUSH brush) {
  if (rect == nullptr || brush == nullptr) return 0;
  RECT r;
  if (DeviceRect(rect->left, rect->top, rect->right, rect->bottom, r)) {
    // The brush is the caller's and not the selected one. An empty rectangle or a null brush
    // paints nothing and still succeeds. These area calls paint at once, also while a path is
    // open.
    if (!IsEmptyRect(r) && !brush->IsNull()) DeviceFillRect(r, *brush);
    return 1;
  }
  DevicePolygonOfRect(rect->left, rect->top, rect->right, rect->bottom, FScratchDevice);
  if (!brush->IsNull()) DeviceFillPath(FScratchDevice, ALTERNATE, *brush);
  return 1;
}

void TDeviceContext::FillDeviceRegion(const TRegionData& region, const TGdiBrush& brush) {
  if (brush.IsNull()) return;
  for (const RECT& r : region.Rects()) DeviceFillRect(r, brush);
}

int TDeviceContext::FrameRect(const RECT* rect, HBRUSH brush) {
  if (rect == nullptr || brush == nullptr) return 0;
  if (rect->left >= rect->right || rect->top >= rect->bottom) return 1;
  // A border one logical unit wide inside the rectangle.
  TRegionData frame, inner;
  LogicalRectToRegion(rect->left, rect->top, rect->right, rect->bottom, frame);
  LogicalRectToRegion(rect->left + 1, rect->top + 1, rect->right - 1, rect->bottom - 1, inner);
  // The inner area is taken out only when both sides are longer than 2. A rectangle one unit wide
  // would have inner edges in swapped order, which get sorted into a real rectangle and would cut
  // into the frame. The differences are made in 64 bits, as they can exceed 32.
  if (int64_t{rect->right} - rect->left > 2 && int64_t{rect->bottom} - rect->top > 2) {
    frame.Combine(frame, &inner, RGN_DIFF);
  }
  FillDeviceRegion(frame, *brush);
  return 1;
}

BOOL TDeviceContext::InvertRect(const RECT* rect) {
  if (rect == nullptr) return false;
  RECT r;
  if (DeviceRect(rect->left, rect->top, rect->right, rect->bottom, r)) {
    if (!IsEmptyRect(r)) DevicePatBlt(r, DSTINVERT);
    return true;
  }
  TRegionData region;
  LogicalRectToRegion(rect->left, rect->top, rect->right, rect->bottom, region);
  // The pieces come from one region in which overlaps are already merged. A pixel inverted twice
  // would be back at its first colour.
  for (const RECT& part : region.Rects()) DevicePatBlt(part, DSTINVERT);
  return true;
}

BOOL TDeviceContext::FillRgn(HRGN region, HBRUSH brush) {
  if (region == nullptr || brush == nullptr) return false;
  TRegionData device;
  // The region is given in logical units and is converted before it is filled.
  LogicalRegionToDevice(region->Data(), device);
  FillDeviceRegion(device, *brush);
  return true;
}

BOOL TDeviceContext::FrameRgn(HRGN region, HBRUSH brush, int width, int height) {
  if (region == nullptr || brush == nullptr || width <= 0 || height <= 0) return false;
  // The frame is what the region loses when shrunk by width and height.
  const TRegionData& outer = region->Data();
  TRegionData inner = outer, shifted;
  for (const auto& [dx, dy] :
       {std::pair{width, 0}, std::pair{-width, 0}, std::pair{0, height}, std::pair{0, -height}}) {
    // Each shift starts from the outer region. What lies in all four shifted copies and in the
    // region itself is the inner part. For a span from 0 to 10 and a width of 2 the copies cover 2
    // to 12 and -2 to 8, the inner part is 2 to 8, and the frame is 0 to 2 and 8 to 10.
    shifted = outer;
    shifted.Offset(dx, dy);
    inner.Combine(inner, &shifted, RGN_AND);
  }
  TRegionData frame, device;
  frame.Combine(outer, &inner, RGN_DIFF);
  LogicalRegionToDevice(frame, device);
  FillDeviceRegion(device, *brush);
  return true;
}

BOOL TDeviceContext::InvertRgn(HRGN region) {
  if (region == nullptr) return false;
  TRegionData device;
  LogicalRegionToDevice(region->Data(), device);
  for (const RECT& r : device.Rects()) DevicePatBlt(r, DSTINVERT);
  return true;
}

BOOL TDeviceContext::PaintRgn(HRGN region) { return FillRgn(region, FState.Brush); }

// ---- Blits and pixels ----

BOOL TDeviceContext::PatBlt(int x, int y, int width, int height, DWORD rop) {
  // An operation that needs a source cannot be done here. StretchBlt and StretchDIBits send the
  // operations without a source to this method.
  if (RopUsesSource(rop) || !BlitFits(x, width) || !BlitFits(y, height)) return false;
  RECT r;
  if (DeviceRect(x, y, x + width, y + height, r)) {
    if (!IsEmptyRect(r)) DevicePatBlt(r, rop);
    return true;
  }
  TRegionData region;
  LogicalRectToRegion(x, y, x + width, y + height, region);
  for (const RECT& part : region.Rects()) DevicePatBlt(part, rop);
  return true;
}

bool TDeviceContext::BltGeometry(int x, int y, int width, int height, HDC source, int xSource,
                                 int ySource, int widthSource, int heightSource, RECT& destination,
                                 RECT& sourceRect) const {
  const TAffine& m = LogicalToDevice();
  // The source rectangle is mapped by the source context's own transform, which can differ from
  // that of the destination.
  const TAffine& ms = source->LogicalToDevice();
  // Rotated blits are not supported: bitmaps are placed on the pixel grid.
  if (!m.IsAxisAligned() || !ms.IsAxisAligned()) return false;
  if (!BlitFits(x, width) || !BlitFits(y, height) || !BlitFits(xSource, widthSource) ||
      !BlitFits(ySource, heightSource)) {
    return false;
  }
  // The edges are added in 32 bits, which the test above has shown to fit.
  const auto [dx0, dx1] = BlitEdges(x, width);
  const auto [dy0, dy1] = BlitEdges(y, height);
  const auto [sx0, sx1] = BlitEdges(xSource, widthSource);
  const auto [sy0, sy1] = BlitEdges(ySource, heightSource);
  const TPointF d0 = m.Apply(dx0, dy0), d1 = m.Apply(dx1, dy1);
  const TPointF s0 = ms.Apply(sx0, sy0), s1 = ms.Apply(sx1, sy1);
  destination = {ToPixel(d0.x), ToPixel(d0.y), ToPixel(d1.x), ToPixel(d1.y)};
  sourceRect = {ToPixel(s0.x), ToPixel(s0.y), ToPixel(s1.x), ToPixel(s1.y)};
  // A mirrored source becomes a mirrored destination over a plain source.
  if (sourceRect.left > sourceRect.right) {
    std::swap(sourceRect.left, sourceRect.right);
    std::swap(destination.left, destination.right);
  }
  if (sourceRect.top > sourceRect.bottom) {
    std::swap(sourceRect.top, sourceRect.bottom);
    std::swap(destination.top, destination.bottom);
  }
  // Unequal edges are enough for the destination, because swapped ones are valid there. The source
  // is in order by now, so the usual test for emptiness fits it.
  return destination.left != destination.right && destination.top != destination.bottom &&
         !IsEmptyRect(sourceRect);
}

BOOL TDeviceContext::BitBlt(int x, int y, int width, int height, HDC source, int xSource,
                            int ySource, DWORD rop) {
  // The logical size is the same on both sides, but different mappings in the two contexts can
  // still stretch the picture.
  return StretchBlt(x, y, width, height, source, xSource, ySource, width, height, rop);
}

BOOL TDeviceContext::StretchBlt(int x, int y, int width, int height, HDC source, int xSource,
                                int ySource, int widthSource, int heightSource, DWORD rop) {
  // Tested first, so that an operation without a source works with a null source context.
  if (!RopUsesSource(rop)) return PatBlt(x, y, width, height, rop);
  if (source == nullptr) return false;
  cairo_surface_t* surface = source->SourceSurface();
  if (surface == nullptr) return false;
  RECT destination, sourceRect;
  if (!BltGeometry(x, y, width, height, source, xSource, ySource, widthSource, heightSource,
                   destination, sourceRect)) {
    // No width or height means that there is nothing to draw, which counts as success; other
    // failures of the geometry answer false.
    return width == 0 || height == 0;
  }
  const bool monochrome = source->FState.Bitmap ? source->FState.Bitmap->IsMonochrome() : false;
  DeviceStretchBlt(destination, surface, sourceRect, monochrome, rop);
  return true;
}

int TDeviceContext::StretchDIBits(int x, int y, int width, int height, int xSource, int ySource,
                                  int widthSource, int heightSource, const void* bits,
                                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!RopUsesSource(rop)) return PatBlt(x, y, width, height, rop) ? 1 : 0;
  if (info == nullptr || bits == nullptr || usage != DIB_RGB_COLORS) return 0;
  // The whole picture is converted before the wanted part is cut from it. It belongs to this call
  // and is freed on return.
  std::unique_ptr<TGdiBitmap> image = BitmapFromDib(*info, bits);
  if (!image) return 0;
  // Source rows count from the bottom of a bottom-up picture.
  const int32_t imageHeight = image->Height();
  const bool bottomUp = DibIsBottomUp(*info);
  // In a bottom-up picture of 100 rows, a part of 20 rows from row 10 starts at 100 - 30 = 70 from
  // the top. The sum is made in 64 bits, as the caller's numbers may exceed 32 together.
  const int64_t top64 =
      bottomUp ? int64_t{imageHeight} - (int64_t{ySource} + heightSource) : ySource;
  if (!BlitFits(x, width) || !BlitFits(y, height) || !BlitFits(xSource, widthSource) ||
      !BlitFits(top64, heightSource)) {
    return 0;
  }
  const int32_t top = static_cast<int32_t>(top64);
  const TAffine& m = LogicalToDevice();
  if (!m.IsAxisAligned()) return 0;
  const auto [dx0, dx1] = BlitEdges(x, width);
  const auto [dy0, dy1] = BlitEdges(y, height);
  const auto [sx0, sx1] = BlitEdges(xSource, widthSource);
  const auto [sy0, sy1] = BlitEdges(top, heightSource);
  const TPointF d0 = m.Apply(dx0, dy0), d1 = m.Apply(dx1, dy1);
  RECT destination{ToPixel(d0.x), ToPixel(d0.y), ToPixel(d1.x), ToPixel(d1.y)};
  // The source is counted in pixels of the picture, so only the destination goes through the
  // transform. Mirrors are then moved to the destination as in BltGeometry.
  RECT sourceRect{sx0, sy0, sx1, sy1};
  if (sourceRect.left > sourceRect.right) {
    std::swap(sourceRect.left, sourceRect.right);
    std::swap(destination.left, destination.right);
  }
  if (sourceRect.top > sourceRect.bottom) {
    std::swap(sourceRect.top, sourceRect.bottom);
    std::swap(destination.top, destination.bottom);
  }
  if (destination.left == destination.right || destination.top == destination.bottom ||
      IsEmptyRect(sourceRect)) {
    return 0;
  }
  // A device-independent bitmap of one bit carries its own two colours,
  // already in its pixels: it is no monochrome source that takes the text
  // and background colours.
  DeviceStretchBlt(destination, image->Surface(), sourceRect, false, rop);
  // The answer is the height of the whole picture and not the number of rows drawn.
  return imageHeight;
}

BOOL TDeviceContext::AlphaBlend(int x, int y, int width, int height, HDC source, int xSource,
                                int ySource, int widthSource, int heightSource,
                                BLENDFUNCTION blend) {
  // Negative sizes are refused, so a mirrored result can only come from the transform of either
  // context.
  if (source == nullptr || blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 ||
      widthSource < 0 || heightSource < 0) {
    return false;
  }
  cairo_surface_t* surface = source->SourceSurface();
  if (surface == nullptr) return false;
  RECT destination, sourceRect;
  if (!BltGeometry(x, y, width, height, source, xSource, ySource, widthSource, heightSource,
                   destination, sourceRect)) {
    return width == 0 || height == 0;
  }
  DeviceAlphaBlend(destination, surface, sourceRect, blend);
  return true;
}

BOOL TDeviceContext::TransparentBlt(int x, int y, int width, int height, HDC source, int xSource,
                                    int ySource, int widthSource, int heightSource,
                                    UINT transparent) {
  if (source == nullptr || width < 0 || height < 0 || widthSource < 0 || heightSource < 0) {
    return false;
  }
  cairo_surface_t* surface = source->SourceSurface();
  if (surface == nullptr) return false;
  RECT destination, sourceRect;
  if (!BltGeometry(x, y, width, height, source, xSource, ySource, widthSource, heightSource,
                   destination, sourceRect)) {
    return width == 0 || height == 0;
  }
  // The high byte is dropped, so the colour to leave out is compared by its three colour bytes
  // only.
  DeviceTransparentBlt(destination, surface, sourceRect, transparent & 0x00FFFFFF);
  return true;
}

BOOL TDeviceContext::GradientFill(const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh,
                                  ULONG meshCount, ULONG mode) {
  if (vertices == nullptr || mesh == nullptr || vertexCount == 0) return false;
  if (mode > GRADIENT_FILL_TRIANGLE) return false;
  // Every index must name a vertex.
  const ULONG perItem = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  const auto* indexes = static_cast<const ULONG*>(mesh);
  // The mesh is read as a plain row of indexes, two for a rectangle and three for a triangle. All
  // are checked before anything is drawn.
  for (ULONG i = 0; i < meshCount * perItem; ++i) {
    if (indexes[i] >= vertexCount) return false;
  }
  // A rectangle is given by two corners, which cannot describe a turned one. Triangles keep their
  // shape under any transform.
  if (!LogicalToDevice().IsAxisAligned() && mode != GRADIENT_FILL_TRIANGLE) return false;
  // The caller's vertices are constant, so a copy takes the device positions; the colours stay as
  // they are.
  std::vector<TRIVERTEX> device(vertices, vertices + vertexCount);
  for (TRIVERTEX& v : device) {
    const TPointF p = DevicePoint(v.x, v.y);
    v.x = static_cast<LONG>(p.x);
    v.y = static_cast<LONG>(p.y);
  }
  DeviceGradientFill(device.data(), vertexCount, mesh, meshCount, mode);
  return true;
}

COLORREF TDeviceContext::SetPixel(int x, int y, COLORREF color) {
  const TPointF p = DevicePoint(x, y);
  const int32_t px = static_cast<int32_t>(p.x), py = static_cast<int32_t>(p.y);
  // A pixel outside the device or the clip is not set, and CLR_INVALID says so. Otherwise the
  // answer is the colour that was asked for, without its high byte.
  if (!IsVisible(px, py)) return CLR_INVALID;
  DeviceSetPixel(px, py, color & 0x00FFFFFF);
  return color & 0x00FFFFFF;
}

BOOL TDeviceContext::SetPixelV(int x, int y, COLORREF color) {
  // A stored colour has a zero high byte, so it can never equal CLR_INVALID.
  return SetPixel(x, y, color) != CLR_INVALID;
}

COLORREF TDeviceContext::GetPixel(int x, int y) {
  const TPointF p = DevicePoint(x, y);
  const int32_t px = static_cast<int32_t>(p.x), py = static_cast<int32_t>(p.y);
  if (!IsVisible(px, py)) return CLR_INVALID;
  return DeviceGetPixel(px, py);
}

BOOL TDeviceContext::GdiComment(UINT size, const BYTE* data) {
  // The comment is not kept; the call only checks that a non-empty one has data.
  return size == 0 || data != nullptr;
}

// ---- Backend defaults: a device that paints nothing ----

void TDeviceContext::DeviceFillPath(const TPathData&, int, const TGdiBrush&) {}
void TDeviceContext::DeviceStrokePath(const TPathData&, const TGdiPen&, const TAffine&) {}
void TDeviceContext::DeviceFillRect(const RECT&, const TGdiBrush&) {}
void TDeviceContext::DevicePatBlt(const RECT&, DWORD) {}
void TDeviceContext::DeviceStretchBlt(const RECT&, cairo_surface_t*, const RECT&, bool, DWORD) {}
void TDeviceContext::DeviceAlphaBlend(const RECT&, cairo_surface_t*, const RECT&, BLENDFUNCTION) {}
void TDeviceContext::DeviceTransparentBlt(const RECT&, cairo_surface_t*, const RECT&, COLORREF) {}
void TDeviceContext::DeviceGradientFill(const TRIVERTEX*, ULONG, const void*, ULONG, ULONG) {}
void TDeviceContext::DeviceDrawGlyphs(const TDeviceGlyphRun&) {}
void TDeviceContext::DeviceSetPixel(int, int, COLORREF) {}
// The same answer as for a clipped pixel, since this device has no pixels to read.
COLORREF TDeviceContext::DeviceGetPixel(int, int) { return CLR_INVALID; }
