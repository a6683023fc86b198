/*
 * Sets up the painting engine's defaults and ties it to the dynamic objects for its lifetime,
 * answers small queries about colours, fonts and page selection, and keeps a device context's
 * state around painting. Settings that belong to the document, such as right-to-left writing and
 * the structure-tag run, are not stored here but read from and written to the document's data, so
 * the engine holds no copy that could differ. Saving and restoring a device context work as a pair
 * over one state record, which must be filled before it is restored.
 */
#include "source/paint/ZqRTFEnginePaint.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTEPlatformDraw.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/paint/ZqDynamicObject.h"

TZqRTFEnginePaint::TZqRTFEnginePaint(TComponent* aOwner) : TZqRTFEngineEdit(aOwner) {
  // Speed-reformat tuning, the located position and the grid lines keep
  // the defaults of their declarations. The host is never an old system
  // that lacks the device-context calls, so the system's own saving
  // serves.
  FWin98 = false;
  _USEZQSAVEDC = false;
  FRTFEngineParams.Resizing = 100;
  FSelectedPage = -1;
  FEditOptions = TZqEditOptions{zqTableResizing,
                                zqTableColumnResizing,
                                zqClearAttrOnStyleChange,
                                zqObjectMoving,
                                zqObjectResizingWidth,
                                zqObjectResizingHeight,
                                zqObjectResizingKeepRatio,
                                zqObjectSelecting,
                                zqObjectDeletion,
                                zqSpreadsheetCursorMovement,
                                zqActivateUndo,
                                zqActivateUndoHotkey,
                                zqMoveCPOnPageUpDown};
  dbuffer = std::make_unique<TBitmap>();
  FDeskColor = clBtnShadow;
  ColorGridLines = clBtnFace;
  FPaperColor = clWhite;
  FStandardTextColor = 0;
  FHighLightTextColor = 0;
  FHighLightColor = 0xF2BFB7;
  FHighLightCellShading = 60;
  ScreenPixelsPerInch = ZqScreenResolution;
  FDeskColorTo = ZqNoDeskGradient;
  FDeskGradientHorizontal = false;
  if (ZqHighResolutionMode) {
    FCurrentXPixelsPerInch = 8 * ZqScreenResolution;
    FCurrentYPixelsPerInch = 8 * ZqScreenResolution;
  } else {
    FCurrentXPixelsPerInch = 600;
    FCurrentYPixelsPerInch = 600;
  }
  _OverrideCharset = -1;
  // A virtual call inside a constructor reaches this class's own version, not an override of a
  // derived class.
  UpdateCodePage();
  ZqDynamicObjectEngineCreated(this);
}

TZqRTFEnginePaint::~TZqRTFEnginePaint() {
  // Runs while the buffer and the fields still exist; the constructor makes the matching call
  // last, once they are set.
  ZqDynamicObjectEngineDestroyed(this);
  dbuffer.reset();
}

bool TZqRTFEnginePaint::IsPageSelected(int32_t PaintPageNr) {
  bool selected = false;
  // The handler receives false as its starting value, so a page counts as selected only when a
  // handler says so.
  if (OnGetPageIsSelected) OnGetPageIsSelected(this, PaintPageNr, selected);
  return selected;
}

TCanvas* TZqRTFEnginePaint::GetRefCanvas() {
  TZqRTFDataCollectionBase* data = RTFData();
  TZqRTFProps* props = data->RTFProps() != nullptr ? data->RTFProps() : data->MakeRTFProps();
  return props->RefCanvas();
}

UnicodeString TZqRTFEnginePaint::MapFontName(const UnicodeString& FontName) {
  // CompareText ignores case, so "ms sans serif" is mapped as well; other names pass through
  // unchanged.
  if (CompareText(FontName, u"MS Sans Serif") == 0) return u"Arial";
  return FontName;
}

TColor TZqRTFEnginePaint::DeskColor() const {
  if (FViewOptionsEx.Contains(zqPaintPageShade)) {
    // Called without a canvas and with an empty rectangle, just for the colour it returns;
    // FDeskColor keeps its value for when the option is off.
    return PaintPageShadow(nullptr, RECT{}, false, nullptr, false);
  }
  return FDeskColor;
}

