// The mouse: a press places the cursor, selects or starts a border sizing
// or an object frame; a move selects, drags, scrolls with the middle button
// or hovers; a release applies what the press began and selects armed
// cells, rows and columns. Dynamic objects on the pages (selection handles,
// sort buttons) and touch taps are served here too.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/qt/input.h"
#include "platform/qt/menus.h"
#include "platform/qt/screen.h"
#include "platform/rtl/datetime.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/paint/ZqDynamicObject.h"

namespace {

// Ticks compare through their difference, so the count may wrap.
bool MouseTickPassed(uint32_t Tick, uint32_t Now) { return static_cast<int32_t>(Now - Tick) > 0; }

// Shift also counts when the event does not carry it but the keyboard reports it as down, which is
// a negative key state.
bool ShiftHeld(const TShiftState& Shift) {
  return Shift.Contains(ssShift) || GetKeyState(VK_SHIFT) < 0;
}

bool MarginZone(const TZqFrameBorder& Border) {
  return Border.Contains(zqClickLeftMargin) || Border.Contains(zqClickRightMargin);
}

// Restores a flag when the handler leaves.
class TFlagGuard {
public:
  // The old value is kept and put back on every way out, early returns and exceptions included.
  // Putting back the old value instead of false lets guards on one flag be nested. The flag must
  // outlive the guard, which holds a reference to it.
  TFlagGuard(bool& Flag, bool Value) : FFlag(Flag), FOld(Flag) { FFlag = Value; }
  ~TFlagGuard() { FFlag = FOld; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& FFlag;
  bool FOld;
};

}  // namespace

// ================================================================ helpers

TZqCustomRtfEdit::TZqMouseHit TZqCustomRtfEdit::MouseHitTest(int32_t X, int32_t Y) {
  // Finds what lies at a window point and refreshes the shared mouse fields on the way: the page,
  // the hover link and FMouseNoParFound. Later code uses FMousePage, FMouseX and FMouseY, so a hit
  // test has to come before it. The link is cleared first, so a miss leaves none behind.
  TZqMouseHit hit;
  FCurrentPageHoverLink = nullptr;
  CalcMousePageAtXY(X, Y, false);
  // GetRTFPageAtXY takes the coordinates by reference, and the search below goes on with what it
  // left in them. The caller's own values stay window coordinates.
  int32_t x = X;
  int32_t y = Y;
  int32_t paintPage = -1;
  int32_t rtfPageNr = 0;
  if (FMemo->GetRTFPageAtXY(x, y, paintPage, rtfPageNr, true) == nullptr) {
    FMouseNoParFound = true;
    return hit;
  }
  TObject* link = nullptr;
  hit.found = FMemo->GetRTFPositionAtXY(
      paintPage, x, y, hit.block, hit.par, hit.pos, hit.border, hit.obj, hit.sizer, link, false,
      TZqRTFPositionAtXYModes{zqCoordProcessedBy_GetRTFPageAtXY, zqLocateDisplacedImages});
  FCurrentPageHoverLink = link;
  FMouseNoParFound = hit.par == nullptr;
  return hit;
}

void TZqCustomRtfEdit::ResetScreenCursor() {
  if (FNeedToResetCursor || Screen().Cursor() != crDefault) {
    FNeedToResetCursor = false;
    Screen().SetCursor(crDefault);
  }
}

// Turns a window point into one relative to the object: with the object at 120, 80 the point 150,
// 100 becomes 30, 20. When there is no object or no rectangle for it, the point is left as it is.
void TZqCustomRtfEdit::ObjectRelativePoint(TZqTextObj* obj, int32_t& X, int32_t& Y) {
  int32_t ox = 0;
  int32_t oy = 0;
  int32_t ow = 0;
  int32_t oh = 0;
  if (obj != nullptr && FMemo->ObjectWindowRect(obj, ox, oy, ow, oh, FMousePage)) {
    X -= ox;
    Y -= oy;
  }
}

// ================================================================== press

void TZqCustomRtfEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A click may land on any page: the pages left for later are laid out.
  FinishLayoutRest();
  // The second press of a double click belongs to the click watch.
  if (FSwallowDoubleClickPress && Button == mbLeft) return;
  if (FClickWatch) {
    // Within one pixel in both directions this is the second press of a double click. The flag set
    // here makes MouseMove and MouseUp ignore what follows until the left button is up again.
    if (Button == mbLeft && std::abs(X - FClickWatchX) < 2 && std::abs(Y - FClickWatchY) < 2) {
      FSwallowDoubleClickPress = true;
      FinishClick(true, X, Y);
      return;
    }
    // Farther away (or another button): the first click was a single
    // click, and this press is a new one.
    FinishClickWatch();
  }

  // A dynamic object under the mouse takes the press.
  if (FMemo->_HoverDynamicObject != nullptr &&
      FMemo->_HoverDynamicObjectPressed != FMemo->_HoverDynamicObject) {
    // The press is just recorded here. What the object does follows in MouseMove while it is
    // dragged, or in ReleaseDynamicObject.
    FMemo->_HoverDynamicObjectPressed = FMemo->_HoverDynamicObject;
    FMemo->_HoverDynamicObjectPressed_X = X;
    FMemo->_HoverDynamicObjectPressed_Y = Y;
    FMemo->_HoverDynamicObjectPressed_Page = FMousePage;
    Repaint();
    return;
  }

