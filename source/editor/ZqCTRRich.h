// The high-level editor's unit: the editor that applications place on
// forms, with its links to a toolbar, rulers, a gutter, action lists and a
// dialog collection, and the bases through which those tools talk to it.
//
// It also holds the attribute facade of the current selection: one set of
// properties through which toolbars, dialogs and programs read and change
// the formatting at the cursor. With a selection it reads the common value
// of the selected text and changes all of it; without one it reads what
// the next typed text and the cursor paragraph use and changes the writing
// attributes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/graphics_objects.h"
#include "platform/qt/actions.h"
#include "platform/qt/controls.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterface.h"
#include "source/model/ZqCustomAttrDlgAbstract.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqTextStyle.h"

class TParagraph;
class TZqCustomRtfEdit;
class TZqRTFDataCursor;
class TZqRTFNumberingStyle;
class TZqSelectedTextAttrInterface;

// Vertical alignment of a cell's text (attribute VertAlignment).
enum TParVertAlign : uint8_t { paralVertTop, paralVertCenter, paralVertBottom };

// The lines of a border as the facade names them.
enum TZqBrdLine : uint8_t {
  brdLeft,
  brdTop,
  brdRight,
  brdBottom,
  brdInsideV,
  brdInsideH,
  brdDiagLB,
  brdDiagRB,
  brdBar
};

// The lines SetBorders switches on, with BlEnabled for "borders on".
using TBorderType = TOneBorderTypes;

class TZqSetModeControl : public TPersistent {
public:
  // The editor owns the facade; its cursor is taken on first use.
  explicit TZqSetModeControl(TZqCustomRtfEdit* RichText);
  TZqSetModeControl(const TZqSetModeControl&) = delete;
  TZqSetModeControl& operator=(const TZqSetModeControl&) = delete;

  TZqCustomRtfEdit* RichText() const { return FRichText; }
  TPersistent* GetOwner() const override;
  // The cursor of the editor's engine (nil without a document). The owner
  // gives it anew when it binds a document, nil when the document goes.
  TZqRTFDataCursor* Cursor();
  void SetCursor(TZqRTFDataCursor* Value) { FCursor = Value; }

  // The selection's interface when text is selected, else the writing
  // attributes (nil without a document).
  TZqSelectedTextAttrInterface* Chosen();
  bool Selected();

  // ------------------------------------------------------ generic access
  bool AGet(uint8_t code, int32_t& Value);
  int32_t AGetDefault(uint8_t code, int32_t Default);
  void ASet(uint8_t code, int32_t Value);
  void ADel(uint8_t code);
  void BeginUpdate();
  bool EndUpdate();
  void Assign(const TPersistent* Source) override;

  // ------------------------------------------------- paragraph properties
  int32_t IndentLeft() { return AGetDefault(ZqAT_IndentLeft, 0); }
  void SetIndentLeft(int32_t v) { ASet(ZqAT_IndentLeft, v); }
  int32_t IndentRight() { return AGetDefault(ZqAT_IndentRight, 0); }
  void SetIndentRight(int32_t v) { ASet(ZqAT_IndentRight, v); }
  int32_t IndentFirst() { return AGetDefault(ZqAT_IndentFirst, 0); }
  void SetIndentFirst(int32_t v) { ASet(ZqAT_IndentFirst, v); }
  int32_t SpaceBefore() { return AGetDefault(ZqAT_SpaceBefore, 0); }
  void SetSpaceBefore(int32_t v) { ASet(ZqAT_SpaceBefore, v); }
  int32_t SpaceAfter() { return AGetDefault(ZqAT_SpaceAfter, 0); }
  void SetSpaceAfter(int32_t v) { ASet(ZqAT_SpaceAfter, v); }
  // Percent; the two ways of line spacing exclude each other.
  int32_t LineHeight() { return AGetDefault(ZqAT_LineHeight, 0); }
  void SetLineHeight(int32_t v);
  int32_t SpaceBetween() { return AGetDefault(ZqAT_SpaceBetween, 0); }
  void SetSpaceBetween(int32_t v);
  TParAlign Alignment() { return static_cast<TParAlign>(AGetDefault(ZqAT_Alignment, 0)); }
  void SetAlignment(TParAlign v) { ASet(ZqAT_Alignment, v); }
  TParVertAlign VertAlignment() {
    return static_cast<TParVertAlign>(AGetDefault(ZqAT_VertAlignment, 0));
  }
  void SetVertAlignment(TParVertAlign v) { ASet(ZqAT_VertAlignment, v); }
  int32_t ParId() { return AGetDefault(ZqAT_ParID, 0); }
  void SetParId(int32_t v) { ASet(ZqAT_ParID, v); }
  bool ParProtect() { return AGetDefault(ZqAT_ParProtected, 0) != 0; }
  void SetParProtect(bool v) { ASet(ZqAT_ParProtected, v ? 1 : 0); }
  bool ParKeep() { return AGetDefault(ZqAT_ParKeep, 0) != 0; }
  void SetParKeep(bool v) { ASet(ZqAT_ParKeep, v ? 1 : 0); }
  bool ParKeepNext() { return AGetDefault(ZqAT_ParKeepN, 0) != 0; }
  void SetParKeepNext(bool v) { ASet(ZqAT_ParKeepN, v ? 1 : 0); }
  bool OutlineBreak() { return AGetDefault(ZqAT_ParOutlineBreak, 0) != 0; }
  void SetOutlineBreak(bool v) { ASet(ZqAT_ParOutlineBreak, v ? 1 : 0); }
  // Percent; 0 and 100 (and beyond) take the shading away.
  int32_t ParShading() { return AGetDefault(ZqAT_ShadingValue, 0); }
  void SetParShading(int32_t v);
  // Palette index; 0 or less takes the colour away.
  int32_t ParColor();
  void SetParColor(int32_t v);
  UnicodeString CellName() { return StringProp(ZqAT_PAR_NAME); }
  void SetCellName(const UnicodeString& v) { SetStringProp(ZqAT_PAR_NAME, v); }
  UnicodeString CellCommand() { return StringProp(ZqAT_PAR_COMMAND); }
  void SetCellCommand(const UnicodeString& v) { SetStringProp(ZqAT_PAR_COMMAND, v); }
  int32_t CellFormat() { return AGetDefault(ZqAT_PAR_FORMAT, 0); }
  void SetCellFormat(int32_t v) { ASet(ZqAT_PAR_FORMAT, v); }
  // The paragraph style by name.
  UnicodeString StyleName();
  void SetStyleName(const UnicodeString& v);

