// Documents that start from an existing PDF file: its pages appended to,
// drawn as forms, or handed to the application; files written by this
// device, by other programs and by hand, and damaged ones.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/pdf/pdf_device_support.h"
#include "tests/pdf/pdf_document_support.h"

// The file's own names: the test units are compiled in batches.
namespace pdf_input_test {

using content_support::ReadPpm;
using content_support::RunTool;
using content_support::TImage;
using pdf_document_support::Deflated;
using pdf_document_support::ObjectText;
using pdf_document_support::RefAfter;
using pdf_document_support::TDocDevice;
using pdf_document_support::TempDir;
using pdf_document_support::WriteFile;

namespace fs = std::filesystem;

// Page colours (blue, green, red as the drawing layer writes them) and what
// a renderer shows for them.
const TColor kColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
struct TRgb {
  int R, G, B;
};
// Entry i is what a renderer shows for kColours[i]. The low byte of a colour is red, so 0x0000FF
// shows as 255,0,0 and 0x00FFFF, red plus green, as yellow. Both arrays must keep the same order,
// because the tests look up page p as kShown[p - 1].
const TRgb kShown[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// The quotes keep a path with blanks together as one argument. Nothing is escaped, so the path
// itself must not hold a single quote.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

int Occurrences(const std::string& s, const std::string& what) {
  int n = 0;
  // The search goes on one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// A file of this device: each page's upper half filled with its colour.
// Packed: the small objects in object streams, the table a stream.
std::string OurFile(int pages, bool Packed = false) {
  TDocDevice d;
  // Content is compressed, so a test that looks for page operators in these files has to decode
  // them first or render the page.
  d.FCompressStreamMethod = zqCompressFlate;
  d.FObjectStreams = Packed;
  d.BeginDoc(612, 792, 72, 0);
  for (int i = 0; i < pages; ++i) {
    d.StartPage(612, 792, 72, 72, 0);
    // At 72 dots per inch one device unit is one point. The device counts y from the top, so a
    // height of 396 out of 792 is the upper half. Page five would take the first colour again.
    d.FillRect(0, 0, 612, 396, kColours[i % 4]);
    d.EndPage();
  }
  d.EndDoc();
  return d.Bytes();
}

// The offset after the last "startxref".
int64_t StartXRef(const std::string& pdf) {
  // The last one counts, because an incremental update leaves the older "startxref" in the file.
  // The keyword has nine characters, and strtoll skips the line break before the number. The
  // result is -1 without the keyword and 0 when no digits follow it.
  const size_t at = pdf.rfind("startxref");
  if (at == std::string::npos) return -1;
  return std::strtoll(pdf.c_str() + at + 9, nullptr, 10);
}

bool HasClassicTable(const std::string& pdf) {
  const int64_t at = StartXRef(pdf);
  // Testing for more than zero shuts out both failure results of StartXRef. When the table is a
  // stream, the offset leads to an object header such as "9 0 obj" instead of the word "xref", and
  // the answer is false.
  return at > 0 && pdf.compare(static_cast<size_t>(at), 4, "xref") == 0;
}

// What a document over an input gives.
struct TOutput {
  std::string Pdf;
  // The tests compare the whole list, so a damaged input has to give exactly one 6; reporting the
  // same failure twice would fail them as well.
  std::vector<int32_t> Errors;
  int32_t InputPages = 0;
  std::vector<std::string> Forms;  // the registered forms' names
};

// A document of NewPages pages at Res dots per inch over the input: in the
// watermark modes each new page first draws the input page of its number,
// then a small square of its own at the bottom.
TOutput WriteOver(const fs::path& input, int32_t mode, int32_t NewPages = 1, int32_t Res = 72) {
  TDocDevice d;
  d.FCompressStreamMethod = zqCompressFlate;
  d.FInputFile = input.u16string();
  d.FInputFileMode = mode;
  TOutput out;
  // The multiplication comes before the division so that integer arithmetic loses nothing: at 300
  // dots per inch 612 becomes 2550 and 792 becomes 3300. Taking 300 / 72 first would give 4 and a
  // page of only 2448.
  d.BeginDoc(612 * Res / 72, 792 * Res / 72, Res, 0);
  out.InputPages = d.FInputFilePageCount;
  // The names are taken before the first page starts, so the list holds just what BeginDoc
  // registered from the input.
  for (auto& x : d.Resource->FXObject) out.Forms.push_back(x.first);
  for (int32_t k = 1; k <= NewPages; ++k) {
    d.StartPage(612 * Res / 72, 792 * Res / 72, Res, Res, 0);
    // Form names count from 1, like the pages. After a refused input no such form is registered,
    // yet the call is still made; the tests on damaged files then expect no error beyond the
    // single 6, so an unknown name must stay silent here.
    if (mode == 2 || mode == 3) d.DrawXForm("inpage" + std::to_string(k), 0, 0, 0, 0, 0);
    // The square covers x from 0 to 50 and y from 742 to 792 points, which is below 0.09 of the
    // width and beyond 0.93 of the height. The colour probes for the input's content stay outside
    // that corner.
    d.FillRect(0, 742 * Res / 72, 50 * Res / 72, 50 * Res / 72, 0x000000);
    d.EndPage();
  }
  d.EndDoc();
  out.Pdf = d.Bytes();
  // The errors are copied after EndDoc, so those raised while the pages and the end of the file
  // are written count too.
  out.Errors = d.Errors;
  return out;
}

// qpdf, pdfinfo and mutool accept the file; answers pdfinfo's page count.
int PeersAccept(const std::string& pdf, const std::string& tag) {
  // The tag becomes part of the file name, so it must hold no slash. The checks are expectations
  // and not assertions: a file that one tool refuses is still shown to the others.
  const fs::path file = TempDir("input") / (tag + ".pdf");
  WriteFile(file, pdf);
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file), &out), 0) << tag << "\n" << out;
  // The text is searched besides the exit code, so that a file the tool could read only with
  // complaints does not pass.
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << tag << "\n" << out;
  EXPECT_EQ(RunTool("pdfinfo " + Quote(file), &out), 0) << tag << "\n" << out;
  const size_t p = out.find("Pages:");
  // "Pages:" has six characters, and atoi skips the blanks that pad the number. Without that line
  // the count is -1, which no caller expects.
  const int pages = p == std::string::npos ? -1 : std::atoi(out.c_str() + p + 6);
  std::string draw;
  // Without a page range each page is drawn, which makes the tool read all page contents; nine
  // dots per inch keeps that quick. The %d in the output name gives every page its own picture.
  EXPECT_EQ(RunTool("mutool draw -r 9 -o " + Quote(file.string() + "-%d.png") + " " + Quote(file),
                    &draw),
            0)
      << tag << "\n" << draw;
  EXPECT_EQ(draw.find("error"), std::string::npos) << tag << "\n" << draw;
  return pages;
}

