// Deleting with the cursor: ranges in and across paragraphs, the complete
// text, tables and cells, field objects cut apart and protection.
#include <gtest/gtest.h>

#include "cursor_test_support.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

using container_test::Texts;
using cursor_test::CursorDocument;

using DeleteText = CursorDocument;

// Text with a mark for each object character.
UnicodeString Shown(const TParagraph* par) {
  UnicodeString text;
  // An object takes up one character position, so positions in the result equal positions in the
  // paragraph and can be used for ranges directly.
  for (int32_t i = 0; i < par->CharCount; ++i) {
    const TZqTextObj* obj = par->GetObjectRef(i);
    if (obj == nullptr) {
      text += par->CharItem[static_cast<size_t>(i)];
    } else {
      text += obj->Mode().Contains(zqobjIsOpening)   ? u'<'
              : obj->Mode().Contains(zqobjIsClosing) ? u'>'
                                                     : u'*';
    }
  }
  return text;
}

TEST_F(DeleteText, RangesWithinOneParagraphMoveTheCursor) {
  // from is the first deleted position, to the first one kept. A cursor behind the range moves
  // left by its length: for 1 to 4 and cursor 6, three characters go and it ends at 6 - 3 = 3.
  // Inside the range it falls back to from.
  struct Case {
    int32_t from, to, cursorBefore, cursorAfter;
    const char16_t* text;
  };
  const Case cases[] = {
      {1, 2, 2, 1, u"acdef"},  // one character, cursor just behind it
      {1, 2, 4, 4, u"acdef"},  // cursor further on stays
      {1, 4, 3, 1, u"aef"},    // cursor inside the range
      {1, 4, 6, 3, u"aef"},    // cursor behind the range
      {0, 3, 0, 0, u"def"},
  };
  for (const Case& c : cases) {
    // Start and cursor in one number name the failing case, for instance 104 for from 1 and cursor
    // 4.
    SCOPED_TRACE(c.from * 100 + c.cursorBefore);
    auto pars = Pars({u"abcdef", u"x"});
    cursor->active_posinpar = c.cursorBefore;
    // The last two arguments switch undo on and override protection.
    EXPECT_TRUE(cursor->ClearTextInbetween(pars[0], c.from, pars[0], c.to, false, false));
    EXPECT_EQ(pars[0]->WideText(), c.text);
    EXPECT_EQ(cursor->active_posinpar, c.cursorAfter);
    EXPECT_FALSE(cursor->SectionIsProtected);
  }
}

TEST_F(DeleteText, RangesAcrossParagraphsMergeThem) {
  auto pars = Pars({u"abcd", u"middle", u"efgh"});
  cursor->active_paragraph = pars[2];
  // ab and fgh remain, so position 3 in the last paragraph becomes 2 + (3 - 1) = 4 in the first.
  cursor->active_posinpar = 3;
  engine.Reset();
  EXPECT_TRUE(cursor->ClearTextInbetween(pars[0], 2, pars[2], 1, false, false));
  EXPECT_EQ(Texts(body), std::vector<UnicodeString>{u"abfgh"});
  EXPECT_EQ(cursor->active_paragraph, pars[0]);
  EXPECT_EQ(cursor->active_posinpar, 4);
  // The paragraph that held the cursor is gone after the merge, and the last message has to name
  // the one it moved to.
  EXPECT_EQ(engine.messages.back().code, zqnCursorParChanged);
  EXPECT_EQ(engine.messages.back().param, pars[0]);

  // A cursor in the deleted tail of the first paragraph stays at the cut.
  pars = Pars({u"abcd", u"efgh"});
  cursor->active_posinpar = 4;
  EXPECT_TRUE(cursor->ClearTextInbetween(pars[0], 1, pars[1], 3, false, false));
  EXPECT_EQ(Texts(body), std::vector<UnicodeString>{u"ah"});
  EXPECT_EQ(cursor->active_posinpar, 1);
}

