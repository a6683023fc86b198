// The page painter, its line passes, the line painter, the character walk
// and the run output, painted into bitmaps and metafiles.
//
// Golden pictures live in tests/data/paint/. They are made on this stack:
// after an intended change of the painted output run
//   ZQ_UPDATE_PAINT_GOLDENS=1 ./paint_tests --gtest_filter='PagePainterGolden*'
// which writes them anew instead of comparing, and look at them before
// committing. Comparisons allow a few differing pixels, so that small
// changes of glyph rasterisation do not fail them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_format.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/dib.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqLabelDef.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/paint/ZqPagePainter.h"
#include "tests/paint/page_painter_support.h"

using page_painter_test::HandLaidDoc;
using page_painter_test::PpAt;
using page_painter_test::PpBitmap;
using page_painter_test::PpCommands;
using page_painter_test::PpRecord;
using page_painter_test::PpRecordsOf;
using page_painter_test::PpTexts;
using page_painter_test::Span;
using page_painter_test::PpDiffering;
using page_painter_test::PpExpectGolden;
using page_painter_test::PpInk;
using page_painter_test::PpHaveSvgConverter;
using page_painter_test::PpPageAsSvg;

namespace {

// ------------------------------------------------------------------ pages

// A page of mixed fonts, sizes, colours, a background colour, a selection
// and a justified paragraph.
void PpMixedPage(HandLaidDoc& doc) {
  // Font sizes are given in hundredths of a point, so 1600 is 16 pt and 1100 is 11 pt. The
  // attribute numbers returned here are used below in spans of the form {first character, end,
  // attribute}, where the end is exclusive: in the second paragraph "Red serif, " takes 0 to 11,
  // "code()" 11 to 17 and the rest 17 to 28.
  const int32_t serif = doc.Font(u"Times New Roman");
  const int32_t mono = doc.Font(u"Courier New");
  const int32_t sans = doc.Font(u"Arial");
  const uint32_t title = doc.Attr({{ZqAT_CharFont, sans},
                                   {ZqAT_CharFontSize, 1600},
                                   {ZqAT_CharStyleMask, doc.Style({afsBold})},
                                   {ZqAT_CharStyleON, doc.Style({afsBold})},
                                   {ZqAT_CharColor, doc.Color(clNavy)}});
  const uint32_t red = doc.Attr(
      {{ZqAT_CharFont, serif}, {ZqAT_CharFontSize, 1100}, {ZqAT_CharColor, doc.Color(clRed)}});
  const uint32_t code = doc.Attr(
      {{ZqAT_CharFont, mono}, {ZqAT_CharFontSize, 1000}, {ZqAT_CharBGColor, doc.Color(clYellow)}});
  const uint32_t plain = doc.Attr({{ZqAT_CharFont, serif}, {ZqAT_CharFontSize, 1100}});
  const uint32_t under = doc.Attr({{ZqAT_CharFont, serif},
                                   {ZqAT_CharFontSize, 1100},
                                   {ZqAT_CharStyleMask, doc.Style({afsUnderline})},
                                   {ZqAT_CharStyleON, doc.Style({afsUnderline})}});
  // The paragraphs and their order are part of the golden pictures, and the outside converter test
  // at the end looks for some of these words in this order. Changing a word here means new goldens
  // and a matching word list there.
  doc.Add(u"Quarterly notes", {{0, 15, title}});
  doc.Add(u"Red serif, code() and plain.", {{0, 11, red}, {11, 17, code}, {17, 28, plain}});
  // The text has 103 characters, so the plain span's end of 200 simply lies beyond them. The
  // underlined span lies inside the plain one, from the "r" of "spreads" to the "i" of "its", so
  // the underline starts in the middle of a word and crosses a blank of a justified line. The 3 is
  // the justified alignment.
  doc.Add(
      u"Justified text spreads its words evenly over the whole width of the line, "
      u"and the last line stays left.",
      {{0, 200, plain}, {17, 24, under}}, 3);
  // The selection goes from character 2 up to but not including 11, which is the word "selection".
  // It is stored in the document's cursor and shows only in paints whose modes contain
  // zqpShowSelection.
  TParagraph* selected = doc.Add(u"A selection runs through here.", {{0, 40, plain}});
  TZqRTFDataCursor* cursor = doc.data->Cursor();
  cursor->block_s_par = selected;
  cursor->block_s_posinpar = 2;
  cursor->block_e_par = selected;
  cursor->block_e_posinpar = 11;
}

// Paints page 0 as the desktop shows it. The 1800 by 1200 unit page at 600 dpi becomes 288 by 192
// pixels at 96 dpi, exactly the bitmap's size, so the page covers it fully. Width and height 0
// take the size from the page record, and the -1 pair sets no vertical band. The silver ground
// makes pixels the painter left alone recognisable.
std::unique_ptr<TBitmap> PpPaintDesk(HandLaidDoc& doc, TZqPaintModes extra = {}) {
  auto bmp = PpBitmap(288, 192, clSilver);
  TZqPaintModes modes{zqpInPaintDesktop, zqpShowSelection};
  modes += extra;
  doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), modes, 96, 96, -1, -1, {}, nullptr);
  return bmp;
}

// Paints page 0 with world scaling into a bitmap of the page's own size at the given resolution:
// 1800 * 300 / 600 = 900 pixels wide at 300 dpi, 288 at 96. Unlike the desk helper it passes the
// target size explicitly and leaves out zqpInPaintDesktop, so the page goes through the path for
// output off the desk.
std::unique_ptr<TBitmap> PpPaintWorld(HandLaidDoc& doc, int32_t dpi, bool upsideDown) {
  const int32_t w = page_painter_test::kPageW * dpi / page_painter_test::kRes;
  const int32_t h = page_painter_test::kPageH * dpi / page_painter_test::kRes;
  auto bmp = PpBitmap(w, h, clSilver);
  TZqRTFEnginePaintPagesModes pageModes{zqUseWorldScaling};
  // The turn is an addition to world scaling and not a mode used alone here; both pictures of a
  // comparison therefore differ in this one flag.
  if (upsideDown) pageModes.Include(zqUpsideDownPrinting);
  doc.engine.PaintRTFPage(0, 0, 0, w, h, &bmp->Canvas(), TZqPaintModes{zqpShowSelection}, dpi, dpi,
                          -1, -1, pageModes, nullptr);
  return bmp;
}

}  // namespace

// ================================================================= goldens

TEST(PagePainterGolden, MixedPageOnTheDesk) {
  // The layout has to come after the last paragraph was added and before any painting, because the
  // painter works from the laid out lines. The ink check has its own use beside the golden: it
  // still fails on an all-white picture when the goldens are being written anew and nothing is
  // compared.
  HandLaidDoc doc;
  PpMixedPage(doc);
  doc.LayOut();
  auto bmp = PpPaintDesk(doc);
  EXPECT_GT(PpInk(*bmp), 1000);
  PpExpectGolden(*bmp, "mixed_page_96.png");
}

TEST(PagePainterGolden, MixedPageAt300DpiThroughWorldScaling) {
  HandLaidDoc doc;
  PpMixedPage(doc);
  doc.LayOut();
  auto bmp = PpPaintWorld(doc, 300, false);
  PpExpectGolden(*bmp, "mixed_page_300.png");
}

TEST(PagePainterGolden, UpsideDownPrintingTurnsThePage) {
  HandLaidDoc doc;
  PpMixedPage(doc);
  doc.LayOut();
  // Both pictures are 288 by 192, so they can be compared pixel by pixel. The first check wants
  // more than 200 differing pixels, which a flag without effect would not give. The second
  // compares with one picture turned and allows one pixel in a hundred, 55296 / 100 = 552.
  auto normal = PpPaintWorld(doc, 96, false);
  auto turned = PpPaintWorld(doc, 96, true);
  EXPECT_GT(PpDiffering(*normal, *turned), 200);  // not the same picture
  // Turned by 180 degrees it is the same page, up to glyph rasterisation.
  EXPECT_LE(PpDiffering(*normal, *turned, true), normal->Width() * normal->Height() / 100);
}

// The option stays set in the engine once included, so the two-pass picture has to be painted
// first. Both paints use the same layout and the same device resolution, which is why no differing
// pixel is allowed here, unlike in the golden comparisons.
TEST(PagePainterGolden, OnePassAndTwoPassGiveEqualPixels) {
  HandLaidDoc doc;
  PpMixedPage(doc);
  doc.LayOut();
  auto two = PpPaintDesk(doc);
  doc.engine.FViewOptions.Include(zqDisable2PassPaint);
  auto one = PpPaintDesk(doc);
  EXPECT_EQ(PpDiffering(*two, *one), 0);
}

// =================================================================== set-up

namespace {

// An engine that keeps a balance of its lock calls. The counter goes up before the base class
// locks and down before it unlocks, so 0 after a paint means that the calls were paired or that
// none was made; it does not tell the two apart.
class PpCountingEngine : public TZqRTFEnginePaint {
public:
  using TZqRTFEnginePaint::TZqRTFEnginePaint;
  void _Lock() override {
    ++locks;
    TZqRTFEnginePaint::_Lock();
  }
  void _Unlock() override {
    --locks;
    TZqRTFEnginePaint::_Unlock();
  }
  int32_t locks = 0;
};

}  // namespace

