// Telling single and double clicks apart, the text-object click events,
// context menus, the word under a press, web links at a position and the
// mouse events of user text-object classes.
//
// The click watch never blocks: a click arms a timer for the double-click
// time (300 ms at most) and the editor goes on handling messages. A press
// less than 2 pixels from the click makes it a double click; a key, a move
// or a press 2 pixels or more away, or the timer, make it a single click
// (the press then starts a click of its own). The click's release waits
// for the decision, so the click is handled before its release, as if the
// watch had held the thread.
#include <algorithm>
#include <cstdlib>

#include "platform/qt/input.h"
#include "platform/qt/menus.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/finally.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoClickWatch.h"
#include "source/engine/ZqTextObjectClasses.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

// The unsigned difference wraps and is then read as signed, so the test survives the tick counter
// rolling over: Tick 0xFFFFFFF0 and Now 0x10 differ by 0x20, which counts as passed. Equal ticks
// do not.
bool ClickTickPassed(uint32_t Tick, uint32_t Now) { return static_cast<int32_t>(Now - Tick) > 0; }

// The web-link mark the engine sets on recognised addresses.
constexpr uint32_t kWebLinkMark = 1u << 30;

// Positions outside the text or the attribute array answer false, so GetWebLinkAt can hand over a
// caller's position unchecked and probe its neighbours.
bool HasWebLinkMark(const TParagraph* par, int32_t pos) {
  return pos >= 0 && pos < par->CharCount && static_cast<size_t>(pos) < par->CharAttr.size() &&
         (par->CharAttr[static_cast<size_t>(pos)] & kWebLinkMark) != 0;
}

bool HiddenChar(TParagraph* par, int32_t pos) {
  TZqRTFProps* props = par->RTFProps();
  // A negative position turns into a huge unsigned value and fails this bounds test as well, so it
  // counts as not hidden.
  if (props == nullptr || static_cast<size_t>(pos) >= par->CharAttr.size()) return false;
  TZqCharAttr ca;
  props->Attributes()->GetCharAttr(par->CharAttr[static_cast<size_t>(pos)] & ZqCharAttrIndexMask,
                                   ca);
  if (!ca.Has(ZqAT_CharStyleMask) || !ca.Has(ZqAT_CharStyleON)) return false;
  // The mask value tells which styles the attribute defines, the ON value which of those are
  // switched on. The hidden bit must be in both; a bit set in just one of them does not hide the
  // character.
  return (ca.Value(ZqAT_CharStyleMask) & ca.Value(ZqAT_CharStyleON) & ZqStyleBit(afsHidden)) != 0;
}

// A hidden character that takes no room (hidden text is not shown).
bool HiddenNotShown(TParagraph* par, int32_t pos) {
  if (!HiddenChar(par, pos)) return false;
  // A character with no entry in CharPos counts as taking no room, the same as one with width 0.
  return static_cast<size_t>(pos) >= par->CharPos.size() ||
         par->CharPos[static_cast<size_t>(pos)].Width == 0;
}

bool Delimiter(TParagraph* par, int32_t pos) { return par->IsWordDelimiter(pos); }

// The editor deciding a watched click (all editors run on one thread).
const TZqCustomRtfEdit* GDecidingWatchedClick = nullptr;

}  // namespace

bool ZqDecidingWatchedClick(const TZqCustomRtfEdit* Editor) {
  // The pointer is null while no watched click is being decided, so without the null test a null
  // Editor would match the idle state.
  return Editor != nullptr && GDecidingWatchedClick == Editor;
}

// ============================================================ click watch

