// Painting text outside the desk: the laid-out document as one continuous
// strip (Draw) and the one-line samples of paragraph styles
// (PaintSinglePar). Both go through the page painter.
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// Whether the page's first text line opens a paragraph that forces a new
// page.
bool PageStartsWithNewPage(TZqVirtPage* page) {
  for (int32_t i = 0; i < page->LineCount(); ++i) {
    const TZqVirtPageImageLineRef& ref = page->fLineRes[static_cast<size_t>(i)];
    if (ref.Par == nullptr) continue;
    return ref.LineNr == 0 && ref.Par->prop.Contains(paprNewPage);
  }
  return false;
}

// Keeps a canvas's device context as it was, with the engine's own
// routine or SaveDC, until the end of the scope.
class TZqDrawDCGuard {
public:
  TZqDrawDCGuard(TZqRTFEnginePaint& engine, TCanvas& canvas)
      : E(engine), Canvas(canvas), DC(canvas.Handle()), Own(engine._USEZQSAVEDC) {
    if (Own) {
      E.SaveDCState(DC, State);
    } else {
      Saved = SaveDC(DC);
    }
  }
  ~TZqDrawDCGuard() {
    if (Own) {
      E.RestoreDCState(DC, State);
    } else {
      RestoreDC(DC, Saved);
    }
    // The canvas selects its own pen, brush and font again.
    Canvas.Refresh();
  }
  // A copy would restore the same saved state a second time.
  TZqDrawDCGuard(const TZqDrawDCGuard&) = delete;
  TZqDrawDCGuard& operator=(const TZqDrawDCGuard&) = delete;

private:
  TZqRTFEnginePaint& E;
  TCanvas& Canvas;
  HDC DC;
  // Read once at construction, so the destructor undoes the save with the matching routine even if
  // the engine's flag changes while painting.
  bool Own;
  TZqDCState State;
  int Saved = 0;
};

}  // namespace

int32_t TZqRTFEnginePaint::Draw(HDC outDC, int32_t x, int32_t y, int32_t h, int32_t xres,
                                int32_t yres, int32_t starty, bool HandlePageBreaks) {
  TCanvas canvas;
  canvas.SetHandle(outDC);
  struct Detach {
    // Declared after the canvas and so destroyed before it: the canvas has already let go of the
    // caller's handle when its own destructor runs.
    TCanvas& c;
    ~Detach() { c.SetHandle(nullptr); }
  } detach{canvas};
  return Draw(&canvas, x, y, h, xres, yres, starty, HandlePageBreaks);
}

