// The program's export read back by the peer tools: the text of every
// script comes back exactly as the document holds it, every font is
// embedded with a map back to its characters, and pictures keep their own
// pixel size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/ZQPDFZQ.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/dib.h"
#include "platform/gdi/font_matching.h"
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

std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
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
      // Above U+FFFF: mathematical letters and faces, each one glyph for
      // its surrogate pair.
      {"AboveBMP", 1, u"\U0001D538\U0001D539\U0001D53B x\U0001D552\U0001D538 \U0001D7D8"},
      {"Emoticons", 1, u"ok \U0001F600\U0001F601 \U0001F609!"},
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

  // Arabic is drawn in its joined forms: beh (medial in the first word,
  // initial in the second) and meem (initial, then final) are each drawn
  // with two glyphs, both mapping back to the letter.
  ZQ_REQUIRE_TOOL("qpdf");
  const std::filesystem::path plain = dir / "scripts-plain.pdf";
  std::string out;
  ASSERT_EQ(RunTool("qpdf --qdf --object-streams=disable " + Quoted(pdf) + " " + Quoted(plain), &out),
            0)
      << out;
  const std::string file = FileText(plain);
  const auto glyphsOf = [&](const std::string& target) {
    size_t count = 0;
    for (size_t at = file.find("> " + target + "\n"); at != std::string::npos;
         at = file.find("> " + target + "\n", at + 1)) {
      ++count;
    }
    return count;
  };
  EXPECT_GE(glyphsOf("<0628>"), 2u);
  EXPECT_GE(glyphsOf("<0645>"), 2u);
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

// The bytes of a PNG of the bitmap as hexadecimal digits, as RTF holds a
// picture.
std::string PngHex(const TBitmap& bmp) {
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
  return hex;
}

