/*
 * Edits a number style, either one simple style or the levels of an outline group, and draws a
 * sample of each level. The form works on copies: Init loads the styles found through NumStyles
 * into a text style and a text pattern per level, the control handlers change the current level's
 * copy, and ApplyStyles writes the copies back. SetrgLevelItemIndex switches the current level and
 * fills the controls from its copy, with FShowing and blocked signals keeping that filling from
 * counting as user input. NumStyles and either OutlineGroup or NumberStyleId must be set before
 * Init runs.
 */
#include "controls/ZqOutlineDefDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "controls/ZqSymbolDlg.h"
#include "controls/ZqTBFonts.h"
#include "controls/ZqValueEdit.h"
#include "platform/graphics/colors.h"
#include "platform/qt/dialog_keys.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

namespace {

// ColorToRGB first turns a system colour into a real one. Red sits in the low byte and blue in the
// third, so 0x00FF8000 becomes red 0, green 128, blue 255.
QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TZqValueEdit* MakeEdit(const char* name, QWidget* parent, int x, int y) {
  auto* edit = new TZqValueEdit(parent);
  edit->setObjectName(QString::fromUtf8(name));
  edit->setGeometry(x, y, 96, 24);
  return edit;
}

// Placeholder "{n}" of level n.
UnicodeString Placeholder(int level) {
  // The level becomes a single character, so this holds for levels 1 to 9 only: level 3 gives
  // "{3}".
  return u"{" + UnicodeString(1, static_cast<char16_t>(u'0' + level)) + u"}";
}

// The NumberMode that each item of the kind list writes.
constexpr int32_t kItemModes[ZqNumberKindItemCount] = {7, 24, 19, 1, 2, 3, 4, 5};

}  // namespace

// ------------------------------------------------------------ paint boxes

TZqLevelPaintBox::TZqLevelPaintBox(TZqOutlineDefDlg* Form, int Level, QWidget* parent)
    : QWidget(parent), FForm(Form), FLevel(Level) {}

// The box keeps no text or attributes of its own. The form draws from its level copies at each
// paint, so update() is enough to show a change.
void TZqLevelPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  FForm->PaintLevel(painter, FLevel, width(), height());
}

// A click on the sample selects its level, just as the radio button beside it does.
void TZqLevelPaintBox::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  FForm->LevelClick(FLevel);
}

// ---------------------------------------------------------------- the form