TEST_F(DeleteText, ParagraphsOfDifferentStylesStayApartWhenAsked) {
  props.ParStyles()->AddStyle(u"Other", ZqStyleUsedByAll);
  const int32_t other = props.ParStyles()->GetID(u"Other");
  // The option only prevents the merge: the text on both sides of the cut is still deleted, which
  // leaves ab and gh in their own paragraphs.
  doc.SetFormatOptionsEx(doc.FormatOptionsEx() | zqfDontCombineDifferentStylePars);
  auto pars = Pars({u"abcd", u"efgh"});
  pars[1]->ASetBaseStyle(other);
  EXPECT_TRUE(cursor->ClearTextInbetween(pars[0], 2, pars[1], 2, false, false));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"ab", u"gh"}));

  // The styles still differ, but without the option the paragraphs merge: ab cut at 1 and gh taken
  // from 1 give ah.
  doc.SetFormatOptionsEx(doc.FormatOptionsEx() & ~zqfDontCombineDifferentStylePars);
  EXPECT_TRUE(cursor->ClearTextInbetween(pars[0], 1, pars[1], 1, false, false));
  EXPECT_EQ(Texts(body), std::vector<UnicodeString>{u"ah"});
}

TEST_F(DeleteText, TheCompleteTextLeavesOneParagraphWithTheFirstStyle) {
  props.ParStyles()->AddStyle(u"Heading", ZqStyleUsedByAll);
  const int32_t heading = props.ParStyles()->GetID(u"Heading");
  for (TZqPagePropertyKind kind : {zqIsBody, zqIsHeader}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TZqRTFDataBlock* block = kind == zqIsBody ? body : doc.Append(kind, zqraOnAllPages, u"");
    block->Clear(true);
    container_test::Fill(block, {u"first", u"second"});
    cursor->SetRTFData(block);
    TParagraph* first = block->_FFirstPar();
    // Style and indent are set on the first paragraph alone, so a value found afterwards can only
    // come from it and not from the second.
    first->ASetBaseStyle(heading);
    first->ASet(ZqAT_IndentLeft, 720);
    for (bool withUndo : {false, true}) {
      // 99 lies far beyond the end of the last paragraph and is accepted as its end.
      EXPECT_TRUE(cursor->ClearTextInbetween(first, 0, block->LastPar(), 99, withUndo, false));
      TParagraph* fresh = block->_FFirstPar();
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(fresh->NextPar(), nullptr);
      EXPECT_EQ(fresh->CharCount, 0);
      EXPECT_EQ(fresh->BaseStyleNr(), heading);
      // Headers, footers, footnotes and text boxes keep the attributes too.
      if (kind == zqIsHeader) {
        EXPECT_EQ(fresh->AGetDef(ZqAT_IndentLeft, 0), 720);
      }
      EXPECT_EQ(cursor->active_paragraph, fresh);
      EXPECT_EQ(cursor->active_posinpar, 0);
      // The second pass, now with undo, needs text to delete and an indent to check again. It has
      // to start from the new paragraph, since the range must begin at the first paragraph of the
      // block.
      fresh->Insert(0, u"again", 0);
      fresh->ASet(ZqAT_IndentLeft, 720);
      first = fresh;
    }
  }
}

TEST_F(DeleteText, WholeTablesGoAndOneCellTablesAreEmptied) {
  auto pars = Pars({u"before", u"after"});
  TParagraph* table = AddTable(pars[0], 2, 2);
  TParagraph* last = table->GetCell(1, 1);
  cursor->active_paragraph = table->GetCell(0, 1);
  // From the start of cell 00 to the end of cell 11 the range holds all the content, so the table
  // itself is removed. The cursor stood in one of its cells and goes to the paragraph behind it.
  EXPECT_TRUE(cursor->ClearTextInbetween(table->GetCell(0, 0), 0, last, 2, false, false));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"before", u"after"}));
  EXPECT_EQ(cursor->active_paragraph, pars[1]);

  // With a single cell the same kind of range is just the text of that cell, so the table stays
  // and only the text goes.
  TParagraph* single = AddTable(pars[0], 1, 1);
  EXPECT_TRUE(
      cursor->ClearTextInbetween(single->GetCell(0, 0), 0, single->GetCell(0, 0), 2, false, false));
  EXPECT_EQ(pars[0]->NextPar(), single);
  EXPECT_EQ(single->GetCell(0, 0)->CharCount, 0);
}

