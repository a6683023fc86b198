// The cursor-position API: characters, words, lines and paragraphs at the
// cursor, linear positions and counts, the active paragraph, and the
// commands that undo, select, move and scroll and the spell-check hooks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqFont.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// Common ground for the tests: a shown editor plus shortcuts to its cursor and body. Both pointers
// are null until Load() has run, so Par(), At() and Text() may be used only after it.
class EditorCursorApi : public ::testing::Test {
protected:
  void SetUp() override { editor.ShowAndSettle(600, 400); }

  // May be called several times in one test; the old text is cleared first and the two pointers
  // are fetched anew. A failed ASSERT leaves only this helper, not the calling test, which then
  // runs on with stale or null pointers.
  void Load(const std::string& rtf) {
    editor.ClearEx(false, false, false);
    ASSERT_TRUE(LoadRTF(editor, rtf));
    ASSERT_TRUE(editor.CheckHasBody());
    Pump();
    cursor = editor.TextCursor();
    body = editor.Memo()->Body();
    cursor->MoveTo(body->FirstPar(), 0);
  }
  // Counts from 0 along Next(), so a table is one paragraph here and its cells are not visited.
  // Past the last paragraph the result is null, which some tests use to show that no further
  // paragraph exists.
  TParagraph* Par(int n) {
    TParagraph* p = body->FirstPar();
    for (int i = 0; i < n && p != nullptr; ++i) p = p->Next();
    return p;
  }
  // MoveTo() may answer false when the cursor is already at the place, so the position itself is
  // accepted as success too. The selection of an earlier step is dropped first.
  void At(int par, int pos) {
    cursor->HideSelection();
    ASSERT_TRUE(cursor->MoveTo(Par(par), pos) || (cursor->active_paragraph == Par(par) &&
                                                  cursor->active_posinpar == pos));
  }
  std::u16string Text(int par) { return Par(par)->WideText(); }

  TLoggedEditor editor;
  TZqRTFDataCursor* cursor = nullptr;
  TZqRTFDataBlock* body = nullptr;
};

// ------------------------------------------------------- characters

TEST_F(EditorCursorApi, CharactersAtTheEndsOfAParagraph) {
  Load(Paragraphs({"abc", "de"}));
  // The reads answer 13 wherever the paragraph has no character, before its start as well as at
  // its end. In "abc" at position 2 the character is c, the one before it is b, and index 1 means
  // position 3, the end, hence 13.
  struct Case {
    int par, pos;
    char16_t at, before, plusOne;
  } cases[] = {
      {0, 0, u'a', 13, u'b'},   // the start: nothing before
      {0, 2, u'c', u'b', 13},   // the last character: the end after it
      {0, 3, 13, u'c', 13},     // the paragraph end
      {1, 0, u'd', 13, u'e'},   // the next paragraph starts anew
  };
  for (const Case& c : cases) {
    At(c.par, c.pos);
    SCOPED_TRACE(testing::Message() << c.par << "/" << c.pos);
    EXPECT_EQ(editor.CPWideChar(), c.at);
    EXPECT_EQ(editor.CPPrevWideChar(), c.before);
    EXPECT_EQ(editor.GetCPCharPlusIndex(1), c.plusOne);
    // The characters in the table are all ASCII, so narrowing them loses nothing.
    EXPECT_EQ(editor.CPChar(), static_cast<char>(c.at));
  }
  At(0, 1);
  // Position 1 minus 5 is -4, before the start, and is answered like the place before the first
  // character.
  EXPECT_EQ(editor.GetCPCharPlusIndex(-5), 13);
  // Without a cursor paragraph every read answers 0.
  TParagraph* keep = cursor->active_paragraph;
  cursor->active_paragraph = nullptr;
  EXPECT_EQ(editor.CPWideChar(), 0);
  EXPECT_EQ(editor.CPPrevWideChar(), 0);
  EXPECT_EQ(editor.GetCPCharPlusIndex(1), 0);
  EXPECT_EQ(editor.CPCharAttr(), 0u);
  EXPECT_EQ(editor.CPPar(), u"");
  EXPECT_EQ(editor.CPWord(), u"");
  // Put back so that the fixture is taken down with a valid cursor.
  cursor->active_paragraph = keep;
}

TEST_F(EditorCursorApi, CharacterWritesChangeOnlyCharactersInsideTheParagraph) {
  Load(Paragraphs({"abcd"}));
  At(0, 2);
  // The flag is cleared first, so finding it set afterwards proves that the write asked for the
  // paragraph to be initialised again.
  Par(0)->prop.Exclude(paprMustInit);
  editor.SetCPPrevChar('X');  // the one before the cursor
  EXPECT_EQ(Text(0), u"aXcd");
  EXPECT_TRUE(Par(0)->prop.Contains(paprMustInit));
  editor.SetCPWideChar(u'\u00e9');  // the one at it
  EXPECT_EQ(Text(0), u"aX\u00e9d");
  // Relative to the cursor at 2: index 1 is position 3, the last character. Index 2 below would be
  // position 4, which equals CharCount and is no longer a character.
  editor.SetCPCharPlusIndex(1, u'Z');
  EXPECT_EQ(Text(0), u"aX\u00e9Z");
  editor.SetCPCharPlusIndex(2, u'!');  // the paragraph end: ignored
  At(0, 0);
  editor.SetCPPrevChar('!');  // nothing before the start
  At(0, 4);
  editor.SetCPWideChar(u'!');  // nothing at the end
  EXPECT_EQ(Text(0), u"aX\u00e9Z");
  // The ignored writes must not lengthen the paragraph either.
  EXPECT_EQ(Par(0)->CharCount, 4);
}

TEST_F(EditorCursorApi, CharAttrAtTheEndReadsTheNextParagraphsFirstCharacter) {
  Load(Document("\\pard plain\\par\n\\pard\\par\n\\pard {\\b bold} text\n"));
  const uint32_t boldEntry = Par(2)->GetCharAttr(0);
  // The two entries have to differ, or the comparisons below would hold whichever paragraph was
  // read.
  ASSERT_NE(boldEntry, Par(0)->GetCharAttr(0));
  At(1, 0);  // the empty paragraph
  // The empty paragraph has no character to read, so the attribute comes from the first character
  // of the paragraph after it.
  EXPECT_EQ(editor.CPCharAttr(), boldEntry);
  At(0, 5);  // the end of "plain": the empty paragraph has none either
  EXPECT_EQ(editor.CPCharAttr(), boldEntry);
  At(0, 1);
  EXPECT_EQ(editor.CPCharAttr(), Par(0)->GetCharAttr(1));
  // Writing works on the character at the cursor, here position 1 of the first paragraph.
  editor.SetCPCharAttr(boldEntry);
  EXPECT_EQ(Par(0)->GetCharAttr(1), boldEntry);
  At(2, 9);  // the end of the text
  // "bold text" has nine characters and no paragraph follows, so nothing is left to read and the
  // answer is 0.
  EXPECT_EQ(editor.CPCharAttr(), 0u);
}

