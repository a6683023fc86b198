// Device contexts: the one drawing interface of the platform layer.
//
// A device context (HDC) keeps the drawing state -- mapping, world
// transform, clip, selected objects, colours and modes -- and turns drawing
// calls in logical units into device-space geometry for its backend. Every
// call of the free functions below goes through a virtual member of the
// same name and arguments, so a recorder sees each call in logical units
// and a player drives any context through the same functions.
//
// Backends: TRasterDC (cairo image surfaces; screens, bitmaps),
// TReferenceDC (measures only), the metafile recorder and the printer
// context, each a subclass of TDeviceContext.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/gdi/dc_matrix.h"
#include "platform/gdi/dc_types.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/path.h"
#include "platform/gdi/region.h"
#include "platform/gdi/text_layout.h"

// Bitmap headers come from the bitmap layer (platform/graphics/dib.h).
struct BITMAPINFO;
class TGdiFont;
using HFONT = TGdiFont*;
class TDeviceContext;
using HDC = TDeviceContext*;

// What GetDeviceCaps answers.
struct TDeviceCaps {
  int32_t Technology = DT_RASDISPLAY;
  int32_t HorzRes = 0;  // drawable width in pixels
  int32_t VertRes = 0;
  int32_t LogPixelsX = 96;
  int32_t LogPixelsY = 96;
  int32_t BitsPixel = 32;
  int32_t Planes = 1;
  // Whole page and its unprintable margin in pixels (printers); zero on
  // other devices.
  int32_t PhysicalWidth = 0;
  int32_t PhysicalHeight = 0;
  int32_t PhysicalOffsetX = 0;
  int32_t PhysicalOffsetY = 0;
};

// The state that SaveDC saves and RestoreDC brings back.
struct TDCState {
  int MapMode = MM_TEXT;
  POINT WindowOrg{0, 0};
  SIZE WindowExt{1, 1};
  POINT ViewportOrg{0, 0};
  SIZE ViewportExt{1, 1};
  int GraphicsMode = GM_COMPATIBLE;
  TAffine World;
  // Clip region in device pixels; null when there is none. Shared between
  // saved states and replaced, never changed in place.
  std::shared_ptr<const TRegionData> Clip;
  UINT TextAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int BkMode = OPAQUE;
  COLORREF BkColor = RGB(255, 255, 255);
  COLORREF TextColor = RGB(0, 0, 0);
  int Rop2 = R2_COPYPEN;
  int StretchMode = BLACKONWHITE;
  POINT BrushOrg{0, 0};
  int PolyFillMode = ALTERNATE;
  int ArcDirection = AD_COUNTERCLOCKWISE;
  float MiterLimit = 10;
  POINT CurrentPos{0, 0};
  int TextBreakExtra = 0;
  int TextBreakCount = 0;
  HPEN Pen = nullptr;
  HBRUSH Brush = nullptr;
  HFONT Font = nullptr;
  HBITMAP Bitmap = nullptr;
  HPALETTE Palette = nullptr;
};

// Glyphs of one text output, ready for the device: glyph indexes of the
// font, each glyph's origin in device pixels, and the map from the font's
// glyph space (logical units of the em height, y down) to the device.
struct TDeviceGlyphRun {
  const TGdiFont* Font = nullptr;
  const uint32_t* Glyphs = nullptr;
  const TPointF* Origins = nullptr;
  size_t Count = 0;
  TAffine GlyphMatrix;
  COLORREF Color = 0;
  // Extra clip (ETO_CLIPPED) in device pixels, or null.
  const RECT* ClipRect = nullptr;
  // The run in text space (x along the baseline, y down across it, logical
  // units, 0 at the start of the run on its baseline): the pen position of
  // each glyph, the advance width of the run, and the map to device pixels.
  const TPointF* Offsets = nullptr;
  double Width = 0;
  TAffine TextToDevice;
};

class TDeviceContext {
public:
  explicit TDeviceContext(const TDeviceCaps& caps);
  virtual ~TDeviceContext();
  TDeviceContext(const TDeviceContext&) = delete;
  TDeviceContext& operator=(const TDeviceContext&) = delete;

  // OBJ_DC, OBJ_MEMDC or OBJ_ENHMETADC.
  virtual uint32_t ObjectType() const { return OBJ_DC; }
  virtual int GetDeviceCaps(int index) const;
  const TDeviceCaps& Caps() const { return FCaps; }
  const TDCState& State() const { return FState; }

