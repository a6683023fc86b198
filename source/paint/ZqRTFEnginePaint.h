// The third and last engine layer: everything that needs a device
// context. It measures characters and objects for the formatter, turns
// attributes into fonts and colours, places the caret and paints pages,
// lines, objects and the desk on any device context.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/paint/ZqPaintExtraParams.h"

class TBitmap;
class TCanvas;
class TParagraph;
class TZqTextObj;
class TZqVirtPage;
struct TZqVirtPageImageLineRef;
class TZqCharAttrStack;
class TStrings;
class TZqVirtPagePaintParam;
class TZqDynamicObject;
class TZqTextStyle;
struct TBorder;

// The values of these enumerations come with the painting routines that
// set them.
enum TZqPaintMode : uint8_t {
  // Page fields show the printed page number and count of the environment.
  zqpUsePrintPageNumberFromEnviroment,
  zqpPaintHGrid,
  zqpPaintVGrid,
  zqpWhiteIsTransparent,
  zqpGrayHeaderFooter,
  zqpGrayAll,
  zqpNoWatermarks,
  zqpTextAsBlocks,
  zqpShowMargins,
  zqpPrintPageFrame,
  zqpNoPageBackground,
  zqpShowFocusOptional,
  zqpOutputToPrinter,
  zqpInPaintDesktop,
  zqpInPaintForVesk,
  zqpInUseSaveDC,
  zqpPaintAllParBackground,
  zqpPaintAllCellBackground,
  zqpNoSaveDC,
  zqpShowSelection,
  zqpShowSymbolsOptional,
  zqpShowHotStyles,
  zqpAllFontsAreBlack,
  zqpNoTextAtAll,
  zqpNoHeaderFooter,
  zqpNoImages,
  zqpNoParLines,
  zqpNoParShading,
  zqpShowTableRowIndicator,
  zqpShowSpecialTextAreas,
  zqpMetafilesAsBitmaps,
  zqpShowGridlines,                           // a light grid around table cells
  zqpNoBlueRectsAroundFootnotesWhileEditing  // no outline around the edited frame
};
using TZqPaintModes = TSet<TZqPaintMode, 63>;
// How the desk is painted: zqClearDoubleBuffer paints again even over a
// valid buffer; zqDrawFocusOptional tells that the window has the focus.
enum TZqPaintDesktopMode : uint8_t {
  zqClearDoubleBuffer,
  zqDontUseDoubleBuffer,      // straight onto the destination
  zqDontClearBackground,      // the background is left as it is
  zqDontPaintPageBackground,
  zqDontPaintImages,
  zqDrawFocusOptional
};
using TZqPaintDesktopModes = TSet<TZqPaintDesktopMode, 63>;
// What is painted of a positioned object; the text-object paint event may
// take parts away.
enum TZqTextObjectPaintResultItem : uint8_t {
  zqObjPaintContents,
  zqObjPaintFrame,
  zqobjPaintSelection,
  zqobjPaintRedCross,          // a picture that could not be loaded
  zqobjSizerRectsAreInactive  // handles shown but not registered
};
using TZqTextObjectPaintResult = TSet<TZqTextObjectPaintResultItem, zqobjSizerRectsAreInactive>;
// Where table cell borders are left out.
enum TZqHideTableBordersMode : uint8_t { zqDontHide, zqHideOnScreen, zqHideOnPrinter, zqHideAlways };
// How the caret is drawn: a black rectangle, inverted (rectangle or
// one-pixel line, removed by drawing again), not at all, or a dotted line.
enum TZqPaintCursorMode : uint8_t {
  zqSolidCaret,
  zqInvertedRect,
  zqInvertedLine,
  zqDontDrawCaret,
  zqDottedLine
};
// The highlight of numbers (_PaintNumberMode): on, by group, by id.
enum TZqPaintNumberMode : uint8_t {
  zqnumPaintBackground,    // 1
  zqnumHighlightNumGroup,  // 2
  zqnumHighlightNumId      // 4
};
using TZqPaintNumberModes = TSet<TZqPaintNumberMode, 7>;
// zqLockPaint: the desk is not painted (and no spell test runs).
enum TZqRTFEnginePaintStateItem : uint8_t { zqLockPaint };
using TZqRTFEnginePaintState = TSet<TZqRTFEnginePaintStateItem, zqLockPaint>;
// When the line-paint hook of the engine is called around a line.
enum TZqInternPaintParEventStage : uint8_t {
  zqBeforeLineText,
  zqAfterLineText,
  zqBeforeLineBorders,
  zqAfterLineBorders
};
class TZqRTFEnginePaint;
// Around every line the page painter paints: the hook may force the
// paragraph and text colours (clNone: none), hand an object over, or drop
// the line's output.
using TZqInternPaintParEvent =
    std::function<void(TZqCustomRTFControl* EditBox, TZqInternPaintParEventStage Stage,
                       TZqRTFEnginePaint* Engine, TZqVirtPageImageLineRef& Line, TZqVirtPage* Page,
                       TParagraph* Par, int32_t LineNr, TCanvas* Canvas, TColor& ParColorOverride,
                       TColor& TextColorOverride, TObject*& AnyObject, bool& IgnoreOutput)>;
