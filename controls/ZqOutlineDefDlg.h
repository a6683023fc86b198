// The numbering definition dialog: edits one simple numbering style or the
// nine level styles of one outline group (kind, number pattern with level
// placeholders, font, size and colour of the number, indent, distance to
// the text and start value), with a live sample of every level. All edits
// go to private copies; only ApplyStyles writes them into the styles.
//
// The caller makes the form, sets NumStyles, NumberStyleId and
// OutlineGroup, calls Init, shows it modally, calls ApplyStyles after OK
// and frees it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include <QWidget>

#include "controls/ZqBulletStyleDlg.h"
#include "controls/ZqUtil.h"
#include "platform/rtl/stringlist.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;
class QToolButton;
class TZqOutlineDefDlg;
class TZqRTFNumberStyleCollection;
class TZqTextStyle;
class TZqValueEdit;

// The sample of one level: paints through the form.
class TZqLevelPaintBox : public QWidget {
public:
  TZqLevelPaintBox(TZqOutlineDefDlg* Form, int Level, QWidget* parent);
  int Level() const { return FLevel; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  TZqOutlineDefDlg* FForm;
  int FLevel;
};

// What the form keeps for one level.
struct TZqOutlineLevel {
  QRadioButton* Button = nullptr;
  TZqLevelPaintBox* PaintBox = nullptr;
  // The private copy of the level's attributes.
  std::unique_ptr<TZqTextStyle> Store;
  // The number pattern: "{1}" to "{9}" stand for the numbers of levels 1
  // to 9.
  UnicodeString Pattern;
  // The level's number as its sample shows it.
  UnicodeString SampleNumber;
};

class TZqOutlineDefDlg : public TZqShadedForm {
public:
  static constexpr int kLevels = 9;

  explicit TZqOutlineDefDlg(TComponent* AOwner = nullptr);
  ~TZqOutlineDefDlg() override;

  // Set by the caller before Init.
  TZqRTFNumberStyleCollection* NumStyles = nullptr;
  // The simple style to edit (-1 for a group).
  int32_t NumberStyleId = -1;
  // The outline group to edit (0 for a simple style).
  int32_t OutlineGroup = 0;

  QGroupBox* grpType = nullptr;
  QRadioButton* rbSimpleList = nullptr;
  QRadioButton* rbOutlineList = nullptr;
  QCheckBox* chUseParstyleLevel = nullptr;
  QGroupBox* grpProperties = nullptr;
  QLabel* labType = nullptr;
  QComboBox* SelectType = nullptr;
  QLabel* labNumberText = nullptr;
  QLineEdit* edNumberText = nullptr;
  QToolButton* btnSymbol = nullptr;
  TZqNumComboBox* cbInsertLevel = nullptr;
  QLabel* labFont = nullptr;
  TZqNumComboBox* SelectFont = nullptr;
  QLabel* labSize = nullptr;
  TZqNumComboBox* cbxFontSize = nullptr;
  QToolButton* btnSelectFont = nullptr;
  QLabel* labIndent = nullptr;
  TZqValueEdit* EditIndent = nullptr;
  QLabel* labSpace = nullptr;
  TZqValueEdit* EditSpace = nullptr;
  QLabel* labStartAt = nullptr;
  TZqValueEdit* EditStartAt = nullptr;
  QCheckBox* chLegalNumbering = nullptr;
  QGroupBox* rgLevel = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  TZqNumberColorDialog ColorDialog1;

  // Levels 1 to 9 at indexes 0 to 8.
  std::array<TZqOutlineLevel, kLevels> Levels;
  TZqOutlineLevel& Level(int level) { return Levels[static_cast<size_t>(level - 1)]; }
  // Kept for callers; the form does not use it.
  TStringList MRUList;

  // Loads the private copies from NumStyles.
  void Init();
  // Writes the private copies into the numbering styles.
  void ApplyStyles();

  // The level being edited (1 to 9).
  int rgLevelItemIndex() const { return FrgLevelItemIndex; }
  // Switches the edited level (ignored while a switch runs).
  void SetrgLevelItemIndex(int Value);
  bool inSetrgLevelItemIndex = false;

  // The pattern of a store's number at a level.
  static UnicodeString BuildNumberText(TZqTextStyle* Store, int Level);
  // Fills the controls from a level's store.
  void ShowLevel(TZqTextStyle* Store);
  void LevelClick(int Level);
  // Paints the sample of a level into a box of that size.
  void PaintLevel(QPainter& Painter, int Level, int Width, int Height);
  // The text a level's sample shows (its pattern with the level numbers
  // filled in).
  UnicodeString LevelSampleText(int Level);
  // The character set of edNumberText (1 default, 2 symbol).
  int32_t EditCharset() const { return FEditCharset; }

  // Form handlers.
  void FormCreate();
  void FormDestroy();
  void FormShow();
  void SelectTypeChange();
  void edNumberTextChange();
  void cbInsertLevelDropDown();
  void cbInsertLevelCloseUp();
  void cbxFontSizeChange();
  void SelectFontChange();
  void btnSelectFontClick();
  void btnSymbolClick();
  void EditIndentChange();
  void EditSpaceChange();
  void EditStartAtChange();
  void chLegalNumberingClick();
  void rbOutlineListClick();

  // Runs while the form is up (after it showed); for hosts that drive it.
  std::function<void(TZqOutlineDefDlg&)> OnFormShown;

protected:
  void DoShow() override;

private:
  // The store of the current level (nil when it has none).
  TZqTextStyle* CurrentStore();
  void RepaintLevels();
  int FrgLevelItemIndex = 1;
  int32_t FEditCharset = 1;
  // Set while ShowLevel fills the controls: their change handlers stay
  // quiet.
  bool FShowing = false;
};
