// Loading and saving through the editor: files in and out (the backups,
// failed saves that keep every file, permissions), streams, strings and
// the text properties, the style sheet, copying one editor into another,
// and what the linked collections are told.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqHTTPFetch.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqReaderWriter.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;
namespace fs = std::filesystem;

namespace {

// The editor works in UTF-16, while paths, RTF source and test messages are UTF-8 here; U and S
// convert between the two.
UnicodeString U(const std::string& s) { return Utf8Decode(s); }
std::string S(const std::u16string& s) { return Utf8Encode(s); }

// Binary mode keeps the bytes as given, and an existing file is replaced. The stream closes on
// return, so the editor can read the complete file right away.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The files of a folder with their contents.
std::map<std::string, std::string> Folder(const fs::path& dir) {
  // Comparing names and contents at once also reveals stray files, such as a temporary one that a
  // save left behind. Subfolders are not entered.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  return files;
}

// A link collection that writes down what it is told.
class TStateLog : public TZqEditBoxLinkCollection {
public:
  // Keeps the messages in the order in which they arrive, and nothing else about them.
  void UpdateState(TZqCustomRtfEdit*, TZqEditBoxLinkMsg State) override { States.push_back(State); }
  std::vector<TZqEditBoxLinkMsg> States;
};

class EditorLoadSave : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so it needs this writable string.
    // Each test gets a folder of its own, and tests running side by side do not meet.
    std::string pattern = (fs::temp_directory_path() / "zq_editor_load_save_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    editor.ShowAndSettle(600, 400);
    // Counts the load events of the fixture's editor; the other editors in the tests need counters
    // of their own.
    editor.AfterLoadText = [this](TObject*) { ++loads; };
  }
  void TearDown() override {
    // With an error code a failed removal does not throw out of the clean-up.
    std::error_code error;
    fs::remove_all(dir, error);
  }
  // Loads from a string, not a file, so the file paths under test are not used for the
  // preparation. Tests that count load events set their counter to zero after calling this.
  void Load(TZqCustomRtfEdit& e, const std::string& rtf) {
    e.ClearEx(false, false, false);
    ASSERT_TRUE(LoadRTF(e, rtf));
    ASSERT_TRUE(e.CheckHasBody());
    Pump();
  }
  std::string Text(TZqCustomRtfEdit& e) { return S(e.GetTextFast()); }
  UnicodeString File(const std::string& name) { return U((dir / name).string()); }

  fs::path dir;
  TLoggedEditor editor;
  int loads = 0;
};

// --------------------------------------------------------------- files

TEST_F(EditorLoadSave, PeerFilesLoadIntoEmptyAndNonEmptyEditors) {
  for (const char* name : {"sample.lo.rtf", "sample.pandoc.rtf", "tables.lo.rtf"}) {
    SCOPED_TRACE(name);
    const std::string path = DataPath(std::string("rtf/peers/") + name);
    // The expected text comes from loading the same bytes as a string; the file load has to give
    // the same result.
    TLoggedEditor reference;
    reference.ShowAndSettle(600, 400);
    Load(reference, ReadFile(path));
    const std::string expected = Text(reference);
    ASSERT_FALSE(expected.empty());

    TLoggedEditor empty;
    empty.ShowAndSettle(600, 400);
    int emptyLoads = 0;
    empty.AfterLoadText = [&](TObject*) { ++emptyLoads; };
    EXPECT_TRUE(empty.LoadFromFile(U(path), true, u""));
    EXPECT_EQ(Text(empty), expected);
    EXPECT_EQ(S(empty.LastFileName()), path);
    // For a file the stored path is the folder without a slash at its end.
    EXPECT_EQ(S(empty.FLastLoadFilePath), fs::path(path).parent_path().string());
    EXPECT_EQ(emptyLoads, 1);
    EXPECT_EQ(empty.Memo()->DisplayedText(), empty.Memo()->Body());

    // Into text that is there: at the cursor, no file name, no event.
    TLoggedEditor full;
    full.ShowAndSettle(600, 400);
    int fullLoads = 0;
    full.AfterLoadText = [&](TObject*) { ++fullLoads; };
    Load(full, Paragraphs({"first", "second"}));
    fullLoads = 0;
    // Position 5 is the end of "first", so the file's text comes in between "first" and "second".
    full.TextCursor()->MoveTo(full.Memo()->Body()->FirstPar(), 5);
    EXPECT_TRUE(full.LoadFromFile(U(path), false, u""));
    const std::string after = Text(full);
    // rfind with position 0 can match at the very start alone, so this asks whether the text
    // begins with "first".
    EXPECT_EQ(after.rfind("first", 0), 0u) << after;
    EXPECT_NE(after.find("second"), std::string::npos);
    // "first", a paragraph end and "second" are 12 characters. Beyond those, more than half the
    // length of the file's text must have arrived; the exact seam is left open.
    EXPECT_GT(after.size(), expected.size() / 2 + 12);
    EXPECT_EQ(S(full.LastFileName()), "");
    EXPECT_EQ(S(full.FLastLoadFilePath), "");
    EXPECT_EQ(fullLoads, 0);
  }
}

