// The device-context state stack and the transforms composed from its top
// record: logical units to output points, device units back to logical
// units, and the rotation of text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "pdf/ZqGenDC.h"
#include "pdf/ZqGenDCMath.h"
#include "platform/rtl/exceptions.h"

// ---- TZqDCStackVar ----

void TZqDCStackVar::Assign(const TZqDCStackVar& source) {
  // These three fields keep the receiver's own values. Add copies into a fresh entry, so a new
  // level starts with their initial values, not with those of the level below.
  const TZqTextAlign currTextAlign = fCurrTextAlign;
  const TColor outlineColor = fOutlineColor;
  const bool textIsOutline = fTextIsOutline;
  *this = source;
  fCurrTextAlign = currTextAlign;
  fOutlineColor = outlineColor;
  fTextIsOutline = textIsOutline;
  bCheckedFont = false;
}

void TZqDCStackVar::InitDefault() {
  *this = TZqDCStackVar{};
  fWorld.eM11 = 1;
  fWorld.eM22 = 1;
  static constexpr char16_t kArial[] = u"Arial";
  std::memcpy(fFontData.lfFaceName, kArial, sizeof(kArial));
  faFontName = u"Arial";
  fFontData.lfHeight = 10;
  cMapMode = 1;
  fWorldDirty = true;
  fBKColor = 0xFFFFFF;
  bIsItalicFont = true;
  bIsBoldFont = true;
  bCheckedFont = false;
  bIsUnknownFont = false;
  fPenMiterLimit = 10;
}

// ---- TZqDCStackEntry ----

TZqDCStackEntry::TZqDCStackEntry() : FData(std::make_unique<TZqDCStackVar>()) {}

// Frees the written-state list a break entry still holds, as when Clear drops it. RemoveBreak
// empties the pointer first, because there the list goes back to the device.
TZqDCStackEntry::~TZqDCStackEntry() {
  while (FBreakWrittenData != nullptr) {
    TZqWriterStackVar* next = FBreakWrittenData->fNext;
    delete FBreakWrittenData;
    FBreakWrittenData = next;
  }
}

void TZqDCStackEntry::Init(const TZqDCStack* source) {
  FData = std::make_unique<TZqDCStackVar>();
  FData->InitDefault();
  if (source != nullptr) {
    FDeviceXRes = source->FDeviceXRes;
    FDeviceYRes = source->FDeviceYRes;
  }
}

void TZqDCStackEntry::Copy(const TZqDCStackEntry& source) {
  FData->Assign(*source.FData);
  FDeviceXRes = source.FDeviceXRes;
  FDeviceYRes = source.FDeviceYRes;
}

// ---- TZqDCStack ----

TZqDCStack::TZqDCStack() { Clear(); }

TZqDCStack::~TZqDCStack() {
  while (FCurrent != nullptr) PopTop();
}

int32_t TZqDCStack::Depth() const {
  int32_t n = 0;
  for (const TZqDCStackEntry* e = FCurrent; e != nullptr; e = e->fNext) ++n;
  return n;
}

// Needs a non-empty stack. FCurrentNr and the dirty flags stay as they were, so a caller that
// keeps entries must refresh both, as Remove does.
void TZqDCStack::PopTop() {
  TZqDCStackEntry* top = FCurrent;
  FCurrent = top->fNext;
  delete top;
}

TZqDCStackVar* TZqDCStack::Data() {
  if (FCurrent == nullptr) Add();
  return FCurrent->FData.get();
}

// Pushes a copy of the top record, or a default record on an empty stack. World() runs before the
// copy, so unless the matrix is locked the new level starts with a clean transform that matches
// FCurrentWorld.
int32_t TZqDCStack::Add() {
  auto entry = std::make_unique<TZqDCStackEntry>();
  if (FCurrent != nullptr) {
    entry->FLastWorld = *World();
    entry->Copy(*FCurrent);
    entry->fNext = FCurrent;
  } else {
    entry->Init(this);
    entry->FLastWorld = FDeviceWorld;
  }
  FCurrent = entry.release();
  ++FCurrentNr;
  FCurrent->FNr = FCurrentNr;
  return FCurrentNr;
}

