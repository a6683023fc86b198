// The key-down handler of the editor: the keyboard map and the movement
// keys. The keys that change text are in ZqCTRMemoKeysEdit.cpp.
#include "platform/qt/messages.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

// The shift state holds these and nothing else (no other modifier, no
// mouse button).
bool Exactly(const TShiftState& Shift, std::initializer_list<TShiftStateItem> Items) {
  return Shift == TShiftState(Items);
}

constexpr WORD kScrollPageUp = 2;
constexpr WORD kScrollPageDown = 3;

bool IsArrow(WORD Key) {
  return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN;
}

// Keys of typing: they change the text where the cursor stands, or make a
// layout of the whole text, and need no page behind the ones laid out.
// Every other key may move the cursor or the view anywhere.
bool KeyOfTyping(WORD Key, const TShiftState& Shift) {
  if (Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return false;
  if (Key == 0 || Key == VK_BACK || Key == VK_DELETE || Key == VK_TAB || Key == VK_RETURN ||
      Key == VK_SHIFT || Key == VK_LSHIFT || Key == VK_RSHIFT || Key == VK_CAPITAL ||
      Key == VK_SPACE) {
    return true;
  }
  return (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z') ||
         (Key >= VK_NUMPAD0 && Key <= VK_DIVIDE) || (Key >= VK_OEM_1 && Key <= VK_OEM_3) ||
         (Key >= VK_OEM_4 && Key <= VK_OEM_7) || Key == VK_OEM_102;
}

// The engine's key flag, set for as long as one key is handled.
class TKeyInScope {
public:
  explicit TKeyInScope(bool& Flag) : FFlag(Flag), FSaved(Flag) { FFlag = true; }
  ~TKeyInScope() { FFlag = FSaved; }
  TKeyInScope(const TKeyInScope&) = delete;
  TKeyInScope& operator=(const TKeyInScope&) = delete;

private:
  bool& FFlag;
  bool FSaved;
};

}  // namespace

void TZqCustomRtfEdit::KeyDown(WORD& Key, TShiftState Shift) {
  // A key ends a click's wait for a second press: it was a single click.
  FinishClickWatch();
  FCurrShiftState = Shift;
  // The pages a quick layout left for later are laid out before a key
  // that may take the cursor or the view to them.
  if (!KeyOfTyping(Key, Shift)) FinishLayoutRest();
  // A key other than Ctrl or Shift ends the sizing of a table border.
  if (FMemo->HasData() && Key != VK_CONTROL && Key != VK_SHIFT) {
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    if (cursor != nullptr && cursor->FMouseSizePar != nullptr) {
      FrameLine(zqNoFrameLine, 0);
      cursor->FMouseSizePar = nullptr;
    }
  }
  TCustomControl::KeyDown(Key, Shift);
  if (KeyInLock() || !FMemo->HasData() || FMemo->Cursor() == nullptr) return;
  if (Key == VK_SPACE || Key == VK_TAB || Key == VK_RETURN) {
    const char16_t typed = Key == VK_SPACE ? u' ' : Key == VK_TAB ? u'\t' : u'\r';
    if (!EditLinkAcceptsKey(typed)) return;
  }
  TKeyInScope keyIn(FMemo->_InKeyIn);

  const TZqEditOptions options = EditOptions();
  const bool shift = Shift.Contains(ssShift);
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool alt = Shift.Contains(ssAlt);
  WORD key = Key;
  switch (Key) {
    case VK_BACK:
      if (alt) {
        FlushTypeAhead();
        if (shift && options.Contains(zqActivateRedoHotkey)) {
          Redo();
        } else if (options.Contains(zqActivateUndoHotkey)) {
          Undo();
        }
      } else if (ctrl) {
        DeleteWordBeforeCursor();
      }
      break;
    case VK_TAB:
      KeyTab(Shift);
      break;
    case VK_RETURN:
      KeyEnter(Shift);
      break;
    case VK_ESCAPE:
      KeyEscape();
      break;
    case VK_SPACE:
      if (Exactly(Shift, {ssCtrl})) {
        StartUpdate(50, 0);
      } else if (Exactly(Shift, {ssShift})) {
        KeyBlank(u' ');
      } else if (Exactly(Shift, {ssCtrl, ssShift})) {
        KeyBlank(u'\u00A0');
      }
      break;
    case VK_PRIOR:
    case VK_NEXT:
      if (alt || (ctrl && shift)) break;
      if (Exactly(Shift, {ssCtrl})) {
        KeyPageScroll(Key == VK_NEXT);
      } else {
        KeyMove(Key, Shift);
      }
      break;
    case VK_HOME:
    case VK_END:
      if (!alt) KeyMove(Key, Shift);
      break;
    case VK_LEFT:
    case VK_RIGHT:
      // Right-to-left writers may want the arrows to follow the text.
      if ((RTFData()->FormatOptions() & zqWriteRightToLeft) != 0 &&
          EditOptionsEx2().Contains(zqSwapCursorKeysInRTLMode)) {
        key = Key == VK_LEFT ? VK_RIGHT : VK_LEFT;
      }
      KeyMove(key, Shift);
      break;
    case VK_UP:
    case VK_DOWN:
      KeyMove(Key, Shift);
      break;
    case VK_INSERT:
      KeyInsert(Shift);
      break;
    case VK_DELETE:
      KeyDelete(Shift);
      break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
      if (Exactly(Shift, {ssCtrl}) && (RTFData()->FormatOptions() & zqUseHyphenation) != 0 &&
          Changing()) {
        ToggleManualHyphen();
        Key = 0;
      }
      break;
    case 'Z':
    case 'Y':
      if (Exactly(Shift, {ssCtrl}) || Exactly(Shift, {ssCtrl, ssShift})) FlushTypeAhead();
      if (Key == 'Y') {
        if (Exactly(Shift, {ssCtrl}) && options.Contains(zqActivateRedoHotkey)) Redo();
      } else if (Exactly(Shift, {ssCtrl, ssShift})) {
        if (options.Contains(zqActivateRedoHotkey)) Redo();
      } else if (Exactly(Shift, {ssCtrl}) && options.Contains(zqActivateUndoHotkey)) {
        Undo();
        AddHistoryChar(0);
      }
      break;
    case 'A':
      if (Exactly(Shift, {ssCtrl})) SelectAll();
      break;
    default:
      break;
  }

  // After the key.
  if (IsArrow(key)) {
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    if (cursor != nullptr && cursor->IsSelected()) {
      FMemo->_DBufferIsValid = false;
      Repaint();
    } else {
      if (FCaret != nullptr) FCaret->UpdatePos();
      AddHistoryChar(0);
    }
  } else if (key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END) {
    for (TZqCustomRtfEdit* preview : FPreviews) {
      if (!preview->FNowDestroy) preview->DelayedInvalidate(17);
    }
  }
  // A selection made with the keys is the primary selection.
  if (shift || key == 'A') OfferSelectionAsPrimary();
}

void TZqCustomRtfEdit::ReadAttrAndNewUndoLevel() {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor != nullptr) cursor->GetCharAttr(tsIgnore);
  FMemo->RTFData()->NewUndolevel();
}

