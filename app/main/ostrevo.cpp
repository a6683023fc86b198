// ostrevo: the word processor's main window. A file named on the command
// line (a path or a file URL) opens as File > Load opens it; without one
// the start document shows.
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdio>

#include "app/MiniUnit1.h"
#include "platform/qt/guarded_application.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/shell.h"
#include "platform/rtl/unit_startup.h"
#include "source/editor/ZqCTRRich.h"

int main(int argc, char** argv) {
  // The application object comes before the units and is never destroyed:
  // at exit it would go after the window layer's own objects, which it
  // still reaches.
  static int qtArgc = argc;
  // An exception a command lets escape is shown; the program goes on.
  static QApplication* application = new TGuardedApplication(qtArgc, argv);

  // The one explicit start-up: every unit of the linked layers, in order.
  RegisterLinkedUnits();
  StartUnits();
  Application().SetTitle(u"Ostrevo");
  // Links and exported files open with the desktop's program for them.
  SetShellExecuteHook([](const TShellExecuteCall& call) -> intptr_t {
    const QString target =
        QString::fromUtf16(call.File.data(), static_cast<qsizetype>(call.File.size()));
    return QDesktopServices::openUrl(QUrl::fromUserInput(target)) ? 33 : SE_ERR_NOASSOC;
  });
  int result = 0;
  {
    TZqMiniEd window(nullptr);
    window.ShowWindow();
    window.ZqRichText1->SetFocus();
    // The toolkit has taken its own options out of the arguments.
    const QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty()) {
      if (arguments.size() > 1) {
        std::fprintf(stderr, "ostrevo: one window holds one document: only \"%s\" opens\n",
                     arguments.front().toLocal8Bit().constData());
      }
      QString name = arguments.front();
      if (name.startsWith(QStringLiteral("file:"))) name = QUrl(name).toLocalFile();
      name = QFileInfo(name).absoluteFilePath();
      window.LoadFile(name.toStdU16String());
      window.ZqRichText1->SetFocus();
    }
    result = application->exec();
  }
  SetShellExecuteHook({});
  FinishUnits();
  return result;
}
