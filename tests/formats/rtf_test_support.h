// Loading RTF through the document and reading back what a character or
// paragraph carries.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/rtl/strutils.h"
#include "source/formats/rtf/ZqRTFReader.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"
#include "tests/formats/formats_test_support.h"

namespace rtf_test {

// The fixture folder of the RTF tests.
inline std::string DataPath(const std::string& name) {
  return std::string(ZQ_TEST_DATA_DIR) + "/rtf/" + name;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class RTFDocument : public formats_test::FormatDocument {
protected:
  // RTF goes through the plain RTF reader: the extended reader registered
  // in its place reads footnotes and text boxes into blocks of their own
  // and has tests of its own (rtf_ex_*_test.cpp).
  bool LoadRTF(const std::string& bytes, const UnicodeString& format = u"RTF") {
    if (bytes.rfind("{\\rtf", 0) != 0 && WideUpperCase(format).rfind(u"RTF", 0) != 0) {
      return Load(bytes, format);
    }
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    TZqRTFReader reader(&doc);
    reader.SetOptions(format);
    reader.ReadBufferStart = stream.Position();
    return doc.LoadFromStream(stream, false, format, false, &reader, u"", u"", u"AUTO", 0, 0, 0,
                              nullptr, {}, nullptr);
  }
  // The n-th top-level paragraph of the body (nil past the end).
  TParagraph* Par(int32_t n) {
    TParagraph* p = Body()->_FFirstPar();
    while (p != nullptr && n-- > 0) p = p->NextPar();
    return p;
  }
  // Every paragraph's text in tree order, joined by "|".
  std::string Joined() {
    std::string out;
    for (const UnicodeString& line : Lines()) {
      if (!out.empty()) out += "|";
      out += Utf8Encode(line);
    }
    return out;
  }
};

}  // namespace rtf_test