  // ------------------------------------------------ paragraph operations
  void HidePar(bool Status);
  void SetNoWordWrapInPar(bool Status);
  // One undo step; then the whole text is laid out again.
  void ClearAttr(bool ParAttr, bool CharAttr);
  // Every paragraph of the cursor's text (of that style only when StyleNr
  // is 0 or more) loses its own attributes.
  void ClearAttributes(int32_t StyleNr);
  TParagraph* CurrentTable();
  UnicodeString TableName();
  void SetTableName(const UnicodeString& v);
  // -1000 leaves a side alone.
  void SetTableLeftRight(int32_t tbLeft, int32_t tbRight);
  bool GetTableLeftRight(int32_t& tbLeft, int32_t& tbRight);

  // ------------------------------------------------------------ tab stops
  int32_t TabCount();
  int32_t GetTabPosition(int32_t i);
  TTabKind GetTabKind(int32_t i);
  TTabFill GetTabFill(int32_t i);
  // The fill colour is always the current text colour.
  void AddTab(int32_t pos, TTabKind Kind, TTabFill Fill, int32_t ColorNr = 0);
  void DeleteTab(int32_t pos);
  void ClearAllTabs();

  // ------------------------------------------------------------ numbering
  int32_t NumberStyle() { return AGetDefault(ZqAT_NumberStyle, 0); }
  void SetNumberStyle(int32_t v);
  int32_t OutlineLevel() { return AGetDefault(ZqAT_NumberLevel, 0); }
  void SetOutlineLevel(int32_t v);
  int32_t NumberStart();
  void SetNumberStart(int32_t v);
  TZqRTFNumberingStyle* ExNumberStyle();
  void SetExNumberStyle(TZqRTFNumberingStyle* N);
  TZqNumberStyle OutlineStyle();
  void SetOutlineStyle(TZqNumberStyle v);
  TZqRTFNumberingStyle* GetOutlineStyles(int32_t index);
  TZqRTFNumberingStyle* GetNumberStyle(int32_t nr);
  int32_t AddNumberStyle(TZqNumberStyle Style, const UnicodeString& TextB,
                         const UnicodeString& TextA, const UnicodeString& BulletFont,
                         int32_t Indent);
  int32_t SetNumberStyle(const UnicodeString& TextB, const UnicodeString& TextA,
                         const UnicodeString& BulletFont, TZqNumberStyle Style, int32_t indent);
  bool OutlineMode() { return AGetDefault(ZqAT_ParIsOutline, 0) != 0; }
  void SetOutlineMode(bool v);
  void IncOutlineLevel();
  void DecOutlineLevel();
  void AutoIndentFirst(int32_t defaultvalue);
  void IncIndent();
  void DecIndent();

  // ------------------------------------------------ character properties
  TOneWrtStyles Style();
  void SetStyle(const TOneWrtStyles& v);
  int32_t Color();
  void SetColor(int32_t v);
  int32_t BKColor();
  // 0 means no background.
  void SetBKColor(int32_t v);
  int32_t UnderlineMode();
  void SetUnderlineMode(int32_t v);
  int32_t FontNr();
  void SetFontNr(int32_t v);
  UnicodeString FontName();
  void SetFontName(const UnicodeString& v);
  // Points; 0 for a selection of mixed sizes.
  float Size();
  void SetSize(float v);
  int32_t CharSet();
  void SetCharSet(int32_t v);
  // The colours of codes 8 and 9 as Color and BKColor read them, other
  // codes from the chosen interface; -1 when nothing is found.
  int32_t GetColorEx(uint8_t code);
  void AddStyle(const TOneWrtStyles& x);
  void DeleteStyle(const TOneWrtStyles& x);
  void TextStyle(const TOneWrtStyles& x, bool AddStyle);
  void ToggleStyle(TOneWrtStyle afs);
  void SetFontStyle(const TFontStyles& x);
  void SetFontCharset(const UnicodeString& fontname, int32_t charset);
  void IncSize(float n);
  void DecSize(float n);
  TColor NrToColor(int32_t x);
  // 0 for no colour; raises "All colors in palette in use" when the colour
  // should be added and no palette number is left for it.
  int32_t ColorToNr(TColor x, bool add);

  // -------------------------------------------------------------- borders
  bool GetLineVisible(TZqBrdLine line);
  void SetLineVisible(TZqBrdLine line, bool x);
  int32_t GetLineColor(TZqBrdLine line);
  void SetLineColor(TZqBrdLine line, int32_t x);
  int32_t GetLineWidth(TZqBrdLine line);
  void SetLineWidth(TZqBrdLine line, int32_t x);
  void SetBorders(const TBorderType& LineSelection, int32_t ZQBRD_mode, int32_t ThicknessTW,
                  int32_t LeftColor, int32_t RightColor, int32_t TopColor, int32_t BottomColor,
                  int32_t AllPadding, bool DeleteDefaultSettings);
  // False where no line came or went (nothing was written).
  bool SetCellBorders(TThreeState left, TThreeState top, TThreeState right, TThreeState bottom,
                      TThreeState inner);

  // The largest palette number a colour attribute can hold.
  static constexpr int32_t kMaxColorNr = 65534;

private:
  // The cursor paragraph (nil without one).
  TParagraph* CursorPar();
  // Writing without a selection needs a body.
  bool CanWrite();
  UnicodeString StringProp(int32_t code);
  void SetStringProp(int32_t code, const UnicodeString& v);
  // Color and BKColor: the index of a character colour code, or false.
  bool CharColorNr(int32_t code, int32_t& nr, bool negativeIsMissing);
  bool SetCellBordersOfCells(TThreeState left, TThreeState top, TThreeState right,
                             TThreeState bottom, TThreeState inner);
  bool SetCellBordersOfParagraphs(TThreeState left, TThreeState top, TThreeState right,
                                  TThreeState bottom);

  TZqCustomRtfEdit* FRichText;
  TZqRTFDataCursor* FCursor = nullptr;
};

