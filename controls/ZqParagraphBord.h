// The border dialog: the border lines and the background of paragraphs
// and of table parts. A square preview shows the four outer lines and,
// inside tables, the inner vertical and horizontal line; the user switches
// lines on and off by clicking them, selects lines by their end arrows and
// gives the selected ones a type, width and colour. Inside a table the
// user chooses what a change applies to, moves through the table and
// applies the same changes cell after cell. The document changes only on
// Apply or OK: the form hands working copies of the attributes and the set
// of changed properties to the editor's border operation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "controls/ZqUtil.h"
#include "platform/graphics/colors.h"
#include "source/editor/ZqCTRMemoTableTypes.h"
#include "source/engine/ZqRTFEngineTypes.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QRect;
class QToolButton;
class QWidget;
class TCanvas;
class TParagraph;
class TZqTextStyle;
class TZqValueEdit;

// Bits of the lines (the tags of the line and arrow zones): the outer
// lines as in BorderFlags, then the inner vertical and horizontal line.
enum : int32_t {
  ZqBordLeft = 1,
  ZqBordTop = 2,
  ZqBordRight = 4,
  ZqBordBottom = 8,
  ZqBordOuter = 15,
  ZqBordInnerV = 16,
  ZqBordInnerH = 32,
  ZqBordInner = 48
};

class TZqParagraphBord2 : public TZqShadedForm {
public:
  explicit TZqParagraphBord2(TComponent* AOwner);
  // Takes the texts of the language, then widens what they no longer fit.
  void LoadLocStrings() override;
  ~TZqParagraphBord2() override;

  QGroupBox* grpBorder = nullptr;
  QComboBox* BorderType = nullptr;
  TZqValueEdit* vePenWidth = nullptr;
  QComboBox* WidthCombo = nullptr;
  QPushButton* BtnLineColor = nullptr;
  QComboBox* ColorComboBox = nullptr;
  TZqValueEdit* veSpace = nullptr;
  QWidget* PaintBorderParent = nullptr;
  QWidget* PaintBox1 = nullptr;
  QWidget* bTop = nullptr;
  QWidget* bBottom = nullptr;
  QWidget* PaintH = nullptr;
  QWidget* bLeft = nullptr;
  QWidget* bRight = nullptr;
  QWidget* PaintV = nullptr;
  // PaintBox2 .. PaintBox13: the arrow zones at both ends of every line.
  std::array<QWidget*, 12> ArrowZones{};
  QToolButton* AllSelectedArrow = nullptr;
  QToolButton* InnerSelectedArrow = nullptr;
  QToolButton* NoSelectedArrow = nullptr;
  QPushButton* DrawLineButton = nullptr;
  QPushButton* DontDrawLineButton = nullptr;
  QLabel* labDescription = nullptr;
  QLabel* labDescription2 = nullptr;
  QGroupBox* grpShading = nullptr;
  QPushButton* BtnParColor = nullptr;
  QComboBox* cbxShading = nullptr;
  TZqValueEdit* cpxShadingValue = nullptr;
  QWidget* PaintParBack = nullptr;
  // "Lines:", "Type:", "Width:", "Color:", "Space:", background "Color:",
  // "Shading:": tag = the change-set bit they stand for.
  QLabel* labLines = nullptr;
  QLabel* labType = nullptr;
  QLabel* labWidth = nullptr;
  QLabel* labColor = nullptr;
  QLabel* labSpace = nullptr;
  QLabel* labParColor = nullptr;
  QLabel* labShading = nullptr;
  QPushButton* ButUpdate = nullptr;
  QPushButton* btnSelectMode = nullptr;
  QPushButton* btnPrev = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnUp = nullptr;
  QPushButton* btnDown = nullptr;
  QPushButton* ButOK = nullptr;
  QPushButton* ButCancel = nullptr;
  QMenu* ApplyWhereMenue = nullptr;

  // The values read from the document (outer frame, inner lines) and the
  // working copies the user edits.
  std::unique_ptr<TZqTextStyle> OuterOrig, InnerOrig, Outer, Inner;
  // The line type, width (twips) and colour index given to lines the user
  // switches on; -1: not chosen.
  int32_t fCurrType = -1;
  int32_t fCurrWidth = -1;
  int32_t fCurrColor = -1;
  // The properties changed since the last Apply, and those of the last
  // Apply (offered again after moving in a table).
  TZqUpdateBorderProperties fCurrMode;
  TZqUpdateBorderProperties fLastCurrMode;
  TZqParagraphBordApply fCurrApply = zqapParagraph;
  // The selected lines (ZqBord... bits).
  int32_t fSelected = 0;
  bool fHasInner = false;
  // True while Apply runs: the working copies have no parents then.
  bool FApplyMode = false;
  TZqCustomRtfEdit* FEditBox = nullptr;
  // The editor's view options when the form was initialised (the flags
  // that show the current cell, row or table as selected live there).
  TZqViewOptions fOldViewOptionsEx;
  UnicodeString fApplyModeStr;
  // For each change-set bit in order, the label shown bold while it is set.
  std::array<QLabel*, 9> fModLab{};
  // For each apply mode in order, its menu item.
  std::array<QAction*, 10> fSelMen{};

