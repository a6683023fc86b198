// The program's export read back by the peer tools: the text of every
// script comes back exactly as the document holds it, every font is
// embedded with a map back to its characters, and pictures keep their own
// pixel size.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/ZQPDFZQ.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "tests/pdf/content_support.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/pdf_editor_export_support.h"

namespace pdf_export_scripts_test {

using content_support::RunTool;
using pdf_editor_export_support::TEngineSource;

// These checks mean nothing without the reader's tools: a missing one
// fails the test.
#define ZQ_REQUIRE_TOOL(name)                                                        \
  ASSERT_TRUE(content_support::HaveTool(name))                                       \
      << name << " is not installed (scripts/install-deps.sh installs it)"

std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The RTF escape of a text: ASCII as it is, everything else as \uN? per
// UTF-16 unit (so characters above U+FFFF as their two surrogates).
std::string RtfEscaped(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      if (c == u'\\' || c == u'{' || c == u'}') out += '\\';
      out += static_cast<char>(c);
    } else {
      out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
    }
  }
  return out;
}

// Words of a line, blanks normalised, without the direction marks the
// reader adds around right-to-left runs.
std::string Normalised(const std::string& utf8) {
  static const char* const kMarks[] = {"\u200E", "\u200F", "\u202A", "\u202B",
                                       "\u202C", "\u202D", "\u202E"};
  std::string s;
  for (size_t i = 0; i < utf8.size();) {
    bool mark = false;
    for (const char* m : kMarks) {
      const size_t n = std::char_traits<char>::length(m);
      if (utf8.compare(i, n, m) == 0) {
        i += n;
        mark = true;
        break;
      }
    }
    if (!mark) s += utf8[i++];
  }
  std::istringstream in(s);
  std::string words;
  for (std::string w; in >> w;) words += (words.empty() ? "" : " ") + w;
  return words;
}

struct TScript {
  const char* label;
  int font;  // index into the font table below
  std::u16string text;
};

