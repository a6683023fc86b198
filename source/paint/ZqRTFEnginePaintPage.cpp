// The page painter: one routine brings every page to every device (the
// desk, a printer, a bitmap, the metafile of the PDF export). Here: the
// set-up of the device mapping from the engine's measuring resolution to
// the destination, the page background, frame, margins, watermark and
// extern page, and the close; the layers and lines follow in the files
// beside this one.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqPagePainter.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// Puts the engine's innermost painter back and releases the lock and the
// nesting counter on every way out.
class TZqPaintCallGuard {
public:
  // The painter active before this call is kept in FOuter, so a page painted from inside another
  // page's paint hands control back to the outer painter when it ends. The lock is taken before
  // the counter and the pointer are touched.
  TZqPaintCallGuard(TZqRTFEnginePaint& engine, TZqPagePainter* painter)
      : FEngine(engine), FOuter(engine.FPagePainter) {
    FEngine._Lock();
    ++FEngine.FInPaintRTFPage;
    FEngine.FPagePainter = painter;
  }
  // Undoes the constructor in reverse order, so the pointer and the counter change while the lock
  // is still held.
  ~TZqPaintCallGuard() {
    FEngine.FPagePainter = FOuter;
    --FEngine.FInPaintRTFPage;
    FEngine._Unlock();
  }
  // A copy would run the destructor twice and release the lock and the counter once too often.
  TZqPaintCallGuard(const TZqPaintCallGuard&) = delete;
  TZqPaintCallGuard& operator=(const TZqPaintCallGuard&) = delete;

private:
  TZqRTFEnginePaint& FEngine;
  TZqPagePainter* FOuter;
};

int32_t RoundToInt(double v) { return static_cast<int32_t>(Round(v)); }

}  // namespace

TZqPagePainter::TZqPagePainter(TZqRTFEnginePaint& engine) : E(engine) {
  // Room for the longest face name a font takes, so that the name written
  // into the run attributes for every run never needs more.
  CanvasAttr.CurrFontName.reserve(LF_FACESIZE);
}

// Gives the engine units that make up one screen pixel, by whole division: 1440 measured against
// 96 gives 15. A measuring resolution below the screen's would give 0 and is raised to 1, so a
// line width built from it does not vanish.
int32_t TZqPagePainter::UnitU() const {
  const int32_t screen = E.ScreenPixelsPerInch > 0 ? E.ScreenPixelsPerInch : 96;
  return std::max(1, E.FCurrentXPixelsPerInch / screen);
}

void TZqPagePainter::FillPageRect(const RECT& r) {
  DestCanvas->FillRect(r);
  // GDI collects drawing calls in a batch. Without a double buffer the flush sends the fill to the
  // device at once.
  if (E._DontUseDoubleBuffer) GdiFlush();
}

void TZqPagePainter::SelectCanvasFont() { DestCanvas->TextExtent(std::u16string_view()); }

// There is room for one saved state only, so saves must not nest: each one has to be restored
// before the next. With zqpNoSaveDC nothing is saved and DCSaved is left alone, which turns the
// matching restore into a no-op.
void TZqPagePainter::SaveDeviceContext() {
  if (PaintMode.Contains(zqpNoSaveDC)) return;
  // The choice is kept in OwnDCSave because the restore must go the same way as the save. PDF
  // output goes through the system's SaveDC here.
  OwnDCSave = E._USEZQSAVEDC && !ForPdf && !PaintMode.Contains(zqpInUseSaveDC);
  if (OwnDCSave) {
    E.SaveDCState(DC, OwnDCState);
  } else {
    SavedDC = SaveDC(DC);
  }
  DCSaved = true;
}

// Clearing DCSaved first makes a second call harmless, so error paths can call this without asking
// whether a save took place.
void TZqPagePainter::RestoreDeviceContext() {
  if (!DCSaved) return;
  DCSaved = false;
  if (OwnDCSave) {
    E.RestoreDCState(DC, OwnDCState);
  } else {
    RestoreDC(DC, SavedDC);
  }
  // The restore changes the pen, brush and font in the context without the canvas taking part, so
  // the canvas is refreshed and its handle is read again before anything else draws.
  DestCanvas->Refresh();
  DC = DestCanvas->Handle();
}

void TZqPagePainter::ResetEventOutputs() {
  ParColorOverride = clNone;
  TextColorOverride = clNone;
  AnyObject = nullptr;
  IgnoreOutput = false;
}

// Without a handler the override fields keep their values, and nothing is reset here either. A
// caller that needs the defaults has to call ResetEventOutputs beforehand.
void TZqPagePainter::FireLineEvent(TZqInternPaintParEventStage stage, TParagraph* par) {
  if (!E._OnInternPaintPar) return;
  E._OnInternPaintPar(E._EditBox, stage, &E, Line, rtfpage, par, Line.LineNr, DestCanvas,
                      ParColorOverride, TextColorOverride, AnyObject, IgnoreOutput);
}

// ================================================================= PaintRTFPage

