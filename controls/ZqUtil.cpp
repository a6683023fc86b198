/*
 * Provides what the editor's dialogs share: string conversion, access to captions and hints by
 * component name, localizable forms, the dialog component and the widening of captions that
 * outgrew their space. A dialog component's Execute usually goes through RunDialog, which picks
 * the editor, makes and fills a form, asks the environment for permission and runs the form
 * modally. The form's DoShow calls back into the component, so the environment and OnShowDialog
 * see it just before it appears. A modal run lasts until the form's modal result leaves mrNone.
 */
#include "controls/ZqUtil.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QGroupBox>
#include <QPushButton>
#include <QCheckBox>

#include <algorithm>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/gdi/dc_types.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/finally.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

// May be empty, so code that uses it tests it first; without it forms keep their built-in texts.
std::unique_ptr<TZqLocalizationInterface> ZqLangInterface;
bool ZqLocalizeDialogsOnCreate = false;
UnicodeString ZqDialogFontName = u"Tahoma";
// Zero means no size of its own: SetFont then keeps the size a form already has, which is 10 for a
// TZqShadedForm.
int32_t ZqDialogFontSize = 0;
uint8_t ZqDefaultMeasureUnit = ZqUnitCm;

QString ToQ(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

UnicodeString FromQ(const QString& s) {
  return UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()),
                       static_cast<size_t>(s.size()));
}

namespace {

// A string property of that name, or an invalid one.
QMetaProperty StringProperty(const QObject* object, const char* name) {
  const QMetaObject* meta = object->metaObject();
  const int index = meta->indexOfProperty(name);
  // The type is checked as well as the name, because a property with the right name could hold
  // something other than a string.
  if (index < 0) return {};
  QMetaProperty property = meta->property(index);
  if (property.metaType().id() != QMetaType::QString) return {};
  return property;
}

// Edit fields hold their value in "text": that is no caption.
bool IsEditField(const QObject* object) {
  return qobject_cast<const QLineEdit*>(object) != nullptr ||
         qobject_cast<const QTextEdit*>(object) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(object) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(object) != nullptr ||
         qobject_cast<const QComboBox*>(object) != nullptr;
}

QMetaProperty CaptionProperty(const QObject* object) {
  if (IsEditField(object)) return {};
  // "text" wins over "title": a label or button answers with the first, a group box, which has no
  // "text", with the second.
  QMetaProperty property = StringProperty(object, "text");
  if (!property.isValid()) property = StringProperty(object, "title");
  return property;
}

}  // namespace

// ------------------------------------------------------------ localization

TZqLocalizationInterface::TZqLocalizationInterface(TObject* Obj) {
  // A null object gives a wrapper whose saves do nothing and whose loads answer false. An object
  // of the wrong kind throws, so FInterface is never set to something unusable.
  if (Obj == nullptr) return;
  FInterface = dynamic_cast<IZqLocalizationInterface*>(Obj);
  if (FInterface == nullptr) throw EInvalidCast(u"Invalid class typecast");
}

void TZqLocalizationInterface::SaveForm(const UnicodeString& Name, TWinControl* Form, bool Menus,
                                        bool Captions, bool Hints) {
  if (FInterface) FInterface->SaveForm(Name, Form, Menus, Captions, Hints);
}

void TZqLocalizationInterface::LoadForm(const UnicodeString& Name, TWinControl* Form, bool Menus,
                                        bool Captions, bool Hints) {
  if (FInterface) FInterface->LoadForm(Name, Form, Menus, Captions, Hints);
}

void TZqLocalizationInterface::SaveStrings(const UnicodeString& Name, TStrings& Entries,
                                           int32_t Charset) {
  if (FInterface) FInterface->SaveStrings(Name, Entries, Charset);
}

bool TZqLocalizationInterface::LoadStrings(const UnicodeString& Name, TStrings& Entries,
                                           int32_t& Charset) {
  // Without an interface the call ends before the outputs are touched, so Entries and Charset keep
  // what the caller put in.
  return FInterface != nullptr && FInterface->LoadStrings(Name, Entries, Charset);
}

