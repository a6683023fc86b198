// The editor's window messages: the dialog code and Tab, focus gained and
// lost, the rich-edit compatible messages, the clipboard messages, the
// scroll bars and the wheel, the input method and dropped files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/input.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoMessages.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// An editor that writes down the notifications its handler hears and the
// clipboard commands the messages call.
class TMessageEditor : public TLoggedEditor {
public:
  // Code comes in by reference, so it is written down before the base handler runs. Heard
  // therefore keeps the value as it was sent, even if the base changes it.
  void HandleEngineBroadcast(TZqRTFEngineBasis* Engine, int32_t& Code, TObject* Param) override {
    Heard.push_back(Code);
    TLoggedEditor::HandleEngineBroadcast(Engine, Code, Param);
  }
  // While RealClipboard is off, the cut, copy and paste overrides log the call and stop there. A
  // test of the message dispatch then changes neither the document nor the clipboard.
  void CutToClipboard() override {
    Commands.push_back("cut");
    if (RealClipboard) TLoggedEditor::CutToClipboard();
  }
  void CopyToClipboard(bool CompleteText) override {
    Commands.push_back(CompleteText ? "copy all" : "copy");
    if (RealClipboard) TLoggedEditor::CopyToClipboard(CompleteText);
  }
  void PasteFromClipboard(TZqPasteTextMode Mode) override {
    Commands.push_back(Mode == zqPasteStandard ? "paste" : "paste other");
    if (RealClipboard) TLoggedEditor::PasteFromClipboard(Mode);
  }
  // Unlike the three clipboard overrides, this one forwards to the base whatever RealClipboard
  // says, so the selection is really cleared. The log entry is built from the flags: both set
  // gives "clear protected moved", neither gives plain "clear".
  bool ClearSelection(bool OverwriteProtection, bool UpdateCursorPosition) override {
    Commands.push_back(std::string("clear") + (OverwriteProtection ? " protected" : "") +
                       (UpdateCursorPosition ? " moved" : ""));
    return TLoggedEditor::ClearSelection(OverwriteProtection, UpdateCursorPosition);
  }
  // Counts since Heard was last emptied, so a test that wants an exact number clears Heard just
  // before the step it looks at.
  int HeardCount(int32_t code) const {
    return static_cast<int>(std::count(Heard.begin(), Heard.end(), code));
  }
  std::vector<int32_t> Heard;
  std::vector<std::string> Commands;
  // Turned on by a test that needs the text to travel through the clipboard. It must be set before
  // the message is sent.
  bool RealClipboard = false;
};

// The text of every paragraph of the body, one string each.
std::vector<std::u16string> Paragraphs(TZqCustomRtfEdit& editor) {
  // Tables are left out, so an index into the result matches the paragraph's place in the body
  // only while no table comes before it.
  std::vector<std::u16string> list;
  for (TParagraph* par = editor.Memo()->Body()->FirstPar(); par != nullptr; par = par->Next())
    if (!par->IsTable()) list.push_back(par->WideText());
  return list;
}

std::string Narrow(const std::u16string& text) { return Utf8Encode(text); }

// A shown editor holding a small document, its window's codes run.
class EditorMessages : public ::testing::Test {
protected:
  // A failed ASSERT in here returns from Open alone. When a test body calls it, that body still
  // runs on; when a fixture's SetUp calls it, GoogleTest sees the fatal failure and skips the
  // body.
  void Open(const std::string& rtf, int width = 400, int height = 300) {
    ASSERT_TRUE(ShowLoaded(editor, rtf, width, height));
    // Loading and showing already cause calls and notifications, so the logs start empty from
    // here. The loaded text stays: the tests read it right after Open.
    editor.Clear();
    editor.Heard.clear();
    editor.Commands.clear();
  }
  // The wheel tests install a tick source that captures a local variable by reference. It is
  // dropped here so that no later test calls it after that variable is gone. A derived fixture
  // with its own TearDown has to call this one.
  void TearDown() override { SetTickCountSource({}); }
  TZqRTFDataCursor* Cursor() { return editor.Memo()->Cursor(); }

  // Members are built in this order and destroyed in reverse, so the timer exists before the
  // editor and outlives it.
  TFakeTimer timer;
  TMessageEditor editor;
};

// ---------------------------------------------------------- dialog code

TEST_F(EditorMessages, TheDialogCodeTakesTabOnlyWithWantTabs) {
  Open("{\\rtf1 ab\\par}");
  struct Case {
    bool wantTabs;
    LRESULT code;
  };
  // The two answers differ in a single bit: 0x87 - 0x85 = 0x02, which Windows calls DLGC_WANTTAB.
  // The remaining bits must be the same with and without the option.
  for (const Case c : {Case{true, 0x87}, Case{false, 0x85}}) {
    editor.SetWantTabs(c.wantTabs);
    EXPECT_EQ(editor.Perform(WM_GETDLGCODE, 0, 0), c.code) << c.wantTabs;
  }
}

TEST_F(EditorMessages, TabStaysInTheEditorOrMovesTheFocus) {
  // The editor and a line edit share one form so that Tab has somewhere to go. With WantTabs the
  // key reaches OnKeyDown and the focus stays; without it the focus moves to the line edit and
  // OnKeyDown never sees the key.
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  editor.SetBounds(0, 0, 300, 200);
  editor.SetTabStop(true);
  layout->addWidget(editor.Widget());
  // The form gives the editor's widget back before it goes.
  struct TGiveBack {
    QWidget* widget;
    // giveBack is declared after form, so it is destroyed first, also when an ASSERT leaves the
    // test early. A QWidget deletes its children, and without this the form would delete the
    // widget of an editor that lives on in the fixture.
    ~TGiveBack() { widget->setParent(nullptr); }
  } giveBack{editor.Widget()};
  auto* next = new QLineEdit(&form);
  layout->addWidget(next);
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(LoadRTF(editor, "{\\rtf1 ab\\par}"));
  ASSERT_TRUE(editor.CheckHasBody());
  Pump();
  for (const bool wantTabs : {true, false}) {
    editor.SetWantTabs(wantTabs);
    // The focus is set anew in each pass and checked before the key goes out; otherwise the result
    // could reflect where the focus was before rather than what Tab did.
    editor.Widget()->setFocus(Qt::OtherFocusReason);
    Pump();
    ASSERT_TRUE(editor.Widget()->hasFocus());
    int tabs = 0;
    editor.OnKeyDown = [&](TObject*, WORD& key, TShiftState) { tabs += key == VK_TAB; };
    QTest::keyClick(editor.Widget(), Qt::Key_Tab);
    Pump();
    EXPECT_EQ(editor.Widget()->hasFocus(), wantTabs) << wantTabs;
    EXPECT_EQ(next->hasFocus(), !wantTabs) << wantTabs;
    EXPECT_EQ(tabs, wantTabs ? 1 : 0) << wantTabs;
  }
}

