// Canvases: drawing on a device context through a font, a pen and a brush
// object (TCanvas), into the pixels of a bitmap (TBitmapCanvas) and into a
// new metafile picture (TMetafileCanvas).
//
// A canvas selects its font, pen and brush into the device context only
// when a drawing call needs them and they are not selected already; a
// change of any of them marks it for selection again. Whoever changes the
// context's selection behind the canvas's back (SelectObject, RestoreDC on
// Handle()) calls Refresh so the canvas selects its own again.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/gdi/dc.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"

class TBitmap;
class TGraphic;
class TMetafile;
class TRasterDC;

enum TCanvasStates { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStates, csBrushValid>;

// The raster operation of CopyRect and of drawing opaque pictures.
using TCopyMode = DWORD;
inline constexpr TCopyMode cmBlackness = BLACKNESS;
inline constexpr TCopyMode cmDstInvert = DSTINVERT;
inline constexpr TCopyMode cmMergeCopy = MERGECOPY;
inline constexpr TCopyMode cmMergePaint = MERGEPAINT;
inline constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
inline constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
inline constexpr TCopyMode cmPatCopy = PATCOPY;
inline constexpr TCopyMode cmPatInvert = PATINVERT;
inline constexpr TCopyMode cmPatPaint = PATPAINT;
inline constexpr TCopyMode cmSrcAnd = SRCAND;
inline constexpr TCopyMode cmSrcCopy = SRCCOPY;
inline constexpr TCopyMode cmSrcErase = SRCERASE;
inline constexpr TCopyMode cmSrcInvert = SRCINVERT;
inline constexpr TCopyMode cmSrcPaint = SRCPAINT;
inline constexpr TCopyMode cmWhiteness = WHITENESS;

class TCanvas : public TObject {
public:
  TCanvas();
  // Lets go of the device context (its objects are deselected first).
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context; a canvas that makes its own makes it now. A canvas
  // without one raises EInvalidOperation "Canvas does not allow drawing".
  HDC Handle();
  // Attaches a device context made elsewhere (null detaches). The objects
  // selected into the former one are taken out of it; it is not freed.
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TFont& Font() { return *FFont; }
  TPen& Pen() { return *FPen; }
  TBrush& Brush() { return *FBrush; }
  // Copy the properties of the given objects.
  void SetFont(const TFont& font) { FFont->Assign(&font); }
  void SetPen(const TPen& pen) { FPen->Assign(&pen); }
  void SetBrush(const TBrush& brush) { FBrush->Assign(&brush); }

  TCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode mode) { FCopyMode = mode; }
  // ExtTextOutW options of TextOut and TextRect (ETO_*).
  UINT TextFlags() const { return FTextFlags; }
  void SetTextFlags(UINT flags) { FTextFlags = flags; }

  // The current position of MoveTo, LineTo and TextOut.
  POINT PenPos();
  void SetPenPos(POINT position) { MoveTo(position.x, position.y); }
  // The box of the area drawing reaches, in logical units.
  RECT ClipRect();
  // The colour of a pixel (logical units); CLR_INVALID outside the clip or
  // the device.
  TColor Pixels(int x, int y);
  void SetPixels(int x, int y, TColor color);

  // A count of users holding the canvas; drawing goes on regardless.
  void Lock() { ++FLockCount; }
  void Unlock();
  // Locks the canvas when nobody holds it.
  bool TryLock();
  int32_t LockCount() const { return FLockCount; }

  // Takes the font, pen and brush out of the device context so that the
  // next drawing call selects them again.
  void Refresh();

  // ---- Lines and shapes ----
  // Right and bottom coordinates are outside the figure; LineTo does not
  // draw its end point.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const RECT& rect) { Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
  // cornerWidth x cornerHeight: the ellipse that rounds each corner.
  void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
  void Ellipse(int left, int top, int right, int bottom);
  void Ellipse(const RECT& rect) { Ellipse(rect.left, rect.top, rect.right, rect.bottom); }
  void Polygon(std::span<const POINT> points);
  void Polyline(std::span<const POINT> points);
  // A start point and three points per curve (two controls, an end).
  void PolyBezier(std::span<const POINT> points);