// The colour a renderer shows at (x, y) of a page, in parts of its size.
TRgb ColourAt(const std::string& pdf, int page, double x, double y) {
  const fs::path dir = TempDir("input_px");
  const fs::path file = dir / "page.pdf";
  WriteFile(file, pdf);
  const std::string base = (dir / "page").string();
  std::string out;
  // With -singlefile the picture is named base + ".ppm" without a page number, which is the name
  // read below. At 18 dots per inch a page of 612 by 792 points gives 153 by 198 pixels.
  if (RunTool("pdftoppm -r 18 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                  " -singlefile " + Quote(file) + " '" + base + "'",
              &out) != 0)
    return {-1, -1, -1};
  const TImage img = ReadPpm(base + ".ppm");
  if (img.Width == 0) return {-1, -1, -1};
  // Rows run from the top and each pixel takes three bytes. For (0.5, 0.25) on a picture of 153 by
  // 198 that is row 49 and column 76, so (49 * 153 + 76) * 3 = 22719. Both x and y must stay below
  // 1, or the index leaves the picture.
  const size_t px = static_cast<size_t>(static_cast<int>(y * img.Height) * img.Width +
                                        static_cast<int>(x * img.Width)) *
                    3;
  return {img.Rgb[px], img.Rgb[px + 1], img.Rgb[px + 2]};
}

bool Near(const TRgb& a, const TRgb& b) {
  // The bound holds for each channel by itself: 216 still passes for 255, and 215 does not. That
  // allows for small differences in rendering, while the page colours lie 255 apart in at least
  // one channel.
  return std::abs(a.R - b.R) < 40 && std::abs(a.G - b.G) < 40 && std::abs(a.B - b.B) < 40;
}
std::string Show(const TRgb& c) {
  return std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B);
}
const TRgb kWhite{255, 255, 255};

// A file made by hand: objects in order, a classic table of one section.
struct THandFile {
  // The header takes 17 bytes, ten for the version line and seven for the comment line, so the
  // first object added starts at offset 17. The four bytes above 127 mark the file as binary.
  std::string Bytes = "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n";
  // The index is the object number. Entry 0 is the head of the free list and exists from the
  // start; for the others an offset of 0 means that the number was never added.
  std::vector<int64_t> Offsets{0};
  void Add(uint32_t n, const std::string& body) {
    // Skipped numbers are filled with 0. Adding a number a second time moves its offset to the new
    // body, while the old body stays in Bytes with nothing pointing to it; the damaged files below
    // replace single objects of RedPage this way.
    if (Offsets.size() <= n) Offsets.resize(n + 1, 0);
    Offsets[n] = static_cast<int64_t>(Bytes.size());
    Bytes += std::to_string(n) + " 0 obj\r\n" + body + "\r\nendobj\r\n";
  }
  // The keys are appended directly after the length, so they have to begin with a blank. The
  // length is always the true size of the data; a false one has to be written out by hand.
  static std::string Stream(const std::string& data, const std::string& keys = "") {
    return "<< /Length " + std::to_string(data.size()) + keys + " >>\r\nstream\r\n" + data +
           "\r\nendstream";
  }
  // The table and trailer; "{XREF}" in TrailerKeys stands for the table's
  // own offset.
  std::string Finish(const std::string& TrailerKeys = "/Root 1 0 R",
                     const std::string& Subsection = "") {
    // The table goes onto a copy, so the object can still be changed and finished again. A given
    // Subsection replaces only the header line, here normally "0 5", and the entries stay the
    // same, which lets a test claim a count or first number that does not fit them.
    std::string pdf = Bytes;
    const std::string xrefAt = std::to_string(pdf.size());
    pdf += "xref\r\n" + (Subsection.empty() ? "0 " + std::to_string(Offsets.size()) : Subsection) +
           "\r\n";
    pdf += "0000000000 65535 f\r\n";
    for (size_t n = 1; n < Offsets.size(); ++n) {
      // An entry is 20 characters, ten digits, a blank, five digits, a blank, the letter and the
      // line end, and needs one more for the closing zero.
      char e[24];
      std::snprintf(e, sizeof e, "%010lld 00000 %c\r\n", static_cast<long long>(Offsets[n]),
                    Offsets[n] > 0 ? 'n' : 'f');
      pdf += e;
    }
    std::string keys = TrailerKeys;
    // Each round searches from the front again. It comes to an end because the offset put in is
    // made of digits only and cannot bring back the placeholder.
    for (size_t at = keys.find("{XREF}"); at != std::string::npos; at = keys.find("{XREF}"))
      keys.replace(at, 6, xrefAt);
    pdf += "trailer\r\n<< /Size " + std::to_string(Offsets.size()) + " " + keys +
           " >>\r\nstartxref\r\n" + xrefAt + "\r\n%%EOF\r\n";
    return pdf;
  }
};

