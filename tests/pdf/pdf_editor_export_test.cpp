// The editor-bound export: the pages of a paint engine's laid-out document
// written as PDF without any window, read back by the peer tools (page
// sizes, text, outline, structure, links, fonts), the page range, the
// export run the document gets and gives back, and an RTF file read, laid
// out and exported end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/ZQPDFZQ.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "tests/pdf/content_support.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/pdf_editor_export_support.h"
#include "tests/pdf/peer_render_support.h"
#include "tests/platform/rtl/fixed_now.h"

namespace pdf_editor_export_test {

using content_support::RunTool;
using pdf_editor_export_support::LoadThreeSections;
using pdf_editor_export_support::ReadFileBytes;
using pdf_editor_export_support::TEngineSource;

std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

std::string Tool(const std::string& command) {
  std::string out;
  RunTool(command, &out);
  return out;
}

// Words of a text, blanks and line ends normalised.
std::string Words(const std::string& text) {
  std::istringstream in(text);
  std::string words;
  for (std::string w; in >> w;) words += (words.empty() ? "" : " ") + w;
  return words;
}

int PageCountOf(const std::filesystem::path& pdf) {
  const std::string info = Tool("pdfinfo " + Quoted(pdf));
  std::smatch m;
  if (!std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) return -1;
  return std::stoi(m[1]);
}

// Width and height in points of every page, from pdfinfo.
std::vector<std::pair<double, double>> PageSizes(const std::filesystem::path& pdf, int n) {
  const std::string info = Tool("pdfinfo -f 1 -l " + std::to_string(n) + " " + Quoted(pdf));
  std::vector<std::pair<double, double>> sizes;
  const std::regex size("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts");
  for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator();
       ++it) {
    sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  }
  return sizes;
}

class EditorExport : public ::testing::Test {
public:
  void SetUp() override {
    dir = pdf_document_support::TempDir("editor_export");
    LoadThreeSections(source);
    exporter.SetSource(&source);
    exporter.SetFontMode(zqEmbedSubsetTrueType_UsedChar);
    exporter.SetCompressStreamMethod(zqCompressFlate);
  }
  std::filesystem::path Export(const std::string& name, int32_t first = 0,
                               int32_t last = 2147483647) {
    const std::filesystem::path file = dir / name;
    exporter.SetFilename(Utf8Decode(file.string()));
    exporter.PrintPages(first, last);
    return file;
  }

  std::filesystem::path dir;
  TEngineSource source;
  TZqPDFExport exporter{nullptr};
};

TEST_F(EditorExport, ThreeSectionsBecomePagesOfTheirSizesWithTextInOrder) {
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("mutool");
  const int32_t pages = source.engine.PaintPageCount();
  ASSERT_EQ(pages, 3);
  exporter.SetCreateOutlines(true);
  const std::filesystem::path pdf = Export("three.pdf");
  ASSERT_EQ(PageCountOf(pdf), pages);
  const auto sizes = PageSizes(pdf, pages);
  ASSERT_EQ(sizes.size(), 3u);
  const std::pair<double, double> expected[] = {
      {595.3, 841.9}, {792.0, 612.0}, {419.55, 595.3}};  // A4, Letter across, A5
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(sizes[i].first, expected[i].first, 1.0);
    EXPECT_NEAR(sizes[i].second, expected[i].second, 1.0);
  }
  const std::string text = Words(Tool("pdftotext -layout " + Quoted(pdf) + " -"));
  size_t at = 0;
  for (const char* piece :
       {"Introduction", "Heading three", "Alpha paragraph", "web link", "jump link", "Cell one",
        "Cell two", "Cell three", "Cell four", "Picture", "after it.", "Second section",
        "Deep heading", "Bravo paragraph on Letter paper.", "Numbered heading", "Charlie",
        "on A5."}) {
    const size_t found = text.find(piece, at);
    EXPECT_NE(found, std::string::npos) << piece << " in " << text;
    if (found != std::string::npos) at = found;
  }
  std::string check;
  EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf), &check), 0) << check;
  // Every page renders.
  std::string draw;
  EXPECT_EQ(RunTool("mutool draw -q -o " + Quoted(dir / "page%d.png") + " " + Quoted(pdf), &draw),
            0)
      << draw;
  for (int i = 1; i <= pages; ++i) {
    EXPECT_TRUE(std::filesystem::exists(dir / ("page" + std::to_string(i) + ".png"))) << i;
  }
  // The document is handed back as it was, and the editor repaints.
  EXPECT_EQ(source.engine.RTFData()->ZqPDFRun, 0u);
  EXPECT_EQ(source.invalidated, 1);
}

