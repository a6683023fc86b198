// The high-level editor's dialogs, run offscreen with the forms answered
// by test hooks: the dialog dispatch, the built-in find and replace
// dialogs, the save question, the input and font boxes, and the print
// dialog printing to file printers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/printer_service.h"
#include "platform/print/cups_service.h"
#include "platform/print/file_printer.h"
#include "platform/print/printer.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/font_dialog.h"
#include "platform/qt/input_query.h"
#include "platform/qt/print_dialogs.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/editor/ZqCTRRichDialogs.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"
#include "tests/platform/print/print_test_support.h"

namespace rich_dialogs_test {

using namespace editor_test;

// Looks a control up by its object name, so the names in the tests must match those the dialogs
// give their widgets, and the type must match too. A missing control is reported with its name but
// does not stop the test: null comes back, and a caller that uses it at once will crash after the
// report.
template <typename T>
T* Field(QWidget& form, const char* name) {
  T* field = form.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(field, nullptr) << name;
  return field;
}

// A dialog component of a collection that records what it was asked.
class TRecordingDialog : public TZqCustomAttrDlgAbstract {
public:
  TRecordingDialog() : TZqCustomAttrDlgAbstract(nullptr) {}
  bool Execute() override { return Answer; }
  // The call is recorded before the answer is given, so a dialog that declines is still seen as
  // asked. Editors and Params grow together: entry i of both belongs to the same call.
  bool ExecuteFor(TObject* editor, const UnicodeString& param) override {
    Editors.push_back(editor);
    Params.push_back(param);
    return Answer;
  }
  bool Show() override { return Answer; }
  // Claims whatever kind it is asked about, so this one class can fill the search, style, page and
  // table slots alike.
  bool Implements(int32_t) override { return true; }
  // Returned by Execute, ExecuteFor and Show. Setting it to false lets a test check that the
  // refusal comes out of OpenDialog.
  bool Answer = true;
  std::vector<TObject*> Editors;
  std::vector<UnicodeString> Params;
};

// Base of the editor tests. Message boxes are recorded and answered in code, so nothing waits for
// a user. The hooks are global and the message hook captures the fixture, so they must be taken
// out before the fixture is destroyed.
class RichDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxResponder([this](const TMessageBoxRequest& request) {
      Messages.push_back(request);
      return MessageAnswer;
    });
  }
  void TearDown() override {
    // The find and replace dialogs are shared by the whole program and outlive a test. One left
    // open would still be showing when the next test starts. The pointers are null when no dialog
    // has been created yet.
    if (TZqFindDialog* find = ZqFindDialog()) find->CloseDialog();
    if (TZqReplaceDialog* replace = ZqReplaceDialog()) replace->CloseDialog();
    SetMessageBoxResponder(nullptr);
    SetInputQueryResponder(nullptr);
    SetFontDialogDriver(nullptr);
    SetFileDialogResponder(nullptr);
  }

  // ASSERT_TRUE leaves only this helper, not the test that called it. After a failed load the test
  // still runs on, so its later failures may only be consequences of this one.
  void Show(const std::string& rtf) { ASSERT_TRUE(ShowLoaded(Editor, rtf, 500, 400)); }

  std::vector<TMessageBoxRequest> Messages;
  // The button reported for each message box. IDOK suits plain notices; the CanClose test sets its
  // own answer for each case.
  int MessageAnswer = IDOK;
  TZqRichText Editor{nullptr};
};

// ------------------------------------------------------------- dispatch

TEST_F(RichDialogs, TheApplicationTakesADialogAndAfterExecuteActionFiresOnce) {
  Show(Paragraphs({"text"}));
  int after = 0;
  Editor.AfterExecuteAction = [&](TObject*) { ++after; };
  std::vector<TZqCustomRtfEditDialog> asked;
  // The handler sets result to true to say that it has dealt with the dialog. Here it takes only
  // zqdiaPrint, so the second call falls through to the built-in handling.
  Editor.OnOpenDialog = [&](TObject*, TZqCustomRtfEditDialog kind, bool& result) {
    asked.push_back(kind);
    result = kind == zqdiaPrint;
  };
  bool printFormShown = false;
  // Only the built-in print form calls this driver, so the flag tells whether that form was
  // opened. Returning false would cancel it.
  SetPrintDialogDriver([&](QDialog&) {
    printFormShown = true;
    return false;
  });
  EXPECT_TRUE(Editor.OpenDialog(zqdiaPrint, UnicodeString()));
  EXPECT_FALSE(printFormShown);
  EXPECT_EQ(after, 1);
  // Not taken: the built-in dialog runs (a kind without one answers false).
  EXPECT_FALSE(Editor.OpenDialog(zqdiaSendByEMail, UnicodeString()));
  // The counter moves from 1 to 2 although the call answered false: the event follows the attempt,
  // not its success.
  EXPECT_EQ(after, 2);
  EXPECT_EQ(asked, (std::vector<TZqCustomRtfEditDialog>{zqdiaPrint, zqdiaSendByEMail}));
  // The TearDown of this fixture does not reset the print driver. It must be removed here, because
  // it refers to a local variable of this test.
  SetPrintDialogDriver(nullptr);
}

