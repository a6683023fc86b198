// Generated documents written as DOCX: our reader reads them back with the
// same text, objects, styles, lists, tables, headers, footers and
// footnotes; every part is well-formed; pandoc finds the document's words in
// their order. Peer files read by us and written again keep pandoc's words.
// The files stay where ZQ_TEST_KEEP_DIR points (docx_writer_out) for the
// checks by hand of scripts/peer-check.sh --docx.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/strutils.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/document_generator.h"
#include "tests/formats/docx_reader_support.h"
#include "tests/formats/docx_saved_package.h"
#include "tests/formats/docx_writer_support.h"

namespace docx_writer_roundtrip {

constexpr const char* kOut = "docx_writer_out";
constexpr uint32_t kSeeds = 16;

formats_test::GeneratorFeatures Features() {
  formats_test::GeneratorFeatures features;
  features.markupText = true;
  features.images = true;
  features.emptyMergedCells = true;
  features.footnotes = true;
  features.textBoxes = true;
  features.columns = true;
  features.allHeaderRanges = true;
  return features;
}

class Generated : public docx_saved::DocxWriterDocument {
public:
  explicit Generated(uint32_t seed) {
    formats_test::DocumentGenerator(doc, props, seed, Features()).Build();
  }
  void TestBody() override {}
  using DocxWriterDocument::Body;
  using DocxWriterDocument::SaveDocx;
  TZqRTFDataCollectionBase& Doc() { return doc; }
};

// The name of a paragraph's style, blanks and all.
std::string StyleName(TParagraph* par) {
  if (par->BaseStyleNr() == 0 || par->RTFProps() == nullptr) return "";
  TZqRTFStyleElement* style = par->RTFProps()->ParStyles()->GetStyle(par->BaseStyleNr());
  if (style == nullptr) return "";
  return Utf8Encode(style->Name());
}

bool Numbered(TParagraph* par) {
  int32_t level = 0;
  bool skip = false;
  TZqRTFNumberStyleCollection* numbers = par->RTFProps()->NumberStyles();
  return numbers != nullptr && numbers->FindParNumberStyle(par, level, skip) != nullptr && !skip;
}

int32_t NumberLevel(TParagraph* par) {
  int32_t level = 0;
  bool skip = false;
  TZqRTFNumberStyleCollection* numbers = par->RTFProps()->NumberStyles();
  TZqRTFNumberingStyle* style =
      numbers != nullptr ? numbers->FindParNumberStyle(par, level, skip) : nullptr;
  return style != nullptr && style->Group() > 0 ? level : 0;
}

// The characters of a paragraph, objects by type; fields and bookmarks
// that our reader makes pairs of count by their opening halves.
std::string Chars(const TParagraph* p) {
  std::string out;
  std::u16string run;
  for (int32_t i = 0; i < p->CharCount; ++i) {
    if (!p->IsCharObject(i)) {
      run.push_back(p->CharItem[static_cast<size_t>(i)]);
      continue;
    }
    out += Utf8Encode(run);
    run.clear();
    const TZqTextObj* obj = p->GetObjectRef(i);
    if (obj == nullptr) continue;
    if (obj->Mode().Contains(zqobjIsClosing)) {
      out += "</>";
    } else {
      out += "<" + std::to_string(obj->ObjType()) + ">";
    }
  }
  return out + Utf8Encode(run);
}

// One line per paragraph that holds something, in tree order: the table
// depth, the style, the list level, the characters. Section break
// paragraphs, which hold nothing, do not count.
std::string Dump(TZqRTFDataBlock* block) {
  std::string out;
  if (block == nullptr) return out;
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (p->CharCount == 0 && p->ChildPar() == nullptr) continue;
    int depth = 0;
    for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
    out += std::to_string(depth) + " " + StyleName(p) + " " +
           (Numbered(p) ? "n" + std::to_string(NumberLevel(p)) : "-") + " |" + Chars(p) + "|\n";
  }
  return out;
}

