// Files read and laid out with fixed metrics, for what a reader hands the
// formatter and the formatter makes of it: the columns of the first
// section, numbered headings that count on over other lists, the numbers
// of a list table counted from 0, and lists whose style leaves out the
// space between its items.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/types.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqVirtPage.h"
#include "tests/engine/formatter_test_support.h"
#include "tests/formats/docx_reader_support.h"

namespace read_layout_test {

using formatter_test::LayoutDoc;

void LoadAndLayout(LayoutDoc& d, const std::string& bytes, const char16_t* format) {
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  ASSERT_TRUE(d.doc.LoadFromStream(stream, format, false));
  d.body = d.doc.Get(zqIsBody, zqraOnAllPages, u"");
  ASSERT_NE(d.body, nullptr);
  d.body->Reformat(0, -1, nullptr, nullptr);
}

std::vector<TParagraph*> Paragraphs(LayoutDoc& d) {
  std::vector<TParagraph*> pars;
  for (TParagraph* p = d.body->FirstPar(); p != nullptr; p = p->NextPar()) pars.push_back(p);
  return pars;
}

std::string PlainText(TParagraph* par) {
  std::u16string text;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (!par->IsCharObject(i)) text += par->CharItem[static_cast<size_t>(i)];
  }
  return Utf8Encode(text);
}

bool InCell(const TParagraph* par) {
  for (; par != nullptr; par = par->ParentPar()) {
    if (par->prop.Contains(paprIsTable)) return true;
  }
  return false;
}

std::string NumberText(TParagraph* par) {
  TZqTextStyle* style = nullptr;
  return Utf8Encode(par->GetNumberText(style, false));
}

// The top of a paragraph's first line on page 0.
int32_t LineTop(LayoutDoc& d, TParagraph* par) {
  TZqVirtPageImageLineRef line;
  if (!d.Page(0)->GetLine(d.Page(0)->LineNrFromParLin(par, 0), line)) return -1;
  return line.Y;
}

// ------------------------------------------------------------------ columns

TEST(ReadLayout, TheFirstSectionsTwoColumnsAreLaidOut) {
  // As a word processor writes a two-column document: a paragraph word
  // before the section's words, and a footer whose table holds a \sectd.
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1440"
      "\\margr1440\\margt1440\\margb1440\\ltrpar \\sectd \\ltrsect\\cols2\\colsx440\\titlepg"
      "{\\footer \\pard\\plain\\intbl Page {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 6}}"
      "\\sectd \\ltrsect\\cell\\row}";
  for (int i = 0; i < 60; ++i) rtf += "\\pard\\plain line " + std::to_string(i) + "\\par\n";
  rtf += "}";
  LayoutDoc d;
  LoadAndLayout(d, rtf, u"RTF");
  ASSERT_GE(d.Pages(), 1);
  TZqVirtPage* page = d.Page(0);
  std::vector<TZqVirtPagePrintRect*> columns;
  for (int32_t i = 0; i < page->FreeRectCount(); ++i) {
    if (page->GetFreeRect(i)->IsColumn > 0) columns.push_back(page->GetFreeRect(i));
  }
  ASSERT_EQ(columns.size(), 2u);
  // 6.5 inches of text at 96 pixels per inch, less the gap, in two.
  const int32_t gap = MulDiv(440, formatter_test::kResolution, 1440);
  EXPECT_NEAR(columns[0]->w, (624 - gap) / 2, 1);
  EXPECT_NEAR(columns[1]->x, columns[0]->x + columns[0]->w + gap, 1);
  // The text goes on in the second column, at its x.
  const std::vector<TParagraph*> pars = Paragraphs(d);
  TZqVirtPageImageLineRef line;
  ASSERT_TRUE(page->GetLine(page->LineNrFromParLin(pars[40], 0), line));
  EXPECT_EQ(page->GetFreeRect(line.rectset_nr)->IsColumn, 2);
  EXPECT_EQ(page->GetFreeRect(line.rectset_nr)->x, columns[1]->x);
}

