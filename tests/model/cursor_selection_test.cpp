// The cursor's selection model: text-order ends, lengths and linear
// positions, the selected object, contents, markers and the small state the
// cursor keeps for the editor.
#include <gtest/gtest.h>

#include <algorithm>

#include "cursor_test_support.h"
#include "platform/rtl/exceptions.h"

namespace {

using cursor_test::CursorDocument;

using CursorSelection = CursorDocument;

// The range runs from offset 2 in "abcde" to offset 1 in "fgh". With reverse set, Select() stores
// the two ends swapped in the cursor's fields, yet the getters must answer them in text order, so
// the same expectations hold for both rounds of the loop.
TEST_F(CursorSelection, RangesReportTheSameEndsForwardsAndBackwards) {
  auto pars = Pars({u"abcde", u"fgh", u"ij"});
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    Select(pars[0], 2, pars[1], 1, reverse);
    int32_t spos = -1;
    int32_t epos = -1;
    EXPECT_EQ(cursor->GetBlockStart(spos), pars[0]);
    EXPECT_EQ(spos, 2);
    EXPECT_EQ(cursor->GetBlockEnd(epos), pars[1]);
    EXPECT_EQ(epos, 1);
    // 3 characters, the paragraph end and one more.
    EXPECT_EQ(cursor->SelLength(), 5);
    EXPECT_EQ(cursor->SelStart(), 2);
    int32_t pos = 0;
    int32_t len = 0;
    EXPECT_TRUE(cursor->GetSelPosLen(pos, len));
    EXPECT_EQ(len, 5);
    // The start of the range is inclusive and its end exclusive: offset 4 of the first paragraph
    // and offset 0 of the second are inside, while offset 1 of the second, where the range ends,
    // is not.
    EXPECT_TRUE(cursor->IsTextSelected(pars[0], 4));
    EXPECT_FALSE(cursor->IsTextSelected(pars[0], 1));
    EXPECT_TRUE(cursor->IsTextSelected(pars[1], 0));
    EXPECT_FALSE(cursor->IsTextSelected(pars[1], 1));
    EXPECT_FALSE(cursor->IsTextSelected(pars[2], 0));
  }
  // Over three paragraphs: the middle one counts whole.
  Select(pars[0], 4, pars[2], 2);
  // The sum is "e" with its paragraph end (2), "fgh" with its paragraph end (4) and "ij" (2),
  // which makes 8.
  EXPECT_EQ(cursor->SelLength(), 2 + 4 + 2);
  EXPECT_TRUE(cursor->IsTextSelected(pars[1], 2));

  cursor->HideSelection();
  // The variables start at 7, and spos below at 9, so that the zeros can come only from the calls:
  // without a selection the outputs are written, not left alone.
  int32_t pos = 7;
  int32_t len = 7;
  EXPECT_FALSE(cursor->GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(cursor->SelLength(), 0);
  int32_t spos = 9;
  EXPECT_EQ(cursor->GetBlockStart(spos), nullptr);
  EXPECT_EQ(spos, 0);
}

// An empty range still counts as a selection when IsSelected() gets false; with true it must hold
// at least one character. Before the first Select() there is no range at all, so even the lenient
// question is answered with false.
TEST_F(CursorSelection, NullLengthRangesCountOnlyWhenAsked) {
  auto pars = Pars({u"abc"});
  EXPECT_FALSE(cursor->IsSelected(false));
  Select(pars[0], 1, pars[0], 1);
  EXPECT_TRUE(cursor->IsSelected(false));
  EXPECT_FALSE(cursor->IsSelected(true));
  Select(pars[0], 1, pars[0], 2);
  EXPECT_TRUE(cursor->IsSelected(true));
}

// The start and end paragraphs are dropped in both rounds. What differs is the middle paragraph:
// its two selection flags stay when ReportDestination is set and are cleared when it is not.
TEST_F(CursorSelection, HidingClearsFlagsUnlessTheDocumentTakesAReport) {
  auto pars = Pars({u"a", u"b", u"c"});
  for (bool report : {false, true}) {
    SCOPED_TRACE(report);
    doc.ReportDestination = report;
    Select(pars[0], 0, pars[2], 1);
    pars[1]->prop.Include(paprCellIsSelected);
    // Forgets the notifications sent so far, so that the codes compared below come from
    // HideSelection() alone: the repaint first, then the change of selection.
    engine.Reset();
    EXPECT_TRUE(cursor->HideSelection());
    EXPECT_EQ(cursor->block_s_par, nullptr);
    EXPECT_EQ(cursor->block_e_par, nullptr);
    EXPECT_EQ(pars[1]->prop.Contains(paprIsSelected), report);
    EXPECT_EQ(pars[1]->prop.Contains(paprCellIsSelected), report);
    EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{zqnRepaint, zqnSelectionChanged}));
  }
  // Hiding a second time finds nothing to hide, answers false and must not bother the engine with
  // a notification.
  engine.Reset();
  EXPECT_FALSE(cursor->HideSelection());
  EXPECT_TRUE(engine.Codes().empty());
}

