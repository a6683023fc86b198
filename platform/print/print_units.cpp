/*
 * Ties the choice of printer service to start-up and clears the printer object and the service at
 * shut-down.
 */
#include "platform/print/print_units.h"

#include <memory>

#include "platform/print/cups_service.h"
#include "platform/print/printer.h"
#include "platform/rtl/unit_startup.h"

namespace {

// The print server's printers, unless file printers were installed first.
void StartPrinters() {
  TPrinterService* service = PrinterService();
  // File printers already installed stay; no service or one of another kind is replaced.
  if (service == nullptr || !service->IsFilePrinter()) {
    SetPrinterService(std::make_shared<TCupsPrinterService>());
  }
}

void FinishPrinters() {
  SetPrinterObject(nullptr);
  SetPrinterService(nullptr);
}

}  // namespace

void RegisterPrintUnits() { RegisterUnit({"Printers", &StartPrinters, &FinishPrinters}); }