// ------------------------------------------------------------------ focus

TEST_F(EditorMessages, FocusMovesBetweenEditorsWithNotificationsCaretAndSelections) {
  Open("{\\rtf1 abcdef\\par}");
  TMessageEditor other;
  other.SetBounds(0, 0, 300, 200);
  other.HandleNeeded();
  other.Show();
  ASSERT_TRUE(LoadRTF(other, "{\\rtf1 ghijkl\\par}"));
  ASSERT_TRUE(other.CheckHasBody());
  Pump();
  // Nobody has the focus to begin with.
  ::SetFocus(nullptr);
  Pump();
  // Cleared after the focus was taken away and the events were pumped, so the counts below start
  // at zero for both editors from a state where neither is focused.
  editor.Heard.clear();
  other.Heard.clear();
  int entered = 0;
  int setFocus = 0;
  editor.OnEnter = [&](TObject*) { ++entered; };
  editor.OnSetFocus = [&](TObject*) { ++setFocus; };
  // A fixed clock lets the recorded enter time be compared exactly with 5000.
  SetTickCountSource([] { return 5000u; });

  editor.SetFocus();
  EXPECT_EQ(LastFocusedEditor, &editor);
  // In this test 1037 is what an editor's handler hears when it gains the focus, and 1038 when it
  // loses it.
  EXPECT_EQ(editor.HeardCount(1037), 1);
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(setFocus, 1);
  EXPECT_EQ(editor.FLastEnterTick, 5000u);
  EXPECT_TRUE(editor.Caret()->active());
  EXPECT_TRUE(editor.Caret()->Visible());
  // Asked again while focused: OnSetFocus stays quiet.
  editor.SetFocus();
  EXPECT_EQ(setFocus, 1);

  // The editor selects and hides its selection when another gets the
  // focus; the other shows its own again.
  TZqViewOptions view = editor.Memo()->ViewOptions();
  view.Include(zqHideSelectionNonFocussedAndInactive);
  editor.Memo()->SetViewOptions(view);
  // Position 1 and length 3 select "bcd" of "abcdef"; positions count from 0.
  editor.SetSelPosLen(1, 3, false);
  ASSERT_TRUE(Cursor()->IsSelected());
  TZqViewOptions otherView = other.Memo()->ViewOptions();
  otherView.Include(zqHideSelectionNonFocussed);
  other.Memo()->SetViewOptions(otherView);
  other.SetSelPosLen(0, 2, false);
  // Both buffers are declared valid by hand after the options and selections are set, since those
  // calls could have touched them too. A false value further down can then come only from the
  // focus change.
  editor.Memo()->_DBufferIsValid = true;
  other.Memo()->_DBufferIsValid = true;

  other.SetFocus();
  EXPECT_EQ(LastFocusedEditor, &other);
  EXPECT_EQ(editor.HeardCount(1038), 1);
  EXPECT_EQ(other.HeardCount(1037), 1);
  EXPECT_FALSE(editor.Caret()->active());
  // The other editor's selection keeps its caret from blinking.
  EXPECT_TRUE(other.Caret()->Visible());
  EXPECT_FALSE(other.Caret()->active());
  EXPECT_FALSE(editor.Memo()->_DBufferIsValid) << "the inactive selection is painted away";
  EXPECT_FALSE(other.Memo()->_DBufferIsValid) << "the focused selection is painted again";

  // Without the option the other editor's buffer stays.
  view.Exclude(zqHideSelectionNonFocussedAndInactive);
  editor.Memo()->SetViewOptions(view);
  other.Memo()->_DBufferIsValid = true;
  editor.Memo()->_DBufferIsValid = true;
  editor.SetFocus();
  EXPECT_EQ(other.HeardCount(1038), 1);
  EXPECT_EQ(LastFocusedEditor, &editor);
}

TEST_F(EditorMessages, FocusOptionsRefuseTheFocusOrKeepTheCaretOff) {
  Open("{\\rtf1 abcdef\\par}");
  ::SetFocus(nullptr);
  Pump();
  editor.Heard.clear();
  TZqEditOptionsEx options = editor.EditOptionsEx();
  // This option refuses the focus outright: SetFocus leaves the editor unfocused and not even the
  // 1037 notification is sent.
  options.Include(zqDisableGetFocus);
  editor.SetEditOptionsEx(options);
  editor.SetFocus();
  EXPECT_FALSE(editor.Focused());
  EXPECT_EQ(editor.HeardCount(1037), 0);

  // The refusing option has to go first, or SetFocus would be turned down again and the caret
  // option could not be observed. With the caret disabled the focus itself is still taken.
  options.Exclude(zqDisableGetFocus);
  options.Include(zqDisableCaret);
  editor.SetEditOptionsEx(options);
  editor.SetFocus();
  EXPECT_TRUE(editor.Focused());
  EXPECT_TRUE(editor.Caret()->Disabled());
  EXPECT_FALSE(editor.Caret()->active());
  EXPECT_FALSE(editor.Caret()->Visible());
}

