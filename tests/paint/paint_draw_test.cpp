// Continuous drawing of the laid-out text into areas of any height, and
// the one-line style samples.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/sysmath.h"
#include "tests/paint/page_painter_support.h"

namespace {

using namespace page_painter_test;

constexpr int32_t kScreenMargin = kMargin * 96 / kRes;  // 19 pixels

// The document's paint pages as the desk keeps them, one per laid-out
// page, with their margins.
void MakePaintPagesLikeTheDesk(HandLaidDoc& doc) {
  doc.engine._PaintPages.clear();
  for (int32_t i = 0; i < doc.body->PageList().Count(); ++i) {
    TZqRTFEnginePaintPages rec;
    rec.RTFPageNr = i + 1;
    rec.Color = clWhite;
    rec.Width = kPageW * 96 / kRes;
    rec.Height = kPageH * 96 / kRes;
    rec.Top = i * (rec.Height + 10);
    rec.Bottom = rec.Top + rec.Height;
    rec.MarginLeft = rec.MarginRight = rec.MarginTop = rec.MarginBottom = kScreenMargin;
    doc.engine._PaintPages.push_back(rec);
  }
}

// Moves the lines from line index `from` on of the first page onto a new
// second page, starting at its top margin.
void MoveLinesToSecondPage(HandLaidDoc& doc, int32_t from) {
  TZqVirtPage* first = doc.body->PageList().Get(0);
  TZqVirtPage* second = doc.body->PageList().Add(std::make_unique<TZqVirtPage>(doc.body));
  second->FPageWidth = first->FPageWidth;
  second->FPageHeight = first->FPageHeight;
  second->FXPixelsPerInch = second->FYPixelsPerInch = kRes;
  second->FWidth = first->FWidth;
  second->FHeight = first->FHeight;
  second->FMarginLeft = second->FMarginTop = second->FMarginRight = second->FMarginBottom =
      kMargin;
  second->FRTFPageNr = 1;
  const int32_t shift = first->fLineRes[static_cast<size_t>(from)].Y - kMargin;
  for (int32_t i = from; i < first->LineCount(); ++i) {
    TZqVirtPageImageLineRef ref = first->fLineRes[static_cast<size_t>(i)];
    ref.Y -= shift;
    second->AddLine(ref, 0);
  }
  first->SetLineCount(from);
}

// Six short paragraphs, one line each.
void FillSixLines(HandLaidDoc& doc) {
  for (const char16_t* text : {u"First line of text", u"Second line here", u"Third one",
                               u"Fourth line of it", u"Fifth line", u"Sixth and last"}) {
    doc.Add(text);
  }
  doc.LayOut();
}

// Sum of the line heights of every page.
int32_t TotalLineHeight(HandLaidDoc& doc) {
  int32_t sum = 0;
  for (int32_t p = 0; p < doc.body->PageList().Count(); ++p) {
    TZqVirtPage* page = doc.body->PageList().Get(p);
    for (int32_t i = 0; i < page->LineCount(); ++i) sum += page->fLineRes[static_cast<size_t>(i)].h;
  }
  return sum;
}

// Draws the whole text into consecutive areas of `step` pixels; false
// when the calls did not end.
bool DrawInStrips(HandLaidDoc& doc, TBitmap& bmp, int32_t step, int32_t& calls) {
  // Each strip starts below the height painted so far, rounded once.
  int32_t paintedSoFar = 0;
  int32_t starty = 0;
  for (calls = 1; calls <= 60; ++calls) {
    const int32_t y = 4 + MulDiv(paintedSoFar, 96, kRes);
    const int32_t next = doc.engine.Draw(&bmp.Canvas(), 6, y, step, 96, 96, starty, false);
    paintedSoFar += doc.engine._PaintBottomPos;
    if (next == -1) return true;
    EXPECT_GT(next, starty);
    if (next <= starty) return false;
    starty = next;
  }
  return false;
}

TEST(PaintDraw, FittingTextEndsAndReportsItsHeight) {
  HandLaidDoc doc;
  FillSixLines(doc);
  MakePaintPagesLikeTheDesk(doc);
  auto bmp = PpBitmap(320, 240);
  EXPECT_EQ(doc.engine.Draw(&bmp->Canvas(), 6, 4, 200, 96, 96, 0, false), -1);
  EXPECT_EQ(doc.engine._PaintBottomPos, TotalLineHeight(doc));
  // The text starts at the area's corner: the margins are left out.
  int32_t firstInkRow = -1, firstInkCol = 1000;
  for (int32_t y = 0; y < bmp->Height(); ++y) {
    for (int32_t x = 0; x < bmp->Width(); ++x) {
      if (PpAt(*bmp, x, y) == clWhite) continue;
      if (firstInkRow < 0) firstInkRow = y;
      firstInkCol = std::min(firstInkCol, x);
    }
  }
  ASSERT_GE(firstInkRow, 0);
  EXPECT_GE(firstInkRow, 4);
  EXPECT_LT(firstInkRow, 4 + 8);
  EXPECT_GE(firstInkCol, 6);
  EXPECT_LT(firstInkCol, 6 + 6);
}

TEST(PaintDraw, ShortAreasContinueWhereTheLastStopped) {
  HandLaidDoc doc;
  FillSixLines(doc);
  MakePaintPagesLikeTheDesk(doc);
  TZqVirtPage* page = doc.body->PageList().Get(0);
  const TZqVirtPageImageLineRef second = page->fLineRes[1];
  // An area just high enough for two lines stops after the second.
  const int32_t twoLines = MulDiv(second.Y + second.h - kMargin, 96, kRes) + 1;
  auto bmp = PpBitmap(320, 240);
  const int32_t next = doc.engine.Draw(&bmp->Canvas(), 6, 4, twoLines, 96, 96, 0, false);
  EXPECT_EQ(next, second.Y + second.h - kMargin);
  EXPECT_EQ(doc.engine._PaintBottomPos, next);
  // Nothing below the area.
  for (int32_t y = 4 + twoLines + 1; y < bmp->Height(); ++y) {
    for (int32_t x = 0; x < bmp->Width(); ++x) ASSERT_EQ(PpAt(*bmp, x, y), clWhite) << y;
  }
  // The rest in a tall area.
  EXPECT_EQ(doc.engine.Draw(&bmp->Canvas(), 6, 4 + MulDiv(next, 96, kRes), 400, 96, 96, next,
                            false),
            -1);
  EXPECT_EQ(doc.engine._PaintBottomPos, TotalLineHeight(doc) - next);
}

TEST(PaintDraw, StripsPaintTheSamePixelsAsOneTallArea) {
  for (const bool twoPages : {false, true}) {
    HandLaidDoc doc;
    FillSixLines(doc);
    if (twoPages) MoveLinesToSecondPage(doc, 3);
    MakePaintPagesLikeTheDesk(doc);
    auto tall = PpBitmap(320, 240);
    ASSERT_EQ(doc.engine.Draw(&tall->Canvas(), 6, 4, 230, 96, 96, 0, false), -1);
    EXPECT_EQ(doc.engine._PaintBottomPos, TotalLineHeight(doc));
    EXPECT_GT(PpInk(*tall), 200);
    for (const int32_t step : {22, 30, 45, 70}) {
      SCOPED_TRACE(testing::Message() << "two pages " << twoPages << ", strips of " << step);
      auto strips = PpBitmap(320, 240);
      int32_t calls = 0;
      ASSERT_TRUE(DrawInStrips(doc, *strips, step, calls));
      EXPECT_GT(calls, 1);
      // A strip that starts inside the second page lands on whole device
      // pixels, so one of its lines may sit a pixel off.
      EXPECT_LE(PpDiffering(*tall, *strips), twoPages ? 300 : 0);
    }
  }
}

TEST(PaintDraw, ForcedPageBreakEndsTheStrip) {
  HandLaidDoc doc;
  FillSixLines(doc);
  MoveLinesToSecondPage(doc, 4);
  MakePaintPagesLikeTheDesk(doc);
  doc.pars[4]->prop.Include(paprNewPage);
  const int32_t t = MulDiv(kPageH * 96 / kRes - 2 * kScreenMargin, kRes, 96);
  TZqVirtPage* first = doc.body->PageList().Get(0);
  const TZqVirtPageImageLineRef last = first->fLineRes[3];

  auto bmp = PpBitmap(320, 240);
  EXPECT_EQ(doc.engine.Draw(&bmp->Canvas(), 6, 4, 230, 96, 96, 0, true), t);
  EXPECT_EQ(doc.engine._PaintBottomPos, last.Y + last.h - kMargin);
  // Continuing there paints the second page; a page break at the start of
  // a call does not stop it.
  EXPECT_EQ(doc.engine.Draw(&bmp->Canvas(), 6, 4, 230, 96, 96, t, true), -1);
  EXPECT_EQ(doc.engine._PaintBottomPos, TotalLineHeight(doc) - (last.Y + last.h - kMargin));
  // Without the page-break handling it all goes into one strip.
  EXPECT_EQ(doc.engine.Draw(&bmp->Canvas(), 6, 4, 230, 96, 96, 0, false), -1);
  EXPECT_EQ(doc.engine._PaintBottomPos, TotalLineHeight(doc));
}

TEST(PaintDraw, DeviceContextFormRestoresTheContext) {
  HandLaidDoc doc;
  FillSixLines(doc);
  MakePaintPagesLikeTheDesk(doc);
  for (const bool ownSave : {false, true}) {
    doc.engine._USEZQSAVEDC = ownSave;
    auto bmp = PpBitmap(320, 240);
    HDC dc = bmp->Canvas().Handle();
    RECT before{};
    GetClipBox(dc, &before);
    EXPECT_EQ(doc.engine.Draw(dc, 6, 4, 20, 96, 96, 0, false), doc.engine._PaintBottomPos);
    RECT after{};
    GetClipBox(dc, &after);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_GT(PpInk(*bmp), 0);
  }
}

// ------------------------------------------------------------ samples

TEST(PaintSinglePar, EmptyRectangleReportsTheNeededHeight) {
  struct Case {
    int32_t fontSize;  // 0: none set
    bool border;
    int32_t res;
    int32_t expected;
  };
  const Case cases[] = {
      {1100, false, 96, 17},  {0, false, 96, 17},    {2400, false, 96, 34},
      {1100, true, 96, 29},   {1100, false, 600, 94}, {1000, true, 600, 160},
  };
  for (const Case& c : cases) {
    HandLaidDoc doc;
    TParagraph* par = doc.Add(u"Style");
    if (c.fontSize != 0) par->ASet(ZqAT_CharFontSize, c.fontSize);
    if (c.border) par->ASet(ZqAT_BorderFlags, 15);
    auto bmp = PpBitmap(50, 50);
    EXPECT_EQ(doc.engine.PaintSinglePar(par, &bmp->Canvas(), false, u"", c.res, c.res,
                                        RECT{10, 10, 10, 40}),
              c.expected)
        << c.fontSize << " " << c.border << " " << c.res;
    EXPECT_EQ(PpInk(*bmp), 0);
  }
  HandLaidDoc doc;
  auto bmp = PpBitmap(50, 50);
  EXPECT_EQ(doc.engine.PaintSinglePar(nullptr, &bmp->Canvas(), false, u"", 96, 96,
                                      RECT{0, 0, 40, 40}),
            0);
}

// Ink rows and columns inside and outside a rectangle.
void ExpectInkOnlyInside(const TBitmap& bmp, const RECT& r) {
  int32_t inside = 0;
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    for (int32_t x = 0; x < bmp.Width(); ++x) {
      if (PpAt(bmp, x, y) == clWhite) continue;
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      ASSERT_TRUE(in) << x << "," << y;
      ++inside;
    }
  }
  EXPECT_GT(inside, 10);
}