TEST_F(CursorSelection, SelectingAnObjectCoversItsPair) {
  auto pars = Pars({u"abcdef"});
  // The opening object goes to 1 and the closing one to 4; the image inserted at 0 then moves both
  // by one. The text reads image, a, opening, b, c, closing, d, e, f, so the pair stands at 2 and
  // 5 and its range is 2 to 6.
  auto [opening, closing] = InsertPair(pars[0], 1, pars[0], 4, zqobjMergeField, 7);
  TZqTextObj* image = InsertObject(pars[0], 0, zqobjImage, {}, 0);

  cursor->SetSelectedObject(opening);
  EXPECT_TRUE(opening->Mode().Contains(zqobjIsSelected));
  int32_t spos;
  int32_t epos;
  EXPECT_EQ(cursor->GetBlockStart(spos), pars[0]);
  EXPECT_EQ(cursor->GetBlockEnd(epos), pars[0]);
  EXPECT_EQ(spos, pars[0]->PositionOfObject(opening));
  EXPECT_EQ(epos, pars[0]->PositionOfObject(closing) + 1);
  EXPECT_EQ(cursor->SelectedObject(), opening);

  // Selecting another object takes the flag off the earlier one. The image has no partner, so its
  // range is one character long.
  cursor->SetSelectedObject(image);
  EXPECT_FALSE(opening->Mode().Contains(zqobjIsSelected));
  EXPECT_EQ(cursor->SelectedObject(), image);
  EXPECT_EQ(cursor->SelLength(), 1);

  // Null removes the selection as well as the flag of the object selected before.
  cursor->SetSelectedObject(nullptr);
  EXPECT_FALSE(image->Mode().Contains(zqobjIsSelected));
  EXPECT_FALSE(cursor->IsSelected());
  // A range of plain text covers no object.
  Select(pars[0], 4, pars[0], 6);
  EXPECT_EQ(cursor->SelectedObject(), nullptr);
}

TEST_F(CursorSelection, ContentsNameFieldsTextAndTables) {
  auto pars = Pars({u"abc", u"def"});
  // After both insertions the second paragraph reads d, hyperlink, e, image, f. A range that ends
  // at offset 2 includes the hyperlink at 1 but not the image at 3; one that ends at CharCount,
  // which is 5, includes both.
  InsertObject(pars[1], 1, zqobjHyperlink, {}, 0);
  InsertObject(pars[1], 3, zqobjImage, {}, 0);

  Select(pars[0], 0, pars[0], 2);
  EXPECT_EQ(cursor->SelectionContents(), TZqSelectionContents{});
  // Plain paragraphs: only the objects count.
  Select(pars[0], 1, pars[1], 2);
  EXPECT_EQ(cursor->SelectionContents(), TZqSelectionContents{zqHyperlinks});
  Select(pars[0], 0, pars[1], pars[1]->CharCount);
  EXPECT_EQ(cursor->SelectionContents(), (TZqSelectionContents{zqHyperlinks, zqImages}));
  // SelectCells() sets the end paragraphs and leaves the offsets alone, so the text range is
  // dropped before cells are selected.
  cursor->HideSelection();

  // Cells: all of one row of two.
  TParagraph* table = AddTable(pars[1], 2, 2);
  // Both cells of row 0 make a complete row, but row 1 is missing, so the complete table is not
  // reported.
  SelectCells({table->GetCell(0, 0), table->GetCell(0, 1)});
  EXPECT_EQ(cursor->SelectionContents(),
            (TZqSelectionContents{zqSelCompleteTableRow, zqSelTableCells}));
  SelectCells(
      {table->GetCell(0, 0), table->GetCell(0, 1), table->GetCell(1, 0), table->GetCell(1, 1)});
  // One merged cell among the four selected is enough for zqMergedColumns to be reported.
  table->GetCell(1, 1)->prop.Include(paprColMerge);
  EXPECT_EQ(cursor->SelectionContents(),
            (TZqSelectionContents{zqSelCompleteTable, zqSelCompleteTableRow, zqSelTableCells,
                                  zqMergedColumns}));
}

