/*
 * Drives the Windows-style printer functions and the printer object against two printers that
 * write their jobs as files into a scratch folder. The tests first compare lists, capabilities,
 * device modes and context measures with the settings those printers were installed with. Then
 * they print: a context or the printer object starts a document, draws pages and ends it, the
 * service's job record gives the path of the result, and command line tools read that file back.
 * The fixture installs the printers and drops the shared printer object before each test, so a
 * selection or an open document does not carry over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/gdi/fonts.h"
#include "platform/gdi/printer_dc.h"
#include "platform/print/printer.h"
#include "platform/rtl/utf.h"
#include "tests/platform/print/print_test_support.h"

namespace {

// A test that installs other printers must drop the printer object again afterwards, as SetUp
// does, before it calls Printer().
class FilePrinter : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(Folder.Path().empty());
    Service = InstallTestPrinters(Folder.Path());
    SetPrinterObject(nullptr);
  }
  void TearDown() override { SetPrinterObject(nullptr); }

  // Declared before Service and therefore destroyed after it, so the folder is still there when
  // the fixture lets go of its service.
  TScratchFolder Folder;
  std::shared_ptr<TFilePrinterService> Service;
};

TEST_F(FilePrinter, ListsPrintersWithTheDefaultChosen) {
  TPrinter& printer = Printer();
  ASSERT_EQ(printer.Printers().Count(), 2);
  EXPECT_EQ(printer.Printers().Strings(0), u"Office");
  EXPECT_EQ(printer.Printers().Strings(1), u"Draft");
  // Office is selected without a call because its settings mark it as the default.
  EXPECT_EQ(printer.PrinterIndex(), 0);
  EXPECT_TRUE(PrinterInstalledProbe());

  UnicodeString device, driver, port;
  HDEVMODE mode = nullptr;
  printer.SetPrinterIndex(1);
  printer.GetPrinter(device, driver, port, mode);
  EXPECT_EQ(device, u"Draft");
  // The settings of Draft name no driver, so this is the stand-by name; its port, in contrast, is
  // set explicitly.
  EXPECT_EQ(driver, u"File printer");
  EXPECT_EQ(port, u"file:draft");
  ASSERT_NE(mode, nullptr);
  DEVMODEW* m = DevModeLock(mode);
  EXPECT_EQ(m->dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(std::u16string(m->dmDeviceName), u"Draft");
  // The first unlock pairs with the DevModeLock above and succeeds; the second finds no lock left
  // and returns false.
  EXPECT_TRUE(DevModeUnlock(mode));
  EXPECT_FALSE(DevModeUnlock(mode));

  // Index -1 asks for the default printer and reads back as its real index, 0. With two printers,
  // 2 is the first index out of range.
  printer.SetPrinterIndex(-1);
  EXPECT_EQ(printer.PrinterIndex(), 0);
  EXPECT_THROW(printer.SetPrinterIndex(2), EPrinter);
  printer.GetPrinter(device, driver, port, mode);
  EXPECT_EQ(device, u"Office");
  // Office was installed without a port, and its output folder is reported in that place.
  EXPECT_EQ(port, Utf8Decode(Folder.Path()));
}

TEST_F(FilePrinter, CapabilitiesComeFromTheMediaTables) {
  // With no buffer the call returns the number of entries. It is asserted because the arrays below
  // have exactly four places and the later calls fill them without being told a size.
  ASSERT_EQ(DeviceCapabilitiesW(u"Office", nullptr, DC_PAPERS, nullptr, nullptr), 4);
  WORD codes[4];
  POINT sizes[4];
  char16_t names[4][kPaperNameLength];
  DeviceCapabilitiesW(u"Office", nullptr, DC_PAPERS, codes, nullptr);
  DeviceCapabilitiesW(u"Office", nullptr, DC_PAPERSIZE, sizes, nullptr);
  DeviceCapabilitiesW(u"Office", nullptr, DC_PAPERNAMES, names, nullptr);
  EXPECT_EQ(codes[0], DMPAPER_A4);
  // Sizes are in tenths of a millimetre: 210 x 297 mm gives 2100 x 2970. The card paper is
  // installed as 10000 x 15000 hundredths, so it comes back as 1000 x 1500.
  EXPECT_EQ(sizes[0].x, 2100);
  EXPECT_EQ(sizes[0].y, 2970);
  EXPECT_EQ(std::u16string(names[0]), u"A4");
  EXPECT_EQ(codes[1], DMPAPER_A5);
  EXPECT_EQ(codes[2], DMPAPER_LETTER);
  // The card has no standard paper code, so it gets one above DMPAPER_USER, which is 256.
  EXPECT_GT(codes[3], 256);
  EXPECT_EQ(sizes[3].x, 1000);
  EXPECT_EQ(sizes[3].y, 1500);
  // Each name fills a fixed-width slot, and the last character of the slot must still be a
  // terminator.
  EXPECT_EQ(names[3][kPaperNameLength - 1], u'\0');

  ASSERT_EQ(DeviceCapabilitiesW(u"Office", nullptr, DC_BINS, nullptr, nullptr), 3);
  WORD bins[3];
  char16_t binNames[3][kBinNameLength];
  DeviceCapabilitiesW(u"Office", nullptr, DC_BINS, bins, nullptr);
  DeviceCapabilitiesW(u"Office", nullptr, DC_BINNAMES, binNames, nullptr);
  EXPECT_EQ(bins[0], DMBIN_AUTO);
  EXPECT_EQ(bins[1], DMBIN_MANUAL);
  // "tray-3" has no standard bin code either; it gets one from the range that starts at
  // DMBIN_USER, and a readable name made from its keyword.
  EXPECT_GE(bins[2], DMBIN_USER);
  EXPECT_EQ(std::u16string(binNames[2]), u"Tray 3");
  EXPECT_EQ(DeviceCapabilitiesW(u"Office", nullptr, DC_DUPLEX, nullptr, nullptr), 1);
  EXPECT_EQ(DeviceCapabilitiesW(u"Draft", nullptr, DC_DUPLEX, nullptr, nullptr), 0);
  EXPECT_EQ(DeviceCapabilitiesW(u"Nowhere", nullptr, DC_PAPERS, nullptr, nullptr), -1);
}

TEST_F(FilePrinter, DeviceModeRoundTripsThroughSetAndGetPrinter) {
  TPrinter& printer = Printer();
  DEVMODEW wanted;
  // A field counts only when its flag is set here, so a value added below needs its flag too.
  wanted.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION | DM_DUPLEX |
                    DM_DEFAULTSOURCE | DM_COPIES;
  // DMPAPER_USER takes the size from the width and length fields, in tenths of a millimetre: 123.4
  // x 234.5 mm.
  wanted.dmPaperSize = DMPAPER_USER;
  wanted.dmPaperWidth = 1234;
  wanted.dmPaperLength = 2345;
  wanted.dmOrientation = DMORIENT_LANDSCAPE;
  wanted.dmDuplex = DMDUP_VERTICAL;
  wanted.dmDefaultSource = DMBIN_MANUAL;
  wanted.dmCopies = 3;
  TDeviceModeBlock block(wanted);
  printer.SetPrinter(u"Office", u"", u"", &block);

  UnicodeString device, driver, port;
  HDEVMODE mode = nullptr;
  printer.GetPrinter(device, driver, port, mode);
  EXPECT_EQ(device, u"Office");
  const DEVMODEW* got = DevModeLock(mode);
  EXPECT_EQ(got->dmPaperSize, DMPAPER_USER);
  EXPECT_EQ(got->dmPaperWidth, 1234);
  EXPECT_EQ(got->dmPaperLength, 2345);
  EXPECT_EQ(got->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(got->dmDuplex, DMDUP_VERTICAL);
  EXPECT_EQ(got->dmDefaultSource, DMBIN_MANUAL);
  EXPECT_EQ(got->dmCopies, 3);
  EXPECT_EQ(std::u16string(got->dmDeviceName), u"Office");
  DevModeUnlock(mode);
  // The printer object's own properties must follow the device mode that was set, not keep earlier
  // values.
  EXPECT_EQ(printer.Copies(), 3);
  EXPECT_EQ(printer.Orientation(), poLandscape);
  // The information context measures the user size, landscape: 234.5 mm
  // and 123.4 mm at 600 dpi.
  EXPECT_EQ(GetDeviceCaps(printer.Handle(), PHYSICALWIDTH), 5539);
  // Landscape swaps the sides. 2345 / 254 * 600 is 5539.4 and 1234 / 254 * 600 is 2914.96, so the
  // dots are rounded to the nearest, not cut off.
  EXPECT_EQ(GetDeviceCaps(printer.Handle(), PHYSICALHEIGHT), 2915);

  EXPECT_THROW(printer.SetPrinter(u"Nowhere", u"", u"", nullptr), EPrinter);
}

TEST_F(FilePrinter, ContextsHaveTheResolutionPageAndMargins) {
  // Width and Height are the whole sheet in dots; HorzRes and VertRes are what remains inside the
  // margins. For A4 portrait, 4961 - 2 * 118 = 4725 and 7016 - 2 * 118 = 6780. Draft has no
  // margins, so both pairs agree, and its unequal resolutions turn 8.5 x 11 inches into 2550 x
  // 1650.
  struct TCase {
    const char16_t* Device;
    int16_t Paper;
    int16_t Orientation;
    int DpiX, DpiY, Width, Height, OffsetX, OffsetY, HorzRes, VertRes;
  };
  // 5 mm at 600 dpi is 118 dots; A4 is 4961 x 7016 dots.
  const TCase cases[] = {
      {u"Office", DMPAPER_A4, DMORIENT_PORTRAIT, 600, 600, 4961, 7016, 118, 118, 4725, 6780},
      {u"Office", DMPAPER_A4, DMORIENT_LANDSCAPE, 600, 600, 7016, 4961, 118, 118, 6780, 4725},
      {u"Draft", DMPAPER_LETTER, DMORIENT_PORTRAIT, 300, 150, 2550, 1650, 0, 0, 2550, 1650},
  };
  for (const TCase& c : cases) {
    DEVMODEW mode;
    mode.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    mode.dmPaperSize = c.Paper;
    mode.dmOrientation = c.Orientation;
    // An information context must measure the same as a printing one, since layout may be computed
    // on the first and drawn on the second.
    for (bool information : {false, true}) {
      SCOPED_TRACE(testing::Message() << Utf8Encode(c.Device) << " " << c.Orientation << " "
                                      << information);
      HDC dc = information ? CreateICW(nullptr, c.Device, nullptr, &mode)
                           : CreateDCW(nullptr, c.Device, nullptr, &mode);
      ASSERT_NE(dc, nullptr);
      EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
      EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.DpiX);
      EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.DpiY);
      EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.Width);
      EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.Height);
      EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), c.OffsetX);
      EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), c.OffsetY);
      EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.HorzRes);
      EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.VertRes);
      DeleteDC(dc);
    }
  }
  EXPECT_EQ(CreateDCW(nullptr, u"Nowhere", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateICW(nullptr, u"Nowhere", nullptr, nullptr), nullptr);
}

// The minus sign asks for the height of the characters without internal leading: 100 dots at 600
// dpi are 12 points. The caller owns the font and deletes it.
HFONT TestFont(int height) {
  LOGFONTW lf{};
  lf.lfHeight = -height;
  lf.lfWeight = 400;
  const std::u16string face = u"Liberation Sans";
  // Copies no terminator; the zeroed structure supplies it.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

void Write(HDC dc, int x, int y, const std::u16string& text) {
  ExtTextOutW(dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

// The page sizes pdfinfo reports, "W x H" in points rounded.
std::vector<std::string> PageSizes(const std::string& path, int pages) {
  // The page range makes pdfinfo print one "Page N size" line per page; without it there is a
  // single "Page size" line, which the pattern below does not match. A missing page gives a
  // shorter list, so the caller's comparison fails.
  const TRun info = RunTool(std::string(ZQ_PDFINFO) + " -f 1 -l " + std::to_string(pages) + " " +
                            Quoted(path));
  std::vector<std::string> out;
  const std::regex size(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
  for (std::sregex_iterator i(info.Output.begin(), info.Output.end(), size), end; i != end; ++i) {
    // Rounding hides the fractions of metric paper: A4 is 595.28 x 841.89 points and becomes "595
    // x 842".
    out.push_back(std::to_string(std::lround(std::stod((*i)[1]))) + " x " +
                  std::to_string(std::lround(std::stod((*i)[2]))));
  }
  return out;
}

TEST_F(FilePrinter, JobOfMixedPagesGivesAValidPdf) {
  DEVMODEW mode;
  mode.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_DUPLEX;
  mode.dmPaperSize = DMPAPER_A4;
  mode.dmOrientation = DMORIENT_PORTRAIT;
  mode.dmCopies = 2;
  mode.dmDuplex = DMDUP_VERTICAL;
  HDC dc = CreateDCW(nullptr, u"Office", nullptr, &mode);
  ASSERT_NE(dc, nullptr);
  HFONT font = TestFont(100);
  DOCINFOW info;
  info.lpszDocName = u"Three pages";
  ASSERT_GT(StartDocW(dc, &info), 0);

  ASSERT_GT(StartPage(dc), 0);
  HGDIOBJ old = SelectObject(dc, font);
  Write(dc, 100, 100, u"Alpha first page");
  HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
  RECT box{100, 400, 1000, 800};
  FillRect(dc, &box, brush);
  Rectangle(dc, 1200, 400, 2000, 800);
  EndPage(dc);

  DEVMODEW landscape;
  landscape.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  landscape.dmPaperSize = DMPAPER_A5;
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  // Paper may change between pages of one document, and the same context is returned. A5 landscape
  // is 210 x 148 mm, which at 600 dpi gives 4961 x 3496 dots.
  ASSERT_EQ(ResetDCW(dc, &landscape), dc);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 4961);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 3496);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(ResetDCW(dc, &mode), nullptr);  // not inside a page
  Write(dc, 100, 100, u"Bravo second page");
  EndPage(dc);

  ASSERT_EQ(ResetDCW(dc, &mode), dc);
  ASSERT_GT(StartPage(dc), 0);
  Write(dc, 100, 100, u"Charlie third page");
  // Takes the test font out of the context, so that it can be deleted later.
  SelectObject(dc, old);
  // The third page has no EndPage of its own; EndDoc has to finish it, and the job must still
  // count three pages.
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  DeleteObject(font);
  DeleteObject(brush);

  const std::vector<TFileJob> jobs = Service->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Pages, 3);
  EXPECT_EQ(jobs[0].Title, u"Three pages");
  // The job options are those of the device mode the document began with.
  const TJobOptions expected{{"media", "iso_a4_210x297mm"},
                             {"sides", "two-sided-long-edge"},
                             {"copies", "2"},
                             {"multiple-document-handling", "separate-documents-uncollated-copies"},
                             {"media-source", "auto"},
                             {"job-name", "Three pages"}};
  // The A5 page in the middle leaves no trace in the options. Vertical duplex becomes the long
  // edge, and the mode names neither a bin nor collation, which gives "auto" and uncollated
  // copies.
  EXPECT_EQ(jobs[0].Options, expected);
  const std::string path = jobs[0].Path;
  EXPECT_EQ(std::filesystem::path(path).filename(), "Three pages.pdf");
  // Each page keeps its own size in the file: A5 landscape is 595 x 420 points between two A4
  // pages.
  EXPECT_EQ(PageSizes(path, 3), (std::vector<std::string>{"595 x 842", "595 x 420", "595 x 842"}));
  const TRun text = RunTool(std::string(ZQ_PDFTOTEXT) + " " + Quoted(path) + " -");
  const size_t a = text.Output.find("Alpha first page");
  const size_t b = text.Output.find("Bravo second page");
  const size_t c = text.Output.find("Charlie third page");
  ASSERT_NE(a, std::string::npos) << text.Output;
  ASSERT_NE(b, std::string::npos) << text.Output;
  ASSERT_NE(c, std::string::npos) << text.Output;
  // The order of the words in the extracted text shows the order of the pages.
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // qpdf also ends with a nonzero code for mere warnings, so these fail the test too.
  const TRun check = RunTool(std::string(ZQ_QPDF) + " --check " + Quoted(path));
  EXPECT_EQ(check.Code, 0) << check.Output;
  // Text stays text: the page is not an image.
  const TRun images = RunTool("pdfimages -list " + Quoted(path));
  // The first and last positions are equal when the word occurs once or not at all, as both are
  // then npos; a second occurrence makes them differ.
  EXPECT_EQ(images.Output.find("image"), images.Output.rfind("image")) << images.Output;
}

TEST_F(FilePrinter, OffsetsPlaceDrawingOnThePaper) {
  // A box at device (0, 0) lies at the 5 mm margin of the paper: its
  // top-left corner, seen through the text layout of pdftotext -bbox, is
  // checked through a word placed there.
  HDC dc = CreateDCW(nullptr, u"Office", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  HFONT font = TestFont(200);
  DOCINFOW info;
  info.lpszDocName = u"Offsets";
  ASSERT_GT(StartDocW(dc, &info), 0);
  StartPage(dc);
  SelectObject(dc, font);
  // Makes (0, 0) the top-left corner of the text, so the word's box can be compared with the
  // margins.
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  Write(dc, 0, 0, u"Corner");
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  DeleteObject(font);
  const std::string path = Service->Jobs().at(0).Path;
  const TRun box = RunTool(std::string(ZQ_PDFTOTEXT) + " -bbox " + Quoted(path) + " -");
  const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)")re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(box.Output, m, word)) << box.Output;
  // 5 mm = 14.17 points; the glyph's own side bearing adds a little.
  EXPECT_NEAR(std::stod(m[1]), 14.17, 2.0);
  // 118 dots at 600 dpi are 14.16 points. Without the offset the values would lie near zero, well
  // outside the tolerance.
  EXPECT_NEAR(std::stod(m[2]), 14.17, 3.0);
}

TEST_F(FilePrinter, AbortAndFailuresLeaveNoFile) {
  // Other programs print through the shared temporary folder at the same
  // time; this test watches a temporary folder of its own.
  std::string own = (std::filesystem::temp_directory_path() / "zq-print-test-own-XXXXXX").string();
  // mkdtemp writes the real name into the string. This happens before TMPDIR changes, so the
  // folder lies in the usual temporary folder.
  ASSERT_NE(mkdtemp(own.data()), nullptr);
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
  setenv("TMPDIR", own.c_str(), 1);
  // A destructor does this so that it also happens when an assertion leaves the test early or an
  // exception passes. The error code form of remove_all keeps it from throwing there.
  struct TRestore {
    std::string Own, Saved;
    bool Had;
    ~TRestore() {
      if (Had)
        setenv("TMPDIR", Saved.c_str(), 1);
      else
        unsetenv("TMPDIR");
      std::error_code ec;
      std::filesystem::remove_all(Own, ec);
    }
  } restore{own, savedTmp, oldTmp != nullptr};
  // Lists names that begin with "zq-print-" but not with "zq-print-test-", so working files count
  // and the tests' own folders do not. The temporary folder is looked up on each call, hence after
  // TMPDIR was changed.
  const auto leftovers = [] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
      if (e.path().filename().string().rfind("zq-print-", 0) == 0 &&
          e.path().filename().string().rfind("zq-print-test-", 0) != 0) {
        out.push_back(e.path().string());
      }
    }
    return out;
  };
  const auto before = leftovers();
  TPrinter& printer = Printer();
  printer.SetTitle(u"Dropped");
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  printer.Canvas().TextOut(10, 10, u"never printed");
  // A second page is begun so that Abort has both a finished page and an open one to discard.
  printer.NewPage();
  EXPECT_EQ(printer.PageNumber(), 2);
  printer.Abort();
  EXPECT_FALSE(printer.Printing());
  // The flag outlasts the document, so a caller can still tell an aborted job from a finished one.
  EXPECT_TRUE(printer.Aborted());
  EXPECT_TRUE(Folder.Files().empty());
  EXPECT_TRUE(Service->Jobs().empty());
  EXPECT_EQ(leftovers(), before);
  EXPECT_THROW(printer.EndDoc(), EPrinter);
  EXPECT_THROW(printer.NewPage(), EPrinter);

  // A printer whose folder is gone fails at EndDoc, with a reason.
  TFilePrinterSettings lost;
  lost.Device = u"Lost";
  lost.OutputFolder = Folder.Path() + "/missing";
  InstallFilePrinters({lost});
  // From here on the test calls Printer() anew; the reference taken above belongs to the object
  // dropped here.
  SetPrinterObject(nullptr);
  Printer().BeginDoc();
  Printer().Canvas().TextOut(10, 10, u"lost");
  try {
    Printer().EndDoc();
    ADD_FAILURE() << "EndDoc succeeded";
  } catch (const EPrinter& e) {
    EXPECT_STREQ(e.what(), "The output folder of the printer does not exist");
  }
  // A failed EndDoc still ends the document, and its working file must be gone as well.
  EXPECT_FALSE(Printer().Printing());
  EXPECT_EQ(leftovers(), before);

  // A context deleted in the middle of a document cancels it.
  InstallTestPrinters(Folder.Path());
  // The service just installed is not kept in a variable, so this part is judged by the files
  // alone.
  HDC dc = CreateDCW(nullptr, u"Office", nullptr, nullptr);
  DOCINFOW info;
  StartDocW(dc, &info);
  StartPage(dc);
  DeleteDC(dc);
  EXPECT_TRUE(Folder.Files().empty());
  EXPECT_EQ(leftovers(), before);
}

TEST_F(FilePrinter, PrinterObjectPrintsThroughItsCanvas) {
  TPrinter& printer = Printer();
  printer.SetPrinterIndex(1);  // PostScript, 300 x 150 dpi
  printer.SetTitle(u"Notes: draft/1");
  printer.SetOrientation(poLandscape);
  // Letter in landscape is 11 inches wide: 11 * 300 = 3300 dots, with no margins to take off.
  EXPECT_EQ(printer.PageWidth(), 3300);
  printer.BeginDoc();
  // Copies cannot change and a second document cannot begin while one is open. Both refusals must
  // leave the running job intact, as the checks after EndDoc show.
  EXPECT_THROW(printer.SetCopies(2), EPrinter);
  EXPECT_THROW(printer.BeginDoc(), EPrinter);
  EXPECT_EQ(GetDeviceCaps(printer.Handle(), LOGPIXELSY), 150);
  printer.Canvas().TextOut(100, 100, u"Landscape draft");
  printer.NewPage();
  printer.Canvas().TextOut(100, 100, u"Second");
  printer.EndDoc();
  const std::vector<TFileJob> jobs = Service->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  // Draft is installed as a printer that does not take PDF, so its job arrives as PostScript.
  EXPECT_EQ(jobs[0].Format, "application/postscript");
  EXPECT_EQ(jobs[0].Pages, 2);
  // The colon and the slash of the title become underscores; a slash left in would name a
  // subfolder.
  EXPECT_EQ(std::filesystem::path(jobs[0].Path).filename(), "Notes_ draft_1.ps");
  const TRun head = RunTool("head -c 4 " + Quoted(jobs[0].Path));
  EXPECT_EQ(head.Output, "%!PS");
  EXPECT_GT(printer.Fonts().Count(), 0);
  EXPECT_NE(printer.Fonts().IndexOf(u"Liberation Sans"), -1);
}

}  // namespace
