/*
 * Builds and runs the modal dialog that edits paragraph formatting. The component creates the
 * form, hands it the editor and prepares a small example text; each activation then fills the
 * controls from the editor. FShown keeps the text, value and unit each edit was filled with, so
 * Apply and OK can write just what differs. ApplyValues serves two targets: changes in the edits
 * and lists go at once to the example paragraph, while the editor is written by Apply or OK only.
 * FFilling silences the change handlers during a fill. The example must be prepared and the editor
 * set before the form is shown, because showing triggers the first fill.
 */
#include "controls/ZqParDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "controls/ZqValueEdit.h"
#include "platform/qt/dialog_keys.h"
#include "platform/rtl/finally.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/engine/ZqTextObjectClasses.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUndoTypes.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"

// Hands the activation of the form's window to the form: a window that
// was left and is entered again fills itself anew from the editor.
class TZqParActivateFilter : public QObject {
public:
  TZqParActivateFilter(TZqParagraphProp* form, QObject* parent) : QObject(parent), FForm(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowDeactivate) {
      // A drop-down list or a menu of the form's own leaves the form as
      // it is.
      if (QApplication::activePopupWidget() == nullptr) FForm->FDeactivated = true;
    } else if (event->type() == QEvent::WindowActivate && FForm->FDeactivated) {
      // Cleared before the fill, so a further activation without a deactivation in between does
      // not fill the form again.
      FForm->FDeactivated = false;
      FForm->FormActivate();
    }
    // The event is passed on in each case; the filter only watches.
    return QObject::eventFilter(watched, event);
  }

private:
  TZqParagraphProp* FForm;
};