TEST(PagePainterSetup, PageOutOfRangePaintsAndWritesNothing) {
  HandLaidDoc doc;
  doc.Add(u"Text");
  doc.LayOut();
  // The two numbers are the nearest ones outside the valid range 0 to count - 1. With the single
  // page of this document they are -1 and 1, so a comparison that is off by one shows up at either
  // end.
  for (int32_t nr : {-1, doc.engine.PaintPageCount()}) {
    auto bmp = PpBitmap(60, 40, clSilver);
    doc.engine.PaintRTFPage(nr, 0, 0, 0, 0, &bmp->Canvas(), {zqpWhiteIsTransparent}, 0, 0, -1, -1,
                            {}, nullptr);
    // Silver counts as ink, since ink is whatever is not white. The 60 * 40 = 2400 therefore says
    // that no pixel was turned white, and the loop below that each kept its exact colour.
    EXPECT_EQ(PpInk(*bmp), 60 * 40);
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(PpAt(*bmp, x, y), clSilver);
    }
    // A bitmap cannot show comment records, so the same call is repeated into a metafile. An
    // invalid page has to be refused before the version comment is written. The counter checked
    // afterwards must be back at 0, as a leftover value would make later calls look nested.
    const auto records = PpRecordsOf([&](TCanvas& c) {
      doc.engine.PaintRTFPage(nr, 0, 0, 0, 0, &c, {}, 0, 0, -1, -1, {}, nullptr);
    });
    EXPECT_TRUE(PpCommands(records).empty());
    EXPECT_EQ(doc.engine.FInPaintRTFPage, 0);
  }
  // This engine is constructed from a null pointer and gets no pages, so the page number has to be
  // rejected before anything of a document is needed. The lock balance and the paint counter must
  // both be 0 on this early way out too.
  PpCountingEngine counting(nullptr);
  auto bmp = PpBitmap(10, 10);
  counting.PaintRTFPage(-1, 0, 0, 0, 0, &bmp->Canvas(), {}, 0, 0, -1, -1, {}, nullptr);
  EXPECT_EQ(counting.locks, 0);
  EXPECT_EQ(counting.FInPaintRTFPage, 0);
}

