// What the window benchmarks share: one application object on the
// offscreen platform, a pump for the toolkit's and the layer's queues, and
// a long document to show.
#pragma once

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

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

// 300 A4 pages of ordinary paragraphs, each page ending with a break.
inline std::string ThreeHundredPagesRTF() {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs22 ";
  const std::string line =
      "The quick brown fox jumps over the lazy dog while the editor paints its pages, "
      "one paragraph after the other with ordinary words of ordinary length. ";
  for (int p = 0; p < 300; ++p) {
    for (int l = 0; l < 8; ++l) rtf += line + line + "\\par ";
    if (p + 1 < 300) rtf += "\\page ";
  }
  return rtf + "}";
}
