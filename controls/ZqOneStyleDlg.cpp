/*
 * Edits one paragraph style on a sample paragraph in a small template editor. Execute creates the
 * form, loads a style from a settings list, a style collection or the editor's document into that
 * paragraph, and runs the form modally. The form's handlers and the format dialogs bound to the
 * template change that paragraph, not the document. After OK, Execute reads the paragraph back and
 * writes it to the source it came from. FFilling keeps the handlers quiet while code fills the
 * controls, and dia points to the form while Execute runs.
 */
#include "controls/ZqOneStyleDlg.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "controls/ZqBulletDlg.h"
#include "controls/ZqBulletStyleDlg.h"
#include "controls/ZqCTRStyleCol.h"
#include "controls/ZqColSel.h"
#include "controls/ZqParDlg.h"
#include "controls/ZqParagraphBord.h"
#include "controls/ZqTabDlg.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/screen.h"
#include "platform/rtl/finally.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqTextObjectClasses.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

namespace {

// The sizes the size box offers, in points.
constexpr int kSizes[] = {6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                          18, 20, 22, 24, 28, 32, 36, 42, 48, 56, 76};

// The largest size the size box writes, in points.
constexpr double kMaxSize = 1638.0;

// The attribute groups a style collection's values carry (names apart).
const TZqStyleAsIniOptions kValueGroups{zqINI_CharAttr, zqINI_ParAttr, zqINI_Borders,
                                        zqINI_ParSpecial, zqINI_Tabstops};

// The attributes of the sample paragraph as one text, to see whether the
// user changed any.
UnicodeString SampleValues(TParagraph* par) {
  // Execute takes this text once before the form shows and again after OK, and equal texts mean
  // that no attribute in these groups changed. Names are left out here, so Execute compares them
  // separately.
  TStringList values;
  par->AGetAsINI(values, kValueGroups);
  return values.Text();
}

// A three-state box that goes unchecked, checked, gray, unchecked on clicks.
class TThreeStateBox : public QCheckBox {
public:
  TThreeStateBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setTristate(true);
  }

protected:
  // Replaces Qt's own three-state order, which goes from unchecked to gray first. Here the first
  // click on an unchecked box checks it, and gray, which BoldCheckClick turns into tsIgnore, comes
  // after checked.
  void nextCheckState() override {
    switch (checkState()) {
      case Qt::Unchecked:
        setCheckState(Qt::Checked);
        break;
      case Qt::Checked:
        setCheckState(Qt::PartiallyChecked);
        break;
      default:
        setCheckState(Qt::Unchecked);
        break;
    }
  }
};

