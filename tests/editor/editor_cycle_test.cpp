// The delayed-update cycle: posting and deduplication, the lock and its
// replay, the engine's notifications, the timer and the auto-scroll steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqRTFDataBlock.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

using Strings = std::vector<std::string>;

// StartUpdate only queues the code and marks it pending. The second call finds the mark and queues
// nothing, so one run of the message loop gives After a single 3. The mark goes when the code is
// dispatched, which lets the same code be posted again later.
TEST(EditorCycle, ACodePostedTwiceIsDispatchedOnce) {
  TLoggedEditor editor;
  editor.ShowAndSettle();
  editor.StartUpdate(3, 0);
  editor.StartUpdate(3, 0);
  EXPECT_TRUE(editor.PendingUpdate(3));
  EXPECT_TRUE(editor.After.empty());
  Pump();
  EXPECT_EQ(editor.After, std::vector<int32_t>{3});
  EXPECT_FALSE(editor.PendingUpdate(3));
}

// The pending marks cover 1 to 200, both ends included. The loop tries the values just outside, 0
// and 201, and two far outside; asking about such a code must answer false rather than fail.
TEST(EditorCycle, OnlyCodesOneToTwoHundredArePending) {
  TLoggedEditor editor;
  editor.ShowAndSettle();
  for (int32_t code : {0, 201, -1, 1000}) {
    editor.StartUpdate(code, 0);
    EXPECT_FALSE(editor.PendingUpdate(code)) << code;
  }
  // Codes above 200 are posted every time.
  editor.StartUpdate(250, 7);
  // With no mark to find, the second posting is queued as well. Counting 250 alone keeps whatever
  // the loop above queued out of the result.
  editor.StartUpdate(250, 7);
  Pump();
  EXPECT_EQ(editor.Count(250), 2);
  EXPECT_FALSE(editor.PendingUpdate(200));
  editor.StartUpdate(200, 0);
  EXPECT_TRUE(editor.PendingUpdate(200));
}

// The editor is not shown here, so there is nowhere to post to. The code must not be marked
// pending either: a mark without a message would never be cleared, and later postings of 3 would
// be dropped as duplicates.
TEST(EditorCycle, WithoutAWindowACodeIsLost) {
  TLoggedEditor editor;
  editor.StartUpdate(3, 0);
  EXPECT_FALSE(editor.PendingUpdate(3));
  Pump();
  EXPECT_TRUE(editor.After.empty());
}

TEST(EditorCycle, NoDelayedUpdateRunsTheCodeAtOnceWithBothEvents) {
  TLoggedEditor editor;
  editor.ShowAndSettle();
  // Set by hand so that the false below can only come from code 3 having run inside StartUpdate;
  // the message loop is not pumped in this test.
  editor.Memo()->_DBufferIsValid = true;
  editor._NoDelayedUpdate = true;
  editor.StartUpdate(3, 0);
  EXPECT_EQ(editor.Log, (Strings{"b3", "a3"}));
  EXPECT_FALSE(editor.Memo()->_DBufferIsValid);
  EXPECT_FALSE(editor.PendingUpdate(3));
}

// The event before the dispatch gets the code by reference, and what it leaves there is what runs.
// Turning 21 into 0 skips the selection report, yet the event after it still fires and sees the
// changed code, hence After holds 0 and not 21.
TEST(EditorCycle, TheFirstEventMayChangeOrSuppressTheCode) {
  TLoggedEditor editor;
  editor.ShowAndSettle();
  editor._NoDelayedUpdate = true;
  int selectionChanges = 0;
  editor.OnChangeSelection = [&](TObject*) { ++selectionChanges; };
  editor.OnDelayedUpdate = [](TObject*, int32_t& code, int32_t) {
    if (code == 21) code = 0;
  };
  editor.StartUpdate(21, 0);
  EXPECT_EQ(selectionChanges, 0);
  EXPECT_EQ(editor.After, std::vector<int32_t>{0});
}