// A one-page file by hand whose page fills its upper half red, marked so
// that a copy of it can be found.
THandFile RedPage() {
  THandFile f;
  // The extra key in the catalog has no meaning to a reader. Finding it in an output shows that
  // bytes of this input were copied there.
  f.Add(1, "<< /Type /Catalog /Pages 2 0 R /ZqInputMarker true >>");
  // The page size stands on the tree node only, so a reader has to inherit it for page 3.
  f.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
  f.Add(3, "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents 4 0 R >>");
  // PDF counts y from the bottom, so a rectangle from 396 with a height of 396 is the upper half,
  // the same area that OurFile fills from the top.
  f.Add(4, THandFile::Stream("1 0 0 rg 0 396 612 396 re f"));
  return f;
}

// The objects a document without input has.
int BaselineObjects(int32_t mode) {
  // The file must not exist, so that nothing can be copied from it. The device ends the line after
  // "obj" with a carriage return, which makes this text a count of the objects written.
  return Occurrences(WriteOver(TempDir("input") / "missing.pdf", mode).Pdf, " obj\r");
}

// ---- Files of this device and of other programs ----

TEST(PdfInput, AppendModeListsTheInputPagesFirstAndChangesNoInputObject) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  const std::string input = OurFile(3);
  // The rest of the test takes the offset after "startxref" as the end of the objects, which holds
  // only when a table stands there.
  ASSERT_TRUE(HasClassicTable(input));
  const fs::path file = TempDir("input") / "ours3.pdf";
  WriteFile(file, input);
  const TOutput out = WriteOver(file, 1, 2);
  EXPECT_TRUE(out.Errors.empty());
  EXPECT_EQ(out.InputPages, 3);
  // The input stands unchanged in front, up to its table.
  const size_t table = static_cast<size_t>(StartXRef(input));
  ASSERT_GT(out.Pdf.size(), table);
  EXPECT_EQ(out.Pdf.compare(0, table, input, 0, table), 0);
  // A second header would show that the device had started a document of its own behind the copy
  // instead of continuing the input.
  EXPECT_EQ(Occurrences(out.Pdf, "%PDF-"), 1);
  // Three input pages and two new ones.
  EXPECT_EQ(PeersAccept(out.Pdf, "append"), 5);
  for (int p = 1; p <= 3; ++p) {
    const TRgb c = ColourAt(out.Pdf, p, 0.5, 0.25);
    EXPECT_TRUE(Near(c, kShown[p - 1])) << p << ": " << Show(c);
  }
  // Page 4 is the first new page. Its only mark is the square in the bottom corner, so the upper
  // half has to be blank.
  EXPECT_TRUE(Near(ColourAt(out.Pdf, 4, 0.5, 0.25), kWhite));
  // The new tree lists the input's page objects first, by their numbers.
  const uint32_t root = RefAfter(out.Pdf.substr(out.Pdf.rfind("trailer")), "/Root");
  // The way leads from the last trailer to the catalog, from there to the page tree and to its
  // first kid. The same way through the input below has to end at the same number, which shows
  // that the page object is used in place and not renumbered.
  const std::string pagesNode = ObjectText(out.Pdf, RefAfter(ObjectText(out.Pdf, root), "/Pages"));
  const uint32_t firstKid = RefAfter(pagesNode, "/Kids");
  const uint32_t inputRoot = RefAfter(input.substr(input.rfind("trailer")), "/Root");
  const std::string inputPages = ObjectText(input, RefAfter(ObjectText(input, inputRoot), "/Pages"));
  EXPECT_EQ(firstKid, RefAfter(inputPages, "/Kids"));
}

