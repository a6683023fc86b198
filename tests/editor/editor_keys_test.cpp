// The editor's key-down map: moves and selections over the shift states,
// word deletion both ways, the undo and redo keys, list levels and table
// cells on Tab, breaks on Enter, blanks, Insert, the manual hyphen and the
// routing of the clipboard and field keys.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace editor_keys_test {

// Writes down the commands the keys route to later code.
class TKeysEditor : public TLoggedEditor {
public:
  // FInCut is up while the base cut runs, so a copy made from inside it through the virtual
  // CopyToClipboard is not logged as a second command. A cut thus shows up as the single entry
  // "cut".
  void CutToClipboard() override {
    Commands.push_back("cut");
    FInCut = true;
    TLoggedEditor::CutToClipboard();
    FInCut = false;
  }
  // The base class is not called, so a plain copy is just logged and leaves the clipboard alone.
  void CopyToClipboard(bool CompleteText) override {
    if (!FInCut) Commands.push_back(CompleteText ? "copy all" : "copy");
  }
  // Logs the mode and inserts nothing, which lets the routing tests run whatever the clipboard
  // holds.
  void PasteFromClipboard(TZqPasteTextMode Mode) override {
    Commands.push_back(Mode == zqPasteStandard ? "paste" : "paste other");
  }
  // The base still runs, so the caller gets the editor's own answer and the Tab test can also
  // check that the text stayed as it was.
  UnicodeString MoveToNextField(bool from_start) override {
    Commands.push_back(from_start ? "next field from start" : "next field");
    return TLoggedEditor::MoveToNextField(from_start);
  }
  UnicodeString MoveToPreviousField(bool from_end) override {
    Commands.push_back(from_end ? "previous field from end" : "previous field");
    return TLoggedEditor::MoveToPreviousField(from_end);
  }
  // Filled in call order and emptied by Open; tests that compare the whole list after a later step
  // clear it themselves.
  std::vector<std::string> Commands;
  bool FInCut = false;
};

// Tests compare and print text as UTF-8, so characters outside ASCII take several bytes here;
// compare WideText directly where single characters matter.
std::string Narrow(const std::u16string& text) { return Utf8Encode(text); }

TShiftState Sh(std::initializer_list<TShiftStateItem> items) { return TShiftState(items); }

// A fresh editor per test, with positions given as a paragraph index and a character position.
// Most tests press a key with Key, which calls KeyDown directly; a few send real Qt events to the
// widget to cover the way from the window too.
class EditorKeys : public ::testing::Test {
protected:
  // A failed ASSERT returns from this helper and not from the test, so a test goes on after a
  // failed load and reports follow-up failures as well. Clear leaves the loaded text in place; the
  // tests read it right after Open.
  void Open(const std::string& rtf, int width = 500, int height = 300) {
    ASSERT_TRUE(ShowLoaded(editor, rtf, width, height));
    editor.Clear();
    editor.Commands.clear();
  }
  TZqRTFDataCursor* Cursor() { return editor.Memo()->Cursor(); }
  TZqRTFDataBlock* Body() { return editor.Memo()->Body(); }
  // The text paragraphs of the body in text order (cells included).
  std::vector<TParagraph*> Pars() {
    std::vector<TParagraph*> list;
    // Next also leads into the rows and cells of a table, so skipping the table paragraphs leaves
    // an index over text alone. In the table fixture 0 is "before", 1 to 4 are the cells and 5 is
    // "after". The list is built anew on each call because edits add and remove paragraphs.
    for (TParagraph* par = Body()->FirstPar(); par != nullptr; par = par->Next())
      if (!par->IsTable()) list.push_back(par);
    return list;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> list;
    for (TParagraph* par : Pars()) list.push_back(Narrow(par->WideText()));
    return list;
  }
  // Hides the selection first, since one left by an earlier key would change what the next key
  // does. An index beyond the list throws from at() and ends the test.
  void Place(int par, int pos) {
    Cursor()->HideSelection();
    ASSERT_TRUE(Cursor()->MoveTo(Pars().at(static_cast<size_t>(par)), pos));
  }
  int ParIndex() {
    std::vector<TParagraph*> list = Pars();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == Cursor()->active_paragraph) return static_cast<int>(i);
    // The cursor stands in a paragraph that Pars leaves out, such as a table row.
    return -1;
  }
  // KeyDown takes the key by reference and sets it to 0 when it consumes it. The parameter here is
  // a copy, so constants can be passed; tests that check the consumed key call KeyDown themselves.
  void Key(WORD key, TShiftState shift = {}) { editor.KeyDown(key, shift); }
  // NewUndolevel closes the undo step after the typing. Without it a deletion that follows could
  // share the step, and one Undo would take back both.
  void Type(const std::u16string& text) {
    editor.Memo()->InputString(text, true, 0);
    editor.Memo()->RTFData()->NewUndolevel();
  }
  // Adds to the options that are set and removes none. A test that needs an exact set calls
  // SetEditOptions first.
  void Options(std::initializer_list<TZqEditOptionsItem> add) {
    TZqEditOptions options = editor.EditOptions();
    for (TZqEditOptionsItem item : add) options.Include(item);
    editor.SetEditOptions(options);
  }
  void OptionsEx2(std::initializer_list<TZqEditOptionsEx2Item> add) {
    TZqEditOptionsEx2 options = editor.EditOptionsEx2();
    for (TZqEditOptionsEx2Item item : add) options.Include(item);
    editor.SetEditOptionsEx2(options);
  }
  // The result of GetSelPosLen is ignored; with both values starting at 0, a call that leaves them
  // alone reads as an empty selection.
  int32_t SelLen() {
    int32_t pos = 0;
    int32_t len = 0;
    editor.GetSelPosLen(pos, len);
    return len;
  }

  // Declared before the editor, so it is built first and destroyed last and is there for the
  // editor's whole life.
  TFakeTimer timer;
  TKeysEditor editor;
};

