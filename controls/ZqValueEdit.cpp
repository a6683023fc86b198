/*
 * Shows a measured number as text with its unit and lets the user type, paste, spin or switch the
 * unit. The text itself holds the number: reading parses it and turns it into whole inner units
 * (twips for lengths, 240ths for a multiple), and writing formats such a number back, so a value
 * read back carries the rounding of what is shown. FSilent marks text written by the code, which
 * must not count as a change; FInKeyPress marks a change that is recorded in ValueHasChanged but
 * not yet announced through OnChange. The up-down child turns its clicks into spins of the edit.
 */
#include "controls/ZqValueEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/ZqUtil.h"
#include "platform/qt/beep.h"
#include "platform/qt/menus.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

// 1440 twips per inch divided by 2.54, so 2.5 cm is 1417.32 and rounds to 1417.
constexpr double kTwipsPerCm = 566.929;

// Nearest integer, halves to even; beyond 32 bits a range error.
int32_t RoundInner(double v) {
  // nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives
  // 4.
  const double r = std::nearbyint(v);
  // Written as a negated "inside" test so that NaN fails it too; casting NaN or an oversized
  // number to int32_t would be undefined.
  if (!(r >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        r <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
    throw ERangeError(u"Range check error");
  }
  return static_cast<int32_t>(r);
}

// Fixed-point text with the system's decimal separator.
UnicodeString Fixed(double v, int decimals) {
  UnicodeString s = FloatToStrF(v, ffFixed, 8, std::clamp(decimals, 0, 18));
  // ParseText accepts just the system separator, so a point left here would cut the number short
  // when the text is read back.
  if (ZqSystemDecimalSeparator != u'.') std::replace(s.begin(), s.end(), u'.', ZqSystemDecimalSeparator);
  return s;
}

// Menu item tags: BuildUnitMenu sets them, ShowUnitMenu and UnitItemClick choose by them.
enum : int { kTagInch = 1, kTagCm = 2, kTagPt = 3, kTagTwips = 4, kTagEmpty = 1000 };

}  // namespace

// ------------------------------------------------------------------ up-down

TZqUpDown::TZqUpDown(TZqValueEdit* edit) : QWidget(edit), FEdit(edit) {
  setObjectName(QStringLiteral("UpDown"));
  setCursor(Qt::ArrowCursor);
  // A click on the buttons leaves the focus where it is, so spinning does not run the edit's focus
  // handlers.
  setFocusPolicy(Qt::NoFocus);
}

void TZqUpDown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int half = height() / 2;
  // An odd height gives its spare pixel to the lower button: 21 splits into 10 and 11.
  const QRect parts[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
  for (int i = 0; i < 2; ++i) {
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = parts[i];
    // FPressed is 1 for the upper button, -1 for the lower one and 0 when neither is held.
    if (FPressed == (i == 0 ? 1 : -1)) button.state |= QStyle::State_Sunken;
    else button.state |= QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = parts[i].adjusted(3, 1, -3, -1);
    style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                           &arrow, &painter, this);
  }
}

void TZqUpDown::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  FPressed = event->position().y() < height() / 2.0 ? 1 : -1;
  update();
  // The change the button asks for is never taken as such: it becomes a
  // spin of the edit.
  if (FPressed > 0) FEdit->UpClick();
  else FEdit->DownClick();
}

void TZqUpDown::mouseReleaseEvent(QMouseEvent*) {
  FPressed = 0;
  update();
}

// --------------------------------------------------------------- value edit

TZqValueEdit::TZqValueEdit(QWidget* parent) : QLineEdit(parent), FUpDn(new TZqUpDown(this)) {
  FSilent = true;
  // Written before textChanged is connected and under FSilent, so a new edit starts without a
  // recorded change.
  setText(QStringLiteral("0"));
  FSilent = false;
  connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
  StepFromUnit();
  setMinimumHeight(MinimumHeight());
  PlaceUpDown();
  UpdateLook();
}

