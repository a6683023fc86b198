// The rulers: the horizontal ruler above an editor (page margins, the
// indents and tab stops of the current paragraph, the table's borders and
// the column boundaries of the current row) and the vertical ruler beside
// it (top and bottom margins). Both paint through our canvas into an
// off-screen bitmap, ask the document's editors before they change the text
// (TZqCustomRuler::Changing) and tell them afterwards (Changed). Mouse
// timing reads GetTickCount, whose clock tests can replace.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/qt/controls.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqTextStyle.h"

class TZqCustomRtfEdit;
class TZqAbstractCharParAttrInterface;

// The margin under the mouse or being dragged.
enum TZqRulerMargin : uint8_t {
  zqrulMarginNone,
  zqrulMarginLeft,
  zqrulMarginRight,
  zqrulMarginTop,
  zqrulMarginBottom,
};

// Types 0 to 3 are indents, 4 to 8 tab stops, 9 and 10 table markers. The
// ordinal is the column of the marker pictures.
enum TZqRulerItemType : uint8_t {
  zqrulLeftIndent,
  zqrulLeftIndentSimple,
  zqrulFirstIndent,
  zqrulRightIndent,
  zqrulTabCenter,
  zqrulTabRight,
  zqrulTabDecimal,
  zqrulTabLeft,
  zqrulTabBar,
  zqrulTableColumn,
  zqrulTableBorder,
};

enum TZqRulerItemModeFlag : uint8_t { zqrulDisabled, zqrulTempHidden, zqrulNotMouseActive };
using TZqRulerItemMode = TSet<TZqRulerItemModeFlag, zqrulNotMouseActive>;

enum TZqRulerOption : uint8_t {
  wrShowTabSelector,
  wrShowTabStops,
  wrShowIndents,
  zqUseIntervalls,
  zqNoVertRulerAttached,
  zqRulerReadOnly,
  zqPageMarginsReadOnly,
  zqIgnoreZqRichTextReadonly,
};
using TZqRulerOptions = TSet<TZqRulerOption, zqIgnoreZqRichTextReadonly>;

enum TZqRulerDesign : uint8_t {
  zqRulerSimple,
  zqRulerNorm,
  zqRulerBlue,
  zqRulerOrange,
  zqRulerYellow,
};

enum TZqRulerSymbols : uint8_t { zqsymStandard, zqsymShaded };

// One marker of the horizontal ruler. Values and limits are twips from the
// text origin (the left margin, or the table's left edge inside a table).
struct TZqRulerItem {
  TZqRulerItemType FTyp = zqrulLeftIndent;
  int32_t FValue = 0;
  TZqRulerItemMode FMode;
  // Tab stop: its stored position; table border: 0 left, 1 right; column
  // boundary: its 1-based number.
  int32_t FId = 0;
  int32_t FMin = 0;
  int32_t FMax = 0;
  // Where it was painted last (ruler pixels): the hit-test area.
  RECT r{0, 0, 0, 0};
};

// The dotted line that a drag draws across the attached control: a thin
// overlay widget over it, hidden to erase.
class TZqRulerGuideLine {
public:
  TZqRulerGuideLine();
  ~TZqRulerGuideLine();
  // A vertical line at client x of control, from 2 pixels below its top to
  // 2 above its bottom.
  void ShowVertical(TWinControl* control, int x);
  // A horizontal line at client y of control, from column 2 to width - 2.
  void ShowHorizontal(TWinControl* control, int y);
  void Hide();
  bool Shown() const;
  // The line's rectangle in the control's client coordinates.
  RECT Rect() const;
  QWidget* Widget() const;

private:
  void Place(TWinControl* control, const RECT& r);
  // Owned by the control's widget, which may delete it first.
  QPointer<QWidget> FLine;
  TWinControl* FControl = nullptr;
};

// What both rulers share beyond the editor's base: the guide line and the
// twips-pixel arithmetic.
class TZqRulerCommon : public TZqCustomRuler {
public:
  explicit TZqRulerCommon(TComponent* AOwner);
  ~TZqRulerCommon() override;
  const TZqRulerGuideLine& GuideLine() const { return *FGuide; }
  // The off-screen picture of the last paint.
  const TBitmap& Buffer() const { return *FBuffer; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The buffer grown to the client size (never shrunk), and its canvas.
  TCanvas& PrepareBuffer();
  void CopyBuffer();
  // Scale ticks and numbers along a row (horizontal) or a column.
  void PaintScale(TCanvas& c, bool horizontal, int32_t line, int32_t start, int32_t length,
                  double baseStep, bool useZoomOnlyForStep);
  std::unique_ptr<TBitmap> FBuffer;
  std::unique_ptr<TZqRulerGuideLine> FGuide;
};

// The horizontal ruler.
class TZqRuler : public TZqRulerCommon {
public:
  explicit TZqRuler(TComponent* AOwner);
  ~TZqRuler() override;

  TZqRulerDesign Design() const { return FDesign; }
  void SetDesign(TZqRulerDesign Value);
  TTabKind TabKind() const { return FTabKind; }
  void SetTabKind(TTabKind Value);
  TZqRulerOptions Options() const { return FOptions; }
  void SetOptions(const TZqRulerOptions& Value);
  TZqRulerSymbols SymbolSelection() const { return FSymbolSelection; }
  void SetSymbolSelection(TZqRulerSymbols Value);
  int32_t MouseX() const { return FMouseX; }
  int32_t MouseY() const { return FMouseY; }
  int32_t VertRulerWidth() const { return FVertRulerWidth; }
  void SetVertRulerWidth(int32_t Value) { FVertRulerWidth = Value; }

