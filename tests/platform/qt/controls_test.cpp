/*
 * Checks that the toolkit's events reach a control as Windows-style messages, and that calls such
 * as SetCapture, SetFocus and SetScrollInfo act on the toolkit's widget in turn. Tests build
 * recording controls that write what they receive as text into a log, feed them synthetic events
 * or direct calls, and compare the filtered log with the expected lines. Input sent to a widget
 * waits in a queue until Pump dispatches it, so the place of log.clear() and Pump() decides what a
 * test sees. Capture, focus, caret, asynchronous key state and the message box responder are not
 * tied to one control, so tests that change them also put them back.
 */
#include <QAbstractSlider>
#include <QColor>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

#include "platform/qt/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

// One key press with the messages it must cause. An entry reads "k:down 65 S": control name, kind,
// key code, then letters for the modifiers held. The space after the code stays when no modifier
// is held, and a char entry carries no modifiers.
struct TKeyCase {
  const char* Name;
  std::function<void(QWidget*)> Press;
  // The DLGC_ flags the control answers with for this case; they decide whether Tab, Enter and the
  // arrows reach it at all.
  LRESULT DlgCode;
  // Left empty when the control must see nothing of the key.
  std::vector<std::string> Expected;
};

TEST(ControlKeys, KeysArriveAsMessagesWithTheirShiftState) {
  // Takes arrows and characters but neither Tab nor Enter. The cases below add flags to this or
  // replace it.
  const LRESULT normal = DLGC_WANTARROWS | DLGC_WANTCHARS;
  // A modifier arrives as a key of its own: its press already carries its letter ("16 S"), its
  // release no longer does ("16 "). Ctrl turns C (67) into character 3, Backspace into 127 and
  // Enter into 10, while Alt moves the whole sequence to the sys kinds. DLGC_WANTALLKEYS brings
  // Enter but neither Tab nor the arrows, which need their own flags. When an arrow is not taken,
  // the Shift around it still arrives.
  const std::vector<TKeyCase> cases = {
      {"a", [](QWidget* w) { QTest::keyClick(w, Qt::Key_A); }, normal,
       {"k:down 65 ", "k:char 97", "k:up 65 "}},
      {"Shift+A", [](QWidget* w) { QTest::keyClick(w, 'A', Qt::ShiftModifier); }, normal,
       {"k:down 16 S", "k:down 65 S", "k:char 65", "k:up 65 S", "k:up 16 "}},
      {"Ctrl+C", [](QWidget* w) { QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier); }, normal,
       {"k:down 17 C", "k:down 67 C", "k:char 3", "k:up 67 C", "k:up 17 "}},
      {"Ctrl+Backspace",
       [](QWidget* w) { QTest::keyClick(w, Qt::Key_Backspace, Qt::ControlModifier); }, normal,
       {"k:down 17 C", "k:down 8 C", "k:char 127", "k:up 8 C", "k:up 17 "}},
      {"Ctrl+Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier); },
       DLGC_WANTALLKEYS, {"k:down 17 C", "k:down 13 C", "k:char 10", "k:up 13 C", "k:up 17 "}},
      {"Alt+Backspace", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Backspace, Qt::AltModifier); },
       normal, {"k:sysdown 18 A", "k:sysdown 8 A", "k:syschar 8", "k:sysup 8 A", "k:sysup 18 "}},
      {"minus", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Minus); }, normal,
       {"k:down 189 ", "k:char 45", "k:up 189 "}},
      {"keypad minus", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Minus, Qt::KeypadModifier); },
       normal, {"k:down 109 ", "k:char 45", "k:up 109 "}},
      {"Tab taken", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Tab); },
       normal | DLGC_WANTTAB, {"k:down 9 ", "k:char 9", "k:up 9 "}},
      {"Tab not taken", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Tab); }, normal, {}},
      {"Tab not taken by all keys", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Tab); },
       normal | DLGC_WANTALLKEYS, {}},
      {"Left not taken by all keys", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Left); },
       DLGC_WANTCHARS | DLGC_WANTALLKEYS, {}},
      {"Enter not taken", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, normal, {}},
      {"Shift+Left", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier); },
       normal, {"k:down 16 S", "k:down 37 S", "k:up 37 S", "k:up 16 "}},
      {"Shift+Down without arrows", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down, Qt::ShiftModifier); },
       DLGC_WANTCHARS, {"k:down 16 S", "k:up 16 "}},
  };
  // The recorder goes on writing to this log after construction, so the log is declared first and
  // thus destroyed last. The other tests keep the same order.
  std::vector<std::string> log;
  TRecorder control("k", log);
  ShowAt(control, 100, 60);
  for (const TKeyCase& c : cases) {
    log.clear();
    // Set before the press, because the flags must already be in place when the key is offered to
    // the control.
    control.DlgCode = c.DlgCode;
    c.Press(control.Widget());
    Pump();
    EXPECT_EQ(Only(log, {"down", "up", "char", "sysdown", "sysup", "syschar"}), c.Expected)
        << c.Name;
  }
}