// The text of the header, footer, footnote and text box blocks, by kind.
std::string SubTexts(TZqRTFDataCollectionBase& d) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < d.Count(); ++i) {
    TZqRTFDataBlock* block = d.GetItem(i);
    const int kind = block->Kind();
    if (kind != zqIsHeader && kind != zqIsFooter && kind != zqIsFootnote &&
        kind != zqIsOwnerSelected) {
      continue;
    }
    std::string text = std::to_string(kind) + ":";
    for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) text += Chars(p) + "|";
    texts.push_back(text);
  }
  std::sort(texts.begin(), texts.end());
  std::string out;
  for (const std::string& t : texts) out += t + "\n";
  return out;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The plain text of a block's paragraphs, tables included, a blank between
// paragraphs.
std::string PlainText(TZqRTFDataBlock* block) {
  std::u16string out;
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (p->IsCharObject(i)) continue;
      const char16_t c = p->CharItem[static_cast<size_t>(i)];
      out.push_back(c == 9 || c == 10 ? u' ' : c);
    }
    out += u" ";
  }
  return Utf8Encode(out);
}

// The first word of `words` that is missing from `found` or out of order;
// empty when all are there in order.
// Letter case does not count: pandoc writes small capitals as capitals.
std::string Folded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string unit = text.substr(i, length);
    i += length;
    // Only characters of the basic plane have a case here.
    if (length == 4) {
      out += unit;
      continue;
    }
    const std::u16string wide = Utf8Decode(unit);
    out += wide.size() == 1 ? Utf8Encode(std::u16string(1, WideLowerChar(wide[0]))) : unit;
  }
  return out;
}

std::string MissingWord(const std::vector<std::string>& words, const std::string& found) {
  // Without the marks pandoc gives struck, raised and lowered text.
  std::string bare;
  for (const char c : found) {
    if (std::string("~^()[]").find(c) == std::string::npos) bare.push_back(c);
  }
  const std::vector<std::string> have = Words(Folded(bare));
  size_t at = 0;
  for (const std::string& w : words) {
    const std::string folded = Folded(w);
    while (at < have.size() && have[at].find(folded) == std::string::npos) ++at;
    if (at == have.size()) return w;
    ++at;
  }
  return std::string();
}

TEST(DocxWriterRoundTrip, GeneratedDocumentsReadBack) {
  std::string all;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generated t(seed);
    const std::string docx = t.SaveDocx();
    docx_test::FreshDocument back;
    ASSERT_EQ(docx_test::LoadInto(back.doc, docx, u"DOCX"), "");
    const std::string before = Dump(t.Body()) + SubTexts(t.Doc());
    EXPECT_EQ(Dump(back.doc.Get(zqIsBody, zqraOnAllPages, u"")) + SubTexts(back.doc), before);
    all += before;
  }
  // The seeds together hold every kind of content the comparison covers.
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"picture or text box", "<12>"},
      {"footnote", "<11>"},
      {"bookmark", "<3>"},
      {"merge field", "<1>"},
      {"hyperlink", "<2>"},
      {"outline level", " n2 "},
      {"single list", " n0 "},
      {"nested table", "\n5 "},
      {"paragraph style", " Quote"},
      {"header", "\n1:"},
      {"footer", "\n2:"},
      {"text box text", "boxed "},
      {"closing half", "</>"},
      {"astral character", "\xF0\x9F\x98\x80"}};
  for (const auto& [what, mark] : kinds) {
    EXPECT_NE(all.find(mark), std::string::npos) << what;
  }
}

TEST(DocxWriterRoundTrip, EveryPartIsWellFormed) {
  ASSERT_TRUE(formats_test::RunShell("command -v xmllint >/dev/null 2>&1").second)
      << "xmllint comes with scripts/install-deps.sh";
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    Generated t(seed);
    EXPECT_EQ(docx_saved::XmlProblems(docx_saved::Members(t.SaveDocx())), "") << "seed " << seed;
  }
}

