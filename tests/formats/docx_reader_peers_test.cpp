// DOCX files other programs wrote: each loads whole with its text. The
// text is compared with pandoc's plain-text rendering of the same file,
// and the LibreOffice files with what the RTF reader gives for the RTF that
// LibreOffice wrote from the same source.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "source/model/ZqTextObj.h"
#include "tests/formats/docx_reader_support.h"

namespace {

using namespace docx_test;

// Words of letters: ASCII letters and letters of other scripts; digits,
// punctuation, super- and subscripts separate them.
std::vector<std::u16string> Words(const std::u16string& text) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : text) {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF) &&
                         !(c >= 0x3000 && c <= 0x303F) && !(c >= 0xFF00 && c <= 0xFF0F));
    if (letter) {
      word.push_back(c);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The text of a block in tree order, a blank between paragraphs.
std::u16string BlockText(const TZqRTFDataBlock* block) {
  std::u16string text;
  for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    text += p->WideText() + u" ";
  }
  return text;
}

// Body text, then the footnotes in order.
std::u16string DocumentText(TZqRTFDataCollectionBase& d) {
  std::u16string text = BlockText(d.Get(zqIsBody, zqraOnAllPages, u""));
  for (int32_t i = 0; i < d.Count(); ++i) {
    if (d.GetItem(i)->Kind() == zqIsFootnote) text += BlockText(d.GetItem(i));
  }
  return text;
}

std::vector<std::string> PeerFiles() {
  std::vector<std::string> files;
  for (const char* name : {"sample.docx", "sample.lo.docx", "tables.lo.docx"}) {
    files.push_back(PeerPath(name));
  }
  const std::filesystem::path shared = "/work/shared/fixtures/peers";
  std::error_code ec;
  if (std::filesystem::is_directory(shared, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(shared, ec)) {
      if (entry.path().extension() == ".docx") files.push_back(entry.path().string());
    }
  }
  return files;
}

class DocxPeers : public DocxDocument {};

TEST_F(DocxPeers, EveryPeerFileReadsWholeWithPandocsText) {
  ASSERT_TRUE(formats_test::RunShell("pandoc --version > /dev/null 2>&1").second)
      << "pandoc is missing";
  for (const std::string& file : PeerFiles()) {
    SCOPED_TRACE(file);
    const auto [plain, ran] =
        formats_test::RunShell("pandoc -s -f docx -t plain --wrap=none '" + file + "'");
    ASSERT_TRUE(ran);
    // Pictures appear as their description in brackets on a line of their
    // own; they are pictures here.
    std::string text;
    size_t start = 0;
    while (start < plain.size()) {
      size_t end = plain.find('\n', start);
      if (end == std::string::npos) end = plain.size();
      std::string line = plain.substr(start, end - start);
      const size_t a = line.find_first_not_of(' ');
      const bool picture =
          a != std::string::npos && line[a] == '[' && line.back() == ']' &&
          !(line.size() - a <= 4 && isdigit(static_cast<unsigned char>(line[a + 1])));
      if (!picture) text += line + "\n";
      start = end + 1;
    }
    FreshDocument fresh;
    bool ok = false;
    ASSERT_EQ(LoadInto(fresh.doc, ReadFile(file), u"DOCX", &ok), "");
    ASSERT_TRUE(ok);
    EXPECT_EQ(Words(DocumentText(fresh.doc)), Words(Utf8Decode(text)));
  }
}