// ===================================================================
// The high-level editor and its tools
// ===================================================================

class TZqCustomRichText;
class TZqRTFProps;
class TZqTextObj;

// ------------------------------------------------------- tool control base

// Told when a tool control is given another editor (nil: none).
using TNotifyRTFEditChangedEvent =
    std::function<void(TObject* Sender, TZqCustomRichText* NewRTFEdit)>;
// Paints a button of a tool control in place of the control; Abort set
// ends the button's own painting.
using TZqPaintSpeedButtonEvent = std::function<void(TObject* Sender, TObject* Button,
                                                    TCanvas* Canvas, int32_t ImageNr, bool& Abort)>;
// How the buttons of a tool control paint their background.
enum TZqSpeedButtonBackgroundMode : uint8_t {
  zqBKStandard,
  zqImagebackground,
  zqBKMClear,
  zqBKSolidColor
};
// An icon of an icon strip.
using TZqImageIndex = int32_t;

// The base of toolbar-like controls that serve a high-level editor. The
// editor knows only the operations declared here; descendants draw the
// buttons and lists and send the user's choices back to the editor
// (OnToolBarIconSelection, OnToolBarSelection). The editor always passes
// index 0 to the icon operations.
class TZqCustomToolCtrl : public TCustomControl {
public:
  explicit TZqCustomToolCtrl(TComponent* AOwner);
  ~TZqCustomToolCtrl() override;

  // The editor the control serves; written through the virtual writer.
  TZqCustomRichText* RtfEdit() const { return FRtfEdit; }
  // The base fires RTFEditChanged(Self, Value); descendants store Value
  // (StoreRtfEdit) and refresh themselves.
  virtual void SetRtfEdit(TZqCustomRichText* Value);
  // Descendants refresh their drop-down lists after the editor pushed its
  // values (empty here).
  virtual void RefreshLists();
  // Shows a zoom value in percent (empty here).
  virtual void UpdateZoomDisplay(int32_t val);
  // Shows the command (group, num) pressed.
  virtual bool SelectIcon(int32_t index, int32_t group, int32_t num) = 0;
  virtual void UpdateEnabledState(bool State);
  virtual void SetPreviewButtons();
  // Shows the command released.
  virtual bool DeselectIcon(int32_t index, int32_t group, int32_t num) = 0;
  // Enables or disables the command; a negative num means every command
  // of the group but -num, 0 any number.
  virtual bool EnableIcon(int32_t index, int32_t group, bool enabled, int32_t num) = 0;
  // Shows one current value: font name, size, colours, style names,
  // paragraph colour or alignment.
  virtual void UpdateSelection(TZqSelNr Typ, const UnicodeString& str, int32_t num) = 0;
  // Sends a message to all embedded controls; the second parameter may
  // carry an editor, so it is as wide as a pointer.
  virtual void PerformAll(uint32_t m, WPARAM w, LPARAM l) = 0;

  TZqCustomToolCtrl* NextToolBar() const { return FNextToolBar; }
  void SetNextToolBar(TZqCustomToolCtrl* Value) { FNextToolBar = Value; }
  bool AutoEnabling() const { return FAutoEnabling; }
  void SetAutoEnabling(bool Value) { FAutoEnabling = Value; }
  bool AutoEnablingControls() const { return FAutoEnablingControls; }
  void SetAutoEnablingControls(bool Value) { FAutoEnablingControls = Value; }
  // The icon strip (a component of the tool controls' layer).
  TComponent* ZqImageList() const { return FZqImageList; }
  void SetZqImageList(TComponent* Value);
  TZqSpeedButtonBackgroundMode ImageBackgroundMode() const { return FImageBackgroundMode; }
  void SetImageBackgroundMode(TZqSpeedButtonBackgroundMode Value);
  TZqImageIndex ImagebackgroundNr() const { return FImagebackgroundNr; }
  void SetImagebackgroundNr(TZqImageIndex Value);
  bool ImageStretch() const { return FImageStretch; }
  void SetImageStretch(bool Value);
  // The document properties of RtfEdit (nil without editor or document).
  TZqRTFProps* RTFProps() const;

  // A colour drop-down is about to open: a combo box sender gets the
  // colour entries of RtfEdit.
  void OnColorDropDown(TObject* Sender);

  TNotifyRTFEditChangedEvent RTFEditChanged;
  TZqPaintSpeedButtonEvent OnPaintSpeedButton;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Keeps Value as the served editor (with a free notification); for the
  // writers of descendants.
  void StoreRtfEdit(TZqCustomRichText* Value);

  // The colours of the 16 numbered colour entries shown without an
  // editor; filled by the descendants.
  std::array<TColor, 16> FDefaultPalette{};
  TZqCustomToolCtrl* FNextToolBar = nullptr;
  TZqCustomRichText* FRtfEdit = nullptr;

private:
  bool FAutoEnabling = false;
  bool FAutoEnablingControls = false;
  TComponent* FZqImageList = nullptr;
  TZqSpeedButtonBackgroundMode FImageBackgroundMode = zqBKStandard;
  TZqImageIndex FImagebackgroundNr = 0;
  bool FImageStretch = false;
};

// Fills a colour combo box: with an editor one item per entry of its
// document's colour table (text: the index in decimal, object: the colour
// value), without one the 16 items 0 to 15.
class TCustomComboBox;
void ZqFillColorCombo(TZqCustomRichText* Editor, TCustomComboBox* Combo);

// ------------------------------------------------------------ action base

// The base of the editor actions: each executes one command code (group
// and number) on the editor it is bound to. The editor binds the actions
// of its lists when it pushes its state or gets the focus; an action never
// binds itself.
class TQuorvexBasicCustomAction : public TCustomAction {
public:
  explicit TQuorvexBasicCustomAction(TComponent* AOwner);
  ~TQuorvexBasicCustomAction() override;

  // Descendants store the editor in Control.
  virtual void AttachControl(TZqCustomRichText* Editor) = 0;
  // Descendants set caption and hint.
  virtual void UpdateCaption() = 0;

  // False without Control or while designed. Clipboard commands (768/1 to
  // 4) are enabled only while Control has the focus, and lend their
  // shortcut to other controls otherwise; the others follow Control's
  // command masks.
  bool Update() override;