// -------------------------------------------------------------- words, lines

TEST_F(EditorCursorApi, WordAtTheCursorAndItsReplacement) {
  Load(Paragraphs({"one two, three"}));
  // foundPos is the index of the word's first character, or the cursor itself when no word touches
  // it. At 3 the cursor stands directly behind "one", which still counts. At 8 the comma is on its
  // left and a blank on its right, so the word is empty and foundPos is 8.
  struct Case {
    int pos;
    const char16_t* word;
    int foundPos;
    bool space;
  } cases[] = {
      {0, u"one", 0, false},    // at the start
      {2, u"one", 0, false},    // inside
      {3, u"one", 0, false},    // on the blank after it
      {5, u"two", 4, true},     // after a blank
      {8, u"", 8, true},        // between the comma and the blank
      {14, u"three", 9, true},  // at the paragraph end
  };
  for (const Case& c : cases) {
    At(0, c.pos);
    SCOPED_TRACE(c.pos);
    EXPECT_EQ(editor.CPWord(), c.word);
    EXPECT_EQ(editor.FGetCPWordFoundPos, c.foundPos);
    EXPECT_EQ(editor.FSpaceAtGetCPWordFoundPos, c.space);
  }
  At(0, 5);
  editor.FCPWordModified = false;
  // The word around the cursor is replaced as a whole, although the cursor stands inside it. "two"
  // began at 4 and "seven" has five letters, so the cursor ends behind the new word at 4 + 5 = 9.
  editor.SetCPWord(u"seven");
  EXPECT_EQ(Text(0), u"one seven, three");
  EXPECT_EQ(cursor->active_posinpar, 9);
  EXPECT_TRUE(editor.FCPWordModified);
  EXPECT_TRUE(editor.PendingUpdate(1));
  // While the completed-word event runs the word ends at the cursor.
  At(0, 6);
  // The cursor at 6 stands inside "seven", which begins at 4. Normally the whole word would be
  // returned; with the flag set only positions 4 and 5, "se", belong to it.
  editor.FInAfterCompleteWordEvent = true;
  EXPECT_EQ(editor.CPWord(), u"se");
  editor.FInAfterCompleteWordEvent = false;
}

TEST_F(EditorCursorApi, LineAndParagraphText) {
  Load(Paragraphs({"first paragraph", "second"}));
  At(0, 3);
  EXPECT_EQ(editor.CPPar(), u"first paragraph");
  // The paragraph fits on one line of the 600 wide window, so line and paragraph text are the same
  // and the line is 5 + 1 + 9 = 15 characters long.
  EXPECT_EQ(editor.CPLine(), u"first paragraph");
  EXPECT_EQ(editor.ActiveLineStart(), 0);
  EXPECT_EQ(editor.ActiveLineLen(), 15);
  editor.SetCPPar(u"one");
  EXPECT_EQ(Text(0), u"one");
  // The cursor must not be left behind the end of the shorter text.
  EXPECT_LE(cursor->active_posinpar, 3);
  At(1, 2);
  editor.SetCPLine(u"2nd line");
  EXPECT_EQ(Text(1), u"2nd line");
  // "second" has only six characters, so position 7 is new. It must have taken over the attribute
  // of the text it replaces.
  EXPECT_EQ(Par(1)->GetCharAttr(7), Par(1)->GetCharAttr(0));
}

// ------------------------------------------------------- linear positions

TEST_F(EditorCursorApi, SelStartAndSelLength) {
  Load(Paragraphs({"abcdefghij", "klmno"}));
  // Linear positions start at 0 and a paragraph end takes one: the first paragraph covers 0 to 9,
  // its end is 10 and "klmno" begins at 11.
  editor.SetSelStart(5);
  EXPECT_EQ(editor.CPPosition(), 5);
  editor.SetSelLength(3);
  int32_t pos = 0, len = 0;
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(len, 3);
  // Setting the length moves the cursor to the end of the selection, 5 + 3 = 8, while SelStart()
  // still reports 5.
  EXPECT_EQ(editor.CPPosition(), 8);
  EXPECT_EQ(editor.SelStart(), 5);
  EXPECT_EQ(editor.SelLength(), 3);
  EXPECT_EQ(cursor->GetSelTextW(), u"fgh");
  // Across the paragraph end (it counts one).
  editor.SetSelStart(8);
  editor.SetSelLength(5);
  // Only the two characters at each end are compared, which leaves open how the paragraph end
  // between them is written. The five positions from 8 are i, j, the end, k and l.
  EXPECT_EQ(cursor->GetSelTextW().substr(0, 2), u"ij");
  EXPECT_EQ(cursor->GetSelTextW().substr(cursor->GetSelTextW().size() - 2), u"kl");
  EXPECT_EQ(editor.CPPosition(), 13);
  // 0 with a selection removes it.
  editor.SetSelLength(0);
  EXPECT_FALSE(cursor->IsSelected());
  // Without a selection SelStart() is simply the cursor position.
  EXPECT_EQ(editor.SelStart(), editor.CPPosition());
}

TEST_F(EditorCursorApi, CPPositionSetsTheCursorAndLeavesSelectionMode) {
  Load(Paragraphs({"ab", "cd"}));
  // In this mode cursor moves extend a selection, so SetCPPosition() has to switch it off to place
  // the cursor only.
  cursor->SetSelectText(true);
  editor.SetCPPosition(4);
  EXPECT_FALSE(cursor->SelectText());
  EXPECT_EQ(cursor->active_paragraph, Par(1));
  // Position 4 is the second character of "cd": two characters, one paragraph end, then c at 3 and
  // d at 4.
  EXPECT_EQ(cursor->active_posinpar, 1);
  EXPECT_EQ(editor.CPPosition(), 4);
  // A cursor in its block without a paragraph starts at the first one.
  cursor->active_paragraph = nullptr;
  editor.SetCPPosition(1);
  EXPECT_EQ(cursor->active_paragraph, Par(0));
  EXPECT_EQ(cursor->active_posinpar, 1);
}