// ------------------------------------------------------------------ moves

TEST_F(EditorKeys, MovesAndSelectionsOverTheShiftStates) {
  // The paragraphs have 13 and 9 characters, which are the End positions in the table. Word moves
  // land on word starts: from 0 Ctrl+Right goes to 4, the "t" of "two", and from 6 Ctrl+Left goes
  // back to 4. The first paragraph has to fit on one line at this width, or Down would stay inside
  // it.
  Open("{\\rtf1 one two three\\par four five\\par}");
  struct Case {
    const char* name;
    int par, pos;
    WORD key;
    TShiftState shift;
    int toPar, toPos;
    int32_t selected;  // length of the selection after the key
  };
  // On the edge lines Shift makes the difference: Shift+Up at 5 selects back to the line start, 5
  // characters, and Shift+Down at 2 selects to the end at 9, 7 characters, while a plain Up stays
  // where it is.
  const Case cases[] = {
      {"right", 0, 0, VK_RIGHT, {}, 0, 1, 0},
      {"shift right", 0, 0, VK_RIGHT, Sh({ssShift}), 0, 1, 1},
      {"ctrl right", 0, 0, VK_RIGHT, Sh({ssCtrl}), 0, 4, 0},
      {"ctrl shift right", 0, 0, VK_RIGHT, Sh({ssCtrl, ssShift}), 0, 4, 4},
      {"left", 0, 5, VK_LEFT, {}, 0, 4, 0},
      {"ctrl left", 0, 6, VK_LEFT, Sh({ssCtrl}), 0, 4, 0},
      {"home", 0, 6, VK_HOME, {}, 0, 0, 0},
      {"shift home", 0, 6, VK_HOME, Sh({ssShift}), 0, 0, 6},
      {"end", 0, 2, VK_END, {}, 0, 13, 0},
      {"ctrl end", 0, 2, VK_END, Sh({ssCtrl}), 1, 9, 0},
      {"ctrl home", 1, 3, VK_HOME, Sh({ssCtrl}), 0, 0, 0},
      {"alt end does nothing", 0, 2, VK_END, Sh({ssAlt}), 0, 2, 0},
      {"alt home does nothing", 0, 2, VK_HOME, Sh({ssAlt}), 0, 2, 0},
      {"down", 0, 0, VK_DOWN, {}, 1, 0, 0},
      {"up", 1, 0, VK_UP, {}, 0, 0, 0},
      {"shift up on the first line", 0, 5, VK_UP, Sh({ssShift}), 0, 0, 5},
      {"shift down on the last line", 1, 2, VK_DOWN, Sh({ssShift}), 1, 9, 7},
      {"up on the first line stays", 0, 5, VK_UP, {}, 0, 5, 0},
  };
  for (const Case& c : cases) {
    // Each row places the cursor itself, so rows can be added or moved without touching the
    // others.
    Place(c.par, c.pos);
    Key(c.key, c.shift);
    EXPECT_EQ(ParIndex(), c.toPar) << c.name;
    EXPECT_EQ(Cursor()->active_posinpar, c.toPos) << c.name;
    EXPECT_EQ(SelLen(), c.selected) << c.name;
    // Checked for the Alt rows too: the shift state is stored even when the key does nothing.
    EXPECT_EQ(editor.FCurrShiftState, c.shift) << c.name;
  }
}

TEST_F(EditorKeys, CtrlShiftEndAndHomeSelectEverythingFromTheFarEnd) {
  Open("{\\rtf1 one two\\par three\\par}");
  Place(0, 0);
  Key(VK_END, Sh({ssCtrl, ssShift}));
  int32_t pos = -1;
  int32_t len = 0;
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 0);
  // 7 and 5 characters with the paragraph end between them make 13. The bound is open upwards, so
  // a counted last paragraph end passes as well.
  EXPECT_GE(len, 13);
  EXPECT_EQ(ParIndex(), 1);
  EXPECT_EQ(Cursor()->active_posinpar, 5) << "the cursor at the end";

  // The end of the text is the mirror image of the first part: the whole text is selected again,
  // but now the cursor must end up at the start.
  Place(1, 5);
  Key(VK_HOME, Sh({ssCtrl, ssShift}));
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 0);
  EXPECT_GE(len, 13);
  EXPECT_EQ(ParIndex(), 0);
  EXPECT_EQ(Cursor()->active_posinpar, 0) << "the cursor at the start";

  // Elsewhere the keys select from the cursor only.
  Place(0, 4);
  Key(VK_END, Sh({ssCtrl, ssShift}));
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 4);
}

