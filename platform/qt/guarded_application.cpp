/*
 * Delivers events inside a catch-all, so an escaping exception goes to HandleException and the
 * event is reported as unhandled.
 */
#include "platform/qt/guarded_application.h"

#include "platform/qt/message_queue.h"

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    Application().HandleException(nullptr);
    return false;
  }
}
