/*
 * Keeps the list of printers and the chosen one, and drives one document at a time to it. Calls
 * that need a device mode go through LoadMode, which checks the choice and caches the mode under
 * the device name in FModeDevice. A change of printer or orientation drops the device context, and
 * the next Canvas or Handle call makes a new one. Outside a document FDC is an information context
 * for measuring; BeginDoc puts a printing context in its place, and NewPage, EndDoc and Abort need
 * that document to be open.
 */
#include "platform/print/printer.h"

#include <algorithm>

#include "platform/gdi/font_enum.h"

namespace {

// The slot is built on the first call, so Printer and SetPrinterObject do not depend on the
// start-up order of other statics.
std::unique_ptr<TPrinter>& PrinterSlot() {
  static std::unique_ptr<TPrinter> printer;
  return printer;
}

constexpr const char* kNoPrinter = "There is no default printer currently selected";
constexpr const char* kBadIndex = "Printer selected is not valid";
constexpr const char* kPrinting = "Printing in progress";
constexpr const char* kNotPrinting = "Printer is not currently printing";

}  // namespace

TPrinter::TPrinter() : FPrinters(std::make_unique<TStringList>()) {}

TPrinter::~TPrinter() {
  // A document still open is cancelled, not finished.
  if (FPrinting) {
    FPrinting = false;
    if (FDC) AbortDoc(FDC);
  }
  FreeContexts();
}

void TPrinter::Refresh() {
  TPrinterService* service = PrinterService();
  FEntries = service ? service->Printers() : std::vector<TPrinterEntry>{};
  FPrinters->Clear();
  for (const TPrinterEntry& e : FEntries) FPrinters->Add(e.Device);
  FListed = true;
  // Keep the chosen printer when it is still there.
  int index = -1;
  for (size_t i = 0; i < FEntries.size(); ++i) {
    if (!FModeDevice.empty() && FEntries[i].Device == FModeDevice) index = static_cast<int>(i);
  }
  if (index < 0) {
    for (size_t i = 0; i < FEntries.size(); ++i) {
      if (FEntries[i].IsDefault) index = static_cast<int>(i);
    }
    if (index < 0 && !FEntries.empty()) index = 0;
  }
  // A mode loaded for another device, or none loaded yet, counts as a change even at the same
  // index, since a new list can put another printer in that place. A running document keeps its
  // context.
  if (index != FIndex || (index >= 0 && FEntries[index].Device != FModeDevice)) {
    FIndex = index;
    FMode.reset();
    FModeDevice.clear();
    if (!FPrinting) FreeContexts();
  }
}

TStrings& TPrinter::Printers() {
  if (!FListed) Refresh();
  return *FPrinters;
}

int TPrinter::PrinterIndex() {
  if (!FListed) Refresh();
  return FIndex;
}

void TPrinter::SetPrinterIndex(int index) {
  CheckPrinting(false);
  if (!FListed) Refresh();
  if (index == -1) {
    FModeDevice.clear();
    // No search in Refresh gives -2, not even for an empty list (-1), so Refresh sees a change,
    // drops the mode and contexts and takes the default printer.
    FIndex = -2;
    Refresh();
    return;
  }
  if (index < 0 || index >= static_cast<int>(FEntries.size())) throw EPrinter(kBadIndex);
  if (index != FIndex) {
    FIndex = index;
    FMode.reset();
    FModeDevice.clear();
    FreeContexts();
  }
}

void TPrinter::CheckPrinter() {
  if (!FListed) Refresh();
  if (FIndex < 0 || FIndex >= static_cast<int>(FEntries.size())) throw EPrinter(kNoPrinter);
}

// The argument is the state the caller needs: true for calls inside a document, false for those
// that must not disturb one.
void TPrinter::CheckPrinting(bool printing) {
  if (FPrinting != printing) throw EPrinter(printing ? kNotPrinting : kPrinting);
}

void TPrinter::LoadMode() {
  CheckPrinter();
  const UnicodeString& device = FEntries[FIndex].Device;
  // The same device keeps its mode, so changes made by SetCopies and SetOrientation last until
  // another printer is chosen.
  if (FMode && FModeDevice == device) return;
  TPrinterCapabilities caps;
  TPrinterService* service = PrinterService();
  if (service == nullptr || !service->Capabilities(device, caps)) throw EPrinter(kBadIndex);
  FMode = std::make_unique<TDeviceModeBlock>(DefaultDeviceMode(device, caps));
  FModeDevice = device;
}

void TPrinter::GetPrinter(UnicodeString& device, UnicodeString& driver, UnicodeString& port,
                          HDEVMODE& mode) {
  LoadMode();
  const TPrinterEntry& e = FEntries[FIndex];
  device = e.Device;
  driver = e.Driver;
  port = e.Port;
  // The block still belongs to FMode and ends when that is reset, so the caller must neither free
  // it nor keep it past a change of printer.
  mode = FMode.get();
}

void TPrinter::SetPrinter(const UnicodeString& device, const UnicodeString&,
                          const UnicodeString&, HDEVMODE mode) {
  CheckPrinting(false);
  Refresh();
  int index = -1;
  for (size_t i = 0; i < FEntries.size(); ++i) {
    if (FEntries[i].Device == device) index = static_cast<int>(i);
  }
  if (index < 0) throw EPrinter(kBadIndex);
  FIndex = index;
  FreeContexts();
  FMode.reset();
  FModeDevice.clear();
  // Starts from the printer's default mode, so there is a full mode to merge the given one into.
  LoadMode();
  if (mode != nullptr) {
    // The merge works on a copy that carries the chosen printer's device name, which leaves the
    // caller's block as it was.
    DEVMODEW copy = mode->Mode();
    std::copy_n(FMode->Mode().dmDeviceName, CCHDEVICENAME, copy.dmDeviceName);
    FMode->Assign(MergeDeviceMode(FMode->Mode(), &copy));
  }
}