TZqValueEdit::~TZqValueEdit() = default;

// Applied both when reading and when writing. Without AllowNegative -50 becomes 0; a multiple is
// at least 240, shown as 1.0; a percentage of 130 becomes 100.
int32_t TZqValueEdit::Clamp(int32_t v) const {
  if (v < 0 && !AllowNegative) v = 0;
  if (FUnit == euMultiple && v < 240) v = 240;
  if (FUnit == euPercent) v = std::clamp(v, 0, 100);
  return v;
}

// Reads the leading run of number characters and stops at the first other one, so "2.5 cm" gives
// 2.5 and the unit suffix is ignored. On false the number is 0. A run that is no number also
// rewrites the field, so reading a value can change the text.
bool TZqValueEdit::ParseText(double& number) {
  number = 0;
  const UnicodeString text = FromQ(this->text());
  if (text.empty()) return false;
  UnicodeString digits;
  if (text == u"0") {
    digits = text;
  } else {
    for (char16_t c : text) {
      const bool ok = (c >= u'0' && c <= u'9') || c == ZqSystemDecimalSeparator ||
                      (AllowNegative && c == u'-');
      if (!ok) break;
      digits.push_back(c);
    }
  }
  if (digits.empty()) return false;
  // TryStrToFloat gets a point whatever the system separator is.
  std::replace(digits.begin(), digits.end(), ZqSystemDecimalSeparator, u'.');
  if (!TryStrToFloat(digits, number)) {
    // A number that is none ("1.2.3", "5-"): the field shows 0 again.
    number = 0;
    // Silent, because a mere read of the value must not raise OnChange.
    FSilent = true;
    setText(QStringLiteral("0"));
    FSilent = false;
    return false;
  }
  return true;
}

// Examples: 0.5 in gives 720, 12 pt gives 240, a multiple of 1.5 gives 360. A product beyond 32
// bits, such as 2000000 in, raises ERangeError, which passes through Value to its caller.
int32_t TZqValueEdit::ToInner(double v) const {
  switch (FUnit) {
    case euInch: return RoundInner(v * 1440);
    case euCm: return RoundInner(v * kTwipsPerCm);
    case euPt: return RoundInner(v * 20);
    case euMultiple: return std::max(RoundInner(v * 240), 240);
    case euTwips:
    case euPercent:
    case euStandard: break;
  }
  return RoundInner(v);
}

// The reverse of ToInner: 1440 is "1.00 in" or "2.54 cm" with Precision 2.
UnicodeString TZqValueEdit::TextOf(int32_t n) const {
  switch (FUnit) {
    case euTwips: return NoUnitText ? IntToStr(n) : IntToStr(n) + u" tw";
    case euInch: return Fixed(n / 1440.0, Precision) + u" in";
    case euCm: return Fixed(n / kTwipsPerCm, Precision) + u" cm";
    // Whole points, the rest cut off: 30 twips show as "1 pt", which reads back as 20.
    case euPt: return IntToStr(n / 20) + u" pt";
    case euPercent: return IntToStr(n) + u" %";
    case euMultiple: return Fixed(n / 240.0, 1);
    case euStandard: break;
  }
  return IntToStr(n);
}

// An empty or unreadable text counts as 0 and is still clamped, so a multiple then answers 240.
int32_t TZqValueEdit::Value() {
  double number = 0;
  if (!ParseText(number)) return Clamp(0);
  return Clamp(ToInner(number));
}

// The number as written, without unit or limits: "2.5 cm" answers 2 here but 1417 from Value.
int32_t TZqValueEdit::IntValue() {
  double number = 0;
  if (!ParseText(number)) return 0;
  return RoundInner(number);
}

// Restores the former FSilent instead of clearing it, so calls may nest inside another silent
// stretch.
void TZqValueEdit::PutText(const UnicodeString& text) {
  const bool silent = FSilent;
  FSilent = true;
  setText(ToQ(text));
  FSilent = silent;
}

