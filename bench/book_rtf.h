// The book-length RTF of the shared fixtures (a styled survey log of about
// 177 pages), alone or with its body repeated, for the benchmarks that
// work on a real book. The program's target defines ZQ_BOOK_RTF, the
// book's path; the environment variable of that name overrides it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string BookPath() {
  const char* env = std::getenv("ZQ_BOOK_RTF");
  return env != nullptr && *env != 0 ? env : ZQ_BOOK_RTF;
}

// Where the body begins: the first paragraph at the document's own group
// level behind the section's settings (headers and footers are groups).
inline size_t BodyStart(const std::string& rtf) {
  size_t i = rtf.find("\\sectd");
  if (i == std::string::npos) return i;
  int depth = 0;
  for (size_t k = 0; k < i; ++k) {
    if (rtf[k] == '\\') ++k;
    else if (rtf[k] == '{') ++depth;
    else if (rtf[k] == '}') --depth;
  }
  for (; i < rtf.size(); ++i) {
    if (rtf[i] == '{') ++depth;
    else if (rtf[i] == '}') --depth;
    else if (rtf[i] == '\\') {
      if (depth == 1 && rtf.compare(i, 5, "\\pard") == 0) return i;
      ++i;
    }
  }
  return std::string::npos;
}

// The book with its body (from its first paragraph to the document's
// closing brace) repeated `copies` times.
inline std::string BookRtf(int copies) {
  std::ifstream file(BookPath(), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const std::string rtf = bytes.str();
  const size_t start = BodyStart(rtf);
  const size_t end = rtf.find_last_of('}');
  if (rtf.empty() || start == std::string::npos || end == std::string::npos || end < start)
    return {};
  std::string out = rtf.substr(0, start);
  for (int c = 0; c < copies; ++c) out.append(rtf, start, end - start);
  return out + "}";
}

