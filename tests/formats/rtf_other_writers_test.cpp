// Files that other programs wrote: what they hold reads whole, and our
// RTF of it reads back with the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/rtl/strutils.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/formats/document_text.h"
#include "tests/formats/rtf_roundtrip_support.h"
#include "tests/formats/rtf_test_support.h"

namespace {

using rtf_test::RTFDocument;

// Fixture for tests that start from a file and compare documents as flat text. The base class
// supplies doc, the loading and the saving; the helpers here turn doc, or a second document read
// from its saved RTF, into the same kind of text dump, so two dumps can be compared as strings.
class RTFOtherWriters : public RTFDocument {
protected:
  std::string Text() { return document_text::DocumentText(doc); }
  // The name is relative to the other-writers folder of the test data; the file comes back as raw
  // bytes, ready to be passed to a load.
  static std::string Fixture(const std::string& name) {
    return rtf_test::ReadFile(rtf_test::DataPath("other-writers/" + name));
  }
  // The text of our RTF of the document, read back by our reader.
  std::string TextAfterOurSave() {
    const std::string written = Save(u"RTF");
    // The second document gets properties of its own, so fonts and attributes must come from the
    // written bytes and not from doc. They are declared first because the document holds a pointer
    // to them and is destroyed before them.
    TZqRTFProps againProps;
    TZqRTFDataCollectionBase again(&againProps);
    TMemoryStream stream;
    stream.Write(written.data(), static_cast<int64_t>(written.size()));
    // Writing leaves the stream at its end; without this step the reader would start there and
    // find nothing.
    stream.SetPosition(0);
    // An ASSERT cannot stand here, since gtest's fatal checks return without a value and this
    // function returns a string. After a failed load the function still goes on and returns what
    // the second document holds.
    EXPECT_TRUE(again.LoadFromStream(stream, u"RTF", false));
    return document_text::DocumentText(again);
  }
};

// ------------------------------------------------------------ reading

struct OtherWriterCase {
  // Becomes the last part of the gtest name through the lambda at the end of the list, so it must
  // be unique and made of letters and digits.
  const char* name;
  // A std::string, unlike its neighbours, because several cases build their input by joining
  // kJapaneseDocument and a body.
  std::string rtf;
  // The format name passed to the load. It can carry an option, as in RTF-codepage1251.
  const char16_t* format;
  const char* text;  // paragraphs joined by "|"
};

// gtest makes a new fixture object for each case, so no document state passes from one case to the
// next.
class RTFOtherWriterText : public RTFDocument,
                           public ::testing::WithParamInterface<OtherWriterCase> {};

TEST_P(RTFOtherWriterText, ReadsWhatTheWriterMeant) {
  const OtherWriterCase& c = GetParam();
  ASSERT_TRUE(LoadRTF(c.rtf, c.format));
  EXPECT_EQ(Joined(), c.text);
}

// Left open on purpose: the last two braces close the entry of f2 and the font table, not the
// document, so each case appends its body and the final brace. The three fonts differ in charset:
// f0 is Western, f1 Japanese, and f2 names none.
const std::string kJapaneseDocument =
    "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset0 Times;}{\\f1\\fcharset128 Mincho;}"
    "{\\f2 Plain;}}";

INSTANTIATE_TEST_SUITE_P(
    Writers, RTFOtherWriterText,
    ::testing::Values(
        // Field words followed by their argument without a blank.
        OtherWriterCase{"QuotedLinkTarget",
                        "{\\rtf1 at {\\field{\\*\\fldinst{HYPERLINK\n\"http://x.org/\"\n}}"
                        "{\\fldrslt{\\ul the site}}}.}",
                        u"RTF", "at the site."},
        OtherWriterCase{"SwitchAfterPage",
                        "{\\rtf1 page {\\field{\\*\\fldinst PAGE\\\\* MERGEFORMAT}{\\fldrslt 3}}}",
                        u"RTF", "page "},
        // The font's charset decides the page of 8-bit text; ANSI is 1252.
        OtherWriterCase{"AnsiFontInAJapaneseDocument",
                        kJapaneseDocument + "\\f0 espa\\'f1ola \\'93This\\'94}", u"RTF",
                        "espa\u00F1ola \u201CThis\u201D"},
        OtherWriterCase{"JapaneseFont", kJapaneseDocument + "\\f1 \\'83\\'65\\'83\\'58\\'83\\'67}",
                        u"RTF", "\u30C6\u30B9\u30C8"},
        OtherWriterCase{"FontWithoutCharsetTakesTheDocumentPage",
                        kJapaneseDocument + "\\f2 \\'83\\'65}", u"RTF", "\u30C6"},
        OtherWriterCase{"PlainReturnsToTheDefaultFontsPage",
                        kJapaneseDocument + "\\f1 \\'83\\'65\\plain \\'e9}", u"RTF",
                        "\u30C6\u00E9"},
        OtherWriterCase{"CodePageOptionOverridesTheFont",
                        "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Times;}}\\f0 \\'e9}",
                        u"RTF-codepage1251", "\u0439"},
        OtherWriterCase{"UnicodeC1ControlIsNoEuro", "{\\rtf1 a\\u128?b\\'80}", u"RTF",
                        "a\u0080b\u20AC"},
        // Mac files.
        OtherWriterCase{"MacRomanDocument", "{\\rtf0 \\mac \\deff3 lanc\\'8e qu\\'d5il}", u"RTF",
                        "lanc\u00E9 qu\u2019il"},
        OtherWriterCase{"MacRomanFontCharset",
                        "{\\rtf1{\\fonttbl{\\f0\\fcharset77 Times;}}\\f0 lanc\\'8e}", u"RTF",
                        "lanc\u00E9"},
        OtherWriterCase{
            "SameAsTheDocumentCharset",
            "{\\rtf1\\mac\\ansicpg10000{\\fonttbl{\\f4\\fcharset256 Times;}}\\f4 \\'8e}", u"RTF",
            "\u00E9"},
        OtherWriterCase{"MacJapanese",
                        "{\\rtf1\\ansicpg10001{\\fonttbl{\\f0\\fcharset78 Osaka;}}\\f0 "
                        "\\'83\\'65\\'83\\'58\\'83\\'67\\'fd}",
                        u"RTF", "\u30C6\u30B9\u30C8\u00A9"},
        OtherWriterCase{"MacSimplifiedChinese",
                        "{\\rtf1{\\fonttbl{\\f0\\fcharset80 Song;}}\\f0 \\'d6\\'d0\\'ce\\'c4}",
                        u"RTF", "\u4E2D\u6587"},
        // Destinations that hold nothing for us, with or without "\\*",
        // and with the backslash of "\\*" lost.
        OtherWriterCase{"ForeignDestinations",
                        "{\\rtf1{\\*\\themedata 504b0304}{*\\colorschememapping 3c3f786d}"
                        "{\\latentstyles\\lsdstimax376{\\lsdlockedexcept \\lsdqformat1 Normal;}}"
                        "{\\datastore 0105}{\\mmathPr\\mmathFont34}{\\rsidtbl \\rsid1}body}",
                        u"RTF", "body"},
        OtherWriterCase{"StarAfterABraceThatIsText", "{\\rtf1 a{*b}c{*}d}", u"RTF", "a*bc*d"},
        // Typographic characters.
        OtherWriterCase{"Quotes", "{\\rtf1 \\lquote a\\rquote  \\ldblquote b\\rdblquote}", u"RTF",
                        "\u2018a\u2019 \u201Cb\u201D"}),
    [](const ::testing::TestParamInfo<OtherWriterCase>& info) { return info.param.name; });

TEST_F(RTFOtherWriters, ASectionWithoutBreakWordStartsAPageWithItsOwnHeader) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Serif;}}\n"
              "\\sectd{\\header\\pard\\plain\\qc\\f0 Header one\\par}\n"
              "\\pard\\plain\\f0 Body one.\\par\n"
              "\\sect\\sectd{\\header\\pard\\plain\\qc\\f0 Header two\\par}\n"
              "\\pard\\plain\\f0 Body two.\\par\n}"));
  // Index 1 is the second body paragraph: the header paragraphs sit in blocks of their own and do
  // not count.
  TParagraph* second = Par(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->WideText(), u"Body two.");
  EXPECT_TRUE(second->prop.Contains(paprNewSection));
  // The input has no \sbk word, and RTF's default for a section is to begin on a new page, so both
  // marks are expected.
  EXPECT_TRUE(second->prop.Contains(paprNewPage));
  int headers = 0;
  for (int32_t i = 0; i < doc.Count(); ++i) {
    TZqRTFDataBlock* block = doc.GetItem(i);
    if (block->Kind() != zqIsHeader) continue;
    ++headers;
    if (block->_FFirstPar()->WideText() == u"Header two") {
      // A header belongs to its section by ID, so the block must carry the ID that the section's
      // paragraph has.
      EXPECT_EQ(block->UsedForSectionID(), second->SectionID);
    }
  }
  // Two blocks show that the second header neither replaced the first nor was joined to it.
  EXPECT_EQ(headers, 2);
}

