// The drawing functions over HDC: each checks the handle and hands the call
// to the context's member of the same name.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "platform/gdi/dc.h"
#include "platform/gdi/dc_dib.h"
#include "platform/gdi/raster_dc.h"

namespace {

// The result type comes from the callable, not from failure, so one helper serves members that
// return BOOL, int, COLORREF or handles. The callable runs only for a non-null handle and before
// Call returns, so what it captures by reference is still alive.
template <class F, class R>
std::invoke_result_t<F, TDeviceContext&> Call(HDC dc, R failure, F&& call) {
  using Result = std::invoke_result_t<F, TDeviceContext&>;
  // The cast gives both arms of the conditional one type. SelectObject passes nullptr as failure,
  // for instance, and it becomes an HGDIOBJ here.
  return dc ? call(*dc) : static_cast<Result>(failure);
}

// Copies one field of the context's state to the caller.
template <class T>
BOOL ReadState(HDC dc, T* out, T TDCState::*field) {
  // A null handle and a null destination both fail before anything is written, so the caller's
  // variable keeps its old value.
  if (dc == nullptr || out == nullptr) return false;
  *out = dc->State().*field;
  return true;
}

}  // namespace

// Expects the function's handle parameter to be named dc, and contains the return itself, so it
// must be the last statement. The expression is pasted after "d.", which picks the member rather
// than the global function of the same name and also allows chains such as State().MapMode. The
// lambda returns by value, so state fields reach the caller as copies.
#define ZQ_DC_CALL(failure, expr) \
  return Call(dc, failure, [&](TDeviceContext& d) { return d.expr; })

// A null handle is not a failure here: the new context then gets 96 dpi on both axes. Of an
// existing context only the resolution is taken over, not its state or selected objects. The
// caller owns the result and ends it with DeleteDC.
HDC CreateCompatibleDC(HDC dc) {
  const int dpiX = dc ? dc->GetDeviceCaps(LOGPIXELSX) : 96;
  const int dpiY = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
  return new TRasterDC(dpiX, dpiY);
}

BOOL DeleteDC(HDC dc) {
  if (dc == nullptr) return false;
  // The handle is the context's own address, so every copy of it dangles from here on.
  delete dc;
  return true;
}

// Negative sizes fail, while zero is raised to one: 0 by 5 gives a bitmap of 1 by 5, and -1 by 5
// gives null. The caller owns the bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (dc == nullptr || width < 0 || height < 0) return nullptr;
  // An empty request gets the smallest bitmap rather than nothing.
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Both sides are at least 1 by now, so only the upper limits can fail: 32768 by 1 is too wide,
  // and 20000 by 20000 has more pixels than 2^28.
  if (!ValidBitmapSize(width, height)) return nullptr;
  const HBITMAP selected = static_cast<HBITMAP>(dc->GetCurrentObject(OBJ_BITMAP));
  // Only a memory context that currently holds a monochrome bitmap yields another monochrome one.
  // Other kinds of context, and a memory context with no bitmap selected, lead to 24 bits.
  const bool monochrome = dc->ObjectType() == OBJ_MEMDC && selected && selected->IsMonochrome();
  return new TGdiBitmap(width, height, monochrome ? 1 : 24);
}

int GetDeviceCaps(HDC dc, int index) { ZQ_DC_CALL(0, GetDeviceCaps(index)); }
// There is no handle to check and no work to do, so this succeeds unconditionally.
BOOL GdiFlush() { return true; }

