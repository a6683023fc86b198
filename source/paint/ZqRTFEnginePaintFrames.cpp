// Frames and placed objects of a page: headers, footers, footnote areas
// and text boxes painted in their frames, and images, shapes and other
// positioned objects behind and in front of the text, with their anchors,
// frames, missing-picture marks and sizer handles.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEPlatformBorders.h"
#include "source/model/ZqRTEPlatformDraw.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqPagePainter.h"

namespace {

// Frames inside frames go no deeper than this; a text box whose block
// holds its own frame is painted once.
constexpr int32_t kMaxFrameDepth = 8;

// A null block counts as neither, so the callers can pass a holder's or cursor's block unchecked.
bool IsHeaderOrFooter(const TZqRTFDataBlock* block) {
  return block != nullptr && (block->Kind() == zqIsHeader || block->Kind() == zqIsFooter);
}

// Either mode makes the object positioned. One with neither mode gets no offset from the painters
// below and is left to other code unless it is marked as already moved.
bool IsPositioned(const TZqTextObj* obj) {
  return obj != nullptr && (obj->Mode().Contains(zqobjRelativeToParagraph) ||
                            obj->Mode().Contains(zqobjRelativeToPage));
}

// The band of lines being painted, -1 meaning the whole page.
bool MeetsClipBand(const TZqPagePainter& p, int32_t top, int32_t bottom) {
  // One of the two values being -1 is enough to switch the test off.
  if (p.ClipY == -1 || p.ClipH == -1) return true;
  // Both ends count as inside: a band with ClipY 100 and ClipH 50 is met by an object whose bottom
  // is 100 and by one whose top is 150.
  return bottom >= p.ClipY && top <= p.ClipY + p.ClipH;
}

void SetDefaultFont(TCanvas& canvas) {
  TFont& font = canvas.Font();
  font.SetCharset(DEFAULT_CHARSET);
  font.SetName(u"Arial");
  font.SetStyle({});
}

// Takes the edit layer's lock for the object's own painting and gives it
// back however the painting ends.
class TZqEngineLockGuard {
public:
  explicit TZqEngineLockGuard(TZqRTFEngineEdit& e) : FE(e) { FE._Lock(); }
  ~TZqEngineLockGuard() { FE._Unlock(); }
  // A copy would unlock a second time for a single lock, so the guard cannot be copied.
  TZqEngineLockGuard(const TZqEngineLockGuard&) = delete;
  TZqEngineLockGuard& operator=(const TZqEngineLockGuard&) = delete;

private:
  TZqRTFEngineEdit& FE;
};

// The end of a frame's structure element in the PDF export.
void EndLayoutTag(TCanvas& canvas) {
  WriteMetaTagCommand(canvas.Handle(), 3015, 4, 0, 0, RECT{}, u"Layout", UnicodeString());
}

// Gives the side of a handle in canvas units, starting from 9 screen pixels. Below zoom 1 the size
// is divided by the zoom, so that handles stay large enough to grab on a reduced page; at other
// zooms it is a plain conversion, such as 600 * 9 / 96 = 56.
int32_t SizerHandleSize(const TZqPagePainter& p) {
  const TZqRTFEnginePaint& e = p.E;
  const long double zoom = e.CurrentZooming();
  if (zoom < 1 && zoom > 0) {
    // Halves round up: 600 units an inch at zoom 0.5 give 113.
    return static_cast<int32_t>(
        std::floor(static_cast<double>(e.FCurrentXPixelsPerInch * 9.0L / e.ScreenPixelsPerInch / zoom) + 0.5));
  }
  return MulDiv(9, e.FCurrentXPixelsPerInch, e.ScreenPixelsPerInch);
}

// One sizer handle: a black square; unless inactive it is remembered for
// the hit tests.
void DrawSizerHandle(TZqPagePainter& p, TCanvas& canvas, int32_t x, int32_t y,
                     TZqPaintSizerRects handle, bool inactive) {
  TZqRTFEnginePaint& e = p.E;
  // A negative page number means that no handle is recorded yet, so old rectangles are wiped
  // first. Storing the page number further down keeps the next handles of the same selection from
  // wiping this one.
  if (!inactive && e.FSizerRectsOnPage < 0) e.FSizerRects.fill(RECT{});
  const int32_t s = SizerHandleSize(p);
  // The square grows right and down from (x, y). Callers that want a handle outside the left or
  // top edge must subtract its size themselves.
  const RECT square{x, y, x + s, y + s};
  TBrush& brush = canvas.Brush();
  const TColor color = brush.Color();
  const TBrushStyle style = brush.Style();
  brush.SetStyle(bsSolid);
  brush.SetColor(clBlack);
  canvas.FillRect(square);
  brush.SetColor(color);
  brush.SetStyle(style);
  if (inactive) return;
  e.FSizerRectsOnPage = p.PaintPageNr;
  e.FSizerRects[handle] = square;
}

// Draws a dotted line from the anchor to the object's corner at (X, Y) and a pin-shaped mark at
// the anchor. Pen and brush are not saved: they end as a solid black pen of width 0 and a clear
// brush.
void PaintAnchor(TZqPagePainter& p, TCanvas& canvas, const TZqVirtPageImage& img, int32_t X,
                 int32_t Y, int32_t ox, int32_t oy, bool selected) {
  const int32_t u = p.UnitU();
  TPen& pen = canvas.Pen();
  TBrush& brush = canvas.Brush();
  const TColor color = selected ? clBlue : clBtnShadow;
  // The anchor is stored in the same coordinates as the image, so it takes the same offset;
  // otherwise the line would start away from its paragraph.
  const int32_t ax = img.AnchorX + ox, ay = img.AnchorY + oy;
  pen.SetColor(color);
  pen.SetStyle(psDot);
  pen.SetWidth(0);
  brush.SetColor(clWhite);
  brush.SetStyle(bsSolid);
  // The line leaves the anchor horizontally and bends at mid. With X = 400 and the anchor at 100
  // it bends at 200 and slopes to the object; with the anchor at 300, 200 would lie behind it, so
  // the line runs to 400 and then straight up or down.
  const int32_t mid = X / 2 > ax ? X / 2 : X;
  canvas.MoveTo(ax, ay);
  canvas.LineTo(mid, ay);
  canvas.LineTo(X, Y);
  pen.SetColor(clBlack);
  pen.SetStyle(psSolid);
  pen.SetWidth(2);
  brush.SetColor(color);
  // The mark is a slanted stroke with a circle 7 units wide at its upper end, all measured in u so
  // that it scales with the resolution.
  canvas.MoveTo(ax - u, ay + u);
  canvas.LineTo(ax + 5 * u, ay - 10 * u);
  pen.SetWidth(0);
  canvas.Ellipse(ax + 2 * u, ay - 14 * u, ax + 9 * u, ay - 7 * u);
  brush.SetStyle(bsClear);
}

void PaintRedCross(TZqPagePainter& p, TCanvas& canvas, int32_t X, int32_t Y, int32_t w,
                   int32_t h) {
  const int32_t u = p.UnitU();
  TPen& pen = canvas.Pen();
  pen.SetColor(clBtnShadow);
  pen.SetWidth(u);
  // These are the inner bounds; the cross is drawn one u inside them and the box one u outside.
  // For X = 0, w = 100 and u = 1, l is 2 and r is 98, so the strokes run between 3 and 97 and the
  // box between 1 and 99.
  const int32_t l = X + 2 * u, t = Y, r = X + w - 2 * u, b = Y + h - u;
  pen.SetColor(clRed);
  canvas.MoveTo(l + u, t + u);
  canvas.LineTo(r - u, b - u);
  canvas.MoveTo(r - u, t + u);
  canvas.LineTo(l + u, b - u);
  const TBrushStyle style = canvas.Brush().Style();
  // A clear brush keeps the box from filling over the cross just drawn.
  canvas.Brush().SetStyle(bsClear);
  canvas.Rectangle(l - u, t - u, r + u, b + u);
  canvas.Brush().SetStyle(style);
  pen.SetColor(clBlack);
}

// Draws the sizer handles that the edit options and the object's modes allow, then the selection
// outline. The handles are also recorded for hit tests, unless the paint result marks them
// inactive.
void PaintSelection(TZqPagePainter& p, TCanvas& canvas, const TZqVirtPageImage& img,
                    TZqTextObj* obj, int32_t X, int32_t Y) {
  TZqRTFEnginePaint& e = p.E;
  const int32_t w = img.w, h = img.h;
  const int32_t s = SizerHandleSize(p);
  // A sixtieth of an inch: the right and bottom handles overlap the object by this much, and the
  // highlight outline is this wide.
  const int32_t edge = e.FCurrentXPixelsPerInch / 60;
  const bool inactive = p.ObjectPaintResult.Contains(zqobjSizerRectsAreInactive);
  const TZqEditOptions& options = e.FEditOptions;
  const TZqTextObjModes& mode = obj->Mode();
  // Corner handles resize in proportion, so an object with sizing disabled still gets them when
  // its aspect ratio mode is set. The side handles below have no such exception.
  if (options.Contains(zqObjectResizingKeepRatio) &&
      (!mode.Contains(zqobjSizingDisabled) || mode.Contains(zqobjSizingAspectRatio))) {
    DrawSizerHandle(p, canvas, X - s, Y - s, zqSiz_TL, inactive);
    DrawSizerHandle(p, canvas, X + w - edge, Y - s, zqSiz_TR, inactive);
    DrawSizerHandle(p, canvas, X - s, Y + h - edge, zqSiz_BL, inactive);
    DrawSizerHandle(p, canvas, X + w - edge, Y + h - edge, zqSiz_BR, inactive);
  }
  if (!mode.Contains(zqobjSizingDisabled)) {
    if (options.Contains(zqObjectResizingHeight)) {
      // Centres the handle on the edge: with w = 200 and s = 10 it starts 95 to the right of X.
      DrawSizerHandle(p, canvas, X + (w - s) / 2, Y - s, zqSiz_TM, inactive);
      DrawSizerHandle(p, canvas, X + (w - s) / 2, Y + h - edge, zqSiz_BM, inactive);
    }
    if (options.Contains(zqObjectResizingWidth)) {
      DrawSizerHandle(p, canvas, X + w - edge, Y + (h - s) / 2, zqSiz_MR, inactive);
      // The left handle is dropped on narrow objects to leave room between the handles: with s = 9
      // it appears from a width of 28 on.
      if (3 * s < w) DrawSizerHandle(p, canvas, X - s, Y + (h - s) / 2, zqSiz_ML, inactive);
    }
  }
  const TZqTextObjFrames& frame = obj->Frame();
  // Objects with one of these three frames get no selection outline, though they keep their
  // handles.
  if (options.Contains(zqObjectSelecting) && !frame.Contains(zqframeFine) &&
      !frame.Contains(zqframe1pt) && !frame.Contains(zqframe2pt)) {
    const int32_t off = img.Offset();
    DrawFrameRect(canvas, X + off - 1, Y + off - 1, w + 2, h + 2, 0, clBlack);
    DrawFrameRect(canvas, X + off, Y + off, w, h, 0, clBlack);
    TPen& pen = canvas.Pen();
    pen.SetStyle(psSolid);
    pen.SetColor(e.FHighLightColor);
    pen.SetWidth(edge);
    const TBrushStyle style = canvas.Brush().Style();
    canvas.Brush().SetStyle(bsClear);
    canvas.Rectangle(X + off, Y + off, X + w + off, Y + h + off + 1);
    canvas.Brush().SetStyle(style);
    pen.SetWidth(0);
    pen.SetColor(clBlack);
  }
}

}  // namespace

