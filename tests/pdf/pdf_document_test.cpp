// The PDF device's document lifecycle and file structure: header versions,
// the cross-reference table and trailer, pages started and ended out of
// order, the player's page size, errors raised while the document closes,
// and input page trees that are damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "tests/pdf/emf_fixtures.h"
#include "tests/pdf/pdf_device_support.h"
#include "tests/pdf/pdf_document_support.h"

using pdf_document_support::ObjectText;
using pdf_document_support::RefAfter;
using pdf_document_support::TDocDevice;

namespace pdf_document_test {

// One page with a rectangle drawn through the content device.
void OnePage(TZqPDFDevice& d, int32_t w = 612, int32_t h = 792) {
  // The resolution is 72 in both directions, so the default 612 x 792 device units are also
  // points.
  d.StartPage(w, h, 72, 72, 0);
  d.FillRect(10, 10, 100, 50, 0x0000FF);
  d.EndPage();
}

TEST(PdfDocument, HeaderVersionsAndComments) {
  struct TCase {
    const char* name;
    void (*set)(TZqPDFDevice&);
    const char* version;
    const char* producerTail;
  };
  // Each setter is a lambda without captures, because the table holds plain function pointers. The
  // version is compared whole, while the tail is searched for in the producer line; its closing CR
  // LF pins it to the end of that line.
  const TCase cases[] = {
      {"plain", [](TZqPDFDevice&) {}, "%PDF-1.2", " 32bit  unicode \r\n"},
      {"transparent bit",
       [](TZqPDFDevice& d) { d.FDeviceModes.Include(zqAllowTransparentBit); }, "%PDF-1.3",
       " unicode \r\n"},
      {"PDF/A level A", [](TZqPDFDevice& d) { d.FPDFAMode = zqdfaLevelA; }, "%PDF-1.4",
       " unicode  #PDF/A-1a\r\n"},
      {"PDF/A level B", [](TZqPDFDevice& d) { d.FPDFAMode = zqdfaLevelB; }, "%PDF-1.4",
       " unicode  #PDF/A-1b\r\n"},
      {"PDF/A 3B", [](TZqPDFDevice& d) { d.FPDFAMode = zqdfaLevel3B; }, "%PDF-1.4",
       " #PDF/A-1b\r\n"},
      {"CID fonts", [](TZqPDFDevice& d) { d.SetCidFontMode(zqCIDUnicode); }, "%PDF-1.4",
       " unicode \r\n"},
      {"needs 1.4", [](TZqPDFDevice& d) { d.Need14 = true; }, "%PDF-1.4", " unicode \r\n"},
  };
  for (const TCase& c : cases) {
    TDocDevice d;
    // The settings go in before BeginDoc, so the whole document, header included, is written under
    // them.
    c.set(d);
    ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
    OnePage(d);
    d.EndDoc();
    const std::string pdf = d.Bytes();
    // Eight characters of version and CR LF make ten bytes, which is why the second line is read
    // from offset 10. That line is seven bytes: the percent sign, four bytes above 127 that mark
    // the file as binary, and CR LF.
    EXPECT_EQ(pdf.substr(0, 10), std::string(c.version) + "\r\n") << c.name;
    EXPECT_EQ(pdf.substr(10, 7), "%\xE2\xE3\xCF\xD3\r\n") << c.name;
    const size_t producer = pdf.find("%(");
    ASSERT_NE(producer, std::string::npos) << c.name;
    // The + 1 keeps the newline in the cut-out line, without which no expected tail could match.
    const std::string line = pdf.substr(producer, pdf.find('\n', producer) - producer + 1);
    EXPECT_NE(line.find(c.producerTail), std::string::npos) << c.name << ": " << line;
  }
}

// The cross-reference table: "0 N", 20-byte lines, the free entry of object
// 0, numbers handed out but never written as free entries, every written
// offset pointing at its object, and the trailer.
TEST(PdfDocument, CrossReferenceTableAndTrailer) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  OnePage(d);
  // Asking an object for its reference number reserves the number, but nothing here writes the
  // object. Doing it between two pages tests a gap left while the document is still growing. The
  // object is declared after the device, so it is destroyed before it.
  TZqPDFNull unwritten(&d);
  const uint32_t free = unwritten.AsReferenceNr();
  OnePage(d);
  d.EndDoc();
  const std::string pdf = d.Bytes();

