// The work area of one page painting: everything the page painter, its
// line passes, the line painter, the character walk and the run output
// share while one page is brought to a device context. One object per
// PaintRTFPage call, zero-filled once, holds the two run buffers, so that
// neither a line nor a run allocates memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/types.h"
#include "source/model/ZqCharAttrStack.h"
#include "source/model/ZqTextStyle.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqPaintExtraParams.h"
#include "source/paint/ZqRTFEnginePaint.h"

class TCanvas;
class TParagraph;
class TZqRTFDataBlock;
class TZqTextObj;

// The longest run the buffers take; a longer stretch of equal characters
// goes out in pieces of this length.
inline constexpr int32_t ZqRunCapacity = 10000;

// Line flags of TZqVirtPageImageLineRef that the painters read.
inline constexpr uint32_t ZqLineOnlyLabels = 0x02;
inline constexpr uint32_t ZqLineNoLabels = 0x04;
inline constexpr uint32_t ZqLineOfCell = 0x10;
inline constexpr uint32_t ZqLineOpenAutoText = 0x400;
inline constexpr uint32_t ZqLineOpenHyperlink = 0x800;
inline constexpr uint32_t ZqLineOpenBookmark = 0x1000;
inline constexpr uint32_t ZqLineOpenProtected = 0x2000;
inline constexpr uint32_t ZqLineAutoHyphen = 0x80000;
inline constexpr uint32_t ZqLineSkipWhenFlat = 0x200000;
inline constexpr uint32_t ZqLineOpenContents = 0x400000;

// The wave tables of wavy underlines and misspelling marks, in screen
// pixels, applied cyclically.
using TZqWaveTable = std::array<int8_t, 12>;
extern const TZqWaveTable ZqSmoothWave;
extern const TZqWaveTable ZqCurlyWave;
extern const TZqWaveTable ZqHeavyWave;

class TZqPagePainter {
public:
  explicit TZqPagePainter(TZqRTFEnginePaint& engine);
  TZqPagePainter(const TZqPagePainter&) = delete;
  TZqPagePainter& operator=(const TZqPagePainter&) = delete;

  // ------------------------------------------------ the page (page file)
  void Run();
  // ------------------------------------- layers and passes (layers file)
  void PaintLayers();
  void LinePasses();
  void PaintSectionPageBorder();
  // -------------------------------------------- line painter (line file)
  void PaintParLine(TZqVirtPage* page, int32_t LineIndex, bool IsCell, int32_t FrameYOffset);
  // ------------------------------------- character walk (runs file)
  void PaintLineText(TParagraph* par, TZqVirtPage* page, int32_t LineIndex, bool IsCell);
  // ------------------------------------------- run output (text file)
  void TextRunOut(TParagraph* Par, int32_t FirstPos, int32_t ExtendPos);
  void DrawUnderline(int32_t X1, int32_t X2, bool Explicit);
  void DrawStrikeOut();
  void DrawMisspellWave(TColor Color);
  void TrimUnderlineAtLineEnd(int32_t& EndX);
  void SetRunFontColor(TColor Color);

  // One fill of the painters: the canvas's FillRect, flushed at once when
  // the engine paints without a double buffer.
  void FillPageRect(const RECT& r);
  void FillPageRect(int32_t l, int32_t t, int32_t r, int32_t b) { FillPageRect(RECT{l, t, r, b}); }
  // Saves and restores the device context by the engine's rule.
  void SaveDeviceContext();
  void RestoreDeviceContext();
  // Makes the canvas's font (and brush) current in the device context.
  void SelectCanvasFont();
  // One screen pixel in logical units, at least 1.
  int32_t UnitU() const;

  // ---------------------------------------------------------- parameters
  TZqRTFEnginePaint& E;
  int32_t PaintPageNr = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t pw = 0;
  int32_t ph = 0;
  TCanvas* DestCanvas = nullptr;
  TZqPaintModes PaintMode;
  int32_t DestXRes = 0;
  int32_t DestYRes = 0;
  int32_t ClipY = -1;
  int32_t ClipH = -1;
  TZqRTFEnginePaintPagesModes PaintPageMode;
  TZqVirtPage* rtfpage = nullptr;