namespace ZqPaintSteps {

// Cuts the rectangles of positioned objects out of the canvas's clip region, so that what is
// painted afterwards leaves them untouched. The cuts add up in the device context and stay until
// its caller restores the clipping.
void ExcludePositionedObjects(TZqPagePainter& p, int32_t dx, int32_t dy, TZqVirtPage* page) {
  TCanvas& canvas = *p.DestCanvas;
  SetDefaultFont(canvas);
  if (p.PaintMode.Contains(zqpNoImages) || page == nullptr) return;
  HDC dc = canvas.Handle();
  for (int32_t i = 0; i < page->ImageRefCount(); ++i) {
    const TZqVirtPageImage* img = page->GetImageRef(i);
    if (img == nullptr || !IsPositioned(img->textobj)) continue;
    // The coordinates of an image already moved include the offset; adding it again would cut the
    // hole in the wrong place.
    const bool moved = img->Mode.Contains(zqAlreadyMoved);
    const int32_t ox = moved ? 0 : dx, oy = moved ? 0 : dy;
    if (!MeetsClipBand(p, img->y + oy, img->y + img->h + oy)) continue;
    ExcludeClipRect(dc, img->x + ox, img->y + oy, img->x + img->w + ox, img->y + img->h + oy);
  }
}

// Paints the objects of one page that belong to one layer, true for those under the text. A full
// page therefore takes two calls, with the text painted between them. For each object the order is
// anchor, contents, red cross, frame, selection.
void PaintPageObjects(TZqPagePainter& p, int32_t dx, int32_t dy, TZqVirtPage* page, bool layer) {
  TZqRTFEnginePaint& e = p.E;
  TCanvas& canvas = *p.DestCanvas;
  SetDefaultFont(canvas);
  if (p.PaintMode.Contains(zqpNoImages) || page == nullptr) return;
  TZqRTFDataCollectionBase* data = e.RTFData();
  const bool inFooter = page->Owner() != nullptr && page->Owner()->Kind() == zqIsFooter;
  for (int32_t i = 0; i < page->ImageRefCount(); ++i) {
    TZqVirtPageImage* img = page->GetImageRef(i);
    if (img == nullptr || img->textobj == nullptr) continue;
    TZqTextObj* obj = img->textobj;
    const TZqTextObjModes& mode = obj->Mode();
    int32_t ox = 0, oy = 0;
    // Page-relative objects of a footer are already placed on the page, so the footer frame's
    // offset must not be added to them.
    if (img->Mode.Contains(zqAlreadyMoved) || (inFooter && mode.Contains(zqobjRelativeToPage))) {
      ox = oy = 0;
    } else if (IsPositioned(obj)) {
      ox = dx;
      oy = dy;
    } else {
      // Objects that flow with the text are not painted here.
      continue;
    }
    // PDF output and painting without clipping skip the band test, so objects outside the band are
    // painted as well.
    if (!e._NoClipping && !p.ForPdf && !MeetsClipBand(p, img->y + oy, img->y + img->h + oy)) {
      continue;
    }
    if (data != nullptr) {
      // The page may still list an object that was lately deleted. It is left out before it is
      // told about its page or its display.
      const auto& deleted = data->LatelyDeletedObjects();
      if (std::find(deleted.begin(), deleted.end(), obj) != deleted.end()) continue;
    }
    // This test comes before BeforeDisplay, so an object is prepared in the pass that paints it
    // and not in the other one.
    if (img->Mode.Contains(zqImageUnderPage) != layer) continue;
    const int32_t X = img->x + ox, Y = img->y + oy;
    obj->SetParentRTFPage(page->FRTFPageNr);
    obj->BeforeDisplay(&canvas, RECT{X, Y, X + img->w, Y + img->h});

    TZqTextObjectPaintModes modes;
    if (p.OnDesk) modes.Include(zqPaintObjInEditor);
    if (e.fbPaintInGray) modes.Include(zqPaintObjInInactiveLayer);
    if (p.PaintMode.Contains(zqpInPaintForVesk)) modes.Include(zqPaintObjDestIsPDF);
    if (p.PaintMode.Contains(zqpMetafilesAsBitmaps)) modes.Include(zqPaintObjMetaAsBitmap);
    if (p.PaintMode.Contains(zqpOutputToPrinter)) modes.Include(zqPaintObjDestIsPrinter);
    if (e.FThisIsRTFLabel) modes.Include(zqPaintObjInRTFLabel);
    TZqObject* embedded = obj->ObjRef();
    TZqTextObjectPaintResult& result = p.ObjectPaintResult;
    // The set lives in the painter and is shared by all objects, so it starts afresh here; flags
    // left from the previous object would otherwise give this one a cross or a selection.
    // PaintSelection reads the same set.
    result = TZqTextObjectPaintResult{zqObjPaintContents, zqObjPaintFrame};
    const bool selected = obj == p.SelectedObject;
    if (selected) result.Include(zqobjPaintSelection);
    // An image that names a source but has no embedded object could not be loaded, so its place is
    // marked with a cross.
    if (obj->ObjType() == zqobjImage && !obj->Source().empty() && embedded == nullptr) {
      result.Include(zqobjPaintRedCross);
    }
    // The handler runs after the defaults are set and before they are used, so the flags it leaves
    // in the result decide what is painted below.
    if (e.FOnTextObjectPaint) {
      e.FOnTextObjectPaint(&e, obj, &canvas, page->FXPixelsPerInch, page->FYPixelsPerInch, X, Y,
                           img->w, img->h, img->y + img->h, page, modes, p.CanvasAttr, result);
    }

    // An image that is just a position frame skips its contents here, but can still get its cross,
    // frame and selection.
    if (result.Contains(zqObjPaintContents) && !img->Mode.Contains(zqOnlyPositionFrame) &&
        embedded != nullptr) {
      const TZqViewOptions& view = e.FViewOptions;
      const bool textBox = embedded->ClassName() == u"TZqORTFTextBox";
      // Selection asks for an anchor when objects can be selected; without it, the view option for
      // text boxes or the one for other objects decides. The test below can still refuse the
      // anchor, for instance for a locked position.
      const bool wantAnchor =
          (selected && e.FEditOptions.Contains(zqObjectSelecting)) ||
          (textBox ? view.Contains(zqAlwaysDrawTextboxAnchors)
                   : view.Contains(zqAlwaysDrawImageAnchors));
      if (IsPositioned(obj) && p.PaintMode.Contains(zqpShowSymbolsOptional) &&
          !view.Contains(zqDontDrawObjectAnchors) && wantAnchor &&
          !mode.Contains(zqobjLockedPos)) {
        PaintAnchor(p, canvas, *img, X, Y, ox, oy, selected);
      }
      const RECT O{X, Y, X + img->w, Y + img->h};
      if (p.PaintMode.Contains(zqpPaintAllParBackground) && dynamic_cast<TMetafile*>(embedded->Graphic()) != nullptr) {
        canvas.FillRect(O);
      }
      if (p.OnDesk) {
        // Converts the page's desk position from screen resolution to canvas units before adding
        // the object's own: with p.X = 48, ScreenRes = 96 and 600 units an inch this is 300 + X.
        img->screenx = MulDiv(p.X, e.FCurrentXPixelsPerInch, p.ScreenRes) + X;
        img->screeny = MulDiv(p.Y, e.FCurrentYPixelsPerInch, p.ScreenRes) + Y;
        // Painted again before the desk clears its list, an image is
        // listed once.
        if (std::find(e.FDesktopImages.begin(), e.FDesktopImages.end(), img) ==
            e.FDesktopImages.end()) {
          // The list holds pointers to the page's own image records, so an entry is valid no
          // longer than its record.
          e.FDesktopImages.push_back(img);
        }
      }
      // The lock covers PaintEx alone and ends with this block, before the cross, frame and
      // selection are drawn.
      TZqEngineLockGuard lock(e);
      embedded->PaintEx(&canvas, O, obj, modes, e.FCurrentXPixelsPerInch,
                        e.FCurrentYPixelsPerInch, &e);
    }
    if (result.Contains(zqobjPaintRedCross)) PaintRedCross(p, canvas, X, Y, img->w, img->h);
    if (result.Contains(zqObjPaintFrame) &&
        (!obj->Frame().Empty() || !result.Contains(zqObjPaintContents))) {
      // An object without a frame of its own comes here when its contents were switched off; the
      // fine frame then shows where it stands.
      TZqTextObjFrames frames = obj->Frame();
      if (frames.Empty()) frames.Include(zqframeFine);
      DrawObjectFrame(canvas, X, Y, img->w, img->h, frames, e.FCurrentXPixelsPerInch,
                      e.ObjectFrameColor(obj, clBlack, p.PaintMode), false);
    }
    // The selection comes last so that neither contents nor frame cover the handles.
    if (result.Contains(zqobjPaintSelection)) PaintSelection(p, canvas, *img, obj, X, Y);
    canvas.Font().SetStyle({});
  }
}

// Paints just the objects of each frame's first page, both layers in a row and without the frames'
// text. It does not descend into frames within frames, and PaintingFrame is false afterwards
// whatever it was before.
void PaintFrameObjects(TZqPagePainter& p, TZqVirtPage* page) {
  if (page == nullptr) return;
  p.PaintingFrame = true;
  for (int32_t i = 0; i < page->RTFDataCount(); ++i) {
    TZqVirtPageRTFDataFrame* frame = page->GetRTFData(i);
    if (frame == nullptr || frame->RTFData == nullptr || frame->RTFData->PageCount() <= 0) continue;
    TZqVirtPage* P = frame->RTFData->GetPages(0);
    PaintPageObjects(p, frame->x, frame->Y, P, true);
    PaintPageObjects(p, frame->x, frame->Y, P, false);
  }
  p.PaintingFrame = false;
}

}  // namespace ZqPaintSteps

