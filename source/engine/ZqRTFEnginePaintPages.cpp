// The paint pages of the edit layer on the desk: their arrangement in every
// layout and zoom mode, the accessors that painting, hit tests and scrolling
// read, and their release.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqVirtPage.h"

namespace {

// Both limits are long double so that clamping happens before the cast: converting an out-of-range
// floating value to int32_t is undefined behaviour.
constexpr long double kPaintPagesIntMax = std::numeric_limits<int32_t>::max();
constexpr long double kPaintPagesIntMin = std::numeric_limits<int32_t>::min();

// Rounded half to even (the default rounding mode), held within 32 bits.
int32_t PaintPagesNearest(long double x) {
  // NaN would pass through std::clamp unchanged and reach the cast, so it becomes 0 here.
  if (std::isnan(x)) return 0;
  x = std::nearbyint(x);
  return static_cast<int32_t>(std::clamp(x, kPaintPagesIntMin, kPaintPagesIntMax));
}

int32_t PaintPagesTrunc(long double x) {
  if (std::isnan(x)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(x), kPaintPagesIntMin, kPaintPagesIntMax));
}

// a / b, 0 for a divisor of 0 (the caller's fallback then applies).
long double PaintPagesRatio(long double a, long double b) { return b == 0 ? 0.0L : a / b; }

// With a screen resolution of 96, 720 twips give 720 * 96 / 1440 = 48 pixels.
int32_t ScreenPx(int32_t twips) { return MulDiv(twips, ZqScreenResolution, 1440); }

}  // namespace

// ============================================================ arrangement