TZqOutlineDefDlg::TZqOutlineDefDlg(TComponent* AOwner) : TZqShadedForm(AOwner) {
  // The constructor builds the controls, gives them their starting values, connects the handlers
  // and then calls FormCreate. FormCreate comes last because it fills SelectFont and places the
  // level rows inside rgLevel.
  SetName(u"ZqOutlineDefDlg");
  SetCaption(u"Number Style");
  QWidget* w = Widget();

  grpType = new QGroupBox(QStringLiteral(" Type "), w);
  grpType->setObjectName(QStringLiteral("grpType"));
  grpType->setGeometry(8, 8, 300, 80);
  rbSimpleList = new QRadioButton(QStringLiteral("Simple List"), grpType);
  rbSimpleList->setObjectName(QStringLiteral("rbSimpleList"));
  rbSimpleList->setGeometry(10, 20, 130, 22);
  rbOutlineList = new QRadioButton(QStringLiteral("Hierarchic List"), grpType);
  rbOutlineList->setObjectName(QStringLiteral("rbOutlineList"));
  rbOutlineList->setGeometry(150, 20, 140, 22);
  rbOutlineList->setChecked(true);
  chUseParstyleLevel = new QCheckBox(QStringLiteral("Use level of paragraph style"), grpType);
  chUseParstyleLevel->setObjectName(QStringLiteral("chUseParstyleLevel"));
  chUseParstyleLevel->setGeometry(10, 48, 280, 22);
  chUseParstyleLevel->hide();

  grpProperties = new QGroupBox(QStringLiteral(" Definition "), w);
  grpProperties->setObjectName(QStringLiteral("grpProperties"));
  grpProperties->setGeometry(8, 96, 300, 280);
  labType = ZqMakeLabel("labType", "Type:", grpProperties, 10, 22, 80);
  SelectType = new QComboBox(grpProperties);
  SelectType->setObjectName(QStringLiteral("SelectType"));
  SelectType->setGeometry(96, 22, 140, 22);
  // The order of these items must match kItemModes, since SelectTypeChange uses the item's index
  // to look up the mode: item 0 writes 7, item 3 writes 1.
  for (const char16_t* item : ZqNumberKindItems) SelectType->addItem(ToQ(item));

  labNumberText = ZqMakeLabel("labNumberText", "Text:", grpProperties, 10, 52, 80);
  edNumberText = new QLineEdit(grpProperties);
  edNumberText->setObjectName(QStringLiteral("edNumberText"));
  edNumberText->setGeometry(96, 52, 110, 22);
  btnSymbol = new QToolButton(grpProperties);
  btnSymbol->setObjectName(QStringLiteral("btnSymbol"));
  btnSymbol->setText(QString(QChar(0x00B5)));
  {
    // The font belongs to this button alone and makes the character appear as a Wingdings symbol
    // instead of a micro sign.
    QFont font = btnSymbol->font();
    font.setFamily(QStringLiteral("Wingdings"));
    btnSymbol->setFont(font);
  }
  btnSymbol->setGeometry(210, 52, 24, 22);
  cbInsertLevel = new TZqNumComboBox(grpProperties);
  cbInsertLevel->setObjectName(QStringLiteral("cbInsertLevel"));
  cbInsertLevel->setGeometry(238, 52, 52, 22);

  labFont = ZqMakeLabel("labFont", "Font:", grpProperties, 10, 82, 80);
  SelectFont = new TZqNumComboBox(grpProperties);
  SelectFont->setObjectName(QStringLiteral("SelectFont"));
  SelectFont->setEditable(true);
  // A typed name stays in the edit field and is not added to the list, so a font that is not
  // installed can be entered too.
  SelectFont->setInsertPolicy(QComboBox::NoInsert);
  SelectFont->setGeometry(96, 82, 164, 22);
  btnSelectFont = new QToolButton(grpProperties);
  btnSelectFont->setObjectName(QStringLiteral("btnSelectFont"));
  btnSelectFont->setText(QStringLiteral("..."));
  btnSelectFont->setGeometry(264, 82, 24, 22);

  labSize = ZqMakeLabel("labSize", "Size:", grpProperties, 10, 112, 80);
  cbxFontSize = new TZqNumComboBox(grpProperties);
  cbxFontSize->setObjectName(QStringLiteral("cbxFontSize"));
  cbxFontSize->setEditable(true);
  cbxFontSize->setInsertPolicy(QComboBox::NoInsert);
  // A typed size is taken as typed, not completed to an entry.
  cbxFontSize->setCompleter(nullptr);
  cbxFontSize->setGeometry(96, 112, 80, 22);
  cbxFontSize->addItem(QString());
  for (const char16_t* item : ZqNumberSizeItems) cbxFontSize->addItem(ToQ(item));

  labIndent = ZqMakeLabel("labIndent", "Indent:", grpProperties, 10, 142, 80);
  EditIndent = MakeEdit("EditIndent", grpProperties, 96, 142);
  labSpace = ZqMakeLabel("labSpace", "Distance:", grpProperties, 10, 172, 80);
  EditSpace = MakeEdit("EditSpace", grpProperties, 96, 172);
  for (TZqValueEdit* edit : {EditIndent, EditSpace}) {
    edit->SetAvailableUnits(TZqEditUnits{euInch, euCm, euPt});
    edit->SetUnitType(euInch);
    edit->AllowNegative = false;
  }
  labStartAt = ZqMakeLabel("labStartAt", "Start with:", grpProperties, 10, 202, 80);
  EditStartAt = MakeEdit("EditStartAt", grpProperties, 96, 202);
  EditStartAt->SetAvailableUnits(TZqEditUnits{euStandard});
  EditStartAt->SetUnitType(euStandard);
  EditStartAt->AllowNegative = false;
  // Set before OnChange is assigned, so this starting value does not reach a store.
  EditStartAt->SetValue(1);
  chLegalNumbering =
      new QCheckBox(QStringLiteral("Show higher levels (legal numbering)"), grpProperties);
  chLegalNumbering->setObjectName(QStringLiteral("chLegalNumbering"));
  chLegalNumbering->setGeometry(10, 240, 280, 22);

  rgLevel = new QGroupBox(QStringLiteral(" Level "), w);
  rgLevel->setObjectName(QStringLiteral("rgLevel"));
  rgLevel->setGeometry(316, 8, 260, 12 + 9 * 40);

  btnOK = new QPushButton(QStringLiteral("OK"), w);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnOK->setGeometry(408, 384, 80, 26);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), w);
  SetCancelButton(btnCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(496, 384, 80, 26);
  SetBounds(0, 0, 584, 418);

  // Neither button touches the number styles. They only record the result; the edits stay in the
  // level copies until ApplyStyles runs.
  QObject::connect(btnOK, &QPushButton::clicked, [this] {
    aModalResult = mrOk;
    SetModalResult(mrOk);
  });
  QObject::connect(btnCancel, &QPushButton::clicked, [this] {
    aModalResult = mrCancel;
    SetModalResult(mrCancel);
  });
  // activated comes from a choice by the user, not from setCurrentIndex, so filling the box in
  // ShowLevel does not write a mode back.
  QObject::connect(SelectType, &QComboBox::activated, [this](int) { SelectTypeChange(); });
  // textChanged also reports setText and insert calls made by the program. The symbol and
  // insert-level handlers rely on that to update the pattern, while SetrgLevelItemIndex has to
  // block it.
  QObject::connect(edNumberText, &QLineEdit::textChanged,
                   [this](const QString&) { edNumberTextChange(); });
  // The entries depend on the current level, so the list is filled anew whenever it opens.
  cbInsertLevel->OnDropDown = [this] { cbInsertLevelDropDown(); };
  // The list closes before the toolkit takes the chosen item: the choice
  // arrives as the item's activation.
  QObject::connect(cbInsertLevel, &QComboBox::activated, [this](int) { cbInsertLevelCloseUp(); });
  // The size and the font are read from the box's text whenever it may
  // have changed: typing, choosing an item and closing the list.
  cbxFontSize->OnCloseUp = [this] { cbxFontSizeChange(); };
  QObject::connect(cbxFontSize, &QComboBox::activated, [this](int) { cbxFontSizeChange(); });
  QObject::connect(cbxFontSize->lineEdit(), &QLineEdit::textEdited,
                   [this](const QString&) { cbxFontSizeChange(); });
  SelectFont->OnCloseUp = [this] { SelectFontChange(); };
  QObject::connect(SelectFont, &QComboBox::activated, [this](int) { SelectFontChange(); });
  QObject::connect(SelectFont->lineEdit(), &QLineEdit::textEdited,
                   [this](const QString&) { SelectFontChange(); });
  QObject::connect(btnSelectFont, &QToolButton::clicked, [this] { btnSelectFontClick(); });
  QObject::connect(btnSymbol, &QToolButton::clicked, [this] { btnSymbolClick(); });
  EditIndent->OnChange = [this](TObject*) { EditIndentChange(); };
  EditSpace->OnChange = [this](TObject*) { EditSpaceChange(); };
  EditStartAt->OnChange = [this](TObject*) { EditStartAtChange(); };
  // An emptied edit reports no change of its value; its text still counts.
  QObject::connect(EditIndent, &QLineEdit::textEdited, [this](const QString& text) {
    if (text.isEmpty()) EditIndentChange();
  });
  QObject::connect(EditSpace, &QLineEdit::textEdited, [this](const QString& text) {
    if (text.isEmpty()) EditSpaceChange();
  });
  QObject::connect(EditStartAt, &QLineEdit::textEdited, [this](const QString& text) {
    if (text.isEmpty()) EditStartAtChange();
  });
  QObject::connect(chLegalNumbering, &QCheckBox::clicked, [this] { chLegalNumberingClick(); });
  // clicked does not fire on setChecked. Init therefore shows or hides rgLevel itself when it
  // selects one of these buttons.
  QObject::connect(rbOutlineList, &QRadioButton::clicked, [this] { rbOutlineListClick(); });
  QObject::connect(rbSimpleList, &QRadioButton::clicked, [this] { rbOutlineListClick(); });

  FormCreate();
}