  // ---- State ----
  virtual int SaveDC();
  virtual BOOL RestoreDC(int savedDC);
  virtual int SetMapMode(int mode);
  virtual BOOL SetWindowOrgEx(int x, int y, POINT* old);
  virtual BOOL SetWindowExtEx(int x, int y, SIZE* old);
  virtual BOOL SetViewportOrgEx(int x, int y, POINT* old);
  virtual BOOL SetViewportExtEx(int x, int y, SIZE* old);
  virtual BOOL OffsetWindowOrgEx(int dx, int dy, POINT* old);
  virtual BOOL OffsetViewportOrgEx(int dx, int dy, POINT* old);
  virtual BOOL ScaleWindowExtEx(int xNum, int xDenom, int yNum, int yDenom, SIZE* old);
  virtual BOOL ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom, SIZE* old);
  virtual int SetGraphicsMode(int mode);
  virtual BOOL SetWorldTransform(const XFORM* xform);
  virtual BOOL ModifyWorldTransform(const XFORM* xform, DWORD mode);

  virtual int IntersectClipRect(int left, int top, int right, int bottom);
  virtual int ExcludeClipRect(int left, int top, int right, int bottom);
  // The region is in device pixels; a null region with RGN_COPY removes
  // the clip.
  virtual int ExtSelectClipRgn(HRGN region, int mode);
  virtual int OffsetClipRgn(int dx, int dy);
  virtual BOOL SelectClipPath(int mode);

  virtual UINT SetTextAlign(UINT align);
  virtual int SetBkMode(int mode);
  virtual COLORREF SetBkColor(COLORREF color);
  virtual COLORREF SetTextColor(COLORREF color);
  virtual int SetROP2(int rop2);
  virtual int SetStretchBltMode(int mode);
  virtual BOOL SetBrushOrgEx(int x, int y, POINT* old);
  virtual int SetPolyFillMode(int mode);
  virtual int SetArcDirection(int direction);
  virtual BOOL SetMiterLimit(float limit, float* old);
  virtual BOOL SetTextJustification(int breakExtra, int breakCount);

  virtual HGDIOBJ SelectObject(HGDIOBJ object);
  virtual HPALETTE SelectPalette(HPALETTE palette, BOOL forceBackground);
  virtual UINT RealizePalette();
  // Called for every live context when an object is deleted (or marked
  // for deletion); recorders drop their record of it.
  virtual void ObjectDeleted(HGDIOBJ) {}

  // ---- Lines and shapes ----
  virtual BOOL MoveToEx(int x, int y, POINT* old);
  virtual BOOL LineTo(int x, int y);
  virtual BOOL Polyline(const POINT* points, int count);
  virtual BOOL PolylineTo(const POINT* points, DWORD count);
  virtual BOOL PolyPolyline(const POINT* points, const DWORD* counts, DWORD polyCount);
  virtual BOOL Polygon(const POINT* points, int count);
  virtual BOOL PolyPolygon(const POINT* points, const int* counts, int polyCount);
  virtual BOOL PolyBezier(const POINT* points, DWORD count);
  virtual BOOL PolyBezierTo(const POINT* points, DWORD count);
  virtual BOOL Rectangle(int left, int top, int right, int bottom);
  virtual BOOL RoundRect(int left, int top, int right, int bottom, int width, int height);
  virtual BOOL Ellipse(int left, int top, int right, int bottom);
  virtual BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                   int yEnd);
  virtual BOOL ArcTo(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                     int yEnd);
  virtual BOOL Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                   int yEnd);
  virtual BOOL Chord(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                     int yEnd);
  virtual BOOL AngleArc(int x, int y, DWORD radius, float startAngle, float sweepAngle);

  // ---- Paths ----
  virtual BOOL BeginPath();
  virtual BOOL EndPath();
  virtual BOOL AbortPath();
  virtual BOOL CloseFigure();
  virtual BOOL StrokePath();
  virtual BOOL FillPath();
  virtual BOOL StrokeAndFillPath();
  virtual BOOL FlattenPath();
  // Points in logical units. With count 0 answers the number of points.
  int GetPath(POINT* points, BYTE* types, int count) const;

  // ---- Areas ----
  virtual int FillRect(const RECT* rect, HBRUSH brush);
  virtual int FrameRect(const RECT* rect, HBRUSH brush);
  virtual BOOL InvertRect(const RECT* rect);
  virtual BOOL FillRgn(HRGN region, HBRUSH brush);
  virtual BOOL FrameRgn(HRGN region, HBRUSH brush, int width, int height);
  virtual BOOL InvertRgn(HRGN region);
  virtual BOOL PaintRgn(HRGN region);

  // ---- Text ----
  // dx: advance of each character (or glyph) in logical units; with
  // ETO_PDY, pairs of x and y advances.
  virtual BOOL ExtTextOutW(int x, int y, UINT options, const RECT* rect, const char16_t* text,
                           UINT count, const int* dx);

  // ---- Bitmaps and pixels ----
  virtual BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
  virtual BOOL BitBlt(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                      DWORD rop);
  virtual BOOL StretchBlt(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                          int widthSource, int heightSource, DWORD rop);
  // Answers the number of scan lines drawn, 0 on failure.
  virtual int StretchDIBits(int x, int y, int width, int height, int xSource, int ySource,
                            int widthSource, int heightSource, const void* bits,
                            const BITMAPINFO* info, UINT usage, DWORD rop);
  virtual BOOL AlphaBlend(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                          int widthSource, int heightSource, BLENDFUNCTION blend);
  virtual BOOL TransparentBlt(int x, int y, int width, int height, HDC source, int xSource,
                              int ySource, int widthSource, int heightSource, UINT transparent);
  virtual BOOL GradientFill(const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh,
                            ULONG meshCount, ULONG mode);
  virtual COLORREF SetPixel(int x, int y, COLORREF color);
  virtual BOOL SetPixelV(int x, int y, COLORREF color);
  COLORREF GetPixel(int x, int y);

  // An opaque comment; raster devices ignore it, recorders keep it in order.
  virtual BOOL GdiComment(UINT size, const BYTE* data);

  // ---- Queries ----
  int GetClipBox(RECT* rect) const;
  int GetClipRgn(HRGN region) const;
  BOOL PtVisible(int x, int y) const;
  BOOL RectVisible(const RECT* rect) const;
  HGDIOBJ GetCurrentObject(UINT type) const;
  BOOL LPtoDP(POINT* points, int count) const;
  BOOL DPtoLP(POINT* points, int count) const;

  // Logical-to-device transform (world, then window-to-viewport).
  const TAffine& LogicalToDevice() const;
  // Where the last text output put its glyphs and pieces.
  const TPlacedText& LastPlacedText() const { return FPlacedText; }
  TPointF ToDevice(double x, double y) const { return LogicalToDevice().Apply(x, y); }
  // Pixels the device can draw on, the box every clip lies within.
  virtual RECT DeviceBounds() const;
  // The surface of a raster device (for blits from it); null elsewhere.
  virtual cairo_surface_t* SourceSurface() const { return nullptr; }
  // Drawn pixels are visible only within this region (device pixels);
  // null when the whole device is visible.
  const TRegionData* DeviceClip() const { return FState.Clip.get(); }
  // Changes whenever the clip changes, so backends can cache it.
  uint64_t ClipGeneration() const { return FClipGeneration; }

  bool InPath() const { return FPathOpen; }
  // The pen, brush and bitmap in use (stock defaults when none chosen).
  const TGdiPen& CurrentPen() const { return *FState.Pen; }
  const TGdiBrush& CurrentBrush() const { return *FState.Brush; }
  // The selected font, or the stock system font when none was selected.
  const TGdiFont* CurrentFont() const;

