/*
 * Does the size arithmetic, header writing, limit checks, alpha conversion and palette work behind
 * bitmap pictures. The size functions work in 64 bits and answer 0 for what they cannot describe,
 * while the two checks throw EInvalidGraphic. A decoder runs the checks before it allocates
 * pixels. The only lasting state is in TPaletteMatcher, which remembers the answers it has given.
 */
#include "platform/graphics/dib.h"

#include <algorithm>
#include <string>

#include "platform/graphics/graphic.h"

uint32_t DibRowBytes(uint32_t width, uint32_t bitCount) {
  // Widened first, because width times bit count can pass 32 bits. A row of 5 pixels at 24 bits is
  // 120 bits, which rounds up to 4 words, so 16 bytes.
  uint64_t bits = uint64_t{width} * bitCount;
  uint64_t bytes = ((bits + 31) / 32) * 4;
  return bytes > UINT32_MAX ? 0 : uint32_t(bytes);
}

uint64_t DibBitsSize(const BITMAPINFOHEADER& h) {
  // BI_BITFIELDS is not in this list: its rows are uncompressed and are sized by the arithmetic
  // below.
  if (h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8 || h.biCompression == BI_JPEG ||
      h.biCompression == BI_PNG) {
    return h.biSizeImage;
  }
  if (h.biWidth <= 0 || h.biBitCount == 0 || h.biBitCount > 32) return 0;
  // Widened before the sign is turned, since the lowest 32-bit height has no positive counterpart
  // in 32 bits.
  const uint64_t rows = h.biHeight < 0 ? -int64_t{h.biHeight} : int64_t{h.biHeight};
  return uint64_t{DibRowBytes(uint32_t(h.biWidth), h.biBitCount)} * rows;
}

// Writes the fields one by one because the structs are not packed. The size field is always the
// constant 40, whatever biSize holds, and biClrUsed is written as given, not derived from the
// colour table.
std::vector<uint8_t> StoredDibHeader(const BITMAPINFO& info) {
  const BITMAPINFOHEADER& h = info.bmiHeader;
  std::vector<uint8_t> out;
  out.reserve(kBitmapInfoHeaderSize + info.bmiColors.size() * 4);
  auto put = [&out](uint32_t v, int bytes) {
    // Lowest byte first: put(40, 4) appends 28 00 00 00 in hexadecimal.
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  put(kBitmapInfoHeaderSize, 4);
  put(uint32_t(h.biWidth), 4);
  put(uint32_t(h.biHeight), 4);
  put(h.biPlanes, 2);
  put(h.biBitCount, 2);
  put(h.biCompression, 4);
  put(h.biSizeImage, 4);
  put(uint32_t(h.biXPelsPerMeter), 4);
  put(uint32_t(h.biYPelsPerMeter), 4);
  put(h.biClrUsed, 4);
  put(h.biClrImportant, 4);
  for (const RGBQUAD& q : info.bmiColors)
    out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved});
  return out;
}

void CheckImageDimensions(int64_t width, int64_t height, const char* format) {
  if (width <= 0 || height <= 0)
    throw EInvalidGraphic(std::string("Invalid ") + format + " image: empty dimensions");
  // Must come before the product below: with both sides at most 32767 it cannot overflow.
  if (width > kMaxImageSide || height > kMaxImageSide)
    throw EInvalidGraphic(std::string("Invalid ") + format + " image: dimensions " +
                          std::to_string(width) + " x " + std::to_string(height) +
                          " exceed the largest drawing surface of 32767 x 32767 pixels");
  // Still needed after the side check: 20000 x 20000 passes that one but has 400000000 pixels.
  if (uint64_t(width) * uint64_t(height) > kMaxImagePixels)
    throw EInvalidGraphic(std::string("Invalid ") + format + " image: dimensions " +
                          std::to_string(width) + " x " + std::to_string(height) +
                          " exceed the limit of 268435456 pixels");
}

void CheckImageBacking(int64_t width, int64_t height, uint64_t dataBytes, const char* format) {
  // Negative sides count as 0 and so pass; CheckImageDimensions is the one that refuses them, and
  // it also bounds this product when it runs first.
  const uint64_t pixels = uint64_t(std::max<int64_t>(width, 0)) * uint64_t(std::max<int64_t>(height, 0));
  // A picture of 8192 x 4096 has 33554432 pixels, above the free amount, and so needs at least
  // 32768 bytes of data.
  if (pixels > kFreePixels && pixels / kPixelsPerDataByte > dataBytes)
    throw EInvalidGraphic(std::string("Invalid ") + format + " image: " + std::to_string(dataBytes) +
                          " bytes of data cannot hold " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels");
}

uint32_t PremultiplyPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (a == 255) return MakePixel(r, g, b, 255);
  if (a == 0) return 0;
  auto mul = [a](uint8_t c) {
    // For channel 200 at alpha 128, t is 25728 and the result is 100.
    uint32_t t = uint32_t{c} * a + 128;
    return uint8_t((t + (t >> 8)) >> 8);  // exact division by 255, rounded
  };
  return MakePixel(mul(r), mul(g), mul(b), a);
}