TEST(ReadLayout, ATableInTheFirstColumnLeavesTheColumnsOnEveryPage) {
  // A two-column section that opens with a title, a line of underlined
  // blanks and a table as wide as its column (its cells' text ends
  // in the middle of the column, its last cell far taller than the
  // first), then text for more than two pages; a footer below.
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl720"
      "\\margr720\\margt720\\margb720\\sectd\\cols2\\colsx440 {\\footer \\pard Footer\\par}"
      "\\pard Title\\par\\pard {\\ul ";
  rtf += std::string(600, ' ');
  rtf +=
      "}\\par\\trowd\\trleft-108\\cellx1187\\cellx2412\\cellx5072"
      "\\pard\\intbl\\keepn Lender\\par\\pard\\intbl __\\par __\\cell"
      "\\pard\\intbl Borrower\\par __\\cell\\pard\\intbl Summary\\par Loan";
  // The last cell is far taller than the first one.
  for (int i = 0; i < 20; ++i) rtf += "\\par term " + std::to_string(i);
  rtf += "\\cell\\row ";
  for (int i = 0; i < 240; ++i) rtf += "\\pard line " + std::to_string(i) + "\\par\n";
  rtf += "}";
  LayoutDoc d;
  LoadAndLayout(d, rtf, u"RTF");
  ASSERT_GE(d.Pages(), 3);
  const int32_t gap = MulDiv(440, formatter_test::kResolution, 1440);
  const std::vector<TParagraph*> pars = Paragraphs(d);
  for (int32_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    TZqVirtPage* page = d.Page(p);
    std::vector<int32_t> columns;  // rectangle numbers
    for (int32_t i = 0; i < page->FreeRectCount(); ++i) {
      if (page->GetFreeRect(i)->IsColumn > 0) columns.push_back(i);
    }
    // Two columns from the top to the bottom of the text area, and no
    // rectangle of one column below them.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(page->FreeRectCount(), 2);
    const TZqVirtPagePrintRect* left = page->GetFreeRect(columns[0]);
    const TZqVirtPagePrintRect* right = page->GetFreeRect(columns[1]);
    EXPECT_EQ(left->Y, page->FMarginTop);
    EXPECT_NEAR(right->x, left->x + left->w + gap, 1);
    // Both columns hold text; the right one from its top, at its x.
    int32_t inLeft = 0;
    int32_t inRight = 0;
    int32_t rightTop = MaxInt;
    for (int32_t i = 0; i < page->LineCount(); ++i) {
      TZqVirtPageImageLineRef line;
      if (!page->GetLine(i, line) || line.Par == nullptr || line.Par->CharCount == 0) continue;
      if (line.rectset_nr == columns[0]) ++inLeft;
      if (line.rectset_nr != columns[1]) continue;
      ++inRight;
      EXPECT_GE(line.x, right->x);
      rightTop = std::min(rightTop, line.Y);
      // The table stays in the first column.
      EXPECT_FALSE(InCell(line.Par)) << PlainText(line.Par);
    }
    EXPECT_GT(inLeft, 20);
    EXPECT_GT(inRight, 20);
    EXPECT_EQ(rightTop, right->Y);
    // No line of either column reaches below the footer's top: the
    // first column's table must not make the columns taller when they
    // are evened out at the end of the page.
    int32_t footerTop = MaxInt;
    for (int32_t i = 0; i < page->RTFDataCount(); ++i) {
      TZqVirtPageRTFDataFrame_Record frame;
      if (page->GetRTFData(i, frame) && frame.RTFData != nullptr &&
          frame.RTFData->Kind() == zqIsFooter) {
        footerTop = std::min(footerTop, frame.Y);
      }
    }
    ASSERT_NE(footerTop, MaxInt);
    EXPECT_LE(left->Y + left->maxh, footerTop);
    EXPECT_LE(right->Y + right->maxh, footerTop);
    for (int32_t i = 0; i < page->LineCount(); ++i) {
      TZqVirtPageImageLineRef line;
      if (!page->GetLine(i, line) || line.Par == nullptr || line.Par->CharCount == 0) continue;
      if (line.rectset_nr != columns[0] && line.rectset_nr != columns[1]) continue;
      EXPECT_LE(line.Y + line.h, footerTop) << PlainText(line.Par);
    }
  }
}

