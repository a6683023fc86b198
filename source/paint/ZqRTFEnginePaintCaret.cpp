// Where a text position is on the screen: the caret's rectangle and its
// drawing, the window rectangles of objects, the image under a point,
// placing the cursor at a desk point, scrolling the cursor into view and
// the hot (mouse-over) text range.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gdi/dc.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

// Turns text positions and objects into window rectangles and desk points back into cursor
// positions. The chain for the caret runs from the paint page to the page's line, then to the
// character's measures, and CaretDeskX brings each layout value to pixels at the current zoom.
// Paint pages count from 0 while their RTFPageNr counts from 1, with values below 1 for no page.
// The caret is drawn by inverting pixels, so the last rectangle and mode are kept and must be
// erased before a new one is stored. Scrolling first computes a target and then moves the view.
TZqAltKeyState ZqAltKeyIsDown = nullptr;

namespace {

constexpr char16_t kLineFeed = u'\n';

int32_t NearestInt(long double v) {
  // Infinite and undefined values give 0. The clamp to two thousand million keeps the cast inside
  // the 32-bit range, where an overflow would be undefined.
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp<long double>(std::nearbyint(v), -2e9L, 2e9L));
}

// The characters of a paragraph that have measures: fewer than its text
// while characters put in wait for the layout.
int32_t MeasuredChars(const TParagraph* par) {
  // Callers use this as the upper bound for indexes into CharPos, which may be shorter than the
  // text.
  return std::min(static_cast<int32_t>(par->CharPos.size()), par->CharCount);
}

// The first text paragraph inside a table, row or cell paragraph.
TParagraph* FirstTextParIn(TParagraph* par) {
  // The descent also stops at a container without children, so the result can still be a table
  // paragraph, and null stays null.
  while (par != nullptr && (par->IsTable() || par->ParagraphType() == zqIsTextBoxPar) &&
         par->ChildPar() != nullptr) {
    par = par->ChildPar();
  }
  return par;
}

// The caret's drawing: inverting the rectangle, or the dotted line that
// changes every third pixel of the left edge.
void DrawCaretShape(TCanvas* canvas, const RECT& r, TZqPaintCursorMode mode) {
  if (mode == zqDottedLine) {
    for (int32_t y = r.top; y < r.bottom; y += 3) {
      const TColor c = canvas->Pixels(r.left, y);
      // The XOR is its own reverse, so drawing twice restores the pixel: white 0xFFFFFF becomes
      // 0x6000F0 and then 0xFFFFFF again. The mask keeps the result within the three colour bytes.
      canvas->SetPixels(r.left, y, static_cast<TColor>((c ^ 0x9FFF0F) & 0xFFFFFF));
    }
    return;
  }
  // DSTINVERT also restores the picture when applied a second time, which EraseLastCaret relies
  // on.
  PatBlt(canvas->Handle(), r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
}

}  // namespace

// Layout units of a page to desk pixels at the current zoom.
int32_t TZqRTFEnginePaint::CaretDeskX(int32_t v, int32_t res) const {
  // The value is divided by the page's resolution to get inches: 1440 units at 1440 per inch, on a
  // 96 pixel screen at zoom 1.5, give 144 pixels. Heights use it too, with the vertical
  // resolution. A resolution of 0 or less gives 0 instead of a division by zero.
  if (res <= 0) return 0;
  return NearestInt(static_cast<long double>(v) / res * ScreenPixelsPerInch * FDesktopCurrentZoom);
}

// ============================================================ rectangles

TZqVirtPage* TZqRTFEnginePaint::GetTextPageScreenRect(TParagraph* par, int32_t posinpar,
                                                      int32_t& x, int32_t& y, int32_t& w,
                                                      int32_t& h, int32_t pagenr) {
  x = y = w = h = 0;
  if (par == nullptr) return nullptr;
  // A negative page number asks for the page that holds the position; a negative position is
  // looked up as 0.
  if (pagenr < 0) pagenr = GetPageWithPar(par, std::max(posinpar, 0));
  if (pagenr < 0 || pagenr >= PaintPageCount()) return nullptr;
  const TZqRTFEnginePaintPages& pp = _PaintPages[static_cast<size_t>(pagenr)];
  x = pp.Left - F_LeftOffset;
  y = pp.Top - F_TopOffset;
  w = pp.Right - F_LeftOffset;
  h = pp.Bottom - F_TopOffset;
  // The rectangle is already filled at this point, so a null result does not mean that it is
  // empty.
  if (FDisplayedText == nullptr || pp.RTFPageNr < 1) return nullptr;
  return FDisplayedText->PageList().Get(pp.RTFPageNr - 1);
}

