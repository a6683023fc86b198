// Start-up values of the PDF units: the code pages of character sets, the
// number format under a locale that writes "," for decimals, the absent
// font-embedding library, and start-ups that run once.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

#include "pdf/ZqGenDC.h"
#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPdfDC.h"
#include "platform/rtl/codepages.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

using pdf_document_support::TDocDevice;

namespace pdf_startup_test {

TEST(PdfStartup, CodePagesOfCharacterSets) {
  const std::pair<int32_t, uint32_t> cases[] = {
      {0, 1252},   {1, 1252},   {2, 1252},   {77, 1252},  {128, 932},  {129, 949},
      {130, 1252}, {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258},
      {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
      {255, 1252}, {256, 1252}, {257, 1252}, {-1, 1252},  {100000, 1252}};
  for (const auto& [charset, page] : cases) EXPECT_EQ(PDFCharsetToCodePage(charset), page) << charset;
  EXPECT_EQ(ZqPDFDevACP, GetACP());
}

std::vector<std::string> Numbers() {
  std::vector<std::string> v;
  char buf[64];
  for (const double x : {1.5, -0.25, 1234567.5, 0.001}) {
    ZqFormatPDFNumber(x, 5, buf);
    v.push_back(buf);
  }
  v.push_back(ZqFormatFixed3(2.5L));
  v.push_back(FloatToPDFStr(0.125L));
  v.push_back(ColorToPDFRGB(0x80FF40));
  return v;
}

// A page with a rectangle at fractional positions, then the file's
// text without the binary stream data.
std::string Document() {
  TDocDevice d;
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(6125, 7925, 720, 720, 0);
  d.FillRect(15, 15, 105, 55, 0x336699);
  d.EndPage();
  d.EndDoc();
  return d.Bytes();
}

TEST(PdfStartup, NumbersIgnoreTheLocale) {
  const std::vector<std::string> plain = Numbers();
  EXPECT_EQ(plain, (std::vector<std::string>{"1.5", "-0.25", "1234568", "0.001", "2.500", "0.125",
                                             "0.25 1.00 0.50"}));
  const std::string plainDoc = Document();
  const std::string savedC = std::setlocale(LC_ALL, nullptr);
  const std::locale savedCpp;
  // The locale is made by scripts/install-deps.sh.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    FAIL() << "the locale de_DE.UTF-8 is not installed (scripts/install-deps.sh makes it)";
  }
  std::locale::global(std::locale("de_DE.UTF-8"));
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  // The unit starts again under this locale.
  ZqPDFDevShutdown();
  ZqPdfDCShutdown();
  ZqPdfDCStartup();
  ZqPDFDevStartup();
  EXPECT_EQ(ZqPDFNumberFormat.SystemDecimalSeparator, ',');
  EXPECT_EQ(ZqPDFNumberFormat.DecimalSeparator, '.');
  EXPECT_EQ(ZqPDFNumberFormat.ThousandSeparator, 0);
  const std::vector<std::string> local = Numbers();
  const std::string localDoc = Document();
  std::setlocale(LC_ALL, savedC.c_str());
  std::locale::global(savedCpp);
  EXPECT_EQ(local, plain);
  // Dates and identifiers differ between the two files; the page and its
  // content do not.
  const auto page = [](const std::string& pdf) {
    const size_t a = pdf.find("/MediaBox");
    return a == std::string::npos ? std::string() : pdf.substr(a, 40);
  };
  EXPECT_EQ(page(localDoc), page(plainDoc));
  EXPECT_NE(page(plainDoc).find("612.5"), std::string::npos) << page(plainDoc);
  // The file made under the locale is sound.
  ZQ_NEED_PEER_TOOL("qpdf");
  const auto dir = pdf_document_support::TempDir("startup");
  const std::string file = (dir / "locale.pdf").string();
  pdf_document_support::WriteFile(file, localDoc);
  std::string out;
  EXPECT_EQ(content_support::RunTool("qpdf --check '" + file + "'", &out), 0) << out;
}

struct TLoaderLog {
  static inline int Calls = 0;
  static inline std::vector<std::string> Messages;
  static TZqFontEmbedding Missing() {
    ++Calls;
    return {};
  }
  static TZqFontEmbedding WithoutEmbed() {
    ++Calls;
    TZqFontEmbedding f;
    f.Loaded = true;
    return f;
  }
  static void Sink(const std::string& text) { Messages.push_back(text); }
};

TEST(PdfStartup, FontEmbeddingAndStartingOnce) {
  const auto savedLoader = ZqFontEmbeddingLoader;
  const auto savedSink = ZqPDFDevDebugOutput;
  ZqPDFDevDebugOutput = TLoaderLog::Sink;
  TLoaderLog::Calls = 0;
  TLoaderLog::Messages.clear();
  // The units started with the test program: another start-up does
  // nothing, and neither does the shut-down that matches it.
  ZqFontEmbeddingLoader = TLoaderLog::Missing;
  ZqPDFDevStartup();
  ZqPDFDevShutdown();
  EXPECT_EQ(TLoaderLog::Calls, 0);
  ZqGenDCStartup();
  ZqGenDCShutdown();
  EXPECT_TRUE(ZqGradientFillAvailable);
  ZqPdfDCStartup();
  ZqPdfDCShutdown();
  EXPECT_TRUE(ZqGetGlyphIndicesAvailable);

  // Without the library: empty functions and no message.
  ZqPDFDevShutdown();
  ZqPDFDevStartup();
  EXPECT_EQ(TLoaderLog::Calls, 1);
  EXPECT_TRUE(TLoaderLog::Messages.empty());
  EXPECT_EQ(ZqFontEmbedding.TTEmbedFont, nullptr);
  EXPECT_EQ(ZqFontEmbedding.TTLoadEmbeddedFont, nullptr);
  EXPECT_EQ(ZqFontEmbedding.TTDeleteEmbeddedFont, nullptr);
  // A library without its embedding function is reported, once.
  ZqPDFDevShutdown();
  ZqFontEmbeddingLoader = TLoaderLog::WithoutEmbed;
  ZqPDFDevStartup();
  ZqPDFDevStartup();
  EXPECT_EQ(TLoaderLog::Calls, 2);
  EXPECT_EQ(TLoaderLog::Messages, std::vector<std::string>{"Cannot load TTEmbedFont from T2Embed"});
  ZqPDFDevShutdown();
  ZqPDFDevShutdown();
  EXPECT_FALSE(ZqFontEmbedding.Loaded);
  ZqFontEmbeddingLoader = savedLoader;
  ZqPDFDevStartup();
  ZqPDFDevDebugOutput = savedSink;
  // A document still writes.
  EXPECT_EQ(Document().substr(0, 8), "%PDF-1.2");
}

}  // namespace pdf_startup_test
