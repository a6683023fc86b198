// Character runs and text escaping of the RTF writer.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/utf.h"
#include "tests/formats/rtf_roundtrip_support.h"

namespace {

using rtf_roundtrip::RtfDocument;

class RtfWriterChars : public RtfDocument {};

struct RtfCharRunCase {
  const char* name;
  std::vector<std::pair<int32_t, int32_t>> attr;  // the second run's attributes
  const char16_t* text;
  const char* expected;  // must appear in the body
};

class RtfWriterCharRuns : public RtfDocument,
                          public ::testing::WithParamInterface<RtfCharRunCase> {};

TEST_P(RtfWriterCharRuns, WriteTheDifference) {
  const RtfCharRunCase& c = GetParam();
  TParagraph* par = Par(u"plain ");
  TZqCharAttr record;
  for (const auto& [code, value] : c.attr) record.Set(code, value);
  par->Insert(par->CharCount, c.text, static_cast<uint32_t>(props.Attributes()->GetIndex(record)));
  const std::string body = BodyOf(SaveRtf());
  EXPECT_NE(body.find(c.expected), std::string::npos) << body;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RtfWriterCharRuns,
    ::testing::Values(
        RtfCharRunCase{
            "BoldOnly", {{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}, u"x", "plain \\b x\\par"},
        RtfCharRunCase{"Expand20", {{ZqAT_CharSpacing, 20}}, u"x", "\\expnd4\\expndtw20 x"},
        RtfCharRunCase{"Condense20", {{ZqAT_CharSpacing, 32788}}, u"x", "\\expnd-4\\expndtw-20 x"},
        RtfCharRunCase{"Raised", {{ZqAT_CharLevel, 6}}, u"x", "\\up6 x"},
        RtfCharRunCase{"Lowered", {{ZqAT_CharLevel, 32768 + 4}}, u"x", "\\dn4 x"},
        RtfCharRunCase{"Euro", {}, u"\u20AC", "plain \\'80\\par"},
        RtfCharRunCase{"OneHalf", {}, u"\u00BD", "\\u189 ?"},
        RtfCharRunCase{"EAcute", {}, u"\u00E9", "plain \\'E9"},
        // Above 32767 RTF counts signed: the reader takes both forms.
        RtfCharRunCase{"SignedUnicode", {}, u"\uFF21", "\\u-223 ?"},
        RtfCharRunCase{"Braces", {}, u"{a}\\", "\\{a\\}\\\\"},
        RtfCharRunCase{"TabAndLine", {}, u"a\tb\nc", "a\\tab b\\line c"},
        RtfCharRunCase{"DoubleUnderline",
                       {{ZqAT_CharStyleMask, 4}, {ZqAT_CharStyleON, 4}, {ZqAT_UnderlineMode, 6}},
                       u"x",
                       "\\ul\\uldb x"},
        RtfCharRunCase{"Language", {{ZqAT_TextLanguage, 1031}}, u"x", "\\lang1031 x"},
        RtfCharRunCase{"Scaled", {{ZqAT_CharWidth, 80}}, u"x", "\\charscalex80 x"},
        RtfCharRunCase{"Size", {{ZqAT_CharFontSize, 1400}}, u"x", "\\fs28 x"}),
    [](const ::testing::TestParamInfo<RtfCharRunCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(RtfWriterChars, SameUnderlineDifferentBoldWritesOnlyBold) {
  TParagraph* par = Par(u"");
  par->Insert(0, u"a",
              Attr({{ZqAT_CharStyleMask, 4}, {ZqAT_CharStyleON, 4}, {ZqAT_UnderlineMode, 1}}));
  par->Insert(1, u"b",
              Attr({{ZqAT_CharStyleMask, 5}, {ZqAT_CharStyleON, 5}, {ZqAT_UnderlineMode, 1}}));
  const std::string body = BodyOf(SaveRtf());
  EXPECT_NE(body.find("a\\b b"), std::string::npos) << body;
}

// A level of 32768 lowers by nothing: it ends a lowered run like no level
// and is never written as a raise of 32768 half points.
TEST_F(RtfWriterChars, LevelLoweredByNothingIsNoShift) {
  TParagraph* par = Par(u"");
  par->Insert(0, u"a", Attr({{ZqAT_CharLevel, 32768 + 4}}));
  par->Insert(1, u"b", Attr({{ZqAT_CharLevel, 32768}}));
  par->Insert(2, u"c", 0);
  par->Insert(3, u"d", Attr({{ZqAT_CharLevel, 32768}}));
  const std::string body = BodyOf(SaveRtf());
  EXPECT_NE(body.find("\\dn4 a\\dn0 bcd\\par"), std::string::npos) << body;
  EXPECT_EQ(body.find("32768"), std::string::npos) << body;
}

TEST_F(RtfWriterChars, StyleBoldSwitchedOffByTheRunsMask) {
  TZqTextStyle* style = props.ParStyles()->AddStyle(u"Strong", ZqStyleUsedByAll);
  style->ASetAddCharStyle(1);
  TParagraph* par = Par(u"x", Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 0}}));
  par->ASetBaseStyle(props.ParStyles()->GetID(u"Strong"));
  const std::string body = BodyOf(SaveRtf());
  EXPECT_NE(body.find("\\b0"), std::string::npos) << body;
}

// A reader takes "\\strike1" as switching double strike-out off and
// "\\striked0" as switching both kinds off: a run that is struck out once
// and says so about double strike-out must not end with "\\striked0".
TEST_F(RtfWriterChars, StrikeOutAgainstTheOtherKindInTheRunsMask) {
  // A style with character bits of its own makes the writer spell out the
  // bits that the run's mask switches off.
  props.ParStyles()->AddStyle(u"Body", ZqStyleUsedByAll)->ASetAddCharStyle(ZqStyleBit(afsBold));
  const int32_t strike = ZqStyleBit(afsStrikeOut);
  const int32_t doubleStrike = ZqStyleBit(afsDoubleStrikeOut);
  TParagraph* once =
      Par(u"x", Attr({{ZqAT_CharStyleMask, strike | doubleStrike}, {ZqAT_CharStyleON, strike}}));
  once->ASetBaseStyle(props.ParStyles()->GetID(u"Body"));
  TParagraph* twice = Par(
      u"y", Attr({{ZqAT_CharStyleMask, strike | doubleStrike}, {ZqAT_CharStyleON, doubleStrike}}));
  twice->ASetBaseStyle(props.ParStyles()->GetID(u"Body"));
  const std::string body = BodyOf(SaveRtf());
  const size_t y = body.find(" y");
  ASSERT_NE(y, std::string::npos) << body;
  const std::string first = body.substr(0, y);
  EXPECT_NE(first.find("\\strike1"), std::string::npos) << body;
  EXPECT_EQ(first.find("\\striked0"), std::string::npos) << body;
  const std::string second = body.substr(first.rfind("\\par"));
  EXPECT_NE(second.find("\\striked1"), std::string::npos) << body;
}

// A character style that only runs use gets an entry of its own kind. Its
// run starts from plain, so the format of the run before does not leak
// into it, and states the style's format: "\\cs" sets none for readers.
TEST_F(RtfWriterChars, CharacterStyleOfARun) {
  TZqRTFStyleCollection* styles = props.ParStyles();
  styles->AddStyle(u"Strong", ZqStyleUsedByAll)->ASetAddCharStyle(ZqStyleBit(afsItalic));
  styles->GetStyle(u"Strong")->SetKind(zqIsCharStyle);
  TParagraph* par = Par(u"a", Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
  par->Insert(1, u"b", Attr({{ZqAT_CharStyleSheet, styles->GetID(u"Strong")}}));
  par->Insert(2, u"c", 0);
  const std::string rtf = SaveRtf();
  EXPECT_NE(rtf.find("{\\*\\cs1"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find(" Strong;}"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("{\\s1"), std::string::npos) << rtf;
  const std::string body = BodyOf(rtf);
  const size_t a = body.find(" a");
  const size_t b = body.find('b', a + 2);
  ASSERT_NE(a, std::string::npos) << body;
  ASSERT_NE(b, std::string::npos) << body;
  const std::string run = body.substr(a + 2, b - a - 2);
  EXPECT_EQ(run.find("\\plain\\cs1"), 0u) << run;
  EXPECT_NE(run.find("\\i"), std::string::npos) << run;
  EXPECT_EQ(run.find("\\b"), std::string::npos) << run;
  // The run after it starts from plain again.
  EXPECT_NE(body.find("\\plain", b), std::string::npos) << body;
}

TEST_F(RtfWriterChars, RepeatedColourIsWrittenAgainOnlyWithoutParagraphStyle) {
  const int32_t red = props.AddColor(0x0000FF);
  const uint32_t first = Attr({{ZqAT_CharColor, red}});
  const uint32_t second =
      Attr({{ZqAT_CharColor, red}, {ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}});
  TParagraph* plain = Par(u"a", first);
  plain->Insert(1, u"b", second);
  props.ParStyles()->AddStyle(u"Body", ZqStyleUsedByAll);
  TParagraph* styled = Par(u"c", first);
  styled->Insert(1, u"d", second);
  styled->ASetBaseStyle(props.ParStyles()->GetID(u"Body"));
  const std::string body = BodyOf(SaveRtf());
  const size_t a = body.find(" a");
  const size_t c = body.find(" c");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  const std::string plainRun = body.substr(a, body.find('b', a + 2) - a);
  const std::string styledRun = body.substr(c, body.find('d', c + 2) - c);
  EXPECT_NE(plainRun.find("\\cf"), std::string::npos) << plainRun;
  EXPECT_EQ(styledRun.find("\\cf"), std::string::npos) << styledRun;
}

TEST_F(RtfWriterChars, RunWithFontWritesTheFontEachTime) {
  const int32_t courier = props.AddFontName(u"Courier New");
  Par(u"a", Attr({{ZqAT_CharFont, courier}}))
      ->Insert(1, u"b",
               Attr({{ZqAT_CharFont, courier}, {ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
  const std::string rtf = SaveRtf();
  EXPECT_NE(rtf.find("Courier New;}"), std::string::npos);
  EXPECT_EQ(rtf_roundtrip::CountOf(BodyOf(rtf), "\\f1"), 2u) << BodyOf(rtf);
}

TEST_F(RtfWriterChars, RemovedFieldResultsWriteNoCharacters) {
  TParagraph* par = Par(u"x ");
  par->AppendNewObjectPair(zqobjMergeField, u"result", 0)->SetName(u"Name");
  par->Insert(par->CharCount, u" y", 0);
  const std::string body = BodyOf(SaveRtf(u"-remove_fldrslt"));
  EXPECT_EQ(body.find("result"), std::string::npos) << body;
  EXPECT_NE(body.find("{\\fldrslt{}}}"), std::string::npos) << body;
  EXPECT_NE(body.find(" y"), std::string::npos) << body;
}

TEST_F(RtfWriterChars, AsciiModeWritesEveryHighCharacterAsUnicode) {
  Par(u"\u00E9");
  EXPECT_NE(BodyOf(SaveRtf(u"-asciimode")).find("\\u233 ?"), std::string::npos);
}

TEST_F(RtfWriterChars, OtherCodePagesWriteTheirBytesEscaped) {
  // A Cyrillic letter is one byte of 1251; a CJK letter of 936 two bytes,
  // each escaped: a trail byte could otherwise read as a backslash or brace.
  Par(u"\u0416\u6F22\u00E9");
  const std::string body1251 = BodyOf(SaveRtf(u"-codepage1251"));
  EXPECT_NE(body1251.find("\\'C6"), std::string::npos) << body1251;
  EXPECT_NE(body1251.find("\\u28450 ?"), std::string::npos) << body1251;
  const std::string body936 = BodyOf(SaveRtf(u"-codepage936"));
  EXPECT_EQ(rtf_roundtrip::StructureProblems(SaveRtf(u"-codepage936")), "");
  EXPECT_NE(body936.find("\\'9D\\'68"), std::string::npos) << body936;
}

// The writer with every character of a run through WriteChar, one by one,
// the way the walk wrote text before it handed runs over.
class PerCharacterRtfWriter : public TZqRTFWriter {
public:
  using TZqRTFWriter::TZqRTFWriter;
  int32_t WriteCharRun(const char16_t* chars, int32_t count) override {
    return TZqCustomTextWriter::WriteCharRun(chars, count);
  }
};

// Text that mixes plain stretches with everything WriteChar escapes.
std::u16string RtfRunMixedText(size_t length) {
  static const std::u16string pieces[] = {u"plain words ", u"{",    u"}",      u"\\",
                                          u"\t",           u"\n",   u"\u00E9", u"\u20AC",
                                          u"\u0416",       u"\x01", u"x"};
  std::u16string text;
  uint32_t seed = 3;
  while (text.size() < length) {
    seed = seed * 1103515245u + 12345u;
    text += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
  }
  text.resize(length);
  return text;
}

// Bytes of one run written after a prefix that puts the buffer's end at a
// chosen place, with a blank due before the text.
template <class Writer>
std::string RtfRunBytes(TZqRTFDataCollectionBase* doc, const std::u16string& options, size_t prefix,
                        const std::u16string& text) {
  Writer writer(doc);
  if (!options.empty()) writer.SetOptions(u"RTF" + options);
  TMemoryStream stream;
  writer.OpenOutput(stream);
  writer.WriteString(std::string_view(std::string(prefix, 'p')));
  writer.FNeedSpace = true;
  writer.WriteCharRun(text.data(), static_cast<int32_t>(text.size()));
  writer.CloseOutput(stream);
  return formats_test::StreamBytes(stream);
}

TEST_F(RtfWriterChars, RunsWriteTheBytesOfSingleCharacters) {
  const std::u16string text = RtfRunMixedText(20000);
  for (const std::u16string options : {u"", u"-asciimode", u"-codepage1251"}) {
    for (const size_t prefix : {0u, 8180u, 8189u, 8190u, 8191u, 8192u, 8193u}) {
      const std::string runs = RtfRunBytes<TZqRTFWriter>(&doc, options, prefix, text);
      EXPECT_EQ(runs, RtfRunBytes<PerCharacterRtfWriter>(&doc, options, prefix, text))
          << Utf8Encode(options) << " after " << prefix;
      EXPECT_NE(runs.find(" plain words"), std::string::npos);
    }
  }
}

class RtfWriterRunDocuments : public RtfDocument, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RtfWriterRunDocuments, WriteWhatSingleCharactersWrite) {
  rtf_roundtrip::DocumentGenerator(doc, props, GetParam()).Build();
  // A paragraph longer than the output buffer, in runs, with a hyphen mark
  // and a character 0 inside a run.
  TParagraph* par = Par(RtfRunMixedText(9000));
  par->Insert(par->CharCount, RtfRunMixedText(12000),
              Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
  par->CharAttr.Set(9500, par->CharAttr[9500] | (ZqCharFlagHyphen));
  par->CharItem[9600] = 0;
  for (const std::u16string options :
       {u"", u"-remove_fldrslt", u"-asciimode,-codepage1250", u"-noquorvexprops"}) {
    TZqRTFWriter runs(&doc);
    PerCharacterRtfWriter single(&doc);
    if (!options.empty()) {
      runs.SetOptions(u"RTF" + options);
      single.SetOptions(u"RTF" + options);
    }
    TMemoryStream runBytes;
    TMemoryStream singleBytes;
    EXPECT_TRUE(runs.WriteText(runBytes, Body(), 0, 0, nullptr, nullptr));
    EXPECT_TRUE(single.WriteText(singleBytes, Body(), 0, 0, nullptr, nullptr));
    EXPECT_EQ(formats_test::StreamBytes(runBytes), formats_test::StreamBytes(singleBytes))
        << Utf8Encode(options);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RtfWriterRunDocuments, ::testing::Range(1u, 9u));

TEST_F(RtfWriterChars, EscapesOfTextListTextAndFontNames) {
  TZqRTFWriter writer(&doc);
  EXPECT_EQ(writer.EscapeText(u"a{b}c\\d\x01"), "a\\{b\\}c\\\\d\\'01");
  // The fallback after \u is exactly one byte.
  EXPECT_EQ(writer.EscapeText(u"\u6F22"), "\\u28450 ?");
  EXPECT_EQ(writer.EscapeText(u"\u0152"), "\\u338 \\'8C");
  EXPECT_EQ(writer.EscapeListText(u"\uF0B7"), "\\u-3913 \\'B7");
  EXPECT_EQ(writer.EscapeListText(u"\uF05C"), "\\u-4004 \\\\");
  EXPECT_EQ(TZqRTFWriter::EscapeAnsiText("x{\\}\x02"), "x\\{\\\\\\}\\'02");
  EXPECT_EQ(TZqRTFWriter::EscapeEntryName(u"Odd;Name {1}\\ \u00E9\u4E00"),
            "Odd\\'3BName \\{1\\}\\\\ \\'E9\\u19968 ?");
}

}  // namespace
