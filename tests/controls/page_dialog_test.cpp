// The page properties dialog over an editor and file printers: the paper
// list, choosing a paper by size or from the list, the margin bounds, OK
// and Escape, section mode, the printer setup with another printer and
// its unprintable border, a user-defined printer paper, and the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controls/ZqPageProp.h"
#include "controls/ZqValueEdit.h"
#include "platform/gdi/device_mode.h"
#include "platform/print/cups_service.h"
#include "platform/print/file_printer.h"
#include "platform/print/printer.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/print_dialogs.h"
#include "platform/rtl/classes.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/editor/ZqCTRMemoPapers.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/platform/print/private_print_server.h"

namespace page_dialog_test {

// Serves both Qt's events and the application's own message queue. Several rounds are needed
// because a handler of one queue may post to the other.
void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

std::vector<std::string> Items(QComboBox* box) {
  std::vector<std::string> result;
  for (int i = 0; i < box->count(); ++i) result.push_back(box->itemText(i).toStdString());
  return result;
}

// Types a length in centimetres, as the user does.
void TypeCm(TZqValueEdit* edit, const char* cm) { edit->setText(QString::fromLatin1(cm)); }

// The edit loses the focus.
void Leave(TZqValueEdit* edit) {
  // The focus event is delivered directly, so the edit need not have had the focus. sendEvent
  // returns after the handlers have run, so a margin is already bound when Leave returns.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &out);
}

// Setting the index does not emit activated, which Qt keeps for a choice by the user, so the
// signal is sent by hand.
void Choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// "Office": A4 (default), A5, Letter, 5 mm unprintable border.
// "Plotter": A3 (default), A2, 10 mm at the sides and 15 mm at top and
// bottom.
TFilePrinterSettings Office(const std::string& folder) {
  TFilePrinterSettings office;
  office.Device = u"Office";
  office.Papers = {{"iso_a4_210x297mm"}, {"iso_a5_148x210mm"}, {"na_letter_8.5x11in"}};
  office.DefaultMedia = "iso_a4_210x297mm";
  // Borders are in hundredths of a millimetre: 500 is 5 mm.
  office.MarginLeft = office.MarginTop = office.MarginRight = office.MarginBottom = 500;
  office.OutputFolder = folder;
  office.IsDefault = true;
  return office;
}

// Shares no paper with Office and has wider borders, so a switch between the two shows in the
// list, the size and the margins. It is not the default printer; a test has to choose it.
TFilePrinterSettings Plotter(const std::string& folder) {
  TFilePrinterSettings plotter;
  plotter.Device = u"Plotter";
  plotter.Papers = {{"iso_a3_297x420mm"}, {"iso_a2_420x594mm"}};
  plotter.DefaultMedia = "iso_a3_297x420mm";
  plotter.MarginLeft = plotter.MarginRight = 1000;
  plotter.MarginTop = plotter.MarginBottom = 1500;
  plotter.OutputFolder = folder;
  return plotter;
}

// Gives each test an editor with an A4 document, two file printers with Office as the default, and
// centimetres as the unit. Run() drives the dialog, and each test then compares what reached the
// document, a section or the printer.
class PageDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // The unit is a global that the dialog itself can change, so it is saved here and put back in
    // TearDown.
    SavedUnit = ZqDefaultMeasureUnit;
    ZqDefaultMeasureUnit = ZqUnitCm;
    Install({Office(Folder()), Plotter(Folder())});
    Load(11906, 16838, 1800, 1440);
    Dlg.SetEditBox(&Editor);
  }
  // The printer object goes before the service is replaced, and the printers are probed again
  // afterwards so that the globals describe the restored service.
  void TearDown() override {
    SetPrintDialogDriver(nullptr);
    SetPrinterObject(nullptr);
    SetPrinterService(std::make_shared<TCupsPrinterService>());
    ZqProbePrinters();
    ZqDefaultMeasureUnit = SavedUnit;
  }

  static std::string Folder() { return ::testing::TempDir(); }

  // The current printer object is dropped before the service changes, and probing comes last
  // because it reads the new list. With an empty list it leaves ZqNoPrinterInstalled set.
  void Install(std::vector<TFilePrinterSettings> printers) {
    SetPrinterObject(nullptr);
    InstallFilePrinters(std::move(printers));
    ZqProbePrinters();
  }

  // A document of that paper with margins left and right of lr and top
  // and bottom of tb.
  void Load(int32_t w, int32_t h, int32_t lr, int32_t tb) {
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw" +
                            std::to_string(w) + "\\paperh" + std::to_string(h) + "\\margl" +
                            std::to_string(lr) + "\\margr" + std::to_string(lr) + "\\margt" +
                            std::to_string(tb) + "\\margb" + std::to_string(tb) +
                            "\\f0\\fs24\n\\pard One\\par\n}";
    TMemoryStream stream;
    stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    // Writing leaves the position at the end of the stream; loading has to begin at the start.
    stream.SetPosition(0);
    ASSERT_TRUE(Editor.RTFData()->LoadFromStream(stream, u"RTF", false));
    ASSERT_TRUE(Editor.CheckHasBody());
    Editor.ReformatAll(false, false);
    // Clears what loading set, so a later Modified() speaks for the dialog alone.
    Editor.SetModified(false);
  }

  TTextHeader* Layout() { return Editor.Header(); }

  // Runs the dialog (for Sec when given); Answer gets the form once it is
  // up and must end it.
  bool Run(const std::function<void(TZqPageProp&)>& answer, TZqRTFSectionProps* sec = nullptr) {
    bool answered = false;
    Dlg.OnFormShown = [&](TZqPageProp& form) {
      answered = true;
      answer(form);
      // Handles what the answer left in the queues while the callback is still running.
      Pump();
    };
    const bool result = sec != nullptr ? Dlg.ExecuteEx(sec, nullptr) : Dlg.Execute();
    EXPECT_TRUE(answered);
    // After each run the dialog object must hold neither the form nor the section, whichever way
    // the form was closed. A section left behind would turn the next plain Execute into a section
    // edit.
    EXPECT_EQ(Dlg.dia, nullptr);
    EXPECT_EQ(Dlg.FSecProp, nullptr);
    return result;
  }

  // A section of its own page and margins (a copy of the document's).
  TZqRTFSectionProps* OwnSection(bool ownPage, bool ownMargins) {
    // The section starts with the document's values. The selection decides which of them count as
    // its own; without page size or margins in it, the section inherits them.
    TZqRTFSectionProps* sec = Editor.RTFData()->AddSectionProps();
    sec->TakeDefaultLayoutValues();
    TZqRTFSectionPropsSelect select;
    if (ownPage) select.Include(zqsec_PageSize);
    if (ownMargins) select.Include(zqsec_Margins);
    sec->Setselect(select);
    return sec;
  }

  // Returns a copy, so a mode read before a run can be compared with one read after it.
  DEVMODEW PrinterMode() {
    UnicodeString device, driver, port;
    HDEVMODE mode = nullptr;
    Printer().GetPrinter(device, driver, port, mode);
    return mode->Mode();
  }

  uint8_t SavedUnit = ZqUnitCm;
  TZqRichText Editor{nullptr};
  // Declared after Editor and therefore destroyed before it, as the dialog holds a pointer to the
  // editor.
  TZqPagePropDlg Dlg;
};

