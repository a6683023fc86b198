// The generic drawing device: creation, reset, the state-setting
// operations, path levels, the writer-state stack and the unit's helpers.
#include "pdf/ZqGenDC.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "pdf/ZqGenDCMath.h"
#include "platform/rtl/exceptions.h"

// ---- Process-wide values ----

namespace {
// Copied by each device when it is created; changing it later does not affect devices that exist.
int32_t GDefaultQuickZoomLevel = 1;
bool GEMFDebugSwitch = false;

// Being marked as never returning lets functions with a result call it without a return statement
// of their own.
[[noreturn]] void Abstract() { throw EAbstractError("Abstract Error"); }
}  // namespace

TZqPSFigureMode ZqPolyPolygonNullPenMode = zqsStrokeAndFill;
bool ZqGradientFillAvailable = false;

// A negative level is ignored, yet the answer is still true.
bool ZqSetDefaultQuickZoomLevel(int32_t level) {
  if (level >= 0) GDefaultQuickZoomLevel = level;
  return true;
}
int32_t ZqDefaultQuickZoomLevel() { return GDefaultQuickZoomLevel; }
void ZqSetEMFDebugSwitch(bool on) { GEMFDebugSwitch = on; }
bool ZqEMFDebugSwitch() { return GEMFDebugSwitch; }

// The drawing layer always has the gradient fill. Start-up and shut-down
// count: only the first start-up and the matching last shut-down act.
namespace {
int32_t GGenDCStarted = 0;
}

void ZqGenDCStartup() {
  if (GGenDCStarted++ != 0) return;
  ZqGradientFillAvailable = true;
}

void ZqGenDCShutdown() {
  // A surplus shut-down is ignored. If the count fell to -1, the next start-up would not find 0
  // and would leave the gradient fill off.
  if (GGenDCStarted == 0 || --GGenDCStarted != 0) return;
  ZqGradientFillAvailable = false;
}

// ---- Helpers ----

void ExchangeInt(int32_t& a, int32_t& b) {
  const int32_t t = a;
  a = b;
  b = t;
}

void SetRectLTRB(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TZqRect& R) {
  R = TZqRect{Left, Top, Right, Bottom};
}

// Cuts toward zero instead of rounding: 7 * 3 / 2 gives 10, and -7 * 3 / 2 gives -10. A result
// outside 32 bits, such as the lowest value divided by -1, is limited to the range.
int32_t MulDivTrunc(int32_t a, int32_t b, int32_t c) {
  if (c == 0) throw EZeroDivide("Division by zero");
  // |a*b| < 2^62, so the quotient has no overflow in 64 bits.
  return ZqClamp32(int64_t{a} * b / c);
}

// The result applies A first and B second. With A doubling and B shifting by 10, the point 3 goes
// to 16; with the two exchanged it goes to 26.
void CombineXForm(const TZqXFORM& A, const TZqXFORM& B, TZqXFORM& R) {
  // The result is built apart from R, so R may be the same object as A or B.
  TZqXFORM r;
  r.eM11 = A.eM11 * B.eM11 + A.eM12 * B.eM21;
  r.eM12 = A.eM11 * B.eM12 + A.eM12 * B.eM22;
  r.eM21 = A.eM21 * B.eM11 + A.eM22 * B.eM21;
  r.eM22 = A.eM21 * B.eM12 + A.eM22 * B.eM22;
  r.eDx = A.eDx * B.eM11 + A.eDy * B.eM21 + B.eDx;
  r.eDy = A.eDx * B.eM12 + A.eDy * B.eM22 + B.eDy;
  R = r;
}

