// The editor's view besides painting: the screen lock that keeps the view
// still during bulk changes, touch gestures, and the mouse coming over the
// editor and leaving it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/qt/screen.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/paint/ZqDynamicObject.h"

// Carries the editor's view state through bulk changes, mouse visits and touch input. LockScreen
// and UnLockScreen form nested pairs: the outermost lock takes a snapshot of scroll, zoom and, on
// request, the cursor, and the matching last unlock puts it back. The format brush is one object
// shared by the whole process, and MouseEnter reads its mode to decide whether the cursor is
// swapped until MouseLeave. Gestures arrive as a begin, a run of moves and an end, so DoGesture
// keeps the previous distance or point in fields and works out each move from them.
TZqFormatBrushState& ZqFormatBrush() {
  static TZqFormatBrushState state;
  return state;
}

// ============================================================= screen lock

void TZqCustomRtfEdit::LockScreen(bool AllowPaint, bool RememberCursor) {
  // Only the outermost lock takes the snapshot. A nested lock must not overwrite it, or the last
  // unlock would return to a state from the middle of the bulk change.
  if (FLockScreen <= 0) {
    FLockScreen = 0;
    const int32_t scroll = FMemo->ScrollPosition();
    // A negative position is kept as -1, which UnLockScreen takes as nothing to return to.
    FLockScreenScrollPosition = scroll >= 0 ? scroll : -1;
    FLockScreenTopOffset = FMemo->TopOffset();
    FLockScreenLeftOffset = FMemo->LeftOffset();
    FLockScreenZooming = FMemo->CurrentZooming();
    // The reset matters when RememberCursor is false: a position left from an earlier lock would
    // otherwise be restored by this one.
    FLockCPPosition = -1;
    FLockSelStart = 0;
    FLockSelLength = 0;
    TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    if (RememberCursor && cursor != nullptr) {
      FLockCPPosition = cursor->position();
      int32_t start = 0;
      int32_t length = 0;
      if (cursor->GetSelPosLen(start, length)) {
        FLockSelStart = start;
        FLockSelLength = length;
      }
    }
  }
  ++FLockScreen;
  // An inner lock can stop painting even if the outer one allowed it. The state then lasts until
  // the depth is back at 0, because inner unlocks return before they reach the Exclude.
  if (!AllowPaint) FMemo->FPaintState.Include(zqLockPaint);
}

void TZqCustomRtfEdit::UnLockScreen(bool RestoreScrollPosition) {
  // An unlock without a lock leaves the depth at 0: the next lock is an
  // outermost one again.
  if (FLockScreen <= 0) {
    FLockScreen = 0;
    return;
  }
  // After two locks the depth is 2: the first unlock brings it to 1 and returns here, the second
  // brings it to 0 and restores.
  if (--FLockScreen > 0) return;
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  // The old selection is dropped before the cursor moves, and the remembered one is set last. The
  // positions are plain numbers from lock time, so they do not follow text inserted or removed in
  // between.
  if (FLockCPPosition >= 0 && cursor != nullptr) {
    cursor->SetSelectText(false);
    cursor->SetPosition(FLockCPPosition);
    if (FLockSelLength > 0) cursor->SetSelPosLen(FLockSelStart, FLockSelLength);
  }
  if (RestoreScrollPosition) {
    // CurrentZooming is a factor, so it is compared with a tolerance. A top offset only fits the
    // zoom it was read at; after a change of zoom the scroll position is used instead.
    if (std::fabs(static_cast<double>(FMemo->CurrentZooming() - FLockScreenZooming)) < 0.001) {
      FMemo->ScrollToY(FLockScreenTopOffset);
    } else if (FLockScreenScrollPosition >= 0) {
      // The same place of the document at the other zoom.
      FMemo->SetScrollPosition(FLockScreenScrollPosition);
    }
    FMemo->ScrollToX(FLockScreenLeftOffset);
  }
  FMemo->FPaintState.Exclude(zqLockPaint);
  // Controls placed on the editor keep their place on the page.
  const int32_t dx = FLockScreenLeftOffset - FMemo->LeftOffset();
  // The shift is the saved offset minus the current one. With 100 saved and 300 now, dy is -200
  // and the controls move up by 200.
  const int32_t dy = FLockScreenTopOffset - FMemo->TopOffset();
  if (dx != 0 || dy != 0) {
    for (int i = 0; i < ControlCount(); ++i) {
      TWinControl* child = Controls(i);
      child->SetBounds(child->Left() + dx, child->Top() + dy, child->Width(), child->Height());
    }
  }
}

// ============================================================ mouse enter

void TZqCustomRtfEdit::MouseEnter() {
  TCustomControl::MouseEnter();
  if (OnMouseEnter) OnMouseEnter(this);
  if (ZqFormatBrush().Mode.Empty()) return;
  // A second enter without a leave finds the brush cursor already set. Saving that one would lose
  // the cursor MouseLeave has to bring back.
  if (Cursor() != crZqBrush) FOrgCursor = Cursor();
  SetCursor(crZqBrush);
  FNeedToResetCursor = true;
}

void TZqCustomRtfEdit::MouseLeave() {
  TCustomControl::MouseLeave();
  // The flag is tested, not the brush mode, because the brush may have been switched off while the
  // mouse was over the editor.
  if (FNeedToResetCursor) {
    FNeedToResetCursor = false;
    SetCursor(FOrgCursor);
    Screen().SetCursor(crDefault);
  }
  if (OnMouseLeave) OnMouseLeave(this);
}

// ================================================================ gestures

