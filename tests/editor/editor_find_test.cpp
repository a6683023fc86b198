// Find and replace: forward and backward searches from the selection, the
// repeated search, replacing one match at a time or all (within a
// selection too), turning matches into links, protected text, the reports
// through the event, a box or nothing, and one undo step for a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/dialogs.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataFinder.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace editor_find {

class EditorFind : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxResponder([this](const TMessageBoxRequest& request) {
      Boxes.push_back(Utf8Encode(request.Text));
      return IDOK;
    });
  }
  // The responder holds this fixture's pointer, so it has to be taken away before the fixture is
  // destroyed.
  void TearDown() override { SetMessageBoxResponder(nullptr); }
  // May be called several times in one test, as the table-driven tests do: each call loads new
  // text into the same editor and fetches the cursor again. A failed ASSERT here leaves only this
  // helper, not the calling test.
  void Show(const std::vector<std::string>& lines) {
    ASSERT_TRUE(ShowLoaded(editor, Paragraphs(lines), 700, 500));
    cursor = editor.TextCursor();
  }
  // The body's paragraphs joined by "|"; objects as "#".
  std::string Text() {
    std::string out;
    for (TParagraph* p = editor.Memo()->Body()->FirstPar(); p != nullptr; p = p->Next()) {
      if (p != editor.Memo()->Body()->FirstPar()) out += "|";
      // CharCount bounds the walk, and each position gives one character or one "#", so for ASCII
      // text an index into a paragraph's part of the string is also its position in the paragraph.
      for (int32_t i = 0; i < p->CharCount; ++i) {
        out += p->IsCharObject(i) ? std::string("#")
                                  : Utf8Encode(UnicodeString(1, p->CharItem[static_cast<size_t>(i)]));
      }
    }
    return out;
  }
  // Start and length of the selection, counted through the whole text: a paragraph end takes one
  // position, so the second paragraph after "Two two" starts at 8.
  std::pair<int32_t, int32_t> Sel() {
    int32_t pos = 0, len = 0;
    editor.GetSelPosLen(pos, len);
    return {pos, len};
  }
  // Reads the option set, adds the one option and writes the set back, so the other options stay
  // as they were.
  void UndoOn() {
    TZqEditOptions options = editor.EditOptions();
    options.Include(zqActivateUndo);
    editor.SetEditOptions(options);
  }
  // Fills in the arguments that are the same in all these tests. The returned number is the count
  // of matches dealt with; a null box means there is no owner window for the report.
  int32_t Replace(const char16_t* find, const char16_t* by, TZqReplaceTextMethodOptions options,
                  HWND box = nullptr) {
    return editor.ReplaceTextMethod(find, by, options, u'*', UnicodeString(), box);
  }

  TZqCustomRtfEdit editor{nullptr};
  TZqRTFDataCursor* cursor = nullptr;
  std::vector<std::string> Boxes;
};

TEST_F(EditorFind, BackwardsFromASelectionThenTheOneBeforeThenNotFound) {
  Show({"one two one two one"});
  // "one" stands at 0, 8 and 16. The last one is selected, so the backward search has to pass over
  // the selection itself and stop at 8; its end is 8 + 3 = 11.
  editor.SetSelPosLen(16, 3, false);
  EXPECT_TRUE(editor.FindTextMethod(u"one", {zqedFindBackwards}, u'*', nullptr));
  EXPECT_EQ(Sel(), std::make_pair(8, 3));
  EXPECT_EQ(cursor->active_posinpar, 11) << "backwards the cursor stands at the match end";
  // FindNext takes no arguments: the text and the backward direction come from the search before
  // it, which leads from 8 to 0.
  EXPECT_TRUE(editor.FindNext());
  EXPECT_EQ(Sel(), std::make_pair(0, 3));
  EXPECT_TRUE(Boxes.empty());
  // Nothing lies before 0, so the repeated search fails and this first failure brings the first
  // box.
  EXPECT_FALSE(editor.FindNext());
  EXPECT_EQ(Boxes, std::vector<std::string>{"Text not found"});
  // Backwards from the very start there is nothing to find.
  editor.HideSelection();
  editor.SetCPPosition(0);
  EXPECT_FALSE(editor.FindTextMethod(u"one", {zqedFindBackwards}, u'*', nullptr));
  EXPECT_EQ(Boxes.size(), 2u);
}