TColor MixGradientColor(TColor c1, TColor c2, long double pos, long double start,
                        long double stop) {
  // These two tests also cover an empty range: with start equal to stop, a numeric position meets
  // one of them, and the division below never sees a zero width.
  if (pos <= start) return c1;
  if (pos >= stop) return c2;
  if (c1 == c2) return c1;
  const long double t = (pos - start) / (stop - start);
  // Written as a negated condition because comparisons with a value that is no number are false; a
  // plain range test would let it through.
  if (!(t >= 0 && t <= 1)) return c1;  // no number: the first colour
  uint32_t result = 0;
  // The three low bytes are mixed one by one, and the highest byte of the result is 0.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t a = (static_cast<uint32_t>(c1) >> shift) & 0xFF;
    const int32_t b = (static_cast<uint32_t>(c2) >> shift) & 0xFF;
    int32_t v = a;
    // The step is cut to a whole number and goes from a towards b, so it does not overshoot.
    // Halfway from 0 to 255 gives 127, and halfway from 255 to 0 gives 128.
    if (a < b) v = a + static_cast<int32_t>((b - a) * t);
    if (a > b) v = a - static_cast<int32_t>((a - b) * t);
    result |= static_cast<uint32_t>(v & 0xFF) << shift;
  }
  return static_cast<TColor>(result);
}

// ---- Creation and reset ----

TZqGenericDevice::TZqGenericDevice()
    : FStack(std::make_unique<TZqDCStack>()),
      FGDIObjects(std::make_unique<TZqGenericDeviceObjects>()) {
  // The stack must know its device before InitDC below works on it.
  FStack->FDevice = this;
  QuickZoomLevel = QuickZoomLevelDefault = GDefaultQuickZoomLevel;
  // A descendant with a reset of its own runs it from its constructor.
  TZqGenericDevice::InitDC();
  // InitDC does not touch the modes, so they survive a later reset.
  FDeviceModes = TZqDevModes{zqClipRectSupport, zqArabicAlwaysAsOutline};
  FDeviceModesEx.Clear();
}

TZqGenericDevice::~TZqGenericDevice() {
  FStack.reset();  // entries may park writer states
  FreeWrittenData();
}

void TZqGenericDevice::FreeWrittenData() {
  while (PopWrittenData()) {
  }
}

// Brings the device back to its starting state: justification, stack, objects and writer states
// are emptied, then the scale is set from the page resolution. The two page resolutions must be
// set and not 0, as they are divisors here.
void TZqGenericDevice::InitDC() {
  QuickZoomLevel = QuickZoomLevelDefault;
  fJustTextBreakExtra = fJustTextBreakCount = fJustTextError = 0;
  FStack->FCurrentWorldLocked = false;
  FTransparentBitColor = 0xFFFFFF;
  FStack->Clear();
  FGDIObjects->Clear();
  FreeWrittenData();
  FStack->FDeviceXRes = PageXResolution;
  FStack->FDeviceYRes = PageYResolution;
  // One device unit becomes 72 / resolution points, so 0.12 at 600 units per inch.
  FStack->FDeviceWorld = TZqXFORM{72.0f / static_cast<float>(PageXResolution), 0, 0,
                                  72.0f / static_cast<float>(PageYResolution), 0, 0};
  // The stack was emptied, so the text matrix has to be set up again before the next text.
  FNeedTextWorld = true;
}

// ---- Hooks with a body here ----

bool TZqGenericDevice::PSPlayStartPage(int32_t, int32_t, int32_t, int32_t) { return false; }
// The hooks in this group do nothing by default, so a device without the feature simply skips it;
// the drawing operations further down throw instead.
void TZqGenericDevice::PSPlayEndPage(bool) {}
void TZqGenericDevice::PSPlayFinish() {}
int32_t TZqGenericDevice::PSStretchDIBits(bool, float, float, float, float, int32_t, int32_t,
                                          int32_t, int32_t, bool, const void*,
                                          const TZqBitmapInfo*, const TZqPalletteEntry*, uint32_t,
                                          TPSStretchModes) {
  return 0;
}
void TZqGenericDevice::CheckFont() {}
void TZqGenericDevice::NextAddBitmapIsMask(int32_t) {}
void TZqGenericDevice::CloseFigure() {}
void TZqGenericDevice::PaintRgnData(int32_t, const uint8_t*) {}
void TZqGenericDevice::DrawXObject(int32_t, float, float, float, float, bool) {}

// ---- Drawing operations the content device supplies ----

