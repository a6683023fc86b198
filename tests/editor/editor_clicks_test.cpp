// Single and double clicks told apart without blocking, the text-object
// click events, check boxes, context menus by mouse and keyboard, and the
// word event of a press.
#include <functional>

#include "source/model/ZqObject.h"
#include "tests/editor/editor_mouse_support.h"

namespace editor_clicks {

using namespace editor_mouse;

class EditorClicks : public MouseFixture {
public:
  void CountClicks() {
    editor.OnClick = [this](TObject*, int32_t, int32_t, int32_t, bool&) { Log += "C"; };
    editor.OnDblClick = [this](TObject*, int32_t, int32_t, int32_t, bool&) { Log += "D"; };
    editor.OnKeyDown = [this](TObject*, WORD&, TShiftState) { Log += "K"; };
  }
  std::string Log;
};

// What the watch makes of a second press, a key or nothing within the
// double-click time; the word is selected only by a double click.
TEST_F(EditorClicks, SingleAndDoubleClicks) {
  struct TCase {
    const char* Name;
    std::function<void(EditorClicks&, QPoint)> Then;
    const char* Log;
    const char16_t* Selection;
  };
  const TCase cases[] = {
      {"single", [](EditorClicks& t, QPoint) { t.WatchEnds(); }, "C", u""},
      {"double", [](EditorClicks& t, QPoint p) { t.Click(p); }, "D", u"beta"},
      {"double, a pixel off",
       [](EditorClicks& t, QPoint p) { t.Click(p + QPoint(1, -1)); }, "D", u"beta"},
      // Farther away the first click is a single click and the second
      // press starts a click of its own.
      {"three pixels away",
       [](EditorClicks& t, QPoint p) {
         t.Click(p + QPoint(3, 0));
         t.WatchEnds();
       },
       "CC", u""},
      {"a key ends the wait",
       [](EditorClicks& t, QPoint) {
         QTest::keyClick(t.W(), Qt::Key_Right);
         Pump();
       },
       "CK", u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(Paragraphs({"alpha beta gamma"}));
    editor.SetFocus();
    Pump();
    CountClicks();
    Log.clear();
    const QPoint p = At(0, 7);
    Click(p);
    EXPECT_TRUE(editor.ClickWatchPending());
    EXPECT_EQ(Log, "");
    c.Then(*this, p);
    EXPECT_FALSE(editor.ClickWatchPending());
    EXPECT_EQ(Log.substr(0, std::string(c.Log).size()), c.Log);
    EXPECT_EQ(Selected(), UnicodeString(c.Selection));
    editor.OnKeyDown = nullptr;
  }
}

// The watch lasts the system's double-click time, never more than 300 ms,
// and runs on the editor's timer, not on a blocked thread.
TEST_F(EditorClicks, TheWatchTime) {
  Open(Paragraphs({"alpha beta gamma"}));
  const int saved = QApplication::doubleClickInterval();
  for (int interval : {500, 200}) {
    QApplication::setDoubleClickInterval(interval);
    timer.Started.clear();
    Click(At(0, 2));
    ASSERT_FALSE(timer.Started.empty());
    EXPECT_EQ(timer.Started.back().Id, ZqClickWatchTimerId);
    EXPECT_EQ(timer.Started.back().Elapse, std::min(interval, 300));
    WatchEnds();
    EXPECT_FALSE(timer.Running);
  }
  QApplication::setDoubleClickInterval(saved);
}

// The release of a click is handled once the watch decided: code 5 comes
// after the click's own processing.
TEST_F(EditorClicks, TheReleaseFollowsTheClick) {
  Open(Paragraphs({"alpha beta gamma"}));
  editor.OnClick = [this](TObject*, int32_t, int32_t, int32_t, bool&) {
    Log += editor.Memo()->_FMouseDown ? "pressed " : "released ";
  };
  Click(At(0, 2));
  EXPECT_TRUE(editor.Memo()->_FMouseDown);
  WatchEnds();
  EXPECT_EQ(Log, "pressed ");
  EXPECT_FALSE(editor.Memo()->_FMouseDown);
}

// The text-object click events: a click, a double click, and Ignore, which
// keeps the click from going on.
TEST_F(EditorClicks, TextObjectClickEvents) {
  Open(Document(std::string("\\pard ab") + kPicture + "cd"));
  TZqTextObj* image = Par(0)->GetObjectRef(2);
  int32_t left = 0, bottom = 0;
  ASSERT_TRUE(editor.GetObjXYBottomlineScreen(image, left, bottom, false));
  const QPoint p(left + 4, bottom - 6);
  editor.OnTextObjectClick = [&](TObject*, TZqTextObj* obj, TZqObject*, bool& ignore) {
    EXPECT_EQ(obj, image);
    Log += "c";
    ignore = true;
  };
  editor.OnTextObjectDblClick = [&](TObject*, TZqTextObj* obj, TZqObject*, bool&) {
    EXPECT_EQ(obj, image);
    Log += "d";
  };
  editor.OnClick = [this](TObject*, int32_t, int32_t, int32_t, bool&) { Log += "C"; };
  editor.OnDblClick = [this](TObject*, int32_t, int32_t, int32_t, bool&) { Log += "D"; };
  SingleClick(p);
  EXPECT_EQ(Log, "c");
  EXPECT_FALSE(editor.FAfterTextObjectClick);
  Log.clear();
  Click(p);
  Click(p);
  EXPECT_EQ(Log, "dD");
}

// With zqInteractiveFORMTextObjects a press on a check box toggles it and
// leaves the cursor where it was.
TEST_F(EditorClicks, CheckBoxes) {
  for (bool interactive : {true, false}) {
    SCOPED_TRACE(interactive);
    Open(Paragraphs({"ab", "next"}));
    cursor->MoveTo(Par(0), 1, false);
    TZqTextObj* box = editor.InputNewObject(zqobjTextObject);
    ASSERT_NE(box, nullptr);
    box->SetName(u"FORMCHECKBOX");
    box->SetParams(u"0");
    editor.ReformatAll(false, true);
    Pump();
    TZqViewOptionsEx view = editor.Memo()->ViewOptionsEx();
    if (interactive) {
      view.Include(zqInteractiveFORMTextObjects);
    } else {
      view.Exclude(zqInteractiveFORMTextObjects);
    }
    editor.Memo()->SetViewOptionsEx(view);
    cursor->MoveTo(Par(1), 2, false);
    EXPECT_TRUE(editor.DoObjectClassMouse(mbLeft, {}, 0, box, 0, 0) == interactive);
    EXPECT_EQ(ZqGetCheckboxValue(box, true), interactive);
    EXPECT_EQ(cursor->active_paragraph, Par(1));
    // A press on the box toggles it again; the cursor stays where it was.
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(editor.GetTextScreenRect(Par(0), 1, x, y, w, h, true));
    const QPoint p(x + std::max(w / 2, 1), y + h / 2);
    Press(p);
    EXPECT_EQ(editor.TextCursor()->FTextObjectUnderMouse, box);
    Release(p);
    WatchEnds();
    EXPECT_FALSE(ZqGetCheckboxValue(box, true));
    if (interactive) {
      EXPECT_EQ(cursor->active_paragraph, Par(1));
      EXPECT_EQ(cursor->active_posinpar, 2);
    }
    // Moves and releases do not toggle.
    EXPECT_FALSE(editor.DoObjectClassMouse(mbLeft, {}, 1, box, 0, 0));
    EXPECT_FALSE(editor.DoObjectClassMouse(mbLeft, {}, 2, box, 0, 0));
    EXPECT_FALSE(editor.DoObjectClassMouse(mbLeft, {}, 0, nullptr, 0, 0));
  }
}

// The picture's own menu: on the press with
// zqDontTriggerPopupInContextEvent, else on the context event.
TEST_F(EditorClicks, ImageMenu) {
  for (bool onPress : {true, false}) {
    SCOPED_TRACE(onPress);
    Open(Document(std::string("\\pard ab") + kPicture + "cd"));
    TRecordingMenu graphic;
    TRecordingMenu general;
    editor.SetGraphicPopupMenu(&graphic);
    editor.SetPopupMenu(&general);
    if (onPress) OptionsEx(zqDontTriggerPopupInContextEvent);
    TZqTextObj* image = Par(0)->GetObjectRef(2);
    ASSERT_NE(image->ObjRef(), nullptr);
    int32_t left = 0, bottom = 0;
    ASSERT_TRUE(editor.GetObjXYBottomlineScreen(image, left, bottom, false));
    const QPoint p(left + 4, bottom - 6);
    const POINT screen = editor.ClientToScreen(POINT{p.x(), p.y()});
    Press(p, {}, Qt::RightButton);
    Release(p, {}, Qt::RightButton);
    EXPECT_EQ(graphic.Count, onPress ? 1 : 0);
    editor.Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(static_cast<HWND>(&editor)),
                   MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(graphic.Count, 1);
    EXPECT_EQ(graphic.At.x, screen.x);
    EXPECT_EQ(graphic.At.y, screen.y);
    // With the option the context event gives the editor's general menu.
    EXPECT_EQ(general.Count, onPress ? 1 : 0);
    editor.SetGraphicPopupMenu(nullptr);
    editor.SetPopupMenu(nullptr);
    editor.SetEditOptionsEx(TZqEditOptionsEx{});
  }
}

// A context menu asked for by keyboard opens at the cursor.
TEST_F(EditorClicks, KeyboardMenuAtTheCursor) {
  Open(Paragraphs({"alpha beta gamma", "delta"}));
  TRecordingMenu menu;
  editor.SetPopupMenu(&menu);
  cursor->MoveTo(Par(1), 3, false);
  int32_t x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(editor.GetTextScreenRect(Par(1), 3, x, y, w, h, true));
  const POINT expected = editor.ClientToScreen(POINT{x, y});
  editor.Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(static_cast<HWND>(&editor)),
                 MAKELPARAM(-1, -1));
  EXPECT_EQ(menu.Count, 1);
  EXPECT_EQ(menu.At.x, expected.x);
  EXPECT_EQ(menu.At.y, expected.y);
  EXPECT_EQ(menu.PopupComponent(), &editor);
  editor.SetPopupMenu(nullptr);
}

// OnMouseDownWord offers the word under a right press; a handler replaces
// it with a longer word, and a selection that ended at the word's end ends
// at the new end. One undo takes it back.
TEST_F(EditorClicks, MouseDownWordReplacesTheWord) {
  Open(Paragraphs({"alpha beta gamma"}));
  Options(zqActivateUndo);
  TRecordingMenu menu;
  editor.SetPopupMenu(&menu);
  cursor->SetSelPosLen(2, 8);  // "pha beta"
  ASSERT_EQ(Selected(), u"pha beta");
  int calls = 0;
  editor._InternalOnMouseDownWord = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t,
                                        TParagraph*, int32_t, int32_t, int32_t, UnicodeString&,
                                        uint32_t&, bool&) { ++calls; };
  editor.OnMouseDownWord = [&](TObject*, TMouseButton b, TShiftState, int32_t, int32_t,
                               TParagraph* par, int32_t posinpar, int32_t cpPos, int32_t len,
                               UnicodeString& text, uint32_t&, bool&) {
    ++calls;
    EXPECT_EQ(b, mbRight);
    EXPECT_EQ(par, Par(0));
    EXPECT_EQ(posinpar, 8);
    EXPECT_EQ(cpPos, 6);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(text, u"beta");
    text = u"betamax";
  };
  const QPoint p = At(0, 8);
  const POINT screen = editor.ClientToScreen(POINT{p.x(), p.y()});
  editor.Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(static_cast<HWND>(&editor)),
                 MAKELPARAM(screen.x, screen.y));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Par(0)->GetText(false, false, false), u"alpha betamax gamma");
  EXPECT_EQ(Selected(), u"pha betamax");
  EXPECT_EQ(menu.Count, 1);
  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(Par(0)->GetText(false, false, false), u"alpha beta gamma");

  // An abort keeps the menu closed; a delimiter offers no word.
  editor._InternalOnMouseDownWord = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t,
                                        TParagraph*, int32_t, int32_t, int32_t, UnicodeString&,
                                        uint32_t&, bool& abort) { abort = true; };
  editor.OnMouseDownWord = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t,
                               TParagraph*, int32_t, int32_t, int32_t, UnicodeString&, uint32_t&,
                               bool&) { ADD_FAILURE() << "not asked after an abort"; };
  editor.Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(static_cast<HWND>(&editor)),
                 MAKELPARAM(screen.x, screen.y));
  EXPECT_EQ(menu.Count, 1);
  EXPECT_TRUE(editor.DoMouseDownWord(Par(0), 5, 0, 0, {}, mbRight));

  // Only the flag bits changed: every character keeps its index.
  editor._InternalOnMouseDownWord = nullptr;
  editor.OnMouseDownWord = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t,
                               TParagraph*, int32_t, int32_t, int32_t, UnicodeString&,
                               uint32_t& attr, bool&) { attr |= 1u << 28; };
  const uint32_t index = Par(0)->CharAttr[0] & ZqCharAttrIndexMask;
  EXPECT_TRUE(editor.DoMouseDownWord(Par(0), 2, 0, 0, {}, mbLeft));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Par(0)->CharAttr[static_cast<size_t>(i)], index | (1u << 28)) << i;
  }
  EXPECT_EQ(Par(0)->CharAttr[5] & (1u << 28), 0u);
  editor.SetPopupMenu(nullptr);
}

// The application's link test names the run between link delimiters.
TEST_F(EditorClicks, WebLinkThroughTheTestEvent) {
  Open(Paragraphs({"see shop.example now"}));
  EXPECT_EQ(editor.GetWebLinkAt(Par(0), 6), u"");
  editor.OnTestForLinkEvent = [&](TObject*, TParagraph*, int32_t& pos, int32_t& len,
                                  bool& isLink) {
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(len, 12);
    isLink = true;
  };
  EXPECT_EQ(editor.GetWebLinkAt(Par(0), 6), u"shop.example");
  editor.OnTestForLinkEvent = [&](TObject*, TParagraph*, int32_t&, int32_t&, bool& isLink) {
    isLink = false;
  };
  EXPECT_EQ(editor.GetWebLinkAt(Par(0), 6), u"");
  EXPECT_EQ(editor.GetWebLinkAt(nullptr, 0), u"");
}

}  // namespace editor_clicks
