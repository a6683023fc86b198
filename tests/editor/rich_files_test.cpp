// The high-level editor's file dialogs, answered by the open and save
// dialogs' test hook: the filter entry each starts on, the names and
// format strings of loads and saves, the lock of an open dialog, and
// pictures inserted from files.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "tests/editor/editor_test_support.h"
#include "tests/platform/print/print_test_support.h"

namespace rich_files_test {

using namespace editor_test;

// An editor that writes down the names and formats its file methods get.
class TRecordingEditor : public TZqRichText {
public:
  using TZqRichText::TZqRichText;
  // Writes the call down before handing it on, so an entry in Loads means that the method was
  // reached, whether or not the file could be read. Tests that expect a refusal count the entries
  // and look at the returned value separately.
  bool LoadFromFile(const UnicodeString& FileName, bool WithClear,
                    const UnicodeString& FormatName) override {
    Loads.push_back({FileName, FormatName, WithClear});
    return TZqRichText::LoadFromFile(FileName, WithClear, FormatName);
  }
  bool SaveToFile(const UnicodeString& FileName, bool SelectionOnly,
                  const UnicodeString& FormatName) override {
    Saves.push_back({FileName, FormatName, SelectionOnly});
    return TZqRichText::SaveToFile(FileName, SelectionOnly, FormatName);
  }
  // One shape serves both lists, so Flag has two meanings: in Loads it is WithClear, where true
  // replaces the text and false inserts, and in Saves it is SelectionOnly.
  struct TCall {
    UnicodeString Name;
    UnicodeString Format;
    bool Flag;
  };
  std::vector<TCall> Loads;
  std::vector<TCall> Saves;
};

// The standard filter with the custom entry in front when one is
// announced: the entry numbers of the standard entries.
struct TEntries {
  int Rtf, Htm, Txt, Qvx, All, Custom;
};
// Works out the numbers at the moment of the call. With no custom format the shift is 0, giving
// Rtf 1, Htm 2, Txt 3, Qvx 4, All 5 and Custom 0. With one announced the shift is 1, giving Rtf 2
// up to All 6 and Custom 1. Entries count from 1, so a Custom of 0 means that there is no such
// entry.
TEntries Entries() {
  const int shift = ZqCustomFileFormat() ? 1 : 0;
  return {1 + shift, 2 + shift, 3 + shift, 4 + shift, 5 + shift, shift ? 1 : 0};
}

class RichFiles : public ::testing::Test {
protected:
  // The text is marked changed so that a load has a reason to put its question. The responder
  // reads QuestionAnswer when it is asked, not when it is installed, so a test can change the
  // answer later without installing it again.
  void SetUp() override {
    ASSERT_TRUE(ShowLoaded(Editor, Paragraphs({"file text"}), 400, 300));
    Editor.SetModified(true);
    // A load asks first whether the changed text is saved: No, unless a
    // test answers otherwise.
    SetMessageBoxResponder([this](const TMessageBoxRequest& request) {
      Questions.push_back(request.Text);
      return QuestionAnswer;
    });
  }
  // Both responders hold a pointer to this fixture and live outside it. They are taken out here,
  // before the members go, so that a dialog in a later test cannot call into a destroyed object.
  void TearDown() override {
    SetFileDialogResponder(nullptr);
    SetMessageBoxResponder(nullptr);
  }

  std::string Path(const std::string& name) const { return Folder.Path() + "/" + name; }

  // The dialog answers OK with name (in the scratch folder) under entry.
  void Answer(const std::string& name, int entry) {
    // The name and entry are captured by value because the responder outlives this call: it stays
    // installed and answers each further dialog the same way until Answer, Cancel or TearDown
    // replaces it. The request is copied into Requests before the answer is given, so a test sees
    // what the dialog started with and not what was chosen.
    SetFileDialogResponder([this, name, entry](const TFileDialogRequest& request,
                                               UnicodeString& fileName, int& index) {
      Requests.push_back(request);
      fileName = Utf8Decode(Path(name));
      index = entry;
      return true;
    });
  }
  // Returns false without touching the name or the index. The request is still recorded, which
  // lets a test look at the folder, filter and entry a dialog would have started on without a file
  // being read or written.
  void Cancel() {
    SetFileDialogResponder([this](const TFileDialogRequest& request, UnicodeString&, int&) {
      Requests.push_back(request);
      return false;
    });
  }