// Lets only digits, ",", "." and backspace through to the size box; the
// keys that move between controls or end the dialog are no typing.
class TSizeKeyFilter : public QObject {
public:
  TSizeKeyFilter(TZqOneStyleDefinition* form, QObject* parent) : QObject(parent), FForm(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        // These keys carry a text too (Return gives a carriage return), so the character test
        // below would swallow them. They pass first, which keeps Enter, Escape and Tab working
        // while the size box has the focus.
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
          return QObject::eventFilter(watched, event);
        default:
          break;
      }
      const QString text = key->text();
      // Keys without a text, such as Shift or the arrows, pass untouched. For the others the first
      // character decides, and returning true ends the event here, so the line edit never sees the
      // key.
      if (!text.isEmpty() &&
          !FForm->SizeComboKeyPress(static_cast<char16_t>(text.at(0).unicode()))) {
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  TZqOneStyleDefinition* FForm;
};

// A Ctrl+mouse-down on the memo.
class TMemoMouseFilter : public QObject {
public:
  TMemoMouseFilter(TZqOneStyleDefinition* form, QObject* parent) : QObject(parent), FForm(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      FForm->Memo1MouseDown((mouse->modifiers() & Qt::ControlModifier) != 0);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  TZqOneStyleDefinition* FForm;
};

// Paints the entries of a colour list through the form.
class TColorListDelegate : public QStyledItemDelegate {
public:
  // The list becomes the delegate's parent and frees it, because setItemDelegate does not take
  // ownership. The form pointer is borrowed, and the list lives on that form's window.
  TColorListDelegate(TZqOneStyleDefinition* form, QComboBox* list)
      : QStyledItemDelegate(list), FForm(form), FList(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    FForm->FontColorDrawItem(FList, *painter, index.row(), option.rect,
                             (option.state & QStyle::State_Selected) != 0);
  }

private:
  TZqOneStyleDefinition* FForm;
  QComboBox* FList;
};

template <class W>
W* Named(W* widget, const char* name) {
  // Returns the widget itself with its own type, so that creating, naming and storing a control
  // fit in one statement.
  widget->setObjectName(QString::fromUtf8(name));
  return widget;
}

QColor ToQColor(TColor color) {
  // The lowest byte is red, the next green and the third blue; the top byte is dropped. For
  // example 0x00FF8040 gives red 64, green 128 and blue 255.
  const uint32_t c = static_cast<uint32_t>(color);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// The style string split into its settings ("key:value"), at the ";" that
// stand outside quoted texts.
void SplitSettings(const UnicodeString& text, TStrings& settings) {
  settings.Clear();
  UnicodeString item;
  char16_t quote = 0;
  // The quote that opened a text must close it, so an apostrophe inside double quotes changes
  // nothing. The text a:"x;y";b:2 gives the two settings a:"x;y" and b:2. A doubled quote closes
  // the text and opens it again at once, and both characters are kept. If a quote is never closed,
  // the rest of the string becomes one last setting.
  for (char16_t c : text) {
    if (quote != 0) {
      // A doubled quote inside a quoted text stays inside it.
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      // Blank settings, as between two ";" in a row, are dropped, but a kept one goes in
      // untrimmed. The ";" itself is not stored; JoinSettings puts it back.
      if (!Trim(item).empty()) settings.Add(item);
      item.clear();
      continue;
    }
    item += c;
  }
  if (!Trim(item).empty()) settings.Add(item);
}

// The settings of a definition joined to one style string.
UnicodeString JoinSettings(const TStrings& settings) {
  UnicodeString text;
  for (int32_t i = 0; i < settings.Count(); ++i) {
    UnicodeString item = Trim(settings.Strings(i));
    if (item.empty()) continue;
    text += item;
    // An entry that already ends in ";" gets no second one, so the entries "b:1" and "c:2;" join
    // to "b:1;c:2;". Empty entries leave no trace in the result.
    if (item.back() != u';') text += u';';
  }
  return text;
}

UnicodeString FromStyleString(const AnsiString& bytes) { return ZqStyleStringToText(bytes); }

}  // namespace

// ================================================================ the form

TZqOneStyleDefinition::TZqOneStyleDefinition(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqOneStyleDefinition");
  SetCaption(u"Modify Style");
  QWidget* w = Widget();

  labName = ZqMakeLabel("labName", "Name:", w, 8, 8, 100);
  NameEdit = Named(new QLineEdit(w), "NameEdit");
  NameEdit->setGeometry(110, 8, 230, 22);
  labNext = ZqMakeLabel("labNext", "Next Style:", w, 8, 36, 100);
  NextSel = Named(new QComboBox(w), "NextSel");
  NextSel->setEditable(true);
  NextSel->setGeometry(110, 36, 230, 22);
  labBasedOn = ZqMakeLabel("labBasedOn", "Based on:", w, 8, 64, 100);
  BasedOnSel = Named(new QComboBox(w), "BasedOnSel");
  BasedOnSel->setEditable(true);
  BasedOnSel->setGeometry(110, 64, 230, 22);

  labLevel = ZqMakeLabel("labLevel", "Number Level:", w, 352, 8, 100);
  LevelSel = Named(new QComboBox(w), "LevelSel");
  LevelSel->setGeometry(454, 8, 70, 22);
  NONE_str = ZqMakeLabel("NONE_str", "None", w, 352, 100, 60);
  NONE_str->hide();
  LevelSel->addItem(NONE_str->text());
  // "None" stands at index 0 and the levels follow in order, so the index of an entry is its
  // level. FormShow and LevelSelChange both rely on this and convert nothing.
  for (int level = 1; level <= 9; ++level) LevelSel->addItem(QString::number(level));
  labIsOutline = ZqMakeLabel("labIsOutline", "Is Outline Level:", w, 352, 36, 100);
  labIsOutline->setGeometry(352, 36, 120, 22);
  IsOutline = Named(new QCheckBox(w), "IsOutline");
  IsOutline->setGeometry(502, 36, 22, 22);

  labFont = ZqMakeLabel("labFont", "Font:", w, 8, 100, 100);
  FontCombo = Named(new QComboBox(w), "FontCombo");
  FontCombo->setEditable(true);
  FontCombo->setInsertPolicy(QComboBox::NoInsert);
  FontCombo->setGeometry(110, 100, 230, 22);
  labSize = ZqMakeLabel("labSize", "Size:", w, 352, 100, 100);
  SizeCombo = Named(new QComboBox(w), "SizeCombo");
  SizeCombo->setEditable(true);
  SizeCombo->setInsertPolicy(QComboBox::NoInsert);
  SizeCombo->setGeometry(454, 100, 70, 22);
  for (int size : kSizes) SizeCombo->addItem(QString::number(size));

  labBold = ZqMakeLabel("labBold", "Bold:", w, 8, 128, 60);
  BoldCheck = Named(new TThreeStateBox(QString(), w), "BoldCheck");
  BoldCheck->setGeometry(70, 128, 22, 22);
  labItalic = ZqMakeLabel("labItalic", "Italic:", w, 100, 128, 60);
  ItalicCheck = Named(new TThreeStateBox(QString(), w), "ItalicCheck");
  ItalicCheck->setGeometry(162, 128, 22, 22);
  labUnder = ZqMakeLabel("labUnder", "Underline:", w, 192, 128, 70);
  UnderCheck = Named(new TThreeStateBox(QString(), w), "UnderCheck");
  UnderCheck->setGeometry(264, 128, 22, 22);
  labColors = ZqMakeLabel("labColors", "Colors:", w, 352, 128, 100);
  BtnFontColor = Named(new QToolButton(w), "BtnFontColor");
  BtnFontColor->setText(QStringLiteral("A"));
  BtnFontColor->setGeometry(454, 128, 32, 22);
  BtnBkColor = Named(new QToolButton(w), "BtnBkColor");
  BtnBkColor->setText(QStringLiteral("ab"));
  BtnBkColor->setGeometry(492, 128, 32, 22);
  FontColor = Named(new QComboBox(w), "FontColor");
  FontColor->setGeometry(454, 128, 32, 22);
  // The colour lists start hidden at the same places as the two colour buttons. Their entries have
  // no text, so without this delegate the rows would look empty.
  FontColor->setItemDelegate(new TColorListDelegate(this, FontColor));
  FontColor->hide();
  BKColor = Named(new QComboBox(w), "BKColor");
  BKColor->setGeometry(492, 128, 32, 22);
  BKColor->setItemDelegate(new TColorListDelegate(this, BKColor));
  BKColor->hide();

  TemplateZq = new TZqCustomRtfEdit(this);
  TemplateZq->SetName(u"TemplateZq");
  TemplateZq->SetScrollBars(ssNone);
  TemplateZq->SetParent(this);
  TemplateZq->SetBounds(8, 160, 516, 120);
  // The template is a sample to look at and takes no input of its own. It changes through the
  // paragraph calls in the handlers and through the dialogs bound to it below.
  TemplateZq->SetEnabled(false);

  ModifyEntry = Named(new QPushButton(QStringLiteral("&Format"), w), "ModifyEntry");
  ModifyEntry->setGeometry(8, 292, 110, 26);
  PopupMenu1 = Named(new QMenu(w), "PopupMenu1");
  auto addItem = [this](const char* name, const char* text, int tag) {
    QAction* action = PopupMenu1->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromUtf8(name));
    action->setData(tag);
    return action;
  };
  ParagraphProperties1 = addItem("ParagraphProperties1", "Alignment and Spacing", 1);
  Borders1 = addItem("Borders1", "Shading", 3);
  Tabstops1 = addItem("Tabstops1", "Tab Stops", 4);
  Numbers1 = addItem("Numbers1", "Bullets and Numbering", 5);

