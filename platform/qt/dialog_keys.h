// The keyboard of a dialog window whose parts are toolkit widgets, as
// users know it from every dialog: Return presses the default button (or
// the button that has the focus), Escape presses the cancel button, and
// Alt with the underlined letter of a caption acts on that part at once.
// A part that takes Return or Escape itself (a text of several lines, an
// open list, a control that asks for all keys) keeps them.
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QAbstractButton;
class QEvent;
class QKeyEvent;
class QWidget;

// Marks the button that Escape presses in its window.
void SetCancelButton(QAbstractButton* button);
bool IsCancelButton(const QAbstractButton* button);

// Serves the keys of one top-level window for as long as both live.
class TDialogKeys : public QObject {
public:
  explicit TDialogKeys(QWidget* window);

  // What the keys act on, also for callers that hold no key: the default
  // or focused button pressed (false: there is none to press), the cancel
  // button pressed, the part whose caption underlines `key` (a letter or
  // digit key code) acted on.
  bool PressDefault();
  bool PressCancel();
  bool Mnemonic(int key);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool InWindow(QObject* object) const;
  // The reachable parts whose captions underline that key.
  std::vector<QWidget*> PartsUnderlining(int key) const;
  QPointer<QWidget> FWindow;
};