void TZqLocalizationInterface::SaveString(const UnicodeString& Name, const UnicodeString& Text,
                                          int32_t Charset) {
  if (FInterface) FInterface->SaveString(Name, Text, Charset);
}

bool TZqLocalizationInterface::LoadString(const UnicodeString& Name, UnicodeString& Text,
                                          int32_t& Charset) {
  return FInterface != nullptr && FInterface->LoadString(Name, Text, Charset);
}

void ZqSplitNameValue(const UnicodeString& Text, UnicodeString& Name, UnicodeString& Value) {
  // Only the first equals sign separates: "a=b=c" gives "a" and "b=c", and "abc" gives the name
  // "abc" with an empty value. Name is written before Value is cut out of Text, so the caller must
  // not pass one string as both Text and Name.
  const size_t at = Text.find(u'=');
  if (at == UnicodeString::npos) {
    Name = Text;
    Value.clear();
  } else {
    Name = Text.substr(0, at);
    Value = Text.substr(at + 1);
  }
}

// ------------------------------------------------------------- form parts

TZqRadioGroup::TZqRadioGroup(QWidget* parent) : QGroupBox(parent), FLayout(new QVBoxLayout(this)) {}

UnicodeString TZqRadioGroup::Item(int index) const {
  if (index < 0 || index >= ItemCount()) return {};
  return FromQ(FButtons[static_cast<size_t>(index)]->text());
}

void TZqRadioGroup::SetItem(int index, const UnicodeString& text) {
  if (index < 0 || index >= ItemCount()) return;
  FButtons[static_cast<size_t>(index)]->setText(ToQ(text));
}

void TZqRadioGroup::AddItem(const UnicodeString& text) {
  // The group is the button's Qt parent and deletes it; FButtons only points to it. An item's
  // index is its place in the order of adding.
  auto* button = new QRadioButton(ToQ(text), this);
  FLayout->addWidget(button);
  FButtons.push_back(button);
}

int TZqRadioGroup::ItemIndex() const {
  for (size_t i = 0; i < FButtons.size(); ++i) {
    if (FButtons[i]->isChecked()) return static_cast<int>(i);
  }
  return -1;
}

void TZqRadioGroup::SetItemIndex(int index) {
  for (size_t i = 0; i < FButtons.size(); ++i) {
    FButtons[i]->setChecked(static_cast<int>(i) == index);
  }
}

namespace ZqFormText {

std::vector<QObject*> Components(TWinControl& Form) {
  std::vector<QObject*> result;
  // The search goes through all levels below the form's widget, but the widget itself is not in
  // the result.
  for (QObject* object : Form.Widget()->findChildren<QObject*>()) {
    const QString name = object->objectName();
    // The toolkit names some inner parts of its widgets itself.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
    result.push_back(object);
  }
  return result;
}

// Matches without regard to case and returns the first hit, so names that differ only in case hide
// each other. The list is built anew on each call; for many lookups, call Components once instead.
QObject* FindComponent(TWinControl& Form, const UnicodeString& Name) {
  const QString wanted = ToQ(Name);
  for (QObject* object : Components(Form)) {
    if (object->objectName().compare(wanted, Qt::CaseInsensitive) == 0) return object;
  }
  return nullptr;
}

UnicodeString NameOf(const QObject* Component) { return FromQ(Component->objectName()); }

bool GetCaption(const QObject* Component, UnicodeString& Text) {
  const QMetaProperty property = CaptionProperty(Component);
  // Edit fields end here as well, so localization cannot take a user's input for a caption. Text
  // stays unchanged when the answer is false.
  if (!property.isValid()) return false;
  Text = FromQ(property.read(Component).toString());
  return true;
}

bool SetCaption(QObject* Component, const UnicodeString& Text) {
  const QMetaProperty property = CaptionProperty(Component);
  if (!property.isValid()) return false;
  property.write(Component, ToQ(Text));
  return true;
}

bool GetHint(const QObject* Component, UnicodeString& Text) {
  // Widgets and actions have a "toolTip", but the named objects can include others, such as
  // layouts, which have none and give false.
  const QMetaProperty property = StringProperty(Component, "toolTip");
  if (!property.isValid()) return false;
  Text = FromQ(property.read(Component).toString());
  return true;
}

bool SetHint(QObject* Component, const UnicodeString& Text) {
  const QMetaProperty property = StringProperty(Component, "toolTip");
  if (!property.isValid()) return false;
  property.write(Component, ToQ(Text));
  return true;
}

bool IsMenu(const QObject* Component) {
  return qobject_cast<const QMenu*>(Component) != nullptr ||
         qobject_cast<const QMenuBar*>(Component) != nullptr;
}

bool IsMenuItem(const QObject* Component) {
  return qobject_cast<const QAction*>(Component) != nullptr;
}

std::vector<QObject*> MenuItems(const QObject* Menu) {
  std::vector<QObject*> items;
  // Lists one level only: a submenu appears as the action that opens it, and its own items need
  // another call with that menu. An object that is no widget gives an empty list.
  if (const auto* widget = qobject_cast<const QWidget*>(Menu)) {
    for (QAction* action : widget->actions()) {
      if (!action->isSeparator()) items.push_back(action);
    }
  }
  return items;
}

}  // namespace ZqFormText

