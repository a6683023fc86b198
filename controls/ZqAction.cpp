/*
 * Turns a style into a command for an editor and sends it when the action is executed. Setting a
 * style looks up the command's group and number, the picture and the texts; Execute later passes
 * that pair to the linked editor and reports a failure in a message box. Actions constructed with
 * a style also enter a shared list, which a link in the re-localize chain walks to refresh their
 * texts. The edit-control variant additionally hands its editor to a list control, by message when
 * linked and again on each click. Start-up must run before re-localizing reaches the actions.
 */
#include "controls/ZqAction.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/qt/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "controls/ZqTBFonts.h"

namespace {

// Built on first use, so an action constructed during static initialization still finds a list. It
// holds plain pointers, which is why the destructor has to take an action out.
std::vector<TQuorvexCustomAction*>& StyledActionList() {
  static std::vector<TQuorvexCustomAction*> actions;
  return actions;
}

TZqRelocalizeProc SavedRelocalize = nullptr;
bool ChainLinked = false;

// The actions take their new texts first, then whatever was in the chain before this link runs.
void RelocalizeLink() {
  RelocalizeActions();
  if (SavedRelocalize != nullptr) SavedRelocalize();
}

}  // namespace

// =================================================== TQuorvexCustomAction

TQuorvexCustomAction::TQuorvexCustomAction(TComponent* AOwner) : TQuorvexBasicCustomAction(AOwner) {}

TQuorvexCustomAction::TQuorvexCustomAction(TComponent* AOwner, TQuorvexActionStyle aStyle)
    : TQuorvexBasicCustomAction(AOwner) {
  StyledActionList().push_back(this);
  FListed = true;
  // During construction the virtual UpdateCaption resolves to this class's version, so an override
  // in a derived class is not reached from here.
  SetActionStyle(aStyle);
  SetImageIndex(ZqDefaultImageIndex(aStyle));
}

