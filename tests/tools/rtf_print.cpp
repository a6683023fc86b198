// A command-line helper for checks by hand (scripts/peer-check.sh --print):
// loads an RTF file into a shown editor and prints it with the editor's
// Print on a printer of the print server.
//   rtf_print PRINTER IN.rtf [RANGE]
// Prints one line per laid-out page, "page N: W x H pt", then "printed"
// or "failed".
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/print/printer.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unit_startup.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"

namespace {

void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

int Run(const std::string& device, const std::string& path, const std::string& range) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw Exception("cannot open " + path);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const std::string rtf = bytes.str();
  TStrings& printers = Printer().Printers();
  const int index = printers.IndexOf(Utf8Decode(device));
  if (index < 0) throw Exception("the print server has no printer " + device);
  Printer().SetPrinterIndex(index);
  TZqCustomRtfEdit editor(nullptr);
  editor.SetBounds(0, 0, 800, 600);
  editor.HandleNeeded();
  editor.Show();
  editor.Widget()->show();
  Pump();
  TMemoryStream stream;
  stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  stream.SetPosition(0);
  if (!editor.LoadFromStream(stream, u"RTF", true) || !editor.CheckHasBody()) {
    throw Exception("the file did not load");
  }
  editor.SetWordWrap(false);
  editor.ReformatAll(false, false);
  Pump();
  for (int32_t i = 0; i < editor.Memo()->PaintPageCount(); ++i) {
    int32_t w = 0, h = 0;
    editor.Memo()->GetPaintPageWH(i, w, h);
    std::printf("page %d: %.1f x %.1f pt\n", i + 1, w / 20.0, h / 20.0);
  }
  const bool printed = range.empty() ? editor.Print() : editor.Print(Utf8Decode(range));
  std::printf("%s\n", printed ? "printed" : "failed");
  return printed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: rtf_print PRINTER IN.rtf [RANGE]\n");
    return 2;
  }
  QApplication app(argc, argv);
  RegisterLinkedUnits();
  StartUnits();
  int code = 1;
  try {
    code = Run(argv[1], argv[2], argc > 3 ? argv[3] : "");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rtf_print: %s\n", e.what());
  }
  FinishUnits();
  return code;
}