TEST_F(PageDialog, ListsThePrintersPapersAndSelectsTheDocumentsPaper) {
  EXPECT_FALSE(Run([](TZqPageProp& f) {
    EXPECT_EQ(Items(f.cbxPaperSize),
              (std::vector<std::string>{"Custom Size", "A4", "A5", "Letter"}));
    // Index 0 is the custom size, so the printer's papers start at 1. The size edits are locked
    // while a listed paper is selected.
    EXPECT_EQ(f.cbxPaperSize->currentIndex(), 1);
    EXPECT_FALSE(f.PW->isEnabled());
    EXPECT_FALSE(f.PH->isEnabled());
    // A4 in twips: 210 mm / 25.4 * 1440 = 11905.5, rounded to 11906, and 297 mm gives 16838.
    EXPECT_EQ(f.Twips(f.PW), 11906);
    EXPECT_EQ(f.Twips(f.PH), 16838);
    EXPECT_EQ(f.Twips(f.ML), 1800);
    EXPECT_EQ(f.Twips(f.MB), 1440);
    // Every length edit starts in the default unit; the header distances
    // show three places.
    for (TZqValueEdit* edit : {f.PW, f.PH, f.ML, f.MR, f.MT, f.MB, f.MH, f.MF}) {
      EXPECT_EQ(edit->UnitType(), euCm);
    }
    EXPECT_EQ(f.MH->Precision, 3);
    EXPECT_TRUE(f.btnPrinter->isEnabled());
    // The document prints headers and footers: their distances are
    // offered, the form grew for them and the picture is there.
    EXPECT_TRUE(f.HeaderFooterShown());
    EXPECT_FALSE(f.MH->isHidden());
    EXPECT_FALSE(f.PreviewPanel->isHidden());
    EXPECT_GE(f.Margins->geometry().bottom(), f.MF->geometry().bottom());
    EXPECT_GT(f.btnOK->y(), f.Margins->geometry().bottom());
    EXPECT_GT(f.Orientation->y(), f.PaperSize->geometry().bottom());
    // When this variable names a file, a picture of the form is saved there; otherwise the step is
    // skipped.
    if (const char* out = std::getenv("ZQ_PAGE_DIALOG_SHOT")) {
      EXPECT_TRUE(f.Widget()->grab().save(QString::fromUtf8(out)));
    }
    f.btnCancel->click();
  }));
}

