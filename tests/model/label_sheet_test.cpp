/*
 * Checks the label sheet definition alone and then as part of a document. The first tests work on
 * free-standing objects: the setters, the text form made of name, "=" and an 80-character record,
 * and the fitting of cells to the sheet. The fixture tests use the document's own definition,
 * where changes to an active sheet make the engine emit codes and page setup cuts the body page
 * into cells.
 */
#include <gtest/gtest.h>

#include "container_test_support.h"
#include "platform/rtl/exceptions.h"
#include "source/model/ZqLabelDef.h"
#include "source/model/ZqVirtPage.h"

namespace {

using container_test::Document;

TEST(LabelDef, DefaultsAndTheirSizes) {
  TZqLabelDef label;
  EXPECT_EQ(label.Name(), u"2x6 - Din A4");
  EXPECT_EQ(label.ColumnCount(), 3);
  EXPECT_EQ(label.RowCount(), 6);
  EXPECT_FALSE(label.UnitIsInch());
  EXPECT_FALSE(label.Active());
  EXPECT_FLOAT_EQ(label.LabelWidth(), 20.0f / 3);
  EXPECT_FLOAT_EQ(label.LabelHeight(), 4.45f);
  EXPECT_EQ(label.AsText().substr(0, 19), u"2x6 - Din A4=030600");
  EXPECT_EQ(label.AsText().size(), 13u + 80u);
}

TEST(LabelDef, TextFormRoundTripsAndConvertsUnits) {
  TZqLabelDef source;
  source.SetName(u"Mine");
  source.SetColumnCount(4);
  source.SetRowCount(10);
  source.SetPadding(0.25f);
  source.SetHorizontal(0.3f);
  TZqLabelDef copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.AsText(), source.AsText());
  EXPECT_EQ(copy.Name(), u"Mine");
  EXPECT_EQ(copy.ColumnCount(), 4);
  EXPECT_FLOAT_EQ(copy.Horizontal(), 0.3f);

  TZqLabelDef inches;
  inches.SetUnitIsInch(true);
  inches.SetSheetWidth(8.5f);
  inches.SetLeft(1.0f);
  TZqLabelDef cm;
  // The record carries inch values, and reading it converts them while the target stays in
  // centimetres: 8.5 becomes 21.59. Counts are copied as they are.
  cm.SetAsText(inches.AsText());
  EXPECT_FALSE(cm.UnitIsInch());
  EXPECT_FLOAT_EQ(cm.SheetWidth(), 8.5f * 2.54f);
  EXPECT_FLOAT_EQ(cm.Left(), 2.54f);
  EXPECT_EQ(cm.ColumnCount(), inches.ColumnCount());
}

TEST(LabelDef, RefusedValuesAndBadText) {
  TZqLabelDef label;
  const UnicodeString before = label.AsText();
  label.SetColumnCount(0);
  label.SetColumnCount(256);  // low byte 0: no grid without columns
  label.SetRowCount(-3);
  label.SetLeft(-1.0f);
  label.SetSheetWidth(0.0f);
  label.SetStartNr(-1);
  EXPECT_EQ(label.AsText(), before);
  label.SetColumnCount(258);
  EXPECT_EQ(label.ColumnCount(), 2);

  TZqLabelDef target;
  const UnicodeString good = target.AsText();
  target.SetAsText(u"no separator");
  EXPECT_EQ(target.AsText(), good);
  target.SetAsText(u"Short=0306");
  EXPECT_EQ(target.Name(), u"Short");
  EXPECT_EQ(target.AsText().substr(5), good.substr(12));
  // No columns: the record is refused, the name taken.
  UnicodeString zeroColumns = good;
  zeroColumns[13] = u'0';
  zeroColumns[14] = u'0';
  target.SetAsText(zeroColumns);
  EXPECT_EQ(target.ColumnCount(), 3);
  // A bad digit in the padding: decoding stops there, the rest is zero.
  UnicodeString badPadding = good;
  // The padding is the last 8 of the 80 record characters, behind the 13 of name and "=". The
  // fields before it are decoded by then, so the sheet height survives.
  badPadding[13 + 72] = u'x';
  target.SetAsText(badPadding);
  EXPECT_EQ(target.Padding(), 0.0f);
  EXPECT_FLOAT_EQ(target.SheetHeight(), 29.7f);
}

