#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFLoadLocator.h"
#include "source/model/ZqRTFProps.h"
#include "tests/model/loadsave_test_support.h"

namespace {

using container_test::Fill;
using container_test::Texts;
using loadsave_test::LineFormats;
using loadsave_test::ReadRest;

// Reader classes that only answer the class tests.
template <int N>
struct FakeReader {
  static const char16_t* ClassName();
  static bool AcceptsContent(const AnsiString& sample);
  static bool AcceptsFormatName(const UnicodeString& name);
};

bool Named(const UnicodeString& name, std::initializer_list<const char16_t*> names) {
  for (const char16_t* n : names) {
    if (SameText(name, n)) return true;
  }
  return false;
}

// Claims no content, so a result of kAnsi without the name ANSI means that the choice fell through
// to 8-bit text.
const TQuorvexReaderWriterClass kAnsi{u"TAnsiReader", [](const AnsiString&) { return false; },
                                      [](const UnicodeString& n) { return Named(n, {u"ANSI"}); },
                                      nullptr};
// rfind with position 0 tries only the start of the sample, so this is a prefix test: "{\rtf1 x}"
// passes, "x{\rtf" does not.
const TQuorvexReaderWriterClass kRtf{
    u"TRtfReader", [](const AnsiString& s) { return s.rfind("{\\rtf", 0) == 0; },
    [](const UnicodeString& n) { return Named(n, {u"RTF"}); }, nullptr};
const TQuorvexReaderWriterClass kMarkup{
    u"TZqHTMLReader", [](const AnsiString& s) { return s.find('<') != AnsiString::npos; },
    [](const UnicodeString& n) { return Named(n, {u"HTML"}); }, nullptr};
const TQuorvexReaderWriterClass kUnicode{
    u"TUniReader", [](const AnsiString&) { return false; },
    [](const UnicodeString& n) { return Named(n, {u"UNICODE"}); }, nullptr};
const TQuorvexReaderWriterClass kXml{u"TXmlReader", [](const AnsiString&) { return false; },
                                     [](const UnicodeString& n) { return Named(n, {u"XML"}); },
                                     nullptr};
const TQuorvexReaderWriterClass kHtmlWriter{
    u"TZqHTMLWriter", nullptr, [](const UnicodeString& n) { return Named(n, {u"HTML"}); }, nullptr};

// The base constructor has already registered the line reader and the writers when this one runs.
// The line reader is taken off first so that it can go back in at a chosen place in the list.
class FormatChoice : public LineFormats {
protected:
  FormatChoice() {
    // The markup reader is registered before the line reader on purpose:
    // by content it still comes last.
    env()->UnRegisterReader({Reader()});
    env()->RegisterReader({&kAnsi, &kRtf, &kMarkup, Reader(), &kUnicode, &kXml});
    env()->RegisterWriter({&kHtmlWriter});
  }
  ~FormatChoice() override {
    env()->UnRegisterReader({&kAnsi, &kRtf, &kMarkup, &kUnicode, &kXml});
    env()->RegisterReader({Reader()});
    env()->UnRegisterWriter({&kHtmlWriter});
  }
};

// A format name that a reader accepts wins over the content, and AUTO leaves the choice to content
// and extension. The XML rows are the exception to the order in the test's name: there the
// extension beats a sample that starts like RTF.
TEST_F(FormatChoice, ReaderByNameThenContentThenExtension) {
  struct Case {
    const char16_t* format;
    const char16_t* ext;
    std::string sample;
    const TQuorvexReaderWriterClass* expected;
  };
  // ".rtf-opt1,-opt2" has to lose its dot and everything from the first dash before it equals RTF.
  // "#lines <b>" is accepted by both the markup and the line reader, and the line reader must get
  // it. An extension counts with or without its dot, as ".htm" and "DOC" show.
  const Case cases[] = {
      {u"RTF", u"", "plain", &kRtf},
      {u".rtf-opt1,-opt2", u"", "plain", &kRtf},
      {u"AUTO", u"", "{\\rtf1 x}", &kRtf},
      {u"AUTO", u"", "<b>x</b>", &kMarkup},
      {u"AUTO", u"", "#lines <b>", ZqReaderWriterClassOf<loadsave_test::TLineReader>()},
      {u"AUTO", u".xml", "{\\rtf1", &kXml},
      {u"AUTO", u".XMLTAGS", "{\\rtf1", &kAnsi},
      {u"AUTO", u".htm", "plain", &kMarkup},
      {u"AUTO", u"DOC", "plain", &kRtf},
      {u"AUTO", u".lines", "plain", ZqReaderWriterClassOf<loadsave_test::TLineReader>()},
      {u"AUTO", u".zzz", "plain", &kAnsi},
      {u"", u"", "plain", &kAnsi},
      {u"NOPE", u"", "plain", &kAnsi},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    stream.Write(c.sample.data(), static_cast<int64_t>(c.sample.size()));
    // Write leaves the position behind the last byte, so without this step the detection would
    // find nothing left to read.
    stream.SetPosition(0);
    EXPECT_EQ(doc.GetReaderClass(stream, c.format, c.ext), c.expected)
        << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)) << " "
        << c.sample;
    // Detection reads a sample and must rewind, or the chosen reader would miss the start of the
    // input.
    EXPECT_EQ(stream.Position(), 0);
  }
}

