/*
 * Edits the properties of the report band that the text cursor is in, and adds or deletes bands
 * and groups and inserts fields from a small tool window. The component makes the window, listens
 * to the merge's band notice and hands the merge to UpdateFrom, which finds the band at the cursor
 * and fills the fields from it. In the other direction a change handler looks the band up again,
 * writes the new value into it and has the merge repainted. FWhileUpdate separates the two
 * directions: while it is set, a handler that asks WritableBand gets nil and writes nothing. Lists
 * and check boxes write at once, while formulas and options wait for their Apply button.
 */
#include "controls/ZqReportBandsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <utility>

#include "platform/qt/menus.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/finally.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/merge/ZqRTEReport.h"
#include "source/merge/ZqRTEReportBands.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsTypes.h"

namespace {

constexpr int kFormWidth = 253;
constexpr int kFormHeight = 231;
constexpr int kPanelHeight = 28;

// The list index is cast to TZqMergeShowOptions and back without a table, so the order here must
// follow the values of that enumeration.
constexpr const char16_t* kVisibility[] = {
    u"always visible",         u"on odd pages",          u"on even pages", u"on first page",
    u"on all, not first page", u"on odd, not first page", u"never visible"};
// BandTypeComboChange and UpdateFrom use these positions as plain numbers: 0 is the header, 1 the
// data band, 2 the footer. A changed order needs a change in both.
constexpr const char16_t* kBandTypes[] = {u"Header", u"Text", u"Footer"};
// The position becomes the item's tag, which PageNumberItemClick casts to TZqTextFieldType, so the
// order must follow that enumeration. The constructor's loop counts on seven entries.
constexpr const char16_t* kPageNumberItems[] = {u"Page Number", u"Next Page", u"Prior Page",
                                                u"Number of Pages", u"Date", u"Time",
                                                u"of Section"};

// The Qt parent owns and deletes the widget; the returned pointer is a plain reference. A widget
// made with a null parent has no owner until it is put into another one, as addTab does with the
// tab pages.
template <class W>
W* Make(QWidget* parent, const char* name) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The size is fixed at 80 by 20, enough for a caption beside a field. The captions above the
// formula fields set a wider geometry afterwards.
QLabel* Label(QWidget* parent, const char* name, const char* text, int x, int y) {
  auto* label = Make<QLabel>(parent, name);
  label->setText(QString::fromUtf8(text));
  label->setGeometry(x, y, 80, 20);
  return label;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text, const char* hint, int x,
                 int y) {
  auto* box = Make<QCheckBox>(parent, name);
  box->setText(QString::fromUtf8(text));
  box->setToolTip(QString::fromUtf8(hint));
  box->setGeometry(x, y, 220, 18);
  return box;
}

// An item owned by the item it is added to.
TMenuItem* AddItem(TMenuItem& parent, const UnicodeString& caption, intptr_t tag,
                   const UnicodeString& name = {}) {
  // The unique_ptr holds the item until Add takes it over, so an exception in one of the setters
  // does not leak it. The pointer returned does not own the item.
  auto item = std::make_unique<TMenuItem>(nullptr);
  item->SetName(name);
  item->SetCaption(caption);
  item->SetTag(tag);
  TMenuItem* result = item.get();
  parent.Add(item.release());
  return result;
}

// A group mark gives false although it too carries a band object. Callers rely on this: the search
// for a band stops at a group, and the band type of a group cannot be changed.
bool IsBandParagraph(const TParagraph* par) {
  if (par == nullptr) return false;
  const TZqParagraphType type = par->ParagraphType();
  return type == zqIsReportHeaderBand || type == zqIsReportDataBand ||
         type == zqIsReportFooterBand;
}

// The group or band mark whose band the cursor of the merge's template is
// in: the paragraph at the cursor when it is one; else the band mark that
// the cursor's paragraph (or a table or paragraph around it) follows among
// its siblings, as a band's text runs from its mark up to the next mark or
// group; else the group whose text it is. Nil outside every band.
TParagraph* BandParAtCursor(TZqSuperMerge* Merge) {
  // Take the siblings header mark, text A, data mark, text B, group, text C. From B the walk back
  // meets the data mark and returns it. From C it meets the group first and breaks off; C has no
  // parent, so the result is nil. Text inside a group before its first band mark finds no mark
  // among its siblings and gets the group, its parent.
  if (Merge == nullptr) return nullptr;
  if (TParagraph* mark = Merge->Bands()->CurrentBandPar()) return mark;
  TZqRTFDataCollection* source = Merge->Source();
  TZqRTFDataCursor* cursor = source != nullptr ? source->Cursor() : nullptr;
  for (TParagraph* p = cursor != nullptr ? cursor->active_paragraph : nullptr; p != nullptr;
       p = p->ParentPar()) {
    // The break leaves this sibling walk but not the outer loop: text after a nested group can
    // still belong to the outer group, which the parent test below then returns.
    for (TParagraph* before = p->PrevPar(); before != nullptr; before = before->PrevPar()) {
      if (IsBandParagraph(before)) return before;
      // Text after a group belongs to no band of this level.
      if (before->ParagraphType() == zqIsReportGroup) break;
    }
    TParagraph* parent = p->ParentPar();
    if (parent != nullptr && parent->ParagraphType() == zqIsReportGroup) return parent;
  }
  return nullptr;
}

constexpr const char kSpeedButtonHint[] =
    "Assign name and formula to current cell or selection of cells";

}  // namespace

// ====================================================================== form