void TZqRTFEnginePaint::PaintRTFPage(int32_t PaintPageNr, int32_t x, int32_t y, int32_t pw,
                                     int32_t ph, TCanvas* DestCanvas,
                                     const TZqPaintModes& PaintMode, int32_t DestXRes,
                                     int32_t DestYRes, int32_t ClipY, int32_t ClipH,
                                     const TZqRTFEnginePaintPagesModes& PaintPageMode,
                                     TZqVirtPage* rtfpage) {
  if (DestCanvas == nullptr) return;
  // One block per call, cleared once: the run buffers are the large part.
  auto painter = std::make_unique<TZqPagePainter>(*this);
  TZqPagePainter& p = *painter;
  p.PaintPageNr = PaintPageNr;
  p.X = x;
  p.Y = y;
  p.pw = pw;
  p.ph = ph;
  p.DestCanvas = DestCanvas;
  p.PaintMode = PaintMode;
  p.DestXRes = DestXRes;
  p.DestYRes = DestYRes;
  p.ClipY = ClipY;
  p.ClipH = ClipH;
  p.PaintPageMode = PaintPageMode;
  p.rtfpage = rtfpage;
  // Declared after the painter and therefore destroyed before it, so the engine's FPagePainter
  // does not point at a freed painter.
  TZqPaintCallGuard guard(*this, painter.get());
  try {
    p.Run();
  } catch (...) {
    // Setup and PaintDecoration run outside the try block in Run, so a throw from them, for
    // example out of a watermark handler, has its paint mode cleared here.
    _CurrentPaintMode = TZqPaintModes{};
    throw;
  }
}

// Setup must come first because it fills the state the other steps read. The decoration is drawn
// in destination units; only after it does SetMapping switch the context to engine units for the
// page break, the grid and the layers.
void TZqPagePainter::Run() {
  Setup();
  // Pages count from 0, and the check stands before PaintDecoration looks the page up.
  if (PaintPageNr < 0 || PaintPageNr >= E.PaintPageCount()) return;  // modes stay
  PaintDecoration();
  // A page without text still has its background, frame and watermark by now. Nothing is saved at
  // this point, so Close is not needed.
  if (!TakeTextPage()) {
    E._CurrentPaintMode = TZqPaintModes{};
    return;
  }
  // The save waits until the decoration is done, since FireWatermark uses the same single slot for
  // its own save and restore.
  SaveDeviceContext();
  try {
    SetMapping();
    HeaderRect = FooterRect = RECT{};
    // Top at the maximum and bottom at 0 describe an empty span, as nothing has been painted yet.
    PaintedTop = INT32_MAX;
    PaintedBottom = 0;
    PaintingFrame = false;
    PaintSoftPageBreak();
    PaintGrid();
    PaintLayers();
  } catch (...) {
    // The context is put back before the exception travels on, so the caller gets its canvas
    // without the page's mapping.
    Close();
    E._CurrentPaintMode = TZqPaintModes{};
    throw;
  }
  Close();
  // After WebAbort the mode stays in the engine until the next Setup overwrites it.
  if (!WebAbort) E._CurrentPaintMode = TZqPaintModes{};
}

// Entry, selection and marks.
void TZqPagePainter::Setup() {
  TZqRTFDataCollectionBase* data = E.RTFData();
  // The measuring resolution is taken from the document properties only while it is still 0; a
  // value set earlier is kept.
  if (E.FCurrentYPixelsPerInch == 0 && data->RTFProps() != nullptr) {
    E.FCurrentYPixelsPerInch = data->RTFProps()->YPixelsPerInch();
  }
  if (E.FCurrentXPixelsPerInch == 0 && data->RTFProps() != nullptr) {
    E.FCurrentXPixelsPerInch = data->RTFProps()->XPixelsPerInch();
  }
  OnDesk = PaintMode.Contains(zqpInPaintDesktop);
  ForPdf = PaintMode.Contains(zqpInPaintForVesk);
  // Only the desk zooms. Other devices get 1, so the same formulas serve both.
  Zoom = OnDesk ? static_cast<float>(E.FDesktopCurrentZoom) : 1.0f;
  ScreenRes = E.ScreenPixelsPerInch > 0 ? E.ScreenPixelsPerInch : 96;
  E._CurrentPaintMode = PaintMode;

  TZqRTFDataCursor* cursor = data->Cursor();
  SelectedObject = nullptr;
  // The option hides the selection unless this call asks for it with zqpShowFocusOptional. Printer
  // and PDF output show no selected object in either case.
  const bool hideSelection = E.FViewOptions.Contains(zqHideSelectionNonFocussed) &&
                             !PaintMode.Contains(zqpShowFocusOptional);
  if (!hideSelection && !PaintMode.Contains(zqpOutputToPrinter) && !ForPdf &&
      E.FEditOptions.Contains(zqObjectSelecting) && cursor != nullptr) {
    SelectedObject = cursor->SelectedObject();
  }
  CursorBlock = cursor != nullptr ? cursor->RTFData() : nullptr;
  MisspellKinds = TZqPagePropertyKinds{};
  // Misspelling marks appear only on the desk and only in the kind of text the cursor is in.
  // Header and footer count as one: a cursor in the header marks both. Without a cursor text the
  // body is marked.
  if (OnDesk && !E.FViewOptions.Contains(zqDisableMisspellMarkers)) {
    if (CursorBlock == nullptr) {
      MisspellKinds.Include(zqIsBody);
    } else if (CursorBlock->Kind() == zqIsHeader || CursorBlock->Kind() == zqIsFooter) {
      MisspellKinds.Include(zqIsHeader);
      MisspellKinds.Include(zqIsFooter);
    } else {
      MisspellKinds.Include(CursorBlock->Kind());
    }
  }
  ResetEventOutputs();
  WebTables = WebBackgrounds = WebAbort = false;
  E.fbPaintInGray = false;
  CharSpacingOpen = false;
  // Stays at 1 unless SetMapping works out a real stretch for this page.
  E.FCurrentStretchValue = 1.0;
  E._PaintBottomPos = 0;
  E._PaintRectHeight = 0;
  E.FPaintAll = true;
  MonoPrinterNoBackground =
      PaintMode.Contains(zqpOutputToPrinter) && E.FDisableBackgroundOnBWPrinter;
  AttrStack = std::make_unique<TZqCharAttrStack>(data);
}

