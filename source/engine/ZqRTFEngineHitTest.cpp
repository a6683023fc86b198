// Points on the desk and positions in the text, both ways: which paint
// page, page area, block, paragraph, position, table border, sizer handle,
// image or link lies under a point, and where a position is drawn.
//
// Coordinates: window points are desk pixels minus the scroll offsets;
// page twips are relative to the visible corner of a paint page at 100 %;
// page pixels are those of a formatted page at its own resolution. Blocks
// shown in frames (headers, footers, footnotes, text boxes) keep their
// lines on their own page 0, placed on the body page by the frame.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

namespace {

// Rounded half to even, held within 32 bits. Double precision is plenty
// for desk pixels and keeps a click cheap.
int32_t HitNearest(double x) {
  // std::clamp would let a NaN through, since its comparisons are false, and casting a NaN to an
  // integer is undefined, so it is answered here with 0.
  if (std::isnan(x)) return 0;
  x = std::nearbyint(x);
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  // The clamp has to come before the cast, because casting a double outside the 32-bit range is
  // undefined.
  return static_cast<int32_t>(std::clamp(x, lo, hi));
}

// The desk zoom (1 when unset) and the screen resolution (96 before the
// start-up), as doubles.
double HitZoom(long double zoom) { return zoom > 0 ? static_cast<double>(zoom) : 1.0; }
double HitScreenPpi() { return ZqScreenResolution > 0 ? ZqScreenResolution : 96; }

// All four edges count as inside, unlike in the page tests, which leave out the right and bottom
// edges. With grow 4, a rect from 10 to 20 takes points from 6 to 24.
bool HitInRect(const RECT& r, int32_t grow, int32_t x, int32_t y) {
  return x >= r.left - grow && x <= r.right + grow && y >= r.top - grow && y <= r.bottom + grow;
}

bool IsBodyKind(TZqPagePropertyKind kind) { return kind == zqIsBody || kind == zqIsLoadedBody; }

bool IsHeaderFooterKind(TZqPagePropertyKind kind) {
  return kind == zqIsHeader || kind == zqIsFooter;
}

// The usable character count of a paragraph (never beyond its array).
int32_t HitCharCount(const TParagraph* par) {
  // CharCount and the array are separate values, so both ends are limited here. Callers may then
  // index CharItem with anything below the result.
  return std::clamp(par->CharCount, 0, static_cast<int32_t>(par->CharItem.size()));
}

// The frame of a page under a page-pixel point (edges included), the last
// placed first; the point itself stays.
TZqVirtPageRTFDataFrame* HitFrameAt(const TZqVirtPage* page, int32_t x, int32_t y) {
  // x and y are this helper's own copies. Step 12 of GetRTFPositionAtXY calls FindRTFDataXY
  // directly because it goes on working with the point that call leaves behind.
  return page->FindRTFDataXY(x, y);
}

}  // namespace

// The formatted page of the shown block that a paint page shows; nil
// outside the list, for extern pages and for pages that went away.
static TZqVirtPage* HitPaintPageRTFPage(const TZqRTFEngineEdit& engine, int32_t index) {
  if (index < 0 || index >= engine.PaintPageCount() || engine.FDisplayedText == nullptr) {
    return nullptr;
  }
  // RTFPageNr counts from 1 and the page list from 0, so number 1 is list entry 0. A number below
  // 1 means that no formatted page belongs to this paint page.
  const int32_t number = engine._PaintPages[static_cast<size_t>(index)].RTFPageNr;
  if (number < 1 || number > engine.FDisplayedText->PageList().Count()) return nullptr;
  return engine.FDisplayedText->PageList().Get(number - 1);
}

namespace {}  // namespace

// ================================================================= pages

int32_t TZqRTFEngineEdit::GetPageAtXY(int32_t& X, int32_t& Y, bool FindNextPage, bool UseMargins) {
  // X and Y come in as window pixels and leave as twips on the page found. When the result is -1
  // they keep their window values, so the index must be checked before they are used as twips.
  const int32_t x = X + F_LeftOffset;
  const int32_t y = Y + F_TopOffset;
  FFoundXYPageStart = !_PaintPages.empty() && y < _PaintPages[0].Top + _PaintPages[0].MarginTop;
  // In these layouts, and on request, only the height selects a page: a click left or right of it
  // still belongs to it, and X may then come out negative or beyond the page width.
  const bool skipX = UseMargins || FLayoutMode == zqlayNormal || FLayoutMode == zqWordWrapView ||
                     FLayoutMode == zqlayShowManualPageBreaks;
  const double z = HitZoom(FDesktopCurrentZoom);
  const double sppi = HitScreenPpi();
  // Takes off the page corner, then the zoom, then turns screen pixels into twips. With Left 20,
  // zoom 2 and 96 dpi, an x of 212 gives 192 / 2 / 96 * 1440 = 1440 twips.
  auto convert = [&](int32_t index) {
    const TZqRTFEnginePaintPages& page = _PaintPages[static_cast<size_t>(index)];
    X = HitNearest((x - page.Left) / z / sppi * 1440.0);
    Y = HitNearest((y - page.Top) / z / sppi * 1440.0);
    return index;
  };

  // Candidates for the fallback after the loop: the first page that starts below the point, and
  // the last page whose height range holds it although its width does not.
  int32_t firstBelow = -1;
  int32_t lastBand = -1;
  for (int32_t i = 0; i < PaintPageCount(); ++i) {
    const TZqRTFEnginePaintPages& page = _PaintPages[static_cast<size_t>(i)];
    // The bottom edge is left out, so of two pages that touch only the lower one takes the shared
    // line.
    const bool band = page.Top <= y && y < page.Bottom;
    if (band && (skipX || (page.Left <= x && x < page.Right))) return convert(i);
    if (firstBelow < 0 && page.Top > y) firstBelow = i;
    if (band) lastBand = i;
  }
  // The order of these fallbacks matters: above everything the first page wins, then a page at the
  // same height, then the next one further down. Below the last page the answer stays -1, even
  // with FindNextPage.
  if (!FindNextPage || _PaintPages.empty()) return -1;
  if (y < _PaintPages[0].Top) return convert(0);
  if (lastBand >= 0) return convert(lastBand);
  if (firstBelow >= 0) return convert(firstBelow);
  return -1;
}