int32_t TZqRTFEngineEdit::ReorderPaintPages() {
  // The zoom handler and the broadcasts below may call back into this method. Such a call changes
  // nothing and gets the height as it stands, which is still 0 while FOnChangeZooming runs.
  if (FInReorderPaintPages || FDisplayedText == nullptr) return FDeskHeight;
  FInReorderPaintPages = true;
  // The destructor clears the flag on each way out, also when a handler throws; a flag left set
  // would turn later calls into plain reads of FDeskHeight.
  struct TGuard {
    bool& flag;
    ~TGuard() { flag = false; }
  } guard{FInReorderPaintPages};

  // The placing pass only lets both sizes grow, so a desk that shrinks needs them to start at
  // zero.
  FDeskWidth = 0;
  FDeskHeight = 0;
  const TZqLayoutMode layout = FLayoutMode;
  const bool normalMode = layout == zqlayNormal || layout == zqWordWrapView;
  const bool pageGapMode = layout == zqlayPageGap || layout == zqlayExtendedPageGap;
  const TZqPagePropertyKind kind = FDisplayedText->Kind();
  const bool isBody = kind == zqIsBody;
  const bool isAnyBody = isBody || kind == zqIsLoadedBody;

  int32_t xoff = ScreenPx(FXOffset);
  int32_t yoff = ScreenPx(FYOffset);
  int32_t ygap = pageGapMode ? ScreenPx(FYPageGapBetween) : ScreenPx(FYBetween);
  const int32_t xgap = ScreenPx(FXBetween);
  const int32_t thumbW = ScreenPx(FThumbWidth);
  const int32_t thumbH = ScreenPx(FThumbHeight);

  if (normalMode) {
    yoff = ScreenPx(_NormalYOffset);
  } else if (FViewOptions.Contains(zqShowPageNRinGap) ||
             (FViewOptionsEx.Contains(zqAutoThumbnailMode) && layout == zqThumbNailView)) {
    // Room for the page numbers in the gap. A gap of 22 to 31 pixels also
    // becomes 22, as the page painter has always placed its numbers.
    if (pageGapMode) {
      if (ygap < 19) ygap = 19;
    } else if (ygap < 32) {
      ygap = 22;
    }
  }

  // Measuring pass.
  int32_t maxW = 0;
  int32_t maxH = 0;
  for (TZqRTFEnginePaintPages& page : _PaintPages) {
    // Modes are rebuilt from nothing, since the placing pass reads them and must not see those of
    // an earlier layout.
    page.Modes = TZqRTFEnginePaintPagesModes();
    int32_t w = 0;
    int32_t h = 0;
    switch (layout) {
      case zqlayNormal:
      case zqWordWrapView:
      case zqlayShowManualPageBreaks:
        w = page.Width - page.MarginLeft - page.MarginRight;
        if (!isBody) {
          h = page.RTFTextHeight;
        } else {
          // For the body the text height includes the top margin, so a height of 700 with a margin
          // of 100 measures 600. A negative height falls back to the page height without both
          // margins.
          h = page.RTFTextHeight < 0 ? page.Height - page.MarginTop - page.MarginBottom
                                     : page.RTFTextHeight - page.MarginTop;
          page.Modes.Include(zqNoXMargins);
          page.Modes.Include(zqNoYMargins);
        }
        page.Modes.Include(zqUseTextHeight);
        break;
      case zqlayPageGap:
      case zqlayExtendedPageGap:
        if (layout == zqlayPageGap) {
          w = page.Width - page.MarginLeft - page.MarginRight;
          page.Modes.Include(zqNoXMargins);
        } else {
          w = page.Width;
        }
        if (isBody) page.Modes.Include(zqNoYMargins);
        page.Modes.Include(zqUseTextHeight);
        break;
      case zqlayShrunkenLayout:
        w = page.Width;
        h = page.Height - page.MarginTop - page.MarginBottom;
        page.Modes.Include(zqNoYMargins);
        break;
      default:
        w = page.Width;
        h = page.Height;
        break;
    }
    maxW = std::max(maxW, w);
    maxH = std::max(maxH, h);
  }

  const int32_t winW = FWindowWidth == 0 ? maxW : FWindowWidth;
  const int32_t winH = FWindowHeight == 0 ? maxH : FWindowHeight;
  // FPageRows serves as a divisor and FPageColumns as the row length below, so neither may stay
  // under 1.
  if (FPageColumns < 1) FPageColumns = 1;
  if (FPageRows < 1) FPageRows = 1;

  // Column presets.
  if (FAutoZoom == zqAutoZoomAsManyAsPossibleInRow) {
    FPageColumns = 1;
    FPageRows = 1;
  } else if (FAutoZoom == zqAutoZoomAdjustColumnCount) {
    int32_t columns = 1;
    if ((layout == zqlayShrunkenLayout || layout == zqlayLayout || layout == zqlayFullLayout) &&
        maxW >= 1) {
      // Widest page 800, zoom 50 and gap 10 give a slot of 410; a window of 1000 with offset 20
      // then holds 980 / 410 = 2 columns. A slot below 1 cannot serve as a divisor and yields one
      // column.
      const int32_t slot = MulDiv(maxW, FZooming, 100) + xgap;
      columns = slot >= 1 ? (winW - xoff) / slot : 1;
    }
    FPageColumns = std::max(columns, 1);
  }

  // Zoom, pages per row and the shifted first row.
  long double z = 1.0L;
  int32_t n = 1;
  bool shiftFirst = false;
  const long double W = winW;
  const long double H = winH;
  if (layout == zqDualPageView) {
    n = 2;
    shiftFirst = !FDualPageViewAlternate;
    if (maxW != 0 && maxH != 0) {
      // Two pages, the gap and an offset on either side fill the window: width 1000, offset 20,
      // gap 10 and page width 600 give 950 / 1200, about 0.79.
      z = (W - 2.0L * xoff - xgap) / (2.0L * maxW);
      if (FAutoZoom == zqAutoZoomFullPage) z = std::min(z, (H - 2.0L * yoff) / maxH);
    }
  } else if (layout == zqThumbNailView) {
    // Counts the thumbnail boxes that fit beside each other: window 500, offset 20, box 100 and
    // gap 20 give 480 / 120 = 4. Pages 800 wide then get zoom 100 / 800 = 0.125.
    const long double z0 = PaintPagesRatio(W - xoff, static_cast<long double>(thumbW) + xgap);
    if (z0 >= 1.0L) {
      n = PaintPagesTrunc(z0);
      z = maxW <= 0 ? 100.0L : static_cast<long double>(thumbW) / maxW;
    } else {
      n = 1;
      z = std::min(PaintPagesRatio(W - xoff, static_cast<long double>(maxW) + xgap),
                   PaintPagesRatio(H - yoff, static_cast<long double>(maxH) + ygap));
    }
  } else if (layout == zqlayFullLayout && FAutoZoom == zqAutoZoomFullPage) {
    n = FPageColumns;
    if (maxW != 0) {
      z = std::min((W - 2.0L * xoff) / maxW,
                   PaintPagesRatio(H - 2.0L * yoff, static_cast<long double>(FPageRows) * maxH));
    }
  } else {
    n = layout == zqlayFullLayout ? FPageColumns : 1;
    if (maxW != 0) {
      if (FAutoZoom == zqAutoZoomWidth || FAutoZoom == zqAutoZoomFullPage) {
        // Window 1060, offset 20, page 980 and gap 20 in one column give 1000 / 1000, a zoom of 1.
        // Full page zoom starts from this value and may only lower it.
        z = PaintPagesRatio(W - 3.0L * xoff, (static_cast<long double>(maxW) + xgap) * n);
        if (FAutoZoom == zqAutoZoomFullPage) {
          z = std::min(z, PaintPagesRatio(H - yoff, (static_cast<long double>(maxH) + ygap) * n));
        }
      } else {
        z = FZooming < 1 ? 1.0L : FZooming / 100.0L;
      }
    }
  }
  // Written as a negation so that NaN is caught along with zero and the negative results of a
  // window narrower than its offsets.
  if (!(z > 0.0L)) z = 0.001L;
  if (n < 1) n = 1;

  // Differences up to 0.001 are not reported. The new zoom is stored before the call so that the
  // handler reads it, and stored again below for the cases where no handler ran.
  if (std::fabs(FDesktopCurrentZoom - z) > 0.001L && FOnChangeZooming) {
    FDesktopCurrentZoom = z;
    FOnChangeZooming(this);
  }
  FDesktopCurrentZoom = z;

  // Centring.
  const bool centre = FViewOptions.Contains(zqCenterPaintPages);
  // Window 1000, zoom 0.5, gap 20 and one page of 800 give an xoff of (1000 - 400) / 2 = 300. This
  // has to follow the zoom, whose formulas use the configured offset.
  if (maxW > 0 && centre && W > z * n * (static_cast<long double>(maxW) + xgap)) {
    xoff = PaintPagesNearest((W - z * (static_cast<long double>(n) * maxW + (n - 1.0L) * xgap)) /
                             2.0L);
  }

  // Placing pass.
  const bool asManyAsPossible = FAutoZoom == zqAutoZoomAsManyAsPossibleInRow;
  // Slots are as wide as the widest page, so columns line up even when page widths differ.
  const int32_t slotAdvance = PaintPagesNearest(z * maxW) + xgap;
  int32_t x = xoff;
  int32_t y = yoff;
  int32_t k = 0;
  int32_t rowH = 0;
  int32_t lineH = 0;
  if (shiftFirst) {
    // Starting at 1 lets the first page fill the right-hand slot and end its row, so the second
    // and third pages share the next one.
    k = 1;
    x += slotAdvance;
  }
  for (TZqRTFEnginePaintPages& page : _PaintPages) {
    page.LastPrintedYPos =
        PaintPagesNearest(z * (static_cast<long double>(page.RTFTextHeight) - page.MarginTop));
    int32_t w = page.Width;
    page.RTFXOff = 0;
    if (page.Modes.Contains(zqNoXMargins)) {
      page.RTFXOff = -PaintPagesNearest(z * page.MarginLeft);
      w = page.Width - page.MarginLeft;
    }
    int32_t h = page.Height;
    // Text height has to be tested first, because a body page in a normal layout carries both
    // modes and would otherwise get the height of the whole text area.
    if (page.Modes.Contains(zqUseTextHeight)) {
      h = isBody ? page.RTFTextHeight - page.MarginTop : page.RTFTextHeight;
    } else if (page.Modes.Contains(zqNoYMargins)) {
      h = page.Height - page.MarginTop - page.MarginBottom;
    }
    page.RTFYOff =
        isAnyBody && page.Modes.Contains(zqNoYMargins) ? -PaintPagesNearest(z * page.MarginTop) : 0;
    int32_t pw = PaintPagesTrunc(z * w);
    int32_t ph = PaintPagesTrunc(z * h);
    if (layout == zqThumbNailView) {
      // A thumbnail never leaves its box.
      pw = std::min(pw, thumbW);
      ph = std::min(ph, thumbH);
    }
    if (asManyAsPossible) {
      // A page at x 820 that is 200 wide crosses a window of 1000 and moves to a new line, below
      // the tallest page of the line before.
      if (x + pw > winW) {
        // Also the first page of a line: a page wider than the window
        // gets a line of its own.
        k = 1;
        x = xoff;
        y = y + ygap + lineH;
        lineH = 0;
      }
      lineH = std::max(lineH, ph);
    }
    page.Left = x;
    page.Right = x + pw;
    page.Top = y;
    page.Bottom = y + ph;
    if (page.Right > FDeskWidth) FDeskWidth = centre ? page.Right : page.Right + xoff;
    if (page.Bottom > FDeskHeight) FDeskHeight = page.Bottom + yoff;
    switch (layout) {
      case zqlayNormal:
      case zqWordWrapView:
        y += ph;
        FDeskHeight += 20;
        break;
      case zqlayShowManualPageBreaks:
        y += ph + 1;
        FDeskHeight += 20;
        break;
      case zqlayPageGap:
      case zqlayExtendedPageGap:
        y += ph + ygap;
        break;
      default:
        rowH = std::max(rowH, ph);
        ++k;
        // Both modes advance by the page's own width. Only the first breaks lines, so horizontal
        // tiles stay in one row whose y does not change.
        if (asManyAsPossible || FAutoZoom == zqAutoZoomHorizontalTiles) {
          x += pw + xgap;
        } else if (k < n) {
          x += slotAdvance;
        } else {
          x = xoff;
          // The tallest page of the row sets the step: heights 300 and 250 with a gap of 20 move y
          // by 320.
          y += rowH + ygap;
          rowH = 0;
          k = 0;
        }
        break;
    }
  }

  FDeskHeight += ygap;
  // The double buffer shows the desk as it was: it stays valid only when
  // every page stands where it stood, shows the same page and nothing
  // else on the desk changed. Pages with an extern page or a watermark
  // are painted by the application and always count as moved.
  bool moved = FPlacedText != FDisplayedText || FPlacedDeskWidth != FDeskWidth ||
               FPlacedDeskHeight != FDeskHeight || FPlacedZoom != FDesktopCurrentZoom ||
               FPlacedPages.size() != _PaintPages.size();
  FPlacedPages.resize(_PaintPages.size());
  for (size_t i = 0; i < _PaintPages.size(); ++i) {
    const TZqRTFEnginePaintPages& page = _PaintPages[i];
    const TZqPagePlace place{page.Left,    page.Top,       page.Right,
                             page.Bottom,  page.RTFXOff,   page.RTFYOff,
                             page.RTFPageNr, page.Modes,   page.Color};
    if (!(FPlacedPages[i] == place) || page.ExternPageRef != nullptr ||
        page.WatermarkRef != nullptr) {
      moved = true;
    }
    // Stored even when the page moved, so the next call compares with this arrangement.
    FPlacedPages[i] = place;
  }
  FPlacedText = FDisplayedText;
  FPlacedDeskWidth = FDeskWidth;
  FPlacedDeskHeight = FDeskHeight;
  FPlacedZoom = FDesktopCurrentZoom;
  // This method only clears the flag; an unchanged arrangement leaves it as it was.
  if (moved) _DBufferIsValid = false;
  // Sent once positions and sizes are final, while the re-entry flag is still set: a listener that
  // asks for a reorder just gets FDeskHeight.
  BroadcastEvent(zqnPaintPagesReordered, nullptr);
  TZqRTFDataCollectionBase* data = HasData() ? RTFData() : nullptr;
  if (data == nullptr || !data->_LockFocusValues) BroadcastEvent(zqnScrolledOrReordered, nullptr);
  return FDeskHeight;
}