TEST_F(EditorFind, FindNextRepeatsForwardsWithTheSameOptions) {
  Show({"Two two", "TWO and two"});
  // With the case matched, "Two" at 0 is passed over and "two" at 4 is the first hit.
  EXPECT_TRUE(editor.FindTextMethod(u"two", {zqedFindMatchCase}, u'*', nullptr));
  EXPECT_EQ(Sel(), std::make_pair(4, 3));
  EXPECT_EQ(cursor->active_posinpar, 4) << "forwards the cursor stands at the match start";
  EXPECT_TRUE(editor.FindNext());
  // 16 is 7 characters of the first paragraph, 1 for its end and 8 in the second; "TWO" at 8 is
  // passed over because FindNext kept the match-case option.
  EXPECT_EQ(Sel(), std::make_pair(16, 3)) << "the second paragraph, the case kept";
  EXPECT_FALSE(editor.FindNext());
  EXPECT_EQ(Boxes.size(), 1u);
  // From the start, any case.
  EXPECT_TRUE(editor.FindTextMethod(u"two", {zqedFindFromStart}, u'*', nullptr));
  // Without the match-case option "Two" at 0 counts as well, and starting from the beginning makes
  // it the first hit.
  EXPECT_EQ(Sel(), std::make_pair(0, 3));
  // An empty find text finds nothing.
  EXPECT_FALSE(editor.FindTextMethod(u"", {zqedFindFromStart}, u'*', nullptr));
  // The empty search text is reported like a failed search, which raises the number of boxes from
  // 1 to 2.
  EXPECT_EQ(Boxes.size(), 2u);
}

TEST_F(EditorFind, TheEventTakesThePlaceOfTheBoxAndMayStartAgain) {
  Show({"alpha beta alpha"});
  std::vector<std::pair<std::string, int32_t>> told;
  bool again = true;
  // The handler answers through its last parameter: setting AgainFromStart to true asks the editor
  // to repeat the failed search from the beginning of the text.
  editor.OnSearchReplaceMessage = [&](TObject* sender, const UnicodeString& message,
                                      int32_t count, bool& AgainFromStart) {
    EXPECT_EQ(sender, &editor);
    told.emplace_back(Utf8Encode(message), count);
    AgainFromStart = again;
  };
  // The selected "alpha" at 11 is the last one, so the forward search first fails, tells the
  // handler and, on its answer, finds the one at 0.
  editor.SetSelPosLen(11, 5, false);
  EXPECT_TRUE(editor.FindTextMethod(u"alpha", {}, u'*', nullptr));
  EXPECT_EQ(Sel(), std::make_pair(0, 5)) << "found again from the start";
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], std::make_pair(std::string("Text not found"), 0));
  // A handler that always asks again does not loop when nothing matches.
  EXPECT_FALSE(editor.FindTextMethod(u"gamma", {}, u'*', nullptr));
  // The search for "gamma" adds two reports to the one before: one for the first pass and one for
  // the repeat from the start, after which it ends although the handler still asks for more.
  EXPECT_EQ(told.size(), 3u);
  // Replacing reports the count.
  again = false;
  told.clear();
  // A selection would bound Replace All to the text inside it, so it is removed and the cursor put
  // at 0 to reach both matches.
  editor.HideSelection();
  editor.SetCPPosition(0);
  EXPECT_EQ(Replace(u"alpha", u"x", {zqedReplaceAll}), 2);
  ASSERT_EQ(told.size(), 1u);
  // The count reaches the handler twice, written into the message and as a number of its own.
  EXPECT_EQ(told[0], std::make_pair(std::string("Found and replaced text 2 times!"), 2));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(EditorFind, ReplaceReportsInABoxOnlyWithAnOwner) {
  Show({"red green red"});
  EXPECT_EQ(Replace(u"blue", u"x", {zqedReplaceAll}), 0);
  EXPECT_TRUE(Boxes.empty()) << "no event, no owner: silence";
  // The same call as before except for the owner window, so the box that now appears is due to the
  // owner alone.
  EXPECT_EQ(Replace(u"blue", u"x", {zqedReplaceAll}, editor.Handle()), 0);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Text not found"});
  EXPECT_EQ(Replace(u"red", u"x", {zqedReplaceAll, zqedFromStart}, editor.Handle()), 2);
  // Boxes still holds the "Text not found" from the earlier call, hence the look at the last entry
  // only.
  EXPECT_EQ(Boxes.back(), "Found and replaced text 2 times!");
  EXPECT_EQ(Text(), "x green x");
}

