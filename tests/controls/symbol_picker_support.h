// Answering the symbol dialog when another dialog opens it as a picker.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "controls/ZqSymbolDlg.h"

namespace controls_test {

// Answers the symbol picker once it is up: answer sees the form, may
// choose, and tells whether to press OK (else Cancel).
inline void AnswerSymbolPicker(const std::function<bool(TZqSymbolDialogEx&)>& answer) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      auto* form = dynamic_cast<TZqSymbolDialogEx*>(TWinControl::FromWidget(w));
      if (form == nullptr) continue;
      timer->stop();
      timer->deleteLater();
      (answer(*form) ? form->OKButton : form->btnCancel)->click();
      return;
    }
  });
  timer->start();
}

}  // namespace controls_test
