// The printers, papers and jobs of a real print server: a private cupsd
// with a PDF queue (see private_print_server.h), started once for these
// tests and stopped after them, also when one fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/device_mode.h"
#include "platform/print/cups_service.h"
#include "platform/print/printer.h"
#include "platform/rtl/utf.h"
#include "tests/platform/print/print_test_support.h"
#include "tests/platform/print/private_print_server.h"

namespace {

class PrintServer : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Server = new TPrivatePrintServer;
    Started = Server->Start();
  }
  static void TearDownTestSuite() {
    SetPrinterObject(nullptr);
    SetPrinterService(nullptr);
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(Started) << Server->Error();
    Server->Use();
    SetPrinterService(std::make_shared<TCupsPrinterService>());
    SetPrinterObject(nullptr);
  }
  void TearDown() override { SetPrinterObject(nullptr); }

  // The page sizes the queue offers as lpoptions lists them (variants
  // such as "A4.Fullbleed" and the custom size left out), and the default.
  static std::set<std::string> OfferedSizes(std::string& preset) {
    std::set<std::string> sizes;
    const TRun run = RunTool("lpoptions -h " + Server->Server() + " -p PDF -l");
    std::istringstream lines(run.Output);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("PageSize/", 0) != 0) continue;
      std::istringstream choices(line.substr(line.find(':') + 1));
      std::string choice;
      while (choices >> choice) {
        const bool chosen = choice[0] == '*';
        if (chosen) choice.erase(0, 1);
        choice = choice.substr(0, choice.find('.'));
        if (choice.empty() || choice == "Custom") continue;
        sizes.insert(choice);
        if (chosen) preset = choice;
      }
    }
    return sizes;
  }

  static TPrivatePrintServer* Server;
  static bool Started;
};

TPrivatePrintServer* PrintServer::Server = nullptr;
bool PrintServer::Started = false;

TEST_F(PrintServer, ListsItsQueueAsTheDefaultPrinter) {
  TCupsPrinterService service;
  const std::vector<TPrinterEntry> printers = service.Printers();
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_EQ(Utf8Encode(printers[0].Device), "PDF");
  EXPECT_TRUE(printers[0].IsDefault);
  EXPECT_NE(Utf8Encode(printers[0].Port).find("cups-pdf:/"), std::string::npos);
  EXPECT_TRUE(PrinterInstalledProbe());
  TPrinter& printer = Printer();
  ASSERT_EQ(printer.Printers().Count(), 1);
  EXPECT_EQ(printer.Printers().Strings(0), u"PDF");
  EXPECT_EQ(printer.PrinterIndex(), 0);
}

// Every page size the queue offers is a paper of its own, under the
// queue's name for it: also sizes that share one standard size (US
// Letter and ANSI A) and sizes a little off the standard (the queue's
// A5 is 421 x 595 points).
TEST_F(PrintServer, PapersAreEverySizeTheQueueOffers) {
  std::string preset;
  const std::set<std::string> offered = OfferedSizes(preset);
  ASSERT_GT(offered.size(), 10u);
  TCupsPrinterService service;
  TPrinterCapabilities caps;
  ASSERT_TRUE(service.Capabilities(u"PDF", caps));
  std::set<std::string> keys;
  std::set<int16_t> codes;
  for (const TPaperInfo& paper : caps.Papers) {
    keys.insert(paper.Key);
    codes.insert(paper.Code);
  }
  EXPECT_EQ(keys, offered);
  EXPECT_EQ(codes.size(), caps.Papers.size()) << "each code names one paper";
  ASSERT_GE(caps.DefaultPaper, 0);
  ASSERT_LT(caps.DefaultPaper, static_cast<int>(caps.Papers.size()));
  EXPECT_EQ(caps.Papers[caps.DefaultPaper].Key, preset);
  struct TCase {
    const char* Key;
    const char* Name;
    int16_t Code;
    int32_t Width;  // hundredths of a millimetre
    int32_t Length;
  };
  const TCase cases[] = {
      {"A5", "A5", DMPAPER_A5, 14852, 20990},
      {"A4", "A4", DMPAPER_A4, 20990, 29704},
      {"Letter", "US Letter", DMPAPER_LETTER, 21590, 27940},
      {"Legal", "US Legal", DMPAPER_LEGAL, 21590, 35560},
      {"AnsiA", "ANSI A", 0, 21590, 27940},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    const TPaperInfo* found = nullptr;
    for (const TPaperInfo& paper : caps.Papers) {
      if (paper.Key == c.Key) found = &paper;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Utf8Encode(found->Name), c.Name);
    if (c.Code != 0) {
      EXPECT_EQ(found->Code, c.Code);
    }
    EXPECT_NEAR(found->Width, c.Width, 2);
    EXPECT_NEAR(found->Length, c.Length, 2);
  }
}

// A document printed through the printer object comes out of the queue as
// a PDF with its pages, its text and the paper chosen for it.
TEST_F(PrintServer, APrintedDocumentComesOutOfTheQueue) {
  TPrinterCapabilities caps;
  ASSERT_TRUE(TCupsPrinterService().Capabilities(u"PDF", caps));
  int16_t a5 = 0;
  for (const TPaperInfo& paper : caps.Papers) {
    if (paper.Key == "A5") a5 = paper.Code;
  }
  ASSERT_NE(a5, 0);
  TPrinter& printer = Printer();
  UnicodeString device, driver, port;
  HDEVMODE handle = nullptr;
  printer.GetPrinter(device, driver, port, handle);
  DEVMODEW* mode = DevModeLock(handle);
  ASSERT_NE(mode, nullptr);
  mode->dmFields |= DM_PAPERSIZE;
  mode->dmPaperSize = a5;
  DevModeUnlock(handle);
  printer.SetTitle(u"Server job");
  printer.BeginDoc();
  printer.Canvas().Font().SetSize(24);
  printer.Canvas().TextOut(600, 600, u"Walrus first");
  printer.NewPage();
  printer.Canvas().TextOut(600, 600, u"Walrus second");
  printer.EndDoc();
  const std::vector<std::string> documents = Server->WaitForDocuments(1);
  ASSERT_EQ(documents.size(), 1u) << Server->Log();
  const std::vector<std::pair<double, double>> sizes = PdfPageSizes(documents[0]);
  ASSERT_EQ(sizes.size(), 2u);
  for (const auto& [w, h] : sizes) {
    EXPECT_NEAR(w, 421, 2);
    EXPECT_NEAR(h, 595, 2);
  }
  const TRun text = RunTool("pdftotext " + Quoted(documents[0]) + " -");
  ASSERT_EQ(text.Code, 0) << text.Output;
  EXPECT_NE(text.Output.find("Walrus first"), std::string::npos) << text.Output;
  EXPECT_NE(text.Output.find("Walrus second"), std::string::npos) << text.Output;
}

}  // namespace
