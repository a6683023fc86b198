// Playing enhanced metafiles on any device context, and checking them.
//
// The metafile's own mapping (map mode, window, viewport, world transform)
// is kept on a measuring context at the resolution of the metafile's
// reference device; the target context gets the composition of that
// mapping with the fit of the picture frame onto the target rectangle, as
// window and viewport when the fit is a scale and offset (the usual case,
// which keeps the graphics mode of the metafile) or as one world transform
// otherwise. Clip regions in metafile device units go through the same
// fit, and never reach beyond the clip the target had when playing began.
//
// Every record is read through TEmfRecordReader, so a field, count or
// offset outside the record stops the playback with EEmfFormatError; with
// no target the same reading only checks the metafile.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/gdi/dc_dib.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/reference_dc.h"
#include "platform/rtl/codepages.h"

namespace {

// Rectangles of a region that need not come in bands; beyond this many a
// region record is taken as damaged, since building it would take too long.
constexpr size_t kMaxLooseRegionRects = 4096;

// Rounds halves upwards, not away from zero: 2.5 gives 3 and -2.5 gives -2. NaN gives 0 and values
// beyond the range stop at its ends, because casting such a double to int32_t is undefined.
int32_t ToPixel(double v) {
  if (!(v == v)) return 0;
  v = std::floor(v + 0.5);
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(v);
}

// Builds a region from rectangles in any order: quickly when, sorted, they
// form bands as region data stores them; else the slow way, for a bounded
// number of them.
bool BuildRegion(std::vector<RECT>& rects, TRegionData& out) {
  out.Clear();
  // Empty rectangles would put backward or zero-width spans into a band, so they go before the
  // sorting.
  std::erase_if(rects, [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; });
  std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  // The fallback takes the whole list again, not only the rectangles from the failing one on. The
  // limit applies to this way alone: a list that forms proper bands may be longer.
  const auto loose = [&] {
    if (rects.size() > kMaxLooseRegionRects) return false;
    out.SetRects(rects.data(), rects.size());
    return true;
  };
  std::vector<int32_t> edges;
  int32_t lastBottom = std::numeric_limits<int32_t>::min();
  for (size_t i = 0; i < rects.size();) {
    const int32_t top = rects[i].top, bottom = rects[i].bottom;
    // Bands may touch but not overlap: after a band from 0 to 10, a top of 10 goes on and a top of
    // 9 falls back.
    if (top < lastBottom) return loose();
    edges.clear();
    size_t j = i;
    for (; j < rects.size() && rects[j].top == top; ++j) {
      // Rectangles with the same top make one band only if they also share the bottom and do not
      // overlap sideways. They are sorted by left, so comparing with the last right edge is
      // enough.
      if (rects[j].bottom != bottom || (!edges.empty() && rects[j].left < edges.back())) {
        return loose();
      }
      // Touching neighbours merge into one span: 0 to 5 and 5 to 9 leave the edges 0, 9 instead of
      // 0, 5, 5, 9.
      if (!edges.empty() && rects[j].left == edges.back()) {
        edges.back() = rects[j].right;
      } else {
        edges.push_back(rects[j].left);
        edges.push_back(rects[j].right);
      }
    }
    out.AppendBand(top, bottom, edges.data(), edges.size());
    lastBottom = bottom;
    i = j;
  }
  return true;
}

// Region data of a record: the 32-byte header and its rectangles.
std::vector<RECT> ReadRegionRects(const TEmfRecordReader& r, size_t offset, uint32_t size) {
  // Without data there are no rectangles and the offset is not looked at. ClipRegionRecord needs
  // this for records that carry no region.
  if (size == 0) return {};
  // This second reader covers the region bytes only, so the header size and the count are held
  // against size and not against the whole record. With size 64 and a 32-byte header, at most 2
  // rectangles of 16 bytes fit.
  const TEmfRecordReader data(r.Array(offset, size, 1));
  if (size < 32) r.Fail("region data too short");
  const uint32_t headerSize = data.U32(0);
  const uint32_t type = data.U32(4);
  const uint32_t count = data.U32(8);
  if (headerSize < 32 || type != RDH_RECTANGLES) r.Fail("bad region header");
  const std::span<const uint8_t> bytes = data.Array(headerSize, count, 16);
  // Allocated only after Array has confirmed that count rectangles are present, so a huge count in
  // a short record fails before it can ask for memory.
  std::vector<RECT> rects(count);
  if (count > 0) std::memcpy(rects.data(), bytes.data(), bytes.size());
  return rects;
}

// A bitmap object from a record's bitmap; premultiplied 32-bit bits (as
// alpha blends store them) are taken over as they are.
std::unique_ptr<TGdiBitmap> BitmapFromRecordDib(const TRecordDib& dib, bool premultiplied) {
  const BITMAPINFOHEADER& h = dib.Info.bmiHeader;
  if (!premultiplied || h.biBitCount != 32 || h.biCompression != BI_RGB) {
    return BitmapFromDib(dib.Info, dib.Bits.data());
  }
  const int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // A size that is not valid gives null, and SourceBlitRecord then leaves out the drawing without
  // treating the record as damaged.
  if (!ValidBitmapSize(h.biWidth, height)) return nullptr;
  auto bitmap = std::make_unique<TGdiBitmap>(h.biWidth, height, 32);
  uint8_t* bits = bitmap->Bits();
  const size_t rowBytes = static_cast<size_t>(h.biWidth) * 4;
  for (int32_t y = 0; y < height; ++y) {
    // A positive height means that the rows are stored bottom-up: with height 3, target row 0
    // comes from source row 2. A negative height means top-down rows, which keep their order.
    const int32_t sourceRow = h.biHeight > 0 ? height - 1 - y : y;
    auto* target = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * bitmap->Stride());
    std::memcpy(target, dib.Bits.data() + static_cast<size_t>(sourceRow) * rowBytes, rowBytes);
    // No channel may exceed the alpha of a premultiplied pixel.
    for (int32_t x = 0; x < h.biWidth; ++x) {
      // For example, 0x80FF4020 has alpha 0x80, so the channel FF comes down to 80 while 40 and 20
      // stay, giving 0x80804020.
      const uint32_t p = target[x];
      const uint32_t a = p >> 24;
      target[x] = (a << 24) | (std::min((p >> 16) & 0xFF, a) << 16) |
                  (std::min((p >> 8) & 0xFF, a) << 8) | std::min(p & 0xFF, a);
    }
  }
  bitmap->MarkDirty();
  return bitmap;
}

// One playback (or check) of one metafile.
class TEmfPlayback : public HANDLETABLE {
public:
  // target may be null: the records are then only checked. rect is the
  // target rectangle in the target's logical units (null: the metafile's
  // device units are the target's logical units).
  TEmfPlayback(HDC target, const ENHMETAHEADER& header, const RECT* rect);
  ~TEmfPlayback() override;
  TEmfPlayback(const TEmfPlayback&) = delete;
  TEmfPlayback& operator=(const TEmfPlayback&) = delete;

  // PlayEnhMetaFileRecord compares this with the context it is given, so the table of one playback
  // cannot be used to draw on another context.
  HDC Target() const { return FTarget; }
  // Plays one record; raises EEmfFormatError when it is damaged.
  void Play(const TEmfRecordReader& r);

private:
  void Prepare(const RECT* rect);
  void ApplyMapping();
  void SetMetafileGraphicsMode(int mode);
  uint32_t SlotIndex(const TEmfRecordReader& r, size_t offset) const;
  HGDIOBJ ObjectAt(const TEmfRecordReader& r, size_t offset) const;
  void Store(uint32_t index, HGDIOBJ object);
  void RestrictToBaseClip();
  TRegionData DeviceRegion(const TEmfRecordReader& r, std::vector<RECT> rects) const;
  TRegionData LogicalRegion(const TEmfRecordReader& r, std::vector<RECT> rects) const;

