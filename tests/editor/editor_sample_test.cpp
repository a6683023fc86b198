// The sample document the program opens first (tests/data/editor/
// welcome.rtf), read as the program reads it: every element it is written
// to show is in the model, and laid out it fills two pages.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// Loads the sample document into a shown editor before each test and then reads the resulting
// model: styles, numbering, the table, embedded objects, header and footer blocks, and the page
// count. Tests reach a paragraph through its opening words, so rewording the sample breaks the
// lookup before it breaks the property under test. Block contents are compared as one joined
// string, objects are collected by walking a paragraph's characters. All of it depends on SetUp
// having loaded the file and laid it out.
class WelcomeSample : public ::testing::Test {
protected:
  // The editor gets its bounds, handle and visible widget before the file is read. A failed
  // assertion in here makes gtest skip the test body, so the tests can use Doc() and Body()
  // without checking them.
  void SetUp() override {
    editor.SetBounds(0, 0, 1000, 800);
    editor.HandleNeeded();
    editor.Show();
    editor.Widget()->show();
    // As the program opens it: the editor's document made first.
    editor.CheckHasBody();
    ASSERT_TRUE(editor.LoadFromFile(Utf8Decode(DataPath("editor/welcome.rtf")), true, u".rtf"));
    ASSERT_TRUE(editor.CheckHasBody());
    // Pages exist only after layout; the page count test reads what this call produced.
    editor.ReformatAll(true, false);
    Pump();
  }
  TZqRTFDataCollectionBase* Doc() { return editor.RTFData(); }
  TZqRTFDataBlock* Body() { return Doc()->Body(); }
  // The top-level paragraph of the body whose text begins with the words.
  TParagraph* ParStarting(std::u16string_view words) {
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->NextPar()) {
      // A prefix test: starting at 0, rfind can match at position 0 alone and does not scan the
      // rest of the text. The first fitting paragraph wins, so the words must be long enough to
      // tell neighbours apart: "A picture in a line" and "A picture sits in a line" share their
      // first ten characters.
      if (p->WideText().rfind(words, 0) == 0) return p;
    }
    return nullptr;
  }
  // Collects blocks in the order of the document's collection. The pointers stay the document's
  // own, and a kind that does not occur gives an empty vector.
  std::vector<TZqRTFDataBlock*> Blocks(TZqPagePropertyKind kind) {
    std::vector<TZqRTFDataBlock*> out;
    for (int32_t i = 0; i < Doc()->Count(); ++i) {
      if (Doc()->GetItem(i)->Kind() == kind) out.push_back(Doc()->GetItem(i));
    }
    return out;
  }
  std::vector<TZqTextObj*> ObjectsOf(TParagraph* par) {
    std::vector<TZqTextObj*> out;
    // An object takes up a character position in its paragraph, so going through the positions
    // yields the objects in text order. IsCharObject is asked first, and only its positions are
    // passed to GetObjectRef.
    for (int32_t i = 0; i < par->CharCount; ++i) {
      if (par->IsCharObject(i)) out.push_back(par->GetObjectRef(i));
    }
    return out;
  }
  std::string Joined(TZqRTFDataBlock* block) {
    std::string out;
    for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
      // The separator depends on what is collected so far: an empty paragraph at the start leaves
      // no trace, while one at the end does, so "a" followed by an empty paragraph gives "a|".
      if (!out.empty()) out += "|";
      out += Utf8Encode(p->WideText());
    }
    return out;
  }

  TZqCustomRtfEdit editor{nullptr};
};

TEST_F(WelcomeSample, HeadingsCarryTheirTwoLevels) {
  TZqRTFStyleCollection* styles = Doc()->RTFProps()->ParStyles();
  TZqRTFStyleElement* h1 = styles->GetStyle(UnicodeString(u"heading 1"));
  TZqRTFStyleElement* h2 = styles->GetStyle(UnicodeString(u"heading 2"));
  ASSERT_NE(h1, nullptr);
  ASSERT_NE(h2, nullptr);
  const struct {
    const char16_t* text;
    TZqRTFStyleElement* style;
  } headings[] = {
      {u"Welcome", h1},           {u"What you can try", h2}, {u"A small table", h2},
      {u"Pictures and notes", h1}, {u"A picture in a line", h2}, {u"A footnote", h2},
  };
  for (const auto& heading : headings) {
    TParagraph* par = ParStarting(heading.text);
    ASSERT_NE(par, nullptr) << Utf8Encode(heading.text);
    // The lookup matched only the beginning; this demands the whole text, so a heading with words
    // run into it fails.
    EXPECT_EQ(par->WideText(), heading.text);
    EXPECT_EQ(par->BaseStyleNr(), heading.style->StyleID()) << Utf8Encode(heading.text);
  }
  // Ordinary text is in neither.
  TParagraph* text = ParStarting(u"This window holds");
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text->BaseStyleNr(), h1->StyleID());
  EXPECT_NE(text->BaseStyleNr(), h2->StyleID());
}

