// Style previews and the continuous drawing of a long document. 200 style
// samples (sizes 8 to 28 pt, every fourth bordered) are painted into
// preview boxes at 96 dpi; the goal is below 20 ms for all of them. A
// document of 50 pages laid out by hand is drawn as one strip in 10 areas
// of equal height, beside painting the same 50 pages one by one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataBlockFormatter.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// Times three ways of drawing rich text into 32-bit bitmaps at 96 dpi: as tall strips, page by
// page, and as small boxes of one paragraph each. The first two build the same LongDocument before
// timing starts, so only the drawing is measured; the third fills a body with 200 paragraphs and
// keeps pointers to them. LongDocument places its text in 600ths of an inch and records the page
// boxes in 96ths, so each size is converted between the two.
constexpr int32_t kRes = 600;
constexpr int32_t kPageW = 5100;  // 8.5 inches
constexpr int32_t kPageH = 6600;  // 11 inches
constexpr int32_t kMargin = 600;
constexpr int32_t kPages = 50;

// Each line of text is a paragraph of its own with one TLine, put on its page by a reference that
// holds position, width and height. The reference points at the paragraph, so the paragraphs have
// to stay alive as long as the pages are drawn.
struct LongDocument {
  LongDocument() {
    ZqDefaultBlockFormatter = nullptr;  // laid out by hand below
    engine.RTFData()->UpdateReformatMode(true, true);
    body = engine.RTFData()->Get(zqIsBody, zqraOnAllPages, u"");
    engine.FDisplayedText = body;
    const std::u16string text =
        u"The painter walks every character of the line and hands each run over.";
    bool first = true;
    for (int32_t p = 0; p < kPages; ++p) {
      TZqVirtPage* page = body->PageList().Add(std::make_unique<TZqVirtPage>(body));
      page->FXPixelsPerInch = page->FYPixelsPerInch = kRes;
      page->FWidth = kPageW;
      page->FHeight = kPageH;
      // These two hold the page size in 1440ths of an inch, beside the 600 dpi values above: 5100
      // becomes 12240 and 6600 becomes 15840. Multiplying before dividing keeps the integer
      // results exact.
      page->FPageWidth = kPageW * 1440 / kRes;
      page->FPageHeight = kPageH * 1440 / kRes;
      page->FMarginLeft = page->FMarginTop = page->FMarginRight = page->FMarginBottom = kMargin;
      page->FRTFPageNr = p;
      int32_t y = kMargin;
      int32_t lineNr = 0;
      while (true) {
        // The flag lives outside the page loop, so the body's existing first paragraph is used
        // once, on page 0, and later pages start with an appended one.
        TParagraph* par = first ? body->FirstPar() : body->AppendNewPar(true);
        first = false;
        par->Insert(0, text, TZqCharAttr{});
        engine.InitializePar(body, par, 0, par->CharCount);
        // InitializePar must have run by now, as the loop below reads its character heights and
        // widths. Clearing both flags marks the paragraph as needing no further layout.
        par->prop.Exclude(paprMustInit);
        par->prop.Exclude(paprMustReformat);
        int32_t h = 0, base = 0;
        par->CharPos.SetMember(0, &TZqCharPos::xoff, 0);
        for (int32_t i = 0; i < par->CharCount; ++i) {
          h = std::max<int32_t>(h, par->CharPos[i].Height);
          base = std::max<int32_t>(base, par->CharPos[i].BASE);
          // An offset is the distance from the previous character, not from the start of the line.
          // Widths of 40 and 50 give offsets 0, 40, 50 and not 0, 40, 90.
          if (i > 0) par->CharPos.SetMember(i, &TZqCharPos::xoff, par->CharPos[i - 1].Width);
        }
        TLine line;
        line.CharPLen = par->CharCount;
        par->Lines.push_back(line);
        TZqVirtPageImageLineRef ref;
        ref.Par = par;
        ref.x = kMargin;
        ref.Y = y;
        ref.w = kPageW - 2 * kMargin;
        ref.h = h;
        ref.tybase = static_cast<uint16_t>(base);
        ref.LineNr = 0;
        page->AddLine(ref, 0);
        ++lineNr;
        y += h;
        // h also serves as the height of the next line, which holds the same text. The text area
        // ends at 6000: with h = 100, the line at 5900 is still placed, then y is 6000 and the
        // page is full. Testing after placing gives every page at least one line.
        if (y + h > kPageH - kMargin) break;
      }
      lines += lineNr;
      TZqRTFEnginePaintPages rec;
      // Counts from 1, while FRTFPageNr of the virtual page counts from 0.
      rec.RTFPageNr = p + 1;
      rec.Color = clWhite;
      rec.Width = kPageW * 96 / kRes;
      rec.Height = kPageH * 96 / kRes;
      // The pages are stacked with gaps of 10 pixels. At a height of 1056, the second page runs
      // from 1066 to 2122 and the third starts at 2132.
      rec.Top = p * (rec.Height + 10);
      rec.Bottom = rec.Top + rec.Height;
      rec.MarginLeft = rec.MarginRight = rec.MarginTop = rec.MarginBottom = kMargin * 96 / kRes;
      engine._PaintPages.push_back(rec);
    }
  }
  TZqRTFEnginePaint engine{nullptr};
  TZqRTFDataBlock* body = nullptr;
  int32_t lines = 0;
};

