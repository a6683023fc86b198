/*
 * Shows the find and replace windows, which stay open while the program goes on and report through
 * events. Text and options live in the dialog object, and a form with the input fields is made on
 * first need. While the fields exist they hold the newest values: ReadForm copies them into the
 * dialog before they are used, and the setters write to both sides. A button click reads the form,
 * marks in the options which button it was, and fires the event. Forms are released before the
 * toolkit ends, while the dialog objects may live on.
 */
#include "platform/qt/find_dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include <set>

#include "platform/qt/dialog_keys.h"
#include "platform/qt/qt_internal.h"

namespace {

QString ToQString(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

UnicodeString FromQString(const QString& s) {
  return UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// The dialogs whose forms exist: the forms go when the toolkit ends, also
// for dialogs that live on until the program's last moment.
std::set<TFindDialog*>& LiveDialogs() {
  static std::set<TFindDialog*> dialogs;
  return dialogs;
}

// True while ReleaseFindDialogForms is registered with the running application object. It is
// cleared when the routine runs, so a later application object gets its own registration.
bool GReleaseAtExit = false;

void ReleaseFindDialogForms() {
  GReleaseAtExit = false;
  // A copy, because ReleaseForm erases each dialog from the live set, which would break a loop
  // over the set itself.
  const std::set<TFindDialog*> dialogs = LiveDialogs();
  for (TFindDialog* dialog : dialogs) dialog->ReleaseForm();
}

}  // namespace

// Closing the window by its frame is the Cancel button: the dialog hides
// and tells its owner.
class TCloseWatch : public QObject {
public:
  // The host widget owns this filter. The dialog pointer stays good because the dialog owns the
  // form and so outlives its widget.
  TCloseWatch(QObject* parent, TFindDialog* dialog) : QObject(parent), FDialog(dialog) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
    // Ignoring the event and returning true keeps the toolkit from closing the widget; CloseDialog
    // only hides it, so the next Execute finds the form intact.
    event->ignore();
    RunGuarded([this] { FDialog->CloseDialog(); }, FDialog);
    return true;
  }

private:
  TFindDialog* FDialog;
};

// The dialog's window: a control of our own whose widget holds the fields.
class TFindForm : public TWinControl {
public:
  explicit TFindForm(TFindDialog* dialog) : TWinControl(nullptr), FDialog(dialog) {
    // Starts hidden, so that making the form or its handle shows nothing; Execute calls Show.
    SetVisible(false);
    SetCaption(dialog->IsReplace() ? u"Replace" : u"Find");
    SetBounds(200, 200, 420, dialog->IsReplace() ? 190 : 150);
  }

