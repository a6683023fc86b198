/*
 * Holds the installed printer service and does the device-mode arithmetic that the service's
 * capabilities feed. DefaultDeviceMode builds a mode from those capabilities, MergeDeviceMode lays
 * a caller's partial mode over another, and ResolvePaper turns a mode back into a paper with its
 * margins. DeviceCapabilitiesW asks the installed service afresh on each call and writes its
 * answers into the caller's buffer. The service pointer is the one piece of shared state and sits
 * behind a mutex; the mode functions work on their arguments alone.
 */
#include "platform/gdi/printer_service.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex& ServiceLock() {
  static std::mutex lock;
  return lock;
}

// Callers hold ServiceLock() while they touch the returned reference. As a function-local static
// it is built on first use, so initializers in other source files can install a service too.
std::shared_ptr<TPrinterService>& InstalledService() {
  static std::shared_ptr<TPrinterService> service;
  return service;
}

UnicodeString DeviceName(const char16_t* name) {
  return name ? UnicodeString(name) : UnicodeString();
}

// Needs length of at least 1, since length - 1 is unsigned. A name of 64 characters in a
// 64-character field keeps 63, so a terminator always remains.
void CopyName(char16_t* to, size_t length, const UnicodeString& name) {
  std::fill(to, to + length, u'\0');
  std::copy_n(name.begin(), std::min(name.size(), length - 1), to);
}

}  // namespace

// The lock covers only the fetch. The raw pointer shares no ownership, so it must not be kept
// across a SetPrinterService call.
TPrinterService* PrinterService() {
  std::lock_guard<std::mutex> guard(ServiceLock());
  return InstalledService().get();
}

void SetPrinterService(std::shared_ptr<TPrinterService> service) {
  // Declared outside the locked block so that a service losing its last owner here is destroyed
  // after the mutex is released; its destructor can then call PrinterService() without deadlock.
  std::shared_ptr<TPrinterService> old;
  {
    std::lock_guard<std::mutex> guard(ServiceLock());
    old = std::move(InstalledService());
    InstalledService() = std::move(service);
  }
}

bool ResolvePaper(const TPrinterCapabilities& caps, const DEVMODEW& mode, TPaperInfo& out) {
  if (caps.Papers.empty()) return false;
  const size_t fallback =
      static_cast<size_t>(std::clamp<int>(caps.DefaultPaper, 0, int(caps.Papers.size()) - 1));
  // Starting from the default paper supplies the margins for a user size, and the whole answer
  // when neither code nor size settles it.
  out = caps.Papers[fallback];
  const bool userSize = (mode.dmFields & DM_PAPERWIDTH) && (mode.dmFields & DM_PAPERLENGTH) &&
                        mode.dmPaperWidth > 0 && mode.dmPaperLength > 0;
  // A code the printer knows wins over any width and length in the mode.
  if ((mode.dmFields & DM_PAPERSIZE) && mode.dmPaperSize != DMPAPER_USER) {
    for (const TPaperInfo& paper : caps.Papers) {
      if (paper.Code == mode.dmPaperSize) {
        out = paper;
        return true;
      }
    }
  }
  if (userSize) {
    out.Code = DMPAPER_USER;
    out.Key.clear();
    out.Name = u"User";
    // Modes count in tenths of a millimetre, papers in hundredths: 2100 becomes 21000.
    out.Width = mode.dmPaperWidth * 10;
    out.Length = mode.dmPaperLength * 10;
    // A paper of the printer with this very size keeps its name.
    for (const TPaperInfo& paper : caps.Papers) {
      // The tolerance absorbs the rounding in DefaultDeviceMode: 21594 is stored as 2159 and
      // returns as 21590, 4 off. Code and margins stay as set above.
      if (std::abs(paper.Width - out.Width) < 10 && std::abs(paper.Length - out.Length) < 10) {
        out.Key = paper.Key;
        out.Name = paper.Name;
        break;
      }
    }
  }
  return true;
}