// Device, page size, offsets, background, frame, margins, watermark and
// extern page.
void TZqPagePainter::PaintDecoration() {
  TZqVirtPage* given = nullptr;
  // Fills Rec, which the size, margin, watermark and text steps below all read, so it has to
  // precede them.
  E.GetPaintPage(PaintPageNr, Rec, given);
  DC = DestCanvas->Handle();
  const std::string version = Utf8Encode(ZqVersionText);
  RECT client{0, 0, E.FWindowWidth, E.FWindowHeight};
  // The length handed over counts UTF-8 bytes, not characters.
  WriteMetaDataCommand(DC, 606, client, static_cast<int32_t>(version.size()), version.data());
  ScreenPixelY = std::max(1, E.FCurrentYPixelsPerInch / ScreenRes);

  // The extents and origins are read before anything here changes them, because they describe the
  // mapping the caller set up.
  SIZE vpExt{}, winExt{};
  POINT winOrg{}, vpOrg{};
  GetViewportExtEx(DC, &vpExt);
  GetWindowExtEx(DC, &winExt);
  GetWindowOrgEx(DC, &winOrg);
  GetViewportOrgEx(DC, &vpOrg);
  LogPixelsX = GetDeviceCaps(DC, LOGPIXELSX);
  LogPixelsY = GetDeviceCaps(DC, LOGPIXELSY);
  // Both values are divisors further down, so a device that reports nothing usable is taken as 96
  // per inch.
  if (LogPixelsX <= 0) LogPixelsX = 96;
  if (LogPixelsY <= 0) LogPixelsY = 96;
  // A resolution of 0 asks for one derived from the caller's mapping, in logical units per inch. A
  // window extent of 2000 over a viewport extent of 1000 at 96 pixels per inch gives 192. A
  // viewport extent of 0 falls back to the device's own value.
  if (DestXRes == 0) {
    DestXRes = vpExt.cx != 0 ? RoundToInt(static_cast<double>(winExt.cx) / vpExt.cx * LogPixelsX)
                             : LogPixelsX;
  }
  if (DestYRes == 0) {
    DestYRes = vpExt.cy != 0 ? RoundToInt(static_cast<double>(winExt.cy) / vpExt.cy * LogPixelsY)
                             : LogPixelsY;
  }
  // Kept for the mapping step (the watermark saves and restores the
  // context in between).
  EntryWindowOrg = winOrg;
  EntryViewportExt = vpExt;
  EntryWindowExt = winExt;

  // A width of 0 means the page's own. Rec holds sizes at the screen resolution, so a width of 800
  // at 96 becomes 800 * 600 / 96 = 5000 on a 600 per inch destination.
  if (pw == 0) {
    pw = Rec.Width;
    if (OnDesk && PaintPageMode.Contains(zqNoXMargins)) pw -= Rec.MarginLeft + Rec.MarginRight;
    pw = MulDiv(pw, DestXRes, ScreenRes);
  }
  if (ph == 0) {
    // A negative RTFTextHeight does not count as a height; the page height with or without margins
    // is used then.
    if (PaintPageMode.Contains(zqUseTextHeight) && Rec.RTFTextHeight >= 0) {
      ph = Rec.RTFTextHeight - Rec.MarginTop;
    } else if (OnDesk && PaintPageMode.Contains(zqNoYMargins)) {
      ph = Rec.Height - Rec.MarginTop - Rec.MarginBottom;
    } else {
      ph = Rec.Height;
    }
    ph = MulDiv(ph, DestYRes, ScreenRes);
  }

  // The margins the desk hides: the page's content moves left and up by
  // them. The text lands at the shift the desk gives the page (RTFXOff,
  // RTFYOff: desk pixels at the zoom), where the caret and hit tests put
  // it; the watermark and extern page events get the same shift taken
  // back to 100 %, the scale of their own mapping.
  XOffset = YOffset = 0;
  int32_t eventXOffset = 0;
  int32_t eventYOffset = 0;
  if (OnDesk) {
    const double zoom = Zoom != 0 ? Zoom : 1.0;
    if (Rec.Modes.Contains(zqNoXMargins)) {
      XOffset = MulDiv(Rec.RTFXOff, DestXRes, ScreenRes);
      eventXOffset = RoundToInt(static_cast<double>(Rec.RTFXOff) * E.FCurrentXPixelsPerInch /
                                ScreenRes / zoom);
    }
    // The vertical shift belongs to the main text, and no displayed block counts as main text too.
    // While another kind of block is displayed, YOffset stays 0.
    TZqRTFDataBlock* shown = E.FDisplayedText;
    const bool mainShown =
        shown == nullptr || shown->Kind() == zqIsBody || shown->Kind() == zqIsLoadedBody;
    if (mainShown && Rec.Modes.Contains(zqNoYMargins)) {
      YOffset = MulDiv(Rec.RTFYOff, DestYRes, ScreenRes);
      eventYOffset = RoundToInt(static_cast<double>(Rec.RTFYOff) * E.FCurrentYPixelsPerInch /
                                ScreenRes / zoom);
    }
    // Worked through with RTFXOff -75, zoom 1.5, screen and destination at 96 and measuring at
    // 1440: XOffset is -75, while the event offset goes to -750 and then back to -50, the same
    // shift without the zoom.
    eventXOffset = MulDiv(eventXOffset, DestXRes, E.FCurrentXPixelsPerInch);
    eventYOffset = MulDiv(eventYOffset, DestYRes, E.FCurrentYPixelsPerInch);
  }

  // Background.
  PageRect = RECT{X, Y, X + pw, Y + ph};
  const RECT& R = PageRect;
  TBrush& brush = DestCanvas->Brush();
  if (PaintMode.Contains(zqpNoPageBackground)) {
    brush.SetStyle(bsClear);
  } else {
    // White is left out where the paper or the PDF page supplies it; any other colour is filled.
    // clWindow counts as white whatever colour the system gives it.
    const bool skipWhite = PaintMode.Contains(zqpWhiteIsTransparent) || ForPdf;
    const bool white = ColorToRGB(Rec.Color) == clWhite || Rec.Color == clWindow;
    if (!skipWhite || !white) {
      brush.SetStyle(bsSolid);
      brush.SetColor(Rec.Color);
      FillPageRect(R);
    }
  }

  // Frame and margins.
  TPen& pen = DestCanvas->Pen();
  if (PaintMode.Contains(zqpPrintPageFrame) && !OnDesk) {
    pen.SetWidth(1);
    pen.SetColor(clBlack);
    pen.SetStyle(psSolid);
    brush.SetStyle(bsClear);
    // The frame lies one unit outside the page, and the clear brush keeps Rectangle from filling
    // over the background just painted.
    DestCanvas->Rectangle(R.left - 1, R.top - 1, R.right + 1, R.bottom + 1);
    // Two grey lines to the right and below form a shadow. Pages up to 5 units wide get only the
    // frame.
    if (R.right - R.left > 5) {
      pen.SetColor(RGB(21, 21, 21));
      DestCanvas->MoveTo(R.right + 1, R.top + 1);
      DestCanvas->LineTo(R.right + 1, R.bottom + 1);
      DestCanvas->LineTo(R.left, R.bottom + 1);
      pen.SetColor(RGB(80, 80, 80));
      DestCanvas->MoveTo(R.right + 2, R.top + 1);
      DestCanvas->LineTo(R.right + 2, R.bottom + 2);
      DestCanvas->LineTo(R.left, R.bottom + 2);
    }
  }
  RECT M = R;
  // A page handed in by the caller keeps M equal to the page rectangle and gets no margin lines.
  // On the desk a hidden margin takes no inset.
  if (rtfpage == nullptr) {
    if (!(OnDesk && Rec.Modes.Contains(zqNoXMargins))) {
      M.left += MulDiv(Rec.MarginLeft, DestXRes, ScreenRes);
      M.right -= MulDiv(Rec.MarginRight, DestXRes, ScreenRes);
    }
    if (!(OnDesk && Rec.Modes.Contains(zqNoYMargins))) {
      M.top += MulDiv(Rec.MarginTop, DestYRes, ScreenRes);
      M.bottom -= MulDiv(Rec.MarginBottom, DestYRes, ScreenRes);
    }
  }
  if (PaintMode.Contains(zqpShowMargins) && rtfpage == nullptr) {
    pen.SetWidth(1);
    pen.SetColor(clBtnShadow);
    pen.SetStyle(psDot);
    // The insets above are computed without the zoom. Scaling the distance from the page edge, not
    // the coordinate, keeps the page in place: an inset of 100 becomes 150 at zoom 1.5.
    if (OnDesk) {
      M.left = R.left + RoundToInt((M.left - R.left) * static_cast<double>(Zoom));
      M.right = R.right - RoundToInt((R.right - M.right) * static_cast<double>(Zoom));
      M.top = R.top + RoundToInt((M.top - R.top) * static_cast<double>(Zoom));
      M.bottom = R.bottom - RoundToInt((R.bottom - M.bottom) * static_cast<double>(Zoom));
    }
    if (!Rec.Modes.Contains(zqNoXMargins)) {
      if (Rec.MarginLeft > 0) {
        DestCanvas->MoveTo(M.left, M.top);
        DestCanvas->LineTo(M.left, M.bottom);
      }
      if (Rec.MarginRight > 0) {
        DestCanvas->MoveTo(M.right, M.top);
        DestCanvas->LineTo(M.right, M.bottom);
      }
    }
    if (!Rec.Modes.Contains(zqNoYMargins)) {
      if (Rec.MarginTop > 0) {
        DestCanvas->MoveTo(M.left, M.top);
        DestCanvas->LineTo(M.right, M.top);
      }
      if (Rec.MarginBottom > 0) {
        DestCanvas->MoveTo(M.left, M.bottom);
        DestCanvas->LineTo(M.right, M.bottom);
      }
    }
    // The dotted pen must not leak into the watermark and extern page events or into the drawing
    // after them.
    pen.SetColor(clBlack);
    pen.SetStyle(psSolid);
  }
  E._IgnorePaintPageRect = false;

  // The watermark comes after the background and before any text, so the text lies over it. A page
  // handed in by the caller has none.
  if (rtfpage == nullptr && E.FOnPaintWatermark && !PaintMode.Contains(zqpNoWatermarks)) {
    FireWatermark(eventXOffset, eventYOffset);
  }
  if (rtfpage == nullptr && Rec.ExternPageRef != nullptr && E.FOnPaintExternPage) {
    E.FOnPaintExternPage(E.OwnerControl() ? dynamic_cast<TObject*>(E.OwnerControl()) : nullptr, &E,
                         DestCanvas, eventXOffset, eventYOffset, R, PaintPageNr,
                         Rec.ExternPageRef, DestXRes, DestYRes);
    // The handler has free use of the canvas, so the copy mode is put back to plain copying.
    DestCanvas->SetCopyMode(cmSrcCopy);
  }
}