  ckOverwriteParProps = Named(new QCheckBox(QStringLiteral("Overwrite paragraph properties"), w),
                              "ckOverwriteParProps");
  ckOverwriteParProps->setGeometry(126, 294, 220, 22);

  btnOk = Named(new QPushButton(QStringLiteral("OK"), w), "btnOk");
  btnOk->setDefault(true);
  btnOk->setGeometry(354, 292, 80, 26);
  btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), w), "btnCancel");
  SetCancelButton(btnCancel);
  btnCancel->setGeometry(444, 292, 80, 26);

  Memo1 = Named(new QPlainTextEdit(w), "Memo1");
  Memo1->setReadOnly(true);
  Memo1->setGeometry(8, 160, 516, 120);
  Memo1->hide();
  // A scroll area gets its mouse presses on the viewport, so the filter has to sit there and not
  // on the memo itself. The memo is the filter's parent and frees it.
  Memo1->viewport()->installEventFilter(new TMemoMouseFilter(this, Memo1));

  // A hidden control that lends its position to the colour selection: the colour buttons are plain
  // Qt widgets, while ZqSelectColor is handed a TWinControl. PickColor moves it over the pressed
  // button first.
  FColorAnchor = new TWinControl(this);
  FColorAnchor->SetParent(this);
  FColorAnchor->SetBounds(454, 128, 1, 22);
  FColorAnchor->SetVisible(false);

  // The format dialogs get the template as their edit box, so what they change lands in the sample
  // paragraph. It reaches the document or collection when Execute writes the paragraph back after
  // OK.
  ZqParagraphPropDlg1 = new TZqParagraphPropDlg(this);
  ZqParagraphPropDlg1->SetName(u"ZqParagraphPropDlg1");
  ZqParagraphPropDlg1->AutoUpdate = false;
  ZqParagraphPropDlg1->SetEditBox(TemplateZq);
  ZqParagraphBorderDlg1 = new TZqParagraphBorderDlg(this);
  ZqParagraphBorderDlg1->SetName(u"ZqParagraphBorderDlg1");
  ZqParagraphBorderDlg1->AutoUpdate = false;
  ZqParagraphBorderDlg1->SetEditBox(TemplateZq);
  ZqTabDlg1 = new TZqTabDlg(this);
  ZqTabDlg1->SetName(u"ZqTabDlg1");
  ZqTabDlg1->SetEditBox(TemplateZq);
  ZqBulletDlg1 = new TZqBulletDlg(this);
  ZqBulletDlg1->SetName(u"ZqBulletDlg1");
  ZqBulletDlg1->SetEditBox(TemplateZq);

  SetBounds(0, 0, 532, 328);
  // The handlers are connected last, so filling the boxes above calls none of them. Earlier, the
  // first entry added to LevelSel would already have run LevelSelChange on a form that was half
  // built.
  ConnectHandlers();
}

TZqOneStyleDefinition::~TZqOneStyleDefinition() = default;

void TZqOneStyleDefinition::ConnectHandlers() {
  QObject::connect(NameEdit, &QLineEdit::textChanged, [this] { NameEditChange(); });
  QObject::connect(FontCombo, &QComboBox::currentTextChanged, [this] { FontComboChange(); });
  QObject::connect(SizeCombo, &QComboBox::currentTextChanged, [this] { SizeComboChange(); });
  // The line edit exists because the constructor made the box editable; a fixed combo box has none
  // and would return null here.
  SizeCombo->lineEdit()->installEventFilter(new TSizeKeyFilter(this, SizeCombo));
  // stateChanged also fires when code sets the box, so FormShow must hold FFilling while it fills
  // the boxes. The number passed is the index of the box, which BoldCheckClick turns into a style
  // bit.
  QObject::connect(BoldCheck, &QCheckBox::stateChanged, [this] { BoldCheckClick(0); });
  QObject::connect(ItalicCheck, &QCheckBox::stateChanged, [this] { BoldCheckClick(1); });
  QObject::connect(UnderCheck, &QCheckBox::stateChanged, [this] { BoldCheckClick(2); });
  QObject::connect(BtnFontColor, &QToolButton::clicked, [this] { BtnBkColorClick(false); });
  QObject::connect(BtnBkColor, &QToolButton::clicked, [this] { BtnBkColorClick(true); });
  // activated fires when the user picks an entry, even the current one again, and not when
  // FillColorList sets the index.
  QObject::connect(FontColor, QOverload<int>::of(&QComboBox::activated),
                   [this] { FontColorClick(false); });
  QObject::connect(BKColor, QOverload<int>::of(&QComboBox::activated),
                   [this] { FontColorClick(true); });
  QObject::connect(LevelSel, QOverload<int>::of(&QComboBox::currentIndexChanged),
                   [this] { LevelSelChange(); });
  QObject::connect(IsOutline, &QCheckBox::clicked, [this] { IsOutlineClick(); });
  QObject::connect(ModifyEntry, &QPushButton::clicked, [this] { ModifyEntryClick(); });
  for (QAction* item : {ParagraphProperties1, Borders1, Tabstops1, Numbers1}) {
    QObject::connect(item, &QAction::triggered,
                     [this, item] { Numbers1Click(item->data().toInt()); });
  }
  QObject::connect(btnOk, &QPushButton::clicked, [this] {
    aModalResult = mrOk;
    SetModalResult(mrOk);
  });
  QObject::connect(btnCancel, &QPushButton::clicked, [this] {
    aModalResult = mrCancel;
    SetModalResult(mrCancel);
  });
}

void TZqOneStyleDefinition::DoCreate() {
  FormCreate();
  TZqShadedForm::DoCreate();
}

// FormShow reads the boxes from the sample paragraph, so the style has to be in that paragraph
// before the form is shown. Execute therefore loads it ahead of ShowModal.
void TZqOneStyleDefinition::DoShow() {
  TZqShadedForm::DoShow();
  FormShow();
}

// Null when there is no template or it has no paragraph. The handlers test for this and then leave
// everything as it is.
TParagraph* TZqOneStyleDefinition::SourcePar() const {
  return TemplateZq != nullptr ? TemplateZq->FirstPar() : nullptr;
}

// The placeholder shown when there is no style to edit. It never counts as a real name:
// NameEditChange disables OK while the box holds it, and Execute adds no style to a collection
// under it.
UnicodeString TZqOneStyleDefinition::NewStyleName() const { return GetVCLString(meNewStyleName); }