  // Here and in the next two methods, small means that a point is stored as two 16-bit values, 4
  // bytes in all, instead of two 32-bit ones.
  void PolyRecord(const TEmfRecordReader& r, uint32_t type, bool small);
  void PolyPolyRecord(const TEmfRecordReader& r, uint32_t type, bool small);
  void PolyDrawRecord(const TEmfRecordReader& r, bool small);
  void RegionRecord(const TEmfRecordReader& r, uint32_t type);
  void ClipRegionRecord(const TEmfRecordReader& r);
  void SourceBlitRecord(const TEmfRecordReader& r, uint32_t type);
  void StretchDIBitsRecord(const TEmfRecordReader& r);
  void TextRecord(const TEmfRecordReader& r, bool wide);
  void GradientRecord(const TEmfRecordReader& r);
  void CreateRecord(const TEmfRecordReader& r, uint32_t type);

  // Null while a metafile is only checked. Prepare has not run then and FShadow is null as well,
  // so the record methods must return before they touch either.
  HDC FTarget;
  const ENHMETAHEADER FHeader;
  std::unique_ptr<TReferenceDC> FShadow;  // the metafile's own mapping
  TAffine FFit;                           // metafile device units to target device pixels
  // The clip the target had when playing began, in device pixels; null when it had none. Clip
  // records are cut back to it, and a record that copies no region returns to it.
  std::unique_ptr<TRegionData> FBaseClip;
  int FSavedTarget = 0;
  int FDepth = 0;  // states the metafile saved and not restored
  // Set by a BeginPath record and not cleared when the path ends. It keeps the destructor from
  // calling AbortPath for a metafile that never began a path.
  bool FPathStarted = false;
  // Scratch space shared by PolyRecord and PolyPolyRecord, so that one buffer serves record after
  // record. Its content means nothing between calls.
  std::vector<POINT> FPoints;
};

TEmfPlayback::TEmfPlayback(HDC target, const ENHMETAHEADER& header, const RECT* rect)
    : FTarget(target), FHeader(header) {
  // nHandles counts slot 0, so a header with 3 lets records use the indices 1 and 2. A header with
  // 0 still gets slot 0, and SlotIndex then refuses every index.
  objectHandle.assign(std::max<size_t>(1, header.nHandles), nullptr);
  if (FTarget != nullptr) Prepare(rect);
}

// The target is put back before the table is emptied. Pens, brushes and fonts of the metafile may
// still be selected into it, and a GDI object must be deselected before it is deleted.
TEmfPlayback::~TEmfPlayback() {
  if (FTarget != nullptr) {
    if (FPathStarted) AbortPath(FTarget);
    // Going back to the exact level SaveDC answered, instead of one step with -1, also drops the
    // states that the metafile saved and did not restore.
    RestoreDC(FTarget, FSavedTarget);
  }
  for (HGDIOBJ& object : objectHandle) {
    if (object != nullptr) DeleteObject(object);
    object = nullptr;
  }
}

// The target starts from the state of a new context, with the picture
// frame (in metafile device units) mapped onto the rectangle.
void TEmfPlayback::Prepare(const RECT* rect) {
  // Must come before any change below, since the destructor relies on this saved state to undo all
  // of them.
  FSavedTarget = SaveDC(FTarget);
  // Read while the caller's own mapping is still in force, because rect is given in those logical
  // units. ApplyMapping replaces that mapping further down.
  const TAffine toDevice = FTarget->LogicalToDevice();
  TGdiRegion clip;
  if (GetClipRgn(FTarget, &clip) == 1) FBaseClip = std::make_unique<TRegionData>(clip.Data());

  const double resX = EmfDeviceResolutionX(FHeader), resY = EmfDeviceResolutionY(FHeader);
  // The frame is in units of 0.01 mm, 2540 to the inch, so the resolution counts pixels per inch:
  // at 96, a right edge of 5080 lies at pixel 192. The results stay fractional to keep the fit
  // exact.
  double x0 = FHeader.rclFrame.left * resX / 2540, x1 = FHeader.rclFrame.right * resX / 2540;
  double y0 = FHeader.rclFrame.top * resY / 2540, y1 = FHeader.rclFrame.bottom * resY / 2540;
  if (x0 == x1 || y0 == y1) {
    // No frame: the bounds of the picture stand for it.
    x0 = FHeader.rclBounds.left;
    // The bounds include their last pixel, so one is added for the far edge: bounds from 0 to 99
    // are 100 pixels wide.
    x1 = FHeader.rclBounds.right + 1.0;
    y0 = FHeader.rclBounds.top;
    y1 = FHeader.rclBounds.bottom + 1.0;
  }
  TAffine fit;
  if (rect != nullptr && x1 != x0 && y1 != y0) {
    const double sx = (static_cast<double>(rect->right) - rect->left) / (x1 - x0);
    const double sy = (static_cast<double>(rect->bottom) - rect->top) / (y1 - y0);
    // Takes x0 to rect->left and x1 to rect->right. A frame from 0 to 200 on a rectangle from 50
    // to 150 gives sx 0.5 and offset 50, so 200 lands on 150. A rectangle whose right lies before
    // its left gives a negative scale and mirrors the picture.
    fit = {sx, 0, 0, sy, rect->left - x0 * sx, rect->top - y0 * sy};
  }
  // The fit ends in the target's logical units; adding the caller's mapping takes it on to device
  // pixels. From here on FFit is the only link between the two devices.
  FFit = fit.Then(toDevice);

  // The shadow has the resolution and size of the device the metafile was recorded for, so that
  // map modes in physical units give the extents they had there. Values below 1 in the header are
  // raised to 1.
  FShadow = std::make_unique<TReferenceDC>(std::max(1, ToPixel(resX)), std::max(1, ToPixel(resY)),
                                           std::max(1, FHeader.szlDevice.cx),
                                           std::max(1, FHeader.szlDevice.cy));
  // A metafile records only the settings its drawing changed and counts on the defaults for the
  // others. Without these resets the caller's colours, modes and selected objects would show in
  // the picture.
  SetBkColor(FTarget, RGB(255, 255, 255));
  SetTextColor(FTarget, RGB(0, 0, 0));
  SetBkMode(FTarget, OPAQUE);
  SetROP2(FTarget, R2_COPYPEN);
  SetTextAlign(FTarget, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  SetPolyFillMode(FTarget, ALTERNATE);
  SetStretchBltMode(FTarget, BLACKONWHITE);
  SetArcDirection(FTarget, AD_COUNTERCLOCKWISE);
  SetMiterLimit(FTarget, 10, nullptr);
  SetTextJustification(FTarget, 0, 0);
  SelectObject(FTarget, GetStockObject(BLACK_PEN));
  SelectObject(FTarget, GetStockObject(WHITE_BRUSH));
  SelectObject(FTarget, GetStockObject(SYSTEM_FONT));
  SelectPalette(FTarget, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), false);
  // Brush origins are device pixels, so the metafile's device point 0, 0 is sent through the fit.
  // Patterns then start at the same place relative to the picture.
  const TPointF origin = FFit.Apply(0, 0);
  SetBrushOrgEx(FTarget, ToPixel(origin.x), ToPixel(origin.y), nullptr);
  ApplyMapping();
  // Follows ApplyMapping because the position is in logical units: 0, 0 has to mean the metafile's
  // origin and not the caller's.
  MoveToEx(FTarget, 0, 0, nullptr);
}