// Zero is the failure value because Win32 numbers saved states from 1.
int SaveDC(HDC dc) { ZQ_DC_CALL(0, SaveDC()); }
BOOL RestoreDC(HDC dc, int savedDC) { ZQ_DC_CALL(false, RestoreDC(savedDC)); }
// Mapping modes start at 1 (MM_TEXT), so 0 cannot be mistaken for a previous mode.
int SetMapMode(HDC dc, int mode) { ZQ_DC_CALL(0, SetMapMode(mode)); }
int GetMapMode(HDC dc) { ZQ_DC_CALL(0, State().MapMode); }
// Only the handle is checked here. The old pointer goes on as given, as it does in the other
// setters that report a previous value.
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
  ZQ_DC_CALL(false, SetWindowOrgEx(x, y, old));
}
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old) {
  ZQ_DC_CALL(false, SetWindowExtEx(x, y, old));
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  ZQ_DC_CALL(false, SetViewportOrgEx(x, y, old));
}
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old) {
  ZQ_DC_CALL(false, SetViewportExtEx(x, y, old));
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old) {
  ZQ_DC_CALL(false, OffsetWindowOrgEx(dx, dy, old));
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
  ZQ_DC_CALL(false, OffsetViewportOrgEx(dx, dy, old));
}
// The denominators are not tested here; a zero reaches the member unchanged.
BOOL ScaleWindowExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, SIZE* old) {
  ZQ_DC_CALL(false, ScaleWindowExtEx(xNum, xDenom, yNum, yDenom, old));
}
BOOL ScaleViewportExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, SIZE* old) {
  ZQ_DC_CALL(false, ScaleViewportExtEx(xNum, xDenom, yNum, yDenom, old));
}

// The four origin and extent getters copy the stored fields as they are, with no mapping applied.
BOOL GetWindowOrgEx(HDC dc, POINT* origin) { return ReadState(dc, origin, &TDCState::WindowOrg); }
BOOL GetWindowExtEx(HDC dc, SIZE* extent) { return ReadState(dc, extent, &TDCState::WindowExt); }
BOOL GetViewportOrgEx(HDC dc, POINT* origin) {
  return ReadState(dc, origin, &TDCState::ViewportOrg);
}
BOOL GetViewportExtEx(HDC dc, SIZE* extent) {
  return ReadState(dc, extent, &TDCState::ViewportExt);
}

// The mode also steers text: under GM_COMPATIBLE, TextToDevice keeps only the absolute scales, so
// glyphs stay upright and unmirrored, while the advanced mode follows the whole transform.
int SetGraphicsMode(HDC dc, int mode) { ZQ_DC_CALL(0, SetGraphicsMode(mode)); }
int GetGraphicsMode(HDC dc) { ZQ_DC_CALL(0, State().GraphicsMode); }
BOOL SetWorldTransform(HDC dc, const XFORM* xform) { ZQ_DC_CALL(false, SetWorldTransform(xform)); }
BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode) {
  ZQ_DC_CALL(false, ModifyWorldTransform(xform, mode));
}
// ReadState does not fit, because the state keeps the transform as a TAffine of doubles and the
// caller wants an XFORM of floats. The conversion rounds, so a stored scale of 1/3 comes back as
// the nearest float.
BOOL GetWorldTransform(HDC dc, XFORM* xform) {
  if (dc == nullptr || xform == nullptr) return false;
  *xform = dc->State().World.ToXform();
  return true;
}
BOOL LPtoDP(HDC dc, POINT* points, int count) { ZQ_DC_CALL(false, LPtoDP(points, count)); }
BOOL DPtoLP(HDC dc, POINT* points, int count) { ZQ_DC_CALL(false, DPtoLP(points, count)); }