// The table and column resize line; zqDisableFrameLine hides and disarms
// it without a repaint and is never stored.
enum TZqFrameLineMode : uint8_t {
  zqNoFrameLine,
  zqDisableFrameLine,
  zqHorzFrameLine,
  zqVertFrameLine
};
// Before a frame (header, footer, footnotes, text box) is painted: the
// frame's block, the canvas and its rectangle; InEditor on the desk with
// focus marks, IsEditing while the cursor is in that block.
using TZqInternBeforePaintLayerEvent =
    std::function<void(TZqCustomRTFControl* EditBox, TZqRTFEngineEdit* Engine,
                       TZqRTFDataBlock* Block, TCanvas* Canvas, const RECT& Rect, bool InEditor,
                       bool IsEditing)>;

class TZqRTFEnginePaint;

using TZqMeasureObjectEvent = std::function<void(
    TObject* Sender, TParagraph* Par, int32_t PosInPar, int32_t PageNumber, int32_t xoff,
    int32_t maxx, int32_t yoff, int32_t maxy, TZqVirtPage* curr_page, int32_t& w, int32_t& h,
    TZqTextObj*& PaintObject, TCanvas* PaintCanvas, int32_t SectionID, bool& LockWidth,
    TCanvas* RefCanvas, UnicodeString& NewString, bool& Handled)>;
using TZqOnTextObjGetTextEvent = std::function<void(
    TCanvas* RefCanvas, TZqTextObj* TXTObject, UnicodeString& PrintString, int32_t& WidthInPix,
    int32_t& HeightInPix, TZqTextObj*& PaintObject, int32_t Xres, int32_t YRes)>;
using TZqActivatingHotStyle =
    std::function<void(TObject* Sender, TParagraph* par, int32_t posinpar)>;
using TZqDeactivateHotStyle = std::function<void(TObject* Sender)>;
using TZqTextObjectPaintCalcEvent = std::function<void(
    TObject* Sender, TZqTextObj* pobj, TParagraph* Par, TZqVirtPage* Page, int32_t pagenr,
    TZqRTFDataBlock* textbody, UnicodeString& ResultText, TCanvas* PaintCanvas, bool& UseIt)>;
using TZqMakeFootnoteNrEvent =
    std::function<UnicodeString(TObject* Sender, TZqTextObj* pobj, int32_t nr)>;
using TZqTextObjectPaintEvent = std::function<void(
    TObject* Sender, TZqTextObj* pobj, TCanvas* toCanvas, int32_t XRes, int32_t YRes, int32_t X,
    int32_t Y, int32_t W, int32_t H, int32_t BASE, TZqVirtPage* PageRef,
    const TZqTextObjectPaintModes& Modes, const TZqPaintExtraParams& CanvasExtraAttr,
    TZqTextObjectPaintResult& ContinueMode)>;
using TZqVirtPagePaintEvent = std::function<void(TObject* Sender, TZqRTFEngineBasis* RTFEngine,
                                                 TZqVirtPagePaintParam* param, bool EndOfPageRun)>;
using TZqPaintTextFrameRect = std::function<void(
    TObject* Sender, TZqRTFEnginePaint* Engine, TCanvas* Canvas, int32_t PageNr, int32_t FrameNr,
    TZqVirtPage* Page, int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* Options, bool& Done)>;
using TZqOnInitPage = std::function<void(
    TObject* Sender, TZqRTFEngineEdit* RTFEngine, int32_t paintpagenr, int32_t rtfpagenr,
    TObject*& ExternPageRef, TObject*& WatermarkRef, TColor& PaperColor, int32_t& pagewidth,
    int32_t& pageheight, int32_t& marginleft, int32_t& margintop, int32_t& marginright,
    int32_t& marginbottom)>;
using TZqOnPaintWatermarkEvent = std::function<void(
    TObject* Sender, TZqRTFEngineEdit* RTFEngine, TCanvas* toCanvas, const RECT& PageRect,
    int32_t PaintPageNr, int32_t RTFPageNr, TObject* WaterMarkRef, int32_t XRes, int32_t YRes,
    float CurrentZoom, const TZqPaintModes& PaintMode)>;
using TZqOnPaintExternPageEvent =
    std::function<void(TObject* Sender, TZqRTFEngineEdit* RTFEngine, TCanvas* prCanvas,
                       int32_t xoff, int32_t yoff, const RECT& r, int32_t PaintPageNr,
                       TObject* ExternPageRef, int32_t DestXRes, int32_t DestYRes)>;
using TZqOnPaintDesktopBackground =
    std::function<void(TObject* Sender, TCanvas* Canvas, const RECT& R)>;
