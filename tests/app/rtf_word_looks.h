// How a word is written in RTF text: bold or not and its size in half
// points, at each place it stands. A small scanner of groups, \plain, \b
// and \fs, independent of the program's reader, so that a test sees what
// another reader of the file sees.
#pragma once

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace rtf_word_looks {

struct TLooks {
  bool Bold = false;
  int Size = 24;
  bool operator==(const TLooks&) const = default;
};

inline void PrintTo(const TLooks& looks, std::ostream* os) {
  *os << (looks.Bold ? "bold " : "plain ") << looks.Size;
}

inline std::vector<TLooks> LooksOfWord(const std::string& rtf, const std::string& word) {
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::vector<TLooks> stack{TLooks{}};
  std::string text;
  std::vector<TLooks> looks;  // of each character of text
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      stack.push_back(stack.back());
    } else if (c == '}') {
      if (stack.size() > 1) stack.pop_back();
    } else if (c == '\\' && i + 1 < rtf.size() && letter(rtf[i + 1])) {
      size_t j = i + 1;
      while (j < rtf.size() && letter(rtf[j])) ++j;
      const std::string name = rtf.substr(i + 1, j - i - 1);
      size_t k = j;
      if (k < rtf.size() && rtf[k] == '-') ++k;
      while (k < rtf.size() && digit(rtf[k])) ++k;
      const bool hasValue = k > j;
      const int value = hasValue ? std::atoi(rtf.c_str() + j) : 0;
      if (name == "plain") stack.back() = TLooks{};
      if (name == "b") stack.back().Bold = !hasValue || value != 0;
      if (name == "fs" && hasValue) stack.back().Size = value;
      if (name == "par") {
        text += '\n';
        looks.push_back(stack.back());
      }
      // A space ends the control word and belongs to it.
      i = k < rtf.size() && rtf[k] == ' ' ? k : k - 1;
    } else if (c == '\\' && i + 1 < rtf.size()) {
      i += rtf[i + 1] == '\'' ? 3 : 1;
    } else if (c != '\r' && c != '\n') {
      text += c;
      looks.push_back(stack.back());
    }
  }
  std::vector<TLooks> found;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    found.push_back(looks[at]);
  }
  return found;
}

}  // namespace rtf_word_looks
