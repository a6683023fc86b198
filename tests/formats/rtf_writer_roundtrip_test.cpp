// Generated documents of every kind of content: the RTF is sound, saving
// leaves the document as it was, and a second save gives the same bytes.
// pandoc reads our files and finds their text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "tests/formats/rtf_roundtrip_support.h"

namespace {

using rtf_roundtrip::DocumentGenerator;
using rtf_roundtrip::RtfDocument;

class RtfWriterGenerated : public RtfDocument, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RtfWriterGenerated, IsSoundAndStable) {
  DocumentGenerator(doc, props, GetParam()).Build();
  const std::string before = formats_test::DumpDocument(doc);
  const std::string first = SaveRtf();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(first), "") << first;
  EXPECT_EQ(formats_test::DumpDocument(doc), before);
  const std::string second = SaveRtf();
  EXPECT_EQ(first, second);
  // The same through the registry (the extended writer), and with the
  // system's own words off.
  EXPECT_EQ(Save(u"RTF"), SaveRtfWith<TZqRTFWriterEx>());
  const std::string standard = SaveRtf(u"-noquorvexprops", soNoQuorvexHeaderFooterRTF);
  EXPECT_EQ(rtf_roundtrip::StructureProblems(standard), "") << standard;
  EXPECT_EQ(standard.find("\\zq"), std::string::npos)
      << standard.substr(standard.find("\\zq") - 40, 80);
  const std::string ascii = SaveRtf(u"-asciimode,-codepage1250");
  EXPECT_EQ(rtf_roundtrip::StructureProblems(ascii), "") << ascii;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RtfWriterGenerated, ::testing::Range(1u, 25u));

TEST_F(RtfDocument, PandocReadsOurText) {
  Par(u"Plain words {with braces} and \\ backslash");
  Par(u"Accents caf\u00E9 \u20AC and \u0416\u0438\u0432\u043E\u0439",
      Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
  Table(1, 2);
  Par(u"after the table");
  const std::string text = formats_test::PandocPlainText(SaveRtf(), "rtf");
  if (text == "\x01") FAIL() << "pandoc is not installed";
  for (const char* expected :
       {"Plain words {with braces} and \\ backslash", "caf\xC3\xA9 \xE2\x82\xAC",
        "\xD0\x96\xD0\xB8\xD0\xB2\xD0\xBE\xD0\xB9", "a1", "a2", "after the table"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
}

// Generated documents: the text of every paragraph is in what pandoc reads
// (blanks and character formats aside, which plain text lays out its own
// way).
TEST_F(RtfDocument, PandocReadsTheTextOfGeneratedDocuments) {
  auto squeezed = [](std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    return text;
  };
  rtf_roundtrip::GeneratorFeatures features = rtf_roundtrip::GeneratorFeatures::TextOnly();
  features.bookmarks = true;
  features.hyperlinks = true;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    TZqRTFProps seedProps;
    TZqRTFDataCollectionBase seedDoc(&seedProps);
    DocumentGenerator(seedDoc, seedProps, seed, features).Build();
    TZqRTFWriter writer(&seedDoc);
    // pandoc takes 8-bit escapes as 1252 whatever \ansicpg says: other
    // code pages' letters go to it as \u (all of them in ASCII mode).
    if (seed % 2 == 0) writer.SetOptions(u"RTF-asciimode");
    // Plain text shows struck, raised or small-capital runs its own way.
    writer.FStoreOptions = soNoCharacterAttributes;
    TMemoryStream stream;
    TZqRTFDataBlock* body = seedDoc.Get(zqIsBody, zqraOnAllPages, u"");
    ASSERT_TRUE(writer.WriteText(stream, body, 0, 0, nullptr, nullptr));
    const std::string text =
        formats_test::PandocPlainText(formats_test::StreamBytes(stream), "rtf");
    if (text == "\x01") FAIL() << "pandoc is not installed";
    const std::string all = squeezed(text);
    for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
      std::u16string plain;
      for (int32_t i = 0; i < p->CharCount; ++i) {
        if (!p->IsCharObject(i)) plain += p->CharItem[static_cast<size_t>(i)];
      }
      const std::string expected = squeezed(Utf8Encode(plain));
      EXPECT_NE(all.find(expected), std::string::npos) << "seed " << seed << ": " << expected;
    }
  }
}

}  // namespace
