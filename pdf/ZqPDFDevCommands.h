// The payloads of the binary comment records the PDF device reads from page
// metafiles: structure tags (3013, 3014, 3016, 3017) and memory bitmaps
// (3020). Both readers check every offset and size against the payload's
// length and refuse what does not fit, so a damaged record is never read
// past its end.
#pragma once

#include <cstdint>
#include <string>

// Flag bits of a tag payload.
inline constexpr uint8_t kZqTagNoTextList = 1;  // no text list follows
inline constexpr uint8_t kZqTagFirstLevel = 2;  // a chapter at the first level
inline constexpr uint8_t kZqTagArtifact = 4;    // the content is an artifact
inline constexpr uint8_t kZqTagCreate = 8;      // make the element when it is not there

// A tag payload: a 32-byte head (reference, parent reference, flags, a
// reserved word and a 16-byte zero-terminated type name) and a text list of
// entries separated by ";" in the system code page. A ";" right after a
// backslash does not separate, and the backslash stays in the entry.
struct TZqTagPayload {
  int32_t Reference = 0;
  int32_t Parent = 0;
  uint8_t Flags = 0;
  std::string Name;  // structure type, 8-bit
  std::u16string Title, Alt, ActualText, Lang;
  // The list named a layout element ("/StyNo " and its identifier).
  bool HasStyle = false;
  int32_t StyleNo = 0;
};

// Reads a tag payload; false (and nothing read) when it is shorter than its
// head. The text list ends at the payload's end or at a zero byte.
bool ZqParseTagPayload(const uint8_t* Data, int32_t Len, TZqTagPayload& Tag);

// A memory bitmap payload: a 32-byte head (offset of the pixels, bytes per
// row, width, height, bits per pixel, transparent colour, constant alpha,
// flags) and the pixel rows.
struct TZqMemBitmapPayload {
  int32_t Offset = 0;
  int32_t Stride = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerPixel = 0;  // 24 RGB or 8 grey
  uint32_t TransparentColor = 0;
  int32_t Alpha = 0;
  int32_t Flags = 0;                // bit 0 soft mask of the next image, bit 1 constant alpha
  const uint8_t* Pixels = nullptr;  // inside the payload
};

// Reads a memory bitmap payload; false unless the head is whole, the depth
// is 8 or 24, width and height are positive, a row holds the width's
// pixels, and the offset and the rows (stride times height) lie within the
// payload behind the head.
bool ZqParseMemBitmapPayload(const uint8_t* Data, int32_t Len, TZqMemBitmapPayload& Bitmap);

// The CJK character set text commands fall back to when their number is
// no number (the device's own starting value).
extern int32_t ZqCJKPreselectDefault;