TEST_F(PageDialog, TypingTheExactSizeOfAListedPaperSelectsItAndLocksTheSize) {
  Load(10000, 15000, 1440, 1440);
  struct Case {
    const char* width;
    const char* height;
    int item;
  };
  // The first entry too; a size off by more than 13 twips selects none.
  const Case cases[] = {{"21.00", "29.70", 1}, {"14.80", "21.00", 2}, {"21.59", "27.94", 3},
                        {"21.00", "29.80", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Each run ends with Cancel, so the document keeps its 10000 x 15000 twips and every case
    // starts from the custom size again.
    Run([&](TZqPageProp& f) {
      EXPECT_EQ(f.cbxPaperSize->currentIndex(), 0);
      EXPECT_TRUE(f.PW->isEnabled());
      // The paper is found once both lengths fit. 21.00 x 29.70 cm is 11906 x 16838 twips, which
      // is A4; 29.80 cm is about 16894 twips, some 56 too many, and stays custom.
      TypeCm(f.PW, c.width);
      TypeCm(f.PH, c.height);
      EXPECT_EQ(f.cbxPaperSize->currentIndex(), c.item);
      EXPECT_EQ(f.PW->isEnabled(), c.item == 0);
      EXPECT_EQ(f.PH->isEnabled(), c.item == 0);
      f.btnCancel->click();
    });
  }
}

TEST_F(PageDialog, ChoosingAPaperSetsTheSizeAndOkWritesTheLayout) {
  Dlg.UpdatePrinter = true;
  const DEVMODEW before = PrinterMode();
  EXPECT_TRUE(Run([](TZqPageProp& f) {
    Choose(f.cbxPaperSize, 2);
    EXPECT_EQ(f.Twips(f.PW), 8391);
    EXPECT_EQ(f.Twips(f.PH), 11906);
    // Going back to the custom size unlocks the edits but keeps the A5 size as a starting point.
    Choose(f.cbxPaperSize, 0);
    EXPECT_TRUE(f.PW->isEnabled());
    EXPECT_EQ(f.Twips(f.PW), 8391);
    // The second radio button is landscape.
    f.Orientation->findChildren<QRadioButton*>().at(1)->click();
    TypeCm(f.MT, "2.00");
    f.btnOK->click();
  }));
  // Landscape is kept as a flag of its own: width and height stay those of the upright A5 page.
  EXPECT_EQ(Layout()->LogPageWidth(), 8391);
  EXPECT_EQ(Layout()->LogPageHeight(), 11906);
  EXPECT_TRUE(Layout()->Landscape());
  EXPECT_EQ(Layout()->TopMargin(), 1134);
  // What was not touched keeps its exact value, though the edits show it
  // rounded to two places of a centimetre.
  EXPECT_EQ(Layout()->LeftMargin(), 1800);
  EXPECT_EQ(Layout()->RightMargin(), 1800);
  EXPECT_TRUE(Editor.Modified());
  // OK passes the paper and its orientation to the printer.
  const DEVMODEW after = PrinterMode();
  // Makes sure the printer was not on A5 from the start, or the next check would prove nothing.
  EXPECT_NE(before.dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(after.dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(after.dmOrientation, DMORIENT_LANDSCAPE);
}

// Without UpdatePrinter, and in section mode, OK leaves the printer as it
// was.
TEST_F(PageDialog, OkLeavesThePrinterAloneWithoutUpdatePrinterOrForASection) {
  for (const bool update : {false, true}) {
    SCOPED_TRACE(update);
    Dlg.UpdatePrinter = update;
    const DEVMODEW before = PrinterMode();
    // The first round edits the document with UpdatePrinter off, the second a section with it on,
    // so each round has just one reason to leave the printer alone.
    TZqRTFSectionProps* sec = update ? OwnSection(true, false) : nullptr;
    EXPECT_TRUE(Run(
        [](TZqPageProp& f) {
          Choose(f.cbxPaperSize, 2);
          f.Orientation->findChildren<QRadioButton*>().at(1)->click();
          f.btnOK->click();
        },
        sec));
    const DEVMODEW after = PrinterMode();
    EXPECT_EQ(after.dmPaperSize, before.dmPaperSize);
    EXPECT_EQ(after.dmOrientation, before.dmOrientation);
  }
}

TEST_F(PageDialog, ZeroSizeGivesCustomSize) {
  TZqRTFSectionProps* sec = OwnSection(true, false);
  // Page size is selected as the section's own, so the form gets these zeros and not the
  // document's size.
  sec->_Layout.paperw = 0;
  sec->_Layout.paperh = 0;
  Run([](TZqPageProp& f) {
    EXPECT_EQ(f.cbxPaperSize->currentIndex(), 0);
    EXPECT_TRUE(f.PW->isEnabled());
    // One missing side is enough for the custom size, even when the other one fits A4. The call
    // with both sides further down shows that the same list does find A4.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{11906, 0}, std::pair{0, 16838}}) {
      f.FillPaperList(w, h);
      EXPECT_EQ(f.cbxPaperSize->currentIndex(), 0);
    }
    f.FillPaperList(11906, 16838);
    EXPECT_EQ(f.cbxPaperSize->currentIndex(), 1);
    f.btnCancel->click();
  }, sec);
}

TEST_F(PageDialog, MarginsAreBoundWhenTheEditIsLeft) {
  Run([](TZqPageProp& f) {
    // Left beyond the paper width minus the right margin is cut back.
    TypeCm(f.ML, "30.00");
    // Typing alone does not bind: 30 cm stand as 17008 twips until the edit loses the focus.
    EXPECT_EQ(f.Twips(f.ML), 17008);
    Leave(f.ML);
    EXPECT_EQ(f.Twips(f.ML), 11906 - 1800);
    // Every check reads the values afresh, the left margin first: a
    // wider right margin cuts the left one back.
    TypeCm(f.MR, "5.00");
    Leave(f.MR);
    EXPECT_EQ(f.Twips(f.MR), 2835);
    // The right margin keeps its 5 cm, 2835 twips, and the left one drops from 10106 to 9071 so
    // that the two together just fill the width.
    EXPECT_EQ(f.Twips(f.ML), 11906 - 2835);
    TypeCm(f.MB, "29.00");
    Leave(f.MB);
    EXPECT_EQ(f.Twips(f.MB), 16441);
    // The same order holds vertically: the bottom margin stays and the top one is cut from 1440 to
    // 397.
    EXPECT_EQ(f.Twips(f.MT), 16838 - 16441);
    // A negative value is refused.
    f.MT->setText(QStringLiteral("-1"));
    Leave(f.MT);
    EXPECT_EQ(f.Twips(f.MT), 0);
    // Header and footer distances are not bound.
    TypeCm(f.MH, "40.000");
    Leave(f.MH);
    // 40 cm are more than the height of the page, and the value still stands.
    EXPECT_EQ(f.Twips(f.MH), 22677);
    f.btnCancel->click();
  });
}

TEST_F(PageDialog, SectionModeHidesPictureAndDistancesAndWritesThatSectionOnly) {
  struct Case {
    bool ownPage, ownMargins;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.ownPage);
    Load(11906, 16838, 1800, 1440);
    TZqRTFSectionProps* sec = OwnSection(c.ownPage, c.ownMargins);
    EXPECT_TRUE(Run([](TZqPageProp& f) {
      EXPECT_TRUE(f.FSectionMode);
      EXPECT_TRUE(f.PreviewPanel->isHidden());
      EXPECT_FALSE(f.HeaderFooterShown());
      EXPECT_TRUE(f.MH->isHidden());
      // Without the picture the lower panel moves to the top and the form shrinks to its height.
      EXPECT_EQ(f.ClientHeight(), f.Panel2->height());
      EXPECT_EQ(f.Panel2->y(), 0);
      Choose(f.cbxPaperSize, 3);
      TypeCm(f.ML, "3.00");
      f.btnOK->click();
    }, sec));
    EXPECT_EQ(sec->LogPageWidth(), 12240);
    // 3.00 cm are 1701 twips. The right margin was not touched and keeps 1800.
    EXPECT_EQ(sec->LeftMargin(), 1701);
    EXPECT_EQ(sec->RightMargin(), 1800);
    // In the second case the section inherited both groups; changing a value makes that group its
    // own.
    EXPECT_TRUE(sec->select().Contains(zqsec_PageSize));
    EXPECT_TRUE(sec->select().Contains(zqsec_Margins));
    EXPECT_EQ(Layout()->LogPageWidth(), 11906);
    EXPECT_EQ(Layout()->LeftMargin(), 1800);
  }
  // The section a click on its page frame names is edited the same way;
  // a later plain call edits the document again.
  TZqRTFSectionProps* sec = OwnSection(true, true);
  // No section is passed to Run here: plain Execute has to pick it up from the editor.
  Editor._CurrentSection = sec;
  Run([](TZqPageProp& f) {
    EXPECT_TRUE(f.FSectionMode);
    f.btnCancel->click();
  });
  Editor._CurrentSection = nullptr;
  Run([](TZqPageProp& f) {
    EXPECT_FALSE(f.FSectionMode);
    f.btnCancel->click();
  });
  // Unchanged values leave a section's inheritance alone.
  TZqRTFSectionProps* plain = OwnSection(false, false);
  EXPECT_TRUE(Run([](TZqPageProp& f) { f.btnOK->click(); }, plain));
  // OK without a change must not mark page size or margins as the section's own, or it would stop
  // following the document.
  EXPECT_TRUE(plain->select().Empty());
}

TEST_F(PageDialog, HeaderDistancesAreNotOfferedWhenTheDocumentPrintsNoHeaders) {
  Editor.PrintParameter()->SetPrintHeaderFooter(zqrNever);
  Run([](TZqPageProp& f) {
    EXPECT_FALSE(f.HeaderFooterShown());
    EXPECT_FALSE(f.PreviewPanel->isHidden());
    f.btnCancel->click();
  });
  Editor.PrintParameter()->SetPrintHeaderFooter(zqrOnAllPages);
  // Here the document does print headers, so it is the option that hides the distances together
  // with the picture.
  Dlg.Options = {ppoNoPagePreview};
  Run([](TZqPageProp& f) {
    EXPECT_FALSE(f.HeaderFooterShown());
    EXPECT_TRUE(f.PreviewPanel->isHidden());
    f.btnCancel->click();
  });
}

TEST_F(PageDialog, EscapeAndCancelWriteNothing) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape);
    EXPECT_FALSE(Run([&](TZqPageProp& f) {
      Choose(f.cbxPaperSize, 2);
      TypeCm(f.ML, "4.00");
      f.Orientation->findChildren<QRadioButton*>().at(1)->click();
      if (escape) {
        f.ML->setFocus();
        // The key goes to a margin edit that has the focus, so the edit has to let Escape through
        // to the form.
        QTest::keyClick(f.ML, Qt::Key_Escape);
      } else {
        f.btnCancel->click();
      }
    }));
    EXPECT_EQ(Layout()->LogPageWidth(), 11906);
    EXPECT_EQ(Layout()->LeftMargin(), 1800);
    EXPECT_FALSE(Layout()->Landscape());
    EXPECT_FALSE(Editor.Modified());
  }
}

