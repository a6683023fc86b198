// The editor's window follows its engine: painting the desk (through the
// engine's double buffer, with the hooks around it and the page hint),
// painting pages on other canvases, and the layout commands that the
// delayed-update cycle runs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gdi/fonts.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/qt/input.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqFont.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"

// ================================================================ painting

void TZqCustomRtfEdit::Paint() {
  // Nothing below may touch the engine once teardown has begun, and a nested paint call returns
  // before it changes any paint state.
  if (FNowDestroy || !FMemo || FMemo->_DontPaintRecursive ||
      ComponentState().Contains(csDestroying)) {
    return;
  }
  // Pages a quick layout left for later are laid out before they show.
  if (const TZqRTFDataBlock* shown = FMemo->HasData() ? FMemo->DisplayedText() : nullptr;
      shown != nullptr && shown->FLayoutRestFrom >= 0 &&
      FMemo->LastPageInReach() >= shown->FLayoutRestFrom) {
    // FLayoutRestFrom is the first page still waiting, and a negative value means none is. With
    // pages waiting from 12 on, a view that reaches page 9 paints at once, while one that reaches
    // page 12 finishes the layout first.
    FinishLayoutRest();
  }
  // Cleared before each paint. DoAfterPrepareDoubleBuffer sets it once the buffered painting has
  // had its turn with OnPaint, and the test after PaintDesktop reads it so that the handler does
  // not run twice.
  FDidTriggerPaintEvent = false;
  TCustomControl::Paint();
  // The hint's rectangle is valid for one paint only. PaintScrollPageHint fills it again when it
  // really draws the hint.
  FMemo->_PageHintRect = RECT{};
  TZqPaintDesktopModes modes;
  if (Focused() && !FThisIsZqPreview) modes.Include(zqDrawFocusOptional);
  if (_BackGroundImgRef != nullptr) {
    // The picture lies under the desk, stretched over the whole control.
    Canvas().StretchDraw(ClientRect(), _BackGroundImgRef);
    // The picture is already on the control's canvas, so the desk has to go straight onto that
    // canvas without clearing it. Either a buffer copied over it or a cleared background would
    // hide the picture.
    modes.Include(zqDontUseDoubleBuffer);
    modes.Include(zqDontClearBackground);
  }
  const bool transparent = Transparent();
  if (!ComponentState().Contains(csLoading)) {
    if (transparent) {
      // What lies behind a transparent control must stay visible, so it needs the same two modes
      // as the picture. Including them twice does no harm in a set.
      modes.Include(zqDontUseDoubleBuffer);
      modes.Include(zqDontClearBackground);
    }
    FMemo->PaintDesktop(&Canvas(), ClientWidth(), ClientHeight(), modes, nullptr);
  }
  // This is the fallback for paints in which the buffer hook did not run, for example with a
  // background picture or while the component is loading and no desk is painted. A transparent
  // control gets no OnPaint from here.
  if (!transparent && !FDidTriggerPaintEvent) DoPaintEvent();
  if (InMiddleButtonScroll) {
    // Where the middle button went down.
    TCanvas& canvas = Canvas();
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetColor(clBlack);
    canvas.Pen().SetWidth(1);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clBlack);
    // Drawn after the desk and OnPaint so that the mark stays on top. The circle spans 4 pixels
    // each way: a press at x = 100 gives 96 to 104.
    canvas.Ellipse(MiddleButtonDownX - 4, MiddleButtonDownY - 4, MiddleButtonDownX + 4,
                   MiddleButtonDownY + 4);
  }
}

void TZqCustomRtfEdit::DoPaintEvent() {
  if (OnPaint) OnPaint(this);
}

void TZqCustomRtfEdit::DoStartPaint(TObject* Sender, TBitmap* ThisDoubleBuffer) {
  (void)Sender;
  // No parent of ours paints through a buffer of its own: the caret goes
  // while the desk is painted.
  if (HandleAllocated() && Focused() && FCaret) FCaret->Setactive(false);
  // The paint covers a rubber frame drawn on the window.
  FFrameVar.fVisible = false;
  // Valid only until DoEndPaint. DoAfterPrepareDoubleBuffer draws the hint and the handler's
  // output through this pointer in between.
  FCurrentDoubleBuffer = ThisDoubleBuffer;
}

