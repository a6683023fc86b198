// Hover feedback: while no button is down, the mouse shows with the screen
// cursor what a press would do and arms it (border sizing, cell, row and
// column selection, object sizing); a dotted caret previews where a click
// would put the cursor; fields, protected and hidden text, hyperlinks and
// bookmarks take a hover style or ask for a hint.
#include "platform/qt/screen.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Twips an unselected object needs on both sides before its handles are
// left to the selection.
constexpr int32_t kSmallObjectTwips = 36;

// Climbs from the paragraph itself through its parents to the nearest table paragraph whose parent
// is a row; null outside a table. In nested tables this gives the innermost cell.
TParagraph* CellOf(TParagraph* par) {
  for (TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (p->prop.Contains(paprIsTable) && p->ParentPar() != nullptr &&
        p->ParentPar()->ParagraphType() == zqIsTableRow) {
      return p;
    }
  }
  return nullptr;
}

// A character style of a character's own attributes.
bool CharHasStyle(TParagraph* par, int32_t pos, TOneWrtStyle style) {
  if (par == nullptr || pos < 0 || pos >= par->CharCount) return false;
  return par->IsCharStyle(pos, ZqStyleBit(style));
}

// HoverStyles gives these fields no hover style but still lets them ask for a hint.
bool IsTocField(const TZqTextObj* obj) { return obj->Name() == UnicodeString(u"__TOC__"); }

// What a kind of special text asks of the hover: a hover style, a hint.
struct TAsks {
  bool Style = false;
  bool Hint = false;
  bool Any() const { return Style || Hint; }
};

}  // namespace

// ================================================================ hover

void TZqCustomRtfEdit::MouseMoveHover(TShiftState Shift, int32_t X, int32_t Y) {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr) return;
  // One hit test feeds every step, so object, paragraph, position and border belong to the same
  // point.
  const TZqMouseHit hit = MouseHitTest(X, Y);
  // Stored before the object's class sees the mouse; HoverStyles reads it again when it arms the
  // field frame.
  cursor->FTextObjectUnderMouse = hit.obj;
  // An object class that handles the move ends the hover here: no caret preview, no sizing and no
  // hover style follow.
  if (DoObjectClassMouse(mbLeft, Shift, 1, hit.obj, X, Y)) return;

  if (FMemo->ViewOptionsEx().Contains(zqCursorPreview) && hit.par != nullptr) {
    FMemo->PaintCursor(zqDottedLine, hit.par, hit.pos, &Canvas(), 0, 0);
    DelayedHideCaret();
  }

  if (FCurrentPageHoverLink != nullptr &&
      EditOptionsEx().Contains(zqTriggerOpenDialogForSectionProps)) {
    Screen().SetCursor(crHandPoint);
    // Records that the cursor shape was changed; HoverOverText goes back to the default shape once
    // no border is under the mouse.
    FNeedToResetCursor = true;
  } else if (hit.obj != nullptr && !cursor->fHasFieldSelection) {
    // During a field selection an object is treated like the text around it, through the next
    // branch.
    HoverOverObject(hit.obj, hit.sizer, Shift, X, Y);
  } else if (!FIgnoreMouse && hit.par != nullptr) {
    HoverOverText(hit.par, hit.border, Shift);
  }
  // Runs last and after each of the branches, so a link can replace the cursor shape they chose.
  HoverStyles(hit.par, hit.pos, hit.border);
}

void TZqCustomRtfEdit::HoverOverObject(TZqTextObj* Obj, TZqPaintSizerRects Sizer, TShiftState Shift,
                                       int32_t X, int32_t Y) {
  if (OnTextObjectMouseMove) {
    // Copies, because the conversion to object coordinates works in place on its arguments.
    int32_t rx = X;
    int32_t ry = Y;
    ObjectRelativePoint(Obj, rx, ry);
    OnTextObjectMouseMove(this, Obj, Obj->ObjRef(), mbLeft, Shift, rx, ry);
  }
  // Checked after the event, so the handler hears of moves even while the editor ignores the
  // mouse.
  if (FIgnoreMouse) return;
  const bool selected = Obj == FMemo->Cursor()->SelectedObject();
  const bool large = Obj->Width() >= kSmallObjectTwips && Obj->Height() >= kSmallObjectTwips;
  TCursor shape = FTextObjectCursor;
  // A small object offers its handles without being selected. Unselected, 30 by 200 twips shows a
  // sizing cursor over a handle, while 200 by 200 shows FTextObjectCursor until it is selected.
  if ((selected || !large) && Sizer != zqSizeNone) {
    shape = SizerCursor(Sizer);
    FTextObjectSizing = true;
    FTextObjectSizingMode = Sizer;
  } else {
    // FTextObjectSizingMode keeps its last value here, so it has a meaning only while
    // FTextObjectSizing is set.
    FTextObjectSizing = false;
  }
  Screen().SetCursor(shape);
  if (shape != crDefault) FNeedToResetCursor = true;
}