TEST_F(EditorKeys, RightToLeftTextSwapsTheArrowsOnlyWithTheOption) {
  Open("{\\rtf1 abcdef\\par}");
  TZqRTFDataCollectionBase* data = editor.Memo()->RTFData();
  // Sets the format bit on the document directly; the text itself is Latin, so the bit alone
  // decides the direction here.
  data->SetFormatOptions(data->FormatOptions() | zqWriteRightToLeft);
  Place(0, 3);
  Key(VK_RIGHT);
  EXPECT_EQ(Cursor()->active_posinpar, 4) << "without the option";
  // The swap needs both the option and right-to-left text. From 4, Right now steps back to 3 and
  // Left forward to 4; once the format bit is cleared below, the option alone changes nothing and
  // Right goes on to 5.
  OptionsEx2({zqSwapCursorKeysInRTLMode});
  Key(VK_RIGHT);
  EXPECT_EQ(Cursor()->active_posinpar, 3);
  Key(VK_LEFT);
  EXPECT_EQ(Cursor()->active_posinpar, 4);
  // Left-to-right text keeps them.
  data->SetFormatOptions(data->FormatOptions() & ~static_cast<uint32_t>(zqWriteRightToLeft));
  Key(VK_RIGHT);
  EXPECT_EQ(Cursor()->active_posinpar, 5);
}

TEST_F(EditorKeys, CtrlPageDownScrollsWithoutMovingTheCursor) {
  std::string rtf = "{\\rtf1 ";
  // 120 lines are far taller than the 300 high window, so there is room to scroll a page.
  for (int i = 0; i < 120; ++i) rtf += "line " + std::to_string(i) + "\\par ";
  rtf += "}";
  Open(rtf);
  Place(0, 2);
  // Selects positions 2 to 4, so the checks below can see both a moved cursor and a lost
  // selection.
  Cursor()->SelectToHere(Pars()[0], 4);
  const int32_t at = Cursor()->active_posinpar;
  // Kept instead of assuming 0; Ctrl+Page Up has to come back to exactly this offset.
  const int32_t top = editor.Memo()->TopOffset();
  Key(VK_NEXT, Sh({ssCtrl}));
  EXPECT_GT(editor.Memo()->TopOffset(), top);
  EXPECT_EQ(ParIndex(), 0);
  EXPECT_EQ(Cursor()->active_posinpar, at);
  EXPECT_EQ(SelLen(), 2) << "the selection stays";
  Key(VK_PRIOR, Sh({ssCtrl}));
  EXPECT_EQ(editor.Memo()->TopOffset(), top);
  // Ctrl+Shift and Alt do nothing; plain Page Down moves the cursor.
  Key(VK_NEXT, Sh({ssCtrl, ssShift}));
  Key(VK_NEXT, Sh({ssAlt}));
  EXPECT_EQ(ParIndex(), 0);
  EXPECT_EQ(editor.Memo()->TopOffset(), top);
  Key(VK_NEXT);
  EXPECT_GT(ParIndex(), 0);
  EXPECT_EQ(SelLen(), 0);
}

TEST_F(EditorKeys, MovesGoThroughTheWindowAndEndTheTypedWord) {
  Open("{\\rtf1 abcdef\\par}");
  Place(0, 3);
  // Puts a typed word "xy" into the history. GetHistoryChars gives the characters since the last
  // separator, so an empty answer after the move means that the word was ended.
  editor.AddHistoryChar(u'x');
  editor.AddHistoryChar(u'y');
  // Goes through Qt, so the translation of the modifier into ssShift is part of the check.
  QTest::keyClick(editor.Widget(), Qt::Key_Right, Qt::ShiftModifier);
  Pump();
  EXPECT_EQ(Cursor()->active_posinpar, 4);
  EXPECT_EQ(SelLen(), 1);
  EXPECT_TRUE(editor.FCurrShiftState.Contains(ssShift));
  EXPECT_EQ(Narrow(editor.GetHistoryChars(10)), "") << "a move writes a separator";
}

TEST_F(EditorKeys, EditingKeysThroughTheWindow) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> after;
    int cursor;
  };
  // The cursor stands at 8, before "ghi". Ctrl+Backspace takes "def " and leaves it at 4,
  // Ctrl+Delete takes "ghi", and Enter moves it to 0 of the new paragraph. Shift+Enter adds a line
  // break inside the paragraph, so the position goes on to 9.
  const std::vector<Case> cases = {
      {"ctrl backspace", Qt::Key_Backspace, Qt::ControlModifier, {"abc ghi"}, 4},
      {"ctrl delete", Qt::Key_Delete, Qt::ControlModifier, {"abc def "}, 8},
      {"delete", Qt::Key_Delete, Qt::NoModifier, {"abc def hi"}, 8},
      {"shift enter", Qt::Key_Return, Qt::ShiftModifier, {"abc def \nghi"}, 9},
      {"enter", Qt::Key_Return, Qt::NoModifier, {"abc def ", "ghi"}, 0},
      {"ctrl end", Qt::Key_End, Qt::ControlModifier, {"abc def ghi"}, 11},
  };
  for (const Case& c : cases) {
    Open("{\\rtf1 abc def ghi\\par}");
    Place(0, 8);
    QTest::keyClick(editor.Widget(), c.key, c.modifiers);
    Pump();
    EXPECT_EQ(Texts(), c.after) << c.name;
    EXPECT_EQ(Cursor()->active_posinpar, c.cursor) << c.name;
  }
}

