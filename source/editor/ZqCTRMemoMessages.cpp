// The editor's window procedure: which messages it answers itself (focus,
// scrolling, the input method, dropped files, the clipboard and the
// rich-edit compatible messages) and the focus handling.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/qt/input.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoMessages.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

// ================================================================ messages

void TZqCustomRtfEdit::WndProc(TMessage& message) {
  // A case that returns has answered its message. One that breaks, such as a timer id not tested
  // here, goes on to the inherited window procedure after the switch.
  switch (message.Msg) {
    case WM_QUORVEXUPDATE:
      WMQuorvexUpdate(message);
      return;
    case WM_TIMER:
      if (message.WParam == 0) {
        WMTimer(message);
        return;
      }
      if (message.WParam == ZqClickWatchTimerId) {
        ClickWatchTimer();
        return;
      }
      if (message.WParam == ZqLayoutRestTimerId) {
        LayoutRestStep();
        return;
      }
      break;
    case WM_GETDLGCODE:
      message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
      if (FWantTabs) message.Result |= DLGC_WANTTAB;
      return;
    case WM_SETFOCUS:
      WMSetFocus(message);
      return;
    case WM_KILLFOCUS:
      WMKillFocus(message);
      return;
    case WM_ERASEBKGND:
      // The paint handler covers the whole client area.
      message.Result = 1;
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      WMScroll(message, message.Msg == WM_VSCROLL);
      return;
    case WM_IME_STARTCOMPOSITION:
      WMImeStartComposition(message);
      return;
    case WM_IME_COMPOSITION:
      WMImeComposition(message);
      return;
    case WM_IME_CHAR:
      // The composition's result was inserted by WM_IME_COMPOSITION.
      return;
    case WM_DROPFILES:
      if (FAcceptFiles) {
        WMDropFiles(message);
      } else {
        // Not taken: the drop is only released.
        DragFinish(reinterpret_cast<HDROP>(message.WParam));
      }
      return;
    case WM_CUT:
      // Changing() is asked before the text is touched, and ChangeApplied() follows the cut. When
      // Changing() refuses, nothing is cut, but the message still counts as answered.
      if (Changing()) {
        CutToClipboard();
        ChangeApplied();
      }
      return;
    case WM_COPY:
      CopyToClipboard(false);
      return;
    case WM_PASTE:
      // The paste marks the text itself, where it put something in.
      if (Changing()) PasteFromClipboard(zqPasteStandard);
      return;
    case WM_CLEAR:
      ClearSelection(false, false);
      return;
    default:
      // The rich-edit messages are tried before the mouse routing. WMRichEdit also returns true
      // for its messages while their handling is switched off, so they do not reach the inherited
      // procedure.
      if (WMRichEdit(message)) return;
      if (message.Msg >= WM_MOUSEMOVE && message.Msg <= WM_MOUSELAST &&
          RouteToPopupParagraphObj(message))
        return;
      break;
  }
  TCustomControl::WndProc(message);
}

// Offers a mouse message to the popup object at the pointer. True means the object got it and the
// editor must not handle it as well; false leaves the message to the inherited procedure and so to
// the editor's own mouse methods.
bool TZqCustomRtfEdit::RouteToPopupParagraphObj(TMessage& message) {
  if (!FMemo || FNowDestroy || !FMemo->HasData()) return false;
  // The halves are read as signed 16-bit values because a captured mouse can be left of or above
  // the window: 0xFFFE must become -2, not 65534.
  const int32_t x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(message.LParam)));
  const int32_t y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(message.LParam)));
  TZqPopupParagraphObjRect rect;
  TCustomParagraphObj* obj = FMemo->GetPopupParagraphObj(x, y, rect);
  if (obj == nullptr) return false;
  // The object gets coordinates relative to its own rectangle. With the rectangle's left at 100, a
  // pointer at x 130 is sent as 30.
  const LPARAM relative = MAKELPARAM(x - rect.scRect.left, y - rect.scRect.top);
  obj->Perform(this, FMemo.get(), rect, message.Msg, message.WParam, relative);
  return true;
}

// =================================================================== focus