TEST(PagePainterSetup, SizeAndBackgroundRules) {
  // Crosses the page colour with the modes that leave the background out. zqpWhiteIsTransparent
  // has an effect on a white page only, so the green page is still filled, while
  // zqpNoPageBackground drops the fill whatever the colour is.
  struct Case {
    const char* name;
    TColor color;
    TZqPaintModes modes;
    bool filled;
  };
  const Case cases[] = {
      {"red page", clRed, {}, true},
      {"white page", clWhite, {}, true},
      {"white page, white is transparent", clWhite, {zqpWhiteIsTransparent}, false},
      {"green page, white is transparent", clGreen, {zqpWhiteIsTransparent}, true},
      {"no page background", clRed, {zqpNoPageBackground}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandLaidDoc doc;
    doc.LayOut();
    // Resolutions 0: the device's 96 pixels per inch; size 0: the record's.
    doc.engine._PaintPages[0].Width = 50;
    // The record is overwritten after the layout, so the painter sees these sizes and not those of
    // the laid out page. At 96 dpi they are taken as 50 by 40 pixels.
    doc.engine._PaintPages[0].Height = 40;
    doc.engine._PaintPages[0].Color = c.color;
    auto bmp = PpBitmap(80, 60, clSilver);
    doc.engine.PaintRTFPage(0, 5, 5, 0, 0, &bmp->Canvas(), c.modes, 0, 0, -1, -1, {}, nullptr);
    const TColor inside = c.filled ? c.color : clSilver;
    // With its corner at 5, 5 the page covers columns 5 to 54 and rows 5 to 44. The four points
    // are its first and last pixel and the neighbours just outside, so a fill that is one pixel
    // too large or too small in either direction fails.
    EXPECT_EQ(PpAt(*bmp, 5, 5), inside);
    EXPECT_EQ(PpAt(*bmp, 54, 44), inside);
    EXPECT_EQ(PpAt(*bmp, 55, 44), clSilver);
    EXPECT_EQ(PpAt(*bmp, 54, 45), clSilver);
  }
}

// The frame lies outside the page: with the corner at 10 its left side is pixel column 9. The
// shadow follows right of the page, for a width of 50 at columns 61 and 62, in two shades of grey.
// A page only 5 wide gets the frame without the shadow, and on the desk the frame mode draws
// neither.
TEST(PagePainterSetup, PageFrameAndShadow) {
  struct Case {
    int32_t width;
    TZqPaintModes modes;
    bool frame;
    bool shadow;
  };
  const Case cases[] = {
      {50, {zqpPrintPageFrame}, true, true},
      {5, {zqpPrintPageFrame}, true, false},
      {50, {zqpPrintPageFrame, zqpInPaintDesktop}, false, false},
  };
  for (const Case& c : cases) {
    HandLaidDoc doc;
    doc.LayOut();
    doc.engine._PaintPages[0].Width = c.width;
    doc.engine._PaintPages[0].Height = 30;
    auto bmp = PpBitmap(80, 60, clSilver);
    doc.engine.PaintRTFPage(0, 10, 10, 0, 0, &bmp->Canvas(), c.modes, 96, 96, -1, -1, {}, nullptr);
    // Both sides are compared as truth values, so each case checks presence as well as absence: a
    // frame or shadow that appears where it is not expected fails just like a missing one.
    EXPECT_EQ(PpAt(*bmp, 9, 20) == clBlack, c.frame) << c.width;
    EXPECT_EQ(PpAt(*bmp, 10 + c.width + 1, 20) == static_cast<TColor>(RGB(21, 21, 21)), c.shadow)
        << c.width;
    EXPECT_EQ(PpAt(*bmp, 10 + c.width + 2, 20) == static_cast<TColor>(RGB(80, 80, 80)), c.shadow)
        << c.width;
  }
}

TEST(PagePainterSetup, SoftPageBreakLineNotOnTheFirstPage) {
  HandLaidDoc doc;
  doc.LayOut();
  // The second page is a copy of the first record and shows the same content, so the page number
  // is the only difference that can decide about the line.
  doc.engine._PaintPages.push_back(doc.engine._PaintPages[0]);
  for (int32_t nr : {0, 1}) {
    auto bmp = PpBitmap(288, 192);
    doc.engine.PaintRTFPage(nr, 0, 0, 0, 0, &bmp->Canvas(), {zqpInPaintDesktop}, 96, 96, -1, -1,
                            {zqUseTextHeight}, nullptr);
    // The top margin (120 units at 600 dpi) ends at y 19 at 96 dpi.
    bool blue = false;
    // The margin's end at 120 * 96 / 600 = 19.2 pixels may round either way and the line may be
    // wider than one pixel, so four rows are searched over the full width. The line counts as
    // present when one blue pixel is found.
    for (int32_t y = 17; y <= 20; ++y) {
      for (int32_t x = 0; x < 288; ++x) blue = blue || PpAt(*bmp, x, y) == clBlue;
    }
    EXPECT_EQ(blue, nr == 1) << nr;
  }
}

// The provided size is compared with the page's size in its own units. A request of 300 by 200
// matches them, so the device stays in MM_TEXT with a stretch of 1. A request of 150 by 100 needs
// an anisotropic mapping, with a stretch of 600 * 0.5 / 96 = 3.125.
TEST(PagePainterSetup, ProvidedSizeOfThePageItselfSetsNoMapping) {
  struct Case {
    int32_t pw;
    int32_t ph;
    int32_t mapMode;
    double stretch;
  };
  // The page is 300 by 200 units at 600 dpi; at half size the mapping
  // stretches 600 dpi to half of it, against a screen of 96 dpi.
  for (const Case c : {Case{300, 200, MM_TEXT, 1.0}, Case{150, 100, MM_ANISOTROPIC, 3.125}}) {
    HandLaidDoc doc(300, 200);
    doc.Add(u"x");
    doc.LayOut();
    int32_t mapMode = -1;
    // The mapping is read inside this hook because it runs while the page is being painted, when
    // the mapping is in force. It is called more than once per page and the last value stays; the
    // initial -1 would show that it was not called at all.
    doc.engine._OnInternPaintPar =
        [&](TZqCustomRTFControl*, TZqInternPaintParEventStage, TZqRTFEnginePaint*,
            TZqVirtPageImageLineRef&, TZqVirtPage*, TParagraph*, int32_t, TCanvas* canvas, TColor&,
            TColor&, TObject*&, bool&) { mapMode = GetMapMode(canvas->Handle()); };
    auto bmp = PpBitmap(300, 200);
    doc.engine.PaintRTFPage(0, 0, 0, c.pw, c.ph, &bmp->Canvas(), {}, 96, 96, -1, -1,
                            {zqUseProvidedWidthHeight}, nullptr);
    EXPECT_EQ(mapMode, c.mapMode) << c.pw;
    EXPECT_DOUBLE_EQ(doc.engine.FCurrentStretchValue, c.stretch) << c.pw;
  }
}

TEST(PagePainterSetup, WatermarkEventAndItsPageRectangle) {
  // The same page is painted with and without zqpNoWatermarks. The event has to come exactly once
  // in the first case and not at all in the second, even though the page record carries a
  // watermark reference both times.
  for (bool suppressed : {false, true}) {
    HandLaidDoc doc;
    doc.LayOut();
    TObject mark;
    doc.engine._PaintPages[0].WatermarkRef = &mark;
    int32_t calls = 0;
    RECT seen{};
    int32_t xres = 0;
    // The event gets two page numbers for the same page: the painter's index, which starts at 0,
    // and a document page number, which is 1 here. The reference from the page record is passed
    // through unchanged, so the handler can tell which mark is meant.
    doc.engine.FOnPaintWatermark = [&](TObject*, TZqRTFEngineEdit*, TCanvas*, const RECT& r,
                                       int32_t pageNr, int32_t rtfPageNr, TObject* ref, int32_t xr,
                                       int32_t, float, const TZqPaintModes&) {
      ++calls;
      seen = r;
      xres = xr;
      EXPECT_EQ(pageNr, 0);
      EXPECT_EQ(rtfPageNr, 1);
      EXPECT_EQ(ref, &mark);
    };
    auto bmp = PpBitmap(300, 200);
    TZqPaintModes modes;
    if (suppressed) modes.Include(zqpNoWatermarks);
    doc.engine.PaintRTFPage(0, 4, 6, 0, 0, &bmp->Canvas(), modes, 96, 96, -1, -1, {}, nullptr);
    // The mark is declared after the document and is therefore destroyed before it at the end of
    // each round. Clearing the reference here, ahead of the checks and the early continue, keeps
    // the page record from holding a pointer to a dead object.
    doc.engine._PaintPages[0].WatermarkRef = nullptr;
    EXPECT_EQ(calls, suppressed ? 0 : 1);
    if (suppressed) continue;
    // Off the desk: the page in device pixels, from its corner.
    EXPECT_EQ(seen.left, 4);
    EXPECT_EQ(seen.top, 6);
    EXPECT_EQ(seen.right, 4 + 288);
    EXPECT_EQ(seen.bottom, 6 + 192);
    EXPECT_EQ(xres, 96);
  }
}

TEST(PagePainterSetup, SectionPageBorder) {
  HandLaidDoc doc;
  doc.LayOut();
  TZqRTFSectionProps* section = doc.data->GetSectionProps(0);
  ASSERT_NE(section, nullptr);
  // The flags are set on the section after the layout, so the border is purely a matter of
  // painting and moves no line. The enabled flag is given together with the four sides and the
  // header and footer areas.
  section->SetPageFrame(TZqPageFrameProps{zqpag_Enabled, zqpag_Left, zqpag_Right, zqpag_Top,
                                          zqpag_Bottom, zqpag_Header, zqpag_Footer});
  auto bmp = PpPaintDesk(doc);
  // 0.6 cm in from every side: 142 units at 600 dpi, 22 or 23 pixels.
  int32_t column = -1;
  // Searches from the left along row 96, half way down the 192 pixel page, and stops at the first
  // black pixel. The page has no text, so the border's left side is the first black thing to be
  // met; if there is none within 60 columns, the value stays -1 and the lower bound fails.
  for (int32_t x = 0; x < 60 && column < 0; ++x) {
    if (PpAt(*bmp, x, 96) == clBlack) column = x;
  }
  EXPECT_GE(column, 21);
  EXPECT_LE(column, 23);
}

// A column number that goes back to 1 begins a new set, so a centre line may join rectangles 1 and
// 2 but not 2 and 3. The line has to lie in the gap between the columns and end with its own set.
TEST(PagePainterSetup, ColumnCentreLinesStayWithinOneSet) {
  HandLaidDoc doc;
  TZqVirtPage* page = doc.LayOut();
  // Two columns of one set, then the first column of the next set.
  struct Rect {
    int32_t x, y, w, h, column;
  };
  const Rect rects[] = {{120, 120, 600, 400, 1}, {840, 120, 600, 400, 2}, {120, 600, 600, 400, 1}};
  for (int32_t i = 0; i < 3; ++i) {
    // These rectangles are written over the laid out page by hand. In pixels the first set covers
    // rows 19 to 83 (units 120 to 520) and the lone third rectangle starts at row 96 (unit 600).
    TZqVirtPagePrintRect* r = page->GetFreeRect(i);
    r->x = rects[i].x;
    r->Y = rects[i].y;
    r->w = rects[i].w;
    r->maxh = r->h = rects[i].h;
    r->IsColumn = rects[i].column;
    r->columnflags = 1;
  }
  doc.engine.FViewOptions.Include(zqShowColumnCenterLine);
  auto bmp = PpPaintDesk(doc);
  // (720 + 840) / 2 - 1 = 779 units: pixel column 124 at 96 dpi.
  const auto blackAt = [&](int32_t y) {
    for (int32_t x = 122; x <= 126; ++x) {
      if (PpAt(*bmp, x, y) == clBlack) return true;
    }
    return false;
  };
  // Row 50 lies in the first set and has to show the line. Row 90 is in the gap between the sets,
  // and row 130 lies beside the single column of the second set, which has no neighbour and so no
  // centre line.
  EXPECT_TRUE(blackAt(50));
  EXPECT_FALSE(blackAt(90));  // below the first set, nothing joins it to the next
  EXPECT_FALSE(blackAt(130));
}

// The three counters expect different things of a cell. On the desk both cells get a box, rounded
// with a padding or caption and a plain outline without; in print there is no box. The caption
// comes once, although there are two cells, because only the first one holds lines.
TEST(PagePainterSetup, LabelCellsAndTheirCaptions) {
  struct Case {
    const char* name;
    bool desk;
    const char16_t* caption;
    float padding;  // inch
    bool secondDone;
    int32_t roundRects;
    int32_t outlines;
    int32_t captions;
  };
  const Case cases[] = {
      {"desk with caption", true, u"Label", 0.1f, false, 2, 0, 1},
      {"desk without padding or caption", true, u"", 0, false, 0, 2, 0},
      {"printed with caption", false, u"Label", 0.1f, false, 0, 0, 1},
      {"printed without caption", false, u"", 0.1f, false, 0, 0, 0},
      {"desk, second cell painted by the event", true, u"Label", 0.1f, true, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandLaidDoc doc;
    doc.Add(u"x");
    TZqLabelDef* labels = doc.data->LabelDef();
    ASSERT_NE(labels, nullptr);
    labels->SetUnitIsInch(true);
    labels->SetPadding(c.padding);
    labels->SetCaption(c.caption);
    labels->SetActive(true);
    TZqVirtPage* page = doc.LayOut();
    // Two cells side by side; only the first holds lines.
    for (int32_t i = 0; i < 2; ++i) {
      TZqVirtPagePrintRect* r = page->GetFreeRect(i);
      // The first cell covers 120 to 720 and the second starts at 900. With a padding of 0.1 inch,
      // which is 60 units, the two boxes end at 780 and begin at 840, so they do not touch.
      r->x = 120 + 780 * i;
      r->Y = 300;
      r->w = 600;
      r->h = 200;
      r->maxh = 400;
      r->LineCount = i == 0 ? 1 : 0;
    }
    if (c.secondDone) {
      // The handler reports the frame with index 1, the second cell, as already painted. The
      // painter must then leave out its own box for that cell only, which is why one round
      // rectangle remains in this case.
      doc.engine.FOnPaintTextFrameRect = [](TObject*, TZqRTFEnginePaint*, TCanvas*, int32_t,
                                            int32_t frame, TZqVirtPage*, int32_t, int32_t, int32_t,
                                            int32_t, void*, bool& done) { done = frame == 1; };
    }
    TZqPaintModes modes;
    if (c.desk) modes.Include(zqpInPaintDesktop);
    const auto records = PpRecordsOf([&](TCanvas& canvas) {
      doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, modes, 96, 96, -1, -1, {}, nullptr);
    });
    int32_t roundRects = 0, outlines = 0, captions = 0;
    const PpRecord* caption = nullptr;
    // The page is recorded into a metafile so that shapes can be counted and their coordinates
    // read in page units. Int(8) is the first field after a record's type and size, so the box of
    // a round rectangle sits at 8, 12, 16 and 20.
    for (size_t i = 0; i < records.size(); ++i) {
      const PpRecord& r = records[i];
      if (r.type == EMR_ROUNDRECT) {
        // Padding around the cell, the caption band above it.
        if (roundRects++ == 0) {
          // The box is the cell from 120, 300 to 720, 500 grown by 60 on each side, with a further
          // 120 above for the caption. That makes 60, 120, 780 and 560. Only the first round
          // rectangle is checked, which belongs to the first cell.
          EXPECT_EQ(r.Int(8), 120 - 60);
          EXPECT_EQ(r.Int(12), 300 - 60 - 120);
          EXPECT_EQ(r.Int(16), 720 + 60);
          EXPECT_EQ(r.Int(20), 300 + 200 + 60);
        }
      }
      if (r.type == EMR_POLYLINE16 || r.type == EMR_POLYLINE) ++outlines;
      if (r.type == EMR_EXTTEXTOUTW && r.Text() == u"Label") {
        ++captions;
        caption = &r;
        // The rule under the caption, two pen widths (a point each) above
        // the cell, over the cell's width.
        size_t move = i + 1;
        while (move < records.size() &&
               !(records[move].type == EMR_MOVETOEX && records[move].Int(8) == 120)) {
          ++move;
        }
        // The search goes on from the move to the next line record, as other records may stand
        // between them. If no move was found, both indexes end at the record count, and the
        // assertion below stops the test before records is read past its end.
        size_t line = move;
        while (line < records.size() && records[line].type != EMR_LINETO) ++line;
        ASSERT_LT(line, records.size());
        // A point is 600 / 72 = 8.3 units and the pen is 8, so the rule lies at 300 - 16 = 284,
        // from 120 to 720.
        EXPECT_EQ(records[move].Int(12), 300 - 2 * 8);
        EXPECT_EQ(records[line].Int(8), 720);
        EXPECT_EQ(records[line].Int(12), 300 - 2 * 8);
      }
    }
    EXPECT_EQ(roundRects, c.roundRects);
    EXPECT_EQ(outlines, c.outlines);
    EXPECT_EQ(captions, c.captions);
    if (caption != nullptr) {
      // A quarter of the free width in from the left, standing on the rule.
      EXPECT_GT(caption->Int(36), 120);
      EXPECT_LT(caption->Int(36), 120 + 600 / 4);
      EXPECT_EQ(caption->Int(40), 300 - 2 * 8);
    }
  }
}

// Runs one page through three ways of getting from page units to device pixels and checks the
// mapping in force as well as where background and text end up. The two positions are kept apart
// in the table because with zqRTF2DestResConversion the background starts at pixel 20 while the
// text, without a shifted origin, starts at its margin of 19.
TEST(PagePainterSetup, MappingsOfThePageModes) {
  struct Case {
    const char* name;
    TZqRTFEnginePaintPagesModes pageModes;
    bool callerMapping;  // the caller maps 600 logical units to an inch
    int32_t x;
    int32_t destRes;
    SIZE windowExt;
    SIZE viewportExt;
    POINT viewportOrg;
    int32_t pageLeft;  // device pixels
    int32_t textLeft;  // device pixels, about
  };
  const Case cases[] = {
      {"viewport mapping", {}, false, 20, 96, {1800, 1200}, {288, 192}, {20, 0}, 20, 20 + 19},
      // Plain resolution mapping: the page's origin is left to the caller.
      {"resolution conversion",
       {zqRTF2DestResConversion},
       false,
       20,
       96,
       {600, 600},
       {96, 96},
       {0, 0},
       20,
       19},
      // The caller's mapping stays; the page moves by its corner.
      {"no viewport calls",
       {zqNoViewPortAPI},
       true,
       600,
       600,
       {600, 600},
       {96, 96},
       {0, 0},
       96,
       96 + 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandLaidDoc doc;
    doc.Add(u"MMMM");
    doc.LayOut();
    doc.engine._PaintPages[0].Color = clYellow;
    int32_t mapMode = -1;
    SIZE windowExt{}, viewportExt{};
    POINT viewportOrg{-1, -1};
    // The extents and the origin are read while a line is being painted. After the page call they
    // need not be the same any more, so reading them later would not prove what the text was drawn
    // with.
    doc.engine._OnInternPaintPar = [&](TZqCustomRTFControl*, TZqInternPaintParEventStage,
                                       TZqRTFEnginePaint*, TZqVirtPageImageLineRef&, TZqVirtPage*,
                                       TParagraph*, int32_t, TCanvas* canvas, TColor&, TColor&,
                                       TObject*&, bool&) {
      HDC dc = canvas->Handle();
      mapMode = GetMapMode(dc);
      GetWindowExtEx(dc, &windowExt);
      GetViewportExtEx(dc, &viewportExt);
      GetViewportOrgEx(dc, &viewportOrg);
    };
    auto bmp = PpBitmap(400, 200);
    HDC dc = bmp->Canvas().Handle();
    // Stands for a caller that has prepared the device itself. With 600 units on 96 pixels, the
    // corner given as 600 in the table is pixel 96, and the text follows at 96 + 19 = 115. The
    // painter has to leave these extents and the origin as they are.
    if (c.callerMapping) {
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, 600, 600, nullptr);
      SetViewportExtEx(dc, 96, 96, nullptr);
    }
    doc.engine.PaintRTFPage(0, c.x, 0, 0, 0, &bmp->Canvas(), {}, c.destRes, c.destRes, -1, -1,
                            c.pageModes, nullptr);
    EXPECT_EQ(mapMode, MM_ANISOTROPIC);
    EXPECT_EQ(windowExt.cx, c.windowExt.cx);
    EXPECT_EQ(windowExt.cy, c.windowExt.cy);
    EXPECT_EQ(viewportExt.cx, c.viewportExt.cx);
    EXPECT_EQ(viewportExt.cy, c.viewportExt.cy);
    EXPECT_EQ(viewportOrg.x, c.viewportOrg.x);
    EXPECT_EQ(viewportOrg.y, c.viewportOrg.y);
    // The page's background starts at its corner, the text a margin in.
    EXPECT_NE(PpAt(*bmp, c.pageLeft - 1, 100), clYellow);
    EXPECT_EQ(PpAt(*bmp, c.pageLeft + 1, 100), clYellow);
    int32_t textLeft = -1;
    // Looks for the leftmost column with a black pixel in the rows of the first line. The break
    // leaves only the inner loop; the outer one ends because textLeft is no longer negative. Up to
    // 4 pixels more than the margin are accepted, as the letter M does not begin exactly at its
    // origin.
    for (int32_t x = 0; x < 400 && textLeft < 0; ++x) {
      for (int32_t y = 15; y < 40; ++y) {
        if (PpAt(*bmp, x, y) == clBlack) {
          textLeft = x;
          break;
        }
      }
    }
    EXPECT_GE(textLeft, c.textLeft);
    EXPECT_LE(textLeft, c.textLeft + 4);
  }
}

TEST(PagePainterSetup, ProvidedSizeKeepsTheCornerAndScalesTheDeskOffset) {
  struct Case {
    const char* name;
    int32_t pw;
    int32_t ph;
    bool desk;
    int32_t mapMode;
    POINT viewportOrg;
  };
  // The page is 1800 by 1200 units at 600 dpi, 288 by 192 pixels at 96.
  const Case cases[] = {
      // At its own size nothing is mapped, but the page still lands at its
      // corner.
      {"page at its own size", 1800, 1200, false, MM_TEXT, {20, 10}},
      // Scrolled by 10 screen pixels with its margins hidden, at half its
      // size: the offset halves too.
      {"desk offset at half the size", 144, 96, true, MM_ANISOTROPIC, {20 + 5, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandLaidDoc doc;
    doc.Add(u"MMMM");
    doc.LayOut();
    // Both cases get the hidden margins and the offset of 10, but only the second paints for the
    // desk. The first case therefore also shows that the offset has no effect off the desk: its
    // origin stays at 20 and does not become 30.
    doc.engine._PaintPages[0].Modes.Include(zqNoXMargins);
    doc.engine._PaintPages[0].RTFXOff = 10;
    int32_t mapMode = -1;
    POINT viewportOrg{-1, -1};
    doc.engine._OnInternPaintPar =
        [&](TZqCustomRTFControl*, TZqInternPaintParEventStage, TZqRTFEnginePaint*,
            TZqVirtPageImageLineRef&, TZqVirtPage*, TParagraph*, int32_t, TCanvas* canvas, TColor&,
            TColor&, TObject*&, bool&) {
          mapMode = GetMapMode(canvas->Handle());
          GetViewportOrgEx(canvas->Handle(), &viewportOrg);
        };
    auto bmp = PpBitmap(400, 200);
    TZqPaintModes modes;
    if (c.desk) modes.Include(zqpInPaintDesktop);
    doc.engine.PaintRTFPage(0, 20, 10, c.pw, c.ph, &bmp->Canvas(), modes, 96, 96, -1, -1,
                            {zqUseProvidedWidthHeight}, nullptr);
    EXPECT_EQ(mapMode, c.mapMode);
    // For the desk case the factor is 144 / 288 = 0.5, so the offset of 10 counts as 5 and the
    // origin is 25. The corner itself is given in device pixels and is not scaled, neither 20
    // across nor 10 down.
    EXPECT_EQ(viewportOrg.x, c.viewportOrg.x);
    EXPECT_EQ(viewportOrg.y, c.viewportOrg.y);
  }
}

TEST(PagePainterSetup, GridLinesEveryCentimetre) {
  HandLaidDoc doc;
  doc.LayOut();
  doc.engine.FGridLinesV = 1.0f;
  doc.engine.FGridLinesH = 1.0f;
  auto bmp = PpPaintDesk(doc, {zqpPaintHGrid, zqpPaintVGrid});
  // The grid is drawn in a system colour, while a pixel read back holds a plain RGB value. The
  // colour has to be resolved first, or the comparisons below would not match.
  const TColor shadow = ColorToRGB(clBtnShadow);
  // One centimetre is 236 units at 600 dpi: 37.8 pixels at 96 dpi.
  int32_t rows = 0, columns = 0;
  // Four pixels around 37.8 are tried in each direction, since rounding decides which one is hit.
  // One match is enough. The last check at row 20, between the page's edge and the first grid
  // line, keeps a page filled with the grid colour from passing.
  for (int32_t y = 36; y <= 39; ++y) rows += PpAt(*bmp, 150, y) == shadow ? 1 : 0;
  for (int32_t x = 36; x <= 39; ++x) columns += PpAt(*bmp, x, 150) == shadow ? 1 : 0;
  EXPECT_GE(rows, 1);
  EXPECT_GE(columns, 1);
  EXPECT_NE(PpAt(*bmp, 150, 20), shadow);
}

// ================================================================ metafile

TEST(PagePainterMetafile, VersionFirstAndCharacterSpacingBrackets) {
  HandLaidDoc doc;
  // Comment 604 opens a stretch of character spacing and 605 closes it. The second spaced
  // paragraph is the last one on the page, so its closing record has to come from the end of the
  // page and not from a following plain paragraph.
  doc.Add(u"Plain one");
  TParagraph* spaced = doc.Add(u"Spaced");
  doc.Add(u"Plain two");
  TParagraph* open = doc.Add(u"Spaced at the end");
  doc.LayOut();
  spaced->prop.Include(paprHasCharSpacing);
  open->prop.Include(paprHasCharSpacing);
  const auto records = PpRecordsOf([&](TCanvas& c) {
    // The page is written twice into one metafile. The second run has to give the same five
    // commands, which means that the version record belongs to a page and that no open spacing is
    // carried over from the run before.
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintForVesk}, 96, 96, -1, -1, {}, nullptr);
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintForVesk}, 96, 96, -1, -1, {}, nullptr);
  });
  EXPECT_EQ(PpCommands(records), (std::vector<int32_t>{606, 604, 605, 604, 605,  //
                                                       606, 604, 605, 604, 605}));
  // Nothing is drawn before the version record.
  for (const PpRecord& r : records) {
    if (r.type == EMR_GDICOMMENT) {
      EXPECT_EQ(r.Comment().command, 606);
      EXPECT_EQ(r.Comment().data, Utf8Encode(ZqVersionText));
      break;
    }
    EXPECT_NE(r.type, static_cast<uint32_t>(EMR_EXTTEXTOUTW));
  }
}

