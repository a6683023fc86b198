// The paragraph attribute NoWrap, which the readers set for text marked not
// to wrap: with the document's option for it, the paragraph keeps one
// unbroken line; without the option, and for paragraphs without the
// attribute, lines break as always.
#include "source/model/ZqRTEDefsConsts.h"
#include "tests/paint/documents/documents_support.h"

using namespace documents_test;

namespace {

TEST(NoWrapAttribute, KeepsTheLineUnbrokenWhenTheDocumentAllowsIt) {
  const struct {
    bool allowed;
    bool markedUnbroken;  // the paragraph with the attribute
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    LaidOutDocument d;
    ASSERT_TRUE(d.LoadFile(DocumentsDataPath("paint/documents/nowrap.rtf")));
    TParagraph* marked = d.body->FirstPar();
    ASSERT_NE(marked, nullptr);
    int32_t value = 0;
    ASSERT_TRUE(marked->AGetInherited(ZqAT_NoWrap, value) && value != 0) << "read from RTF";
    TParagraph* plain = marked->NextPar();
    ASSERT_NE(plain, nullptr);
    if (c.allowed) {
      d.doc->SetFormatOptions(d.doc->FormatOptions() | zqAllow_ZqAT_NoWrap);
      ASSERT_TRUE(d.Format());
    }
    EXPECT_EQ(marked->LineCount() == 1, c.markedUnbroken) << "allowed " << c.allowed;
    EXPECT_GT(plain->LineCount(), 1) << "allowed " << c.allowed;
  }
}

}  // namespace
