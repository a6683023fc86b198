// The bullet style dialog: edits the numbering attributes that a paragraph
// style carries itself (the kind of number, the texts before and after it,
// its font, size and colour, the indent and the legal mode). The caller
// makes the form, calls EditStyleNums and frees it.
//
// Also here, shared with the numbering definition dialog: the eight kinds
// a numbering list offers, the reading of a size typed into a size box,
// the character set of a number font, the colour dialog of both forms and
// the combo box that reports its close-up.
#pragma once

#include <cstdint>
#include <functional>

#include <QComboBox>

#include "controls/ZqUtil.h"
#include "platform/graphics/colors.h"
#include "source/model/ZqRTEUtils.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TZqTextStyle;
class TZqValueEdit;

// ------------------------------------------------------------ shared parts

// The kinds a numbering list offers, by item index (item i is kind i):
// " ", "*", "+", "1 2 3", "I II III IV", "i ii iii iv", "A B C", "a b c".
constexpr int ZqNumberKindItemCount = 8;
extern const char16_t* const ZqNumberKindItems[ZqNumberKindItemCount];

// The sizes a size box offers after its empty first item.
extern const char16_t* const ZqNumberSizeItems[15];

// The size a size box's text gives, in hundredths of a point: the text is
// a number of points, whole or with decimals ("." or "," before them,
// blanks around it allowed), greater than 0 and small enough for an
// attribute. False for any other text (then Hundredths is 0).
bool ZqReadFontSizeText(const UnicodeString& Text, int32_t& Hundredths);

// The character set that text in this font takes: 2 (symbol) for
// "Symbol", a name beginning with "Wingdings" and "Webdings", compared
// without regard to case; 1 (default) otherwise.
int32_t ZqNumberFontCharset(const UnicodeString& FontName);

// A combo box that tells when its list opens and when it closes (whether
// or not an item was chosen; a chosen item reports itself afterwards
// through `activated`).
class TZqNumComboBox : public QComboBox {
public:
  explicit TZqNumComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
  std::function<void()> OnDropDown;
  std::function<void()> OnCloseUp;
  void showPopup() override;
  void hidePopup() override;
};

// The colour dialog of the numbering dialogs: starts with Color and, when
// the user confirms, holds the choice.
class TZqNumberColorDialog {
public:
  TColor Color = 0;
  // True when the user chose a colour.
  bool Execute(QWidget* Parent = nullptr);
  // Answers in place of the user (tests): may change the colour, answers
  // whether it was confirmed. Nil: the toolkit's colour dialog.
  static std::function<bool(TColor& Color)> Driver;
};

// ------------------------------------------------------------- the form

class TZqBulletStyleDialog : public TZqShadedForm {
public:
  explicit TZqBulletStyleDialog(TComponent* AOwner = nullptr);
  ~TZqBulletStyleDialog() override;

  QLabel* labType = nullptr;
  QComboBox* SelectType = nullptr;
  QLabel* labTextB = nullptr;
  QLineEdit* EditTextB = nullptr;
  QToolButton* btnSelectSymbol = nullptr;
  QLabel* labTextA = nullptr;
  QLineEdit* EditTextA = nullptr;
  QLabel* labFont = nullptr;
  TZqNumComboBox* SelectFont = nullptr;
  QToolButton* btnSelectFont = nullptr;
  QLabel* labSize = nullptr;
  TZqNumComboBox* cbxFontSize = nullptr;
  QLabel* labIndent = nullptr;
  TZqValueEdit* EditIndent = nullptr;
  QCheckBox* CheckUsePrev = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  TZqNumberColorDialog ColorDialog1;

  // Fills the form from the style's numbering codes (33 to 49), shows it
  // modally and, on OK, writes them back; true when OK was chosen. Cancel
  // leaves the style as it was.
  bool EditStyleNums(TZqTextStyle* Style);

  // Views on the controls.
  // The kind (item index of SelectType, -1 when none is selected); an
  // index outside the list selects nothing.
  int Style() const;
  void SetStyle(int Value);
  // The text of SelectFont (hides the form's own font name, which
  // TZqLocalizeForm::FontName still answers).
  UnicodeString FontName() const;
  // Selects the first entry equal to the name without regard to case, or
  // none; an empty name changes nothing.
  void SetFontName(const UnicodeString& Value);
  // Points, as typed into the size box (decimals count); 0 when the text
  // is no size. Writing 0 empties the box.
  double FontSize() const;
  void SetFontSize(double Value);
  // The font colour of the text edits; clNone when none is set.
  TColor FontColor() const;
  void SetFontColor(TColor Value);
  UnicodeString TextB() const;
  void SetTextB(const UnicodeString& Value);
  UnicodeString TextA() const;
  void SetTextA(const UnicodeString& Value);
  bool UsePrev() const;
  void SetUsePrev(bool Value);
  int32_t Indent();
  void SetIndent(int32_t Value);
  // The character set of the text edits (1 default, 2 symbol).
  int32_t EditCharset() const { return FEditCharset; }

  // Form handlers.
  void FormCreate();
  void SelectFontChange();
  void SelectTypeChange();
  void btnSelectSymbolClick();
  void btnSelectFontClick();

  // Runs while the form is up (after it showed); for hosts that drive it.
  std::function<void(TZqBulletStyleDialog&)> OnFormShown;

protected:
  void DoShow() override;

private:
  TColor FFontColor = clNone;
  int32_t FEditCharset = 1;
  // The indent as given, while the edit is untouched.
  int32_t FIndent = 0;
};