void TZqValueEdit::FormatValue(int32_t NewValue) {
  UnicodeString text = TextOf(NewValue);
  if (!Loading && OnFormatValue) OnFormatValue(Sender(), FUnit, NewValue, text);
  PutText(text);
}

// Rewrites the text for the same amount, as after a change of unit; ValueHasChanged, OnChange and
// the undefined state are left alone.
void TZqValueEdit::ChangeValue(int32_t NewValue) {
  const bool saved = FInKeyPress;
  FInKeyPress = true;
  FormatValue(Clamp(NewValue));
  FInKeyPress = saved;
}

// FormatValue writes silently, so TextChanged does not report this change; the flag and OnChange
// are handled here instead.
void TZqValueEdit::SetValueProp(int32_t NewValue) {
  FUndefined = false;
  FormatValue(Clamp(NewValue));
  UpdateLook();
  if (!Loading) {
    ValueHasChanged = true;
    if (OnChange) OnChange(Sender());
  }
}

// Like SetValueProp but without recording or announcing a change.
void TZqValueEdit::SetValue(int32_t NewValue) {
  FUndefined = false;
  FormatValue(Clamp(NewValue));
  UpdateLook();
}

void TZqValueEdit::SetIntValue(int32_t NewValue) {
  if (Loading) return;
  SetValue(NewValue);
}

// Shows a number that still counts as undefined. The flag is set last because SetValueProp clears
// it; OnChange therefore runs while the flag is still off.
void TZqValueEdit::SetUndefinedValue(int32_t NewValue) {
  SetValueProp(NewValue);
  FUndefined = true;
  UpdateLook();
}

bool TZqValueEdit::Undefined() const { return FUndefined || text().isEmpty(); }

// True empties the field silently, false keeps its text. The menu's mark is cleared in both cases,
// so SetUndefinedVal has to set it afterwards.
void TZqValueEdit::SetUndefined(bool Value) {
  FUndefined = Value;
  FChangeToUndefined = false;
  if (Value) PutText(u"");
  UpdateLook();
}

// The result is in twips whatever unit is shown: 2.54 cm and 1 inch both give 1440.
void TZqValueEdit::SetValueAsInchOrCM(double NewValue, bool AsInch) {
  SetValue(RoundInner(AsInch ? NewValue * 1440 : NewValue / 2.54 * 1440));
}

// Reading uses up the flag: after an edit the first call answers the new value, the next one
// answers Old again.
int32_t TZqValueEdit::GetValue_VHC(int32_t Old) {
  const int32_t result = ValueHasChanged ? Value() : Old;
  ValueHasChanged = false;
  return result;
}

void TZqValueEdit::TextChanged() {
  if (FSilent) return;
  ValueHasChanged = true;
  // Typing and an emptied field are recorded but not announced, so OnChange handlers do not see
  // half-typed numbers.
  if (FInKeyPress || text().isEmpty()) return;
  if (OnChange) OnChange(Sender());
}

// Steps in inner units: 144 is 0.1 inch, 56 just under 0.1 cm (56.69), 20 one point and 120 half a
// multiple.
void TZqValueEdit::StepFromUnit() {
  switch (FUnit) {
    case euInch: FIncrement = 144; break;
    case euCm: FIncrement = 56; break;
    case euPt: FIncrement = 20; break;
    case euMultiple: FIncrement = 120; break;
    case euTwips:
    case euPercent:
    case euStandard: FIncrement = 1; break;
  }
}

void TZqValueEdit::SetUnitType(TZqEditUnit NewUnit) {
  if (NewUnit == FUnit) return;
  const bool defined = !Undefined();
  // Has to be read before FUnit changes, since the same text means another amount in the new unit:
  // "1.00 in" is 1440 and becomes "2.54 cm".
  const int32_t old = defined ? Value() : 0;
  const bool special = [](TZqEditUnit u) { return u == euPercent || u == euMultiple; }(NewUnit) ||
                       FUnit == euPercent || FUnit == euMultiple;
  FUnit = NewUnit;
  // Percent and multiple are no lengths, so nothing is converted to or from them; a defined field
  // that turns to percent starts at 100.
  if (special) {
    if (NewUnit == euPercent && defined) SetValueProp(100);
  } else if (defined) {
    ChangeValue(old);
  }
  StepFromUnit();
  if (OnUnitChange) OnUnitChange(Sender());
}

