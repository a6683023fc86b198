// The style strip over shared document properties and an editor: one
// page per style after the square no-style page, clicks that apply a
// style and leave the keys with the editor, the frame that follows the
// editor's cursor, a new style that adds its page, and the settings that
// change or keep the pages.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <tuple>

#include "controls/ZqCTRStyleScroller.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/editor/editor_test_support.h"

namespace style_scroller_test {

std::string StripText(const UnicodeString& s) { return Utf8Encode(s); }

// A strip that lets the test click a page.
class TTestStrip : public TZqStyleScroller {
public:
  TTestStrip() : TZqStyleScroller(nullptr) {}
  void ClickPage(int32_t page) {
    FMousePage = page;
    DoClickPage();
  }
  int32_t PageWidthTw(int32_t page) { return Memo()->_PaintPages[static_cast<size_t>(page)].WidthTw; }
  int32_t PageHeightTw(int32_t page) {
    return Memo()->_PaintPages[static_cast<size_t>(page)].HeightTw;
  }
};

class StyleStrip : public ::testing::Test {
protected:
  void SetUp() override {
    TZqRTFStyleCollection* styles = Props.ParStyles();
    TZqRTFStyleElement* normal = styles->Add(u"Normal", ZqStyleUsedByAll);
    normal->GetTextStyle()->ASet(ZqAT_CharFontSize, 1400);
    TZqRTFStyleElement* heading = styles->Add(u"Heading", ZqStyleUsedByAll);
    heading->GetTextStyle()->ASet(ZqAT_CharFontSize, 2400);
    heading->GetTextStyle()->ASetCharStyle(tsTRUE, ZqStyleBit(afsBold));
    heading->SetDescription(u"Large bold title");
    TZqRTFStyleElement* quote = styles->Add(u"Quote", ZqStyleUsedByAll);
    quote->GetTextStyle()->ASetCharStyle(tsTRUE, ZqStyleBit(afsItalic));
    // One window holds both, as the main window does.
    Host.SetBounds(0, 0, 620, 540);
    Editor.SetParent(&Host);
    Strip.SetParent(&Host);
    Host.HandleNeeded();
    Host.Show();
    Host.Widget()->show();
    Editor.SetZqRTFPropsComponent(&Props);
    ASSERT_TRUE(editor_test::ShowLoaded(
        Editor, editor_test::Document("\\pard first\\par\\pard second\\par"), 600, 400));
    Strip.SetZqRTFPropsComponent(&Props);
    Strip.SetEditbox(&Editor);
    Strip.SetBounds(0, 420, 600, 90);
    Strip.HandleNeeded();
    Strip.Show();
    Strip.Widget()->show();
    Strip.UpdateStyleList();
    editor_test::Pump();
  }
  TParagraph* EditorPar(int index) {
    TParagraph* p = Editor.BodyText()->FirstPar();
    for (int i = 0; i < index && p != nullptr; ++i) p = p->NextPar();
    return p;
  }
  // A point in the middle of a page, in the strip widget's coordinates.
  QPoint PagePoint(int32_t page) {
    const int y = Strip.ClientHeight() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < Strip.ClientWidth(); ++x) {
      int32_t px = x, py = y;
      if (Strip.Memo()->GetPageAtXY(px, py, false, false) != page) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) return {-1, -1};
    const POINT screen = Strip.ClientToScreen({(first + last) / 2, y});
    return Strip.Widget()->mapFromGlobal(QPoint(screen.x, screen.y));
  }
  // The keys go where the window's focus is.
  QWidget* KeyTarget() { return Host.Widget()->focusWidget(); }
  std::string StripPages() {
    std::string pages;
    for (int32_t page = 0; page < Strip.PageCount(); ++page)
      pages += StripText(Strip.Memo()->GetPaintPageStartPar(page)->WideText()) + "|";
    return pages;
  }
  TWinControl Host{nullptr};
  TZqRTFProps Props;
  TZqRichText Editor{nullptr};
  TTestStrip Strip;
};

TEST_F(StyleStrip, OnePagePerStyleAfterTheSquareNoStylePage) {
  ASSERT_EQ(Strip.PageCount(), 4);
  EXPECT_EQ(Strip.PageWidthTw(0), Strip.PageHeightTw(0));
  EXPECT_EQ(Strip.PageWidthTw(1), 2000);
  EXPECT_EQ(Strip.PageHeightTw(1), 660);
  const char* names[] = {"", "Normal", "Heading", "Quote"};
  for (int32_t page = 0; page < 4; ++page) {
    TParagraph* first = Strip.Memo()->GetPaintPageStartPar(page);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StripText(first->ABaseStyleName()), names[page]) << page;
    EXPECT_EQ(StripText(first->WideText()), names[page]) << page;
  }
  // The description follows the name in small print.
  TParagraph* heading = Strip.Memo()->GetPaintPageStartPar(2);
  ASSERT_NE(heading->NextPar(), nullptr);
  EXPECT_EQ(StripText(heading->NextPar()->WideText()), "Large bold title");
  // The grab: pages side by side, the first with its cross.
  const QImage shot = Strip.Widget()->grab().toImage();
  if (const char* dir = std::getenv("ZQ_GRAB_DIR")) shot.save(QString::fromUtf8(dir) + "/style_strip.png");
  EXPECT_FALSE(shot.isNull());
  Strip.SetHasDefaultItem(false);
  EXPECT_EQ(Strip.PageCount(), 3);
  EXPECT_NE(Strip.PageWidthTw(0), Strip.PageHeightTw(0));
}