// Sizes are kept in hundredths of a point, so 1200 gives 12 and 1050 gives 10.5. Zero or less
// gives an empty text, which the size box shows as no size set.
UnicodeString TZqOneStyleDefinition::SizeText(int32_t Size) {
  if (Size <= 0) return UnicodeString();
  return FloatToStr(Size / 100.0);
}

void TZqOneStyleDefinition::FormCreate() {
  {
    // Adding the first font would select it and run FontComboChange, which would write that font
    // into the sample. The index -1 below then leaves no font chosen.
    const QSignalBlocker block(FontCombo);
    TStrings& fonts = Screen().Fonts();
    for (int32_t i = 0; i < fonts.Count(); ++i) FontCombo->addItem(ToQ(fonts.Strings(i)));
    FontCombo->setCurrentIndex(-1);
  }
  ZqBulletDlg1->DontEditOutline = true;
  TZqViewOptions options = TemplateZq->ViewOptions();
  options.Exclude(zqNoEndOfDocumentLine);
  TemplateZq->SetViewOptions(options);
  Tabstops1->setVisible(false);
  TemplateZq->SetTextColor(0, GetTextColor());
  TemplateZq->SetHighLightColor(GetHighlightColor());
  TemplateZq->SetHighLightTextColor(GetHighlightTextColor());
}

void TZqOneStyleDefinition::FormShow() {
  // Puts back the earlier value, not simply false, so that nested fills work. It also runs on the
  // early return below when there is no paragraph.
  const TFinally done([this, was = FFilling] { FFilling = was; });
  FFilling = true;
  // The template's window is made here: nothing else makes it, and without
  // it the form shows no sample.
  TemplateZq->SetVisible(true);
  TemplateZq->Widget()->raise();
  FontColor->hide();
  BKColor->hide();
  BtnFontColor->show();
  BtnBkColor->show();
  QFont small = ckOverwriteParProps->font();
  small.setPixelSize(10);
  ckOverwriteParProps->setFont(small);
  // The list got this text in the constructor, and the label may have been given another one
  // since. Copying it again keeps entry 0 in step with the label.
  LevelSel->setItemText(0, NONE_str->text());

  TParagraph* par = SourcePar();
  if (par == nullptr) return;
  // The bits 1, 2 and 4 must match the 1 << Tag that BoldCheckClick writes for the same boxes. A
  // state that is neither true nor false shows as gray.
  const std::pair<QCheckBox*, int32_t> boxes[] = {
      {BoldCheck, 1}, {ItalicCheck, 2}, {UnderCheck, 4}};
  for (const auto& [box, bit] : boxes) {
    switch (par->AGetCharStyle(bit)) {
      case tsTRUE:
        box->setCheckState(Qt::Checked);
        break;
      case tsFALSE:
        box->setCheckState(Qt::Unchecked);
        break;
      default:
        box->setCheckState(Qt::PartiallyChecked);
        break;
    }
  }
  int32_t size = 0;
  SizeCombo->setEditText(par->AGet(ZqAT_CharFontSize, size) ? ToQ(SizeText(size)) : QString());
  int32_t font = 0;
  if (par->AGet(ZqAT_CharFont, font)) {
    const QString name = ToQ(par->AGetFontName());
    // The search ignores case. A font that is not in the list gives -1, and setting the edit text
    // afterwards still shows its name, so the style's font is not lost from view.
    const int index = FontCombo->findText(name, Qt::MatchFixedString);
    FontCombo->setCurrentIndex(index);
    FontCombo->setEditText(name);
  } else {
    FontCombo->setCurrentIndex(-1);
    FontCombo->setEditText(QString());
  }
  int32_t outline = 0;
  IsOutline->setChecked(par->AGet(ZqAT_ParIsOutline, outline) && outline > 0);
  int32_t level = 0;
  // Levels 1 to 9 are also their own list index. A missing level or one outside that range shows
  // as "None", and the paragraph keeps what it has, since FFilling is set.
  if (par->AGet(ZqAT_NumberLevel, level) && level >= 1 && level <= 9) {
    LevelSel->setCurrentIndex(level);
  } else {
    LevelSel->setCurrentIndex(0);
  }
  FillColorList(FontColor, ZqAT_CharColor);
  FillColorList(BKColor, ZqAT_CharBGColor);
}

void TZqOneStyleDefinition::FillColorList(QComboBox* List, int32_t Code) {
  const QSignalBlocker block(List);
  List->clear();
  const int32_t count = TemplateZq->TextColorCount();
  // The row number equals the colour's number in the template's table, and the paragraph's
  // attribute holds that same number. Rows must therefore be neither sorted nor skipped. The
  // colour value itself travels as item data.
  for (int32_t i = 0; i < count; ++i) {
    List->addItem(QString(), QVariant::fromValue<qlonglong>(TemplateZq->NrToColor(i)));
  }
  int32_t index = -1;
  TParagraph* par = SourcePar();
  // A paragraph without this attribute, or with a number outside the table, leaves the list
  // without a selection instead of pointing to a wrong colour.
  if (par != nullptr && par->AGet(Code, index) && index >= 0 && index < count) {
    List->setCurrentIndex(index);
  } else {
    List->setCurrentIndex(-1);
  }
}

void TZqOneStyleDefinition::Reformat() { TemplateZq->ReformatAll(true, true); }

void TZqOneStyleDefinition::NameEditChange() {
  const UnicodeString name = Trim(FromQ(NameEdit->text()));
  // The name is trimmed first, so blanks alone do not enable OK. This also runs when Execute sets
  // the text, which is why Execute sets the button itself once the names are in.
  btnOk->setEnabled(!name.empty() && name != NewStyleName());
}

void TZqOneStyleDefinition::FontComboChange() {
  if (FFilling) return;
  TParagraph* par = SourcePar();
  if (par == nullptr) return;
  TemplateZq->SetCPPosition(0);
  const UnicodeString name = Trim(FromQ(FontCombo->currentText()));
  // An empty box removes the attribute, so the style no longer states a font, which differs from
  // naming one. The handler runs for every change of the text, so a half typed name is already set
  // on the sample.
  if (name.empty()) {
    par->ADel(ZqAT_CharFont);
  } else {
    par->ASetFontName(name);
  }
  Reformat();
}