void TZqCustomRtfEdit::HoverOverText(TParagraph* Par, const TZqFrameBorder& Border,
                                     TShiftState Shift) {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // The mouse is over text now, so a sizing armed by HoverOverObject must not outlive the move.
  FTextObjectSizing = false;
  const TZqEditOptions options = EditOptions();
  const TZqEditOptionsEx ex = EditOptionsEx();
  TParagraph* cell = CellOf(Par);
  // Arms what a press would do. The sizing paragraph is overwritten even with null, which cancels
  // an earlier sizing, while a null selectCell leaves FMouseSelectCell as it was.
  auto arm = [&](TCursor shape, TParagraph* selectCell, TParagraph* sizePar) {
    Screen().SetCursor(shape);
    FNeedToResetCursor = true;
    FMouseSizeLine = Border;
    if (selectCell != nullptr) FMouseSelectCell = selectCell;
    cursor->FMouseSizePar = sizePar;
  };

  const bool selectionAllowed =
      !ex.Contains(zqIgnoreSingleCellSelection) && !ex.Contains(zqDisableSelection);
  // Compared for equality, not containment: a border that carries further flags is left to the
  // tests below. The tests run in order and the first match decides.
  if (Border == TZqFrameBorder{zqLineBottomLeft} && selectionAllowed &&
      !FMemo->ProtectedProp().Contains(ppAllExceptForEditFields)) {
    arm(crZqArrowTopRight, cell, nullptr);
    return;
  }
  // A cell armed by an earlier move is dropped once the mouse is in another cell.
  if (FMouseSelectCell != nullptr && FMouseSelectCell != cell) FMouseSelectCell = nullptr;

  // Side borders return even when their sizing is off, so row selection at the outer left border
  // is reached when neither side flag is set.
  const bool horizontal = Border.Contains(zqLineLeft) || Border.Contains(zqLineRight);
  if (horizontal) {
    // A border whose sizing is off keeps whatever the cursor showed.
    if (Border.Contains(zqIsTableBorder)) {
      if (options.Contains(zqTableResizing)) arm(crSizeWE, nullptr, cell);
    } else if (options.Contains(zqTableColumnResizing)) {
      arm(crHSplit, nullptr, cell);
    }
    return;
  }
  if (Border.Contains(zqLineBottom)) {
    // With zqTableRowResizingWithCTRL the Ctrl key alone decides; zqTableRowResizing is then not
    // consulted.
    const bool rowSizing = ex.Contains(zqTableRowResizingWithCTRL)
                               ? Shift.Contains(ssCtrl)
                               : options.Contains(zqTableRowResizing);
    // Passes the cell for both purposes: it can be selected as well as sized.
    if (rowSizing) arm(crVSplit, cell, cell);
    return;
  }
  if (Border.Contains(zqIsTableBorder) && Border.Contains(zqLineTop) && selectionAllowed) {
    arm(crZqArrowDown, cell, nullptr);
    return;
  }
  if (Border.Contains(zqIsTableOuterLeftBorder) && selectionAllowed) {
    arm(crZqArrowRight, cell, nullptr);
    return;
  }
  // No border took the move: the default shape returns, and the lines below disarm the sizing.
  if (FNeedToResetCursor || Screen().Cursor() != crDefault) {
    FNeedToResetCursor = false;
    Screen().SetCursor(crDefault);
  }
  FMouseSizeLine = TZqFrameBorder();
  cursor->FMouseSizePar = nullptr;
}

// ========================================================= hover styles

bool TZqCustomRtfEdit::SetHoverRange(TParagraph* StartPar, int32_t StartPos, TParagraph* EndPar,
                                     int32_t EndPos) {
  // Shows the hover range, or clears it when StartPar is null. The result tells whether anything
  // changed and a repaint was requested.
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool had = cursor->Hot_s_par != nullptr;
  if (StartPar == nullptr) {
    if (!had) return false;
    FMemo->SetHOTStyle(nullptr, nullptr, 0, 0, 0);
    Invalidate();
    return true;
  }
  // An unchanged range is left alone; otherwise each mouse move within one link would repaint the
  // editor.
  if (had && cursor->Hot_s_par == StartPar && cursor->Hot_e_par == EndPar &&
      cursor->Hot_s_posinpar == StartPos && cursor->Hot_e_posinpar == EndPos) {
    return false;
  }
  FMemo->SetHOTStyle(StartPar, EndPar, StartPos, EndPos, 0);
  Invalidate();
  return true;
}

