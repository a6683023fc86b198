// Raster operations on 32-bit pixels: the binary operations of pens and
// brushes (R2_*) and the ternary ones of blits (SRCCOPY, DSTINVERT, ...).
// Colours combine bit by bit; the alpha byte of the result is opaque.
#pragma once

#include <cstdint>

#include "platform/gdi/dc_types.h"

// The truth table of a ternary operation: bit (P<<2 | S<<1 | D).
inline uint8_t RopTable(DWORD rop) { return static_cast<uint8_t>(rop >> 16); }

inline bool RopUsesSource(DWORD rop) {
  const uint8_t t = RopTable(rop);
  return ((t >> 2) & 0x33) != (t & 0x33);
}

inline bool RopUsesPattern(DWORD rop) {
  const uint8_t t = RopTable(rop);
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

inline bool RopUsesDestination(DWORD rop) {
  const uint8_t t = RopTable(rop);
  return ((t >> 1) & 0x55) != (t & 0x55);
}

// Pattern, source and destination pixels combined by a ternary operation.
inline uint32_t ApplyRop3(uint8_t table, uint32_t p, uint32_t s, uint32_t d) {
  switch (table) {
    case 0x00:
      return 0xFF000000u;
    case 0xFF:
      return 0xFFFFFFFFu;
    case 0xCC:  // SRCCOPY
      return s | 0xFF000000u;
    case 0xF0:  // PATCOPY
      return p | 0xFF000000u;
    case 0x55:  // DSTINVERT
      return ~d | 0xFF000000u;
    case 0x66:  // SRCINVERT
      return (s ^ d) | 0xFF000000u;
    case 0x88:  // SRCAND
      return (s & d) | 0xFF000000u;
    case 0xEE:  // SRCPAINT
      return (s | d) | 0xFF000000u;
    case 0x5A:  // PATINVERT
      return (p ^ d) | 0xFF000000u;
    case 0xC0:  // MERGECOPY
      return (p & s) | 0xFF000000u;
    default:
      break;
  }
  uint32_t result = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (!((table >> bit) & 1)) continue;
    const uint32_t mp = (bit & 4) ? p : ~p;
    const uint32_t ms = (bit & 2) ? s : ~s;
    const uint32_t md = (bit & 1) ? d : ~d;
    result |= mp & ms & md;
  }
  return result | 0xFF000000u;
}

// Pen (or brush) pixel and destination combined by a binary operation.
inline uint32_t ApplyRop2(int rop2, uint32_t p, uint32_t d) {
  switch (rop2) {
    case R2_COPYPEN:
      return p | 0xFF000000u;
    case R2_NOT:
      return ~d | 0xFF000000u;
    case R2_XORPEN:
      return (p ^ d) | 0xFF000000u;
    case R2_NOP:
      return d;
    default:
      break;
  }
  const int table = rop2 - 1;
  uint32_t result = 0;
  if (table & 1) result |= ~p & ~d;
  if (table & 2) result |= ~p & d;
  if (table & 4) result |= p & ~d;
  if (table & 8) result |= p & d;
  return result | 0xFF000000u;
}

// COLORREF (0x00BBGGRR) and opaque 32-bit pixels (0xAARRGGBB).
inline uint32_t ColorRefToPixel(COLORREF c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF PixelToColorRef(uint32_t p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}