// ------------------------------------------------------------------ forms

// Hands key releases of a form's parts to the form while it is shown
// modally (the form's own window reports its keys itself).
class TZqKeyPreviewFilter : public QObject {
public:
  explicit TZqKeyPreviewFilter(TZqLocalizeForm* form) : FForm(form) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The toolkit makes each key event where the one before it was: a
    // release after the one counted is the same event only while no key
    // was pressed between them.
    if (event->type() == QEvent::KeyPress) FLast = nullptr;
    if (event->type() != QEvent::KeyRelease || event == FLast) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* formWidget = FForm->Widget();
    // Accepts only parts inside this form's window. The form's own widget is left out because it
    // reports its keys itself, and other windows because the filter sits on the whole application.
    if (widget == nullptr || widget == formWidget || widget->window() != formWidget) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Releases that auto-repeat makes while a key is held down are not real ones; without this
    // test a held Escape would count before it is let go.
    if (key->isAutoRepeat()) return false;
    // The same event travels up through the parents: it counts once.
    FLast = event;
    // Only Escape and Return are passed on, as the key codes 27 and 13; 27 is the value
    // TZqShadedForm::KeyUp tests for.
    WORD vk = 0;
    switch (key->key()) {
      case Qt::Key_Escape: vk = 27; break;
      case Qt::Key_Return:
      case Qt::Key_Enter: vk = 13; break;
      default: return false;
    }
    TShiftState shift;
    if (key->modifiers() & Qt::ShiftModifier) shift.Include(ssShift);
    if (key->modifiers() & Qt::ControlModifier) shift.Include(ssCtrl);
    if (key->modifiers() & Qt::AltModifier) shift.Include(ssAlt);
    FForm->PreviewKeyUp(vk, shift);
    // Answers false even after the form was told, so the part that has the focus still gets its
    // key.
    return false;
  }

private:
  TZqLocalizeForm* FForm;
  // Used for comparison only and never dereferenced, so it does no harm that the event is gone
  // after its delivery.
  QEvent* FLast = nullptr;
};

TZqLocalizeForm::TZqLocalizeForm(TComponent* AOwner) : TCustomControl(AOwner) {
  // A form shows only when asked.
  SetVisible(false);
  SetBounds(0, 0, 400, 300);
  // Return, Escape and the underlined letters work as in every dialog;
  // the window owns what serves them.
  new TDialogKeys(Widget());
}

TZqLocalizeForm::~TZqLocalizeForm() = default;