TEST_F(EditorLoadSave, IgnorePageSizeKeepsTheEmptyEditorsPage) {
  WriteFile(dir / "wide.rtf", Paragraphs({"wide page"}, "\\paperw15000\\paperh9000"));
  for (const bool ignore : {false, true}) {
    SCOPED_TRACE(ignore);
    Load(editor, Paragraphs({"x"}, "\\paperw7000\\paperh8000"));
    // Empties the text but keeps the page, as the next two checks confirm; the page width must be
    // 7000 and not the default when the file comes in.
    editor.ClearEx(false, true, false);
    ASSERT_EQ(editor.RTFData()->Header().PageWidth(), 7000);
    ASSERT_TRUE(editor.IsEmpty());
    EXPECT_TRUE(editor.LoadFromFile(File("wide.rtf"), false,
                                    ignore ? u"RTF-ignorepagesize" : u"RTF"));
    EXPECT_EQ(Text(editor), "wide page");
    // The addition to the format name keeps the editor's 7000; without it the file's own width of
    // 15000 takes over.
    EXPECT_EQ(editor.RTFData()->Header().PageWidth(), ignore ? 7000 : 15000);
  }
}

TEST_F(EditorLoadSave, MissingFileRaisesAndKeepsTheText) {
  Load(editor, Paragraphs({"kept"}));
  loads = 0;
  // The load asks for the old text to be replaced, yet the text must survive, so opening the file
  // has to come before any clearing.
  EXPECT_THROW(editor.LoadFromFile(File("missing.rtf"), true, u""), EFOpenError);
  EXPECT_EQ(Text(editor), "kept");
  EXPECT_EQ(loads, 0);
}