TEST(EditorCycle, ALockedEditorReplaysItsCodesInTheFixedOrder) {
  TLoggedEditor editor;
  editor.ShowAndSettle();
  int focusRequests = 0;
  editor.BeforeEditBoxNeedFocus = [&](TObject*, bool& abort) {
    ++focusRequests;
    abort = true;
  };
  editor.BeginUpdate();
  EXPECT_EQ(editor.Locked(), 1);
  EXPECT_TRUE(editor.Memo()->_ScreenIsLocked);
  // The event after a dispatch fires even when the code is only recorded, so After shows the order
  // of the calls, 5, 1, 8. The replay below gives 1, 5, 8 instead.
  for (int32_t code : {5, 1, 8}) editor.DispatchDelayedUpdate(code, 0);
  EXPECT_EQ(focusRequests, 0);  // only recorded
  EXPECT_EQ(editor.After, (std::vector<int32_t>{5, 1, 8}));
  editor.EndUpdate();
  EXPECT_EQ(editor.Locked(), 0);
  EXPECT_FALSE(editor.Memo()->_ScreenIsLocked);
  // Empties the log of the locked dispatches, so that the next check sees the replay alone. The
  // codes EndUpdate posts stay in the queue, since nothing pumps it here.
  editor.Clear();
  editor.ProcessDelayedUpdates();
  EXPECT_EQ(editor.After, (std::vector<int32_t>{1, 5, 8}));
  EXPECT_EQ(focusRequests, 1);
  editor.Clear();
  editor.ProcessDelayedUpdates();  // the record was cleared
  EXPECT_TRUE(editor.After.empty());
}

// The lock is a counter: two BeginUpdate calls need two EndUpdate calls. The inner one only takes
// the count from 2 to 1 and must post nothing, as a layout asked for there would come while the
// screen is still locked.
TEST(EditorCycle, NestedLocksUnlockAtTheOutermostEndUpdate) {
  TLoggedEditor editor;
  editor.ShowAndSettle();
  editor.BeginUpdate();
  editor.BeginUpdate();
  editor.EndUpdate();
  EXPECT_EQ(editor.Locked(), 1);
  EXPECT_TRUE(editor.Memo()->_ScreenIsLocked);
  EXPECT_FALSE(editor.PendingUpdate(1));
  editor.EndUpdate();
  EXPECT_EQ(editor.Locked(), 0);
  // The unlock asks for a new layout.
  EXPECT_TRUE(editor.PendingUpdate(1));
  EXPECT_TRUE(editor.PendingUpdate(4));
  EXPECT_TRUE(editor.PendingUpdate(6));
}

// An unmatched EndUpdate must leave the count at 0. If it went to -1, the next BeginUpdate would
// bring it only to 0, and code 7 would run although the caller believes the editor is locked.
TEST(EditorCycle, EndUpdateWithoutBeginUpdateLeavesTheLockUsable) {
  TLoggedEditor editor;
  editor.ShowAndSettle();
  editor.EndUpdate();
  EXPECT_EQ(editor.Locked(), 0);
  editor.BeginUpdate();
  EXPECT_EQ(editor.Locked(), 1);
  int undoReports = 0;
  editor.OnUndoStateChanged = [&](TObject*) { ++undoReports; };
  editor.DispatchDelayedUpdate(7, 0);
  EXPECT_EQ(undoReports, 0);  // recorded, not run: the editor is locked
  editor.EndUpdate();
  EXPECT_EQ(editor.Locked(), 0);
}

// While the editor is dynamic, StartUpdate reaches the event after the dispatch at once, without a
// window, but the work of the code is not done: 7 is seen and no undo report comes.
TEST(EditorCycle, ADynamicEditorOnlyRecords) {
  auto editor = TZqCustomRtfEdit::CreateDynamic();
  EXPECT_TRUE(editor->IsDynamic());
  EXPECT_TRUE(editor->IDEValueLoaded());
  int undoReports = 0;
  std::vector<int32_t> seen;
  editor->OnUndoStateChanged = [&](TObject*) { ++undoReports; };
  editor->AfterDelayedUpdate = [&](TObject*, int32_t& code, int32_t) { seen.push_back(code); };
  editor->StartUpdate(7, 0);
  EXPECT_EQ(undoReports, 0);
  EXPECT_EQ(seen, std::vector<int32_t>{7});
  // Ends the recording state. From here StartUpdate posts as in an ordinary editor, and without a
  // window the code goes nowhere.
  editor->_MakeEditable();
  editor->ProcessDelayedUpdates();  // 7 is not among the replayed codes
  EXPECT_EQ(undoReports, 0);
  editor->StartUpdate(7, 0);  // no window: lost
  EXPECT_EQ(undoReports, 0);
}

