// Footnote numbers as a user sees them: the mark in the text, raised
// behind the word it follows, and the same number before the note at the
// foot of the page; from RTF (\chftn in the text and in the note) and
// from DOCX (footnoteReference and footnoteRef); and a footnote's own
// mark, shown instead of its number.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/paint/documents/documents_support.h"

using namespace documents_test;

namespace {

// The index of the first output holding the words.
size_t IndexOf(const std::vector<PaintedText>& texts, std::u16string_view words) {
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].text.find(words) != std::u16string::npos) return i;
  }
  return texts.size();
}

// The output of exactly the text whose reference point lies in the box
// (fields and marks are painted in a pass of their own, so order says
// nothing about place).
const PaintedText* FindIn(const std::vector<PaintedText>& texts, std::u16string_view text,
                          int32_t left, int32_t top, int32_t right, int32_t bottom) {
  for (const PaintedText& t : texts) {
    if (t.text == text && t.x >= left && t.x <= right && t.y >= top && t.y <= bottom) return &t;
  }
  return nullptr;
}

struct MarkCase {
  const char* file;
  int32_t page;
  std::vector<std::u16string> after;  // the word each mark follows in the text
  std::vector<std::u16string> notes;  // the note text each number heads
};

class FootnoteMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(FootnoteMarks, NumberedInTheTextAndAtTheFoot) {
  const MarkCase& c = GetParam();
  LaidOutDocument d;
  ASSERT_TRUE(d.LoadFile(DocumentsDataPath(c.file)));
  const std::vector<PaintedText> texts = d.Paint(c.page);
  ASSERT_FALSE(texts.empty());
  for (size_t k = 0; k < c.after.size(); ++k) {
    const std::u16string number = std::u16string(1, static_cast<char16_t>(u'1' + k));
    // In the text: right behind the word, raised above its base line by
    // less than a line.
    const size_t word = IndexOf(texts, c.after[k]);
    ASSERT_LT(word, texts.size()) << Utf8Encode(c.after[k]);
    const PaintedText& w = texts[word];
    const PaintedText* mark = FindIn(texts, number, w.x + 1, w.y - 100, w.x + 600, w.y - 1);
    EXPECT_NE(mark, nullptr) << "no raised mark " << Utf8Encode(number) << " behind "
                             << Utf8Encode(c.after[k]) << " in " << c.file;
    // At the foot: the same number before the note's text, on its first
    // line, under all the text of the body.
    const size_t note = IndexOf(texts, c.notes[k]);
    ASSERT_LT(note, texts.size()) << Utf8Encode(c.notes[k]);
    const PaintedText& n = texts[note];
    EXPECT_GT(n.y, w.y + 100) << "the note at the foot";
    const PaintedText* head = FindIn(texts, number, 0, n.y - 60, n.x - 1, n.y + 5);
    EXPECT_NE(head, nullptr) << "no number " << Utf8Encode(number) << " before "
                             << Utf8Encode(c.notes[k]) << " in " << c.file;
  }
}

class FootnoteOwnMark : public ::testing::TestWithParam<const char*> {};

TEST_P(FootnoteOwnMark, ShownInsteadOfTheNumber) {
  // A numbered footnote, then one whose mark is a raised "*" of its own,
  // as word processors write a custom mark: in RTF the raised text with no
  // \chftn before the note, in DOCX a reference whose mark follows in the
  // next run.
  LaidOutDocument d;
  ASSERT_TRUE(d.LoadFile(DocumentsDataPath(GetParam())));
  const std::vector<PaintedText> texts = d.Paint(0);
  const size_t numbered = IndexOf(texts, u"here.");
  const size_t own = IndexOf(texts, u"there.");
  ASSERT_LT(numbered, texts.size());
  ASSERT_LT(own, texts.size());
  const PaintedText& w1 = texts[numbered];
  EXPECT_NE(FindIn(texts, u"1", w1.x + 1, w1.y - 100, w1.x + 600, w1.y - 1), nullptr);
  // Behind "there." the star, raised, and no number.
  const PaintedText& w2 = texts[own];
  EXPECT_NE(FindIn(texts, u"*", w2.x + 1, w2.y - 100, w2.x + 600, w2.y - 1), nullptr)
      << "no raised * behind the words";
  EXPECT_EQ(FindIn(texts, u"2", w2.x + 1, w2.y - 100, w2.x + 600, w2.y + 100), nullptr);
  // At the foot the note begins with the same star.
  const size_t note = IndexOf(texts, u"Starred.");
  ASSERT_LT(note, texts.size());
  const PaintedText& n = texts[note];
  EXPECT_GT(n.y, w2.y);
  bool starBefore = false;
  for (const PaintedText& t : texts) {
    if (t.text.find(u'*') != std::u16string::npos && t.y >= n.y - 60 && t.y <= n.y + 5 &&
        t.x <= n.x) {
      starBefore = true;
    }
  }
  EXPECT_TRUE(starBefore);
}

INSTANTIATE_TEST_SUITE_P(Files, FootnoteOwnMark,
                         ::testing::Values("paint/documents/own-mark.rtf",
                                           "paint/documents/own-mark.docx"));

INSTANTIATE_TEST_SUITE_P(
    Files, FootnoteMarks,
    ::testing::Values(
        MarkCase{"paint/documents/footnotes.rtf", 0, {u"here.", u"there."}, {u"One.", u"Two."}},
        MarkCase{"paint/documents/notes-and-fields.docx", 0, {u"."}, {u"note."}},
        // The sample's footnote, on its second page.
        MarkCase{"editor/welcome.rtf", 1, {u"readable."}, {u"numbered"}}));

}  // namespace
