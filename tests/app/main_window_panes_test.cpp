// The main window's two panes over one document: a change made in one is
// painted in the other, and a pane wider than the page keeps the page at
// the desk's left.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <utility>

#include "app/MiniUnit1.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/paint/ZqRTFEnginePaint.h"

#include "tests/app/main_window_fixture.h"

using namespace main_window_test;

namespace {

QImage PaneImage(TZqRichText& pane) { return pane.Widget()->grab().toImage(); }

TEST_F(MainWindow, AChangeInOnePaneIsPaintedInTheOther) {
  TZqMiniEd& w = *Window;
  for (const auto& [typed, other] :
       {std::pair{w.ZqRichText1, w.ZqRichText2}, std::pair{w.ZqRichText2, w.ZqRichText1}}) {
    SCOPED_TRACE(Utf8Encode(typed->Name()));
    typed->SetFocus();
    PumpMainWindow();
    const QImage before = PaneImage(*other);
    int paints = 0;
    other->OnPaint = [&paints](TObject*) { ++paints; };
    QTest::keyClicks(typed->Widget(), "Okapi");
    PumpMainWindow();
    other->OnPaint = nullptr;
    // The other pane was painted anew, and what it shows changed.
    EXPECT_GT(paints, 0);
    EXPECT_TRUE(PaneImage(*other) != before) << "the other pane shows the text as it was";
    EXPECT_NE(TextOf(*other).find("Okapi"), std::string::npos);
  }
}

TEST_F(MainWindow, InAPaneWiderThanThePageThePageStaysAtTheDesksLeft) {
  TZqMiniEd& w = *Window;
  w.SetBounds(0, 0, 2600, 700);
  PumpMainWindow();
  TZqRTFEnginePaint* engine = w.ZqRichText1->Memo();
  ASSERT_NE(engine, nullptr);
  ASSERT_GT(engine->PaintPageCount(), 0);
  EXPECT_GE(engine->WindowWidth(), 2000);
  // Centring is a view option the window's editors do not have: the page
  // keeps the desk's left margin and the rest of the desk lies right.
  EXPECT_FALSE(engine->ViewOptions().Contains(zqCenterPaintPages));
  EXPECT_EQ(engine->GetPaintPageLeft(0), MulDiv(engine->FXOffset, ZqScreenResolution, 1440));
  EXPECT_LT(engine->GetPaintPageLeft(0) + engine->GetPaintPageWidth(0), engine->WindowWidth() / 2);
}

}  // namespace
