// Small files cut from what other programs wrote: single words and escapes
// read as those programs mean them, and what our writer makes of tables in
// headers and of nested rows is RTF that other readers take: our reader and
// pandoc read the same text from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "tests/formats/document_text.h"
#include "tests/formats/rtf_roundtrip_support.h"
#include "tests/formats/rtf_test_support.h"

namespace {

using rtf_test::RTFDocument;

// ------------------------------------------------------------ reading

struct ReadCase {
  const char* name;
  std::string rtf;
  const char* text;  // UTF-8, paragraphs joined by "|"
};

class RTFSmallFiles : public RTFDocument {};

TEST_F(RTFSmallFiles, ReadAsTheirWritersMeanThem) {
  const ReadCase cases[] = {
      // A backslash ends the line before a CR as it does before an LF.
      {"backslash before CR and LF",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
       "\\pard CR A\\\rB\\par\n\\pard LF A\\\nB\\par\n}\n",
       "CR A\nB|LF A\nB"},
      {"backslash before CR LF",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n\\pard A\\\r\nB\\par\r\n}\r\n", "A\nB"},
      // A font's own code page decides over its charset's: UTF-8 bytes on
      // a font of the Japanese charset.
      {"UTF-8 font of a double-byte charset",
       std::string("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil"
                   "\\fcharset128\\cpg65001 Arial Unicode MS;}}\r\n"
                   "\\'e4\\'b8\\'ad\\'e5\\'9c\\'8b\r\n}\r\n") +
           std::string(1, '\0'),
       "\xE4\xB8\xAD\xE5\x9C\x8B"},
      // A sequence cut short or a stray byte gives the replacement
      // character; what follows is read as it comes.
      {"broken UTF-8",
       "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128\\cpg65001 A;}}\\f0 \\'e4\\'b8x\\'b8y\\'c3\\'a9}",
       "\xEF\xBF\xBDx\xEF\xBF\xBDy\xC3\xA9"},
      // Without \cpg the charset's page still holds.
      {"Shift-JIS font",
       "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 A;}}\\f0 \\'92\\'86\\'8d\\'91}",
       "\xE4\xB8\xAD\xE5\x9B\xBD"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadRTF(c.rtf));
    EXPECT_EQ(Joined(), c.text);
  }
}

TEST_F(RTFSmallFiles, OtherProgramsProtectionIsRead) {
  ASSERT_TRUE(LoadRTF("{\\rtf1\\ansi a{\\protect b}c\\protect d\\protect0 e}"));
  TParagraph* p = Par(0);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(Joined(), "abcde");
  const bool expected[] = {false, true, false, true, false};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(StyleOn(p, i, afsProtected), expected[i]) << i;
  // And it survives our save, which writes it in its own word.
  ASSERT_TRUE(LoadRTF(Save(u"RTF")));
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(StyleOn(Par(0), i, afsProtected), expected[i]) << i;
}

// The optional hyphen is no character of the text: it marks the character
// after it as a place to break, and is written back where it stood.
TEST_F(RTFSmallFiles, OptionalHyphenMarksTheCharacterAfterIt) {
  ASSERT_TRUE(LoadRTF("{\\rtf1\\ansi optional\\-hyphen inter\\-pretation}"));
  ASSERT_EQ(Joined(), "optionalhyphen interpretation");
  TParagraph* p = Par(0);
  ASSERT_NE(p, nullptr);
  for (int32_t i = 0; i < p->CharCount; ++i) {
    EXPECT_EQ((p->CharAttr[static_cast<size_t>(i)] & ZqCharFlagHyphen) != 0, i == 8 || i == 20) << i;
  }
  const std::string written = Save(u"RTF");
  EXPECT_NE(written.find("optional\\-hyphen inter\\-pretation"), std::string::npos) << written;
}

// ------------------------------------------------------------ writing

// Problems of nested rows in RTF bytes: a "\nestcell" of a paragraph
// without "\itap" of 2 or more, and a "\nestrow" that no cell of an outer
// row follows (a nested table must end inside its outer cell).
std::string NestingProblems(const std::string& rtf) {
  std::string problems;
  auto wordAt = [&rtf](size_t i, const std::string& word) {
    if (rtf.compare(i, word.size(), word) != 0) return false;
    const size_t end = i + word.size();
    return end >= rtf.size() || !std::isalpha(static_cast<unsigned char>(rtf[end]));
  };
  int32_t itap = 1;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] != '\\') continue;
    if (i + 1 < rtf.size() && rtf[i + 1] == '\\') {
      ++i;
      continue;
    }
    if (wordAt(i, "\\pard")) itap = 1;
    if (rtf.compare(i, 5, "\\itap") == 0) itap = std::atoi(rtf.c_str() + i + 5);
    if (wordAt(i, "\\nestcell") && itap < 2) {
      problems += "\\nestcell without \\itap at " + std::to_string(i) + "; ";
    }
    if (wordAt(i, "\\nestrow")) {
      size_t cell = std::string::npos;
      for (size_t j = i + 1; j < rtf.size(); ++j) {
        if (rtf[j] != '\\') continue;
        if (wordAt(j, "\\cell") || wordAt(j, "\\nestcell") || wordAt(j, "\\row") ||
            wordAt(j, "\\sect") || wordAt(j, "\\header") || wordAt(j, "\\footer")) {
          cell = j;
          break;
        }
      }
      if (cell == std::string::npos || !(wordAt(cell, "\\cell") || wordAt(cell, "\\nestcell"))) {
        problems += "\\nestrow without its outer cell at " + std::to_string(i) + "; ";
      }
    }
  }
  return problems;
}

