/*
 * Drives popup menus, message boxes and drags between controls through the window layer and checks
 * what the program's handlers receive. Menus and message boxes are answered by a responder that
 * stands in for the user; it captures locals of the test by reference, so the test puts an empty
 * one back before it ends. The drag tests send synthetic mouse events straight to the widgets and
 * compare the lines gathered in the log that the recorders share.
 */
#include <QContextMenuEvent>

#include "platform/qt/dialogs.h"
#include "platform/qt/menus.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

// Adds a new item without an owner under parent and returns it. A click appends the caption and a
// semicolon to clicks, so clicking First and then Second gives "First;Second;". The string is held
// by reference and the caption by pointer, so both must outlive the item. Characters are narrowed
// one by one, which suits plain ASCII captions.
TMenuItem* AddItem(TMenuItem& parent, const char16_t* caption, std::string& clicks) {
  auto* item = new TMenuItem(nullptr);
  item->SetCaption(caption);
  item->OnClick = [&clicks, caption](TObject*) {
    clicks += std::string(caption, caption + std::char_traits<char16_t>::length(caption)) + ";";
  };
  parent.Add(item);
  return item;
}

TEST(PopupMenu, TheChosenItemFiresItsClick) {
  std::string clicks;
  TPopupMenu menu(nullptr);
  AddItem(menu.Items(), u"First", clicks);
  TMenuItem* second = AddItem(menu.Items(), u"Second", clicks);
  AddItem(menu.Items(), u"-", clicks);
  TMenuItem* sub = AddItem(menu.Items(), u"More", clicks);
  TMenuItem* inner = AddItem(*sub, u"Inner", clicks);
  TMenuItem* off = AddItem(menu.Items(), u"Off", clicks);
  off->SetEnabled(false);

  // The responder captures this by reference, so the loop below changes the user's choice without
  // installing a new responder.
  TMenuItem* answer = nullptr;
  POINT shownAt{};
  SetMenuResponder([&](TPopupMenu&, int x, int y) {
    shownAt = {x, y};
    return answer;
  });
  // The cast gives the null entry the same type as the others, which the braced list needs to
  // deduce its element type. Null stands for a menu dismissed without a choice.
  for (TMenuItem* choice : {second, inner, off, static_cast<TMenuItem*>(nullptr)}) {
    answer = choice;
    menu.Popup(30, 40);
  }
  SetMenuResponder({});
  EXPECT_EQ(clicks, "Second;Inner;");  // a disabled item and dismissal click nothing
  EXPECT_EQ(shownAt.x, 30);
  EXPECT_EQ(shownAt.y, 40);
}

TEST(PopupMenu, AControlsContextRequestShowsItsMenuAtTheControl) {
  std::vector<std::string> log;
  TRecorder control("c", log);
  ShowAt(control, 60, 40);
  TPopupMenu menu(nullptr);
  std::string clicks;
  TMenuItem* item = AddItem(menu.Items(), u"Only", clicks);
  control.SetPopupMenu(&menu);
  // Starts at a value no request should give, so the -1,-1 checked below can only have come from
  // the handler.
  POINT popupPos{-5, -5};
  control.OnContextPopup = [&](TObject*, POINT pos, bool&) { popupPos = pos; };
  POINT shownAt{};
  SetMenuResponder([&](TPopupMenu& m, int x, int y) {
    EXPECT_EQ(m.PopupComponent(), &control);
    shownAt = {x, y};
    return item;
  });
  // A context request by keyboard carries no useful mouse position. The handler is told -1,-1 for
  // it, and the menu then opens at the control's client origin in screen coordinates.
  QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(0, 0), control.Widget()->mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(control.Widget(), &byKey);
  Pump();
  SetMenuResponder({});
  EXPECT_EQ(popupPos.x, -1);
  EXPECT_EQ(popupPos.y, -1);
  const POINT origin = control.ClientToScreen({0, 0});
  EXPECT_EQ(shownAt.x, origin.x);
  EXPECT_EQ(shownAt.y, origin.y);
  EXPECT_EQ(clicks, "Only;");
}

TEST(PopupMenu, TheMenuKeyAndShiftF10AskForTheContextMenu) {
  std::vector<std::string> log;
  TRecorder control("c", log);
  ShowAt(control, 60, 40);
  std::vector<std::string> asked;
  control.OnContextPopup = [&](TObject*, POINT pos, bool& handled) {
    asked.push_back(std::to_string(pos.x) + "," + std::to_string(pos.y));
    // Marks the request as dealt with by the handler; this control has no popup menu of its own.
    handled = true;
  };
  QTest::keyClick(control.Widget(), Qt::Key_Menu);
  QTest::keyClick(control.Widget(), Qt::Key_F10, Qt::ShiftModifier);
  // F10 without Shift must ask for nothing, which is why two entries are expected after three key
  // clicks.
  QTest::keyClick(control.Widget(), Qt::Key_F10);
  Pump();
  EXPECT_EQ(asked, (std::vector<std::string>{"-1,-1", "-1,-1"}));
}

