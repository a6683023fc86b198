// Pictures made in code for the image tests, and helpers to compare and to
// damage encoded data.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace test_pictures {

// A small deterministic generator, so failures repeat.
class TNoise {
public:
  explicit TNoise(uint32_t seed) : FState(seed ? seed : 1) {}
  uint32_t Next() {
    FState ^= FState << 13;
    FState ^= FState >> 17;
    FState ^= FState << 5;
    return FState;
  }
  uint8_t Byte() { return uint8_t(Next() >> 24); }

private:
  uint32_t FState;
};

// A w x h bitmap of opaque noise; with `palette`, only colours of it.
inline void FillNoise(TBitmap& bmp, int32_t w, int32_t h, uint32_t seed,
                      const std::vector<RGBQUAD>* palette = nullptr) {
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(w, h);
  TNoise noise(seed);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = bmp.PixelRow(y);
    for (int32_t x = 0; x < w; ++x) {
      if (palette)
        row[x] = QuadToPixel((*palette)[noise.Next() % palette->size()]);
      else
        row[x] = MakePixel(noise.Byte(), noise.Byte(), noise.Byte());
    }
  }
}

// A smooth w x h picture that lossy codecs keep well.
inline void FillGradient(TBitmap& bmp, int32_t w, int32_t h) {
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = bmp.PixelRow(y);
    for (int32_t x = 0; x < w; ++x)
      row[x] = MakePixel(uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)),
                         uint8_t((x + y) * 255 / (w + h - 2)));
  }
}

inline std::vector<uint32_t> Pixels(const TBitmap& bmp) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < bmp.Height(); ++y)
    out.insert(out.end(), bmp.PixelRow(y), bmp.PixelRow(y) + bmp.Width());
  return out;
}

// Largest difference of any channel between two bitmaps of one size.
inline int MaxChannelDifference(const TBitmap& a, const TBitmap& b) {
  int worst = 0;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x) {
      uint32_t p = a.PixelRow(y)[x], q = b.PixelRow(y)[x];
      for (int shift = 0; shift < 32; shift += 8) {
        int d = std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        if (d > worst) worst = d;
      }
    }
  return worst;
}

inline std::vector<uint8_t> Cut(std::span<const uint8_t> data, size_t size) {
  return std::vector<uint8_t>(data.begin(), data.begin() + ptrdiff_t(size));
}

inline void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace test_pictures