// Starts a nested section: numbering restarts at 0, and the device's written state is parked in
// the break entry. Remove and RemoveFrom stop at this entry; RemoveBreak takes it off.
void TZqDCStack::AddBreak() {
  Add();
  FCurrent->FBreak = true;
  if (FDevice != nullptr) {
    FCurrent->FBreakWrittenData = FDevice->FWrittenData;
    FDevice->FWrittenData = nullptr;
  }
  FCurrentNr = 0;
  FCurrent->FNr = 0;
}

void TZqDCStack::Remove(int32_t count) {
  for (int32_t i = 0; i < count && FCurrent != nullptr && !FCurrent->FBreak; ++i) PopTop();
  FCurrentNr = FCurrent != nullptr ? FCurrent->FNr : 0;
  NothingIsOK();
}

void TZqDCStack::RemoveFrom(int32_t fromNr) {
  while (FCurrent != nullptr && !FCurrent->FBreak && FCurrent->FNr >= fromNr) PopTop();
  FCurrentNr = FCurrent != nullptr ? FCurrent->FNr : 0;
  NothingIsOK();
}

void TZqDCStack::RemoveBreak() {
  while (FCurrent != nullptr && !FCurrent->FBreak) PopTop();
  if (FCurrent != nullptr) {
    // The device's pointer is about to be overwritten, so a list still hanging there would be
    // lost.
    ZQ_ASSERT(FDevice == nullptr || FDevice->FWrittenData == nullptr,
              "PS Stack must be cleared");
    if (FDevice != nullptr) {
      FDevice->FWrittenData = FCurrent->FBreakWrittenData;
      FCurrent->FBreakWrittenData = nullptr;
    }
    PopTop();
  }
  FCurrentNr = FCurrent != nullptr ? FCurrent->FNr : 0;
  NothingIsOK();
}

void TZqDCStack::Clear() {
  while (FCurrent != nullptr) PopTop();
  FCurrentNr = 0;
  // Set before Data() runs, because the first entry copies the resolution and the device matrix.
  FDeviceXRes = FDeviceYRes = 96;
  FDeviceWorld = kZqIdentityXForm;
  OutputXOff = OutputYOff = 0;
  FontScale = 1;
  fBottomUpY = false;
  WorldUpsideDown = false;
  Data()->fArcDirectionClockWise = false;
}

// The composed matrices exist once per stack, not per record, so after a pop they still describe
// the removed level and must be rebuilt.
void TZqDCStack::NothingIsOK() {
  if (FCurrent == nullptr) return;
  FCurrent->FData->fWorldDirty = true;
  FCurrent->FData->fTextWorldDirty = true;
}

void TZqDCStack::InitRes(int32_t xRes, int32_t yRes) {
  TZqDCStackVar* data = Data();
  data->fWorldDirty = true;
  FCurrent->FDeviceXRes = xRes;
  FCurrent->FDeviceYRes = yRes;
  // Maps device units to points, 72 to the inch: 96 dpi gives 0.75 and 600 dpi 0.12. Neither
  // resolution may be zero.
  FDeviceWorld = TZqXFORM{72.0f / static_cast<float>(xRes), 0, 0,
                          72.0f / static_cast<float>(yRes), 0, 0};
}

// The pointer refers to one shared matrix that the next Recompose overwrites. While
// FCurrentWorldLocked is set, a dirty record stays dirty and the old matrix is answered.
PZqXFORM TZqDCStack::World() {
  if (FCurrent == nullptr) Add();
  if (FCurrent->FData->fWorldDirty && !FCurrentWorldLocked) Recompose();
  return &FCurrentWorld;
}