void TZqCustomRtfEdit::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  const POINT at = EventInfo.Location;
  switch (EventInfo.GestureID) {
    case igiZoom: {
      Handled = true;
      // The begin event only records where the fingers start; zooming starts with the next event.
      if (EventInfo.Flags.Contains(gfBegin)) {
        FLastDistance = EventInfo.Distance;
        FLastPanPoint = at;
        return;
      }
      if (EventInfo.Flags.Contains(gfEnd)) return;
      const int32_t d = EventInfo.Distance - FLastDistance;
      const long double before = FMemo->CurrentZooming();
      if (d > 1 || d < 1) {
        // Half the change in distance is added to the zoom percentage: 30 more adds 15. When the
        // fingers close, the result stops at 10, so 20 with a change of -30 gives 10 and not 5.
        const auto z = Zooming() + static_cast<int32_t>(std::nearbyint(d / 2.0));
        SetZooming(d > 1 ? z : std::max(z, 10));
      }
      FLastDistance = EventInfo.Distance;
      // The pages are arranged for the new zoom before the offsets are scaled, since the scrolling
      // below works on the new desk.
      FMemo->ReorderPaintPages();
      const long double after = FMemo->CurrentZooming();
      // Both offsets grow with the zoom: from factor 1.0 to 1.25 a top offset of 400 becomes 500.
      // The test also keeps the division away from zero.
      if (before > 0.0L && after > 0.0L) {
        const long double scale = after / before;
        FMemo->ScrollToX(static_cast<int32_t>(std::lround(FMemo->LeftOffset() * scale)));
        FMemo->ScrollToY(static_cast<int32_t>(std::lround(FMemo->TopOffset() * scale)));
      }
      // The fingers keep the part of the desk they hold in view.
      FViewToCursorAfterArrange = false;
      return;
    }
    case igiPan: {
      Handled = true;
      if (EventInfo.Flags.Contains(gfBegin)) {
        FLastPanPoint = at;
        // A finger on a caret or selection handle takes the handle (with
        // the tolerance of a finger) instead of moving the view.
        const int32_t page = CalcMousePageAtXY(at.x, at.y, false);
        TZqDynamicObject* handle = nullptr;
        if (page >= 0 && UpdateDynamicObjectHover(page, at.x, at.y, true, handle)) {
          // The pressed handle stays set until the end event, and while it is set the moves below
          // do not scroll.
          FMemo->_HoverDynamicObjectPressed = handle;
          FMemo->_HoverDynamicObjectPressed_X = FMouseX;
          FMemo->_HoverDynamicObjectPressed_Y = FMouseY;
          FMemo->_HoverDynamicObjectPressed_Page = FMousePage;
          Repaint();
        }
        return;
      }
      // Both pointers are cleared here because the begin event does not reset them: a handle left
      // pressed would keep the next pan from scrolling.
      if (EventInfo.Flags.Contains(gfEnd)) {
        if (FMemo->_HoverDynamicObject != nullptr || FMemo->_HoverDynamicObjectPressed != nullptr) {
          FMemo->_HoverDynamicObjectPressed = nullptr;
          FMemo->_HoverDynamicObject = nullptr;
          Repaint();
        }
        return;
      }
      if (FMemo->_HoverDynamicObjectPressed != nullptr) return;
      // Both distances are taken before either branch moves FLastPanPoint, so a diagonal move
      // scrolls on both axes.
      const int32_t dy = at.y - FLastPanPoint.y;
      const int32_t dx = at.x - FLastPanPoint.x;
      const TZqEditOptions options = EditOptions();
      // Moves under 2 pixels leave FLastPanPoint alone, so slow ones add up until they count. The
      // offset runs against the finger: 30 down lowers the top offset by 30 and the page follows.
      if (std::abs(dy) >= 2 && !options.Contains(zqNoVertScrolling)) {
        FMemo->ScrollToY(FMemo->TopOffset() - dy);
        SetScrollBarSize(false);
        FLastPanPoint = at;
      }
      if (std::abs(dx) >= 2 && !options.Contains(zqNoHorzScrolling)) {
        FMemo->ScrollToX(FMemo->LeftOffset() - dx);
        SetScrollBarSize(true);
        FLastPanPoint = at;
      }
      return;
    }
    case igiTwoFingerTap:
      Handled = true;
      FMemo->_SelectionBy2FingerTab = true;
      // The word selection works at the cursor, which a mouse press would
      // have put there: the tap puts it there first.
      CPMoveTo(at.x, at.y, false);
      SelectWordAtXY(at.x, at.y, true);
      return;
    default:
      return;
  }
}

void TZqCustomRtfEdit::DoGetGestureOptions(TInteractiveGestures& Gestures,
                                           TInteractiveGestureOptions& Options) {
  Gestures = InteractiveGestures;
  Options = InteractiveGestureOptions;
  const TZqEditOptions options = EditOptions();
  // Panning is given up only when both directions are locked. With one locked the gesture is still
  // needed for the other, and DoGesture skips the locked one.
  if (options.Contains(zqNoHorzScrolling) && options.Contains(zqNoVertScrolling)) {
    Gestures.Exclude(igPan);
  }
}

bool TZqCustomRtfEdit::IsTouchPropertyStored(TTouchProperty AProperty) {
  switch (AProperty) {
    case tpInteractiveGestures:
      // True means the set differs from the default of zoom, pan and press-and-tap and has to be
      // stored.
      return !(InteractiveGestures == TInteractiveGestures{igZoom, igPan, igPressAndTap});
    case tpInteractiveGestureOptions:
      return InteractiveGestureOptions.Count() != 5;
    default:
      return true;
  }
}