void TZqPagePainter::FireWatermark(int32_t OffsetX, int32_t OffsetY) {
  const RECT& R = PageRect;
  RECT P{};
  if (OnDesk) {
    P = RECT{MulDiv(OffsetX, E.FCurrentXPixelsPerInch, ScreenRes),
             MulDiv(OffsetY, E.FCurrentYPixelsPerInch, ScreenRes),
             MulDiv(Rec.Width + OffsetX, E.FCurrentXPixelsPerInch, DestXRes),
             MulDiv(Rec.Height + OffsetY, E.FCurrentYPixelsPerInch, DestYRes)};
  } else {
    P = RECT{R.left, R.top, R.left + MulDiv(Rec.Width, E.FCurrentXPixelsPerInch, DestXRes),
             R.top + MulDiv(Rec.Height, E.FCurrentYPixelsPerInch, DestYRes)};
  }
  // The mapping and clipping set for the event must be gone before the extern page and the text
  // are painted, hence a save and restore of its own.
  SaveDeviceContext();
  try {
    SetTextAlign(DC, TA_LEFT);
    TFont& font = DestCanvas->Font();
    font.SetName(ZqDefaultFontName);
    font.SetCharset(DEFAULT_CHARSET);
    font.SetStyle(TFontStyles{});
    SetRunFontColor(clBlack);
    if (OnDesk || PaintPageMode.Contains(zqUseProvidedWidthHeight)) {
      SetViewportOrgEx(DC, R.left, R.top, nullptr);
      // The clip rectangle is given in logical units and must be set before the map mode and
      // extents change, while one unit is still one of R's. GDI leaves out the right and bottom
      // edge, hence the + 1.
      IntersectClipRect(DC, 0, 0, R.right - R.left + 1, R.bottom - R.top + 1);
      // GDI ignores window and viewport extents in its fixed map modes, so this has to come before
      // them.
      SetMapMode(DC, MM_ANISOTROPIC);
      SetWindowExtEx(DC, Rec.Width, Rec.Height, nullptr);
      P.left = P.top = 0;
      if (PaintPageMode.Contains(zqUseProvidedWidthHeight)) {
        SetViewportExtEx(DC, pw, ph, nullptr);
        XRes = DestXRes;
        YRes = DestYRes;
        // The rectangle is restated at the destination resolution: a width of 800 with DestXRes
        // 192 on a 96 per inch device gives 1600.
        P.right = RoundToInt(static_cast<double>(DestXRes) * Rec.Width / LogPixelsX);
        P.bottom = RoundToInt(static_cast<double>(Rec.Height) * DestYRes / LogPixelsY);
      } else {
        SetViewportExtEx(
            DC,
            RoundToInt(static_cast<double>(Rec.Width) * DestXRes * Zoom / E.FCurrentXPixelsPerInch),
            RoundToInt(static_cast<double>(Rec.Height) * DestYRes * Zoom /
                       E.FCurrentYPixelsPerInch),
            nullptr);
        XRes = E.FCurrentXPixelsPerInch;
        YRes = E.FCurrentYPixelsPerInch;
      }
    } else {
      // Here the origin goes to 0 and P itself carries the page corner, so the handler draws in
      // destination units.
      SetViewportOrgEx(DC, 0, 0, nullptr);
      XRes = DestXRes;
      YRes = DestYRes;
      P.right = P.left + MulDiv(Rec.Width, DestXRes, ScreenRes);
      P.bottom = P.top + MulDiv(Rec.Height, DestYRes, ScreenRes);
    }
    E._IgnorePaintPageRect = false;
    E.FOnPaintWatermark(E.OwnerControl() ? dynamic_cast<TObject*>(E.OwnerControl()) : nullptr, &E,
                        DestCanvas, P, PaintPageNr, Rec.RTFPageNr, Rec.WatermarkRef, XRes, YRes,
                        Zoom, PaintMode);
    DestCanvas->SetCopyMode(cmSrcCopy);
    DestCanvas->Pen().SetWidth(0);
    DestCanvas->Pen().SetColor(clBlack);
  } catch (...) {
    RestoreDeviceContext();
    throw;
  }
  RestoreDeviceContext();
}