// ------------------------------------------------------------------ tables

TEST(ReadLayout, AWebPageTableIsLaidOutCellByCell) {
  // As a word processor copies a 3 x 3 table to a web page: the whole page
  // is the table, widths in the cells, and an empty paragraph after it.
  std::string html = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\"><tbody>";
  const char* const texts[3][3] = {{"x\\y", "1", "2"}, {"1", "1,1", "1,2"}, {"2", "2,1", "2,2"}};
  for (const auto& row : texts) {
    html += "<tr>";
    for (const char* text : row) {
      html += std::string("<td valign=\"top\" width=\"208\"><p class=\"MsoNormal\">") + text +
              "</p></td>";
    }
    html += "</tr>";
  }
  html += "</tbody></table><p class=\"MsoNormal\">&nbsp;</p>";
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before);
    LayoutDoc d;
    LoadAndLayout(d, (before ? "<p>Text before</p>" : "") + html, u"HTML");
    TZqVirtPage* page = d.Page(0);
    // Every cell's text has a line, in rows and columns as in the file.
    std::map<int32_t, std::map<int32_t, std::string>> grid;  // by y, then x
    for (int32_t i = 0; i < page->LineCount(); ++i) {
      TZqVirtPageImageLineRef line;
      if (!page->GetLine(i, line) || line.Par == nullptr || line.Par->CharCount == 0) continue;
      if (InCell(line.Par)) grid[line.Y][line.x] = PlainText(line.Par);
    }
    ASSERT_EQ(grid.size(), 3u);
    size_t r = 0;
    for (const auto& [y, row] : grid) {
      std::vector<std::string> shown;
      std::vector<int32_t> xs;
      for (const auto& [x, text] : row) {
        shown.push_back(text);
        xs.push_back(x);
      }
      EXPECT_EQ(shown, (std::vector<std::string>{texts[r][0], texts[r][1], texts[r][2]}));
      // Three columns of one width side by side: their own width, or a
      // third of the text's where the page is narrower than the table.
      ASSERT_EQ(xs.size(), 3u);
      EXPECT_GE(xs[1] - xs[0], std::min(208, d.TextWidth() / 3 - 1));
      EXPECT_NEAR(xs[2] - xs[1], xs[1] - xs[0], 1);
      ++r;
    }
  }
}