// With AUTO or TXT in capitals the mark selects the UTF-16 reader and is consumed, so the position
// is 2 and reading starts at 'a'. Lower-case "auto" ignores the mark, falls to 8-bit text and
// leaves the position at 0.
TEST_F(FormatChoice, ByteOrderMarkOnlyForExactNames) {
  const uint8_t bytes[] = {0xFF, 0xFE, 'a', 0};
  for (const char16_t* format : {u"AUTO", u"TXT", u"auto"}) {
    TMemoryStream stream;
    stream.Write(bytes, sizeof bytes);
    stream.SetPosition(0);
    // The string view compares code units and so respects case, which SameText would not.
    const bool exact = format != std::u16string_view(u"auto");
    EXPECT_EQ(doc.GetReaderClass(stream, format, u""), exact ? &kUnicode : &kAnsi);
    EXPECT_EQ(stream.Position(), exact ? 2 : 0);
  }
}

// What no reader claims by name or content goes by its extension, or to
// 8-bit text, only when it may be text: packages, PDF files, pictures and
// bytes with code 0 that are no UTF-16 find no reader, so the load refuses
// them instead of showing garbage.
TEST_F(FormatChoice, UnclaimedBinaryInputHasNoReader) {
  using namespace std::string_literals;
  // Taking int values lets bytes above 127 and zeros stand in one list; appending them one by one
  // keeps the zeros, where a C string would end.
  const auto bytes = [](std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
  };
  // Splits each code unit into two bytes: U+4E00 becomes 00 4E in little endian and 4E 00 in big
  // endian. A character such as U+1F600 arrives as two surrogate units and gives four bytes.
  const auto utf16 = [](std::u16string_view text, bool bigEndian) {
    std::string s;
    for (char16_t c : text) {
      const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
      s += bigEndian ? hi : lo;
      s += bigEndian ? lo : hi;
    }
    return s;
  };
  std::string noise;
  // A fixed seed gives the same bytes on every run. The unsigned product wraps modulo 2^32 by
  // definition, and bits 16 to 23 are taken because the low bits of such a generator repeat after
  // short cycles.
  uint32_t seed = 12345;
  for (int i = 0; i < 600; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise += static_cast<char>((seed >> 16) & 0xFF);
  }
  // The stand-in markup reader claims any '<'.
  std::replace(noise.begin(), noise.end(), '<', 'x');
  // One zero at an odd and one at an even offset, so the zeros do not line up as the high bytes of
  // either UTF-16 order. They are set after the replacement and are there whatever the generator
  // gave.
  noise[7] = 0;
  noise[10] = 0;
  struct Case {
    std::string sample;
    const char16_t* ext;
    bool binary;
  };
  // Literals with zeros inside carry the s suffix, as a plain literal would be cut at its first
  // zero. The same noise is refused as .bin, .rtf and .doc but accepted as .lines, so only the
  // extension decides between those rows.
  const Case cases[] = {
      {"PK\x03\x04\x14\0\0\0mimetypeapplication/vnd.oasis"s, u".odt", true},
      {"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj", u".pdf", true},
      {bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0}), u"", true},
      {bytes({0x89, 'P', 'N', 'G', 13, 10, 0x1A, 10, 0, 0, 0, 13}), u".png", true},
      {bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}), u".jpg", true},
      {"GIF89a\x01\0\x01\0"s, u"", true},
      {noise, u"", true},
      {noise, u".bin", true},
      // Text in every encoding the text readers take stays text.
      {"plain words", u"", false},
      {"caf\xC3\xA9 \xE2\x80\x93 M\xC3\xA9xico", u".txt", false},
      {"\xEF\xBB\xBFwith a mark", u"", false},
      {"\xFF\xFE" + utf16(u"little \u4E00 endian", false), u".txt", false},
      {"\xFE\xFF" + utf16(u"big endian", true), u"", false},
      {utf16(u"no mark\r\n\u4E00\u3000 line", false), u"", false},
      {utf16(u"no mark \U0001F600 big", true), u".txt", false},
      {noise, u".rtf", true},
      {noise, u".doc", true},
      // What a reader claims by its extension goes to it.
      {noise, u".lines", false},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    stream.Write(c.sample.data(), static_cast<int64_t>(c.sample.size()));
    stream.SetPosition(0);
    // Lower-case "auto" keeps a byte order mark unread, which is why the position can be expected
    // at 0 for the marked samples too.
    const TZqReaderWriterClass got = doc.GetReaderClass(stream, u"auto", c.ext);
    if (c.binary) {
      EXPECT_EQ(got, nullptr) << c.sample.substr(0, 12);
    } else {
      EXPECT_NE(got, nullptr) << c.sample.substr(0, 12);
    }
    EXPECT_EQ(stream.Position(), 0);
  }
}

