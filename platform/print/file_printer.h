// Printers that write each job as a file into a folder: for tests and for
// machines without a print server. Installing one replaces the server's
// printers.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/printer_service.h"

// A paper by media name; width and length (hundredths of a millimetre)
// default to the size the name carries.
struct TFilePaper {
  std::string Media;
  int32_t Width = 0;
  int32_t Length = 0;
};

struct TFilePrinterSettings {
  UnicodeString Device;
  UnicodeString Driver = u"File printer";
  UnicodeString Port;  // defaults to the output folder
  int DpiX = 600;
  int DpiY = 600;
  std::vector<TFilePaper> Papers{{"iso_a4_210x297mm"}, {"na_letter_8.5x11in"}};
  std::string DefaultMedia;  // the first paper when empty
  // Unprintable margins of every paper, hundredths of a millimetre.
  int32_t MarginLeft = 0;
  int32_t MarginTop = 0;
  int32_t MarginRight = 0;
  int32_t MarginBottom = 0;
  std::vector<std::string> Sources;  // media-source names of the bins
  bool Duplex = false;
  bool TakesPdf = true;
  std::string OutputFolder;
  bool IsDefault = false;
};

// A job the file printer wrote.
struct TFileJob {
  UnicodeString Device;
  UnicodeString Title;
  std::string Path;
  std::string Format;
  int Pages = 0;
  TJobOptions Options;
};

class TFilePrinterService : public TPrinterService {
public:
  explicit TFilePrinterService(std::vector<TFilePrinterSettings> printers);

  std::vector<TPrinterEntry> Printers() override;
  bool Capabilities(const UnicodeString& device, TPrinterCapabilities& out) override;
  // Moves the document into the printer's output folder as
  // "<title>.pdf" (or ".ps"; "Document" without a title, "<title> (2)" and
  // on when the name is taken).
  bool Submit(const UnicodeString& device, const TJobRequest& job,
              const std::string& documentPath, std::string& error) override;
  bool IsFilePrinter() const override { return true; }

  std::vector<TFileJob> Jobs() const;

private:
  const TFilePrinterSettings* Find(const UnicodeString& device) const;

  std::vector<TFilePrinterSettings> FPrinters;
  mutable std::mutex FLock;
  std::vector<TFileJob> FJobs;
};

// Installs file printers in place of the server's (before or after the
// printing unit starts).
std::shared_ptr<TFilePrinterService> InstallFilePrinters(
    std::vector<TFilePrinterSettings> printers);
