// The style sheet dialog over an editor, a style collection and shared
// document properties: how files are recognised and saved, the private
// copy that only OK writes back, the preselected cursor style, deleting,
// locating and normalizing, and the styles the one-style dialog touched.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "controls/ZqCTRStyleCol.h"
#include "controls/ZqLngCtr.h"
#include "controls/ZqOneStyleDlg.h"
#include "controls/ZqStyleDlg.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "tests/editor/editor_test_support.h"

namespace style_sheet_dialog_test {

namespace fs = std::filesystem;

// Both overloads give UTF-8, so strings from the editor and from Qt compare directly with plain
// literals, umlauts included.
std::string Narrow(const UnicodeString& s) { return Utf8Encode(s); }
std::string Narrow(const QString& s) { return s.toStdString(); }

// Binary mode keeps line ends as they are on disk. A file that cannot be opened yields an empty
// string instead of an error, so callers that need the file must check for empty.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces what the file held. The stream closes when the function returns, so the bytes are on
// disk before the dialog reads them.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Names come in the order the list shows them, so comparing with a vector checks the sorting as
// well as the content.
std::vector<std::string> ListOf(const TZqStyleDefinition& form) {
  std::vector<std::string> names;
  for (int i = 0; i < form.ListBox1->count(); ++i) names.push_back(Narrow(form.ListBox1->item(i)->text()));
  return names;
}

// The assertion leaves only this helper when the name is missing or listed twice; the calling step
// runs on. In Qt the current item and the selected item are separate states, and the buttons go by
// the selection, so both are set.
void Select(TZqStyleDefinition& form, const char* name) {
  const QList<QListWidgetItem*> found = form.ListBox1->findItems(QString::fromUtf8(name), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << name;
  form.ListBox1->setCurrentItem(found.front());
  found.front()->setSelected(true);
}

// Gives -1 when the collection or the style is missing and 0 when the style exists but sets no
// size, so a failed expectation tells the two apart. Sizes are hundredths of a point: 13pt in a
// CSS rule reads back as 1300, and \fs40, which is 40 half points, as 2000.
int32_t FontSizeOf(TZqRTFStyleCollection* styles, const char16_t* name) {
  TZqRTFStyleElement* element = styles != nullptr ? styles->GetStyle(name) : nullptr;
  if (element == nullptr) return -1;
  int32_t size = 0;
  return element->GetTextStyle()->AGet(ZqAT_CharFontSize, size) ? size : 0;
}

// Answers message boxes for the length of a test.
class TMessageAnswer {
public:
  // The responder is global and keeps a pointer to this object, so the object must stay alive and
  // in place while boxes can appear. A scope around it limits the answer to a few clicks.
  explicit TMessageAnswer(int answer) {
    SetMessageBoxResponder([this, answer](const TMessageBoxRequest& request) {
      Asked.push_back(Narrow(request.Text));
      return answer;
    });
  }
  // Leaves no responder at all instead of bringing back an earlier one, so two of these must not
  // be nested.
  ~TMessageAnswer() { SetMessageBoxResponder(nullptr); }
  // The texts of the boxes in the order they came up. An empty list proves that no question was
  // put.
  std::vector<std::string> Asked;
};

// A folder of its own per test, and an editor over a document with three
// styles: the second paragraph is a "Heading" with a bold word.
class StyleSheetDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name together keep test processes that run side by side out of each
    // other's files.
    Folder = fs::temp_directory_path() /
             ("zq_style_dialog_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An aborted run may have left a folder of the same name; its files would upset the tests that
    // count or look for files.
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    // Paragraphs by index: 0 Normal, 1 Heading, 2 Quote, 3 Heading again. Heading is 20pt, which
    // the model holds as 2000, and Quote is italic and based on Heading. The tests below rely on
    // these indexes and values.
    ASSERT_TRUE(editor_test::ShowLoaded(
        Editor,
        editor_test::Document("\\pard\\s0 first\\par\n\\pard\\s1 {\\b bold} heading\\par\n"
                              "\\pard\\s2 quoted\\par\n\\pard\\s1 again\\par\n",
                              "{\\stylesheet{\\s0 Normal;}{\\s1\\fs40 Heading;}"
                              "{\\s2\\sbasedon1\\i Quote;}}"),
        600, 400));
    ASSERT_NE(Editor.ParStyles()->GetStyle(u"Heading"), nullptr);
    // Several tests read the modified flag to see whether the dialog touched the document, so it
    // has to start out clear.
    Editor.SetModified(false);
    Dlg.SetEditBox(&Editor);
  }
  // Runs after a failed assertion too. The file dialog responders capture locals of the test by
  // reference, so none may outlive it.
  void TearDown() override {
    SetFileDialogResponder(nullptr);
    fs::remove_all(Folder);
  }
  UnicodeString PathOf(const std::string& name) { return Utf8Decode((Folder / name).string()); }
  // Returns null when the index lies past the last paragraph; CursorTo turns that into a failure.
  TParagraph* EditorPar(int index) {
    TParagraph* p = Editor.FirstPar();
    for (int i = 0; i < index && p != nullptr; ++i) p = p->NextPar();
    return p;
  }
  void CursorTo(int index) {
    TParagraph* par = EditorPar(index);
    ASSERT_NE(par, nullptr);
    Editor.TextCursor()->MoveTo(par, 0, false);
  }
  // Runs the dialog; Step gets the form once it is up and must end it.
  bool Run(const std::function<void(TZqStyleDefinition&)>& step) {
    bool stepped = false;
    Dlg.OnShowDialog = [&](TObject*) {
      // Execute does not return until the form has ended, so the step cannot simply follow it. A
      // timer of zero length queues the step, and the event loop of the modal form then runs it.
      // The references captured here stay valid because this function is still waiting in Execute.
      QTimer::singleShot(0, [&] {
        stepped = true;
        ASSERT_NE(Dlg.dia, nullptr);
        TZqStyleDefinition& form = *Dlg.dia;
        step(form);
        // A step that did not end the form is a failure: end it here.
        if (form.ModalResult() == mrNone) form.btnCancel->click();
      });
    };
    const bool result = Dlg.Execute();
    // Without this check a dialog that never came up would pass, because none of the expectations
    // in the step would have run.
    EXPECT_TRUE(stepped);
    // The form lives only as long as Execute; a step must not keep pointers into it.
    EXPECT_EQ(Dlg.dia, nullptr);
    return result;
  }

  fs::path Folder;
  TZqRichText Editor{nullptr};
  TZqStyleDlg Dlg;
};

TEST_F(StyleSheetDialog, TheEditorOpensItThroughItsDialogCollection) {
  TZqStyleDlg viaCollection;
  TZqDialogCollection dialogs(nullptr);
  // Only the slot of its kind takes it.
  EXPECT_THROW(dialogs.SetStyleDialog(&viaCollection), Exception);
  // The editor finds the dialog through this slot when it is asked for zqdiaEditStyleSheet below.
  dialogs.SetStylesheetDialog(&viaCollection);
  Editor.SetZqDialogCollection(&dialogs);
  // Paragraph 1 is a Heading, and the form is expected to come up with the style at the cursor
  // selected.
  CursorTo(1);
  int shown = 0;
  viaCollection.OnShowDialog = [&](TObject*) {
    ++shown;
    QTimer::singleShot(0, [&] {
      ASSERT_NE(viaCollection.dia, nullptr);
      EXPECT_EQ(Narrow(viaCollection.dia->SelectedName()), "Heading");
      viaCollection.dia->btnOk->click();
    });
  };
  EXPECT_TRUE(Editor.OpenDialog(zqdiaEditStyleSheet, UnicodeString()));
  EXPECT_EQ(shown, 1);
  // Building the form only shows nothing and changes nothing.
  viaCollection.SetEditBox(&Editor);
  // The count of shown forms has to stay at 1 here, since the handler set above is still in place
  // and would raise it.
  viaCollection._CreateFormAndFree();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(viaCollection.dia, nullptr);
  // The collection is a local and the editor belongs to the fixture, so the link is cut before the
  // collection goes.
  Editor.SetZqDialogCollection(nullptr);
}

// ------------------------------------------------------------- file kinds

TEST(StyleSheetKind, TheFirstBytesDecide) {
  struct TCase {
    const char* head;
    TZqStyleSheetKind kind;
  };
  // An equals sign that comes before any bracket or brace makes a text native. "Heading=x [first]"
  // is native because the sign comes first, while "Heading [first]=x " is not because the bracket
  // does. Texts with no equals sign, or of ten bytes or fewer, count as the collection kind: "a=b"
  // has the sign but is too short.
  const TCase cases[] = {
      {"[QUORVEX-STYLES]\r\n[A]\r\nSize=12\r\n", TZqStyleSheetKind::Collection},
      {"Heading=CharFontSize=2000\r\n", TZqStyleSheetKind::Native},
      {"h1 { font-size: 20pt }\r\np.a=b {}", TZqStyleSheetKind::Collection},
      {"Heading=x {font}", TZqStyleSheetKind::Native},
      {"Heading=x [first]", TZqStyleSheetKind::Native},
      {"Heading [first]=x ", TZqStyleSheetKind::Collection},
      {"a=b", TZqStyleSheetKind::Collection},          // ten bytes or fewer
      {"0123456789", TZqStyleSheetKind::Collection},
      {"Heading: no equals sign at all", TZqStyleSheetKind::Collection},
      {"", TZqStyleSheetKind::Collection},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ZqStyleSheetKindOf(c.head), c.kind) << c.head;
  }
  // Only the first 300 bytes count: a brace further on does not.
  const std::string late = "Heading=" + std::string(300, 'x') + "{";
  // The brace stands at offset 308, after eight bytes of "Heading=" and 300 of filler.
  EXPECT_EQ(ZqStyleSheetKindOf(late), TZqStyleSheetKind::Native);
  const std::string lateEquals = "Heading " + std::string(300, 'x') + "=";
  // Here the equals sign itself is at offset 308, so the text counts as having none.
  EXPECT_EQ(ZqStyleSheetKindOf(lateEquals), TZqStyleSheetKind::Collection);
}

