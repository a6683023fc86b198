// Drop caps as other programs store them, a paragraph of its own holding the
// letters before the paragraph they belong to, in RTF and DOCX: our readers
// make the letters the start of their paragraph's text and remember the
// drop cap; our writers store it again the same way, so that a drop cap
// survives being read and written in either format.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/model/ZqDropCap.h"
#include "tests/formats/docx_reader_support.h"
#include "tests/formats/docx_writer_support.h"
#include "tests/formats/formats_test_support.h"

namespace dropcap_test {

struct DropCapFile {
  const char* file;
  const char16_t* format;
  // The paragraph with the drop cap, its start (the letters and the rest of
  // the word), and the other paragraphs of the file.
  int32_t paragraph;
  const char16_t* start;
  std::vector<std::u16string> others;
  TZqDropCapKind kind;
  int32_t lines;
  int32_t letters;
  int32_t letterSize;  // the letters' own size, in hundredths of a point
};

const std::vector<DropCapFile>& Files() {
  static const std::vector<DropCapFile> files = {
      {"dropcap_text.rtf", u"RTF", 0, u"The quick brown fox", {u"A second paragraph without a drop cap."},
       zqdcInText, 3, 1, 5500},
      {"dropcap_margin.rtf", u"RTF", 1, u"Once upon a time", {u"A first paragraph without a drop cap."},
       zqdcInMargin, 2, 2, 3600},
      {"dropcap_text.docx", u"DOCX", 0, u"The quick brown fox", {u"A second paragraph without a drop cap."},
       zqdcInText, 3, 1, 5500},
      {"dropcap_margin.docx", u"DOCX", 1, u"Once upon a time", {u"A first paragraph without a drop cap."},
       zqdcInMargin, 2, 2, 3600},
  };
  return files;
}

std::string FixtureBytes(const char* name) {
  return docx_test::ReadFile(std::string(ZQ_TEST_DATA_DIR) + "/dropcap/" + name);
}

class DropCaps : public formats_test::FormatDocument {
protected:
  // The paragraphs of the body with text, in order.
  std::vector<TParagraph*> TextParagraphs() {
    std::vector<TParagraph*> pars;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (p->CharCount > 0) pars.push_back(p);
    }
    return pars;
  }

  // Checks what a file of the case reads as: the drop cap's letters start
  // their paragraph, which keeps the drop cap; no other paragraph has one.
  void ExpectRead(const DropCapFile& c) {
    const std::vector<TParagraph*> pars = TextParagraphs();
    ASSERT_EQ(pars.size(), c.others.size() + 1) << formats_test::DumpBlock(Body());
    TParagraph* par = pars[static_cast<size_t>(c.paragraph)];
    EXPECT_TRUE(par->WideText().starts_with(c.start)) << Utf8Encode(par->WideText());
    const TZqDropCap dropCap = ZqGetDropCap(par);
    EXPECT_EQ(dropCap.Kind, c.kind);
    EXPECT_EQ(dropCap.Lines, c.lines);
    EXPECT_EQ(dropCap.Letters, c.letters);
    // The letters keep their own size; the text after them has its own.
    for (int32_t i = 0; i < c.letters; ++i) {
      EXPECT_EQ(CharValue(par, i, ZqAT_CharFontSize), c.letterSize) << "letter " << i;
    }
    EXPECT_NE(CharValue(par, c.letters, ZqAT_CharFontSize), c.letterSize);
    size_t other = 0;
    for (size_t i = 0; i < pars.size(); ++i) {
      if (pars[i] == par) continue;
      EXPECT_EQ(pars[i]->WideText(), c.others[other++]);
      EXPECT_EQ(ZqGetDropCap(pars[i]).Kind, zqdcNone);
    }
  }
};

TEST_F(DropCaps, ReadAsTheStartOfTheirParagraph) {
  for (const DropCapFile& c : Files()) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(Load(FixtureBytes(c.file), c.format));
    ExpectRead(c);
  }
}

