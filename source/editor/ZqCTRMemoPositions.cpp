// Window points to pages, page points and text positions; the caret and
// selection handles and the grid buttons that the painter places on the
// pages; and the small cursor, table, field and link queries the clicks
// and jumps rely on.
#include <algorithm>
#include <cmath>

#include "platform/qt/message_queue.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqDynamicObject.h"

namespace {

// Falls back to 96 while no positive screen resolution is known, which also keeps it usable as a
// divisor.
int32_t ScreenPpi() { return ZqScreenResolution > 0 ? ZqScreenResolution : 96; }

}  // namespace

// ============================================================ point mapping

int32_t TZqCustomRtfEdit::CalcMousePageAtXY(int32_t WindowX, int32_t WindowY, bool UseMargins) {
  // Keeps the raw window point next to the converted one in FMouseX and FMouseY, so the whole
  // mouse state describes one and the same lookup.
  FClientMouseX = WindowX;
  FClientMouseY = WindowY;
  int32_t x = WindowX;
  int32_t y = WindowY;
  TZqMouseMarginArea area = zqInsidePaintPage;
  const int32_t page = FMemo->GetPageAtXY(x, y, area, UseMargins);
  FMouseMarginArea = area;
  FMouseX = x;
  FMouseY = y;
  FMouseNoParFound = false;
  // Every negative answer becomes -1. The page size is read only for a real page; after a miss the
  // size fields keep their former values.
  FMousePage = page < 0 ? -1 : page;
  if (FMousePage >= 0) FMemo->GetPaintPageWH(FMousePage, FMousePageWidthTw, FMousePageHeightTw);
  return FMousePage;
}

bool TZqCustomRtfEdit::ScreenToRTFPage(int32_t ScreenX, int32_t ScreenY, int32_t& X, int32_t& Y,
                                       int32_t& RTFPageNr, bool IgnoreX) {
  // X and Y serve as input and output of the engine's lookup, so the caller's variables are
  // overwritten even when no page is found.
  X = ScreenX;
  Y = ScreenY;
  int32_t paintPage = -1;
  return FMemo->GetRTFPageAtXY(X, Y, paintPage, RTFPageNr, IgnoreX) != nullptr;
}

bool TZqCustomRtfEdit::GetLineFromXY(int32_t ScreenX, int32_t ScreenY, TParagraph*& par,
                                     int32_t& posinpar) {
  // The short form needs only the paragraph and position; the other results go into locals and are
  // dropped.
  int32_t rtfPageNr = 0;
  TZqVirtPage* page = nullptr;
  TZqRTFDataBlock* block = nullptr;
  TZqFrameBorder border;
  TZqTextObj* object = nullptr;
  TZqPaintSizerRects sizer = zqSizeNone;
  return GetLineFromXY(ScreenX, ScreenY, par, posinpar, rtfPageNr, page, block, border, object,
                       sizer);
}

bool TZqCustomRtfEdit::GetLineFromXY(int32_t ScreenX, int32_t ScreenY, TParagraph*& par,
                                     int32_t& posinpar, int32_t& RTFPageNr,
                                     TZqVirtPage*& RTFPage, TZqRTFDataBlock*& ARTFData,
                                     TZqFrameBorder& FrameBorder, TZqTextObj*& TextObject,
                                     TZqPaintSizerRects& SizerElement) {
  // All results are cleared first, so a caller that gets false for a point off the pages finds
  // null pointers and no stale values.
  par = nullptr;
  posinpar = 0;
  RTFPageNr = 0;
  RTFPage = nullptr;
  ARTFData = nullptr;
  FrameBorder = TZqFrameBorder();
  TextObject = nullptr;
  SizerElement = zqSizeNone;
  int32_t x = ScreenX;
  int32_t y = ScreenY;
  int32_t paintPage = -1;
  int32_t rtfPageNr = 0;
  // The last argument makes the lookup ignore the horizontal position, so a point beside a page
  // still finds the line at its height.
  RTFPage = FMemo->GetRTFPageAtXY(x, y, paintPage, rtfPageNr, true);
  if (RTFPage == nullptr) {
    aGetLineFromXYPaintPage = -1;
    return false;
  }
  // Remembers the paint page of the latest lookup for later callers; it is -1 when the point hit
  // no page.
  aGetLineFromXYPaintPage = paintPage;
  RTFPageNr = rtfPageNr;
  TObject* link = nullptr;
  // The mode tells the engine that x and y have already been converted by GetRTFPageAtXY, so they
  // are not mapped a second time.
  const bool found = FMemo->GetRTFPositionAtXY(
      paintPage, x, y, ARTFData, par, posinpar, FrameBorder, TextObject, SizerElement, link, false,
      TZqRTFPositionAtXYModes{zqCoordProcessedBy_GetRTFPageAtXY});
  FCurrentPageHoverLink = link;
  return found;
}