// Changes the shadow only; the caller has to run ApplyMapping to bring the mode to the target. The
// world transform is reset first because GDI refuses to return to GM_COMPATIBLE while it is not
// the identity.
void TEmfPlayback::SetMetafileGraphicsMode(int mode) {
  if (FShadow->State().GraphicsMode == mode) return;
  if (mode == GM_COMPATIBLE) FShadow->ModifyWorldTransform(nullptr, MWT_IDENTITY);
  FShadow->SetGraphicsMode(mode);
}

// Gives the target the metafile's mapping followed by the fit.
void TEmfPlayback::ApplyMapping() {
  const TDCState& s = FShadow->State();
  const bool advanced = s.GraphicsMode == GM_ADVANCED;
  if (FFit.IsAxisAligned()) {
    // Page: x' = (x - windowOrg) * viewportExt / windowExt + viewportOrg,
    // then the fit's scale and offset.
    auto axis = [](int32_t windowExt, int32_t viewportExt, double fitScale, int32_t& window,
                   int32_t& viewport) {
      const double scaled = viewportExt * fitScale;
      int64_t k = 1;
      if (std::abs(scaled - std::round(scaled)) > 1e-9) {
        // Widen both extents so the ratio keeps its precision.
        const double largest = std::max({std::abs(scaled), std::abs(double(windowExt)), 1.0});
        // Extents are integers, so a fractional one is scaled up together with its partner. With a
        // window extent of 100 and a scaled viewport extent of 33.3, k reaches its limit of
        // 1048576 and the pair becomes 104857600 and 34917581, where plain rounding to 33 would be
        // off by almost 1 percent. Dividing 2^30 by the larger extent keeps the products within 32
        // bits.
        k = std::clamp<int64_t>(static_cast<int64_t>((1 << 30) / largest), 1, 1 << 20);
      }
      window = static_cast<int32_t>(windowExt * k);
      viewport = ToPixel(scaled * static_cast<double>(k));
      // An extent of 0 is not a usable scale, so a picture shrunk to nothing keeps one unit, and a
      // mirrored one keeps its sign.
      if (viewport == 0) viewport = scaled < 0 ? -1 : 1;
    };
    int32_t windowX, viewportX, windowY, viewportY;
    axis(s.WindowExt.cx, s.ViewportExt.cx, FFit.m11, windowX, viewportX);
    axis(s.WindowExt.cy, s.ViewportExt.cy, FFit.m22, windowY, viewportY);
    // The target takes the metafile's graphics mode, and changes it only
    // when that changes (a recording target writes every change).
    if (!advanced && GetGraphicsMode(FTarget) == GM_ADVANCED) {
      ModifyWorldTransform(FTarget, nullptr, MWT_IDENTITY);
      ::SetGraphicsMode(FTarget, GM_COMPATIBLE);
    }
    // Extents can be set freely in this mode, so it has to be chosen before them. The map mode
    // that the metafile asked for is already contained in the shadow's extents.
    SetMapMode(FTarget, MM_ANISOTROPIC);
    SetWindowOrgEx(FTarget, s.WindowOrg.x, s.WindowOrg.y, nullptr);
    SetWindowExtEx(FTarget, windowX, windowY, nullptr);
    SetViewportExtEx(FTarget, viewportX, viewportY, nullptr);
    // The viewport origin is in metafile device units and takes the whole fit, offset included: an
    // origin of 20 with scale 0.5 and offset 50 becomes 60. The window origin is logical and is
    // passed on unchanged.
    SetViewportOrgEx(FTarget, ToPixel(s.ViewportOrg.x * FFit.m11 + FFit.dx),
                     ToPixel(s.ViewportOrg.y * FFit.m22 + FFit.dy), nullptr);
    if (advanced) {
      // The world transform works on logical coordinates before the page does, so it goes over as
      // it is; the fit is already in the extents and origins.
      const XFORM world = s.World.ToXform();
      ::SetGraphicsMode(FTarget, GM_ADVANCED);
      SetWorldTransform(FTarget, &world);
    }
    return;
  }
  // A rotating fit: everything in one world transform over an identity page.
  const double sx = static_cast<double>(s.ViewportExt.cx) / s.WindowExt.cx;
  const double sy = static_cast<double>(s.ViewportExt.cy) / s.WindowExt.cy;
  // The page formula as a matrix, with the offset viewportOrg - windowOrg * scale. With scale 2,
  // window origin 10 and viewport origin 0 the offset is -20, so a logical x of 10 lands on 0.
  const TAffine page{
      sx, 0, 0, sy, s.ViewportOrg.x - s.WindowOrg.x * sx, s.ViewportOrg.y - s.WindowOrg.y * sy};
  // The order is that of the coordinates: world, then page, then fit. In the compatible mode the
  // first step is the identity.
  const TAffine whole = (advanced ? s.World : TAffine{}).Then(page).Then(FFit);
  ::SetGraphicsMode(FTarget, GM_ADVANCED);
  SetMapMode(FTarget, MM_TEXT);
  SetWindowOrgEx(FTarget, 0, 0, nullptr);
  SetViewportOrgEx(FTarget, 0, 0, nullptr);
  const XFORM world = whole.ToXform();
  SetWorldTransform(FTarget, &world);
}

// Slot 0 belongs to the metafile itself and is refused along with indices past the table. An index
// from here can be used on objectHandle without another test, which Store depends on.
uint32_t TEmfPlayback::SlotIndex(const TEmfRecordReader& r, size_t offset) const {
  const uint32_t index = r.U32(offset);
  if (index == 0 || index >= objectHandle.size()) r.Fail("object index outside the handle table");
  return index;
}

// The object a record names: a stock object or an entry of the table
// (null when the entry is empty or the stock number unknown).
HGDIOBJ TEmfPlayback::ObjectAt(const TEmfRecordReader& r, size_t offset) const {
  // The flag kEmfStockObject marks a stock object and the other bits are its number. A check gets
  // null for these, as it draws nothing, but a table index still goes through SlotIndex and is
  // refused when it is bad.
  const uint32_t index = r.U32(offset);
  if (index & kEmfStockObject) {
    const uint32_t stock = index & ~kEmfStockObject;
    return stock <= STOCK_LAST && FTarget != nullptr ? GetStockObject(static_cast<int>(stock))
                                                     : nullptr;
  }
  return objectHandle[SlotIndex(r, offset)];
}

// The table owns its objects, so a record that reuses an index has the earlier object deleted
// instead of leaked. A null object just empties the slot. The index must have come from SlotIndex.
void TEmfPlayback::Store(uint32_t index, HGDIOBJ object) {
  if (objectHandle[index] != nullptr) DeleteObject(objectHandle[index]);
  objectHandle[index] = object;
}

// Cuts the current clip down to the one the target started with. It has to follow a clip change
// that may have widened the clip, since modes other than RGN_AND can add area. A target that
// started without a clip region needs no such limit.
void TEmfPlayback::RestrictToBaseClip() {
  if (!FBaseClip) return;
  TGdiRegion base;
  base.Data() = *FBaseClip;
  ExtSelectClipRgn(FTarget, &base, RGN_AND);
}