TEST_F(StyleStrip, WithoutStylesOnlyTheNoStylePage) {
  TZqRTFProps empty;
  Strip.SetZqRTFPropsComponent(&empty);
  EXPECT_EQ(Strip.PageCount(), 1);
  EXPECT_EQ(Strip.PageWidthTw(0), Strip.PageHeightTw(0));
  Strip.SetZqRTFPropsComponent(&Props);
}

TEST_F(StyleStrip, AClickAppliesTheStyleToTheEditor) {
  Editor.SetActiveParagraph(EditorPar(1));
  Strip.ClickPage(2);
  EXPECT_EQ(StripText(Strip.CurrStyleName()), "Heading");
  EXPECT_EQ(StripText(EditorPar(1)->ABaseStyleName()), "Heading");
  EXPECT_EQ(StripText(EditorPar(0)->ABaseStyleName()), "");
  EXPECT_TRUE(Strip.PageIsSelected(2));
  EXPECT_FALSE(Strip.PageIsSelected(1));
  // The no-style page takes the style away.
  Strip.ClickPage(0);
  EXPECT_EQ(StripText(Strip.CurrStyleName()), "");
  EXPECT_EQ(StripText(EditorPar(1)->ABaseStyleName()), "");
  EXPECT_TRUE(Strip.PageIsSelected(0));
}

// The strip takes no focus: after a click on a page the keys still go
// into the paragraph, and keys handed to the strip itself change nothing.
TEST_F(StyleStrip, AClickOnAPageLeavesTheKeysWithTheEditor) {
  // A click counts once the time for a double click is over.
  editor_test::TFakeTimer timer;
  const std::string pages = StripPages();
  Editor.SetFocus();
  Editor.SetActiveParagraph(EditorPar(1));
  editor_test::Pump();
  ASSERT_EQ(KeyTarget(), Editor.Widget());
  const QPoint heading = PagePoint(2);
  ASSERT_GE(heading.x(), 0);
  QTest::mouseClick(Strip.Widget(), Qt::LeftButton, {}, heading);
  editor_test::Pump();
  timer.Advance(2000);
  EXPECT_EQ(StripText(EditorPar(1)->ABaseStyleName()), "Heading");
  EXPECT_TRUE(Editor.Focused());
  EXPECT_FALSE(Strip.Focused());
  ASSERT_NE(KeyTarget(), nullptr);
  QTest::keyClicks(KeyTarget(), QStringLiteral("ABC"));
  editor_test::Pump();
  EXPECT_EQ(StripText(EditorPar(1)->WideText()), "ABCsecond");
  EXPECT_EQ(StripPages(), pages);

  Strip.SetFocus();
  EXPECT_FALSE(Strip.Focused());
  QTest::keyClicks(Strip.Widget(), QStringLiteral("XYZ"));
  QTest::keyClick(Strip.Widget(), Qt::Key_Delete);
  Strip.Perform(WM_CHAR, u'Q', 0);
  editor_test::Pump();
  EXPECT_EQ(StripPages(), pages);
  EXPECT_EQ(StripText(EditorPar(1)->WideText()), "ABCsecond");
}

TEST_F(StyleStrip, TheFrameFollowsTheAnnouncingEditorsCursor) {
  Editor.SetActiveParagraph(EditorPar(0));
  Editor.SetActiveStyleName(u"Quote");
  Editor.SetActiveParagraph(EditorPar(1));
  Editor.SetActiveStyleName(u"Normal");
  Strip.SetEditbox(nullptr);
  for (const auto& [par, style, page] :
       {std::tuple{0, "Quote", 3}, std::tuple{1, "Normal", 1}, std::tuple{0, "Quote", 3}}) {
    Editor.SetActiveParagraph(EditorPar(par));
    Strip.Perform(47105, 0, reinterpret_cast<LPARAM>(&Editor));
    EXPECT_EQ(StripText(Strip.CurrStyleName()), style);
    EXPECT_TRUE(Strip.PageIsSelected(page)) << style;
    EXPECT_EQ(Strip.PageCount(), 4);
  }
  // The announced editor takes the clicks.
  Strip.ClickPage(2);
  EXPECT_EQ(StripText(EditorPar(0)->ABaseStyleName()), "Heading");
  Strip.Perform(47105, 0, 0);
  EXPECT_EQ(Strip.AnnouncedEditor(), nullptr);
}

TEST_F(StyleStrip, ANewStyleAddsItsPage) {
  // The properties tell their editors of the new style; the strip builds
  // its pages again when the update arrives.
  Props.ParStyles()->Add(u"Caption", ZqStyleUsedByAll);
  editor_test::Pump();
  ASSERT_EQ(Strip.PageCount(), 5);
  EXPECT_EQ(StripText(Strip.Memo()->GetPaintPageStartPar(4)->ABaseStyleName()),
            "Caption");
}

TEST_F(StyleStrip, AspectAndShadingChangeOnlyWhatTheySay) {
  for (const char16_t* aspect : {u"0", u"-1", u"x", u""}) {
    Strip.SetAspect(aspect);
    Strip.UpdateStyleList();
    EXPECT_EQ(Strip.PageHeightTw(1), 660) << StripText(aspect);
  }
  Strip.SetAspect(u"0.5");
  Strip.UpdateStyleList();
  EXPECT_EQ(Strip.PageHeightTw(1), 1000);
  EXPECT_EQ(StripText(Strip.Aspect()), "0.5");
  EXPECT_TRUE(Strip.Shaded());
  EXPECT_EQ(Strip.XBetween(), 160);
  Strip.SetShaded(false);
  EXPECT_FALSE(Strip.Shaded());
  EXPECT_EQ(Strip.XBetween(), 80);
  EXPECT_EQ(Strip.YBetween(), 80);
  Strip.SetShaded(true);
  EXPECT_EQ(Strip.YBetween(), 160);
}

}  // namespace style_scroller_test
