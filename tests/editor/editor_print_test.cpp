// Printing an editor's pages to file printers that write PDF: page
// ranges, odd and even pages, nested jobs, titles, print options, the
// printer setup of each page, paper bins, and the editor's paper list.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/printer_service.h"
#include "platform/print/cups_service.h"
#include "platform/print/file_printer.h"
#include "platform/print/printer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoPapers.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/editor/editor_test_support.h"
#include "tests/platform/print/print_test_support.h"

namespace {

using namespace editor_test;

// A file printer service that can report a paper of size 0 among its
// papers, as some drivers do.
class TZeroPaperService : public TFilePrinterService {
public:
  using TFilePrinterService::TFilePrinterService;
  // Asks the base class first, so a device it does not know still fails. The extra paper goes in
  // at index 1: the first paper keeps its place and the later ones move up by one, so a reader of
  // the list meets the bad entry between two good ones. Its size is left at the defaults of
  // TPaperInfo.
  bool Capabilities(const UnicodeString& device, TPrinterCapabilities& out) override {
    if (!TFilePrinterService::Capabilities(device, out)) return false;
    if (InsertZeroPaper && out.Papers.size() >= 2) {
      TPaperInfo zero;
      zero.Code = 300;
      zero.Name = u"Broken";
      out.Papers.insert(out.Papers.begin() + 1, zero);
    }
    return true;
  }
  // Read on each call of Capabilities, so a test can set it after SetUp and before it asks for the
  // papers. Install makes a new service and with it turns the flag off again.
  bool InsertZeroPaper = false;
};

// Page-marked text: each page starts with "PAGEn" and ends with a page
// break.
std::string PagedDocument(int pages, const std::string& head = "") {
  // The last page gets no \page, because a trailing break would start one more page and the count
  // that Load checks would be off by one.
  std::string body;
  for (int i = 1; i <= pages; ++i) {
    body += "\\pard PAGE" + std::to_string(i) + " text of page " + std::to_string(i);
    body += i < pages ? "\\par\\page\n" : "\n";
  }
  // Sizes are in twips, 1440 to the inch: 11906 x 16838 is A4 and the margins are one inch.
  // Whatever is passed as head follows these words in the document's properties.
  return Document(body,
                  "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440" + head);
}

struct TPdfPage {
  double Width = 0;
  double Height = 0;
  std::string Text;
};

// The pages of a PDF: sizes in points from pdfinfo, text from pdftotext.
std::vector<TPdfPage> PdfPages(const std::string& path) {
  std::vector<TPdfPage> pages;
  // The page count comes from pdfinfo alone; the text is then dealt out over those pages. A page
  // without text therefore still has an entry and is not lost from the count.
  for (const auto& [w, h] : PdfPageSizes(path)) pages.push_back({w, h, {}});
  EXPECT_FALSE(pages.empty()) << path;
  const TRun text = RunTool("pdftotext -layout " + Quoted(path) + " -");
  EXPECT_EQ(text.Code, 0) << text.Output;
  size_t start = 0;
  for (TPdfPage& page : pages) {
    // pdftotext ends each page with a form feed. With "PAGE1\fPAGE2\f" the first page takes
    // characters 0 to 4 and start moves to 6. When no form feed is left, start goes to the end of
    // the output, where substr still is valid and gives the remaining pages an empty text.
    const size_t end = text.Output.find('\f', start);
    page.Text =
        text.Output.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.Output.size() : end + 1;
  }
  return pages;
}

// The "PAGEn" markers of each page, e.g. {1, 3, 4}.
std::vector<int> PageMarkers(const std::vector<TPdfPage>& pages) {
  std::vector<int> out;
  for (const TPdfPage& page : pages) {
    const size_t at = page.Text.find("PAGE");
    // Skips the four letters of "PAGE" and lets atoi stop at the first character that is no digit:
    // "PAGE3 text of page 3" gives 3. The search is case-sensitive, so the word "page" in the text
    // is not taken for a marker. A page without a marker counts as 0.
    out.push_back(at == std::string::npos ? 0 : std::atoi(page.Text.c_str() + at + 4));
  }
  return out;
}

// Gives each test an editor and a file printer of its own. The printer object, the printer service
// and the print counters are shared by the whole process, so SetUp and TearDown have to put them
// into a known state around each test.
class EditorPrint : public ::testing::Test {
protected:
  void SetUp() override {
    Install(DefaultPrinters());
    editor_test::ResetPrintState();
  }
  // Runs before the members are destroyed, so the scratch folder and the service still exist while
  // the globals let go of them. The CUPS service goes back in so that tests after this one do not
  // find the fixture's printers.
  void TearDown() override {
    SetPrinterObject(nullptr);
    SetPrinterService(std::make_shared<TCupsPrinterService>());
    ZqProbePrinters();
    editor_test::ResetPrintState();
  }

  // "Office": A4 (default), A5, Letter and 100 x 150 mm; two bins; duplex.
  std::vector<TFilePrinterSettings> DefaultPrinters() {
    // The first three papers are known by their media names; the card also states its size in
    // hundredths of a millimetre, 10000 x 15000 for 100 x 150 mm. The margins use the same unit:
    // 500 is 5 mm.
    TFilePrinterSettings office;
    office.Device = u"Office";
    office.Papers = {{"iso_a4_210x297mm"},
                     {"iso_a5_148x210mm"},
                     {"na_letter_8.5x11in"},
                     {"om_card_100x150mm", 10000, 15000}};
    office.DefaultMedia = "iso_a4_210x297mm";
    office.MarginLeft = office.MarginTop = office.MarginRight = office.MarginBottom = 500;
    office.Sources = {"auto", "manual"};
    office.Duplex = true;
    office.OutputFolder = Folder.Path();
    office.IsDefault = true;
    return {office};
  }

  // Also used in the middle of a test to change the printers. The old printer object is dropped
  // before the service is replaced, and the probe comes last so that it sees the new service.
  // Jobs() then starts empty, since the job list belongs to the service. An empty list of printers
  // leaves the program with none installed.
  void Install(std::vector<TFilePrinterSettings> printers) {
    SetPrinterObject(nullptr);
    Service = std::make_shared<TZeroPaperService>(std::move(printers));
    SetPrinterService(Service);
    ZqProbePrinters();
  }

