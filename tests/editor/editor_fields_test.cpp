// Merge fields and edit fields: inserting (and a refused change), deleting
// with or without the text, tokens turned into fields, walking and moving
// from field to field with focus events, the focus tracking on every move,
// form completion, and the merge over all texts with a test callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace editor_fields {

// Turns wide text into UTF-8, so the checks can compare it with plain literals.
std::string U8(const UnicodeString& s) { return Utf8Encode(s); }

// A paragraph's text with each merge-field tag shown as "<" or ">".
std::string Shown(TParagraph* par) {
  std::string out;
  // Each character and each tag takes one position, so for plain ASCII text an index into the
  // result is also a cursor position in the paragraph: in "a <1>" the opening tag is at 2 and the
  // closing one at 4.
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (TZqTextObj* obj = par->GetObjectRef(i); obj != nullptr) {
      // An object that is neither end of a pair comes out as "#", so an unexpected object makes a
      // text comparison fail instead of going unnoticed.
      out += obj->IsEndTag() ? ">" : obj->IsStartTag() ? "<" : "#";
    } else {
      out += U8(UnicodeString(1, par->CharItem[i]));
    }
  }
  return out;
}

// Each test starts with the single paragraph "x", and most call Show again with their own text.
// AddField and At then build fields and place the cursor by position, and the log in focus records
// the order of enter and leave events.
class EditorFields : public ::testing::Test {
protected:
  void Show(const std::vector<std::string>& lines) {
    ASSERT_TRUE(ShowLoaded(editor, Paragraphs(lines), 700, 500));
    // The cursor belongs to the editor and is fetched again after each load, so tests that call
    // Show use the one current for the new text.
    cursor = editor.TextCursor();
  }
  void SetUp() override { Show({"x"}); }
  // Counts from 0 and gives null when the body has fewer paragraphs.
  TParagraph* Par(int index) {
    TParagraph* p = editor.Memo()->Body()->FirstPar();
    for (int i = 0; i < index && p != nullptr; ++i) p = p->NextPar();
    return p;
  }
  // Appends text, then a field named name around text within.
  static TZqTextObj* AddField(TParagraph* par, const std::u16string& before,
                              const std::u16string& name, const std::u16string& within) {
    if (!before.empty()) par->Append(before);
    // The pair goes to the end of the paragraph as opening tag, inner text, closing tag. Only the
    // opening tag is returned; the other is reached through EndTag.
    TZqTextObj* opening = par->AppendNewObjectPair(zqobjMergeField, within, 0);
    opening->SetName(name);
    // Both tags get the name, so either end of the field identifies it.
    opening->EndTag()->SetName(name);
    return opening;
  }
  void At(TParagraph* par, int32_t pos) {
    // Drops a selection left by an earlier step, so the next call works from a bare caret.
    cursor->HideSelection();
    cursor->MoveTo(par, pos);
  }
  // "+Name" for an enter, "-Name" for a leave.
  void LogFocus(bool abortOnLeave = false) {
    // Installing the handler again replaces the earlier one, but the log in focus goes on growing
    // until a test clears it.
    editor.OnEditFieldFocus = [this, abortOnLeave](TObject*, const UnicodeString& name, bool enter,
                                                   TZqTextObj* field, bool& abort) {
      focus.push_back((enter ? "+" : "-") + U8(name));
      // Holds for leave events too, even when the field has just been deleted from the text.
      EXPECT_NE(field, nullptr);
      if (!enter && abortOnLeave) abort = true;
    };
  }

  TZqCustomRtfEdit editor{nullptr};
  TZqRTFDataCursor* cursor = nullptr;
  std::vector<std::string> focus;
};

// ================================================================ inserting