// False means there is no text to paint. RTFPageNr counts from 1 and GetPages from 0, so a number
// below 1 stands for a page without text. A page handed in by the caller is accepted as it is and
// does not count as main text.
bool TZqPagePainter::TakeTextPage() {
  if (rtfpage == nullptr) {
    TZqRTFDataBlock* shown = E.FDisplayedText;
    if (Rec.RTFPageNr < 1 || shown == nullptr) return false;
    rtfpage = shown->GetPages(Rec.RTFPageNr - 1);
    if (rtfpage == nullptr) return false;
    MainText = shown->Kind() == zqIsBody || shown->Kind() == zqIsLoadedBody;
  } else {
    MainText = false;
  }
  if (OnDesk) rtfpage->FreeLinks(&E, false);
  if (PaintPageMode.Contains(zqUseProvidedWidthHeight)) {
    // The desk offsets scale from the page's own size on the destination
    // (its width in twips at the destination resolution and zoom) to the
    // size provided.
    const double zoom = Zoom != 0 ? Zoom : 1.0;
    // A page 12240 twips wide is 816 pixels at 96 and zoom 1. An offset of -96 with a provided
    // width of 408 becomes -96 / 816 * 408 = -48. A page width of 0 leaves the offset unscaled.
    if (rtfpage->FPageWidth > 0) {
      XOffset = RoundToInt(static_cast<double>(XOffset) * 1440 /
                           (static_cast<double>(rtfpage->FPageWidth) * DestXRes * zoom) * pw);
    }
    if (rtfpage->FPageHeight > 0) {
      YOffset = RoundToInt(static_cast<double>(YOffset) * 1440 /
                           (static_cast<double>(rtfpage->FPageHeight) * DestYRes * zoom) * ph);
    }
  }
  return true;
}