void TZqCustomRtfEdit::DoEndPaint(TObject* Sender) {
  (void)Sender;
  // The same test as in DoStartPaint, so the caret that was switched off there comes back here. It
  // gets its new position before it is shown, otherwise it would appear for a moment at the old
  // place.
  if (HandleAllocated() && Focused() && FCaret) {
    FCaret->UpdatePos();
    if (!FCaret->Disabled()) FCaret->Setactive(true);
  }
  // The bitmap belongs to the caller, so the pointer must not outlive the paint.
  FCurrentDoubleBuffer = nullptr;
}

void TZqCustomRtfEdit::DoAfterPrepareDoubleBuffer(TObject* Sender) {
  (void)Sender;
  // Set even when there is no handler or no buffer: it tells Paint and Refresh that the buffered
  // path was taken and that they must not fire OnPaint themselves.
  FDidTriggerPaintEvent = true;
  if (FInScrollTrackMode && FCurrentDoubleBuffer != nullptr) {
    PaintScrollPageHint(&FCurrentDoubleBuffer->Canvas());
  }
  if (OnPaint && FCurrentDoubleBuffer != nullptr) {
    // The handler draws into the buffer, under what the desk shows last.
    TCanvas& canvas = FCurrentDoubleBuffer->Canvas();
    // The handler starts with a known brush, pen and font instead of whatever the desk painting or
    // the page hint left selected.
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clWhite);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetColor(clBlack);
    canvas.Pen().SetWidth(0);
    if (FFont) canvas.Font().Assign(FFont.get());
    OnPaint(this);
  }
}

void TZqCustomRtfEdit::PaintScrollPageHint(TCanvas* aCanvas) {
  if (aCanvas == nullptr || FMemo->FViewOptions.Contains(zqDontDisplayScrollPageHint)) return;
  // A null region removes the clipping that earlier painting left on the canvas, which could
  // otherwise cut off the hint.
  SelectClipRgn(aCanvas->Handle(), nullptr);
  // A preview attached to an editor shows that editor's page count; in all other cases the control
  // counts its own pages.
  const int32_t pageCount = FThisIsZqPreview && FAttachedEditBox != nullptr
                                ? FAttachedEditBox->PageCount()
                                : PageCount();
  TFont& font = aCanvas->Font();
  font.SetName(u"Tahoma");
  font.SetSize(9);
  font.SetCharset(DEFAULT_CHARSET);
  font.SetStyle(TFontStyles{});
  font.SetColor(clBlack);
  aCanvas->Pen().SetStyle(psSolid);
  aCanvas->Pen().SetColor(clRed);
  aCanvas->Pen().SetWidth(0);
  aCanvas->Brush().SetStyle(bsSolid);
  aCanvas->Brush().SetColor(clYellow);
  // With one page or none the hint is not drawn by default. The flag is tested only after
  // OnPaintPageHint, so the handler is called in that case too.
  bool ignore = pageCount < 2;
  // Both page numbers count from 0, and the hint shows them from 1.
  const int32_t pageNr = FMemo->SinglePageMode() ? FMemo->FLastSetPageNumber + 1 : Pagenumber() + 1;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " %d / %d ", static_cast<int>(pageNr),
                static_cast<int>(pageCount));
  UnicodeString text(buffer, buffer + std::strlen(buffer));
  if (OnPaintPageHint) {
    OnPaintPageHint(this, aCanvas, POINT{ClientWidth(), 0}, pageNr, pageCount, text, ignore);
  }
  if (ignore) return;
  // The box is 40 pixels wider than the text and ends 50 pixels before the right edge. In a
  // control 800 wide, a text of 60 gives w = 100, a box from 650 to 750 and text starting at 670.
  const int32_t w = aCanvas->TextWidth(text) + 40;
  const RECT box{Width() - w - 50, 10, Width() - 50, aCanvas->TextHeight(text) + 14};
  FMemo->_PageHintRect = box;
  aCanvas->Rectangle(box);
  aCanvas->TextOut(box.left + (w - aCanvas->TextWidth(text)) / 2, 12, text);
}

void TZqCustomRtfEdit::DoPaintDesktopBackground(TObject* Sender, TCanvas* aCanvas, const RECT& R) {
  (void)Sender;
  // The handler replaces the engine's background completely; nothing is painted under or after it
  // here.
  if (OnPaintDesktopBackground) {
    OnPaintDesktopBackground(this, aCanvas, R);
    return;
  }
  // No style engine paints tool-bar backgrounds here: the themed desk is
  // the engine's own.
  FMemo->PaintDesktopBackground(aCanvas, R);
}