  TZqCustomRichText* Control() const { return FControl; }
  void SetControl(TZqCustomRichText* Value);
  int32_t Group() const { return FGroup; }
  void SetGroup(int32_t Value) { FGroup = Value; }
  int32_t Nr() const { return FNr; }
  void SetNr(int32_t Value) { FNr = Value; }
  TShortCut ShortCutSave() const { return FShortCutSave; }
  void SetShortCutSave(TShortCut Value) { FShortCutSave = Value; }

protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TZqCustomRichText* FControl = nullptr;
  int32_t FGroup = 0;
  int32_t FNr = 0;
  TShortCut FShortCutSave = scNone;
};

// ------------------------------------------------ rulers, gutter, dialogs

// Which page margins a ruler shows (left and right, or top and bottom).
enum TZqRulerMarginArea : uint8_t { zqStartMargin, zqEndMargin };
using TZqRulerMargins = TSet<TZqRulerMarginArea, zqEndMargin>;

// Measuring unit of a ruler's scale.
enum TZqRulerUnit : uint8_t { wrCentimeter, wrInch };

// What a ruler change concerns.
enum TZqRulerElement : uint8_t {
  zqrulerLeftIndent,
  zqrulerFirstIndent,
  zqrulerRightIndent,
  zqrulerTab,
  zqrulerMarginLeft,
  zqrulerMarginRight,
  zqrulerMarginTop,
  zqrulerMarginBottom,
};

enum TZqRulerDrawOption : uint8_t {
  wrUseSmallNumbers,
  wrShow3DLines,
  wrShadedBackground,
  zqDrawThemedBackground,
  zqDrawPageShade,
  zqDrawFramelines,
};
using TZqRulerDrawOptions = TSet<TZqRulerDrawOption, zqDrawFramelines>;

class TZqCustomRuler;
using TZqRulerChangingEvent =
    std::function<void(TObject* Sender, TZqRulerElement Element, bool& Proceed)>;
using TZqRulerChangedEvent = std::function<void(TObject* Sender, TZqRulerElement Element)>;
using TZqRulerDrawBackgroundEvent =
    std::function<void(TZqCustomRuler* Sender, TCanvas& toCanvas, const RECT& DrawRec)>;

// The base of the rulers: colours, unit, zoom, the pixel position of the
// zero point, which margins show, and the protocol through which a ruler
// asks the document's editors before it changes the text and tells them
// afterwards. The editor sets zoom, offset and margins and calls
// UpdateFrom; the drawn rulers of the tool controls derive from it.
class TZqCustomRuler : public TCustomControl {
public:
  explicit TZqCustomRuler(TComponent* AOwner);

  // The zoom factor (1 = 100 %); a change repaints.
  double Zoom() const { return FZoom; }
  virtual void SetZoom(double Value);
  // Pixel position of the ruler's zero point; no repaint.
  int32_t Offset() const { return FOffset; }
  virtual void SetOffset(int32_t Value);
  TZqRulerMargins Margins() const { return FMargins; }
  virtual void SetMargins(const TZqRulerMargins& Value);

  // Colours; reading ColorBack with zqDrawPageShade gives the page-shadow
  // colour.
  TColor ColorPaper() const { return FColorPaper; }
  void SetColorPaper(TColor Value) { SetColor(FColorPaper, Value); }
  TColor ColorBack() const;
  void SetColorBack(TColor Value) { SetColor(FColorBack, Value); }
  TColor ColorMargin() const { return FColorMargin; }
  void SetColorMargin(TColor Value) { SetColor(FColorMargin, Value); }
  TColor ColorBorder() const { return FColorBorder; }
  void SetColorBorder(TColor Value) { SetColor(FColorBorder, Value); }
  TColor ColorLines() const { return FColorLines; }
  void SetColorLines(TColor Value) { SetColor(FColorLines, Value); }
  TColor ColorFrame() const { return FColorFrame; }
  void SetColorFrame(TColor Value) { SetColor(FColorFrame, Value); }
  TColor ColorTableMarker() const { return FColorTableMarker; }
  void SetColorTableMarker(TColor Value) { SetColor(FColorTableMarker, Value); }
  TZqRulerDrawOptions DrawOptions() const { return FDrawOptions; }
  void SetDrawOptions(const TZqRulerDrawOptions& Value);
  TZqRulerUnit Units() const { return FUnits; }
  void SetUnits(TZqRulerUnit Value);
  int32_t IntervallStepsInch() const { return FIntervallStepsInch; }
  void SetIntervallStepsInch(int32_t Value) { FIntervallStepsInch = Value; }
  int32_t IntervallStepsCM() const { return FIntervallStepsCM; }
  void SetIntervallStepsCM(int32_t Value) { FIntervallStepsCM = Value; }

  // The attached document and control (normally an editor).
  TZqRTFDataCollection* CurrSource() const { return FCurrSource; }
  TWinControl* CurrControl() const { return FCurrControl; }

  // Attaches a document and a control and re-reads the current paragraph
  // (TextStyle: a paragraph to read instead of the cursor's). The base
  // stores both and registers for the control's removal.
  virtual void UpdateFrom(TZqRTFDataCollection* RTFData, TZqCustomRtfEdit* Editor,
                          TObject* TextStyle);
  // Asks before a change: notification 1040 to the document's engines (an
  // editor that may not be changed refuses), then OnChanging.
  virtual bool Changing(TZqRulerElement Element);
  // Reports an applied change: OnChanged, then the document is marked
  // modified and notification 1041 tells the editors.
  virtual void Changed(TZqRulerElement Element);

  TZqRulerDrawBackgroundEvent OnPaint;
  TZqRulerChangingEvent OnChanging;
  TZqRulerChangedEvent OnChanged;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetColor(TColor& Field, TColor Value);
  // The pixels per inch of the screen.
  static int32_t ScreenPPI();

  TZqRulerMargins FMargins{zqStartMargin, zqEndMargin};
  TColor FColorPaper;
  TColor FColorBack;
  TColor FColorMargin;
  TColor FColorBorder;
  TColor FColorLines;
  TColor FColorFrame;
  TColor FColorTableMarker;
  TZqRulerDrawOptions FDrawOptions;
  TWinControl* FCurrControl = nullptr;
  TZqRTFDataCollection* FCurrSource = nullptr;
  TZqRulerUnit FUnits = wrCentimeter;
  int32_t FIntervallStepsInch = 8;
  int32_t FIntervallStepsCM = 4;
  int32_t FOffset = 0;
  double FZoom = 1.0;
  // True while a mouse release is being applied.
  bool FLocked = false;
};