// Engine units at the measuring resolution, origin at the page's corner.
void TZqPagePainter::SetMapping() {
  // Each mode bit picks one way to place the page. Where the transform or the viewport origin
  // takes up the offsets, XOffset and YOffset are cleared, or later drawing would shift the page
  // twice.
  const RECT& R = PageRect;
  // Both are divisors below, so an empty page counts as 1 by 1.
  const int32_t fw = std::max(1, rtfpage->FWidth);
  const int32_t fh = std::max(1, rtfpage->FHeight);
  XRes = E.FCurrentXPixelsPerInch;
  YRes = E.FCurrentYPixelsPerInch;
  // Only the scale is set: one inch of engine units covers one inch of the destination. The origin
  // and the offsets stay as they are.
  if (PaintPageMode.Contains(zqRTF2DestResConversion)) {
    SetMapMode(DC, MM_ANISOTROPIC);
    SetWindowExtEx(DC, E.FCurrentXPixelsPerInch, E.FCurrentYPixelsPerInch, nullptr);
    SetViewportExtEx(DC, DestXRes, DestYRes, nullptr);
    return;
  }
  if (PaintPageMode.Contains(zqUseWorldScaling)) {
    // World transforms work only in the advanced graphics mode.
    SetGraphicsMode(DC, GM_ADVANCED);
    XFORM xf{};
    if (PaintPageMode.Contains(zqUseProvidedWidthHeight)) {
      // The smaller ratio keeps the proportions and fits the whole page: 400 / 800 = 0.5 against
      // 600 / 1000 = 0.6 gives 0.5 for both axes.
      const float s = std::min(static_cast<float>(pw) / fw, static_cast<float>(ph) / fh);
      xf.eM11 = xf.eM22 = s;
    } else {
      const int32_t px = rtfpage->FXPixelsPerInch > 0 ? rtfpage->FXPixelsPerInch : XRes;
      const int32_t py = rtfpage->FYPixelsPerInch > 0 ? rtfpage->FYPixelsPerInch : YRes;
      xf.eM11 = static_cast<float>(DestXRes) * Zoom / px;
      xf.eM22 = static_cast<float>(DestYRes) * Zoom / py;
    }
    xf.eDx = static_cast<float>(R.left + XOffset);
    xf.eDy = static_cast<float>(R.top + YOffset);
    // Turns the page by 180 degrees. The origin moves to the opposite corner while the scales are
    // still positive, then both signs flip: with a width of 1000 and scale 0.5, x = 0 lands at 500
    // and x = 1000 at 0.
    if (PaintPageMode.Contains(zqUpsideDownPrinting)) {
      xf.eDx += fw * xf.eM11;
      xf.eDy += fh * xf.eM22;
      xf.eM11 = -xf.eM11;
      xf.eM22 = -xf.eM22;
    }
    // Left multiplication applies this transform first and the one already in the context after
    // it, so the caller's own transform keeps its effect.
    ModifyWorldTransform(DC, &xf, MWT_LEFTMULTIPLY);
    XOffset = YOffset = 0;
    return;
  }
  const bool noViewport = PaintPageMode.Contains(zqNoViewPortAPI);
  // When the provided size equals the page's own size, no scaling is needed and the extents are
  // left untouched.
  const bool sameSize = PaintPageMode.Contains(zqUseProvidedWidthHeight) && rtfpage->FWidth == pw &&
                        rtfpage->FHeight == ph;
  const bool mapped = !noViewport && !sameSize;
  const double zoom = Zoom != 0 ? Zoom : 1.0;
  if (!mapped) {
    E.FCurrentStretchValue = 1.0;
  } else {
    SetMapMode(DC, MM_ANISOTROPIC);
    SetWindowExtEx(DC, fw, fh, nullptr);
    double sx = 0, sy = 0;
    if (PaintPageMode.Contains(zqUseProvidedWidthHeight)) {
      sx = sy = std::min(static_cast<double>(pw) / fw, static_cast<double>(ph) / fh);
    } else {
      sx = static_cast<double>(DestXRes) * Zoom / E.FCurrentXPixelsPerInch;
      sy = static_cast<double>(DestYRes) * Zoom / E.FCurrentYPixelsPerInch;
    }
    SetViewportExtEx(DC, RoundToInt(fw * sx), RoundToInt(fh * sy), nullptr);
    // Without a provided size this comes to the destination resolution times the zoom over the
    // screen resolution: 96 * 1.5 / 96 = 1.5.
    E.FCurrentStretchValue = E.FCurrentXPixelsPerInch * sx / ScreenRes;
  }
  if (noViewport) {
    // The caller keeps the window and viewport; only the offsets move the
    // page to its corner.
    XOffset += R.left;
    YOffset += R.top;
    return;
  }
  if (mapped) {
    // The window origin the context had on entry is carried over into the
    // new mapping (a scrolled double buffer).
    const POINT O = EntryWindowOrg;
    if (EntryViewportExt.cx == EntryWindowExt.cy) {
      const double scale = static_cast<double>(DestXRes) / LogPixelsX;
      SetWindowOrgEx(DC, RoundToInt(O.x / zoom / LogPixelsX * E.FCurrentXPixelsPerInch / scale),
                     RoundToInt(O.y / zoom / LogPixelsX * E.FCurrentYPixelsPerInch / scale),
                     nullptr);
    } else {
      SetWindowOrgEx(DC, RoundToInt(O.x / zoom / LogPixelsX * E.FCurrentXPixelsPerInch),
                     RoundToInt(O.y / zoom / LogPixelsX * E.FCurrentYPixelsPerInch), nullptr);
    }
  }
  // A page painted at its own size keeps the context's units, but it too
  // lands at its corner.
  SetViewportOrgEx(DC, R.left + XOffset, R.top + YOffset, nullptr);
  // The viewport origin now carries the shift. TextXOffset keeps its horizontal part for code that
  // still has to know it.
  TextXOffset = XOffset;
  XOffset = YOffset = 0;
}

