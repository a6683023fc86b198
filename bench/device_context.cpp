// Drawing speed of device contexts: the calls a page paint makes most on a
// screen buffer (fills, lines, inversion, text with given advances through a
// 600 dpi mapping) and the state round trip the engine makes around every
// measured or painted piece on the 600 dpi reference context.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/raster_dc.h"
#include "platform/gdi/reference_dc.h"

namespace {

// An 800 x 600 screen buffer mapped from 600 dpi logical units.
class TScreen {
public:
  TScreen() : FDc(96, 96) {
    FBitmap = CreateBitmap(800, 600, 1, 24, nullptr);
    SelectObject(&FDc, FBitmap);
    SetMapMode(&FDc, MM_ANISOTROPIC);
    SetWindowExtEx(&FDc, 600, 600, nullptr);
    SetViewportExtEx(&FDc, 96, 96, nullptr);
  }
  // The bitmap goes when the context lets go of it.
  ~TScreen() { DeleteObject(FBitmap); }
  HDC dc() { return &FDc; }

private:
  TRasterDC FDc;
  HBITMAP FBitmap;
};

void BM_FillRect(benchmark::State& state) {
  TScreen screen;
  HBRUSH brush = CreateSolidBrush(RGB(200, 220, 240));
  int i = 0;
  for (auto _ : state) {
    const int x = (i * 97) % 4000, y = (i * 31) % 3000;
    const RECT r{x, y, x + 600, y + 120};
    FillRect(screen.dc(), &r, brush);
    ++i;
  }
  DeleteObject(brush);
}
BENCHMARK(BM_FillRect);

void BM_LineTo(benchmark::State& state) {
  TScreen screen;
  HPEN pen = CreatePen(PS_DOT, 0, RGB(0, 0, 128));
  SelectObject(screen.dc(), pen);
  int i = 0;
  for (auto _ : state) {
    MoveToEx(screen.dc(), (i * 13) % 4000, (i * 7) % 3000, nullptr);
    LineTo(screen.dc(), (i * 29) % 4000, (i * 17) % 3000);
    ++i;
  }
  SelectObject(screen.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}
BENCHMARK(BM_LineTo);

void BM_InvertRect(benchmark::State& state) {
  TScreen screen;
  const RECT caret{1200, 600, 1212, 700};
  for (auto _ : state) InvertRect(screen.dc(), &caret);
}
BENCHMARK(BM_InvertRect);

void BM_ExtTextOut(benchmark::State& state) {
  TScreen screen;
  LOGFONTW lf{};
  lf.lfHeight = -83;  // 10 points at 600 dpi
  lf.lfCharSet = DEFAULT_CHARSET;
  std::u16string_view(u"Arial").copy(lf.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(screen.dc(), font);
  SetBkMode(screen.dc(), TRANSPARENT);
  SetTextAlign(screen.dc(), TA_BASELINE);
  const std::u16string text = u"The quick brown fox jumps over the lazy dog, again and again.";
  std::vector<int> dx(text.size());
  for (size_t k = 0; k < text.size(); ++k) dx[k] = font->CharWidth(text[k]);
  int i = 0;
  for (auto _ : state) {
    ExtTextOutW(screen.dc(), 100, 200 + (i % 25) * 110, 0, nullptr, text.data(),
                static_cast<UINT>(text.size()), dx.data());
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  SelectObject(screen.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}
BENCHMARK(BM_ExtTextOut);

void BM_ReferenceStateRoundTrip(benchmark::State& state) {
  TReferenceDC dc(600, 600);
  for (auto _ : state) {
    const int saved = SaveDC(&dc);
    SetMapMode(&dc, MM_ANISOTROPIC);
    SetWindowOrgEx(&dc, 120, 0, nullptr);
    IntersectClipRect(&dc, 120, 0, 4000, 3000);
    RECT box;
    benchmark::DoNotOptimize(GetClipBox(&dc, &box));
    SetTextAlign(&dc, TA_BASELINE);
    RestoreDC(&dc, saved);
  }
}
BENCHMARK(BM_ReferenceStateRoundTrip);

}  // namespace