// A desk painting starts; ThisDoubleBuffer is the buffer it paints into.
using TNotifyPaintStartEvent = std::function<void(TObject* Sender, TBitmap* ThisDoubleBuffer)>;
using TZqOnGetPageGapText = std::function<UnicodeString(TObject* Sender, int32_t PageNumber)>;
using TZqGetPageIsSelectedEvent =
    std::function<void(TObject* Sender, int32_t PageNumber, bool& Selected)>;

// The device-context state that SaveDCState keeps for RestoreDCState.
struct TZqDCState {
  RECT ClipBox{};
  int ClipKind = ERROR;
  int MapMode = 0;
  UINT TextAlign = 0;
  POINT WindowOrg{};
  POINT ViewportOrg{};
  SIZE ViewportExt{};
  SIZE WindowExt{};
};

// Metafile comment codes around the painter's own device-context saving.
constexpr int32_t ZqMetaSaveDCState = 520;
constexpr int32_t ZqMetaRestoreDCState = 521;

// Paints an engine's desk at once into a canvas (the desk painter installs
// it; until then an immediate repaint paints nothing).
using TZqPaintDesktopRoutine = void (*)(TZqRTFEnginePaint* Engine, TCanvas* Canvas,
                                        int32_t ScreenWidth, int32_t ScreenHeight,
                                        const TZqPaintDesktopModes& PaintDesktopModes);
extern TZqPaintDesktopRoutine ZqPaintDesktopNow;

// The language of keyboard input as a language tag ("de_DE", "pl"); the
// GUI layer installs its own; while none is installed the LANG variable of
// the environment answers.
using TZqInputLanguageProvider = std::function<std::string()>;
extern TZqInputLanguageProvider ZqInputLanguageProvider;
// The ANSI code page of a language tag: 1250 to 1258, 874, 932, 936,
// 949 or 950; 1252 for every other language.
int32_t ZqLanguageToAnsiCodePage(const std::string& language);

// "No gradient" as a desk end colour.
constexpr TColor ZqNoDeskGradient = 0x1FFFFFFF;

// Process-wide: line heights of cached fonts leave out the external
// leading. Off unless the application sets it.
extern bool ZqNoExternalLeading;
// The process-wide text of "PAINT_CALC" fields, asked when the engine's
// own event does not answer; nothing installs it.
using TZqPaintCalcHook = std::function<void(
    TZqRTFEnginePaint* Engine, TZqTextObj* pobj, TParagraph* Par, TZqVirtPage* Page,
    int32_t pagenr, TZqRTFDataBlock* textbody, UnicodeString& ResultText, TCanvas* PaintCanvas,
    bool& UseIt)>;
extern TZqPaintCalcHook ZqPaintCalcHook;
// The glyph lookup FixFontsOfText tests characters with (GetGlyphIndicesW);
// without one it changes nothing and answers -1. Tests replace it.
using TZqGlyphIndicesProc = uint32_t (*)(HDC dc, const char16_t* text, int count,
                                         uint16_t* glyphs, uint32_t flags);
extern TZqGlyphIndicesProc ZqGlyphIndicesProc;
// The glyph placement of right-to-left runs (GetCharacterPlacementW, found
// at run time); without one, or when it fails, a run goes out with its
// characters and measured advances. Tests replace it.
using TZqCharacterPlacementProc = uint32_t (*)(HDC dc, const char16_t* text, int count,
                                               int maxExtent, GCP_RESULTSW* results,
                                               uint32_t flags);
extern TZqCharacterPlacementProc ZqCharacterPlacementProc;

class TZqRTFEnginePaint : public TZqRTFEngineEdit {
public:
  explicit TZqRTFEnginePaint(TComponent* aOwner);
  ~TZqRTFEnginePaint() override;

  // ---------------------------- notifications and paint pages (overrides)
  void Repaint() override;
  void BroadcastMsg(int32_t Code, TObject* param) override;
  bool InvalidateParLines(TParagraph* Par, int32_t FirstLine, int32_t LastLine) override;

  // A line of a page in the double buffer, in desk pixels.
  struct TZqDeskLine {
    const TParagraph* Par = nullptr;
    int32_t LineNr = 0;
    uint32_t Flags = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t TxOff = 0;
    int32_t Page = 0;  // the paint page
    bool operator==(const TZqDeskLine&) const = default;
  };
  // What the double buffer shows of the pages: where they stand and the
  // lines on them. Valid only while the buffer is and the pages in it
  // hold nothing but lines of text, a header and a footer.
  struct TZqDeskView {
    bool Valid = false;
    int32_t PageCount = 0;
    std::vector<TZqRTFEnginePaintPages> Pages;
    std::vector<TZqVirtPageRTFDataFrame_Record> Frames;
    std::vector<TZqDeskLine> Lines;
  };
  TZqDeskView DeskInView() const;
  // The index of the last page of the shown text that a paint from the
  // current offsets may reach, in the window or in its double buffer (a
  // window height more taken as margin); -1 when there is none.
  int32_t LastPageInReach() const;
  // After a layout from a page: marks the buffer stale from the first line
  // that changed (from the line before the cursor's in Par) or moved to the
  // last one, in thumbnails the pages that hold them, and invalidates that
  // part of the window. False when the pages in view moved or hold more
  // than lines, so that the whole window must be painted. Without Par
  // only lines that moved count.
  bool InvalidateMovedLines(const TZqDeskView& before, TParagraph* Par);
  bool RefreshAniImages(TCanvas* toCanvas, int32_t x, int32_t Y) override;
  int32_t InitializePaintPages() override;
  int32_t UpdateCodePage() override;