  // The search runs from the end, since the last startxref is the one that counts. The keyword and
  // its CR LF are 11 characters, and stoul stops at the line end after the digits.
  const size_t startxref = pdf.rfind("startxref\r\n");
  ASSERT_NE(startxref, std::string::npos);
  const size_t xref = std::stoul(pdf.substr(startxref + 11));
  ASSERT_EQ(pdf.substr(xref, 6), "xref\r\n");
  size_t i = xref + 6;
  const size_t eol = pdf.find("\r\n", i);
  const std::string first = pdf.substr(i, eol - i);
  ASSERT_EQ(first.substr(0, 2), "0 ");
  // N counts object 0 too, so the loop below runs over the numbers 0 to N - 1.
  const size_t n = std::stoul(first.substr(2));
  i = eol + 2;
  // An entry is ten digits of offset, a space, five digits of generation, a space, a letter and CR
  // LF: 10 + 1 + 5 + 1 + 1 + 2 = 20 bytes. The fixed width lets the loop step without searching,
  // and i also advances when a free entry is skipped with continue.
  for (size_t k = 0; k < n; ++k, i += 20) {
    const std::string entry = pdf.substr(i, 20);
    ASSERT_EQ(entry.substr(18), "\r\n") << "entry " << k;
    if (k == 0 || k == free) {
      EXPECT_EQ(entry.substr(0, 18), "0000000000 65535 f") << "entry " << k;
      continue;
    }
    ASSERT_EQ(entry.substr(10, 8), " 00000 n") << "entry " << k << ": " << entry;
    const size_t offset = std::stoul(entry.substr(0, 10));
    // The 6 is the length of " 0 obj". For object 12, eight bytes at the offset must read "12 0
    // obj", so an offset that is off by a single byte fails.
    EXPECT_EQ(pdf.substr(offset, std::to_string(k).size() + 6), std::to_string(k) + " 0 obj")
        << "entry " << k;
  }
  // After N entries i stands just behind the table, so this also proves that the table has no
  // entry beyond the announced N.
  EXPECT_EQ(pdf.substr(i, 17), "trailer\n<<\n/Size ");
  EXPECT_NE(pdf.find("/Size " + std::to_string(n) + "\r\n", i), std::string::npos);
  // The two identifiers are captured separately because they must be equal in a newly written
  // file; they may differ only once a file has been updated.
  const std::regex id("/ID\\[<([0-9a-f]{32})><([0-9a-f]{32})>\\]\r\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(pdf, m, id));
  EXPECT_EQ(m[1].str(), m[2].str());
  EXPECT_NE(pdf.find("/Info ", i), std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
}

TEST(PdfDocument, ResolutionAndPageSizes) {
  TDocDevice d;
  // With a resolution of 0 the size is taken as points, so 576 x 800 comes back unchanged.
  ASSERT_TRUE(d.BeginDoc(576, 800, 0, 0));
  EXPECT_EQ(d.InitialPageSize72.cX, 576);
  EXPECT_EQ(d.InitialPageSize72.cY, 800);
  // The size in points is units / resolution * 72: 7200 / 1440 * 72 = 360 and 5760 / 1440 * 72 =
  // 288.
  d.StartPage(1440 * 5, 1440 * 4, 1440, 1440, 0);  // 5 x 4 inches
  EXPECT_FLOAT_EQ(d.CurrentPageSize72.cX, 360);
  EXPECT_FLOAT_EQ(d.CurrentPageSize72.cY, 288);
  d.EndPage();
  d.StartPage(0, 0, 0, 0, 0);  // keeps the previous size
  EXPECT_FLOAT_EQ(d.CurrentPageSize72.cX, 360);
  d.EndPage();
  d.EndDoc();
  const std::string pdf = d.Bytes();
  EXPECT_NE(pdf.find("/MediaBox [0 0 360.000 288.000]"), std::string::npos);
}

TEST(PdfDocument, PagesOutOfOrder) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  // Ending a page that was never started reports error 7 and writes
  // nothing.
  const size_t before = d.Bytes().size();
  d.EndPage();
  EXPECT_EQ(d.Count(7), 1);
  EXPECT_EQ(d.Texts.back(), "Page has not been started");
  EXPECT_EQ(d.Bytes().size(), before);
  // A second start ends the first page.
  d.StartPage(612, 792, 72, 72, 0);
  // Error 8 reports the page left open, yet the call goes on: it closes that page and opens the
  // new one. The empty first page still counts, hence two pages in the tree.
  d.StartPage(612, 792, 72, 72, 0);
  EXPECT_EQ(d.Count(8), 1);
  d.EndPage();
  EXPECT_EQ(d.FCatalog->FPages->Count(), 2);
  d.EndDoc();
  EXPECT_NE(d.Bytes().find("/Count 2"), std::string::npos);
}

TEST(PdfDocument, ThePlayerOpensAPageOfItsOwnSize) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  // The result tells whether this call opened a page. It is false when a page is already open, as
  // with 300 x 300 below, which leaves the first page in place, and false again once the document
  // has ended.
  EXPECT_TRUE(d.PSPlayStartPage(100, 200, 72, 72));
  EXPECT_FLOAT_EQ(d.CurrentPageSize72.cX, 100);  // not 101
  EXPECT_FLOAT_EQ(d.CurrentPageSize72.cY, 200);
  EXPECT_FALSE(d.PSPlayStartPage(300, 300, 72, 72));
  d.PSPlayEndPage(true);
  EXPECT_FALSE(d.FPageIsOpen);
  d.EndDoc();
  EXPECT_NE(d.Bytes().find("/MediaBox [0 0 100.000 200.000]"), std::string::npos);
  // No document, no page.
  EXPECT_FALSE(d.PSPlayStartPage(100, 200, 72, 72));
}