// The handler gets the key by reference and notes it before changing it, so seen shows 88 for X
// although the key is then set to 0. The character is not held back by that: "px " still follows.
TEST(ControlKeys, KeyDownHandlersCanTakeAKey) {
  std::vector<std::string> log;
  TRecorder control("k", log);
  ShowAt(control, 50, 50);
  std::string seen;
  control.OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) {
    seen += std::to_string(key) + ShiftText(shift) + " ";
    if (key == 'X') key = 0;
  };
  control.OnKeyPress = [&](TObject*, char16_t& key) { seen += std::string("p") + char(key) + " "; };
  // Given a Qt::Key, QTest types the lower-case letter even with Shift, hence "pz" after key 90
  // with S. A plain char, as in the next call, is typed as it stands.
  QTest::keyClick(control.Widget(), Qt::Key_Z, Qt::ShiftModifier);
  QTest::keyClick(control.Widget(), 'x');
  Pump();
  EXPECT_EQ(seen, "16S 90S pz 88 px ");
}

// Builds a mouse event from a point in w's own coordinates and derives the global point from it,
// so the two agree. As in Qt, buttons is the state after the event: a press includes its own
// button, a release leaves it out.
QMouseEvent MouseAt(QEvent::Type type, QWidget* w, QPoint p, Qt::MouseButton button,
                    Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  return QMouseEvent(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, mods);
}

TEST(ControlMouse, ButtonsMovesAndDoubleClicksCarryPointAndShift) {
  std::vector<std::string> log;
  TRecorder control("m", log);
  ShowAt(control, 100, 60);
  QWidget* w = control.Widget();
  auto send = [&](QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
    // Shift is held in every event sent here, so each mouse line below must contain S.
    QMouseEvent e = MouseAt(t, w, p, b, bs, Qt::ShiftModifier);
    QApplication::sendEvent(w, &e);
  };
  log.clear();
  send(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, {15, 25}, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {15, 25}, Qt::LeftButton, Qt::NoButton);
  // A double click arrives as a mousedown marked D, in place of a plain one, and has a release of
  // its own. The number after the kind is the button: 0 for left, 1 for right.
  send(QEvent::MouseButtonDblClick, {15, 25}, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {15, 25}, Qt::LeftButton, Qt::NoButton);
  send(QEvent::MouseButtonPress, {3, 4}, Qt::RightButton, Qt::RightButton);
  send(QEvent::MouseButtonRelease, {3, 4}, Qt::RightButton, Qt::NoButton);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(w->mapToGlobal(QPoint(1, 1))));
  QApplication::sendEvent(w, &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w, &leave);
  Pump();
  // Filters match the start of a kind: "mouse" below selects mousedown, mousemove and mouseup
  // together, but not enter and leave, which are compared here.
  EXPECT_EQ(Only(log, {"enter", "leave"}), (std::vector<std::string>{"m:enter", "m:leave"}));
  EXPECT_EQ(Only(log, {"mouse"}), (std::vector<std::string>{
                                      "m:mousedown 0 SL 10,20",
                                      "m:mousemove SL 15,25",
                                      "m:mouseup 0 S 15,25",
                                      "m:mousedown 0 SLD 15,25",
                                      "m:mouseup 0 S 15,25",
                                      "m:mousedown 1 SR 3,4",
                                      "m:mouseup 1 S 3,4",
                                  }));
}

