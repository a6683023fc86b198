// Whole files assembled from the object classes -- catalog, page tree, one
// page, its content stream under each filter setting, a standard font and
// an information dictionary -- and read by the peer tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "tests/pdf/content_support.h"
#include "tests/pdf/peer_render_support.h"
#include "tests/pdf/pdf_device_support.h"

using content_support::HaveTool;
using content_support::ReadPpm;
using content_support::RunTool;
using content_support::TImage;
using pdf_support::TOpenDevice;

namespace {

// Builds a one-page PDF from small object classes and has other PDF programs read it under several
// filter settings. The page tree, page and information dictionary each write themselves through
// the device that owns them, recording their offset first and their bytes second. Assemble links
// the objects, writes them, and then adds the cross-reference table and trailer from the offsets
// gathered on the way. The test checks the filter entry, the extracted text and the rendered
// pixels.
class TPages : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  void WriteIt() override {
    UpdateXRef();
    Owner->RawWriteLN(ObjStart());
    Owner->RawWriteLN("/Type /Pages /Count " + std::to_string(Kids.size()));
    WriteListReferences("Kids", Kids);
    Owner->RawWrite(">>\r\nendobj\r\n");
  }
  // Plain pointers that are not owned; the pages have to live until WriteIt has run.
  std::vector<TZqCustomPDFType*> Kids;
};

class TPage : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  // Parent and Contents are followed without a check, so both must be set before this is called.
  // UpdateXRef comes first because the table needs the offset at which the object starts.
  void WriteIt() override {
    UpdateXRef();
    Owner->RawWriteLN(ObjStart());
    Owner->RawWriteLN("/Type /Page /Parent " + Parent->AsReferenceString());
    Owner->RawWriteMediabox(612, 792);
    Owner->RawWrite("/Resources << ");
    // Numbering starts at 1, so the first font is /F1, the name the content stream selects.
    WriteListResReferences("Font", "/F", 1, Fonts);
    Owner->RawWriteLN(">>");
    Owner->RawWriteLN("/Contents " + Contents->AsReferenceString());
    Owner->RawWrite(">>\r\nendobj\r\n");
  }
  TZqCustomPDFType* Parent = nullptr;
  TZqCustomPDFType* Contents = nullptr;
  std::vector<TZqCustomPDFType*> Fonts;
};

class TInfo : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  // The title has parentheses, which also delimit PDF strings, and the subject has a euro sign,
  // which Latin-1 lacks. Both have to survive the writing.
  void WriteIt() override {
    UpdateXRef();
    Owner->RawWriteLN(ObjStart());
    Owner->WriteString(this, "Title", "Filters (all of them)");
    Owner->WriteStringW(this, "Subject", u"\u00c4pfel \u20ac");
    Owner->RawWriteLN("/CreationDate (" + PDFDateStr(EncodeDate(2026, 12, 12)) + ")");
    Owner->RawWrite(">>\r\nendobj\r\n");
  }
};

// The file the objects make: header, objects, cross-reference table and
// trailer.
std::string Assemble(TZqCompressStreamMethod compress, TZqEncodeStreamMethod encode,
                     const std::string& text, const std::filesystem::path& file,
                     std::string* filters) {
  TOpenDevice t;
  TZqPDFDevice& d = t.D;
  d.FCompressStreamMethod = compress;
  d.FEncodeStreamMethod = encode;
  // The comment with four bytes above 127 tells transfer programs that the file is binary.
  d.RawWrite("%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n");

  // All objects exist before the first is written, because they refer forward: the catalog names
  // the page tree, which follows it in the file.
  TZqPDFArrayObj catalog(&d), font(&d);
  TPages pages(&d);
  TPage page(&d);
  TInfo info(&d);
  TZqPDFStream content(&d, kZqStreamContents);
  catalog.AddName("Type", "Catalog");
  catalog.AddReference("Pages", &pages);
  font.AddName("Type", "Font");
  font.AddName("Subtype", "Type1");
  font.AddName("BaseFont", "Helvetica");
  font.AddName("Encoding", "WinAnsiEncoding");
  pages.Kids = {&page};
  page.Parent = &pages;
  page.Contents = &content;
  page.Fonts = {&font};

  catalog.WriteIt();
  pages.WriteIt();
  page.WriteIt();
  content.WriteStart();
  // A PDF comment, so nothing is drawn. Its 300 blanks give the compressing filters something to
  // shorten.
  content.RawWriteLN("% " + std::string(300, ' '));
  // The text goes into the string literal unescaped, so it must not hold backslashes or unbalanced
  // parentheses.
  content.RawWriteLN("BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET");
  content.RawWriteLN("0 0 1 rg 72 500 200 100 re f");
  content.WriteEnd();
  font.WriteIt();
  info.WriteIt();

  const auto& xref = d.FXRef[0];
  // Taken before the word xref is written, since startxref has to point at that word.
  const int64_t at = d.FOutStream->Position();
  d.RawWriteLN("xref");
  // One section starting at object 0, so the entries must be complete and in number order. Their
  // count is also the /Size of the trailer, one above the highest object number.
  d.RawWriteLN("0 " + std::to_string(xref.size()));
  for (const std::string& e : xref) d.RawWriteLN(e);
  d.RawWriteLN("trailer");
  d.RawWriteLN("<< /Size " + std::to_string(xref.size()) + " /Root " +
               catalog.AsReferenceString() + " /Info " + info.AsReferenceString() + " >>");
  d.RawWriteLN("startxref");
  d.RawWriteLN(std::to_string(at));
  d.RawWriteLN("%%EOF");
  const std::string out = t.Out();
  // The title's "(Filters" has no slash and does not match. Without a filter the result is empty,
  // otherwise it runs up to and including the closing bracket.
  const size_t f = out.find("/Filter");
  *filters = f == std::string::npos ? "" : out.substr(f, out.find(']', f) + 1 - f);
  const std::string name = file.string();
  // Widens the path byte by byte, which is right for ASCII paths only.
  d.WriteToFile(UnicodeString(name.begin(), name.end()));
  return out;
}