void TZqLocalizeForm::DoCreate() {
  // The handler runs before the strings load, so it can still set DontLocalize, XMLParent or
  // XMLName and have them count. DoCreate is no part of the constructor, because the parts that
  // derived constructors make must exist before their texts can be replaced.
  if (OnCreate) OnCreate(this);
  if (ZqLocalizeDialogsOnCreate && !DontLocalize) LoadLocStrings();
}

// A TZqShadedForm named "ZqTableDialog" without an XMLName of its own gives
// "ZqTDlg/ZqTableDialog". Changing a form's name therefore detaches it from the texts saved under
// the old one.
UnicodeString TZqLocalizeForm::LocStringName() {
  UnicodeString result;
  if (!XMLParent.empty()) result = XMLParent + u"/";
  result += XMLName.empty() ? Name() : XMLName;
  return result;
}

namespace {
UnicodeString CurrentLanguage() {
  UnicodeString language;
  int32_t charset = 1;
  if (!ZqLangInterface || !ZqLangInterface->LoadString(u"ZqLocalizeLanguage", language, charset)) {
    // A failed load may have left something in the string; clearing it makes empty the single sign
    // for an unknown language.
    language.clear();
  }
  return language;
}
}  // namespace

void TZqLocalizeForm::LoadLocStrings() {
  if (!ZqLangInterface) return;
  // Remembered so that ReloadLocStringsWhenLanguageChanged can tell whether the texts on the form
  // are still current.
  FLocLanguage = CurrentLanguage();
  ZqLangInterface->LoadForm(LocStringName(), this, true, true, true);
}

void TZqLocalizeForm::ReloadLocStringsWhenLanguageChanged() {
  // A visible form is left alone, so its texts do not change while someone uses it.
  if (!ZqLocalizeDialogsOnCreate || DontLocalize || !ZqLangInterface || Visible()) return;
  if (CurrentLanguage() != FLocLanguage) LoadLocStrings();
}

void TZqLocalizeForm::SaveLocStrings() {
  if (ZqLangInterface) ZqLangInterface->SaveForm(LocStringName(), this, true, true, true);
}

void TZqLocalizeForm::SetFont(const UnicodeString& name, int32_t size) {
  // An empty name or a size of 0 keeps the earlier setting. A positive size is in points and a
  // negative one in pixels: 10 means 10 points, -13 means 13 pixels.
  if (!name.empty()) FFontName = name;
  if (size != 0) FFontSize = size;
  QFont font = Widget()->font();
  if (!FFontName.empty()) font.setFamily(ToQ(FFontName));
  if (FFontSize > 0) font.setPointSize(FFontSize);
  if (FFontSize < 0) font.setPixelSize(-FFontSize);
  Widget()->setFont(font);
}

UnicodeString TZqLocalizeForm::FontName() const { return FFontName; }

void TZqLocalizeForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TZqLocalizeForm::SetModalResult(int32_t value) { FModalResult = value; }

void TZqLocalizeForm::Close() {
  // A modal form does not hide here: the loop in ShowModal sees the result and its cleanup hides
  // the form. A result that is already set, such as mrOk, is kept and not turned into a cancel.
  if (FModal) {
    if (FModalResult == mrNone) FModalResult = mrCancel;
  } else {
    Hide();
  }
}

bool TZqLocalizeForm::CloseQuery() {
  const bool result = TCustomControl::CloseQuery();
  // The window manager closed the form: a modal run ends as cancelled.
  if (result && FModal && FModalResult == mrNone) FModalResult = mrCancel;
  return result;
}

void TZqLocalizeForm::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Brush().SetColor(clWhite);
  canvas.FillRect(ClientRect());
}