  // ------------------------------------------------ added virtual slots
  virtual bool IsPageSelected(int32_t PaintPageNr);
  virtual TCanvas* GetRefCanvas();
  virtual UnicodeString MapFontName(const UnicodeString& FontName);
  // The face that font fontNr of the document's font table paints with
  // (MapFontName of its name), and the face of the document's default
  // text attributes; empty without one. Kept per font number, so that
  // setting the font of a painted run copies no name.
  const UnicodeString& MappedFontName(int32_t fontNr);
  const UnicodeString& MappedDefaultFontName();

  // ------------------------------------------------------ page painter
  // Paints paint page PaintPageNr (or the given text page) at x, y with a
  // size of pw x ph device units (0: computed) onto any canvas; ClipY and
  // ClipH (-1: whole page) bound the lines and objects painted
  // (ZqRTFEnginePaintPage.cpp and the painter files beside it).
  void PaintRTFPage(int32_t PaintPageNr, int32_t x, int32_t y, int32_t pw, int32_t ph,
                    TCanvas* DestCanvas, const TZqPaintModes& PaintMode, int32_t DestXRes,
                    int32_t DestYRes, int32_t ClipY, int32_t ClipH,
                    const TZqRTFEnginePaintPagesModes& PaintPageMode, TZqVirtPage* rtfpage);
  // The painter of the running PaintRTFPage call (nil outside one).
  class TZqPagePainter* CurrentPagePainter() const { return FPagePainter; }

  // ------------------- continuous drawing and previews (ZqRTFEnginePaintDraw.cpp)
  // Paints the laid-out text as one strip without page gaps, margins,
  // headers or footers into the area at (x, y) of height h (device units),
  // starting at text height starty (measuring units); xres and yres are the
  // output resolution (0: the device's). Answers -1 when the text ended,
  // else the starty with which a following call goes on; _PaintBottomPos
  // then holds the height painted. With HandlePageBreaks a page that
  // starts with a forced page break ends the strip.
  int32_t Draw(TCanvas* outCanvas, int32_t x, int32_t y, int32_t h, int32_t xres, int32_t yres,
               int32_t starty, bool HandlePageBreaks);
  int32_t Draw(HDC outDC, int32_t x, int32_t y, int32_t h, int32_t xres, int32_t yres,
               int32_t starty, bool HandlePageBreaks);
  // Paints a one-line sample of a style or paragraph into r (an empty r
  // paints nothing); answers the height in device units the sample needs.
  // An empty sample text shows the paragraph's own text.
  int32_t PaintSinglePar(TZqTextStyle* par, TCanvas* toCanvas, bool IgnoreFontColor,
                         const UnicodeString& SampleText, int32_t yres, int32_t xres,
                         const RECT& r);

  // ------------------------------- dynamic objects (ZqRTFEnginePaintDynamic.cpp)
  // Places this engine's caret and selection markers and the header-row
  // buttons of line LineData of rtfpage, updating the page's objects in
  // place; the page painter calls it for every line of a painted page.
  void PrepareDynamicObjects(TZqVirtPage* rtfpage, const TZqVirtPageImageLineRef& LineData,
                             const TZqPaintModes& PaintMode);
  // Draws the page's objects of this engine and of none, shifted by offx
  // and offy, after the page's content.
  void PrintDynamicObjects(int32_t offx, int32_t offy, TCanvas* DestCanvas, TZqVirtPage* rtfpage,
                           const TZqPaintModes& PaintMode);
  // The first object of the page, of this engine or of none, whose box
  // holds the page point: left and right edges included, top and bottom
  // not; nil when none does.
  TZqDynamicObject* FindDynamicObject(int32_t x, int32_t y, TZqVirtPage* page);

