// Moving and sizing objects and table borders with the mouse: the rubber
// frame that follows the mouse, and what the release makes of it (an
// object's new place or size, a row's height, a table's margin or width, a
// cell's or a column's width).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/graphics/canvas.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoTyping.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

namespace {

// Corner handles keep the aspect ratio, both while the frame is dragged in Size and when
// FrameSizeTwips turns the frame into an object size.
bool IsCorner(TZqPaintSizerRects Handle) {
  return Handle == zqSiz_TL || Handle == zqSiz_TR || Handle == zqSiz_BR || Handle == zqSiz_BL;
}

// Rounds to the nearest integer with halves going away from zero, so leftward and rightward drags
// of equal length convert to equal amounts.
int32_t RoundToInt(double v) { return static_cast<int32_t>(std::lround(v)); }

// The cell a paragraph lies in (the paragraph itself when it is one); nil
// outside tables.
TParagraph* CellOf(TParagraph* par) {
  // Walking upwards from the paragraph finds the innermost cell first when tables are nested. The
  // parent must be a row, so a paragraph flagged paprIsTable elsewhere in the tree is passed over.
  for (TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (p->prop.Contains(paprIsTable) && p->ParentPar() != nullptr &&
        p->ParentPar()->ParagraphType() == zqIsTableRow) {
      return p;
    }
  }
  return nullptr;
}

// Sets or clears an attribute the way the release decides.
void SetOrRemove(TParagraph* par, int32_t code, bool set, int32_t value) {
  if (set) {
    par->ASet(code, value);
  } else {
    // Deleting the attribute, rather than storing zero, lets a later AGetDef fall back to its
    // default.
    par->ADel(code);
  }
}

}  // namespace

// ================================================================= frame

void TZqDrawFrameVar::Draw() {
  // Draws in XOR mode, so a second call at the same coordinates erases the first, and fVisible
  // records which of the two states is on screen. An inactive frame can still be erased but not
  // shown again. The rectangle fields must not change while fVisible is true, or the old outline
  // stays behind.
  if (FCanvas == nullptr || (!fVisible && !fActive)) return;
  TPen& pen = FCanvas->Pen();
  TBrush& brush = FCanvas->Brush();
  const TColor color = pen.Color();
  const int32_t width = pen.Width();
  const TPenMode mode = pen.Mode();
  const TPenStyle style = pen.Style();
  const TBrushStyle brushStyle = brush.Style();
  pen.SetColor(clWhite);
  pen.SetWidth(1);
  pen.SetMode(pmXor);
  pen.SetStyle(psDot);
  brush.SetStyle(bsClear);
  FCanvas->Rectangle(fx, fy, fx + fw, fy + fh);
  // A second outline one pixel further out makes the frame two pixels thick.
  FCanvas->Rectangle(fx - 1, fy - 1, fx + fw + 1, fy + fh + 1);
  pen.SetColor(color);
  pen.SetWidth(width);
  pen.SetMode(mode);
  pen.SetStyle(style);
  brush.SetStyle(brushStyle);
  fVisible = !fVisible;
}

void TZqDrawFrameVar::Start(TCanvas* Canvas, TZqTextObj* WorkObj, int32_t x, int32_t y, int32_t w,
                            int32_t h) {
  // The old frame has to be erased before its coordinates are overwritten below.
  if (fVisible && FCanvas == Canvas) Draw();
  // A frame left on another canvas went with that canvas's next paint.
  fVisible = false;
  FCanvas = Canvas;
  fWorkObj = WorkObj;
  fx = x;
  fy = y;
  fw = w;
  fh = h;
  // Must be set before the closing Draw, which returns at once for a frame that is neither visible
  // nor active.
  fActive = true;
  FObjectOffsetX = 0;
  FObjectOffsetY = 0;
  Draw();
}

void TZqDrawFrameVar::Move(int32_t dx, int32_t dy, int32_t& X, int32_t& Y) {
  if (dx == 0 && dy == 0) return;
  // Erases at the old place before fx and fy change; the Draw at the end shows the frame at the
  // new one. X and Y are the caller's reference point and advance by the same step, so the next
  // delta starts from here.
  if (fVisible) Draw();
  fx += dx;
  fy += dy;
  X += dx;
  Y += dy;
  Draw();
}