// A panel beside the editor (line numbers and the like). The editor only
// tells it whom it serves and repaints it; descendants draw it.
class TZqCustomGutter : public TCustomControl {
public:
  explicit TZqCustomGutter(TComponent* AOwner) : TCustomControl(AOwner) {}
  TZqCustomRichText* EditBox = nullptr;
  // Draws the gutter beside the lines EditBox shows.
  virtual void PaintGutter(TCanvas& Canvas) = 0;
  // The gutter was clicked at the window y.
  virtual void GutterClick(int32_t Y) = 0;
};

// The slots of a dialog collection, in the order of the dialog kinds a
// component must implement to fill them (kind = slot + 1).
enum TZqDialogSlot : uint8_t {
  zqdsManageHeaderFooter,
  zqdsInsertSymbol,
  zqdsPageDialog,
  zqdsTabDialog,
  zqdsParagraphDialog,
  zqdsBulletAndOutlineDialog,
  zqdsStylesheetDialog,
  zqdsStyleDialog,
  zqdsBorderDialog,
  zqdsPreviewDialog,
  zqdsReportBandsDialog,
  zqdsSaveAsPDF,
  zqdsSpellCheck,
  zqdsSpellCheckConfigure,
  zqdsThesaurus,
  zqdsSearchReplace,
  zqdsFormulaDialog,
  zqdsTableDialog
};
constexpr int ZqDialogSlotCount = 18;

// The dialog components through which an editor opens the dialogs that
// are not its own. A slot takes nil or a component that implements the
// slot's kind; a removed component leaves every slot it filled.
class TZqDialogCollection : public TComponent {
public:
  explicit TZqDialogCollection(TComponent* AOwner);
  ~TZqDialogCollection() override;