  // ------------------------------------------------ measuring overrides
  // Widths, heights and base lines of the characters from_pos..to_pos
  // (ZqRTFEnginePaintMeasure.cpp).
  void InitializePar(TZqRTFDataBlock* RTFDataBlock, TParagraph* Par, int32_t from_pos,
                     int32_t to_pos) override;
  // Size and text of the object at a position (ZqRTFEnginePaintObjects.cpp).
  UnicodeString MeasureObject(const TZqMeasureObjectMode& MeasureObjectMode, TParagraph* Par,
                              int32_t posinpar, int32_t PageNumber, int32_t xoff, int32_t maxx,
                              int32_t YOff, int32_t maxy, TZqVirtPage* curr_page, int32_t& w,
                              int32_t& h, TZqTextObj*& PaintObject, TCanvas* PaintCanvas,
                              int32_t SectionID, bool& LockWidth) override;

  // ------------------------ fonts and canvas attributes (ZqRTFEnginePaintFonts.cpp)
  void PropsToFontValues(const TZqCharAttr& Props,
                         const TZqSpecialCharacterAttrKinds& SpecialTextFlags,
                         TZqFontCacheInput& InputValues);
  void SetFontFromValues(TZqFontCacheInput& InputValues, TCanvas* Canvas);
  void SetCanvasFontName(TCanvas* Canvas, const UnicodeString& Name, int32_t Charset);
  void SetCanvasAttr(TParagraph* par, int32_t pos_in_par, TCanvas* aCanvas, bool ChooseHotStyle,
                     bool Printing, TZqPaintExtraParams& CanvasExtraParams,
                     TZqCharAttrStack* BaseCA, bool DontCheckObjects, bool CheckOnlyThisObject,
                     char16_t cw);
  TCharacterAttr* GetSpecialTextStyle(TCharacterAttr* Input, bool Printing, TParagraph* par,
                                      int32_t posinpar);
  int32_t FixFontsOfText(const TStrings& RelacementFonts, int32_t Charset);
  // The attribute record of the character at pos_in_par (the paragraph's
  // empty-text record where there is none), as a syntax colours it.
  uint32_t CharEntryAt(TParagraph* par, int32_t pos_in_par);
  // The attributes of record entry over the paragraph's style and open
  // spans in stack (or over the document's plain-text attributes where no
  // style applies), without its character style.
  void MergeWithStack(const TZqCharAttrStack& stack, uint32_t entry, TZqCharAttr& attr);
  // The character style named by attr adds its attributes, unless the view
  // leaves character styles out.
  void ApplyCharStyleSheet(TZqCharAttr& attr);
  // The font that text with record entry at posinpar of par is measured
  // and painted in, resolved as measuring and painting do: its name in
  // the document's font table (the default font's where the attributes
  // name none) and its size in hundredths of a point.
  void FontAt(TParagraph* par, int32_t posinpar, uint32_t entry, UnicodeString& name,
              int32_t& size);
  // FontAt for the character at the cursor (the last one at the end of the
  // paragraph) and for the writing attributes there, which typed text
  // takes. False without a document or a cursor paragraph.
  bool CursorTextFont(UnicodeString& name, int32_t& size);
  bool WritingFont(UnicodeString& name, int32_t& size);

  // ------------------------------------------------------- small ones
  TColor DeskColor() const;
  void SetDeskColor(TColor value) { FDeskColor = value; }
  TColor DeskColorTo() const;
  void SetDeskColorTo(TColor value) { FDeskColorTo = value; }
  bool _RTLSupport();
  void Set_RTLSupport(bool value);
  // The structure-tag run of the PDF export: the shown document's run, so
  // every engine on one document tags against the same counter; 0 without
  // a document, and 0 or less writes no structure records.
  int32_t _VESKParRun();
  void Set_VESKParRun(int32_t value);
  TColor ObjectFrameColor(TZqTextObj* obj, TColor DefaultColor, const TZqPaintModes& PaintModes);
  // Keeps / restores the mapping, alignment, origins, extents and clip of
  // a device context, with metafile records 520 and 521 around them.
  void SaveDCState(HDC DC, TZqDCState& State);
  void RestoreDCState(HDC DC, const TZqDCState& State);
  bool bPaintInGray() const { return fbPaintInGray; }

  // -------------------------- borders of a line (ZqRTFEnginePaintBorders.cpp)
  // The paragraph borders of line aLin of aPar, or with IsCell the borders
  // of a cell (aPar nil, aLin 0), for the line rectangle of aLineRect
  // shifted by xoff, yoff. aBorder is the working copy the rules change.
  void DrawLineBorders(TCanvas* DestCanvas, TParagraph* aPar, int32_t aLin, TBorder& aBorder,
                       const TZqVirtPageImageLineRef& aLineRect,
                       TZqVirtPageImageLineRef& LineData, const TZqPaintModes& PaintMode,
                       bool bPaintInGray, TZqVirtPage* rtfpage, int32_t xoff, int32_t yoff,
                       bool IsCell);

  // ------------------------------ resize line (ZqRTFEnginePaintHook.cpp)
  // Shows, moves, hides (zqNoFrameLine) or cancels (zqDisableFrameLine)
  // the resize line at the window position; the desk is painted again at
  // once when the line changed.
  void FrameLine(TZqFrameLineMode Mode, int32_t Pos);
  // Whether the line moved away from where it appeared, after its start
  // delay of 100 ms.
  bool FrameLineWasMoved();
  TBitmap* DoubleBuffer() const { return dbuffer.get(); }