// With CharOffset the result is the place of one character, otherwise that of the whole line. A
// negative linenr or pagenr is worked out from the position. True does not promise that the line
// was found: if the page has no such line, a default rectangle is returned, so callers needing the
// exact place cannot rely on the result alone.
bool TZqRTFEnginePaint::GetTextScreenRect(TParagraph* par, int32_t posinpar, int32_t& x,
                                          int32_t& y, int32_t& w, int32_t& h, bool CharOffset,
                                          int32_t linenr, int32_t pagenr, bool FavourizeEnd) {
  // A row has no text of its own to measure, so its first cell stands for it.
  if (par != nullptr && par->ParagraphType() == zqIsTableRow && par->ChildPar() != nullptr) {
    par = par->ChildPar();
  }
  x = y = w = h = 0;
  // Reset first, so that GetCursorXYWH can tell from a value of 0 or more that this call reached a
  // page.
  FThisRTFPage = -1;
  if (posinpar < 0) posinpar = 0;
  if (par == nullptr || FDisplayedText == nullptr) return false;
  // Characters put in since the paragraph was last measured have no
  // measures yet: the paragraph is not shown as it is until the layout on
  // its way has run, and its old lines tell nothing of the new text.
  if (MeasuredChars(par) < par->CharCount) return false;
  // A paragraph of another block (header, footer, text box) lies in that
  // block's frame on the page.
  TZqRTFDataBlock* frameBlock =
      par->RTFDataBlock() != nullptr && par->RTFDataBlock() != FDisplayedText ? par->RTFDataBlock()
                                                                             : nullptr;
  if (pagenr < 0) pagenr = GetPageWithPar(par, std::min(posinpar, par->CharCount));

  // Each round tries one paint page. The loop goes to an earlier page only when the line number
  // had to be looked up and was not found, and it ends at page 0 at the latest.
  for (;;) {
    if (pagenr < 0 || pagenr >= PaintPageCount()) return false;
    const TZqRTFEnginePaintPages& pp = _PaintPages[static_cast<size_t>(pagenr)];
    const int32_t winLeft = pp.Left - F_LeftOffset;
    const int32_t winTop = pp.Top - F_TopOffset;
    // Default for a line that is not found: the page's corner, one pixel wide and 16 high.
    x = winLeft;
    y = winTop;
    w = 1;
    h = 16;
    if (pp.RTFPageNr < 1) return false;
    TZqVirtPage* page = FDisplayedText->PageList().Get(pp.RTFPageNr - 1);
    if (page == nullptr) return false;
    FThisRTFPage = pp.RTFPageNr - 1;
    TZqVirtPage* linePage = page;
    TZqVirtPageRTFDataFrame* frame = nullptr;
    int32_t fx = 0;
    int32_t fy = 0;
    if (frameBlock != nullptr) {
      frame = page->FindRTFData(frameBlock);
      // The block has no frame on this page, so none of its positions can be shown here.
      if (frame == nullptr) return false;
      // A framed block keeps its lines on its own single page, not in
      // the page list a body has.
      linePage = frameBlock->GetPages(0);
      if (linePage == nullptr) return false;
      fx = frame->x;
      fy = frame->Y;
    }
    // For a framed block the resolution comes from its own page, because the line measures are
    // taken from there.
    const int32_t xres = linePage->FXPixelsPerInch;
    const int32_t yres = linePage->FYPixelsPerInch;
    int32_t lineNr = linenr;
    if (lineNr < 0) {
      // At a line break one position belongs to two lines, and FavourizeEnd is passed on to choose
      // between them. The end of the text has no character of its own and is placed on the last
      // line.
      const int32_t parLine = posinpar < par->CharCount ? par->LineOfPos(posinpar, FavourizeEnd)
                                                        : par->LineCount() - 1;
      lineNr = linePage->LineNrFromParLin(par, parLine);
      if (lineNr < 0 && pagenr > 0) {
        --pagenr;
        continue;
      }
    }
    if (lineNr < 0 || lineNr >= linePage->LineCount()) {
      if (frame != nullptr) {
        // The frame's lower right corner, in window units like the rest.
        x = winLeft + pp.RTFXOff + CaretDeskX(fx + frame->w, xres) - 1;
        y = winTop + pp.RTFYOff + CaretDeskX(fy + frame->h, yres) - 16;
      }
      return true;
    }
    const TZqVirtPageImageLineRef& line = linePage->fLineRes[static_cast<size_t>(lineNr)];
    // GetCursorXYWH takes this false, for a measured paragraph in a table, as a sign of a hidden
    // line and looks for an earlier position that is shown.
    if (line.h == 0 && (line.lineflags & 0x20) != 0) return false;
    y = winTop + pp.RTFYOff + CaretDeskX(line.Y + fy, yres);
    const int32_t lin = line.LineNr;
    const TLine* parLine =
        lin >= 0 && lin < static_cast<int32_t>(par->Lines.size()) ? &par->Lines[static_cast<size_t>(lin)]
                                                                 : nullptr;
    int32_t lx = 0;
    if (CharOffset) {
      const int32_t len = parLine != nullptr ? par->LineLength(lin) : 0;
      TZqRTFDataCollectionBase* data = HasData() ? RTFData() : nullptr;
      const bool rtl = par->prop.Contains(paprRightToLeft);
      // The value 2 stands for right alignment here and 1 for centred, as the branch for empty
      // lines shows.
      const int32_t align = rtl && data != nullptr && data->RTLAlwaysRightAligned
                                ? 2
                                : par->AGetDefInherited(ZqAT_Alignment, 0);
      const int32_t lineStart = parLine != nullptr ? parLine->CharStart : 0;
      const int32_t lineHeight = CaretDeskX(line.h, yres);
      // An empty line that is centred or right aligned has no character to give an x position, so
      // it is handled apart, from the line's width.
      if (len > 0 || (align != 1 && align != 2)) {
        if (posinpar < par->CharCount || rtl) {
          // In a right-to-left paragraph the end of the text comes here too, so the position is
          // limited to the last character. An empty paragraph gives 0 and then counts as not
          // measured.
          const int32_t pos = std::min(posinpar, std::max(par->CharCount - 1, 0));
          const bool measured =
              par->CharCount > 0 && static_cast<size_t>(pos) < par->CharPos.size();
          const TZqCharPos measuredPos =
              measured ? par->CharPos[static_cast<size_t>(pos)] : TZqCharPos{};
          const TZqCharPos* cp = measured ? &measuredPos : nullptr;
          if (cp != nullptr && cp->Width != 0) {
            w = CaretDeskX(cp->Width, xres);
            h = CaretDeskX(cp->Height, yres);
          } else {
            // A character without width still needs a visible caret, so it gets one pixel and the
            // height of the line.
            w = 1;
            h = lineHeight;
          }
          int32_t rw = 0;
          lx = par->LineXFromPos(lin, posinpar - lineStart, rw) + line.x + line.txoff + fx;
          // For right-to-left text the width reported along with the x position replaces the one
          // read from the character.
          if (rtl && rw > 0) w = CaretDeskX(rw, xres);
        } else {
          int32_t rw = 0;
          lx = par->LineXFromPos(lin, par->CharCount - lineStart, rw) + line.x + line.txoff + fx;
          const int32_t c = par->CharCount - 1;
          if (c >= 0) {
            // This index is valid because the function has already returned for paragraphs with
            // fewer measures than characters.
            const TZqCharPos& last = par->CharPos[static_cast<size_t>(c)];
            if (par->CharItem[static_cast<size_t>(c)] == kLineFeed) {
              lx -= last.xoff;
            } else if (posinpar == par->CharCount && len == 1) {
              // A last character that stands alone on its line adds its own width, which puts the
              // caret behind it.
              lx += last.Width;
            } else if (par->CharCount == 1 ||
                       (c > 0 && par->CharItem[static_cast<size_t>(c - 1)] == kLineFeed)) {
              lx += last.Width;
            }
          }
          int32_t k = c;
          while (k >= 0 && par->CharPos[static_cast<size_t>(k)].Width == 0) --k;
          // The size comes from the last character that has a width. If there is none, an empty
          // paragraph uses its default height when it has one, and the line's height serves
          // otherwise.
          if (k >= 0) {
            w = CaretDeskX(par->CharPos[static_cast<size_t>(k)].Width, xres);
            h = CaretDeskX(par->CharPos[static_cast<size_t>(k)].Height, yres);
          } else {
            w = 1;
            h = par->CharCount == 0 && par->_DefaultHeight > 0
                    ? CaretDeskX(par->_DefaultHeight, yres)
                    : lineHeight;
          }
        }
      } else {
        lx = line.x;
        // The caret moves by half the line's width when centred and by all of it when right
        // aligned: a width of 600 gives 300 or 600.
        if (parLine != nullptr) lx += align == 1 ? parLine->RectWidth / 2 : parLine->RectWidth;
        w = 1;
        h = 16;
      }
      if (par->ParagraphType() != zqIsTableRow) {
        const int32_t base = CaretDeskX(line.tybase, yres);
        // A character lower than the base line's distance is moved down to stand on it: with a
        // base of 20 and a height of 14, y grows by 6. Taller ones stay at the top of the line.
        if (h < base) y += base - h;
      }
    } else {
      // Only a negative text offset counts, as it makes the line begin further left. A positive
      // one is an indent inside the line's rectangle.
      lx = line.x + (line.txoff < 0 ? line.txoff : 0);
      w = CaretDeskX(parLine != nullptr ? parLine->RectWidth : line.w, xres);
      w = std::max(w, CaretDeskX(line.w, xres));
      h = CaretDeskX(line.h, yres);
    }
    x = winLeft + pp.RTFXOff + CaretDeskX(lx, xres);
    return true;
  }
}