TEST_F(PageDialog, ThePrinterButtonWithAnotherPrinterRebuildsTheListAndRaisesTheMargins) {
  Load(11906, 16838, 300, 300);
  int setups = 0;
  // Stands in for the user in the printer setup: picks Plotter in the box named "printer" and
  // accepts. The counter shows how often a setup was opened.
  SetPrintDialogDriver([&](QDialog& form) {
    ++setups;
    auto* printer = form.findChild<QComboBox*>(QStringLiteral("printer"));
    printer->setCurrentIndex(printer->findText(QStringLiteral("Plotter")));
    return true;
  });
  EXPECT_TRUE(Run([](TZqPageProp& f) {
    // Not from the button: nothing happens.
    f.btnPrinterClick(nullptr);
    EXPECT_EQ(f.cbxPaperSize->count(), 4);
    f.btnPrinter->click();
    EXPECT_EQ(Items(f.cbxPaperSize), (std::vector<std::string>{"Custom Size", "A3", "A2"}));
    // The A4 page is not on the new printer's list, so its default paper A3 is taken together with
    // its size.
    EXPECT_EQ(f.cbxPaperSize->currentIndex(), 1);
    EXPECT_EQ(f.Twips(f.PW), 16838);
    EXPECT_EQ(f.Twips(f.PH), 23811);
    // 10 mm and 15 mm at 600 dots per inch.
    EXPECT_EQ(f.Twips(f.ML), 566);
    // The border goes through whole printer dots: 10 mm are 236 dots and 236 * 1440 / 600 gives
    // 566 twips; 15 mm are 354 dots and 850 twips. The margins of 300 lie below both and are
    // raised.
    EXPECT_EQ(f.Twips(f.MR), 566);
    EXPECT_EQ(f.Twips(f.MT), 850);
    EXPECT_EQ(f.Twips(f.MB), 850);
    // The form becomes active again when the setup closes: what the
    // printer gave stays.
    f.FormActivate();
    EXPECT_EQ(f.Twips(f.MT), 850);
    EXPECT_EQ(f.Twips(f.PW), 16838);
    // The border stays a lower bound of the margins.
    TypeCm(f.ML, "0.50");
    // 0.50 cm are about 283 twips, less than the border, so leaving the edit raises the margin to
    // 566 again.
    Leave(f.ML);
    EXPECT_EQ(f.Twips(f.ML), 566);
    f.btnOK->click();
  }));
  // One setup for two calls: the call without the button as sender opened none.
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(Printer().Printers().Strings(Printer().PrinterIndex()), u"Plotter");
  EXPECT_EQ(Layout()->LogPageWidth(), 16838);
  EXPECT_EQ(Layout()->TopMargin(), 850);
}