// When a range starts at offset 0 of the first cell and ends behind the table, its start is
// reported as the table itself, so the table belongs to the range as a whole. Offset 1 in the same
// cell leaves the start where it is.
TEST_F(CursorSelection, ARangeFromTheTopLeftCellStartsBeforeItsTable) {
  auto pars = Pars({u"abc", u"tail"});
  TParagraph* table = AddTable(pars[0], 2, 2);
  Select(table->GetCell(0, 0), 0, pars[1], 2);
  int32_t spos = -1;
  EXPECT_EQ(cursor->GetBlockStart(spos), table);
  EXPECT_EQ(spos, 0);
  // From inside the cell it starts in the cell.
  Select(table->GetCell(0, 0), 1, pars[1], 2);
  EXPECT_EQ(cursor->GetBlockStart(spos), table->GetCell(0, 0));
}

TEST_F(CursorSelection, MarkersGrowCollectAndFailQuietly) {
  auto pars = Pars({u"abcdef", u"gh"});
  for (int i = 0; i < 10; ++i) {
    // Marker numbers start at 1, so marker i + 1 stands at offset i % 6; marker 3, used further
    // down, is at offset 2.
    cursor->active_posinpar = i % 6;
    EXPECT_EQ(cursor->DropMarker(), i + 1);
  }
  EXPECT_EQ(cursor->MarkerCapacity(), 10);
  cursor->active_paragraph = pars[1];
  cursor->active_posinpar = 2;
  // The eleventh marker no longer fits the capacity of 10, which grows to 20.
  EXPECT_EQ(cursor->DropMarker(), 11);
  EXPECT_EQ(cursor->MarkerCapacity(), 20);
  EXPECT_TRUE(pars[1]->prop.Contains(paprHasDroppedMarker));
  // A linear position counts the paragraph end too: 6 characters of "abcdef", 1 for its end and 2
  // within "gh". An unknown number gives -1.
  EXPECT_EQ(cursor->DropMarkerPosition(11), 6 + 1 + 2);
  EXPECT_EQ(cursor->DropMarkerPosition(12), -1);

  cursor->active_paragraph = pars[0];
  // Negative numbers count from the back, so -1 is marker 11. Going there this way keeps the
  // markers.
  EXPECT_TRUE(cursor->GotoMarker(-1));
  EXPECT_EQ(cursor->active_paragraph, pars[1]);
  EXPECT_EQ(cursor->active_posinpar, 2);
  EXPECT_EQ(cursor->MarkerCount(), 11);

  // Zero and numbers beyond the eleven markers, from either side, are refused and the cursor stays
  // where it was.
  for (int32_t bad : {0, 12, -12}) {
    EXPECT_FALSE(cursor->GotoMarker(bad)) << bad;
    EXPECT_EQ(cursor->active_paragraph, pars[1]);
  }
  // With true as the first argument the jump also collects: marker 3 and those dropped after it
  // go, and 2 remain.
  EXPECT_TRUE(cursor->GotoMarker(true, 3));
  EXPECT_EQ(cursor->MarkerCount(), 2);
  EXPECT_EQ(cursor->active_paragraph, pars[0]);
  EXPECT_EQ(cursor->active_posinpar, 2);
  cursor->CollectMarker(2);
  EXPECT_EQ(cursor->MarkerCount(), 1);

  // Markers at the selection ends; none without selection.
  EXPECT_EQ(cursor->DropMarkerAtSelStart(), 0);
  // The range is stored reversed, yet the marker must land on its end in text order, offset 1 of
  // "gh".
  Select(pars[0], 4, pars[1], 1, true);
  EXPECT_EQ(cursor->DropMarkerAtSelEnd(), 2);
  EXPECT_EQ(cursor->DropMarkerPosition(2), 6 + 1 + 1);
  // A marker taken outside any block takes the cursor out of all blocks.
  EXPECT_EQ(cursor->DropMarkerAt(nullptr, 5), 3);
  EXPECT_TRUE(cursor->GotoMarker(3));
  EXPECT_EQ(cursor->RTFData(), nullptr);
  // Marker 1 was not collected, but with the cursor in no block its linear position is -1.
  EXPECT_EQ(cursor->DropMarkerPosition(1), -1);
  cursor->CollectAllMarker();
  EXPECT_EQ(cursor->MarkerCount(), 0);
}

