// The band properties and the band manager of a report merge: defaults,
// copies, the band height that follows the font, and the band paragraphs
// of the template by index and at the cursor.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"

namespace {

// A letter line, then a group holding a header, a data and a footer band
// mark with a line each, then a closing line.
struct ManagerTemplate {
  // The document is built with a pointer to these properties, so they are declared first; members
  // go in reverse order, which destroys the document before them.
  TZqRTFProps props;
  TZqRTFDataCollection doc{nullptr, &props};
  TParagraph* text = nullptr;
  TParagraph* group = nullptr;
  TParagraph* marks[3] = {};
  TParagraph* closing = nullptr;

  ManagerTemplate() {
    TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
    text = body->FirstPar();
    text->Insert(0, u"Dear reader", 0);
    group = body->AppendNewPar(true, zqIsReportGroup);
    const TZqParagraphType types[] = {zqIsReportHeaderBand, zqIsReportDataBand,
                                      zqIsReportFooterBand};
    // Each content line is added to the group as a sibling after its mark, not as a child of the
    // mark. The order of the types fixes the order of the marks: header at 0, data at 1, footer at
    // 2.
    for (int i = 0; i < 3; ++i) {
      marks[i] = group->AppendChild(nullptr);
      marks[i]->SetParagraphType(types[i]);
      group->AppendChild(nullptr)->Insert(0, u"content", 0);
    }
    closing = body->AppendNewPar(true);
    closing->Insert(0, u"Regards", 0);
  }
  void CursorTo(TParagraph* par) { doc.Cursor()->active_paragraph = par; }
};

// Returns the text of the exception so that message and failure are checked in one comparison. An
// action that does not throw gives a fixed sentence that matches no expected message. Exceptions
// of other types pass through to the test framework.
std::string ManagerMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return Utf8Encode(e.Message());
  }
  return "no exception";
}

}  // namespace

TEST(ReportBandProps, DefaultsAndTheFontThatSetsTheHeight) {
  TZqBandManager bands;
  EXPECT_EQ(bands.PaperColor, 0);
  EXPECT_EQ(bands.HeaderColor, 0xFFBF80);
  EXPECT_EQ(bands.FooterColor, 0x9C75F7);
  EXPECT_EQ(bands.DataColor, 0x80FF80);
  EXPECT_EQ(bands.GroupColor, clBtnFace);
  EXPECT_EQ(bands.DataFontColor, 0);
  EXPECT_EQ(bands.Font()->Name(), u"Arial");
  EXPECT_EQ(bands.Font()->Size(), 11);
  EXPECT_FALSE(bands.TemplateMode);
  // The height does not follow the font until the font changes.
  EXPECT_EQ(bands.BandHeightTW, 283);
  // Both heights expected here fit size * 20 + 90: 10 gives 290 and 20 gives 490. The default 283
  // lies off that line, since 11 would give 310.
  bands.Font()->SetSize(10);
  EXPECT_EQ(bands.BandHeightTW, 290);
  TFont big;
  big.SetName(u"Courier New");
  big.SetSize(20);
  bands.SetFont(&big);
  EXPECT_EQ(bands.Font()->Name(), u"Courier New");
  EXPECT_EQ(bands.BandHeightTW, 490);
  // Plain band properties have no such link.
  TZqBandProps props;
  props.Font()->SetSize(30);
  EXPECT_EQ(props.BandHeightTW, 283);
}

TEST(ReportBandProps, AssignCopiesColoursFontAndHeightButNotPaperOrMode) {
  TZqBandProps source;
  // These two fields get values that differ from the defaults, so the checks on the destination
  // show that Assign leaves them out.
  source.PaperColor = 0x123456;
  source.TemplateMode = true;
  // Each colour gets its own number, so two fields swapped in Assign would be noticed.
  source.HeaderColor = 1;
  source.FooterColor = 2;
  source.DataColor = 3;
  source.GroupColor = 4;
  source.HeaderFontColor = 5;
  source.FooterFontColor = 6;
  source.DataFontColor = 0x0000FF;
  source.GroupFontColor = 8;
  // 500 is neither the default 283 nor the 370 that size 14 gives by the same fit (14 * 20 + 90),
  // so the source of the height in the copy is unambiguous.
  source.BandHeightTW = 500;
  source.Font()->SetName(u"Times New Roman");
  source.Font()->SetSize(14);
  TZqBandManager dest;
  dest.Assign(&source);
  EXPECT_EQ(dest.PaperColor, 0);
  EXPECT_FALSE(dest.TemplateMode);
  EXPECT_EQ(dest.HeaderColor, 1);
  EXPECT_EQ(dest.FooterColor, 2);
  EXPECT_EQ(dest.DataColor, 3);
  EXPECT_EQ(dest.GroupColor, 4);
  EXPECT_EQ(dest.HeaderFontColor, 5);
  EXPECT_EQ(dest.FooterFontColor, 6);
  EXPECT_EQ(dest.DataFontColor, 0x0000FF);
  EXPECT_EQ(dest.GroupFontColor, 8);
  // The copied height wins over the one the copied font gives.
  EXPECT_EQ(dest.BandHeightTW, 500);
  EXPECT_EQ(dest.Font()->Name(), u"Times New Roman");
  EXPECT_EQ(dest.Font()->Size(), 14);
  // A source of an unrelated class is refused with an exception instead of being ignored.
  TStringList other;
  EXPECT_THROW(dest.Assign(&other), EConvertError);
  // The merge's bands take a copy.
  TZqSuperMerge merge(nullptr);
  merge.SetBands(&source);
  EXPECT_EQ(merge.Bands()->DataFontColor, 0x0000FF);
  EXPECT_EQ(merge.Bands()->FooterFontColor, 6);
}

