// The fonts of exported documents: every font the file lists is one that
// its text selects, and every one carries its program. Each document of
// the test data (RTF, DOCX, HTML) goes through the editor-bound export and
// a checker of another make (pypdf) reads the result; so do two small
// documents of the cases that once listed an unused, unembedded font: text
// measured in a face it is never shown in, and a face that shows only
// blanks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/ZQPDFZQ.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "tests/pdf/content_support.h"
#include "tests/pdf/pdf_editor_export_support.h"
#include "tests/pdf/peer_render_support.h"
#include "tests/tools/tool_format.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Reads the bytes in the format, lays them out and exports them; false
// when the reader refused them.
bool ExportDocument(const std::string& bytes, const UnicodeString& format, const fs::path& pdf) {
  pdf_editor_export_support::TEngineSource source;
  TZqRTFDataCollectionBase* doc = source.engine.RTFData();
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  if (!doc->LoadFromStream(stream, format, false)) return false;
  doc->UpdateReformatMode(true, true);
  source.LayOut();
  TZqPDFExport exporter(nullptr);
  exporter.SetSource(&source);
  exporter.SetFontMode(zqEmbedSubsetTrueType_UsedChar);
  exporter.SetCompressStreamMethod(zqCompressFlate);
  exporter.SetFilename(Utf8Decode(pdf.string()));
  exporter.Print();
  return fs::exists(pdf);
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The checker's complaints about the files; empty when there are none.
std::string FontProblems(const std::vector<fs::path>& pdfs) {
  std::string command = std::string("/usr/bin/python3 ") +
                        Quoted(fs::path(ZQ_TEST_DATA_DIR).parent_path() / "pdf" /
                               "pdf_font_check.py");
  for (const fs::path& pdf : pdfs) command += " " + Quoted(pdf);
  std::string out;
  const int rc = content_support::RunTool(command, &out);
  return rc == 0 ? std::string() : "exit " + std::to_string(rc) + ":\n" + out;
}

fs::path ScratchDir(const char* name) {
  const fs::path dir = fs::path(::testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(PdfFontResources, EveryListedFontIsShownAndEmbedded) {
  ZQ_NEED_PEER_TOOL("/usr/bin/python3");
  const fs::path dir = ScratchDir("pdf_font_resources");
  // A face that shows only blanks between text in another, and a table of
  // cells in three faces, one of them empty.
  const std::string cases[] = {
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 Courier New;}}"
      "\\f0 Left{\\f1    }right\\tab{\\f2 \\tab }end\\par{\\f2 }\\par\\f1\\par}",
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 Courier New;}}"
      "\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl\\f0 a\\cell\\pard\\intbl\\f1\\cell"
      "\\pard\\intbl\\f2 c\\cell\\row\\pard\\f1\\par}"};
  std::vector<fs::path> pdfs;
  int n = 0;
  for (const std::string& rtf : cases) {
    const fs::path pdf = dir / ("case" + std::to_string(++n) + ".pdf");
    ASSERT_TRUE(ExportDocument(rtf, u"RTF", pdf)) << rtf;
    pdfs.push_back(pdf);
  }
  // The documents of the test data, each in the format its name gives.
  const fs::path data(ZQ_TEST_DATA_DIR);
  for (const char* folder : {"rtf", "docx/peers", "docx/real", "html/peers", "html/real"}) {
    for (const fs::directory_entry& e : fs::directory_iterator(data / folder)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".rtf" && ext != ".docx" && ext != ".html" && ext != ".htm"))
        continue;
      const fs::path pdf = dir / (e.path().stem().string() + ext.substr(1) + ".pdf");
      if (ExportDocument(ReadBytes(e.path()), FormatOfPath(e.path().c_str()), pdf))
        pdfs.push_back(pdf);
    }
  }
  EXPECT_GT(pdfs.size(), 40u);
  EXPECT_EQ(FontProblems(pdfs), "");
}

}  // namespace