int32_t TZqRTFEngineEdit::GetPageAtXY(int32_t& X, int32_t& Y, TZqMouseMarginArea& marginarea,
                                      bool UseMargins) {
  if (!HasData() || FDisplayedText == nullptr || !RTFData()->Verify(FDisplayedText)) return -1;
  // From here on X and Y are twips on the page, which is why each limit below is converted to
  // twips before it is compared.
  const int32_t index = GetPageAtXY(X, Y, false, UseMargins);
  if (index < 0) {
    // The area is filled in on a miss too, so the negative index and not the area tells the caller
    // that no page was hit.
    marginarea = zqInsidePaintPage;
    return index;
  }
  const int32_t sppi = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  const TZqRTFEnginePaintPages& page = _PaintPages[static_cast<size_t>(index)];
  TZqVirtPage* formatted = HitPaintPageRTFPage(*this, index);
  // Top and bottom are tested before left and right, so a corner counts as top or bottom margin. A
  // margin of 96 pixels at 96 dpi is a limit of 1440 twips.
  if (Y < MulDiv(page.MarginTop, 1440, sppi)) {
    marginarea = zqTopMargin;
  } else if (Y > MulDiv(page.Height - page.MarginBottom, 1440, sppi)) {
    marginarea = zqBottomMargin;
  } else if (X < MulDiv(page.MarginLeft, 1440, sppi)) {
    marginarea = zqLeftMargin;
  } else if (X > MulDiv(page.Width - page.MarginRight, 1440, sppi)) {
    marginarea = zqRightMargin;
  } else if (formatted == nullptr || FCurrentYPixelsPerInch == 0) {
    // Without a formatted page or a resolution the end of the printed text can't be worked out, so
    // the whole area between the margins counts as text body.
    marginarea = zqInsideTextBody;
  } else if (Y > MulDiv(formatted->FLastPrintedYPos, 1440, FCurrentYPixelsPerInch)) {
    marginarea = zqAfterTextBody;
  } else {
    marginarea = zqInsideTextBody;
  }
  return index;
}

TZqVirtPage* TZqRTFEngineEdit::GetRTFPageAtXY(int32_t& X, int32_t& Y, int32_t& PaintPage,
                                              int32_t& RTFPageNr, bool IgnoreX) {
  const double z = HitZoom(FDesktopCurrentZoom);
  const double sppi = HitScreenPpi();
  // The window values are kept aside because X and Y are overwritten only on a hit. When nil is
  // returned, none of the four reference arguments has been changed.
  const int32_t x0 = X + F_LeftOffset;
  const int32_t y0 = Y + F_TopOffset;
  const int32_t gap = MulDiv(FYBetween, ZqScreenResolution, 1440);
  // The first pass wants an exact hit. The second, made only with IgnoreX, drops the x test and
  // extends each page upwards by the gap: with Top 200 and a gap of 10, a y of 192 now hits.
  for (int32_t pass = 0; pass < (IgnoreX ? 2 : 1); ++pass) {
    const int32_t g = pass == 0 ? 0 : gap;
    for (int32_t i = 0; i < PaintPageCount(); ++i) {
      const TZqRTFEnginePaintPages& page = _PaintPages[static_cast<size_t>(i)];
      // The point is tested against the page as it is shown; the hidden
      // margins only shift the content inside it.
      if (y0 < page.Top - g || y0 >= page.Bottom) continue;
      if (pass == 0 && (x0 < page.Left || x0 >= page.Right)) continue;
      TZqVirtPage* formatted = HitPaintPageRTFPage(*this, i);
      // A paint page under the point that has no formatted page ends the search at once; later
      // pages and the second pass are not tried.
      if (formatted == nullptr) return nullptr;
      // The painter shifts the content by the zoomed margins (RTFXOff,
      // RTFYOff); the same shift here keeps hits and painting together at
      // every zoom.
      const int32_t x = x0 - page.RTFXOff;
      const int32_t y = y0 - page.RTFYOff;
      PaintPage = i;
      // Handed out counting from 0, unlike the number kept in the paint page, so it can be used
      // directly as an index into the page list.
      RTFPageNr = page.RTFPageNr - 1;
      // Same steps as in GetPageAtXY, but ending in page pixels. At zoom 2, 96 dpi and a 600 dpi
      // page, 96 desk pixels from the left edge give 96 / 2 / 96 * 600 = 300.
      X = HitNearest((x - page.Left) / z / sppi * formatted->FXPixelsPerInch);
      Y = HitNearest((y - page.Top) / z / sppi * formatted->FYPixelsPerInch);
      return formatted;
    }
  }
  return nullptr;
}

// ============================================================== positions