void BM_DrawFiftyPagesInTenStrips(benchmark::State& state) {
  LongDocument doc;
  // The text area of a page is 5400 units or 864 pixels high; 50 pages make 43200, a tenth of that
  // is 4320, and 20 spare pixels bring the strip to 4340.
  const int32_t stripH = (kPageH - 2 * kMargin) * 96 / kRes * kPages / 10 + 20;
  TBitmap bitmap(kPageW * 96 / kRes, stripH, pf32bit);
  int32_t strips = 0;
  for (auto _ : state) {
    int32_t starty = 0;
    strips = 0;
    do {
      // The returned value is where the next strip starts, and -1 ends the document. The limit of
      // 100 strips stops the loop if -1 does not come.
      starty = doc.engine.Draw(&bitmap.Canvas(), 0, 0, stripH, 96, 96, starty, false);
      ++strips;
    } while (starty != -1 && strips < 100);
  }
  state.counters["strips"] = strips;
  state.counters["lines"] = doc.lines;
}
BENCHMARK(BM_DrawFiftyPagesInTenStrips)->Unit(benchmark::kMillisecond);

void BM_PaintFiftyPagesOneByOne(benchmark::State& state) {
  LongDocument doc;
  TBitmap bitmap(kPageW * 96 / kRes, kPageH * 96 / kRes, pf32bit);
  for (auto _ : state) {
    for (int32_t p = 0; p < kPages; ++p) {
      doc.engine.PaintRTFPage(p, 0, 0, 0, 0, &bitmap.Canvas(), {zqpWhiteIsTransparent}, 96, 96,
                              -1, -1, {}, nullptr);
    }
  }
  state.counters["lines"] = doc.lines;
}
BENCHMARK(BM_PaintFiftyPagesOneByOne)->Unit(benchmark::kMillisecond);

void BM_PaintSingleParTwoHundredStyles(benchmark::State& state) {
  ZqDefaultBlockFormatter = nullptr;
  TZqRTFEnginePaint engine(nullptr);
  TZqRTFDataBlock* body = engine.RTFData()->Get(zqIsBody, zqraOnAllPages, u"");
  engine.FDisplayedText = body;
  std::vector<TParagraph*> styles;
  for (int32_t i = 0; i < 200; ++i) {
    TParagraph* par = i == 0 ? body->FirstPar() : body->AppendNewPar(true);
    par->Insert(0, u"Style " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)),
                TZqCharAttr{});
    // Eleven sizes repeat, in hundredths of a point: i = 0 gives 800, i = 10 gives 2800 and i = 11
    // is back at 800. As 4 and 11 share no factor, the borders set below fall on all eleven sizes.
    par->ASet(ZqAT_CharFontSize, 800 + (i % 11) * 200);
    if (i % 4 == 0) par->ASet(ZqAT_BorderFlags, 15);
    styles.push_back(par);
  }
  TBitmap bitmap(160, 40, pf32bit);
  for (auto _ : state) {
    for (TParagraph* par : styles) {
      benchmark::DoNotOptimize(engine.PaintSinglePar(par, &bitmap.Canvas(), false, u"AaBbYyZz",
                                                     96, 96, RECT{0, 0, 160, 40}));
    }
  }
}
BENCHMARK(BM_PaintSingleParTwoHundredStyles)->Unit(benchmark::kMillisecond);

}  // namespace