void TZqCustomRtfEdit::Click() {
  // ClickWatchTimer has already counted this press as the second half of a double click; going on
  // would arm a new watch for it.
  if (FSwallowDoubleClickPress) return;
  if (FLastMouseWasDrag || FInMouseDown || FMemo->_HoverDynamicObject != nullptr) return;
  // A click still being watched is decided as a single one first, before its spot, button state
  // and Ctrl state are overwritten below.
  if (FClickWatch) FinishClickWatch();

  POINT at{0, 0};
  GetCursorPos(&at);
  at = ScreenToClient(at);
  const int vkPrimary = FVKLeftMouseButton != 0 ? FVKLeftMouseButton : VK_LBUTTON;
  // GetAsyncKeyState returns a negative value while the button is held, so zero or more means it
  // is up.
  bool up = GetAsyncKeyState(vkPrimary) >= 0;

  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  const bool selectionOn = !EditOptionsEx().Contains(zqDisableSelection);
  if (selectionOn && up && cursor != nullptr && cursor->IsSelected() &&
      cursor->FTextObjectUnderMouse == nullptr) {
    TParagraph* par = nullptr;
    int32_t pos = 0;
    // A click that hits no line drops the selection at once instead of waiting for the click to be
    // decided.
    if (!GetLineFromXY(at.x, at.y, par, pos) || par == nullptr) {
      HideSelection();
      Repaint();
      up = false;
    }
  }
  // A thumbnail answers the press at once; the single click that follows
  // does not report the page a second time.
  FClickPageDone = LayoutMode() == zqThumbNailView && FMousePage >= 0;
  if (FClickPageDone) DoClickPage();

  // The spot, the button and the Ctrl key are recorded now, because ClickDecided may run up to 300
  // ms later, when the user may have moved on or let go of the key.
  FClickWatchX = at.x;
  FClickWatchY = at.y;
  FClickWatchUp = up;
  FClickCtrl = GetKeyState(VK_CONTROL) < 0;
  const UINT wait = std::min<UINT>(GetDoubleClickTime(), 300);
  // With no time to wait, the click is decided on the spot as a single one. FClickWatch is still
  // false here, so FinishClick has no timer to stop and does not mark this editor as deciding a
  // watched click.
  if (wait == 0) {
    FinishClick(false, at.x, at.y);
    return;
  }
  FClickWatch = true;
  FDeferRelease = true;
  ZqEditorTimerService().Start(Handle(), ZqClickWatchTimerId, wait);
}

void TZqCustomRtfEdit::FinishClickWatch() {
  // The click's own spot is passed as the current one, since the decision is a single click
  // wherever the mouse is now. Without a watch running the call does nothing.
  if (FClickWatch) FinishClick(false, FClickWatchX, FClickWatchY);
}

void TZqCustomRtfEdit::ClickWatchTimer() {
  // A tick can arrive after the click was decided some other way; it then just stops the timer.
  if (!FClickWatch) {
    ZqEditorTimerService().Stop(Handle(), ZqClickWatchTimerId);
    return;
  }
  // The button is down again on the spot while its press still waits in
  // the queue: a double click; the press is swallowed when it comes.
  const int vkPrimary = FVKLeftMouseButton != 0 ? FVKLeftMouseButton : VK_LBUTTON;
  POINT at{0, 0};
  GetCursorPos(&at);
  at = ScreenToClient(at);
  // Each axis is tested separately and must differ by less than 2. After a click at (100, 50), a
  // press at (101, 49) makes a double click and one at (102, 50) does not.
  if (GetAsyncKeyState(vkPrimary) < 0 && std::abs(at.x - FClickWatchX) < 2 &&
      std::abs(at.y - FClickWatchY) < 2) {
    // Set before FinishClick, because the handlers run in there and Click tests this flag.
    FSwallowDoubleClickPress = true;
    FinishClick(true, at.x, at.y);
    return;
  }
  FinishClick(false, at.x, at.y);
}

void TZqCustomRtfEdit::FinishClick(bool DoubleClick, int32_t NowX, int32_t NowY) {
  // The watch is taken down before any handler runs, so a handler that gets back to Click or
  // FinishClickWatch cannot decide the same click twice.
  const bool watched = FClickWatch;
  FClickWatch = false;
  FDeferRelease = false;
  if (watched) ZqEditorTimerService().Stop(Handle(), ZqClickWatchTimerId);

  // Whatever the click decides, the release that waited for it follows; a
  // handler that raised leaves only the release's ending steps.
  try {
    // The previous editor is put back rather than null, so decisions may nest. The restore runs
    // when the try block is left, also by an exception, and thus before the waiting release is
    // handled.
    const TZqCustomRtfEdit* deciding = GDecidingWatchedClick;
    if (watched) GDecidingWatchedClick = this;
    TFinally restore([deciding] { GDecidingWatchedClick = deciding; });
    ClickDecided(DoubleClick, NowX, NowY);
  } catch (...) {
    // Without these steps an exception would leave the memo believing the button is still down.
    // The full ReleaseNow is skipped and the exception goes on to the caller.
    if (FDeferredRelease) {
      FDeferredRelease = false;
      FMemo->_FMouseDown = false;
      MouseUpEnding();
    }
    throw;
  }
  if (FDeferredRelease) {
    // Cleared before the call, so that code running inside ReleaseNow does not find the same
    // release waiting again.
    FDeferredRelease = false;
    ReleaseNow(mbLeft, FDeferredReleaseShift, FDeferredReleaseX, FDeferredReleaseY);
  }
}