namespace {

// An inline picture in the text: it stands on the base line and takes
// room in the line, unlike one placed beside or behind the text.
bool IsInlinePicture(TParagraph* par, int32_t pos) {
  if (!par->IsCharObject(pos)) return false;
  const TZqTextObj* obj = par->GetObjectRef(pos);
  return obj != nullptr && obj->ObjType() == zqobjImage &&
         !obj->Mode().Contains(zqobjRelativeToParagraph) &&
         !obj->Mode().Contains(zqobjRelativeToPage);
}

}  // namespace

// The caret at an inline picture (before it, or at the end of a text that
// ends with one) is as tall as the text beside the picture, not as the
// picture: the nearest character of text on either side gives its height,
// else the paragraph's default line height. The caret keeps its bottom on
// the base line, where the picture stands.
void TZqRTFEnginePaint::TextHeightBesidePicture(TParagraph* par, int32_t posinpar, int32_t& y,
                                                int32_t& h) {
  const int32_t n = par->CharCount;
  // Every index below goes up to n - 1, so a paragraph that is not fully measured is left alone.
  if (n == 0 || par->CharPos.size() < static_cast<size_t>(n)) return;
  int32_t at = std::min(posinpar, n - 1);
  // At the end of the text the last character with a width decides, since characters without width
  // may follow the picture.
  if (posinpar >= n) {
    while (at >= 0 && par->CharPos[static_cast<size_t>(at)].Width == 0) --at;
  }
  if (at < 0 || par->CharPos[static_cast<size_t>(at)].Width == 0 || !IsInlinePicture(par, at)) {
    return;
  }
  const int32_t pictureH = par->CharPos[static_cast<size_t>(at)].Height;
  if (pictureH <= 0) return;
  // Objects, line feeds and characters without a size are passed over, so another picture never
  // supplies the height.
  auto isText = [&](int32_t i) {
    return par->CharPos[static_cast<size_t>(i)].Width != 0 &&
           par->CharPos[static_cast<size_t>(i)].Height != 0 && !par->IsCharObject(i) &&
           par->CharItem[static_cast<size_t>(i)] != kLineFeed;
  };
  int32_t textH = 0;
  // Text before the picture wins, and the second loop runs only if nothing was found. Both search
  // the whole paragraph, not just the picture's line.
  for (int32_t i = at - 1; i >= 0 && textH == 0; --i) {
    if (isText(i)) textH = par->CharPos[static_cast<size_t>(i)].Height;
  }
  for (int32_t i = at + 1; i < n && textH == 0; ++i) {
    if (isText(i)) textH = par->CharPos[static_cast<size_t>(i)].Height;
  }
  if (textH == 0) textH = par->_DefaultHeight;
  if (textH <= 0 || textH >= pictureH) return;
  // The ratio of two layout heights is applied to the pixel height, so the zoom is kept: 100
  // pixels for a picture of 2000 beside text of 300 become 15, and y moves down by 85. The result
  // is at least 1.
  const int32_t newH = std::max(1, MulDiv(h, textH, pictureH));
  y += h - newH;
  h = newH;
}