TEST_F(EditorCursorApi, ParagraphNumberAndPositionInParagraph) {
  Load(Paragraphs({"ab", "cdef", "g"}));
  At(1, 3);
  EXPECT_EQ(editor.CPParNr(), 1);
  EXPECT_EQ(editor.CPPosInPar(), 3);
  editor.SetCPPosInPar(1);
  EXPECT_EQ(cursor->active_posinpar, 1);
  EXPECT_EQ(cursor->active_paragraph, Par(1));
  // Paragraph numbers start at 0 and the cursor goes to the start of the chosen paragraph,
  // whatever its position was before.
  editor.SetCPParNr(2);
  EXPECT_EQ(cursor->active_paragraph, Par(2));
  EXPECT_EQ(cursor->active_posinpar, 0);
  editor.SetCPParNr(40);  // stops at the last
  EXPECT_EQ(cursor->active_paragraph, Par(2));
}

TEST_F(EditorCursorApi, ConvertToCPPositionSkipsObjectsAndCountsParagraphEnds) {
  Load(Paragraphs({"ab", "cd"}));
  // count selects the n-th visible character and the result is its linear position, with forCR
  // added for each paragraph end passed. The third one is c: two characters lie before it, so the
  // result is 2 + 1 = 3, or 2 with forCR 0. A count of 9 runs through everything: 2 + 1 + 2 + 1 =
  // 6.
  struct Case {
    int count, forCR, expected;
  } cases[] = {
      {3, 1, 3},   // the first character of the second paragraph
      {1, 1, 0},   // the first character
      {2, 1, 1},   // the last of the first paragraph
      {3, 0, 2},   // paragraph ends not counted
      {9, 1, 6},   // past the text: all of it
      {0, 1, 0},   // nothing to count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor.ConvertToCPPosition(c.count, c.forCR), c.expected)
        << c.count << "/" << c.forCR;
  }
  // An object placeholder is not a visible character.
  auto obj = std::make_unique<TZqTextObj>();
  obj->_SetObjType(zqobjBookmark);
  Par(0)->Insert(1, std::move(obj), u'\x01', 0);  // a<obj>b
  EXPECT_EQ(editor.ConvertToCPPosition(2, 1), 2);
  // The placeholder is not counted as visible but still takes a position: c follows a, the object,
  // b and the paragraph end, so it is at 4.
  EXPECT_EQ(editor.ConvertToCPPosition(3, 1), 4);
}

TEST_F(EditorCursorApi, InsertParLeavesAnEmptyParagraphAfterTheCursor) {
  Load(Paragraphs({"abcd"}));
  At(0, 2);
  TParagraph* first = Par(0);
  // Recording is on and the buffer empty, so the checks after the call show that InsertPar()
  // records nothing and leaves the switch as it found it.
  body->SetActivateUNDO(true);
  editor.UndoClear();
  TParagraph* inserted = editor.InsertPar();
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_TRUE(body->ActivateUNDO());
  ASSERT_NE(inserted, nullptr);
  // The paragraph is split twice at the cursor: "ab", the new empty one, and "cd". The cursor
  // stays at the end of "ab" and does not follow the new paragraph.
  EXPECT_EQ(Text(0), u"ab");
  EXPECT_EQ(Par(1), inserted);
  EXPECT_EQ(inserted->CharCount, 0);
  EXPECT_EQ(Text(2), u"cd");
  EXPECT_EQ(cursor->active_paragraph, first);
  EXPECT_EQ(cursor->active_posinpar, 2);
  // At the end one split is enough.
  At(2, 2);
  TParagraph* atEnd = editor.InsertPar();
  EXPECT_EQ(Par(3), atEnd);
  EXPECT_EQ(atEnd->CharCount, 0);
  EXPECT_EQ(Par(4), nullptr);
}

TEST_F(EditorCursorApi, ActiveParagraphAndActiveTextAreFoundOrMadeVisible) {
  Load(Paragraphs({"ab", "cd"}));
  EXPECT_EQ(editor.ActivePar(), Par(0));
  EXPECT_EQ(editor.ActiveFirstPar(), Par(0));
  EXPECT_EQ(editor.FirstPar(), Par(0));
  EXPECT_EQ(editor.LastPar(), Par(1));
  EXPECT_EQ(editor.CheckActiveText(false), body);
  // Without a cursor paragraph the body is tried first.
  cursor->active_paragraph = nullptr;
  EXPECT_EQ(editor.ActivePar(), Par(0));
  // Nothing shown and the cursor in no block: only MakeVisible finds one.
  cursor->SetRTFData(nullptr);
  editor.Memo()->SetDisplayedText(nullptr);
  EXPECT_THROW(editor.CheckActiveText(false), Exception);
  // Cleared beforehand, so that finding it set shows that making the body visible also asked for
  // the data to be initialised.
  editor.FNeedInitRTFData = false;
  EXPECT_EQ(editor.CheckActiveText(true), body);
  EXPECT_TRUE(editor.FNeedInitRTFData);
  EXPECT_EQ(editor.Memo()->DisplayedText(), body);
  // Writing the paragraph of another block moves the cursor into it.
  editor.SetActiveParagraph(Par(1));
  EXPECT_EQ(cursor->RTFData(), body);
  EXPECT_EQ(editor.ActiveParagraph(), Par(1));
}

TEST_F(EditorCursorApi, ActiveParagraphOntoAShorterParagraphKeepsThePositionInside) {
  Load(Paragraphs({"long paragraph", "ab"}));
  At(0, 10);
  editor.SetActiveParagraph(Par(1));
  EXPECT_EQ(editor.ActiveParagraph(), Par(1));
  // Position 10 does not exist in "ab" and is cut to its length, 2. The linear position is then 14
  // characters, one paragraph end and 2, which makes 17.
  EXPECT_EQ(cursor->active_posinpar, 2);
  EXPECT_EQ(editor.CPPosition(), 17);
  EXPECT_EQ(editor.CPWideChar(), 13);
  EXPECT_EQ(editor.CPPrevWideChar(), u'b');
  // A longer paragraph keeps the position as it is.
  At(1, 1);
  editor.SetActiveParagraph(Par(0));
  EXPECT_EQ(cursor->active_posinpar, 1);
}