protected:
  // ---- Backend hooks ----
  // Geometry is in device pixels: the pixel (x, y) covers the unit square
  // from (x, y) to (x + 1, y + 1). Outline paths run through pixel
  // positions (a line from x=0 to x=10 names pixels 0 to 10); fills
  // cover the pixels whose centres, shifted back by half a pixel, lie
  // inside. The current clip applies to all of them.
  virtual void DeviceFillPath(const TPathData& path, int fillMode, const TGdiBrush& brush);
  // penMatrix maps the pen's logical width into device space (geometric
  // pens); cosmetic pens draw one pixel whatever it is. closedEnds lists
  // nothing: open and closed figures are told by PT_CLOSEFIGURE.
  virtual void DeviceStrokePath(const TPathData& path, const TGdiPen& pen,
                                const TAffine& penMatrix);
  // Fills the pixels left <= x < right, top <= y < bottom.
  virtual void DeviceFillRect(const RECT& rect, const TGdiBrush& brush);
  // Applies a ternary raster operation with the current brush as pattern
  // and no source.
  virtual void DevicePatBlt(const RECT& rect, DWORD rop);
  // destination may have negative width or height (mirrored); source is
  // in the source surface's pixels.
  virtual void DeviceStretchBlt(const RECT& destination, cairo_surface_t* source,
                                const RECT& sourceRect, bool monochromeSource, DWORD rop);
  virtual void DeviceAlphaBlend(const RECT& destination, cairo_surface_t* source,
                                const RECT& sourceRect, BLENDFUNCTION blend);
  virtual void DeviceTransparentBlt(const RECT& destination, cairo_surface_t* source,
                                    const RECT& sourceRect, COLORREF transparent);
  // Vertices in device pixels.
  virtual void DeviceGradientFill(const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh,
                                  ULONG meshCount, ULONG mode);
  virtual void DeviceDrawGlyphs(const TDeviceGlyphRun& run);
  // Whether DeviceDrawGlyphs places each glyph at its device origin
  // (TDeviceGlyphRun::Origins); a backend that takes only the run's extent
  // is handed none.
  virtual bool DrawsGlyphsAtOrigins() const { return true; }
  virtual void DeviceSetPixel(int x, int y, COLORREF color);
  virtual COLORREF DeviceGetPixel(int x, int y);

  // A backend that replaces its surface (a bitmap selected into a memory
  // context) calls this so the device bounds and clip follow.
  void DeviceChanged();
  TDeviceCaps& MutableCaps() { return FCaps; }
  // Called after a bitmap is selected; a memory context takes its surface.
  virtual void BitmapSelected(HBITMAP) {}