// Finds the caret for the given position or, with a null par, for the cursor's own, and stores the
// corner in FCursorX and FCursorY. It may return coordinates even when the result is false,
// because the page margins then serve as a substitute.
bool TZqRTFEnginePaint::GetCursorXYWH(int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                                      TParagraph* par, int32_t posinpar) {
  X = Y = W = H = 0;
  if (FSwitchPathFocusIfNeeded) return false;
  TZqRTFDataCursor* cursor = HasData() ? Cursor() : nullptr;
  bool favour = false;
  const bool own = par == nullptr;
  if (own) {
    if (cursor == nullptr) return false;
    par = cursor->active_paragraph;
    posinpar = cursor->active_posinpar;
    // The cursor can stand on a table or text box paragraph, which has no characters to measure,
    // so the first text inside takes its place.
    if (par != nullptr && (par->IsTable() || par->ParagraphType() == zqIsTextBoxPar)) {
      par = FirstTextParIn(par);
      posinpar = 0;
    }
    favour = cursor->ShowCAtLineEnd;
  }
  if (par == nullptr) return false;
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool ok = GetTextScreenRect(par, posinpar, x, y, w, h, true, -1, -1, favour);
  bool retried = false;
  int32_t retryW = 0;
  TZqRTFDataCollectionBase* data = HasData() ? RTFData() : nullptr;
  const bool hideOverflow =
      data == nullptr || (data->FormatOptionsEx2() & zqfDontHideOverflowLinesInTableCells) == 0;
  // Only a laid-out cell hides lines; one that waits for its layout has
  // no place for any of its positions yet.
  const bool laidOut = MeasuredChars(par) >= par->CharCount;
  if (!ok && laidOut && hideOverflow && par->ParentTable() != nullptr) {
    // A line hidden by a row of limited height: the caret stands at the
    // last position that is shown.
    TParagraph* p = par;
    int32_t pos = posinpar;
    for (;;) {
      if (pos > 0) {
        --pos;
      } else {
        TParagraph* prev = p->PrevPar();
        // The walk backwards stops at the start of the cell's text or at a nested table, so the
        // caret does not leave the cell for another one.
        if (prev == nullptr || prev->ParentPar() == nullptr || prev->IsTable()) break;
        p = prev;
        pos = p->CharCount;
      }
      retried = true;
      ok = GetTextScreenRect(p, pos, x, y, w, h, true, -1, -1, false);
      // Kept apart from w, since the last attempt at the start of the paragraph overwrites w; 4 is
      // the width when no earlier position was shown.
      retryW = ok ? w : 4;
      if (ok) break;
    }
    if (!ok) ok = GetTextScreenRect(par, 0, x, y, w, h, true, -1, -1, false);
  }
  if (own && FThisRTFPage >= 0) cursor->cursor_active_page = FThisRTFPage;
  // After a retry the rectangle belongs to another position, so the height beside a picture at the
  // original one would not fit it.
  if (ok && !retried) TextHeightBesidePicture(par, posinpar, y, h);
  H = h;
  X = x;
  Y = y;
  const bool inserting = cursor == nullptr || cursor->FInserting;
  if (retried) {
    // The replacement position gives the width. Otherwise a block or overwrite caret covers the
    // measured character, and an insertion caret is 2 pixels wide, or 1 when it is at most 7 high.
    W = retryW;
  } else if ((!inserting || BlockCursor) && posinpar >= 0 && posinpar < MeasuredChars(par)) {
    W = CaretDeskX(par->CharPos[static_cast<size_t>(posinpar)].Width, FCurrentXPixelsPerInch);
  } else {
    W = H > 7 ? 2 : 1;
  }
  if (!ok && X == 0 && data != nullptr) {
    // The margins are in 1440ths of an inch, so a margin of 1440 at 96 pixels per inch and zoom 1
    // gives 96.
    const long double scale = ScreenPixelsPerInch * FDesktopCurrentZoom / 1440.0L;
    X = NearestInt(data->Header().LeftMargin() * scale);
    Y = NearestInt(data->Header().TopMargin() * scale);
  }
  FCursorX = X;
  FCursorY = Y;
  return ok;
}

// ================================================================= caret

bool TZqRTFEnginePaint::PaintCursor(TZqPaintCursorMode Mode, TParagraph* par, int32_t posinpar,
                                    TCanvas* aCanvas, int32_t xoff, int32_t yoff) {
  TCanvas* canvas = aCanvas != nullptr ? aCanvas : FLastScreenCanvas;
  if (canvas == nullptr) return false;
  if (Mode == zqDontDrawCaret) {
    EraseLastCaret(canvas);
    return false;
  }
  int32_t X = 0, Y = 0, W = 0, H = 0;
  GetCursorXYWH(X, Y, W, H, par, posinpar);
  if (Mode == zqInvertedLine || Mode == zqDottedLine) W = 1;
  X += xoff;
  Y += yoff;
  const RECT r{X, Y, X + W, Y + H};
  if (Mode == zqSolidCaret) {
    // The solid caret is painted over the picture and not remembered, so it cannot be removed by
    // inverting; only new painting clears it.
    EraseLastCaret(canvas);
    canvas->Brush().SetStyle(bsSolid);
    canvas->Brush().SetColor(clBlack);
    canvas->FillRect(r);
    return false;
  }
  // Drawing the same caret again would invert it back and make it vanish.
  if (FHasLastCaret && FLastCaretRect.left == r.left && FLastCaretRect.top == r.top) return false;
  // The old shape must go before the stored rectangle and mode are replaced, because both are
  // needed to undo it.
  EraseLastCaret(canvas);
  FLastCaretRect = r;
  FHasLastCaretMode = Mode;
  FHasLastCaret = true;
  DrawCaretShape(canvas, r, Mode);
  return false;
}