TZqReportBandsDialogForm::TZqReportBandsDialogForm(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqReportBandsDialogForm");
  SetCaption(u"Report band properties");
  QWidget* w = Widget();
  w->setWindowFlags(Qt::Tool);
  // A small tool window: a small font, so that its parts fit.
  SetFont(u"Tahoma", 8);
  SetClientSize(kFormWidth, kFormHeight);

  PageControl = Make<QTabWidget>(w, "PageControl");
  // The tabs take 231 - 28 = 203 pixels of the height and leave the strip at the bottom to the two
  // button panels.
  PageControl->setGeometry(0, 0, kFormWidth, kFormHeight - kPanelHeight);

  // Made without a parent because addTab puts the page into the tab widget, which owns it from
  // then on. The other two pages are made the same way.
  TabSheet1 = Make<QWidget>(nullptr, "TabSheet1");
  PageControl->addTab(TabSheet1, QStringLiteral("Properties"));
  VisibleLabel = Label(TabSheet1, "VisibleLabel", "Visibility:", 4, 4);
  VisibleCombo = Make<QComboBox>(TabSheet1, "VisibleCombo");
  for (const char16_t* text : kVisibility) VisibleCombo->addItem(ToQ(text));
  VisibleCombo->setGeometry(86, 4, 156, 20);
  // Shares its place with VisibleCombo: UpdateFrom shows one of the two and hides the other,
  // depending on the band.
  OnOffCheck = Check(TabSheet1, "OnOffCheck", "always hidden", "", 86, 5);
  OnOffCheck->setGeometry(86, 5, 156, 18);
  DatabaseLabel = Label(TabSheet1, "DatabaseLabel", "Database:", 4, 28);
  DatabaseCombo = Make<QComboBox>(TabSheet1, "DatabaseCombo");
  DatabaseCombo->setGeometry(86, 28, 156, 20);
  BandTypeLabel = Label(TabSheet1, "BandTypeLabel", "Band Type:", 4, 52);
  BandTypeCombo = Make<QComboBox>(TabSheet1, "BandTypeCombo");
  for (const char16_t* text : kBandTypes) BandTypeCombo->addItem(ToQ(text));
  BandTypeCombo->setGeometry(86, 52, 156, 20);
  BandOptions = Make<QGroupBox>(TabSheet1, "BandOptions");
  BandOptions->setTitle(QStringLiteral("Band Options"));
  BandOptions->setGeometry(4, 74, 240, 60);
  CheckOutsideData = Check(BandOptions, "CheckOutsideData", "Start/End Data Area",
                           "Only for Header/Footer: Use outside of data", 8, 16);
  // The number is the index into the condition array of CheckCondClick. UpdateFrom lists the same
  // boxes and conditions in the same order, so the three places must change together.
  CheckOutsideData->setProperty("Tag", 0);
  CheckBetweenData = Check(BandOptions, "CheckBetweenData", "Between Data Bands",
                           "Use header/footer between data bands", 8, 36);
  CheckBetweenData->setProperty("Tag", 1);
  CheckStretchedData = Check(BandOptions, "CheckStretchedData", "Between Stretched Data",
                             "Use only before/after stretched data", 8, 56);
  CheckStretchedData->setProperty("Tag", 2);
  // Stays out of sight, but UpdateFrom sets its state along with the other two boxes.
  CheckStretchedData->hide();
  CheckForceNewPage = Check(TabSheet1, "CheckForceNewPage", "New Page after Text",
                            "Create a new page after this band.", 8, 136);
  CheckStretchable = Check(TabSheet1, "CheckStretchable", "Stretch Text", "", 8, 155);

  TabSheet2 = Make<QWidget>(nullptr, "TabSheet2");
  PageControl->addTab(TabSheet2, QStringLiteral("Formulas"));
  StartCodeLabel = Label(TabSheet2, "StartCodeLabel", "Start Code", 4, 2);
  StartCodeLabel->setGeometry(4, 2, 236, 18);
  StartCode = Make<QLineEdit>(TabSheet2, "StartCode");
  StartCode->setGeometry(4, 20, 238, 22);
  PrepareCodeLabel = Label(TabSheet2, "PrepareCodeLabel", "Prepare Code (each loop)", 4, 46);
  PrepareCodeLabel->setGeometry(4, 46, 236, 18);
  PrepareCode = Make<QLineEdit>(TabSheet2, "PrepareCode");
  PrepareCode->setGeometry(4, 64, 238, 22);
  FinishCodeLabel = Label(TabSheet2, "FinishCodeLabel", "End Code", 4, 90);
  FinishCodeLabel->setGeometry(4, 90, 236, 18);
  FinishCode = Make<QLineEdit>(TabSheet2, "FinishCode");
  FinishCode->setGeometry(4, 108, 238, 22);
  ApplyFormulas = Make<QPushButton>(TabSheet2, "ApplyFormulas");
  ApplyFormulas->setText(QStringLiteral("Apply"));
  ApplyFormulas->setGeometry(84, 140, 76, 24);
  IgnoreChange = Make<QPushButton>(TabSheet2, "IgnoreChange");
  IgnoreChange->setText(QStringLiteral("Reset"));
  IgnoreChange->setGeometry(166, 140, 76, 24);

  TabOptions = Make<QWidget>(nullptr, "TabOptions");
  PageControl->addTab(TabOptions, QStringLiteral("Options"));
  OptionsStrings = Make<QPlainTextEdit>(TabOptions, "OptionsStrings");
  OptionsStrings->setGeometry(4, 4, 238, 136);
  ApplyOptions = Make<QPushButton>(TabOptions, "ApplyOptions");
  ApplyOptions->setText(QStringLiteral("Apply"));
  ApplyOptions->setGeometry(166, 144, 76, 24);
  // The component decides which tabs show.
  for (int i = 0; i < PageControl->count(); ++i) PageControl->setTabVisible(i, false);

  InsertPanel = Make<QWidget>(w, "InsertPanel");
  InsertPanel->setGeometry(0, kFormHeight - kPanelHeight, 182, kPanelHeight);
  NewBand = Make<QToolButton>(InsertPanel, "NewBand");
  NewBand->setText(QStringLiteral("New Band"));
  NewGroup = Make<QToolButton>(InsertPanel, "NewGroup");
  NewGroup->setText(QStringLiteral("New Group"));
  DeleteBand = Make<QToolButton>(InsertPanel, "DeleteBand");
  DeleteBand->setText(QStringLiteral("Delete"));
  // Three buttons of 60 pixels at x = 2, 62 and 122 end at 182, the width of InsertPanel.
  int x = 2;
  for (QToolButton* button : {NewBand, NewGroup, DeleteBand}) {
    button->setToolTip(QString::fromLatin1(kSpeedButtonHint));
    button->setGeometry(x, 2, 60, kPanelHeight - 4);
    x += 60;
  }
  FieldPanel = Make<QWidget>(w, "FieldPanel");
  // Starts at 253 - 71 = 182, just where InsertPanel ends, so that the two panels fill the width
  // of the form.
  FieldPanel->setGeometry(kFormWidth - 71, kFormHeight - kPanelHeight, 71, kPanelHeight);
  InsertField = Make<QPushButton>(FieldPanel, "InsertField");
  InsertField->setText(QStringLiteral("Insert Field"));
  InsertField->setGeometry(0, 2, 69, kPanelHeight - 4);
  // Hidden until the component's ApplyPanels decides from its own setting.
  FieldPanel->hide();

  AddBandPoupup = new TPopupMenu(this);
  AddBandPoupup->SetName(u"AddBandPoupup");
  struct TBandItem {
    const char16_t* caption;
    int tag;
    const char16_t* name;
  };
  // The tag is the TZqMrgStyle value that AddBandItemClick hands to the merge. It is not the
  // position in the band type list: the header is 2 here but 0 there.
  for (const TBandItem& b : {TBandItem{u"Header Band", 2, u"HeaderBand1"},
                             TBandItem{u"Data Band", 1, u"DataBand1"},
                             TBandItem{u"Footer Band", 3, u"FooterBand1"}}) {
    TMenuItem* item = AddItem(AddBandPoupup->Items(), b.caption, b.tag, b.name);
    // The lambda keeps a plain pointer to the item. That holds because the item itself stores the
    // lambda, so neither outlives the other.
    item->OnClick = [this, item](TObject*) { AddBandItemClick(item); };
  }
  GroupPopup = new TPopupMenu(this);
  GroupPopup->SetName(u"GroupPopup");
  const char16_t* groupCaptions[] = {u"create at curent position", u"outside of current group",
                                     u"start of current group", u"end of current group"};
  const char16_t* groupNames[] = {u"CreateAtPosition1", u"OutsideOfGroup1", u"StartOfGroup1",
                                  u"EndOfGroup1"};
  // The loop number serves as the tag, a TZqMrgGroupCreate value, and as the index in GroupItems,
  // so GroupPopupPopup can test and enable the items by the same number.
  for (int i = 0; i < 4; ++i) {
    TMenuItem* item = AddItem(GroupPopup->Items(), groupCaptions[i], i, groupNames[i]);
    item->OnClick = [this, item](TObject*) { GroupItemClick(item); };
    GroupItems[i] = item;
  }
  ConvertTableItem = AddItem(GroupPopup->Items(), u"Convert Table", 0, u"ConvertTable1");
  ConvertTableItem->OnClick = [this](TObject*) { ConvertTableClick(); };
  // Which group commands are possible depends on the cursor, so the items are enabled afresh each
  // time the menu opens.
  GroupPopup->OnPopup = [this](TObject*) { GroupPopupPopup(); };
  FieldPopup = new TPopupMenu(this);
  FieldPopup->SetName(u"FieldPopup");
  // Must stay the first item of the menu: InsertFieldClick keeps item 0 and removes what follows
  // it.
  PageNumbersItem = AddItem(FieldPopup->Items(), u"Page Numbers", 0, u"PageNumbers1");
  PageNumbersItem->OnClick = [this](TObject*) { ApplyFormulasClick(); };
  for (int i = 0; i < 7; ++i) {
    TMenuItem* item = AddItem(*PageNumbersItem, kPageNumberItems[i], i);
    // Names the items P1 to P7: i = 0 gives the character '1', i = 6 gives '7'. This works for a
    // single digit, so up to nine items.
    item->SetName(u"P" + UnicodeString(1, static_cast<char16_t>(u'1' + i)));
    item->OnClick = [this, item](TObject*) { PageNumberItemClick(item); };
    PageNumberItems[i] = item;
  }
  // Lasts until the first InsertFieldClick, which replaces everything after item 0 by the current
  // fields.
  AddItem(FieldPopup->Items(), u"Fields....", 0, u"Fields1");

  // The handlers.
  auto guard = [this](std::function<void()> handler) {
    // Wraps a handler so that an exception ends in Guarded. Qt does not support exceptions that
    // pass from a slot through its event loop, so a new handler that can throw should be connected
    // through this too.
    return [this, handler = std::move(handler)] { Guarded(handler); };
  };
  // Connected after the lists were filled, since the first item added to an empty combo box
  // already changes its index. Later on currentIndexChanged also comes when the code sets the
  // index, not just from the user, which is why the handlers need the FWhileUpdate test in
  // WritableBand.
  QObject::connect(VisibleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged),
                   guard([this] { VisibleComboChange(); }));
  // The signal clicked comes from the user's action and not from setChecked, so filling a box does
  // not reach its handler.
  QObject::connect(OnOffCheck, &QCheckBox::clicked, guard([this] { OnOffCheckClick(); }));
  QObject::connect(DatabaseCombo, QOverload<int>::of(&QComboBox::currentIndexChanged),
                   guard([this] { DatabaseComboChange(); }));
  QObject::connect(BandTypeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged),
                   guard([this] { BandTypeComboChange(); }));
  for (QCheckBox* box : {CheckOutsideData, CheckBetweenData, CheckStretchedData}) {
    QObject::connect(box, &QCheckBox::clicked, guard([this, box] { CheckCondClick(box); }));
  }
  QObject::connect(CheckForceNewPage, &QCheckBox::clicked,
                   guard([this] { CheckForceNewPageClick(); }));
  QObject::connect(CheckStretchable, &QCheckBox::clicked,
                   guard([this] { CheckStretchableClick(); }));
  for (QLineEdit* edit : {StartCode, PrepareCode, FinishCode}) {
    // Unlike textChanged, textEdited is not sent for setText, so filling the fields leaves the
    // Apply and Reset buttons off.
    QObject::connect(edit, &QLineEdit::textEdited, guard([this] { CodeChange(); }));
  }
  QObject::connect(ApplyFormulas, &QPushButton::clicked, guard([this] { ApplyFormulasClick(); }));
  QObject::connect(IgnoreChange, &QPushButton::clicked, guard([this] { IgnoreChangeClick(); }));
  QObject::connect(OptionsStrings, &QPlainTextEdit::textChanged, [this] {
    // Only the user's changes count, not the form's own filling.
    if (!FWhileUpdate) OptionsStringsKeyPress();
  });
  QObject::connect(ApplyOptions, &QPushButton::clicked, guard([this] { ApplyOptionsClick(); }));
  QObject::connect(NewBand, &QToolButton::clicked, guard([this] { NewBandClick(); }));
  QObject::connect(NewGroup, &QToolButton::clicked, guard([this] { NewGroupClick(); }));
  QObject::connect(DeleteBand, &QToolButton::clicked, guard([this] { DeleteBandClick(); }));
  QObject::connect(InsertField, &QPushButton::clicked, guard([this] { InsertFieldClick(); }));
}