TEST(ExportScripts, SmoothPicturesGoThroughRowPredictionAndComeBackExactly) {
  ZQ_REQUIRE_TOOL("pdfimages");
  // A picture of gradients packs far better row by row predicted; the
  // reader must get back every pixel as it was.
  const int w = 300, h = 200;
  TBitmap bmp(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = bmp.PixelRow(y);
    for (int x = 0; x < w; ++x) {
      row[x] = MakePixel(static_cast<uint8_t>(x * 255 / (w - 1)),
                         static_cast<uint8_t>(y * 255 / (h - 1)),
                         static_cast<uint8_t>((x + 2 * y) & 0xFF));
    }
  }
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\pard\\f0 Gradient:\\par\\pard"
      "{\\pict\\pngblip\\picw300\\pich200\\picwgoal4500\\pichgoal3000\n" +
      PngHex(bmp) + "}\\par}";
  TEngineSource source;
  ASSERT_TRUE(source.Load(rtf));
  const std::filesystem::path dir = pdf_document_support::TempDir("export_scripts");
  const std::filesystem::path pdf = dir / "gradient.pdf";
  TZqPDFExport exporter(nullptr);
  exporter.SetSource(&source);
  exporter.SetCompressStreamMethod(zqCompressFlate);
  exporter.SetFilename(Utf8Decode(pdf.string()));
  exporter.Print();
  EXPECT_NE(FileText(pdf).find("/DecodeParms [<</Predictor 15/Colors 3/BitsPerComponent 8/Columns 300>>]"),
            std::string::npos);
  std::string out;
  ASSERT_EQ(RunTool("pdfimages " + Quoted(pdf) + " " + Quoted(dir / "gradient-img"), &out), 0)
      << out;
  const content_support::TImage img = content_support::ReadPpm((dir / "gradient-img-000.ppm").string());
  ASSERT_EQ(img.Width, w);
  ASSERT_EQ(img.Height, h);
  int wrong = 0;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = bmp.PixelRow(y);
    for (int x = 0; x < w; ++x) {
      const size_t at = (static_cast<size_t>(y) * w + x) * 3;
      wrong += img.Rgb[at] != PixelRed(row[x]) || img.Rgb[at + 1] != PixelGreen(row[x]) ||
               img.Rgb[at + 2] != PixelBlue(row[x]);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The fields pdfinfo reports of a file, by name; its whole report in
// `report`. A failed run fails the test and gives no fields.
std::map<std::string, std::string> InfoFields(const std::filesystem::path& pdf,
                                              std::string& report) {
  std::map<std::string, std::string> fields;
  const int status = RunTool("pdfinfo " + Quoted(pdf), &report);
  EXPECT_EQ(status, 0) << report;
  if (status != 0) return fields;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t value = line.find_first_not_of(' ', colon + 1);
    fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

TEST(ExportScripts, HeadingsMakeTheOutlineAndTheInformationReachInfoAndMetadata) {
  ZQ_REQUIRE_TOOL("pdfinfo");
  ZQ_REQUIRE_TOOL("mutool");
  // Outline levels as RTF writes them (0 the top), a level a style gives,
  // and the document's information.
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}"
      "{\\stylesheet{\\s2\\outlinelevel1 heading 2;}}"
      "{\\info{\\title The Title}{\\subject A Subject}{\\author Ann Author}"
      "{\\keywords one, two}}"
      "\\pard\\outlinelevel0\\f0 Chapter One\\par"
      "\\pard\\s2 Section Two\\par"
      "\\pard Body text.\\par"
      "\\pard\\outlinelevel0 Chapter Three\\par}";
  TEngineSource source;
  ASSERT_TRUE(source.Load(rtf));
  const std::filesystem::path pdf =
      pdf_document_support::TempDir("export_scripts") / "outline.pdf";
  TZqPDFExport exporter(nullptr);
  exporter.SetSource(&source);
  exporter.SetCreateOutlines(true);
  exporter.SetFilename(Utf8Decode(pdf.string()));
  exporter.Print();
  // The caller's information block is left as it was.
  EXPECT_TRUE(exporter.Info().Title.empty());

  std::string info;
  std::map<std::string, std::string> fields = InfoFields(pdf, info);
  EXPECT_EQ(fields["Title"], "The Title") << info;
  EXPECT_EQ(fields["Subject"], "A Subject") << info;
  EXPECT_EQ(fields["Author"], "Ann Author") << info;
  EXPECT_EQ(fields["Keywords"], "one, two") << info;
  std::string meta;
  ASSERT_EQ(RunTool("pdfinfo -meta " + Quoted(pdf), &meta), 0) << meta;
  for (const char* want : {"The Title", "A Subject", "Ann Author", "one"}) {
    EXPECT_NE(meta.find(want), std::string::npos) << want << "\n" << meta;
  }

  std::string outline;
  ASSERT_EQ(RunTool("mutool show " + Quoted(pdf) + " outline", &outline), 0) << outline;
  // Titles in order, each with its depth (the tabs before it).
  std::vector<std::string> entries;
  std::istringstream in(outline);
  for (std::string line; std::getline(in, line);) {
    const size_t q = line.find('"');
    if (q == std::string::npos) continue;
    const size_t e = line.find('"', q + 1);
    // A mark (+, - or |), then one tab a level.
    size_t tabs = 0;
    for (size_t k = 1; k < q && line[k] == '\t'; ++k) ++tabs;
    entries.push_back(std::to_string(tabs - 1) + ":" + line.substr(q + 1, e - q - 1));
  }
  const std::vector<std::string> want = {"0:Chapter One", "1:Section Two", "0:Chapter Three"};
  EXPECT_EQ(entries, want) << outline;
}

// A UTF-8 text as the metadata writes it: characters beyond ASCII as
// numeric character references.
std::string XmlCharRefs(const std::string& utf8) {
  const std::u16string text = Utf8Decode(utf8);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "&#" + std::to_string(c) + ";";
  }
  return out;
}

// The file's title is the document's own where its file gives one, else
// the name of the file it was read from, without folder and extension;
// a document that was never in a file has none. Both the information
// dictionary and the metadata carry it, in any script.
TEST(ExportScripts, TheTitleIsTheDocumentsOwnElseItsFileName) {
  ZQ_REQUIRE_TOOL("pdfinfo");
  struct TCase {
    const char* Info;      // the RTF information group
    const char16_t* File;  // where the document was read from
    const char* Title;     // what pdfinfo reports, UTF-8; "" for none
  } const cases[] = {
      {"{\\info{\\title The Title}}", u"/docs/letter.rtf", "The Title"},
      {"", u"/docs/letter.rtf", "letter"},
      {"", u"/docs/Quarterly report.final.docx", "Quarterly report.final"},
      {"{\\info{\\title   }}", u"/docs/notes.htm", "notes"},
      {"", u"/docs.d/README", "README"},
      {"", u"/docs/.plan", ".plan"},
      {"", u"/docs/\u041e\u0442\u0447\u0451\u0442 \u0437\u0430 \u043c\u0430\u0439.rtf",
       "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xD0\xB7\xD0\xB0 \xD0\xBC\xD0\xB0\xD0\xB9"},
      {"{\\info{\\title \\u26085?\\u26412?}}", u"/docs/x.rtf", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"", u"", ""},
  };
  const std::filesystem::path dir = pdf_document_support::TempDir("export_scripts");
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.File) + " " + c.Info);
    TEngineSource source;
    ASSERT_TRUE(source.Load(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}") +
                            c.Info + "\\pard\\f0 Text.\\par}"));
    source.GetRTData()->FLastFileName = c.File;
    const std::filesystem::path pdf = dir / ("title-" + std::to_string(++n) + ".pdf");
    TZqPDFExport exporter(nullptr);
    exporter.SetSource(&source);
    exporter.SetFilename(Utf8Decode(pdf.string()));
    exporter.Print();
    EXPECT_TRUE(exporter.Info().Title.empty());
    std::string report;
    EXPECT_EQ(InfoFields(pdf, report)["Title"], c.Title) << report;
    if (*c.Title == 0) continue;
    std::string meta;
    ASSERT_EQ(RunTool("pdfinfo -meta " + Quoted(pdf), &meta), 0) << meta;
    EXPECT_NE(meta.find("<rdf:li xml:lang=\"x-default\">" + XmlCharRefs(c.Title) + "</rdf:li>"),
              std::string::npos)
        << meta;
  }
}