TEST_F(EditorKeys, BufferedCharactersGoInWhereTheyWereTypedBeforeAMove) {
  Open("{\\rtf1 abcdef\\par}");
  Place(0, 3);
  // Characters waiting in the buffer must go in at 3 before the key moves the cursor: "abcxydef"
  // with the cursor at 5, then Left to 4. Moving first would give "abxycdef".
  editor.Memo()->_InputBuffer = u"xy";
  Key(VK_LEFT);
  EXPECT_EQ(Texts()[0], "abcxydef");
  EXPECT_EQ(Cursor()->active_posinpar, 4);
  EXPECT_TRUE(editor.Memo()->_InputBuffer.empty());
}

// --------------------------------------------------------------- deleting

TEST_F(EditorKeys, CtrlDeleteTakesTheWordAhead) {
  struct Case {
    const char* name;
    int pos;
    const char* after;
  };
  // "abc" and "def" are two blanks apart, which tells the rules apart. From 1 "bc" goes and both
  // blanks stay; from 5 "def" goes with the blank after it; from 3 both blanks go with "def"; from
  // 0 "abc" goes with both blanks.
  const Case cases[] = {
      {"inside a word: to its end", 1, "a  def ghi"},
      {"at a word start after blanks: the word and its blanks", 5, "abc  ghi"},
      {"on a blank after a word: the blanks and the next word", 3, "abc ghi"},
      {"at the paragraph start", 0, "def ghi"},
  };
  for (const Case& c : cases) {
    Open("{\\rtf1 abc  def ghi\\par next\\par}");
    Place(0, c.pos);
    Key(VK_DELETE, Sh({ssCtrl}));
    EXPECT_EQ(Texts()[0], c.after) << c.name;
  }
  // At the paragraph end the next paragraph joins.
  Open("{\\rtf1 abc\\par next\\par}");
  Place(0, 3);
  // No word is left ahead at 3, so the paragraph end is what gets deleted.
  Key(VK_DELETE, Sh({ssCtrl}));
  EXPECT_EQ(Texts()[0], "abcnext");
}

TEST_F(EditorKeys, DeleteTypesADeletionOrCutsWithShiftOrCtrl) {
  Open("{\\rtf1 abcdef\\par}");
  Place(0, 1);
  Key(VK_DELETE);
  EXPECT_EQ(Texts()[0], "acdef");
  // Shift without a selection cuts nothing.
  Key(VK_DELETE, Sh({ssShift}));
  EXPECT_EQ(Texts()[0], "acdef");
  EXPECT_TRUE(editor.Commands.empty());
  // SelectToHere extends from the cursor, which is still at 1, so "cd" is selected and cut,
  // leaving "aef".
  Cursor()->SelectToHere(Pars()[0], 3);
  Key(VK_DELETE, Sh({ssShift}));
  EXPECT_EQ(editor.Commands, std::vector<std::string>({"cut"}));
  EXPECT_EQ(Texts()[0], "aef");
  Cursor()->SelectToHere(Pars()[0], 2);
  // With a selection Ctrl+Delete is a cut, not a word deletion: "e" goes and "f" stays.
  Key(VK_DELETE, Sh({ssCtrl}));
  EXPECT_EQ(editor.Commands, std::vector<std::string>({"cut", "cut"}));
  EXPECT_EQ(Texts()[0], "af");
}

TEST_F(EditorKeys, CtrlBackspaceTakesBlanksAndTheWordBeforeAsOneUndoStep) {
  Open("{\\rtf1 x\\par}");
  Options({zqActivateUndo, zqActivateRedo});
  Place(0, 1);
  Type(u" abc def  ");
  ASSERT_EQ(Texts()[0], "x abc def  ");
  // Blanks directly before the cursor go together with the word before them: first "def" and its
  // two blanks, then "abc" and one blank, which leaves "x ".
  Key(VK_BACK, Sh({ssCtrl}));
  EXPECT_EQ(Texts()[0], "x abc ");
  Key(VK_BACK, Sh({ssCtrl}));
  EXPECT_EQ(Texts()[0], "x ");
  editor.Undo();
  EXPECT_EQ(Texts()[0], "x abc ") << "one undo takes one deletion back";
  editor.Undo();
  EXPECT_EQ(Texts()[0], "x abc def  ");
  // Three undos for three steps, the two deletions and then the typing, because Type closed its
  // own step.
  editor.Undo();
  EXPECT_EQ(Texts()[0], "x") << "the typing was a step of its own";
}

TEST_F(EditorKeys, CtrlBackspaceAtAParagraphStartJoinsAndUndoSplitsAgain) {
  Open("{\\rtf1 one\\par two\\par}");
  Options({zqActivateUndo});
  Place(1, 0);
  Key(VK_BACK, Sh({ssCtrl}));
  ASSERT_EQ(Texts(), std::vector<std::string>({"onetwo"}));
  // The cursor stays at the seam, after the 3 characters of "one".
  EXPECT_EQ(Cursor()->active_posinpar, 3);
  editor.Undo();
  EXPECT_EQ(Texts(), std::vector<std::string>({"one", "two"}));
  // At the very start nothing goes, not even the character ahead.
  Place(0, 0);
  Key(VK_BACK, Sh({ssCtrl}));
  EXPECT_EQ(Texts(), std::vector<std::string>({"one", "two"}));
}

