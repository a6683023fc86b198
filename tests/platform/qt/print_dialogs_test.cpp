/*
 * Runs the printer setup and print dialogs without a user or a real printer. A stub service
 * supplies two printers with papers, and a driver callback receives the built form, sets its
 * fields by object name and returns true for OK or false for Cancel. After Execute the tests
 * compare the dialog's properties with what was chosen. The fixture installs the service before
 * each test and removes both service and driver afterwards, as the driver captures locals of the
 * test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <memory>

#include "platform/qt/print_dialogs.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

// Two printers with papers of their own, no print server needed.
class TStubPrinters : public TPrinterService {
public:
  // Photo is the default printer, marked by the last field, although it is second in the list. A
  // test that expects Photo therefore can't pass just because the first entry was taken.
  std::vector<TPrinterEntry> Printers() override {
    return {{u"Laser", u"Stub", u"lpt1", false}, {u"Photo", u"Stub", u"usb", true}};
  }
  // Clears out before filling it, so nothing from an earlier query remains. An unknown device name
  // leaves it empty and returns false.
  bool Capabilities(const UnicodeString& device, TPrinterCapabilities& out) override {
    out = TPrinterCapabilities{};
    if (device == u"Laser") {
      // Sizes are in hundredths of a millimetre: A4 is 21000 by 29700, that is 210 by 297 mm.
      out.Papers = {Paper(DMPAPER_A4, u"A4", 21000, 29700), Paper(DMPAPER_LETTER, u"Letter", 21590, 27940)};
    } else if (device == u"Photo") {
      out.Papers = {Paper(300, u"Card", 10000, 15000), Paper(DMPAPER_A5, u"A5", 14800, 21000)};
    } else {
      return false;
    }
    return true;
  }
  // Refuses any job with an error text, since these tests only open dialogs.
  bool Submit(const UnicodeString&, const TJobRequest&, const std::string&,
              std::string& error) override {
    error = "stub";
    return false;
  }

private:
  static TPaperInfo Paper(int16_t code, const char16_t* name, int32_t width, int32_t length) {
    TPaperInfo p;
    p.Code = code;
    p.Name = name;
    p.Width = width;
    p.Length = length;
    return p;
  }
};

class PrintDialogs : public ::testing::Test {
protected:
  void SetUp() override { SetPrinterService(std::make_shared<TStubPrinters>()); }
  void TearDown() override {
    SetPrintDialogDriver(nullptr);
    SetPrinterService(nullptr);
  }
};

// Finds a child widget of the form by type and object name. A missing one is reported as a failure
// under its name, and null is returned.
template <class T>
T* Field(QDialog& form, const char* name) {
  T* field = form.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(field, nullptr) << name;
  return field;
}

TEST_F(PrintDialogs, SetupSetsPrinterPaperAndOrientation) {
  TPrinterSetupDialog dialog;
  dialog.Device = u"Laser";
  // Copies are set to 4 here so that the check after the change of printer can tell whether the
  // old device mode was carried over.
  dialog.Mode.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
  dialog.Mode.dmPaperSize = DMPAPER_LETTER;
  dialog.Mode.dmCopies = 4;
  QString shownPaper;
  SetPrintDialogDriver([&](QDialog& form) {
    auto* printer = Field<QComboBox>(form, "printer");
    auto* paper = Field<QComboBox>(form, "paper");
    EXPECT_EQ(printer->currentText(), QStringLiteral("Laser"));
    shownPaper = paper->currentText();
    // The change must refill the paper box at once, because A5 is looked up in it next and only
    // Photo has that paper.
    printer->setCurrentIndex(1);  // Photo: its own papers
    EXPECT_EQ(paper->count(), 2);
    paper->setCurrentIndex(paper->findText(QStringLiteral("A5")));
    Field<QRadioButton>(form, "landscape")->setChecked(true);
    return true;
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(shownPaper, QStringLiteral("Letter"));
  EXPECT_EQ(dialog.Device, u"Photo");
  EXPECT_EQ(std::u16string(dialog.Mode.dmDeviceName), u"Photo");
  EXPECT_EQ(dialog.Mode.dmPaperSize, DMPAPER_A5);
  // The device mode counts in tenths of a millimetre and the service in hundredths, so the width
  // of 14800 becomes 1480 and the length of 21000 becomes 2100.
  EXPECT_EQ(dialog.Mode.dmPaperWidth, 1480);
  EXPECT_EQ(dialog.Mode.dmPaperLength, 2100);
  EXPECT_EQ(dialog.Mode.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_TRUE(dialog.Mode.dmFields & DM_PAPERSIZE);
  // Another printer starts from its own device mode.
  EXPECT_EQ(dialog.Mode.dmCopies, 1);

  // The same printer keeps the rest of its device mode; Cancel changes
  // nothing.
  dialog.Mode.dmCopies = 5;
  // The second run keeps Photo, so the form must open with the A5 stored by the first run.
  // Choosing Card, code 300, changes the paper and leaves the copies and the orientation alone.
  SetPrintDialogDriver([](QDialog& form) {
    auto* paper = Field<QComboBox>(form, "paper");
    EXPECT_EQ(paper->currentText(), QStringLiteral("A5"));
    paper->setCurrentIndex(paper->findText(QStringLiteral("Card")));
    return true;
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Mode.dmPaperSize, 300);
  EXPECT_EQ(dialog.Mode.dmCopies, 5);
  EXPECT_EQ(dialog.Mode.dmOrientation, DMORIENT_LANDSCAPE);
  const DEVMODEW before = dialog.Mode;
  // Picks Laser in the form and then cancels, so a dialog that wrote its choice back too early
  // would show up in the device name.
  SetPrintDialogDriver([](QDialog& form) {
    Field<QComboBox>(form, "printer")->setCurrentIndex(0);
    return false;
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Device, u"Photo");
  EXPECT_EQ(dialog.Mode.dmPaperSize, before.dmPaperSize);

  SetPrinterService(nullptr);
  EXPECT_FALSE(dialog.Execute());
}

TEST_F(PrintDialogs, PrintDialogReturnsRangeCopiesAndCollation) {
  struct TCase {
    const char* Name;
    TPrintDialogOptions Options;
    const char* Choose;  // the radio button chosen
    int From, To, Copies;
    bool Collate;
    // What Execute must leave in the dialog, as opposed to the values entered in the form above.
    TPrintRange Range;
    int WantFrom, WantTo;
  };
  // Only a page range takes over the numbers typed: 5 to 3 comes back ordered as 3 to 5. For a
  // selection or all pages the typed numbers are dropped and the 1 to 7 set before the call stays.
  const TCase cases[] = {
      {"pages", {poPageNums}, "pageNums", 2, 4, 3, true, prPageNums, 2, 4},
      {"pages given backwards", {poPageNums}, "pageNums", 5, 3, 1, false, prPageNums, 3, 5},
      {"selection", {poPageNums, poSelection}, "selection", 2, 2, 2, false, prSelection, 1, 7},
      {"selection not offered", {poPageNums}, "selection", 2, 2, 1, false, prAllPages, 1, 7},
      {"all", {poPageNums}, "allPages", 2, 3, 1, true, prAllPages, 1, 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPrintDialog dialog;
    dialog.Options = c.Options;
    dialog.MinPage = 1;
    dialog.MaxPage = 7;
    dialog.FromPage = 1;
    dialog.ToPage = 7;
    SetPrintDialogDriver([&](QDialog& form) {
      EXPECT_TRUE(Field<QRadioButton>(form, "allPages")->isChecked());
      EXPECT_EQ(Field<QSpinBox>(form, "toPage")->maximum(), 7);
      auto* chosen = Field<QRadioButton>(form, c.Choose);
      // In the row where the selection isn't offered, its button is disabled and a user couldn't
      // choose it. All pages then stays checked, which gives the prAllPages expected there.
      if (chosen->isEnabled()) chosen->setChecked(true);
      Field<QSpinBox>(form, "fromPage")->setValue(c.From);
      Field<QSpinBox>(form, "toPage")->setValue(c.To);
      Field<QSpinBox>(form, "copies")->setValue(c.Copies);
      Field<QCheckBox>(form, "collate")->setChecked(c.Collate);
      return true;
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.PrintRange, c.Range);
    EXPECT_EQ(dialog.FromPage, c.WantFrom);
    EXPECT_EQ(dialog.ToPage, c.WantTo);
    EXPECT_EQ(dialog.Copies, c.Copies);
    EXPECT_EQ(dialog.Collate, c.Collate);
  }
  // Pages outside the range are kept within it; Cancel keeps everything.
  TPrintDialog dialog;
  dialog.Options = {poPageNums};
  dialog.MinPage = 1;
  dialog.MaxPage = 3;
  // Lies above MaxPage on purpose: the form shows 3, the nearest page allowed, while the property
  // still holds 9 after Cancel.
  dialog.FromPage = 9;
  dialog.PrintRange = prPageNums;
  SetPrintDialogDriver([](QDialog& form) {
    EXPECT_EQ(Field<QSpinBox>(form, "fromPage")->value(), 3);
    EXPECT_TRUE(Field<QRadioButton>(form, "pageNums")->isChecked());
    Field<QSpinBox>(form, "copies")->setValue(9);
    return false;
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Copies, 1);
  EXPECT_EQ(dialog.FromPage, 9);
}

// The print dialog offers the service's printers, starting from the one
// given (the default one when none is), and returns the choice on OK; its
// labels show their mnemonics underlined, not as "&".
TEST_F(PrintDialogs, PrintDialogOffersThePrintersAndUnderlinesItsMnemonics) {
  // One run of the dialog: the device it starts with, the printer shown, the index chosen and the
  // device expected afterwards. A name the service doesn't know, such as Gone, falls back to the
  // default printer, Photo.
  struct TCase {
    const char16_t* Start;
    const char* Shown;
    int Choose;  // -1 keeps what is shown
    bool Ok;
    const char16_t* Want;
  };
  const TCase cases[] = {
      {u"", "Photo", -1, true, u"Photo"},          // the default printer
      {u"Laser", "Laser", -1, true, u"Laser"},     // the printer given
      {u"Gone", "Photo", 0, true, u"Laser"},       // another one chosen
      {u"Laser", "Laser", 1, false, u"Laser"},     // Cancel keeps it
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Shown);
    TPrintDialog dialog;
    dialog.Options = {poPageNums};
    dialog.MinPage = 1;
    dialog.MaxPage = 2;
    dialog.Device = c.Start;
    SetPrintDialogDriver([&](QDialog& form) {
      auto* printer = Field<QComboBox>(form, "printer");
      // Without the printer box there is nothing to check, so the form is cancelled.
      if (printer == nullptr) return false;
      EXPECT_EQ(printer->count(), 2);
      EXPECT_EQ(printer->currentText().toStdString(), c.Shown);
      if (c.Choose >= 0) printer->setCurrentIndex(c.Choose);
      for (QLabel* label : form.findChildren<QLabel*>()) {
        SCOPED_TRACE(label->text().toStdString());
        // QLabel treats the ampersand as a mnemonic only when it has a buddy widget; without one
        // it would show the character itself.
        if (label->text().contains(QLatin1Char('&'))) {
          EXPECT_NE(label->buddy(), nullptr);
        }
      }
      return c.Ok;
    });
    EXPECT_EQ(dialog.Execute(), c.Ok);
    EXPECT_EQ(dialog.Device, std::u16string(c.Want));
  }
}

}  // namespace