  // Lays out a document of the given pages in the editor.
  void Load(const std::string& rtf, int expectedPages) {
    // A failed ASSERT leaves just this helper, not the test that called it. The page count is
    // checked here because the tests name pages by number, and a different layout would make their
    // later failures hard to read.
    ASSERT_TRUE(ShowLoaded(Editor, rtf, 500, 400));
    ASSERT_EQ(Editor.Memo()->PaintPageCount(), expectedPages);
  }

  // Returns a copy of the list, so a reference into the result lasts no longer than the copy;
  // callers that need more than one expression keep it in a local.
  std::vector<TFileJob> Jobs() const { return Service->Jobs(); }
  // Reads the markers back from the PDF on disk, so it shows what was really printed and in which
  // order. The result is empty when there is no job, and has a 0 for each blank page.
  std::vector<int> LastJobMarkers() {
    const std::vector<TFileJob> jobs = Jobs();
    if (jobs.empty()) return {};
    return PageMarkers(PdfPages(jobs.back().Path));
  }
  TQuorvexBasicEnviroment* Env() { return ZqGlobalEnviroment(); }
  // Returns the device mode by value. It is a snapshot: after another UpdatePrinterProperties it
  // has to be fetched again.
  DEVMODEW PrinterMode() {
    UnicodeString device, driver, port;
    HDEVMODE mode = nullptr;
    Printer().GetPrinter(device, driver, port, mode);
    return mode->Mode();
  }
  // No job open anywhere, and the document not held.
  void ExpectNoJob() {
    // Looks at the shared counters, the editor, the document's lock and the printer, since each of
    // them is raised separately when a job opens. Called after failures and exceptions too, it
    // shows that the levels were given back. EXPECT is used so that one wrong value does not hide
    // the others.
    EXPECT_EQ(Env()->globale_Printing, 0);
    EXPECT_FALSE(Env()->globale_InPrintPages);
    EXPECT_FALSE(Editor.Printing());
    EXPECT_EQ(Editor.RTFData()->LockedForPrinting, 0);
    EXPECT_FALSE(Printer().Printing());
  }

  // Members are destroyed in reverse order, so the editor goes first and the folder that holds the
  // PDF files goes last.
  TScratchFolder Folder;
  std::shared_ptr<TZeroPaperService> Service;
  TZqCustomRtfEdit Editor{nullptr};
};

// ---------------------------------------------------------------- ranges

TEST_F(EditorPrint, PageRangeTextsPrintTheirPagesInOneJob) {
  Load(PagedDocument(4), 4);
  struct TCase {
    const char16_t* Range;
    bool Result;
    std::vector<int> Pages;  // empty: no job
  };
  // Within one item the pages come out ascending, whichever way round it is written: "4-3" prints
  // 3, 4. An item outside the document is skipped, and the result is true as soon as another item
  // printed, as "9, 4" shows. With nothing printed the result is false and no job may have been
  // opened.
  const TCase cases[] = {
      {u"1, 3-4", true, {1, 3, 4}},
      {u"4-3", true, {3, 4}},
      {u" 3 -4", true, {3, 4}},  // both sides of "-" are trimmed
      {u"2", true, {2}},
      {u"0", false, {}},
      {u"0-0, 0", false, {}},
      {u"7-9", false, {}},  // beyond the document: no blank sheet
      {u"9, 4", true, {4}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.Range));
    // Jobs pile up in the service over the whole table, so each case is measured against the count
    // before it.
    const size_t before = Jobs().size();
    EXPECT_EQ(Editor.Print(c.Range), c.Result);
    ExpectNoJob();
    if (c.Pages.empty()) {
      EXPECT_EQ(Jobs().size(), before);
    } else {
      ASSERT_EQ(Jobs().size(), before + 1);
      EXPECT_EQ(LastJobMarkers(), c.Pages);
      EXPECT_EQ(Jobs().back().Pages, static_cast<int>(c.Pages.size()));
    }
  }
}

TEST_F(EditorPrint, AnItemThatIsNoNumberRaisesAndClosesTheJob) {
  Load(PagedDocument(3), 3);
  // Items are converted when their turn comes, not checked up front. "2-" and the empty text fail
  // before a page is printed and open no job; "1, x" and "1,,2" print page 1 first and then raise,
  // which makes the two jobs counted below.
  for (const char16_t* range : {u"1, x", u"2-", u"", u"1,,2"}) {
    SCOPED_TRACE(Utf8Encode(range));
    EXPECT_THROW(Editor.Print(range), EConvertError);
    ExpectNoJob();
  }
  // "1, x" had opened the job for page 1: it was closed and handed over.
  ASSERT_EQ(Jobs().size(), 2u);
  // The last job is the one of "1,,2". Page 2 is absent because the empty item before it raised.
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({1}));
}

// Without an argument Print goes by FPageRange: all pages at first, then the page list. The items
// of a list keep their order, so "3,1" prints page 3 before page 1.
TEST_F(EditorPrint, DefaultRangeFollowsThePrintParameter) {
  Load(PagedDocument(3), 3);
  EXPECT_TRUE(Editor.Print());
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({1, 2, 3}));
  Editor.PrintParameter()->FPageRange = zqrPageList;
  Editor.PrintParameter()->FPageList = u"3,1";
  EXPECT_TRUE(Editor.Print());
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({3, 1}));
  ExpectNoJob();
}

TEST_F(EditorPrint, OddAndEvenPagesKeepThePageSides) {
  Load(PagedDocument(5), 5);
  // The marker texts choose odd or even pages for a single call. FPageSides is compared afterwards
  // because a value left behind would halve the next ordinary print.
  Editor.PrintParameter()->FPageSides = zqsAll;
  EXPECT_TRUE(Editor.Print(u"@@ODD@@"));
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({1, 3, 5}));
  EXPECT_EQ(Editor.PrintParameter()->FPageSides, zqsAll);
  EXPECT_TRUE(Editor.Print(u"@@EVEN@@"));
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({2, 4}));
  EXPECT_EQ(Jobs().size(), 2u);
  // The document's own sides with the default range.
  Editor.PrintParameter()->FPageSides = zqsEven;
  EXPECT_TRUE(Editor.Print());
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({2, 4}));
  EXPECT_EQ(Editor.PrintParameter()->FPageSides, zqsEven);
  ExpectNoJob();
}