TEST(ReportBandManager, BandParagraphsByIndex) {
  ManagerTemplate t;
  TZqSuperMerge merge(nullptr);
  TZqBandManager* bands = merge.Bands();
  EXPECT_EQ(bands->Merge(), &merge);
  // Without a source the three calls answer differently: the count is 0, access by index raises,
  // and the cursor lookup returns null.
  EXPECT_EQ(bands->Count(), 0);
  EXPECT_EQ(ManagerMessageOf([&] { bands->BandParagraph(0); }), "Source not assigned");
  EXPECT_EQ(bands->CurrentBandPar(), nullptr);

  merge.SetSource(&t.doc);
  EXPECT_EQ(t.doc._SuperMerge(), &merge);
  // The group paragraph counts as a band itself and comes first, followed by its three marks in
  // document order. Content lines are not counted, so mark i has index i + 1.
  EXPECT_EQ(bands->Count(), 4);
  EXPECT_EQ(bands->BandParagraph(0), t.group);
  EXPECT_EQ(bands->BandParagraph(1), t.marks[0]);
  EXPECT_EQ(bands->BandParagraph(3), t.marks[2]);
  // Index 4 equals the count and is the first one past the end; the message carries the index that
  // was asked for.
  EXPECT_EQ(ManagerMessageOf([&] { bands->BandParagraph(4); }), "Band [4] not found!");
  EXPECT_EQ(ManagerMessageOf([&] { bands->BandParagraph(-1); }), "Band [-1] not found!");
  EXPECT_EQ(bands->GetBand(2), ZqReportBand(t.marks[1]));
  EXPECT_EQ(bands->GetBand(2)->Style(), zqmData);

  TZqBand named;
  named.Name = u"Detail";
  named.VarAdd()->SetName(u"not copied");
  // SetBand writes into the band that belongs to the paragraph. The name arrives there, while the
  // variables of the given band are left behind.
  bands->SetBand(2, &named);
  EXPECT_EQ(ZqReportBand(t.marks[1])->Name, u"Detail");
  EXPECT_EQ(ZqReportBand(t.marks[1])->VarCount(), 0);
}

TEST(ReportBandManager, TheBandAtTheCursor) {
  ManagerTemplate t;
  TZqSuperMerge merge(nullptr);
  merge.SetSource(&t.doc);
  TZqBandManager* bands = merge.Bands();
  // This paragraph stands before the group and is no band, so both lookups return null instead of
  // the nearest band.
  t.CursorTo(t.text);
  EXPECT_EQ(bands->CurrentBandPar(), nullptr);
  EXPECT_EQ(bands->CurrentBand(), nullptr);
  t.CursorTo(t.marks[2]);
  EXPECT_EQ(bands->CurrentBandPar(), t.marks[2]);
  EXPECT_EQ(bands->CurrentBand(), ZqReportBand(t.marks[2]));
  EXPECT_EQ(bands->CurrentBand()->Style(), zqmFooter);
  t.CursorTo(t.group);
  EXPECT_EQ(bands->CurrentBand()->Style(), zqmGroup);
}

TEST(ReportSuperMerge, TheDocumentKnowsItsMergeUntilEitherGoes) {
  TZqSuperMerge merge(nullptr);
  std::string log;
  // The handlers are set on the merge but the calls below go to the document, so the log proves
  // that the document passes its band events on.
  merge.OnEnterBand = [&](TObject*) { log += "enter;"; };
  merge.OnLeaveBand = [&](TObject*) { log += "leave;"; };
  {
    ManagerTemplate t;
    merge.SetSource(&t.doc);
    t.doc.InternalEnterBand(t.group);
    t.doc.InternalLeaveBand(t.group);
    EXPECT_EQ(log, "enter;leave;");
    EXPECT_EQ(merge.Source(), &t.doc);
  }
  // The document told the merge that it went away.
  EXPECT_EQ(merge.Source(), nullptr);
  ManagerTemplate t;
  {
    // The reverse order of the block above: here the merge is destroyed first and has to clear the
    // reference that the document holds.
    TZqSuperMerge gone(nullptr);
    gone.SetSource(&t.doc);
  }
  EXPECT_EQ(t.doc._SuperMerge(), nullptr);
}