// The words of a text, blanks, line ends and the rules of plain-text
// tables aside.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  auto take = [&words, &word] {
    if (word.find_first_not_of("+-=:") != std::string::npos) words.push_back(word);
    word.clear();
  };
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '|') {
      take();
    } else {
      word += c;
    }
  }
  take();
  return words;
}

// The words of the body's paragraphs, in order.
std::vector<std::string> BodyWords(TZqRTFDataCollectionBase& d) {
  std::string text;
  const TZqRTFDataBlock* body = d.Get(zqIsBody, zqraOnAllPages, u"");
  for (const TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    text += document_text::ParagraphChars(p) + " ";
  }
  return Words(text);
}

struct WriteCase {
  const char* name;
  std::string rtf;
  std::vector<std::string> bodyWords;  // what every reader finds in the body
};

TEST_F(RTFSmallFiles, TablesInHeadersAndNestedRowsAreWrittenSoOthersReadThem) {
  const WriteCase cases[] = {
      // A one-row table in a header group between two rows of a body table.
      {"header table between body rows",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
       "\\trowd\\cellx3000\\pard\\intbl First body cell\\cell\\row\n"
       "\\sect\\sectd{\\header\n\\trowd\\cellx10800\n\\pard\\intbl Header cell text\\cell\n"
       "\\intbl\\row\n\\pard\\plain}\n"
       "\\trowd\\cellx3000\\pard\\intbl Second body cell\\cell\\row\n"
       "\\pard\\plain Body text.\\par\n}\n",
       {"First", "body", "cell", "Second", "body", "cell", "Body", "text."}},
      // A nested row without an outer table: we read it, and never write
      // it so.
      {"nested row without an outer row",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
       "\\pard\\intbl\\plain Cell text\\nestcell{\\*\\nesttableprops\\trowd\\cellx720\\nestrow}\n"
       "\\pard\\plain Body text.\\par\n}\n",
       {"Cell", "text", "Body", "text."}},
      // A table nested in a cell of a table in a header.
      {"nested table in a header between body rows",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
       "\\trowd\\cellx3000\\pard\\intbl A1\\cell\\row\n"
       "\\sect\\sectd{\\header \\pard\\intbl\\itap2 In\\nestcell{\\*\\nesttableprops\\trowd"
       "\\cellx500\\nestrow}{\\nonesttables\\par}Out\\cell\\trowd\\cellx5000\\row\\pard\\plain}\n"
       "\\trowd\\cellx3000\\pard\\intbl A2\\cell\\row\n\\pard After.\\par\n}\n",
       {"A1", "A2", "After."}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Load(c.rtf, u"RTF"));
    const std::string first = document_text::DocumentText(doc);
    EXPECT_EQ(BodyWords(doc), c.bodyWords) << first;
    const std::string written = Save(u"RTF");
    EXPECT_EQ(rtf_roundtrip::StructureProblems(written), "") << written;
    EXPECT_EQ(NestingProblems(written), "") << written;
    // Our reader reads back what it read.
    TZqRTFProps againProps;
    TZqRTFDataCollectionBase again(&againProps);
    TMemoryStream stream;
    stream.Write(written.data(), static_cast<int64_t>(written.size()));
    stream.SetPosition(0);
    ASSERT_TRUE(again.LoadFromStream(stream, u"RTF", false));
    EXPECT_EQ(document_text::DocumentText(again), first) << written;
    // pandoc reads the body's text from it (it shows no headers).
    const std::string peer = formats_test::PandocPlainText(written, "rtf");
    if (peer == "\x01") FAIL() << "pandoc is not installed or refused the file";
    EXPECT_EQ(Words(peer), c.bodyWords) << written;
  }
}

}  // namespace