int TPrinter::Copies() {
  LoadMode();
  return std::max<int>(1, FMode->Mode().dmCopies);
}

void TPrinter::SetCopies(int copies) {
  CheckPrinting(false);
  LoadMode();
  DEVMODEW mode = FMode->Mode();
  // The clamp also keeps the value within 16 bits: 0 becomes 1 and 70000 becomes 9999.
  mode.dmCopies = static_cast<int16_t>(std::clamp(copies, 1, 9999));
  mode.dmFields |= DM_COPIES;
  FMode->Assign(mode);
}

TPrinterOrientation TPrinter::Orientation() {
  LoadMode();
  return FMode->Mode().dmOrientation == DMORIENT_LANDSCAPE ? poLandscape : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation orientation) {
  CheckPrinting(false);
  LoadMode();
  DEVMODEW mode = FMode->Mode();
  mode.dmOrientation = orientation == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  mode.dmFields |= DM_ORIENTATION;
  FMode->Assign(mode);
  // The context was made with the old orientation, so its page width and height no longer hold.
  FreeContexts();
}

void TPrinter::FreeContexts() {
  // The canvas lets go of the context before it is deleted, or it would be left with a dead
  // handle.
  if (FCanvas) FCanvas->SetHandle(nullptr);
  if (FDC) DeleteDC(FDC);
  FDC = nullptr;
  FDCIsPrinter = false;
}

void TPrinter::UseInformationContext() {
  LoadMode();
  // An information context is used again until FreeContexts drops it.
  if (FDC && !FDCIsPrinter) return;
  FreeContexts();
  const UnicodeString& device = FEntries[FIndex].Device;
  FDC = CreateICW(nullptr, device.c_str(), nullptr, &FMode->Mode());
  if (FDC == nullptr) throw EPrinter(kBadIndex);
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
  FCanvas->SetHandle(FDC);
}

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  LoadMode();
  FreeContexts();
  const UnicodeString& device = FEntries[FIndex].Device;
  FDC = CreateDCW(nullptr, device.c_str(), nullptr, &FMode->Mode());
  if (FDC == nullptr) throw EPrinter(kBadIndex);
  FDCIsPrinter = true;
  DOCINFOW info;
  info.lpszDocName = FTitle.c_str();
  if (StartDocW(FDC, &info) <= 0 || StartPage(FDC) <= 0) {
    // The reason is read while the context exists; FreeContexts deletes it. FPrinting is still
    // false here, so a failed start leaves the object ready for another BeginDoc.
    const std::string reason = static_cast<TPrinterDC*>(FDC)->LastError();
    AbortDoc(FDC);
    FreeContexts();
    throw EPrinter(reason.empty() ? std::string("The document could not be started") : reason);
  }
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>();
  FCanvas->SetHandle(FDC);
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  // The canvas lets go of its objects so the next page starts afresh.
  FCanvas->SetHandle(nullptr);
  ::EndPage(FDC);
  ::StartPage(FDC);
  FCanvas->SetHandle(FDC);
  ++FPageNumber;
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  FCanvas->SetHandle(nullptr);
  // Cleared before the result is known, so that the object is out of the document even when the
  // exception below is thrown.
  FPrinting = false;
  const int result = ::EndDoc(FDC);
  const std::string reason = static_cast<TPrinterDC*>(FDC)->LastError();
  FreeContexts();
  FPageNumber = 0;
  if (result <= 0) {
    throw EPrinter(reason.empty() ? std::string("The document could not be printed") : reason);
  }
}

void TPrinter::Abort() {
  CheckPrinting(true);
  FCanvas->SetHandle(nullptr);
  AbortDoc(FDC);
  FPrinting = false;
  // Stays true until the next BeginDoc succeeds, so the caller can still ask after the document is
  // gone.
  FAborted = true;
  FreeContexts();
  FPageNumber = 0;
}

TCanvas& TPrinter::Canvas() {
  // During a document the canvas already has the printing context from BeginDoc, and making an
  // information context would delete it.
  if (!FPrinting) UseInformationContext();
  return *FCanvas;
}

HDC TPrinter::Handle() {
  if (!FPrinting) UseInformationContext();
  return FDC;
}

int TPrinter::PageWidth() { return GetDeviceCaps(Handle(), HORZRES); }
int TPrinter::PageHeight() { return GetDeviceCaps(Handle(), VERTRES); }

TStrings& TPrinter::Fonts() {
  // The fonts are read once and kept for the life of the object; Refresh does not read them again.
  if (!FFonts) {
    FFonts = std::make_unique<TStringList>();
    for (const UnicodeString& name : InstalledFontNames()) FFonts->Add(name);
  }
  return *FFonts;
}

TPrinter& Printer() {
  std::unique_ptr<TPrinter>& slot = PrinterSlot();
  if (!slot) slot = std::make_unique<TPrinter>();
  return *slot;
}

// Freeing the old object runs its destructor, which cancels an open document. After a null, the
// next Printer call makes a new object.
void SetPrinterObject(std::unique_ptr<TPrinter> printer) { PrinterSlot() = std::move(printer); }

bool PrinterInstalledProbe() {
  // Asks the service directly, so no printer object is made and no capabilities are read.
  TPrinterService* service = PrinterService();
  return service != nullptr && !service->Printers().empty();
}