// The outline from mutool: one line per entry, indented by its depth, the
// caption in quotes.
std::vector<std::string> OutlineLines(const std::filesystem::path& pdf) {
  std::vector<std::string> lines;
  std::istringstream in(Tool("mutool show " + Quoted(pdf) + " outline"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST_F(EditorExport, HeadingsBecomeOutlineEntriesWithFillersForSkippedLevels) {
  ZQ_NEED_PEER_TOOL("mutool");
  exporter.SetCreateOutlines(true);
  std::vector<std::pair<std::u16string, int32_t>> asked;
  exporter.OnPrintOutline = [&](TZqCustomPDFExport* sender, TZqRTFEnginePaint* memo,
                                TParagraph* par, int32_t posinpar, UnicodeString& caption,
                                int32_t& level, bool& abort) {
    EXPECT_EQ(sender, &exporter);
    EXPECT_EQ(memo, &source.engine);
    EXPECT_NE(par, nullptr);
    EXPECT_EQ(posinpar, 0);
    asked.emplace_back(caption, level);
    if (caption == u"Bravo paragraph on Letter paper.") abort = true;
  };
  // A plain paragraph with an outline level reaches the handler, which
  // skips it.
  source.Find(u"Bravo")->ASet(ZqAT_ParIsOutline, 2);
  const std::filesystem::path pdf = Export("outline.pdf");
  const std::vector<std::pair<std::u16string, int32_t>> expectAsked = {
      {u"Introduction", 1},
      {u"Heading three", 3},
      {u"Second section", 2},
      {u"Deep heading", 12},
      {u"Bravo paragraph on Letter paper.", 2},
      {u"Numbered heading", 4}};
  EXPECT_EQ(asked, expectAsked);
  // Level 3 after level 1 gets a caption-less entry at level 2; level 12
  // is made level 10 below the level-2 entry, with fillers at 3 to 9; the
  // level-4 entry then follows the filler of level 4.
  const std::vector<std::string> lines = OutlineLines(pdf);
  std::vector<std::pair<int, std::string>> tree;  // depth, caption
  // Each entry leads to its paragraph: the page, the left margin and the
  // paragraph's top, in points from the page's top left.
  struct Place {
    const char* caption;
    int page;
    double x, y;
  };
  const Place places[] = {{"\"Introduction\"", 1, 72, 72},
                          {"\"Second section\"", 2, 72, 72},
                          {"\"Numbered heading\"", 3, 54, 54}};
  for (const Place& place : places) {
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(place.caption) != std::string::npos;
    });
    ASSERT_NE(line, lines.end()) << place.caption;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(*line, m, std::regex("#page=(\\d+)&zoom=\\d+,([0-9.]+),([0-9.]+)")))
        << *line;
    EXPECT_EQ(std::stoi(m[1]), place.page) << *line;
    EXPECT_NEAR(std::stod(m[2]), place.x, 1.0) << *line;
    EXPECT_NEAR(std::stod(m[3]), place.y, 1.0) << *line;
  }
  for (const std::string& line : lines) {
    const size_t quote = line.find('"');
    ASSERT_NE(quote, std::string::npos) << line;
    const std::string head = line.substr(0, quote);
    const int depth = static_cast<int>(std::count(head.begin(), head.end(), '\t'));
    tree.emplace_back(depth, line.substr(quote + 1, line.rfind('"') - quote - 1));
  }
  std::vector<std::pair<int, std::string>> expected = {
      {0, "Introduction"}, {1, ""}, {2, "Heading three"}, {1, "Second section"}};
  for (int level = 3; level <= 9; ++level) expected.emplace_back(level - 1, "");
  expected.emplace_back(9, "Deep heading");
  expected.emplace_back(3, "Numbered heading");
  ASSERT_EQ(tree.size(), expected.size()) << Tool("mutool show " + Quoted(pdf) + " outline");
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tree[i].first - tree[0].first, expected[i].first) << i << " " << lines[i];
    EXPECT_EQ(tree[i].second, expected[i].second) << i << " " << lines[i];
  }
}