int32_t TZqLocalizeForm::ShowModal() {
  // Cleared before DoShow, so a handler there can set a result of its own; the loop below is then
  // not entered and the run ends at once.
  FModalResult = mrNone;
  DoShow();
  QWidget* widget = Widget();
  widget->setWindowModality(Qt::ApplicationModal);
  TZqKeyPreviewFilter filter(this);
  if (KeyPreview) qApp->installEventFilter(&filter);
  // Made before the form hides (below), so that it acts after.
  const TKeyboardReturn keyboardBack;
  FModal = true;
  // Declared after the filter and therefore run before the filter is destroyed. It also runs when
  // a handler throws, so the form does not stay on screen.
  TFinally done([&] {
    FModal = false;
    if (KeyPreview) qApp->removeEventFilter(&filter);
    Hide();
  });
  Show();
  widget->activateWindow();
  QEventLoop loop;
  while (FModalResult == mrNone) {
    // The form may be hidden without any result being set. Without this test the loop would go on
    // waiting for a window nobody can see.
    if (!Visible() || !widget->isVisible()) {
      FModalResult = mrCancel;
      break;
    }
    // Sleeps until the toolkit has events, then the application's own message queue gets its turn.
    // The result is looked at again only after both.
    loop.processEvents(QEventLoop::WaitForMoreEvents);
    Application().ProcessMessages();
  }
  // The value is taken before the cleanup hides the form, so hiding cannot change what the caller
  // gets.
  return FModalResult;
}

TZqShadedForm::TZqShadedForm(TComponent* AOwner) : TZqLocalizeForm(AOwner) {
  XMLParent = u"ZqTDlg";
  KeyPreview = true;
  // Null when the owner is some other component; DoShow then skips the call to DoBeforeShow.
  FZqCustomAttrDlg = dynamic_cast<TZqCustomAttrDlg*>(AOwner);
  // What every dialog looks like, whatever its parts say.
  SetFont(u"Tahoma", 10);
  QPalette palette = Widget()->palette();
  palette.setColor(QPalette::Window, Qt::white);
  Widget()->setPalette(palette);
}

void TZqShadedForm::DoShow() {
  // Order matters here: the result of an earlier run is cleared and the font set first, then
  // OnShow runs, and DoBeforeShow comes last, so the dialog's handlers have the final word on how
  // the form looks.
  aModalResult = 0;
  SetFont(ZqDialogFontName, ZqDialogFontSize);
  TZqLocalizeForm::DoShow();
  if (FZqCustomAttrDlg) FZqCustomAttrDlg->DoBeforeShow(this);
}

void TZqShadedForm::KeyUp(WORD& Key, TShiftState Shift) {
  TZqLocalizeForm::KeyUp(Key, Shift);
  if (Key == 27) {
    aModalResult = mrCancel;
    SetModalResult(mrCancel);
    // In a modal run the result set above already ends the loop and Close leaves it as it is; for
    // a form shown without a modal run, Close is what hides it.
    Close();
  }
}

namespace {
TColor ColorOf(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }
}  // namespace

TColor TZqShadedForm::GetTextColor() {
  return ColorOf(Widget()->palette().color(QPalette::WindowText));
}

TColor TZqShadedForm::GetHighlightTextColor() {
  return ColorOf(Widget()->palette().color(QPalette::HighlightedText));
}

TColor TZqShadedForm::GetHighlightColor() {
  return ColorOf(Widget()->palette().color(QPalette::Highlight));
}

// --------------------------------------------------------- dialog component

TZqCustomAttrDlg::TZqCustomAttrDlg(TComponent* AOwner) : TZqCustomAttrDlgAbstract(AOwner) {}

TZqCustomAttrDlg::~TZqCustomAttrDlg() {
  if (FEditBox) FEditBox->RemoveFreeNotification(this);
}

bool TZqCustomAttrDlg::Execute() { return false; }

void TZqCustomAttrDlg::SetEditBox(TZqCustomRtfEdit* Value) {
  if (FEditBox == Value) return;
  // The old editor is released and the new one registered, so Notification can clear FEditBox when
  // the editor is destroyed before the dialog.
  if (FEditBox) FEditBox->RemoveFreeNotification(this);
  FEditBox = Value;
  if (FEditBox) FEditBox->FreeNotification(this);
}

void TZqCustomAttrDlg::Notification(TComponent* AComponent, TOperation Operation) {
  TZqCustomAttrDlgAbstract::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FEditBox) FEditBox = nullptr;
}

