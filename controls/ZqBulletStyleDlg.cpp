/*
 * Lets the user edit the numbering attributes of one text style in a modal form, and holds the
 * helpers for number kinds, sizes, fonts and colours that the form works with. EditStyleNums is
 * the way in: it loads the attributes into the controls through the setters, runs the form, and on
 * OK deletes the numbering range of the style and writes it anew from the getters. Values the
 * controls cannot show exactly are remembered beside them, such as the given indent and a kind
 * missing from the list. A change of font runs through SelectFontChange, which keeps both text
 * edits in the face the number will have.
 */
#include "controls/ZqBulletStyleDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <string>
#include <vector>

#include "controls/ZqSymbolDlg.h"
#include "controls/ZqTBFonts.h"
#include "controls/ZqValueEdit.h"
#include "platform/graphics/colors.h"
#include "platform/qt/dialog_keys.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

// ------------------------------------------------------------ shared parts

const char16_t* const ZqNumberKindItems[ZqNumberKindItemCount] = {
    u" ", u"*", u"+", u"1 2 3", u"I II III IV", u"i ii iii iv", u"A B C", u"a b c"};

// Sizes in points, spelled as SizeText writes them, so that SetFontSize finds the entry by its
// text.
const char16_t* const ZqNumberSizeItems[15] = {u"6",  u"7",  u"8",  u"9",  u"10",
                                               u"11", u"12", u"15", u"18", u"22",
                                               u"28", u"36", u"48", u"56", u"72"};

// Collects the digits without the point and counts the places after it, then scales to hundredths
// in whole numbers, free of floating point error. "10,5" gives digits 105 with one place, so 1050.
// On failure Hundredths is 0, which FontSize relies on for blank or unreadable text.
bool ZqReadFontSizeText(const UnicodeString& Text, int32_t& Hundredths) {
  Hundredths = 0;
  // Blanks around the number are allowed; a decimal comma counts as a
  // point.
  size_t first = 0;
  // Past the last character that counts; the two loops close in from both ends and meet on a text
  // of blanks alone.
  size_t last = Text.size();
  while (first < last && Text[first] == u' ') ++first;
  while (last > first && Text[last - 1] == u' ') --last;
  if (first == last) return false;
  std::string digits;
  bool point = false;
  int places = 0;
  for (size_t i = first; i < last; ++i) {
    const char16_t c = Text[i];
    if (c >= u'0' && c <= u'9') {
      if (point) ++places;
      // More places than a hundredth carry nothing but rounding; more
      // digits than an attribute holds make no size.
      if (digits.size() >= 12) return false;
      digits.push_back(static_cast<char>(c));
    } else if ((c == u'.' || c == u',') && !point) {
      point = true;
    } else {
      // A sign, an inner blank or a second point or comma ends up here.
      return false;
    }
  }
  // A lone point has no digits, and std::stoll would throw on the empty string. ".5" and "5." both
  // pass.
  if (digits.empty()) return false;
  // Whole hundredths, the rest rounded half up.
  int64_t hundredths = std::stoll(digits);
  // Fills up missing places: "12" has none and is multiplied by 100, "10.5" has one and is
  // multiplied by 10. With at most 12 digits the product stays far inside 64 bits.
  for (int i = places; i < 2; ++i) hundredths *= 10;
  if (places > 2) {
    // "7.125" arrives as 7125 with three places: the divisor is 10, and (7125 + 5) / 10 gives 713.
    int64_t divisor = 1;
    for (int i = 2; i < places; ++i) divisor *= 10;
    hundredths = (hundredths + divisor / 2) / divisor;
  }
  // A size lives in a signed 24-bit attribute value.
  if (hundredths < 1 || hundredths > 8388607) return false;
  Hundredths = static_cast<int32_t>(hundredths);
  return true;
}