TQuorvexCustomAction::~TQuorvexCustomAction() {
  // Only the styled constructor sets the flag; an action made plainly was never in the list.
  if (FListed) {
    auto& list = StyledActionList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TQuorvexCustomAction::SetActionStyle(TQuorvexActionStyle aStyle) {
  // Stored first because UpdateCaption reads it to find the texts.
  FStyle = aStyle;
  // The style's picture is its default image index (the style's ordinal
  // is no picture of the strip).
  if (!UseOwnImageIndex) SetImageIndex(ZqDefaultImageIndex(aStyle));
  const TZqActionRow& row = ZqActionRow(aStyle);
  FGroup = row.Group;
  FNr = row.Number;
  UpdateCaption();
}

void TQuorvexCustomAction::SetUseDefaultImageIndex(bool Value) {
  FUseDefaultImageIndex = Value;
  // Switching the option off leaves the present picture in place.
  if (Value) SetImageIndex(ZqDefaultImageIndex(FStyle));
}

void TQuorvexCustomAction::AttachControl(TZqCustomRichText* Editor) { SetControl(Editor); }

void TQuorvexCustomAction::UpdateCaption() {
  // The flag protects the hint as well as the caption.
  if (UseOwnCaption) return;
  UnicodeString caption, hint;
  GetActionTexts(FStyle, caption, hint);
  SetCaption(caption);
  SetHint(hint);
}

TZqCustomRichText* TQuorvexCustomAction::EditorOf(TObject* Target) {
  auto* editor = dynamic_cast<TZqCustomRichText*>(Target);
  // A null target ends up here too, since the cast of null gives null.
  if (editor == nullptr) throw EInvalidCast("Invalid class typecast");
  return editor;
}

UnicodeString TQuorvexCustomAction::GetCommandText() { return {}; }

bool TQuorvexCustomAction::HandlesTarget(TObject* Target) {
  auto* control = dynamic_cast<TWinControl*>(Target);
  if (control == nullptr || !control->Focused()) return false;
  if (FControl != nullptr) return static_cast<TObject*>(FControl) == Target;
  return dynamic_cast<TZqCustomRichText*>(Target) != nullptr;
}

// BeforeExecute runs even when no editor is linked; in that case the result is a quiet false,
// without a message box or AfterExecute.
bool TQuorvexCustomAction::Execute() {
  if (BeforeExecute) {
    bool ignore = false;
    BeforeExecute(this, ignore);
    if (ignore) return false;
  }
  if (FControl == nullptr) return false;
  // A checked action asks for deselection, so executing it again switches the state off.
  TZqSelNr typ = Checked() ? zqtIconDeSel : zqtIconSel;
  UnicodeString failure;
  bool failed = false;
  // The handlers only record the text; the message box opens after they are left, when the
  // exception is done with. Anything thrown that is neither type passes on to the caller.
  try {
    FControl->OnToolBarIconSelection(this, typ, GetCommandText(), FGroup, FNr, 0);
  } catch (const Exception& e) {
    failed = true;
    failure = e.Message();
  } catch (const std::exception& e) {
    failed = true;
    failure = Utf8Decode(e.what());
  }
  if (failed) {
    const UnicodeString text =
        Caption().empty() ? failure : Caption() + u":" + u"\n" + failure;
    ShowMessage(text);
    return false;
  }
  if (AfterExecute) AfterExecute(this);
  return true;
}

// ========================================== TQuorvexCustomEditContolAction

TQuorvexCustomEditContolAction::~TQuorvexCustomEditContolAction() {
  // The click handler holds a pointer to this action, so it must not outlive it.
  if (auto* list = dynamic_cast<TZqTBCustomCombo*>(FAttachedControl)) list->_OnClick = nullptr;
  Destroying();
}

void TQuorvexCustomEditContolAction::SetAttachedControl(TComponent* Value) {
  // The former list lets go before the new one is stored, or its clicks would still reach this
  // action. A null Value thus simply detaches.
  if (auto* old = dynamic_cast<TZqTBCustomCombo*>(FAttachedControl)) old->_OnClick = nullptr;
  FAttachedControl = Value;
  if (Value == nullptr) return;
  // Asks to be told when the control is freed; Notification then clears the pointer, which the
  // destructor and AttachControl rely on.
  Value->FreeNotification(this);
  if (auto* list = dynamic_cast<TZqTBCustomCombo*>(Value)) {
    // The editor is read at click time, so a list attached after the editor was linked gets it
    // with its first click.
    list->_OnClick = [this](TObject* Sender) { AttachComboEditor(Sender); };
  }
}

void TQuorvexCustomEditContolAction::SetAttachedControlStyle(TZqComboBoxStyle Value) {
  FAttachedControlStyle = Value;
  if (ZqIsFontStyle(Value)) EnumerateFonts();
}

void TQuorvexCustomEditContolAction::AttachControl(TZqCustomRichText* Editor) {
  TQuorvexCustomAction::AttachControl(Editor);
  if (auto* control = dynamic_cast<TWinControl*>(FAttachedControl)) {
    control->Perform(ZqMsgLinkEditor, 0, reinterpret_cast<LPARAM>(Editor));
  }
}

void TQuorvexCustomEditContolAction::AttachComboEditor(TObject* Sender) {
  if (auto* list = dynamic_cast<TZqTBCustomCombo*>(Sender)) list->FRtfEdit = FControl;
}

void TQuorvexCustomEditContolAction::Notification(TComponent* AComponent, TOperation Operation) {
  TQuorvexCustomAction::Notification(AComponent, Operation);
  // Other components' removals arrive here as well, hence the comparison.
  if (Operation == opRemove && AComponent != nullptr && AComponent == FAttachedControl) {
    FAttachedControl = nullptr;
  }
}

// ================================================================ the unit

const std::vector<TQuorvexCustomAction*>& ZqStyledActions() { return StyledActionList(); }

void RelocalizeActions() {
  for (TQuorvexCustomAction* action : StyledActionList()) action->UpdateCaption();
}

void ZqActionStartup() {
  // A second run would save RelocalizeLink as its own predecessor, and re-localizing would then
  // recurse without end.
  if (ChainLinked) return;
  SavedRelocalize = ZqRelocalizeChain;
  ZqRelocalizeChain = &RelocalizeLink;
  ChainLinked = true;
}

void ZqActionShutdown() {
  if (!ChainLinked) return;
  // Puts back the head saved at start-up, so a link added to the chain after this one has to be
  // removed first.
  ZqRelocalizeChain = SavedRelocalize;
  SavedRelocalize = nullptr;
  ChainLinked = false;
}
