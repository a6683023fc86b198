/*
 * Checks deletion forwards and backwards at the cursor, and the insertion of footnotes, against
 * small documents built in the body block. A test fills paragraphs, places the cursor, calls the
 * engine and then reads the model back: texts, properties, cursor and the interface lock.
 * DeleteOne answers whether something was deleted, and its out parameter comes back true after a
 * paragraph or an object pair went and false after a single character. Steps within one test share
 * the fixture's document, so later ones start from what earlier ones left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "source/model/ZqRTFStyleCollection.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/engine_typing_support.h"

namespace {

using typing_test::EditFixture;

using DeleteTest = EditFixture;

// Removing an empty paragraph that opens a section would lose the section, so its flags, section
// number and column attributes must pass to the paragraph after it.
TEST_F(DeleteTest, AnEmptySectionStartHandsItsSectionAndColumnsOn) {
  auto pars = Fill({u"one", u"", u"three"});
  TParagraph* empty = pars[1];
  empty->prop.Include(paprNewSection);
  empty->prop.Include(paprNewPage);
  empty->SectionID = 4;
  empty->ASet(ZqAT_COLUMNS, 2);
  empty->ASet(ZqAT_COLUMN_X, 360);
  empty->ASet(ZqAT_COLRES3, 1);
  Place(empty, 0);
  bool full = false;
  EXPECT_TRUE(engine.DeleteOne(full));
  EXPECT_TRUE(full);
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"one", u"three"}));
  // From here on the test reads the following paragraph; the deleted one has left the block and is
  // not touched again.
  TParagraph* next = pars[2];
  EXPECT_TRUE(next->prop.Contains(paprNewSection));
  EXPECT_TRUE(next->prop.Contains(paprNewPage));
  EXPECT_EQ(next->SectionID, 4);
  EXPECT_EQ(next->AGetDef(ZqAT_COLUMNS, 0), 2);
  EXPECT_EQ(next->AGetDef(ZqAT_COLUMN_X, 0), 360);
  EXPECT_EQ(next->AGetDef(ZqAT_COLRES3, 0), 1);
  EXPECT_EQ(cursor->active_paragraph, next);
  EXPECT_EQ(cursor->active_posinpar, 0);
  // The lock has to be off again once the call returns, in the successful case as well as in the
  // refused ones further down.
  EXPECT_FALSE(engine.LockGUI);
}

// At the end of a paragraph, deleting forwards would join the next one to it. A table cannot be
// joined, so the call fails and leaves both text and order as they were.
TEST_F(DeleteTest, NothingJoinsATable) {
  TParagraph* par = Fill({u"text"})[0];
  TParagraph* table = TParagraph::CreateTable(par);
  // The row is open between CreateRow and EndRow, and cells have to be added in that span. EndRow
  // takes the style over by move, so it must not be used afterwards.
  std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
  style->InputCell()->Insert(0, u"cell", 0);
  table->EndRow(std::move(style));
  Place(par, 4);
  bool full = false;
  EXPECT_FALSE(engine.DeleteOne(full));
  EXPECT_EQ(par->WideText(), u"text");
  EXPECT_EQ(par->NextPar(), table);
}

TEST_F(DeleteTest, AnEmptyParagraphOverRowsBecomesATableAgain) {
  TParagraph* par = Fill({u"text"})[0];
  TParagraph* table = TParagraph::CreateTable(par);
  std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
  style->InputCell()->Insert(0, u"cell", 0);
  table->EndRow(std::move(style));
  // Turns the table into a plain paragraph while its row stays attached, the state the deletion
  // has to recognise.
  table->SetParagraphType(zqIsSTDPar);
  Place(table, 0);
  bool full = false;
  // False because nothing was deleted, although the type is changed back; the rows survive instead
  // of going with the seemingly empty paragraph.
  EXPECT_FALSE(engine.DeleteOne(full));
  EXPECT_EQ(table->ParagraphType(), zqIsTable);
  EXPECT_EQ(par->NextPar(), table);
}

TEST_F(DeleteTest, PairedObjectsGoTogetherAndTheHandlerMayVeto) {
  TParagraph* par = Fill({u"a link b"})[0];
  AddPair(par, 2, 6, zqobjHyperlink, 9);  // "a [o]link[c] b"
  Place(par, 2);
  bool full = false;
  EXPECT_TRUE(engine.DeleteOne(full));
  EXPECT_TRUE(full);
  // The two objects raised the count from 8 to 10. Deleting at the opening one removes both and
  // keeps the text between them.
  EXPECT_EQ(par->CharCount, 8);
  EXPECT_EQ(par->WideText(), u"a link b");
  EXPECT_FALSE(par->HasObjects(true, {}));
  EXPECT_EQ(cursor->active_posinpar, 2);

  // From the closing object the cursor goes back with the opening one.
  auto pair = AddPair(par, 2, 6, zqobjHyperlink, 10);
  // The opening object is at 2 and "link" at 3 to 6, so the closing one is at 7. With the opening
  // one gone from in front of the cursor, 7 becomes 6.
  Place(par, par->PositionOfObject(pair.second));
  EXPECT_TRUE(engine.DeleteOne(full));
  EXPECT_EQ(par->CharCount, 8);
  EXPECT_EQ(cursor->active_posinpar, 6);

  TZqTextObj* image = AddObject(par, 0, zqobjImage, {});
  std::vector<TZqTextObj*> asked;
  // The handler records what it is asked about and vetoes. The image must then still be the same
  // object at offset 0, and it must have been asked about once.
  engine.FOnTextObjectDelete = [&](TObject*, TZqTextObj* obj, bool& MayDelete) {
    asked.push_back(obj);
    MayDelete = false;
  };
  Place(par, 0);
  EXPECT_FALSE(engine.DeleteOne(full));
  EXPECT_EQ(par->GetObjectRef(0), image);
  EXPECT_EQ(asked, std::vector<TZqTextObj*>{image});
}

TEST_F(DeleteTest, DeleteLastRefusesAtTheStartAndBeforeProtection) {
  engine.SetProtectedProp({ppProtected});
  TParagraph* par = Fill({u"ab"})[0];
  // The single protected character sits at offset 2. From 3, deleting backwards would hit it,
  // while the characters around it are free.
  par->Insert(2, u"P", Protected());
  par->Insert(3, u"cd", 0);  // "abPcd"
  Place(par, 0);
  EXPECT_FALSE(engine.DeleteLast());
  Place(par, 3);
  EXPECT_FALSE(engine.DeleteLast());
  EXPECT_EQ(par->WideText(), u"abPcd");
  // Offset 9 is brought back to the length 5, then the "d" before it goes, which leaves the cursor
  // at 4.
  Place(par, 9);  // beyond the end: held at the end first
  EXPECT_TRUE(engine.DeleteLast());
  EXPECT_EQ(par->WideText(), u"abPc");
  EXPECT_EQ(cursor->active_posinpar, 4);
}

TEST_F(DeleteTest, FootnotesAreNumberedBlocksWithTheirStyle) {
  TParagraph* par = Fill({u"text"})[0];
  Place(par, 4);
  const TZqInputFootnoteModes modes{zqCreateNumberInFootnote, zqNumberInFootnoteIsSuperScript};
  TZqTextObj* first = engine.InputFootnote(u"first note", modes);
  TZqTextObj* second = engine.InputFootnote(u"second", {});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Name(), u"FOOT_1");
  EXPECT_EQ(second->Name(), u"FOOT_2");
  EXPECT_EQ(first->ObjType(), zqobjFootnote);
  // Four letters and one reference object for each of the two notes.
  EXPECT_EQ(par->CharCount, 6);
  // Reference and note block carry the same name, and the name is how the block is found.
  TZqRTFDataBlock* note = data->Find(zqIsFootnote, zqraOnAllPages, 0, u"FOOT_1");
  ASSERT_NE(note, nullptr);
  TParagraph* notePar = note->FirstPar();
  EXPECT_EQ(notePar->WideText(), u"first note");
  // The number is an object in front of the note's text, and WideText above does not include it.
  TZqTextObj* number = notePar->GetObjectRef(0);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->Name(), u"SYMBOL");
  TZqRTFStyleElement* style = props->ParStyles()->GetStyle(u"footnote");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->GetTextStyle()->AGetDef(ZqAT_CharFontSize, 0), 900);
  EXPECT_EQ(note->StyleNr(), style->StyleID());

  // With the cursor in a header the call returns nil and inserts no note.
  TZqRTFDataBlock* header = data->Get(zqIsHeader, zqraOnAllPages, u"");
  cursor->SetRTFData(header);
  Place(header->FirstPar(), 0);
  EXPECT_EQ(engine.InputFootnote(u"no", {}), nullptr);
}

// A plain character deletion reports its paragraph to FBeforeInitializePar once and leaves the out
// parameter false.
TEST_F(DeleteTest, ACharacterDeletedIsAnnouncedAndTheDocumentMayKeepAParagraph) {
  auto pars = Fill({u"abc", u"", u"end"});
  std::vector<TParagraph*> announced;
  engine.FBeforeInitializePar = [&](TObject*, TZqRTFEngineBasis* e, TZqRTFDataBlock* block,
                                    TParagraph* par) {
    EXPECT_EQ(e, &engine);
    EXPECT_EQ(block, body);
    announced.push_back(par);
  };
  Place(pars[0], 1);
  bool full = false;
  EXPECT_TRUE(engine.DeleteOne(full));
  EXPECT_FALSE(full);
  EXPECT_EQ(pars[0]->WideText(), u"ac");
  EXPECT_EQ(announced, std::vector<TParagraph*>{pars[0]});
  // Protection of the paragraph alone keeps an empty paragraph.
  engine.SetProtectedProp({ppParProtected});
  pars[1]->ASet(ZqAT_ParProtected, 1);
  Place(pars[1], 0);
  EXPECT_FALSE(engine.DeleteOne(full));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"ac", u"", u"end"}));
  EXPECT_FALSE(engine.LockGUI);
}

TEST_F(DeleteTest, AFootnoteCanTakeTheCursor) {
  // Has to exist before the footnote is made, because it records the layouts that the call causes.
  engine_test::WithFormatter formatter;
  TParagraph* par = Fill({u"text"})[0];
  Place(par, 2);
  TZqTextObj* ref = engine.InputFootnote(u"note", {zqPlaceCursorInFootnote});
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(par->GetObjectRef(2), ref);
  TZqRTFDataBlock* note = data->Find(zqIsFootnote, zqraOnAllPages, 0, u"FOOT_1");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(cursor->RTFData(), note);
  EXPECT_EQ(cursor->active_paragraph, note->FirstPar());
  // The cursor has moved from the body into the note's block and stands behind the four letters of
  // "note".
  EXPECT_EQ(cursor->active_posinpar, 4);
  EXPECT_FALSE(formatter.formatter.laidOut.empty());
}

// A block is never left without a paragraph: its only, empty paragraph
// stays where the cursor is.
TEST_F(DeleteTest, TheOnlyParagraphOfABlockStays) {
  TParagraph* only = Fill({u""})[0];
  Place(only, 0);
  bool full = false;
  EXPECT_FALSE(engine.DeleteOne(full));
  // Compared by pointer, so swapping the paragraph for a fresh empty one would fail as well.
  EXPECT_EQ(body->_FFirstPar(), only);
  EXPECT_EQ(cursor->active_paragraph, only);
  EXPECT_FALSE(engine.LockGUI);
}

}  // namespace