TEST_F(EditorFind, ReplaceAllInASelectionKeepsTheRestAndSelectsTheChangedText) {
  Show({"cat cat cat cat"});
  // The matches stand at 0, 4, 8 and 12. The selection covers 4 to 11 and so takes in the second
  // and third.
  editor.SetSelPosLen(4, 7, false);
  EXPECT_EQ(Replace(u"cat", u"tiger", {zqedReplaceAll}), 2);
  EXPECT_EQ(Text(), "cat tiger tiger cat");
  // The selection grows with its text: two times 5 letters and the space between them make 11,
  // still starting at 4.
  EXPECT_EQ(Sel(), std::make_pair(4, 11));
}

TEST_F(EditorFind, TwoSingleReplacementsTakeTwoMatchesOneAfterTheOther) {
  struct Case {
    const char* Name;
    std::string Text;
    const char16_t* Find;
    const char16_t* By;
    std::string After;
  };
  const Case cases[] = {
      {"apart", "a b a b a", u"a", u"xy", "xy b xy b a"},
      // The second match right behind the first is found.
      {"adjacent", "aaa", u"a", u"b", "bba"},
      {"the match at the paragraph end", "k k", u"k", u"mm", "mm mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Show({c.Text, "end"});
    editor.SetCPPosition(0);
    // Set back for every case, so that nothing remembered from the previous case's replacements
    // decides how this one begins.
    editor.FReplaceDialog_last_was_search = false;
    EXPECT_EQ(Replace(c.Find, c.By, {}), 1);
    // Each text begins with its match, so the first replacement is selected from 0 over the length
    // of the new text.
    const int32_t by = static_cast<int32_t>(std::u16string_view(c.By).size());
    EXPECT_EQ(Sel(), std::make_pair(0, by)) << "the new text is selected";
    // This search goes on behind the text just put in. In "a b a b a" the second match has moved
    // from 4 to 5, because "xy" is one longer than "a".
    EXPECT_EQ(Replace(c.Find, c.By, {}), 1);
    EXPECT_EQ(Text(), c.After + "|end");
  }
}

// Text that was put in is not searched again, or "a" by "aa" would never end. Matches do not
// overlap either: seven "a" hold "aaa" at 0 and at 3, and the single letter left over gives "bba".
TEST_F(EditorFind, ReplaceAllEndsAndCountsWhateverTheLengths) {
  struct Case {
    const char* Name;
    std::string Text;
    const char16_t* Find;
    const char16_t* By;
    int32_t Count;
    std::string After;
  };
  const Case cases[] = {
      {"a by aa", "a a a", u"a", u"aa", 3, "aa aa aa"},
      {"aaa by b", "aaa", u"aaa", u"b", 1, "b"},
      {"aaa by b, twice over", "aaaaaaa", u"aaa", u"b", 2, "bba"},
      {"by nothing", "xaxa", u"a", u"", 2, "xx"},
      {"an empty find text", "abc", u"", u"z", 0, "abc"},
      {"over two paragraphs", "cat|cat cat", u"cat", u"dog", 3, "dog|dog dog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> lines;
    std::string rest = c.Text;
    // Cuts the case text at each bar into paragraphs; what remains after the last bar is added
    // behind the loop, so a text without a bar becomes one paragraph.
    for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1)) {
      lines.push_back(rest.substr(0, bar));
    }
    lines.push_back(rest);
    Show(lines);
    EXPECT_EQ(Replace(c.Find, c.By, {zqedReplaceAll, zqedFromStart}), c.Count);
    EXPECT_EQ(Text(), c.After);
  }
}

TEST_F(EditorFind, KeptTextTurnsIntoLinksToItself) {
  Show({"see web and web"});
  // With zqedDontReplaceText the empty replacement does not delete the matches; they stay and get
  // a link object on either side.
  EXPECT_EQ(Replace(u"web", u"", {zqedReplaceAll, zqedDontReplaceText, zqedConvertToLink}), 2);
  EXPECT_EQ(Text(), "see #web# and #web#");
  TParagraph* par = editor.Memo()->Body()->FirstPar();
  // The first pair of objects stands at 4 and 8. It moves the second "web" from 12 to 14, and that
  // one gets its own opening object there, so its closing one is at 18.
  for (int32_t at : {4, 14}) {
    TZqTextObj* opening = par->GetObjectRef(at);
    TZqTextObj* closing = par->GetObjectRef(at + 4);
    ASSERT_NE(opening, nullptr);
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(opening->ObjType(), zqobjHyperlink);
    EXPECT_EQ(closing->ObjType(), zqobjHyperlink);
    EXPECT_EQ(opening->Source(), u"web");
    EXPECT_FALSE(opening->IsEndTag());
    EXPECT_TRUE(closing->IsEndTag());
  }
  // A match inside a link is not wrapped a second time.
  editor.SetCPPosition(0);
  // The count is 2 again although the text stays the same: matches already inside a link are still
  // counted.
  EXPECT_EQ(Replace(u"web", u"", {zqedReplaceAll, zqedDontReplaceText, zqedConvertToLink,
                                  zqedFromStart}),
            2);
  EXPECT_EQ(Text(), "see #web# and #web#");
}