void TZqGenericDevice::PolyBezier(const TZqPoint*, uint32_t, bool) { Abstract(); }
// A call that ends up in one of these bodies stops with an error, so missing drawing support
// cannot pass unnoticed as an empty page.
void TZqGenericDevice::Polygon(const TZqPoint*, uint32_t) { Abstract(); }
void TZqGenericDevice::Polyline(const TZqPoint*, uint32_t, bool, bool, bool) { Abstract(); }
void TZqGenericDevice::PolyPolyline(const TZqPoint*, const int32_t*, uint32_t) { Abstract(); }
void TZqGenericDevice::PolyPolygon(const TZqPoint*, const int32_t*, uint32_t) { Abstract(); }
void TZqGenericDevice::SetPixelV(int32_t, int32_t, TColor) { Abstract(); }
void TZqGenericDevice::MoveToEx(int32_t, int32_t, TZqPoint*) { Abstract(); }
void TZqGenericDevice::PSRestoreState() { Abstract(); }
void TZqGenericDevice::PSSaveState() { Abstract(); }
void TZqGenericDevice::PSStartGraphic(bool) { Abstract(); }
void TZqGenericDevice::AngleArc(int32_t, int32_t, int32_t, float, float) { Abstract(); }
void TZqGenericDevice::Ellipse(int32_t, int32_t, int32_t, int32_t, bool) { Abstract(); }
void TZqGenericDevice::Rectangle(int32_t, int32_t, int32_t, int32_t) { Abstract(); }
void TZqGenericDevice::FillRect(int32_t, int32_t, int32_t, int32_t, TColor) { Abstract(); }
void TZqGenericDevice::FillRectF(float, float, float, float, TColor) { Abstract(); }
void TZqGenericDevice::RoundRect(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  Abstract();
}
void TZqGenericDevice::Arc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           bool) {
  Abstract();
}
void TZqGenericDevice::Chord(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t) {
  Abstract();
}
void TZqGenericDevice::Pie(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t) {
  Abstract();
}
void TZqGenericDevice::LineTo(int32_t, int32_t) { Abstract(); }
void TZqGenericDevice::PolyDraw(const TZqPoint*, const uint8_t*, int32_t) { Abstract(); }
void TZqGenericDevice::StrokeAndFillPath(bool, bool) { Abstract(); }
void TZqGenericDevice::SelectClipPath(int32_t) { Abstract(); }
void TZqGenericDevice::SelectClipRGN(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     const void*) {
  Abstract();
}
void TZqGenericDevice::GDIComment(int32_t, const void*) { Abstract(); }
void TZqGenericDevice::BitBlt(int32_t, int32_t, int32_t, int32_t, uint32_t) { Abstract(); }
int32_t TZqGenericDevice::StretchDIBits(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                        int32_t, int32_t, const void*, const void*, uint32_t,
                                        uint32_t, bool) {
  Abstract();
}
void TZqGenericDevice::ExtTextOut(int32_t, int32_t, uint32_t, TZqRect&, const char16_t*,
                                  const char*, int32_t, const int32_t*) {
  Abstract();
}

// Draws one text in pieces, each with its own box, on a single baseline. The x position of a piece
// is the sum of the widths before it, so the joined pieces stand where the whole text would have
// put them.
void TZqGenericDevice::ExtTextOutJoined(int32_t X, int32_t Y, const char16_t* p, int32_t Count,
                                        const int32_t* pDx,
                                        const std::vector<TZqTextPiece>& Pieces) {
  // Kept in 64 bits so that a long row of widths cannot overflow; it is limited to 32 bits only
  // for the call.
  int64_t x = X;
  int32_t done = 0;
  for (size_t k = 0; k < Pieces.size(); ++k) {
    // Starts are held between the end of the last piece and Count, so pieces in wrong order never
    // repeat text or read past it. With Count 10 and starts 0, 6 and 4, the first piece draws 0 to
    // 6, the second is empty and the third draws 6 to 10.
    const int32_t start = std::clamp(Pieces[k].Start, done, Count);
    const int32_t end =
        k + 1 < Pieces.size() ? std::clamp(Pieces[k + 1].Start, start, Count) : Count;
    // Each piece ends where the next begins, so a gap can occur only before the first one; its
    // characters are not drawn but still move x.
    for (int32_t i = done; i < start; ++i) x += pDx[i];
    if (end > start) {
      // ExtTextOut takes the box by a changeable reference, so it gets a copy and the caller's
      // piece stays as it is.
      TZqRect box = Pieces[k].Box;
      ExtTextOut(ZqClamp32(x), Y, 0, box, p + start, nullptr, end - start, pDx + start);
    }
    for (int32_t i = start; i < end; ++i) x += pDx[i];
    done = end;
  }
}

