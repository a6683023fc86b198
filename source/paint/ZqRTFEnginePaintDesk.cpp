// The desk: the scrollable surface on which the paint pages lie. It is
// painted into a double buffer a little larger than the window (shared by
// all engines unless one asks for its own) and copied from there; a
// repaint after scrolling within the buffer's margin only copies.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>

#include "platform/gdi/dc.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFFormatter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatformDraw.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

// Edits and painting meet in one rectangle of desk coordinates, FStaleDesk. InvalidateParLines and
// InvalidateMovedLines add to it and ask the window for a repaint; PaintDesktop then copies the
// buffer, repaints the stale part through PaintDesktopBand, or calls PaintDesktopFull. The
// buffer's origin is dbuffer_xoff and dbuffer_yoff, and its picture counts only while
// _DBufferIsValid is set. InvalidateMovedLines compares two snapshots from DeskInView, so the
// first has to be taken before the layout changes. PaintPageFrame also records which pages are in
// view.
TColor ZqPageShadeColor = 0xB8B0A9;
// Outline of the page under the mouse in PaintPageFrame, used where no page shadow has already
// marked it.
TColor ZqPageHoverColor = 0x73E3FF;

namespace {

// The margin the buffer has beyond the window on the right and below.
constexpr int32_t kBufferMargin = 32;

// Infinities and NaN give 0, because casting them to an integer is undefined. The clamp to plus or
// minus 2e9 stays inside the int32_t range. 3.9 gives 3 and -3.9 gives -3.
int32_t TruncTowardsZero(long double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp<long double>(std::trunc(v), -2e9L, 2e9L));
}
// Same guards as TruncTowardsZero. In the default rounding mode halves go to the even neighbour,
// so 2.5 gives 2 and 3.5 gives 4.
int32_t RoundNearest(long double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp<long double>(std::nearbyint(v), -2e9L, 2e9L));
}

// The cut stays in the device context's clip region until RestoreDC, so callers save the context
// first.
void ExcludeRect(TCanvas* canvas, const RECT& r) {
  ExcludeClipRect(canvas->Handle(), r.left, r.top, r.right, r.bottom);
}

// The part starting at sx, sy in the buffer lands at the destination's top left corner. Empty or
// negative sizes copy nothing.
void CopyFromBuffer(TCanvas* dest, TBitmap& buffer, int32_t sx, int32_t sy, int32_t w,
                    int32_t h) {
  if (w <= 0 || h <= 0) return;
  BitBlt(dest->Handle(), 0, 0, w, h, buffer.Canvas().Handle(), sx, sy, SRCCOPY);
}

void TZqPaintDesktopNowImpl(TZqRTFEnginePaint* Engine, TCanvas* Canvas, int32_t ScreenWidth,
                            int32_t ScreenHeight, const TZqPaintDesktopModes& Modes) {
  if (Engine != nullptr) Engine->PaintDesktop(Canvas, ScreenWidth, ScreenHeight, Modes, nullptr);
}

}  // namespace

// Puts the adapter above into the function pointer ZqPaintDesktopNow, so that callers can paint an
// engine through it; a null engine is ignored there.
void ZqInstallPaintDesktopNow() { ZqPaintDesktopNow = TZqPaintDesktopNowImpl; }

bool TZqRTFEnginePaint::PaintLocked() const { return FPaintState.Contains(zqLockPaint); }

// ========================================================== notifications

void TZqRTFEnginePaint::NotifyPaintStart(TBitmap* ThisDoubleBuffer) {
  // Paints may nest. The counter rises even without a handler, and the start event fires just for
  // the outermost one, when it goes from 0 to 1.
  if (FStartPaint++ == 0 && _OnStartPaint) _OnStartPaint(this, ThisDoubleBuffer);
}

void TZqRTFEnginePaint::NotifyPaintEnd() {
  // An end without a start is ignored, so the counter cannot go below zero and swallow the next
  // start event.
  if (FStartPaint <= 0) return;
  if (--FStartPaint == 0 && _OnEndPaint) _OnEndPaint(this);
}

// ============================================================ background

void TZqRTFEnginePaint::PaintDesktopBackground(TCanvas* Outcanvas, const RECT& PaintRect) {
  if (Outcanvas == nullptr) return;
  TBrush& brush = Outcanvas->Brush();
  brush.SetStyle(bsSolid);
  // The layout modes are compared by their order: those up to zqlayShowManualPageBreaks show no
  // desk around the pages, so the paper colour fills the whole area.
  if (FLayoutMode <= zqlayShowManualPageBreaks) {
    brush.SetColor(FPaperColor);
    Outcanvas->FillRect(PaintRect);
  } else if (FDeskColorTo == ZqNoDeskGradient) {
    brush.SetColor(DeskColor());
    Outcanvas->FillRect(PaintRect);
  } else {
    FillGradient(Outcanvas->Handle(), PaintRect, DeskColor(), DeskColorTo(),
                 FDeskGradientHorizontal);
  }
}

// Translates the view options, layout mode and desk modes into the flags PaintRTFPage takes. The
// set starts empty and later lines may take back what earlier ones put in, so their order matters.
TZqPaintModes TZqRTFEnginePaint::PaintDesktopPrepareExView(
    const TZqPaintDesktopModes& PaintDesktopModes) {
  TZqPaintModes m;
  const TZqPaintDesktopModes& d = PaintDesktopModes;
  const TZqViewOptions& v = FViewOptions;
  if (d.Contains(zqDontPaintPageBackground)) m.Include(zqpNoPageBackground);
  if (d.Contains(zqDontPaintImages)) m.Include(zqpNoImages);
  if (d.Contains(zqDontUseDoubleBuffer) && d.Contains(zqDontPaintPageBackground)) {
    m.Include(zqpPaintAllParBackground);
  }
  if (!v.Contains(zqDontGrayHeaderFooterInLayout)) m.Include(zqpGrayHeaderFooter);
  if (!v.Contains(zqHideSelection)) m.Include(zqpShowSelection);
  // Undoes the line above: with zqHideSelectionNonFocussed the selection is shown only if the
  // caller passes zqDrawFocusOptional, and zqHideSelection hides it even then.
  if (v.Contains(zqHideSelectionNonFocussed) && !d.Contains(zqDrawFocusOptional)) {
    m.Exclude(zqpShowSelection);
  }
  if (v.Contains(zqDrawHeaderFooterLines)) m.Include(zqpShowSpecialTextAreas);
  if (v.Contains(zqShowGridlines)) m.Include(zqpShowGridlines);
  TZqRTFDataCollectionBase* data = HasData() ? RTFData() : nullptr;
  if (data != nullptr && (data->FormatOptions() & zqTableRowIndicator) != 0) {
    m.Include(zqpShowTableRowIndicator);
  }
  if (!v.Contains(zqDisableHotStyles)) m.Include(zqpShowHotStyles);
  if (FLayoutMode <= zqlayShowManualPageBreaks) {
    m.Exclude(zqpPrintPageFrame);
    m.Include(zqpNoPageBackground);
    m.Include(zqpNoHeaderFooter);
  } else if (FLayoutMode == zqlayPageGap || FLayoutMode == zqlayExtendedPageGap) {
    m.Exclude(zqpPrintPageFrame);
    m.Include(zqpNoHeaderFooter);
  } else {
    m.Include(zqpPrintPageFrame);
  }
  // Page shading keeps the frame flag even if frames are switched off, in step with framesDrawn in
  // PaintDesktopFull.
  if (v.Contains(zqDontPaintPageFrame) && !FViewOptionsEx.Contains(zqPaintPageShade)) {
    m.Exclude(zqpPrintPageFrame);
  }
  if (v.Contains(zqDontClearPageBackground)) m.Include(zqpNoPageBackground);
  if (d.Contains(zqDrawFocusOptional)) m.Include(zqpShowFocusOptional);
  if (v.Contains(zqDrawPageMarginLines)) m.Include(zqpShowMargins);
  // zqlayLayout takes the last branch above and so has the page frame, but it still shows no
  // headers or footers.
  if (FLayoutMode == zqlayLayout) m.Include(zqpNoHeaderFooter);
  return m;
}