TEST_F(PageDialog, CancelledPrinterSetupChangesNothingAndTheBorderCanBeIgnored) {
  Load(11906, 16838, 100, 100);
  SetPrintDialogDriver([](QDialog&) { return false; });
  Run([](TZqPageProp& f) {
    f.btnPrinter->click();
    EXPECT_EQ(f.cbxPaperSize->count(), 4);
    EXPECT_EQ(f.Twips(f.ML), 100);
    f.btnCancel->click();
  });
  SetPrintDialogDriver([](QDialog&) { return true; });
  // The setup is now accepted with the same printer. Its 5 mm border is about 283 twips, yet with
  // ppoNoMimimumMargins the margins of 100 stay, and so do the 57 twips typed below.
  Dlg.Options = {ppoGetPrinterPaperList, ppoNoMimimumMargins};
  Run([](TZqPageProp& f) {
    f.btnPrinter->click();
    EXPECT_EQ(f.Twips(f.ML), 100);
    EXPECT_EQ(f.Twips(f.MT), 100);
    TypeCm(f.ML, "0.10");
    Leave(f.ML);
    EXPECT_EQ(f.Twips(f.ML), 57);
    f.btnCancel->click();
  });
}

TEST_F(PageDialog, AUserDefinedPrinterPaperOf210By297MillimetresGivesTwips) {
  DEVMODEW mode = PrinterMode();
  // dmFields tells which members of the mode count; a size set without its flags could be ignored.
  mode.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION;
  mode.dmPaperSize = DMPAPER_USER;
  // Paper lengths in a device mode are in tenths of a millimetre, so 2100 is 210 mm.
  mode.dmPaperWidth = 2100;
  mode.dmPaperLength = 2970;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  TDeviceModeBlock block(mode);
  Printer().SetPrinter(u"Office", UnicodeString(), UnicodeString(), &block);
  Run([](TZqPageProp& f) {
    // Starts at 1 so that a call that leaves the values alone cannot pass for a result.
    int32_t width = 1, height = 1;
    f.ReadPrinterPaper(width, height);
    // The size comes back upright although the mode is landscape; the orientation is carried
    // separately by the radio group.
    EXPECT_EQ(width, 11906);
    EXPECT_EQ(height, 16838);
    // A user-defined paper stays on the custom entry, even though its size is that of A4.
    EXPECT_EQ(f.cbxPaperSize->currentIndex(), 0);
    EXPECT_EQ(f.Orientation->ItemIndex(), 1);
    EXPECT_FALSE(f.FLocked);
    f.btnCancel->click();
  });
}

