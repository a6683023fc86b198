/*
 * Holds the state of shared commands and mirrors it into toolkit actions. The setters store a
 * value and call Sync, which copies the whole state but does nothing until ToolkitAction has made
 * the mirror. A trigger of the mirror comes back through RunUserCommand to Execute and so to
 * OnExecute. An action and its list point at each other without owning each other, so
 * SetActionList, RemoveAction and both destructors keep the two sides in step.
 */
#include "platform/qt/actions.h"

#include "platform/qt/message_queue.h"

#include <QAction>
#include <QKeySequence>

#include <algorithm>

#include "platform/qt/qt_internal.h"

namespace {

QString ToQString(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// The toolkit's key sequence of a shortcut: letters and digits keep their
// code, function keys (VK_F1 = 0x70 ...) map to the toolkit's F keys.
QKeySequence ToKeySequence(TShortCut shortCut) {
  if (shortCut == scNone) return {};
  // For example 0x4053 is scCtrl with 0x53, the letter S, and gives Ctrl+S.
  const int vk = shortCut & 0xFF;
  int key = 0;
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
    key = vk;
  } else if (vk >= 0x70 && vk <= 0x87) {
    // The toolkit numbers its F keys in a row, so 0x74 gives Key_F1 + 4, which is F5; the range
    // ends at 0x87, F24.
    key = Qt::Key_F1 + (vk - 0x70);
  } else {
    switch (vk) {
      case 0x08:
        key = Qt::Key_Backspace;
        break;
      case 0x09:
        key = Qt::Key_Tab;
        break;
      case 0x0D:
        key = Qt::Key_Return;
        break;
      case 0x1B:
        key = Qt::Key_Escape;
        break;
      case 0x20:
        key = Qt::Key_Space;
        break;
      case 0x21:
        key = Qt::Key_PageUp;
        break;
      case 0x22:
        key = Qt::Key_PageDown;
        break;
      case 0x23:
        key = Qt::Key_End;
        break;
      case 0x24:
        key = Qt::Key_Home;
        break;
      case 0x25:
        key = Qt::Key_Left;
        break;
      case 0x26:
        key = Qt::Key_Up;
        break;
      case 0x27:
        key = Qt::Key_Right;
        break;
      case 0x28:
        key = Qt::Key_Down;
        break;
      case 0x2D:
        key = Qt::Key_Insert;
        break;
      case 0x2E:
        key = Qt::Key_Delete;
        break;
      default:
        // A key with no counterpart gives an empty sequence, and the toolkit action has no
        // shortcut.
        return {};
    }
  }
  Qt::KeyboardModifiers modifiers;
  if (shortCut & scShift) modifiers |= Qt::ShiftModifier;
  if (shortCut & scCtrl) modifiers |= Qt::ControlModifier;
  if (shortCut & scAlt) modifiers |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

}  // namespace

// ---- TCustomAction ----

TCustomAction::TCustomAction(TComponent* AOwner) : TComponent(AOwner) {}

TCustomAction::~TCustomAction() {
  // A list that was destroyed first has set FActionList to null, so a dead list is not touched
  // here.
  if (FActionList != nullptr) FActionList->RemoveAction(this);
}

void TCustomAction::SetCaption(const UnicodeString& value) {
  FCaption = value;
  Sync();
}

void TCustomAction::SetHint(const UnicodeString& value) {
  FHint = value;
  Sync();
}

void TCustomAction::SetEnabled(bool value) {
  FEnabled = value;
  Sync();
}

void TCustomAction::SetChecked(bool value) {
  FChecked = value;
  Sync();
}

void TCustomAction::SetVisible(bool value) {
  FVisible = value;
  Sync();
}

void TCustomAction::SetShortCut(TShortCut value) {
  FShortCut = value;
  Sync();
}

void TCustomAction::SetActionList(TCustomActionList* list) {
  // Setting the same list again keeps the action's position instead of moving it to the end.
  if (list == FActionList) return;
  // RemoveAction also sets FActionList to null, so a null list needs no further step.
  if (FActionList != nullptr) FActionList->RemoveAction(this);
  if (list != nullptr) {
    list->FActions.push_back(this);
    FActionList = list;
  }
}

int32_t TCustomAction::Index() const {
  return FActionList != nullptr ? FActionList->IndexOfAction(this) : -1;
}

bool TCustomAction::Execute() {
  // FEnabled is not looked at here: a direct call runs a disabled action too, while the toolkit
  // trigger tests it first.
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TCustomAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

QAction* TCustomAction::ToolkitAction() {
  if (!FToolkitAction) {
    FToolkitAction = std::make_unique<QAction>();
    QObject::connect(FToolkitAction.get(), &QAction::triggered, [this](bool) {
      RunGuarded(
          [this] {
            if (FEnabled) RunUserCommand(nullptr, [this] { Execute(); });
          },
          this);
    });
    // Setters called before now had no mirror to change, so the new one catches up with the whole
    // state.
    Sync();
  }
  return FToolkitAction.get();
}

void TCustomAction::Sync() {
  if (!FToolkitAction) return;
  QAction* action = FToolkitAction.get();
  action->setText(ToQString(FCaption));
  action->setToolTip(ToQString(FHint));
  action->setStatusTip(ToQString(FHint));
  action->setEnabled(FEnabled);
  // Comes before setChecked, since a check mark belongs to checkable actions. An action that has
  // been checked once stays checkable, so clearing the mark does not turn it into a plain command.
  action->setCheckable(FChecked || action->isCheckable());
  action->setChecked(FChecked);
  action->setVisible(FVisible);
  action->setShortcut(ToKeySequence(FShortCut));
}

// ---- TCustomActionList ----

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomActionList::~TCustomActionList() {
  // The back pointers are cleared directly: RemoveAction would erase from the vector while it is
  // being walked.
  for (TCustomAction* action : FActions) action->FActionList = nullptr;
  FActions.clear();
}

void TCustomActionList::RemoveAction(TCustomAction* action) {
  auto it = std::find(FActions.begin(), FActions.end(), action);
  // An action of another list is left alone, with its own list pointer intact.
  if (it == FActions.end()) return;
  FActions.erase(it);
  action->FActionList = nullptr;
}

int32_t TCustomActionList::IndexOfAction(const TCustomAction* action) const {
  auto it = std::find(FActions.begin(), FActions.end(), action);
  return it == FActions.end() ? -1 : static_cast<int32_t>(it - FActions.begin());
}

void TCustomActionList::UpdateActions() {
  // An update may take actions out of the list: walk a copy.
  const std::vector<TCustomAction*> actions = FActions;
  for (TCustomAction* action : actions) {
    // The search compares pointers only, so an action that an earlier update removed or destroyed
    // is skipped before it is touched.
    if (IndexOfAction(action) >= 0 && action->Visible()) action->Update();
  }
}