// Asking for a side that has no pages counts as nothing printed: the result is false and no empty
// job reaches the printer.
TEST_F(EditorPrint, EvenPagesOfOnePageAreNothing) {
  Load(PagedDocument(1), 1);
  EXPECT_FALSE(Editor.Print(u"@@EVEN@@"));
  EXPECT_TRUE(Jobs().empty());
  ExpectNoJob();
}

TEST_F(EditorPrint, OddAndEvenFailWhenAPageFailed) {
  Load(PagedDocument(5), 5);
  std::vector<int> drawn;
  Editor.OnPrintPage = [&](TObject*, const TZqPaintModes&, int32_t n, int32_t, int32_t,
                           TZqPrintOptions) {
    drawn.push_back(n);
    // A page that fails does not stop the run: page 5 is still drawn after page 3, and page 4
    // comes after page 2 has succeeded. One failure is enough to make the whole call return false.
    return n != 3 && n != 4;
  };
  EXPECT_FALSE(Editor.Print(u"@@ODD@@"));
  EXPECT_FALSE(Editor.Print(u"@@EVEN@@"));
  EXPECT_EQ(drawn, std::vector<int>({1, 3, 5, 2, 4}));
  EXPECT_FALSE(Editor.Print(u"3"));
  // An earlier failure is not carried over: a later call is judged by its own pages.
  EXPECT_TRUE(Editor.Print(u"5"));
  ExpectNoJob();
}

TEST_F(EditorPrint, PrintPagesBackwardsAndCutToTheDocument) {
  Load(PagedDocument(3), 3);
  // Here the order of the arguments is the printing order, unlike a range text, where "3-1" would
  // come out ascending.
  EXPECT_TRUE(Editor.PrintPages(3, 1));
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({3, 2, 1}));
  // Both ends are cut to the pages 1 to 3 and the direction stays: (0, 99) becomes 1 to 3 and (99,
  // 0) becomes 3 to 1. A range that lies wholly outside is not pulled in to the last page but
  // refused, as the call with (7, 9) shows.
  EXPECT_TRUE(Editor.PrintPages(0, 99));
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({1, 2, 3}));
  EXPECT_TRUE(Editor.PrintPages(99, 0));
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({3, 2, 1}));
  // Pages beyond the document open no job.
  const size_t before = Jobs().size();
  EXPECT_FALSE(Editor.PrintPages(7, 9));
  EXPECT_EQ(Jobs().size(), before);
  ExpectNoJob();
}

// The handler runs while pages are being printed, so its call to PrintPages is a nested one. The
// exception passes out through Print, and ExpectNoJob then checks that the job and the locks were
// undone on the way.
TEST_F(EditorPrint, PrintPagesFromAPrintHandlerIsIllegalRecursion) {
  Load(PagedDocument(2), 2);
  Editor.OnPrintPage = [&](TObject*, const TZqPaintModes&, int32_t, int32_t, int32_t,
                           TZqPrintOptions) { return Editor.PrintPages(1, 1); };
  // Caught by hand instead of with EXPECT_THROW because the message is compared as well.
  try {
    Editor.Print(u"1-2");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Illegal Recursion in PrintPages()!");
  }
  ExpectNoJob();
  // Another editor is refused the same way while pages print.
  TZqCustomRtfEdit other(nullptr);
  ASSERT_TRUE(ShowLoaded(other, PagedDocument(1), 300, 300));
  // The ban holds for the whole process, not for one editor. The new handler keeps a reference to
  // the local editor, so it must not run after this test's scope ends.
  Editor.OnPrintPage = [&](TObject*, const TZqPaintModes&, int32_t, int32_t, int32_t,
                           TZqPrintOptions) { return other.PrintPages(1, 1); };
  EXPECT_THROW(Editor.PrintPages(1, 1), Exception);
  ExpectNoJob();
  EXPECT_FALSE(other.Printing());
}

// ------------------------------------------------------------------ jobs

TEST_F(EditorPrint, TitlesLoseCharactersSpoolersReject) {
  Load(PagedDocument(1), 1);
  // Each rejected character becomes one underscore, so the length of the title stays the same.
  Editor.PrintParameter()->FPrintTitle = u"a/b:c";
  EXPECT_TRUE(Editor.Print(u"1"));
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(Jobs().back().Title, u"a_b_c");
  EXPECT_EQ(Printer().Title(), u"a_b_c");
  // An explicit title wins; "*", "?" and "\" go too.
  ASSERT_TRUE(Editor.BeginPrint(u"x*y?z\\w", 0));
  EXPECT_TRUE(Editor.PrintPages(1, 1));
  EXPECT_TRUE(Editor.EndPrint());
  EXPECT_EQ(Jobs().back().Title, u"x_y_z_w");
}

// The document's print title names every job, not only the first one
// after the printer was made.
TEST_F(EditorPrint, EachJobTakesTheDocumentsPrintTitle) {
  Load(PagedDocument(1), 1);
  for (const char16_t* title : {u"first.rtf", u"second.rtf"}) {
    Editor.PrintParameter()->FPrintTitle = title;
    EXPECT_TRUE(Editor.Print(u"1"));
    ASSERT_FALSE(Jobs().empty());
    EXPECT_EQ(Jobs().back().Title, title);
  }
}

TEST_F(EditorPrint, AnUntitledJobIsNamedByTheTime) {
  Load(PagedDocument(1), 1);
  // The printer keeps the title of its last job, so it is cleared here; the call below gives none
  // either.
  Printer().SetTitle(u"");
  ASSERT_TRUE(Editor.BeginPrint(u"", 0));
  const std::string title = Utf8Encode(Printer().Title());
  // rfind with position 0 tests for a prefix. "Printing " has 9 characters, so a longer title has
  // something after it; the time itself varies and is not compared.
  EXPECT_EQ(title.rfind("Printing ", 0), 0u) << title;
  EXPECT_GT(title.size(), 9u);
  EXPECT_TRUE(Editor.EndPrint());
}