TEST_F(DeleteText, CellsOfOneTableAreEmptiedAcrossRows) {
  auto pars = Pars({u"before", u"after"});
  TParagraph* table = AddTable(pars[0], 2, 2);
  TParagraph* other = AddTable(pars[1], 1, 1);
  // From cell (0, 1) into cell (1, 0): different parents, one table.
  EXPECT_TRUE(
      cursor->ClearTextInbetween(table->GetCell(0, 1), 1, table->GetCell(1, 0), 1, false, false));
  // 01 and 10 lose both characters although the range starts and ends in their middle: between
  // cells the positions don't count, whole cells are emptied. The rows stay, and so do the cells
  // before and behind the range.
  EXPECT_EQ(table->GetCell(0, 0)->WideText(), u"00");
  EXPECT_EQ(table->GetCell(0, 1)->WideText(), u"");
  EXPECT_EQ(table->GetCell(1, 0)->WideText(), u"");
  EXPECT_EQ(table->GetCell(1, 1)->WideText(), u"11");
  EXPECT_EQ(table->RowCount(), 2);
  EXPECT_EQ(cursor->active_paragraph, table->GetCell(1, 0));
  // Cells of two tables are left alone.
  EXPECT_FALSE(
      cursor->ClearTextInbetween(table->GetCell(1, 1), 0, other->GetCell(0, 0), 1, false, false));
  // The refusal comes before any change, so even the cell in which the range starts keeps its
  // text.
  EXPECT_EQ(table->GetCell(1, 1)->WideText(), u"11");
}

TEST_F(DeleteText, FromACellIntoItsInnerParagraphJoinsThem) {
  auto pars = Pars({u"before"});
  TParagraph* table = AddTable(pars[0], 1, 2);
  TParagraph* cell = table->GetCell(0, 0);
  cell->Insert(2, u"ll", 0);
  // A paragraph nested in the cell. The cut from 2 in 00ll to 2 in inner keeps 00 and ner, which
  // join in the cell, and the child paragraph disappears.
  TParagraph* inner = cell->AppendChild(nullptr);
  inner->Insert(0, u"inner", 0);
  ASSERT_EQ(cell->WideText(), u"00ll");
  EXPECT_TRUE(cursor->ClearTextInbetween(cell, 2, inner, 2, true, false));
  EXPECT_EQ(cell->WideText(), u"00ner");
  EXPECT_FALSE(cell->HasChildren());
  EXPECT_EQ(table->GetCell(0, 1)->WideText(), u"01");
}

TEST_F(DeleteText, SelectionsEndingInATableDeleteUpToItAndInsideIt) {
  auto pars = Pars({u"abc", u"def"});
  TParagraph* table = AddTable(pars[0], 2, 2);
  // Into the first cell: the text up to the table, then the cell's start.
  Select(pars[0], 1, table->GetCell(0, 0), 1);
  EXPECT_TRUE(cursor->ClearSelection(false, false, true));
  // The table and its rows are listed as empty strings, which explains the three blanks: the
  // table, its first row and its second row. abc is cut to a, and 00 to 0.
  EXPECT_EQ(Texts(body),
            (std::vector<UnicodeString>{u"a", u"", u"", u"0", u"01", u"", u"10", u"11", u"def"}));
  EXPECT_EQ(pars[0]->NextPar(), table);
  // Into the last cell of a row of a selected table: the whole table goes.
  Select(pars[0], 0, table->GetCell(0, 1), 1);
  // Cell (0, 1) is only the end of the first row, yet the second row goes as well. The paragraph a
  // is removed too, because the selection starts at its position 0.
  EXPECT_TRUE(cursor->ClearSelection(false, false, true));
  EXPECT_EQ(Texts(body), std::vector<UnicodeString>{u"def"});
}