TEST_F(EditorMessages, LosingTheFocusInFormCompletionLeavesTheField) {
  Open("{\\rtf1 abc\\par}");
  TParagraph* par = Cursor()->RTFData()->FirstPar();
  auto obj = std::make_unique<TZqTextObj>();
  obj->_SetObjType(zqobjMergeField);
  obj->SetName(u"city");
  // The raw pointer is taken before the object moves into the paragraph, because obj is empty
  // after that. The handler later compares the object it is given with this pointer.
  TZqTextObj* field = obj.get();
  par->Insert(1, std::move(obj), u'\x01', 0);
  editor.SetFocus();
  Cursor()->MoveTo(par, 1, false);
  std::vector<std::string> seen;
  editor.OnEditFieldFocus = [&](TObject*, const UnicodeString& name, bool enter, TZqTextObj* obj,
                                bool&) {
    seen.push_back(Utf8Encode(name) + (enter ? " in" : " out"));
    EXPECT_EQ(obj, field);
  };
  // The message is sent straight to the editor, so its handler runs without any other window
  // taking the focus.
  editor.Perform(WM_KILLFOCUS, 0, 0);
  EXPECT_TRUE(seen.empty()) << "only in form completion";
  editor.SetFocus();
  editor.Memo()->SetProtectedProp({ppAllExceptForEditFields});
  // The cursor is put on the field again after the protection changed. The final check also shows
  // that neither this move nor SetFocus reports entering the field: "city out" is the one entry.
  Cursor()->MoveTo(par, 1, false);
  editor.Perform(WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(seen, std::vector<std::string>{"city out"});
}

// A paragraph object whose popup button takes the mouse messages over it.
class TPopupObject : public TCustomParagraphObj {
public:
  TPopupObject() : TCustomParagraphObj(7) {}
  // Notes who sent the message and the point unpacked from LParam. The macros give signed values,
  // so a point left of or above the origin would show as negative.
  void Perform(TObject* Sender, TZqRTFEngineBasis* Engine, const TZqPopupParagraphObjRect&,
               uint32_t Msg, uintptr_t, intptr_t LParam) override {
    (void)Engine;
    Got.push_back({Sender, Msg, GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)});
  }
  struct TGot {
    TObject* Sender;
    uint32_t Msg;
    int X, Y;
  };
  std::vector<TGot> Got;
};

TEST_F(EditorMessages, MouseMessagesOverAPopupButtonGoToItsObject) {
  Open("{\\rtf1 abc\\par}");
  TPopupObject object;
  TZqRTFEnginePaint* engine = editor.Memo();
  TZqPopupParagraphObjRect button;
  button.Visible = true;
  button.scRect = RECT{100, 50, 120, 64};
  button.ParagraphObj = &object;
  // The button is placed in the engine by hand instead of being painted. The list and its count
  // are separate fields and have to be kept in step, here one entry and a count of 1.
  engine->FPopupRect.assign(1, button);
  engine->FPopupRectCount = 1;
  int pressed = 0;
  editor.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++pressed; };

  // The point is handed on relative to the button's corner at 100, 50: 105 - 100 = 5 and 57 - 50 =
  // 7.
  editor.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(105, 57));
  // The last pixel that still belongs to the button, as the right and bottom edges of a RECT, here
  // 120 and 64, lie outside it.
  editor.Perform(WM_MOUSEMOVE, 0, MAKELPARAM(119, 63));
  ASSERT_EQ(object.Got.size(), 2u);
  EXPECT_EQ(object.Got[0].Sender, &editor);
  EXPECT_EQ(object.Got[0].Msg, WM_LBUTTONDOWN);
  EXPECT_EQ(object.Got[0].X, 5) << "relative to the button";
  EXPECT_EQ(object.Got[0].Y, 7);
  EXPECT_EQ(object.Got[1].Msg, WM_MOUSEMOVE);
  EXPECT_EQ(pressed, 0) << "the editor does not see them";

  // A point outside the button takes the normal way: the object gets nothing more and the editor's
  // OnMouseDown fires.
  editor.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
  EXPECT_EQ(object.Got.size(), 2u);
  EXPECT_EQ(pressed, 1);
  // The list points to the local object, so the entry is removed before that object goes out of
  // scope and the fixture's editor lives on.
  engine->FPopupRectCount = 0;
  engine->FPopupRect.clear();
}

// ------------------------------------------------------------- rich edit

class EditorRichEdit : public EditorMessages {
protected:
  void SetUp() override {
    // Positions in the rich-edit messages run through the whole text, and a paragraph end counts
    // as one: a is 0, b is 1, the return is 2, c is 3 and d is 4.
    Open("{\\rtf1 ab\\par cd\\par}");
    editor.SetHandleRichEditMsg(true);
  }
};

TEST_F(EditorRichEdit, TextRangesAcrossParagraphs) {
  // cpMaxAfter is the upper end as the message leaves it in the range. For 0 and -1 no text is
  // written, but the -1 is replaced by 6: two letters and a paragraph end, twice over.
  struct Case {
    int32_t cpMin, cpMax;
    std::u16string text;  // what is written, "#" where nothing is
    int32_t cpMaxAfter;
  };
  const Case cases[] = {
      {0, 5, u"ab\rcd", 5},
      {0, -1, u"#", 6},
      {1, 4, u"b\rc", 4},
      {3, 5, u"cd", 5},
      {0, 2, u"ab", 2},
  };
  for (const Case& c : cases) {
    char16_t buffer[16];
    // The filler shows which units were written. The longest expected text needs 5 units and a
    // zero, so 16 leave room.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    TEXTRANGEW range;
    range.chrg = {c.cpMin, c.cpMax};
    range.lpstrText = buffer;
    EXPECT_EQ(editor.Perform(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 1);
    // Where nothing may be written, checking that the first unit still holds the filler is enough;
    // a text or a lone terminator would have replaced it.
    const std::u16string written = c.text == u"#" ? std::u16string(1, buffer[0])
                                                  : std::u16string(buffer, c.text.size());
    EXPECT_EQ(Narrow(written), Narrow(c.text)) << c.cpMin << ".." << c.cpMax;
    if (c.text != u"#") {
      // The terminator directly follows the text: for 1 to 4 the units 0 to 2 hold b, return and
      // c, and unit 3 holds the zero.
      EXPECT_EQ(buffer[c.text.size()], u'\0');
    }
    EXPECT_EQ(range.chrg.cpMax, c.cpMaxAfter) << c.cpMin << ".." << c.cpMax;
  }
  EXPECT_EQ(editor.Perform(EM_GETTEXTRANGE, 0, 0), 0);
}

TEST_F(EditorRichEdit, SelectionsThroughTheMessages) {
  // The range 1 to 4 covers b, the paragraph end and c, so the selection crosses from one
  // paragraph into the next.
  CHARRANGE range{1, 4};
  EXPECT_EQ(editor.Perform(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range)), 1);
  int32_t start = -1;
  int32_t end = -1;
  editor.Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 4);
  // Only the values asked for are written.
  int32_t onlyEnd = -1;
  editor.Perform(EM_GETSEL, 0, reinterpret_cast<LPARAM>(&onlyEnd));
  EXPECT_EQ(onlyEnd, 4);

  // Values the message would not produce itself, so the check proves that both fields were
  // written.
  CHARRANGE got{-7, -7};
  EXPECT_EQ(editor.Perform(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got)), 1);
  EXPECT_EQ(got.cpMin, 1);
  EXPECT_EQ(got.cpMax, 4);

  // Equal ends take the selection away.
  range = {2, 2};
  // Setting an empty range still answers 1, whereas reading it back answers 0 and writes 0 and 0,
  // not the 2 and 2 that were set.
  EXPECT_EQ(editor.Perform(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range)), 1);
  EXPECT_FALSE(Cursor()->IsSelected());
  EXPECT_EQ(editor.Perform(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got)), 0);
  EXPECT_EQ(got.cpMin, 0);
  EXPECT_EQ(got.cpMax, 0);

  // 0 and -1 select everything.
  range = {0, -1};
  editor.Perform(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  int32_t pos = 0;
  int32_t len = 0;
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 0);
  // Five units are "ab", the return and "cd". The test leaves open whether the closing paragraph
  // end is part of the selection.
  EXPECT_GE(len, 5);

  // Reversed ends select from the smaller one.
  range = {4, 1};
  // The smaller end becomes the position and the distance the length: 4 and 1 give position 1 and
  // length 3. EM_SETSEL with 5 and 3 likewise gives 3 and 2.
  editor.Perform(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(len, 3);
  editor.Perform(EM_SETSEL, 5, 3);
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(len, 2);
  editor.Perform(EM_SETSEL, 0, -1);
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 0);
  EXPECT_GE(len, 5);
  EXPECT_EQ(editor.Perform(EM_EXSETSEL, 0, 0), 0) << "no range";
}

