// Generated documents written as HTML and XHTML: our reader reads them
// back with their texts, paragraph styles, lists and table shapes; every
// XHTML file is well-formed XML; pandoc finds the document's words in
// their order. A few files stay for checks by hand where ZQ_TEST_KEEP_DIR
// points (scripts/peer-check.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/formats/document_generator.h"
#include "tests/formats/formats_test_support.h"
#include "tests/formats/html_writer_support.h"

namespace {

using html_writer_test::PlainText;
using html_writer_test::TableShape;
using html_writer_test::TextParagraphs;

class Generated : public html_writer_test::HtmlDocument {
public:
  explicit Generated(uint32_t seed) {
    formats_test::GeneratorFeatures features;
    features.headersAndFooters = false;
    features.markupText = true;
    features.images = true;
    features.emptyMergedCells = true;
    formats_test::DocumentGenerator(doc, props, seed, features).Build();
  }
  void TestBody() override {}
  using HtmlDocument::back;
  using HtmlDocument::Body;
  using HtmlDocument::ReadBack;
  using HtmlDocument::SaveHtml;
};

// The name of a paragraph's style as a class, "" without one.
std::string StyleOf(const TParagraph* p) {
  TParagraph* par = const_cast<TParagraph*>(p);
  if (par->BaseStyleNr() == 0 || par->RTFProps() == nullptr) return "";
  TZqRTFStyleElement* style = par->RTFProps()->ParStyles()->GetStyle(par->BaseStyleNr());
  if (style == nullptr) return "";
  std::string name = Utf8Encode(ZqHTMLClassText(style->Name()));
  while (!name.empty() && name[0] == '.') name.erase(0, 1);
  return name;
}

bool Numbered(const TParagraph* p) {
  TParagraph* par = const_cast<TParagraph*>(p);
  int32_t level = 0;
  bool skip = false;
  TZqRTFNumberStyleCollection* numbers = par->RTFProps()->NumberStyles();
  return numbers != nullptr && numbers->FindParNumberStyle(par, level, skip) != nullptr && !skip;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = formats_test::ScratchFolder("html_writer_out") + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

constexpr uint32_t kSeeds = 16;

TEST(HtmlWriterRoundTrip, GeneratedDocumentsReadBack) {
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    for (const std::u16string format : {u"HTML", u"XHTML"}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " " + Utf8Encode(format));
      Generated t(seed);
      const std::string html = t.SaveHtml(format);
      TZqRTFDataBlock* read = t.ReadBack(html);
      const auto before = TextParagraphs(t.Body());
      const auto after = TextParagraphs(read);
      std::string textBefore, textAfter, stylesBefore, stylesAfter, listsBefore, listsAfter;
      for (const TParagraph* p : before) {
        textBefore += PlainText(p) + "\n";
        stylesBefore += StyleOf(p) + "\n";
        listsBefore += Numbered(p) ? "n" : "-";
      }
      for (const TParagraph* p : after) {
        textAfter += PlainText(p) + "\n";
        // The reader gives unstyled paragraphs the rule of their element.
        const std::string style = StyleOf(p);
        stylesAfter += (style == "div" ? "" : style) + "\n";
        listsAfter += Numbered(p) ? "n" : "-";
      }
      EXPECT_EQ(textAfter, textBefore) << html;
      EXPECT_EQ(stylesAfter, stylesBefore);
      EXPECT_EQ(listsAfter, listsBefore);
      EXPECT_EQ(TableShape(read), TableShape(t.Body()));
    }
  }
}

TEST(HtmlWriterRoundTrip, XhtmlIsWellFormed) {
  ASSERT_TRUE(formats_test::RunShell("command -v xmllint >/dev/null 2>&1").second)
      << "xmllint comes with scripts/install-deps.sh";
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    for (const std::u16string format : {u"XHTML", u"XHTML-onlybody,-dontwritestyleparam,",
                                        u"XHTML-writenumbers,-usedefaultfont,-writebasefont,"}) {
      Generated t(seed);
      const std::string xhtml = t.SaveHtml(format);
      std::string bytes = xhtml;
      // A body alone has many roots: one element around it.
      if (format.find(u"onlybody") != std::u16string::npos) bytes = "<x>" + xhtml + "</x>";
      const std::string path = WriteFile("seed" + std::to_string(seed) + "_check.xhtml", bytes);
      const auto [out, ok] = formats_test::RunShell("xmllint --noout " + path + " 2>&1");
      EXPECT_TRUE(ok) << "seed " << seed << " " << Utf8Encode(format) << "\n" << out << xhtml;
      std::remove(path.c_str());
    }
  }
}

// A document of its own for a page read from the test data.
struct PageDocument {
  PageDocument() { doc.SetRTFEngine(&engine, true); }
  ~PageDocument() { doc.SetRTFEngine(&engine, false); }
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  container_test::RecordingEngine engine;
};

