/*
 * Pins down which messages a document sends to its attached engines, in which order and with which
 * parameter. RecordingEngine stores what it is told; a test changes the document, its blocks,
 * styles or objects and compares the recorded codes, calling Reset first where the setup has
 * already caused messages. Measuring a page also works backwards, since a hook or an engine may
 * alter the record it receives and the document takes the values over. Engines that live inside a
 * test are detached before they are destroyed, because the document keeps pointers to them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "container_test_support.h"
#include "platform/rtl/datetime.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

namespace {

using container_test::Document;
using container_test::Fill;
using container_test::RecordingEngine;
using container_test::Texts;
using Codes = std::vector<int32_t>;

class Notifications : public Document {};

TEST_F(Notifications, TheBodyIsMadeOnceAndAnnouncedOnce) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  EXPECT_EQ(doc.Body(), body);
  EXPECT_EQ(engine.Codes(), (Codes{zqnBlockAdded, zqnReformat, zqnRepaint}));
  EXPECT_EQ(engine.messages[0].param, body);
  EXPECT_TRUE(doc.NeedsReformat());
  engine.Reset();
  // The second Get finds the existing body, so it sends nothing.
  EXPECT_EQ(doc.Get(zqIsBody, zqraOnAllPages, u""), body);
  EXPECT_TRUE(engine.messages.empty());
}

TEST_F(Notifications, EnginesAreCalledInOrderExceptOneAndMayLeaveMeanwhile) {
  RecordingEngine second, third;
  doc.SetRTFEngine(&second, true);
  doc.SetRTFEngine(&third, true);
  doc.SetRTFEngine(&second, true);  // listed once
  // The engine of the fixture and the two added here.
  EXPECT_EQ(doc.RTFEngines().Count(), 3);
  std::vector<const RecordingEngine*> order;
  for (RecordingEngine* e : {&engine, &second, &third}) {
    e->onMessage = [&order, e](int32_t, TObject*) { order.push_back(e); };
  }
  // The last argument names the engine to leave out, for example the one that caused the change.
  doc.BroadcastToEngines(zqnRepaint, nullptr, &second);
  EXPECT_EQ(order, (std::vector<const RecordingEngine*>{&engine, &third}));

  // An engine that detaches another one while it is told: the other one
  // is not called any more.
  order.clear();
  engine.onMessage = [&](int32_t, TObject*) {
    order.push_back(&engine);
    doc.SetRTFEngine(&third, false);
  };
  doc.BroadcastToEngines(zqnSelectionChanged);
  // third left the list while engine was being told. second, which stands between them, must still
  // get its turn.
  EXPECT_EQ(order, (std::vector<const RecordingEngine*>{&engine, &second}));
  doc.SetRTFEngine(&second, false);

  TZqRTFDataCollectionBase alone(&props);
  // Without an engine, broadcasting and creating a block have to work all the same.
  alone.BroadcastToEngines(zqnRepaint);
  alone.Get(zqIsBody, zqraOnAllPages, u"");
  EXPECT_EQ(alone.RTFEngine(), nullptr);
}

TEST_F(Notifications, TheWorkingEngineComesBeforeTheCursorsAndDetachingForgetsIt) {
  RecordingEngine cursorEngine, working;
  doc.SetRTFEngine(&cursorEngine, true);
  EXPECT_EQ(doc.RTFEngine(), &engine);
  doc.Cursor()->SetRTFEngine(&cursorEngine);
  // The engine is chosen in this order: the working engine, then that of the cursor, then the
  // first one attached.
  EXPECT_EQ(doc.RTFEngine(), &cursorEngine);
  doc.SetWorkRTFEngine(&working);
  EXPECT_EQ(doc.RTFEngine(), &working);
  // Detaching also removes the engine from the working place and from the cursor. Otherwise both
  // would keep pointing at objects that end with this test.
  doc.SetRTFEngine(&working, false);
  doc.SetRTFEngine(&cursorEngine, false);
  EXPECT_EQ(doc.Cursor()->RTFEngine(), nullptr);
  EXPECT_EQ(doc.RTFEngine(), &engine);
}

TEST_F(Notifications, StatusReportsTheTimeSinceThePreviousStatus) {
  uint32_t now = 5000;
  SetTickCountSource([&now] { return now; });
  struct Status {
    int32_t code;
    UnicodeString msg;
    uint32_t time;
  };
  std::vector<Status> seen;
  // No handler is set yet, so this call leaves nothing in seen.
  doc.StatusMsg(1, u"before any handler");
  doc.FOnStatus = [&](TZqRTFDataCollectionBase* sender, int32_t code, const UnicodeString& msg,
                      uint32_t time) {
    EXPECT_EQ(sender, &doc);
    seen.push_back({code, msg, time});
  };
  doc.StatusMsg(1, u"Loaded");  // the first status
  now += 250;
  doc.StatusMsg(1, u"");  // restarts the clock only
  now += 40;
  // The clock went from 5000 to 5250 with the empty status and to 5290 now. The result is 40 and
  // not 290, because the empty status reset the starting point without reaching the handler.
  doc.StatusMsg(4, u"Reformat Body");
  // The tick source refers to the local variable now, so it is removed before the assertion below
  // can leave the test early.
  SetTickCountSource(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].time, 0u);
  EXPECT_EQ(seen[0].msg, u"Loaded");
  EXPECT_EQ(seen[1].code, 4);
  EXPECT_EQ(seen[1].time, 40u);
}

TEST_F(Notifications, ClearingAnnouncesItsStartEveryBlockAndItsEnd) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  TZqRTFDataBlock* header = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  Fill(body, {u"text"});
  engine.Reset();
  doc.Clear(false, false);
  // Blocks are destroyed from the last to the first, each announced by its own message between the
  // start and the end.
  EXPECT_EQ(engine.Codes(),
            (Codes{zqnClearStarts, zqnBlockDestroying, zqnBlockDestroying, zqnCleared}));
  EXPECT_EQ(engine.messages[1].param, header);
  // Only the addresses are compared; both blocks are gone by now.
  EXPECT_EQ(engine.messages[2].param, body);
  EXPECT_EQ(doc.Count(), 0);
  EXPECT_EQ(doc.Body(), nullptr);
}

TEST_F(Notifications, ABlockClearedIsAnnouncedAsNewButNotWhenItGoes) {
  TZqRTFDataBlock* block = doc.Append(zqIsFootnote, zqraIgnored, u"fn");
  Fill(block, {u"a", u"b"});
  engine.Reset();
  // The block object survives being cleared, which is why it can still be passed to DeleteRTFData
  // below. No destroying message is sent until then.
  block->Clear(true);
  EXPECT_EQ(engine.Codes(), (Codes{zqnBlockAdded}));
  engine.Reset();
  doc.DeleteRTFData(block);
  EXPECT_EQ(engine.Codes(), (Codes{zqnBlockDestroying}));
}

TEST_F(Notifications, StylesAddedByAddAreAnnouncedThroughTheProperties) {
  TZqRTFStyleCollection* styles = props.ParStyles();
  styles->Add(u"Quote", ZqStyleUsedByAll);
  // The styles belong to the properties, not to the document, yet the message reaches the engine
  // of the document using them.
  EXPECT_EQ(engine.Codes(), (Codes{zqnStyleAdded}));
  engine.Reset();
  // The blanks around the name are ignored, so this finds Quote.
  styles->Add(u" Quote ", ZqStyleUsedByAll);  // found, not made
  styles->AddStyle(u"Silent", ZqStyleUsedByAll);
  EXPECT_TRUE(engine.messages.empty());
  EXPECT_NE(styles->GetStyle(u"Silent"), nullptr);
}

TEST_F(Notifications, UnlinkingASelectedObjectIsAnnounced) {
  TParagraph* par = doc.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar();
  TZqTextObj* plain = par->AppendNewObject(zqobjBookmark, 0);
  TZqTextObj* selected = par->AppendNewObject(zqobjHyperlink, 0);
  selected->SetMode(TZqTextObjModes{zqobjIsSelected});
  engine.Reset();
  // An unlinked object no longer belongs to its paragraph, so the test takes ownership.
  std::unique_ptr<TZqTextObj> first(plain->Unlink());
  EXPECT_TRUE(engine.messages.empty());
  std::unique_ptr<TZqTextObj> second(selected->Unlink());
  EXPECT_EQ(engine.Codes(), (Codes{zqnObjectUnlinked}));
  EXPECT_EQ(engine.messages[0].param, selected);
  // The object lives on in second; leaving the paragraph has cleared its selection flag.
  EXPECT_FALSE(selected->Mode().Contains(zqobjIsSelected));
}

TEST_F(Notifications, TheOutermostEndUpdateAsksForANewLayout) {
  doc.BeginUpdate();
  doc.BeginUpdate();
  // The inner end only lowers the lock count from 2 to 1; the message waits for the count to reach
  // 0.
  doc.EndUpdate();
  EXPECT_TRUE(engine.messages.empty());
  EXPECT_EQ(doc.Locked(), 1);
  doc.EndUpdate();
  EXPECT_EQ(engine.Codes(), (Codes{zqnReformat}));
  EXPECT_TRUE(doc.NeedsReformat());
  doc.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(engine.messages.size(), 1u);
}

TEST_F(Notifications, ChangedSpecialTextDisplayAsksForANewLayout) {
  TCharacterAttr* hyperlink = doc.SpecialTextAttr(zqHyperlink);
  ASSERT_NE(hyperlink, nullptr);
  EXPECT_EQ(hyperlink->CodeOpeningText(), u"[a]");
  EXPECT_EQ(doc.SpecialTextAttr(zqTableOfContents), nullptr);
  // Changing the attribute object is enough; the document does not have to be told separately.
  hyperlink->SetBold(tsTRUE);
  EXPECT_EQ(engine.Codes(), (Codes{zqnReformat}));
}

TEST_F(Notifications, MeasuringAPageAsksTheHooksFirstThenTheEngines) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  TZqVirtPage page(body);
  engine.Reset();
  // MeasurePage takes these by reference and writes into them, so each step below starts with the
  // values the previous one left.
  int32_t width = 12240, height = 15840, left = 1440, top = 1440, right = 1440, bottom = 1440;
  int32_t columns = 1, flags = 0;
  auto measure = [&] {
    doc.MeasurePage(&page, 0, width, height, left, top, right, bottom, columns, flags);
  };

  // Nobody changes anything: the engines are asked and the values stay.
  measure();
  ASSERT_EQ(engine.Codes(), (Codes{zqnMeasurePage}));
  EXPECT_EQ(width, 12240);
  EXPECT_FALSE(body->fMeasurePage);

  // An engine widens the page: the values come back and the block must be
  // measured again.
  engine.Reset();
  engine.onMessage = [](int32_t code, TObject* param) {
    auto* record = dynamic_cast<TZqMeasurePageParam*>(param);
    // ASSERT_TRUE returns from the enclosing function, which works here because the lambda returns
    // nothing.
    ASSERT_TRUE(code == zqnMeasurePage && record != nullptr);
    record->WidthTW = 20000;
    record->ColCount = 2;
    record->colmode = 1;
    // Marks the record as altered, after which its values are copied back: ColCount to columns,
    // colmode to the page.
    record->changed = true;
  };
  measure();
  EXPECT_EQ(width, 20000);
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(page.defcolmode, 1);
  EXPECT_TRUE(body->fMeasurePage);

  // A hook that answers keeps the engines out; an internal change of the
  // width does not ask for re-measuring.
  engine.Reset();
  doc.InternOnMeasurePage = [](TZqRTFDataCollectionBase*, TZqMeasurePageParam& record) {
    record.marginleft = 720;
    record.changed = true;
    record.InternalChanged = true;
  };
  measure();
  EXPECT_TRUE(engine.messages.empty());
  EXPECT_EQ(left, 720);
  // The flag was still true from the step before, so this measuring has cleared it.
  EXPECT_FALSE(body->fMeasurePage);

  // A page of locked size is left as it is.
  page.fLockedSize = true;
  // The hook is still installed and would set 720; that 1 survives shows that it had no effect.
  left = 1;
  measure();
  EXPECT_EQ(left, 1);
}

TEST_F(Notifications, AChangedMeasuringModeLaysOutEveryDocumentOfTheProperties) {
  TZqRTFDataCollectionBase neighbour(&props);
  RecordingEngine other;
  neighbour.SetRTFEngine(&other, true);
  // This call switches the shared properties to the printer without sending anything.
  doc.UpdateReformatMode(true, true);
  EXPECT_TRUE(props.FormatToPrinter());
  EXPECT_TRUE(engine.messages.empty());
  doc.SetFormatOptionsEx(zqfAlwaysFormatWithScreenRes);
  // The option was set on doc alone; the update carries it into the shared properties and then
  // tells the engines of both documents.
  doc.UpdateReformatMode(false, false);
  EXPECT_FALSE(props.FormatToPrinter());
  EXPECT_TRUE(props.AlwaysFormatWithScreenRes());
  for (const RecordingEngine* e : {&engine, &other}) {
    EXPECT_EQ(e->Codes(), (Codes{zqnReformatInitialize, zqnRepaint}));
  }
  // other is destroyed before neighbour, being declared later, so it has to be detached first.
  neighbour.SetRTFEngine(&other, false);
}

}  // namespace
