// Files that other programs wrote: what they hold reads whole, and our
// RTF of it reads back with the same text.
#include <gtest/gtest.h>

#include <string>

#include "source/model/ZqRTFSectionProps.h"
#include "tests/formats/document_text.h"
#include "tests/formats/rtf_test_support.h"

namespace {

using rtf_test::RTFDocument;

class RTFOtherWriters : public RTFDocument {
protected:
  std::string Text() { return document_text::DocumentText(doc); }
};

TEST_F(RTFOtherWriters, ASectionWithoutBreakWordStartsAPageWithItsOwnHeader) {
  ASSERT_TRUE(LoadRTF(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Serif;}}\n"
      "\\sectd{\\header\\pard\\plain\\qc\\f0 Header one\\par}\n"
      "\\pard\\plain\\f0 Body one.\\par\n"
      "\\sect\\sectd{\\header\\pard\\plain\\qc\\f0 Header two\\par}\n"
      "\\pard\\plain\\f0 Body two.\\par\n}"));
  TParagraph* second = Par(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->WideText(), u"Body two.");
  EXPECT_TRUE(second->prop.Contains(paprNewSection));
  EXPECT_TRUE(second->prop.Contains(paprNewPage));
  int headers = 0;
  for (int32_t i = 0; i < doc.Count(); ++i) {
    TZqRTFDataBlock* block = doc.GetItem(i);
    if (block->Kind() != zqIsHeader) continue;
    ++headers;
    if (block->_FFirstPar()->WideText() == u"Header two") {
      EXPECT_EQ(block->UsedForSectionID(), second->SectionID);
    }
  }
  EXPECT_EQ(headers, 2);
}

}  // namespace