void TZqCustomRtfEdit::SetFocus() {
  if (FMemo->FEditOptionsEx.Contains(zqDisableGetFocus)) return;
  // Read before the inherited call, which may give the editor the focus. OnSetFocus thus fires
  // when this call brought the focus, not when the editor already had it.
  const bool had = Focused();
  TCustomControl::SetFocus();
  // DoFocusGained leaves a disabled caret alone, so this state has to follow the same options that
  // CaretSwitchedOff tests.
  FCaret->SetDisabled(FMemo->FEditOptionsEx.Contains(zqDisableCaret) ||
                      (FMemo->FLayoutMode == zqThumbNailView &&
                       FMemo->ViewOptionsEx().Contains(zqAutoThumbnailMode)));
  if (!had && OnSetFocus) OnSetFocus(this);
}

// The default handling comes first and DoEnter after the caret and the broadcast, so an enter
// handler finds the editor in its focused state. WMKillFocus runs the other way round, with the
// default handling last.
void TZqCustomRtfEdit::WMSetFocus(TMessage& message) {
  DefaultHandler(message);
  DoFocusGained();
  int32_t code = 1037;
  HandleEngineBroadcast(FMemo.get(), code, nullptr);
  DoEnter();
  FLastEnterTick = GetTickCount();
}

void TZqCustomRtfEdit::WMKillFocus(TMessage& message) {
  int32_t code = 1038;
  HandleEngineBroadcast(FMemo.get(), code, nullptr);
  DoFocusLost();
  // The field at the cursor is brought up to date before DoExit, so an exit handler meets the
  // updated field.
  UpdateFieldAtCP();
  DoExit();
  DefaultHandler(message);
}

namespace {

// The caret stays off: switched off, or thumbnails that show no text
// cursor.
bool CaretSwitchedOff(TZqRTFEnginePaint* memo) {
  return memo->FEditOptionsEx.Contains(zqDisableCaret) ||
         (memo->FLayoutMode == zqThumbNailView &&
          memo->ViewOptionsEx().Contains(zqAutoThumbnailMode));
}

// Tests HasData() before it asks for the cursor, so callers may use it on an engine without a
// document.
bool HasSelection(TZqRTFEnginePaint* memo) {
  return memo->HasData() && memo->Cursor() != nullptr && memo->Cursor()->IsSelected();
}

}  // namespace

void TZqCustomRtfEdit::DoFocusGained() {
  if (!HandleAllocated() || !Enabled() || FNowDestroy) return;
  // The editor that had the focus before is read here, ahead of the assignment below that replaces
  // it. DoFocusLost does not clear LastFocusedEditor, so it still names that editor after its
  // focus has gone.
  TZqCustomRtfEdit* other = LastFocusedEditor;
  if (other != nullptr && other != this && other->FMemo &&
      other->FMemo->ViewOptions().Contains(zqHideSelectionNonFocussedAndInactive) &&
      HasSelection(other->FMemo.get())) {
    // The selection's look depends on the focus here, so the double buffer is marked invalid
    // before the repaint; otherwise the picture with the old selection could be shown again.
    other->FMemo->_DBufferIsValid = false;
    other->FMemo->Repaint();
  }
  LastFocusedEditor = this;
  if (FMemo->ViewOptions().Contains(zqHideSelectionNonFocussed) && HasSelection(FMemo.get())) {
    FMemo->_DBufferIsValid = false;
    FMemo->Repaint();
  }
  if (CaretSwitchedOff(FMemo.get())) {
    FCaret->Setactive(false);
    FCaret->SetVisible(false);
  } else if (FMemo->HasData()) {
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    if (cursor != nullptr) {
      cursor->SetRTFEngine(FMemo.get());
      // An editor that shows no text block yet starts with the body: the cursor enters it and goes
      // to the start of its first paragraph, if there is one. The new block still needs a layout,
      // which is requested rather than run at once.
      if (FMemo->DisplayedText() == nullptr && FMemo->Body() != nullptr) {
        FMemo->SetDisplayedText(FMemo->Body());
        cursor->EnterBlock(FMemo->Body());
        if (TParagraph* first = FMemo->Body()->FirstPar(); first != nullptr)
          cursor->MoveTo(first, 0, false);
        DelayedReformat();
      }
      // The cursor may be outside any block although a text is displayed. It enters that block
      // before the caret position is worked out from it.
      if (cursor->RTFData() == nullptr && FMemo->DisplayedText() != nullptr)
        cursor->EnterBlock(FMemo->DisplayedText());
    }
    if (!FCaret->Disabled()) {
      // The command that gives the focus back (a menu item's, say) may
      // have changed the text and asked for a layout that has not run:
      // the caret is placed once it has, on the new lines.
      if (PendingUpdate(1)) {
        FShowCursorAfterReformat = true;
      } else {
        FCaret->UpdatePos();
      }
      FCaret->SetVisible(true);
      if (!FCaret->active()) FCaret->Setactive(true);
    }
  }
  // Runs for a switched-off caret too, since the values at the cursor are wanted whether or not a
  // caret is drawn.
  SetFocusValues(false);
  DoChangeCursorPos();
}

