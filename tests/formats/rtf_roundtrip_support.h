// Documents for the RTF tests: a fixture that saves as RTF with options and
// store options, helpers that build styled runs, tables and objects, and a
// structural check of RTF bytes. Generated documents come from
// document_generator.h.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "source/formats/rtf/ZqIORTFPremium.h"
#include "source/formats/rtf/ZqRTFWriter.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"
#include "tests/formats/document_generator.h"
#include "tests/formats/formats_test_support.h"

namespace rtf_roundtrip {

// Problems of RTF bytes as text: unbalanced groups, bytes outside 7-bit
// ASCII (escapes are expected for everything else), a missing frame.
// Empty when the bytes are sound. Binary data after "\binN " is skipped.
inline std::string StructureProblems(const std::string& rtf) {
  std::string problems;
  if (rtf.rfind("{\\rtf1", 0) != 0) problems += "no {\\rtf1 at the start; ";
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    const auto c = static_cast<unsigned char>(rtf[i]);
    if (c == '\\' && i + 1 < rtf.size()) {
      const char next = rtf[i + 1];
      if (next == '\\' || next == '{' || next == '}') {
        ++i;
        continue;
      }
      if (rtf.compare(i, 4, "\\bin") == 0 && i + 4 < rtf.size() &&
          std::isdigit(static_cast<unsigned char>(rtf[i + 4]))) {
        size_t j = i + 4;
        int64_t count = 0;
        while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) {
          count = count * 10 + (rtf[j++] - '0');
        }
        if (j < rtf.size() && rtf[j] == ' ') ++j;
        i = j + static_cast<size_t>(count) - 1;
        continue;
      }
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) {
      problems += "group closed at " + std::to_string(i) + " that was never opened; ";
      depth = 0;
    }
    if (c >= 128 || (c < 32 && c != '\r' && c != '\n')) {
      problems += "raw byte " + std::to_string(c) + " at " + std::to_string(i) + "; ";
    }
    if (depth == 0 && c == '}' && i + 1 < rtf.size()) {
      problems += "text after the document's group at " + std::to_string(i) + "; ";
    }
  }
  if (depth != 0) problems += std::to_string(depth) + " groups left open; ";
  return problems;
}

inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// A fixture over one document that saves it as RTF.
class RtfDocument : public formats_test::FormatDocument {
protected:
  // Format string options such as "-nopageinfo"; store options of the
  // writer.
  std::string SaveRtf(const std::u16string& options = u"", uint32_t storeOptions = 0) {
    return SaveRtfWith<TZqRTFWriter>(options, storeOptions);
  }
  template <class Writer>
  std::string SaveRtfWith(const std::u16string& options = u"", uint32_t storeOptions = 0) {
    Writer writer(&doc);
    if (!options.empty()) writer.SetOptions(u"RTF" + options);
    writer.FStoreOptions = storeOptions;
    TMemoryStream stream;
    EXPECT_TRUE(writer.WriteText(stream, Body(), 0, 0, nullptr, nullptr));
    return formats_test::StreamBytes(stream);
  }
  // Only the body group: what follows the style sheet's last table.
  std::string BodyOf(const std::string& rtf) {
    const size_t start = rtf.find("-PRM;}");
    return start == std::string::npos ? rtf : rtf.substr(start + 6);
  }

  uint32_t Attr(std::initializer_list<std::pair<int32_t, int32_t>> values) {
    TZqCharAttr record;
    for (const auto& [code, value] : values) record.Set(code, value);
    return static_cast<uint32_t>(props.Attributes()->GetIndex(record));
  }
  TParagraph* Par(std::u16string_view text, uint32_t attr = 0) {
    TParagraph* par = Body()->AppendNewPar(true);
    par->Insert(0, text, attr);
    return par;
  }
  // A table of rows x cols cells with the text "rc" after the last
  // paragraph.
  TParagraph* Table(int rows, int cols, TParagraph* after = nullptr) {
    if (after == nullptr && Body()->LastPar() == nullptr) Par(u"");
    TParagraph* table = TParagraph::CreateTable(after != nullptr ? after : Body()->LastPar());
    for (int r = 0; r < rows; ++r) {
      TParagraph* row = table->AppendNewRow(true);
      for (int c = 0; c < cols; ++c) {
        const char16_t text[2] = {static_cast<char16_t>(u'a' + r), static_cast<char16_t>(u'1' + c)};
        row->AppendNewCell(true)->Insert(0, std::u16string_view(text, 2), 0);
      }
    }
    return table;
  }
};

// The document generator lives in its own header, shared by the writers' tests.
using formats_test::DocumentGenerator;
using formats_test::GeneratorFeatures;
using formats_test::GeneratorTexts;

}  // namespace rtf_roundtrip