  // The old time has to be saved before it is overwritten. TouchRelease takes the distance of the
  // two presses to recognise a double tap.
  FLastMouseDownTime = FMouseDownTime;
  FMouseDownTime = GetTickCount();

  // A finger's press has no effect on the text yet. Its time is already stamped, so TouchRelease
  // can tell a tap from a long press and replay the tap as an ordinary click.
  if (InteractiveGestures.Contains(igPressAndTap) && Shift.Contains(ssTouch)) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    FTouchDown = true;
    return;
  }

  if (Button == mbMiddle) {
    if (!EditOptions().Contains(zqNoVertScrolling) &&
        !EditOptions().Contains(zqNoMiddleMouseBtnScroll)) {
      InMiddleButtonScroll = true;
      MiddleButtonDownX = X;
      MiddleButtonDownY = Y;
      // Cleared at the press and set by the first scrolling move. If it is still false at the
      // release, the middle button counts as a plain click.
      FMiddleButtonScrolled = false;
      Screen().SetCursor(crSizeNS);
      Invalidate();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }

  // A handler called from this method can let further mouse events in. A press nested that way
  // goes to the inherited method alone and leaves the state of the outer press untouched.
  if (FInMouseDown) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  TFlagGuard inMouseDown(FInMouseDown, true);
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }

  // The press point is the reference for the whole gesture: MouseMove measures the drag distance
  // and the frame's movement from it.
  FCurrentWindowMouseX = X;
  FCurrentWindowMouseY = Y;
  FCurrentMouseButton = Button;
  FLastMouseWasDrag = false;
  const TZqMouseHit hit = MouseHitTest(X, Y);
  TZqTextObj* obj = hit.obj;
  // Kept because the next line overwrites it. If an object's handle is being pressed, the sizing
  // step below needs the object that was under the mouse before.
  TZqTextObj* previous = cursor->FTextObjectUnderMouse;
  cursor->FTextObjectUnderMouse = obj;

  if (DoObjectClassMouse(Button, Shift, 0, obj, X, Y)) return;

  // An image under the text that no wrap holds lets presses through to
  // the text unless it is selected or Shift is held.
  if (obj != nullptr && obj->Mode().Contains(zqobjObjectUnderText) &&
      (obj->PositionMode() == zqotPar || obj->PositionMode() == zqotPage) &&
      obj->Wrap() == zqwrNone && obj != cursor->SelectedObject() && !ShiftHeld(Shift)) {
    cursor->FTextObjectUnderMouse = nullptr;
    obj = nullptr;
  }

  // With field names shown, a selected field is deselected before the press on a field is handled.
  // Shift keeps the selection so that it can be extended.
  if (ShowMergeFieldNames() && obj != nullptr && obj->ObjType() == zqobjMergeField &&
      cursor->fHasFieldSelection && !Shift.Contains(ssShift)) {
    cursor->HideSelection();
  }

  if (obj != nullptr && OnTextObjectMouseDown) {
    int32_t rx = X;
    int32_t ry = Y;
    ObjectRelativePoint(obj, rx, ry);
    OnTextObjectMouseDown(this, obj, obj->ObjRef(), Button, Shift, rx, ry);
    // The handler can set FIgnoreMouse to take the press for itself. The flag stays set until the
    // release, so MouseMove does not select either.
    if (FIgnoreMouse) {
      ResetScreenCursor();
      return;
    }
  }

  FMouseClickFrameBorder = hit.border;
  // During sizing the object from before the press wins over the hit test, which can return
  // another object, or none, at the handle.
  if (FTextObjectSizing && previous != nullptr) {
    cursor->FTextObjectUnderMouse = previous;
    obj = previous;
  }

  const bool popupOnPress = EditOptionsEx().Contains(zqDontTriggerPopupInContextEvent);
  // The popup for an image takes the place of the inherited press handling, so only one of the two
  // runs.
  if (Button == mbRight && popupOnPress && FGraphicPopupMenu != nullptr && obj != nullptr &&
      obj->IsImage() && obj->ObjRef() != nullptr) {
    const POINT at = ClientToScreen({X, Y});
    FGraphicPopupMenu->SetPopupComponent(this);
    FGraphicPopupMenu->Popup(at.x, at.y);
  } else {
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }

  // The word is reported when the press is on a real character; the position behind the last one
  // is excluded. A false answer ends the press before the focus, the cursor or the selection
  // changes.
  if (popupOnPress && obj == nullptr && hit.par != nullptr && hit.pos >= 0 &&
      hit.pos < hit.par->CharCount) {
    if (!DoMouseDownWord(hit.par, hit.pos, X, Y, Shift, Button)) return;
  }

  NewUndolevel();
  if (Enabled() && !Focused()) SetFocus();

  // Tested again because the inherited handling, the word handler or the focus change above may
  // have set it.
  if (!FIgnoreMouse) {
    const TZqLayoutMode layout = LayoutMode();
    if (!FMouseSizeLine.Empty()) StartBorderSizing(X);
    if (FMousePage < 0 && (layout == zqlayNormal || layout == zqWordWrapView ||
                           layout == zqlayShowManualPageBreaks)) {
      // Below the end of the text: the cursor goes to the end.
      TZqRTFDataBlock* text = ActiveText();
      TParagraph* last = text != nullptr ? text->LastPar() : nullptr;
      int32_t lx = 0;
      int32_t ly = 0;
      int32_t lw = 0;
      int32_t lh = 0;
      // The cursor is moved when the press is lower than the bottom of the last line. A press
      // beside that line, or between the pages, does not count as below the text.
      if (last != nullptr && GetTextScreenRect(last, last->CharCount, lx, ly, lw, lh, true) &&
          Y > ly + lh) {
        cursor->MoveTo(last, last->CharCount);
        if (FCaret) FCaret->UpdatePos();
      }
    }
    if (obj != nullptr) {
      // Objects react to any button, while the text branch takes the left one alone. A right click
      // in the text therefore keeps the cursor and the selection for the menu.
      MouseDownOnObject(Button, Shift, X, Y);
    } else if (Button == mbLeft) {
      if (cursor->SelectedObject() != nullptr) {
        cursor->HideSelection();
        Repaint();
      }
      if (!FDisableSelection) {
        const uint32_t now = GetTickCount();
        const TZqEditOptionsEx2 ex2 = EditOptionsEx2();
        const bool multi = (ex2.Contains(zqRowMultiSelect) || ex2.Contains(zqCellMultiSelect)) &&
                           Shift.Contains(ssCtrl);
        // Shift extends the selection from where it began. The move counts as a drag already under
        // way, so MouseMove does not start dragging the selected text.
        if (Shift.Contains(ssShift)) {
          cursor->SetSelectText(true);
          FLastMouseWasDrag = true;
          // A plain press ends selecting unless it follows too closely on an earlier step.
          // FLastSelectionChange can lie 300 ms ahead after an object was selected. In a margin,
          // 500 ms must also have passed since a release with a selection: after a release at
          // 1000, a press at 1400 keeps the selection and one at 1600 drops it.
          FMouseWasUpInSelection = 0;
        } else if (MouseTickPassed(FLastSelectionChange, now) &&
                   (!MarginZone(hit.border) || FMouseWasUpInSelection == 0 ||
                    now - FMouseWasUpInSelection > 500) &&
                   !multi) {
          cursor->SetSelectText(false);
          if (MarginZone(hit.border)) cursor->HideSelection();
          FMouseWasUpInSelection = 0;
        }
      }
      // A Ctrl press that adds cells or rows keeps the selection while the
      // cursor goes to the press point.
      const TZqEditOptionsEx2 ex2 = EditOptionsEx2();
      // A lock that is already set is not taken over, so the unlocking below cannot remove a lock
      // that someone else set. It is also undone when the cursor move throws.
      const bool keep = (ex2.Contains(zqRowMultiSelect) || ex2.Contains(zqCellMultiSelect)) &&
                        Shift.Contains(ssCtrl) && cursor->IsSelected() && !cursor->LockSelection();
      if (keep) cursor->SetLockSelection(true);
      bool moved = false;
      try {
        // The cursor stays put while the mouse is on a sizing line or selection zone, or off the
        // pages.
        moved = FMouseSizeLine.Empty() && FMousePage >= 0 &&
                FMemo->MoveCursor(FMousePage, FMouseX, FMouseY, BodyOnlyEditing());
      } catch (...) {
        if (keep) cursor->SetLockSelection(false);
        throw;
      }
      if (keep) cursor->SetLockSelection(false);
      if (moved) {
        if (FCaret) FCaret->UpdatePos();
        AddHistoryChar(0);
      }
    }
  }

  FMemo->_FMouseDown = Button == mbLeft;
  // With the mouse captured, moves beyond the window's edge still arrive, which the edge scrolling
  // in MouseMove needs. ReleaseNow gives the capture back.
  if (FMemo->_FMouseDown && !EditOptions().Contains(zqNoAutoScroll)) SetCapture(this);
}