TEST_F(RichDialogs, CollectionDialogsGetTheirTextsAndMissingOnesAnswerFalse) {
  Show(Paragraphs({"text"}));
  // Without a collection every collection kind is false.
  for (TZqCustomRtfEditDialog kind : {zqdiaSpellCheck, zqdiaPageSetup, zqdiaTable}) {
    EXPECT_FALSE(Editor.OpenDialog(kind, UnicodeString()));
  }
  TZqDialogCollection collection(nullptr);
  Editor.SetZqDialogCollection(&collection);
  // The four dialogs and the collection live on the stack, while the editor belongs to the fixture
  // and outlives them. That is why the collection is detached from the editor at the end of the
  // test.
  TRecordingDialog search, style, page, table;
  collection.SetSearchReplace(&search);
  collection.SetStyleDialog(&style);
  collection.SetPageDialog(&page);
  collection.SetTableDialog(&table);
  struct TCase {
    TZqCustomRtfEditDialog Kind;
    TRecordingDialog* Dialog;
    const char16_t* Param;
    const char16_t* Expected;
  };
  // The parameter tells a shared dialog what is wanted. Finding "abc" arrives as "@@<FIND>@@=abc"
  // and replacing it as "=abc", both at the search dialog. The style dialog gets "edit" or "new",
  // and the page dialog gets "@SECT@" when only the section is meant.
  const TCase cases[] = {
      {zqdiaFind, &search, u"abc", u"@@<FIND>@@=abc"},
      {zqdiaReplace, &search, u"abc", u"=abc"},
      {zqdiaEditCurrentStyle, &style, u"", u"edit"},
      {zqdiaCreateNewStyle, &style, u"", u"new"},
      {zqdiaPageSetup, &page, u"", u""},
      {zqdiaSectionPageSetup, &page, u"", u"@SECT@"},
      {zqdiaTable, &table, u"", u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    // Three of the dialogs serve two cases each. Without clearing, the second case would find two
    // records and the check for exactly one call would fail.
    c.Dialog->Params.clear();
    c.Dialog->Editors.clear();
    EXPECT_TRUE(Editor.OpenDialog(c.Kind, c.Param));
    ASSERT_EQ(c.Dialog->Params.size(), 1u);
    EXPECT_EQ(c.Dialog->Params[0], UnicodeString(c.Expected));
    EXPECT_EQ(c.Dialog->Editors[0], &Editor);
  }
  // The search dialog of the collection stands in for the built-in one.
  EXPECT_EQ(ZqFindDialog() == nullptr || !ZqFindDialog()->Showing(), true);
  table.Answer = false;
  EXPECT_FALSE(Editor.OpenDialog(zqdiaTable, UnicodeString()));
  EXPECT_FALSE(Editor.OpenDialog(zqdiaThesaurus, UnicodeString()));  // slot empty
  Editor.SetZqDialogCollection(nullptr);
}

// ----------------------------------------------------------- find, replace

TEST_F(RichDialogs, SelectedTextStartsTheFindDialogWithItsFirst60Characters) {
  std::string words;
  // Ten words of six characters and ten of seven, each with its blank, give 130 characters, enough
  // for a selection of 80 that must be cut to 60.
  for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";
  Show(Paragraphs({words}));
  Editor.SetSelPosLen(0, 80, true);
  const UnicodeString selected = Editor.SelText();
  ASSERT_GE(selected.size(), 80u);
  // "@SELECTED@" is a marker and not a text to look for: the dialog takes the editor's selection
  // in its place.
  ASSERT_TRUE(Editor.FindDialog(u"@SELECTED@"));
  TZqFindDialog* find = ZqFindDialog();
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(find->Showing());
  EXPECT_EQ(find->FindText(), selected.substr(0, 60));
  // The form's field is checked as well as the property, so a cut made in only one of the two
  // would be noticed.
  EXPECT_EQ(Field<QLineEdit>(*find->Form(), "findText")->text().size(), 60);
  // Other texts are taken as they are; an empty one keeps the last.
  ASSERT_TRUE(Editor.ShowFindDialog(u"word3"));
  EXPECT_EQ(find->FindText(), u"word3");
  ASSERT_TRUE(Editor.ShowFindDialog(UnicodeString()));
  EXPECT_EQ(find->FindText(), u"word3");
  EXPECT_TRUE(find->Options().Contains(frDown));
}

TEST_F(RichDialogs, FindAndReplaceDialogsCloseEachOther) {
  Show(Paragraphs({"alpha beta alpha"}));
  ASSERT_TRUE(Editor.ShowFindDialog(u"alpha"));
  TZqFindDialog* find = ZqFindDialog();
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(Editor.ShowReplaceDialog(u"beta"));
  TZqReplaceDialog* replace = ZqReplaceDialog();
  ASSERT_NE(replace, nullptr);
  EXPECT_FALSE(find->Showing());
  EXPECT_TRUE(replace->Showing());
  EXPECT_EQ(replace->FindText(), u"beta");
  // The replace dialog starts with no options at all, whereas the find dialog starts with frDown
  // set.
  EXPECT_TRUE(replace->Options().Empty());
  ASSERT_TRUE(Editor.ShowFindDialog(u"alpha"));
  // The pointer from the first call is still valid, since closing only hides the dialog and the
  // next call shows the same object again.
  EXPECT_TRUE(find->Showing());
  EXPECT_FALSE(replace->Showing());
  // One dialog of each kind for the program.
  EXPECT_EQ(ZqFindDialog(), find);
  EXPECT_EQ(ZqReplaceDialog(), replace);
}

TEST_F(RichDialogs, FindNextSelectsTheMatchesAndReportsTheEndToTheDialog) {
  // The words start at 0, 4, 8 and 12. The positions expected below follow from that.
  Show(Paragraphs({"one two one two"}));
  Editor.SetSelPosLen(0, 0, true);
  ASSERT_TRUE(Editor.ShowFindDialog(u"two"));
  TZqFindDialog* find = ZqFindDialog();
  find->ClickFindNext();
  EXPECT_EQ(Editor.SelText(), u"two");
  EXPECT_EQ(Editor.SelStart(), 4);
  // The search goes on behind the current match. Starting again from its beginning would find the
  // "two" at 4 a second time.
  find->ClickFindNext();
  EXPECT_EQ(Editor.SelStart(), 12);
  // Upwards from there: the first "one" before it.
  Field<QRadioButton>(*find->Form(), "up")->setChecked(true);
  Field<QLineEdit>(*find->Form(), "findText")->setText(QStringLiteral("one"));
  // The selection is at 12, so the nearest "one" above it starts at 8. A search that wrongly began
  // at the top would report 0.
  find->ClickFindNext();
  EXPECT_EQ(Editor.SelText(), u"one");
  EXPECT_EQ(Editor.SelStart(), 8);
  EXPECT_FALSE(find->Options().Contains(frDown));
  Field<QCheckBox>(*find->Form(), "matchCase")->setChecked(true);
  Field<QLineEdit>(*find->Form(), "findText")->setText(QStringLiteral("TWO"));
  // With case respected, "TWO" has no match in a text that is all lower case, so this click must
  // end in the message.
  find->ClickFindNext();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, u"Text not found");
  // The notice belongs to the dialog and not to the editor, because the dialog is the window the
  // user is working in.
  EXPECT_EQ(Messages[0].Owner, find->Handle());
  // Closing the dialog: the click that closed it does not move the cursor.
  find->ClickCancel();
  EXPECT_FALSE(find->Showing());
  EXPECT_TRUE(Editor.FIgnoreMouse);
}

TEST_F(RichDialogs, ReplacingReportsTheCountUnlessSilenced) {
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent);
    // The list belongs to the fixture and would carry the message of the first round into the
    // silent one.
    Messages.clear();
    Show(Paragraphs({"cat dog cat dog cat"}));
    // The set is read, changed by one flag and written back whole, so the other options keep their
    // values.
    TZqEditOptionsEx2 options = Editor.EditOptionsEx2();
    if (silent) {
      options.Include(zqSuppressReplaceWordsMessage);
    } else {
      options.Exclude(zqSuppressReplaceWordsMessage);
    }
    Editor.SetEditOptionsEx2(options);
    // The cursor goes to the start so that all three occurrences of "cat" lie ahead of it, which
    // gives the count of 3 in the message.
    Editor.SetSelPosLen(0, 0, true);
    ASSERT_TRUE(Editor.ReplaceDialog(u"cat"));
    TZqReplaceDialog* replace = ZqReplaceDialog();
    replace->SetReplaceText(u"cow");
    replace->ClickReplaceAll();
    EXPECT_EQ(Editor.GetTextFast(), u"cow dog cow dog cow");
    if (silent) {
      EXPECT_TRUE(Messages.empty());
    } else {
      ASSERT_EQ(Messages.size(), 1u);
      EXPECT_EQ(Messages[0].Text, u"Found and replaced text 3 times!");
      EXPECT_EQ(Messages[0].Owner, replace->Handle());
    }
  }
}

