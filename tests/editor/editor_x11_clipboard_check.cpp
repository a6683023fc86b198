// The editor's clipboard on a real X server, read and written by another
// program (xclip). Run inside an X server of its own (xvfb-run) with the
// xcb platform. After a copy, while this program's event loop answers the
// requests: the targets list holds text/rtf, application/rtf and
// text/plain, and text/rtf reads back as our RTF writer's output; with the
// HTML option text/html too. Text and HTML set by xclip then paste into the
// editor. A word selected with the keyboard is the primary selection, and
// the middle button pastes the primary selection, ours or xclip's. A
// missing xclip is a failure.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/qt/message_queue.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unit_startup.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"

namespace {

int gFailed = 0;
int gPassed = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  std::fflush(stdout);
  (ok ? gPassed : gFailed)++;
}

// How long the check waits at most for another program or for the X
// server, in milliseconds: far more than a busy machine needs.
constexpr int kPatience = 120000;

void Settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    Application().ProcessMessages();
  }
}

// Runs xclip with the arguments, feeding input, while the event loop keeps
// answering the X server; its standard output, or "\x01" when it failed.
std::string Xclip(const QStringList& args, const std::string& input = {}) {
  QProcess process;
  process.start("xclip", args);
  if (!process.waitForStarted(kPatience)) return "\x01";
  if (!input.empty()) process.write(input.data(), static_cast<qint64>(input.size()));
  process.closeWriteChannel();
  QElapsedTimer timer;
  timer.start();
  while (process.state() != QProcess::NotRunning && timer.elapsed() < kPatience) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    Application().ProcessMessages();
    process.waitForFinished(10);
  }
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(2000);
    return "\x01";
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    std::fprintf(stderr, "xclip %s: %s\n", args.join(' ').toStdString().c_str(),
                 process.readAllStandardError().toStdString().c_str());
    return "\x01";
  }
  return process.readAllStandardOutput().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  RegisterLinkedUnits();
  StartUnits();
  {
    TZqCustomRtfEdit editor(nullptr);
    editor.SetBounds(0, 0, 500, 300);
    editor.HandleNeeded();
    editor.Show();
    editor.Widget()->show();
    Settle(200);
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 plain {\\b bold} words\\par}";
    TMemoryStream stream;
    stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    stream.SetPosition(0);
    Check(editor.LoadFromStream(stream, u"RTF", true), "the text loads");
    Check(editor.CheckHasBody(), "the text has a body");
    editor.SetSelPosLen(0, 10, false);
    Check(editor.IsSelected(), "the words are selected");
    const std::string written = Utf8Encode(editor.SaveToString(u"RTF", true));
    editor.CopyToClipboard(false);
    Settle(200);
    Check(QApplication::clipboard()->ownsClipboard(), "this program owns the clipboard");
    Check(QApplication::clipboard()->mimeData()->formats().size() >= 3,
          "the copy offers its types: " +
              QApplication::clipboard()->mimeData()->formats().join(',').toStdString());

    const std::string targets = Xclip({"-selection", "clipboard", "-o", "-t", "TARGETS"});
    Check(targets != "\x01", "xclip lists the targets");
    for (const char* type : {"text/rtf", "application/rtf", "text/plain"}) {
      Check(targets.find(std::string(type) + "\n") != std::string::npos ||
                targets.find(std::string(type) + "\r") != std::string::npos,
            std::string("the targets hold ") + type);
    }
    const std::string read = Xclip({"-selection", "clipboard", "-o", "-t", "text/rtf"});
    Check(!written.empty() && read == written, "text/rtf reads back as the RTF writer's output");
    const std::string other = Xclip({"-selection", "clipboard", "-o", "-t", "application/rtf"});
    Check(other == written, "application/rtf holds the same RTF");
    const std::string plain = Xclip({"-selection", "clipboard", "-o", "-t", "UTF8_STRING"});
    Check(plain == "plain bold", "the plain text is the selection: " + plain);

    // Text another program owns pastes.
    Check(Xclip({"-selection", "clipboard", "-i"}, "from xclip") != "\x01", "xclip takes the text");
    QElapsedTimer timer;
    timer.start();
    while (QApplication::clipboard()->text() != "from xclip" && timer.elapsed() < kPatience) Settle(50);
    editor.SetSelPosLen(0, 0, false);
    editor.PasteFromClipboard(zqPasteStandard);
    const std::string text = Utf8Encode(editor.GetTextFast());
    Check(text.rfind("from xclip plain bold words", 0) == 0, "the pasted text leads: " + text);
    // HTML beside RTF and text, written by our HTML writer.
    editor.SetClipboardOptions({zqcoAlsoCopyHTML});
    editor.SetSelPosLen(0, 10, false);
    editor.CopyToClipboard(false);
    Settle(200);
    const std::string html = Xclip({"-selection", "clipboard", "-o", "-t", "text/html"});
    Check(html != "\x01" && html.find("<") != std::string::npos &&
              html.find("from xclip") != std::string::npos,
          "text/html holds the copied words: " + html.substr(0, 200));
    // HTML alone, as a web browser leaves it, pastes through the HTML
    // reader: the bold word stays bold.
    Check(Xclip({"-selection", "clipboard", "-i", "-t", "text/html"},
                "<meta charset='utf-8'><p>web <b>page</b> caf\xC3\xA9</p>") != "\x01",
          "xclip takes the HTML");
    timer.restart();
    while (QApplication::clipboard()->ownsClipboard() && timer.elapsed() < kPatience) Settle(50);
    editor.ClearEx(false, false, false);
    editor.CheckHasBody();
    editor.PasteFromClipboard(zqPasteStandard);
    const std::string pasted = Utf8Encode(editor.SaveToString(u"RTF", false));
    Check(Utf8Encode(editor.GetTextFast()).rfind("web page caf\xC3\xA9", 0) == 0,
          "the HTML pastes as text: " + Utf8Encode(editor.GetTextFast()));
    Check(pasted.find("\\b page") != std::string::npos, "the bold word stays bold");

    // Selecting with the keyboard fills the primary selection.
    Check(QApplication::clipboard()->supportsSelection(), "the X server has a primary selection");
    editor.SetFocus();
    editor.SetSelPosLen(0, 0, false);
    Settle(100);
    QTest::keyClick(editor.Widget(), Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    Settle(200);
    const std::string primary = Xclip({"-selection", "primary", "-o"});
    Check(primary.rfind("web", 0) == 0 && primary.size() <= 4,
          "the primary selection is the selected word: " + primary);
    const std::string primaryHtml = Xclip({"-selection", "primary", "-o", "-t", "text/html"});
    Check(primaryHtml.find("web") != std::string::npos, "and it is offered as HTML too");

    // The middle button pastes the primary selection at the pointer, and
    // leaves the selection in the text: our own, then another program's.
    editor.ClearEx(false, false, false);
    editor.CheckHasBody();
    editor.InputStringW(u"alpha");
    Settle(100);
    QTest::keyClick(editor.Widget(), Qt::Key_Home);
    QTest::keyClick(editor.Widget(), Qt::Key_End, Qt::ShiftModifier);
    Settle(200);
    const QPoint below = editor.Widget()->rect().center();
    QTest::mouseClick(editor.Widget(), Qt::MiddleButton, {}, below);
    Settle(200);
    Check(Utf8Encode(editor.GetTextFast()).rfind("alphaalpha", 0) == 0,
          "the middle button pastes our own selection: " + Utf8Encode(editor.GetTextFast()));
    Check(Xclip({"-selection", "primary", "-i"}, "beta") != "\x01", "xclip takes the selection");
    timer.restart();
    while (QApplication::clipboard()->text(QClipboard::Selection) != "beta" &&
           timer.elapsed() < kPatience) {
      Settle(50);
    }
    QTest::mouseClick(editor.Widget(), Qt::MiddleButton, {}, below);
    Settle(200);
    Check(Utf8Encode(editor.GetTextFast()).rfind("alphaalphabeta", 0) == 0,
          "the middle button pastes another program's selection: " +
              Utf8Encode(editor.GetTextFast()));

    // The clipboard goes back to this program, which lets xclip end.
    editor.SetSelPosLen(0, 4, false);
    editor.CopyToClipboard(false);
    QApplication::clipboard()->clear(QClipboard::Selection);
    Settle(200);
  }
  FinishUnits();
  std::printf("%d passed, %d failed\n", gPassed, gFailed);
  return gFailed == 0 ? 0 : 1;
}
