// Whole files of drawing-only pages, each page a recorded metafile, read and
// rendered by the peer tools: structure, page tree, page sizes, pictures
// close to the drawing layer's own raster, metadata and links.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "tests/pdf/emf_fixtures.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

using content_support::ReadPpm;
using content_support::RunTool;
using content_support::TImage;
using pdf_document_support::ObjectText;
using pdf_document_support::RefAfter;
using pdf_document_support::TDocDevice;

namespace pdf_document_render_test {

// The fixtures are 800 x 600 pixels at 96 dpi: 600 x 450 points.
constexpr int kW = 800, kH = 600;

// Filled shapes with a thick outline: the metafile DrawingOnly plays on even page indices, so it
// is always page 1.
std::vector<uint8_t> Boxes() {
  return emf_fixtures::Record([](HDC dc) {
    const HPEN pen = CreatePen(PS_SOLID, 4, RGB(200, 0, 0));
    const HBRUSH brush = CreateSolidBrush(RGB(0, 90, 220));
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    Rectangle(dc, 40, 40, 300, 200);
    Ellipse(dc, 400, 60, 700, 300);
    RoundRect(dc, 100, 350, 500, 550, 60, 60);
    // The stock pen and brush go back in first, since GDI objects must not be deleted while a DC
    // still has them selected.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
  });
}

// The metafile for odd page indices: thick slanted lines with a filled star drawn over them.
std::vector<uint8_t> Lines() {
  return emf_fixtures::Record([](HDC dc) {
    const HPEN pen = CreatePen(PS_SOLID, 6, RGB(0, 140, 0));
    SelectObject(dc, pen);
    // Both ends move, so the lines cross: the first runs from x 40 to 760, the last from x 600 to
    // 340.
    for (int i = 0; i < 8; ++i) {
      MoveToEx(dc, 40 + 80 * i, 40, nullptr);
      LineTo(dc, 760 - 60 * i, 560);
    }
    const HBRUSH brush = CreateSolidBrush(RGB(250, 200, 0));
    SelectObject(dc, brush);
    // The edges of this star cross each other, so its picture also depends on the DC's polygon
    // fill mode, which is left at its default here.
    const POINT star[5] = {{400, 100}, {480, 400}, {250, 220}, {550, 220}, {320, 400}};
    Polygon(dc, star, 5);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
  });
}

// Page i is a little wider than the one before it, up to two steps.
int WidthOfPage(int i) { return 600 + 12 * (i % 3); }

// A finished PDF with the metafiles it was made from. Pages[i] belongs to PDF page i + 1, so a
// rendered page can be compared with a fresh raster of the same drawing.
struct TFile {
  std::string Bytes;
  std::vector<std::vector<uint8_t>> Pages;  // the metafile of each page
};

// Builds the whole document in memory, alternating the two metafiles. The checks inside are
// EXPECT, because gtest's ASSERT macros need a function returning void.
TFile DrawingOnly(int pages, TZqPDFAMode mode = zqdfaOff) {
  const std::vector<uint8_t> emf[2] = {Boxes(), Lines()};
  TFile f;
  TDocDevice d;
  d.FPDFAMode = mode;
  d.FCompressStreamMethod = zqCompressFlate;
  d.FInfo.Title = "Drawings";
  // The byte E9 and the ampersand in the next field are there for the XML metadata: neither can be
  // copied raw into well-formed UTF-8 XML.
  d.FInfo.Author = "Ann \xE9";
  d.FInfo.Subject = "Pages & sizes";
  d.FInfo.Keywords = "a,b";
  EXPECT_TRUE(d.BeginDoc(kW, kH, 96, 0));
  for (int i = 0; i < pages; ++i) {
    const std::vector<uint8_t>& e = emf[i % 2];
    // Points become 96 dpi pixels without rounding: 600, 612 and 624 give 800, 816 and 832. The
    // drawing keeps its 800 x 600 box, so wider pages have an empty strip on the right.
    d.StartPage(WidthOfPage(i) * 96 / 72, kH, 96, 96, 0);
    d.PlayMetafile(e.data(), static_cast<int32_t>(e.size()), 0, 0, kW, kH, 0, 0);
    d.EndPage();
    f.Pages.push_back(e);
  }
  d.EndDoc();
  // Errors are tolerated only if every one of them is counted under code 20.
  EXPECT_TRUE(d.Errors.empty() || d.Count(20) == static_cast<int>(d.Errors.size()));
  f.Bytes = d.Bytes();
  return f;
}

// The page counts of the kids of the root page tree node; the root's own
// count when its kids are pages.
std::vector<int> KidCounts(const std::string& pdf) {
  // Starts from the last /Root, then follows catalog, root node and kids by object number. The
  // search reads raw bytes, so it relies on these dictionaries being stored uncompressed.
  const size_t root = pdf.rfind("/Root ");
  const std::string cat = ObjectText(pdf, RefAfter(pdf.substr(root), "/Root "));
  const std::string pages = ObjectText(pdf, RefAfter(cat, "/Pages "));
  const auto countOf = [](const std::string& node) {
    return std::stoi(node.substr(node.find("/Count ") + 7));
  };
  std::vector<int> out;
  const size_t kids = pages.find("/Kids [");
  std::istringstream in(pages.substr(kids + 7));
  uint32_t n = 0, g = 0;
  std::string r;
  // Reads references as three tokens, such as "5 0 R". The closing bracket sticks to the last one
  // as "R]", which ends the loop below.
  while (in >> n >> g >> r) {
    const std::string kid = ObjectText(pdf, n);
    // A leaf is /Type/Page, so the trailing s tells the two kinds apart. The first leaf met means
    // the root holds pages directly, and its own count is the whole answer.
    if (kid.find("/Type/Pages") == std::string::npos) return {countOf(pages)};
    EXPECT_NE(kid.find("/Parent " + std::to_string(RefAfter(cat, "/Pages ")) + " 0 R"),
              std::string::npos);
    out.push_back(countOf(kid));
    if (r.find(']') != std::string::npos) break;
  }
  return out;
}

// Pins where the page tree gains a second level, using empty pages and only the counts that
// KidCounts reads back.
TEST(PdfDocumentFiles, PageTreesOfLongDocuments) {
  struct TCase {
    int pages;
    std::vector<int> kids;  // one entry: the root holds the pages itself
  };
  // 110 pages still hang directly on the root, while 111 split into 100 and 11. With 205 the last
  // node takes 105 rather than leaving a third node with 5.
  for (const TCase& c : {TCase{1, {1}}, TCase{110, {110}}, TCase{111, {100, 11}},
                         TCase{205, {100, 105}}}) {
    TDocDevice d;
    ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
    for (int i = 0; i < c.pages; ++i) {
      d.StartPage(612, 792, 72, 72, 0);
      d.EndPage();
    }
    d.EndDoc();
    const std::vector<int> kids = KidCounts(d.Bytes());
    if (c.kids.size() == 1)
      EXPECT_EQ(kids, std::vector<int>{c.pages}) << c.pages;
    else
      EXPECT_EQ(kids, c.kids) << c.pages;
  }
}

TEST(PdfDocumentFiles, DrawingOnlyFilesPassThePeerTools) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  ZQ_NEED_PEER_TOOL("mutool");
  const std::filesystem::path dir = pdf_document_support::TempDir("pdfdocfiles");
  // The same page counts as in the page tree test, so both flat and two-level trees go through the
  // tools.
  for (int pages : {1, 110, 111, 205}) {
    const TFile f = DrawingOnly(pages);
    const std::string file = (dir / ("doc" + std::to_string(pages) + ".pdf")).string();
    pdf_document_support::WriteFile(file, f.Bytes);
    std::string out;
    EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << pages << ": " << out;
    EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;

    ASSERT_EQ(RunTool("pdfinfo -f 1 -l " + std::to_string(pages) + " '" + file + "'", &out), 0)
        << out;
    // The newline after the number keeps a count of 1 from matching 110 or 111.
    EXPECT_TRUE(std::regex_search(out, std::regex("Pages: +" + std::to_string(pages) + "\n")))
        << out;
    const std::regex size("Page +([0-9]+) size: +([0-9.]+) x ([0-9.]+) pts");
    int seen = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), size), end; it != end; ++it) {
      const int page = std::stoi((*it)[1].str());
      // Comparing doubles exactly works because every width is a whole number of points. The
      // height is 600 * 72 / 96 = 450.
      EXPECT_EQ(std::stod((*it)[2].str()), WidthOfPage(page - 1)) << "page " << page;
      EXPECT_EQ(std::stod((*it)[3].str()), 450) << "page " << page;
      ++seen;
    }
    // Without this count, output that the pattern never matches would pass, as the loop body would
    // not run.
    EXPECT_EQ(seen, pages);

    // Every page renders; the first and the last match the raster.
    const std::string all = (dir / ("all" + std::to_string(pages))).string();
    // At 9 dpi a page is only about 75 pixels wide, which keeps 205 pages cheap. Just the exit
    // codes matter; these images are not read back.
    EXPECT_EQ(RunTool("pdftoppm -r 9 '" + file + "' '" + all + "'", &out), 0) << out;
    EXPECT_EQ(RunTool("mutool draw -q -r 9 -o '" + all + "-%d.ppm' '" + file + "'", &out), 0)
        << out;
    // The last pages cover the other cases: page 110 shows the lines at 612 points, page 111 the
    // boxes at 624, and page 205 the boxes at 600.
    for (int page : {1, pages}) {
      const TImage raster = peer_render_support::RasterOf(
          f.Pages[static_cast<size_t>(page - 1)], WidthOfPage(page - 1) * 96 / 72, kH, kW, kH);
      const std::string base = (dir / ("p" + std::to_string(pages) + "_" + std::to_string(page)))
                                   .string();
      const std::string n = std::to_string(page);
      // Rendering at 96 dpi gives the page the same pixel size as the raster. With -singlefile the
      // output is named exactly base.ppm, without a page number, as ReadPpm expects below.
      ASSERT_EQ(RunTool("pdftoppm -r 96 -f " + n + " -l " + n + " -singlefile '" + file + "' '" +
                            base + "'",
                        &out),
                0)
          << out;
      EXPECT_LT(peer_render_support::Mismatch(raster, ReadPpm(base + ".ppm")), 0.01) << pages << " page " << page;
      ASSERT_EQ(RunTool("mutool draw -q -r 96 -o '" + base + "-mu.ppm' '" + file + "' " + n, &out),
                0)
          << out;
      EXPECT_LT(peer_render_support::Mismatch(raster, ReadPpm(base + "-mu.ppm")), 0.01)
          << pages << " page " << page << " (mutool)";
    }
  }
  std::error_code ec;
  // The files stay on disk after a failure for inspection. The error code overload keeps a failed
  // removal from throwing.
  if (!HasFailure()) std::filesystem::remove_all(dir, ec);
}

