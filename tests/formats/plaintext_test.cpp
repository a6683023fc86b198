/*
 * Runs plain text through the document in both directions, as eight-bit, UTF-8 and UTF-16 text.
 * The format string given to Load or Save picks the encoding and its options. A table of byte
 * strings checks what reading makes of line ends, byte order marks, code pages and damaged input,
 * each against the expected lines. The other tests fill the body, compare the exact bytes saved,
 * and finally read saved text back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "tests/formats/formats_test_support.h"

namespace {

using formats_test::FormatDocument;

struct ReadCase {
  // Becomes the end of the test's name, so GoogleTest needs it unique and made of letters, digits
  // and underscores.
  const char* name;
  std::string bytes;
  const char16_t* format;
  std::vector<UnicodeString> lines;
};

// FormatDocument is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second test base.
class PlainTextRead : public FormatDocument, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PlainTextRead, GivesTheExpectedParagraphs) {
  const ReadCase& c = GetParam();
  ASSERT_TRUE(Load(c.bytes, c.format));
  EXPECT_EQ(Lines(), c.lines);
}

using namespace std::string_literals;

// Inputs with zero bytes carry the s suffix, because a plain literal would end at the first zero.
// UTF8BadBytes goes byte by byte: E2 82 is cut short and gives two replacement characters before
// the line break, C3 gives one, the encoded surrogate ED A0 80 gives three, F0 9F 98 80 is a whole
// character, and the lone 80 and the last E2 give one each. In UTF16OddByte the single byte left
// at the end is dropped.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PlainTextRead,
    ::testing::Values(
        ReadCase{"CRLF", "one\r\ntwo", u"ANSI", {u"one", u"two"}},
        ReadCase{"LF", "one\ntwo", u"ANSI", {u"one", u"two"}},
        ReadCase{"CR", "one\rtwo", u"ANSI", {u"one", u"two"}},
        ReadCase{"TwoLF", "one\n\ntwo", u"ANSI", {u"one", u"", u"two"}},
        ReadCase{"BackslashKeepsCR", "a\r\\\nb", u"ANSI", {u"a", u"\\b"}},
        ReadCase{"PartialBOM", "\xEF\xBBx", u"ANSI", {u"\u00EF\u00BBx"}},
        ReadCase{"UTF8BOM", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", u"ANSI", {u"\u00E9t\u00E9"}},
        ReadCase{"Quotes1252", "\x93hi\x94 \x80 \x96", u"ANSI", {u"\u201Chi\u201D \u20AC \u2013"}},
        ReadCase{"UTF8KeepsU0080", "\xC2\x80\xE2\x82\xAC", u"ANSI-utf8", {u"\u0080\u20AC"}},
        // A byte that begins no whole valid sequence is one replacement
        // character; the bytes after it count on their own.
        ReadCase{"UTF8BadBytes",
                 "a\xE2\x82\r\xC3\\\xED\xA0\x80\xF0\x9F\x98\x80\x80z\xE2",
                 u"ANSI-utf8",
                 {u"a\uFFFD\uFFFD", u"\uFFFD\\\uFFFD\uFFFD\uFFFD\U0001F600\uFFFDz\uFFFD"}},
        ReadCase{"CodePage1251", "\xC0\xE1", u"ANSI-codepage1251", {u"\u0410\u0431"}},
        ReadCase{"CodePage932Pair", "\x82\xA0\x83\x80", u"ANSI-codepage932", {u"\u3042\u30E0"}},
        // 0x5C after a lead byte is the second byte of a character.
        ReadCase{"CodePage932BackslashTrail",
                 "\x95\x5C\x83\x5C"
                 "a\\",
                 u"ANSI-codepage932",
                 {u"\u8868\u30BDa\\"}},
        ReadCase{"UTF16LE", "a\0\r\0\n\0b\0"s, u"UNICODE", {u"a", u"b"}},
        ReadCase{"UTF16LoneLF", "a\0\n\0b\0\r\0c\0"s, u"UNICODE", {u"a", u"b", u"c"}},
        ReadCase{"UTF16BE", "\0a\0\r\0b"s, u"UNICODE-bigendian", {u"a", u"b"}},
        ReadCase{"UTF16OddByte", "a\0b"s, u"UNICODE", {u"a"}},
        ReadCase{"UTF16DropsFormFeed", "a\0\x0c\0b\0"s, u"UNICODE", {u"ab"}},
        ReadCase{"BOMUnderTXT", "\xFF\xFEx\0\r\0y\0"s, u"TXT", {u"x", u"y"}},
        // Code 0 is no character: the text around it stays one line.
        ReadCase{"ZeroBytes", "a\0b\0\r\n\0c"s, u"ANSI", {u"ab", u"c"}},
        ReadCase{"UTF8ZeroBytes", "\xC3\xA9\0\xC3\xA9\0"s, u"ANSI-utf8", {u"\u00E9\u00E9"}},
        ReadCase{"UTF16ZeroUnits", "a\0\0\0b\0\0\0"s, u"UNICODE", {u"ab"}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

class PlainText : public FormatDocument {
protected:
  void ThreeParagraphs() { container_test::Fill(Body(), {u"one", u"two", u"three"}); }
  // A two-by-two table after a paragraph.
  void TwoByTwo() {
    container_test::Fill(Body(), {u"head"});
    // The table goes in after the body's last paragraph, so the text before it has to be filled in
    // first.
    TParagraph* table = TParagraph::CreateTable(Body()->LastPar());
    const char16_t* texts[2][2] = {{u"a", u"b"}, {u"c", u"d"}};
    // The reference keeps each row an array; a copy would decay to a pointer, which the inner loop
    // cannot range over.
    for (auto& rowTexts : texts) {
      TParagraph* row = table->AppendNewRow(true);
      for (const char16_t* text : rowTexts) {
        TParagraph* cell = row->AppendNewCell(true);
        cell->Insert(0, text, 0);
      }
    }
  }
};

TEST_F(PlainText, FormFeedsMarkPageBreaks) {
  // The literal is split after each escape, since a and b are hex digits and would be taken into
  // it.
  ASSERT_TRUE(
      Load("\x0c"
           "a\x0c"
           "b",
           u"ANSI"));
  EXPECT_EQ(formats_test::DumpBlock(Body()), "t0 newpage |a|\nt0 newpage |b|\n");
}

TEST_F(PlainText, ReadingTouchesOnlyTheBody) {
  // The dump covers the whole document, so a block, style or variable added by the reader would
  // show as extra text.
  ASSERT_TRUE(Load("x\r\ny", u"ANSI"));
  // No block beside the body, no styles, no variables.
  EXPECT_EQ(formats_test::DumpDocument(doc), "block kind0\nt0 |x|\nt0 |y|\n");
}

TEST_F(PlainText, UnicodeFormFeedsNeedTheLoadOption) {
  // The same bytes as the UTF16DropsFormFeed input, which reads as the one line "ab" without the
  // option.
  const std::string bytes = "a\0\x0c\0b\0"s;
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end, so it goes back for the load to find the bytes.
  stream.SetPosition(0);
  ASSERT_TRUE(doc.LoadFromStream(stream, false, u"UNICODE", false, nullptr, u"", u"", u"",
                                 loANSIFormfeedCode, 0, 0, nullptr, {}, nullptr));
  // Stops the test unless there are two paragraphs, because the next line follows NextPar without
  // a check.
  ASSERT_EQ(Lines(), (std::vector<UnicodeString>{u"a", u"b"}));
  EXPECT_TRUE(Body()->_FFirstPar()->NextPar()->prop.Contains(paprNewPage));
}

TEST_F(PlainText, WritersGiveTheirBytes) {
  ThreeParagraphs();
  // Line breaks stand between paragraphs, with none after the last.
  EXPECT_EQ(Save(u"ANSI"), "one\r\ntwo\r\nthree");
  EXPECT_EQ(Save(u"TXT"), "one\r\ntwo\r\nthree");
  EXPECT_EQ(Save(u"ANSI-nolinefeed"), "one\rtwo\rthree");
  EXPECT_EQ(Save(u"ANSI-utf8"), "\xEF\xBB\xBFone\r\ntwo\r\nthree");
  // UTF-16 is written low byte first and without a byte order mark, whereas the utf8 option above
  // does write one.
  EXPECT_EQ(Save(u"UNI"), "o\0n\0e\0\r\0\n\0t\0w\0o\0\r\0\n\0t\0h\0r\0e\0e\0"s);
  EXPECT_EQ(Save(u"UNICODE-littleendian"), Save(u"UNI"));
}

TEST_F(PlainText, EightBitWriterUsesTheCodePage) {
  container_test::Fill(Body(), {u"\u20AC\u201C\u00E9\u0416"});
  // Code page 1252 has no U+0416 and 1251 has no U+00E9, so a different character turns into a
  // question mark in each.
  EXPECT_EQ(Save(u"ANSI"), "\x80\x93\xE9?");
  EXPECT_EQ(Save(u"ANSI-codepage1251"), "\x88\x93?\xC6");
  EXPECT_EQ(Save(u"ANSI-utf8"), "\xEF\xBB\xBF\xE2\x82\xAC\xE2\x80\x9C\xC3\xA9\xD0\x96");
  // The high byte of UTF-16 output of 128-159 is that of the 1252 character.
  Body()->_FFirstPar()->SetWideText(u"\u0080\U0001F600");
  // U+0080 is written as U+20AC, bytes AC 20, and U+1F600 as the surrogates D83D DE00, each low
  // byte first. In UTF-8 the U+0080 stays as it is.
  EXPECT_EQ(Save(u"UNI"), "\xAC\x20\x3D\xD8\x00\xDE"s);
  EXPECT_EQ(Save(u"ANSI-utf8"), "\xEF\xBB\xBF\xC2\x80\xF0\x9F\x98\x80");
}

TEST_F(PlainText, TablesAreLinesOfTabSeparatedCells) {
  TwoByTwo();
  // Each table row ends with a line break, the last one too, unlike plain paragraphs.
  EXPECT_EQ(Save(u"ANSI"), "head\r\na\tb\r\nc\td\r\n");
  EXPECT_EQ(Save(u"UNI"), "h\0e\0a\0d\0\r\0\n\0a\0\t\0b\0\r\0\n\0c\0\t\0d\0\r\0\n\0"s);
}

TEST_F(PlainText, GeneratedTextsReadBackEqual) {
  // Lines of Cyrillic, Greek-free Latin and tabs, with empty lines between.
  std::vector<UnicodeString> lines;
  // A fixed seed gives the same text on every run, and the unsigned arithmetic wraps by
  // definition.
  uint32_t seed = 7;
  for (int i = 0; i < 60; ++i) {
    UnicodeString line;
    seed = seed * 1103515245u + 12345u;
    const int length = 1 + static_cast<int>((seed >> 16) % 40);
    for (int j = 0; j < length; ++j) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t pick = (seed >> 16) % 6;
      // Picks 3 to 5 give U+0410 to U+044F. Code page 1251 has all of these, so its round trip
      // loses nothing.
      line += pick == 0   ? u'\t'
              : pick == 1 ? u' '
              : pick == 2 ? char16_t(u'a' + (seed >> 8) % 26)
                          : char16_t(0x0410 + (seed >> 8) % 64);
    }
    lines.push_back(i % 7 == 3 ? UnicodeString() : line);
  }
  // A first line longer than the pieces a reader takes at once (64 KB):
  // in UTF-8, five bytes to each pair of characters put a character of two
  // bytes across the first edge.
  UnicodeString longLine;
  // Even at one byte per character in code page 1251, 70001 characters pass 65536 bytes. Both
  // characters exist in that code page too.
  for (int j = 0; j < 70001; ++j) longLine += j % 2 == 0 ? char16_t(0x0416) : char16_t(0x20AC);
  lines.insert(lines.begin(), longLine);
  for (const char16_t* format : {u"ANSI-utf8", u"UNICODE", u"ANSI-codepage1251"}) {
    SCOPED_TRACE(Utf8Encode(format));
    // The pass before left its loaded text in the body, and Fill adds to what is there.
    Body()->Clear(false);
    for (const UnicodeString& line : lines) container_test::Fill(Body(), {line});
    const UnicodeString name(format);
    const std::string bytes = Save(name == u"UNICODE" ? u"UNI" : name);
    ASSERT_TRUE(Load(bytes, name));
    EXPECT_EQ(Lines(), lines);
    if (name == u"UNICODE") {
      // The same units high byte first.
      std::string swapped = bytes;
      // Swapping the bytes of each pair turns the saved text into high byte first. It carries no
      // byte order mark, so the bigendian option has to tell the reader.
      for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
      ASSERT_TRUE(Load(swapped, u"UNICODE-bigendian"));
      EXPECT_EQ(Lines(), lines);
    }
  }
}

TEST_F(PlainText, SelectionsEndWithoutLineBreak) {
  ThreeParagraphs();
  TParagraph* first = Body()->_FFirstPar();
  TParagraph* second = first->NextPar();
  TMemoryStream stream;
  // The selection runs from offset 1 in "one" up to, but not including, offset 2 in "two", which
  // leaves "ne" and "tw".
  ASSERT_TRUE(doc.SaveSectionToStream(first, second, 1, 2, stream, u"ANSI", u""));
  EXPECT_EQ(formats_test::StreamBytes(stream), "ne\r\ntw");
}

}  // namespace