void TZqRTFEnginePaint::EraseLastCaret(TCanvas* canvas) {
  if (!FHasLastCaret || canvas == nullptr) return;
  try {
    // The shape is repeated with the mode it was drawn in, which brings back the pixels. The flag
    // falls only after that succeeded, and an exception while drawing does not leave this
    // function.
    DrawCaretShape(canvas, FLastCaretRect, FHasLastCaretMode);
    FHasLastCaret = false;
  } catch (...) {
  }
}

// ======================================================= objects, images

bool TZqRTFEnginePaint::ObjectWindowRect(TZqTextObj* TextObject, int32_t& X, int32_t& Y,
                                         int32_t& W, int32_t& H, int32_t CurrentPaintPageNr) {
  X = Y = W = H = 0;
  if (TextObject == nullptr || TextObject->ParentPar() == nullptr || FDisplayedText == nullptr) {
    return false;
  }
  TParagraph* par = TextObject->ParentPar();
  TZqRTFDataBlock* objBlock = par->RTFDataBlock();
  TZqRTFDataCursor* cursor = HasData() ? Cursor() : nullptr;
  TZqRTFDataBlock* cursorBlock = cursor != nullptr ? cursor->RTFData() : nullptr;
  int32_t paintPage = -1;
  TZqVirtPage* page = nullptr;
  int32_t frameX = 0;
  int32_t frameY = 0;
  // An object of the body, or of a block other than the cursor's, is found through its page
  // number. The paint page is the one whose number, counted from 1, is one higher.
  if (cursorBlock == FDisplayedText || objBlock != cursorBlock) {
    const int32_t objPage = TextObject->ParentRTFPage();
    if (objPage >= 0) {
      for (int32_t i = 0; i < PaintPageCount(); ++i) {
        if (_PaintPages[static_cast<size_t>(i)].RTFPageNr == objPage + 1) {
          paintPage = i;
          break;
        }
      }
    }
  } else if (objBlock != nullptr) {
    // The object lies in the block being edited (a header, a text box):
    // its lines are on the block's own first page, placed by the frame.
    page = objBlock->GetPages(0);
    paintPage = CurrentPaintPageNr;
    if (CurrentPaintPageNr >= 0 && CurrentPaintPageNr < PaintPageCount()) {
      POINT off{};
      const int32_t rtfPage = _PaintPages[static_cast<size_t>(CurrentPaintPageNr)].RTFPageNr - 1;
      if (RTFDataOffset(rtfPage, objBlock, off, false)) {
        frameX = off.x;
        frameY = off.y;
      }
    }
  }
  // If neither way gave a paint page, the page with the object's text position is used.
  if (paintPage < 0 || paintPage >= PaintPageCount()) {
    paintPage = GetPageWithPar(par, TextObject->ParentPosInPar());
  }
  if (paintPage < 0 || paintPage >= PaintPageCount()) return false;
  const TZqRTFEnginePaintPages& pp = _PaintPages[static_cast<size_t>(paintPage)];
  if (page == nullptr) {
    if (pp.RTFPageNr < 1) return false;
    page = FDisplayedText->PageList().Get(pp.RTFPageNr - 1);
  }
  if (page == nullptr) return false;
  TZqVirtPageImage* image = page->FindImage(TextObject);
  if (image == nullptr) return false;
  const TTextObjType position = TextObject->PositionMode();
  // Only objects placed relative to a paragraph or page get the frame's offset here; for the
  // others it is set back to zero.
  if (position != zqotPar && position != zqotPage) frameX = frameY = 0;
  const int32_t xres = page->FXPixelsPerInch;
  const int32_t yres = page->FYPixelsPerInch;
  X = pp.Left - F_LeftOffset + pp.RTFXOff + CaretDeskX(image->x + frameX + image->Offset(), xres);
  Y = pp.Top - F_TopOffset + pp.RTFYOff + CaretDeskX(image->y + frameY + image->Offset(), yres);
  W = CaretDeskX(image->w, xres);
  H = CaretDeskX(image->h, yres);
  return true;
}