TEST(PagePainterMetafile, StructureElementsOfBodyParagraphs) {
  HandLaidDoc doc;
  doc.Add(u"One");
  doc.Add(u"");
  doc.Add(u"Two");
  doc.LayOut();
  doc.engine.Set_VESKParRun(1);
  const auto records = PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintForVesk}, 96, 96, -1, -1, {}, nullptr);
  });
  // Comments and text outputs are put into one list, with 0 standing for a text output. The list
  // then shows not only that 3014 and 3015 come in pairs, but also that the text lies between its
  // opening and closing record.
  std::vector<int32_t> sequence;
  for (const PpRecord& r : records) {
    if (r.type == EMR_GDICOMMENT) sequence.push_back(r.Comment().command);
    if (r.type == EMR_EXTTEXTOUTW) sequence.push_back(0);
  }
  // The empty paragraph opens no element of its own.
  EXPECT_EQ(sequence, (std::vector<int32_t>{606, 3014, 0, 3015, 3014, 0, 3015}));
}

TEST(PagePainterMetafile, LineWithoutCharactersOpensNoStructureElement) {
  HandLaidDoc doc;
  TParagraph* first = doc.Add(u"One");
  doc.Add(u"Two");
  doc.LayOut();
  // The first paragraph's only line holds none of its characters.
  first->Lines[0].CharPLen = 0;
  doc.engine.Set_VESKParRun(1);
  const auto records = PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintForVesk}, 96, 96, -1, -1, {}, nullptr);
  });
  std::vector<int32_t> sequence;
  for (const PpRecord& r : records) {
    if (r.type == EMR_GDICOMMENT) sequence.push_back(r.Comment().command);
    if (r.type == EMR_EXTTEXTOUTW) sequence.push_back(0);
  }
  EXPECT_EQ(sequence, (std::vector<int32_t>{606, 3014, 0, 3015}));
}

// ============================================================ decorations