TEST_F(DeleteText, OneObjectOfAPairTakesItsPartnerAlong) {
  for (bool withUndo : {false, true}) {
    SCOPED_TRACE(withUndo);
    auto pars = Pars({u"abcd", u"efgh"});
    auto [opening, closing] = InsertPair(pars[0], 1, pars[1], 2, zqobjMergeField, 5);
    (void)closing;
    // The range holds just the opening object; its closing partner stands in the other paragraph,
    // outside the range. If it were left there, the second text would read ef>gh.
    EXPECT_TRUE(cursor->ClearTextInbetween(pars[0], 1, pars[0], 2, withUndo, false));
    EXPECT_EQ(Shown(pars[0]), u"abcd");
    EXPECT_EQ(Shown(pars[1]), u"efgh");
  }
}

TEST_F(DeleteText, FieldsCutApartKeepTheirOpeningObject) {
  struct Case {
    TZqEditOptionsEx options;
    bool withUndo;
    const char16_t* result;
  };
  // All three cases delete the same range, which takes in the opening object but not the closing
  // one. What remains of the field depends on undo and on the option. A range of one object alone
  // is treated differently, as the test above shows.
  const Case cases[] = {
      {{}, true, u"a<xy>z"},                                    // kept at the range position
      {{zqDontPreserveObjectsAgainstDeletion}, true, u"axyz"},  // both objects go
      {{}, false, u"axy>z"},                                    // without undo nothing is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.withUndo) + 2 * static_cast<int>(c.options.Empty()));
    engine.optionsEx = c.options;
    auto pars = Pars({u"abcdxyz"});
    // a < b c d x y > z
    InsertPair(pars[0], 1, pars[0], 7, zqobjMergeField, 9);
    // The closing position 7 counts the opening object already inserted, which puts it between y
    // and z. The range 1 to 5 then covers the opening object and bcd.
    ASSERT_EQ(Shown(pars[0]), u"a<bcdxy>z");
    EXPECT_TRUE(cursor->ClearTextInbetween(pars[0], 1, pars[0], 5, c.withUndo, false));
    EXPECT_EQ(Shown(pars[0]), c.result);
  }
  engine.optionsEx = {};
}

TEST_F(DeleteText, FieldsWhollyInsideGoWithTheText) {
  auto pars = Pars({u"abcdef"});
  InsertPair(pars[0], 1, pars[0], 3, zqobjHyperlink, 4);
  ASSERT_EQ(Shown(pars[0]), u"a<b>cdef");
  // The range covers <b>cd and with it both ends of the field. Nothing is cut apart, so the
  // opening object is not kept, even though undo is on and the option is not set.
  EXPECT_TRUE(cursor->ClearTextInbetween(pars[0], 1, pars[0], 6, true, false));
  EXPECT_EQ(Shown(pars[0]), u"aef");
}

