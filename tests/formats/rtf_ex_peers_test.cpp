// The extended RTF pair in the registry, and what other readers make of
// its files: pandoc finds all their text in order, footnote texts too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "source/model/ZqRTFClassRegistry.h"
#include "tests/formats/rtf_ex_support.h"

namespace {

using rtf_ex::ExDocument;
using rtf_ex::ObjectsOf;
using rtf_ex::Reloaded;
using rtf_ex::TextOf;

// Keeps the order of the list, so the test below can compare registration order by index as well
// as membership.
std::vector<std::u16string> Names(const TZqClassList<TZqReaderWriterClass>& list) {
  std::vector<std::u16string> out;
  for (TZqReaderWriterClass c : list) out.emplace_back(c->ClassName);
  return out;
}

TEST(RtfExRegistry, ExtendedPairReplacesThePlainOne) {
  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  ASSERT_NE(env, nullptr);
  struct Case {
    std::vector<std::u16string> names;
    std::vector<std::u16string> first;
  };
  const Case cases[] = {
      {Names(env->ReaderList()),
       {u"TZqTextReader", u"TZqRTFReaderEx", u"TZqHTMLReader", u"TZqUNITextReader",
        u"TQUORVEXReader"}},
      {Names(env->WriterList()),
       {u"TZqTextWriter", u"TZqRTFWriterEx", u"TZqHTMLWriter", u"TZqUNITextWriter",
        u"TQUORVEXWriter"}},
  };
  for (const Case& c : cases) {
    // Text, extended RTF, HTML, Unicode text, QVX;
    // other formats may follow.
    ASSERT_GE(c.names.size(), c.first.size());
    // The size assertion above keeps c.names[i] in range. Formats past the expected five are not
    // compared here, only counted below if they are RTF.
    for (size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_EQ(Utf8Encode(c.names[i]), Utf8Encode(c.first[i])) << i;
    }
    // The plain RTF classes are gone, and the extended ones are there once.
    int rtf = 0;
    // Searches the whole list, not just its first five names: a plain RTF class left beside the
    // extended one, at whatever position, would make the count 2.
    for (const auto& n : c.names) {
      if (n.find(u"RTF") != std::u16string::npos) ++rtf;
    }
    EXPECT_EQ(rtf, 1);
  }
}

// Each expected text is found after the one before.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = text.find(e, at);
    EXPECT_NE(found, std::string::npos) << "\"" << e << "\" in order in:\n" << text;
    // The next search starts behind this match, so a text expected twice must occur twice. After a
    // miss the position stays, and the remaining texts are still checked from the last match.
    if (found != std::string::npos) at = found + e.size();
  }
}

TEST_F(ExDocument, PandocReadsTheExtendedWritersFiles) {
  const uint32_t italic = Attr(
      {{ZqAT_CharStyleMask, ZqStyleBit(afsItalic)}, {ZqAT_CharStyleON, ZqStyleBit(afsItalic)}});
  TParagraph* first = Par(u"Opening words in two columns");
  // The paragraphs that follow set no column count of their own and stay in two columns until the
  // one below that sets 1.
  first->ASet(ZqAT_COLUMNS, 2);
  TParagraph* noted = Par(u"A sentence with a note");
  AddFootnote(noted, {{u" First note text with ", 0}, {u"a title", italic}});
  // Inserting at CharCount appends behind the footnote just added, so the note stands inside the
  // sentence. That is why the sentence is expected in pieces below: a reader may put a note mark
  // between them.
  noted->Insert(noted->CharCount, u" goes on", 0);
  AddFootnote(noted, {{u" Second note text", 0}});
  noted->Insert(noted->CharCount, u" and ends.", 0);
  Par(u"Back to one column")->ASet(ZqAT_COLUMNS, 1);
  TParagraph* boxed = Par(u"A box follows ");
  AddTextBox(boxed, u"Words in the box");
  boxed->Insert(boxed->CharCount, u" and text after it", 0);
  Par(u"Closing words");
  const std::string text = formats_test::PandocPlainText(SaveEx(), "rtf");
  // This one-character result stands for a missing pandoc. Test it before the searches, which
  // would otherwise report every text as lost.
  if (text == "\x01") FAIL() << "pandoc is not installed";
  ExpectInOrder(text, {"Opening words in two columns", "A sentence with a note", "goes on",
                       "and ends.", "Back to one column", "A box follows", "Words in the box",
                       "and text after it", "Closing words"});
  // Footnote texts are there, in the order of their notes.
  ExpectInOrder(text, {"First note text with", "a title", "Second note text"});
}

// Footnotes of another writer with automatic numbers and italics inside:
// saved again as real footnotes with their italics.
TEST_F(ExDocument, ItalicsInsideAnotherWritersFootnoteSurviveASave) {
  Reloaded first(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}\\ftnbj\n"
      "{\\pard so called, as in the North\n{\\super\\chftn}{\\footnote\\pard\\plain\\chftn\n"
      ": See {\\i Made Easier} by Someone}\n, the South\n{\\super\\chftn}{\\footnote\\pard"
      "\\plain\\chftn\n: See {\\i Who Is Afraid?} by Another}\n, to name a few.\n\\par}}");
  TMemoryStream out;
  ASSERT_TRUE(first.doc.SaveToStream(out, u"RTF"));
  const std::string rtf = formats_test::StreamBytes(out);
  // Everything below looks at the saved file read back, so a loss in either the first load or the
  // save shows up.
  Reloaded back(rtf);
  const auto blocks = back.Blocks(zqIsFootnote);
  ASSERT_EQ(blocks.size(), 2u);
  const char* titles[] = {"Made Easier", "Who Is Afraid?"};
  for (size_t i = 0; i < 2; ++i) {
    TParagraph* note = blocks[i]->_FFirstPar();
    ASSERT_NE(note, nullptr);
    const std::string noteText = TextOf(note);
    const size_t at = noteText.find(titles[i]);
    ASSERT_NE(at, std::string::npos) << noteText;
    // Count in characters: the note holds its number object first.
    int32_t pos = 0;
    std::string seen;
    // Turns the offset in noteText, which leaves objects out, into a paragraph position, which
    // counts them. In ": See Made Easier" the title is at offset 6; with the number object at
    // position 0, it starts at position 7.
    for (int32_t k = 0; k < note->CharCount; ++k) {
      if (note->IsCharObject(k)) continue;
      if (seen.size() == at) {
        pos = k;
        break;
      }
      // Only the length of seen matters. Matching it to a byte offset works because these notes
      // are plain ASCII.
      seen.push_back(static_cast<char>(note->CharItem[static_cast<size_t>(k)]));
    }
    EXPECT_TRUE(back.StyleOn(note, pos, afsItalic)) << noteText;
    // Two back from the title is the last letter of "See", beyond the space, so italics that
    // spread to the left are caught.
    EXPECT_FALSE(back.StyleOn(note, pos - 2, afsItalic)) << noteText;
    const auto numbers = ObjectsOf(note);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]->Source(), u"FOOTNR");
  }
  // The body has no question mark of its own; one here would have leaked in, for instance from the
  // second title.
  EXPECT_EQ(TextOf(back.Par(0)).find('?'), std::string::npos);
  const std::string text = formats_test::PandocPlainText(rtf, "rtf");
  if (text == "\x01") FAIL() << "pandoc is not installed";
  ExpectInOrder(text, {"so called", "the South", "to name a few."});
  // A separate call starts again at the beginning of the text, so the notes may stand anywhere
  // relative to the body.
  ExpectInOrder(text, {"Made Easier", "Who Is Afraid?"});
}

}  // namespace