TEST(MessageBoxes, EachButtonSetGetsTheRespondersAnswer) {
  struct TCase {
    UINT Type;
    int Answer;
  };
  const TCase cases[] = {
      {MB_OK, IDOK},
      {MB_YESNO | MB_ICONWARNING, IDNO},
      {MB_YESNO | MB_ICONWARNING, IDYES},
      {MB_YESNOCANCEL | MB_TASKMODAL, IDCANCEL},
      {MB_YESNOCANCEL | MB_TASKMODAL, IDYES},
  };
  std::vector<TMessageBoxRequest> asked;
  // Read by the responder at the time of the call, so it is set before each box is asked for.
  int next = 0;
  SetMessageBoxResponder([&](const TMessageBoxRequest& r) {
    asked.push_back(r);
    return next;
  });
  for (const TCase& c : cases) {
    next = c.Answer;
    EXPECT_EQ(MessageBox(nullptr, u"Text not found", u"", c.Type), c.Answer);
    EXPECT_EQ(asked.back().Type, c.Type);
    EXPECT_EQ(asked.back().Text, u"Text not found");
    EXPECT_EQ(asked.back().Caption, u"");
  }
  // ShowMessage takes no caption, so the application's title is expected in its place.
  Application().SetTitle(u"Writer");
  next = IDOK;
  ShowMessage(u"Saved");
  EXPECT_EQ(asked.back().Caption, u"Writer");
  EXPECT_EQ(asked.back().Type, MB_OK);
  SetMessageBoxResponder({});
}

// Two controls side by side; the right one takes drops from the left one.
struct TDragFixture {
  // Declared before the recorders because they keep a reference to it: members are built in this
  // order and destroyed in reverse, so the log outlives them. The parent likewise comes before its
  // two children.
  std::vector<std::string> log;
  TRecorder parent{"p", log};
  TRecorder source{"s", log, &parent};
  TRecorder target{"t", log, &parent};
  TDragFixture() {
    source.SetBounds(0, 0, 50, 50);
    target.SetBounds(60, 0, 50, 50);
    ShowAt(parent, 120, 60);
    source.LogMouseMoves = target.LogMouseMoves = false;
    target.OnDragOver = [this](TObject*, TObject* from, int x, int y, TDragState state,
                               bool& accept) {
      // Only a drag that began at the source is accepted; the answer is logged as yes or no next
      // to the state and the position.
      accept = from == &source;
      target.Note("dragover " + std::to_string(state) + " " + std::to_string(x) + "," +
                  std::to_string(y) + (accept ? " yes" : " no"));
    };
    target.OnDragDrop = [this](TObject*, TObject* from, int x, int y) {
      target.Note(std::string("dragdrop ") + (from == &source ? "source " : "? ") +
                  std::to_string(x) + "," + std::to_string(y));
    };
    source.OnEndDrag = [this](TObject*, TObject* to, int, int) {
      source.Note(std::string("enddrag ") + (to == &target ? "target" : "none"));
    };
  }
  // Sends one mouse event at p, in the coordinates of the control given, and runs the queue. A
  // move names no causing button, while buttons tells what is held after the event, so a release
  // passes NoButton there.
  void Mouse(QEvent::Type type, TRecorder& over, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), QPointF(over.Widget()->mapToGlobal(p)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(over.Widget(), &e);
    Pump();
  }
};

TEST(DragBetweenControls, AnAcceptedDragEndsInADrop) {
  TDragFixture f;
  f.Mouse(QEvent::MouseButtonPress, f.source, {10, 10}, Qt::LeftButton);
  f.source.BeginDrag(true);
  EXPECT_TRUE(f.source.Dragging());
  // Drops what the press and the start of the drag logged, so the comparison begins with the first
  // move.
  f.log.clear();
  f.Mouse(QEvent::MouseMove, f.target, {5, 6}, Qt::LeftButton);
  f.Mouse(QEvent::MouseMove, f.target, {7, 8}, Qt::LeftButton);
  f.Mouse(QEvent::MouseButtonRelease, f.target, {7, 8}, Qt::NoButton);
  EXPECT_FALSE(f.source.Dragging());
  // The first move over the target arrives as state 0 and the next as state 2. The drop comes
  // before the source hears of the end of the drag, with the target as its partner.
  EXPECT_EQ(Only(f.log, {"drag", "enddrag"}),
            (std::vector<std::string>{"t:dragover 0 5,6 yes", "t:dragover 2 7,8 yes",
                                      "t:dragdrop source 7,8", "s:enddrag target"}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(DragBetweenControls, EscapeCancelsTheDrag) {
  TDragFixture f;
  f.Mouse(QEvent::MouseButtonPress, f.source, {10, 10}, Qt::LeftButton);
  f.source.BeginDrag(true);
  f.log.clear();
  f.Mouse(QEvent::MouseMove, f.target, {5, 6}, Qt::LeftButton);
  // The key goes to the source while the mouse is over the target. The target is told with state 1
  // at the last position, the source ends with no target, and the later release must not cause a
  // drop.
  QTest::keyClick(f.source.Widget(), Qt::Key_Escape);
  Pump();
  f.Mouse(QEvent::MouseButtonRelease, f.target, {5, 6}, Qt::NoButton);
  EXPECT_EQ(Only(f.log, {"drag", "enddrag"}),
            (std::vector<std::string>{"t:dragover 0 5,6 yes", "t:dragover 1 5,6 yes",
                                      "s:enddrag none"}));
}

TEST(DragBetweenControls, ADelayedDragStartsOnceTheMouseMovedFarEnough) {
  TDragFixture f;
  f.Mouse(QEvent::MouseButtonPress, f.source, {10, 10}, Qt::LeftButton);
  // With a threshold of 5, the move from x 10 to 12 covers 2 pixels and starts nothing; the move
  // to 20 covers 10 and does.
  f.source.BeginDrag(false, 5);
  f.Mouse(QEvent::MouseMove, f.source, {12, 10}, Qt::LeftButton);
  EXPECT_FALSE(f.source.Dragging());
  f.Mouse(QEvent::MouseMove, f.source, {20, 10}, Qt::LeftButton);
  EXPECT_TRUE(f.source.Dragging());
  f.source.EndDrag(false);
  EXPECT_FALSE(f.source.Dragging());
}

}  // namespace