TEST_F(EditorRichEdit, ReplaceSelTypesALineFeedForALoneReturn) {
  // The cursor goes between a and b. The replacements below each continue where the one before
  // left it, so their order matters.
  Cursor()->MoveTo(Cursor()->RTFData()->FirstPar(), 1);
  const char16_t lone[] = u"\r";
  editor.Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(lone));
  std::vector<std::u16string> pars = Paragraphs(editor);
  ASSERT_EQ(pars.size(), 2u) << "a line feed, no new paragraph";
  EXPECT_EQ(Narrow(pars[0]), "a\nb");

  const char16_t twice[] = u"\r\r";
  // Two returns together make one paragraph break. The text is now "a" with its line feed, then
  // "b", then "cd", with the cursor in front of b.
  editor.Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(twice));
  pars = Paragraphs(editor);
  EXPECT_EQ(pars.size(), 3u) << "one new paragraph";

  const char16_t word[] = u"xy";
  editor.Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(word));
  pars = Paragraphs(editor);
  // The word lands at the start of the new paragraph, which confirms that the break took the
  // cursor along.
  EXPECT_EQ(Narrow(pars[1]), "xyb");
}

TEST_F(EditorRichEdit, GetTextCopiesWhatFitsAndAnswersTheCount) {
  editor.Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"0123456789"));
  // Exactly the ten new characters: the two loaded paragraphs are gone and no closing paragraph
  // end is counted.
  EXPECT_EQ(editor.Perform(WM_GETTEXTLENGTH, 0, 0), 10);
  char16_t small[4] = {u'#', u'#', u'#', u'#'};
  // The size given includes the terminator, so 4 units take 3 characters and a zero. The answer
  // counts the characters without the zero.
  EXPECT_EQ(editor.Perform(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
  EXPECT_EQ(Narrow(std::u16string(small, 3)), "012");
  EXPECT_EQ(small[3], u'\0');
  EXPECT_EQ(editor.Perform(WM_GETTEXT, 4, 0), 10) << "no buffer: the length";
  char16_t big[32] = {};
  EXPECT_EQ(editor.Perform(WM_GETTEXT, 32, reinterpret_cast<LPARAM>(big)), 10);
  EXPECT_EQ(Narrow(big), "0123456789");
}

TEST_F(EditorRichEdit, CharacterFormatsWithBothFaceNameSizes) {
  struct Case {
    uint32_t cbSize;
    const char* face;
  };
  // The structure's size tells the editor which kind of face name follows. The name has 32 units,
  // one byte each in the ANSI form and two in the wide form, which accounts for 92 - 60 = 32
  // bytes.
  for (const Case c : {Case{60, "Arial"}, Case{92, "Courier New"}}) {
    // Set through the typing attributes (no selection), then read back.
    CHARFORMATW set;
    set.cbSize = c.cbSize;
    // Italic is in the mask but not in the effects, which means switched off rather than left
    // alone. Reading back must therefore report italic as known and not set.
    set.dwMask = CFM_BOLD | CFM_ITALIC | CFM_SIZE | CFM_COLOR | CFM_FACE;
    set.dwEffects = CFE_BOLD;
    set.yHeight = -280;  // the size's sign does not count
    // A COLORREF keeps red in its lowest byte, so this is pure red.
    set.crTextColor = 0x0000FF;
    const std::u16string face = Utf8Decode(c.face);
    if (c.cbSize == 60) {
      // Both forms agree up to the face name, so the wide structure can be filled through the ANSI
      // one for the fields after which only the name differs.
      auto& narrow = reinterpret_cast<CHARFORMATA&>(set);
      std::fill(std::begin(narrow.szFaceName), std::end(narrow.szFaceName), '\0');
      std::snprintf(narrow.szFaceName, sizeof narrow.szFaceName, "%s", c.face);
    } else {
      std::copy(face.begin(), face.end(), set.szFaceName);
    }
    EXPECT_EQ(editor.Perform(EM_SETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&set)), 1);

    CHARFORMATW got;
    got.cbSize = c.cbSize;
    EXPECT_EQ(editor.Perform(EM_GETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&got)), 1);
    EXPECT_EQ(got.dwMask & (CFM_BOLD | CFM_ITALIC), CFM_BOLD | CFM_ITALIC) << c.cbSize;
    EXPECT_EQ(got.dwEffects & (CFE_BOLD | CFE_ITALIC), CFE_BOLD) << c.cbSize;
    EXPECT_TRUE(got.dwMask & CFM_SIZE);
    EXPECT_EQ(got.yHeight, 280);
    EXPECT_TRUE(got.dwMask & CFM_COLOR);
    EXPECT_EQ(got.crTextColor, 0x0000FFu);
    ASSERT_TRUE(got.dwMask & CFM_FACE) << c.cbSize;
    if (c.cbSize == 60) {
      EXPECT_STREQ(reinterpret_cast<CHARFORMATA&>(got).szFaceName, c.face);
    } else {
      EXPECT_EQ(Narrow(got.szFaceName), c.face);
    }
  }
  // Too small a structure is not touched.
  CHARFORMATA tiny;
  tiny.cbSize = 27;
  // A marker value: if it is still there after the call, the mask was not written.
  tiny.dwMask = 0x1234;
  EXPECT_EQ(editor.Perform(EM_GETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&tiny)), 0);
  EXPECT_EQ(tiny.dwMask, 0x1234u);
  // Between 28 and 59 bytes: no face name.
  CHARFORMATA noFace;
  noFace.cbSize = 40;
  // The marker must survive, because 40 bytes do not cover the whole name and the editor may not
  // write any part of it.
  noFace.szFaceName[0] = 'q';
  EXPECT_EQ(editor.Perform(EM_GETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&noFace)), 1);
  EXPECT_FALSE(noFace.dwMask & CFM_FACE);
  EXPECT_EQ(noFace.szFaceName[0], 'q');
}