// Keeps the example editor (a child of the form) over the bevel of the
// page "Indents/Spacing", and shown exactly while that page is.
class TZqParExampleFilter : public QObject {
public:
  TZqParExampleFilter(TZqParagraphProp* form, QObject* parent) : QObject(parent), FForm(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The tab widget shows and hides its pages on a tab change and resizes them with itself.
    // PlaceExample works out position and visibility anew each time, so the four events need no
    // separate handling.
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        FForm->PlaceExample();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  TZqParagraphProp* FForm;
};

namespace {

// Any default other than centimetres counts as inches.
TZqEditUnit DefaultEditUnit() { return ZqDefaultMeasureUnit == ZqUnitCm ? euCm : euInch; }

// The bit of the paragraph flags that keeps a paragraph out of the spell
// check.
constexpr int32_t kNoProofBit = 4;

// The line spacing kinds in the order of their entries.
enum : int { kSpacingNone = 0, kSpacingMultiple = 1, kSpacingAtLeast = 2, kSpacingExact = 3 };

// One line in the multiple unit.
constexpr int32_t kOneLine = 240;

// The attribute holds the line height in percent, the edit works in 240ths of a line: 150 percent
// becomes 150 * 240 / 100 = 360.
int32_t PercentToMultiple(int32_t percent) { return MulDiv(percent, kOneLine, 100); }
// The way back for writing: 360 becomes 360 * 100 / 240 = 150 percent.
int32_t MultipleToPercent(int32_t multiple) { return MulDiv(multiple, 100, kOneLine); }

// The edit starts in centimetres and refuses negative values. FormActivate later sets the default
// unit and lifts the sign limit for the first line indent. The multiple unit is not offered here;
// the line spacing code sets it itself.
TZqValueEdit* MakeEdit(const char* name, QWidget* parent, int x, int y) {
  auto* edit = new TZqValueEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetAvailableUnits(TZqEditUnits{euInch, euCm, euPt});
  edit->SetUnitType(euCm);
  edit->AllowNegative = false;
  edit->setGeometry(x, y, 80, 22);
  return edit;
}

QCheckBox* MakeCheck(const char* name, const char* text, QWidget* parent, int y) {
  auto* box = new QCheckBox(QString::fromLatin1(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(12, y, 330, 22);
  return box;
}

// Signals stay blocked so that refilling a list does not run the example update. Nothing is
// selected afterwards. The handlers work with entry positions, so a translated list must keep the
// order of the list it replaces.
void SetItems(QComboBox* box, std::initializer_list<UnicodeString> items) {
  const QSignalBlocker block(box);
  box->clear();
  for (const UnicodeString& item : items) box->addItem(ToQ(item));
  box->setCurrentIndex(-1);
}

// Selects without signalling. A position outside the list becomes -1, no selection: with the five
// alignment entries, 7 gives -1 and 4 selects the last.
void SelectIndex(QComboBox* box, int index) {
  const QSignalBlocker block(box);
  box->setCurrentIndex(index >= -1 && index < box->count() ? index : -1);
}

}  // namespace

// ---------------------------------------------------------------- the form

TZqParagraphProp::TZqParagraphProp(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqParagraphProp");
  SetCaption(u"Paragraph Format");
  KeyPreview = true;
  QWidget* w = Widget();

  PageControl1 = new QTabWidget(w);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(6, 6, 368, 306);
  Indents = new TZqParPage(QStringLiteral("Indents/Spacing"), PageControl1);
  Indents->setObjectName(QStringLiteral("Indents"));
  ParControl = new TZqParPage(QStringLiteral("Control"), PageControl1);
  ParControl->setObjectName(QStringLiteral("ParControl"));
  PageControl1->addTab(Indents, Indents->title());
  PageControl1->addTab(ParControl, ParControl->title());

  // The page "Indents/Spacing".
  labAlignment = ZqMakeLabel("labAlignment", "Alignment:", Indents, 8, 8, 76);
  cbxAlignment = new QComboBox(Indents);
  cbxAlignment->setObjectName(QStringLiteral("cbxAlignment"));
  cbxAlignment->setGeometry(86, 8, 92, 22);
  // The position is the alignment value plus one. The empty entry at 0 stands for no alignment of
  // the paragraph's own and deletes the attribute when applied.
  SetItems(cbxAlignment, {u"", u"Left", u"Center", u"Right", u"Justified"});
  labOutlineLevel = ZqMakeLabel("labOutlineLevel", "Outline Level:", Indents, 186, 8, 96);
  cbxOutlineLevel = new QComboBox(Indents);
  cbxOutlineLevel->setObjectName(QStringLiteral("cbxOutlineLevel"));
  cbxOutlineLevel->setGeometry(284, 8, 72, 22);
  // Here the position is the stored level itself, 1 to 9; "Body" at 0 removes the attribute.
  SetItems(cbxOutlineLevel, {u"Body", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"});

  gbxIndent = new QGroupBox(QStringLiteral("Indentation"), Indents);
  gbxIndent->setObjectName(QStringLiteral("gbxIndent"));
  gbxIndent->setGeometry(8, 38, 164, 140);
  labLeft = ZqMakeLabel("labLeft", "Left:", gbxIndent, 6, 22, 72);
  LeftIndent = MakeEdit("LeftIndent", gbxIndent, 78, 22);
  labRight = ZqMakeLabel("labRight", "Right:", gbxIndent, 6, 52, 72);
  RightIndent = MakeEdit("RightIndent", gbxIndent, 78, 52);
  labFirst = ZqMakeLabel("labFirst", "First Line:", gbxIndent, 6, 82, 72);
  FirstIndent = MakeEdit("FirstIndent", gbxIndent, 78, 82);

  gbxSpacing = new QGroupBox(QStringLiteral("Spacing"), Indents);
  gbxSpacing->setObjectName(QStringLiteral("gbxSpacing"));
  gbxSpacing->setGeometry(178, 38, 178, 140);
  labBefore = ZqMakeLabel("labBefore", "Before:", gbxSpacing, 6, 22, 84);
  SpacingBefore = MakeEdit("SpacingBefore", gbxSpacing, 92, 22);
  labAfter = ZqMakeLabel("labAfter", "After:", gbxSpacing, 6, 52, 84);
  SpacingAfter = MakeEdit("SpacingAfter", gbxSpacing, 92, 52);
  labLineSpacing = ZqMakeLabel("labLineSpacing", "Linespacing:", gbxSpacing, 6, 82, 84);
  SpacingType = new QComboBox(gbxSpacing);
  SpacingType->setObjectName(QStringLiteral("SpacingType"));
  SpacingType->setGeometry(92, 82, 80, 22);
  // The order must match the kSpacing constants, which are compared with the list's position.
  SetItems(SpacingType, {u"", u"multiple", u"at least", u"exactly"});
  labValue = ZqMakeLabel("labValue", "Value:", gbxSpacing, 6, 110, 84);
  SpacingBetween = MakeEdit("SpacingBetween", gbxSpacing, 92, 110);

  RichBevel = new QFrame(Indents);
  RichBevel->setObjectName(QStringLiteral("RichBevel"));
  RichBevel->setGeometry(11, 186, 346, 79);
  // The frame is never seen; PlaceExample only takes its geometry as the place of the example.
  RichBevel->hide();

  // The page "Control".
  chkPageBreak = MakeCheck("chkPageBreak", "Pagebreak", ParControl, 12);
  chkNewSection = MakeCheck("chkNewSection", "New Section", ParControl, 40);
  // Narrower than the other boxes: it ends at 12 + 170 = 182, before the button that starts at
  // 190.
  chkNewSection->setGeometry(12, 40, 170, 22);
  btnSectionProps = new QPushButton(QStringLiteral("Section Properties"), ParControl);
  btnSectionProps->setObjectName(QStringLiteral("btnSectionProps"));
  btnSectionProps->setGeometry(190, 38, 150, 26);
  // Stays hidden unless Execute finds a handler for it.
  btnSectionProps->hide();
  chkKeep = MakeCheck("chkKeep", "Don't break Paragraph", ParControl, 80);
  chkKeepN = MakeCheck("chkKeepN", "Keep Paragraph with next", ParControl, 108);
  chkNoProof = MakeCheck("chkNoProof", "No Spellcheck", ParControl, 148);
  chkNoWordwrap = MakeCheck("chkNoWordwrap", "No Wordwrap", ParControl, 176);

  // The buttons.
  ButOpenTabs = new QPushButton(QStringLiteral("Tab Stops..."), w);
  ButOpenTabs->setObjectName(QStringLiteral("ButOpenTabs"));
  ButOpenTabs->setGeometry(6, 320, 86, 26);
  ButUpdate = new QPushButton(QStringLiteral("Apply"), w);
  ButUpdate->setObjectName(QStringLiteral("ButUpdate"));
  ButUpdate->setGeometry(100, 320, 86, 26);
  ButOK = new QPushButton(QStringLiteral("OK"), w);
  ButOK->setObjectName(QStringLiteral("ButOK"));
  ButOK->setDefault(true);
  ButOK->setGeometry(194, 320, 86, 26);
  ButCancel = new QPushButton(QStringLiteral("Cancel"), w);
  SetCancelButton(ButCancel);
  ButCancel->setObjectName(QStringLiteral("ButCancel"));
  ButCancel->setGeometry(288, 320, 86, 26);
  SetBounds(0, 0, 380, 370);

  // Ties each FShown entry to its edit. Loops over FShown use the Edit pointer without a check, so
  // this must be done before the first fill.
  TZqValueEdit* edits[] = {LeftIndent,    RightIndent,  FirstIndent,
                           SpacingBefore, SpacingAfter, SpacingBetween};
  for (size_t i = 0; i < 6; ++i) {
    TZqValueEdit* edit = edits[i];
    FShown[i].Edit = edit;
    // Shared by both change signals of an edit. Changes made by a fill are ignored; a change in
    // the line spacing edit is also noted, since ApplyValues writes line spacing by that flag and
    // not by comparing values.
    auto changed = [this, edit] {
      if (FFilling) return;
      if (edit == SpacingBetween) LineSpacingTouched();
      UpdateExample();
    };
    edit->OnChange = [changed](TObject*) { changed(); };
    // textEdited comes for the user's typing but not for text set by the program, so the example
    // follows each keystroke.
    QObject::connect(edit, &QLineEdit::textEdited, [changed](const QString&) { changed(); });
    edit->OnUnitChange = [this, edit](TObject*) { SpacingBetweenUnitChange(edit); };
  }
  // activated reports only a choice by the user, even of the entry already selected. The unit and
  // value of the spacing edit therefore change on a real choice and not when the program selects
  // an entry.
  QObject::connect(SpacingType, &QComboBox::activated, [this](int) { SpacingTypeClick(); });
  QObject::connect(SpacingType, &QComboBox::currentIndexChanged, [this](int) {
    if (!FFilling) UpdateExample();
  });
  QObject::connect(cbxAlignment, &QComboBox::currentIndexChanged, [this](int) {
    if (!FFilling) UpdateExample();
  });
  QObject::connect(chkPageBreak, &QCheckBox::clicked, [this] { chkPageBreakClick(); });
  QObject::connect(ButOK, &QPushButton::clicked, [this] { ButOKClick(); });
  QObject::connect(ButUpdate, &QPushButton::clicked, [this] { ButUpdateClick(); });
  QObject::connect(ButOpenTabs, &QPushButton::clicked, [this] { ButOpenTabsClick(); });
  // Cancelling writes nothing to the editor and takes nothing back: values already written with
  // Apply stay.
  QObject::connect(ButCancel, &QPushButton::clicked, [this] {
    aModalResult = mrCancel;
    SetModalResult(mrCancel);
  });
  FActivateFilter = new TZqParActivateFilter(this, PageControl1);
  w->installEventFilter(FActivateFilter);
  // Comes last because placing the example needs the page and the bevel made above.
  FormCreate();
}

TZqParagraphProp::~TZqParagraphProp() {
  // The widgets go after the form's own parts: nothing they report while
  // they go may reach the form any more.
  delete FActivateFilter;
  // Deleting a filter also removes it from its parent's children, so the widgets do not delete it
  // a second time.
  delete FExampleFilter;
}

// Makes the example editor still empty; its text comes from PrepareExample, once Execute has a
// dialog to set up.
void TZqParagraphProp::FormCreate() {
  // The example editor: a child of the form (freed with it), kept over the
  // bevel of the page "Indents/Spacing".
  ZqRichText1 = new TZqCustomRtfEdit(this);
  ZqRichText1->SetScrollBars(ssNone);
  ZqRichText1->SetParent(this);
  ZqRichText1->SetTextColor(0, GetTextColor());
  ZqRichText1->SetHighLightColor(GetHighlightColor());
  ZqRichText1->SetHighLightTextColor(GetHighlightTextColor());
  FExampleFilter = new TZqParExampleFilter(this, Indents);
  Indents->installEventFilter(FExampleFilter);
  PlaceExample();
}

void TZqParagraphProp::PlaceExample() {
  if (ZqRichText1 == nullptr) return;
  const QRect r = RichBevel->geometry();
  // The bevel's position is relative to the page, but the example is a child of the form, so the
  // corner is mapped from the one to the other.
  const QPoint at = Indents->mapTo(Widget(), r.topLeft());
  ZqRichText1->SetBounds(at.x(), at.y(), r.width(), r.height());
  // isHidden tells whether the page itself was hidden, as the tab widget does with a page that is
  // not current. It does not depend on the form being on screen, so the example can be placed
  // before the form is shown.
  ZqRichText1->SetVisible(!Indents->isHidden());
  // The example's window is made here: nothing else makes it, and without
  // it the form shows no example at all. It lies over the page.
  ZqRichText1->Widget()->raise();
}

// Tells whether the tab is offered, not whether its page is the current one.
bool TZqParagraphProp::ParControlVisible() const {
  return PageControl1->isTabVisible(PageControl1->indexOf(ParControl));
}

bool TZqParagraphProp::TabHeadersVisible() const { return !PageControl1->tabBar()->isHidden(); }

// Rebuilds the sample text and picks the paragraph after the first one as the one to format, so
// its spacing and indents show against a neighbour that keeps its look. If no sample paragraph
// comes back, FDemoPar is null and UpdateExample does nothing.
void TZqParagraphProp::PrepareExample() {
  TZqCustomRtfEdit* ex = ZqRichText1;
  ex->Clear();
  ex->SetLayoutMode(zqlayNormal);
  TZqRTFDataCollection* data = ex->RTFData();
  if (data == nullptr) return;
  // A narrow page without margins leaves its whole width to the text, so the indents seen come
  // from the paragraph alone.
  if (TZqRTFSectionProps* page = data->GetSectionProps(0)) {
    page->SetPageWidth(4500);
    page->SetLeftMargin(0);
    page->SetRightMargin(0);
  }
  TZqStoredCharAttrInterface* attr = ex->AttrHelper();
  attr->Clear();
  attr->SetFontSize(6.5f);
  TParagraph* first = InsertSampleText(data, {6, 30, 6}, attr->GetCharAttr());
  FDemoPar = first != nullptr ? first->NextPar() : nullptr;
  ex->ReformatAll(true, true);
}

void TZqParagraphProp::DoShow() {
  TZqShadedForm::DoShow();
  // The tabs show the localized titles of their pages.
  PageControl1->setTabText(PageControl1->indexOf(Indents), Indents->title());
  PageControl1->setTabText(PageControl1->indexOf(ParControl), ParControl->title());
  // The fill follows directly, so a deactivation noted earlier must not cause a second one when
  // the window becomes active.
  FDeactivated = false;
  FormActivate();
}

// ------------------------------------------------------------ shown values

void TZqParagraphProp::ShowValue(TZqValueEdit* Edit, int32_t Value, bool Undefined) {
  // Shows a value either as the text's own or, with Undefined, as an inherited one that is
  // displayed but does not count as set. The undefined state is lifted first so that both cases
  // start alike.
  Edit->SetUndefined(false);
  if (Undefined) {
    Edit->SetUndefinedValue(Value);
  } else {
    Edit->SetValue(Value);
  }
  Edit->ValueHasChanged = false;
  for (TShown& shown : FShown) {
    if (shown.Edit != Edit) continue;
    // The text is taken after the edit has formatted it. While text and unit stay the same,
    // ReadValue returns the exact value given here instead of one converted back from a rounded
    // display.
    shown.Text = Edit->text();
    shown.Value = Value;
    shown.Unit = Edit->UnitType();
  }
}

// An empty text marks the entry as having nothing shown: ReadValue then asks the edit, and
// ValueChanged reports a change for whatever is entered.
void TZqParagraphProp::ForgetShown(TZqValueEdit* Edit) {
  for (TShown& shown : FShown) {
    if (shown.Edit == Edit) shown.Text = QString();
  }
}

// Compares values, not texts: typing another number and then the first one again is no change if
// the edit reads the same value. With nothing shown before, any content counts as changed.
bool TZqParagraphProp::ValueChanged(TZqValueEdit* Edit) {
  for (const TShown& shown : FShown) {
    if (shown.Edit == Edit) return shown.Text.isEmpty() || ReadValue(Edit) != shown.Value;
  }
  return true;
}

// Makes the written value the new reference, so a second Apply without further editing does not
// write it again. Unlike ShowValue it leaves the edit itself alone.
void TZqParagraphProp::NoteWritten(TZqValueEdit* Edit, int32_t Value) {
  for (TShown& shown : FShown) {
    if (shown.Edit != Edit) continue;
    shown.Text = Edit->text();
    shown.Value = Value;
    shown.Unit = Edit->UnitType();
  }
}

// Returns the remembered value while the display is untouched. The unit is compared too, because
// the same text means different lengths in different units: "1" in inches is not "1" in
// centimetres.
int32_t TZqParagraphProp::ReadValue(TZqValueEdit* Edit) {
  for (const TShown& shown : FShown) {
    if (shown.Edit == Edit && !shown.Text.isEmpty() && shown.Text == Edit->text() &&
        shown.Unit == Edit->UnitType()) {
      return shown.Value;
    }
  }
  return Edit->Value();
}

// ------------------------------------------------------------------ filling

TParagraph* TZqParagraphProp::ReferencePar() {
  // A selection has no single paragraph whose inherited values could stand in, so there is no
  // reference and values the editor cannot give are shown as undefined.
  if (fsEditBox == nullptr || fsEditBox->IsSelected()) return nullptr;
  return fsEditBox->ActiveParagraph();
}

void TZqParagraphProp::SetDefaultUnit(TZqEditUnit Unit) {
  for (TShown& shown : FShown) {
    if (shown.Edit->UnitType() != Unit) shown.Edit->SetUnitType(Unit);
  }
}

// Tries three sources in turn: the editor's value, shown as set; the reference paragraph's
// inherited value, or 0 if there is none, shown as undefined; and without a reference an undefined
// edit with no remembered value. Needs fsEditBox to be set.
void TZqParagraphProp::FillValue(TZqValueEdit* Edit, uint8_t Code, TParagraph* Ref) {
  int32_t value = 0;
  if (fsEditBox->AGet(Code, value)) {
    ShowValue(Edit, value, false);
  } else if (Ref != nullptr) {
    value = 0;
    if (!Ref->AGetInherited(Code, value)) value = 0;
    ShowValue(Edit, value, true);
  } else {
    Edit->SetUndefined(true);
    ForgetShown(Edit);
  }
}

void TZqParagraphProp::FillLineSpacing(TParagraph* Ref) {
  // Shows one pair of results and tells whether there was anything to show. The line height wins
  // over the space between lines and switches the edit to the multiple unit: 150 percent is shown
  // as 360, one and a half lines.
  auto show = [this](bool haveHeight, int32_t height, bool haveSpace, int32_t space,
                     bool undefined) {
    if (haveHeight) {
      SelectIndex(SpacingType, kSpacingMultiple);
      SpacingBetween->SetUnitType(euMultiple);
      ShowValue(SpacingBetween, PercentToMultiple(height), undefined);
      return true;
    }
    if (haveSpace) {
      // The sign carries the kind: -300 is shown as "exactly" 300, while 300 is shown as "at
      // least" 300. Zero counts as "at least".
      SelectIndex(SpacingType, space < 0 ? kSpacingExact : kSpacingAtLeast);
      ShowValue(SpacingBetween, space < 0 ? -space : space, undefined);
      return true;
    }
    return false;
  };
  int32_t height = 0;
  int32_t space = 0;
  const bool haveHeight = fsEditBox->AGet(ZqAT_LineHeight, height);
  const bool haveSpace = !haveHeight && fsEditBox->AGet(ZqAT_SpaceBetween, space);
  if (show(haveHeight, height, haveSpace, space, false)) return;
  if (Ref == nullptr) {
    SelectIndex(SpacingType, -1);
    SpacingBetween->SetUndefined(true);
    ForgetShown(SpacingBetween);
    return;
  }
  // Second round with the inherited values, shown as undefined so that Apply does not turn them
  // into the paragraph's own.
  height = space = 0;
  const bool refHeight = Ref->AGetInherited(ZqAT_LineHeight, height);
  const bool refSpace = !refHeight && Ref->AGetInherited(ZqAT_SpaceBetween, space);
  if (show(refHeight, height, refSpace, space, true)) return;
  // Nothing is set anywhere: one line, 240 in the multiple unit or 100 percent, is shown as the
  // undefined value.
  SelectIndex(SpacingType, kSpacingMultiple);
  SpacingBetween->SetUnitType(euMultiple);
  ShowValue(SpacingBetween, kOneLine, true);
}

void TZqParagraphProp::LayOutForOptions() {
  // Must run once only, since the moves below are relative: a second run would take the buttons
  // from 304 to 288.
  if (FLaidOutForOptions) return;
  FLaidOutForOptions = true;
  const bool withControl = fDlgCtrl != nullptr && fDlgCtrl->Options.Contains(zqShowParControl);
  if (withControl) return;
  // One page only: no tab headers, and everything below moves up.
  PageControl1->setTabVisible(PageControl1->indexOf(ParControl), false);
  PageControl1->tabBar()->hide();
  // Also keeps ButUpdateClick from applying the page, whose boxes are not filled in this case.
  FParControlTab = false;
  const QRect pages = PageControl1->geometry();
  // The height given up by the headers is 16: the pages go from 306 to 290 and the buttons from
  // 320 to 304.
  PageControl1->setGeometry(pages.x(), pages.y(), pages.width(), pages.height() - 16);
  for (QPushButton* button : {ButOpenTabs, ButUpdate, ButOK, ButCancel}) {
    button->move(button->x(), button->y() - 16);
  }
}

// Fills the whole form from the editor. Runs when the form is shown, when its window is entered
// again and after the tab stops handler. Entries not applied by then are replaced by the editor's
// values. Without an editor only the layout and the current page are set.
void TZqParagraphProp::FormActivate() {
  LayOutForOptions();
  PageControl1->setCurrentWidget(Indents);
  if (fsEditBox == nullptr) return;
  // While set, the change handlers neither update the example nor note a line spacing change.
  // TFinally clears it even if a read throws; otherwise the form would stop reacting to the user.
  FFilling = true;
  TFinally filled([this] { FFilling = false; });

  // A hanging indent needs a negative first line; the other edits keep the limit set in MakeEdit.
  FirstIndent->AllowNegative = true;
  for (TShown& shown : FShown) shown.Edit->AllowUndefined = true;
  // Takes the line spacing out of the multiple unit left by an earlier fill; FillLineSpacing sets
  // that unit again if the text has a line height.
  if (SpacingBetween->UnitType() == euMultiple) SpacingBetween->SetUnitType(DefaultEditUnit());
  SetDefaultUnit(DefaultEditUnit());

  TParagraph* ref = ReferencePar();
  FillValue(FirstIndent, ZqAT_IndentFirst, ref);
  FillValue(LeftIndent, ZqAT_IndentLeft, ref);
  FillValue(RightIndent, ZqAT_IndentRight, ref);
  FillValue(SpacingBefore, ZqAT_SpaceBefore, ref);
  FillValue(SpacingAfter, ZqAT_SpaceAfter, ref);
  FillLineSpacing(ref);
  // Reset after the fill, so only what the user does from here on counts as a change.
  FLineSpacingChanged = false;

  int32_t value = 0;
  if (fsEditBox->AGet(ZqAT_Alignment, value)) {
    // Value 2, right, selects position 3, as the empty entry takes position 0.
    SelectIndex(cbxAlignment, value + 1);
  } else if (ref != nullptr) {
    if (!ref->AGetInherited(ZqAT_Alignment, value)) value = 0;
    SelectIndex(cbxAlignment, value + 1);
  } else {
    SelectIndex(cbxAlignment, -1);
  }
  value = 0;
  // Inherited levels are not looked up: without a value from the editor nothing is selected, not
  // even "Body".
  SelectIndex(cbxOutlineLevel, fsEditBox->AGet(ZqAT_NumberLevel, value) ? value : -1);
  // ApplyValues compares with these positions and writes a list only if its selection has moved.
  FShownAlignment = cbxAlignment->currentIndex();
  FShownOutlineLevel = cbxOutlineLevel->currentIndex();

  // The page "Control": the body only, and never again once it was gone.
  TZqRTFDataCollection* data = fsEditBox->RTFData();
  const bool inBody = data != nullptr && fsEditBox->ActiveText() != nullptr &&
                      fsEditBox->ActiveText() == data->Body();
  FParControlTab = FParControlTab && inBody;
  PageControl1->setTabVisible(PageControl1->indexOf(ParControl), FParControlTab);
  TParagraph* par = fsEditBox->ActiveParagraph();
  if (FParControlTab && par != nullptr) {
    const TZqParagraphPropDlgOptions options =
        fDlgCtrl != nullptr ? fDlgCtrl->Options : TZqParagraphPropDlgOptions{};
    // The first paragraph has nothing before it to break from, so the box is disabled there.
    chkPageBreak->setEnabled(par->prev() != nullptr);
    chkPageBreak->setChecked(par->IsNewPage());
    chkNewSection->setVisible(options.Contains(zqShowSectionProps));
    chkNewSection->setChecked(chkPageBreak->isChecked() && par->prop.Contains(paprNewSection));
    // Called by hand because setChecked does not emit clicked, and the section controls must
    // follow the box.
    chkPageBreakClick();
    chkKeep->setVisible(options.Contains(zqShowKeepControl));
    chkKeepN->setVisible(options.Contains(zqShowKeepControl));
    int32_t own = 0;
    // A missing attribute and one that is 0 both leave the box unchecked.
    chkKeep->setChecked(par->AGet(ZqAT_ParKeep, own) && own != 0);
    own = 0;
    chkKeepN->setChecked(par->AGet(ZqAT_ParKeepN, own) && own != 0);
    chkNoProof->setVisible(options.Contains(zqShowNoProof));
    own = 0;
    // Only the one bit counts: flags of 6 contain 4 and check the box, flags of 3 do not.
    chkNoProof->setChecked(par->AGet(ZqAT_ParFlags, own) && (own & kNoProofBit) != 0);
    chkNoWordwrap->setVisible(options.Contains(zqShowNoWordWrap));
    own = 0;
    chkNoWordwrap->setChecked(par->AGet(ZqAT_NoWrap, own) && own != 0);
  }

  // The fill is over, so the handlers react again from here.
  FFilling = false;
  UpdateExample();
  ZqRichText1->SetCPPosition(0);
}

// ------------------------------------------------------------------ example

void TZqParagraphProp::UpdateExample() {
  // Without a sample paragraph there is nothing to format. The editor is not touched by this
  // method; ApplyValues writes to FDemoPar only when its argument is true.
  if (FDemoPar == nullptr) return;
  ApplyValues(true);
  ZqRichText1->ReformatAll(true, true);
}

// ----------------------------------------------------------------- applying

void TZqParagraphProp::LineSpacingTouched() { FLineSpacingChanged = true; }

// Writes the values of the page "Indents/Spacing" to the example or to the editor. The example
// gets the full current state each time, the editor only the differences from what was shown.
// Returns whether the editor was written to, so it is false for the example. The example needs a
// non-null FDemoPar, the editor a non-null fsEditBox.
bool TZqParagraphProp::ApplyValues(bool Example) {
  TParagraph* demo = FDemoPar;
  bool written = false;
  auto set = [&](int32_t code, int32_t value) {
    if (Example) {
      demo->ASet(code, value);
    } else {
      fsEditBox->ASet(static_cast<uint8_t>(code), value);
      written = true;
    }
  };
  auto del = [&](int32_t code) {
    if (Example) {
      demo->ADel(code);
    } else {
      fsEditBox->ADel(static_cast<uint8_t>(code));
      written = true;
    }
  };
  const std::pair<TZqValueEdit*, int32_t> values[] = {{FirstIndent, ZqAT_IndentFirst},
                                                      {LeftIndent, ZqAT_IndentLeft},
                                                      {RightIndent, ZqAT_IndentRight},
                                                      {SpacingBefore, ZqAT_SpaceBefore},
                                                      {SpacingAfter, ZqAT_SpaceAfter}};
  // An undefined edit that merely displays an inherited value falls through here without writing
  // to the editor, so opening the dialog and pressing OK does not make that value the paragraph's
  // own.
  for (const auto& [edit, code] : values) {
    if (!edit->Undefined()) {
      if (Example) {
        set(code, ReadValue(edit));
      } else if (ValueChanged(edit)) {
        // Read before writing and kept, so that NoteWritten remembers exactly the value the editor
        // got.
        const int32_t value = ReadValue(edit);
        set(code, value);
        NoteWritten(edit, value);
      }
    } else if (edit->ChangeToUndefined()) {
      del(code);
    } else if (Example) {
      // The example shows what the editor would show for the text.
      del(code);
    }
  }

  // Line spacing: the editor gets it only when the user changed it or its
  // kind, so that a value the edit cannot show (below one line) survives
  // an Apply. The example always shows the current choice.
  if (Example || FLineSpacingChanged || SpacingBetween->ChangeToUndefined()) {
    const int kind = SpacingType->currentIndex();
    // A kind is selected but the edit holds no value of its own. Both attributes go if the value
    // was given up, or for the example; otherwise an inherited line spacing stays as it is.
    if (SpacingBetween->Undefined() && kind > kSpacingNone) {
      if (SpacingBetween->ChangeToUndefined() || Example) {
        del(ZqAT_LineHeight);
        del(ZqAT_SpaceBetween);
      }
    } else {
      // Line height and space between exclude each other, so each kind deletes the other attribute
      // first. FillLineSpacing looks at the line height before the space, so one left behind would
      // hide the new setting.
      switch (kind) {
        case kSpacingNone:
          del(ZqAT_SpaceBetween);
          del(ZqAT_LineHeight);
          break;
        // The edit's 360 is written as 150 percent.
        case kSpacingMultiple:
          del(ZqAT_SpaceBetween);
          set(ZqAT_LineHeight, MultipleToPercent(ReadValue(SpacingBetween)));
          break;
        case kSpacingAtLeast:
          del(ZqAT_LineHeight);
          set(ZqAT_SpaceBetween, ReadValue(SpacingBetween));
          break;
        // Stored negative, which is how FillLineSpacing tells "exactly" from "at least": 300 is
        // written as -300.
        case kSpacingExact:
          del(ZqAT_LineHeight);
          set(ZqAT_SpaceBetween, -ReadValue(SpacingBetween));
          break;
        // No kind selected, as after a fill from a selection without a common answer: the editor
        // keeps what it has.
        default:
          if (Example) {
            del(ZqAT_LineHeight);
            del(ZqAT_SpaceBetween);
          }
          break;
      }
    }
  }

  const int align = cbxAlignment->currentIndex();
  // Position 3 writes alignment 2; position 0 deletes the attribute; -1 writes nothing.
  if (Example || align != FShownAlignment) {
    if (align == 0)
      del(ZqAT_Alignment);
    else if (align > 0)
      set(ZqAT_Alignment, align - 1);
  }
  // The example stops here, before FShownAlignment is updated. If it moved that position, a later
  // Apply would find no difference and skip the alignment. The outline level is not passed to the
  // example.
  if (Example) return false;
  FShownAlignment = align;

  const int level = cbxOutlineLevel->currentIndex();
  if (level != FShownOutlineLevel) {
    if (level == 0)
      del(ZqAT_NumberLevel);
    else if (level > 0)
      set(ZqAT_NumberLevel, level);
    FShownOutlineLevel = level;
  }
  return written;
}

// Writes the page "Control" by comparing its boxes with the active paragraph as it is now. Returns
// false without touching the text if there is no paragraph, nothing differs or the editor refuses
// the change.
bool TZqParagraphProp::ApplyControlPage() {
  TParagraph* par = fsEditBox->ActiveParagraph();
  if (par == nullptr) return false;
  TZqRTFDataCollection* data = fsEditBox->RTFData();
  int32_t own = 0;
  const bool keep = par->AGet(ZqAT_ParKeep, own) && own != 0;
  own = 0;
  const bool keepN = par->AGet(ZqAT_ParKeepN, own) && own != 0;
  own = 0;
  const bool noProof = par->AGet(ZqAT_ParFlags, own) && (own & kNoProofBit) != 0;
  own = 0;
  const bool noWrap = par->AGet(ZqAT_NoWrap, own) && own != 0;
  const bool pageChange = chkPageBreak->isChecked() != par->IsNewPage();
  const bool newPage = pageChange ? chkPageBreak->isChecked() : par->IsNewPage();
  // The section box counts only where the paragraph has, or is just getting, a page break. Taking
  // the page break away leaves the section flag alone.
  const bool sectionChange =
      newPage && chkNewSection->isChecked() != par->prop.Contains(paprNewSection);
  // Boxes hidden by the dialog's options must not write anything. isHidden is used since these
  // boxes are also not visible when the other page is the current one, and their changes still
  // have to count then.
  const bool keepChange =
      !chkKeep->isHidden() && (chkKeep->isChecked() != keep || chkKeepN->isChecked() != keepN);
  const bool proofChange = !chkNoProof->isHidden() && chkNoProof->isChecked() != noProof;
  const bool wrapChange = !chkNoWordwrap->isHidden() && chkNoWordwrap->isChecked() != noWrap;
  if (!pageChange && !sectionChange && !keepChange && !proofChange && !wrapChange) return false;
  // A change by the program: it marks the text modified, and a text that
  // may not change stays as it is.
  if (!fsEditBox->SaveChanging()) return false;

  if (pageChange || sectionChange) {
    // The flags live on the row of a table cell.
    TParagraph* target = par->ParentRow() != nullptr ? par->ParentRow() : par;
    if (data != nullptr) {
      // The old state is saved before anything changes, and within one undo level, so that page
      // break and section are undone together. In a table the row and the paragraph are both
      // saved, as the section flag is changed on the paragraph itself.
      data->StartUndolevel();
      data->UndoBufferSaveTo(target, zquUpdatePROP, zqutChangeAttributes);
      if (target != par) data->UndoBufferSaveTo(par, zquUpdatePROP, zqutChangeAttributes);
      if (sectionChange) data->UndoBufferSaveTo(par, zquStoreSectionID, zqutChangeAttributes);
      data->EndUndolevel();
    }
    if (pageChange) {
      par->SetIsNewPage(newPage);
      fsEditBox->ShowCursor();
    }
    if (sectionChange) {
      if (!chkNewSection->isChecked()) {
        par->ExcludeProp(paprNewSection);
      } else if (par->SectionID != 0) {
        par->IncludeProp(paprNewSection);
      } else {
        par->StartNewSection(false);
      }
    }
    // Marks the paragraph for a new layout, which the changed breaks require.
    par->prop.Include(paprMustReformat);
  }
  TZqCursorCharAttrInterface* attrs = fsEditBox->CurrentCharAttr();
  if (attrs == nullptr) return true;
  // The two keep boxes are written together when either has changed.
  if (keepChange) {
    if (chkKeep->isChecked())
      attrs->ASet(ZqAT_ParKeep, 1);
    else
      attrs->ADel(ZqAT_ParKeep);
    if (chkKeepN->isChecked())
      attrs->ASet(ZqAT_ParKeepN, 1);
    else
      attrs->ADel(ZqAT_ParKeepN);
  }
  // Sets or clears just the one bit, because the attribute holds other paragraph flags besides it.
  if (proofChange) {
    if (chkNoProof->isChecked())
      attrs->ASetAdd(ZqAT_ParFlags, kNoProofBit);
    else
      attrs->ASetDel(ZqAT_ParFlags, kNoProofBit);
  }
  if (wrapChange) {
    if (chkNoWordwrap->isChecked())
      attrs->ASet(ZqAT_NoWrap, 1);
    else
      attrs->ADel(ZqAT_NoWrap);
  }
  return true;
}

// Applies both pages and keeps the dialog open. ChangeApplied is called once for both, after the
// last write; the refresh happens even if nothing was written.
void TZqParagraphProp::ButUpdateClick() {
  if (fsEditBox == nullptr) return;
  // Only values the dialog wrote are reported.
  bool written = ApplyValues(false);
  // The call comes first in the condition's effect on the text: it does not depend on ApplyValues
  // having written anything.
  if (FParControlTab && ApplyControlPage()) written = true;
  if (written) fsEditBox->ChangeApplied();
  fsEditBox->Refresh();
}

// Does what Apply does and then closes, so OK also works when the Apply button is hidden.
void TZqParagraphProp::ButOKClick() {
  ButUpdateClick();
  aModalResult = mrOk;
  SetModalResult(mrOk);
}

void TZqParagraphProp::ButOpenTabsClick() {
  if (FOnEditTabsClick) FOnEditTabsClick(this);
  QWidget* w = Widget();
  // The handler may have brought another window to the front, so the form takes the focus back.
  w->raise();
  w->activateWindow();
  // Back from the tab stops: the form shows the editor as it is now.
  FDeactivated = false;
  FormActivate();
}

// Fits the value edit to the chosen kind, then marks the line spacing as changed and updates the
// example. With no kind the edit becomes undefined, and applying deletes both spacing attributes.
void TZqParagraphProp::SpacingTypeClick() {
  switch (SpacingType->currentIndex()) {
    case kSpacingNone:
      SpacingBetween->SetUndefined(true);
      break;
    case kSpacingMultiple:
      // The unit comes before the value, because 240 means one line only in the multiple unit.
      SpacingBetween->SetUnitType(euMultiple);
      SpacingBetween->SetValueProp(kOneLine);
      break;
    case kSpacingAtLeast:
    case kSpacingExact:
      // Coming from lines, the number has no meaning as a length, so it restarts at 0 in the unit
      // of the other spacing edits. Switching between "at least" and "exactly" keeps the value.
      if (SpacingBetween->UnitType() == euMultiple) {
        SpacingBetween->SetUnitType(SpacingBefore->UnitType());
        SpacingBetween->SetValueProp(0);
      }
      break;
    default:
      break;
  }
  LineSpacingTouched();
  UpdateExample();
}

// Carries a unit chosen in one edit over to the others. Inches and centimetres also become the
// shared default; points do not, so the next fill returns the edits to the default unit.
void TZqParagraphProp::SpacingBetweenUnitChange(TZqValueEdit* Edit) {
  if (FFilling) return;
  const TZqEditUnit unit = Edit->UnitType();
  // The multiple unit belongs to the line spacing alone and must not spread to the lengths.
  if (unit == euMultiple) return;
  if (unit == euInch) ZqDefaultMeasureUnit = ZqUnitInch;
  if (unit == euCm) ZqDefaultMeasureUnit = ZqUnitCm;
  // Setting the unit of the other edits can call this handler again; the flag makes those calls
  // return at once.
  FFilling = true;
  TFinally done([this] { FFilling = false; });
  for (TShown& shown : FShown) {
    // A line spacing in lines stays in lines.
    if (shown.Edit == SpacingBetween && SpacingBetween->UnitType() == euMultiple) continue;
    if (shown.Edit->UnitType() != unit) shown.Edit->SetUnitType(unit);
  }
}

// Only enables or disables: a checked section box keeps its mark, but ApplyControlPage ignores it
// while there is no page break.
void TZqParagraphProp::chkPageBreakClick() {
  const bool on = chkPageBreak->isChecked();
  chkNewSection->setEnabled(on);
  btnSectionProps->setEnabled(on);
}

// ---------------------------------------------------------------- component

TZqParagraphPropDlg::TZqParagraphPropDlg(TComponent* AOwner) : TZqCustomAttrDlg(AOwner) {
  FImplementsID = 5;
}

bool TZqParagraphPropDlg::Execute() {
  // Clears the pointer on each way out, including an exception, so it does not outlast the running
  // dialog.
  TFinally forget([this] { dia = nullptr; });
  return RunDialog(
      [this](TZqCustomAttrDlg* owner) {
        auto form = TZqLocalizeForm::Create<TZqParagraphProp>(owner);
        // Only a plain pointer is kept; ownership goes to RunDialog with the returned form.
        dia = form.get();
        return form;
      },
      [this](TZqShadedForm& form, TZqCustomRtfEdit* editor) {
        // Setup before the form is shown. The editor, the list entries and the example must all be
        // in place by then, since the first fill selects entries and formats the example.
        auto& par = static_cast<TZqParagraphProp&>(form);
        par.fDlgCtrl = this;
        par.SetBounds(par.Left(), par.Top(), par.Width(), par.Height() - 16);
        if (OnEditTabsClick) {
          par.FOnEditTabsClick = OnEditTabsClick;
        } else {
          par.FOnEditTabsClick = nullptr;
          // Without a tab stops handler its button is hidden and Apply takes over its place.
          par.ButUpdate->move(par.ButOpenTabs->pos());
          par.ButOpenTabs->hide();
        }
        par.btnSectionProps->setVisible(static_cast<bool>(OnSectionPropsClick));
        if (OnSectionPropsClick) {
          // The button has no object of the component kind: the form
          // stands in for it as the sender.
          QObject::connect(par.btnSectionProps, &QPushButton::clicked, [this, &par] {
            // Tested again at the click, because the handler may have been removed since the
            // setup.
            if (OnSectionPropsClick) OnSectionPropsClick(&par);
          });
        }
        par.fsEditBox = editor;
        par.ButUpdate->setVisible(!AutoUpdate);
        // The localized names of the entries (the empty entry first).
        SetItems(par.SpacingType, {u"", GetVCLString(meSpacingMultiple),
                                   GetVCLString(meSpacingAtLeast), GetVCLString(meSpacingExact)});
        // Same order as in the constructor, as the alignment is worked out from the position.
        SetItems(par.cbxAlignment, {u"", GetVCLString(meDiaAlLeft), GetVCLString(meDiaAlCenter),
                                    GetVCLString(meDiaAlRight), GetVCLString(meDiaAlJustified)});
        par.PrepareExample();
        par.OnShow = [this, &par](TObject*) {
          if (OnFormShown) {
            // A timer of zero runs the handler from the event loop, after the showing code has
            // returned. With the form's widget as context the call is dropped if the widget is
            // gone by then.
            QTimer::singleShot(0, par.Widget(), [this, &par] {
              if (OnFormShown) OnFormShown(par);
            });
          }
        };
      },
      true);
}

void TZqParagraphProp::LoadLocStrings() {
  // The base loads the texts first, as the captions can only be fitted once they have their final
  // wording.
  TZqShadedForm::LoadLocStrings();
  ZqFitCaptions(*this);
}