// Builds two matrices in step: cur leads from logical units to output points, while mod stops at
// device units and leaves out FDeviceWorld and DeviceYOff. Extents, origins, the optional world
// transform and the page offset enter in that order.
void TZqDCStack::Recompose() {
  TZqDCStackVar& r = *FCurrent->FData;
  TZqXFORM& cur = FCurrentWorld;
  TZqXFORM& mod = FCurrentModWorld;
  cur = FDeviceWorld;
  mod = kZqIdentityXForm;
  FontScale = 1;
  WorldMirrored = false;
  LLBarCode = false;
  if (FDevice != nullptr) FDevice->QuickZoomLevel = FDevice->QuickZoomLevelDefault;

  if (r.cMapMode == 7 || r.cMapMode == 8) {
    // The extents are changed in the record itself, to 3360 and 4750, so a later pass finds no
    // match and does not divide again.
    if (r.cWindowExt.X == 33600 && r.cWindowExt.Y == 47504) {
      LLBarCode = true;
      r.cWindowExt.X = ZqNearest(r.cWindowExt.X / 10.0);
      r.cWindowExt.Y = ZqNearest(r.cWindowExt.Y / 10.0);
    }
    // A zero extent leaves its axis at 1. With window 1000 by 500 and viewport 500 by 500, mode 8
    // divides x by 2 and y by 1; mode 7 divides both by 2.
    double sx = 1, sy = 1;
    if (r.cWindowExt.X != 0 && r.cViewPortExt.X != 0) {
      sx = static_cast<double>(r.cWindowExt.X) / r.cViewPortExt.X;
    }
    if (r.cWindowExt.Y != 0 && r.cViewPortExt.Y != 0) {
      sy = static_cast<double>(r.cWindowExt.Y) / r.cViewPortExt.Y;
    }
    if (r.cMapMode == 7) sx = sy = std::max(sx, sy);
    cur.eM11 = static_cast<float>(cur.eM11 / sx);
    mod.eM11 = static_cast<float>(1 / sx);
    cur.eM22 = static_cast<float>(cur.eM22 / sy);
    mod.eM22 = static_cast<float>(1 / sy);
  }
  WorldMirrored = cur.eM22 < 0;

  // The window origin lands on the viewport origin. At 96 dpi without extents, wx 100 and vx 20
  // give cur.eDx = 15 - 75 = -60, so logical 100 comes out at 15 points, which is device unit 20.
  const double vx = r.cViewPortOrg.X, vy = r.cViewPortOrg.Y;
  const double wx = r.cWindowOrg.X, wy = r.cWindowOrg.Y;
  cur.eDx = static_cast<float>(vx * FDeviceWorld.eM11 + cur.eDx - wx * cur.eM11);
  mod.eDx = static_cast<float>(vx - wx * mod.eM11);
  if (fBottomUpY) {
    cur.eDy = static_cast<float>(vy * FDeviceWorld.eM22 + cur.eDy + wy * cur.eM22);
    mod.eDy = static_cast<float>(vy + wy * mod.eM22);
  } else {
    cur.eDy = static_cast<float>(vy * FDeviceWorld.eM22 + cur.eDy - wy * cur.eM22);
    mod.eDy = static_cast<float>(vy - wy * mod.eM22);
  }

  bool applyOffset = true;
  if (r.fUseWorld) {
    const TZqXFORM& w = r.fWorld;
    const double tx = static_cast<double>(w.eDx) * cur.eM11 + cur.eDx;
    const double ty = static_cast<double>(w.eDy) * cur.eM22 + cur.eDy;
    TZqXFORM combined;
    CombineXForm(w, cur, combined);
    cur = combined;
    CombineXForm(w, mod, combined);
    mod = combined;
    cur.eDx = static_cast<float>(tx);
    if (ty != 0) {
      cur.eDy = static_cast<float>(ty - DeviceYOff);
      if (FDevice != nullptr) FDevice->CoordinateYOff = 0;
      applyOffset = false;
    }
  }
  if (applyOffset) {
    if (FDevice != nullptr && FDevice->FWorkOnWatermark) {
      // For a watermark the offset stays out of the matrix and goes to the device in logical
      // units: 36 at a scale of 0.75 becomes 48.
      FDevice->CoordinateYOff = ZqNearest(static_cast<double>(DeviceYOff) / cur.eM22);
      FDevice->PDFCoordinateYOff = 0;
    } else {
      cur.eDy = static_cast<float>(static_cast<double>(cur.eDy) - DeviceYOff);
      if (FDevice != nullptr) {
        FDevice->PDFCoordinateYOff = DeviceYOff;
        FDevice->CoordinateYOff = 0;
      }
    }
  }
  r.fWorldDirty = false;
  r.fTextWorldDirty = true;
  // A collapsed axis gets a tiny scale. A quarter turn also has eM11 at 0 but a nonzero eM12, so
  // it is left alone.
  if (cur.eM11 == 0 && cur.eM12 == 0) cur.eM11 = 0.001f;
  if (cur.eM22 == 0 && cur.eM21 == 0) cur.eM22 = 0.001f;
  WorldUpsideDown = cur.eM22 < 0 && cur.eM11 > 0;
}