TColor TZqRTFEnginePaint::DeskColorTo() const {
  return FViewOptionsEx.Contains(zqPaintPageShade) ? ZqNoDeskGradient : FDeskColorTo;
}

bool TZqRTFEnginePaint::_RTLSupport() {
  return HasData() && (RTFData()->FormatOptions() & zqWriteRightToLeft) != 0;
}

void TZqRTFEnginePaint::Set_RTLSupport(bool value) {
  TZqRTFDataCollectionBase* data = RTFData();
  const uint32_t options = data->FormatOptions();
  // Changes this one flag and leaves the other format options as they were.
  data->SetFormatOptions(value ? (options | zqWriteRightToLeft) : (options & ~zqWriteRightToLeft));
}

int32_t TZqRTFEnginePaint::_VESKParRun() {
  if (!HasData()) return 0;
  const uint32_t run = RTFData()->ZqPDFRun;
  // The document's counter is unsigned: 0x80000000 would turn negative in the cast, so values
  // above INT32_MAX answer 0.
  return run > static_cast<uint32_t>(INT32_MAX) ? 0 : static_cast<int32_t>(run);
}

// A run of 0 or less switches the structure records off; the document
// keeps 0 for it.
void TZqRTFEnginePaint::Set_VESKParRun(int32_t value) {
  RTFData()->ZqPDFRun = value > 0 ? static_cast<uint32_t>(value) : 0;
}

TColor TZqRTFEnginePaint::ObjectFrameColor(TZqTextObj* obj, TColor DefaultColor,
                                           const TZqPaintModes& PaintModes) {
  (void)obj;
  (void)PaintModes;
  return DefaultColor;
}

void TZqRTFEnginePaint::SaveDCState(HDC DC, TZqDCState& State) {
  State.ClipKind = GetClipBox(DC, &State.ClipBox);
  State.MapMode = GetMapMode(DC);
  State.TextAlign = GetTextAlign(DC);
  GetWindowOrgEx(DC, &State.WindowOrg);
  GetViewportOrgEx(DC, &State.ViewportOrg);
  GetViewportExtEx(DC, &State.ViewportExt);
  GetWindowExtEx(DC, &State.WindowExt);
  WriteMetaDataCommand(DC, ZqMetaSaveDCState, State.ClipBox, 0, nullptr);
}

void TZqRTFEnginePaint::RestoreDCState(HDC DC, const TZqDCState& State) {
  // The mapping mode goes first because setting a fixed mode such as MM_TEXT resets the extents.
  SetMapMode(DC, State.MapMode);
  SetTextAlign(DC, State.TextAlign);
  SetWindowOrgEx(DC, State.WindowOrg.x, State.WindowOrg.y, nullptr);
  SetViewportOrgEx(DC, State.ViewportOrg.x, State.ViewportOrg.y, nullptr);
  SetViewportExtEx(DC, State.ViewportExt.cx, State.ViewportExt.cy, nullptr);
  SetWindowExtEx(DC, State.WindowExt.cx, State.WindowExt.cy, nullptr);
  // IntersectClipRect can only shrink a region, so the present clip is dropped first. The mapping
  // is already back by now, as the saved box is in logical units.
  SelectClipRgn(DC, nullptr);
  // After ERROR the saved box means nothing, and the context stays without a clip region.
  if (State.ClipKind != ERROR) {
    RECT now{};
    GetClipBox(DC, &now);
    const RECT& was = State.ClipBox;
    if (now.left != was.left || now.top != was.top || now.right != was.right ||
        now.bottom != was.bottom) {
      // With a saved box of 0, 0, 200, 100 and a present one of 0, 0, 800, 600, the clip becomes
      // the saved box; equal boxes need no region.
      IntersectClipRect(DC, was.left, was.top, was.right, was.bottom);
    }
  }
  WriteMetaDataCommand(DC, ZqMetaRestoreDCState, State.ClipBox, 0, nullptr);
}
