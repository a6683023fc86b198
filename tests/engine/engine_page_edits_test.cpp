/*
 * Checks the engine's edits on whole pages and tables, and who owns the objects attached to pages.
 * No real layout runs: the helpers build paragraphs, give them lines by hand and list those lines
 * on pages, and DeletePage works from these lists. A paint page refers to its laid-out page by
 * number, so both lists have to be filled together. The remaining tests join tables, sort external
 * page references and follow which attached objects are freed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqVirtPage.h"
#include "tests/engine/engine_test_support.h"
#include "tests/model/paragraph_test_support.h"

namespace {

// An edit layer over its own document whose body is laid out by hand:
// each test page lists the lines placed on it.
class PageEdits : public ::testing::Test {
protected:
  // The field is set directly, so the body counts as displayed without a load having taken place.
  PageEdits() {
    body = engine.Body();
    engine.FDisplayedText = body;
  }

  // Reuses the body's first paragraph while it is the only one, empty and without children;
  // otherwise an empty string would head the list from TopTexts. The text gets a single line over
  // its whole length, and a test that needs more lines overwrites it with MakeLine.
  TParagraph* Par(std::u16string_view text) {
    TParagraph* par = body->_FFirstPar() != nullptr && body->_FFirstPar()->CharCount == 0 &&
                              body->_FFirstPar()->NextPar() == nullptr &&
                              !body->_FFirstPar()->HasChildren()
                          ? body->_FFirstPar()
                          : body->AppendNewPar(true);
    par->Insert(0, text, 0);
    par->MakeLine(0, TLine{0, par->CharCount});
    return par;
  }
  // A new laid-out page of the body, shown as the next paint page.
  TZqVirtPage* NewPage() {
    TZqVirtPage* page = body->PageList().Add(std::make_unique<TZqVirtPage>(body));
    TZqRTFEnginePaintPages paint;
    // Page numbers count from 1, so the number is the list's size after the add; 0 means no
    // laid-out page. DeletePage, by contrast, takes an index into the paint pages that starts at
    // 0.
    paint.RTFPageNr = body->PageList().Count();
    engine._PaintPages.push_back(paint);
    return page;
  }
  static void Line(TZqVirtPage* page, TParagraph* par, int32_t lin = 0) {
    TZqVirtPageImageLineRef ref;
    ref.Par = par;
    ref.LineNr = static_cast<uint16_t>(lin);
    if (par->ParagraphType() != zqIsSTDPar) ref.lineflags = ZqLineFlagStructure;
    // The vector is larger than the number of lines in use: iLineResCount marks the end of the
    // valid entries, and the rest is spare room added 100 at a time.
    if (static_cast<int32_t>(page->fLineRes.size()) <= page->iLineResCount) {
      page->fLineRes.resize(page->fLineRes.size() + 100);
    }
    page->fLineRes[static_cast<size_t>(page->iLineResCount++)] = ref;
  }
  // Every paragraph of a subtree on a page, each with its first line.
  static void Tree(TZqVirtPage* page, TParagraph* top) {
    Line(page, top);
    for (TParagraph* p = top->ChildPar(); p != nullptr; p = p->NextPar()) Tree(page, p);
  }
  static TParagraph* Table(TParagraph* after, int rows, int cols) {
    TParagraph* table = paragraph_test::AddTable(after, rows, cols);
    // Next() walks in document order and would run on into the text behind the table; the parent
    // test ends the loop at the first paragraph outside it.
    for (TParagraph* p = table; p != nullptr && (p == table || p->HasParent(table));
         p = p->Next()) {
      if (p->CharCount > 0) p->MakeLine(0, TLine{0, p->CharCount});
    }
    return table;
  }
  // Looks at the top level only, so a table counts as one entry and the text of its cells does not
  // appear.
  std::vector<UnicodeString> TopTexts() const {
    std::vector<UnicodeString> texts;
    for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->NextPar()) {
      texts.push_back(p->ParagraphType() == zqIsTable ? u"<table>" : p->WideText());
    }
    return texts;
  }

  TZqRTFEngineEdit engine{nullptr};
  TZqRTFDataBlock* body = nullptr;
};

}  // namespace

TEST_F(PageEdits, DeletingTheOnlyPageLeavesAnEmptyBody) {
  TZqVirtPage* page = NewPage();
  Line(page, Par(u"one"));
  Line(page, Par(u"two"));
  TParagraph* empty = body->AppendNewPar(true);
  Line(page, empty);
  engine.DeletePage(0);
  ASSERT_NE(body->_FFirstPar(), nullptr);
  // Even with all its text gone the body keeps one empty paragraph, which the next call to Par
  // fills again.
  EXPECT_TRUE(body->Empty());
  // Outside the list, or without a laid-out page: nothing happens.
  Par(u"kept");
  engine.DeletePage(3);
  engine._PaintPages[0].RTFPageNr = 0;
  engine.DeletePage(0);
  EXPECT_EQ(TopTexts(), std::vector<UnicodeString>{u"kept"});
}

TEST_F(PageEdits, APageStartingMidParagraphLosesOnlyItsCharacters) {
  TParagraph* first = Par(u"Hello world");
  first->MakeLine(0, TLine{0, 6});
  first->MakeLine(1, TLine{6, 5});
  TZqVirtPage* one = NewPage();
  Line(one, first, 0);
  TZqVirtPage* two = NewPage();
  Line(two, first, 1);
  Line(two, Par(u"next"));
  Par(u"third");  // on no page
  engine.DeletePage(1);
  EXPECT_EQ(TopTexts(), (std::vector<UnicodeString>{u"Hello ", u"third"}));
}

TEST_F(PageEdits, TablesGoWithTheirPageOrKeepTheirOtherRows) {
  TParagraph* before = Par(u"before");
  TParagraph* table = Table(before, 2, 2);
  TParagraph* after = body->AppendNewPar(true);
  after->Insert(0, u"after", 0);
  after->MakeLine(0, TLine{0, 5});
  TZqVirtPage* one = NewPage();
  Line(one, before);
  Tree(one, table);
  TZqVirtPage* two = NewPage();
  Line(two, after);
  engine.DeletePage(0);
  EXPECT_EQ(TopTexts(), std::vector<UnicodeString>{u"after"});

  // A table that goes on over the next page keeps the rows shown there.
  body->Clear(false);
  // The page list and paint pages must be emptied along with the body, as their entries point to
  // paragraphs that are gone.
  body->PageList().Clear();
  engine._PaintPages.clear();
  before = Par(u"before");
  table = Table(before, 2, 2);
  one = NewPage();
  Line(one, before);
  // The table's own line appears on both pages, while each page lists just one of the two rows.
  // That is how DeletePage can tell that the second row must stay.
  Line(one, table);
  Tree(one, table->ChildPar());
  two = NewPage();
  Line(two, table);
  Tree(two, table->ChildPar()->NextPar());
  engine.DeletePage(0);
  ASSERT_EQ(TopTexts(), std::vector<UnicodeString>{u"<table>"});
  TParagraph* rows = body->_FFirstPar()->ChildPar();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->NextPar(), nullptr);
  std::vector<UnicodeString> cells;
  // The table is now the last thing in the body, so walking on from its row meets nothing but that
  // row's contents.
  for (TParagraph* p = rows->Next(); p != nullptr; p = p->Next()) {
    if (p->CharCount > 0) cells.push_back(p->WideText());
  }
  EXPECT_EQ(cells, (std::vector<UnicodeString>{u"10", u"11"}));
}

TEST_F(PageEdits, AdjacentTablesJoin) {
  engine_test::WithFormatter formatter;
  TParagraph* x = Par(u"x");
  TParagraph* t1 = Table(x, 1, 1);
  TParagraph* t2 = Table(t1, 1, 1);
  Table(t2, 2, 1);
  // The result is the number of joins. With true the call stops after joining t1 with its direct
  // neighbour, although a third table follows; the rows move into t1, which stays valid.
  EXPECT_EQ(engine.CombineAdjacentTables(t1, true), 1);
  EXPECT_EQ(t1->ChildrenCount(), 2);
  EXPECT_EQ(TopTexts(), (std::vector<UnicodeString>{u"x", u"<table>", u"<table>"}));
  // Null with false covers the whole document: t1 has two rows and takes over the two of the last
  // table.
  EXPECT_EQ(engine.CombineAdjacentTables(nullptr, false), 1);
  EXPECT_EQ(t1->ChildrenCount(), 4);
  EXPECT_EQ(TopTexts(), (std::vector<UnicodeString>{u"x", u"<table>"}));

  // A run of three becomes one table in two joins.
  TParagraph* t4 = Table(t1, 1, 1);
  Table(t4, 1, 1);
  // Each join adds one row to the four already there, giving six.
  EXPECT_EQ(engine.CombineAdjacentTables(nullptr, false), 2);
  EXPECT_EQ(t1->ChildrenCount(), 6);

  // Nothing to join still lays the document out; no spanning cells do not.
  formatter.formatter.laidOut.clear();
  EXPECT_EQ(engine.CombineAdjacentTables(nullptr, false), 0);
  EXPECT_FALSE(formatter.formatter.laidOut.empty());
  formatter.formatter.laidOut.clear();
  EXPECT_EQ(engine.CreateMergeCells(nullptr), 0);
  EXPECT_TRUE(formatter.formatter.laidOut.empty());
}

// The page and table edits leave the undo history as it was, and the
// block's undo switch as they found it.
TEST_F(PageEdits, PageAndTableEditsRecordNoUndo) {
  engine_test::WithFormatter formatter;
  TZqRTFDataCollectionBase* data = engine.RTFData();
  // Switched on before the edits, as a switch that was off from the start could not show that they
  // restore it.
  body->SetActivateUNDO(true);
  TParagraph* x = Par(u"x");
  TParagraph* t1 = Table(x, 1, 1);
  Table(t1, 1, 1);
  // Building the tables may have recorded steps of its own; with those cleared, CanUndo below
  // speaks only for the edits.
  data->UndoClear();
  EXPECT_EQ(engine.CombineAdjacentTables(nullptr, false), 1);
  engine.CreateMergeCells(nullptr);
  TZqVirtPage* page = NewPage();
  Line(page, x);
  engine.DeletePage(0);
  EXPECT_EQ(TopTexts(), std::vector<UnicodeString>{u"<table>"});
  EXPECT_FALSE(data->CanUndo());
  EXPECT_TRUE(body->ActivateUNDO());
}

TEST_F(PageEdits, ExternPageReferencesSortByOrderNewestFirst) {
  TZqRTFExternPageRef* a = engine.ExternPageRefAdd(zqFirstPage, 0, 5, nullptr, nullptr);
  TZqRTFExternPageRef* b = engine.ExternPageRefAdd(zqLastPage, 0, 1, nullptr, nullptr);
  TZqRTFExternPageRef* c = engine.ExternPageRefAdd(zqAsPageX, 3, 5, nullptr, nullptr);
  auto order = [&] {
    std::vector<TZqRTFExternPageRef*> list;
    for (const auto& ref : engine.ExternPageRefs()) list.push_back(ref.get());
    return list;
  };
  // The third argument is the sort order: b has 1 and comes first, while a and c share 5 and the
  // later added c goes ahead of a.
  EXPECT_EQ(order(), (std::vector<TZqRTFExternPageRef*>{b, c, a}));
  EXPECT_EQ(c->PageNrX, 3);
  TZqRTFExternPageRef stranger;
  // A reference that was never added is ignored and the list stays as it is.
  engine.ExternPageRefDelete(&stranger);
  engine.ExternPageRefDelete(c);
  EXPECT_EQ(order(), (std::vector<TZqRTFExternPageRef*>{b, a}));
  engine.ExternPageRefClear();
  EXPECT_TRUE(engine.ExternPageRefs().empty());
}

namespace {
// Reports its own lifetime through the flag, so a test can see a deletion without touching the
// pointer. The flag must outlive the object, whose destructor writes to it.
struct PageEditsObject : TObject {
  explicit PageEditsObject(bool* flag) : alive(flag) { *alive = true; }
  ~PageEditsObject() override { *alive = false; }
  bool* alive;
};
}  // namespace

TEST_F(PageEdits, ReleasingPaintPagesFreesOnlyWhatTheyOwn) {
  bool refWatermark = false, appWatermark = false, takenWatermark = false, refPage = false;
  TZqRTFExternPageRef* ref =
      engine.ExternPageRefAdd(zqAllRTFPages, 0, 0, nullptr, new PageEditsObject(&refWatermark));
  auto* taken = new PageEditsObject(&takenWatermark);
  // The three pages stand for the three kinds of ownership: page 0 borrows the reference's
  // watermark, page 1 owns its own, and the object on page 2 is taken over by the handler.
  engine._PaintPages.resize(3);
  engine._PaintPages[0].WatermarkRef = ref->WatermarkRef;
  engine._PaintPages[0].DontFreeWatermarkRef = true;
  engine._PaintPages[1].WatermarkRef = new PageEditsObject(&appWatermark);
  engine._PaintPages[2].WatermarkRef = taken;
  int32_t asked = 0;
  engine.FBeforeDestroyPaintPage = [&](TObject*, TZqRTFEngineEdit* e, TObject*&,
                                       TObject*& watermark) {
    EXPECT_EQ(e, &engine);
    ++asked;
    // The handler receives the page's pointer by reference; setting it to null leaves the page
    // nothing to free and makes the handler's side the owner.
    if (watermark == taken) watermark = nullptr;
  };
  engine.ClearPaintPages();
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(engine.PaintPageCount(), 0);
  EXPECT_TRUE(refWatermark);
  EXPECT_FALSE(appWatermark);
  EXPECT_TRUE(takenWatermark);
  // Ownership passed to the test when the handler took the object, so it is deleted here.
  delete taken;

  // A page that borrowed a reference's object forgets it when the
  // reference goes, so nothing shows a freed object.
  TZqRTFExternPageRef* pageRef =
      engine.ExternPageRefAdd(zqFirstPage, 0, 0, new PageEditsObject(&refPage), nullptr);
  engine._PaintPages.resize(1);
  engine._PaintPages[0].ExternPageRef = pageRef->ExternPageRef;
  engine._PaintPages[0].DontFreeExternPageRef = true;
  engine.ExternPageRefDelete(pageRef);
  EXPECT_FALSE(refPage);
  EXPECT_EQ(engine._PaintPages[0].ExternPageRef, nullptr);
  // Frees the first reference and with it the watermark that page 0 had only borrowed. This has to
  // happen inside the test, since the engine outlives the local flags the objects write to.
  engine.ExternPageRefClear();
  EXPECT_FALSE(refWatermark);
}