namespace {

// A painter over a bitmap whose logical units are its pixels, for the
// decoration routines on their own; the engine measures at 600 dpi.
struct PpDecorations {
  PpDecorations() : bmp(PpBitmap(400, 200)), painter(doc.engine) {
    painter.DestCanvas = &bmp->Canvas();
    painter.DC = bmp->Canvas().Handle();
    painter.E.ScreenPixelsPerInch = 96;
  }
  // The rows at column x that are not white.
  std::vector<int32_t> InkRows(int32_t x) const {
    // The rows come out in ascending order, so front() and back() are the top and the bottom of
    // what was drawn, and the size is the thickness as long as the shape has no gap. With one unit
    // per pixel these are logical units as well.
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < bmp->Height(); ++y) {
      if (PpAt(*bmp, x, y) != clWhite) rows.push_back(y);
    }
    return rows;
  }
  HandLaidDoc doc;
  std::unique_ptr<TBitmap> bmp;
  TZqPagePainter painter;
};

}  // namespace

// The values are set on the painter directly, in place of the character walk that would collect
// them. A screen pixel is 600 / 96 = 6 units, so for 15 pt with a pen of 10 the centre is 50 + 10
// + 6 = 66 and the rows run from 61 to 70.
TEST(PagePainterDecorations, SingleUnderlineThicknessAndPlace) {
  struct Case {
    int32_t size;
    int32_t thickness;
  };
  for (const Case c : {Case{1500, 10}, Case{1200, 6}, Case{2000, 14}}) {
    PpDecorations d;
    d.painter.CanvasAttr.CurrFontSize = c.size;
    d.painter.PendingUnderline = 1;
    d.painter.PendingUnderlineColor = clBlack;
    d.painter.DecorationY = 50;
    d.painter.UnderlineStartX = 10;
    d.painter.UnderlineEndX = 300;
    d.painter.DrawUnderline(0, 0, false);
    const auto rows = d.InkRows(100);
    ASSERT_EQ(static_cast<int32_t>(rows.size()), c.thickness) << c.size;
    // Centred on the base line plus the pen width plus one screen pixel.
    EXPECT_EQ((rows.front() + rows.back() + 1) / 2, 50 + c.thickness + 6) << c.size;
    // Drawing uses up the pending mode. If it stayed set, a later call would draw the same
    // underline again.
    EXPECT_EQ(d.painter.PendingUnderline, 0);
  }
}

TEST(PagePainterDecorations, DoubleStrikeOutLinesAreAThirtiethOfAnInchApart) {
  PpDecorations d;
  d.painter.CanvasAttr.TextColor = clBlack;
  d.painter.PendingStrike = 2;
  d.painter.StrikeStartX = 10;
  d.painter.StrikeEndX = 300;
  d.painter.StrikeY = 100;
  d.painter.DrawStrikeOut();
  const auto rows = d.InkRows(100);
  // A thirtieth of an inch is 20 units at 600 dpi, more than the pen's 6, so the two lines do not
  // touch and give 6 + 6 rows. Index 6 is then the top of the second line, and its distance to
  // index 0 is the distance of the two lines.
  ASSERT_EQ(rows.size(), 12u);  // two pens 6 wide
  EXPECT_EQ(rows[6] - rows[0], 20);
  EXPECT_EQ(d.painter.PendingStrike, 0);
}

TEST(PagePainterGolden, UnderlineModesAndWaves) {
  // Every mode of the attribute on a line of its own, then the misspelling
  // mark in both forms; screen styles on the left, printer patterns on the
  // right. Logical units are the engine's (600 dpi), shown at a third.
  PpDecorations d;
  // The bitmap of the fixture is replaced by a taller one, and the old one is destroyed by the
  // assignment. The painter has to be pointed at the new canvas before anything is drawn, as it
  // still refers to the old one.
  d.bmp = PpBitmap(400, 430);
  d.painter.DestCanvas = &d.bmp->Canvas();
  d.painter.DC = d.bmp->Canvas().Handle();
  SetMapMode(d.painter.DC, MM_ANISOTROPIC);
  SetWindowExtEx(d.painter.DC, 3, 3, nullptr);
  SetViewportExtEx(d.painter.DC, 1, 1, nullptr);
  d.painter.CanvasAttr.CurrFontSize = 1200;
  // There are 19 entries of 60 units, starting at 15, and two rows for the waves, so the last base
  // line is at 1215 units or pixel row 405. The bitmap's 430 rows leave some room below it; a
  // further row would need a taller one.
  const int32_t modes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 200};
  int32_t y = 15;
  for (int32_t mode : modes) {
    for (bool printer : {false, true}) {
      d.painter.PaintMode = printer ? TZqPaintModes{zqpOutputToPrinter} : TZqPaintModes{};
      // The entry 200 is handed to the painter as mode 0, which means no pending underline. It
      // keeps its row in the picture all the same, because y moves on for it like for the others.
      d.painter.PendingUnderline = mode == 200 ? 0 : mode;
      d.painter.PendingUnderlineColor = printer ? clBlue : clBlack;
      d.painter.DecorationY = y;
      d.painter.UnderlineStartX = printer ? 615 : 15;
      d.painter.UnderlineEndX = printer ? 1185 : 585;
      d.painter.DrawUnderline(0, 0, false);
    }
    y += 60;
  }
  for (bool traditional : {false, true}) {
    if (traditional) {
      d.painter.E.FViewOptions.Include(zqTraditionalMisspellMarkers);
    } else {
      d.painter.E.FViewOptions.Exclude(zqTraditionalMisspellMarkers);
    }
    d.painter.PendingMisspell = 1;
    d.painter.MisspellStartX = 15;
    d.painter.MisspellEndX = 585;
    d.painter.DecorationY = y;
    d.painter.DrawMisspellWave(clRed);
    y += 60;
  }
  EXPECT_GT(PpInk(*d.bmp), 3000);
  PpExpectGolden(*d.bmp, "underlines.png");
}

// The tables are offsets from the middle of the wave, 12 to a period. The heavy wave is the smooth
// one doubled, and the curly one repeats 0, -1, -1, 0 three times. Changing an entry changes the
// golden of the underline modes as well.
TEST(PagePainterDecorations, WaveTables) {
  EXPECT_EQ(ZqSmoothWave, (TZqWaveTable{0, -1, -2, -2, -2, -1, 0, 1, 2, 2, 2, 1}));
  EXPECT_EQ(ZqCurlyWave, (TZqWaveTable{0, -1, -1, 0, 0, -1, -1, 0, 0, -1, -1, 0}));
  EXPECT_EQ(ZqHeavyWave, (TZqWaveTable{0, -2, -4, -4, -4, -2, 0, 2, 4, 4, 4, 2}));
  // The misspelling mark and the wave underline have one shape by default.
  PpDecorations a, b;
  a.painter.E.FViewOptions.Exclude(zqTraditionalMisspellMarkers);
  a.painter.PendingMisspell = 1;
  a.painter.MisspellStartX = 10;
  a.painter.MisspellEndX = 200;
  a.painter.DecorationY = 56;  // its wave lies one unit higher
  a.painter.DrawMisspellWave(clBlack);
  b.painter.PendingUnderline = 17;
  b.painter.PendingUnderlineColor = clBlack;
  b.painter.DecorationY = 50;
  b.painter.UnderlineStartX = 10;
  b.painter.UnderlineEndX = 200;
  b.painter.DrawUnderline(0, 0, false);
  EXPECT_GT(PpInk(*a.bmp), 100);
  EXPECT_EQ(PpDiffering(*a.bmp, *b.bmp), 0);
}

TEST(PagePainterDecorations, UnderlineStopsBeforeTrailingBlanksOfJustifiedLines) {
  struct Case {
    int32_t alignment;
    bool dontHide;
    int32_t expectedEnd;
  };
  // The text is two letters and two blanks, 30 units wide each after the overwrite below. In the
  // justified line the end moves back over both blanks, from 260 to 200. Left alignment or the
  // option zqDontHideUnderlineAtLineEnd keeps it at 260.
  for (const Case c : {Case{3, false, 200}, Case{0, false, 260}, Case{3, true, 260}}) {
    HandLaidDoc doc;
    TParagraph* par = doc.Add(u"ab  ", {}, c.alignment);
    doc.LayOut();
    for (int32_t i = 0; i < 4; ++i) par->CharPos.SetMember(i, &TZqCharPos::Width, 30);
    TZqPagePainter p(doc.engine);
    if (c.dontHide) p.E.FViewOptions.Include(zqDontHideUnderlineAtLineEnd);
    p.Line.Par = par;
    // The line's last position is inclusive, so 3 stands for four characters. The current position
    // has to be at that end as well, since the trimming concerns the end of a line and not any
    // place where an underline stops.
    p.LineStartPos = 0;
    p.LineEndPos = 3;
    p.CurPos = 3;
    int32_t end = 260;
    p.TrimUnderlineAtLineEnd(end);
    EXPECT_EQ(end, c.expectedEnd) << c.alignment << c.dontHide;
  }
}

// ===================================================================== runs

TEST(PagePainterRuns, LongRunsGoOutInPiecesOfTenThousand) {
  // The page is made 600000 units wide so that all 10001 characters fit on one line. On a normal
  // page the line breaks would cut the text into short outputs and the limit of 10000 would not be
  // reached. The one character beyond it must follow in an output of its own.
  HandLaidDoc doc(600000, 1200);
  doc.Add(std::u16string(10001, u'x'));
  doc.LayOut();
  ASSERT_EQ(doc.engine._PaintPages.size(), 1u);
  const auto records = PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {}, 96, 96, -1, -1, {}, nullptr);
  });
  const auto texts = PpTexts(records);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].size(), 10000u);
  EXPECT_EQ(texts[1].size(), 1u);
}