void TZqRTFEngineEdit::BroadcastEvent(int32_t Code, TObject* Param) {
  if (_OnBroadcastMsg) _OnBroadcastMsg(this, Code, Param);
}

void TZqRTFEngineEdit::SetSinglePageMode(bool value) {
  if (value == FSinglePageMode) return;
  FSinglePageMode = value;
  Repaint();
}

// ============================================================== accessors

bool TZqRTFEngineEdit::GetPaintPage(int32_t index, TZqRTFEnginePaintPages& PaintPageRec,
                                    TZqVirtPage*& rtfpage) {
  // Cleared first so that a false result always comes with a null page. PaintPageRec can still be
  // filled then, when its page number lies outside the displayed page list.
  rtfpage = nullptr;
  if (index < 0 || index >= PaintPageCount()) return false;
  PaintPageRec = _PaintPages[static_cast<size_t>(index)];
  const int32_t number = PaintPageRec.RTFPageNr;
  if (FDisplayedText == nullptr || number < 1 || number > FDisplayedText->PageList().Count()) {
    return false;
  }
  rtfpage = FDisplayedText->PageList().Get(number - 1);
  return rtfpage != nullptr;
}

int32_t TZqRTFEngineEdit::GetPaintPageLeft(int32_t index) const {
  if (index < 0 || index >= PaintPageCount()) return 0;
  return _PaintPages[static_cast<size_t>(index)].Left;
}