// ============================================================ page frame

void TZqRTFEnginePaint::PaintPageFrame(TCanvas* Canvas, int32_t l, int32_t t, int32_t r,
                                       int32_t b, int32_t m) {
  // The rectangle is in canvas pixels with scrolling already subtracted, and m is the page's index
  // from 0. The fields for the pages in view are set here too, so they cover just the pages this
  // method is called for.
  const TZqLayoutMode layout = FLayoutMode;
  const bool thumb = layout == zqThumbNailView;
  const bool pageGap = layout == zqlayPageGap || layout == zqlayExtendedPageGap;
  const bool shade = FViewOptionsEx.Contains(zqPaintPageShade);
  const bool noFrame = FViewOptions.Contains(zqDontPaintPageFrame);
  bool shadowDrawn = false;
  if (layout >= zqlayShrunkenLayout) {
    TPen& pen = Canvas->Pen();
    pen.SetWidth(1);
    pen.SetColor(clBlack);
    pen.SetStyle(psSolid);
    Canvas->Brush().SetStyle(bsClear);
    // GDI leaves out the right and bottom edge of a rectangle. For l = 10 and r = 110 the page
    // fills columns 10 to 109 and the frame stands in columns 9 and 110, just outside it.
    if (!noFrame) Canvas->Rectangle(l - 1, t - 1, r + 1, b + 1);
    // Pages of five pixels or less in width get neither shading nor the thumbnail shadow.
    if (r - l > 5) {
      if (shade) {
        Canvas->Brush().SetStyle(bsSolid);
        Canvas->Brush().SetColor(FPaperColor);
        pen.SetColor(ZqPageShadeColor);
        pen.SetStyle(noFrame ? psClear : psSolid);
        // The hovered page is drawn as selected without asking. For the others the event handler
        // decides, and without a handler the answer stays false.
        bool selected = m == FHooverPage;
        if (!selected && OnGetPageIsSelected) OnGetPageIsSelected(this, m, selected);
        PaintPageShadow(Canvas, RECT{l, t, r, b}, false, nullptr, selected);
        pen.SetStyle(psSolid);
        Canvas->Brush().SetStyle(bsClear);
        // Tells the hover code further down that the shading has already marked the page, so that
        // no second outline is drawn.
        shadowDrawn = true;
      } else if (thumb) {
        // The thumbnail's shadow is one line to the right of the frame and one below it. LineTo
        // leaves out its end point, hence the b + 2 and r + 2.
        pen.SetColor(RGB(80, 80, 80));
        Canvas->MoveTo(r + 1, t);
        Canvas->LineTo(r + 1, b + 2);
        Canvas->MoveTo(l, b + 1);
        Canvas->LineTo(r + 2, b + 1);
        // Cancels the enlargement below for the right and bottom edge: in a thumbnail l and t move
        // out by one pixel, while r and b end where they were passed in.
        --r;
        --b;
      }
    }
    // From here on the rectangle includes the frame. The tests for the pages in view, the outlines
    // and the place of the page number all use these grown edges.
    --l;
    --t;
    ++r;
    ++b;
  } else if (pageGap) {
    TPen& pen = Canvas->Pen();
    pen.SetWidth(1);
    pen.SetColor(clBlack);
    pen.SetStyle(psSolid);
    // The gap lines run across the window and the buffer's margin as well, because scrolling
    // within the margin brings that part into view without painting it again.
    Canvas->MoveTo(0, t - 1);
    Canvas->LineTo(FWindowWidth + kBufferMargin, t - 1);
    Canvas->MoveTo(0, b + 1);
    Canvas->LineTo(FWindowWidth + kBufferMargin, b + 1);
  }

  // The pages the view shows: the one over the middle, the first one over
  // the upper tenth and the last one starting above the upper eighth.
  const int32_t height = FWindowHeight;
  // Pages arrive from top to bottom and the fields start at -1, so the first match stays for the
  // first two and the last one is overwritten. At a height of 600 the limits are 300, 60 and 75: a
  // page from -700 to 200 becomes first and last, and the next one, from 210 to 1100, becomes
  // FViewPage.
  if (FViewPage < 0 && b > RoundNearest(height / 2.0L)) FViewPage = m;
  if (FViewPageFirst < 0 && b > RoundNearest(height / 10.0L)) FViewPageFirst = m;
  if (t < RoundNearest(height / 8.0L)) FViewPageLast = m;

  if (m == FSelectedPage) {
    const int32_t d = thumb ? 0 : 2;
    TPen& pen = Canvas->Pen();
    pen.SetWidth(2);
    pen.SetColor(clBlue);
    pen.SetStyle(psSolid);
    // The first point is repeated at the end because Polyline does not close the shape. The
    // outline stands two pixels off the frame, or right on it in a thumbnail, where the pages are
    // small.
    const POINT pts[5] = {{l - d, t - d},
                          {r + d + 1, t - d},
                          {r + d + 1, b + d + 1},
                          {l - d, b + d + 1},
                          {l - d, t - d}};
    Canvas->Polyline(pts);
    pen.SetWidth(1);
  }
  // The hover outline lies inside the page, so it does not cover the blue outline of a selected
  // page.
  if (m == FHooverPage && !shadowDrawn) {
    TPen& pen = Canvas->Pen();
    pen.SetWidth(1);
    pen.SetColor(ZqPageHoverColor);
    pen.SetStyle(psSolid);
    const POINT pts[5] = {{l + 1, t + 1}, {r - 1, t + 1}, {r - 1, b}, {l + 1, b}, {l + 1, t + 1}};
    Canvas->Polyline(pts);
  }

  const bool numbers =
      (FViewOptions.Contains(zqShowPageNRinGap) && layout >= zqlayShowManualPageBreaks) ||
      (FViewOptionsEx.Contains(zqAutoThumbnailMode) && thumb);
  if (!numbers) return;
  TFont& font = Canvas->Font();
  font.SetName(u"Tahoma");
  font.SetHeight(-12);
  font.SetColor(clBlack);
  // m counts from 0 and the shown number from 1. In single page mode FLastSetPageNumber is added,
  // so m = 0 with a value of 4 shows 5.
  const int32_t number = m + 1 + (FSinglePageMode ? FLastSetPageNumber : 0);
  UnicodeString text;
  // A handler's text replaces the number in both styles below, even if it returns an empty text.
  if (_OnGetPageGapText) text = _OnGetPageGapText(this, number);
  if (pageGap) {
    font.SetStyle(TFontStyles{fsBold});
    Canvas->Brush().SetStyle(bsClear);
    if (!_OnGetPageGapText) text = u"--- " + IntToStr(number);
    // Right-aligned to the window, not to the wider buffer: in a window of 800 pixels a text of 60
    // starts at 733 and ends 7 pixels before the edge.
    Canvas->TextOut(FWindowWidth - 7 - Canvas->TextWidth(text), b + 3, text);
    return;
  }
  font.SetStyle(TFontStyles{});
  if (!_OnGetPageGapText) text = IntToStr(number);
  // Five pixels of room on either side of the text, with the box centred under the page. A text of
  // 20 gives a box of 30, which in a page 200 wide starts 85 pixels from its left edge.
  const int32_t boxW = Canvas->TextWidth(text) + 10;
  const int32_t boxL = l + (r - l - boxW) / 2;
  int32_t boxT = b + 2;
  int32_t boxB = b + 18;
  // A shaded page has no box around its number, and the text moves up three pixels.
  if (shade) {
    boxT -= 3;
    boxB -= 3;
    Canvas->Brush().SetStyle(bsClear);
  } else {
    Canvas->Brush().SetStyle(bsSolid);
    Canvas->Brush().SetColor(clWhite);
    Canvas->Pen().SetColor(clBlack);
    Canvas->Pen().SetWidth(1);
    Canvas->Pen().SetStyle(psSolid);
    Canvas->Rectangle(boxL, boxT, boxL + boxW, boxB);
    Canvas->Brush().SetStyle(bsClear);
  }
  Canvas->TextOut(boxL + 5, boxT + 1, text);
}