int32_t ZqNumberFontCharset(const UnicodeString& FontName) {
  const QString name = ToQ(FontName);
  // Wingdings is compared by its first nine letters, so that "Wingdings 2" and "Wingdings 3" count
  // as symbol fonts too; the other two names must match whole.
  if (name.compare(QStringLiteral("Symbol"), Qt::CaseInsensitive) == 0 ||
      name.left(9).compare(QStringLiteral("Wingdings"), Qt::CaseInsensitive) == 0 ||
      name.compare(QStringLiteral("Webdings"), Qt::CaseInsensitive) == 0) {
    return 2;
  }
  return 1;
}

void TZqNumComboBox::showPopup() {
  // Runs before the list opens, so that a handler can still change what it will show.
  if (OnDropDown) OnDropDown();
  QComboBox::showPopup();
}

void TZqNumComboBox::hidePopup() {
  QComboBox::hidePopup();
  if (OnCloseUp) OnCloseUp();
}

std::function<bool(TColor& Color)> TZqNumberColorDialog::Driver;

namespace {

// A TColor keeps red in its lowest byte, the reverse of the usual RRGGBB order: 0x0000FF is pure
// red. ColorToRGB comes first because a TColor may name a system colour instead of holding the
// three bytes.
QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

}  // namespace

bool TZqNumberColorDialog::Execute(QWidget* Parent) {
  // A driver, when set, stands in for the system's colour dialog: it changes Color by reference
  // and its result counts as OK or Cancel.
  if (Driver) return Driver(Color);
  // clNone is no colour the picker could start from, so it opens at black. After a cancel Color
  // keeps its old value, clNone included.
  const QColor start = Color == clNone ? QColor(Qt::black) : ToQColor(Color);
  const QColor chosen = QColorDialog::getColor(start, Parent);
  if (!chosen.isValid()) return false;
  Color = FromQColor(chosen);
  return true;
}

// ---------------------------------------------------------------- the form

namespace {

// The number text of a size in points: as few places as it needs.
QString SizeText(double points) {
  // The two fixed places guarantee a point, which stops the loop below from eating zeros of the
  // whole part: 10 becomes "10.00", then "10.", then "10", while 10.5 ends as "10.5".
  QString text = QString::number(points, 'f', 2);
  while (text.endsWith(u'0')) text.chop(1);
  if (text.endsWith(u'.')) text.chop(1);
  return text;
}

}  // namespace