TEST_F(DeleteText, ProtectedTextStopsTheDeletion) {
  auto pars = Pars({u"abcdef", u"gh"});
  engine.protection = {ppProtectSelectedTextToo};
  engine.protectedChars.insert({pars[0], 3});
  // One protected character, d at position 3, keeps the whole range in both paragraphs. The result
  // is still true, so a caller has to look at SectionIsProtected to learn that nothing was
  // deleted.
  EXPECT_TRUE(cursor->ClearTextInbetween(pars[0], 1, pars[1], 1, true, false));
  EXPECT_TRUE(cursor->SectionIsProtected);
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"abcdef", u"gh"}));

  // The selection stays and ClearSelection reports the failure.
  Select(pars[0], 1, pars[0], 5);
  engine.Reset();
  EXPECT_TRUE(cursor->IsSelectionProtected());
  // Unlike ClearTextInbetween, this call turns protection into a false result.
  EXPECT_FALSE(cursor->ClearSelection(false, false, true));
  EXPECT_TRUE(cursor->SectionIsProtected);
  EXPECT_TRUE(cursor->IsSelected());
  EXPECT_EQ(pars[0]->WideText(), u"abcdef");

  // Overriding protection deletes.
  EXPECT_TRUE(cursor->ClearTextInbetween(pars[0], 1, pars[0], 5, false, true));
  // The flag describes the latest call only; the refusal before has no effect on it any more.
  EXPECT_FALSE(cursor->SectionIsProtected);
  EXPECT_EQ(pars[0]->WideText(), u"af");
  engine.protection = {};
}

TEST_F(DeleteText, OutsideEditFieldsNothingIsDeleted) {
  auto pars = Pars({u"abcdef"});
  engine.protection = {ppAllExceptForEditFields};
  engine.editFieldStart.insert({pars[0], 1});
  // This refusal works the other way round from protected text: the result is false and
  // SectionIsProtected stays unset, so a caller has to check both.
  EXPECT_FALSE(cursor->ClearTextInbetween(pars[0], 1, pars[0], 3, false, false));
  EXPECT_FALSE(cursor->SectionIsProtected);
  // An object marked as lying within an editable area, placed inside the range, does not make the
  // text around it deletable.
  TZqTextObj* field = InsertObject(pars[0], 3, zqobjMergeField, {zqobjWithinEditable}, 1);
  (void)field;
  EXPECT_FALSE(cursor->ClearTextInbetween(pars[0], 2, pars[0], 5, false, false));
  EXPECT_EQ(Shown(pars[0]), u"abc*def");
  engine.protection = {};
}

TEST_F(DeleteText, ClearingASelectionRemovesTextAndTheSelection) {
  auto pars = Pars({u"abcd", u"efgh"});
  Select(pars[0], 3, pars[1], 1, true);
  engine.Reset();
  EXPECT_TRUE(cursor->ClearSelection(false, false, true));
  EXPECT_EQ(Texts(body), std::vector<UnicodeString>{u"abcfgh"});
  EXPECT_FALSE(cursor->IsSelected());
  EXPECT_EQ(cursor->active_paragraph, pars[0]);
  EXPECT_EQ(cursor->active_posinpar, 3);
  const std::vector<int32_t> codes = engine.Codes();
  // The reformat message may stand anywhere in the list, but zqnSelectionCleared has to be the
  // last one.
  EXPECT_NE(std::find(codes.begin(), codes.end(), zqnReformat), codes.end());
  EXPECT_EQ(codes.back(), zqnSelectionCleared);

  // Everything: one empty paragraph with the first one's style.
  Select(body->_FFirstPar(), 0, body->_FFirstPar(), 6);
  EXPECT_TRUE(cursor->ClearSelection(false, false, true));
  ASSERT_NE(body->_FFirstPar(), nullptr);
  EXPECT_EQ(Texts(body), std::vector<UnicodeString>{u""});

  // A selection that holds a whole table deletes the table with the text.
  pars = Pars({u"abc", u"def"});
  TParagraph* table = AddTable(pars[0], 2, 2);
  (void)table;
  // The table lies between the two ends of the selection, so it goes without regard to its cells,
  // and the rests a and f merge into one paragraph.
  Select(pars[0], 1, pars[1], 2);
  EXPECT_TRUE(cursor->ClearSelection(false, false, true));
  EXPECT_EQ(Texts(body), std::vector<UnicodeString>{u"af"});
}

