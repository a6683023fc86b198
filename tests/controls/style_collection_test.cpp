// The style collection: style sheet files in the INI-like and CSS forms
// (reading whatever the extension, writing by extension, appending), saves
// that fail leaving the old file, base chains (also circular ones) and CSS
// names, and the exchange with the paragraph styles of a document.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/ZqCTRStyleCol.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

namespace style_collection_test {

namespace fs = std::filesystem;

// Turns the library's UTF-16 text into UTF-8, so results can be compared with plain literals and
// are readable in failure messages.
std::string Narrow(const UnicodeString& s) { return Utf8Encode(s); }

// "Name: line | line" per style, in order.
std::vector<std::string> Dump(TZqStyleCollection& styles) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < styles.StyleCount(); ++i) {
    TZqParStyle* style = styles.Styles().Params(i);
    std::string line = Narrow(style->Name()) + ":";
    for (int32_t j = 0; j < style->Values().Count(); ++j) {
      // The separator stands before each line and not after it, so a style without lines gives
      // just "B:".
      line += (j == 0 ? " " : " | ") + Narrow(style->Values().Strings(j));
    }
    out.push_back(line);
  }
  return out;
}

void LoadText(TZqStyleCollection& styles, const std::string& text, bool forceINI = false) {
  TMemoryStream stream;
  stream.Write(text.data(), static_cast<int64_t>(text.size()));
  // Writing leaves the position behind the last byte, so it goes back to the start for the load to
  // see the text.
  stream.SetPosition(0);
  styles.LoadFromStream(stream, forceINI);
}

