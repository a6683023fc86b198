// TBitmap: a device-independent bitmap. Pixels always live as top-down rows
// of 32-bit premultiplied words (bytes B, G, R, A), the layout of a Cairo
// ARGB32 image surface, so a canvas draws straight into them. The pixel
// format says how the bitmap reads and writes itself (bits per pixel and
// palette); a bitmap in an indexed format only holds colours of its palette.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/graphics/dib.h"
#include "platform/graphics/graphic.h"

struct _cairo_surface;
using cairo_surface_t = _cairo_surface;
class TCanvas;
class TBitmapCanvas;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };
enum TTransparentMode { tmAuto, tmFixed };
enum TBitmapHandleType { bmDIB, bmDDB };

// Bits per pixel a format is written with (pfDevice writes 24).
uint16_t PixelFormatBitCount(TPixelFormat format);

class TBitmap : public TGraphic {
public:
  TBitmap();
  TBitmap(int32_t width, int32_t height, TPixelFormat format = pf24bit);
  ~TBitmap() override;

  const char* ClassName() const override { return "TBitmap"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override;

  int32_t Width() const override { return FImage.Width; }
  int32_t Height() const override { return FImage.Height; }
  bool Empty() const override { return FImage.Width == 0 || FImage.Height == 0; }
  // Resizing keeps the pixels of the common area; new pixels are opaque
  // white. A size of 0 on either side empties the bitmap. Sizes beyond
  // 2^28 pixels raise EInvalidGraphic.
  void SetWidth(int32_t width) { SetSize(width, FImage.Height); }
  void SetHeight(int32_t height) { SetSize(FImage.Width, height); }
  void SetSize(int32_t width, int32_t height);

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Changing to an indexed format gives the bitmap the default palette of
  // that depth (unless it already has one of that size) and maps every
  // pixel to its nearest entry; 15 and 16 bits round the channels; the
  // other formats make every pixel opaque.
  void SetPixelFormat(TPixelFormat format);

  // Colour table of the indexed formats (empty otherwise).
  const std::vector<RGBQUAD>& Palette() const { return FImage.Palette; }
  // A new table for an indexed bitmap: each pixel keeps its index and so
  // takes the new colour there. At most 2^bits entries.
  void SetPalette(const std::vector<RGBQUAD>& palette);

  TBitmapHandleType HandleType() const { return FPixelFormat == pfDevice ? bmDDB : bmDIB; }
  // bmDDB makes the format pfDevice; bmDIB turns pfDevice into pf24bit.
  void SetHandleType(TBitmapHandleType type);

  // Transparency used when the bitmap is drawn transparently. In tmAuto the
  // colour is that of the bottom-left pixel; setting a colour selects tmFixed.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode mode);

  // Row y (0 = top) of Width 32-bit pixels. Raises ERangeError outside.
  uint8_t* ScanLine(int32_t y);
  const uint8_t* ScanLine(int32_t y) const;
  uint32_t* PixelRow(int32_t y) { return reinterpret_cast<uint32_t*>(ScanLine(y)); }
  const uint32_t* PixelRow(int32_t y) const {
    return reinterpret_cast<const uint32_t*>(ScanLine(y));
  }
  // Bytes between rows (4 x Width: the Cairo ARGB32 stride for the width).
  int32_t Stride() const { return FImage.Width * 4; }

  // A Cairo image surface (CAIRO_FORMAT_ARGB32) over the pixel memory, made
  // on first use; it stays valid until the size changes or the bitmap is
  // loaded or assigned. nullptr for an empty bitmap. Pixels written through
  // ScanLine after drawing are announced to the surface before it is
  // handed out again.
  cairo_surface_t* Surface();

  // A canvas that draws into the pixels, made on first use and owned by the
  // bitmap. Its drawing reports the bitmap changed.
  TCanvas& Canvas();

  // BMP files. A stream is read as far as the file header's size reaches
  // (to its end when that size is missing or wrong).
  void LoadFromBytes(std::span<const uint8_t> data) override;
  void LoadFromStream(TStream& stream) override;
  std::vector<uint8_t> SaveToBytes() const override;
  // A packed DIB: BITMAPINFO (header, masks, colour table) followed by the
  // bits, as clipboards, RTF and metafile records carry them.
  void LoadFromPackedDib(std::span<const uint8_t> data);
  std::vector<uint8_t> SavePackedDib() const;
  // A device-dependent bitmap: rows top-down of widthBytes bytes each, per
  // row one stretch per plane. One plane of 1 bit is black (0) and white;
  // 4 and 8 bits index the default palettes; 16 bits are 5-5-5; 24 and 32
  // bits are B, G, R(, unused). Several planes of 1 bit form the index.
  void LoadFromDeviceBits(int32_t width, int32_t height, int planes, int bitsPerPixel,
                          int32_t widthBytes, std::span<const uint8_t> bits);

  // The decoded form, for codecs and conversions.
  const TDibImage& Image() const { return FImage; }
  // Takes a decoded image; the pixel format follows its BitCount.
  void TakeImage(TDibImage&& image);

  const TBitmap* RasterImage() const override { return this; }

protected:
  bool AssignFrom(const TGraphic& source) override;

private:
  friend class TBitmapCanvas;

  TDibImage FImage;
  TPixelFormat FPixelFormat = pf24bit;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = 0;
  cairo_surface_t* FSurface = nullptr;
  bool FSurfaceDirty = false;
  std::unique_ptr<TBitmapCanvas> FCanvas;

  void ReleaseSurface();
  void FlushSurface() const;
  void QuantizeToFormat();
};
