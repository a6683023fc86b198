// The scroll bars and the mouse wheel: the bars follow the engine's desk
// and offsets (at most 20000 units each), their messages and the wheel
// move the engine's offsets or, in a preview that pages, the page.
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/graphics/canvas.h"
#include "platform/qt/input.h"
#include "platform/rtl/datetime.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqRTFDataCollectionBase.h"

namespace {

// The factor that keeps a scroll range at or below 20000 units.
float ScrollFactor(int32_t range) {
  // An empty range gets factor 1, which avoids dividing by zero and keeps the stored factor usable
  // as a divisor.
  if (range < 1) return 1.0f;
  // A range of 50000 gives 0.4; one of 10000 would give 2 and is capped at 1, so short ranges are
  // never stretched.
  return std::min(20000.0f / static_cast<float>(range), 1.0f);
}

}  // namespace

// ============================================================= scroll bars

bool TZqCustomRtfEdit::PreviewPagesByScrollBar() {
  // SetScrollBarSize and WMScroll must decide by this same test: when it holds, the bar's position
  // is a page number, otherwise a scaled desk offset. PreviewScrollEvent also relies on it for a
  // non-null FAttachedEditBox.
  return FAttachedEditBox != nullptr && FMemo->SinglePageMode() &&
         (FMemo->FLayoutMode == zqlayLayout || FMemo->FLayoutMode == zqlayFullLayout);
}

void TZqCustomRtfEdit::SetScrollBarSize(bool Horizontal) {
  if (!Visible() || !FMemo || !HandleAllocated() || FNowDestroy) return;
  int32_t range = 0;
  int32_t page = 0;
  int32_t position = 0;
  if (Horizontal) {
    // With a limited text width there is nothing to scroll sideways: range, page and position stay
    // 0.
    if (!FMemo->FEditBoxModes.Contains(zqemLimitTextWidth)) {
      range = FMemo->DeskWidth();
      // These layouts do not count the side offset, held in twips, on either side. An FXOffset of
      // 360 at 96 pixels per inch takes off 2 * 360 * 96 / 1440 = 48 pixels.
      if (FMemo->FLayoutMode <= zqlayPageGap)
        range -= 2 * FMemo->FXOffset * FMemo->ScreenPixelsPerInch / 1440;
      const float factor = ScrollFactor(range);
      if (range >= 1) range = static_cast<int32_t>(std::lround(static_cast<float>(range) * factor));
      // Kept because ProcessScrollEvent divides the thumb position by it. Range, page and position
      // share one factor, so the thumb keeps its proportion.
      FScrollHMulti = factor;
      page = static_cast<int32_t>(static_cast<float>(FMemo->WindowWidth()) * factor);
      position = static_cast<int32_t>(static_cast<float>(FMemo->LeftOffset()) * factor);
    }
  } else {
    if (PreviewPagesByScrollBar()) {
      // The pages counted are those of the attached editor; this editor's own count serves only if
      // the other has no engine.
      const int32_t count = FAttachedEditBox->Memo() != nullptr
                                ? FAttachedEditBox->Memo()->PaintPageCount()
                                : FMemo->PaintPageCount();
      // Page numbers start at 0, so the last position is one less than the count.
      range = count - 1;
      page = FMemo->FPageColumns;
      position = FMemo->PageNumber();
    } else {
      range = FMemo->DeskHeight();
      const float factor = ScrollFactor(range);
      if (range >= 1) range = static_cast<int32_t>(std::lround(static_cast<float>(range) * factor));
      FScrollVMulti = factor;
      page = static_cast<int32_t>(static_cast<float>(FMemo->FWindowHeight) * factor);
      position = static_cast<int32_t>(static_cast<float>(FMemo->TopOffset()) * factor);
    }
    FMemo->_LocatePosition = 65535;
  }
  // When everything fits there is nothing to scroll. A preview of a single page has range 0 and
  // page 1, and both become 0.
  if (range < page) range = page = 0;
  if (page < 0) page = 0;
  // An external scroll bar is told even if the editor's own bar is not shown.
  if (OnUpdateExternScrollbar)
    OnUpdateExternScrollbar(this, Horizontal ? ssHorizontal : ssVertical, range, page, position);
  const bool shown = FScrollBars == ssBoth || (Horizontal && FScrollBars == ssHorizontal) ||
                     (!Horizontal && FScrollBars == ssVertical);
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  if (shown) {
    info.nMin = 0;
    info.nMax = range;
    info.nPage = static_cast<UINT>(page);
    info.nPos = position;
    info.nTrackPos = position;
  }
  SetScrollInfo(this, Horizontal ? SB_HORZ : SB_VERT, &info, true);
  // The bars lie in the window's frame, which an ordinary Invalidate of the client area does not
  // redraw.
  Perform(WM_NCPAINT, 0, 0);
}