// Draws the break line between pages that run on below each other on the desk. The first page has
// no break above it. A page with FStartedWithFF passes the option checks and gets a dashed line,
// other breaks a dotted one. The coordinates are engine units, so SetMapping must have run.
void TZqPagePainter::PaintSoftPageBreak() {
  const bool manual = E.FLayoutMode == zqlayShowManualPageBreaks;
  if (!(manual || rtfpage->FStartedWithFF || !E._DontShowSoftPageBreak)) return;
  if (!OnDesk || PaintPageNr <= 0 || !PaintPageMode.Contains(zqUseTextHeight)) return;
  if (!(rtfpage->FStartedWithFF || !E.FEditBoxModes.Contains(zqemLimitTextWidth))) return;
  TPen& pen = DestCanvas->Pen();
  pen.SetWidth(1);
  pen.SetColor(clBlue);
  pen.SetStyle(rtfpage->FStartedWithFF ? psDash : psDot);
  DestCanvas->MoveTo(0, rtfpage->FMarginTop - 1);
  DestCanvas->LineTo(rtfpage->FWidth, rtfpage->FMarginTop - 1);
  pen.SetStyle(psSolid);
  if (E.FViewOptions.Contains(zqShowPageNRinGap)) {
    // PaintPageNr counts from 0, so the number shown in the gap is that of the page above it when
    // counted from 1. A handler may supply its own text, and an empty one draws nothing.
    UnicodeString text =
        E._OnGetPageGapText ? E._OnGetPageGapText(&E, PaintPageNr) : IntToStr(PaintPageNr);
    if (!text.empty()) {
      TFont& font = DestCanvas->Font();
      font.SetName(u"Tahoma");
      // A negative height asks for the character height without the internal leading.
      font.SetHeight(-10);
      font.SetColor(clBlue);
      // With baseline alignment the text sits on the given y, just above the break line.
      // Subtracting the measured width aligns it to the right edge.
      SetTextAlign(DC, TA_BASELINE);
      DestCanvas->Brush().SetStyle(bsClear);
      const int32_t width = DestCanvas->TextWidth(text);
      DestCanvas->TextOut(rtfpage->FWidth - width, rtfpage->FMarginTop - 2, text);
    }
  }
}