// Rectangles in metafile device units, as target device pixels.
TRegionData TEmfPlayback::DeviceRegion(const TEmfRecordReader& r, std::vector<RECT> rects) const {
  TRegionData region;
  if (FFit.IsAxisAligned()) {
    // Rectangles that touch have an edge value in common, and both round it to the same pixel, so
    // no gap opens between them on the target.
    for (RECT& rect : rects) {
      // A mirroring fit swaps the corners, so they are put in order again: with scale -1, the span
      // 10 to 30 turns into -10 to -30 and is kept as -30 to -10. Left as it was, BuildRegion
      // would drop it as empty.
      const TPointF a = FFit.Apply(rect.left, rect.top), b = FFit.Apply(rect.right, rect.bottom);
      rect = {ToPixel(std::min(a.x, b.x)), ToPixel(std::min(a.y, b.y)), ToPixel(std::max(a.x, b.x)),
              ToPixel(std::max(a.y, b.y))};
    }
    if (!BuildRegion(rects, region)) r.Fail("region too complex");
    return region;
  }
  // Turned rectangles no longer form bands, so the region has to come from a filled outline. The
  // limit is therefore tested for the whole list before any of the outline is built.
  if (rects.size() > kMaxLooseRegionRects) r.Fail("region too complex");
  TPathData outline;
  for (const RECT& rect : rects) {
    if (rect.left < rect.right && rect.top < rect.bottom) {
      outline.AddRectangle(rect.left, rect.top, rect.right, rect.bottom);
    }
  }
  outline.Transform(FFit);
  // Under WINDING, rectangles that overlap join into one area; ALTERNATE would leave holes where
  // two of them lie on each other.
  outline.ToRegion(WINDING, region);
  return region;
}

// The rectangles keep their logical units here, because FillRgn and its relatives take a logical
// region and apply the target's mapping themselves. Applying the fit as well would count it twice.
TRegionData TEmfPlayback::LogicalRegion(const TEmfRecordReader& r, std::vector<RECT> rects) const {
  TRegionData region;
  if (!BuildRegion(rects, region)) r.Fail("region too complex");
  return region;
}

// ---- Records ----

void TEmfPlayback::Play(const TEmfRecordReader& r) {
  // Type and size take the first 8 bytes, so fields start at offset 8. The cases read their fields
  // before they test FTarget; this is what makes a check as strict as playing. A new case has to
  // keep that order, and must leave before using FShadow when there is no target.
  r.Require(8);
  if (r.Size() % 4 != 0) r.Fail("size not a multiple of 4");
  const uint32_t type = r.Type();
  switch (type) {
    case EMR_HEADER:
    case EMR_EOF:
      return;
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
      return PolyRecord(r, type, false);
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      // The 16-bit types follow one another in the same order as their 32-bit twins, so a fixed
      // distance leads back: EMR_POLYGON16 is 86, the distance is 83, and the result is 3,
      // EMR_POLYGON. The poly-polygon types below work alike.
      return PolyRecord(r, type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER), true);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
      return PolyPolyRecord(r, type, false);
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
      return PolyPolyRecord(r, type - (EMR_POLYPOLYLINE16 - EMR_POLYPOLYLINE), true);
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16:
      return PolyDrawRecord(r, type == EMR_POLYDRAW16);
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
      return RegionRecord(r, type);
    case EMR_EXTSELECTCLIPRGN:
      return ClipRegionRecord(r);
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
      return SourceBlitRecord(r, type);
    case EMR_STRETCHDIBITS:
      return StretchDIBitsRecord(r);
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      return TextRecord(r, type == EMR_EXTTEXTOUTW);
    case EMR_GRADIENTFILL:
      return GradientRecord(r);
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEPALETTE:
      return CreateRecord(r, type);
    default:
      break;
  }

  // Records of a few fixed fields.
  switch (type) {
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX: {
      const POINT p = r.Point(8);
      if (!FTarget) return;
      // The change is worked out on the shadow, at the metafile's own resolution, and ApplyMapping
      // then gives the target the outcome. Setting it on the target directly would lose the fit.
      if (type == EMR_SETWINDOWEXTEX) FShadow->SetWindowExtEx(p.x, p.y, nullptr);
      if (type == EMR_SETWINDOWORGEX) FShadow->SetWindowOrgEx(p.x, p.y, nullptr);
      if (type == EMR_SETVIEWPORTEXTEX) FShadow->SetViewportExtEx(p.x, p.y, nullptr);
      if (type == EMR_SETVIEWPORTORGEX) FShadow->SetViewportOrgEx(p.x, p.y, nullptr);
      return ApplyMapping();
    }
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      // The fields are no rectangle but two fractions, x multiplier and divisor, then y multiplier
      // and divisor; Rect only serves to read four 32-bit values. The values 1, 2, 1, 2 halve both
      // extents.
      const RECT f = r.Rect(8);
      if (!FTarget) return;
      if (type == EMR_SCALEVIEWPORTEXTEX) {
        FShadow->ScaleViewportExtEx(f.left, f.top, f.right, f.bottom, nullptr);
      } else {
        FShadow->ScaleWindowExtEx(f.left, f.top, f.right, f.bottom, nullptr);
      }
      return ApplyMapping();
    }
    case EMR_SETMAPMODE: {
      const int mode = r.I32(8);
      if (!FTarget) return;
      FShadow->SetMapMode(mode);
      return ApplyMapping();
    }
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
      // Only the advanced mode has a world transform: its records tell that
      // the metafile was drawn in it.
      const XFORM xform = r.Xform(8);
      // A set record ends after the 24 bytes of the transform, so the mode at offset 32 is read
      // only for the modifying record.
      const DWORD mode = type == EMR_SETWORLDTRANSFORM ? DWORD{MWT_SET} : r.U32(32);
      if (!FTarget) return;
      SetMetafileGraphicsMode(GM_ADVANCED);
      FShadow->ModifyWorldTransform(&xform, mode);
      return ApplyMapping();
    }
    case EMR_SAVEDC:
      if (!FTarget) return;
      // Both contexts are saved so that drawing state and mapping come back together. The depth
      // grows only when both calls succeeded.
      if (SaveDC(FTarget) > 0 && FShadow->SaveDC() > 0) ++FDepth;
      return;
    case EMR_RESTOREDC: {
      // Only states the metafile saved itself can come back. The value is
      // compared as it stands: the smallest one has no negation.
      const int relative = r.I32(8);
      // With a depth of 2, the values -1 and -2 are played, while -3, 0 and positive ones are
      // passed over. Going back 3 would bring back the state that Prepare saved for the
      // destructor.
      if (!FTarget || relative >= 0 || relative < -FDepth) return;
      RestoreDC(FTarget, relative);
      FShadow->RestoreDC(relative);
      // The value is negative, so the depth shrinks by the number of states dropped: from 3, a
      // restore of -2 leaves 1.
      FDepth += relative;
      return ApplyMapping();
    }
    case EMR_SETBRUSHORGEX: {
      const POINT p = r.Point(8);
      if (!FTarget) return;
      // The origin is in metafile device units, so it takes the fit alone and not the logical
      // mapping.
      const TPointF d = FFit.Apply(p.x, p.y);
      SetBrushOrgEx(FTarget, ToPixel(d.x), ToPixel(d.y), nullptr);
      return;
    }
    case EMR_SETPIXELV: {
      const POINT p = r.Point(8);
      const COLORREF color = r.U32(16);
      if (FTarget) SetPixelV(FTarget, p.x, p.y, color);
      return;
    }
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_SETARCDIRECTION:
    case EMR_SETMITERLIMIT:
    case EMR_SELECTCLIPPATH: {
      const uint32_t value = r.U32(8);
      if (!FTarget) return;
      const int mode = static_cast<int>(value);
      if (type == EMR_SETBKMODE) SetBkMode(FTarget, mode);
      if (type == EMR_SETPOLYFILLMODE) SetPolyFillMode(FTarget, mode);
      if (type == EMR_SETROP2) SetROP2(FTarget, mode);
      if (type == EMR_SETSTRETCHBLTMODE) SetStretchBltMode(FTarget, mode);
      if (type == EMR_SETTEXTALIGN) SetTextAlign(FTarget, value);
      if (type == EMR_SETTEXTCOLOR) SetTextColor(FTarget, value);
      if (type == EMR_SETBKCOLOR) SetBkColor(FTarget, value);
      if (type == EMR_SETARCDIRECTION) SetArcDirection(FTarget, mode);
      // The record value is taken as a whole number and converted: a stored 10 becomes a limit of
      // 10.0.
      if (type == EMR_SETMITERLIMIT) SetMiterLimit(FTarget, static_cast<float>(value), nullptr);
      if (type == EMR_SELECTCLIPPATH && SelectClipPath(FTarget, mode)) RestrictToBaseClip();
      return;
    }
    case EMR_OFFSETCLIPRGN:
    case EMR_MOVETOEX:
    case EMR_LINETO:
    case EMR_SETTEXTJUSTIFICATION: {
      // Point serves for any pair of 32-bit values. For text justification, x is the extra space
      // and y the number of break characters.
      const POINT p = r.Point(8);
      if (!FTarget) return;
      if (type == EMR_OFFSETCLIPRGN) OffsetClipRgn(FTarget, p.x, p.y);
      if (type == EMR_MOVETOEX) MoveToEx(FTarget, p.x, p.y, nullptr);
      if (type == EMR_LINETO) LineTo(FTarget, p.x, p.y);
      if (type == EMR_SETTEXTJUSTIFICATION) SetTextJustification(FTarget, p.x, p.y);
      return;
    }
    case EMR_EXCLUDECLIPRECT:
    case EMR_INTERSECTCLIPRECT:
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
      const RECT b = r.Rect(8);
      if (!FTarget) return;
      if (type == EMR_EXCLUDECLIPRECT) ExcludeClipRect(FTarget, b.left, b.top, b.right, b.bottom);
      if (type == EMR_INTERSECTCLIPRECT) {
        IntersectClipRect(FTarget, b.left, b.top, b.right, b.bottom);
      }
      if (type == EMR_RECTANGLE) Rectangle(FTarget, b.left, b.top, b.right, b.bottom);
      if (type == EMR_ELLIPSE) Ellipse(FTarget, b.left, b.top, b.right, b.bottom);
      return;
    }
    case EMR_ROUNDRECT: {
      const RECT b = r.Rect(8);
      const SIZE corner = r.Size32(24);
      if (FTarget) RoundRect(FTarget, b.left, b.top, b.right, b.bottom, corner.cx, corner.cy);
      return;
    }
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE: {
      const RECT b = r.Rect(8);
      const POINT s = r.Point(24), e = r.Point(32);
      if (!FTarget) return;
      auto draw = type == EMR_ARC     ? &Arc
                  : type == EMR_ARCTO ? &ArcTo
                  : type == EMR_CHORD ? &Chord
                                      : &Pie;
      draw(FTarget, b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y);
      return;
    }
    case EMR_ANGLEARC: {
      const POINT c = r.Point(8);
      const uint32_t radius = r.U32(16);
      const float start = r.F32(20), sweep = r.F32(24);
      if (FTarget) AngleArc(FTarget, c.x, c.y, radius, start, sweep);
      return;
    }
    case EMR_SELECTOBJECT: {
      const HGDIOBJ object = ObjectAt(r, 8);
      // An empty slot, as a failed creation leaves behind, is passed over and the earlier
      // selection stays in force.
      if (FTarget && object != nullptr) SelectObject(FTarget, object);
      return;
    }
    case EMR_SELECTPALETTE: {
      const HGDIOBJ object = ObjectAt(r, 8);
      // A record can name a slot that holds a pen or a font, so the type is tested before the cast
      // to a palette.
      if (FTarget && object != nullptr && object->ObjectType() == OBJ_PAL) {
        SelectPalette(FTarget, static_cast<HPALETTE>(object), false);
      }
      return;
    }
    case EMR_DELETEOBJECT: {
      // Stock objects are shared and do not live in the table, so there is nothing to remove for
      // them. For the others the index is checked even without a target, where Store finds only
      // empty slots.
      if (r.U32(8) & kEmfStockObject) return;
      const uint32_t index = SlotIndex(r, 8);
      Store(index, nullptr);
      return;
    }
    case EMR_REALIZEPALETTE:
      if (FTarget) RealizePalette(FTarget);
      return;
    case EMR_BEGINPATH:
      if (!FTarget) return;
      FPathStarted = true;
      BeginPath(FTarget);
      return;
    case EMR_ENDPATH:
      if (FTarget) EndPath(FTarget);
      return;
    case EMR_CLOSEFIGURE:
      if (FTarget) CloseFigure(FTarget);
      return;
    case EMR_ABORTPATH:
      if (FTarget) AbortPath(FTarget);
      return;
    case EMR_FLATTENPATH:
      if (FTarget) FlattenPath(FTarget);
      return;
    case EMR_FILLPATH:
    case EMR_STROKEPATH:
    case EMR_STROKEANDFILLPATH:
      // The bounds are read and dropped: the read makes a record too short for them fail, in a
      // check as well as in playing.
      r.Rect(8);
      if (!FTarget) return;
      if (type == EMR_FILLPATH) FillPath(FTarget);
      if (type == EMR_STROKEPATH) StrokePath(FTarget);
      if (type == EMR_STROKEANDFILLPATH) StrokeAndFillPath(FTarget);
      return;
    case EMR_GDICOMMENT: {
      const uint32_t size = r.U32(8);
      const std::span<const uint8_t> data = r.Array(12, size, 1);
      if (FTarget) GdiComment(FTarget, size, data.data());
      return;
    }
    default:
      // Records without a drawing meaning here (palettes entries, colour
      // management, escapes, layout and the rest) are passed over.
      return;
  }
}

