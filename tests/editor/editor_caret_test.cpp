// The editor's caret: when it hides, how it sizes the system caret, what
// an editor without the focus does, and the process-wide blink setting.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/qt/input.h"
#include "platform/qt/message_queue.h"
#include "platform/ui/window.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"

namespace {

// A caret whose cursor rectangle the test sets.
class TScriptedCaret : public TZqCaret {
public:
  using TZqCaret::TZqCaret;
  int32_t x = 10, y = 20, w = 2, h = 16;
  bool known = true;
  bool CursorGeometry(int32_t& X, int32_t& Y, int32_t& W, int32_t& H) override {
    X = x;
    Y = y;
    W = w;
    H = h;
    return known;
  }
};

// The system caret as a record: who owns it, its size and place, the
// blink times set.
class TCaretRecorder {
public:
  TCaretRecorder() : FSaved(ZqSystemCaret()) {
    ZqSystemCaret().Create = [this](HWND window, int w, int h) {
      Owner = window;
      Width = w;
      Height = h;
      Shown = false;
      ++Creates;
      return true;
    };
    ZqSystemCaret().Destroy = [this] {
      Owner = nullptr;
      Shown = false;
      return true;
    };
    ZqSystemCaret().Show = [this](HWND window) {
      Shown = window == Owner && Owner != nullptr;
      return Shown;
    };
    ZqSystemCaret().SetPos = [this](int x, int y) {
      X = x;
      Y = y;
      return Owner != nullptr;
    };
    ZqSystemCaret().SetBlinkTime = [this](uint32_t ms) {
      BlinkTimes.push_back(ms);
      return true;
    };
  }
  ~TCaretRecorder() { ZqSystemCaret() = FSaved; }
  TCaretRecorder(const TCaretRecorder&) = delete;
  TCaretRecorder& operator=(const TCaretRecorder&) = delete;