// Extracts the metadata of one two-page document per PDF/A mode and has xmllint parse it, so an
// unescaped character from the info fields shows up as a parse error.
TEST(PdfDocumentFiles, MetadataIsWellFormedXml) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("xmllint");
  const std::filesystem::path dir = pdf_document_support::TempDir("pdfdocmeta");
  struct TCase {
    TZqPDFAMode mode;
    const char* name;
  };
  for (const TCase& c : {TCase{zqdfaOff, "plain"}, TCase{zqdfaLevelA, "A"},
                         TCase{zqdfaLevelB, "B"}, TCase{zqdfaLevel3B, "3B"}}) {
    const TFile f = DrawingOnly(2, c.mode);
    const std::string file = (dir / (std::string(c.name) + ".pdf")).string();
    pdf_document_support::WriteFile(file, f.Bytes);
    std::string out;
    EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << c.name << ": " << out;
    const std::string xml = (dir / (std::string(c.name) + ".xml")).string();
    std::string meta;
    ASSERT_EQ(RunTool("pdfinfo -meta '" + file + "'", &meta), 0) << c.name;
    pdf_document_support::WriteFile(xml, meta);
    EXPECT_EQ(RunTool("xmllint --noout '" + xml + "'", &out), 0) << c.name << ": " << out;
    // The author's byte E9 is 233 in decimal and must arrive as a numeric character reference. The
    // line breaks and indentation are part of the match.
    EXPECT_NE(meta.find("<dc:creator>\n<rdf:Seq>\n  <rdf:li>Ann &#233;"), std::string::npos)
        << meta;
    // All three PDF/A modes, 3B included, share the same header and output intent checks.
    if (c.mode != zqdfaOff) {
      EXPECT_EQ(f.Bytes.substr(0, 8), "%PDF-1.4");
      EXPECT_NE(f.Bytes.find("/S/GTS_PDFA1"), std::string::npos);
      EXPECT_NE(meta.find("<pdfaid:part>"), std::string::npos);
    }
    // Checks both directions: /MarkInfo must be there for level A and absent in every other mode.
    EXPECT_EQ(f.Bytes.find("/MarkInfo") != std::string::npos, c.mode == zqdfaLevelA) << c.name;
  }
  std::error_code ec;
  if (!HasFailure()) std::filesystem::remove_all(dir, ec);
}