// The objects of a file as qpdf sees them, streams decoded, in one text.
std::string QpdfJson(const std::filesystem::path& pdf) {
  return Tool("qpdf --json --json-stream-data=none " + Quoted(pdf));
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(EditorExport, StylesTablesLinksAndFontsReachTheFile) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdffonts");
  const std::filesystem::path pdf = Export("tagged.pdf");
  const std::string info = Tool("pdfinfo " + Quoted(pdf));
  EXPECT_TRUE(std::regex_search(info, std::regex("Tagged:\\s+yes"))) << info;
  // qpdf lists dictionary keys sorted; blanks and line ends collapsed.
  const std::string json = Words(QpdfJson(pdf));
  // Paragraph styles are layout classes with their attributes in points,
  // and the paragraphs of a style name their class.
  EXPECT_NE(json.find("\"/ClassMap\": \""), std::string::npos);
  EXPECT_NE(json.find("\"/O\": \"/Layout\", \"/SpaceAfter\": 6.00, \"/SpaceBefore\": 12.00, "
                      "\"/TextAlign\": \"/Center\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"/EndIndent\": 12.00, \"/LineHeight\": 15.00, \"/O\": \"/Layout\", "
                      "\"/StartIndent\": 18.00, \"/TextAlign\": \"/Justify\", "
                      "\"/TextIndent\": -9.00"),
            std::string::npos);
  EXPECT_NE(json.find("\"/Heading 1\": \"/P\", \"/Heading 2\": \"/P\", \"/Heading 3\": \"/P\""),
            std::string::npos);
  EXPECT_NE(json.find("\"/C\": \"/Heading 1\""), std::string::npos);
  EXPECT_NE(json.find("\"/C\": \"/Heading 3\""), std::string::npos);
  // The table with its rows and cells, under the document's element.
  EXPECT_EQ(CountOf(json, "\"/S\": \"/Table\""), 1);
  EXPECT_EQ(CountOf(json, "\"/S\": \"/TR\""), 2);
  EXPECT_GE(CountOf(json, "\"/S\": \"/TD\""), 4);
  // The web link, and the jump to the bookmark on the third page.
  EXPECT_NE(json.find("\"/URI\": \"u:http://example.org/web\""), std::string::npos);
  EXPECT_EQ(CountOf(json, "\"/Subtype\": \"/Link\""), 2);
  std::smatch kids, dest;
  ASSERT_TRUE(std::regex_search(
      json, kids, std::regex("\"/Kids\": \\[ \"(\\d+) 0 R\", \"(\\d+) 0 R\", \"(\\d+) 0 R\" \\]")));
  ASSERT_TRUE(std::regex_search(json, dest, std::regex("\"/Dest\": \\[ \"(\\d+) 0 R\", \"/XYZ\"")));
  EXPECT_EQ(dest[1], kids[3]);
  std::string check;
  EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf), &check), 0) << check;
  // Fonts are embedded subsets.
  const std::string fonts = Tool("pdffonts " + Quoted(pdf));
  std::istringstream rows(fonts);
  int listed = 0;
  for (std::string row; std::getline(rows, row);) {
    if (row.find("Liberation") == std::string::npos) continue;
    ++listed;
    EXPECT_NE(row.find("yes yes"), std::string::npos) << row;
    EXPECT_EQ(row[6], '+') << row;  // a subset tag such as ABCDEF+
  }
  EXPECT_GE(listed, 2) << fonts;
}

TEST_F(EditorExport, PageRangesAreClampedToTheLaidOutPages) {
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("qpdf");
  ASSERT_EQ(source.engine.PaintPageCount(), 3);
  struct Case {
    int32_t first, last;
    int pages;
    const char* firstText;
  };
  const Case cases[] = {{-3, 1, 2, "Introduction"},
                        {1, 1, 1, "Second section"},
                        {2, 99, 1, "Numbered heading Charlie"},
                        {5, 9, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    const std::filesystem::path pdf =
        Export("range" + std::to_string(c.first) + ".pdf", c.first, c.last);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_FALSE(exporter.Printing());
    const std::string bytes = ReadFileBytes(pdf.string());
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    if (c.pages == 0) {
      // An empty document: written, with no page.
      EXPECT_EQ(CountOf(bytes, "/Type /Page\r"), 0);
      EXPECT_EQ(CountOf(bytes, "/Type/Page/"), 0);
      continue;
    }
    EXPECT_EQ(PageCountOf(pdf), c.pages);
    const std::string text = Words(Tool("pdftotext " + Quoted(pdf) + " -"));
    EXPECT_EQ(text.rfind(c.firstText, 0), 0u) << text;
    std::string check;
    EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf), &check), 0) << check;
  }
}