// A set holding just multiple or just percent forces that unit; with other sets the current unit
// stays, even when the set lacks it.
void TZqValueEdit::SetAvailableUnits(TZqEditUnits Value) {
  FAvailableUnits = Value;
  if (Value == TZqEditUnits{euMultiple}) SetUnitType(euMultiple);
  else if (Value == TZqEditUnits{euPercent}) SetUnitType(euPercent);
}

// ------------------------------------------------------------------ spinning

void TZqValueEdit::Spin(int direction) {
  if (isReadOnly()) {
    MessageBeep(MB_OK);
    return;
  }
  // Starts from the text as it stands, typed digits included. The sum is made in 64 bits because a
  // value near the 32-bit limit plus the step would overflow.
  const int64_t next = static_cast<int64_t>(Value()) + direction * static_cast<int64_t>(FIncrement);
  const auto bounded = static_cast<int32_t>(std::clamp<int64_t>(
      next, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  FUndefined = false;
  FormatValue(Clamp(bounded));
  UpdateLook();
  if (!Loading) {
    ValueHasChanged = true;
    if (OnChange) OnChange(Sender());
  }
  // Comes after OnChange, so these handlers find the new text in place. Both events also run when
  // the limits kept the value, as with 100 % spun up.
  if (direction > 0) {
    if (OnUpClick) OnUpClick(Sender());
  } else if (OnDownClick) {
    OnDownClick(Sender());
  }
}

void TZqValueEdit::UpClick() { Spin(1); }
void TZqValueEdit::DownClick() { Spin(-1); }

// -------------------------------------------------------------------- typing

bool TZqValueEdit::IsValidChar(char16_t Key) {
  if (Key > 255) return false;
  return Key == 8 || Key == 27 || (Key >= u'0' && Key <= u'9') || Key == ZqSystemDecimalSeparator;
}

void TZqValueEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    if (key == Qt::Key_Up) UpClick();
    else DownClick();
    QLineEdit::keyPressEvent(event);
    return;
  }
  // Paste and cut are matched before the character filter, and run through their own methods so
  // that the result is formatted again.
  if (event->matches(QKeySequence::Paste)) {
    PasteValue();
    return;
  }
  if (event->matches(QKeySequence::Cut)) {
    CutValue();
    return;
  }
  // Moving, selecting, copying and the keys of the dialog (Tab, Enter)
  // are no typing.
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll) ||
      key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
      key == Qt::Key_Enter) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QString typed = event->text();
  char16_t ch = 0;
  // Backspace and Escape are told by their key, so the filter sees 8 and 27 whatever text the
  // event carries.
  if (key == Qt::Key_Backspace) ch = 8;
  else if (key == Qt::Key_Escape) ch = 27;
  else if (!typed.isEmpty()) ch = typed.at(0).unicode();
  if (ch == 0) {
    // Keys without a character (arrows, Home, Delete).
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (!IsValidChar(ch)) {
    MessageBeep(MB_OK);
    event->accept();
    return;
  }
  // Makes TextChanged record the keystroke without raising OnChange.
  FInKeyPress = true;
  QLineEdit::keyPressEvent(event);
  FInKeyPress = false;
  if (FUndefined) {
    FUndefined = false;
    UpdateLook();
  }
}