// Share of pixels that are clearly not white.
double Inked(const TImage& img) {
  // A picture that could not be read counts as blank, so the caller's check fails instead of
  // dividing by zero.
  if (img.Rgb.empty()) return 0;
  size_t dark = 0;
  for (size_t i = 0; i + 2 < img.Rgb.size(); i += 3)
    dark += img.Rgb[i] < 128 || img.Rgb[i + 1] < 128 || img.Rgb[i + 2] < 128;
  return static_cast<double>(dark) / (img.Rgb.size() / 3);
}

TEST(PdfAssembled, PeerToolsReadEveryFilterSetting) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  ZQ_NEED_PEER_TOOL("mutool");
  struct Case {
    TZqCompressStreamMethod compress;
    TZqEncodeStreamMethod encode;
    const char* filters;
  };
  // Filters are listed in decoding order, the reverse of encoding: data deflated first and then
  // written as ASCII85 names ASCII85Decode first. The fast variant of Flate has the same decoder
  // name.
  const Case cases[] = {
      {zqCompressNone, zqEncodeNone, ""},
      {zqCompressFlate, zqEncodeNone, "/Filter [/FlateDecode]"},
      {zqCompressRunlength, zqEncodeNone, "/Filter [/RunLengthDecode]"},
      {zqCompressFastFlate, zqASCII85Encode, "/Filter [/ASCII85Decode/FlateDecode]"},
      {zqCompressNone, zqASCIIHexEncode, "/Filter [/ASCIIHexDecode]"},
      {zqCompressRunlength, zqASCII85Encode, "/Filter [/ASCII85Decode/RunLengthDecode]"},
  };
  // The process number keeps test runs going on at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("zq_pdfobj_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  int n = 0;
  for (const Case& c : cases) {
    const std::string text = "Filter case " + std::to_string(++n);
    SCOPED_TRACE(text);
    const std::string file = (dir / ("case" + std::to_string(n) + ".pdf")).string();
    std::string filters;
    Assemble(c.compress, c.encode, text, file, &filters);
    EXPECT_EQ(filters, c.filters);
    std::string out;
    EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
    ASSERT_EQ(RunTool("pdfinfo '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("Filters (all of them)"), std::string::npos) << out;
    EXPECT_NE(out.find("Pages:"), std::string::npos) << out;
    EXPECT_NE(out.find("612 x 792"), std::string::npos) << out;
    ASSERT_EQ(RunTool("pdftotext '" + file + "' -", &out), 0) << out;
    EXPECT_NE(out.find(text), std::string::npos) << out;
    const std::string base = (dir / ("case" + std::to_string(n))).string();
    ASSERT_EQ(RunTool("pdftoppm -r 36 -singlefile '" + file + "' '" + base + "'", &out), 0)
        << out;
    const TImage poppler = ReadPpm(base + ".ppm");
    // 612 points at 36 dots per inch are 306 pixels. The blue rectangle alone covers 200 * 100 of
    // 612 * 792 square points, about 4 percent, well above the 1 percent asked for.
    EXPECT_EQ(poppler.Width, 306);
    EXPECT_GT(Inked(poppler), 0.01);
    ASSERT_EQ(RunTool("mutool draw -q -r 36 -o '" + base + "-mu.ppm' '" + file + "' 1", &out),
              0)
        << out;
    const TImage mupdf = ReadPpm(base + "-mu.ppm");
    EXPECT_EQ(mupdf.Width, 306);
    EXPECT_GT(Inked(mupdf), 0.01);
  }
  // A failed ASSERT returns before this point, so the files of that case stay on disk.
  std::filesystem::remove_all(dir);
}

}  // namespace