TEST_F(EditorCursorApi, BeginningAndEndOfText) {
  // In a text of one empty paragraph the start and the end coincide, so all four answers are true
  // at once.
  Load(Paragraphs({""}));
  EXPECT_TRUE(editor.Bof());
  EXPECT_TRUE(editor.Eof());
  EXPECT_TRUE(editor.IsFirstLine());
  EXPECT_TRUE(editor.IsLastLine());
  Load(Paragraphs({"ab", "cd"}));
  // The end of the first paragraph, 0/2, is neither start nor end of the text; Eof() needs the
  // last position of the last paragraph.
  struct Case {
    int par, pos;
    bool bof, eof, firstLine, lastLine;
  } cases[] = {
      {0, 0, true, false, true, false},
      {0, 2, false, false, true, false},
      {1, 0, false, false, false, true},
      {1, 2, false, true, false, true},
  };
  for (const Case& c : cases) {
    At(c.par, c.pos);
    SCOPED_TRACE(testing::Message() << c.par << "/" << c.pos);
    EXPECT_EQ(editor.Bof(), c.bof);
    EXPECT_EQ(editor.Eof(), c.eof);
    EXPECT_EQ(editor.IsFirstLine(), c.firstLine);
    EXPECT_EQ(editor.IsLastLine(), c.lastLine);
  }
  EXPECT_FALSE(editor.IsEmpty());
  editor.ClearEx(false, false, false);
  EXPECT_TRUE(editor.IsEmpty());
}

TEST_F(EditorCursorApi, LogicalParagraphEnd) {
  // An empty paragraph followed by one indented with two blanks starts a
  // new logical paragraph.
  Load(Paragraphs({"one", "two", "", "  three", "four"}));
  At(0, 1);
  // The end of "  three": 4 + 4 + 1 + 7.
  EXPECT_EQ(editor.CPLogicalParagraphEnd(), 16);
  At(3, 0);
  // After the 16 positions above come one paragraph end and the four characters of "four", 21 in
  // all.
  EXPECT_EQ(editor.CPLogicalParagraphEnd(), 21);  // none follows: the text's end
}

TEST_F(EditorCursorApi, SmallMovesForwardToTheCursor) {
  Load(Paragraphs({"ab", "cd"}));
  // The cursor is at a paragraph end, so a single step forward already enters the next paragraph
  // and a single step back returns.
  At(0, 2);
  EXPECT_TRUE(editor.CPMoveNext());
  EXPECT_EQ(cursor->active_paragraph, Par(1));
  EXPECT_TRUE(editor.CPMoveBack());
  EXPECT_EQ(cursor->active_paragraph, Par(0));
  EXPECT_TRUE(editor.CPMoveDownPar());
  EXPECT_EQ(cursor->active_paragraph, Par(1));
  EXPECT_TRUE(editor.CPMoveUpPar());
  EXPECT_EQ(cursor->active_paragraph, Par(0));
  EXPECT_FALSE(editor.Printing());
  editor.FPrinting = 1;
  EXPECT_TRUE(editor.Printing());
  editor.FPrinting = 0;
}

// ------------------------------------------------------------ positions

TEST_F(EditorCursorApi, GetPositionCountsParagraphsAndLines) {
  Load(Paragraphs({"ab", "cd"}));
  At(1, 1);
  // Starting from -1, a value that is not expected for any of them, an output left unwritten is
  // noticed.
  int32_t pos = -1, lin = -1, par = -1, inPar = -1;
  editor.GetPosition(pos, lin, par, inPar);
  // This count leaves the paragraph end out: two characters of "ab" and one of "cd" make 3.
  // CPPosition() counts the end and would give 4 for the same place, so the two must not be mixed.
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(par, 1);
  EXPECT_EQ(inPar, 1);
  EXPECT_EQ(lin, 1);
  EXPECT_EQ(editor.CPLineNr(), 1);
}

TEST_F(EditorCursorApi, SetPositionByCountsLinesOrParagraphs) {
  Load(Paragraphs({"ab", "cd", "efgh", "ij"}));
  // A 0 means that the argument is not given, so the first one that is set decides how the target
  // is found. Lines and paragraphs count from 0, and a linear position includes paragraph ends: 4
  // is the second character of "cd".
  struct Case {
    int topos, tolin, topar, inPar;
    int par, pos;
  } cases[] = {
      {0, 0, 2, 1, 2, 1},   // only the paragraph: its position
      {0, 0, 0, 2, 0, 2},   // paragraph 0 with a position
      {0, 2, 0, 0, 2, 0},   // the third line starts the third paragraph
      {0, 0, 9, 1, 3, 2},   // beyond the last paragraph: its end
      {4, 0, 0, 0, 1, 1},   // a linear position
      {0, 0, 0, 0, 0, 0},   // all zero: position 0
  };
  for (const Case& c : cases) {
    // The start differs from every target in the table, so each case, the one with all zeros too,
    // has to move the cursor.
    At(0, 1);
    editor.SetPosition(c.topos, c.tolin, c.topar, c.inPar);
    SCOPED_TRACE(testing::Message() << c.topos << "," << c.tolin << "," << c.topar << ","
                                    << c.inPar);
    EXPECT_EQ(cursor->active_paragraph, Par(c.par));
    EXPECT_EQ(cursor->active_posinpar, c.pos);
  }
  editor.SetCPLineNr(3);
  EXPECT_EQ(cursor->active_paragraph, Par(3));
}

TEST_F(EditorCursorApi, ScrollToPositionPutsThePositionAtTheGivenWindowPoint) {
  std::string words;
  // Many short paragraphs make the desk much higher than the window, so the target can be scrolled
  // to the requested height without meeting either end of the desk.
  for (int i = 0; i < 120; ++i) words += "\\pard Line " + std::to_string(i) + "\\par\n";
  Load(Document(words));
  TZqRTFEnginePaint* engine = editor.Memo();
  ASSERT_GT(engine->DeskHeight(), 1000);
  const int32_t target = body->GetPosition(Par(60), 2);
  editor.ScrollToPosition(target, 20, 50);
  int32_t page = 0, x = 0, y = 0;
  // With zqCalcScrolling the result takes the scroll offset into account, so y can be compared
  // directly with the 50 passed in.
  ASSERT_TRUE(engine->GetXYPositionAtRTF(body, Par(60), 2, page, x, y,
                                         TZqGetXYPositionAtRTFModes{zqCalcScrolling}));
  EXPECT_EQ(y, 50);
  EXPECT_GT(engine->TopOffset(), 0);
  // The view cannot go before the desk's start.
  editor.ScrollToPosition(0, 0, 300);
  // Showing position 0 at height 300 would need a negative offset, so the offset stops at 0.
  EXPECT_EQ(engine->TopOffset(), 0);
  // A position outside the text changes nothing.
  editor.ScrollToPosition(target, 0, 0);
  const int32_t top = engine->TopOffset();
  editor.ScrollToPosition(1000000, 0, 0);
  EXPECT_EQ(engine->TopOffset(), top);
}