void TEmfPlayback::PolyRecord(const TEmfRecordReader& r, uint32_t type, bool small) {
  // The count stands at 24, after type, size and a 16-byte bounds rectangle, and the points begin
  // at 28. Ten points need 40 bytes when small and 80 otherwise; Array refuses the record if they
  // are not there, so the resize below is bounded by the record.
  const uint32_t count = r.U32(24);
  const std::span<const uint8_t> bytes = r.Array(28, count, small ? 4 : 8);
  if (!FTarget) return;
  FPoints.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const TEmfRecordReader point(bytes.subspan(static_cast<size_t>(i) * (small ? 4 : 8)));
    FPoints[i] = small ? POINT{point.I16(0), point.I16(2)} : point.Point(0);
  }
  const POINT* p = FPoints.data();
  switch (type) {
    case EMR_POLYBEZIER:
      PolyBezier(FTarget, p, count);
      break;
    case EMR_POLYGON:
      Polygon(FTarget, p, static_cast<int>(count));
      break;
    case EMR_POLYLINE:
      Polyline(FTarget, p, static_cast<int>(count));
      break;
    case EMR_POLYBEZIERTO:
      PolyBezierTo(FTarget, p, count);
      break;
    // Play sends five types here, so what is left is EMR_POLYLINETO.
    default:
      PolylineTo(FTarget, p, count);
      break;
  }
}