// x, y and h are in output pixels at xres and yres, while starty and the result are strip
// positions in layout units (FCurrentYPixelsPerInch). The result is where a following call
// continues, or -1 when the strip is finished or cannot be painted.
int32_t TZqRTFEnginePaint::Draw(TCanvas* outCanvas, int32_t x, int32_t y, int32_t h,
                                int32_t xres, int32_t yres, int32_t starty,
                                bool HandlePageBreaks) {
  // Cleared ahead of the early returns, so that a call that paints nothing reports a height of 0.
  _PaintBottomPos = 0;
  if (outCanvas == nullptr) return -1;
  if (starty < 0) starty = 0;
  HDC dc = outCanvas->Handle();
  TZqDrawDCGuard guard(*this, *outCanvas);
  if (!_DisableClippingInDrawFunction) IntersectClipRect(dc, x - 1, y - 1, 32000, y + h);

  TZqRTFEnginePaintPagesModes pageModes;
  pageModes.Include(zqNoXMargins);
  pageModes.Include(zqNoYMargins);
  pageModes.Include(zqDrawFunctionMode);
  // Only a zero xres also switches on zqUseProvidedWidthHeight; a zero yres just takes the
  // device's value. Negative resolutions end up as 96.
  if (xres == 0) {
    xres = GetDeviceCaps(dc, LOGPIXELSX);
    pageModes.Include(zqUseProvidedWidthHeight);
  }
  if (yres == 0) yres = GetDeviceCaps(dc, LOGPIXELSY);
  if (xres <= 0) xres = 96;
  if (yres <= 0) yres = 96;

  TZqRTFDataCollectionBase* data = RTFData();
  if (data != nullptr && data->RTFProps() != nullptr) {
    if (FCurrentXPixelsPerInch == 0) FCurrentXPixelsPerInch = data->RTFProps()->XPixelsPerInch();
    if (FCurrentYPixelsPerInch == 0) FCurrentYPixelsPerInch = data->RTFProps()->YPixelsPerInch();
  }
  // Both values are divisors in the conversions below.
  if (FCurrentXPixelsPerInch <= 0 || FCurrentYPixelsPerInch <= 0) return -1;
  const int32_t screen = ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96;
  // The paint pages' rectangles are in desk pixels at the desk's zoom.
  const double zoom = FDesktopCurrentZoom > 0 ? static_cast<double>(FDesktopCurrentZoom) : 1.0;

  TZqPaintModes paintModes;
  paintModes.Include(zqpWhiteIsTransparent);
  paintModes.Include(zqpNoHeaderFooter);

  int32_t result = -1;
  int32_t a = 0;        // text height of the pages passed
  int32_t painted = 0;  // height painted by this call
  bool paintedPage = false;
  const int32_t count = PaintPageCount();
  for (int32_t m = 0; m < count; ++m) {
    const TZqRTFEnginePaintPages rec = _PaintPages[static_cast<size_t>(m)];
    // Zoom is divided out first, then the margins come off, as both are then in screen pixels. For
    // example, 1584 desk pixels at zoom 1.5 give 1056; less two margins of 96 that is 864, which
    // at 96 screen and 600 layout dots per inch makes t 5400.
    int32_t height = static_cast<int32_t>(std::lround((rec.Bottom - rec.Top) / zoom));
    if (!rec.Modes.Contains(zqNoYMargins)) height -= rec.MarginTop + rec.MarginBottom;
    const int32_t t = std::max(0, MulDiv(height, FCurrentYPixelsPerInch, screen));
    // Pages that end at or above starty are only added to a.
    if (starty < a + t) {
      TZqVirtPage* page = nullptr;
      if (FDisplayedText != nullptr && rec.RTFPageNr >= 1 &&
          rec.RTFPageNr <= FDisplayedText->PageList().Count()) {
        page = FDisplayedText->PageList().Get(rec.RTFPageNr - 1);
      }
      // The paintedPage test lets a call that begins on such a page paint it. Without it the call
      // would return the same starty again and a caller looping on the result would not advance.
      if (HandlePageBreaks && paintedPage && page != nullptr && PageStartsWithNewPage(page)) {
        result = starty;
        break;
      }
      // Lines lie on their page below its top margin; the strip's text
      // heights start at the margin.
      const int32_t top =
          page != nullptr ? page->FMarginTop : MulDiv(rec.MarginTop, FCurrentYPixelsPerInch, screen);
      const int32_t left = page != nullptr ? page->FMarginLeft
                                           : MulDiv(rec.MarginLeft, FCurrentXPixelsPerInch, screen);
      const int32_t areaH = MulDiv(h, FCurrentYPixelsPerInch, yres);
      // The strip position turned into a position on this page: with starty 6000, a 5400 and top
      // 600 it is 1200.
      const int32_t clipY = starty - a + top;
      // A page whose whole text is lower than the remaining output height gets a practically
      // unlimited clip height.
      const int32_t clipH = MulDiv(t, yres, FCurrentYPixelsPerInch) < h ? 0xFFFFFF : areaH;
      // The page origin is moved up so that row clipY lands on y. With the numbers above, 600
      // layout and 300 output dots per inch, the origin is y - 300 - 300, and row 1200 lies 600
      // output pixels below it, exactly at y.
      PaintRTFPage(m, x - MulDiv(left, xres, FCurrentXPixelsPerInch),
                   y + MulDiv(a - starty, yres, FCurrentYPixelsPerInch) -
                       MulDiv(top, yres, FCurrentYPixelsPerInch),
                   0, 0, outCanvas, paintModes, xres, yres, clipY, clipH, pageModes, nullptr);
      paintedPage = true;
      // A page none of whose lines fitted painted nothing.
      const int32_t bottom = std::max(_PaintBottomPos, clipY);
      painted += bottom - clipY;
      const int32_t d = MulDiv(bottom - clipY, yres, FCurrentYPixelsPerInch);
      if (t > areaH) {
        if (!FPaintAll) {
          // Turns the page position back into a strip position: bottom 3000, top 600 and a 5400
          // give 7800.
          result = bottom - top + a;
          break;
        }
        if (m < count - 1) {
          starty = a + t;
          y += d;
          h -= d;
        }
      } else {
        // The strip advances by the page's full text height but the output only by what was
        // painted, so the next page follows directly under the last line without the blank rest of
        // this one.
        starty = a + t;
        y += d;
        h -= d;
      }
    }
    a += t;
  }
  // Replaces the last page's bottom position with the total over all pages, in layout units.
  _PaintBottomPos = painted;
  return result;
}