TZqReportBandsDialogForm::~TZqReportBandsDialogForm() = default;

// The application's handler is called inside the catch block, while the exception is still the
// current one. The exception ends here and the window goes on.
void TZqReportBandsDialogForm::Guarded(const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (...) {
    Application().HandleException(this);
  }
}

void TZqReportBandsDialogForm::ShowModeless() {
  // Runs before the widget is shown, so that what it prepares is in place when the window appears.
  DoShow();
  Show();
  Widget()->show();
}

// Nil before ParentDlg is set or while the component has no editor; callers must test the result.
TZqCustomRtfEdit* TZqReportBandsDialogForm::Editor() const {
  return ParentDlg != nullptr ? ParentDlg->EditBox() : nullptr;
}

// Looked up from the cursor at each call and not kept, so a handler works on the band where the
// cursor is now, and no pointer to a deleted band stays behind in the form.
TZqBand* TZqReportBandsDialogForm::CurrentBand() const {
  TParagraph* par = BandParAtCursor(ZqSuperMerge);
  return par != nullptr ? ZqReportBand(par) : nullptr;
}

// The gate for the handlers that write into a band. It gives nil while the form fills its own
// fields, as the signals of that filling would otherwise write half-updated values back, and nil
// when the cursor is outside every band.
TZqBand* TZqReportBandsDialogForm::WritableBand() const {
  if (FWhileUpdate) return nullptr;
  return CurrentBand();
}