uint32_t UnpremultiplyPixel(uint32_t p) {
  uint8_t a = PixelAlpha(p);
  if (a == 255) return p;
  if (a == 0) return 0;
  auto div = [a](uint8_t c) {
    // Adding a / 2 rounds to nearest before the division cuts off. The way back is not exact: 200
    // at alpha 128 is stored as 100 and returns as 199. A channel above its alpha would pass 255,
    // hence the cap.
    uint32_t v = (uint32_t{c} * 255 + a / 2) / a;
    return uint8_t(v > 255 ? 255 : v);
  };
  return MakePixel(div(PixelRed(p)), div(PixelGreen(p)), div(PixelBlue(p)), a);
}

bool HasTranslucentPixels(const TDibImage& image) {
  for (uint32_t p : image.Pixels)
    if (PixelAlpha(p) != 255) return true;
  return false;
}

namespace {
// Takes red first but fills RGBQUAD in its stored order, blue first.
RGBQUAD Rgb(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

std::vector<RGBQUAD> SixteenColours() {
  return {Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
          Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(192, 192, 192),
          Rgb(128, 128, 128), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
          Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255)};
}
}  // namespace

std::vector<RGBQUAD> DefaultPalette(uint16_t bitCount) {
  if (bitCount == 1) return {Rgb(0, 0, 0), Rgb(255, 255, 255)};
  if (bitCount == 4) return SixteenColours();
  if (bitCount != 8) return {};
  std::vector<RGBQUAD> pal;
  pal.reserve(256);
  const RGBQUAD first[10] = {Rgb(0, 0, 0),      Rgb(128, 0, 0),     Rgb(0, 128, 0),
                             Rgb(128, 128, 0),  Rgb(0, 0, 128),     Rgb(128, 0, 128),
                             Rgb(0, 128, 128),  Rgb(192, 192, 192), Rgb(192, 220, 192),
                             Rgb(166, 202, 240)};
  const RGBQUAD last[10] = {Rgb(255, 251, 240), Rgb(160, 160, 164), Rgb(128, 128, 128),
                            Rgb(255, 0, 0),     Rgb(0, 255, 0),     Rgb(255, 255, 0),
                            Rgb(0, 0, 255),     Rgb(255, 0, 255),   Rgb(0, 255, 255),
                            Rgb(255, 255, 255)};
  // The 256 places are these 10, the 216 of the cube, 20 greys and the last 10. The loop for the
  // greys counts on the first two groups being in place, as it stops at size 246.
  pal.insert(pal.end(), std::begin(first), std::end(first));
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        pal.push_back(Rgb(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)));
  // Grey steps between the cube's levels fill the remaining 20 places.
  for (int i = 1; pal.size() < 246; ++i) {
    uint8_t v = uint8_t(i * 12);
    pal.push_back(Rgb(v, v, v));
  }
  pal.insert(pal.end(), std::begin(last), std::end(last));
  return pal;
}

// The loop runs backwards so that the lowest index is written last and wins: in the 8-bit default
// palette black is both entry 0 and entry 10, and maps to 0. The mask drops the alpha that
// QuadToPixel adds. Indices are bytes, so a palette should have at most 256 entries.
TPaletteMatcher::TPaletteMatcher(const std::vector<RGBQUAD>& palette) : FPalette(palette) {
  // Exact colours map to their first entry.
  for (size_t i = FPalette.size(); i-- > 0;)
    FCache[QuadToPixel(FPalette[i]) & 0xFFFFFFu] = uint8_t(i);
}

uint8_t TPaletteMatcher::IndexOf(uint32_t pixel) {
  uint32_t rgb = pixel & 0xFFFFFFu;
  // Runs of one colour skip the hash lookup. FHasLast is needed because FLastColor starts as 0,
  // which is also black.
  if (FHasLast && rgb == FLastColor) return FLastIndex;
  auto it = FCache.find(rgb);
  uint8_t index;
  if (it != FCache.end()) {
    index = it->second;
  } else {
    index = Nearest(rgb);
    // Stores the nearest match too, so the palette is searched once for each distinct colour.
    FCache.emplace(rgb, index);
  }
  FHasLast = true;
  FLastColor = rgb;
  FLastIndex = index;
  return index;
}

uint8_t TPaletteMatcher::Nearest(uint32_t rgb) const {
  int r = int(PixelRed(rgb)), g = int(PixelGreen(rgb)), b = int(PixelBlue(rgb));
  size_t best = 0;
  int bestDist = INT32_MAX;
  for (size_t i = 0; i < FPalette.size() && i < 256; ++i) {
    int dr = r - FPalette[i].rgbRed, dg = g - FPalette[i].rgbGreen, db = b - FPalette[i].rgbBlue;
    int d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index on a tie. An empty palette yields 0.
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return uint8_t(best);
}
