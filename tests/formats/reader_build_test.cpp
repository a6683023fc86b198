/*
 * Builds documents by calling the text reader's append methods directly, with no file to parse,
 * and compares the result with a text dump. The fixture first parses an empty stream and selects
 * the body, so what a test appends lands there. The last test passes such a document to a writer
 * that logs its calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/formats/text/ZqIOANSI.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/formats_test_support.h"

namespace {

class ReaderBuild : public formats_test::FormatDocument {
protected:
  ReaderBuild() {
    reader.Parse(empty);
    reader.SelectWorkBlock(zqIsBody, zqraOnAllPages, u"");
  }
  TParagraph* Par(const char16_t* text) {
    TParagraph* par = reader.AppendParagraph(10);
    reader.AppendWideString(text);
    return par;
  }
  // ParProtected appears in the dump, which shows that a start mark keeps its attributes when it
  // becomes a group.
  TParagraph* Marker(TParOneProp mark) {
    TParagraph* par = reader.AppendParagraph(10);
    par->SetParagraphType(zqIsReportGroup);
    par->prop.Include(mark);
    par->ASet(ZqAT_ParProtected, 1);
    return par;
  }
  std::string Dump() { return formats_test::DumpBlock(reader.FRTFData); }

  TMemoryStream empty;
  TZqTextReader reader{&doc};
};

TEST_F(ReaderBuild, ReportMarkersBecomeNestedGroups) {
  Par(u"a");
  Marker(paprIsMergeCommandStart);
  Par(u"b");
  Marker(paprIsMergeCommandStart);
  Par(u"c");
  Marker(paprIsMergeCommandEnd);
  Par(u"d");
  Marker(paprIsMergeCommandEnd);
  Par(u"e");
  Marker(paprIsMergeCommandEnd);
  Par(u"f");
  // A start mark becomes the parent of what follows up to its end mark, and end marks vanish. The
  // third one has no group left to close, so f stays at the top level.
  reader.BuildReportGroups();
  EXPECT_EQ(Dump(),
            "t0 |a|\nt11 {ParProtected:1;} ||\n  t0 |b|\n  t11 {ParProtected:1;} ||\n    t0 |c|\n"
            "  t0 |d|\nt0 |e|\nt0 |f|\n");
}

TEST_F(ReaderBuild, AGroupWithChildrenIsRefused) {
  Par(u"a");
  TParagraph* group = Marker(paprIsMergeCommandStart);
  // This gives the start mark a child before any grouping has run.
  reader.AppendChildParagraph(10);
  reader.AppendWideString(u"inner");
  (void)group;
  EXPECT_THROW(reader.BuildReportGroups(), Exception);
}

TEST_F(ReaderBuild, WhiteSpaceFoldsAndObjectsPair) {
  Par(u"");
  reader.FSkipWhiteSpace = true;
  reader.AppendWideString(u"one  \r\n two");
  reader.FSkipWhiteSpace = false;
  TZqTextObj* open = reader.AppendTextObject(zqobjMergeField, u"\"name\"", false, true, u"");
  reader.AppendWideString(u"xy");
  reader.AppendTextObject(zqobjMergeField, u"name", true, true, u"");
  reader.AppendWideString(u"z");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->Name(), u"name");
  EXPECT_TRUE(open->IsStartTag());
  EXPECT_EQ(Dump(), "t0 |one two<obj1>xy<obj1>z|\n");
}

// Records characters and objects; skips the text of every pair.
class PairWriter : public TZqCustomTextWriter {
public:
  using TZqCustomTextWriter::TZqCustomTextWriter;
  bool WriteChar(char16_t ch) override {
    log += static_cast<char>(ch);
    return true;
  }
  bool WriteObject(TZqTextObj* obj, TParagraph*, int32_t pos) override {
    log += "<" + std::to_string(pos) + ">";
    // The closing object still arrives here and sets this back to false; without that, z would be
    // skipped too.
    SkipToClosingObj = obj->IsStartTag();
    return true;
  }
  std::string log;
};

TEST_F(ReaderBuild, SkipToClosingObjLeavesTheEnclosedTextOut) {
  Par(u"a");
  reader.AppendTextObject(zqobjMergeField, u"f", false, true, u"");
  reader.AppendWideString(u"xy");
  reader.AppendTextObject(zqobjMergeField, u"f", true, true, u"");
  reader.AppendWideString(u"z");
  TMemoryStream out;
  PairWriter writer(&doc);
  EXPECT_TRUE(writer.WriteText(out, reader.FRTFData, 0, 0, nullptr, nullptr));
  // The start tag is at position 1, the skipped x and y at 2 and 3, the closing object at 4.
  EXPECT_EQ(writer.log, "a<1><4>z");
  PairWriter filtered(&doc);
  filtered.SetOptions(u"x-nomergefields");
  // With this option no object reaches WriteObject, so nothing turns skipping on and xy is
  // written.
  EXPECT_TRUE(filtered.WriteText(out, reader.FRTFData, 0, 0, nullptr, nullptr));
  EXPECT_EQ(filtered.log, "axyz");
}

}  // namespace