TEST_F(EditorRichEdit, WithoutTheSwitchEveryRichEditMessageAnswersZero) {
  editor.SetHandleRichEditMsg(false);
  // The messages below carry valid arguments, so a handler that ran despite the switch would leave
  // a trace in the text, the selection or one of the output variables.
  const std::vector<std::u16string> before = Paragraphs(editor);
  char16_t buffer[16] = {};
  TEXTRANGEW range{{0, 3}, buffer};
  CHARRANGE chars{0, 3};
  CHARFORMATW format;
  format.dwMask = CFM_BOLD;
  format.dwEffects = CFE_BOLD;
  int32_t start = -1;
  const char16_t text[] = u"zz";
  struct Case {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  const Case cases[] = {
      {WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)},
      {WM_GETTEXTLENGTH, 0, 0},
      {WM_GETTEXT, 16, reinterpret_cast<LPARAM>(buffer)},
      {EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0},
      {EM_SETSEL, 0, -1},
      {EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&chars)},
      {EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&chars)},
      {EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)},
      {EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)},
      {EM_GETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&format)},
      {EM_SETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&format)},
  };
  for (const Case& c : cases) EXPECT_EQ(editor.Perform(c.msg, c.w, c.l), 0) << c.msg;
  EXPECT_EQ(Paragraphs(editor), before);
  EXPECT_FALSE(Cursor()->IsSelected());
  EXPECT_EQ(start, -1);
  EXPECT_EQ(buffer[0], u'\0');
  // EM_EXGETSEL would have written 0 here with nothing selected, so the 3 shows that the range was
  // not touched.
  EXPECT_EQ(chars.cpMax, 3);
}

// ------------------------------------------------------------- clipboard

TEST_F(EditorMessages, ClipboardMessagesCallTheCommandsThatMayRun) {
  Open("{\\rtf1 abcdef\\par}");
  struct Case {
    UINT msg;
    bool readonly;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {WM_CUT, false, {"cut"}},        {WM_CUT, true, {}},
      {WM_COPY, false, {"copy"}},      {WM_COPY, true, {"copy"}},
      {WM_PASTE, false, {"paste"}},    {WM_PASTE, true, {}},
      {WM_CLEAR, false, {"clear"}},
  };
  // Copying stays allowed in a read-only editor, while cut and paste do not even reach their
  // commands. As RealClipboard is off, no case changes the text or the clipboard for the next one.
  for (const Case& c : cases) {
    editor.SetReadonly(c.readonly);
    editor.Commands.clear();
    editor.Perform(c.msg, 0, 0);
    EXPECT_EQ(editor.Commands, c.commands) << c.msg << " readonly " << c.readonly;
  }
  editor.SetReadonly(false);
}

TEST_F(EditorMessages, CopyAndPasteCarryTheSelectedText) {
  Open("{\\rtf1 abcdef\\par}");
  editor.RealClipboard = true;
  editor.SetSelPosLen(1, 3, false);
  editor.Perform(WM_COPY, 0, 0);
  // Position 6 with length 0 puts the cursor behind f, so the copied "bcd" is appended instead of
  // replacing the selection.
  editor.SetSelPosLen(6, 0, false);
  // Reset just before the paste, so the flag checked below can be traced to that message.
  editor.SetModified(false);
  editor.Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Narrow(Paragraphs(editor).front()), "abcdefbcd");
  EXPECT_TRUE(editor.Modified()) << "a paste through the message marks the text";
  editor.SetSelPosLen(0, 2, false);
  editor.Perform(WM_CUT, 0, 0);
  EXPECT_EQ(Narrow(Paragraphs(editor).front()), "cdefbcd");
}

// -------------------------------------------------------------- scrolling

class EditorScrolling : public EditorMessages {
protected:
  // Forty page breaks make a desk higher than 20000 units, which the scaling of the bar, the
  // paging and the long scroll distances rely on. The final ASSERT stops the test if the layout
  // ever gets shorter.
  void SetUp() override {
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 40; ++i) rtf += "page\\page ";
    rtf += "end\\par}";
    Open(rtf, 400, 300);
    ASSERT_GT(editor.Memo()->DeskHeight(), 20000);
  }
  SCROLLINFO Bar(int bar) {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(&editor, bar, &info);
    return info;
  }
  // The position travels in the 16-bit high word, so it can be at most 65535.
  void Scroll(UINT msg, WORD code, int pos = 0) {
    editor.Perform(msg, MAKEWPARAM(code, pos), 0);
  }
  // The delta goes into the high word and the keys into the low one. A step down of -120 is stored
  // as 0xFF88 and has to be read back as a signed 16-bit value.
  void Wheel(int delta, WPARAM keys = 0) {
    editor.Perform(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(keys), delta), MAKELPARAM(10, 10));
  }
};