TEST(ControlMouse, AWheelStepIs120AndReachesTheWheelHandlers) {
  std::vector<std::string> log;
  TRecorder control("w", log);
  ShowAt(control, 100, 60);
  QWidget* w = control.Widget();
  // The 120 is Qt's angle delta for one wheel notch; a negative value turns the wheel towards the
  // user and must end in the wheeldown handler.
  QWheelEvent down(QPointF(30, 40), QPointF(w->mapToGlobal(QPoint(30, 40))), QPoint(),
                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &down);
  QWheelEvent up(QPointF(30, 40), QPointF(w->mapToGlobal(QPoint(30, 40))), QPoint(),
                 QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &up);
  // Clearing after the events were sent loses none of them: they are still queued and are logged
  // during Pump.
  log.clear();
  Pump();
  EXPECT_EQ(Only(log, {"wheel"}), (std::vector<std::string>{"w:wheel -120", "w:wheeldown 30,40",
                                                             "w:wheel 120", "w:wheelup"}));
}

// Two controls side by side in a parent: A from x 0 to 50, B from 60.
struct TSideBySide {
  // Members are built in this order and destroyed in reverse, so the log outlives the three
  // recorders and the parent outlives its children.
  std::vector<std::string> log;
  TRecorder parent{"p", log};
  TRecorder a{"a", log, &parent};
  TRecorder b{"b", log, &parent};
  TSideBySide() {
    a.SetBounds(0, 0, 50, 50);
    b.SetBounds(60, 0, 50, 50);
    ShowAt(parent, 120, 60);
  }
};

TEST(ControlMouse, CaptureBringsMovesFromOutsideUntilReleased) {
  TSideBySide controls;
  // The names bind to the members by position, so they must follow the order of declaration in
  // TSideBySide.
  auto& [log, parent, a, b] = controls;
  auto moveOverB = [&] {
    QMouseEvent e = MouseAt(QEvent::MouseMove, b.Widget(), {5, 5}, Qt::NoButton, Qt::NoButton);
    QApplication::sendEvent(b.Widget(), &e);
    // Pumped inside the helper so that the first move is dispatched before ReleaseCapture below.
    // Left in the queue, it would go to B as well.
    Pump();
  };
  log.clear();
  SetCapture(&a);
  EXPECT_EQ(GetCapture(), &a);
  moveOverB();
  ReleaseCapture();
  moveOverB();
  // B's point (5, 5) lies at (65, 5) of A.
  EXPECT_EQ(Only(log, {"mousemove"}),
            (std::vector<std::string>{"a:mousemove  65,5", "b:mousemove  5,5"}));
}