TEST(DocxWriterRoundTrip, PandocReadsTheWordsInOrder) {
  ASSERT_TRUE(formats_test::RunShell("command -v pandoc >/dev/null 2>&1").second)
      << "pandoc comes with scripts/install-deps.sh";
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generated t(seed);
    const std::string name = "seed" + std::to_string(seed) + ".docx";
    const std::string path = docx_saved::WriteOut(kOut, name, t.SaveDocx());
    const auto [plain, ok] =
        formats_test::RunShell("pandoc -f docx -t plain --wrap=none " + path + " 2>&1");
    ASSERT_TRUE(ok) << plain;
    // The body's words, then the footnotes' (pandoc puts them at the end).
    std::string expected = PlainText(t.Body());
    // The body's words stay beside the file for scripts/peer-check.sh
    // --docx (the text export of the other program leaves notes out).
    docx_saved::WriteOut(kOut, name + ".txt", expected);
    for (int32_t i = 0; i < t.Doc().Count(); ++i) {
      if (t.Doc().GetItem(i)->Kind() == zqIsFootnote) expected += PlainText(t.Doc().GetItem(i));
    }
    const std::string missing = MissingWord(Words(expected), plain);
    EXPECT_EQ(missing, "") << plain;
  }
}

// The words of letters of pandoc's text, any script: digits, punctuation
// and the rules of tables separate them (list numbers and table layouts
// differ between programs, words do not). A picture's description, which
// pandoc gives on a line of its own in brackets, does not count: our reader
// does not keep a picture's description.
std::vector<std::string> LetterWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') continue;
    const std::u16string wide = Utf8Decode(line);
    std::u16string word;
    auto flush = [&] {
      if (!word.empty()) words.push_back(Utf8Encode(word));
      word.clear();
    };
    for (const char16_t c : wide) {
      const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                          (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF) &&
                           !(c >= 0x3000 && c <= 0x303F) && !(c >= 0xFF00 && c <= 0xFF0F));
      if (letter) {
        word.push_back(c);
      } else {
        flush();
      }
    }
    flush();
  }
  return words;
}

std::vector<std::string> PeerFiles() {
  std::vector<std::string> files;
  for (const char* name : {"sample.docx", "sample.lo.docx", "tables.lo.docx"}) {
    files.push_back(docx_test::PeerPath(name));
  }
  return files;
}

// Peer files read by us and written again: pandoc gives the same words as
// for the originals.
TEST(DocxWriterRoundTrip, ResavedPeerFilesKeepPandocsWords) {
  ASSERT_TRUE(formats_test::RunShell("command -v pandoc >/dev/null 2>&1").second)
      << "pandoc comes with scripts/install-deps.sh";
  for (const std::string& file : PeerFiles()) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(std::filesystem::exists(file));
    docx_test::FreshDocument d;
    ASSERT_EQ(docx_test::LoadInto(d.doc, docx_test::ReadFile(file), u"DOCX"), "");
    TZqDOCXWriter writer(&d.doc);
    TMemoryStream stream;
    ASSERT_TRUE(
        writer.WriteText(stream, d.doc.Get(zqIsBody, zqraOnAllPages, u""), 0, 0, nullptr, nullptr));
    const std::string base = std::filesystem::path(file).stem().string();
    const std::string ours =
        docx_saved::WriteOut(kOut, "resaved_" + base + ".docx", formats_test::StreamBytes(stream));
    const std::string original =
        docx_saved::WriteOut(kOut, "original_" + base + ".docx", docx_test::ReadFile(file));
    const auto [before, ok1] =
        formats_test::RunShell("pandoc -f docx -t plain --wrap=none " + original + " 2>&1");
    const auto [after, ok2] =
        formats_test::RunShell("pandoc -f docx -t plain --wrap=none " + ours + " 2>&1");
    ASSERT_TRUE(ok1 && ok2) << before << after;
    EXPECT_EQ(LetterWords(after), LetterWords(before)) << "original:\n"
                                                       << before << "\nours:\n"
                                                       << after;
  }
}

}  // namespace docx_writer_roundtrip