// Abort stops after the page; a document the caller opened takes the
// pages of several calls, whose outline continues, and stays open; the
// document's picture counter is its own again after each call.
TEST_F(EditorExport, AbortAndCallsInsideTheCallersDocument) {
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  exporter.OnAfterPrintPage = [&](TObject*, int32_t number, int32_t, int32_t) {
    if (number == 1) exporter.Abort();
  };
  EXPECT_EQ(PageCountOf(Export("aborted.pdf")), 2);
  exporter.OnAfterPrintPage = nullptr;

  TZqRTFDataCollectionBase* doc = source.engine.RTFData();
  doc->ImageEmbedNr = 4;
  exporter.SetCreateOutlines(true);
  const std::filesystem::path pdf = dir / "caller.pdf";
  exporter.SetFilename(Utf8Decode(pdf.string()));
  exporter.BeginDoc();
  exporter.PrintPages(0, 0);
  EXPECT_TRUE(exporter.Printing());
  EXPECT_EQ(doc->ImageEmbedNr, 4);
  exporter.PrintPages(2, 2);
  EXPECT_TRUE(exporter.Printing());
  exporter.EndDoc();
  EXPECT_EQ(doc->ImageEmbedNr, 4);
  EXPECT_EQ(PageCountOf(pdf), 2);
  // The level-4 entry of the second call goes below the first call's
  // entries.
  const std::vector<std::string> lines = OutlineLines(pdf);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("Numbered heading"), std::string::npos);
  EXPECT_NE(lines.back().find("\t\t\t\""), std::string::npos) << lines.back();
}

TEST_F(EditorExport, TheRunIsGivenAndTakenBackAndEveryExportTagsTablesAgain) {
  ZQ_NEED_PEER_TOOL("qpdf");
  TZqRTFDataCollectionBase* doc = source.engine.RTFData();
  doc->ZqPDFRun = 0;
  doc->ImageEmbedNr = 7;
  std::vector<uint32_t> runs;
  exporter.OnBeforePrintPage = [&](TObject* sender, int32_t number, int32_t from, int32_t len) {
    EXPECT_EQ(sender, &exporter);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(len, 0);
    if (number == 0) {
      runs.push_back(doc->ZqPDFRun);
      EXPECT_EQ(doc->ImageEmbedNr, 0);
    }
  };
  int after = 0;
  exporter.OnAfterPrintPage = [&](TObject*, int32_t, int32_t, int32_t) { ++after; };
  const std::filesystem::path one = Export("run1.pdf");
  EXPECT_EQ(doc->ZqPDFRun, 0u);
  EXPECT_EQ(doc->ImageEmbedNr, 7);
  const std::filesystem::path two = Export("run2.pdf");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_GT(runs[0], 0u);
  EXPECT_GT(runs[1], runs[0]);
  EXPECT_EQ(after, 6);
  EXPECT_EQ(CountOf(QpdfJson(one), "\"/S\": \"/Table\""), 1);
  EXPECT_EQ(CountOf(QpdfJson(two), "\"/S\": \"/Table\""), 1);
  // A document that already ran an export of its own keeps its run.
  doc->ZqPDFRun = 5000;
  Export("run3.pdf");
  EXPECT_GT(runs.back(), 5000u);
  EXPECT_EQ(doc->ZqPDFRun, 5000u);
}

TEST_F(EditorExport, AFailingPageEndsTheDocumentAndGivesEverythingBack) {
  TZqRTFDataCollectionBase* doc = source.engine.RTFData();
  doc->ZqPDFRun = 3;
  doc->ImageEmbedNr = 2;
  exporter.OnBeforePrintPage = [&](TObject*, int32_t number, int32_t, int32_t) {
    if (number == 1) throw Exception("page refused");
  };
  EXPECT_FALSE(exporter.Modes().Contains(zqNoAutoTagsForPDFA));
  try {
    Export("failing.pdf");
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(Utf8Encode(e.Message()), "page refused");
  }
  EXPECT_FALSE(exporter.Printing());
  EXPECT_EQ(exporter.dll_pdf_env(), nullptr);
  EXPECT_TRUE(exporter.EMFErrorDuringCreation());
  EXPECT_EQ(doc->ZqPDFRun, 3u);
  EXPECT_EQ(doc->ImageEmbedNr, 2);
  EXPECT_FALSE(exporter.Modes().Contains(zqNoAutoTagsForPDFA));
  EXPECT_EQ(source.invalidated, 1);
  // The flag the caller had set stays.
  exporter.OnBeforePrintPage = nullptr;
  TZqDevModes modes = exporter.Modes();
  modes.Include(zqNoAutoTagsForPDFA);
  exporter.SetModes(modes);
  Export("again.pdf");
  EXPECT_TRUE(exporter.Modes().Contains(zqNoAutoTagsForPDFA));
  EXPECT_FALSE(exporter.EMFErrorDuringCreation());
}

