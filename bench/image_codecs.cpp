// Reading and writing pictures of a page-sized photograph (1600 x 1200):
// BMP at 24 and 8 bits, PNG and JPEG, and the conversion of a PNG to the
// bitmap that painting uses.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"

namespace {

// Times encoding and decoding of one generated picture per codec. Each benchmark fills a bitmap
// with FillPhoto and prepares its input before the timed loop, so that this work stays out of the
// figure. The loop then repeats only the codec calls and passes a result to DoNotOptimize, which
// keeps the compiler from dropping them. SetBytes runs last, because it needs the final iteration
// count.
constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 1200;

// A smooth picture with some texture, like a photograph.
void FillPhoto(TBitmap& bmp) {
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(kWidth, kHeight);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < kHeight; ++y) {
    uint32_t* row = bmp.PixelRow(y);
    for (int32_t x = 0; x < kWidth; ++x) {
      // The unsigned product wraps at 32 bits by definition, and the start value is fixed, so
      // every call produces the same picture.
      noise = noise * 1103515245u + 12345u;
      uint8_t grain = uint8_t((noise >> 16) & 7);
      // Two ramps and a diagonal pattern: at x = 800, y = 600 the values are 127 plus a grain of 0
      // to 7, 127, and 1400 % 256 = 120.
      row[x] = MakePixel(uint8_t(x * 255 / kWidth + grain), uint8_t(y * 255 / kHeight),
                         uint8_t((x + y) % 256));
    }
  }
}

void SetBytes(benchmark::State& state) {
  // Counts four bytes a pixel whatever the file format or size, 7,680,000 an iteration, so the
  // rates of the codecs can be compared.
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void BM_BmpDecode24(benchmark::State& state) {
  TBitmap bmp;
  FillPhoto(bmp);
  std::vector<uint8_t> file = bmp.SaveToBytes();
  for (auto _ : state) {
    TBitmap loaded;
    loaded.LoadFromBytes(file);
    benchmark::DoNotOptimize(loaded.PixelRow(0));
  }
  SetBytes(state);
}
BENCHMARK(BM_BmpDecode24);

void BM_BmpEncode24(benchmark::State& state) {
  TBitmap bmp;
  FillPhoto(bmp);
  for (auto _ : state) benchmark::DoNotOptimize(bmp.SaveToBytes());
  SetBytes(state);
}
BENCHMARK(BM_BmpEncode24);

void BM_BmpEncode8(benchmark::State& state) {
  TBitmap bmp;
  FillPhoto(bmp);
  // Called ahead of the loop, so the time this call takes is not measured.
  bmp.SetPixelFormat(pf8bit);
  for (auto _ : state) benchmark::DoNotOptimize(bmp.SaveToBytes());
  SetBytes(state);
}
BENCHMARK(BM_BmpEncode8);

void BM_PngDecodeToBitmap(benchmark::State& state) {
  TBitmap bmp;
  FillPhoto(bmp);
  TPNGImage png;
  png.Assign(bmp);
  std::vector<uint8_t> file = png.SaveToBytes();
  for (auto _ : state) {
    TPNGImage loaded;
    loaded.LoadFromBytes(file);
    // Asking for the bitmap inside the loop makes the conversion part of the time.
    benchmark::DoNotOptimize(loaded.RasterImage());
  }
  SetBytes(state);
}
BENCHMARK(BM_PngDecodeToBitmap);

void BM_PngEncode(benchmark::State& state) {
  TBitmap bmp;
  FillPhoto(bmp);
  TPNGImage png;
  png.Assign(bmp);
  for (auto _ : state) benchmark::DoNotOptimize(png.SaveToBytes());
  SetBytes(state);
}
BENCHMARK(BM_PngEncode);

void BM_JpegDecode(benchmark::State& state) {
  TBitmap bmp;
  FillPhoto(bmp);
  TJPEGImage jpeg;
  jpeg.Assign(bmp);
  std::vector<uint8_t> file = jpeg.SaveToBytes();
  for (auto _ : state) {
    TJPEGImage loaded;
    loaded.LoadFromBytes(file);
    benchmark::DoNotOptimize(loaded.RasterImage());
  }
  SetBytes(state);
}
BENCHMARK(BM_JpegDecode);

void BM_JpegEncode(benchmark::State& state) {
  TBitmap bmp;
  FillPhoto(bmp);
  TJPEGImage jpeg;
  jpeg.Assign(bmp);
  for (auto _ : state) {
    // Compress is called in each pass, so every iteration asks for the compression anew before
    // Data is read.
    jpeg.Compress();
    benchmark::DoNotOptimize(jpeg.Data().data());
  }
  SetBytes(state);
}
BENCHMARK(BM_JpegEncode);

}  // namespace
