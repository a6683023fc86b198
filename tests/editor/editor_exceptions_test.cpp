// Failures inside the editor's events (keys, painting, its timer, the
// layout of a document that runs out of pages) are shown in a box once and
// leave the document as it was; the editor goes on working.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/dialogs.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

class EditorExceptions : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedTitle = Application().Title();
    Application().SetTitle(u"Quorvex Test");
    SetMessageBoxResponder([this](const TMessageBoxRequest& r) {
      Boxes.push_back(r);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxResponder({});
    Application().SetTitle(FSavedTitle);
  }
  void Open(const std::vector<std::string>& texts) {
    editor.SetBounds(0, 0, 500, 300);
    editor.HandleNeeded();
    editor.Show();
    editor.Widget()->show();
    ASSERT_TRUE(LoadRTF(editor, Paragraphs(texts)));
    ASSERT_TRUE(editor.CheckHasBody());
    editor.ReformatAll(false, false);
    editor.SetFocus();
    Pump();
    editor.Clear();
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> list;
    for (TParagraph* par = editor.Memo()->Body()->FirstPar(); par != nullptr; par = par->NextPar())
      list.push_back(Utf8Encode(par->WideText()));
    return list;
  }
  std::vector<UnicodeString> BoxTexts() const {
    std::vector<UnicodeString> texts;
    for (const TMessageBoxRequest& r : Boxes) texts.push_back(r.Text);
    return texts;
  }
  // A code posted after the failure still reaches the editor.
  bool QueueGoesOn() {
    editor.Clear();
    editor.StartUpdate(71, 0);
    Pump();
    return editor.Count(71) == 1;
  }

  TLoggedEditor editor;
  std::vector<TMessageBoxRequest> Boxes;

private:
  UnicodeString FSavedTitle;
};

TEST_F(EditorExceptions, AFailingKeyHandlerLeavesTheTextAsItWas) {
  Open({"hello"});
  struct TCase {
    const char* Name;
    std::function<void()> Arm;
    Qt::Key Key;
    const char16_t* Message;
  };
  const TCase cases[] = {
      {"key-down handler",
       [&] {
         editor.OnKeyDown = [](TObject*, WORD& key, TShiftState) {
           if (key == 'X') throw Exception("No X here");
         };
       },
       Qt::Key_X, u"No X here"},
      {"key-press handler",
       [&] {
         editor.OnKeyPress = [](TObject*, char16_t& key) {
           if (key == u'y') throw Exception("No y here");
         };
       },
       Qt::Key_Y, u"No y here"},
      {"change check",
       [&] { editor.BeforeChange = [](TObject*, bool&) { throw Exception("The text is locked"); }; },
       Qt::Key_Z, u"The text is locked"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.clear();
    c.Arm();
    QTest::keyClick(editor.Widget(), c.Key);
    Pump();
    ASSERT_EQ(BoxTexts(), std::vector<UnicodeString>{c.Message});
    EXPECT_EQ(Boxes[0].Caption, u"Quorvex Test");
    EXPECT_EQ(Texts(), std::vector<std::string>{"hello"});
    EXPECT_FALSE(editor.Modified());
    EXPECT_TRUE(QueueGoesOn());
    editor.OnKeyDown = nullptr;
    editor.OnKeyPress = nullptr;
    editor.BeforeChange = nullptr;
  }
  // The editor still types.
  QTest::keyClick(editor.Widget(), Qt::Key_A);
  Pump();
  EXPECT_EQ(Texts(), std::vector<std::string>{"ahello"});
  EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(EditorExceptions, AFailingPaintIsShownOnce) {
  Open({"hello"});
  editor.OnPaint = [](TObject*) { throw Exception("Cannot paint"); };
  for (int i = 0; i < 4; ++i) {
    editor.Repaint();
    Pump();
  }
  EXPECT_EQ(BoxTexts(), std::vector<UnicodeString>{u"Cannot paint"});
  EXPECT_EQ(Boxes[0].Caption, u"Quorvex Test");
  EXPECT_EQ(Texts(), std::vector<std::string>{"hello"});
  EXPECT_TRUE(QueueGoesOn());
  editor.OnPaint = nullptr;
  QTest::keyClick(editor.Widget(), Qt::Key_B);
  Pump();
  EXPECT_EQ(Texts(), std::vector<std::string>{"bhello"});
  EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(EditorExceptions, AFailingStepOfTheTimerIsShown) {
  // The editor's timer on a real one of the window layer, quick; which of
  // them run is written down.
  std::set<uintptr_t> running;
  const TZqEditorTimerService saved = ZqEditorTimerService();
  ZqEditorTimerService().Start = [&running](HWND window, uintptr_t id, UINT) {
    running.insert(id);
    return SetTimer(window, id, 5, nullptr);
  };
  ZqEditorTimerService().Stop = [&running](HWND window, uintptr_t id) {
    running.erase(id);
    return KillTimer(window, id);
  };
  Open({"hello"});
  editor.OnDelayedUpdate = [](TObject*, int32_t& code, int32_t) {
    if (code == 70) throw Exception("Cannot synchronise");
  };
  editor.DelayedInvalidate(5);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Pump();
        return !Boxes.empty();
      },
      60000));
  Pump();
  // The failing step stopped the timer: the failure is shown once.
  EXPECT_TRUE(running.empty());
  EXPECT_EQ(BoxTexts(), std::vector<UnicodeString>{u"Cannot synchronise"});
  EXPECT_EQ(Boxes[0].Caption, u"Quorvex Test");
  EXPECT_EQ(Texts(), std::vector<std::string>{"hello"});
  EXPECT_FALSE(editor.InWaitForPaintEditor());
  editor.OnDelayedUpdate = nullptr;
  EXPECT_TRUE(QueueGoesOn());
  ZqEditorTimerService() = saved;
}

}  // namespace