TEST(PdfDocument, StartPageRefusesReadOnlyAndClosedDevices) {
  TDocDevice d;
  EXPECT_EQ(pdf_support::MessageOf([&] { d.StartPage(612, 792, 72, 72, 0); }),
            "Device is not open!");
  // BeginDoc still succeeds in read-only mode; the refusal comes from StartPage, with a different
  // message from that of a closed device.
  d.ReadPDFMode = 1;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  EXPECT_EQ(pdf_support::MessageOf([&] { d.StartPage(612, 792, 72, 72, 0); }),
            "PDF Engine in read-only mode!");
  d.EndDoc();
  EXPECT_EQ(d.Bytes(), "");  // read-only: nothing written
}

// A device whose page end fails once the content stream is closed.
struct TFailingEnd : TDocDevice {
  // The inherited EndPage runs first, so the page is properly closed when the exception starts.
  // EndDoc reaches this override because it ends a page that is still open.
  void EndPage() override {
    TDocDevice::EndPage();
    throw EZqPDFError("disk full");
  }
};

TEST(PdfDocument, AnErrorWhileEndDocEndsThePageReachesTheCaller) {
  const std::filesystem::path dir = pdf_document_support::TempDir("pdfdoc");
  const std::filesystem::path file = dir / "cut.pdf";
  TFailingEnd d;
  // A file name makes the device write to disk instead of memory, so the test looks at the stream
  // pointer and flags rather than at Bytes(), which is empty for any stream but a memory stream.
  d.FFilename = file.u16string();
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  EXPECT_EQ(d.FOutputFile, file.u16string());
  d.StartPage(612, 792, 72, 72, 0);
  d.FillRect(0, 0, 10, 10, 0);
  EXPECT_EQ(pdf_support::MessageOf([&] { d.EndDoc(); }), "disk full");
  // Reported, and raised only after the file was closed.
  EXPECT_EQ(d.Count(11), 1);
  EXPECT_EQ(d.FOutStream, nullptr);
  EXPECT_FALSE(d.FStreamIsOpen);
  std::error_code ec;
  // The overload with an error code does not throw, so a failed cleanup cannot fail the test.
  std::filesystem::remove_all(dir, ec);
}

TEST(PdfDocument, AFileThatCannotBeCreated) {
  TDocDevice d;
  d.FFilename = u"/nonexistent-folder-zq/x.pdf";
  EXPECT_EQ(pdf_support::MessageOf([&] { d.BeginDoc(612, 792, 72, 0); }),
            "Cannot create file /nonexistent-folder-zq/x.pdf");
  EXPECT_EQ(d.Count(3), 1);
  TDocDevice quiet;
  quiet.FFilename = u"/nonexistent-folder-zq/x.pdf";
  // The flag turns the failure into a false result with no message and no exception. It serves one
  // call: BeginDoc resets it, as the last check shows.
  quiet.FTestFile = true;
  EXPECT_FALSE(quiet.BeginDoc(612, 792, 72, 0));
  EXPECT_TRUE(quiet.Errors.empty());
  EXPECT_FALSE(quiet.FTestFile);
}

