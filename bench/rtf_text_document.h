// The text-heavy RTF document the reading benchmarks share: paragraphs of
// 300 to 700 characters with bold and italic runs, hex and Unicode
// escapes, as word processors write them, until the file reaches the
// given size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench_random.h"

// Appends the text of one paragraph: 300 to 700 characters with bold and
// italic runs, hex and Unicode escapes, a line break every 90 columns.
inline void AppendTextParagraphBody(std::string& rtf, TBenchRandom& random) {
  const size_t length = 300 + random.Next() % 400;
  size_t column = 0;
  while (column < length) {
    const uint32_t pick = random.Next() % 200;
    if (pick == 0) {
      rtf += "{\\b bold words}";
      column += 10;
    } else if (pick == 1) {
      rtf += "{\\i\\cf2 italic}";
      column += 6;
    } else if (pick == 2) {
      rtf += "\\'e9";
      ++column;
    } else if (pick == 3) {
      rtf += "\\u8364?";
      ++column;
    } else if (pick < 35) {
      rtf += ' ';
      ++column;
    } else {
      rtf += static_cast<char>('a' + pick % 26);
      ++column;
    }
    if (column % 90 == 0) rtf += "\r\n";
  }
}

inline std::string MakeTextRTF(size_t size) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New "
      "Roman;}{\\f1\\fswiss\\fcharset0 Arial;}}\n{\\colortbl;\\red0\\green0\\blue0;\\red255"
      "\\green0\\blue0;}\n\\paperw11906\\paperh16838\\margl1134\\margr1134\n";
  rtf.reserve(size + 4096);
  TBenchRandom random(7);
  while (rtf.size() < size) {
    rtf += "\\pard\\plain\\sa120\\sl276\\slmult1\\f0\\fs22 ";
    AppendTextParagraphBody(rtf, random);
    rtf += "\\par\r\n";
  }
  rtf += "}";
  return rtf;
}