void TZqCustomRtfEdit::KeyPageScroll(bool Down) {
  // The view moves by a page; cursor and selection stay.
  TWMScroll message;
  message.Msg = WM_VSCROLL;
  message.ScrollCode = Down ? kScrollPageDown : kScrollPageUp;
  ProcessScrollEvent(message, true);
}

void TZqCustomRtfEdit::KeyMove(WORD Key, TShiftState Shift) {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool select = Shift.Contains(ssShift);
  const bool ctrl = Shift.Contains(ssCtrl);
  FlushTypeAhead();
  if (!select) HideSelection();
  if (IsArrow(Key)) FMemo->CompleteSpellCheck();
  switch (Key) {
    case VK_PRIOR:
      MovePosition(zqmPagUp, select);
      break;
    case VK_NEXT:
      MovePosition(zqmPagDown, select);
      break;
    case VK_END:
      if (ctrl && select && cursor->position() == 0) {
        // Everything, the cursor at the end.
        SelectAll();
        MovePosition(zqmEnd, true);
      } else {
        MovePosition(ctrl ? zqmEnd : zqmLEnd, select);
      }
      break;
    case VK_HOME: {
      TParagraph* last = cursor->LastPar();
      if (ctrl && select && last != nullptr && cursor->active_paragraph == last &&
          cursor->active_posinpar >= last->CharCount - 1) {
        // Everything, the cursor at the start: the end becomes the
        // selection's fixed end, so the move keeps the range.
        SelectAll();
        if (cursor->IsSelected()) {
          std::swap(cursor->block_s_par, cursor->block_e_par);
          std::swap(cursor->block_s_posinpar, cursor->block_e_posinpar);
          cursor->block_reverse = true;
        }
        MovePosition(zqmHome, true);
      } else {
        MovePosition(ctrl ? zqmHome : zqmLStart, select);
      }
      break;
    }
    case VK_LEFT:
      MovePosition(ctrl ? zqmWLeft : zqmCLeft, select);
      break;
    case VK_RIGHT:
      MovePosition(ctrl ? zqmWRight : zqmCRight, select);
      break;
    case VK_UP:
      if (!MovePosition(zqmCUp, select) && select) MovePosition(zqmLStart, true);
      break;
    case VK_DOWN:
      if (!MovePosition(zqmCDown, select) && select) MovePosition(zqmLEnd, true);
      break;
    default:
      return;
  }
  ReadAttrAndNewUndoLevel();
  if (Key == VK_HOME || Key == VK_END) ShowCursor();
  // A jump ends the word being typed (and the detection of addresses).
  AddHistoryChar(0);
}