  // --------------------------------------------------------- page state
  TZqRTFEnginePaintPages Rec;
  HDC DC = nullptr;
  bool OnDesk = false;
  bool ForPdf = false;
  bool MainText = false;
  float Zoom = 1.0f;
  int32_t XOffset = 0;
  int32_t YOffset = 0;
  int32_t TextXOffset = 0;  // kept for the paint-all fills of the line painter
  int32_t XRes = 0;
  int32_t YRes = 0;
  int32_t LogPixelsX = 96;
  int32_t LogPixelsY = 96;
  int32_t ScreenRes = 96;
  RECT PageRect{};
  // The mapping the device context had on entry, which the page's mapping
  // carries its window origin over from.
  POINT EntryWindowOrg{};
  SIZE EntryViewportExt{};
  SIZE EntryWindowExt{};
  int32_t SavedDC = 0;
  bool DCSaved = false;
  bool OwnDCSave = false;
  TZqDCState OwnDCState;
  TZqTextObj* SelectedObject = nullptr;
  TZqRTFDataBlock* CursorBlock = nullptr;
  TZqPagePropertyKinds MisspellKinds;
  bool WebTables = false;
  bool WebBackgrounds = false;
  bool WebAbort = false;
  std::vector<bool> FrameDone;
  int32_t ScreenPixelY = 1;
  bool MonoPrinterNoBackground = false;
  bool PaintingFrame = false;
  int32_t PaintPass = 0;
  TParagraph* TagParagraph = nullptr;
  bool CharSpacingOpen = false;
  int32_t PaintedTop = INT32_MAX;
  int32_t PaintedBottom = 0;
  RECT HeaderRect{};
  RECT FooterRect{};
  bool NeedBorderPass = false;
  // The index of the row line whose borders the border pass draws.
  int32_t BorderLineIndex = 0;
  // What the frame painter and the object painter keep while they run.
  TZqTextObjectPaintResult ObjectPaintResult;
  int32_t FrameDepth = 0;
  std::vector<TZqRTFDataBlock*> FramePath;

  // ------------------------------------------------------- event outputs
  TColor ParColorOverride = clNone;
  TColor TextColorOverride = clNone;
  TObject* AnyObject = nullptr;
  bool IgnoreOutput = false;
  void ResetEventOutputs();
  void FireLineEvent(TZqInternPaintParEventStage stage, TParagraph* par);

  // ------------------------------------------------------- line state
  TZqVirtPageImageLineRef Line;
  TZqVirtPageImageLineRef BgLine;
  int32_t LineStartPos = 0;
  int32_t LineEndPos = 0;
  int32_t CurPos = 0;
  // The y offset of the frame whose lines are painted (0 on the page).
  int32_t LineFrameYOffset = 0;
  int32_t CurrentX = 0;
  int32_t BaselineY = 0;
  TColor ParBackgroundColor = clWhite;
  bool WholeLineSelected = false;
  int32_t SelStartPos = 0;
  int32_t SelEndPos = 0;
  bool NoSelectionInLine = true;
  bool InvertSelection = false;
  int32_t HotStartPos = 0;
  int32_t HotEndPos = 0;
  bool NoHotRange = true;
  bool RTLRun = false;
  bool RTLLeftward = false;
  bool RTLAtAnchor = false;
  int32_t RTLAnchorX = 0;
  int32_t LineRightX = 0;
  TZqSpecialCharacterAttrKinds SpecialTextFlags;
  TColor OverrideTextColor = clNone;
  int32_t ParAlignment = 0;
  uint32_t RunMask = 0x70FFFFFFu;
  bool Kerning = false;
  bool HasArabic = false;
  bool InSelectionRun = false;
  int64_t PrevRunAttr = -1;
  int32_t HyphenWidth = 0;
  bool SoftLineBreakEnd = false;
  std::unique_ptr<TZqCharAttrStack> AttrStack;
  TZqPaintExtraParams CanvasAttr;

  // ------------------------------------------------------ run buffers
  std::array<char16_t, ZqRunCapacity + 1> RunChars{};
  std::array<int32_t, ZqRunCapacity + 1> RunWidths{};
  int32_t RunLength = 0;
  int32_t RunStartX = 0;
  int32_t RunFirstPos = 0;
  // The glyph placement of right-to-left runs: order, caret positions,
  // classes, advances and glyphs. They keep their room from run to run.
  std::vector<uint32_t> PlaceOrder;
  std::vector<int32_t> PlaceCaret;
  std::vector<char> PlaceClasses;
  std::vector<int32_t> PlaceAdvances;
  std::vector<char16_t> PlaceGlyphs;