  // ------------------------------------- desk (ZqRTFEnginePaintDesk.cpp)
  // Paints the desk area (0, 0, ScreenWidth, ScreenHeight) of DestCanvas
  // through the double buffer; pClipRect is not used.
  virtual void PaintDesktop(TCanvas* DestCanvas, int32_t ScreenWidth, int32_t ScreenHeight,
                            const TZqPaintDesktopModes& PaintDesktopModes, const RECT* pClipRect);
  virtual void PaintDesktopBackground(TCanvas* Outcanvas, const RECT& PaintRect);
  // The paint modes the desk's pages are painted with.
  virtual TZqPaintModes PaintDesktopPrepareExView(const TZqPaintDesktopModes& PaintDesktopModes);
  // Paint notifications; only the outermost pair reaches the events.
  void NotifyPaintStart(TBitmap* ThisDoubleBuffer);
  void NotifyPaintEnd();
  // Frame, shadow, selection and hover marks and number of page m, whose
  // rectangle l, t, r, b is relative to the view.
  void PaintPageFrame(TCanvas* Canvas, int32_t l, int32_t t, int32_t r, int32_t b, int32_t m);
  bool PaintLocked() const override;
  TZqOnPaintDesktopBackground& OnPaintDesktopBackground() { return FOnPaintDesktopBackground; }
  TZqOnGetPageGapText& OnGetPageGapText() { return _OnGetPageGapText; }
  bool FDisableSwitchPathFocus = false;
  bool _DontPaintRecursive = false;

  // ---------------------------- caret and screen (ZqRTFEnginePaintCaret.cpp)
  // Window rectangles of text positions: the paint page's (w and h hold
  // its right and bottom edges) and the character's or line's.
  TZqVirtPage* GetTextPageScreenRect(TParagraph* par, int32_t posinpar, int32_t& x, int32_t& y,
                                     int32_t& w, int32_t& h, int32_t pagenr);
  bool GetTextScreenRect(TParagraph* par, int32_t posinpar, int32_t& x, int32_t& y, int32_t& w,
                         int32_t& h, bool CharOffset, int32_t linenr, int32_t pagenr,
                         bool FavourizeEnd);
  // The caret's rectangle (window units) at a position, or the cursor's
  // when par is nil.
  bool GetCursorXYWH(int32_t& X, int32_t& Y, int32_t& W, int32_t& H, TParagraph* par,
                     int32_t posinpar);
  // Makes the caret's rectangle at an inline picture as tall as the text
  // beside it, its bottom kept (ZqRTFEnginePaintCaret.cpp).
  void TextHeightBesidePicture(TParagraph* par, int32_t posinpar, int32_t& y, int32_t& h);
  // Draws (or with zqDontDrawCaret removes) the caret; always false.
  bool PaintCursor(TZqPaintCursorMode Mode, TParagraph* par, int32_t posinpar, TCanvas* aCanvas,
                   int32_t xoff, int32_t yoff);
  void EraseLastCaret(TCanvas* canvas);
  bool ObjectWindowRect(TZqTextObj* TextObject, int32_t& X, int32_t& Y, int32_t& W, int32_t& H,
                        int32_t CurrentPaintPageNr);
  // The image at a point of a paint page (page pixels).
  bool GetImageAtXY(int32_t PaintPageNr, int32_t X, int32_t Y, TZqTextObj*& TextObject,
                    int32_t& img_x, int32_t& img_y, int32_t& img_w, int32_t& img_h);
  // Puts the cursor at a point of a paint page given in page twips.
  virtual bool MoveCursor(int32_t PaintPageNr, int32_t X, int32_t Y, bool DontLeaveDataBlock);
  // Scrolls a position into view; true when an offset changed.
  bool ScrollLinePos(TParagraph* par, int32_t posinpar, TZqTextObj* Obj, int32_t YOffset,
                     bool Forced);
  // The offsets (top, left) that ScrollLinePos scrolls to from the offsets
  // passed in; false when the position is on no page of the desk.
  bool LinePosScrollTarget(TParagraph* par, int32_t posinpar, TZqTextObj* Obj, int32_t YOffset,
                           bool Forced, int32_t& top, int32_t& left);
  bool ShowCursor() override;
  // Scrolls to the cursor as a view that has just been opened at the top
  // left of the desk does, whatever the offsets were: after the desk was
  // arranged anew the offsets of the old arrangement mean nothing. True
  // when an offset changed.
  bool ShowCursorFromDeskStart();
  void CheckCursor();
  // Sets (or with no paragraphs clears) the hot text range.
  bool SetHOTStyle(TParagraph* start_par, TParagraph* end_par, int32_t start_posinpar,
                   int32_t end_posinpar, int32_t HotMode);
  // May forbid the cursor to leave its block for another one.
  std::function<void(TObject* Sender, TZqRTFDataBlock* FromBlock, TZqRTFDataBlock* ToBlock,
                     bool& Allowed)>
      FOnLeaveRTFDataBlock;