TEST_F(EditorKeys, ReadOnlyTextKeepsItsCharactersButTheCursorMoves) {
  Open("{\\rtf1 abc def\\par}");
  editor.SetReadonly(true);
  Place(0, 7);
  // The keys that would edit are pressed one after another, and the single comparison afterwards
  // covers them together. Home then shows that the key map itself is still at work.
  Key(VK_BACK, Sh({ssCtrl}));
  Key(VK_DELETE);
  Key(VK_DELETE, Sh({ssCtrl}));
  Key(VK_RETURN);
  Key(VK_TAB);
  Key(VK_SPACE, Sh({ssShift}));
  EXPECT_EQ(Texts(), std::vector<std::string>({"abc def"}));
  Key(VK_HOME);
  EXPECT_EQ(Cursor()->active_posinpar, 0);
}

// ------------------------------------------------------- undo and redo

TEST_F(EditorKeys, UndoAndRedoKeysFollowTheirOptions) {
  struct Case {
    const char* name;
    bool redo;  // the case starts after an undo and checks for a redo
    WORD key;
    TShiftState shift;
    // The lists stay valid because the rows are brace-initialised in a plain local array, which
    // extends the life of the array behind each list. Rows copied into a std::vector would keep
    // dangling lists.
    std::initializer_list<TZqEditOptionsItem> options;
    bool acts;
  };
  const Case cases[] = {
      {"ctrl z", false, 'Z', Sh({ssCtrl}), {zqActivateUndoHotkey}, true},
      {"ctrl z without the option", false, 'Z', Sh({ssCtrl}), {}, false},
      {"alt backspace", false, VK_BACK, Sh({ssAlt}), {zqActivateUndoHotkey}, true},
      {"alt backspace without the option", false, VK_BACK, Sh({ssAlt}), {}, false},
      {"ctrl alt z is no undo key", false, 'Z', Sh({ssCtrl, ssAlt}), {zqActivateUndoHotkey}, false},
      {"ctrl y", true, 'Y', Sh({ssCtrl}), {zqActivateRedoHotkey}, true},
      {"ctrl y without the option", true, 'Y', Sh({ssCtrl}), {zqActivateUndoHotkey}, false},
      {"ctrl shift z", true, 'Z', Sh({ssCtrl, ssShift}), {zqActivateRedoHotkey}, true},
      {"ctrl shift z without the option",
       true,
       'Z',
       Sh({ssCtrl, ssShift}),
       {zqActivateUndoHotkey},
       false},
      {"alt shift backspace", true, VK_BACK, Sh({ssAlt, ssShift}), {zqActivateRedoHotkey}, true},
      {"alt shift backspace without the option", true, VK_BACK, Sh({ssAlt, ssShift}), {}, false},
      {"ctrl shift y is no redo key",
       true,
       'Y',
       Sh({ssCtrl, ssShift}),
       {zqActivateRedoHotkey},
       false},
  };
  for (const Case& c : cases) {
    Open("{\\rtf1 x\\par}");
    // The editor is shared by the rows and Options just adds, so a hotkey option from the row
    // before would otherwise stay on.
    editor.SetEditOptions({});
    // Undo and redo themselves are on in each row; what a row varies is whether the hotkey option
    // lets the key reach them.
    Options({zqActivateUndo, zqActivateRedo});
    Options(c.options);
    Place(0, 1);
    Type(u"ab");
    ASSERT_EQ(Texts()[0], "xab");
    if (c.redo) {
      ASSERT_TRUE(editor.Undo());
      ASSERT_EQ(Texts()[0], "x");
    }
    Key(c.key, c.shift);
    // Undo rows start at "xab" and redo rows at "x". A working undo gives "x" and an idle one
    // leaves "xab"; a working redo gives "xab" and an idle one leaves "x". So "xab" is right
    // exactly when redo and acts are equal.
    const std::string expected = c.redo == c.acts ? "xab" : "x";
    EXPECT_EQ(Texts()[0], expected) << c.name;
  }
}

TEST_F(EditorKeys, CtrlZEndsTheTypedWord) {
  Open("{\\rtf1 x\\par}");
  Options({zqActivateUndo, zqActivateUndoHotkey});
  editor.AddHistoryChar(u'a');
  Key('Z', Sh({ssCtrl}));
  EXPECT_EQ(Narrow(editor.GetHistoryChars(10)), "");
}

// ------------------------------------------------------------------- Tab

class EditorKeysLists : public EditorKeys {
protected:
  void SetUp() override {
    Open("{\\rtf1 first\\par second\\par}");
    // The RTF has no list in it; setting a level directly is enough to make the paragraph count as
    // numbered for Tab.
    Pars()[0]->SetNumberingLevel(1);
    ASSERT_EQ(Pars()[0]->NumberingLevel(), 1);
  }
};

TEST_F(EditorKeysLists, TabAtAListStartChangesTheLevelWithinOneToNine) {
  struct Case {
    const char* name;
    int level;
    TShiftState shift;
    int after;
  };
  const Case cases[] = {
      {"tab raises", 1, {}, 2},
      {"tab stops at nine", 9, {}, 9},
      {"ctrl tab raises too", 3, Sh({ssCtrl}), 4},
      {"shift tab lowers", 3, Sh({ssShift}), 2},
      {"shift tab stops at one", 1, Sh({ssShift}), 1},
  };
  for (const Case& c : cases) {
    TParagraph* par = Pars()[0];
    // The level is set afresh per row, and since Tab must not type anything, the same paragraph
    // serves them without reopening.
    par->SetNumberingLevel(c.level);
    Place(0, 0);
    Key(VK_TAB, c.shift);
    EXPECT_EQ(par->NumberingLevel(), c.after) << c.name;
    EXPECT_EQ(Texts()[0], "first") << c.name << ": no tab typed";
  }
}