// Without page handlers the pages after the first go into the file on a
// second thread while the next is painted: the file is the one written
// page by page (a page handler keeps the export on one thread), apart
// from its dates and identifier.
TEST_F(EditorExport, PagesWrittenAheadAreThePagesWrittenOneByOne) {
  using pdf_document_support::WithoutDatesAndIdentifiers;
  exporter.SetCompressStreamMethod(zqCompressNone);
  // Written a day and some seconds apart: the dates may differ, nothing else.
  rtl_test::TFixedNow clock(EncodeDate(2031, 5, 6) + EncodeTime(7, 8, 9, 0));
  const std::string ahead = WithoutDatesAndIdentifiers(ReadFileBytes(Export("ahead.pdf").string()));
  int after = 0;
  exporter.OnAfterPrintPage = [&](TObject*, int32_t, int32_t, int32_t) { ++after; };
  clock.Set(EncodeDate(2031, 5, 7) + EncodeTime(17, 18, 19, 0));
  const std::string oneByOne =
      WithoutDatesAndIdentifiers(ReadFileBytes(Export("one-by-one.pdf").string()));
  EXPECT_EQ(after, 3);
  EXPECT_EQ(ahead, oneByOne);
}

// What the page handlers draw goes onto the page, before and after the
// painted page; the gauge follows the pages; the watermark of each page
// is asked for once and drawn once, below the text; the header and footer
// colour goes with each page.
TEST_F(EditorExport, PageHandlersGaugeWatermarkAndPageColour) {
  ZQ_NEED_PEER_TOOL("pdftotext");
  const auto write = [&](const char16_t* text) {
    TCanvas& canvas = exporter.Canvas();
    canvas.Font().SetName(u"Liberation Sans");
    canvas.Font().SetHeight(-40);
    canvas.TextOut(600, 300, text);
  };
  std::vector<int32_t> specialColors;
  exporter.OnBeforePrintPage = [&](TObject*, int32_t number, int32_t, int32_t) {
    specialColors.push_back(exporter.dll_pdf_env()->specialColor);
    if (number == 0) write(u"Drawn before");
  };
  exporter.OnAfterPrintPage = [&](TObject*, int32_t number, int32_t, int32_t) {
    if (number == 2) write(u"Drawn after");
  };
  std::vector<int32_t> gauge;
  exporter.OnUpdateGauge = [&](TObject*, int32_t position) { gauge.push_back(position); };
  exporter.SetPageCount(3);
  exporter.SetHeaderFooterColor(clRed);
  // A watermark: a grey square.
  const RECT frame{0, 0, 2540, 2540};
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(200, 200, 200));
  const RECT square{0, 0, 50, 50};
  FillRect(dc, &square, brush);
  DeleteObject(brush);
  HENHMETAFILE mark = CloseEnhMetaFile(dc);
  std::vector<int32_t> asked;
  exporter.OnReadWatermarkMeta = [&](TObject*, int32_t page, HENHMETAFILE& handle, UnicodeString&) {
    asked.push_back(page);
    handle = mark;
  };
  exporter.SetCompressStreamMethod(zqCompressNone);
  const std::filesystem::path pdf = Export("handlers.pdf");
  DeleteEnhMetaFile(mark);
  EXPECT_EQ(asked, (std::vector<int32_t>{1, 2, 3}));
  const std::string bytes = ReadFileBytes(pdf.string());
  EXPECT_EQ(CountOf(bytes, "/XQVX0 Do"), 3) << "one use of the form on each page";
  EXPECT_EQ(gauge, (std::vector<int32_t>{0, 33, 66, 100}));
  EXPECT_EQ(specialColors, (std::vector<int32_t>(3, static_cast<int32_t>(clRed))));
  const auto page = [&](int n) {
    const std::string f = std::to_string(n);
    return Words(Tool("pdftotext -f " + f + " -l " + f + " " + Quoted(pdf) + " -"));
  };
  const std::string first = page(1), last = page(3);
  EXPECT_EQ(first.rfind("Drawn before Introduction", 0), 0u) << first;
  EXPECT_EQ(last.rfind("Drawn after Numbered heading", 0), 0u) << last;
  EXPECT_EQ(page(2).find("Drawn"), std::string::npos);
}

// Without tags asked for, the styles stay out of the file; the painter's
// structure still goes in.
TEST_F(EditorExport, StyleClassesOnlyWhenTagsOrPdfAAreAsked) {
  ZQ_NEED_PEER_TOOL("qpdf");
  exporter.CreatePDFTags = false;
  const std::string plain = Words(QpdfJson(Export("untagged.pdf")));
  EXPECT_EQ(plain.find("\"/ClassMap\""), std::string::npos);
  EXPECT_EQ(CountOf(plain, "\"/S\": \"/Table\""), 1);
  exporter.SetPDFAMode(zqdfaLevelB);
  const std::string archive = Words(QpdfJson(Export("archive.pdf")));
  EXPECT_NE(archive.find("\"/ClassMap\""), std::string::npos);
}

