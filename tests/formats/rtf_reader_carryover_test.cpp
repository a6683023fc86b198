// What RTF paragraphs and sections take over from the ones before them:
// a single-line border word replaces a line type carried over, and a
// section after a landscape document page keeps its page upright.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