bool TZqCustomRtfEdit::GetObjectFromXY(int32_t ScreenX, int32_t ScreenY,
                                       TZqTextObj*& TextObject) {
  TextObject = nullptr;
  int32_t x = ScreenX;
  int32_t y = ScreenY;
  int32_t paintPage = -1;
  int32_t rtfPageNr = 0;
  // Unlike in GetLineFromXY the horizontal position counts here: a point beside the page has no
  // object.
  if (FMemo->GetRTFPageAtXY(x, y, paintPage, rtfPageNr, false) == nullptr) return false;
  TZqRTFDataBlock* block = nullptr;
  TParagraph* par = nullptr;
  int32_t pos = 0;
  TZqFrameBorder border;
  TZqPaintSizerRects sizer = zqSizeNone;
  TObject* link = nullptr;
  const bool found = FMemo->GetRTFPositionAtXY(paintPage, x, y, block, par, pos, border,
                                               TextObject, sizer, link, false,
                                               TZqRTFPositionAtXYModes{});
  // A text position alone is not enough; there must be an object at it.
  return found && TextObject != nullptr;
}

bool TZqCustomRtfEdit::GetPageXYfromXY(int32_t ScreenX, int32_t ScreenY, int32_t& PageNr,
                                       int32_t& PageXTW, int32_t& PageYTW, TParagraph*& par) {
  PageNr = -1;
  par = nullptr;
  PageXTW = 0;
  PageYTW = 0;
  int32_t x = ScreenX;
  int32_t y = ScreenY;
  int32_t paintPage = -1;
  int32_t rtfPageNr = 0;
  TZqVirtPage* page = FMemo->GetRTFPageAtXY(x, y, paintPage, rtfPageNr, false);
  if (page == nullptr) return false;
  PageNr = rtfPageNr;
  // At least 1, because both values are divisors below.
  const int32_t xres = std::max(FMemo->CurrentXPixelsPerInch(), 1);
  const int32_t yres = std::max(FMemo->CurrentYPixelsPerInch(), 1);
  // 96 pixels at 96 ppi give 1440 twips. The product is formed in 64 bits, since x * 1440 passes
  // the 32-bit range from about 1.5 million on.
  PageXTW = static_cast<int32_t>(static_cast<int64_t>(x) * 1440 / xres);
  PageYTW = static_cast<int32_t>(static_cast<int64_t>(y) * 1440 / yres);
  // This is the first text paragraph of the page, not the one under the point. When the page has
  // none the result is false, although the page number and position are already filled in.
  par = page->FindFirstTextParStart(false);
  return par != nullptr;
}

bool TZqCustomRtfEdit::GetTextScreenRect(TParagraph* par, int32_t posinpar, int32_t& X,
                                         int32_t& Y, int32_t& W, int32_t& H, bool CharOffset) {
  return FMemo->GetTextScreenRect(par, posinpar, X, Y, W, H, CharOffset, -1, -1, false);
}

bool TZqCustomRtfEdit::CPMoveTo(int32_t X, int32_t Y, bool DontLeaveDataBlock) {
  int32_t x = X;
  int32_t y = Y;
  // Turns x and y from a window point into the page point that MoveCursor expects.
  const int32_t page = FMemo->GetPageAtXY(x, y, false, false);
  if (page < 0) return false;
  const bool moved = FMemo->MoveCursor(page, x, y, DontLeaveDataBlock);
  if (moved && FCaret) FCaret->UpdatePos();
  return moved;
}

TParagraph* TZqCustomRtfEdit::GetPar(int32_t ParIndex) {
  if (ParIndex < 0 || !FMemo->HasData()) return nullptr;
  TZqRTFDataBlock* block = ActiveText();
  TParagraph* par = block != nullptr ? block->FirstPar() : nullptr;
  // Walks the list from the first paragraph of the active text, counting from 0. An index past the
  // end runs into the null pointer and returns it.
  for (int32_t i = 0; i < ParIndex && par != nullptr; ++i) par = par->Next();
  return par;
}

TParagraph* TZqCustomRtfEdit::TopVisiblePar() {
  TParagraph* par = nullptr;
  int32_t pos = 0;
  // Looks up the window's top left corner. When no paragraph is found there, the first paragraph
  // of the text stands in.
  if (GetLineFromXY(0, 0, par, pos) && par != nullptr) return par;
  return FirstPar();
}