// The clipping calls fail with ERROR, which is 0 and differs from NULLREGION (1), so a bad handle
// does not look like an empty clip area.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  ZQ_DC_CALL(ERROR, IntersectClipRect(left, top, right, bottom));
}
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  ZQ_DC_CALL(ERROR, ExcludeClipRect(left, top, right, bottom));
}
// This is ExtSelectClipRgn with the mode fixed to RGN_COPY, so both functions share one member and
// treat the region argument alike.
int SelectClipRgn(HDC dc, HRGN region) { ZQ_DC_CALL(ERROR, ExtSelectClipRgn(region, RGN_COPY)); }
int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  ZQ_DC_CALL(ERROR, ExtSelectClipRgn(region, mode));
}
int OffsetClipRgn(HDC dc, int dx, int dy) { ZQ_DC_CALL(ERROR, OffsetClipRgn(dx, dy)); }
int GetClipBox(HDC dc, RECT* rect) { ZQ_DC_CALL(ERROR, GetClipBox(rect)); }
// Fails with -1 because 0 already means, in Win32, that the context has no clip region.
int GetClipRgn(HDC dc, HRGN region) { ZQ_DC_CALL(-1, GetClipRgn(region)); }
BOOL PtVisible(HDC dc, int x, int y) { ZQ_DC_CALL(false, PtVisible(x, y)); }
BOOL RectVisible(HDC dc, const RECT* rect) { ZQ_DC_CALL(false, RectVisible(rect)); }
BOOL SelectClipPath(HDC dc, int mode) { ZQ_DC_CALL(false, SelectClipPath(mode)); }

// Zero is a valid alignment (TA_LEFT, TA_TOP and TA_NOUPDATECP are all 0), hence GDI_ERROR for a
// null handle.
UINT SetTextAlign(HDC dc, UINT align) { ZQ_DC_CALL(GDI_ERROR, SetTextAlign(align)); }
UINT GetTextAlign(HDC dc) { ZQ_DC_CALL(GDI_ERROR, State().TextAlign); }
int SetBkMode(HDC dc, int mode) { ZQ_DC_CALL(0, SetBkMode(mode)); }
int GetBkMode(HDC dc) { ZQ_DC_CALL(0, State().BkMode); }
// Colour calls fail with CLR_INVALID, since 0 is black and thus a real colour.
COLORREF SetBkColor(HDC dc, COLORREF color) { ZQ_DC_CALL(CLR_INVALID, SetBkColor(color)); }
COLORREF GetBkColor(HDC dc) { ZQ_DC_CALL(CLR_INVALID, State().BkColor); }
COLORREF SetTextColor(HDC dc, COLORREF color) { ZQ_DC_CALL(CLR_INVALID, SetTextColor(color)); }
COLORREF GetTextColor(HDC dc) { ZQ_DC_CALL(CLR_INVALID, State().TextColor); }
// Binary operations are numbered from 1, which is why ApplyRop2 subtracts 1 to get its truth
// table; 0 is free to mean failure.
int SetROP2(HDC dc, int rop2) { ZQ_DC_CALL(0, SetROP2(rop2)); }
int GetROP2(HDC dc) { ZQ_DC_CALL(0, State().Rop2); }
int SetStretchBltMode(HDC dc, int mode) { ZQ_DC_CALL(0, SetStretchBltMode(mode)); }
int GetStretchBltMode(HDC dc) { ZQ_DC_CALL(0, State().StretchMode); }
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) {
  ZQ_DC_CALL(false, SetBrushOrgEx(x, y, old));
}
BOOL GetBrushOrgEx(HDC dc, POINT* origin) { return ReadState(dc, origin, &TDCState::BrushOrg); }
int SetPolyFillMode(HDC dc, int mode) { ZQ_DC_CALL(0, SetPolyFillMode(mode)); }
int GetPolyFillMode(HDC dc) { ZQ_DC_CALL(0, State().PolyFillMode); }
int SetArcDirection(HDC dc, int direction) { ZQ_DC_CALL(0, SetArcDirection(direction)); }
int GetArcDirection(HDC dc) { ZQ_DC_CALL(0, State().ArcDirection); }
BOOL SetMiterLimit(HDC dc, float limit, float* old) {
  ZQ_DC_CALL(false, SetMiterLimit(limit, old));
}
BOOL GetMiterLimit(HDC dc, float* limit) { return ReadState(dc, limit, &TDCState::MiterLimit); }
BOOL SetTextJustification(HDC dc, int breakExtra, int breakCount) {
  ZQ_DC_CALL(false, SetTextJustification(breakExtra, breakCount));
}
// The position is in logical units. Text drawn with TA_UPDATECP moves it: left-aligned, unrotated
// text 50 units wide that starts at x = 10 leaves it at x = 60.
BOOL GetCurrentPositionEx(HDC dc, POINT* position) {
  return ReadState(dc, position, &TDCState::CurrentPos);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) { ZQ_DC_CALL(nullptr, SelectObject(object)); }