// The marker stood at offset 2 of "def". When that paragraph goes, the marker is put at offset 0
// of "ghi", which also receives the marker flag.
TEST_F(CursorSelection, MarkersOfAFreedParagraphMoveToTheNextOne) {
  auto pars = Pars({u"abc", u"def", u"ghi"});
  const int32_t id = cursor->DropMarkerAt(pars[1], 2);
  TParagraph::FreeChain(pars[1]->UnlinkParagraph());
  EXPECT_EQ(cursor->Marker(id)->ThePar, pars[2]);
  EXPECT_EQ(cursor->Marker(id)->posinpar, 0);
  EXPECT_TRUE(pars[2]->prop.Contains(paprHasDroppedMarker));
}

TEST_F(CursorSelection, CharactersAtTheCursor) {
  auto pars = Pars({u"abc"});
  cursor->active_posinpar = 1;
  EXPECT_EQ(cursor->Char(), u'b');
  // The flag is taken away first, so finding it again proves that SetChar() asked for a new
  // layout.
  pars[0]->prop.Exclude(paprMustInit);
  cursor->SetChar(u'x');
  EXPECT_EQ(pars[0]->WideText(), u"axc");
  EXPECT_TRUE(pars[0]->prop.Contains(paprMustInit));
  // Offset 3 is the paragraph end: reading gives 13, a carriage return, and writing changes
  // nothing. A negative offset also reads as 13, whereas a missing paragraph reads as 0 and counts
  // as space and delimiter.
  cursor->active_posinpar = 3;
  EXPECT_EQ(cursor->Char(), 13);
  cursor->SetChar(u'y');
  EXPECT_EQ(pars[0]->WideText(), u"axc");
  cursor->active_posinpar = -1;
  EXPECT_EQ(cursor->Char(), 13);
  cursor->active_paragraph = nullptr;
  EXPECT_EQ(cursor->Char(), 0);
  EXPECT_TRUE(cursor->IsSpace());
  EXPECT_TRUE(cursor->IsWordDelimiter());
}

TEST_F(CursorSelection, ObjectsAroundTheCursorAndTheSelection) {
  auto pars = Pars({u"abcd"});
  TZqTextObj* first = InsertObject(pars[0], 1, zqobjImage, {}, 0);
  TZqTextObj* second = InsertObject(pars[0], 3, zqobjBookmark, {}, 0);
  // a * b * c d
  cursor->SetObjAtCP(second);
  EXPECT_EQ(cursor->active_posinpar, 3);
  EXPECT_EQ(cursor->ObjAtCP(), second);
  EXPECT_EQ(cursor->ObjBeforeCP(), nullptr);
  cursor->SetObjBeforeCP(first);
  EXPECT_EQ(cursor->active_posinpar, 2);
  EXPECT_EQ(cursor->ObjBeforeCP(), first);
  // The end is exclusive, so the last object of the range 1 to 4 is the bookmark at 3. In front of
  // the range stands "a", hence no object there. The range 2 to 3 holds just "b" and has an object
  // on either side.
  Select(pars[0], 1, pars[0], 4);
  EXPECT_EQ(cursor->ObjStartSelection(), first);
  EXPECT_EQ(cursor->ObjEndSelection(), second);
  EXPECT_EQ(cursor->ObjBeforeSelection(), nullptr);
  Select(pars[0], 2, pars[0], 3);
  EXPECT_EQ(cursor->ObjBeforeSelection(), first);
  EXPECT_EQ(cursor->ObjAfterSelection(), second);
}

TEST_F(CursorSelection, LinearPositionsMoveTheCursor) {
  auto pars = Pars({u"abc", u"de"});
  // "abc" and its paragraph end take positions 0 to 3, so 5 is offset 1 in "de".
  cursor->SetPosition(5);
  EXPECT_EQ(cursor->active_paragraph, pars[1]);
  EXPECT_EQ(cursor->active_posinpar, 1);
  EXPECT_EQ(cursor->position(), 5);
  cursor->SetRTFData(nullptr);
  EXPECT_EQ(cursor->position(), -1);
}

