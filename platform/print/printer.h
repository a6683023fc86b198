// The printer object: the list of printers, the one chosen and its device
// mode, and the printing of one document at a time through its canvas.
#pragma once

#include <memory>

#include "platform/gdi/printer_dc.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"

ZQ_DECLARE_EXCEPTION(EPrinter, Exception)

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter {
public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The device names of the printers, as the service lists them now (read
  // again by Refresh).
  TStrings& Printers();
  void Refresh();
  // The chosen printer: the default one until another is chosen; -1 when
  // there are no printers. Setting -1 chooses the default printer.
  int PrinterIndex();
  void SetPrinterIndex(int index);

  // The chosen printer's device, driver and port, and its device mode
  // (a block the printer owns: lock it to read or change it).
  void GetPrinter(UnicodeString& device, UnicodeString& driver, UnicodeString& port,
                  HDEVMODE& mode);
  // Chooses the printer by device name (driver and port are taken as the
  // service lists them) and takes a copy of the device mode, if one is
  // given.
  void SetPrinter(const UnicodeString& device, const UnicodeString& driver,
                  const UnicodeString& port, HDEVMODE mode);

  void BeginDoc();
  void EndDoc();
  // Cancels the document; nothing reaches the printer.
  void Abort();
  void NewPage();

  const UnicodeString& Title() const { return FTitle; }
  void SetTitle(const UnicodeString& title) { FTitle = title; }
  int Copies();
  void SetCopies(int copies);
  TPrinterOrientation Orientation();
  void SetOrientation(TPrinterOrientation orientation);

  // Drawing goes to the page being printed; outside a document the canvas
  // measures on the printer's information context.
  TCanvas& Canvas();
  HDC Handle();
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  int PageNumber() const { return FPageNumber; }
  // The printable area in the printer's dots.
  int PageWidth();
  int PageHeight();
  // The installed font families, sorted.
  TStrings& Fonts();

private:
  void CheckPrinter();
  void CheckPrinting(bool printing);
  void LoadMode();
  void FreeContexts();
  void UseInformationContext();

  std::unique_ptr<TStringList> FPrinters;
  std::unique_ptr<TStringList> FFonts;
  std::vector<TPrinterEntry> FEntries;
  int FIndex = -1;
  bool FListed = false;
  std::unique_ptr<TDeviceModeBlock> FMode;
  UnicodeString FModeDevice;
  std::unique_ptr<TCanvas> FCanvas;
  HDC FDC = nullptr;
  bool FDCIsPrinter = false;
  UnicodeString FTitle;
  bool FPrinting = false;
  bool FAborted = false;
  int FPageNumber = 0;
};

// The program's printer object, made on first use.
TPrinter& Printer();
// Replaces the printer object (the old one is freed); null frees it.
void SetPrinterObject(std::unique_ptr<TPrinter> printer);

// Whether the printer service lists any printer: asks for the list only.
bool PrinterInstalledProbe();
