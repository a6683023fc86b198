/*
 * Builds two modal forms in code, fills them from the caller's fields and the printer service, and
 * writes the choices back once the form is accepted. Both Execute methods follow the same path:
 * list the printers, set up the widgets, pass the form to Run, then read the widgets. A cancelled
 * form leaves the dialog object untouched, because its fields are written after Run answers true.
 * The one state shared between calls is the driver, which takes the place of the modal loop when
 * set.
 */
#include "platform/qt/print_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/qt/qt_internal.h"

namespace {

// A local static is made at the first call, so a driver can be set even while other files' globals
// are still being initialized. An empty function means that the user runs the form.
TPrintDialogDriver& Driver() {
  static TPrintDialogDriver driver;
  return driver;
}

QString ToQString(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

bool Run(QDialog& form) {
  // With a driver the form is neither shown nor executed; the driver's answer alone decides,
  // whatever the buttons would have done.
  if (Driver()) return Driver()(form);
  return form.exec() == QDialog::Accepted;
}

QDialogButtonBox* OkCancel(QDialog& form) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &form, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &form, &QDialog::reject);
  return buttons;
}

}  // namespace

void SetPrintDialogDriver(TPrintDialogDriver driver) { Driver() = std::move(driver); }

bool TPrinterSetupDialog::Execute() {
  TPrinterService* service = PrinterService();
  if (service == nullptr) return false;
  // Held for the whole run: a combo box row and an index into this list mean the same printer.
  const std::vector<TPrinterEntry> printers = service->Printers();
  if (printers.empty()) return false;

  QDialog form;
  form.setWindowTitle(QStringLiteral("Print Setup"));
  auto* layout = new QVBoxLayout(&form);
  auto* fields = new QFormLayout;
  auto* printer = new QComboBox(&form);
  printer->setObjectName(QStringLiteral("printer"));
  auto* paper = new QComboBox(&form);
  paper->setObjectName(QStringLiteral("paper"));
  fields->addRow(QStringLiteral("&Printer:"), printer);
  fields->addRow(QStringLiteral("Paper &size:"), paper);
  layout->addLayout(fields);
  auto* orientationBox = new QGroupBox(QStringLiteral("Orientation"), &form);
  auto* orientationLayout = new QHBoxLayout(orientationBox);
  auto* portrait = new QRadioButton(QStringLiteral("P&ortrait"), orientationBox);
  portrait->setObjectName(QStringLiteral("portrait"));
  auto* landscape = new QRadioButton(QStringLiteral("&Landscape"), orientationBox);
  landscape->setObjectName(QStringLiteral("landscape"));
  orientationLayout->addWidget(portrait);
  orientationLayout->addWidget(landscape);
  layout->addWidget(orientationBox);
  layout->addWidget(OkCancel(form));

  int current = -1;
  for (size_t i = 0; i < printers.size(); ++i) {
    printer->addItem(ToQString(printers[i].Device));
    // A match with Device replaces an earlier default, while a default counts only as long as
    // nothing is chosen. With the default at 0 and Device at 2, current goes 0, then 2; the other
    // way round it stays 0.
    if (printers[i].Device == Device || (current < 0 && printers[i].IsDefault)) {
      current = static_cast<int>(i);
    }
  }
  if (current < 0) current = 0;
  // Each printer's papers, by code, with the device mode it starts from.
  std::vector<TPrinterCapabilities> caps(printers.size());
  // Capabilities are asked for when a printer is first picked and kept in caps. An empty paper
  // list counts as not asked yet, so a printer that reports no papers is asked again each time.
  auto fillPapers = [&](int index) {
    paper->clear();
    if (index < 0) return;
    if (caps[index].Papers.empty()) service->Capabilities(printers[index].Device, caps[index]);
    // The saved mode belongs to Device alone; another printer starts from its own defaults.
    const DEVMODEW start = printers[index].Device == Device
                               ? Mode
                               : DefaultDeviceMode(printers[index].Device, caps[index]);
    TPaperInfo chosen;
    ResolvePaper(caps[index], start, chosen);
    for (const TPaperInfo& p : caps[index].Papers) {
      paper->addItem(ToQString(p.Name), QVariant(static_cast<int>(p.Code)));
      // Without a match the box stays on the first paper, which Qt selects when it is added to an
      // empty box.
      if (p.Code == chosen.Code) paper->setCurrentIndex(paper->count() - 1);
    }
  };
  printer->setCurrentIndex(current);
  // Needed even after setCurrentIndex: the signal is not connected yet, and row 0 is already
  // current after the first addItem, so choosing it would signal no change.
  fillPapers(current);
  QObject::connect(printer, QOverload<int>::of(&QComboBox::currentIndexChanged), &form,
                   [&](int index) { RunGuarded([&] { fillPapers(index); }); });
  // The orientation counts only if its bit is set in dmFields; otherwise the form starts with
  // portrait.
  const bool wide =
      (Mode.dmFields & DM_ORIENTATION) && Mode.dmOrientation == DMORIENT_LANDSCAPE;
  (wide ? landscape : portrait)->setChecked(true);

  if (!Run(form)) return false;
  const int index = printer->currentIndex();
  if (index < 0) return false;
  const UnicodeString device = printers[index].Device;
  if (caps[index].Papers.empty()) service->Capabilities(device, caps[index]);
  DEVMODEW mode = device == Device ? Mode : DefaultDeviceMode(device, caps[index]);
  // Carries just what the form decided; dmFields marks those members for the merge, and the rest
  // comes from mode.
  DEVMODEW changes;
  changes.dmFields = DM_ORIENTATION;
  changes.dmOrientation = landscape->isChecked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  if (paper->currentIndex() >= 0) {
    const int16_t code = static_cast<int16_t>(paper->currentData().toInt());
    for (const TPaperInfo& p : caps[index].Papers) {
      if (p.Code != code) continue;
      changes.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
      changes.dmPaperSize = code;
      // Adding 5 before dividing rounds to the nearest unit: 21594 gives 2159 and 21595 gives
      // 2160.
      changes.dmPaperWidth = static_cast<int16_t>((p.Width + 5) / 10);
      changes.dmPaperLength = static_cast<int16_t>((p.Length + 5) / 10);
    }
  }
  Mode = MergeDeviceMode(mode, &changes);
  // Done after the merge, which replaces the whole of Mode. Clearing first leaves no tail of a
  // longer name, and copying at most CCHDEVICENAME - 1 units keeps the terminator; Device holds
  // the full name.
  std::fill(std::begin(Mode.dmDeviceName), std::end(Mode.dmDeviceName), u'\0');
  std::copy_n(device.begin(), std::min<size_t>(device.size(), CCHDEVICENAME - 1),
              Mode.dmDeviceName);
  Device = device;
  return true;
}