TEST_F(RTFOtherWriters, MacFileWithUpperRangesReadsEveryCharacterItNames) {
  // Each line of these files (RtfPipe's tests, from rtf2xml; MIT) is a Mac
  // Roman character, a colon and its Unicode code.
  // A few lines of the files give a wrong code (0D28 for U+02D8); 0xDB is
  // the currency sign in the Mac Roman table of this system, as in the
  // older tables, where the files expect the euro of later ones.
  const std::u16string wrongInTheFile[] = {u"\u02D8:0D28", u"\u02D9:0D29", u"\u02DA:0D2A",
                                           u"\u00A4:20AC"};
  for (const char* name : {"mac_upper_ranges.rtf", "mac_upper_ranges_hex.rtf"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(LoadRTF(Fixture(name)));
    int lines = 0;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      const UnicodeString text = p->WideText();
      // Only lines of one character, a colon and four hex digits are data, six UTF-16 units in
      // all; headings and other lines are passed over.
      if (text.size() != 6 || text[1] != u':') continue;
      if (std::find(std::begin(wrongInTheFile), std::end(wrongInTheFile), text) !=
          std::end(wrongInTheFile)) {
        continue;
      }
      ++lines;
      // The "$" prefix makes StrToInt read hexadecimal. For the line "é:00E9" the part from index
      // 2 is "00E9", which gives 233, the code of the first character.
      EXPECT_EQ(static_cast<int>(text[0]), StrToInt(u"$" + text.substr(2))) << Utf8Encode(text);
    }
    // The filters above could pass over every line and leave nothing compared, so a minimum number
    // of checked lines is required for each file.
    EXPECT_GE(lines, 70);
  }
}