TEST(ExportScripts, EveryScriptReadsBackExactlyFromEmbeddedFontsWithMaps) {
  ZQ_REQUIRE_TOOL("pdftotext");
  ZQ_REQUIRE_TOOL("pdffonts");
  // The fonts: a Latin face, one for Greek, Cyrillic, Hebrew and Arabic,
  // and a CJK face (from a collection) under each of the four CJK character
  // sets and the Western one.
  const char* const fonts =
      "{\\fonttbl{\\f0\\fcharset0 Liberation Serif;}{\\f1\\fcharset0 DejaVu Sans;}"
      "{\\f2\\fcharset134 WenQuanYi Micro Hei;}{\\f3\\fcharset136 WenQuanYi Micro Hei;}"
      "{\\f4\\fcharset128 WenQuanYi Micro Hei;}{\\f5\\fcharset129 WenQuanYi Micro Hei;}"
      "{\\f6\\fcharset0 WenQuanYi Micro Hei;}}";
  const std::vector<TScript> scripts = {
      {"Latin", 0, u"The quick brown fox jumps over 1234 lazy dogs."},
      {"LatinExtA", 0, u"\u0105\u010D\u0119\u0117\u012F\u0161\u0173\u016B\u017E "
                       u"\u0141\u0142\u0150\u0151\u0170\u0171 \u0100\u0101\u0112\u0113"},
      {"LatinExtB", 0, u"\u0180\u0181\u0182 \u01C5\u01C6 \u0218\u0219\u021A\u021B"},
      {"Greek", 1, u"\u0391\u03BB\u03C6\u03AC\u03B2\u03B7\u03C4\u03BF "
                   u"\u03B5\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03CC"},
      {"Cyrillic", 1, u"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 "
                      u"\u044D\u0442\u0438\u0445 \u0431\u0443\u043B\u043E\u043A"},
      {"Hebrew", 1, u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"},
      {"Arabic", 1, u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
      {"Simplified", 2, u"\u4E2D\u6587\u7B80\u4F53\u6C49\u5B57 2018\u5E749\u6708"},
      {"Traditional", 3, u"\u7E41\u9AD4\u4E2D\u6587\u6E2C\u8A66"},
      {"Japanese", 4, u"\u3072\u3089\u304C\u306A\u30AB\u30BF\u30AB\u30CA\u65E5\u672C\u8A9E"},
      {"Korean", 5, u"\uD55C\uAD6D\uC5B4 \uD14C\uC2A4\uD2B8"},
      {"HanByScript", 6, u"\u8FD9\u662F\u7B80\u4F53\u4E2D\u6587"},
  };
  std::string rtf = std::string("{\\rtf1\\ansi\\deff0") + fonts + "\n";
  for (const TScript& s : scripts) {
    rtf += "\\pard\\plain\\f" + std::to_string(s.font) + "\\fs24 " + s.label + ": " +
           RtfEscaped(s.text) + "\\par\n";
  }
  rtf += "}";

  TEngineSource source;
  ASSERT_TRUE(source.Load(rtf));
  const std::filesystem::path dir = pdf_document_support::TempDir("export_scripts");
  const std::filesystem::path pdf = dir / "scripts.pdf";
  TZqPDFExport exporter(nullptr);
  exporter.SetSource(&source);
  exporter.SetCompressStreamMethod(zqCompressFlate);
  exporter.SetFilename(Utf8Decode(pdf.string()));
  exporter.Print();

  std::string text;
  ASSERT_EQ(RunTool("pdftotext -enc UTF-8 " + Quoted(pdf) + " -", &text), 0) << text;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(Normalised(line));
  for (const TScript& s : scripts) {
    const std::string want = Normalised(std::string(s.label) + ": " + Utf8Encode(s.text));
    std::string got;
    for (const std::string& line : lines) {
      if (line.rfind(std::string(s.label) + ":", 0) == 0) got = line;
    }
    EXPECT_EQ(got, want) << s.label;
  }

  // Every font embedded (as a subset) and every one with its map.
  std::string fontList;
  ASSERT_EQ(RunTool("pdffonts " + Quoted(pdf), &fontList), 0) << fontList;
  std::istringstream rows(fontList);
  int listed = 0, row = 0;
  for (std::string line; std::getline(rows, line); ++row) {
    if (row < 2 || line.empty()) continue;
    ++listed;
    // The columns from the end: object number, generation, then the
    // embedded, subset and map flags.
    std::istringstream cols(line);
    std::vector<std::string> c;
    for (std::string w; cols >> w;) c.push_back(w);
    ASSERT_GE(c.size(), 6u) << line;
    const size_t n = c.size();
    EXPECT_EQ(c[n - 5], "yes") << "not embedded: " << line;
    EXPECT_EQ(c[n - 4], "yes") << "not a subset: " << line;
    EXPECT_EQ(c[n - 3], "yes") << "no map to the characters: " << line;
  }
  // One font for each of the three faces, whatever the character sets
  // and scripts drawn in it.
  EXPECT_EQ(listed, 3) << fontList;
}

TEST(ExportScripts, PicturesKeepTheirOwnPixelSize) {
  ZQ_REQUIRE_TOOL("pdfimages");
  // A PNG of 720 x 1040 pixels shown at 3 x 4.33 inches: at the export's
  // resolution that is thousands of device pixels, but the picture goes in
  // as its own pixels.
  TBitmap bmp(720, 1040, pf24bit);
  bmp.Canvas().Brush().SetStyle(bsSolid);
  bmp.Canvas().Brush().SetColor(clRed);
  bmp.Canvas().FillRect(RECT{0, 0, 720, 520});
  bmp.Canvas().Brush().SetColor(clBlue);
  bmp.Canvas().FillRect(RECT{0, 520, 720, 1040});
  TPNGImage png;
  png.Assign(bmp);
  TMemoryStream bytes;
  png.SaveToStream(bytes);
  std::string hex;
  static const char digits[] = "0123456789abcdef";
  const auto* b = static_cast<const uint8_t*>(bytes.Memory());
  for (int64_t i = 0; i < bytes.Size(); ++i) {
    hex += digits[b[i] >> 4];
    hex += digits[b[i] & 15];
  }
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\pard\\f0 Picture:\\par\\pard"
      "{\\pict\\pngblip\\picw720\\pich1040\\picwgoal4320\\pichgoal6240\n" +
      hex + "}\\par}";
  TEngineSource source;
  ASSERT_TRUE(source.Load(rtf));
  const std::filesystem::path pdf =
      pdf_document_support::TempDir("export_scripts") / "picture.pdf";
  TZqPDFExport exporter(nullptr);
  exporter.SetSource(&source);
  exporter.SetCompressStreamMethod(zqCompressFlate);
  exporter.SetFilename(Utf8Decode(pdf.string()));
  exporter.Print();
  std::string list;
  ASSERT_EQ(RunTool("pdfimages -list " + Quoted(pdf), &list), 0) << list;
  std::istringstream rows(list);
  std::vector<std::vector<std::string>> images;
  int row = 0;
  for (std::string line; std::getline(rows, line); ++row) {
    if (row < 2 || line.empty()) continue;
    std::istringstream cols(line);
    std::vector<std::string> c;
    for (std::string w; cols >> w;) c.push_back(w);
    images.push_back(c);
  }
  ASSERT_EQ(images.size(), 1u) << list;
  ASSERT_GE(images[0].size(), 5u) << list;
  EXPECT_EQ(images[0][3], "720") << list;
  EXPECT_EQ(images[0][4], "1040") << list;
}

// Dark pixels of page 1 at 50 pixels per inch.
int DarkPixels(const std::filesystem::path& pdf) {
  std::string out;
  if (RunTool("pdftoppm -r 50 -f 1 -l 1 -singlefile " + Quoted(pdf) + " " +
                  Quoted(pdf.string() + "-1"),
              &out) != 0)
    return -1;
  const content_support::TImage img = content_support::ReadPpm(pdf.string() + "-1.ppm");
  int dark = 0;
  for (size_t i = 0; i + 2 < img.Rgb.size(); i += 3)
    dark += img.Rgb[i] < 128 && img.Rgb[i + 1] < 128 && img.Rgb[i + 2] < 128;
  return dark;
}

TEST(ExportScripts, CharactersNoFaceHasAreDrawnAsBoxes) {
  ZQ_REQUIRE_TOOL("pdftoppm");
  // No installed face has Bengali: the letters show as boxes, as the page
  // painter draws them, and take their room on the line.
  const std::filesystem::path dir = pdf_document_support::TempDir("export_scripts");
  int dark[2] = {0, 0};
  for (int withBengali = 0; withBengali < 2; ++withBengali) {
    const std::string letters =
        withBengali != 0 ? RtfEscaped(u"\u09AC\u09BE\u0982\u09B2\u09BE") : std::string();
    TEngineSource source;
    ASSERT_TRUE(source.Load("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\pard\\f0\\fs48 " +
                            letters + "\\par}"));
    const std::filesystem::path pdf = dir / ("boxes" + std::to_string(withBengali) + ".pdf");
    TZqPDFExport exporter(nullptr);
    exporter.SetSource(&source);
    exporter.SetFilename(Utf8Decode(pdf.string()));
    exporter.Print();
    dark[withBengali] = DarkPixels(pdf);
  }
  // Five boxes of 24 points at 50 pixels per inch: each frame has well
  // over 20 dark pixels.
  EXPECT_GE(dark[0], 0);
  EXPECT_GT(dark[1], dark[0] + 5 * 20) << dark[0] << " " << dark[1];
}

}  // namespace pdf_export_scripts_test