// Takes a point on a paint page and returns the image there with its rectangle in the page's own
// units, without zoom or scroll offset. The body is searched before the page's other elements, so
// it wins where they overlap.
bool TZqRTFEnginePaint::GetImageAtXY(int32_t PaintPageNr, int32_t X, int32_t Y,
                                     TZqTextObj*& TextObject, int32_t& img_x, int32_t& img_y,
                                     int32_t& img_w, int32_t& img_h) {
  TextObject = nullptr;
  img_x = img_y = img_w = img_h = 0;
  if (PaintPageNr < 0 || PaintPageNr >= PaintPageCount() || FDisplayedText == nullptr) {
    return false;
  }
  const int32_t rtfPage = _PaintPages[static_cast<size_t>(PaintPageNr)].RTFPageNr;
  if (rtfPage < 1) return false;
  TZqVirtPage* page = FDisplayedText->PageList().Get(rtfPage - 1);
  if (page == nullptr) return false;
  auto search = [&](TZqVirtPage* p, int32_t ox, int32_t oy) {
    TZqVirtPageImage* image = nullptr;
    TZqPageHoverRects* link = nullptr;
    // The point is moved into the element's own coordinates first. A hit on a link alone or on an
    // image without an object does not count.
    if (p == nullptr || !p->FindImageOrLink(this, X - ox, Y - oy, image, link, tsIgnore) ||
        image == nullptr || image->textobj == nullptr) {
      return false;
    }
    TextObject = image->textobj;
    const TTextObjType position = TextObject->PositionMode();
    const bool shifted = position == zqotPar || position == zqotPage;
    // The found rectangle is moved back by the element's offset, but just for objects placed
    // relative to a paragraph or page.
    img_x = image->x + (shifted ? ox : 0);
    img_y = image->y + (shifted ? oy : 0);
    img_w = image->w;
    img_h = image->h;
    return true;
  };
  if (search(page, 0, 0)) return true;
  // Elements are asked for by number from 1 until none is returned, which ends the search without
  // a hit.
  for (int32_t i = 1;; ++i) {
    int32_t ox = 0;
    int32_t oy = 0;
    TZqVirtPage* element = page->ElementPage(i, ox, oy);
    if (element == nullptr) return false;
    if (search(element, ox, oy)) return true;
  }
}

// ========================================================= moving, scroll

bool TZqRTFEnginePaint::MoveCursor(int32_t PaintPageNr, int32_t X, int32_t Y,
                                   bool DontLeaveDataBlock) {
  // Handlers called below could start another move. The flag refuses it, and the guard clears the
  // flag on every way out.
  if (FInPaintMoveCursor || !HasData()) return false;
  FInPaintMoveCursor = true;
  struct TGuard {
    bool& flag;
    ~TGuard() { flag = false; }
  } guard{FInPaintMoveCursor};
  FLastBodyPaintPage = std::max(PaintPageNr, 0);
  const bool validPage = PaintPageNr >= 0 && PaintPageNr < PaintPageCount();
  if (validPage) {
    // Width in pixels becomes 1440ths: 794 pixels at 96 per inch give 11910. A point beyond the
    // right edge counts as lying on it.
    const int32_t widthTw =
        MulDiv(_PaintPages[static_cast<size_t>(PaintPageNr)].Width, 1440, ScreenPixelsPerInch);
    X = std::min(X, widthTw);
  }
  TZqRTFDataCursor* cursor = Cursor();
  TZqRTFDataBlock* block = nullptr;
  TParagraph* par = nullptr;
  int32_t pos = 0;
  TZqFrameBorder border;
  TZqTextObj* object = nullptr;
  TZqPaintSizerRects sizer = zqSizeNone;
  TObject* link = nullptr;
  const bool found = GetRTFPositionAtXY(PaintPageNr, X, Y, block, par, pos, border, object, sizer,
                                        link, true, TZqRTFPositionAtXYModes{});
  cursor->FMoved = false;
  FPagingOff = 0;
  bool belowText = false;
  if (par == nullptr && validPage) {
    // No text of the cursor's block lies there: the text of a header,
    // footer or note shown on the page under the point takes the cursor,
    // at the character under the point, so that a click on its words
    // edits them where they stand.
    TZqRTFDataBlock* frameBlock = nullptr;
    TParagraph* framePar = nullptr;
    int32_t framePos = 0;
    TZqFrameBorder frameBorder;
    TZqTextObj* frameObject = nullptr;
    TZqPaintSizerRects frameSizer = zqSizeNone;
    TObject* frameLink = nullptr;
    // The second search can change these two members. If its result is not used, the values of the
    // first are put back, since they decide about the line end and the fallback below.
    const bool atLineEnd = FXAtLineEnd;
    const bool belowLines = _FindLineXYBelowText;
    GetRTFPositionAtXY(PaintPageNr, X, Y, frameBlock, framePar, framePos, frameBorder,
                       frameObject, frameSizer, frameLink, true,
                       TZqRTFPositionAtXYModes{zqRTFData_HasPriority});
    if (framePar != nullptr && framePar->RTFDataBlock() != FDisplayedText) {
      block = framePar->RTFDataBlock();
      par = framePar;
      pos = framePos;
      border = frameBorder;
    } else {
      FXAtLineEnd = atLineEnd;
      _FindLineXYBelowText = belowLines;
    }
  }
  if (par == nullptr && validPage) {
    const TZqRTFEnginePaintPages& pp = _PaintPages[static_cast<size_t>(PaintPageNr)];
    const int32_t topTw = MulDiv(pp.MarginTop, 1440, ScreenPixelsPerInch);
    const int32_t bottomTw = MulDiv(pp.Height - pp.MarginBottom, 1440, ScreenPixelsPerInch);
    // Points above the top margin go to the start of the header's text and points below the bottom
    // margin to the footer's, if the page has one.
    if (Y < topTw || Y > bottomTw) {
      TZqRTFDataBlock* frameBlock =
          GetRTFBlockOnPaintPage(Y < topTw ? zqIsHeader : zqIsFooter, PaintPageNr);
      if (frameBlock != nullptr) {
        block = frameBlock;
        par = frameBlock->FirstPar();
        pos = 0;
      }
    }
    if (par == nullptr) {
      block = FDisplayedText;
      int32_t p = 0;
      // A point below the text goes to the end of the last paragraph on the page, any other to the
      // start of the first.
      if (_FindLineXYBelowText) {
        belowText = GetLastParOnPage(PaintPageNr, par, p);
        if (par != nullptr) pos = par->CharCount;
      } else {
        GetFirstParOnPage(PaintPageNr, par, p);
        pos = 0;
      }
    }
    if (par != nullptr && par->IsTable()) {
      par = FirstTextParIn(par);
      pos = belowText && par != nullptr ? par->CharCount : 0;
    }
  }
  if (par == nullptr) return found;
  if (block == nullptr) block = par->RTFDataBlock();
  TZqRTFDataBlock* cursorBlock = cursor->RTFData();
  const bool changesBlock = block != cursorBlock;
  if (changesBlock) {
    bool allowed = !DontLeaveDataBlock;
    if (FOnLeaveRTFDataBlock) FOnLeaveRTFDataBlock(this, cursorBlock, block, allowed);
    // A refusal holds only if the cursor has a block to stay in. A read-only block other than the
    // body never takes the cursor, and neither does any change while _FMouseDown is set.
    const bool readOnlyFrame = block != Body() && block != nullptr && block->Readonly();
    if ((!allowed && cursorBlock != nullptr) || readOnlyFrame || _FMouseDown) return found;
  }
  if (border.Contains(zqClickLeftMargin)) FXAtLineEnd = false;
  // GetCursorXYWH reads this to choose between the end of one line and the start of the next. A
  // click in the left margin means the start.
  cursor->ShowCAtLineEnd = FXAtLineEnd;
  // Must come before MoveTo, because it stores the cursor position in the block being left.
  if (changesBlock && FEditOptions.Contains(zqActivateUndo)) {
    RTFData()->UndoBufferSaveTo(cursor->active_paragraph, zquStoreCursorPos, zqutAny);
  }
  const bool altDown = ZqAltKeyIsDown != nullptr && ZqAltKeyIsDown();
  cursor->MoveTo(par, pos, !altDown, true);
  if (belowText && pos >= par->CharCount) cursor->block_complete_par = par;
  cursor->GetCharAttr(tsIgnore);
  // A change of block needs a repaint of the view, while a move inside the block does not ask for
  // one here.
  if (changesBlock) Repaint();
  return true;
}