void TZqCustomRtfEdit::SetTopVisiblePar(TParagraph* Value) { (void)Value; }

void TZqCustomRtfEdit::IgnoreMouse() {
  FIgnoreMouse = true;
  FIgnoreMouseMove = true;
  // The cursor also forgets the object under the mouse, so no later step works with a pointer from
  // before the mouse was ignored.
  if (TZqRTFDataCursor* cursor = FMemo->Cursor(); cursor != nullptr) {
    cursor->FTextObjectUnderMouse = nullptr;
  }
}

void TZqCustomRtfEdit::DropWaitingMouseInput() {
  // With a button down the queue must stay as it is: emptying it could swallow the release that
  // ends the press. The coming input is marked as ignored instead.
  if (FInMouseDown || FMemo->_FMouseDown) {
    IgnoreMouse();
    return;
  }
  MSG waiting;
  // Each call removes one waiting mouse message, and the loop ends when none is left.
  while (PeekMessage(&waiting, this, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  if (TZqRTFDataCursor* cursor = FMemo->Cursor(); cursor != nullptr) {
    cursor->FTextObjectUnderMouse = nullptr;
  }
}

// ========================================================= dynamic objects

bool TZqCustomRtfEdit::UpdateDynamicObjectHover(int32_t PaintPage, int32_t X, int32_t Y,
                                                bool Widen, TZqDynamicObject*& DynObj) {
  TZqRTFEnginePaintPages rec;
  TZqVirtPage* page = nullptr;
  TZqDynamicObject* hit = nullptr;
  if (PaintPage >= 0 && FMemo->GetPaintPage(PaintPage, rec, page) && page != nullptr) {
    // The window point in the page's measuring units: the same mapping as
    // the engine's page lookup (desk zoom and the painter's margin shift),
    // so the handles are hit where they are drawn at every zoom.
    const double zoom =
        FMemo->CurrentZooming() > 0 ? static_cast<double>(FMemo->CurrentZooming()) : 1.0;
    const double sppi = ScreenPpi();
    const int32_t xres = FMemo->CurrentXPixelsPerInch();
    const int32_t yres = FMemo->CurrentYPixelsPerInch();
    const double dx = X + FMemo->LeftOffset() - rec.Left - rec.RTFXOff;
    const double dy = Y + FMemo->TopOffset() - rec.Top - rec.RTFYOff;
    // Zoom is taken out first, then screen pixels become measuring units. With zoom 2, a 96 ppi
    // screen and 1440 units per inch, dx = 192 gives 192 / 2 * 1440 / 96 = 1440.
    const auto x = static_cast<int32_t>(std::lround(dx / zoom * xres / sppi));
    const auto y = static_cast<int32_t>(std::lround(dy / zoom * yres / sppi));
    // Widen enlarges the hit area by 60 screen pixels, converted to measuring units, on all four
    // sides.
    const int32_t tol = Widen ? MulDiv(60, yres, static_cast<int32_t>(sppi)) : 0;
    for (TZqVirtPageDynamicObject& entry : page->DynamicObjects) {
      // A page can hold entries of several owners; only those of this engine that are in use may
      // react.
      if (entry.Owner != FMemo.get() || !entry.Used) continue;
      auto* obj = dynamic_cast<TZqDynamicObject*>(entry.Object.get());
      if (obj == nullptr) continue;
      const RECT& r = obj->HotR;
      if (x >= r.left - tol && x <= r.right + tol && y >= r.top - tol && y <= r.bottom + tol) {
        // Where enlarged areas overlap, the first entry in the page's list wins.
        hit = obj;
        break;
      }
    }
  }
  if (hit != nullptr) {
    // Repaints only when the hovered object changes, so moving the mouse within one handle costs
    // no painting.
    if (FMemo->_HoverDynamicObject != hit) {
      FMemo->_HoverDynamicObject = hit;
      Repaint();
    }
    // DynObj is written on a hit only; after a miss the caller's value is untouched.
    DynObj = hit;
    return true;
  }
  // The mouse has left the handle, so one repaint removes its highlighted state.
  if (FMemo->_HoverDynamicObject != nullptr) {
    FMemo->_HoverDynamicObject = nullptr;
    Repaint();
  }
  return false;
}

bool TZqCustomRtfEdit::ActivateDynamicObject(TZqDynamicObject* DynObj, TParagraph* par,
                                             int32_t posinpar) {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (DynObj == nullptr || cursor == nullptr || par == nullptr) return false;
  switch (DynObj->ObjType) {
    case zqObjCPPos:
      cursor->MoveTo(par, posinpar, false, true);
      break;
    // The end of the selection is read before SelectFromHere, which begins a new selection and
    // would lose it. Without a selection the cursor position serves as the end.
    case zqObjSelStart: {
      int32_t endPos = 0;
      TParagraph* endPar = cursor->GetBlockEnd(endPos);
      if (endPar == nullptr) {
        endPar = cursor->active_paragraph;
        endPos = cursor->active_posinpar;
      }
      cursor->SelectFromHere(par, posinpar);
      if (endPar != nullptr) cursor->SelectToHere(endPar, endPos);
      break;
    }
    case zqObjSelEnd:
      // The start stays where it is and only the end moves, so nothing has to be saved first.
      cursor->SelectToHere(par, posinpar);
      break;
    default:
      // Other kinds of object have no action here, and the window is not repainted for them.
      return false;
  }
  Repaint();
  return true;
}

// ================================================= table, field and link

TZqTextObj* TZqCustomRtfEdit::CodeInsideOf(TParagraph* par, int32_t posinpar,
                                           TZqTextObjType objtype) {
  if (par == nullptr) return nullptr;
  // A position on a closing tag still counts as inside, so the matching opening tag is the answer
  // without a walk.
  if (TZqTextObj* here = par->GetObjectRef(posinpar);
      here != nullptr && here->ObjType() == objtype && !here->IsStartTag()) {
    if (TZqTextObj* start = here->StartTag(); start != nullptr) return start;
  }
  // Backwards: a closing object of the type raises the depth, an opening
  // one (not at the start position) ends the walk at depth 0.
  int32_t depth = 0;
  TParagraph* p = par;
  // A position beyond the paragraph is pulled back to its end before the walk begins.
  int32_t pos = std::min(posinpar, p->CharCount);
  bool atStart = true;
  while (p != nullptr) {
    for (; pos >= 0; --pos) {
      TZqTextObj* obj = p->GetObjectRef(pos);
      if (obj != nullptr && obj->ObjType() == objtype) {
        if (obj->IsEndTag()) {
          // Skips whole nested pairs. Walking back from behind A( B( )B, the closing B raises the
          // depth to 1, the opening B lowers it to 0, and the opening A is then returned.
          ++depth;
        } else if (obj->IsStartTag() && !(atStart && p == par && pos == posinpar)) {
          if (depth == 0) return obj;
          --depth;
        }
      }
      atStart = false;
    }
    p = p->prev();
    // Continues with the last character of the previous paragraph. An empty paragraph gives -1,
    // which skips the inner loop and moves on to the one before.
    if (p != nullptr) pos = p->CharCount - 1;
  }
  return nullptr;
}

TZqTextObj* TZqCustomRtfEdit::CodeInsideOf(TZqTextObjType objtype) {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr) return nullptr;
  return CodeInsideOf(cursor->active_paragraph, cursor->active_posinpar, objtype);
}

TZqTextObj* TZqCustomRtfEdit::CodeInsideOf(int32_t X, int32_t Y, TZqTextObjType objtype,
                                           TParagraph*& par, int32_t& pos_in_par) {
  par = nullptr;
  pos_in_par = 0;
  // The outputs are cleared again because a failed lookup may have filled them in part.
  if (!GetLineFromXY(X, Y, par, pos_in_par) || par == nullptr) {
    par = nullptr;
    pos_in_par = 0;
    return nullptr;
  }
  return CodeInsideOf(par, pos_in_par, objtype);
}

TZqTextObj* TZqCustomRtfEdit::FieldAtCP(bool onlyinside) {
  if (!FMemo->HasData()) return nullptr;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return nullptr;
  TParagraph* par = cursor->active_paragraph;
  const int32_t pos = cursor->active_posinpar;
  // With onlyinside false a field tag at the cursor itself counts too. A closing tag is traded for
  // its opening tag, so the caller gets the start object of the field.
  if (!onlyinside) {
    TZqTextObj* here = par->GetObjectRef(pos);
    if (here != nullptr && here->ObjType() == zqobjMergeField) {
      if (here->IsEndTag()) return here->StartTag();
      return here;
    }
  }
  // Directly behind a closing tag the cursor has left the field, so the search ends without a
  // result. Position 0 has no character before it to test.
  if (pos > 0) {
    TZqTextObj* before = par->GetObjectRef(pos - 1);
    if (before != nullptr && before->ObjType() == zqobjMergeField && before->IsEndTag()) {
      return nullptr;
    }
  }
  return CodeInsideOf(par, pos, zqobjMergeField);
}