void TZqCustomRtfEdit::DoFocusLost() {
  if (FNowDestroy) return;
  // In form completion the edit field under the cursor is left.
  if (FMemo->HasData() && FMemo->FProtectedProp.Contains(ppAllExceptForEditFields)) {
    if (TZqTextObj* field = FieldAtCP(false); field != nullptr) {
      // DoEditFieldFocus needs a variable for its abort answer, but the answer is not used: the
      // focus is already leaving and the loss goes on regardless.
      bool abort = false;
      DoEditFieldFocus(field->Name(), false, field, abort);
    }
  }
  if (HandleAllocated()) FCaret->Setactive(false);
  if (FMemo->ViewOptions().Contains(zqHideSelectionNonFocussed) && HasSelection(FMemo.get())) {
    FMemo->_DBufferIsValid = false;
    FMemo->Repaint();
  }
}

// ================================================= rich-edit compatibility

bool TZqCustomRtfEdit::WMRichEdit(TMessage& message) {
  // This first switch decides whether the message belongs here at all; the second one answers it.
  // A message added to one needs its case in the other.
  switch (message.Msg) {
    case WM_SETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETTEXT:
    case EM_GETSEL:
    case EM_SETSEL:
    case EM_EXGETSEL:
    case EM_EXSETSEL:
    case EM_GETTEXTRANGE:
    case EM_REPLACESEL:
    case EM_GETCHARFORMAT:
    case EM_SETCHARFORMAT:
      break;
    default:
      return false;
  }
  message.Result = 0;
  // The messages are claimed even when they are not served, with the result 0 set above. Past this
  // line the document exists, so the cases below need no test for it.
  if (!FHandleRichEditMsg || FNowDestroy || !FMemo->HasData()) return true;
  switch (message.Msg) {
    case WM_SETTEXT: {
      // The old content is cleared before the new text is set. A null pointer counts as an empty
      // text, so it empties the editor.
      ClearEx(true, true, false);
      const auto* text = reinterpret_cast<const char16_t*>(message.LParam);
      SetText(text != nullptr ? UnicodeString(text) : UnicodeString());
      break;
    }
    case WM_GETTEXTLENGTH:
      message.Result = static_cast<LRESULT>(GetTextFast().size());
      break;
    case WM_GETTEXT: {
      const UnicodeString text = GetTextFast();
      auto* buffer = reinterpret_cast<char16_t*>(message.LParam);
      if (buffer == nullptr) {
        message.Result = static_cast<LRESULT>(text.size());
        break;
      }
      // The size counts UTF-16 units and includes the terminator. For "Hello", size 10 copies 5
      // units and returns 5, while size 4 copies "Hel" and returns 3. Size 0 leaves the buffer
      // untouched, as there is no room even for the terminator.
      const size_t size = message.WParam;
      if (size == 0) break;
      const size_t count = std::min(size - 1, text.size());
      std::copy_n(text.data(), count, buffer);
      buffer[count] = 0;
      message.Result = static_cast<LRESULT>(count);
      break;
    }
    case EM_GETSEL: {
      int32_t pos = 0;
      int32_t len = 0;
      // Without a selection both ends become the cursor position, with a negative position raised
      // to 0. Either pointer may be null, and then that end is not reported.
      if (!GetSelPosLen(pos, len)) {
        pos = std::max(FMemo->Cursor()->position(), 0);
        len = 0;
      }
      if (auto* start = reinterpret_cast<int32_t*>(message.WParam)) *start = pos;
      if (auto* end = reinterpret_cast<int32_t*>(message.LParam)) *end = pos + len;
      break;
    }
    case EM_SETSEL: {
      const auto from = static_cast<int32_t>(static_cast<intptr_t>(message.WParam));
      const auto to = static_cast<int32_t>(message.LParam);
      // The pair 0 and -1 stands for the whole text and must be caught before the ends are sorted,
      // where -1 would become the lower one.
      if (from == 0 && to == -1) {
        SelectAll();
      } else {
        // The ends may come in either order: 8 and 3 select 5 characters from position 3.
        const int32_t low = std::min(from, to);
        const int32_t high = std::max(from, to);
        SetSelPosLen(std::max(low, 0), high - std::max(low, 0), false);
      }
      break;
    }
    case EM_EXGETSEL: {
      auto* range = reinterpret_cast<CHARRANGE*>(message.LParam);
      if (range == nullptr) break;
      int32_t pos = 0;
      int32_t len = 0;
      // Unlike EM_GETSEL, a missing selection is reported as 0 to 0 with result 0, not as the
      // cursor position.
      if (GetSelPosLen(pos, len)) {
        range->cpMin = pos;
        range->cpMax = pos + len;
        message.Result = 1;
      } else {
        range->cpMin = 0;
        range->cpMax = 0;
      }
      break;
    }
    case EM_EXSETSEL: {
      const auto* range = reinterpret_cast<const CHARRANGE*>(message.LParam);
      if (range == nullptr) break;
      // An empty range removes the selection and leaves the cursor where it is, whatever position
      // the range names.
      if (range->cpMin == range->cpMax) {
        HideSelection();
      } else if (range->cpMin == 0 && range->cpMax == -1) {
        SelectAll();
      } else {
        const int32_t low = std::max(std::min(range->cpMin, range->cpMax), 0);
        const int32_t length = std::abs(range->cpMax - range->cpMin);
        SetSelPosLen(low, length, true);
      }
      message.Result = 1;
      break;
    }
    case EM_GETTEXTRANGE:
      EMGetTextRange(message);
      break;
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<const char16_t*>(message.LParam);
      if (text == nullptr) break;
      UnicodeString typed(text);
      // These are two exclusive cases. Run one after the other, the "\r" made from "\r\r" would at
      // once become "\n". The whole string is compared, so a return inside a longer text passes
      // unchanged.
      if (typed == u"\r\r")
        typed = u"\r";
      else if (typed == u"\r")
        typed = u"\n";
      FMemo->InputString(typed, true, FMemo->_CodePage);
      break;
    }
    case EM_GETCHARFORMAT:
      EMGetCharFormat(message);
      break;
    case EM_SETCHARFORMAT:
      EMSetCharFormat(message);
      break;
    default:
      break;
  }
  return true;
}