TEST(PaintSinglePar, SampleFitsItsRectangleAndRestoresTheEngine) {
  HandLaidDoc doc;
  TParagraph* par = doc.Add(u"Heading");
  par->ASet(ZqAT_CharFontSize, 1100);
  doc.LayOut();
  const int32_t xres = doc.engine.FCurrentXPixelsPerInch;
  const int32_t yres = doc.engine.FCurrentYPixelsPerInch;
  ASSERT_EQ(yres, kRes);

  struct Case {
    int32_t height;
    int32_t expected;
  };
  // 11 pt at 96 dpi is 15 pixels: 15 + 1 + 2 in a tall rectangle; a low
  // one shrinks the font to its height less 4 and needs its height less 2.
  for (const Case c : {Case{40, 18}, Case{12, 10}, Case{16, 14}}) {
    auto bmp = PpBitmap(200, 80);
    const RECT r{20, 10, 180, 10 + c.height};
    EXPECT_EQ(doc.engine.PaintSinglePar(par, &bmp->Canvas(), false, u"", 96, 96, r), c.expected)
        << c.height;
    ExpectInkOnlyInside(*bmp, r);
    EXPECT_FALSE(doc.engine.FPaintSinglePar);
    EXPECT_EQ(doc.engine.FCurrentXPixelsPerInch, xres);
    EXPECT_EQ(doc.engine.FCurrentYPixelsPerInch, yres);
    // The style itself keeps its font size.
    EXPECT_EQ(par->AGetDef(ZqAT_CharFontSize, 0), 1100);
  }
  // A low sample paints smaller letters than a tall one.
  auto low = PpBitmap(200, 80), high = PpBitmap(200, 80);
  doc.engine.PaintSinglePar(par, &low->Canvas(), false, u"", 96, 96, RECT{20, 10, 180, 22});
  doc.engine.PaintSinglePar(par, &high->Canvas(), false, u"", 96, 96, RECT{20, 10, 180, 50});
  EXPECT_LT(PpInk(*low), PpInk(*high));
}

