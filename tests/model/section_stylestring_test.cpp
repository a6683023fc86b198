/*
 * Checks the text form of a section's layout, a run of name:value; pairs, in both directions.
 * AGetZqSS writes a linked section's selected groups, while a free-standing one writes its values
 * even with nothing selected. ASetZqSS reads such text and replaces the selection with the groups
 * it found.
 */
#include <gtest/gtest.h>

#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"

namespace {

TEST(SectionStyleString, WritesOnlySelectedGroups) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TZqRTFSectionProps* section = doc.GetSectionProps(1);
  // Nothing is selected yet, so this linked section has no values of its own to write.
  EXPECT_EQ(section->AGetZqSS(), "");
  section->Setselect({zqsec_Margins, zqsec_PageNumberingMode, zqsec_ResetPageNumber});
  section->SetLeftMargin(500);
  section->SetPageNumberingMode(zqPageNumberRomanUpperCase);
  EXPECT_EQ(section->AGetZqSS(),
            "margr:1880;margl:500;margt:1440;margb:1440;marg_header:720;marg_footer:720;"
            "pagenumberingmode:3;resetpagnum:1;");

  // The default layout writes what it selects; its page as stored.
  doc.Header().SetLandscape(true);
  // Landscape shows a width of 15840, but the stored 12240 is written next to the flag; a reader
  // that swapped the pair as well would turn the page twice.
  EXPECT_EQ(doc.Header().AGetZqSS(),
            "landscape:1;paperw:12240;paperh:15840;margr:1880;margl:1880;margt:1440;"
            "margb:1440;marg_header:720;marg_footer:720;deftabstop:720;marginmirror:0;");
}

TEST(SectionStyleString, ReadingSelectsWhatItFinds) {
  TZqRTFSectionProps section;
  // Selected beforehand to show that reading drops groups the text does not mention.
  section.Setselect({zqsec_PageSize, zqsec_TabDefault});
  // Names are matched without regard to case.
  section.ASetZqSS("MARGL:720;");
  EXPECT_EQ(section.select(), TZqRTFSectionPropsSelect{zqsec_Margins});
  EXPECT_EQ(section.Layout().margl, 720);

  section.ASetZqSS(
      "landscape:5;paperw:11906;paperh:16838;marginmirror:1;pagenumberingmode:258;"
      "selectnewhdr:1;resetoutlnum:0;resetpagnum:2;unknown:7;deftabstop:-3;");
  EXPECT_EQ(section.select(),
            (TZqRTFSectionPropsSelect{zqsec_PageSize, zqsec_PageMirror, zqsec_PageNumberingMode,
                                      zqsec_SelectHeaderFooter, zqsec_ResetPageNumber,
                                      zqsec_TabDefault}));
  EXPECT_TRUE(section.Landscape());
  // The stored width is 11906; with the landscape flag read from the same text, the visible width
  // is paperh.
  EXPECT_EQ(section.PageWidth(), 16838);
  EXPECT_EQ(section.marginmirror(), -1);
  EXPECT_EQ(section.PageNumberingMode(), zqPageNumberRomanLowerCase) << "low byte of 258";
  EXPECT_EQ(section.DefaultTabstop(), -3);
  EXPECT_FALSE(section._UpdatedPageSize) << "reading is no change";
}

TEST(SectionStyleString, FreeStandingSectionRoundTrips) {
  TZqRTFSectionProps section;
  // Filled by position. The distinct numbers 1 to 7 would reveal swapped fields: left, right, top,
  // bottom, tab stop, header, footer.
  section._Layout = {12240, 15840, 1,    2,     3,     4,    5,
                     6,     7,     true, false, false, true, zqPageNumberArabic};
  // Every group of values, and the flags it holds.
  EXPECT_EQ(section.AGetZqSS(),
            "landscape:1;paperw:12240;paperh:15840;margr:2;margl:1;margt:3;margb:4;"
            "marg_header:6;marg_footer:7;deftabstop:5;marginmirror:1;pagenumberingmode:1;");
  section.Setselect({zqsec_ResetOutlineNums});
  const AnsiString text = section.AGetZqSS();
  EXPECT_NE(text.find("resetoutlnum:1;"), AnsiString::npos);
  EXPECT_EQ(text.find("selectnewhdr"), AnsiString::npos);

  TZqRTFSectionProps copy;
  copy.ASetZqSS(text);
  // Equal text proves the values, and the two checks after it prove the selection.
  EXPECT_EQ(copy.AGetZqSS(), text);
  EXPECT_TRUE(copy.select().Contains(zqsec_ResetOutlineNums));
  EXPECT_FALSE(copy.select().Contains(zqsec_SelectHeaderFooter));
}

}  // namespace