void TZqDrawFrameVar::Size(int32_t dw, int32_t dh, int32_t& X, int32_t& Y,
                           TZqPaintSizerRects Handle) {
  if (dw == 0 && dh == 0) return;
  if (fVisible) Draw();
  // Height per width before this step. A side under 5 pixels gives too coarse a ratio, or a
  // division by zero, so 1.0 is used instead.
  const double ratio = fw < 5 || fh < 5 ? 1.0 : static_cast<double>(fh) / fw;
  // dw and dh are mouse movement, ew and eh the growth of the frame. At a left or top handle the
  // sign flips: dragging zqSiz_TL by dw = -10 widens the frame by 10. Edge handles drop the other
  // axis.
  int32_t ew = dw;
  int32_t eh = dh;
  switch (Handle) {
    case zqSiz_TL:
      ew = -dw, eh = -dh;
      break;
    case zqSiz_TM:
      ew = 0, eh = -dh;
      break;
    case zqSiz_TR:
      ew = dw, eh = -dh;
      break;
    case zqSiz_MR:
      ew = dw, eh = 0;
      break;
    case zqSiz_BR:
      ew = dw, eh = dh;
      break;
    case zqSiz_BM:
      ew = 0, eh = dh;
      break;
    case zqSiz_BL:
      ew = -dw, eh = dh;
      break;
    case zqSiz_ML:
      ew = -dw, eh = 0;
      break;
    default:
      break;
  }
  // The right and bottom edges are taken before the size changes, because they stay fixed when a
  // left or top handle is dragged.
  const int32_t right = fx + fw;
  const int32_t bottom = fy + fh;
  if (IsCorner(Handle)) {
    // The smaller change drives, the other side follows the ratio.
    if (std::abs(ew) < std::abs(eh)) {
      // With a 200 by 100 frame, ratio 0.5, and growth of 10 and 30, the width drives: it becomes
      // 210 and the height 105. On a tie the height drives.
      fw += ew;
      fh = RoundToInt(fw * ratio);
    } else {
      fh += eh;
      fw = RoundToInt(fh / ratio);
    }
  } else {
    fw += ew;
    fh += eh;
  }
  // The limit is applied before the position is derived, so the fixed edge holds even at the
  // smallest size.
  fw = std::max(fw, 1);
  fh = std::max(fh, 1);
  switch (Handle) {
    case zqSiz_TL:
      // For example, fx = 50 and fw = 200 give right = 250; once fw is 210, fx becomes 40. Handles
      // in the default case keep the top left corner and need no shift.
      fx = right - fw;
      fy = bottom - fh;
      break;
    case zqSiz_TM:
    case zqSiz_TR:
      fy = bottom - fh;
      break;
    case zqSiz_BL:
    case zqSiz_ML:
      fx = right - fw;
      break;
    default:
      break;
  }
  // Advances by the raw mouse movement, not by the growth applied, so the reference point stays
  // with the mouse when the ratio or the limit changed the size.
  X += dw;
  Y += dh;
  Draw();
}

void TZqDrawFrameVar::SetActive(bool Value) {
  if (Value) {
    fActive = true;
    if (!fVisible) Draw();
  } else {
    // Erases only a frame that is showing, so switching off twice is harmless. ApplyFrameVar
    // relies on this after the apply methods have already switched it off.
    if (fVisible) Draw();
    fActive = false;
  }
}

// ============================================================ conversions

int32_t TZqCustomRtfEdit::WindowPixelsToTwips(int32_t Pixels) {
  // There are 1440 twips to the inch. At 96 pixels per inch, 96 pixels give 1440 twips at zoom 1
  // and 720 at zoom 2. The fallbacks for resolution and zoom prevent a division by zero.
  const int32_t ppi = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  const double zoom =
      FMemo->CurrentZooming() > 0 ? static_cast<double>(FMemo->CurrentZooming()) : 1.0;
  return RoundToInt(Pixels * 1440.0 / ppi / zoom);
}

void TZqCustomRtfEdit::FrameSizeTwips(TZqTextObj* Obj, int32_t& W, int32_t& H) {
  W = WindowPixelsToTwips(FFrameVar.fw);
  const int32_t cw = Obj->Width();
  // At a corner the height comes from the object's own proportions, not from the frame's rounded
  // pixels. An object of 3000 by 1000 sized to a width of 1500 gets a height of 500.
  if (IsCorner(FTextObjectSizingMode) && cw != 0) {
    H = RoundToInt(static_cast<double>(W) * Obj->Height() / cw);
  } else {
    H = WindowPixelsToTwips(FFrameVar.fh);
  }
  W = std::max(W, 1);
  H = std::max(H, 1);
}