bool TZqRTFEngineEdit::GetRTFPositionAtXY(int32_t PaintPageNr, int32_t X, int32_t Y,
                                          TZqRTFDataBlock*& aRTFData, TParagraph*& par,
                                          int32_t& pos_in_par, TZqFrameBorder& FrameBorder,
                                          TZqTextObj*& TextObject, TZqPaintSizerRects& SizerElement,
                                          TObject*& PageHoverLink, bool XYAsTwips,
                                          const TZqRTFPositionAtXYModes& Modes) {
  // 1. Reset.
  FXAtLineEnd = false;
  // The results are cleared before the first early return, so a caller never sees values from an
  // earlier call. PageHoverLink is the exception: it is written only when a link is found, so
  // callers set it to nil first, as c_pos does.
  _FindLineXYBelowText = false;
  par = nullptr;
  aRTFData = nullptr;
  TextObject = nullptr;
  pos_in_par = 0;
  FrameBorder = TZqFrameBorder();
  SizerElement = zqSizeNone;
  if (!HasData()) return false;

  // 2. The layer the cursor works in, and nine screen pixels in page pixels.
  TZqRTFDataBlock* layer = CursorOnText();
  // From here on a nil layer means that the body text is searched, whether the cursor is there or
  // no frame of its block can be used.
  if (layer == FDisplayedText) layer = nullptr;
  const int32_t sppi = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  // At 600 dpi on a 96 dpi screen this is 9 * 600 / 96, rounded to 56 page pixels. The tolerance
  // thus looks equally wide at each page resolution.
  const int32_t tol = MulDiv(9, CurrentXPixelsPerInch(), sppi);
  TZqRTFDataCursor* cursor = Cursor();

  // 3. Images placed on the desk outside the pages.
  if (PaintPageNr < 0 && Modes.Contains(zqLocateDisplacedImages)) {
    const int32_t res = CurrentXPixelsPerInch();
    // No page is involved here, so X and Y are taken as screen pixels and scaled to the resolution
    // in which the image places are kept.
    const int32_t dx = MulDiv(X, res, sppi);
    const int32_t dy = MulDiv(Y, res, sppi);
    for (TObject* item : FDesktopImages) {
      const auto* image = dynamic_cast<const TZqVirtPageImage*>(item);
      if (image == nullptr) continue;
      if (image->screenx <= dx && dx < image->screenx + image->w && image->screeny <= dy &&
          dy < image->screeny + image->h) {
        TextObject = image->textobj;
        // The result is about text positions only. An object, handle or link can be reported
        // together with false, so callers have to look at those arguments too.
        return false;
      }
    }
  }

  // 4. The formatted page.
  if (PaintPageNr < 0 || PaintPageNr >= PaintPageCount() || FDisplayedText == nullptr) {
    return false;
  }
  const TZqRTFEnginePaintPages& paint = _PaintPages[static_cast<size_t>(PaintPageNr)];
  if (paint.RTFPageNr < 1 || paint.RTFPageNr > FDisplayedText->PageList().Count()) return false;
  TZqVirtPage* page = FDisplayedText->PageList().Get(paint.RTFPageNr - 1);
  if (page == nullptr) return false;
  // page2 is the page whose lines are searched, and c and b are its place on the body page: X - c,
  // Y - b is always the point on page2. Every switch back to the body must therefore reset page2,
  // layer, c and b together.
  TZqVirtPage* page2 = page;
  int32_t c = 0;
  int32_t b = 0;

  // 5. Twips to page pixels.
  if (XYAsTwips) {
    X = MulDiv(X, page->FXPixelsPerInch, 1440);
    Y = MulDiv(Y, page->FYPixelsPerInch, 1440);
  }

  // 7. The hidden margins (added before frames are looked up, since frames
  // are placed in page pixels of the whole page). The shift is the one the
  // painter applies, taken back to 100 %.
  if (!Modes.Contains(zqCoordProcessedBy_GetRTFPageAtXY)) {
    // The offset is in zoomed desk pixels, so the zoom is divided out first. An offset of -48 at
    // zoom 0.5, 96 dpi and a 600 dpi page adds 48 / 0.5 * 600 / 96 = 600. GetRTFPageAtXY has done
    // this already, and doing it twice would move the point.
    const double z = HitZoom(FDesktopCurrentZoom);
    if (paint.Modes.Contains(zqNoXMargins)) {
      X += HitNearest(-paint.RTFXOff / z * page->FXPixelsPerInch / sppi);
    }
    if (paint.Modes.Contains(zqNoYMargins) && IsBodyKind(FDisplayedText->Kind())) {
      Y += HitNearest(-paint.RTFYOff / z * page->FYPixelsPerInch / sppi);
    }
  }

  // 6. A frame block under the point may take priority.
  const bool priority = Modes.Contains(zqRTFData_HasPriority);
  // Without a layer and without priority, frames are passed over and the point belongs to the
  // body. Inside this block the layer may move to the frame under the point, but only during a
  // cursor move or when frames have priority.
  if (layer != nullptr || priority) {
    if (FInMoveCursor || priority) {
      TZqVirtPageRTFDataFrame* frame = HitFrameAt(page, X, Y);
      if (frame != nullptr) {
        if (frame->RTFData == nullptr) return false;
        TZqRTFDataBlock* frameBlock = frame->RTFData;
        // Headers and footers count as one group, so a cursor moving in a header may go over into
        // a footer; otherwise the kinds must be equal. Without priority, a cursor in a footnote is
        // not drawn into a text box it passes.
        const bool sameGroup =
            layer != nullptr &&
            ((IsHeaderFooterKind(layer->Kind()) && IsHeaderFooterKind(frameBlock->Kind())) ||
             layer->Kind() == frameBlock->Kind());
        if (priority || sameGroup) layer = frameBlock;
      }
    }
    if (layer != nullptr) {
      // The layer has to be placed on this very page. If it has no frame here, the point falls
      // back to the body text.
      const TZqVirtPageRTFDataFrame* own = page->FindRTFData(layer);
      if (own != nullptr) {
        // Page 0, because that is where a framed block keeps its lines. The frame's corner becomes
        // the offset between the two pages.
        page2 = layer->GetPages(0);
        c = own->x;
        b = own->Y;
      } else {
        layer = nullptr;
      }
    }
  }
  // The layer may have a frame but no formatted page yet; the search then goes on in the body
  // instead of using a nil page.
  if (page2 == nullptr) {
    page2 = page;
    layer = nullptr;
    c = 0;
    b = 0;
  }

  // 8. The sizing handles of the selected object.
  if (PaintPageNr == FSizerRectsOnPage) {
    // Clockwise from the top left, and the first match wins. On an object so small that its
    // handles overlap, the earlier entry in this list is the one that gets dragged.
    static constexpr TZqPaintSizerRects kHandles[] = {zqSiz_TL, zqSiz_TM, zqSiz_TR, zqSiz_MR,
                                                      zqSiz_BR, zqSiz_BM, zqSiz_BL, zqSiz_ML};
    for (TZqPaintSizerRects handle : kHandles) {
      // Handles are compared with the point on the body page, without c and b. Half the tolerance
      // is added on every side, 28 page pixels when tol is 56.
      if (!HitInRect(FSizerRects[handle], tol / 2, X, Y)) continue;
      // The object comes from the cursor's selection and not from what lies under the point, since
      // a handle reaches beyond the edge of its object.
      TextObject = cursor != nullptr ? cursor->SelectedObject() : nullptr;
      SizerElement = handle;
      // FrameBorder gives only a rough direction: top and bottom middle share one value, and so do
      // left and right middle. Code that must tell them apart has to use SizerElement.
      switch (handle) {
        case zqSiz_TL:
          FrameBorder = {zqLineLeft};
          break;
        case zqSiz_TM:
        case zqSiz_BM:
          FrameBorder = {zqLineMiddleH};
          break;
        case zqSiz_TR:
          FrameBorder = {zqLineRight};
          break;
        case zqSiz_MR:
        case zqSiz_ML:
          FrameBorder = {zqLineMiddleV};
          break;
        case zqSiz_BR:
          FrameBorder = {zqLineRight, zqLineBottom};
          break;
        case zqSiz_BL:
          FrameBorder = {zqLineLeft, zqLineBottom};
          break;
        default:
          break;
      }
      return false;
    }
  }

  // 9. Links and images in front of the text: the layer first, then the
  // body page (where the text box that holds the layer itself is no hit).
  TZqVirtPageImage* image = nullptr;
  TZqPageHoverRects* link = nullptr;
  TZqVirtPageImage* underText = nullptr;
  if (layer != nullptr) {
    // The layer is asked with the point on its own page and the body with the unshifted point. The
    // body's images are looked at only when the layer has none here.
    page2->FindImageOrLink(this, X - c, Y - b, image, link, tsTRUE);
    if (link != nullptr) PageHoverLink = link;
    if (image == nullptr) {
      TZqPageHoverRects* bodyLink = nullptr;
      page->FindImageOrLink(this, X, Y, image, bodyLink, tsTRUE);
      // A text box is itself an image on the body page and lies under every point of its own text.
      // Without this test, each click into that text would report the box as hit.
      if (image != nullptr && layer->_ParentTxtObject != nullptr &&
          image->textobj == layer->_ParentTxtObject) {
        image = nullptr;
      }
      // A link in the layer goes before one in the body behind it.
      if (link == nullptr && bodyLink != nullptr) link = bodyLink;
      underText = page->_ImageUnderText;
    }
  } else {
    page->FindImageOrLink(this, X, Y, image, link, tsTRUE);
    underText = page->_ImageUnderText;
  }
  if (link != nullptr) PageHoverLink = link;
  // A hit image does not end the search. The text position is still looked up below, so the caller
  // can receive an object and a position together.
  TextObject = image != nullptr ? image->textobj : nullptr;

  // 10. Table borders.
  {
    TZqFrameBorder border;
    const auto zoom = static_cast<float>(FDesktopCurrentZoom);
    // Looked up before the text lines, so that near a border the border wins over the text beside
    // it. The result is the index of a line on page2, or negative for none.
    const int32_t index = page2->FindTableBorderXY(X - c, Y - b, border, true, FEditOptions, zoom);
    // With this option a hit on the bottom left corner is treated as a hit on the bottom border
    // too, which moves the position below from the start to the end of the paragraph.
    if (FEditOptionsEx.Contains(zqIgnoreSingleCellSelection) && border.Contains(zqLineBottomLeft)) {
      border.Include(zqLineBottom);
    }
    TZqVirtPageImageLineRef ref;
    if (index >= 0 && page2->GetLine(index, ref) && ref.Par != nullptr) {
      FrameBorder = border;
      par = ref.Par;
      // A bottom border answers with the end of the last child, or of the paragraph itself when it
      // has no children. Other borders answer with position 0.
      if (FrameBorder.Contains(zqLineBottom)) {
        if (par->HasChildren()) par = par->LastChild();
        pos_in_par = HitCharCount(par);
      } else {
        pos_in_par = 0;
      }
      aRTFData = par->RTFDataBlock();
      // The border's line and paint page are kept in members, as the arguments carry only the
      // paragraph and the position.
      _LastXYLineNr = index;
      _LastXYLinePageNr = PaintPageNr;
      return true;
    }
  }

  // 11. The line under the point.
  int32_t lineIndex = -1;
  // Set when a line was matched by its height alone, so that the point may lie left or right of
  // it. Step 13.6 corrects the position only in that case.
  bool byYOnly = false;
  if (layer != nullptr) {
    lineIndex = page2->FindLineXY(X - c, Y - b, false);
    // No line of the layer was hit exactly. Whether the point is still in the layer's frame
    // decides if the layer stays in charge or the body is searched instead.
    if (lineIndex < 0) {
      int32_t fx = X;
      int32_t fy = Y;
      const TZqVirtPageRTFDataFrame* frame = page->FindRTFDataXY(fx, fy);
      if (frame != nullptr && frame->RTFData == layer) {
        par = layer->FirstPar();
        aRTFData = layer;
        pos_in_par = 0;
      } else {
        // Outside the layer's frame the body text counts, at body points.
        page2 = page;
        c = 0;
        b = 0;
        layer = nullptr;
        lineIndex = page->FindLineXY(X, Y, false);
      }
    } else {
      par = layer->FirstPar();
      aRTFData = layer;
      pos_in_par = 0;
    }
  } else {
    lineIndex = page2->FindLineXY(X, Y - b, false);
  }
  // An image under the text is reported only when the exact search met no line; otherwise the text
  // in front of it takes the click.
  if (lineIndex < 0 && underText != nullptr) TextObject = underText->textobj;
  _FindLineXYBelowText = page2->_FindLineXYBelowText;
  // page2 still differs from the body page only when the point is in the layer's frame but on none
  // of its lines. A body line at that height then takes over, and all four layer variables change
  // with it.
  if (lineIndex < 0 && page2 != page) {
    const int32_t bodyIndex = page->FindLineXY(X, Y, true);
    if (bodyIndex >= 0) {
      lineIndex = bodyIndex;
      page2 = page;
      layer = nullptr;
      c = 0;
      b = 0;
      byYOnly = true;
      FXAtLineEnd = true;
    }
  }
  if (lineIndex < 0) {
    // Last try: the line of page2 at this height, whatever x is. The flag for the line end is
    // provisional and is dropped again in step 13 for points near the left edge or left of it.
    lineIndex = page2->FindLineXY(X - c, Y - b, true);
    if (lineIndex >= 0) {
      byYOnly = true;
      FXAtLineEnd = true;
    }
  }

  bool result = false;
  TZqVirtPageImageLineRef L;
  if (lineIndex < 0 || !page2->GetLine(lineIndex, L)) {
    // 12. No line: a frame of the cursor's block under the point decides.
    par = nullptr;
    aRTFData = nullptr;
    pos_in_par = 0;
    int32_t fx = X;
    int32_t fy = Y;
    const TZqVirtPageRTFDataFrame* frame = page->FindRTFDataXY(fx, fy);
    // Only the block that holds the cursor is accepted here. An empty place in some other frame
    // gives no position.
    if (frame == nullptr || frame->RTFData == nullptr || cursor == nullptr ||
        frame->RTFData != cursor->RTFData()) {
      return false;
    }
    TZqRTFDataBlock* block = frame->RTFData;
    // From here fx and fy are points on the frame's own page, so no offset is taken off in the
    // calls below.
    TZqVirtPage* framePage = block->GetPages(0);
    if (framePage == nullptr) return false;
    TZqVirtPageImage* frameImage = nullptr;
    TZqPageHoverRects* frameLink = nullptr;
    framePage->FindImageOrLink(this, fx, fy, frameImage, frameLink, tsIgnore);
    if (frameLink != nullptr) PageHoverLink = frameLink;
    if (frameImage != nullptr) TextObject = frameImage->textobj;
    TZqFrameBorder border;
    const int32_t index = framePage->FindTableBorderXY(fx, fy, border, true, FEditOptions, 1.0F);
    TZqVirtPageImageLineRef ref;
    if (index >= 0 && framePage->GetLine(index, ref) && ref.Par != nullptr) {
      FrameBorder = border;
      par = ref.Par;
      // Same rule as in step 10. For the other borders pos_in_par keeps the 0 it was given above.
      if (FrameBorder.Contains(zqLineBottom)) {
        if (par->HasChildren()) par = par->LastChild();
        pos_in_par = HitCharCount(par);
      }
      aRTFData = par->RTFDataBlock();
      _LastXYLineNr = index;
      _LastXYLinePageNr = PaintPageNr;
      return true;
    }
    const int32_t frameLine = framePage->FindLineXY(fx, fy, false);
    // A structure line has no text of its own, so no position can be named in it.
    if (frameLine < 0 || !framePage->GetLine(frameLine, ref) || ref.Par == nullptr ||
        (ref.lineflags & ZqLineFlagStructure) != 0) {
      return false;
    }
    par = ref.Par;
    aRTFData = block;
    bool found = false;
    // LinePosFromX counts x from where the text of the line begins, so both the line's left edge
    // and its text offset are taken off first.
    pos_in_par = par->LinePosFromX(ref.LineNr, fx - ref.x - ref.txoff, found);
    return true;
  } else {
    // 13. A line was found.
    const int32_t lx = X - c;
    // Tells the caller that the line belongs to something other than a plain paragraph, while the
    // position is still worked out below.
    if (L.Par != nullptr &&
        (L.Par->ParagraphType() != zqIsSTDPar || (L.lineflags & ZqLineFlagStructure) != 0)) {
      FrameBorder.Include(zqNoStandardPar);
    }
    // Left of the line, or within its first 10 page pixels, the point can't mean the line end. The
    // x search below may set the flag again.
    if (lx < L.x + 10) FXAtLineEnd = false;
    if (L.Par == nullptr) {
      par = nullptr;
      result = false;
    } else {
      par = L.Par;
      aRTFData = par->RTFDataBlock();
      const int32_t count = HitCharCount(par);
      const auto at = [&](int32_t i) { return par->CharItem[static_cast<size_t>(i)]; };
      // Such lines are treated as one piece: x is ignored and the position is the end of the
      // paragraph.
      if ((L.lineflags & (ZqLineFlagStructure | ZqLineFlagCountsAsText)) != 0) {
        pos_in_par = count;
      } else {
        const int32_t lin = L.LineNr;
        // The paragraph may have fewer lines than the page still refers to; the position then
        // starts from 0 instead of reading past the array.
        pos_in_par = lin < par->LineCount() ? par->Lines[static_cast<size_t>(lin)].CharStart : 0;
        if (pos_in_par < count) {
          // A line that begins with a line break (10) has no other text, so the position stays
          // before the break and no x search is made.
          bool found = at(pos_in_par) == 10;
          if (!found) {
            pos_in_par = par->LinePosFromX(lin, lx - L.x - L.txoff, found);
            if (found) {
              FXAtLineEnd = false;
            } else {
              // No character lies at this x, so the point is beyond the text of the line. The
              // caller learns this from FrameBorder, later steps from FXAtLineEnd.
              FrameBorder.Include(zqLineSmallerThanX);
              FXAtLineEnd = true;
            }
          }
          if (pos_in_par > 0 && pos_in_par < count && at(pos_in_par - 1) == 10 &&
              pos_in_par < static_cast<int32_t>(par->CharPos.size()) &&
              par->CharPos[static_cast<size_t>(pos_in_par)].Width + L.x < lx) {
            // The position after a break belongs to the next line. With "ab", a break and "cd", a
            // click far to the right on the first line that gave 3 becomes 2, before the break.
            --pos_in_par;
          }
        }
        // 13.6 Beside the line.
        if (byYOnly) {
          // Right of the line's left edge counts as the right side here, left of it as the left
          // side; exactly on the edge sets neither flag.
          if (lx > L.x) {
            FrameBorder.Include(zqClickRightMargin);
            if (pos_in_par > 0) {
              if (pos_in_par < count && at(pos_in_par) == 10) {
                // Already before the line break that ends the line.
              } else if (pos_in_par < count - 1 && at(pos_in_par - 1) == u' ' &&
                         at(pos_in_par) != u' ' && (pos_in_par < 2 || at(pos_in_par - 2) != u' ')) {
                // The line wrapped after a single space, and the position behind it is already the
                // start of the next line. In "one two" wrapped after "one ", position 4 becomes 3.
                // Two or more spaces are left alone.
                --pos_in_par;
              } else if (pos_in_par == count && count > 0 && at(count - 1) == 10) {
                // A paragraph that ends in a break: its end would be on a new line below, so the
                // position goes back before the break.
                --pos_in_par;
              }
            }
            // This changes the cursor itself during a mere lookup, even if the caller does not
            // move it afterwards.
            if (cursor != nullptr) cursor->ShowCAtLineEnd = true;
          } else if (lx < L.x) {
            FrameBorder.Include(zqClickLeftMargin);
          }
        }
      }
      // The object in the text at this position is the second choice; an image found in step 9 or
      // 11 keeps its place.
      if (TextObject == nullptr) TextObject = par->GetObjectRef(pos_in_par);
      result = true;
    }
  }

  // 14. Images under the text, where no text was hit.
  if (image == nullptr && (FXAtLineEnd || par == nullptr)) {
    // Reached only when no image in front was hit and the point is past the line end or has no
    // paragraph. page2, c and b are whatever the line search left, so the point still fits the
    // page.
    TZqVirtPageImage* behind = page2->FindImageXY(X - c, Y - b, tsFALSE);
    if (behind != nullptr) {
      TextObject = behind->textobj;
      // Clearing par gives the image priority over the text, but result keeps its value. Callers
      // therefore have to test par as well as the return value.
      par = nullptr;
    }
  }
  // 15. A position is never negative.
  if (pos_in_par < 0) pos_in_par = 0;
  return result;
}