  TZqCustomAttrDlgAbstract* Slot(TZqDialogSlot slot) const { return FSlots[slot]; }
  // Raises "Wrong dialog type:" plus the class name for a component of
  // another kind and leaves the slot as it was.
  void SetSlot(TZqDialogSlot slot, TZqCustomAttrDlgAbstract* Value);

#define ZQ_DIALOG_SLOT(Name)                                            \
  TZqCustomAttrDlgAbstract* Name() const { return FSlots[zqds##Name]; } \
  void Set##Name(TZqCustomAttrDlgAbstract* Value) { SetSlot(zqds##Name, Value); }
  ZQ_DIALOG_SLOT(ManageHeaderFooter)
  ZQ_DIALOG_SLOT(InsertSymbol)
  ZQ_DIALOG_SLOT(PageDialog)
  ZQ_DIALOG_SLOT(TabDialog)
  ZQ_DIALOG_SLOT(ParagraphDialog)
  ZQ_DIALOG_SLOT(BulletAndOutlineDialog)
  ZQ_DIALOG_SLOT(StylesheetDialog)
  ZQ_DIALOG_SLOT(StyleDialog)
  ZQ_DIALOG_SLOT(BorderDialog)
  ZQ_DIALOG_SLOT(PreviewDialog)
  ZQ_DIALOG_SLOT(ReportBandsDialog)
  ZQ_DIALOG_SLOT(SaveAsPDF)
  ZQ_DIALOG_SLOT(SpellCheck)
  ZQ_DIALOG_SLOT(SpellCheckConfigure)
  ZQ_DIALOG_SLOT(Thesaurus)
  ZQ_DIALOG_SLOT(SearchReplace)
  ZQ_DIALOG_SLOT(FormulaDialog)
  ZQ_DIALOG_SLOT(TableDialog)
#undef ZQ_DIALOG_SLOT

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  std::array<TZqCustomAttrDlgAbstract*, ZqDialogSlotCount> FSlots{};
};

// ------------------------------------------------------- high-level editor

// Direction of the case conversion command that runs.
enum TZqConvertMode : uint8_t { zqUppercase, zqLowercase };

// Told after the attribute push; Attribute is the editor's facade.
using TZqNotifyAttrEvent = std::function<void(TObject* Sender, TZqSetModeControl* Attribute)>;

// The editor of the last focus when E is nil (nil when none).
TZqCustomRtfEdit* ZqGetEditBox(TZqCustomRtfEdit* E);
// The editor of the last focus when there is one, else E.
TZqCustomRtfEdit* ZqGetFocusedEditBox(TZqCustomRtfEdit* E);
// E is given or some editor had the focus.
bool ZqHasEditBox(TZqCustomRtfEdit* E);

// Binds the handlers of the process-wide built-in find and replace dialogs
// to Editor (Bind) or, when they are bound to Editor, clears them (not
// Bind). Installed by the code that first makes one of the dialogs; nil
// while neither exists. Editors call it when they gain the focus and when
// they go.
using TZqBindFindDialogsProc = void (*)(TZqCustomRichText* Editor, bool Bind);
extern TZqBindFindDialogsProc ZqBindBuiltinFindDialogs;

// --- fast api types ---
#include <span>

#include "source/model/ZqAttrEmulator.h"

// The paragraph properties the Fast operations apply, in the order they
// are tested. ppoEnabled in a record's Options makes them replace the
// options the operation passes.
enum TParPropsOption : uint8_t {
  ppoEnabled,
  ppoIndentfirst,
  ppoIndentleft,
  ppoIndentright,
  ppoSpacebefore,
  ppoSpaceafter,
  ppoSpacebetween,
  ppoMultSpacing,
  ppoBorderType,
  ppoNewPage,
  ppoColor,
  ppoShading,
  ppoAlign,
  ppoAttr,
  ppoTabsList,
  ppoParProtected,
  ppoParID,
  ppoCellAlign
};
using TParPropsOptions = TSet<TParPropsOption, ppoCellAlign>;

// The options of FastInputText, FastAddText and FastAddTable: without
// ppoNewPage (a page break is cleared) and without ppoMultSpacing
// (Spacebetween counts twips).
inline constexpr TParPropsOptions ZqFastParPropsOptions{
    ppoIndentfirst, ppoIndentleft, ppoIndentright, ppoSpacebefore, ppoSpaceafter, ppoSpacebetween,
    ppoBorderType,  ppoColor,      ppoShading,     ppoAlign,       ppoParID};

// One paragraph or cell for the Fast operations.
struct TParProps {
  TParPropsOptions Options;
  int32_t Indentfirst = 0;  // twips
  int32_t Indentleft = 0;
  int32_t Indentright = 0;
  int32_t Spacebefore = 0;
  int32_t Spaceafter = 0;
  // Twips, or with ppoMultSpacing a multiple where 240 is single spacing.
  int32_t Spacebetween = 0;
  TBorder BorderType;
  int32_t Color = 0;    // palette index
  int32_t Shading = 0;  // percent
  TParAlign Align = paralLeft;
  // Up to six tab stops; positions of 0 and less are skipped.
  int32_t TabsPosList[6] = {};
  TTabKind TabsKindList[6] = {};
  bool ParProtected = false;
  bool CellAlignCenter = false;
  bool CellAlignBottom = false;
  int32_t Id = 0;
  // The attributes of the whole text when neither pa nor parr is given.
  TAttr Attr;
  UnicodeString Text;  // used when wText is empty
  WideString wText;
  // One record per character: pa from 0, parr from 1 (entry 0 is not
  // read, so it holds one more than the text). An array too short for the
  // text raises ERangeError after the characters before were appended.
  std::span<const TAttr> pa;
  std::span<const TAttr> parr;
  TObject* Obj = nullptr;  // not read by the Fast operations
  // Cell width: 255 is the full table width.
  int32_t CWidth = 0;
  int32_t Width_PC = 0;  // hundredths of a percent
  int32_t Width_TW = 0;  // twips
  // Not read by the Fast operations.
  bool NewPage = false;
  int32_t ColSpan = 0;
  UnicodeString CellName;
  UnicodeString CellCommand;
  int32_t CellFormat = 0;
};
using PTParProps = TParProps*;
// --- end fast api types ---

// Runs the printer setup dialog over the printer; a confirmed choice of
// device and settings becomes the printer's. False when cancelled.
bool ZqPrinterSetupDialog(TPrinter& printer);

// The editor of word-processor windows: the editor control with links to
// a toolbar, two rulers, a gutter, two action lists and a dialog
// collection, the attribute facade CurrAttr, two masks of command states
// (enabled, checked) that toolbar and actions read, and the pushes that
// keep the linked tools in step with the cursor, the selection, the zoom
// and the undo stack.
class TZqCustomRichText : public TZqCustomRtfEdit {
public:
  explicit TZqCustomRichText(TComponent* AOwner);
  ~TZqCustomRichText() override;

  // ---------------------------------------------------------------- links
  TZqCustomToolCtrl* ZqToolBar() const { return FToolBar; }
  void SetZqToolBar(TZqCustomToolCtrl* T);
  TZqCustomRuler* ZqRuler() const { return FRuler; }
  void SetZqRuler(TZqCustomRuler* R);
  TZqCustomRuler* VRuler() const { return FVRuler; }
  void SetVRuler(TZqCustomRuler* R);
  TZqCustomGutter* ZqGutter() const { return FGutter; }
  void SetZqGutter(TZqCustomGutter* G);
  // Replacing a list detaches the editor's actions of the old list; the
  // actions of the new one are bound at the next push.
  TCustomActionList* ActionList() const { return FActionList; }
  void SetActionList(TCustomActionList* L);
  TCustomActionList* ActionList2() const { return FActionList2; }
  void SetActionList2(TCustomActionList* L);
  TZqDialogCollection* ZqDialogCollection() const { return FZqDialogCollection; }
  void SetZqDialogCollection(TZqDialogCollection* C);

  // ------------------------------------------------------------ properties
  TZqSetModeControl* CurrAttr() const { return FCurrAttr.get(); }
  // The kind of the cursor's text block (zqIsDeleted without document or
  // block); writing moves the cursor into the body or into the block of
  // that kind and of HeaderFooterTextRange (made when missing). The marks
  // zqIsLoadedBody, zqIsDeleted and zqIsOwnerSelected change nothing.
  TZqPagePropertyKind WorkOnText();
  void SetWorkOnText(TZqPagePropertyKind K);
  // The range of the cursor's block (zqraIgnored without one).
  TZqPagePropertyRange HeaderFooterTextRange();
  void SetHeaderFooterTextRange(TZqPagePropertyRange R);
  const UnicodeString& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const UnicodeString& v) { FInitialDir = v; }
  const UnicodeString& InitialGraphicDir() const { return FInitialGraphicDir; }
  void SetInitialGraphicDir(const UnicodeString& v) { FInitialGraphicDir = v; }
  const UnicodeString& InitialStyleDir() const { return FInitialStyleDir; }
  void SetInitialStyleDir(const UnicodeString& v) { FInitialStyleDir = v; }
  // Overrides the editor's load and save format in the file dialogs.
  const UnicodeString& DefaultIOFormat() const { return FDefaultIOFormat; }
  void SetDefaultIOFormat(const UnicodeString& v) { FDefaultIOFormat = v; }
  // The text object made by the last picture insertion (nil otherwise).
  TZqTextObj* InsertedObj() const { return FInsertedObj; }

  // ------------------------------------------------------- command masks
  // Group 256 to 3840, number 1 to 31; a number of 0 or below enables the
  // whole group or disables its commands 1 to 28. The toolbar is told in
  // any case.
  void SetCommandEnabled(int32_t Group, int32_t Number, bool Enabled);
  // The toolbar is told first; numbers 1 to 32 change the mask.
  void SetCommandChecked(int32_t Group, int32_t Number, bool Checked);
  // Readings of the masks (false outside groups 0 to 3840 and numbers 1 to
  // 32).
  bool CommandEnabled(int32_t Group, int32_t Number) const;
  bool CommandChecked(int32_t Group, int32_t Number) const;
  uint32_t CommandDisabledMask(int32_t Group) const;
  uint32_t CommandCheckedMask(int32_t Group) const;
  // The window has the input focus.
  bool HasFocus();

  // ------------------------------------------------------------- pushes
  void DoUpdateEditStateEx(bool selection_marked, bool clipboard_not_empty,
                           const TZqSelectionContents& sel) override;
  void DoUpdateUndoState() override;
  void DoUpdateParAttr() override;
  void DoUpdateCharAttr() override;
  void DoChangeZooming(TObject* Sender) override;
  void DispatchDelayedUpdate(int32_t ZqUPD_Code, int32_t Param) override;
  void UpdateRulerValues();
  void SetFocusValues(bool Always) override;
  void RemoveRTFData() override;
  void SetRTFData(TZqRTFDataCollection* RTFData) override;

  // Fired at the end of every attribute push.
  TZqNotifyAttrEvent OnCharacterAttrChange;
  // Fired after a command or a dialog.
  TNotifyEvent AfterExecuteAction;

  // --- dispatcher ---
  // Runs the command (group, num) of a toolbar button, an action or a menu:
  // zqtIconSel presses it, zqtIconDeSel releases a toggle, zqtNone only
  // refreshes the tools. The call may set Typ to zqtNone: consumed. index
  // is not used.
  virtual void OnToolBarIconSelection(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str,
                                      int32_t group, int32_t num, int32_t index);
  // Applies a value chosen in a toolbar list (font, size, colours, style,
  // paragraph colour, alignment).
  void OnToolBarSelection(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str,
                          int32_t num) override;
  // The command tables run on the editor's command state.
  friend class TZqRichCommands;
  // --- end dispatcher ---

  // --- dialogs ---
  // Every dialog opens here: the application's OnOpenDialog may take it
  // over, else the built-in dialog or the dialog collection's component
  // runs. Afterwards the tools are bound again and AfterExecuteAction
  // fires, also when the application took the dialog.
  bool OpenDialog(TZqCustomRtfEditDialog DialogType, const UnicodeString& Param) override;
  bool FindDialog(const UnicodeString& initaltext);
  bool ReplaceDialog(const UnicodeString& initaltext);
  // The built-in modeless dialogs (one each for the program); "@SELECTED@"
  // starts from the first 60 characters of the selection. Each closes the
  // other.
  bool ShowFindDialog(const UnicodeString& Text);
  bool ShowReplaceDialog(const UnicodeString& Text);
  // Binds the built-in dialogs' handlers to this editor, or clears them
  // when they are bound to it (not Bind).
  void BindBuiltinFindDialogs(bool Bind);
  // Handlers of the built-in dialogs.
  void FindDialogFind(TObject* Sender);
  void FindDialogClose(TObject* Sender);
  void ReplaceDialogReplace(TObject* Sender);
  // Asks whether changed text is saved: true for No, and for Yes when the
  // save succeeded; any other answer keeps the text (false).
  bool CanClose();
  // The same question before a load replaces the text. A No keeps the text
  // marked changed: should nothing replace it after all (the open dialog
  // cancelled, a file that cannot be read), it is still asked for before
  // it is lost.
  bool CanReplace();
  // The font dialog over the selection (or the writing attributes).
  bool FontSelect();
  TFont* UpdateFontValues();
  void ApplyFont(TFont* x);
  // The input boxes; Cancel answers false or nil.
  bool EditHyperlink(const UnicodeString& linktext);
  TZqTextObj* EditMergeField(const UnicodeString& fieldname);
  bool BookmarkEdit(const UnicodeString& initialname);
  // The print dialog; PageRange "a-b*n" starts it on pages a to b and n
  // copies.
  bool PrintDialog(const UnicodeString& PageRange);
  bool PrinterSetup();
  // The page takes the printer's paper and orientation.
  void ReadPrinterProperties(TPrinter* aPrinter);

protected:
  UnicodeString FindDialogStartText(const UnicodeString& Text);
  // The question of CanClose and CanReplace: true when the text may go
  // (unchanged, saved, or dropped with No, which clears the changed mark
  // only with DropOnNo).
  bool AskSaveChangedText(bool DropOnNo);

public:
  // --- end dialogs ---

  // --- file dialogs ---
  // The open, insert and save dialogs start on the filter entry of the
  // editor's format (DefaultIOFormat, else the load or save format) and
  // keep LastFileName and Modified. Load and LoadNamedFile first ask
  // whether changed text is saved (CanReplace). False when refused or
  // cancelled; read and write errors raise.
  bool Load(const UnicodeString& InitPath, const UnicodeString& Filter);
  // A converter is not built: the flag changes nothing.
  bool LoadEx(const UnicodeString& InitPath, const UnicodeString& Filter,
              bool UseConvDLLIfAvailable);
  // Opens a file named by the program (its command line, say) as Load
  // opens the one chosen in its dialog: the same checks, readers and
  // options, and the text it replaces comes back when the file cannot be
  // read.
  bool LoadNamedFile(const UnicodeString& FileName);
  // The file the last Load or LoadNamedFile tried to open, also when it
  // could not be read; empty when the dialog was cancelled.
  const UnicodeString& LoadTriedFileName() const { return FLoadTriedFileName; }
  bool Insert(const UnicodeString& InitPath, const UnicodeString& Filter);
  // False: no converter is built.
  bool LoadWithConverter(const UnicodeString& FileName);
  bool Save(const UnicodeString& InitPath, const UnicodeString& Filter);
  bool SaveAs(const UnicodeString& InitPath, const UnicodeString& Filter);
  // The folder where a text without a file is offered to be saved: the
  // one saved to last, else the one loaded from last (empty when none).
  UnicodeString UntitledFolder() const;
  // The name offered for the text in a file of the extension Ext (with its
  // dot): the text's file with that extension, or "Untitled" with it in
  // the UntitledFolder.
  UnicodeString ProposedFileName(const UnicodeString& Ext);
  // A picture at the cursor (a link to it with InsertLink); nil when none
  // went in. InsertedObj is its text object.
  TZqObject* InsertGraphicDialog(const UnicodeString& filter, bool InsertLink,
                                 const TZqTextObjModes& ObjectModes, const UnicodeString& path);
  TZqObject* InsertGraphic(const UnicodeString& filename, bool InsertLink,
                           const TZqTextObjModes& ObjectModes);
  // The 1-based entry of a "desc|pattern|..." filter whose text holds "*"
  // and FileName's extension (LastFileName's for an empty name); 0 when
  // none does.
  int32_t FilterIndexForExt(const UnicodeString& Filter, const UnicodeString& FileName);

protected:
  UnicodeString WorkingFormat(bool ForSaving);
  UnicodeString DialogLoadFormat();
  bool RunOpenDialog(const UnicodeString& InitPath, const UnicodeString& Filter, bool Insert,
                     UnicodeString& FileName);
  // The step of Load after its dialog.
  bool LoadChosenFile(const UnicodeString& FileName);
  UnicodeString FLoadTriedFileName;
  TZqObject* PlaceGraphic(const UnicodeString& FileName, bool InsertLink,
                          const TZqTextObjModes& ObjectModes);
  bool ParagraphTopTw(int32_t& Top);
  void RemoveInsertedObject(TZqTextObj* Text);

public:
  // --- end file dialogs ---

  // --- fast api ---
  // Building a document from code. The Fast operations write into the
  // paragraph tree directly: no undo, no modified flag, no layout; the
  // caller lays the text out once at the end (ReformatAll). Those that
  // need the cursor paragraph raise ActivePar's exception without one.
  // Removes the paragraph properties of the cursor paragraph.
  void FastResetParagraph();
  // Clears the document's default character attributes.
  void FastResetAttr();
  // A new paragraph behind the cursor paragraph (a new cell behind the
  // cursor's cell); the cursor goes to it. nil without a text.
  TParagraph* FastInputParagraph();
  // A new paragraph at the end of the active text; the cursor goes to it.
  TParagraph* FastAppendParagraph();
  bool FastInsertParagraph();
  // A child of the cursor paragraph, which is split at the cursor first.
  TParagraph* InputParagraphChild();
  bool FastDeleteParagraph();
  // The cursor paragraph goes behind (before) Dest; false for Dest nil or
  // the cursor paragraph itself.
  bool FastMoveParagraph(TParagraph* Dest, bool after);
  // Removes the cursor's line. A paragraph of at most one line loses its
  // text and joins the following one (false).
  bool FastDeleteLine();
  // A page break only where a paragraph stands before.
  void FastSetPageBreak(bool yes, bool ReuseParInAppendText);
  void FastApplyPProp(TParagraph* par, const TParProps& prp, TParPropsOptions Options);
  uint32_t FastGetCharAttrFromOldAttr(const TAttr& Attr);
  // The record's properties and text for the cursor paragraph (appended).
  void FastInputText(const TParProps& prp);
  // A new paragraph (FastInputParagraph) with the record's properties and
  // text.
  void FastAddText(const TParProps& prp);
  // Puts the record's text into P: replaced when one attribute record
  // serves the whole text, appended with pa or parr.
  void FastFillParagraph(TParagraph* P, const TParProps& props);
  // One row of col cells, cell i from Pprp[i] (empty: empty cells without
  // width). A span shorter than col raises ERangeError after the cells
  // before; the row is finished either way.
  void FastAddTable(int32_t col, std::span<const TParProps> Pprp);
  // The same with cell i from Pprp[min(i, last)]; ReplaceCurrentPar turns
  // the cursor paragraph into the table.
  void FastAddTable(int32_t col, std::span<const TParProps> Pprp, bool ReplaceCurrentPar);
  // The page layout of another high-level editor; anything else raises
  // EInvalidCast.
  void FastCopyProperties(TObject* source);

  // Document-wide helpers.
  // Deletes the characters that carry the delete mark, in every text or
  // in the cursor's; empty paragraphs and tables go too on request.
  bool DeleteMarkedChar(bool InAllText, bool DeleteEmptyParAndTables);
  void ApplySPANStyles(bool and_remove, bool ignore_charattr);
  // Font, charset and red colour for the characters FromChar to ToChar;
  // answers how many changed.
  int32_t SetCharacterSet(int32_t FromChar, int32_t ToChar, const UnicodeString& FontName,
                          int32_t CharSet);
  bool SetTabPos(int32_t PosInTwips, TTabKind kind, bool delete_it, TTabFill FillMode,
                 int32_t FillColor);
  // --- end fast api ---

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Every editor action of L is bound to this editor (and updated at once
  // when asked).
  void BindActions(TCustomActionList* L, bool UpdateNow);
  // Every editor action of L loses its editor.
  static void DetachActions(TCustomActionList* L);
  // The mask index of a group, -1 outside 0 to 3840.
  static int32_t MaskIndex(int32_t Group);

  std::unique_ptr<TZqSetModeControl> FCurrAttr;
  TZqDialogCollection* FZqDialogCollection = nullptr;
  // Set when a command starts, cleared when a dialog finished.
  bool FNeedAfterExecuteAction = false;
  std::unique_ptr<TFont> FTempFont;
  // A load or insert dialog is open: further loads are refused.
  bool FIOLocked = false;
  TZqPagePropertyRange FHeaderFooterTextRange = zqraOnAllPages;
  UnicodeString FInitialDir;
  UnicodeString FDefaultIOFormat;
  TZqConvertMode ULConvertMode = zqUppercase;
  UnicodeString FInitialGraphicDir;
  UnicodeString FInitialStyleDir;
  // The current text is hidden; the hidden-text command toggles against it.
  bool FUnSetHidden = false;
  // Actions are updated while the attribute push binds them.
  bool FUpdateActionStateAtOnce = false;
  TZqTextObj* FInsertedObj = nullptr;
  // Bit n-1 of entry group div 256: command n of the group disabled.
  std::array<uint32_t, 16> FCommandDiabled{};
  // The same layout: command shown pressed.
  std::array<uint32_t, 16> FCommandChecked{};
  TZqCustomToolCtrl* FToolBar = nullptr;
  TZqCustomRuler* FRuler = nullptr;
  TZqCustomRuler* FVRuler = nullptr;
  TZqCustomGutter* FGutter = nullptr;
  TCustomActionList* FActionList = nullptr;
  TCustomActionList* FActionList2 = nullptr;
};

// The published editor class.
class TZqRichText : public TZqCustomRichText {
public:
  using TZqCustomRichText::TZqCustomRichText;
};

// The unit's start-up and shut-down.
void ZqCTRRichStartup();
void ZqCTRRichShutdown();
