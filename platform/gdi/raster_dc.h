// A device context that paints into a cairo image surface: screen buffers
// and bitmaps. Lines and area edges are drawn without anti-aliasing, so
// results are exact to the pixel; raster operations (inversion, XOR and
// the other pen and blit modes) work on the pixel buffer.
#pragma once

#include <memory>

#include "platform/gdi/dc.h"

class TRasterDC : public TDeviceContext {
public:
  // A memory context: a 1x1 monochrome bitmap until SelectObject gives it
  // another. Its resolution is dpiX x dpiY.
  explicit TRasterDC(int dpiX = 96, int dpiY = 96);
  // Paints on an existing image surface (ARGB32 or RGB24), e.g. a screen
  // buffer; the context holds a reference of its own.
  TRasterDC(cairo_surface_t* surface, int dpiX, int dpiY, int technology = DT_RASDISPLAY);
  ~TRasterDC() override;

  uint32_t ObjectType() const override { return FMemory ? OBJ_MEMDC : OBJ_DC; }
  cairo_surface_t* SourceSurface() const override;
  RECT DeviceBounds() const override;
  // The bitmap being painted on.
  HBITMAP Target() const { return FTarget; }

protected:
  void DeviceFillPath(const TPathData& path, int fillMode, const TGdiBrush& brush) override;
  void DeviceStrokePath(const TPathData& path, const TGdiPen& pen,
                        const TAffine& penMatrix) override;
  void DeviceFillRect(const RECT& rect, const TGdiBrush& brush) override;
  void DevicePatBlt(const RECT& rect, DWORD rop) override;
  void DeviceStretchBlt(const RECT& destination, cairo_surface_t* source, const RECT& sourceRect,
                        bool monochromeSource, DWORD rop) override;
  void DeviceAlphaBlend(const RECT& destination, cairo_surface_t* source, const RECT& sourceRect,
                        BLENDFUNCTION blend) override;
  void DeviceTransparentBlt(const RECT& destination, cairo_surface_t* source,
                            const RECT& sourceRect, COLORREF transparent) override;
  void DeviceGradientFill(const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh,
                          ULONG meshCount, ULONG mode) override;
  void DeviceDrawGlyphs(const TDeviceGlyphRun& run) override;
  void DeviceSetPixel(int x, int y, COLORREF color) override;
  COLORREF DeviceGetPixel(int x, int y) override;
  void BitmapSelected(HBITMAP bitmap) override;

private:
  class TPainter;
  void AttachTarget(HBITMAP bitmap);

  bool FMemory;
  HBITMAP FTarget = nullptr;               // the bitmap drawn on
  std::unique_ptr<TGdiBitmap> FOwnBitmap;  // wraps a surface given by the caller
  std::unique_ptr<TPainter> FPainter;
};