// Handles a press on FTextObjectUnderMouse in one of three ways: a handle of the selected object
// starts its frame, an image is selected as a whole, and other objects take the cursor and perhaps
// the selection. The cursor must exist, which MouseDown has checked.
void TZqCustomRtfEdit::MouseDownOnObject(TMouseButton Button, TShiftState Shift, int X, int Y) {
  (void)Button;
  (void)Shift;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TZqTextObj* obj = cursor->FTextObjectUnderMouse;
  if (obj == nullptr) return;
  const uint32_t now = GetTickCount();
  if (obj == cursor->SelectedObject() && FTextObjectSizing) {
    // A handle of the selected object: its frame follows the mouse.
    int32_t ox = 0;
    int32_t oy = 0;
    int32_t ow = 0;
    int32_t oh = 0;
    FMemo->ObjectWindowRect(obj, ox, oy, ow, oh, FMousePage);
    FFrameVar.Start(&Canvas(), obj, ox, oy, ow, oh);
    // Remembers how far the object's corner lies from the pointer: a corner at 200 and a press at
    // 210 give -10.
    FFrameVar.FObjectOffsetX = ox - X;
    FFrameVar.FObjectOffsetY = oy - Y;
    FDragingObject = false;
  } else if (obj->IsImage()) {
    // The option supplies the first answer and the handler may turn it either way. If the image is
    // to be selected, the handler is asked again with a fresh false, so it must cope with two
    // calls for one press and can still refuse in the second.
    bool ignore = !EditOptions().Contains(zqObjectSelecting);
    if (BeforeObjectSelection) BeforeObjectSelection(this, obj, ignore);
    if (!ignore) {
      ResetScreenCursor();
      ignore = false;
      if (BeforeObjectSelection) BeforeObjectSelection(this, obj, ignore);
    }
    if (!ignore) {
      TZqObject* embedded = obj->ObjRef();
      if (embedded != nullptr) {
        // AllowFrame is cleared before Select(), so a true value afterwards was set during that
        // call. An embedded object that leaves it false is not selected here.
        embedded->AllowFrame = false;
        embedded->Select(true);
      }
      if (embedded == nullptr || embedded->AllowFrame) {
        cursor->MoveTo(obj, false, false);
        cursor->SetSelectedObject(obj);
        cursor->FTextObjectUnderMouse = obj;
        // Lies 300 ms in the future, so that a quick following press does not end the selection
        // just made.
        FLastSelectionChange = now + 300;
        if (AfterObjectSelection) AfterObjectSelection(this, obj);
        Repaint();
      }
    }
  } else {
    bool move = true;
    TZqTextObj* selected = cursor->SelectedObject();
    if (ShowMergeFieldNames() && selected != nullptr && selected->ObjType() == zqobjMergeField) {
      cursor->SetSelectText(false);
      TZqTextObj* closing = obj->IsStartTag() ? obj->EndTag() : obj;
      TParagraph* cp = cursor->active_paragraph;
      const int32_t at = cursor->active_posinpar;
      // The cursor stays when it already stands directly behind the closing tag: with the tag at
      // position 7 and the cursor at 8, position 7 is looked up and matches.
      if (closing != nullptr && cp != nullptr && at > 0 && cp->GetObjectRef(at - 1) == closing) {
        move = false;
      }
    }
    if (move) {
      cursor->MoveTo(obj, false, false);
      cursor->GetCharAttr(tsIgnore);
    }
    bool ignore = !EditOptions().Contains(zqTextObjectSelecting);
    if (BeforeObjectSelection) BeforeObjectSelection(this, obj, ignore);
    if (!ignore) {
      cursor->SetSelectedObject(obj);
      if (AfterObjectSelection) AfterObjectSelection(this, obj);
      DoChangeSelection();
      FLastSelectionChange = now + 300;
      Repaint();
    }
  }
  // Set for images on every path, even when the selection was refused, so that the moves of this
  // press select no text. ReleaseNow clears it.
  FDisableSelection = obj->IsImage();
}

