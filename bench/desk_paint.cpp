// The desk of an editor window of 1920 by 1080 pixels showing two A4 pages
// of text side by side at 100 %: a full painting through the double
// buffer, and a repaint after scrolling 20 pixels, which stays within the
// buffer's margin and only copies.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// Lays out a text document, paints it through the engine into an off-screen bitmap the size of the
// window, and times that painting. The constructor does the work in order: page size and text,
// layout of the body, window and desk settings, then the paint pages and the target bitmap. Both
// benchmarks go through Paint, and the modes they pass decide whether the double buffer is cleared
// first.
struct TwoPageDesk {
  TwoPageDesk() {
    TZqRTFDataCollectionBase* doc = engine.RTFData();
    doc->UpdateReformatMode(true, true);
    TTextHeader& h = doc->Header();
    h.SetPageWidth(11906);  // A4
    h.SetPageHeight(16838);
    // On the scale where 11906 is the 210 mm width of A4, 1134 is a margin of 20 mm.
    h.SetLeftMargin(1134);
    h.SetRightMargin(1134);
    h.SetTopMargin(1134);
    h.SetBottomMargin(1134);
    TZqRTFDataBlock* body = doc->Get(zqIsBody, zqraOnAllPages, u"");
    engine.FDisplayedText = body;
    const std::u16string text =
        u"The quick brown fox jumps over the lazy dog while the editor paints its desk, "
        u"line after line of ordinary text in paragraphs of several lines each. ";
    TParagraph* par = body->FirstPar();
    for (int32_t i = 0; i < 22; ++i) {
      // The body already has a first paragraph, which takes the first text; the other 21 are
      // appended. Each holds three copies of 148 characters, 444 in all.
      if (i > 0) par = body->AppendNewPar(true);
      par->Insert(0, text + text + text, 0);
      par->prop.Include(paprMustInit);
    }
    body->Reformat(0, -1, nullptr, nullptr);
    engine.FLayoutMode = zqlayFullLayout;
    engine.FPageColumns = 2;
    engine.FWindowWidth = 1920;
    engine.FWindowHeight = 1080;
    engine.SetDeskColor(0x808080);
    engine.FPaperColor = clWhite;
    engine.InitializePaintPages();
    screen = std::make_unique<TBitmap>(1920, 1080, pf32bit);
  }
  void Paint(const TZqPaintDesktopModes& modes) {
    engine.PaintDesktop(&screen->Canvas(), 1920, 1080, modes, nullptr);
  }
  TZqRTFEnginePaint engine{nullptr};
  std::unique_ptr<TBitmap> screen;
};

void BM_DeskFullPaintTwoA4Pages(benchmark::State& state) {
  TwoPageDesk d;
  int64_t pages = 0;
  for (auto _ : state) {
    d.Paint(TZqPaintDesktopModes{zqClearDoubleBuffer});
    // Reading a pixel of the result keeps the painting from being optimized away.
    benchmark::DoNotOptimize(d.screen->PixelRow(500)[500]);
  }
  pages = d.engine.PaintPageCount();
  state.counters["pages"] = static_cast<double>(pages);
  // Counts the lines of the first page only, or 0 when the layout gave no pages.
  state.counters["lines"] =
      d.engine.FDisplayedText->PageList().Count() > 0
          ? d.engine.FDisplayedText->PageList().Get(0)->LineCount()
          : 0;
}
BENCHMARK(BM_DeskFullPaintTwoA4Pages)->Unit(benchmark::kMillisecond);

void BM_DeskScrollWithinMargin(benchmark::State& state) {
  TwoPageDesk d;
  // Fills the double buffer before timing starts, since the passes below paint without clearing
  // it.
  d.Paint(TZqPaintDesktopModes{zqClearDoubleBuffer});
  bool down = false;
  for (auto _ : state) {
    // The flag flips before use, so the offset goes 20, 0, 20 and so on, and each pass really
    // scrolls by 20, the first one included.
    down = !down;
    d.engine.F_TopOffset = down ? 20 : 0;
    d.Paint(TZqPaintDesktopModes{});
    benchmark::DoNotOptimize(d.screen->PixelRow(500)[500]);
  }
}
BENCHMARK(BM_DeskScrollWithinMargin)->Unit(benchmark::kMicrosecond);

}  // namespace