TEST_F(EditorLoadSave, SavingKeepsBackupsOnlyWithTheOption) {
  // A backup takes the lowest free number, so a higher number does not mean a newer file: with
  // just ".~2~" there, the next backup becomes ".~1~".
  struct Case {
    const char* name;
    std::vector<std::string> before;  // x.rtf, x.rtf.~1~, ... as they exist
    bool option;
    std::map<std::string, std::string> after;  // "NEW": the saved text
  } cases[] = {
      {"new file", {}, false, {{"x.rtf", "NEW"}}},
      {"new file, option", {}, true, {{"x.rtf", "NEW"}}},
      {"overwrite", {"x.rtf"}, false, {{"x.rtf", "NEW"}}},
      {"first backup", {"x.rtf"}, true, {{"x.rtf", "NEW"}, {"x.rtf.~1~", "old x.rtf"}}},
      {"next free backup",
       {"x.rtf", "x.rtf.~1~"},
       true,
       {{"x.rtf", "NEW"}, {"x.rtf.~1~", "old x.rtf.~1~"}, {"x.rtf.~2~", "old x.rtf"}}},
      {"older backup stays",
       {"x.rtf", "x.rtf.~1~"},
       false,
       {{"x.rtf", "NEW"}, {"x.rtf.~1~", "old x.rtf.~1~"}}},
      {"gap filled first",
       {"x.rtf", "x.rtf.~2~"},
       true,
       {{"x.rtf", "NEW"}, {"x.rtf.~1~", "old x.rtf"}, {"x.rtf.~2~", "old x.rtf.~2~"}}},
  };
  Load(editor, Paragraphs({"saved text"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directory(dir);
    // The content names the file it was first written to. "old x.rtf" found in "x.rtf.~1~"
    // therefore proves that the former x.rtf was moved or copied there.
    for (const std::string& f : c.before) WriteFile(dir / f, "old " + f);
    // Switched on or off explicitly, because the editor and its options live on from case to case.
    TZqEditOptionsEx2 options = editor.EditOptionsEx2();
    if (c.option) {
      options.Include(zqSaveToFileCreatesBackupfile);
    } else {
      options.Exclude(zqSaveToFileCreatesBackupfile);
    }
    editor.SetEditOptionsEx2(options);
    EXPECT_TRUE(editor.SaveToFile(File("x.rtf"), false, u""));
    const auto files = Folder(dir);
    // The count comes first, so that an extra file cannot slip past the loop, which looks at the
    // expected names.
    ASSERT_EQ(files.size(), c.after.size());
    for (const auto& [name, contents] : c.after) {
      ASSERT_EQ(files.count(name), 1u) << name;
      if (contents == "NEW") {
        EXPECT_EQ(files.at(name).rfind("{\\rtf1", 0), 0u);
        EXPECT_NE(files.at(name).find("saved text"), std::string::npos);
      } else {
        EXPECT_EQ(files.at(name), contents) << name;
      }
    }
    EXPECT_EQ(S(editor.LastFileName()), (dir / "x.rtf").string());
    EXPECT_EQ(S(editor.FLastSaveFilePath), dir.string());
  }
}

TEST_F(EditorLoadSave, FailedSavesLeaveEveryFileAsItWas) {
  Load(editor, Paragraphs({"new text"}));
  TZqEditOptionsEx2 options = editor.EditOptionsEx2();
  // With backups on, a save that fails halfway must also leave no new backup behind and keep the
  // old one.
  options.Include(zqSaveToFileCreatesBackupfile);
  editor.SetEditOptionsEx2(options);
  const std::map<std::string, std::string> before = {{"x.rtf", "{\\rtf1 old}"},
                                                     {"x.rtf.~1~", "{\\rtf1 older}"}};
  // Puts the folder back to the two known files, so each failure is judged by itself.
  auto reset = [&] {
    fs::remove_all(dir);
    fs::create_directory(dir);
    for (const auto& [name, contents] : before) WriteFile(dir / name, contents);
  };

  // A writer that raises after writing part of the file.
  reset();
  // Runs after the save has begun: 11 bytes are already in the stream when the error comes, which
  // is the case that could leave half a file under the real name.
  editor.RTFData()->FBeforeSaveToStream = [](TZqRTFDataCollectionBase*, TZqCustomTextWriter*,
                                             TStream* stream, TZqRTFDataBlock*, TParagraph*,
                                             TParagraph*, int32_t, int32_t) {
    stream->WriteBuffer("{\\rtf1 half", 11);
    throw EWriteError(u"disk gone");
  };
  // The writer's own exception must reach the caller, not a false return value.
  EXPECT_THROW(editor.SaveToFile(File("x.rtf"), false, u"RTF"), EWriteError);
  EXPECT_EQ(Folder(dir), before);
  // The hook would otherwise raise in the saves that follow.
  editor.RTFData()->FBeforeSaveToStream = nullptr;

  // No writer for the format: the error names the file.
  reset();
  // Caught by hand, since the message has to be checked too: it must name the full path.
  try {
    editor.SaveToFile(File("x.rtf"), false, u"NOSUCHFORMAT");
    ADD_FAILURE() << "no error";
  } catch (const EZqNoWriterClassFound& e) {
    EXPECT_EQ(S(e.Message()), "Cannot find a text writer for " + (dir / "x.rtf").string());
  }
  EXPECT_EQ(Folder(dir), before);

  // A folder that does not exist: the stream's error, nothing made.
  reset();
  EXPECT_THROW(editor.SaveToFile(File("nowhere/x.rtf"), false, u""), EFCreateError);
  EXPECT_EQ(Folder(dir), before);
  // Three failed saves, and still no file name is remembered.
  EXPECT_EQ(S(editor.LastFileName()), "");

  // A refusing question before the overwrite.
  reset();
  std::vector<TZqSaveToFileState> asked;
  // Asked before an existing file is overwritten; setting abort makes SaveToFile return false
  // without raising.
  editor.BeforeOverwriteFile = [&](TObject*, const UnicodeString& name, const UnicodeString&,
                                   TZqSaveToFileState state, bool& abort) {
    EXPECT_EQ(S(name), (dir / "x.rtf").string());
    asked.push_back(state);
    abort = true;
  };
  EXPECT_FALSE(editor.SaveToFile(File("x.rtf"), false, u""));
  // The second argument chooses the selection instead of the whole text, which the handler sees as
  // a different state.
  EXPECT_FALSE(editor.SaveToFile(File("x.rtf"), true, u""));
  EXPECT_EQ(asked, (std::vector<TZqSaveToFileState>{zqInSaveTextToFile, zqInSaveSelectionToFile}));
  EXPECT_EQ(Folder(dir), before);
  // Not asked for a file that is not there.
  EXPECT_TRUE(editor.SaveToFile(File("y.rtf"), false, u""));
  // y.rtf did not exist before, so the handler, which would have refused, was not called a third
  // time.
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(EditorLoadSave, SaveKeepsPermissionsAndWritesThroughLinks) {
  Load(editor, Paragraphs({"mode kept"}));
  WriteFile(dir / "x.rtf", "old");
  ::chmod((dir / "x.rtf").c_str(), 0640);
  EXPECT_TRUE(editor.SaveToFile(File("x.rtf"), false, u""));
  struct stat st;
  ASSERT_EQ(::stat((dir / "x.rtf").c_str(), &st), 0);
  // The mask drops the file type bits. 0640 differs from the 0644 that a new file gets under the
  // common umask of 022, so a save that makes a new file has to carry the mode over.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  fs::create_directory(dir / "real");
  WriteFile(dir / "real" / "doc.rtf", "old");
  // The save has to reach the file behind the link. Putting a finished file in place under the
  // link's own name would turn the link into an ordinary file and leave the target old.
  fs::create_symlink(dir / "real" / "doc.rtf", dir / "link.rtf");
  EXPECT_TRUE(editor.SaveToFile(File("link.rtf"), false, u""));
  EXPECT_TRUE(fs::is_symlink(dir / "link.rtf"));
  EXPECT_NE(ReadFile((dir / "real" / "doc.rtf").string()).find("mode kept"), std::string::npos);
}

TEST_F(EditorLoadSave, SavedRtfQvxAndTextReopenEqual) {
  const std::string path = DataPath("rtf/peers/sample.lo.rtf");
  ASSERT_TRUE(editor.LoadFromFile(U(path), true, u""));
  const std::string text = Text(editor);
  // Lists the paragraph types in order, so a lost table or changed structure shows up even if the
  // characters are the same.
  auto shape = [](TZqCustomRtfEdit& e) {
    std::vector<int> kinds;
    for (TParagraph* p = e.Memo()->Body()->FirstPar(); p != nullptr; p = p->Next()) {
      kinds.push_back(static_cast<int>(p->ParagraphType()));
    }
    return kinds;
  };
  const std::vector<int> paragraphs = shape(editor);
  // No format is given, so the extension decides how each file is written and read.
  for (const char* name : {"copy.rtf", "copy.qvx"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(editor.SaveToFile(File(name), false, u""));
    TLoggedEditor again;
    again.ShowAndSettle(600, 400);
    ASSERT_TRUE(again.LoadFromFile(File(name), true, u""));
    EXPECT_EQ(Text(again), text);
    EXPECT_EQ(shape(again), paragraphs);
  }
  // Plain text keeps the characters; written again it is the same file.
  ASSERT_TRUE(editor.SaveToFile(File("copy.txt"), false, u"UNICODE"));
  TLoggedEditor again;
  again.ShowAndSettle(600, 400);
  ASSERT_TRUE(again.LoadFromFile(File("copy.txt"), true, u"UNICODE"));
  EXPECT_NE(again.GetTextFast().find(u"Multilingual labels: \u0395\u03BB\u03BB"),
            UnicodeString::npos);
  // Paragraph ends appear as a carriage return in the fast text.
  EXPECT_NE(Text(again).find("Quarterly Field Notes\rStation Seven"), std::string::npos);
  // A line break inside a paragraph comes back as a paragraph end; from
  // then on the text stays as it is.
  ASSERT_TRUE(again.SaveToFile(File("again.txt"), false, u"UNICODE"));
  TLoggedEditor third;
  third.ShowAndSettle(600, 400);
  ASSERT_TRUE(third.LoadFromFile(File("again.txt"), true, u"UNICODE"));
  EXPECT_EQ(third.GetTextFast(), again.GetTextFast());
  // Compares the second and third text file byte for byte: after the first trip, saving and
  // loading must not change anything more.
  ASSERT_TRUE(third.SaveToFile(File("third.txt"), false, u"UNICODE"));
  EXPECT_EQ(ReadFile((dir / "third.txt").string()), ReadFile((dir / "again.txt").string()));
}

// A line left empty in another font keeps it through a save: the file
// opened again gives the text typed there that font, and saves it so.
TEST_F(EditorLoadSave, TextTypedOnAnEmptyLineOfASavedFileComesInItsFont) {
  // The first paragraph is empty, with Courier New in \fs40. RTF counts font sizes in half points,
  // so that is 20 points.
  Load(editor,
       "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\pard\\f1\\fs40\\par"
       "\\pard\\f0 Text\\par}");
  ASSERT_TRUE(editor.SaveToFile(File("empty.rtf"), false, u""));
  TLoggedEditor again;
  again.ShowAndSettle(600, 400);
  ASSERT_TRUE(again.LoadFromFile(File("empty.rtf"), true, u""));
  TParagraph* first = again.Memo()->Body()->FirstPar();
  ASSERT_NE(first, nullptr);
  // There is no character here that could carry the font, so it must have come back with the
  // paragraph itself.
  ASSERT_EQ(first->CharCount, 0);
  again.SetSelPosLen(0, 0, false);
  // Typed key by key, because it is typing that has to pick up the empty line's font.
  for (char16_t key : std::u16string(u"typed")) again.KeyPress(key);
  ASSERT_EQ(S(first->WideText()), "typed");
  TZqRTFProps* props = again.RTFData()->RTFProps();
  for (int32_t i = 0; i < first->CharCount; ++i) {
    TZqCharAttr ca;
    // The low 24 bits are the index of the attribute set; the bits above them are flags and have
    // to be masked off before the lookup.
    props->Attributes()->GetCharAttr(first->CharAttr[static_cast<size_t>(i)] & 0xFFFFFF, ca);
    ASSERT_TRUE(ca.Has(ZqAT_CharFont)) << i;
    EXPECT_EQ(S(props->GetFontName(ca.Value(ZqAT_CharFont))), "Courier New") << i;
    // 20 points, held in hundredths of a point.
    EXPECT_EQ(ca.Value(ZqAT_CharFontSize), 2000) << i;
  }
  ASSERT_TRUE(again.SaveToFile(File("typed.rtf"), false, u""));
  const std::string rtf = ReadFile((dir / "typed.rtf").string());
  // The writer may number its fonts as it likes, so the number is read from the font table instead
  // of being assumed.
  const size_t entry = rtf.find(" Courier New;}");
  ASSERT_NE(entry, std::string::npos) << rtf;
  // Searches back to the opening of the entry and steps over the three characters "{\f" to the
  // first digit. An entry such as "{\f1\fnil Courier New;}" gives "1", and the text is then looked
  // for behind "\f1\fs40".
  const size_t number = rtf.rfind("{\\f", entry) + 3;
  const std::string f = "\\f" + rtf.substr(number, rtf.find('\\', number) - number);
  EXPECT_NE(rtf.find(f + "\\fs40 typed"), std::string::npos) << f << "\n" << rtf;
}

// Plain text files are UTF-8 without a mark unless the format names an
// encoding; they open again as they were written.
TEST_F(EditorLoadSave, PlainTextFilesAreUtf8UnlessAnEncodingIsAsked) {
  ASSERT_TRUE(editor.LoadFromString(AnsiString("{\\rtf1\\ansi caf\\'e9 \\u8364? \\u1488?\\par}"),
                                    u"RTF", true));
  const struct {
    const char* name;
    const char16_t* format;
    // UTF-8 needs two bytes for the e and three for the euro; code page 1252 has them as E9 and
    // 80, but has no alef, which becomes "?". In the marked row the literal is split after the
    // byte order mark, because the letters of "caf" are hex digits and would be read as part of
    // the escape.
    std::string bytes;
  } cases[] = {
      {"plain.txt", u"", "caf\xC3\xA9 \xE2\x82\xAC \xD7\x90"},
      {"named.txt", u"TXT", "caf\xC3\xA9 \xE2\x82\xAC \xD7\x90"},
      {"page.txt", u"ANSI-codepage1252,", "caf\xE9 \x80 ?"},
      {"marked.txt", u"ANSI-utf8,", "\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x82\xAC \xD7\x90"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(editor.SaveToFile(File(c.name), false, c.format));
    EXPECT_EQ(ReadFile((dir / c.name).string()), c.bytes);
    TLoggedEditor again;
    again.ShowAndSettle(600, 400);
    // Opened with an empty format, so the encoding has to be recognised from the file itself.
    ASSERT_TRUE(again.LoadFromFile(File(c.name), true, u""));
    // Byte 3 tells the rows apart: E9 in the code page file, C3 in the unmarked UTF-8 files and
    // the "c" behind the mark in the last one. What the code page lost stays a "?".
    const std::string back = c.bytes[3] == '\xE9' ? "caf\xC3\xA9 \xE2\x82\xAC ?"
                                                   : "caf\xC3\xA9 \xE2\x82\xAC \xD7\x90";
    // Compares the beginning, so a paragraph end after the text does no harm.
    EXPECT_EQ(Text(again).rfind(back, 0), 0u) << Text(again);
  }
}

TEST_F(EditorLoadSave, LinkedCollectionsHearLoadAndSaveInOrder) {
  TStateLog log;
  // The list holds a plain pointer to a local object, so it is emptied at the end, before the log
  // goes away and while the editor still lives.
  editor.FEditBoxLinkCollections.push_back(&log);
  WriteFile(dir / "a.rtf", Paragraphs({"a"}));
  ASSERT_TRUE(editor.LoadFromFile(File("a.rtf"), true, u""));
  std::vector<TZqEditBoxLinkMsg> order;
  for (TZqEditBoxLinkMsg m : log.States) {
    // Focus messages are left out; the order of clearing and loading is what counts here.
    if (m != zqAfterGetFocus) order.push_back(m);
  }
  // The old text is cleared before the load is announced, so a collection must not expect the old
  // text at zqBeforeLoad.
  EXPECT_EQ(order, (std::vector<TZqEditBoxLinkMsg>{zqBeforeClear, zqAfterClear, zqBeforeLoad,
                                                   zqAfterLoad}));
  log.States.clear();
  ASSERT_TRUE(editor.SaveToFile(File("b.rtf"), false, u""));
  EXPECT_EQ(log.States, (std::vector<TZqEditBoxLinkMsg>{zqBeforeSave, zqAfterSave}));
  editor.FEditBoxLinkCollections.clear();
}

TEST_F(EditorLoadSave, LastFileNameTellsOnlyOfAChange) {
  Load(editor, Paragraphs({"a"}));
  int changes = 0;
  editor.OnChangeLastFileName = [&](TObject*) { ++changes; };
  editor.Clear();
  editor.SetLastFileName(u"/a/b.rtf");
  // The same name again: no second event and, once Pump has run, no second posted code.
  editor.SetLastFileName(u"/a/b.rtf");
  Pump();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(S(editor.LastFileName()), "/a/b.rtf");
  EXPECT_EQ(editor.Count(52), 1);
}

// A fake network: the calls in order, with what they were given.
class TFakeFetch {
public:
  // Installs its procedures in the table that the whole program shares. They hold a pointer to
  // this object, so it must outlive any load that uses them, and two fakes cannot be in place at
  // once.
  explicit TFakeFetch(std::string body) : FBody(std::move(body)) {
    TZqHTTPFetchProcs& procs = ZqHTTPFetchProcs();
    procs.Open = [this](const UnicodeString& agent, TZqRTFDataCollectionBase* data) {
      Calls.push_back("open " + S(agent) + (data != nullptr ? " doc" : " nil"));
      return OpenHandle;
    };
    procs.Size = [this](uintptr_t handle, const UnicodeString& url, int32_t flags) {
      Calls.push_back("size " + std::to_string(handle) + " " + S(url) + " " +
                      std::to_string(flags));
      // Reports ten bytes more than there are, so the loader has to go by the count that Read
      // returns and not by the size.
      return SizeAnswer < 0 ? static_cast<int64_t>(FBody.size()) + 10 : SizeAnswer;
    };
    // Copies the whole body whatever count is asked for. The buffer therefore has to be at least
    // as long as the body, which holds for the default size answer; the answer 0 is for loads that
    // stop before reading.
    procs.Read = [this](uintptr_t handle, void* buffer, int64_t count) {
      Calls.push_back("read " + std::to_string(handle) + " " + std::to_string(count));
      std::memcpy(buffer, FBody.data(), FBody.size());
      return static_cast<int64_t>(FBody.size());
    };
    procs.Close = [this](uintptr_t handle) { Calls.push_back("close " + std::to_string(handle)); };
    procs.Status = [this](int32_t code, const UnicodeString& url) {
      Calls.push_back("status " + std::to_string(code) + " " + S(url));
    };
  }
  // Resets the whole table, including the Disabled switch that a test may have set, so later tests
  // start without a network.
  ~TFakeFetch() { ZqHTTPFetchProcs() = TZqHTTPFetchProcs(); }
  // A copy would share the installed procedures, which point at the first object, and would empty
  // the table when destroyed.
  TFakeFetch(const TFakeFetch&) = delete;
  TFakeFetch& operator=(const TFakeFetch&) = delete;

  std::vector<std::string> Calls;
  // 0 stands for a connection that could not be opened.
  uintptr_t OpenHandle = 7;
  int64_t SizeAnswer = -1;  // -1: a little more than the body

private:
  std::string FBody;
};

TEST_F(EditorLoadSave, UrlsAreFetchedOnlyThroughInstalledProcedures) {
  const std::string agent = S(ZqHTTPAgentText);
  const std::string rtf = Paragraphs({"from the net"});
  TFakeFetch net(rtf);
  const int64_t size = static_cast<int64_t>(rtf.size()) + 10;
  EXPECT_TRUE(editor.LoadFromFile(u"www.example.org/docs/a.rtf#part", true, u""));
  EXPECT_EQ(net.Calls, (std::vector<std::string>{
                           "status 1 http://www.example.org/docs/a.rtf",
                           "open " + agent + " doc",
                           "size 7 http://www.example.org/docs/a.rtf 0",
                           "read 7 " + std::to_string(size),
                           "close 7",
                       }));
  EXPECT_EQ(Text(editor), "from the net");
  EXPECT_EQ(S(editor.LastFileName()), "http://www.example.org/docs/a.rtf");
  // Unlike a file's folder, the stored URL path keeps its last slash, so a relative name can be
  // appended to it directly.
  EXPECT_EQ(S(editor.FLastLoadFilePath), "http://www.example.org/docs/");
  EXPECT_EQ(S(editor.Memo()->FileLoadPath()), "http://www.example.org/docs/");
  EXPECT_EQ(loads, 0);

  // A relative name continues from the last URL; no connection: nothing.
  net.Calls.clear();
  // Without a handle there is nothing to ask or close, so the calls stop after "open".
  net.OpenHandle = 0;
  EXPECT_FALSE(editor.LoadFromFile(u"b.rtf", true, u""));
  EXPECT_EQ(net.Calls, (std::vector<std::string>{"status 1 http://www.example.org/docs/b.rtf",
                                                 "open " + agent + " doc"}));
  EXPECT_EQ(Text(editor), "from the net");

  // Nothing to read: closed, nothing loaded.
  net.Calls.clear();
  net.OpenHandle = 3;
  // Here the connection did open, so it must be closed even though nothing is read.
  net.SizeAnswer = 0;
  EXPECT_FALSE(editor.LoadFromFile(u"https://example.org/c.rtf", true, u""));
  EXPECT_EQ(net.Calls.back(), "close 3");
  EXPECT_EQ(Text(editor), "from the net");

  // Switched off: a name is a file name.
  ZqHTTPFetchProcs().Disabled = true;
  net.Calls.clear();
  // With fetching off the same name is looked up on disk, where it does not exist; an exception
  // comes instead of false.
  EXPECT_THROW(editor.LoadFromFile(u"www.example.org/d.rtf", true, u""), EFOpenError);
  EXPECT_TRUE(net.Calls.empty());
}

// ------------------------------------------------------------- streams

TEST_F(EditorLoadSave, FormatGivenAsAFullPathLoadsByItsExtension) {
  // Both slash styles are tried, because a path can come from either kind of system whatever the
  // tests run on.
  for (const char16_t* format : {u"/home/user/letter.rtf", u"C:\\docs\\letter.rtf"}) {
    SCOPED_TRACE(S(format));
    const std::string rtf = Paragraphs({"by extension"});
    TMemoryStream stream;
    stream.WriteBuffer(rtf.data(), static_cast<int64_t>(rtf.size()));
    // Writing leaves the position at the end, and the load reads from the current position.
    stream.SetPosition(0);
    EXPECT_TRUE(editor.LoadFromStream(stream, format, true));
    EXPECT_EQ(Text(editor), "by extension");
  }
}

TEST_F(EditorLoadSave, SelectionLoadsReplaceAndSelect) {
  Load(editor, Paragraphs({"one two three"}));
  TZqRTFDataCursor* cursor = editor.TextCursor();
  cursor->MoveTo(editor.Memo()->Body()->FirstPar(), 4);
  // Selects "two", the part that the load has to replace.
  editor.SetSelPosLen(4, 3, false);
  // No \par after the text, so no paragraph end comes in and the line stays in one piece.
  const std::string rtf = Document("\\pard NEW\n");
  TMemoryStream stream;
  stream.WriteBuffer(rtf.data(), static_cast<int64_t>(rtf.size()));
  stream.SetPosition(0);
  EXPECT_TRUE(editor.LoadSelectionFromStream(stream, u"RTF", true));
  EXPECT_EQ(Text(editor), "one NEW three");
  EXPECT_EQ(S(editor.SelText()), "NEW");

  // "NEW" is still selected after the load. Hiding the selection first makes the X go in behind it
  // instead of replacing it.
  editor.HideSelection();
  const std::string bytes = "{\\rtf1 X}";
  EXPECT_TRUE(editor.LoadSelectionFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end())));
  EXPECT_EQ(Text(editor), "one NEWX three");

  const std::string buffer = Paragraphs({"from a buffer"});
  // The last argument asks for the old text to be cleared, so nothing of the earlier line remains.
  EXPECT_TRUE(editor.LoadFromBuffer(buffer.data(), static_cast<int64_t>(buffer.size()), u"", true));
  EXPECT_EQ(Text(editor), "from a buffer");
}

TEST_F(EditorLoadSave, InstantDisplayPaintsDuringTheLoad) {
  for (const bool instant : {false, true}) {
    SCOPED_TRACE(instant);
    // Lets paints still waiting from before happen now, ahead of the counting.
    Pump();
    if (instant) {
      editor.Memo()->FViewOptions.Include(zqInstantDisplayAfterLoad);
    } else {
      editor.Memo()->FViewOptions.Exclude(zqInstantDisplayAfterLoad);
    }
    int paints = 0;
    editor.OnPaint = [&](TObject*) { ++paints; };
    EXPECT_TRUE(editor.LoadFromString(Paragraphs({"one", "two"}), u"RTF", true));
    // No Pump runs between the load and this check, so a paint counted here happened inside the
    // load itself.
    EXPECT_EQ(paints > 0, instant);
    // The handler refers to a counter that ends with this pass of the loop.
    editor.OnPaint = nullptr;
  }
}

// ------------------------------------------------------ strings and text

TEST_F(EditorLoadSave, WideStringsWithoutUnicodeGoThroughTheCodePage) {
  // U+20AC is 0x80 in the system code page; its low byte 0xAC is another
  // letter. U+03A9 is not in the page at all.
  EXPECT_TRUE(editor.LoadFromString(u"a\u20AC\u03A9b", u"ANSI", true));
  // The euro survives because it is translated through the code page rather than cut to its low
  // byte; the omega has no place there and becomes "?".
  EXPECT_EQ(editor.GetTextFast(), u"a\u20AC?b");
  EXPECT_TRUE(editor.LoadFromString(u"a\u20AC\u03A9b", u"UNICODE", true));
  EXPECT_EQ(editor.GetTextFast(), u"a\u20AC\u03A9b");
  EXPECT_TRUE(editor.LoadFromString(std::string(Paragraphs({"8-bit"})), u"", true));
  EXPECT_EQ(Text(editor), "8-bit");
}

TEST_F(EditorLoadSave, UnicodeInAndOut) {
  // With false the text is replaced, with true it goes in at the cursor. The carriage return and
  // line feed together make one paragraph end, not two.
  editor.SetUNICODE(u"\u03A9mega\r\nline", false);
  EXPECT_EQ(editor.GetTextFast(), u"\u03A9mega\rline");
  EXPECT_NE(editor.GetUNICODE(false).find(u"\u03A9mega"), UnicodeString::npos);

  editor.SetUNICODE(u"", true);  // nothing
  EXPECT_EQ(editor.GetTextFast(), u"\u03A9mega\rline");
  editor.TextCursor()->MoveTo(editor.Memo()->Body()->FirstPar(), 0);
  editor.SetUNICODE(u"\u00C4", true);  // at the cursor
  EXPECT_EQ(editor.GetTextFast(), u"\u00C4\u03A9mega\rline");
  editor.SetUNICODE(u"", false);  // clears
  EXPECT_TRUE(editor.IsEmpty());
}

TEST_F(EditorLoadSave, TextPropertyReadsAndReplacesPlainText) {
  Load(editor, Paragraphs({"first line", "second line"}));
  const std::string text = S(editor.text());
  EXPECT_NE(text.find("first line"), std::string::npos);
  EXPECT_NE(text.find("second line"), std::string::npos);
  EXPECT_LT(text.find("first line"), text.find("second line"));
  // A brace would mean that RTF came out instead of plain text.
  EXPECT_EQ(text.find("{"), std::string::npos);

  loads = 0;
  editor.SetText(u"replaced \u00E9");
  EXPECT_EQ(editor.GetTextFast(), u"replaced \u00E9");
  // Replacing the text this way is not reported as a load.
  EXPECT_EQ(loads, 0);
}

TEST_F(EditorLoadSave, SelTextReplacesTheSelectionUnlessProtected) {
  Load(editor, Paragraphs({"keep {\\zqprot locked} free"}));
  TParagraph* par = editor.Memo()->Body()->FirstPar();
  // In "keep locked free" the word "free" starts at 12, behind 5 characters of "keep ", 6 of
  // "locked" and a blank.
  editor.SetSelPosLen(12, 4, false);
  EXPECT_EQ(S(editor.SelText()), "free");
  editor.SetSelText(u"open\u03A9");
  EXPECT_EQ(S(par->WideText()), "keep locked open\u03A9");
  // The new text stays selected. The paragraph keeps the omega, while SelText goes through the
  // code page and shows "?" in its place.
  EXPECT_EQ(editor.SelText(), u"open?");  // the engine's code page has no omega

  // The focused editor's cursor asks its engine what is protected.
  editor.TextCursor()->SetRTFEngine(editor.Memo());
  TZqProtectedProp protection = editor.Memo()->FProtectedProp;
  // Protection applies while the engine has these properties; the former ones are kept and put
  // back at the end.
  editor.Memo()->FProtectedProp = TZqProtectedProp{ppProtected, ppProtectSelectedTextToo};
  editor.SetSelPosLen(5, 6, false);
  EXPECT_EQ(S(editor.SelText()), "locked");
  editor.SetSelText(u"X");
  // The selection covers the protected word, so the replacement is refused as a whole and the
  // paragraph stays the same.
  EXPECT_EQ(S(par->WideText()), "keep locked open\u03A9");
  editor.Memo()->FProtectedProp = protection;
}

TEST_F(EditorLoadSave, StringPropertiesRoundTrip) {
  Load(editor, Paragraphs({"alpha", "beta"}));
  editor.SetTextSaveFormat(u"RTF");
  const UnicodeString rtf = editor.AsString();
  EXPECT_EQ(rtf.rfind(u"{\\rtf1", 0), 0u);

  TLoggedEditor other;
  other.ShowAndSettle(600, 400);
  // With an empty load format the RTF has to be recognised from its beginning.
  other.SetTextLoadFormat(u"");
  other.SetAsString(rtf);
  EXPECT_EQ(Text(other), "alpha\rbeta");

  editor.SetSelPosLen(0, 5, false);
  const UnicodeString selection = editor.SelectionAsString();
  EXPECT_NE(selection.find(u"alpha"), UnicodeString::npos);
  EXPECT_EQ(selection.find(u"beta"), UnicodeString::npos);
  // Position 4 is the end of "beta". The inserted selection brings no paragraph end with it, which
  // gives "betaalpha" in one paragraph.
  other.TextCursor()->MoveTo(other.Memo()->Body()->FirstPar()->Next(), 4);
  other.SetSelectionAsString(selection);
  EXPECT_EQ(Text(other), "alpha\rbetaalpha");

  // A save with cells as paragraphs restores the store options.
  const uint32_t options = editor.Memo()->FStoreOptions;
  // Writing cells as paragraphs changes the store options for the time of the save, so later saves
  // depend on their being put back.
  EXPECT_FALSE(editor.AsANSIString(u"ANSI", false, true).empty());
  EXPECT_EQ(editor.Memo()->FStoreOptions, options);
}

// ------------------------------------------------------- styles and copy

TEST_F(EditorLoadSave, StyleSheetInAndOut) {
  Load(editor, Paragraphs({"styled"}));
  const int32_t count = editor.LoadCSSheet(u"p.Remark { color: #FF0000; font-size: 14pt }", true);
  EXPECT_GT(count, 0);
  const UnicodeString css = editor.SaveCSSheet();
  EXPECT_NE(css.find(u"Remark"), UnicodeString::npos) << S(css);

  // Written to a file and read by a second editor, so the style must be complete in the file and
  // not merely still known to the first editor.
  editor.SaveCSSFile(File("styles.css"));
  const std::string file = ReadFile((dir / "styles.css").string());
  EXPECT_NE(file.find("Remark"), std::string::npos);

  TLoggedEditor other;
  other.ShowAndSettle(600, 400);
  Load(other, Paragraphs({"plain"}));
  EXPECT_GT(other.LoadCSSFile(File("styles.css"), true), 0);
  EXPECT_NE(other.SaveCSSheet().find(u"Remark"), UnicodeString::npos);
  // An empty sheet is accepted and counts as no styles.
  EXPECT_EQ(other.LoadCSSheet(u"", true), 0);
}

TEST_F(EditorLoadSave, AssignCopiesTheDocumentAndKeepsTheShownHeader) {
  const std::string rtf =
      Document("{\\header \\pard head text\\par}\\pard body one\\par\\pard body two\n");
  TLoggedEditor source;
  source.ShowAndSettle(600, 400);
  Load(source, rtf);
  // Neither the hyperlink look nor the view option set below is part of the text, so they show
  // whether the copy takes such settings along.
  source.RTFData()->SpecialTextAttr(zqHyperlink)->SetBold(tsTRUE);
  source.Memo()->FViewOptions.Include(zqShowCR);

  // This editor shows a header of its own.
  Load(editor, Document("{\\header \\pard mine\\par}\\pard x\n"));
  TZqRTFDataBlock* header = editor.RTFData()->Find(zqIsHeader, zqraOnAllPages, 0, u"");
  ASSERT_NE(header, nullptr);
  // The editor displays its header and not its body when the copy arrives; afterwards it must
  // display the matching header of the new document.
  editor.Memo()->SetDisplayedText(header);
  editor.Assign(&source);
  // Asked for again after the copy and judged by kind and text, not by comparing it with the old
  // header pointer.
  TZqRTFDataBlock* shown = editor.Memo()->DisplayedText();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Kind(), zqIsHeader);
  EXPECT_EQ(S(shown->FirstPar()->WideText()), "head text");
  EXPECT_EQ(editor.ActiveText(), shown);
  EXPECT_EQ(S(editor.Memo()->Body()->FirstPar()->WideText()), "body one");
  EXPECT_EQ(editor.RTFData()->SpecialTextAttr(zqHyperlink)->Bold(), tsTRUE);
  EXPECT_TRUE(editor.Memo()->FViewOptions.Contains(zqShowCR));

  // Anything else goes to the base class, which refuses.
  EXPECT_THROW(editor.Assign(source.RTFData()->SpecialTextAttr(zqHyperlink)), Exception);
}

}  // namespace

// A paragraph keeps the direction it was read with through layout and
// painting, and saving writes it back. Right-to-left writing of the whole
// document makes every paragraph right to left while it is on; switched
// off, each paragraph has its own direction again.
TEST_F(EditorLoadSave, ParagraphsKeepTheirOwnDirectionThroughPaintingAndTheRtlMode) {
  Load(editor, Document("\\pard\\rtlpar \\u1488?\\u1489? ab\\par\n"
                        "\\pard\\ltrpar cd\\par\n"
                        "\\pard\\rtlpar \\u1490?\n"));
  editor.SetTextSaveFormat(u"RTF");
  // One letter per paragraph, R or L, so the whole document reads as a short string such as "RLR".
  auto directions = [](TZqCustomRtfEdit& e) {
    std::string d;
    for (TParagraph* p = e.Memo()->Body()->FirstPar(); p != nullptr; p = p->Next()) {
      d += p->prop.Contains(paprRightToLeft) ? 'R' : 'L';
    }
    return d;
  };
  // The steps run on the same document, each starting from what the one before left, so their
  // order matters. Going on and off twice shows that the paragraphs' own directions are not worn
  // down by the switching.
  const struct {
    const char* step;
    bool rtlMode;
    const char* shown;
  } steps[] = {
      {"as read", false, "RLR"},
      {"right-to-left writing on", true, "RRR"},
      {"right-to-left writing off", false, "RLR"},
      {"on again", true, "RRR"},
      {"off again", false, "RLR"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    const TZqFormatOptions options = editor.FormatOptions();
    editor.SetFormatOptions(s.rtlMode ? (options | zqWriteRightToLeft)
                                      : (options & ~TZqFormatOptions{zqWriteRightToLeft}));
    // Layout and painting run before the check, since either could write a direction into the
    // paragraphs.
    editor.ReformatAll(true, true);
    editor.Repaint();
    Pump();
    EXPECT_EQ(directions(editor), s.shown);
    // Saved and opened again, each paragraph has the direction shown.
    TLoggedEditor again;
    again.ShowAndSettle(600, 400);
    again.SetTextLoadFormat(u"");
    // While the mode is on the saved copy reads "RRR", yet the next step expects "RLR" from the
    // editor again. Saving must therefore not leave the mode's direction behind in the editor's
    // own paragraphs.
    again.SetAsString(editor.AsString());
    EXPECT_EQ(directions(again), s.shown);
  }
}