TEST_F(CursorSelection, BlocksAndEnginesAreEnteredAndLeft) {
  auto pars = Pars({u"abc"});
  TZqRTFDataBlock* header = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  container_test::Fill(header, {u"head"});
  Select(pars[0], 0, pars[0], 2);
  engine.Reset();
  // Entering another block drops the selection made in the old one, and the notification sent last
  // names the new block.
  cursor->SetRTFData(header);
  EXPECT_EQ(cursor->RTFData(), header);
  EXPECT_EQ(cursor->active_paragraph, header->_FFirstPar());
  EXPECT_FALSE(cursor->IsSelected());
  ASSERT_FALSE(engine.messages.empty());
  EXPECT_EQ(engine.messages.back().code, zqnCursorBlockChanged);
  EXPECT_EQ(engine.messages.back().param, header);

  // The document may keep the cursor out of a block.
  doc.FBeforeEditRTFBlock = [&](TZqRTFDataCollectionBase* sender, TZqRTFDataBlock* block,
                                bool& abort) {
    EXPECT_EQ(sender, &doc);
    abort = block == body;
  };
  cursor->SetRTFData(body);
  EXPECT_EQ(cursor->RTFData(), header);
  doc.FBeforeEditRTFBlock = nullptr;

  // A block of another document is ignored.
  TZqRTFDataCollectionBase other{&props};
  TZqRTFDataBlock* foreign = other.Append(zqIsBody, zqraOnAllPages, u"");
  cursor->SetRTFData(foreign);
  EXPECT_EQ(cursor->RTFData(), header);
  EXPECT_EQ(cursor->FirstPar(), header->_FFirstPar());
  // A paragraph also leads the cursor into its block. Unlike SetRTFData(), which ignores a foreign
  // block quietly, SetFirstPar() raises an exception for a foreign paragraph.
  cursor->SetFirstPar(body->_FFirstPar());
  EXPECT_EQ(cursor->RTFData(), body);
  EXPECT_THROW(cursor->SetFirstPar(foreign->FirstPar()), Exception);

  cursor_test::EngineDouble second;
  engine.calls.clear();
  cursor->SetRTFEngine(&second);
  // Setting the same engine again must do nothing; otherwise a further leave or enter would show
  // up in the lists.
  cursor->SetRTFEngine(&second);
  EXPECT_EQ(engine.calls, std::vector<UnicodeString>{u"leave"});
  EXPECT_EQ(second.calls, std::vector<UnicodeString>{u"enter"});
  // The second engine is local to this test, so the cursor goes back to the fixture's engine
  // before the local one is destroyed.
  cursor->SetRTFEngine(&engine);
}

TEST_F(CursorSelection, SelectTextModeAnchorsAtTheCursor) {
  auto pars = Pars({u"abc"});
  cursor->active_posinpar = 2;
  // Only the anchor is set; the end stays null until there is something to extend the selection
  // to. Locking the selection below switches the mode off again.
  cursor->SetSelectText(true);
  EXPECT_EQ(cursor->block_s_par, pars[0]);
  EXPECT_EQ(cursor->block_s_posinpar, 2);
  EXPECT_EQ(cursor->block_e_par, nullptr);
  cursor->SetLockSelection(true);
  EXPECT_FALSE(cursor->SelectText());
  EXPECT_TRUE(cursor->LockSelection());
}

TEST_F(CursorSelection, FormLocksMatchAndHotIdsCount) {
  cursor->DisableForms();
  cursor->EnableForms();
  EXPECT_EQ(cursor->FormsLock(), 0);
  try {
    // The counter is lowered before the exception is raised, which is why it reads -1 afterwards.
    cursor->EnableForms();
    FAIL() << "unmatched EnableForms";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"DisableForms/EnableForms calls do not match");
  }
  EXPECT_EQ(cursor->FormsLock(), -1);

  auto pars = Pars({u"abc"});
  cursor->Hot_s_par = pars[0];
  cursor->Hot_e_posinpar = 3;
  // Taking a new id also empties the hot range, so the values set just above must be gone.
  EXPECT_EQ(cursor->NextHotId(), 2);
  EXPECT_EQ(cursor->Hot_ParID(), 2);
  EXPECT_EQ(cursor->Hot_s_par, nullptr);
  EXPECT_EQ(cursor->Hot_e_posinpar, 0);
}

}  // namespace
