// Text positions as window, screen and twip points; the selection's window
// rectangle; the image under a window point; the laid-out text size; and
// the document-wide header, variables, print parameters and spell-check
// settings.
#include <algorithm>
#include <cmath>

#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"

namespace {

// Leaves the placing of text to the engine and only chooses the block, the mode flags and what a
// failed lookup returns. CursorWindowXY and CursorTwipsXY do the lookup behind the cursor getters,
// which turn failure into -1 or false. EngineToScreenX and EngineToScreenY rescale engine pixels
// for image boxes and character heights. Header, variables and print parameters have two homes:
// the loaded document once FIDEValueLoaded is set and data exists, otherwise the editor's own FIDE
// objects; the setters follow the same choice.
int32_t ScreenResolution() { return ZqScreenResolution > 0 ? ZqScreenResolution : 96; }

// Engine pixels at resolution Res to window pixels at the desk's zoom.
int32_t ToScreen(int32_t L, int32_t Res, long double Zoom) {
  // Without a known engine resolution the length becomes 0 instead of a division by zero.
  if (Res <= 0) return 0;
  // The product is formed in long double and rounded once at the end, so no pixel is lost between
  // steps. With L 300, Res 600, a 96 dpi screen and zoom 1.5 the result is 300 * 96 / 600 * 1.5 =
  // 72.
  return static_cast<int32_t>(
      std::lround(static_cast<long double>(L) * ScreenResolution() / Res * Zoom));
}

const TZqGetXYPositionAtRTFModes kWindowPoint{zqCalcScrolling};

}  // namespace

int32_t TZqCustomRtfEdit::EngineToScreenX(int32_t L) const {
  return ToScreen(L, FMemo->FCurrentXPixelsPerInch, FMemo->CurrentZooming());
}

int32_t TZqCustomRtfEdit::EngineToScreenY(int32_t L) const {
  return ToScreen(L, FMemo->FCurrentYPixelsPerInch, FMemo->CurrentZooming());
}

// =============================================================== the cursor

bool TZqCustomRtfEdit::CursorWindowXY(int32_t& X, int32_t& Y) {
  // Both outputs hold -1 on each failing path; the engine writes to locals, so a failed lookup
  // cannot leave half a point behind.
  X = Y = -1;
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return false;
  int32_t page = 0;
  int32_t x = 0;
  int32_t y = 0;
  if (!FMemo->GetXYPositionAtRTF(cursor->RTFData(), cursor->active_paragraph,
                                 cursor->active_posinpar, page, x, y, kWindowPoint)) {
    return false;
  }
  X = x;
  Y = y;
  return true;
}

// -1 stands for no place found. CPXPos and CPYPos each run a full lookup, so a caller who needs
// both coordinates does less work with GetCPXYPoint.
int32_t TZqCustomRtfEdit::CPXPos() {
  int32_t x = -1;
  int32_t y = -1;
  return CursorWindowXY(x, y) ? x : -1;
}

int32_t TZqCustomRtfEdit::CPYPos() {
  int32_t x = -1;
  int32_t y = -1;
  return CursorWindowXY(x, y) ? y : -1;
}

bool TZqCustomRtfEdit::GetCPXYPoint(POINT& ScreenPoint) {
  int32_t x = 0;
  int32_t y = 0;
  if (!CursorWindowXY(x, y)) return false;
  // The caller's point is written only on success and keeps its old content otherwise.
  ScreenPoint = ClientToScreen(POINT{x, y});
  return true;
}

// Unlike CursorWindowXY this does not preset the outputs, so a caller has to initialise them and
// go by the returned bool.
bool TZqCustomRtfEdit::CursorTwipsXY(int32_t& x, int32_t& y) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return false;
  int32_t page = 0;
  return FMemo->GetXYPositionAtRTFTW(cursor->RTFData(), cursor->active_paragraph,
                                     cursor->active_posinpar, page, x, y, false);
}