  // Declared before the editor, so it is destroyed after it: members go in reverse order, and the
  // folder is still there while the editor is taken down.
  TScratchFolder Folder;
  TRecordingEditor Editor{nullptr};
  std::vector<TFileDialogRequest> Requests;
  std::vector<UnicodeString> Questions;
  // No lets a load go on without saving first, so the question adds no entry to Saves and opens no
  // save dialog in tests about something else.
  int QuestionAnswer = IDNO;
};

// The result counts filter entries from 1. The case of the extension does not matter, and each
// pattern of an entry counts, so b.Htm and c.html both give 2. An extension that no entry names
// gives 0 and does not fall to the last entry, a name without extension gives 1, and the literal
// extension * finds *.* as entry 4.
TEST_F(RichFiles, FilterIndexForExtFindsTheEntryOfAnExtension) {
  const UnicodeString filter =
      u"RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|"
      u"Text files (*.txt)|*.TXT|All files (*.*)|*.*";
  struct TCase {
    const char16_t* Name;
    int Index;
  };
  const TCase cases[] = {
      {u"a.rtf", 1}, {u"dir.x/b.Htm", 2}, {u"c.html", 2}, {u"d.TXT", 3},
      {u"e.pdf", 0}, {u"noext", 1},       {u"f.*", 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.Name));
    EXPECT_EQ(Editor.FilterIndexForExt(filter, c.Name), c.Index);
  }
  // An empty name asks LastFileName.
  Editor.SetLastFileName(u"/x/y.txt");
  EXPECT_EQ(Editor.FilterIndexForExt(filter, UnicodeString()), 3);
}

// The extension added to a name typed without one is in lower case.
TEST_F(RichFiles, SaveAsAppendsOrNamesTheFormatByTheChosenEntry) {
  const TEntries e = Entries();
  struct TCase {
    const char* F;       // the editor's save format
    const char* Typed;   // the name the user gives
    int Entry;           // the filter entry chosen
    int StartEntry;      // where the dialog starts
    const char* DefExt;  // its default extension
    const char* Saved;   // the file written
    const char* Format;  // the format string of the save
  };
  // A name without extension gets that of the chosen entry while the format string stays: "letter"
  // under the HTML entry is written as letter.htm in format RTF. A name with a known extension is
  // kept along with the format. With notes.abc the name is kept, and the chosen entry is put in
  // front of the editor's format, joined by "-__", so that RTF-x under the text entry becomes
  // ANSI-__RTF-x. The start entry and default extension come from the editor's format alone.
  const TCase cases[] = {
      {"RTF", "letter", e.Htm, e.Rtf, ".RTF", "letter.htm", "RTF"},
      {"RTF", "report.2024", e.Rtf, e.Rtf, ".RTF", "report.2024.rtf", "RTF"},
      {"HTML-onlybody", "page", e.Htm, e.Htm, ".HTM", "page.htm", "HTML-onlybody"},
      {"RTF-x", "notes.abc", e.Txt, e.Rtf, ".RTF", "notes.abc", "ANSI-__RTF-x"},
      {"RTF", "notes.abc", e.Qvx, e.Rtf, ".RTF", "notes.abc", "QVX-__RTF"},
      {"RTF", "notes.abc", e.Htm, e.Rtf, ".RTF", "notes.abc", "HTML-__RTF"},
      {"RTF", "notes.abc", e.All, e.Rtf, ".RTF", "notes.abc", "AUTO-__RTF"},
      {"ANSI", "plain.txt", e.Rtf, e.Txt, ".TXT", "plain.txt", "ANSI"},
      {"QUORVEX", "native", e.Qvx, e.Qvx, ".QVX", "native.qvx", "QUORVEX"},
      {"RTF", "Mixed.Html", e.Rtf, e.Rtf, ".RTF", "Mixed.Html", "RTF"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.F) + " " + c.Typed);
    Editor.SetDefaultIOFormat(Utf8Decode(c.F));
    // Both records are emptied for each row, so the size checks below count the calls of this row
    // only, and index 0 is its own call.
    Editor.Saves.clear();
    Requests.clear();
    // The save of the row before cleared the mark. Without setting it again, the check at the end
    // that saving clears it would hold for the later rows even if SaveAs did nothing about it.
    Editor.SetModified(true);
    Answer(c.Typed, c.Entry);
    ASSERT_TRUE(Editor.SaveAs(UnicodeString(), UnicodeString()));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_TRUE(Requests[0].Save);
    EXPECT_EQ(Requests[0].FilterIndex, c.StartEntry);
    EXPECT_EQ(Requests[0].DefaultExt, Utf8Decode(c.DefExt));
    EXPECT_TRUE(Requests[0].Options.Contains(ofOverwritePrompt));
    EXPECT_EQ(Requests[0].Filter, GetVCLString(meFilter));
    ASSERT_EQ(Editor.Saves.size(), 1u);
    EXPECT_EQ(Editor.Saves[0].Name, Utf8Decode(Path(c.Saved)));
    EXPECT_EQ(Editor.Saves[0].Format, Utf8Decode(c.Format));
    EXPECT_TRUE(std::filesystem::exists(Path(c.Saved)));
    // The remembered name is the one written, with the extension that was added, and not the one
    // typed. A later Save goes to this name.
    EXPECT_EQ(Editor.LastFileName(), Utf8Decode(Path(c.Saved)));
    EXPECT_FALSE(Editor.Modified());
  }
}