TEST_F(PageDialog, WithoutPrintersTheBuiltInSizesAreOffered) {
  Install({});
  ASSERT_TRUE(ZqNoPrinterInstalled);
  Run([](TZqPageProp& f) {
    // The custom size and ten built-in papers.
    EXPECT_EQ(f.cbxPaperSize->count(), 11);
    EXPECT_EQ(f.cbxPaperSize->itemText(0).toStdString(), "Custom Size");
    EXPECT_FALSE(f.btnPrinter->isEnabled());
    f.btnPrinterClick(&f);
    EXPECT_EQ(f.cbxPaperSize->count(), 11);
    f.btnCancel->click();
  });
}

TEST_F(PageDialog, ChangingTheUnitOfOneEditChangesAllAndTheDefault) {
  Run([](TZqPageProp& f) {
    f.MT->SetUnitType(euInch);
    for (TZqValueEdit* edit : {f.PW, f.PH, f.ML, f.MR, f.MT, f.MB, f.MH, f.MF}) {
      EXPECT_EQ(edit->UnitType(), euInch);
    }
    EXPECT_EQ(ZqDefaultMeasureUnit, ZqUnitInch);
    // 1800 / 1440 = 1.25 inches.
    EXPECT_EQ(f.ML->text().toStdString(), "1.25 in");
    f.PW->SetUnitType(euPt);
    EXPECT_EQ(f.MB->UnitType(), euPt);
    // Points are passed on to the other edits but do not become the default unit, which stays at
    // inches.
    EXPECT_EQ(ZqDefaultMeasureUnit, ZqUnitInch);
    f.MB->SetUnitType(euCm);
    // Exact values survive the round of units.
    EXPECT_EQ(f.Twips(f.ML), 1800);
    EXPECT_EQ(f.Twips(f.PW), 11906);
    f.btnCancel->click();
  });
  EXPECT_EQ(ZqDefaultMeasureUnit, ZqUnitCm);
}