int32_t TZqRTFEnginePaint::PaintSinglePar(TZqTextStyle* par, TCanvas* toCanvas,
                                          bool IgnoreFontColor, const UnicodeString& SampleText,
                                          int32_t yres, int32_t xres, const RECT& r) {
  if (par == nullptr) return 0;
  if (r.top >= r.bottom || r.left >= r.right) {
    // An empty rectangle asks only for the height, so no canvas is needed. Font sizes are
    // hundredths of a point, 7200 to the inch: the default 1100 at 96 dots per inch gives 15 + 2 =
    // 17, and 29 with borders.
    int32_t result = MulDiv(par->AGetDef(ZqAT_CharFontSize, 1100), yres, 7200) + 2;
    if (par->AGetDef(ZqAT_BorderFlags, 0) != 0) result += yres / 8;
    return result;
  }
  if (toCanvas == nullptr || xres <= 0 || yres <= 0) return 0;
  TZqRTFDataCollectionBase* data = RTFData();
  if (data == nullptr) return 0;
  const int32_t width = r.right - r.left;
  const int32_t height = r.bottom - r.top;

  // Declared before the page and the sample, which are built on the block, so that it outlives
  // them.
  std::unique_ptr<TZqRTFDataBlock> ownBlock;
  TZqRTFDataBlock* block = data->Count() > 0 ? data->GetItem(0) : nullptr;
  if (block == nullptr) {
    ownBlock = std::make_unique<TZqRTFDataBlock>(data);
    block = ownBlock.get();
  }
  const bool savedSingle = FPaintSinglePar;
  const int32_t savedX = FCurrentXPixelsPerInch;
  const int32_t savedY = FCurrentYPixelsPerInch;
  struct Restore {
    TZqRTFEnginePaint& E;
    bool single;
    int32_t x, y;
    // Runs on every way out from here, after the lent paint page has been taken back.
    ~Restore() {
      E.FPaintSinglePar = single;
      E.FCurrentXPixelsPerInch = x;
      E.FCurrentYPixelsPerInch = y;
    }
  } restore{*this, savedSingle, savedX, savedY};
  FPaintSinglePar = true;

  auto page = std::make_unique<TZqVirtPage>(block);
  auto sample = std::make_unique<TParagraph>(block);
  int32_t columnsY = 0;
  // Pixels become twips, 1440 to the inch: 300 pixels at 96 dots per inch are 4500.
  page->Init(0, xres, yres, MulDiv(width, 1440, xres), MulDiv(height, 1440, yres), 0, 0, 0, 0,
             columnsY, 1, 0, 0);
  // The size and colour changes below go to this copy and leave the caller's style as it was.
  sample->Assign(par, SampleText.empty());
  if (!SampleText.empty()) sample->SetText(SampleText);

  TZqTextStyle* numberStyle = nullptr;
  const bool numbered = !sample->GetNumberText(numberStyle, false).empty();
  TZqVirtPageImageLineRef line{};
  line.x = 1;
  line.Y = 1;
  if (numbered) line.txoff = xres / 4;
  if (sample->AGetDef(ZqAT_BorderFlags, 0) != 0) {
    line.txoff += xres / 16;
    line.Y += yres / 16;
  }
  const int32_t f = MulDiv(sample->AGetDef(ZqAT_CharFontSize, 1100), yres, 7200);
  line.h = f + line.Y;
  // Text too tall for the rectangle gets a size derived from the height: at 96 dots per inch, size
  // 2400 gives f 32, and in a height of 30 the size becomes 1950 and the line height 26.
  if (f + 2 * line.Y > height - 4) {
    sample->ASet(ZqAT_CharFontSize, MulDiv(height - 4, 7200, yres));
    line.h = height - 4;
  }
  if (IgnoreFontColor && data->RTFProps() != nullptr) {
    sample->ASet(ZqAT_CharColor, data->RTFProps()->AddColor(toCanvas->Font().Color()));
  }
  const int32_t result = line.h + 2 * line.Y;
  line.Par = sample.get();
  line.w = width - 2;
  line.tybase = 0;
  line.LineNr = 0;
  page->AddLine(line, 0);
  // A single line record is set up by hand to span all the sample's characters.
  sample->MakeLine(0);
  sample->Lines[0].CharStart = 0;
  sample->Lines[0].CharPLen = sample->CharCount;
  sample->Lines[0].RectWidth = 65535;

  // Layout and output resolution are the same for the rest of the call, so the line's pixel values
  // need no scaling.
  FCurrentXPixelsPerInch = xres;
  FCurrentYPixelsPerInch = yres;
  InitializePar(block, sample.get(), 0, sample->CharCount);
  sample->Reformat(true, width, 2);
  // A numbered sample shows as the first item, whatever numbers the document uses.
  if (numbered) sample->Number = 1;

  // The page painter paints through a paint page: an engine that shows
  // no pages (a style dialog's) lends it one for this call.
  struct LentPaintPage {
    TZqRTFEnginePaint& E;
    bool lent;
    ~LentPaintPage() {
      // Only a lent entry is removed; an engine with pages of its own keeps its list.
      if (lent && !E._PaintPages.empty()) E._PaintPages.pop_back();
    }
  } lentPage{*this, _PaintPages.empty()};
  // PaintRTFPage is called below with paint page index 0, so the list must hold at least one
  // entry.
  if (lentPage.lent) {
    TZqRTFEnginePaintPages rec;
    rec.Color = clWhite;
    rec.Width = MulDiv(width, ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96, xres);
    rec.Height = MulDiv(height, ScreenPixelsPerInch > 0 ? ScreenPixelsPerInch : 96, yres);
    _PaintPages.push_back(rec);
  }
  TZqPaintModes modes;
  modes.Include(zqpNoPageBackground);
  TZqRTFEnginePaintPagesModes pageModes;
  pageModes.Include(zqUseProvidedWidthHeight);
  PaintRTFPage(0, r.left, r.top, width, height, toCanvas, modes, xres, yres, -1, -1, pageModes,
               page.get());
  return result;
}