// A web page laid out as a table: navigation, the article with tables
// nested in its cell, and a sidebar. Every column is at least as wide as
// the widest word it holds, so no line breaks inside a word.
TEST(ReadLayout, AWebPageLaidOutAsATableBreaksLinesOnlyBetweenWords) {
  const std::string packages =
      "<table cellspacing=\"3\"><tr><th>Package</th><th>Version</th><th>Date</th></tr>"
      "<tr><td>package-name-0</td><td align=\"right\">1.0</td><td>2026-12-01</td></tr>"
      "<tr><td>package-name-10</td><td align=\"right\">1.10</td><td>2026-12-11</td></tr>"
      "</table>";
  const std::string html =
      "<table><tr><td><p><b>Content</b></p><p>Weekly&nbsp;Edition<br>Archives<br>"
      "Distributions<br>Events&nbsp;calendar</p></td>"
      "<td><table><tr><td><table><tr><td><a href=\"#\">Link0</a></td>"
      "<td><a href=\"#\">Section0</a></td></tr></table></td><td></td></tr>"
      "<tr><td colspan=\"2\">Weekly edition for the week of December 16</td></tr>"
      "<tr><td><h2>Development statistics</h2><p>This week's edition looks at the "
      "distributions that shipped new releases and the kernel statistics.</p>"
      "<table><tr><td width=\"50%\" valign=\"top\">" +
      packages + "</td><td width=\"50%\" valign=\"top\">" + packages +
      "</td></tr></table><p>Distributions covered this week.</p></td></tr></table></td>"
      "<td><p>Advertisement</p></td></tr></table>";
  LayoutDoc d;
  // A text area of 130 characters: room for the widest word of every
  // column side by side, not for the longest lines.
  TTextHeader& h = d.doc.Header();
  h.SetLeftMargin(720);
  h.SetRightMargin(720);
  h.SetPageWidth(130 * formatter_test::kCharWidth * 15 + 1440);
  // The ends of a link measure as wide as a letter, as they are measured
  // before the layout.
  d.engine.objectWidth = formatter_test::kCharWidth;
  LoadAndLayout(d, html, u"HTML");
  ASSERT_EQ(d.TextWidth(), 130 * formatter_test::kCharWidth);

  std::vector<TParagraph*> pars;
  std::function<void(TParagraph*)> collect = [&](TParagraph* p) {
    for (; p != nullptr; p = p->NextPar()) {
      pars.push_back(p);
      collect(p->ChildPar());
    }
  };
  collect(d.body->FirstPar());
  auto isBlank = [](char16_t c) { return c <= 32; };
  // The widest word of a paragraph, in characters.
  auto widestWord = [&](const TParagraph* p) {
    int32_t widest = 0;
    int32_t run = 0;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      run = isBlank(p->CharItem[static_cast<size_t>(i)]) ? 0 : run + 1;
      widest = std::max(widest, run);
    }
    return widest;
  };
  int32_t cells = 0;
  for (TParagraph* p : pars) {
    const TZqParagraphType type = p->ParagraphType();
    if (p->CharCount == 0 || type == zqIsTable || type == zqIsTableRow) continue;
    // Every line after the first starts behind a blank or a line break.
    for (size_t l = 1; l < p->Lines.size(); ++l) {
      const int32_t start = p->Lines[l].CharStart;
      if (start <= 0 || start >= p->CharCount) continue;
      EXPECT_TRUE(isBlank(p->CharItem[static_cast<size_t>(start - 1)]))
          << PlainText(p) << ": line " << l << " starts inside a word at " << start;
    }
    // The frame of the cell holding the paragraph is wider than its widest word.
    TParagraph* cell = p->prop.Contains(paprIsTable) ? p : p->ParentPar();
    if (cell == nullptr || !cell->prop.Contains(paprIsTable)) continue;
    for (int32_t i = 0; i < d.Pages(); ++i) {
      for (int32_t k = 0; k < d.Page(i)->LineCount(); ++k) {
        TZqVirtPageImageLineRef ref;
        d.Page(i)->GetLine(k, ref);
        if (ref.Par != cell || (ref.lineflags & 19) != 19) continue;
        ++cells;
        EXPECT_GE(ref.w, widestWord(p) * formatter_test::kCharWidth) << PlainText(p);
      }
    }
  }
  EXPECT_GT(cells, 20);
}