// List numbers and field results in what our RTF and DOCX writers write:
// read again, by our reader and by pandoc, a file shows the numbers and
// results of the document it was written from, also for lists nested in
// levels and lists in table cells.
namespace list_numbers_roundtrip {

using docx_test::FreshDocument;
using docx_test::LoadInto;

std::string DataPath(const std::string& name) {
  return std::string(ZQ_TEST_DATA_DIR) + "/" + name;
}

std::string Save(TZqRTFDataCollectionBase& doc, const UnicodeString& format) {
  TMemoryStream stream;
  if (!doc.SaveToStream(stream, format)) return std::string();
  return formats_test::StreamBytes(stream);
}

// "number|text" of every paragraph with text, cells included, after a
// numbering pass.
std::vector<std::string> Numbered(TZqRTFDataCollectionBase& doc) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  std::vector<std::string> out;
  if (body == nullptr) return out;
  body->RenumberText(nullptr);
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (p->CharCount == 0) continue;
    TZqTextStyle* style = nullptr;
    out.push_back(Utf8Encode(p->GetNumberText(style, false)) + "|" +
                  Utf8Encode(p->GetText(false, false, false)));
  }
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A nested list (1. / a. / i.) and a single list in table cells, one cell
// of several paragraphs: every paragraph that names a list shows its number
// when read, and again when read from our RTF and our DOCX of it.
TEST(ListNumbersRoundTrip, NestedListsAndListsInCellsKeepTheirNumbers) {
  const std::vector<std::string> expected = {
      "1.|One",   "a.|One-a", "b.|One-b", "i.|One-b-i", "ii.|One-b-ii", "2.|Two",
      "a.|Two-a", "|Plain",   "1)|A1",    "2)|B1",      "3)|B2",        "4)|A2",
      "3.|Three", "a.|Three-a", "|After"};
  FreshDocument original;
  ASSERT_EQ(LoadInto(original.doc, docx_test::ReadFile(DataPath("rtf/lists_nested_cells.rtf")),
                     u"RTF"),
            "");
  EXPECT_EQ(Numbered(original.doc), expected);
  for (const char16_t* format : {u"RTF", u"DOCX"}) {
    SCOPED_TRACE(Utf8Encode(format));
    const std::string bytes = Save(original.doc, format);
    ASSERT_FALSE(bytes.empty());
    FreshDocument again;
    ASSERT_EQ(LoadInto(again.doc, bytes, format), "");
    EXPECT_EQ(Numbered(again.doc), expected);
    if (UnicodeString(format) == u"RTF") {
      // Every number is written as its text for readers that do not count.
      EXPECT_EQ(Count(bytes, "{\\listtext"), 13u);
      EXPECT_NE(bytes.find("{\\listtext\\fs22 2)\\tab}"), std::string::npos);
    } else {
      // One list instance per list: the levels of the outline are one list
      // (a deeper level starts again under each item above it).
      const std::string numbering = docx_writer_test::Unzip(bytes)["word/numbering.xml"];
      EXPECT_EQ(Count(numbering, "<w:abstractNum "), 2u) << numbering;
      EXPECT_EQ(Count(numbering, "<w:num "), 2u) << numbering;
    }
  }
  // Another reader of our DOCX counts the same.
  const std::string text = formats_test::PandocPlainText(Save(original.doc, u"DOCX"), "docx");
  std::string squeezed;
  for (const char c : text) {
    if (c != ' ' && c != '\n' && c != '|') squeezed.push_back(c);
  }
  EXPECT_NE(squeezed.find("1.Onea.One-ab.One-bi.One-b-iii.One-b-ii2.Twoa.Two-a"),
            std::string::npos)
      << text;
  EXPECT_NE(squeezed.find("1)A12)B1"), std::string::npos) << text;
}

