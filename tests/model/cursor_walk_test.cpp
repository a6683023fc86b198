/*
 * Checks what the cursor makes of a selection: the reports to callbacks, plain text, attribute
 * changes with their undo step, and rows taken out as a table of their own. The fixture adds
 * helpers to the shared cursor document that turn attribute codes into a cache index, read the
 * record behind a character and build change records. A test lays out text or a table, sets the
 * selection, calls the cursor and reads the outcome back from the paragraphs. The last tests cover
 * the attributes read at the cursor into the document's default attributes, and the locks that
 * prevent this reading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

using cursor_test::CursorDocument;

class CursorWalk : public CursorDocument {
protected:
  // Answers the index under which the document's attribute cache keeps a record with these values;
  // characters store such an index, not the record itself.
  uint32_t Attr(std::initializer_list<std::pair<int32_t, int32_t>> codes) {
    TZqCharAttr ca;
    for (const auto& [code, value] : codes) ca.Set(code, value);
    return static_cast<uint32_t>(props.Attributes()->GetIndex(ca));
  }
  TZqCharAttr Record(const TParagraph* p, int32_t pos) {
    TZqCharAttr ca;
    // The value stored with a character also carries flag bits, such as the one set in the undo
    // test below, so the mask leaves only the index for the lookup.
    props.Attributes()->GetCharAttr(p->GetCharAttr(pos) & ZqCharAttrIndexMask, ca);
    return ca;
  }
  // How the numbers are used depends on the operation. In zqCharASet, A is the value and C the
  // attribute code; zqCharAIncrement adds A and takes B as the minimum; zqCharAAdd and zqAddCAFS
  // carry their bits in B.
  static TZqTextStyleApplyRec Rec(int32_t a, uint32_t b, int32_t c, TZqTextStyleApplyRecOp op) {
    TZqTextStyleApplyRec r;
    r.AValue = a;
    r.BValue = b;
    r.CValue = c;
    r.Op = op;
    return r;
  }
};

TEST_F(CursorWalk, ReportsParagraphsCharactersAndAttributes) {
  std::vector<TParagraph*> pars = Pars({u"abcde", u"xyz"});
  const uint32_t bold = Attr({{ZqAT_CharStyleON, 1}, {ZqAT_CharStyleMask, 1}});
  pars[0]->NeedAttr();
  for (int32_t i = 0; i < 5; ++i) pars[0]->SetCharAttr(i, i < 4 ? bold : 0);
  Select(pars[0], 2, pars[1], 1);

  std::vector<std::string> reports;
  std::u16string chars;
  int32_t attrCalls = 0;
  auto walk = [&](const TZqCallForSelectedTextOptions& options) {
    reports.clear();
    chars.clear();
    attrCalls = 0;
    cursor->CallForSelectedText(
        nullptr, options,
        [&](TObject*, TParagraph* par, bool parent, int32_t from, int32_t to, bool&) {
          reports.push_back((par == pars[0] ? "p0 " : "p1 ") + std::to_string(from) + "-" +
                            std::to_string(to) + (parent ? " parent" : ""));
        },
        [&](TObject*, uint32_t&, TParagraph*, int32_t, bool&) { ++attrCalls; },
        [&](TObject*, char16_t& c, TParagraph*, int32_t, bool&) { chars.push_back(c); }, nullptr);
  };
  walk({});
  // A range that runs on into the next paragraph includes the paragraph end, so the first report
  // ends at 6 although "abcde" has 5 characters. The last paragraph stops at the end of the
  // selection. Character and attribute callbacks skip the paragraph end: c, d, e and x make 4
  // calls.
  EXPECT_EQ(reports, (std::vector<std::string>{"p0 2-6", "p1 0-1"}));
  EXPECT_EQ(chars, u"cdex");
  EXPECT_EQ(attrCalls, 4);
  walk({zqReportUniqueCharAttr});
  EXPECT_EQ(attrCalls, 2);  // bold "cd" once, then "e" and "x" (no attributes) once
  // The selection now ends at offset 0 of the second paragraph, so nothing in it is selected, and
  // the option suppresses its empty report.
  Select(pars[0], 2, pars[1], 0);
  walk({zqDontReportEmptyLastPar});
  EXPECT_EQ(reports, (std::vector<std::string>{"p0 2-6"}));

  // Abort ends the walk at once.
  int32_t seen = 0;
  // The callback sets abort at the second character, so a third call would raise the count above
  // 2.
  cursor->CallForSelectedText(
      nullptr, {}, nullptr, nullptr,
      [&](TObject*, char16_t&, TParagraph*, int32_t, bool& abort) { abort = ++seen == 2; },
      nullptr);
  EXPECT_EQ(seen, 2);
}

TEST_F(CursorWalk, SelectedTextAsPlainText) {
  std::vector<TParagraph*> pars = Pars({u"first", u"sec\x2013nd", u"third"});
  Select(pars[0], 0, pars[2], 5);
  EXPECT_EQ(cursor->GetSelTextW(), u"first\rsec\x2013nd\rthird");
  // The wide text keeps the en dash, while the code page text gets a plain hyphen, even though
  // page 1252 has an en dash of its own.
  EXPECT_EQ(cursor->GetSelText(1252), "first\rsec-nd\rthird");
  Select(pars[0], 3, pars[0], 5);
  EXPECT_EQ(cursor->GetSelTextW(), u"st");

  // Characters go through the code page; one it lacks becomes "?", not the
  // low byte of its code.
  std::vector<TParagraph*> more = Pars({u"\u20AC\u03A9\u00E9"});
  Select(more[0], 0, more[0], 3);
  // Page 1252 has the euro sign as 0x80 and the accented e as 0xE9 but no omega. Page 1253 has the
  // euro sign and has omega as 0xD9, but lacks the accented e.
  EXPECT_EQ(cursor->GetSelText(1252), "\x80?\xE9");
  EXPECT_EQ(cursor->GetSelText(1253), "\x80\xD9?");
}

TEST_F(CursorWalk, ParentTablesAndSelectedCellsAreReported) {
  std::vector<TParagraph*> pars = Pars({u"x"});
  TParagraph* table = AddTable(pars[0], 2, 2);
  SelectCells({table->GetCell(0, 1), table->GetCell(1, 1)});
  std::vector<std::u16string> seen;
  cursor->CallForSelectedText(
      nullptr, {zqReportParentTables, zqReportParentRows},
      [&](TObject*, TParagraph* par, bool parent, int32_t, int32_t, bool&) {
        seen.push_back((parent ? u"+" : u"") + (par->ParagraphType() == zqIsTable ? u"table"
                                                : par->ParagraphType() == zqIsTableRow
                                                    ? u"row"
                                                    : par->WideText()));
      },
      nullptr, nullptr, nullptr);
  // The two cells lie in different rows of one table: the table is reported once, each row ahead
  // of its cell. Cells arrive with the parent argument set as well, hence the plus sign before
  // their text.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"+table", u"+row", u"+01", u"+row", u"+11"}));
  EXPECT_EQ(cursor->GetSelTextW(), u"\r01\r11");  // a return before every cell
}

TEST_F(CursorWalk, IncrementsAreCappedAndRaisedToTheMinimum) {
  std::vector<TParagraph*> pars = Pars({u"abc"});
  pars[0]->NeedAttr();
  pars[0]->SetCharAttr(0, Attr({{ZqAT_CharFontSize, 1000}}));
  pars[0]->SetCharAttr(1, Attr({{ZqAT_CharFontSize, 65500}}));
  pars[0]->SetCharAttr(2, Attr({{ZqAT_CharFontSize, 100}}));
  Select(pars[0], 0, pars[0], 3);
  const TZqTextStyleApplyRec inc[] = {Rec(200, 600, ZqAT_CharFontSize, zqCharAIncrement)};
  cursor->ApplyChangesRec(true, true, zqRecordForUndo, inc, -1);
  // The record adds 200 with a minimum of 600. 1000 becomes 1200; 65500 would become 65700 and is
  // capped at 65535; 100 gives 300 and is raised to 600.
  EXPECT_EQ(Record(pars[0], 0).Value(ZqAT_CharFontSize), 1200);
  EXPECT_EQ(Record(pars[0], 1).Value(ZqAT_CharFontSize), 65535);
  EXPECT_EQ(Record(pars[0], 2).Value(ZqAT_CharFontSize), 600);

  // Out-of-range records are skipped, not raised.
  const TZqTextStyleApplyRec bad[] = {Rec(1, 0, 40, zqCharASet), Rec(70000, 0, 3, zqCharASet)};
  EXPECT_NO_THROW(cursor->ApplyChangesRec(true, true, zqRecordForUndo, bad, -1));
  EXPECT_EQ(Record(pars[0], 0).Value(ZqAT_CharFontSize), 1200);
}

TEST_F(CursorWalk, ProtectedCharactersKeepTheirAttributes) {
  std::vector<TParagraph*> pars = Pars({u"abcd"});
  engine.overwriteProtected.insert({pars[0], 1});
  Select(pars[0], 0, pars[0], 4);
  const TZqTextStyleApplyRec size[] = {Rec(900, 0, ZqAT_CharFontSize, zqCharASet)};
  cursor->ApplyChangesRec(false, true, zqRecordForUndo, size, -1);
  // The engine reports character 1 as protected against overwriting, but with empty protection
  // options the change goes through and leaves 900, the value the next step must preserve.
  EXPECT_TRUE(Record(pars[0], 1).Has(ZqAT_CharFontSize));  // protection is off
  engine.protection = {ppProtectSelectedTextToo};
  const TZqTextStyleApplyRec other[] = {Rec(1100, 0, ZqAT_CharFontSize, zqCharASet)};
  cursor->ApplyChangesRec(false, true, zqRecordForUndo, other, -1);
  EXPECT_EQ(Record(pars[0], 0).Value(ZqAT_CharFontSize), 1100);
  EXPECT_EQ(Record(pars[0], 1).Value(ZqAT_CharFontSize), 900);
  // This option exempts attributes from the protection, so the same change that was held back
  // before now reaches character 1.
  engine.protection.Include(ppDontProtectAttributes);
  cursor->ApplyChangesRec(false, true, zqRecordForUndo, other, -1);
  EXPECT_EQ(Record(pars[0], 1).Value(ZqAT_CharFontSize), 1100);
}

TEST_F(CursorWalk, BatchChangesAreOneUndoStep) {
  std::vector<TParagraph*> pars = Pars({u"one", u"two", u"three"});
  // Undo is switched on both in the engine's options and in the body before the changes are made.
  engine.options.Include(zqActivateUndo);
  body->SetActivateUNDO(true);
  Select(pars[0], 1, pars[2], 2);

  const TZqTextStyleApplyRec flags[] = {Rec(0, 0x20000000, 0, zqAddCAFS)};
  cursor->ApplyChangesRec(true, true, zqRecordForUndo, flags, -1);
  EXPECT_FALSE(doc.CanUndo());  // flag bytes alone record nothing
  // The selection starts at offset 1 of "one", so the first character there must stay without the
  // flag, while "two" lies wholly inside and gets it.
  EXPECT_EQ(pars[1]->GetCharAttr(0) & 0x20000000u, 0x20000000u);
  EXPECT_EQ(pars[0]->GetCharAttr(0) & 0x20000000u, 0u);

  const TZqTextStyleApplyRec bold[] = {
      Rec(0, 1, ZqAT_CharStyleON, zqCharAAdd),
      Rec(300, 0, ZqAT_IndentLeft, zqStyleASet),
  };
  cursor->ApplyChangesRec(true, true, zqRecordForUndo, bold, -1);
  EXPECT_EQ(Record(pars[0], 1).Value(ZqAT_CharStyleON), 1);
  EXPECT_EQ(Record(pars[0], 0).Value(ZqAT_CharStyleON), 0);
  EXPECT_EQ(Record(pars[2], 1).Value(ZqAT_CharStyleMask), 1);
  // The range ends at offset 2 of "three", and that end is exclusive.
  EXPECT_EQ(Record(pars[2], 2).Has(ZqAT_CharStyleON), false);
  EXPECT_EQ(pars[1]->AGetDef(ZqAT_IndentLeft, 0), 300);
  EXPECT_EQ(pars[2]->AGetDef(ZqAT_IndentLeft, 0), 300);  // ends at offset 2 > 0
  ASSERT_TRUE(doc.CanUndo());
  doc.Undo();
  // One Undo() must take back the character style and the indent in all three paragraphs. The loop
  // starts from the body again, so it does not rely on the pointers taken before.
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) EXPECT_FALSE(Record(p, i).Has(ZqAT_CharStyleON));
    EXPECT_EQ(p->AGetDef(ZqAT_IndentLeft, 0), 0);
  }
  EXPECT_FALSE(doc.CanUndo());
}

TEST_F(CursorWalk, SelectedCellsTakeChangesWhole) {
  std::vector<TParagraph*> pars = Pars({u"x"});
  TParagraph* table = AddTable(pars[0], 2, 2);
  TParagraph* inner = table->GetCell(1, 1)->AppendChild(new TParagraph(body));
  inner->Insert(0, u"in", 0);
  // The second cell also holds a nested paragraph, which must change along with the cell's own
  // text. Cell (0, 0) is not selected and must stay as it is.
  SelectCells({table->GetCell(0, 1), table->GetCell(1, 1)});
  const TZqTextStyleApplyRec size[] = {Rec(1400, 0, ZqAT_CharFontSize, zqCharASet)};
  cursor->ApplyChangesRec(false, true, zqRecordForUndo, size, -1);
  EXPECT_EQ(Record(table->GetCell(0, 1), 1).Value(ZqAT_CharFontSize), 1400);
  EXPECT_EQ(Record(inner, 1).Value(ZqAT_CharFontSize), 1400);
  EXPECT_FALSE(Record(table->GetCell(0, 0), 0).Has(ZqAT_CharFontSize));

  // Over several cells it is still one undo step; a clear names no code.
  engine.options.Include(zqActivateUndo);
  body->SetActivateUNDO(true);
  const TZqTextStyleApplyRec clear[] = {Rec(0, 0, 0, zqCharAClear)};
  cursor->ApplyChangesRec(false, true, zqRecordForUndo, clear, -1);
  EXPECT_FALSE(Record(table->GetCell(0, 1), 1).Has(ZqAT_CharFontSize));
  EXPECT_FALSE(Record(inner, 1).Has(ZqAT_CharFontSize));
  doc.Undo();
  EXPECT_FALSE(doc.CanUndo());
  // The table is fetched from the body again, so the checks hold whether or not undo kept the same
  // paragraph objects.
  TParagraph* t = body->_FFirstPar()->NextPar();
  EXPECT_EQ(Record(t->GetCell(0, 1), 1).Value(ZqAT_CharFontSize), 1400);
  EXPECT_EQ(Record(t->GetCell(1, 1)->ChildPar(), 1).Value(ZqAT_CharFontSize), 1400);
}

TEST_F(CursorWalk, SelectedRowsComeOutAsATable) {
  std::vector<TParagraph*> pars = Pars({u"x", u"after"});
  TParagraph* table = AddTable(pars[0], 3, 2);
  table->ASet(ZqAT_IndentLeft, 77);
  TParagraph* row1 = table->GetChildren(1);
  TParagraph* row2 = table->GetChildren(2);
  Select(table->GetCell(1, 0), 0, table->GetCell(2, 1), 2);
  // The cursor is put into a row that is about to be taken out, to see that it is moved to a row
  // that stays.
  cursor->active_paragraph = table->GetCell(2, 0);
  TParagraph* chain = cursor->GetSelectedParTree();
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->ParagraphType(), zqIsTable);
  // The selected rows themselves move, they are not copied. Their new parent is another table
  // paragraph with the attributes of the old one, which keeps row 0.
  EXPECT_EQ(chain->ChildPar(), row1);
  EXPECT_EQ(row1->NextPar(), row2);
  EXPECT_EQ(row2->ParentPar(), chain);
  EXPECT_EQ(chain->AGetDef(ZqAT_IndentLeft, 0), 77);
  EXPECT_EQ(table->RowCount(), 1);
  EXPECT_EQ(cursor->active_paragraph, table->GetChildren(0));
  // The chain no longer belongs to the body, so the caller has to free it.
  TParagraph::FreeChain(chain);

  cursor->HideSelection();
  EXPECT_EQ(cursor->GetSelectedParTree(), nullptr);
}

TEST_F(CursorWalk, TypingAttributesAtTheCursor) {
  std::vector<TParagraph*> pars = Pars({u"abc", u""});
  const uint32_t big = Attr({{ZqAT_CharFontSize, 2000}});
  pars[0]->NeedAttr();
  pars[0]->SetCharAttr(0, big);
  cursor->active_paragraph = pars[0];
  cursor->active_posinpar = 0;
  cursor->GetCharAttr(tsIgnore);
  float size = 0;
  ASSERT_TRUE(doc.DefaultAttr()->GetFontSize(size));
  // Records hold font sizes in hundredths of a point: 2000 reads as 20, and 900 further down as 9.
  EXPECT_FLOAT_EQ(size, 20);

  // A forward selection reads at its start, not at the cursor behind it.
  Select(pars[0], 0, pars[0], 2);
  cursor->active_posinpar = 2;
  doc.DefaultAttr()->Clear();
  // This call still reads, then keeps later tsIgnore calls from reading until tsFALSE lifts the
  // lock. The default attributes are cleared before each call so that an old size cannot pass for
  // a new one.
  cursor->GetCharAttr(tsTRUE);
  EXPECT_TRUE(doc.DefaultAttr()->GetFontSize(size));
  doc.DefaultAttr()->Clear();
  cursor->GetCharAttr(tsIgnore);  // locked: nothing read
  EXPECT_FALSE(doc.DefaultAttr()->GetFontSize(size));
  cursor->GetCharAttr(tsFALSE);
  cursor->HideSelection();

  // The paragraph is empty and has no character to read from, so its loaded attribute supplies the
  // size.
  pars[1]->SetLoadedCharAttr(Attr({{ZqAT_CharFontSize, 900}}));
  cursor->active_paragraph = pars[1];
  cursor->active_posinpar = 0;
  cursor->GetCharAttr(tsIgnore);
  EXPECT_TRUE(doc.DefaultAttr()->GetFontSize(size));
  EXPECT_FLOAT_EQ(size, 9);
  cursor->LockGetCharAttr(true);
  doc.DefaultAttr()->Clear();
  cursor->GetCharAttr(tsIgnore);
  EXPECT_FALSE(doc.DefaultAttr()->GetFontSize(size));
  cursor->LockGetCharAttr(false);
}

// The place frozen after a change of the typing attributes (a style set,
// a symbol typed) keeps them while the cursor stands there, also at the
// end of a paragraph; once it went elsewhere, coming back reads the text.
TEST_F(CursorWalk, AFrozenPlaceHoldsUntilTheCursorLeavesIt) {
  std::vector<TParagraph*> pars = Pars({u"abc", u"xyz"});
  const uint32_t big = Attr({{ZqAT_CharFontSize, 2000}});
  pars[0]->NeedAttr();
  for (int32_t i = 0; i < 3; ++i) pars[0]->SetCharAttr(i, big);
  float size = 0;
  // Offset 1 lies inside the text, and 3 is the end of "abc", where no character follows the
  // cursor.
  for (const int32_t at : {1, 3}) {
    SCOPED_TRACE(at);
    cursor->active_paragraph = pars[0];
    cursor->active_posinpar = at;
    cursor->LockGetCharAttr(true);
    doc.DefaultAttr()->Clear();
    cursor->GetCharAttr(tsIgnore);
    EXPECT_FALSE(doc.DefaultAttr()->GetFontSize(size)) << "read at the frozen place";
    // The cursor reads once in another paragraph, which ends the freeze. That paragraph has no
    // font size, so the 20 found after coming back must stem from "abc".
    cursor->active_paragraph = pars[1];
    cursor->active_posinpar = 0;
    cursor->GetCharAttr(tsIgnore);
    cursor->active_paragraph = pars[0];
    cursor->active_posinpar = at;
    cursor->GetCharAttr(tsIgnore);
    size = 0;
    EXPECT_TRUE(doc.DefaultAttr()->GetFontSize(size)) << "not read after coming back";
    EXPECT_FLOAT_EQ(size, 20);
  }
}

}  // namespace