// A data table of many columns of numbers under long words, alone and
// nested in a page laid out as a table. Where the columns' narrowest widths
// together pass the text area, the table keeps them and runs into the right
// margin: no word is broken, no text reaches into the next cell. Where they
// would pass even the paper's edge, the table is fitted to the paper with
// every cell in it.
TEST(ReadLayout, AWebTableWiderThanTheTextRunsIntoTheMarginWithoutBreakingWords) {
  const char* const heads[] = {"Station",  "Temperature", "Declassified", "Precipitation",
                               "Humidity", "Visibility",  "Observations", "Measurements"};
  std::string data = "<table border=\"1\"><tr>";
  for (const char* head : heads) data += std::string("<th>") + head + "</th>";
  data += "</tr>";
  for (const char* row : {"N01 252.7 1118.9 451.1 91.7 1196.6 1033.2 -40.5",
                          "N02 -12.5 87.9 1019.8 152.2 42.5 458.0 1098.3"}) {
    data += "<tr>";
    std::string text = row;
    for (size_t at = 0; at != std::string::npos;) {
      const size_t end = text.find(' ', at);
      data += "<td align=\"right\">" + text.substr(at, end - at) + "</td>";
      at = end == std::string::npos ? end : end + 1;
    }
    data += "</tr>";
  }
  data += "</table>";
  const std::string nested =
      "<table><tr><td><b>Menu</b><br>Home<br>Archive</td><td>" + data + "</td></tr></table>";
  constexpr int32_t kText = 60 * formatter_test::kCharWidth;
  constexpr int32_t kMargin = 48;  // 720 twips
  struct Case {
    const char* name;
    std::string html;
    int32_t rightMargin;  // pixels
    bool fits;            // the minima fit up to the paper's edge
  };
  // A width of the table's own is the least it takes; the alignment moves
  // no table wider than the text area into the left margin.
  auto withAttributes = [&](const std::string& attributes) {
    return "<table " + attributes + data.substr(std::string("<table").size());
  };
  const Case cases[] = {
      {"alone", "<p>Readings</p>" + data + "<p>End</p>", 600, true},
      {"nested", nested, 600, true},
      {"a width of its own, centred", withAttributes("width=\"300\" align=\"center\""), 600, true},
      {"a width in percent, right", withAttributes("width=\"100%\" align=\"right\""), 600, true},
      {"alone, past the paper", data, kMargin, false},
      {"nested, past the paper", nested, kMargin, false},
  };
  auto isBlank = [](char16_t c) { return c <= 32; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    TTextHeader& h = d.doc.Header();
    h.SetLeftMargin(kMargin * 15);
    h.SetRightMargin(c.rightMargin * 15);
    h.SetPageWidth((kMargin + kText + c.rightMargin) * 15);
    LoadAndLayout(d, c.html, u"HTML");
    ASSERT_EQ(d.TextWidth(), kText);
    ASSERT_EQ(d.Pages(), 1);
    TZqVirtPage* page = d.Page(0);
    const int32_t textRight = page->GetFreeRect(0)->x + kText;
    const int32_t paperRight = textRight + c.rightMargin;

    // The frames of the cells, and the lines of text in them.
    std::map<TParagraph*, TZqVirtPageImageLineRef> frames;
    std::vector<TZqVirtPageImageLineRef> lines;
    for (int32_t k = 0; k < page->LineCount(); ++k) {
      TZqVirtPageImageLineRef ref;
      if (!page->GetLine(k, ref) || ref.Par == nullptr) continue;
      if ((ref.lineflags & 19) == 19) {
        frames[ref.Par] = ref;
      } else if (ref.Par->CharCount > 0 && InCell(ref.Par)) {
        lines.push_back(ref);
      }
    }
    const TParagraph* dataTable = nullptr;
    for (const auto& [cell, frame] : frames) {
      if (PlainText(cell) == "Station") dataTable = cell->ParentPar()->ParentPar();
    }
    ASSERT_NE(dataTable, nullptr);
    int32_t widest = 0;  // the right edge of the data table
    int32_t cells = 0;
    for (const auto& [cell, frame] : frames) {
      // Side by side: each cell ends where the next one in its row starts.
      if (cell->NextPar() != nullptr && frames.count(cell->NextPar()) != 0) {
        EXPECT_LE(frame.x + frame.w, frames[cell->NextPar()].x) << PlainText(cell);
      }
      EXPECT_LE(frame.x + frame.w, paperRight) << PlainText(cell);
      EXPECT_GE(frame.x, page->GetFreeRect(0)->x) << PlainText(cell);
      if (cell->ParentPar()->ParentPar() != dataTable) continue;
      EXPECT_GT(frame.w, 0) << PlainText(cell);
      ++cells;
      widest = std::max(widest, frame.x + frame.w);
    }
    EXPECT_GE(cells, 24);  // every cell of the data table has its frame
    if (!c.fits) continue;
    EXPECT_GT(widest, textRight);
    for (const TZqVirtPageImageLineRef& line : lines) {
      TParagraph* p = line.Par;
      TParagraph* cell = p->prop.Contains(paprIsTable) ? p : p->ParentPar();
      ASSERT_NE(frames.count(cell), 0u) << PlainText(p);
      const TZqVirtPageImageLineRef& frame = frames[cell];
      // The line's text, blanks at its end left out, stays in its frame.
      ASSERT_LT(line.LineNr, p->Lines.size()) << PlainText(p);
      const TLine& l = p->Lines[line.LineNr];
      int32_t end = l.CharStart + l.CharPLen;
      while (end > l.CharStart && isBlank(p->CharItem[static_cast<size_t>(end - 1)])) --end;
      const int32_t start = l.CharStart;
      EXPECT_TRUE(start == 0 || isBlank(p->CharItem[static_cast<size_t>(start - 1)]))
          << PlainText(p) << ": a line starts inside a word at " << start;
      EXPECT_GE(line.x, frame.x) << PlainText(p);
      EXPECT_LE(line.x + line.w, frame.x + frame.w) << PlainText(p);
      EXPECT_LE((end - start) * formatter_test::kCharWidth, line.w) << PlainText(p);
    }
  }
}