TEST_F(RichDialogs, TheDialogsFollowTheEditorAndForgetOneThatWent) {
  Show(Paragraphs({"first text"}));
  ASSERT_TRUE(Editor.ShowFindDialog(u"text"));
  TZqFindDialog* find = ZqFindDialog();
  {
    // This editor lives only within the block. Showing the dialog from it rebinds the shared
    // dialog, and its destruction at the closing brace must clear that binding, or the next click
    // would reach a destroyed object.
    TZqRichText other(nullptr);
    ASSERT_TRUE(ShowLoaded(other, Paragraphs({"other text here"}), 300, 200));
    ASSERT_TRUE(other.ShowFindDialog(u"here"));
    EXPECT_EQ(find->Editor, &other);
    other.SetSelPosLen(0, 0, true);
    find->ClickFindNext();
    EXPECT_EQ(other.SelText(), u"here");
  }
  // The editor that bound them went: a click reaches nobody.
  find->ClickFindNext();
  // Not even "Text not found" appears, because without a bound editor no search takes place.
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(find->Editor, nullptr);
  // An editor that goes leaves the dialogs of another editor bound.
  Editor.BindBuiltinFindDialogs(true);
  { TZqRichText passing(nullptr); }
  // The passing editor never opened a dialog. Its destructor may clear the binding only if the
  // dialog is bound to itself, so the fixture's editor has to stay bound.
  EXPECT_EQ(find->Editor, &Editor);
  // Binding the same editor twice must leave it bound, and the search below shows that the events
  // still work.
  Editor.BindBuiltinFindDialogs(true);
  EXPECT_EQ(find->Editor, &Editor);
  Editor.SetSelPosLen(0, 0, true);
  find->SetFindText(u"text");
  find->ClickFindNext();
  EXPECT_EQ(Editor.SelText(), u"text");
}

// ------------------------------------------------------------- CanClose

TEST_F(RichDialogs, CanCloseKeepsTheTextForEveryAnswerButNoAndASuccessfulSave) {
  TScratchFolder folder;
  const std::string path = folder.Path() + "/saved.rtf";
  // One way through the save question: the state of the document before it, the button pressed,
  // and the result, the modified flag and the number of questions expected afterwards.
  struct TCase {
    const char* Name;
    bool Modified;
    bool Named;  // LastFileName set: Yes saves without a dialog
    int Answer;
    bool Result;
    bool ModifiedAfter;
    size_t MessagesShown;
  };
  // Only a changed document asks. Yes closes if the save succeeds, No closes and drops the
  // modified mark, and Cancel or an answer that is none of the three keeps both the document and
  // the mark.
  const TCase cases[] = {
      {"unchanged", false, false, IDYES, true, false, 0},
      {"yes, saved", true, true, IDYES, true, false, 1},
      {"yes, save cancelled", true, false, IDYES, false, true, 1},
      {"no", true, false, IDNO, true, false, 1},
      {"cancel", true, false, IDCANCEL, false, true, 1},
      {"no decision", true, false, IDOK, false, true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    // The file of an earlier case must be gone, or the existence check at the end would see it and
    // prove nothing about this case.
    std::remove(path.c_str());
    TZqRichText editor(nullptr);
    ASSERT_TRUE(ShowLoaded(editor, Paragraphs({"changed text"}), 300, 200));
    if (c.Named) editor.SetLastFileName(Utf8Decode(path));
    editor.SetModified(c.Modified);
    MessageAnswer = c.Answer;
    // Stands for a user who cancels the file dialog. An unnamed document therefore cannot be saved
    // after Yes, while a named one does not need this dialog.
    SetFileDialogResponder([](const TFileDialogRequest&, UnicodeString&, int&) { return false; });
    EXPECT_EQ(editor.CanClose(), c.Result);
    EXPECT_EQ(editor.Modified(), c.ModifiedAfter);
    ASSERT_EQ(Messages.size(), c.MessagesShown);
    if (!Messages.empty()) {
      EXPECT_EQ(Messages[0].Text, u"Save changed text?");
      // The low four bits of the type hold the choice of buttons. The modal flag lies above them,
      // so it is masked off for this comparison and tested separately.
      EXPECT_EQ(Messages[0].Type & 0x0F, static_cast<UINT>(MB_YESNOCANCEL));
      EXPECT_TRUE(Messages[0].Type & MB_TASKMODAL);
    }
    EXPECT_EQ(std::filesystem::exists(path), c.Named && c.Answer == IDYES);
    // Through the dispatch alike.
    if (c.Answer == IDNO) {
      // Answering No has just cleared the mark. It is set again so that the call through
      // OpenDialog has a reason to ask, with the answer still No.
      editor.SetModified(true);
      EXPECT_TRUE(editor.OpenDialog(zqdiaCanClose, UnicodeString()));
    }
  }
}

// --------------------------------------------------------- new document

TEST_F(RichDialogs, NewDocumentClearsOrKeepsStylesPageSizeAndWritingAttributes) {
  // The two rounds run with the three options all off and then all on. A fresh editor in each
  // round keeps the first from affecting the second.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    TZqRichText editor(nullptr);
    ASSERT_TRUE(ShowLoaded(
        editor,
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1 Quote;}}"
        "\\paperw10000\\paperh14000\\f0\\fs24\\pard some text\\par}",
        300, 200));
    editor.SetLastFileName(u"/tmp/old.rtf");
    TZqEditOptionsEx options = editor.EditOptionsEx();
    for (TZqEditOptionsExItem item :
         {zqDontClearStylesInNew, zqDontResetPagesizeInNew, zqSetDefaultAttrInNew}) {
      if (keep) {
        options.Include(item);
      } else {
        options.Exclude(item);
      }
    }
    editor.SetEditOptionsEx(options);
    // Checked before the reset, since a style or page width that was never loaded would make the
    // later checks pass or fail for the wrong reason. Number 0 means that no such style was found.
    ASSERT_NE(editor.GetStyleNrForName(u"Quote"), 0);
    ASSERT_EQ(editor.Header()->PageWidth(), 10000);
    // A value that the document does not use, so it can be recognised after the reset.
    editor.DefaultAttr()->SetFontSize(30);
    EXPECT_TRUE(editor.OpenDialog(zqStartNewDocument, UnicodeString()));
    EXPECT_EQ(editor.GetTextFast(), u"");
    EXPECT_EQ(editor.LastFileName(), u"");
    ASSERT_NE(editor.ActiveParagraph(), nullptr);
    // An empty document still has one paragraph, and the cursor must be in it. Code that edits
    // straight after the reset relies on ActiveParagraph.
    EXPECT_EQ(editor.ActiveParagraph(), editor.FirstPar());
    EXPECT_EQ(editor.GetStyleNrForName(u"Quote") != 0, keep);
    EXPECT_EQ(editor.Header()->PageWidth() == 10000, keep);
    float size = 0;
    const bool sized = editor.DefaultAttr()->GetFontSize(size);
    // This option works the other way round from the first two. With it on, the default attributes
    // are written anew and the 30 is lost; with it off, the 30 stays.
    EXPECT_EQ(sized && size == 30.0f, !keep);
  }
}

