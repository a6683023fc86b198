/*
 * Checks the order in which the message queue delivers posted messages, input and timers, and what
 * becomes of them when their control goes. Key clicks are queued first and handled when Pump runs,
 * so a test can line up several events, or destroy a control, before anything is dispatched.
 * Results are read from the recorder's log, cleared after setup where showing the control or
 * destroying one would add lines.
 */
#include <memory>

#include "tests/platform/qt/qt_test_support.h"

namespace {

TEST(MessageQueue, PostedMessagesGoAheadOfInputAndCharactersFollowTheirKey) {
  std::vector<std::string> log;
  TRecorder control("q", log);
  ShowAt(control, 50, 50);
  control.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    // Posted while the key-down is handled. It is expected after the character of the same key but
    // ahead of the key-up that was already waiting.
    if (key == 'X') PostMessage(&control, WM_USER + 2, 0, 0);
  };
  log.clear();
  QTest::keyClick(control.Widget(), Qt::Key_X);
  PostMessage(&control, WM_USER + 1, 0, 0);
  Pump();
  // The key click was queued before message 1 was posted, yet the message comes first. Key code 88
  // is X and character 120 is its lower-case x.
  EXPECT_EQ(Only(log, {"user", "down", "up", "char"}),
            (std::vector<std::string>{"q:user 1", "q:down 88 ", "q:char 120", "q:user 2",
                                      "q:up 88 "}));
}

TEST(MessageQueue, AHandlerSeesTheKeysStillWaiting) {
  std::vector<std::string> log;
  TRecorder control("q", log);
  ShowAt(control, 50, 50);
  std::vector<WPARAM> waiting;
  // Lets the handler do its look-ahead for the first key-down alone.
  bool first = true;
  control.OnKeyDown = [&](TObject*, WORD&, TShiftState) {
    if (!first) return;
    first = false;
    MSG m;
    EXPECT_TRUE(PeekMessage(&m, control.Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, WPARAM('B'));
    // Type-ahead: take the waiting key-downs out.
    while (PeekMessage(&m, control.Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
      waiting.push_back(m.wParam);
  };
  log.clear();
  QTest::keyClicks(control.Widget(), "abc");
  Pump();
  EXPECT_EQ(waiting, (std::vector<WPARAM>{'B', 'C'}));
  // B and C were taken out as key-downs, so neither they nor their characters are delivered; 65
  // and 97 both belong to the A key.
  EXPECT_EQ(Only(log, {"down", "char"}), (std::vector<std::string>{"q:down 65 ", "q:char 97"}));
  MSG none;
  EXPECT_FALSE(PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE));
}

TEST(MessageQueue, SendMessageAnswersTheHandlersResult) {
  std::vector<std::string> log;
  auto control = std::make_unique<TRecorder>("q", log);
  control->OnMessage = [](TRecorder&, TMessage& m) {
    if (m.Msg == WM_USER + 5) m.Result = static_cast<LRESULT>(m.WParam * 2);
  };
  // Keeps the handle past the control's lifetime. Afterwards it must no longer count as a window:
  // sending gives 0 and posting fails.
  HWND handle = control.get();
  EXPECT_TRUE(IsWindow(handle));
  EXPECT_EQ(SendMessage(handle, WM_USER + 5, 21, 0), 42);
  control.reset();
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(SendMessage(handle, WM_USER + 5, 21, 0), 0);
  EXPECT_FALSE(PostMessage(handle, WM_USER + 5, 0, 0));
}

TEST(MessageQueue, AControlThatGoesGetsNothingMore) {
  std::vector<std::string> log;
  auto gone = std::make_unique<TRecorder>("gone", log);
  TRecorder stays("stays", log);
  ShowAt(*gone, 40, 40);
  PostMessage(gone.get(), WM_USER + 1, 0, 0);
  PostMessage(&stays, WM_USER + 1, 0, 0);
  QTest::keyClick(gone->Widget(), Qt::Key_A);
  SetTimer(gone.get(), 3, 1, nullptr);
  // Goes while a posted message, a key click and a timer are still pending for it. The log is
  // cleared next, so lines written up to its destruction don't count.
  gone.reset();
  log.clear();
  // A timer of the control that stays, as quick and started later: by the
  // time it fired, the timer of the one that went would have fired too.
  ASSERT_NE(SetTimer(&stays, 4, 1, nullptr), 0u);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Pump();
        return !Only(log, {"timer"}).empty();
      },
      60000));
  EXPECT_TRUE(KillTimer(&stays, 4));
  Pump();
  std::vector<std::string> others;
  // The timer of the remaining control may fire any number of times, so its lines are left out
  // before the comparison.
  for (const std::string& line : log)
    if (line != "stays:timer 4") others.push_back(line);
  EXPECT_EQ(others, (std::vector<std::string>{"stays:user 1"}));
}

TEST(MessageQueue, TimersFireUntilKilled) {
  std::vector<std::string> log;
  TRecorder control("t", log);
  control.HandleNeeded();
  ASSERT_NE(SetTimer(control.Handle(), 7, 5, nullptr), 0u);
  auto fired = [&] { return Only(log, {"timer"}).size(); };
  // Waits for a count of firings instead of a fixed time, so a slow machine only takes longer; the
  // limit is a minute.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Pump();
        return fired() >= 3;
      },
      60000));
  for (const std::string& line : Only(log, {"timer"})) EXPECT_EQ(line, "t:timer 7");
  EXPECT_TRUE(KillTimer(control.Handle(), 7));
  // A second kill finds no such timer and says so.
  EXPECT_FALSE(KillTimer(control.Handle(), 7));
  // Taken after the kill, so that a single further firing of timer 7 would change the count.
  const size_t before = fired();
  // Another timer as quick, started after the kill: while it fires three
  // times, the killed one would fire too.
  ASSERT_NE(SetTimer(control.Handle(), 8, 5, nullptr), 0u);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Pump();
        return Only(log, {"timer 8"}).size() >= 3;
      },
      60000));
  EXPECT_TRUE(KillTimer(control.Handle(), 8));
  EXPECT_EQ(Only(log, {"timer 7"}).size(), before);
}

TEST(MessageQueue, TheKeyStateIsThatOfTheMessageBeingHandled) {
  std::vector<std::string> log;
  TRecorder control("k", log);
  ShowAt(control, 40, 40);
  std::vector<std::string> states;
  control.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    states.push_back(std::to_string(key) + ":" + KeyStateText() +
                     (GetKeyState(VK_LSHIFT) < 0 ? "l" : ""));
  };
  // Both presses are queued before either is handled.
  QTest::keyClick(control.Widget(), 'A', Qt::ShiftModifier);
  QTest::keyClick(control.Widget(), Qt::Key_B);
  Pump();
  // The Shift press itself comes first, as key 16. B reports no modifier although all the keys
  // were queued together, so the state follows the message and not the end of the queue.
  EXPECT_EQ(states, (std::vector<std::string>{"16:Sl", "65:Sl", "66:"}));
}

}  // namespace