TEST_F(PageDialog, BuildingWithoutShowingAndWithoutAnEditorShowsNothing) {
  bool shown = false;
  Dlg.OnFormShown = [&](TZqPageProp&) { shown = true; };
  Dlg._CreateFormAndFree();
  // Gives a show that was merely posted the chance to happen before the flag is checked.
  Pump();
  EXPECT_FALSE(shown);
  EXPECT_EQ(Dlg.dia, nullptr);
  EXPECT_EQ(Dlg.FSecProp, nullptr);
  TZqRTFSectionProps* sec = OwnSection(true, true);
  // Set by hand, without a run: freeing the form has to clear the section here too.
  Dlg.FSecProp = sec;
  Dlg._CreateFormAndFree();
  EXPECT_EQ(Dlg.FSecProp, nullptr);
  EXPECT_TRUE(Dlg.Implements(3));
}

TEST_F(PageDialog, TheEditorOpensItAsItsCollectionsPageDialog) {
  TZqDialogCollection collection(nullptr);
  collection.SetPageDialog(&Dlg);
  Editor.SetZqDialogCollection(&collection);
  // Takes the editor away from the dialog, so the one found in the form must have come through
  // OpenDialog.
  Dlg.SetEditBox(nullptr);
  for (const TZqCustomRtfEditDialog kind : {zqdiaPageSetup, zqdiaSectionPageSetup}) {
    SCOPED_TRACE(int(kind));
    // Starts with the wrong value, so the check after the call also fails if the form did not come
    // up. Without a current section both kinds edit the document.
    bool section = true;
    Dlg.OnFormShown = [&](TZqPageProp& f) {
      section = f.FSectionMode;
      EXPECT_EQ(f.EditBox, &Editor);
      f.btnOK->click();
    };
    EXPECT_TRUE(Editor.OpenDialog(kind, UnicodeString()));
    EXPECT_FALSE(section);
  }
  // The collection is local to the test and the editor outlives it, so the link is cut first.
  Editor.SetZqDialogCollection(nullptr);
}