TEST_F(EditorKeysLists, TabTypesATabInsideTheTextOrWithTheOption) {
  // Past the paragraph start Tab is text again: at 2 it splits "first" into "fi" and "rst" and
  // leaves the level alone.
  Place(0, 2);
  Key(VK_TAB);
  EXPECT_EQ(Texts()[0], "fi\trst");
  EXPECT_EQ(Pars()[0]->NumberingLevel(), 1);
  // With this option Tab types a tab even at the start of a numbered paragraph.
  OptionsEx2({zqTABDoesNotChangeNumlevel});
  Place(0, 0);
  Key(VK_TAB);
  EXPECT_EQ(Texts()[0], "\tfi\trst");
  EXPECT_EQ(Pars()[0]->NumberingLevel(), 1);
  // Without WantTabs nothing is typed.
  editor.SetWantTabs(false);
  Key(VK_TAB);
  EXPECT_EQ(Texts()[0], "\tfi\trst");
}

TEST_F(EditorKeysLists, TabOnASelectionWithNumberingRaisesItsLevels) {
  Place(0, 1);
  // The selection runs from 1 to 3 and so does not touch the paragraph start; it is the selection
  // that makes Tab change the level here, where a bare cursor inside the text would type a tab.
  Cursor()->SelectToHere(Pars()[0], 3);
  Key(VK_TAB);
  EXPECT_EQ(Pars()[0]->NumberingLevel(), 2);
  Key(VK_TAB, Sh({ssShift}));
  EXPECT_EQ(Pars()[0]->NumberingLevel(), 1);
  EXPECT_EQ(Texts()[0], "first");
}

class EditorKeysTable : public EditorKeys {
protected:
  // Two rows of two cells between two plain paragraphs. One test calls this again per case to get
  // an untouched table back.
  void SetUp() override {
    Open(
        "{\\rtf1 before\\par"
        "\\trowd\\cellx1500\\cellx3000 a\\cell b\\cell\\row"
        "\\trowd\\cellx1500\\cellx3000 c\\cell d\\cell\\row"
        "\\pard after\\par}");
    Options({zqSpreadsheetCursorMovement});
  }
  // Counts the paragraphs that stand for table rows; the comparison adds 1 or 0.
  int Rows() {
    int rows = 0;
    for (TParagraph* par = Body()->FirstPar(); par != nullptr; par = par->Next())
      rows += par->ParagraphType() == zqIsTableRow;
    return rows;
  }
  std::string CursorText() { return Narrow(Cursor()->active_paragraph->WideText()); }
};

TEST_F(EditorKeysTable, TabWalksTheCellsAndSelectsThem) {
  ASSERT_EQ(Texts(), std::vector<std::string>({"before", "a", "b", "c", "d", "after"}));
  Place(1, 0);
  Key(VK_TAB);
  EXPECT_EQ(CursorText(), "b");
  // The cell "b" holds one character, so a length of 1 means that the whole cell is selected.
  EXPECT_EQ(SelLen(), 1) << "the cell is selected";
  Key(VK_TAB);
  EXPECT_EQ(CursorText(), "c") << "on into the next row";
  Key(VK_TAB, Sh({ssShift}));
  EXPECT_EQ(CursorText(), "b");
  // Back to the first cell, where Shift+Tab has no cell left to go to and leaves the table.
  Place(1, 0);
  Key(VK_TAB, Sh({ssShift}));
  EXPECT_EQ(CursorText(), "before") << "out before the table";
  // Exactly Ctrl types a tab into the cell.
  Place(1, 1);
  Key(VK_TAB, Sh({ssCtrl}));
  EXPECT_EQ(Texts()[1], "a\t");
  EXPECT_EQ(Rows(), 2);
}

TEST_F(EditorKeysTable, TheLastCellAddsARowOrLeavesOrStays) {
  struct Case {
    const char* name;
    std::initializer_list<TZqEditOptionsItem> options;
    int rows;
    const char* cursorText;
  };
  const Case cases[] = {
      {"auto insert row", {zqAutoInsertRow}, 3, ""},
      {"out after the table", {}, 2, "after"},
      {"no edit outside the table", {zqNoEditOutsideTable}, 2, "d"},
  };
  for (const Case& c : cases) {
    // The first case adds a row, so the table is built again before each case.
    SetUp();
    // Sets the exact options, which drops the one added by the previous case.
    editor.SetEditOptions({zqSpreadsheetCursorMovement});
    Options(c.options);
    // Behind the "d", the last cell of the last row.
    Place(4, 1);
    Key(VK_TAB);
    EXPECT_EQ(Rows(), c.rows) << c.name;
    EXPECT_EQ(CursorText(), c.cursorText) << c.name;
    EXPECT_EQ(Texts()[4], "d") << c.name << ": no tab typed";
  }
}

TEST_F(EditorKeysTable, WithAutoInsertRowShiftTabInTheFirstCellStaysInTheTable) {
  Options({zqAutoInsertRow});
  Place(1, 0);
  // Without zqAutoInsertRow the same key goes out to "before"; with it the cursor stays in "a",
  // and no row is added at the top.
  Key(VK_TAB, Sh({ssShift}));
  EXPECT_EQ(CursorText(), "a");
  EXPECT_EQ(Texts()[0], "before");
  EXPECT_EQ(Rows(), 2);
}