DEVMODEW DefaultDeviceMode(const UnicodeString& device, const TPrinterCapabilities& caps) {
  DEVMODEW mode;
  CopyName(mode.dmDeviceName, CCHDEVICENAME, device);
  mode.dmFields = DM_ORIENTATION | DM_COPIES | DM_COLLATE;
  TPaperInfo paper;
  // No paper field is flagged yet, so this yields the default paper.
  if (ResolvePaper(caps, mode, paper)) {
    mode.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    mode.dmPaperSize = paper.Code;
    mode.dmPaperWidth = static_cast<int16_t>((paper.Width + 5) / 10);
    mode.dmPaperLength = static_cast<int16_t>((paper.Length + 5) / 10);
  }
  if (!caps.Bins.empty()) {
    mode.dmFields |= DM_DEFAULTSOURCE;
    mode.dmDefaultSource = caps.Bins.front().Code;
  }
  if (caps.Duplex) {
    mode.dmFields |= DM_DUPLEX;
    mode.dmDuplex = DMDUP_SIMPLEX;
  }
  return mode;
}

DEVMODEW MergeDeviceMode(const DEVMODEW& base, const DEVMODEW* changes) {
  if (changes == nullptr) return base;
  DEVMODEW out = base;
  const DWORD f = changes->dmFields;
  if (f & DM_ORIENTATION) out.dmOrientation = changes->dmOrientation;
  if (f & DM_PAPERSIZE) {
    out.dmPaperSize = changes->dmPaperSize;
    // A paper code alone names the paper: the old sizes no longer hold.
    if (!(f & (DM_PAPERWIDTH | DM_PAPERLENGTH))) {
      out.dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    }
  }
  if (f & DM_PAPERWIDTH) out.dmPaperWidth = changes->dmPaperWidth;
  if (f & DM_PAPERLENGTH) out.dmPaperLength = changes->dmPaperLength;
  if (f & DM_COPIES) out.dmCopies = changes->dmCopies;
  if (f & DM_DEFAULTSOURCE) out.dmDefaultSource = changes->dmDefaultSource;
  if (f & DM_DUPLEX) out.dmDuplex = changes->dmDuplex;
  if (f & DM_COLLATE) out.dmCollate = changes->dmCollate;
  out.dmFields |= f;
  // Without this the base's paper code would survive and ResolvePaper would pick that paper over
  // the new size.
  if (!(f & DM_PAPERSIZE) && (f & DM_PAPERWIDTH) && (f & DM_PAPERLENGTH)) {
    out.dmPaperSize = DMPAPER_USER;
  }
  return out;
}

// Output has no length argument: callers ask with null for the count, then pass room for that many
// entries.
int DeviceCapabilitiesW(const char16_t* device, const char16_t* /*port*/, WORD capability,
                        void* output, const DEVMODEW* /*mode*/) {
  TPrinterService* service = PrinterService();
  TPrinterCapabilities caps;
  if (service == nullptr || !service->Capabilities(DeviceName(device), caps)) return -1;
  const auto& papers = caps.Papers;
  const auto& bins = caps.Bins;
  switch (capability) {
    case DC_PAPERS:
      if (output) {
        auto* codes = static_cast<WORD*>(output);
        for (size_t i = 0; i < papers.size(); ++i) codes[i] = static_cast<WORD>(papers[i].Code);
      }
      return static_cast<int>(papers.size());
    case DC_PAPERSIZE:
      if (output) {
        auto* sizes = static_cast<POINT*>(output);
        for (size_t i = 0; i < papers.size(); ++i) {
          sizes[i] = {(papers[i].Width + 5) / 10, (papers[i].Length + 5) / 10};
        }
      }
      return static_cast<int>(papers.size());
    case DC_PAPERNAMES:
      if (output) {
        auto* names = static_cast<char16_t*>(output);
        for (size_t i = 0; i < papers.size(); ++i) {
          CopyName(names + i * kPaperNameLength, kPaperNameLength, papers[i].Name);
        }
      }
      return static_cast<int>(papers.size());
    case DC_BINS:
      if (output) {
        auto* codes = static_cast<WORD*>(output);
        for (size_t i = 0; i < bins.size(); ++i) codes[i] = static_cast<WORD>(bins[i].Code);
      }
      return static_cast<int>(bins.size());
    case DC_BINNAMES:
      if (output) {
        auto* names = static_cast<char16_t*>(output);
        for (size_t i = 0; i < bins.size(); ++i) {
          CopyName(names + i * kBinNameLength, kBinNameLength, bins[i].Name);
        }
      }
      return static_cast<int>(bins.size());
    case DC_DUPLEX:
      return caps.Duplex ? 1 : 0;
    case DC_COPIES:
      return 999;
    default:
      return -1;
  }
}