// A job is a count of levels. The call that opens it gets true, and so does the EndPrint that
// closes it; inner calls get false but still count.
TEST_F(EditorPrint, AJobTheApplicationOpenedTakesNestedPages) {
  Load(PagedDocument(4), 4);
  ASSERT_TRUE(Editor.BeginPrint(u"Outer", 0));
  EXPECT_TRUE(Editor.Printing());
  EXPECT_EQ(Editor.RTFData()->LockedForPrinting, 1);
  // False does not mean failure here: the level was added, as the two counters show, and it has to
  // be given back by an EndPrint of its own.
  EXPECT_FALSE(Editor.BeginPrint(u"Inner", 0));  // joins
  EXPECT_EQ(Env()->globale_Printing, 2);
  EXPECT_EQ(Editor.RTFData()->LockedForPrinting, 2);
  EXPECT_TRUE(Editor.Print(u"2"));
  EXPECT_TRUE(Editor.PrintPages(4, 3));
  EXPECT_TRUE(Editor.Print(u"@@ODD@@"));
  EXPECT_FALSE(Editor.EndPrint());  // the outer level goes on
  // The file is handed over when the last level ends, so there is no job in the list yet.
  EXPECT_TRUE(Jobs().empty());
  EXPECT_TRUE(Editor.EndPrint());
  ExpectNoJob();
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(Jobs().back().Title, u"Outer");
  // The pages in call order: 2 from the list, 4 and 3 from the backward range, 1 and 3 from the
  // odd pages. The page counter therefore stands at 5 and runs through the whole job, not per
  // call.
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({2, 4, 3, 1, 3}));
  EXPECT_EQ(Env()->globale_PrintingPageNr, 5);
}

TEST_F(EditorPrint, EndPrintWithoutAJobChangesNothing) {
  Load(PagedDocument(1), 1);
  EXPECT_FALSE(Editor.EndPrint());
  ExpectNoJob();
  // Another editor's job is not this editor's to end.
  TZqCustomRtfEdit other(nullptr);
  ASSERT_TRUE(ShowLoaded(other, PagedDocument(1), 300, 300));
  ASSERT_TRUE(other.BeginPrint(u"Other", 0));
  // The shared counter is 1 at this point, yet the call must leave it alone: whether an editor may
  // end a level depends on its own jobs, not on the global count.
  EXPECT_FALSE(Editor.EndPrint());
  EXPECT_EQ(Env()->globale_Printing, 1);
  EXPECT_TRUE(other.EndPrint());
  EXPECT_EQ(Env()->globale_Printing, 0);
  EXPECT_EQ(other.RTFData()->LockedForPrinting, 0);
}

TEST_F(EditorPrint, AJobThePrinterRefusesIsAFailure) {
  Load(PagedDocument(2), 2);
  auto printers = DefaultPrinters();
  // The folder does not exist, so the output file cannot be created. The failure has to come back
  // as false from both ways of printing, with the counters at zero and no file left over.
  printers[0].OutputFolder = Folder.Path() + "/missing";
  Install(printers);
  EXPECT_FALSE(Editor.Print(u"1-2"));
  EXPECT_FALSE(Editor.PrintPages(1, 2));
  ExpectNoJob();
  EXPECT_TRUE(Folder.Files().empty());
}

TEST_F(EditorPrint, AHandlerDrawsInsteadOfTheEditor) {
  Load(PagedDocument(2), 2);
  std::vector<int> pages;
  std::vector<TZqPaintModes> modes;
  Editor.OnPrintPage = [&](TObject* sender, const TZqPaintModes& mode, int32_t n, int32_t xoff,
                           int32_t yoff, TZqPrintOptions) {
    EXPECT_EQ(sender, &Editor);
    // Printing starts at the paper's corner, before the 5 mm margins.
    EXPECT_EQ(xoff, -GetDeviceCaps(Printer().Handle(), PHYSICALOFFSETX));
    EXPECT_EQ(yoff, -GetDeviceCaps(Printer().Handle(), PHYSICALOFFSETY));
    // Guards against a margin of 0, with which the two comparisons above would hold without
    // proving much. 5 mm are more than 100 dots from about 508 dpi on (5 / 25.4 x 508 = 100).
    EXPECT_GT(-xoff, 100);
    pages.push_back(n);
    modes.push_back(mode);
    return true;
  };
  EXPECT_TRUE(Editor.Print(u"2,1"));
  EXPECT_EQ(pages, std::vector<int>({2, 1}));
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_TRUE(modes[0].Contains(zqpOutputToPrinter));
  EXPECT_TRUE(modes[0].Contains(zqpWhiteIsTransparent));
  // The handler drew nothing: the two pages are blank.
  ASSERT_EQ(Jobs().size(), 1u);
  // The marker 0 stands for a page without text. Both sheets are still in the PDF, so a handler
  // that draws nothing does not drop its page.
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({0, 0}));
}