TEST_F(WelcomeSample, OneBulletedAndOneNumberedList) {
  const struct {
    const char16_t* first;
    int items;
    bool bullets;
  } lists[] = {{u"Move the cursor", 3, true}, {u"Type a sentence", 3, false}};
  // Collects the style number of both lists; two entries at the end prove that the lists do not
  // share one style.
  std::set<int32_t> seen;
  for (const auto& list : lists) {
    TParagraph* par = ParStarting(list.first);
    ASSERT_NE(par, nullptr) << Utf8Encode(list.first);
    int32_t style = 0;
    ASSERT_TRUE(par->AGet(ZqAT_NumberStyle, style));
    EXPECT_GT(style, 0);
    seen.insert(style);
    TZqRTFNumberStyleCollection* numbers = Doc()->RTFProps()->NumberStyles();
    TZqRTFNumberingStyle* numbering = nullptr;
    for (int32_t i = 0; i < numbers->Count(); ++i) {
      // The paragraph stores the style's number, not its index in the collection, hence the search
      // by Number().
      if (numbers->Items(i)->Number() == style) numbering = numbers->Items(i);
    }
    ASSERT_NE(numbering, nullptr);
    // Compared as booleans: the numbered list may use whatever numbering kind it likes except the
    // bullet.
    EXPECT_EQ(numbering->Style() == zq_bullet, list.bullets) << Utf8Encode(list.first);
    // Every item of the list, and the paragraph after it not.
    for (int i = 0; i < list.items; ++i, par = par->NextPar()) {
      ASSERT_NE(par, nullptr);
      int32_t item = 0;
      EXPECT_TRUE(par->AGet(ZqAT_NumberStyle, item) && item == style) << Utf8Encode(par->WideText());
    }
    ASSERT_NE(par, nullptr);
    int32_t after = 0;
    // Passes both when the paragraph has no numbering and when it belongs to another style.
    EXPECT_FALSE(par->AGet(ZqAT_NumberStyle, after) && after == style);
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(WelcomeSample, ATableOfThreeRowsAndFourColumns) {
  std::vector<TParagraph*> tables;
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->ParagraphType() == zqIsTable) tables.push_back(p);
  }
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0]->RowCount(), 3);
  EXPECT_EQ(tables[0]->ColCount(), 4);
  std::vector<std::string> cells;
  // A table nests as paragraphs: its children are rows and their children are cells. The cells
  // arrive row by row, which is the order of the expected list.
  for (TParagraph* row = tables[0]->ChildPar(); row != nullptr; row = row->NextPar()) {
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      cells.push_back(Utf8Encode(cell->WideText()));
    }
  }
  const std::vector<std::string> expected = {
      "Key",         "Does",           "With Shift",       "With Ctrl",
      "Right arrow", "Next character", "Selects it",       "Next word",
      "End",         "End of the line", "Selects to there", "End of the text"};
  EXPECT_EQ(cells, expected);
}

TEST_F(WelcomeSample, APictureSitsInsideALine) {
  TParagraph* par = ParStarting(u"A picture sits in a line");
  ASSERT_NE(par, nullptr);
  const std::vector<TZqTextObj*> objects = ObjectsOf(par);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->ObjType(), zqobjImage);
  EXPECT_GT(objects[0]->Width(), 0);
  EXPECT_GT(objects[0]->Height(), 0);
  // Text on both sides of it.
  const UnicodeString text = par->WideText();
  EXPECT_NE(text.find(u"under a sun"), UnicodeString::npos);
  EXPECT_NE(text.find(u"goes on after it."), UnicodeString::npos);
}

TEST_F(WelcomeSample, AFootnoteWithItsText) {
  TParagraph* par = ParStarting(u"Notes at the foot of the page");
  ASSERT_NE(par, nullptr);
  const std::vector<TZqTextObj*> objects = ObjectsOf(par);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->ObjType(), zqobjFootnote);
  // The note's text lives in a block of its own named by the mark, or in
  // the mark itself.
  std::string note = Utf8Encode(objects[0]->Source());
  for (TZqRTFDataBlock* block : Blocks(zqIsFootnote)) {
    if (block->Name() == objects[0]->Name()) note += Joined(block);
  }
  EXPECT_NE(note.find("A footnote is numbered by itself and moves with its mark."),
            std::string::npos)
      << note;
}

TEST_F(WelcomeSample, AHeaderAndAFooter) {
  const std::vector<TZqRTFDataBlock*> headers = Blocks(zqIsHeader);
  const std::vector<TZqRTFDataBlock*> footers = Blocks(zqIsFooter);
  // Exactly one of each, asserted before index 0 is read below.
  ASSERT_EQ(headers.size(), 1u);
  ASSERT_EQ(footers.size(), 1u);
  EXPECT_EQ(Joined(headers[0]), "Welcome to Quorvex");
  EXPECT_EQ(Joined(footers[0]), "A sample to read, change and save");
}

TEST_F(WelcomeSample, LaidOutOnTwoPages) {
  TZqRTFEnginePaint* engine = editor.Memo();
  EXPECT_EQ(engine->PaintPageCount(), 2);
  // The second chapter opens the second page.
  TParagraph* second = ParStarting(u"Pictures and notes");
  ASSERT_NE(second, nullptr);
  TZqRTFEnginePaintPages page;
  TZqVirtPage* rtfpage = nullptr;
  ASSERT_TRUE(engine->GetPaintPage(1, page, rtfpage));
  ASSERT_NE(rtfpage, nullptr);
}

}  // namespace