TZqBulletStyleDialog::TZqBulletStyleDialog(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqBulletStyleDialog");
  SetCaption(u"Edit NumberStyle");
  QWidget* w = Widget();

  labType = ZqMakeLabel("labType", "Type:", w, 8, 10, 84);
  SelectType = new QComboBox(w);
  SelectType->setObjectName(QStringLiteral("SelectType"));
  SelectType->setGeometry(96, 10, 150, 22);
  // The index of an entry is used as a TZqNumberStyle value by Style and SetStyle, so the order of
  // the items must follow that enumeration.
  for (const char16_t* item : ZqNumberKindItems) SelectType->addItem(ToQ(item));

  labTextB = ZqMakeLabel("labTextB", "Text Before:", w, 8, 40, 84);
  EditTextB = new QLineEdit(w);
  EditTextB->setObjectName(QStringLiteral("EditTextB"));
  EditTextB->setGeometry(96, 40, 122, 22);
  btnSelectSymbol = new QToolButton(w);
  btnSelectSymbol->setObjectName(QStringLiteral("btnSelectSymbol"));
  btnSelectSymbol->setText(QStringLiteral("..."));
  btnSelectSymbol->setGeometry(222, 40, 24, 22);

  labTextA = ZqMakeLabel("labTextA", "Text After:", w, 8, 70, 84);
  EditTextA = new QLineEdit(w);
  EditTextA->setObjectName(QStringLiteral("EditTextA"));
  EditTextA->setGeometry(96, 70, 122, 22);

  labFont = ZqMakeLabel("labFont", "Font:", w, 8, 100, 84);
  SelectFont = new TZqNumComboBox(w);
  SelectFont->setObjectName(QStringLiteral("SelectFont"));
  SelectFont->setEditable(true);
  SelectFont->setInsertPolicy(QComboBox::NoInsert);
  SelectFont->setGeometry(96, 100, 122, 22);
  btnSelectFont = new QToolButton(w);
  btnSelectFont->setObjectName(QStringLiteral("btnSelectFont"));
  btnSelectFont->setText(QStringLiteral("..."));
  btnSelectFont->setGeometry(222, 100, 24, 22);

  labSize = ZqMakeLabel("labSize", "Size:", w, 8, 130, 84);
  cbxFontSize = new TZqNumComboBox(w);
  cbxFontSize->setObjectName(QStringLiteral("cbxFontSize"));
  cbxFontSize->setEditable(true);
  cbxFontSize->setInsertPolicy(QComboBox::NoInsert);
  // A typed size is taken as typed, not completed to an entry.
  cbxFontSize->setCompleter(nullptr);
  cbxFontSize->setGeometry(96, 130, 70, 22);
  // The blank entry means no size of its own: the text does not read as a size, and no size
  // attribute is written.
  cbxFontSize->addItem(QString());
  for (const char16_t* item : ZqNumberSizeItems) cbxFontSize->addItem(ToQ(item));

  labIndent = ZqMakeLabel("labIndent", "Indent:", w, 8, 160, 84);
  EditIndent = new TZqValueEdit(w);
  EditIndent->setObjectName(QStringLiteral("EditIndent"));
  EditIndent->SetAvailableUnits(TZqEditUnits{euInch, euCm, euPt});
  EditIndent->SetUnitType(ZqDefaultMeasureUnit == ZqUnitCm ? euCm : euInch);
  EditIndent->AllowNegative = false;
  EditIndent->setGeometry(96, 160, 100, 24);

  CheckUsePrev = new QCheckBox(QStringLiteral("Legal mode: 1)   1.1)    1.1.1)"), w);
  CheckUsePrev->setObjectName(QStringLiteral("CheckUsePrev"));
  CheckUsePrev->setGeometry(8, 192, 238, 22);

  btnOK = new QPushButton(QStringLiteral("OK"), w);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnOK->setGeometry(86, 224, 76, 26);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), w);
  SetCancelButton(btnCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(170, 224, 76, 26);
  SetBounds(0, 0, 256, 260);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
  }

  // The lambdas hold a bare pointer to the form and no context object, so Qt drops them only with
  // the sending button or box. That is why the destructor silences the parts.
  QObject::connect(btnOK, &QPushButton::clicked, [this] {
    aModalResult = mrOk;
    SetModalResult(mrOk);
  });
  QObject::connect(btnCancel, &QPushButton::clicked, [this] {
    aModalResult = mrCancel;
    SetModalResult(mrCancel);
  });
  // Uses activated, which fires on a choice by the user and not on setCurrentIndex, so loading a
  // style through SetStyle never puts a bullet into its text.
  QObject::connect(SelectType, &QComboBox::activated, [this](int) { SelectTypeChange(); });
  // currentTextChanged also fires for typed text and for changes made by code, so SetFontName can
  // rely on it to refresh the edits.
  QObject::connect(SelectFont, &QComboBox::currentTextChanged,
                   [this](const QString&) { SelectFontChange(); });
  QObject::connect(cbxFontSize, &QComboBox::currentTextChanged,
                   [this](const QString&) { SelectFontChange(); });
  QObject::connect(btnSelectSymbol, &QToolButton::clicked, [this] { btnSelectSymbolClick(); });
  QObject::connect(btnSelectFont, &QToolButton::clicked, [this] { btnSelectFontClick(); });

  FormCreate();
}

TZqBulletStyleDialog::~TZqBulletStyleDialog() {
  // The parts go after the form's own members: they tell the form nothing
  // more.
  for (QObject* part : Widget()->findChildren<QObject*>()) part->blockSignals(true);
}

void TZqBulletStyleDialog::FormCreate() {
  // Both blockers last to the end of the method, so filling the lists does not run
  // SelectFontChange over and over; DoShow runs it once instead.
  const QSignalBlocker blockFont(SelectFont);
  SelectFont->clear();
  SelectFont->addItem(QString());
  for (const UnicodeString& name : ZqInstalledFontNames()) SelectFont->addItem(ToQ(name));
  SelectFont->setCurrentIndex(0);
  SelectType->setCurrentIndex(0);
  const QSignalBlocker blockSize(cbxFontSize);
  cbxFontSize->setCurrentIndex(-1);
  cbxFontSize->setEditText(QString());
}

