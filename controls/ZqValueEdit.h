// The numeric edit field of the dialogs: a length, a percentage or a line
// spacing shown with its unit ("1.50 in", "3.81 cm", "12 pt", "80 %"),
// kept inside in twips (or percent, or 240ths of a line), spun with an
// up-down button, the arrow keys and the wheel, with a unit menu on the
// right button and an undefined state (no common value: empty, grey).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QLineEdit>
#include <QWidget>

#include "platform/qt/controls.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

class TPopupMenu;
class TMenuItem;
class TZqValueEdit;

enum TZqEditUnit : uint8_t {
  euTwips,
  euInch,
  euCm,
  euPt,
  euPercent,
  euMultiple,  // line multiples, 240 per line
  euStandard   // a plain number
};
using TZqEditUnits = TSet<TZqEditUnit, euStandard>;

using TZqValueEditFormatValue = std::function<void(TObject* Sender, TZqEditUnit UnitType,
                                                   int32_t Value, UnicodeString& NewText)>;
// Sender of the value edit's events: the edit is a toolkit widget, its
// events name it through this holder.
class TZqValueEditSender : public TObject {
public:
  explicit TZqValueEditSender(TZqValueEdit* edit) : Edit(edit) {}
  TZqValueEdit* Edit;
};

// The spin buttons at the right of a value edit: the upper half spins up,
// the lower half down.
class TZqUpDown : public QWidget {
public:
  explicit TZqUpDown(TZqValueEdit* edit);
  static constexpr int kWidth = 15;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  TZqValueEdit* FEdit;
  int FPressed = 0;  // 1 upper, -1 lower
};

class TZqValueEdit : public QLineEdit {
public:
  explicit TZqValueEdit(QWidget* parent = nullptr);
  ~TZqValueEdit() override;

  // The value in the unit's inner scale: reading parses the text,
  // converts and clamps it (a value beyond 32 bits raises ERangeError);
  // writing shows the clamped value and fires OnChange, also when the
  // value stays.
  int32_t Value();
  void SetValueProp(int32_t NewValue);
  // Writing Value without OnChange.
  void SetValue(int32_t NewValue);
  // The typed number rounded, without conversion or clamping; writing
  // shows the clamped value without OnChange.
  int32_t IntValue();
  void SetIntValue(int32_t NewValue);
  // Writes Value, then marks the field undefined (the text stays).
  void SetUndefinedValue(int32_t NewValue);
  // Undefined when so marked or empty. Setting true empties the text.
  bool Undefined() const;
  void SetUndefined(bool Value);
  bool ChangeToUndefined() const { return FChangeToUndefined; }

  TZqEditUnit UnitType() const { return FUnit; }
  void SetUnitType(TZqEditUnit Value);
  TZqEditUnits AvailableUnits() const { return FAvailableUnits; }
  void SetAvailableUnits(TZqEditUnits Value);

  double ValueAsInch() { return Value() / 1440.0; }
  double ValueAsCM() { return Value() / 1440.0 * 2.54; }
  double ValueAsInchOrCM(bool AsInch) { return AsInch ? ValueAsInch() : ValueAsCM(); }
  void SetValueAsInchOrCM(double NewValue, bool AsInch);

  // Shows a value without clamping and without events.
  void FormatValue(int32_t NewValue);
  // Shows the clamped value with change events held back.
  void ChangeValue(int32_t NewValue);
  // Value when it changed since the last call, else Old.
  int32_t GetValue_VHC(int32_t Old);
  // The "<empty>" item of the unit menu.
  void SetUndefinedVal(TObject* Sender);

  // Pastes and cuts through the clipboard when the text may be edited;
  // the value then shows with its unit.
  void PasteValue();
  void CutValue();

  virtual bool IsValidChar(char16_t Key);
  virtual void UpClick();
  virtual void DownClick();

  bool AllowUndefined = false;
  bool AllowNegative = false;
  bool EditorEnabled = true;
  bool AutoSelect = true;
  int32_t Precision = 2;
  // Twips are shown without " tw".
  bool NoUnitText = false;
  bool ValueHasChanged = false;
  // Set while the edit is being read from stored settings: values are put
  // into the text directly and nothing fires.
  bool Loading = false;
  // A menu of the program's own replaces the unit menu.
  TPopupMenu* PopupMenu = nullptr;

  TNotifyEvent OnChange;
  TNotifyEvent OnUnitChange;
  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;
  TZqValueEditFormatValue OnFormatValue;
  TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;

  // The unit menu while it exists (between a right click and the next
  // focus change).
  TPopupMenu* UnitMenu() const { return FPopUp.get(); }
  TZqUpDown* UpDown() const { return FUpDn; }
  // The step of one spin in the inner scale.
  int32_t Increment() const { return FIncrement; }
  // The answer to the dialog-code query: arrow keys and characters.
  static constexpr int32_t DialogCode = 129;
  // The least height that shows the text (pixels).
  int MinimumHeight() const;
  // The rectangle of the text inside the edit.
  QRect TextRect() const;

  TObject* Sender() { return &FSender; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  int32_t Clamp(int32_t v) const;
  // The leading number of the text; false when there is none.
  bool ParseText(double& number);
  int32_t ToInner(double v) const;
  UnicodeString TextOf(int32_t n) const;
  void PutText(const UnicodeString& text);
  void TextChanged();
  void Spin(int direction);
  void ShowUnitMenu(int x, int y);
  void BuildUnitMenu();
  void UnitItemClick(TObject* Sender);
  void PlaceUpDown();
  void UpdateLook();
  void StepFromUnit();

  TZqValueEditSender FSender{this};
  int32_t FIncrement = 1;
  bool FInKeyPress = false;
  bool FSilent = false;
  TZqEditUnit FUnit = euTwips;
  std::unique_ptr<TPopupMenu> FPopUp;
  TMenuItem* FUndefinedPop = nullptr;
  TZqEditUnits FAvailableUnits{euInch, euCm, euPt};
  bool FUndefined = false;
  bool FChangeToUndefined = false;
  TZqUpDown* FUpDn;
};