// Copies a range by walking the paragraphs from cpMin and writing one '\r' between two of them.
// The buffer must hold cpMax - cpMin + 1 units. A negative cpMax turns the walk into a count:
// nothing is written to the buffer, and the end position comes back in cpMax.
void TZqCustomRtfEdit::EMGetTextRange(TMessage& message) {
  auto* range = reinterpret_cast<TEXTRANGEW*>(message.LParam);
  if (range == nullptr || range->lpstrText == nullptr) return;
  TZqRTFDataBlock* block = ActiveText();
  if (block == nullptr) return;
  const int32_t from = std::max(range->chrg.cpMin, 0);
  const bool toEnd = range->chrg.cpMax < 0;
  int32_t left = toEnd ? 0 : std::max(range->chrg.cpMax - from, 0);
  char16_t* out = range->lpstrText;
  int32_t posinpar = 0;
  TParagraph* par = block->SetPosition(from, posinpar);
  // The position is read back from the paragraph found, so that the returned cpMax counts from
  // where the walk really starts. With no paragraph there, the copy is empty and cpMax becomes the
  // start.
  int32_t linear = par != nullptr ? block->GetPosition(par, posinpar) : from;
  while (par != nullptr && (toEnd || left > 0)) {
    const UnicodeString text = par->WideText();
    const auto length = static_cast<int32_t>(text.size());
    while (posinpar < length && (toEnd || left > 0)) {
      if (!toEnd) {
        *out++ = text[static_cast<size_t>(posinpar)];
        --left;
      }
      ++posinpar;
      ++linear;
    }
    // The count ran out inside the paragraph. For the paragraphs "abc" and "de" and the range 0 to
    // 5, "abc" leaves 2, the '\r' leaves 1 and "d" leaves 0: the buffer holds "abc\rd" and cpMax
    // stays 5.
    if (posinpar < length) break;
    TParagraph* next = par->Next();
    if (toEnd) {
      ++linear;  // the paragraph end
    } else {
      // The last paragraph gets no '\r', so a range that reaches beyond the text ends with its
      // last character.
      if (left == 0 || next == nullptr) break;
      *out++ = u'\r';
      --left;
      ++linear;
    }
    par = next;
    posinpar = 0;
  }
  if (!toEnd) *out = 0;
  range->chrg.cpMax = linear;
  message.Result = 1;
}