TEST(EditorCycle, CaretWorkWaitsForAPendingReformat) {
  TLoggedEditor editor;
  editor.ShowAndSettle();
  editor.SetFocus();
  Pump();
  editor.Clear();
  int cursorReports = 0;
  // Attached only after the focus has settled, so that reports caused by taking the focus are not
  // counted.
  editor.OnChangeCursorPos = [&](TObject*) { ++cursorReports; };
  // Left in the queue on purpose: as long as code 1 is pending the layout is out of date, and a
  // caret placed by it could land in the wrong spot. Codes 6 and 10 therefore put off their work,
  // and the two requests end in one report.
  editor.StartUpdate(1, 0);
  editor.DispatchDelayedUpdate(6, 0);
  EXPECT_EQ(cursorReports, 0);
  EXPECT_TRUE(editor.FShowCursorAfterReformat);
  editor.DispatchDelayedUpdate(10, 0);
  EXPECT_EQ(cursorReports, 0);
  Pump();  // code 1 runs and places the caret once
  EXPECT_EQ(cursorReports, 1);
  EXPECT_FALSE(editor.FShowCursorAfterReformat);
  // Without a pending reformat the caret follows at once.
  editor.DispatchDelayedUpdate(6, 0);
  EXPECT_EQ(cursorReports, 2);
}

// One notification of the engine: the codes it posts and what is left of
// it for the engine.
struct TNotificationCase {
  int32_t Notification;
  std::vector<int32_t> Posted;
  int32_t LeftForEngine;  // -1: unchanged
};

// Runs once for each row of the table below, with a fresh editor each time.
class EditorNotification : public ::testing::TestWithParam<TNotificationCase> {};

TEST_P(EditorNotification, PostsItsCodes) {
  const TNotificationCase& c = GetParam();
  TLoggedEditor editor;
  editor.RTFData();
  editor.ShowAndSettle();
  // Clears the mark left by showing the editor, so that each row starts from a document that needs
  // no layout.
  editor.RTFData()->NeedReformat(false);
  int32_t code = c.Notification;
  editor.HandleEngineBroadcast(editor.Memo(), code, nullptr);
  // A 0 tells the engine that the editor has dealt with the notification. For 1000 the code must
  // come back as 0; for 1017, whose row has -1, it must come back as 1017.
  EXPECT_EQ(code, c.LeftForEngine < 0 ? c.Notification : c.LeftForEngine);
  // Checked before the pump, because dispatching a code clears its mark.
  for (int32_t posted : c.Posted) EXPECT_TRUE(editor.PendingUpdate(posted)) << posted;
  Pump();
  // What the posted codes run may post more; the posted ones come first.
  std::vector<int32_t> ran = editor.After;
  if (ran.size() > c.Posted.size()) ran.resize(c.Posted.size());
  EXPECT_EQ(ran, c.Posted);
  // Cutting the list to no entries would make the comparison above pass whatever ran, so a row
  // that posts nothing, such as 1099, has to look at After itself.
  if (c.Posted.empty()) {
    EXPECT_TRUE(editor.After.empty());
  }
}

// Different notifications may share a code: 1006 and 1022 both post 1, 1042 and 1043 both post 23.
// The order within a row counts too: 1030 must run 54 before 15.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorNotification,
    ::testing::Values(TNotificationCase{1000, {3}, 0}, TNotificationCase{1006, {1}, 0},
                      TNotificationCase{1022, {1}, 0}, TNotificationCase{1017, {8}, -1},
                      TNotificationCase{1023, {9}, -1}, TNotificationCase{1027, {13}, -1},
                      TNotificationCase{1028, {14}, -1}, TNotificationCase{1033, {18}, -1},
                      TNotificationCase{1034, {7}, -1}, TNotificationCase{1042, {23}, -1},
                      TNotificationCase{1043, {23}, -1}, TNotificationCase{1030, {54, 15}, -1},
                      TNotificationCase{1032, {16}, 0}, TNotificationCase{1099, {}, -1}));

