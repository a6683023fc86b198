// Whole documents with text: pages recorded with the drawing layer and with
// the page painter, written by the PDF device, then read back, measured and
// rendered by the peer tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/reference_dc.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/utf.h"
#include "tests/paint/page_painter_support.h"
#include "tests/pdf/emf_fixtures.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

using content_support::ReadPpm;
using content_support::RunTool;
using content_support::TImage;
using pdf_document_support::TDocDevice;

namespace pdf_text_document_test {

// The fixtures are 800 x 600 pixels at 96 dpi: 600 x 450 points.
constexpr int kW = 800, kH = 600;

// A negative height asks for that em height in pixels, while a positive one would mean the whole
// character cell. The caller owns the returned font and has to delete it. The escapement counts
// tenths of a degree counterclockwise, so 900 runs up the page and 2700 runs down it.
HFONT Font(const char16_t* face, int height, int weight = 400, bool italic = false,
           bool underline = false, bool strike = false, int escapement = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strike;
  // Both angles get the same value because the compatible graphics mode does not turn glyphs
  // independently of their baseline.
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfCharSet = DEFAULT_CHARSET;
  // The name field holds 32 units. Stopping at 31 leaves the last one at the zero set by the
  // initialiser, so even a longer name stays terminated.
  for (size_t i = 0; face[i] != 0 && i < 31; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// The advances of the selected font, each widened by extra.
std::vector<int> Advances(HDC dc, const std::u16string& text, int extra = 0) {
  // One entry for each UTF-16 unit, the layout ExtTextOutW expects of its spacing array. The units
  // are measured one at a time, so no kerning between neighbours enters the sums.
  std::vector<int> dx(text.size(), 0);
  for (size_t i = 0; i < text.size(); ++i) {
    int w = 0;
    GetCharWidth32W(dc, text[i], text[i], &w);
    dx[i] = w + extra;
  }
  return dx;
}

// Draws text with explicit spacing, either the caller's dx or the advances of the selected font.
// The font must therefore be selected before the call. The positions go into the record with the
// text, which lets the tests work out where each word has to appear. The alignment stays set on
// the DC afterwards, but the next call sets its own.
void Show(HDC dc, int x, int y, const std::u16string& text, UINT align = TA_BASELINE | TA_LEFT,
          const std::vector<int>* dx = nullptr, UINT options = 0, const RECT* rect = nullptr) {
  SetTextAlign(dc, align);
  const std::vector<int> own = Advances(dc, text);
  ExtTextOutW(dc, x, y, options, rect, text.data(), static_cast<UINT>(text.size()),
              dx != nullptr ? dx->data() : own.data());
}

// A line of words whose blanks share what the words leave of width.
std::vector<int> Justified(HDC dc, const std::u16string& text, int width) {
  // Starts from the natural advances and changes only the entries of blanks, so letters within a
  // word keep their spacing. If the text is already wider than width, the shares turn negative and
  // the blanks shrink.
  std::vector<int> dx = Advances(dc, text);
  int used = 0, blanks = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    used += dx[i];
    blanks += text[i] == u' ';
  }
  int given = 0, seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u' ') continue;
    ++seen;
    // Each share is the rounded running total less what was already given, so rounding never
    // accumulates and the shares add up exactly to the rest. With 10 pixels over 3 blanks the
    // totals are 3, 6 and 10, giving 3, 3 and 4. The division is reached only at a blank, so
    // blanks is at least 1 here.
    const int share = (width - used) * seen / blanks - given;
    dx[i] += share;
    given += share;
  }
  return dx;
}