TEST_F(RichFiles, SaveAsWithTheCustomFormatKeepsTheFormat) {
  if (!ZqCustomFileFormat()) ZqAnnounceCustomFileFormat(u"DOCX Files (*.DOCX)|*.DOCX", "docx");
  // Read after the announcement, because that moves the standard entries up by one. Taken earlier,
  // the numbers could all be one too low. The announcement is not undone at the end, so tests that
  // run later in the same process see the shifted numbers as well.
  const TEntries e = Entries();
  ASSERT_EQ(e.Custom, 1);
  const UnicodeString ext = UpperCase(UnicodeString(u".") + Utf8Decode(ZqCustomFileFormatExt()));
  // A name with the custom extension keeps F; under the custom entry a
  // name without extension gets it; F starting with the extension starts
  // the dialog on the custom entry.
  struct TCase {
    const char* F;
    const char* Typed;
    int Entry;
    int StartEntry;
    const char* Saved;
    const char* Format;
  };
  // Under the custom entry the unknown extension of memo3.odd stays, and the custom extension goes
  // in front of the format in upper case, giving DOCX-__RTF. In the second row the format docx is
  // passed on in the case it was set in.
  const TCase cases[] = {
      {"RTF", "memo.docx", e.Rtf, e.Rtf, "memo.docx", "RTF"},
      {"docx", "memo2", e.Custom, e.Custom, "memo2.docx", "docx"},
      {"RTF", "memo3.odd", e.Custom, e.Rtf, "memo3.odd", "DOCX-__RTF"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    Editor.SetDefaultIOFormat(Utf8Decode(c.F));
    Editor.Saves.clear();
    Requests.clear();
    Answer(c.Typed, c.Entry);
    ASSERT_TRUE(Editor.SaveAs(UnicodeString(), UnicodeString()));
    EXPECT_EQ(Requests[0].FilterIndex, c.StartEntry);
    ASSERT_EQ(Editor.Saves.size(), 1u);
    EXPECT_EQ(Editor.Saves[0].Name, Utf8Decode(Path(c.Saved)));
    EXPECT_EQ(Editor.Saves[0].Format, Utf8Decode(c.Format));
  }
  (void)ext;
}

// A cancelled dialog must leave three things alone: no file is written, the text stays marked
// changed, and the last name is not replaced by whatever the dialog held.
TEST_F(RichFiles, SaveAsCancelledOrRefusedChangesNothing) {
  Editor.SetLastFileName(u"/some/where/old.rtf");
  Cancel();
  EXPECT_FALSE(Editor.SaveAs(UnicodeString(), UnicodeString()));
  EXPECT_TRUE(Editor.Saves.empty());
  EXPECT_TRUE(Editor.Modified());
  EXPECT_EQ(Editor.LastFileName(), u"/some/where/old.rtf");
  // The dialog starts on the last name (its name part in a start folder).
  EXPECT_EQ(Requests.back().FileName, u"/some/where/old.rtf");
  // With a start folder set, the dialog is given the folder and the bare name separately. The
  // folder of the last name, /some/where, then plays no part.
  Editor.SetInitialDir(Utf8Decode(Folder.Path()));
  EXPECT_FALSE(Editor.SaveAs(UnicodeString(), UnicodeString()));
  EXPECT_EQ(Requests.back().FileName, u"old.rtf");
  EXPECT_EQ(Requests.back().InitialDir, Utf8Decode(Folder.Path()));
  EXPECT_FALSE(Editor.SaveAs(u"/elsewhere", u"Only (*.x)|*.X"));
  EXPECT_EQ(Requests.back().InitialDir, u"/elsewhere");
  EXPECT_EQ(Requests.back().Filter, u"Only (*.x)|*.X");
  // Security options refuse without a dialog.
  const size_t asked = Requests.size();
  TZqSecurityModes security = Editor.SecurityOptions();
  security.Include(zqSecNoSaveDialog);
  Editor.SetSecurityOptions(security);
  EXPECT_FALSE(Editor.SaveAs(UnicodeString(), UnicodeString()));
  // The responder still answers Cancel, so a false result alone would not tell a refusal from a
  // cancelled dialog. The unchanged number of requests shows that none was opened.
  EXPECT_EQ(Requests.size(), asked);
}

// The editor got its text without a file name, so the first Save has none to write to and goes
// through the save dialog. That fills in the last name, and the second save, started through
// OpenDialog, writes there directly.
TEST_F(RichFiles, SaveWritesToTheLastNameOrAsksForOne) {
  Answer("first.rtf", Entries().Rtf);
  EXPECT_TRUE(Editor.Save(UnicodeString(), UnicodeString()));
  EXPECT_EQ(Requests.size(), 1u);
  EXPECT_FALSE(Editor.Modified());
  Editor.SetModified(true);
  EXPECT_TRUE(Editor.OpenDialog(zqStartSave, UnicodeString()));
  EXPECT_EQ(Requests.size(), 1u);  // no dialog the second time
  ASSERT_EQ(Editor.Saves.size(), 2u);
  EXPECT_EQ(Editor.Saves[1].Name, Utf8Decode(Path("first.rtf")));
  EXPECT_EQ(Editor.Saves[1].Format, u"");
  EXPECT_FALSE(Editor.Modified());
}

// Names such as e.abc say nothing about their contents, so a reopened file shows that the format
// string made from the chosen entry led to a file the loader can recognise by itself. The format
// is set back to RTF for each row, so each starts from the same setting.
TEST_F(RichFiles, SavesInEachInferredFormatReopen) {
  const TEntries e = Entries();
  struct TCase {
    const char* Typed;
    int Entry;
    const char* Saved;
  };
  const TCase cases[] = {
      {"a", e.Rtf, "a.rtf"},     {"b", e.Htm, "b.htm"},     {"c", e.Txt, "c.txt"},
      {"d", e.Qvx, "d.qvx"},     {"e.abc", e.Htm, "e.abc"}, {"f.abc", e.Txt, "f.abc"},
      {"g.abc", e.Qvx, "g.abc"}, {"h.abc", e.All, "h.abc"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    Editor.SetDefaultIOFormat(u"RTF");
    Answer(c.Typed, c.Entry);
    ASSERT_TRUE(Editor.SaveAs(UnicodeString(), UnicodeString()));
    ASSERT_TRUE(std::filesystem::exists(Path(c.Saved)));
    // A new reader with an empty paragraph for each file, so the text found afterwards can only
    // have come from this load and not from an earlier row.
    TRecordingEditor reader(nullptr);
    ASSERT_TRUE(ShowLoaded(reader, Paragraphs({""}), 300, 200));
    reader.SetDefaultIOFormat(u"AUTO");
    // The responder serves whichever editor opens a dialog, so the answer installed here reaches
    // the reader although it was set up through the fixture. The AUTO format leaves it to the
    // loader to find out what the file is.
    Answer(c.Saved, e.All);
    ASSERT_TRUE(reader.Load(UnicodeString(), UnicodeString()));
    EXPECT_EQ(Trim(reader.GetTextFast()), u"file text");
    EXPECT_EQ(reader.LastFileName(), Utf8Decode(Path(c.Saved)));
  }
}

TEST_F(RichFiles, LoadKeepsTheFormatsOptionsAndStartsOnItsEntry) {
  const TEntries e = Entries();
  // Written through SaveToFile directly, which names file and format itself and needs no dialog.
  // The rows below all open this one file.
  ASSERT_TRUE(Editor.SaveToFile(Utf8Decode(Path("doc.htm")), false, u"HTML"));
  struct TCase {
    const char* F;
    int StartEntry;
    const char* Format;
  };
  // The part of the format before the first hyphen chooses the start entry and is then dropped,
  // since the file decides how it is read. What follows is kept behind AUTO: QUORVEX-a-b loads as
  // AUTO-a-b. With no options the format string is empty. The ANSI and RTF rows still read an HTML
  // file correctly, so the editor's format does not force the reading.
  const TCase cases[] = {
      {"HTML-nostyles", e.Htm, "AUTO-nostyles"}, {"HTML", e.Htm, ""}, {"ANSI", e.Txt, ""},
      {"QUORVEX-a-b", e.Qvx, "AUTO-a-b"},        {"RTF", e.Rtf, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.F);
    Editor.SetDefaultIOFormat(Utf8Decode(c.F));
    Editor.Loads.clear();
    Requests.clear();
    Answer("doc.htm", e.Htm);
    ASSERT_TRUE(Editor.Load(UnicodeString(), UnicodeString()));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_FALSE(Requests[0].Save);
    EXPECT_EQ(Requests[0].FilterIndex, c.StartEntry);
    EXPECT_TRUE(Requests[0].Options.Contains(ofNoChangeDir));
    ASSERT_EQ(Editor.Loads.size(), 1u);
    EXPECT_EQ(Editor.Loads[0].Format, Utf8Decode(c.Format));
    EXPECT_TRUE(Editor.Loads[0].Flag);  // replaces the text
    EXPECT_EQ(Trim(Editor.GetTextFast()), u"file text");
    EXPECT_EQ(Editor.LastFileName(), Utf8Decode(Path("doc.htm")));
  }
  // Without a format of its own the dialog starts on the last file's entry.
  Editor.SetDefaultIOFormat(u"XYZ");
  Editor.SetLastFileName(u"/a/b.txt");
  Cancel();
  EXPECT_FALSE(Editor.Load(UnicodeString(), UnicodeString()));
  // XYZ matches no entry, so the extension of /a/b.txt decides and the dialog starts on the text
  // entry.
  EXPECT_EQ(Requests.back().FilterIndex, e.Txt);
}

// Changed text is saved, dropped or kept before the open dialog shows:
// Cancel keeps it without a dialog; after No it stays marked changed
// until a file replaces it.
TEST_F(RichFiles, LoadAsksAboutChangedTextBeforeItsDialog) {
  ASSERT_TRUE(Editor.SaveToFile(Utf8Decode(Path("other.rtf")), false, u"RTF"));
  Editor.SetModified(true);
  struct TCase {
    const char* Name;
    int Answer;
    bool Chosen;  // the open dialog answers OK
    size_t Questions;
    size_t Dialogs;
    bool Loaded;
    bool ModifiedAfter;
  };
  // In turn: the last one loads a text that is not changed.
  const TCase cases[] = {
      {"cancel", IDCANCEL, true, 1, 0, false, true},
      {"no, the dialog cancelled", IDNO, false, 1, 1, false, true},
      {"no", IDNO, true, 1, 1, true, false},
      {"unchanged", IDCANCEL, true, 0, 1, true, false},
  };
  // The rows share one editor and must run in this order: the first two leave the text marked
  // changed for the next, and the third loads and clears the mark. The last row would answer
  // Cancel if asked, so its load succeeding shows that no question was put.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Questions.clear();
    Requests.clear();
    Editor.Loads.clear();
    QuestionAnswer = c.Answer;
    if (c.Chosen) {
      Answer("other.rtf", Entries().Rtf);
    } else {
      Cancel();
    }
    EXPECT_EQ(Editor.Load(UnicodeString(), UnicodeString()), c.Loaded);
    EXPECT_EQ(Questions.size(), c.Questions);
    for (const UnicodeString& q : Questions) EXPECT_EQ(q, u"Save changed text?");
    EXPECT_EQ(Requests.size(), c.Dialogs);
    EXPECT_EQ(Editor.Loads.size(), c.Loaded ? 1u : 0u);
    EXPECT_EQ(Editor.Modified(), c.ModifiedAfter);
  }
}

// The responder runs inside Load, at the point where a real dialog would be waiting for the user,
// so the calls it makes reach the editor while its dialog counts as open. Load, Insert and
// LoadWithConverter must each refuse then.
TEST_F(RichFiles, ASecondLoadWhileTheDialogIsOpenIsRefused) {
  bool inner = true;
  bool innerAsked = false;
  SetFileDialogResponder([&](const TFileDialogRequest&, UnicodeString&, int&) {
    // Stops the test from running into itself: if the inner Load did open a dialog, it would come
    // back to this responder, which then cancels at once and does not nest any deeper.
    if (innerAsked) return false;
    innerAsked = true;
    inner = Editor.Load(UnicodeString(), UnicodeString());
    EXPECT_FALSE(Editor.Insert(UnicodeString(), UnicodeString()));
    EXPECT_FALSE(Editor.LoadWithConverter(u"x.rtf"));
    return false;
  });
  EXPECT_FALSE(Editor.Load(UnicodeString(), UnicodeString()));
  EXPECT_TRUE(innerAsked);
  EXPECT_FALSE(inner);
  // Closed again: loads are taken.
  Answer("none.rtf", 1);
  innerAsked = true;
  ASSERT_TRUE(Editor.SaveToFile(Utf8Decode(Path("none.rtf")), false, u"RTF"));
  EXPECT_TRUE(Editor.Load(UnicodeString(), UnicodeString()));
}

TEST_F(RichFiles, LoadsAreRefusedReadOnlyOrBySecurity) {
  Answer("x.rtf", 1);
  Editor.SetReadonly(true);
  EXPECT_FALSE(Editor.Load(UnicodeString(), UnicodeString()));
  EXPECT_FALSE(Editor.Insert(UnicodeString(), UnicodeString()));
  Editor.SetReadonly(false);
  TZqSecurityModes security = Editor.SecurityOptions();
  security.Include(zqSecNoLoadDialog);
  Editor.SetSecurityOptions(security);
  EXPECT_FALSE(Editor.OpenDialog(zqdiaLoad, UnicodeString()));
  // Neither the read-only calls nor the one stopped by the security option may get as far as a
  // dialog. The responder would have answered OK, so a dialog shown by mistake would leave a
  // request here.
  EXPECT_TRUE(Requests.empty());
  EXPECT_FALSE(Editor.LoadWithConverter(Utf8Decode(Path("x.rtf"))));
}

TEST_F(RichFiles, InsertPutsTheFileAtTheCursor) {
  TZqRichText source(nullptr);
  ASSERT_TRUE(ShowLoaded(source, Paragraphs({"INSERTED"}), 300, 200));
  ASSERT_TRUE(source.SaveToFile(Utf8Decode(Path("part.rtf")), false, u"RTF"));
  // Position 4 lies between "file" and " text", so the part goes into the middle of a paragraph
  // and there is text on both sides that has to survive.
  Editor.SetSelPosLen(4, 0, true);
  Editor.SetDefaultIOFormat(u"html");
  Answer("part.rtf", Entries().Rtf);
  ASSERT_TRUE(Editor.Insert(UnicodeString(), UnicodeString()));
  // "HTML" in any case: the HTML entry, also behind the custom one that
  // the DOCX format puts first.
  ASSERT_TRUE(ZqCustomFileFormat());
  EXPECT_EQ(Requests[0].FilterIndex, Entries().Htm);
  ASSERT_EQ(Editor.Loads.size(), 1u);
  // The counterpart to Load, which passes true: an insert keeps the text that is there. The two
  // searches below check that both the new and the old text are present.
  EXPECT_FALSE(Editor.Loads[0].Flag);
  EXPECT_NE(Editor.GetTextFast().find(u"INSERTED"), UnicodeString::npos);
  EXPECT_NE(Editor.GetTextFast().find(u"text"), UnicodeString::npos);
  // Never saved and no format of its own: the entry of the empty extension
  // is the first.
  TRecordingEditor fresh(nullptr);
  ASSERT_TRUE(ShowLoaded(fresh, Paragraphs({"x"}), 300, 200));
  fresh.SetDefaultIOFormat(u"XYZ");
  Cancel();
  EXPECT_FALSE(fresh.Insert(UnicodeString(), UnicodeString()));
  EXPECT_EQ(Requests.back().FilterIndex, 1);
}

// -------------------------------------------------------------- pictures

class RichPictures : public RichFiles {
protected:
  // The base set-up must come first, because it loads the text in which the cursor is then placed.
  // A load after the last line would make that position meaningless.
  void SetUp() override {
    RichFiles::SetUp();
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    Png = Path("dot.png");
    ASSERT_TRUE(image.save(QString::fromStdString(Png), "PNG"));
    Editor.SetSelPosLen(4, 0, true);
  }
  TParagraph* First() { return Editor.Memo()->Body()->FirstPar(); }
  std::string Png;
};

// InsertGraphic returns the picture object, while InsertedObj gives the text object that stands
// for it in the paragraph. The latter takes up one character position, here position 4, where the
// cursor was.
TEST_F(RichPictures, AnEmbeddedPictureGoesInAtTheCursor) {
  TZqObject* obj = Editor.InsertGraphic(Utf8Decode(Png), false, {zqobjSizingAspectRatio});
  ASSERT_NE(obj, nullptr);
  TZqTextObj* text = Editor.InsertedObj();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(First()->GetObjectRef(4), text);
  EXPECT_EQ(text->ObjType(), zqobjImage);
  EXPECT_TRUE(text->Mode().Contains(zqobjSizingAspectRatio));
  EXPECT_GT(text->Width(), 0);
  // Placement modes are taken, other modes are not.
  Editor.SetSelPosLen(0, 0, true);
  const int32_t x = Editor.GetXPositionTw();
  ASSERT_NE(Editor.InsertGraphic(Utf8Decode(Png), false,
                                 {zqobjRelativeToParagraph, zqobjIsSelected, zqobjLockedPos}),
            nullptr);
  TZqTextObj* placed = Editor.InsertedObj();
  EXPECT_TRUE(placed->Mode().Contains(zqobjRelativeToParagraph));
  EXPECT_TRUE(placed->Mode().Contains(zqobjLockedPos));
  EXPECT_FALSE(placed->Mode().Contains(zqobjIsSelected));
  // The cursor's position was read before the insert, and a picture placed relative to the
  // paragraph takes it as its horizontal offset. Read afterwards, the value might already be that
  // of a cursor that has moved.
  EXPECT_EQ(placed->RelX(), x);
  EXPECT_GE(placed->RelY(), 0);
  // Nothing for an empty name or a read-only editor.
  EXPECT_EQ(Editor.InsertGraphic(UnicodeString(), false, {}), nullptr);
  // A failed insert also clears what the one before had left, so InsertedObj cannot be mistaken
  // for the result of the last call.
  EXPECT_EQ(Editor.InsertedObj(), nullptr);
  Editor.SetReadonly(true);
  EXPECT_EQ(Editor.InsertGraphic(Utf8Decode(Png), false, {}), nullptr);
}

// A picture taller than the line it goes into sits on the line's baseline
// at once: the line is laid out as a later layout of the whole text lays
// it out.
TEST_F(RichPictures, AnInsertedPictureSitsOnItsLineAtOnce) {
  ASSERT_TRUE(ShowLoaded(Editor, Paragraphs({"first line of text", "second line"}), 400, 300));
  QImage image(30, 90, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const std::string tall = Path("tall.png");
  ASSERT_TRUE(image.save(QString::fromStdString(tall), "PNG"));
  Editor.SetSelPosLen(5, 0, true);
  ASSERT_NE(Editor.InsertGraphic(Utf8Decode(tall), false, {}), nullptr);
  Pump();
  TParagraph* par = First();
  ASSERT_EQ(par->GetObjectRef(5), Editor.InsertedObj());
  // Flattens the line, character and page placement values into one list of numbers, so two states
  // of the layout can be compared with a single test for equality. The order is fixed by the
  // loops, and an added or missing line or page line changes the length and so fails too.
  auto layout = [&] {
    std::vector<int32_t> v;
    for (const TLine& line : par->Lines) {
      v.insert(v.end(), {line.CharStart, line.CharPLen, line.Height, line.BASE});
    }
    if (par->CharPos.size() > 5u) v.insert(v.end(), {par->CharPos[5].Height, par->CharPos[5].BASE});
    // Where the page places the lines: the painter draws from these.
    TZqVirtPageList& pages = Editor.Memo()->Body()->PageList();
    for (int32_t i = 0; i < pages.Count(); ++i) {
      const TZqVirtPage* page = pages.Get(i);
      for (int32_t k = 0; page != nullptr && k < page->LineCount(); ++k) {
        const TZqVirtPageImageLineRef& ref = page->fLineRes[static_cast<size_t>(k)];
        v.insert(v.end(), {ref.LineNr, ref.Y, ref.h, ref.tybase});
      }
    }
    return v;
  };
  // Taken before the full reformat, which would lay the line out anew and hide a wrong first
  // layout. The picture is 90 pixels high, far more than a line of text, so a line that kept its
  // old height would give other numbers.
  const std::vector<int32_t> inserted = layout();
  ASSERT_FALSE(par->Lines.empty());
  Editor.ReformatAll(true, true);
  Pump();
  EXPECT_EQ(inserted, layout());
  // The picture stands on the baseline: the line reaches as high above it
  // as the picture is tall.
  EXPECT_GE(par->Lines[0].BASE, par->CharPos[5].Height);
}

// A linked picture is asked for through OnRequestHTTPImage, and the handler's last argument
// decides. A refusal must undo the insert completely: no object, the same number of characters and
// the same text. When the handler agrees, the paragraph grows by one character, the place of the
// object.
TEST_F(RichPictures, ALinkedPictureTheApplicationRefusesLeavesTheTextAsItWas) {
  const int32_t before = First()->CharCount;
  std::vector<UnicodeString> asked;
  bool give = false;
  Editor.OnRequestHTTPImage = [&](TZqRTFDataCollectionBase*, TZqCustomTextReader*,
                                  const UnicodeString& path, const UnicodeString& url,
                                  TZqTextObj* obj, bool& ok) {
    // The name may come in either argument. Joining the two checks that the full name arrives,
    // whichever of them carries it.
    asked.push_back(path + url);
    EXPECT_NE(obj, nullptr);
    ok = give;
  };
  EXPECT_EQ(Editor.InsertGraphic(Utf8Decode(Png), true, {}), nullptr);
  EXPECT_EQ(Editor.InsertedObj(), nullptr);
  EXPECT_EQ(First()->CharCount, before);
  EXPECT_EQ(Editor.GetTextFast(), u"file text");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], Utf8Decode(Png));
  give = true;
  ASSERT_NE(Editor.InsertGraphic(Utf8Decode(Png), true, {}), nullptr);
  EXPECT_EQ(First()->CharCount, before + 1);
  ASSERT_NE(Editor.InsertedObj(), nullptr);
}