// ------------------------------------------------------------ input boxes

TEST_F(RichDialogs, TheHyperlinkBoxMakesOrChangesALink) {
  Show(Paragraphs({"visit our site today"}));
  std::vector<TInputBoxRequest> asked;
  UnicodeString answer = u"http://example.org";
  bool ok = true;
  SetInputQueryResponder([&](const TInputBoxRequest& request, UnicodeString& value) {
    asked.push_back(request);
    // While the box is open the editor must not take keys. The check after the cancelled call
    // shows that the lock is released on that path too.
    EXPECT_TRUE(Editor.KeyInLock());
    value = answer;
    return ok;
  });
  // Cancel: nothing changes.
  ok = false;
  // "visit our " takes ten characters, so position 10 with length 4 selects "site".
  Editor.SetSelPosLen(10, 4, true);
  EXPECT_FALSE(Editor.EditHyperlink(UnicodeString()));
  EXPECT_EQ(Editor.HyperlinkAtCP(), nullptr);
  EXPECT_FALSE(Editor.KeyInLock());
  ok = true;
  ASSERT_TRUE(Editor.OpenDialog(zqEditHyperlink, UnicodeString()));
  // The cancelled box was recorded as well, so the box opened here is the second entry, at index
  // 1.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].Caption, u"Insert Hyperlink");
  EXPECT_EQ(asked[1].Prompt, u"URL");
  EXPECT_EQ(asked[1].Default, u"");
  Editor.SetSelPosLen(11, 0, true);
  TZqTextObj* link = Editor.HyperlinkAtCP();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Source(), u"http://example.org");
  // The link is laid around the selected word. It adds nothing to the plain text, and the address
  // does not appear in it.
  EXPECT_EQ(Editor.GetTextFast(), u"visit our site today");
  // At the link the box starts from its address and changes it.
  answer = u"http://example.com";
  EXPECT_TRUE(Editor.EditHyperlink(UnicodeString()));
  EXPECT_EQ(asked.back().Default, u"http://example.org");
  EXPECT_EQ(Editor.HyperlinkAtCP()->Source(), u"http://example.com");
  // Its address confirmed as it is: nothing changed, nothing is marked.
  Editor.SetModified(false);
  // The result tells whether something changed and not whether the box was confirmed. An unchanged
  // address gives false, so the modified mark cleared just above must stay clear.
  EXPECT_FALSE(Editor.OpenDialog(zqEditHyperlink, UnicodeString()));
  EXPECT_EQ(Editor.HyperlinkAtCP()->Source(), u"http://example.com");
  EXPECT_FALSE(Editor.Modified());
  // Without selection and link the given text becomes the link.
  Editor.SetSelPosLen(0, 0, true);
  answer = u"http://a.b";
  EXPECT_TRUE(Editor.EditHyperlink(u"here"));
  EXPECT_EQ(Editor.GetTextFast(), u"herevisit our site today");
}

TEST_F(RichDialogs, TheMergeFieldBoxWrapsInsertsAndRenames) {
  Show(Paragraphs({"Dear name,"}));
  UnicodeString answer = u"Name";
  bool ok = true;
  std::vector<TInputBoxRequest> asked;
  SetInputQueryResponder([&](const TInputBoxRequest& request, UnicodeString& value) {
    asked.push_back(request);
    value = answer;
    return ok;
  });
  // Position 5 with length 4 selects "name", which becomes the content of the field.
  Editor.SetSelPosLen(5, 4, true);
  TZqTextObj* wrapped = Editor.EditMergeField(u"ignored");
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(asked[0].Caption, u"Insert Mailmerge Field");
  EXPECT_EQ(asked[0].Prompt, u"Fieldname");
  // The text passed in is only the suggestion shown in the box. The name of the field is what the
  // user answers, here "Name".
  EXPECT_EQ(asked[0].Default, u"ignored");
  EXPECT_EQ(wrapped->Name(), u"Name");
  EXPECT_EQ(Editor.FieldReadText(u"Name"), u"name");
  // Inside the field the box renames it (both tags).
  Editor.SetSelPosLen(7, 0, true);
  answer = u"FirstName";
  // The same object comes back, which shows that the existing field was renamed and that no second
  // one was put inside it.
  EXPECT_EQ(Editor.EditMergeField(UnicodeString()), wrapped);
  EXPECT_EQ(asked.back().Default, u"Name");
  EXPECT_TRUE(Editor.FieldExists(u"FirstName"));
  EXPECT_FALSE(Editor.FieldExists(u"Name"));
  // A field has a start and an end tag that both carry the name. If only one were renamed, the
  // pair would no longer agree.
  ASSERT_NE(wrapped->EndTag(), nullptr);
  EXPECT_EQ(wrapped->EndTag()->Name(), u"FirstName");
  // Elsewhere a new field shows its name in brackets.
  Editor.SetSelPosLen(0, 0, true);
  answer = u"Title";
  ASSERT_TRUE(Editor.OpenDialog(zqdiaEditMergefield, UnicodeString()));
  EXPECT_EQ(Editor.FieldReadText(u"Title"), u"[Title]");
  ok = false;
  // Null tells the caller that the box was cancelled.
  EXPECT_EQ(Editor.EditMergeField(u"x"), nullptr);
}

TEST_F(RichDialogs, TheBookmarkBoxInsertsAndRenames) {
  Show(Paragraphs({"chapter one"}));
  UnicodeString answer = u"start";
  SetInputQueryResponder([&](const TInputBoxRequest& request, UnicodeString& value) {
    EXPECT_EQ(request.Caption, u"Insert Bookmark");
    EXPECT_EQ(request.Prompt, u"Name");
    value = answer;
    return true;
  });
  // Selects "chapter", the text the bookmark is put around. The later cursor at 2 stands inside
  // it, so the next call renames the bookmark and does not insert another.
  Editor.SetSelPosLen(0, 7, true);
  EXPECT_TRUE(Editor.BookmarkEdit(u"first"));
  Editor.SetSelPosLen(2, 0, true);
  TZqTextObj* mark = Editor.BookmarkAtCP();
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->Name(), u"start");
  answer = u"begin";
  EXPECT_TRUE(Editor.BookmarkEdit(UnicodeString()));
  EXPECT_EQ(Editor.BookmarkAtCP()->Name(), u"begin");
  EXPECT_EQ(Editor.BookmarkFind(u"begin", true) >= 0, true);
  // BookmarkFind gives an index from 0 upwards, or -1 when the name is absent. The old name must
  // be gone, or the rename would have left a second bookmark.
  EXPECT_EQ(Editor.BookmarkFind(u"start", true), -1);
}