void TZqPagePainter::PaintGrid() {
  // The section's background image is painted first so that the grid and the text come over it. It
  // is left out when the vertical margins are hidden.
  if (!Rec.Modes.Contains(zqNoYMargins)) {
    if (TZqRTFSectionProps* section = E.RTFData()->GetSectionProps(rtfpage->FPageSectionID)) {
      if (TZqObject* image = section->BackgroundImage()) {
        image->PaintAsBackground(DestCanvas, RECT{0, 0, rtfpage->FWidth, rtfpage->FHeight}, 0, 0,
                                 nullptr,
                                 static_cast<int32_t>(section->BackgroundImageMode().ToMask()),
                                 TZqTextObjectPaintModes{}, E.FCurrentXPixelsPerInch,
                                 E.FCurrentYPixelsPerInch, rtfpage, 0, false);
      }
    }
  }
  // Text shown as blocks gets no grid; the grey brush is left set when this returns.
  if (PaintMode.Contains(zqpTextAsBlocks)) {
    DestCanvas->Brush().SetColor(clGray);
    return;
  }
  if (!PaintMode.Contains(zqpPaintHGrid) && !PaintMode.Contains(zqpPaintVGrid)) return;
  TFont& font = DestCanvas->Font();
  font.SetName(u"Tahoma");
  font.SetSize(4);
  TPen& pen = DestCanvas->Pen();
  pen.SetColor(clBtnShadow);
  // Width 0 gives a line one device pixel wide whatever the mapping.
  pen.SetWidth(0);
  pen.SetStyle(psSolid);
  const int32_t py = rtfpage->FYPixelsPerInch > 0 ? rtfpage->FYPixelsPerInch : YRes;
  const int32_t px = rtfpage->FXPixelsPerInch > 0 ? rtfpage->FXPixelsPerInch : XRes;
  if (PaintMode.Contains(zqpPaintHGrid) && E.FGridLinesV > 0) {
    for (int32_t n = 0;; ++n) {
      const int32_t gy = RoundToInt(n * static_cast<double>(E.FGridLinesV) / 2.54 * py);
      if (gy > rtfpage->FHeight) break;
      DestCanvas->MoveTo(0, gy);
      DestCanvas->LineTo(rtfpage->FWidth, gy);
      DestCanvas->TextOut(0, gy, IntToStr(n));
    }
  }
  if (PaintMode.Contains(zqpPaintVGrid) && E.FGridLinesH > 0) {
    for (int32_t n = 0;; ++n) {
      const int32_t gx = RoundToInt(n * static_cast<double>(E.FGridLinesH) / 2.54 * px);
      if (gx > rtfpage->FWidth) break;
      DestCanvas->MoveTo(gx, 0);
      DestCanvas->LineTo(gx, rtfpage->FHeight);
      // The label 0 is left out here, as the horizontal grid writes its own 0 in that corner.
      if (n > 0) DestCanvas->TextOut(gx + 1, 0, IntToStr(n));
    }
  }
}

// Ends the paint on success and on failure alike. Character spacing still open in the PDF output
// is closed first, before the context is restored, and clearing the flag keeps the command from
// being written twice.
void TZqPagePainter::Close() {
  if (ForPdf && CharSpacingOpen) {
    WriteMetaCommand(DC, 605, RECT{}, AnsiString());
    CharSpacingOpen = false;
  }
  RestoreDeviceContext();
  // When nothing was saved, the restore returns before it reads the handle, so it is fetched here
  // in any case.
  DC = DestCanvas->Handle();
}
