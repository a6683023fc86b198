// DOCX files read and laid out with fixed metrics: the pages of sections
// with their own page setup, headers and footers, and of real files that
// other programs wrote. Every expected page count is the one LibreOffice
// 7.4 gives for the same package (converted to PDF, pages counted).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqVirtPage.h"
#include "tests/engine/formatter_test_support.h"
#include "tests/formats/docx_reader_support.h"

namespace docx_layout_test {

using formatter_test::LayoutDoc;

// Loads DOCX bytes into the document and lays its body out: the number
// of pages, or -1 with the error text in `error`.
int32_t LayoutDocx(LayoutDoc& d, const std::string& bytes, std::string& error) {
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  try {
    if (!d.doc.LoadFromStream(stream, u"DOCX", false)) {
      error = "not loaded";
      return -1;
    }
    d.body = d.doc.Get(zqIsBody, zqraOnAllPages, u"");
    d.body->Reformat(0, -1, nullptr, nullptr);
  } catch (const Exception& e) {
    error = Utf8Encode(e.Message());
    return -1;
  }
  return d.Pages();
}

// Every page has a text area to fill, and no page is left empty.
void ExpectPagesWithText(LayoutDoc& d) {
  for (int32_t i = 0; i < d.Pages(); ++i) {
    TZqVirtPage* page = d.Page(i);
    ASSERT_GT(page->FreeRectCount(), 0) << "page " << i;
    EXPECT_GT(page->GetFreeRect(0)->w, 0) << "page " << i;
    EXPECT_GT(page->FHeight, 0) << "page " << i;
    EXPECT_GT(page->LineCount(), 0) << "page " << i;
  }
}

std::string Margins(const std::string& extra = "") {
  return "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" "
         "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"" +
         extra + "/>";
}

const std::string kLetter = "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>";

// A paragraph that ends a section with the given sectPr children.
std::string SectionEnd(const std::string& children) {
  return "<w:p><w:pPr><w:sectPr>" + children + "</w:sectPr></w:pPr></w:p>";
}

// The header and footer parts of the packages below, as rId1 and rId2.
std::string WithHeaderAndFooter(const std::string& body) {
  return docx_test::Package(
      body, "", "", "",
      {{"word/header1.xml", docx_test::Part("hdr", docx_test::P("Header for section 1"))},
       {"word/footer1.xml", docx_test::Part("ftr", docx_test::P("Footer for section 1"))}},
      {{"header", "header1.xml"}, {"footer", "footer1.xml"}});
}

const std::string kReferences =
    "<w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
    "<w:footerReference w:type=\"default\" r:id=\"rId2\"/>";

// The page setup of a section that ends in the middle of the body went to
// the whole document, and the section after it was left with a page of
// zero size, on which nothing fits: the layout ran on to the page limit.
TEST(DocxLayout, SectionsWithTheirOwnPageSetupLayOutLikeThePeer) {
  struct Case {
    const char* name;
    std::string package;
    int32_t pages;
  };
  const std::vector<Case> cases = {
      {"one section with header and footer",
       WithHeaderAndFooter(docx_test::P("Only text.") + "<w:sectPr>" + kReferences + kLetter +
                           Margins() + "</w:sectPr>"),
       1},
      {"a section with header and footer, then one without",
       WithHeaderAndFooter(docx_test::P("section with header") +
                           SectionEnd(kReferences + kLetter + Margins()) +
                           docx_test::P("section without header of its own.") + "<w:sectPr>" +
                           kLetter + Margins() + "</w:sectPr>"),
       2},
      {"continuous sections, the second in two columns",
       docx_test::Package(docx_test::P("Intro") +
                          SectionEnd("<w:type w:val=\"continuous\"/>" + kLetter +
                                     "<w:pgMar w:top=\"1032\" w:right=\"1467\" w:bottom=\"1156\" "
                                     "w:left=\"1696\" w:header=\"0\" w:footer=\"3\"/>") +
                          docx_test::P("Foo") + docx_test::P("Bar") + docx_test::P("Baz") +
                          "<w:sectPr><w:type w:val=\"continuous\"/>" + kLetter +
                          "<w:pgMar w:top=\"1032\" w:right=\"1467\" w:bottom=\"1156\" "
                          "w:left=\"1696\" w:header=\"0\" w:footer=\"0\"/>"
                          "<w:cols w:num=\"2\" w:space=\"290\"/></w:sectPr>"),
       1},
      // A section's kind of start stands in the properties at its end.
      {"a section of no kind, then a continuous one",
       docx_test::Package(docx_test::P("Intro") + SectionEnd(kLetter + Margins()) +
                          docx_test::P("Foo") + "<w:sectPr><w:type w:val=\"continuous\"/>" +
                          kLetter + Margins() + "</w:sectPr>"),
       1},
      {"a continuous section, then one of no kind",
       docx_test::Package(docx_test::P("Intro") +
                          SectionEnd("<w:type w:val=\"continuous\"/>" + kLetter + Margins()) +
                          docx_test::P("Foo") + "<w:sectPr>" + kLetter + Margins() + "</w:sectPr>"),
       2},
      {"a portrait section, then a landscape one",
       docx_test::Package(docx_test::P("portrait") + SectionEnd(kLetter + Margins()) +
                          docx_test::P("landscape") +
                          "<w:sectPr><w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>" +
                          Margins() + "</w:sectPr>"),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    std::string error;
    EXPECT_EQ(LayoutDocx(d, c.package, error), c.pages) << error;
    EXPECT_FALSE(d.doc.PageSizeToSmallError);
    ExpectPagesWithText(d);
  }
}

TEST(DocxLayout, EachSectionGetsItsOwnPageSizeAndHeader) {
  LayoutDoc d;
  std::string error;
  const std::string package = WithHeaderAndFooter(
      docx_test::P("portrait") + SectionEnd(kReferences + kLetter + Margins()) +
      docx_test::P("landscape") + "<w:sectPr><w:pgSz w:w=\"15840\" w:h=\"12240\"/>" +
      Margins() + "</w:sectPr>");
  ASSERT_EQ(LayoutDocx(d, package, error), 2) << error;
  // 96 pixels per inch: 8.5 by 11 inches, then 11 by 8.5.
  EXPECT_EQ(d.Page(0)->FWidth, 816);
  EXPECT_EQ(d.Page(0)->FHeight, 1056);
  EXPECT_EQ(d.Page(1)->FWidth, 1056);
  EXPECT_EQ(d.Page(1)->FHeight, 816);
  EXPECT_FALSE(d.doc.Header().Landscape()) << "the first section keeps its page";
  // The header and the footer of the first section frame its page and go
  // on over the second, which has none of its own.
  for (int32_t i = 0; i < 2; ++i) {
    std::vector<TZqPagePropertyKind> kinds;
    for (int32_t f = 0; f < d.Page(i)->RTFDataCount(); ++f) {
      TZqVirtPageRTFDataFrame_Record frame;
      ASSERT_TRUE(d.Page(i)->GetRTFData(f, frame));
      kinds.push_back(frame.RTFData->Kind());
    }
    EXPECT_EQ(kinds, (std::vector<TZqPagePropertyKind>{zqIsHeader, zqIsFooter})) << "page " << i;
  }
}

// A header and a footer that leave less than one line of text area: each
// page still takes a line, reaching below the area, where the layout used
// to move the line on from page to page until the page limit.
TEST(DocxLayout, HeaderAndFooterLeavingLessThanALineStillPlaceOneLinePerPage) {
  // Lines are 20 pixels (300 twips) high. On a letter page the header of
  // 39 lines takes 11700 + 720 twips from the top, the footer of 9 lines
  // 2700 + 400 + 57 from the bottom: 263 twips are left.
  std::string header;
  for (int i = 0; i < 39; ++i) header += docx_test::P("h");
  std::string footer;
  for (int i = 0; i < 9; ++i) footer += docx_test::P("f");
  const std::string package = docx_test::Package(
      docx_test::P("one") + docx_test::P("two") + docx_test::P("three") + "<w:sectPr>" +
          kReferences + kLetter +
          "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" "
          "w:header=\"720\" w:footer=\"400\"/></w:sectPr>",
      "", "", "",
      {{"word/header1.xml", docx_test::Part("hdr", header)},
       {"word/footer1.xml", docx_test::Part("ftr", footer)}},
      {{"header", "header1.xml"}, {"footer", "footer1.xml"}});
  LayoutDoc d;
  std::string error;
  ASSERT_EQ(LayoutDocx(d, package, error), 3) << error;
  EXPECT_FALSE(d.doc.PageSizeToSmallError);
  for (int32_t i = 0; i < 3; ++i) {
    TZqVirtPage* page = d.Page(i);
    const TZqVirtPagePrintRect* rect = page->GetFreeRect(0);
    EXPECT_GT(rect->maxh, 0) << "page " << i;
    EXPECT_LT(rect->maxh, formatter_test::kCharHeight) << "page " << i;
    ASSERT_EQ(page->LineCount(), 1) << "page " << i;
    TZqVirtPageImageLineRef line;
    ASSERT_TRUE(page->GetLine(0, line));
    EXPECT_EQ(line.Y, rect->Y) << "page " << i;
  }
}

// Real files (tests/data/docx/real, see its README) that stopped at the
// page limit: they lay out with LibreOffice's page count.
TEST(DocxLayout, RealFilesWithSeveralSectionsLayOut) {
  const std::pair<const char*, int32_t> files[] = {
      {"python-docx-hdr-header-footer.docx", 2},
      {"docx4j-sections-multiple.docx", 4},
  };
  for (const auto& [name, pages] : files) {
    SCOPED_TRACE(name);
    const std::string bytes =
        docx_test::ReadFile(std::string(ZQ_TEST_DATA_DIR) + "/docx/real/" + name);
    ASSERT_FALSE(bytes.empty());
    LayoutDoc d;
    std::string error;
    EXPECT_EQ(LayoutDocx(d, bytes, error), pages) << error;
    ExpectPagesWithText(d);
  }
}


// A table of fixed cell widths and its own lines, as Word writes it
// (tblW "auto", tblGrid, tcW): each cell is as wide as its tcW, the table
// as wide as its cells, every cell framed by lines. In a right-to-left
// table (bidiVisual) the first cell stands at the table's right edge.
TEST(DocxLayout, ATableOfFixedCellsTakesTheirWidthsAndLines) {
  const std::string lines =
      "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
      "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
      "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>"
      "</w:tblBorders>";
  auto cell = [](const char* text, int width) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) +
           "\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>";
  };
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    const std::string body =
        docx_test::P("before") + "<w:tbl><w:tblPr>" + (rtl ? "<w:bidiVisual/>" : "") +
        "<w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblInd w:w=\"108\" w:type=\"dxa\"/>" + lines +
        "<w:tblLayout w:type=\"fixed\"/><w:tblLook w:val=\"04A0\"/></w:tblPr>"
        "<w:tblGrid><w:gridCol w:w=\"3150\"/><w:gridCol w:w=\"2790\"/></w:tblGrid><w:tr>" +
        cell("one", 3150) + cell("two", 2790) + "</w:tr></w:tbl>" + docx_test::P("after") +
        "<w:sectPr>" + kLetter + Margins() + "</w:sectPr>";
    LayoutDoc d;
    std::string error;
    ASSERT_EQ(LayoutDocx(d, docx_test::Package(body), error), 1) << error;
    TParagraph* table = d.body->FirstPar();
    while (table != nullptr && table->ParagraphType() != zqIsTable) table = table->NextPar();
    ASSERT_NE(table, nullptr);
    TParagraph* one = table->ChildPar()->ChildPar();
    TParagraph* two = one->NextPar();
    TZqVirtPage* page = d.Page(0);
    auto frameOf = [page](const TParagraph* par) {
      TZqVirtPageImageLineRef ref;
      for (int32_t i = 0; i < page->LineCount(); ++i) {
        page->GetLine(i, ref);
        if (ref.Par == par && ref.lineflags == 19) return ref;
      }
      ADD_FAILURE() << "no frame";
      return ref;
    };
    const TZqVirtPageImageLineRef a = frameOf(one);
    const TZqVirtPageImageLineRef b = frameOf(two);
    const int32_t res = formatter_test::kResolution;
    EXPECT_NEAR(a.w, 3150 * res / 1440, 1);
    EXPECT_NEAR(b.w, 2790 * res / 1440, 1);
    const int32_t left = page->GetFreeRect(0)->x + 108 * res / 1440;
    if (rtl) {
      EXPECT_NEAR(b.x, left, 1);
      EXPECT_EQ(a.x, b.x + b.w);
    } else {
      EXPECT_NEAR(a.x, left, 1);
      EXPECT_EQ(b.x, a.x + a.w);
    }
    for (TParagraph* c : {one, two}) EXPECT_EQ(c->AGetDef(ZqAT_BorderFlags, 0) & 15, 15);
  }
}