void TZqReportBandsDialogForm::KeyUp(WORD& Key, TShiftState Shift) {
  TZqShadedForm::KeyUp(Key, Shift);
  // Closed by Escape: the keyboard goes back to the text.
  if (Key != 27) return;
  TZqCustomRtfEdit* editor = Editor();
  // Without a handle the editor has no window yet that could take the keyboard.
  if (editor == nullptr || !editor->HandleAllocated()) return;
  // The editor's window is activated as well, because focus alone does not bring the keyboard to a
  // window that is not active.
  editor->Widget()->activateWindow();
  editor->SetFocus();
}

void TZqReportBandsDialogForm::SuperMergeUpdate() {
  if (ZqSuperMerge != nullptr) ZqSuperMerge->Invalidate();
}

// Enables or greys a field; a disabled list or line edit is also emptied. Emptying a list sends
// currentIndexChanged with -1, which DatabaseComboChange would store as an empty alias. So call
// this while FWhileUpdate is set, as UpdateFrom does.
void TZqReportBandsDialogForm::EnableField(QWidget* Field, bool Enabled) {
  Field->setEnabled(Enabled);
  QPalette palette = Field->palette();
  palette.setColor(QPalette::Base, Enabled ? QColor(Qt::white) : QColor(0xF0, 0xF0, 0xF0));
  Field->setPalette(palette);
  if (Enabled) return;
  if (auto* list = qobject_cast<QComboBox*>(Field)) list->setCurrentIndex(-1);
  if (auto* edit = qobject_cast<QLineEdit*>(Field)) edit->clear();
}

// ------------------------------------------------------------------ filling