TEST(PdfDocument, EncryptionAndPdfA) {
  // PDF/A drops the encryption asked for.
  TDocDevice a;
  // A permission value is what asks for encryption. The same value without PDF/A, further down,
  // leads to the check of the security setting instead.
  a.FPermission = 1;
  a.FPDFAMode = zqdfaLevelB;
  ASSERT_TRUE(a.BeginDoc(612, 792, 72, 0));
  EXPECT_EQ(a.FEncryptInfo, nullptr);
  OnePage(a);
  // An encryption dictionary set after the start of a PDF/A file is
  // refused when the trailer is written, after the file was finished.
  TVESKEncryptInfo late(&a);
  // BeginDoc has already dropped its own encryption by now, so this pointer gets past that step
  // and is met only while EndDoc writes the trailer.
  a.FEncryptInfo = &late;
  EXPECT_EQ(pdf_support::MessageOf([&] { a.EndDoc(); }), "Encryption not allowed in PDF/A file");
  EXPECT_FALSE(a.FStreamIsOpen);
  // A key length the security handler does not know is refused at once,
  // and the device is left closed.
  TDocDevice e;
  e.FPermission = 1;
  e.FSecurity = zqpAES256;
  EXPECT_EQ(pdf_support::MessageOf([&] { e.BeginDoc(612, 792, 72, 0); }),
            "Illegal security setting");
  EXPECT_FALSE(e.FStreamIsOpen);
}

TEST(PdfDocument, ADeviceWritesDocumentsOneAfterTheOther) {
  TDocDevice d;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
    OnePage(d);
    d.EndDoc();
    const std::string pdf = d.Bytes();
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.2") << round;
    // The search starts at 1 to pass over the document's own header. A second hit would mean that
    // the next round was appended to the previous document instead of replacing it.
    EXPECT_EQ(pdf.find("%PDF", 1), std::string::npos) << round;
    EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n") << round;
  }
  // EndDoc leaves the memory stream in place so that Bytes() can read it; Finish is what lets go
  // of it.
  d.Finish();
  EXPECT_EQ(d.FOutStream, nullptr);
}

// ---- Input page trees ----

// An input file built by hand: objects at known offsets, a cross-reference
// table given to the device as a reader would.
struct TInput {
  std::string Bytes = "%PDF-1.4\r\n";
  // The index is the object number and the value its byte offset, 0 meaning absent. No object can
  // really lie at 0, because the ten-byte header comes first.
  std::vector<int64_t> XRef{0};
  void Add(uint32_t n, const std::string& dict) {
    // Gaps are filled with 0. Adding object 2 first gives {0, 0, 10}; adding a number again would
    // point its entry at the newer copy.
    if (XRef.size() <= n) XRef.resize(n + 1, 0);
    XRef[n] = static_cast<int64_t>(Bytes.size());
    Bytes += std::to_string(n) + " 0 obj\r\n" + dict + "\r\nendobj\r\n";
  }
};

void ReadInto(TDocDevice& d, TInput& in, TMemoryStream& stream, int32_t mode) {
  // The stream may still hold the input of an earlier device, so it is emptied first; the offsets
  // count from its start.
  stream.SetSize(0);
  stream.WriteBuffer(in.Bytes.data(), static_cast<int64_t>(in.Bytes.size()));
  // The device gets a pointer to the caller's stream, which therefore has to stay alive while the
  // document is written.
  d.FInputStream = &stream;
  d.FInputXRef = in.XRef;
  // Object 2 is the root of the page tree, so each test has to build its tree from that number.
  d.FInputPagesObj = 2;
  d.FInputFile = u"input.pdf";
  d.FInputFileMode = mode;
}