// ============================================================ other canvases

void TZqCustomRtfEdit::PaintTo(HDC DC, int32_t X, int32_t Y) {
  if (DC == nullptr || !FMemo) return;
  // Without a window handle there is no client area to ask for, so the control's outer size is
  // used.
  const bool window = HandleAllocated();
  const int32_t width = window ? ClientWidth() : Width();
  const int32_t height = window ? ClientHeight() : Height();
  if (width <= 0 || height <= 0) return;
  TBitmap image(width, height, pf32bit);
  if (window) {
    if (HDC screen = GetDC(this); screen != nullptr) {
      // The image starts as a copy of what the window shows now, so any spot the desk painting
      // leaves alone is not blank.
      BitBlt(image.Canvas().Handle(), 0, 0, width, height, screen, 0, 0, SRCCOPY);
      ReleaseDC(this, screen);
    }
  }
  // The image is itself off screen, so a second buffer would gain nothing. The finished picture
  // reaches DC in a single copy.
  FMemo->PaintDesktop(&image.Canvas(), width, height,
                      TZqPaintDesktopModes{zqDontUseDoubleBuffer, zqDrawFocusOptional}, nullptr);
  BitBlt(DC, X, Y, width, height, image.Canvas().Handle(), 0, 0, SRCCOPY);
}

int32_t TZqCustomRtfEdit::Draw(TCanvas* outCanvas, const RECT& r, int32_t zoom, int32_t starty,
                               bool HandlePageBreaks) {
  if (outCanvas == nullptr) throw Exception("Canvas may not be nil!");
  if (zoom == 0) zoom = 100;
  HDC dc = outCanvas->Handle();
  // The canvas's own mapping scales what one logical unit covers.
  SIZE viewport{1, 1};
  SIZE window{1, 1};
  GetViewportExtEx(dc, &viewport);
  GetWindowExtEx(dc, &window);
  // A zero extent counts as a ratio of 1, which also keeps the division from failing.
  auto ratio = [](LONG device, LONG logical) {
    return device == 0 || logical == 0 ? 1.0L
                                       : static_cast<long double>(device) / logical;
  };
  const long double sx = ratio(viewport.cx, window.cx);
  const long double sy = ratio(viewport.cy, window.cy);
  // Zoom, device resolution and canvas mapping are multiplied: zoom 50 on a 96 ppi device with two
  // device units per logical unit gives 50 * 96 / 100 * 2 = 96.
  const auto xres = static_cast<int32_t>(
      std::lround(zoom * GetDeviceCaps(dc, LOGPIXELSX) / 100.0L * sx));
  const auto yres = static_cast<int32_t>(
      std::lround(zoom * GetDeviceCaps(dc, LOGPIXELSY) / 100.0L * sy));
  // Only the left, top and height of r are used; its right edge has no effect.
  return FMemo->Draw(outCanvas, r.left, r.top, r.bottom - r.top, xres, yres, starty,
                     HandlePageBreaks);
}

int32_t TZqCustomRtfEdit::Draw(TCanvas* outCanvas, int32_t X, int32_t Y, int32_t H, int32_t xres,
                               int32_t yres, int32_t starty, bool HandlePageBreaks) {
  return FMemo->Draw(outCanvas, X, Y, H, xres, yres, starty, HandlePageBreaks);
}

bool TZqCustomRtfEdit::PaintPageOnCanvas(int32_t PaintPageNr, int32_t X, int32_t Y, int32_t pw,
                                         int32_t ph, TCanvas* DestCanvas,
                                         const TZqPaintModes& PaintMode, int32_t DestXRes,
                                         int32_t DestYRes, int32_t ClipY, int32_t ClipH,
                                         const TZqRTFEnginePaintPagesModes& PaintPageMode) {
  if (DestCanvas == nullptr) throw Exception("Canvas may not be nil!");
  // A missing page is an ordinary false result, while a null canvas is a caller's error and
  // throws.
  if (PaintPageNr < 0 || PaintPageNr >= FMemo->PaintPageCount()) return false;
  FMemo->PaintRTFPage(PaintPageNr, X, Y, pw, ph, DestCanvas, PaintMode, DestXRes, DestYRes, ClipY,
                      ClipH, PaintPageMode, nullptr);
  return true;
}