TEST_F(EditorPrint, PrintOptionsBecomePaintModes) {
  Load(PagedDocument(1), 1);
  struct TCase {
    TZqPrintOptions Option;
    TZqPaintMode Mode;
  };
  const TCase cases[] = {
      {zqIgnoreBorders, zqpNoParLines},
      {zqDontPrintWatermark, zqpNoWatermarks},
      {zqIgnoreShading, zqpNoParShading},
      {zqIgnoreGraphics, zqpNoImages},
      {zqIgnoreText, zqpNoTextAtAll},
      {zqUsePrintPageNumber, zqpUsePrintPageNumberFromEnviroment},
  };
  // Holds the modes of the latest page, copied by the handler. Each option is passed alone, and
  // the inner loop checks that it sets its own mode and none of the other five in the table.
  TZqPaintModes seen;
  Editor.OnPrintPage = [&](TObject*, const TZqPaintModes& mode, int32_t, int32_t, int32_t,
                           TZqPrintOptions) {
    seen = mode;
    return true;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Option);
    EXPECT_TRUE(Editor.PrintPage(1, 0, 0, c.Option));
    EXPECT_TRUE(seen.Contains(c.Mode));
    for (const TCase& other : cases) {
      if (other.Mode != c.Mode) {
        EXPECT_FALSE(seen.Contains(other.Mode));
      }
    }
  }
  // A page list keeps the print page number; a range PrintPages opens
  // itself never uses it.
  Editor.PrintParameter()->FPrintOptions = zqUsePrintPageNumber;
  // The same option in the print parameter is honoured by Print with a page list and dropped by
  // PrintPages, so the two calls are not interchangeable for this mode.
  EXPECT_TRUE(Editor.Print(u"1"));
  EXPECT_TRUE(seen.Contains(zqpUsePrintPageNumberFromEnviroment));
  EXPECT_TRUE(Editor.PrintPages(1, 1));
  EXPECT_FALSE(seen.Contains(zqpUsePrintPageNumberFromEnviroment));

  // Without a handler the text really stays off the paper.
  Editor.OnPrintPage = nullptr;
  Editor.PrintParameter()->FPrintOptions = zqIgnoreText;
  EXPECT_TRUE(Editor.Print(u"1"));
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({0}));
  Editor.PrintParameter()->FPrintOptions = 0;
  EXPECT_TRUE(Editor.Print(u"1"));
  EXPECT_EQ(LastJobMarkers(), std::vector<int>({1}));
  // A page that is not there.
  EXPECT_FALSE(Editor.PrintPage(2, 0, 0, 0));
}

TEST_F(EditorPrint, WithoutPrintersEveryCallIsFalse) {
  Load(PagedDocument(2), 2);
  // The document is loaded while a printer still exists; then the printers are taken away. Each
  // call has to return false without raising and without adding a level.
  Install({});
  ASSERT_TRUE(ZqNoPrinterInstalled);
  EXPECT_FALSE(Editor.Print());
  EXPECT_FALSE(Editor.Print(u"1"));
  EXPECT_FALSE(Editor.Print(u"@@ODD@@"));
  EXPECT_FALSE(Editor.PrintPages(1, 2));
  EXPECT_FALSE(Editor.PrintPage(1, 0, 0, 0));
  EXPECT_FALSE(Editor.BeginPrint(u"x", 0));
  EXPECT_FALSE(Editor.EndPrint());
  ExpectNoJob();
  TStringList bins;
  // An entry put in beforehand shows that the list is neither cleared nor given the caller's first
  // text when there is no printer.
  bins.Add(u"kept");
  Editor.GetPaperBins(&Printer(), &bins, u"First");
  ASSERT_EQ(bins.Count(), 1);
  EXPECT_EQ(bins.Strings(0), u"kept");
  TZqPaperDefinition* kept = Editor.PaperDefs()->Add();
  kept->FDisplayName = u"kept";
  // With a printer present Init would replace this unlocked entry with the built-in table. Without
  // one it leaves the list as it is.
  Editor.PaperDefs()->Init(false);
  EXPECT_EQ(Editor.PaperDefs()->Count(), 1);
}

// --------------------------------------------------------- printer setup

TEST_F(EditorPrint, PaperSizeTakesTheClosestPrinterPaper) {
  Load(PagedDocument(1), 1);
  auto printers = DefaultPrinters();
  // Starts on Letter so that the change to A4 below is visible; with A4 as the default it would
  // pass without a change.
  printers[0].DefaultMedia = "na_letter_8.5x11in";
  Install(printers);
  ASSERT_EQ(PrinterMode().dmPaperSize, DMPAPER_LETTER);
  // The printer's A4 is 11906 x 16838 twips: one twip off still is A4.
  Editor.UpdatePrinterProperties(&Printer(), 0, 11907, 16839);
  DEVMODEW mode = PrinterMode();
  EXPECT_EQ(mode.dmPaperSize, DMPAPER_A4);
  // The device mode counts in tenths of a millimetre: 2100 x 2970 is 210 x 297 mm.
  EXPECT_EQ(mode.dmPaperWidth, 2100);
  EXPECT_EQ(mode.dmPaperLength, 2970);
  EXPECT_EQ(Env()->globale_PaperDEFCodes.size(), 4u);
  // 100 x 100 mm is no paper of the printer: a size of its own.
  Editor.UpdatePrinterProperties(&Printer(), 0, 5669, 5669);
  mode = PrinterMode();
  EXPECT_EQ(mode.dmPaperSize, DMPAPER_USER);
  EXPECT_EQ(mode.dmPaperWidth, 1000);
  EXPECT_EQ(mode.dmPaperLength, 1000);
  // 60 twips off a paper is still that paper (the near match).
  Editor.UpdatePrinterProperties(&Printer(), 0, 8391 + 60, 11906 - 60);
  EXPECT_EQ(PrinterMode().dmPaperSize, DMPAPER_A5);
  // A page that does not exist changes nothing.
  Editor.UpdatePrinterProperties(&Printer(), 5, 11906, 16838);
  EXPECT_EQ(PrinterMode().dmPaperSize, DMPAPER_A5);
}

TEST_F(EditorPrint, ALandscapeSectionTurnsThePaper) {
  Load(PagedDocument(1), 1);
  // The section is changed and then laid out again, so that page 0 already is a landscape page
  // when the printer is set up from it. Turning it back afterwards shows that portrait is set
  // actively and not just left alone.
  Editor.RTFData()->GetSectionProps(0)->SetLandscape(true);
  Editor.ReformatAll(false, false);
  Editor.UpdatePrinterProperties(&Printer(), 0, 0, 0);
  DEVMODEW mode = PrinterMode();
  EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(Printer().Orientation(), poLandscape);
  EXPECT_EQ(mode.dmPaperSize, DMPAPER_A4);  // the paper is described upright
  Editor.RTFData()->GetSectionProps(0)->SetLandscape(false);
  Editor.ReformatAll(false, false);
  Editor.UpdatePrinterProperties(&Printer(), 0, 0, 0);
  EXPECT_EQ(PrinterMode().dmOrientation, DMORIENT_PORTRAIT);
}