// What xmllint's HTML parser reports of a file: nothing when it is well
// nested. The elements our reader keeps objects in (merge fields, footnotes,
// text objects and text boxes) are no HTML elements; xmllint names them
// and they are left out of the report, all else counts.
std::string HtmlLintReport(const std::string& name, const std::string& html) {
  const std::string path = WriteFile(name, html);
  const auto [out, ok] = formats_test::RunShell("xmllint --html --noout " + path + " 2>&1");
  std::remove(path.c_str());
  if (!ok) return "xmllint failed: " + out;
  // Each message is three lines: the message, the line it is about and a
  // caret under the place.
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string report;
  for (size_t i = 0; i < lines.size(); i += 3) {
    bool own = false;
    for (const char* tag : {"mergefield", "footnote", "textobj", "textbox", "textcode"}) {
      own = own || lines[i].find(std::string("Tag ") + tag + " invalid") != std::string::npos;
    }
    if (own) continue;
    for (size_t k = i; k < std::min(i + 3, lines.size()); ++k) report += lines[k] + "\n";
  }
  return report;
}

// Every HTML file written here, of generated documents with several option
// sets and of the real pages of the test data read and written again,
// passes xmllint's HTML parser without a message.
TEST(HtmlWriterRoundTrip, WrittenHtmlPassesXmllint) {
  ASSERT_TRUE(formats_test::RunShell("command -v xmllint >/dev/null 2>&1").second)
      << "xmllint comes with scripts/install-deps.sh";
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    for (const std::u16string format :
         {u"HTML", u"XHTML", u"HTML-dontwritestyleparam,", u"HTML-writefont,-writenumbers,",
          u"HTML-usedefaultfont,-writebasefont,-writeallfontnames,"}) {
      Generated t(seed);
      const std::string html = t.SaveHtml(format);
      EXPECT_EQ(HtmlLintReport("lint_seed" + std::to_string(seed) + ".html", html), "")
          << "seed " << seed << " " << Utf8Encode(format) << "\n" << html;
    }
  }
  for (const char* folder : {"real", "resave", "peers"}) {
    const std::string dir = std::string(ZQ_TEST_DATA_DIR) + "/html/" + folder;
    const auto [list, ok] = formats_test::RunShell("ls " + dir + " | grep -i '\\.x\\?html\\?$'");
    ASSERT_TRUE(ok) << list;
    for (const std::string& name : Words(list)) {
      std::ifstream in(dir + "/" + name, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      PageDocument page;
      TMemoryStream stream;
      const std::string text = bytes.str();
      stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
      stream.SetPosition(0);
      ASSERT_TRUE(page.doc.LoadFromStream(stream, u"HTML", false)) << name;
      for (const std::u16string format : {u"HTML", u"XHTML"}) {
        TMemoryStream out;
        ASSERT_TRUE(page.doc.SaveToStream(out, format)) << name;
        const std::string html = formats_test::StreamBytes(out);
        EXPECT_EQ(HtmlLintReport("lint_" + name, html), "")
            << folder << "/" << name << " " << Utf8Encode(format) << "\n" << html;
      }
    }
  }
}

TEST(HtmlWriterRoundTrip, PandocReadsTheWordsInOrder) {
  ASSERT_TRUE(formats_test::RunShell("command -v pandoc >/dev/null 2>&1").second)
      << "pandoc comes with scripts/install-deps.sh";
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    for (const std::u16string format : {u"HTML", u"XHTML"}) {
      Generated t(seed);
      const std::string html = t.SaveHtml(format);
      const std::string ext = format == u"HTML" ? ".html" : ".xhtml";
      // The first seeds stay for the checks by hand.
      const std::string name = "seed" + std::to_string(seed) + ext;
      const std::string path = WriteFile(name, html);
      const auto [plain, ok] = formats_test::RunShell(
          "pandoc -f html -t plain --wrap=none --columns=100000 " + path);
      ASSERT_TRUE(ok) << plain;
      std::string expected;
      for (const TParagraph* p : TextParagraphs(t.Body())) expected += PlainText(p) + " ";
      std::ofstream(path + ".txt", std::ios::binary) << expected;
      if (seed > 3) {
        std::remove(path.c_str());
        std::remove((path + ".txt").c_str());
      }
      // Every word of the document, in order, within pandoc's words.
      const std::vector<std::string> words = Words(expected);
      // Without the marks pandoc gives struck, raised and lowered text and
      // images (no generated text holds them).
      std::string bare;
      for (const char c : plain) {
        if (std::string("~^()[]").find(c) == std::string::npos) bare.push_back(c);
      }
      const std::vector<std::string> found = Words(bare);
      size_t at = 0;
      for (const std::string& w : words) {
        while (at < found.size() && found[at].find(w) == std::string::npos) ++at;
        ASSERT_LT(at, found.size()) << "seed " << seed << " " << Utf8Encode(format)
                                    << ": word \"" << w << "\" missing or out of order\n"
                                    << plain;
        ++at;
      }
    }
  }
}

}  // namespace