int32_t TZqCustomRtfEdit::GetXPositionTw() {
  int32_t x = 0, y = 0;
  return CursorTwipsXY(x, y) ? x : -1;
}

int32_t TZqCustomRtfEdit::GetYPositionTw() {
  int32_t x = 0, y = 0;
  return CursorTwipsXY(x, y) ? y : -1;
}

// ========================================================= any text position

POINT TZqCustomRtfEdit::GetPointFromParLin(TParagraph* par, int32_t posinpar) {
  // The zero point is also the answer for a null paragraph or a position that cannot be placed.
  POINT result{0, 0};
  if (par == nullptr || !FMemo->HasData()) return result;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // The cursor's block is tried first; it may be null when there is no cursor.
  TZqRTFDataBlock* cursorBlock = cursor != nullptr ? cursor->RTFData() : nullptr;
  int32_t page = 0, x = 0, y = 0;
  if (FMemo->GetXYPositionAtRTF(cursorBlock, par, posinpar, page, x, y, kWindowPoint)) {
    result = POINT{x, y};
    return result;
  }
  TZqRTFDataBlock* ownBlock = par->RTFDataBlock();
  // The second try uses the block that owns the paragraph, for text outside the block being
  // edited. It is skipped when both blocks are the same, as it would only repeat the failed
  // lookup.
  if (ownBlock != nullptr && ownBlock != cursorBlock &&
      FMemo->GetXYPositionAtRTF(ownBlock, par, posinpar, page, x, y, kWindowPoint)) {
    result = POINT{x, y};
  }
  return result;
}

bool TZqCustomRtfEdit::GetParXYBaselineScreen(TParagraph* par, int32_t posinpar, int32_t& X,
                                              int32_t& Y) {
  X = 0;
  Y = 0;
  if (par == nullptr || !FMemo->HasData()) return false;
  int32_t page = 0;
  // Looks in the paragraph's own block straight away, so the answer does not depend on where the
  // cursor stands.
  return FMemo->GetXYPositionAtRTF(par->RTFDataBlock(), par, posinpar, page, X, Y,
                                   TZqGetXYPositionAtRTFModes{zqUseBaseline, zqCalcScrolling});
}

bool TZqCustomRtfEdit::GetObjXYBottomlineScreen(TZqTextObj* obj, int32_t& X, int32_t& Y,
                                                bool right_pos) {
  X = 0;
  Y = 0;
  if (obj == nullptr || !FMemo->HasData()) return false;
  TParagraph* par = obj->ParentPar();
  if (par == nullptr) return false;
  const int32_t pos = par->PositionOfObject(obj);
  // A negative position means the paragraph does not hold the object, and there is nothing to
  // place.
  if (pos < 0) return false;
  TZqGetXYPositionAtRTFModes mode{zqCalcScrolling, zqUseBottomLine};
  if (right_pos) mode.Include(zqRightPosition);
  int32_t page = 0;
  return FMemo->GetXYPositionAtRTF(par->RTFDataBlock(), par, pos, page, X, Y, mode);
}

TZqTextObj* TZqCustomRtfEdit::GetImageAtXY(int32_t X, int32_t Y, int32_t& img_x, int32_t& img_y,
                                           int32_t& img_w, int32_t& img_h) {
  if (!FMemo->HasData()) return nullptr;
  // GetPageAtXY gets copies because it works on its arguments in place: what it leaves there is
  // read below as twips on the found page. At 96 pixels per inch, 720 twips become 720 * 96 / 1440
  // = 48 engine pixels.
  int32_t x = X;
  int32_t y = Y;
  const int32_t page = FMemo->GetPageAtXY(x, y, false, false);
  if (page < 0) return nullptr;
  const int32_t xres = FMemo->FCurrentXPixelsPerInch;
  const int32_t yres = FMemo->FCurrentYPixelsPerInch;
  TZqTextObj* found = nullptr;
  int32_t ix = 0, iy = 0, iw = 0, ih = 0;
  if (!FMemo->GetImageAtXY(page, MulDiv(x, xres, 1440), MulDiv(y, yres, 1440), found, ix, iy, iw,
                           ih) ||
      found == nullptr) {
    return nullptr;
  }
  // Back to window coordinates: the page's painted edge plus the scaled offset within the page,
  // less the scroll offset. Width and height are only scaled. The four outputs stay untouched
  // whenever nullptr is returned.
  img_x = FMemo->GetPaintPageLeft(page) + EngineToScreenX(ix) - FMemo->LeftOffset();
  img_y = FMemo->GetPaintPageTop(page) + EngineToScreenY(iy) - FMemo->TopOffset();
  img_w = EngineToScreenX(iw);
  img_h = EngineToScreenY(ih);
  return found;
}

