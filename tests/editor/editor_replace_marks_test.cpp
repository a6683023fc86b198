// Replacing through ReplaceTextMethod is a change like typing: the text is
// marked modified and the change event fires, whether one match or all are
// replaced; nothing replaced changes nothing. The new text takes the
// attributes of the first character it replaces, inside a paragraph and
// where the match ends its paragraph, wherever the caret stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace editor_replace_marks {

class EditorReplaceMarks : public ::testing::Test {
protected:
  void Show(const std::string& rtf) {
    ASSERT_TRUE(ShowLoaded(editor, rtf, 700, 500));
    editor.OnChange = [this](TObject*) { ++Changes; };
    editor.SetModified(false);
    Changes = 0;
  }
  TParagraph* Par(int index) {
    TParagraph* p = editor.Memo()->Body()->FirstPar();
    for (int i = 0; i < index && p != nullptr; ++i) p = p->Next();
    return p;
  }
  std::string TextOf(TParagraph* p) { return Utf8Encode(p->GetText(false, false, false)); }
  // Size (hundredths of a point) and bold of the attribute entry.
  std::pair<int32_t, bool> Looks(uint32_t entry) {
    TZqCharAttr ca;
    editor.Memo()->Body()->FirstPar()->RTFProps()->Attributes()->GetCharAttr(entry, ca);
    return {ca.Value(ZqAT_CharFontSize), (ca.Value(ZqAT_CharStyleON) & 1) != 0};
  }

  TZqCustomRtfEdit editor{nullptr};
  int Changes = 0;
};

TEST_F(EditorReplaceMarks, EveryReplacementMarksTheTextAndTellsTheChange) {
  struct Case {
    const char* Name;
    TZqReplaceTextMethodOptions Options;
    const char16_t* Find;
    int32_t Count;
    std::string First;
    std::string Second;
  };
  const Case cases[] = {
      {"one match", {zqedFromStart}, u"notes", 1, "Survey records", "all the notes."},
      {"all matches", {zqedFromStart, zqedReplaceAll}, u"notes", 2, "Survey records",
       "all the records."},
      {"all from the caret", {zqedReplaceAll}, u"notes", 1, "Survey Notes", "all the records."},
      {"no match", {zqedFromStart, zqedReplaceAll}, u"gulls", 0, "Survey Notes",
       "all the notes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Show(Document("\\pard\\b\\fs32 Survey Notes\\par\n\\pard\\plain\\fs22 all the notes.\\par"));
    // The caret in the second paragraph, as after a click there.
    editor.TextCursor()->MoveTo(Par(1), 2, false);
    EXPECT_EQ(editor.ReplaceTextMethod(c.Find, u"records", c.Options, u'*', UnicodeString(),
                                       nullptr),
              c.Count);
    EXPECT_EQ(TextOf(Par(0)), c.First);
    EXPECT_EQ(TextOf(Par(1)), c.Second);
    EXPECT_EQ(editor.Modified(), c.Count > 0);
    EXPECT_EQ(Changes > 0, c.Count > 0);
  }
}

TEST_F(EditorReplaceMarks, TheNewTextTakesTheFirstReplacedCharactersAttributes) {
  struct Case {
    const char* Name;
    std::string Body;
    const char16_t* Find;
    int Par;        // where the match lies
    int32_t At;     // its start there
    std::string After;
    int32_t Size;   // of the new text, in hundredths of a point
    bool Bold;
  };
  const Case cases[] = {
      {"inside a paragraph", "\\pard\\fs22 a {\\b\\fs32 Notes} b\\par\n\\pard\\fs22 tail\\par",
       u"Notes", 0, 2, "a records b", 1600, true},
      {"at the end of a paragraph",
       "\\pard\\b\\fs32 Harbour Survey Notes\\par\n\\pard\\plain\\fs22 First lines.\\par",
       u"Notes", 0, 15, "Harbour Survey records", 1600, true},
      {"a whole paragraph", "\\pard\\b\\fs32 Notes\\par\n\\pard\\plain\\fs22 tail\\par", u"Notes",
       0, 0, "records", 1600, true},
      {"the first character unlike the rest, at the end",
       "\\pard\\fs22 plain {\\b\\fs28 N}{\\fs20 otes}\\par\n\\pard\\fs22 tail\\par", u"Notes", 0,
       6, "plain records", 1400, true},
      {"the first character unlike the rest, inside",
       "\\pard\\fs22 plain {\\fs28 N}{\\b\\fs20 otes} x\\par\n\\pard\\fs22 tail\\par", u"Notes", 0,
       6, "plain records x", 1400, false},
      {"at the end of the last paragraph",
       "\\pard\\fs22 tail\\par\n\\pard\\fs22 the {\\b\\fs36 Notes}", u"Notes", 1, 4,
       "the records", 1800, true},
  };
  for (bool all : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (all ? ", all" : ", one"));
      Show(Document(c.Body));
      const uint32_t first = Par(c.Par)->GetCharAttr(c.At);
      ASSERT_EQ(Looks(first), std::make_pair(c.Size, c.Bold));
      // The caret stands in another paragraph, with other attributes.
      editor.TextCursor()->MoveTo(Par(1 - c.Par), 1, false);
      TZqReplaceTextMethodOptions options{zqedFromStart};
      if (all) options.Include(zqedReplaceAll);
      EXPECT_EQ(editor.ReplaceTextMethod(c.Find, u"records", options, u'*', UnicodeString(),
                                         nullptr),
                1);
      TParagraph* par = Par(c.Par);
      EXPECT_EQ(TextOf(par), c.After);
      for (int32_t i = c.At; i < c.At + 7 && i < par->CharCount; ++i) {
        EXPECT_EQ(par->GetCharAttr(i), first) << "character " << i;
      }
    }
  }
}

}  // namespace editor_replace_marks