// Begins sizing at X and sets the range for the line. The range stays 0 to INT_MAX unless the
// right border of a table cell is moved, where the widths of the two neighbouring cells limit it.
void TZqCustomRtfEdit::StartBorderSizing(int X) {
  FMouseSizeing = true;
  FMouseSizeStartX = X;
  FMouseSizeMinX = 0;
  FMouseSizeMaxX = INT_MAX;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* cell = cursor != nullptr ? cursor->FMouseSizePar : nullptr;
  if (cell == nullptr || !cell->IsCell() || !FMouseSizeLine.Contains(zqLineRight) ||
      FMouseSizeLine.Contains(zqIsTableBorder)) {
    return;
  }
  const int32_t ppi = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  const double zoom =
      FMemo->CurrentZooming() > 0 ? static_cast<double>(FMemo->CurrentZooming()) : 1.0;
  auto pixels = [&](TParagraph* c) {
    // The set column width is used, or the cell's measured one where none is set. There are 1440
    // twips to the inch: 2880 twips at 96 pixels per inch and zoom 1.5 are 288 pixels.
    const int32_t twips = c->AGetDef(ZqAT_COLWIDTH, c->CellWidthTwips());
    return static_cast<int32_t>(std::lround(twips * static_cast<double>(ppi) * zoom / 1440.0));
  };
  // The border can go left by its own cell's width and right by the next cell's, so neither width
  // falls below zero. The last cell of a row has no right neighbour and keeps the open upper
  // limit.
  FMouseSizeMinX = X - pixels(cell);
  if (TParagraph* next = cell->Next(); next != nullptr) FMouseSizeMaxX = X + pixels(next);
}

// =================================================================== move