TEST_F(RTFOtherWriters, FootnoteNumbersAreNotTheirText) {
  ASSERT_TRUE(LoadRTF(Fixture("footnotes_chftn.rtf")));
  // The dump shows a note inside the text at its anchor. No number may stand between "footnote :"
  // and "See", nor before the anchor in the body.
  EXPECT_EQ(Text(),
            "block 0 0 \n0.0|so called minority languages, as in North America<footnote : See "
            "Navajo Made Easier>, and Europe<footnote : See Luxembourgish> to name two.|\n");
}

TEST_F(RTFOtherWriters, EveryFileComesBackFromOurRtfWithItsText) {
  const std::filesystem::path folder(rtf_test::DataPath("other-writers"));
  int files = 0;
  // Files are found by listing the folder, so a new .rtf file put there is tested without a change
  // here.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".rtf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    // One doc serves all the files, so it is emptied before each load.
    doc.Clear(true, true);
    // The registered reader, as for the text read back.
    ASSERT_TRUE(Load(rtf_test::ReadFile(entry.path().string()), u"RTF"));
    const std::string text = Text();
    // A dump ends a paragraph with a bar and a line break. Requiring one keeps two empty dumps
    // from counting as a match.
    EXPECT_NE(text.find("|\n"), std::string::npos);
    EXPECT_EQ(TextAfterOurSave(), text);
  }
  // With an empty folder the loop would compare nothing and still pass.
  EXPECT_GE(files, 8);
}