TEST(PagePainterRuns, WidenedJustifiedBlankEndsItsRun) {
  HandLaidDoc doc;
  TParagraph* par = doc.Add(
      u"aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv "
      u"ww xx yy zz aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp",
      {}, 3);
  doc.LayOut();
  // The last line of a justified paragraph stays left, so a text that fits on one line would have
  // no widened blanks. This makes sure that the first line, which is looked at below, is really a
  // justified one.
  ASSERT_GT(par->LineCount(), 1);
  const auto records = PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {}, 96, 96, -1, -1, {}, nullptr);
  });
  const auto texts = PpTexts(records);
  ASSERT_GE(texts.size(), 4u);
  // A blank starts a run of its own, and a justified blank ends it.
  EXPECT_EQ(texts[0], u"aa");
  EXPECT_EQ(texts[1], u" ");
  EXPECT_EQ(texts[2], u"bb");
  // The blank goes out with the next character's offset as its advance:
  // widened.
  const PpRecord* blank = nullptr;
  for (const PpRecord& r : records) {
    if (r.type == EMR_EXTTEXTOUTW && r.Text() == u" ") {
      blank = &r;
      break;
    }
  }
  ASSERT_NE(blank, nullptr);
  int32_t blankAdvance = 0;
  // Int(72) is the offset of the advance widths within the text record. They are copied out with
  // memcpy because the record is only a row of bytes. The output is a single blank, so the first
  // entry is the blank's own advance.
  std::memcpy(&blankAdvance, blank->bytes.data() + blank->Int(72), 4);
  // In "aa bb" character 2 is the blank and character 3 the first "b". An offset is the distance
  // from the character before, so a value above the blank's own width is the room added by
  // justification.
  EXPECT_GT(HandLaidDoc::Cp(par, 3).xoff, HandLaidDoc::Cp(par, 2).Width);
  EXPECT_EQ(blankAdvance, HandLaidDoc::Cp(par, 3).xoff);
}

TEST(PagePainterRuns, FirstCharacterOffsetCountsFromTheTextStart) {
  // The offset of a line's first character has no character before it and is added to the start of
  // the text area: x is 120 for 0 and 420 for 300. It is set after the layout, which would
  // otherwise compute its own value.
  for (int32_t offset : {0, 300}) {
    HandLaidDoc doc;
    TParagraph* par = doc.Add(u"centred");
    doc.LayOut();
    par->CharPos.SetMember(0, &TZqCharPos::xoff, static_cast<uint16_t>(offset));
    const auto records = PpRecordsOf([&](TCanvas& c) {
      doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {}, 96, 96, -1, -1, {}, nullptr);
    });
    int32_t x = -1;
    for (const PpRecord& r : records) {
      if (r.type == EMR_EXTTEXTOUTW) {
        x = r.Int(36);
        break;
      }
    }
    EXPECT_EQ(x, page_painter_test::kMargin + offset);
  }
}

// Each case changes one thing on a page of two lines and expects the number of texts still put
// out. The change is made after the layout, straight in the painted line or its paragraph, so the
// painter has to notice it by itself. The plain case proves that both lines appear without a
// change.
TEST(PagePainterRuns, LinesThatPaintNoText) {
  struct Case {
    const char* name;
    std::function<void(HandLaidDoc&, TZqVirtPage*)> change;
    TZqRTFEnginePaintPagesModes pageModes;
    int32_t clipY;
    int32_t clipH;
    size_t texts;
    bool paintAll;
  };
  const Case cases[] = {
      {"plain", [](HandLaidDoc&, TZqVirtPage*) {}, {}, -1, -1, 2, true},
      {"flat line of flag 0x200000",
       [](HandLaidDoc&, TZqVirtPage* page) {
         page->fLineRes[0].lineflags |= ZqLineSkipWhenFlat;
         page->fLineRes[0].h = 0;
       },
       {},
       -1,
       -1,
       1,
       true},
      {"line without paragraph",
       [](HandLaidDoc&, TZqVirtPage* page) { page->fLineRes[0].Par = nullptr; },
       {},
       -1,
       -1,
       1,
       true},
      {"line starting with a line feed",
       [](HandLaidDoc& doc, TZqVirtPage*) { doc.pars[0]->CharItem[0] = 10; },
       {},
       -1,
       -1,
       1,
       true},
      {"paragraph that needs a reformat",
       [](HandLaidDoc& doc, TZqVirtPage*) { doc.pars[0]->prop.Include(paprMustReformat); },
       {},
       -1,
       -1,
       1,
       true},
      {"band holding the first line only", [](HandLaidDoc&, TZqVirtPage*) {}, {}, 0, 130, 1, true},
      {"continuous drawing, second line below the band",
       [](HandLaidDoc&, TZqVirtPage*) {},
       {zqDrawFunctionMode},
       0,
       230,
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandLaidDoc doc;
    doc.Add(u"first");
    doc.Add(u"second");
    TZqVirtPage* page = doc.LayOut();
    c.change(doc, page);
    const auto texts = PpTexts(PpRecordsOf([&](TCanvas& canvas) {
      doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, {}, 96, 96, c.clipY, c.clipH, c.pageModes,
                              nullptr);
    }));
    EXPECT_EQ(texts.size(), c.texts);
    // FPaintAll turns false only in the last case. Lines left out for the other reasons, including
    // those outside the band of a normal paint, still count as a page painted in full; in
    // continuous drawing a line below the band means that there is more to come.
    EXPECT_EQ(doc.engine.FPaintAll, c.paintAll);
  }
}

TEST(PagePainterRuns, StrikeOutOverMixedSizesLiesAtItsSmallestFont) {
  HandLaidDoc doc;
  const int32_t strike = doc.Style({afsStrikeOut});
  const uint32_t large = doc.Attr(
      {{ZqAT_CharFontSize, 2000}, {ZqAT_CharStyleMask, strike}, {ZqAT_CharStyleON, strike}});
  const uint32_t small = doc.Attr(
      {{ZqAT_CharFontSize, 1000}, {ZqAT_CharStyleMask, strike}, {ZqAT_CharStyleON, strike}});
  // The spans put 20 pt on "BIG" and 10 pt on "small", both struck out. Were the line broken where
  // the size changes, there would be two moves in each pass and four in all, at two heights.
  doc.Add(u"BIGsmall", {{0, 3, large}, {3, 8, small}});
  TZqVirtPage* page = doc.LayOut();
  const auto records = PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {}, 96, 96, -1, -1, {}, nullptr);
  });
  std::vector<int32_t> ys;
  for (const PpRecord& r : records) {
    if (r.type == EMR_MOVETOEX) ys.push_back(r.Int(12));
  }
  // One range over both sizes (drawn in each of the two passes), at the
  // base line less a third of the smaller font's height (83 units for
  // 10 pt at 600 dpi).
  const TZqVirtPageImageLineRef& line = page->fLineRes[0];
  EXPECT_EQ(ys, std::vector<int32_t>(2, line.Y + line.tybase - 83 / 3));
}

TEST(PagePainterRuns, CodePage1252CharactersPrintAsTheirGlyphs) {
  HandLaidDoc doc;
  // The codes are put in as they stand in code page 1252, without conversion. 128 is the euro sign
  // and 150 the en dash there, while 129, 141, 143, 144 and 157 have no character assigned.
  std::u16string text = {128, 129, 141, 143, 144, 157, 150, u'a'};
  doc.Add(text);
  doc.LayOut();
  const auto texts = PpTexts(PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {}, 96, 96, -1, -1, {}, nullptr);
  }));
  ASSERT_EQ(texts.size(), 1u);
  const std::u16string expected = {0x20AC, 129, 141, 143, 144, 157, 0x2013, u'a'};
  // Characters without a width print as blanks; the undefined codes keep
  // their place as they are.
  ASSERT_EQ(texts[0].size(), expected.size());
  EXPECT_EQ(texts[0][0], expected[0]);
  EXPECT_EQ(texts[0][6], expected[6]);
  for (size_t i = 1; i <= 5; ++i) EXPECT_TRUE(texts[0][i] == expected[i] || texts[0][i] == u' ');
}

TEST(PagePainterRuns, SmallCapitalsAtEightyFivePercent) {
  // Small capitals turn the letters in the run buffer into capitals in place, for both words
  // alike. The height differs: a run that begins with a small letter is left at 85 percent, 100 *
  // 85 / 100 = 85, and one that begins with a capital at the full 100. The minus sign is the usual
  // one for a character height.
  for (const char16_t* word : {u"abc", u"Abc"}) {
    PpDecorations d;
    TParagraph* par = d.doc.Add(word);
    d.doc.LayOut();
    TZqPagePainter& p = d.painter;
    // The run is filled in by hand in the state that the character walk would leave. The values
    // have to fit together: three characters of 40 units from 10 on put the current position at
    // 130.
    p.PaintPass = 3;
    p.CanvasAttr.Capitalisation = 2;
    p.CanvasAttr.CurrFontHeight = -100;
    p.CanvasAttr.CurrFontName = u"Arial";
    p.DestCanvas->Font().SetHeight(-100);
    for (int32_t i = 0; i < 3; ++i) {
      p.RunChars[static_cast<size_t>(i)] = word[i];
      p.RunWidths[static_cast<size_t>(i)] = 40;
    }
    p.RunLength = 3;
    p.RunStartX = 10;
    p.CurrentX = 130;
    p.BaselineY = 150;
    p.Line.Y = 50;
    p.Line.h = 120;
    p.TextRunOut(par, 0, -1);
    EXPECT_EQ(std::u16string(p.RunChars.data(), 3), u"ABC");
    EXPECT_EQ(p.DestCanvas->Font().Height(), word[0] == u'a' ? -85 : -100);
    // The run has to be empty after it went out, or the next characters would be added behind
    // those already painted.
    EXPECT_EQ(p.RunLength, 0);
  }
}

TEST(PagePainterRuns, RunBackgroundAndSelection) {
  // A selected run with a background colour goes out without ETO_OPAQUE,
  // so the selection painted first stays visible; unselected it is opaque.
  for (bool selected : {true, false}) {
    HandLaidDoc doc;
    const uint32_t yellow = doc.Attr({{ZqAT_CharBGColor, doc.Color(clYellow)}});
    TParagraph* par = doc.Add(u"marked text", {{0, 11, yellow}});
    doc.LayOut();
    if (selected) {
      TZqRTFDataCursor* cursor = doc.data->Cursor();
      // The end position is exclusive, so 0 to 6 is the word "marked" and leaves out the blank at
      // 6. The selection's end and the start of the blank's run fall on the same place, which is
      // why the two outputs can be told apart by their options.
      cursor->block_s_par = cursor->block_e_par = par;
      cursor->block_s_posinpar = 0;
      cursor->block_e_posinpar = 6;
    }
    const auto records = PpRecordsOf([&](TCanvas& c) {
      doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpShowSelection, zqpInPaintForVesk}, 96, 96, -1,
                              -1, {}, nullptr);
    });
    std::vector<bool> opaque;
    for (const PpRecord& r : records) {
      if (r.type == EMR_EXTTEXTOUTW) opaque.push_back((r.Options() & ETO_OPAQUE) != 0);
    }
    // Two runs, "marked" and " text" (a blank starts a run); selected, the
    // first lies in the selection and the second does not.
    EXPECT_EQ(opaque,
              selected ? (std::vector<bool>{false, true}) : (std::vector<bool>{true, true}));
  }
}

