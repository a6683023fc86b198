// The command lines of merge fields, run by a merge that nothing but the
// units' start-up prepared: separators before and after, texts for empty
// fields, replacement texts, options and loads named by the value.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFEngineMerge.h"
#include "source/merge/ZqRTEReportCommands.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqTextObj.h"
#include "tests/merge/merge_test_support.h"

namespace merge_commands {

using namespace editor_test;
using namespace merge_test;

// Compared by address, and nothing in this file assigns the hook, so the handler must already be
// in place when the first test runs.
TEST(MergeCommandHook, StartUpInstallsTheHandler) {
  EXPECT_EQ(TZqRTFDataBlockEd::MergeFieldCommandHook, &MergeFieldCommand);
}

struct CommandCase {
  const char* label;
  std::vector<const char16_t*> lines;
  const char16_t* value;  // nil: the application gives no value
  // The paragraph in the notation of Shown: A and B lie outside the field, so a blank beside a tag
  // tells on which side of the value it was put.
  const char* shown;
};

TEST_F(MergeBlock, CommandLinesShapeTheValue) {
  // Read "+spc" as a blank after the value and the trailing slash as before it: Smith gives "Smith
  // " or " Smith". A "-" line acts when the value is empty or absent, \r in both cases, and
  // \remove drops the tags but keeps the added blank, hence "Av B".
  const std::vector<CommandCase> cases = {
      {"+spc after", {u"+spc"}, u"Smith", "A<Smith >B"},
      {"+spc/ before", {u"+spc/"}, u"Smith", "A< Smith>B"},
      {"-spc with a value", {u"-spc"}, u"Smith", "A<Smith>B"},
      {"-spc on an empty field", {u"-spc"}, u"", "A< >B"},
      {"-\"n/a\" without value", {u"-\"n/a\""}, nullptr, "A<n/a>B"},
      {"-\"n/a\" with a value", {u"-\"n/a\""}, u"v", "A<v>B"},
      {"\\r on an empty field", {u"\\r\"x\""}, nullptr, "A<x>B"},
      {"\\r over a value", {u"\\r\"x\""}, u"v", "A<x>B"},
      {"\\b and \\f", {u"\\b(", u"\\f)"}, u"v", "A<(v)>B"},
      {"tab and nl", {u"+tab/", u"+nl"}, u"v", "A<\tv\n>B"},
      {"? lines are conditions", {u"?", u"+"}, u"v", "A<v>B"},
      {"unknown command", {u"+zzz", u"#spc"}, u"v", "A<v>B"},
      {"\\remove", {u"\\remove", u"+spc"}, u"v", "Av B"},
  };
  for (const CommandCase& test : cases) {
    SCOPED_TRACE(test.label);
    Show({""});
    Par(0)->ClearText(false);
    TZqTextObj* field = AddField(Par(0), u"A", u"F", u"old");
    Par(0)->Append(u"B");
    field->MakeExtra(true);
    for (const char16_t* line : test.lines) field->Extra()->Add(line);
    Merge([&](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
      // A case with nullptr leaves the contents untouched, which is not the same as handing over
      // an empty text.
      if (test.value != nullptr) c->SetWideStringValue(test.value);
    });
    EXPECT_EQ(Shown(Par(0)), test.shown);
  }
}

TEST_F(MergeBlock, CommandLinesLoadFilesNamedByTheValue) {
  const std::string image = DataPath("paint/underlines.png");
  const std::string text = ::testing::TempDir() + "merge_loadtext.rtf";
  {
    // The inner scope closes the stream, so the text is on disk before the merge opens the file.
    std::ofstream file(text, std::ios::binary);
    file << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Loaded words}";
  }
  Show({""});
  TZqTextObj* picture = AddField(Par(0), u"", u"Picture", u"old");
  picture->MakeExtra(true);
  picture->Extra()->Add(u"\\loadimage");
  TZqTextObj* letter = AddField(Par(0), u"", u"Letter", u"old");
  letter->MakeExtra(true);
  letter->Extra()->Add(u"\\loadtext");
  TZqTextObj* missing = AddField(Par(0), u"", u"Missing", u"old");
  missing->MakeExtra(true);
  missing->Extra()->Add(u"\\loadimage");
  EXPECT_TRUE(Merge([&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    if (name == u"Picture") c->SetStringValue(image);
    if (name == u"Letter") c->SetStringValue(text);
    // An empty value names no file, and the merge as a whole must still report a change from the
    // other two fields.
    if (name == u"Missing") c->SetWideStringValue(u"");
  }));
  // Just the opening tag and the image are compared, because the loaded letter follows in the same
  // body.
  EXPECT_EQ(Shown(Par(0)).substr(0, 2), "<#");
  TZqTextObj* placed = Par(0)->GetObjectRef(1);
  ASSERT_NE(placed, nullptr);
  EXPECT_TRUE(placed->IsImage());
  EXPECT_NE(BodyText().find("Loaded words"), std::string::npos) << BodyText();
  // The value served as a file name and must not be left in the body as text.
  EXPECT_EQ(BodyText().find(image), std::string::npos);
  std::remove(text.c_str());
}

}  // namespace merge_commands