// ------------------------------------------------------------ writing

class RTFOtherReaders : public rtf_roundtrip::RtfDocument {};

TEST_F(RTFOtherReaders, FootnotesAreRealFootnotesWithTheirNumber) {
  TParagraph* par = Par(u"text");
  TZqTextObj* automatic = par->AppendNewObject(zqobjFootnote, 0);
  // "#" asks for automatic numbering: the writer puts \chftn both at the anchor and inside the
  // note. Other params, such as "*" below, go out as literal superscript text at the anchor, and
  // the note then holds its text alone.
  automatic->SetParams(u"#");
  automatic->SetSource(u"first");
  TZqTextObj* own = par->AppendNewObject(zqobjFootnote, 0);
  own->SetParams(u"*");
  own->SetSource(u"second");
  const std::string body = BodyOf(SaveRtf());
  // The \* mark tells a reader that it may skip a destination it does not know, so a real footnote
  // must go out without it.
  EXPECT_EQ(body.find("\\*\\footnote"), std::string::npos) << body;
  EXPECT_NE(body.find("{\\super\\chftn}{\\footnote\\pard\\plain\\widctlpar{\\super\\chftn} first}"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("{\\super *}{\\footnote\\pard\\plain\\widctlpar second}"), std::string::npos)
      << body;
  // "#" is a marker of the model and must not reach the file as text.
  EXPECT_EQ(body.find('#'), std::string::npos) << body;
}

TEST_F(RTFOtherReaders, CharactersGoOutInTheCodePageOfTheirFont) {
  // "Ê" in a Cyrillic font is no byte of that font's page; "Ж" is.
  TZqCharAttr cyrillic;
  cyrillic.Set(ZqAT_CharFont, props.AddFontName(u"Arial"));
  // 204 is the Windows Cyrillic charset, whose code page is 1251.
  cyrillic.Set(ZqAT_CharCharset, 204);
  Par(u"\u00CA\u0416", static_cast<uint32_t>(props.Attributes()->GetIndex(cyrillic)));
  // In the Western default font; U+0080 is no byte of 1252.
  Par(u"\u00E9\u0080\u2018q\u201D");
  const std::string body = BodyOf(SaveRtf());
  EXPECT_NE(body.find("\\u202 ?\\'C6"), std::string::npos) << body;
  // E9 is a byte of 1252 and U+0080 is not. The curly quotes go out as control words, not as
  // bytes.
  EXPECT_NE(body.find("\\'E9\\u128 ?\\lquote q\\rdblquote"), std::string::npos) << body;
}

TEST_F(RTFOtherReaders, MacAndDocumentCharsetsAreWrittenAsWindowsCharsets) {
  const std::string input =
      "{\\rtf1\\mac\\ansicpg10000{\\fonttbl{\\f0\\fcharset256 Times;}{\\f1\\fcharset77 Geneva;}"
      "{\\f2\\fcharset78 Osaka;}}\\f0 a\\f1 b\\f2 c}";
  ASSERT_TRUE(Load(input, u"RTF"));
  // The whole file is searched, not just its body, because charsets are stated in the font table.
  const std::string written = Save(u"RTF");
  for (const char* bad : {"fcharset255", "fcharset256", "fcharset77", "fcharset78"}) {
    EXPECT_EQ(written.find(bad), std::string::npos) << bad << "\n" << written;
  }
  // Mac Japanese, 78, has a Windows counterpart, 128, and the font must keep its script by taking
  // it.
  EXPECT_NE(written.find("\\fcharset128 Osaka"), std::string::npos) << written;
}

TEST_F(RTFOtherReaders, ListParagraphsStateTheirLevelAndNumber) {
  TZqNumberGroupItems items{};
  // Fills items with the levels of a new group; a result above zero is needed before items[0] may
  // be used.
  ASSERT_GT(props.NumberStyles()->NewOutlineGroup({}, items, 0), 0);
  const int32_t group = items[0]->Number();
  const int32_t levels[] = {1, 2, 3, 3, 2, 1};
  for (const int32_t level : levels) {
    TParagraph* par = Par(u"item");
    par->ASet(ZqAT_NumberStyle, group);
    // Levels count from 1 in the model but from 0 in \ilvl, so level 1 is written as \ilvl0.
    par->ASet(ZqAT_NumberLevel, level);
  }
  Par(u"after");
  // A paragraph that names no level is on the group's first.
  Par(u"unnamed level")->ASet(ZqAT_NumberStyle, group);
  const std::string body = BodyOf(SaveRtf());
  // A missing level taken as 0 and lowered by one would be written as \ilvl-1.
  EXPECT_EQ(body.find("\\ilvl-"), std::string::npos) << body;
  // Each paragraph after a list paragraph starts with \pard.
  EXPECT_EQ(rtf_roundtrip::CountOf(body, "\\pard"), 6u) << body;
  std::string numbers;
  for (size_t at = body.find("{\\listtext"); at != std::string::npos;
       at = body.find("{\\listtext", at + 1)) {
    // The number lies between the last blank before \tab} and \tab} itself: "{\listtext\fs22
    // 1)\tab}" yields "1)".
    const size_t tab = body.find("\\tab}", at);
    const size_t blank = body.rfind(' ', tab);
    numbers += body.substr(blank + 1, tab - blank - 1) + " ";
  }
  // The second level goes on from a) to b) after the deeper items, and the first from 1) to 2).
  // The last paragraph, coming after plain text, starts again at 1).
  EXPECT_EQ(numbers, "1) a) i) ii) b) 2) 1) ") << body;
  EXPECT_NE(body.find("\\ls1\\ilvl0{\\listtext\\fs22 1)\\tab}\\plain\\fs22 unnamed"),
            std::string::npos)
      << body;
}

}  // namespace

namespace {

TEST_F(RTFOtherWriters, DashAndBulletObjectsAreTextWhereverTextIsAsked) {
  ASSERT_TRUE(LoadRTF("{\\rtf1 a\\emdash b\\endash c\\bullet d\\par}"));
  TParagraph* par = Par(0);
  ASSERT_NE(par, nullptr);
  // They stay objects of the paragraph...
  int objects = 0;
  for (int32_t i = 0; i < par->CharCount; ++i) objects += par->IsCharObject(i) ? 1 : 0;
  EXPECT_EQ(objects, 3);
  // ...and give their characters to the paragraph's text and to the plain
  // text writers.
  EXPECT_EQ(par->GetText(false, false, false), u"a\u2014b\u2013c\u2022d");
  // The literal is split after the byte order mark because a hex escape takes in every hex digit
  // that follows, and the "a" would become part of \xBF.
  EXPECT_EQ(Save(u"ANSI-utf8"),
            "\xEF\xBB\xBF"
            "a\u2014b\u2013c\u2022d");
  // The blank after each control word only ends the word; it is not text, which is why the plain
  // text above has none.
  EXPECT_NE(Save(u"RTF").find("a\\emdash b\\endash c\\bullet d"), std::string::npos);
}

}  // namespace
