// What the window benchmarks share: one application object on the
// offscreen platform and a pump for the toolkit's and the layer's queues.
#pragma once

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "platform/qt/message_queue.h"

// One application object for the program, on the offscreen platform unless
// another is asked for. It is kept to the end of the process and never
// destroyed: at exit it would go after the window layer's own objects,
// which it still reaches. Its name lives in a buffer of its own for the
// same reason.
inline void EnsureBenchApplication(const char* programName) {
  static QApplication* application = nullptr;
  if (application != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static char name[64];
  std::snprintf(name, sizeof name, "%s", programName);
  static int argc = 1;
  static char* argv[] = {name, nullptr};
  application = new QApplication(argc, argv);
}

// Lets the toolkit and the layer's queue deliver what is waiting.
inline void PumpBenchMessages() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}