TEST_F(EditorScrolling, ALongDeskScalesTheBarToTwentyThousandUnits) {
  std::vector<std::pair<int32_t, int32_t>> told;  // range and page of the vertical bar
  editor.OnUpdateExternScrollbar = [&](TZqCustomRtfEdit*, TScrollStyle bar, int32_t r,
                                       int32_t p, int32_t) {
    if (bar == ssVertical) told.emplace_back(r, p);
  };
  TZqRTFEnginePaint* engine = editor.Memo();
  // The height is set directly to get round numbers: 20000 / 40000 gives the factor 0.5, which
  // scales both the range and the page.
  engine->FDeskHeight = 40000;
  editor.SetScrollBarSize(false);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_FLOAT_EQ(editor.FScrollVMulti, 0.5f);
  EXPECT_EQ(told[0].first, 20000);
  EXPECT_EQ(told[0].second, engine->FWindowHeight / 2);
  EXPECT_EQ(Bar(SB_VERT).nMax, 20000);
  EXPECT_EQ(engine->_LocatePosition, 65535);
  // The thumb position is in bar units and is divided by the factor: 10000 / 0.5 = 20000 on the
  // desk.
  Scroll(WM_VSCROLL, SB_THUMBPOSITION, 10000);
  EXPECT_EQ(engine->TopOffset(), 20000);

  // A desk that fits: nothing to scroll.
  engine->FDeskHeight = engine->FWindowHeight - 10;
  told.clear();
  editor.SetScrollBarSize(false);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], std::make_pair(0, 0));
  EXPECT_EQ(Bar(SB_VERT).nMax, 0);
}

TEST_F(EditorScrolling, LineAndPageCodesMoveTheOffsets) {
  TZqRTFEnginePaint* engine = editor.Memo();
  // A page scrolls by the client height, so the expected values for the page codes are worked out
  // from the window and not fixed.
  const int32_t height = editor.ClientHeight();
  struct Case {
    WORD code;
    int32_t from;
    int32_t to;  // INT_MIN: the bottom
  };
  // A line is 18 units: 1000 - 18 = 982. From 5, a line up would give -13 and is held at 0.
  // INT_MIN marks the bottom, which depends on the laid-out document and is worked out in the
  // loop.
  const Case vertical[] = {
      {SB_LINEUP, 1000, 982},       {SB_LINEDOWN, 1000, 1018}, {SB_PAGEUP, 1000, 1000 - height},
      {SB_PAGEDOWN, 1000, 1000 + height}, {SB_TOP, 1000, 0},   {SB_BOTTOM, 1000, INT_MIN},
      {SB_LINEUP, 5, 0},
  };
  for (const Case& c : vertical) {
    engine->ScrollToY(c.from);
    Scroll(WM_VSCROLL, c.code);
    const int32_t expected =
        c.to == INT_MIN ? engine->DeskHeight() - engine->FWindowHeight : c.to;
    EXPECT_EQ(engine->TopOffset(), expected) << "code " << c.code;
  }
  // Thumb tracking holds the track mode until the end of the scroll.
  Scroll(WM_VSCROLL, SB_THUMBTRACK, 100);
  EXPECT_TRUE(editor.InScrollTrackMode());
  EXPECT_EQ(engine->TopOffset(), static_cast<int32_t>(100 / editor.FScrollVMulti));
  Scroll(WM_VSCROLL, SB_ENDSCROLL);
  EXPECT_FALSE(editor.InScrollTrackMode());

  // Horizontally by 72 pixels a line, on a desk wider than the window.
  engine->FDeskWidth = 5000;
  engine->ScrollToX(1000);
  Scroll(WM_HSCROLL, SB_LINELEFT);
  // One line to the left: 1000 - 72 = 928.
  EXPECT_EQ(engine->LeftOffset(), 928);
  Scroll(WM_HSCROLL, SB_LINERIGHT);
  EXPECT_EQ(engine->LeftOffset(), 1000);
  Scroll(WM_HSCROLL, SB_PAGERIGHT);
  EXPECT_EQ(engine->LeftOffset(), 1000 + editor.ClientWidth());
  Scroll(WM_HSCROLL, SB_LEFT);
  EXPECT_EQ(engine->LeftOffset(), 0);
}

// A preview in single-page mode turns its vertical bar into a page
// chooser over the editor it shows; paging back mirrors paging on.
TEST_F(EditorScrolling, APreviewPagesWithItsVerticalBar) {
  TMessageEditor preview;
  preview.SetBounds(0, 0, 300, 300);
  preview.HandleNeeded();
  preview.Show();
  // The preview shows the editor's document.
  preview.SetRTFData(editor.RTFData());
  ASSERT_TRUE(preview.CheckHasBody());
  preview.ReformatAll(false, false);
  preview.FAttachedEditBox = &editor;
  TZqRTFEnginePaint* engine = preview.Memo();
  engine->SetSinglePageMode(true);
  engine->FLayoutMode = zqlayFullLayout;
  // Pages are numbered from 0, so the last one is the count less one.
  const int32_t last = editor.Memo()->PaintPageCount() - 1;
  // The cases use pages 5 and 7 as places inside the document, so it needs more pages than that.
  ASSERT_GT(last, 8);
  struct Case {
    WORD code;
    int pos;
    int32_t from, to;
  };
  const Case cases[] = {
      {SB_LINEDOWN, 0, 0, 1},         {SB_PAGEDOWN, 0, 1, 2}, {SB_LINEUP, 0, 2, 1},
      {SB_PAGEUP, 0, 1, 0},           {SB_LINEUP, 0, 0, 0},   {SB_THUMBPOSITION, 7, 0, 7},
      {SB_BOTTOM, 0, 0, last},        {SB_TOP, 0, 5, 0},      {SB_LINEDOWN, 0, last, last},
  };
  for (const Case& c : cases) {
    // Each case starts from its own page, independent of where the one before ended. Stepping back
    // from 0 and on from the last page must stay put.
    engine->SetPageNumber(c.from);
    preview.Perform(WM_VSCROLL, MAKEWPARAM(c.code, c.pos), 0);
    EXPECT_EQ(engine->PageNumber(), c.to) << "code " << c.code << " from " << c.from;
  }
  preview.Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), 0);
  EXPECT_TRUE(preview.InScrollTrackMode());
  EXPECT_EQ(engine->PageNumber(), 3);
  preview.Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
  EXPECT_FALSE(preview.InScrollTrackMode());
  // The bar counts pages: the last page number as range, the columns as
  // page, the shown page as position.
  std::vector<std::vector<int32_t>> told;
  preview.OnUpdateExternScrollbar = [&](TZqCustomRtfEdit*, TScrollStyle bar, int32_t r,
                                        int32_t p, int32_t pos) {
    if (bar == ssVertical) told.push_back({r, p, pos});
  };
  preview.SetScrollBarSize(false);
  ASSERT_EQ(told.size(), 1u);
  // Position 3 is the page that the thumb tracking above left on display, so this check depends on
  // that step.
  EXPECT_EQ(told[0], (std::vector<int32_t>{last, 1, 3}));
  // The preview borrowed the editor's document and a pointer to the editor. It lets go of both
  // before it is destroyed, while the editor carries on.
  preview.FAttachedEditBox = nullptr;
  preview.RemoveRTFData();
}