private:
  enum class TArcKind { Arc, ArcTo, Pie, Chord };

  template <class T>
  void Replace(T*& slot, T* object);
  void ReferenceState(const TDCState& state);
  void ReleaseState(TDCState& state);

  // Mapping.
  void AdjustIsotropic();
  BOOL SetExtent(SIZE& extent, int x, int y, SIZE* old);
  BOOL ScaleExtent(SIZE& extent, int xNum, int xDenom, int yNum, int yDenom, SIZE* old);
  TPointF DevicePoint(int x, int y) const;
  // Device rectangle of a logical one; false when the transform rotates.
  bool DeviceRect(int left, int top, int right, int bottom, RECT& out) const;
  void DevicePolygonOfRect(int left, int top, int right, int bottom, TPathData& out) const;
  void LogicalRectToRegion(int left, int top, int right, int bottom, TRegionData& out);
  void LogicalRegionToDevice(const TRegionData& logical, TRegionData& out);

  // Clipping.
  void SetClip(std::shared_ptr<const TRegionData> clip);
  void VisibleRegion(TRegionData& out) const;
  int ClipKind() const;
  int VisibleKind(RECT& box) const;
  bool IsVisible(int32_t x, int32_t y) const;
  int CombineClip(const TRegionData& region, int mode);

  // Outlines.
  TAffine PenMatrix() const;
  double PenDeviceWidth(const TGdiPen& pen) const;
  bool ShapeBox(int left, int top, int right, int bottom, double box[4]) const;
  void DrawOutline(TPathData& devicePath, bool fill);
  void AppendOrStrokeOpen(TPathData& devicePath);
  BOOL ArcFigure(TArcKind kind, int left, int top, int right, int bottom, int xStart, int yStart,
                 int xEnd, int yEnd);
  BOOL PolyPolygonFigure(const POINT* points, const int* counts, int polyCount);
  TPointF CurrentPositionF() const;
  TPointF DeviceCurrentPosition() const;
  void DiscardPath();
  BOOL PaintPath(bool fill, bool stroke);
  void FillDeviceRegion(const TRegionData& region, const TGdiBrush& brush);
  bool BltGeometry(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                   int widthSource, int heightSource, RECT& destination, RECT& sourceRect) const;

  // Text.
  TAffine TextToDevice() const;
  // Fills a band of the text's own space (an underline, the background).
  void FillTextBand(const TAffine& toDevice, TPointF origin, double x0, double y0, double x1,
                    double y1, COLORREF color, const RECT* clip);

  TDeviceCaps FCaps;
  TDCState FState;
  std::vector<TDCState> FSaved;
  mutable TAffine FLogicalToDevice;
  mutable bool FTransformValid = false;
  uint64_t FClipGeneration = 1;
  TPathData FPath;  // the path bracket, in device pixels
  bool FPathOpen = false;
  bool FPathDone = false;
  // Buffers reused from call to call, so drawing allocates nothing once warm.
  TPathData FScratch;
  TPathData FScratchDevice;
  std::vector<TPointF> FGlyphOffsets;
  std::vector<TPointF> FGlyphOrigins;
  std::vector<TPointF> FRunOffsets;
  TPlacedText FPlacedText;
  // The thread that made the context: it hears of the objects deleted there.
  std::thread::id FOwnerThread;
  TDeviceContext* FNextLive = nullptr;
  TDeviceContext* FPreviousLive = nullptr;
  friend void NotifyContextsOfDeletion(HGDIOBJ object);
};