int32_t TZqRTFEngineEdit::GetPaintPageTop(int32_t index) const {
  if (index < 0 || _PaintPages.empty()) return 0;
  // An index past the end reads the last page, where GetPaintPageLeft returns 0: with five pages,
  // index 12 becomes 4.
  index = std::min(index, PaintPageCount() - 1);
  return _PaintPages[static_cast<size_t>(index)].Top;
}

int32_t TZqRTFEngineEdit::GetPaintPageWidth(int32_t index) const {
  if (index < 0 || index >= PaintPageCount()) return 0;
  const TZqRTFEnginePaintPages& page = _PaintPages[static_cast<size_t>(index)];
  return page.Right - page.Left;
}

int32_t TZqRTFEngineEdit::GetPaintPageHeight(int32_t index) const {
  if (index < 0 || index >= PaintPageCount()) return 0;
  const TZqRTFEnginePaintPages& page = _PaintPages[static_cast<size_t>(index)];
  return page.Bottom - page.Top;
}

void TZqRTFEngineEdit::GetPaintPageWH(int32_t pageno, int32_t& width_tw, int32_t& height_tw) const {
  width_tw = 0;
  height_tw = 0;
  if (pageno < 0 || pageno >= PaintPageCount()) return;
  width_tw = _PaintPages[static_cast<size_t>(pageno)].WidthTw;
  height_tw = _PaintPages[static_cast<size_t>(pageno)].HeightTw;
}