// ======================================================== moved objects

void TZqCustomRtfEdit::ApplyFrameVar() {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  TZqTextObj* obj = FFrameVar.fWorkObj;
  // An object no longer attached to a paragraph is left alone, but the cleanup below still runs.
  if (cursor != nullptr && obj != nullptr && obj->ParentPar() != nullptr) {
    if (obj->PositionMode() != zqotChar) {
      ApplyPositionedObject(obj);
    } else {
      ApplyInlineObject(obj);
    }
  }
  if (cursor != nullptr) cursor->FTextObjectUnderMouse = nullptr;
  // Reached also when an apply method returned early, so a refused move or resize leaves no frame
  // on screen.
  FFrameVar.SetActive(false);
  FFrameVar.fWorkObj = nullptr;
  FHoverArmedFrame = false;
}

void TZqCustomRtfEdit::ApplyPositionedObject(TZqTextObj* Obj) {
  const int32_t left = FFrameVar.fx;
  const int32_t top = FFrameVar.fy;
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t page = 0;
  // A point that maps to no page ends the move before SaveChanging is asked.
  if (!ScreenToRTFPage(left, top, x1, y1, page, false)) return;
  if (!SaveChanging()) return;
  // Headers, footers and text boxes place their objects relative to their
  // own frame on the page.
  TZqRTFDataBlock* block = Obj->ParentPar()->RTFDataBlock();
  TZqRTFDataBlock* shown = FMemo->DisplayedText();
  if (block != nullptr && shown != nullptr && block != shown) {
    if (TZqVirtPage* formatted = shown->PageList().Get(page)) {
      if (const TZqVirtPageRTFDataFrame* frame = formatted->FindRTFData(block)) {
        // A page position of 2000 with the frame starting at 1440 becomes 560. If the page or the
        // frame is not found, the position stays relative to the page.
        x1 -= frame->x;
        y1 -= frame->Y;
      }
    }
  }
  TZqObjectEnv* objects = TextObjects();
  // Sizing does not exclude the move below: dragging a left or top handle also shifts the object's
  // top left corner.
  if (FTextObjectSizing) {
    int32_t w = 0;
    int32_t h = 0;
    FrameSizeTwips(Obj, w, h);
    objects->TextObjectBounds(Obj, w, h);
    if (OnTextObjectResize) OnTextObjectResize(this, Obj, Obj->ObjRef());
  }
  // A locked object can be resized but keeps its place. For others the dropped position replaces
  // right or centre alignment, so both flags are cleared first.
  if (!Obj->Mode().Contains(zqobjLockedPos)) {
    TZqTextObjModes mode = Obj->Mode();
    mode.Exclude(zqobjPositionAtRight);
    mode.Exclude(zqobjPositionAtCenter);
    Obj->SetMode(mode);
    objects->MoveParObjectTo(Obj, nullptr, page, x1, y1, Obj->Wrap());
    if (OnTextObjectMovePosition) OnTextObjectMovePosition(this, Obj, Obj->ObjRef());
  }
  // The frame must be erased while the pixels beneath it are unchanged; after a repaint the XOR
  // would draw it instead.
  FFrameVar.SetActive(false);
  ReformatAndApply();
}

void TZqCustomRtfEdit::ApplyInlineObject(TZqTextObj* Obj) {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // An inline object flows with the text, so sizing changes only its bounds and returns. Moving
  // puts it at the cursor's active position, which must already be the drop point.
  if (FTextObjectSizing) {
    if (!SaveChanging()) return;
    int32_t w = 0;
    int32_t h = 0;
    FrameSizeTwips(Obj, w, h);
    TextObjects()->TextObjectBounds(Obj, w, h);
    if (OnTextObjectResize) OnTextObjectResize(this, Obj, Obj->ObjRef());
    FFrameVar.SetActive(false);
    ReformatAndApply();
    return;
  }
  TParagraph* par = cursor->active_paragraph;
  const int32_t pos = cursor->active_posinpar;
  if (par == nullptr || par->ParagraphType() != zqIsSTDPar) return;
  // Protected text is checked before SaveChanging, so a forbidden drop changes nothing.
  if (FMemo->IsProtected(par, pos, false).Contains(zqNoInsertChar)) return;
  if (!SaveChanging()) return;
  if (!TextObjects()->MoveCharObjectTo(Obj, par, pos)) return;
  if (OnTextObjectMovePosition) OnTextObjectMovePosition(this, Obj, Obj->ObjRef());
  FFrameVar.SetActive(false);
  cursor->SetSelectedObject(Obj);
  ReformatAndApply();
}