void TZqCustomRtfEdit::MouseMove(TShiftState Shift, int X, int Y) {
  if (FSwallowDoubleClickPress) {
    // The flag is also dropped here when the left button is no longer down, in case its release
    // never reached MouseUp.
    if (Shift.Contains(ssLeft)) return;
    FSwallowDoubleClickPress = false;
  }
  if (FClickWatch) {
    // The hand's tremor during a double click is no move.
    if (std::abs(X - FClickWatchX) < 2 && std::abs(Y - FClickWatchY) < 2) return;
    FinishClickWatch();
  }
  LastClientMouse = POINT{X, Y};

  if (Shift.Contains(ssTouch) || FTouchDown) {
    TCustomControl::MouseMove(Shift, X, Y);
    return;
  }
  if (FInMouseDown) return;

  if (InMiddleButtonScroll) {
    if (Shift.Contains(ssMiddle)) {
      if (DoMiddleButtonScroll(X, Y)) {
        FMiddleButtonScrolled = true;
        return;
      }
    } else {
      // The middle button is up although scrolling is still on, so the release was not seen here.
      // Scrolling ends as it would in ReleaseNow.
      InMiddleButtonScroll = false;
      FAutoScrollActive = false;
      Screen().SetCursor(crDefault);
      Invalidate();
    }
  }
  if (Shift.Contains(ssMiddle)) {
    TCustomControl::MouseMove(Shift, X, Y);
    return;
  }

  const bool leftPress = Shift.Contains(ssLeft);
  const bool sizingObject = FFrameVar.active() && FTextObjectSizing;
  // The first move beyond the drag distance decides between dragging the
  // text and selecting, also when it leaves the window at once (for the
  // other pane, say): the edge scroll takes the moves after it.
  const bool dragStartDue =
      leftPress && !FLastMouseWasDrag && !FIgnoreMouse && FMemo->_FMouseDown &&
      !FFrameVar.active() && !FMouseSizeing &&
      (std::abs(X - FCurrentWindowMouseX) > 1 || std::abs(Y - FCurrentWindowMouseY) > 1);
  if ((FLastMouseWasDrag || leftPress) && !EditOptions().Contains(zqNoAutoScroll) &&
      !sizingObject && !dragStartDue) {
    if (DoEdgeAutoScroll(X, Y)) return;
  }

  // The pointer is not scrolling at an edge, so the next edge scroll starts again at the lowest
  // speed.
  FAutoScrollActive = false;
  FAutoScrollSpeed = 1;
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  // The guard below needs a flag to refer to even when there is no cursor; this one stands in.
  bool dummy = false;
  TFlagGuard noShowCursor(cursor != nullptr ? cursor->DontCallShowCursor : dummy, true);

  const bool pageHover =
      EditOptionsEx2().Contains(zqShowPageHoverframe) ||
      (FMemo->ViewOptionsEx().Contains(zqAutoThumbnailMode) && LayoutMode() == zqThumbNailView);
  int32_t page = -1;
  if (cursor != nullptr) {
    page = CalcMousePageAtXY(X, Y, false);
    if (page >= 0) {
      TZqDynamicObject* pressed = FMemo->_HoverDynamicObjectPressed;
      // The hovered object from before is kept, because the update can change it and a repaint is
      // needed just when it did.
      TZqDynamicObject* before = FMemo->_HoverDynamicObject;
      TZqDynamicObject* hover = nullptr;
      const bool over = UpdateDynamicObjectHover(page, X, Y, pressed != nullptr, hover);
      if (pressed != nullptr || over) {
        // A pressed object that is still hovered is dragged along the text. The line is looked up
        // 10 pixels above the pointer, and the press point moves on when the object accepts the
        // new position.
        if (pressed != nullptr && pressed == FMemo->_HoverDynamicObject) {
          TParagraph* p = nullptr;
          int32_t at = 0;
          if (GetLineFromXY(X, Y - 10, p, at) && ActivateDynamicObject(pressed, p, at)) {
            FMemo->_HoverDynamicObjectPressed_X = X;
            FMemo->_HoverDynamicObjectPressed_Y = Y;
          }
        }
        if (before != FMemo->_HoverDynamicObject) Repaint();
        // While an object is pressed or hovered the move ends here, so dragging a handle does not
        // also select text through the code below.
        return;
      }
    }
    if (LayoutMode() > 2 && !FNeedToResetCursor) {
      Screen().SetCursor(Cursor() == crIBeam && page < 0 ? crArrow : crDefault);
    }
    if (pageHover && page >= 0 && page != FMemo->FHooverPage) {
      MouseHitTest(X, Y);  // fills the mouse page fields
      FMemo->FHooverPage = page;
      Repaint();
    }
  }

  if (!leftPress) {
    if (cursor != nullptr) MouseMoveHover(Shift, X, Y);
  } else if (!FIgnoreMouse && cursor != nullptr) {
    // The left button is down, but the press did not begin as a left press handled by this editor.
    // Any sizing line armed earlier is dropped so that it cannot take effect.
    if (!FMemo->_FMouseDown) {
      FMouseSizeLine = TZqFrameBorder();
      cursor->FMouseSizePar = nullptr;
    } else if (FFrameVar.active()) {
      // Both distances run from the press point and not from the last move, so the frame is worked
      // out afresh each time and no errors add up.
      const int32_t dx = X - FCurrentWindowMouseX;
      const int32_t dy = Y - FCurrentWindowMouseY;
      if (FTextObjectSizing) {
        FFrameVar.Size(dx, dy, FCurrentWindowMouseX, FCurrentWindowMouseY, FTextObjectSizingMode);
      } else if (EditOptions().Contains(zqObjectMoving)) {
        FFrameVar.Move(dx, dy, FCurrentWindowMouseX, FCurrentWindowMouseY);
      }
      FLastMovedObject = FFrameVar.fWorkObj;
    } else if (FMouseSizeing) {
      ShowBorderSizingLine(X, Y);
    } else if (!FLastMouseWasDrag &&
               (std::abs(X - FCurrentWindowMouseX) > 1 || std::abs(Y - FCurrentWindowMouseY) > 1)) {
      TZqTextObj* obj = cursor->FTextObjectUnderMouse;
      int32_t ox = 0;
      int32_t oy = 0;
      int32_t ow = 0;
      int32_t oh = 0;
      // The object is dragged if its position is not locked, moving is allowed and it has a
      // rectangle on the page. Otherwise the move goes to the text.
      if (obj != nullptr && !obj->Mode().Contains(zqobjLockedPos) &&
          EditOptions().Contains(zqObjectMoving) &&
          FMemo->ObjectWindowRect(obj, ox, oy, ow, oh, FMousePage)) {
        FFrameVar.Start(&Canvas(), obj, ox, oy, ow, oh);
        FFrameVar.FObjectOffsetX = ox - FCurrentWindowMouseX;
        FFrameVar.FObjectOffsetY = oy - FCurrentWindowMouseY;
        FDragingObject = true;
        // Marks the drag as begun, so that later moves go to the active frame and do not decide
        // again.
        FLastMouseWasDrag = true;
        Screen().SetCursor(FTextObjectSizing ? SizerCursor(FTextObjectSizingMode) : crMultiDrag);
        FNeedToResetCursor = true;
      } else {
        // Whether the text is dragged depends on where the press was, not on
        // where the first move beyond the drag distance went: one quick
        // move may land far from the selection.
        StartTextDragOrSelection(FCurrentWindowMouseX, FCurrentWindowMouseY);
      }
    }
  }

  TCustomControl::MouseMove(Shift, X, Y);

  if (leftPress && cursor != nullptr && !FIgnoreMouse &&
      !EditOptionsEx().Contains(zqDisableSelection) && !FAfterTextObjectClick) {
    if (FDisableSelection) cursor->SetSelectText(false);
    bool placed = false;
    // An armed sizing line keeps the cursor in place. Otherwise it follows the pointer, and with
    // selecting on, the selection grows with it.
    if (FMousePage >= 0 && FMouseSizeLine.Empty()) {
      placed = FMemo->MoveCursor(FMousePage, FMouseX, FMouseY, BodyOnlyEditing());
      if (placed) {
        if (FCaret) FCaret->UpdatePos();
        AddHistoryChar(0);
      }
    }
    if ((!placed || !FMouseSizeLine.Empty()) && cursor->SelectText() && cursor->IsSelected()) {
      // Beyond the text body the selection ends at a whole line.
      if (FMouseMarginArea == zqBottomMargin || FMouseMarginArea == zqAfterTextBody) {
        // The direction is checked so that the selection grows and does not turn round: downwards
        // a forward selection goes to the line's end, upwards a reversed one to its start.
        if (!cursor->block_reverse) MovePosition(zqmLEnd, true);
      } else if (FMouseMarginArea == zqTopMargin) {
        if (cursor->block_reverse) MovePosition(zqmLStart, true);
      }
    }
    // Pushed 300 ms ahead with each selecting move, so a press right after the release does not
    // drop the new selection.
    if (cursor->SelectText()) FLastSelectionChange = GetTickCount() + 300;
  }

  if (pageHover) {
    // The capture lets the editor see the pointer leave the window. The first move off the pages
    // then releases it and repaints without the hover frame.
    if (page >= 0 && FMemo->FHooverPage >= 0) {
      if (!FHasPageHover) {
        SetCapture(this);
        FHasPageHover = true;
      }
    } else if (FHasPageHover || FMemo->FHooverPage >= 0) {
      if (FHasPageHover) ReleaseCapture();
      FHasPageHover = false;
      FMemo->FHooverPage = -1;
      Repaint();
    }
  }
}