void TZqReportBandsDialogForm::UpdateFrom(TZqSuperMerge* Merge) {
  // Keeps the merge for the handlers as well, so a call with nil both empties the form and cuts it
  // off from the template.
  ZqSuperMerge = Merge;
  FWhileUpdate = true;
  // Runs on the early return and on an exception too, so the handlers cannot stay blocked. It sets
  // the flag to false and not to its former value: code that needs the flag beyond this call must
  // set it again.
  TFinally done([this] { FWhileUpdate = false; });
  TParagraph* par = BandParAtCursor(Merge);
  TZqBand* band = par != nullptr ? ZqReportBand(par) : nullptr;
  QCheckBox* const conditions[] = {CheckOutsideData, CheckBetweenData, CheckStretchedData};

  // No band at the cursor: the fields are emptied and disabled and the buttons go off, so nothing
  // of the band shown before remains to be edited.
  if (band == nullptr) {
    for (QWidget* field : {static_cast<QWidget*>(VisibleCombo), static_cast<QWidget*>(DatabaseCombo),
                           static_cast<QWidget*>(BandTypeCombo), static_cast<QWidget*>(StartCode),
                           static_cast<QWidget*>(PrepareCode), static_cast<QWidget*>(FinishCode)}) {
      EnableField(field, false);
    }
    for (QCheckBox* box :
         {CheckOutsideData, CheckBetweenData, CheckStretchedData, CheckForceNewPage,
          CheckStretchable, OnOffCheck}) {
      box->setChecked(false);
      box->setEnabled(false);
    }
    ApplyFormulas->setEnabled(false);
    IgnoreChange->setEnabled(false);
    OptionsStrings->clear();
    ApplyOptions->setEnabled(false);
    return;
  }

  const TZqMrgStyle style = band->Style();
  const bool isGroup = style == zqmGroup;
  const bool isData = style == zqmData;
  // Decided by the mark having a parent paragraph at all; the type of that parent is not looked
  // at.
  const bool inGroup = par->ParentPar() != nullptr;

  EnableField(BandTypeCombo, true);
  // The reverse of the switch in BandTypeComboChange: header 0, data 1, footer 2. Any other style,
  // a group among them, gives -1, an empty list.
  BandTypeCombo->setCurrentIndex(style == zqmHeader ? 0 : style == zqmFooter ? 2 : isData ? 1 : -1);
  if (isGroup) EnableField(BandTypeCombo, false);

  OptionsStrings->setPlainText(ToQ(band->BandOptions()->Text()));
  // Must follow the filling of the text, so that Apply is off while text and band agree.
  ApplyOptions->setEnabled(false);

  if (!isGroup) {
    EnableField(DatabaseCombo, false);
  } else {
    EnableField(BandTypeCombo, false);
    EnableField(DatabaseCombo, true);
    // With the names MASTER and CLIENT the alias CLIENT selects index 1. An alias that is not in
    // the list gives -1: the list shows blank, but the band keeps its alias because FWhileUpdate
    // holds back the handler.
    DatabaseCombo->setCurrentIndex(DatabaseCombo->findText(ToQ(band->Alias), Qt::MatchExactly));
  }

  // The page break option can be edited for data bands and groups; for headers and footers its box
  // is off. The stretch box is a fixed display, ticked for a data band, and does not read the
  // band's options.
  if (isData) {
    CheckForceNewPage->setChecked(band->Options.Contains(zqpNewPageAfter));
    CheckForceNewPage->setEnabled(true);
    CheckStretchable->setChecked(true);
    CheckStretchable->setEnabled(false);
  } else {
    CheckStretchable->setChecked(false);
    CheckStretchable->setEnabled(false);
    if (isGroup) {
      CheckForceNewPage->setChecked(band->Options.Contains(zqpNewPageAfter));
      CheckForceNewPage->setEnabled(true);
    } else {
      CheckForceNewPage->setChecked(false);
      CheckForceNewPage->setEnabled(false);
    }
  }

  const bool headerOrFooter = style == zqmHeader || style == zqmFooter;
  // The conditions say how a header or footer stands to the data of its group, so they can be
  // edited just for those two styles inside a group. In that case the prepare code is locked; in
  // all others it is open.
  if (headerOrFooter && inGroup) {
    const TZqMergeCondition bits[] = {zqmOutsideData, zqmBetweenData, zqmStretchedData};
    for (int i = 0; i < 3; ++i) {
      conditions[i]->setEnabled(true);
      conditions[i]->setChecked(band->Cond.Contains(bits[i]));
    }
    EnableField(PrepareCode, false);
  } else {
    for (QCheckBox* box : conditions) {
      box->setChecked(false);
      box->setEnabled(false);
    }
    EnableField(PrepareCode, true);
  }

  // The full list of page choices is for bands outside a group that are neither data nor group,
  // such as a page header. The rest get a plain on/off box, which is ticked for zqmHide and shows
  // every other value as not hidden.
  if (isGroup || isData || inGroup) {
    VisibleCombo->hide();
    OnOffCheck->show();
    OnOffCheck->setEnabled(true);
    OnOffCheck->setChecked(band->ShowOnPage() == zqmHide);
  } else {
    OnOffCheck->hide();
    VisibleCombo->show();
    EnableField(VisibleCombo, true);
    VisibleCombo->setCurrentIndex(static_cast<int>(band->ShowOnPage()));
  }

  EnableField(StartCode, true);
  EnableField(FinishCode, true);
  StartCode->setText(ToQ(band->StartCode));
  // Filled even when EnableField has just disabled and emptied the field. ApplyFormulasClick
  // writes all three texts back, so a field left blank here would wipe the band's prepare code on
  // the next Apply.
  PrepareCode->setText(ToQ(band->PrepareCode));
  FinishCode->setText(ToQ(band->FinishCode));
  ApplyFormulas->setEnabled(false);
  IgnoreChange->setEnabled(false);
}

// ------------------------------------------------------------ change handlers

void TZqReportBandsDialogForm::VisibleComboChange() {
  TZqBand* band = WritableBand();
  if (band == nullptr) return;
  const int index = VisibleCombo->currentIndex();
  // An emptied list gives -1, and the cast below needs a valid value of the enumeration, of which
  // zqmHide is taken as the last.
  if (index < 0 || index > zqmHide) return;
  band->SetShowOnPage(static_cast<TZqMergeShowOptions>(index));
  SuperMergeUpdate();
}

void TZqReportBandsDialogForm::OnOffCheckClick() {
  TZqBand* band = WritableBand();
  if (band == nullptr) return;
  // Unticking gives zqmShowAll. A finer choice the band had before, such as odd pages, does not
  // come back after ticking and unticking.
  band->SetShowOnPage(OnOffCheck->isChecked() ? zqmHide : zqmShowAll);
  SuperMergeUpdate();
}

void TZqReportBandsDialogForm::DatabaseComboChange() {
  TZqBand* band = WritableBand();
  if (band == nullptr) return;
  // No selection is stored as an empty alias. The list is enabled for groups alone, so the user
  // changes the alias of a group here.
  band->Alias = DatabaseCombo->currentIndex() < 0 ? UnicodeString()
                                                  : FromQ(DatabaseCombo->currentText());
  SuperMergeUpdate();
}

void TZqReportBandsDialogForm::BandTypeComboChange() {
  TZqBand* band = WritableBand();
  if (band == nullptr) return;
  // The type is kept twice, as the band's style and as the type of its paragraph. UpdateFrom reads
  // the style and the search for the band reads the paragraph, so both must change together. A
  // group is turned away here.
  TParagraph* par = BandParAtCursor(ZqSuperMerge);
  if (!IsBandParagraph(par)) return;
  switch (BandTypeCombo->currentIndex()) {
    case 0:
      band->SetStyle(zqmHeader);
      par->SetParagraphType(zqIsReportHeaderBand);
      break;
    case 1:
      band->SetStyle(zqmData);
      par->SetParagraphType(zqIsReportDataBand);
      break;
    case 2:
      band->SetStyle(zqmFooter);
      par->SetParagraphType(zqIsReportFooterBand);
      break;
    default:
      return;
  }
  // Other fields depend on the type: a header inside a group that becomes a data band loses its
  // conditions and gains the prepare code. The refill also drops formula or option text that was
  // typed but not applied.
  UpdateFrom(ZqSuperMerge);
  SuperMergeUpdate();
}