// ------------------------------------------------------------------ numbers

// Two lists: numbered headings (list 1, two levels, numbers also from the
// heading styles) and bullets (list 2) between them.
const char* const kHeadingLists =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
    "{\\*\\listtable"
    "{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'01\\'00;}"
    "{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'03\\'00.\\'01;}"
    "{\\levelnumbers\\'01\\'03;}}\\listid100}"
    "{\\list\\listtemplateid2{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\'b7;}"
    "{\\levelnumbers;}\\f1}{\\listlevel\\levelnfc23{\\leveltext\\'01o;}{\\levelnumbers;}}"
    "\\listid200}}"
    "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid200\\listoverridecount0\\ls2}}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\ls1\\ilvl0\\sb240\\sa60 heading 1;}"
    "{\\s2\\ls1\\ilvl1 heading 2;}{\\s3\\ls2\\ilvl0 List Bullet;}}";

TEST(ReadLayout, NumberedHeadingsCountOnOverOtherLists) {
  std::string rtf = kHeadingLists;
  rtf +=
      "\\pard\\plain\\s1\\ls1\\ilvl0 INTRODUCTION\\par"
      "\\pard\\plain\\s3\\ls2\\ilvl0 a point\\par"
      "\\pard\\plain\\s3\\ls2\\ilvl0 another point\\par"
      "\\pard\\plain\\s1 TERMS\\par"  // numbered through its style only
      "\\pard\\plain\\s2\\ls1\\ilvl1 First term\\par"
      "\\pard\\plain\\s3\\ls2\\ilvl0 a point\\par"
      "\\pard\\plain\\s2\\ls1\\ilvl1 Second term\\par"
      "\\pard\\plain plain text\\par"
      "\\pard\\plain\\s1\\ls1\\ilvl0 SCOPE\\par"
      "\\pard\\plain\\s2\\ls1\\ilvl1 Under scope\\par}";
  LayoutDoc d;
  LoadAndLayout(d, rtf, u"RTF");
  std::vector<std::string> shown;
  for (TParagraph* p : Paragraphs(d)) {
    if (p->CharCount > 0) shown.push_back(NumberText(p) + " " + PlainText(p));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1 INTRODUCTION", "\xC2\xB7 a point",
                                             "\xC2\xB7 another point", "2 TERMS", "2.1 First term",
                                             "\xC2\xB7 a point", "2.2 Second term", " plain text",
                                             "3 SCOPE", "3.1 Under scope"}));
}