TEST_F(EditorFields, InputEditFieldPlacesTheCaret) {
  Show({"ab"});
  // Both rounds start from "ab", because the end of the loop deletes the field together with its
  // text.
  for (const bool placeCaret : {true, false}) {
    SCOPED_TRACE(placeCaret);
    At(Par(0), 1);
    TZqTextObj* field = editor.InputEditField(u"Name", u"xy", placeCaret);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->EndTag(), nullptr);
    EXPECT_TRUE(field->Mode().Contains(zqobjWithinEditable));
    EXPECT_TRUE(field->EndTag()->Mode().Contains(zqobjWithinEditable));
    EXPECT_EQ(U8(field->EmbeddedText()), "xy");
    EXPECT_EQ(field->CParam(), 0xAB);
    // Inside the field with PlaceCaret, behind it without.
    EXPECT_EQ(editor.FieldAtCP(true) == field, placeCaret) << cursor->active_posinpar;
    if (!placeCaret) {
      // The caret started at 1 and has passed the opening tag, "x", "y" and the closing tag, which
      // makes 5.
      EXPECT_EQ(cursor->active_posinpar, 1 + 4);
    }
    EXPECT_EQ(editor.FieldExists(u"Name"), true);
    editor.DeleteField(u"Name", true);
    EXPECT_EQ(Shown(Par(0)), "ab");
  }
}

TEST_F(EditorFields, InputMergeFieldWrapsTheSelectionAndEndsBehind) {
  Show({"one two"});
  cursor->MoveTo(Par(0), 4);
  // Selects positions 4 to 7, the word "two". The new field closes around it and puts its own text
  // "!" after the selected word.
  cursor->SelectToHere(Par(0), 7);
  TZqTextObj* field = editor.InputMergeField(u"F", u"!", u"cmd", 3, u'#');
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(Shown(Par(0)), "one <two!>");
  EXPECT_EQ(field->IParam(), 3);
  EXPECT_EQ(U8(field->Params()), "!");
  EXPECT_EQ(field->CParam(), u'#');
  EXPECT_EQ(U8(field->Source()), "cmd");
  // Behind the closing tag, which here is the end of the paragraph: 4 characters, a tag, "two!"
  // and a tag give 10. A caret there counts as outside the field.
  EXPECT_EQ(cursor->active_posinpar, Par(0)->CharCount);
  EXPECT_EQ(editor.FieldAtCP(false), nullptr);
  // One undo takes the field back.
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Shown(Par(0)), "one two");
}

TEST_F(EditorFields, RefusedChangeInsertsNothing) {
  Show({"ab"});
  At(Par(0), 1);
  editor.BeforeChange = [](TObject*, bool& allow) { allow = false; };
  EXPECT_EQ(editor.InputMergeField(u"F", u"x"), nullptr);
  EXPECT_EQ(editor.InputEditField(u"F", u"x", true), nullptr);
  EXPECT_EQ(Shown(Par(0)), "ab");
  editor.BeforeChange = nullptr;
  // The same call works once the handler is gone, so the null results above came from the refusal.
  EXPECT_NE(editor.InputMergeField(u"F", u"x"), nullptr);
}

TEST_F(EditorFields, MissingEndTagRaisesAfterCleaningUp) {
  Show({"ab"});
  At(Par(0), 1);
  // A change handler that takes the new closing tag away.
  editor.OnChange = [this](TObject*) {
    // Searches from the end and stops after one deletion, since the count and the later positions
    // are no longer valid once a character has gone.
    for (int32_t i = Par(0)->CharCount - 1; i >= 0; --i) {
      if (TZqTextObj* obj = Par(0)->GetObjectRef(i); obj != nullptr && obj->IsEndTag()) {
        Par(0)->DeleteChar(i);
        return;
      }
    }
  };
  // Noted before the call, because the insertion must put this mode back even when it ends in an
  // exception.
  const bool insertingWas = cursor->FInserting;
  try {
    editor.InputMergeField(u"F", u"x");
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Text(), "Cannot find end tag!");
  }
  // Taken away before the remaining checks, so no later change loses a closing tag to it.
  editor.OnChange = nullptr;
  // The protection is back and the insert mode restored.
  EXPECT_EQ(cursor->FInserting, insertingWas);
  EXPECT_FALSE(editor.Readonly());
  // Switching read-only on and off again shows that the protection still responds after the failed
  // insertion.
  editor.SetReadonly(true);
  EXPECT_TRUE(editor.Readonly());
  editor.SetReadonly(false);
}

