// The zoom shortcuts that tool controls send, and the view properties
// they set: zoom, automatic zoom, layout mode, word wrap, columns and the
// page shown first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqRTFDataCollectionBase.h"

// ========================================================= view properties

int32_t TZqCustomRtfEdit::Zooming() const { return FMemo->Zooming(); }

// Stores the zoom and then brings the layout up to date, at once or through a requested update.
// Asking for the zoom already set does nothing, not even the event. FViewToCursorAfterArrange is
// raised before any arranging so that PlaceViewOnArrangedDesk moves to the cursor instead of
// keeping offsets that belong to the old zoom.
void TZqCustomRtfEdit::SetZooming(int32_t Value) {
  if (Value == FMemo->Zooming()) return;
  FMemo->SetZooming(Value);
  FViewToCursorAfterArrange = true;
  // Here all the work is done before the setter returns, and in this order: the text is formatted,
  // the pages are arranged from it, and the view is placed on the finished desk.
  if (_UpdateAfterZoom) {
    ReformatAll(false, true);
    FMemo->ReorderPaintPages();
    PlaceViewOnArrangedDesk();
  } else if (WordWrap() && FMemo->HasData()) {
    // Wrapped text breaks its lines at the window, so a new zoom changes the line breaks and the
    // text has to be formatted again.
    DelayedReformat();
  } else {
    StartUpdate(2, 0);
  }
  StartUpdate(4, 0);
  if (OnChangeViewMode) OnChangeViewMode(this);
}

int32_t TZqCustomRtfEdit::CurrentZooming() const {
  // The engine holds a factor and callers get a rounded percentage: 1.25 becomes 125.
  return static_cast<int32_t>(std::lround(FMemo->CurrentZooming() * 100.0L));
}

TZqAutoZoom TZqCustomRtfEdit::AutoZoom() const { return FMemo->FAutoZoom; }

void TZqCustomRtfEdit::SetAutoZoom(TZqAutoZoom Value) {
  if (Value == FMemo->FAutoZoom) return;
  // Leaving the column-count mode returns to one column, as the count it used would otherwise
  // stay. The test needs the old mode, so it comes before the assignment.
  if (FMemo->FAutoZoom == zqAutoZoomAdjustColumnCount) FMemo->FPageColumns = 1;
  FMemo->FAutoZoom = Value;
  FViewToCursorAfterArrange = true;
  StartUpdate(2, 0);
  StartUpdate(3, 0);
  if (OnChangeViewMode) OnChangeViewMode(this);
}

TZqLayoutMode TZqCustomRtfEdit::LayoutMode() const { return FMemo->FLayoutMode; }

void TZqCustomRtfEdit::SetLayoutMode(TZqLayoutMode Value) {
  if (Value == FMemo->FLayoutMode) return;
  // The comparison relies on the order of the layout enum. The wrap flag is cleared directly and
  // not through SetWordWrap, so OnChangeViewMode runs once for the whole change.
  if (Value > zqlayExtendedPageGap) {
    // Pages of their own size: the text no longer wraps at the window.
    FMemo->FEditBoxModes.Exclude(zqemLimitTextWidth);
    ReformatAll(false, false);
  }
  FMemo->FLayoutMode = Value;
  FViewToCursorAfterArrange = true;
  StartUpdate(2, 0);
  StartUpdate(3, 0);
  if (OnChangeViewMode) OnChangeViewMode(this);
}

bool TZqCustomRtfEdit::WordWrap() const {
  return FMemo->FEditBoxModes.Contains(zqemLimitTextWidth);
}

void TZqCustomRtfEdit::SetWordWrap(bool Value) {
  if (Value == WordWrap()) return;
  if (Value) {
    FMemo->FEditBoxModes.Include(zqemLimitTextWidth);
    ReformatAll(false, false);
    // Wrapping and the layouts beyond zqlayExtendedPageGap exclude each other, and the setting
    // made last wins: wrapping falls back to zqlayNormal here, while SetLayoutMode drops the
    // wrapping. OnChangeViewMode can run twice on this path.
    if (FMemo->FLayoutMode > zqlayExtendedPageGap) SetLayoutMode(zqlayNormal);
  } else {
    FMemo->FEditBoxModes.Exclude(zqemLimitTextWidth);
    ReformatAll(false, false);
  }
  if (OnChangeViewMode) OnChangeViewMode(this);
}

int32_t TZqCustomRtfEdit::Columns() const { return FMemo->FPageColumns; }