void TZqReportBandsDialogForm::CheckCondClick(QCheckBox* Box) {
  TZqBand* band = WritableBand();
  if (band == nullptr) return;
  const TZqMergeCondition bits[] = {zqmOutsideData, zqmBetweenData, zqmStretchedData};
  // The box's number picks the condition: CheckBetweenData carries 1 and so switches
  // zqmBetweenData. Numbers outside the array are refused.
  const int tag = Box->property("Tag").toInt();
  if (tag < 0 || tag > 2) return;
  if (Box->isChecked()) band->Cond.Include(bits[tag]);
  else band->Cond.Exclude(bits[tag]);
  SuperMergeUpdate();
}

void TZqReportBandsDialogForm::CheckForceNewPageClick() {
  TZqBand* band = WritableBand();
  if (band == nullptr) return;
  if (CheckForceNewPage->isChecked()) band->Options.Include(zqpNewPageAfter);
  else band->Options.Exclude(zqpNewPageAfter);
  SuperMergeUpdate();
}

void TZqReportBandsDialogForm::CheckStretchableClick() {
  TZqBand* band = WritableBand();
  if (band == nullptr) return;
  if (CheckStretchable->isChecked()) band->Options.Include(zqpStretchable);
  else band->Options.Exclude(zqpStretchable);
  SuperMergeUpdate();
}

// Typing changes nothing in the band yet, it just turns on the two buttons: ApplyFormulasClick
// stores the texts and IgnoreChangeClick fetches the band's own again.
void TZqReportBandsDialogForm::CodeChange() {
  if (FWhileUpdate) return;
  ApplyFormulas->setEnabled(true);
  IgnoreChange->setEnabled(true);
}

void TZqReportBandsDialogForm::ApplyFormulasClick() {
  TZqBand* band = WritableBand();
  if (band == nullptr) return;
  // All three codes are written, edited or not, so the fields must hold the band's own texts
  // beforehand; UpdateFrom sees to that.
  band->StartCode = FromQ(StartCode->text());
  band->PrepareCode = FromQ(PrepareCode->text());
  band->FinishCode = FromQ(FinishCode->text());
  ApplyFormulas->setEnabled(false);
  IgnoreChange->setEnabled(false);
  SuperMergeUpdate();
}

// Reads the band and does not write to it, hence CurrentBand and not WritableBand. Outside every
// band the fields become empty. The flag returns to its former value, so a call during another
// update does not end that one early.
void TZqReportBandsDialogForm::IgnoreChangeClick() {
  TZqBand* band = CurrentBand();
  const bool was = FWhileUpdate;
  FWhileUpdate = true;
  StartCode->setText(band != nullptr ? ToQ(band->StartCode) : QString());
  PrepareCode->setText(band != nullptr ? ToQ(band->PrepareCode) : QString());
  FinishCode->setText(band != nullptr ? ToQ(band->FinishCode) : QString());
  FWhileUpdate = was;
  ApplyFormulas->setEnabled(false);
  IgnoreChange->setEnabled(false);
}

// Called from textChanged, so pasting and deleting turn the button on just as a key does.
void TZqReportBandsDialogForm::OptionsStringsKeyPress() { ApplyOptions->setEnabled(true); }

void TZqReportBandsDialogForm::ApplyOptionsClick() {
  TZqBand* band = WritableBand();
  if (band == nullptr) return;
  TStringList lines;
  // Splits the text into lines, so that each line of the field becomes one entry of the band's
  // options.
  lines.SetText(FromQ(OptionsStrings->toPlainText()));
  band->SetBandOptions(&lines);
  ApplyOptions->setEnabled(false);
  SuperMergeUpdate();
}

// ---------------------------------------------------- template and editor

void TZqReportBandsDialogForm::PopUnder(TPopupMenu& Menu, QWidget* Button) {
  // The point (0, height) is the button's lower left corner. For a button 24 pixels high whose top
  // left corner is at (100, 300) on the screen, the menu opens at (100, 324).
  const QPoint at = Button->mapToGlobal(QPoint(0, Button->height()));
  Menu.Popup(at.x(), at.y());
}

void TZqReportBandsDialogForm::NewBandClick() { PopUnder(*AddBandPoupup, NewBand); }

void TZqReportBandsDialogForm::AddBandItemClick(TMenuItem* Item) {
  if (ZqSuperMerge == nullptr) return;
  // The tag was set in the constructor and goes through as the style, for example 2 for the header
  // item.
  ZqSuperMerge->AddBand(static_cast<TZqMrgStyle>(Item->Tag()), false, tsIgnore);
  SuperMergeUpdate();
}

// Runs as the menu opens. The merge itself decides for each of the four ways whether a group can
// be made at the cursor; converting needs a table there. Without a merge everything is off.
void TZqReportBandsDialogForm::GroupPopupPopup() {
  for (int i = 0; i < 4; ++i) {
    GroupItems[i]->SetEnabled(ZqSuperMerge != nullptr &&
                              ZqSuperMerge->AddGroupTest(static_cast<TZqMrgGroupCreate>(i)));
  }
  TZqCustomRtfEdit* editor = Editor();
  ConvertTableItem->SetEnabled(ZqSuperMerge != nullptr && editor != nullptr &&
                               editor->Table() != nullptr);
}

void TZqReportBandsDialogForm::NewGroupClick() { PopUnder(*GroupPopup, NewGroup); }

void TZqReportBandsDialogForm::GroupItemClick(TMenuItem* Item) {
  if (ZqSuperMerge == nullptr) return;
  ZqSuperMerge->AddGroup(static_cast<TZqMrgGroupCreate>(Item->Tag()), true);
  SuperMergeUpdate();
}

void TZqReportBandsDialogForm::ConvertTableClick() {
  TZqCustomRtfEdit* editor = Editor();
  if (ZqSuperMerge == nullptr || editor == nullptr) return;
  TParagraph* table = editor->Table();
  // Asked for again and not taken from the menu's state, which was set when the menu opened.
  if (table == nullptr) return;
  ZqSuperMerge->ConvertTableIntoGroup(table);
  // The conversion changes the paragraphs, so the editor has to lay out its text again as well as
  // repaint.
  editor->DelayedReformat();
  SuperMergeUpdate();
}