TEST_F(EditorScrolling, WheelStepsAreThrottledAndStopAtTheTop) {
  TZqRTFEnginePaint* engine = editor.Memo();
  uint32_t now = 1000;
  SetTickCountSource([&] { return now; });
  // The step is 72 units divided by the zoom factor and rounded, the same way the expected offset
  // for Shift is computed with 144.
  const auto step = static_cast<int32_t>(std::lround(72.0L / engine->CurrentZooming()));
  Wheel(-WHEEL_DELTA);
  EXPECT_EQ(engine->TopOffset(), step);
  now += 9;
  Wheel(-WHEEL_DELTA);
  EXPECT_EQ(engine->TopOffset(), step) << "within 10 ms";
  // The clock is now at 1010, exactly 10 ms after the first step. That this step counts shows that
  // the wait runs from the last step carried out and that the refused one at 1009 did not restart
  // it.
  now += 1;
  Wheel(-WHEEL_DELTA);
  EXPECT_EQ(engine->TopOffset(), 2 * step);
  now += 10;
  Wheel(-WHEEL_DELTA, MK_SHIFT);
  EXPECT_EQ(engine->TopOffset(),
            2 * step + static_cast<int32_t>(std::lround(144.0L / engine->CurrentZooming())));
  // Up to the top; one more step up is heard as 1036.
  engine->ScrollToY(0);
  // The clock moves on by 10 before each of the remaining steps, so that when the offset stays at
  // 0 the throttle cannot be the reason.
  now += 10;
  editor.Heard.clear();
  Wheel(WHEEL_DELTA);
  EXPECT_EQ(engine->TopOffset(), 0);
  EXPECT_EQ(editor.HeardCount(1036), 1);
  // A held mouse button in the engine lets the wheel be.
  now += 10;
  // Set directly in the engine, without a mouse message, and taken back below so that the last
  // check tests the handler alone.
  engine->_FMouseDown = true;
  Wheel(-WHEEL_DELTA);
  EXPECT_EQ(engine->TopOffset(), 0);
  engine->_FMouseDown = false;
  // The application's handler may take the step.
  now += 10;
  editor.OnMouseWheelDown = [](TObject*, TShiftState, POINT, bool& handled) { handled = true; };
  Wheel(-WHEEL_DELTA);
  EXPECT_EQ(engine->TopOffset(), 0);
}

TEST_F(EditorScrolling, CtrlWheelZoomsOnlyWithTheOption) {
  TZqRTFEnginePaint* engine = editor.Memo();
  uint32_t now = 1000;
  SetTickCountSource([&] { return now; });
  Wheel(-WHEEL_DELTA, MK_CONTROL);
  EXPECT_EQ(editor.Zooming(), 100);
  EXPECT_GT(engine->TopOffset(), 0) << "without the option Ctrl+wheel scrolls";
  TZqEditOptionsEx options = editor.EditOptionsEx();
  options.Include(zqZoomWithMouseWheel);
  editor.SetEditOptionsEx(options);
  struct Case {
    int delta;
    int32_t from, to;
  };
  // The step depends on the zoom it starts from: 5 at 100, so 95 or 105, and 2 at 60, so 58 or 62.
  for (const Case c : {Case{-WHEEL_DELTA, 100, 95}, Case{WHEEL_DELTA, 100, 105},
                       Case{-WHEEL_DELTA, 60, 58}, Case{WHEEL_DELTA, 60, 62}}) {
    editor.SetZooming(c.from);
    // More than the 10 ms between wheel steps, or the throttle would swallow the step.
    now += 20;
    Wheel(c.delta, MK_CONTROL);
    EXPECT_EQ(editor.Zooming(), c.to) << c.from << " " << c.delta;
  }
  // Ctrl with Shift scrolls.
  editor.SetZooming(100);
  now += 20;
  Wheel(-WHEEL_DELTA, MK_CONTROL | MK_SHIFT);
  EXPECT_EQ(editor.Zooming(), 100);
}

// ----------------------------------------------------------- input method

TEST_F(EditorMessages, ACommitStringGoesInAtTheCursorAndTheCharsetComesBack) {
  Open("{\\rtf1 abcd\\par}");
  editor.SetFocus();
  Cursor()->MoveTo(Cursor()->RTFData()->FirstPar(), 2);
  // The language provider is a global, so it is kept here and put back once the commit has been
  // handled. Without that, later tests would go on running with "ru".
  const TZqInputLanguageProvider saved = ZqInputLanguageProvider;
  ZqInputLanguageProvider = [] { return std::string("ru"); };
  TZqAbstractCharAttrInterface* defaults = editor.Memo()->RTFData()->DefaultAttr();
  int32_t charset = 0;
  // ReadValue also tells whether the attribute is present. Both the presence and the value must be
  // the same after the commit as before it.
  const bool hadCharset = defaults->ReadValue(ZqAT_CharCharset, charset);
  QInputMethodEvent event;
  event.setCommitString(QString::fromUtf8("\xd0\xb6\xd0\xb8"));
  QApplication::sendEvent(editor.Widget(), &event);
  Pump();
  ZqInputLanguageProvider = saved;
  // The literal is split before "cd" because c and d are hex digits and would otherwise be read as
  // part of the escape before them.
  EXPECT_EQ(Narrow(Paragraphs(editor).front()), "ab\xd0\xb6\xd0\xb8" "cd");
  // Two letters were committed, four bytes in UTF-8 but two characters, so the cursor moves from 2
  // to 4.
  EXPECT_EQ(Cursor()->active_posinpar, 4);
  int32_t after = 0;
  EXPECT_EQ(defaults->ReadValue(ZqAT_CharCharset, after), hadCharset);
  if (hadCharset) {
    EXPECT_EQ(after, charset);
  }
  EXPECT_TRUE(editor.Modified());

  // A read-only editor takes no composition.
  editor.SetReadonly(true);
  QInputMethodEvent refused;
  refused.setCommitString(QStringLiteral("zz"));
  QApplication::sendEvent(editor.Widget(), &refused);
  Pump();
  EXPECT_EQ(Narrow(Paragraphs(editor).front()), "ab\xd0\xb6\xd0\xb8" "cd");
}