// The 20 cm of usable width hold two labels of 7, and the 6 left over become the one gap between
// them. Only one label of 20 fits the height, so there is no gap to set.
TEST(LabelDef, WritingTheLabelSizeFitsCells) {
  TZqLabelDef label;
  label.SetLabelWidth(7.0f);
  EXPECT_EQ(label.ColumnCount(), 2);
  EXPECT_FLOAT_EQ(label.Horizontal(), 6.0f);
  label.SetLabelWidth(25.0f);  // not even one: ignored
  EXPECT_EQ(label.ColumnCount(), 2);
  label.SetLabelHeight(20.0f);
  EXPECT_EQ(label.RowCount(), 1);
  EXPECT_FLOAT_EQ(label.Vertical(), 0.0f);
  // A width of 0.05 would need 400 columns, more than the byte holding the count can take; the
  // call throws and the count stays.
  EXPECT_THROW(label.SetLabelWidth(0.05f), ERangeError);
  EXPECT_EQ(label.ColumnCount(), 2);
}

class LabelSheet : public Document {
protected:
  TZqLabelDef& label = *doc.LabelDef();
  TZqRTFDataBlock* body = doc.Append(zqIsBody, zqraOnAllPages, u"");
};

TEST_F(LabelSheet, ChangesOfAnActiveSheetLayOutAgain) {
  engine.Reset();
  label.SetColumnCount(2);
  EXPECT_TRUE(engine.Codes().empty());
  label.SetActive(true);
  EXPECT_FALSE(engine.Codes().empty());
  engine.Reset();
  label.SetColumnCount(2);
  label.SetName(u"renamed");
  EXPECT_TRUE(engine.Codes().empty());
  label.SetCaption(u"To");
  EXPECT_FALSE(engine.Codes().empty());
  // A sheet has no sections.
  doc.SetNewSectionIDInReformat(3);
  EXPECT_EQ(doc.NewSectionIDInReformat(), 0);
  label.SetActive(false);
  doc.SetNewSectionIDInReformat(3);
  EXPECT_EQ(doc.NewSectionIDInReformat(), 3);
}

TEST_F(LabelSheet, BodyPagesAreCutIntoCells) {
  label.SetUnitIsInch(true);
  label.SetSheetWidth(8.0f);
  label.SetSheetHeight(10.0f);
  label.SetLeft(1.0f);
  label.SetRight(1.0f);
  label.SetTop(1.0f);
  label.SetBottom(1.0f);
  label.SetColumnCount(2);
  label.SetRowCount(4);
  label.SetHorizontal(0.5f);
  label.SetVertical(0.0f);
  label.SetPadding(0.25f);
  label.SetStartNr(3);
  label.SetActive(true);

  TZqVirtPage page(body);
  int32_t columnsY = 0;
  page.Init(2, 100, 100, 12240, 15840, 1440, 1440, 1440, 1440, columnsY, 1, 0, 0);
  EXPECT_EQ(page.FPageWidth, 8 * 1440);
  EXPECT_EQ(page.FWidth, 800);
  EXPECT_EQ(page.FMarginTop, 100);
  ASSERT_EQ(page.FreeRectCount(), 8);
  // Cells of (8 - 2 - 0.5) / 2 - 0.5 = 2.25 by 8 / 4 - 0.5 = 1.5 inches.
  const TZqVirtPagePrintRect* second = page.GetFreeRect(1);
  // At 100 pixels per inch, margin 100 plus padding 25 puts the first cell at 125. The second lies
  // one cell of 275 and a gap of 50 further right.
  EXPECT_EQ(second->x, 125 + 275 + 50);
  EXPECT_EQ(second->Y, 125);
  EXPECT_EQ(second->w, 225);
  EXPECT_EQ(second->maxh, 150);
  EXPECT_EQ(page.GetFreeRect(2)->Y, 125 + 200);

  // The first page starts at the first cell to use; a caption takes a
  // fifth of an inch of each cell.
  label.SetCaption(u"Name");
  page.Init(1, 100, 100, 12240, 15840, 1440, 1440, 1440, 1440, columnsY, 1, 0, 0);
  ASSERT_EQ(page.FreeRectCount(), 5);
  // StartNr counts from zero: 3 skips three of the eight cells, so the first free one is the
  // second cell of the second row. The caption takes 20 pixels off its top and off its height of
  // 150.
  EXPECT_EQ(page.GetFreeRect(0)->x, 450);
  EXPECT_EQ(page.GetFreeRect(0)->Y, 125 + 200 + 20);
  EXPECT_EQ(page.GetFreeRect(0)->maxh, 130);

  // Headers and footers keep their own sizes.
  TZqVirtPage standard(body);
  // Page number -1 sets up the standard page, which ignores the label sheet: 12240 twips are 8.5
  // inches or 850 pixels.
  standard.Init(-1, 100, 100, 12240, 15840, 1440, 1440, 1440, 1440, columnsY, 1, 0, 0);
  EXPECT_EQ(standard.FWidth, 850);
  EXPECT_EQ(standard.FreeRectCount(), 1);
}

}  // namespace