void TZqBulletStyleDialog::DoShow() {
  TZqShadedForm::DoShow();
  // The boxes were filled with their signals blocked, and SetFontName does nothing for an empty
  // name, so the edits may not yet have their font and charset.
  SelectFontChange();
  if (OnFormShown) {
    // The zero timer lets the hook run from the event loop, once the form is up. The widget as
    // context cancels the call if the form goes first, and the hook is tested again because it may
    // have been cleared meanwhile.
    QTimer::singleShot(0, Widget(), [this] {
      if (OnFormShown) OnFormShown(*this);
    });
  }
}

// ---------------------------------------------------------------- views

int TZqBulletStyleDialog::Style() const { return SelectType->currentIndex(); }

void TZqBulletStyleDialog::SetStyle(int Value) {
  // A kind outside the list leaves nothing selected; EditStyleNums reads that -1 later as a sign
  // to keep the style's own kind.
  SelectType->setCurrentIndex(Value >= 0 && Value < SelectType->count() ? Value : -1);
}

UnicodeString TZqBulletStyleDialog::FontName() const { return FromQ(SelectFont->currentText()); }

void TZqBulletStyleDialog::SetFontName(const UnicodeString& Value) {
  // An empty name leaves the box as it stands.
  if (Value.empty()) return;
  const QString name = ToQ(Value);
  for (int i = 0; i < SelectFont->count(); ++i) {
    // Ignores case, so a style's "arial" selects the entry "Arial" and takes over its spelling.
    if (SelectFont->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
      SelectFont->setCurrentIndex(i);
      return;
    }
  }
  // A font this machine lacks is still the style's font: no entry is
  // selected, but the name stays in the box and is written back on OK.
  {
    // Dropping the selection also clears the edit text, so the name is set after it. With the
    // signal blocked the edits do not pass through the empty name; SelectFontChange then runs once
    // with the final one.
    const QSignalBlocker block(SelectFont);
    SelectFont->setCurrentIndex(-1);
    SelectFont->setEditText(name);
  }
  SelectFontChange();
}

double TZqBulletStyleDialog::FontSize() const {
  int32_t hundredths = 0;
  ZqReadFontSizeText(FromQ(cbxFontSize->currentText()), hundredths);
  return hundredths / 100.0;
}

void TZqBulletStyleDialog::SetFontSize(double Value) {
  if (Value <= 0) {
    cbxFontSize->setCurrentIndex(-1);
    cbxFontSize->setEditText(QString());
    return;
  }
  const QString text = SizeText(Value);
  // 12 selects its entry, while 10.5 is not in the list and goes into the box as typed text.
  const int index = cbxFontSize->findText(text);
  if (index >= 0) {
    cbxFontSize->setCurrentIndex(index);
  } else {
    cbxFontSize->setCurrentIndex(-1);
    cbxFontSize->setEditText(text);
  }
}

TColor TZqBulletStyleDialog::FontColor() const { return FFontColor; }

void TZqBulletStyleDialog::SetFontColor(TColor Value) {
  FFontColor = Value;
  for (QLineEdit* edit : {EditTextB, EditTextA}) {
    QPalette palette = edit->palette();
    // Shows the colour on the text of both edits. clNone takes the application's normal text
    // colour, yet FFontColor keeps clNone, so no colour is written on OK.
    palette.setColor(QPalette::Text, Value == clNone ? QApplication::palette().color(QPalette::Text)
                                                     : ToQColor(Value));
    edit->setPalette(palette);
  }
}