bool TZqCustomAttrDlg::StartChange() {
  if (FEditBox == nullptr) return true;
  // Only asked: a dialog that is open has changed nothing yet. What its
  // form applies reports itself as a change.
  return FEditBox->Changing();
}

namespace {
TQuorvexEnviroment* GuiEnviromentOf(TZqCustomRtfEdit* editor) {
  TQuorvexBasicEnviroment* env = nullptr;
  // The editor's own environment is used when its data has properties; otherwise the global one
  // stands in. The cast gives null for an environment that is not a TQuorvexEnviroment, and the
  // callers treat that as no objection.
  if (editor != nullptr && editor->RTFData() != nullptr && editor->RTFData()->RTFProps()) {
    env = editor->RTFData()->RTFProps()->Enviroment();
  } else {
    env = ZqGlobalEnviroment();
  }
  return dynamic_cast<TQuorvexEnviroment*>(env);
}
}  // namespace

bool TZqCustomAttrDlg::MayOpenDialog(TWinControl* Form) {
  if (TQuorvexEnviroment* env = GuiEnviromentOf(FEditBox)) {
    return env->MayOpenDialog(FEditBox, this, Form);
  }
  return true;
}

void TZqCustomAttrDlg::DoBeforeShow(TWinControl* Form) {
  if (TQuorvexEnviroment* env = GuiEnviromentOf(FEditBox)) env->DoBeforeShow(FEditBox, this, Form);
  if (OnShowDialog) OnShowDialog(Form);
}

void TZqCustomAttrDlg::PositionForm(TWinControl* Form) {
  if (!FHasXY || Form == nullptr) return;
  int32_t w = Form->Width();
  int32_t h = Form->Height();
  // The size is taken only when both parts are positive: ExecuteAt with 100, 50, 0, 0 moves the
  // form to 100, 50 and leaves its width and height alone.
  if (FW > 0 && FH > 0) {
    w = FW;
    h = FH;
  }
  Form->SetBounds(FX, FY, w, h);
}

bool TZqCustomAttrDlg::ExecuteFor(TObject* ZqRichText, const UnicodeString& Params) {
  TZqCustomRtfEdit* const saved = FEditBox;
  FExecuteForParams = Params;
  TFinally restore([&] {
    const TZqCustomRtfEdit* const ran = FEditBox;
    // The saved editor must be back in FEditBox before SetEditBox is called below. SetEditBox
    // compares with FEditBox and returns when they are equal, so otherwise the editor of the run
    // would never be registered and the old one never released.
    FEditBox = saved;
    if (!bNonModalDialog) {
      FExecuteForParams.clear();
    } else if (ran != saved) {
      // A form that stays open keeps working on the editor of its run: the
      // dialog must hear when that editor goes.
      SetEditBox(const_cast<TZqCustomRtfEdit*>(ran));
    }
  });
  TZqCustomRtfEdit* editor = nullptr;
  if (ZqRichText != nullptr) {
    editor = dynamic_cast<TZqCustomRtfEdit*>(ZqRichText);
    if (editor == nullptr) throw EInvalidCast(u"Invalid class typecast");
  }
  // Written directly: the editor of one run asks for no notification.
  FEditBox = editor;
  FOnShowParams = Params;
  return Execute();
}

bool TZqCustomAttrDlg::ExecuteAt(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
  FX = X;
  FY = Y;
  FW = Width;
  FH = Height;
  FHasXY = true;
  FOnShowParams.clear();
  // The position holds for this run only; a later plain Execute leaves the form where it places
  // itself.
  TFinally reset([&] { FHasXY = false; });
  return Execute();
}

bool TZqCustomAttrDlg::ExecuteParented(HWND ParentHandle) {
  FWnd = ParentHandle;
  FOnShowParams.clear();
  TFinally reset([&] { FWnd = nullptr; });
  return Execute();
}