// The rows of pdffonts' list, each split into its columns.
std::vector<std::vector<std::string>> FontRows(const std::filesystem::path& pdf, std::string& list) {
  std::vector<std::vector<std::string>> out;
  if (RunTool("pdffonts " + Quoted(pdf), &list) != 0) return out;
  std::istringstream rows(list);
  int row = 0;
  for (std::string line; std::getline(rows, line); ++row) {
    if (row < 2 || line.empty()) continue;
    std::istringstream cols(line);
    std::vector<std::string> c;
    for (std::string w; cols >> w;) c.push_back(w);
    out.push_back(c);
  }
  return out;
}

// Exports an RTF text and gives pdftotext's words of the file.
std::string ExportedText(const std::string& rtf, const std::filesystem::path& pdf) {
  TEngineSource source;
  if (!source.Load(rtf)) return "(not loaded)";
  TZqPDFExport exporter(nullptr);
  exporter.SetSource(&source);
  exporter.SetFilename(Utf8Decode(pdf.string()));
  exporter.Print();
  std::string text;
  if (RunTool("pdftotext -enc UTF-8 " + Quoted(pdf) + " -", &text) != 0) return "(no text)";
  return Normalised(text);
}

TEST(ExportScripts, FacesWithCffOutlinesAreEmbeddedAsOpenTypePrograms) {
  ZQ_REQUIRE_TOOL("pdffonts");
  ZQ_REQUIRE_TOOL("pdftotext");
  const std::filesystem::path pdf = pdf_document_support::TempDir("export_scripts") / "cff.pdf";
  const std::string text = "Nimbus text: fine 123 \u00E9t\u00E9";
  EXPECT_EQ(ExportedText("{\\rtf1\\ansi{\\fonttbl{\\f0 Nimbus Sans;}}\\pard\\f0 " +
                             RtfEscaped(u"Nimbus text: fine 123 \u00E9t\u00E9") + "\\par}",
                         pdf),
            text);
  std::string list;
  const auto rows = FontRows(pdf, list);
  ASSERT_EQ(rows.size(), 1u) << list;
  const std::vector<std::string>& c = rows[0];
  ASSERT_GE(c.size(), 8u) << list;
  EXPECT_NE(c[0].find("NimbusSans"), std::string::npos) << list;
  // Type, then encoding: "CID Type 0C (OT) Identity-H".
  EXPECT_EQ(c[1] + " " + c[2] + " " + c[3] + " " + c[4], "CID Type 0C (OT)") << list;
  const size_t n = c.size();
  EXPECT_EQ(c[n - 5], "yes") << "not embedded: " << list;
  EXPECT_EQ(c[n - 4], "yes") << "not a subset: " << list;
  EXPECT_EQ(c[n - 3], "yes") << "no map to the characters: " << list;
  // The face's file is 82 KB (55 KB of outlines); the subset of a line of
  // text is a fraction of it.
  EXPECT_LT(std::filesystem::file_size(pdf), 30000u);
}