namespace {

// Keeps the frame painter's flags as they were, however a frame ends.
class TZqFrameStateKeeper {
public:
  explicit TZqFrameStateKeeper(TZqPagePainter& p)
      : FP(p), FPaintingFrame(p.PaintingFrame), FGray(p.E.fbPaintInGray) {
    // Raised in the constructor, so that the depth test in PaintTextFrames already counts the
    // current call and its early return lowers the count again.
    ++FP.FrameDepth;
  }
  ~TZqFrameStateKeeper() {
    --FP.FrameDepth;
    FP.PaintingFrame = FPaintingFrame;
    FP.E.fbPaintInGray = FGray;
  }
  TZqFrameStateKeeper(const TZqFrameStateKeeper&) = delete;
  TZqFrameStateKeeper& operator=(const TZqFrameStateKeeper&) = delete;

private:
  TZqPagePainter& FP;
  bool FPaintingFrame;
  bool FGray;
};

// The block is on the path of frames being painted until the frame ends.
class TZqFramePathEntry {
public:
  TZqFramePathEntry(TZqPagePainter& p, TZqRTFDataBlock* block) : FP(p) {
    // Entries are removed from the end, so they must be destroyed in the reverse order of their
    // creation; one local entry per frame ensures this. The path does not own the blocks.
    FP.FramePath.push_back(block);
  }
  ~TZqFramePathEntry() { FP.FramePath.pop_back(); }
  TZqFramePathEntry(const TZqFramePathEntry&) = delete;
  TZqFramePathEntry& operator=(const TZqFramePathEntry&) = delete;

private:
  TZqPagePainter& FP;
};

// Steps i to q of one frame that is painted.
void PaintOneFrame(TZqPagePainter& p, TZqVirtPage* page, TZqVirtPageRTFDataFrame* frame,
                   TZqVirtPageRTFDataFrame* parent, TZqVirtPage* P) {
  using namespace ZqPaintSteps;
  TZqRTFEnginePaint& e = p.E;
  TCanvas& canvas = *p.DestCanvas;
  TZqRTFDataBlock* block = frame->RTFData;
  TObject* sender = dynamic_cast<TObject*>(e.OwnerControl());
  int32_t dx = 0, dy = 0;
  TZqTextObj* txtobj = frame->txtobj;
  // Text boxes alone need an extra offset. The frame of one that sits in another frame is relative
  // to that frame, and the frame of one that flows with the text is relative to its place in the
  // paragraph.
  if (block->Kind() == zqIsOwnerSelected && txtobj != nullptr) {
    TParagraph* holder = txtobj->ParentPar();
    TZqRTFDataBlock* holderBlock = holder != nullptr ? holder->RTFDataBlock() : nullptr;
    // With a parent at x = 50, Y = 100 and the object at (20, 30) in its paragraph, a box within a
    // text box gets dx = 70 and dy = 130. Within a header the parent's x is left out, so dx is 20.
    if (parent != nullptr && holderBlock != nullptr && holderBlock->Kind() != zqIsBody) {
      dy = parent->Y;
      if (!IsHeaderOrFooter(holderBlock)) dx = parent->x;
    }
    if (!IsPositioned(txtobj) && holder != nullptr) {
      const int32_t pos = txtobj->ParentPosInPar();
      // A negative position means the object was not found in its paragraph, and no text offset is
      // added.
      if (pos >= 0) {
        dx += holder->XFromPosInPar(pos);
        dy += holder->YFromPosInPar(pos);
      }
    }
  }
  // The frame's height, cut at the bottom of the page.
  int32_t frameH = frame->h;
  if (page->FPageHeight > 0) {
    // The page height is in 1440ths of an inch: 15840 at 96 pixels an inch gives 1056, so a frame
    // at Y = 1000 with height 100 is cut to 56. The cut height serves the background handler and
    // the outlines; it does not clip the text.
    const int32_t limit = MulDiv(page->FPageHeight, e.FCurrentYPixelsPerInch, 1440);
    if (frame->Y + frameH > limit) frameH = std::max(0, limit - frame->Y);
  }
  if (e._BeforePaintLayer) {
    TPen& pen = canvas.Pen();
    pen.SetWidth(0);
    pen.SetStyle(psClear);
    canvas.Brush().SetColor(static_cast<TColor>(0xEEEEEE));
    canvas.Brush().SetStyle(bsSolid);
    const int32_t d = e.FCurrentYPixelsPerInch / 72;
    e._BeforePaintLayer(e.OwnerControl(), &e, block, &canvas,
                        RECT{frame->x - d, frame->Y - d, frame->x + frame->w - d,
                             frame->Y + frameH - d},
                        p.PaintMode.Contains(zqpShowFocusOptional), p.CursorBlock == block);
    pen.SetStyle(psSolid);
    pen.SetColor(clBlack);
    canvas.Brush().SetStyle(bsClear);
  }
  if (block->Kind() == zqIsHeader && p.HeaderRect.bottom <= p.HeaderRect.top) {
    // An empty rectangle means none was noted yet, so the first header painted keeps its place
    // against later ones. The height is that of the block's text, not of the frame; footers work
    // the same way.
    p.HeaderRect = RECT{frame->x, frame->Y, frame->x + frame->w, frame->Y + block->Height()};
  } else if (block->Kind() == zqIsFooter && p.FooterRect.bottom <= p.FooterRect.top) {
    p.FooterRect = RECT{frame->x, frame->Y, frame->x + frame->w, frame->Y + block->Height()};
  }
  const int32_t fx = frame->x + dx, fy = frame->Y + dy;
  if (e.FOnCustomLinePaintBefore) {
    P->LineCallback(e.FOnCustomLinePaintBefore, sender, &e, p.OnDesk, &canvas, p.PaintPageNr, fx,
                    fy, false);
    // The handler may have changed the copy mode, which would alter the pictures drawn next.
    canvas.SetCopyMode(cmSrcCopy);
  }
  if (p.ForPdf && e._VESKParRun() > 0) {
    WriteMetaTagCommand(canvas.Handle(), 3014, 12, 0, 0, RECT{}, u"Layout", UnicodeString());
  }
  const bool paintAll = p.PaintMode.Contains(zqpPaintAllParBackground);
  // Recurses into the frames that lie behind this one's text, passing this frame as their parent.
  // The state keeper there restores the gray flag on return, so the lines below still use this
  // frame's setting.
  PaintTextFrames(p, P, true, frame);
  if (!paintAll) PaintPageObjects(p, fx, fy, P, true);

  // The lines of the frame's page.
  std::vector<std::pair<int32_t, TZqVirtPageImageLineRef>> rows;
  for (int32_t i = 0; i < P->LineCount(); ++i) {
    if (!P->GetLine(i, p.Line)) break;
    // The outputs of line events live in the painter; without the reset, one line's request to be
    // ignored would also hide the lines after it.
    p.ResetEventOutputs();
    if ((p.PaintPass & 2) != 0) p.FireLineEvent(zqBeforeLineText, p.Line.Par);
    if (!p.IgnoreOutput) {
      if ((p.Line.lineflags & ZqLineOfCell) != 0) {
        // Table cell lines are set aside as copies, because p.Line is overwritten by the next
        // GetLine. Their borders are drawn after the other lines of the frame.
        TZqVirtPageImageLineRef row = p.Line;
        row.x = std::max(0, row.x + fx);
        row.Y += fy;
        rows.emplace_back(i, row);
      } else if (p.Line.Par != nullptr && !p.Line.Par->prop.Contains(paprMustInit)) {
        // The left edge is held at 0 or more, while Y is shifted without a limit. Paragraphs still
        // waiting for initialisation do not get here.
        p.Line.x = std::max(0, p.Line.x + fx);
        p.Line.Y += fy;
        p.PaintParLine(P, i, false, fy);
      }
    }
    if ((p.PaintPass & 2) != 0) p.FireLineEvent(zqAfterLineText, p.Line.Par);
  }
  if (!rows.empty() && !p.WebTables) {
    for (size_t k = 0; k < rows.size(); ++k) {
      p.Line = rows[k].second;
      p.ResetEventOutputs();
      // The line events fire again for each row here, so a handler hears of a cell line once in
      // the loop above and once with its borders.
      if ((p.PaintPass & 2) != 0) p.FireLineEvent(zqBeforeLineText, p.Line.Par);
      if (!p.IgnoreOutput) {
        // The borders belong to the frame's page, so P stands in as the current page while they
        // are drawn. The page must be put back even on an exception, since the footnote separator
        // below takes its margins from it.
        TZqVirtPage* saved = p.rtfpage;
        p.rtfpage = P;
        p.BorderLineIndex = rows[k].first;
        try {
          DrawRowBorders(p);
        } catch (...) {
          p.rtfpage = saved;
          throw;
        }
        p.rtfpage = saved;
      }
      if ((p.PaintPass & 2) != 0) p.FireLineEvent(zqAfterLineText, p.Line.Par);
    }
  }
  if (e.FOnCustomLinePaintAfter) {
    P->LineCallback(e.FOnCustomLinePaintAfter, sender, &e, p.OnDesk, &canvas, p.PaintPageNr, fx,
                    fy, false);
    canvas.SetCopyMode(cmSrcCopy);
  }

  // Outline of the edited frame, or of header and footer areas.
  TPen& pen = canvas.Pen();
  const bool ownFrame = txtobj != nullptr && !txtobj->Frame().Empty();
  const TBrushStyle brushStyle = canvas.Brush().Style();
  // The edited frame gets a dotted blue outline unless it is a text box with a frame of its own,
  // which already shows its bounds.
  if (!p.PaintMode.Contains(zqpNoBlueRectsAroundFootnotesWhileEditing) &&
      p.PaintMode.Contains(zqpPrintPageFrame) && p.PaintMode.Contains(zqpShowFocusOptional) &&
      p.CursorBlock == block && !(block->Kind() == zqIsOwnerSelected && ownFrame)) {
    pen.SetWidth(0);
    pen.SetStyle(psDot);
    pen.SetColor(clBlue);
    canvas.Brush().SetStyle(bsClear);
    canvas.Rectangle(frame->x + dx, frame->Y + dy, frame->x + dx + frame->w,
                     frame->Y + dy + frameH);
  } else if (p.PaintMode.Contains(zqpShowSpecialTextAreas) && IsHeaderOrFooter(block)) {
    pen.SetWidth(0);
    pen.SetStyle(psDot);
    pen.SetColor(clGray);
    canvas.Brush().SetStyle(bsClear);
    // Drawn when the blue outline was not, and pulled in by ScreenPixelY at both sides.
    canvas.Rectangle(frame->x + dx + p.ScreenPixelY, frame->Y + dy,
                     frame->x + dx + frame->w - p.ScreenPixelY, frame->Y + dy + frameH);
  }
  canvas.Brush().SetStyle(brushStyle);
  pen.SetStyle(psSolid);
  pen.SetColor(clBlack);

  // The separator line above the footnotes.
  if ((frame->Flags & TZqVirtPageRTFDataFrame_Record::kFirstOfBottomStack) != 0 &&
      e._FootNoteLineHeight >= 0) {
    // A negative line height turns the separator off; 0 still draws it, with a pen of width 0.
    pen.SetWidth(MulDiv(e._FootNoteLineHeight, e.FCurrentYPixelsPerInch, 1440));
    pen.SetStyle(psSolid);
    pen.SetColor(clBlack);
    // A thirtieth of an inch above the frame, such as 20 units at 600 an inch.
    const int32_t y = frame->Y + dy - e.FCurrentYPixelsPerInch / 30;
    // The line spans the page's text width between the margins. Positive offsets lengthen it
    // outward at either end: 720 on the left at 600 units an inch moves the start 300 to the left.
    const int32_t x1 = frame->x + dx + p.rtfpage->FMarginLeft -
                       MulDiv(e._FootNoteLineOffsetLeft, e.FCurrentXPixelsPerInch, 1440);
    const int32_t x2 = frame->x + dx + frame->w - p.rtfpage->FMarginRight +
                       MulDiv(e._FootNoteLineOffsetRight, e.FCurrentXPixelsPerInch, 1440);
    canvas.MoveTo(x1, y);
    canvas.LineTo(x2, y);
    pen.SetWidth(0);
  }
  // Objects in front and then frames in front come last, so they cover the text, and such frames
  // cover such objects.
  if (!paintAll) PaintPageObjects(p, fx, fy, P, false);
  PaintTextFrames(p, P, false, frame);
  // Only a frame that opened an element closes one, so that the export's
  // elements stay paired.
  if (p.ForPdf && e._VESKParRun() > 0) EndLayoutTag(canvas);
}

}  // namespace