void TZqOneStyleDefinition::SizeComboChange() {
  if (FFilling) return;
  TParagraph* par = SourcePar();
  if (par == nullptr) return;
  TemplateZq->SetCPPosition(0);
  const UnicodeString text = Trim(FromQ(SizeCombo->currentText()));
  if (text.empty()) {
    par->ADel(ZqAT_CharFontSize);
    Reformat();
    return;
  }
  // Either decimal separator counts. A text that is no size (a pasted
  // word, a lone separator, nothing above 0 or a size beyond any font)
  // leaves the style's size as it was.
  int32_t hundredths = 0;
  // The limit itself is still accepted: 1638 points are 163800 hundredths and pass, while 1638.5
  // gives 163850 and is refused. Refused text stays in the box; only the sample keeps its old
  // size.
  if (!ZqReadFontSizeText(text, hundredths) || hundredths > kMaxSize * 100) return;
  par->ASet(ZqAT_CharFontSize, hundredths);
  Reformat();
}

bool TZqOneStyleDefinition::SizeComboKeyPress(char16_t Key) {
  // The 8 is the character code that the backspace key delivers; without it typed digits could not
  // be taken back.
  return (Key >= u'0' && Key <= u'9') || Key == u',' || Key == u'.' || Key == 8;
}

void TZqOneStyleDefinition::BoldCheckClick(int32_t Tag) {
  if (FFilling) return;
  TParagraph* par = SourcePar();
  if (par == nullptr || Tag < 0 || Tag > 2) return;
  QCheckBox* const boxes[] = {BoldCheck, ItalicCheck, UnderCheck};
  TThreeState state = tsIgnore;
  switch (boxes[Tag]->checkState()) {
    case Qt::Checked:
      state = tsTRUE;
      break;
    case Qt::Unchecked:
      state = tsFALSE;
      break;
    default:
      break;
  }
  // Tag 0, 1 or 2 gives bit 1, 2 or 4, the same bits FormShow reads. A gray box passes tsIgnore,
  // the value state starts with.
  par->ASetCharStyle(state, 1 << Tag);
  Reformat();
}

bool TZqOneStyleDefinition::PickColor(QWidget* Button, TColor& Color) {
  FColorAnchor->SetBounds(Button->x(), Button->y(), Button->width(), Button->height());
  return ZqSelectColor(this, FColorAnchor, TemplateZq, Color);
}

void TZqOneStyleDefinition::BtnBkColorClick(bool Background) {
  TColor color = ZqNoColor;
  // A false answer leaves the paragraph alone. That differs from a true answer with ZqNoColor,
  // which ApplyPickedColor takes as a wish to remove the colour.
  if (!PickColor(Background ? static_cast<QWidget*>(BtnBkColor) : BtnFontColor, color)) return;
  ApplyPickedColor(Background, color);
}

void TZqOneStyleDefinition::ApplyPickedColor(bool Background, TColor Color) {
  TParagraph* par = SourcePar();
  if (par == nullptr) return;
  const int32_t code = Background ? ZqAT_CharBGColor : ZqAT_CharColor;
  if (Color == ZqNoColor) {
    par->ADel(code);
  } else {
    par->ASetColor(code, Color);
  }
  {
    // The list is filled again from the template's colour table after the write, so that it shows
    // the number the paragraph now holds. The guard returns to its earlier value before Reformat
    // runs.
    const TFinally done([this, was = FFilling] { FFilling = was; });
    FFilling = true;
    FillColorList(Background ? BKColor : FontColor, code);
  }
  Reformat();
}

void TZqOneStyleDefinition::FontColorClick(bool Background) {
  if (FFilling) return;
  QComboBox* list = Background ? BKColor : FontColor;
  const int index = list->currentIndex();
  if (index < 0) return;
  // The item data holds the colour value, not its number in the table, and ApplyPickedColor
  // expects the value.
  ApplyPickedColor(Background, static_cast<TColor>(list->itemData(index).toLongLong()));
}

void TZqOneStyleDefinition::FontColorDrawItem(QComboBox* List, QPainter& Painter, int Index,
                                              const QRect& Rect, bool Selected) {
  if (List == nullptr || Index < 0 || Index >= List->count()) return;
  Painter.save();
  Painter.fillRect(Rect, Selected ? ToQColor(GetHighlightColor()) : QColor(Qt::white));
  const QRect swatch = Rect.adjusted(2, 2, -2, -2);
  Painter.fillRect(swatch, ToQColor(static_cast<TColor>(List->itemData(Index).toLongLong())));
  Painter.setPen(Qt::black);
  // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so the
  // frame is made one pixel smaller to stay on the swatch.
  Painter.drawRect(swatch.adjusted(0, 0, -1, -1));
  Painter.restore();
}

void TZqOneStyleDefinition::LevelSelChange() {
  if (FFilling) return;
  TParagraph* par = SourcePar();
  if (par == nullptr) return;
  TemplateZq->SetCPPosition(0);
  const int level = LevelSel->currentIndex();
  if (level <= 0) {
    par->ADel(ZqAT_NumberLevel);
  } else if (level <= 9) {
    par->ASet(ZqAT_NumberLevel, level);
    int32_t numberStyle = 0;
    // A level needs a numbering style to go with it, so a paragraph without one gets the style for
    // this level from group 1. The array counts from 0: level 3 takes items[2]. A numbering style
    // that is already set stays, and an empty slot sets none.
    if (!par->AGet(ZqAT_NumberStyle, numberStyle) || numberStyle == 0) {
      if (TZqRTFNumberStyleCollection* numbers = TemplateZq->NumberStyles()) {
        TZqNumberGroupItems items{};
        numbers->InitGroupArray(1, items);
        if (TZqRTFNumberingStyle* style = items[static_cast<size_t>(level - 1)]) {
          par->ASet(ZqAT_NumberStyle, style->Number());
        }
      }
    }
  }
  Reformat();
}