// Into memory: no file name, the whole document in the stream.
TEST_F(EditorExport, IntoAMemoryStream) {
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("qpdf");
  TMemoryStream memory;
  exporter.SetInMemoryMode(true);
  exporter.SetStream(&memory);
  exporter.Print();
  const std::filesystem::path pdf = dir / "memory.pdf";
  pdf_document_support::WriteFile(pdf, std::string(reinterpret_cast<const char*>(memory.Memory()),
                                                   static_cast<size_t>(memory.Size())));
  EXPECT_EQ(PageCountOf(pdf), 3);
  std::string check;
  EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf), &check), 0) << check;
}

// With compressed streams the small objects go compressed into object
// streams and the table is a cross-reference stream; the file still holds
// what the uncompressed one holds: the pages, their text, one font object
// per face that every page shares, the structure elements.
TEST_F(EditorExport, CompressedObjectsKeepPagesTextFontsAndStructure) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("pdffonts");
  const std::filesystem::path packed = Export("packed.pdf");
  exporter.SetCompressStreamMethod(zqCompressNone);
  const std::filesystem::path plain = Export("plain.pdf");
  const std::string bytes = ReadFileBytes(packed);
  EXPECT_EQ(bytes.rfind("%PDF-1.5", 0), 0u);
  EXPECT_EQ(bytes.find("trailer"), std::string::npos);
  EXPECT_EQ(bytes.find("/StructElem"), std::string::npos);  // inside compressed streams only
  EXPECT_NE(ReadFileBytes(plain).find("/StructElem"), std::string::npos);
  std::string check;
  EXPECT_EQ(RunTool("qpdf --check " + Quoted(packed), &check), 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  const std::string xref = Tool("qpdf --show-xref " + Quoted(packed));
  EXPECT_GT(CountOf(xref, "compressed; stream ="), 20) << xref;
  const std::string a = Words(QpdfJson(packed)), b = Words(QpdfJson(plain));
  for (const char* what : {"\"/Type\": \"/Page\"", "\"/Type\": \"/StructElem\"",
                           "\"/Subtype\": \"/Type0\"", "\"/Subtype\": \"/Link\""}) {
    SCOPED_TRACE(what);
    EXPECT_GT(CountOf(a, what), 0);
    EXPECT_EQ(CountOf(a, what), CountOf(b, what));
  }
  EXPECT_EQ(CountOf(a, "\"/Type\": \"/Page\""), 3);
  // One resource dictionary for every page, one font object per face.
  std::set<std::string> resources;
  const std::regex page("\"/Resources\": \"(\\d+) 0 R\"");
  for (auto it = std::sregex_iterator(a.begin(), a.end(), page); it != std::sregex_iterator(); ++it)
    resources.insert((*it)[1]);
  EXPECT_EQ(resources.size(), 1u) << a;
  // The same fonts, embedded subsets alike (object numbers aside).
  const auto fontRows = [](const std::string& list) {
    return std::regex_replace(list, std::regex("[ \\t]+\\d+[ \\t]+\\d+[ \\t]*(\\r?\\n|$)"), "\n");
  };
  const std::string fonts = Tool("pdffonts " + Quoted(packed));
  EXPECT_EQ(fontRows(fonts), fontRows(Tool("pdffonts " + Quoted(plain))));
  EXPECT_EQ(CountOf(fonts, "Identity-H"), CountOf(a, "\"/Subtype\": \"/Type0\""));
  EXPECT_EQ(Words(Tool("pdftotext " + Quoted(packed) + " -")),
            Words(Tool("pdftotext " + Quoted(plain) + " -")));
  // An archive file keeps the classic table.
  exporter.SetCompressStreamMethod(zqCompressFlate);
  exporter.SetPDFAMode(zqdfaLevelB);
  const std::string archive = ReadFileBytes(Export("archive.pdf"));
  EXPECT_EQ(archive.find("/ObjStm"), std::string::npos);
  EXPECT_NE(archive.find("trailer"), std::string::npos);
}

TEST_F(EditorExport, SourceMistakesAreClearErrors) {
  TZqPDFExport bare(nullptr);
  bare.SetFilename(Utf8Decode((dir / "bare.pdf").string()));
  try {
    bare.Print();
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(Utf8Encode(e.Message()), "No text source was specified!");
  }
  EXPECT_FALSE(bare.Printing());
  // A source without laid-out pages must be laid out first.
  TEngineSource empty;
  bare.SetSource(&empty);
  try {
    bare.Print();
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(Utf8Encode(e.Message()), "Source text needs Reformat!");
  }
  EXPECT_FALSE(bare.Printing());
  EXPECT_TRUE(bare.EMFErrorDuringCreation());
  // A source that goes away is forgotten.
  {
    TEngineSource gone;
    bare.SetSource(&gone);
  }
  EXPECT_EQ(bare.Source(), nullptr);
}

