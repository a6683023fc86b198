/*
 * Sends each beep to the listener when one is set, else to the toolkit, provided an application
 * object exists.
 */
#include "platform/qt/beep.h"

#include <QApplication>

#include <utility>

namespace {
TBeepListener& Listener() {
  static TBeepListener listener;
  return listener;
}
}  // namespace

bool MessageBeep(UINT type) {
  if (Listener()) {
    Listener()(type);
    return true;
  }
  if (qApp != nullptr) QApplication::beep();
  return true;
}

void SetBeepListener(TBeepListener listener) { Listener() = std::move(listener); }
