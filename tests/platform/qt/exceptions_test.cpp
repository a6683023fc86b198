#include <QAction>
#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "platform/qt/actions.h"
#include "platform/qt/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

// Failures that leave a handler called from the event loop: the boxes
// shown are written down instead of waiting for the user.
class UnhandledExceptions : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedTitle = Application().Title();
    Application().SetTitle(u"Writer");
    SetMessageBoxResponder([this](const TMessageBoxRequest& r) {
      Boxes.push_back(r);
      ++Depth;
      MaxDepth = std::max(MaxDepth, Depth);
      if (WhileOpen) WhileOpen();
      --Depth;
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxResponder({});
    Application().SetTitle(FSavedTitle);
  }
  std::vector<UnicodeString> Texts() const {
    std::vector<UnicodeString> texts;
    for (const TMessageBoxRequest& r : Boxes) texts.push_back(r.Text);
    return texts;
  }

  std::vector<TMessageBoxRequest> Boxes;
  std::function<void()> WhileOpen;
  int Depth = 0;
  int MaxDepth = 0;

private:
  UnicodeString FSavedTitle;
};

TEST_F(UnhandledExceptions, AFailingKeyIsShownTypesNothingAndTheQueueGoesOn) {
  std::vector<std::string> log;
  TRecorder control("k", log);
  ShowAt(control, 50, 50);
  control.OnKeyDown = [](TObject*, WORD& key, TShiftState) {
    if (key == 'X') throw EConvertError("Key X is not allowed");
  };
  log.clear();
  QTest::keyClick(control.Widget(), Qt::Key_X);
  PostMessage(&control, WM_USER + 1, 0, 0);
  QTest::keyClick(control.Widget(), Qt::Key_Y);
  Pump();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, u"Key X is not allowed");
  EXPECT_EQ(Boxes[0].Caption, u"Writer");
  EXPECT_EQ(Boxes[0].Type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  // The failed key-down's character is not typed; everything after it is
  // dispatched as usual (posted messages ahead of input).
  EXPECT_EQ(Only(log, {"user", "down", "up", "char"}),
            (std::vector<std::string>{"k:user 1", "k:down 88 ", "k:up 88 ", "k:down 89 ",
                                      "k:char 121", "k:up 89 "}));
}

TEST_F(UnhandledExceptions, AFailingPaintIsShownOnceAfterThePaint) {
  std::vector<std::string> log;
  TRecorder control("p", log);
  bool fail = true;
  control.OnMessage = [&](TRecorder&, TMessage& m) {
    if (m.Msg == WM_PAINT && fail) throw Exception(u"Cannot paint \u00FCber");
  };
  // A box opened inside the paint would paint the control again under it.
  bool boxInsidePaint = false;
  WhileOpen = [&] {
    boxInsidePaint =
        boxInsidePaint || control.Widget()->testAttribute(Qt::WA_WState_InPaintEvent);
  };
  ShowAt(control, 60, 40);
  PostMessage(&control, WM_USER + 1, 0, 0);
  Pump();
  ASSERT_EQ(Texts(), (std::vector<UnicodeString>{u"Cannot paint \u00FCber"}));
  EXPECT_EQ(Boxes[0].Caption, u"Writer");
  EXPECT_FALSE(boxInsidePaint);
  EXPECT_EQ(Only(log, {"user"}), (std::vector<std::string>{"p:user 1"}));

  // Painting again and again fails the same way: no box more.
  for (int i = 0; i < 5; ++i) {
    control.Invalidate();
    control.Update();
    Pump();
  }
  EXPECT_EQ(Boxes.size(), 1u);

  // Once a paint succeeds, a new failure is news again.
  fail = false;
  control.Invalidate();
  control.Update();
  Pump();
  EXPECT_EQ(Boxes.size(), 1u);
  fail = true;
  control.Invalidate();
  control.Update();
  Pump();
  EXPECT_EQ(Boxes.size(), 2u);
  EXPECT_FALSE(boxInsidePaint);
}