// ======================================================= deleting, listing

TEST_F(EditorFields, DeleteFieldsKeepsTheTextDeleteFieldWithContentsDoesNot) {
  Show({"", ""});
  AddField(Par(0), u"Dear ", u"Name", u"Smith");
  AddField(Par(0), u" of ", u"City", u"Rome");
  Par(0)->Append(u"!");
  AddField(Par(1), u"", u"name", u"Two");
  // Takes "Rome" away along with its tags, while " of " and "!" stay because they lie outside the
  // field.
  editor.DeleteField(u"City", true);
  EXPECT_EQ(Shown(Par(0)), "Dear <Smith> of !");
  // Removes only the tags, in both paragraphs and whatever the letter case of the name.
  editor.DeleteFields();
  EXPECT_EQ(Shown(Par(0)), "Dear Smith of !");
  EXPECT_EQ(Shown(Par(1)), "Two");
  EXPECT_FALSE(editor.FieldExists(u"Name"));
}

TEST_F(EditorFields, ListsAndReads) {
  Show({""});
  AddField(Par(0), u"", u"Name", u"Smith");
  AddField(Par(0), u" ", u"NameFirst", u"Jo");
  AddField(Par(0), u" ", u"name2", u"x");
  TStringList names;
  editor.FieldGetNames(names, true);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(U8(names.Strings(1)), "NameFirst");
  TZqTextObjList list;
  editor.FieldGetList(list, false, u"Name");
  // An exact match would find one field and a prefix match blind to case all three. Two fits a
  // prefix match that heeds case: Name and NameFirst.
  EXPECT_EQ(list.Count(), 2);
  editor.FieldGetList(list, false, u"");
  // Three and not five: the list is filled afresh, not added to the two entries from the call
  // before.
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(U8(editor.FieldReadText(u"NameFirst")), "Jo");
  EXPECT_EQ(U8(editor.FieldReadText(u"none")), "");
  // The opening tag is at 0 and "S" at 1, so position 2 lies within "Smith".
  EXPECT_EQ(U8(editor.FieldGetNameInPar(Par(0), 2)), "Name");
  EXPECT_EQ(editor.FieldGetInPar(nullptr, 0), nullptr);
  EXPECT_EQ(editor.FieldGetInPar(Par(0), -1), nullptr);
  // Renaming: letter case as asked.
  EXPECT_EQ(editor.FieldRename(u"name", u"Who", true, true), 0);
  EXPECT_EQ(editor.FieldRename(u"name", u"Who", true, false), 1);
  EXPECT_TRUE(editor.FieldExists(u"Who"));
  editor.TextObjectsGetList(list, zqobjMergeField, true);
  // Three pairs are six tags, so a pair is listed once and not once for each end.
  EXPECT_EQ(list.Count(), 3);
}

// =================================================================== tokens

TEST_F(EditorFields, ReplaceTokensTurnsBracketsIntoFields) {
  Show({"Dear [Name], see you in [City]."});
  // Returns the number of tokens replaced. The text between the brackets becomes both the name and
  // the content of the field, and the brackets themselves go.
  EXPECT_EQ(editor.ReplaceTokens(u"[", u"]", u""), 2);
  EXPECT_EQ(Shown(Par(0)), "Dear <Name>, see you in <City>.");
  TStringList names;
  editor.FieldGetNames(names, false);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(U8(names.Strings(0)), "Name");
  EXPECT_EQ(U8(names.Strings(1)), "City");
  EXPECT_EQ(U8(editor.FieldReadText(u"City")), "City");
  // With a prefix the names carry it.
  Show({"[a] and [b]"});
  EXPECT_EQ(editor.ReplaceTokens(u"[", u"]", u"db."), 2);
  EXPECT_TRUE(editor.FieldExists(u"db.a"));
  EXPECT_TRUE(editor.FieldExists(u"db.b"));
  // The call before used up the brackets, so there is no token left to find.
  EXPECT_EQ(editor.ReplaceTokens(u"[", u"]", u""), 0);
}

