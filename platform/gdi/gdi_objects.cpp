/*
 * Builds the pens, brushes, bitmaps and palettes that device contexts draw with, and decides when
 * they are freed. The creation functions check their arguments first and answer null for a
 * combination they don't accept; what they return is a heap object the caller gives back through
 * DeleteObject. Bitmaps and pattern brushes keep their pixels in cairo image surfaces. Stock
 * objects sit in a process-wide table that GetStockObject fills on demand, and deletion leaves
 * them alone. DeleteObject and ReleaseGdiObject work as a pair: an object still in use is only
 * marked, and the release that drops its last reference frees it.
 */
#include "platform/gdi/gdi_objects.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>

#include "platform/gdi/dc.h"
#include "platform/gdi/dc_dib.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/region.h"
#include "platform/rtl/exceptions.h"

// ---- Pens ----

TGdiPen::TGdiPen(DWORD style, int32_t width, COLORREF color, bool extended,
                 std::vector<DWORD> userStyle, UINT brushStyle, int32_t hatch)
    : FStyle(style),
      FWidth(width),
      FColor(color & 0x00FFFFFF),
      FExtended(extended),
      FUserStyle(std::move(userStyle)),
      FBrushStyle(brushStyle),
      FHatch(hatch) {}

// An extended pen states its type in the style bits, and ExtCreatePen insists on width 1 for a
// cosmetic one, so the width test below would misjudge it. A plain pen has no type bits and is
// cosmetic only at width 0.
bool TGdiPen::IsCosmetic() const {
  if (FExtended) return (FStyle & PS_TYPE_MASK) == PS_COSMETIC;
  return FWidth == 0;
}

// ---- Brushes ----

TGdiBrush::TGdiBrush(UINT style, COLORREF color, int32_t hatch)
    : FStyle(style), FColor(color & 0x00FFFFFF), FHatch(hatch) {}

