/*
 * Drives a document cursor through a small fixed layout and checks where a move lands, what it
 * returns and what the engines are told. The fixture builds text paragraphs around a 2 x 2 table
 * and sets line breaks and character widths by hand, so the expected positions can be worked out
 * from those numbers. At puts the cursor in place, one move runs, and the cursor's fields are read
 * back. Later tests change engine options, protection or callbacks; the fixture is built anew for
 * each test, so these changes do not carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

using cursor_test::CursorDocument;

// A: "one two three" in two lines ("one two " and "three"); B: three hidden
// characters, then visible ones; a 2 x 2 table; C: "end".
class CursorMove : public CursorDocument {
protected:
  CursorMove() {
    std::vector<TParagraph*> pars = Pars({u"one two three", u"hhhvisible", u"end"});
    A = pars[0];
    B = pars[1];
    C = pars[2];
    // The table goes in behind B, so the cursor meets A, B, the cells row by row, then C. The
    // moves below leave a cell from position 2, the end of its text.
    table = AddTable(B, 2, 2);
    c00 = table->GetCell(0, 0);
    c01 = table->GetCell(0, 1);
    c10 = table->GetCell(1, 0);
    c11 = table->GetCell(1, 1);
    // Start and length of each line: 0 to 8 and 8 to 13 cover the 13 characters without a gap, so
    // a column in the second line is the position minus 8.
    A->MakeLine(0, TLine{0, 8});
    A->MakeLine(1, TLine{8, 5});
    // The position data must be there before the loop writes widths into it. The three zero widths
    // make the h characters hidden: a step that skips hidden text goes from 0 to 3.
    B->NeedCharPos();
    for (int32_t i = 0; i < B->CharCount; ++i)
      B->CharPos.SetMember(i, &TZqCharPos::Width, i < 3 ? 0 : 5);
    At(A, 0);
  }
  // Writes the fields directly instead of calling MoveTo, so the start position is neither snapped
  // nor refused and sends no message. Clearing the remembered column keeps one case from steering
  // the next vertical move.
  void At(TParagraph* par, int32_t pos) {
    cursor->active_paragraph = par;
    cursor->active_posinpar = pos;
    cursor->FMaxPosInLine = 0;
    cursor->FMaxPosInLineX = 0;
    cursor->ShowCAtLineEnd = false;
  }
  // Gives a failed comparison a readable label instead of an address. The table and its rows have
  // no label and come out as "other".
  std::string Name(const TParagraph* p) const {
    if (p == A) return "A";
    if (p == B) return "B";
    if (p == C) return "C";
    if (p == c00) return "c00";
    if (p == c01) return "c01";
    if (p == c10) return "c10";
    if (p == c11) return "c11";
    return p == nullptr ? "nil" : "other";
  }

public:  // named by the table of moves
  // Public because TEST_F derives a class from the fixture, and a derived class may not form
  // &CursorMove::A for a protected member.
  TParagraph* A;
  TParagraph* B;
  TParagraph* C;
  TParagraph* table;
  TParagraph* c00;
  TParagraph* c01;
  TParagraph* c10;
  TParagraph* c11;
};

TEST_F(CursorMove, TableOfMovesLandsWhereExpected) {
  struct Case {
    const char* what;
    TParagraph* CursorMove::*from;
    int32_t fromPos;
    std::function<bool(TZqRTFDataCursor*)> move;
    TParagraph* CursorMove::*to;
    int32_t toPos;
    bool result;
  };
  // The returned function runs after this call has ended, so the count and the flag are captured
  // by value.
  auto next = [](int32_t n, bool hidden) {
    return [=](TZqRTFDataCursor* c) { return c->MoveNext(n, hidden); };
  };
  auto back = [](int32_t n) { return [=](TZqRTFDataCursor* c) { return c->MoveBack(n, false); }; };
  auto down = [](TZqRTFDataCursor* c) { return c->MoveDownLine(); };
  auto up = [](TZqRTFDataCursor* c) { return c->MoveUpLine(); };
  auto downPar = [](TZqRTFDataCursor* c) { return c->MoveDownPar(); };
  auto upPar = [](TZqRTFDataCursor* c) { return c->MoveUpPar(); };
  // Crossing a paragraph end costs one step: four steps from A 11 pass 12, 13 and B 0 and stop at
  // B 1. Line moves keep the column: A 2 goes to 8 + 2 = 10, and from there to B 2. A paragraph
  // move down lands on the start, one up on the end. Rows that expect false also expect the cursor
  // to stay put.
  const Case cases[] = {
      {"char forward", &CursorMove::A, 0, next(1, false), &CursorMove::A, 1, true},
      {"char over paragraph end", &CursorMove::A, 13, next(1, false), &CursorMove::B, 0, true},
      {"several chars", &CursorMove::A, 11, next(4, false), &CursorMove::B, 1, true},
      {"skipping hidden text", &CursorMove::B, 0, next(1, true), &CursorMove::B, 3, true},
      {"hidden text counted", &CursorMove::B, 0, next(1, false), &CursorMove::B, 1, true},
      {"char back over paragraph start", &CursorMove::B, 0, back(1), &CursorMove::A, 13, true},
      {"into the first cell", &CursorMove::B, 10, next(1, false), &CursorMove::c00, 0, true},
      {"cell to cell", &CursorMove::c00, 2, next(1, false), &CursorMove::c01, 0, true},
      {"out of the table", &CursorMove::c11, 2, next(1, false), &CursorMove::C, 0, true},
      {"back into the table", &CursorMove::C, 0, back(1), &CursorMove::c11, 2, true},
      {"back out of the table", &CursorMove::c00, 0, back(1), &CursorMove::B, 10, true},
      {"start of block", &CursorMove::A, 0, back(1), &CursorMove::A, 0, false},
      {"end of block", &CursorMove::C, 3, next(1, false), &CursorMove::C, 3, false},
      {"line down in a paragraph", &CursorMove::A, 2, down, &CursorMove::A, 10, true},
      {"line down to the next paragraph", &CursorMove::A, 10, down, &CursorMove::B, 2, true},
      {"line up in a paragraph", &CursorMove::A, 10, up, &CursorMove::A, 2, true},
      {"line up to the previous paragraph", &CursorMove::B, 2, up, &CursorMove::A, 10, true},
      {"line up from the first line", &CursorMove::A, 3, up, &CursorMove::A, 3, false},
      {"line down in a column", &CursorMove::c00, 1, down, &CursorMove::c10, 1, true},
      {"line down out of the table", &CursorMove::c11, 1, down, &CursorMove::C, 1, true},
      {"line up in a column", &CursorMove::c11, 1, up, &CursorMove::c01, 1, true},
      {"line up out of the table", &CursorMove::c01, 2, up, &CursorMove::B, 2, true},
      {"paragraph down", &CursorMove::A, 5, downPar, &CursorMove::B, 0, true},
      {"paragraph down into a table", &CursorMove::B, 5, downPar, &CursorMove::c00, 0, true},
      {"paragraph up", &CursorMove::B, 4, upPar, &CursorMove::A, 13, true},
      {"paragraph up at the start", &CursorMove::A, 3, upPar, &CursorMove::A, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row sets its own start, so rows do not depend on their order.
    At(this->*c.from, c.fromPos);
    EXPECT_EQ(c.move(cursor), c.result);
    EXPECT_EQ(Name(cursor->active_paragraph), Name(this->*c.to));
    EXPECT_EQ(cursor->active_posinpar, c.toPos);
  }
}

// The column lives in FMaxPosInLine across consecutive vertical moves and is dropped by a
// horizontal one.
TEST_F(CursorMove, VerticalMovesKeepTheirColumn) {
  At(c01, 2);
  EXPECT_TRUE(cursor->MoveDownLine());  // c11 at column 2
  EXPECT_TRUE(cursor->MoveDownLine());  // "end" at column 2
  EXPECT_EQ(Name(cursor->active_paragraph), "C");
  EXPECT_EQ(cursor->active_posinpar, 2);
  EXPECT_EQ(cursor->FMaxPosInLine, 2);
  // Any other move forgets the column.
  EXPECT_TRUE(cursor->MoveBack(1, false));
  EXPECT_EQ(cursor->FMaxPosInLine, 0);
  At(A, 3);
  EXPECT_FALSE(cursor->MoveUpPar());
  EXPECT_EQ(cursor->FMaxPosInLine, 0);
}

TEST_F(CursorMove, BroadcastsAndRefusals) {
  At(C, 3);
  engine.Reset();
  EXPECT_FALSE(cursor->MoveNext(1, false));
  EXPECT_TRUE(engine.messages.empty());  // nothing moved, nothing said
  // At the other end of the block a refused step does send a message: At itself is silent, so the
  // one found here comes from MoveBack.
  At(A, 0);
  EXPECT_FALSE(cursor->MoveBack(1, false));
  ASSERT_FALSE(engine.messages.empty());
  EXPECT_EQ(engine.messages.back().code, zqnCursorParChanged);

  // Two separate locks, each enough to refuse a move; each is lifted again before the next check
  // so that it alone explains the result.
  cursor->SetNoManualChange(true);
  EXPECT_FALSE(cursor->MoveNext(1, false));
  EXPECT_FALSE(cursor->MoveTo(B, 2));
  cursor->SetNoManualChange(false);
  cursor->LockedByCode = true;
  EXPECT_FALSE(cursor->MoveTo(B, 2));
  cursor->LockedByCode = false;
  EXPECT_TRUE(cursor->MoveTo(A, 0));  // its own position
  // The table paragraph is no place for the caret, so the move goes to the start of its first cell
  // and the 7 is dropped. An offset behind the text, such as 99 in A, is cut to the character
  // count.
  EXPECT_TRUE(cursor->MoveTo(table, 7));
  EXPECT_EQ(cursor->active_paragraph, c00);
  EXPECT_EQ(cursor->active_posinpar, 0);
  EXPECT_TRUE(cursor->MoveTo(A, 99));
  EXPECT_EQ(cursor->active_posinpar, A->CharCount);

  // The caret message goes to the cursor's engine only.
  cursor_test::EngineDouble other;
  // The second engine is a local while the document belongs to the fixture, so it has to be
  // unregistered before this test returns.
  doc.SetRTFEngine(&other, true);
  engine.Reset();
  EXPECT_TRUE(cursor->MoveTo(B, 1));
  const std::vector<int32_t> codes = engine.Codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), zqnCaretMoved), 1);
  for (const auto& m : other.messages) EXPECT_NE(m.code, zqnCaretMoved);
  doc.SetRTFEngine(&other, false);
}

// With this option the row itself is a stop between its last cell and the next row, and
// FMovedToRow is set only while the cursor rests there.
TEST_F(CursorMove, RowPositionsWhenTheEngineAllowsThem) {
  engine.optionsEx.Include(zqAllowCursorInRow);
  At(c01, 2);
  EXPECT_TRUE(cursor->MoveNext(1, false));
  EXPECT_EQ(cursor->active_paragraph, c01->ParentPar());
  EXPECT_TRUE(cursor->FMovedToRow);
  EXPECT_TRUE(cursor->MoveNext(1, false));
  EXPECT_EQ(cursor->active_paragraph, c10);
  EXPECT_FALSE(cursor->FMovedToRow);
}

TEST_F(CursorMove, LinesColumnsAndX) {
  At(A, 10);
  EXPECT_EQ(cursor->active_line(), 1);
  EXPECT_EQ(cursor->cursor_pos(), 2);
  // Columns count from the line start and are held within the line: 8 + 9 = 17 is cut to 13, and
  // -4 gives 8.
  cursor->SetCursorPos(9);  // beyond the line
  EXPECT_EQ(cursor->active_posinpar, 13);
  EXPECT_TRUE(cursor->ShowCAtLineEnd);
  cursor->SetCursorPos(-4);
  EXPECT_EQ(cursor->active_posinpar, 8);

  A->NeedCharPos();
  // Each line starts again at offset 0, hence the exception for 0 and 8, the first characters of
  // the two lines.
  for (int32_t i = 0; i < A->CharCount; ++i) {
    A->CharPos.SetMember(i, &TZqCharPos::xoff, i == 0 || i == 8 ? 0 : 6);
    A->CharPos.SetMember(i, &TZqCharPos::Width, 6);
  }
  // The offsets of characters 8 to 10 add up to 0 + 6 + 6 = 12.
  At(A, 11);
  EXPECT_EQ(cursor->cursor_pos_x(), 12);
  At(A, 13);
  EXPECT_EQ(cursor->cursor_pos_x(), 0);  // behind every line
  At(A, 8);
  // 13 covers two widths of 6, so the cursor goes two characters into its line, to 8 + 2.
  cursor->SetCursorPosX(13);
  EXPECT_EQ(cursor->active_posinpar, 10);
}

TEST_F(CursorMove, EditFieldsTakeTheCaret) {
  // "a[x]b[y]c": two edit fields, the cursor inside the first.
  TParagraph* E = C->AppendNewPar(true);
  // Each object takes up one position and shifts the text behind it, so the offsets below hold
  // only when the objects go in from left to right.
  E->Insert(0, u"axbyc", 0);
  const TZqTextObjModes open{zqobjIsOpening, zqobjWithinEditable};
  const TZqTextObjModes close{zqobjIsClosing, zqobjWithinEditable};
  InsertObject(E, 1, zqobjMergeField, open, 71);   // a [ x b y c
  InsertObject(E, 3, zqobjMergeField, close, 71);  // a [ x ] b y c
  InsertObject(E, 5, zqobjMergeField, open, 72);   // a [ x ] b [ y c
  InsertObject(E, 7, zqobjMergeField, close, 72);  // a [ x ] b [ y ] c
  engine.protection.Include(ppAllExceptForEditFields);
  std::vector<std::u16string> focus;
  // This callback holds a reference to the local list; the one assigned further down replaces it
  // before the list goes away.
  engine.onFieldFocus = [&](const UnicodeString&, bool enter, bool&) {
    focus.push_back(enter ? u"enter" : u"leave");
  };

  At(E, 2);
  EXPECT_TRUE(cursor->MoveTo(E, 5));  // on "b": into the next field
  EXPECT_EQ(cursor->active_posinpar, 6);
  EXPECT_TRUE(cursor->PositionedAtField);
  EXPECT_EQ(focus, (std::vector<std::u16string>{u"leave", u"enter"}));

  At(E, 6);
  EXPECT_TRUE(cursor->MoveTo(E, 9));  // behind the last field: its end
  EXPECT_EQ(cursor->active_posinpar, 7);
  EXPECT_FALSE(cursor->MoveTo(E, 9));  // already there

  At(E, 2);
  EXPECT_TRUE(cursor->MoveTo(E, 4));  // behind a closing object: in front of it
  EXPECT_EQ(cursor->active_posinpar, 3);

  // The refusal leaves the cursor at 2. The same callback stays in place below, yet has no effect
  // between DisableForms and EnableForms.
  engine.onFieldFocus = [](const UnicodeString&, bool, bool& abort) { abort = true; };
  At(E, 2);
  EXPECT_FALSE(cursor->MoveTo(E, 6));  // the host refuses the other field
  EXPECT_EQ(cursor->active_posinpar, 2);
  cursor->DisableForms();
  EXPECT_TRUE(cursor->MoveTo(E, 6));
  cursor->EnableForms();
}

// The two objects share tag 5 and stand on either side of the table, so the walks have to cross
// paragraphs and cells.
TEST_F(CursorMove, ObjectWalks) {
  TZqTextObj* first = InsertObject(B, 5, zqobjMergeField, {zqobjIsOpening}, 5);
  TZqTextObj* last = InsertObject(C, 1, zqobjMergeField, {zqobjIsClosing}, 5);
  At(A, 2);
  EXPECT_EQ(cursor->NextObjAtCP(), first);
  EXPECT_EQ(cursor->active_paragraph, B);
  // The search starts behind the object under the cursor; otherwise it would return the first one
  // again.
  EXPECT_EQ(cursor->NextObjAtCP(), last);
  EXPECT_EQ(cursor->NextObjAtCP(), nullptr);
  EXPECT_EQ(cursor->active_paragraph, C);  // back where it was
  EXPECT_EQ(cursor->active_posinpar, 1);
  EXPECT_EQ(cursor->MarkerCount(), 0);
  At(B, 5);
  // Finds the closing object with the same tag and moves the cursor to it.
  EXPECT_EQ(cursor->EndTagOfObjAtCP(), last);
  EXPECT_EQ(cursor->active_paragraph, C);
  At(A, 3);
  EXPECT_EQ(cursor->PrevObjAtCP(), nullptr);
  EXPECT_EQ(cursor->active_posinpar, 3);
}

}  // namespace
