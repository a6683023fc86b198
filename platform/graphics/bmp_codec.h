// Reading and writing device-independent bitmaps: BMP files (14-byte file
// header), packed DIBs (info header, masks and colour table followed by the
// bits) and header and bits held apart (metafile records). Every size,
// offset and count is checked against the data; damaged data raises
// EInvalidGraphic.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/dib.h"

// Read: core (12-byte) and info headers of 40 bytes and more; 1, 4, 8, 16,
// 24 and 32 bits per pixel; BI_RGB, BI_RLE4, BI_RLE8 and BI_BITFIELDS;
// bottom-up and top-down rows.
TDibImage DecodeBmpFile(std::span<const uint8_t> data);
TDibImage DecodePackedDib(std::span<const uint8_t> data);
TDibImage DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits);

// Bits of a device-dependent bitmap (see TBitmap::LoadFromDeviceBits).
TDibImage DecodeDeviceBitmap(int32_t width, int32_t height, int planes, int bitsPerPixel,
                             int32_t widthBytes, std::span<const uint8_t> bits);

struct TDibEncodeOptions {
  uint16_t BitCount = 24;  // 1, 4, 8, 16, 24 or 32
  // BI_RGB, or BI_RLE8 with 8 bits, BI_RLE4 with 4 bits. 16 bits are
  // written 5-5-5 as BI_RGB, or 5-6-5 with masks when Is555 is false.
  uint32_t Compression = BI_RGB;
  bool Is555 = true;
  bool TopDown = false;  // uncompressed only
};

// Header with masks and colour table, and the bits, held apart.
struct TEncodedDib {
  std::vector<uint8_t> Info;
  std::vector<uint8_t> Bits;
};

// Indexed depths use the image's palette when it fits the depth, else the
// default palette of the depth; pixels take their nearest entry. 32 bits
// carry straight alpha.
TEncodedDib EncodeDib(const TDibImage& image, const TDibEncodeOptions& options);
std::vector<uint8_t> EncodePackedDib(const TDibImage& image, const TDibEncodeOptions& options);
std::vector<uint8_t> EncodeBmpFile(const TDibImage& image, const TDibEncodeOptions& options);