void TZqCustomRtfEdit::ClickDecided(bool DoubleClick, int32_t NowX, int32_t NowY) {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  const bool selectionOn = !EditOptionsEx().Contains(zqDisableSelection);
  const int vkPrimary = FVKLeftMouseButton != 0 ? FVKLeftMouseButton : VK_LBUTTON;
  bool up = FClickWatchUp;
  // The button counts as up if it was up at the click or is up now, so a button let go during the
  // wait is noticed.
  if (GetAsyncKeyState(vkPrimary) >= 0) up = true;
  const TZqEditOptionsEx2 ex2 = EditOptionsEx2();
  if (up && selectionOn && !DoubleClick && cursor != nullptr && cursor->IsSelected() &&
      cursor->FTextObjectUnderMouse == nullptr && FMouseSelectCell == nullptr &&
      !FMouseClickFrameBorder.Contains(zqClickLeftMargin) &&
      !FMouseClickFrameBorder.Contains(zqClickRightMargin)) {
    // With row or cell multi-select on, a Ctrl click keeps the selection so that it can be
    // extended; any other click that gets here drops it.
    const bool multi = ex2.Contains(zqRowMultiSelect) || ex2.Contains(zqCellMultiSelect);
    if (!multi || !FClickCtrl) {
      HideSelection();
      Repaint();
    }
  }

  const bool sameSpot =
      DoubleClick && std::abs(NowX - FClickWatchX) < 2 && std::abs(NowY - FClickWatchY) < 2;
  const TZqTextObjectClickEvent& event = sameSpot ? OnTextObjectDblClick : OnTextObjectClick;
  if (event && cursor != nullptr) {
    TZqTextObj* obj = cursor->FTextObjectUnderMouse;
    // The result is ignored on purpose of the lookup: CodeObjectAtXY fills obj even when it
    // returns false for an object placed relative to the paragraph or page, and such an object
    // gets the event too.
    if (obj == nullptr) CodeObjectAtXY(FClientMouseX, FClientMouseY, obj);
    // The object recorded as last moved gets no click event. The record is cleared below, so the
    // next click on it is reported normally.
    if (obj != nullptr && obj != FLastMovedObject) {
      bool ignore = false;
      event(this, obj, obj->ObjRef(), ignore);
      if (ignore) {
        // A handler that sets ignore ends the click here: no page click, no ProcessClick or
        // ProcessDblClick and no update request follow.
        FAfterTextObjectClick = true;
        return;
      }
    }
  }
  FLastMovedObject = nullptr;

  if (DoubleClick) {
    if (sameSpot) ProcessDblClick(FMousePage, FMouseX, FMouseY, 0);
  } else if (cursor != nullptr) {
    const SHORT primary = GetAsyncKeyState(vkPrimary);
    // A selection changed within the current tick is kept, since ClickTickPassed needs at least
    // one tick in between.
    if (selectionOn && ClickTickPassed(FLastSelectionChange, GetTickCount()) && (primary & 1) != 0 &&
        primary >= 0 && cursor->SelectedObject() == nullptr && FMouseSelectCell == nullptr) {
      HideSelection();
    }
    if (!FClickPageDone) DoClickPage();
    if (FMemo->_HasSelectionPaint) StartUpdate(3, 0);
    ProcessClick(FMousePage, FMouseX, FMouseY);
  }
  if (selectionOn) StartUpdate(5, 0);
}