void TZqReportBandsDialogForm::DeleteBandClick() {
  if (ZqSuperMerge == nullptr) return;
  ZqSuperMerge->DeleteActive();
  SuperMergeUpdate();
}

void TZqReportBandsDialogForm::InsertFieldClick() {
  TMenuItem& items = FieldPopup->Items();
  // Removes from the end, so the positions of the remaining items do not shift: with four items 3,
  // 2 and 1 go and item 0 stays. The item is detached first and freed when the unique_ptr leaves
  // the loop body, so the menu does not keep a dead pointer.
  while (items.Count() > 1) {
    std::unique_ptr<TMenuItem> gone(items.Items(items.Count() - 1));
    items.Remove(gone.get());
  }
  // The host adds its own items first; those of the merge's fields follow below them. Both are
  // rebuilt for each opening, as the fields may have changed.
  if (ParentDlg != nullptr && ParentDlg->OnPrepareInsertFieldMenu) {
    ParentDlg->OnPrepareInsertFieldMenu(ParentDlg, FieldPopup);
  }
  if (ZqSuperMerge != nullptr) {
    ZqSuperMerge->Fields()->AppendToMenu(FieldPopup, [this](TObject* Sender) {
      if (auto* item = dynamic_cast<TMenuItem*>(Sender)) FieldItemClick(item);
    });
  }
  PopUnder(*FieldPopup, InsertField);
}

// Finds the field by the item's tag, lets the host look at it, then inserts it at the cursor. An
// unknown field, which gives an empty text, ends it without a word.
void TZqReportBandsDialogForm::FieldItemClick(TMenuItem* Item) {
  TZqCustomRtfEdit* editor = Editor();
  if (editor == nullptr || ZqSuperMerge == nullptr) return;
  const UnicodeString text = ZqSuperMerge->Fields()->GetFieldName(static_cast<int32_t>(Item->Tag()));
  if (text.empty()) return;
  bool abort = false;
  if (ParentDlg != nullptr && ParentDlg->BeforeInsertField) {
    // The host sees the field before anything is inserted and can stop it by setting the last
    // argument.
    ParentDlg->BeforeInsertField(ParentDlg, editor, text, Item, abort);
  }
  if (abort) return;
  UnicodeString name;
  UnicodeString display;
  ZqSplitNameValue(text, name, display);
  // The text may carry a display part after an equals sign. A text without one, such as CITY,
  // shows its own name in the document.
  if (text.find(u'=') == UnicodeString::npos) display = name;
  editor->InputMergeField(name, display);
  // The keyboard goes back to the text, so that the user can type on after the field.
  editor->SetFocus();
}

void TZqReportBandsDialogForm::PageNumberItemClick(TMenuItem* Item) {
  TZqCustomRtfEdit* editor = Editor();
  if (editor == nullptr) return;
  const intptr_t tag = Item->Tag();
  // The tag must lie in the range of the page number fields before it is cast to a field type.
  if (tag < zqoPageNumber || tag > zqoSectionNumPages) return;
  editor->InputTextField(static_cast<TZqTextFieldType>(tag), UnicodeString(), UnicodeString());
  editor->SetFocus();
}

// ================================================================= component

TZqReportBandsDialog::TZqReportBandsDialog(TComponent* AOwner)
    : TZqCustomAttrDlg(AOwner),
      FDataBases(std::make_unique<TStringList>()),
      FContext(std::make_unique<QObject>()) {
  FImplementsID = 11;
  // The names offered until SetDataBases replaces the list.
  FDataBases->Add(u"MASTER");
  FDataBases->Add(u"CLIENT");
}

TZqReportBandsDialog::~TZqReportBandsDialog() {
  // The form goes first, while the list and the merge it refers to still exist. Then SetSuperMerge
  // takes back the notifier, which holds a pointer to this component and would otherwise be called
  // after its end.
  FForm.reset();
  SetSuperMerge(nullptr);
  FDataBases.reset();
}

// Moves the notifier and the free notification from the old merge to the new one. The form is
// emptied in either case, also for a new merge; the next band notice or Execute fills it again.
void TZqReportBandsDialog::SetSuperMerge(TZqSuperMerge* Value) {
  if (Value == FSuperMerge) return;
  if (FSuperMerge != nullptr) {
    FSuperMerge->BandChangeNotifier = nullptr;
    FSuperMerge->RemoveFreeNotification(this);
  }
  FSuperMerge = Value;
  if (FSuperMerge != nullptr) {
    FSuperMerge->BandChangeNotifier = [this](TObject* Sender) { BandChange(Sender); };
    FSuperMerge->FreeNotification(this);
  }
  if (FForm) FForm->UpdateFrom(nullptr);
}

void TZqReportBandsDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TZqCustomAttrDlg::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent == nullptr || AComponent != FSuperMerge) return;
  // The merge is going away, so its pointer is dropped without taking back the notifier. The form
  // may hold the same pointer from its last update and has to let go of it too.
  FSuperMerge = nullptr;
  if (FForm && FForm->ZqSuperMerge == AComponent) FForm->UpdateFrom(nullptr);
}

void TZqReportBandsDialog::BandChange(TObject* Sender) {
  auto* merge = dynamic_cast<TZqSuperMerge*>(Sender);
  if (merge == nullptr) return;
  // With AutoActivate the window opens by itself as soon as the cursor stands in a band. While it
  // exists, it is just updated.
  if (!FForm && AutoActivate && merge->Bands()->CurrentBand() != nullptr) {
    // Opened by the cursor: the keyboard stays with the text.
    FOpensItself = true;
    TFinally done([this] { FOpensItself = false; });
    Execute();
  }
  // Execute can also end without a window, as when FCreateAndFreeDialog is set.
  if (!FForm) return;
  FForm->UpdateFrom(merge);
  // The notice that the cursor leaves a band comes before the cursor has
  // moved: the window shows where it went once the move is over.
  QTimer::singleShot(0, FContext.get(), [this, merge] {
    if (FForm && FSuperMerge == merge) FForm->UpdateFrom(merge);
  });
}