TEST(ReadLayout, AListTableCountedFromZeroNumbersItsParagraphs) {
  // \ls0 in the override table and in the text; the second level a
  // Wingdings check mark.
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f5\\fnil\\fcharset2 Wingdings;}}"
      "{\\*\\listtable{\\list\\listtemplateid1"
      "{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1\\levelfollow0{\\leveltext \\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}"
      "{\\listlevel\\levelnfc23\\leveljc0\\levelstartat1\\levelfollow0"
      "{\\leveltext \\'01\\u61692 ?;}{\\levelnumbers;}\\f5\\fi-360\\li1440}"
      "{\\listname RTF_Num 2;}\\listid1}}"
      "{\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls0}}"
      "\\pard\\plain before\\par"
      "\\pard\\plain {\\listtext 1.\\tab}\\ilvl0 \\ls0\\li0\\fi-360 one\\par"
      "\\pard\\plain {\\listtext 2.\\tab}\\ilvl0 \\ls0\\li0\\fi-360 two\\par"
      "\\pard\\plain {\\listtext \\f5 \\u61692 ?\\tab}\\ilvl1 \\ls0\\li0\\fi-360 checked\\par"
      "\\pard\\plain {\\listtext 3.\\tab}\\ilvl0 \\ls0\\li0\\fi-360 three\\par}";
  LayoutDoc d;
  LoadAndLayout(d, rtf, u"RTF");
  std::vector<std::string> shown;
  for (TParagraph* p : Paragraphs(d)) {
    if (p->CharCount > 0) shown.push_back(NumberText(p) + " " + PlainText(p));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{" before", "1. one", "2. two", "\xEF\x83\xBC checked",
                                             "3. three"}));
}

TEST(ReadLayout, AListOverrideThatRestartsCountsOnItsOwn) {
  // One numbered list and one of two levels, each named by overrides that
  // restart some levels at numbers of their own and by one that does not.
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
      "{\\*\\listtable{\\list\\listtemplateid1"
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
      "\\listid100}"
      "{\\list\\listtemplateid2"
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'03\\'00.\\'01;}"
      "{\\levelnumbers\\'01\\'03;}}\\listid200}}"
      "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid100\\listoverridecount1{\\lfolevel\\listoverridestartat"
      "\\levelstartat5}\\ls2}"
      "{\\listoverride\\listid100\\listoverridecount1{\\lfolevel\\listoverridestartat"
      "\\listoverrideformat{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}}\\ls3}"
      "{\\listoverride\\listid200\\listoverridecount2{\\lfolevel}"
      "{\\lfolevel\\listoverridestartat\\levelstartat3}\\ls4}}"
      "\\pard\\ls1 a\\par\\pard\\ls1 b\\par"
      "\\pard\\ls2 c\\par\\pard\\ls2 d\\par"
      "\\pard\\ls1 e\\par"
      "\\pard\\ls3 f\\par"
      "\\pard\\ilvl0\\ls4 g\\par\\pard\\ls4\\ilvl1 h\\par\\pard\\ls4\\ilvl1 i\\par}";
  LayoutDoc d;
  LoadAndLayout(d, rtf, u"RTF");
  std::vector<std::string> shown;
  for (TParagraph* p : Paragraphs(d)) {
    if (p->CharCount > 0) shown.push_back(NumberText(p) + " " + PlainText(p));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1. a", "2. b", "5. c", "6. d", "3. e", "1. f",
                                             "1. g", "1.3 h", "1.4 i"}));
}