namespace ZqPaintSteps {

void PaintTextFrames(TZqPagePainter& p, TZqVirtPage* page, bool layer,
                     TZqVirtPageRTFDataFrame* parent) {
  TZqRTFEnginePaint& e = p.E;
  p.ResetEventOutputs();
  TZqFrameStateKeeper keeper(p);
  p.PaintingFrame = true;
  if (page == nullptr || e.FDisplayedText == nullptr || p.FrameDepth > kMaxFrameDepth) return;
  TZqRTFDataCollectionBase* data = e.RTFData();
  const bool editingHeaderFooter = IsHeaderOrFooter(e.FDisplayedText);
  // The loop does not count up by itself: a deleted frame's index is taken by the next one, so i
  // moves on just for frames that stay.
  for (int32_t i = 0; i < page->RTFDataCount();) {
    TZqVirtPageRTFDataFrame* frame = page->GetRTFData(i);
    if (frame == nullptr) break;
    // Frames with zorder 0 lie behind the text and those above 0 in front; a negative zorder is
    // painted in neither layer.
    const bool inLayer = layer ? frame->zorder == 0 : frame->zorder > 0;
    if (!inLayer) {
      ++i;
      continue;
    }
    TZqRTFDataBlock* block = frame->RTFData;
    if (block == nullptr || data == nullptr || !data->Verify(block)) {
      // The block was deleted: the frame goes, the next takes its index.
      page->DeleteRTFData(i);
      continue;
    }
    if (p.PaintMode.Contains(zqpGrayAll)) {
      e.fbPaintInGray = true;
    } else {
      // With gray headers and footers on, a frame turns gray when the cursor is in another block
      // and one of the two is a header or footer. A header is gray while the cursor is in the
      // body; a text box is not. Without a cursor block nothing is grayed.
      const bool cursorElsewhere = p.CursorBlock != nullptr && p.CursorBlock != block;
      e.fbPaintInGray = p.PaintMode.Contains(zqpGrayHeaderFooter) && p.OnDesk &&
                        cursorElsewhere &&
                        (IsHeaderOrFooter(p.CursorBlock) || IsHeaderOrFooter(block));
    }
    const bool noHeaderFooter = p.PaintMode.Contains(zqpNoHeaderFooter);
    // Headers and footers are painted around the main text, not when one of them is itself the
    // displayed text, since it would then appear inside its own page.
    bool paint = block->PageCount() > 0 &&
                 (!IsHeaderOrFooter(block) ||
                  (!editingHeaderFooter && p.MainText && !noHeaderFooter));
    if (block->Kind() == zqIsFootnote && noHeaderFooter) paint = false;
    // A frame whose block is already being painted further up would paint
    // itself again and again.
    if (std::find(p.FramePath.begin(), p.FramePath.end(), block) != p.FramePath.end()) {
      paint = false;
    }
    if (paint) {
      TZqVirtPage* P = block->GetPages(0);
      if (P != nullptr) {
        // The block stays on the path while its nested frames are painted and leaves it before the
        // next frame, so the same block may still appear in two frames side by side.
        TZqFramePathEntry onPath(p, block);
        PaintOneFrame(p, page, frame, parent, P);
      }
    }
    ++i;
  }
}

// The steps the page painter calls.
void PaintLayerObjects(TZqPagePainter& p, TZqLayer layer) {
  // Negative offsets count as 0, here as in the exclusion of the same objects, so the holes cut
  // for them match the places where they are painted.
  const int32_t dx = std::max(0, p.XOffset), dy = std::max(0, p.YOffset);
  switch (layer) {
    case zqLayerBehind:
      PaintPageObjects(p, dx, dy, p.rtfpage, true);
      break;
    case zqLayerInFront:
      PaintPageObjects(p, dx, dy, p.rtfpage, false);
      break;
    case zqLayerAll:
      // This case paints the objects inside the page's frames, not those of the page itself.
      PaintFrameObjects(p, p.rtfpage);
      break;
  }
}

void PaintLayerFrames(TZqPagePainter& p, TZqLayer layer) {
  p.FramePath.clear();
  if (p.rtfpage != nullptr && p.rtfpage->Owner() != nullptr) {
    // The page's own block starts the path, so a frame that shows this same block is not painted
    // into it.
    p.FramePath.push_back(p.rtfpage->Owner());
  }
  // Each layer value other than the one in front selects the frames behind the text.
  PaintTextFrames(p, p.rtfpage, layer != zqLayerInFront, nullptr);
  p.FramePath.clear();
}

void ExcludePositionedObjects(TZqPagePainter& p) {
  ExcludePositionedObjects(p, std::max(0, p.XOffset), std::max(0, p.YOffset), p.rtfpage);
}

}  // namespace ZqPaintSteps