// ========================================================= table borders

void TZqCustomRtfEdit::ShowBorderSizingLine(int32_t X, int32_t Y) {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr || CellOf(cursor->FMouseSizePar) == nullptr) return;
  // Outside the allowed range the line stays where it last was. This applies to horizontal lines
  // too.
  if (X < FMouseSizeMinX || X > FMouseSizeMaxX) return;
  if (FMouseSizeLine.Contains(zqLineLeft) || FMouseSizeLine.Contains(zqLineRight)) {
    FMemo->FrameLine(zqVertFrameLine, X);
  } else if (FMouseSizeLine.Contains(zqLineTop) || FMouseSizeLine.Contains(zqLineBottom)) {
    FMemo->FrameLine(zqHorzFrameLine, Y);
  }
}

void TZqCustomRtfEdit::ApplyBorderSizing(int32_t X, int32_t Y, TShiftState Shift) {
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
  if (cursor == nullptr) {
    FMouseSizeing = false;
    return;
  }
  if (cursor->FMouseSizePar == nullptr) cursor->FMouseSizePar = FMouseSelectCell;
  TParagraph* cell = CellOf(cursor->FMouseSizePar);
  const TZqFrameBorder zone = FMouseSizeLine;

  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFProps* props = data->RTFProps();
  // A named local that lives until the method returns, so the attribute changes of the Apply
  // methods called below fall within its scope.
  const TZqAttrUndoLevel level(data, props, EditOptions().Contains(zqActivateUndo));

  X = std::max(X, FMouseSizeMinX);
  // Read before RemoveFrameLine takes the line away. A press and release without movement leaves
  // the table unchanged.
  const bool moved = FMemo->FShowFrameLine != zqNoFrameLine && FMemo->FrameLineWasMoved();
  RemoveFrameLine();
  if (moved && cell != nullptr) {
    const bool horizontal = zone.Contains(zqLineLeft) || zone.Contains(zqLineRight);
    int32_t delta = 0;
    // With a start of 300 and a release at 320, the 20 pixels give 300 twips at 96 pixels per inch
    // and zoom 1. X was limited from below above and is limited from above here.
    if (horizontal) delta = WindowPixelsToTwips(std::min(X, FMouseSizeMaxX) - FMouseSizeStartX);
    if (zone.Contains(zqLineBottom) && !horizontal) {
      ApplyRowHeight(cell, Y, Shift);
    } else if (zone.Contains(zqLineLeft) && zone.Contains(zqIsTableBorder)) {
      ApplyOuterLeftBorder(cell, delta, Shift);
    } else if (zone.Contains(zqLineRight)) {
      ApplyRightBorder(cell, delta, Shift);
    }
  }
  FMouseSizeing = false;
}

void TZqCustomRtfEdit::ApplyRowHeight(TParagraph* Cell, int32_t Y, TShiftState Shift) {
  TParagraph* row = Cell->ParentPar();
  TParagraph* first = row != nullptr ? row->ChildPar() : nullptr;
  if (first == nullptr) return;
  int32_t cx = 0;
  int32_t cy = 0;
  int32_t cw = 0;
  int32_t ch = 0;
  if (!GetTextScreenRect(first, 0, cx, cy, cw, ch, false)) return;
  // The height runs from the top of the row's first cell to the mouse: a top of 100 and a release
  // at 140 give 40 pixels, or 600 twips at 96 pixels per inch and zoom 1.
  const int32_t h = WindowPixelsToTwips(Y - cy);
  if (!SaveChanging()) return;
  const uint32_t options = FMemo->RTFData()->FormatOptionsEx();
  const bool ignoreMin = (options & zqfIgnoreMinimumRowheight) != 0;
  const bool ignoreMax = (options & zqfIgnoreMaximumRowheight) != 0;
  bool setMin = true;
  bool setMax = false;
  // A tiny or negative height, as from a release above the row's top, removes both limits.
  // Otherwise the minimum is set, and Ctrl adds an equal maximum that pins the height. When only
  // the minimum is ignored by the format options, the maximum is set in its place.
  if (h < 11) {
    setMin = false;
  } else if (ignoreMin && !ignoreMax) {
    setMin = false;
    setMax = true;
  } else if (ignoreMax && !ignoreMin) {
    // The minimum alone, as below.
  } else if (Shift.Contains(ssCtrl)) {
    setMax = true;
  }
  SetOrRemove(row, ZqAT_BoxMinHeight, setMin, h);
  SetOrRemove(row, ZqAT_BoxMaxHeight, setMax, h);
  ReformatAndApply();
}