TEST(PdfInput, InputsOfOtherProgramsWithClassicTables) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdftocairo");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  const fs::path dir = TempDir("input_other");
  WriteFile(dir / "ours.pdf", OurFile(2));
  struct TCase {
    const char* name;
    std::string command;
  };
  // The input of both commands has compressed content and a classic table. For qpdf the object
  // streams are switched off expressly, because a file that holds them is refused with error 6.
  const TCase cases[] = {
      {"qpdf", "qpdf --object-streams=disable " + Quote(dir / "ours.pdf") + " " +
                   Quote(dir / "qpdf.pdf")},
      {"pdftocairo", "pdftocairo -pdf " + Quote(dir / "ours.pdf") + " " +
                         Quote(dir / "pdftocairo.pdf")},
  };
  for (const TCase& c : cases) {
    std::string log;
    ASSERT_EQ(RunTool(c.command, &log), 0) << c.name << log;
    const fs::path in = dir / (std::string(c.name) + ".pdf");
    std::ifstream s(in, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    // This checks the tool and not the device. If the tool wrote another kind of table, the test
    // would stop here instead of failing later with an unexplained error 6.
    ASSERT_TRUE(HasClassicTable(bytes)) << c.name;
    for (int32_t mode : {1, 2}) {
      const std::string tag = std::string(c.name) + "_mode" + std::to_string(mode);
      const TOutput out = WriteOver(in, mode, 2);
      EXPECT_TRUE(out.Errors.empty()) << tag;
      EXPECT_EQ(out.InputPages, 2) << tag;
      // Mode 1 lists the two input pages and the two new ones. In mode 2 the input pages are drawn
      // into the new ones, so only two remain.
      EXPECT_EQ(PeersAccept(out.Pdf, tag), mode == 1 ? 4 : 2);
      // The input's pages show as they were, as pages or as forms.
      for (int p = 1; p <= 2; ++p) {
        const TRgb top = ColourAt(out.Pdf, p, 0.5, 0.25);
        EXPECT_TRUE(Near(top, kShown[p - 1])) << tag << " page " << p << ": " << Show(top);
        EXPECT_TRUE(Near(ColourAt(out.Pdf, p, 0.5, 0.75), kWhite)) << tag << " page " << p;
      }
    }
  }
}

// ---- Watermark modes ----

TEST(PdfInput, WatermarkModesDrawTheInputPagesAsFormsAtAnyResolution) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  const std::string input = OurFile(2);
  const fs::path file = TempDir("input") / "ours2.pdf";
  WriteFile(file, input);
  for (int32_t mode : {2, 3}) {
    // The form has to fill the page at both resolutions; a size taken in device units without
    // scaling would be right at 72 only.
    for (int32_t res : {72, 300}) {
      const std::string tag = "mode" + std::to_string(mode) + "_" + std::to_string(res);
      const TOutput out = WriteOver(file, mode, 2, res);
      EXPECT_TRUE(out.Errors.empty()) << tag;
      EXPECT_EQ(out.InputPages, 2) << tag;
      EXPECT_EQ(out.Forms, (std::vector<std::string>{"inpage1", "inpage2"})) << tag;
      EXPECT_EQ(PeersAccept(out.Pdf, tag), 2);
      for (int p = 1; p <= 2; ++p) {
        const TRgb top = ColourAt(out.Pdf, p, 0.5, 0.25);
        EXPECT_TRUE(Near(top, kShown[p - 1])) << tag << " page " << p << ": " << Show(top);
        // The coloured half ends at pixel row 99 of 198, and this probe lies at row 102 close to
        // the right edge. A form drawn slightly too large or moved down would colour it.
        EXPECT_TRUE(Near(ColourAt(out.Pdf, p, 0.98, 0.52), kWhite)) << tag << " page " << p;
        // The page's own square, bottom left.
        EXPECT_TRUE(Near(ColourAt(out.Pdf, p, 0.02, 0.99), TRgb{0, 0, 0})) << tag << " " << p;
      }
    }
  }
}

TEST(PdfInput, WatermarkModesLeaveOutThePageObjectsAndTheirContent) {
  ZQ_NEED_PEER_TOOL("qpdf");
  THandFile f = RedPage();
  const fs::path file = TempDir("input") / "red.pdf";
  const std::string input = f.Finish();
  WriteFile(file, input);
  const TOutput out = WriteOver(file, 2);
  EXPECT_TRUE(out.Errors.empty());
  // Page 3 and its content 4 are empty objects now; what follows them moved
  // back by the bytes saved, and the table says so.
  EXPECT_NE(out.Pdf.find("3 0 obj\r<< >>\rendobj\r\r\n4 0 obj\r<< >>\rendobj\r\r\n"),
            std::string::npos);
  // The text is the way the hand-made page 3 begins, so the page object must be gone from the
  // whole output and not only from its old place.
  EXPECT_EQ(out.Pdf.find("/Type /Page /Parent"), std::string::npos);
  // Nothing before the first emptied object may change, neither bytes nor offsets.
  EXPECT_EQ(out.Pdf.compare(0, static_cast<size_t>(f.Offsets[3]), input, 0,
                            static_cast<size_t>(f.Offsets[3])),
            0);
  // The one page is the new page. The check by qpdf would also notice table entries that had not
  // followed the objects moved by the emptied ones.
  EXPECT_EQ(PeersAccept(out.Pdf, "placeholders"), 1);
  // The red comes from the form alone, since the content stream it was taken from is empty in the
  // copy.
  EXPECT_TRUE(Near(ColourAt(out.Pdf, 1, 0.5, 0.25), kShown[0]));
}