// An empty packedDib selects the plain bitmap pattern. Both tests of packedDib must run before it
// is moved from, and members initialise in declaration order, so FStyle and FMonochrome have to
// stay declared ahead of FPackedDib.
TGdiBrush::TGdiBrush(const TGdiBitmap& pattern, std::vector<uint8_t> packedDib, UINT dibUsage)
    : FStyle(packedDib.empty() ? BS_PATTERN : BS_DIBPATTERNPT),
      // A DIB brings its own colour table; only a monochrome bitmap takes
      // the colours of the context it is used in.
      FMonochrome(pattern.IsMonochrome() && packedDib.empty()),
      FPackedDib(std::move(packedDib)),
      FDibUsage(dibUsage) {
  // The brush keeps its own copy: the bitmap may be deleted afterwards.
  const int32_t w = pattern.Width(), h = pattern.Height();
  FPattern = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(FPattern);
  // SOURCE replaces the target pixels instead of blending, so the colours of a 32-bit bitmap
  // arrive even where its alpha is 0.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, pattern.Surface(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// Brushes made from a style and colour, such as solid and hatched ones, have no pattern surface to
// release.
TGdiBrush::~TGdiBrush() {
  if (FPattern) cairo_surface_destroy(FPattern);
}

// ---- Bitmaps ----

TGdiBitmap::TGdiBitmap(int32_t width, int32_t height, int32_t bitsPerPixel)
    : FWidth(width), FHeight(height), FBitsPerPixel(bitsPerPixel) {
  // Both formats store four bytes per pixel; FBitsPerPixel only records the depth asked for. A
  // 1-bit bitmap 10 pixels wide still has rows of 40 bytes, so code that walks the pixels must use
  // Stride().
  FSurface = cairo_image_surface_create(
      bitsPerPixel == 32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  // cairo reports failure through an error surface, not a null pointer. The destructor doesn't run
  // when a constructor throws, so the surface is released here first.
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(FSurface);
    throw EOutOfMemory("Out of memory");
  }
}

// Takes its own reference to the surface; the caller still holds, and must drop, the one it came
// with.
TGdiBitmap::TGdiBitmap(cairo_surface_t* imageSurface, int32_t bitsPerPixel)
    : FSurface(cairo_surface_reference(imageSurface)),
      FWidth(cairo_image_surface_get_width(imageSurface)),
      FHeight(cairo_image_surface_get_height(imageSurface)),
      FBitsPerPixel(bitsPerPixel) {}

TGdiBitmap::~TGdiBitmap() { cairo_surface_destroy(FSurface); }

// The flush completes pending cairo drawing before the memory is touched directly. After writing
// through this pointer, call MarkDirty so that cairo drops anything it cached from the old pixels.
uint8_t* TGdiBitmap::Bits() const {
  cairo_surface_flush(FSurface);
  return cairo_image_surface_get_data(FSurface);
}

int32_t TGdiBitmap::Stride() const { return cairo_image_surface_get_stride(FSurface); }
void TGdiBitmap::Flush() const { cairo_surface_flush(FSurface); }
void TGdiBitmap::MarkDirty() const { cairo_surface_mark_dirty(FSurface); }

// ---- Creation ----

HPEN CreatePen(int style, int width, COLORREF color) {
  // User-defined and alternate line styles lie above this range and are available only through
  // ExtCreatePen.
  if (style < static_cast<int>(PS_SOLID) || style > static_cast<int>(PS_INSIDEFRAME))
    return nullptr;
  // A width of -3 gives a pen 3 wide; 0 stays 0 and makes the pen cosmetic.
  return new TGdiPen(static_cast<DWORD>(style), std::abs(width), color, false);
}

// Only the x part of lopnWidth counts; y is ignored.
HPEN CreatePenIndirect(const LOGPEN* logPen) {
  if (logPen == nullptr) return nullptr;
  return CreatePen(static_cast<int>(logPen->lopnStyle), logPen->lopnWidth.x, logPen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* userStyle) {
  if (brush == nullptr) return nullptr;
  const DWORD line = style & PS_STYLE_MASK;
  const bool cosmetic = (style & PS_TYPE_MASK) == PS_COSMETIC;
  if (line > PS_ALTERNATE || (style & PS_TYPE_MASK) > PS_GEOMETRIC) return nullptr;
  // A cosmetic pen must be one unit wide and solid in colour, while the alternate style is
  // accepted for cosmetic pens only.
  if (cosmetic && (width != 1 || brush->lbStyle != BS_SOLID)) return nullptr;
  if (!cosmetic && line == PS_ALTERNATE) return nullptr;
  // The width is stored signed, so a larger value would turn negative in the cast below.
  if (width > static_cast<DWORD>(MaxInt)) return nullptr;
  std::vector<DWORD> dashes;
  if (line == PS_USERSTYLE) {
    if (userStyle == nullptr || styleCount == 0 || styleCount > 16) return nullptr;
    dashes.assign(userStyle, userStyle + styleCount);
    // Zero entries are allowed as long as one is not: {0, 3} passes, {0, 0} has no length to
    // repeat and is refused.
    if (std::all_of(dashes.begin(), dashes.end(), [](DWORD d) { return d == 0; })) return nullptr;
  } else if (styleCount != 0 || userStyle != nullptr) {
    return nullptr;
  }
  // lbHatch is a hatch index only for hatched brushes; other styles may carry a handle or pointer
  // in it.
  const int32_t hatch = brush->lbStyle == BS_HATCHED ? static_cast<int32_t>(brush->lbHatch) : 0;
  return new TGdiPen(style, static_cast<int32_t>(width), brush->lbColor, true, std::move(dashes),
                     brush->lbStyle, hatch);
}

HBRUSH CreateSolidBrush(COLORREF color) { return new TGdiBrush(BS_SOLID, color, 0); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  return new TGdiBrush(BS_HATCHED, color, hatch);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  if (bitmap == nullptr) return nullptr;
  return new TGdiBrush(*bitmap, {}, DIB_RGB_COLORS);
}

// The size is worked out from the packed data itself. The brush keeps both a decoded pattern and a
// copy of the bytes, so the caller's buffer and the temporary bitmap can go once this returns.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
  if (packedDib == nullptr || usage != DIB_RGB_COLORS) return nullptr;
  const size_t size = PackedDibSize(packedDib);
  if (size == 0) return nullptr;
  std::unique_ptr<TGdiBitmap> pattern = BitmapFromPackedDib(packedDib, size);
  if (!pattern) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(packedDib);
  return new TGdiBrush(*pattern, std::vector<uint8_t>(bytes, bytes + size), usage);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush) {
  if (logBrush == nullptr) return nullptr;
  switch (logBrush->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(logBrush->lbColor);
    case BS_NULL:
      return new TGdiBrush(BS_NULL, 0, 0);
    case BS_HATCHED:
      return CreateHatchBrush(static_cast<int>(logBrush->lbHatch), logBrush->lbColor);
    case BS_PATTERN:
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(logBrush->lbHatch));
    // For this style lbHatch holds the address of the packed DIB and lbColor holds its colour
    // usage, not a colour.
    case BS_DIBPATTERNPT:
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(logBrush->lbHatch),
                                     logBrush->lbColor);
    default:
      return nullptr;
  }
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
  if (!ValidBitmapSize(width, height) || planes != 1) return nullptr;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32) {
    return nullptr;
  }
  // Without initial bits the bitmap starts zeroed, as cairo clears new image surfaces.
  if (bits == nullptr) return new TGdiBitmap(width, height, static_cast<int32_t>(bitCount));
  return BitmapFromDeviceBits(width, height, static_cast<int32_t>(bitCount), bits).release();
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  // palPalEntry is the start of a variable-length array, so the caller must supply palNumEntries
  // entries in one block behind the header.
  if (palette == nullptr || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
    return nullptr;
  }
  return new TGdiPalette(std::vector<PALETTEENTRY>(palette->palPalEntry,
                                                   palette->palPalEntry + palette->palNumEntries));
}