// The request sets the mark on the document at once, while the layout itself waits for code 1. The
// mark stays until that code has run, and it runs once.
TEST(EditorCycle, ReformatRequestMarksTheDocument) {
  TLoggedEditor editor;
  editor.ShowAndSettle();
  editor.RTFData()->NeedReformat(false);
  int32_t code = 1006;
  editor.HandleEngineBroadcast(editor.Memo(), code, nullptr);
  EXPECT_TRUE(editor.RTFData()->NeedsReformat());
  Pump();
  EXPECT_FALSE(editor.RTFData()->NeedsReformat());
  EXPECT_EQ(editor.Count(1), 1);
}

// The event fires inside the broadcast, before any pump. During a clipboard operation 1030 posts
// only 15; outside one it posts 54 as well, as the table above shows.
TEST(EditorCycle, TextLoadedFiresAfterLoadText) {
  TLoggedEditor editor;
  editor.ShowAndSettle();
  int loaded = 0;
  editor.AfterLoadText = [&](TObject*) { ++loaded; };
  int32_t code = 1030;
  editor.Memo()->_InClipboardOP = true;  // a paste lays out by itself
  editor.HandleEngineBroadcast(editor.Memo(), code, nullptr);
  EXPECT_EQ(loaded, 1);
  EXPECT_FALSE(editor.PendingUpdate(54));
  EXPECT_TRUE(editor.PendingUpdate(15));
}

// After BeforeDestruction the broadcast returns with its code untouched, where a live editor would
// set 1000 to 0 and post 3.
TEST(EditorCycle, NothingReachesAnEditorThatIsGoing) {
  TLoggedEditor editor;
  editor.ShowAndSettle();
  editor.BeforeDestruction();
  int32_t code = 1000;
  editor.HandleEngineBroadcast(editor.Memo(), code, nullptr);
  EXPECT_EQ(code, 1000);
  EXPECT_FALSE(editor.PendingUpdate(3));
  // Handed straight to WndProc, this stands for an update that was already queued when the
  // destruction began; it must be dropped too.
  TMessage message{WM_QUORVEXUPDATE, 3, 0, 0};
  editor.WndProc(message);
  EXPECT_TRUE(editor.After.empty());
}

TEST(EditorCycle, DelayedInvalidationWaitsFor800Milliseconds) {
  // Declared before the editor, so it is in place first and is destroyed last. Nothing elapses by
  // itself: the test sends the WM_TIMER messages.
  TFakeTimer timer;
  TLoggedEditor editor;
  editor.ShowAndSettle();
  editor.DelayedInvalidate(17);
  ASSERT_EQ(timer.Started.size(), 1u);
  EXPECT_EQ(timer.Started[0].Elapse, 800u);
  EXPECT_EQ(timer.Started[0].Id, 0u);
  EXPECT_EQ(timer.Started[0].Window, static_cast<HWND>(&editor));
  EXPECT_TRUE(editor.InWaitForPaintEditor());
  // Starting it again replaces the running one.
  editor.DelayedInvalidate(17);
  EXPECT_EQ(timer.Started.size(), 2u);
  // Two starts and one stop leave exactly one timer running.
  EXPECT_EQ(timer.Stops, 1);
  editor.Memo()->_DBufferIsValid = true;
  TMessage tick{WM_TIMER, 0, 0, 0};
  editor.WndProc(tick);
  EXPECT_FALSE(editor.InWaitForPaintEditor());
  EXPECT_FALSE(timer.Running);
  EXPECT_FALSE(editor.Memo()->_DBufferIsValid);
  EXPECT_TRUE(editor.After.empty());  // an invalidation, no code
}