TEST(ReadLayout, APictureBulletShowsABullet) {
  // Word's picture bullets: a level with \levelpicture and a bullet
  // character in its text, and one whose text holds no character.
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
      "{\\*\\listpicture{\\*\\shppict{\\pict\\pngblip\\picw1\\pich1 00}}}"
      "{\\*\\listtable{\\list\\listtemplateid1"
      "{\\listlevel\\levelnfc23\\levelstartat1\\levelpicture0{\\leveltext\\'01\\u8226 ?;}"
      "{\\levelnumbers;}}\\listid100}"
      "{\\list\\listtemplateid2"
      "{\\listlevel\\levelnfc23\\levelstartat1\\levelpicture0{\\leveltext\\'00;}"
      "{\\levelnumbers;}}\\listid200}}"
      "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid200\\listoverridecount0\\ls2}}"
      "\\pard\\ls1 with text\\par\\pard\\ls2 without\\par}";
  LayoutDoc d;
  LoadAndLayout(d, rtf, u"RTF");
  std::vector<std::string> shown;
  for (TParagraph* p : Paragraphs(d)) {
    if (p->CharCount > 0) shown.push_back(NumberText(p) + " " + PlainText(p));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"\xE2\x80\xA2 with text", "\xE2\x80\xA2 without"}));
}

// ------------------------------------------------------------------ spacing

TEST(ReadLayout, ContextualSpacingLeavesOutTheSpaceBetweenItemsOfOneStyle) {
  struct SpacingCase {
    const char* name;
    const char* format;
    std::string bytes;
  };
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
      "{\\stylesheet{\\s0 Normal;}{\\s5\\sb240\\sa240\\contextualspace List Paragraph;}}"
      "\\pard\\plain before\\par"
      "\\pard\\plain\\s5\\sb240\\sa240 one\\par"
      "\\pard\\plain\\s5\\sb240\\sa240 two\\par"
      "\\pard\\plain\\s5\\sb240\\sa240 three\\par"
      "\\pard\\plain after\\par}";
  auto item = [](const std::string& style, const std::string& text) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:r><w:t>" + text +
           "</w:t></w:r></w:p>";
  };
  const std::string docx = docx_test::Package(
      docx_test::P("before") + item("ListParagraph", "one") + item("ListParagraph", "two") +
          item("ListParagraph", "three") + docx_test::P("after"),
      "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List "
      "Paragraph\"/><w:pPr><w:spacing w:before=\"240\" w:after=\"240\"/>"
      "<w:contextualSpacing/></w:pPr></w:style>");
  const SpacingCase cases[] = {{"rtf", "RTF", rtf}, {"docx", "DOCX", docx}};
  for (const SpacingCase& c : cases) {
    for (const bool saved : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (saved ? " saved and read again" : ""));
      const char16_t* format = c.format[0] == 'R' ? u"RTF" : u"DOCX";
      std::string bytes = c.bytes;
      if (saved) {
        // What the writer makes of it keeps the spacing rule.
        LayoutDoc first;
        LoadAndLayout(first, c.bytes, format);
        TMemoryStream out;
        ASSERT_TRUE(first.doc.SaveToStream(out, format));
        bytes.assign(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
      }
      LayoutDoc d;
      LoadAndLayout(d, bytes, format);
      const std::vector<TParagraph*> pars = Paragraphs(d);
      ASSERT_GE(pars.size(), 5u);
      // Line heights take in the paragraph's space: the first line its space
      // before, the last its space after. The items keep only the space
      // toward the text around the list.
      const int32_t space = MulDiv(240, formatter_test::kResolution, 1440);
      const int32_t line = formatter_test::kCharHeight;
      std::vector<int32_t> heights;
      for (size_t i = 0; i + 1 < pars.size(); ++i) {
        heights.push_back(LineTop(d, pars[i + 1]) - LineTop(d, pars[i]));
      }
      EXPECT_EQ(heights, (std::vector<int32_t>{line, space + line, line, line + space}));
    }
  }
}

}  // namespace read_layout_test