// ----------------------------------------------------------------- undo

TEST_F(EditorCursorApi, UndoAndRedoRestoreTextAndPostTheirCodes) {
  Load(Paragraphs({"abc"}));
  // Redo is an option of its own; it is switched on before the change so that the undone step is
  // kept for Redo().
  editor.SetEditOptions(editor.EditOptions() + TZqEditOptions{zqActivateRedo});
  editor.UndoClear();
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_FALSE(editor.Undo());
  At(0, 3);
  ASSERT_TRUE(editor.Memo()->InputString(u"xy", false, 0));
  EXPECT_EQ(Text(0), u"abcxy");
  ASSERT_TRUE(editor.CanUndo());
  editor.Clear();
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Text(0), u"abc");
  EXPECT_TRUE(editor.Modified());
  // The code may still be waiting or may have been delivered already, so either state is accepted.
  EXPECT_TRUE(editor.PendingUpdate(7) || editor.Count(7) > 0);
  EXPECT_TRUE(editor.PendingUpdate(55) || editor.Count(55) > 0);
  ASSERT_TRUE(editor.CanRedo());
  EXPECT_TRUE(editor.Redo());
  EXPECT_EQ(Text(0), u"abcxy");
  // Only one step was undone, so a second Redo() finds nothing and says so.
  EXPECT_FALSE(editor.Redo());
}

TEST_F(EditorCursorApi, UndoThatLeavesTheCursorAtTheStartPutsItBack) {
  Load(Paragraphs({"abc", "def"}));
  // One level that stores the cursor at the text's start and changes the
  // first paragraph; the cursor then goes on to the second.
  auto record = [&] {
    editor.UndoClear();
    editor.StartUndolevel();
    At(0, 0);
    // The cursor is stored at position 0 before the text changes, so undoing the level also moves
    // the cursor there. The move to the second paragraph comes after the level is closed and is
    // not part of it.
    editor.UndoBufferSaveTo(Par(0), zquStoreCursorPos, zqutReplace);
    editor.UndoBufferSaveTo(Par(0), zquReplaceParText, zqutReplace);
    Par(0)->ReplaceW(0, 1, u"A");
    editor.EndUndolevel();
    At(1, 2);
  };
  // The document alone leaves the cursor at position 0 ...
  record();
  // Called on the document directly, past the editor, to show what the cursor does without the
  // editor's correction.
  editor.RTFData()->Undo();
  EXPECT_EQ(Text(0), u"abc");
  EXPECT_EQ(editor.CPPosition(), 0);
  // ... the editor puts it back where it was.
  record();
  ASSERT_TRUE(editor.CanUndo());
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Text(0), u"abc");
  // Three characters, one paragraph end and position 2 make 6, the place where record() left the
  // cursor.
  EXPECT_EQ(editor.CPPosition(), 6);
  EXPECT_EQ(cursor->active_paragraph, Par(1));
  EXPECT_EQ(cursor->active_posinpar, 2);
}

// ------------------------------------------------------------ selection

TEST_F(EditorCursorApi, HideAndClearSelection) {
  Load(Paragraphs({"abcdef"}));
  EXPECT_FALSE(editor.HideSelection());
  editor.SetSelPosLen(1, 2, true);
  EXPECT_TRUE(cursor->IsSelected());
  // Set by hand, because hiding the selection has to invalidate the paint buffer; otherwise the
  // old highlight could be drawn again.
  editor.Memo()->_DBufferIsValid = true;
  EXPECT_TRUE(editor.HideSelection());
  EXPECT_FALSE(cursor->IsSelected());
  EXPECT_FALSE(editor.Memo()->_DBufferIsValid);

  editor.SetSelPosLen(1, 2, false);
  editor.SetEditOptions(editor.EditOptions() + TZqEditOptions{zqActivateUndo});
  editor.UndoClear();
  // The block's own recording is switched off while the editor's undo option is on, which is the
  // case in which ClearSelection() has to switch recording on for a moment itself.
  body->SetActivateUNDO(false);
  EXPECT_TRUE(editor.ClearSelection(false, true));
  EXPECT_EQ(Text(0), u"adef");
  // The deletion was recorded although the block records nothing itself,
  // and the block's switch is as it was.
  EXPECT_TRUE(editor.CanUndo());
  EXPECT_FALSE(body->ActivateUNDO());
  // Which of these codes is posted is left open; one of them must be waiting so that the change
  // gets shown.
  EXPECT_TRUE(editor.PendingUpdate(1) || editor.PendingUpdate(54) || editor.PendingUpdate(16));
}

TEST_F(EditorCursorApi, SelectAllFollowsTheOptionsAndTheProtection) {
  Load(Paragraphs({"abc", "de"}));
  editor.SelectAll();
  int32_t pos = 0, len = 0;
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 0);
  // 3 + 1 + 2: the end between the paragraphs counts, the end of the last one does not.
  EXPECT_EQ(len, 6);

  // A selection of one character serves as a marker: with the option set, SelectAll() must leave
  // it exactly as it is.
  editor.SetSelPosLen(1, 1, false);
  editor.SetEditOptionsEx(editor.EditOptionsEx() + TZqEditOptionsEx{zqDisableSelectAll});
  editor.SelectAll();
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(len, 1);
  editor.SetEditOptionsEx(editor.EditOptionsEx() - TZqEditOptionsEx{zqDisableSelectAll});
}

TEST_F(EditorCursorApi, SelectWordLineAndParagraph) {
  Load(Paragraphs({"one two three", "next"}));
  // The edges matter here: 4 is the first letter of "two", 7 is the blank directly behind it and
  // 13 is the end of the paragraph. All three still select the word they touch.
  struct Case {
    int pos;
    const char16_t* word;
  } cases[] = {{5, u"two"}, {4, u"two"}, {7, u"two"}, {0, u"one"}, {13, u"three"}};
  for (const Case& c : cases) {
    At(0, c.pos);
    editor.SelectWord();
    EXPECT_EQ(cursor->GetSelTextW(), c.word) << c.pos;
  }
  At(0, 2);
  editor.SelectParagraph();
  EXPECT_EQ(cursor->GetSelTextW(), u"one two three");
  // Given a paragraph, the call ignores where the cursor is.
  editor.SelectParagraph(Par(1));
  EXPECT_EQ(cursor->GetSelTextW(), u"next");
  At(1, 1);
  editor.SelectLine();
  EXPECT_EQ(cursor->GetSelTextW(), u"next");
}