// A simpler search than GetRTFPositionAtXY: it looks only at the lines of the body page and
// ignores frames, handles, borders and images. par and posinpar are left unchanged when it returns
// false.
bool TZqRTFEngineEdit::GetParAtXY(int32_t X, int32_t Y, TParagraph*& par, int32_t& posinpar,
                                  bool XNotImportant, bool FindNextPage) {
  (void)XNotImportant;
  const int32_t index = GetPageAtXY(X, Y, FindNextPage, false);
  if (index < 0) return false;
  TZqVirtPage* page = HitPaintPageRTFPage(*this, index);
  if (page == nullptr || FDisplayedText == nullptr) return false;
  const TZqRTFEnginePaintPages& paint = _PaintPages[static_cast<size_t>(index)];
  const double z = HitZoom(FDesktopCurrentZoom);
  const int32_t sppi = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  // GetPageAtXY has turned X and Y into twips by now. The hidden margins are then added just as in
  // step 7, so that both searches agree on the same point.
  int32_t x = MulDiv(X, page->FXPixelsPerInch, 1440);
  int32_t y = MulDiv(Y, page->FYPixelsPerInch, 1440);
  if (paint.Modes.Contains(zqNoXMargins)) {
    x += HitNearest(-paint.RTFXOff / z * page->FXPixelsPerInch / sppi);
  }
  if (paint.Modes.Contains(zqNoYMargins) && IsBodyKind(FDisplayedText->Kind())) {
    y += HitNearest(-paint.RTFYOff / z * page->FYPixelsPerInch / sppi);
  }
  // The height alone picks the line, so a click beside the text still finds its paragraph. Whether
  // x met a character is not reported.
  const int32_t index2 = page->FindLineXY(x, y, true);
  TZqVirtPageImageLineRef L;
  if (index2 < 0 || !page->GetLine(index2, L) || L.Par == nullptr) return false;
  par = L.Par;
  bool found = false;
  posinpar = par->LinePosFromX(L.LineNr, x - L.x - L.txoff, found);
  return true;
}

