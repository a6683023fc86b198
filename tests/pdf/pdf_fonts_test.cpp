// Whole documents whose text goes through the font registry: the test asks
// for the fonts, reports the characters it shows and writes the text
// operators itself, in simple fonts and in each kind of CID font. The peer
// tools must find every font embedded as a subset with a ToUnicode map,
// give the text back, accept the file and render it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevFonts.h"
#include "pdf/ZqPDFDevTrueType.h"
#include "platform/rtl/codepages.h"
#include "tests/pdf/font_subset_support.h"
#include "tests/pdf/pdf_document_support.h"

using content_support::ReadPpm;
using content_support::RunTool;
using pdf_document_support::TDocDevice;

namespace pdf_fonts_test {

// One line of the test page. face and style go to the registry as they stand, text is what the
// page shows, and plain must turn up byte for byte in pdftotext's output.
struct TLine {
  std::u16string face;
  uint8_t style;
  std::u16string text;
  std::string plain;  // the text as pdftotext gives it back (UTF-8)
};

// The document writer and both tests walk this one list. Its five pairs of face and style all
// differ (Arial comes with style 0 and with style 3), which gives the five fonts and five font
// programs counted below; a new pair changes both counts. The last literal of the DejaVu line is
// split because the hex escape would otherwise take in the digit 5.
const std::vector<TLine>& Lines() {
  static const std::vector<TLine> lines = {
      {u"Arial", 0, u"Hello from Arial", "Hello from Arial"},
      {u"Times New Roman", 1, u"Bold Times line", "Bold Times line"},
      {u"Courier New", 2, u"Italic Courier", "Italic Courier"},
      {u"DejaVu Sans", 0, u"Caf\u00e9 na\u00efve \u20ac5", "Caf\xc3\xa9 na\xc3\xafve \xe2\x82\xac" "5"},
      {u"Arial", 3, u"Zebra quartz", "Zebra quartz"},
  };
  return lines;
}

// Takes four bits at a time from the highest digit down: Hex(0x20AC, 4) gives 20AC and Hex(9, 2)
// gives 09. The width must be fixed because a hex string in a PDF is cut into codes by length.
// Bits above the digits asked for are dropped.
std::string Hex(uint32_t v, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (int d = digits - 1; d >= 0; --d) s += kDigits[(v >> (4 * d)) & 0xF];
  return s;
}

// Writes the lines through the registry in one CID mode; the file.
std::string Document(TZqPDFCidFontMode Mode, bool Encrypted = false) {
  TDocDevice d;
  if (Encrypted) {
    d.FSecurity = zqp128bit;
    d.FPermission = (1U << zqEncryptFile) | (1U << zqEnablePrinting) | (1U << zqEnableCopying);
  }
  d.FFontMode = zqEmbedSubsetTrueType_UsedChar;
  d.SetCidFontMode(Mode);
  // Read, extended and set again, so the modes the device already has stay on.
  TZqDevModes modes = d.DeviceModes();
  modes.Include(zqWriteToUnicodeCMAP);
  d.SetDeviceModes(modes);
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  d.PSCheckOutput();
  std::string content = "BT ";
  int y = 740;
  for (const TLine& line : Lines()) {
    // Font numbers start at 1: number 1 is shown as /F1 and stands at index 0 of FFont.
    const int32_t nr = d.Resource->AddFontName(line.face, 0, 0, line.style);
    TZqPDFFont& f = *d.Resource->FFont.at(static_cast<size_t>(nr - 1));
    content += "/F" + std::to_string(nr) + " 16 Tf 1 0 0 1 60 " + std::to_string(y) + " Tm <";
    y -= 40;
    if (!f.IsCIDDescriptor()) {
      EXPECT_FALSE(d.Resource->FAddedUniFont);
      // A simple font shows one byte per character in its own code page. The bytes reported to
      // UsedChars and the bytes written must be the same, or a shown character could be left out
      // of the subset.
      const std::string bytes = UnicodeToCodePage(f.CodePage, line.text);
      f.UsedChars(bytes.data(), static_cast<int32_t>(bytes.size()), {});
      for (char c : bytes) content += Hex(static_cast<uint8_t>(c), 2);
    } else {
      EXPECT_TRUE(d.Resource->FAddedUniFont);
      TZQ_TTF_CMAP* ttf = f.ParsedFont();
      EXPECT_NE(ttf, nullptr);
      if (ttf == nullptr) continue;
      // Goes through single UTF-16 units, so a test line must not hold surrogate pairs. The glyph
      // index comes from the parsed font, and UsedCharGID takes the report and returns the CID.
      for (char16_t u : line.text) {
        int32_t w = 0;
        const int32_t cid = f.UsedCharGID(u, ttf->CharToIndex(u), w);
        // Unicode CID fonts show the codes, compressed ones the CIDs.
        content += Hex(f.FFontDescriptor->FIsCIDFont == 1 ? u : static_cast<uint32_t>(cid), 4);
      }
    }
    content += "> Tj\n";
  }
  content += "ET ";
  d.Buffer().Append(content);
  d.EndPage();
  d.EndDoc();
  EXPECT_TRUE(d.Errors.empty());
  return d.Bytes();
}

class PdfFontsDocument : public ::testing::TestWithParam<TZqPDFCidFontMode> {};

// Runs once for each CID mode, from the outside in: file structure, font table, text, rendering,
// font programs, and last a comparison with the page in simple fonts.
TEST_P(PdfFontsDocument, PeerToolsFindEmbeddedSubsetsAndTheText) {
  ZQ_NEED_PEER_TOOL("pdffonts");
  ZQ_NEED_PEER_TOOL("pdftotext");
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  ZQ_NEED_PEER_TOOL("mutool");
  const TZqPDFCidFontMode mode = GetParam();
  const std::string pdf = Document(mode);
  const auto dir = pdf_document_support::TempDir("fonts" + std::to_string(mode));
  const std::string file = (dir / "fonts.pdf").string();
  pdf_document_support::WriteFile(file, pdf);

  std::string out;
  ASSERT_EQ(RunTool("qpdf --check " + file, &out), 0) << out;

  ASSERT_EQ(RunTool("pdffonts " + file, &out), 0) << out;
  // Four faces in five styles; every one embedded, subset, with ToUnicode.
  int fonts = 0;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // The two heading lines of the pdffonts table hold neither the tag nor a yes or no. A font row
    // without the tag still gets past this filter, so it is counted and fails below instead of
    // being passed over.
    if (line.rfind("OSTREV+", 0) != 0 && line.find(" yes ") == std::string::npos &&
        line.find(" no ") == std::string::npos)
      continue;
    std::istringstream tokens(line);
    std::vector<std::string> t;
    for (std::string w; tokens >> w;) t.push_back(w);
    ASSERT_GE(t.size(), 6u) << line;
    ++fonts;
    EXPECT_EQ(t[0].rfind("OSTREV+", 0), 0u) << line;
    // Columns are counted from the end because the type can be two words, as in "CID TrueType".
    // The last five tokens are embedded, subset, ToUnicode, object number and generation; in a row
    // of nine tokens the three answers are t[4], t[5] and t[6].
    EXPECT_EQ(t[t.size() - 5], "yes") << "embedded: " << line;
    EXPECT_EQ(t[t.size() - 4], "yes") << "subset: " << line;
    EXPECT_EQ(t[t.size() - 3], "yes") << "ToUnicode: " << line;
    if (mode == zqCIDUnicode || mode == zqCIDCompressed) {
      EXPECT_NE(line.find("CID TrueType"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(fonts, 5) << out;

  ASSERT_EQ(RunTool("pdftotext -layout " + file + " " + (dir / "fonts.txt").string(), &out), 0)
      << out;
  std::ifstream txt(dir / "fonts.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(txt)), std::istreambuf_iterator<char>());
  for (const TLine& l : Lines()) EXPECT_NE(text.find(l.plain), std::string::npos) << l.plain << "\n" << text;

  // Both renderers draw the text without complaint; the glyphs are there.
  ASSERT_EQ(RunTool("pdftoppm -r 40 " + file + " " + (dir / "page").string() + " 2>&1", &out), 0)
      << out;
  // Without its first letter the word matches both "Error" and "error".
  EXPECT_EQ(out.find("rror"), std::string::npos) << out;
  const content_support::TImage img = ReadPpm((dir / "page-1.ppm").string());
  int dark = 0;
  for (size_t i = 0; i + 2 < img.Rgb.size(); i += 3) dark += img.Rgb[i] < 128;
  EXPECT_GT(dark, 200);
  ASSERT_EQ(RunTool("mutool draw -q -r 40 -o " + (dir / "mu.png").string() + " " + file + " 2>&1",
                    &out),
            0)
      << out;
  EXPECT_EQ(out.find("error"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(dir / "mu.png"));

  // Every program taken out of the file is a sound font file.
  ASSERT_EQ(RunTool("cd " + dir.string() + " && mutool extract fonts.pdf 2>&1", &out), 0) << out;
  int programs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".ttf") continue;
    ++programs;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(font_subset_support::FontFileProblem(reinterpret_cast<const uint8_t*>(font.data()),
                                                   font.size()),
              "")
        << entry.path();
  }
  EXPECT_EQ(programs, 5);

  // The glyphs drawn are the glyphs asked for: the page looks as the one
  // written with simple fonts, whose codes are the characters themselves.
  if (mode != zqCIDOff) {
    // Left out for zqCIDOff, which would only be compared with itself.
    pdf_document_support::WriteFile(dir / "simple.pdf", Document(zqCIDOff));
    ASSERT_EQ(RunTool("pdftoppm -r 40 " + (dir / "simple.pdf").string() + " " +
                      (dir / "simple").string()),
              0);
    const content_support::TImage ref = ReadPpm((dir / "simple-1.ppm").string());
    EXPECT_LT(peer_render_support::Mismatch(img, ref), 0.002);
    EXPECT_LT(peer_render_support::Mismatch(ref, img), 0.002);
  }
  // The variable keeps the files whatever its value, even an empty one. A failed ASSERT returns
  // before this line and so leaves them too.
  if (std::getenv("ZQ_KEEP_FONT_TEST_FILES") == nullptr) std::filesystem::remove_all(dir);
}

TEST(PdfFontsDocument, EncryptedFontObjectsStayReadable) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdftotext");
  const auto dir = pdf_document_support::TempDir("fontsenc");
  for (TZqPDFCidFontMode mode : {zqCIDOff, zqCIDUnicode, zqCIDCompressed}) {
    const std::string file = (dir / ("enc" + std::to_string(mode) + ".pdf")).string();
    pdf_document_support::WriteFile(file, Document(mode, true));
    std::string out;
    EXPECT_EQ(RunTool("qpdf --check " + file, &out), 0) << out;
    // qpdf prints the revision of the encryption, so this line also fails for a file that was not
    // encrypted at all.
    EXPECT_NE(out.find("R = 3"), std::string::npos) << out;
    ASSERT_EQ(RunTool("pdftotext " + file + " -", &out), 0) << out;
    for (const TLine& l : Lines()) EXPECT_NE(out.find(l.plain), std::string::npos) << l.plain;
  }
  std::filesystem::remove_all(dir);
}

// The mode is used as an index, so the names must stand in the order of the enumerators and a
// further mode needs a further name. GoogleTest wants the names unique and made of letters, digits
// or underscores.
std::string ModeName(const ::testing::TestParamInfo<TZqPDFCidFontMode>& info) {
  static const char* const kNames[] = {"Simple", "Unicode", "SymbolOnly", "Compressed"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(EachCidMode, PdfFontsDocument,
                         ::testing::Values(zqCIDOff, zqCIDUnicode, zqCIDSymbolOnly, zqCIDCompressed),
                         ModeName);

}  // namespace pdf_fonts_test
