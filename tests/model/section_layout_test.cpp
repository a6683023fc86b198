/*
 * Checks how the section layouts of a document store, resolve and announce page sizes, margins and
 * tab stops, measured in twips, 1440 to the inch. The header is the default layout: a numbered
 * section reads and writes through it until it selects a group of values, and writes through it
 * again while locked. A section without a document answers for itself. Changing the page
 * recalculates the pixel values and marks the document for reformatting, unless BeginUpdate holds
 * this back until the outermost EndUpdate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "paragraph_test_support.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqVirtPage.h"

namespace {

using paragraph_test::Document;
using paragraph_test::MessageOf;

// Keeps the codes the document announces.
struct CodeRecorder : IZqRTFEngine {
  // Kept in order of arrival with repeats, so a test can count how often one code was sent.
  std::vector<int32_t> codes;
  void BroadcastMsg(int32_t Code, TObject*) override { codes.push_back(Code); }
};

class SectionLayout : public Document {
protected:
  // A reference, so writes reach the document's own default layout. The test framework builds a
  // new fixture for each test, so no change carries over to the next.
  TTextHeader& header = doc.Header();

  // A section of the document, cleared to the default layout.
  TZqRTFSectionProps* Section(int32_t id) { return doc.GetSectionProps(id); }
};

TEST(PaperSizes, TableGivesTwipsCodesAndNames) {
  const struct {
    TZqPageSettings size;
    int32_t width, height, code;
    const char16_t* text;
  } rows[] = {
      {zq_Letter, 12240, 15840, 1, u"Letter 8 1/2 x 11 in"},
      {zq_Legal, 12240, 20160, 5, u"Legal 8 1/2 x 14 in"},
      {zq_Executive, 10440, 15120, 7, u"Executive 7.25 x 10.5 in"},
      {zq_DinA1, 33676, 47622, -1, u"DIN A1 594 x 840 mm"},
      {zq_DinA2, 23811, 33676, -1, u"DIN A2 420 x 594 mm"},
      {zq_DinA3, 16838, 23811, 8, u"DIN A3 297 x 420 mm"},
      {zq_DinA4, 11906, 16838, 9, u"DIN A4 210 x 297 mm"},
      {zq_DinA5, 8391, 11906, 11, u"DIN A5 148 x 210 mm"},
      {zq_DinA6, 5953, 8391, 70, u"DIN A6 105 x 148 mm"},
  };
  // The definitions table is indexed by the enum value itself, so the order of the enum and of the
  // table must agree. The twips are the metric sizes rounded to the nearest: 210 mm / 25.4 * 1440
  // = 11905.5, stored as 11906.
  for (const auto& row : rows) {
    int32_t w = 0, h = 0;
    EXPECT_TRUE(ZqPageSettingsSize(row.size, w, h)) << row.size;
    EXPECT_EQ(w, row.width) << row.size;
    EXPECT_EQ(h, row.height) << row.size;
    // DIN A1 and A2 are listed with -1 in place of a paper code, so a caller has to expect a
    // negative value here.
    EXPECT_EQ(ZqPageSettingsDefs[row.size].PaperCode, row.code);
    EXPECT_EQ(UnicodeString(ZqPageSettingsDefs[row.size].Text), row.text);
  }
  // Starting from 1 shows that the call sets the width to 0 even when it returns false.
  int32_t w = 1, h = 1;
  EXPECT_FALSE(ZqPageSettingsSize(zq_Custom, w, h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(UnicodeString(ZqPageSettingsDefs[zq_Custom].Text), u"Custom");
}

TEST_F(SectionLayout, DefaultLayoutStartsWithLetterPage) {
  EXPECT_TRUE(header.IsDefaultLayout());
  EXPECT_EQ(header.PageWidth(), 12240);
  EXPECT_EQ(header.PageHeight(), 15840);
  EXPECT_EQ(header.LeftMargin(), 1880);
  EXPECT_EQ(header.RightMargin(), 1880);
  EXPECT_EQ(header.TopMargin(), 1440);
  EXPECT_EQ(header.BottomMargin(), 1440);
  EXPECT_EQ(header.MarginHeader(), 720);
  EXPECT_EQ(header.MarginFooter(), 720);
  EXPECT_EQ(header.DefaultTabstop(), 720);
  EXPECT_TRUE(header.PrintHeaderFooterInPageMargins());
  EXPECT_EQ(header.select(), (TZqRTFSectionPropsSelect{zqsec_PageSize, zqsec_Margins,
                                                       zqsec_TabDefault, zqsec_PageMirror}));
  // The select set of the default layout is fixed.
  header.Setselect({});
  EXPECT_TRUE(header.select().Contains(zqsec_PageSize));
}

TEST_F(SectionLayout, SectionWithoutSelectionWorksOnTheDefaultLayout) {
  TZqRTFSectionProps* section = Section(5);
  // Asking for the same id again returns the same object, and id 0 stands for the default layout
  // itself.
  EXPECT_EQ(doc.GetSectionProps(5), section);
  EXPECT_EQ(doc.GetSectionProps(0), &header);
  EXPECT_TRUE(section->select().Empty());
  header.SetRightMargin(1000);
  EXPECT_EQ(section->RightMargin(), 1000);
  // The margins group is not selected, so this write lands in the header and the section's own
  // field is left as it was.
  section->SetLeftMargin(700);
  EXPECT_EQ(header.LeftMargin(), 700);
  EXPECT_EQ(section->Layout().margl, 1880) << "the section's own value stays";

  // Once selected, the section keeps its own margins.
  section->Setselect({zqsec_Margins});
  section->SetLeftMargin(300);
  EXPECT_EQ(section->LeftMargin(), 300);
  EXPECT_EQ(header.LeftMargin(), 700);
  // Locked, every write goes to the default layout again.
  section->_Locked = true;
  section->SetLeftMargin(400);
  EXPECT_EQ(header.LeftMargin(), 400);
  EXPECT_EQ(section->LeftMargin(), 300);
}

TEST_F(SectionLayout, OrientationSwapsTheVisibleSize) {
  TZqRTFSectionProps section;  // free-standing: answers for itself
  section._Layout.paperw = 12240;
  section._Layout.paperh = 15840;
  // Landscape is only a flag: the stored pair stays 12240 by 15840, and the visible width is read
  // from paperh. Writing the visible width therefore changes paperh too.
  section.SetLandscape(true);
  EXPECT_EQ(section.PageWidth(), 15840);
  EXPECT_EQ(section.PageHeight(), 12240);
  EXPECT_EQ(section.LogPageWidth(), 12240);
  EXPECT_EQ(section.LogPageHeight(), 15840);
  section.SetPageWidth(16000);
  EXPECT_EQ(section.Layout().paperh, 16000);

  // A paper size on a landscape page is stored crosswise.
  section.SetPageSize(zq_DinA4);
  EXPECT_EQ(section.PageSize(), zq_DinA4);
  EXPECT_EQ(section.PageWidth(), 11906);
  EXPECT_EQ(section.Layout().paperh, 11906);
  EXPECT_EQ(section.Layout().paperw, 16838);
  // Dropping the flag leaves the stored pair of 16838 by 11906 untouched, so the visible width
  // goes from 11906 to 16838.
  section.SetLandscape(false);
  EXPECT_EQ(section.PageWidth(), 16838);

  // Sizes above the limit are cut down to it instead of being refused.
  section.SetPageHeight(20000000);
  EXPECT_EQ(section.PageHeight(), TZqRTFSectionProps::kMaxPageSize);
}

TEST_F(SectionLayout, ChangesRecalculateAndAreHeldDuringUpdates) {
  header.SetMarginHeader(100);
  // Both marks are cleared after the margin was set, so what they show further down comes from
  // SetPageSize alone.
  header._UpdatedPageSize = false;
  doc.NeedReformat(false);
  EXPECT_EQ(header.MarginHeader(), 100) << "no change by itself";
  EXPECT_FALSE(doc.NeedsReformat());

  header.SetPageSize(zq_DinA4);
  EXPECT_EQ(header.PageWidth(), 11906);
  EXPECT_EQ(header.PageHeight(), 16838);
  // The recalculation replaces the header margin of 100 by 254, which the plain setter had not
  // done.
  EXPECT_EQ(header.MarginHeader(), 254);
  EXPECT_TRUE(header._UpdatedPageSize);
  EXPECT_TRUE(doc.NeedsReformat());
  const int32_t res = props.XPixelsPerInch();
  EXPECT_EQ(header.LayoutPIX.paperw, MulDiv(11906, res, 1440));
  // Page and margins are turned into pixels and rounded one by one before subtracting. At 96
  // pixels per inch this gives 794 - 2 * 125 = 544, while converting the text width of 8146 twips
  // at once would give 543; code that compares widths must use the same order.
  EXPECT_EQ(header.papWidth, MulDiv(11906, res, 1440) - 2 * MulDiv(1880, res, 1440));
  EXPECT_EQ(header.papHeight, MulDiv(16838, res, 1440) - 2 * MulDiv(1440, res, 1440));

  // Updates nest. Both calls to EndUpdate report the pending change, but only the one that closes
  // the outer level carries it out.
  header.BeginUpdate();
  header.BeginUpdate();
  header._UpdatedPageSize = false;
  header.SetTopMargin(1000);
  header.Setmarginmirror(true);
  EXPECT_FALSE(header._UpdatedPageSize);
  EXPECT_TRUE(header.EndUpdate()) << "a change is pending";
  EXPECT_FALSE(header._UpdatedPageSize) << "the inner end performs nothing";
  EXPECT_TRUE(header.EndUpdate());
  EXPECT_TRUE(header._UpdatedPageSize);
  // The mirror flag reads back as -1 for true, so compare it with 0 rather than with 1.
  EXPECT_EQ(header.marginmirror(), -1);
  EXPECT_FALSE(header.EndUpdate()) << "an unmatched end does nothing";

  // A pair with no change in between has nothing pending and returns false.
  header.BeginUpdate();
  EXPECT_FALSE(header.EndUpdate());
}

TEST_F(SectionLayout, SetPageWHHonoursTolerance) {
  header._UpdatedPageSize = false;
  // The new width differs by 15, which is within the tolerance of 20, so nothing is stored. A
  // height of 0 and margins of -1 mean "leave as it is".
  EXPECT_FALSE(header.SetPageWH(12240 + 15, 0, -1, -1, -1, -1, 20));
  EXPECT_EQ(header.PageWidth(), 12240);
  EXPECT_FALSE(header._UpdatedPageSize);

  // The margins come in the order left, right, top, bottom. The right one is -1 and keeps its
  // 1880, while 0 is a real margin and is stored for the top.
  EXPECT_TRUE(header.SetPageWH(11906, 16838, 1000, -1, 0, 1880, 20));
  EXPECT_EQ(header.PageWidth(), 11906);
  EXPECT_EQ(header.PageHeight(), 16838);
  EXPECT_EQ(header.LeftMargin(), 1000);
  EXPECT_EQ(header.RightMargin(), 1880);
  EXPECT_EQ(header.TopMargin(), 0);
  EXPECT_EQ(header.BottomMargin(), 1880);
  EXPECT_TRUE(header._UpdatedPageSize);

  // A page size set by the dialog is announced once.
  CodeRecorder engine;
  doc.SetRTFEngine(&engine, true);
  // The first call moves the width from 11906 to 12000, well beyond the tolerance; the second
  // finds nothing to change, returns false and sends no code.
  EXPECT_TRUE(header.SetPageWH(12000, 0, -1, -1, -1, -1, 20));
  EXPECT_FALSE(header.SetPageWH(12000, 0, -1, -1, -1, -1, 20));
  EXPECT_EQ(std::count(engine.codes.begin(), engine.codes.end(), zqnPageSizeChanged), 1);
  // The recorder is a local that dies before the fixture's document, so it has to be detached
  // here.
  doc.SetRTFEngine(&engine, false);

  // Pixels of the screen resolution.
  const int32_t res = ZqScreenResolution;
  // Pixels divided by the resolution are inches: res * 8 becomes 8 * 1440 = 11520 twips, and res /
  // 2 becomes 720.
  EXPECT_TRUE(header.SetPageWHPix(res * 8, res * 10, res, res, res / 2, res / 2, 0));
  EXPECT_EQ(header.PageWidth(), 8 * 1440);
  EXPECT_EQ(header.PageHeight(), 10 * 1440);
  EXPECT_EQ(header.LeftMargin(), 1440);
  EXPECT_EQ(header.TopMargin(), 720);

  // A locked section sets the default layout.
  TZqRTFSectionProps* section = Section(2);
  // Both groups are selected, so without the lock the call would set the section's own page.
  section->Setselect({zqsec_PageSize, zqsec_Margins});
  section->_Locked = true;
  EXPECT_TRUE(section->SetPageWH(12240, 15840, -1, -1, -1, -1, 0));
  EXPECT_EQ(header.PageWidth(), 12240);
}

TEST_F(SectionLayout, RoundTwipsUsesTheUnitStep) {
  header.SetUnit(UnitIn);
  // Text width 12240 - 2 * 1880 = 8480.
  const struct {
    int32_t in, out;
  } inch[] = {{3, 0},     {50, 90},     {130, 90},    {135, 180},
              {-50, -90}, {8440, 8480}, {8560, 8480}, {8600, 8640}};
  // The step for inches is 90 twips: 130 / 90 = 1.44 gives 90, while 135 / 90 = 1.5 goes up to
  // 180. Near the text width of 8480 that width wins over the grid: 8440 would give 8460 and 8560
  // would give 8550, yet both snap to 8480. 8600 is far enough away to take the grid value 96 * 90
  // = 8640.
  for (const auto& c : inch) EXPECT_EQ(header.RoundTwips(c.in), c.out) << c.in;

  header.SetUnit(UnitCm);
  // With centimetres the step is 144: 200 / 144 = 1.39 goes down to 144, and 216 / 144 = 1.5 goes
  // up to 288.
  EXPECT_EQ(header.RoundTwips(100), 144);
  EXPECT_EQ(header.RoundTwips(200), 144);
  EXPECT_EQ(header.RoundTwips(216), 288);

  // Rounding is switched by the document's properties, not by the layout, so a section without a
  // document has none to follow.
  props.SetRoundTabs(false);
  EXPECT_EQ(header.RoundTwips(130), 130);
  TZqRTFSectionProps free;
  EXPECT_EQ(free.RoundTwips(130), 130) << "no properties, no rounding";
}

TEST_F(SectionLayout, ClearReturnsToTheDefaults) {
  header.SetDefaultLandscape(true);
  header.SetDefaultLeftMargin(7000);
  header.SetDefaultRightMargin(7000);
  header.SetDefaultPageWidth(10000);
  header.SetPageFrame({zqpag_Enabled});
  header.Clear();
  EXPECT_TRUE(header.PageFrame().Empty());
  // Margins of 7000 + 7000 do not fit into 10000, so the width is raised to 14100, 100 more than
  // their sum.
  EXPECT_EQ(header.DefaultPageWidth(), 14100) << "wide enough for the margins";
  // The landscape default is stored in its landscape shape.
  EXPECT_FALSE(header.Landscape());
  // The defaults are written swapped, 15840 wide by 14100 high, with the landscape flag left off.
  EXPECT_EQ(header.PageWidth(), 15840);
  EXPECT_EQ(header.PageHeight(), 14100);
  EXPECT_EQ(header.LeftMargin(), 7000);

  header.SetLandscape(true);
  header.SetDefaultTabstop(500);
  TZqRTFSectionProps* section = Section(3);
  section->Setselect({zqsec_PageSize, zqsec_TabDefault});
  section->Clear();
  EXPECT_TRUE(section->select().Empty());
  // Selected again, the section shows the page of the default layout.
  section->Setselect({zqsec_PageSize, zqsec_Margins, zqsec_TabDefault});
  // With the groups selected, reads come from the section's own store. These matches therefore
  // show that it really holds the header's page, flag, margins and tab stop, where before the
  // selection the reads were merely passed on.
  EXPECT_EQ(section->PageWidth(), header.PageWidth());
  EXPECT_EQ(section->PageHeight(), header.PageHeight());
  EXPECT_TRUE(section->Landscape());
  EXPECT_EQ(section->LeftMargin(), 7000);
  EXPECT_EQ(section->DefaultTabstop(), 500);
}

// A section added for a break reads through the default layout; a group it
// selects before writing its own values shows the default's, never a page
// of zero size.
TEST_F(SectionLayout, AddedSectionShowsTheDefaultPageOnceItSelectsAGroup) {
  // The header is changed before the section is added, so the 1000 and the landscape flag seen
  // below must come from the header and not from built-in defaults.
  header.SetLeftMargin(1000);
  header.SetLandscape(true);
  TZqRTFSectionProps* section = doc.AddSectionProps();
  EXPECT_TRUE(section->select().Empty());
  section->Setselect({zqsec_PageSize, zqsec_Margins, zqsec_TabDefault});
  EXPECT_EQ(section->PageWidth(), header.PageWidth());
  EXPECT_EQ(section->PageHeight(), header.PageHeight());
  EXPECT_TRUE(section->Landscape());
  EXPECT_EQ(section->LeftMargin(), 1000);
  EXPECT_EQ(section->TopMargin(), header.TopMargin());
  EXPECT_EQ(section->MarginFooter(), header.MarginFooter());
  EXPECT_EQ(section->DefaultTabstop(), header.DefaultTabstop());
  // From now on its values are its own.
  section->SetLeftMargin(300);
  EXPECT_EQ(header.LeftMargin(), 1000);
}

TEST_F(SectionLayout, AssignAndDefaults) {
  TZqRTFSectionProps* a = Section(1);
  a->Setselect({zqsec_PageSize});
  a->SetPageSize(zq_DinA5);
  TZqRTFSectionProps* b = Section(2);
  b->Assign(a);
  EXPECT_EQ(b->select(), a->select());
  EXPECT_EQ(b->PageWidth(), 8391);
  // Another class cannot be converted to a section, and Assign reports this by an exception
  // instead of ignoring it.
  EXPECT_THROW(b->Assign(&props), EConvertError);

  TTextHeader other;
  other.SetDefaultPageSize(zq_DinA4);
  EXPECT_EQ(other.DefaultPageWidth(), 11906);
  other.SetDefaultTabstop(567);
  other.SetPrintHeaderFooterInPageMargins(false);
  header.Assign(&other);
  EXPECT_EQ(header.DefaultPageHeight(), 16838);
  EXPECT_EQ(header.DefaultPageSize(), zq_DinA4);
  EXPECT_EQ(header.DefaultTabstop(), 567);
  EXPECT_FALSE(header.PrintHeaderFooterInPageMargins());

  // Only the default size is taken from b. The page in use does not become b's, so SamePageSize(b)
  // stays false.
  header.SetDefaultWH(b);
  EXPECT_EQ(header.DefaultPageWidth(), 8391);
  EXPECT_TRUE(header.SamePageSize(&header));
  EXPECT_FALSE(header.SamePageSize(b));
}

TEST_F(SectionLayout, UsedByParFindsTheStartingBodyParagraph) {
  AddTop(u"one");
  TParagraph* second = AddTop(u"two");
  TZqRTFSectionProps* section = second->StartNewSection(false);
  EXPECT_EQ(section->UsedByPar(), second);
  TZqRTFSectionProps free;
  // Without a document there are no paragraphs to search; section 9 below has a document, but no
  // paragraph starts it.
  EXPECT_EQ(free.UsedByPar(), nullptr);
  EXPECT_EQ(Section(9)->UsedByPar(), nullptr);
}

TEST_F(SectionLayout, PageCountCountsTheBodyPagesOfTheSection) {
  TZqRTFSectionProps* section = Section(2);
  TZqRTFSectionProps free;
  EXPECT_EQ(free.PageCount(), 0);
  EXPECT_EQ(section->PageCount(), 0) << "no pages laid out yet";
  // Each id becomes one page of the body; three of the five belong to section 2 and one to section
  // 3.
  for (int32_t id : {0, 2, 2, 3, 2}) {
    body->PageList().Add(std::make_unique<TZqVirtPage>(body))->FPageSectionID = id;
  }
  EXPECT_EQ(section->PageCount(), 3);
  EXPECT_EQ(Section(3)->PageCount(), 1);
  // With no pages to count, PageCount falls back on the last result, which is 0 until a first
  // count was made. A caller may thus see an old number until pages exist again.
  body->PageList().Clear();
  EXPECT_EQ(section->PageCount(), 3) << "the last count stands";
  EXPECT_EQ(section->LastCount(), 3);
}

TEST_F(SectionLayout, BackgroundImagesJoinTheReferencedObjects) {
  // The document that lists it first owns it and frees it.
  auto* image = new TZqObject(&doc);
  TZqRTFSectionProps free;
  // Caught by hand because the message is checked too. The refusal comes before anything is
  // stored, so the section still has no image afterwards.
  try {
    free.SetBackgroundImage(image);
    FAIL() << "an unlinked section refuses the object";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(MessageOf(e).find("Cannot attach a TZqObject to an unlinked TZqRTFSectionProps!"),
              std::string::npos);
  }
  EXPECT_EQ(free.BackgroundImage(), nullptr);

  header.SetBackgroundImage(image);
  // A second user of the same image adds no second entry to the list of referenced objects.
  Section(1)->SetBackgroundImage(image);
  EXPECT_EQ(doc.ReferencedObjects().size(), 1u);
  doc.SetFormatOptionsEx(zqfStoreZqObjectsInRTFDataProps);
  Section(2)->SetBackgroundImage(image);
  // With the option set, the image is also known to the shared properties, not just to the
  // document.
  EXPECT_TRUE(props.VerifyWPObject(image));
  EXPECT_EQ(Section(2)->BackgroundImage(), image);

  // This document has no properties, so with the same option there is nowhere to list the image
  // and the call is refused.
  TZqRTFDataCollectionBase loose(nullptr);
  loose.SetFormatOptionsEx(zqfStoreZqObjectsInRTFDataProps);
  EXPECT_THROW(loose.Header().SetBackgroundImage(image), EAssertionFailed);
}

}  // namespace