TEST_F(EditorExport, DefaultsAssignAndTheFirstPageRecord) {
  TZqPDFExport fresh(nullptr);
  EXPECT_TRUE(fresh.CreatePDFTags);
  EXPECT_FALSE(fresh.ConvertMetafileToBitmaps);
  EXPECT_EQ(fresh.HeaderFooterColor(), clBtnShadow);
  exporter.CreatePDFTags = false;
  exporter.ReplaceBullets = true;
  exporter.ConvertMetafileToBitmaps = true;
  exporter.AutoOutlineLevels = true;
  exporter.SetHeaderFooterColor(clRed);
  exporter.OnPrintOutline = [](TZqCustomPDFExport*, TZqRTFEnginePaint*, TParagraph*, int32_t,
                               UnicodeString&, int32_t&, bool&) {};
  fresh.Assign(&exporter);
  EXPECT_EQ(fresh.Source(), &source);
  EXPECT_FALSE(fresh.CreatePDFTags);
  EXPECT_TRUE(fresh.ReplaceBullets);
  EXPECT_TRUE(fresh.ConvertMetafileToBitmaps);
  EXPECT_TRUE(fresh.AutoOutlineLevels);
  EXPECT_EQ(fresh.HeaderFooterColor(), clRed);
  EXPECT_TRUE(static_cast<bool>(fresh.OnPrintOutline));
  EXPECT_EQ(fresh.FontMode(), zqEmbedSubsetTrueType_UsedChar);
  // The first page's record at the start of a document: the document's
  // paper (A4) at the resolution given, 72 when none is.
  TZqPDF_InitRec rec;
  exporter.GetStartPageInit(-1, rec, 0, 0);
  EXPECT_EQ(rec.pagew, 595);
  EXPECT_EQ(rec.pageh, 842);
  EXPECT_EQ(rec.xres, 72);
  EXPECT_EQ(rec.yres, 72);
  exporter.GetStartPageInit(-1, rec, 600, 300);
  EXPECT_EQ(rec.pagew, 2480);
  EXPECT_EQ(rec.pageh, 7016);
  TZqPDFExport unbound(nullptr);
  TZqPDF_InitRec untouched;
  unbound.GetStartPageInit(-1, untouched, 0, 0);
  EXPECT_EQ(untouched.pagew, 0);
}

// Text as the comparison of a document with its read-back sees it: no
// blanks or line ends (the reader places blanks by the glyphs' gaps) and
// no direction marks.
std::string Comparable(const std::string& utf8) {
  static const char* const kDropped[] = {"\u200E", "\u200F", "\u202A", "\u202B",
                                         "\u202C", "\u202D", "\u202E"};
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      ++i;
      continue;
    }
    bool dropped = false;
    for (const char* d : kDropped) {
      const size_t n = std::char_traits<char>::length(d);
      if (utf8.compare(i, n, d) == 0) {
        i += n;
        dropped = true;
        break;
      }
    }
    if (!dropped) out += utf8[i++];
  }
  return out;
}

// Hebrew or Arabic letters (UTF-8 lead bytes D6 to DB).
bool HasRightToLeft(const std::string& utf8) {
  for (char c : utf8) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0xD6 && b <= 0xDB) return true;
  }
  return false;
}

// ============================================================ end to end