TZqOutlineDefDlg::~TZqOutlineDefDlg() {
  // The parts go after the form's own members: they tell the form nothing
  // more (a list box closes its list as it goes).
  for (QObject* part : Widget()->findChildren<QObject*>()) part->blockSignals(true);
  // OnDropDown and OnCloseUp are plain callbacks that blockSignals does not stop, so they are
  // cleared separately before the stores are released.
  for (TZqNumComboBox* box : {cbInsertLevel, SelectFont, cbxFontSize}) {
    box->OnDropDown = nullptr;
    box->OnCloseUp = nullptr;
  }
  FormDestroy();
}

void TZqOutlineDefDlg::FormCreate() {
  {
    // The first item added to an empty combo box becomes the current one. Signals are blocked
    // while that happens, and index -1 then leaves the box without a choice.
    const QSignalBlocker block(SelectFont);
    for (const UnicodeString& name : ZqInstalledFontNames()) SelectFont->addItem(ToQ(name));
    SelectFont->setCurrentIndex(-1);
  }
  // The 12 pixels at the top are kept for the group's caption. The height of 372 leaves 360, which
  // gives nine levels 40 pixels each.
  const int h = (rgLevel->height() - 12) / kLevels;
  for (int i = 1; i <= kLevels; ++i) {
    TZqOutlineLevel& level = Level(i);
    const int top = 12 + (i - 1) * h;
    level.Button = new QRadioButton(QString::number(i), rgLevel);
    level.Button->setObjectName(QStringLiteral("rbLevel%1").arg(i));
    level.Button->setGeometry(10, top, 50, h);
    level.Button->setProperty("tag", i);
    QObject::connect(level.Button, &QRadioButton::clicked, [this, i] { LevelClick(i); });
    level.PaintBox = new TZqLevelPaintBox(this, i, rgLevel);
    level.PaintBox->setObjectName(QStringLiteral("pbLevel%1").arg(i));
    level.PaintBox->setGeometry(60, top, rgLevel->width() - 60, h);
    level.PaintBox->setProperty("tag", i);
    // The store starts without a property table. Init gives it the table of the style it loads.
    level.Store = std::make_unique<TZqTextStyle>(nullptr);
    level.Pattern.clear();
  }
  // Only the button and the index are set here; the controls are filled from the level's store
  // later, when FormShow selects level 1.
  Level(1).Button->setChecked(true);
  FrgLevelItemIndex = 1;
}