void TZqValueEdit::PasteValue() {
  if (!EditorEnabled || isReadOnly()) return;
  // One change for the whole paste: the one that shows the value.
  const bool saved = FInKeyPress;
  FInKeyPress = true;
  paste();
  FInKeyPress = saved;
  // Brings the pasted text into the field's form: "3" in a centimetre field becomes "3.00 cm" with
  // Precision 2, and text without a leading number becomes the lowest reading, Clamp(0).
  SetValueProp(Value());
}

void TZqValueEdit::CutValue() {
  if (!EditorEnabled || isReadOnly()) return;
  const bool saved = FInKeyPress;
  FInKeyPress = true;
  cut();
  FInKeyPress = saved;
  // Cutting the whole text leaves a formatted zero (1.0 for a multiple), not an empty field.
  SetValueProp(Value());
}

void TZqValueEdit::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // No vertical turn, as with a sideways wheel: the toolkit decides.
  if (delta == 0) {
    QLineEdit::wheelEvent(event);
    return;
  }
  TShiftState shift;
  if (event->modifiers() & Qt::ShiftModifier) shift.Include(ssShift);
  if (event->modifiers() & Qt::ControlModifier) shift.Include(ssCtrl);
  const QPoint at = event->position().toPoint();
  const POINT pos{at.x(), at.y()};
  bool handled = false;
  if (delta < 0) {
    if (OnMouseWheelDown) OnMouseWheelDown(Sender(), shift, pos, handled);
    // One step per event, however large the turn, unless the handler claimed it.
    if (!handled) DownClick();
  } else {
    if (OnMouseWheelUp) OnMouseWheelUp(Sender(), shift, pos, handled);
    if (!handled) UpClick();
  }
  event->accept();
}

// ------------------------------------------------------------------ unit menu

void TZqValueEdit::BuildUnitMenu() {
  // The menu is kept until the focus changes; units made available meanwhile appear once it is
  // built anew.
  if (FPopUp) return;
  FPopUp = std::make_unique<TPopupMenu>(nullptr);
  auto add = [this](const UnicodeString& caption, int tag) {
    auto* item = new TMenuItem(FPopUp.get());
    item->SetCaption(caption);
    item->SetTag(tag);
    item->OnClick = [this](TObject* s) { UnitItemClick(s); };
    FPopUp->Items().Add(item);
    return item;
  };
  if (FAvailableUnits.Contains(euInch)) add(GetVCLString(meUnitInch), kTagInch);
  if (FAvailableUnits.Contains(euCm)) add(GetVCLString(meUnitCm), kTagCm);
  if (FAvailableUnits.Contains(euPt)) add(u"Pt", kTagPt);
  if (FAvailableUnits.Contains(euTwips)) add(u"Twips", kTagTwips);
  FUndefinedPop = nullptr;
  if (AllowUndefined) FUndefinedPop = add(u"<empty>", kTagEmpty);
}

void TZqValueEdit::ShowUnitMenu(int x, int y) {
  BuildUnitMenu();
  TMenuItem& items = FPopUp->Items();
  // The menu is reused between showings, so its check marks are set afresh each time.
  for (int i = 0; i < items.Count(); ++i) {
    TMenuItem* item = items.Items(i);
    switch (item->Tag()) {
      case kTagInch: item->SetChecked(FUnit == euInch); break;
      case kTagCm: item->SetChecked(FUnit == euCm); break;
      case kTagPt: item->SetChecked(FUnit == euPt); break;
      case kTagTwips: item->SetChecked(FUnit == euTwips); break;
      case kTagEmpty: item->SetChecked(FChangeToUndefined); break;
      default: break;
    }
  }
  FPopUp->Popup(x, y);
}

void TZqValueEdit::UnitItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item == nullptr) return;
  switch (item->Tag()) {
    case kTagInch: SetUnitType(euInch); break;
    case kTagCm: SetUnitType(euCm); break;
    case kTagPt: SetUnitType(euPt); break;
    case kTagTwips: SetUnitType(euTwips); break;
    case kTagEmpty: SetUndefinedVal(Sender); break;
    default: break;
  }
}