bool TZqRTFEnginePaint::ScrollLinePos(TParagraph* par, int32_t posinpar, TZqTextObj* Obj,
                                      int32_t YOffset, bool Forced) {
  // The target starts from the present offsets, so a position already in view leaves them as they
  // are and nothing scrolls.
  int32_t top = F_TopOffset;
  int32_t left = F_LeftOffset;
  if (!LinePosScrollTarget(par, posinpar, Obj, YOffset, Forced, top, left)) return false;
  const bool changed = top != F_TopOffset || left != F_LeftOffset;
  if (top != F_TopOffset) ScrollToY(top);
  if (left != F_LeftOffset) ScrollToX(left);
  if (changed) Repaint();
  return changed;
}

// Computes the target as if the view stood at the desk's start, so the result does not depend on
// where it was scrolled before.
bool TZqRTFEnginePaint::ShowCursorFromDeskStart() {
  if (!HasData()) return false;
  TZqRTFDataCursor* cursor = Cursor();
  int32_t top = 0;
  int32_t left = 0;
  if (!LinePosScrollTarget(cursor->active_paragraph, cursor->active_posinpar,
                           cursor->SelectedObject(), FWindowHeight * 2 / 3, false, top, left)) {
    // Without a place for the cursor the view starts at the desk's start.
    top = left = 0;
  }
  const int32_t topBefore = F_TopOffset;
  const int32_t leftBefore = F_LeftOffset;
  ScrollToY(top);
  ScrollToX(left);
  // Compared after scrolling, so the answer reflects the offsets really reached and not the ones
  // asked for.
  const bool changed = F_TopOffset != topBefore || F_LeftOffset != leftBefore;
  if (changed) Repaint();
  return changed;
}

