// The DOCX package: its members, content types, relationships, the
// property and settings parts, footnotes, options, and the element writer
// with its escaping.
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/formats/docx/ZqIoWrtDOCX.h"
#include "tests/formats/docx_reader_support.h"
#include "tests/formats/docx_writer_support.h"

namespace {

using docx_writer_test::Package;
using docx_writer_test::SaveDocx;
using docx_writer_test::Unzip;

// The fixture's base supplies `doc` and Body(), the same ones the reader's tests use, so these
// tests write documents set up the way those tests set them up.
class DocxWriterPackage : public docx_test::DocxDocument {};

TEST_F(DocxWriterPackage, AnEmptyDocumentIsAValidPackage) {
  Body();
  const std::string bytes = SaveDocx(doc);
  ASSERT_FALSE(bytes.empty());
  const Package p = Unzip(bytes);
  std::vector<std::string> names = p.names;
  std::sort(names.begin(), names.end());
  // The list is exact, so an additional part such as numbering or footnotes in an empty document
  // fails the test. It has to stay in byte order to match the sorted names: "[" sorts before "_",
  // and "docProp" before "document" because capitals come first.
  const std::vector<std::string> expected = {
      "[Content_Types].xml",  "_rels/.rels",           "word/_rels/document.xml.rels",
      "word/docProp/app.xml", "word/docProp/core.xml", "word/document.xml",
      "word/settings.xml",    "word/styles.xml"};
  EXPECT_EQ(names, expected);
  docx_writer_test::ExpectWellFormed(p);
  // Our reader opens it again.
  docx_test::FreshDocument again;
  // LoadInto gives back its error as text, so an empty string is the success value here and in the
  // tests below.
  EXPECT_EQ(docx_test::LoadInto(again.doc, bytes, u"DOCX"), "");
}

}  // namespace

