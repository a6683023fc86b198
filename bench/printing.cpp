// Printing speed: a document of 100 pages of text, 50 lines each, through
// the printer object to a file printer (drawing, the PDF file, handing it
// to the printer).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/gdi/fonts.h"
#include "platform/print/file_printer.h"
#include "platform/print/printer.h"

namespace {

void BM_Print100TextPages(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "zq-print-bench-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so from here on folder names the directory
  // that was really made.
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  TFilePrinterSettings settings;
  settings.Device = u"Bench";
  settings.OutputFolder = folder;
  InstallFilePrinters({settings});
  SetPrinterObject(nullptr);
  const std::u16string line =
      u"The quick brown fox jumps over the lazy dog while the printer keeps pace, line ";
  LOGFONTW lf{};
  // 10 * 600 / 72 is 83.3; the minus sign asks for character height, without the internal leading.
  lf.lfHeight = -83;  // 10 points at 600 dpi
  lf.lfWeight = 400;
  const std::u16string face = u"Liberation Serif";
  // The copy brings no terminating zero; the name's 16 characters end at the zeros lf{} left
  // behind them.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  for (auto _ : state) {
    TPrinter& printer = Printer();
    printer.SetTitle(u"Bench");
    printer.BeginDoc();
    for (int page = 0; page < 100; ++page) {
      // BeginDoc has already opened the first page, so 100 pages take 99 calls.
      if (page > 0) printer.NewPage();
      HDC dc = printer.Handle();
      HGDIOBJ old = SelectObject(dc, font);
      for (int row = 0; row < 50; ++row) {
        const std::u16string text = line + std::u16string(1, char16_t(u'0' + row % 10));
        ExtTextOutW(dc, 600, 600 + row * 120, 0, nullptr, text.c_str(),
                    static_cast<UINT>(text.size()), nullptr);
      }
      // Puts the old font back on every page, so that the font is no longer selected when
      // DeleteObject frees it after the loop.
      SelectObject(dc, old);
    }
    printer.EndDoc();
    state.PauseTiming();
    // Emptied outside the timing, so output does not pile up over the runs. remove_all takes the
    // folder too, hence the new one.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    state.ResumeTiming();
  }
  DeleteObject(font);
  SetPrinterObject(nullptr);
  SetPrinterService(nullptr);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Print100TextPages)->Unit(benchmark::kMillisecond);

}  // namespace
