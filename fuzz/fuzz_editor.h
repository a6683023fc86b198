// The toolkit's application object for the harnesses that drive an editor
// off screen: made once, on the offscreen platform unless one is named.
#pragma once

#include <QApplication>

inline QApplication& ZqFuzzEditorApplication() {
  static int argc = 1;
  static char name[] = "fuzz_editor";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) app = new QApplication(argc, argv);
  return *app;
}