// CreateCompatibleBitmap relies on this same member to find the selected bitmap, and allows for a
// null answer.
HGDIOBJ GetCurrentObject(HDC dc, UINT type) { ZQ_DC_CALL(nullptr, GetCurrentObject(type)); }
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
  ZQ_DC_CALL(nullptr, SelectPalette(palette, forceBackground));
}
// Win32 returns a count of palette entries here, and 0 is a valid count, so failure is GDI_ERROR.
UINT RealizePalette(HDC dc) { ZQ_DC_CALL(GDI_ERROR, RealizePalette()); }

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) { ZQ_DC_CALL(false, MoveToEx(x, y, old)); }
BOOL LineTo(HDC dc, int x, int y) { ZQ_DC_CALL(false, LineTo(x, y)); }
BOOL Polyline(HDC dc, const POINT* points, int count) {
  ZQ_DC_CALL(false, Polyline(points, count));
}
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count) {
  ZQ_DC_CALL(false, PolylineTo(points, count));
}
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polyCount) {
  ZQ_DC_CALL(false, PolyPolyline(points, counts, polyCount));
}
BOOL Polygon(HDC dc, const POINT* points, int count) { ZQ_DC_CALL(false, Polygon(points, count)); }
// The counts are signed here but DWORDs in PolyPolyline, as Win32 declares them, so the two arrays
// differ in type.
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polyCount) {
  ZQ_DC_CALL(false, PolyPolygon(points, counts, polyCount));
}
BOOL PolyBezier(HDC dc, const POINT* points, DWORD count) {
  ZQ_DC_CALL(false, PolyBezier(points, count));
}
BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count) {
  ZQ_DC_CALL(false, PolyBezierTo(points, count));
}
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  ZQ_DC_CALL(false, Rectangle(left, top, right, bottom));
}
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  ZQ_DC_CALL(false, RoundRect(left, top, right, bottom, width, height));
}
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  ZQ_DC_CALL(false, Ellipse(left, top, right, bottom));
}
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) {
  ZQ_DC_CALL(false, Arc(left, top, right, bottom, xStart, yStart, xEnd, yEnd));
}
BOOL ArcTo(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
           int yEnd) {
  ZQ_DC_CALL(false, ArcTo(left, top, right, bottom, xStart, yStart, xEnd, yEnd));
}
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) {
  ZQ_DC_CALL(false, Pie(left, top, right, bottom, xStart, yStart, xEnd, yEnd));
}
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
           int yEnd) {
  ZQ_DC_CALL(false, Chord(left, top, right, bottom, xStart, yStart, xEnd, yEnd));
}
BOOL AngleArc(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle) {
  ZQ_DC_CALL(false, AngleArc(x, y, radius, startAngle, sweepAngle));
}