// Once the stores are gone CurrentStore returns null, and the handlers that test it return without
// doing anything.
void TZqOutlineDefDlg::FormDestroy() {
  for (TZqOutlineLevel& level : Levels) level.Store.reset();
}

// The hook is run from the event loop through a zero timer, after the current show call has
// returned. It is tested again there because it may have been cleared in between, and using the
// widget as context drops the call if the widget is destroyed first.
void TZqOutlineDefDlg::DoShow() {
  TZqShadedForm::DoShow();
  FormShow();
  if (OnFormShown) {
    QTimer::singleShot(0, Widget(), [this] {
      if (OnFormShown) OnFormShown(*this);
    });
  }
}

// Each showing starts at level 1 and loads the controls from its store. For an outline group this
// is what brings the values loaded by Init into the controls, so Init has to run before the form
// is shown.
void TZqOutlineDefDlg::FormShow() { SetrgLevelItemIndex(1); }

TZqTextStyle* TZqOutlineDefDlg::CurrentStore() { return Level(FrgLevelItemIndex).Store.get(); }

// All samples are repainted, not just the current one, because a pattern can contain the numbers
// of other levels: a new start value on level 1 also changes a level 2 sample with the pattern
// "{1}.{2}.".
void TZqOutlineDefDlg::RepaintLevels() {
  for (TZqOutlineLevel& level : Levels) {
    if (level.PaintBox != nullptr) level.PaintBox->update();
  }
}

// ------------------------------------------------------------ load, save

void TZqOutlineDefDlg::Init() {
  // An outline group is tried first. When OutlineGroup is not positive or the group yields no
  // styles, the single style NumberStyleId is looked up instead; if that is not found either,
  // stores and controls stay as they are.
  if (NumStyles != nullptr && OutlineGroup > 0) {
    TZqNumberGroupItems items{};
    if (NumStyles->InitGroupArray(OutlineGroup, items) > 0) {
      for (int i = 1; i <= kLevels; ++i) {
        TZqRTFNumberingStyle* item = items[static_cast<size_t>(i - 1)];
        TZqTextStyle* source = item != nullptr ? item->GetTextStyle() : nullptr;
        // A level without a style in the group keeps the store and pattern it already has.
        if (source == nullptr) continue;
        TZqOutlineLevel& level = Level(i);
        // Fonts are held as numbers that ShowLevel turns into names through this property table.
        // Without the table it would show no font name.
        level.Store->SetRTFProps(source->RTFProps());
        level.Store->Assign(source);
        // The pattern lives beside the store. Typing in the text box changes the pattern only, not
        // the number text inside the store.
        level.Pattern = BuildNumberText(level.Store.get(), i);
      }
      // What was loaded decides the type: the other radio button is disabled, so a group cannot be
      // switched to a simple list here.
      rbOutlineList->setEnabled(true);
      rbOutlineList->setChecked(true);
      rbSimpleList->setEnabled(false);
      rgLevel->show();
      return;
    }
  }
  TZqRTFNumberingStyle* style =
      NumStyles != nullptr ? NumStyles->FindNumberStyle(NumberStyleId, 1) : nullptr;
  if (style != nullptr && style->GetTextStyle() != nullptr) {
    TZqTextStyle* source = style->GetTextStyle();
    for (TZqOutlineLevel& level : Levels) level.Store->SetRTFProps(source->RTFProps());
    // Only level 1 receives the attributes of a simple style; the level group is hidden, so the
    // user stays on that level.
    Level(1).Store->Assign(source);
    Level(1).Pattern = BuildNumberText(Level(1).Store.get(), 1);
    rbSimpleList->setEnabled(true);
    rbSimpleList->setChecked(true);
    rbOutlineList->setEnabled(false);
    rgLevel->hide();
    // Loads the new values into the controls at once, also when the form is already showing.
    SetrgLevelItemIndex(1);
  }
}