// The start folder is chosen in three steps: a folder given with the call comes first, then the
// one remembered from the last picture, then the general start folder. Here /docs is used first,
// the scratch folder after a picture was taken from it, and /pics when it is passed in.
TEST_F(RichPictures, ThePictureDialogStartsInTheGraphicFolderAndRemembersIt) {
  Editor.SetInitialDir(u"/docs");
  Answer("dot.png", 1);
  ASSERT_NE(Editor.OpenDialog(zqdiaInsertGraphic, UnicodeString()), false);
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].InitialDir, u"/docs");
  EXPECT_NE(Requests[0].Filter.find(u"Graphic Files"), UnicodeString::npos);
  EXPECT_NE(Editor.InsertedObj(), nullptr);
  EXPECT_EQ(Editor.InitialGraphicDir(), Utf8Decode(Folder.Path() + "/"));
  Cancel();
  EXPECT_EQ(Editor.InsertGraphicDialog(UnicodeString(), false, {}, UnicodeString()), nullptr);
  EXPECT_EQ(Requests.back().InitialDir, Utf8Decode(Folder.Path() + "/"));
  // A cancelled picture dialog clears InsertedObj as well, although the dialog before it had
  // inserted one.
  EXPECT_EQ(Editor.InsertedObj(), nullptr);
  EXPECT_EQ(Editor.InsertGraphicDialog(u"P|*.P", false, {}, u"/pics"), nullptr);
  EXPECT_EQ(Requests.back().InitialDir, u"/pics");
  EXPECT_EQ(Requests.back().Filter, u"P|*.P");
}

TEST(RichFileFilters, EntriesMatchNamesInEitherCase) {
  const std::vector<UnicodeString> filters = FileDialogNameFilters(
      u"RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|All files (*.*)|*.*");
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(filters[0], u"RTF files (*.RTF *.rtf)");
  EXPECT_EQ(filters[1], u"HTML files (*.HTM *.htm *.HTML *.html)");
  EXPECT_EQ(filters[2], u"All files (*)");
  EXPECT_EQ(FileDialogNameFilters(u"Pictures|*.png;*.Jpg"),
            (std::vector<UnicodeString>{u"Pictures (*.PNG *.png *.JPG *.jpg)"}));
}

}  // namespace rich_files_test