TEST_F(UnhandledExceptions, FailuresOfTimersActionsAndWidgetEventsAreShown) {
  std::vector<std::string> log;
  TRecorder control("t", log);
  control.HandleNeeded();
  // A timer whose handler fails (not one of ours: what() is UTF-8).
  control.OnMessage = [&](TRecorder& c, TMessage& m) {
    if (m.Msg == WM_TIMER) {
      KillTimer(c.Handle(), m.WParam);
      throw std::runtime_error("Zeit\xC3\xBC" "berschreitung");
    }
    if (m.Msg == WM_SIZE && LOWORD(m.LParam) == 77) throw Exception("Cannot size");
  };
  ASSERT_NE(SetTimer(control.Handle(), 3, 5, nullptr), 0u);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Pump();
        return !Boxes.empty();
      },
      60000));
  // The size of the widget changes: the control's handler fails.
  control.Widget()->resize(77, 30);
  Pump();
  // An action triggered from a menu or a shortcut.
  TCustomAction action(nullptr);
  action.OnExecute = [](TObject*) { throw Exception("Cannot run"); };
  action.ToolkitAction()->trigger();
  PostMessage(&control, WM_USER + 4, 0, 0);
  Pump();
  EXPECT_EQ(Texts(), (std::vector<UnicodeString>{u"Zeit\u00FCberschreitung", u"Cannot size",
                                                 u"Cannot run"}));
  for (const TMessageBoxRequest& r : Boxes) EXPECT_EQ(r.Caption, u"Writer");
  EXPECT_EQ(Only(log, {"user"}), (std::vector<std::string>{"t:user 4"}));
}

TEST_F(UnhandledExceptions, BoxesDoNotStackWhileOneIsOpen) {
  std::vector<std::string> log;
  TRecorder control("r", log);
  control.HandleNeeded();
  control.OnMessage = [](TRecorder&, TMessage& m) {
    if (m.Msg >= WM_USER + 1 && m.Msg <= WM_USER + 9)
      throw Exception("Failure " + std::to_string(m.Msg - WM_USER));
  };
  // While the first box is open, its loop runs messages that fail again:
  // the same failure, two other ones.
  bool once = true;
  WhileOpen = [&] {
    if (!once) return;
    once = false;
    PostMessage(&control, WM_USER + 1, 0, 0);
    PostMessage(&control, WM_USER + 2, 0, 0);
    PostMessage(&control, WM_USER + 3, 0, 0);
    PostMessage(&control, WM_USER + 20, 0, 0);
    Application().ProcessMessages();
  };
  PostMessage(&control, WM_USER + 1, 0, 0);
  Pump();
  EXPECT_EQ(MaxDepth, 1);
  // The first other failure waited for the box to close.
  EXPECT_EQ(Texts(), (std::vector<UnicodeString>{u"Failure 1", u"Failure 2"}));
  EXPECT_EQ(Only(log, {"user"}), (std::vector<std::string>{"r:user 20"}));
  // Afterwards every failure is shown again.
  PostMessage(&control, WM_USER + 3, 0, 0);
  Pump();
  EXPECT_EQ(Texts().back(), u"Failure 3");
}

TEST_F(UnhandledExceptions, WithoutATitleTheBoxCarriesTheProgramsName) {
  Application().SetTitle(u"");
  std::vector<std::string> log;
  TRecorder control("n", log);
  control.HandleNeeded();
  control.OnMessage = [](TRecorder&, TMessage& m) {
    if (m.Msg == WM_USER + 1) throw Exception("Failed");
  };
  PostMessage(&control, WM_USER + 1, 0, 0);
  Pump();
  ASSERT_EQ(Boxes.size(), 1u);
  const QString name = QCoreApplication::applicationName();
  ASSERT_FALSE(name.isEmpty());
  EXPECT_EQ(Boxes[0].Caption,
            UnicodeString(reinterpret_cast<const char16_t*>(name.utf16()),
                          static_cast<size_t>(name.size())));
}

}  // namespace