TEST(ExportScripts, FacesWhoseLicenceForbidsEmbeddingBecomeOutlinesThatKeepTheirText) {
  ZQ_REQUIRE_TOOL("pdffonts");
  ZQ_REQUIRE_TOOL("pdftotext");
  // A copy of an installed face under a name of its own, with the licence
  // bits of a restricted face, in a font folder of the user's.
  const std::filesystem::path dir = pdf_document_support::TempDir("export_scripts");
  const std::filesystem::path fonts = dir / "home" / "fonts";
  std::filesystem::create_directories(fonts);
  std::string face = FileText("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
  ASSERT_GT(face.size(), 1000u);
  const auto replaceAll = [&](const std::string& from, const std::string& to) {
    for (size_t at = face.find(from); at != std::string::npos; at = face.find(from, at + to.size()))
      face.replace(at, from.size(), to);
  };
  replaceAll("Liberation Sans", "Restricted Sans");
  replaceAll(std::string("\0L\0i\0b\0e\0r\0a\0t\0i\0o\0n\0 \0S\0a\0n\0s", 30),
             std::string("\0R\0e\0s\0t\0r\0i\0c\0t\0e\0d\0 \0S\0a\0n\0s", 30));
  // The OS/2 table's licence field: restricted.
  const uint32_t tables = static_cast<uint8_t>(face[4]) << 8 | static_cast<uint8_t>(face[5]);
  bool patched = false;
  for (uint32_t i = 0; i < tables; ++i) {
    const size_t e = 12 + 16 * i;
    if (face.compare(e, 4, "OS/2") != 0) continue;
    const auto* p = reinterpret_cast<const uint8_t*>(face.data() + e + 8);
    const size_t at = (size_t{p[0]} << 24 | size_t{p[1]} << 16 | size_t{p[2]} << 8 | p[3]) + 8;
    face[at] = 0;
    face[at + 1] = 2;
    patched = true;
  }
  ASSERT_TRUE(patched);
  std::ofstream(fonts / "RestrictedSans.ttf", std::ios::binary) << face;
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old != nullptr ? old : "";
  setenv("XDG_DATA_HOME", (dir / "home").c_str(), 1);
  ReleaseFontMatching();
  struct TRestore {
    bool had;
    std::string value;
    ~TRestore() {
      if (had)
        setenv("XDG_DATA_HOME", value.c_str(), 1);
      else
        unsetenv("XDG_DATA_HOME");
      ReleaseFontMatching();
    }
  } restore{old != nullptr, saved};
  ASSERT_TRUE(FontFamilyInstalled(u"Restricted Sans"));

  const std::filesystem::path pdf = dir / "restricted.pdf";
  EXPECT_EQ(ExportedText("{\\rtf1\\ansi{\\fonttbl{\\f0 Restricted Sans;}{\\f1 Liberation Serif;}}"
                         "\\pard\\f0 Licensed words 42\\par\\pard\\f1 Free words\\par}",
                         pdf),
            "Licensed words 42 Free words");
  std::string list;
  ASSERT_EQ(RunTool("pdffonts " + Quoted(pdf), &list), 0) << list;
  int restricted = 0;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Restricted") == std::string::npos) continue;
    ++restricted;
    EXPECT_NE(line.find(" Type 3 "), std::string::npos) << list;
  }
  EXPECT_GE(restricted, 1) << list;
  // One font program in the file: the free face's.
  const std::string file = FileText(pdf);
  size_t programs = 0;
  for (size_t at = file.find("/FontFile"); at != std::string::npos; at = file.find("/FontFile", at + 1))
    ++programs;
  EXPECT_EQ(programs, 1u);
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