// Takes over the names, or empties the list for nil, and brings an open window up to date.
void TZqReportBandsDialog::SetDataBases(const TStrings* Value) {
  FDataBases->Clear();
  if (Value != nullptr) FDataBases->AddStrings(*Value);
  if (!FForm) return;
  QComboBox* list = FForm->DatabaseCombo;
  const bool was = FForm->FWhileUpdate;
  // Clearing the combo box changes its index to -1; without the flag the handler would store that
  // as an empty alias in the band.
  FForm->FWhileUpdate = true;
  const QString chosen = list->currentText();
  list->clear();
  for (int32_t i = 0; i < FDataBases->Count(); ++i) list->addItem(ToQ(FDataBases->Strings(i)));
  // The choice is restored by name, not by position: CLIENT at index 1 is found at index 0 if the
  // new list begins with it. A name that is gone leaves the list blank, and the band keeps its
  // alias.
  list->setCurrentIndex(list->findText(chosen, Qt::MatchExactly));
  FForm->FWhileUpdate = was;
}

void TZqReportBandsDialog::ApplyTabs() {
  if (!FForm) return;
  QTabWidget* pages = FForm->PageControl;
  const int formulas = pages->indexOf(FForm->TabSheet2);
  const int options = pages->indexOf(FForm->TabOptions);
  // If one of the two optional tabs is off, the first page is selected before any tab is hidden,
  // so the current page is not one that disappears.
  if (!FShowFormulas || !FShowOptions) pages->setCurrentIndex(0);
  pages->setTabVisible(0, true);
  pages->setTabVisible(formulas, FShowFormulas);
  pages->setTabVisible(options, FShowOptions);
}

void TZqReportBandsDialog::ApplyPanels() {
  if (!FForm) return;
  FForm->InsertPanel->setVisible(FShowAddDeleteButton);
  FForm->FieldPanel->setVisible(FShowInsertField);
  if (FShowInsertField) {
    QWidget* panel = FForm->FieldPanel;
    // Back to the bottom edge of the form: with the height set in the constructor this is 231 - 28
    // = 203.
    panel->move(panel->x(), FForm->ClientHeight() - panel->height());
  }
}

// Works without a window too: the value is kept and Execute applies it when it makes one. The
// three setters below do the same.
void TZqReportBandsDialog::SetShowFormulas(bool Value) {
  FShowFormulas = Value;
  ApplyTabs();
}

void TZqReportBandsDialog::SetShowOptions(bool Value) {
  FShowOptions = Value;
  ApplyTabs();
}

void TZqReportBandsDialog::SetShowAddDeleteButton(bool Value) {
  FShowAddDeleteButton = Value;
  ApplyPanels();
}

void TZqReportBandsDialog::SetShowInsertField(bool Value) {
  FShowInsertField = Value;
  ApplyPanels();
}

// Destroys the window and does not just hide it; text that was not applied is lost, and the next
// Execute builds a new window.
void TZqReportBandsDialog::Close() {
  if (!FForm) return;
  FForm->Hide();
  FForm.reset();
}

bool TZqReportBandsDialog::Execute() {
  // Asked for again while it shows (its button pressed a second time), the
  // window closes.
  if (FForm && FForm->Widget()->isVisible() && !FCreateAndFreeDialog && !FOpensItself) {
    Close();
    return false;
  }
  if (FCreateAndFreeDialog) FForm.reset();
  if (!FForm) {
    // Made without an owner component, so FForm is the one that frees it.
    FForm = TZqLocalizeForm::Create<TZqReportBandsDialogForm>(nullptr);
    TZqReportBandsDialogForm& form = *FForm;
    QTabWidget* pages = form.PageControl;
    pages->setTabVisible(pages->indexOf(form.TabOptions), true);
    pages->setCurrentIndex(0);
    form.ParentDlg = this;
    form.OnOffCheck->hide();
    for (int32_t i = 0; i < FDataBases->Count(); ++i) {
      form.DatabaseCombo->addItem(ToQ(FDataBases->Strings(i)));
    }
    // Adding the first name to the empty list has selected it; a fresh window starts without a
    // choice.
    form.DatabaseCombo->setCurrentIndex(-1);
    if (StayOnTop) {
      // Qt hides a window whose flags change, so this is done before it is shown.
      form.Widget()->setWindowFlags(form.Widget()->windowFlags() | Qt::WindowStaysOnTopHint);
    }
    pages->setTabVisible(0, true);
    pages->setTabVisible(pages->indexOf(form.TabSheet2), FShowFormulas);
    ApplyPanels();
    // At the main window's left edge, 32 pixels below its top.
    QWidget* main = nullptr;
    // The editor's top window comes first, then the application's active one; without either the
    // form stays where it is. This runs for a new window only, so one the user has moved is not
    // moved back.
    if (FEditBox != nullptr && FEditBox->HandleAllocated()) main = FEditBox->Widget()->window();
    if (main == nullptr) main = QApplication::activeWindow();
    if (main != nullptr && main != form.Widget()) {
      const QRect frame = main->frameGeometry();
      // A main window at (200, 100) puts the form at (200, 132).
      form.SetBounds(frame.x(), frame.y() + 32, form.Width(), form.Height());
    }
  }
  // In this mode the window is built and freed again without being shown.
  if (FCreateAndFreeDialog) {
    FForm.reset();
    return false;
  }
  FForm->ReloadLocStringsWhenLanguageChanged();
  bNonModalDialog = true;
  // Opened by the cursor it leaves the keyboard with the text.
  FForm->Widget()->setAttribute(Qt::WA_ShowWithoutActivating, FOpensItself);
  FForm->ShowModeless();
  // Fills the fields from the band at the cursor, or empties them while no merge is set.
  FForm->UpdateFrom(FSuperMerge);
  // Asked for by the user, it takes the keyboard: Escape closes it.
  if (!FOpensItself) {
    FForm->Widget()->raise();
    FForm->Widget()->activateWindow();
  }
  // The window runs without a modal loop, so there is no result to report: false does not mean
  // that opening it failed.
  return false;
}