bool TZqRTFEngineEdit::c_pos(int32_t x, int32_t y, bool mark, bool scroll) {
  (void)scroll;
  const int32_t index = GetPageAtXY(x, y, false, false);
  TZqRTFDataBlock* block = nullptr;
  TParagraph* par = nullptr;
  int32_t pos = 0;
  TZqFrameBorder border;
  TZqTextObj* obj = nullptr;
  TZqPaintSizerRects sizer = zqSizeNone;
  TObject* link = nullptr;
  // The return value is ignored because a nil par is the real sign of a miss. An index of -1 also
  // ends that way, as the empty mode set leaves out the search for displaced images.
  GetRTFPositionAtXY(index, x, y, block, par, pos, border, obj, sizer, link, true, {});
  if (par == nullptr) return false;
  TZqRTFDataBlock* parBlock = par->RTFDataBlock();
  // The cursor may not be put into a read-only header, footer or other framed block. A read-only
  // body is let through, so that its text can still be selected.
  if (parBlock != nullptr && !IsBodyKind(parBlock->Kind()) && parBlock->Readonly()) return false;
  TZqRTFDataCursor* cursor = Cursor();
  if (cursor == nullptr) return false;
  // Selecting is switched on before the move, so that the move itself takes place in selection
  // mode.
  if (mark) cursor->SetSelectText(true);
  cursor->MoveTo(par, pos, true, false);
  return true;
}