UnicodeString TZqBulletStyleDialog::TextB() const { return FromQ(EditTextB->text()); }
void TZqBulletStyleDialog::SetTextB(const UnicodeString& Value) { EditTextB->setText(ToQ(Value)); }
UnicodeString TZqBulletStyleDialog::TextA() const { return FromQ(EditTextA->text()); }
void TZqBulletStyleDialog::SetTextA(const UnicodeString& Value) { EditTextA->setText(ToQ(Value)); }
bool TZqBulletStyleDialog::UsePrev() const { return CheckUsePrev->isChecked(); }
void TZqBulletStyleDialog::SetUsePrev(bool Value) { CheckUsePrev->setChecked(Value); }

int32_t TZqBulletStyleDialog::Indent() {
  // The shown text is rounded to its unit: an untouched edit answers the
  // value it was given.
  if (!EditIndent->ValueHasChanged) return FIndent;
  // An emptied edit and a value out of range both count as no indent.
  if (EditIndent->text().trimmed().isEmpty()) return 0;
  try {
    return EditIndent->Value();
  } catch (const ERangeError&) {
    return 0;
  }
}

void TZqBulletStyleDialog::SetIndent(int32_t Value) {
  EditIndent->SetValue(Value);
  FIndent = Value;
  // Comes after SetValue, so that filling the edit does not pass for a change by the user and
  // Indent can return the exact value.
  EditIndent->ValueHasChanged = false;
}

// ------------------------------------------------------------- handlers

void TZqBulletStyleDialog::SelectFontChange() {
  UnicodeString name = FontName();
  // Without a font of its own the number is previewed in the font of the form, and the charset is
  // taken from the name actually used.
  if (name.empty()) name = TZqLocalizeForm::FontName();
  QFont font = Widget()->font();
  if (!name.empty()) font.setFamily(ToQ(name));
  FEditCharset = ZqNumberFontCharset(name);
  for (QLineEdit* edit : {EditTextB, EditTextA}) {
    edit->setFont(font);
    edit->setProperty("charset", FEditCharset);
  }
}

void TZqBulletStyleDialog::SelectTypeChange() {
  const int kind = Style();
  // Fills in a bullet character where Text Before is empty; a text already there is kept.
  if ((kind == zq_bullet || kind == zq_circle) && EditTextB->text().isEmpty()) {
    EditTextB->setText(QString(QChar(0x2022)));
  }
}

void TZqBulletStyleDialog::btnSelectSymbolClick() {
  TZqSymbolDlgEx symbols(nullptr);
  if (!FontName().empty()) symbols.FontName = FontName();
  symbols.Character = u'1';
  symbols.NotAttachedToEditBox = true;
  symbols.UseOKButton = true;
  if (symbols.Execute()) {
    SetFontName(symbols.FontName);
    // The chosen symbol replaces the whole of Text Before, and its font becomes the font of the
    // numbering, since the character may look different in another face. A cancel changes neither.
    SetTextB(UnicodeString(1, symbols.Character));
    QFont font = EditTextB->font();
    font.setFamily(ToQ(symbols.FontName));
    EditTextB->setFont(font);
  }
}

void TZqBulletStyleDialog::btnSelectFontClick() {
  // Despite its name and its place beside the font box, this button picks the colour of the number
  // text.
  ColorDialog1.Color = FontColor();
  if (ColorDialog1.Execute(Widget())) SetFontColor(ColorDialog1.Color);
}

// ------------------------------------------------------------- the run

