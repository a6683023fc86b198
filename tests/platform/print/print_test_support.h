// Shared by the printing tests: a scratch folder, file printers in it, and
// the PDF tools run on what they print.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/print/file_printer.h"

// A fresh folder, removed with everything in it afterwards.
class TScratchFolder {
public:
  TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zq-print-test-XXXXXX").string();
    FPath = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  const std::string& Path() const { return FPath; }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(FPath, ec)) {
      out.push_back(e.path().filename().string());
    }
    return out;
  }

private:
  std::string FPath;
};

// Output of a command (stdout), and its exit code.
struct TRun {
  std::string Output;
  int Code = -1;
};

inline TRun RunTool(const std::string& command) {
  TRun run;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.Output.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The page sizes of a PDF in points, as pdfinfo reports them.
inline std::vector<std::pair<double, double>> PdfPageSizes(const std::string& path) {
  std::vector<std::pair<double, double>> sizes;
  const TRun info = RunTool("pdfinfo -f 1 -l 1000 " + Quoted(path));
  std::istringstream lines(info.Output);
  std::string line;
  while (std::getline(lines, line)) {
    int number = 0;
    double w = 0, h = 0;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &number, &w, &h) == 3) {
      sizes.emplace_back(w, h);
    }
  }
  return sizes;
}

// Two file printers: "Office" (600 dpi, A4 default, margins 5 mm, two
// bins, duplex) and "Draft" (300 x 150 dpi, Letter and a custom size,
// PostScript).
inline std::shared_ptr<TFilePrinterService> InstallTestPrinters(const std::string& folder) {
  TFilePrinterSettings office;
  office.Device = u"Office";
  office.Driver = u"Test Writer";
  office.Papers = {{"iso_a4_210x297mm"}, {"iso_a5_148x210mm"}, {"na_letter_8.5x11in"},
                   {"om_card_100x150mm", 10000, 15000}};
  office.DefaultMedia = "iso_a4_210x297mm";
  office.MarginLeft = office.MarginTop = office.MarginRight = office.MarginBottom = 500;
  office.Sources = {"auto", "manual", "tray-3"};
  office.Duplex = true;
  office.OutputFolder = folder;
  office.IsDefault = true;
  TFilePrinterSettings draft;
  draft.Device = u"Draft";
  draft.Port = u"file:draft";
  draft.DpiX = 300;
  draft.DpiY = 150;
  draft.Papers = {{"na_letter_8.5x11in"}, {"custom_90x90mm", 9000, 9000}};
  draft.TakesPdf = false;
  draft.OutputFolder = folder;
  return InstallFilePrinters({office, draft});
}
