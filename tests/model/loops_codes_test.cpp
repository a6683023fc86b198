/*
 * Exercises walking, searching, selecting and recalculating inside one document. The tests build
 * their paragraphs with Pars, most of them place objects with InsertObject, and then they query
 * doc and compare what comes back. Paragraph positions count an inserted object as one character,
 * which explains the offsets used below. The calculation hooks are not set through doc, so the
 * test that installs them also removes them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cursor_test_support.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

using cursor_test::CursorDocument;

class LoopsAndCodes : public CursorDocument {};

TEST_F(LoopsAndCodes, LoopsVisitBlocksFromTheLastAndStopOnRequest) {
  Pars({u"body"});
  TZqRTFDataBlock* header = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  container_test::Fill(header, {u"head1", u"head2"});
  // The tags 1 and 2 tell the two objects apart later, when the object loop reports them.
  InsertObject(body->FirstPar(), 0, zqobjBookmark, {}, 1);
  InsertObject(header->FirstPar(), 0, zqobjBookmark, {}, 2);
  std::vector<UnicodeString> seen;
  doc.LoopAllPar(nullptr, [&](TZqRTFDataCollectionBase*, TZqRTFDataBlock*, TObject*,
                              TParagraph* p) { seen.emplace_back(p->CharItem.data(), p->CharCount); });
  // The header was appended after the body and therefore comes first, while the paragraphs inside
  // it keep their order. The bookmark shows up as the character \x01. The last literal is split
  // because b is a hex digit and would otherwise become part of the escape.
  EXPECT_EQ(seen, (std::vector<UnicodeString>{u"\x01head1", u"head2", u"\x01" u"body"}));

  seen.clear();
  doc.LoopAllPar(nullptr, [&](TZqRTFDataCollectionBase* d, TZqRTFDataBlock*, TObject*,
                              TParagraph*) {
    seen.push_back(u"x");
    // The flag is looked at after the callback returns, so of the three paragraphs only the first
    // is seen.
    d->RTFEngineParams.AbortLoop = true;
  });
  EXPECT_EQ(seen.size(), 1u);

  std::vector<intptr_t> tags;
  // The loop returns how many objects it visited.
  EXPECT_EQ(doc.LoopAllObj(nullptr, [&](TZqRTFDataCollectionBase*, TZqRTFDataBlock*, TObject*,
                                        TZqTextObj* o, TParagraph*) { tags.push_back(o->Tag()); }),
            2);
  EXPECT_EQ(tags, (std::vector<intptr_t>{2, 1}));
}

TEST_F(LoopsAndCodes, CodeLocateComparesNameSourceAndTag) {
  std::vector<TParagraph*> pars = Pars({u"ab", u"cd"});
  TZqTextObj* a = InsertObject(pars[0], 1, zqobjMergeField, {}, 7);
  a->SetName(u"Field");
  TZqTextObj* b = InsertObject(pars[1], 1, zqobjMergeField, {}, 12);
  b->SetName(u"Field");
  b->SetSource(u"src");
  TParagraph* par = nullptr;
  int32_t pos = -1;
  // With zqCompareObjTag the part after # is matched against the tag. Both objects are called
  // Field, so 12 is what leads to the second paragraph.
  EXPECT_TRUE(doc.CodeLocate(par, pos, u"Field#12", zqobjMergeField, {},
                             {zqCompareName, zqCompareObjTag}));
  EXPECT_EQ(par, pars[1]);
  EXPECT_EQ(pos, 1);
  // par still points at the second paragraph here, yet the first one is found: the search does not
  // continue from the position passed in.
  EXPECT_TRUE(doc.CodeLocate(par, pos, u"Field", zqobjMergeField, {}, {zqCompareName}));
  EXPECT_EQ(par, pars[0]);
  EXPECT_TRUE(doc.CodeLocate(par, pos, u"Field", zqobjMergeField, {},
                             {zqCompareName, zqCompareSource}, u"src"));
  EXPECT_EQ(par, pars[1]);
  EXPECT_FALSE(doc.CodeLocate(par, pos, u"Field", zqobjHyperlink, {}, {zqCompareName}));
  // A failed search overwrites par with null, so a caller cannot keep using the previous hit.
  EXPECT_EQ(par, nullptr);
  // The object is a merge field, and it is found under the hyperlink type only because the type is
  // not compared.
  EXPECT_TRUE(doc.CodeLocate(par, pos, u"Field", zqobjHyperlink, {},
                             {zqCompareName, zqDontCompareObjType}));
}

TEST_F(LoopsAndCodes, CodeSelectTakesInnerTextOrWholePair) {
  std::vector<TParagraph*> pars = Pars({u"xinnery"});
  TZqTextObj* open =
      InsertObject(pars[0], 1, zqobjHyperlink, {zqobjUsedPairwise, zqobjIsOpening}, 5);
  open->SetName(u"Link");
  // The opening object already sits at 1 and has moved y from 6 to 7, so the closing one goes in
  // at 7.
  InsertObject(pars[0], 7, zqobjHyperlink, {zqobjUsedPairwise, zqobjIsClosing}, 5);
  // x [open] i n n e r [close] y
  ASSERT_TRUE(doc.CodeSelect(u"link", zqobjHyperlink, true, false, {zqCompareName}));
  // The name was given as link and the object is called Link: case does not matter.
  EXPECT_EQ(cursor->GetSelTextW(), u"inner");
  ASSERT_TRUE(doc.CodeSelect(u"link", zqobjHyperlink, false, false, {zqCompareName}));
  int32_t s = -1;
  int32_t e = -1;
  cursor->GetBlockStart(s);
  cursor->GetBlockEnd(e);
  // The whole pair runs from the opening object at 1 to just behind the closing one at 7, hence
  // the end 8.
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 8);
  EXPECT_FALSE(doc.CodeSelect(u"other", zqobjHyperlink, true, false, {zqCompareName}));
}

TEST_F(LoopsAndCodes, NamedValuesSum) {
  std::vector<TParagraph*> pars = Pars({u"2", u" 3 ", u"many", u"10"});
  // The fourth paragraph stays without a name, so its 10 must not enter the sums.
  for (int i = 0; i < 3; ++i) pars[i]->ASetStringProp(ZqAT_PAR_NAME, i == 1 ? u"sum" : u"Sum");
  int32_t count = -1;
  // 2 and " 3 " make 5; "many" is no number and is left out of the count as well.
  EXPECT_DOUBLE_EQ(doc.GetNamedCalcParValue(u"SUM", count), 5.0);
  EXPECT_EQ(count, 2);

  // On a page only digits, comma and point count.
  pars[2]->SetText(u"total: 4.5 EUR");
  // Page numbers are set by hand because nothing is laid out here. Page 1 then gives 2 + 3 + 4.5 =
  // 9.5, and page 2 holds nothing.
  for (TParagraph* p : pars) p->pagenr = p->lastpagenr = 1;
  EXPECT_DOUBLE_EQ(doc.GetNamedCalcParValueOnPage(u"sum", count, 1), 9.5);
  EXPECT_EQ(count, 3);
  EXPECT_DOUBLE_EQ(doc.GetNamedCalcParValueOnPage(u"sum", count, 2), 0.0);
  EXPECT_EQ(count, 0);

  // Cells to the left and above the paragraph being recalculated.
  TParagraph* table = AddTable(pars[3], 2, 3);
  // Row 1, column 2, both counted from 0. Two cells to the left is column 0 of the same row, and
  // five to the left is outside the table and gives 0.
  doc.CurrentCalcPar = table->GetCell(1, 2);
  EXPECT_DOUBLE_EQ(doc.GetLeftParValue(2), 10.0);   // cell "10"
  EXPECT_DOUBLE_EQ(doc.GetPreviousRowValue(1), 2.0);  // cell "02"
  EXPECT_DOUBLE_EQ(doc.GetLeftParValue(5), 0.0);
  doc.CurrentCalcPar = nullptr;

  TStringList names;
  pars[3]->ASetStringProp(ZqAT_PAR_COMMAND, u"a+b");
  TZqTextObj* field = InsertObject(pars[0], 0, zqobjTextObject, {}, 0);
  field->SetName(u"page");
  InsertObject(pars[0], 0, zqobjTextObject, {}, 0)->SetName(u"Total");
  doc.ListNamesAndCommands({zqListParCalcNames, zqListTxtObjectNames, zqListParCommands}, names);
  // The three spellings of Sum collapse into one entry, and the object named page is not listed.
  EXPECT_EQ(names.CommaText(), u"Sum,Total,a+b");
}

TEST_F(LoopsAndCodes, RecalcTextRunsOnlyWithHooks) {
  std::vector<TParagraph*> pars = Pars({u"old", u"keep"});
  pars[0]->ASetStringProp(ZqAT_PAR_COMMAND, u"1+1");
  pars[1]->ASetStringProp(ZqAT_PAR_NAME, u"x");
  EXPECT_FALSE(doc.RecalcText(true, false));
  UnicodeString prepared;
  TParagraph* during = nullptr;
  ZqCalcPrepareHook = [&](TZqRTFDataCollectionBase*, const TStringList& names) {
    prepared = names.CommaText();
  };
  ZqCalcEvaluateHook = [&](TZqRTFDataCollectionBase* d, TParagraph*, UnicodeString& result,
                           int32_t, const UnicodeString& command, int32_t) {
    during = d->CurrentCalcPar;
    result = command == u"1+1" ? u"2" : u"?";
    return true;
  };
  EXPECT_TRUE(doc.RecalcText(true, false));
  // The hooks hold references to locals of this test, so they are removed before it ends.
  ZqCalcPrepareHook = nullptr;
  ZqCalcEvaluateHook = nullptr;
  EXPECT_EQ(prepared, u"x:=0.0;");
  // CurrentCalcPar is set only while a command is evaluated, so it has to be captured inside the
  // hook; afterwards it is null again.
  EXPECT_EQ(during, pars[0]);
  EXPECT_EQ(doc.CurrentCalcPar, nullptr);
  EXPECT_EQ(pars[0]->GetText(false, false, false), u"2");
  EXPECT_EQ(pars[1]->GetText(false, false, false), u"keep");
}

}  // namespace