TEST_F(DropCaps, WrittenBackAsDropCaps) {
  for (const DropCapFile& c : Files()) {
    for (const UnicodeString format : {u"RTF", u"DOCX"}) {
      SCOPED_TRACE(std::string(c.file) + " as " + Utf8Encode(format));
      ASSERT_TRUE(Load(FixtureBytes(c.file), c.format));
      const std::string saved = Save(format);
      // Kept where ZQ_TEST_KEEP_DIR points, for the checks by hand with
      // other programs.
      {
        std::string name = c.file;
        name = name.substr(0, name.find('.')) + "." + Utf8Encode(format);
        std::ofstream(formats_test::ScratchFolder("dropcap_out") + "/" + name, std::ios::binary)
            << saved;
      }
      if (format == u"RTF") {
        EXPECT_NE(saved.find("\\dropcapli" + std::to_string(c.lines)), std::string::npos);
        EXPECT_NE(saved.find(c.kind == zqdcInText ? "\\dropcapt1" : "\\dropcapt2"),
                  std::string::npos);
      } else {
        const std::string body = docx_writer_test::Unzip(saved)["word/document.xml"];
        EXPECT_NE(body.find(c.kind == zqdcInText ? "w:dropCap=\"drop\"" : "w:dropCap=\"margin\""),
                  std::string::npos)
            << body;
        EXPECT_NE(body.find("w:lines=\"" + std::to_string(c.lines) + "\""), std::string::npos);
      }
      ASSERT_TRUE(Load(saved, format));
      ExpectRead(c);
    }
  }
}

// HTML keeps no drop cap: the letters are the start of their word, in
// markup other programs read.
TEST_F(DropCaps, WrittenAsPlainTextToHTML) {
  for (const DropCapFile& c : Files()) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(Load(FixtureBytes(c.file), c.format));
    const std::string text = formats_test::PandocPlainText(Save(u"HTML"), "html");
    EXPECT_NE(text.find(Utf8Encode(c.start)), std::string::npos) << text;
  }
}

// A drop cap at the start of a table cell: its letters become the start of
// the cell's text, and stay so in the RTF and DOCX we write (RTF readers
// take drop caps in the text only; our RTF writes none in tables).
TEST_F(DropCaps, InACellTheLettersStayWithTheirWord) {
  const std::string frame =
      "<w:p><w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"2\"/></w:pPr>"
      "<w:r><w:rPr><w:sz w:val=\"64\"/></w:rPr><w:t>T</w:t></w:r></w:p>";
  const std::string cell = "<w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" + frame +
                           docx_test::P("he cell") + "</w:tc>";
  ASSERT_TRUE(Load(docx_test::Package("<w:tbl><w:tr>" + cell + "</w:tr></w:tbl>" +
                                      docx_test::P("after")),
                   u"DOCX"));
  auto cellText = [this]() {
    std::vector<std::u16string> texts;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (p->CharCount > 0) texts.push_back(p->WideText());
    }
    return texts;
  };
  const std::vector<std::u16string> expected = {u"The cell", u"after"};
  EXPECT_EQ(cellText(), expected) << formats_test::DumpBlock(Body());
  const std::string rtf = Save(u"RTF");
  EXPECT_EQ(rtf.find("\\dropcap"), std::string::npos);
  ASSERT_TRUE(Load(rtf, u"RTF"));
  EXPECT_EQ(cellText(), expected) << formats_test::DumpBlock(Body());
  ASSERT_TRUE(Load(docx_test::Package("<w:tbl><w:tr>" + cell + "</w:tr></w:tbl>" +
                                      docx_test::P("after")),
                   u"DOCX"));
  ASSERT_TRUE(Load(Save(u"DOCX"), u"DOCX"));
  EXPECT_EQ(cellText(), expected) << formats_test::DumpBlock(Body());
}

}  // namespace dropcap_test