TEST(PaintSinglePar, SampleTextReplacesTheParagraphText) {
  HandLaidDoc doc;
  TParagraph* par = doc.Add(u"Body text");
  par->ASet(ZqAT_CharFontSize, 1200);
  auto texts = [&](const UnicodeString& sample) {
    std::u16string all;
    for (const std::u16string& t : PpTexts(PpRecordsOf([&](TCanvas& canvas) {
           doc.engine.PaintSinglePar(par, &canvas, false, sample, 96, 96, RECT{0, 0, 200, 30});
         }))) {
      all += t;
    }
    return all;
  };
  EXPECT_NE(texts(u"").find(u"Body text"), std::u16string::npos);
  const std::u16string sample = texts(u"AaBbYyZz");
  EXPECT_NE(sample.find(u"AaBbYyZz"), std::u16string::npos);
  EXPECT_EQ(sample.find(u"Body"), std::u16string::npos);
  EXPECT_EQ(par->GetText(false, false, false), u"Body text");
}

TEST(PaintSinglePar, IgnoreFontColorTakesTheCanvasColour) {
  HandLaidDoc doc;
  TParagraph* par = doc.Add(u"Coloured");
  par->ASet(ZqAT_CharFontSize, 1400);
  const int32_t blue = doc.Color(clBlue);
  par->ASet(ZqAT_CharColor, blue);
  for (const bool ignore : {false, true}) {
    auto bmp = PpBitmap(200, 40);
    bmp->Canvas().Font().SetColor(clRed);
    doc.engine.PaintSinglePar(par, &bmp->Canvas(), ignore, u"", 96, 96, RECT{0, 0, 200, 40});
    int32_t reddish = 0, bluish = 0;
    for (int32_t y = 0; y < bmp->Height(); ++y) {
      for (int32_t x = 0; x < bmp->Width(); ++x) {
        const TColor c = PpAt(*bmp, x, y);
        const int32_t red = c & 0xFF, blue = (c >> 16) & 0xFF;
        if (red > blue + 100) ++reddish;
        if (blue > red + 100) ++bluish;
      }
    }
    if (ignore) {
      EXPECT_GT(reddish, 5);
      EXPECT_EQ(bluish, 0);
    } else {
      EXPECT_GT(bluish, 5);
      EXPECT_EQ(reddish, 0);
    }
    EXPECT_EQ(par->AGetDef(ZqAT_CharColor, 0), blue);
  }
}

}  // namespace
