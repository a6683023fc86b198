// Pens, brushes, bitmaps and palettes: the drawing objects a device context
// selects besides fonts and regions, and the functions that create, query
// and delete objects.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/dc_types.h"
#include "platform/gdi/gdi_object.h"

// Cairo's own type, named here so that users of this header need no cairo
// include path.
using cairo_surface_t = struct _cairo_surface;

class TGdiBitmap;

class TGdiPen : public TGdiObject {
public:
  // Style carries the line style, end cap, join and pen type bits.
  // Width 0 (or a cosmetic extended pen) draws exactly one device pixel.
  TGdiPen(DWORD style, int32_t width, COLORREF color, bool extended,
          std::vector<DWORD> userStyle = {}, UINT brushStyle = BS_SOLID, int32_t hatch = 0);

  uint32_t ObjectType() const override { return FExtended ? OBJ_EXTPEN : OBJ_PEN; }

  DWORD Style() const { return FStyle; }
  DWORD LineStyle() const { return FStyle & PS_STYLE_MASK; }
  DWORD EndCap() const { return FStyle & PS_ENDCAP_MASK; }
  DWORD Join() const { return FStyle & PS_JOIN_MASK; }
  int32_t Width() const { return FWidth; }
  COLORREF Color() const { return FColor; }
  bool IsExtended() const { return FExtended; }
  bool IsNull() const { return LineStyle() == PS_NULL; }
  // One device pixel wide whatever the transform.
  bool IsCosmetic() const;
  const std::vector<DWORD>& UserStyle() const { return FUserStyle; }
  UINT BrushStyle() const { return FBrushStyle; }
  int32_t Hatch() const { return FHatch; }

private:
  DWORD FStyle;
  int32_t FWidth;
  COLORREF FColor;
  bool FExtended;
  std::vector<DWORD> FUserStyle;
  UINT FBrushStyle;
  int32_t FHatch;
};

class TGdiBrush : public TGdiObject {
public:
  // Solid, null (hollow) or hatched brush.
  TGdiBrush(UINT style, COLORREF color, int32_t hatch);
  // Pattern brush over a copy of the pixels of the given bitmap; packedDib,
  // when given, keeps the device-independent form for recorders.
  TGdiBrush(const TGdiBitmap& pattern, std::vector<uint8_t> packedDib, UINT dibUsage);
  ~TGdiBrush() override;
  TGdiBrush(const TGdiBrush&) = delete;
  TGdiBrush& operator=(const TGdiBrush&) = delete;

  uint32_t ObjectType() const override { return OBJ_BRUSH; }

  UINT Style() const { return FStyle; }
  COLORREF Color() const { return FColor; }
  int32_t Hatch() const { return FHatch; }
  bool IsNull() const { return FStyle == BS_NULL; }
  // Pattern brushes: the pattern image (RGB24), whether it was made from a
  // monochrome bitmap (then its black pixels take the text colour and white
  // ones the background colour; a DIB's colour table gives its own
  // colours), and the packed DIB it came from, if any.
  cairo_surface_t* PatternSurface() const { return FPattern; }
  bool IsMonochromePattern() const { return FMonochrome; }
  const std::vector<uint8_t>& PackedDib() const { return FPackedDib; }
  UINT DibUsage() const { return FDibUsage; }

private:
  UINT FStyle;
  COLORREF FColor = 0;
  int32_t FHatch = 0;
  cairo_surface_t* FPattern = nullptr;
  bool FMonochrome = false;
  std::vector<uint8_t> FPackedDib;
  UINT FDibUsage = DIB_RGB_COLORS;
};

// A device-dependent bitmap: a cairo image surface. 32-bit bitmaps keep an
// alpha channel; every other depth is held as opaque RGB and only reports
// its depth (1-bit bitmaps hold pure black and white).
class TGdiBitmap : public TGdiObject {
public:
  TGdiBitmap(int32_t width, int32_t height, int32_t bitsPerPixel);
  // Wraps an existing image surface (takes a reference of its own).
  TGdiBitmap(cairo_surface_t* imageSurface, int32_t bitsPerPixel);
  ~TGdiBitmap() override;
  TGdiBitmap(const TGdiBitmap&) = delete;
  TGdiBitmap& operator=(const TGdiBitmap&) = delete;

  uint32_t ObjectType() const override { return OBJ_BITMAP; }

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t BitsPerPixel() const { return FBitsPerPixel; }
  bool HasAlpha() const { return FBitsPerPixel == 32; }
  bool IsMonochrome() const { return FBitsPerPixel == 1; }
  cairo_surface_t* Surface() const { return FSurface; }
  // Direct pixel access: 32-bit words 0xAARRGGBB (premultiplied), rows of
  // Stride() bytes. Call MarkDirty after writing through this pointer.
  uint8_t* Bits() const;
  int32_t Stride() const;
  void Flush() const;
  void MarkDirty() const;

private:
  cairo_surface_t* FSurface;
  int32_t FWidth;
  int32_t FHeight;
  int32_t FBitsPerPixel;
};

class TGdiPalette : public TGdiObject {
public:
  explicit TGdiPalette(std::vector<PALETTEENTRY> entries) : FEntries(std::move(entries)) {}
  uint32_t ObjectType() const override { return OBJ_PAL; }
  const std::vector<PALETTEENTRY>& Entries() const { return FEntries; }

private:
  std::vector<PALETTEENTRY> FEntries;
};

using HPEN = TGdiPen*;
using HBRUSH = TGdiBrush*;
using HBITMAP = TGdiBitmap*;
using HPALETTE = TGdiPalette*;

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* logPen);
// Geometric pens take their width in logical units and follow the
// transform; cosmetic ones are one pixel. userStyle gives dash and gap
// lengths for PS_USERSTYLE.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* userStyle);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// packedDib: a BITMAPINFO with its colour table followed by the bits.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HPALETTE CreatePalette(const LOGPALETTE* palette);

HGDIOBJ GetStockObject(int index);
// Frees the object, or marks it to be freed when the last device context
// that selects it lets go. Stock objects are never freed.
BOOL DeleteObject(HGDIOBJ object);
DWORD GetObjectType(HGDIOBJ object);

// Releases one selection reference (used by device contexts).
void ReleaseGdiObject(HGDIOBJ object);

// The fill a stock brush or pen stands for, for recorders that name stock
// objects by index: answers the stock index or -1.
int StockObjectIndex(HGDIOBJ object);