// Latin lines: advances, justification, alignments, decorations, boxes,
// bold and italic, rotation.
std::vector<uint8_t> LatinPage() {
  return emf_fixtures::Record([](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    HFONT serif = Font(u"Liberation Serif", -20);
    HGDIOBJ old = SelectObject(dc, serif);
    const std::u16string first = u"Latin with advances";
    Show(dc, 40, 60, first);
    const std::u16string just = u"Justified words fill the whole line";
    // Starting at x = 40, a width of 700 puts the end of the line at 740. The test that reads this
    // page recomputes the same spacing, so text, font and width must stay equal in both places.
    const std::vector<int> jdx = Justified(dc, just, 700);
    Show(dc, 40, 100, just, TA_BASELINE | TA_LEFT, &jdx);
    // With TA_CENTER the x is the middle of the line, and with TA_RIGHT below it is the end. In
    // points these are 400 * 0.75 = 300 and 760 * 0.75 = 570, which the reading test checks.
    Show(dc, 400, 140, u"Centred text", TA_BASELINE | TA_CENTER);
    Show(dc, 760, 180, u"Right aligned", TA_BASELINE | TA_RIGHT);
    HFONT deco = Font(u"Liberation Serif", -20, 400, false, true, true);
    SelectObject(dc, deco);
    Show(dc, 40, 220, u"Underlined and struck");
    // Back to the plain serif, so that the boxed line carries no underline or strike-out.
    SelectObject(dc, serif);
    SetBkColor(dc, RGB(255, 230, 0));
    const RECT box{40, 240, 200, 266};
    // ETO_OPAQUE fills the box with the background colour although the background mode is
    // transparent. Clipping limits only what is painted: the reading test still expects the
    // complete string in the extracted text.
    Show(dc, 40, 260, u"Opaque clipped box text", TA_BASELINE | TA_LEFT, nullptr,
         ETO_OPAQUE | ETO_CLIPPED, &box);
    HFONT bold = Font(u"Liberation Sans", -20, 700);
    SelectObject(dc, bold);
    Show(dc, 40, 300, u"Bold face");
    HFONT italic = Font(u"Liberation Sans", -20, 400, true);
    SelectObject(dc, italic);
    Show(dc, 40, 330, u"Italic face");
    // A face without italic and bold variants: both are simulated.
    HFONT slanted = Font(u"WenQuanYi Micro Hei", -20, 400, true);
    SelectObject(dc, slanted);
    Show(dc, 40, 370, u"Slanted words");
    HFONT heavy = Font(u"WenQuanYi Micro Hei", -20, 700);
    SelectObject(dc, heavy);
    Show(dc, 40, 410, u"Heavy words");
    HFONT up = Font(u"Liberation Sans", -20, 400, false, false, false, 900);
    SelectObject(dc, up);
    Show(dc, 700, 560, u"Upwards");
    HFONT down = Font(u"Liberation Sans", -20, 400, false, false, false, 2700);
    SelectObject(dc, down);
    Show(dc, 780, 300, u"Downwards");
    // The DC gets its original font back first, so none of the eight fonts is still selected when
    // it is deleted.
    SelectObject(dc, old);
    for (HFONT f : {serif, deco, bold, italic, slanted, heavy, up, down}) DeleteObject(f);
  });
}

// Words of other scripts, each in the face the drawing layer finds.
const std::u16string kGreek = u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac";
const std::u16string kCyrillic = u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439";
// The right-to-left words are stored in logical order, first letter read first. Tests reverse a
// copy where a tool reports the letters in drawn order.
const std::u16string kHebrew = u"\u05e2\u05d1\u05e8\u05d9\u05ea";
const std::u16string kArabic = u"\u0627\u0644\u0639\u0631\u0628\u064a\u0629";
const std::u16string kChinese = u"\u4e2d\u6587\u5b57";
const std::u16string kJapanese = u"\u65e5\u672c\u8a9e\u3072\u3089\u304c\u306a";