TEST_F(StyleSheetDialog, LoadsEachKindOfFileIntoThePrivateCopyOnly) {
  // A native sheet written by the document's own styles.
  TZqRTFProps other;
  TZqRTFStyleElement* native = other.ParStyles()->Add(u"NativeOne", ZqStyleUsedByAll);
  native->GetTextStyle()->ASet(ZqAT_CharFontSize, 1700);
  other.ParStyles()->SaveToFile(PathOf("native.txt"));
  // Guards the test itself: if the saved sheet were not recognised as native, the replacing load
  // below would not be exercised.
  ASSERT_EQ(ZqStyleSheetKindOf(ReadBytes(Folder / "native.txt")), TZqStyleSheetKind::Native);
  WriteBytes(Folder / "sections.sty", "[QUORVEX-STYLES]\r\n[IniOne]\r\nSize=15\r\n");
  // The equals sign inside the CSS comment comes after the brace, so it must not turn the file
  // into a native one.
  WriteBytes(Folder / "rules.css", "CssOne { font-size: 13pt }\r\n/* a=b */\r\n");

  const bool ok = Run([&](TZqStyleDefinition& form) {
    EXPECT_EQ(ListOf(form), (std::vector<std::string>{"Heading", "Normal", "Quote"}));
    // Native text replaces the present styles.
    form.LoadStyleSheetFile(PathOf("native.txt"));
    EXPECT_EQ(ListOf(form), std::vector<std::string>{"NativeOne"});
    EXPECT_EQ(FontSizeOf(form.TemplateZq_A->ParStyles(), u"NativeOne"), 1700);
    // The other forms add to them through a style collection.
    form.LoadStyleSheetFile(PathOf("sections.sty"));
    form.LoadStyleSheetFile(PathOf("rules.css"));
    // NativeOne is still there after two more loads, which shows that these add. The sizes 15 and
    // 13pt arrive as 1500 and 1300.
    EXPECT_EQ(ListOf(form), (std::vector<std::string>{"CssOne", "IniOne", "NativeOne"}));
    EXPECT_EQ(FontSizeOf(form.TemplateZq_A->ParStyles(), u"IniOne"), 1500);
    EXPECT_EQ(FontSizeOf(form.TemplateZq_A->ParStyles(), u"CssOne"), 1300);
    EXPECT_TRUE(form.DelStyle->isEnabled());
    // Changing needs a selected style, and the loads have left none selected.
    EXPECT_FALSE(form.btnChangeStyle->isEnabled());
    // The editor's document is not touched before OK.
    EXPECT_EQ(Editor.ParStyles()->GetStyle(u"IniOne"), nullptr);
    form.btnCancel->click();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(Editor.ParStyles()->GetStyle(u"NativeOne"), nullptr);
  EXPECT_NE(Editor.ParStyles()->GetStyle(u"Heading"), nullptr);
  // Loading three files and cancelling must not even set the flag that SetUp cleared.
  EXPECT_FALSE(Editor.Modified());
}

TEST_F(StyleSheetDialog, OKWritesThePrivateCopyBackToTheEditor) {
  WriteBytes(Folder / "sections.sty", "[QUORVEX-STYLES]\r\n[IniOne]\r\nSize=15\r\n");
  // Deleting asks first; without this answer the click on the delete button would wait for a user.
  TMessageAnswer yes(IDYES);
  const bool ok = Run([&](TZqStyleDefinition& form) {
    form.LoadStyleSheetFile(PathOf("sections.sty"));
    Select(form, "Quote");
    form.DelStyle->click();
    // One list shows both edits, IniOne added and Quote gone, while the document still has its old
    // styles until OK.
    EXPECT_EQ(ListOf(form), (std::vector<std::string>{"Heading", "IniOne", "Normal"}));
    form.btnOk->click();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(FontSizeOf(Editor.ParStyles(), u"IniOne"), 1500);
  EXPECT_EQ(Editor.ParStyles()->GetStyle(u"Quote"), nullptr);
  // Writing back must not lose or alter a style that was not edited, so the old Heading is checked
  // along with the new and the deleted one.
  EXPECT_EQ(FontSizeOf(Editor.ParStyles(), u"Heading"), 2000);
  EXPECT_TRUE(Editor.Modified());
  ASSERT_EQ(yes.Asked.size(), 1u);
  EXPECT_EQ(yes.Asked[0], "Delete the style Quote");
}

TEST_F(StyleSheetDialog, ALoadThatFailsKeepsTheDialogAndTheCopy) {
  // Any box that comes up on the way is answered, so the test cannot hang on it.
  SetMessageBoxResponder([](const TMessageBoxRequest&) { return IDOK; });
  // Plays a user who picks a file and confirms: the path goes out through the name parameter and
  // true means accepted. The file does not exist, so the load has to fail.
  SetFileDialogResponder([&](const TFileDialogRequest&, UnicodeString& name, int&) {
    name = PathOf("missing.sty");
    return true;
  });
  const bool ok = Run([&](TZqStyleDefinition& form) {
    form.LoadStyleSheet->click();
    EXPECT_EQ(ListOf(form), (std::vector<std::string>{"Heading", "Normal", "Quote"}));
    // mrNone means the form is still open. A failed load must neither close it nor empty the list.
    EXPECT_EQ(form.ModalResult(), mrNone);
    form.btnOk->click();
  });
  // This responder was set without a TMessageAnswer, so it has to be taken away by hand; TearDown
  // clears only the one for file dialogs.
  SetMessageBoxResponder(nullptr);
  EXPECT_TRUE(ok);
  EXPECT_NE(Editor.ParStyles()->GetStyle(u"Quote"), nullptr);
}

// ------------------------------------------------------------------ saving

TEST_F(StyleSheetDialog, SavesByExtensionAndSetting) {
  struct TCase {
    const char* name;
    bool cssAsNative;
    const char* kind;  // "native", "css", "ini"
  };
  // The extension decides, whatever its case. A .zqcss file is native under either setting, a .css
  // file is native only when SaveCSSAsZqCSS is on, and .sty gives the form with section heads.
  const TCase cases[] = {
      {"a.zqcss", false, "native"}, {"b.ZqCsS", false, "native"}, {"c.css", false, "css"},
      {"d.CSS", true, "native"},    {"e.sty", false, "ini"},      {"f.zqcss", true, "native"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Dlg.SaveCSSAsZqCSS = c.cssAsNative;
    Run([&](TZqStyleDefinition& form) {
      form.SaveStyleSheetFile(PathOf(c.name));
      form.btnCancel->click();
    });
    const std::string bytes = ReadBytes(Folder / c.name);
    ASSERT_FALSE(bytes.empty());
    // The section head is tested first because the kind function puts sectioned text and CSS in
    // the same Collection class. What is neither sectioned nor native is then taken as CSS.
    const std::string kind = bytes.starts_with("[QUORVEX-STYLES]")                          ? "ini"
                             : ZqStyleSheetKindOf(bytes) == TZqStyleSheetKind::Native ? "native"
                                                                                      : "css";
    EXPECT_EQ(kind, c.kind) << bytes;
    // What was saved loads again with the same styles.
    Run([&](TZqStyleDefinition& form) {
      // Empties the private copy, so the names found after the load can come only from the file
      // and not from the editor's document.
      form.TemplateZq_A->ParStyles()->Clear();
      form.LoadStyleSheetFile(PathOf(c.name));
      const std::vector<std::string> names = ListOf(form);
      // (The CSS reader keeps no empty rules and reads a base chain into
      // the name: only the sized style is compared there.)
      for (const char* style : {"Heading", "Normal", "Quote"}) {
        if (kind == "css" && std::string_view(style) != "Heading") continue;
        EXPECT_NE(std::find(names.begin(), names.end(), style), names.end()) << style;
      }
      // The size is compared for all three kinds: 20pt has to survive being written and read in
      // each form.
      EXPECT_EQ(FontSizeOf(form.TemplateZq_A->ParStyles(), u"Heading"), 2000);
      form.btnCancel->click();
    });
  }
}

TEST_F(StyleSheetDialog, ANativeSaveReplacesTheFileWholeAndKeepsItsMode) {
  const fs::path target = Folder / "sheet.zqcss";
  // Far longer than the sheet to be saved, so writing over the start of the file without cutting
  // it would leave a tail of x behind.
  WriteBytes(target, std::string(5000, 'x'));
  // A mode that a newly made file would not normally get, so keeping it can be told apart from
  // creating the file afresh.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  Run([&](TZqStyleDefinition& form) {
    form.SaveStyleSheetFile(Utf8Decode(target.string()));
    // A folder that does not exist: nothing is written, the error reaches
    // the caller.
    EXPECT_THROW(form.SaveStyleSheetFile(PathOf("no/such/sheet.zqcss")), Exception);
    form.btnCancel->click();
  });
  const std::string bytes = ReadBytes(target);
  // Searches for eleven x in a row. The old content has 5000, so even a short rest of it would be
  // found.
  EXPECT_EQ(bytes.find('x' + std::string(10, 'x')), std::string::npos);
  EXPECT_NE(bytes.find("Heading="), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary file stays behind.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(Folder)) {
    (void)entry;
    ++files;
  }
  // Counts folders as well, so the failed save must not have created the folder "no" either.
  EXPECT_EQ(files, 1);
}

TEST_F(StyleSheetDialog, TheFileDialogsTakeTheFilterAndTheEditorsStyleFolder) {
  std::vector<TFileDialogRequest> requests;
  // Records what the dialog asked for and then accepts. Both branches give the same path, so the
  // load that follows reads the file just saved; the save has to come first for that reason.
  SetFileDialogResponder([&](const TFileDialogRequest& request, UnicodeString& name, int&) {
    requests.push_back(request);
    name = PathOf(request.Save ? "saved.zqcss" : "saved.zqcss");
    return true;
  });
  Editor.SetInitialStyleDir(Utf8Decode(Folder.string()));
  Run([&](TZqStyleDefinition& form) {
    form.SaveStyleSheet->click();
    form.LoadStyleSheet->click();
    form.btnCancel->click();
  });
  // Set between the runs: the first two requests show the built-in filter, the third shows this
  // one in its place.
  Dlg.FilterString = u"Sheets|*.zqcss";
  Run([&](TZqStyleDefinition& form) {
    form.LoadStyleSheet->click();
    form.btnCancel->click();
  });
  // In order: the save and the load of the first run, then the load of the second.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].Save);
  EXPECT_FALSE(requests[1].Save);
  EXPECT_EQ(requests[0].InitialDir, Utf8Decode(Folder.string()));
  EXPECT_EQ(requests[0].Filter, GetVCLString(meFilterCSS));
  EXPECT_EQ(requests[1].Filter, GetVCLString(meFilterCSS));
  EXPECT_EQ(Narrow(requests[2].Filter), "Sheets|*.zqcss");
  EXPECT_TRUE(fs::exists(Folder / "saved.zqcss"));
}

// ------------------------------------------------------ list and previews

TEST_F(StyleSheetDialog, TheCursorsStyleIsPreselected) {
  CursorTo(2);
  Run([&](TZqStyleDefinition& form) {
    EXPECT_EQ(Narrow(form.SelectedName()), "Quote");
    EXPECT_EQ(Narrow(form.NameEdit->text()), "Quote");
    // Comes from \sbasedon1 in the document's style sheet, where number 1 is Heading.
    EXPECT_EQ(Narrow(form.BasedOn->text()), "Heading");
    EXPECT_TRUE(form.btnChangeStyle->isEnabled());
    // The Enter key follows the selection: with a style selected it opens the change, otherwise it
    // means OK. The two flags must swap together.
    EXPECT_TRUE(form.btnChangeStyle->isDefault());
    EXPECT_FALSE(form.btnOk->isDefault());
    EXPECT_TRUE(form.LocateThisStyleInText->isEnabled());
    EXPECT_FALSE(form.NameEdit->isEnabled());
    // The font preview: the preview text in the style's character look.
    TParagraph* fontPar = form.TemplateZq_A->FirstPar();
    ASSERT_NE(fontPar, nullptr);
    EXPECT_EQ(Narrow(fontPar->WideText()), "The quick brown fox jumps");
    EXPECT_EQ(Narrow(fontPar->ABaseStyleName()), "Quote");
    // Italic is what Quote itself defines, so finding it here shows that the preview takes on the
    // style's look and not just its name.
    EXPECT_EQ(fontPar->AGetCharStyle(ZqStyleBit(afsItalic)), tsTRUE);
    // The picture is saved only when the variable names a folder. Pumping events first gives
    // pending layout and painting time to finish.
    if (const char* dir = std::getenv("ZQ_GRAB_DIR")) {
      for (int i = 0; i < 20; ++i) editor_test::Pump();
      form.Widget()->grab().save(QString::fromUtf8(dir) + "/style_sheet_dialog.png");
    }
    // Nothing selected: OK is the default again.
    form.ListBox1->clearSelection();
    EXPECT_EQ(Narrow(form.NameEdit->text()), "");
    EXPECT_FALSE(form.btnChangeStyle->isEnabled());
    EXPECT_TRUE(form.btnOk->isDefault());
    EXPECT_FALSE(form.LocateThisStyleInText->isEnabled());
    EXPECT_EQ(Narrow(form.TemplateZq_A->FirstPar()->ABaseStyleName()), "");
    form.btnCancel->click();
  });
  // A paragraph without a style selects nothing. The private copy
  // numbers by styles exactly when the document does.
  Editor.TextCursor()->MoveTo(EditorPar(0), 0, false);
  // Takes Normal away from paragraph 0, because the document gives a style to each of its
  // paragraphs and this part needs one without.
  Editor.SetActiveStyleName(UnicodeString());
  // Both states are run, so a copy that always had the flag on, or always off, would fail one of
  // them.
  for (const bool byStyles : {true, false}) {
    Editor.SetFormatOptionsEx(byStyles ? Editor.FormatOptionsEx() | zqfNumberingControlledByStyles
                                       : Editor.FormatOptionsEx() & ~uint32_t{zqfNumberingControlledByStyles});
    Run([&](TZqStyleDefinition& form) {
      EXPECT_EQ(Narrow(form.SelectedName()), "");
      EXPECT_TRUE(form.btnOk->isDefault());
      EXPECT_EQ((form.TemplateZq_A->FormatOptionsEx() & zqfNumberingControlledByStyles) != 0,
                byStyles);
      form.btnCancel->click();
    });
  }
}

TEST_F(StyleSheetDialog, TheValueListReplacesTheFontPreview) {
  // Has to be set before the run, since the form is made inside Execute.
  Dlg.ShowValueList = true;
  CursorTo(1);
  Run([&](TZqStyleDefinition& form) {
    // isHidden looks at the widget's own state, so the result does not depend on whether its
    // parent is on the screen yet.
    EXPECT_FALSE(form.ValueLines->isHidden());
    EXPECT_TRUE(form.labPreviewFont->isHidden());
    const std::string text = Narrow(form.ValueLines->toPlainText());
    EXPECT_FALSE(text.empty());
    TZqRTFStyleElement* heading = form.TemplateZq_A->ParStyles()->GetStyle(u"Heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(text, Narrow(heading->GetTextStyle()->StyleString()));
    form.ListBox1->clearSelection();
    // The list has nothing to show without a style, so it goes away as soon as the selection does.
    EXPECT_TRUE(form.ValueLines->isHidden());
    form.btnCancel->click();
  });
  Dlg.ShowValueList = false;
  CursorTo(1);
  Run([&](TZqStyleDefinition& form) {
    EXPECT_TRUE(form.ValueLines->isHidden());
    EXPECT_FALSE(form.labPreviewFont->isHidden());
    form.btnCancel->click();
  });
}

// ---------------------------------------------------------------- deleting

TEST_F(StyleSheetDialog, ADeletionTheEventOrTheUserRefusesChangesNothing) {
  std::vector<std::string> asked;
  // The handler reads this on each call, so the step can switch from refusing to allowing while
  // the form stays open.
  bool cancel = true;
  Dlg.OnBeforeStyleDelete = [&](TObject* sender, const UnicodeString& name, bool& stop) {
    EXPECT_EQ(sender, Dlg.dia);
    asked.push_back(Narrow(name));
    stop = cancel;
  };
  Run([&](TZqStyleDefinition& form) {
    Select(form, "Normal");
    {
      TMessageAnswer yes(IDYES);
      form.DelStyle->click();
      // The event comes before the question. The box would have been answered with yes, so an
      // empty list shows that the refusal stopped the deletion before anyone was asked.
      EXPECT_TRUE(yes.Asked.empty());
    }
    cancel = false;
    {
      TMessageAnswer no(IDNO);
      form.DelStyle->click();
      // Now the event lets it pass and the question is put once, but the answer no keeps the
      // style.
      EXPECT_EQ(no.Asked.size(), 1u);
    }
    EXPECT_EQ(ListOf(form).size(), 3u);
    // Nothing selected: nothing asked.
    form.ListBox1->clearSelection();
    form.DelStyle->click();
    form.btnOk->click();
  });
  // Two entries for three clicks: with nothing selected the event is not raised either.
  EXPECT_EQ(asked, (std::vector<std::string>{"Normal", "Normal"}));
  EXPECT_NE(Editor.ParStyles()->GetStyle(u"Normal"), nullptr);
}

// ------------------------------------------------- acting on the document

TEST_F(StyleSheetDialog, LocateMovesThroughTheStylesParagraphsAndWraps) {
  CursorTo(0);
  std::vector<int> visited;
  Run([&](TZqStyleDefinition& form) {
    Select(form, "Heading");
    // Heading is used by paragraphs 1 and 3. Starting at paragraph 0, the clicks go to 1, then 3,
    // then back around to 1.
    for (int i = 0; i < 3; ++i) {
      form.LocateThisStyleInText->click();
      TParagraph* at = Editor.TextCursor()->active_paragraph;
      int index = 0;
      // Counts steps from the first paragraph up to the cursor's. If the cursor's paragraph were
      // not found, the index would end at the paragraph count and fail the comparison.
      for (TParagraph* p = Editor.FirstPar(); p != nullptr && p != at; p = p->NextPar()) ++index;
      visited.push_back(index);
    }
    EXPECT_FALSE(form.FNeedFromStart);
    // A style the document does not have: the next search starts over.
    form.TemplateZq_A->ParStyles()->Add(u"OnlyHere", ZqStyleUsedByAll);
    // The style was added straight to the collection, so the list must be refreshed before Select
    // can find it.
    form.UpdateList();
    Select(form, "OnlyHere");
    form.LocateThisStyleInText->click();
    EXPECT_TRUE(form.FNeedFromStart);
    form.btnCancel->click();
  });
  EXPECT_EQ(visited, (std::vector<int>{1, 3, 1}));
}

TEST_F(StyleSheetDialog, NormalizingActsOnTheDocumentAndNeedsASelectionForAll) {
  TParagraph* heading = EditorPar(1);
  TParagraph* again = EditorPar(3);
  ASSERT_NE(heading, nullptr);
  // The text is "bold heading": offset 0 lies in the bold word and offset 6 in the plain one.
  const uint32_t bold = heading->GetCharAttr(0);
  const uint32_t plain = heading->GetCharAttr(6);
  // If the two were equal from the start, the comparisons after normalizing would prove nothing.
  ASSERT_NE(bold, plain);
  // The last paragraph gets a bold letter too.
  again->SetCharAttr(0, bold);
  // Keeps the cursor out of both Heading paragraphs, so the change below can be put down to the
  // selected style and not to the cursor.
  CursorTo(0);
  const bool ok = Run([&](TZqStyleDefinition& form) {
    form.ListBox1->clearSelection();
    form.NormalizeAllParagraphs1->Click();
    EXPECT_EQ(heading->GetCharAttr(0), bold);
    EXPECT_EQ(again->GetCharAttr(0), bold);
    // Also shows that the preparation above, with SetCharAttr and the cursor move, did not set the
    // flag, so its later value comes from normalizing.
    EXPECT_FALSE(Editor.Modified());
    Select(form, "Heading");
    form.NormalizeAllParagraphs1->Click();
    // Equal attributes within a paragraph mean the bold is gone. For the last paragraph offset 2
    // serves as the plain letter, as only its first was made bold.
    EXPECT_EQ(heading->GetCharAttr(0), heading->GetCharAttr(6));
    EXPECT_EQ(again->GetCharAttr(0), again->GetCharAttr(2));
    form.btnCancel->click();
  });
  // Cancel does not bring the attributes back, and the document shows
  // the change.
  EXPECT_FALSE(ok);
  EXPECT_EQ(heading->GetCharAttr(0), heading->GetCharAttr(6));
  EXPECT_TRUE(Editor.Modified());
}

TEST_F(StyleSheetDialog, NormalizingThisParagraphTakesTheCursorParagraph) {
  TParagraph* heading = EditorPar(1);
  ASSERT_NE(heading->GetCharAttr(0), heading->GetCharAttr(6));
  CursorTo(1);
  Run([&](TZqStyleDefinition& form) {
    // Unlike the command for all paragraphs, this one goes by the cursor and must work with no
    // style selected.
    form.ListBox1->clearSelection();
    form.NormalizethisParagraph1->Click();
    form.btnCancel->click();
  });
  EXPECT_EQ(heading->GetCharAttr(0), heading->GetCharAttr(6));
}

// ------------------------------------------------------------------ owners

TEST(StyleSheetDialogOwner, WithoutOwnerNothingIsMade) {
  TZqStyleDlg dlg;
  // Caught by hand because the message text is checked as well as the throw.
  try {
    dlg.Execute();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(Narrow(e.Message()), "Need Style Collection or Editor or runtime property RTFProps!");
  }
  EXPECT_EQ(dlg.dia, nullptr);
}

TEST(StyleSheetDialogOwner, EditorAndCollectionExcludeEachOther) {
  TZqStyleDlg dlg;
  TZqRichText editor{nullptr};
  {
    TZqStyleCollection collection(nullptr);
    dlg.SetEditBox(&editor);
    dlg.SetStyleCollection(&collection);
    EXPECT_EQ(dlg.EditBox(), nullptr);
    EXPECT_EQ(dlg.StyleCollection(), &collection);
    // Setting either owner clears the other, in both directions. The collection is then set once
    // more so that it is the current owner when its scope ends.
    dlg.SetEditBox(&editor);
    EXPECT_EQ(dlg.StyleCollection(), nullptr);
    dlg.SetStyleCollection(&collection);
  }
  // A collection that goes is forgotten, as are shared properties.
  EXPECT_EQ(dlg.StyleCollection(), nullptr);
  {
    TZqRTFProps props;
    dlg.SetZqRTFPropsComponent(&props);
    EXPECT_EQ(dlg.ZqRTFPropsComponent(), &props);
  }
  // The properties were destroyed with the dialog still pointing at them; a pointer that was kept
  // would dangle.
  EXPECT_EQ(dlg.ZqRTFPropsComponent(), nullptr);
}

// Runs the dialog of a collection or shared properties with a step.
bool RunOn(TZqStyleDlg& dlg, const std::function<void(TZqStyleDefinition&)>& step) {
  dlg.OnShowDialog = [&](TObject*) {
    QTimer::singleShot(0, [&] {
      ASSERT_NE(dlg.dia, nullptr);
      step(*dlg.dia);
      if (dlg.dia->ModalResult() == mrNone) dlg.dia->btnCancel->click();
    });
  };
  return dlg.Execute();
}

TEST(StyleSheetDialogOwner, ACollectionGetsTheEditedStylesOnOKOnly) {
  TZqStyleCollection collection(nullptr);
  collection.Add(u"Body")->AddValue(u"Size", u"11");
  collection.Add(u"Title")->AddValue(u"Size", u"20");
  // An entry that is a comment and not a style. It has to outlive the round trip through the
  // private copy, which is checked at the end.
  collection.Add(u"/* note */");
  TZqRichText linked{nullptr};
  ASSERT_NE(linked.RTFData(), nullptr);
  collection.ControlledMemos().Add()->SetEditBox(&linked);
  TZqStyleDlg dlg;
  dlg.SetStyleCollection(&collection);
  // Shared by both runs. The first is cancelled and must leave the collection as it was, because
  // the second begins with the same edits and again expects Title at 20pt and Body present.
  auto edit = [](TZqStyleDefinition& form) {
    EXPECT_FALSE(form.LocateThisStyleInText->isHidden());
    TZqRTFStyleCollection* styles = form.TemplateZq_A->ParStyles();
    ASSERT_EQ(FontSizeOf(styles, u"Title"), 2000);
    // Change one, delete one, add one.
    styles->GetStyle(u"Title")->GetTextStyle()->ASet(ZqAT_CharFontSize, 2600);
    {
      TMessageAnswer yes(IDYES);
      Select(form, "Body");
      form.DelStyle->click();
    }
    styles->Add(u"Added", ZqStyleUsedByAll)->GetTextStyle()->ASet(ZqAT_CharFontSize, 900);
    form.UpdateList();
  };
  EXPECT_FALSE(RunOn(dlg, [&](TZqStyleDefinition& form) {
    edit(form);
    form.btnCancel->click();
  }));
  EXPECT_NE(collection.Find(u"Body"), nullptr);
  // Still the text as entered, not a converted value.
  EXPECT_EQ(Narrow(collection.Find(u"Title")->GetValue(u"Size")), "20");
  EXPECT_EQ(collection.Find(u"Added"), nullptr);

  EXPECT_TRUE(RunOn(dlg, [&](TZqStyleDefinition& form) {
    edit(form);
    form.btnOk->click();
  }));
  // On OK a deletion has to reach the collection too, not just changes and additions.
  EXPECT_EQ(collection.Find(u"Body"), nullptr);
  ASSERT_NE(collection.Find(u"Title"), nullptr);
  // The document's own form of the values comes back.
  EXPECT_EQ(Narrow(collection.Find(u"Title")->GetValue(u"CharFontSize")), "2600");
  ASSERT_NE(collection.Find(u"Added"), nullptr);
  EXPECT_NE(collection.Find(u"/* note */"), nullptr);
  // The linked editor's document follows the collection.
  EXPECT_EQ(FontSizeOf(linked.ParStyles(), u"Title"), 2600);
  EXPECT_EQ(FontSizeOf(linked.ParStyles(), u"Added"), 900);
}

TEST(StyleSheetDialogOwner, SharedPropertiesGetTheStylesAndOverwriteTheChangedOnes) {
  TZqRTFProps props;
  for (const char16_t* name : {u"Heading", u"Other"}) {
    props.ParStyles()->Add(name, ZqStyleUsedByAll)->GetTextStyle()->ASet(ZqAT_CharFontSize, 2000);
  }
  TZqRichText editor{nullptr};
  editor.SetZqRTFPropsComponent(&props);
  ASSERT_TRUE(editor_test::ShowLoaded(editor, editor_test::Paragraphs({"one", "two"}), 400, 300));
  TParagraph* first = editor.FirstPar();
  TParagraph* second = first->NextPar();
  first->SetStyle(u"Heading", false, false);
  second->SetStyle(u"Other", false, false);
  // Both paragraphs get a size of their own, 10pt, so there is something for the overwriting to
  // remove or to keep.
  for (TParagraph* par : {first, second}) par->ASet(ZqAT_CharFontSize, 1000);
  TZqStyleDlg dlg;
  dlg.SetZqRTFPropsComponent(&props);
  // With this on, OK also clears attributes in the text that a changed style now defines. Which
  // styles count as changed is decided by the one-style dialog.
  dlg.OverwriteAttr = true;
  EXPECT_TRUE(RunOn(dlg, [&](TZqStyleDefinition& form) {
    // Without an editor the document cannot be searched.
    EXPECT_TRUE(form.LocateThisStyleInText->isHidden());
    // Other changes outside the one-style dialog: it is no changed style.
    form.TemplateZq_A->ParStyles()->GetStyle(u"Other")->GetTextStyle()->ASet(ZqAT_CharFontSize,
                                                                               2400);
    // Heading changes through the one-style dialog.
    form.ZqOneStyleDlg1->OnFormShown = [](TZqOneStyleDefinition& one) {
      ASSERT_NE(one.SourcePar(), nullptr);
      // SourcePar carries the attributes being edited, so setting the size here stands in for a
      // user's change, which OK then takes into the style.
      one.SourcePar()->ASet(ZqAT_CharFontSize, 3000);
      one.btnOk->click();
    };
    Select(form, "Heading");
    form.btnChangeStyle->click();
    EXPECT_EQ(FontSizeOf(form.TemplateZq_A->ParStyles(), u"Heading"), 3000);
    form.btnOk->click();
  }));
  // Other was altered as well but is not listed. Both new sizes still reach the shared properties;
  // the list matters for overwriting the text, not for saving the styles.
  EXPECT_EQ(Narrow(dlg.ChangedStyles().CommaText()), "Heading");
  EXPECT_EQ(FontSizeOf(props.ParStyles(), u"Heading"), 3000);
  EXPECT_EQ(FontSizeOf(props.ParStyles(), u"Other"), 2400);
  // The changed style's paragraphs lose what the style defines; the others
  // keep it.
  EXPECT_FALSE(first->AHasAttrib(ZqAT_CharFontSize));
  EXPECT_TRUE(second->AHasAttrib(ZqAT_CharFontSize));
  // With the editor too, the document can be searched.
  dlg.SetEditBox(&editor);
  EXPECT_FALSE(RunOn(dlg, [&](TZqStyleDefinition& form) {
    EXPECT_FALSE(form.LocateThisStyleInText->isHidden());
    form.btnCancel->click();
  }));
}

// ------------------------------------------------------ one-style dialog

TEST_F(StyleSheetDialog, ACancelledChangeStillCountsTheStyleAsChanged) {
  CursorTo(1);
  int runs = 0;
  const bool ok = Run([&](TZqStyleDefinition& form) {
    form.ZqOneStyleDlg1->OnFormShown = [&](TZqOneStyleDefinition& one) {
      ++runs;
      EXPECT_EQ(Narrow(one.NameEdit->text()), "Heading");
      // A real edit precedes the cancel, so the size of 2000 checked below shows that it was
      // thrown away.
      one.SourcePar()->ASet(ZqAT_CharFontSize, 3000);
      one.btnCancel->click();
    };
    form.btnChangeStyle->click();
    // A double click on the entry runs it again; the name is listed once.
    form.ListBox1DblClick();
    EXPECT_EQ(FontSizeOf(form.TemplateZq_A->ParStyles(), u"Heading"), 2000);
    EXPECT_EQ(Narrow(form.SelectedName()), "Heading");
    form.btnCancel->click();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(runs, 2);
  // Two runs but one name, and it stays listed although both the change and the sheet were
  // cancelled.
  EXPECT_EQ(Narrow(Dlg.ChangedStyles().CommaText()), "Heading");
  // The next run starts a new list.
  Run([&](TZqStyleDefinition& form) { form.btnCancel->click(); });
  EXPECT_EQ(Dlg.ChangedStyles().Count(), 0);
}

TEST_F(StyleSheetDialog, TheEditEventMayStopAChange) {
  CursorTo(1);
  std::vector<std::string> asked;
  Dlg.OnBeforeStyleEdit = [&](TObject*, const UnicodeString& name, bool& cancel) {
    asked.push_back(Narrow(name));
    cancel = true;
  };
  Run([&](TZqStyleDefinition& form) {
    // Must not be reached. If it is, the test fails and the dialog is closed, so that the run does
    // not hang.
    form.ZqOneStyleDlg1->OnFormShown = [&](TZqOneStyleDefinition& one) {
      ADD_FAILURE() << "the one-style dialog opened";
      one.btnCancel->click();
    };
    form.btnChangeStyle->click();
    form.btnCancel->click();
  });
  EXPECT_EQ(asked, std::vector<std::string>{"Heading"});
  // A change stopped by the event never counts, in contrast to one that was opened and cancelled.
  EXPECT_EQ(Dlg.ChangedStyles().Count(), 0);
}

TEST_F(StyleSheetDialog, ANewStyleIsListedAndCountedWhenItWasMade) {
  const bool ok = Run([&](TZqStyleDefinition& form) {
    // Cancelled: no style, nothing counted.
    form.ZqOneStyleDlg1->OnFormShown = [&](TZqOneStyleDefinition& one) {
      // The new style has no name yet, so it cannot be confirmed.
      EXPECT_FALSE(one.btnOk->isEnabled());
      one.btnCancel->click();
    };
    form.NewStyle->click();
    EXPECT_EQ(ListOf(form).size(), 3u);
    form.ZqOneStyleDlg1->OnFormShown = [&](TZqOneStyleDefinition& one) {
      one.NameEdit->setText(QStringLiteral("Fresh"));
      one.SourcePar()->ASet(ZqAT_CharFontSize, 1100);
      // Qt ignores a click on a disabled button, so this also relies on the name typed above
      // having enabled OK.
      one.btnOk->click();
    };
    form.NewStyle->click();
    // The new name is sorted in, not put at the end.
    EXPECT_EQ(ListOf(form), (std::vector<std::string>{"Fresh", "Heading", "Normal", "Quote"}));
    form.btnOk->click();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(Narrow(Dlg.ChangedStyles().CommaText()), "Fresh");
  EXPECT_EQ(FontSizeOf(Editor.ParStyles(), u"Fresh"), 1100);
}

// ------------------------------------------------------------- languages

TEST(StyleSheetDialogTexts, EveryLanguageNamesTheFormsPartsAndMenu) {
  struct TCase {
    const char16_t* language;
    const char* caption;
    const char* change;
    const char* deleteHint;
    const char* normalizeAll;
  };
  const TCase cases[] = {
      {u"EN", "Paragraph Styles", "&Change", "Delete the style", "Normalize all Paragraphs"},
      {u"DE", "Absatzformatvorlagen", "&Ändern", "Formatvorlage löschen",
       "Alle Absätze normalisieren"},
      {u"FR", "Styles de paragraphe", "&Modifier", "Supprimer le style",
       "Normaliser tous les paragraphes"},
      {u"ES", "Estilos de párrafo", "&Cambiar", "Eliminar el estilo",
       "Normalizar todos los párrafos"}};
  TZqLanguageControl language;
  language.LoadBuiltInData();
  // The global interface is given a pointer to the local language object, so it is reset below
  // before that object goes out of scope.
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  ZqLocalizeDialogsOnCreate = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(UnicodeString(c.language)));
    language.SetGlobalLanguage(c.language);
    // A fresh form for each language, made after the language is switched, since the texts are put
    // in while the form is created.
    auto form = TZqLocalizeForm::Create<TZqStyleDefinition>(nullptr);
    EXPECT_EQ(Narrow(form->Caption()), c.caption);
    EXPECT_EQ(Narrow(form->btnChangeStyle->text()), c.change);
    EXPECT_EQ(Narrow(form->DelStyle->toolTip()), c.deleteHint);
    EXPECT_EQ(Narrow(form->NormalizeAllParagraphs1->Caption()), c.normalizeAll);
    EXPECT_FALSE(form->labNewStyleName->text().isEmpty());
  }
  // Both globals outlast the test, so they are put back to keep later tests from getting localized
  // forms.
  ZqLangInterface.reset();
  ZqLocalizeDialogsOnCreate = false;
}

}  // namespace style_sheet_dialog_test