// The shape of a document: per paragraph its depth, kind, list level and
// text; tables, rows and cells by their kind. Two things are left out
// because the formats differ there: the cells that continue a cell across
// grid columns (a wider cell in RTF) and the empty paragraph that must end
// a cell after a nested table in DOCX.
std::string Shape(TZqRTFDataCollectionBase& d, bool withListLevels) {
  std::string out;
  const TZqRTFDataBlock* body = d.Get(zqIsBody, zqraOnAllPages, u"");
  for (const TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (p->prop.Contains(paprColMerge)) continue;
    if (p->CharCount == 0 && p->NextPar() == nullptr && p->PrevPar() != nullptr &&
        p->PrevPar()->ParagraphType() == zqIsTable && p->ParentPar() != nullptr &&
        p->ParentPar()->prop.Contains(paprIsTable)) {
      continue;
    }
    int depth = 0;
    for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
    std::string kind = p->ParagraphType() == zqIsTable      ? "table"
                       : p->ParagraphType() == zqIsTableRow ? "row"
                       : p->prop.Contains(paprIsTable)      ? "cell"
                                                            : "par";
    std::u16string text;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (!p->IsCharObject(i)) text.push_back(p->CharItem[static_cast<size_t>(i)]);
    }
    // Words only: spacing and punctuation around fields differ by format.
    std::string words;
    for (const std::u16string& w : Words(text)) words += Utf8Encode(w) + " ";
    const int32_t level = const_cast<TParagraph*>(p)->AGetDef(ZqAT_NumberLevel, 0);
    out += std::to_string(depth) + " " + kind;
    if (withListLevels && level > 0) out += " level" + std::to_string(level);
    out += " | " + words + "\n";
  }
  return out;
}

TEST_F(DocxPeers, LibreOfficeFilesEqualTheirRTFTwins) {
  struct Case {
    const char* docx;
    const char* rtf;
  };
  for (const Case& c :
       {Case{"tables.lo.docx", "tables.lo.rtf"}, Case{"sample.lo.docx", "sample.lo.rtf"}}) {
    SCOPED_TRACE(c.docx);
    FreshDocument fromDocx, fromRtf;
    ASSERT_EQ(LoadInto(fromDocx.doc, ReadFile(PeerPath(c.docx)), u"DOCX"), "");
    ASSERT_EQ(LoadInto(fromRtf.doc, ReadFile(std::string(ZQ_TEST_DATA_DIR) + "/rtf/peers/" + c.rtf),
                       u"RTF"),
              "");
    EXPECT_EQ(Shape(fromDocx.doc, true), Shape(fromRtf.doc, true));
  }
}

TEST_F(DocxPeers, PandocSampleLoadsItsParts) {
  ASSERT_EQ(LoadDocx(ReadFile(PeerPath("sample.docx"))), "");
  int tables = 0, images = 0, bookmarks = 0, footnotes = 0, levels2 = 0, rightCells = 0;
  bool super = false, sub = false, strike = false, twelve = false;
  for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (p->ParagraphType() == zqIsTable) ++tables;
    if (p->AGetDef(ZqAT_NumberLevel, 0) == 2) ++levels2;
    if (p->prop.Contains(paprIsTable) && p->AGetDef(ZqAT_Alignment, 0) == 2) ++rightCells;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (p->IsCharObject(i)) {
        TZqTextObj* o = p->GetObjectRef(i);
        if (o->ObjType() == zqobjImage && o->ObjRefRaw() != nullptr) ++images;
        if (o->ObjType() == zqobjBookmark && o->Mode().Contains(zqobjIsOpening)) ++bookmarks;
        if (o->ObjType() == zqobjFootnote) ++footnotes;
        continue;
      }
      TZqStoredCharAttrInterface attr(doc.RTFProps());
      attr.SetCharAttr(p->CharAttr[i] & 0xFFFFFFu);
      bool yes = false;
      if (attr.HasStyle(afsSuper, yes) && yes) super = true;
      if (attr.HasStyle(afsSub, yes) && yes) sub = true;
      if (attr.HasStyle(afsStrikeOut, yes) && yes) strike = true;
      float size = 0;
      if (attr.GetFontSize(size) && size == 12.0f) twelve = true;
    }
  }
  EXPECT_EQ(tables, 1);
  EXPECT_EQ(images, 1);
  EXPECT_GE(bookmarks, 1);
  EXPECT_EQ(footnotes, 1);
  EXPECT_GE(levels2, 3);
  EXPECT_GE(rightCells, 4);
  EXPECT_TRUE(super);
  EXPECT_TRUE(sub);
  EXPECT_TRUE(strike);
  EXPECT_TRUE(twelve);
}

}  // namespace