TEST(PdfInput, AThreeStreamContentIsOneForm) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  // The array both in the page and behind a reference; one stream
  // compressed; the first ends without a blank before the next.
  for (bool indirect : {false, true}) {
    THandFile f;
    f.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    f.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    f.Add(3, std::string("<< /Type /Page /Parent 2 0 R /MediaBox[0 0 612 792] /Resources << >> "
                         "/Contents ") +
                 (indirect ? "7 0 R" : "[4 0 R 5 0 R 6 0 R]") + " >>");
    // None of the three streams draws anything alone: the colour, the rectangle and the fill
    // operator stand in one each. Joined without a separator the first two would read "rg0", and
    // the colour would be lost.
    f.Add(4, THandFile::Stream("1 0 0 rg"));
    const std::string z = Deflated("0 396 612 396 re");
    f.Add(5, THandFile::Stream(z, " /Filter /FlateDecode"));
    f.Add(6, THandFile::Stream("f"));
    // The array object is present in both rounds, but the page refers to it only in the indirect
    // one.
    f.Add(7, "[4 0 R 5 0 R 6 0 R]");
    const fs::path file = TempDir("input") / "three.pdf";
    WriteFile(file, f.Finish());
    const TOutput out = WriteOver(file, 2);
    EXPECT_TRUE(out.Errors.empty()) << indirect;
    EXPECT_EQ(out.Forms, std::vector<std::string>{"inpage1"}) << indirect;
    EXPECT_EQ(PeersAccept(out.Pdf, indirect ? "three_ref" : "three"), 1);
    const TRgb top = ColourAt(out.Pdf, 1, 0.5, 0.25);
    EXPECT_TRUE(Near(top, kShown[0])) << indirect << ": " << Show(top);
    EXPECT_TRUE(Near(ColourAt(out.Pdf, 1, 0.5, 0.75), kWhite)) << indirect;
    // The three streams went into the form and out of the copy.
    EXPECT_NE(out.Pdf.find("5 0 obj\r<< >>\rendobj\r\r\n6 0 obj\r<< >>\rendobj\r\r\n"),
              std::string::npos);
  }
}

TEST(PdfInput, PagesTakeTheResourcesOfTheTreeAboveThem) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  // The page draws a form it names but does not list: the resources are
  // those of its parent (inline or behind a reference) or of the node
  // above that.
  struct TCase {
    const char* name;
    const char* parentKeys;  // of the page's parent, node 2
    const char* rootKeys;    // of node 8 above it
  };
  const TCase cases[] = {
      {"parent_inline", "/Resources << /XObject << /Red 5 0 R >> >>", ""},
      {"parent_reference", "/Resources 6 0 R", ""},
      {"grandparent", "", "/Resources 6 0 R"},
  };
  for (const TCase& c : cases) {
    THandFile f;
    f.Add(1, "<< /Type /Catalog /Pages 8 0 R >>");
    f.Add(2, std::string("<< /Type /Pages /Parent 8 0 R /Kids [3 0 R] /Count 1 ") + c.parentKeys +
                 " >>");
    f.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    // The page has no operator but this call, so it stays blank unless the name is found in the
    // resources of a node above it.
    f.Add(4, THandFile::Stream("/Red Do"));
    f.Add(5, THandFile::Stream("1 0 0 rg 0 396 612 396 re f",
                               " /Type /XObject /Subtype /Form /BBox [0 0 612 792]"));
    f.Add(6, "<< /XObject << /Red 5 0 R >> >>");
    // Number 7 is never added, so it gets offset 0 and is listed as free. The input therefore also
    // has a gap in its numbers.
    f.Add(8, std::string("<< /Type /Pages /Kids [2 0 R] /Count 1 ") + c.rootKeys + " >>");
    const fs::path file = TempDir("input") / (std::string(c.name) + ".pdf");
    WriteFile(file, f.Finish());
    const TOutput out = WriteOver(file, 2);
    EXPECT_TRUE(out.Errors.empty()) << c.name;
    EXPECT_EQ(PeersAccept(out.Pdf, c.name), 1);
    const TRgb top = ColourAt(out.Pdf, 1, 0.5, 0.25);
    EXPECT_TRUE(Near(top, kShown[0])) << c.name << ": " << Show(top);
    EXPECT_TRUE(Near(ColourAt(out.Pdf, 1, 0.5, 0.75), kWhite)) << c.name;
  }
}

// ---- Incremental updates ----

TEST(PdfInput, AnIncrementalUpdateResolvesToTheNewestEntries) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  THandFile f = RedPage();
  std::string pdf = f.Finish("/Root 1 0 R");
  // This has to be read before the update is appended, because StartXRef always answers with the
  // last table.
  const int64_t firstTable = StartXRef(pdf);
  // The update gives object 4 a green content.
  const int64_t at = static_cast<int64_t>(pdf.size());
  pdf += "4 0 obj\r\n" + THandFile::Stream("0 1 0 rg 0 396 612 396 re f") + "\r\nendobj\r\n";
  // The size at this moment is the offset of the new table, so it must be taken after object 4 has
  // been added and before "xref" follows.
  const std::string table = std::to_string(pdf.size());
  char entry[24];
  std::snprintf(entry, sizeof entry, "%010lld 00000 n\r\n", static_cast<long long>(at));
  // The section "4 1" lists one object beginning with number 4. Objects 1 to 3 are found only by
  // following /Prev to the first table.
  pdf += "xref\r\n4 1\r\n" + std::string(entry) + "trailer\r\n<< /Size 5 /Root 1 0 R /Prev " +
         std::to_string(firstTable) + " >>\r\nstartxref\r\n" + table + "\r\n%%EOF\r\n";
  const fs::path file = TempDir("input") / "update.pdf";
  WriteFile(file, pdf);
  for (int32_t mode : {1, 2}) {
    const TOutput out = WriteOver(file, mode);
    EXPECT_TRUE(out.Errors.empty()) << mode;
    EXPECT_EQ(PeersAccept(out.Pdf, "update" + std::to_string(mode)), mode == 1 ? 2 : 1);
    const TRgb top = ColourAt(out.Pdf, 1, 0.5, 0.25);
    // Green is the newer content. Red would mean that the older table had overruled the newer one.
    EXPECT_TRUE(Near(top, kShown[1])) << mode << ": " << Show(top);
  }
}