TEST_F(EditorCursorApi, SelectCellAddsAndRemovesCellsOfOneTable) {
  Load(Document("\\pard before\\par\n"
                "\\trowd\\cellx1500\\cellx3000\\cellx4500\\intbl A\\cell B\\cell C\\cell\\row\n"
                "\\trowd\\cellx1500\\cellx3000\\cellx4500\\intbl D\\cell E\\cell F\\cell\\row\n"
                "\\pard after\n"));
  // The whole table is a single paragraph at the top level; its cells are reached through
  // GetCell() with row and column counted from 0.
  TParagraph* table = Par(1);
  ASSERT_EQ(table->ParagraphType(), zqIsTable);
  auto cell = [&](int row, int col) { return table->GetCell(row, col); };
  EXPECT_FALSE(editor.SelectCell(Par(0), false));  // not in a table

  ASSERT_TRUE(editor.SelectCell(cell(0, 1), false));
  EXPECT_EQ(cursor->parblock_count, 1);
  EXPECT_TRUE(cell(0, 1)->prop.Contains(paprCellIsSelected));
  EXPECT_TRUE(cell(0, 1)->prop.Contains(paprIsSelected));
  ASSERT_TRUE(editor.SelectCell(cell(1, 2), true));
  ASSERT_TRUE(editor.SelectCell(cell(0, 0), true));
  EXPECT_EQ(cursor->parblock_count, 3);
  // The cells were added in the order (0,1), (1,2), (0,0), yet the block runs in table order, from
  // the first selected cell to the last. The end lies in a paragraph of the cell, so it is
  // compared through Cell().
  EXPECT_EQ(cursor->block_s_par, cell(0, 0));
  EXPECT_EQ(cursor->block_e_par->Cell(), cell(1, 2));
  // Adding a selected cell again takes it away.
  ASSERT_TRUE(editor.SelectCell(cell(0, 0), true));
  EXPECT_FALSE(cell(0, 0)->prop.Contains(paprCellIsSelected));
  EXPECT_FALSE(cell(0, 0)->prop.Contains(paprIsSelected));
  EXPECT_EQ(cursor->parblock_count, 2);
  // With (0,0) gone the start moves on to the next cell still selected. The count and the block
  // ends have to follow each removal, not just the flags.
  EXPECT_EQ(cursor->block_s_par, cell(0, 1));
  EXPECT_EQ(cursor->block_e_posinpar, cursor->block_e_par->CharCount);
  // Without Add the selection starts anew.
  ASSERT_TRUE(editor.SelectCell(cell(1, 0), false));
  EXPECT_EQ(cursor->parblock_count, 1);
  EXPECT_FALSE(cell(0, 1)->prop.Contains(paprCellIsSelected));
  // A partial range of cells is not deleted outside a cut ...
  ASSERT_TRUE(editor.SelectCell(cell(1, 1), true));
  EXPECT_FALSE(editor.ClearSelection(false, false));
  EXPECT_EQ(cell(1, 0)->WideText(), u"D");
  EXPECT_EQ(cell(1, 1)->WideText(), u"E");
  // ... a cut empties the cells.
  editor.CutToClipboard();
  // The flag must be off again after the cut, or a later plain deletion would be treated as part
  // of one.
  EXPECT_FALSE(editor.FInCutToClipboard);
  EXPECT_EQ(cell(1, 0)->WideText(), u"");
  EXPECT_EQ(cell(1, 1)->WideText(), u"");
  // Cells outside the selection keep their text.
  EXPECT_EQ(cell(0, 0)->WideText(), u"A");
}

TEST_F(EditorCursorApi, SelectPagesSelectsWholePages) {
  std::string text = "\\pard First page\\par\n\\pard\\page Second page\\par\n"
                     "\\pard\\page Third page\\par\n\\pard last line\n";
  Load(Document(text));
  ASSERT_EQ(editor.PageCount(), 3);
  // Page numbers start at 0, so three pages are 0 to 2; both 3 and -1 are refused.
  EXPECT_FALSE(editor.SelectPages(3, 3));
  EXPECT_FALSE(editor.SelectPages(-1, 0));
  ASSERT_TRUE(editor.SelectPage(1));
  // The paragraph end before the next page belongs to the selection. On the last page there is no
  // such end, so the text below stops without one.
  EXPECT_EQ(cursor->GetSelTextW(), u"Second page\r");
  // The last page reaches the end of the text.
  ASSERT_TRUE(editor.SelectPages(1, 2));
  EXPECT_EQ(cursor->GetSelTextW(), u"Second page\rThird page\rlast line");
  // Line numbers: counted through the document and from the page's top.
  At(3, 2);  // "last line", the second line of the third page
  EXPECT_EQ(editor.CPLineNrLog(), Par(3)->LineStartNr());
  // Lines on a page count from 0, so the second line of the third page is 1.
  EXPECT_EQ(editor.CPPageLineNr(), 1);
  At(0, 0);
  EXPECT_EQ(editor.CPPageLineNr(), 0);
  const AnsiString plain = editor.GetPagesAsString(2, 2, u"ANSI");
  EXPECT_NE(plain.find("Third page"), AnsiString::npos);
  EXPECT_EQ(plain.find("Second"), AnsiString::npos);
  // Reading pages as text must leave no selection behind in the editor.
  EXPECT_FALSE(cursor->IsSelected());
  EXPECT_EQ(editor.GetPagesAsString(7, 7, u"ANSI"), "");
}

// --------------------------------------------------------- edit fields