// ================================================== positions to points

int32_t TZqRTFEngineEdit::GetPageWithPar(TParagraph* par, int32_t pos_in_par) {
  TZqRTFDataBlock* block = nullptr;
  return GetPageWithPar(par, pos_in_par, block);
}

int32_t TZqRTFEngineEdit::GetPageWithPar(TParagraph* par, int32_t pos_in_par,
                                         TZqRTFDataBlock*& rtfdata) {
  // Set to a block only when the paragraph was found in a frame; nil means body text or no result.
  // The result is a paint page index counting from 0, or -1.
  rtfdata = nullptr;
  if (par == nullptr) return -1;
  // These members are a second result: the corner of the frame on the page, or 0 for body text.
  // GetXYPositionAtRTF reads them right after its call, so no other lookup may come between.
  FRTFDataXOff = 0;
  FRTFDataYOff = 0;
  TZqRTFDataBlock* block = par->RTFDataBlock();
  if (FDisplayedText == nullptr || block == FDisplayedText) {
    // A clipped cell without lines is shown by the cell before it.
    while (par->Lines.empty() && par->prop.Contains(paprIsClippedCell) &&
           par->PrevPar() != nullptr && par->PrevPar()->prop.Contains(paprIsClippedCell)) {
      par = par->PrevPar();
    }
    if (par->Lines.empty()) return -1;
    const int32_t lin = par->LineOfPos(std::clamp(pos_in_par, 0, par->CharCount), false);
    const int32_t pg = par->LinePageNr(lin);
    // The number of a formatted page can't be used as an index, as the list of paint pages need
    // not match it. Page 2 counted from 0 is the paint page whose RTFPageNr is 3.
    for (int32_t i = 0; i < PaintPageCount(); ++i) {
      if (_PaintPages[static_cast<size_t>(i)].RTFPageNr == pg + 1) return i;
    }
    // When each page has its own engine, the page may be shown by another one. That engine gets a
    // message, while this one still answers -1 because it does not show the page itself.
    if (FSwitchPathFocusIfNeeded && FDisplayOnlyOnePage && FDisplayedText != nullptr && pg >= 0 &&
        pg < FDisplayedText->PageList().Count()) {
      TZqVirtPage* page = FDisplayedText->PageList().Get(pg);
      if (page != nullptr && page->FOnePageRTFEngine != nullptr &&
          page->FOnePageRTFEngine != this) {
        page->FOnePageRTFEngine->BroadcastMsg(zqnPageLookedUp, page);
      }
    }
    return -1;
  }
  // Another block: the frames of the pages, from the last body page on.
  const int32_t count = PaintPageCount();
  // A header can be framed on many pages, so the search starts at the last body page used and
  // wraps round. With 4 pages and a start of 2 the order is 2, 3, 0, 1.
  const int32_t start = std::clamp(FLastBodyPaintPage, 0, std::max(count, 0));
  for (int32_t n = 0; n < count; ++n) {
    const int32_t i = (start + n) % count;
    TZqVirtPage* page = HitPaintPageRTFPage(*this, i);
    if (page == nullptr) continue;
    for (int32_t f = 0; f < page->RTFDataCount(); ++f) {
      const TZqVirtPageRTFDataFrame* frame = page->GetRTFData(f);
      if (frame == nullptr || frame->RTFData != block) continue;
      rtfdata = block;
      FRTFDataXOff = frame->x;
      FRTFDataYOff = frame->Y;
      return i;
    }
  }
  return -1;
}

int32_t TZqRTFEngineEdit::GetPageWithSelectionStart() {
  TZqRTFDataCursor* cursor = Cursor();
  if (cursor == nullptr) return -1;
  int32_t pos = 0;
  // GetBlockStart gives the paragraph and fills pos. Without a paragraph the answer is -1, the
  // same as for a page that is not shown.
  TParagraph* par = cursor->GetBlockStart(pos);
  return par != nullptr ? GetPageWithPar(par, pos) : -1;
}

int32_t TZqRTFEngineEdit::GetPageWithSelectionEnd() {
  TZqRTFDataCursor* cursor = Cursor();
  if (cursor == nullptr) return -1;
  int32_t pos = 0;
  TParagraph* par = cursor->GetBlockEnd(pos);
  return par != nullptr ? GetPageWithPar(par, pos) : -1;
}

