// Windows metafiles of the older 16-bit form: their records are played into
// an enhanced-metafile recorder, so that they draw through the one
// metafile player, and an enhanced metafile can be written back in the
// older form (as one device-independent bitmap of its picture).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/emf_metafile.h"

// How the picture of Windows metafile bits is to be sized: a mapping mode
// (MM_ANISOTROPIC or MM_ISOTROPIC with extents in 0.01 mm; other modes
// leave the size to the metafile) and the extents.
struct METAFILEPICT {
  int32_t mm = MM_ANISOTROPIC;
  int32_t xExt = 0;
  int32_t yExt = 0;
  void* hMF = nullptr;
};

// The key of the 22-byte placeable header some files start with.
inline constexpr uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;

// Reads the header and colour table of a packed device-independent bitmap
// of size bytes; BitsOffset is where its bits start. False when the header
// or the bits (as many as the header describes) do not fit.
bool ReadPackedDibInfo(const uint8_t* data, size_t size, BITMAPINFO& info, size_t& BitsOffset);

// True when the bytes start like a Windows metafile (placeable or not).
bool IsWindowsMetafileData(std::span<const uint8_t> data);

// Converts Windows metafile bits (with or without the placeable header)
// into an enhanced metafile; nil when the bits are not a metafile or a
// record is damaged (every length and count is checked against the
// bytes). refDC is the reference device (nil: the screen).
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* bits, HDC refDC, const METAFILEPICT* mfp);
// The same with the reason of a refusal.
HENHMETAFILE ConvertWindowsMetafile(std::span<const uint8_t> data, const METAFILEPICT* mfp,
                                    HDC refDC, std::string* reason);
