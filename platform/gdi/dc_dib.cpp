/*
 * Turns stored bitmap data into TGdiBitmap objects. Packed DIBs, DIBs with header and bits apart,
 * and device-dependent rows are each decoded to a picture first, and all of them end in
 * BitmapFromImage, which checks the size and copies the rows. Exceptions of type Exception thrown
 * on the way become a null result. PackedDibSize works from the header alone, for callers that
 * hold a bare pointer without a length.
 */
#include "platform/gdi/dc_dib.h"

#include <cairo.h>

#include <cstring>
#include <span>
#include <vector>

#include "platform/graphics/bmp_codec.h"
#include "platform/graphics/dib.h"
#include "platform/rtl/exceptions.h"

namespace {

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, because a top byte of 0x80 or more would overflow a
// signed int.
uint32_t Read32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The largest DIB accepted from a bare pointer: 1 GiB.
constexpr uint64_t kMaxDibBytes = uint64_t{1} << 30;

}  // namespace

bool ValidBitmapSize(int64_t width, int64_t height) {
  // The side limits are tested first, so the product cannot overflow. 16384 by 16384 is exactly
  // 2^28 pixels and passes.
  return width >= 1 && height >= 1 && width <= 32767 && height <= 32767 &&
         static_cast<uint64_t>(width * height) <= kMaxImagePixels;
}

// The pointer must lead to a complete, readable header, since no length is known yet.
size_t PackedDibSize(const void* packedDib) {
  const auto* p = static_cast<const uint8_t*>(packedDib);
  const uint32_t headerSize = Read32(p);
  uint64_t total = 0;
  if (headerSize == kBitmapCoreHeaderSize) {
    const uint16_t bitCount = Read16(p + 10);
    const uint64_t colours = bitCount <= 8 ? (uint64_t{1} << bitCount) : 0;
    BITMAPINFOHEADER core;
    core.biWidth = Read16(p + 4);
    core.biHeight = Read16(p + 6);
    core.biBitCount = bitCount;
    total = headerSize + colours * 3 + DibBitsSize(core);
  } else if (headerSize >= kBitmapInfoHeaderSize && headerSize <= 1024) {
    BITMAPINFOHEADER h;
    h.biWidth = static_cast<int32_t>(Read32(p + 4));
    h.biHeight = static_cast<int32_t>(Read32(p + 8));
    h.biBitCount = Read16(p + 14);
    h.biCompression = Read32(p + 16);
    h.biSizeImage = Read32(p + 20);
    uint64_t colours = Read32(p + 32);
    // Zero colours means a full table at 8 bits or fewer: an 8-bit picture with a 40-byte header
    // has 256 entries, so its bits start at 40 + 1024 = 1064.
    if (colours == 0 && h.biBitCount <= 8) colours = uint64_t{1} << h.biBitCount;
    if (colours > 65536) return 0;
    // The three masks follow only a 40-byte header; longer headers hold them inside.
    const uint64_t masks =
        (h.biCompression == BI_BITFIELDS && headerSize == kBitmapInfoHeaderSize) ? 12 : 0;
    const uint64_t bits = DibBitsSize(h);
    if (bits == 0) return 0;
    total = headerSize + masks + colours * 4 + bits;
  } else {
    return 0;
  }
  return total == 0 || total > kMaxDibBytes ? 0 : static_cast<size_t>(total);
}

std::unique_ptr<TGdiBitmap> BitmapFromImage(const TDibImage& image) {
  if (!ValidBitmapSize(image.Width, image.Height)) return nullptr;
  const int32_t bitCount = image.HasAlpha ? 32 : (image.BitCount == 1 ? 1 : 24);
  auto bitmap = std::make_unique<TGdiBitmap>(image.Width, image.Height, bitCount);
  uint8_t* bits = bitmap->Bits();
  const int32_t stride = bitmap->Stride();
  for (int32_t y = 0; y < image.Height; ++y) {
    // Rows are copied at 4 bytes a pixel whatever the nominal bit count.
    std::memcpy(bits + static_cast<size_t>(y) * stride, image.Row(y),
                static_cast<size_t>(image.Width) * 4);
  }
  bitmap->MarkDirty();
  return bitmap;
}

std::unique_ptr<TGdiBitmap> BitmapFromPackedDib(const void* packedDib, size_t size) {
  try {
    return BitmapFromImage(
        DecodePackedDib(std::span(static_cast<const uint8_t*>(packedDib), size)));
  } catch (const Exception&) {
    return nullptr;
  }
}

// For 17 pixels of 1 bit, (17 + 15) / 16 * 2 gives rows of 4 bytes.
std::unique_ptr<TGdiBitmap> BitmapFromDeviceBits(int32_t width, int32_t height, int32_t bitCount,
                                                 const void* bits) {
  // Device bitmaps pad their rows to 16 bits.
  const int64_t widthBytes = (int64_t{width} * bitCount + 15) / 16 * 2;
  try {
    return BitmapFromImage(DecodeDeviceBitmap(
        width, height, 1, bitCount, static_cast<int32_t>(widthBytes),
        std::span(static_cast<const uint8_t*>(bits), static_cast<size_t>(widthBytes * height))));
  } catch (const Exception&) {
    return nullptr;
  }
}

std::unique_ptr<TGdiBitmap> BitmapFromDib(const BITMAPINFO& info, const void* bits) {
  const uint64_t bitsSize = DibBitsSize(info.bmiHeader);
  if (bitsSize == 0 || bitsSize > kMaxDibBytes || bits == nullptr) return nullptr;
  try {
    return BitmapFromImage(
        DecodeDib(StoredDibHeader(info),
                  std::span(static_cast<const uint8_t*>(bits), static_cast<size_t>(bitsSize))));
  } catch (const Exception&) {
    return nullptr;
  }
}

bool DibIsBottomUp(const BITMAPINFO& info) { return info.bmiHeader.biHeight > 0; }