// ============================================================= data rows

void TZqRTFEnginePaint::PaintDesktopUpdateDataRows(int32_t PageIndex) {
  // Loads and lays out table rows whose data is still outstanding. PaintDesktopFull calls this for
  // the visible pages before it paints any of them, as the layout can change the lines.
  const TZqRTFEnginePaintPages& pp = _PaintPages[static_cast<size_t>(PageIndex)];
  // RTFPageNr counts from 1 while the page list counts from 0, and a value below 1 means there is
  // no page of the text to look up.
  if (FDisplayedText == nullptr || pp.RTFPageNr < 1) return;
  TZqVirtPage* page = FDisplayedText->PageList().Get(pp.RTFPageNr - 1);
  // Pages without dynamic content leave here, which spares them the walk through all their lines.
  if (page == nullptr || !page->FMode.Contains(zqfrmHasDynamic)) return;
  std::unique_ptr<TZqReformatOneParProps> row;
  for (int32_t i = page->LineCount() - 1; i >= 0; --i) {
    // The page's lines may change under the layout of a row: read afresh.
    if (i >= page->LineCount()) continue;
    TZqVirtPageImageLineRef& line = page->fLineRes[static_cast<size_t>(i)];
    TParagraph* par = line.Par;
    if ((line.lineflags & (1u << 24)) == 0 || par == nullptr ||
        !par->prop.Contains(paprGridDataRowNeedData)) {
      continue;
    }
    // Bit 24 is what lets a line through the test above. It is cleared before the update, so a
    // line that keeps its place is not handled twice.
    line.lineflags = (line.lineflags & ~(1u << 24)) + 4;
    // Position and width are copied now, because the reference into fLineRes may dangle once the
    // grid update or the layout changes the page's lines.
    const int32_t lineY = line.Y;
    const int32_t lineX = line.x;
    const int32_t lineW = line.w;
    par->GridUpdate(TZqGridUpdateModes{zqInitDataCells, zqLoadDataCells, zqUpdateDuringPaint},
                    nullptr);
    // Created for the first row that needs it and then used again for the page's other rows. Pages
    // without such rows allocate nothing.
    if (!row) row = std::make_unique<TZqReformatOneParProps>();
    // The first free rectangle gives the origin of the text area; a page without one uses 0, 0.
    const TZqVirtPagePrintRect* free = page->FreeRectCount() > 0 ? page->GetFreeRect(0) : nullptr;
    const int32_t freeX = free != nullptr ? free->x : 0;
    const int32_t freeY = free != nullptr ? free->Y : 0;
    int32_t tableWidth = lineW;
    if (TParagraph* table = par->ParentPar(); table != nullptr) {
      const int32_t boxWidth = table->AGetDef(ZqAT_BoxWidth, 0);
      // The box width is in 1440ths of an inch: 7200 at 96 pixels per inch gives 480. Without a
      // positive width the line's own width stands.
      if (boxWidth > 0) tableWidth = MulDiv(boxWidth, FCurrentXPixelsPerInch, 1440);
    }
    row->startpar = par;
    row->startprop = TReformatProp{};
    row->startprop.Par = par;
    // YOff and area_x are relative to the free rectangle, while tblarea_x stays relative to the
    // page. With lineX = 120, freeX = 96 and a table width of 480, area_x is 24 and area_w is 456.
    row->startprop.YOff = lineY - freeY;
    row->startprop.tblarea_x = lineX;
    row->startprop.tblarea_w = tableWidth;
    row->startprop.area_x = lineX - freeX;
    row->startprop.area_w = tableWidth - row->startprop.area_x;
    row->startprop.pagenr = pp.RTFPageNr - 1;
    // Copied after the last field is filled in, so that the table starts from the same values as
    // the row.
    row->table_startprop = row->startprop;
    // First and last page are the same, both counted from 0, which keeps the layout to the page
    // about to be painted.
    FDisplayedText->Reformat(pp.RTFPageNr - 1, pp.RTFPageNr - 1, nullptr, row.get());
  }
}

// ================================================================== desk