// The peer sample read with the RTF reader, laid out and exported: every
// paragraph of the plain-text writer reads back in order, one page per
// laid-out page, the picture once.
TEST(EditorExportEndToEnd, TheSampleDocumentReadsBack) {
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdfimages");
  ZQ_NEED_PEER_TOOL("qpdf");
  const std::filesystem::path dir = pdf_document_support::TempDir("editor_export_sample");
  TEngineSource source;
  ASSERT_TRUE(
      source.Load(ReadFileBytes(std::string(ZQ_TEST_DATA_DIR) + "/rtf/peers/sample.lo.rtf")));
  const int32_t pages = source.engine.PaintPageCount();
  ASSERT_GT(pages, 0);
  TMemoryStream plain;
  ASSERT_TRUE(source.engine.RTFData()->SaveToStream(plain, u"ANSI-utf8"));
  const std::string plainText(reinterpret_cast<const char*>(plain.Memory()),
                              static_cast<size_t>(plain.Size()));
  TZqPDFExport exporter(nullptr);
  exporter.SetSource(&source);
  exporter.SetFontMode(zqEmbedSubsetTrueType_UsedChar);
  exporter.SetCompressStreamMethod(zqCompressFlate);
  // Every script as text: CID fonts, and no right-to-left run as outlines.
  TZqDevModes modes = exporter.Modes();
  modes.Exclude(zqArabicAlwaysAsOutline);
  modes.Include(zqWriteToUnicodeCMAP);
  exporter.SetModes(modes);
  const std::filesystem::path pdf = dir / "sample.pdf";
  exporter.SetFilename(Utf8Decode(pdf.string()));
  exporter.Print();
  EXPECT_EQ(PageCountOf(pdf), pages);
  const std::string text = Comparable(Tool("pdftotext " + Quoted(pdf) + " -"));
  std::istringstream paragraphs(plainText.rfind("\xEF\xBB\xBF", 0) == 0 ? plainText.substr(3)
                                                                        : plainText);
  size_t at = 0;
  int checked = 0;
  for (std::string line; std::getline(paragraphs, line);) {
    // Table cells stand apart: each reads back on its own.
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) {
      if (Words(cell).empty()) continue;
      ++checked;
      if (HasRightToLeft(cell)) {
        // The reader puts right-to-left runs in display order: each word
        // is found near the place reached.
        std::istringstream words(cell);
        for (std::string word; words >> word;) {
          // Punctuation goes where the reader's reordering puts it.
          std::string w = Comparable(word);
          w.erase(std::remove_if(w.begin(), w.end(), [](char c) { return c == ',' || c == '.'; }),
                  w.end());
          EXPECT_NE(text.substr(at, 400).find(w), std::string::npos) << word;
        }
        continue;
      }
      const std::string expected = Comparable(cell);
      const size_t found = text.find(expected, at);
      EXPECT_NE(found, std::string::npos) << "\"" << cell << "\" after " << text.substr(at, 200);
      if (found != std::string::npos) at = found + expected.size();
    }
  }
  EXPECT_GT(checked, 10);
  std::string images;
  ASSERT_EQ(RunTool("pdfimages -list " + Quoted(pdf), &images), 0) << images;
  // One row below the heading and its rule.
  std::istringstream rows(images);
  int pictures = 0, row = 0;
  for (std::string line; std::getline(rows, line); ++row)
    pictures += row >= 2 && !Words(line).empty();
  EXPECT_EQ(pictures, 1) << images;
  std::string check;
  EXPECT_EQ(RunTool("qpdf --check " + Quoted(pdf), &check), 0) << check;
}

// Bottom lines of a quarter point under the first two rows of a table (as
// statistics programs write them) and of a point under the other two: the
// exported page shows a rule under every row.
TEST(EditorExportEndToEnd, EveryRowOfATableKeepsItsRule) {
  ZQ_NEED_PEER_TOOL("pdftoppm");
  const std::filesystem::path dir = pdf_document_support::TempDir("editor_export_rules");
  TEngineSource source;
  ASSERT_TRUE(source.Load(
      ReadFileBytes(std::string(ZQ_TEST_DATA_DIR) + "/paint/documents/thin-cell-rules.rtf")));
  TZqPDFExport exporter(nullptr);
  exporter.SetSource(&source);
  const std::filesystem::path pdf = dir / "rules.pdf";
  exporter.SetFilename(Utf8Decode(pdf.string()));
  exporter.Print();
  // Vector antialiasing off: a line thinner than a pixel is one pixel.
  const std::filesystem::path base = dir / "rules";
  std::string out;
  ASSERT_EQ(RunTool("pdftoppm -r 150 -f 1 -l 1 -aaVector no -singlefile " + Quoted(pdf) + " " +
                        Quoted(base),
                    &out),
            0)
      << out;
  const content_support::TImage page = content_support::ReadPpm(base.string() + ".ppm");
  ASSERT_GT(page.Width, 0);
  // Bands of touching pixel rows with a dark run of an inch or more; the
  // table is nearly three inches wide, letters make no such runs.
  int rules = 0;
  bool inRule = false;
  for (int y = 0; y < page.Height; ++y) {
    int run = 0, longest = 0;
    for (int x = 0; x < page.Width; ++x) {
      const uint8_t* px = &page.Rgb[(static_cast<size_t>(y) * page.Width + x) * 3];
      run = px[0] < 160 && px[1] < 160 && px[2] < 160 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    const bool rule = longest >= 150;
    rules += rule && !inRule ? 1 : 0;
    inRule = rule;
  }
  EXPECT_EQ(rules, 4);
}

}  // namespace pdf_editor_export_test