void TEmfPlayback::PolyPolyRecord(const TEmfRecordReader& r, uint32_t type, bool small) {
  // The number of figures is followed by the total of points, one 32-bit count per figure at 32,
  // and then the points. With 3 figures the points start at 32 + 12 = 44.
  const uint32_t polyCount = r.U32(24);
  const uint32_t total = r.U32(28);
  const std::span<const uint8_t> countBytes = r.Array(32, polyCount, 4);
  const size_t pointsOffset = 32 + static_cast<size_t>(countBytes.size());
  const std::span<const uint8_t> pointBytes = r.Array(pointsOffset, total, small ? 4 : 8);
  std::vector<DWORD> counts(polyCount);
  if (polyCount > 0) std::memcpy(counts.data(), countBytes.data(), countBytes.size());
  // Summed in 64 bits because the counts come from the record: 0xFFFFFFFF and 2 would wrap to 1 in
  // 32 bits and pass the test. A sum below the total is accepted, and the points left over are not
  // drawn.
  uint64_t sum = 0;
  for (DWORD c : counts) sum += c;
  if (sum > total) r.Fail("point counts beyond the points");
  if (!FTarget) return;
  FPoints.resize(total);
  for (uint32_t i = 0; i < total; ++i) {
    const TEmfRecordReader point(pointBytes.subspan(static_cast<size_t>(i) * (small ? 4 : 8)));
    FPoints[i] = small ? POINT{point.I16(0), point.I16(2)} : point.Point(0);
  }
  if (type == EMR_POLYPOLYLINE) {
    PolyPolyline(FTarget, FPoints.data(), counts.data(), polyCount);
  } else {
    // PolyPolygon takes its counts as int, PolyPolyline as DWORD, hence the second vector.
    const std::vector<int> polygonCounts(counts.begin(), counts.end());
    PolyPolygon(FTarget, FPoints.data(), polygonCounts.data(), static_cast<int>(polyCount));
  }
}