bool TZqCustomAttrDlg::ShowNearWindow(HWND Wnd, bool Resize) {
  auto* control = dynamic_cast<TWinControl*>(Wnd);
  // A handle that is no control cannot give a position, so the dialog runs at its usual place.
  if (control == nullptr) return Execute();
  while (control->Parent() != nullptr) control = control->Parent();
  RECT r = control->BoundsRect();
  // Moves a negative edge to 0 while the right edge stays. A window from -50 to 750 thus gives a
  // position of 0 and, with Resize, a width of 750.
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (Resize) return ExecuteAt(r.left, r.top, r.right - r.left, r.bottom - r.top);
  return ExecuteAt(r.left, r.top, 0, 0);
}

void TZqCustomAttrDlg::_CreateFormAndFree() {
  // Makes RunDialog build and fill the form and then destroy it without showing it. The flag is
  // reset even if that throws.
  FCreateAndFreeDialog = true;
  TFinally reset([&] { FCreateAndFreeDialog = false; });
  Execute();
}

bool TZqCustomAttrDlg::RunDialog(
    const std::function<std::unique_ptr<TZqShadedForm>(TZqCustomAttrDlg*)>& Make,
    const std::function<void(TZqShadedForm&, TZqCustomRtfEdit*)>& Fill, bool UseFocused) {
  // The steps run from cheap to costly: no form is made without an editor or when the editor
  // refuses a change. Fill comes before MayOpenDialog, so the environment is asked about a form
  // that already has its data. The form is destroyed on return, so whatever the user entered must
  // be applied by the form itself, as the table dialog's OK handler does. Any result but mrOk
  // counts as false.
  TZqCustomRtfEdit* editor = FEditBox;
  if (editor == nullptr && UseFocused) editor = ZqGetEditBox(nullptr);
  if (editor == nullptr) return false;
  if (!StartChange()) return false;
  std::unique_ptr<TZqShadedForm> form = Make(this);
  if (Fill) Fill(*form, editor);
  if (!FCreateAndFreeDialog && MayOpenDialog(form.get())) {
    PositionForm(form.get());
    if (form->ShowModal() == mrOk) return true;
  }
  return false;
}

QLabel* ZqMakeLabel(const char* Name, const char* Text, QWidget* Parent, int X, int Y, int Width,
                    int Height) {
  auto* label = new QLabel(QString::fromUtf8(Text), Parent);
  label->setObjectName(QString::fromUtf8(Name));
  label->setGeometry(X, Y, Width, Height);
  return label;
}

// ------------------------------------------------------ fitting captions

