// Generated documents written in the tagged format and read into an empty
// document come back equal, in every form the writer offers; binary data
// stays byte for byte the same over many cycles.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <regex>
#include <string>

#include "source/formats/qvx/ZqIOQuorvex.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "tests/formats/rtf_roundtrip_support.h"

namespace {

using rtf_roundtrip::DocumentGenerator;

struct Doc {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
};

// What only this format keeps besides the generator's content: binary
// variables, footnotes, names with markup characters and quotes, text
// beyond the basic plane.
void AddExtras(TZqRTFDataCollectionBase& doc, uint32_t seed) {
  std::mt19937 random(seed * 7 + 1);
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  TParagraph* par = body->AppendNewPar(true);
  par->Insert(0, u"names <a> & \"quoted\" 'single' %41 \u00A0 \U0001F600", 0);
  par->SetName(u"par \"<&>\" name");
  if (TZqRTFExtraDataCollection* vars = doc.RTFVariables()) {
    TMemoryStream* data = vars->AddStream(u"blob \"<&>\"");
    const int size = static_cast<int>(random() % 301);
    for (int i = 0; i < size; ++i) {
      const auto byte = static_cast<uint8_t>(random());
      data->Write(&byte, 1);
    }
    vars->AddString(u"quote \"x\" & <y>", u"v\u00E9 %25 \"q\"", false);
  }
  TZqTextObj* note = par->AppendNewObject(zqobjFootnote, 0);
  const UnicodeString name = doc.UniqueName(zqIsFootnote, u"FOOT_");
  note->SetName(name);
  TZqRTFDataBlock* block = doc.Append(zqIsFootnote, zqraOnAllPages, name);
  block->FirstPar()->Insert(0, u"note \u4E2D text", 0);
  par->Insert(par->CharCount, u" after the note", 0);
}

// The dump with each number-style reference replaced by what the style
// holds: a read merges number styles into those the document has and
// numbers the rest anew.
std::string Dump(TZqRTFDataCollectionBase& doc) {
  const std::string dump = formats_test::DumpDocument(doc);
  static const std::regex reference(R"(NumberStyle:(\d+);)");
  static const std::regex group(R"(Number_Abstract:\d+;)");
  std::string out;
  auto begin = std::sregex_iterator(dump.begin(), dump.end(), reference);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    out += dump.substr(last, static_cast<size_t>(it->position()) - last);
    TZqRTFStyleElement* style =
        doc.RTFProps()->NumberStyles()->GetStyle(std::stoi((*it)[1].str()));
    const std::string held =
        style != nullptr ? Utf8Encode(style->GetTextStyle()->StyleString()) : "missing";
    out += "NumberStyle:(" + std::regex_replace(held, group, "") + ");";
    last = static_cast<size_t>(it->position() + it->length());
  }
  return out + dump.substr(last);
}

class QvxRoundTrip : public ::testing::TestWithParam<std::u16string> {};

std::string Save(TZqRTFDataCollectionBase& doc, const UnicodeString& format) {
  TMemoryStream stream;
  EXPECT_TRUE(doc.SaveToStream(stream, format));
  return formats_test::StreamBytes(stream);
}

bool Load(TZqRTFDataCollectionBase& doc, const std::string& bytes, const UnicodeString& format) {
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  return doc.LoadFromStream(stream, format, false);
}

std::string BinaryOf(TZqRTFDataCollectionBase& doc, const UnicodeString& name) {
  TMemoryStream* stream = doc.RTFVariables()->GetStream(name);
  return stream != nullptr ? formats_test::StreamBytes(*stream) : std::string("<missing>");
}

TEST_P(QvxRoundTrip, GeneratedDocumentsComeBackEqual) {
  const UnicodeString format = u"QVX" + GetParam();
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    Doc source;
    DocumentGenerator(source.doc, source.props, seed).Build();
    AddExtras(source.doc, seed);
    const std::string before = Dump(source.doc);
    const std::string bytes = Save(source.doc, format);
    Doc target;
    ASSERT_TRUE(Load(target.doc, bytes, format)) << seed;
    EXPECT_EQ(Dump(target.doc), before) << "seed " << seed << "\n" << bytes;
    // The dump shows halves of characters beyond the basic plane alike;
    // the text itself must be unit for unit the same.
    EXPECT_EQ(container_test::Texts(target.doc.Get(zqIsBody, zqraOnAllPages, u"")),
              container_test::Texts(source.doc.Get(zqIsBody, zqraOnAllPages, u"")));
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, QvxRoundTrip,
                         ::testing::Values(u"", u"-abbreviated,", u"-utf8,",
                                           u"-abbreviated,-utf8,"),
                         [](const ::testing::TestParamInfo<std::u16string>& info) {
                           return std::to_string(info.index);
                         });

TEST(QvxBinary, PayloadsStayTheSameOverTenCycles) {
  for (const int size : {0, 1, 2, 3, 89, 90, 91, 300}) {
    auto doc = std::make_unique<Doc>();
    doc->doc.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar()->Insert(0, u"x", 0);
    std::string payload;
    for (int i = 0; i < size; ++i) payload.push_back(static_cast<char>((i * 37 + size) & 0xFF));
    doc->doc.RTFVariables()->AddStream(u"data")->Write(payload.data(), size);
    for (int cycle = 0; cycle < 10; ++cycle) {
      const std::string bytes = Save(doc->doc, u"QVX");
      auto next = std::make_unique<Doc>();
      ASSERT_TRUE(Load(next->doc, bytes, u"QVX"));
      ASSERT_EQ(BinaryOf(next->doc, u"data"), payload) << size << " cycle " << cycle << bytes;
      doc = std::move(next);
    }
  }
}

}  // namespace