// ================================================================ release

void TZqCustomRtfEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FSwallowDoubleClickPress) {
    // The left release ends the swallowed double click. Releases of other buttons in the meantime
    // are dropped without ending it.
    if (Button == mbLeft) FSwallowDoubleClickPress = false;
    return;
  }
  // The release of a click whose watch is running waits for the watch, so
  // that the click is decided before the release is handled.
  if (FClickWatch && FDeferRelease && Button == mbLeft) {
    // The release is stored with its position and shift state, which will have changed by the time
    // it is replayed.
    FDeferRelease = false;
    FDeferredRelease = true;
    FDeferredReleaseShift = Shift;
    FDeferredReleaseX = X;
    FDeferredReleaseY = Y;
    return;
  }
  ReleaseNow(Button, Shift, X, Y);
}

void TZqCustomRtfEdit::TouchRelease(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  // Cleared before the replay below; with it still set, ReleaseNow would send the replayed release
  // straight back here.
  FTouchDown = false;
  const uint32_t now = GetTickCount();
  // A press of at least 500 ms, or a second one within 300 ms of the first, selects a word.
  // Pressed at 10000 and released at 10500 is long enough; released at 10200, with the press
  // before it at 9000, it is an ordinary tap. The unsigned differences stay right when the tick
  // count wraps.
  if (now - FMouseDownTime > 499 || FMouseDownTime - FLastMouseDownTime < 301) {
    // The word under the finger, not the one at the cursor: the cursor goes
    // there first.
    FMemo->_SelectionBy2FingerTab = true;
    if (FMemo->HasData() && CalcMousePageAtXY(X, Y, false) >= 0 &&
        FMemo->MoveCursor(FMousePage, FMouseX, FMouseY, BodyOnlyEditing()) && FCaret) {
      FCaret->UpdatePos();
    }
    SelectWordAtXY(X, Y, false);
    return;
  }
  TShiftState plain = Shift;
  // Without the touch state MouseDown and MouseUp take the path of a real mouse click.
  plain.Exclude(ssTouch);
  MouseDown(Button, plain, X, Y);
  MouseUp(Button, plain, X, Y);
}