namespace {

// Pairs a bit of the message with the style in the document. Reading and writing a format both
// loop over the same table, so a new pair serves both directions.
struct TStyleBit {
  uint32_t Mask;
  TOneWrtStyle Style;
};
constexpr TStyleBit kStyleBits[] = {{CFM_BOLD, afsBold},
                                    {CFM_ITALIC, afsItalic},
                                    {CFM_UNDERLINE, afsUnderline},
                                    {CFM_STRIKEOUT, afsStrikeOut},
                                    {CFM_PROTECTED, afsProtected}};

// The fixed part every character format has; the face name follows from
// byte 26 as 8-bit (cbSize 60 to 91) or UTF-16 (above 91) text.
CHARFORMATA& FixedPart(LPARAM lParam) { return *reinterpret_cast<CHARFORMATA*>(lParam); }

}  // namespace

void TZqCustomRtfEdit::EMGetCharFormat(TMessage& message) {
  if (message.LParam == 0) return;
  CHARFORMATA& format = FixedPart(message.LParam);
  if (format.cbSize <= 27) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr) return;
  TZqSelectedTextAttrInterface* source = message.WParam == SCF_SELECTION
                                             ? cursor->SelectedTextAttr()
                                             : cursor->WritingTextAttr();
  if (source == nullptr) return;
  // The caller's mask is not read. It is built anew and tells which of the returned values are
  // known.
  format.dwMask = 0;
  format.dwEffects = 0;
  int32_t mask = 0;
  int32_t on = 0;
  source->ReadValue(ZqAT_CharStyleMask, mask);
  source->ReadValue(ZqAT_CharStyleON, on);
  for (const TStyleBit& bit : kStyleBits) {
    const int32_t styleBit = ZqStyleBit(bit.Style);
    // A style missing from the mask has no definite value and stays out of dwMask. A style in
    // dwMask but not in dwEffects is known to be off.
    if ((mask & styleBit) == 0) continue;
    format.dwMask |= bit.Mask;
    if ((on & styleBit) != 0) format.dwEffects |= bit.Mask;
  }
  float size = 0;
  format.yHeight = 0;
  if (source->GetFontSize(size)) {
    format.dwMask |= CFM_SIZE;
    // Points become twips, 20 to the point: 10.5 points give 210.
    format.yHeight = static_cast<int32_t>(std::lround(size * 20.0f));
  }
  TColor color = 0;
  format.crTextColor = 0;
  if (source->GetColor(color)) {
    format.dwMask |= CFM_COLOR;
    format.crTextColor = static_cast<uint32_t>(color);
  }
  int32_t charset = 0;
  format.bCharSet = 0;
  if (source->GetFontCharset(charset)) {
    format.dwMask |= CFM_CHARSET;
    format.bCharSet = static_cast<uint8_t>(charset);
  }
  UnicodeString face;
  // Below 60 bytes the structure has no room for the 32-byte name, so the name is neither written
  // nor flagged.
  if (format.cbSize >= 60 && source->GetFontName(face)) {
    if (format.cbSize > 91) {
      auto& wide = *reinterpret_cast<CHARFORMATW*>(message.LParam);
      // At most 31 units are copied into the zeroed array of 32, which keeps the name terminated.
      const size_t count = std::min<size_t>(face.size(), 31);
      std::fill(std::begin(wide.szFaceName), std::end(wide.szFaceName), u'\0');
      std::copy_n(face.data(), count, wide.szFaceName);
    } else {
      // The name is converted before it is cut, because the limit of 31 counts bytes of the code
      // page and not characters.
      const std::string bytes = UnicodeToCodePage(GetACP(), face);
      const size_t count = std::min<size_t>(bytes.size(), 31);
      std::fill(std::begin(format.szFaceName), std::end(format.szFaceName), '\0');
      std::memcpy(format.szFaceName, bytes.data(), count);
    }
    format.dwMask |= CFM_FACE;
  }
  message.Result = 1;
}