TEST(PdfDocument, ANestedInputPageTreeGivesEachPageOnce) {
  TInput in;
  // The root has two pages of its own, 3 and 5, and the node 4 with pages 6 and 7, four in all.
  // The media box stands only here, so the pages must inherit it; each size is packed as width *
  // 10000 + height, here 5950842.
  in.Add(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 4/MediaBox [0 0 595 842]>>");
  in.Add(3, "<</Type/Page/Parent 2 0 R>>");
  in.Add(4, "<</Type/Pages/Kids[6 0 R 7 0 R]/Count 2/Parent 2 0 R>>");
  in.Add(5, "<</Type/Page/Parent 2 0 R>>");
  in.Add(6, "<</Type/Page/Parent 4 0 R>>");
  in.Add(7, "<</Type/Page/Parent 4 0 R>>");
  TDocDevice d;
  TMemoryStream stream;
  std::vector<int64_t> sizes;
  d.FInputPageSizes = &sizes;
  ReadInto(d, in, stream, 2);
  int32_t told = -1;
  d.ZqGlobalEvent = [&](TZqGenericPSDevice*, void*, int32_t code, int32_t value, const void*) {
    if (code == 2) told = value;
  };
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  EXPECT_EQ(d.FInputFilePageCount, 4);
  EXPECT_EQ(told, 4);
  EXPECT_EQ(sizes, std::vector<int64_t>(4, 595 * 10000 + 842));
  EXPECT_TRUE(d.Errors.empty());
  d.EndDoc();

  // Mode 1 reuses the input's page objects in the tree.
  TDocDevice reuse;
  ReadInto(reuse, in, stream, 1);
  ASSERT_TRUE(reuse.BeginDoc(612, 792, 72, 0));
  ASSERT_EQ(reuse.FCatalog->FPages->Count(), 4);
  std::set<uint32_t> numbers;
  // A set drops duplicates, so four different numbers together with a count of four prove that no
  // page was taken twice. The order of the pages is not tested.
  for (TZqPDFPage* p : reuse.FCatalog->FPages->FList) numbers.insert(p->FObjNumber);
  EXPECT_EQ(numbers, (std::set<uint32_t>{3, 5, 6, 7}));
  // The objects are the input's: this test has no input to copy them from.
  for (TZqPDFPage* p : reuse.FCatalog->FPages->FList) delete p;
  // The pages were just deleted, so the list must be emptied before EndDoc, which would otherwise
  // find dangling pointers.
  reuse.FCatalog->FPages->FList.clear();
  reuse.EndDoc();
}

TEST(PdfDocument, DamagedInputPageTreesEndInError6WithAValidFile) {
  struct TCase {
    const char* name;
    void (*build)(TInput&);
  };
  const TCase cases[] = {
      {"cycle",
       [](TInput& in) {
         // The root itself lies outside the loop: 2 leads to 3, 3 to 4 and 4 back to 3. Comparing
         // kids with the root alone would not end the walk.
         in.Add(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
         in.Add(3, "<</Type/Pages/Kids[4 0 R]/Count 1>>");
         in.Add(4, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
       }},
      {"own kid", [](TInput& in) { in.Add(2, "<</Type/Pages/Kids[2 0 R]/Count 1>>"); }},
      {"100,000 levels",
       [](TInput& in) {
         // Nodes 2 to 100001 each have the next number as their single kid, and 100002 is a proper
         // page. Nothing but the depth is wrong here.
         for (uint32_t n = 2; n < 100002; ++n)
           in.Add(n, "<</Type/Pages/Kids[" + std::to_string(n + 1) + " 0 R]/Count 1>>");
         in.Add(100002, "<</Type/Page>>");
       }},
      {"number outside the table",
       [](TInput& in) { in.Add(2, "<</Type/Pages/Kids[3 0 R 99 0 R]/Count 2>>");
                        in.Add(3, "<</Type/Page>>"); }},
  };
  for (const TCase& c : cases) {
    for (int32_t mode : {1, 2}) {
      TInput in;
      c.build(in);
      TDocDevice d;
      TMemoryStream stream;
      ReadInto(d, in, stream, mode);
      ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0)) << c.name;
      EXPECT_EQ(d.Count(6), 1) << c.name;
      EXPECT_EQ(d.Texts[0], "Problem in importfile input.pdf") << c.name;
      EXPECT_EQ(d.FInputFileMode, 0) << c.name;
      // No page survives from a damaged tree, not even the valid page 3 that comes before the bad
      // reference to 99. The import is switched off, and the device's own page is then the only
      // one in the file.
      EXPECT_EQ(d.FCatalog->FPages->Count(), 0) << c.name;
      OnePage(d);
      d.EndDoc();
      const std::string pdf = d.Bytes();
      EXPECT_NE(pdf.find("/Count 1"), std::string::npos) << c.name;
      EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n") << c.name;
    }
  }
}

TEST(PdfDocument, AMissingInputFileIsLeftOutWithoutError) {
  TDocDevice d;
  // There is a name and a mode but no input stream. The mode falls back to 0 as with a damaged
  // tree, but error 6 is not raised.
  d.FInputFile = u"missing.pdf";
  d.FInputFileMode = 1;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  EXPECT_TRUE(d.Errors.empty());
  EXPECT_EQ(d.FInputFileMode, 0);
  OnePage(d);
  d.EndDoc();
}

// ---- Pages: content streams, widgets, tags, thumbnails, failed plays ----

TEST(PdfDocument, ContentStreamsOfAPage) {
  TDocDevice d;
  d.FCompressStreamMethod = zqCompressFlate;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  for (int i = 0; i < 9; ++i) {
    d.FillRect(10 * i, 10, 5, 5, 0);
    // Closing the stream after each rectangle makes the next one open another, so the page ends up
    // with nine.
    d.CloseLastStream();
  }
  d.EndPage();
  OnePage(d);
  d.EndDoc();
  const std::string pdf = d.Bytes();
  // The array breaks its line after eight references, so nine streams are the smallest number that
  // shows the break. A page with a single stream has a plain reference without brackets.
  const std::regex nine("/Contents \\[ (\\d+ 0 R ){8}\n\\d+ 0 R \\]\r\n");
  EXPECT_TRUE(std::regex_search(pdf, nine));
  EXPECT_TRUE(std::regex_search(pdf, std::regex("/Contents \\d+ 0 R\r\n")));
  // Content is compressed and balanced.
  EXPECT_NE(pdf.find("/Filter [/FlateDecode]"), std::string::npos);
  // An empty page has no content entry.
  TDocDevice e;
  ASSERT_TRUE(e.BeginDoc(612, 792, 72, 0));
  e.StartPage(612, 792, 72, 72, 0);
  e.EndPage();
  e.EndDoc();
  EXPECT_EQ(e.Bytes().find("/Contents"), std::string::npos);
}

TEST(PdfDocument, AWidgetNamesTheCurrentPage) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  TZqRect r;
  SetRectLTRB(10, 10, 110, 30, r);
  TZqPDFLink* w = d.CurrentPage->AddWidget(r, "/FT /Tx /T (name)");
  EXPECT_EQ(d.FieldNo, 2);
  const std::string body = w->AsString();
  // The rectangle is given from the top of the page and written from the bottom: 792 - 30 = 762
  // and 792 - 10 = 782.
  EXPECT_NE(body.find("/Subtype /Widget\r\n/Rect [10 762 110 782]\r\n/P " +
                      d.CurrentPage->AsReferenceString() + "\r\n/F 4\r\n/FT /Tx /T (name)"),
            std::string::npos)
      << body;
  d.EndPage();
  d.EndDoc();
  EXPECT_TRUE(std::regex_search(d.Bytes(), std::regex("/Annots \\[\\d+ 0 R \\]\n")));
}