// A text box of an older document whose shape is not positioned stands
// where its paragraph is: the sentence before it above, the one after it
// below, and the box as high as its shape at least.
TEST(DocxLayout, AVmlTextBoxStandsBetweenTheParagraphsAroundIt) {
  const std::string body =
      docx_test::P("The box is below.") +
      "<w:p><w:r><w:pict><v:shape style=\"width:300pt;height:60pt\"><v:textbox>"
      "<w:txbxContent>" +
      docx_test::P("boxed") + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>" +
      docx_test::P("The box is above.") + "<w:sectPr>" + kLetter + Margins() + "</w:sectPr>";
  LayoutDoc d;
  std::string error;
  ASSERT_EQ(LayoutDocx(d, docx_test::Package(body), error), 1) << error;
  TZqVirtPage* page = d.Page(0);
  ASSERT_EQ(page->RTFDataCount(), 1);
  const TZqVirtPageRTFDataFrame* box = page->GetRTFData(0);
  auto lineOf = [&](const std::u16string& text) {
    TZqVirtPageImageLineRef ref;
    for (int32_t i = 0; i < page->LineCount(); ++i) {
      page->GetLine(i, ref);
      if (ref.Par != nullptr && ref.Par->WideText() == text) return ref;
    }
    ADD_FAILURE() << "no line";
    return ref;
  };
  const TZqVirtPageImageLineRef before = lineOf(u"The box is below.");
  const TZqVirtPageImageLineRef after = lineOf(u"The box is above.");
  const int32_t res = formatter_test::kResolution;
  EXPECT_LE(before.Y + before.h, box->Y);
  EXPECT_LE(box->Y + box->h, after.Y);
  EXPECT_GE(box->h, 1200 * res / 1440);
  EXPECT_NEAR(box->w, 6000 * res / 1440, 1);
}

}  // namespace docx_layout_test