// ---------------------------------------------------------- dropped files

class EditorDrop : public EditorMessages {
protected:
  void SetUp() override {
    Open("{\\rtf1 abcdef\\par}", 500, 400);
    editor.SetAcceptFiles(true);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    dir = std::filesystem::temp_directory_path() /
          ("zq_drop_" + std::to_string(static_cast<long>(::getpid())));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not keep the base TearDown from running.
    std::filesystem::remove_all(dir, ec);
    EditorMessages::TearDown();
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = dir / name;
    // Binary mode writes the bytes unchanged. The stream is a temporary that closes at the end of
    // the statement, so the file is complete when the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // The window point of a position in the first paragraph.
  QPoint PointOf(int32_t posinpar) {
    int32_t page = 0;
    int32_t x = 0;
    int32_t y = 0;
    TZqRTFEnginePaint* engine = editor.Memo();
    EXPECT_TRUE(engine->GetXYPositionAtRTF(engine->DisplayedText(),
                                           engine->DisplayedText()->FirstPar(), posinpar, page,
                                           x, y, {zqCalcScrolling}));
    // The point is moved a little right and down from the corner the engine reports, so that it
    // falls inside the character and not on its edge.
    return QPoint(x + 1, y + 4);
  }
  void Drop(const std::string& file, QPoint at) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    // The event keeps only a pointer to the MIME data, which therefore has to live until the event
    // has been handled; both stay on the stack until the end of Drop.
    QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the widget: the application hands a drop only to the
    // target of a drag that entered it.
    static_cast<QObject*>(editor.Widget())->event(&event);
    Pump();
  }
  std::filesystem::path dir;
};

TEST_F(EditorDrop, TextFilesGoInAtTheDropPoint) {
  const std::string txt = Write("words.txt", "XY");
  std::vector<std::string> asked;
  editor.OnDropFile = [&](TObject*, const UnicodeString& name, bool&) {
    asked.push_back(Utf8Encode(name));
  };
  editor.SetModified(false);
  // Position 3 lies between c and d, so "XY" splits the text into "abcXYdef".
  Drop(txt, PointOf(3));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front(), txt);
  EXPECT_EQ(Narrow(Paragraphs(editor).front()), "abcXYdef");
  EXPECT_TRUE(editor.Modified());

  // The extension is in capitals on purpose: the file must still be read as HTML, so that "QQ"
  // goes in and not the tags.
  const std::string html = Write("page.HTML", "<html><body>QQ</body></html>");
  Drop(html, PointOf(1));
  EXPECT_EQ(Narrow(Paragraphs(editor).front()).substr(0, 4), "aQQb");
}

TEST_F(EditorDrop, AnImageFileBecomesAnInlineObjectAtTheDropPoint) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::red);
  const std::string png = (dir / "dot.png").string();
  ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
  Drop(png, PointOf(2));
  TParagraph* par = editor.Memo()->Body()->FirstPar();
  // Six letters and the image, which takes up one character position in the paragraph.
  ASSERT_EQ(par->CharCount, 7);
  TZqTextObj* obj = par->GetObjectRef(2);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->ObjType(), zqobjImage);
  EXPECT_GT(obj->Width(), 0);
}

TEST_F(EditorDrop, AMovableImageIsAnchoredToTheParagraphAtTheDropPoint) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const std::string png = (dir / "dot.png").string();
  ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
  struct Case {
    TZqAcceptFilesOptions options;
    TTextObjWrap wrap;
  };
  for (const Case& c : {Case{{zqDropCreatesMovableParObject}, zqwrBoth},
                        Case{{zqDropCreatesMovableParObject, zqDropCreatesNoWrapImage}, zqwrNone}}) {
    editor.SetAcceptFilesOptions(c.options);
    // Dropped at the fifth letter and 20 pixels further down. The horizontal distance from the
    // paragraph's start is what makes RelX greater than 0.
    const QPoint at = PointOf(4) + QPoint(0, 20);
    Drop(png, at);
    TParagraph* par = editor.Memo()->Body()->FirstPar();
    // An anchored image sits at index 0 of the paragraph, wherever in the text it was dropped; the
    // drop point is kept in its relative position.
    TZqTextObj* obj = par->GetObjectRef(0);
    ASSERT_NE(obj, nullptr) << "at the paragraph's start";
    EXPECT_EQ(obj->ObjType(), zqobjImage);
    EXPECT_EQ(obj->PositionMode(), zqotPar);
    EXPECT_EQ(obj->Wrap(), c.wrap);
    EXPECT_GT(obj->RelX(), 0) << "where it was dropped";
    // Taken out again for the next case.
    par->DeleteChar(0);
  }
}

TEST_F(EditorDrop, ARefusalTakesNothing) {
  const std::string txt = Write("words.txt", "XY");
  struct Case {
    const char* what;
    bool readonly;
    bool refuse;
    bool accept;
  };
  for (const Case c : {Case{"read-only", true, false, true}, Case{"refused", false, true, true},
                       Case{"not accepting", false, false, false}}) {
    editor.SetReadonly(c.readonly);
    editor.SetAcceptFiles(c.accept);
    int asked = 0;
    editor.OnDropFile = [&](TObject*, const UnicodeString&, bool& proceed) {
      ++asked;
      // A handler that leaves the flag alone lets the drop go ahead, as the test with the text
      // files shows; setting it to false refuses the file.
      if (c.refuse) proceed = false;
    };
    editor.SetModified(false);
    Drop(txt, PointOf(3));
    EXPECT_EQ(Narrow(Paragraphs(editor).front()), "abcdef") << c.what;
    EXPECT_FALSE(editor.Modified()) << c.what;
    // The handler is asked just in the refusing case. A read-only editor or one that accepts no
    // files turns the drop down without calling it.
    EXPECT_EQ(asked, c.refuse ? 1 : 0) << c.what;
  }
  editor.SetReadonly(false);
}

}  // namespace
