// Helpers of the CSS and HTML tests: parsing with the attribute rule
// class, and the check of written style sheets by an independent parser.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/formats/css/ZqIOCSS.h"

namespace css_test {

inline TZqCSSParser MakeParser() {
  return TZqCSSParser(ZqCSSStyleClassOf<TZqCSSParserStyleZq>(), nullptr);
}

// The first element of a rule made from declarations.
struct OneRule {
  explicit OneRule(const std::string& declarations) : parser(MakeParser()) {
    parser.SetAsString(Utf8Decode("n{" + declarations + "}"));
  }
  TZqCSSParserStyleZq& Rule() {
    EXPECT_EQ(parser.StyleCount(), 1);
    return static_cast<TZqCSSParserStyleZq&>(*parser.GetAStyle(0));
  }
  TZqCSSParserStyleElement& Element(int i = 0) { return *Rule().GetElements(i); }
  TZqCSSParser parser;
};

// Every style sheet must parse in tinycss2 without an error: each is
// written to a file of its own and the checker reads them all at once.
// Answers the checker's report (empty when all passed).
inline std::string CheckWithTinycss2(const std::vector<std::string>& sheets,
                                     const std::string& tag) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("tinycss2_" + tag);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (size_t i = 0; i < sheets.size(); ++i) {
    std::ofstream(dir / (std::to_string(i) + ".css"), std::ios::binary) << sheets[i];
  }
  const std::filesystem::path script = dir / "check.py";
  std::ofstream(script) << R"(import sys, glob, tinycss2
bad = []
for name in sorted(glob.glob(sys.argv[1] + '/*.css')):
    text = open(name, encoding='utf-8').read()
    rules = tinycss2.parse_stylesheet(text, skip_comments=True, skip_whitespace=True)
    errors = [r for r in rules if r.type == 'error']
    for r in rules:
        if r.type == 'qualified-rule':
            decls = tinycss2.parse_declaration_list(r.content, skip_comments=True,
                                                    skip_whitespace=True)
            errors += [d for d in decls if d.type == 'error']
    if errors:
        bad.append(name + ': ' + '; '.join(e.message for e in errors) + '\n' + text)
open(sys.argv[1] + '/report.txt', 'w').write('\n'.join(bad))
sys.exit(1 if bad else 0)
)";
  const std::string command =
      "/usr/bin/python3 " + script.string() + " " + dir.string() + " 2>" + (dir / "err.txt").string();
  const int rc = std::system(command.c_str());
  std::ifstream report(dir / "report.txt");
  std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
  if (rc != 0 && text.empty()) {
    std::ifstream err(dir / "err.txt");
    text = "checker failed: " +
           std::string((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  }
  return text;
}

}  // namespace css_test