// Puts each form of link target on one page and checks the resulting dictionaries through qpdf's
// JSON. At 72 dpi one device unit is one point.
TEST(PdfDocumentFiles, LinksOfEveryKind) {
  ZQ_NEED_PEER_TOOL("qpdf");
  const std::filesystem::path dir = pdf_document_support::TempDir("pdfdoclinks");
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  // Both names are registered before the links that use them, and they differ in the last
  // argument.
  d.AddDestName("Target", 72, 144, true);
  d.AddDestName("Mark", 72, 300, false);
  // 323 characters long; the expected list requires it to come through uncut.
  const std::u16string longUrl = u"http://example.com/" + std::u16string(300, u'x') + u"/end";
  // The upper-case scheme is expected back unchanged. The GoToR entries cover a numeric fragment,
  // a named one and none at all.
  const std::u16string links[] = {u"HTTPS://example.com/a?b=1",
                                  longUrl,
                                  u"mailto:ann@example.com",
                                  u"Launch://C:\\docs\\caf\u00e9.txt",
                                  u"LaunchN://plain.txt",
                                  u"file://notes.txt",
                                  u"GoToR://other.pdf#3",
                                  u"GoToR://other.pdf#chap1",
                                  u"GoToR://other.pdf",
                                  u"Target",
                                  u"Mark",
                                  u"Unknown"};
  int y = 20;
  for (const std::u16string& l : links) {
    d.PSCreateHyperLink(20, y, 200, 15, l, u"");
    y += 20;
  }
  // Here the link text is empty and the action is given directly as PDF syntax.
  d.PSCreateHyperLink(20, y, 200, 15, u"", u"/S/GoTo/D[0/Fit]");
  d.EndPage();
  d.EndDoc();
  // Among the links above, only Unknown has neither a scheme nor a registered name; code 1 must be
  // counted exactly once for the whole document.
  EXPECT_EQ(d.Count(1), 1);
  const std::string file = (dir / "links.pdf").string();
  pdf_document_support::WriteFile(file, d.Bytes());
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
  // JSON shows decoded strings, so the checks do not depend on how the PDF escapes them.
  // Backslashes are doubled by JSON and é appears as the UTF-8 bytes C3 A9.
  ASSERT_EQ(RunTool("qpdf --json '" + file + "'", &out), 0) << out;
  // qpdf writes text strings with a "u:" prefix.
  const std::string expected[] = {
      "\"/URI\": \"u:HTTPS://example.com/a?b=1\"",
      "\"/URI\": \"u:http://example.com/" + std::string(300, 'x') + "/end\"",
      "\"/URI\": \"u:mailto:ann@example.com\"",
      "\"/UF\": \"u:C:\\\\docs\\\\caf\xC3\xA9.txt\"",
      "\"/F\": \"u:C:\\\\docs\\\\caf\xC3\xA9.txt\"",
      "\"/NewWindow\": true",
      "\"/F\": \"u:plain.txt\"",
      "\"/F\": \"u:notes.txt\"",
      "\"/S\": \"/GoToR\"",
      "\"/XYZ\"",
      "\"/D\": \"u:chap1\"",
      "\"/Dest\": \"u:Target\"",
      "\"/S\": \"/GoTo\"",
  };
  // Each fragment may match anywhere in the output, so the order of the list is free. The closing
  // quote in "/GoTo" keeps it from matching "/GoToR".
  for (const std::string& e : expected) EXPECT_NE(out.find(e), std::string::npos) << e;
  std::error_code ec;
  if (!HasFailure()) std::filesystem::remove_all(dir, ec);
}

}  // namespace pdf_document_render_test