void TZqCustomRtfEdit::EMSetCharFormat(TMessage& message) {
  if (message.LParam == 0) return;
  const CHARFORMATA& format = FixedPart(message.LParam);
  if (format.cbSize <= 27) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr) return;
  // A request for the selection falls back to the attributes for the next typed text when nothing
  // is selected.
  const bool toSelection = message.WParam == SCF_SELECTION && cursor->IsSelected();
  TZqSelectedTextAttrInterface* target =
      toSelection ? cursor->SelectedTextAttr() : cursor->WritingTextAttr();
  if (target == nullptr) return;
  // The changes are made as one update. The handler below closes it before it passes an exception
  // on, so that the target is not left in an open update.
  target->BeginUpdate();
  try {
    for (const TStyleBit& bit : kStyleBits) {
      // What the mask leaves out keeps its value. A masked style is switched on or off by its
      // effect bit, so a clear effect bit alone changes nothing.
      if ((format.dwMask & bit.Mask) == 0) continue;
      if ((format.dwEffects & bit.Mask) != 0)
        target->IncludeStyle(bit.Style);
      else
        target->ExcludeStyle(bit.Style);
    }
    if ((format.dwMask & CFM_SIZE) != 0)
      target->SetFontSize(static_cast<float>(std::abs(format.yHeight)) / 20.0f);
    if ((format.dwMask & CFM_COLOR) != 0) target->SetColor(static_cast<TColor>(format.crTextColor));
    if ((format.dwMask & CFM_CHARSET) != 0) target->WriteValue(ZqAT_CharCharset, format.bCharSet);
    if ((format.dwMask & CFM_FACE) != 0 && format.cbSize >= 60) {
      UnicodeString face;
      if (format.cbSize > 91) {
        const auto& wide = *reinterpret_cast<const CHARFORMATW*>(message.LParam);
        // The search stops at the end of the array: a name that fills all 32 units without a
        // terminator is taken whole and nothing behind it is read.
        const size_t length =
            std::find(std::begin(wide.szFaceName), std::end(wide.szFaceName), u'\0') -
            std::begin(wide.szFaceName);
        face.assign(wide.szFaceName, length);
      } else {
        const size_t length =
            std::find(std::begin(format.szFaceName), std::end(format.szFaceName), '\0') -
            std::begin(format.szFaceName);
        face = CodePageToUnicode(GetACP(), std::string_view(format.szFaceName, length));
      }
      // An empty name would say nothing about the wanted font, so the current one stays.
      if (!face.empty()) target->SetFontName(face);
    }
  } catch (...) {
    target->EndUpdate();
    throw;
  }
  target->EndUpdate();
  SetFocusValues(true);
  // Decided by the request and not by what was changed, so it also runs when no selection existed
  // and the typing attributes were set.
  if (message.WParam == SCF_SELECTION) DelayedReformat();
  message.Result = 1;
}
