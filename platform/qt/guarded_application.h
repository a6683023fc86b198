// The program's application object: every event the toolkit delivers goes
// through it, so an exception that a handler lets escape (a command run
// from a list, a slot, a timer) is shown in a box and ends only the event
// that raised it, never the program.
#pragma once

#include <QApplication>

class TGuardedApplication : public QApplication {
public:
  TGuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