  // ---- Areas ----
  // Fills with the brush, no outline.
  void FillRect(const RECT& rect);
  // A frame one unit wide in the brush.
  void FrameRect(const RECT& rect);
  // The dotted frame of a focused item; drawing it again removes it.
  void DrawFocusRect(const RECT& rect);

  // ---- Text ----
  // Draws at the reference point of the context's text alignment (top left
  // unless set otherwise); the background is filled in the brush colour
  // unless the brush is clear. The pen position moves to the text's end.
  void TextOut(int x, int y, std::u16string_view text);
  // As TextOut, clipped to rect, whose background the brush fills (unless
  // the brush is clear).
  void TextRect(const RECT& rect, int x, int y, std::u16string_view text);
  SIZE TextExtent(std::u16string_view text);
  int TextWidth(std::u16string_view text) { return TextExtent(text).cx; }
  int TextHeight(std::u16string_view text) { return TextExtent(text).cy; }

  // ---- Pictures ----
  // Any graphic at its own size, or stretched into rect. Pictures with
  // transparency (an alpha channel or a transparent colour) blend over
  // what is there; opaque ones combine through CopyMode. An empty or null
  // graphic draws nothing.
  void Draw(int x, int y, const TGraphic* graphic);
  void StretchDraw(const RECT& rect, const TGraphic* graphic);
  // Copies (stretching) source of another canvas into dest, through
  // CopyMode.
  void CopyRect(const RECT& dest, TCanvas& canvas, const RECT& source);

  // Before and after every drawing call.
  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

protected:
  // Makes the device context of a canvas that owns one; the base has none.
  virtual void CreateHandle() {}
  virtual void Changing();
  virtual void Changed();
  // Makes sure the device context exists and the named objects are
  // selected into it.
  void RequiredState(TCanvasState required);

private:
  void DeselectHandles();
  void SelectFont();
  void SelectPen();
  void SelectBrush();
  void ObjectChanged(TCanvasStates state);
  // A drawing call: reports the change around the operation, with the
  // objects it needs selected.
  template <class Operation>
  void Paint(TCanvasState required, Operation&& operation);
  // Draws a raster picture through a context over its pixels.
  void DrawRaster(const RECT& rect, const TBitmap& raster, const TGraphic& graphic);

  HDC FHandle = nullptr;
  TCanvasState FState;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TCopyMode FCopyMode = cmSrcCopy;
  UINT FTextFlags = 0;
  int32_t FLockCount = 0;
};

// The canvas of a bitmap: draws into the bitmap's own pixels at screen
// resolution. Every drawing call reports the bitmap changed. The device
// context follows the bitmap: when its pixel memory is replaced (a new
// size, a load, an assignment) the context goes and the next drawing call
// makes a new one, so handles taken before such a change are stale.
class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap& bitmap);
  ~TBitmapCanvas() override;

  // Lets go of the device context; the bitmap calls it before its pixel
  // memory goes.
  void FreeContext();

protected:
  void CreateHandle() override;
  void Changing() override;
  void Changed() override;

private:
  TBitmap& FBitmap;
  std::unique_ptr<TRasterDC> FContext;
};

// Records what is drawn on it into a new picture for a metafile. The
// metafile's size in 0.01 mm is the picture frame (taken from what is
// drawn when it is 0); the reference device (the screen when null) gives
// the resolution. Freeing the canvas ends the recording and makes the
// picture the metafile's. The metafile must outlive the canvas.
class TMetafileCanvas : public TCanvas {
public:
  TMetafileCanvas(TMetafile& metafile, HDC referenceDevice);
  ~TMetafileCanvas() override;

private:
  TMetafile& FMetafile;
};
