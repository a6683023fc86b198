// Shared by the mouse and click tests: an editor over a small document,
// real mouse events through the window (offscreen), a clock the test sets
// and the click-watch timer fired by hand.
#pragma once

#include <QMouseEvent>
#include <QTest>

#include <string>

#include "platform/qt/input.h"
#include "platform/qt/menus.h"
#include "platform/rtl/datetime.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

namespace editor_mouse {

using namespace editor_test;

// A 40 x 20 pixel picture shown 800 x 400 twips.
inline const char* const kPicture =
    "{\\pict\\pngblip\\picw40\\pich20\\picwgoal800\\pichgoal400\n"
    "89504e470d0a1a0a0000000d49484452000000280000001408020000007024e8ec0000002449444154789c63"
    "38612337208861d4e2518b472d1eb578d4e2518b472d1eb578e4580c008a568a6e689cd0720000000049454e"
    "44ae426082}";

// A menu that writes down where it was asked to pop up.
class TRecordingMenu : public TPopupMenu {
public:
  TRecordingMenu() : TPopupMenu(nullptr) {}
  void Popup(int X, int Y) override {
    ++Count;
    At = POINT{X, Y};
  }
  int Count = 0;
  POINT At{0, 0};
};

class MouseFixture : public ::testing::Test {
public:
  void SetUp() override {
    SetTickCountSource([this] { return Now; });
  }
  void TearDown() override {
    SetTickCountSource({});
    SetAsyncKeyState(VK_LBUTTON, false);
    SetAsyncKeyState(VK_CONTROL, false);
  }

  void Open(const std::string& rtf, int width = 600, int height = 400) {
    ASSERT_TRUE(ShowLoaded(editor, rtf, width, height));
    cursor = editor.TextCursor();
    body = editor.Memo()->Body();
    cursor->MoveTo(body->FirstPar(), 0, false);
    editor.Repaint();
    Pump();
  }
  TParagraph* Par(int n) {
    TParagraph* p = body->FirstPar();
    for (int i = 0; i < n && p != nullptr; ++i) p = p->Next();
    return p;
  }
  // Just right of the left edge of a character, half way down its line.
  QPoint At(TParagraph* par, int pos) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(editor.GetTextScreenRect(par, pos, x, y, w, h, true));
    return QPoint(x + 1, y + h / 2);
  }
  QPoint At(int n, int pos) { return At(Par(n), pos); }

  QWidget* W() { return editor.Widget(); }
  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
            Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(p), QPointF(W()->mapToGlobal(p)), button, held, mods);
    QApplication::sendEvent(W(), &e);
    Pump();
  }
  void Press(QPoint p, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
    Now += 20;
    Send(QEvent::MouseButtonPress, p, b, b, mods);
  }
  void Release(QPoint p, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
    Now += 20;
    Send(QEvent::MouseButtonRelease, p, b, Qt::NoButton, mods);
  }
  void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton, Qt::KeyboardModifiers mods = {}) {
    Now += 20;
    Send(QEvent::MouseMove, p, Qt::NoButton, held, mods);
  }
  void Click(QPoint p, Qt::KeyboardModifiers mods = {}) {
    Press(p, mods);
    Release(p, mods);
  }
  // The double-click time runs out.
  void WatchEnds() {
    Now += 300;
    editor.Perform(WM_TIMER, ZqClickWatchTimerId, 0);
    Pump();
  }
  // A click decided as a single click.
  void SingleClick(QPoint p, Qt::KeyboardModifiers mods = {}) {
    Click(p, mods);
    WatchEnds();
  }

  UnicodeString Selected() { return cursor->GetSelTextW(); }
  void Options(TZqEditOptionsItem item) {
    TZqEditOptions o = editor.EditOptions();
    o.Include(item);
    editor.SetEditOptions(o);
  }
  void OptionsEx(TZqEditOptionsExItem item) {
    TZqEditOptionsEx o = editor.EditOptionsEx();
    o.Include(item);
    editor.SetEditOptionsEx(o);
  }
  void OptionsEx2(TZqEditOptionsEx2Item item) {
    TZqEditOptionsEx2 o = editor.EditOptionsEx2();
    o.Include(item);
    editor.SetEditOptionsEx2(o);
  }

  uint32_t Now = 100000;
  TFakeTimer timer;
  TLoggedEditor editor;
  TZqRTFDataCursor* cursor = nullptr;
  TZqRTFDataBlock* body = nullptr;
};

}  // namespace editor_mouse