void TZqCustomRtfEdit::ReleaseNow(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FTouchDown || (InteractiveGestures.Contains(igPressAndTap) && Shift.Contains(ssTouch))) {
    TouchRelease(Button, Shift, X, Y);
    return;
  }
  if (FMemo->_HoverDynamicObject != nullptr) {
    ReleaseDynamicObject();
    return;
  }
  // The pointer has left the pressed object before the release, so its press is dropped without
  // effect.
  FMemo->_HoverDynamicObjectPressed = nullptr;
  if (Shift.Contains(ssTouch)) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    FMemo->_FMouseDown = false;
    return;
  }
  // A middle click that scrolled nothing pastes the primary selection at
  // the pointer, as on every X11 desktop.
  const bool middleClick = Button == mbMiddle && !(InMiddleButtonScroll && FMiddleButtonScrolled);
  // Comes after the click test above, which still needs the scrolling state that is cleared here.
  if (Button == mbMiddle && InMiddleButtonScroll) {
    InMiddleButtonScroll = false;
    FAutoScrollActive = false;
    Screen().SetCursor(crDefault);
    Invalidate();
  }
  FMiddleButtonScrolled = false;
  if (middleClick && !Shift.Contains(ssTouch)) PastePrimarySelectionAt(X, Y);

  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  FCurrentWindowMouseX = X;
  FCurrentWindowMouseY = Y;
  FCurrentMouseButton = Button;
  FLastMouseWasDrag = false;
  TZqMouseHit hit;
  if (cursor != nullptr) {
    // The release may be far from the press, so the position is searched again and everything
    // below works on the new hit.
    hit = MouseHitTest(X, Y);
    cursor->FTextObjectUnderMouse = hit.obj;
  }
  // A release that arrives while MouseDown is still running, from a handler's own message loop for
  // example, must not finish a press that is not yet set up.
  if (FInMouseDown) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    return;
  }

  // The capture is released only if this window holds it, so that another control's capture is not
  // broken.
  if (Button == mbLeft && !EditOptions().Contains(zqNoAutoScroll) &&
      !(FFrameVar.active() && FTextObjectSizing) && GetCapture() == static_cast<HWND>(this)) {
    ReleaseCapture();
  }
  // The value is still needed below, but the member must be clear again for the next press,
  // whichever way this method is left.
  const bool disableSelection = FDisableSelection;
  FDisableSelection = false;

  if (cursor != nullptr && !FAfterTextObjectClick) {
    if (FCurrentPageHoverLink != nullptr &&
        EditOptionsEx().Contains(zqTriggerOpenDialogForSectionProps)) {
      ResetScreenCursor();
      if (DoPageHoverClick(FCurrentPageHoverLink)) {
        MouseUpEnding();
        return;
      }
    }
    if (OnClickHotText && hit.par != nullptr) {
      // The types are tried in their declared order and the first clickable code around the
      // position is reported. Nested codes thus give one event per release.
      for (int t = 0; t <= static_cast<int>(zqobjAnnotation); ++t) {
        const auto type = static_cast<TZqTextObjType>(t);
        if (!FClickableCodes.Contains(type)) continue;
        if (TZqTextObj* code = CodeInsideOf(hit.par, hit.pos, type); code != nullptr) {
          OnClickHotText(this, hit.par, hit.pos, X, Y, Button, Shift, code);
          break;
        }
      }
    }
    if (DoObjectClassMouse(Button, Shift, 2, hit.obj, X, Y)) {
      MouseUpEnding();
      return;
    }
    if (hit.obj != nullptr && OnTextObjectMouseUp) {
      int32_t rx = X;
      int32_t ry = Y;
      ObjectRelativePoint(hit.obj, rx, ry);
      OnTextObjectMouseUp(this, hit.obj, hit.obj->ObjRef(), Button, Shift, rx, ry);
    }
    if (FNeedToResetCursor || FFrameVar.active()) {
      ResetScreenCursor();
      // Selects the armed row, cell or column before the frame is applied, while FMouseSizeLine
      // still holds the zone.
      SelectArmedZone(Shift);
      if (FFrameVar.active()) {
        // Everything the frame changes becomes one undo level. If applying it fails, the level is
        // closed and the frame switched off before the exception goes on, so later moves do not
        // find an active frame.
        StartUndolevel();
        try {
          ApplyFrameVar();
        } catch (...) {
          EndUndolevel();
          FFrameVar.SetActive(false);
          throw;
        }
        EndUndolevel();
        cursor->FTextObjectUnderMouse = nullptr;
        FFrameVar.SetActive(false);
      }
    } else {
      FMouseSelectCell = nullptr;
    }
    // Saved before it is cleared: the flag still decides below whether this release may select,
    // while the next press starts without it.
    const bool ignored = FIgnoreMouse;
    FIgnoreMouse = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
    FMemo->_FMouseDown = false;
    const bool selectionOff = EditOptionsEx().Contains(zqDisableSelection);
    if (FMouseSizeing) {
      if ((cursor->FMouseSizePar != nullptr || FMouseSelectCell != nullptr) &&
          !FMouseSizeLine.Empty()) {
        ApplyBorderSizing(X, Y, Shift);
      }
      FMouseSizeing = false;
    } else if (Button == mbLeft && !disableSelection && !ignored && !selectionOff) {
      const TZqEditOptionsEx2 ex2 = EditOptionsEx2();
      const bool inCell = TableCell() != nullptr;
      // Cells are tested before rows, so the cell wins when both options are set. Both need a
      // table cell at the cursor and Ctrl.
      if (ex2.Contains(zqCellMultiSelect) && inCell && Shift.Contains(ssCtrl)) {
        cursor->SetSelectText(false);
        SelectCell(nullptr, true);
        Repaint();
      } else if (ex2.Contains(zqRowMultiSelect) && inCell && Shift.Contains(ssCtrl)) {
        cursor->SelectThisRow(true);
        Repaint();
      } else if (Shift.Contains(ssShift)) {
        cursor->SelectToHere(cursor->active_paragraph, cursor->active_posinpar);
      } else if (cursor->parblock_count > 0 && cursor->active_paragraph != nullptr &&
                 !cursor->IsTextSelected(cursor->active_paragraph, cursor->active_posinpar)) {
        // A release outside the existing selection removes it. Inside it nothing happens, so a
        // selection survives a press that was neither dragged nor moved out of it.
        cursor->HideSelection();
        Repaint();
      }
    }
    if (!selectionOff && !disableSelection) StartUpdate(5, 0);
  } else if (FAfterTextObjectClick) {
    // This release belongs to the click on a text object that was already handled. The flag covers
    // one release, and the inherited method is not called for it.
    FAfterTextObjectClick = false;
  } else {
    TCustomControl::MouseUp(Button, Shift, X, Y);
  }
  MouseUpEnding();
}