TEST_F(EditorPrint, DuplexModesMapOntoTheDeviceMode) {
  Load(PagedDocument(1), 1);
  // The two one-sided values come after the two-sided ones, so they have to switch duplex off and
  // cannot pass on an untouched default.
  const std::pair<TZqDuplexMode, int16_t> cases[] = {
      {2, DMDUP_HORIZONTAL}, {3, DMDUP_VERTICAL}, {1, DMDUP_SIMPLEX}, {0, DMDUP_SIMPLEX}};
  for (const auto& [duplex, expected] : cases) {
    SCOPED_TRACE(duplex);
    Editor.PrintParameter()->FDuplexMode = duplex;
    Editor.UpdatePrinterProperties(&Printer(), 0, 0, 0);
    EXPECT_EQ(PrinterMode().dmDuplex, expected);
  }
}

TEST_F(EditorPrint, TheFirstSheetTakesItsOwnBin) {
  Load(PagedDocument(3), 3);
  TZqPrintParameter* parameter = Editor.PrintParameter();
  parameter->FFirstPagePaperSource = DMBIN_AUTO;
  parameter->FAllPagePaperSource = DMBIN_MANUAL;
  parameter->FDuplexMode = 3;  // both pages of the first sheet
  // With duplex, pages 0 and 1 are the two sides of the first sheet and take the first bin; page 2
  // begins the second sheet and takes the bin for all pages.
  const int16_t expected[] = {DMBIN_AUTO, DMBIN_AUTO, DMBIN_MANUAL};
  for (int page = 0; page < 3; ++page) {
    Editor.UpdatePrinterProperties(&Printer(), page, 0, 0);
    EXPECT_EQ(PrinterMode().dmDefaultSource, expected[page]) << page;
  }
  parameter->FDuplexMode = 1;  // one-sided: only page 0
  Editor.UpdatePrinterProperties(&Printer(), 1, 0, 0);
  EXPECT_EQ(PrinterMode().dmDefaultSource, DMBIN_MANUAL);
  // Once a bin was set, a page without one goes back to none.
  parameter->FFirstPagePaperSource = 0;
  parameter->FAllPagePaperSource = 0;
  Editor.UpdatePrinterProperties(&Printer(), 1, 0, 0);
  EXPECT_EQ(PrinterMode().dmDefaultSource, 0);

  TStringList bins;
  Editor.GetPaperBins(&Printer(), &bins, u"Printer's choice");
  ASSERT_EQ(bins.Count(), 3);
  EXPECT_EQ(bins.Strings(0), u"Printer's choice");
  // The object slot of an entry carries the bin's code as a plain number, not a pointer. It must
  // be cast back and never dereferenced or freed. Entry 0 is the caller's text, so the printer's
  // bins start at 1.
  EXPECT_EQ(reinterpret_cast<intptr_t>(bins.Objects(1)), DMBIN_AUTO);
  EXPECT_EQ(reinterpret_cast<intptr_t>(bins.Objects(2)), DMBIN_MANUAL);
  EXPECT_FALSE(bins.Strings(1).empty());
}

TEST_F(EditorPrint, TheSetupEventSeesEveryPageAndMayChangeTheMode) {
  Load(PagedDocument(2), 2);
  // The event is raised, and the handler's change to the mode is applied, even with this option
  // set.
  Editor.PrintParameter()->FPrintOptions = zqDoNotChangePrinterDefaults;
  struct TCall {
    bool BeforeStartDoc;
    int32_t Page;
    bool HasPar;
    TZqSetupPrinterFields Fields;
  };
  std::vector<TCall> calls;
  Editor.OnSetupPrinterEvent = [&](TObject*, TZqPrintParameter* parameter, TPrinter* printer,
                                   bool before, DEVMODEW* mode, int32_t page, TParagraph* par,
                                   int32_t, const TZqRTFEnginePaintPages&, TZqVirtPage* rtfPage,
                                   TZqSetupPrinterFields& fields) {
    EXPECT_EQ(parameter, Editor.PrintParameter());
    EXPECT_EQ(printer, &Printer());
    EXPECT_NE(rtfPage, nullptr);
    calls.push_back({before, page, par != nullptr, fields});
    mode->dmCopies = 2;  // the handler's own change is applied
  };
  EXPECT_TRUE(Editor.Print(u"1-2"));
  // A lower bound, because the number of calls is not part of the rule. What counts is the first
  // one, for page index 0 before the document starts, and the last one, for index 1 after it has
  // started.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_TRUE(calls.front().BeforeStartDoc);
  EXPECT_EQ(calls.front().Page, 0);
  EXPECT_TRUE(calls.front().HasPar);
  EXPECT_FALSE(calls.back().BeforeStartDoc);
  EXPECT_EQ(calls.back().Page, 1);
  EXPECT_FALSE(calls.front().Fields.Contains(zqPageSize));  // A4 on A4
  ASSERT_EQ(Jobs().size(), 1u);
  bool twoCopies = false;
  // Kept in a local because the loop runs over a member of an element: a temporary list could be
  // gone before the loop begins.
  const std::vector<TFileJob> jobs = Jobs();
  for (const auto& [key, value] : jobs.back().Options) twoCopies |= key == "copies" && value == "2";
  EXPECT_TRUE(twoCopies);
}