// ---- Window, viewport and mapping ----

namespace {

// Stores a new point value; answers whether it changed.
bool StorePoint(TZqPoint& field, int32_t x, int32_t y, TZqPoint* old) {
  // Written before the comparison, so the caller gets the old value even when nothing changes.
  if (old != nullptr) *old = field;
  if (field.X == x && field.Y == y) return false;
  field = TZqPoint{x, y};
  return true;
}

}  // namespace

void TZqGenericDevice::SetWindowExtEx(int32_t X, int32_t Y, TZqPoint* lppt) {
  TZqDCStackVar& s = *DCData();
  // An unchanged value leaves both flags alone and saves a needless new matrix. fWorldDirty
  // belongs to the state on the stack, FNeedWorld to the device.
  if (!StorePoint(s.cWindowExt, X, Y, lppt)) return;
  s.fWorldDirty = true;
  FNeedWorld = true;
}

void TZqGenericDevice::SetWindowOrgEx(int32_t X, int32_t Y, TZqPoint* lppt) {
  TZqDCStackVar& s = *DCData();
  if (!StorePoint(s.cWindowOrg, X, Y, lppt)) return;
  s.fWorldDirty = true;
  FNeedWorld = true;
}

void TZqGenericDevice::SetViewPortExtEx(int32_t X, int32_t Y, TZqPoint* lppt) {
  TZqDCStackVar& s = *DCData();
  if (!StorePoint(s.cViewPortExt, X, Y, lppt)) return;
  s.fWorldDirty = true;
  // Set only when the extent really changed; setting the values it already has does not count as
  // having a viewport.
  s.HasViewPort = true;
  FNeedWorld = true;
}

void TZqGenericDevice::SetViewPortOrgEx(int32_t X, int32_t Y, TZqPoint* lppt) {
  TZqDCStackVar& s = *DCData();
  if (!StorePoint(s.cViewPortOrg, X, Y, lppt)) return;
  s.fWorldDirty = true;
  FNeedWorld = true;
}

void TZqGenericDevice::SetBrushOrgEx(int32_t X, int32_t Y, TZqPoint* lppt) {
  TZqDCStackVar& s = *DCData();
  // The brush origin has no part in the coordinate matrix, so neither flag is raised.
  if (lppt != nullptr) *lppt = TZqPoint{s.fBrushOrgX, s.fBrushOrgY};
  s.fBrushOrgX = X;
  s.fBrushOrgY = Y;
}

namespace {

// Both denominators are checked before either extent changes.
void ScaleExtent(TZqPoint& extent, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom,
                 TZqSize* size) {
  // Filled before the check, so the old extent is delivered even if the call then throws.
  if (size != nullptr) *size = TZqSize{extent.X, extent.Y};
  if (xDenom == 0 || yDenom == 0) throw EZeroDivide("Division by zero");
  // The fraction is lost: an extent of 100 scaled by 1/3 becomes 33, and scaling by 3 afterwards
  // gives 99.
  extent.X = MulDivTrunc(extent.X, xNum, xDenom);
  extent.Y = MulDivTrunc(extent.Y, yNum, yDenom);
}

}  // namespace