void TZqRTFEnginePaint::PaintDesktop(TCanvas* DestCanvas, int32_t ScreenWidth,
                                     int32_t ScreenHeight,
                                     const TZqPaintDesktopModes& PaintDesktopModes,
                                     const RECT* pClipRect) {
  (void)pClipRect;
  if (FPaintState.Contains(zqLockPaint) || FIgnoreRepaint || DestCanvas == nullptr) return;
  FHasLastCaret = false;
  if (F_TopOffset != _LastTopOffset && FOnChangedTopOffset) {
    // Stored before the handler runs, so that a repaint started by the handler does not raise the
    // event again for the same offset.
    _LastTopOffset = F_TopOffset;
    FOnChangedTopOffset(this);
  }
  TZqPaintDesktopModes modes = PaintDesktopModes;
  FLastPaintDesktopModes = modes;
  // The clearing request counts for this paint alone. The kept modes are those of the caller,
  // without what _DontUseDoubleBuffer adds further down, so InvalidateParLines and DeskInView test
  // that flag separately.
  FLastPaintDesktopModes.Exclude(zqClearDoubleBuffer);

  // The buffer: the engine's own for thumbnails and on request, else the
  // one all engines share, whose owner must paint afresh after another.
  TQuorvexBasicEnviroment* env = nullptr;
  if (HasData() && RTFData()->RTFProps() != nullptr) env = RTFData()->RTFProps()->Enviroment();
  if (env == nullptr) env = ZqGlobalEnviroment();
  TBitmap* buffer = nullptr;
  if (FLayoutMode == zqThumbNailView || FViewOptions.Contains(zqUseOwnDoubleBuffer) ||
      env == nullptr || env->global_doublebuffer() == nullptr) {
    buffer = dbuffer.get();
    // An engine that goes over to its own buffer gives up the shared one. When it comes back it
    // has to claim it again and paint afresh.
    if (env != nullptr && env->global_doublebuffer_reference == this) {
      env->global_doublebuffer_reference = nullptr;
    }
  } else {
    buffer = env->global_doublebuffer();
    if (env->global_doublebuffer_reference != this) {
      env->global_doublebuffer_reference = this;
      _DBufferIsValid = false;
    }
  }
  // A picture painted into the other buffer is no picture of this one.
  if (buffer != FDeskBufferInUse) {
    FDeskBufferInUse = buffer;
    _DBufferIsValid = false;
  }

  // Without a size, zoom or resolution the pages cannot be placed, so the background alone is
  // painted. The negated comparison also catches a zoom that is NaN. This exit lies before
  // NotifyPaintStart, so nothing has to be undone.
  if (FWindowWidth < 1 || FWindowHeight < 1 || !(FDesktopCurrentZoom > 0.0L) ||
      ScreenPixelsPerInch < 1) {
    PaintDesktopBackground(DestCanvas, RECT{0, 0, ScreenWidth, ScreenHeight});
    return;
  }
  TZqRTFDataCollectionBase* data = HasData() ? RTFData() : nullptr;
  const bool printLocked = data != nullptr && data->LockedForPrinting;
  // While the data is locked for printing nothing is painted anew. An existing picture may still
  // be copied; without one the window is left as it is.
  if (printLocked && (!_DBufferIsValid || modes.Contains(zqClearDoubleBuffer))) return;

  // From here to the end every way out has to pass finish() once, which resets this flag and
  // balances NotifyPaintStart.
  FDisableSwitchPathFocus = true;
  NotifyPaintStart(buffer);
  // PaintDesktopBand reads the size from these fields instead of taking it as parameters, so they
  // have to be set before it is called.
  FLastScreenWidth = ScreenWidth;
  FLastScreenHeight = ScreenHeight;
  FLastScreenCanvas = DestCanvas;
  if (modes.Contains(zqClearDoubleBuffer)) _DBufferIsValid = false;

  if (_DontUseDoubleBuffer) modes.Include(zqDontUseDoubleBuffer);
  const bool useBuffer = !modes.Contains(zqDontUseDoubleBuffer) && buffer != nullptr;
  bool fullPaint = false;
  // Where the line of the resize line runs: the destination area.
  int32_t lineW = ScreenWidth;
  int32_t lineH = ScreenHeight;

  // Runs after success and after an exception alike. The frame line and the popup objects go
  // straight onto the destination and not into the buffer, so they can move or vanish with a mere
  // copy.
  auto finish = [&]() {
    if (FShowFrameLine == zqHorzFrameLine || FShowFrameLine == zqVertFrameLine) {
      TPen& pen = DestCanvas->Pen();
      pen.SetWidth(1);
      pen.SetColor(clBlack);
      pen.SetStyle(psDot);
      DestCanvas->Brush().SetStyle(bsClear);
      if (FShowFrameLine == zqHorzFrameLine) {
        DestCanvas->MoveTo(0, FShowFrameLinePos);
        DestCanvas->LineTo(lineW, FShowFrameLinePos);
      } else {
        DestCanvas->MoveTo(FShowFrameLinePos, 0);
        DestCanvas->LineTo(FShowFrameLinePos, lineH);
      }
      pen.SetStyle(psSolid);
    }
    // The count is held to the size of the vector, so a count beyond it cannot read past the end.
    const int32_t popups = std::min<int32_t>(FPopupRectCount, static_cast<int32_t>(FPopupRect.size()));
    for (int32_t i = 0; i < popups; ++i) {
      const TZqPopupParagraphObjRect& r = FPopupRect[static_cast<size_t>(i)];
      if (r.Visible && r.ParagraphObj != nullptr) r.ParagraphObj->Paint(this, DestCanvas, r);
    }
    NotifyPaintEnd();
    FDisableSwitchPathFocus = false;
  };

  try {
    if (!_ScreenIsLocked && useBuffer &&
        (buffer->Width() < ScreenWidth || buffer->Height() < ScreenHeight)) {
      // The buffer grows here but does not shrink. A screen of 800 by 600 gives 832 by 632, and
      // since a new size loses the old picture, the buffer has to be painted in full.
      _DBufferIsValid = false;
      if (buffer->PixelFormat() != pf32bit) buffer->SetPixelFormat(pf32bit);
      buffer->SetSize(ScreenWidth + kBufferMargin, ScreenHeight + kBufferMargin);
    }
    if (F_TopOffset < 0) ScrollToY(0);
    if (F_LeftOffset < 0) ScrollToX(0);
    // ScrollToY keeps the offset it is given when the area is infinite.
    if (F_TopOffset < 0) F_TopOffset = 0;
    if (F_LeftOffset < 0) F_LeftOffset = 0;
    const int32_t x0 = F_LeftOffset;
    int32_t y0 = F_TopOffset;
    // In an infinite area the offset wraps round at the height of the desk: with a height of 1000
    // an offset of 2300 becomes 300. An offset equal to the height is left alone, as the pages are
    // repeated below.
    if (FViewOptions.Contains(zqInfiniteTextArea) && FDeskHeight > 0 && y0 > FDeskHeight) {
      y0 %= FDeskHeight;
    }
    const int32_t W = useBuffer ? buffer->Width() : FWindowWidth;
    const int32_t H = useBuffer ? buffer->Height() : FWindowHeight;

    // A locked screen shows the buffer as it stands, without regard to scrolling or stale lines.
    // What lies beyond the buffer gets the plain background, and the clip region keeps the fill
    // off the copied part.
    if (_ScreenIsLocked && useBuffer) {
      CopyFromBuffer(DestCanvas, *buffer, 0, 0, std::min(ScreenWidth, W),
                     std::min(ScreenHeight, H));
      HDC dc = DestCanvas->Handle();
      const int saved = SaveDC(dc);
      ExcludeClipRect(dc, 0, 0, W, H);
      PaintDesktopBackground(DestCanvas, RECT{0, 0, ScreenWidth, ScreenHeight});
      RestoreDC(dc, saved);
    } else if (useBuffer && _DBufferIsValid && dbuffer_xoff <= x0 &&
               dbuffer_xoff + W > x0 + FWindowWidth && dbuffer_yoff <= y0 &&
               dbuffer_yoff + H > y0 + FWindowHeight) {
      // Reached while the window lies wholly inside the buffer. During printing the stale
      // rectangle is kept for a later paint.
      if (FStaleDesk.bottom > FStaleDesk.top && !printLocked) {
        // Only the lines that changed are painted into the buffer again.
        const RECT band{std::max(FStaleDesk.left - dbuffer_xoff, 0),
                        std::max(FStaleDesk.top - dbuffer_yoff, 0),
                        std::min(FStaleDesk.right - dbuffer_xoff, W),
                        std::min(FStaleDesk.bottom - dbuffer_yoff, H)};
        // Emptied before the band is painted, so that lines reported as stale during the painting
        // are kept for the next time.
        FStaleDesk = RECT{};
        if (band.right > band.left && band.bottom > band.top) {
          PaintDesktopBand(DestCanvas, modes, buffer, band);
        }
      }
      // With a buffer 832 wide that starts at 0 and a window of 800, offsets up to 31 are served
      // by this copy. At 32 the test 832 > 832 fails and the desk is painted in full.
      CopyFromBuffer(DestCanvas, *buffer, x0 - dbuffer_xoff, y0 - dbuffer_yoff, ScreenWidth,
                     ScreenHeight);
    } else if (!printLocked) {
      fullPaint = true;
      PaintDesktopFull(DestCanvas, ScreenWidth, ScreenHeight, modes, useBuffer ? buffer : nullptr,
                       x0, y0, W, H);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();

  // Written onto the destination after the copy, so the notice does not become part of the
  // buffer's picture.
  if (fullPaint && data != nullptr && data->NoReformatterFound) {
    DestCanvas->Font().SetName(u"Tahoma");
    DestCanvas->Font().SetHeight(-12);
    DestCanvas->Font().SetStyle(TFontStyles{});
    DestCanvas->Font().SetColor(clRed);
    DestCanvas->Brush().SetStyle(bsSolid);
    DestCanvas->Brush().SetColor(clYellow);
    DestCanvas->TextOut(10, 10, u" TZqRichText: Please link unit ZqRTEFormatA or other formatter! ");
  }
}

void TZqRTFEnginePaint::PaintDesktopBand(TCanvas* DestCanvas, const TZqPaintDesktopModes& modes,
                                         TBitmap* buffer, const RECT& band) {
  // What painting finds on the desk (objects and their rectangles, the
  // pages in view) stays as the last full paint left it: the band shows
  // the same lines in the same places.
  const int32_t drawRects = DrawRectCount();
  const std::vector<TObject*> images = FDesktopImages;
  const std::vector<TZqPopupParagraphObjRect> popups = FPopupRect;
  const int32_t popupCount = FPopupRectCount;
  const int32_t sizerPage = FSizerRectsOnPage;
  const auto sizerRects = FSizerRects;
  const int32_t viewPage = FViewPage;
  const int32_t viewPageFirst = FViewPageFirst;
  const int32_t viewPageLast = FViewPageLast;
  const bool selectionPainted = _HasSelectionPaint;
  // Called on both ways out. Without it the lists would be left with just what the band touched,
  // and mouse hits or page tests elsewhere in the window would miss.
  auto restore = [&] {
    DropDrawRectsFrom(drawRects);
    FDesktopImages = images;
    FPopupRect = popups;
    FPopupRectCount = popupCount;
    FSizerRectsOnPage = sizerPage;
    FSizerRects = sizerRects;
    FViewPage = viewPage;
    FViewPageFirst = viewPageFirst;
    FViewPageLast = viewPageLast;
    _HasSelectionPaint = selectionPainted;
  };
  HDC dc = buffer->Canvas().Handle();
  const int saved = SaveDC(dc);
  // The pages are painted with room above and below the band, so this clip is what keeps the rest
  // of the buffer unchanged.
  IntersectClipRect(dc, band.left, band.top, band.right, band.bottom);
  try {
    // The origin is that of the buffer and not the current scroll position, so the lines fall on
    // the same pixels as in the last full paint.
    PaintDesktopFull(DestCanvas, FLastScreenWidth, FLastScreenHeight, modes, buffer, dbuffer_xoff,
                     dbuffer_yoff, buffer->Width(), buffer->Height(), &band);
  } catch (...) {
    RestoreDC(dc, saved);
    restore();
    // The buffer may hold half a band.
    _DBufferIsValid = false;
    throw;
  }
  RestoreDC(dc, saved);
  restore();
}

// Marks the lines FirstLine to LastLine of a paragraph as stale; a negative FirstLine lets the
// cursor decide where to start. False means this way is not open and the caller has to have the
// desk painted otherwise. True means the lines are marked or none of them is in the buffer.
bool TZqRTFEnginePaint::InvalidateParLines(TParagraph* Par, int32_t FirstLine, int32_t LastLine) {
  if (Par == nullptr || _EditBox == nullptr || FDisplayedText == nullptr ||
      Par->RTFDataBlock() != FDisplayedText) {
    return false;
  }
  TBitmap* buffer = FDeskBufferInUse;
  // A band can be painted only into a valid buffer that will also be used next time. Thumbnails
  // and infinite areas are left to a full paint.
  if (!_DBufferIsValid || buffer == nullptr || _ScreenIsLocked || _DontUseDoubleBuffer ||
      FLastPaintDesktopModes.Contains(zqDontUseDoubleBuffer) || FLayoutMode == zqThumbNailView ||
      FViewOptions.Contains(zqInfiniteTextArea) || FPaintState.Contains(zqLockPaint)) {
    return false;
  }
  const int32_t W = buffer->Width();
  const int32_t H = buffer->Height();
  // Room for what a line draws beyond its box: overhangs, underlines and
  // the marks of the selection.
  const int32_t pad = 4;
  // Without a first line that changed, the lines before the cursor's line
  // keep their text; the line before it may take a word back.
  int32_t firstLine = std::max(FirstLine, 0);
  if (TZqRTFDataCursor* cursor = HasData() ? RTFData()->Cursor() : nullptr;
      FirstLine < 0 && cursor != nullptr && cursor->active_paragraph == Par &&
      Par->LineCount() > 0) {
    const int32_t pos = std::clamp(cursor->active_posinpar, 0, std::max(Par->CharCount - 1, 0));
    firstLine = std::max(Par->LineOfPos(pos, false) - 1, 0);
  }
  // Starts from what is already stale, so that several edits before the next paint add up.
  RECT stale = FStaleDesk;
  bool any = stale.bottom > stale.top;
  const int32_t count = PaintPageCount();
  for (int32_t m = 0; m < count; ++m) {
    const TZqRTFEnginePaintPages& pp = _PaintPages[static_cast<size_t>(m)];
    // Pages outside the buffer are skipped, as a full paint will draw them when they are scrolled
    // into view.
    if (pp.RTFPageNr < 1 || pp.Bottom < dbuffer_yoff || pp.Top >= dbuffer_yoff + H ||
        pp.Right < dbuffer_xoff || pp.Left >= dbuffer_xoff + W) {
      continue;
    }
    TZqVirtPage* page = FDisplayedText->PageList().Get(pp.RTFPageNr - 1);
    if (page == nullptr) continue;
    const int32_t yres = page->FYPixelsPerInch;
    for (int32_t k = 0; k < page->LineCount(); ++k) {
      const TZqVirtPageImageLineRef& line = page->fLineRes[static_cast<size_t>(k)];
      if (line.Par != Par || line.LineNr < firstLine || line.LineNr > LastLine) continue;
      // Lines are kept in the page's own resolution. CaretDeskX turns them into desk pixels and
      // serves for heights too, given the vertical resolution.
      const int32_t top = pp.Top + pp.RTFYOff + CaretDeskX(line.Y, yres) - pad;
      const int32_t bottom =
          pp.Top + pp.RTFYOff + CaretDeskX(line.Y + line.h + line.extrah, yres) + pad;
      // The strip takes the full width of the buffer, so a line that became shorter also has its
      // old end wiped.
      if (!any) {
        stale = RECT{dbuffer_xoff, top, dbuffer_xoff + W, bottom};
        any = true;
      } else {
        stale.top = std::min(stale.top, top);
        stale.bottom = std::max(stale.bottom, bottom);
      }
    }
  }
  if (!any) return true;
  FStaleDesk = stale;
  // From desk to window coordinates: a strip at 1500 with the desk scrolled to 1400 stands 100
  // pixels below the window's top.
  _EditBox->InvalidateClientRect(RECT{stale.left - F_LeftOffset, stale.top - F_TopOffset,
                                      stale.right - F_LeftOffset, stale.bottom - F_TopOffset});
  return true;
}

// Index from 0 of the last text page that starts no further down than about one more screen below
// the current one, or -1 if there is none.
int32_t TZqRTFEnginePaint::LastPageInReach() const {
  int32_t height = FWindowHeight;
  if (FDeskBufferInUse != nullptr) height = std::max(height, FDeskBufferInUse->Height());
  // Counted in 64 bits, as an offset near the int32_t limit would overflow. At offset 1000 and
  // height 632 the reach is 1000 + 1264 + 32 = 2296.
  const int64_t reach = int64_t{F_TopOffset} + 2 * int64_t{height} + kBufferMargin;
  int32_t last = -1;
  for (const TZqRTFEnginePaintPages& pp : _PaintPages) {
    if (pp.RTFPageNr >= 1 && pp.Top <= reach) last = std::max(last, pp.RTFPageNr - 1);
  }
  return last;
}

// Takes a snapshot of the pages, frames and lines that touch the buffer, for InvalidateMovedLines
// to compare. Valid turns true at the very end, so each early return hands back a view that may be
// half filled but is marked as unusable.
TZqRTFEnginePaint::TZqDeskView TZqRTFEnginePaint::DeskInView() const {
  TZqDeskView view;
  TBitmap* buffer = FDeskBufferInUse;
  // Objects, images and popups painted on the desk also rule out a snapshot: it records lines
  // only, so it would not notice when one of them moves.
  if (!_DBufferIsValid || buffer == nullptr || FDisplayedText == nullptr || _ScreenIsLocked ||
      _DontUseDoubleBuffer || FLastPaintDesktopModes.Contains(zqDontUseDoubleBuffer) ||
      FViewOptions.Contains(zqInfiniteTextArea) || FPaintState.Contains(zqLockPaint) ||
      DrawRectCount() > 0 || !FDesktopImages.empty() || FPopupRectCount > 0) {
    return view;
  }
  const int32_t W = buffer->Width();
  const int32_t H = buffer->Height();
  // Counts all pages, not just those in view, so that a page gained or lost out of sight still
  // shows in the comparison.
  view.PageCount = PaintPageCount();
  for (int32_t m = 0; m < view.PageCount; ++m) {
    const TZqRTFEnginePaintPages& pp = _PaintPages[static_cast<size_t>(m)];
    if (pp.Bottom < dbuffer_yoff || pp.Top >= dbuffer_yoff + H || pp.Right < dbuffer_xoff ||
        pp.Left >= dbuffer_xoff + W) {
      continue;
    }
    // Only pages of the shown text, without pictures or text boxes.
    if (pp.RTFPageNr < 1 || pp.ExternPageRef != nullptr || pp.WatermarkRef != nullptr) return view;
    TZqVirtPage* page = FDisplayedText->PageList().Get(pp.RTFPageNr - 1);
    if (page == nullptr || page->ImageRefCount() > 0) return view;
    view.Pages.push_back(pp);
    for (int32_t f = 0; f < page->RTFDataCount(); ++f) {
      // Frames with a text object or in another layer may lie over the text, where moved lines
      // alone would not tell what has to be painted.
      TZqVirtPageRTFDataFrame_Record frame;
      if (!page->GetRTFData(f, frame) || frame.txtobj != nullptr || frame.zorder != 0) return view;
      view.Frames.push_back(frame);
    }
    const int32_t yres = page->FYPixelsPerInch;
    const int32_t xres = page->FXPixelsPerInch;
    for (int32_t k = 0; k < page->LineCount(); ++k) {
      const TZqVirtPageImageLineRef& line = page->fLineRes[static_cast<size_t>(k)];
      TZqDeskLine d;
      d.Par = line.Par;
      d.LineNr = line.LineNr;
      d.Flags = line.lineflags;
      d.TxOff = line.txoff;
      // Edges are stored in desk pixels, so the lines of both snapshots can be compared and marked
      // without looking at their pages again.
      d.Left = pp.Left + pp.RTFXOff + CaretDeskX(line.x, xres);
      d.Right = pp.Left + pp.RTFXOff + CaretDeskX(line.x + line.w, xres);
      d.Top = pp.Top + pp.RTFYOff + CaretDeskX(line.Y, yres);
      d.Bottom = pp.Top + pp.RTFYOff + CaretDeskX(line.Y + line.h + line.extrah, yres);
      d.Page = m;
      view.Lines.push_back(d);
    }
  }
  view.Valid = true;
  return view;
}

// Marks what changed between the snapshot taken before an edit and the present layout. Par is the
// edited paragraph, or null if lines merely moved. False asks the caller for a full paint; true
// means the stale part is marked or nothing in the buffer changed.
bool TZqRTFEnginePaint::InvalidateMovedLines(const TZqDeskView& before, TParagraph* Par) {
  if (!before.Valid || _EditBox == nullptr ||
      (Par != nullptr && Par->RTFDataBlock() != FDisplayedText)) {
    return false;
  }
  const TZqDeskView after = DeskInView();
  if (!after.Valid || after.PageCount != before.PageCount ||
      after.Pages.size() != before.Pages.size() || after.Frames.size() != before.Frames.size()) {
    return false;
  }
  // Pages that changed place or size alter the desk around them too, which a strip of lines would
  // not cover.
  for (size_t i = 0; i < after.Pages.size(); ++i) {
    const TZqRTFEnginePaintPages& a = after.Pages[i];
    const TZqRTFEnginePaintPages& b = before.Pages[i];
    if (a.RTFPageNr != b.RTFPageNr || a.Left != b.Left || a.Top != b.Top || a.Right != b.Right ||
        a.Bottom != b.Bottom || a.RTFXOff != b.RTFXOff || a.RTFYOff != b.RTFYOff) {
      return false;
    }
  }
  for (size_t i = 0; i < after.Frames.size(); ++i) {
    const TZqVirtPageRTFDataFrame_Record& a = after.Frames[i];
    const TZqVirtPageRTFDataFrame_Record& b = before.Frames[i];
    if (a.RTFData != b.RTFData || a.Flags != b.Flags || a.x != b.x || a.Y != b.Y || a.w != b.w ||
        a.h != b.h) {
      return false;
    }
  }
  // The paragraph's lines from the one before the cursor's changed; the
  // lines before them kept their text.
  int32_t firstLine = 0;
  if (TZqRTFDataCursor* cursor = HasData() ? RTFData()->Cursor() : nullptr;
      Par != nullptr && cursor != nullptr && cursor->active_paragraph == Par &&
      Par->LineCount() > 0) {
    const int32_t pos = std::clamp(cursor->active_posinpar, 0, std::max(Par->CharCount - 1, 0));
    firstLine = std::max(Par->LineOfPos(pos, false) - 1, 0);
  }
  // An edit can change a line's text and leave its box as it was. Such lines are therefore taken
  // as changed by paragraph and number, without comparing positions.
  auto changed = [&](const TZqDeskLine& line) {
    return Par != nullptr && line.Par == Par && line.LineNr >= firstLine;
  };
  // The first line that changed or moved.
  const size_t common = std::min(before.Lines.size(), after.Lines.size());
  // Stays at common if the shorter layout matches the start of the longer one; the surplus lines
  // then form the changed part.
  size_t first = common;
  for (size_t i = 0; i < common; ++i) {
    if (before.Lines[i] != after.Lines[i] || changed(after.Lines[i]) || changed(before.Lines[i])) {
      first = i;
      break;
    }
  }
  // The lines behind the last one that changed or moved, counted from the
  // end of either layout, stand as they stood: a line gained or lost moves
  // the lines below it on its page, not those of the next page after a
  // page break, nor the text of a table row that kept its height.
  const size_t nb = before.Lines.size();
  const size_t na = after.Lines.size();
  size_t kept = 0;
  while (kept < std::min(nb, na) - first) {
    const TZqDeskLine& b = before.Lines[nb - 1 - kept];
    const TZqDeskLine& a = after.Lines[na - 1 - kept];
    if (a != b || changed(a) || changed(b)) break;
    ++kept;
  }
  if (first == nb - kept && first == na - kept) {
    // Nothing in view moved: the paragraph's lines are elsewhere.
    return true;
  }
  TBitmap* buffer = FDeskBufferInUse;
  RECT stale{};
  if (FLayoutMode == zqThumbNailView) {
    // Pages this small are painted again whole, each one that holds a line
    // that changed or moved, with its frame and shadow.
    const int32_t reach = 4;
    // The page index of a line from either snapshot fits _PaintPages, because the page count and
    // the places of the pages were found equal above.
    auto addPage = [&](const TZqDeskLine& line) {
      const TZqRTFEnginePaintPages& pp = _PaintPages[static_cast<size_t>(line.Page)];
      const RECT r{pp.Left - reach, pp.Top - reach, pp.Right + reach, pp.Bottom + reach};
      // The first page is taken as it is: joined with the empty rectangle at 0, 0 it would stretch
      // to the desk's corner.
      if (stale.bottom <= stale.top) {
        stale = r;
        return;
      }
      stale = RECT{std::min(stale.left, r.left), std::min(stale.top, r.top),
                   std::max(stale.right, r.right), std::max(stale.bottom, r.bottom)};
    };
    for (size_t i = first; i < nb - kept; ++i) addPage(before.Lines[i]);
    for (size_t i = first; i < na - kept; ++i) addPage(after.Lines[i]);
  } else {
    // The band across the buffer from the highest to the lowest line that
    // changed or moved, in either layout (a line of a second column may
    // stand higher), with room for what a line draws beyond its box.
    const int32_t pad = 4;
    // Both loops together visit at least one line, since the case of two empty ranges has returned
    // above, so these starting values do not survive.
    int32_t top = std::numeric_limits<int32_t>::max();
    int32_t low = std::numeric_limits<int32_t>::min();
    // The old places count as well as the new ones, or text would be left standing where a line
    // used to be.
    for (size_t i = first; i < nb - kept; ++i) {
      top = std::min(top, before.Lines[i].Top);
      low = std::max(low, before.Lines[i].Bottom);
    }
    for (size_t i = first; i < na - kept; ++i) {
      top = std::min(top, after.Lines[i].Top);
      low = std::max(low, after.Lines[i].Bottom);
    }
    stale = RECT{dbuffer_xoff, top - pad, dbuffer_xoff + buffer->Width(), low + pad};
  }
  // Cut down to what the buffer holds; anything beyond it is painted when the buffer is next
  // filled.
  stale.left = std::max<int32_t>(stale.left, dbuffer_xoff);
  stale.top = std::max<int32_t>(stale.top, dbuffer_yoff);
  stale.right = std::min<int32_t>(stale.right, dbuffer_xoff + buffer->Width());
  stale.bottom = std::min<int32_t>(stale.bottom, dbuffer_yoff + buffer->Height());
  if (stale.top >= stale.bottom || stale.left >= stale.right) return true;
  // Joined with a part still waiting to be painted, which would otherwise be forgotten.
  if (FStaleDesk.bottom > FStaleDesk.top) {
    stale.left = std::min(stale.left, FStaleDesk.left);
    stale.top = std::min(stale.top, FStaleDesk.top);
    stale.right = std::max(stale.right, FStaleDesk.right);
    stale.bottom = std::max(stale.bottom, FStaleDesk.bottom);
  }
  FStaleDesk = stale;
  _EditBox->InvalidateClientRect(RECT{stale.left - F_LeftOffset, stale.top - F_TopOffset,
                                      stale.right - F_LeftOffset, stale.bottom - F_TopOffset});
  return true;
}

void TZqRTFEnginePaint::PaintDesktopFull(TCanvas* DestCanvas, int32_t ScreenWidth,
                                         int32_t ScreenHeight, const TZqPaintDesktopModes& modes,
                                         TBitmap* buffer, int32_t x0, int32_t y0, int32_t W,
                                         int32_t H, const RECT* band) {
  // Paints the visible pages into the buffer or, without one, straight onto the destination. x0,
  // y0 is the desk point at the canvas's top left corner. With a band, in buffer coordinates, it
  // repaints that part and leaves the buffer's origin and state alone.
  TCanvas* target = buffer != nullptr ? &buffer->Canvas() : DestCanvas;
  const RECT area = buffer != nullptr ? RECT{0, 0, W, H} : RECT{0, 0, ScreenWidth, ScreenHeight};
  if (band == nullptr) {
    // Set before the painting starts, so that an invalidation during it is not overwritten at the
    // end.
    if (buffer != nullptr) _DBufferIsValid = true;
    dbuffer_xoff = x0;
    dbuffer_yoff = y0;
    FStaleDesk = RECT{};
  }
  const bool textLayout = FLayoutMode <= zqlayShowManualPageBreaks;
  const bool pageGap = FLayoutMode == zqlayPageGap || FLayoutMode == zqlayExtendedPageGap;

  // Background.
  if (textLayout && !modes.Contains(zqDontClearBackground)) {
    target->Brush().SetStyle(bsSolid);
    target->Brush().SetColor(FPaperColor);
    target->FillRect(area);
  } else if (modes.Contains(zqDontClearBackground)) {
    target->Brush().SetStyle(bsClear);
  } else if (buffer != nullptr) {
    // Without a buffer nothing is filled here. The desk is then painted around the finished pages
    // further down, which avoids painting the pages' area twice.
    if (FOnPaintDesktopBackground) {
      _DontPaintRecursive = true;
      // Resets the flag when the block is left, also if the event handler throws.
      struct TGuard {
        bool& flag;
        ~TGuard() { flag = false; }
      } guard{_DontPaintRecursive};
      FOnPaintDesktopBackground(this, target, area);
    } else {
      PaintDesktopBackground(target, area);
    }
  }

  // Pages.
  if (band == nullptr) ClearDrawRects(false);
  const TZqPaintModes paintModes = PaintDesktopPrepareExView(modes);
  HDC destDC = DestCanvas->Handle();
  const int savedDest = buffer == nullptr ? SaveDC(destDC) : 0;
  // Cuts the hint's rectangle out of the clip region, so that the pages do not paint over it. The
  // context saved just above takes this back at the end.
  if (buffer == nullptr && modes.Contains(zqDontPaintPageBackground) && _PageHintRect.right > 0) {
    ExcludeRect(DestCanvas, _PageHintRect);
  }
  FDesktopImages.clear();
  FSizerRectsOnPage = -1;
  target->Lock();
  // PaintPageFrame fills the first two of these only while they are negative, so without the reset
  // they would keep the pages of the last paint.
  FViewPage = -1;
  FViewPageLast = -1;
  FViewPageFirst = -1;
  FPopupRect.assign(10, TZqPopupParagraphObjRect{});
  FPopupRectCount = 0;
  const bool framesDrawn = !FViewOptions.Contains(zqDontPaintPageFrame) ||
                           FViewOptionsEx.Contains(zqPaintPageShade);
  const bool infinite = FViewOptions.Contains(zqInfiniteTextArea);
  const int32_t count = PaintPageCount();
  // A band takes the pages whose frames and shadows reach into it.
  const int32_t frameReach = 8;
  const int32_t bandTop = band != nullptr ? band->top : 0;
  const int32_t bandBottom = band != nullptr ? band->bottom : H;
  // rep is the distance by which a repetition of the pages in an infinite area is moved down. A
  // band is widened by frameReach, because a page just outside may still throw its shadow into it.
  auto visible = [&](const TZqRTFEnginePaintPages& p, int32_t rep) {
    if (band != nullptr) {
      return p.Right + frameReach >= x0 + band->left && p.Left - frameReach < x0 + band->right &&
             p.Bottom + rep + frameReach >= y0 + band->top &&
             p.Top + rep - frameReach < y0 + band->bottom;
    }
    return p.Right >= x0 && p.Left < x0 + W && p.Bottom + rep >= y0 && p.Top + rep < y0 + H;
  };
  try {
    // Done for all visible pages before the first is painted, and not for a band, which has to
    // show the layout the buffer already holds.
    for (int32_t m = 0; m < count && band == nullptr; ++m) {
      if (visible(_PaintPages[static_cast<size_t>(m)], 0)) PaintDesktopUpdateDataRows(m);
    }
    _HasSelectionPaint = false;
    const long double Y = FCurrentYPixelsPerInch;
    const long double Z = FDesktopCurrentZoom;
    const long double S = ScreenPixelsPerInch;
    int32_t rep = 0;
    bool again = count > 0;
    while (again) {
      again = false;
      for (int32_t m = 0; m < count; ++m) {
        const TZqRTFEnginePaintPages p = _PaintPages[static_cast<size_t>(m)];
        if (visible(p, rep)) {
          const int32_t left = p.Left - x0;
          const int32_t top = p.Top + rep - y0;
          const int32_t right = p.Right - x0;
          const int32_t bottom = p.Bottom + rep - y0;
          // In the page gap layouts the paper reaches across the window, so the strips to the left
          // and right of the page get its colour too.
          if (pageGap) {
            target->Brush().SetStyle(bsSolid);
            target->Brush().SetColor(FPaperColor);
            target->FillRect(RECT{0, top, left, bottom});
            target->FillRect(RECT{right, top, FWindowWidth + kBufferMargin, bottom});
          }
          // With _NoClipping both stay at -1 and are passed on as they are.
          int32_t clipY = -1;
          int32_t clipH = -1;
          if (!_NoClipping && band != nullptr) {
            // The band with half an inch on either side, so that a line
            // reaching into it from outside is painted too.
            const int32_t yoffRes = TruncTowardsZero(Y * (p.RTFYOff / Z) / S);
            // Both ends are measured from the page's top and held to at least 0; to is never less
            // than from, so the height cannot turn negative.
            const int32_t from = std::max(bandTop - top, 0);
            const int32_t to = std::max(std::min(bottom, bandBottom) - top, from);
            // From screen pixels to the layout's resolution: at 1440 to 96 pixels per inch, zoom 1
            // and no text offset, a band from 96 to 144 is 1440 to 2160 in the layout. clipY is
            // 1440 - 720 = 720 and clipH is 720 + 1440 + 1 = 2161, half an inch more at either
            // end.
            clipY = TruncTowardsZero(Y * (from / Z) / S) - yoffRes -
                    static_cast<int32_t>(FCurrentYPixelsPerInch / 2);
            clipH = RoundNearest(Y * ((to - from) / Z) / S) + FCurrentYPixelsPerInch + 1;
          } else if (!_NoClipping) {
            const int32_t yoffRes = TruncTowardsZero(Y * (p.RTFYOff / Z) / S);
            // A page that starts above the buffer is clipped from the part in view: with top = -96
            // and the same resolutions this is 1440 - 720 = 720. A page starting lower down begins
            // half an inch above its own top.
            clipY = (top < 0 ? TruncTowardsZero(Y * (-top / Z) / S) : 0) - yoffRes -
                    static_cast<int32_t>(FCurrentYPixelsPerInch / 2);
            clipH = RoundNearest(Y * ((std::min(bottom, H) - top) / Z) / S) +
                    FCurrentYPixelsPerInch - yoffRes + 1;
          }
          int32_t pw = right - left;
          // Widths within 10 pixels of the window's inner width snap to it: at offset 0 and a
          // window of 800 a page of 790 is painted 794 wide.
          if (FEditBoxModes.Contains(zqemLimitTextWidth) &&
              std::abs(pw - (x0 + FWindowWidth - 6)) < 10) {
            pw = x0 + FWindowWidth - 6;
          }
          _thisPageMaxHeight = RoundNearest(Y * ((p.Bottom - p.Top) / Z) / S);
          TZqPaintModes pm = paintModes;
          pm.Include(zqpInPaintDesktop);
          pm.Include(zqpShowSymbolsOptional);
          PaintRTFPage(m, left, top, pw, p.Bottom - p.Top, target, pm, ScreenPixelsPerInch,
                       ScreenPixelsPerInch, clipY, clipH, p.Modes, nullptr);
          // In the buffer the frame follows its page at once. Without a buffer it has to wait
          // until the desk has been filled. The hovered page gets its outline even with frames
          // switched off.
          if (buffer != nullptr && !_IgnorePaintPageRect &&
              (framesDrawn || m == FHooverPage)) {
            PaintPageFrame(target, left, top, right, bottom, m);
          }
        }
        if (infinite && m == count - 1) {
          const int32_t lastBottom = p.Bottom + rep;
          // Pages of no height would repeat for ever.
          if (lastBottom <= y0 + H && p.Bottom > 0) {
            // The next round starts two pixels below the last page. With a bottom at 900 and a
            // view that ends at 1500, the pages are repeated from 902; that round ends at 1802 and
            // is the last.
            rep = lastBottom + 2;
            again = true;
          }
        }
      }
    }
  } catch (...) {
    // The lock and the saved context are released before the exception goes on; the caller's
    // finish() does not know of them.
    target->Unlock();
    if (savedDest != 0) RestoreDC(destDC, savedDest);
    throw;
  }
  target->Unlock();

  if (buffer == nullptr) {
    if (!modes.Contains(zqDontClearBackground)) {
      // The desk around the pages first, so that it covers none of their
      // frames.
      const int savedFill = SaveDC(destDC);
      for (int32_t m = 0; m < count; ++m) {
        const TZqRTFEnginePaintPages& p = _PaintPages[static_cast<size_t>(m)];
        if (!visible(p, 0)) continue;
        RECT r{p.Left - x0, p.Top - y0, p.Right - x0, p.Bottom - y0};
        // Such a page has its paper beyond its own rectangle, so the fill is kept off the left
        // margin and everything to the right.
        if (p.Modes.Contains(zqNoXMargins)) {
          r.left -= p.MarginLeft;
          r.right = 65535;
        }
        ExcludeRect(DestCanvas, r);
      }
      DestCanvas->Brush().SetStyle(bsSolid);
      DestCanvas->Brush().SetColor(FLayoutMode > zqlayShowManualPageBreaks ? DeskColor()
                                                                           : FPaperColor);
      if (_PageHintRect.right > 0) ExcludeRect(DestCanvas, _PageHintRect);
      DestCanvas->FillRect(RECT{0, 0, ScreenWidth, ScreenHeight});
      // Opens the pages' area again, as the frames and shading painted next reach into it.
      RestoreDC(destDC, savedFill);
      if (framesDrawn) {
        for (int32_t m = 0; m < count; ++m) {
          const TZqRTFEnginePaintPages& p = _PaintPages[static_cast<size_t>(m)];
          if (!visible(p, 0)) continue;
          PaintPageFrame(DestCanvas, p.Left - x0, p.Top - y0, p.Right - x0, p.Bottom - y0, m);
        }
      }
    }
    // Ends the cut for the hint rectangle made before the pages were painted.
    RestoreDC(destDC, savedDest);
  } else {
    // Last chance to draw into the buffer before it is shown. It is called for a band too, with
    // the clip region still limited to the band.
    if (_AfterPrepareDoubleBuffer) _AfterPrepareDoubleBuffer(this);
    // A band is copied by the caller, with the rest of the window.
    if (band == nullptr) {
      // Both offsets are 0 here, as the buffer's origin was set to x0, y0 at the start of a full
      // paint.
      CopyFromBuffer(DestCanvas, *buffer, x0 - dbuffer_xoff, y0 - dbuffer_yoff, ScreenWidth,
                     ScreenHeight);
    }
  }
}