  // --------------------------------------------------------------- fields
  int32_t FPaintLastHyperlinkTag = 0;
  int32_t _thisPageMaxHeight = 0;
  UnicodeString FPaintLastHyperlinkName;
  TZqCharAttr AttrProps;
  int32_t FInPaintRTFPage = 0;
  bool fbPaintInGray = false;
  TZqMeasureObjectEvent FOnMeasureObjectEvent;
  bool FInRepaint = false;
  bool FInInitializePages = false;
  float FGridLinesH = 0.5f;
  float FGridLinesV = 0.5f;
  TZqFrameLineMode FShowFrameLine = zqNoFrameLine;
  int32_t FShowFrameLinePos = 0;
  int32_t FStartFrameLinePos = 0;
  uint32_t FStartFrameLineTime = 0;
  TZqActivatingHotStyle FOnActivatingHotStyle;
  TZqDeactivateHotStyle FOnDeactivateHotStyle;
  TZqTextObjectPaintEvent FOnTextObjectPaint;
  TZqVirtPagePaintEvent FOnCustomLinePaintBefore;
  TZqVirtPagePaintEvent FOnCustomLinePaintAfter;
  TZqOnPaintDesktopBackground FOnPaintDesktopBackground;
  TZqTextObjectPaintCalcEvent FOnTextObjectPaintCalc;
  TZqHideTableBordersMode FHideTableBorders{};
  TColor FDeskColorTo = ZqNoDeskGradient;
  bool FDeskGradientHorizontal = false;
  RECT FLastCaretRect{};
  bool FHasLastCaret = false;
  TZqPaintCursorMode FHasLastCaretMode{};
  TZqPaintTextFrameRect FOnPaintTextFrameRect;
  TZqMakeFootnoteNrEvent FOnMakeFootnoteNr;
  int32_t FOverridePageCount = 0;
  int32_t FOverridePageOffset = 0;
  TParagraph* _FilterPar = nullptr;
  TColor FDeskColor = 0;
  TBitmap* FPaperBackground = nullptr;
  TBitmap* FDeskBackground = nullptr;
  bool FThisIsRTFLabel = false;
  TZqPaintDesktopModes FLastPaintDesktopModes;
  int32_t FThisRTFPage = -1;
  bool FPaintSinglePar = false;
  bool FTextOutWithoutDX = false;
  TZqSpecialCharacterAttrKinds FCurrentHiddenAtttrFlags;
  long double FCurrentResizing = 1.0L;
  double FCurrentStretchValue = 1.0;
  bool FDisableBackgroundOnBWPrinter = false;
  int32_t FEditThisPageOnly = 0;
  bool FWin98 = false;
  bool FPaintAll = false;
  TNotifyEvent FOnChangedTopOffset;
  TZqSpecialCharacterAttrKinds FSpecialTextFlagsForAllText;
  int32_t dbuffer_xoff = 0;
  int32_t dbuffer_yoff = 0;
  int32_t FLastScreenWidth = 0;
  int32_t FLastScreenHeight = 0;
  TCanvas* FLastScreenCanvas = nullptr;
  int32_t FStartPaint = 0;
  int32_t FTextHeight = 0;
  int32_t FTextWidth = 0;
  bool _InKeyIn = false;
  RECT _PageHintRect{};
  int32_t _MaxFontHeight = 0;
  // The dynamic object under the mouse and the pressed one, set by the
  // editor; an engine forgets either when the object is freed.
  TZqDynamicObject* _HoverDynamicObject = nullptr;
  TZqDynamicObject* _HoverDynamicObjectPressed = nullptr;
  int32_t _HoverDynamicObjectPressed_X = 0;
  int32_t _HoverDynamicObjectPressed_Y = 0;
  int32_t _HoverDynamicObjectPressed_Page = 0;
  bool _SelectionBy2FingerTab = false;
  bool _Zq6RowBrdFunct = false;
  int32_t _OverrideCharset = -1;
  TZqVirtPage* _MeasureObjectCurrPage = nullptr;
  TZqVirtPage* _DoTextObjPaintCurrPage = nullptr;
  bool _DisableClippingInDrawFunction = false;
  bool _DontDetectSymbolFonts = false;
  bool _DontShowSoftPageBreak = false;
  int32_t _FootNoteLineHeight = 0;
  int32_t _FootNoteLineOffsetLeft = 0;
  int32_t _FootNoteLineOffsetRight = 0;
  bool _USEZQSAVEDC = false;
  bool _Transparent = false;
  int32_t _CurrPaintedObjPageNumber = 0;
  TZqPaintModes _CurrentPaintMode;
  TNotifyPaintStartEvent _OnStartPaint;
  TNotifyEvent _AfterPrepareDoubleBuffer;
  bool _NoClipping = false;
  bool _DisableSpeedReformat = false;
  int32_t _SpeedReformatOffset = 2;
  int32_t _SpeedReformatCount = 4;
  bool _UseSpeedReformatThisCR = false;
  TZqOnGetPageGapText _OnGetPageGapText;
  TNotifyEvent _OnEndPaint;
  bool _FMouseDown = false;
  int32_t _PaintBottomPos = 0;
  int32_t _PaintRectHeight = 0;
  int32_t _LocatePosition = -1;
  bool _HasSelectionPaint = false;
  bool _DontUseDoubleBuffer = false;
  bool _IgnorePaintPageRect = false;
  bool _DrawDebugWordRects = false;
  bool _DrawDebugRTLCursorRects = false;
  // Table captions show the table's name in square brackets.
  bool _PrintTableCaptionID = false;
  bool _FixAttrInRTLMode = false;
  bool BlockCursor = false;
  bool _ForcedArabicCharset = false;
  bool _QVX5TextOutMethod = false;
  bool _useCharacterExtra = false;
  int32_t _LastTopOffset = 0;
  TZqInternPaintParEvent _OnInternPaintPar;
  TZqInternBeforePaintLayerEvent _BeforePaintLayer;
  TColor ColorGridLines = 0;
  TZqGetPageIsSelectedEvent OnGetPageIsSelected;
  bool FIgnoreRepaint = false;
  TZqPaintNumberModes _PaintNumberMode;
  int32_t _PaintNumberID = 0;
  int32_t _PaintNumberGroup = 0;
  TZqOnInitPage FOnInitPage;
  TZqOnPaintWatermarkEvent FOnPaintWatermark;
  TZqOnPaintExternPageEvent FOnPaintExternPage;
  TZqOnTextObjGetTextEvent FOnTextObjGetText;
  TZqOnTextObjGetTextEvent FOnHyperlinkObjGetText;
  // DualPageViewAlternate, BeforeDestroyPaintPage, PaintPagesHeight and
  // OnChangeScrollPosition of this layer are the edit layer's fields, so
  // the desk, ClearPaintPages and the scroll writers see what is set here.
  TZqRTFEnginePaintState FPaintState{};
  // The attribute index whose font is on the measuring canvas (-1 none).
  int32_t FCanvasFontAttrIndex = -1;
  // The standard text colour of painted pages.
  TColor FStandardTextColor = 0;
  // The innermost running page painter; nested paintings keep the outer
  // one and give it back when they end.
  class TZqPagePainter* FPagePainter = nullptr;

private:
  // The cursor's paragraph and the position whose attributes the writing
  // attributes come from; false without one.
  bool CursorCharacter(TParagraph*& par, int32_t& pos);
  // The edit-box width and height rules of notification 1018.
  void MeasurePage(TZqMeasurePageParam& param);

