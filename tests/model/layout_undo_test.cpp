// The undo record of a page layout: the page and margins of the default
// layout or of a section go back with one undo and come again with redo;
// values the page dialog does not write stay as they are; a section that
// went is not made again; two page changes are two steps.
#include <gtest/gtest.h>

#include "container_test_support.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFLayoutUndo.h"
#include "source/model/ZqRTFSectionProps.h"

namespace layout_undo_test {

using container_test::Fill;

class LayoutUndo : public container_test::Document {
protected:
  LayoutUndo() {
    body = doc.Append(zqIsBody, zqraIgnored, u"");
    Fill(body, {u"alpha", u"beta"});
    body->SetActivateUNDO(true);
    doc.Cursor()->EnterBlock(body);
  }

  // The page turned and the left margin widened, as the dialog's OK does;
  // a section takes the page and the margins as its own.
  static void Turn(TZqRTFSectionProps& layout) {
    if (!layout.IsDefaultLayout()) {
      TZqRTFSectionPropsSelect select = layout.select();
      select.Include(zqsec_PageSize);
      select.Include(zqsec_Margins);
      layout.Setselect(select);
    }
    layout.SetLandscape(true);
    layout.SetLeftMargin(layout.LeftMargin() + 720);
  }

  TZqRTFDataBlock* body = nullptr;
};

TEST_F(LayoutUndo, ThePageAndMarginsGoBackWithOneUndoAndComeAgainWithRedo) {
  struct TCase {
    const char* Name;
    bool Section;
  };
  for (const TCase c : {TCase{"default layout", false}, TCase{"section", true}}) {
    SCOPED_TRACE(c.Name);
    doc.UndoClear();
    TZqRTFSectionProps* layout = &doc.Header();
    if (c.Section) layout = body->_FFirstPar()->NextPar()->StartNewSection(false);
    const TZqLayout before = layout->Layout();
    const TZqRTFSectionPropsSelect selectBefore = layout->select();

    ZqUndoSaveLayout(doc, *layout);
    Turn(*layout);
    // Set afterwards by other means: not the page dialog's to take back.
    layout->_Layout.hasTitlePg = true;
    const TZqLayout turned = layout->Layout();

    ASSERT_TRUE(doc.CanUndo());
    doc.Undo();
    EXPECT_EQ(layout->Layout().landscape, before.landscape);
    EXPECT_EQ(layout->Layout().margl, before.margl);
    EXPECT_TRUE(layout->select() == selectBefore);
    EXPECT_TRUE(layout->Layout().hasTitlePg);
    EXPECT_FALSE(doc.CanUndo()) << "the page was more than one step";

    ASSERT_TRUE(doc.CanRedo());
    doc.Redo();
    EXPECT_EQ(layout->Layout().landscape, turned.landscape);
    EXPECT_EQ(layout->Layout().margl, turned.margl);
    EXPECT_TRUE(layout->select().Contains(zqsec_PageSize));
  }
}

TEST_F(LayoutUndo, TwoPageChangesAreTwoSteps) {
  TZqRTFSectionProps& layout = doc.Header();
  const bool portrait = layout.Landscape();
  ZqUndoSaveLayout(doc, layout);
  layout.SetLandscape(!portrait);
  ZqUndoSaveLayout(doc, layout);
  layout.SetLeftMargin(layout.LeftMargin() + 720);
  const int32_t margin = layout.LeftMargin();

  doc.Undo();
  EXPECT_EQ(layout.LeftMargin(), margin - 720);
  EXPECT_EQ(layout.Landscape(), !portrait) << "the first change went with the second";
  doc.Undo();
  EXPECT_EQ(layout.Landscape(), portrait);
}

TEST_F(LayoutUndo, ASectionThatWentIsNotMadeAgain) {
  TZqRTFSectionProps* section = body->_FFirstPar()->NextPar()->StartNewSection(false);
  const int32_t id = section->SectionID();
  ZqUndoSaveLayout(doc, *section);
  Turn(*section);
  doc.DeleteSectionProps(id);
  const int32_t count = doc.SectionPropertyCount();
  const TZqLayout header = doc.Header().Layout();

  doc.Undo();
  EXPECT_EQ(doc.SectionPropertyCount(), count);
  EXPECT_EQ(doc.Header().Layout().landscape, header.landscape);
  EXPECT_EQ(doc.Header().Layout().margl, header.margl);
}

}  // namespace layout_undo_test
