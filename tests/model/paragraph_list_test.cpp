/*
 * Checks lists of paragraphs that stand outside the document tree, and the view of a block as
 * editable lines of text. The table tests take the rows out with GetChildrenAsList and link them
 * in again with SetChildrenFromList. Where rows are grouped, LoadItems moves them from the list
 * into header, data groups and footer, and WriteItems moves them back. These moves empty their
 * source, so the steps have to run in this order before the table can be read again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "paragraph_test_support.h"
#include "source/model/ZqParagraphList.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

using paragraph_test::Document;
using paragraph_test::ExpectTreeInvariants;
using paragraph_test::MessageOf;

class ParagraphLists : public Document {
protected:
  // Rows whose first cells hold the given texts.
  TParagraph* TableOf(std::vector<std::u16string> firstCells) {
    // Two columns are built, but only column 0 is given text to tell the rows apart.
    TParagraph* table = paragraph_test::AddTable(AddTop(u"before"), int(firstCells.size()), 2);
    for (size_t r = 0; r < firstCells.size(); ++r) {
      TParagraph* cell = table->GetCell(int32_t(r), 0);
      // Emptied first, so that FirstCells reads back exactly the given text whatever the new cell
      // held.
      cell->DeleteChars(0, cell->CharCount);
      cell->Insert(0, firstCells[r], 0);
    }
    return table;
  }
  // Follows the ChildPar and NextPar links, so a row that was relinked wrongly shows up as a wrong
  // or missing text.
  static std::vector<std::u16string> FirstCells(TParagraph* table) {
    std::vector<std::u16string> out;
    for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
      out.push_back(r->ChildPar()->WideText());
    }
    return out;
  }
  static std::vector<std::u16string> Lines(TStrings* s) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < s->Count(); ++i) out.push_back(s->Strings(i));
    return out;
  }
};

// Orders rows by the text of their first cell alone; equal texts must give 0, or the check for a
// stable sort would mean nothing.
int32_t ByFirstCell(TParagraph* a, TParagraph* b, int32_t, const TZqParagraphCompareModes&,
                    TObject*) {
  return a->ChildPar()->WideText().compare(b->ChildPar()->WideText()) < 0
             ? -1
             : (a->ChildPar()->WideText() == b->ChildPar()->WideText() ? 0 : 1);
}

TEST_F(ParagraphLists, PositionsOfAList) {
  TZqParagraphList list;
  EXPECT_FALSE(list.ToStart());
  TParagraph* a = NewPar(u"a");
  TParagraph* b = NewPar(u"b");
  list.Add(a);
  list.Add(b);
  EXPECT_TRUE(list.ToEnd());
  EXPECT_EQ(list.Current(), b);
  // The step off the last entry still succeeds and leaves no current paragraph; only the next one
  // fails.
  EXPECT_TRUE(list.NextPar());
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_FALSE(list.NextPar());
  list.FCurrentNr = 1;
  EXPECT_FALSE(list.PrevPar());  // position 0 is outside 1 .. Count - 1
  EXPECT_EQ(list.Current(), a);
  EXPECT_EQ(list.First(nullptr), a);
  EXPECT_EQ(list.First(b), nullptr);
  list.CalcValue(0, nullptr, [](TParagraph*, int32_t, TObject*, TZqListValue&) { return false; });
  // std::get throws when another type is held, so this checks the type of the result as well as
  // its value.
  EXPECT_EQ(std::get<int32_t>(list.FValue), 0);
  list.CalcValue(0, nullptr, [](TParagraph* p, int32_t, TObject*, TZqListValue& v) {
    v = p->WideText();
    return p->WideText() == u"b";
  });
  EXPECT_EQ(std::get<UnicodeString>(list.FValue), u"b");
  TZqParagraphPosList pos;
  pos.FYPos = {10, 20};
  EXPECT_EQ(pos.Y(1), 20);
  EXPECT_EQ(pos.Y(2), -1);
  EXPECT_EQ(pos.Y(-1), -1);
  // The list still holds both pointers here and is destroyed later, so its destructor must not
  // delete the paragraphs.
  delete a;
  delete b;
}

TEST_F(ParagraphLists, RowsSortStablyAndComeBackUnchanged) {
  TParagraph* table = TableOf({u"b", u"a", u"b", u"c", u"a"});
  std::vector<TParagraph*> rows;
  for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) rows.push_back(r);
  std::unique_ptr<TZqParagraphList> list(table->GetChildrenAsList());
  // The rows now hang on the list alone; the table stays empty until SetChildrenFromList.
  EXPECT_EQ(table->ChildPar(), nullptr);
  ASSERT_EQ(list->Count(), 5);
  list->SortEx(0, 0, [](int32_t, int32_t, TParagraph* a, TParagraph* b) {
    return ByFirstCell(a, b, 0, {}, nullptr);
  });
  // Equal rows keep their order.
  std::vector<TParagraph*> expected{rows[1], rows[4], rows[0], rows[2], rows[3]};
  // Compares pointers, since the texts cannot tell rows 1 and 4, both "a", from each other.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list->Get(i), expected[i]) << i;
  table->SetChildrenFromList(list.get());
  EXPECT_EQ(list->Count(), 0);
  ExpectTreeInvariants(body);
  EXPECT_EQ(FirstCells(table), (std::vector<std::u16string>{u"a", u"a", u"b", u"b", u"c"}));
}

TEST_F(ParagraphLists, HeaderDataFooterAndGroupsRoundTrip) {
  TParagraph* table = TableOf({u"H", u"D2", u"D1", u"F1", u"F2"});
  table->get_Rows(0)->prop.Include(paprIsHeader);
  table->get_Rows(3)->prop.Include(paprIsFooter);
  table->get_Rows(4)->prop.Include(paprIsFooter);
  std::unique_ptr<TZqParagraphList> list(table->GetChildrenAsList());
  {
    // The inner block ends the life of the groups before the table gets its rows back.
    TZqListOfParagraphList groups;
    groups.LoadItems(list.get(), 0, 0);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(groups.FHeaderList->Count(), 1);
    EXPECT_EQ(groups.FFooterList->Count(), 2);
    EXPECT_EQ(groups.Count(), 2);  // with no mode every data row is a group
    EXPECT_EQ(groups.CountAll(), 5);
    // Only the data groups change places: D2, D1 become D1, D2. A sort over all five rows would
    // have put H last.
    groups.Sort(ByFirstCell, 0, {}, nullptr, nullptr);
    groups.WriteItems(list.get());
    EXPECT_EQ(groups.Count(), 0);
  }
  table->SetChildrenFromList(list.get());
  ExpectTreeInvariants(body);
  EXPECT_EQ(FirstCells(table), (std::vector<std::u16string>{u"H", u"D1", u"D2", u"F1", u"F2"}));
}

TEST_F(ParagraphLists, GroupsByLevelFilterAsOne) {
  TParagraph* table = TableOf({u"b", u"b1", u"a", u"a1", u"a2"});
  // A row of level 0 opens a group and the level 1 rows after it join it: b, b1 and then a, a1,
  // a2.
  const int32_t levels[] = {0, 1, 0, 1, 1};
  for (int r = 0; r < 5; ++r) table->get_Rows(r)->ASet(ZqAT_GROUPLEVEL, levels[r]);
  std::unique_ptr<TZqParagraphList> list(table->GetChildrenAsList());
  TZqListOfParagraphList groups;
  groups.LoadItems(list.get(), zqListSubListOnGROUPLEVEL, 0);
  ASSERT_EQ(groups.Count(), 2);
  EXPECT_EQ(groups.Get(0)->Count(), 2);
  EXPECT_EQ(groups.Get(1)->Count(), 3);
  // A group whose first row fails is hidden whole.
  groups.Filter(
      0, nullptr,
      [](TParagraph* p, int32_t, TObject*) { return p->ChildPar()->WideText() != u"b"; }, false,
      nullptr);
  // The text "b1" passes the filter by itself; the row is hidden only because "b" leads its group.
  EXPECT_TRUE(groups.Get(0)->Get(1)->prop.Contains(paprHidden));
  EXPECT_FALSE(groups.Get(1)->Get(2)->prop.Contains(paprHidden));
  // Groups move as blocks ordered by their first rows, and the hidden ones are still sorted and
  // written back.
  groups.Sort(ByFirstCell, 0, {}, nullptr, nullptr);
  groups.WriteItems(list.get());
  table->SetChildrenFromList(list.get());
  ExpectTreeInvariants(body);
  EXPECT_EQ(FirstCells(table), (std::vector<std::u16string>{u"a", u"a1", u"a2", u"b", u"b1"}));
}

TEST_F(ParagraphLists, ALinkedRowAtTheEndStaysClearOfTheFooter) {
  TParagraph* table = TableOf({u"D", u"L", u"F"});
  // The flag sits on the last data row, so the row that follows it is already the footer.
  table->get_Rows(1)->ASet(ZqAT_ParFlags, 0x4000);
  table->get_Rows(2)->prop.Include(paprIsFooter);
  std::unique_ptr<TZqParagraphList> list(table->GetChildrenAsList());
  TZqListOfParagraphList groups;
  groups.LoadItems(list.get(), 0, 0);
  // Neither L nor F may be drawn to the other's side: one footer row, and three rows in total.
  EXPECT_EQ(groups.FFooterList->Count(), 1);
  EXPECT_EQ(groups.CountAll(), 3);
  groups.WriteItems(list.get());
  table->SetChildrenFromList(list.get());
  EXPECT_EQ(FirstCells(table), (std::vector<std::u16string>{u"D", u"L", u"F"}));
}

TEST_F(ParagraphLists, ABlockAsLinesOfText) {
  TZqRtfStrings* lines = body->Lines();
  EXPECT_EQ(lines->Count(), 0);
  lines->Add(u"one");
  lines->Add(u"three");
  lines->Insert(1, u"two");
  // An index beyond the count appends: with three lines present, 10 puts "four" at the end.
  lines->Insert(10, u"four");
  lines->Insert(0, u"zero");
  EXPECT_EQ(Lines(lines),
            (std::vector<std::u16string>{u"zero", u"one", u"two", u"three", u"four"}));
  lines->SetStrings(0, u"nil");
  lines->Delete(4);
  EXPECT_EQ(Lines(lines), (std::vector<std::u16string>{u"nil", u"one", u"two", u"three"}));
  // The two nearest indexes outside the valid range 0 to 3.
  for (int32_t bad : {-1, 4}) {
    try {
      lines->GetParagraphs(bad);
      FAIL() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(MessageOf(e), "Wrong Index");
    }
  }
  TStringList other;
  other.Add(u"x");
  other.Add(u"y");
  // Replaces the whole content: none of the four earlier lines may remain.
  body->SetLines(other);
  EXPECT_EQ(Lines(body->Lines()), (std::vector<std::u16string>{u"x", u"y"}));
  ExpectTreeInvariants(body);
}

}  // namespace