void TZqGenericDevice::ScaleViewportExtEx(int32_t Xnum, int32_t Xdenom, int32_t Ynum,
                                          int32_t Ydenom, TZqSize* size) {
  TZqDCStackVar& s = *DCData();
  ScaleExtent(s.cViewPortExt, Xnum, Xdenom, Ynum, Ydenom, size);
  s.fWorldDirty = true;
}

void TZqGenericDevice::ScaleWindowExtEx(int32_t Xnum, int32_t Xdenom, int32_t Ynum,
                                        int32_t Ydenom, TZqSize* size) {
  TZqDCStackVar& s = *DCData();
  ScaleExtent(s.cWindowExt, Xnum, Xdenom, Ynum, Ydenom, size);
  s.fWorldDirty = true;
}

int32_t TZqGenericDevice::SetMapMode(int32_t mode) {
  TZqDCStackVar& s = *DCData();
  const int32_t previous = s.cMapMode;
  // Nothing is recomputed for the mode already set. RestoreDC relies on this test and stores -1
  // first to get past it.
  if (mode == previous) return previous;
  s.cMapMode = mode;
  TZqDCStack& st = *FStack;
  switch (mode) {
    // One unit is one pixel of the metafile, with y running down, so the resolution is that of the
    // metafile.
    case 1:
      st.FDeviceXRes = st.FMetafileXRes;
      st.FDeviceYRes = st.FMetafileYRes;
      st.fBottomUpY = false;
      break;
    // Modes 2 to 6 have fixed units with y running up: 0.1 mm, 0.01 mm, 0.01 inch, 0.001 inch and
    // 1/1440 inch. The resolution is the number of units per inch, such as 254 tenths of a
    // millimetre.
    case 2:
      st.FDeviceXRes = st.FDeviceYRes = 254;
      st.fBottomUpY = true;
      break;
    case 3:
      st.FDeviceXRes = st.FDeviceYRes = 2540;
      st.fBottomUpY = true;
      break;
    case 4:
      st.FDeviceXRes = st.FDeviceYRes = 100;
      st.fBottomUpY = true;
      break;
    case 5:
      st.FDeviceXRes = st.FDeviceYRes = 1000;
      st.fBottomUpY = true;
      break;
    case 6:
      st.FDeviceXRes = st.FDeviceYRes = 1440;
      st.fBottomUpY = true;
      break;
    // Other modes, among them 7 and 8 with their free extents, keep the resolution that was in
    // force.
    default:
      st.fBottomUpY = false;
      break;
  }
  s.fWorldDirty = true;
  // The direction is also kept in the state, so that it is saved and restored with it.
  s.fBottomUpY = st.fBottomUpY;
  FNeedWorld = true;
  // Points per unit: in mode 2 with a scale of 1 this is 72 / 254, about 0.2835. The resolutions
  // must not be 0, which in mode 1 depends on the metafile's values.
  st.FDeviceWorld.eM11 = static_cast<float>(72.0L / st.FDeviceXRes * st.FDeviceScaleX);
  st.FDeviceWorld.eM22 = static_cast<float>(72.0L / st.FDeviceYRes * st.FDeviceScaleY);
  return previous;
}

void TZqGenericDevice::SetWorldTransform(double eM11, double eM12, double eM21, double eM22,
                                         double eDx, double eDy) {
  const double zoom = QuickZoomDivisor();
  // Translations far off the page, and values that are no numbers, are
  // dropped with the whole transform.
  if (!std::isfinite(eM11) || !std::isfinite(eM12) || !std::isfinite(eM21) ||
      !std::isfinite(eM22) || !std::isfinite(eDx) || !std::isfinite(eDy)) {
    return;
  }
  // The limit applies after dividing by the zoom: with a divisor of 2, a shift of 992000 is
  // dropped and 991999 is still taken. When dropped, the previous transform stays in force.
  if (std::fabs(eDx / zoom) >= 496000 || std::fabs(eDy / zoom) >= 496000) return;
  TZqDCStackVar& s = *DCData();
  s.fWorld = TZqXFORM{static_cast<float>(eM11), static_cast<float>(eM12),
                      static_cast<float>(eM21), static_cast<float>(eM22),
                      static_cast<float>(eDx),  static_cast<float>(eDy)};
  s.fWorldDirty = true;
  s.fUseWorld = true;
  FNeedWorld = true;
}

