/*
 * Drawing calls go to a GDI device context, and a set of flags records which of the canvas's font,
 * pen and brush that context currently holds. A drawing call runs through Paint, which announces
 * the change, selects what is missing, draws and then reports the change. Queries and MoveTo ask
 * RequiredState directly and report nothing. Changing a font, pen or brush clears its flag, so the
 * next call that needs it selects it again. The bitmap and metafile canvases differ mainly in
 * where the context comes from and in the order of its release.
 */
#include "platform/graphics/canvas.h"

#include "platform/gdi/raster_dc.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/ui_drawing.h"

namespace {

int PointCount(std::span<const POINT> points) { return static_cast<int>(points.size()); }

}  // namespace

// ---- TCanvas ----

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()) {
  // The handlers capture this canvas by address, so it must stay where it was built; copying is
  // deleted for the class.
  FFont->OnChange = [this](TObject*) { ObjectChanged(csFontValid); };
  FPen->OnChange = [this](TObject*) { ObjectChanged(csPenValid); };
  FBrush->OnChange = [this](TObject*) { ObjectChanged(csBrushValid); };
}

// Detaching in the destructor body takes the font, pen and brush out of the context before the
// members that own them are destroyed.
TCanvas::~TCanvas() { SetHandle(nullptr); }

HDC TCanvas::Handle() {
  RequiredState({csHandleValid});
  return FHandle;
}

void TCanvas::SetHandle(HDC dc) {
  // Setting the same context again keeps the current selections and flags.
  if (dc == FHandle) return;
  // This must come before FHandle is overwritten, because DeselectHandles works on the context
  // FHandle still names.
  if (FHandle != nullptr) DeselectHandles();
  FHandle = dc;
  // The new context holds none of the canvas's objects yet, so no flag may carry over from the
  // former one.
  FState.Clear();
  if (dc != nullptr) FState.Include(csHandleValid);
}

// Selects only the difference between what is required and what FState already holds. With FState
// {handle, font} and a request for {handle, font, brush}, only SelectBrush runs.
void TCanvas::RequiredState(TCanvasState required) {
  const TCanvasState missing = required - FState;
  if (missing.Empty()) return;
  if (missing.Contains(csHandleValid)) {
    // The context comes first because the selections below act on it. The set of missing objects
    // computed above stays right: without a valid handle no object flag is set either.
    // CreateHandle must attach its context through SetHandle, and one that attaches nothing, like
    // the base version, leads to the exception.
    CreateHandle();
    if (FHandle == nullptr) throw EInvalidOperation("Canvas does not allow drawing");
  }
  if (missing.Contains(csFontValid)) SelectFont();
  if (missing.Contains(csPenValid)) SelectPen();
  if (missing.Contains(csBrushValid)) SelectBrush();
}

void TCanvas::SelectFont() {
  ::SelectObject(FHandle, FFont->Handle());
  // A font colour of clNone falls back to the window text colour for drawing.
  const TColor color = FFont->Color();
  ::SetTextColor(FHandle, ColorToColorRef(color == clNone ? clWindowText : color));
  FState.Include(csFontValid);
}

void TCanvas::SelectPen() {
  ::SelectObject(FHandle, FPen->Handle());
  ::SetROP2(FHandle, PenModeToRop2(FPen->Mode()));
  FState.Include(csPenValid);
}

void TCanvas::SelectBrush() {
  ::SelectObject(FHandle, FBrush->Handle());
  // Text and the gaps of dotted lines take a solid brush's colour as their
  // background; with any other brush they leave what is there.
  const COLORREF color = ColorToColorRef(FBrush->Color());
  // TextRect repeats this test to decide whether to fill its rectangle, so the two must stay in
  // step. In the other branch the background becomes the complement of the brush colour: 0x0000FF
  // gives 0xFFFF00.
  if (FBrush->Style() == bsSolid && FBrush->Color() != clNone) {
    ::SetBkColor(FHandle, color);
    ::SetBkMode(FHandle, OPAQUE);
  } else {
    ::SetBkColor(FHandle, ~color & 0x00FFFFFFu);
    ::SetBkMode(FHandle, TRANSPARENT);
  }
  FState.Include(csBrushValid);
}

void TCanvas::DeselectHandles() {
  if (FHandle == nullptr) return;
  // Stock objects take the places, so the canvas's own objects can go while
  // the context lives on.
  if (FState.Contains(csFontValid)) ::SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  if (FState.Contains(csPenValid)) ::SelectObject(FHandle, GetStockObject(BLACK_PEN));
  if (FState.Contains(csBrushValid)) ::SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
  // csHandleValid stays set, so after Refresh the same context is used and only the objects are
  // selected again.
  FState -= TCanvasState{csFontValid, csPenValid, csBrushValid};
}

void TCanvas::ObjectChanged(TCanvasStates state) {
  // An object that is not selected needs nothing here, and this also keeps a null FHandle away
  // from SelectObject, since object flags are set only while a context is attached.
  if (!FState.Contains(state)) return;
  // Indexed by TCanvasStates: csFontValid is 1, csPenValid 2 and csBrushValid 3. Slot 0 only fills
  // the place of csHandleValid, so reordering the enum means reordering this table.
  static constexpr int kStock[] = {0, SYSTEM_FONT, BLACK_PEN, HOLLOW_BRUSH};
  ::SelectObject(FHandle, GetStockObject(kStock[state]));
  FState.Exclude(state);
}

