// The printer dialogs: printer setup (printer, paper, orientation) and the
// print dialog (range, copies, collation). Both are our own forms over the
// installed printer service.
#pragma once

#include <functional>

#include "platform/gdi/printer_service.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

class QDialog;

// Runs a dialog's form in place of the user, for tests: it may change the
// form's fields (found by object name) and answers OK (true) or Cancel.
using TPrintDialogDriver = std::function<bool(QDialog& form)>;
void SetPrintDialogDriver(TPrintDialogDriver driver);

// Printer setup. The form's fields: "printer" and "paper" (combo boxes),
// "portrait" and "landscape" (radio buttons).
class TPrinterSetupDialog {
public:
  // The printer and its device mode; Execute starts from them and, on OK,
  // leaves the choice in them (a new printer starts from its own default
  // device mode).
  UnicodeString Device;
  DEVMODEW Mode;

  // False when cancelled, or at once when there are no printers.
  bool Execute();
};

enum TPrintDialogOption { poPageNums, poSelection };
using TPrintDialogOptions = TSet<TPrintDialogOption, poSelection>;
enum TPrintRange { prAllPages, prSelection, prPageNums };

// The print dialog. The form's fields: "printer" (a combo box of the
// service's printers), "allPages", "pageNums" and "selection" (radio
// buttons; the last two only usable with their option), "fromPage" and
// "toPage" (between MinPage and MaxPage), "copies" and "collate".
class TPrintDialog {
public:
  // The printer: Execute starts from it (from the default printer when it
  // is empty or not listed) and, on OK, leaves the chosen one in it.
  UnicodeString Device;
  TPrintDialogOptions Options;
  TPrintRange PrintRange = prAllPages;
  int MinPage = 0;
  int MaxPage = 0;
  int FromPage = 0;
  int ToPage = 0;
  int Copies = 1;
  bool Collate = false;

  bool Execute();
};