// Takes the present offsets in top and left and changes them only as far as needed to show the
// position. False leaves them untouched; true means that the position was found, not that a scroll
// is needed.
bool TZqRTFEnginePaint::LinePosScrollTarget(TParagraph* par, int32_t posinpar, TZqTextObj* Obj,
                                            int32_t YOffset, bool Forced, int32_t& top,
                                            int32_t& left) {
  if (par == nullptr || !HasData()) return false;
  TZqRTFDataCursor* cursor = Cursor();
  // Positions are looked up only in the block the cursor is in.
  if (par->RTFDataBlock() != cursor->RTFData()) return false;
  int32_t paintPage = -1;
  int32_t x = 0;
  int32_t y = 0;
  if (!GetXYPositionAtRTF(par->RTFDataBlock(), par, posinpar, paintPage, x, y,
                          TZqGetXYPositionAtRTFModes{})) {
    return false;
  }
  const long double zoom = FDesktopCurrentZoom;
  const long double toDesk = ScreenPixelsPerInch * zoom;
  bool placedImage = false;
  // For an object placed freely on a page of the body, the image's own corner is the target,
  // because its text position may be far from it.
  if (Obj != nullptr && par->RTFDataBlock() == FDisplayedText &&
      (Obj->PositionMode() == zqotPar || Obj->PositionMode() == zqotPage) && paintPage >= 0 &&
      paintPage < PaintPageCount()) {
    const TZqRTFEnginePaintPages& pp = _PaintPages[static_cast<size_t>(paintPage)];
    TZqVirtPage* page = pp.RTFPageNr >= 1 ? FDisplayedText->PageList().Get(pp.RTFPageNr - 1) : nullptr;
    TZqVirtPageImage* image = page != nullptr ? page->FindImage(Obj) : nullptr;
    if (image != nullptr) {
      x = pp.Left + pp.RTFXOff + CaretDeskX(image->x, page->FXPixelsPerInch);
      y = pp.Top + pp.RTFYOff + CaretDeskX(image->y, page->FYPixelsPerInch);
      placedImage = true;
    }
  }
  if (!placedImage) {
    const int32_t before = par->AGetDef(ZqAT_SpaceBefore, 0);
    // The space before the paragraph moves the target down to the text: 240 is a sixth of an inch,
    // 16 pixels at 96 per inch and zoom 1. A placed image does not need it.
    if (before > 0) y += NearestInt(before / 1440.0L * toDesk);
  }
  const int32_t s = NearestInt(zoom * (FLayoutMode > zqlayShowManualPageBreaks ? 16 : 32));
  if (Forced) {
    // Forced puts the line YOffset pixels below the upper edge even if it is in view. The value
    // may be negative here, as nothing limits it.
    top = y - YOffset;
  } else if (y < top) {
    top = y - 10;
  } else if (FEditOptionsEx.Contains(zqScrollLineWise)) {
    int32_t m = 0;
    if (posinpar >= 0 && posinpar < MeasuredChars(par) && !par->prop.Contains(paprMustInit)) {
      // The zoom is taken out of the height so that the extra 2 and the minimum of 16 count at
      // zoom 1, and it is put back below: 30 pixels at zoom 1.5 give 20 + 2 = 22, and then 33.
      m = CaretDeskX(par->CharPos[static_cast<size_t>(posinpar)].Height, FCurrentYPixelsPerInch) /
              std::max<long double>(zoom, 1e-6L) +
          2;
    }
    m = NearestInt(std::max(m, 16) * zoom);
    // Scrolls just far enough for the line to stand at the lower edge, where the other mode jumps.
    if (y > top + FWindowHeight - m) top = y + m - FWindowHeight;
  } else if (y > top + FWindowHeight - s) {
    // With a window of 900, an offset of 600 and s = 32, a line at 1000 is below 868, so top
    // becomes 400 and the line stands 600 pixels down.
    top = y - YOffset;
  }
  if (x < left) {
    left = x - std::min(10, FWindowWidth / 5);
  } else if (x > left + FWindowWidth - 32) {
    // The position lands two thirds across the window: with a width of 600 and x = 1000, left
    // becomes 600.
    left = x - FWindowWidth * 2 / 3;
  }
  return true;
}

bool TZqRTFEnginePaint::ShowCursor() {
  if (!HasData()) return false;
  TZqRTFDataCursor* cursor = Cursor();
  // If the cursor lies below the view it comes to stand at two thirds of the window's height,
  // which leaves room for the lines after it.
  return ScrollLinePos(cursor->active_paragraph, cursor->active_posinpar,
                       cursor->SelectedObject(), FWindowHeight * 2 / 3, false);
}

void TZqRTFEnginePaint::CheckCursor() {
  if (HasData()) RTFData()->BroadcastToEngines(1007);
}

// ================================================================== hot

bool TZqRTFEnginePaint::SetHOTStyle(TParagraph* start_par, TParagraph* end_par,
                                    int32_t start_posinpar, int32_t end_posinpar,
                                    int32_t HotMode) {
  if (!HasData()) return false;
  TZqRTFDataCursor* cursor = Cursor();
  TObject* control = OwnerControl() != nullptr ? dynamic_cast<TObject*>(OwnerControl()) : nullptr;
  TObject* sender = control != nullptr ? control : this;
  const bool hasRange = cursor->Hot_s_par != nullptr;
  bool deactivated = false;
  if (start_par == nullptr && end_par == nullptr && hasRange && FOnDeactivateHotStyle) {
    FOnDeactivateHotStyle(sender);
    deactivated = true;
  }
  // A range without an end reaches to the end of its first paragraph.
  if (start_par != nullptr && end_par == nullptr) {
    end_par = start_par;
    end_posinpar = start_par->CharCount;
  }
  if (!hasRange && start_par == nullptr) return false;
  // The same range again changes nothing, so neither the handlers nor the buffer are touched while
  // the mouse stays on it.
  if (hasRange && cursor->Hot_s_par == start_par && cursor->Hot_e_par == end_par &&
      cursor->Hot_s_posinpar == start_posinpar && cursor->Hot_e_posinpar == end_posinpar &&
      cursor->Hot_ParMode == HotMode) {
    return true;
  }
  if (start_par != nullptr) {
    // Each new range gets a new number, which is stored in the cursor and in the paragraphs it
    // covers. Those of an earlier range keep their old number, so the two can be told apart.
    const int32_t id = cursor->NextHotId();
    cursor->Hot_s_par = start_par;
    cursor->Hot_e_par = end_par;
    cursor->Hot_s_posinpar = start_posinpar;
    cursor->Hot_e_posinpar = end_posinpar;
    cursor->Hot_ParMode = HotMode;
    cursor->SetHot_ParID(id);
    for (TParagraph* p = start_par; p != nullptr; p = p->globalNextPar()) {
      p->HotParID = id;
      // The end paragraph is marked too. If it does not follow the start, the marks go on to the
      // last paragraph.
      if (p == end_par) break;
    }
    if (FOnActivatingHotStyle) FOnActivatingHotStyle(sender, start_par, start_posinpar);
  } else {
    cursor->Hot_s_par = nullptr;
    cursor->Hot_e_par = nullptr;
    cursor->Hot_s_posinpar = 0;
    cursor->Hot_e_posinpar = 0;
    cursor->Hot_ParMode = 0;
    // The handler hears of the end of a range once.
    if (FOnDeactivateHotStyle && !deactivated) FOnDeactivateHotStyle(this);
  }
  // The buffered picture still shows the old range, so it is declared invalid after each change.
  _DBufferIsValid = false;
  return true;
}
