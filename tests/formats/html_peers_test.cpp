// HTML written by other programs: read to the end with all its words, tags
// nesting as the reader's rules say, style sheets one rule per selector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/formats/css/ZqIOCSS.h"
#include "tests/formats/css_support.h"
#include "tests/formats/html_support.h"

namespace {

using html_test::HTMLDocument;

std::string Fixture(const std::string& name) {
  const std::string path = std::string(ZQ_TEST_DATA_DIR) + "/html/peers/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The words of a page as another program reads them: pandoc's plain text,
// letters only.
std::vector<std::string> ReferenceWords(const std::string& file) {
  const std::string path = std::string(ZQ_TEST_DATA_DIR) + "/html/peers/" + file;
  const std::string command = "pandoc -f html -t plain --wrap=none '" + path + "'";
  std::vector<std::string> words;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return words;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << "pandoc is needed (scripts/install-deps.sh)";
  std::string word;
  auto flush = [&] {
    if (word.size() >= 3) words.push_back(word);
    word.clear();
  };
  for (unsigned char ch : text) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
      word += static_cast<char>(ch);
    } else {
      flush();
    }
  }
  flush();
  return words;
}

// The selectors of a style sheet: rules at the top and inside @media, each
// selector of a list once; other at-rules by their name.
void CollectSelectors(const std::string& css, std::vector<std::string>& out) {
  std::string text;
  for (size_t i = 0; i < css.size(); ++i) {
    if (css.compare(i, 2, "/*") == 0) {
      const size_t close = css.find("*/", i + 2);
      i = close == std::string::npos ? css.size() : close + 1;
      continue;
    }
    text += css[i];
  }
  auto trim = [](std::string s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    const size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('{', pos);
    if (open == std::string::npos) break;
    const std::string prelude = trim(text.substr(pos, open - pos));
    int depth = 1;
    size_t close = open + 1;
    while (close < text.size() && depth > 0) {
      if (text[close] == '{') ++depth;
      if (text[close] == '}') --depth;
      ++close;
    }
    if (prelude.compare(0, 6, "@media") == 0) {
      CollectSelectors(text.substr(open + 1, close - open - 2), out);
    } else if (!prelude.empty() && prelude[0] == '@') {
      out.push_back(prelude);
    } else {
      size_t from = 0;
      for (size_t comma; (comma = prelude.find(',', from)) != std::string::npos; from = comma + 1) {
        out.push_back(trim(prelude.substr(from, comma - from)));
      }
      out.push_back(trim(prelude.substr(from)));
    }
    pos = close;
  }
}

class HTMLPeers : public HTMLDocument, public ::testing::WithParamInterface<const char*> {};

TEST_P(HTMLPeers, ReadToTheEndWithTheirWords) {
  const std::string bytes = Fixture(GetParam());
  ASSERT_FALSE(bytes.empty());
  const bool utf8 = bytes.find("charset=utf-8") != std::string::npos ||
                    bytes.find("charset=\"utf-8\"") != std::string::npos ||
                    bytes.find("charset=UTF-8") != std::string::npos;
  ASSERT_NE(Read(bytes, utf8 ? u"HTML-utf8" : u"HTML"), nullptr);
  const std::string text = Text();
  // Every word, in order (head texts may stand between them).
  size_t at = 0;
  for (const std::string& word : ReferenceWords(GetParam())) {
    const size_t found = text.find(word, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << word << "\n" << text;
    at = found + word.size();
  }
  // End tags come as the nesting rules say: whatever is closed is the
  // innermost tag still open.
  std::vector<std::string> open;
  for (const std::string& tag : reader->tags) {
    if (tag.size() > 2 && tag[0] == '<' && tag[1] == '/') {
      const std::string name = tag.substr(2);
      // font and span end tags come once directly and once more when an
      // element around them closes them off the stack.
      if ((name == "font" || name == "span") && (open.empty() || open.back() != name)) continue;
      ASSERT_FALSE(open.empty()) << tag;
      EXPECT_EQ(open.back(), name);
      open.pop_back();
    } else if (tag[0] == '<' && tag.back() != '/') {
      open.push_back(tag.substr(1));
    }
  }
  EXPECT_LE(open.size(), 2u) << html_test::Join(open);
  // Embedded style sheets: one rule per selector.
  std::vector<std::string> written;
  for (const std::string& sheet : reader->collected) {
    if (sheet.find('{') == std::string::npos) continue;
    std::vector<std::string> selectors;
    CollectSelectors(sheet, selectors);
    TZqCSSParser parser = css_test::MakeParser();
    parser.SetAsString(Utf8Decode(sheet));
    int32_t rules = 0;
    std::vector<std::string> names;
    for (int32_t i = 0; i < parser.StyleCount(); ++i) {
      if (parser.GetAStyle(i)->IsComment) continue;
      ++rules;
      names.push_back(Utf8Encode(parser.GetAStyle(i)->Name()));
    }
    EXPECT_EQ(rules, static_cast<int32_t>(selectors.size()))
        << html_test::Join(names, "|") << "\n" << html_test::Join(selectors, "|");
    for (const std::string& selector : selectors) {
      EXPECT_TRUE(std::find(names.begin(), names.end(), selector) != names.end())
          << selector << " among " << html_test::Join(names, "|");
    }
    written.push_back(Utf8Encode(parser.AsString()));
  }
  EXPECT_EQ(css_test::CheckWithTinycss2(written, std::string("peers_") + GetParam()), "");
}

// Every truncation of the files reads without a fault and keeps the text
// before the cut.
TEST_P(HTMLPeers, EveryTruncationReads) {
  const std::string bytes = Fixture(GetParam());
  Read(bytes);
  const std::string whole = Text();
  const size_t step = std::max<size_t>(1, bytes.size() / 400);
  for (size_t n = 0; n < bytes.size(); n += step) {
    SCOPED_TRACE(n);
    ASSERT_NE(Read(bytes.substr(0, n)), nullptr);
    const std::string part = Text();
    // What was read of a prefix is where the whole has it, up to the last
    // few characters the cut may change.
    const size_t keep = part.size() > 8 ? part.size() - 8 : 0;
    EXPECT_EQ(whole.compare(0, keep, part, 0, keep), 0) << part;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HTMLPeers,
                         ::testing::Values("tables.html", "sample.pandoc.html", "sample.lo.html"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& ch : name) {
                             if (ch == '.') ch = '_';
                           }
                           return name;
                         });

}  // namespace
