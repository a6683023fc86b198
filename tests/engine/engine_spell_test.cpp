/*
 * Checks the engine's spell checking and its marking of web links through the flag bits both leave
 * in a paragraph's CharAttr. The fixture installs a word event that records each word with its
 * start and answers by simple spelling rules, so a test sets up a paragraph, runs SpellcheckPar or
 * types, then compares the recorded words and the flags. The event has to be in place before the
 * check runs. The web link test needs no event and calls MarkWebLinks on a plain engine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/engine_typing_support.h"

namespace {

using typing_test::EditFixture;

constexpr uint32_t kSpellHyphen = 1u << 24;
constexpr uint32_t kSpellTestedBit = 1u << 25;
constexpr uint32_t kSpellWrong = 1u << 26;
constexpr uint32_t kSpellWebLink = 1u << 30;

class SpellTest : public EditFixture {
protected:
  SpellTest() {
    engine.FOnSpellCheckWord = [this](TObject*, UnicodeString& word, TSpellCheckResult& result,
                                      TSpellCheckHyphen& hyphen, TParagraph*, int32_t pos) {
      words.push_back(word);
      starts.push_back(pos);
      // A prefix test, so "badx" and "badlink" count as misspelled as well as "bad".
      if (word.rfind(u"bad", 0) == 0) result.Include(spMisSpelled);
      if (word == u"hyphenate") {
        result.Include(spHyphenate);
        // Entries count characters from one: 3 and 5 end up as flags on indices 2 and 4 of the
        // nine-letter word.
        hyphen[0] = 3;
        hyphen[1] = 5;
        hyphen[2] = 40;  // beyond the word: ignored
      }
      if (word == u"teh") {
        // The word comes in by reference, so the replacement is handed back by overwriting it.
        word = u"there";
        result.Include(spReplaceWord);
      }
    };
  }
  // Which characters carry a flag, as a string of '1' and '.'.
  static std::u16string Flags(const TParagraph* par, uint32_t bit) {
    std::u16string s;
    for (int32_t i = 0; i < par->CharCount; ++i) s += (par->CharAttr[i] & bit) ? u'1' : u'.';
    return s;
  }
  std::vector<UnicodeString> words;
  std::vector<int32_t> starts;
};

TEST_F(SpellTest, WithoutAnEventNothingHappens) {
  engine.FOnSpellCheckWord = nullptr;
  TParagraph* par = Fill({u"bad word"})[0];
  EXPECT_FALSE(engine.SpellcheckPar(par, true, false));
  EXPECT_EQ(Flags(par, kSpellTestedBit), u"........");
}

TEST_F(SpellTest, WordsInALinkAreNeverTestedAndLoseTheirMarks) {
  TParagraph* par = Fill({u"bad badlink ok"})[0];
  // The two objects take one position each, so "badlink" moves from 4..10 to 5..11 and the
  // paragraph grows from 14 to 16 characters.
  AddPair(par, 4, 11, zqobjHyperlink, 5);  // "bad [o]badlink[c] ok"
  // A stale mark on the link's first letter, which the check has to remove although it never tests
  // that word.
  par->CharAttr.Set(5, par->CharAttr[5] | (kSpellWrong));
  EXPECT_FALSE(engine.SpellcheckPar(par, true, false));
  EXPECT_EQ(words, (std::vector<UnicodeString>{u"bad", u"ok"}));
  EXPECT_EQ(Flags(par, kSpellWrong), u"111.............");
  EXPECT_EQ(Flags(par, kSpellTestedBit), u"111...........11");
}

TEST_F(SpellTest, TheWordBeingTypedWaitsForItsEnd) {
  // Lets each measuring run the spell check, which is how typing reaches the word event here.
  engine.spellInInit = true;
  TParagraph* par = Fill({u"", u"x"})[0];
  Place(par, 0);
  engine.InputString(u"b", true, 0);  // a single letter is tested at once
  engine.InputString(u"a", true, 0);
  engine.InputString(u"d", true, 0);
  EXPECT_EQ(words, (std::vector<UnicodeString>{u"b"}));
  EXPECT_TRUE(engine.FHasSkippedSpellchecks);
  engine.InputString(u" ", true, 0);  // the delimiter finishes the word
  EXPECT_EQ(words.back(), u"bad");
  EXPECT_EQ(Flags(par, kSpellWrong), u"111.");
  // A word already marked misspelled is tested on every keystroke.
  words.clear();
  Place(par, 3);
  engine.InputString(u"x", true, 0);
  EXPECT_EQ(words, (std::vector<UnicodeString>{u"badx"}));
  // CompleteSpellCheck catches up with a postponed word.
  Place(par, par->CharCount);
  engine.InputString(u"g", true, 0);
  words.clear();
  engine.InputString(u"o", true, 0);
  EXPECT_TRUE(words.empty());
  engine.CompleteSpellCheck();
  EXPECT_EQ(words, (std::vector<UnicodeString>{u"go"}));
  EXPECT_EQ(engine.FLastTypedPar, nullptr);
  // With the cursor elsewhere the word is tested when it is measured.
  words.clear();
  engine.InputString(u"n", true, 0);
  engine.InputString(u"e", true, 0);
  EXPECT_TRUE(words.empty());
  Place(par->NextPar(), 0);
  engine.SpellcheckPar(par, false, false);
  EXPECT_EQ(words, (std::vector<UnicodeString>{u"gone"}));
}

TEST_F(SpellTest, ALongerReplacementMovesCursorsBehindAndInsideButNotBefore) {
  // Cursor position before and after the replacement. Position 3, inside the word, goes to the new
  // end at 7, while 2 at the word's start stays.
  struct Case {
    int32_t before;
    int32_t after;
  };
  // "a teh b": the word runs from 2 to 5; "there" is two longer.
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, 7}, Case{5, 7}, Case{7, 9}}) {
    TParagraph* par = Fill({u"a teh b"})[0];
    Place(par, c.before);
    EXPECT_TRUE(engine.SpellcheckPar(par, true, false));
    EXPECT_EQ(par->WideText(), u"a there b");
    EXPECT_EQ(cursor->active_posinpar, c.after) << "cursor at " << c.before;
    // Fill appends to the body's first paragraph, so the text must be emptied or the next round
    // would start with "a there b" in front.
    par->SetWideText(u"");
  }
  TParagraph* par = Fill({u"a teh b"})[0];
  EXPECT_FALSE(engine.SpellcheckPar(par, true, true));  // DontModify
  EXPECT_EQ(par->WideText(), u"a teh b");
}

TEST_F(SpellTest, HyphenEntriesMarkTheirCharacters) {
  TParagraph* par = Fill({u"hyphenate"})[0];
  // A stale flag on the first letter; the expected result shows that the check clears old hyphen
  // flags before setting new ones.
  par->CharAttr.Set(0, par->CharAttr[0] | (kSpellHyphen));
  engine.SpellcheckPar(par, true, false);
  EXPECT_EQ(Flags(par, kSpellHyphen), u"..1.1....");
}

TEST(WebLinkTest, RunsStartAtTheirPrefixes) {
  TZqRTFEngineEdit engine(nullptr);
  TParagraph* par = engine.Body()->FirstPar();
  struct Case {
    std::u16string text;
    std::u16string marks;
  };
  const std::vector<Case> cases = {
      {u"see www.a.b now", u"....1111111...."},
      {u"x/www.abc", u"........."},
      {u"ab http:", u"........"},
      {u"HTTP://x.y) z", u"1111111111..."},
      {u"go https://q.", u"...1111111111"},
  };
  for (const Case& c : cases) {
    par->SetWideText(c.text);
    ASSERT_TRUE(par->NeedAttr());
    // Sets a stale link flag on the first character, so cases that expect a dot there also prove
    // that old marks are removed.
    par->CharAttr.Set(0, par->CharAttr[0] | (kSpellWebLink));
    engine.MarkWebLinks(par);
    std::u16string marks;
    for (int32_t i = 0; i < par->CharCount; ++i) {
      marks += (par->CharAttr[i] & kSpellWebLink) ? u'1' : u'.';
    }
    EXPECT_EQ(marks, c.marks) << std::string(c.text.begin(), c.text.end());
  }
}

}  // namespace
