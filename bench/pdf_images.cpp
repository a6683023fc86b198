// The PDF device writing a document of 1,000 pages into memory, each page
// drawing the same 640 x 480 photograph and ten small bitmaps of 8-bit and
// 24-bit colour: every picture is written once and found again by its
// fingerprint on the other pages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf_pages.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/reference_dc.h"
#include "platform/graphics/dib.h"

namespace {

// Builds one page of eleven bitmaps as an enhanced metafile, then times the device playing it on
// every page of a document. Photograph makes the large picture's pixels, ImagePage adds the small
// ones and returns the metafile's bytes, and BM_PdfImagePages hands those to WritePdfPages. The
// pixels come from fixed formulas and a fixed seed, so each run gets the same input.
constexpr RECT kFrame{0, 0, 21590, 27940};
constexpr int kPages = 1000;

// Smooth shading with grain, as a photograph has.
std::vector<uint8_t> Photograph(int w, int h) {
  std::vector<uint8_t> bits(static_cast<size_t>(DibRowBytes(w, 24)) * h);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bits.data() + static_cast<size_t>(DibRowBytes(w, 24)) * y;
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = static_cast<int>((seed >> 16) & 15) - 8;
      // The grain runs from -8 to 7. At x = 0 it can give -8, which the cast alone would wrap to
      // 248, a bright speck in a dark area; the clamp holds it at 0.
      row[3 * x] = static_cast<uint8_t>(std::clamp(x * 255 / w + grain, 0, 255));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y * 255 / h + grain, 0, 255));
      row[3 * x + 2] = static_cast<uint8_t>(std::clamp((x + y) * 128 / (w + h) + 60 + grain, 0, 255));
    }
  }
  return bits;
}

std::vector<uint8_t> ImagePage() {
  // 816 x 1056 pixels at 96 dpi is 8.5 x 11 inches, the size kFrame gives in hundredths of a
  // millimetre.
  TReferenceDC reference(96, 96, 816, 1056, DT_RASDISPLAY);
  const HDC dc = CreateEnhMetaFileW(&reference, nullptr, &kFrame, nullptr);
  BITMAPINFO photo;
  photo.bmiHeader.biWidth = 640;
  photo.bmiHeader.biHeight = 480;
  photo.bmiHeader.biBitCount = 24;
  const std::vector<uint8_t> pixels = Photograph(640, 480);
  StretchDIBits(dc, 88, 60, 640, 480, 0, 0, 640, 480, pixels.data(), &photo, DIB_RGB_COLORS,
                SRCCOPY);
  for (int i = 0; i < 10; ++i) {
    BITMAPINFO small;
    small.bmiHeader.biWidth = 32;
    small.bmiHeader.biHeight = 32;
    small.bmiHeader.biBitCount = i % 2 == 0 ? 8 : 24;
    std::vector<uint8_t> bits(static_cast<size_t>(DibRowBytes(32, small.bmiHeader.biBitCount)) *
                              32);
    // Byte 0 equals i, so no two of the ten bitmaps have the same pixels and each counts as a
    // picture of its own.
    for (size_t k = 0; k < bits.size(); ++k) bits[k] = static_cast<uint8_t>(k * (i + 3) + i);
    if (small.bmiHeader.biBitCount == 8) {
      for (int c = 0; c < 256; ++c)
        small.bmiColors.push_back(RGBQUAD{uint8_t(c), uint8_t(255 - c), uint8_t(c * i), 0});
    }
    StretchDIBits(dc, 88 + 66 * i, 600, 64, 64, 0, 0, 32, 32, bits.data(), &small,
                  DIB_RGB_COLORS, SRCCOPY);
  }
  const std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  return std::vector<uint8_t>(metafile->Data().begin(), metafile->Data().end());
}

void BM_PdfImagePages(benchmark::State& state) {
  // Static, so the three repetitions share one recording, made before the timed loop starts.
  static const std::vector<uint8_t> emf = ImagePage();
  WritePdfPages(state, emf, kPages);
}
BENCHMARK(BM_PdfImagePages)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
