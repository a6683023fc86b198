// The keyboard moves of the cursor on laid-out documents (fixed metrics:
// ten characters a line in these fixtures).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "tests/engine/hittest_test_support.h"

using hittest::HitDoc;

namespace {

// Snapshot of the cursor taken after a move. It holds neither the line-end flag nor the selection,
// so tests that care about those read them from the cursor itself.
struct Place {
  TParagraph* par;
  int32_t pos;
};

// Starts a move from a known state: selection mode goes off first, so nothing selected by an
// earlier step leaks in. ShowCAtLineEnd is written last, so the requested value stands whatever
// MoveTo leaves in it.
void Put(HitDoc& d, TParagraph* par, int32_t pos, bool lineEnd = false) {
  TZqRTFDataCursor* cursor = d.engine.Cursor();
  cursor->SetSelectText(false);
  cursor->MoveTo(par, pos, false, false);
  cursor->ShowCAtLineEnd = lineEnd;
}

Place Where(HitDoc& d) {
  TZqRTFDataCursor* cursor = d.engine.Cursor();
  return {cursor->active_paragraph, cursor->active_posinpar};
}

}  // namespace

// The first line holds offsets 0 to 9 with its blank at 9, so offset 10 is both the end of line
// one and the start of line two. ShowCAtLineEnd decides between them: from 10 with the flag set,
// the line start is 0, while from 12 in the second line it is 10.
TEST(CursorMoves, LineEndsAndStarts) {
  HitDoc d(10, 10);
  TParagraph* wrapped = d.Add(u"abcd efgh ijk");  // "abcd efgh " / "ijk"
  TParagraph* broken = d.Add(u"ab\ncd");
  d.Show();
  // The expected offsets below rest on the break after ten characters, so the test stops here if
  // the text wrapped differently.
  ASSERT_EQ(wrapped->LineCount(), 2);
  struct Case {
    const char* name;
    TParagraph* par;
    int32_t from;
    // The flag before the move; it matters where one offset belongs to two lines.
    bool lineEnd;
    TZqMoveMode mode;
    int32_t to;
    bool lineEndAfter;
  };
  // In "abcd efgh " the line end is 9, before the blank, and in the last line it is 13, the
  // paragraph's length. In "ab\ncd" it is 2, in front of the break character. Home and End ignore
  // the lines: from offset 4 of the second paragraph Home gives 0 in the first, and from the first
  // paragraph End gives 5, the length of the second.
  const Case cases[] = {
      {"end of a wrapped line stops before its blank", wrapped, 1, false, zqmLEnd, 9, true},
      {"end again stays", wrapped, 9, true, zqmLEnd, 9, true},
      {"start of that line", wrapped, 9, true, zqmLStart, 0, false},
      {"start from a line start shown at the line end", wrapped, 10, true, zqmLStart, 0, false},
      {"start of the second line", wrapped, 12, false, zqmLStart, 10, false},
      {"end of the last line", wrapped, 10, false, zqmLEnd, 13, true},
      {"end of a line ending in a line break", broken, 0, false, zqmLEnd, 2, true},
      {"home", broken, 4, false, zqmHome, 0, false},
      {"end", wrapped, 2, false, zqmEnd, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(d, c.par, c.from, c.lineEnd);
    // A nonzero value is planted so that the zero checked after the move shows that c_move cleared
    // it.
    d.engine.FPagingOff = 7;
    d.engine.c_move(c.mode, false);
    const Place at = Where(d);
    EXPECT_EQ(at.pos, c.to);
    // Home and End cross paragraphs, so their target is the first or last one of the document; the
    // line moves must stay in the paragraph they began in.
    if (c.mode == zqmHome) {
      EXPECT_EQ(at.par, wrapped);
    } else if (c.mode == zqmEnd) {
      EXPECT_EQ(at.par, broken);
    } else {
      EXPECT_EQ(at.par, c.par);
    }
    EXPECT_EQ(d.engine.Cursor()->ShowCAtLineEnd, c.lineEndAfter);
    EXPECT_EQ(d.engine.FPagingOff, 0);
  }
  // zqmLEnd then zqmLStart come back to the start of the same line.
  Put(d, wrapped, 3);
  // End goes from 3 to 9 and not to 10, which could also be read as the second line's start; the
  // way back therefore finds 0.
  d.engine.c_move(zqmLEnd, false);
  d.engine.c_move(zqmLStart, false);
  EXPECT_EQ(Where(d).pos, 0);
}

// Covers where a word move stops: at punctuation, around a field, at paragraph borders and at the
// start of a text box.
TEST(CursorMoves, WordMoves) {
  HitDoc d(10, 30);
  TParagraph* punct = d.Add(u"ab, cd");
  TParagraph* field = d.Add(u"ab ");
  field->AppendNewObjectPair(zqobjMergeField, u"xy", 0);  // 3 open, 4 x, 5 y, 6 close
  // CharCount is 7 here, so the blank takes offset 7 and "cd" 8 and 9. Offset 7 is thus the first
  // place behind the field's closing object at 6.
  field->Insert(field->CharCount, u" cd", 0);
  TParagraph* before = d.Add(u"before");
  TParagraph* box = d.body->AppendNewPar(true);
  box->SetParagraphType(zqIsTextBoxPar);
  // The box paragraph gets no text of its own; the text sits in this child, which is where the
  // cursor starts in the box case.
  TParagraph* inBox = box->AppendChild(new TParagraph(d.body));
  inBox->Insert(0, u"in box", 0);
  // This child is built by hand and not through d.Add, so it is marked for initialisation before
  // Show runs.
  inBox->prop.Include(paprMustInit);
  d.Show();

  struct Case {
    const char* name;
    TParagraph* par;
    int32_t from;
    TZqMoveMode mode;
    // True turns zqNoAutoWordStartEndFieldSelection on for the case, so a word move may stop
    // inside the field.
    bool noFieldSnap;
    TParagraph* toPar;
    int32_t to;
  };
  // In "ab, cd" the comma is at 2 and "cd" starts at 4. Right from 0 stops on the comma at 2, and
  // right from 2 takes comma and blank together to 4. In the field paragraph, right from 0 goes to
  // 7, past the closing object, or to 4, the "x", with the option on. Left from 5 goes to 3, in
  // front of the opening object, not to 4.
  const Case cases[] = {
      {"left directly after a punctuation mark", punct, 3, zqmWLeft, false, punct, 2},
      {"left to the word start", punct, 6, zqmWLeft, false, punct, 4},
      {"left from inside a word", punct, 1, zqmWLeft, false, punct, 0},
      {"right onto a punctuation mark", punct, 0, zqmWRight, false, punct, 2},
      {"right over a punctuation mark and its blank", punct, 2, zqmWRight, false, punct, 4},
      {"right into a field skips it", field, 0, zqmWRight, false, field, 7},
      {"right into a field stops at its text", field, 0, zqmWRight, true, field, 4},
      {"left to a field's start takes the tag", field, 5, zqmWLeft, false, field, 3},
      {"left at a text box start leaves the box", inBox, 0, zqmWLeft, false, before, 6},
      {"left at a paragraph start goes to the end before", field, 0, zqmWLeft, false, punct, 6},
      {"right at a paragraph end goes on", punct, 6, zqmWRight, false, field, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One engine serves the whole table, so the option is set or cleared each time; otherwise the
    // case that needs it would alter those after it.
    if (c.noFieldSnap) {
      d.engine.FEditOptionsEx.Include(zqNoAutoWordStartEndFieldSelection);
    } else {
      d.engine.FEditOptionsEx.Exclude(zqNoAutoWordStartEndFieldSelection);
    }
    Put(d, c.par, c.from);
    EXPECT_TRUE(d.engine.c_move(c.mode, false));
    const Place at = Where(d);
    EXPECT_EQ(at.par, c.toPar);
    EXPECT_EQ(at.pos, c.to);
  }
}

// Repeated word moves stop at the end of every paragraph, whatever ends it.
TEST(CursorMoves, EveryWordMoveEndsAtAParagraphEnd) {
  // The endings differ on purpose: a letter, several blanks, punctuation, a blank alone. Each
  // could tempt a word move to run on into the next paragraph without stopping at the end.
  const std::u16string texts[] = {u"abc", u"abc  ", u"abc,",        u"abc -",  u"a.b",
                                  u"(x)", u" ",     u"abc def ghi", u"x  ,  y"};
  for (const std::u16string& text : texts) {
    HitDoc d(10, 30);
    TParagraph* par = d.Add(text);
    TParagraph* objects = d.Add(u"ab ");
    // Offset 3 is the end of "ab ", so this paragraph ends in an object instead of a character.
    objects->InsertNewObject(3, zqobjImage, false, false, 0);
    // Gives the last move out of the object paragraph somewhere to go; without a paragraph after
    // it, the loop could not end by leaving.
    TParagraph* next = d.Add(u"next");
    d.Show();
    for (TParagraph* p : {par, objects}) {
      SCOPED_TRACE(std::string(text.begin(), text.end()));
      Put(d, p, 0);
      std::vector<int32_t> seen;
      // The walk ends when the cursor enters another paragraph. The limit of 40 keeps a move that
      // makes no progress from looping forever.
      for (int i = 0; i < 40 && Where(d).par == p; ++i) {
        // Recorded before moving, so the last entry is the last stop inside p, which has to be its
        // end.
        seen.push_back(Where(d).pos);
        ASSERT_TRUE(d.engine.c_move(zqmWRight, false));
      }
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.back(), p->CharCount);
      // Strictly rising stops catch a move that reports success but stays where it was.
      for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
      // And back: word-left from the end never reads past it and reaches 0.
      Put(d, p, p->CharCount);
      // Stops at 0 without a further move, because one more step left would leave the paragraph
      // and break the check on p.
      for (int i = 0; i < 40 && Where(d).pos > 0; ++i) {
        const int32_t before = Where(d).pos;
        ASSERT_TRUE(d.engine.c_move(zqmWLeft, false));
        ASSERT_EQ(Where(d).par, p);
        EXPECT_LT(Where(d).pos, before);
      }
      EXPECT_EQ(Where(d).pos, 0);
    }
    (void)next;
  }
}

// Steps build on each other here: the selection made in the later part is carried through several
// moves, so their order matters.
TEST(CursorMoves, CharactersFieldsAndSelectionEnds) {
  HitDoc d(10, 30);
  TParagraph* a = d.Add(u"ab");
  a->AppendNewObjectPair(zqobjMergeField, u"xy", 0);  // 2 open, 3 x, 4 y, 5 close
  TParagraph* b = d.Add(u"cd");
  TParagraph* c = d.Add(u"no field");
  d.Show();
  Put(d, a, 1);
  // A character move treats the opening object as one position: from 1 it stops at 2, in front of
  // the object, and returns to 1.
  EXPECT_TRUE(d.engine.c_move(zqmCRight, false));
  EXPECT_EQ(Where(d).pos, 2);
  EXPECT_TRUE(d.engine.c_move(zqmCLeft, false));
  EXPECT_EQ(Where(d).pos, 1);
  // Field ends are searched on in the paragraphs after the cursor's.
  Put(d, a, 0);
  EXPECT_TRUE(d.engine.c_move(zqmFieldEnd, false));
  EXPECT_EQ(Where(d).par, a);
  EXPECT_EQ(Where(d).pos, 5);
  Put(d, b, 1);
  // The search runs backwards from the second paragraph into the first. It stops at 3, behind the
  // opening object, while the field end was 5, in front of the closing one; the two together
  // enclose just "xy".
  EXPECT_TRUE(d.engine.c_move(zqmFieldStart, false));
  EXPECT_EQ(Where(d).par, a);
  EXPECT_EQ(Where(d).pos, 3);
  Put(d, b, 0);
  // Neither this paragraph nor the one after it has a field, so the move fails and the cursor
  // stays in place.
  EXPECT_FALSE(d.engine.c_move(zqmFieldEnd, false));
  EXPECT_EQ(Where(d).par, b);

  // The ends of the selection; without one nothing moves.
  Put(d, c, 2);
  // Selection mode is on but nothing is selected yet. The move has to fail without switching the
  // mode off.
  d.engine.Cursor()->SetSelectText(true);
  EXPECT_FALSE(d.engine.c_move(zqmEndOfSelection, false));
  EXPECT_TRUE(d.engine.Cursor()->SelectText());
  Put(d, c, 1);
  d.engine.Cursor()->SelectToHere(c, 5);
  // Passing true keeps the selection from 1 to 5, so the next call can still find its other end.
  EXPECT_TRUE(d.engine.c_move(zqmStartOfSelection, true));
  EXPECT_EQ(Where(d).pos, 1);
  EXPECT_TRUE(d.engine.c_move(zqmEndOfSelection, true));
  EXPECT_EQ(Where(d).pos, 5);
  // A plain move drops the selection, a marked one extends it.
  EXPECT_TRUE(d.engine.c_move(zqmCRight, true));
  int32_t spos = -1;
  int32_t epos = -1;
  EXPECT_EQ(d.engine.Cursor()->GetBlockStart(spos), c);
  EXPECT_EQ(d.engine.Cursor()->GetBlockEnd(epos), c);
  EXPECT_EQ(spos, 1);
  EXPECT_EQ(epos, 6);
  EXPECT_TRUE(d.engine.c_move(zqmCRight, false));
  EXPECT_FALSE(d.engine.Cursor()->IsSelected(true));
}

TEST(CursorMoves, RowsColumnsAndTables) {
  HitDoc d(20, 30);
  TParagraph* first = d.Add(u"x");
  TParagraph* t1 = d.AddTable(first, {{u"a1", u"b1"}, {u"a2", u"b2"}});
  TParagraph* middle = d.Add(u"between");
  TParagraph* t2 = d.AddTable(middle, {{u"c1", u"d1", u"e1"}, {u"c2", u"d2", u"e2"}});
  d.Add(u"after");
  d.Show();
  // A table's children are its rows and a row's children its cells, both counted from 0.
  auto cell = [](TParagraph* table, int row, int col) {
    return table->GetChildren(row)->GetChildren(col);
  };
  struct Case {
    const char* name;
    TParagraph* from;
    TZqMoveMode mode;
    TParagraph* to;  // nil: no move
  };
  // Leaving the second table upwards enters the last row of the first one and keeps column 1.
  // Column 2 does not exist there, so the cursor goes to the first cell of that row and not to the
  // nearest one. Downwards the target is the next table's first row.
  const Case cases[] = {
      {"row up in a table", cell(t2, 1, 1), zqmRowUp, cell(t2, 0, 1)},
      {"row up into the previous table", cell(t2, 0, 1), zqmRowUp, cell(t1, 1, 1)},
      {"row up into a narrower table", cell(t2, 0, 2), zqmRowUp, cell(t1, 1, 0)},
      {"row up without a table before", cell(t1, 0, 0), zqmRowUp, nullptr},
      {"row down into the next table", cell(t1, 1, 0), zqmRowDown, cell(t2, 0, 0)},
      {"row down without a table after", cell(t2, 1, 0), zqmRowDown, nullptr},
      {"column right", cell(t1, 0, 0), zqmColumnRight, cell(t1, 0, 1)},
      {"column left at the first cell", cell(t1, 0, 0), zqmColumnLeft, nullptr},
      {"table up", cell(t2, 1, 1), zqmTableUp, cell(t1, 1, 1)},
      {"table down from text", middle, zqmTableDown, cell(t2, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(d, c.from, 1);
    const bool moved = d.engine.c_move(c.mode, false);
    EXPECT_EQ(moved, c.to != nullptr);
    EXPECT_EQ(Where(d).par, c.to != nullptr ? c.to : c.from);
    // Offset 1 is expected throughout: a successful move carries the offset into the target, and a
    // refused one leaves the cursor untouched.
    EXPECT_EQ(Where(d).pos, 1);
  }
}

TEST(CursorMoves, TextLayersByDisplayOrder) {
  HitDoc d(10, 20);
  TZqRTFDataBlock* header = d.AddFrameBlock(zqIsHeader, u"head");
  TZqRTFDataBlock* footer = d.AddFrameBlock(zqIsFooter, u"foot");
  header->FDisplayOrder = 1;
  footer->FDisplayOrder = 2;
  TParagraph* body = d.Add(u"body");
  d.Show();
  // Down from the header's last line: the layer above it in the group.
  Put(d, header->FirstPar(), 2);
  ASSERT_EQ(d.engine.Cursor()->RTFData(), header);
  // Display order 1 leads to 2. The cursor enters the footer at its start, although it stood at
  // offset 2 in the header.
  EXPECT_TRUE(d.engine.c_move(zqmCDown, false));
  EXPECT_EQ(d.engine.Cursor()->RTFData(), footer);
  EXPECT_EQ(Where(d).pos, 0);
  // Up from the footer's first line: back to the header's end.
  EXPECT_TRUE(d.engine.c_move(zqmCUp, false));
  EXPECT_EQ(d.engine.Cursor()->RTFData(), header);
  EXPECT_EQ(Where(d).pos, 4);
  // From the same header zqmCDown just reached the footer, yet zqmNextLayer is refused, so the two
  // modes are not interchangeable.
  EXPECT_FALSE(d.engine.c_move(zqmNextLayer, false));

  // In the body of the normal layout, down from the last paragraph scrolls.
  HitDoc n(10, 20);
  TParagraph* last = nullptr;
  for (int i = 0; i < 30; ++i) last = n.Add(u"line");
  n.Show(zqlayNormal);
  n.engine.FWindowHeight = 100;
  Put(n, last, 1);
  const int32_t top = n.engine.TopOffset();
  // The result tells whether the cursor moved, not whether the view did: it is false while the
  // desk scrolls on by one window height, 100.
  EXPECT_FALSE(n.engine.c_move(zqmCDown, false));
  EXPECT_EQ(n.engine.TopOffset(), top + 100);
  (void)body;
}

TEST(CursorMoves, WindowPages) {
  HitDoc d(10, 20);
  std::vector<TParagraph*> pars;
  for (int i = 0; i < 40; ++i) pars.push_back(d.Add(u"line"));
  d.Show(zqlayNormal);
  d.engine.FWindowHeight = 100;
  Put(d, pars[0], 0);
  // Without the option the desk scrolls and the cursor stays.
  EXPECT_FALSE(d.engine.c_move(zqmPagDown, false));
  EXPECT_EQ(d.engine.TopOffset(), 80);
  EXPECT_EQ(Where(d).par, pars[0]);
  d.engine.ScrollToY(0);
  // With it the cursor goes four fifths of the window down each time, and
  // at the end of the text it stops there.
  d.engine.FEditOptions.Include(zqMoveCPOnPageUpDown);
  d.engine.ShowCursor();
  EXPECT_TRUE(d.engine.c_move(zqmPagDown, false));
  EXPECT_EQ(Where(d).par, pars[4]);
  // Forty lines of 20 are used up after about ten steps, so the bulk of these calls run at the end
  // of the text. Their results are ignored because a step there has nowhere to go.
  for (int i = 0; i < 60; ++i) d.engine.c_move(zqmPagDown, false);
  EXPECT_EQ(Where(d).par, pars.back());
  EXPECT_EQ(Where(d).pos, 4);
  EXPECT_EQ(d.engine.FPagingOff, 0);
  d.engine.ShowCursor();
  EXPECT_TRUE(d.engine.c_move(zqmPagUp, false));
  // Just the direction is checked, by comparing paragraph numbers, not the exact line reached.
  EXPECT_LT(d.engine.Cursor()->active_paragraph->ParNr(), pars.back()->ParNr());
}