namespace {

// The x (page pixels, from the line's left) of a position in its line.
int32_t HitLineX(TParagraph* par, const TZqVirtPageImageLineRef& L, int32_t pos, int32_t& w) {
  w = 0;
  // A paragraph without characters or lines has no character to measure, so the place where its
  // text would begin is used, with a width of 0.
  if (par->CharCount == 0 || par->Lines.empty()) return L.x + L.txoff;
  const int32_t lin = std::clamp<int32_t>(L.LineNr, 0, par->LineCount() - 1);
  const int32_t start = par->Lines[static_cast<size_t>(lin)].CharStart;
  // Inside the paragraph the line wants an offset from its first character: position 12 in a line
  // that starts at 10 becomes 2. The position at the paragraph end is passed on as it is.
  const int32_t cp = pos < par->CharCount ? pos - start : pos;
  return par->LineXFromPos(lin, cp, w) + L.x + L.txoff;
}

}  // namespace

bool TZqRTFEngineEdit::GetXYPositionAtRTF(TZqRTFDataBlock* aRTFData, TParagraph* par,
                                          int32_t pos_in_par, int32_t& PaintPageNr, int32_t& X,
                                          int32_t& Y, const TZqGetXYPositionAtRTFModes& Mode) {
  PaintPageNr = 0;
  X = 0;
  Y = 0;
  if (par == nullptr || CurrentXPixelsPerInch() == 0 || CurrentYPixelsPerInch() == 0) return false;
  if (pos_in_par < 0) pos_in_par = 0;
  TZqRTFDataBlock* frameBlock = nullptr;
  // Besides the page, this call fills FRTFDataXOff and FRTFDataYOff, which are needed at the end
  // to move a framed line to its place on the page.
  const int32_t a = GetPageWithPar(par, pos_in_par, frameBlock);
  if (a < 0) return false;
  if (aRTFData == nullptr) aRTFData = par->RTFDataBlock();
  if (aRTFData == nullptr) return false;
  PaintPageNr = a;
  // Between an edit and the next layout a page or line may be missing: no
  // answer then.
  auto pageOf = [&](int32_t index) -> TZqVirtPage* {
    if (index < 0 || index >= PaintPageCount()) return nullptr;
    const int32_t nr = _PaintPages[static_cast<size_t>(index)].RTFPageNr;
    if (nr < 1) return nullptr;
    // The upper limit is tested against the page list for body text only; for framed blocks
    // GetPages decides what it returns.
    if (IsBodyKind(aRTFData->Kind()) && nr > aRTFData->PageList().Count()) return nullptr;
    return aRTFData->GetPages(nr - 1);
  };
  TZqVirtPage* page = pageOf(a);
  if (page == nullptr) return false;
  const int32_t lin = par->Lines.empty() ? 0 : par->LineOfPos(pos_in_par, false);
  int32_t index = page->LineNrFromParLin(par, lin);
  // The line may have moved across a page break, so the next page is tried and then the one
  // before. PaintPageNr changes only together with page, as the corner of that paint page is used
  // below.
  if (index < 0 && a + 1 < PaintPageCount()) {
    TZqVirtPage* next = pageOf(a + 1);
    if (next != nullptr && (index = next->LineNrFromParLin(par, lin)) >= 0) {
      page = next;
      PaintPageNr = a + 1;
    }
  }
  if (index < 0 && PaintPageNr > 0) {
    TZqVirtPage* previous = pageOf(a - 1);
    if (previous != nullptr && (index = previous->LineNrFromParLin(par, lin)) >= 0) {
      page = previous;
      PaintPageNr = a - 1;
    }
  }
  TZqVirtPageImageLineRef L;
  // The line is accepted only if it still belongs to the paragraph asked for, which guards against
  // a page that was not laid out again after an edit.
  if (index < 0 || !page->GetLine(index, L) || L.Par != par) return false;
  if (page->FXPixelsPerInch <= 0 || page->FYPixelsPerInch <= 0) return false;

  int32_t w = 0;
  int32_t x = HitLineX(par, L, std::min(pos_in_par, par->CharCount), w);
  // w is the width found at this position, so the point moves from the left to the right edge of
  // the character.
  if (Mode.Contains(zqRightPosition)) x += w;
  int32_t y = L.Y;
  // Without a mode the top of the line is returned. If both modes are set, the baseline wins.
  if (Mode.Contains(zqUseBaseline)) {
    y = L.Y + L.tybase;
  } else if (Mode.Contains(zqUseBottomLine)) {
    y = L.Y + L.h;
  }
  const TZqRTFEnginePaintPages& paint = _PaintPages[static_cast<size_t>(PaintPageNr)];
  const double z = HitZoom(FDesktopCurrentZoom);
  const int32_t sppi = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  // The way back from GetRTFPageAtXY. With Left 20, no offsets, a 600 dpi page, 96 dpi and zoom
  // 1.5, an x of 600 gives 20 + 600 / 600 * 96 * 1.5 = 164. Left and RTFXOff are desk pixels
  // already and stay outside the zoom.
  X = paint.Left + paint.RTFXOff +
      HitNearest((MulDiv(FRTFDataXOff, sppi, CurrentXPixelsPerInch()) +
                  static_cast<double>(x) / page->FXPixelsPerInch * sppi) *
                 z);
  Y = paint.Top + paint.RTFYOff +
      HitNearest((MulDiv(FRTFDataYOff, sppi, CurrentYPixelsPerInch()) +
                  static_cast<double>(y) / page->FYPixelsPerInch * sppi) *
                 z);
  // Without this mode the result is a desk point. With it the scroll offsets are taken off, giving
  // the window point that GetPageAtXY accepts.
  if (Mode.Contains(zqCalcScrolling)) {
    X -= F_LeftOffset;
    Y -= F_TopOffset;
  }
  return true;
}

