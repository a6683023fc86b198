// ostrevo: the word processor's main window. The program reads no command
// line; files open through File > Load or by dropping them on the window.
#include <QApplication>
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "app/MiniUnit1.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/shell.h"
#include "platform/rtl/unit_startup.h"
#include "source/editor/ZqCTRRich.h"

int main(int argc, char** argv) {
  // The application object comes before the units and is never destroyed:
  // at exit it would go after the window layer's own objects, which it
  // still reaches.
  static int qtArgc = argc;
  static QApplication* application = new QApplication(qtArgc, argv);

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
    result = application->exec();
  }
  SetShellExecuteHook({});
  FinishUnits();
  return result;
}