std::string ReadBytes(const fs::path& path) {
  // Binary mode keeps the line ends as they are, since the saved files are compared byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // The stream closes when the function returns, so the bytes are in the file before a test loads
  // it.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A folder of its own per test, removed afterwards.
class StyleSheetFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name keep tests that run side by side apart. The folder is cleared first
    // because a stopped run may have left one with the same name.
    Folder = fs::temp_directory_path() /
             ("zq_style_sheets_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }
  UnicodeString PathOf(const std::string& name) { return Utf8Decode((Folder / name).string()); }
  fs::path Folder;
};

// An editor whose document holds two paragraph styles, linked to the
// collection (CSS is written from the linked editor's document).
class LinkedEditor {
public:
  explicit LinkedEditor(TZqStyleCollection& styles) {
    // The document is made on first use.
    EXPECT_NE(Editor.RTFData(), nullptr);
    TZqRTFStyleCollection* par = Editor.ParStyles();
    TZqRTFStyleElement* normal = par->Add(u"Normal", ZqStyleUsedByAll);
    // Font sizes are stored in hundredths of a point, so this is 12 pt.
    normal->GetTextStyle()->ASet(ZqAT_CharFontSize, 1200);
    TZqRTFStyleElement* heading = par->Add(u"Heading", ZqStyleUsedByAll);
    // 1 is centred, which the CSS tests look for as text-align:center.
    heading->GetTextStyle()->ASet(ZqAT_Alignment, 1);
    styles.ControlledMemos().Add()->SetEditBox(&Editor);
  }
  TZqRichText Editor{nullptr};
};

// ------------------------------------------------------------------ reading

TEST(StyleSheetReading, TheINIFormAndItsLines) {
  struct TCase {
    const char* what;
    std::string text;
    bool forceINI;
    std::vector<std::string> styles;
  };
  // In the Values row the quotes keep the space inside the font name and are dropped themselves.
  // In the repeated section [a] finds A whatever the case, so y=2 goes to the first style while B
  // keeps its place and stays empty.
  const TCase cases[] = {
      {"header in any case after blank lines",
       "\r\n \t\r\n[quorvex-Styles]\r\n[Normal]\r\nSize=12\r\n", false, {"Normal: Size=12"}},
      {"lines before the first section are ignored",
       "[QUORVEX-STYLES]\r\nSize=10\r\n[A]\r\nBold=1\r\n", false, {"A: Bold=1"}},
      {"IsDefaultStyle becomes IsDefault",
       "[QUORVEX-STYLES]\r\n[A]\r\nisdefaultstyle=1\r\n", false, {"A: IsDefault=1"}},
      {"Values splits into one line per item",
       "[QUORVEX-STYLES]\r\n[A]\r\nValues=Align=1,\"Font=Times New Roman\",Bold=1\r\n", false,
       {"A: Align=1 | Font=Times New Roman | Bold=1"}},
      {"a section without ] takes the rest of the line",
       "[QUORVEX-STYLES]\r\n[Open name\r\nSize=9\r\n", false, {"Open name: Size=9"}},
      {"a header line keeps the current style",
       "[QUORVEX-STYLES]\r\n[A]\r\nx=1\r\n[QUORVEX-STYLES]\r\ny=2\r\n", false, {"A: x=1 | y=2"}},
      {"a repeated section adds to its style",
       "[QUORVEX-STYLES]\r\n[A]\r\nx=1\r\n[B]\r\n[a]\r\ny=2\r\n", false, {"A: x=1 | y=2", "B:"}},
      {"lines without = stay as they are",
       "[QUORVEX-STYLES]\r\n[A]\r\njust text\r\n", false, {"A: just text"}},
      {"forced INI without header", "[A]\r\nx=1\r\n", true, {"A: x=1"}},
      {"empty text loads nothing", "", false, {}},
  };
  for (const TCase& c : cases) {
    TZqStyleCollection styles;
    // Present before each load, so each row also shows that loading replaces the old styles. Even
    // empty text leaves none behind.
    styles.Add(u"Old");
    LoadText(styles, c.text, c.forceINI);
    EXPECT_EQ(Dump(styles), c.styles) << c.what;
  }
}

TEST(StyleSheetReading, CSSRulesBecomeValueLines) {
  TZqStyleCollection styles;
  // CSS properties are translated, not copied: 12pt becomes Size=12, italic becomes Italic=1 and
  // center becomes Align=1. The comment before the first rule must not end up in the style's name.
  LoadText(styles,
           "/* house styles */\r\nNormal { font-size: 12pt; font-family: Arial }\r\n"
           "Quote { font-style: italic; text-align: center }\r\n");
  EXPECT_EQ(Dump(styles), (std::vector<std::string>{"Normal: Size=12 | Font=Arial",
                                                     "Quote: Italic=1 | Align=1"}));
}

// Values beginning with '[' (items of a "Values=" line) come back as
// values of their style, not as styles of their own.
TEST(StyleSheetReading, ValuesBeginningWithABracketComeBackAsValues) {
  TZqStyleCollection styles;
  // The list splits into "x=1", "[" and "[b] c". Written as ordinary lines, the last two would
  // open new sections when read again, so B would no longer be the second style.
  LoadText(styles, "[QUORVEX-STYLES]\r\n[A]\r\nValues=x=1,[,\"[b] c\"\r\n[B]\r\nBold=1\r\n");
  const std::vector<std::string> expected{"A: x=1 | [ | [b] c", "B: Bold=1"};
  EXPECT_EQ(Dump(styles), expected);
  TMemoryStream written;
  styles.SaveToINIStream(written);
  written.SetPosition(0);
  TZqStyleCollection again;
  // The same expected list is used again, so nothing may be lost, added or reordered on the way
  // out and back.
  again.LoadFromStream(written, true);
  EXPECT_EQ(Dump(again), expected);
}

// Every style of a sheet comes back from the INI form under its name: a
// selector broken across lines, brackets in a name.
TEST(StyleSheetReading, NamesComeBackFromTheINIForm) {
  struct TCase {
    std::string css;
    std::vector<std::string> names;
  };
  // White space of any kind and length inside a selector becomes one space, because a name with a
  // line break would not fit on one section line. In "a]b" the bracket belongs to the name and
  // must not end the section after "a".
  const TCase cases[] = {
      {"div\np { font-weight: bold }", {"div p"}},
      {"div\r\n  p\t.x { font-weight: bold }", {"div p .x"}},
      {"[\n[ { font-weight: bold }", {"[ ["}},
      {"[b] { font-weight: bold } a]b { font-style: italic }", {"[b]", "a]b"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.css);
    TZqStyleCollection styles;
    LoadText(styles, c.css);
    std::vector<std::string> names;
    for (int32_t i = 0; i < styles.StyleCount(); ++i) {
      names.push_back(Narrow(styles.Styles().Params(i)->Name()));
    }
    // Checked before the round trip as well, so a failure shows whether reading the CSS or the INI
    // form went wrong.
    EXPECT_EQ(names, c.names);
    TMemoryStream written;
    styles.SaveToINIStream(written);
    written.SetPosition(0);
    TZqStyleCollection again;
    again.LoadFromStream(written, true);
    std::vector<std::string> back;
    for (int32_t i = 0; i < again.StyleCount(); ++i) {
      back.push_back(Narrow(again.Styles().Params(i)->Name()));
    }
    EXPECT_EQ(back, c.names);
  }
}

TEST_F(StyleSheetFiles, LoadingNeverLooksAtTheExtension) {
  // An .INI file without the header is CSS; a .css file with it is INI.
  WriteBytes(Folder / "a.INI", "Body { font-weight: bold }\r\n");
  WriteBytes(Folder / "b.css", "\r\n[QUORVEX-STYLES]\r\n[Body]\r\nBold=1\r\n");
  TZqStyleCollection styles;
  // Without the header the text is read as CSS in spite of its extension: font-weight: bold turns
  // into Bold=1.
  styles.LoadFromFile(PathOf("a.INI"));
  EXPECT_EQ(Dump(styles), (std::vector<std::string>{"Body: Bold=1"}));
  styles.LoadFromFile(PathOf("b.css"));
  EXPECT_EQ(Dump(styles), (std::vector<std::string>{"Body: Bold=1"}));
  // A file that cannot be opened takes nothing away.
  EXPECT_THROW(styles.LoadFromFile(PathOf("missing.sty")), Exception);
  EXPECT_EQ(styles.StyleCount(), 1);
}

TEST_F(StyleSheetFiles, AppendingAddsLinesAfterAnExistingStyle) {
  WriteBytes(Folder / "more.sty", "[QUORVEX-STYLES]\r\n[Normal]\r\nBold=1\r\n[Extra]\r\nSize=8\r\n");
  TZqStyleCollection styles;
  LoadText(styles, "[QUORVEX-STYLES]\r\n[Normal]\r\nSize=12\r\n");
  styles.AppendFromFile(PathOf("more.sty"));
  // Bold=1 joins the Normal that is already there instead of making a second one, and Extra, a new
  // name, goes to the end.
  EXPECT_EQ(Dump(styles), (std::vector<std::string>{"Normal: Size=12 | Bold=1", "Extra: Size=8"}));
  EXPECT_FALSE(styles.AppendMode());
  // Appended text may be in the other form too: this rule is CSS and becomes the third style.
  styles.AppendFromString(u"Tail { font-weight: bold }");
  EXPECT_EQ(styles.StyleCount(), 3);
  // Append mode ends also when the file is missing.
  EXPECT_THROW(styles.AppendFromFile(PathOf("missing.sty")), Exception);
  EXPECT_FALSE(styles.AppendMode());
  // An ordinary load proves that append mode has really ended: only its own style is left.
  LoadText(styles, "[QUORVEX-STYLES]\r\n[Only]\r\n");
  EXPECT_EQ(Dump(styles), (std::vector<std::string>{"Only:"}));
}

TEST(StyleSheetReading, CommentEntriesStayOutOfTheStyleList) {
  TZqStyleCollection styles;
  LoadText(styles, "[QUORVEX-STYLES]\r\n[/* made by hand */]\r\nnote\r\n[Normal]\r\n[Body]\r\n");
  TStringList names;
  styles.GetStyleList(names);
  // The comment entry is stored like a style and counted as one, but the list of names passes over
  // it. Hence two names and a count of three.
  EXPECT_EQ(Narrow(names.CommaText()), "Normal,Body");
  EXPECT_EQ(styles.StyleCount(), 3);
}

// ------------------------------------------------------------------ writing

TEST_F(StyleSheetFiles, TheExtensionChoosesTheForm) {
  struct TCase {
    const char* file;
    TZqStyleCollectionSaveMode mode;
    bool ini;
  };
  // Most rows set a mode that contradicts the extension, to show that .sty, .ini and .css win in
  // any case. Only with another extension, or none, does the mode decide: s.txt is written once in
  // each form.
  const TCase cases[] = {{"s.sty", zqSaveCSSFormat, true},   {"s.STY", zqSaveZqCSSFormat, true},
                         {"s.ini", zqSaveCSSFormat, true},   {"s.Ini", zqSaveCSSFormat, true},
                         {"s.css", zqSaveINIFormat, false},  {"s.CSS", zqSaveINIFormat, false},
                         {"s.txt", zqSaveINIFormat, true},   {"s.txt", zqSaveCSSFormat, false},
                         {"s", zqSaveZqCSSFormat, false}};
  TZqStyleCollection styles;
  // The CSS rows need this editor, since their rules are made from its document. It holds Normal
  // and Heading but no Ghost.
  LinkedEditor linked(styles);
  LoadText(styles, "[QUORVEX-STYLES]\r\n[/* top */]\r\n/* kept */\r\n[Normal]\r\nSize=12\r\n"
                   "[Heading]\r\nStyleBaseOn=Normal\r\n[Ghost]\r\nSize=1\r\n");
  for (const TCase& c : cases) {
    styles.SetSaveToStreamFormat(c.mode);
    styles.SaveToFile(PathOf(c.file));
    const std::string bytes = ReadBytes(Folder / c.file);
    // The INI form comes from the collection's own lines, so it gives back the loaded text byte
    // for byte, Ghost included.
    if (c.ini) {
      EXPECT_EQ(bytes,
                "[QUORVEX-STYLES]\r\n[/* top */]\r\n/* kept */\r\n[Normal]\r\nSize=12\r\n"
                "[Heading]\r\nStyleBaseOn=Normal\r\n[Ghost]\r\nSize=1\r\n")
          << c.file;
    } else {
      // The comment entry as it is, a rule per document style (a style the
      // document lacks gives none), named with its base.
      EXPECT_EQ(bytes.rfind("/* kept */\r\nNormal{", 0), 0u) << c.file << ": " << bytes;
      EXPECT_NE(bytes.find("\r\nNormal.Heading{"), std::string::npos) << c.file;
      EXPECT_NE(bytes.find("text-align:center"), std::string::npos) << c.file;
      EXPECT_EQ(bytes.find("Ghost"), std::string::npos) << c.file;
    }
  }
  // The last row left the mode at zqSaveZqCSSFormat, and AsString therefore gives CSS as well.
  EXPECT_NE(Narrow(styles.AsString()).find("Normal.Heading{"), std::string::npos);
}

TEST_F(StyleSheetFiles, ASaveThatCannotBeMadeOrWrittenLeavesTheOldFile) {
  const std::string old = "old bytes\r\n\x01\x02 stay";
  TZqStyleCollection styles;
  LoadText(styles, "[QUORVEX-STYLES]\r\n[Normal]\r\nSize=12\r\nFont=Arial\r\n");
  // No editor for CSS: nothing is written, the file stays.
  for (const char* name : {"sheet.css", "sheet.txt"}) {
    WriteBytes(Folder / name, old);
    try {
      styles.SaveToFile(PathOf(name));
      ADD_FAILURE() << name << ": the save went through without an editor";
    } catch (const Exception& e) {
      EXPECT_EQ(Narrow(e.Message()), "We need EditBox to save CSS");
    }
    EXPECT_EQ(ReadBytes(Folder / name), old) << name;
  }
  TMemoryStream stream;
  EXPECT_THROW(styles.SaveToCSSStream(stream), Exception);
  // The missing editor is noticed before the first byte is written, so the stream stays empty.
  EXPECT_EQ(stream.Size(), 0);
  // A write that fails half way (the file size limit cuts it off).
  WriteBytes(Folder / "sheet.sty", old);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. While it is ignored
  // the write returns an error instead, which the save can report.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
  // afterwards.
  struct rlimit small = saved;
  // The header line alone has 16 characters, so the save cannot finish within 8 bytes.
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The outcome is only noted here and checked after the limit is lifted, because the limit holds
  // for the whole process and would also cut off a test report written to a file.
  bool failed = false;
  try {
    styles.SaveToFile(PathOf("sheet.sty"));
  } catch (const Exception&) {
    failed = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(failed);
  EXPECT_EQ(ReadBytes(Folder / "sheet.sty"), old);
  // Nothing of the attempt is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder)) ++files;
  // The three are sheet.css, sheet.txt and sheet.sty; a temporary file left by the failed save
  // would be a fourth.
  EXPECT_EQ(files, 3);
  // A save that works replaces the file and keeps its permissions.
  fs::permissions(Folder / "sheet.sty", fs::perms::owner_read | fs::perms::owner_write);
  styles.SaveToFile(PathOf("sheet.sty"));
  EXPECT_EQ(ReadBytes(Folder / "sheet.sty"),
            "[QUORVEX-STYLES]\r\n[Normal]\r\nSize=12\r\nFont=Arial\r\n");
  EXPECT_EQ(fs::status(Folder / "sheet.sty").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// ---------------------------------------------------------- chains and names

TEST(StyleChains, CircularBasesEndAndLoseTheirBase) {
  TZqStyleCollection styles;
  LoadText(styles,
           "[QUORVEX-STYLES]\r\n[A]\r\nStyleBaseOn=B\r\nSize=10\r\nBold=1\r\n"
           "[B]\r\nStyleBaseOn=A\r\nSize=20\r\nItalic=1\r\n[C]\r\nStyleBaseOn=A\r\n");
  TZqParStyle* a = styles.Find(u"a");
  ASSERT_NE(a, nullptr);
  // Merging follows the chain once round: B's values, then A's own.
  TZqValueList merged;
  a->MergeValues(merged);
  // B's lines go in first: StyleBaseOn=A, Size=20, Italic=1. A's own lines then replace values in
  // place, so Size becomes 10 but stays second, and Bold, which B lacks, goes to the end.
  EXPECT_EQ(Narrow(merged.CommaText()), "StyleBaseOn=B,Size=10,Italic=1,Bold=1");
  // C's chain A, B comes back to A: C loses its base.
  TZqParStyle* c = styles.Find(u"C");
  // A count of 1 is the style alone, without any base.
  EXPECT_EQ(c->InheritStyleCount(), 1);
  EXPECT_EQ(Narrow(c->BasedOnStyle()), "");
  EXPECT_EQ(Narrow(c->CSSName()), "C");
  EXPECT_EQ(Narrow(a->CSSName()), "A");
  EXPECT_EQ(a->InheritStyleCount(), 1);
}

TEST(StyleChains, CSSNamesReadAndWritten) {
  TZqStyleCollection styles;
  LoadText(styles, "[QUORVEX-STYLES]\r\n[Normal]\r\n[Heading]\r\nStyleBaseOn=Normal\r\n"
                   "[Sub]\r\nStyleBaseOn=Heading\r\n[Lost]\r\nStyleBaseOn=Nowhere\r\n"
                   "[x.y]\r\nStyleBaseOn=Normal\r\n");
  // The chain is written from its root down, joined by dots. A base that does not exist adds
  // nothing, and a name that contains a dot is given as it is, although x.y has Normal as its
  // base.
  const std::pair<const char16_t*, const char*> reads[] = {{u"Normal", "Normal"},
                                                           {u"Heading", "Normal.Heading"},
                                                           {u"Sub", "Normal.Heading.Sub"},
                                                           {u"Lost", "Lost"},
                                                           {u"x.y", "x.y"}};
  for (const auto& [name, css] : reads) {
    EXPECT_EQ(Narrow(styles.StyleByName(name)->CSSName()), css) << Narrow(name);
  }
  // The display name is the CSS name followed by the style's own lines in brackets.
  EXPECT_EQ(Narrow(styles.StyleByName(u"Sub")->DisplayName()), "Normal.Heading.Sub=[StyleBaseOn=Heading]");
  struct TWrite {
    const char16_t* css;
    const char* name;
    const char* base;
  };
  // The name is what follows the last dot or hash, and the base is the one part before it: a.b#c
  // gives c based on b, and a is dropped. Without a separator the base becomes empty.
  const TWrite writes[] = {{u"Normal.Heading", "Heading", "Normal"},
                           {u"a.b#c", "c", "b"},
                           {u"p#Quote", "Quote", "p"},
                           {u"Plain", "Plain", ""}};
  for (const TWrite& w : writes) {
    TZqParStyle* style = styles.Add(u"Scratch");
    // An earlier base shows two things: SetCSSName replaces it even with an empty one, and the
    // stored StyleBaseOn line is not touched by that.
    style->SetBasedOnStyle(u"Old");
    style->SetCSSName(w.css);
    EXPECT_EQ(Narrow(style->Name()), w.name) << Narrow(w.css);
    EXPECT_EQ(Narrow(style->BasedOnStyle()), w.base) << Narrow(w.css);
    // The lines stay as they were.
    EXPECT_EQ(Narrow(style->GetValue(u"StyleBaseOn")), "Old");
    delete style;
  }
  try {
    styles.StyleByName(u"Missing");
    ADD_FAILURE();
  } catch (const EZqStyleNotFound& e) {
    EXPECT_EQ(Narrow(e.Message()), "Style \"Missing\" not found!");
  }
}

TEST(StyleValues, PropertiesLiveInTheLines) {
  TZqStyleCollection styles;
  TZqParStyle* style = styles.Add(u"S");
  // Levels above 9 are cut to 9, as the text below shows.
  style->SetNumberLevel(12);
  style->SetKeepTogether(true);
  style->SetTag(7);
  style->SetIsOutline(true);
  style->SetNextStyle(u"Body");
  EXPECT_EQ(Narrow(style->AsString()), "NumberLevel=9,ParKeep=1,StyleTag=7,ParIsOutline=1,StyleNextName=Body");
  // Zero, false and an empty name remove their lines instead of storing them, so only the two
  // untouched properties remain.
  style->SetNumberLevel(0);
  style->SetKeepTogether(false);
  style->SetNextStyle(u"");
  EXPECT_EQ(Narrow(style->AsString()), "StyleTag=7,ParIsOutline=1");
  // Both $ and 0x introduce hexadecimal numbers, and a sign is accepted. Text that is not a number
  // throughout, such as 3x, counts as 0 and not as 3.
  const std::pair<const char16_t*, int32_t> numbers[] = {
      {u"StyleTag=$1F", 31}, {u"StyleTag=0x10", 16}, {u"StyleTag=-3", -3}, {u"StyleTag=3x", 0}};
  for (const auto& [line, value] : numbers) {
    style->AddValueText(line);
    EXPECT_EQ(style->Tag(), value) << Narrow(line);
  }
  // Yes is kept as text but does not count as true.
  style->AddValue(u"ParIsOutline", u"yes");
  EXPECT_FALSE(style->IsOutline());
  // Only one style is the default.
  TZqParStyle* other = styles.Add(u"T");
  style->SetIsDefaultStyle(true);
  other->SetIsDefaultStyle(true);
  EXPECT_FALSE(style->IsDefaultStyle());
  EXPECT_EQ(styles.DefaultParStyle(), other);
  // The deleted style was the default, so the collection must forget it and not keep a pointer to
  // freed memory.
  delete other;
  EXPECT_EQ(styles.DefaultParStyle(), nullptr);
  // Texts that are no pairs, and keys the style does not know.
  EXPECT_THROW(style->AddValueText(u"NoPair"), EZqEngineModeError);
  // An empty value is refused in the same way as a missing equals sign.
  EXPECT_THROW(style->AddValueText(u"Key="), EZqEngineModeError);
  try {
    // The blanks around the pair are cut off. The exception comes although the line has been
    // stored: the value can be read afterwards, and its key is found in any case.
    style->AddValueText(u" Bold=1 ");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(Narrow(e.Message()), "Property not found:Bold");
  }
  EXPECT_EQ(Narrow(style->GetValue(u"bold")), "1");
  // StyleBaseOn is a key the style knows, so nothing is thrown and the base changes with the line.
  style->AddValueText(u"StyleBaseOn=Body");
  EXPECT_EQ(Narrow(style->BasedOnStyle()), "Body");
}

TEST(StyleValues, NotificationsWaitForTheOutermostEndUpdate) {
  TZqStyleCollection styles;
  std::vector<std::string> log;
  styles.OnChangeStyleList = [&](TObject*) { log.push_back("list"); };
  styles.OnChangeStyle = [&](TObject*, TZqParStyle* s) { log.push_back("style " + Narrow(s->Name())); };
  TZqParStyle* a = styles.Add(u"A");
  // Adding a style reports a change of the list and none of a style.
  EXPECT_EQ(log, (std::vector<std::string>{"list"}));
  log.clear();
  styles.BeginUpdate();
  styles.BeginUpdate();
  // Both styles change while updates are held back, but only the last one, B, is named at the end.
  // A listener therefore cannot count on one call for each changed style.
  a->AddValue(u"Size", u"10");
  styles.Add(u"B")->AddValue(u"Size", u"11");
  styles.EndUpdate();
  // The inner EndUpdate only lowers the nesting, so nothing may be reported yet.
  EXPECT_TRUE(log.empty());
  styles.EndUpdate();
  EXPECT_EQ(log, (std::vector<std::string>{"list", "style B"}));
}

// ------------------------------------------------------- linked documents

TEST(StyleDocuments, ReadStylesTakesOnlyMissingStyles) {
  TZqRTFProps props;
  TZqRTFStyleCollection* par = props.ParStyles();
  TZqRTFStyleElement* normal = par->Add(u"Normal", ZqStyleUsedByAll);
  normal->GetTextStyle()->ASet(ZqAT_Alignment, 2);
  normal->SetIsDefault(true);
  TZqRTFStyleElement* heading = par->Add(u"Heading", ZqStyleUsedByAll);
  heading->GetTextStyle()->SetABaseStyleName(u"Normal");
  heading->GetTextStyle()->ASet(ZqAT_SpaceBefore, 240);
  TZqStyleCollection styles;
  // The lower-case name still matches the document's Heading, so that style is not read and keeps
  // its single line. Normal is missing and is added after it.
  styles.Add(u"heading")->AddValue(u"Mine", u"1");
  styles.ReadStyles(&props);
  const std::vector<std::string> dump = Dump(styles);
  ASSERT_EQ(dump.size(), 2u);
  EXPECT_EQ(dump[0], "heading: Mine=1");
  EXPECT_NE(dump[1].find("Normal: Name=Normal"), std::string::npos) << dump[1];
  EXPECT_NE(dump[1].find("IsDefault=1"), std::string::npos) << dump[1];
  EXPECT_NE(dump[1].find("=2"), std::string::npos) << dump[1];
  // The default mark read from the document also makes the style the default of the collection.
  EXPECT_EQ(styles.DefaultParStyle(), styles.Find(u"Normal"));
}

TEST(StyleDocuments, UpdateLinksBaseStylesNamedBeforeTheyExist) {
  TZqStyleCollection styles;
  // Child comes first: its base does not exist yet when it goes in.
  LoadText(styles, "[QUORVEX-STYLES]\r\n[Child]\r\nStyleBaseOn=Parent\r\nStyleNextName=Parent\r\n"
                   "SpaceBefore=120\r\n[Orphan]\r\nStyleBaseOn=Nowhere\r\n[Parent]\r\nSize=14\r\n");
  TZqRTFProps props;
  // With false all styles are written, modified or not.
  styles.Update(&props, false);
  TZqRTFStyleCollection* par = props.ParStyles();
  TZqRTFStyleElement* child = par->FindStyle(u"Child", UnicodeString(), ZqStyleUsedByAll);
  TZqRTFStyleElement* orphan = par->FindStyle(u"Orphan", UnicodeString(), ZqStyleUsedByAll);
  ASSERT_NE(child, nullptr);
  ASSERT_NE(orphan, nullptr);
  int32_t value = 0;
  EXPECT_EQ(Narrow(child->GetTextStyle()->ABaseStyleName()), "Parent");
  // The mark for a missing base must be gone, because Parent was created later in the same update
  // and could then be linked.
  EXPECT_FALSE(child->GetTextStyle()->AGet(ZqAT_MissingBaseStyle, value));
  EXPECT_EQ(Narrow(child->NextStyleName()), "Parent");
  EXPECT_EQ(child->GetTextStyle()->AGetDef(ZqAT_SpaceBefore, 0), 120);
  // A base the document never gets stays pending.
  ASSERT_TRUE(orphan->GetTextStyle()->AGet(ZqAT_MissingBaseStyle, value));
  // The pending name is stored as a number that the style turns back into text. The base number
  // stays 0 until such a style exists.
  EXPECT_EQ(Narrow(orphan->GetTextStyle()->ANumberToString(value)), "Nowhere");
  EXPECT_EQ(orphan->GetTextStyle()->BaseStyleNr(), 0);
  // Only modified styles go with OnlyModified; the flags are cleared.
  styles.Find(u"Parent")->AddValue(u"Size", u"16");
  styles.Find(u"Child")->SetModified(false);
  styles.Find(u"Orphan")->SetModified(false);
  // Child now differs from the document, but its flag is cleared again below, so the update must
  // pass over it and leave 120 there instead of 360.
  styles.Find(u"Child")->Values().AddValue(u"SpaceBefore", u"360");
  styles.Find(u"Child")->SetModified(false);
  styles.Update(&props, true);
  EXPECT_EQ(child->GetTextStyle()->AGetDef(ZqAT_SpaceBefore, 0), 120);
  // 16 points arrive as 1600, so Parent, changed through AddValue, did go through.
  EXPECT_EQ(par->FindStyle(u"Parent", UnicodeString(), ZqStyleUsedByAll)
                ->GetTextStyle()
                ->AGetDef(ZqAT_CharFontSize, 0),
            1600);
  EXPECT_FALSE(styles.Find(u"Parent")->Modified());
  // Read back, the document's styles name their bases.
  TZqStyleCollection back;
  back.ReadStyles(&props);
  EXPECT_EQ(Narrow(back.Find(u"Child")->BasedOnStyle()), "Parent");
  // A base that is still pending is read back by its name too, so a round trip through a document
  // does not lose it.
  EXPECT_EQ(Narrow(back.Find(u"Orphan")->BasedOnStyle()), "Nowhere");
}

TEST(StyleDocuments, LinkedEditorsAreFollowedAndRenamed) {
  TZqStyleCollection styles;
  LinkedEditor linked(styles);
  // Both directions are switched on: styles are taken from the editor after a load and put into it
  // after a clear.
  styles.SetUsage(TZqStyleCollectionUsage{zqReadStylesFromEditbox, zqSetStylesInEditbox});
  styles.EditBoxUpdateState(nullptr, &linked.Editor, zqAfterLoad);
  ASSERT_NE(styles.Find(u"Heading"), nullptr);
  // Renaming has to reach the linked document at once and rename the style there; adding a second
  // one would leave Heading to be found.
  styles.Find(u"Heading")->SetName(u"Title");
  TZqRTFStyleCollection* par = linked.Editor.ParStyles();
  EXPECT_NE(par->FindStyle(u"Title", UnicodeString(), ZqStyleUsedByAll), nullptr);
  EXPECT_EQ(par->FindStyle(u"Heading", UnicodeString(), ZqStyleUsedByAll), nullptr);
  styles.Add(u"Extra")->AddValue(u"Size", u"9");
  // After a clear the collection's styles are written to the editor, which is how Extra, until now
  // known only here, gets into the document.
  styles.EditBoxUpdateState(nullptr, &linked.Editor, zqAfterClear);
  EXPECT_NE(par->FindStyle(u"Extra", UnicodeString(), ZqStyleUsedByAll), nullptr);
}

}  // namespace style_collection_test
