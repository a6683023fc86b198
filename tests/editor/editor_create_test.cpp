// Creation of the editor control: its defaults and the window it makes.
#include <gtest/gtest.h>

#include "source/editor/ZqCTRMemo.h"

namespace {

TEST(EditorCreate, NewEditorHasItsDefaults) {
  TZqCustomRtfEdit editor(nullptr);
  EXPECT_EQ(editor.ScrollBars(), ssBoth);
  EXPECT_EQ(editor.XOffset(), 144);
  EXPECT_EQ(editor.YOffset(), 144);
  EXPECT_EQ(editor.XBetween(), 144);
  EXPECT_EQ(editor.YBetween(), 144);
  EXPECT_EQ(editor.SetZoomMode_AutoZoom(), zqAutoZoomAdjustColumnCount);
  EXPECT_EQ(editor.SetZoomMode_PageLayout(), zqlayFullLayout);
  EXPECT_TRUE(editor.WantTabs());
  EXPECT_TRUE(editor.WantReturns());
  EXPECT_EQ(editor.ClickableCodes(), TZqTextObjTypes{zqobjHyperlink});
  EXPECT_EQ(editor.AvailableDialogs(), TZqCustomRtfEditDialogs{zqStartPrint});
  EXPECT_EQ(editor.DefaultNumberIndent(), 360);
  EXPECT_EQ(editor.HyperLinkCursor(), crArrow);
  EXPECT_EQ(editor.TextObjectCursor(), crHandPoint);
  EXPECT_EQ(editor.Memo()->_EditBox, &editor);
  EXPECT_TRUE(editor.Memo()->DualPageViewAlternate());
  EXPECT_EQ(editor.Locked(), 0);
  EXPECT_FALSE(editor.IsDynamic());
}

}  // namespace