// ------------------------------------------------------------- font box

TEST_F(RichDialogs, TheFontBoxStartsFromTheSelectionAndAppliesTheChoice) {
  Show(Paragraphs({"plain words here"}));
  Editor.SetSelPosLen(0, 5, true);
  Editor.SetModified(false);
  QString shownFace;
  // The starting values of -1 and true differ from what the form should show, so a driver that
  // never ran cannot pass the checks.
  int shownSize = -1;
  bool shownBold = true;
  SetFontDialogDriver([&](QDialog& form) {
    shownFace = Field<QComboBox>(form, "face")->currentText();
    shownSize = Field<QSpinBox>(form, "size")->value();
    shownBold = Field<QCheckBox>(form, "bold")->isChecked();
    return false;
  });
  // Cancel changes nothing, not even the modified flag.
  EXPECT_FALSE(Editor.OpenDialog(zqdiaFontSelect, UnicodeString()));
  EXPECT_EQ(shownFace, QStringLiteral("Arial"));
  EXPECT_EQ(shownSize, 12);
  EXPECT_FALSE(shownBold);
  EXPECT_FALSE(Editor.Modified());

  int changes = 0;
  Editor.OnChange = [&](TObject*) { ++changes; };
  SetFontDialogDriver([&](QDialog& form) {
    Field<QComboBox>(form, "face")->setEditText(QStringLiteral("Courier New"));
    Field<QSpinBox>(form, "size")->setValue(20);
    Field<QCheckBox>(form, "bold")->setChecked(true);
    Field<QCheckBox>(form, "underline")->setChecked(true);
    Field<QLineEdit>(form, "color")->setText(QStringLiteral("#FF0000"));
    return true;
  });
  EXPECT_TRUE(Editor.FontSelect());
  // Five fields were altered in the form, yet the editor must report them as a single change.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(Editor.Modified());
  Editor.SetSelPosLen(0, 5, true);
  TZqSetModeControl* attr = Editor.CurrAttr();
  EXPECT_EQ(attr->FontName(), u"Courier New");
  EXPECT_EQ(attr->Size(), 20.0f);
  EXPECT_TRUE(attr->Style().Contains(afsBold));
  EXPECT_TRUE(attr->Style().Contains(afsUnderline));
  EXPECT_FALSE(attr->Style().Contains(afsItalic));
  // The form writes colours as red, green, blue, while TColor keeps red in its lowest byte.
  // "#FF0000" therefore becomes 0x0000FF, and a swap of the two orders would give blue.
  EXPECT_EQ(attr->NrToColor(attr->Color()), static_cast<TColor>(0x0000FF));
  // The rest of the text kept its font.
  Editor.SetSelPosLen(6, 5, true);
  // Position 6 is the start of "words", just behind the changed "plain ". A change that ran past
  // the selection would show here.
  EXPECT_EQ(Editor.CurrAttr()->FontName(), u"Arial");

  // A selection of two fonts and sizes starts with empty face and size.
  Editor.SetSelPosLen(0, 10, true);
  // The ten selected characters cover "plain" in Courier New 20 and part of the text in Arial 12.
  // No single face or size is true for both, which the form shows as an empty face and a size of
  // 0.
  SetFontDialogDriver([&](QDialog& form) {
    shownFace = Field<QComboBox>(form, "face")->currentText();
    shownSize = Field<QSpinBox>(form, "size")->value();
    return false;
  });
  EXPECT_FALSE(Editor.FontSelect());
  EXPECT_TRUE(shownFace.isEmpty());
  EXPECT_EQ(shownSize, 0);
}

TEST_F(RichDialogs, ApplyFontRemovesTheStylesTheFontLacks) {
  Show("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\pard \\b\\i\\ul bold text\\par}");
  Editor.SetSelPosLen(0, 4, true);
  // Fills a font from the attributes of the selection. ApplyFont takes it back, so changing the
  // font in between is how a caller alters the text.
  TFont* font = Editor.UpdateFontValues();
  EXPECT_EQ(font->Style(), (TFontStyles{fsBold, fsItalic, fsUnderline}));
  EXPECT_EQ(font->Color(), clNone);
  // Only italic is left. Applying the font has to take bold and underline away and not merely add
  // what the font has.
  font->SetStyle({fsItalic});
  font->SetColor(clNone);
  Editor.ApplyFont(font);
  Editor.SetSelPosLen(0, 4, true);
  const TOneWrtStyles s = Editor.CurrAttr()->Style();
  EXPECT_FALSE(s.Contains(afsBold));
  EXPECT_TRUE(s.Contains(afsItalic));
  EXPECT_FALSE(s.Contains(afsUnderline));
  // A font colour of clNone gives the text colour number 0, where no colour is set.
  EXPECT_EQ(Editor.CurrAttr()->Color(), 0);
}

// ---------------------------------------------------------------- forms