void TZqCustomRtfEdit::WMScroll(TMessage& message, bool vertical) {
  DefaultHandler(message);
  TWMScroll scroll = ScrollMessageOf(message);
  if (vertical && PreviewPagesByScrollBar())
    PreviewScrollEvent(scroll);
  else
    ProcessScrollEvent(scroll, vertical);
  // The handlers work on a decoded copy, so their result has to be carried back into the message.
  message.Result = scroll.Result;
}

void TZqCustomRtfEdit::PreviewScrollEvent(TWMScroll& Message) {
  const int32_t count = FAttachedEditBox->Memo() != nullptr
                            ? FAttachedEditBox->Memo()->PaintPageCount()
                            : FMemo->PaintPageCount();
  // Keeps the upper bound at 0 when there are no pages; std::clamp needs a bound that is not below
  // the lower one.
  const int32_t last = std::max(count - 1, 0);
  const int32_t current = FMemo->PageNumber();
  int32_t wanted = current;
  switch (Message.ScrollCode) {
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      wanted = current + 1;
      break;
    case SB_LINEUP:
    case SB_PAGEUP:
      // Paging back mirrors paging on.
      wanted = current - 1;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      FInScrollTrackMode = true;
      // The position is used as it is, because in this mode the bar was set up in pages and
      // without a factor.
      wanted = Message.Pos;
      break;
    case SB_TOP:
      wanted = 0;
      break;
    case SB_BOTTOM:
      // The clamp below turns this into the last page.
      wanted = INT_MAX;
      break;
    case SB_ENDSCROLL:
      FInScrollTrackMode = false;
      return;
    default:
      return;
  }
  wanted = std::clamp(wanted, 0, last);
  // Stepping on from the last page or back from the first ends here, without repaint or notice.
  if (wanted == current) return;
  FMemo->SetPageNumber(wanted);
  FMemo->_DBufferIsValid = false;
  Invalidate();
  StartUpdate(19, 0);
  SetScrollBarSize(false);
}

void TZqCustomRtfEdit::ProcessScrollEvent(TWMScroll& Message, bool vertical) {
  if (!FMemo->HasData() || FNowDestroy) return;
  LockScreen(true, false);
  // Releases the screen lock on each way out, including the early returns and an exception. The
  // painting at the end still runs under the lock.
  struct TUnlock {
    TZqCustomRtfEdit* Editor;
    ~TUnlock() { Editor->UnLockScreen(false); }
  } unlock{this};
  if (vertical) {
    TZqRTFDataCollectionBase* data = FMemo->RTFData();
    // After a quick reformat the full layout is made up first, so the offset read next belongs to
    // the final layout.
    if (data != nullptr && data->LastReformatWasSpeedReformat) ReformatAll(false, false);
    const int32_t top = FMemo->TopOffset();
    switch (Message.ScrollCode) {
      case SB_LINEUP:
        // Targets are not limited here: they may be negative, or INT_MAX for the end, and
        // ScrollToY has to bring them into range.
        FMemo->ScrollToY(top - 18);
        break;
      case SB_LINEDOWN:
        FMemo->ScrollToY(top + 18);
        break;
      case SB_PAGEUP:
        FMemo->ScrollToY(top - ClientHeight());
        break;
      case SB_PAGEDOWN:
        FMemo->ScrollToY(top + ClientHeight());
        break;
      case SB_THUMBPOSITION:
        // Undoes the scaling of SetScrollBarSize: for a desk of 80000 the factor is 0.25, and a
        // thumb at 5000 means offset 20000.
        FMemo->ScrollToY(static_cast<int32_t>(static_cast<float>(Message.Pos) / FScrollVMulti));
        SetScrollBarSize(false);
        break;
      case SB_THUMBTRACK:
        // While the thumb is dragged the bar is not set from here; that happens when the final
        // position arrives. The flag stays on until SB_ENDSCROLL.
        FInScrollTrackMode = true;
        FMemo->ScrollToY(static_cast<int32_t>(static_cast<float>(Message.Pos) / FScrollVMulti));
        break;
      case SB_TOP:
        FMemo->ScrollToY(0);
        break;
      case SB_BOTTOM:
        FMemo->ScrollToY(INT_MAX);
        break;
      case SB_ENDSCROLL:
        FMemo->_PageHintRect = RECT{};
        FInScrollTrackMode = false;
        break;
      default:
        // Leaves without painting, since nothing moved.
        return;
    }
  } else {
    const int32_t left = FMemo->LeftOffset();
    switch (Message.ScrollCode) {
      case SB_LINELEFT:
        FMemo->ScrollToX(left - 72);
        break;
      case SB_LINERIGHT:
        FMemo->ScrollToX(left + 72);
        break;
      case SB_PAGELEFT:
        FMemo->ScrollToX(left - ClientWidth());
        break;
      case SB_PAGERIGHT:
        FMemo->ScrollToX(left + ClientWidth());
        break;
      case SB_THUMBPOSITION:
        FMemo->ScrollToX(static_cast<int32_t>(static_cast<float>(Message.Pos) / FScrollHMulti));
        SetScrollBarSize(true);
        break;
      case SB_THUMBTRACK:
        FMemo->ScrollToX(static_cast<int32_t>(static_cast<float>(Message.Pos) / FScrollHMulti));
        break;
      case SB_LEFT:
        FMemo->ScrollToX(0);
        break;
      case SB_RIGHT:
        FMemo->ScrollToX(INT_MAX);
        break;
      // The end of scrolling also lands here, as the horizontal bar has no track flag to reset.
      default:
        return;
    }
  }
  // These two cases repaint through the normal paint cycle; the others draw the desktop at once,
  // so the text follows the thumb without waiting for a paint message.
  if (Transparent() || FMemo->FLayoutMode == zqThumbNailView) {
    FMemo->_DBufferIsValid = false;
    Invalidate();
  } else {
    TZqPaintDesktopModes modes{zqClearDoubleBuffer};
    FMemo->PaintDesktop(&Canvas(), ClientWidth(), ClientHeight(), modes, nullptr);
    DoPaintEvent();
  }
}

