// Loading and saving at the cursor: loaded text inserted as one undo step,
// cells pasted into the cursor's table when the reader forbids nested
// tables, tables nested into the text closed with a bottom line, and the
// range a saved selection covers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataCursor.h"
#include "tests/model/cursor_test_support.h"
#include "tests/model/loadsave_test_support.h"

namespace {

using container_test::Texts;

// Adds the line reader and writer to the cursor tests. They are registered with the global
// environment, not with the document, so the destructor has to take them out again or they would
// stay registered for later tests.
class InsertLoaded : public cursor_test::CursorDocument {
protected:
  InsertLoaded() {
    ZqGlobalEnviroment()->RegisterReader({Reader()});
    ZqGlobalEnviroment()->RegisterWriter({Writer()});
  }
  ~InsertLoaded() override {
    ZqGlobalEnviroment()->UnRegisterReader({Reader()});
    ZqGlobalEnviroment()->UnRegisterWriter({Writer()});
  }
  static TZqReaderWriterClass Reader() {
    return ZqReaderWriterClassOf<loadsave_test::TLineReader>();
  }
  static TZqReaderWriterClass Writer() {
    return ZqReaderWriterClassOf<loadsave_test::TLineWriter>();
  }

  // Puts the "#lines" mark in front and loads at the cursor, leaving the rest of the body in
  // place. Writing leaves the stream at its end, so it must be rewound or the reader would find no
  // data. The result is that of LoadFromStream, which callers assert.
  bool Load(const std::string& lines, const UnicodeString& format = u"LINES") {
    const std::string bytes = "#lines\n" + lines;
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    return doc.LoadFromStream(stream, format, true);
  }
  std::string SaveSelection(uint32_t storeOptions = 0) {
    TMemoryStream stream;
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so compiles only
    // in functions returning void.
    EXPECT_TRUE(doc.SaveSelectionToStream(nullptr, stream, u"LINES", u"", storeOptions, 0));
    stream.SetPosition(0);
    return loadsave_test::ReadRest(stream);
  }
  void PutCursor(TParagraph* par, int32_t pos) {
    cursor->active_paragraph = par;
    cursor->active_posinpar = pos;
  }
  // Collects the cell texts of one row from left to right. The row must exist, so tests that
  // expect rows to be added or refused assert RowCount first.
  static std::vector<UnicodeString> RowTexts(TParagraph* table, int32_t row) {
    std::vector<UnicodeString> texts;
    for (TParagraph* c = table->get_Rows(row)->ChildPar(); c != nullptr; c = c->NextPar()) {
      texts.push_back(c->WideText());
    }
    return texts;
  }
  // Walks with Next(), which unlike NextPar() is not confined to the rows, so tables inside cells
  // are met as well. Contains() sorts out a table that comes only after this one has ended.
  static bool HasNestedTable(TParagraph* table) {
    for (TParagraph* p = table->ChildPar(); p != nullptr; p = p->Next()) {
      if (p != table && p->ParagraphType() == zqIsTable && table->Contains(p)) return true;
    }
    return false;
  }
};

using Texts3 = std::vector<UnicodeString>;

TEST_F(InsertLoaded, OneUndoStepTakesTheInsertionBackAndRedoRepeatsIt) {
  struct Case {
    const char* lines;
    int32_t pos;
  };
  const Case cases[] = {
      {"+++", 5},        // characters into the paragraph
      {"1\n2", 5},       // split around two paragraphs
      {"1\n2\n3", 0},    // three paragraphs at the start
      {"1\n2\n3", 11},   // and at the end
      {"[t|u]", 5},      // a table nested into the text
      {"1\n[t]\n2", 3},  // text around a table
  };
  body->SetActivateUNDO(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    auto pars = Pars({u"hello world", u"tail"});
    PutCursor(pars[0], c.pos);
    // Cleared after the text is set up and the cursor placed, so that the undo list holds nothing
    // but the insertion.
    doc.UndoClear();
    const std::vector<UnicodeString> before = Texts(body);
    ASSERT_TRUE(Load(c.lines));
    const std::vector<UnicodeString> after = Texts(body);
    // Without this check, a load that inserted nothing would pass the comparison after Undo.
    ASSERT_NE(after, before);
    // The insertion must close the undo group it works in and leave recording switched on;
    // otherwise later edits would join this step or go unrecorded.
    EXPECT_EQ(doc.UndoLevel(), 0);
    EXPECT_TRUE(body->ActivateUNDO());
    ASSERT_TRUE(doc.CanUndo());
    doc.Undo();
    EXPECT_EQ(Texts(body), before);
    // Nothing is left after a single Undo, which shows that splitting the paragraph and adding new
    // ones were recorded together.
    EXPECT_FALSE(doc.CanUndo());
    ASSERT_TRUE(doc.CanRedo());
    doc.Redo();
    EXPECT_EQ(Texts(body), after);
  }
}

TEST_F(InsertLoaded, InsertionIntoACellIsUndoneWithTheCell) {
  body->SetActivateUNDO(true);
  auto pars = Pars({u"before"});
  TParagraph* table = AddTable(pars[0], 2, 2);
  PutCursor(table->GetCell(1, 0), 1);
  doc.UndoClear();
  const std::vector<UnicodeString> before = Texts(body);
  ASSERT_TRUE(Load("ab"));
  // AddTable names cells by row and column, so this one held "10", and the two characters went in
  // between.
  EXPECT_EQ(table->GetCell(1, 0)->WideText(), u"1ab0");
  doc.Undo();
  EXPECT_EQ(Texts(body), before);
  EXPECT_FALSE(doc.CanUndo());
}

TEST_F(InsertLoaded, WithoutUndoNothingIsRecorded) {
  auto pars = Pars({u"hello"});
  PutCursor(pars[0], 5);
  doc.UndoClear();
  ASSERT_TRUE(Load("1\n2"));
  // The first loaded line joins the paragraph at the cursor, and the second becomes a paragraph of
  // its own.
  EXPECT_EQ(Texts(body), (Texts3{u"hello1", u"2"}));
  EXPECT_FALSE(doc.CanUndo());
}

TEST_F(InsertLoaded, ABlockWithoutParagraphsTakesTheText) {
  TZqRTFDataBlock* source = doc.Append(zqIsLoadedBody, zqraIgnored, u"");
  container_test::Fill(source, {u"one", u"two"});
  TZqRTFDataBlock* empty = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  const int32_t blocks = doc.Count();
  int32_t lastPos = -1;
  // The target has no paragraph to insert at, hence the null pointer and position 0. The call uses
  // up the source block, so source must not be touched afterwards.
  doc.InsertRTFData(source, empty, nullptr, 0, lastPos, false, false);
  EXPECT_EQ(Texts(empty), (Texts3{u"one", u"two"}));
  EXPECT_EQ(doc.Count(), blocks - 1);  // the loaded block is gone
}

TEST_F(InsertLoaded, ATableLoadedAtTheStartOfACellNestsInIt) {
  for (const UnicodeString text : {u"", u"ab"}) {
    SCOPED_TRACE(Utf8Encode(text));
    auto pars = Pars({u"before"});
    TParagraph* table = AddTable(pars[0], 1, 2);
    TParagraph* cell = table->GetCell(0, 0);
    cell->ClearText(false);
    cell->Insert(0, text, 0);
    PutCursor(cell, 0);
    ASSERT_TRUE(Load("[x|y]"));
    // The row still holds its two cells, the first now with a table in it.
    EXPECT_EQ(table->GetCell(0, 0), cell);
    EXPECT_EQ(table->GetCell(0, 1)->WideText(), u"01");
    EXPECT_EQ(table->GetCell(0, 2), nullptr);
    // The nested table becomes the first child of the cell, and the cell's former text moves into
    // a paragraph behind it. That paragraph exists even when the text was empty, so there is a
    // place for the cursor after the table.
    ASSERT_NE(cell->ChildPar(), nullptr);
    EXPECT_EQ(cell->ChildPar()->ParagraphType(), zqIsTable);
    EXPECT_EQ(cell->WideText(), u"");
    ASSERT_NE(cell->ChildPar()->NextPar(), nullptr);
    EXPECT_EQ(cell->ChildPar()->NextPar()->WideText(), text);
  }
}

// Pasted into empty cells, loaded cells fill them; where one would land on
// text or past the row's end, nothing is selected to be replaced, and the
// loaded rows go in as rows of their own in front of the cursor's row.
TEST_F(InsertLoaded, CellsArePastedIntoTheCursorsTable) {
  struct Case {
    const char* name;
    int32_t row, col;
    std::vector<std::pair<int32_t, int32_t>> empty;  // cells emptied before
    const char* lines;
    std::vector<Texts3> rows;  // the table afterwards
  };
  // A loaded cell lands at the cursor's row and column plus its own place in the loaded rows. With
  // the cursor in column 2 of three, "y" would need a column 3, so the whole row goes in
  // separately. With the cursor in the last row, "z" and "w" get a new row whose first cell stays
  // empty. The merged "~" would land on "01", but as it is skipped it does not stop the others
  // from filling their cells.
  const Case cases[] = {
      {"from the second column",
       0,
       1,
       {{0, 1}, {0, 2}, {1, 1}, {1, 2}},
       "[x|y]\n[z|w]",
       {{u"00", u"x", u"y"}, {u"10", u"z", u"w"}}},
      {"cells beyond the row go in as a row of their own",
       1,
       2,
       {{1, 2}},
       "[x|y]",
       {{u"00", u"01", u"02"}, {u"x", u"y"}, {u"10", u"11", u""}}},
      {"missing rows are added",
       1,
       1,
       {{1, 1}, {1, 2}},
       "[x|y]\n[z|w]",
       {{u"00", u"01", u"02"}, {u"10", u"x", u"y"}, {u"", u"z", u"w"}}},
      {"merged loaded cells are skipped",
       0,
       0,
       {{0, 0}, {1, 0}, {1, 1}},
       "[x|~]\n[z|w]",
       {{u"x", u"01", u"02"}, {u"z", u"w", u"12"}}},
      {"cells landing on text go in as rows of their own",
       0,
       1,
       {},
       "[x|y]\n[z|w]",
       {{u"x", u"y"}, {u"z", u"w"}, {u"00", u"01", u"02"}, {u"10", u"11", u"12"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pars = Pars({u"before", u"after"});
    TParagraph* table = AddTable(pars[0], 2, 3);
    for (const auto& [row, col] : c.empty) table->GetCell(row, col)->ClearText(false);
    PutCursor(table->GetCell(c.row, c.col), 0);
    // The option after the dash goes to the reader and forbids nested tables; without it the
    // loaded table would be nested into the cell.
    ASSERT_TRUE(Load(c.lines, u"LINES-dontnesttable"));
    ASSERT_EQ(table->RowCount(), static_cast<int32_t>(c.rows.size()));
    for (size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(RowTexts(table, static_cast<int32_t>(r)), c.rows[r]) << "row " << r;
    }
    EXPECT_FALSE(HasNestedTable(table));
    EXPECT_EQ(Texts(body).front(), u"before");
    EXPECT_EQ(Texts(body).back(), u"after");
  }
}

TEST_F(InsertLoaded, RowsOfTheSameWidthGoInBeforeTheCursorsRow) {
  auto pars = Pars({u"before"});
  TParagraph* table = AddTable(pars[0], 2, 2);
  TParagraph* cursorCell = table->GetCell(1, 0);
  PutCursor(cursorCell, 0);
  ASSERT_TRUE(Load("[x|y]\n[z|w]", u"LINES-dontnesttable"));
  ASSERT_EQ(table->RowCount(), 4);
  EXPECT_EQ(RowTexts(table, 1), (Texts3{u"x", u"y"}));
  EXPECT_EQ(RowTexts(table, 2), (Texts3{u"z", u"w"}));
  // Two rows went in at index 1, so the row that held the cursor is now row 3, with the same cell
  // object. The cursor itself moves to the first pasted cell.
  EXPECT_EQ(table->GetCell(3, 0), cursorCell);
  EXPECT_EQ(cursor->active_paragraph, table->GetCell(1, 0));
  EXPECT_EQ(cursor->active_posinpar, 0);
}

TEST_F(InsertLoaded, SelectedOrClearedCellsLimitThePaste) {
  {
    SCOPED_TRACE("selected cells: the table does not grow");
    auto pars = Pars({u"before"});
    TParagraph* table = AddTable(pars[0], 2, 2);
    PutCursor(table->GetCell(1, 0), 0);
    SelectCells({table->GetCell(1, 0)});
    ASSERT_TRUE(Load("[x|y]\n[z|w]", u"LINES-dontnesttable"));
    ASSERT_EQ(table->RowCount(), 2);
    // Selected cells may be overwritten although they hold text. "y" also replaces the unselected
    // "11" beside the selection, but "z" and "w" would need a third row and are dropped.
    EXPECT_EQ(RowTexts(table, 1), (Texts3{u"x", u"y"}));
  }
  {
    SCOPED_TRACE("cells a deletion emptied: only those are filled");
    auto pars = Pars({u"before"});
    TParagraph* table = AddTable(pars[0], 2, 3);
    SelectCells({table->GetCell(0, 1), table->GetCell(1, 2)});
    // Emptying cells through the selection, unlike ClearText, makes the paste remember them as its
    // only targets.
    ASSERT_TRUE(cursor->ClearSelection(false, false, true));
    PutCursor(table->GetCell(0, 1), 0);
    ASSERT_TRUE(Load("[a|b]\n[c|d]", u"LINES-dontnesttable"));
    // "a" and "d" land on the two emptied cells. "b" would fall on "02" and "c" on "11", so both
    // are left out instead of being added as rows.
    EXPECT_EQ(RowTexts(table, 0), (Texts3{u"00", u"a", u"02"}));
    EXPECT_EQ(RowTexts(table, 1), (Texts3{u"10", u"11", u"d"}));
  }
}

TEST_F(InsertLoaded, PastedCellsAreOneUndoStep) {
  body->SetActivateUNDO(true);
  auto pars = Pars({u"before"});
  TParagraph* table = AddTable(pars[0], 2, 3);
  // Empty cells to fill, and a row the paste adds.
  table->GetCell(1, 1)->ClearText(false);
  table->GetCell(1, 2)->ClearText(false);
  PutCursor(table->GetCell(1, 1), 0);
  doc.UndoClear();
  const std::vector<UnicodeString> before = Texts(body);
  ASSERT_TRUE(Load("[x|y]\n[z|w]", u"LINES-dontnesttable"));
  // "x" and "y" fill the emptied cells of row 1, while "z" and "w" need a new row. The undo step
  // must cover both kinds of change.
  ASSERT_EQ(table->RowCount(), 3);
  ASSERT_EQ(RowTexts(table, 1), (Texts3{u"10", u"x", u"y"}));
  doc.Undo();
  EXPECT_EQ(Texts(body), before);
  // The table is looked up again from the body, so the check does not depend on the old pointer
  // surviving the undo.
  EXPECT_EQ(body->_FFirstPar()->NextPar()->RowCount(), 2);
}

TEST_F(InsertLoaded, ANestedTableClosesItsTopLinesAtTheBottom) {
  auto pars = Pars({u"hello"});
  PutCursor(pars[0], 5);
  ASSERT_TRUE(Load("[^a|b]\n[^c|d]"));
  TParagraph* table = nullptr;
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->ParagraphType() == zqIsTable) table = p;
  }
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->RowCount(), 2);
  // Only the last row gains the bottom line, and only where a top line is.
  EXPECT_EQ(table->GetCell(0, 0)->AGetDef(ZqAT_BorderFlags, 0), 2);
  // In the loaded text "^" gives a cell its top line, flag 2. The bottom line is flag 8, so the
  // first cell of the last row has 10, while its neighbour without a top line stays at 0.
  EXPECT_EQ(table->GetCell(1, 0)->AGetDef(ZqAT_BorderFlags, 0), 2 | 8);
  EXPECT_EQ(table->GetCell(1, 1)->AGetDef(ZqAT_BorderFlags, 0), 0);
}

using SavingTheSelection = InsertLoaded;

// The end position is exclusive: 1 to 3 of "abcd" gives "bc". A paragraph written in part still
// ends with a line break.
TEST_F(SavingTheSelection, TextRangesAreWrittenForwards) {
  auto pars = Pars({u"abcd", u"efgh"});
  Select(pars[0], 1, pars[0], 3, true);
  EXPECT_EQ(SaveSelection(), "bc\n");
  Select(pars[0], 2, pars[1], 3, true);
  EXPECT_EQ(SaveSelection(), "cd\nefg\n");
}

// The two leading line breaks are the empty texts of the table and its first row; the one between
// "01" and "10" belongs to the second row. Of "after" only the two characters before the end
// position follow.
TEST_F(SavingTheSelection, ASelectionFromTheFirstCellStartsBeforeItsTable) {
  auto pars = Pars({u"before", u"after"});
  AddTable(pars[0], 2, 2);
  TParagraph* table = pars[0]->NextPar();
  Select(table->GetCell(0, 0), 0, pars[1], 2);
  // The table and its rows are paragraphs of their own.
  EXPECT_EQ(SaveSelection(), "\n\n00\n01\n\n10\n11\naf\n");
  // Written as paragraphs, the cells start where the selection does.
  EXPECT_EQ(SaveSelection(soWriteCellsAsParagraphs), "00\n01\n\n10\n11\naf\n");
}

TEST_F(SavingTheSelection, SelectedCellsAreWrittenWhole) {
  auto pars = Pars({u"before"});
  TParagraph* table = AddTable(pars[0], 2, 2);
  bool cellSelection = false;
  // Records what the writer was told just before each save, so the test can tell a cell selection
  // from a text range even where the output would look alike.
  doc.FBeforeSaveToStream = [&](TZqRTFDataCollectionBase*, TZqCustomTextWriter* writer, TStream*,
                                TZqRTFDataBlock*, TParagraph*, TParagraph*, int32_t, int32_t) {
    EXPECT_TRUE(writer->WriteOnlySelection);
    cellSelection = writer->WriteCellSelection;
  };
  SelectCells({table->GetCell(1, 1)});
  // A start position inside the paragraph must have no effect on selected cells: the result is
  // "11", not "1".
  cursor->block_s_posinpar = 1;
  EXPECT_EQ(SaveSelection(), "11\n");
  EXPECT_TRUE(cellSelection);

  // Cells selected inside one paragraph: the paragraph as a whole.
  SelectCells({table->GetCell(0, 0), table->GetCell(0, 1)});
  cursor->block_s_par = cursor->block_e_par = pars[0];
  cursor->block_s_posinpar = 2;
  cursor->block_e_posinpar = 3;
  EXPECT_EQ(SaveSelection(), "before\n");
  EXPECT_TRUE(cellSelection);

  // With no selected cells counted, the same start and end are an ordinary text range again, and 2
  // to 3 of "before" is "f".
  cursor->parblock_count = 0;
  EXPECT_EQ(SaveSelection(), "f\n");
  EXPECT_FALSE(cellSelection);
}

}  // namespace