void TZqValueEdit::SetUndefinedVal(TObject*) {
  // Choosing the entry a second time just takes its mark away; the field stays empty until a value
  // is set or typed.
  if (FChangeToUndefined) {
    FChangeToUndefined = false;
    return;
  }
  SetUndefined(true);
  FChangeToUndefined = true;
}

void TZqValueEdit::mousePressEvent(QMouseEvent* event) {
  // The unit menu serves length units alone, and gives way to a menu of the program's own.
  if (event->button() == Qt::RightButton && PopupMenu == nullptr && !FAvailableUnits.Empty() &&
      FUnit != euPercent && FUnit != euMultiple && FUnit != euStandard) {
    const QPoint global = event->globalPosition().toPoint();
    ShowUnitMenu(global.x(), global.y());
    event->accept();
    return;
  }
  QLineEdit::mousePressEvent(event);
}

void TZqValueEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The unit menu stands in for the toolkit's edit menu; a menu of the
  // program's own shows instead when there is one.
  if (PopupMenu != nullptr) PopupMenu->Popup(event->globalPos().x(), event->globalPos().y());
  event->accept();
}

void TZqValueEdit::focusInEvent(QFocusEvent* event) {
  FPopUp.reset();
  // Points into the menu just freed, so the two are cleared together.
  FUndefinedPop = nullptr;
  QLineEdit::focusInEvent(event);
  // With the left button down the click itself places the cursor or starts a selection, which
  // selecting everything would undo.
  if (AutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton)) {
    // After the toolkit placed the cursor for the focus change.
    QTimer::singleShot(0, this, [this] { selectAll(); });
  }
}

void TZqValueEdit::focusOutEvent(QFocusEvent* event) {
  FPopUp.reset();
  FUndefinedPop = nullptr;
  QLineEdit::focusOutEvent(event);
}

// -------------------------------------------------------------------- layout

int TZqValueEdit::MinimumHeight() const {
  const int fontHeight = QFontMetrics(font()).height();
  const int systemHeight = QFontMetrics(QApplication::font()).height();
  const int border = 1;
  // With both fonts 16 high this gives 4 + 16 + 4 + 2 = 26.
  return 4 * border + fontHeight + std::min(fontHeight, systemHeight) / 4 + 2;
}

QRect TZqValueEdit::TextRect() const {
  // QRect takes its corner points as inclusive, hence the extra 1 off each far edge; the sides
  // match the text margins set in PlaceUpDown.
  return QRect(QPoint(4, 0), QPoint(width() - TZqUpDown::kWidth - 2 - 1, height() - 1));
}

void TZqValueEdit::PlaceUpDown() {
  if (hasFrame()) {
    // Inside a frame the buttons keep one pixel clear of it; the height is held at 0 or more for a
    // field lower than two pixels.
    FUpDn->setGeometry(width() - TZqUpDown::kWidth - 1, 1, TZqUpDown::kWidth,
                       std::max(height() - 2, 0));
  } else {
    FUpDn->setGeometry(width() - TZqUpDown::kWidth, 0, TZqUpDown::kWidth, height());
  }
  // Keeps the text from running under the buttons.
  setTextMargins(4, 0, TZqUpDown::kWidth + 2, 0);
}

void TZqValueEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceUpDown();
}

void TZqValueEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) FUpDn->setEnabled(isEnabled());
  if (event->type() == QEvent::FontChange) {
    // A smaller height is raised to what shows the text.
    setMinimumHeight(MinimumHeight());
    PlaceUpDown();
  }
}

// Both colours come from the application's palette, not the edit's own, so the greyed text of an
// undefined value can be turned back. A text colour set on the edit from outside is replaced here.
void TZqValueEdit::UpdateLook() {
  QPalette p = palette();
  const QColor shadow = QApplication::palette().color(QPalette::Mid);
  const QColor text = QApplication::palette().color(QPalette::Text);
  p.setColor(QPalette::Text, FUndefined ? shadow : text);
  setPalette(p);
}