// Tells every live context that an object is being deleted.
void NotifyContextsOfDeletion(HGDIOBJ object);

// ---- Device contexts ----
// A window of the user interface (platform/ui/window.h); null is the screen.
class TWindowObject;
using HWND = TWindowObject*;

// The context of a window's client area, or with a null window the screen's
// reference context: it measures at 96 dpi (DT_RASDISPLAY, the screen's
// size) and paints nothing. Each call gives a context of its own, handed
// back through ReleaseDC. Null when the window has no context to give.
HDC GetDC(HWND window);
// Hands back a context that GetDC gave for that window; answers 1, or 0
// when GetDC did not give it.
int ReleaseDC(HWND window, HDC dc);
// The window layer answers GetDC and ReleaseDC for windows (not for the
// screen) through this hook; empty functions take it away.
struct TWindowDCHook {
  HDC (*Get)(HWND window) = nullptr;
  int (*Release)(HWND window, HDC dc) = nullptr;
};
void SetWindowDCHook(const TWindowDCHook& hook);
// The size the screen's reference context reports (HORZRES, VERTRES).
constexpr int kScreenReferenceWidth = 1920;
constexpr int kScreenReferenceHeight = 1080;

// A memory context compatible with the given one (or the screen when
// null): a raster context with a 1x1 monochrome bitmap until a bitmap is
// selected.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
int GetDeviceCaps(HDC dc, int index);
BOOL GdiFlush();

// ---- State ----
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int savedDC);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old);
BOOL GetWindowExtEx(HDC dc, SIZE* extent);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old);
BOOL GetViewportExtEx(HDC dc, SIZE* extent);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL ScaleWindowExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, SIZE* old);
BOOL ScaleViewportExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, SIZE* old);
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);
BOOL SetWorldTransform(HDC dc, const XFORM* xform);
BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode);
BOOL GetWorldTransform(HDC dc, XFORM* xform);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// ---- Clipping ----
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, RECT* rect);
// 1 and a copy in region when there is a clip, 0 when none, -1 on error.
int GetClipRgn(HDC dc, HRGN region);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);
BOOL SelectClipPath(HDC dc, int mode);

// ---- Attributes ----
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC dc, POINT* origin);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetArcDirection(HDC dc, int direction);
int GetArcDirection(HDC dc);
BOOL SetMiterLimit(HDC dc, float limit, float* old);
BOOL GetMiterLimit(HDC dc, float* limit);
BOOL SetTextJustification(HDC dc, int breakExtra, int breakCount);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);

// ---- Objects ----
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);

// ---- Lines and shapes ----
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count);
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polyCount);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polyCount);
BOOL PolyBezier(HDC dc, const POINT* points, DWORD count);
BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd);
BOOL ArcTo(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
           int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
           int yEnd);
BOOL AngleArc(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle);

// ---- Paths ----
BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL CloseFigure(HDC dc);
BOOL StrokePath(HDC dc);
BOOL FillPath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);
BOOL FlattenPath(HDC dc);
int GetPath(HDC dc, POINT* points, BYTE* types, int count);

// ---- Areas ----
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN region);
BOOL PaintRgn(HDC dc, HRGN region);

// ---- Text ----
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text,
                 UINT count, const int* dx);
BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int count);

// ---- Bitmaps and pixels ----
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource, int ySource,
            DWORD rop);
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int widthSource, int heightSource, DWORD rop);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSource, int ySource,
                  int widthSource, int heightSource, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop);
BOOL AlphaBlend(HDC dc, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int widthSource, int heightSource, BLENDFUNCTION blend);
BOOL TransparentBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource,
                    int ySource, int widthSource, int heightSource, UINT transparent);
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh,
                  ULONG meshCount, ULONG mode);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL GdiComment(HDC dc, UINT size, const BYTE* data);