TEST_F(DeleteText, SelectedCellsAreEmptiedOrTheirTableRemoved) {
  auto pars = Pars({u"before", u"after"});
  TParagraph* table = AddTable(pars[0], 2, 4);
  TParagraph* a = table->GetCell(0, 0);
  TParagraph* b = table->GetCell(0, 1);
  TParagraph* c = table->GetCell(0, 2);
  // Three of the four cells in a row: no row is complete, so the cells are emptied and stay. The
  // cursor goes to the first of them, and the mark of a selected cell is taken off.
  SelectCells({a, b, c});
  EXPECT_TRUE(cursor->ClearSelection(false, false, true));
  EXPECT_EQ(cursor->ClearedParList(), (std::vector<TParagraph*>{a, b, c}));
  EXPECT_EQ(a->CharCount + b->CharCount + c->CharCount, 0);
  EXPECT_EQ(table->GetCell(0, 3)->WideText(), u"03");
  EXPECT_FALSE(a->prop.Contains(paprCellIsSelected));
  EXPECT_EQ(cursor->active_paragraph, a);
  EXPECT_EQ(cursor->parblock_count, 0);
  EXPECT_FALSE(cursor->IsSelected());

  // A full row goes, the rest of the table stays.
  SelectCells(
      {table->GetCell(1, 0), table->GetCell(1, 1), table->GetCell(1, 2), table->GetCell(1, 3)});
  // The cursor is put into the row about to vanish, to see that it ends in a cell that still
  // exists.
  cursor->active_paragraph = table->GetCell(1, 2);
  EXPECT_TRUE(cursor->ClearSelection(false, false, true));
  EXPECT_EQ(table->RowCount(), 1);
  EXPECT_EQ(cursor->active_paragraph, table->GetCell(0, 0));

  // A protected row refuses the whole deletion.
  engine.protection = {ppProtectSelectedTextToo};
  engine.protectedRows.insert(table->RowFirst());
  // This is the only cell of the row that still has text, so 03 shows whether the refusal held.
  SelectCells({table->GetCell(0, 3)});
  engine.Reset();
  EXPECT_FALSE(cursor->ClearSelection(false, false, true));
  EXPECT_EQ(table->GetCell(0, 3)->WideText(), u"03");
  // Code that listens for zqnSelectionCleared must not be told of a deletion that was refused.
  const std::vector<int32_t> codes = engine.Codes();
  EXPECT_EQ(std::find(codes.begin(), codes.end(), zqnSelectionCleared), codes.end());
  engine.protection = {};
  engine.protectedRows.clear();

  // All cells selected: deleted as text from the table to the paragraph
  // after it, where the cursor stands.
  cursor->active_paragraph = table->GetCell(0, 1);
  SelectCells(
      {table->GetCell(0, 0), table->GetCell(0, 1), table->GetCell(0, 2), table->GetCell(0, 3)});
  EXPECT_TRUE(cursor->ClearSelection(false, false, true));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"before", u"after"}));
  EXPECT_EQ(cursor->active_paragraph->WideText(), u"after");
  EXPECT_EQ(cursor->active_posinpar, 0);
}

}  // namespace

