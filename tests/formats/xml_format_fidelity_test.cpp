// Documents of other formats saved in the XML document format and opened
// again keep their paragraph structure and text, their tables' merged
// cells, widths and borders (all of a table's, row's and cell's own
// attributes), their page breaks and their sections.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "source/model/ZqRTFSectionProps.h"
#include "tests/formats/xml_format_support.h"

namespace {

struct Doc {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  return data.str();
}

void Load(TZqRTFDataCollectionBase& doc, const std::string& bytes, const UnicodeString& format) {
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  doc.LoadFromStream(stream, format, false);
}

std::string Save(TZqRTFDataCollectionBase& doc, const UnicodeString& format) {
  TMemoryStream stream;
  EXPECT_TRUE(doc.SaveToStream(stream, format));
  return formats_test::StreamBytes(stream);
}

// A paragraph's own attributes without its numbering, which lists carry.
std::string OwnAttributes(TParagraph* par) {
  std::string out;
  std::string text = Utf8Encode(par->StyleString());
  size_t start = 0;
  // The attributes are "name:value;" items; values here hold no ';'.
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    if (item.rfind("NumberStyle:", 0) != 0 && item.rfind("NumberLevel:", 0) != 0) {
      out += item + ";";
    }
    start = end + 1;
  }
  return out;
}

// The body in tree order: depth, type, the flags of breaks, sections,
// cells and merges, a table's, row's and cell's own attributes and the
// plain text; then the page formats of the document and of each section.
std::string Dump(TZqRTFDataCollectionBase& doc) {
  std::map<int32_t, int32_t> sectionIndex;
  std::string out;
  out += "page " + std::string(doc.Header().AGetZqSS()) + "\n";
  for (int32_t i = 0; i < doc.SectionPropertyCount(); ++i) {
    TZqRTFSectionProps* section = doc.GetSectionProperty(i);
    sectionIndex[section->SectionID()] = i;
    out += "section " + std::to_string(i) + " " + std::string(section->AGetZqSS()) + "\n";
  }
  const TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    int depth = 0;
    for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + "t" +
           std::to_string(p->ParagraphType());
    for (const auto& [flag, word] :
         {std::pair{paprNewPage, "newpage"}, std::pair{paprIsTable, "cell"},
          std::pair{paprColMerge, "colmerge"}, std::pair{paprColMergeFirst, "colfirst"},
          std::pair{paprRowMerge, "rowmerge"}, std::pair{paprRowMergeFirst, "rowfirst"},
          std::pair{paprIsHeader, "header"}, std::pair{paprIsFooter, "footer"}}) {
      if (p->prop.Contains(flag)) out += std::string(" ") + word;
    }
    if (p->prop.Contains(paprNewSection)) {
      const auto found = sectionIndex.find(p->SectionID);
      out += " section" +
             (found == sectionIndex.end() ? std::string("?") : std::to_string(found->second));
    }
    if (p->ParagraphType() == zqIsTable || p->ParagraphType() == zqIsTableRow ||
        p->prop.Contains(paprIsTable)) {
      out += " {" + OwnAttributes(p) + "}";
    }
    out += " |" + xml_format_test::PlainText(p) + "|\n";
  }
  return out;
}

struct Case {
  const char* file;
  const char16_t* format;
  // What the file must hold for the case to test anything.
  const char* needs[3];
};

TEST(XmlDocumentRoundTrip, TablesBreaksAndSectionsComeBack) {
  const Case cases[] = {
      {"editor/welcome.rtf", u"RTF", {"t6 ", "cell", nullptr}},
      {"rtf/tables_word.rtf", u"RTF", {"colmerge", "BoxWidth", "Border"}},
      {"rtf/tables_nested.rtf", u"RTF", {"      t6", "rowfirst", nullptr}},
      {"rtf/tables_split.rtf", u"RTF", {"t6 ", "BoxMarginLeft", nullptr}},
      {"rtf/sections.rtf", u"RTF", {"section1", "newpage", nullptr}},
      {"docx/peers/tables.lo.docx", u"DOCX", {"rowmerge", "BoxWidth", "Border"}},
      {"docx/real/docx4j-sections-multiple.docx", u"DOCX", {"section0", "newpage", nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Doc original;
    Load(original.doc, ReadFile(std::string(ZQ_TEST_DATA_DIR) + "/" + c.file), c.format);
    const std::string before = Dump(original.doc);
    for (const char* need : c.needs) {
      if (need == nullptr) continue;
      EXPECT_NE(before.find(need), std::string::npos) << need << "\n" << before;
    }
    const std::string xml = Save(original.doc, u"XML");
    Doc loaded;
    try {
      Load(loaded.doc, xml, u"XML");
    } catch (const Exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    EXPECT_EQ(Dump(loaded.doc), before) << xml.substr(0, 4000);
  }
}

// A border="1" table gives its cells all four borders only where the
// cells carry no attributes of their own; a cell written without borders
// stays without them.
TEST(XmlDocumentRoundTrip, CellAttributesWinOverTheTableBorder) {
  const std::string xml =
      "<?xml version=\"1.0\"?><body><table border=\"1\"><tr><td><div>a</div></td>"
      "<td props=\"\"><div>b</div></td><td props=\"BorderFlags:5;\" merge=\"col\"><div>c</div></td>"
      "</tr></table></body>";
  Doc d;
  Load(d.doc, xml, u"XML");
  TParagraph* row = d.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar()->ChildPar();
  ASSERT_NE(row, nullptr);
  TParagraph* a = row->ChildPar();
  ASSERT_NE(a, nullptr);
  TParagraph* b = a->NextPar();
  ASSERT_NE(b, nullptr);
  TParagraph* c = b->NextPar();
  ASSERT_NE(c, nullptr);
  int32_t flags = 0;
  EXPECT_TRUE(a->AGet(ZqAT_BorderFlags, flags));
  EXPECT_EQ(flags, 15);
  EXPECT_FALSE(b->AGet(ZqAT_BorderFlags, flags));
  EXPECT_TRUE(c->AGet(ZqAT_BorderFlags, flags));
  EXPECT_EQ(flags, 5);
  EXPECT_TRUE(c->prop.Contains(paprColMerge));
  EXPECT_FALSE(b->prop.Contains(paprColMerge));
}

}  // namespace
