/*
 * Runs text through the engine's stream load and save with small line-based reader and writer
 * classes, then checks the displayed text, the saved bytes and the state codes sent to the edit
 * control. The fixture registers those classes with the global environment before a test and takes
 * them out afterwards, because the engine finds them by the name at the start of a format string.
 * What follows the name, as in "LINES-zap2", is options, which the engine may extend or act on
 * itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "tests/engine/engine_test_support.h"
#include "tests/model/loadsave_test_support.h"

namespace {

// The line reader, remembering the options of its last format string.
class OptionsReader : public loadsave_test::TLineReader {
public:
  using TLineReader::TLineReader;
  static const char16_t* ClassNameOfClass() { return u"OptionsReader"; }
  static bool AcceptsFormatName(const UnicodeString& name) { return SameText(name, u"OPTLINES"); }
  // Records the string before handing it on, so it is kept even if the base class rejects it.
  void SetOptions(const UnicodeString& Format) override {
    lastFormat = Format;
    TLineReader::SetOptions(Format);
  }
  // Static because the engine creates the reader itself and a test never holds the instance; it
  // therefore keeps its value from one load to the next until cleared.
  static inline UnicodeString lastFormat;
};

// The registrations are global, so the destructor must undo each one or later tests would see
// these formats. The control is declared before the engine and so outlives it, which matters
// because the engine points to it.
class EngineLoadSave : public ::testing::Test {
protected:
  EngineLoadSave() {
    ZqGlobalEnviroment()->RegisterReader({Reader(), Options()});
    ZqGlobalEnviroment()->RegisterWriter({Writer()});
    engine._EditBox = &control;
  }
  ~EngineLoadSave() override {
    ZqGlobalEnviroment()->UnRegisterReader({Reader(), Options()});
    ZqGlobalEnviroment()->UnRegisterWriter({Writer()});
  }
  static TZqReaderWriterClass Reader() {
    return ZqReaderWriterClassOf<loadsave_test::TLineReader>();
  }
  static TZqReaderWriterClass Options() { return ZqReaderWriterClassOf<OptionsReader>(); }
  static TZqReaderWriterClass Writer() {
    return ZqReaderWriterClassOf<loadsave_test::TLineWriter>();
  }

  bool Load(const std::string& bytes, const UnicodeString& format) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end, so without the rewind the engine would read nothing.
    stream.SetPosition(0);
    return engine.LoadFromStream(stream, false, format, false, nullptr, nullptr);
  }
  std::string Save(const UnicodeString& format) {
    TMemoryStream stream;
    engine.SaveToStream(stream, format);
    stream.SetPosition(0);
    return loadsave_test::ReadRest(stream);
  }

  engine_test::RecordingControl control;
  TZqRTFEngineEdit engine{nullptr};
};

// Works for ASCII only, where the high byte is zero: "ab" becomes the four bytes 0, 'a', 0, 'b'.
std::string Utf16BE(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes.push_back('\0');
    bytes.push_back(c);
  }
  return bytes;
}

}  // namespace

TEST_F(EngineLoadSave, ZapOptionsConvertTheBytesBeforeReading) {
  // "-ZAP2" in capitals: UTF-16 stored high byte first becomes one byte a
  // character.
  ASSERT_TRUE(Load(Utf16BE("first\nsecond\n"), u"LINES-ZAP2"));
  EXPECT_EQ(container_test::Texts(engine.DisplayedText()).back(), u"second");
  EXPECT_EQ(engine.DisplayedText(), engine.RTFData()->Body());
  // "-zap1" keeps the first byte, then takes the odd bytes from offset 3.
  ASSERT_TRUE(Load(std::string("a\0\0b\0\n\0c\0d", 10), u"LINES-zap1"));
  // Byte 0 is 'a', and offsets 3, 5, 7 and 9 hold 'b', newline, 'c' and 'd', which gives "ab" and
  // "cd". The length 10 is passed explicitly because the literal contains zero bytes.
  EXPECT_EQ(container_test::Texts(engine.DisplayedText()).back(), u"cd");
  // Nothing or one byte gives an empty copy, never a read past it.
  for (const std::string& tiny : {std::string(), std::string("A")}) {
    EXPECT_NO_THROW(Load(tiny, u"LINES-zap1"));
    EXPECT_NO_THROW(Load(tiny, u"LINES-zap2"));
  }
}

TEST_F(EngineLoadSave, OptionsAreAppendedToTheFormatString) {
  struct Case {
    UnicodeString format;
    bool clipboard;
    UnicodeString expected;
  } cases[] = {
      {u"OPTLINES", false, u"OPTLINES-keep"},
      {u"OPTLINES-first", false, u"OPTLINES-first,-keep"},
      {u"OPTLINES-first", true, u"OPTLINES-first"},
  };
  // The extra options go straight after a bare format name, but after a comma when the format
  // already has options. A clipboard operation leaves the format as given.
  engine.FTextLoadSaveOptions = u"-keep";
  for (const Case& c : cases) {
    engine._InClipboardOP = c.clipboard;
    // Cleared so that a load which never reaches the reader cannot pass on the previous case's
    // string.
    OptionsReader::lastFormat.clear();
    Load("a\n", c.format);
    EXPECT_EQ(OptionsReader::lastFormat, c.expected);
  }
  engine._InClipboardOP = false;
  // An empty format falls back to this default, and the extra options are appended to it as well.
  engine.FTextLoadFormat = u"OPTLINES";
  Load("a\n", u"");
  EXPECT_EQ(OptionsReader::lastFormat, u"OPTLINES-keep");
}

TEST_F(EngineLoadSave, ShownHeaderSavesAloneUnlessCompleteIsAsked) {
  ASSERT_TRUE(Load("body text\n", u"LINES"));
  TZqRTFDataBlock* header = engine.RTFData()->Get(zqIsHeader, zqraOnAllPages, u"");
  container_test::Fill(header, {u"header text"});
  engine.SetDisplayedText(header);
  // Drops the codes left by the load, so only those of the saves are compared below.
  control.states.clear();
  EXPECT_EQ(Save(u"LINES").find("body"), std::string::npos);
  EXPECT_NE(Save(u"LINES").find("header text"), std::string::npos);
  const std::string complete = Save(u"LINES-always_save_complete");
  EXPECT_NE(complete.find("body text"), std::string::npos);
  EXPECT_EQ(complete.find("header"), std::string::npos);
  // Three saves ran, two plain and one complete, and each reports 4 followed by 5.
  EXPECT_EQ(control.states, (std::vector<int32_t>{4, 5, 4, 5, 4, 5}));
}

TEST_F(EngineLoadSave, LoadTellsTheEditorAndPassesFailuresOn) {
  ASSERT_TRUE(Load("one\n", u"LINES"));
  EXPECT_EQ(control.states, (std::vector<int32_t>{2, 3}));
  control.states.clear();
  EXPECT_THROW(Load(Utf16BE("two\n!fail\n"), u"LINES-zap2"), Exception);
  // A load reports 2 at its start and 3 only on success, so a raised exception leaves the 2
  // without its partner. The last paragraph shown is still the one from the earlier load.
  EXPECT_EQ(control.states, std::vector<int32_t>{2});
  EXPECT_EQ(container_test::Texts(engine.DisplayedText()).back(), u"one");
}

// At most one separator is removed, of either kind: "/tmp/a//" keeps its first trailing slash.
TEST(EngineFileLoadPathTest, OneTrailingSeparatorGoes) {
  TZqRTFEngineEdit engine(nullptr);
  struct Case {
    UnicodeString in, out;
  } cases[] = {
      {u"C:\\docs\\", u"C:\\docs"}, {u"/tmp/a//", u"/tmp/a/"}, {u"", u""}, {u"plain", u"plain"}};
  for (const Case& c : cases) {
    engine.SetFileLoadPath(c.in);
    EXPECT_EQ(engine.FileLoadPath(), c.out);
  }
}

TEST_F(EngineLoadSave, LoadShowsTheBodyWithoutTellingOtherEngines) {
  container_test::RecordingEngine watcher;
  TZqRTFDataCollectionBase* data = engine.RTFData();
  data->SetRTFEngine(&watcher, true);
  ASSERT_EQ(engine.DisplayedText(), nullptr);
  ASSERT_TRUE(Load("text\n", u"LINES"));
  EXPECT_EQ(engine.DisplayedText(), data->Body());
  for (int32_t code : watcher.Codes()) EXPECT_NE(code, zqnDisplayedBlockChanged);
  // The watcher is a local that dies before the fixture's engine and its data, so it has to be
  // detached here.
  data->SetRTFEngine(&watcher, false);
}