class EditorEditFields : public EditorCursorApi {
protected:
  // "a[x]b[y]c" with two edit fields (objects at 1, 3, 5, 7).
  void SetUp() override {
    EditorCursorApi::SetUp();
    Load(Paragraphs({"axbyc"}));
    TParagraph* par = Par(0);
    // Both objects of a field carry the same tag and name, and differ only in being the opening or
    // the closing one. The raw pointer is taken before the move, because the paragraph owns the
    // object afterwards.
    auto add = [&](int32_t pos, TZqTextObjModes mode, intptr_t tag, const char16_t* name) {
      auto obj = std::make_unique<TZqTextObj>();
      obj->_SetObjType(zqobjMergeField);
      obj->SetMode(mode + TZqTextObjModes{zqobjUsedPairwise, zqobjWithinEditable});
      obj->SetTag(tag);
      obj->SetName(name);
      TZqTextObj* raw = obj.get();
      par->Insert(pos, std::move(obj), u'\x01', 0);
      return raw;
    };
    // In each pair the closing object goes in first, so the opening one can use the original
    // index. For "axbyc", closing at 2 and opening at 1 give a[x]byc; there y is at 5, so closing
    // at 6 and opening at 5 complete a[x]b[y]c.
    add(2, {zqobjIsClosing}, 71, u"first");
    first = add(1, {zqobjIsOpening}, 71, u"first");
    add(6, {zqobjIsClosing}, 72, u"second");
    second = add(5, {zqobjIsOpening}, 72, u"second");
    // The objects were put straight into the paragraph, so its layout has to be rebuilt before
    // cursor moves can rely on it.
    editor.ReformatAll(true, false);
    editor.Memo()->SetProtectedProp({ppAllExceptForEditFields});
    cursor->SetRTFEngine(editor.Memo());
    // Every call is recorded, a refused one too. Only entering can be refused; leaving a field
    // always goes through.
    editor.OnEditFieldFocus = [this](TObject*, const UnicodeString& name, bool enter,
                                     TZqTextObj*, bool& abort) {
      events.push_back(Utf8Encode(name) + (enter ? " in" : " out"));
      abort = refuse && enter;
    };
  }
  TZqTextObj* first = nullptr;
  TZqTextObj* second = nullptr;
  std::vector<std::string> events;
  bool refuse = false;
};

TEST_F(EditorEditFields, RightAtTheEndOfAFieldJumpsToTheNextField) {
  cursor->active_paragraph = Par(0);
  cursor->active_posinpar = 3;  // the end of "x"
  // The closing object at 3, the b at 4 and the opening object at 5 are all skipped, since none of
  // them lies inside a field. The field left is reported before the one entered.
  EXPECT_TRUE(editor.MovePosition(zqmCRight, false));
  EXPECT_EQ(cursor->active_posinpar, 6);  // the start of "y"
  EXPECT_EQ(events, (std::vector<std::string>{"first out", "second in"}));
  events.clear();
  // Left at the start of the second goes back to the end of the first.
  EXPECT_TRUE(editor.MovePosition(zqmCLeft, false));
  EXPECT_EQ(cursor->active_posinpar, 3);
  EXPECT_EQ(events, (std::vector<std::string>{"second out", "first in"}));
  // End and Home stay inside fields: the last and the first one.
  EXPECT_TRUE(editor.MovePosition(zqmEnd, false));
  // first and second hold the opening objects, so FieldAtCP() is expected to return the opening
  // object, not the closing one.
  EXPECT_EQ(editor.FieldAtCP(true), second);
  EXPECT_TRUE(editor.MovePosition(zqmHome, false));
  EXPECT_EQ(editor.FieldAtCP(true), first);
}

TEST_F(EditorEditFields, AMoveThatEndsOutsideEveryFieldGoesToTheNearestField) {
  // From 0 a step right gives 1, still in front of the opening object, so the cursor goes on to 2,
  // just behind it. From 9 a step left gives 8, outside again, and the cursor goes to 7, in front
  // of the closing object. The moves start outside every field, so no "out" is reported.
  struct Case {
    int from;
    TZqMoveMode how;
    int to;
    const char* entered;
  } cases[] = {
      {0, zqmCRight, 2, "first in"},  // from the text before the fields
      {9, zqmCLeft, 7, "second in"},  // from the text after them
  };
  for (const Case& c : cases) {
    events.clear();
    cursor->active_paragraph = Par(0);
    cursor->active_posinpar = c.from;
    EXPECT_TRUE(editor.MovePosition(c.how, false)) << c.from;
    EXPECT_EQ(cursor->active_posinpar, c.to) << c.from;
    EXPECT_EQ(events, std::vector<std::string>{c.entered}) << c.from;
  }
  // Without edit-field protection the move is the engine's alone.
  editor.Memo()->SetProtectedProp({});
  cursor->active_posinpar = 0;
  EXPECT_TRUE(editor.MovePosition(zqmCRight, false));
  // Position 1 lies outside the fields and is accepted as it is, now that the protection is gone.
  EXPECT_EQ(cursor->active_posinpar, 1);
}

TEST_F(EditorEditFields, ARefusedFieldKeepsTheCursor) {
  cursor->active_paragraph = Par(0);
  cursor->active_posinpar = 3;
  refuse = true;
  // The refusal comes while the second field is being entered, so the move has to be taken back
  // and reported as failed.
  EXPECT_FALSE(editor.MovePosition(zqmCRight, false));
  EXPECT_EQ(cursor->active_posinpar, 3);
  // The flag must be back to false on the refused path as well, not only after a successful move.
  EXPECT_FALSE(cursor->DontCallOnEditFieldFocus);
}

TEST_F(EditorEditFields, SelectAllSelectsTheFieldAtTheCursor) {
  cursor->active_paragraph = Par(0);
  cursor->active_posinpar = 6;
  editor.SelectAll();
  // Under edit-field protection the selection is limited to the field at the cursor, without its
  // two objects.
  EXPECT_EQ(cursor->GetSelTextW(), u"y");
}

// ----------------------------------------------------------- spell check

