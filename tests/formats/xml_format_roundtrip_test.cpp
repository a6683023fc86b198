// Generated documents written in the XML document format and read into an
// empty document keep their text, paragraph structure, styles, lists,
// tables, objects and character styles, in every output form; saving
// leaves the document as it was; files of the default form are well-formed
// XML. Documents of other programs in the same vocabulary read to the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "tests/formats/document_generator.h"
#include "tests/formats/xml_format_support.h"

namespace xml_format_roundtrip {

using xml_format_test::PlainText;

struct Doc {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
};

// Content the generator leaves out: names and texts with markup
// characters and quotes, text beyond U+FFFF, a link across two paragraphs,
// a footnote with text after it.
void AddExtras(TZqRTFDataCollectionBase& doc) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  TParagraph* par = body->AppendNewPar(true);
  par->Insert(0, u"names <a> & \"quoted\" 'single' \u00A0 \U0001F600 end", 0);
  TZqTextObj* mark = par->AppendNewObjectPair(zqobjBookmark, u"mark", 0);
  mark->SetName(u"m \"<&>\"");
  TZqTextObj* closeMark = par->GetObjectRef(par->CharCount - 1);
  closeMark->SetName(mark->Name());
  TZqTextObj* open = par->AppendNewObject(zqobjHyperlink, true, false, 0);
  open->SetSource(u"http://example.org/?q=\"a\"&b=<c>");
  open->NewTag();
  par->Insert(par->CharCount, u"across", 0);
  TParagraph* next = body->AppendNewPar(true);
  next->Insert(0, u"still linked", 0);
  TZqTextObj* close = next->AppendNewObject(zqobjHyperlink, true, true, 0);
  close->SetSource(open->Source());
  close->SetTag(open->Tag());
  TZqTextObj* note = next->AppendNewObject(zqobjFootnote, 0);
  const UnicodeString name = doc.UniqueName(zqIsFootnote, u"FOOT_");
  note->SetName(name);
  TZqRTFDataBlock* block = doc.Append(zqIsFootnote, zqraOnAllPages, name);
  block->FirstPar()->Insert(0, u"note \u4E2D text", 0);
  next->Insert(next->CharCount, u" after the note", 0);
}

// The style bits a character has on by itself.
int32_t Bits(TZqRTFProps& props, const TParagraph* par, int32_t i) {
  if (!par->HasAttr()) return 0;
  TZqCharAttr ca;
  props.Attributes()->GetCharAttr(par->CharAttr[static_cast<size_t>(i)] & 0xFFFFFF, ca);
  constexpr int32_t kTagged = ZqStyleBit(afsBold) | ZqStyleBit(afsItalic) |
                              ZqStyleBit(afsUnderline) | ZqStyleBit(afsStrikeOut) |
                              ZqStyleBit(afsSuper) | ZqStyleBit(afsSub) |
                              ZqStyleBit(afsSmallCaps);
  return ca.Has(ZqAT_CharStyleON) ? ca.Value(ZqAT_CharStyleON) & kTagged : 0;
}

// One line per paragraph in tree order: depth, type, cell and header
// marks, style name, whether numbered, the text with the style bits of
// each run, and the objects.
std::string Shape(TZqRTFProps& props, const TZqRTFDataBlock* block) {
  std::string out;
  for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    int depth = 0;
    for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
    out += std::to_string(depth) + " t" + std::to_string(p->ParagraphType());
    if (p->prop.Contains(paprIsTable)) out += " cell";
    if (p->prop.Contains(paprIsHeader)) out += " header";
    TParagraph* par = const_cast<TParagraph*>(p);
    out += " [" + Utf8Encode(par->ABaseStyleName()) + "]";
    int32_t number = 0;
    if (par->AGet(ZqAT_NumberStyle, number) && number > 0) out += " numbered";
    out += " |";
    int32_t bits = 0;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (p->IsCharObject(i)) {
        const TZqTextObj* obj = p->GetObjectRef(i);
        out += "<" + std::to_string(obj->ObjType()) + (obj->IsStartTag() ? "o" : "") +
               (obj->IsEndTag() ? "c" : "");
        if (obj->ObjType() != zqobjFootnote) {
          out += ":" + Utf8Encode(obj->Name()) + ":" + Utf8Encode(obj->Source());
        }
        out += ">";
        continue;
      }
      const int32_t b = Bits(props, p, i);
      if (b != bits) out += "{" + std::to_string(b) + "}";
      bits = b;
      out += Utf8Encode(std::u16string(1, p->CharItem[static_cast<size_t>(i)]));
    }
    out += "|\n";
  }
  return out;
}

std::string Footnotes(TZqRTFDataCollectionBase& doc) {
  std::string out;
  for (int32_t i = 0; i < doc.Count(); ++i) {
    const TZqRTFDataBlock* block = doc.GetItem(i);
    if (block->Kind() != zqIsFootnote) continue;
    for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
      out += PlainText(p) + "\n";
    }
  }
  return out;
}

std::string Save(TZqRTFDataCollectionBase& doc, const UnicodeString& format) {
  TMemoryStream stream;
  EXPECT_TRUE(doc.SaveToStream(stream, format));
  return formats_test::StreamBytes(stream);
}

void Load(TZqRTFDataCollectionBase& doc, const std::string& bytes, const UnicodeString& format) {
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  doc.LoadFromStream(stream, format, false);
}