void TZqOneStyleDefinition::IsOutlineClick() {
  if (FFilling) return;
  TParagraph* par = SourcePar();
  if (par == nullptr) return;
  if (IsOutline->isChecked()) {
    par->ASet(ZqAT_ParIsOutline, 1);
  } else {
    // Unchecking removes the attribute instead of writing 0. FormShow would show both as
    // unchecked, but this way the style says nothing about it.
    par->ADel(ZqAT_ParIsOutline);
  }
  Reformat();
}

void TZqOneStyleDefinition::ModifyEntryClick() {
  PopupMenu1->popup(ModifyEntry->mapToGlobal(QPoint(0, ModifyEntry->height())));
}

void TZqOneStyleDefinition::Numbers1Click(int32_t Tag) {
  TParagraph* par = SourcePar();
  if (par == nullptr) return;
  TemplateZq->SetCPPosition(0);
  // The tags are the numbers the constructor stored in the menu actions, so both places must
  // change together. The sample is formatted again whatever the dialog answers; an unknown tag
  // leaves before that.
  switch (Tag) {
    case 1:
      ZqParagraphPropDlg1->Execute();
      break;
    case 3:
      ZqParagraphBorderDlg1->Execute();
      break;
    case 4:
      ZqTabDlg1->Execute();
      break;
    case 5:
      // Execute copies this flag from the collection or the editor into the template, so the
      // choice between the two numbering dialogs follows the place the style comes from.
      if ((TemplateZq->FormatOptionsEx() & zqfNumberingControlledByStyles) != 0) {
        EditStyleNumbering(par);
      } else {
        ZqBulletDlg1->Execute();
      }
      break;
    default:
      return;
  }
  Reformat();
}

bool TZqOneStyleDefinition::EditStyleNumbering(TParagraph* Par) {
  if (Par == nullptr) return false;
  auto form = TZqLocalizeForm::Create<TZqBulletStyleDialog>(this);
  return form->EditStyleNums(Par);
}

UnicodeString TZqOneStyleDefinition::StyleAttributesText() const {
  TParagraph* par = SourcePar();
  if (par == nullptr) return UnicodeString();
  // Passes the same arguments as Execute does when UseStyleDef is set, so the memo shows the
  // string that OK would split into the style definition.
  return FromStyleString(par->AGetZqSS(true, true, true, false, false));
}

void TZqOneStyleDefinition::Memo1MouseDown(bool ControlHeld) {
  if (!ControlHeld) return;
  Memo1->setPlainText(ToQ(StyleAttributesText()));
  Memo1->show();
}

// =========================================================== the component

TZqOneStyleDlg::TZqOneStyleDlg(TComponent* AOwner)
    : TZqCustomAttrDlg(AOwner), FStyleDef(std::make_unique<TZqValueList>()) {
  FImplementsID = 8;
}

TZqOneStyleDlg::~TZqOneStyleDlg() {
  if (FStyleCollection) FStyleCollection->RemoveFreeNotification(this);
}

void TZqOneStyleDlg::SetEditBox(TZqCustomRtfEdit* Value) {
  TZqCustomAttrDlg::SetEditBox(Value);
  // An editor and a style collection exclude each other, and the one set last wins. Clearing the
  // editor leaves a collection in place, as SetStyleCollection(nullptr) leaves the editor.
  if (Value != nullptr) SetStyleCollection(nullptr);
}

void TZqOneStyleDlg::SetStyleCollection(TZqStyleCollection* Value) {
  // Setting the same collection again changes nothing, so the free notification is requested once
  // for each collection held and withdrawn once when it is replaced.
  if (FStyleCollection == Value) return;
  if (FStyleCollection) FStyleCollection->RemoveFreeNotification(this);
  FStyleCollection = Value;
  if (FStyleCollection) {
    FStyleCollection->FreeNotification(this);
    TZqCustomAttrDlg::SetEditBox(nullptr);
  }
}

UnicodeString TZqOneStyleDlg::StyleName() const {
  // While the form is open its name box answers. Afterwards the last text of that box does, even
  // after Cancel, until SetStyleName is called. FStyleName itself stays: with "Title" set and
  // "Heading" typed, this returns "Heading", but the next Execute starts from "Title" again.
  if (dia != nullptr) return FromQ(dia->NameEdit->text());
  return FHasClosedName ? FClosedName : FStyleName;
}

void TZqOneStyleDlg::SetStyleName(const UnicodeString& Value) {
  FStyleName = Value;
  FHasClosedName = false;
  if (dia != nullptr) dia->NameEdit->setText(ToQ(Value));
}

void TZqOneStyleDlg::Notification(TComponent* AComponent, TOperation Operation) {
  TZqCustomAttrDlg::Notification(AComponent, Operation);
  // The collection is not owned here, so the pointer is cleared when it goes away. Otherwise the
  // destructor would call into a freed object.
  if (Operation == opRemove && AComponent == FStyleCollection) FStyleCollection = nullptr;
}

bool TZqOneStyleDlg::CreateNewStyleDlg() {
  FCreateNew = true;
  // The flag holds for this one call and is reset even if Execute throws. While it is set, Execute
  // looks up no style and starts from the placeholder name.
  const TFinally reset([this] { FCreateNew = false; });
  return Execute();
}

