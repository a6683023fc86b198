// The printers of the print server. Without a server (or with one that
// has no queues) the list is empty and every printer is missing.
#pragma once

#include "platform/gdi/printer_service.h"

class TCupsPrinterService : public TPrinterService {
public:
  std::vector<TPrinterEntry> Printers() override;
  bool Capabilities(const UnicodeString& device, TPrinterCapabilities& out) override;
  bool Submit(const UnicodeString& device, const TJobRequest& job,
              const std::string& documentPath, std::string& error) override;
};