// Points with a kind each: moves, lines, Bezier curves (three points) and
// figure ends, drawn with the plain line and curve calls.
void TEmfPlayback::PolyDrawRecord(const TEmfRecordReader& r, bool small) {
  const uint32_t count = r.U32(24);
  const std::span<const uint8_t> points = r.Array(28, count, small ? 4 : 8);
  const std::span<const uint8_t> kinds = r.Array(28 + points.size(), count, 1);
  std::vector<POINT> p(count);
  for (uint32_t i = 0; i < count; ++i) {
    const TEmfRecordReader point(points.subspan(static_cast<size_t>(i) * (small ? 4 : 8)));
    p[i] = small ? POINT{point.I16(0), point.I16(2)} : point.Point(0);
  }
  // The whole list is checked before anything is drawn, so a damaged record leaves no half-drawn
  // figure. The drawing loop relies on it and takes three points for a curve without looking
  // again.
  for (uint32_t i = 0; i < count; ++i) {
    const BYTE kind = kinds[i] & ~PT_CLOSEFIGURE;
    // A curve needs its own point and the next two, all of the Bezier kind. With 4 points a curve
    // may start at index 1 and use 1 to 3, but at index 2 it fails, since 2 + 2 reaches the count.
    if (kind == PT_BEZIERTO && (i + 2 >= count || (kinds[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                                (kinds[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)) {
      r.Fail("incomplete Bezier segment");
    }
    if (kind != PT_MOVETO && kind != PT_LINETO && kind != PT_BEZIERTO) r.Fail("bad point kind");
    if (kind == PT_BEZIERTO) i += 2;
  }
  if (!FTarget) return;
  POINT figureStart{};
  // A list that begins with a line or curve continues from the current position, so that is where
  // its figure closes unless a move comes first.
  GetCurrentPositionEx(FTarget, &figureStart);
  for (uint32_t i = 0; i < count; ++i) {
    const BYTE kind = kinds[i] & ~PT_CLOSEFIGURE;
    uint32_t last = i;
    if (kind == PT_MOVETO) {
      MoveToEx(FTarget, p[i].x, p[i].y, nullptr);
      figureStart = p[i];
    } else if (kind == PT_LINETO) {
      LineTo(FTarget, p[i].x, p[i].y);
    } else {
      PolyBezierTo(FTarget, &p[i], 3);
      last = i + 2;
    }
    // The flag is looked for on the last point of the segment, which for a curve is its third.
    // Inside a path the figure is closed as such, so that its ends are joined; outside one, a line
    // back to the start has to do.
    if (kinds[last] & PT_CLOSEFIGURE) {
      if (FTarget->InPath()) {
        CloseFigure(FTarget);
      } else {
        LineTo(FTarget, figureStart.x, figureStart.y);
      }
    }
    // Skips the other points of a curve; the loop's own step then moves on to the next segment.
    i = last;
  }
}

void TEmfPlayback::RegionRecord(const TEmfRecordReader& r, uint32_t type) {
  // The region data follows the fields that each type adds: at 28 for inverting and painting, at
  // 32 after the brush index of a fill, and at 40 after the frame's brush index and size.
  const uint32_t size = r.U32(24);
  HGDIOBJ brush = nullptr;
  SIZE stroke{};
  size_t offset = 28;
  if (type == EMR_FILLRGN || type == EMR_FRAMERGN) {
    brush = ObjectAt(r, 28);
    offset = 32;
  }
  if (type == EMR_FRAMERGN) {
    stroke = r.Size32(32);
    offset = 40;
  }
  const TRegionData data = LogicalRegion(r, ReadRegionRects(r, offset, size));
  if (!FTarget) return;
  TGdiRegion region;
  region.Data() = data;
  // The slot may be empty or hold some other kind of object. Filling and framing are then left
  // out, and the record does not count as damaged.
  const bool brushUsable = brush != nullptr && brush->ObjectType() == OBJ_BRUSH;
  switch (type) {
    case EMR_FILLRGN:
      if (brushUsable) FillRgn(FTarget, &region, static_cast<HBRUSH>(brush));
      break;
    case EMR_FRAMERGN:
      if (brushUsable) FrameRgn(FTarget, &region, static_cast<HBRUSH>(brush), stroke.cx, stroke.cy);
      break;
    case EMR_INVERTRGN:
      InvertRgn(FTarget, &region);
      break;
    default:
      PaintRgn(FTarget, &region);
      break;
  }
}

// The region is in metafile device units. Copying no region goes back to
// the clip the target had before playing.
void TEmfPlayback::ClipRegionRecord(const TEmfRecordReader& r) {
  const uint32_t size = r.U32(8);
  const int mode = r.I32(12);
  // Built before the test for a target, so that a check also refuses a region too complex to play.
  const TRegionData data = DeviceRegion(r, ReadRegionRects(r, 16, size));
  if (!FTarget) return;
  if (size == 0) {
    if (mode != RGN_COPY) return;
    TGdiRegion base;
    if (FBaseClip) base.Data() = *FBaseClip;
    // With no clip at the start, a null region takes the present clip away altogether.
    ExtSelectClipRgn(FTarget, FBaseClip ? &base : nullptr, RGN_COPY);
    return;
  }
  TGdiRegion region;
  region.Data() = data;
  // Modes such as RGN_OR can add area, so the outcome is cut back to the starting clip.
  if (ExtSelectClipRgn(FTarget, &region, mode) != ERROR) RestrictToBaseClip();
}

// Blits whose source pixels travel in the record go through a memory
// context over a bitmap of them; without pixels only the pattern and the
// destination take part.
void TEmfPlayback::SourceBlitRecord(const TEmfRecordReader& r, uint32_t type) {
  r.Require(type == EMR_BITBLT ? 100 : 108);
  const int x = r.I32(24), y = r.I32(28), width = r.I32(32), height = r.I32(36);
  const DWORD rop = r.U32(40);
  const int xSource = r.I32(44), ySource = r.I32(48);
  // A bit blit does not scale and its record has no source size, so the size of the destination
  // serves for both. The other types hold theirs at 100 and 104, which is why they need 108 bytes
  // and not 100.
  const int widthSource = type == EMR_BITBLT ? width : r.I32(100);
  const int heightSource = type == EMR_BITBLT ? height : r.I32(104);
  TRecordDib dib;
  const bool hasBitmap = ReadRecordDib(r, r.U32(84), r.U32(88), r.U32(92), r.U32(96), dib);
  if (!FTarget) return;
  if (!hasBitmap) {
    if (type == EMR_BITBLT || type == EMR_STRETCHBLT) PatBlt(FTarget, x, y, width, height, rop);
    return;
  }
  BLENDFUNCTION blend;
  // The field at offset 40 has three meanings: a raster operation for the plain blits, the
  // transparent colour for EMR_TRANSPARENTBLT, and four packed bytes for an alpha blend. There,
  // 0x01FF0000 means operation 0, flags 0, constant alpha 255 and format 1, AC_SRC_ALPHA.
  blend.BlendOp = static_cast<BYTE>(rop);
  blend.BlendFlags = static_cast<BYTE>(rop >> 8);
  blend.SourceConstantAlpha = static_cast<BYTE>(rop >> 16);
  blend.AlphaFormat = static_cast<BYTE>(rop >> 24);
  const bool premultiplied = type == EMR_ALPHABLEND && (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  const std::unique_ptr<TGdiBitmap> bitmap = BitmapFromRecordDib(dib, premultiplied);
  if (!bitmap) return;
  const HDC memory = CreateCompatibleDC(FTarget);
  SelectObject(memory, bitmap.get());
  switch (type) {
    case EMR_ALPHABLEND:
      AlphaBlend(FTarget, x, y, width, height, memory, xSource, ySource, widthSource, heightSource,
                 blend);
      break;
    case EMR_TRANSPARENTBLT:
      TransparentBlt(FTarget, x, y, width, height, memory, xSource, ySource, widthSource,
                     heightSource, rop);
      break;
    default:
      StretchBlt(FTarget, x, y, width, height, memory, xSource, ySource, widthSource, heightSource,
                 rop);
      break;
  }
  // The context goes first; the bitmap selected into it is freed by its unique_ptr only when the
  // method returns.
  DeleteDC(memory);
}

void TEmfPlayback::StretchDIBitsRecord(const TEmfRecordReader& r) {
  r.Require(80);
  const int x = r.I32(24), y = r.I32(28), xSource = r.I32(32), ySource = r.I32(36);
  const int widthSource = r.I32(40), heightSource = r.I32(44);
  const UINT usage = r.U32(64);
  const DWORD rop = r.U32(68);
  // The destination size stands apart from its position, behind the raster operation, and ends the
  // fixed part of 80 bytes.
  const int width = r.I32(72), height = r.I32(76);
  TRecordDib dib;
  const bool hasBitmap = ReadRecordDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), dib);
  if (!FTarget) return;
  StretchDIBits(FTarget, x, y, width, height, xSource, ySource, widthSource, heightSource,
                hasBitmap ? dib.Bits.data() : nullptr, hasBitmap ? &dib.Info : nullptr, usage, rop);
}

void TEmfPlayback::TextRecord(const TEmfRecordReader& r, bool wide) {
  r.Require(76);
  const int mode = r.I32(24);
  const POINT reference = r.Point(36);
  const uint32_t count = r.U32(44);
  const uint32_t offString = r.U32(48);
  const UINT options = r.U32(52);
  const RECT rect = r.Rect(56);
  const uint32_t offDx = r.U32(72);
  // String and advances are found through offsets in the record. Empty text has neither, so its
  // offsets are not followed and may hold anything.
  const std::span<const uint8_t> text =
      count > 0 ? r.Array(offString, count, wide ? 2 : 1) : std::span<const uint8_t>{};
  // With ETO_PDY each character has an x and a y advance: 5 characters take 10 values, or 40
  // bytes. The product is formed in 64 bits so that doubling a large count cannot wrap.
  const uint64_t advanceCount = uint64_t{count} * ((options & ETO_PDY) ? 2 : 1);
  const std::span<const uint8_t> advances =
      offDx != 0 && count > 0 ? r.Array(offDx, advanceCount, 4) : std::span<const uint8_t>{};
  if (!FTarget) return;

  std::u16string characters;
  if (wide) {
    characters.resize(count);
    if (count > 0) std::memcpy(characters.data(), text.data(), text.size());
  } else {
    characters = CodePageToUnicode(
        GetACP(), std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  }
  std::vector<int> dx(advances.size() / 4);
  if (!dx.empty()) std::memcpy(dx.data(), advances.data(), advances.size());
  // Advances of 8-bit text count bytes; where characters and bytes part
  // ways the font's own advances serve.
  if (characters.size() != count) dx.clear();

  // The record tells the graphics mode the text was drawn in.
  const TDCState& s = FShadow->State();
  if (mode == GM_ADVANCED && s.GraphicsMode == GM_COMPATIBLE) {
    SetMetafileGraphicsMode(GM_ADVANCED);
    ApplyMapping();
  } else if (mode == GM_COMPATIBLE && s.GraphicsMode == GM_ADVANCED && s.World.IsIdentity()) {
    // The way back is taken only while the world transform is the identity, since leaving the
    // advanced mode resets it and would lose a transform that the metafile set.
    SetMetafileGraphicsMode(GM_COMPATIBLE);
    ApplyMapping();
  }
  // The record has a rectangle field in any case, but it is handed on only when the options say
  // that it fills or clips.
  ExtTextOutW(FTarget, reference.x, reference.y, options,
              (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &rect : nullptr, characters.data(),
              static_cast<UINT>(characters.size()), dx.empty() ? nullptr : dx.data());
}

void TEmfPlayback::GradientRecord(const TEmfRecordReader& r) {
  const uint32_t vertexCount = r.U32(24);
  const uint32_t meshCount = r.U32(28);
  const ULONG mode = r.U32(32);
  const std::span<const uint8_t> vertexBytes = r.Array(36, vertexCount, 16);
  // A triangle names three vertices and a rectangle two, each as a 4-byte index: 2 triangles take
  // 24 bytes of mesh, 2 rectangles 16.
  const size_t perItem = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  const std::span<const uint8_t> meshBytes =
      r.Array(36 + vertexBytes.size(), meshCount, perItem * 4);
  // An unknown mode is passed over, but only after its arrays were measured, with two indices per
  // item.
  if (!FTarget || mode > GRADIENT_FILL_TRIANGLE) return;
  std::vector<TRIVERTEX> vertices(vertexCount);
  for (uint32_t i = 0; i < vertexCount; ++i) {
    const TEmfRecordReader v(vertexBytes.subspan(static_cast<size_t>(i) * 16, 16));
    vertices[i] = {v.I32(0), v.I32(4), v.U16(8), v.U16(10), v.U16(12), v.U16(14)};
  }
  std::vector<ULONG> mesh(meshBytes.size() / 4);
  if (!mesh.empty()) std::memcpy(mesh.data(), meshBytes.data(), meshBytes.size());
  GradientFill(FTarget, vertices.data(), vertexCount, mesh.data(), meshCount, mode);
}

void TEmfPlayback::CreateRecord(const TEmfRecordReader& r, uint32_t type) {
  // The slot is checked before the type is looked at, so a bad index fails for every kind of
  // object. If the object cannot be made, null is stored: the slot is emptied and later records
  // that select it change nothing.
  const uint32_t index = SlotIndex(r, 8);
  HGDIOBJ object = nullptr;
  switch (type) {
    case EMR_CREATEPEN: {
      const DWORD style = r.U32(12);
      const int32_t width = r.I32(16);
      // The width is stored as a point, whose y at offset 20 is not used, so the colour follows at
      // 24.
      const COLORREF color = r.U32(24);
      if (!FTarget) return;
      object = CreatePen(static_cast<int>(style), width, color);
      // A style that is refused as a whole gets a second try with its line style alone, so the
      // drawing still has a pen.
      if (object == nullptr)
        object = CreatePen(static_cast<int>(style & PS_STYLE_MASK), width, color);
      break;
    }
    case EMR_EXTCREATEPEN: {
      const DWORD style = r.U32(28);
      const DWORD width = r.U32(32);
      LOGBRUSH brush;
      brush.lbStyle = r.U32(36);
      brush.lbColor = r.U32(40);
      brush.lbHatch = r.U32(44);
      const uint32_t entries = r.U32(48);
      const std::span<const uint8_t> dashBytes = r.Array(52, entries, 4);
      if (!FTarget) return;
      // Pattern pens draw in their colour.
      if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_HATCHED && brush.lbStyle != BS_NULL) {
        brush.lbStyle = BS_SOLID;
      }
      std::vector<DWORD> dashes(entries);
      if (entries > 0) std::memcpy(dashes.data(), dashBytes.data(), dashBytes.size());
      object = ExtCreatePen(style, width, &brush, entries, entries > 0 ? dashes.data() : nullptr);
      // The plain pen used instead keeps line style, width and colour, but loses end caps, joins
      // and the dash list of its own.
      if (object == nullptr) {
        object = CreatePen(static_cast<int>(style & PS_STYLE_MASK), static_cast<int>(width),
                           brush.lbColor);
      }
      break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      LOGBRUSH brush;
      brush.lbStyle = r.U32(12);
      brush.lbColor = r.U32(16);
      brush.lbHatch = r.U32(20);
      if (!FTarget) return;
      // Pattern styles name bitmaps of the recording process; they cannot
      // come back.
      if (brush.lbStyle == BS_SOLID || brush.lbStyle == BS_NULL || brush.lbStyle == BS_HATCHED) {
        object = CreateBrushIndirect(&brush);
      }
      break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
      r.Require(32);
      const UINT usage = r.U32(12);
      TRecordDib dib;
      if (!ReadRecordDib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28), dib)) {
        r.Fail("pattern brush without a bitmap");
      }
      if (!FTarget) return;
      if (type == EMR_CREATEMONOBRUSH) {
        const std::unique_ptr<TGdiBitmap> bitmap = BitmapFromDib(dib.Info, dib.Bits.data());
        if (bitmap) object = CreatePatternBrush(bitmap.get());
      } else {
        std::vector<uint8_t> packed = StoredDibHeader(dib.Info);
        // CreateDIBPatternBrushPt takes a packed bitmap, with the bits directly behind the header,
        // while the record may store the two apart. They are joined here into one block.
        packed.insert(packed.end(), dib.Bits.begin(), dib.Bits.end());
        // The brush reads as many bytes as the header says: check them.
        const size_t needed = PackedDibSize(packed.data());
        if (needed != 0 && needed <= packed.size()) {
          object = CreateDIBPatternBrushPt(packed.data(), usage);
        }
      }
      break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      const std::span<const uint8_t> bytes = r.Array(12, sizeof(LOGFONTW), 1);
      if (!FTarget) return;
      LOGFONTW font;
      std::memcpy(&font, bytes.data(), sizeof(font));
      // The name in the record need not end with a zero. Setting the last character keeps whoever
      // reads it inside the array.
      font.lfFaceName[LF_FACESIZE - 1] = 0;
      object = CreateFontIndirectW(&font);
      break;
    }
    case EMR_CREATEPALETTE: {
      const uint16_t count = r.U16(14);
      const std::span<const uint8_t> entries = r.Array(16, count, 4);
      if (!FTarget || count == 0) return;
      // A LOGPALETTE is a 2-byte version and a 2-byte count followed by 4-byte entries, so 16
      // entries take 4 + 64 = 68 bytes. The version is written as 0x300, the value the structure
      // calls for, and not copied from the record.
      std::vector<uint8_t> palette(4 + entries.size());
      const uint16_t version = 0x300;
      std::memcpy(palette.data(), &version, 2);
      std::memcpy(palette.data() + 2, &count, 2);
      std::memcpy(palette.data() + 4, entries.data(), entries.size());
      object = CreatePalette(reinterpret_cast<const LOGPALETTE*>(palette.data()));
      break;
    }
    default:
      return;
  }
  // The table takes the object over; a delete record, another creation at the same index or the
  // destructor frees it.
  if (FTarget) Store(index, object);
}

// Walks the records of checked metafile bytes.
template <class F>
bool ForEachRecord(std::span<const uint8_t> data, F&& visit) {
  // Answers true only when the end-of-file record is reached and visit accepted every record up to
  // and including it. Running out of bytes first counts as failure.
  size_t position = 0;
  while (position + 8 <= data.size()) {
    uint32_t type, size;
    std::memcpy(&type, data.data() + position, 4);
    std::memcpy(&size, data.data() + position + 4, 4);
    // A record smaller than its own type and size fields is refused; a size of 0 would keep the
    // walk at the same position for ever. The size is compared with the bytes left, so the span
    // handed to visit stays inside the data.
    if (size < 8 || size > data.size() - position) return false;
    if (!visit(data.subspan(position, size))) return false;
    if (type == EMR_EOF) return true;
    position += size;
  }
  return false;
}

}  // namespace

bool CheckEnhMetaFile(std::span<const uint8_t> data, std::string* reason) {
  TEmfLayout layout;
  if (!ReadEmfLayout(data, layout, reason)) return false;
  // Without a target, Play reads and tests the fields but creates and draws nothing. One playback
  // serves the whole walk, with a table sized from the header so that object indices are tested
  // against the right limit.
  TEmfPlayback check(nullptr, layout.Header, nullptr);
  uint32_t number = 0;
  // Only the metafile proper is walked; bytes after layout.Length are not looked at. The numbers
  // in the reason count from 1, the header being record 1.
  return ForEachRecord(data.first(layout.Length), [&](std::span<const uint8_t> record) {
    ++number;
    try {
      check.Play(TEmfRecordReader(record));
      return true;
    } catch (const EEmfFormatError& e) {
      if (reason) *reason = "record " + std::to_string(number) + ", " + e.what();
      return false;
    }
  });
}

// The table has to be the one that EnumEnhMetaFile handed to its callback: the cast finds the
// playback behind it, with its mapping and objects, and any other table answers false. The handle
// count goes unused because the playback knows the size of its table. The caller must make sure
// that nSize bytes can be read at record.
BOOL PlayEnhMetaFileRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, UINT) {
  auto* playback = dynamic_cast<TEmfPlayback*>(table);
  if (playback == nullptr || record == nullptr || dc != playback->Target()) return false;
  const uint32_t size = record->nSize;
  if (size < 8) return false;
  try {
    playback->Play(TEmfRecordReader(std::span(reinterpret_cast<const uint8_t*>(record), size)));
    return true;
  } catch (const Exception&) {
    return false;
  }
}

BOOL EnumEnhMetaFile(HDC dc, HENHMETAFILE metafile, const ENHMFENUMPROC& callback, LPARAM data,
                     const RECT* rect) {
  if (metafile == nullptr || !callback) return false;
  // Lives as long as the enumeration: its constructor prepares the context and its destructor puts
  // it back, also when the callback stops early or throws. With a null context nothing is
  // prepared, and the callback just sees the records.
  TEmfPlayback playback(dc, metafile->Header(), rect);
  const int handles = static_cast<int>(playback.objectHandle.size());
  return ForEachRecord(metafile->Data(), [&](std::span<const uint8_t> record) {
    const auto* r = reinterpret_cast<const ENHMETARECORD*>(record.data());
    return callback(dc, &playback, r, handles, data) != 0;
  });
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect) {
  if (dc == nullptr || metafile == nullptr) return false;
  return EnumEnhMetaFile(
      dc, metafile,
      [](HDC target, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM) {
        // Answering 0 ends the enumeration at the first record that cannot be played, and that
        // false is what the caller of PlayEnhMetaFile gets.
        return PlayEnhMetaFileRecord(target, table, record, static_cast<UINT>(handles)) ? 1 : 0;
      },
      0, rect);
}