// An accepted name wins over the extension: "lines-x" with ".rtf" gives the line writer. RTF is
// the fallback for AUTO and for no name with no extension, but an unknown extension without a name
// gives no writer.
TEST_F(FormatChoice, WriterByNameExtensionOrRtf) {
  EXPECT_EQ(doc.GetWriterClass(u"", u".zzz"), nullptr);
  EXPECT_EQ(doc.GetWriterClass(u"AUTO", u".zzz"), RtfWriter());
  EXPECT_EQ(doc.GetWriterClass(u"", u"htm"), &kHtmlWriter);
  EXPECT_EQ(doc.GetWriterClass(u"", u""), RtfWriter());
  EXPECT_EQ(doc.GetWriterClass(u"lines-x", u".rtf"), Writer());

  TMemoryStream out;
  EXPECT_FALSE(doc.SaveToStream(nullptr, out, u"", u".zzz", 0, 0));
  // The flag tells a missing writer from other failed saves, and the next save that finds one must
  // clear it.
  EXPECT_TRUE(doc._EZqNoWriterClassFound);
  EXPECT_TRUE(doc.SaveToStream(nullptr, out, u"AUTO", u".zzz", 0, 0));
  EXPECT_FALSE(doc._EZqNoWriterClassFound);
  out.SetPosition(0);
  // The header comes from TRtfLikeWriter alone. Finding it at offset 0 also shows that the refused
  // save before it wrote nothing into the same stream.
  EXPECT_EQ(ReadRest(out).rfind("{rtf}", 0), 0u);
}

using Loading = LineFormats;

// Reads UTF-16 text from where the loader puts it: one paragraph.
class TUnicodeLineReader : public TZqCustomTextReader {
public:
  using TZqCustomTextReader::TZqCustomTextReader;
  static const char16_t* ClassNameOfClass() { return u"TUnicodeLineReader"; }
  // Never chosen by content, so under AUTO the byte order mark has to lead here.
  static bool AcceptsContent(const AnsiString&) { return false; }
  static bool AcceptsFormatName(const UnicodeString& name) { return SameText(name, u"UNICODE"); }
  TZqRTFDataBlock* Parse(TStream& stream) override {
    const std::string bytes = ReadRest(stream);
    // Halving the size drops an odd last byte. The copy below takes the bytes in the machine's own
    // order, without swapping.
    UnicodeString text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    // The text goes into a separate zqIsLoadedBody block, not into the body; moving it there is
    // the work of the load that called Parse.
    TZqRTFDataBlock* block = FRTFDataCollection->Append(zqIsLoadedBody, zqraIgnored, u"");
    block->AppendNewPar(true)->Insert(0, text, 0);
    return block;
  }
};