// Only the count is stored. No update is started and no event is sent, unlike in the other view
// setters.
void TZqCustomRtfEdit::SetColumns(int32_t Value) { FMemo->FPageColumns = Value; }

int32_t TZqCustomRtfEdit::Pagenumber() const { return FMemo->PageNumber(); }

void TZqCustomRtfEdit::SetPagenumber(int32_t Value) {
  // Negative numbers become 0; an upper limit is not applied here.
  FMemo->SetPageNumber(std::max(Value, 0));
  Invalidate();
  StartUpdate(19, 0);
}

int32_t TZqCustomRtfEdit::PageCount() {
  // In single page mode the attached editor supplies the count. The comparison with this keeps an
  // editor attached to itself from calling itself without end.
  if (FMemo->SinglePageMode() && FAttachedEditBox != nullptr && FAttachedEditBox != this) {
    return FAttachedEditBox->PageCount();
  }
  return FMemo->PaintPageCount();
}

void TZqCustomRtfEdit::PlaceViewOnArrangedDesk() {
  if (!FMemo->HasData()) return;
  if (FViewToCursorAfterArrange) {
    // The request is used up before the move, so the next arrangement keeps its offsets unless a
    // setter raises the flag again.
    FViewToCursorAfterArrange = false;
    // The offsets of the old arrangement point anywhere on the new desk,
    // often beyond its end.
    FMemo->ShowCursorFromDeskStart();
  } else {
    // The arrangement leaves the offsets as they were; the writers bring
    // them back onto a desk that shrank.
    FMemo->ScrollToY(FMemo->TopOffset());
    FMemo->ScrollToX(FMemo->LeftOffset());
  }
}

// ========================================================== zoom shortcuts

void TZqCustomRtfEdit::SetZoom(const UnicodeString& ZoomValue) {
  // Without a percent sign find returns npos and substr keeps the whole text. What follows the
  // sign is ignored, so " 150 % " ends up as 150.
  UnicodeString text = ZoomValue.substr(0, ZoomValue.find(u'%'));
  // Blanks around the number do not count.
  const size_t first = text.find_first_not_of(u" \t");
  if (first == UnicodeString::npos) return;
  const size_t last = text.find_last_not_of(u" \t");
  text = text.substr(first, last - first + 1);
  size_t i = 0;
  bool negative = false;
  if (text[0] == u'+' || text[0] == u'-') {
    negative = text[0] == u'-';
    i = 1;
  }
  // A sign with no digits after it leaves the zoom as it was.
  if (i >= text.size()) return;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    // One character that is not a digit rejects the whole text: "12.5" changes nothing.
    if (c < u'0' || c > u'9') return;
    value = value * 10 + (c - u'0');
    // Checking after each digit keeps the 64-bit value far from overflow, however long the text
    // is.
    if (value > INT32_MAX) return;
  }
  // "+80" sets 80, while "-80" and "0" are read to the end and then dropped.
  if (negative || value <= 0) return;
  SetZooming(static_cast<int32_t>(value));
}

