// The high-level editor's links to its tools and the pushes into them.
#include <gtest/gtest.h>

#include "source/editor/ZqCTRRich.h"
#include "tests/editor/editor_test_support.h"
#include "tests/editor/rich_stand_ins.h"

namespace {

using namespace rich_test;

TEST(RichLinks, ToolbarLinkTellsTheToolbarItsEditor) {
  TZqRichText editor(nullptr);
  TRecordingToolBar bar;
  editor.SetZqToolBar(&bar);
  EXPECT_EQ(bar.RtfEdit(), &editor);
}

}  // namespace