// The window rectangle of the selection. An end the engine cannot place
// takes the place of the other end; with neither placed the rectangle is
// empty (all zero).
RECT TZqCustomRtfEdit::SelRect() {
  RECT r{0, 0, 0, 0};
  if (!FMemo->HasData()) return r;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->active_paragraph == nullptr) return r;
  TParagraph* startPar = cursor->active_paragraph;
  int32_t startPos = cursor->active_posinpar;
  // Without a selection both ends are the cursor, so the rectangle has no width and the height of
  // one character.
  TParagraph* endPar = startPar;
  int32_t endPos = startPos;
  if (cursor->IsSelected()) {
    TParagraph* s = cursor->GetBlockStart(startPos);
    TParagraph* e = cursor->GetBlockEnd(endPos);
    if (s != nullptr && e != nullptr) {
      startPar = s;
      endPar = e;
    } else {
      // GetBlockStart and GetBlockEnd may already have changed the positions, so both are set back
      // to the cursor to match the paragraphs, which were not replaced.
      startPos = endPos = cursor->active_posinpar;
    }
  }
  // An end behind the last character moves onto it, so that a measured height exists: with
  // CharCount 5, position 5 becomes 4. An empty paragraph keeps its position.
  if (endPar->CharCount > 0 && endPos >= endPar->CharCount) endPos = endPar->CharCount - 1;
  TZqRTFDataBlock* block = cursor->RTFData();
  int32_t page = 0;
  int32_t x1 = 0, y1 = 0;
  const bool found1 = FMemo->GetXYPositionAtRTF(block, startPar, startPos, page, x1, y1,
                                                kWindowPoint);
  int32_t x2 = 0, y2 = 0;
  const bool found2 = FMemo->GetXYPositionAtRTF(block, endPar, endPos, page, x2, y2,
                                                kWindowPoint);
  if (!found1 && !found2) return r;
  if (!found1) {
    x1 = x2;
    y1 = y2;
  } else if (!found2) {
    x2 = x1;
    y2 = y1;
  }
  // The bottom: the measured height of the last character, converted
  // from the engine's resolution (when the end's own point is known).
  TParagraph* heightPar = found2 ? endPar : startPar;
  const int32_t heightPos = found2 ? endPos : startPos;
  // CharPos can be shorter than the position asks for, as in an empty paragraph; the bottom then
  // stays at the y of the point itself.
  if (heightPos >= 0 && static_cast<size_t>(heightPos) < heightPar->CharPos.size()) {
    y2 += EngineToScreenY(heightPar->CharPos[static_cast<size_t>(heightPos)].Height);
  }
  // A selection over several lines can end further left than it starts, hence min and max. Top
  // belongs to the start and bottom to the end.
  r.left = std::min(x1, x2);
  r.top = y1;
  r.right = std::max(x1, x2);
  r.bottom = y2;
  return r;
}

// ===================================================== size and scrolling

int32_t TZqCustomRtfEdit::TextWidth(int32_t resolution) {
  const int32_t res = FMemo->FCurrentXPixelsPerInch;
  // FTextWidth is in engine pixels: 1200 at 600 per inch, asked for in 1440 per inch, gives 2880.
  // Before a resolution is known the answer is 0.
  return res > 0 ? MulDiv(FMemo->FTextWidth, resolution, res) : 0;
}