TEST(EditorCycle, SynchronisingTimerDispatchesCode70) {
  TFakeTimer timer;
  TLoggedEditor editor;
  editor.ShowAndSettle();
  // The argument decides what the tick does: 17 above only invalidates, while 5 dispatches code
  // 70.
  editor.DelayedInvalidate(5);
  TMessage tick{WM_TIMER, 0, 0, 0};
  editor.WndProc(tick);
  EXPECT_EQ(editor.After, std::vector<int32_t>{70});
  // A code that cancels the timer kills it before it fires.
  editor.DelayedInvalidate(5);
  editor.Clear();
  editor.DispatchDelayedUpdate(3, 0);
  EXPECT_FALSE(timer.Running);
  EXPECT_FALSE(editor.InWaitForPaintEditor());
}

// The tick is the same message with the same id as for the delayed invalidation, but here it only
// clears the waiting flag and dispatches no code.
TEST(EditorCycle, CaretPreviewTimerWaits100Milliseconds) {
  TFakeTimer timer;
  TLoggedEditor editor;
  editor.ShowAndSettle();
  editor.DelayedHideCaret();
  ASSERT_EQ(timer.Started.size(), 1u);
  EXPECT_EQ(timer.Started[0].Elapse, 100u);
  EXPECT_TRUE(editor.WAIT_ZQUPD_HIDECARET);
  TMessage tick{WM_TIMER, 0, 0, 0};
  editor.WndProc(tick);
  EXPECT_FALSE(editor.WAIT_ZQUPD_HIDECARET);
  EXPECT_TRUE(editor.After.empty());
}

// Where the mouse left the window, and what scrolling it starts.
struct TEdgeCase {
  // Window coordinates of the mouse, in a window of 200 by 100; negative values lie beyond the
  // left or top edge.
  int32_t X, Y;
  int32_t LeftOffset;
  bool Starts;
  int32_t Code;
  int32_t Speed;
};

class EditorEdgeAutoScroll : public ::testing::TestWithParam<TEdgeCase> {};

TEST_P(EditorEdgeAutoScroll, StartsByTheEdge) {
  const TEdgeCase& c = GetParam();
  TLoggedEditor editor;
  editor.ShowAndSettle(200, 100);
  editor.Memo()->F_LeftOffset = c.LeftOffset;
  EXPECT_EQ(editor.DoEdgeAutoScroll(c.X, c.Y), c.Starts);
  EXPECT_EQ(editor.AutoScrollActive(), c.Starts);
  if (c.Starts) {
    EXPECT_EQ(editor.AutoScrollSpeed(), c.Speed);
  }
  // Codes above 200 are not deduplicated, so scrolling is stopped before the queue runs. Only the
  // step already posted is left, which makes the count exactly 1.
  editor.SetAutoScrollActive(false);
  Pump();
  if (c.Starts) {
    EXPECT_EQ(editor.Count(c.Code), 1);
  } else {
    EXPECT_TRUE(editor.After.empty());
  }
}

// Codes 201 to 204 scroll up, down, left and right. The speed grows with the distance past the
// edge: 4 pixels give 2, 6 or 7 give 3, and 9 give 4. The left edge starts only when the view is
// already scrolled sideways: the same point starts with an offset of 30 and not with 0.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorEdgeAutoScroll,
    ::testing::Values(TEdgeCase{-7, 50, 30, true, 203, 3}, TEdgeCase{-7, 50, 0, false, 0, 0},
                      TEdgeCase{209, 50, 0, true, 204, 4}, TEdgeCase{100, -6, 0, true, 201, 3},
                      TEdgeCase{100, 104, 0, true, 202, 2}, TEdgeCase{100, 50, 0, false, 0, 0},
                      TEdgeCase{2, 2, 0, false, 0, 0}));