bool TZqOneStyleDlg::Execute() {
  if (dia != nullptr) {
    // One style is edited at a time: the open form comes forward and the
    // second request is refused.
    dia->Widget()->raise();
    dia->Widget()->activateWindow();
    return false;
  }
  auto form = TZqLocalizeForm::Create<TZqOneStyleDefinition>(this);
  dia = form.get();
  TZqOneStyleDefinition& f = *form;
  // The name box's last text stays the style's name once the form is gone.
  const TFinally forget([this, &f] {
    FClosedName = FromQ(f.NameEdit->text());
    FHasClosedName = true;
    dia = nullptr;
  });

  // Placement.
  if (FWindowLeft != 0 && FWindowTop != 0) {
    f.SetBounds(FWindowLeft, FWindowTop, f.Width(), f.Height());
  } else {
    f.SetBounds(std::max(0, (Screen().Width() - f.Width()) / 2),
                std::max(0, (Screen().Height() - f.Height()) / 2), f.Width(), f.Height());
  }
  PositionForm(&f);

  TZqCustomRtfEdit* const editor = FEditBox;
  TZqStyleCollection* const collection = FStyleCollection;
  const bool useDef = UseStyleDef;

  // The style to edit.
  UnicodeString name;
  // An empty name falls back to the style at the editor's cursor, but not when a collection is
  // edited. For a new style the name stays empty, so the lookups below find nothing.
  if (!FCreateNew) {
    name = FStyleName;
    if (name.empty() && editor != nullptr && collection == nullptr)
      name = editor->ActiveStyleName();
  }
  f.NameEdit->setText(ToQ(FStyleName));

  // The template: one sample paragraph that carries the style.
  TZqCustomRtfEdit* const tmpl = f.TemplateZq;
  tmpl->Clear();
  tmpl->SetLayoutMode(zqlayNormal);
  if (TZqRTFDataCollection* data = tmpl->RTFData()) {
    // The text runs across the template's width.
    if (TZqRTFSectionProps* page = data->GetSectionProps(0)) {
      // The page must be sized before the text goes in and is formatted. With the 516 the
      // constructor gives the template, the page is 7740 wide, and the two margins of 120 leave
      // 7500 for the text.
      page->SetPageWidth(tmpl->Width() * 15);
      page->SetLeftMargin(120);
      page->SetRightMargin(120);
    }
    InsertSampleText(data, {12}, 0);
  }
  // Taken after the sample text is inserted, since Clear drops the earlier content. The pointer is
  // used until the end of Execute, after the form has closed, so nothing may replace the sample's
  // first paragraph in between.
  TParagraph* const par = f.SourcePar();

  // The lists of style names.
  TStringList names;
  if (collection != nullptr) {
    collection->GetStyleList(names);
    uint32_t ex = tmpl->FormatOptionsEx();
    if (collection->NumberingControlledByStyles) {
      ex |= zqfNumberingControlledByStyles;
    } else {
      ex &= ~static_cast<uint32_t>(zqfNumberingControlledByStyles);
    }
    tmpl->SetFormatOptionsEx(ex);
    for (QComboBox* list : {f.NextSel, f.BasedOnSel}) list->setEditable(false);
  } else if (editor != nullptr) {
    if (TZqRTFProps* props = tmpl->RTFData() ? tmpl->RTFData()->RTFProps() : nullptr) {
      // The template's own numbering styles go first, then the editor's come in, so that a number
      // style the edited style refers to can be found in the sample as well.
      if (TZqRTFNumberStyleCollection* numbers = props->NumberStyles()) numbers->ClearStyles();
      props->SetNumberStyles(editor->NumberStyles());
    }
    const uint32_t mask = zqfNumberingControlledByStyles;
    // Replaces this one bit with the editor's and keeps the template's other options as they are.
    tmpl->SetFormatOptionsEx((tmpl->FormatOptionsEx() & ~mask) |
                             (editor->FormatOptionsEx() & mask));
    if (TZqRTFStyleCollection* styles = editor->ParStyles()) {
      for (int32_t i = 0; i < styles->Count(); ++i) {
        TZqRTFStyleElement* element = styles->Items(i);
        // The document's list can hold styles of other kinds, and a paragraph style can neither be
        // based on one of them here nor be followed by one, so they are not offered.
        if (element == nullptr || element->Kind() != zqIsParStyle) continue;
        if (!element->Name().empty()) names.Add(element->Name());
      }
      names.Sort();
    }
  }
  for (QComboBox* list : {f.NextSel, f.BasedOnSel}) {
    const QSignalBlocker block(list);
    list->clear();
    // The empty first entry stands for no next style or no base style, and its empty text is what
    // gets written back in that case.
    list->addItem(QString());
    for (int32_t i = 0; i < names.Count(); ++i) list->addItem(ToQ(names.Strings(i)));
    list->setCurrentIndex(0);
  }

  // What may be changed besides the attributes.
  f.ckOverwriteParProps->setChecked(OverwriteMode_Preset);
  const bool fixedName = ProtectNames || useDef;
  f.NameEdit->setReadOnly(fixedName);
  for (QWidget* part : {static_cast<QWidget*>(f.NextSel), static_cast<QWidget*>(f.BasedOnSel),
                        static_cast<QWidget*>(f.labNext), static_cast<QWidget*>(f.labBasedOn)}) {
    // The hidden boxes still receive the style's names below, and after OK they are read like
    // visible ones. Hiding them therefore keeps the base and next style instead of clearing them.
    part->setVisible(!fixedName);
  }
  f.ckOverwriteParProps->setVisible(OverwriteMode_Show && !fixedName);

  auto showNames = [&f](const UnicodeString& styleName, const UnicodeString& baseName,
                        const UnicodeString& nextName) {
    f.NameEdit->setText(ToQ(styleName));
    f.BasedOnSel->setCurrentText(ToQ(baseName));
    f.NextSel->setCurrentText(ToQ(nextName));
  };
  auto showNew = [&f, par] {
    f.NameEdit->setText(ToQ(f.NewStyleName()));
    f.NextSel->setCurrentText(QString());
    if (par != nullptr) par->AClearCharAttr();
  };

  // The source paragraph takes the style.
  bool found = false;
  TZqParStyle* collectionStyle = nullptr;
  TZqRTFStyleElement* editorStyle = nullptr;
  // A style definition takes precedence over a collection and an editor, and it works without
  // either. In this branch the name box keeps the FStyleName set above.
  if (useDef) {
    if (par != nullptr) {
      par->ASetZqSS(JoinSettings(*FStyleDef), false, false, false);
    }
    found = true;
  } else if (collection != nullptr) {
    collectionStyle = name.empty() ? nullptr : collection->Find(name);
    if (collectionStyle != nullptr) {
      found = true;
      showNames(collectionStyle->Name(), collectionStyle->BasedOnStyle(),
                collectionStyle->NextStyle());
      if (par != nullptr) par->ASetAsINI(collectionStyle->Values(), kValueGroups, nullptr);
    } else {
      showNew();
    }
  } else if (editor != nullptr) {
    TZqRTFStyleCollection* styles = editor->ParStyles();
    editorStyle = styles != nullptr && !name.empty()
                      ? styles->FindStyle(name, UnicodeString(), ZqStyleUsedByAll)
                      : nullptr;
    // A name that belongs to another kind of style counts as not found, and the form then opens as
    // for a new style.
    if (editorStyle != nullptr && editorStyle->Kind() != zqIsParStyle) editorStyle = nullptr;
    if (editorStyle != nullptr) {
      found = true;
      TZqTextStyle* text = editorStyle->GetTextStyle();
      showNames(editorStyle->Name(), text->ABaseStyleName(), editorStyle->NextStyleName());
      if (par != nullptr) {
        par->Assign(text);
        par->SetName(UnicodeString());
        // The template has none of the document's named styles: the base
        // and next style live in the lists, not in the sample.
        par->ASetBaseStyle(0);
        par->ADel(ZqAT_MissingBaseStyle);
        par->ADel(ZqAT_NextStyleName);
      }
    } else {
      showNew();
    }
  } else {
    throw Exception(u"Please assign EditBox");
  }
  // Comes after the names are set, since each change of the name box has already switched the
  // button. A loaded style can be confirmed at once; a new one waits until the user types a name.
  f.btnOk->setEnabled(found);
  tmpl->ReformatAll(true, false);

  if (FCreateAndFreeDialog || !MayOpenDialog(&f)) return false;
  f.OnShow = [this, &f](TObject*) {
    if (OnFormShown) {
      // The zero delay moves the call into the modal loop, after the showing itself is done. The
      // timer belongs to the form's window and dies with it, and the test of dia makes sure this
      // form is still the open one.
      QTimer::singleShot(0, f.Widget(), [this, &f] {
        if (OnFormShown && dia == &f) OnFormShown(f);
      });
    }
  };
  // The style as the form shows it, to tell a change from OK on it as is.
  const UnicodeString shownValues = par != nullptr ? SampleValues(par) : UnicodeString();
  const UnicodeString shownName = Trim(FromQ(f.NameEdit->text()));
  const UnicodeString shownNext = Trim(FromQ(f.NextSel->currentText()));
  const UnicodeString shownBase = Trim(FromQ(f.BasedOnSel->currentText()));
  const bool ok = f.ShowModal() == mrOk;
  if (par == nullptr) return false;

  if (useDef && ok) {
    // The result goes back into the settings list and ends here, so no collection or document is
    // touched. A cancelled definition falls through to the test below and returns false with the
    // list unchanged.
    SplitSettings(FromStyleString(par->AGetZqSS(true, true, true, false, false)), *FStyleDef);
    return true;
  }
  const UnicodeString newName = Trim(FromQ(f.NameEdit->text()));
  if (!ok || newName.empty()) return false;
  // The choice is remembered for the next time the dialog opens, but not after Cancel or with an
  // empty name, since those have already returned.
  OverwriteMode_Preset = f.ckOverwriteParProps->isChecked();
  const UnicodeString nextName = Trim(FromQ(f.NextSel->currentText()));
  const UnicodeString baseName = Trim(FromQ(f.BasedOnSel->currentText()));

  if (collection != nullptr) {
    // A typed name of another style rewrites that style: a second style of
    // the same name would hide one of them.
    if (TZqParStyle* named = collection->Find(newName)) collectionStyle = named;
    // If "Body" is edited and named "Title" while "Title" exists, "Title" is rewritten and "Body"
    // stays as it was. If there is no "Title", "Body" itself is renamed. A new entry is added when
    // neither a loaded nor a named style is there.
    if (collectionStyle == nullptr) {
      if (newName == f.NewStyleName()) return false;
      collectionStyle = collection->Add(newName);
    }
    TStringList values;
    par->AGetAsINI(values, kValueGroups);
    collectionStyle->SetName(newName);
    collectionStyle->SetValues(values);
    collectionStyle->SetNextStyle(nextName);
    collectionStyle->SetBasedOnStyle(baseName);
    return true;
  }

  // The editor cannot be null here: without a collection or a style definition, a missing editor
  // has already thrown, and the definition case has returned on both OK and Cancel.
  TZqRTFStyleCollection* styles = editor->ParStyles();
  if (styles == nullptr) return false;
  const bool asNew = SameText(FOnShowParams, u"new");
  // The document's own style confirmed as it came, on a paragraph that
  // has it: nothing to write, and the document stays unmodified.
  if (editorStyle != nullptr && !asNew && newName == shownName && nextName == shownNext &&
      baseName == shownBase && !f.ckOverwriteParProps->isChecked() &&
      editor->ActiveStyleName() == newName && SampleValues(par) == shownValues) {
    // Each test matters. If the style is unchanged but the cursor's paragraph has another style,
    // OK must still apply it, and a checked overwrite box asks for work even when the values are
    // equal.
    return false;
  }
  if (TZqRTFStyleElement* named = styles->FindStyle(newName, UnicodeString(), ZqStyleUsedByAll);
      named != nullptr && named->Kind() == zqIsParStyle) {
    editorStyle = named;
  }
  // A style found by the typed name wins over the loaded one; without such a match the loaded
  // style is renamed further down. The parameter "new", in any case of letters, adds a style
  // regardless of what was loaded or found.
  if (editorStyle == nullptr || asNew) editorStyle = styles->Add(newName, ZqStyleUsedByAll);
  // The numbering styles the sample refers to, also those the format menu
  // made, go to the document.
  if (TZqRTFProps* props = editor->RTFData() ? editor->RTFData()->RTFProps() : nullptr) {
    props->SetNumberStyles(tmpl->NumberStyles());
  }
  TZqTextStyle* text = editorStyle->GetTextStyle();
  // The sample lost its name and base style when it was loaded, and Assign copies it in that
  // state. The names must therefore be set after this line, or they would be lost.
  text->Assign(par);
  editorStyle->SetName(newName);
  editorStyle->SetNextStyleName(nextName);
  text->SetABaseStyleName(baseName);

  // This call and the two below find the style by its name, so they have to follow SetName and the
  // attributes. The full reformat comes after them, once the paragraphs are normalized or marked.
  editor->SetActiveStyleName(newName);
  if (f.ckOverwriteParProps->isChecked()) {
    editor->ParStyleNormalizePar(newName);
  } else {
    editor->ParStyleMarkForReformat(newName);
  }
  // The document's styles changed: closing it must not lose that unasked.
  editor->SetModified(true);
  editor->ReformatAll(false, true);
  editor->SetFocusValues(true);
  return true;
}