PZqXFORM TZqDCStack::TextWorld() {
  World();
  TZqDCStackVar& r = *FCurrent->FData;
  if (r.fTextWorldDirty || FCurrentTextWorld.eM11 == 0) {
    // Counted in tenths of a degree: 900 becomes pi / 2 and the matrix about {0, 1, -1, 0}. Code
    // that changes it must set fTextWorldDirty, or the cached matrix stays in use.
    const int32_t e = r.fFontData.lfEscapement;
    if (e != 0 || WorldUpsideDown) {
      const long double angle = e / 1800.0L * std::numbers::pi_v<long double>;
      const float c = static_cast<float>(std::cos(angle));
      const float s = static_cast<float>(std::sin(angle));
      FCurrentTextWorld = TZqXFORM{c, s, -s, c, 0, 0};
      if (WorldMirrored || (WorldUpsideDown && (e == 2700 || e == -900))) {
        FCurrentTextWorld.eM21 = s;
      }
      if (FDevice != nullptr) {
        FDevice->TextRotationAngle = angle;
        FDevice->FUseTextRotation = true;
      }
    } else {
      FCurrentTextWorld = kZqIdentityXForm;
      if (FDevice != nullptr) {
        FDevice->FUseTextRotation = false;
        FDevice->TextRotationAngle = 0;
      }
    }
    r.fTextWorldDirty = false;
  }
  return &FCurrentTextWorld;
}

namespace {

// Device units through the inverse of m; translate says whether the
// translation takes part (points) or not (distances).
void Inverse(const TZqXFORM& m, int32_t& x, int32_t& y, bool translate) {
  const double det = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
  // A matrix that cannot be inverted leaves x and y as they came.
  if (det > -1e-12 && det < 1e-12) return;
  const double px = translate ? x - static_cast<double>(m.eDx) : x;
  const double py = translate ? y - static_cast<double>(m.eDy) : y;
  const double nx = m.eM22 / det * px - m.eM21 / det * py;
  const double ny = m.eM11 / det * py - m.eM12 / det * px;
  x = ZqNearest(nx);
  y = ZqNearest(ny);
}

}  // namespace

// Goes from device units to logical units, whatever the name suggests: with a scale of 0.5 and eDx
// 10, x = 60 gives (60 - 10) / 0.5 = 100. World() comes first because it refreshes
// FCurrentModWorld.
void TZqDCStack::XYToDevice(int32_t& x, int32_t& y) {
  World();
  Inverse(FCurrentModWorld, x, y, true);
}

void TZqDCStack::XYToDeviceNoOffset(int32_t& x, int32_t& y) {
  World();
  Inverse(FCurrentModWorld, x, y, false);
}
