// Device-independent bitmap layout: the file and info headers, colour table
// entries and row arithmetic shared by the BMP codec, bitmaps and the
// metafile records that carry bitmaps.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "pixel words are laid out for little-endian machines");

// Compression kinds of biCompression.
enum : uint32_t {
  BI_RGB = 0,
  BI_RLE8 = 1,
  BI_RLE4 = 2,
  BI_BITFIELDS = 3,
  BI_JPEG = 4,
  BI_PNG = 5,
};

// Header sizes as stored on disk (the structs below are not packed and are
// read and written field by field).
constexpr uint32_t kBitmapFileHeaderSize = 14;
constexpr uint32_t kBitmapCoreHeaderSize = 12;
constexpr uint32_t kBitmapInfoHeaderSize = 40;
constexpr uint16_t kBitmapFileType = 0x4D42;  // "BM"

struct BITMAPFILEHEADER {
  uint16_t bfType = kBitmapFileType;
  uint32_t bfSize = 0;
  uint16_t bfReserved1 = 0;
  uint16_t bfReserved2 = 0;
  uint32_t bfOffBits = 0;
};

struct BITMAPCOREHEADER {
  uint32_t bcSize = kBitmapCoreHeaderSize;
  uint16_t bcWidth = 0;
  uint16_t bcHeight = 0;
  uint16_t bcPlanes = 1;
  uint16_t bcBitCount = 0;
};

struct BITMAPINFOHEADER {
  uint32_t biSize = kBitmapInfoHeaderSize;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // negative: rows are stored top-down
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = BI_RGB;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

struct RGBQUAD {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;

  friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

struct RGBTRIPLE {
  uint8_t rgbtBlue = 0;
  uint8_t rgbtGreen = 0;
  uint8_t rgbtRed = 0;
};

// A header with its colour table, as BITMAPINFO carries them in memory.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  std::vector<RGBQUAD> bmiColors;
};

// Bytes of one stored row: rows are padded to a multiple of 32 bits.
// Answers 0 when the size does not fit in 32 bits.
uint32_t DibRowBytes(uint32_t width, uint32_t bitCount);

// Bytes of the bits a header describes: its rows (either order) for
// uncompressed bits, biSizeImage for compressed ones. 0 when it describes
// none: no width, a bit count of 0 or above 32.
uint64_t DibBitsSize(const BITMAPINFOHEADER& header);
// The header as stored (40 bytes, little-endian) followed by its masks or
// colour table entries, as packed DIBs and metafile records carry it.
std::vector<uint8_t> StoredDibHeader(const BITMAPINFO& info);

// Largest picture any decoder accepts: 2^28 pixels (1 GiB of 32-bit pixels).
// Larger claims come from damaged or hostile files.
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 28;
// Longest side of a picture: what a drawing surface can hold.
constexpr int64_t kMaxImageSide = 32767;
// Raises EInvalidGraphic when width x height is empty, has a side longer
// than a drawing surface holds, or is above the pixel limit.
void CheckImageDimensions(int64_t width, int64_t height, const char* format);
// Compressed pictures can leave large areas to a background, but no
// encoding gets below one byte per kPixelsPerDataByte pixels for a real
// picture: above kFreePixels, a picture whose data is shorter than that is
// damage, refused (EInvalidGraphic) before its memory is taken.
constexpr uint64_t kFreePixels = uint64_t{1} << 24;
constexpr uint64_t kPixelsPerDataByte = 1024;
void CheckImageBacking(int64_t width, int64_t height, uint64_t dataBytes, const char* format);

// Pixels are 32-bit words 0xAARRGGBB (bytes B, G, R, A in memory) with the
// colour premultiplied by alpha, the layout of a 32-bit drawing surface.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

inline uint32_t MakePixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return (uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}
inline uint8_t PixelAlpha(uint32_t p) { return uint8_t(p >> 24); }
inline uint8_t PixelRed(uint32_t p) { return uint8_t(p >> 16); }
inline uint8_t PixelGreen(uint32_t p) { return uint8_t(p >> 8); }
inline uint8_t PixelBlue(uint32_t p) { return uint8_t(p); }

inline uint32_t QuadToPixel(const RGBQUAD& q) { return MakePixel(q.rgbRed, q.rgbGreen, q.rgbBlue); }
inline RGBQUAD PixelToQuad(uint32_t p) {
  return RGBQUAD{PixelBlue(p), PixelGreen(p), PixelRed(p), 0};
}

// A channel value of 0..max widened to 0..255 (rounded), the inverse of
// keeping its top bits.
inline uint8_t ScaleChannel(uint32_t value, uint32_t max) {
  return max ? uint8_t((uint64_t{value} * 255 + max / 2) / max) : 0;
}

// Conversions between straight alpha (files) and premultiplied alpha
// (pixel memory).
uint32_t PremultiplyPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
uint32_t UnpremultiplyPixel(uint32_t premultiplied);

// TColor (0x00BBGGRR) and opaque pixels.
inline uint32_t ColorToPixel(int32_t color) {
  uint32_t c = uint32_t(color);
  return MakePixel(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
}
inline int32_t PixelToColor(uint32_t p) {
  return int32_t(uint32_t{PixelRed(p)} | (uint32_t{PixelGreen(p)} << 8) |
                 (uint32_t{PixelBlue(p)} << 16));
}

// A decoded picture: top-down rows of premultiplied 32-bit pixels, plus what
// the source said about how it was stored.
struct TDibImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;  // Width * Height words, row 0 on top
  uint16_t BitCount = 32;        // bits per pixel of the source
  bool Is555 = false;            // 16-bit source in 5-5-5 layout
  bool HasAlpha = false;         // some pixel is not opaque
  std::vector<RGBQUAD> Palette;  // colour table of indexed sources
  int32_t XPelsPerMeter = 0;
  int32_t YPelsPerMeter = 0;

  uint32_t* Row(int32_t y) { return Pixels.data() + size_t(y) * size_t(Width); }
  const uint32_t* Row(int32_t y) const { return Pixels.data() + size_t(y) * size_t(Width); }
};

// Whether any pixel is not fully opaque.
bool HasTranslucentPixels(const TDibImage& image);

// Default colour tables: black and white; the 16 colours of the standard
// 4-bit palette; and for 8 bits the 20 fixed system colours around a
// 6 x 6 x 6 colour cube.
std::vector<RGBQUAD> DefaultPalette(uint16_t bitCount);

// Maps colours to the index of the nearest palette entry (exact matches are
// found first; the rest by smallest squared distance), caching answers.
class TPaletteMatcher {
public:
  explicit TPaletteMatcher(const std::vector<RGBQUAD>& palette);
  uint8_t IndexOf(uint32_t pixel);

private:
  std::vector<RGBQUAD> FPalette;
  std::unordered_map<uint32_t, uint8_t> FCache;
  uint32_t FLastColor = 0;
  uint8_t FLastIndex = 0;
  bool FHasLast = false;
  uint8_t Nearest(uint32_t rgb) const;
};