TEST_F(EditorPrint, MixedPaperSizesComeOutOnTheirOwnPaper) {
  // A4 portrait, A5 landscape, A4 portrait.
  const std::string rtf = Document(
      "\\sectd\\pgwsxn11906\\pghsxn16838\\pard PAGE1 first A4 page\\par\n"
      "\\sect\\sectd\\lndscpsxn\\pgwsxn11906\\pghsxn8391\\pard PAGE2 landscape A5 page\\par\n"
      "\\sect\\sectd\\pgwsxn11906\\pghsxn16838\\pard PAGE3 last A4 page\n",
      "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134");
  Load(rtf, 3);
  EXPECT_TRUE(Editor.Print());
  ASSERT_EQ(Jobs().size(), 1u);
  const std::string path = Jobs().back().Path;
  const std::vector<TPdfPage> pages = PdfPages(path);
  ASSERT_EQ(pages.size(), 3u);
  // PDF sizes are in points of 20 twips: 11906 / 20 = 595.3, 16838 / 20 = 841.9 and 8391 / 20 =
  // 419.55. The tolerance of one point absorbs rounding on the way through the device mode.
  EXPECT_NEAR(pages[0].Width, 595.3, 1.0);
  EXPECT_NEAR(pages[0].Height, 841.9, 1.0);
  // The landscape page is as wide as A4 is and 419.5 points high, so a page that kept the size of
  // the one before it would be noticed by its height.
  EXPECT_NEAR(pages[1].Width, 595.3, 1.0);
  EXPECT_NEAR(pages[1].Height, 419.5, 1.0);
  EXPECT_NEAR(pages[2].Width, 595.3, 1.0);
  EXPECT_NEAR(pages[2].Height, 841.9, 1.0);
  EXPECT_EQ(PageMarkers(pages), std::vector<int>({1, 2, 3}));
  EXPECT_NE(pages[1].Text.find("landscape A5 page"), std::string::npos) << pages[1].Text;
  const TRun check = RunTool("qpdf --check " + Quoted(path));
  EXPECT_EQ(check.Code, 0) << check.Output;
  // The same pages from the middle on, in a job Print opened for a list.
  EXPECT_TRUE(Editor.Print(u"2-3"));
  const std::vector<TPdfPage> part = PdfPages(Jobs().back().Path);
  ASSERT_EQ(part.size(), 2u);
  EXPECT_NEAR(part[0].Height, 419.5, 1.0);
  EXPECT_NEAR(part[1].Height, 841.9, 1.0);
  // A job the application opened for page 1 begins on A4; its first page
  // is still blank when page 2 takes it, and becomes A5 landscape.
  ASSERT_TRUE(Editor.BeginPrint(u"Outer", 0));
  EXPECT_TRUE(Editor.Print(u"2"));
  EXPECT_TRUE(Editor.Print(u"1"));
  EXPECT_TRUE(Editor.EndPrint());
  const std::vector<TPdfPage> outer = PdfPages(Jobs().back().Path);
  // Two pages, not three: the first blank page was reused, not put out as an empty sheet. Page 1
  // then follows on A4, which shows that the size changes back inside the same job.
  ASSERT_EQ(outer.size(), 2u);
  EXPECT_NEAR(outer[0].Height, 419.5, 1.0);
  EXPECT_NEAR(outer[1].Height, 841.9, 1.0);
  EXPECT_EQ(PageMarkers(outer), std::vector<int>({2, 1}));
}

TEST_F(EditorPrint, PrintingHidesInsertionPointsAndRestoresTheView) {
  Load(PagedDocument(2), 2);
  Editor.SetWordWrap(true);
  Editor.PrintParameter()->FPrintOptions = zqAlwaysHideFieldmarkers;
  TCharacterAttr* insertPoints = Editor.InsertPointAttr();
  ASSERT_NE(insertPoints, nullptr);
  insertPoints->SetHidden(false);
  // Both flags start with the opposite of what is expected, so the test fails if the handler never
  // runs.
  bool hiddenWhilePrinting = false;
  bool wrappedWhilePrinting = true;
  Editor.OnPrintPage = [&](TObject*, const TZqPaintModes&, int32_t, int32_t, int32_t,
                           TZqPrintOptions) {
    // Read from inside the handler because the changed state exists only while a page prints;
    // after Print both settings must be back as they were.
    hiddenWhilePrinting = insertPoints->Hidden();
    wrappedWhilePrinting = Editor.WordWrap();
    return true;
  };
  EXPECT_TRUE(Editor.Print(u"1"));
  EXPECT_TRUE(hiddenWhilePrinting);
  EXPECT_FALSE(wrappedWhilePrinting);
  EXPECT_FALSE(insertPoints->Hidden());
  EXPECT_TRUE(Editor.WordWrap());
}

TEST_F(EditorPrint, AssignPrintPropertiesCopiesViewAndDocumentSettings) {
  Load(PagedDocument(1), 1);
  TZqCustomRtfEdit source(nullptr);
  ASSERT_TRUE(ShowLoaded(source, PagedDocument(1), 300, 300));
  // The options are a set held by value, so the changed copy has to be written back with
  // SetViewOptions to take effect.
  TZqViewOptions view = source.ViewOptions();
  view.Include(zqShowParNames);
  source.SetViewOptions(view);
  source.HyperlinkTextAttr()->SetHidden(true);
  bool watermark = false;
  source.OnPaintWatermark = [&](auto&&...) { watermark = true; };
  // A null source is accepted and must not raise.
  Editor.AssignPrintProperties(nullptr);
  Editor.AssignPrintProperties(&source);
  EXPECT_TRUE(Editor.ViewOptions().Contains(zqShowParNames));
  EXPECT_TRUE(Editor.HyperlinkTextAttr()->Hidden());
  EXPECT_TRUE(static_cast<bool>(Editor.OnPaintWatermark));
}

// ---------------------------------------------------------------- papers