void TZqOutlineDefDlg::ApplyStyles() {
  if (NumStyles == nullptr) return;
  // A group number of 0 or less means a single style, which is kept in level 1's copy.
  if (OutlineGroup <= 0) {
    TZqRTFNumberingStyle* style = NumStyles->FindNumberStyle(NumberStyleId, 1);
    if (style == nullptr || style->GetTextStyle() == nullptr) return;
    // The store may still hold the number text that Init loaded, as edits to the text go to
    // Pattern. The edited pattern is therefore handed over after the store.
    style->SetTextStyle(Level(1).Store.get());
    style->SetNumberText(Level(1).Pattern);
    return;
  }
  // The group is looked up again: the samples or other dialogs may have
  // prepared another group since Init.
  TZqNumberGroupItems items{};
  NumStyles->InitGroupArray(OutlineGroup, items);
  for (int i = 1; i <= kLevels; ++i) {
    TZqRTFNumberingStyle* item = items[static_cast<size_t>(i - 1)];
    // Entries the lookup left null are skipped: no style is created here for a level the group
    // lacks.
    if (item == nullptr || item->GetTextStyle() == nullptr) continue;
    item->SetTextStyle(Level(i).Store.get());
    item->SetNumberText(Level(i).Pattern);
  }
}

// Turns the stored number text into the editable form with placeholders. A stored pattern wins,
// even an empty one; without it the text is put together from the text before, the level's own
// placeholder and the text after. For level 2 with "(" and ")" that gives "({2})".
UnicodeString TZqOutlineDefDlg::BuildNumberText(TZqTextStyle* Store, int Level) {
  if (Store == nullptr) return UnicodeString();
  int32_t value = 0;
  const bool hasPattern = Store->AGet(ZqAT_NumberTEXT, value);
  const UnicodeString stored = hasPattern ? Store->ANumberToString(value) : UnicodeString();
  const auto text = [Store](int32_t code) {
    int32_t number = 0;
    // The attribute holds a number that stands for a string. Both a missing attribute and the
    // number 0 count as no text.
    return Store->AGet(code, number) && number != 0 ? Store->ANumberToString(number)
                                                    : UnicodeString();
  };
  const int32_t mode = Store->AGetDef(ZqAT_NumberMode, 0);
  // Modes that show no counter. For them the text before and after is joined without a
  // placeholder.
  const bool noNumber = mode == 7 || mode == 15 || mode == 16 || mode == 19 || mode == 24;
  if (!hasPattern) {
    if (noNumber) return text(ZqAT_NumberTEXTB) + text(ZqAT_NumberTEXTA);
    return text(ZqAT_NumberTEXTB) + Placeholder(Level) + text(ZqAT_NumberTEXTA);
  }
  // The stored pattern keeps level n's placeholder as the character n - 1.
  UnicodeString pattern;
  for (const char16_t c : stored) {
    // Codes 0 to 8 stand for levels 1 to 9, and other characters are copied. The codes 0, ".", 1
    // become "{1}.{2}".
    if (c <= 8) {
      pattern += Placeholder(c + 1);
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// --------------------------------------------------------------- levels

void TZqOutlineDefDlg::SetrgLevelItemIndex(int Value) {
  // Stops a nested call while the controls are being filled. chLegalNumberingClick tests the same
  // flag.
  if (inSetrgLevelItemIndex) return;
  inSetrgLevelItemIndex = true;
  // A value outside the range is moved to the nearest level, so the Level lookup below gets a
  // valid index.
  FrgLevelItemIndex = std::clamp(Value, 1, kLevels);
  TZqOutlineLevel& level = Level(FrgLevelItemIndex);
  level.Button->setChecked(true);
  if (level.Store) {
    {
      // Without the blocker, filling the box would run edNumberTextChange and write the text back
      // into the pattern.
      const QSignalBlocker block(edNumberText);
      edNumberText->setText(ToQ(level.Pattern));
    }
    ShowLevel(level.Store.get());
    // The box is not derived from the pattern and starts cleared whenever a level is selected.
    // setChecked emits no clicked signal, so the pattern stays as it is.
    chLegalNumbering->setChecked(false);
  }
  inSetrgLevelItemIndex = false;
  RepaintLevels();
}

void TZqOutlineDefDlg::LevelClick(int Level) { SetrgLevelItemIndex(Level); }

// Fills the controls from a store. While FShowing is set, the handlers that write attributes
// return at once; otherwise showing a level could store values that its style does not have. The
// number text is not handled here, since it comes from the level's pattern.
void TZqOutlineDefDlg::ShowLevel(TZqTextStyle* Store) {
  if (Store == nullptr) return;
  FShowing = true;
  int32_t value = 0;
  // 1. The kind.
  int index = 3;
  // A missing or out-of-range mode leaves index 3, whose mode in kItemModes is 1, the same default
  // the samples use. A known mode whose kind is not in the list gives -1, an empty choice.
  if (Store->AGet(ZqAT_NumberMode, value) && value >= 0 && value <= 24) {
    const int kind = ZqModeToNumberStyle(value);
    index = kind < ZqNumberKindItemCount ? kind : -1;
  }
  SelectType->setCurrentIndex(index);
  // 2. The size, with two places.
  {
    const QSignalBlocker block(cbxFontSize);
    // Dropping the list choice first lets the box show a size that is not in the list. Sizes are
    // hundredths of a point, so 1050 shows as "10.50"; a missing size leaves the box empty.
    cbxFontSize->setCurrentIndex(-1);
    cbxFontSize->setEditText(
        Store->AGet(ZqAT_CharFontSize, value) ? QString::number(value / 100.0, 'f', 2) : QString());
  }
  // 3. The colour.
  const TColor color = Store->AGetColor(ZqAT_CharColor);
  QPalette palette = edNumberText->palette();
  // With no colour set, the application's text colour replaces the one left from the previously
  // shown level.
  palette.setColor(QPalette::Text, color == clNone ? QApplication::palette().color(QPalette::Text)
                                                   : ToQColor(color));
  edNumberText->setPalette(palette);
  // 4. Indent, distance, start.
  if (Store->AGet(ZqAT_NumberINDENT, value)) {
    EditIndent->SetValue(value);
  } else {
    EditIndent->SetUndefined(true);
  }
  if (Store->AGet(ZqAT_Number_SPACE, value)) {
    EditSpace->SetValue(value);
  } else {
    EditSpace->SetUndefined(true);
  }
  // A start value of 0 or less is shown as if none were set, matching EditStartAtChange, which
  // stores positive values only.
  if (Store->AGet(ZqAT_Number_STARTAT, value) && value > 0) {
    EditStartAt->SetValue(value);
  } else {
    EditStartAt->SetUndefined(true);
  }
  // 5. The font, also one this machine lacks.
  QFont font = Widget()->font();
  UnicodeString fontName;
  if (Store->AGet(ZqAT_CharFont, value) && Store->RTFProps() != nullptr) {
    fontName = Store->RTFProps()->GetFontName(value);
  }
  {
    const QSignalBlocker block(SelectFont);
    // MatchFixedString compares the whole name without regard to case. A font that is not in the
    // list gives -1, and its name is then put into the edit field as text.
    const int found =
        fontName.empty() ? -1 : SelectFont->findText(ToQ(fontName), Qt::MatchFixedString);
    SelectFont->setCurrentIndex(found);
    if (found < 0) SelectFont->setEditText(ToQ(fontName));
  }
  if (!fontName.empty()) font.setFamily(ToQ(fontName));
  // The font starts from the form's own, so a level without a font name does not keep the font of
  // the level shown before.
  edNumberText->setFont(font);
  // 6. The character set.
  FEditCharset = ZqNumberFontCharset(fontName.empty() ? TZqLocalizeForm::FontName() : fontName);
  edNumberText->setProperty("charset", FEditCharset);
  FShowing = false;
}

// ------------------------------------------------------------- handlers

void TZqOutlineDefDlg::SelectTypeChange() {
  TZqTextStyle* store = CurrentStore();
  if (FShowing || store == nullptr) return;
  const int index = SelectType->currentIndex();
  // The index is translated through kItemModes, so item 1 stores mode 24. An index outside the
  // list stores mode 1.
  store->ASet(ZqAT_NumberMode, index >= 0 && index < ZqNumberKindItemCount ? kItemModes[index] : 1);
  RepaintLevels();
}

void TZqOutlineDefDlg::edNumberTextChange() {
  // There is no FShowing test here, so code that fills the box for another level must block its
  // signals, or the text would count as an edit.
  Level(FrgLevelItemIndex).Pattern = FromQ(edNumberText->text());
  RepaintLevels();
}

void TZqOutlineDefDlg::cbInsertLevelDropDown() {
  const QSignalBlocker block(cbInsertLevel);
  cbInsertLevel->clear();
  // A number may refer to its own level and those above it: on level 3 the list offers 1, 2 and 3.
  for (int i = 1; i <= FrgLevelItemIndex; ++i) cbInsertLevel->addItem(QString::number(i));
  cbInsertLevel->setCurrentIndex(-1);
}

void TZqOutlineDefDlg::cbInsertLevelCloseUp() {
  const int index = cbInsertLevel->currentIndex();
  if (index < 0) return;
  const int level = cbInsertLevel->itemText(index).toInt();
  {
    // The box works like a button and is emptied after each choice. The level was read before
    // this, since the index is lost here.
    const QSignalBlocker block(cbInsertLevel);
    cbInsertLevel->setCurrentIndex(-1);
  }
  if (level < 1 || level > kLevels) return;
  // insert puts the text at the cursor and replaces a selection; choosing 2 adds "{2}.". The
  // textChanged signal it emits carries the result into the pattern.
  edNumberText->insert(ToQ(Placeholder(level) + u"."));
}

void TZqOutlineDefDlg::cbxFontSizeChange() {
  TZqTextStyle* store = CurrentStore();
  if (FShowing || store == nullptr) return;
  int32_t hundredths = 0;
  // The size is stored in hundredths of a point. Text that cannot be read as a size removes the
  // attribute, and the sample then falls back to 1100.
  if (ZqReadFontSizeText(FromQ(cbxFontSize->currentText()), hundredths)) {
    store->ASet(ZqAT_CharFontSize, hundredths);
  } else {
    store->ADel(ZqAT_CharFontSize);
  }
  RepaintLevels();
}

void TZqOutlineDefDlg::SelectFontChange() {
  TZqTextStyle* store = CurrentStore();
  if (FShowing || store == nullptr) return;
  const UnicodeString name = FromQ(SelectFont->currentText());
  // Starting from the form's font means that an emptied name brings the text box back to that
  // font.
  QFont font = Widget()->font();
  if (!name.empty()) font.setFamily(ToQ(name));
  edNumberText->setFont(font);
  store->ASetFontName(name);
  FEditCharset = ZqNumberFontCharset(name.empty() ? TZqLocalizeForm::FontName() : name);
  edNumberText->setProperty("charset", FEditCharset);
  RepaintLevels();
}

void TZqOutlineDefDlg::btnSelectFontClick() {
  TZqTextStyle* store = CurrentStore();
  if (store == nullptr) return;
  const TColor current = store->AGetColor(ZqAT_CharColor);
  // The colour dialog needs a real colour to start with, so "no colour" opens it at 0, which is
  // black. The store is not changed unless the dialog is confirmed.
  ColorDialog1.Color = current == clNone ? 0 : current;
  if (!ColorDialog1.Execute(Widget())) return;
  QPalette palette = edNumberText->palette();
  palette.setColor(QPalette::Text, ToQColor(ColorDialog1.Color));
  edNumberText->setPalette(palette);
  store->ASetColor(ZqAT_CharColor, ColorDialog1.Color);
  RepaintLevels();
}

void TZqOutlineDefDlg::btnSymbolClick() {
  TZqSymbolDlgEx symbols(nullptr);
  if (!SelectFont->currentText().isEmpty()) symbols.FontName = FromQ(SelectFont->currentText());
  symbols.NotAttachedToEditBox = true;
  symbols.UseOKButton = true;
  if (!symbols.Execute()) return;
  // The symbol goes to the end of the text, not to the cursor. setText emits textChanged, which
  // updates the pattern.
  edNumberText->setText(edNumberText->text() + ToQ(UnicodeString(1, symbols.Character)));
  {
    // The font box has to follow the symbol's font, because the same character code can look quite
    // different in another font.
    const QSignalBlocker block(SelectFont);
    const int found = SelectFont->findText(ToQ(symbols.FontName), Qt::MatchFixedString);
    SelectFont->setCurrentIndex(found);
    if (found < 0) SelectFont->setEditText(ToQ(symbols.FontName));
  }
  // Setting the box by code emits no activated signal, so the handler is called directly to store
  // the font and repaint. The font applies to the level's whole number text, not just to the new
  // symbol.
  SelectFontChange();
}

void TZqOutlineDefDlg::EditIndentChange() {
  TZqTextStyle* store = CurrentStore();
  if (FShowing || store == nullptr) return;
  // An empty field deletes the attribute, while a typed 0 is stored as an indent of zero.
  if (EditIndent->text().trimmed().isEmpty()) {
    store->ADel(ZqAT_NumberINDENT);
  } else {
    store->ASet(ZqAT_NumberINDENT, EditIndent->Value());
  }
  RepaintLevels();
}

void TZqOutlineDefDlg::EditSpaceChange() {
  TZqTextStyle* store = CurrentStore();
  if (FShowing || store == nullptr) return;
  if (EditSpace->text().trimmed().isEmpty()) {
    store->ADel(ZqAT_Number_SPACE);
  } else {
    store->ASet(ZqAT_Number_SPACE, EditSpace->Value());
  }
  RepaintLevels();
}

void TZqOutlineDefDlg::EditStartAtChange() {
  TZqTextStyle* store = CurrentStore();
  if (FShowing || store == nullptr) return;
  // Empty text counts as 0, and 0 means no start value, so both take the branch that deletes the
  // attribute.
  const int32_t value = EditStartAt->text().trimmed().isEmpty() ? 0 : EditStartAt->Value();
  if (value > 0) {
    store->ASet(ZqAT_Number_STARTAT, value);
  } else {
    // Changing the edit from within its own change handler could call the handler again; FShowing
    // makes such a call return at once.
    FShowing = true;
    EditStartAt->SetUndefined(true);
    FShowing = false;
    store->ADel(ZqAT_Number_STARTAT);
  }
  RepaintLevels();
}

void TZqOutlineDefDlg::chLegalNumberingClick() {
  if (inSetrgLevelItemIndex) return;
  UnicodeString pattern;
  // The new pattern replaces the whole text. On level 3 a checked box gives "{1}.{2}.{3}." and an
  // unchecked one "{3}.".
  if (chLegalNumbering->isChecked()) {
    for (int i = 1; i <= FrgLevelItemIndex; ++i) pattern += Placeholder(i) + u".";
  } else {
    pattern = Placeholder(FrgLevelItemIndex) + u".";
  }
  edNumberText->setText(ToQ(pattern));
  // setText reports nothing when the text is already the same, so the pattern is stored
  // explicitly.
  edNumberTextChange();
}

void TZqOutlineDefDlg::rbOutlineListClick() {
  // A simple list uses level 1 only. When the level group is hidden the form goes back to that
  // level, so that further edits do not land on one the user can no longer see.
  rgLevel->setVisible(rbOutlineList->isChecked());
  if (!rbOutlineList->isChecked()) SetrgLevelItemIndex(1);
}

// --------------------------------------------------------------- samples

UnicodeString TZqOutlineDefDlg::LevelSampleText(int LevelNr) {
  if (LevelNr < 1 || LevelNr > kLevels) return UnicodeString();
  // The numbers of all levels are worked out first, because a pattern may name any of them. Each
  // level is shown at its start value, with 1 as the default for both start and mode.
  for (int i = 1; i <= kLevels; ++i) {
    TZqOutlineLevel& level = Level(i);
    int32_t start = 1;
    int32_t mode = 1;
    if (level.Store) {
      start = level.Store->AGetDef(ZqAT_Number_STARTAT, 1);
      mode = level.Store->AGetDef(ZqAT_NumberMode, 1);
    }
    NumberToText(start, mode, level.SampleNumber);
  }
  // Works on a copy, so the pattern keeps its placeholders. With the sample numbers "3" and "1",
  // the pattern "{1}.{2}." becomes "3.1.".
  UnicodeString text = Level(LevelNr).Pattern;
  for (int i = 1; i <= kLevels; ++i) {
    const UnicodeString placeholder = Placeholder(i);
    const UnicodeString& number = Level(i).SampleNumber;
    size_t at = 0;
    while ((at = text.find(placeholder, at)) != UnicodeString::npos) {
      text.replace(at, placeholder.size(), number);
      // The search goes on behind the inserted number, so replaced text is not searched again for
      // the same placeholder.
      at += number.size();
    }
  }
  return text;
}

void TZqOutlineDefDlg::PaintLevel(QPainter& Painter, int LevelNr, int Width, int Height) {
  if (LevelNr < 1 || LevelNr > kLevels) return;
  Painter.fillRect(QRect(1, 1, Width - 3, Height - 3), Qt::white);
  TZqTextStyle* store = Level(LevelNr).Store.get();
  QFont font = Widget()->font();
  int32_t size = 11;
  TColor color = clNone;
  if (store != nullptr) {
    const UnicodeString name = store->AGetFontName();
    if (!name.empty()) font.setFamily(ToQ(name));
    // The integer division drops the fraction: 1050 gives 10, and the default 1100 gives 11.
    size = store->AGetDef(ZqAT_CharFontSize, 1100) / 100;
    color = store->AGetColor(ZqAT_CharColor);
  }
  // The size serves as a pixel height with a lower bound of two thirds of the box. In a box 40
  // high, size 11 is drawn at 26 pixels and size 36 at 36.
  const int height = std::max<int>(size, Height * 2 / 3);
  // Qt accepts only pixel sizes above 0, so a box of no height still gets 1.
  font.setPixelSize(std::max(1, height));
  Painter.setFont(font);
  Painter.setPen(color == clNone ? QApplication::palette().color(QPalette::WindowText)
                                 : ToQColor(color));
  const QFontMetrics metrics(font);
  // Centres the text by its font height: 26 in a box of 40 leaves 7 above. drawText takes the
  // baseline as its y position, hence the added ascent. A font taller than the box makes this
  // negative and sticks out at both ends.
  const int top = (Height - height) / 2;
  Painter.drawText(8, top + metrics.ascent(), ToQ(LevelSampleText(LevelNr)));
}