  HWND Owner = nullptr;
  int Width = 0, Height = 0, X = 0, Y = 0;
  bool Shown = false;
  int Creates = 0;
  std::vector<uint32_t> BlinkTimes;

private:
  TZqSystemCaretService FSaved;
};

class TCaretEditor : public TZqCustomRtfEdit {
public:
  TCaretEditor() : TZqCustomRtfEdit(nullptr) {
    SetBounds(0, 0, 300, 200);
    FCaret = std::make_unique<TScriptedCaret>(this, Memo());
    Memo()->RTFData();
    Memo()->Cursor()->SetRTFData(Memo()->Body());
  }
  TScriptedCaret& caret() { return static_cast<TScriptedCaret&>(*FCaret); }
};

class EditorCaret : public ::testing::Test {
protected:
  EditorCaret() {
    editor.Show();
    editor.HandleNeeded();
    editor.SetFocus();
    editor.caret().SetVisible(true);
  }
  ~EditorCaret() override { ::SetFocus(nullptr); }
  TCaretRecorder system;
  TCaretEditor editor;
};

TEST_F(EditorCaret, HidesForASelectionUnlessTheOptionsKeepIt) {
  TZqRTFDataBlock* body = editor.Memo()->Body();
  body->FirstPar()->Insert(0, u"hello", 0);
  TZqRTFDataCursor* cursor = editor.Memo()->Cursor();
  struct Case {
    const char* what;
    bool selected;
    TZqClipboardOptions options;
    bool lockSelection;
    bool shown;
  };
  const Case cases[] = {
      {"no selection", false, {}, false, true},
      {"five characters selected", true, {}, false, false},
      {"selected, the options keep the caret", true, {zqDontHideCaret}, false, true},
      {"selected during a drag", true, {}, true, true},
      {"selected during a drag that keeps the cursor",
       true,
       {zqcoDontMoveCursorDuringDrag},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cursor->HideSelection();
    cursor->active_paragraph = body->FirstPar();
    cursor->active_posinpar = 0;
    if (c.selected) cursor->SelectAll(body);
    cursor->SetLockSelection(c.lockSelection);
    editor.SetClipboardOptions(c.options);
    editor.caret().UpdatePos();
    EXPECT_EQ(editor.caret().active(), c.shown);
    EXPECT_EQ(system.Owner, c.shown ? editor.Handle() : nullptr);
    cursor->SetLockSelection(false);
  }
}

TEST_F(EditorCaret, FollowsTheCursorAndRemakesTheSystemCaretOnASizeChange) {
  TScriptedCaret& caret = editor.caret();
  caret.UpdatePos();
  ASSERT_TRUE(caret.active());
  EXPECT_EQ(system.Owner, editor.Handle());
  EXPECT_EQ(system.Height, 16);
  EXPECT_TRUE(system.Shown);

  struct Step {
    const char* what;
    int32_t w, h;
    int expectW, expectH;
  };
  const Step steps[] = {
      {"a taller line", 2, 30, 2, 30},
      {"a height of 2 on a change", 2, 2, 2, 4},
      {"a width of 0", 0, 4, 1, 4},
      {"a negative width", -3, 4, -3, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    caret.w = s.w;
    caret.h = s.h;
    caret.x += 5;
    caret.UpdatePos();
    EXPECT_TRUE(caret.active());
    EXPECT_EQ(caret.FSw, s.expectW);
    EXPECT_EQ(caret.FSh, s.expectH);
    EXPECT_EQ(system.Height, s.expectH);
    EXPECT_EQ(system.Width, s.expectW);
    EXPECT_EQ(system.X, caret.x);
    EXPECT_EQ(system.Y, caret.y);
  }

  // Where the engine has no rectangle the size stays.
  caret.known = false;
  caret.h = 50;
  caret.UpdatePos();
  EXPECT_EQ(caret.FSh, 4);
}

TEST_F(EditorCaret, AnEditorWithoutTheFocusShowsNoSystemCaret) {
  ::SetFocus(nullptr);
  ASSERT_FALSE(editor.Focused());
  TScriptedCaret& caret = editor.caret();
  caret.UpdatePos();
  EXPECT_FALSE(caret.active());
  EXPECT_TRUE(caret.created);
  EXPECT_EQ(system.Owner, nullptr);

  caret.SetDisabled(true);
  EXPECT_FALSE(caret.created);
  caret.MakeSystemCaret();
  EXPECT_FALSE(caret.created);  // a disabled caret makes none
}

TEST_F(EditorCaret, TheBlinkTimeChangesOnlyWhenTheSettingDiffers) {
  const uint32_t savedTime = ZqCaretBlinkTime;
  const bool savedState = ZqCaretBlinkState;
  TCaretEditor other;
  other.Show();
  other.HandleNeeded();
  other.caret().SetVisible(true);
  // Shown, the other editor may have taken the focus and shown its caret;
  // the test starts from nobody focused.
  ::SetFocus(nullptr);
  system.BlinkTimes.clear();
  // Each new editor hands its setting to the process; here the system does
  // not blink.
  ZqCaretBlinkTime = 400;
  ZqCaretBlinkState = false;

  editor.SetFocus();
  ASSERT_TRUE(editor.Focused());
  editor.caret().Setblink(true);  // focused: blinking where the system does not
  EXPECT_EQ(system.BlinkTimes, std::vector<uint32_t>{400});
  EXPECT_TRUE(ZqCaretBlinkState);

  // The focus shows the other caret with its setting, the one the system
  // has now.
  other.caret().FSblink = true;
  other.SetFocus();
  other.caret().MakeSystemCaret();  // the same setting: the system keeps its time
  EXPECT_EQ(system.BlinkTimes, std::vector<uint32_t>{400});
  EXPECT_EQ(system.Owner, other.Handle());
  other.caret().Setblink(false);
  EXPECT_EQ(system.BlinkTimes, (std::vector<uint32_t>{400, 65535}));
  EXPECT_FALSE(ZqCaretBlinkState);

  editor.caret().Setblink(false);  // not focused: nothing reaches the system
  EXPECT_EQ(system.BlinkTimes.size(), 2u);
  ::SetFocus(nullptr);
  ZqCaretBlinkTime = savedTime;
  ZqCaretBlinkState = savedState;
}

}  // namespace
