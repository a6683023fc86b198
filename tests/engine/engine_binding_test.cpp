/*
 * Exercises TZqRTFEngineEdit against real documents: how it gets its document and shares it with
 * other engines, which block it displays, unit conversion, paragraph order, hidden and paired
 * objects, layout and the list of paragraphs on a page. The first RTFData() call makes or binds
 * the document, so tests that use handlers or an environment set them before it. Blocks come from
 * the document through Get() or Body(), and results are read back from the engine, the cursor, or
 * recorders that stand in for a second engine or a formatter. Objects that a document points to
 * are declared before it or detached before they go.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/exceptions.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphList.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "tests/engine/engine_test_support.h"
#include "tests/model/container_test_support.h"

using engine_test::RecordingFormatter;
using engine_test::WithFormatter;

namespace {

// Walks the block's paragraph chain and returns the first paragraph whose whole text equals the
// argument, or nullptr. With equal texts the later ones can't be reached, so the tests give each
// paragraph its own text and fetch the pointers before inserting objects.
TParagraph* ParWithText(TZqRTFDataBlock* block, std::u16string_view text) {
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (p->WideText() == text) return p;
  }
  return nullptr;
}

}  // namespace

TEST(EngineBindingTest, OwnDocumentIsMadeOnceAndFreedWithTheEngine) {
  auto engine = std::make_unique<TZqRTFEngineEdit>(nullptr);
  int initialized = 0;
  int after = 0;
  // Both handlers must be in place before the first RTFData() call, because that call makes the
  // document and fires them. HasData() is asked first to show that nothing exists yet.
  engine->_OnInitializedRTFData = [&](TObject*) { ++initialized; };
  engine->_AfterInitializeRTFDataObject = [&](TObject*) { ++after; };
  EXPECT_FALSE(engine->HasData());
  TZqRTFDataCollectionBase* data = engine->RTFData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(engine->RTFData(), data);
  EXPECT_NE(dynamic_cast<TZqRTFDataCollection*>(data), nullptr);
  EXPECT_EQ(data->RTFProps(), engine->OwnRTFEngineProps());
  EXPECT_EQ(initialized, 1);
  EXPECT_EQ(after, 1);
  ASSERT_EQ(data->RTFEngines().Count(), 1);
  EXPECT_EQ(data->RTFEngines().Items(0), engine.get());
  // Freed with the engine (the sanitizer reports a leak otherwise).
  engine.reset();
}

TEST(EngineBindingTest, DocumentBoundByTheHandlerIsNeitherMadeNorFreed) {
  TZqRTFProps props;
  // Declared outside the inner scope so that the shared document outlives both engines and can be
  // inspected after they are destroyed.
  TZqRTFDataCollection shared(nullptr, &props);
  int initialized = 0;
  {
    TZqRTFEngineEdit first(nullptr);
    TZqRTFEngineEdit second(nullptr);
    for (TZqRTFEngineEdit* e : {&first, &second}) {
      // The first RTFData() call runs this handler, which binds the shared document, so the engine
      // makes none of its own and OwnRTFData() stays null. The engine pointer is captured by value
      // because the loop variable changes.
      e->_OnInitializeRTFDataObject = [e, &shared](TObject*) {
        e->SetRTFDataOrProps(&shared, nullptr);
      };
      e->_OnInitializedRTFData = [&](TObject*) { ++initialized; };
      EXPECT_EQ(e->RTFData(), &shared);
      EXPECT_EQ(e->RTFData(), &shared);
      EXPECT_EQ(e->OwnRTFData(), nullptr);
    }
    EXPECT_EQ(shared.RTFEngines().Count(), 2);
    // Ties the cursor to one of the engines, so that the check after the scope can show that a
    // destroyed engine is also taken out of the cursor, not just out of the engine list.
    shared.Cursor()->SetRTFEngine(&first);
    EXPECT_TRUE(first.HasCursor());
  }
  EXPECT_EQ(initialized, 0);
  EXPECT_EQ(shared.RTFEngines().Count(), 0);
  EXPECT_EQ(shared.Cursor()->RTFEngine(), nullptr);
  EXPECT_EQ(shared.RTFProps(), &props);
}

TEST(EngineBindingTest, OtherPropertiesForTheOwnDocument) {
  TZqRTFProps props;
  TZqRTFEngineEdit engine(nullptr);
  TZqRTFDataCollectionBase* data = engine.RTFData();
  // With a null document only the properties are replaced: the engine keeps the document it made,
  // and the pointer fetched earlier stays valid.
  engine.SetRTFDataOrProps(nullptr, &props);
  EXPECT_EQ(data->RTFProps(), &props);
  EXPECT_EQ(engine.RTFData(), data);
  // A document is not taken while the engine owns one.
  TZqRTFDataCollection other(nullptr, &props);
  engine.SetRTFDataOrProps(&other, nullptr);
  EXPECT_EQ(engine.RTFData(), data);
  data->SetRTFProps(engine.OwnRTFEngineProps());
}

TEST(EngineBindingTest, SetEnvironmentOnlyBeforeTheDocumentIsUsed) {
  TQuorvexBasicEnviroment environment;
  TZqRTFEngineEdit early(nullptr);
  int initialized = 0;
  early._OnInitializedRTFData = [&](TObject*) { ++initialized; };
  // This call makes the engine's own document itself: the counter is already 1 before RTFData() is
  // asked for, and the engine's properties are then owned by the environment.
  early.SetEnvironment(&environment);
  EXPECT_EQ(initialized, 1);
  ASSERT_NE(early.OwnRTFData(), nullptr);
  EXPECT_EQ(early.OwnRTFEngineProps()->Owner(), &environment);
  EXPECT_EQ(early.RTFData(), early.OwnRTFData());

  TZqRTFEngineEdit late(nullptr);
  // Merely asking for the document counts as access, even though the result is dropped.
  late.RTFData();
  try {
    late.SetEnvironment(&environment);
    // Reached only when nothing was thrown; without it the test would pass silently in that case.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"SetEnvironment must be called before any access to RTFData");
  }
}

TEST(EngineBindingTest, DisplayedTextBroadcasts) {
  TZqRTFProps props;
  TZqRTFDataCollection doc(nullptr, &props);
  container_test::RecordingEngine watcher;
  TZqRTFEngineEdit engine(nullptr);
  engine.SetRTFDataOrProps(&doc, nullptr);
  // The watcher is destroyed before the document, so it is registered here and taken off again at
  // the end of the test.
  doc.SetRTFEngine(&watcher, true);
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  TZqRTFDataBlock* header = doc.Get(zqIsHeader, zqraOnAllPages, u"");
  engine.SetDisplayedText(body);
  watcher.Reset();

  // Showing the block that is already shown sends nothing, which is why the watcher was emptied
  // just before.
  engine.SetDisplayedText(body);
  EXPECT_TRUE(watcher.messages.empty());

  engine.SetDisplayedText(nullptr);
  ASSERT_EQ(watcher.Codes(), std::vector<int32_t>{1021});
  EXPECT_EQ(watcher.messages[0].param, &engine);

  watcher.Reset();
  engine.SetDisplayedText(header);
  // The order counts: showing a block sends 1006 and then 1021, while going to no block sends 1021
  // alone.
  EXPECT_EQ(watcher.Codes(), (std::vector<int32_t>{1006, 1021}));
  EXPECT_EQ(engine.FLastDisplayTextKind, zqIsHeader);
  doc.SetRTFEngine(&watcher, false);
}

TEST(EngineBindingTest, ShownBlockFollowsTheDocument) {
  TZqRTFEngineEdit engine(nullptr);
  TZqRTFDataCollectionBase* data = engine.RTFData();
  TZqRTFDataBlock* header = data->Get(zqIsHeader, zqraOnAllPages, u"");
  engine.SetDisplayedText(header);
  data->DeleteRTFData(header);
  // The message is handed straight to the engine. Afterwards it must no longer hold the deleted
  // header, and with no block displayed RTFDataIsVisible(nullptr) is true.
  engine.BroadcastMsg(zqnCleared, nullptr);
  EXPECT_EQ(engine.DisplayedText(), nullptr);
  EXPECT_TRUE(engine.RTFDataIsVisible(nullptr));
  // Showing the header had left its kind here. Setting the body's kind lets the next message bring
  // the new body into view.
  engine.FLastDisplayTextKind = zqIsBody;
  engine.BroadcastMsg(zqnBodyReplaced, nullptr);
  EXPECT_EQ(engine.DisplayedText(), data->Body());
  EXPECT_FALSE(engine.RTFDataIsVisible(nullptr));
}

TEST(EngineUnitsTest, TwipsAndScreenPixels) {
  TZqRTFEngineEdit engine(nullptr);
  // An inch is 1440 twips and gives 96 pixels at the initial zoom, so one pixel is 15 twips.
  EXPECT_EQ(engine.TwipToScreen(1440), 96);
  EXPECT_EQ(engine.ScreenToTwip(96), 1440);
  // At half size 15 twips are half a pixel: halves go to the even one.
  engine.FDesktopCurrentZoom = 0.5;
  EXPECT_EQ(engine.TwipToScreen(15), 0);
  // 45 twips at half size are 1.5 pixels, which go to 2, and the negative value mirrors this.
  EXPECT_EQ(engine.TwipToScreen(45), 2);
  EXPECT_EQ(engine.TwipToScreen(-45), -2);
  // 1440 twips would become 96,000,000,000 pixels, far beyond 32 bits, so the conversion throws
  // instead of wrapping. The tiny zoom below does the same in the other direction.
  engine.FDesktopCurrentZoom = 1e9;
  EXPECT_THROW(engine.TwipToScreen(1440), ERangeError);
  engine.FDesktopCurrentZoom = 1e-9;
  EXPECT_THROW(engine.ScreenToTwip(96), ERangeError);
}

TEST(EngineParagraphTest, ParListedBefore) {
  TZqRTFEngineEdit engine(nullptr);
  TZqRTFDataBlock* body = engine.Body();
  container_test::Fill(body, {u"one", u"two"});
  TZqRTFDataBlock* header = engine.RTFData()->Get(zqIsHeader, zqraOnAllPages, u"");
  container_test::Fill(header, {u"head"});
  TParagraph* p = ParWithText(body, u"one");
  TParagraph* q = ParWithText(body, u"two");
  // The result is 1 when the first place comes first or both are equal, 2 when the second comes
  // first, and 0 when they can't be compared: a null paragraph or paragraphs of different blocks.
  // Positions decide within one paragraph, so 5 against 3 gives 2. Across paragraphs the list
  // order decides, so p at 9 is still before q at 0; but a second position of -1 gives 2 although
  // p is listed before q.
  struct Case {
    TParagraph* a;
    TParagraph* b;
    int32_t pa, pb, expected;
  } cases[] = {
      {p, p, 5, 3, 2},
      {p, p, 3, 3, 1},
      {p, q, 9, 0, 1},
      {q, p, 0, 9, 2},
      {p, q, 0, -1, 2},
      {nullptr, p, 0, 0, 0},
      {p, ParWithText(header, u"head"), 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine.ParListedBefore(c.a, c.b, c.pa, c.pb), c.expected);
  }
}

namespace {

TZqTextObj* InsertObject(TParagraph* par, int32_t pos, TZqTextObjType type, bool opening) {
  auto obj = std::make_unique<TZqTextObj>();
  obj->_SetObjType(type);
  obj->SetMode({zqobjUsedPairwise, opening ? zqobjIsOpening : zqobjIsClosing});
  // Taken before the move, since the paragraph owns the object afterwards. The object fills one
  // character position, so the text behind it shifts by one.
  TZqTextObj* raw = obj.get();
  par->Insert(pos, std::move(obj), u'\x01', 0);
  return raw;
}

bool HiddenBit(TParagraph* par, int32_t pos) { return (par->GetCharAttr(pos) & 0x20000000) != 0; }

}  // namespace

TEST(EngineParagraphTest, HideEmbeddedTextAcrossParagraphs) {
  TZqRTFEngineEdit engine(nullptr);
  TZqRTFDataBlock* body = engine.Body();
  container_test::Fill(body, {u"ab", u"cd", u"ef"});
  TParagraph* first = ParWithText(body, u"ab");
  TParagraph* second = ParWithText(body, u"cd");
  TParagraph* third = ParWithText(body, u"ef");
  InsertObject(first, 1, zqobjHyperlink, true);   // a<b
  InsertObject(third, 1, zqobjHyperlink, false);  // e>f
  InsertObject(second, 0, zqobjBookmark, true);   // another kind is ignored
  constexpr int32_t state = zqstUserState1;

  // The pair opens in the first paragraph and closes in the third, so b, all of the second
  // paragraph and e are hidden. Only the paragraph lying wholly between the ends takes the state.
  engine.HideEmbeddedText(true, zqobjHyperlink, state);
  EXPECT_FALSE(HiddenBit(first, 0));
  EXPECT_TRUE(HiddenBit(first, 2));
  EXPECT_TRUE(HiddenBit(third, 0));
  EXPECT_FALSE(HiddenBit(third, 2));
  EXPECT_FALSE(first->State().Contains(zqstUserState1));
  EXPECT_FALSE(third->State().Contains(zqstUserState1));
  // Inside the pair: the text gets the bit, the bookmark is left alone.
  EXPECT_TRUE(second->State().Contains(zqstUserState1));
  EXPECT_TRUE(HiddenBit(second, 1));
  EXPECT_TRUE(HiddenBit(second, 2));

  engine.HideEmbeddedText(false, zqobjHyperlink, state);
  for (TParagraph* p : {first, second, third}) {
    for (int32_t i = 0; i < p->CharCount; ++i) EXPECT_FALSE(HiddenBit(p, i));
    EXPECT_FALSE(p->State().Contains(zqstUserState1));
  }
}

TEST(EngineParagraphTest, OpenCodeAtFindsTheInnermostOpenPair) {
  TZqRTFEngineEdit engine(nullptr);
  TZqRTFDataBlock* body = engine.Body();
  container_test::Fill(body, {u"abcd", u"xy"});
  TParagraph* par = ParWithText(body, u"abcd");
  TParagraph* next = ParWithText(body, u"xy");
  TZqTextObj* outer = InsertObject(par, 0, zqobjMergeField, true);  // <abcd
  TZqTextObj* inner = InsertObject(par, 2, zqobjMergeField, true);  // <a<bcd
  InsertObject(par, 4, zqobjMergeField, false);                     // <a<b>cd
  const TZqTextObjTypes merge{zqobjMergeField};
  // The text is now <a<b>cd. Position 4 is the closing object itself, which does not count yet, so
  // the inner pair is still open; at 5 it is closed and the outer one is found. The outer pair
  // never closes, so it also reaches into the next paragraph. Nothing stands before position 0.
  EXPECT_EQ(engine.OpenCodeAt(par, 4, merge), inner);
  EXPECT_EQ(engine.OpenCodeAt(par, 5, merge), outer);
  EXPECT_EQ(engine.OpenCodeAt(next, 1, merge), outer);
  EXPECT_EQ(engine.OpenCodeAt(par, 0, merge), nullptr);
  EXPECT_EQ(engine.OpenCodeAt(next, 1, TZqTextObjTypes{zqobjHyperlink}), nullptr);
}

TEST(EngineLayoutTest, ReformatAll) {
  WithFormatter with;
  RecordingFormatter& formatter = with.formatter;
  TZqRTFEngineEdit engine(nullptr);
  TZqRTFDataCollectionBase* data = engine.RTFData();
  TZqRTFDataBlock* body = engine.Body();
  TZqRTFDataBlock* header = data->Get(zqIsHeader, zqraOnAllPages, u"");
  TZqRTFDataBlock* footnote = data->Get(zqIsFootnote, zqraOnAllPages, u"");

  data->BeginUpdate();
  // Neither this call inside the update nor the end of the update may lay out a block.
  engine.ReformatAll(false, false, nullptr);
  data->EndUpdate();
  EXPECT_TRUE(formatter.laidOut.empty());
  formatter.laidOut.clear();

  engine.SetDisplayedText(header);
  // With the header shown, only that block is laid out, through the formatter that is used when
  // none is passed.
  engine.ReformatAll(true, false, nullptr);
  EXPECT_EQ(formatter.laidOut, std::vector<TZqRTFDataBlock*>{header});

  formatter.laidOut.clear();
  engine.SetDisplayedText(body);
  RecordingFormatter given;
  engine.ReformatAll(true, false, &given);
  // The body, then the blocks laid out alone, all with the given formatter.
  EXPECT_EQ(given.laidOut, (std::vector<TZqRTFDataBlock*>{body, header, footnote}));
  EXPECT_TRUE(formatter.laidOut.empty());
}

TEST(EngineBindingTest, ExitEditorReturnsToTheBody) {
  TZqRTFEngineEdit engine(nullptr);
  TZqRTFDataCollectionBase* data = engine.RTFData();
  TZqRTFDataBlock* body = engine.Body();
  container_test::Fill(body, {u"text"});
  engine.SetDisplayedText(body);
  TZqRTFDataCursor* cursor = data->Cursor();
  cursor->SetRTFData(body);
  // The cursor is already in the body, so there is nothing to leave and the result is false.
  EXPECT_FALSE(engine.ExitEditor());
  TZqRTFDataBlock* header = data->Get(zqIsHeader, zqraOnAllPages, u"");
  cursor->SetRTFData(header);
  EXPECT_TRUE(engine.ExitEditor());
  EXPECT_EQ(cursor->RTFData(), body);

  // From a footnote the cursor goes behind its reference.
  TParagraph* par = ParWithText(body, u"text");
  TZqTextObj* ref = InsertObject(par, 2, zqobjFootnote, false);
  TZqRTFDataBlock* footnote = data->Get(zqIsFootnote, zqraOnAllPages, u"");
  // Links the footnote to its reference object, from which ExitEditor finds the paragraph and
  // position to return to. The object stands at 2, so the cursor lands at 3.
  footnote->_ParentTxtObject = ref;
  cursor->SetRTFData(footnote);
  EXPECT_TRUE(engine.ExitEditor());
  EXPECT_EQ(cursor->RTFData(), body);
  EXPECT_EQ(cursor->active_paragraph, par);
  EXPECT_EQ(cursor->active_posinpar, 3);
}

// A page lists the paragraphs that start on it, with their y in twips;
// continuation lines and skipped lines are left out.
TEST(EngineBindingTest, ParagraphsOnPage) {
  TZqRTFProps props;
  TZqRTFDataCollection doc(nullptr, &props);
  TZqRTFEngineEdit engine(nullptr);
  engine.SetRTFDataOrProps(&doc, nullptr);
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  TParagraph* first = body->AppendNewPar(true);
  TParagraph* second = body->AppendNewPar(true);
  TZqVirtPage* page = body->GetPages(0);
  // Lines are placed in units of the page's own resolution, so res is one inch, or 1440 twips,
  // whatever its value, and 2 * res is 2880.
  const int32_t res = page->FYPixelsPerInch;
  page->AddLine(0, first, 0, 0, res, 100, 20, 0, false, false, false);
  page->AddLine(0, first, 1, 0, res + 20, 100, 20, 0, false, false, false);
  page->AddLine(0, second, 0, 0, 2 * res, 100, 20, 0, false, false, false);

  TZqParagraphPosList list;
  list.Add(second);  // a list is emptied first
  engine.ParagraphsOnPage(0, list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), first);
  EXPECT_EQ(list.Y(0), 1440);
  EXPECT_EQ(list.Get(1), second);
  EXPECT_EQ(list.Y(1), 2880);

  engine.ParagraphsOnPage(1, list);  // no such page
  EXPECT_EQ(list.Count(), 0);
  // The list is emptied even when the page does not exist, and asking for y at an index it lacks
  // gives -1.
  EXPECT_EQ(list.Y(0), -1);
}