TEST_F(EditorFind, ProtectedMatchesStay) {
  ASSERT_TRUE(ShowLoaded(editor, Document("\\pard {\\zqprot key} key key\\par"), 700, 500));
  editor.Memo()->SetProtectedProp(TZqProtectedProp{ppProtected});
  // The protected first "key" is neither changed nor counted, so three matches in the text give 2.
  EXPECT_EQ(Replace(u"key", u"lock", {zqedReplaceAll, zqedFromStart}), 2);
  EXPECT_EQ(Text(), "key lock lock");
}

// Replace All of the whole text of a table cell changes only that text:
// the table stays, and the new text takes the look of the first character
// it replaces, as outside tables.
TEST_F(EditorFind, ReplaceAllOfAWholeCellKeepsTheTableAndTheLook) {
  struct TCase {
    const char* File;
    std::string Before;
    std::string After;
  };
  // The empty parts between the bars are paragraphs without characters of their own; the first of
  // them is the table itself, which is why its type is checked after the replacement.
  const TCase cases[] = {
      {"replace-whole-cell-one-cell-table.rtf", "||ab ab|after", "||Q|after"},
      {"replace-whole-cell-second-row.rtf", "||x||ab ab|", "||x||Q|"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    ASSERT_TRUE(ShowLoaded(editor, ReadFile(DataPath(std::string("rtf/fuzz-11/") + c.File)), 700,
                           500));
    ASSERT_EQ(Text(), c.Before);
    uint32_t look = 0;
    for (TParagraph* p = editor.Memo()->Body()->FirstPar(); p != nullptr; p = p->Next()) {
      if (p->CharCount > 0 && p->CharItem[0] == u'a') look = p->GetCharAttr(0);
    }
    EXPECT_EQ(Replace(u"ab ab", u"Q", {zqedReplaceAll, zqedFromStart, zqedMatchCase}), 1);
    EXPECT_EQ(Text(), c.After);
    EXPECT_EQ(editor.Memo()->Body()->FirstPar()->ParagraphType(), zqIsTable);
    for (TParagraph* p = editor.Memo()->Body()->FirstPar(); p != nullptr; p = p->Next()) {
      if (p->CharCount == 1 && p->CharItem[0] == u'Q') {
        EXPECT_EQ(p->GetCharAttr(0), look);
      }
    }
  }
}

TEST_F(EditorFind, OneUndoGivesTheWholeRunBack) {
  Show({"one fish two fish", "red fish", "blue fish"});
  UndoOn();
  // Starts from an empty undo list, so that CanUndo turning false after a single Undo proves the
  // four replacements were one step.
  editor.UndoClear();
  const std::string before = Text();
  EXPECT_EQ(Replace(u"fish", u"cat", {zqedReplaceAll, zqedFromStart}), 4);
  EXPECT_EQ(Text(), "one cat two cat|red cat|blue cat");
  ASSERT_TRUE(editor.CanUndo());
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Text(), before);
  EXPECT_FALSE(editor.CanUndo()) << "one step";
}

// The text of every paragraph of a block joined by "|".
std::string BlockText(TZqRTFDataBlock* block) {
  std::string out;
  for (TParagraph* p = block != nullptr ? block->FirstPar() : nullptr; p != nullptr; p = p->Next()) {
    if (!out.empty()) out += "|";
    out += Utf8Encode(p->WideText().substr(0, static_cast<size_t>(std::max(p->CharCount, 0))));
  }
  return out;
}