TEST(PagePainterRuns, TextEffectsRepeatTheOutput) {
  struct Case {
    TZqTextEffect effect;
    std::vector<int32_t> colours;  // of the outputs, in order
  };
  // An effect is made by putting the same run out several times. The popup first draws a copy in
  // the effect colour and then the text in its own colour on top. The outline draws four copies in
  // the effect colour and covers them with a white one. The order counts, as the last output lies
  // uppermost.
  const Case cases[] = {
      {zqeffNone, {clBlack}},
      {zqeffTextColor, {clRed}},
      {zqeffPopup, {clRed, clBlack}},
      {zqeffOutline, {clRed, clRed, clRed, clRed, clWhite}},
  };
  for (const Case& c : cases) {
    HandLaidDoc doc;
    TParagraph* par = doc.Add(u"fx");
    doc.LayOut();
    const auto records = PpRecordsOf([&](TCanvas& canvas) {
      TZqPagePainter p(doc.engine);
      p.DestCanvas = &canvas;
      p.DC = canvas.Handle();
      p.PaintPass = 3;
      p.CanvasAttr.Effect = c.effect;
      p.CanvasAttr.EffectColor = clRed;
      canvas.Font().SetColor(clBlack);
      p.RunChars[0] = u'f';
      p.RunChars[1] = u'x';
      p.RunWidths[0] = p.RunWidths[1] = 40;
      p.RunLength = 2;
      p.RunStartX = 10;
      p.CurrentX = 90;
      p.BaselineY = 100;
      p.TextRunOut(par, 0, -1);
    });
    std::vector<int32_t> colours;
    int32_t color = -1;
    // A metafile sets the text colour in a record of its own, and it stays in force until the next
    // one. The loop therefore carries the latest colour along and notes it for each text output;
    // -1 would mean that no colour had been set by then.
    for (const PpRecord& r : records) {
      if (r.type == EMR_SETTEXTCOLOR) color = r.Int(8);
      if (r.type == EMR_EXTTEXTOUTW) colours.push_back(color);
    }
    EXPECT_EQ(colours, c.colours) << static_cast<int>(c.effect);
  }
}

TEST(PagePainterRuns, SpaceDotsWithShowCodes) {
  struct Case {
    bool spaces;
    bool hard;
    bool inFrame;
    int32_t dots;
  };
  for (const Case c : {Case{true, false, false, 2}, Case{false, true, false, 1},
                       Case{true, true, false, 3}, Case{true, true, true, 0}}) {
    HandLaidDoc doc;
    TParagraph* par = doc.Add(u"a b\u00A0c d");
    doc.LayOut();
    if (c.spaces) doc.engine.FViewOptions.Include(zqShowSPC);
    if (c.hard) doc.engine.FViewOptions.Include(zqShowHardSPC);
    const auto records = PpRecordsOf([&](TCanvas& canvas) {
      TZqPagePainter p(doc.engine);
      p.DestCanvas = &canvas;
      p.DC = canvas.Handle();
      p.PaintPass = 3;
      p.PaintMode = TZqPaintModes{zqpShowSymbolsOptional};
      p.PaintingFrame = c.inFrame;
      const std::u16string text = u"a b\u00A0c d";
      for (size_t i = 0; i < text.size(); ++i) {
        p.RunChars[i] = text[i];
        p.RunWidths[i] = 30;
      }
      p.RunLength = static_cast<int32_t>(text.size());
      p.TextRunOut(par, 0, -1);
    });
    int32_t dots = 0;
    // A dot is a single pixel record, so counting these records counts the marked blanks. Nothing
    // else in this output sets pixels one by one, as the text goes out in text records.
    for (const PpRecord& r : records) dots += r.type == EMR_SETPIXELV ? 1 : 0;
    EXPECT_EQ(dots, c.dots) << c.spaces << c.hard << c.inFrame;
  }
}

// The blank's cell runs from 10 to 30, but the fill has to reach column 125 and end before 132, so
// it goes about 100 units, a sixth of an inch, beyond the cell. The line is 400 wide and does not
// cut it off.
TEST(PagePainterRuns, LoneOpaqueSpaceFillsFurther) {
  PpDecorations d;
  TParagraph* par = d.doc.Add(u" ");
  d.doc.LayOut();
  TZqPagePainter& p = d.painter;
  p.PaintPass = 3;
  p.CanvasAttr.UseBackgroundColor = true;
  p.CanvasAttr.BackgroundColor = clRed;
  p.DestCanvas->Brush().SetStyle(bsSolid);
  p.DestCanvas->Brush().SetColor(clRed);
  p.RunChars[0] = u' ';
  p.RunWidths[0] = 20;
  p.RunLength = 1;
  p.RunStartX = 10;
  p.CurrentX = 30;
  p.BaselineY = 60;
  p.Line.x = 0;
  p.Line.w = 400;
  p.Line.Y = 40;
  p.Line.h = 40;
  // Base and height of the character are set by hand so that the filled rows are known. With the
  // base line at 60 and a base of 15 the character begins at 45, and row 50, where the pixels are
  // read, lies within it.
  par->CharPos.SetMember(0, &TZqCharPos::BASE, 15);
  par->CharPos.SetMember(0, &TZqCharPos::Height, 20);
  p.TextRunOut(par, 0, -1);
  EXPECT_EQ(PpAt(*d.bmp, 125, 50), clRed);
  EXPECT_EQ(PpAt(*d.bmp, 132, 50), clWhite);
}

TEST(PagePainterRuns, AutomaticTextOnAVeryDarkBackgroundIsWhite) {
  // A colour value holds blue, green and red from its high byte to its low one. 0x0F0F10 is thus
  // red 16 with green and blue 15, and 0x0F1010 has green 16 as well. The pair stands right at the
  // limit, one step of green apart.
  for (TColor background : {TColor(0x0F0F10), TColor(0x0F1010)}) {
    HandLaidDoc doc;
    doc.Add(u"light");
    doc.Add(u"dark");
    doc.LayOut();
    // The hook is asked before every line but the first of the text pass.
    doc.engine._OnInternPaintPar = [&](TZqCustomRTFControl*, TZqInternPaintParEventStage,
                                       TZqRTFEnginePaint*, TZqVirtPageImageLineRef&, TZqVirtPage*,
                                       TParagraph* par, int32_t, TCanvas*, TColor& parColor,
                                       TColor&, TObject*&, bool&) {
      // The paragraph is recognised by its length, as "dark" has 4 characters and "light" has 5.
      // It has to be the second one, because the text pass does not ask the hook before its first
      // line.
      if (par->CharCount == 4) parColor = background;
    };
    const auto records = PpRecordsOf([&](TCanvas& c) {
      doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {}, 96, 96, -1, -1, {}, nullptr);
    });
    // The colour in force when the second text goes out.
    int32_t color = -1;
    int32_t texts = 0;
    for (const PpRecord& r : records) {
      if (r.type == EMR_SETTEXTCOLOR) color = r.Int(8);
      // Stops as soon as the second text is reached, so color keeps the value that this text is
      // drawn with and is not replaced by a later record.
      if (r.type == EMR_EXTTEXTOUTW && ++texts == 2) break;
    }
    // Red 16, green 15, blue 15 is dark enough; green 16 is not.
    EXPECT_EQ(color == clWhite, background == 0x0F0F10) << std::hex << background;
  }
}

TEST(PagePainterRuns, IgnoreOutputDropsALineButTheAfterEventComes) {
  HandLaidDoc doc;
  doc.Add(u"first");
  doc.Add(u"second");
  doc.LayOut();
  // The list collects the stages in the order of the calls, over both passes. Its order is part of
  // what is tested, so a hook that keeps state between before and after can rely on it.
  std::vector<std::pair<int32_t, std::u16string>> stages;
  doc.engine._OnInternPaintPar = [&](TZqCustomRTFControl*, TZqInternPaintParEventStage stage,
                                     TZqRTFEnginePaint*, TZqVirtPageImageLineRef&, TZqVirtPage*,
                                     TParagraph* par, int32_t, TCanvas*, TColor&, TColor&,
                                     TObject*&, bool& ignore) {
    const std::u16string text(par->CharItem.begin(), par->CharItem.begin() + par->CharCount);
    stages.emplace_back(stage, text);
    // Setting ignore in the before stage drops the text of that line only. The flag is asked for
    // anew in each pass and is set in both here; the after stage still comes, so a hook can clean
    // up there whatever it did before.
    if (stage == zqBeforeLineText && text == u"second") ignore = true;
  };
  const auto texts = PpTexts(PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {}, 96, 96, -1, -1, {}, nullptr);
  }));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"first"}));
  // Row pass: every line before and after; text pass: no before-event for
  // the first line, as no line has been painted yet.
  const std::vector<std::pair<int32_t, std::u16string>> expected = {
      {zqBeforeLineText, u"first"}, {zqAfterLineText, u"first"}, {zqBeforeLineText, u"second"},
      {zqAfterLineText, u"second"}, {zqAfterLineText, u"first"}, {zqBeforeLineText, u"second"},
      {zqAfterLineText, u"second"}};
  EXPECT_EQ(stages, expected);
}