TEST(ControlMouse, QueuedInputGoesWhereTheCaptureStandsWhenItIsTaken) {
  // Input that waits in the queue while a handler takes or releases the
  // capture (a hover that ends when the pointer leaves, a press that
  // starts a drag) goes where the capture stands when it is taken.
  TSideBySide controls;
  auto& [log, parent, a, b] = controls;
  auto send = [](TRecorder& to, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e = MouseAt(type, to.Widget(), {5, 5}, button, buttons);
    QApplication::sendEvent(to.Widget(), &e);
  };
  // A move releases A's capture: the press behind it, queued while A
  // still held the capture, is B's.
  a.OnMessage = [](TRecorder&, TMessage& m) {
    // Runs while the move is being dispatched, when the press and the release are already waiting
    // behind it.
    if (m.Msg == WM_MOUSEMOVE) ReleaseCapture();
  };
  SetCapture(&a);
  log.clear();
  send(b, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
  send(b, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  send(b, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  // The three events were all sent to B's widget. The move goes to A as 65,5 because A holds the
  // capture; the other two, taken after its release, keep B's own 5,5.
  Pump();
  EXPECT_EQ(Only(log, {"mouse"}), (std::vector<std::string>{"a:mousemove  65,5",
                                                             "b:mousedown 0 L 5,5",
                                                             "b:mouseup 0  5,5"}));
  // A press on A takes the capture: the move and the release over B
  // queued behind it are A's.
  a.OnMessage = [](TRecorder& self, TMessage& m) {
    // Replaces the first handler, so a move no longer releases the capture and the drag holds
    // until the button comes up.
    if (m.Msg == WM_LBUTTONDOWN) SetCapture(&self);
  };
  log.clear();
  send(a, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  send(b, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
  send(b, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  Pump();
  EXPECT_EQ(Only(log, {"mouse"}), (std::vector<std::string>{"a:mousedown 0 L 5,5",
                                                             "a:mousemove L 65,5",
                                                             "a:mouseup 0  65,5"}));
  // The handler above does nothing but take the capture, so it is the handling of the button's
  // release that ended it.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(ControlMouse, APressIsReportedOnceByTheAsyncButtonState) {
  std::vector<std::string> log;
  TRecorder control("m", log);
  ShowAt(control, 50, 50);
  GetAsyncKeyState(VK_LBUTTON);  // forget earlier presses
  QMouseEvent press = MouseAt(QEvent::MouseButtonPress, control.Widget(), {5, 5}, Qt::LeftButton,
                              Qt::LeftButton);
  QApplication::sendEvent(control.Widget(), &press);
  // The high bit says the button is down now, the low bit that it was pressed since the last call.
  // Asking clears the low bit, so the same question gives 0x8001 and then 0x8000. The mask removes
  // the sign extension of the negative result. No Pump is needed first: this state does not wait
  // for the queue.
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0xFFFF, 0x8001);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0xFFFF, 0x8000);
  QMouseEvent release = MouseAt(QEvent::MouseButtonRelease, control.Widget(), {5, 5},
                                Qt::LeftButton, Qt::NoButton);
  QApplication::sendEvent(control.Widget(), &release);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  Pump();
  // Escape and other keys by their state; tests set it.
  QTest::keyPress(control.Widget(), Qt::Key_Escape);
  // A negative value means the high bit is set, so this tests "down now" whatever the low bit
  // says.
  EXPECT_LT(GetAsyncKeyState(VK_ESCAPE), 0);
  QTest::keyRelease(control.Widget(), Qt::Key_Escape);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  SetAsyncKeyState(VK_ESCAPE, true);
  EXPECT_LT(GetAsyncKeyState(VK_ESCAPE), 0);
  // The state belongs to no control, so it is reset here; later tests would otherwise find Escape
  // held.
  SetAsyncKeyState(VK_ESCAPE, false);
  Pump();
}

TEST(ControlWindow, FocusMovesThroughTheFocusRecordAndTheToolkitAlike) {
  std::vector<std::string> log;
  TRecorder parent("p", log);
  TRecorder a("a", log, &parent), b("b", log, &parent);
  a.SetTabStop(true);
  b.SetTabStop(true);
  a.SetBounds(0, 0, 40, 40);
  b.SetBounds(50, 0, 40, 40);
  ShowAt(parent, 100, 50);
  parent.Widget()->activateWindow();
  // Activation takes its time and may be refused by the platform. Without an active window
  // hasFocus() stays false, so the test stops here instead of failing in a misleading way below.
  ASSERT_TRUE(QTest::qWaitForWindowActive(parent.Widget()));
  ::SetFocus(nullptr);  // the window's own focus is not what this is about
  Pump();
  log.clear();
  // Focus set through the control takes effect at once: the record and the widget are both checked
  // before any Pump.
  a.SetFocus();
  EXPECT_TRUE(a.Focused());
  EXPECT_TRUE(a.Widget()->hasFocus());
  // The toolkit moves the focus: the record follows.
  b.Widget()->setFocus(Qt::MouseFocusReason);
  Pump();
  EXPECT_EQ(GetFocus(), &b);
  EXPECT_FALSE(a.Focused());
  // The control that loses the focus is told before the one that gains it.
  EXPECT_EQ(Only(log, {"setfocus", "killfocus"}),
            (std::vector<std::string>{"a:setfocus", "a:killfocus", "b:setfocus"}));
  ::SetFocus(nullptr);
}

TEST(ControlWindow, ResizingSendsTheClientSize) {
  std::vector<std::string> log;
  TRecorder control("r", log);
  ShowAt(control, 80, 40);
  // Showing the control may already have sent sizes; what remains is due to SetBounds alone.
  // Without scroll bars or a frame the client area is the full 120 by 70.
  log.clear();
  control.SetBounds(0, 0, 120, 70);
  Pump();
  EXPECT_EQ(Only(log, {"size", "resize"}),
            (std::vector<std::string>{"r:size 120x70", "r:resize"}));
  EXPECT_EQ(control.ClientWidth(), 120);
  EXPECT_EQ(control.ClientHeight(), 70);
}

TEST(ControlWindow, AlignedChildrenShareTheParentsClientArea) {
  std::vector<std::string> log;
  TRecorder parent("p", log);
  // The client-aligned child is created before the left one on purpose of the check: it must still
  // get what is left after both others.
  TRecorder top("t", log, &parent), client("c", log, &parent), left("l", log, &parent);
  top.SetBounds(0, 0, 10, 15);
  left.SetBounds(0, 0, 20, 10);
  top.SetAlign(alTop);
  left.SetAlign(alLeft);
  client.SetAlign(alClient);
  ShowAt(parent, 100, 80);
  // Showing the parent shows its children.
  for (TRecorder* child : {&top, &client, &left}) {
    ASSERT_TRUE(child->HandleAllocated());
    EXPECT_TRUE(child->Widget()->isVisible());
    EXPECT_EQ(child->Widget()->parentWidget(), parent.Widget());
  }
  // Edges are left, top, right, bottom. The top child keeps its height of 15 and takes the full
  // width, the left child keeps its width of 20 and takes the height from 15 to 80, and the client
  // child fills the rest. The width of 10 given to the top child and the height of 10 given to the
  // left one are replaced.
  const RECT expectTop{0, 0, 100, 15}, expectLeft{0, 15, 20, 80}, expectClient{20, 15, 100, 80};
  EXPECT_EQ(top.BoundsRect(), expectTop);
  EXPECT_EQ(left.BoundsRect(), expectLeft);
  EXPECT_EQ(client.BoundsRect(), expectClient);
}

// A form often makes its own window first (to set its flags) and its
// children after: they must still show, paint and take the mouse once the
// form shows, as must a child put into a form that shows already.
TEST(ControlWindow, ChildrenParentedAfterTheWindowWasMadeShowWithIt) {
  std::vector<std::string> log;
  TRecorder parent("p", log);
  // Hidden first, so that HandleNeeded makes the window without showing it.
  parent.SetVisible(false);
  parent.HandleNeeded();
  TRecorder early("e", log, &parent);
  early.SetBounds(10, 10, 40, 30);
  TRecorder hidden("h", log, &parent);
  hidden.SetVisible(false);
  parent.SetVisible(true);
  ShowAt(parent, 120, 80);
  // Nothing shows this child explicitly; being put into a showing parent must be enough.
  TRecorder late("l", log, &parent);
  late.SetBounds(60, 10, 40, 30);
  Pump();
  for (TRecorder* child : {&early, &late}) {
    SCOPED_TRACE(child == &early ? "parented before showing" : "parented while showing");
    ASSERT_TRUE(child->HandleAllocated());
    EXPECT_TRUE(child->Widget()->isVisible());
    EXPECT_GT(child->Paints, 0);
    // geometry() is in the parent's coordinates, which is what childAt() expects. The early child
    // at 10,10 with size 40 by 30 is looked up at 29,24.
    const QPoint inside = child->Widget()->geometry().center();
    EXPECT_EQ(parent.Widget()->childAt(inside), child->Widget());
  }
  // A hidden child stays without a window until it shows.
  EXPECT_FALSE(hidden.HandleAllocated());
}

TEST(ControlWindow, ATopLevelWindowClosesOnlyWhenItsCloseQueryAgrees) {
  struct TCase {
    const char* Name;
    bool HasQuery;
    // Counts only when there is a query that does not fail.
    bool Answer;
    bool Closes;
    // The query throws before it sets canClose, so Answer has no effect in that case.
    bool Fails = false;
  };
  const TCase cases[] = {
      {"no query", false, false, true},
      {"query agrees", true, true, true},
      {"query refuses", true, false, false},
      // A question that fails is shown and keeps the window.
      {"query fails", true, true, false, true},
  };
  int boxes = 0;
  // Answers boxes at once instead of waiting for a user. It refers to the local counter, so it
  // must be removed before the test returns.
  SetMessageBoxResponder([&](const TMessageBoxRequest&) {
    ++boxes;
    return IDOK;
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    boxes = 0;
    std::vector<std::string> log;
    TRecorder window("w", log);
    TRecorder child("c", log, &window);
    child.SetBounds(0, 0, 20, 20);
    int asked = 0;
    if (c.HasQuery) {
      window.OnCloseQuery = [&](TObject* sender, bool& canClose) {
        EXPECT_EQ(sender, &window);
        ++asked;
        if (c.Fails) throw Exception("no answer");
        canClose = c.Answer;
      };
    }
    int childAsked = 0;
    child.OnCloseQuery = [&](TObject*, bool& canClose) {
      ++childAsked;
      // Refuses, so a child that was asked by mistake would stay open and be noticed.
      canClose = false;
    };
    ShowAt(window, 100, 60);
    // The window manager's close arrives as the toolkit's close.
    EXPECT_EQ(window.Widget()->close(), c.Closes);
    Pump();
    EXPECT_EQ(asked, c.HasQuery ? 1 : 0);
    EXPECT_EQ(window.Widget()->isVisible(), !c.Closes);
    // The close is logged once whether or not the window agrees to it.
    EXPECT_EQ(Only(log, {"close"}), (std::vector<std::string>{"w:close"}));
    EXPECT_EQ(boxes, c.Fails ? 1 : 0);
    // The same question as a message.
    if (c.Fails) {
      // Perform hands the exception to its caller, whereas the toolkit's close above turned it
      // into a message box.
      EXPECT_THROW(window.Perform(WM_CLOSE), Exception);
    } else {
      EXPECT_EQ(window.Perform(WM_CLOSE), c.Closes ? 1 : 0);
    }
    // A child that is closed hides without being asked.
    window.Widget()->show();
    Pump();
    EXPECT_TRUE(child.Widget()->close());
    // Covers the whole case: closing the window did not ask the child either.
    EXPECT_EQ(childAsked, 0);
    EXPECT_FALSE(child.Widget()->isVisible());
  }
  SetMessageBoxResponder(nullptr);
}

TEST(ControlInput, ACommitStringArrivesAsACompositionResult) {
  std::vector<std::string> log;
  TRecorder control("i", log);
  ShowAt(control, 50, 50);
  std::u16string result;
  control.OnMessage = [&](TRecorder& self, TMessage& m) {
    if (m.Msg != WM_IME_COMPOSITION || !(m.LParam & GCS_RESULTSTR)) return;
    HIMC context = ImmGetContext(self.Handle());
    // With no buffer the call returns the length in bytes. The two characters here take 4 bytes,
    // so the string is resized to 2 units before the second call fills it.
    const int32_t bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    result.resize(static_cast<size_t>(bytes) / 2);
    ImmGetCompositionStringW(context, GCS_RESULTSTR, result.data(), static_cast<DWORD>(bytes));
    ImmReleaseContext(self.Handle(), context);
  };
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf16(u"\u00e9\u6f22"));
  QApplication::sendEvent(control.Widget(), &commit);
  // The commit is still queued, so this drops just the entries made by showing the control.
  log.clear();
  Pump();
  EXPECT_EQ(result, u"\u00e9\u6f22");
  // Left to the default handling, the result comes as characters.
  EXPECT_EQ(Only(log, {"ime", "char"}),
            (std::vector<std::string>{"i:imestart", "i:imechar 233", "i:imechar 28450",
                                      "i:char 233", "i:char 28450", "i:imeend"}));
}

TEST(ControlInput, TheCompositionWindowIsWhereTheInputMethodShowsItsText) {
  std::vector<std::string> log;
  TRecorder control("i", log);
  ShowAt(control, 80, 50);
  HIMC context = ImmGetContext(control.Handle());
  COMPOSITIONFORM form;
  form.dwStyle = CFS_POINT;
  form.ptCurrentPos = {12, 7};
  // The cursor rectangle reported to the input method combines two sources: its place, 12,7, comes
  // from the composition form and its size, 1 by 14, from this caret.
  CreateCaret(control.Handle(), nullptr, 1, 14);
  EXPECT_TRUE(ImmSetCompositionWindow(context, &form));
  const QRect r = control.Widget()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(r, QRect(12, 7, 1, 14));
  ImmReleaseContext(control.Handle(), context);
  DestroyCaret();
}

TEST(ControlInput, ADroppedFileArrivesWithItsNameAndPoint) {
  std::vector<std::string> log;
  TRecorder control("d", log);
  ShowAt(control, 80, 50);
  // Asks for dropped files, so that the drag entering below is accepted.
  DragAcceptFiles(control.Handle(), true);
  std::u16string name;
  POINT at{};
  UINT count = 0;
  control.OnMessage = [&](TRecorder&, TMessage& m) {
    if (m.Msg != WM_DROPFILES) return;
    HDROP drop = reinterpret_cast<HDROP>(m.WParam);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    name.resize(DragQueryFileW(drop, 0, nullptr, 0));
    // The length returned without a buffer leaves out the terminator, hence one more unit: 19 for
    // this name of 18. Assigning from the pointer then stops at the terminator.
    std::vector<char16_t> buffer(name.size() + 1);
    DragQueryFileW(drop, 0, buffer.data(), static_cast<UINT>(buffer.size()));
    name.assign(buffer.data());
    DragQueryPoint(drop, &at);
    // Gives up the drop handle, so it has to come after the last query.
    DragFinish(drop);
  };
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/some file.rtf"), QUrl("https://example.invalid/x")});
  QDropEvent drop(QPointF(20, 30), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  // A drop follows the drag's entering, which the control accepts.
  QDragEnterEvent enter(QPoint(20, 30), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(control.Widget(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QApplication::sendEvent(control.Widget(), &drop);
  Pump();
  EXPECT_EQ(count, 1u);  // only local files
  EXPECT_EQ(name, u"/tmp/some file.rtf");
  EXPECT_EQ(at.x, 20);
  EXPECT_EQ(at.y, 30);
}

TEST(ControlPaint, EraseComesBeforePaintAndDisablingIsTold) {
  std::vector<std::string> log;
  TRecorder control("p", log);
  ShowAt(control, 60, 40);
  log.clear();
  control.Repaint();
  // No Pump comes before this check: Repaint erases and paints before it returns.
  EXPECT_EQ(Only(log, {"erase", "paint"}), (std::vector<std::string>{"p:erase", "p:paint"}));
  log.clear();
  control.SetEnabled(false);
  // Repeats the state already set and must not be reported a second time.
  control.SetEnabled(false);
  EXPECT_EQ(Only(log, {"enabledchanged"}), (std::vector<std::string>{"p:enabledchanged"}));
  EXPECT_FALSE(control.Widget()->isEnabled());
}

TEST(ControlMessages, TextMessagesFillTheirBuffers) {
  std::vector<std::string> log;
  TRecorder control("t", log);
  EXPECT_EQ(SendMessage(&control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Hello")), 1);
  // Filled with x so that a missing terminator would show. The size passed counts the terminator:
  // 4 units hold "Hel" and the zero, and the call returns 3.
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(SendMessage(&control, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_EQ(std::u16string(buffer), u"Hel");
  EXPECT_EQ(control.Perform(WM_GETTEXTLENGTH), 5);
  // With a size of 0 there is no room even for the terminator, and nothing is counted as copied.
  EXPECT_EQ(SendMessage(&control, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
}

TEST(ControlMessages, ScrollInfoKeepsThePositionInRange) {
  std::vector<std::string> log;
  TRecorder control("s", log);
  ShowAt(control, 100, 100);
  ShowScrollBar(control.Handle(), SB_VERT, true);
  // The bar takes its width from the client area.
  EXPECT_LT(control.ClientWidth(), 100);
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  info.nMin = 0;
  info.nMax = 99;
  info.nPage = 10;
  info.nPos = 200;
  // The last position is the one that shows the final page: 99 - 10 + 1 = 90, so 200 is cut to 90.
  // SetScrollInfo returns the position it arrived at.
  EXPECT_EQ(SetScrollInfo(control.Handle(), SB_VERT, &info, true), 90);
  SCROLLINFO back;
  back.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(control.Handle(), SB_VERT, &back));
  EXPECT_EQ(back.nMax, 99);
  EXPECT_EQ(back.nPage, 10u);
  EXPECT_EQ(back.nPos, 90);
  // SetScrollPos, by contrast, returns the position before the call, 90; the requested -5 is cut
  // to the minimum, 0.
  EXPECT_EQ(SetScrollPos(control.Handle(), SB_VERT, -5, true), 90);
  EXPECT_EQ(GetScrollPos(control.Handle(), SB_VERT), 0);
}

TEST(ControlMessages, TheScrollBarTellsTheControlWhatTheUserAskedFor) {
  std::vector<std::string> log;
  TRecorder control("s", log);
  ShowAt(control, 100, 100);
  ShowScrollBar(control.Handle(), SB_VERT, true);
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  info.nMax = 99;
  info.nPage = 10;
  SetScrollInfo(control.Handle(), SB_VERT, &info, true);
  std::vector<int> codes;
  control.OnMessage = [&](TRecorder&, TMessage& m) {
    // The low word of WParam holds the scroll code.
    if (m.Msg == WM_VSCROLL) codes.push_back(LOWORD(m.WParam));
  };
  auto* bar = control.Widget()->findChild<QAbstractSlider*>();
  ASSERT_NE(bar, nullptr);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  // Each action gives its request and then SB_ENDSCROLL, delivered without a Pump. The page up is
  // reported although the bar already stands at 0, because the control decides what to do with it.
  EXPECT_EQ(codes, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEUP, SB_ENDSCROLL}));
  // The control did not scroll: the bar stays where the control put it.
  EXPECT_EQ(bar->value(), 0);
}

// Where the two bars meet, the control shows the colour of the bars'
// faces, not whatever lay below.
TEST(ControlMessages, TheCornerBetweenTheBarsHasTheirFaceColour) {
  std::vector<std::string> log;
  TRecorder control("c", log);
  ShowAt(control, 120, 90);
  ShowScrollBar(control.Handle(), SB_VERT, true);
  ShowScrollBar(control.Handle(), SB_HORZ, true);
  const QImage image = control.Widget()->grab().toImage();
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Two pixels in from the bottom right lies within the square that neither bar covers. The
  // position is taken from the image, whose size can differ from 120 by 90 on a scaled screen.
  const QColor corner = image.pixelColor(image.width() - 2, image.height() - 2);
  // COLORREF and QColor order their channels differently, so the face colour is taken apart and
  // rebuilt.
  EXPECT_EQ(corner, QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
}

}  // namespace