TZqVirtPage* TZqRTFEngineEdit::GetPaintPageRTFPage(int32_t index) {
  if (index < 0 || _PaintPages.empty()) return nullptr;
  index = std::min(index, PaintPageCount() - 1);
  const int32_t number = _PaintPages[static_cast<size_t>(index)].RTFPageNr;
  if (number < 1 || !HasData()) return nullptr;
  // Looks in the body, whereas GetPaintPage looks in FDisplayedText; the two can differ for the
  // same index when something other than the body is displayed.
  TZqRTFDataBlock* body = RTFData()->Body();
  return body != nullptr ? body->PageList().Get(number - 1) : nullptr;
}

TParagraph* TZqRTFEngineEdit::GetPaintPageStartPar(int32_t index) {
  TZqVirtPage* page = GetPaintPageRTFPage(index);
  return page != nullptr ? page->FindFirstTextParStart(false) : nullptr;
}

int32_t TZqRTFEngineEdit::GetPaintPageTextHeight(int32_t index) const {
  if (index < 0 || index >= PaintPageCount()) return 0;
  // Already scaled by the zoom of the last arrangement, while the two margin accessors below
  // return unscaled values.
  return _PaintPages[static_cast<size_t>(index)].LastPrintedYPos;
}

int32_t TZqRTFEngineEdit::GetPaintPageTopMargin(int32_t index) const {
  if (index < 0 || index >= PaintPageCount()) return 0;
  return _PaintPages[static_cast<size_t>(index)].MarginTop;
}

int32_t TZqRTFEngineEdit::GetPaintPageBottomMargin(int32_t index) const {
  if (index < 0 || index >= PaintPageCount()) return 0;
  return _PaintPages[static_cast<size_t>(index)].MarginBottom;
}

// ================================================================ release

void TZqRTFEngineEdit::ClearPaintPages() {
  // The buffer's pictures are known only to the paint that drew them.
  if (!FDesktopImages.empty()) _DBufferIsValid = false;
  FDesktopImages.clear();
  TObject* sender = dynamic_cast<TObject*>(OwnerControl());
  if (sender == nullptr) sender = Owner();
  for (TZqRTFEnginePaintPages& page : _PaintPages) {
    if (page.ExternPageRef == nullptr && page.WatermarkRef == nullptr) continue;
    if (FBeforeDestroyPaintPage) {
      FBeforeDestroyPaintPage(sender, this, page.ExternPageRef, page.WatermarkRef);
    }
    // The DontFree flags mark objects that belong to someone else; the others are owned by the
    // paint page and end here, after the handler has seen them alive.
    if (!page.DontFreeExternPageRef) delete page.ExternPageRef;
    if (!page.DontFreeWatermarkRef) delete page.WatermarkRef;
    page.ExternPageRef = nullptr;
    page.WatermarkRef = nullptr;
  }
  _PaintPages.clear();
}
