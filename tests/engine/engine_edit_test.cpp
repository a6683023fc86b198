/*
 * Exercises the editing layer on small documents built in memory, from the block collection up to
 * text filling, padding and attribute queries. Documents come either from a bare
 * TZqRTFDataCollection with its props or from a TZqRTFEngineEdit, whose RTFData, Body and Cursor
 * all reach the same content. The checks lean on object lifetimes in several places: a test closes
 * an inner scope and then reads what the destructors left behind. Later tests fill the body first,
 * set cursor, selection or attributes next, and only then call the engine, because the results
 * depend on that state.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/stringlist.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqTextObjectClasses.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/model/container_test_support.h"

namespace {

// Serves as a block factory: the collection takes its address and calls it to create blocks, so
// the result has the plain base type instead of TZqRTFDataBlockEd.
std::unique_ptr<TZqRTFDataBlock> OtherBlock(TZqRTFDataCollectionBase* data) {
  return std::make_unique<TZqRTFDataBlock>(data);
}

// Copies the list into a vector so that one comparison covers count, order and text.
std::vector<UnicodeString> Names(const TStrings& list) {
  std::vector<UnicodeString> names;
  for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
  return names;
}

}  // namespace

TEST(EditorsDocumentTest, ItemClassSwap) {
  TZqRTFProps props;
  TZqRTFDataCollection standard(&ZqNewStandardBlock, &props);
  EXPECT_NE(dynamic_cast<TZqRTFDataBlockEd*>(standard.Get(zqIsBody, zqraOnAllPages, u"")), nullptr);
  TZqRTFDataCollection other(&OtherBlock, &props);
  TZqRTFDataBlock* block = other.Get(zqIsBody, zqraOnAllPages, u"");
  EXPECT_EQ(dynamic_cast<TZqRTFDataBlockEd*>(block), nullptr);
  EXPECT_EQ(other.FindObj(block), block);
  // An object that is not one of the collection's blocks gives null.
  EXPECT_EQ(other.FindObj(&props), nullptr);
}

TEST(EditorsDocumentTest, GetLayerNames) {
  TZqRTFProps props;
  TZqRTFDataCollection doc(nullptr, &props);
  TZqRTFDataBlock* named = doc.Append(zqIsHeader, zqraOnAllPages, u"first");
  TZqRTFDataBlock* unnamed = doc.Append(zqIsHeader, zqraOnFirstPage, u"");
  doc.Append(zqIsFooter, zqraOnAllPages, u"foot");
  TStringList names;
  // With false, a layer without a name is left out; with true it is listed as an empty string, and
  // every entry carries its block as the object. The footer stays out both times because its kind
  // differs.
  doc.GetLayerNames(zqIsHeader, names, false);
  EXPECT_EQ(Names(names), std::vector<UnicodeString>{u"first"});
  TStringList objects;
  doc.GetLayerNames(zqIsHeader, objects, true);
  EXPECT_EQ(Names(objects), (std::vector<UnicodeString>{u"first", u""}));
  EXPECT_EQ(objects.Objects(0), named);
  EXPECT_EQ(objects.Objects(1), unnamed);
}

TEST(EditorsDocumentTest, ReportMergeIsToldOfBandsAndOfTheEnd) {
  struct Merge : TZqAbstractSuperMerge {
    using TZqAbstractSuperMerge::TZqAbstractSuperMerge;
    void ClearSource() override { *log += "forget;"; }
    TZqRTFDataCollection* GetSource() const override { return nullptr; }
    TZqRTFDataCollection* GetDestination() const override { return nullptr; }
    void SetSource(TZqRTFDataCollection*) override {}
    void SetDestination(TZqRTFDataCollection*) override {}
    void EnterBand() override { *log += "enter;"; }
    void LeaveBand() override { *log += "leave;"; }
    std::string* log = nullptr;
  };
  // The log and the merge are declared outside the inner scope because the collection still calls
  // ClearSource on the merge while it is being destroyed.
  std::string log;
  Merge merge(nullptr);
  merge.log = &log;
  {
    TZqRTFProps props;
    TZqRTFDataCollection doc(nullptr, &props);
    // No merge is attached yet, so this call leaves no trace; the expected log therefore holds one
    // "enter;" although a band is entered twice.
    doc.InternalEnterBand(nullptr);
    doc._InternalSuperMerge = &merge;
    EXPECT_EQ(doc._SuperMerge(), &merge);
    doc.InternalEnterBand(nullptr);
    doc.InternalLeaveBand(nullptr);
  }
  // The closing "forget;" comes from the end of the scope above, not from a direct call.
  EXPECT_EQ(log, "enter;leave;forget;");
}

TEST(EditLayerTest, ExternPageReferencesFreeOnlyWhatTheyOwn) {
  bool keptAlive = true;
  struct Page : TObject {
    explicit Page(bool* flag) : alive(flag) {}
    // Reports the deletion through a flag outside the object, which can still be read once the
    // page is gone.
    ~Page() override { *alive = false; }
    bool* alive;
  };
  auto kept = std::make_unique<Page>(&keptAlive);
  bool ownedAlive = true;
  {
    TZqRTFEngineEdit engine(nullptr);
    auto notOwned = std::make_unique<TZqRTFExternPageRef>();
    notOwned->ExternPageRef = kept.get();
    // The unique_ptr above keeps ownership. If the engine freed this page too, it would be deleted
    // twice.
    notOwned->DontFreeExternPage = true;
    auto owned = std::make_unique<TZqRTFExternPageRef>();
    // Ownership passes to the reference here; nothing else in the test deletes this page.
    owned->ExternPageRef = new Page(&ownedAlive);
    engine.ExternPageRefs().push_back(std::move(notOwned));
    engine.ExternPageRefs().push_back(std::move(owned));
  }
  EXPECT_TRUE(keptAlive);
  EXPECT_FALSE(ownedAlive);
}

TEST(EditLayerTest, FontCacheKeysCompareTheFontOnly) {
  TZqFontCacheObject a;
  TZqFontCacheObject b;
  a.InputValues = {600, 3, 0, 1100, 11, 80, true, false, false, false, 0, 0};
  // Starting from equal values makes each later change the sole cause of a different result.
  // Hidden and spacing may differ and the keys still match, while italic alone breaks the match.
  b.InputValues = a.InputValues;
  b.InputValues.IsHidden = true;
  b.InputValues.Spacing = 20;
  EXPECT_TRUE(a.Matches(b));
  b.InputValues.IsItalic = true;
  EXPECT_FALSE(a.Matches(b));
}

TEST(EditLayerTest, LockIsReentrant) {
  TZqRTFEngineEdit engine(nullptr);
  ASSERT_NE(ZqEngineLock, nullptr);
  engine._Lock();
  // The second call comes from the thread that already holds the lock; with a plain mutex it would
  // block forever. Each lock needs its own unlock.
  engine._Lock();
  engine._Unlock();
  engine._Unlock();
  EXPECT_TRUE(ZqEngineLock->try_lock());
  // Gives back the level taken by try_lock, so the global lock does not stay held after this test.
  ZqEngineLock->unlock();
}

// ======================================================== class registry

namespace {

std::unique_ptr<TZqTextObj> MakeObject(TZqTextObjType type, const TZqTextObjModes& modes,
                                       const UnicodeString& name) {
  auto obj = std::make_unique<TZqTextObj>();
  obj->_SetObjType(type);
  obj->SetMode(modes);
  obj->SetName(name);
  return obj;
}

}  // namespace

TEST(TextObjectClassesTest, FindTakesTheFirstMatchUnlessItDeclines) {
  TZqTextObjectClasses registry(nullptr);
  auto field = MakeObject(zqobjTextObject, {}, u"Price");
  EXPECT_EQ(registry.Find(nullptr, nullptr, field.get()), nullptr);

  // Placed first on purpose: if an empty type set matched everything, this entry would be found
  // before the others.
  TZqTextObjectClass* none = registry.Items()->Add();  // empty type set
  TZqTextObjectClass* first = registry.Items()->Add();
  first->FObjTypeRequired = {zqobjTextObject};
  // Differs from the object's name "Price" only in case, so names must compare without regard to
  // case. The class name of the second entry tests the same.
  first->FObjName = u"PRICE";
  TZqTextObjectClass* second = registry.Items()->Add();
  second->FObjTypeRequired = {zqobjTextObject, zqobjMergeField};
  second->FObjClassName = u"tzqtextobj";
  (void)none;
  EXPECT_EQ(registry.Find(nullptr, nullptr, field.get()), first);

  bool declines = true;
  int asked = 0;
  // Match arrives as false and the handler must set it to accept. While it declines, the search
  // goes on to the second entry. It is asked once per lookup, hence two calls in all; the objects
  // used further down are merge fields, which this entry's type set rules out.
  first->FOnObjectClassCheckMatch = [&](TObject*, TZqRTFEngineBasis*, TZqTextObjectClass* c,
                                        TZqTextObj* obj, bool& match) {
    ++asked;
    EXPECT_EQ(c, first);
    EXPECT_EQ(obj, field.get());
    EXPECT_FALSE(match);
    match = !declines;
  };
  EXPECT_EQ(registry.Find(nullptr, nullptr, field.get()), second);
  declines = false;
  EXPECT_EQ(registry.Find(nullptr, nullptr, field.get()), first);
  EXPECT_EQ(asked, 2);

  // Excluded modes, other names and other classes do not match.
  second->FObjModesExcluded = {zqobjIsOpening};
  // Type and class fit the second entry, so only the excluded mode can reject this object.
  auto opening = MakeObject(zqobjMergeField, {zqobjIsOpening}, u"x");
  EXPECT_EQ(registry.Find(nullptr, nullptr, opening.get()), nullptr);
  second->FObjClassName = u"TSomethingElse";
  // Carries no modes, so here only the changed class name can reject it.
  auto merge = MakeObject(zqobjMergeField, {}, u"x");
  EXPECT_EQ(registry.Find(nullptr, nullptr, merge.get()), nullptr);
}

TEST(TextObjectClassesTest, DisplayName) {
  TZqTextObjectClasses registry(nullptr);
  TZqTextObjectClass* entry = registry.Items()->Add();
  entry->FObjClassName = u"TChart";
  EXPECT_EQ(entry->DisplayName(), u"Object Class: TChart");
  // A comment takes the place of the class name and is cut to 80 characters: 100 go in, 80 come
  // out.
  entry->FComment = UnicodeString(100, u'c');
  EXPECT_EQ(entry->DisplayName(), UnicodeString(80, u'c'));
}

// =========================================================== sample text

namespace {

// Counts the steps from blank to non-blank, so repeated or trailing blanks add nothing and
// punctuation belongs to its word. "Lorem ipsum " gives 2.
int32_t WordCount(const UnicodeString& text) {
  int32_t words = 0;
  bool inWord = false;
  for (char16_t c : text) {
    if (c == u' ') {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++words;
    }
  }
  return words;
}

}  // namespace

TEST(SampleTextTest, FillsParagraphsWithTheSameWordsEveryTime) {
  TZqRTFEngineEdit engine(nullptr);
  TZqRTFDataCollectionBase* data = engine.RTFData();
  TZqRTFDataCursor* cursor = data->Cursor();
  std::vector<std::vector<UnicodeString>> runs;
  for (int run = 0; run < 2; ++run) {
    // The runs use footers named "a" and "b", so the second does not start with text left by the
    // first.
    const UnicodeString name(1, static_cast<char16_t>(u'a' + run));
    TZqRTFDataBlock* target = data->Get(zqIsFooter, zqraOnAllPages, name);
    cursor->SetRTFData(target);
    cursor->MoveTo(target->FirstPar(), 0);
    // A paragraph ends up with one word more than the number given: 6 gives 7 and 30 gives 31.
    TParagraph* first = InsertSampleText(data, {6, 30, 6}, 0);
    ASSERT_NE(first, nullptr);
    std::vector<UnicodeString> texts;
    for (TParagraph* p = first; p != nullptr; p = p->Next()) texts.push_back(p->WideText());
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(WordCount(texts[0]), 7);
    EXPECT_EQ(WordCount(texts[1]), 31);
    EXPECT_EQ(WordCount(texts[2]), 7);
    // Searching backwards from index 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(texts[0].rfind(u"Lorem ipsum ", 0), 0u);
    EXPECT_EQ(texts[0].back(), u'.');
    runs.push_back(texts);
    EXPECT_EQ(cursor->RTFData(), target);
    EXPECT_EQ(cursor->active_paragraph, target->FirstPar());
    EXPECT_EQ(cursor->active_posinpar, 0);
  }
  // Equal texts show that the choice of words does not carry on from one call to the next.
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(cursor->MarkerCount(), 0);
}

TEST(SampleTextTest, CursorAndSelectionStay) {
  TZqRTFEngineEdit engine(nullptr);
  TZqRTFDataCollectionBase* data = engine.RTFData();
  TZqRTFDataBlock* body = engine.Body();
  container_test::Fill(body, {u"keep this", u"and that"});
  TParagraph* last = body->LastPar();
  TParagraph* before = last->prev();
  TZqRTFDataCursor* cursor = data->Cursor();
  cursor->SetRTFData(body);
  cursor->MoveTo(last, 3);
  cursor->block_s_par = before;
  cursor->block_s_posinpar = 1;
  cursor->block_e_par = last;
  cursor->block_e_posinpar = 3;
  ASSERT_TRUE(cursor->IsSelected());

  // The cursor paragraph is filled, and one more after it.
  InsertSampleText(data, {0, 1}, 0);
  EXPECT_EQ(last->WideText(), u"and thatLorem ipsum ");
  EXPECT_EQ(last->Next()->WideText(), u"Lorem ipsum ");
  EXPECT_EQ(cursor->active_paragraph, last);
  EXPECT_EQ(cursor->active_posinpar, 3);
  EXPECT_EQ(cursor->block_s_par, before);
  EXPECT_EQ(cursor->block_s_posinpar, 1);
  EXPECT_EQ(cursor->block_e_par, last);
  EXPECT_EQ(cursor->block_e_posinpar, 3);
}

// ================================================ padding and attributes

TEST(EditLayerTest, ParagraphPaddingInLayoutPixels) {
  TZqRTFEngineEdit engine(nullptr);
  TZqRTFDataCollectionBase* data = engine.RTFData();
  data->RTFProps()->SetAlwaysFormatWithScreenRes(true);  // 96 pixels per inch
  data->SetFormatOptionsEx(data->FormatOptionsEx() | zqDontUseBorderPadding);
  TZqRTFDataBlock* body = engine.Body();
  container_test::Fill(body, {u"plain", u"boxed one", u"boxed two"});
  TParagraph* plain = body->_FFirstPar();
  while (plain->WideText() != u"plain") plain = plain->Next();
  TParagraph* one = plain->Next();
  TParagraph* two = one->Next();
  plain->ASet(ZqAT_PaddingAll, 150);
  // The side's own value wins over the common one. At 96 pixels per inch a pixel is 15 twips, so
  // 300 becomes 20 on the left and 150 becomes 10 on the other sides.
  plain->ASet(ZqAT_PaddingLeft, 300);
  // Only these two get borders. The paragraph before them has none, so it does not join their box
  // and the padding between it and the first boxed one stays.
  for (TParagraph* p : {one, two}) {
    p->ASet(ZqAT_PaddingAll, 150);
    p->ASetBorderFlags(15);
  }
  // Runs after all attributes are set, since the padding of a boxed paragraph also depends on its
  // neighbours.
  for (TParagraph* p : {plain, one, two}) engine.InitParPadding(body, p);
  EXPECT_EQ((std::vector<int32_t>{plain->FPaddingL, plain->FPaddingT, plain->FPaddingR,
                                  plain->FPaddingB}),
            (std::vector<int32_t>{20, 10, 10, 10}));
  // Paragraphs boxed together lose the padding between them.
  EXPECT_EQ(one->FPaddingT, 10);
  EXPECT_EQ(one->FPaddingB, 0);
  EXPECT_EQ(two->FPaddingT, 0);
  EXPECT_EQ(two->FPaddingB, 10);

  // Added to the options already set; with it the table's own padding of 150 has no effect.
  data->SetFormatOptionsEx(data->FormatOptionsEx() | zqDontUseTablePadding);
  TParagraph* table = body->CreateTable();
  table->ASet(ZqAT_PaddingAll, 150);
  engine.InitParPadding(body, table);
  EXPECT_EQ(table->FPaddingL + table->FPaddingT + table->FPaddingR + table->FPaddingB, 0);
}

TEST(EditLayerTest, BlockAttributesTellWhatDiffers) {
  TZqRTFEngineEdit engine(nullptr);
  TZqRTFDataCollectionBase* data = engine.RTFData();
  TZqRTFDataBlock* body = engine.Body();
  container_test::Fill(body, {u"left", u"right"});
  TParagraph* left = body->_FFirstPar();
  while (left->WideText() != u"left") left = left->Next();
  TParagraph* right = left->Next();
  // The left paragraph gets no alignment here, so a set value against an unset one must count as a
  // difference. Equal space before on both must not.
  right->ASet(ZqAT_Alignment, 2);
  left->ASet(ZqAT_SpaceBefore, 100);
  right->ASet(ZqAT_SpaceBefore, 100);
  TZqBlockAttribute attr;
  // Nothing is selected yet, so there is nothing to compare and the call answers false.
  EXPECT_FALSE(engine.GetBlockAttr(attr, 0));
  TZqRTFDataCursor* cursor = data->Cursor();
  cursor->SetRTFData(body);
  cursor->block_s_par = left;
  // The selection covers only part of both paragraphs, yet their paragraph attributes are compared
  // in full.
  cursor->block_s_posinpar = 1;
  cursor->block_e_par = right;
  cursor->block_e_posinpar = 2;
  // Set beforehand to show that the call does not reset this flag.
  attr.ParnumberDiffers = true;
  ASSERT_TRUE(engine.GetBlockAttr(attr, 0));
  EXPECT_TRUE(attr.AlignDiffers);
  EXPECT_FALSE(attr.SpacebeforeDiffers);
  EXPECT_FALSE(attr.FontDiffers);
  EXPECT_FALSE(attr.ParInTableDiffers);
  EXPECT_TRUE(attr.ParnumberDiffers);
}
