#include "platform/qt/dialog_keys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

constexpr char kCancelProperty[] = "zqCancelButton";

// The caption whose underlined letter a part answers to; empty for parts
// without one.
QString CaptionOf(const QWidget* part) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(part)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(part)) return group->title();
  if (const auto* label = qobject_cast<const QLabel*>(part)) return label->text();
  return {};
}

// The key a caption underlines ("&" before it; "&&" is an ampersand), 0
// for none.
int MnemonicKey(const QString& caption) {
  if (!caption.contains(u'&')) return 0;
  const QKeySequence sequence = QKeySequence::mnemonic(caption);
  return sequence.isEmpty() ? 0 : static_cast<int>(sequence[0].key());
}

// Shown and enabled on that window: a part the user can reach.
bool Reachable(const QWidget* part, const QWidget* window) {
  return part != nullptr && part->window() == window && part->isVisible() && part->isEnabled();
}

bool TakesFocusByKey(const QWidget* part, const QWidget* window) {
  return Reachable(part, window) && (part->focusPolicy() & Qt::TabFocus) != 0;
}

// Where the focus goes for a label or a group box: the label's buddy, the
// group's checked choice or first part that takes the focus, else the next
// part after it that takes the focus.
QWidget* FocusTargetOf(QWidget* part, QWidget* window) {
  if (auto* label = qobject_cast<QLabel*>(part); label != nullptr && label->buddy() != nullptr)
    return TakesFocusByKey(label->buddy(), window) ? label->buddy() : nullptr;
  if (qobject_cast<QGroupBox*>(part) != nullptr) {
    QWidget* first = nullptr;
    for (QAbstractButton* choice : part->findChildren<QAbstractButton*>()) {
      if (!TakesFocusByKey(choice, window)) continue;
      if (choice->isCheckable() && choice->isChecked()) return choice;
      if (first == nullptr) first = choice;
    }
    if (first != nullptr) return first;
  }
  for (QWidget* next = part->nextInFocusChain(); next != nullptr && next != part;
       next = next->nextInFocusChain()) {
    if (qobject_cast<QGroupBox*>(part) != nullptr && !part->isAncestorOf(next)) break;
    if (TakesFocusByKey(next, window)) return next;
  }
  return nullptr;
}

// The part answers its letter: a push button is pressed, a check box or
// a choice is focused and clicked, a label or a group passes the focus on.
void Act(QWidget* part, QWidget* window) {
  if (auto* button = qobject_cast<QAbstractButton*>(part)) {
    const bool pressOnly = qobject_cast<QPushButton*>(part) != nullptr ||
                           qobject_cast<QToolButton*>(part) != nullptr;
    if (!pressOnly && TakesFocusByKey(button, window)) button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return;
  }
  if (QWidget* target = FocusTargetOf(part, window)) target->setFocus(Qt::ShortcutFocusReason);
}

bool IsMnemonicKey(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  return mods == Qt::AltModifier && !key->isAutoRepeat() && key->key() < Qt::Key_Escape &&
         key->key() > Qt::Key_Space;
}

bool IsPlainKey(const QKeyEvent* key) {
  return (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) == 0;
}

}  // namespace

void SetCancelButton(QAbstractButton* button) { button->setProperty(kCancelProperty, true); }

bool IsCancelButton(const QAbstractButton* button) {
  return button->property(kCancelProperty).toBool();
}

TDialogKeys::TDialogKeys(QWidget* window) : QObject(window), FWindow(window) {
  // Every part of the window sees the key before the window does, and a
  // letter with Alt must reach the window's parts before a text field
  // types it: the whole application's keys pass here first.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool TDialogKeys::InWindow(QObject* object) const {
  if (FWindow == nullptr || !object->isWidgetType()) return false;
  return static_cast<QWidget*>(object)->window() == FWindow;
}

bool TDialogKeys::PressDefault() {
  if (FWindow == nullptr) return false;
  // Return presses the focused button; elsewhere the default one.
  auto* target = qobject_cast<QPushButton*>(FWindow->focusWidget());
  if (!Reachable(target, FWindow)) {
    target = nullptr;
    for (QPushButton* button : FWindow->findChildren<QPushButton*>()) {
      if (button->isDefault() && Reachable(button, FWindow)) {
        target = button;
        break;
      }
    }
  }
  if (target == nullptr) return false;
  target->click();
  return true;
}

bool TDialogKeys::PressCancel() {
  if (FWindow == nullptr) return false;
  for (QAbstractButton* button : FWindow->findChildren<QAbstractButton*>()) {
    if (IsCancelButton(button) && Reachable(button, FWindow)) {
      button->click();
      return true;
    }
  }
  return false;
}

std::vector<QWidget*> TDialogKeys::PartsUnderlining(int key) const {
  std::vector<QWidget*> parts;
  if (FWindow == nullptr || key == 0) return parts;
  const int wanted = static_cast<int>(QChar::toUpper(static_cast<char32_t>(key)));
  for (QWidget* part : FWindow->findChildren<QWidget*>()) {
    if (Reachable(part, FWindow) && MnemonicKey(CaptionOf(part)) == wanted) parts.push_back(part);
  }
  return parts;
}

bool TDialogKeys::Mnemonic(int key) {
  const std::vector<QWidget*> parts = PartsUnderlining(key);
  if (parts.empty()) return false;
  if (parts.size() == 1) {
    Act(parts.front(), FWindow);
    return true;
  }
  // One letter for several parts: each press moves the focus on to the
  // next of them, and none acts.
  QWidget* focus = FWindow->focusWidget();
  auto at = std::find_if(parts.begin(), parts.end(), [&](QWidget* part) {
    return part == focus || (focus != nullptr && part->isAncestorOf(focus));
  });
  QWidget* next = at == parts.end() || at + 1 == parts.end() ? parts.front() : *(at + 1);
  QWidget* target = TakesFocusByKey(next, FWindow) ? next : FocusTargetOf(next, FWindow);
  if (target != nullptr) target->setFocus(Qt::ShortcutFocusReason);
  return true;
}

bool TDialogKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  if (!InWindow(watched)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (IsMnemonicKey(key)) {
    // Claimed before the toolkit's own shortcuts, which would press the
    // button only after a pause, or a text field, which would type it.
    if (type == QEvent::ShortcutOverride) {
      if (PartsUnderlining(key->key()).empty()) return false;
      event->accept();
      return true;
    }
    if (!Mnemonic(key->key())) return false;
    event->accept();
    return true;
  }
  // Return and Escape act only when no part on the way took them.
  if (type != QEvent::KeyPress || watched != FWindow || !IsPlainKey(key)) return false;
  bool pressed = false;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: pressed = PressDefault(); break;
    case Qt::Key_Escape: pressed = PressCancel(); break;
    default: return false;
  }
  if (pressed) event->accept();
  return pressed;
}