  // --------------------------------------------------- open decorations
  int32_t PendingUnderline = 0;
  int32_t UnderlineStartX = 0;
  int32_t UnderlineEndX = 0;
  TColor PendingUnderlineColor = 0;
  int32_t DecorationY = 0;
  int32_t UnderlineFontHeight = 0;
  int32_t PendingStrike = 0;
  int32_t StrikeStartX = 0;
  int32_t StrikeEndX = 0;
  int32_t StrikeY = 0;
  TColor StrikeColor = 0;
  int32_t PendingMisspell = 0;
  int32_t MisspellStartX = 0;
  int32_t MisspellEndX = 0;

private:
  // Page painter steps.
  void Setup();
  void PaintDecoration();
  bool TakeTextPage();
  void SetMapping();
  void PaintSoftPageBreak();
  void PaintGrid();
  void Close();
  // The watermark event; the offsets are the hidden margins at 100 %.
  void FireWatermark(int32_t OffsetX, int32_t OffsetY);
  // Layer steps.
  void PaintLabelsAndColumns();
  void ClearContinuedRows();
  void FillPaperAround();
  void PaintColumnCenterLines();
  // Line painter pieces.
  void LineBackground(TParagraph* par);
  void InvertLineSelection(TParagraph* par);
  void MeasureForThisPage(TParagraph* par);
  // Walk pieces.
  void SetDefaultFont();
  void ComputeBaseline(TParagraph* par);
  void StartPosition(TParagraph* par);
  void LineSelection(TParagraph* par);
  void WalkCharacters(TParagraph* par);
  void FinishLine(TParagraph* par);
  void PaintAllFills(TParagraph* par);
  void NewRun(TParagraph* par, int32_t pos, uint32_t masked, bool rtl);
  void SetSelectionColours(bool on);
  void DrawWave(int32_t X1, int32_t X2, int32_t base, const TZqWaveTable& table);
  void OutputRunText(UINT options, const RECT& rect, int32_t x, int32_t y, const int* dx,
                     const char16_t* text, int32_t count);
  void RunOutRTL(TParagraph* Par, int32_t FirstPos, const RECT& rect, int32_t outY);
  void RunOutLTR(TParagraph* Par, int32_t FirstPos, int32_t ExtendPos, RECT rect, int32_t outY);
  bool RunOverlapsSelection(int32_t FirstPos) const;
};

// Steps whose drawing belongs to neighbouring painters: frames and
// positioned objects, borders, band labels and structure tags, numbers and
// tab fills, inline objects and registered rectangles, show-codes and
// labels, dynamic objects. They are called where the page needs them and
// draw nothing until their painters are present.
namespace ZqPaintSteps {
enum TZqLayer : uint8_t { zqLayerBehind, zqLayerInFront, zqLayerAll };
void PaintLayerObjects(TZqPagePainter& p, TZqLayer layer);
void PaintLayerFrames(TZqPagePainter& p, TZqLayer layer);
void ExcludePositionedObjects(TZqPagePainter& p);
void DrawParagraphBorders(TZqPagePainter& p, TParagraph* par);
void DrawRowBorders(TZqPagePainter& p);
void PaintBandLabel(TZqPagePainter& p, TParagraph* par);
void WriteTableTags(TZqPagePainter& p, TParagraph* par);
void PrepareDynamicObjects(TZqPagePainter& p, int32_t LineIndex);
void PrintDynamicObjects(TZqPagePainter& p);
void PaintNumber(TZqPagePainter& p, TParagraph* par);
void PaintTabFill(TZqPagePainter& p, TParagraph* par, int32_t pos);
void PaintInlineObject(TZqPagePainter& p, TParagraph* par, int32_t pos);
void RegisterPopupRects(TZqPagePainter& p, TParagraph* par);
void RegisterContinuedHyperlink(TZqPagePainter& p, TParagraph* par);
void PaintSectionMarker(TZqPagePainter& p, TParagraph* par);
void PaintColumnBreakMarker(TZqPagePainter& p, TParagraph* par);
void PaintXMLTagLabel(TZqPagePainter& p, TParagraph* par);
void PaintTableCaption(TZqPagePainter& p, TParagraph* par);
void PaintShowCodes(TZqPagePainter& p, TParagraph* par);
void PaintRowIndicator(TZqPagePainter& p, TParagraph* par);
void PaintDebugRects(TZqPagePainter& p, TParagraph* par);
void PaintParLabels(TZqPagePainter& p, TParagraph* par);
// The frame painter's own routines: frames of one layer (true: behind the
// text), placed objects of one layer of a page shifted by its frame's
// offsets, the objects of every frame of a page, and the clip exclusion.
void PaintTextFrames(TZqPagePainter& p, TZqVirtPage* page, bool layer,
                     TZqVirtPageRTFDataFrame* parent);
void PaintPageObjects(TZqPagePainter& p, int32_t dx, int32_t dy, TZqVirtPage* page, bool layer);
void PaintFrameObjects(TZqPagePainter& p, TZqVirtPage* page);
void ExcludePositionedObjects(TZqPagePainter& p, int32_t dx, int32_t dy, TZqVirtPage* page);
}  // namespace ZqPaintSteps
