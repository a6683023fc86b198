// Text output: alignment to the reference point, given advances, glyph
// indexes, background, the current position, escapement and text in paths.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/reference_dc.h"
#include "tests/platform/gdi/dc_test_support.h"

namespace {

// Draws short Arial strings and judges them by the ink left on a canvas, so no glyph image has to
// be stored as the expected result. The fixture makes one font per test and reads its metrics, and
// Canvas hands out a fresh surface with that font already selected, so drawings that are compared
// do not mix. Expected positions come from those metrics, from GetTextExtentPoint32W or from a
// second canvas drawn another way. The canvases borrow the fixture's font, which lives from SetUp
// to TearDown.
HFONT MakeArial(int height, int escapement = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfOrientation = escapement;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::u16string_view(u"Arial").copy(lf.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

class DcTextTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A negative height sets the character height, not the cell height, so tmHeight may exceed 40
    // and the tests read the metrics instead.
    FFont = MakeArial(-40);
    ASSERT_NE(FFont, nullptr);
    GetTextMetrics(*FFont, &FMetrics);
  }
  void TearDown() override { DeleteObject(FFont); }

  // A canvas with the font selected and a transparent background.
  std::unique_ptr<TTestCanvas> Canvas(int width = 200, int height = 120) {
    auto canvas = std::make_unique<TTestCanvas>(width, height);
    SelectObject(canvas->dc(), FFont);
    SetBkMode(canvas->dc(), TRANSPARENT);
    return canvas;
  }

  HFONT FFont = nullptr;
  TEXTMETRICW FMetrics{};
};

TEST_F(DcTextTest, AlignmentPutsTheReferencePointOnTheTextCell) {
  struct Case {
    UINT align;
    int baseline;  // where the baseline of text drawn at y = 60 lies
  } cases[] = {
      {TA_BASELINE, 60}, {TA_TOP, 60 + FMetrics.tmAscent}, {TA_BOTTOM, 60 - FMetrics.tmDescent}};
  for (const Case& c : cases) {
    auto canvas = Canvas();
    SetTextAlign(canvas->dc(), c.align);
    // The box's bottom is exclusive: with the baseline at 60, the last inked row of the H is 59.
    TextOutW(canvas->dc(), 20, 60, u"H", 1);
    // A capital H stands on the baseline.
    EXPECT_EQ(canvas->InkBox().bottom, c.baseline) << c.align;
  }
  SIZE extent;
  auto canvas = Canvas();
  GetTextExtentPoint32W(canvas->dc(), u"HH", 2, &extent);
  SetTextAlign(canvas->dc(), TA_RIGHT | TA_BASELINE);
  TextOutW(canvas->dc(), 150, 60, u"HH", 2);
  const RECT ink = canvas->InkBox();
  // The cell spans 150 - extent.cx to 150. The ink may be narrower because of the space beside the
  // glyphs, hence inequalities.
  EXPECT_LE(ink.right, 150);
  EXPECT_GE(ink.left, 150 - extent.cx);
}

TEST_F(DcTextTest, GivenAdvancesPlaceEachGlyph) {
  auto single = Canvas(), spaced = Canvas(), indexed = Canvas();
  TextOutW(single->dc(), 10, 10, u"H", 1);
  // The first advance puts the second H at 10 + 70 = 80. The last one moves no further glyph, so 0
  // will do.
  const int dx[] = {70, 0};
  ExtTextOutW(spaced->dc(), 10, 10, 0, nullptr, u"HH", 2, dx);
  EXPECT_EQ(spaced->InkBox().left, single->InkBox().left);
  EXPECT_EQ(spaced->InkBox().right, single->InkBox().right + 70);
  // Glyph indexes draw what the characters draw.
  uint16_t glyphs[2];
  ASSERT_EQ(GetGlyphIndicesW(indexed->dc(), u"HH", 2, glyphs, 0), 2u);
  // With ETO_GLYPH_INDEX the string's 16-bit units are taken as glyph indexes, so they travel in a
  // char16_t array.
  const char16_t indexes[2] = {glyphs[0], glyphs[1]};
  ExtTextOutW(indexed->dc(), 10, 10, ETO_GLYPH_INDEX, nullptr, indexes, 2, dx);
  EXPECT_EQ(indexed->Picture(0, 0, 200, 120), spaced->Picture(0, 0, 200, 120));
}

TEST_F(DcTextTest, BackgroundFillsTheCellOnlyWhenOpaque) {
  SIZE extent;
  for (int mode : {OPAQUE, TRANSPARENT}) {
    auto canvas = Canvas();
    SetBkMode(canvas->dc(), mode);
    SetBkColor(canvas->dc(), RGB(255, 0, 0));
    GetTextExtentPoint32W(canvas->dc(), u"Ho", 2, &extent);
    TextOutW(canvas->dc(), 10, 10, u"Ho", 2);
    int red = 0;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 200; ++x) red += canvas->Pixel(x, y) == RGB(255, 0, 0);
    }
    if (mode == OPAQUE) {
      // The fill counts as ink too, so the box is the whole cell and not just the letters.
      EXPECT_EQ(canvas->InkBox(), (RECT{10, 10, 10 + extent.cx, 10 + FMetrics.tmHeight}));
      EXPECT_GT(red, extent.cx * FMetrics.tmHeight / 2);
    } else {
      EXPECT_EQ(red, 0);
    }
  }
  // ETO_OPAQUE paints its rectangle whatever the background mode.
  auto canvas = Canvas();
  SetBkColor(canvas->dc(), RGB(0, 0, 0));
  const RECT box{5, 6, 25, 16};
  EXPECT_TRUE(ExtTextOutW(canvas->dc(), 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr));
  EXPECT_EQ(canvas->InkBox(), box);
  // The box is 20 wide and 10 high, so 200 pixels. No string is needed for the fill.
  EXPECT_EQ(canvas->InkCount(), 200);
}