// ---- Whole tree, no pages, read-only ----

TEST(PdfInput, TheWholeTreeBehindTheNewPagesOrNoPagesAtAll) {
  ZQ_NEED_PEER_TOOL("qpdf");
  const fs::path file = TempDir("input") / "ours3b.pdf";
  const std::string input = OurFile(3);
  WriteFile(file, input);
  const TOutput whole = WriteOver(file, 4, 2);
  EXPECT_TRUE(whole.Errors.empty());
  // Three input pages and two new ones, as in mode 1.
  EXPECT_EQ(PeersAccept(whole.Pdf, "mode4"), 5);
  const TOutput none = WriteOver(file, 5, 2);
  EXPECT_TRUE(none.Errors.empty());
  // The count is 0 although the file has three pages and is copied, so it says how many pages were
  // taken over and not what the file holds.
  EXPECT_EQ(none.InputPages, 0);
  EXPECT_EQ(PeersAccept(none.Pdf, "mode5"), 2);
  // Mode 5 still copies the input.
  const size_t table = static_cast<size_t>(StartXRef(input));
  EXPECT_EQ(none.Pdf.compare(0, table, input, 0, table), 0);
}

TEST(PdfInput, ReadOnlyModeHandsEachPageToTheApplicationUntilItStops) {
  const fs::path file = TempDir("input") / "ours3c.pdf";
  WriteFile(file, OurFile(3));
  // Pages count from 1, so 0 matches none of them and the reading runs to the end; 2 stops it
  // during the second page.
  for (int32_t stopAt : {0, 2}) {
    TDocDevice d;
    d.ReadPDFMode = 1;
    d.FInputFile = file.u16string();
    d.FInputFileMode = 2;
    struct TSeen {
      int32_t Size, Page;
      float W, H;
      std::string Content;
    };
    std::vector<TSeen> seen;
    d.ZqGlobalEvent = [&](TZqGenericPSDevice*, void*, int32_t code, int32_t value,
                          const void* data) {
      // Other notices come through the same event; only code 3 carries a page record.
      if (code != 3) return;
      // The record arrives as const, but the application answers by writing into it, so the const
      // has to be cast away.
      auto* rec = static_cast<uint8_t*>(const_cast<void*>(data));
      TSeen s{};
      const char* bytes = nullptr;
      int32_t one = 0;
      // The fields are copied by byte offset: the size at 0, the page at 4, the stop flag at 8,
      // the page's width and height at 28 and 32, and the content's address at 44. That last
      // offset is not a multiple of eight, so reading it through a pointer of its type would not
      // be aligned.
      std::memcpy(&s.Size, rec, 4);
      std::memcpy(&s.Page, rec + 4, 4);
      std::memcpy(&one, rec + 16, 4);
      std::memcpy(&s.W, rec + 28, 4);
      std::memcpy(&s.H, rec + 32, 4);
      std::memcpy(&bytes, rec + 44, sizeof bytes);
      EXPECT_EQ(value, s.Size);
      EXPECT_EQ(one, 1);
      // The text is copied during the call, because the test looks at it only after BeginDoc has
      // returned.
      s.Content.assign(bytes, static_cast<size_t>(s.Size));
      seen.push_back(s);
      if (s.Page == stopAt) {
        const int32_t stop = 1;
        // A nonzero value at offset 8 asks the device to hand over no further pages.
        std::memcpy(rec + 8, &stop, 4);
      }
    };
    ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
    EXPECT_TRUE(d.Errors.empty());
    // The page that asks for the stop has already been delivered, so stopping at 2 leaves two
    // records. BeginDoc still succeeds in that case; only FAllAborted tells that the reading was
    // cut short.
    ASSERT_EQ(seen.size(), stopAt == 0 ? 3u : 2u);
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].Page, static_cast<int32_t>(i + 1));
      EXPECT_EQ(seen[i].W, 612.0f);
      EXPECT_EQ(seen[i].H, 792.0f);
      // Decoded content.
      EXPECT_NE(seen[i].Content.find(" re"), std::string::npos) << seen[i].Content;
    }
    EXPECT_EQ(d.FAllAborted, stopAt != 0);
    d.EndDoc();
  }
}

// ---- Damaged and hostile inputs ----