TEST_F(EditorCursorApi, StartSpellCheckReachesTheEventOrTheEnvironment) {
  Load(Paragraphs({"some words here"}));
  std::vector<TZqStartSpellcheckMode> seen;
  auto* env = dynamic_cast<TQuorvexEnviroment*>(editor.Enviroment());
  ASSERT_NE(env, nullptr);
  // The environment's handler is saved and restored at the end. The one installed below refers to
  // local variables and must not stay there after the test.
  TZqStartSpellcheckEvent saved = env->FSpellEngine_OnStartSpellcheck;
  env->FSpellEngine_OnStartSpellcheck = nullptr;

  EXPECT_FALSE(editor.StartSpellCheck(zqShowSpellCheckSetup));  // nobody listens
  env->FSpellEngine_OnStartSpellcheck = [&](TObject* Sender, TZqStartSpellcheckMode Mode) {
    EXPECT_EQ(Sender, &editor);
    seen.push_back(Mode);
  };
  At(0, 8);  // inside "words"
  EXPECT_TRUE(editor.StartSpellCheck(zqStartSpellCheck));
  // "words" begins at 5. The cursor is moved to it so that the check does not begin in the middle
  // of a word.
  EXPECT_EQ(cursor->active_posinpar, 5);  // back to the word's start
  std::vector<TZqStartSpellcheckMode> own;
  editor.OnStartSpellCheck = [&](TObject*, TZqStartSpellcheckMode Mode) { own.push_back(Mode); };
  EXPECT_TRUE(editor.StartSpellCheck(zqStartThesuarus));
  // The editor's own handler comes first: once it is set, the environment's handler hears nothing
  // more, so seen keeps its single entry.
  EXPECT_EQ(seen, std::vector<TZqStartSpellcheckMode>{zqStartSpellCheck});
  EXPECT_EQ(own, std::vector<TZqStartSpellcheckMode>{zqStartThesuarus});

  // Spell-as-you-go flags every paragraph; stopping clears marks and flags.
  EXPECT_TRUE(editor.StartSpellCheck(zqStartSpellAsYouGo));
  EXPECT_TRUE(editor.SpellAsYouGo);
  EXPECT_TRUE(Par(0)->prop.Contains(paprNeedSpellCheckBeforePaint));
  // Bits 25 and 26 hold the spelling marks. They are set by hand, so the refresh has something to
  // clear without a spell checker running.
  Par(0)->CharAttr.Set(0, Par(0)->CharAttr[0] | (3u << 25));
  EXPECT_TRUE(editor.StartSpellCheck(zqRefreshSpellAsYouGo));
  EXPECT_EQ(Par(0)->CharAttr[0] & (3u << 25), 0u);
  EXPECT_TRUE(Par(0)->prop.Contains(paprNeedSpellCheckBeforePaint));
  Par(0)->CharAttr.Set(0, Par(0)->CharAttr[0] | (1u << 26));
  EXPECT_TRUE(editor.StartSpellCheck(zqStopSpellAsYouGo));
  EXPECT_FALSE(editor.SpellAsYouGo);
  EXPECT_FALSE(Par(0)->prop.Contains(paprNeedSpellCheckBeforePaint));
  EXPECT_EQ(Par(0)->CharAttr[0] & (3u << 25), 0u);
  // The thesaurus call and the three spell-as-you-go calls: start, refresh and stop.
  EXPECT_EQ(own.size(), 4u);
  editor.OnStartSpellCheck = nullptr;
  env->FSpellEngine_OnStartSpellcheck = saved;
}

TEST_F(EditorCursorApi, SpellIgnoreWordMarksWholeWordsOnly) {
  Load(Paragraphs({"cat catalog cat. bobcat cat"}));
  TParagraph* par = Par(0);
  ASSERT_TRUE(par->HasAttr());
  for (int32_t i = 0; i < par->CharCount; ++i) {
    par->CharAttr.Set(static_cast<size_t>(i),
                      par->CharAttr[static_cast<size_t>(i)] | (1u << 26));  // all marked wrong
  }
  // With true, the matched characters lose bit 26 and get bit 25 instead; with false, as used
  // further down, they end with neither bit.
  editor.Spell_IgnoreWord(u"cat", true);
  const std::u16string text = par->WideText();
  for (int32_t i = 0; i < par->CharCount; ++i) {
    // The whole words are at 0 to 2, 12 to 14 (a full stop ends the word too) and 24 to 26. The
    // "cat" at the front of "catalog" and at the end of "bobcat" must keep its old mark.
    const bool whole = i < 3 || (i >= 12 && i < 15) || (i >= 24 && i < 27);
    const uint32_t marks = par->CharAttr[static_cast<size_t>(i)] & (3u << 25);
    EXPECT_EQ(marks, whole ? 1u << 25 : 1u << 26) << "at " << i;
  }
  editor.Spell_IgnoreWord(u"catalog", false);
  EXPECT_EQ(par->CharAttr[5] & (3u << 25), 0u);
  editor.Spell_RemoveMarkers();
  for (int32_t i = 0; i < par->CharCount; ++i) {
    EXPECT_EQ(par->CharAttr[static_cast<size_t>(i)] & (3u << 25), 0u) << "at " << i;
  }
}

TEST_F(EditorCursorApi, SpellWalkThroughTheWords) {
  Load(Paragraphs({"  alpha, beta", "", "gamma"}));
  editor.Spell_FromStart();
  EXPECT_EQ(editor.CPPosition(), 0);
  // The leading blanks are skipped, and the word found is left selected; the next steps work from
  // that selection.
  EXPECT_EQ(editor.Spell_GetNextWord(), u"alpha");
  EXPECT_EQ(cursor->GetSelTextW(), u"alpha");
  editor.Spell_FromCursorPos();  // after the selection
  EXPECT_FALSE(cursor->IsSelected());
  // "alpha" covers 2 to 6, so the walk resumes at 7. Without this step between two searches the
  // selected word would not be passed.
  EXPECT_EQ(cursor->active_posinpar, 7);
  EXPECT_EQ(editor.Spell_GetNextWord(), u"beta");
  editor.Spell_FromCursorPos();
  // The empty paragraph between the two texts is passed over and does not end the walk.
  EXPECT_EQ(editor.Spell_GetNextWord(), u"gamma");
  EXPECT_EQ(cursor->active_paragraph, Par(2));
  editor.Spell_FromCursorPos();
  EXPECT_EQ(editor.Spell_GetNextWord(), u"");  // the end of the text
  // The replacement goes in place of the selection.
  editor.Spell_FromStart();
  // The word has to be found again first, because the replacement works on the selection that the
  // search leaves.
  editor.Spell_GetNextWord();
  editor.Spell_ReplaceWord(u"omega");
  EXPECT_EQ(Text(0), u"  omega, beta");
  EXPECT_TRUE(editor.Modified());
  editor.Spell_FromStart();
  const int32_t top = editor.Spell_TopPosition();
  // The result is a screen coordinate, so it is compared with the top of the client area converted
  // to the screen.
  EXPECT_GE(top, editor.ClientToScreen(POINT{0, 0}).y);
}

// ------------------------------------------------------------ accessors

TEST_F(EditorCursorApi, MergeFieldNamesSwitchAndFont) {
  Load(Paragraphs({"ab"}));
  EXPECT_FALSE(editor.ShowMergeFieldNames());
  editor.SetShowMergeFieldNames(true);
  EXPECT_TRUE(editor.ShowMergeFieldNames());
  EXPECT_TRUE(editor.Memo()->_sf);
  editor.SetShowMergeFieldNames(false);
  EXPECT_FALSE(editor.Memo()->_sf);
  TZqFont font;
  font.SetName(u"Courier New");
  font.SetSize(17);
  editor.SetFont(&font);
  // The font is checked by its values, read back through the editor's own getter.
  EXPECT_EQ(editor.Font()->Name(), u"Courier New");
  EXPECT_FLOAT_EQ(editor.Font()->Size(), 17.0f);
}

}  // namespace