// =========================================================== context menu

void TZqCustomRtfEdit::DoContextPopup(POINT MousePos, bool& Handled) {
  Handled = false;
  POINT at = MousePos;
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  // Windows passes (-1, -1) when the menu is called from the keyboard. The menu then opens at the
  // cursor's text position, if that has a rectangle on screen.
  if (at.x == -1 && at.y == -1 && cursor != nullptr && cursor->active_paragraph != nullptr) {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    if (GetTextScreenRect(cursor->active_paragraph, cursor->active_posinpar, x, y, w, h, true)) {
      at = POINT{x, y};
    }
  }
  if (!EditOptionsEx().Contains(zqDontTriggerPopupInContextEvent) && cursor != nullptr) {
    FCurrentWindowMouseX = at.x;
    FCurrentWindowMouseY = at.y;
    FLastMouseWasDrag = false;
    TParagraph* par = nullptr;
    int32_t pos = 0;
    int32_t rtfPage = 0;
    TZqVirtPage* page = nullptr;
    TZqRTFDataBlock* block = nullptr;
    TZqFrameBorder border;
    TZqTextObj* obj = nullptr;
    TZqPaintSizerRects sizer = zqSizeNone;
    GetLineFromXY(at.x, at.y, par, pos, rtfPage, page, block, border, obj, sizer);
    // The lookup goes by the menu's position, and its object replaces the one under the mouse, so
    // later code that reads FTextObjectUnderMouse works with what the menu was opened on.
    cursor->FTextObjectUnderMouse = obj;
    if (obj != nullptr && obj->IsImage() && obj->ObjRef() != nullptr &&
        FGraphicPopupMenu != nullptr) {
      const POINT screen = ClientToScreen(at);
      FGraphicPopupMenu->SetPopupComponent(this);
      FGraphicPopupMenu->Popup(screen.x, screen.y);
      // This keeps the general popup menu below from opening as a second one; OnContextPopup is
      // still called and sees Handled already true.
      Handled = true;
    } else if (obj == nullptr && par != nullptr && pos >= 0 && pos < par->CharCount) {
      DidSpellPopup = false;
      // False means a word handler aborted, which counts as having dealt with the menu request.
      if (!DoMouseDownWord(par, pos, at.x, at.y, TShiftState{}, mbRight)) Handled = true;
    }
  }
  if (OnContextPopup) OnContextPopup(this, at, Handled);
  TPopupMenu* menu = PopupMenu();
  if (!Handled && menu != nullptr && menu->AutoPopup()) {
    const POINT screen = ClientToScreen(at);
    menu->SetPopupComponent(this);
    menu->Popup(screen.x, screen.y);
    Handled = true;
  }
}

// ============================================================= word event