namespace {

// A page with no room for a line: the layout runs into the page limit.
TEST_F(EditorExceptions, ADocumentPastThePageLimitIsReportedOnceAndStaysEditable) {
  for (TZqLayoutMode mode : {zqlayFullLayout, zqlayPageGap}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Boxes.clear();
    TLoggedEditor ed;
    ed.SetLayoutMode(mode);
    ed.SetBounds(0, 0, 500, 300);
    ed.HandleNeeded();
    ed.Show();
    ed.Widget()->show();
    ed.SetFocus();
    Pump();
    ASSERT_TRUE(ed.CheckHasBody());
    // Loaded as a file is: the text arrives and its layout is asked for.
    ASSERT_TRUE(LoadRTF(ed, Document("{\\header \\pard head\\par}\\pard abc\\par def",
                                     "\\paperh240\\margt0\\margb0")));
    ed.DelayedReformat();
    Pump();
    ASSERT_EQ(BoxTexts(), std::vector<UnicodeString>{u"Page too small [5000]"});
    EXPECT_EQ(Boxes[0].Caption, u"Quorvex Test");
    // The desk shows the pages laid out so far.
    TZqRTFDataBlock* body = ed.Memo()->Body();
    EXPECT_GT(body->PageList().Count(), 1);
    EXPECT_EQ(ed.Memo()->PaintPageCount(), body->PageList().Count());

    // Painting, sizing and zooming try nothing again.
    for (int i = 0; i < 3; ++i) {
      ed.Repaint();
      Pump();
    }
    ed.Widget()->resize(420, 260);
    Pump();
    ed._UpdateAfterZoom = true;  // a zoom lays out again
    ed.SetZooming(80);
    Pump();
    EXPECT_EQ(Boxes.size(), 1u);

    // The editor goes on: a change of the text is laid out again (and
    // fails again), a page with room lays out.
    QTest::keyClick(ed.Widget(), Qt::Key_A);
    Pump();
    EXPECT_EQ(Boxes.size(), 2u);
    TTextHeader& h = ed.RTFData()->Header();
    h.SetPageHeight(15840);
    h.SetTopMargin(1440);
    h.SetBottomMargin(1440);
    ed.DelayedReformat();
    Pump();
    EXPECT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(body->PageList().Count(), 1);
    EXPECT_EQ(ed.Memo()->PaintPageCount(), 1);
    std::vector<std::string> texts;
    for (TParagraph* par = body->FirstPar(); par != nullptr; par = par->NextPar())
      texts.push_back(Utf8Encode(par->WideText()));
    EXPECT_EQ(texts, (std::vector<std::string>{"aabc", "def"}));
  }
}

}  // namespace