void TZqGenericDevice::ModifyWorldTransform(const TZqXFORM* pform, int32_t mode) {
  TZqDCStackVar& s = *DCData();
  // Mode 1 returns to the identity and ignores pform. Mode 2 applies the new transform before the
  // present one, mode 3 after it. With a shift of 10 in force and a doubling passed in, the point
  // 3 goes to 16 in mode 2 and to 26 in mode 3.
  if (mode == 1) {
    s.fWorld = kZqIdentityXForm;
    s.fUseWorld = false;
  } else if ((mode == 2 || mode == 3) && pform != nullptr) {
    TZqXFORM r;
    if (mode == 2) {
      CombineXForm(*pform, s.fWorld, r);
    } else {
      CombineXForm(s.fWorld, *pform, r);
    }
    s.fWorld = r;
    s.fUseWorld = true;
  }
  s.fWorldDirty = true;
  FNeedWorld = true;
}

void TZqGenericDevice::SetResolution(int32_t XRes, int32_t YRes) {
  TZqDCStack& st = *FStack;
  // A zero on either axis only lifts the lock; the present matrix and the zoom level stay.
  if (XRes == 0 || YRes == 0) {
    st.FCurrentWorldLocked = false;
    return;
  }
  const float sx = 72.0f / static_cast<float>(XRes);
  const float sy = 72.0f / static_cast<float>(YRes);
  // The small tolerance keeps float rounding from counting as a change. Only the two scale factors
  // are compared.
  if (std::fabs(sx - st.FCurrentWorld.eM11) > 0.00001f ||
      std::fabs(sy - st.FCurrentWorld.eM22) > 0.00001f) {
    FNeedWorld = true;
  }
  st.FCurrentWorld = TZqXFORM{sx, 0, 0, sy, 0, 0};
  st.FCurrentWorldLocked = true;
  st.FCurrentTextWorld = kZqIdentityXForm;
  QuickZoomLevel = QuickZoomLevelDefault;
  // The offset is held in points and is converted to the new units: 842 points at 600 units per
  // inch give 7016.67, so 7017. It must follow each change of resolution, as OutputY adds or
  // subtracts it.
  CoordinateYOff = ZqNearest(st.DeviceYOff / static_cast<double>(sy));
}

// ---- Attributes ----

int32_t TZqGenericDevice::SetBKMode(int32_t mode) {
  TZqDCStackVar& s = *DCData();
  const bool was = s.fOpaque;
  // Only 2 means opaque; other values count as transparent.
  s.fOpaque = mode == 2;
  // The old mode comes back as 2 or 0, never 1. Passing that answer in again still restores the
  // same state.
  return was ? 2 : 0;
}

int32_t TZqGenericDevice::SetPolyFillMode(int32_t mode) {
  TZqDCStackVar& s = *DCData();
  const bool was = s.fPolyFillWinding;
  // 2 selects the winding rule, other values the alternate one; the answer is again 2 or 0.
  s.fPolyFillWinding = mode == 2;
  return was ? 2 : 0;
}

int32_t TZqGenericDevice::SetRop2(uint32_t ropmode) {
  TZqDCStackVar& s = *DCData();
  const uint32_t previous = s.fROP2;
  s.fROP2 = ropmode;
  return static_cast<int32_t>(previous);
}

int32_t TZqGenericDevice::SetTextAlign(int32_t align) {
  TZqDCStackVar& s = *DCData();
  const int32_t previous = s.orgTextAlign;
  // The raw number is kept beside the decoded set, so the caller gets back exactly what was set
  // before.
  s.orgTextAlign = align;
  TZqTextAlign a;
  if ((align & 1) != 0) a.Include(zqal_UPDATECP);
  // Centre is both bits of 6 and contains the bit for right, so it has to be tested first; 6 would
  // otherwise be taken for right. The bit 4 alone leaves the text left aligned.
  if ((align & 6) == 6) {
    a.Include(zqal_CENTER);
  } else if ((align & 2) != 0) {
    a.Include(zqal_RIGHT);
  }
  // The same holds here: baseline is 24 and contains the bottom bit 8. The bit 16 alone leaves the
  // text aligned to the top.
  if ((align & 24) == 24) {
    a.Include(zqal_BASELINE);
  } else if ((align & 8) != 0) {
    a.Include(zqal_BOTTOM);
  }
  s.fSetTextAlign = a;
  return previous;
}