// Field results stay between the field's instruction and its end in both
// writers, whichever format the field came from; a page reference that a
// DOCX file gave keeps its page in our RTF.
TEST(ListNumbersRoundTrip, FieldResultsSurviveEveryWriter) {
  auto field = [](const std::string& instr, const std::string& result) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" +
           instr + "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" +
           result + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  };
  const std::string body = "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r>" +
                           field(" PAGEREF target \\h ", "42") +
                           "<w:r><w:t xml:space=\"preserve\"> figure </w:t></w:r>" +
                           field(" SEQ Figure \\* ARABIC ", "3") +
                           "<w:r><w:t xml:space=\"preserve\"> case </w:t></w:r>" +
                           field(" TOA \\h \\c \"1\" \\p ", "Smith v. Jones") + "</w:p>";
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Page {\\field{\\*\\fldinst PAGEREF target \\\\h}"
      "{\\fldrslt 42}} figure {\\field{\\*\\fldinst SEQ Figure \\\\* ARABIC}{\\fldrslt 3}} case "
      "{\\field{\\*\\fldinst TOA \\\\h \\\\c \"1\" \\\\p}{\\fldrslt Smith v. Jones}}\\par}";
  const struct {
    const char* name;
    std::string bytes;
    const char16_t* format;
  } sources[] = {{"docx", docx_test::Package(body), u"DOCX"}, {"rtf", rtf, u"RTF"}};
  for (const auto& source : sources) {
    FreshDocument original;
    ASSERT_EQ(LoadInto(original.doc, source.bytes, source.format), "") << source.name;
    for (const char16_t* format : {u"RTF", u"DOCX"}) {
      SCOPED_TRACE(std::string(source.name) + " -> " + Utf8Encode(format));
      const std::string bytes = Save(original.doc, format);
      if (UnicodeString(format) == u"RTF") {
        EXPECT_NE(bytes.find("{\\fldrslt{42}}"), std::string::npos);
        EXPECT_NE(bytes.find("{\\fldrslt{3}}"), std::string::npos);
        EXPECT_NE(bytes.find("{\\fldrslt{Smith v. Jones}}"), std::string::npos);
      } else {
        const std::string xml = docx_writer_test::Unzip(bytes)["word/document.xml"];
        for (const char* result : {">42<", ">3<", ">Smith v. Jones<"}) {
          const size_t at = xml.find(result);
          ASSERT_NE(at, std::string::npos) << result;
          EXPECT_LT(xml.rfind("fldCharType=\"separate\"", at), at);
          EXPECT_NE(xml.find("fldCharType=\"end\"", at), std::string::npos);
        }
      }
    }
  }
}

