/*
 * Runs a search and replace dialog whose stacked panels turn into option sets for the attached
 * editor's find and replace methods. The form switches between find and replace mode by hiding
 * panels and closing the gaps. The component creates the form, fills it from the call parameters
 * and the editor's styles, and shows it modal or modeless. The form is kept between calls and
 * holds a plain pointer to its editor, so the component watches that editor and drops the form
 * when the editor goes away.
 */
#include "controls/ZqFindReplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "platform/qt/dialog_keys.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/finally.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoFindTypes.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

constexpr int kFormWidth = 420;
// Compared with the name part of the call parameters in Execute; any other name, an empty one
// included, opens replace mode.
constexpr char16_t kFindMode[] = u"@@<FIND>@@";
// As the value part of the call parameters, this stands for the editor's current selection instead
// of a literal search text.
constexpr char16_t kSelected[] = u"@SELECTED@";
// The longest selection taken into the search box.
constexpr size_t kMaxSelectedChars = 60;

// The height given here lasts: Relayout reads it back and changes just the position. The Qt parent
// owns the panel.
QWidget* Panel(QWidget* parent, const char* name, int height) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->resize(kFormWidth, height);
  return panel;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text, int x, int y, int w = 150) {
  auto* box = new QCheckBox(QString::fromLatin1(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(x, y, w, 22);
  return box;
}

}  // namespace

// Builds the controls once, with texts and object names, then lets SetReplacemode choose what is
// seen. That call must stay last, since it touches the panels, both option groups and the switch
// button.
TZqFindReplace::TZqFindReplace(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqFindReplace");
  SetCaption(u"Search & Replace");
  SetFont(u"Tahoma", 0);
  QWidget* w = Widget();

  SearchParam = Panel(w, "SearchParam", 196);
  labSearch = new QLabel(QStringLiteral("Search:"), SearchParam);
  labSearch->setObjectName(QStringLiteral("labSearch"));
  labSearch->setGeometry(8, 8, 60, 22);
  edSearch = new QLineEdit(SearchParam);
  edSearch->setObjectName(QStringLiteral("edSearch"));
  edSearch->setGeometry(72, 8, kFormWidth - 80, 24);
  chMatchCase = Check(SearchParam, "chMatchCase", "Match Case", 8, 38);
  chWholeWord = Check(SearchParam, "chWholeWord", "Whole Word", 170, 38);
  rgWildcard = new TZqRadioGroup(SearchParam);
  rgWildcard->setObjectName(QStringLiteral("rgWildcard"));
  rgWildcard->setTitle(QStringLiteral(" Wildcard "));
  // WildCard takes the first character of the chosen item, so these captions are also the values
  // handed to the editor.
  for (const char16_t* item : {u"*", u"_", u"$"}) rgWildcard->AddItem(item);
  rgWildcard->SetItemIndex(0);
  rgWildcard->setGeometry(8, 64, 120, 100);
  rgDirection = new TZqRadioGroup(SearchParam);
  rgDirection->setObjectName(QStringLiteral("rgDirection"));
  rgDirection->setTitle(QStringLiteral(" Direction "));
  // btnStartClick and UpdateWildcardEnabled test these by position: 0 is Down, 1 is Up, 2 is From
  // Start. A new order here needs the same change there.
  for (const char16_t* item : {u"Down", u"Up", u"From Start"}) rgDirection->AddItem(item);
  rgDirection->SetItemIndex(0);
  rgDirection->setGeometry(136, 64, 140, 100);
  rgDirection->hide();
  chReplaceAll = Check(SearchParam, "chReplaceAll", "Replace All", 136, 168);
  chFromStart = Check(SearchParam, "chFromStart", "From Start", 8, 168, 120);

  ReplaceTextPanel = Panel(w, "ReplaceTextPanel", 32);
  chReplaceText = Check(ReplaceTextPanel, "chReplaceText", "Replace", 8, 5, 100);
  chReplaceText->setChecked(true);
  edReplace = new QLineEdit(ReplaceTextPanel);
  edReplace->setObjectName(QStringLiteral("edReplace"));
  edReplace->setGeometry(112, 4, kFormWidth - 120, 24);

  ReplaceStylePanel = Panel(w, "ReplaceStylePanel", 32);
  chReplaceStyle = Check(ReplaceStylePanel, "chReplaceStyle", "Style", 8, 5, 100);
  cbStyleSelect = new QComboBox(ReplaceStylePanel);
  cbStyleSelect->setObjectName(QStringLiteral("cbStyleSelect"));
  cbStyleSelect->setEditable(true);
  cbStyleSelect->setGeometry(112, 4, kFormWidth - 120, 24);

  ReplaceConvertPanel = Panel(w, "ReplaceConvertPanel", 32);
  chConvertToURL = Check(ReplaceConvertPanel, "chConvertToURL", "Convert to URL", 8, 5);
  chConvertToField = Check(ReplaceConvertPanel, "chConvertToField", "Convert to Field", 170, 5);

  ReplacePasteAttr = Panel(w, "ReplacePasteAttr", 32);
  chPasteAttribute = Check(ReplacePasteAttr, "chPasteAttribute", "Paste Attributes", 8, 5);
  btnCopyAttribute = new QPushButton(QStringLiteral("Copy Attribute"), ReplacePasteAttr);
  btnCopyAttribute->setObjectName(QStringLiteral("btnCopyAttribute"));
  btnCopyAttribute->setGeometry(170, 3, 130, 26);

  StartPanel = Panel(w, "StartPanel", 40);
  btnReplaceSwitch = new QToolButton(StartPanel);
  btnReplaceSwitch->setObjectName(QStringLiteral("btnReplaceSwitch"));
  btnReplaceSwitch->setArrowType(Qt::DownArrow);
  btnReplaceSwitch->setGeometry(8, 8, 26, 26);
  btnClose = new QPushButton(QStringLiteral("Close"), StartPanel);
  SetCancelButton(btnClose);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setGeometry(kFormWidth - 184, 8, 84, 26);
  btnStart = new QPushButton(QStringLiteral("Start"), StartPanel);
  btnStart->setObjectName(QStringLiteral("btnStart"));
  btnStart->setDefault(true);
  btnStart->setGeometry(kFormWidth - 92, 8, 84, 26);

  FOrder = {SearchParam,       ReplaceTextPanel, ReplaceStylePanel,
            ReplaceConvertPanel, ReplacePasteAttr, StartPanel};
  FOptions = {zqReplaceText, zqReplaceStyle, zqReplaceAttr,
              zqConvertURL,  zqConvertField, zqConvertObject};

  // The dialog stays open beside the text: each start is a command of the
  // user of its own, one undo step.
  QObject::connect(btnStart, &QPushButton::clicked,
                   [this] { RunUserCommand(nullptr, [this] { btnStartClick(); }); });
  QObject::connect(btnClose, &QPushButton::clicked, [this] { btnCloseClick(); });
  QObject::connect(btnCopyAttribute, &QPushButton::clicked, [this] { btnCopyAttributeClick(); });
  QObject::connect(btnReplaceSwitch, &QToolButton::clicked, [this] { btnReplaceSwitchClick(); });
  // Connects the buttons that exist at this point, so an item added to the group later would not
  // update the wildcard state.
  for (QRadioButton* button : rgDirection->findChildren<QRadioButton*>()) {
    QObject::connect(button, &QRadioButton::clicked, [this] { rgDirectionClick(); });
  }
  SetReplacemode(true);
}

// Answers 0 when the chosen item has no text.
char16_t TZqFindReplace::WildCard() const {
  const UnicodeString item = rgWildcard->Item(rgWildcard->ItemIndex());
  return item.empty() ? char16_t(0) : item[0];
}

// Replace mode shows the panels that FOptions offers; find mode hides the four replace panels and
// shows the direction group in place of the Replace All and From Start boxes. Relayout comes last
// because it reads which panels are hidden. Changing FOptions alone has no effect on the form
// until this runs again.
void TZqFindReplace::SetReplacemode(bool Mode) {
  FReplaceMode = Mode;
  if (Mode) {
    ReplaceTextPanel->setVisible(FOptions.Contains(zqReplaceText));
    ReplaceStylePanel->setVisible(FOptions.Contains(zqReplaceStyle));
    ReplacePasteAttr->setVisible(FOptions.Contains(zqReplaceAttr));
    // Two options share this panel, so it shows when either is offered, and each box is then shown
    // or hidden by itself.
    ReplaceConvertPanel->setVisible(FOptions.Contains(zqConvertURL) ||
                                    FOptions.Contains(zqConvertField));
    chConvertToURL->setVisible(FOptions.Contains(zqConvertURL));
    chConvertToField->setVisible(FOptions.Contains(zqConvertField));
    // Text, style, paste attributes, convert, below the search panel.
    FOrder = {SearchParam,         ReplaceTextPanel, ReplaceStylePanel, ReplacePasteAttr,
              ReplaceConvertPanel, StartPanel};
  } else {
    for (QWidget* panel : {ReplaceTextPanel, ReplaceStylePanel, ReplaceConvertPanel,
                           ReplacePasteAttr}) {
      panel->setVisible(false);
    }
  }
  chReplaceAll->setVisible(Mode);
  chFromStart->setVisible(Mode);
  rgDirection->setVisible(!Mode);
  btnReplaceSwitch->setArrowType(Mode ? Qt::UpArrow : Qt::DownArrow);
  UpdateWildcardEnabled();
  Relayout();
}

void TZqFindReplace::UpdateWildcardEnabled() {
  // Wildcards are switched off just for a find upwards; replace mode ignores the direction group,
  // which is hidden there.
  rgWildcard->setEnabled(FReplaceMode || rgDirection->ItemIndex() != 1);
}

// Stacks the unhidden panels from the top in FOrder and fits the form to their sum. Find mode
// gives 196 + 40 = 236; replace mode with its four panels gives 196 + 4 * 32 + 40 = 364.
void TZqFindReplace::Relayout() {
  int top = 0;
  for (QWidget* panel : FOrder) {
    // isHidden, not isVisible: until the form itself is shown, isVisible is false for its
    // children, and the height would come out as 0.
    if (panel->isHidden()) continue;
    panel->setGeometry(0, top, kFormWidth, panel->height());
    top += panel->height();
  }
  SetBounds(Left(), Top(), kFormWidth, top);
}

void TZqFindReplace::btnReplaceSwitchClick() { SetReplacemode(!FReplaceMode); }

void TZqFindReplace::rgDirectionClick() { UpdateWildcardEnabled(); }

// Gathers the boxes into the option set of the current mode and calls the editor once. Without an
// editor it does nothing.
void TZqFindReplace::btnStartClick() {
  if (EditBox == nullptr) return;
  const UnicodeString findText = FromQ(edSearch->text());
  if (FReplaceMode) {
    TZqReplaceTextMethodOptions options;
    // This option is a negative one: it is set when the text is to stay as it is. A hidden panel
    // counts as unchecked, here and in the tests below, so a box ticked before its feature was
    // withdrawn has no effect.
    if (!chReplaceText->isChecked() || ReplaceTextPanel->isHidden()) {
      options.Include(zqedDontReplaceText);
    }
    if (chMatchCase->isChecked()) options.Include(zqedMatchCase);
    if (chWholeWord->isChecked()) options.Include(zqedWholeWord);
    if (chFromStart->isChecked()) options.Include(zqedFromStart);
    if (chReplaceAll->isChecked()) options.Include(zqedReplaceAll);
    if (!ReplaceConvertPanel->isHidden() && chConvertToURL->isChecked()) {
      options.Include(zqedConvertToLink);
    }
    if (!ReplaceConvertPanel->isHidden() && chConvertToField->isChecked()) {
      options.Include(zqedConvertToField);
    }
    if (!ReplacePasteAttr->isHidden() && chPasteAttribute->isChecked()) {
      options.Include(zqedPasteAttributes);
    }
    if (!ReplaceStylePanel->isHidden() && chReplaceStyle->isChecked()) {
      options.Include(zqedSetParStyle);
    }
    HWND owner = Handle();
    // An editor with this option gets a null window instead of the form's handle.
    if (EditBox->EditOptionsEx2().Contains(zqSuppressReplaceWordsMessage)) owner = nullptr;
    // The style name is passed whether or not its box is ticked; zqedSetParStyle tells if it
    // counts. The combo box is editable, so the name need not be one of the listed styles.
    EditBox->ReplaceTextMethod(findText, FromQ(edReplace->text()), options, WildCard(),
                               FromQ(cbStyleSelect->currentText()), owner);
    return;
  }
  TZqFindTextMethodOptions options;
  if (chMatchCase->isChecked()) options.Include(zqedFindMatchCase);
  if (chWholeWord->isChecked()) options.Include(zqedFindWholeWord);
  const int direction = rgDirection->ItemIndex();
  if (direction == 1) options.Include(zqedFindBackwards);
  if (direction == 2) options.Include(zqedFindFromStart);
  const bool found = EditBox->FindTextMethod(findText, options, WildCard(), Handle());
  // The next press goes on after the hit.
  if (found && direction == 2) {
    rgDirection->SetItemIndex(0);
    UpdateWildcardEnabled();
  }
}

// Takes the attributes from the editor now; the Paste Attributes box asks for them to be applied
// at a later start.
void TZqFindReplace::btnCopyAttributeClick() {
  if (EditBox != nullptr) EditBox->CopyAttr();
}

// A modal form ends through its result, a modeless one has none to give and is closed directly.
void TZqFindReplace::btnCloseClick() {
  if (Modal()) {
    SetModalResult(mrCancel);
  } else {
    Close();
  }
}

void TZqFindReplace::ShowModeless() {
  DoShow();
  Show();
  // Show alone leaves a form that is already open where it is, so it is also made the active
  // window.
  Widget()->activateWindow();
}

// ---------------------------------------------------------------- component

TZqSearchReplaceDlg::TZqSearchReplaceDlg(TComponent* AOwner) : TZqCustomAttrDlg(AOwner) {
  FImplementsID = 16;
  Options = {zqReplaceText, zqReplaceStyle, zqReplaceAttr,
             zqConvertURL,  zqConvertField, zqConvertObject};
}

// The form goes first, while the editor it points to is still being watched; then the notification
// is given back.
TZqSearchReplaceDlg::~TZqSearchReplaceDlg() {
  FForm.reset();
  SetLastEditor(nullptr);
}

// Moves the free notification from the old editor to the new one. FLastEditor is the editor the
// kept form works on, which may differ from FEditBox when Execute had to look one up.
void TZqSearchReplaceDlg::SetLastEditor(TZqCustomRtfEdit* Editor) {
  if (FLastEditor == Editor) return;
  // The framework's own editor keeps its notification.
  if (FLastEditor != nullptr && FLastEditor != FEditBox) FLastEditor->RemoveFreeNotification(this);
  FLastEditor = Editor;
  if (FLastEditor != nullptr) FLastEditor->FreeNotification(this);
}

// Asks again for the notification of the form's editor after the base has run; without it, that
// editor could be destroyed while the form still points to it.
void TZqSearchReplaceDlg::SetEditBox(TZqCustomRtfEdit* Value) {
  TZqCustomAttrDlg::SetEditBox(Value);
  // The base drops the old editor's notification, which may be the one
  // the kept form still serves.
  if (FLastEditor != nullptr) FLastEditor->FreeNotification(this);
}

void TZqSearchReplaceDlg::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr && AComponent == FLastEditor) {
    // The pointer is cleared without SetLastEditor, as the editor is already on its way out and
    // needs no call to remove the notification. The form follows, because its EditBox points to
    // the same editor.
    FLastEditor = nullptr;
    FForm.reset();
  }
  TZqCustomAttrDlg::Notification(AComponent, Operation);
}