  // Prepares the form for an editor.
  void Init(TZqCustomRtfEdit* Editor);
  // Reads the originals for the current apply mode; false when the mode
  // has nothing to read.
  bool ReadCurrentValues();
  // Gives the editor back its view options.
  void Exit();
  // The working copies become copies of the originals and the controls
  // show them; the change set is empty afterwards.
  void LoadWorkingCopies();
  void RefreshControls();
  void SetApplyMode(TZqParagraphBordApply Mode);

  // Event handlers, named as the controls' events.
  void BorderTypeClick();
  void vePenWidthChange();
  void WidthComboChange();
  void btnTColorClick(bool FromButton);
  void veSpaceChange();
  void cbxShadingChange(bool FromButton);
  void cpxShadingValueChange();
  void bBottomClick(int32_t Tag);
  void ArrowClick(int32_t Tag);
  void AllSelectedArrowClick();
  void InnerSelectedArrowClick();
  void NoLine();
  void DrawLineButtonClick(bool On);
  void labBrdLinesClick(int32_t Tag);
  void ButUpdateClick();
  void ButOKClick();
  void ButCancelClick();
  void menTableClick(int32_t Tag);
  void btnSelectModeClick();
  // ControlHeld: the Control key was down (the next place's own values
  // are shown instead of carrying the last changes over).
  void btnPrevClick(bool ControlHeld);
  void btnNextClick(bool ControlHeld);
  void btnUpClick(bool ControlHeld);
  void btnDownClick(bool ControlHeld);

  // Draws the preview (178 by 178) on a canvas.
  void PaintBox1Paint(TCanvas& Canvas, int Width, int Height);
  // Draws a line zone's arrow heads.
  void LineZonePaint(QWidget* Zone, QPainter& Painter);
  // Draws the background swatch.
  void PaintParBackPaint(TCanvas& Canvas, int Width, int Height);
  // The owner-drawn entries of the type and width lists.
  void BorderTypeDrawItem(TCanvas& Canvas, int Index, const RECT& Rect, bool Selected);
  void WidthComboDrawItem(TCanvas& Canvas, int Index, const RECT& Rect, bool Selected);
  // The line type of a type-list entry ("1=NONE" gives -1).
  int32_t TypeOfEntry(int Index) const;

  // Completes the form once its parts exist (before it localizes).
  void DoCreate() override;

private:
  void FormCreate();
  // Colour of a colour-table index (black outside the table).
  TColor TableColor(int32_t Index) const;
  // Gives the lines of Bits the current attributes.
  void GiveCurrentAttributes(int32_t Bits);
  // Switches the lines of the bits on (outer and inner) with the current
  // attributes.
  void SwitchLinesOn(int32_t Bits);
  // Writes one attribute kind (codes of the left, top, right, bottom side)
  // to the selected lines.
  void WriteToSelected(const int32_t (&SideCodes)[4], int32_t Value);
  void ShowCommonValues();
  void MergeRightBottom(TZqTextStyle* Store, TParagraph* Par);
  void MoveInTable(TZqMoveMode Mode, bool ControlHeld, bool ScrollAlways);
  void Repaint();
  bool FLoading = false;
};

// What both border dialog components share: the run of the form.
class TZqCustomParagraphBorderDlg : public TZqCustomAttrDlg {
public:
  explicit TZqCustomParagraphBorderDlg(TComponent* AOwner);
  // The form during a run.
  TZqParagraphBord2* dia = nullptr;
  // Runs while the form is up (after it showed); for hosts that drive it.
  std::function<void(TZqParagraphBord2&)> OnFormShown;

protected:
  // Without an editor false and no form; else makes the form, initialises
  // it for the editor (then, with UseApplyMode, sets its mode to Mode),
  // shows it and frees it, giving the editor back its view options on
  // every path. True when the form ended with OK.
  bool RunForm(bool UseApplyMode, TZqParagraphBordApply Mode);
};

// The older component: keeps the apply mode that the form chose.
class TZqParagraphBorderDlg : public TZqCustomParagraphBorderDlg {
public:
  explicit TZqParagraphBorderDlg(TComponent* AOwner = nullptr);
  bool Execute() override;
  // Stored with the component; no effect on the dialog.
  bool AutoUpdate = false;
};

// The component the dialog collection uses: starts in ApplyMode.
class TZqParagraphBorderDlgEx : public TZqCustomParagraphBorderDlg {
public:
  explicit TZqParagraphBorderDlgEx(TComponent* AOwner = nullptr);
  bool Execute() override;
  TZqParagraphBordApply ApplyMode = zqapSelection;
};