// A list that a later list instance restarts (a DOCX level override's
// start): our RTF writes the restart as a list override of its own, the
// form other readers count from, not as an old-style \pnstart, which they
// ignore for a list of the list table. Read again, the RTF shows the same
// numbers; so does our RTF of that RTF.
TEST(ListNumbersRoundTrip, RestartedListsKeepTheirNumbersInRtf) {
  const std::string twoLevels =
      "<w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"multilevel\"/>"
      "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/>"
      "<w:lvlText w:val=\"%2)\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/>"
      "<w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>";
  auto item = [](int level, int num, const std::string& text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) +
           "\"/><w:numId w:val=\"" + std::to_string(num) + "\"/></w:numPr></w:pPr><w:r><w:t>" +
           text + "</w:t></w:r></w:p>";
  };
  const std::string nested = docx_test::Package(
      item(0, 1, "One") + item(1, 1, "One-a") + item(1, 1, "One-b") + item(0, 1, "Two") +
          item(1, 2, "Two-e") + item(1, 2, "Two-f") + item(0, 2, "Three") +
          item(1, 2, "Three-a") + docx_test::P("After"),
      "", twoLevels);
  const struct {
    const char* name;
    std::string docx;
    std::vector<std::string> numbers;
    const char* override;  // the list override the restart is written as
  } cases[] = {
      {"startOverride.docx",
       docx_test::ReadFile(DataPath("docx/real/startOverride.docx")),
       {"1)|Item A", "2)|Item B", "10)|Restarted at ten", "11)|Eleven"},
       "{\\listoverride\\listid2\\listoverridecount1{\\lfolevel\\listoverridestartat"
       "\\levelstartat10}\\ls2}"},
      {"second level",
       nested,
       {"1.|One", "a)|One-a", "b)|One-b", "2.|Two", "e)|Two-e", "f)|Two-f", "3.|Three",
        "a)|Three-a", "|After"},
       "{\\listoverride\\listid1\\listoverridecount2{\\lfolevel}{\\lfolevel"
       "\\listoverridestartat\\levelstartat5}\\ls2}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDocument original;
    ASSERT_EQ(LoadInto(original.doc, c.docx, u"DOCX"), "");
    ASSERT_EQ(Numbered(original.doc), c.numbers);
    const std::string rtf = Save(original.doc, u"RTF");
    EXPECT_NE(rtf.find(c.override), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\pnstart"), std::string::npos) << rtf;
    FreshDocument again;
    ASSERT_EQ(LoadInto(again.doc, rtf, u"RTF"), "");
    EXPECT_EQ(Numbered(again.doc), c.numbers);
    FreshDocument third;
    ASSERT_EQ(LoadInto(third.doc, Save(again.doc, u"RTF"), u"RTF"), "");
    EXPECT_EQ(Numbered(third.doc), c.numbers);
    FreshDocument docx;
    ASSERT_EQ(LoadInto(docx.doc, Save(again.doc, u"DOCX"), u"DOCX"), "");
    EXPECT_EQ(Numbered(docx.doc), c.numbers);
  }
}

// A deeper level whose text holds its parent's number ("%1.%2"), restarted
// by a later list instance: the restarted items show their parent's number
// beside their own, read from the DOCX, from our RTF and our DOCX of it.
TEST(ListNumbersRoundTrip, RestartedLevelsShowTheirParentsNumber) {
  const std::string twoLevels =
      "<w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"multilevel\"/>"
      "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.\"/></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"%1.%2\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/>"
      "<w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/>"
      "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"7\"/></w:lvlOverride></w:num>";
  auto item = [](int level, int num, const std::string& text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) +
           "\"/><w:numId w:val=\"" + std::to_string(num) + "\"/></w:numPr></w:pPr><w:r><w:t>" +
           text + "</w:t></w:r></w:p>";
  };
  const std::string docx = docx_test::Package(
      item(0, 1, "One") + item(1, 1, "One-a") + item(1, 1, "One-b") + item(0, 1, "Two") +
          item(1, 2, "Two-e") + item(1, 2, "Two-f") + item(0, 2, "Three") +
          item(1, 2, "Three-a") + docx_test::P("Between") + item(0, 3, "Seven") +
          item(1, 3, "Seven-a") + item(0, 3, "Eight"),
      "", twoLevels);
  const std::vector<std::string> numbers = {
      "1.|One",   "1.1|One-a", "1.2|One-b", "2.|Two",     "2.5|Two-e",   "2.6|Two-f",
      "3.|Three", "3.1|Three-a", "|Between", "7.|Seven", "7.1|Seven-a", "8.|Eight"};
  FreshDocument original;
  ASSERT_EQ(LoadInto(original.doc, docx, u"DOCX"), "");
  ASSERT_EQ(Numbered(original.doc), numbers);
  const std::string rtf = Save(original.doc, u"RTF");
  FreshDocument again;
  ASSERT_EQ(LoadInto(again.doc, rtf, u"RTF"), "");
  EXPECT_EQ(Numbered(again.doc), numbers) << rtf;
  FreshDocument third;
  ASSERT_EQ(LoadInto(third.doc, Save(again.doc, u"RTF"), u"RTF"), "");
  EXPECT_EQ(Numbered(third.doc), numbers);
  for (TZqRTFDataCollectionBase* from : {&original.doc, &again.doc}) {
    FreshDocument docxAgain;
    ASSERT_EQ(LoadInto(docxAgain.doc, Save(*from, u"DOCX"), u"DOCX"), "");
    EXPECT_EQ(Numbered(docxAgain.doc), numbers);
  }
  // Our HTML of it (where a level shows its own number only) says where
  // each restarted list starts, ahead of its type.
  const std::string html = Save(original.doc, u"HTML");
  EXPECT_NE(html.find("<ol start=\"5\" type=\"1\">"), std::string::npos) << html;
  EXPECT_NE(html.find("<ol start=\"7\" type=\"1\">"), std::string::npos) << html;
}