// The parameters live just for this call, and the guard clears them on an exception too. A later
// direct Execute therefore finds them empty and opens in replace mode with an empty search box.
bool TZqSearchReplaceDlg::ExecuteFor(TObject* ZqRichText, const UnicodeString& Params) {
  FCallParams = Params;
  TFinally reset([this] { FCallParams.clear(); });
  return TZqCustomAttrDlg::ExecuteFor(ZqRichText, Params);
}

// Closes the window but keeps the form object for the next Execute.
void TZqSearchReplaceDlg::Close() {
  if (FForm) FForm->Close();
}

// Prepares the form afresh on each call: editor, style list, mode and search text, in that order,
// before it is shown. The answer is true just for a modal run that ended with mrOk; a missing
// editor gives false.
bool TZqSearchReplaceDlg::Execute() {
  bNonModalDialog = !Modal;
  if (FCreateAndFreeDialog) FForm.reset();
  if (!FForm) FForm = TZqLocalizeForm::Create<TZqFindReplace>(this);
  FForm->ReloadLocStringsWhenLanguageChanged();
  // A change of the offered features counts from the next call on.
  FForm->FOptions = Options;

  // The attached editor comes first; without one, ZqGetEditBox is asked.
  TZqCustomRtfEdit* editor = FEditBox != nullptr ? FEditBox : ZqGetEditBox(nullptr);
  if (editor == nullptr) return false;
  SetLastEditor(editor);
  TZqFindReplace& form = *FForm;
  form.EditBox = editor;

  form.btnCopyAttribute->setVisible(!Modal);
  // The list is rebuilt because the editor or its styles may have changed since the last call.
  // Unnamed entries and those of another kind than paragraph styles are left out.
  form.cbStyleSelect->clear();
  if (TZqRTFStyleCollection* styles = editor->ParStyles()) {
    for (int32_t i = 0; i < styles->Count(); ++i) {
      TZqRTFStyleElement* style = styles->Items(i);
      if (style != nullptr && style->Kind() == zqIsParStyle && !style->Name().empty()) {
        form.cbStyleSelect->addItem(ToQ(style->Name()));
      }
    }
  }

  UnicodeString mode;
  UnicodeString text;
  ZqSplitNameValue(FCallParams, mode, text);
  // Must follow the copy of Options into the form, as this is where the new set reaches the
  // panels.
  form.SetReplacemode(mode != kFindMode);
  if (text == kSelected) {
    UnicodeString selected = editor->SelText();
    // Cuts a long selection to its first 60 characters; a shorter one is taken whole.
    if (selected.size() > kMaxSelectedChars) selected.resize(kMaxSelectedChars);
    form.edSearch->setText(ToQ(selected));
  } else {
    form.edSearch->setText(ToQ(text));
  }
  form.Relayout();

  if (FCreateAndFreeDialog || !MayOpenDialog(&form)) {
    if (FCreateAndFreeDialog) FForm.reset();
    return false;
  }
  if (Modal) {
    form.OnShow = [this, &form](TObject*) {
      if (OnModalShown) {
        // ShowModal blocks, so the callback is queued and runs from the event loop once the form
        // is up. The form's widget is the timer's context, so nothing fires if it is destroyed
        // first, and OnModalShown is tested again because it may be cleared meanwhile.
        QTimer::singleShot(0, form.Widget(), [this, &form] {
          if (OnModalShown) OnModalShown(form);
        });
      }
    };
    PositionForm(&form);
    return form.ShowModal() == mrOk;
  }
  // The kept form may still carry the handler of an earlier modal call.
  form.OnShow = nullptr;
  PositionForm(&form);
  form.ShowModeless();
  // The form is still open at this point, so there is no result to report.
  return false;
}