// While a path is open, ExtTextOutW appends glyph outlines to it instead of drawing, and skips the
// opaque background too.
BOOL BeginPath(HDC dc) { ZQ_DC_CALL(false, BeginPath()); }
BOOL EndPath(HDC dc) { ZQ_DC_CALL(false, EndPath()); }
BOOL AbortPath(HDC dc) { ZQ_DC_CALL(false, AbortPath()); }
BOOL CloseFigure(HDC dc) { ZQ_DC_CALL(false, CloseFigure()); }
BOOL StrokePath(HDC dc) { ZQ_DC_CALL(false, StrokePath()); }
BOOL FillPath(HDC dc) { ZQ_DC_CALL(false, FillPath()); }
BOOL StrokeAndFillPath(HDC dc) { ZQ_DC_CALL(false, StrokeAndFillPath()); }
BOOL FlattenPath(HDC dc) { ZQ_DC_CALL(false, FlattenPath()); }
// Fails with -1, as an empty path legitimately has 0 points.
int GetPath(HDC dc, POINT* points, BYTE* types, int count) {
  ZQ_DC_CALL(-1, GetPath(points, types, count));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { ZQ_DC_CALL(0, FillRect(rect, brush)); }
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) { ZQ_DC_CALL(0, FrameRect(rect, brush)); }
BOOL InvertRect(HDC dc, const RECT* rect) { ZQ_DC_CALL(false, InvertRect(rect)); }
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) { ZQ_DC_CALL(false, FillRgn(region, brush)); }
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
  ZQ_DC_CALL(false, FrameRgn(region, brush, width, height));
}
BOOL InvertRgn(HDC dc, HRGN region) { ZQ_DC_CALL(false, InvertRgn(region)); }
BOOL PaintRgn(HDC dc, HRGN region) { ZQ_DC_CALL(false, PaintRgn(region)); }

// A count of 0 still succeeds, and with ETO_OPAQUE and a rectangle it still fills the background
// when no path is open. A null text with a count above 0 fails before anything is drawn.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text,
                 UINT count, const int* dx) {
  ZQ_DC_CALL(false, ExtTextOutW(x, y, options, rect, text, count, dx));
}
BOOL TextOutW(HDC dc, int x, int y, const char16_t* text, int count) {
  // The count turns unsigned in the call below, where -1 would become 4294967295 characters.
  if (count < 0) return false;
  // With no options, rectangle or advances, ExtTextOutW neither fills nor clips a rectangle, and
  // spaces the glyphs by the font's own advances.
  ZQ_DC_CALL(false, ExtTextOutW(x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr));
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  ZQ_DC_CALL(false, PatBlt(x, y, width, height, rop));
}
// Only the destination handle is checked here. The source goes through even when null, and the
// member has to deal with it; the same holds for the other blits that take a source context.
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource, int ySource,
            DWORD rop) {
  ZQ_DC_CALL(false, BitBlt(x, y, width, height, source, xSource, ySource, rop));
}
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int widthSource, int heightSource, DWORD rop) {
  ZQ_DC_CALL(false, StretchBlt(x, y, width, height, source, xSource, ySource, widthSource,
                               heightSource, rop));
}
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSource, int ySource,
                  int widthSource, int heightSource, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop) {
  ZQ_DC_CALL(0, StretchDIBits(x, y, width, height, xSource, ySource, widthSource, heightSource,
                              bits, info, usage, rop));
}
BOOL AlphaBlend(HDC dc, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int widthSource, int heightSource, BLENDFUNCTION blend) {
  ZQ_DC_CALL(false, AlphaBlend(x, y, width, height, source, xSource, ySource, widthSource,
                               heightSource, blend));
}
BOOL TransparentBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource,
                    int ySource, int widthSource, int heightSource, UINT transparent) {
  ZQ_DC_CALL(false, TransparentBlt(x, y, width, height, source, xSource, ySource, widthSource,
                                   heightSource, transparent));
}
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh,
                  ULONG meshCount, ULONG mode) {
  ZQ_DC_CALL(false, GradientFill(vertices, vertexCount, mesh, meshCount, mode));
}
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  ZQ_DC_CALL(CLR_INVALID, SetPixel(x, y, color));
}
// Unlike SetPixel, this reports only success, not a colour.
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { ZQ_DC_CALL(false, SetPixelV(x, y, color)); }
COLORREF GetPixel(HDC dc, int x, int y) { ZQ_DC_CALL(CLR_INVALID, GetPixel(x, y)); }
BOOL GdiComment(HDC dc, UINT size, const BYTE* data) { ZQ_DC_CALL(false, GdiComment(size, data)); }
