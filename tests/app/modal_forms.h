// Answering the program's modal forms from a test: the click that opens a
// form is queued, so the form is looked for until it shows, and a form the
// test's step leaves open fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "controls/ZqUtil.h"
#include "platform/qt/controls.h"

// The visible top-level form of class F, or nil.
template <class F>
F* OpenForm() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (auto* f = dynamic_cast<F*>(TWinControl::FromWidget(w))) return f;
  }
  return nullptr;
}

// Runs step once a modal form of class F is up.
template <class F>
void WhenOpen(std::function<void(F&)> step, int tries = 150) {
  QTimer::singleShot(20, [step, tries] {
    F* f = OpenForm<F>();
    if (f == nullptr) {
      if (tries > 0) {
        WhenOpen<F>(step, tries - 1);
      } else {
        ADD_FAILURE() << "the form did not open";
      }
      return;
    }
    step(*f);
    QTimer::singleShot(3000, f->Widget(), [f] {
      if (f->Modal()) {
        ADD_FAILURE() << "the form stayed open";
        f->SetModalResult(mrCancel);
      }
    });
  });
}

// A mouse message at a client point of c, sent at once.
inline void Mouse(TWinControl& c, UINT message, int x, int y) {
  c.Perform(message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
            static_cast<LPARAM>((y << 16) | (x & 0xFFFF)));
}