TEST(RichDialogForms, TheFontFormKeepsWhatIsLeftEmptyOrUnreadable) {
  TFontDialog dialog;
  dialog.Font().SetName(u"Arial");
  dialog.Font().SetSize(11);
  dialog.Font().SetColor(static_cast<TColor>(0x00FF00));
  int faces = 0;
  SetFontDialogDriver([&](QDialog& form) {
    auto* face = Field<QComboBox>(form, "face");
    faces = face->count();
    EXPECT_EQ(face->currentText(), QStringLiteral("Arial"));
    EXPECT_EQ(Field<QLineEdit>(form, "color")->text(), QStringLiteral("#00FF00"));
    face->setEditText(QString());
    Field<QSpinBox>(form, "size")->setValue(0);
    Field<QCheckBox>(form, "italic")->setChecked(true);
    // A word is not in the "#RRGGBB" form the field uses. Input that cannot be read leaves the old
    // colour, unlike an empty field, which clears it.
    Field<QLineEdit>(form, "color")->setText(QStringLiteral("green"));
    return true;
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(faces, static_cast<int>(dialog.FaceNames().size()));
  EXPECT_GT(faces, 0);
  EXPECT_EQ(dialog.Font().Name(), u"Arial");
  EXPECT_EQ(dialog.Font().Size(), 11);
  // Italic is the one entry of this form that could be used, so it is also the only thing that
  // changes in the font.
  EXPECT_EQ(dialog.Font().Style(), TFontStyles{fsItalic});
  EXPECT_EQ(dialog.Font().Color(), static_cast<TColor>(0x00FF00));
  // An empty colour is no colour; without effects the form hides them.
  dialog.Options = {fdNoFaceSel};
  SetFontDialogDriver([&](QDialog& form) {
    EXPECT_TRUE(Field<QComboBox>(form, "face")->currentText().isEmpty());
    // Assigning Options replaced the whole set. Only fdNoFaceSel is in it now, so the effects are
    // off and the underline box is hidden, while the face starts empty.
    EXPECT_TRUE(Field<QCheckBox>(form, "underline")->isHidden());
    Field<QLineEdit>(form, "color")->setText(QString());
    return true;
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Font().Color(), clNone);
  // These tests have no fixture to clean up after them, so each one removes the hook it has set.
  SetFontDialogDriver(nullptr);
}

TEST(RichDialogForms, TheInputQueryLeavesTheValueOnCancel) {
  UnicodeString value = u"start";
  SetInputQueryResponder([](const TInputBoxRequest& request, UnicodeString& v) {
    EXPECT_EQ(request.Default, u"start");
    // The responder writes a new value and then cancels. InputQuery must not let that value
    // through to the caller's variable.
    v = u"changed";
    return false;
  });
  EXPECT_FALSE(InputQuery(u"Caption", u"Prompt", value));
  EXPECT_EQ(value, u"start");
  SetInputQueryResponder([](const TInputBoxRequest&, UnicodeString& v) {
    v = u"taken";
    return true;
  });
  EXPECT_TRUE(InputQuery(u"Caption", u"Prompt", value));
  EXPECT_EQ(value, u"taken");
  SetInputQueryResponder(nullptr);
}

TEST(RichDialogForms, TheFindFormShowsAndReportsItsOptions) {
  TReplaceDialog dialog;
  dialog.SetFindText(u"a");
  dialog.SetReplaceText(u"b");
  dialog.SetOptions({frMatchCase, frHideWholeWord});
  std::vector<TFindOptions> fired;
  // The options are copied at the moment of the event, since the next click changes them in the
  // dialog.
  dialog.OnFind = [&](TObject*) { fired.push_back(dialog.Options()); };
  dialog.OnReplace = [&](TObject*) { fired.push_back(dialog.Options()); };
  int closed = 0;
  dialog.OnClose = [&](TObject*) { ++closed; };
  ASSERT_TRUE(dialog.Execute());
  QWidget& form = *dialog.Form();
  EXPECT_EQ(Field<QLineEdit>(form, "findText")->text(), QStringLiteral("a"));
  EXPECT_EQ(Field<QLineEdit>(form, "replaceText")->text(), QStringLiteral("b"));
  EXPECT_TRUE(Field<QCheckBox>(form, "matchCase")->isChecked());
  EXPECT_TRUE(Field<QCheckBox>(form, "wholeWord")->isHidden());
  Field<QLineEdit>(form, "replaceText")->setText(QStringLiteral("c"));
  // The order of the three clicks decides what the entries mean: 0 is Replace All, 1 is Replace
  // and 2 is Find Next.
  Field<QPushButton>(form, "replaceAll")->click();
  Field<QPushButton>(form, "replace")->click();
  Field<QPushButton>(form, "findNext")->click();
  ASSERT_EQ(fired.size(), 3u);
  // Replace All sets frReplace along with its own flag, so a handler has to test frReplaceAll
  // first to tell the two apart.
  EXPECT_TRUE(fired[0].Contains(frReplaceAll) && fired[0].Contains(frReplace));
  EXPECT_TRUE(fired[1].Contains(frReplace) && !fired[1].Contains(frReplaceAll));
  // The action flags are set anew for each click and do not pile up, while a setting such as
  // frMatchCase stays.
  EXPECT_TRUE(fired[2].Contains(frFindNext) && !fired[2].Contains(frReplace));
  EXPECT_TRUE(fired[2].Contains(frMatchCase));
  EXPECT_EQ(dialog.ReplaceText(), u"c");
  Field<QPushButton>(form, "cancel")->click();
  EXPECT_FALSE(dialog.Showing());
  EXPECT_EQ(closed, 1);
  dialog.CloseDialog();  // closed already: no second event
  EXPECT_EQ(closed, 1);
  // Closing the window by its frame is Cancel.
  ASSERT_TRUE(dialog.Execute());
  dialog.Form()->close();
  EXPECT_FALSE(dialog.Showing());
  EXPECT_EQ(closed, 2);
  // The texts outlive the form.
  dialog.ReleaseForm();
  EXPECT_EQ(dialog.ReplaceText(), u"c");
}

// -------------------------------------------------------------- printing

// The pages of a PDF: the text of each, from pdftotext.
std::vector<std::string> PdfTexts(const std::string& path) {
  // The final "-" sends the text to standard output, where the tool ends each page with a form
  // feed.
  const TRun text = RunTool("pdftotext -layout " + Quoted(path) + " -");
  EXPECT_EQ(text.Code, 0) << text.Output;
  std::vector<std::string> pages;
  size_t start = 0;
  while (start < text.Output.size()) {
    const size_t end = text.Output.find('\f', start);
    // Text behind the last form feed is not a page and is dropped. Output of "A\fB\f" gives two
    // pages, "A" and "B", and no empty third one.
    if (end == std::string::npos) break;
    pages.push_back(text.Output.substr(start, end - start));
    start = end + 1;
  }
  return pages;
}

// The "PAGEn" markers of each page.
std::vector<int> Markers(const std::string& path) {
  std::vector<int> out;
  for (const std::string& page : PdfTexts(path)) {
    const size_t at = page.find("PAGE");
    // atoi stops at the first character that is no digit, so "PAGE3 text of page 3" gives 3. A
    // page without a marker gives 0, which keeps the list as long as the number of pages.
    out.push_back(at == std::string::npos ? 0 : std::atoi(page.c_str() + at + 4));
  }
  return out;
}

// Builds one short paragraph per page. The capital marker and the small "page" in the text can be
// told apart by a search that respects case. Margins are 1440 twips, one inch, on each side.
std::string PagedDocument(int pages, const std::string& paper) {
  std::string body;
  for (int i = 1; i <= pages; ++i) {
    body += "\\pard PAGE" + std::to_string(i) + " text of page " + std::to_string(i);
    // The last page gets no page break, since one there would add an empty page to the count.
    body += i < pages ? "\\par\\page\n" : "\n";
  }
  return Document(body, paper + "\\margl1440\\margr1440\\margt1440\\margb1440");
}

// Adds a printer that writes its jobs to files in a scratch folder, so the tests can read back the
// pages that were printed.
class RichPrintDialog : public RichDialogs {
protected:
  void SetUp() override {
    RichDialogs::SetUp();
    Install({"iso_a4_210x297mm", "na_letter_8.5x11in"});
  }
  void TearDown() override {
    SetPrintDialogDriver(nullptr);
    // The printer object is dropped before its service is replaced, and the probe runs only once
    // the new service is in place. The service is global, so leaving the file printer there would
    // affect later tests.
    SetPrinterObject(nullptr);
    SetPrinterService(std::make_shared<TCupsPrinterService>());
    ZqProbePrinters();
    editor_test::ResetPrintState();
    RichDialogs::TearDown();
  }

  // Can be called again within a test to change the papers. The list must not be empty, since its
  // first entry becomes the default paper.
  void Install(std::vector<std::string> papers) {
    SetPrinterObject(nullptr);
    TFilePrinterSettings office;
    office.Device = u"Office";
    for (const std::string& p : papers) office.Papers.push_back({p});
    // The settings start with two papers of their own and the new ones were added behind them, so
    // erasing the first two leaves just the requested list. If the number of defaults changes,
    // this line must change with it.
    office.Papers.erase(office.Papers.begin(), office.Papers.begin() + 2);  // the defaults
    office.DefaultMedia = papers.front();
    office.OutputFolder = Folder.Path();
    office.IsDefault = true;
    Service = std::make_shared<TFilePrinterService>(std::vector<TFilePrinterSettings>{office});
    // The service must be set before the probe, which looks for the printers that it offers.
    SetPrinterService(Service);
    ZqProbePrinters();
    editor_test::ResetPrintState();
  }

  TScratchFolder Folder;
  std::shared_ptr<TFilePrinterService> Service;
};

TEST_F(RichPrintDialog, PageRangeTextStartsTheDialogAndCopiesPrintCollatedOrNot) {
  Show(PagedDocument(6, "\\paperw11906\\paperh16838"));
  ASSERT_EQ(Editor.PageCount(), 6);
  for (bool collate : {true, false}) {
    SCOPED_TRACE(collate);
    // Jobs of both rounds collect in one service, so each round looks only at those added after
    // this count.
    const size_t before = Service->Jobs().size();
    SetPrintDialogDriver([&](QDialog& form) {
      EXPECT_TRUE(Field<QRadioButton>(form, "pageNums")->isChecked());
      EXPECT_EQ(Field<QSpinBox>(form, "fromPage")->value(), 2);
      EXPECT_EQ(Field<QSpinBox>(form, "toPage")->value(), 5);
      EXPECT_EQ(Field<QSpinBox>(form, "copies")->value(), 3);
      EXPECT_TRUE(Field<QCheckBox>(form, "collate")->isChecked());
      EXPECT_FALSE(Field<QRadioButton>(form, "selection")->isEnabled());
      Field<QCheckBox>(form, "collate")->setChecked(collate);
      return true;
    });
    // The text means pages 2 to 5 in three copies. The driver above checks that the form opens
    // with exactly these values.
    EXPECT_TRUE(Editor.PrintDialog(u"2-5*3"));
    const std::vector<TFileJob> jobs = Service->Jobs();
    // Collated copies are sent as three jobs with one copy each. Uncollated ones are a single job
    // that asks the printer for three.
    ASSERT_EQ(jobs.size(), before + (collate ? 3 : 1));
    for (size_t i = before; i < jobs.size(); ++i) {
      EXPECT_EQ(Markers(jobs[i].Path), (std::vector<int>{2, 3, 4, 5}));
      bool copiesFound = false;
      for (const auto& [key, value] : jobs[i].Options) {
        if (key != "copies") continue;
        copiesFound = true;
        EXPECT_EQ(value, collate ? "1" : "3");
      }
      // Without this check a job that carried no copies option at all would pass, as the loop
      // would simply find nothing to compare.
      EXPECT_TRUE(copiesFound);
    }
    // The printer's copy count is as before.
    EXPECT_EQ(Printer().Copies(), 1);
  }
}

TEST_F(RichPrintDialog, RangeTextsWithoutAHyphenOrWithOnlyCopies) {
  Show(PagedDocument(3, "\\paperw11906\\paperh16838"));
  struct TCase {
    const char16_t* Range;
    bool PageNums;
    int From, To, Copies;
  };
  // Without a hyphen there is no range, so "3" selects nothing and the form shows the whole
  // document, 1 to 3. A hyphen with unreadable numbers does select the page range but falls back
  // to 1 to 3 and one copy. A copy count of 0 becomes 1.
  const TCase cases[] = {
      {u"3", false, 1, 3, 1},  {u"*2", false, 1, 3, 2},   {u"x-y*z", true, 1, 3, 1},
      {u"2-3", true, 2, 3, 1}, {u"1-2*0", true, 1, 2, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.Range));
    SetPrintDialogDriver([&](QDialog& form) {
      EXPECT_EQ(Field<QRadioButton>(form, "pageNums")->isChecked(), c.PageNums);
      EXPECT_EQ(Field<QSpinBox>(form, "fromPage")->value(), c.From);
      EXPECT_EQ(Field<QSpinBox>(form, "toPage")->value(), c.To);
      EXPECT_EQ(Field<QSpinBox>(form, "copies")->value(), c.Copies);
      return false;
    });
    EXPECT_FALSE(Editor.PrintDialog(c.Range));
  }
  // Each form was cancelled, so no job may have reached the printer.
  EXPECT_TRUE(Service->Jobs().empty());
}

TEST_F(RichPrintDialog, ASelectionPrintsACopyOfTheSelectedText) {
  Show(PagedDocument(3, "\\paperw11906\\paperh16838"));
  // "text of page 2" on the second page.
  const UnicodeString all = Editor.GetTextFast();
  const size_t at = all.find(u"text of page 2");
  ASSERT_NE(at, UnicodeString::npos);
  // "text of page 2" has 14 characters. The selection starts behind the "PAGE2" marker, which is
  // why no marker may appear in the printed result.
  Editor.SetSelPosLen(static_cast<int32_t>(at), 14, true);
  SetPrintDialogDriver([&](QDialog& form) {
    auto* selection = Field<QRadioButton>(form, "selection");
    EXPECT_TRUE(selection->isEnabled());
    selection->setChecked(true);
    return true;
  });
  EXPECT_TRUE(Editor.PrintDialog(UnicodeString()));
  const std::vector<TFileJob> jobs = Service->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  const std::vector<std::string> pages = PdfTexts(jobs[0].Path);
  // The selected text is laid out from the top of a page of its own. Printing the original page,
  // or the document up to it, would show the marker or give more pages.
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("text of page 2"), std::string::npos);
  EXPECT_EQ(pages[0].find("PAGE"), std::string::npos);
  // The document itself is as it was.
  EXPECT_EQ(Editor.GetTextFast(), all);
  EXPECT_EQ(Editor.SelText(), u"text of page 2");
}

TEST_F(RichPrintDialog, FieldMarkersAreHiddenWhileThePagesPrint) {
  Show(PagedDocument(2, "\\paperw11906\\paperh16838"));
  // The flag is added to the options already set, so the others stay as they are.
  Editor.PrintParameter()->FPrintOptions |= zqAlwaysHideFieldmarkers;
  TCharacterAttr* points = Editor.InsertPointAttr();
  ASSERT_NE(points, nullptr);
  // Made visible first, so that the hiding seen later can only come from the print run and the
  // restoring has something to restore.
  points->SetHidden(false);
  std::vector<bool> hiddenWhilePrinting;
  Editor.OnPrintPage = [&](TObject*, const TZqPaintModes&, int32_t, int32_t, int32_t,
                           TZqPrintOptions) {
    hiddenWhilePrinting.push_back(points->Hidden());
    return true;
  };
  bool hiddenInDialog = false;
  SetPrintDialogDriver([&](QDialog&) {
    hiddenInDialog = points->Hidden();
    return true;
  });
  EXPECT_TRUE(Editor.PrintDialog(UnicodeString()));
  // The markers are hidden before the form opens and not just when the pages are drawn. Both
  // printed pages must see them hidden, and afterwards the attribute is visible again.
  EXPECT_TRUE(hiddenInDialog);
  EXPECT_EQ(hiddenWhilePrinting, (std::vector<bool>{true, true}));
  EXPECT_FALSE(points->Hidden());
}

TEST_F(RichPrintDialog, APageThatFailedFailsThePrint) {
  Show(PagedDocument(3, "\\paperw11906\\paperh16838"));
  std::vector<bool> wrapped;
  Editor.OnPrintPage = [&](TObject*, const TZqPaintModes&, int32_t n, int32_t, int32_t,
                           TZqPrintOptions) {
    wrapped.push_back(Editor.WordWrap());
    // The third argument is the number of the page, and false reports it as failed. Here only page
    // 2 fails.
    return n != 2;
  };
  SetPrintDialogDriver([](QDialog&) { return true; });
  // The range holds the failing page, so the whole print answers false. The next call prints page
  // 3 alone, also in two copies, and succeeds.
  EXPECT_FALSE(Editor.PrintDialog(u"1-3*2"));
  EXPECT_TRUE(Editor.PrintDialog(u"3-3*2"));
  // A wrapped view prints its pages and is wrapped again afterwards.
  Editor.SetWordWrap(true);
  wrapped.clear();
  EXPECT_TRUE(Editor.PrintDialog(u"3-3"));
  // Exactly one page was printed, and word wrap was off while it was. The saved view setting is
  // checked right after.
  EXPECT_EQ(wrapped, (std::vector<bool>{false}));
  EXPECT_TRUE(Editor.WordWrap());
}

TEST_F(RichPrintDialog, SelectionPrintingCanBeSwitchedOff) {
  Show(PagedDocument(2, "\\paperw11906\\paperh16838"));
  // With text selected the choice would normally be open, so it can only be the option that
  // disables it.
  Editor.SetSelPosLen(0, 5, true);
  Editor.PrintParameter()->FPrintOptions |= zqDontAllowSelectionPrinting;
  SetPrintDialogDriver([&](QDialog& form) {
    EXPECT_FALSE(Field<QRadioButton>(form, "selection")->isEnabled());
    return false;
  });
  EXPECT_FALSE(Editor.PrintDialog(UnicodeString()));
}

TEST_F(RichPrintDialog, ALetterPageStaysLetterOnAnA4PrinterUnlessTheOrientationDiffers) {
  // Replaces the printer with one that has A4 only, so the Letter page of the document has no
  // matching paper.
  Install({"iso_a4_210x297mm"});
  Show(PagedDocument(1, "\\paperw12240\\paperh15840"));
  // The printer keeps its own paper.
  Editor.OnSetupPrinterEvent = [](TObject*, TZqPrintParameter*, TPrinter*, bool, DEVMODEW*, int32_t,
                                  TParagraph*, int32_t, const TZqRTFEnginePaintPages&, TZqVirtPage*,
                                  TZqSetupPrinterFields& fields) { fields.Clear(); };
  SetPrintDialogDriver([](QDialog&) { return true; });
  // Both sides are upright, so the document keeps its 12240 by 15840 twips although the printer
  // has another paper.
  EXPECT_TRUE(Editor.PrintDialog(UnicodeString()));
  EXPECT_EQ(Editor.Header()->PageWidth(), 12240);
  EXPECT_EQ(Editor.Header()->PageHeight(), 15840);
  EXPECT_FALSE(Editor.Header()->Landscape());

  // Now the printer lies on its side and the page does not. The page takes over the printer's
  // paper, A4 turned to 16838 by 11906 twips; the tolerance of 2 allows for rounding between
  // units.
  Printer().SetOrientation(poLandscape);
  EXPECT_TRUE(Editor.PrintDialog(UnicodeString()));
  EXPECT_TRUE(Editor.Header()->Landscape());
  EXPECT_NEAR(Editor.Header()->PageWidth(), 16838, 2);
  EXPECT_NEAR(Editor.Header()->PageHeight(), 11906, 2);
  ASSERT_EQ(Service->Jobs().size(), 2u);
  const auto sizes = PdfPageSizes(Service->Jobs().back().Path);
  ASSERT_EQ(sizes.size(), 1u);
  // The file itself is checked too: the page in the PDF must be wider than it is high, not only
  // the header of the document.
  EXPECT_GT(sizes[0].first, sizes[0].second);
}

TEST_F(RichPrintDialog, WithoutPrintersNoPrintDialogOpens) {
  SetPrinterObject(nullptr);
  Service = std::make_shared<TFilePrinterService>(std::vector<TFilePrinterSettings>{});
  SetPrinterService(Service);
  // The probe sets ZqNoPrinterInstalled, so it has to run after the empty service is in place.
  ZqProbePrinters();
  ASSERT_TRUE(ZqNoPrinterInstalled);
  Show(PagedDocument(1, ""));
  bool shown = false;
  SetPrintDialogDriver([&](QDialog&) {
    shown = true;
    return true;
  });
  EXPECT_FALSE(Editor.PrintDialog(UnicodeString()));
  EXPECT_FALSE(Editor.PrinterSetup());
  EXPECT_FALSE(Editor.OpenDialog(zqdiaPrint, UnicodeString()));
  // All three calls must give up before a form is made. The driver would have accepted it, so a
  // form that did open could not go unnoticed.
  EXPECT_FALSE(shown);
}

TEST_F(RichPrintDialog, PrinterSetupGivesThePageThePrintersPaper) {
  Show(PagedDocument(1, "\\paperw11906\\paperh16838"));
  SetPrintDialogDriver([](QDialog& form) {
    auto* paper = Field<QComboBox>(form, "paper");
    // The paper is picked by the name shown in the list. If "Letter" were missing, the index would
    // be -1 and nothing would be chosen.
    paper->setCurrentIndex(paper->findText(QStringLiteral("Letter")));
    Field<QRadioButton>(form, "landscape")->setChecked(true);
    return true;
  });
  EXPECT_TRUE(Editor.OpenDialog(zqdiaPrinterSetup, UnicodeString()));
  EXPECT_TRUE(Editor.Header()->Landscape());
  // The page was A4 upright and is now Letter on its side, so the longer edge of 15840 twips has
  // become the width.
  EXPECT_NEAR(Editor.Header()->PageWidth(), 15840, 2);
  EXPECT_NEAR(Editor.Header()->PageHeight(), 12240, 2);
  // A cancelled setup answers false and leaves the page as the accepted one made it.
  SetPrintDialogDriver([](QDialog&) { return false; });
  EXPECT_FALSE(Editor.PrinterSetup());
  EXPECT_TRUE(Editor.Header()->Landscape());
}

}  // namespace rich_dialogs_test