// Carries out the selection that the zone under the mouse stands for. Row and cell zones must
// match exactly, while a column needs its two flags and may carry more. Any other zone returns
// before the time is stamped, and Ctrl adds to the selection.
void TZqCustomRtfEdit::SelectArmedZone(TShiftState Shift) {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* cell = FMouseSelectCell;
  if (cursor == nullptr || cell == nullptr) return;
  const bool add = Shift.Contains(ssCtrl);
  const TZqFrameBorder zone = FMouseSizeLine;
  if (zone == TZqFrameBorder{zqIsTableOuterLeftBorder}) {
    cursor->SelectThisRow(add, cell);
  } else if (zone == TZqFrameBorder{zqLineBottomLeft}) {
    // SelectThisCell is given no cell, unlike the row and column calls, so the cursor has to be in
    // the cell first.
    cursor->MoveTo(cell, 0, false);
    cursor->SelectThisCell(add);
  } else if (zone.Contains(zqIsTableBorder) && zone.Contains(zqLineTop)) {
    cursor->SelectThisColumn(add, cell);
  } else {
    return;
  }
  FLastSelectionChange = GetTickCount() + 300;
  Repaint();
}

bool TZqCustomRtfEdit::ReleaseDynamicObject() {
  TZqDynamicObject* dyn = FMemo->_HoverDynamicObject;
  IZqEditLinkCheck* link = nullptr;
  if (dyn->Par != nullptr && dyn->Par->GetEditLink(link) && link != nullptr) {
    if (dyn->ObjType == zqObjSort) {
      // The sort button sorts the rows by its column, the other way round
      // each time.
      const int32_t state = link->GetState();
      // The bit is flipped for the next click, while this sort still goes by the old state: 0
      // sorts forwards and becomes 2, and 2 sorts in reverse and becomes 0.
      link->SetState(state ^ 2);
      TZqParagraphCompareModes modes{zqCompareNumbers};
      if ((state & 2) != 0) modes.Include(zqCompareSortReverse);
      TableFilterSort(
          modes,
          [this](TParagraph* a, TParagraph* b, int32_t param, const TZqParagraphCompareModes& m,
                 TObject* data) { return BasisRowCompare(a, b, param, m, data); },
          TZqParagraphListCheckFilter(), dyn->Par,
          static_cast<TZqListLoadItemsMode>(zqListSubListOnGROUPLEVEL | zqListSubListOnRowMerge),
          nullptr);
      ReformatAll(false, true);
      // The rows have moved under the pointer. With the button and selecting both off, the next
      // move does not select across them.
      FMemo->_FMouseDown = false;
      if (TZqRTFDataCursor* cursor = FMemo->Cursor(); cursor != nullptr) {
        cursor->SetSelectText(false);
      }
    } else {
      FMemo->_HoverDynamicObject = nullptr;
    }
  } else {
    // Cleared before the repaint, so the object is no longer drawn as pressed.
    FMemo->_HoverDynamicObjectPressed = nullptr;
    Repaint();
  }
  if (GetCapture() == static_cast<HWND>(this)) ReleaseCapture();
  FMemo->_HoverDynamicObjectPressed = nullptr;
  return true;
}

// The common end of a release: it clears what belongs to one press and notes whether a selection
// is left. ReleaseNow calls it on its early exits too, once the object or page link has taken the
// click.
void TZqCustomRtfEdit::MouseUpEnding() {
  FIgnoreMouse = false;
  if (FMemo->FShowFrameLine != zqNoFrameLine) RemoveFrameLine();
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr) return;
  cursor->FMouseSizePar = nullptr;
  // The selected object stays the one under the mouse, so that a following press on one of its
  // handles can still find it.
  if (cursor->FTextObjectUnderMouse != cursor->SelectedObject()) {
    cursor->FTextObjectUnderMouse = nullptr;
  }
  if (cursor->IsSelected(true)) {
    // MouseDown compares this time when a margin is pressed again; 0 means that the last release
    // left no selection. A loaded format brush is applied here, where the selection is complete.
    FMouseWasUpInSelection = GetTickCount();
    if (!ZqFormatBrush().Mode.Empty()) BrushApply();
  } else {
    FMouseWasUpInSelection = 0;
  }
}