bool TZqCustomRtfEdit::DoMouseDownWord(TParagraph* par, int32_t posinpar, int32_t X, int32_t Y,
                                       TShiftState Shift, TMouseButton Button) {
  // Finds the word around the position, offers it to the internal and then the public handler, and
  // writes back whatever they changed in its text or attribute. Returns false just when a handler
  // set abort; with no handler, or on a delimiter, it returns true and changes nothing.
  DidSpellPopup = false;
  if ((!OnMouseDownWord && !_InternalOnMouseDownWord) || par == nullptr || posinpar < 0 ||
      posinpar >= par->CharCount || Delimiter(par, posinpar)) {
    return true;
  }
  int32_t start = posinpar;
  while (start > 0 && !Delimiter(par, start) && !HiddenNotShown(par, start)) --start;
  // The loop stops either at 0 or on the character that bounds the word, which must be stepped
  // over. In "say hello" with a press at 6, it stops on the space at 3, start becomes 4 and the
  // length below comes to 5.
  if (Delimiter(par, start) || HiddenNotShown(par, start)) ++start;
  int32_t len = 0;
  // Going forward, any hidden character ends the word; going back, just one that takes no room
  // did. A word whose first character is hidden but has width therefore gets length 0 and is not
  // reported.
  while (start + len < par->CharCount && !Delimiter(par, start + len) &&
         !HiddenChar(par, start + len)) {
    ++len;
  }
  if (len <= 0) return true;

  const UnicodeString original(par->CharItem.begin() + start, par->CharItem.begin() + start + len);
  const uint32_t originalAttr =
      static_cast<size_t>(start) < par->CharAttr.size() ? par->CharAttr[static_cast<size_t>(start)]
                                                        : 0;
  UnicodeString text = original;
  uint32_t attr = originalAttr;
  bool abort = false;
  TZqRTFDataBlock* block = par->RTFDataBlock();
  // This is the position of the word's start, not of the pressed character, which the handlers get
  // as posinpar. Without a block it is counted within the paragraph.
  const int32_t cpPos = block != nullptr ? block->GetPosition(par, start) : start;
  if (_InternalOnMouseDownWord) {
    _InternalOnMouseDownWord(this, Button, Shift, X, Y, par, posinpar, cpPos, len, text, attr,
                             abort);
  }
  // The public handler sees text and attr as the internal one left them, and is skipped after an
  // abort.
  if (!abort && OnMouseDownWord) {
    OnMouseDownWord(this, Button, Shift, X, Y, par, posinpar, cpPos, len, text, attr, abort);
  }

  bool changed = false;
  bool undoStored = false;
  const bool undo = FMemo->FEditOptions.Contains(zqActivateUndo);
  // Changes are applied even if a handler aborted; abort affects the return value, not the edit.
  if (text != original && SaveChanging()) {
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    // Worked out before Replace, while the old length still holds. If the word at 4 with length 5
    // ends the selection at 9 and is replaced by 3 characters, the selection end moves to 7.
    const bool endsSelection = cursor != nullptr && cursor->IsSelected() &&
                               !cursor->block_reverse && cursor->block_e_par == par &&
                               cursor->block_e_posinpar == start + len;
    if (undo) {
      // The paragraph is saved before it is touched, and undoStored keeps the attribute change
      // below from saving it a second time, by then with the new text.
      UndoBufferSaveTo(par, zquReplaceParText, zqutReplace);
      undoStored = true;
    }
    par->Replace(start, len, text);
    // The new characters take the word's first attribute entry.
    const auto newLen = static_cast<int32_t>(text.size());
    for (int32_t i = start; i < start + newLen && static_cast<size_t>(i) < par->CharAttr.size();
         ++i) {
      par->CharAttr.Set(static_cast<size_t>(i), originalAttr);
    }
    // The attribute pass below must cover the new text, not the old word. An empty replacement
    // gives 0 and skips that pass.
    len = newLen;
    if (endsSelection) cursor->block_e_posinpar = start + newLen;
    changed = true;
  }
  if (attr != originalAttr && len > 0) {
    // A new index replaces each entry whole. If just the bits outside the index mask changed, each
    // character keeps its own index, so a word in mixed formatting does not become uniform.
    const bool indexChanged = (attr & ZqCharAttrIndexMask) != (originalAttr & ZqCharAttrIndexMask);
    if (changed || SaveChanging()) {
      if (undo && !undoStored) UndoBufferSaveTo(par, zquReplaceParText, zqutReplace);
      for (int32_t i = start; i < start + len && static_cast<size_t>(i) < par->CharAttr.size();
           ++i) {
        const uint32_t entry = par->CharAttr[static_cast<size_t>(i)];
        par->CharAttr.Set(
            static_cast<size_t>(i),
            indexChanged ? attr : ((entry & ZqCharAttrIndexMask) | (attr & ~ZqCharAttrIndexMask)));
      }
      changed = true;
    }
  }
  if (changed) {
    par->prop.Include(paprMustInit);
    FIgnoreMouse = false;
    // While the editor or screen is locked, the paragraph stays marked for measuring but no layout
    // or repaint is asked for here.
    if (FLocked == 0 && FLockScreen == 0) {
      if (FMemo->HasData()) FMemo->RTFData()->NeedReformat(true);
      StartUpdate(1, 0);
      StartUpdate(4, 0);
      Invalidate();
    }
  }
  return !abort;
}

// ================================================================ web link

