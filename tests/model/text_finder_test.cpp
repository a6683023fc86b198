/*
 * Searches and replaces text in a small document through the finder that belongs to the cursor.
 * The finder keeps its state between calls: the pattern, the options, an optional end limit and
 * the current match, which Next and prev without arguments continue from and which the replacing
 * methods act on. Most tests therefore place the finder with ToStart or ToEnd, search, and then
 * compare the match with positions counted in the sample text. The replacing tests also check that
 * selection, limit, attributes and protection are respected.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cursor_test_support.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataFinder.h"

namespace {

using cursor_test::CursorDocument;

class TextFinder : public CursorDocument {
protected:
  // Runs once the base class is constructed and before SetUp, so the cursor has to exist by the
  // end of the base constructor.
  TZqTextFinder* finder = cursor->Finder();
  // (paragraph index, start, end) of the match.
  struct Match {
    int par;
    int32_t from;
    // One past the last character: "Apple" in "an Apple" is 3 to 8.
    int32_t to;
    bool operator==(const Match&) const = default;
  };
  Match Where(const std::vector<TParagraph*>& pars) const {
    // Stays -1 when the match lies in none of the given paragraphs, so a comparison with a real
    // index fails.
    int index = -1;
    for (size_t i = 0; i < pars.size(); ++i) {
      if (pars[i] == finder->FoundParagraph()) index = static_cast<int>(i);
    }
    return {index, finder->FoundPosInPar(), finder->FoundPosInPar() + finder->FoundLength()};
  }
};

TEST_F(TextFinder, ForwardsBackwardsAndAgain) {
  std::vector<TParagraph*> pars = Pars({u"an Apple and a pear", u"APPLE pie", u"none"});
  finder->ToStart();
  ASSERT_TRUE(finder->Next(u"apple"));
  EXPECT_EQ(Where(pars), (Match{0, 3, 8}));
  EXPECT_EQ(finder->FoundText(), u"Apple");
  // Finds the current match once more instead of moving on; the Next below then continues behind
  // it.
  EXPECT_TRUE(finder->FindAgain());
  EXPECT_EQ(Where(pars), (Match{0, 3, 8}));
  ASSERT_TRUE(finder->Next());
  EXPECT_EQ(Where(pars), (Match{1, 0, 5}));
  EXPECT_FALSE(finder->Next());
  EXPECT_FALSE(finder->Found());

  // Backwards from the end, then to the previous match.
  finder->ToEnd();
  ASSERT_TRUE(finder->prev(u"apple"));
  EXPECT_EQ(Where(pars), (Match{1, 0, 5}));
  ASSERT_TRUE(finder->prev());
  EXPECT_EQ(Where(pars), (Match{0, 3, 8}));
  EXPECT_FALSE(finder->prev());

  finder->ToStart();
  finder->CaseSensitive = true;
  ASSERT_TRUE(finder->Next(u"APPLE"));
  EXPECT_EQ(Where(pars), (Match{1, 0, 5}));
  // Case folding above 254.
  pars[2]->SetText(u"\u0414\u041e\u041c");
  finder->CaseSensitive = false;
  finder->ToStart();
  ASSERT_TRUE(finder->Next(u"\u0434\u043e\u043c"));
  EXPECT_EQ(Where(pars), (Match{2, 0, 3}));
  // The cursor's own search moves to the match.
  EXPECT_TRUE(cursor->Find(u"pear", false, true));
  // "pear" covers 15 to 18, so the cursor ends up behind the match, at 19.
  EXPECT_EQ(cursor->active_paragraph, pars[0]);
  EXPECT_EQ(cursor->active_posinpar, 19);
}

TEST_F(TextFinder, WildcardsAndWholeWords) {
  std::vector<TParagraph*> pars = Pars({u"cat catalog scat", u"ab1 x2y abc-def gh"});
  struct Case {
    const char16_t* pattern;
    bool wholeWord, endAtSpace, endAtWord;
    std::vector<Match> matches;
  };
  // A star takes the shortest run that fits: "a*c" first matches "at c", 1 to 5, and the search
  // goes on at 5 with "atalog sc". Ending at a space lets "ab*" run over the hyphen to 15, ending
  // at a word stops it at 11. In the last case the star may not leave the word, which leaves "abc"
  // alone.
  const Case cases[] = {
      {u"cat", true, false, false, {{0, 0, 3}}},
      {u"cat", false, false, false, {{0, 0, 3}, {0, 4, 7}, {0, 13, 16}}},
      {u"ab*", false, true, false, {{1, 0, 3}, {1, 8, 15}}},
      {u"ab*", false, false, true, {{1, 0, 3}, {1, 8, 11}}},
      {u"a*c", false, false, false, {{0, 1, 5}, {0, 5, 14}, {1, 0, 11}}},
      {u"a*c", false, false, true, {{1, 8, 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)));
    // The options stay on the finder from one case to the next, so all three are set every time.
    finder->WholeWord = c.wholeWord;
    finder->EndAtSpace = c.endAtSpace;
    finder->EndAtWord = c.endAtWord;
    finder->ToStart();
    std::vector<Match> got;
    for (bool ok = finder->Next(c.pattern); ok; ok = finder->Next()) got.push_back(Where(pars));
    EXPECT_EQ(got, c.matches);
  }
}

TEST_F(TextFinder, AttributeFilterAndFoundAttributes) {
  std::vector<TParagraph*> pars = Pars({u"red blue red"});
  TZqCharAttr bold;
  bold.Set(ZqAT_CharStyleON, 1);
  bold.Set(ZqAT_CharStyleMask, 1);
  const uint32_t entry = static_cast<uint32_t>(props.Attributes()->GetIndex(bold));
  for (int32_t i = 9; i < 12; ++i) pars[0]->SetCharAttr(i, entry);

  finder->CharAttr()->WriteValue(ZqAT_CharStyleON, 1);
  finder->ToStart();
  // The plain "red" at 0 has the right text but not the wanted style, so the search passes over it
  // to the one at 9.
  ASSERT_TRUE(finder->Next(u"red"));
  EXPECT_EQ(finder->FoundPosInPar(), 9);
  int32_t styles = 0;
  EXPECT_TRUE(finder->FoundAttr()->ReadValue(ZqAT_CharStyleON, styles));
  EXPECT_EQ(styles & 1, 1);
  EXPECT_FALSE(finder->Next());
}

TEST_F(TextFinder, ReplaceAllCountsAndTerminates) {
  std::vector<TParagraph*> pars = Pars({u"a-a-a", u"xa"});
  // The new text contains the pattern, so the search has to go on behind what was inserted or it
  // would never end. This method also needs no ToStart: further down it follows a finished pass
  // and still reaches the first paragraph.
  EXPECT_EQ(finder->ReplaceAllW(u"a", u"aa"), 4);
  EXPECT_EQ(pars[0]->GetText(false, false, false), u"aa-aa-aa");
  EXPECT_EQ(pars[1]->GetText(false, false, false), u"xaa");

  finder->ToStart();
  EXPECT_EQ(finder->ReplaceAll(u"aa", u"baab"), 4);
  EXPECT_EQ(pars[0]->GetText(false, false, false), u"baab-baab-baab");
  finder->ToStart();
  EXPECT_EQ(finder->ReplaceAll(u"baab", u"aa"), 4);
  finder->ToStart();
  EXPECT_EQ(finder->ReplaceAll(u"aa", u"b"), 4);
  EXPECT_EQ(pars[0]->GetText(false, false, false), u"b-b-b");

  // A protected match is refused by both and counted by neither.
  engine.protection.Include(ppBookmarkKeepStructure);
  engine.protectedChars.insert({pars[0], 2});
  // The middle "b" at position 2 is protected, which leaves two in the first paragraph and one in
  // the second. The refused match has to be stepped over, or the loop would meet it again and
  // again.
  EXPECT_EQ(finder->ReplaceAllW(u"b", u"c"), 3);
  EXPECT_EQ(pars[0]->GetText(false, false, false), u"c-b-c");
  finder->ToStart();
  EXPECT_EQ(finder->ReplaceAll(u"b", u"d"), 0);
  EXPECT_EQ(pars[0]->GetText(false, false, false), u"c-b-c");
}

TEST_F(TextFinder, ReplaceMovesSelectionEndAndLimit) {
  std::vector<TParagraph*> pars = Pars({u"one two three"});
  Select(pars[0], 0, pars[0], 13);
  finder->EndPar = pars[0];
  finder->EndPosInPar = 13;
  finder->ToStart();
  ASSERT_TRUE(finder->Next(u"two"));
  finder->SetFoundText(u"2");
  EXPECT_EQ(pars[0]->GetText(false, false, false), u"one 2 three");
  // "two" becomes "2", two characters shorter, so the selection end and the limit behind it both
  // move from 13 to 11.
  EXPECT_EQ(cursor->block_e_posinpar, 11);
  EXPECT_EQ(finder->EndPosInPar, 11);
  EXPECT_EQ(finder->FoundLength(), 1);
  // The limit ends forward searches.
  finder->EndPosInPar = 6;
  // "three" now starts at 6, exactly at the limit, and is no longer reached.
  EXPECT_FALSE(finder->Next(u"three"));
}

TEST_F(TextFinder, ReplaceAcrossParagraphs) {
  std::vector<TParagraph*> pars = Pars({u"ab", u"cd"});
  finder->ToStart();
  ASSERT_TRUE(finder->Next(u"c"));
  finder->SetFoundParagraph(pars[0]);  // the match now runs from "a" to "c"
  EXPECT_EQ(finder->FoundText(), u"ab\rc");
  // The paragraph break counts as one character: "ab", the break and "c".
  EXPECT_EQ(finder->FoundLength(), 4);
  // Protected text stops the deletion; the new text is not put in as if
  // the old were gone.
  engine.protection.Include(ppBookmarkKeepStructure);
  engine.protectedChars.insert({pars[0], 1});
  finder->SetFoundText(u"N");
  EXPECT_TRUE(finder->WasProtected());
  for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) {
    EXPECT_EQ(p->GetText(false, false, false).find(u'N'), UnicodeString::npos);
  }
  engine.protectedChars.clear();
  std::vector<TParagraph*> again = Pars({u"ab", u"cd"});
  finder->ToStart();
  ASSERT_TRUE(finder->Next(u"c"));
  finder->SetFoundParagraph(again[0]);
  finder->SetFoundText(u"N");
  EXPECT_FALSE(finder->WasProtected());
  // Replacing across the break joins the paragraphs: "ab", the break and "c" go, and the remaining
  // "d" follows the new text.
  EXPECT_EQ(body->FirstPar()->GetText(false, false, false), u"Nd");
  EXPECT_EQ(body->FirstPar()->NextPar(), nullptr);
}

// The new text takes the attributes of the first character it replaces,
// within one paragraph and across paragraphs alike.
TEST_F(TextFinder, ReplacementTakesTheFirstReplacedCharactersAttributes) {
  auto entry = [&](int32_t size, bool bold) {
    TZqCharAttr ca;
    ca.Set(ZqAT_CharFontSize, size);
    ca.Set(ZqAT_CharStyleMask, 1);
    ca.Set(ZqAT_CharStyleON, bold ? 1 : 0);
    return static_cast<uint32_t>(props.Attributes()->GetIndex(ca));
  };
  const uint32_t heading = entry(32, true);
  const uint32_t first = entry(28, false);
  const uint32_t plain = entry(22, false);
  ASSERT_NE(first, heading);
  ASSERT_NE(first, plain);
  struct Case {
    const char* Name;
    const char16_t* Find;
    bool Across;  // the match is stretched back to "Notes" in the first paragraph
    UnicodeString After;
  };
  const Case cases[] = {
      {"inside a paragraph", u"Note", false, u"Sea NEWs"},
      {"at the paragraph end", u"Notes", false, u"Sea NEW"},
      {"across paragraphs", u"fir", true, u"Sea NEWst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TParagraph*> pars = Pars({u"Sea Notes", u"first"});
    for (int32_t i = 0; i < pars[0]->CharCount; ++i) pars[0]->SetCharAttr(i, heading);
    // Only the "N" gets this entry. Its neighbours differ, so attributes taken from the character
    // before or after the match would show.
    pars[0]->SetCharAttr(4, first);
    for (int32_t i = 0; i < pars[1]->CharCount; ++i) pars[1]->SetCharAttr(i, plain);
    finder->ToStart();
    ASSERT_TRUE(finder->Next(c.Find));
    if (c.Across) {
      finder->SetFoundParagraph(pars[0]);
      // "fir" was found at position 0, so the start has to be moved to 4 as well as to the other
      // paragraph.
      finder->SetFoundPosition(4);
      ASSERT_EQ(finder->FoundText(), u"Notes\rfir");
    }
    finder->SetFoundText(u"NEW");
    ASSERT_FALSE(finder->WasProtected());
    TParagraph* par = body->FirstPar();
    EXPECT_EQ(par->GetText(false, false, false), c.After);
    for (int32_t i = 4; i < 7; ++i) EXPECT_EQ(par->GetCharAttr(i), first) << i;
  }
}

TEST_F(TextFinder, FoundImageAndMarker) {
  std::vector<TParagraph*> pars = Pars({u"see [pic] here"});
  finder->ToStart();
  ASSERT_TRUE(finder->Next(u"[pic]"));
  // The offset counts from the start of the match: 4 + 2 = 6.
  const int32_t marker = finder->DropMarkerAtFoundPosition(2);
  EXPECT_EQ(cursor->Marker(marker)->posinpar, 6);
  auto image = std::make_unique<TZqObject>(&doc);
  image->SetWidthTW(720);
  image->SetHeightTW(360);
  TZqTextObj* obj = finder->SetFoundImage(image.release());
  ASSERT_NE(obj, nullptr);
  // The five characters of "[pic]" give way to one object character, 14 - 5 + 1 = 10.
  EXPECT_EQ(pars[0]->CharCount, 10);
  EXPECT_EQ(pars[0]->GetObjectRef(4), obj);
  EXPECT_EQ(obj->ObjType(), zqobjImage);
  EXPECT_EQ(obj->Width(), 720);
  EXPECT_EQ(obj->Height(), 360);
}

}  // namespace

namespace {

// A match in a paragraph that is freed is dropped, not read later.
TEST_F(TextFinder, MatchInFreedParagraphIsDropped) {
  std::vector<TParagraph*> pars = Pars({u"first", u"the pear", u"last"});
  finder->ToStart();
  finder->EndPar = pars[1];
  finder->EndPosInPar = 8;
  ASSERT_TRUE(finder->Next(u"pear"));
  EXPECT_EQ(finder->FoundParagraph(), pars[1]);
  // Frees the paragraph that holds both the match and the search limit. The finder has to drop
  // both pointers; pars[1] is not to be used after this either.
  pars[0]->FreeNextPar();
  EXPECT_FALSE(finder->Found());
  EXPECT_EQ(finder->FoundParagraph(), nullptr);
  EXPECT_EQ(finder->EndPar, nullptr);
  EXPECT_FALSE(finder->FindAgain());
}

}  // namespace