TEST(PagePainterRuns, ArabicLinePaintsShapedAndFillsItsCaretTable) {
  HandLaidDoc doc;
  const uint32_t arabic = doc.Attr({{ZqAT_CharFont, doc.Font(u"DejaVu Sans")}});
  const std::u16string text = u"\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645";
  TParagraph* par = doc.Add(text, {{0, static_cast<int32_t>(text.size()), arabic}});
  doc.LayOut();
  // Measuring takes the direction from the paragraph's attributes; the
  // test sets it afterwards.
  par->prop.Include(paprRightToLeft);
  // The states are fetched into a local set, changed and written back, as changing the local set
  // alone would not reach the paragraph. Both the direction and the mark for Arabic text have to
  // be in place before the page is painted.
  TParOneParStates states = par->State();
  states.Include(zqstHasArabicText);
  par->SetState(states);
  const auto records = PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintForVesk}, 96, 96, -1, -1, {}, nullptr);
  });
  bool glyphs = false;
  for (const PpRecord& r : records) {
    // Shaped text goes out as glyph numbers, because the form of an Arabic letter depends on its
    // neighbours and cannot be told from the character alone. One such output is enough for the
    // check.
    if (r.type == EMR_EXTTEXTOUTW && (r.Options() & ETO_GLYPH_INDEX) != 0) glyphs = true;
  }
  EXPECT_TRUE(glyphs);
  int32_t x = 0, h = 0, w = 0;
  // The caret positions are asked for after painting, as the painting of the line is what fills
  // them in. The first and the last character are tried, 0 and 9 in this text of ten characters.
  EXPECT_TRUE(par->GetRTLCursorPos(0, x, h, w));
  EXPECT_TRUE(par->GetRTLCursorPos(static_cast<int32_t>(text.size()) - 1, x, h, w));
}

TEST(PagePainterRuns, FailureInsideOneLineDoesNotStopThePage) {
  HandLaidDoc doc;
  TParagraph* broken = doc.Add(u"broken");
  doc.Add(u"fine");
  doc.LayOut();
  // The first paragraph's attribute entries end early.
  const size_t entries = broken->CharAttr.size();
  // Six characters are left with only two attribute entries, so the walk over the first line fails
  // at its third character. The length is put back before the checks, so that the document is
  // consistent again when it is destroyed; the entries added then are default ones and not the old
  // values.
  broken->CharAttr.resize(2);
  const auto texts = PpTexts(PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {}, 96, 96, -1, -1, {}, nullptr);
  }));
  broken->CharAttr.resize(entries);
  ASSERT_FALSE(texts.empty());
  // Only the last text is compared, since the first line may already have put out a part before it
  // failed. The counter has to be back at 0 too, so the failure must not skip the end of the page
  // call.
  EXPECT_EQ(texts.back(), u"fine");
  EXPECT_EQ(doc.engine.FInPaintRTFPage, 0);
}

TEST(PagePainterRuns, HookForcesTheTextColourOfALine) {
  HandLaidDoc doc;
  doc.Add(u"first");
  doc.Add(u"second");
  doc.LayOut();
  doc.engine._OnInternPaintPar = [&](TZqCustomRTFControl*, TZqInternPaintParEventStage stage,
                                     TZqRTFEnginePaint*, TZqVirtPageImageLineRef&, TZqVirtPage*,
                                     TParagraph* par, int32_t, TCanvas*, TColor&, TColor& text,
                                     TObject*&, bool&) {
    // Only the second paragraph has 6 characters, so the first keeps its automatic black. The
    // colour is set in the before stage, ahead of the line's text; it is the second of the two
    // colour parameters, the first being the paragraph's background.
    if (stage == zqBeforeLineText && par->CharCount == 6) text = clRed;
  };
  const auto records = PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {}, 96, 96, -1, -1, {}, nullptr);
  });
  std::vector<int32_t> colours;
  int32_t color = -1;
  for (const PpRecord& r : records) {
    if (r.type == EMR_SETTEXTCOLOR) color = r.Int(8);
    if (r.type == EMR_EXTTEXTOUTW) colours.push_back(color);
  }
  EXPECT_EQ(colours, (std::vector<int32_t>{clBlack, clRed}));
}

TEST(PagePainterRuns, PaintAllModeFillsThePaperAroundTheText) {
  HandLaidDoc doc;
  doc.Add(u"Text in paint-all mode");
  doc.LayOut();
  doc.engine.FPaperColor = clAqua;
  auto bmp = PpPaintDesk(doc, {zqpPaintAllParBackground});
  // Left of the line, right of it and below the painted lines: paper.
  EXPECT_EQ(PpAt(*bmp, 5, 25), clAqua);
  EXPECT_EQ(PpAt(*bmp, 280, 25), clAqua);
  EXPECT_EQ(PpAt(*bmp, 100, 150), clAqua);
  // Counts the black pixels where the line's text is. Filling the paper must not go over text that
  // was already painted, which the three points outside the text could not show.
  int32_t ink = 0;
  for (int32_t y = 19; y < 37; ++y) {
    for (int32_t x = 19; x < 150; ++x) ink += PpAt(*bmp, x, y) == clBlack ? 1 : 0;
  }
  EXPECT_GT(ink, 30);
}

// Compares the two ways of showing a selection in the one-pass paint. A right-to-left document
// inverts what was painted, so white paper turns black and black glyphs white; otherwise the
// highlight colour is laid down. The same document is used for both, with only the direction
// support switched.
TEST(PagePainterRuns, OnePassRightToLeftDocumentsInvertTheSelection) {
  for (bool rtlDocument : {true, false}) {
    HandLaidDoc doc;
    TParagraph* par = doc.Add(u"MMMMMMMM MMMMMMMM");
    doc.LayOut();
    doc.engine.Set_RTLSupport(rtlDocument);
    doc.engine.FViewOptions.Include(zqDisable2PassPaint);
    TZqRTFDataCursor* cursor = doc.data->Cursor();
    cursor->block_s_par = cursor->block_e_par = par;
    cursor->block_s_posinpar = 0;
    cursor->block_e_posinpar = 8;
    auto bmp = PpPaintDesk(doc);
    // The first word's cell: inverted white is black, the glyphs white.
    int32_t black = 0, highlight = 0;
    // The offset of character 8 is the width of the M before it. Eight of these, brought from 600
    // to 96 dpi, give the width of the selected word from the margin at 19, and 2 pixels are taken
    // off to stay inside it.
    const int32_t right = 19 + (HandLaidDoc::Cp(par, 8).xoff * 8) * 96 / 600 - 2;
    for (int32_t y = 20; y < 34; ++y) {
      for (int32_t x = 20; x < right; ++x) {
        black += PpAt(*bmp, x, y) == clBlack ? 1 : 0;
        highlight += PpAt(*bmp, x, y) == doc.engine.FHighLightColor ? 1 : 0;
      }
    }
    // The area is the number of pixels looked at, 14 rows by the word's width. A third of it is
    // asked for and not all, because the glyphs cover a good part in the other colour.
    const int32_t area = (right - 20) * 14;
    EXPECT_EQ(black > area / 3, rtlDocument) << rtlDocument;
    EXPECT_EQ(highlight > area / 3, !rtlDocument) << rtlDocument;
    // In a metafile the inversion is a blit record.
    const auto records = PpRecordsOf([&](TCanvas& c) {
      doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintDesktop, zqpShowSelection}, 96, 96, -1,
                              -1, {}, nullptr);
    });
    int32_t inversions = 0;
    for (const PpRecord& r : records) {
      // The raster operation stands at offset 40 of the blit record. Only blits that invert their
      // target are counted, so a copy or fill written as the same record type would not be taken
      // for a selection.
      if (r.type == EMR_BITBLT && static_cast<uint32_t>(r.Int(40)) == DSTINVERT) ++inversions;
    }
    EXPECT_EQ(inversions > 0, rtlDocument);
  }
}

// =============================================================== external

TEST(PagePainterExternal, MetafileRendersInAnOutsideConverter) {
  ASSERT_TRUE(PpHaveSvgConverter()) << "emf2svg-conv is needed (scripts/install-deps.sh)";
  HandLaidDoc doc;
  PpMixedPage(doc);
  doc.LayOut();
  // The page's words come out as text, in reading order.
  const std::string content = PpPageAsSvg(doc, {zqpInPaintForVesk}, "zq_page_painter");
  ASSERT_FALSE(content.empty());
  size_t at = 0;
  for (const char* word : {"Quarterly", "notes", "Red", "code()", "Justified", "selection"}) {
    // Each search starts where the previous word was found, so a word that occurs only earlier in
    // the output counts as missing. When a word is not found, the position stays where it is and
    // the remaining words are still looked for from there.
    const size_t found = content.find(word, at);
    EXPECT_NE(found, std::string::npos) << word;
    if (found != std::string::npos) at = found;
  }
}

// Text without attributes of its own under a paragraph style is measured in
// the style's size, as the painter draws it, also when the document has
// default attributes of its own (a standard font read from a file).
TEST(PageMeasure, UnattributedTextUnderAStyleIsMeasuredInTheStylesSize) {
  HandLaidDoc doc;
  // The document's default is set to 11 pt before the paragraphs are added. It is the size that
  // would wrongly win if the measuring took the defaults before the style, and it is what the
  // plain paragraph has to get.
  doc.data->ANSITextAttr()->ASetZqSS(std::string_view("CharFont:'Arial';CharFontSize:1100;"), false,
                                     false);
  TZqRTFStyleCollection* styles = doc.props->ParStyles();
  ASSERT_NE(styles, nullptr);
  TZqTextStyle* style = styles->AddStyle(u"Big", ZqStyleUsedByAll);
  style->ASet(ZqAT_CharFontSize, 2400);
  TParagraph* styled = doc.Add(u"WWWW");
  styled->ASetBaseStyle(styles->GetID(u"Big"));
  TParagraph* sized = doc.Add(u"WWWW", {{0, 4, doc.Attr({{ZqAT_CharFontSize, 2400}})}});
  TParagraph* plain = doc.Add(u"WWWW");
  doc.LayOut();
  const int32_t styledWidth = styled->CharPos[0].Width;
  // The paragraph that gets 24 pt from its style must be as wide as the one that gets it from its
  // own attribute. Against the plain one the ratio is 2400 / 1100, about 2.18, so the factor 2
  // leaves room for rounding and still fails if the style's size was not used.
  EXPECT_EQ(styledWidth, sized->CharPos[0].Width);
  EXPECT_GT(styledWidth, plain->CharPos[0].Width * 2);
}