int32_t TZqCustomRtfEdit::TextHeight(int32_t resolution) {
  const int32_t res = FMemo->FCurrentYPixelsPerInch;
  return res > 0 ? MulDiv(FMemo->FTextHeight, resolution, res) : 0;
}

void TZqCustomRtfEdit::ScrollLinePos(TParagraph* par, int32_t posinpar) {
  if (par == nullptr || !FMemo->HasData()) return;
  if (FMemo->ScrollLinePos(par, posinpar, nullptr, 0, false)) {
    // The buffered picture shows the old offset, so it is marked stale before the repaint is
    // requested, and only if the engine reports a scroll.
    FMemo->_DBufferIsValid = false;
    Invalidate();
  }
}

// ===================================================== document properties

TTextHeader* TZqCustomRtfEdit::Header() {
  // Returns the live object, not a copy: edits through this pointer change the document directly.
  if (FIDEValueLoaded && FMemo->HasData()) return &FMemo->RTFData()->Header();
  return FIDETextHeader.get();
}

void TZqCustomRtfEdit::SetHeader(const TTextHeader* Value) {
  if (Value == nullptr) return;
  if (FIDEValueLoaded && FMemo->HasData()) {
    TTextHeader& own = FMemo->RTFData()->Header();
    // Passing back the pointer obtained from Header must not assign the object to itself.
    if (&own != Value) own.Assign(Value);
    // In the designer the editor's own copy is kept in step with the document's header.
    if (ComponentState().Contains(csDesigning) && FIDETextHeader.get() != Value) {
      FIDETextHeader->Assign(Value);
    }
  } else if (FIDETextHeader.get() != Value) {
    FIDETextHeader->Assign(Value);
  }
}

TZqRTFExtraDataCollection* TZqCustomRtfEdit::RTFVariables() {
  // A document without variables of its own also falls back to the editor's collection.
  if (FIDEValueLoaded && FMemo->HasData() && FMemo->RTFData()->RTFVariables() != nullptr) {
    return FMemo->RTFData()->RTFVariables();
  }
  return FIDERTFVariables.get();
}

void TZqCustomRtfEdit::SetRTFVariables(const TZqRTFExtraDataCollection* Value) {
  // The getter picks the target, so reading and writing reach the same collection. A null value
  // changes nothing.
  TZqRTFExtraDataCollection* target = RTFVariables();
  if (Value != nullptr && target != nullptr && target != Value) target->Assign(Value);
}

TZqPrintParameter* TZqCustomRtfEdit::PrintParameter() {
  if (FIDEValueLoaded && FMemo->HasData() && FMemo->RTFData()->PrintParameter() != nullptr) {
    return FMemo->RTFData()->PrintParameter();
  }
  return FIDEPrintParameter.get();
}

void TZqCustomRtfEdit::SetPrintParameter(const TZqPrintParameter* Value) {
  // Same rule as for the variables: the target comes from the getter, and null or the target
  // itself is ignored.
  TZqPrintParameter* target = PrintParameter();
  if (Value != nullptr && target != nullptr && target != Value) target->Assign(Value);
}

TZqSpellCheckStrategie TZqCustomRtfEdit::SpellCheckStrategie() const {
  return FMemo->FSpellCheckStrategie;
}

void TZqCustomRtfEdit::SetSpellCheckStrategie(TZqSpellCheckStrategie Value) {
  // Only stores the setting; no check or repaint is started here.
  FMemo->FSpellCheckStrategie = Value;
}

TZqTextObjTypes TZqCustomRtfEdit::SpellIgnoredForObj() const { return FMemo->FSpellIgnoredForObj; }

void TZqCustomRtfEdit::SetSpellIgnoredForObj(const TZqTextObjTypes& Value) {
  FMemo->FSpellIgnoredForObj = Value;
}
