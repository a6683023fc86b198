/*
 * Checks how the settings for one kind of special text, such as hyperlinks or footnotes, report
 * changes, influence each other and are copied. Setters fire OnAttributeChanged, and a recorder
 * stores those calls so that a test can compare them with what it set. The hidden state works
 * differently: it is one bit per kind in the document, shared by the attributes of that kind, so
 * its tests run on a fixture with a document.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "paragraph_test_support.h"
#include "platform/graphics/colors.h"
#include "source/model/ZqCharacterAttr.h"

namespace {

using paragraph_test::Document;

// Every report of one record: kind and whether a reformat is needed.
struct Recorder {
  std::vector<std::pair<TZqSpecialCharacterAttrKind, bool>> calls;
  // The handler captures this recorder by pointer, so the recorder must stay alive and at the same
  // address for as long as attr can report.
  void Attach(TCharacterAttr& attr) {
    attr.OnAttributeChanged = [this](TObject*, TZqSpecialCharacterAttrKind what, bool reformat) {
      calls.emplace_back(what, reformat);
    };
  }
};

TEST(SpecialTextAttr, CreatedForPrinting) {
  TCharacterAttr attr(zqHyperlink);
  EXPECT_EQ(attr.CharStyle(), zqHyperlink);
  EXPECT_TRUE(attr.AlsoUseForPrintout());
  EXPECT_EQ(attr.CodeTextCharset(), 1);
  EXPECT_FALSE(attr.Hidden()) << "no document";
  // The hidden bit is kept in the document, so without one the setter has nowhere to store it and
  // the getter stays false.
  attr.SetHidden(true);
  EXPECT_FALSE(attr.Hidden());
  attr.__SetFCharStyle(zqFootnote);
  EXPECT_EQ(attr.CharStyle(), zqFootnote);
}

TEST(SpecialTextAttr, SettersReportChangesOnce) {
  TCharacterAttr attr(zqDeletedText);
  Recorder rec;
  rec.Attach(attr);
  attr.SetBold(tsTRUE);
  attr.SetBold(tsTRUE);  // unchanged: no report
  attr.SetItalic(tsFALSE);
  attr.SetSuperScript(tsTRUE);
  attr.SetSubScript(tsTRUE);
  attr.SetStrikeOut(tsTRUE);
  attr.SetUseTextColor(true);
  attr.SetUseBackgroundColor(true);
  attr.SetUnderlineColor(clRed);
  attr.SetTextColor(clBlue);
  attr.SetBackgroundColor(clYellow);
  // Eleven setter calls give ten reports, because the repeated SetBold is silent. The first four
  // (bold, italic, superscript, subscript) need a reformat, while strikeout and the colours do
  // not. SetItalic(tsFALSE) is reported too, so tsFALSE counts as different from the starting
  // value.
  const std::vector<bool> expected = {true,  true,  true,  true,  false,
                                      false, false, false, false, false};
  ASSERT_EQ(rec.calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rec.calls[i].first, zqDeletedText);
    EXPECT_EQ(rec.calls[i].second, expected[i]) << i;
  }

  rec.calls.clear();
  attr.SetDoubleUnderline(true);
  EXPECT_EQ(attr.Underline(), tsTRUE);
  EXPECT_EQ(rec.calls.size(), 1u);
  // The underline colour switch reports only while underlining is forced.
  attr.SetUseUnderlineColor(true);
  EXPECT_EQ(rec.calls.size(), 2u);
  // This call makes the third report itself. The switch after it changes its value silently, since
  // underlining is no longer forced.
  attr.SetUnderline(tsIgnore);
  attr.SetUseUnderlineColor(false);
  EXPECT_EQ(rec.calls.size(), 3u);
  EXPECT_FALSE(attr.UseUnderlineColor());

  rec.calls.clear();
  attr.SetHotTextColor(clRed);
  attr.SetCodeTextColor(clRed);
  attr.SetHotEffect(zqeffOutline);
  EXPECT_TRUE(rec.calls.empty()) << "hot settings and markers are not reported";
}

TEST(SpecialTextAttr, HotSettingsAndMarkerColours) {
  TCharacterAttr link(zqHyperlink);
  // Setting a hot colour is enough to make the hot style active, even though its use switch was
  // not touched.
  link.SetHotUnderlineColor(clRed);
  EXPECT_TRUE(link.HotStyleIsActive());
  TCharacterAttr popup(zqHyperlink);
  popup.SetHotEffect(zqeffPopup);
  EXPECT_TRUE(popup.HotStyleIsActive());
  EXPECT_EQ(popup.HotEffectColor(), clBtnFace);
  popup.SetHotEffect(zqeffOutline);
  EXPECT_EQ(popup.HotEffectColor(), 0x00FFFF);
  TCharacterAttr none(zqHyperlink);
  none.SetHotEffect(zqeffNone);
  EXPECT_FALSE(none.HotStyleIsActive());

  // Footnotes, insertion points and fields colour text and markers alike.
  for (TZqSpecialCharacterAttrKind kind : {zqFootnote, zqInsertpoints, zqFieldTextObjects}) {
    TCharacterAttr attr(kind);
    attr.SetTextColor(clRed);
    EXPECT_EQ(attr.CodeTextColor(), clRed) << kind;
    attr.SetCodeTextColor(clBlue);
    EXPECT_EQ(attr.TextColor(), clBlue) << kind;
  }
  // Hyperlinks are the contrast: their text and marker colours are separate, so setting one leaves
  // the other alone.
  TCharacterAttr link2(zqHyperlink);
  link2.SetTextColor(clRed);
  link2.SetCodeTextColor(clBlue);
  EXPECT_EQ(link2.TextColor(), clRed);
  EXPECT_EQ(link2.CodeTextColor(), clBlue);
}

class SpecialTextHidden : public Document {};

TEST_F(SpecialTextHidden, HiddenIsSharedByTheKindOfOneDocument) {
  TCharacterAttr a(zqProtectedText, &doc);
  TCharacterAttr b(zqProtectedText, &doc);
  TCharacterAttr other(zqFootnote, &doc);
  Recorder rec;
  rec.Attach(a);
  TParagraph* plain = AddTop(u"text");
  TParagraph* withObject = AddTop(u"");
  AddObject(withObject, zqobjHyperlink, u"link");
  // The flags are cleared first, so that a paprMustInit found later can only come from SetHidden.
  // It must reach the paragraph that holds an object and spare the one with plain text.
  plain->prop.Exclude(paprMustInit);
  withObject->prop.Exclude(paprMustInit);

  a.SetHidden(true);
  EXPECT_TRUE(b.Hidden());
  EXPECT_FALSE(other.Hidden());
  // The value of the kind is the bit number in the document's flags.
  EXPECT_NE(doc.FHiddenAtttrFlags & (1u << zqProtectedText), 0u);
  EXPECT_TRUE(withObject->prop.Contains(paprMustInit));
  EXPECT_FALSE(plain->prop.Contains(paprMustInit));
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(rec.calls[0].second);
  a.SetHidden(true);
  EXPECT_EQ(rec.calls.size(), 1u);

  TZqRTFProps otherProps;
  TZqRTFDataCollectionBase otherDoc(&otherProps);
  TCharacterAttr elsewhere(zqProtectedText, &otherDoc);
  EXPECT_FALSE(elsewhere.Hidden());
  b.SetHidden(false);
  EXPECT_FALSE(a.Hidden());
}

TEST_F(SpecialTextHidden, AssignCopiesPrintAndHotSettingsOnly) {
  TCharacterAttrTags source(zqHyperlink, &doc);
  source.SetBold(tsTRUE);
  source.SetUnderline(tsTRUE);
  source.SetTextColor(clRed);
  source.SetUseTextColor(true);
  source.SetHotTextColor(clBlue);
  source.SetUseHotTextColor(true);
  source.SetHotUnderline(tsTRUE);
  source.SetAlsoUseForPrintout(false);
  source.SetCodeOpeningText(u"[a]");
  source.SetDoubleUnderline(true);
  source.SetHotEffect(zqeffPopup);
  source.SetStrikeOutColor(clRed);
  source.SetHidden(true);

  TCharacterAttrTags target(zqHyperlink, &doc);
  // The target gets a marker text of its own, so the check after Assign can tell "not copied" from
  // "copied".
  target.SetCodeOpeningText(u"<<");
  Recorder rec;
  rec.Attach(target);
  target.Assign(&source);
  EXPECT_EQ(target.Bold(), tsTRUE);
  EXPECT_EQ(target.Underline(), tsTRUE);
  EXPECT_EQ(target.TextColor(), clRed);
  EXPECT_TRUE(target.UseTextColor());
  EXPECT_EQ(target.HotTextColor(), clBlue);
  EXPECT_TRUE(target.UseHotTextColor());
  EXPECT_EQ(target.HotUnderline(), tsTRUE);
  EXPECT_TRUE(target.HotStyleIsActive());
  EXPECT_FALSE(target.AlsoUseForPrintout());
  EXPECT_EQ(target.CodeOpeningText(), u"<<");
  EXPECT_FALSE(target.DoubleUnderline());
  EXPECT_EQ(target.HotEffect(), zqeffNone);
  EXPECT_EQ(target.StrikeOutColor(), 0);
  EXPECT_TRUE(rec.calls.empty()) << "the shared hidden flag was already set";

  // Assigning from an unrelated class must fail with an exception rather than be ignored.
  TZqRTFProps other;
  EXPECT_THROW(target.Assign(&other), EConvertError);
}

}  // namespace
