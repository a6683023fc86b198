// Thin lines under rows and paragraphs as they reach paper: painted at the
// printer's resolution, every line a document asks for is there, however
// thin, in each format that can carry it.
#include <memory>
#include <vector>

#include "tests/formats/docx_reader_support.h"
#include "tests/paint/documents/documents_support.h"
#include "tests/paint/page_painter_support.h"

using namespace documents_test;

namespace {

// The top left of the first page at 600 pixels an inch, painted as for
// print (no desk marks).
std::unique_ptr<TBitmap> PrintedTopOfPage(LaidOutDocument& d) {
  auto bmp = page_painter_test::PpBitmap(3000, 1500);
  d.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), {}, kRes, kRes, -1, -1, {}, nullptr);
  return bmp;
}

// The horizontal rules of the picture, top down: bands of touching pixel
// rows that each hold a run of ink at least minRun pixels long (letters
// hold none so long). Each band is given by its first row.
std::vector<int32_t> HorizontalRules(const TBitmap& b, int32_t minRun) {
  std::vector<int32_t> rules;
  bool inRule = false;
  for (int32_t y = 0; y < b.Height(); ++y) {
    int32_t run = 0, longest = 0;
    for (int32_t x = 0; x < b.Width(); ++x) {
      run = page_painter_test::PpAt(b, x, y) != clWhite ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    const bool rule = longest >= minRun;
    if (rule && !inRule) rules.push_back(y);
    inRule = rule;
  }
  return rules;
}

constexpr int32_t kMinRule = 1200;  // two inches

TEST(ThinRules, EveryRowOfAStatisticsTableGetsItsRule) {
  // Four rows with bottom lines: 5 twips (a quarter point) under the first
  // two, 20 twips under the last two; no top lines.
  LaidOutDocument d;
  ASSERT_TRUE(d.LoadFile(DocumentsDataPath("paint/documents/thin-cell-rules.rtf")));
  auto bmp = PrintedTopOfPage(d);
  const std::vector<int32_t> rules = HorizontalRules(*bmp, kMinRule);
  ASSERT_EQ(rules.size(), 4u) << "one rule under each row";
  // A row of 12-point text apart (some 120 pixels): one rule under each
  // row, not two bands of one line.
  for (size_t i = 1; i < rules.size(); ++i) EXPECT_GT(rules[i] - rules[i - 1], 100) << rules[i];
}

TEST(ThinRules, ThinBottomLinesOfEveryFormatAreDrawn) {
  using docx_test::Package;
  auto rtfCell = [](const std::string& line) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\trowd\\clbrdrb" + line +
           "\\cellx6000\\pard\\intbl Cell\\cell\\row\\pard after\\par}";
  };
  auto rtfPar = [](const std::string& line) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\pard\\brdrb" + line +
           " Paragraph\\par\\pard after\\par}";
  };
  auto docxBottom = [](int sz) {
    return "<w:bottom w:val=\"single\" w:sz=\"" + std::to_string(sz) + "\" w:color=\"000000\"/>";
  };
  auto docxCell = [&](int sz) {
    const std::string cell = "<w:tc><w:tcPr><w:tcW w:w=\"6000\" w:type=\"dxa\"/><w:tcBorders>" +
                             docxBottom(sz) + "</w:tcBorders></w:tcPr>" + docx_test::P("Cell") +
                             "</w:tc>";
    return Package("<w:tbl><w:tblGrid><w:gridCol w:w=\"6000\"/></w:tblGrid><w:tr>" + cell +
                   "</w:tr></w:tbl>" + docx_test::P("after"));
  };
  auto docxPar = [&](int sz) {
    return Package("<w:p><w:pPr><w:pBdr>" + docxBottom(sz) +
                   "</w:pBdr></w:pPr><w:r><w:t>Paragraph</w:t></w:r></w:p>" +
                   docx_test::P("after"));
  };
  auto html = [](const std::string& tag, const std::string& width) {
    const std::string style = "style=\"border-bottom:" + width + " solid #000000\"";
    const std::string inner =
        tag == "td" ? "<table style=\"width:5in\"><tr><td " + style + ">Cell</td></tr></table>"
                    : "<p " + style + ">Paragraph</p>";
    return "<html><body>" + inner + "<p>after</p></body></html>";
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char16_t* format;
  };
  const Case cases[] = {
      {"RTF cell, 1 twip", rtfCell("\\brdrs\\brdrw1"), u"RTF"},
      {"RTF cell, 5 twips", rtfCell("\\brdrs\\brdrw5"), u"RTF"},
      {"RTF cell, hairline", rtfCell("\\brdrhair"), u"RTF"},
      {"RTF cell, hairline of 5 twips", rtfCell("\\brdrhair\\brdrw5"), u"RTF"},
      {"RTF paragraph, 3 twips", rtfPar("\\brdrs\\brdrw3"), u"RTF"},
      {"DOCX cell, sz 2", docxCell(2), u"DOCX"},
      {"DOCX cell, sz 4", docxCell(4), u"DOCX"},
      {"DOCX paragraph, sz 2", docxPar(2), u"DOCX"},
      {"HTML cell, 0.25pt", html("td", "0.25pt"), u"HTML"},
      {"HTML paragraph, 0.2pt", html("p", "0.2pt"), u"HTML"},
      {"HTML paragraph, 0.3px", html("p", "0.3px"), u"HTML"},
  };
  for (const Case& c : cases) {
    LaidOutDocument d;
    ASSERT_TRUE(d.Load(c.bytes, c.format)) << c.name;
    auto bmp = PrintedTopOfPage(d);
    EXPECT_EQ(HorizontalRules(*bmp, kMinRule).size(), 1u) << c.name;
  }
}

}  // namespace