bool TZqBulletStyleDialog::EditStyleNums(TZqTextStyle* Style) {
  // Returns true after OK, also when the numbering was removed, and false for a cancel or a
  // missing style. The style is not written to before OK.
  if (Style == nullptr) return false;
  TZqRTFProps* props = Style->RTFProps();
  int32_t value = 0;

  CheckUsePrev->setEnabled(true);
  const int32_t mode = Style->AGetDef(ZqAT_NumberMode, 0);
  const TZqNumberStyle kind = ZqModeToNumberStyle(mode);
  SetStyle(kind);
  SetUsePrev((Style->AGetDef(ZqAT_NumberFLAGS, 0) & ZqNumberFlagUsePrev) != 0);
  // The attribute holds a number that stands for the string, and 0 is taken as no text.
  SetTextA(Style->AGet(ZqAT_NumberTEXTA, value) && value != 0 ? Style->ANumberToString(value)
                                                              : UnicodeString());
  SetTextB(Style->AGet(ZqAT_NumberTEXTB, value) && value != 0 ? Style->ANumberToString(value)
                                                              : UnicodeString());
  if (props != nullptr && Style->AGet(ZqAT_NumberFONT, value))
    SetFontName(props->GetFontName(value));
  // The attribute counts hundredths of a point: 1050 is shown as 10.5.
  SetFontSize(Style->AGetDef(ZqAT_NumberFONTSIZE, 0) / 100.0);
  SetFontColor(Style->AGetColor(ZqAT_NumberFONTColor));
  SetIndent(Style->AGetDef(ZqAT_NumberINDENT, 0));

  if (ShowModal() != mrOk) return false;

  // The codes this form neither shows nor replaces survive the rewrite.
  struct TKept {
    int32_t code;
    int32_t value;
  };
  std::vector<TKept> kept;
  // Must be gathered before ADelAllFromTo below clears the numbering range.
  for (const int32_t code :
       {ZqAT_Number_STARTAT, ZqAT_Number_ALIGN, ZqAT_Number_SPACE, ZqAT_NumberFONTSTYLES,
        ZqAT_NumberPICTURE, ZqAT_Number_Group, ZqAT_Number_Abstract, ZqAT_Number_RES3}) {
    if (Style->AGet(code, value)) kept.push_back({code, value});
  }
  // Read before the deletion too. The legal mode bit is masked out, so the check box alone decides
  // it.
  const int32_t otherFlags = Style->AGetDef(ZqAT_NumberFLAGS, 0) & ~ZqNumberFlagUsePrev;

  // Clearing the whole range first means that a field emptied in the form leaves no old attribute
  // behind, as the steps below write just what is set.
  Style->ADelAllFromTo(ZqAT_NumberMode, ZqAT_Number_RES3);
  // No kind selected: the style's own kind is one the list does not
  // offer, and it stays.
  int32_t newMode = 0;
  // The parameter Style hides the method of the same name, hence the explicit this.
  if (this->Style() > zq_none) {
    newMode = ZqNumberStyleToMode(static_cast<TZqNumberStyle>(this->Style()));
  } else if (this->Style() < 0 && kind >= ZqNumberKindItemCount) {
    newMode = mode;
  }
  // No numbering is wanted: the range stays deleted, and the kept codes are dropped with it.
  if (newMode == 0) return true;

  Style->ASet(ZqAT_NumberMode, newMode);
  const int32_t flags = otherFlags | (UsePrev() ? ZqNumberFlagUsePrev : 0);
  if (flags != 0) Style->ASet(ZqAT_NumberFLAGS, flags);
  if (!TextA().empty()) Style->ASet(ZqAT_NumberTEXTA, Style->AStringToNumber(TextA()));
  if (!TextB().empty()) Style->ASet(ZqAT_NumberTEXTB, Style->AStringToNumber(TextB()));
  if (props != nullptr && !FontName().empty()) {
    // The style stores a font number, not a name, so the name is entered in the shared properties
    // first; a negative number means there is none to store.
    const int32_t fontNr = props->AddFontName(FontName());
    if (fontNr >= 0) Style->ASet(ZqAT_NumberFONT, fontNr);
  }
  if (const int32_t indent = Indent(); indent != 0) Style->ASet(ZqAT_NumberINDENT, indent);
  if (FontColor() != clNone) Style->ASetColor(ZqAT_NumberFONTColor, FontColor());
  int32_t hundredths = 0;
  // Reads the text again instead of going through FontSize, so the whole hundredths reach the
  // attribute without a detour over a double. Blank or unreadable text leaves the size unset.
  if (ZqReadFontSizeText(FromQ(cbxFontSize->currentText()), hundredths)) {
    Style->ASet(ZqAT_NumberFONTSIZE, hundredths);
  }
  for (const TKept& k : kept) Style->ASet(k.code, k.value);
  return true;
}