void TZqCustomRtfEdit::ApplyOuterLeftBorder(TParagraph* Cell, int32_t Delta, TShiftState Shift) {
  TParagraph* row = Cell->ParentPar();
  TParagraph* table = row != nullptr ? row->ParentPar() : nullptr;
  if (table == nullptr || table->ParagraphType() != zqIsTable) return;
  if (!SaveChanging()) return;
  // A table without a stored margin counts as 0, and the delta is added to it with its sign.
  table->ASet(ZqAT_BoxMarginLeft, table->AGetDef(ZqAT_BoxMarginLeft, 0) + Delta);
  if (Shift.Contains(ssCtrl)) {
    table->FixAllRightCellWidths(false, 0, EditOptionsEx().Contains(zqAlwaysColWidthPC));
  }
  ReformatAndApply();
}

void TZqCustomRtfEdit::ApplyRightBorder(TParagraph* Cell, int32_t Delta, TShiftState Shift) {
  TParagraph* row = Cell->ParentPar();
  TParagraph* table = row != nullptr ? row->ParentPar() : nullptr;
  if (table == nullptr || table->ParagraphType() != zqIsTable) return;
  if (!SaveChanging()) return;
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool alwaysPC = EditOptionsEx().Contains(zqAlwaysColWidthPC);
  const bool outer = FMouseSizeLine.Contains(zqIsTableBorder);
  if (outer) {
    int32_t w = table->AGetDef(ZqAT_BoxWidth, 0);
    // A stored width of 0 counts as not set, so the current width is the starting point.
    if (w == 0) w = table->CellWidthTwips();
    const bool keep = (FMemo->RTFData()->FormatOptionsEx2() & zqfKeepTablesInTextArea) != 0;
    // Tests the width before the drag. A page width of 0 switches the second test off.
    if (keep || (FMousePageWidthTw > 0 && w >= FMousePageWidthTw)) {
      TParOneParStates state = table->State();
      state.Include(zqstAdjustBoxWidth);
      table->SetState(state);
    }
    table->FixAllRightCellWidths(ctrl, w, alwaysPC || ctrl);
    // 9000 with a delta of -600 stores 8400; a negative result removes the attribute.
    SetOrRemove(table, ZqAT_BoxWidth, w + Delta >= 0, w + Delta);
  } else {
    table->FixAllCellWidths(0);
    int32_t v = Cell->CellWidthTwips();
    if (v <= 0) v = Cell->AGetDef(ZqAT_COLWIDTH, 0);
    // A drag that would leave the cell no width sets no new width.
    if (v + Delta > 0) {
      const bool oneCellOption = EditOptions().Contains(zqTableOneCellResizing);
      // Ctrl inverts the option: exactly one of the two resizes this cell alone, both or neither
      // moves the column edge.
      if (oneCellOption != ctrl) {
        Cell->ADel(ZqAT_COLWIDTH_PC);
        Cell->ASet(ZqAT_COLWIDTH, v + Delta);
      } else {
        int32_t s = 0;
        for (TParagraph* c = row->ChildPar(); c != nullptr && c != Cell; c = c->NextPar()) {
          s += c->AGetDef(ZqAT_COLWIDTH, c->CellWidthTwips());
        }
        // Passes the old and new right edge measured from the row's start. Cells of 2000 and 1500
        // before a cell of 1000, with a delta of 300, move the edge from 4500 to 4800.
        Cell->ASetColumnWidth(s + v, s + v + Delta, oneCellOption);
      }
      // Runs last so that it works from the widths just set.
      if (alwaysPC) table->FixAllRightCellWidths(false, 0, true);
    }
  }
  ReformatAndApply();
}