namespace {

using cursor_test::CursorDocument;

class DeleteWithUndo : public CursorDocument {
protected:
  // Recording is switched on for this block only; a test that edits another block has to do the
  // same there.
  DeleteWithUndo() { body->SetActivateUNDO(true); }
};

TEST_F(DeleteWithUndo, OneUndoStepBringsTheTextBack) {
  // fromPar and toPar are indexes into the three paragraphs, from and to the positions within
  // them.
  struct Case {
    int32_t fromPar, from, toPar, to;
  };
  const Case cases[] = {
      {0, 1, 0, 2},   // one character
      {0, 1, 0, 3},   // within a paragraph
      {0, 2, 2, 1},   // across paragraphs, one removed between
      {0, 0, 2, 99},  // the complete text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 10 + c.toPar);
    auto pars = Pars({u"abcd", u"efgh", u"ijkl"});
    // Drops whatever building the paragraphs recorded, so that the one Undo below can take back
    // nothing but the deletion.
    doc.UndoClear();
    const std::vector<UnicodeString> before = Texts(body);
    Select(pars[static_cast<size_t>(c.fromPar)], c.from, pars[static_cast<size_t>(c.toPar)], c.to);
    EXPECT_TRUE(cursor->ClearSelection(false, false, true));
    EXPECT_NE(Texts(body), before);
    // The deletion has to leave recording on and its undo level closed; the single Undo then
    // covers everything it did, also where paragraphs were merged or removed.
    EXPECT_TRUE(body->ActivateUNDO());
    EXPECT_EQ(doc.UndoLevel(), 0);
    ASSERT_TRUE(doc.CanUndo());
    doc.Undo();
    EXPECT_EQ(Texts(body), before);
  }
}

TEST_F(DeleteWithUndo, RangesOutsideTheCursorsBlockComeBackToo) {
  Pars({u"body"});
  TZqRTFDataBlock* footer = doc.Append(zqIsFooter, zqraOnAllPages, u"");
  // The cursor stays in the body while the range lies in the footer, so the deletion has to go by
  // the switch of the range's block and restore that one.
  footer->SetActivateUNDO(true);
  container_test::Fill(footer, {u"abcd", u"efgh", u"ijkl"});
  doc.UndoClear();
  const std::vector<UnicodeString> before = Texts(footer);
  TParagraph* first = footer->_FFirstPar();
  // abcd cut at 2 and ijkl taken from 1 join to abjkl, while efgh between them is removed.
  EXPECT_TRUE(cursor->ClearTextInbetween(first, 2, footer->LastPar(), 1, true, false));
  EXPECT_EQ(Texts(footer), (std::vector<UnicodeString>{u"abjkl"}));
  doc.Undo();
  EXPECT_EQ(Texts(footer), before);
  EXPECT_TRUE(footer->ActivateUNDO());
}

TEST_F(DeleteWithUndo, EmptiedCellsAndRemovedRowsComeBack) {
  auto pars = Pars({u"before", u"after"});
  TParagraph* table = AddTable(pars[0], 2, 3);
  doc.UndoClear();
  const std::vector<UnicodeString> before = Texts(body);
  // One single cell and the complete second row: the cell is emptied and the row removed, and one
  // Undo has to bring back both kinds of change.
  SelectCells(
      {table->GetCell(0, 1), table->GetCell(1, 0), table->GetCell(1, 1), table->GetCell(1, 2)});
  EXPECT_TRUE(cursor->ClearSelection(false, false, true));
  EXPECT_EQ(table->RowCount(), 1);
  EXPECT_EQ(table->GetCell(0, 1)->CharCount, 0);
  doc.Undo();
  EXPECT_EQ(Texts(body), before);
}

// An engine whose options cannot be read.
class FailingEngine : public cursor_test::EngineDouble {
public:
  // The deletion asks for these options while it is at work, so throwing here breaks it off from
  // inside.
  TZqEditOptionsEx EditOptionsEx() const override { throw Exception(u"engine gone"); }
};

TEST_F(DeleteWithUndo, AFailureStillClosesTheLevelAndRestoresTheSwitch) {
  auto pars = Pars({u"abcd", u"efgh"});
  FailingEngine failing;
  cursor->SetRTFEngine(&failing);
  EXPECT_THROW(cursor->ClearTextInbetween(pars[0], 1, pars[0], 3, true, false), Exception);
  // The exception reaches the caller, but the undo state has to look as it did before the call:
  // recording on and no level left open.
  EXPECT_TRUE(body->ActivateUNDO());
  EXPECT_EQ(doc.UndoLevel(), 0);
  // failing is a local and is destroyed before the fixture, so the cursor must not keep its
  // address. The checks above use EXPECT and not ASSERT, so this line is reached even when one of
  // them fails.
  cursor->SetRTFEngine(&engine);
}

}  // namespace