std::vector<uint8_t> ScriptsPage() {
  return emf_fixtures::Record([](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    // The width check in OtherScriptsReadBackInOrder creates this same face and height again to
    // measure the words, so a change here has to be made there too.
    HFONT sans = Font(u"Liberation Sans", -22);
    HGDIOBJ old = SelectObject(dc, sans);
    // The blank after the label makes the Greek a word of its own in the reader's word list, where
    // it can be looked up and measured alone.
    Show(dc, 40, 60, u"Greek " + kGreek);
    Show(dc, 40, 110, u"Cyrillic " + kCyrillic);
    Show(dc, 40, 160, kHebrew);
    Show(dc, 40, 210, kArabic);
    Show(dc, 40, 260, kChinese);
    Show(dc, 40, 310, kJapanese);
    // A snowman that the Latin face lacks: drawn as outlines.
    Show(dc, 40, 360, u"Snow \u2603 man");
    SelectObject(dc, old);
    DeleteObject(sans);
  });
}

// Text in a world turned upside down (half a turn about the page's
// centre).
std::vector<uint8_t> UpsideDownPage() {
  return emf_fixtures::Record([](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    // The advanced mode has to come first, because SetWorldTransform fails in the compatible mode.
    SetGraphicsMode(dc, GM_ADVANCED);
    // Maps (x, y) to (800 - x, 600 - y). The baseline start at (100, 100) lands at (700, 500), and
    // the text runs from there to the left.
    const XFORM turn{-1, 0, 0, -1, static_cast<float>(kW), static_cast<float>(kH)};
    SetWorldTransform(dc, &turn);
    HFONT sans = Font(u"Liberation Sans", -24);
    HGDIOBJ old = SelectObject(dc, sans);
    Show(dc, 100, 100, u"Upside down text");
    SelectObject(dc, old);
    DeleteObject(sans);
  });
}

// A finished document twice over: the bytes as the device produced them, and the file that the
// peer tools open.
struct TFile {
  std::string Bytes;
  std::filesystem::path Path;
};

// Plays each metafile onto a page of its own in the given order, so pages[i] becomes page i + 1,
// and appends one more page at the end. The setup callback runs after the defaults and before
// BeginDoc, so it can override them while the document is not yet started.
TFile Write(const std::vector<std::vector<uint8_t>>& pages, const std::string& name,
            const std::function<void(TDocDevice&)>& setup = {}) {
  TDocDevice d;
  d.FCompressStreamMethod = zqCompressFlate;
  d.FFontMode = zqEmbedSubsetTrueType_UsedChar;
  // Outlines carry no characters, so Arabic drawn that way could not be read back as text.
  d.FDeviceModes.Exclude(zqArabicAlwaysAsOutline);
  // The Unicode map lets a reader turn the codes of a subset font back into characters. The font
  // test expects one for each embedded program.
  d.FDeviceModes.Include(zqWriteToUnicodeCMAP);
  if (setup) setup(d);
  // EXPECT instead of ASSERT, because a fatal assertion can only stand in a function that returns
  // void.
  EXPECT_TRUE(d.BeginDoc(kW, kH, 96, 0));
  for (const std::vector<uint8_t>& e : pages) {
    d.StartPage(kW, kH, 96, 96, 0);
    d.PlayMetafile(e.data(), static_cast<int32_t>(e.size()), 0, 0, kW, kH, 0, 0);
    d.EndPage();
  }
  // A last page that holds the destination of the bookmark links.
  d.StartPage(kW, kH, 96, 96, 0);
  d.AddDestName("Chapter2", 0, 0, false);
  d.EndPage();
  d.EndDoc();
  TFile f;
  // Taken only after EndDoc, when the document is complete.
  f.Bytes = d.Bytes();
  // The documents share one directory, so each call in these tests passes a different file name.
  f.Path = pdf_document_support::TempDir("pdftext") / name;
  pdf_document_support::WriteFile(f.Path, f.Bytes);
  return f;
}

// Keeps a path with blanks together as one argument of the command line. The path must not contain
// a single quote itself.
std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The text of one page as pdftotext reads it (reading order).
std::string PageText(const TFile& f, int page, const std::string& extra = "") {
  std::string out;
  // Pages count from 1. Equal first and last page numbers limit the output to that page, and the
  // closing dash sends it to standard output. The exit code is not looked at here, so a failed run
  // shows up as text missing in the caller's checks.
  RunTool("pdftotext -enc UTF-8 " + extra + " -f " + std::to_string(page) + " -l " +
              std::to_string(page) + " " + Quote(f.Path) + " -",
          &out);
  return out;
}