TEST_F(EditorKeysTable, CellsAreNotSelectedWithTheOption) {
  TZqEditOptionsEx options = editor.EditOptionsEx();
  options.Include(zqDontSelectCellOnSpreadsheetMovement);
  editor.SetEditOptionsEx(options);
  Place(1, 0);
  Key(VK_TAB);
  EXPECT_EQ(CursorText(), "b");
  // The same step as in the walk over the cells, where the length is 1; here the cursor just
  // arrives in the cell.
  EXPECT_EQ(SelLen(), 0);
}

TEST_F(EditorKeys, TabMovesBetweenFieldsWithTheOption) {
  Open("{\\rtf1 abc\\par}");
  TZqEditOptionsEx options = editor.EditOptionsEx();
  options.Include(zqTABMovesToNextEditField);
  editor.SetEditOptionsEx(options);
  Place(0, 1);
  Key(VK_TAB);
  // Ctrl is what turns the direction round; Shift+Tab below goes forward like a plain Tab.
  Key(VK_TAB, Sh({ssCtrl}));
  Key(VK_TAB, Sh({ssShift}));
  EXPECT_EQ(editor.Commands,
            std::vector<std::string>({"next field", "previous field", "next field"}));
  EXPECT_EQ(Texts()[0], "abc");
}

TEST_F(EditorKeys, CtrlShiftTabAndCtrlSpaceOnlyPostTheirCodes) {
  Open("{\\rtf1 abc\\par}");
  Place(0, 1);
  Key(VK_TAB, Sh({ssCtrl, ssShift}));
  Key(VK_SPACE, Sh({ssCtrl}));
  // The codes are posted, so the event loop has to run before they can be counted.
  Pump();
  EXPECT_EQ(editor.Count(51), 1);
  EXPECT_EQ(editor.Count(50), 1);
  EXPECT_EQ(Texts()[0], "abc");
}

// ---------------------------------------------------- Enter and blanks

TEST_F(EditorKeys, EnterBreaksByShiftState) {
  struct Case {
    const char* name;
    TShiftState shift;
    std::vector<std::string> after;
    bool newPage;  // the second paragraph starts a page
  };
  const std::vector<Case> cases = {
      {"enter", {}, {"ab", "cd"}, false},
      {"shift enter", Sh({ssShift}), {"ab\ncd"}, false},
      {"ctrl enter", Sh({ssCtrl}), {"ab", "cd"}, true},
      {"shift wins over ctrl", Sh({ssCtrl, ssShift}), {"ab\ncd"}, false},
  };
  for (const Case& c : cases) {
    Open("{\\rtf1 abcd\\par}");
    Place(0, 2);
    Key(VK_RETURN, c.shift);
    EXPECT_EQ(Texts(), c.after) << c.name;
    // The Shift rows leave a single paragraph with a line break in it, so there is no second one
    // to look at.
    if (Pars().size() > 1) {
      EXPECT_EQ(Pars()[1]->prop.Contains(paprNewPage), c.newPage) << c.name;
    }
  }
  Open("{\\rtf1 abcd\\par}");
  editor.SetWantReturns(false);
  Place(0, 2);
  Key(VK_RETURN);
  EXPECT_EQ(Texts(), std::vector<std::string>({"abcd"}));
}

TEST_F(EditorKeys, ShiftAndCtrlShiftSpaceTypeBlanks) {
  Open("{\\rtf1 ab\\par}");
  Place(0, 1);
  Key(VK_SPACE, Sh({ssShift}));
  Key(VK_SPACE, Sh({ssCtrl, ssShift}));
  Key(VK_SPACE, Sh({ssAlt}));
  // Three keys but two blanks: Shift gives an ordinary one, Ctrl+Shift the no-break space U+00A0,
  // and Alt types nothing.
  EXPECT_EQ(Pars()[0]->WideText(), u"a \u00A0b");
}

// ------------------------------------------------- Insert and the hyphen

TEST_F(EditorKeys, InsertTogglesOverwriteUnlessAlwaysInsert) {
  Open("{\\rtf1 ab\\par}");
  Place(0, 1);
  ASSERT_TRUE(Cursor()->FInserting);
  Key(VK_INSERT);
  EXPECT_FALSE(Cursor()->FInserting);
  // Set while the cursor is overwriting: the next Insert may still switch back to inserting, and
  // the one after it is ignored.
  Options({zqAlwaysInsert});
  Key(VK_INSERT);
  EXPECT_TRUE(Cursor()->FInserting) << "back to inserting is allowed";
  Key(VK_INSERT);
  EXPECT_TRUE(Cursor()->FInserting) << "overwriting is never entered";
}

TEST_F(EditorKeys, InsertWithShiftOrCtrlRoutesToTheClipboard) {
  Open("{\\rtf1 ab\\par}");
  Place(0, 1);
  Key(VK_INSERT, Sh({ssShift}));
  Key(VK_INSERT, Sh({ssCtrl}));
  // Shift wins over Ctrl, so this is a paste and not a copy.
  Key(VK_INSERT, Sh({ssCtrl, ssShift}));
  EXPECT_EQ(editor.Commands, std::vector<std::string>({"paste", "copy", "paste"}));
  editor.SetReadonly(true);
  editor.Commands.clear();
  // In a read-only editor the paste is dropped before it reaches PasteFromClipboard, while the
  // copy still goes through.
  Key(VK_INSERT, Sh({ssShift}));
  Key(VK_INSERT, Sh({ssCtrl}));
  EXPECT_EQ(editor.Commands, std::vector<std::string>({"copy"}));
}