namespace {

// A writer whose footnote objects refer to their blocks the way the body
// writer does, so that the package's footnote part can be checked here.
class FootnoteWriter : public TZqDOCXWriter {
public:
  using TZqDOCXWriter::TZqDOCXWriter;
  // Objects that are not footnotes go to the base writer unchanged. A footnote is resolved to its
  // text block by name, the block is queued in FFootnotes for the footnote part, and only a
  // numbered reference goes into the body.
  bool WriteObject(TZqTextObj* obj, TParagraph* par, int32_t pos) override {
    if (obj->ObjType() != zqobjFootnote) return TZqDOCXWriter::WriteObject(obj, par, pos);
    TZqRTFDataBlock* block = FRTFDataCollection->Find(zqIsFootnote, zqraOnAllPages, 0, obj->Name());
    // A footnote object without a block counts as handled: nothing is written and no number is
    // used up, so the ids that follow stay without gaps.
    if (block == nullptr) return true;
    // The push has to come before the reference is written, because the id is the new size of the
    // list. The first note gets 1 and the third gets 3, which are the ids the test looks for in
    // the footnote part.
    FFootnotes.push_back(block);
    FTempDocumentStream->OpenWTag(zqdocx_r);
    FTempDocumentStream->WriteProperty(zqdocx_footnoteReference, "id",
                                       static_cast<int64_t>(FFootnotes.size()));
    FTempDocumentStream->CloseWTag(zqdocx_r);
    return true;
  }
};

// Takes the writer from the caller rather than making one, so that a derived writer can be tested.
// A failed WriteText is recorded as a test failure, but the bytes written so far are still
// returned.
std::string SaveWith(TZqCustomTextWriter& w, TZqRTFDataCollectionBase& doc,
                     const UnicodeString& options = u"DOCX") {
  w.SetOptions(options);
  TMemoryStream s;
  EXPECT_TRUE(w.WriteText(s, doc.Get(zqIsBody, zqraOnAllPages, u""), 0, 0, nullptr, nullptr));
  return formats_test::StreamBytes(s);
}

TEST_F(DocxWriterPackage, FootnotesShareOnePartWithOneSeparator) {
  // One note and three notes must give the same single set of separators; a writer that repeated
  // them for each note would pass with one note and fail with three.
  for (const int notes : {1, 3}) {
    SCOPED_TRACE(notes);
    docx_test::FreshDocument d;
    TParagraph* par = d.doc.Get(zqIsBody, zqraOnAllPages, u"")->AppendNewPar(true);
    par->Insert(0, u"text", 0);
    for (int i = 0; i < notes; ++i) {
      TZqTextObj* note = par->AppendNewObject(zqobjFootnote, 0);
      const UnicodeString name = u"FOOT_" + IntToStr(i);
      // The object and its block are tied together only by this name, for example FOOT_0. It must
      // equal the name passed to Append below, or WriteObject finds no block and drops the note.
      note->SetName(name);
      d.doc.Append(zqIsFootnote, zqraOnAllPages, name)
          ->FirstPar()
          ->Insert(0, u"note " + IntToStr(i), 0);
    }
    FootnoteWriter w(&d.doc);
    const Package p = Unzip(SaveWith(w, d.doc));
    ASSERT_TRUE(p.Has("word/footnotes.xml"));
    EXPECT_TRUE(p.Has("word/_rels/footnotes.xml.rels"));
    const std::string& xml = p["word/footnotes.xml"];
    EXPECT_EQ(docx_writer_test::Count(xml, "w:type=\"continuationSeparator\" w:id=\"-1\""), 1);
    EXPECT_EQ(docx_writer_test::Count(xml, "<?xml"), 1);
    // The continuation separator has w:type ahead of its w:id, so this pattern does not match it
    // and the count covers the notes themselves.
    EXPECT_EQ(docx_writer_test::Count(xml, "<w:footnote w:id="), notes);
    for (int i = 0; i < notes; ++i) {
      // Ids start at 1 while the texts count from 0, so "note 0" belongs to id 1. The closing
      // quote in the pattern keeps id 1 from matching an id such as 10.
      EXPECT_NE(xml.find("<w:footnote w:id=\"" + std::to_string(i + 1) + "\""), std::string::npos);
      EXPECT_NE(xml.find("note " + std::to_string(i)), std::string::npos);
    }
    EXPECT_NE(p["[Content_Types].xml"].find("PartName=\"/word/footnotes.xml\""), std::string::npos);
    EXPECT_NE(p["word/_rels/document.xml.rels"].find("Target=\"footnotes.xml\""),
              std::string::npos);
    docx_writer_test::ExpectWellFormed(p);
    // Our reader finds the notes again.
    docx_test::FreshDocument again;
    // The same writer saves a second time here, so the reader gets what w writes after it has
    // already collected footnotes once.
    ASSERT_EQ(docx_test::LoadInto(again.doc, SaveWith(w, d.doc), u"DOCX"), "");
    int blocks = 0;
    for (int32_t i = 0; i < again.doc.Count(); ++i)
      blocks += again.doc.GetItem(i)->Kind() == zqIsFootnote;
    EXPECT_EQ(blocks, notes);
  }
}

// One row of the table below: the document is saved under `format`, then the part `member` must
// contain each string of `present` and none of `absent`.
struct OptionCase {
  const char* name;
  UnicodeString format;
  // May be left empty when the plain one-paragraph document is enough. The test checks for that
  // first, since calling an empty std::function throws.
  std::function<void(TZqRTFDataCollectionBase&)> build;
  const char* member;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

class DocxWriterParts : public ::testing::TestWithParam<OptionCase> {};

TEST_P(DocxWriterParts, WritesThePart) {
  const OptionCase& c = GetParam();
  docx_test::FreshDocument d;
  d.doc.Get(zqIsBody, zqraOnAllPages, u"")->AppendNewPar(true)->Insert(0, u"x", 0);
  if (c.build) c.build(d.doc);
  const Package p = Unzip(SaveDocx(d.doc, c.format));
  const std::string& xml = p[c.member];
  // Stops here because an empty part would pass all the `absent` checks without proving anything.
  ASSERT_FALSE(xml.empty()) << c.member;
  for (const std::string& s : c.present)
    EXPECT_NE(xml.find(s), std::string::npos) << s << "\n" << xml;
  for (const std::string& s : c.absent)
    EXPECT_EQ(xml.find(s), std::string::npos) << s << "\n" << xml;
  docx_writer_test::ExpectWellFormed(p);
}

// The strings are matched literally, so attribute order and spacing count. The track changes row
// also fixes the order of elements, with trackRevisions directly before defaultTabStop. Rows that
// list a property or part under `absent` check that it is left out altogether when the document
// has no use for it.
const OptionCase kPartCases[] = {
    {"escaped title",
     u"DOCX",
     [](TZqRTFDataCollectionBase& doc) {
       doc.RTFVariables()->SetString(u"title", u"Tom & Jerry's <show>");
       doc.RTFVariables()->SetString(u"author", u"\u00C9mile \"E\"");
     },
     "word/docProp/core.xml",
     {"<dc:title>Tom &amp; Jerry&apos;s &lt;show&gt;</dc:title>",
      "<dc:creator>\xC3\x89mile &quot;E&quot;</dc:creator>"},
     {"<dc:subject>"}},
    {"company in the extended properties",
     u"DOCX",
     [](TZqRTFDataCollectionBase& doc) { doc.RTFVariables()->SetString(u"Company", u"A&B"); },
     "word/docProp/app.xml",
     {"<Company>A&amp;B</Company>", "<AppVersion>1.0000</AppVersion>"},
     {"<HyperlinkBase>"}},
    {"settings without track changes",
     u"DOCX",
     {},
     "word/settings.xml",
     {"<w:defaultTabStop w:val=\""},
     {"trackRevisions"}},
    {"settings with track changes",
     u"DOCX-activatetrackchanges",
     {},
     "word/settings.xml",
     {"<w:trackRevisions/><w:defaultTabStop"},
     {}},
    {"content types of every part",
     u"DOCX",
     {},
     "[Content_Types].xml",
     {"<Default Extension=\"rels\"", "<Default Extension=\"png\" ContentType=\"image/png\"/>",
      "PartName=\"/word/document.xml\"", "PartName=\"/word/styles.xml\"",
      "PartName=\"/word/settings.xml\"", "PartName=\"/word/docProp/core.xml\"",
      "PartName=\"/word/docProp/app.xml\""},
     {"numbering.xml", "footnotes.xml"}},
    {"package relationships",
     u"DOCX",
     {},
     "_rels/.rels",
     {"Id=\"rId0\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "officeDocument\" Target=\"word/document.xml\"",
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "extended-properties\" Target=\"word/docProp/app.xml\"",
      "Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
      "core-properties\" Target=\"word/docProp/core.xml\""},
     {}},
    {"main part relationships",
     u"DOCX",
     {},
     "word/_rels/document.xml.rels",
     {"Target=\"settings.xml\"", "Target=\"styles.xml\""},
     {"numbering"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DocxWriterParts, ::testing::ValuesIn(kPartCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "escaped title" becomes "escaped_title". Two case names
                           // that differ only in blanks or punctuation would collide, and names
                           // must be unique.
                           std::string n;
                           for (const char* c = info.param.name; *c != 0; ++c) {
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return n;
                         });

TEST(DocxWriterOptions, OptionsAreReadFromTheFormatName) {
  struct Case {
    UnicodeString format;
    bool lock, noStrings, track;
  };
  // The third row covers both a different letter case and a second option after a comma. Each row
  // checks all three flags, so an option that switches on another one is noticed too.
  const Case cases[] = {{u"DOCX", false, false, false},
                        {u"DOCX-lockfields", true, false, false},
                        {u"docx-LockFields,-dontwritezqatstrings", true, true, false},
                        {u"DOCX-activatetrackchanges", false, false, true}};
  for (const Case& c : cases) {
    docx_test::FreshDocument d;
    TZqDOCXWriter w(&d.doc);
    w.SetOptions(c.format);
    EXPECT_EQ(w.FOptLockFields, c.lock) << Utf8Encode(c.format);
    EXPECT_EQ(w.FOptDontWriteZQATStrings, c.noStrings) << Utf8Encode(c.format);
    EXPECT_EQ(w.FOptActivateTrackChanges, c.track) << Utf8Encode(c.format);
  }
  EXPECT_TRUE(TZqDOCXWriter::AcceptsFormatName(u"docx"));
  EXPECT_FALSE(TZqDOCXWriter::AcceptsFormatName(u"doc"));
  // This switch is global and would affect later tests in the same process, so it is set back
  // right after the check. The check is an EXPECT, which lets the test run on to the reset even
  // when it fails.
  ZqDOCXDisabled = true;
  EXPECT_FALSE(TZqDOCXWriter::AcceptsFormatName(u"DOCX"));
  ZqDOCXDisabled = false;
}

TEST(DocxWriterOptions, WithoutPropertyStringsNoBookmarksAreWritten) {
  docx_test::FreshDocument d;
  TParagraph* p = d.doc.Get(zqIsBody, zqraOnAllPages, u"")->AppendNewPar(true);
  p->SetName(u"name");
  // Both saves come from the same named paragraph and differ only in the option. The first proves
  // that the name does produce a property string, without which the second check would mean
  // nothing.
  const Package with = Unzip(SaveDocx(d.doc));
  const Package without = Unzip(SaveDocx(d.doc, u"DOCX-dontwritezqatstrings"));
  EXPECT_NE(with["word/document.xml"].find("zq$par_basename=name"), std::string::npos);
  EXPECT_EQ(without["word/document.xml"].find("bookmarkStart"), std::string::npos);
}

// The element writer: nesting, balance and the escaping of texts.
TEST(DocxWriterOut, ElementsNestAndBalance) {
  TZqDOCXWriterOut out;
  out.OpenWTag(zqdocx_p, "w:rsid=\"1\"");
  EXPECT_TRUE(out.HasOpenTag(zqdocx_p));
  // The quotes, angle brackets and ampersand come out as entities, while the control character
  // U+0001 vanishes from the value.
  out.WriteProperty(zqdocx_jc, "val", std::u16string(u"a\"<&>'\x01"));
  out.WritePropertyDXA(zqdocx_tcW, "w", 10);
  // Each character becomes two lower-case hex digits, so U+0001 and U+00FF give "01ff". A
  // character above U+00FF has no such form and raises the range error checked below.
  out.WriteHexString(std::u16string(u"\x01\xFF"));
  out.CloseWTag(zqdocx_p);
  EXPECT_FALSE(out.HasOpenTag(zqdocx_p));
  EXPECT_EQ(out.Text(),
            "<w:p w:rsid=\"1\"><w:jc w:val=\"a&quot;&lt;&amp;&gt;&apos;\"/>"
            "<w:tcW w:w=\"10\" w:type=\"dxa\"/>01ff</w:p>");

  struct ErrorCase {
    std::function<void(TZqDOCXWriterOut&)> act;
    std::string message;
  };
  const ErrorCase errors[] = {
      {[](TZqDOCXWriterOut& o) { o.CloseWTag(zqdocx_p); }, "No tag is open"},
      {[](TZqDOCXWriterOut& o) {
         o.OpenWTag(zqdocx_p);
         o.CloseWTag(zqdocx_r);
       },
       "Tag mismatch, expected p, got r"},
      {[](TZqDOCXWriterOut& o) {
         // The limit is 301 open tags, so the 302nd is the one that throws. The loop at the end of
         // this test opens exactly 301 to check the other side of that limit.
         for (int i = 0; i < 302; ++i) o.OpenWTag(zqdocx_p);
       },
       "Tag nesting too deep"},
      {[](TZqDOCXWriterOut& o) { o.WriteHexString(std::u16string(u"\x100")); },
       "Character code out of range"},
  };
  for (const ErrorCase& e : errors) {
    // A fresh writer for each case, so tags left open by one error do not change the message of
    // the next.
    TZqDOCXWriterOut o;
    try {
      e.act(o);
      ADD_FAILURE() << "no error: " << e.message;
    } catch (const Exception& x) {
      EXPECT_EQ(Utf8Encode(x.Message()), e.message);
    }
  }
  TZqDOCXWriterOut deep;
  for (int i = 0; i < 301; ++i) deep.OpenWTag(zqdocx_p);
  EXPECT_EQ(deep.Depth(), 301);
}

TEST(DocxWriterOut, EscapingKeepsOnlyWhatXmlAllows) {
  struct Case {
    std::u16string text;
    // True keeps characters beyond ASCII as UTF-8; false turns them into decimal references. A
    // surrogate pair becomes one reference for the whole character, so U+1F600 gives &#128512; and
    // not two halves.
    bool keepHigh;
    std::string expected;
  };
  // The text with a zero character is built with an explicit length of 3, since a plain literal
  // would end at the zero and leave only "x". Tab, line feed and carriage return are the control
  // characters that survive; lone surrogate halves, U+FFFE and U+FFFF are dropped.
  const Case cases[] = {
      {u"a&b", true, "a&amp;b"},
      {u"\t\n\r", true, "\t\n\r"},
      {std::u16string(u"x\x00y", 3), true, "xy"},
      {u"\x0B\x0C\x1F", true, ""},
      {u"\xD800z", true, "z"},  // lone high half
      {u"z\xDC00", true, "z"},  // lone low half
      {u"\xFFFE\xFFFF", true, ""},
      {u"\U0001F600", true, "\xF0\x9F\x98\x80"},
      {u"\u00E9", true, "\xC3\xA9"},
      {u"\u00E9", false, "&#233;"},
      {u"\U0001F600", false, "&#128512;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DOCXEscape(c.text, c.keepHigh), c.expected);
  }
}

// A failure inside a table row carries the row's text.
TEST(DocxWriterOut, RowErrorsNameTheRow) {
  class FailingWriter : public TZqDOCXWriter {
  public:
    using TZqDOCXWriter::TZqDOCXWriter;
    bool WriteParText(TParagraph* par, int32_t from, int32_t to, int32_t attr) override {
      // Closing a run that is not the innermost open tag raises the tag error on purpose. The "!"
      // selects the paragraph that fails, and the length is tested first because an empty
      // paragraph has no first character.
      if (par->CharCount > 0 && par->CharItem[0] == u'!') FTempDocumentStream->CloseWTag(zqdocx_r);
      return TZqDOCXWriter::WriteParText(par, from, to, attr);
    }
  };
  docx_test::FreshDocument d;
  TZqRTFDataBlock* body = d.doc.Get(zqIsBody, zqraOnAllPages, u"");
  TParagraph* table = body->AppendNewPar(true);
  table->SetParagraphType(zqIsTable);
  TParagraph* row = table->AppendChild(new TParagraph(body));
  row->SetParagraphType(zqIsTableRow);
  // The first cell is written without trouble and the second one fails. The message must still
  // hold both texts, which shows that it names the whole row and not just the failing cell.
  for (const char16_t* text : {u"cell one", u"!two"}) {
    TParagraph* cell = row->AppendChild(new TParagraph(body));
    cell->prop.Include(paprIsTable);
    cell->Insert(0, text, 0);
  }
  FailingWriter w(&d.doc);
  TMemoryStream s;
  try {
    w.WriteText(s, body, 0, 0, nullptr, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // A carriage return parts the error from the row's text, and a blank joins the texts of the
    // cells.
    EXPECT_EQ(Utf8Encode(e.Message()), "Tag error while saving\rcell one !two");
  }
}

}  // namespace