// =================================================================== moving

TEST_F(EditorFields, FieldLocateWalksWithoutMovingTheCursor) {
  Show({"", "", "end"});
  AddField(Par(0), u"a ", u"A", u"1");
  AddField(Par(1), u"b ", u"B", u"2");
  AddField(Par(1), u" ", u"C", u"3");
  // The cursor stands behind all the fields, so finding A first shows that the walk does not begin
  // at the cursor.
  At(Par(2), 1);
  std::vector<std::string> seen;
  const TZqFieldLocateOptions modes{zqlocDontMoveCursor};
  // The cursor stays put, so each call has to carry on from the field found last, not from the
  // cursor.
  for (TZqTextObj* f = editor.FieldLocate(u"", u"", false, modes); f != nullptr;
       f = editor.FieldLocate(u"", u"", false, modes)) {
    seen.push_back(U8(f->Name()));
    // Ends the test if the walk fails to advance, which would otherwise loop forever; three fields
    // are expected.
    ASSERT_LT(seen.size(), 5u);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(cursor->active_paragraph, Par(2));
  EXPECT_EQ(cursor->active_posinpar, 1);
  // With a name, and moving the cursor.
  TZqTextObj* c = editor.FieldLocate(u"c", u"", true, {});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(cursor->active_paragraph, Par(1));
  // Counting "b ", the field around "2" and a space gives 2 + 3 + 1 = 6, the position of C's
  // opening tag.
  EXPECT_EQ(cursor->active_posinpar, 6);
}

TEST_F(EditorFields, MoveToNextFieldFiresFocusEventsAndAborts) {
  Show({"", "tail"});
  AddField(Par(0), u"a ", u"A", u"1");
  AddField(Par(0), u" b ", u"B", u"2");
  LogFocus();
  At(Par(1), 2);
  // With true the search starts at the beginning of the text, though the cursor is in the
  // paragraph after the fields.
  EXPECT_EQ(U8(editor.MoveToNextField(true)), "A");
  EXPECT_EQ(cursor->active_posinpar, 2);
  EXPECT_EQ(U8(editor.MoveToNextField(false)), "B");
  // Leaving A is reported before entering B. The first move has no leave event, as the cursor came
  // from plain text.
  EXPECT_EQ(focus, (std::vector<std::string>{"+A", "-A", "+B"}));
  // From the last field: nothing, the cursor stays.
  focus.clear();
  const int32_t at = cursor->active_posinpar;
  EXPECT_EQ(U8(editor.MoveToNextField(false)), "");
  EXPECT_EQ(cursor->active_posinpar, at);
  EXPECT_EQ(U8(editor.MoveToPreviousField(false)), "A");
  // A leave handler that aborts keeps the cursor in place.
  LogFocus(true);
  focus.clear();
  EXPECT_EQ(U8(editor.MoveToNextField(false)), "");
  // The refused leave ends the move: there is no enter event for B, and the cursor keeps its place
  // at A's opening tag.
  EXPECT_EQ(focus, (std::vector<std::string>{"-A"}));
  EXPECT_EQ(cursor->active_posinpar, 2);
  // The aborting handler is still installed, yet a move by name reaches B.
  EXPECT_TRUE(editor.MoveToField(u"B", true));
  EXPECT_FALSE(editor.MoveToField(u"Z", true));
  EXPECT_EQ(U8(editor.CurrentEditField()), "B");
}

TEST_F(EditorFields, FocusTrackingOnEveryMove) {
  Show({"", "tail"});
  AddField(Par(0), u"a ", u"A", u"123");
  AddField(Par(0), u" b ", u"B", u"45");
  LogFocus();
  editor.SetFocus();
  Pump();
  ASSERT_TRUE(editor.Focused());
  // Without the option nothing fires.
  At(Par(0), 4);
  editor.UpdateFieldAtCP();
  EXPECT_TRUE(focus.empty());
  TZqEditOptionsEx options = editor.EditOptionsEx();
  editor.SetEditOptionsEx(options.Include(zqAlwaysTriggerFieldFocusEvent));
  At(Par(0), 4);  // inside A
  // At moves the cursor without reporting it, so the test calls the tracking by hand. It fires
  // only when the field differs from the one seen last, which is why 4 to 5 adds nothing.
  editor.UpdateFieldAtCP();
  At(Par(0), 5);  // still inside A
  editor.UpdateFieldAtCP();
  At(Par(0), 11);  // inside B
  editor.UpdateFieldAtCP();
  At(Par(1), 1);  // outside
  editor.UpdateFieldAtCP();
  EXPECT_EQ(focus, (std::vector<std::string>{"+A", "-A", "+B", "-B"}));
  // A field that vanished while the cursor stood in it: the leave event
  // carries its name.
  At(Par(0), 4);
  editor.UpdateFieldAtCP();
  // Drops the enter event for A, leaving only what the deletion brings about.
  focus.clear();
  const UnicodeString before = Par(0)->GetText(false, false, false);
  ASSERT_TRUE(editor.DeleteFieldAtCP());
  EXPECT_LT(Par(0)->CharCount, static_cast<int32_t>(before.size()));
  editor.UpdateFieldAtCP();
  EXPECT_EQ(focus, (std::vector<std::string>{"-A"}));
  // The cursor moved by the editor fires through the cursor-moved handling.
  focus.clear();
  // With A and its text gone the paragraph is "a  b <45>", where B's opening tag is at 5 and
  // position 6 is inside it.
  At(Par(0), 6);
  editor.DoChangeCursorPos();
  EXPECT_EQ(focus, (std::vector<std::string>{"+B"}));
}

TEST_F(EditorFields, FormCompletionSwitchesTheMarkers) {
  // Fetched once and read after each switch: the markers change within this same object.
  TCharacterAttr* attr = editor.RTFData()->SpecialTextAttr(zqInsertpoints);
  ASSERT_NE(attr, nullptr);
  editor.SetFormCompletion(true);
  EXPECT_TRUE(editor.FormCompletion());
  EXPECT_EQ(U8(attr->CodeOpeningText()), "[");
  EXPECT_EQ(U8(attr->CodeClosingText()), "]");
  editor.SetFormCompletion(false);
  EXPECT_FALSE(editor.FormCompletion());
  EXPECT_EQ(attr->CodeOpeningText(), u"\u00AB");
  EXPECT_EQ(attr->CodeClosingText(), u"\u00BB");
}

TEST_F(EditorFields, SelectFieldAtCP) {
  Show({""});
  AddField(Par(0), u"a ", u"A", u"123");
  At(Par(0), 4);
  ASSERT_TRUE(editor.SelectFieldAtCP(false, false));
  EXPECT_EQ(U8(cursor->GetSelTextW()), "123");
  // Sets the caret again, because the call before left "123" selected.
  At(Par(0), 4);
  ASSERT_TRUE(editor.SelectFieldAtCP(true, true));
  // With both flags set the selection takes in the tags: three characters and two tags.
  EXPECT_EQ(cursor->SelLength(), 5);
  At(Par(0), 0);
  EXPECT_FALSE(editor.SelectFieldAtCP(true, false));
}

// ==================================================================== merge

class EditorMerge : public EditorFields {
protected:
  // Loads its own text in place of the base class's: Name and City in the body and a second Name
  // in a header, so tests can tell which texts a merge reaches.
  void SetUp() override {
    Show({"", ""});
    AddField(Par(0), u"Dear ", u"Name", u"old");
    Par(0)->Append(u",");
    AddField(Par(1), u"in ", u"City", u"x");
    header = editor.RTFData()->Get(zqIsHeader, zqraOnAllPages, u"");
    ASSERT_NE(header, nullptr);
    AddField(header->FirstPar(), u"Page for ", u"Name", u"");
    editor.OnMailMergeGetText = [this](TObject* sender, const UnicodeString& name,
                                       TZqMMInsertTextContents* contents) {
      EXPECT_EQ(sender, &editor);
      // The suffix tells the header's request from one out of the body, since both hold a field
      // called Name.
      asked.push_back(U8(name) + (contents->DataBlock() == header ? "@h" : "@b"));
      readonly.push_back(contents->Readonly());
      // The flag is read at each request, so a test can set it after SetUp. The value is still
      // supplied after the abort, and AbortAfterTheFirstField checks that it is not used.
      if (abortFirst) contents->Abort();
      contents->SetWideStringValue(u"v_" + name);
    };
  }
  TZqRTFDataBlock* header = nullptr;
  std::vector<std::string> asked;
  std::vector<bool> readonly;
  bool abortFirst = false;
};

TEST_F(EditorMerge, AllTextsBodiesFirst) {
  EXPECT_TRUE(editor.MergeText(u"", true));
  // Body fields come first in document order, then the header.
  EXPECT_EQ(asked, (std::vector<std::string>{"Name@b", "City@b", "Name@h"}));
  EXPECT_EQ(Shown(Par(0)), "Dear <v_Name>,");
  EXPECT_EQ(Shown(Par(1)), "in <v_City>");
  EXPECT_EQ(Shown(header->FirstPar()), "Page for <v_Name>");
  // The shown text alone, and a name filter.
  asked.clear();
  EXPECT_TRUE(editor.MergeText(u"city", false));
  EXPECT_EQ(asked, (std::vector<std::string>{"City@b"}));
}

TEST_F(EditorMerge, ActiveTextOnly) {
  // The cursor is in the second paragraph, yet the first one is merged too: the unit is the whole
  // text that holds the cursor.
  At(Par(1), 0);
  EXPECT_TRUE(editor.MergeActiveText(u""));
  EXPECT_EQ(asked, (std::vector<std::string>{"Name@b", "City@b"}));
  EXPECT_EQ(Shown(Par(1)), "in <v_City>");
  EXPECT_EQ(Shown(header->FirstPar()), "Page for <>");
  // The merge takes no undo step.
  EXPECT_FALSE(editor.Undo() && Shown(Par(1)) != "in <v_City>");
}

TEST_F(EditorMerge, AbortAfterTheFirstField) {
  abortFirst = true;
  EXPECT_FALSE(editor.MergeText(u"", true));
  EXPECT_EQ(asked, (std::vector<std::string>{"Name@b"}));
  EXPECT_EQ(Shown(Par(0)), "Dear <old>,");
  // The abort mark is still set after the merge has returned.
  EXPECT_TRUE(editor.RTFData()->RTFEngineParams.AbortMerge);
}

TEST_F(EditorMerge, EnumFieldsAsksForEveryFieldAndChangesNothing) {
  editor.MergeEnumFields(u"", true);
  EXPECT_EQ(asked, (std::vector<std::string>{"Name@b", "City@b", "Name@h"}));
  // Each request is already read-only when it reaches the handler, so the value the handler
  // supplies leaves the text as it was.
  EXPECT_EQ(readonly, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(Shown(Par(0)), "Dear <old>,");
  // The enumerating state must not outlast the call.
  EXPECT_FALSE(editor.DoMergeEnumFields());
}

TEST_F(EditorMerge, MergedDocumentSavesAndReloads) {
  ASSERT_TRUE(editor.MergeText(u"", true));
  for (const char16_t* format : {u"RTF", u"QVX"}) {
    SCOPED_TRACE(format[0] == u'R' ? "RTF" : "QVX");
    TMemoryStream stream;
    ASSERT_TRUE(editor.SaveToStream(stream, format));
    // Writing leaves the position at the end, so the stream is rewound before it is read.
    stream.SetPosition(0);
    TZqCustomRtfEdit again{nullptr};
    // The second editor starts with a text of its own, which the load has to replace: the first
    // paragraph must afterwards be the merged one.
    ASSERT_TRUE(ShowLoaded(again, Paragraphs({"-"}), 700, 500));
    ASSERT_TRUE(again.LoadFromStream(stream, format, true));
    TParagraph* first = again.Memo()->Body()->FirstPar();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Shown(first), "Dear <v_Name>,");
    EXPECT_EQ(Shown(first->NextPar()), "in <v_City>");
    TStringList names;
    again.FieldGetNames(names, true);
    // Two fields in the body and one in the header, so the header survived the trip and the
    // repeated Name is counted twice.
    EXPECT_EQ(names.Count(), 3);
    EXPECT_EQ(U8(again.FieldReadText(u"City")), "v_City");
  }
}

TEST_F(EditorMerge, BlockWalkRangesFiltersAndReadonly) {
  auto* body = dynamic_cast<TZqRTFDataBlockEd*>(editor.Memo()->Body());
  ASSERT_NE(body, nullptr);
  std::vector<std::string> seen;
  const TZqMailMergeGetTextEvent callback = [&](TObject*, const UnicodeString& name,
                                                TZqMMInsertTextContents* contents) {
    seen.push_back(U8(name) + "=" + U8(contents->OldText()));
    contents->SetWideStringValue(u"z");
    // Set after the value, and still enough to keep City's old text.
    if (name == u"City") contents->SetReadonly(true);
  };
  // One paragraph; the application keeps the field read-only.
  EXPECT_FALSE(body->MergeText(nullptr, callback, false, u"", u"", Par(1), Par(1), nullptr,
                               zqobjMergeField, {}));
  EXPECT_EQ(seen, (std::vector<std::string>{"City=x"}));
  EXPECT_EQ(Shown(Par(1)), "in <x>");
  // No field carries the merge flag.
  seen.clear();
  EXPECT_FALSE(body->MergeText(nullptr, callback, false, u"", u"", nullptr, nullptr, nullptr,
                               zqobjMergeField, {zqrequireMergeFlag}));
  EXPECT_TRUE(seen.empty());
  // A name with a wildcard, in any letter case.
  EXPECT_TRUE(body->MergeText(nullptr, callback, false, u"n*", u"", nullptr, nullptr, nullptr,
                              zqobjMergeField, {}));
  EXPECT_EQ(seen, (std::vector<std::string>{"Name=old"}));
  EXPECT_EQ(Shown(Par(0)), "Dear <z>,");
  // Neither a callback nor the environment's handler: nothing is asked.
  EXPECT_FALSE(body->MergeText(nullptr, {}, false, u"", u"", nullptr, nullptr, nullptr,
                               zqobjMergeField, {}));
  // The environment's handler answers with the text alone.
  TQuorvexBasicEnviroment* env = editor.RTFData()->RTFProps()->Enviroment();
  ASSERT_NE(env, nullptr);
  // The environment's own handler is kept here and put back straight after the merge, so this
  // test's handler does not stay behind.
  const auto saved = env->FOnMailMergeGetText;
  env->FOnMailMergeGetText = [](TObject*, const UnicodeString& name, TObject* contents) {
    // This handler gets the contents as a plain TObject, so they must be cast before a value can
    // be set.
    auto* fields = dynamic_cast<TZqMMInsertTextContents*>(contents);
    ASSERT_NE(fields, nullptr);
    if (name == u"City") fields->SetWideStringValue(u"Rome");
  };
  const bool merged =
      body->MergeText(nullptr, {}, false, u"", u"", nullptr, nullptr, nullptr, zqobjMergeField, {});
  env->FOnMailMergeGetText = saved;
  EXPECT_TRUE(merged);
  // City accepts a value now, so the read-only mark from the first walk held for that request
  // alone. Name got no answer and keeps "z".
  EXPECT_EQ(Shown(Par(1)), "in <Rome>");
  EXPECT_EQ(Shown(Par(0)), "Dear <z>,");
}

}  // namespace editor_fields