TEST_F(PageDialog, ThePictureKeepsTheProportionsAndDrawsLinesInScale) {
  struct Case {
    int32_t w, h;
    bool landscape;
    RECT page;
    int32_t step;
  };
  // A box of 432 x 169: the larger side takes 149 pixels.
  const Case cases[] = {
      {11906, 16838, false, {163, 10, 268, 159}, 3},
      {11906, 16838, true, {141, 32, 290, 137}, 3},
      {0, 0, false, {215, 84, 216, 85}, 42912},
      {1440, 1440, false, {141, 10, 290, 159}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    // For A4 the height takes 149 pixels and the width 149 * 11906 / 16838 = 105, centred in the
    // box from 163 to 268. The line steps agree with 288 twips at that scale: 149 * 288 / 16838 =
    // 2.5, rounded to 3, and 29.8, rounded to 30, for the small square page. A size of zero counts
    // as 1, which avoids a division by zero and gives 149 * 288 = 42912.
    const TZqPagePicture p =
        ZqPagePictureGeometry(432, 169, c.w, c.h, c.landscape, 1440, 1440, 1440, 1440);
    EXPECT_EQ(p.Page.left, c.page.left);
    EXPECT_EQ(p.Page.top, c.page.top);
    EXPECT_EQ(p.Page.right, c.page.right);
    EXPECT_EQ(p.Page.bottom, c.page.bottom);
    EXPECT_EQ(p.LineStep, c.step);
  }
  const TZqPagePicture a4 =
      ZqPagePictureGeometry(432, 169, 11906, 16838, false, 1800, 1440, 1800, 1440);
  // The text area lies inside the one-pixel frame: the page starts at 163, the frame takes one
  // pixel, and 1800 twips are 16 pixels at this scale. 1440 twips are 13.
  EXPECT_EQ(a4.TextLeft, 164 + 16);
  EXPECT_EQ(a4.TextTop, 11 + 13);
  EXPECT_EQ(a4.TextRight, 267 - 16);
  EXPECT_EQ(a4.TextBottom, 158 - 13);

  Run([&](TZqPageProp& f) {
    QImage image(f.PagePreview->size(), QImage::Format_RGB32);
    // Cyan does not occur in the picture, so a pixel that is still cyan was not painted.
    image.fill(Qt::cyan);
    {
      QPainter painter(&image);
      f.PagePreviewPaint(painter);
    }
    auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };
    // The geometry is worked out again for the actual size of the preview, which need not be the
    // 432 x 169 used above.
    const TZqPagePicture p = ZqPagePictureGeometry(image.width(), image.height(), 11906, 16838,
                                                   false, 1800, 1440, 1800, 1440);
    EXPECT_EQ(at(p.Page.left, p.Page.top), QColor(Qt::black));
    EXPECT_EQ(at(p.Page.left + 3, p.Page.top + 3), QColor(Qt::white));
    EXPECT_EQ(at(p.Page.left - 2, p.Page.top), QColor(Qt::cyan));
    // The shadow below the page.
    EXPECT_EQ(at(p.Page.left + 5, p.Page.bottom), QColor(Qt::black));
    // The first text line, the fourth (shorter) and the empty fifth.
    const int first = p.TextTop + 1;
    EXPECT_EQ(at(p.TextLeft + 1, first), QColor(Qt::black));
    EXPECT_EQ(at(p.TextRight - 2, first), QColor(Qt::black));
    const int fourth = first + 3 * p.LineStep;
    EXPECT_EQ(at(p.TextRight - 2, fourth), QColor(Qt::white));
    EXPECT_EQ(at(p.TextLeft + 2, fourth), QColor(Qt::black));
    EXPECT_EQ(at(p.TextLeft + 2, first + 4 * p.LineStep), QColor(Qt::white));
    f.btnCancel->click();
  });
}

// Over the PDF queue of a print server of the test's own, the list holds
// every page size the queue offers, under the queue's names for them.
TEST_F(PageDialog, TheListOfACupsPdfQueueHoldsEverySizeItOffers) {
  TPrivatePrintServer server;
  ASSERT_TRUE(server.Start()) << server.Error();
  std::set<std::string> sizes;
  // Asks the queue itself for its options, so the expected sizes do not depend on the code under
  // test.
  if (FILE* pipe = popen(("lpoptions -h " + server.Server() + " -p PDF -l").c_str(), "r")) {
    char line[4096];
    while (fgets(line, sizeof line, pipe) != nullptr) {
      const std::string text(line);
      // The line has the form "PageSize/label: choices", with an asterisk before the current
      // choice. Other options are skipped.
      if (text.rfind("PageSize/", 0) != 0) continue;
      std::istringstream choices(text.substr(text.find(':') + 1));
      std::string choice;
      while (choices >> choice) {
        if (choice[0] == '*') choice.erase(0, 1);
        // A variant of a size ("A4.Fullbleed") is the same paper.
        choice = choice.substr(0, choice.find('.'));
        // The set folds variants such as "A4" and "A4.Fullbleed" into one. "Custom" is left out
        // because the dialog adds an entry of its own for it.
        if (!choice.empty() && choice != "Custom") sizes.insert(choice);
      }
    }
    pclose(pipe);
  }
  // Stops the test if the command gave nothing useful, as the count below would then be compared
  // with an empty list.
  ASSERT_GT(sizes.size(), 10u);
  // The printer object of the file printers is dropped before the service changes, and the new
  // queue is known after the probe.
  SetPrinterObject(nullptr);
  SetPrinterService(std::make_shared<TCupsPrinterService>());
  ZqProbePrinters();
  ASSERT_FALSE(ZqNoPrinterInstalled);
  Run([&](TZqPageProp& f) {
    EXPECT_EQ(static_cast<size_t>(f.cbxPaperSize->count()), sizes.size() + 1);
    for (const char* common : {"A4", "US Letter", "US Legal", "A3", "A5"}) {
      SCOPED_TRACE(common);
      // Index 0 is the custom size and -1 means not found, so a paper of the queue has to lie
      // above 0.
      EXPECT_GT(f.cbxPaperSize->findText(QString::fromLatin1(common)), 0);
    }
    // The queue's default paper is A4 or Letter; the document's A4 is
    // selected.
    EXPECT_EQ(f.cbxPaperSize->currentText(), QStringLiteral("A4"));
    f.btnCancel->click();
  });
}

}  // namespace page_dialog_test