UnicodeString TZqCustomRtfEdit::GetWebLinkAt(TParagraph* par, int32_t posinpar) {
  // Marked links are taken from the run of marked characters around the position. Otherwise the
  // stretch between link delimiters goes to OnTestForLinkEvent, which decides. An empty string
  // means no link.
  if (par == nullptr) return {};
  if (FMemo->ViewOptionsEx().Contains(zqUnderlineWebLinks) && HasWebLinkMark(par, posinpar)) {
    int32_t from = posinpar;
    while (from > 0 && HasWebLinkMark(par, from - 1)) --from;
    // Here the end is the last marked character itself, hence the + 1 when the text is cut out; in
    // the search below it is one past the last.
    int32_t to = posinpar;
    while (to + 1 < par->CharCount && HasWebLinkMark(par, to + 1)) ++to;
    return UnicodeString(par->CharItem.begin() + from, par->CharItem.begin() + to + 1);
  }
  if (!OnTestForLinkEvent || posinpar < 0 || posinpar >= par->CharCount) return {};
  // A position on a delimiter still tests the word just before it: in "ab cd" at 2, with the space
  // a delimiter, from becomes 0 and to stays 2. With another delimiter before it the length is 0
  // and there is no link.
  int32_t from = posinpar;
  while (from > 0 && !par->IsLinkDelimiter(from - 1)) --from;
  int32_t to = posinpar;
  while (to < par->CharCount && !par->IsLinkDelimiter(to)) ++to;
  int32_t start = from;
  int32_t len = to - from;
  if (len <= 0) return {};
  bool isLink = false;
  OnTestForLinkEvent(this, par, start, len, isLink);
  if (!isLink) return {};
  // The handler may change start and len, so both are forced back into the paragraph, start first
  // because the room for len depends on it. With 10 characters, start 8 and len 5 give len 2.
  start = std::clamp(start, 0, par->CharCount);
  len = std::clamp(len, 0, par->CharCount - start);
  return UnicodeString(par->CharItem.begin() + start, par->CharItem.begin() + start + len);
}

// ============================================================ object code

bool TZqCustomRtfEdit::CodeObjectAtXY(int32_t X, int32_t Y, TZqTextObj*& Code) {
  // Code and the result can disagree: an object placed relative to the paragraph or page is handed
  // back in Code while the result is false. Callers that want objects in the text line must test
  // the result.
  Code = nullptr;
  TParagraph* par = nullptr;
  int32_t pos = 0;
  if (!GetLineFromXY(X, Y, par, pos) || par == nullptr) return false;
  Code = par->GetObjectRef(pos);
  return Code != nullptr && !Code->Mode().Contains(zqobjRelativeToParagraph) &&
         !Code->Mode().Contains(zqobjRelativeToPage);
}

bool TZqCustomRtfEdit::DoObjectClassMouse(TMouseButton Button, TShiftState Shift, int32_t Kind,
                                          TZqTextObj* TxtObj, int32_t X, int32_t Y) {
  (void)Shift;
  if (TxtObj == nullptr) return false;
  bool handled = false;
  if (TZqTextObjectClasses* classes = FMemo->ZqTextObjectClasses(); classes != nullptr) {
    if (TZqTextObjectClass* cls = classes->Find(this, FMemo.get(), TxtObj); cls != nullptr) {
      // Kind 0 is a press, 1 a move and any other value a release.
      const TZqTextObjectClassEventMouse& event = Kind == 0   ? cls->FOnObjectClassMouseDown
                                                  : Kind == 1 ? cls->FOnObjectClassMouseMove
                                                              : cls->FOnObjectClassMouseUp;
      if (event) event(this, FMemo.get(), cls, TxtObj, static_cast<int32_t>(Button), X, Y, handled);
    }
  }
  // The built-in checkbox toggle acts on the press alone, so one click flips it once, and a class
  // handler that sets handled prevents it.
  if (!handled && Kind == 0 && TxtObj->ObjType() == zqobjTextObject &&
      TxtObj->Name() == u"FORMCHECKBOX" &&
      FMemo->ViewOptionsEx().Contains(zqInteractiveFORMTextObjects)) {
    ZqSetCheckboxValue(TxtObj, !ZqGetCheckboxValue(TxtObj, true));
    handled = true;
    Repaint();
  }
  return handled;
}