TEST_F(EditorKeys, CtrlMinusTogglesTheManualHyphenWithHyphenation) {
  Open("{\\rtf1 abcdef gh\\par}");
  // The bit in a character's attribute word that the manual hyphen toggles, just above the low 24
  // bits.
  constexpr uint32_t kFlag = 1u << 24;
  TParagraph* par = Pars()[0];
  Place(0, 3);
  Key(VK_SUBTRACT, Sh({ssCtrl}));
  EXPECT_EQ(par->GetCharAttr(3) & kFlag, 0u) << "without hyphenation";
  TZqRTFDataCollectionBase* data = editor.Memo()->RTFData();
  data->SetFormatOptions(data->FormatOptions() | zqUseHyphenation);
  // A variable, because KeyDown clears the key it takes; it has to be set again before the next
  // press.
  WORD key = VK_OEM_MINUS;
  editor.KeyDown(key, Sh({ssCtrl}));
  EXPECT_EQ(key, 0) << "the key is taken";
  EXPECT_NE(par->GetCharAttr(3) & kFlag, 0u);
  key = VK_SUBTRACT;
  editor.KeyDown(key, Sh({ssCtrl}));
  EXPECT_EQ(par->GetCharAttr(3) & kFlag, 0u) << "toggled back";
  // Not on a blank, and not with Shift too.
  Place(0, 6);
  // Position 6 is the blank between "abcdef" and "gh".
  Key(VK_SUBTRACT, Sh({ssCtrl}));
  EXPECT_EQ(par->GetCharAttr(6) & kFlag, 0u);
  Place(0, 2);
  Key(VK_SUBTRACT, Sh({ssCtrl, ssShift}));
  EXPECT_EQ(par->GetCharAttr(2) & kFlag, 0u);
  EXPECT_EQ(Texts()[0], "abcdef gh");
}

TEST_F(EditorKeys, InsertOnAReportGroupAddsAParagraphBehindIt) {
  Open("{\\rtf1 group\\par next\\par}");
  TParagraph* group = Pars()[0];
  group->SetParagraphType(zqIsReportGroup);
  // The cursor fields are written directly, so the cursor is inside the group paragraph at 2
  // without going through MoveTo.
  Cursor()->active_paragraph = group;
  Cursor()->active_posinpar = 2;
  const bool inserting = Cursor()->FInserting;
  Key(VK_INSERT);
  ASSERT_EQ(group->NextPar() != nullptr, true);
  EXPECT_EQ(group->NextPar()->CharCount, 0);
  EXPECT_EQ(Cursor()->active_paragraph, group->NextPar());
  EXPECT_EQ(Cursor()->active_posinpar, 0);
  // Insert has a different job on a report group, so the overwrite toggle must not happen as well.
  EXPECT_EQ(Cursor()->FInserting, inserting) << "no mode change";
}

TEST_F(EditorKeys, EnterFoldsAReportGroupOfAReadOnlyEditorThatPaintsBands) {
  Open("{\\rtf1 group\\par next\\par}");
  TParagraph* group = Pars()[0];
  group->SetParagraphType(zqIsReportGroup);
  Cursor()->active_paragraph = group;
  Cursor()->active_posinpar = 0;
  editor.SetReadonly(true);
  Key(VK_RETURN);
  EXPECT_FALSE(group->prop.Contains(paprIsCollapsed)) << "no band painting";
  // The handler does nothing; that one is installed is what makes Enter fold the group. The two
  // presses below fold it and open it again.
  editor.Memo()->RTFData()->InternalPaintBand = [](auto&&...) {};
  Key(VK_RETURN);
  EXPECT_TRUE(group->prop.Contains(paprIsCollapsed));
  Key(VK_RETURN);
  EXPECT_FALSE(group->prop.Contains(paprIsCollapsed));
  EXPECT_EQ(Texts(), std::vector<std::string>({"group", "next"}));
}

TEST_F(EditorKeys, CtrlASelectsEverything) {
  Open("{\\rtf1 ab\\par cd\\par}");
  Place(0, 1);
  Key('A', Sh({ssCtrl, ssShift}));
  EXPECT_EQ(SelLen(), 0);
  Key('A', Sh({ssCtrl}));
  // Two characters, the paragraph end and two more make 5, with room for a last paragraph end.
  EXPECT_GE(SelLen(), 5);
}

TEST_F(EditorKeys, AKeyLockStopsTheKeysButTheShiftStateIsStored) {
  Open("{\\rtf1 abc\\par}");
  Place(0, 1);
  editor.SetKeyInLock(true);
  Key(VK_RIGHT);
  Key(VK_DELETE);
  EXPECT_EQ(Cursor()->active_posinpar, 1);
  EXPECT_EQ(Texts()[0], "abc");
  EXPECT_EQ(editor.FCurrShiftState, TShiftState()) << "stored all the same";
  editor.SetKeyInLock(false);
  // With the lock off, the state follows the key again, this time with a value that differs from
  // the empty one.
  Key(VK_RIGHT, Sh({ssShift}));
  EXPECT_EQ(editor.FCurrShiftState, Sh({ssShift}));
}

}  // namespace editor_keys_test