// xmllint's complaints about a file; "" when it is well-formed.
std::string XmlLint(const std::string& bytes) {
  char path[] = "/tmp/zq_xmllint_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "no temporary file";
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  close(fd);
  const auto [text, ok] =
      formats_test::RunShell(std::string("xmllint --noout ") + path + " 2>&1");
  std::remove(path);
  return ok ? "" : "xmllint: " + text;
}

class XmlRoundTrip : public ::testing::TestWithParam<std::u16string> {};

TEST_P(XmlRoundTrip, GeneratedDocumentsComeBack) {
  const UnicodeString format = GetParam();
  const bool defaults = format == u"XML";
  for (uint32_t seed = 1; seed <= 25; ++seed) {
    Doc original;
    formats_test::DocumentGenerator(original.doc, original.props, seed).Build();
    AddExtras(original.doc);
    const std::string before = formats_test::DumpDocument(original.doc);
    const std::string bytes = Save(original.doc, format);
    // ZQ_XML_SEED_DIR collects the files as fuzz seeds (the first byte
    // picks the form, as the harness reads it).
    if (const char* dir = std::getenv("ZQ_XML_SEED_DIR"); dir != nullptr && seed <= 3) {
      std::ofstream out(std::string(dir) + "/generated_" + std::to_string(seed) +
                            (format.find(u"unicode") != UnicodeString::npos ? "_unicode" : "") +
                            (format.find(u"useptag") != UnicodeString::npos ? "_ptag" : ""),
                        std::ios::binary);
      out << (format.find(u"unicode") != UnicodeString::npos ? '\x01' : '\x00') << bytes;
    }
    EXPECT_EQ(formats_test::DumpDocument(original.doc), before) << "seed " << seed;
    if (defaults) {
      EXPECT_EQ(XmlLint(bytes), "") << "seed " << seed;
    }
    Doc loaded;
    try {
      Load(loaded.doc, bytes, format);
    } catch (const Exception& e) {
      ADD_FAILURE() << "seed " << seed << ": " << e.what() << "\n" << bytes;
      continue;
    }
    TZqRTFDataBlock* a = original.doc.Get(zqIsBody, zqraOnAllPages, u"");
    TZqRTFDataBlock* b = loaded.doc.Get(zqIsBody, zqraOnAllPages, u"");
    EXPECT_EQ(Shape(loaded.props, b), Shape(original.props, a)) << "seed " << seed;
    EXPECT_EQ(Footnotes(loaded.doc), Footnotes(original.doc)) << "seed " << seed;
    // What was read back is written as it reads: one more round gives the
    // same bytes. (The first may differ: lists of equal numbering read as
    // one list.)
    const std::string second = Save(loaded.doc, format);
    Doc third;
    Load(third.doc, second, format);
    const std::string again = Save(third.doc, format);
    size_t diff = 0;
    while (diff < again.size() && diff < second.size() && again[diff] == second[diff]) ++diff;
    EXPECT_EQ(diff, std::max(again.size(), second.size()))
        << "seed " << seed << ": " << second.substr(diff > 80 ? diff - 80 : 0, 160) << "\n"
        << again.substr(diff > 80 ? diff - 80 : 0, 160);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, XmlRoundTrip,
                         ::testing::Values(u"XML", u"XML-unicode", u"XML-useptag,",
                                           u"XML-unicode,-useptag,"),
                         [](const auto& info) {
                           std::string name;
                           for (char16_t c : info.param) {
                             if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
                               name.push_back(static_cast<char>(c));
                             }
                           }
                           return name;
                         });

// Documents other programs wrote in this vocabulary read to the end with
// the words of their body in order.
TEST(XmlPeers, OtherProgramsDocumentsReadToTheEnd) {
  for (const char* file : {"sample.pandoc.html", "sample.lo.xhtml"}) {
    std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/html/peers/" + file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream data;
    data << in.rdbuf();
    Doc doc;
    try {
      Load(doc.doc, data.str(), u"XML");
    } catch (const Exception& e) {
      ADD_FAILURE() << file << ": " << e.what();
      continue;
    }
    std::string text;
    for (const std::string& line :
         xml_format_test::PlainTexts(doc.doc.Get(zqIsBody, zqraOnAllPages, u""))) {
      text += line + "\n";
    }
    const std::vector<std::string> words = xml_format_test::Words(text);
    const std::vector<std::string> expected = xml_format_test::Words(
        "Quarterly Field Notes Station Seven Overview The station logged 312 observations");
    ASSERT_GE(words.size(), expected.size()) << file << "\n" << text;
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + expected.size()), expected)
        << file << "\n" << text;
    for (const char* later : {"Sites", "Upper", "meadow", "Łukasz", "Wójcik", "eleven",
                              "Visits", "11.50", "Ελληνικά", "日本語テキスト", "station",
                              "site"}) {
      EXPECT_NE(text.find(later), std::string::npos) << file << ": " << later << "\n" << text;
    }
    // Words in order: each expected word after the one before.
    size_t at = 0;
    for (const char* word : {"Overview", "Sites", "North", "Upper", "Lower", "South", "East",
                             "Equipment", "Crew", "Relief", "Weather", "Site", "Visits",
                             "Mean", "North", "14", "4.25", "Multilingual", "See"}) {
      const size_t found = text.find(word, at);
      EXPECT_NE(found, std::string::npos) << file << ": " << word << " after " << at;
      if (found != std::string::npos) at = found + 1;
    }
  }
}

}  // namespace xml_format_roundtrip
