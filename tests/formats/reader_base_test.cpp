#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/streams.h"
#include "source/formats/text/ZqIOANSI.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextStyle.h"
#include "tests/formats/formats_test_support.h"

namespace {

class ReaderBase : public formats_test::FormatDocument {
protected:
  TZqRTFNumberStyleCollection* Styles() { return doc.RTFProps()->NumberStyles(); }
  // A numbering style with a distinguishing indent.
  TZqRTFNumberingStyle* Style(int32_t id, int32_t indent, int32_t group = 0, int32_t level = 0) {
    TZqRTFNumberingStyle* s = Styles()->_Add(id);
    s->SetStyle(zq_1);
    s->SetIndent(indent);
    s->SetGroup(group);
    s->SetLevelInGroup(level);
    return s;
  }
  bool Present(const TZqRTFNumberingStyle* s) {
    for (int32_t i = 0; i < Styles()->Count(); ++i) {
      if (Styles()->Items(i) == s) return true;
    }
    return false;
  }
  int32_t HighestGroup() {
    int32_t highest = 0;
    for (int32_t i = 0; i < Styles()->Count(); ++i) {
      highest = std::max(highest, Styles()->Items(i)->Group());
    }
    return highest;
  }
  TZqTextReader reader{&doc};
};

TEST_F(ReaderBase, MergeNumberStylesKeepsOnlyWhatIsNew) {
  // Existing: one single style and a two-level outline group.
  const int32_t g = HighestGroup() + 1;
  TZqRTFNumberingStyle* single = Style(7001, 300);
  TZqRTFNumberingStyle* lvl1 = Style(7002, 400, g, 1);
  TZqRTFNumberingStyle* lvl2 = Style(7003, 500, g, 2);
  const int32_t highest = HighestGroup();

  // Read: an equal single style, a different one, a group equal on every
  // level, and a group that differs on its second level.
  reader.AddNumberMap(1, 8001, Style(8001, 300));
  reader.AddNumberMap(2, 8002, Style(8002, 333));
  reader.AddNumberMap(3, 8003, Style(8003, 400, 1, 1));
  reader.AddNumberMap(4, 8004, Style(8004, 500, 1, 2));
  TZqRTFNumberingStyle* keep1 = Style(8005, 400, 2, 1);
  TZqRTFNumberingStyle* keep2 = Style(8006, 999, 2, 2);
  keep2->GetTextStyle()->ASet(ZqAT_Number_Abstract, 1);
  reader.AddNumberMap(5, 8005, keep1);
  reader.AddNumberMap(6, 8006, keep2);
  reader.MergeNumberStyles();

  EXPECT_EQ(reader.GetMappedNumber(1), single->Number());
  EXPECT_EQ(reader.GetMappedNumber(2), 8002);
  EXPECT_EQ(reader.GetMappedNumber(3), lvl1->Number());
  EXPECT_EQ(reader.GetMappedNumber(4), lvl2->Number());
  EXPECT_EQ(reader.GetMappedNumber(5), 8005);
  EXPECT_EQ(reader.GetMappedNumber(6), 8006);
  EXPECT_EQ(Styles()->GetStyle(8001), nullptr);
  EXPECT_EQ(Styles()->GetStyle(8003), nullptr);
  EXPECT_EQ(Styles()->GetStyle(8004), nullptr);
  ASSERT_TRUE(Present(keep1) && Present(keep2));
  // The group that stayed moves above the existing groups; its reference to
  // the read group 1 follows that group into the existing one.
  EXPECT_EQ(keep1->Group(), 2 + highest);
  EXPECT_EQ(keep2->Group(), 2 + highest);
  EXPECT_EQ(keep2->GetTextStyle()->AGetDef(ZqAT_Number_Abstract, 0), g);
  EXPECT_EQ(lvl1->Group(), g);

  // A second call has nothing left to merge and moves nothing again.
  reader.MergeNumberStyles();
  EXPECT_EQ(keep1->Group(), 2 + highest);
}

TEST_F(ReaderBase, MergeNumberStylesLeavesGroupsWithAddOutlineLevels) {
  const int32_t g = HighestGroup() + 1;
  TZqRTFNumberingStyle* lvl1 = Style(7101, 410, g, 1);
  reader.SetOptions(u"qvx-addoutlinelevels");
  TZqRTFNumberingStyle* read = Style(8101, 410, 1, 1);
  reader.AddNumberMap(1, 8101, read);
  reader.MergeNumberStyles();
  EXPECT_TRUE(Present(read));
  EXPECT_EQ(reader.GetMappedNumber(1), 8101);
  EXPECT_NE(read->Group(), lvl1->Group());
  EXPECT_GT(read->Group(), g);
}

TEST_F(ReaderBase, SelectBlockFromTagChoosesRangeNameAndSection) {
  TMemoryStream empty;
  reader.Parse(empty);
  reader.FLoadBodyOnly = false;
  struct Case {
    const char16_t* range;
    const char16_t* name;
    bool ok;
    TZqPagePropertyRange expected;
    const char16_t* expectedName;
  };
  const Case cases[] = {
      {nullptr, nullptr, true, zqraOnAllPages, u""},
      {u"\"onfirstpage\"", u"\"a&amp;b&bogus;\"", true, zqraOnFirstPage, u"a&b&bogus;"},
      {u"NotOnFirstPage", nullptr, true, zqraNotOnFirstPage, u""},
      {u"Everywhere", nullptr, false, zqraIgnored, u""},
  };
  for (const Case& c : cases) {
    TZqCustomHTMLTag tag(u"element", zqXMLOpeningTag);
    if (c.range != nullptr) tag.AddParam(u"Range", c.range);
    if (c.name != nullptr) tag.AddParam(u"name", c.name);
    EXPECT_EQ(reader.SelectBlockFromTag(tag, zqIsHeader, u"", 0), c.ok) << Utf8Encode(c.range);
    ASSERT_NE(reader.FWorkRTFData, nullptr);
    EXPECT_EQ(reader.FWorkRTFData->Range(), c.expected);
    EXPECT_EQ(reader.FWorkRTFData->Name(), c.expectedName);
    EXPECT_FALSE(reader.FWorkRTFData->Readonly());
  }

  // A given name selects a named block; readonly protects it.
  TZqCustomHTMLTag tag(u"element", zqXMLOpeningTag);
  tag.AddParam(u"range", u"OnOddPages");
  tag.AddParam(u"readonly", u"1");
  EXPECT_TRUE(reader.SelectBlockFromTag(tag, zqIsFooter, u"Sign", 0));
  EXPECT_EQ(reader.FWorkRTFData->Range(), zqraNamed);
  EXPECT_EQ(reader.FWorkRTFData->Name(), u"Sign");
  EXPECT_TRUE(reader.FWorkRTFData->Readonly());

  // The same element twice: once the selected block, then a new one.
  TZqCustomHTMLTag plain(u"element", zqXMLOpeningTag);
  reader.SelectBlockFromTag(plain, zqIsFooter, u"", 0);
  TZqRTFDataBlock* first = reader.FWorkRTFData;
  EXPECT_EQ(first, doc.Get(zqIsFooter, zqraOnAllPages, u""));
  reader.SelectBlockFromTag(plain, zqIsFooter, u"", 1);
  EXPECT_NE(reader.FWorkRTFData, first);

  // In a section every element gets a block of its own, tied to it.
  TZqRTFSectionProps section(&doc);
  section.SetSectionID(5);
  reader.FCurrentSectionProps = &section;
  reader.SelectBlockFromTag(plain, zqIsFooter, u"", 0);
  EXPECT_NE(reader.FWorkRTFData, first);
  EXPECT_EQ(reader.FWorkRTFData->UsedForSectionID(), 5);
  EXPECT_EQ(reader.FCurrentParagraph, nullptr);
  reader.FCurrentSectionProps = nullptr;
}

TEST_F(ReaderBase, PropertyStackFreesOnlyWhatItOwns) {
  auto* borrowed = reader.FCurrentStyle.get();
  {
    TZqTextReader nested(&doc);
    nested.PushBorrowedProperties(reader.FCurrentStyle.get());
    nested.PushProperties(std::make_unique<TZqTextStyle>(doc.RTFProps()));
    nested.PushProperties(std::make_unique<TZqTextStyle>(doc.RTFProps()));
    EXPECT_EQ(nested.PropertyStackCount(), 3);
    EXPECT_TRUE(nested.PopProperties());
    EXPECT_NE(nested.TopProperties(), borrowed);
    // Freed with the reader: the owned store, not the borrowed one
    // (the sanitizer build reports a leak or a double free).
  }
  borrowed->ASet(ZqAT_Number_Abstract, 3);
  reader.PushBorrowedProperties(borrowed);
  EXPECT_EQ(reader.TopProperties(), borrowed);
  EXPECT_TRUE(reader.PopProperties());
  EXPECT_FALSE(reader.PopProperties());
  EXPECT_EQ(reader.TopProperties(), nullptr);
  EXPECT_EQ(borrowed->AGetDef(ZqAT_Number_Abstract, 0), 3);
}

TEST_F(ReaderBase, LoadOptionsSetByTheCallerSurviveTheLoad) {
  // The container hands its own options only to readers without their own.
  for (const bool own : {false, true}) {
    TZqTextReader given(&doc);
    given.FLoadOptions = loIgnoreUnknownStyles;
    given.FLoadHTMLOptions = 9;
    if (own) {
      given.SetLoadOptions(loANSIFormfeedCode);
      given.SetLoadHTMLOptions(7);
    }
    TMemoryStream input;
    input.Write("abc", 3);
    input.SetPosition(0);
    ASSERT_TRUE(doc.LoadFromStream(input, false, u"ANSI", false, &given, u"", u"", u"",
                                   loDontOverwriteExistingStyles, 5, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(given.FLoadOptions,
              own ? uint32_t{loANSIFormfeedCode} : uint32_t{loDontOverwriteExistingStyles});
    EXPECT_EQ(given.FLoadHTMLOptions, own ? 7u : 5u);
  }
}

}  // namespace