TEST(PdfInput, HostileInputsEndInError6WithAValidFileHoldingNothingOfThem) {
  ZQ_NEED_PEER_TOOL("qpdf");
  struct TCase {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, and each mode builds its
    // file anew.
    std::string (*build)();
  };
  const TCase cases[] = {
      {"/Prev cycle", [] { return RedPage().Finish("/Root 1 0 R /Prev {XREF}"); }},
      {"/Prev past the end", [] { return RedPage().Finish("/Root 1 0 R /Prev 99999999"); }},
      {"/Kids cycle",
       [] {
         THandFile f = RedPage();
         // Node 2 lists node 5 as a kid and node 5 lists node 2 again, so a walk down the tree
         // without a limit would never end.
         f.Add(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
         f.Add(5, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>");
         return f.Finish();
       }},
      {"count of 2^31",
       [] { return RedPage().Finish("/Root 1 0 R", "0 2147483648"); }},
      {"object number of 2^31",
       [] { return RedPage().Finish("/Root 1 0 R", "2147483647 5"); }},
      {"/Count of 2^31",
       [] {
         THandFile f = RedPage();
         // One more than a signed 32-bit number can hold, while the tree really lists page 3
         // twice.
         f.Add(2, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2147483648 >>");
         return f.Finish();
       }},
      {"/Length of 2^31",
       [] {
         THandFile f = RedPage();
         f.Add(4, "<< /Length 2147483648 >>\r\nstream\r\n1 0 0 rg 0 0 9 9 re f\r\nendstream");
         return f.Finish();
       }},
      {"/Length by reference of 2^31",
       [] {
         THandFile f = RedPage();
         f.Add(4, "<< /Length 5 0 R >>\r\nstream\r\n1 0 0 rg 0 0 9 9 re f\r\nendstream");
         // The stream's length is behind a reference here, so the value reaches the device by
         // another way than in the case before.
         f.Add(5, "2147483648");
         return f.Finish();
       }},
      {"no /Length",
       [] {
         THandFile f = RedPage();
         f.Add(4, "<< >>\r\nstream\r\n1 0 0 rg 0 0 9 9 re f\r\nendstream");
         return f.Finish();
       }},
      {"no %%EOF",
       [] {
         std::string s = RedPage().Finish();
         return s.substr(0, s.rfind("%%EOF"));
       }},
      {"several subsections",
       [] {
         std::string s = RedPage().Finish();
         const size_t at = s.find("xref\r\n0 5\r\n");
         s.replace(at, 11, "xref\r\n0 1\r\n");
         s.insert(s.find("\r\n", at + 30) + 2, "1 4\r\n");
         return s;
       }},
      {"cross-reference stream",
       [] {
         THandFile f = RedPage();
         // The offset is taken before object 5 is added and so points at it: "startxref" leads to
         // a stream object, and the file has no classic table at all.
         const std::string at = std::to_string(f.Bytes.size());
         f.Add(5, THandFile::Stream("", " /Type /XRef /Size 6 /W [1 2 1] /Root 1 0 R"));
         return f.Bytes + "startxref\r\n" + at + "\r\n%%EOF\r\n";
       }},
      {"/XRefStm", [] { return RedPage().Finish("/Root 1 0 R /XRefStm 10"); }},
      {"/Encrypt", [] { return RedPage().Finish("/Root 1 0 R /Encrypt 3 0 R"); }},
      {"entry pointing elsewhere",
       [] {
         THandFile f = RedPage();
         // The entry now points three bytes into "3 0 obj", behind the object number, so the
         // header found there cannot match.
         f.Offsets[3] += 3;
         return f.Finish();
       }},
      {"entry behind the table",
       [] {
         THandFile f = RedPage();
         f.Offsets[3] = 999999;
         return f.Finish();
       }},
      {"no catalog", [] { return RedPage().Finish("/Root 9 0 R"); }},
      {"no header", [] { return "%QDF" + RedPage().Finish().substr(4); }},
      {"damaged entry",
       [] {
         std::string s = RedPage().Finish();
         // The letter stands seven characters into the match, so the first entry in use, that of
         // object 1, gets a type that does not exist.
         s[s.find(" 00000 n") + 7] = 'x';
         return s;
       }},
      {"unclosed page",
       [] {
         THandFile f = RedPage();
         // The dictionary is never closed and two million blanks follow, so the search for its end
         // has to give up with an error.
         f.Add(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + std::string(2000000, ' '));
         return f.Finish();
       }},
  };
  const fs::path dir = TempDir("input_hostile");
  for (int32_t mode : {1, 2}) {
    // The modes may write different numbers of objects even without input, so each is measured by
    // itself.
    const int baseline = BaselineObjects(mode);
    for (const TCase& c : cases) {
      const std::string tag = std::string(c.name) + " mode " + std::to_string(mode);
      // The case names hold slashes and blanks and cannot serve as file names, so all cases share
      // one file and the peer check is made here instead of through PeersAccept.
      const fs::path file = dir / "hostile.pdf";
      WriteFile(file, c.build());
      const TOutput out = WriteOver(file, mode);
      EXPECT_EQ(out.Errors, std::vector<int32_t>{6}) << tag;
      EXPECT_EQ(out.InputPages, 0) << tag;
      EXPECT_EQ(out.Pdf.find("ZqInputMarker"), std::string::npos) << tag;
      EXPECT_EQ(Occurrences(out.Pdf, " obj\r"), baseline) << tag;
      // The hand-made files say 1.4, so this version shows that the header is the device's own and
      // that the document was started afresh.
      EXPECT_EQ(out.Pdf.substr(0, 8), "%PDF-1.2") << tag;
      std::string log;
      WriteFile(dir / "out.pdf", out.Pdf);
      EXPECT_EQ(RunTool("qpdf --check " + Quote(dir / "out.pdf"), &log), 0) << tag << log;
    }
  }
}

TEST(PdfInput, FilesCutAtEveryKilobyteEndInError6) {
  ZQ_NEED_PEER_TOOL("qpdf");
  const std::string input = OurFile(6);
  const fs::path dir = TempDir("input_cut");
  const int baseline = BaselineObjects(1);
  int cuts = 0;
  for (size_t cut = 1024; cut < input.size(); cut += 1024, ++cuts) {
    WriteFile(dir / "cut.pdf", input.substr(0, cut));
    for (int32_t mode : {1, 2}) {
      const TOutput out = WriteOver(dir / "cut.pdf", mode);
      EXPECT_EQ(out.Errors, std::vector<int32_t>{6}) << cut << " " << mode;
      if (mode == 1) {
        EXPECT_EQ(Occurrences(out.Pdf, " obj\r"), baseline) << cut;
      }
    }
  }
  // The loop would pass without testing anything if the input were small. This demands at least
  // the cuts at 1024 and 2048 bytes.
  EXPECT_GE(cuts, 2);
  // The last cut checked by the peer tool.
  std::string log;
  // The file still holds the longest piece from the loop.
  WriteFile(dir / "out.pdf", WriteOver(dir / "cut.pdf", 1).Pdf);
  EXPECT_EQ(RunTool("qpdf --check " + Quote(dir / "out.pdf"), &log), 0) << log;
}

TEST(PdfInput, AnInputWithObjectStreamsEndsInError6) {
  ZQ_NEED_PEER_TOOL("qpdf");
  const fs::path dir = TempDir("input_objstm");
  WriteFile(dir / "ours.pdf", OurFile(2));
  std::string log;
  ASSERT_EQ(RunTool("qpdf --object-streams=generate " + Quote(dir / "ours.pdf") + " " +
                        Quote(dir / "objstm.pdf"),
                    &log),
            0)
      << log;
  // Our own file with compressed objects is such an input too.
  const std::string packed = OurFile(2, true);
  ASSERT_FALSE(HasClassicTable(packed));
  WriteFile(dir / "packed.pdf", packed);
  for (const char* name : {"objstm.pdf", "packed.pdf"}) {
    for (int32_t mode : {1, 2}) {
      SCOPED_TRACE(name);
      const TOutput out = WriteOver(dir / name, mode);
      EXPECT_EQ(out.Errors, std::vector<int32_t>{6}) << mode;
      // Only the new page is there.
      EXPECT_EQ(PeersAccept(out.Pdf, name + std::to_string(mode)), 1);
    }
  }
}

TEST(PdfInput, AnEncryptedDocumentTakesNoInput) {
  const fs::path file = TempDir("input") / "ours1.pdf";
  WriteFile(file, OurFile(1));
  TDocDevice d;
  d.FInputFile = file.u16string();
  d.FInputFileMode = 1;
  // The permission and the password make this an encrypted document, whose own objects get
  // encrypted strings; the input here is intact, so the error comes from the combination.
  d.FPermission = 1;
  d.FUserPassword = u"user";
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  EXPECT_EQ(d.Errors, std::vector<int32_t>{6});
  // BeginDoc succeeds in spite of the error, and the page tree is empty, so the document goes on
  // as one without input.
  EXPECT_EQ(d.FCatalog->FPages->Count(), 0);
  d.StartPage(612, 792, 72, 72, 0);
  d.EndPage();
  d.EndDoc();
  const std::string pdf = d.Bytes();
  EXPECT_EQ(pdf.substr(0, 7), "%PDF-1.");
  EXPECT_NE(pdf.find("/Encrypt"), std::string::npos);
}

// ---- The small readers ----

TEST(PdfInput, NumbersAfterTags) {
  struct TCase {
    const char* text;
    const char* tag;
    int64_t want;
  };
  const TCase cases[] = {
      {"/Length 42 /Filter", "/Length", 42},
      {"/Length\r\n\t 7", "/Length", 7},
      {"/Length /X", "/Length", 0},
      {"/Size 5", "/Length", 0},
      {"  123 0 R", "", 123},
      {"/Prev 99999999999999999999999", "/Prev", 999999999999999999},
  };
  // An empty tag reads from the start of the text, a missing tag or one without a number gives 0,
  // and blanks and line breaks before the digits are skipped. A number too long for 64 bits stops
  // at a row of nines instead of overflowing.
  for (const TCase& c : cases)
    EXPECT_EQ(TZqPDFDevice::NumberAfterTag(c.text, c.tag), c.want) << c.text;
  size_t p = 0;
  EXPECT_EQ(TZqPDFDevice::ReadUnsigned("-5", p), 0);
  // A sign is not a digit, so nothing is read and the position stays where it was.
  EXPECT_EQ(p, 0u);
}

TEST(PdfInput, TagValuesFollowReferences) {
  THandFile f = RedPage();
  f.Add(5, "77");
  const std::string pdf = f.Finish();
  TMemoryStream s;
  s.WriteBuffer(pdf.data(), static_cast<int64_t>(pdf.size()));
  // Any place in the middle will do: following a reference moves the stream, and the check below
  // wants it back at 12.
  s.Seek(12, soBeginning);
  TZqPDFDevice d;
  // Handing over the offsets directly spares the test from reading the table.
  d.FInputXRef = f.Offsets;
  EXPECT_EQ(d.ReadTagValue(s, "/Length 5 0 R >>", "/Length", false), 77);
  EXPECT_EQ(s.Position(), 12);
  // With the last argument true the number after the tag is returned as it stands, here the object
  // number 5 and not the 77 stored in that object.
  EXPECT_EQ(d.ReadTagValue(s, "/Length 5 0 R >>", "/Length", true), 5);
  EXPECT_EQ(d.ReadTagValue(s, "/Length 9 0 R >>", "/Length", false), 0);
  // In contrast to NumberAfterTag, which answers 0, a missing tag raises here. A reference to an
  // object outside the table, as in the line above, still gives 0.
  EXPECT_EQ(pdf_support::MessageOf([&] { d.ReadTagValue(s, "<< >>", "/Length", false); }),
            "Cannot find TAG /Length");
}

}  // namespace pdf_input_test
