// The printers the program can reach: their list, what each can print on
// and where finished documents go. One service is installed at a time (the
// print server's, or a printer that writes files); the printer contexts,
// the printer object and the dialogs all ask it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/device_mode.h"
#include "platform/rtl/types.h"

struct TPrinterEntry {
  UnicodeString Device;  // the name the printer is chosen by
  UnicodeString Driver;  // make and model
  UnicodeString Port;    // where the printer is attached
  bool IsDefault = false;
};

// One paper a printer takes. Sizes and margins in hundredths of a
// millimetre, portrait.
struct TPaperInfo {
  int16_t Code = 0;    // paper code (DMPAPER_*, or above 256)
  std::string Key;     // the media name the server knows it by
  UnicodeString Name;  // as shown to the user
  int32_t Width = 0;
  int32_t Length = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

struct TBinInfo {
  int16_t Code = 0;    // DMBIN_*, or 256 and above
  std::string Key;     // the media-source name the server knows it by
  UnicodeString Name;  // as shown to the user
};

struct TPrinterCapabilities {
  int DpiX = 600;
  int DpiY = 600;
  std::vector<TPaperInfo> Papers;
  std::vector<TBinInfo> Bins;
  int DefaultPaper = 0;  // index into Papers
  bool Duplex = false;
  // Takes PDF documents; otherwise jobs are sent as PostScript.
  bool TakesPdf = true;
};

// Options of a job as the print server names them (media, sides, copies,
// media-source, job-name).
using TJobOptions = std::vector<std::pair<std::string, std::string>>;

struct TJobRequest {
  UnicodeString Title;
  DEVMODEW Mode;
  std::string Format;  // "application/pdf" or "application/postscript"
  int Pages = 0;
};

class TPrinterService {
public:
  virtual ~TPrinterService() = default;
  // The printers there are now; empty when there is no server or none.
  virtual std::vector<TPrinterEntry> Printers() = 0;
  // What the printer can print on; false when there is no such printer.
  virtual bool Capabilities(const UnicodeString& device, TPrinterCapabilities& out) = 0;
  // Hands the finished document (a file) to the printer. False, with a
  // reason, when it did not take it; the caller removes the file.
  virtual bool Submit(const UnicodeString& device, const TJobRequest& job,
                      const std::string& documentPath, std::string& error) = 0;
  // True for a service that writes files (installed by tests and tools).
  virtual bool IsFilePrinter() const { return false; }
};

// The installed service (null when none is); installing replaces it.
TPrinterService* PrinterService();
void SetPrinterService(std::shared_ptr<TPrinterService> service);

// The paper of a device mode: the printer's paper with its code, or for a
// user size (or a code the printer lacks but with width and length) a
// paper of those sizes with the margins of the default paper. False when
// the printer has no papers.
bool ResolvePaper(const TPrinterCapabilities& caps, const DEVMODEW& mode, TPaperInfo& out);
// The printer's default device mode: its default paper, portrait, one copy.
DEVMODEW DefaultDeviceMode(const UnicodeString& device, const TPrinterCapabilities& caps);
// Fills in the fields a partial device mode leaves unset from the default.
DEVMODEW MergeDeviceMode(const DEVMODEW& base, const DEVMODEW* changes);

// DeviceCapabilities queries.
enum : WORD {
  DC_PAPERS = 2,
  DC_PAPERSIZE = 3,
  DC_BINS = 6,
  DC_DUPLEX = 7,
  DC_BINNAMES = 12,
  DC_PAPERNAMES = 16,
  DC_COPIES = 18,
};
constexpr int kPaperNameLength = 64;
constexpr int kBinNameLength = 24;

// Answers the count of entries (or, for DC_DUPLEX and DC_COPIES, the
// value) and, when output is not null, writes them: DC_PAPERS and DC_BINS
// WORD codes, DC_PAPERSIZE POINTs in 0.1 mm, DC_PAPERNAMES 64 and
// DC_BINNAMES 24 characters each (zero-filled). -1 when there is no such
// printer or query.
int DeviceCapabilitiesW(const char16_t* device, const char16_t* port, WORD capability,
                        void* output, const DEVMODEW* mode);