TColor TZqGenericDevice::SetTextColor(TColor Color) {
  TZqDCStackVar& s = *DCData();
  const TColor previous = s.fTextColor;
  s.fTextColor = Color;
  return previous;
}

TColor TZqGenericDevice::SetBKColor(TColor Color) {
  TZqDCStackVar& s = *DCData();
  const TColor previous = s.fBKColor;
  s.fBKColor = Color;
  return previous;
}

void TZqGenericDevice::SetArcDirection(int32_t ArcDirection) {
  // 2 is clockwise; other values count as counter-clockwise.
  DCData()->fArcDirectionClockWise = ArcDirection == 2;
}

void TZqGenericDevice::SetMiterLimit(float miter) {
  // Below 1 (or no number at all) the limit is 1.
  DCData()->fPenMiterLimit = miter >= 1 ? miter : 1;
}

void TZqGenericDevice::SetTextJustification(int32_t nBreakExtra, int32_t nBreakCount) {
  fJustTextBreakExtra = nBreakExtra;
  fJustTextBreakCount = nBreakCount;
  // The rounding remainder carries over between texts as long as justification is on and is
  // dropped when it is switched off. These three values belong to the device, so they are not part
  // of a state on the stack.
  if (nBreakExtra == 0) fJustTextError = 0;
}

void TZqGenericDevice::PolyDraw16(const TZqsPoint* pPt, const uint8_t* pTypes, int32_t Count) {
  if (Count <= 0) return;
  // The 16-bit points are widened into a buffer of their own, and the 32-bit PolyDraw does the
  // work; the point types are passed on unchanged.
  std::vector<TZqPoint> points(static_cast<size_t>(Count));
  for (int32_t i = 0; i < Count; ++i) points[static_cast<size_t>(i)] = TZqPoint{pPt[i].X, pPt[i].Y};
  PolyDraw(points.data(), pTypes, Count);
}

int32_t TZqGenericDevice::OffsetClipRgn(int32_t, int32_t) { return 0; }
int32_t TZqGenericDevice::ExcludeClipRect(int32_t, int32_t, int32_t, int32_t) { return 0; }

int32_t TZqGenericDevice::IntersectClipRect(int32_t X, int32_t Y, int32_t x1, int32_t y1) {
  // A rectangle starting left of 0 is passed on only if its top is above 0 in value: (-5, 3) is
  // selected, (-5, 0) leaves the clipping as it is.
  if (X >= 0 || Y > 0) SelectClipRGN(1, X, Y, x1, y1, 0, nullptr);
  return 0;
}

void TZqGenericDevice::FillRgnData(int32_t, const uint8_t*, int32_t) {}
void TZqGenericDevice::FrameRgnData(int32_t, const uint8_t*, int32_t, int32_t, int32_t) {}
void TZqGenericDevice::InvertRgnData(int32_t, const uint8_t*) {}

// ---- Save and restore ----

int32_t TZqGenericDevice::SaveDC() {
  // The current direction must be in the state before Add saves it, or RestoreDC would bring back
  // an outdated one.
  DCData()->fBottomUpY = FStack->fBottomUpY;
  return FStack->Add();
}