void TCanvas::Refresh() { DeselectHandles(); }

template <class Operation>
void TCanvas::Paint(TCanvasState required, Operation&& operation) {
  // The announcement comes before the selection, so a handler that changes the pen or drops the
  // context is still followed by a fresh selection. If RequiredState or the operation throws,
  // Changed is not called.
  Changing();
  RequiredState(required);
  operation();
  Changed();
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::Unlock() {
  ZQ_ASSERT(FLockCount > 0, "Canvas unlocked more often than locked");
  --FLockCount;
}

bool TCanvas::TryLock() {
  // Also refuses when the holder is the caller itself; nested holds go through Lock.
  if (FLockCount > 0) return false;
  Lock();
  return true;
}

POINT TCanvas::PenPos() {
  RequiredState({csHandleValid});
  POINT position;
  ::GetCurrentPositionEx(FHandle, &position);
  return position;
}

RECT TCanvas::ClipRect() {
  RequiredState({csHandleValid});
  RECT box;
  ::GetClipBox(FHandle, &box);
  return box;
}

TColor TCanvas::Pixels(int x, int y) {
  RequiredState({csHandleValid});
  return static_cast<TColor>(::GetPixel(FHandle, x, y));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  Paint({csHandleValid, csPenValid}, [&] { ::SetPixel(FHandle, x, y, ColorToColorRef(color)); });
}

// ---- Lines and shapes ----

void TCanvas::MoveTo(int x, int y) {
  RequiredState({csHandleValid});
  ::MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  // The brush is needed as well as the pen because SelectBrush sets the background colour and mode
  // used for the gaps of dotted lines.
  Paint({csHandleValid, csPenValid, csBrushValid}, [&] { ::LineTo(FHandle, x, y); });
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  Paint({csHandleValid, csPenValid, csBrushValid},
        [&] { ::Rectangle(FHandle, left, top, right, bottom); });
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth,
                        int cornerHeight) {
  Paint({csHandleValid, csPenValid, csBrushValid},
        [&] { ::RoundRect(FHandle, left, top, right, bottom, cornerWidth, cornerHeight); });
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
  Paint({csHandleValid, csPenValid, csBrushValid},
        [&] { ::Ellipse(FHandle, left, top, right, bottom); });
}

void TCanvas::Polygon(std::span<const POINT> points) {
  Paint({csHandleValid, csPenValid, csBrushValid},
        [&] { ::Polygon(FHandle, points.data(), PointCount(points)); });
}

void TCanvas::Polyline(std::span<const POINT> points) {
  Paint({csHandleValid, csPenValid, csBrushValid},
        [&] { ::Polyline(FHandle, points.data(), PointCount(points)); });
}

void TCanvas::PolyBezier(std::span<const POINT> points) {
  Paint({csHandleValid, csPenValid, csBrushValid},
        [&] { ::PolyBezier(FHandle, points.data(), static_cast<DWORD>(points.size())); });
}

// ---- Areas ----

void TCanvas::FillRect(const RECT& rect) {
  Paint({csHandleValid, csBrushValid}, [&] { ::FillRect(FHandle, &rect, FBrush->Handle()); });
}

void TCanvas::FrameRect(const RECT& rect) {
  Paint({csHandleValid, csBrushValid}, [&] { ::FrameRect(FHandle, &rect, FBrush->Handle()); });
}

void TCanvas::DrawFocusRect(const RECT& rect) {
  Paint({csHandleValid, csBrushValid}, [&] { ::DrawFocusRect(FHandle, &rect); });
}

// ---- Text ----

void TCanvas::TextOut(int x, int y, std::u16string_view text) {
  Paint({csHandleValid, csFontValid, csBrushValid}, [&] {
    ::ExtTextOutW(FHandle, x, y, FTextFlags, nullptr, text.data(), static_cast<UINT>(text.size()),
                  nullptr);
    // MoveTo and TextWidth do not go through Paint, so the text counts as one change. Text 35
    // units wide drawn at x = 10 leaves the pen at 45.
    MoveTo(x + TextWidth(text), y);
  });
}

void TCanvas::TextRect(const RECT& rect, int x, int y, std::u16string_view text) {
  Paint({csHandleValid, csFontValid, csBrushValid}, [&] {
    UINT options = ETO_CLIPPED | FTextFlags;
    if (FBrush->Style() == bsSolid && FBrush->Color() != clNone) options |= ETO_OPAQUE;
    ::ExtTextOutW(FHandle, x, y, options, &rect, text.data(), static_cast<UINT>(text.size()),
                  nullptr);
  });
}

SIZE TCanvas::TextExtent(std::u16string_view text) {
  RequiredState({csHandleValid, csFontValid});
  SIZE size;
  // A failed measurement gives a size of zero, so TextOut then leaves the pen at its starting x.
  if (!::GetTextExtentPoint32W(FHandle, text.data(), static_cast<int>(text.size()), &size))
    return SIZE{};
  return size;
}

// ---- Pictures ----

void TCanvas::Draw(int x, int y, const TGraphic* graphic) {
  if (graphic == nullptr || graphic->Empty()) return;
  // A 32 by 16 picture at (10, 20) gets the rectangle 10, 20, 42, 36, which is its own size, as
  // right and bottom lie outside.
  StretchDraw(RECT{x, y, x + graphic->Width(), y + graphic->Height()}, graphic);
}

void TCanvas::StretchDraw(const RECT& rect, const TGraphic* graphic) {
  if (graphic == nullptr || graphic->Empty()) return;
  Paint({csHandleValid}, [&] {
    // Metafiles are played into the rectangle rather than drawn from pixels. A graphic that is no
    // metafile and has no raster image draws nothing, though the change is still reported.
    if (const auto* metafile = dynamic_cast<const TMetafile*>(graphic)) {
      metafile->Draw(FHandle, rect);
    } else if (const TBitmap* raster = graphic->RasterImage()) {
      DrawRaster(rect, *raster, *graphic);
    }
  });
}

void TCanvas::DrawRaster(const RECT& rect, const TBitmap& raster, const TGraphic& graphic) {
  // Handing out the drawing surface leaves the picture as it is; the const
  // only keeps callers from changing it.
  cairo_surface_t* pixels = const_cast<TBitmap&>(raster).Surface();
  if (pixels == nullptr) return;
  TRasterDC source(pixels, kDefaultScreenPixelsPerInch, kDefaultScreenPixelsPerInch);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // The transparent colour is read from the graphic itself, so it applies only when that is a
  // TBitmap, not when another kind of graphic supplies the raster. An alpha channel is tested
  // first and takes precedence over it.
  const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic);
  if (raster.Image().HasAlpha) {
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    ::AlphaBlend(FHandle, rect.left, rect.top, width, height, &source, 0, 0, raster.Width(),
                 raster.Height(), blend);
  } else if (bitmap != nullptr && bitmap->Transparent()) {
    ::TransparentBlt(FHandle, rect.left, rect.top, width, height, &source, 0, 0, raster.Width(),
                     raster.Height(), ColorToColorRef(bitmap->TransparentColor()));
  } else {
    ::StretchBlt(FHandle, rect.left, rect.top, width, height, &source, 0, 0, raster.Width(),
                 raster.Height(), FCopyMode);
  }
}