// Replace All reaches every text of the document alike, whichever text
// the cursor is in: the body, the header, the footer, a note and a text
// box, counted together and taken back by one undo. A selection bounds it
// to the matches inside, as before.
TEST_F(EditorFind, ReplaceAllReachesEveryTextAndOneUndoTakesItBack) {
  // "text" occurs six times in all: once in the header, once in the footer, twice in the body,
  // once in the note and once in the text box added below.
  ASSERT_TRUE(ShowLoaded(
      editor,
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
      "{\\header\\pard\\plain\\fs22 Foxtrot header text.\\par}"
      "{\\footer\\pard\\plain\\fs22 Golf footer text.\\par}"
      "\\pard\\plain\\fs22 Hotel body text{\\super\\chftn}{\\footnote\\pard\\plain\\fs20"
      "{\\super\\chftn} Kilo note text.} here.\\par"
      "\\pard\\plain\\fs22 India body text.\\par}",
      700, 500));
  cursor = editor.TextCursor();
  UndoOn();
  ASSERT_NE(editor.InputTextbox("Tango box text.", 3000, 1500, false), nullptr);
  TZqRTFDataCollectionBase& data = *editor.RTFData();
  // Looks up a block by its kind in the list that the finder itself gives out. The cast on the
  // null pointer gives both returns the same type, which the lambda's deduced return type
  // requires.
  auto first = [&data](TZqPagePropertyKind kind) {
    for (TZqRTFDataBlock* block : TZqTextFinder::Texts(data)) {
      if (block->Kind() == kind) return block;
    }
    return static_cast<TZqRTFDataBlock*>(nullptr);
  };
  TZqRTFDataBlock* body = editor.Memo()->Body();
  TZqRTFDataBlock* header = first(zqIsHeader);
  TZqRTFDataBlock* footer = first(zqIsFooter);
  TZqRTFDataBlock* note = first(zqIsFootnote);
  TZqRTFDataBlock* box = first(zqIsOwnerSelected);
  ASSERT_TRUE(header && footer && note && box);
  // Captures by reference and reads the blocks anew at each call, so the same lambda serves for
  // the state before, after and undone.
  auto all = [&] {
    return BlockText(body) + " / " + BlockText(header) + " / " + BlockText(footer) + " / " +
           BlockText(note) + " / " + BlockText(box);
  };
  const std::string before = all();
  std::string after = before;
  // Builds the expected text from the original. The next search starts 5 further on, right behind
  // the inserted "words".
  for (size_t at = after.find("text"); at != std::string::npos; at = after.find("text", at + 5)) {
    after.replace(at, 4, "words");
  }
  struct TCase {
    const char* Name;
    TZqRTFDataBlock* Start;
    bool FromStart;
  };
  for (const TCase& c : {TCase{"from the body's start", body, true},
                         TCase{"from the middle of the body", body, false},
                         TCase{"from the footer", footer, true},
                         TCase{"from the note", note, false}}) {
    SCOPED_TRACE(c.Name);
    editor.UndoClear();
    cursor->SetRTFData(c.Start);
    TParagraph* home = c.Start->FirstPar();
    // Position 5 lies before the first match of both the body and the note, so the longer
    // replacement does not shift it and the cursor can be expected exactly there afterwards.
    const int32_t homePos = c.FromStart ? 0 : 5;
    cursor->MoveTo(home, homePos, false);
    TZqReplaceTextMethodOptions options{zqedReplaceAll};
    if (c.FromStart) options.Include(zqedFromStart);
    Boxes.clear();
    EXPECT_EQ(Replace(u"text", u"words", options, editor.Handle()), 6);
    EXPECT_EQ(Boxes, std::vector<std::string>{"Found and replaced text 6 times!"});
    EXPECT_EQ(all(), after);
    EXPECT_EQ(cursor->RTFData(), c.Start) << "the cursor stays in its text";
    EXPECT_EQ(cursor->active_paragraph, home);
    EXPECT_EQ(cursor->active_posinpar, homePos);
    ASSERT_TRUE(editor.CanUndo());
    // The undo is also what prepares the next case, which needs all six matches back.
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(all(), before);
    EXPECT_FALSE(editor.CanUndo()) << "one step";
  }
  // A selection in the body bounds Replace All to the body's matches in it.
  cursor->SetRTFData(body);
  // 15 positions are just "Hotel body text", so one match is inside; the one in the second
  // paragraph and those in the other texts are outside.
  editor.SetSelPosLen(0, 15, false);
  EXPECT_EQ(Replace(u"text", u"words", {zqedReplaceAll}), 1);
  EXPECT_EQ(BlockText(header), "Foxtrot header text.");
  EXPECT_EQ(BlockText(note).find("words"), std::string::npos);
}

}  // namespace editor_find
