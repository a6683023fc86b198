/*
 * Builds selections by word, mouse, position, table part and field, and checks both their ends and
 * the flags left on the paragraphs. A typical test puts the cursor in place, sets an anchor with
 * SelectFromHere and moves the other end with SelectToHere; other calls select a unit in one go.
 * Text selections are read as a pair of offsets, cell selections through parblock_count and the
 * cell flag. The selection is state kept by the cursor, so several steps build on the one before,
 * and HideSelection is called where a clean start is needed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cursor_test_support.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

using cursor_test::CursorDocument;

class CursorSelect : public CursorDocument {
protected:
  // The selection as (start, end) offsets when both ends are in par.
  std::pair<int32_t, int32_t> Range() const {
    // Both start at -1, which is no valid offset, so an end that was not filled in cannot pass for
    // position 0.
    int32_t s = -1;
    int32_t e = -1;
    cursor->GetBlockStart(s);
    cursor->GetBlockEnd(e);
    return {s, e};
  }
  // A 3 x 3 table whose cells are 1000 twips wide.
  TParagraph* WideTable(TParagraph* after) {
    // With equal widths the column edges fall at 1000, 2000 and 3000 in each row, so a column
    // holds the same cells by index and by position.
    TParagraph* table = AddTable(after, 3, 3);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) table->GetCell(r, c)->ASet(ZqAT_COLWIDTH, 1000);
    }
    return table;
  }
  // Counts the flags on the paragraphs themselves, as a check on parblock_count. The walk ends at
  // the table's following paragraph, or at null when the table comes last.
  static int32_t SelectedCells(TParagraph* table) {
    int32_t n = 0;
    for (TParagraph* p = table; p != nullptr && p != table->NextPar(); p = p->Next()) {
      if (p->prop.Contains(paprCellIsSelected)) ++n;
    }
    return n;
  }
};

TEST_F(CursorSelect, SelectWordGrowsToSentenceParagraphAndCell) {
  std::vector<TParagraph*> pars = Pars({u"x"});
  TParagraph* table = AddTable(pars[0], 1, 2);
  TParagraph* cell = table->GetCell(0, 0);
  cell->SetText(u"The value is 3.14 now. Second part.");
  cursor->active_paragraph = cell;
  cursor->active_posinpar = 5;

  // With true as last argument a repeated call widens the existing selection, so these calls must
  // stay in sequence.
  EXPECT_TRUE(cursor->SelectWord(cell, 5, true));
  EXPECT_EQ(Range(), std::make_pair(4, 9));  // "value"
  EXPECT_TRUE(cursor->SelectWord(cell, 5, true));
  // The sentence takes the space behind its full stop along: the stop is at 21, the space at 22,
  // so the end is 23.
  EXPECT_EQ(Range(), std::make_pair(0, 23));  // the decimal point ends no sentence
  EXPECT_TRUE(cursor->SelectWord(cell, 5, true));
  EXPECT_EQ(Range(), std::make_pair(0, cell->CharCount));
  // The last step returns false, yet it does change something: the text selection becomes a
  // selection of the cell.
  EXPECT_FALSE(cursor->SelectWord(cell, 5, true));
  EXPECT_EQ(cursor->parblock_count, 1);
  EXPECT_TRUE(cell->prop.Contains(paprCellIsSelected));

  // A paragraph outside cells stops at the whole paragraph.
  cursor->HideSelection();
  cursor->active_paragraph = pars[0];
  pars[0]->SetText(u"one two");
  // Word first, then wider; the third call has no cell to grow into, still returns true and leaves
  // the block count at 0.
  EXPECT_TRUE(cursor->SelectWord(pars[0], 1, true));
  EXPECT_TRUE(cursor->SelectWord(pars[0], 1, true));
  EXPECT_TRUE(cursor->SelectWord(pars[0], 1, true));
  EXPECT_EQ(Range(), std::make_pair(0, 7));
  EXPECT_EQ(cursor->parblock_count, 0);
}

TEST_F(CursorSelect, SelectWordBracketsAndCodeSpans) {
  // The second text is split into pieces because a, b and c are hex digits: written in one piece,
  // "\x02ab" would be read as a single longer escape.
  std::vector<TParagraph*> pars = Pars({u"f(a(b)c) x",
                                        u"\x02"
                                        u"ab\x02"
                                        u"c\x03\x03 z"});
  struct Case {
    int32_t par;
    int32_t pos;
    int32_t from;
    int32_t to;
    bool field;
  };
  // Ranges include both brackets and end behind the closing one. Nesting is counted: from 1 the
  // bracket at 3 opens a second level, 5 closes it, and 7 closes the first, giving 1 to 8. The
  // code span works alike, with inner marks at 3 and 5 and the outer end at 6, giving 0 to 7.
  const Case cases[] = {
      {0, 1, 1, 8, false},   // outer opening bracket
      {0, 7, 1, 8, false},   // outer closing bracket
      {0, 3, 3, 6, false},   // inner pair
      {0, 9, 9, 10, false},  // a plain word
      {1, 0, 0, 7, true},    // code span with a nested one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    // Drops the selection of the previous case, so each one starts from none.
    cursor->HideSelection();
    cursor->active_paragraph = pars[c.par];
    EXPECT_TRUE(cursor->SelectWord(pars[c.par], c.pos, false));
    EXPECT_EQ(Range(), std::make_pair(c.from, c.to));
    EXPECT_EQ(cursor->fHasFieldSelection, c.field);
  }
  cursor->SetLockSelection(true);
  EXPECT_FALSE(cursor->SelectWord(pars[0], 1, false));
  cursor->SetLockSelection(false);
}

TEST_F(CursorSelect, MouseSelectionSnapsToWords) {
  std::vector<TParagraph*> pars = Pars({u"alpha beta gamma"});
  TParagraph* p = pars[0];
  cursor->active_paragraph = p;
  cursor->active_posinpar = 2;
  // The anchor at 2 is remembered apart from the start of the selection. Snapping moves the start
  // to 0 once the other end reaches "beta", and going back to 3 brings the 2 back.
  cursor->SelectFromHere(p, 2);
  EXPECT_TRUE(cursor->SelectToHere(p, 4, true));
  EXPECT_EQ(Range(), std::make_pair(2, 4));  // still inside the first word
  EXPECT_TRUE(cursor->SelectToHere(p, 8, true));
  EXPECT_EQ(Range(), std::make_pair(0, 10));  // both words whole
  EXPECT_TRUE(cursor->SelectToHere(p, 3, true));
  EXPECT_EQ(Range(), std::make_pair(2, 3));  // back in the first word: the first anchor

  // Without word snapping the ends stay exactly where they were put.
  engine.options.Include(zqNoAutoWordSelection);
  cursor->SelectFromHere(p, 2);
  EXPECT_TRUE(cursor->SelectToHere(p, 8, true));
  EXPECT_EQ(Range(), std::make_pair(2, 8));
}

TEST_F(CursorSelect, SelectionsSnapToWholeFields) {
  std::vector<TParagraph*> pars = Pars({u"abxycd"});
  TParagraph* p = pars[0];
  // The opening object ends up at 2 and the closing one at 5, so the complete field is the range 2
  // to 6.
  InsertPair(p, 2, p, 5, zqobjMergeField, 31);  // ab[xy]cd
  cursor->active_paragraph = p;
  cursor->active_posinpar = 2;
  cursor->SetSelectText(true);
  // The step alone would reach 3, inside the field; the end and the cursor are both carried on to
  // 6.
  EXPECT_TRUE(cursor->MoveNext(1, false));  // one step into the field
  EXPECT_EQ(Range(), std::make_pair(2, 6));
  EXPECT_EQ(cursor->active_posinpar, 6);

  // From inside the field outwards: the start moves onto its opening.
  cursor->HideSelection();
  cursor->active_posinpar = 3;
  cursor->SelectFromHere(p, 3);
  EXPECT_TRUE(cursor->SelectToHere(p, 7));
  EXPECT_EQ(Range(), std::make_pair(2, 7));

  // Now an end may rest inside a field, so the same two calls keep 3 as the start.
  engine.options.Include(zqDontSelectCompleteField);
  cursor->SelectFromHere(p, 3);
  EXPECT_TRUE(cursor->SelectToHere(p, 7));
  EXPECT_EQ(Range(), std::make_pair(3, 7));
}

TEST_F(CursorSelect, RangesByPositionAndLength) {
  std::vector<TParagraph*> pars = Pars({u"abcde", u"xyz", u"last"});
  // Positions run through the whole block and each paragraph end counts as one: the paragraphs
  // start at 0, 6 and 10.
  EXPECT_TRUE(cursor->SetSelPosLen(0, TZqRTFDataCursor::kMaxPos));
  for (TParagraph* p : pars) EXPECT_TRUE(p->prop.Contains(paprIsSelected));
  EXPECT_EQ(cursor->block_e_par, pars[2]);
  EXPECT_EQ(cursor->block_e_posinpar, 4);

  // A length of 0 selects nothing and returns false, but still moves the cursor: 7 - 6 = 1 in the
  // second paragraph.
  EXPECT_FALSE(cursor->SetSelPosLen(7, 0));
  EXPECT_FALSE(cursor->IsSelected());
  EXPECT_EQ(cursor->active_paragraph, pars[1]);
  EXPECT_EQ(cursor->active_posinpar, 1);

  EXPECT_TRUE(cursor->SetSelPosLen(2, 5));  // "cde", end, "x"
  EXPECT_EQ(cursor->SelLength(), 5);
  // The flag stands for a paragraph selected as a whole; this one is selected only from 2 on.
  EXPECT_FALSE(pars[0]->prop.Contains(paprIsSelected));
  // 8 + 2147483640 is one more than a signed 32-bit integer can hold.
  EXPECT_TRUE(cursor->SetSelPosLen(8, 2147483640));  // the sum overflows: to the end
  EXPECT_EQ(cursor->block_e_par, pars[2]);
  EXPECT_EQ(cursor->block_e_posinpar, 4);

  // Another block is out of reach, and still reported.
  TZqRTFDataBlock* header = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  container_test::Fill(header, {u"head"});
  // Clears what building the header and the earlier selections sent, so the message found below
  // belongs to the refused call.
  engine.Reset();
  EXPECT_FALSE(cursor->SelectToHere(header->FirstPar(), 1));
  const std::vector<int32_t> codes = engine.Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), zqnSelectionChanged), codes.end());

  engine.optionsEx.Include(zqDisableSelection);
  EXPECT_FALSE(cursor->SetSelPosLen(0, 2));
  EXPECT_FALSE(cursor->SelectFromHere(pars[0], 0));
}

TEST_F(CursorSelect, ExtendAndShiftStayInOrder) {
  std::vector<TParagraph*> pars = Pars({u"abcdefgh"});
  TParagraph* p = pars[0];
  cursor->SpeedSelectFromTo(p, 2, p, 5);
  // Moves the end only and holds it between the anchor and the text length: 5 + 2 = 7, then 7 - 9
  // is raised to 2, and 2 + 20 is cut to 8.
  cursor->SelectionExtend(2);
  EXPECT_EQ(Range(), std::make_pair(2, 7));
  cursor->SelectionExtend(-9);
  EXPECT_EQ(Range(), std::make_pair(2, 2));  // never before the anchor
  cursor->SelectionExtend(20);
  EXPECT_EQ(Range(), std::make_pair(2, 8));
  // The start obeys the same limit: 2 + 9 is cut to the end at 8, which leaves an empty range.
  cursor->SelectionShiftStart(9);
  EXPECT_EQ(Range(), std::make_pair(8, 8));
  cursor->SpeedSelectFromTo(p, -3, p, 4);
  EXPECT_EQ(Range(), std::make_pair(0, 4));
}

TEST_F(CursorSelect, CellRectanglesRowsColumnsAndTables) {
  std::vector<TParagraph*> pars = Pars({u"before"});
  TParagraph* table = WideTable(pars[0]);
  auto cell = [table](int r, int c) { return table->GetCell(r, c); };

  cursor->active_paragraph = cell(0, 0);
  cursor->active_posinpar = 1;
  cursor->SelectFromHere(cell(0, 0), 1);
  // Once the ends lie in different cells, whole cells are selected and the offsets inside them no
  // longer matter: two rows by two columns make 4.
  EXPECT_TRUE(cursor->SelectToHere(cell(1, 1), 1));
  EXPECT_EQ(cursor->parblock_count, 4);
  EXPECT_TRUE(cell(1, 1)->prop.Contains(paprCellIsSelected));
  EXPECT_FALSE(cell(0, 2)->prop.Contains(paprCellIsSelected));
  // The last column has no right neighbour: the rectangle runs to the row ends.
  EXPECT_TRUE(cursor->SelectToHere(cell(1, 2), 0));
  EXPECT_EQ(cursor->parblock_count, 6);

  cursor->active_paragraph = cell(1, 0);
  EXPECT_TRUE(cursor->SelectThisRow());
  EXPECT_EQ(cursor->parblock_count, 3);
  EXPECT_EQ(cursor->block_e_par, cell(1, 2));
  EXPECT_EQ(cursor->block_e_posinpar, 2);
  // The flags agree with the count, so those of the earlier rectangle are gone.
  EXPECT_EQ(SelectedCells(table), 3);

  cursor->active_paragraph = cell(2, 1);
  EXPECT_TRUE(cursor->SelectThisColumn());
  EXPECT_EQ(cursor->parblock_count, 3);
  // The cells come back from top to bottom.
  const std::vector<TParagraph*> column = cursor->GetSelectedCells(true, false);
  EXPECT_EQ(column, (std::vector<TParagraph*>{cell(0, 1), cell(1, 1), cell(2, 1)}));

  EXPECT_TRUE(cursor->SelectThisTable());
  EXPECT_EQ(cursor->parblock_count, 9);
  EXPECT_EQ(cursor->block_s_par, cell(0, 0));
  EXPECT_EQ(cursor->block_e_par, cell(2, 2));
  EXPECT_TRUE(cursor->SelectionContents().Contains(zqSelCompleteTable));

  EXPECT_TRUE(cursor->SelectThisCell());
  EXPECT_EQ(cursor->parblock_count, 1);
  EXPECT_EQ(SelectedCells(table), 1);

  // With both flags false the new row replaces the single cell, so the count is 3 and not 4. The
  // second argument adds to the selection, the third takes off what is already selected.
  EXPECT_TRUE(cursor->SelectRow(cell(1, 1), false, false));
  EXPECT_EQ(cursor->parblock_count, 3);
  EXPECT_FALSE(cursor->SelectRow(cell(1, 1), true, true));  // toggled off again
  EXPECT_TRUE(cursor->SelectCell(cell(0, 0), false, false));
  // The two corners do not touch. The block ends span from the first to the last selected cell,
  // while the count says that only two are in it.
  EXPECT_TRUE(cursor->SelectCell(cell(2, 2), true, false));
  EXPECT_EQ(cursor->parblock_count, 2);
  EXPECT_EQ(cursor->block_s_par, cell(0, 0));
  EXPECT_EQ(cursor->block_e_par, cell(2, 2));
  // The result tells whether something is still selected: cell (0, 0) remains here, while nothing
  // was left after the row was toggled off.
  EXPECT_TRUE(cursor->SelectCell(cell(2, 2), true, true));
  EXPECT_EQ(cursor->parblock_count, 1);
}

TEST_F(CursorSelect, SelectionsStayInTheirCellWhenAsked) {
  std::vector<TParagraph*> pars = Pars({u"before", u"after"});
  TParagraph* table = AddTable(pars[0], 1, 2);
  TParagraph* c0 = table->GetCell(0, 0);
  TParagraph* c1 = table->GetCell(0, 1);
  // With this option the anchor's cell bounds the selection: a target in another cell is pulled
  // back, one outside the table is refused.
  engine.optionsEx2.Include(zqOnlySelectInSameCell);
  cursor->active_paragraph = c0;
  cursor->active_posinpar = 1;
  cursor->SelectFromHere(c0, 1);
  EXPECT_FALSE(cursor->SelectToHere(pars[1], 2));  // out of the table: refused
  EXPECT_TRUE(cursor->SelectToHere(c1, 1));        // pulled back to the cell end
  EXPECT_EQ(cursor->block_e_par, c0);
  EXPECT_EQ(cursor->block_e_posinpar, 2);
  EXPECT_EQ(cursor->parblock_count, 0);

  cursor->active_paragraph = c1;
  cursor->SelectFromHere(c1, 1);
  EXPECT_TRUE(cursor->SelectToHere(c0, 1));  // backwards: to the cell start
  // block_e is the end that moves, not the later one: it lies at 0, before the anchor at 1, and
  // block_reverse records that.
  EXPECT_EQ(cursor->block_e_par, c1);
  EXPECT_EQ(cursor->block_e_posinpar, 0);
  EXPECT_TRUE(cursor->block_reverse);
}

TEST_F(CursorSelect, TextRangesMarkTheParagraphsBetween) {
  std::vector<TParagraph*> pars = Pars({u"one", u"two", u"three", u"four"});
  cursor->active_paragraph = pars[3];
  cursor->active_posinpar = 2;
  cursor->SelectFromHere(pars[3], 2);
  EXPECT_TRUE(cursor->SelectToHere(pars[0], 1));
  EXPECT_TRUE(cursor->block_reverse);
  EXPECT_TRUE(pars[1]->prop.Contains(paprIsSelected));
  EXPECT_TRUE(pars[2]->prop.Contains(paprIsSelected));
  EXPECT_FALSE(pars[0]->prop.Contains(paprIsSelected));
  // SelStart gives the earlier end even though the selection was made backwards.
  EXPECT_EQ(cursor->SelStart(), 1);
  // "ne" and its paragraph end, "two" and its end, "three" and its end, then two characters of
  // "four": 15 in total.
  EXPECT_EQ(cursor->SelLength(), 3 + 4 + 6 + 2);

  cursor->SelectParagraph(pars[2]);
  EXPECT_EQ(Range(), std::make_pair(0, 5));
  // A new selection must clear the marks of the old one, which had covered this paragraph.
  EXPECT_FALSE(pars[1]->prop.Contains(paprIsSelected));
  pars[1]->MakeLine(0, TLine{0, 2});
  pars[1]->MakeLine(1, TLine{2, 1});
  cursor->active_paragraph = pars[1];
  // Position 2 is where the second line starts, and it counts as part of that line, not as the end
  // of the first.
  cursor->active_posinpar = 2;
  cursor->SelectLine();
  EXPECT_EQ(Range(), std::make_pair(2, 3));

  // The closing object goes in at 3, counted with the opening one already at 1, so "n" at position
  // 2 is the field's content.
  InsertPair(pars[0], 1, pars[0], 3, zqobjMergeField, 9);  // o[ne]
  cursor->active_paragraph = pars[0];
  cursor->active_posinpar = 2;
  EXPECT_TRUE(cursor->SelectThisField());
  EXPECT_EQ(Range(), std::make_pair(2, 3));  // the contents without the two objects
}

}  // namespace