// Counts levels by negative numbers: -1 takes off one, -3 up to three. With 0 or a positive number
// nothing is taken off, but the mapping is still set up again.
void TZqGenericDevice::RestoreDC(int32_t rel) {
  TZqDCStack& st = *FStack;
  while (st.CurrentEntry() != nullptr && rel < 0) {
    const TZqDCStackEntry* top = st.CurrentEntry();
    st.Remove(1);
    // A break entry stays: nothing more can come off.
    if (st.CurrentEntry() == top) break;
    --SaveDCLevel;
    ++rel;
  }
  if (st.CurrentEntry() != nullptr) {
    TZqDCStackVar& s = *st.CurrentEntry()->FData;
    st.fBottomUpY = s.fBottomUpY;
    s.fWorldDirty = true;
    const int32_t mode = s.cMapMode;
    // No real mode is -1, so SetMapMode does its full work and rebuilds the resolution, direction
    // and scale that belong to the restored state.
    s.cMapMode = -1;
    SetMapMode(mode);
  }
  // The restored state may differ from what was last written, so both matrices are due again even
  // if the stack is empty.
  FNeedTextWorld = true;
  FNeedWorld = true;
}

// ---- Path levels ----

void TZqGenericDevice::BeginPath(TZqPSFigureMode state) {
  ++fPathLevel;
  fPathState = state;
}

// Answers true as long as an inner level was ended, and false for the outermost level or when no
// path is open. From level 3 the answers are true, true and false. Only inner levels close their
// figure here.
bool TZqGenericDevice::EndPath() {
  if (fPathLevel > 1) {
    CloseFigure();
    --fPathLevel;
    return true;
  }
  if (fPathLevel == 1) {
    fPathState = zqsNoFigure;
    fPathLevel = 0;
  }
  return false;
}

void TZqGenericDevice::AbortPath() {
  // The call that answers false has already ended the outermost level, so the level is 0 after the
  // loop.
  while (EndPath()) {
  }
}

// ---- Output coordinates ----

int32_t TZqGenericDevice::OutputY(int32_t y) const {
  // With an offset of 800, y = 100 counted downwards gives 700, and so does y = -100 in a mode
  // that counts upwards. The sum is made in 64 bits and then limited, so extreme values do not
  // wrap round.
  const int64_t v = FStack->fBottomUpY ? int64_t{y} + CoordinateYOff : int64_t{CoordinateYOff} - y;
  return ZqClamp32(v);
}

float TZqGenericDevice::OutputYF(float y) const {
  return FStack->fBottomUpY ? y + static_cast<float>(CoordinateYOff)
                            : static_cast<float>(CoordinateYOff) - y;
}

int32_t TZqGenericDevice::RemoveYOffset(int32_t y) const {
  // Undoes OutputY directly in the upward case. In the downward case it gives y with its sign
  // reversed: 700 with an offset of 800 becomes -100.
  return ZqClamp32(int64_t{y} - CoordinateYOff);
}

// ---- Writer states ----

void TZqGenericDevice::PushWrittenData() {
  auto* record = new TZqWriterStackVar;
  if (FWrittenData != nullptr) {
    // Only the block is copied, not the link to the next record, which is set on its own. The new
    // state thus starts with the values of the one below it.
    static_cast<TZqWriterStackBlock&>(*record) = *FWrittenData;
    record->fNext = FWrittenData;
  } else {
    // The first state has nothing to inherit and gets usable defaults; pen, brush and font are
    // marked as new because nothing has been written yet.
    record->fFontName = "Arial";
    record->fFontData.lfHeight = 10;
    record->cmWorld.eM11 = 1;
    record->cmWorld.eM22 = 1;
    record->fPenIsNew = record->fBrushIsNew = record->fFontIsNew = true;
  }
  FWrittenData = record;
}

bool TZqGenericDevice::PopWrittenData() {
  if (FWrittenData == nullptr) return false;
  // The link is read before its record is deleted. The list owns its records, so a pointer taken
  // from WrittenData must not be used after the pop.
  TZqWriterStackVar* next = FWrittenData->fNext;
  delete FWrittenData;
  FWrittenData = next;
  return true;
}

TZqWriterStackVar* TZqGenericDevice::WrittenData() {
  // A first state is made on demand, so callers always get a record, also right after a reset.
  if (FWrittenData == nullptr) PushWrittenData();
  return FWrittenData;
}
