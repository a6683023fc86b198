// Painting speed of canvases: text runs that change font between them (each
// change makes and selects a new font object), runs in one font, and the
// page buffer drawn onto the window buffer.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

void PrepareText(TCanvas& canvas) {
  canvas.Font().SetName(u"Arial");
  canvas.Font().SetSize(10);
  canvas.Brush().SetStyle(bsClear);
}

void BM_CanvasTextRunsOneFont(benchmark::State& state) {
  TBitmap buffer(kWidth, kHeight);
  TCanvas& canvas = buffer.Canvas();
  PrepareText(canvas);
  int i = 0;
  for (auto _ : state) {
    canvas.TextOut((i * 37) % 700, (i * 13) % 580, u"paragraph");
    ++i;
  }
}
BENCHMARK(BM_CanvasTextRunsOneFont);

// Bold, size and colour change from run to run, as in formatted text.
void BM_CanvasTextRunsChangingFont(benchmark::State& state) {
  TBitmap buffer(kWidth, kHeight);
  TCanvas& canvas = buffer.Canvas();
  PrepareText(canvas);
  int i = 0;
  for (auto _ : state) {
    canvas.Font().SetSize(9 + i % 3);
    canvas.Font().SetStyle(i % 2 ? TFontStyles{fsBold} : TFontStyles{});
    canvas.Font().SetColor(i % 2 ? clNavy : clBlack);
    canvas.TextOut((i * 37) % 700, (i * 13) % 580, u"paragraph");
    ++i;
  }
}
BENCHMARK(BM_CanvasTextRunsChangingFont);

void BM_CanvasDrawPageBuffer(benchmark::State& state) {
  TBitmap page(kWidth, kHeight), window(kWidth, kHeight);
  page.Canvas().Brush().SetColor(clSkyBlue);
  page.Canvas().FillRect(RECT{100, 100, 700, 500});
  for (auto _ : state) window.Canvas().Draw(0, 0, &page);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_CanvasDrawPageBuffer);

}  // namespace