// Writers repeat an old-style numbering group (\pn, its start included) at
// every paragraph of a list, also beside a list of the list table (\ls):
// that start begins a list, it does not restart each paragraph. A start of
// the paragraph's own (\pnstart outside the group) restarts it.
TEST(ListNumbersRoundTrip, OldStyleStartsBeginTheirList) {
  const std::string head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
  const std::string listTable =
      "{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc0"
      "\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";
  const std::string pn = "{\\*\\pn\\pnlvlbody\\ilvl0\\ls1\\pndec\\pnstart1{\\pntxta .}}";
  const struct {
    const char* name;
    std::string rtf;
    std::vector<std::string> numbers;
  } cases[] = {
      {"beside the list table",
       head + listTable + "\\pard" + pn + "\\ls1 One\\par\\pard" + pn + "\\ls1 Two\\par\\pard" +
           pn + "\\ls1 Three\\par}",
       {"1.|One", "2.|Two", "3.|Three"}},
      {"old style only",
       head + "\\pard" + pn + "One\\par\\pard" + pn + "Two\\par\\pard Plain\\par\\pard" + pn +
           "Again\\par\\pard" + pn + "On\\par}",
       {"1.|One", "2.|Two", "|Plain", "1.|Again", "2.|On"}},
      {"a paragraph's own start",
       head + listTable + "\\pard\\ls1 One\\par\\pard\\ls1\\pnstart10 Ten\\par\\pard\\ls1 Eleven\\par}",
       {"1.|One", "10.|Ten", "11.|Eleven"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDocument doc;
    ASSERT_EQ(LoadInto(doc.doc, c.rtf, u"RTF"), "");
    EXPECT_EQ(Numbered(doc.doc), c.numbers);
  }
}

}  // namespace list_numbers_roundtrip

// A picture that an older document gives as a VML shape: read at the
// shape's size, it keeps its data and size through our RTF, DOCX and HTML.
namespace vml_picture_roundtrip {

using docx_test::FreshDocument;
using docx_test::LoadInto;
using list_numbers_roundtrip::DataPath;
using list_numbers_roundtrip::Save;

std::vector<TZqTextObj*> Pictures(TZqRTFDataCollectionBase& doc) {
  std::vector<TZqTextObj*> out;
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  for (TParagraph* p = body != nullptr ? body->_FFirstPar() : nullptr; p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (p->IsCharObject(i) && p->GetObjectRef(i)->ObjType() == zqobjImage) {
        out.push_back(p->GetObjectRef(i));
      }
    }
  }
  return out;
}

std::string PictureData(TZqTextObj* picture) {
  TZqObject* obj = picture->ObjRefRaw();
  TMemoryStream data;
  if (obj == nullptr || !obj->SaveToStream(data)) return std::string();
  return formats_test::StreamBytes(data);
}

TEST(VmlPictureRoundTrip, ThePictureKeepsItsDataAndSizeInEveryFormat) {
  FreshDocument original;
  ASSERT_EQ(LoadInto(original.doc, docx_test::ReadFile(DataPath("docx/real/word2003-vml-cut.docx")),
                     u"DOCX"),
            "");
  const std::vector<TZqTextObj*> read = Pictures(original.doc);
  ASSERT_EQ(read.size(), 1u);
  // width:428.25pt;height:321pt
  EXPECT_EQ(read[0]->Width(), 8565);
  EXPECT_EQ(read[0]->Height(), 6420);
  const std::string data = PictureData(read[0]);
  ASSERT_GT(data.size(), 100u);
  for (const char16_t* format : {u"RTF", u"DOCX", u"HTML"}) {
    SCOPED_TRACE(Utf8Encode(format));
    const std::string bytes = Save(original.doc, format);
    ASSERT_FALSE(bytes.empty());
    FreshDocument again;
    ASSERT_EQ(LoadInto(again.doc, bytes, format), "");
    const std::vector<TZqTextObj*> back = Pictures(again.doc);
    ASSERT_EQ(back.size(), 1u);
    // HTML gives sizes in pixels of 15 twips.
    EXPECT_NEAR(back[0]->Width(), 8565, 15);
    EXPECT_NEAR(back[0]->Height(), 6420, 15);
    EXPECT_EQ(PictureData(back[0]), data);
  }
}

}  // namespace vml_picture_roundtrip
