/*
 * Serves a fixed list of configured printers whose jobs end up as files in a folder. The printer's
 * settings, looked up by device name, answer capability queries and steer Submit, which copies the
 * document under a free name and then records the job for Jobs. The settings are only read after
 * construction, so the lock covers just the choice of file name, the copy and the job list.
 */
#include "platform/print/file_printer.h"

#include <filesystem>

#include "platform/print/pwg_media.h"
#include "platform/rtl/utf.h"

namespace fs = std::filesystem;

namespace {

// A file name from a title: characters that cannot stand in a file name
// become "_".
std::string FileNameOf(const UnicodeString& title) {
  std::string name = Utf8Encode(title);
  for (char& c : name) {
    // The cast matters where char is signed: bytes of UTF-8 letters beyond ASCII would be negative
    // there and turn into "_".
    if (c == '/' || c == '\\' || c == ':' || (static_cast<unsigned char>(c) < 32)) c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "Document";
  if (name.size() > 200) name.resize(200);
  return name;
}

}  // namespace

TFilePrinterService::TFilePrinterService(std::vector<TFilePrinterSettings> printers)
    : FPrinters(std::move(printers)) {}

const TFilePrinterSettings* TFilePrinterService::Find(const UnicodeString& device) const {
  for (const TFilePrinterSettings& p : FPrinters) {
    if (p.Device == device) return &p;
  }
  return nullptr;
}

std::vector<TPrinterEntry> TFilePrinterService::Printers() {
  std::vector<TPrinterEntry> out;
  for (const TFilePrinterSettings& p : FPrinters) {
    out.push_back({p.Device, p.Driver, p.Port.empty() ? Utf8Decode(p.OutputFolder) : p.Port,
                   p.IsDefault});
  }
  return out;
}

bool TFilePrinterService::Capabilities(const UnicodeString& device, TPrinterCapabilities& out) {
  const TFilePrinterSettings* p = Find(device);
  if (p == nullptr) return false;
  out = TPrinterCapabilities{};
  out.DpiX = p->DpiX;
  out.DpiY = p->DpiY;
  for (const TFilePaper& paper : p->Papers) {
    TPaperInfo info;
    if (MakePaper(paper.Media, paper.Width, paper.Length, p->MarginLeft, p->MarginTop,
                  p->MarginRight, p->MarginBottom, info)) {
      // The index is taken before the paper is added and counts accepted papers only: if the first
      // is refused and the second is the default, it is 0.
      if (paper.Media == p->DefaultMedia) out.DefaultPaper = static_cast<int>(out.Papers.size());
      out.Papers.push_back(std::move(info));
    }
  }
  MakeCodesUnique(out.Papers);
  for (const std::string& source : p->Sources) out.Bins.push_back(BinOfSource(source));
  MakeCodesUnique(out.Bins);
  out.Duplex = p->Duplex;
  out.TakesPdf = p->TakesPdf;
  return true;
}

bool TFilePrinterService::Submit(const UnicodeString& device, const TJobRequest& job,
                                 const std::string& documentPath, std::string& error) {
  const TFilePrinterSettings* p = Find(device);
  if (p == nullptr) {
    error = "The printer is not available";
    return false;
  }
  std::error_code ec;
  const fs::path folder = p->OutputFolder;
  if (p->OutputFolder.empty() || !fs::is_directory(folder, ec)) {
    error = "The output folder of the printer does not exist";
    return false;
  }
  TPrinterCapabilities caps;
  Capabilities(device, caps);
  const std::string base = FileNameOf(job.Title);
  const std::string extension = job.Format == "application/postscript" ? ".ps" : ".pdf";
  // Held from the search for a name until the job is recorded; otherwise two jobs with the same
  // title could both settle on the same free name.
  std::lock_guard<std::mutex> guard(FLock);
  fs::path target = folder / (base + extension);
  // With "Report.pdf" taken, the next try is "Report (2).pdf", then "Report (3).pdf".
  for (int n = 2; fs::exists(target, ec); ++n) {
    target = folder / (base + " (" + std::to_string(n) + ")" + extension);
  }
  // A copy, so the file at documentPath stays where it is. Failure comes back in ec instead of as
  // an exception.
  fs::copy_file(documentPath, target, ec);
  if (ec) {
    fs::remove(target, ec);
    error = "The document could not be written to the output folder";
    return false;
  }
  FJobs.push_back({device, job.Title, target.string(), job.Format, job.Pages,
                   JobOptionsOf(caps, job.Mode, job.Title)});
  return true;
}

std::vector<TFileJob> TFilePrinterService::Jobs() const {
  // The caller gets a copy made under the lock and can walk it while further jobs arrive.
  std::lock_guard<std::mutex> guard(FLock);
  return FJobs;
}

std::shared_ptr<TFilePrinterService> InstallFilePrinters(
    std::vector<TFilePrinterSettings> printers) {
  // Shared with the caller, who can read Jobs through it after printing.
  auto service = std::make_shared<TFilePrinterService>(std::move(printers));
  SetPrinterService(service);
  return service;
}
