// zqminied FILE: shows FILE in a window of its own, in page layout, to
// read, change and save with Ctrl+S. A file that cannot be opened is
// told in a message box (and on standard error), and the program ends
// with status 1; closing the window with unsaved changes asks first.
#include <QApplication>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#include "app/ZqMiniEdHost.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/unit_startup.h"
#include "source/editor/ZqCTRRich.h"

int main(int argc, char** argv) {
  // The application object comes before the units and is never destroyed:
  // at exit it would go after the window layer's own objects, which it
  // still reaches. It stays reachable from here to the end.
  static int qtArgc = argc;
  static QApplication* application = new QApplication(qtArgc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: zqminied FILE\n");
    return 2;
  }
  const QString file = arguments.at(1);
  const UnicodeString fileName(reinterpret_cast<const char16_t*>(file.utf16()),
                               static_cast<size_t>(file.size()));

  RegisterLinkedUnits();
  StartUnits();
  // The caption of the program's message boxes.
  Application().SetTitle(u"zqminied");
  int result = 0;
  {
    TZqMiniEdHost host(nullptr);
    // A window of 1000 by 800 pixels, smaller on a smaller screen.
    int width = 1000;
    int height = 800;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      width = std::min(width, area.width());
      height = std::min(height, area.height());
    }
    host.SetBounds(0, 0, width, height);
    if (!host.OpenOrTell(fileName)) {
      result = 1;
    } else {
      host.HandleNeeded();
      host.Show();
      host.Widget()->show();
      host.Editor().SetFocus();
      result = application->exec();
    }
  }
  FinishUnits();
  return result;
}