// ============================================================ mouse wheel

bool TZqCustomRtfEdit::DoMouseWheelDown(TShiftState Shift, POINT MousePos) {
  // The inherited handler goes first; if it takes the event, MouseWheelStep neither zooms nor
  // scrolls.
  const bool handled = TCustomControl::DoMouseWheelDown(Shift, MousePos);
  return MouseWheelStep(true, Shift, handled);
}

bool TZqCustomRtfEdit::DoMouseWheelUp(TShiftState Shift, POINT MousePos) {
  const bool handled = TCustomControl::DoMouseWheelUp(Shift, MousePos);
  return MouseWheelStep(false, Shift, handled);
}

bool TZqCustomRtfEdit::MouseWheelStep(bool Down, TShiftState Shift, bool Handled) {
  if (!FMemo->HasData() || FNowDestroy) return Handled;
  const uint32_t now = GetTickCount();
  // Drops steps that come within 10 ms of the last handled one. The unsigned difference survives
  // the wrap of the tick count: 5 less 4294967291 gives 10.
  if (now - FLastMouseWheel < 10 || FMemo->_FMouseDown) return Handled;
  LockScreen(true, false);
  try {
    // Of Shift, Alt and Ctrl only Ctrl may be down; other members of the set, such as mouse
    // buttons, do not matter.
    if (!Handled && FMemo->FEditOptionsEx.Contains(zqZoomWithMouseWheel) &&
        Shift * TShiftState{ssShift, ssAlt, ssCtrl} == TShiftState{ssCtrl}) {
      if (FMemo->FAutoZoom == zqAutoZoomWidth || FMemo->FAutoZoom == zqAutoZoomFullPage)
        SetAutoZoom(zqAutoZoomOff);
      const int32_t zoom = Zooming();
      // From 100 on the step is a twentieth, so 200 moves by 10; below that it is a fixed 2.
      const int32_t step = zoom > 99 ? zoom / 20 : 2;
      SetZooming(Down ? zoom - step : zoom + step);
      ShowCursor();
      Handled = true;
    } else if (!Handled && !FMemo->FEditOptions.Contains(zqNoVertScrolling)) {
      TZqRTFDataCollectionBase* data = FMemo->RTFData();
      if (data != nullptr && data->LastReformatWasSpeedReformat) ReformatAll(false, false);
      const long double zoom = FMemo->CurrentZooming() > 0 ? FMemo->CurrentZooming() : 1.0L;
      const int32_t base = Shift.Contains(ssShift) ? 144 : 72;
      // Dividing by the zoom keeps the movement on screen even: at zoom 2 the plain step of 72
      // becomes 36, and with Shift 144 becomes 72.
      const auto step = static_cast<int32_t>(std::lround(static_cast<long double>(base) / zoom));
      const int32_t before = FMemo->TopOffset();
      FMemo->ScrollToY(Down ? before + step : before - step);
      // An unchanged offset means the text is already at its end in that direction; the step is
      // then passed on as a broadcast and still counts as handled.
      if (FMemo->TopOffset() != before) {
        Invalidate();
      } else {
        int32_t code = Down ? 1035 : 1036;
        HandleEngineBroadcast(FMemo.get(), code, nullptr);
      }
      Handled = true;
    }
  } catch (...) {
    UnLockScreen(false);
    throw;
  }
  UnLockScreen(false);
  // Done after the unlock and also when nothing was handled, so the bar matches the current
  // offset.
  SetScrollBarSize(false);
  // Only a handled step starts the 10 ms pause.
  if (Handled) FLastMouseWheel = now;
  return Handled;
}