void TZqCustomRtfEdit::SetZoomMode(int32_t ZoomShortcutValue) {
  // A positive code is a zoom percentage. Codes 0 to -4 only store preferences for later calls,
  // and the other codes in the switch change the view at once.
  const int32_t code = ZoomShortcutValue;
  // The settings of the table, applied in the order each row names them.
  auto wrapOff = [this] { SetWordWrap(false); };
  auto columnsOne = [this] { SetColumns(1); };
  auto autoOff = [this] { SetAutoZoom(zqAutoZoomOff); };
  auto zoom100 = [this] { SetZooming(100); };

  if (code > 0) {
    // Dual page and thumbnail views give way to the full layout first, so the test below sees the
    // layout that will really be used.
    if (LayoutMode() == zqDualPageView || LayoutMode() == zqThumbNailView) {
      SetLayoutMode(zqlayFullLayout);
    }
    const TZqLayoutMode layout = LayoutMode();
    // Several columns are used only for small zooms in an unwrapped page layout, and only if that
    // mode is the stored preference: 50 can turn it on, 51 turns it off.
    if (!WordWrap() && code <= 50 &&
        (layout == zqlayShrunkenLayout || layout == zqlayLayout || layout == zqlayFullLayout) &&
        FSetZoomMode_AutoZoom == zqAutoZoomAdjustColumnCount) {
      SetAutoZoom(zqAutoZoomAdjustColumnCount);
    } else {
      SetAutoZoom(zqAutoZoomOff);
    }
    SetZooming(code);
    return;
  }
  switch (code) {
    case 0:
      FSetZoomMode_AutoZoom = zqAutoZoomAdjustColumnCount;
      FSetZoomMode_PageLayout = zqlayFullLayout;
      break;
    case -1:
      FSetZoomMode_AutoZoom = zqAutoZoomAdjustColumnCount;
      break;
    case -2:
      FSetZoomMode_AutoZoom = zqAutoZoomOff;
      break;
    case -3:
      FSetZoomMode_PageLayout = zqlayFullLayout;
      break;
    case -4:
      FSetZoomMode_PageLayout = zqlayShrunkenLayout;
      break;
    case -10:
    case -11:
    case -12:
      // Wrapping is switched off explicitly because SetLayoutMode clears it only for layouts
      // beyond zqlayExtendedPageGap, which leaves out at least the one for -11.
      wrapOff();
      SetLayoutMode(code == -10   ? zqlayShowManualPageBreaks
                    : code == -11 ? zqlayExtendedPageGap
                                  : FSetZoomMode_PageLayout);
      columnsOne();
      autoOff();
      zoom100();
      break;
    case -13:
    case -14:
      wrapOff();
      // A dual page view is kept, so these two codes fit the width or the full page within it.
      if (LayoutMode() != zqDualPageView) SetLayoutMode(FSetZoomMode_PageLayout);
      columnsOne();
      SetAutoZoom(code == -13 ? zqAutoZoomWidth : zqAutoZoomFullPage);
      break;
    case -15:
      wrapOff();
      columnsOne();
      SetLayoutMode(zqDualPageView);
      // A width fit already in force is kept; any other mode becomes the full page fit. Code -16
      // does the reverse.
      if (AutoZoom() != zqAutoZoomWidth) SetAutoZoom(zqAutoZoomFullPage);
      break;
    case -16:
      wrapOff();
      SetLayoutMode(zqDualPageView);
      columnsOne();
      if (AutoZoom() != zqAutoZoomFullPage) SetAutoZoom(zqAutoZoomWidth);
      break;
    case -17:
    case -18:
      SetLayoutMode(code == -17 ? FSetZoomMode_PageLayout : zqlayShowManualPageBreaks);
      columnsOne();
      zoom100();
      autoOff();
      // Wrapping comes last because a page layout set after it would clear it. If the stored
      // layout is such a page layout, this call moves on to zqlayNormal.
      SetWordWrap(true);
      break;
    case -19:
      wrapOff();
      SetLayoutMode(zqThumbNailView);
      columnsOne();
      autoOff();
      break;
    case -20:
      wrapOff();
      columnsOne();
      SetLayoutMode(zqDualPageView);
      // Unlike -16, this code sets the width fit even when the full page fit was active.
      SetAutoZoom(zqAutoZoomWidth);
      break;
    case -21:
    case -22:
    case -23:
    case -24:
      wrapOff();
      // -21 and -22 use the full layout, -23 and -24 the dual page view; within each pair the
      // first fits the width and the second the full page.
      SetLayoutMode(code <= -23 ? zqDualPageView : zqlayFullLayout);
      columnsOne();
      SetAutoZoom(code == -21 || code == -23 ? zqAutoZoomWidth : zqAutoZoomFullPage);
      break;
    case -25:
    case -26: {
      // Stepping leaves the column-count mode on and ends every other automatic zoom.
      if (AutoZoom() != zqAutoZoomAdjustColumnCount) autoOff();
      const int32_t z = Zooming();
      const int32_t step = z > 200 ? 50 : z >= 100 ? 20 : 10;
      int32_t next = z;
      if (code == -25) {
        // The result is a multiple of the step: 100 goes to 120 and 201 to 250. The extra 1
        // carries a value just below a multiple past it, so 99 goes to 110. The top is 1000.
        next = z >= 999 ? 1000 : ((z + step + 1) / step) * step;
      } else {
        // Never below 10: from 11 to 19 the step would reach 0.
        next = z <= 10 ? 10 : std::max(((z - step) / step) * step, 10);
      }
      SetZooming(next);
      break;
    }
    case -27:
      FSetZoomMode_AutoZoom = zqAutoZoomAdjustColumnCount;
      FSetZoomMode_PageLayout = zqlayFullLayout;
      // This stores the same preferences as code 0 but also switches the column-count mode on
      // right away.
      SetAutoZoom(zqAutoZoomAdjustColumnCount);
      break;
    default:
      // -5 to -9 and below -27: nothing.
      break;
  }
}
