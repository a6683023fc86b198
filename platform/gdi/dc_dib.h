// Bridges between device-independent bitmaps and the drawing surfaces of
// device contexts: packed DIBs of pattern brushes, DIB headers and bits of
// StretchDIBits, and device-dependent bits of CreateBitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi/gdi_objects.h"

struct BITMAPINFO;
struct TDibImage;

// Sizes a bitmap may have: 1 to 32767 pixels a side, 2^28 pixels at most.
bool ValidBitmapSize(int64_t width, int64_t height);

// Bytes of a packed DIB (header, masks, colour table and bits) as its
// header declares them; 0 when the header is not a valid DIB header.
size_t PackedDibSize(const void* packedDib);

// Bitmaps made from decoded pictures; null for damaged data.
std::unique_ptr<TGdiBitmap> BitmapFromImage(const TDibImage& image);
std::unique_ptr<TGdiBitmap> BitmapFromPackedDib(const void* packedDib, size_t size);
// Rows of WORD-aligned device bits (1 bit: 0 black, 1 white).
std::unique_ptr<TGdiBitmap> BitmapFromDeviceBits(int32_t width, int32_t height, int32_t bitCount,
                                                 const void* bits);
// A header and its bits held apart, as StretchDIBits takes them.
std::unique_ptr<TGdiBitmap> BitmapFromDib(const BITMAPINFO& info, const void* bits);
// True when the rows of the picture are stored bottom row first.
bool DibIsBottomUp(const BITMAPINFO& info);