bool TZqCustomRtfEdit::PrintPageOnCanvas(TCanvas* toCanvas, const RECT& r, int32_t PageNr,
                                         const TPrintPageMode& Mode, int32_t przooming) {
  // The page is tested before the canvas, so a page out of range gives false even with a null
  // canvas.
  if (PageNr < 0 || PageNr >= FMemo->PaintPageCount()) return false;
  if (toCanvas == nullptr) throw Exception("Canvas may not be nil!");
  // Two of the modes are turned round: ppmIgnoreSelection and ppmUseEvents switch something off
  // when absent or present. An empty Mode therefore shows the selection and leaves the watermarks
  // out.
  TZqPaintModes modes;
  if (Mode.Contains(ppmPaintTransparent)) modes.Include(zqpWhiteIsTransparent);
  if (!Mode.Contains(ppmIgnoreSelection)) modes.Include(zqpShowSelection);
  if (Mode.Contains(ppmDrawSmallAsBlock)) modes.Include(zqpTextAsBlocks);
  if (Mode.Contains(ppmPrintFrame)) modes.Include(zqpShowMargins);
  if (Mode.Contains(ppmForPDFOutput)) modes.Include(zqpInPaintForVesk);
  if (!Mode.Contains(ppmUseEvents)) modes.Include(zqpNoWatermarks);
  // The size of r counts only with the stretch modes. Otherwise 0 is passed and r supplies just
  // the top left corner.
  const int32_t width = Mode.Contains(ppmStretchWidth) ? r.right - r.left : 0;
  const int32_t height = Mode.Contains(ppmStretchHeight) ? r.bottom - r.top : 0;
  const int32_t ppi = FMemo->ScreenPixelsPerInch;
  int32_t xres = ppi;
  int32_t yres = ppi;
  if (przooming > 0 && przooming != 100) {
    // A zoomed print: the page comes out przooming % of its size in both
    // directions.
    xres = std::max(1, MulDiv(ppi, przooming, 100));
    yres = xres;
  }
  FMemo->PaintRTFPage(PageNr, r.left, r.top, width, height, toCanvas, modes, xres, yres, -1, -1,
                      TZqRTFEnginePaintPagesModes{zqUseProvidedWidthHeight}, nullptr);
  return true;
}

int32_t TZqCustomRtfEdit::PrintBottomPos() {
  const int32_t res = FMemo->CurrentYPixelsPerInch();
  if (res <= 0) return 0;
  // Pixels to twips: a bottom position of 480 at 96 ppi is 7200.
  return MulDiv(FMemo->_PaintBottomPos, 1440, res);
}

void TZqCustomRtfEdit::Refresh(bool SpellCheck) {
  if (FNowDestroy || !FMemo) return;
  // A locked editor skips only the layout; the scroll bars and the painting below still run. The
  // pages are reordered after the reformatting because it can change them.
  if (FLocked == 0 && FMemo->HasData()) {
    FMemo->ReformatAll(false, SpellCheck, nullptr);
    FMemo->ReorderPaintPages();
  }
  if (!HandleAllocated()) return;
  SetScrollBarSize(false);
  SetScrollBarSize(true);
  if (FLockScreen > 0) return;
  FDidTriggerPaintEvent = false;
  // Paints at once instead of waiting for a paint message, which is why the flag and the OnPaint
  // fallback from Paint are repeated here.
  FMemo->PaintDesktop(&Canvas(), ClientWidth(), ClientHeight(),
                      TZqPaintDesktopModes{zqClearDoubleBuffer}, nullptr);
  // OnPaint once: the buffered painting may have fired it already.
  if (!FDidTriggerPaintEvent) DoPaintEvent();
}

void TZqCustomRtfEdit::FrameLine(TZqFrameLineMode Mode, int32_t ScreenPos) {
  int32_t pos = ScreenPos;
  // Only the coordinate along which the line moves is converted from screen to client; other modes
  // pass ScreenPos on unchanged.
  if (Mode == zqHorzFrameLine) {
    pos = ScreenToClient(POINT{0, ScreenPos}).y;
  } else if (Mode == zqVertFrameLine) {
    pos = ScreenToClient(POINT{ScreenPos, 0}).x;
  }
  FMemo->FrameLine(Mode, pos);
}

void TZqCustomRtfEdit::ApplyDefaultFontToDocument() {
  if (!FFont || !FFont->Active() || !FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (data->ANSITextAttr() != nullptr) FFont->AssignTo(data->ANSITextAttr());
  if (data->DefaultAttr() != nullptr) FFont->AssignTo(data->DefaultAttr());
}