TEST_F(EditorPrint, TheBuiltInPaperTable) {
  TZqPaperDefinitionCollection* papers = Editor.PaperDefs();
  EXPECT_EQ(papers->EditorOwner(), &Editor);
  EXPECT_EQ(papers->Owner(), &Editor);
  // A collection made without an editor has no owner until SetaOwner gives it one.
  TZqPaperDefinitionCollection loose;
  EXPECT_EQ(loose.Owner(), nullptr);
  loose.SetaOwner(&Editor);
  EXPECT_EQ(loose.Owner(), &Editor);
  papers->Init(false);
  struct TRow {
    int32_t Code, Width, Height;
    const char16_t* Name;
  };
  // Widths and heights are in twips. The code -1 marks entries without a printer code; it occurs
  // three times, at 0, 4 and 5, so a search by code cannot tell them apart.
  const TRow rows[] = {
      {-1, 11906, 16441, u"Custom"},
      {1, 12240, 15840, u"Letter 8 1/2 x 11 in"},
      {5, 12240, 20160, u"Legal 8 1/2 x 14 in"},
      {7, 10440, 15120, u"Executive 7.25 x 10.5 in"},
      {-1, 33676, 47622, u"DIN A1 594 x 840 mm"},
      {-1, 23811, 33676, u"DIN A2 420 x 594 mm"},
      {8, 16838, 23811, u"DIN A3 297 x 420 mm"},
      {9, 11906, 16838, u"DIN A4 210 x 297 mm"},
      {11, 8391, 11906, u"DIN A5 148 x 210 mm"},
      {70, 5953, 8391, u"DIN A6 105 x 148 mm"},
  };
  ASSERT_EQ(papers->Count(), 10);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const TZqPaperDefinition* paper = (*papers)[i];
    EXPECT_EQ(paper->DEFCode(), rows[i].Code);
    EXPECT_EQ(paper->Width(), rows[i].Width);
    EXPECT_EQ(paper->Height(), rows[i].Height);
    EXPECT_EQ(paper->DisplayName(), rows[i].Name);
    EXPECT_TRUE(paper->Name().empty());
    EXPECT_FALSE(paper->Locked());
  }
  // Seen as the general collection item, the same paper gives a longer text with its size in it;
  // the paper's own DisplayName is the plain name compared above.
  EXPECT_EQ(static_cast<TCollectionItem*>(papers->Items(7))->DisplayName(),
            u"=DIN A4 210 x 297 mm: 11906 X 16838");
  // "Custom" has the same width but is 397 twips shorter, far more than a match allows. The calls
  // below fix the limit: 13 twips off on either side still match, 14 on one side do not.
  EXPECT_EQ(papers->FindWH(11906, 16838), 7);  // A4, not "Custom"
  EXPECT_EQ(papers->FindWH(11906 + 13, 16838 - 13), 7);
  EXPECT_EQ(papers->FindWH(11906 + 14, 16838), -1);
  EXPECT_EQ(papers->FindWH(11906, 16838 - 14), -1);
  EXPECT_EQ(papers->FindDEF(9), 7);
  EXPECT_EQ(papers->FindDEF(256), -1);
  EXPECT_EQ(papers->FindDEF(-1), 5);  // the last one with the code

  // A locked entry survives and keeps the table out.
  papers->Items(3)->SetLocked(true);
  papers->Init(false);
  ASSERT_EQ(papers->Count(), 1);
  EXPECT_EQ(papers->Items(0)->DisplayName(), u"Executive 7.25 x 10.5 in");
}

TEST_F(EditorPrint, PaperSearchesPreferPrinterCodes) {
  TZqPaperDefinitionCollection papers(&Editor);
  TZqPaperDefinition* coded = papers.Add();
  coded->FWidth = 1000;
  coded->FHeight = 2000;
  coded->FDEFCode = 42;
  // Three papers of the same size now stand at 0, 1 and 2. The codes 256 and 0 do not count as
  // printer codes, so the paper with 42 wins although later entries match as well.
  for (int32_t code : {256, 0}) {
    TZqPaperDefinition* user = papers.Add();
    user->FWidth = 1000;
    user->FHeight = 2000;
    user->FDEFCode = code;
  }
  EXPECT_EQ(papers.FindWH(1005, 1995), 0);
  coded->FDEFCode = 256;
  EXPECT_EQ(papers.FindWH(1005, 1995), 2);  // no printer code: the last match
  EXPECT_EQ(coded->CompareWH(1000, 2000), 0);
  // The sign tells how this paper compares with the given size, and the width decides first: 1000
  // is less than 1100, so the result is -1 although the height of 2000 is greater than 1000.
  EXPECT_EQ(coded->CompareWH(1100, 1000), -1);
  EXPECT_EQ(coded->CompareWH(900, 1000), 1);
  // Assign copies all six fields; SetItem assigns in place.
  coded->FName = u"n";
  coded->FDisplayName = u"d";
  coded->FLocked = true;
  papers.SetItem(1, coded);
  const TZqPaperDefinition* copy = papers.Items(1);
  EXPECT_EQ(copy->Name(), u"n");
  EXPECT_EQ(copy->DisplayName(), u"d");
  EXPECT_EQ(copy->Width(), 1000);
  EXPECT_EQ(copy->Height(), 2000);
  EXPECT_EQ(copy->DEFCode(), 256);
  EXPECT_TRUE(copy->Locked());
}

TEST_F(EditorPrint, PapersFromThePrinter) {
  // Must be set before Init, which is what asks the printer for its papers. The broken paper sits
  // between A4 and A5 there, so A5 at index 1 below shows that it was skipped and left no gap.
  Service->InsertZeroPaper = true;
  TZqPaperDefinitionCollection* papers = Editor.PaperDefs();
  papers->Init(true);
  // A4, (the zero-size paper skipped), A5, Letter, 100 x 150 mm.
  ASSERT_EQ(papers->Count(), 4);
  EXPECT_EQ(papers->Items(0)->DEFCode(), DMPAPER_A4);
  EXPECT_EQ(papers->Items(0)->DisplayName(), u"A4");
  EXPECT_EQ(papers->Items(0)->Width(), 11906);
  EXPECT_EQ(papers->Items(0)->Height(), 16838);
  EXPECT_EQ(papers->Items(1)->DEFCode(), DMPAPER_A5);
  EXPECT_EQ(papers->Items(1)->DisplayName(), u"A5");
  EXPECT_EQ(papers->Items(2)->DEFCode(), DMPAPER_LETTER);
  EXPECT_EQ(papers->Items(2)->DisplayName(), u"Letter");
  // The card has no standard paper code, so its code lies above 256. Its width of 100 mm becomes
  // 5669 twips.
  EXPECT_GT(papers->Items(3)->DEFCode(), 256);
  EXPECT_EQ(papers->Items(3)->Width(), 5669);
  EXPECT_EQ(papers->FindWH(11906, 16838), 0);
  // The document may forbid asking the printer.
  Editor.PrintParameter()->FPrintOptions = zqDontReadPapernamesFromPrinter;
  // With this option a request for the printer's papers falls back to the built-in table, and the
  // four papers read before are replaced, not added to.
  papers->Init(true);
  EXPECT_EQ(papers->Count(), 10);
  EXPECT_EQ(papers->Items(0)->DisplayName(), u"Custom");
}

}  // namespace