void TCanvas::CopyRect(const RECT& dest, TCanvas& canvas, const RECT& source) {
  Paint({csHandleValid, csFontValid, csBrushValid}, [&] {
    // The source canvas may not have a context yet, so it is made here before FHandle is read. The
    // source is only read and gets no change notifications.
    canvas.RequiredState({csHandleValid, csBrushValid});
    ::StretchBlt(FHandle, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top,
                 canvas.FHandle, source.left, source.top, source.right - source.left,
                 source.bottom - source.top, FCopyMode);
  });
}

// ---- TBitmapCanvas ----

TBitmapCanvas::TBitmapCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}

// The context must be detached here: FContext is destroyed before the base destructor runs, which
// would otherwise deselect from a freed context. After this the base finds a null handle and does
// nothing.
TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

void TBitmapCanvas::FreeContext() {
  // Detach first, then free, since detaching still selects stock objects into the context.
  SetHandle(nullptr);
  FContext.reset();
}

void TBitmapCanvas::CreateHandle() {
  cairo_surface_t* pixels = FBitmap.Surface();
  // An empty bitmap gets a context that draws nowhere.
  FContext = pixels != nullptr ? std::make_unique<TRasterDC>(pixels, kDefaultScreenPixelsPerInch,
                                                             kDefaultScreenPixelsPerInch)
                               : std::make_unique<TRasterDC>(kDefaultScreenPixelsPerInch,
                                                             kDefaultScreenPixelsPerInch);
  // FContext keeps ownership; the base class only borrows the pointer.
  SetHandle(FContext.get());
}

void TBitmapCanvas::Changing() {
  // Announces pixels written through scan lines to the drawing surface.
  FBitmap.Surface();
  TCanvas::Changing();
}

void TBitmapCanvas::Changed() {
  // The canvas's own OnChange handler runs before the bitmap is told.
  TCanvas::Changed();
  FBitmap.Changed();
}

// ---- TMetafileCanvas ----

TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, HDC referenceDevice) : FMetafile(metafile) {
  // CreateHandle is not overridden, so this is the only context the canvas gets by itself; once it
  // is detached, drawing raises EInvalidOperation.
  SetHandle(metafile.BeginRecording(referenceDevice));
}

TMetafileCanvas::~TMetafileCanvas() {
  // The objects are taken out while the recording is still open, before EndRecording finishes it.
  SetHandle(nullptr);
  try {
    FMetafile.EndRecording();
  } catch (...) {
    // A recording that cannot be finished leaves the metafile as it was;
    // a destructor has nobody to report to.
  }
}