// Writes down the binary commands it is sent.
struct TTagDevice : TDocDevice {
  // The checks on the data run inside the device, at each command sent; the test itself compares
  // just the list of commands.
  void PSBinCommand(TZqRect&, int32_t command, const uint8_t* data, int32_t len,
                    bool&) override {
    Commands.push_back(command);
    EXPECT_EQ(len, 32);
    EXPECT_EQ(data[8], 8);
    EXPECT_EQ(data[16], 'P');
  }
  std::vector<int32_t> Commands;
};

TEST(PdfDocument, PdfALevelAPagesGetATaggedParagraph) {
  for (const bool noTags : {false, true}) {
    for (const TZqPDFAMode mode : {zqdfaLevelA, zqdfaAButInactive, zqdfaLevelB}) {
      TTagDevice d;
      d.FPDFAMode = mode;
      if (noTags) d.FDeviceModes.Include(zqNoAutoTagsForPDFA);
      ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
      OnePage(d);
      d.EndDoc();
      // Two of the six combinations are tagged: level A and its inactive variant, each without the
      // flag. The single page then gives exactly one pair, 3014 before 3015.
      const bool tagged = mode != zqdfaLevelB && !noTags;
      const std::vector<int32_t> expected =
          tagged ? std::vector<int32_t>{3014, 3015} : std::vector<int32_t>{};
      EXPECT_EQ(d.Commands, expected)
          << int(mode) << " " << noTags;
    }
  }
}