  void UpdateFrom(TZqRTFDataCollection* RTFData, TZqCustomRtfEdit* Editor,
                  TObject* TextStyle) override;
  bool Changing(TZqRulerElement Element) override;
  // Index of the marker at a pixel position, -1 for none.
  int32_t ItemAtXY(int32_t X, int32_t Y, bool IgnoreIndents) const;

  // What was read and painted (tests and dialogs).
  int32_t ItemCount() const { return FItemCount; }
  const TZqRulerItem& Items(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }
  int32_t LeftMargin() const { return FLeftMargin; }
  int32_t RightMargin() const { return FRightMargin; }
  int32_t PageWidth() const { return FPageWidth; }
  bool IsTable() const { return FIsTable; }
  int32_t CellLeft() const { return FCellLeft; }
  int32_t CellRight() const { return FCellRight; }
  int32_t CurrentItem() const { return FCurrentItem; }
  TZqRulerMargin CurrentMargin() const { return FCurrentMargin; }
  RECT TabSelectorRect() const { return FTabSelectorR; }
  int32_t LeftMarginX() const { return FLeftMarginX; }
  int32_t RightMarginX() const { return FRightMarginX; }
  // The pixel of a position in twips from the text origin.
  int32_t TwipsToX(int32_t v) const;
  // Twips from the ruler's zero point at pixel x.
  int32_t XToTwips(int32_t x) const;

protected:
  void Loaded() override;
  void Paint() override;
  void Click() override;
  void DblClick() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WndProc(TMessage& message) override;

private:
  int32_t StartOffset() const;
  int32_t EndOffset() const;
  int32_t TextWidth() const { return FPageWidth - FLeftMargin - FRightMargin; }
  TZqRulerItem& AddItem(TZqRulerItemType typ, int32_t value, int32_t id, int32_t mn, int32_t mx);
  // The value of the first marker of a type (with the defaults of a missing
  // one).
  int32_t ValueOf(TZqRulerItemType typ) const;
  TZqRulerItem* FirstOf(TZqRulerItemType typ);
  void DrawItem(TCanvas& c, TZqRulerItem& item);
  void DrawTabSelector(TCanvas& c);
  void ReleaseHover();
  void MoveGuide(int32_t twipsFromOrigin);
  TZqAbstractCharParAttrInterface* Attr() const;
  TZqCustomRtfEdit* Editor() const;

  TZqRulerDesign FDesign = zqRulerNorm;
  TTabKind FTabKind = tkLeft;
  TZqRulerOptions FOptions{wrShowTabSelector, wrShowTabStops, wrShowIndents, zqUseIntervalls,
                           zqNoVertRulerAttached};
  uint32_t LockForMove = 0;
  uint32_t LockForDown = 0;
  std::vector<TZqRulerItem> FItems;
  int32_t FItemCount = 0;
  int32_t FLeftMargin = 1134;
  int32_t FRightMargin = 1134;
  int32_t FPageWidth = 11906;
  bool FIsTable = false;
  int32_t FCellLeft = 0;
  int32_t FCellRight = 0;
  int32_t FLeftMarginX = 0;
  int32_t FRightMarginX = 0;
  RECT FTabSelectorR{0, 0, 0, 0};
  int32_t FCurrentItem = -1;
  TZqRulerMargin FCurrentMargin = zqrulMarginNone;
  bool FMouseDown = false;
  bool FShiftMode = false;
  int32_t FMouseX = 0;
  int32_t FMouseY = 0;
  TZqRulerSymbols FSymbolSelection = zqsymStandard;
  int32_t FVertRulerWidth = 26;
  TCursor FSavedCursor = crDefault;
  bool FHasSavedCursor = false;
};

// The vertical ruler.
class TZqVertRuler : public TZqRulerCommon {
public:
  explicit TZqVertRuler(TComponent* AOwner);
  ~TZqVertRuler() override;

  bool IgnoreZqRichTextReadonly() const { return FIgnoreZqRichTextReadonly; }
  void SetIgnoreZqRichTextReadonly(bool Value) { FIgnoreZqRichTextReadonly = Value; }

  void UpdateFrom(TZqRTFDataCollection* RTFData, TZqCustomRtfEdit* Editor,
                  TObject* TextStyle) override;

  int32_t TopMargin() const { return FTopMargin; }
  int32_t BottomMargin() const { return FBottomMargin; }
  int32_t PageHeight() const { return FPageHeight; }
  int32_t TopMarginY() const { return FTopMarginY; }
  int32_t BottomMarginY() const { return FBottomMarginY; }
  TZqRulerMargin CurrentMargin() const { return FCurrentMargin; }
  int32_t TwipsToY(int32_t v) const;
  int32_t YToTwips(int32_t y) const;

protected:
  void Loaded() override;
  void Paint() override;
  void DblClick() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WndProc(TMessage& message) override;

private:
  void ReleaseHover();
  int32_t StartOffset() const;

  int32_t FTopMargin = 1134;
  int32_t FBottomMargin = 1134;
  int32_t FPageHeight = 16838;
  int32_t FTopMarginY = 0;
  int32_t FBottomMarginY = 0;
  bool FMouseDown = false;
  TZqRulerMargin FCurrentMargin = zqrulMarginNone;
  uint32_t LockForDown = 0;
  bool FIgnoreZqRichTextReadonly = false;
  TCursor FSavedCursor = crDefault;
  bool FHasSavedCursor = false;
};

// The marker pictures: 121 x 90 pixels, 11 columns (the item type) by six
// rows (simple, greyed, then the four coloured designs) of 11 x 15 cells;
// shaded selects the gradient set. The mask is 121 x 30: row 0 masks the
// coloured designs, row 1 the simple one (black drawn, white transparent).
const TBitmap& ZqRulerImages(bool shaded);
const TBitmap& ZqRulerMask();
