/*
 * Checks what typing, Enter, Delete, Backspace, form feed and plain text insertion do to
 * paragraphs, cursor, undo and layout. A test fills the body, places the cursor, sends characters
 * through InputString or InsertWideString, and compares the texts with the ranges and messages the
 * measuring engine logged. Whether an edit asks for a full layout depends on the global line
 * breaker, so tests that count layouts install their own for their scope. Undo tests switch undo
 * on first and then step back through the document.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/engine_typing_support.h"

namespace {

using typing_test::EditFixture;
using typing_test::KeepLines;
using typing_test::WithBreaker;

class TypingTest : public EditFixture {
protected:
  // A block of two paragraphs, the first one long.
  TParagraph* LongParagraph() {
    // 200 characters keep the measured window clear of both ends, and the second paragraph is
    // needed because a block with just one gets a full layout for each edit.
    auto pars = Fill({std::u16string(200, u'a'), u"second"});
    return pars[0];
  }
  int32_t ParagraphCount() { return static_cast<int32_t>(Texts(body).size()); }
};

TEST_F(TypingTest, OneCharacterRemeasuresElevenAndKeepsTheLayoutWhileLinesHold) {
  WithBreaker breaker(&KeepLines);
  TParagraph* par = LongParagraph();
  Place(par, 100);
  engine.Forget();
  ASSERT_TRUE(engine.InputString(u"x", true, 0));
  EXPECT_EQ(par->CharItem[100], u'x');
  EXPECT_EQ(cursor->active_posinpar, 101);
  ASSERT_EQ(engine.measured.size(), 1u);
  // Five characters on either side of the new one at 100, which makes eleven, instead of all 201.
  EXPECT_EQ(engine.measured[0], std::make_pair(95, 105));
  EXPECT_EQ(engine.CountOf(zqnReformat), 0);
  EXPECT_FALSE(engine._NeedFullReformat);
}

TEST_F(TypingTest, FullLayoutWhenTheLinesChangeTheBreakerIsMissingOrTheBlockHasOnePar) {
  TParagraph* par = LongParagraph();
  {
    // A result other than 0 reports a changed number of lines, so the cheap path is not enough.
    WithBreaker breaker([](TParagraph*, bool, int32_t, int32_t) { return 1; });
    Place(par, 10);
    engine.Forget();
    engine.InputString(u"x", true, 0);
    EXPECT_EQ(engine.CountOf(zqnReformat), 1);
  }
  {
    WithBreaker breaker(nullptr);
    engine.Forget();
    engine.InputString(u"y", true, 0);
    EXPECT_EQ(engine.CountOf(zqnReformat), 1);
  }
  WithBreaker breaker(&KeepLines);
  // The breaker reports unchanged lines again, so the single remaining paragraph is the sole
  // reason for the layout expected below.
  par->NextPar()->DeleteParagraph();
  ASSERT_EQ(ParagraphCount(), 1);
  engine.Forget();
  engine.InputString(u"z", true, 0);
  EXPECT_EQ(engine.CountOf(zqnReformat), 1);
  EXPECT_EQ(par->WideText().substr(10, 3), u"xyz");
}

TEST_F(TypingTest, PastedTextIsThreePiecesInOneUndoLevel) {
  WithBreaker breaker(&KeepLines);
  engine.FEditOptions.Include(zqActivateUndo);
  TParagraph* par = Fill({u"start", u"end"})[0];
  Place(par, 5);
  const std::vector<UnicodeString> before = Texts(body);
  // The pieces are "ab", the paragraph break and "cd". They share one level, so a single Undo has
  // to bring back the original two paragraphs.
  ASSERT_TRUE(engine.InputString(u"ab\rcd", true, 0));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"startab", u"cd", u"end"}));
  EXPECT_EQ(cursor->active_paragraph, par->NextPar());
  EXPECT_EQ(cursor->active_posinpar, 2);
  EXPECT_FALSE(body->ActivateUNDO());  // the block's own switch is back
  EXPECT_EQ(data->UndoLevel(), 0);
  ASSERT_TRUE(data->CanUndo());
  data->Undo();
  EXPECT_EQ(Texts(body), before);
}

TEST_F(TypingTest, DeleteAndBackspaceAreUndoneAsOneStepEach) {
  WithBreaker breaker(&KeepLines);
  engine.FEditOptions.Include(zqActivateUndo);
  TParagraph* par = Fill({u"ab", u"cd"})[0];
  Place(par, 2);
  // At the end of "ab" Delete joins the next paragraph and the cursor stays at 2, between "ab" and
  // "cd".
  engine.InputString(u"\x7f", true, 0);
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"abcd"}));
  // Two Backspaces in one call form one step, so the first Undo below returns both letters and the
  // second one splits the paragraphs again.
  engine.InputString(u"\b\b", true, 0);
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"cd"}));
  data->Undo();
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"abcd"}));
  data->Undo();
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"ab", u"cd"}));
}

TEST_F(TypingTest, EnterInAnEmptyListItemEndsTheListAndSplits) {
  TParagraph* item = Fill({u"one", u""})[1];
  item->ASet(ZqAT_NumberStyle, 1);
  item->ASet(ZqAT_NumberLevel, 1);
  item->ASet(ZqAT_IndentLeft, 720);
  item->ASet(ZqAT_IndentFirst, -360);
  Place(item, 0);
  engine.InputString(u"\r", true, 0);
  EXPECT_FALSE(item->AHasAttrib(ZqAT_NumberStyle));
  EXPECT_FALSE(item->AHasAttrib(ZqAT_NumberLevel));
  // The first-line indent is folded into the left one when the list ends: 720 - 360 = 360. After
  // that the attribute for the first line is gone.
  EXPECT_EQ(item->AGetDef(ZqAT_IndentLeft, -1), 360);
  EXPECT_FALSE(item->AHasAttrib(ZqAT_IndentFirst));
  EXPECT_EQ(ParagraphCount(), 3);
  EXPECT_GE(engine.CountOf(zqnReformat), 1);
}

TEST_F(TypingTest, EnterAfterTheLastCellAtTheEndAddsAParagraphUndoRemoves) {
  engine.FEditOptions.Include(zqActivateUndo);
  TParagraph* first = Fill({u"before"})[0];
  TParagraph* table = TParagraph::CreateTable(first);
  std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
  style->InputCell()->Insert(0, u"a", 0);
  // A second call to InputCell gives a second cell in the same row, which makes this the last one.
  TParagraph* lastCell = style->InputCell();
  lastCell->Insert(0, u"b", 0);
  // EndRow takes over the row style, so cells have to be fetched before it; their pointers stay
  // usable afterwards.
  table->EndRow(std::move(style));
  ASSERT_EQ(table->NextPar(), nullptr);
  Place(lastCell, 1);
  // With nothing behind the table the cursor could not leave it, so Enter makes a paragraph there
  // instead of splitting the cell, whose text stays "b".
  engine.InputString(u"\r", true, 0);
  ASSERT_NE(table->NextPar(), nullptr);
  EXPECT_EQ(cursor->active_paragraph, table->NextPar());
  EXPECT_EQ(lastCell->WideText(), u"b");
  data->Undo();
  EXPECT_EQ(table->NextPar(), nullptr);
}

TEST_F(TypingTest, BackspaceAtTheStartOfACentredParagraphOnlyResetsTheAlignment) {
  auto pars = Fill({u"first", u"centred"});
  pars[1]->ASet(ZqAT_Alignment, paralCenter);
  Place(pars[1], 0);
  engine.Forget();
  engine.InputString(u"\b", true, 0);
  EXPECT_FALSE(pars[1]->AHasAttrib(ZqAT_Alignment));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"first", u"centred"}));
  // The paragraph was told to have changed although no text was removed.
  EXPECT_EQ(engine.CountOf(zqnCursorParChanged), 1);
  // The second Backspace joins the paragraphs.
  engine.InputString(u"\b", true, 0);
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"firstcentred"}));
}

TEST_F(TypingTest, AutoSizedEditBoxAsksForALayoutPerCharacter) {
  // The lines hold and there are two paragraphs, so without automatic width no layout would be
  // asked for; the two counted below come from the box mode alone.
  WithBreaker breaker(&KeepLines);
  engine.FEditBoxModes.Include(zqemAutoSizeWidth);
  TParagraph* par = LongParagraph();
  Place(par, 3);
  engine.Forget();
  engine.InputString(u"x", true, 0);
  engine.InputString(u"y", true, 0);
  EXPECT_EQ(engine.CountOf(zqnReformat), 2);
}

TEST_F(TypingTest, AnEditFieldHandlerThatAbortsChangesNothing) {
  engine.FEditOptions.Include(zqActivateUndo);
  TParagraph* par = Fill({u"a  b", u"c"})[0];
  AddPair(par, 1, 3, zqobjMergeField, 3, {zqobjWithinEditable});  // "a[ ] [ ]b"
  // Right behind the opening object, which sits at 1, so the cursor is inside the field.
  Place(par, 2);
  UnicodeString seen;
  engine.FOnEditFieldCheckInputString = [&](TObject*, TZqTextObj* field, UnicodeString& text,
                                            bool& abort) {
    EXPECT_EQ(field->ObjType(), zqobjMergeField);
    seen = text;
    // Refusing here must happen before anything is recorded: the text is unchanged, there is
    // nothing to undo and no level is left open.
    abort = true;
  };
  const std::vector<UnicodeString> before = Texts(body);
  EXPECT_FALSE(engine.InputString(u"q", true, 0));
  EXPECT_EQ(seen, u"q");
  EXPECT_EQ(Texts(body), before);
  EXPECT_FALSE(data->CanUndo());
  EXPECT_EQ(data->UndoLevel(), 0);
}

TEST_F(TypingTest, RefusedTextStepsOverButNeverPastTheParagraphEnd) {
  WithBreaker breaker(&KeepLines);
  engine.SetProtectedProp({ppProtected, ppNoEditAfterProtection});
  TParagraph* par = Fill({u"ab", u"next"})[0];
  par->Insert(2, u"XYZ", Protected());
  // Position 5 is both the end of the protected run and of the paragraph. Refused text normally
  // moves the cursor on, but here there is nowhere to go, so it stays at 5.
  Place(par, 5);
  engine.InputString(u"qq", true, 0);
  EXPECT_EQ(par->WideText(), u"abXYZ");
  EXPECT_EQ(cursor->active_posinpar, 5);
  // Inside the protected run the text is stepped over.
  Place(par, 3);
  // One refused character moves the cursor by one, from 3 to 4.
  engine.InputString(u"q", true, 0);
  EXPECT_EQ(par->WideText(), u"abXYZ");
  EXPECT_EQ(cursor->active_posinpar, 4);
}

TEST_F(TypingTest, EveryWayOutClosesTheUndoLevel) {
  engine.FEditOptions.Include(zqActivateUndo);
  TParagraph* par = Fill({u"abc", u"def"})[0];
  Place(par, 1);
  // Throws in the middle of an edit, after the undo level was opened, to check the cleanup.
  WithBreaker breaker([](TParagraph*, bool, int32_t, int32_t) -> int32_t {
    throw std::runtime_error("breaker failed");
  });
  engine.Forget();
  engine.LockGUI = true;  // left over from an earlier step: cleared on the way out
  // The exception still reaches the caller, but the level is closed, the block's undo switch is
  // restored and a full layout is requested.
  EXPECT_THROW(engine.InputString(u"x", true, 0), std::runtime_error);
  EXPECT_EQ(data->UndoLevel(), 0);
  EXPECT_FALSE(body->ActivateUNDO());
  EXPECT_FALSE(engine.LockGUI);
  EXPECT_EQ(engine.CountOf(zqnReformat), 1);
  EXPECT_EQ(cursor->active_paragraph, par);
  // After the failure the cursor goes to the start of the paragraph, not back to 1 where typing
  // began.
  EXPECT_EQ(cursor->active_posinpar, 0);
}

TEST_F(TypingTest, OutsideTablesNothingChangesWhenEditingIsLimitedToCells) {
  WithBreaker breaker(&KeepLines);
  engine.FEditOptions.Include(zqNoEditOutsideTable);
  TParagraph* par = Fill({u"text", u"more"})[0];
  TParagraph* table = TParagraph::CreateTable(par);
  std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
  TParagraph* cell = style->InputCell();
  cell->Insert(0, u"c", 0);
  table->EndRow(std::move(style));
  Place(par, 2);
  // A letter, Backspace and Delete in one call: each of the three must be refused in a paragraph
  // outside a table.
  engine.InputString(u"x\b\x7f", true, 0);
  EXPECT_EQ(par->WideText(), u"text");
  Place(cell, 1);
  // The same keys work in a cell: "c" becomes "cxy" and the Backspace leaves "cx".
  engine.InputString(u"xy\b", true, 0);
  EXPECT_EQ(cell->WideText(), u"cx");
}

TEST_F(TypingTest, FormFeedInARowTogglesItsPageBreak) {
  TParagraph* first = Fill({u"before"})[0];
  TParagraph* table = TParagraph::CreateTable(first);
  TParagraph* secondRowCell = nullptr;
  for (int r = 0; r < 2; ++r) {
    std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
    TParagraph* cell = style->InputCell();
    cell->Insert(0, u"c", 0);
    if (r == 1) secondRowCell = cell;
    table->EndRow(std::move(style));
  }
  // The page break is kept on the row, not on the cell paragraph the cursor is in.
  TParagraph* row = secondRowCell->ParentRow();
  Place(secondRowCell, 1);
  engine.InputString(u"\f", true, 0);
  EXPECT_TRUE(row->prop.Contains(paprNewPage));
  // The cursor is set again so that the second form feed comes from the same place and takes the
  // break off.
  Place(secondRowCell, 1);
  engine.InputString(u"\f", true, 0);
  EXPECT_FALSE(row->prop.Contains(paprNewPage));
}

TEST_F(TypingTest, InsertWideStringTakesTheTextAsItIsInOneUndoLevel) {
  WithBreaker breaker(&KeepLines);
  engine.FEditOptions.Include(zqActivateUndo);
  TParagraph* par = Fill({u"start", u"end"})[0];
  Place(par, 2);
  engine.Forget();
  // A tab is just a character here: no full layout is asked for.
  ASSERT_TRUE(engine.InsertWideString(u"x\ty", true));
  EXPECT_EQ(par->WideText(), u"stx\tyart");
  EXPECT_EQ(cursor->active_posinpar, 5);
  EXPECT_EQ(engine.FLastTypedPar, par);
  // The whole paragraph is measured once, unlike the eleven characters of a typed letter.
  EXPECT_EQ(engine.measured, (std::vector<std::pair<int32_t, int32_t>>{{0, 2147483647}}));
  EXPECT_EQ(engine.CountOf(zqnReformat), 0);  // the lines held
  EXPECT_EQ(data->UndoLevel(), 0);
  EXPECT_FALSE(body->ActivateUNDO());
  data->Undo();
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"start", u"end"}));

  {
    // The same insertion with changed lines needs the full layout, so the 0 above is due to the
    // breaker and not to the method.
    WithBreaker changing([](TParagraph*, bool, int32_t, int32_t) { return 1; });
    Place(par, 0);
    engine.Forget();
    engine.InsertWideString(u"q", true);
    EXPECT_EQ(engine.CountOf(zqnReformat), 1);
  }
  // Protected text refuses it; the cursor steps over, never past the end.
  engine.SetProtectedProp({ppProtected, ppNoEditAfterProtection});
  TParagraph* last = par->NextPar();
  last->Insert(last->CharCount, u"P", Protected());
  Place(last, last->CharCount);
  // Refused text still returns true; false is kept for a cursor without a paragraph, as at the end
  // of this test.
  EXPECT_TRUE(engine.InsertWideString(u"zz", false));
  EXPECT_EQ(last->WideText(), u"endP");
  EXPECT_EQ(cursor->active_posinpar, 4);

  Place(nullptr, 0);
  EXPECT_FALSE(engine.InsertWideString(u"z", true));
}

class TypingInRowsTest : public TypingTest {
protected:
  // "before" and a table of three rows of one cell ("r0", "r1", "r2").
  TParagraph* ThreeRows() {
    TParagraph* first = Fill({u"before"})[0];
    TParagraph* table = TParagraph::CreateTable(first);
    TParagraph* lastRow = nullptr;
    for (int r = 0; r < 3; ++r) {
      std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
      // Each row is given the one before it, null for the first, so the rows are built in order.
      style->SetLastRow(lastRow);
      // The array has no terminating zero, so the view needs its length of 2 stated.
      const char16_t text[] = {u'r', static_cast<char16_t>(u'0' + r)};
      style->InputCell()->Insert(0, std::u16string_view(text, 2), 0);
      lastRow = table->EndRow(std::move(style));
    }
    return table;
  }
  static int32_t RowsOf(TParagraph* table) { return table->ChildrenCount(); }
};

TEST_F(TypingInRowsTest, EnterInARowBreaksTheTableWhenAskedElseCopiesTheRow) {
  engine.FEditOptions.Include(zqActivateUndo);
  TParagraph* table = ThreeRows();
  TParagraph* row0 = table->ChildPar();
  // The cursor is on the row paragraph itself and not in a cell, which is what makes Enter act on
  // the row.
  Place(row0, 0);
  engine.InputString(u"\r", true, 0);
  ASSERT_EQ(RowsOf(table), 4);
  // An empty copy of the row: its cells come without their text.
  TParagraph* copy = row0->NextPar();
  EXPECT_EQ(copy->ParagraphType(), zqIsTableRow);
  ASSERT_NE(copy->ChildPar(), nullptr);
  EXPECT_EQ(copy->ChildPar()->CharCount, 0);
  EXPECT_EQ(cursor->active_paragraph, copy->ChildPar());
  data->Undo();
  EXPECT_EQ(RowsOf(table), 3);
  EXPECT_EQ(row0->NextPar()->ChildPar()->WideText(), u"r1");

  engine.FEditOptionsEx.Include(zqBreakTableOnReturnInRow);
  // With the option on, the rows below the cursor's row move to a new table: "r0" stays alone,
  // while "r1" and "r2" form the second table, with the cursor in its first cell.
  Place(row0, 0);
  engine.InputString(u"\r", true, 0);
  ASSERT_EQ(RowsOf(table), 1);
  TParagraph* second = table->NextPar();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ParagraphType(), zqIsTable);
  ASSERT_EQ(RowsOf(second), 2);
  EXPECT_EQ(second->ChildPar()->ChildPar()->WideText(), u"r1");
  EXPECT_EQ(cursor->active_paragraph, second->ChildPar()->ChildPar());
  EXPECT_TRUE(engine.FNeedNewPageReformat);
  // The last row has nothing to break off: it is copied instead.
  TParagraph* lastRow = second->ChildPar()->NextPar();
  Place(lastRow, 0);
  // Breaking after the last row would leave an empty table, so the copy is made although the
  // option is still on, and two rows become three.
  engine.InputString(u"\r", true, 0);
  EXPECT_EQ(RowsOf(second), 3);
}

TEST_F(TypingTest, DeleteAtTheTextEndDropsSpaceAfterWhenAsked) {
  TParagraph* last = Fill({u"one", u"two"})[1];
  last->ASet(ZqAT_SpaceAfter, 240);
  Place(last, 3);
  // No text follows, so Delete has nothing to remove, and without the option the spacing stays as
  // well.
  engine.InputString(u"\x7f", true, 0);
  EXPECT_TRUE(last->AHasAttrib(ZqAT_SpaceAfter));
  engine.FEditOptionsEx2.Include(zqDeleteAtEOFRemovesSpaceAfter);
  // The same key with the option on removes the spacing attribute and still leaves both texts
  // alone.
  engine.InputString(u"\x7f", true, 0);
  EXPECT_FALSE(last->AHasAttrib(ZqAT_SpaceAfter));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"one", u"two"}));
}

}  // namespace
