/*
 * Exercises the text of a block as a tree of paragraphs, tables, rows and cells: linear positions,
 * insertion, numbering, copying, searching, span styles and clearing. Positions and paths are
 * checked in both directions, from paragraph to number and back. Numbers appear only after
 * RenumberText has run over paragraphs whose styles carry the numbering attributes. Several tests
 * use a second block or a second set of properties to show where a paragraph belongs and what
 * happens when it moves. Fill sets up the plain paragraphs, and AddTable puts a table after a
 * given one, with cells named by row and column, such as "01".
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "container_test_support.h"
#include "paragraph_test_support.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

using container_test::Fill;
using container_test::Texts;
using paragraph_test::AddTable;

class BlockText : public paragraph_test::Document {
protected:
  // A paragraph style with the numbering of its paragraphs.
  int32_t NumberStyle(const UnicodeString& name, int32_t mode, int32_t level) {
    TZqTextStyle* style = props.ParStyles()->AddStyle(name, ZqStyleUsedByAll);
    style->ASet(ZqAT_NumberMode, mode);
    // Level 0 leaves the attribute unset, which makes a simple list instead of an outline level.
    if (level > 0) style->ASet(ZqAT_NumberLevel, level);
    return props.ParStyles()->GetID(name);
  }
};

TEST_F(BlockText, LinearPositionsCountOneEndPerParagraph) {
  Fill(body, {u"abcde", u"", u"xy"});
  TParagraph* first = body->_FFirstPar();
  TParagraph* second = first->NextPar();
  TParagraph* third = second->NextPar();
  EXPECT_EQ(body->GetPosition(first, 3), 3);
  // The end of a paragraph takes one position. "abcde" covers 0 to 5, the empty paragraph is 6,
  // and "xy" starts at 7, so its end is 9.
  EXPECT_EQ(body->GetPosition(second, 0), first->CharCount + 1);
  EXPECT_EQ(body->GetPosition(third, 2), 9);
  // No paragraph gives 0, but a paragraph of another block gives -1, so callers can tell the two
  // apart.
  EXPECT_EQ(body->GetPosition(nullptr, 4), 0);
  TZqRTFDataBlock* other = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  EXPECT_EQ(body->GetPosition(other->FirstPar(), 0), -1);

  // pos -> (paragraph, offset); beyond the text the last paragraph takes
  // the rest, capped at its length.
  const std::vector<std::tuple<int32_t, TParagraph*, int32_t>> cases = {
      {-7, first, 0}, {0, first, 0}, {5, first, 5},   {6, second, 0},
      {7, third, 0},  {9, third, 2}, {500, third, 2}, {MaxInt, third, 2}};
  for (const auto& [pos, par, offset] : cases) {
    int32_t posinpar = -1;
    EXPECT_EQ(body->SetPosition(pos, posinpar), par) << pos;
    EXPECT_EQ(posinpar, offset) << pos;
    // The way back gives the position limited to 0..9, so -7 returns as 0 and both 500 and MaxInt
    // as 9.
    EXPECT_EQ(body->GetPosition(par, posinpar), std::min(pos < 0 ? 0 : pos, 9)) << pos;
  }
}

TEST_F(BlockText, TheEndOfABlockEndingInATableIsInItsLastCell) {
  Fill(body, {u"before"});
  AddTable(body->_FFirstPar(), 2, 3);
  int32_t posinpar = -1;
  TParagraph* end = body->SetPosition(MaxInt, posinpar);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->WideText(), u"12");
  EXPECT_EQ(posinpar, 2);
  // "before", the table, two rows and five cells precede it.
  EXPECT_EQ(body->GetPosition(end, posinpar), 7 + 1 + 1 + 3 * 3 + 1 + 2 * 3 + 2);
  int32_t empty = 0;
  // A block without paragraphs has nothing to point to, and SetPosition does not create one.
  EXPECT_EQ(doc.Append(zqIsFootnote, zqraIgnored, u"")->SetPosition(0, empty), nullptr);
}

TEST_F(BlockText, InsertedBreaksMakeParagraphsAndTheStyleGoesToOne) {
  TZqTextStyle styleSource(&props);
  styleSource.ASet(ZqAT_SpaceBefore, 240);
  const UnicodeString style = styleSource.StyleString();

  // The carriage return and the form feed each start a paragraph, the form feed with a page break
  // on the new one, while the line feed stays in the text as a character.
  TParagraph* last = body->InsertText(0, u"a\rb\fc\nd", style);
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"a", u"b", u"c\nd"}));
  EXPECT_EQ(last, body->LastPar());
  TParagraph* a = body->_FFirstPar();
  EXPECT_EQ(a->AGetDef(ZqAT_SpaceBefore, 0), 240);
  EXPECT_FALSE(a->NextPar()->AHasAttrib(ZqAT_SpaceBefore));
  EXPECT_FALSE(last->AHasAttrib(ZqAT_SpaceBefore));
  EXPECT_FALSE(a->NextPar()->prop.Contains(paprNewPage));
  EXPECT_TRUE(last->prop.Contains(paprNewPage));

  TZqRTFDataBlock* other = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  // The leading break leaves the first paragraph empty, so the style goes to "xy", the paragraph
  // that receives the text.
  other->InsertText(0, u"\rxy", style);
  EXPECT_EQ(Texts(other), (std::vector<UnicodeString>{u"", u"xy"}));
  EXPECT_FALSE(other->_FFirstPar()->AHasAttrib(ZqAT_SpaceBefore));
  EXPECT_EQ(other->LastPar()->AGetDef(ZqAT_SpaceBefore, 0), 240);

  // One character goes in as it is; a lone break splits.
  body->InsertText(1, u"!", u"");
  EXPECT_EQ(a->WideText(), u"a!");
  // Position 1 lies between "a" and "!", so the break divides the paragraph there.
  body->InsertText(1, u"\r", u"");
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"a", u"!", u"b", u"c\nd"}));
  // Empty text changes nothing, but the paragraph at the position is still returned.
  EXPECT_EQ(body->InsertText(MaxInt, u"", u""), body->LastPar());
}

TEST_F(BlockText, ParagraphPathsFindWhatTheyDescribeWithAndWithoutTheCache) {
  Fill(body, {u"one", u"two"});
  TParagraph* table = AddTable(body->_FFirstPar(), 3, 2);
  // Puts a paragraph inside a cell of the second row, so that paths have to reach below the cells
  // as well.
  table->get_Rows(1)->ChildPar()->AppendChild(nullptr)->Insert(0, u"nested", 0);
  // The same round trip runs without and with the position cache, and both ways of searching must
  // give the same paragraph.
  for (bool cached : {false, true}) {
    body->old_parposcache = cached;
    for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
      int32_t first = 0, second = 0, child = 0;
      body->GetParagraphNr(p, first, second, child);
      EXPECT_EQ(body->ParagraphFind(first, second, child), p)
          << cached << " " << first << "." << second << "." << child;
    }
  }
  int32_t first = 0, second = 0, child = 0;
  body->GetParagraphNr(table->get_Rows(1)->ChildPar()->ChildPar(), first, second, child);
  // The path reads: second paragraph of the block, second row, second paragraph below that row.
  // The cell itself is number 1 and the nested paragraph follows it.
  EXPECT_EQ(std::tie(first, second, child), std::make_tuple(2, 2, 2));
  // A number past the end on any of the three levels gives null: row 4 of 3, paragraph 9 of the
  // block, child 9 of the first row.
  EXPECT_EQ(body->ParagraphFind(2, 4, 0), nullptr);
  EXPECT_EQ(body->ParagraphFind(9, 0, 0), nullptr);
  EXPECT_EQ(body->ParagraphFind(2, 1, 9), nullptr);

  // A cached row that goes away is not answered any more.
  body->old_parposcache = true;
  // This lookup leaves the third row in the cache.
  EXPECT_EQ(body->ParagraphFind(2, 3, 0), table->get_Rows(2));
  // Unlinking has to clear the cached pointer, since the row is freed right after and the next
  // lookup would otherwise return freed memory.
  TParagraph::FreeChain(table->get_Rows(2)->UnlinkParagraph());
  EXPECT_EQ(body->old_sPar, nullptr);
  EXPECT_EQ(body->ParagraphFind(2, 3, 0), nullptr);
}

TEST_F(BlockText, OutlineAndListNumbers) {
  doc.SetFormatOptionsEx(zqfNumberingControlledByStyles);
  const int32_t l1 = NumberStyle(u"L1", 1, 1);
  const int32_t l2 = NumberStyle(u"L2", 1, 2);
  Fill(body, {u"1", u"1.1", u"1.2", u"2", u"2.1"});
  std::vector<TParagraph*> pars;
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->NextPar()) pars.push_back(p);
  // Paragraphs 0 and 3 are on level 1, the others on level 2.
  for (size_t i = 0; i < pars.size(); ++i) pars[i]->ASetBaseStyle(i == 0 || i == 3 ? l1 : l2);
  body->RenumberText(nullptr);
  std::vector<int32_t> numbers;
  for (TParagraph* p : pars) numbers.push_back(p->Number);
  // Number holds the count on the paragraph's own level, so "1.2" has 2, and "2.1" is back at 1
  // because a new level 1 paragraph restarts the level below.
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 1, 2, 2, 1}));

  // A simple list goes on across bullets of another style; NumberStart
  // restarts the count.
  TZqRTFDataBlock* list = doc.Append(zqIsFootnote, zqraIgnored, u"list");
  const int32_t num = NumberStyle(u"Num", 1, 0);
  const int32_t bullet = NumberStyle(u"Bullet", 7, 0);
  Fill(list, {u"a", u"-", u"b", u"none", u"c", u"d"});
  std::vector<TParagraph*> items;
  for (TParagraph* p = list->_FFirstPar(); p != nullptr; p = p->NextPar()) items.push_back(p);
  const int32_t styleOf[] = {num, bullet, num, 0, num, num};
  for (size_t i = 0; i < items.size(); ++i) {
    if (styleOf[i] != 0) items[i]->ASetBaseStyle(styleOf[i]);
  }
  items[5]->ASet(ZqAT_NumberStart, 7);
  list->RenumberText(nullptr);
  numbers.clear();
  for (TParagraph* p : items) numbers.push_back(p->Number);
  // The bullet keeps its own count of 1 and "b" goes on with 2. The plain paragraph gets 0 without
  // ending the list, so "c" is 3. The last item takes its 7 from NumberStart.
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 1, 2, 0, 3, 7}));

  // With automatic restart the plain paragraph does end the list, so "c" begins at 1 again.
  doc.SetFormatOptionsEx(zqfNumberingControlledByStyles | zqfAutoRestartSimpleNumbering);
  list->RenumberText(nullptr);
  EXPECT_EQ(items[4]->Number, 1);
}

TEST_F(BlockText, NumbersGoOnThroughTableCells) {
  doc.SetFormatOptionsEx(zqfNumberingControlledByStyles);
  const int32_t num = NumberStyle(u"Num", 1, 0);
  Fill(body, {u"first"});
  TParagraph* table = AddTable(body->_FFirstPar(), 1, 2);
  body->_FFirstPar()->ASetBaseStyle(num);
  for (TParagraph* cell = table->GetCell(0, 0); cell != nullptr; cell = cell->NextPar()) {
    cell->ASetBaseStyle(num);
  }
  body->RenumberText(nullptr);
  // The paragraph before the table has number 1 and the cells carry on from it. The table itself
  // has no numbering style and stays at 0.
  EXPECT_EQ(table->GetCell(0, 0)->Number, 2);
  EXPECT_EQ(table->GetCell(0, 1)->Number, 3);
  EXPECT_EQ(table->Number, 0);
}

TEST_F(BlockText, AppendingReplacesARemovablePlaceholder) {
  Fill(body, {u"text"});
  TParagraph* placeholder = body->AppendNewPar(true);
  // This mark lets the next append replace the paragraph. The break, the section and the start
  // number set below must survive on its replacement.
  placeholder->prop.Include(paprCanRemoveInAppend);
  placeholder->prop.Include(paprNewPage);
  placeholder->prop.Include(paprNewSection);
  placeholder->SectionID = 4;
  placeholder->ASet(ZqAT_NumberStart, 3);
  TParagraph* added = body->AppendPar(nullptr);
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"text", u""}));
  EXPECT_TRUE(added->prop.Contains(paprNewPage));
  EXPECT_TRUE(added->prop.Contains(paprNewSection));
  EXPECT_EQ(added->SectionID, 4);
  EXPECT_EQ(added->AGetDef(ZqAT_NumberStart, 0), 3);

  // Alone in its block the new paragraph drops the page break.
  TZqRTFDataBlock* other = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  // FirstPar creates a paragraph when the block has none, so the result can be used at once.
  TParagraph* only = other->FirstPar();
  only->prop.Include(paprCanRemoveInAppend);
  only->prop.Include(paprNewPage);
  // Appending an existing paragraph moves it: it leaves the body, which keeps only "text", and now
  // reports the new block as its owner.
  TParagraph* moved = other->AppendPar(added);
  EXPECT_EQ(other->_FFirstPar(), moved);
  EXPECT_EQ(moved->RTFDataBlock(), other);
  EXPECT_FALSE(moved->prop.Contains(paprNewPage));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"text"}));

  // A paragraph of other document properties is refused and stays where
  // it was.
  TZqRTFProps otherProps;
  TZqRTFDataCollectionBase foreign(&otherProps);
  TZqRTFDataBlock* foreignBody = foreign.Get(zqIsBody, zqraOnAllPages, u"");
  Fill(foreignBody, {u"x", u"y"});
  // The check has to come before the paragraph is unlinked, or a refused call would leave the
  // foreign block without its last paragraph.
  EXPECT_THROW(body->AppendPar(foreignBody->LastPar()), Exception);
  EXPECT_EQ(Texts(foreignBody), (std::vector<UnicodeString>{u"x", u"y"}));
}

TEST_F(BlockText, CopiedRowsGoIntoTablesAndBlocksCopyAcrossProperties) {
  Fill(body, {u"start"});
  TParagraph* table = AddTable(body->_FFirstPar(), 2, 2);
  table->ASet(ZqAT_SpaceBefore, 60);
  table->get_Rows(0)->prop.Include(paprIsSelected);

  TZqRTFDataBlock* copy = doc.Append(zqIsFootnote, zqraIgnored, u"copy");
  TParagraph* source = table->get_Rows(0);
  // A row cannot stand alone in a block, so a table with the attributes of the source table is
  // made around the copy. The source variable is passed by reference and moves on to the next row.
  TParagraph* row = copy->AppendParCopy(source, {}, nullptr);
  EXPECT_EQ(source, table->get_Rows(1));
  // The second row joins the table made for the first one, and the source becomes null after the
  // last row, which suits a copy loop.
  copy->AppendParCopy(source, {}, nullptr);
  EXPECT_EQ(source, nullptr);
  TParagraph* copiedTable = copy->_FFirstPar();
  EXPECT_EQ(copiedTable->ParagraphType(), zqIsTable);
  EXPECT_EQ(row->ParentPar(), copiedTable);
  EXPECT_EQ(copiedTable->RowCount(), 2);
  EXPECT_EQ(copiedTable->AGetDef(ZqAT_SpaceBefore, 0), 60);
  // The selection mark belongs to the original and is not copied.
  EXPECT_FALSE(row->prop.Contains(paprIsSelected));
  EXPECT_EQ(copiedTable->GetCell(1, 1)->WideText(), u"11");

  TZqRTFProps otherProps;
  TZqRTFDataCollectionBase other(&otherProps);
  TZqRTFDataBlock* target = other.Get(zqIsBody, zqraOnAllPages, u"");
  body->_FFirstPar()->SetName(u"Intro");
  // No source block means nothing is copied and null comes back.
  EXPECT_EQ(target->AppendText(nullptr), nullptr);
  TParagraph* lastCopied = target->AppendText(body);
  EXPECT_EQ(lastCopied, target->LastPar());
  EXPECT_EQ(target->_FFirstPar()->Name(), u"Intro");
  // Copied paragraphs have to refer to the properties of the block they now live in, not to those
  // of their source.
  EXPECT_EQ(target->_FFirstPar()->RTFProps(), &otherProps);
  EXPECT_EQ(Texts(target), Texts(body));
}

TEST_F(BlockText, MakingParagraphsInEmptyAndFilledBlocks) {
  // In the body the new table ends up as the first paragraph. The bare block below starts without
  // any paragraph and must give the same result.
  TParagraph* table = body->CreateTable();
  EXPECT_EQ(table, body->_FFirstPar());
  EXPECT_EQ(table->ParagraphType(), zqIsTable);

  TZqRTFDataBlock* bare = doc.Append(zqIsFootnote, zqraIgnored, u"");
  ASSERT_EQ(bare->_FFirstPar(), nullptr);
  TParagraph* bareTable = bare->CreateTable();
  ASSERT_NE(bareTable, nullptr);
  EXPECT_EQ(bareTable, bare->_FFirstPar());
  EXPECT_EQ(bareTable->ParagraphType(), zqIsTable);

  TZqRTFDataBlock* block = doc.Append(zqIsFootnote, zqraIgnored, u"");
  // Null appends at the end, so a comes before b, while a given paragraph is the one to insert in
  // front of. The DIV below goes to the very front.
  TParagraph* a = block->InsertPar(nullptr);
  TParagraph* b = block->InsertPar(nullptr);
  TParagraph* front = block->InsertPar(a);
  TParagraph* div = block->InsertParEx(nullptr, true, zqIsHTML_DIV);
  EXPECT_EQ(block->_FFirstPar(), div);
  std::vector<TParagraph*> order;
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->NextPar()) order.push_back(p);
  EXPECT_EQ(order, (std::vector<TParagraph*>{div, front, a, b}));
  // The search follows a run of paragraphs of the type from its starting point: front, a, b.
  // Without a starting point it begins at the DIV, which has another type, and finds nothing.
  EXPECT_EQ(block->LastParWithType(zqIsSTDPar, front), b);
  EXPECT_EQ(block->LastParWithType(zqIsSTDPar), nullptr);

  // Without an argument the new paragraph takes the place of the first one, which becomes its
  // child. With b given, b is the parent and the new paragraph its child.
  TParagraph* parent = block->InsertChildPar(nullptr);
  EXPECT_EQ(block->_FFirstPar(), parent);
  EXPECT_EQ(div->ParentPar(), parent);
  EXPECT_EQ(parent->NextPar(), front);
  EXPECT_EQ(block->InsertChildPar(b)->ParentPar(), b);
  // The DIV now lies one level down and is still found, while the table belongs to the body and
  // not to this block.
  EXPECT_TRUE(block->Validate(div));
  EXPECT_FALSE(block->Validate(table));
}

TEST_F(BlockText, LengthTextAndFinding) {
  Fill(body, {u"alpha", u"beta"});
  AddTable(body->_FFirstPar(), 1, 2);
  // One end is counted after "alpha" and after each cell but none after the last paragraph, and
  // the table and its row add nothing, which gives 16.
  EXPECT_EQ(body->TextLength(), 5 + 1 + 2 + 1 + 2 + 1 + 4);
  // Here the table and its row do count, as empty texts, hence three separators in a row after
  // "alpha".
  EXPECT_EQ(body->AsWidestring(u"|"), u"alpha|||00|01|beta");
  EXPECT_EQ(body->AsWidestring(u""), u"alpha0001beta");

  TParagraph* beta = body->LastPar();
  beta->SetName(u"Second");
  beta->ASetStringProp(ZqAT_PAR_NAME, u"Tagged");
  EXPECT_EQ(body->FindParByName(u"second"), beta);
  // The search starts at beta and does not return to earlier paragraphs.
  EXPECT_EQ(body->FindParWithText(u"alpha", beta), nullptr);
  // The last argument also admits the name kept as an attribute. Names are compared without regard
  // to case, whereas text searches are exact, as "et" and "ET" show below.
  EXPECT_EQ(body->FindParByNameEx(u"TAGGED", {zqIsSTDPar}, nullptr, true), beta);
  EXPECT_EQ(body->FindParByNameEx(u"Second", {zqIsTable}, nullptr, false), nullptr);
  EXPECT_EQ(body->FindParWithText(u"et"), beta);
  EXPECT_EQ(body->FindParWithText(u"ET"), nullptr);
  EXPECT_EQ(doc.FindParByName(u"Second", nullptr, false, {zqIsSTDPar}), beta);
  EXPECT_EQ(doc.FindParWithText(u"01"), body->_FFirstPar()->NextPar()->GetCell(0, 1));
}

TEST_F(BlockText, SpanStylesReachTheEnclosedCharactersAtAnyDepth) {
  constexpr int kDepth = 130;  // deeper than a fixed stack of 100 levels
  TParagraph* par = body->FirstPar();
  const uint32_t own = Attr({{ZqAT_CharFontSize, 1000}});
  for (int level = 1; level <= kDepth; ++level) {
    TZqTextObj* open = par->AppendNewObject(zqobjSPANStyle, true, false, 0);
    open->MakeStyle(true);
    // Bold is set on the outermost span only and the colour on the innermost only, so "x" shows
    // both only if styles are collected over the whole depth.
    if (level == 1) open->Style()->ASetCharStyle(tsTRUE, ZqStyleBit(afsBold));
    if (level == kDepth) open->Style()->ASet(ZqAT_CharColor, 3);
  }
  par->Append(u"x", own);
  for (int level = 1; level <= kDepth; ++level) par->AppendNewObject(zqobjSPANStyle, true, true, 0);
  par->Append(u"y", own);

  EXPECT_FALSE(body->ApplySPANStyles(false, false));
  // Each opening object takes one character position, so the 130 of them fill 0 to 129 and "x" is
  // at index kDepth.
  const TZqCharAttr inner = Record(par->GetCharAttr(kDepth));
  EXPECT_EQ(inner.Value(ZqAT_CharFontSize), 1000);
  EXPECT_EQ(inner.Value(ZqAT_CharColor), 3);
  EXPECT_NE(inner.Value(ZqAT_CharStyleON) & ZqStyleBit(afsBold), 0);
  // The last character stands after the closing objects and keeps its own record unchanged.
  EXPECT_EQ(par->GetCharAttr(par->CharCount - 1), own);

  // With both flags set the span objects are removed, which brings "x" to index 0, and its own
  // font size gives way to the record built from the spans.
  EXPECT_TRUE(body->ApplySPANStyles(true, true));
  EXPECT_EQ(par->WideText(), u"xy");
  EXPECT_FALSE(Record(par->GetCharAttr(0)).Has(ZqAT_CharFontSize));  // span record only
  EXPECT_EQ(Record(par->GetCharAttr(0)).Value(ZqAT_CharColor), 3);
}

TEST_F(BlockText, ClearingKeepsOneParagraphAndDropsTheCursorsReferences) {
  Fill(body, {u"abc", u"def"});
  TParagraph* first = body->_FFirstPar();
  first->ASet(ZqAT_SpaceBefore, 120);
  first->ASet(ZqAT_CharFontSize, 1400);
  first->ASet(ZqAT_NumberStart, 9);  // beyond the codes that stay
  TZqRTFDataCursor* cursor = doc.Cursor();
  // Puts the block in the middle of an edit, with the cursor, a marker and the watch pointer all
  // referring to paragraphs that are about to go.
  body->SetWorkOnText(true);
  EXPECT_TRUE(body->WorkOnText());
  cursor->active_paragraph = first->NextPar();
  const int32_t marker = cursor->DropMarkerAt(first, 2);
  doc.WatchForPar = first;

  // Clearing must not leave pointers to old paragraphs: the cursor moves to the fresh one, while
  // the marker and the watch pointer become null. From here on first must not be dereferenced.
  body->Clear(false);
  TParagraph* fresh = body->_FFirstPar();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->NextPar(), nullptr);
  EXPECT_EQ(fresh->CharCount, 0);
  EXPECT_EQ(fresh->AGetDef(ZqAT_SpaceBefore, 0), 120);
  EXPECT_EQ(fresh->AGetDef(ZqAT_CharFontSize, 0), 1400);
  EXPECT_FALSE(fresh->AHasAttrib(ZqAT_NumberStart));
  EXPECT_EQ(cursor->active_paragraph, fresh);
  EXPECT_EQ(cursor->Marker(marker)->ThePar, nullptr);
  EXPECT_EQ(doc.WatchForPar, nullptr);
  EXPECT_FALSE(cursor->Locked());

  // With true not even the empty paragraph stays.
  body->Clear(true);
  EXPECT_EQ(body->_FFirstPar(), nullptr);
  EXPECT_TRUE(body->Empty());
}

}  // namespace