TEST_F(Loading, Utf16WithByteOrderMarkIsReadFromItsThirdByte) {
  TZqReaderWriterClass unicode = ZqReaderWriterClassOf<TUnicodeLineReader>();
  env()->RegisterReader({unicode});
  const char16_t text[] = u"\uFEFFh\u00e9";
  TMemoryStream stream;
  // Six bytes are the mark and two characters; the terminating zero of the array stays out.
  stream.Write(text, 6);
  stream.SetPosition(0);
  EXPECT_TRUE(doc.LoadFromStream(stream, u"AUTO", false));
  EXPECT_EQ(Texts(doc.Find(zqIsBody, zqraOnAllPages, 0, u"")),
            (std::vector<UnicodeString>{u"h\u00e9"}));
  // EXPECT checks go on after a mismatch, so a failed comparison above does not skip this step.
  env()->UnRegisterReader({unicode});
}

TEST_F(Loading, NewTextReplacesTheBody) {
  Fill(body, {u"old"});
  // Filling the body may notify the engine as well; the reset leaves only what the load causes.
  engine.Reset();
  EXPECT_TRUE(Load("#lines\na\nb", u"AUTO", false));
  // Looked up again because a replacing load may put another block in place of the one body points
  // to.
  TZqRTFDataBlock* newBody = doc.Find(zqIsBody, zqraOnAllPages, 0, u"");
  ASSERT_NE(newBody, nullptr);
  EXPECT_EQ(Texts(newBody), (std::vector<UnicodeString>{u"a", u"b"}));
  // A count of 1 means that neither the old body nor the reader's zqIsLoadedBody block is left
  // beside the new one.
  EXPECT_EQ(doc.Count(), 1);
  const auto codes = engine.Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), zqnTextLoaded), codes.end());
  EXPECT_EQ(Save(u"LINES"), "a\nb\n");
  EXPECT_FALSE(doc.Cursor()->Locked());
}

TEST_F(Loading, FailingReaderLeavesDocumentAndCursorAsTheyWere) {
  Fill(body, {u"x", u"yz"});
  TZqRTFDataBlock* header = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  Fill(header, {u"head"});
  TParagraph* second = body->_FFirstPar()->NextPar();
  doc.Cursor()->SetRTFData(body);
  doc.Cursor()->active_paragraph = second;
  doc.Cursor()->active_posinpar = 1;

  // When "!fail" throws, the reader has already appended a block holding "new". The count of 2,
  // body and header, shows that it was removed again. Both modes run on the same document, so the
  // second pass also starts from what the first left behind.
  for (bool insert : {false, true}) {
    EXPECT_THROW(Load("#lines\nnew\n!fail\n", u"AUTO", insert), Exception);
    EXPECT_EQ(doc.Count(), 2);
    EXPECT_EQ(doc.GetItem(0), body);
    EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"x", u"yz"}));
    EXPECT_EQ(Texts(header), (std::vector<UnicodeString>{u"head"}));
    EXPECT_EQ(doc.Cursor()->RTFData(), body);
    EXPECT_EQ(doc.Cursor()->active_paragraph, second);
    EXPECT_EQ(doc.Cursor()->active_posinpar, 1);
    EXPECT_FALSE(doc.Cursor()->Locked());
  }
  // Still usable: the next load works.
  EXPECT_TRUE(Load("#lines\nQ", u"AUTO", true));
  // The cursor still stands at position 1 of "yz", so Q lands between the two letters.
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"x", u"yQz"}));
}