  // MappedFontName's entries: the name in the font table and its mapping.
  struct TZqMappedFontName {
    bool Valid = false;
    UnicodeString Source;
    UnicodeString Mapped;
  };
  std::vector<TZqMappedFontName> FMappedFontNames;

  std::unique_ptr<TBitmap> dbuffer;
  // The buffer of the last desk painting.
  TBitmap* FDeskBufferInUse = nullptr;
  void PaintDesktopFull(TCanvas* DestCanvas, int32_t ScreenWidth, int32_t ScreenHeight,
                        const TZqPaintDesktopModes& modes, TBitmap* buffer, int32_t x0,
                        int32_t y0, int32_t W, int32_t H, const RECT* band = nullptr);
  // Paints the stale band of a valid double buffer again (buffer pixels),
  // leaving what the last full paint found on the desk as it was.
  void PaintDesktopBand(TCanvas* DestCanvas, const TZqPaintDesktopModes& modes, TBitmap* buffer,
                        const RECT& band);
  // The part of the double buffer (desk pixels) whose picture is stale
  // while the rest of the buffer stays valid; empty when none is.
  RECT FStaleDesk{};
  // Fills and lays out again the data rows of a visible page that wait
  // for their data.
  void PaintDesktopUpdateDataRows(int32_t PageIndex);
  // Layout units at a resolution to desk pixels at the current zoom.
  int32_t CaretDeskX(int32_t v, int32_t res) const;
  bool FInPaintMoveCursor = false;
};

// Whether an Alt key is held; the GUI layer installs it (nil: none is).
using TZqAltKeyState = bool (*)();
extern TZqAltKeyState ZqAltKeyIsDown;

// The colours of page shades and of the frame around the page under the
// mouse, process-wide.
extern TColor ZqPageShadeColor;
extern TColor ZqPageHoverColor;
// Installs the desk painter as ZqPaintDesktopNow (the paint unit's
// start-up does).
void ZqInstallPaintDesktopNow();