// Tries the kinds of text in a fixed order and stops at the first that asks for a style or a hint.
// A kind that asks for nothing passes the position on to the next, and the last line clears the
// old range.
void TZqCustomRtfEdit::HoverStyles(TParagraph* Par, int32_t PosInPar,
                                   const TZqFrameBorder& Border) {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // A field frame armed by an earlier hover goes when the mouse left it.
  auto dropArmedFrame = [&] {
    // Only a frame that a hover armed is dropped here; one started elsewhere lacks this flag and
    // stays.
    if (!FHoverArmedFrame) return;
    FHoverArmedFrame = false;
    if (FFrameVar.active()) FFrameVar.SetActive(false);
    FFrameVar.fWorkObj = nullptr;
  };
  if (FIgnoreMouse || Par == nullptr || Border.Contains(zqLineSmallerThanX)) {
    dropArmedFrame();
    SetHoverRange(nullptr, 0, nullptr, 0);
    return;
  }
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  auto asks = [&](TZqSpecialCharacterAttrKind kind) {
    TAsks a;
    // A kind without attributes, or with hidden ones, asks for nothing.
    TCharacterAttr* attr = data->SpecialTextAttr(kind);
    if (attr == nullptr || attr->Hidden()) return a;
    a.Style = attr->HotStyleIsActive();
    // Includes the test that OnActivateHint is assigned, so the hint lambda may call it unchecked
    // as long as Hint is set.
    a.Hint = attr->OnHintEventIsActive() && static_cast<bool>(OnActivateHint);
    return a;
  };
  auto hint = [&](TZqTextObj* obj, TParagraph* par, int32_t pos) {
    OnActivateHint(this, obj, par, pos);
  };

  // 1. A web link, else the object of the character.
  TZqTextObj* charObj = nullptr;
  bool webLink = false;
  if (OnTestForLinkEvent || FMemo->ViewOptionsEx().Contains(zqUnderlineWebLinks)) {
    if (!GetWebLinkAt(Par, PosInPar).empty()) {
      webLink = true;
      Screen().SetCursor(FHyperLinkCursor);
      if (FHyperLinkCursor != crDefault) FNeedToResetCursor = true;
    }
  }
  // For a web link charObj stays null, which skips the field and merge-field steps and drops a
  // frame armed earlier. The position may also lie behind the last character, where there is no
  // object to read.
  if (!webLink && PosInPar >= 0 && PosInPar < Par->CharCount) charObj = Par->GetObjectRef(PosInPar);
  const bool fieldObject = charObj != nullptr && charObj->ObjType() == zqobjTextObject;

  // 2. Text-object moving arms the frame at a field under the mouse.
  TZqTextObj* under = cursor->FTextObjectUnderMouse;
  const TCharacterAttr* fieldAttr = data->SpecialTextAttr(zqFieldTextObjects);
  if (EditOptionsEx().Contains(zqTextObjectMoving) && fieldAttr != nullptr &&
      !fieldAttr->Hidden() && under != nullptr && fieldObject) {
    // The frame is started anew only for another object or after it went inactive, not on each
    // move over the same field.
    if (!FFrameVar.active() || FFrameVar.fWorkObj != under) {
      int32_t ox = 0;
      int32_t oy = 0;
      int32_t ow = 0;
      int32_t oh = 0;
      // A field drawn in the line has no picture rectangle: its character's.
      const bool placed =
          FMemo->ObjectWindowRect(under, ox, oy, ow, oh, FMousePage) ||
          (under->ParentPar() != nullptr &&
           GetTextScreenRect(under->ParentPar(), under->ParentPosInPar(), ox, oy, ow, oh, true));
      if (placed) {
        FFrameVar.Start(&Canvas(), under, ox, oy, ow, oh);
        FHoverArmedFrame = true;
      }
    }
  } else {
    dropArmedFrame();
  }

  // 3. A field-type text object.
  if (fieldObject) {
    const TAsks a = asks(zqFieldTextObjects);
    if (a.Any()) {
      // The end position is exclusive: a field at 4 gives the range 4 to 5. With a hint but no
      // style, the null start clears the old range.
      SetHoverRange(a.Style ? Par : nullptr, PosInPar, Par, PosInPar + 1);
      if (a.Hint) hint(charObj, Par, PosInPar);
      return;
    }
  }
  // 4. A merge field's own character.
  if (charObj != nullptr && charObj->ObjType() == zqobjMergeField) {
    const TAsks a = asks(zqInsertpoints);
    if (a.Any()) {
      const bool style = a.Style && !IsTocField(charObj);
      SetHoverRange(style ? Par : nullptr, PosInPar, Par, PosInPar + 1);
      if (a.Hint) hint(charObj, Par, PosInPar);
      return;
    }
  }
  // 5. Protected text: the run around the position.
  if (asks(zqProtectedText).Style && CharHasStyle(Par, PosInPar, afsProtected)) {
    // Widened in both directions while the neighbours are protected. With 3 to 6 protected and the
    // mouse at 5, the range becomes 3 to 7, the end exclusive. CharHasStyle is false outside the
    // paragraph, so the run ends there.
    int32_t from = PosInPar;
    int32_t to = PosInPar + 1;
    while (from > 0 && CharHasStyle(Par, from - 1, afsProtected)) --from;
    while (to < Par->CharCount && CharHasStyle(Par, to, afsProtected)) ++to;
    SetHoverRange(Par, from, Par, to);
    return;
  }
  // 6. Hidden text: the run around the position.
  if (const TAsks a = asks(zqHiddenText); a.Any() && CharHasStyle(Par, PosInPar, afsHidden)) {
    int32_t from = PosInPar;
    int32_t to = PosInPar + 1;
    while (from > 0 && CharHasStyle(Par, from - 1, afsHidden)) --from;
    while (to < Par->CharCount && CharHasStyle(Par, to, afsHidden)) ++to;
    SetHoverRange(a.Style ? Par : nullptr, from, Par, to);
    // The hint gets no object, and the start of the run instead of the mouse position, so it is
    // the same anywhere in the run.
    if (a.Hint) hint(nullptr, Par, from);
    return;
  }
  // 7. The pair around the position: hyperlink, merge field, bookmark.
  if (!Border.Contains(zqNoStandardPar)) {
    TParagraph* sp = nullptr;
    TParagraph* ep = nullptr;
    int32_t spos = 0;
    int32_t epos = 0;
    TZqTextObj* pair = TextObjects()->LocateInner(
        Par, PosInPar, TZqTextObjTypes{zqobjHyperlink, zqobjMergeField, zqobjBookmark}, sp, ep,
        spos, epos);
    // Without a pair, or without its start paragraph, there is no range to show.
    if (pair != nullptr && sp != nullptr) {
      if (pair->ObjType() == zqobjHyperlink) {
        const TAsks a = asks(zqHyperlink);
        if (a.Style) {
          SetHoverRange(sp, spos, ep, epos);
          // The pointer shows the link as long as the mouse is over it.
          Screen().SetCursor(FHyperLinkCursor);
          if (FHyperLinkCursor != crDefault) FNeedToResetCursor = true;
          if (a.Hint) hint(pair, Par, PosInPar);
          return;
        }
        // A hint without a style removes the old range and leaves the cursor shape unchanged.
        if (a.Hint) {
          SetHoverRange(nullptr, 0, nullptr, 0);
          hint(pair, Par, PosInPar);
          return;
        }
      } else {
        // Text between a merge field's objects follows zqAutomaticText, whereas the field's own
        // character in step 4 follows zqInsertpoints.
        const TAsks a =
            asks(pair->ObjType() == zqobjMergeField ? zqAutomaticText : zqBookmarkedText);
        if (a.Any()) {
          const bool style = a.Style && !IsTocField(pair);
          SetHoverRange(style ? sp : nullptr, spos, ep, epos);
          if (a.Hint) hint(pair, Par, PosInPar);
          return;
        }
      }
    }
  }
  // Nothing asked for a style or hint, so the range of the previous move goes.
  SetHoverRange(nullptr, 0, nullptr, 0);
}

// Opposite handles share a shape because they size along the same line; a value outside the eight
// handles gets crSizeAll.
TCursor TZqCustomRtfEdit::SizerCursor(TZqPaintSizerRects Handle) {
  switch (Handle) {
    case zqSiz_TL:
    case zqSiz_BR:
      return crSizeNWSE;
    case zqSiz_TM:
    case zqSiz_BM:
      return crSizeNS;
    case zqSiz_TR:
    case zqSiz_BL:
      return crSizeNESW;
    case zqSiz_MR:
    case zqSiz_ML:
      return crSizeWE;
    default:
      return crSizeAll;
  }
}
