// Printing speed of the editor: a document of 100 pages of text, 50 lines
// each, laid out in a shown editor and printed with Print to a file
// printer (the page painter on the printer's canvas, the PDF file, handing
// it to the printer). The layout is done before the clock runs.
#include <benchmark/benchmark.h>

#include <QWidget>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "editor_window.h"
#include "platform/print/file_printer.h"
#include "platform/print/printer.h"
#include "source/editor/ZqCTRMemo.h"

namespace {

std::string HundredTextPagesRTF() {
  std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\paperw11906\\paperh16838"
      "\\margl1134\\margr1134\\margt1134\\margb1134\\f0\\fs20 ";
  const std::string line =
      "The quick brown fox jumps over the lazy dog while the printer keeps pace, line ";
  for (int page = 0; page < 100; ++page) {
    for (int row = 0; row < 50; ++row) {
      rtf += "\\pard " + line + std::to_string(row % 10) + (row + 1 < 50 ? "\\par " : "");
    }
    if (page + 1 < 100) rtf += "\\par\\page ";
  }
  return rtf + "}";
}

void BM_EditorPrint100TextPages(benchmark::State& state) {
  EnsureBenchApplication("editor_print");
  std::string folder =
      (std::filesystem::temp_directory_path() / "zq-editor-print-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  TFilePrinterSettings settings;
  settings.Device = u"Bench";
  settings.OutputFolder = folder;
  auto service = InstallFilePrinters({settings});
  SetPrinterObject(nullptr);
  ZqProbePrinters();
  {
    TZqCustomRtfEdit editor(nullptr);
    if (!ShowBenchEditor(editor, HundredTextPagesRTF())) {
      state.SkipWithError("the document did not load");
      return;
    }
    editor.ReformatAll(false, false);
    PumpBenchMessages();
    if (editor.Memo()->PaintPageCount() != 100) {
      state.SkipWithError("the document is not 100 pages long");
      return;
    }
    // Printing lays the text out again without wrapping at the window;
    // the first call pays for that once.
    editor.SetWordWrap(false);
    editor.ReformatAll(false, false);
    for (auto _ : state) {
      if (!editor.Print()) {
        state.SkipWithError("printing failed");
        break;
      }
      state.PauseTiming();
      if (service->Jobs().empty() || service->Jobs().back().Pages != 100) {
        state.SkipWithError("the job does not have 100 pages");
        break;
      }
      std::filesystem::remove_all(folder);
      std::filesystem::create_directory(folder);
      state.ResumeTiming();
    }
  }
  SetPrinterObject(nullptr);
  SetPrinterService(nullptr);
  ZqProbePrinters();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EditorPrint100TextPages)->Unit(benchmark::kMillisecond);

}  // namespace