  // These point to widgets owned by the host and are set only between CreateWnd and DestroyWnd. A
  // null FindEdit is the sign, here and in the dialog, that there are no fields to use.
  // ReplaceEdit stays null in a find dialog.
  QLineEdit* FindEdit = nullptr;
  QLineEdit* ReplaceEdit = nullptr;
  QCheckBox* WholeWord = nullptr;
  QCheckBox* MatchCase = nullptr;
  QRadioButton* Up = nullptr;
  QRadioButton* Down = nullptr;

protected:
  void CreateWnd() override {
    // The base goes first because Build puts the fields into the widget it creates.
    TWinControl::CreateWnd();
    Build();
  }
  void DestroyWnd() override {
    // The fields go with the widget: their values stay with the dialog.
    if (FindEdit != nullptr) FDialog->ReadForm();
    // Cleared before the base destroys the widget, so nothing reaches a deleted field afterwards.
    FindEdit = ReplaceEdit = nullptr;
    WholeWord = MatchCase = nullptr;
    Up = Down = nullptr;
    TWinControl::DestroyWnd();
  }

private:
  void Build() {
    QWidget* host = Widget();
    host->installEventFilter(new TCloseWatch(host, FDialog));
    new TDialogKeys(host);
    const bool replace = FDialog->IsReplace();
    auto* layout = new QHBoxLayout(host);
    auto* fields = new QVBoxLayout;
    auto* texts = new QGridLayout;
    FindEdit = new QLineEdit(host);
    FindEdit->setObjectName(QStringLiteral("findText"));
    FindEdit->setText(ToQString(FDialog->FFindText));
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), host);
    // The buddy makes the label's underlined letter move the keyboard to this field.
    findLabel->setBuddy(FindEdit);
    texts->addWidget(findLabel, 0, 0);
    texts->addWidget(FindEdit, 0, 1);
    if (replace) {
      ReplaceEdit = new QLineEdit(host);
      ReplaceEdit->setObjectName(QStringLiteral("replaceText"));
      ReplaceEdit->setText(ToQString(FDialog->FReplaceText));
      auto* replaceLabel = new QLabel(QStringLiteral("Re&place with:"), host);
      replaceLabel->setBuddy(ReplaceEdit);
      texts->addWidget(replaceLabel, 1, 0);
      texts->addWidget(ReplaceEdit, 1, 1);
    }
    fields->addLayout(texts);
    // The hide and disable flags take effect only here. SetOptions changes just the check marks
    // later, so these flags must be set before the window is created.
    const TFindOptions options = FDialog->FOptions;
    WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), host);
    WholeWord->setObjectName(QStringLiteral("wholeWord"));
    WholeWord->setChecked(options.Contains(frWholeWord));
    WholeWord->setVisible(!options.Contains(frHideWholeWord));
    WholeWord->setEnabled(!options.Contains(frDisableWholeWord));
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), host);
    MatchCase->setObjectName(QStringLiteral("matchCase"));
    MatchCase->setChecked(options.Contains(frMatchCase));
    MatchCase->setVisible(!options.Contains(frHideMatchCase));
    MatchCase->setEnabled(!options.Contains(frDisableMatchCase));
    fields->addWidget(WholeWord);
    fields->addWidget(MatchCase);
    auto* direction = new QGroupBox(QStringLiteral("Direction"), host);
    auto* directionLayout = new QHBoxLayout(direction);
    // Both radio buttons share the group box as parent, so checking one clears the other.
    Up = new QRadioButton(QStringLiteral("&Up"), direction);
    Up->setObjectName(QStringLiteral("up"));
    Down = new QRadioButton(QStringLiteral("&Down"), direction);
    Down->setObjectName(QStringLiteral("down"));
    directionLayout->addWidget(Up);
    directionLayout->addWidget(Down);
    (options.Contains(frDown) ? Down : Up)->setChecked(true);
    // The replace dialog searches forwards only.
    direction->setVisible(!replace && !options.Contains(frHideUpDown));
    direction->setEnabled(!options.Contains(frDisableUpDown));
    fields->addWidget(direction);
    layout->addLayout(fields, 1);

    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* name, const QString& caption) {
      auto* b = new QPushButton(caption, host);
      b->setObjectName(QString::fromLatin1(name));
      buttons->addWidget(b);
      return b;
    };
    QPushButton* findNext = button("findNext", QStringLiteral("&Find Next"));
    findNext->setDefault(true);
    // With host as the context, the connection ends together with the widget.
    QObject::connect(findNext, &QPushButton::clicked, host, [this] {
      RunGuarded([this] { FDialog->ClickFindNext(); }, FDialog);
    });
    if (replace) {
      // The cast holds only as long as IsReplace() is true for nothing but a TReplaceDialog.
      auto* dialog = static_cast<TReplaceDialog*>(FDialog);
      QObject::connect(button("replace", QStringLiteral("&Replace")), &QPushButton::clicked, host,
                       [dialog] { RunGuarded([dialog] { dialog->ClickReplace(); }, dialog); });
      QObject::connect(button("replaceAll", QStringLiteral("Replace &All")), &QPushButton::clicked,
                       host,
                       [dialog] { RunGuarded([dialog] { dialog->ClickReplaceAll(); }, dialog); });
    }
    QPushButton* cancel = button("cancel", QStringLiteral("Cancel"));
    SetCancelButton(cancel);
    QObject::connect(cancel, &QPushButton::clicked, host,
                     [this] { RunGuarded([this] { FDialog->ClickCancel(); }, FDialog); });
    buttons->addStretch(1);
    layout->addLayout(buttons);
  }

  TFindDialog* FDialog;
};

TFindDialog::TFindDialog(TComponent* AOwner) : TComponent(AOwner) {}

TFindDialog::~TFindDialog() {
  // The form may call back while it goes; the events are of no use now.
  OnFind = nullptr;
  OnClose = nullptr;
  OnShow = nullptr;
  // This also takes the dialog out of the live set, so the routine at the toolkit's end never
  // meets a destroyed one.
  ReleaseForm();
}

TFindForm* TFindDialog::EnsureForm() {
  if (!FForm) {
    if (!GReleaseAtExit && QCoreApplication::instance() != nullptr) {
      // Registered once for all dialogs, and only when an application object exists to run it.
      qAddPostRoutine(ReleaseFindDialogForms);
      GReleaseAtExit = true;
    }
    FForm = std::make_unique<TFindForm>(this);
    LiveDialogs().insert(this);
  }
  return FForm.get();
}

void TFindDialog::ReleaseForm() {
  if (!FForm) return;
  // Must come before the reset: reset() empties FForm before it deletes the form, so a ReadForm
  // called from DestroyWnd by then returns at once and the typed values would be lost. A form made
  // later starts from what is saved here.
  ReadForm();
  LiveDialogs().erase(this);
  FForm.reset();
}

