// Metafile speed on the road of an exported page: a page of text, rules,
// fills and comments recorded at 600 dpi, checked as data from outside,
// and played on a measuring context and into a screen-resolution bitmap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/raster_dc.h"
#include "platform/gdi/reference_dc.h"

namespace {

constexpr int kResolution = 600;
constexpr int kLines = 60;
// US Letter at 600 dpi, and its frame in 0.01 mm.
constexpr int kPageWidth = 5100;
constexpr int kPageHeight = 6600;
// The frame is the page size in other units: 5100 / 600 in. * 2540 = 21590 and 6600 / 600 in. *
// 2540 = 27940. Change the page or the resolution and this has to follow.
constexpr RECT kFrame{0, 0, 21590, 27940};

// Owns the fonts, regular before bold for each face, so an index from 0 to 3 picks one.
struct TFonts {
  std::vector<std::unique_ptr<TGdiFont>> Fonts;
  TFonts() {
    for (const char16_t* face : {u"Arial", u"Times New Roman"}) {
      for (int weight : {FW_NORMAL, FW_BOLD}) {
        LOGFONTW lf{};
        // A negative height asks for the character height without internal leading: 11 * 600 / 72
        // = 91.67, rounded to -92, which fits the line step of 95.
        lf.lfHeight = -static_cast<int32_t>(std::lround(11 * kResolution / 72.0));
        lf.lfWeight = weight;
        // The copy stops one short of the array, so the zeroed structure keeps its terminator.
        std::u16string_view(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
        Fonts.emplace_back(CreateFontIndirectW(&lf));
      }
    }
  }
};

// The fonts are made on the first call and live until the program ends, so DrawPage never deletes
// them.
const TFonts& Fonts() {
  static const TFonts fonts;
  return fonts;
}

// One page as the painter draws it: per line a link comment, a few runs of
// text in changing fonts with their advances, and now and then a rule and
// a shaded cell.
void DrawPage(HDC dc) {
  const std::u16string words = u"The quick brown fox jumps over the lazy dog, again and again.";
  std::vector<int> dx(words.size());
  const HBRUSH shade = CreateSolidBrush(RGB(230, 230, 240));
  const HPEN rule = CreatePen(PS_SOLID, 4, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  for (int line = 0; line < kLines; ++line) {
    // The last line starts at 600 + 59 * 95 = 6205 and its height of 90 still ends above the
    // page's 6600.
    const int y = 600 + line * 95;
    const BYTE link[40] = {0xF5, 0x01};
    GdiComment(dc, sizeof(link), link);
    for (int run = 0; run < 3; ++run) {
      const TGdiFont* font = Fonts().Fonts[static_cast<size_t>(line + run) % 4].get();
      SelectObject(dc, const_cast<TGdiFont*>(font));
      for (size_t i = 0; i < words.size(); ++i) dx[i] = font->CharWidth(words[i]);
      ExtTextOutW(dc, 600 + run * 1300, y, 0, nullptr, words.c_str(),
                  static_cast<UINT>(words.size()), dx.data());
    }
    if (line % 5 == 0) {
      SelectObject(dc, rule);
      MoveToEx(dc, 600, y - 10, nullptr);
      LineTo(dc, 4500, y - 10);
      const RECT cell{600, y, 1800, y + 90};
      FillRect(dc, &cell, shade);
    }
  }
  // The stock objects push out the pen and the last font first, because GDI does not delete a pen
  // that is still selected.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(shade);
  DeleteObject(rule);
}

// The reference device has to outlive the recording, which CloseEnhMetaFile ends; the caller owns
// the result.
std::unique_ptr<TEnhMetaFile> RecordPage() {
  TReferenceDC printer(kResolution, kResolution, kPageWidth, kPageHeight);
  const HDC dc = CreateEnhMetaFileW(&printer, nullptr, &kFrame, nullptr);
  DrawPage(dc);
  return std::unique_ptr<TEnhMetaFile>(CloseEnhMetaFile(dc));
}

void BM_RecordPage(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    const auto metafile = RecordPage();
    bytes = metafile->Data().size();
    benchmark::DoNotOptimize(metafile.get());
  }
  // Each round records the same page, so the last size times the rounds gives the total.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RecordPage)->Unit(benchmark::kMicrosecond);

void BM_CheckPage(benchmark::State& state) {
  const auto metafile = RecordPage();
  // The span only views the metafile's bytes, so the metafile must stay alive through the loop.
  const std::span<const uint8_t> data = metafile->Data();
  for (auto _ : state) benchmark::DoNotOptimize(CheckEnhMetaFile(data, nullptr));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_CheckPage)->Unit(benchmark::kMicrosecond);

void BM_PlayPageOnMeasuringContext(benchmark::State& state) {
  const auto metafile = RecordPage();
  TReferenceDC target(kResolution, kResolution, kPageWidth, kPageHeight);
  // The target has the recording's size and resolution, so the page plays at its original scale.
  const RECT rect{0, 0, kPageWidth, kPageHeight};
  for (auto _ : state) benchmark::DoNotOptimize(PlayEnhMetaFile(&target, metafile.get(), &rect));
  state.SetItemsProcessed(state.iterations() * metafile->RecordCount());
}
BENCHMARK(BM_PlayPageOnMeasuringContext)->Unit(benchmark::kMicrosecond);

void BM_PlayPageIntoScreenBitmap(benchmark::State& state) {
  const auto metafile = RecordPage();
  const HDC memory = CreateCompatibleDC(nullptr);
  // Letter at 96 dpi: 8.5 * 96 = 816 and 11 * 96 = 1056, so playing shrinks the page to 0.16.
  const HBITMAP bitmap = CreateBitmap(816, 1056, 1, 24, nullptr);
  SelectObject(memory, bitmap);
  const RECT rect{0, 0, 816, 1056};
  for (auto _ : state) benchmark::DoNotOptimize(PlayEnhMetaFile(memory, metafile.get(), &rect));
  state.SetItemsProcessed(state.iterations() * metafile->RecordCount());
  // The context goes first, since a bitmap still selected into one cannot be deleted.
  DeleteDC(memory);
  DeleteObject(bitmap);
}
BENCHMARK(BM_PlayPageIntoScreenBitmap)->Unit(benchmark::kMicrosecond);

}  // namespace