namespace {

// The width a caption needs for its text with its font (0: no caption).
int CaptionNeeds(QWidget* w) {
  if (qobject_cast<QLabel*>(w) == nullptr && qobject_cast<QCheckBox*>(w) == nullptr &&
      qobject_cast<QRadioButton*>(w) == nullptr && qobject_cast<QPushButton*>(w) == nullptr) {
    return 0;
  }
  if (auto* label = qobject_cast<QLabel*>(w)) {
    // A wrapping label can use more lines, so it asks for no width. The answer 0 never exceeds a
    // part's width and thus never widens anything.
    if (label->wordWrap() || label->text().isEmpty()) return 0;
    QString text = label->text();
    text.remove(QLatin1Char('&'));
    const QMargins m = label->contentsMargins();
    return label->fontMetrics().horizontalAdvance(text) + m.left() + m.right() +
           2 * label->margin();
  }
  // The first test let through only labels and three kinds of button, and labels have returned by
  // now, so this cast holds.
  auto* button = static_cast<QAbstractButton*>(w);
  if (button->text().isEmpty()) return 0;
  if (qobject_cast<QPushButton*>(w) != nullptr) {
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    return button->fontMetrics().horizontalAdvance(text) + 8;
  }
  // Check boxes and radio buttons use the size hint because it includes the indicator beside the
  // text, which the text width alone would miss.
  return button->sizeHint().width();
}

// Moves or resizes a part, through its control when it is one.
void Place(QWidget* w, const QRect& r) {
  if (TWinControl* control = TWinControl::FromWidget(w)) {
    control->SetBounds(r.x(), r.y(), r.width(), r.height());
  } else {
    w->setGeometry(r);
  }
}

bool IsContainer(QWidget* w) {
  const QMetaObject* kind = w->metaObject();
  // The exact class is compared, since a cast would accept too much: every part is a QWidget, and
  // a QLabel is a QFrame too.
  return qobject_cast<QGroupBox*>(w) != nullptr || kind == &QWidget::staticMetaObject ||
         kind == &QFrame::staticMetaObject;
}

// Widens W by Delta and moves what lies right of its old right edge on its
// row (beside it in its parent) right by as much.
void WidenInRow(QWidget* w, int delta) {
  // Copied before the part is resized, because the neighbours are judged by the old right edge.
  // For a part at x 16 and 100 wide that edge is 115: widened by 20, it pushes a neighbour at 120
  // to 140 and leaves one at 50 in place.
  const QRect old = w->geometry();
  Place(w, QRect(old.x(), old.y(), old.width() + delta, old.height()));
  QWidget* parent = w->parentWidget();
  if (parent == nullptr) return;
  for (QObject* o : parent->children()) {
    auto* s = qobject_cast<QWidget*>(o);
    if (s == nullptr || s == w || s->isWindow()) continue;
    const QRect g = s->geometry();
    if (g.x() < old.right() - 1) continue;
    // Parts wholly above or below the row stay; a part that shares even one pixel line with it
    // moves.
    if (g.bottom() < old.top() || g.top() > old.bottom()) continue;
    Place(s, g.translated(delta, 0));
  }
}

// Fits the captions inside W; answers the width W needs for its parts
// once a caption inside it had to widen (else its own width). The pages
// of a tab control are sized by it (only once it shows): their width is
// the tab control's, less its frame.
int FitInside(QWidget* w) {
  if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
    int need = tabs->width();
    for (int i = 0; i < tabs->count(); ++i) {
      QWidget* page = tabs->widget(i);
      const int own = page->width();
      const int fit = FitInside(page);
      // A page counts only when its content had to widen, and 4 is added for the frame: a page 300
      // wide that needs 340 asks for a tab control of at least 344.
      if (fit != own) need = std::max(need, fit + 4);
    }
    return need;
  }
  std::vector<QWidget*> parts;
  for (QObject* o : w->children()) {
    auto* part = qobject_cast<QWidget*>(o);
    if (part != nullptr && !part->isWindow()) parts.push_back(part);
  }
  std::sort(parts.begin(), parts.end(),
            [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  bool widened = false;
  for (QWidget* part : parts) {
    int need = 0;
    if (qobject_cast<QTabWidget*>(part) != nullptr || IsContainer(part)) {
      // A nested container is fitted from the inside first. The width it then needs is handled
      // like that of a caption, so the parts beside it move as well.
      need = FitInside(part);
    } else {
      need = CaptionNeeds(part);
    }
    if (need > part->width()) {
      WidenInRow(part, need - part->width());
      widened = true;
    }
  }
  // Without a widened part the present width is returned, so a form whose texts fit keeps its
  // layout even where parts reach past the edge.
  if (!widened) return w->width();
  int right = 0;
  for (QWidget* part : parts) right = std::max(right, part->geometry().right() + 1);
  // A little room is left beyond the rightmost part: if that part ends at 320, a group box asks
  // for 326 and another container for 322. The result is never below the present width, so nothing
  // shrinks.
  return std::max(w->width(), right + (qobject_cast<QGroupBox*>(w) != nullptr ? 6 : 2));
}

}  // namespace

void ZqFitCaptions(TWinControl& Form) {
  QWidget* w = Form.Widget();
  // Applies the style and its font to the form's widget before any text is measured.
  w->ensurePolished();
  const int need = FitInside(w);
  // The form grows to the right only; its left edge, top and height stay.
  if (need > Form.Width()) Form.SetBounds(Form.Left(), Form.Top(), need, Form.Height());
}