void TFindDialog::ReadForm() const {
  // Without fields the stored values are the current ones and stay untouched.
  if (!FForm || FForm->FindEdit == nullptr) return;
  FFindText = FromQString(FForm->FindEdit->text());
  if (FForm->ReplaceEdit != nullptr) FReplaceText = FromQString(FForm->ReplaceEdit->text());
  if (FForm->WholeWord->isChecked()) {
    FOptions.Include(frWholeWord);
  } else {
    FOptions.Exclude(frWholeWord);
  }
  if (FForm->MatchCase->isChecked()) {
    FOptions.Include(frMatchCase);
  } else {
    FOptions.Exclude(frMatchCase);
  }
  // The direction buttons are hidden in a replace dialog, so frDown keeps what the caller set.
  if (!IsReplace()) {
    if (FForm->Down->isChecked()) {
      FOptions.Include(frDown);
    } else {
      FOptions.Exclude(frDown);
    }
  }
}

UnicodeString TFindDialog::FindText() const {
  ReadForm();
  return FFindText;
}

void TFindDialog::SetFindText(const UnicodeString& value) {
  FFindText = value;
  // Without this the next ReadForm would put the old field text back over the new value.
  if (FForm && FForm->FindEdit != nullptr) FForm->FindEdit->setText(ToQString(value));
}

TFindOptions TFindDialog::Options() const {
  ReadForm();
  return FOptions;
}

void TFindDialog::SetOptions(const TFindOptions& value) {
  FOptions = value;
  // The same holds for options: the check marks must follow, or the next read would undo the
  // change.
  if (!FForm || FForm->FindEdit == nullptr) return;
  FForm->WholeWord->setChecked(value.Contains(frWholeWord));
  FForm->MatchCase->setChecked(value.Contains(frMatchCase));
  (value.Contains(frDown) ? FForm->Down : FForm->Up)->setChecked(true);
}

bool TFindDialog::Execute() {
  TFindForm* form = EnsureForm();
  // Creates the window and, through CreateWnd, the fields that the next steps fill.
  form->HandleNeeded();
  // Options set before the form existed reach its fields now.
  SetOptions(FOptions);
  SetFindText(FFindText);
  form->Show();
  // A window already open but covered comes to the front.
  form->Widget()->raise();
  // With the old text selected, typing replaces it.
  if (form->FindEdit != nullptr) form->FindEdit->selectAll();
  if (OnShow) OnShow(this);
  // Returns at once with the window still open; true does not mean that anything was searched for.
  return true;
}

void TFindDialog::CloseDialog() {
  // A second close does nothing, so OnClose fires once per showing.
  if (!Showing()) return;
  ReadForm();
  // Hidden before the event, so a handler asking Showing() gets false.
  FForm->Hide();
  if (OnClose) OnClose(this);
}

bool TFindDialog::Showing() const { return FForm && FForm->Visible(); }

// Asking for the handle creates the form when needed, but does not show it.
HWND TFindDialog::Handle() { return EnsureForm()->Handle(); }

QWidget* TFindDialog::Form() {
  TFindForm* form = EnsureForm();
  form->HandleNeeded();
  return form->Widget();
}

void TFindDialog::ClickFindNext() {
  // The form is read first, so the handler gets what is in the fields now. ReadForm leaves the
  // three flags below alone, so they survive the handler's own call to Options().
  ReadForm();
  FOptions.Include(frFindNext);
  FOptions.Exclude(frReplace);
  FOptions.Exclude(frReplaceAll);
  if (OnFind) OnFind(this);
}

void TFindDialog::ClickCancel() { CloseDialog(); }

TReplaceDialog::TReplaceDialog(TComponent* AOwner) : TFindDialog(AOwner) {}

UnicodeString TReplaceDialog::ReplaceText() const {
  ReadForm();
  return FReplaceText;
}

void TReplaceDialog::SetReplaceText(const UnicodeString& value) {
  FReplaceText = value;
  // Written to the field as well, for the same reason as in SetFindText.
  if (FForm && FForm->ReplaceEdit != nullptr) FForm->ReplaceEdit->setText(ToQString(value));
}

void TReplaceDialog::FireReplace(bool all) {
  ReadForm();
  FOptions.Exclude(frFindNext);
  // frReplace is set for both buttons: Replace gives frReplace alone, Replace All gives frReplace
  // with frReplaceAll. A handler therefore has to look at frReplaceAll to tell them apart.
  FOptions.Include(frReplace);
  if (all) {
    FOptions.Include(frReplaceAll);
  } else {
    FOptions.Exclude(frReplaceAll);
  }
  if (OnReplace) OnReplace(this);
}

void TReplaceDialog::ClickReplace() { FireReplace(false); }

void TReplaceDialog::ClickReplaceAll() { FireReplace(true); }