int NonWhite(HBITMAP bmp, int w, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y) {
    // The row offset is added before the cast to 32-bit pixels, as the stride counts bytes. The
    // bitmap must have 32 bits per pixel; the mask below leaves out the top byte, which is no part
    // of the colour.
    const auto* row = reinterpret_cast<const uint32_t*>(bmp->Bits() + y * bmp->Stride());
    for (int x = 0; x < w; ++x) n += (row[x] & 0xFFFFFF) != 0xFFFFFF;
  }
  return n;
}

TEST(PdfDocument, Thumbnails) {
  const std::vector<uint8_t> emf = emf_fixtures::Record([](HDC dc) {
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, 800, 300);
  });
  const std::unique_ptr<TEnhMetaFile> meta(
      SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data()));
  // Colour thumbnails are the page's metafile played into a bitmap 66
  // pixels wide.
  TDocDevice d;
  d.UseThumbNail = true;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  ASSERT_NE(d.FThumbNail, nullptr);
  EXPECT_EQ(d.FThumbNailWidth, 66);
  // The height follows the page's proportions: 66 * 792 / 612 = 85.4, cut to 85.
  EXPECT_EQ(d.FThumbNailHeight, 85);
  d.PlayMetafile(meta.get(), 0, 0, 800, 600, 0, 0);
  // Playing the metafile sets the lock in colour mode; in the one-bit mode below it stays clear
  // and the bitmap stays white.
  EXPECT_TRUE(d.FThumbNailLock);
  EXPECT_GT(NonWhite(d.FThumbNail, 66, 85), 66 * 20);
  d.EndPage();
  EXPECT_EQ(NonWhite(d.FThumbNail, 66, 85), 0);  // white again for the next page
  d.FThumbNailLock = false;
  d.StartPage(792, 612, 72, 72, 90);  // turned: 66 high
  EXPECT_EQ(d.FThumbNailHeight, 66);
  EXPECT_EQ(d.FThumbNailWidth, 51);  // 612 / 792 of 66
  d.EndPage();
  d.EndDoc();

  // One-bit thumbnails are the rough painting of the rectangles drawn.
  TDocDevice m;
  m.UseThumbNail = true;
  m.UseMonoThumbNail = true;
  ASSERT_TRUE(m.BeginDoc(612, 792, 72, 0));
  m.StartPage(612, 792, 72, 72, 0);
  m.PlayMetafile(meta.get(), 0, 0, 800, 600, 0, 0);
  EXPECT_FALSE(m.FThumbNailLock);
  EXPECT_EQ(NonWhite(m.FThumbNail, 66, 85), 0);
  // The rectangle is a quarter of the page, about 33 x 42 of the 66 x 85 pixels or some 1400. The
  // bounds of 600 and 2805 leave room for rounding at the edges.
  m.PSThumbnailFillRect(0, 0, 306, 396, RGB(10, 10, 10));
  const int painted = NonWhite(m.FThumbNail, 66, 85);
  EXPECT_GT(painted, 20 * 30);
  EXPECT_LT(painted, 66 * 85 / 2);
  m.EndPage();
  m.EndDoc();
}

// A device whose rectangles fail.
struct TFailingDraw : TDocDevice {
  // The recorded metafile holds a rectangle, so playing it calls this override and the exception
  // starts in the middle of the play.
  void Rectangle(int32_t, int32_t, int32_t, int32_t) override { throw Exception("no ink"); }
};

TEST(PdfDocument, AFailingPlayIsReportedAndThePageStaysOpen) {
  const std::vector<uint8_t> emf =
      emf_fixtures::Record([](HDC dc) { Rectangle(dc, 10, 10, 100, 100); });
  TFailingDraw d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  // The exception does not leave this call: it becomes message 4, with its text behind "Metafile
  // error". The page can then be ended normally and the file is complete.
  d.PlayMetafile(emf.data(), static_cast<int32_t>(emf.size()), 0, 0, 800, 600, 0, 0);
  EXPECT_EQ(d.Count(4), 1);
  EXPECT_EQ(d.Texts.back(), "Metafile error no ink");
  EXPECT_TRUE(d.FPageIsOpen);
  d.EndPage();
  d.EndDoc();
  EXPECT_EQ(d.Bytes().substr(d.Bytes().size() - 7), "%%EOF\r\n");
}

}  // namespace pdf_document_test