// A word and its box in points, with y growing downwards from the top of the page.
struct TWord {
  double xMin, yMin, xMax, yMax;
  std::string text;
};

std::vector<TWord> Words(const TFile& f, int page) {
  // With -bbox the tool writes markup with one word element for each word instead of plain text.
  // The expression below picks out the four edges and the text, in the order of the fields of
  // TWord.
  const std::string html = PageText(f, page, "-bbox");
  std::vector<TWord> words;
  const std::regex re(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)"
      "</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator();
       ++it) {
    words.push_back(TWord{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                          std::stod((*it)[4]), (*it)[5]});
  }
  return words;
}

// Returns the first word with exactly this text, or null if there is none. The pointer leads into
// the caller's vector and is valid only as long as that vector is unchanged.
const TWord* Find(const std::vector<TWord>& words, const std::string& text) {
  for (const TWord& w : words) {
    if (w.text == text) return &w;
  }
  return nullptr;
}

TEST(PdfTextDocuments, LatinPageReadsInOrderAtItsAdvances) {
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("qpdf");
  const std::vector<uint8_t> emf = LatinPage();
  const TFile f = Write({emf}, "latin.pdf");
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check " + Quote(f.Path), &out), 0) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;

  // Reading order, whatever lines the reader breaks a justified line into.
  std::string text;
  for (char c : PageText(f, 1)) {
    const bool blank = c == '\n' || c == ' ' || c == '\r' || c == '\f';
    // Folds each run of blanks and line ends into one blank and drops leading ones, so a phrase is
    // found even if the reader broke it over two lines.
    if (!blank || (!text.empty() && text.back() != ' ')) text += blank ? ' ' : c;
  }
  size_t at = 0;
  for (const char* line :
       {"Latin with advances", "Justified words fill the whole line", "Centred text",
        "Right aligned", "Underlined and struck", "Opaque clipped box text", "Bold face",
        "Italic face", "Slanted words", "Heavy words"}) {
    // Searching from the previous hit is what checks the order. A missing line leaves the position
    // alone, so the lines after it are still tested. The rotated lines are looked up separately,
    // without any demand on their place in the order.
    const size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << text;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(text.find("Upwards"), std::string::npos) << text;
  const TFile turned = Write({UpsideDownPage()}, "turned.pdf");
  const std::string t3 = PageText(turned, 1);
  EXPECT_NE(t3.find("Upside down text"), std::string::npos) << t3;
  EXPECT_NE(text.find("Downwards"), std::string::npos) << text;

  // Each word starts where the metafile's advances put it (points are
  // 3/4 of the page's pixels).
  const std::vector<TWord> words = Words(f, 1);
  // The expected positions are measured afresh, with the same font, strings and width that
  // LatinPage recorded.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT serif = Font(u"Liberation Serif", -20);
  SelectObject(dc, serif);
  const std::u16string first = u"Latin with advances";
  const std::vector<int> wide = Advances(dc, first);
  const std::u16string just = u"Justified words fill the whole line";
  const std::vector<int> jdx = Justified(dc, just, 700);
  // Walks the advances and yields each word with its start in points. For "ab c" with advances 10,
  // 12, 5, 9 from x = 40, "ab" starts at 40, or 30 points, and "c" at 40 + 10 + 12 + 5 = 67, or
  // 50.25 points.
  auto starts = [](const std::u16string& t, const std::vector<int>& dx, int x0) {
    std::vector<std::pair<std::string, double>> s;
    int x = x0;
    std::string word;
    int wordX = x0;
    // The index runs one past the end, so the last word is flushed by the same branch that handles
    // a blank.
    for (size_t i = 0; i <= t.size(); ++i) {
      if (i == t.size() || t[i] == u' ') {
        if (!word.empty()) s.emplace_back(word, wordX * 0.75);
        word.clear();
        if (i < t.size()) x += dx[i];
        wordX = x;
        continue;
      }
      if (word.empty()) wordX = x;
      // Narrowing to char is enough because both strings are plain ASCII.
      word += static_cast<char>(t[i]);
      x += dx[i];
    }
    return s;
  };
  for (const auto& [word, x] : starts(first, wide, 40)) {
    const TWord* w = Find(words, word);
    ASSERT_NE(w, nullptr) << word;
    EXPECT_NEAR(w->xMin, x, 1.0) << word;
    // The baseline lies at 60 * 0.75 = 45 points and the box reaches below it by the descent. The
    // check accepts a lower edge from 44 to 56.
    EXPECT_NEAR(w->yMax, 60 * 0.75 + 5, 6) << word;
  }
  for (const auto& [word, x] : starts(just, jdx, 40)) {
    // "words" also occurs in the slanted and heavy lines further down the page. The lookup relies
    // on the justified line coming first in the list.
    const TWord* w = Find(words, word);
    ASSERT_NE(w, nullptr) << word;
    EXPECT_NEAR(w->xMin, x, 1.0) << word;
  }
  // The justified line ends at 740 pixels.
  EXPECT_NEAR(Find(words, "line")->xMax, 740 * 0.75, 1.5);
  // Centred and right-aligned lines.
  const TWord* centred = Find(words, "Centred");
  // The boxed line ends in "text" as well, but it stands lower on the page, so the first hit has
  // to be the centred one.
  const TWord* ctext = Find(words, "text");
  ASSERT_TRUE(centred != nullptr && ctext != nullptr);
  // The middle between the left edge of the first word and the right edge of the last must be the
  // x given to TA_CENTER.
  EXPECT_NEAR((centred->xMin + ctext->xMax) / 2, 400 * 0.75, 1.5);
  EXPECT_NEAR(Find(words, "aligned")->xMax, 760 * 0.75, 1.5);
  // The serif font is still selected, so the DC goes first and the font after it.
  DeleteDC(dc);
  DeleteObject(serif);
}

TEST(PdfTextDocuments, FontsAreEmbeddedSubsetsWithUnicodeMaps) {
  ZQ_NEED_PEER_TOOL("pdffonts");
  const TFile f = Write({LatinPage(), ScriptsPage()}, "fonts.pdf");
  std::string out;
  ASSERT_EQ(RunTool("pdffonts " + Quote(f.Path), &out), 0) << out;
  std::istringstream in(out);
  std::string line;
  int fonts = 0, embedded = 0;
  while (std::getline(in, line)) {
    // Skips the two heading lines of the table, which leaves one row for each font.
    if (line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0 || line.empty()) continue;
    ++fonts;
    // Every embedded program is a subset with a Unicode map. The CJK text
    // goes out over predefined CMaps without a program, and a face whose
    // characters all became outlines has no program to embed.
    if (line.find(" yes ") != std::string::npos && line.find(" no  ") == std::string::npos) {
      ++embedded;
      // The three columns say embedded, subset and Unicode map, in this order.
      EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line;
      // A subset font's name starts with a tag of six letters and a plus sign, as in ABCDEF+Name,
      // which puts the plus at index 6.
      EXPECT_EQ(line[6], '+') << line;
    }
  }
  EXPECT_GE(embedded, 5) << out;
  EXPECT_GE(fonts, embedded) << out;
}

TEST(PdfTextDocuments, OtherScriptsReadBackInOrder) {
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("mutool");
  const TFile f = Write({ScriptsPage()}, "scripts.pdf");
  const std::string text = PageText(f, 1);
  for (const std::u16string& word : {kGreek, kCyrillic, kHebrew, kArabic, kChinese, kJapanese}) {
    // This reader returns logical order, so the Hebrew and Arabic words are compared as they are
    // stored, without reversal.
    EXPECT_NE(text.find(Utf8Encode(word)), std::string::npos)
        << Utf8Encode(word) << "\n" << text;
  }
  EXPECT_NE(text.find("Snow"), std::string::npos) << text;
  // Each word is as wide as its advances: the widths of the font follow
  // the code page of its character set.
  const std::vector<TWord> words = Words(f, 1);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT sans = Font(u"Liberation Sans", -22);
  SelectObject(dc, sans);
  for (const std::u16string& word : {kGreek, kCyrillic, kHebrew}) {
    // The word list holds the right-to-left word as drawn.
    std::u16string drawn = word;
    if (word == kHebrew) std::reverse(drawn.begin(), drawn.end());
    const TWord* w = Find(words, Utf8Encode(drawn));
    ASSERT_NE(w, nullptr) << Utf8Encode(word);
    int sum = 0;
    // The order of the letters does not affect the sum, so the stored word can be measured even
    // where the reversed one was looked up.
    for (int a : Advances(dc, word)) sum += a;
    EXPECT_NEAR(w->xMax - w->xMin, sum * 0.75, 1.5) << Utf8Encode(word);
  }
  DeleteDC(dc);
  DeleteObject(sans);
  std::string mu;
  ASSERT_EQ(RunTool("mutool draw -q -F txt -o - " + Quote(f.Path) + " 1", &mu), 0) << mu;
  // The other reader takes the right-to-left words in the order they are
  // drawn, right to left.
  for (std::u16string word : {kHebrew, kArabic}) {
    std::reverse(word.begin(), word.end());
    EXPECT_NE(mu.find(Utf8Encode(word)), std::string::npos)
        << Utf8Encode(word) << "\n" << mu;
  }
  EXPECT_NE(mu.find(Utf8Encode(kCyrillic)), std::string::npos) << mu;
}

TEST(PdfTextDocuments, TheCjkEncodingFollowsTheScriptOfTheText) {
  ZQ_NEED_PEER_TOOL("pdffonts");
  ZQ_NEED_PEER_TOOL("pdftotext");
  // Text in a Western character set with simple fonts: the ideographs
  // alone are Chinese even where Japanese is preselected, kana make a
  // line Japanese, Hangul Korean.
  struct TCase {
    const char* name;
    std::u16string text;
    const char* encoding;
  };
  // The encoding is the name of the predefined CMap that the font table has to show for the
  // script.
  const TCase cases[] = {
      {"simplified", u"\u8FD9\u662F\u7B80\u4F53\u4E2D\u6587", "GBK-EUC-H"},
      {"japanese", u"\u65E5\u672C\u8A9E\u3072\u3089\u304C\u306A", "90msp-RKSJ-H"},
      {"korean", u"\uD55C\uAD6D\uC5B4", "KSCms-UHC-H"},
  };
  for (const TCase& c : cases) {
    const std::vector<uint8_t> emf = emf_fixtures::Record([&](HDC dc) {
      SetBkMode(dc, TRANSPARENT);
      HFONT f = Font(u"WenQuanYi Micro Hei", -22);
      HGDIOBJ old = SelectObject(dc, f);
      Show(dc, 40, 60, c.text);
      SelectObject(dc, old);
      DeleteObject(f);
    });
    // The same Japanese preselection applies to all three cases, so the Chinese and Korean ones
    // show that the text itself decides.
    const TFile f = Write({emf}, std::string("cjk_") + c.name + ".pdf",
                          [](TDocDevice& d) { d.CJK_PRESELECT = 128; });
    std::string fonts;
    ASSERT_EQ(RunTool("pdffonts " + Quote(f.Path), &fonts), 0) << fonts;
    EXPECT_NE(fonts.find(c.encoding), std::string::npos) << c.name << "\n" << fonts;
    const std::string text = PageText(f, 1);
    EXPECT_NE(text.find(Utf8Encode(c.text)), std::string::npos) << c.name << "\n" << text;
  }
}

// Compares two independent renderers with the drawing layer's own raster of the same metafile, so
// an error in the written PDF shows up as a difference in pixels.
TEST(PdfTextDocuments, PagesRenderCloseToTheDrawingLayer) {
  ZQ_NEED_PEER_TOOL("pdftoppm");
  ZQ_NEED_PEER_TOOL("mutool");
  const std::vector<std::vector<uint8_t>> pages = {LatinPage(), ScriptsPage(), UpsideDownPage()};
  const TFile f = Write(pages, "render.pdf");
  for (size_t i = 0; i < pages.size(); ++i) {
    // The raster is 800 x 600. At 96 dpi the tools turn 600 x 450 points into the same size, so
    // the pictures can be compared without scaling.
    const TImage own = peer_render_support::RasterOf(pages[i], kW, kH, kW, kH);
    const std::string page = std::to_string(i + 1);
    const std::filesystem::path base = f.Path.parent_path() / ("render" + page);
    // With -singlefile the tool adds no page number and only appends .ppm to the given base, which
    // is the name read back below.
    ASSERT_EQ(RunTool("pdftoppm -r 96 -f " + page + " -l " + page + " -singlefile " +
                      Quote(f.Path) + " " + Quote(base)),
              0);
    const TImage poppler = ReadPpm(base.string() + ".ppm");
    EXPECT_LT(peer_render_support::Mismatch(poppler, own), 0.01) << "page " << page;
    // The mu suffix keeps this picture apart from the one the other renderer wrote for the same
    // page.
    const std::filesystem::path mu = f.Path.parent_path() / ("render" + page + "mu.ppm");
    ASSERT_EQ(RunTool("mutool draw -q -r 96 -o " + Quote(mu) + " " + Quote(f.Path) + " " + page),
              0);
    EXPECT_LT(peer_render_support::Mismatch(ReadPpm(mu.string()), own), 0.01) << "page " << page;
  }
}

TEST(PdfTextDocuments, AutomaticLinks) {
  ZQ_NEED_PEER_TOOL("qpdf");
  const std::vector<uint8_t> emf = emf_fixtures::Record([](HDC dc) {
    HFONT sans = Font(u"Liberation Sans", -16);
    HGDIOBJ old = SelectObject(dc, sans);
    // The web address stays visible as text and gains a link. The bookmark mark on the next line
    // is consumed and must not appear in the page's text, while the line after it has to be drawn
    // as usual.
    Show(dc, 40, 60, u"http://example.org/docs");
    Show(dc, 40, 100, u"bookm://Chapter2");
    Show(dc, 40, 140, u"After the mark");
    SelectObject(dc, old);
    DeleteObject(sans);
  });
  const TFile f = Write({emf}, "links.pdf", [](TDocDevice& d) {
    d.SetOptions(TVESKOptions{zqCreateAutoLinks});
  });
  std::string json;
  ASSERT_EQ(RunTool("qpdf --json " + Quote(f.Path), &json), 0) << json;
  // In qpdf's JSON the prefix u: marks a string value given as Unicode text, so it is not part of
  // the address.
  EXPECT_NE(json.find("\"/URI\": \"u:http://example.org/docs\""), std::string::npos) << json;
  // The bookmark mark became a link to the last page.
  EXPECT_NE(json.find("\"/Dest\""), std::string::npos) << json;
  const std::string text = PageText(f, 1);
  EXPECT_NE(text.find("http://example.org/docs"), std::string::npos) << text;
  EXPECT_EQ(text.find("bookm://"), std::string::npos) << text;
  EXPECT_NE(text.find("After the mark"), std::string::npos) << text;
}

// A page of the page painter: two paragraphs of a hand-laid document, one
// justified, painted for export into a metafile of the page's size.
TEST(PdfTextDocuments, PagePainterPagesReadBack) {
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  page_painter_test::HandLaidDoc doc;
  const int32_t serif = doc.Font(u"Liberation Serif");
  const int32_t sans = doc.Font(u"Liberation Sans");
  const uint32_t a = doc.Attr({{ZqAT_CharFont, serif}, {ZqAT_CharFontSize, 1100}});
  const uint32_t b = doc.Attr({{ZqAT_CharFont, sans}, {ZqAT_CharFontSize, 1000}});
  const std::u16string one = u"The quick brown fox jumps over the lazy dog and runs away.";
  const std::u16string two = u"Second paragraph in another face.";
  // The single run covers the paragraph from 0 to its full length, so one attribute set applies to
  // all of its text.
  doc.Add(one, {{0, static_cast<int32_t>(one.size()), a}}, 3);
  doc.Add(two, {{0, static_cast<int32_t>(two.size()), b}});
  doc.LayOut();
  // At 96 dpi this is 3 x 2 inches, or 216 x 144 points.
  constexpr int kPw = 288, kPh = 192;
  TReferenceDC reference(96, 96, kPw, kPh, DT_RASDISPLAY);
  // The frame of a metafile is given in hundredths of a millimetre: 288 * 2540 / 96 = 7620, or
  // 76.2 mm, and 192 gives 5080.
  const RECT frame{0, 0, kPw * 2540 / 96, kPh * 2540 / 96};
  HDC dc = CreateEnhMetaFileW(&reference, nullptr, &frame, nullptr);
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, {zqpInPaintForVesk}, 96, 96, -1, -1, {},
                            nullptr);
    // Detaches the DC before the canvas goes out of scope, because the DC is still needed to close
    // the metafile.
    canvas.SetHandle(nullptr);
  }
  const std::unique_ptr<TEnhMetaFile> mf(CloseEnhMetaFile(dc));
  // Stops here if closing gave no metafile, since the next line reads its data.
  ASSERT_TRUE(mf);
  const std::vector<uint8_t> emf(mf->Data().begin(), mf->Data().end());
  // Write is not used here, because it fixes the page at 800 x 600 and appends the destination
  // page.
  TDocDevice d;
  d.FCompressStreamMethod = zqCompressFlate;
  d.FFontMode = zqEmbedSubsetTrueType_UsedChar;
  ASSERT_TRUE(d.BeginDoc(kPw, kPh, 96, 0));
  d.StartPage(kPw, kPh, 96, 96, 0);
  d.PlayMetafile(emf.data(), static_cast<int32_t>(emf.size()), 0, 0, kPw, kPh, 0, 0);
  d.EndPage();
  d.EndDoc();
  TFile f;
  f.Bytes = d.Bytes();
  f.Path = pdf_document_support::TempDir("pdftext") / "painter.pdf";
  pdf_document_support::WriteFile(f.Path, f.Bytes);
  std::string text = PageText(f, 1);
  // Lines break where the painter broke them; the words read in order.
  std::string flat;
  for (char c : text) flat += (c == '\n' || c == '\r') ? ' ' : c;
  std::string words;
  std::istringstream in(flat);
  // Extraction splits at any white space, including the form feed that ends a page, and the words
  // are joined by single blanks. The comparison below is exact, so lost, doubled or extra words
  // fail it.
  for (std::string w; in >> w;) words += (words.empty() ? "" : " ") + w;
  EXPECT_EQ(words, "The quick brown fox jumps over the lazy dog and runs away. Second "
                   "paragraph in another face.")
      << text;
  const TImage own = peer_render_support::RasterOf(emf, kPw, kPh, kPw, kPh);
  const std::filesystem::path base = f.Path.parent_path() / "painter";
  ASSERT_EQ(RunTool("pdftoppm -r 96 -singlefile " + Quote(f.Path) + " " + Quote(base)), 0);
  EXPECT_LT(peer_render_support::Mismatch(ReadPpm(base.string() + ".ppm"), own), 0.01);
}

}  // namespace pdf_text_document_test