TEST_F(Loading, MissingReaderOrPropertiesAreReported) {
  doc.Cursor()->SetLocked(false);
  Fill(body, {u"kept"});
  // The explicit length 6 keeps the two zeros at the end of the second input.
  for (const auto& [input, format] : {std::pair<std::string, const char16_t*>{"plain", u"NOSUCH"},
                                      {std::string("PK\x03\x04\0\0", 6), u"AUTO"}}) {
    try {
      Load(input, format, false);
      // FAIL records the failure and returns from the test, so it cannot be mistaken for the
      // exception caught below.
      FAIL() << "no reader should fit " << input;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"No matching reader class was found for input data!");
    }
    EXPECT_FALSE(doc.Cursor()->Locked());
    EXPECT_EQ(Texts(doc.Find(zqIsBody, zqraOnAllPages, 0, u"")), (std::vector<UnicodeString>{u"kept"}));
  }

  // A collection without MakeRTFProps. Its stream is empty too, so the missing properties have to
  // be reported ahead of any complaint about the input.
  TZqRTFDataCollectionBase bare;
  TMemoryStream stream;
  try {
    bare.LoadFromStream(stream, u"AUTO", false);
    FAIL() << "no properties";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"RTFProps were not initialized!\nIs call to MakeRTFProps missing?");
  }
}

TEST_F(Loading, InsertingAtTheCursor) {
  Fill(body, {u"hello world"});
  TParagraph* par = body->_FFirstPar();
  doc.Cursor()->SetRTFData(body);
  doc.Cursor()->active_paragraph = par;
  doc.Cursor()->active_posinpar = 5;
  // A single line joins the paragraph at the cursor: three characters at position 5 move it to 8.
  EXPECT_TRUE(Load("#lines\n+++", u"LINES", true));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"hello+++ world"}));
  EXPECT_EQ(doc.Cursor()->active_paragraph, par);
  EXPECT_EQ(doc.Cursor()->active_posinpar, 8);

  // Two lines split the paragraph at position 8. The first joins the text on the left, the last
  // takes over " world", and the cursor ends behind the "2".
  EXPECT_TRUE(Load("#lines\n1\n2", u"LINES", true));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"hello+++1", u"2 world"}));
  EXPECT_EQ(doc.Cursor()->active_paragraph, body->_FFirstPar()->NextPar());
  EXPECT_EQ(doc.Cursor()->active_posinpar, 1);
}

TEST_F(Loading, OneByOneTableIntoAnEmptyCellPastesItsContent) {
  Fill(body, {u"before"});
  TParagraph* table = body->CreateTable(body->_FFirstPar());
  TParagraph* row = table->AppendNewRow(true);
  TParagraph* cell = row->AppendNewCell(true);
  row->AppendNewCell(true)->Insert(0, u"other", 0);
  doc.Cursor()->SetRTFData(body);
  doc.Cursor()->active_paragraph = cell;
  doc.Cursor()->active_posinpar = 0;

  // "[inner]" is read as a table of one row and one cell. Its text goes into the cell at the
  // cursor, which stays the same object, and the cursor moves behind the five characters.
  EXPECT_TRUE(Load("#lines\n[inner]", u"LINES", true));
  EXPECT_EQ(cell->WideText(), u"inner");
  EXPECT_EQ(cell->ChildPar(), nullptr);  // no nested table
  EXPECT_EQ(table->RowCount(), 1);
  EXPECT_EQ(doc.Cursor()->active_paragraph, cell);
  EXPECT_EQ(doc.Cursor()->active_posinpar, 5);
}

TEST_F(Loading, TableIntoAnEmptyCellAsNewRows) {
  Fill(body, {u"before"});
  TParagraph* table = body->CreateTable(body->_FFirstPar());
  TParagraph* row = table->AppendNewRow(true);
  TParagraph* cell = row->AppendNewCell(true);
  doc.Cursor()->SetRTFData(body);
  doc.Cursor()->active_paragraph = cell;
  doc.Cursor()->active_posinpar = 0;
  // With this flag the same kind of one-cell input adds a row instead of filling the cell. The new
  // row goes above the cursor's, so the old cell moves from row 0 to row 1.
  doc.FInsertTextIntoNewRow = true;

  EXPECT_TRUE(Load("#lines\n[new]", u"LINES", true));
  ASSERT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->GetCell(0, 0)->WideText(), u"new");
  EXPECT_EQ(table->GetCell(1, 0), cell);
  EXPECT_EQ(doc.Cursor()->active_paragraph, cell);
}