bool TZqRTFEngineEdit::GetXYPositionAtRTFTW(TZqRTFDataBlock* aRTFData, TParagraph* par,
                                            int32_t pos_in_par, int32_t& PaintPageNr, int32_t& X,
                                            int32_t& Y, bool IncludeMargins) {
  PaintPageNr = 0;
  X = 0;
  Y = 0;
  if (par == nullptr || CurrentXPixelsPerInch() == 0 || CurrentYPixelsPerInch() == 0) return false;
  if (pos_in_par < 0) pos_in_par = 0;
  // Only the page named here is searched, not its neighbours, and the frame offset is not added:
  // for a framed block the result is relative to the block's own page.
  const int32_t a = GetPageWithPar(par, pos_in_par);
  if (a < 0) return false;
  if (aRTFData == nullptr) aRTFData = par->RTFDataBlock();
  if (aRTFData == nullptr) return false;
  PaintPageNr = a;
  const int32_t nr = _PaintPages[static_cast<size_t>(a)].RTFPageNr;
  if (nr < 1 || (IsBodyKind(aRTFData->Kind()) && nr > aRTFData->PageList().Count())) return false;
  TZqVirtPage* page = aRTFData->GetPages(nr - 1);
  if (page == nullptr || page->FXPixelsPerInch <= 0 || page->FYPixelsPerInch <= 0) return false;
  const int32_t lin = par->Lines.empty() ? 0 : par->LineOfPos(pos_in_par, false);
  const int32_t index = page->LineNrFromParLin(par, lin);
  TZqVirtPageImageLineRef L;
  if (index < 0 || !page->GetLine(index, L) || L.Par != par) return false;
  int32_t w = 0;
  int32_t x = HitLineX(par, L, std::min(pos_in_par, par->CharCount), w);
  int32_t y = L.Y;
  // Without the margins the point counts from the corner of the text area, so it can be negative
  // for a line that starts in the margin.
  if (!IncludeMargins) {
    y -= page->FMarginTop;
    x -= page->FMarginLeft;
  }
  X = MulDiv(x, 1440, page->FXPixelsPerInch);
  Y = MulDiv(y, 1440, page->FYPixelsPerInch);
  return true;
}

// ========================================================= small lookups

bool TZqRTFEngineEdit::GetXYOfRTFPage(TZqRTFDataBlock* aRTFData, int32_t RTFPageNr, int32_t& x,
                                      int32_t& y) {
  if (aRTFData == nullptr || aRTFData != FDisplayedText) return false;
  for (const TZqRTFEnginePaintPages& page : _PaintPages) {
    // The caller counts pages from 0 and the paint page from 1. The result is the corner on the
    // desk with no scroll offset taken off; x and y stay unchanged when the page is not shown.
    if (page.RTFPageNr != RTFPageNr + 1) continue;
    x = page.Left;
    y = page.Top;
    return true;
  }
  return false;
}

bool TZqRTFEngineEdit::RTFDataOffset(int32_t RTFPageNr, TZqRTFDataBlock* DataBlock, POINT& Off,
                                     bool Move) {
  TZqVirtPage* page = nullptr;
  if (FDisplayedText != nullptr && RTFPageNr >= 0 &&
      RTFPageNr < FDisplayedText->PageList().Count()) {
    page = FDisplayedText->PageList().Get(RTFPageNr);
  }
  // One method both reads and sets the frame's place. Off is in page pixels of the body page, and
  // with Move it is the new corner itself, not a distance to add.
  TZqVirtPageRTFDataFrame* frame = page != nullptr ? page->FindRTFData(DataBlock) : nullptr;
  if (frame == nullptr) {
    // A failed read gives 0, 0, so the caller can add it without a test. A failed move leaves the
    // caller's value alone.
    if (!Move) Off = POINT{0, 0};
    return false;
  }
  if (Move) {
    frame->x = Off.x;
    frame->Y = Off.y;
  } else {
    Off = POINT{frame->x, frame->Y};
  }
  return true;
}

TZqRTFDataBlock* TZqRTFEngineEdit::GetRTFBlockOnPaintPage(TZqPagePropertyKind Kind,
                                                          int32_t PaintPageNr) {
  TZqVirtPage* page = HitPaintPageRTFPage(*this, PaintPageNr);
  if (page == nullptr) return nullptr;
  // Body text has no frame, so its block is taken from the first paragraph of the page. For the
  // other kinds the first frame of that kind decides, even if there are several.
  if (Kind == zqIsBody)
    return page->FStartPar != nullptr ? page->FStartPar->RTFDataBlock() : nullptr;
  for (int32_t f = 0; f < page->RTFDataCount(); ++f) {
    const TZqVirtPageRTFDataFrame* frame = page->GetRTFData(f);
    if (frame != nullptr && frame->RTFData != nullptr && frame->RTFData->Kind() == Kind) {
      return frame->RTFData;
    }
  }
  return nullptr;
}

bool TZqRTFEngineEdit::GetFirstParOnPage(int32_t page, TParagraph*& par, int32_t& posinpar) {
  TZqVirtPage* formatted = HitPaintPageRTFPage(*this, page);
  if (formatted == nullptr) return false;
  const int32_t index = formatted->FindFirstTextLine();
  TZqVirtPageImageLineRef L;
  if (index < 0 || !formatted->GetLine(index, L) || L.Par == nullptr) return false;
  par = L.Par;
  // The position is the start of the line, which is not 0 when the paragraph began on an earlier
  // page.
  posinpar = par->LineOffset(L.LineNr);
  return true;
}

bool TZqRTFEngineEdit::GetLastParOnPage(int32_t page, TParagraph*& par, int32_t& posinpar) {
  TZqVirtPage* formatted = HitPaintPageRTFPage(*this, page);
  if (formatted == nullptr) return false;
  const int32_t index = formatted->FindLastTextLine();
  TZqVirtPageImageLineRef L;
  if (index < 0 || !formatted->GetLine(index, L) || L.Par == nullptr) return false;
  par = L.Par;
  // The end of the line is held within the paragraph: an offset of 90 and a length of 12 give 102,
  // which becomes 100 when CharCount is 100.
  posinpar = std::min(par->LineOffset(L.LineNr) + par->LineLength(L.LineNr), par->CharCount);
  return true;
}

TCustomParagraphObj* TZqRTFEngineEdit::GetPopupParagraphObj(int32_t X, int32_t Y,
                                                            TZqPopupParagraphObjRect& ObjRect) {
  // Only the first FPopupRectCount entries are in use. The size is taken into account too, so a
  // count that is too high can't lead past the array.
  const int32_t used = std::min(FPopupRectCount, static_cast<int32_t>(FPopupRect.size()));
  for (int32_t i = 0; i < used; ++i) {
    const TZqPopupParagraphObjRect& entry = FPopupRect[static_cast<size_t>(i)];
    // One pixel is added around the rect. Where rects overlap the earlier entry wins, and ObjRect
    // is written only on a hit.
    if (!entry.Visible || !HitInRect(entry.scRect, 1, X, Y)) continue;
    ObjRect = entry;
    return entry.ParagraphObj;
  }
  return nullptr;
}

TZqPopupParagraphObjRect* TZqRTFEngineEdit::GetPopupParagraphObjRect(int32_t index) {
  const int32_t used = std::min(FPopupRectCount, static_cast<int32_t>(FPopupRect.size()));
  // The index counts from 1, so 0 and negative values mean no entry and 1 is the first one. The
  // pointer leads into the array itself, so changes made through it are kept there.
  if (index <= 0 || index > used) return nullptr;
  return &FPopupRect[static_cast<size_t>(index) - 1];
}