// The distance is taken from where the middle button went down, and exactly 10 pixels either way
// still counts as rest. From 100, a mouse at 89 is 11 above and starts code 201 at speed 2; at 75
// the speed is 3.
TEST(EditorCycle, MiddleButtonScrollsOnlyBeyondTenPixels) {
  struct TCase {
    int32_t Dy;
    bool Starts;
    int32_t Code;
    int32_t Speed;
  };
  const TCase cases[] = {{0, false, 0, 0},  {5, false, 0, 0},  {-5, false, 0, 0},
                         {10, false, 0, 0}, {-10, false, 0, 0}, {-25, true, 201, 3},
                         {25, true, 202, 3}, {-11, true, 201, 2}};
  for (const TCase& c : cases) {
    TLoggedEditor editor;
    editor.ShowAndSettle();
    editor.MiddleButtonDownY = 100;
    EXPECT_EQ(editor.DoMiddleButtonScroll(50, 100 + c.Dy), c.Starts) << c.Dy;
    if (c.Starts) {
      EXPECT_EQ(editor.AutoScrollSpeed(), c.Speed) << c.Dy;
      editor.SetAutoScrollActive(false);
      Pump();
      EXPECT_EQ(editor.Count(c.Code), 1) << c.Dy;
    }
  }
  TLoggedEditor frozen;
  frozen.ShowAndSettle();
  TZqEditOptions options = frozen.EditOptions();
  options.Include(zqNoVertScrolling);
  frozen.SetEditOptions(options);
  frozen.MiddleButtonDownY = 100;
  // The mouse is 90 pixels above the start, far outside the resting zone, so only the option can
  // be what holds the scrolling back.
  EXPECT_FALSE(frozen.DoMiddleButtonScroll(50, 10));
}

}  // namespace

namespace {

TEST(EditorCycle, NoAutoScrollOptionStartsNoScrolling) {
  TLoggedEditor editor;
  editor.ShowAndSettle(200, 100);
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqNoAutoScroll);
  editor.SetEditOptions(options);
  // The same points start codes 204, 201 and 202 in the edge table, where the option is not set.
  for (const POINT p : {POINT{209, 50}, POINT{100, -6}, POINT{100, 104}}) {
    EXPECT_FALSE(editor.DoEdgeAutoScroll(p.x, p.y));
    EXPECT_FALSE(editor.AutoScrollActive());
  }
  Pump();
  EXPECT_TRUE(editor.After.empty());
}

}  // namespace

namespace {

// Announces a coming change with 1040 and returns the text of the exception that refuses it, or an
// empty string when the change may go ahead.
std::string LockedMessage(TZqCustomRtfEdit& editor) {
  int32_t code = 1040;
  try {
    editor.HandleEngineBroadcast(editor.Memo(), code, nullptr);
  } catch (const Exception& e) {
    return Utf8Encode(e.Message());
  }
  return "";
}

TEST(EditorCycle, AChangeAboutToHappenNeedsTheEditorsConsent) {
  TLoggedEditor editor;
  editor.RTFData();
  editor.ShowAndSettle();
  EXPECT_EQ(LockedMessage(editor), "");
  bool allow = false;
  // The handler reads allow by reference, so setting the variable later changes its answer without
  // attaching it again.
  editor.BeforeChange = [&](TObject*, bool& AllowChange) { AllowChange = allow; };
  EXPECT_EQ(LockedMessage(editor), "The text is locked");
  allow = true;
  EXPECT_EQ(LockedMessage(editor), "");
  // Taken away so that the next refusal can only come from the read-only state; with no handler
  // the change is allowed.
  editor.BeforeChange = nullptr;
  editor.SetReadonly(true);
  EXPECT_EQ(LockedMessage(editor), "The text is locked");
  // Thumbnails change nothing the user typed: always let through.
  editor.Memo()->FLayoutMode = zqThumbNailView;
  EXPECT_EQ(LockedMessage(editor), "");
}

// Counterpart of 1040, sent once the change is done. The change event and the modified state
// follow inside the broadcast, code 22 is left for the queue, and the notification goes on to the
// engine unchanged.
TEST(EditorCycle, AChangeMadeIsApplied) {
  TLoggedEditor editor;
  editor.RTFData();
  editor.ShowAndSettle();
  int changes = 0;
  editor.OnChange = [&](TObject*) { ++changes; };
  ASSERT_FALSE(editor.Modified());
  int32_t code = 1041;
  editor.HandleEngineBroadcast(editor.Memo(), code, nullptr);
  EXPECT_EQ(code, 1041);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(editor.Modified());
  EXPECT_TRUE(editor.PendingUpdate(22));
}

}  // namespace