// ---- Stock objects ----

namespace {

// The twenty fixed colours of the default palette.
std::vector<PALETTEENTRY> DefaultPaletteEntries() {
  static constexpr uint8_t kColours[20][3] = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  std::vector<PALETTEENTRY> entries;
  for (const auto& c : kColours) entries.push_back({c[0], c[1], c[2], 0});
  return entries;
}

// Answers null for an index with no object here, which leaves its slot empty.
std::unique_ptr<TGdiObject> MakeStockObject(int index) {
  switch (index) {
    case WHITE_BRUSH:
      return std::make_unique<TGdiBrush>(BS_SOLID, RGB(255, 255, 255), 0);
    case LTGRAY_BRUSH:
      return std::make_unique<TGdiBrush>(BS_SOLID, RGB(192, 192, 192), 0);
    case GRAY_BRUSH:
      return std::make_unique<TGdiBrush>(BS_SOLID, RGB(128, 128, 128), 0);
    case DKGRAY_BRUSH:
      return std::make_unique<TGdiBrush>(BS_SOLID, RGB(64, 64, 64), 0);
    case BLACK_BRUSH:
      return std::make_unique<TGdiBrush>(BS_SOLID, RGB(0, 0, 0), 0);
    case NULL_BRUSH:
      return std::make_unique<TGdiBrush>(BS_NULL, 0, 0);
    case WHITE_PEN:
      return std::make_unique<TGdiPen>(PS_SOLID, 0, RGB(255, 255, 255), false);
    case BLACK_PEN:
      return std::make_unique<TGdiPen>(PS_SOLID, 0, RGB(0, 0, 0), false);
    case NULL_PEN:
      return std::make_unique<TGdiPen>(PS_NULL, 0, 0, false);
    case DEFAULT_PALETTE:
      return std::make_unique<TGdiPalette>(DefaultPaletteEntries());
    default:
      return nullptr;
  }
}

// Stock pens, brushes and the palette, made on first use and kept for the
// life of the process (fonts have their own stock, see fonts.h).
// Stock objects live as long as the process: device contexts that other
// static objects hold may still release them while the program exits.
std::array<std::unique_ptr<TGdiObject>, STOCK_LAST + 1>& StockObjects() {
  static auto* objects = new std::array<std::unique_ptr<TGdiObject>, STOCK_LAST + 1>;
  return *objects;
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index > STOCK_LAST) return nullptr;
  // The stock fonts run from 10 to 17, but 15 in their midst is the default palette, which lives
  // in the table here.
  if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT && index != DEFAULT_PALETTE) {
    return GetStockFont(index);
  }
  std::unique_ptr<TGdiObject>& slot = StockObjects()[static_cast<size_t>(index)];
  if (!slot) {
    slot = MakeStockObject(index);
    if (slot) slot->MarkStock();
  }
  // The table keeps ownership; callers get a borrowed pointer.
  return slot.get();
}

// Finds the index by identity, not by equal attributes: a black solid brush from CreateSolidBrush
// gives -1. Slots are read without being filled, since a stock object from this table already
// occupies its own.
int StockObjectIndex(HGDIOBJ object) {
  if (object == nullptr || !object->IsStock()) return -1;
  for (int i = 0; i <= STOCK_LAST; ++i) {
    if (i >= OEM_FIXED_FONT && i <= DEFAULT_GUI_FONT && i != DEFAULT_PALETTE) {
      if (object->ObjectType() == OBJ_FONT && GetStockFont(i) == object) return i;
    } else if (StockObjects()[static_cast<size_t>(i)].get() == object) {
      return i;
    }
  }
  return -1;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == nullptr) return false;
  if (object->IsStock()) return true;
  if (object->IsDeletePending()) return true;
  // The notice goes out while the object is still intact, before it is marked or freed. A repeated
  // delete of a marked object returns earlier and sends no second notice.
  NotifyContextsOfDeletion(object);
  if (object->IsReferenced()) {
    object->MarkDeletePending();
  } else {
    delete object;
  }
  return true;
}

// With two selections and a delete pending, the first release takes the count from 2 to 1 and
// frees nothing; the second takes it to 0 and deletes the object. Stock objects are never marked
// by DeleteObject, so releases don't free them.
void ReleaseGdiObject(HGDIOBJ object) {
  if (object != nullptr && object->ReleaseReference()) delete object;
}

DWORD GetObjectType(HGDIOBJ object) { return object ? object->ObjectType() : 0; }