TEST_F(DcTextTest, ClippedTextStaysInsideItsRectangle) {
  auto canvas = Canvas();
  const RECT box{20, 10, 45, 80};
  ExtTextOutW(canvas->dc(), 10, 10, ETO_CLIPPED, &box, u"HHHH", 4, nullptr);
  const RECT ink = canvas->InkBox();
  EXPECT_GE(ink.left, box.left);
  EXPECT_EQ(ink.right, box.right);  // cut through a glyph
  EXPECT_GT(ink.bottom, ink.top);
}

TEST_F(DcTextTest, UpdateCpMovesTheCurrentPositionByTheTextWidth) {
  TReferenceDC dc(600, 600);
  SelectObject(&dc, FFont);
  SetTextAlign(&dc, TA_UPDATECP);
  MoveToEx(&dc, 5, 30, nullptr);
  SIZE extent;
  GetTextExtentPoint32W(&dc, u"Hello", 5, &extent);
  // Under TA_UPDATECP the given point is ignored: the text starts at (5, 30), and only x moves on.
  EXPECT_TRUE(TextOutW(&dc, 999, 999, u"Hello", 5));
  POINT position;
  GetCurrentPositionEx(&dc, &position);
  EXPECT_EQ(position, (POINT{5 + extent.cx, 30}));
  EXPECT_FALSE(TextOutW(&dc, 0, 0, nullptr, 3));
}

TEST_F(DcTextTest, EscapementTurnsTheBaseline) {
  // Escapement counts tenths of a degree counterclockwise, so 900 is a quarter turn.
  HFONT vertical = MakeArial(-40, 900);
  auto canvas = Canvas();
  SelectObject(canvas->dc(), vertical);
  SetTextAlign(canvas->dc(), TA_BASELINE);
  TextOutW(canvas->dc(), 100, 110, u"HHH", 3);
  const RECT ink = canvas->InkBox();
  // Written upwards from the reference point, the glyphs left of it.
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
  EXPECT_LE(ink.bottom, 110);
  EXPECT_LE(ink.right, 100);
  // The font has to leave the context before it is deleted.
  SelectObject(canvas->dc(), FFont);
  DeleteObject(vertical);
}

TEST_F(DcTextTest, TextInAPathGivesGlyphOutlines) {
  auto drawn = Canvas(), outlined = Canvas();
  TextOutW(drawn->dc(), 20, 20, u"O", 1);
  BeginPath(outlined->dc());
  TextOutW(outlined->dc(), 20, 20, u"O", 1);
  EndPath(outlined->dc());
  // Between BeginPath and EndPath the text goes into the path, so nothing is painted yet.
  EXPECT_EQ(outlined->InkCount(), 0);
  // With no buffers and a size of 0, GetPath just returns the number of points.
  EXPECT_GT(GetPath(outlined->dc(), nullptr, nullptr, 0), 8);
  SelectObject(outlined->dc(), GetStockObject(BLACK_BRUSH));
  SelectObject(outlined->dc(), GetStockObject(NULL_PEN));
  EXPECT_TRUE(FillPath(outlined->dc()));
  const RECT a = drawn->InkBox(), b = outlined->InkBox();
  // Filling an outline and drawing a glyph may round an edge differently, so one pixel is allowed.
  EXPECT_NEAR(a.left, b.left, 1);
  EXPECT_NEAR(a.top, b.top, 1);
  EXPECT_NEAR(a.right, b.right, 1);
  EXPECT_NEAR(a.bottom, b.bottom, 1);
}

}  // namespace