bool TPrintDialog::Execute() {
  TPrinterService* service = PrinterService();
  // Unlike the setup dialog, this one opens without a service or printers: the box is then empty,
  // its index is -1 and Device keeps its value.
  const std::vector<TPrinterEntry> printers =
      service != nullptr ? service->Printers() : std::vector<TPrinterEntry>();
  QDialog form;
  form.setWindowTitle(QStringLiteral("Print"));
  auto* layout = new QVBoxLayout(&form);
  auto* printerBox = new QGroupBox(QStringLiteral("Printer"), &form);
  auto* printerLayout = new QFormLayout(printerBox);
  auto* printer = new QComboBox(printerBox);
  printer->setObjectName(QStringLiteral("printer"));
  int current = -1;
  for (size_t i = 0; i < printers.size(); ++i) {
    printer->addItem(ToQString(printers[i].Device));
    if (printers[i].Device == Device) current = static_cast<int>(i);
  }
  for (size_t i = 0; current < 0 && i < printers.size(); ++i) {
    if (printers[i].IsDefault) current = static_cast<int>(i);
  }
  if (current < 0 && !printers.empty()) current = 0;
  printer->setCurrentIndex(current);
  printerLayout->addRow(QStringLiteral("&Name:"), printer);
  layout->addWidget(printerBox);
  auto* rangeBox = new QGroupBox(QStringLiteral("Print range"), &form);
  auto* rangeLayout = new QFormLayout(rangeBox);
  auto* all = new QRadioButton(QStringLiteral("&All"), rangeBox);
  all->setObjectName(QStringLiteral("allPages"));
  // The three buttons exclude each other because they share rangeBox as parent, though this one
  // sits in a nested layout.
  auto* pages = new QRadioButton(QStringLiteral("Pa&ges"), rangeBox);
  pages->setObjectName(QStringLiteral("pageNums"));
  auto* selection = new QRadioButton(QStringLiteral("&Selection"), rangeBox);
  selection->setObjectName(QStringLiteral("selection"));
  // Keeps low <= high, which std::clamp requires, and neither below 0. Pages 1 and 10 give 1..10;
  // a reversed 5 and 3 give 3..3.
  const int low = std::max(0, std::min(MinPage, MaxPage));
  const int high = std::max(low, MaxPage);
  auto* from = new QSpinBox(rangeBox);
  from->setObjectName(QStringLiteral("fromPage"));
  from->setRange(low, high);
  from->setValue(std::clamp(FromPage, low, high));
  auto* to = new QSpinBox(rangeBox);
  to->setObjectName(QStringLiteral("toPage"));
  to->setRange(low, high);
  // A ToPage of 0 stands for the last page: with 1..10, zeros in both fields show as 1 to 10.
  to->setValue(std::clamp(ToPage == 0 ? high : ToPage, low, high));
  auto* pageLine = new QHBoxLayout;
  pageLine->addWidget(pages);
  // Each label's mnemonic moves to its box.
  auto* fromLabel = new QLabel(QStringLiteral("&from:"), rangeBox);
  fromLabel->setBuddy(from);
  auto* toLabel = new QLabel(QStringLiteral("&to:"), rangeBox);
  toLabel->setBuddy(to);
  pageLine->addWidget(fromLabel);
  pageLine->addWidget(from);
  pageLine->addWidget(toLabel);
  pageLine->addWidget(to);
  rangeLayout->addRow(all);
  rangeLayout->addRow(pageLine);
  rangeLayout->addRow(selection);
  layout->addWidget(rangeBox);

  pages->setEnabled(Options.Contains(poPageNums));
  from->setEnabled(Options.Contains(poPageNums));
  to->setEnabled(Options.Contains(poPageNums));
  selection->setEnabled(Options.Contains(poSelection));
  // The fallback when the remembered range's option is off, so a disabled button does not start
  // checked.
  QRadioButton* checked = all;
  if (PrintRange == prPageNums && pages->isEnabled()) checked = pages;
  if (PrintRange == prSelection && selection->isEnabled()) checked = selection;
  checked->setChecked(true);

  auto* copiesLine = new QFormLayout;
  auto* copies = new QSpinBox(&form);
  copies->setObjectName(QStringLiteral("copies"));
  copies->setRange(1, 9999);
  copies->setValue(std::clamp(Copies, 1, 9999));
  auto* collate = new QCheckBox(QStringLiteral("C&ollate"), &form);
  collate->setObjectName(QStringLiteral("collate"));
  collate->setChecked(Collate);
  copiesLine->addRow(QStringLiteral("Number of &copies:"), copies);
  copiesLine->addRow(collate);
  layout->addLayout(copiesLine);
  layout->addWidget(OkCancel(form));

  if (!Run(form)) return false;
  // Enabled is tested again because code, such as a driver, can check a disabled button.
  PrintRange = selection->isChecked() && selection->isEnabled() ? prSelection
               : pages->isChecked() && pages->isEnabled()       ? prPageNums
                                                                 : prAllPages;
  if (PrintRange == prPageNums) {
    // Pages entered backwards are put in order: 7 to 3 becomes 3 to 7. For the other ranges both
    // fields keep their old values.
    FromPage = std::min(from->value(), to->value());
    ToPage = std::max(from->value(), to->value());
  }
  Copies = copies->value();
  Collate = collate->isChecked();
  if (printer->currentIndex() >= 0) Device = printers[printer->currentIndex()].Device;
  return true;
}