TEST_F(Loading, LocatorRestrictsLoadsAndSaves) {
  Fill(body, {u"first", u"intro text", u"last"});
  TParagraph* intro = body->_FFirstPar()->NextPar();
  // The attribute holds a number, so the name has to pass through the string table of the
  // properties before a locator can find it.
  intro->ASet(ZqAT_PAR_NAME, props.AStringToNumber(u"Intro"));

  // An unknown prefix and an unknown name both make the load return false without an exception,
  // and the text stays as it was.
  EXPECT_FALSE(Load("#lines\nnew", u"X:Intro=LINES", false));
  EXPECT_FALSE(Load("#lines\nnew", u"@:Missing=LINES", false));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"first", u"intro text", u"last"}));

  EXPECT_TRUE(Load("#lines\nnew", u"@:Intro=LINES", false));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"first", u"new", u"last"}));
  // The paragraph is still found as Intro after its text was replaced, so the load has to keep the
  // name.
  EXPECT_EQ(Save(u"@:Intro=LINES"), "new\n");
  EXPECT_EQ(Save(u"X:Intro=LINES"), "");
  EXPECT_EQ(ZqSplitLocator(u"@:Intro").Format, u"");
}

TEST_F(Loading, SavingKeepsTheFileWhenTheWriterFails) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "zq_loadsave_backup";
  // Clears what an aborted run may have left, because the file count below must come out as
  // exactly 1.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const UnicodeString file = Utf8Decode((dir / "doc.txt").string());
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a save touches it.
  std::ofstream(dir / "doc.txt") << "original";
  Fill(body, {u"text"});
  auto contents = [&](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto save = [&](const UnicodeString& format, bool keep) {
    return ZqWriteFileWithBackup(
        file, keep, [&](TStream& s) { return doc.SaveToStream(nullptr, s, format, u"", 0, 0); });
  };

  // This writer flushes "partial" before it throws, so the original text must survive even though
  // output had begun.
  EXPECT_THROW(save(u"FAILW", false), Exception);
  EXPECT_EQ(contents(dir / "doc.txt"), "original");
  // No exception here: SaveToStream returns false when no writer fits, and the file must be kept
  // in that case as well.
  EXPECT_FALSE(save(u"NOWRITER", false));
  EXPECT_EQ(contents(dir / "doc.txt"), "original");
  // Only doc.txt may remain; a temporary or backup file left by the two failed saves would raise
  // the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  EXPECT_TRUE(save(u"LINES", true));
  EXPECT_EQ(contents(dir / "doc.txt"), "text\n");
  EXPECT_EQ(contents(dir / "doc.txt.~1~"), "original");
  // Without keep the file is replaced and no second numbered backup appears.
  EXPECT_TRUE(save(u"LINES", false));
  EXPECT_FALSE(fs::exists(dir / "doc.txt.~2~"));
  fs::remove_all(dir);
}

TEST_F(Loading, LinkedResourcesComeFromBesideTheDocument) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "zq_loadsave_css";
  fs::create_directories(dir);
  std::ofstream(dir / "style.css") << "p{}";
  const fs::path cwd = fs::current_path();
  const UnicodeString loadPath = Utf8Decode(dir.string()) + u"/";
  EXPECT_EQ(doc.RequestHTTPString(nullptr, loadPath, u"style.css"), "p{}");
  EXPECT_EQ(doc.RequestHTTPString(nullptr, loadPath, u"missing.css"), "");
  // The style sheet must be found through loadPath, without a lasting change of the process-wide
  // current directory.
  EXPECT_EQ(fs::current_path(), cwd);

  // With handled set, the event's result is used although style.css still exists on disk.
  doc.FOnRequestHTTPString = [](TZqRTFDataCollectionBase*, TZqCustomTextReader*,
                                const UnicodeString&, const UnicodeString&, AnsiString& result,
                                bool& handled) {
    result = "from event";
    handled = true;
  };
  EXPECT_EQ(doc.RequestHTTPString(nullptr, loadPath, u"style.css"), "from event");
  fs::remove_all(dir);
}

}  // namespace
