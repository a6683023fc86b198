// What RTF paragraphs, rows and sections take over from what comes before
// them: a single-line border word replaces a line type carried over, a
// section after a landscape document page keeps its page upright, a page
// break in an empty row paragraph goes to the row.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/utf.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/formats/rtf_test_support.h"

namespace {

class RTFCarryOver : public rtf_test::RTFDocument {};

TEST_F(RTFCarryOver, SingleLineReplacesACarriedLineType) {
  ASSERT_TRUE(LoadRTF(
      "{\\rtf1 \\brdrb\\brdrdb\\brdrw30 a\\par\\brdrb\\brdrs\\brdrw30 b\\par\\brdrb\\brdrs c\\par"
      "\\pard\\brdrt\\brdrs d\\par}"));
  EXPECT_EQ(ParValue(Par(0), ZqAT_BorderTypeB), 4);
  for (int32_t i : {1, 2}) {
    // Single line (0 or unset), still on with its width.
    EXPECT_LE(ParValue(Par(i), ZqAT_BorderTypeB), 0) << i;
    EXPECT_EQ(ParValue(Par(i), ZqAT_BorderWidthB), 30) << i;
    EXPECT_EQ(ParValue(Par(i), ZqAT_BorderFlags) & 8, 8) << i;
  }
  // After \pard nothing is carried, so nothing needs replacing.
  EXPECT_EQ(ParValue(Par(3), ZqAT_BorderTypeT), -1);
  // "No line" words still change nothing.
  ASSERT_TRUE(LoadRTF("{\\rtf1 \\brdrb\\brdrdb a\\brdrb\\brdrnone b}"));
  EXPECT_EQ(ParValue(Par(0), ZqAT_BorderTypeB), 4);
}

TEST_F(RTFCarryOver, SectionsAfterALandscapeDocumentPageStayUpright) {
  ASSERT_TRUE(LoadRTF(
      "{\\rtf1\\landscape\\paperw15840\\paperh12240\\margl720 {a\\par\\sect}\\sectd\\sbkpage"
      "{\\pard b\\par\\sect}\\sectd\\sbkpage\\lndscpsxn\\pgwsxn16838\\pghsxn11906{\\pard "
      "c\\par}}"));
  for (int32_t i : {0, 1, 2}) {
    TZqRTFSectionProps* section = doc.GetSectionProps(Par(i)->SectionID);
    ASSERT_NE(section, nullptr) << i;
    EXPECT_TRUE(section->Landscape()) << i;
    EXPECT_LT(section->LogPageWidth(), section->LogPageHeight()) << i;
    EXPECT_GT(section->PageWidth(), section->PageHeight()) << i;
  }
  EXPECT_EQ(doc.GetSectionProps(Par(1)->SectionID)->PageWidth(), 15840);
  EXPECT_EQ(doc.GetSectionProps(Par(2)->SectionID)->PageWidth(), 16838);
}

// A \page at an empty paragraph of a table row breaks the page before the
// row: the row carries the break (the paragraph standing in for it while
// rows are read as plain paragraphs); the paragraph before stays as it is.
TEST_F(RTFCarryOver, PageInAnEmptyRowParagraphBreaksBeforeTheRow) {
  auto breaksBefore = [this](const std::u16string& text) {
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (p->WideText() != text) continue;
      for (TParagraph* q = p; q != nullptr; q = q->ParentPar()) {
        if (q->prop.Contains(paprNewPage)) return true;
      }
      return false;
    }
    ADD_FAILURE() << "no paragraph " << Utf8Encode(text);
    return false;
  };
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 x\\par\\trowd\\cellx100\\pard\\intbl a\\cell\\row"
              "\\trowd\\cellx100\\cellx200\\pard\\intbl\\page b\\cell c\\cell\\row d}"));
  EXPECT_FALSE(breaksBefore(u"x"));
  EXPECT_FALSE(breaksBefore(u"a"));
  EXPECT_TRUE(breaksBefore(u"b"));
  EXPECT_FALSE(breaksBefore(u"d"));
}

}  // namespace
