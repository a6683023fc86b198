/*
 * Renders an enhanced metafile into a 24-bit bitmap and wraps that in the bytes of a Windows
 * metafile. The records are built first in a buffer of their own, because the header ahead of them
 * carries the total size and the largest record's size. Numbers go out low byte first.
 */
#include "platform/graphics/wmf_writer.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/wmf_convert.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/sysmath.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Record(std::vector<uint8_t>& out, uint16_t function, const std::vector<uint16_t>& words,
            const std::vector<uint8_t>& tail = {}) {
  // Counted in 16-bit words, the three of size and function included: a record with two parameters
  // and no tail gives 5. An odd tail is rounded up, which the zero byte below makes true.
  const uint32_t size = static_cast<uint32_t>(3 + words.size() + (tail.size() + 1) / 2);
  Put32(out, size);
  Put16(out, function);
  for (uint16_t w : words) Put16(out, w);
  out.insert(out.end(), tail.begin(), tail.end());
  if (tail.size() % 2 != 0) out.push_back(0);
}

}  // namespace

std::vector<uint8_t> WindowsMetafileFromEnhanced(HENHMETAFILE metafile, int32_t pixelsPerInch) {
  if (metafile == nullptr || pixelsPerInch <= 0) return {};
  const ENHMETAHEADER& h = metafile->Header();
  const int32_t wHmm = h.rclFrame.right - h.rclFrame.left;
  const int32_t hHmm = h.rclFrame.bottom - h.rclFrame.top;
  // The frame is in hundredths of a millimetre, so 2540 at 96 per inch gives 96. The upper bound
  // fits a signed 16-bit field.
  const int32_t w = std::clamp(MulDiv(wHmm, pixelsPerInch, 2540), 1, 32767);
  const int32_t ht = std::clamp(MulDiv(hHmm, pixelsPerInch, 2540), 1, 32767);
  // The picture keeps its size; its pixels are capped (a few bytes of
  // metafile may claim a frame of a square kilometre), and the stretch
  // record scales them back up.
  constexpr double kMaxPixels = 1 << 24;
  // The root spreads the cut over both sides: 8192 x 8192 is four times the cap, so scale is 0.5
  // and the bitmap 4096 x 4096.
  const double scale = std::min(1.0, std::sqrt(kMaxPixels / (static_cast<double>(w) * ht)));
  const int32_t bw = std::max(1, static_cast<int32_t>(w * scale));
  const int32_t bh = std::max(1, static_cast<int32_t>(ht * scale));
  TBitmap bmp(bw, bh, pf24bit);
  bmp.Canvas().Brush().SetColor(0xFFFFFF);
  bmp.Canvas().FillRect(RECT{0, 0, bw, bh});
  const RECT target{0, 0, bw, bh};
  PlayEnhMetaFile(bmp.Canvas().Handle(), metafile, &target);
  const std::vector<uint8_t> dib = bmp.SavePackedDib();

  std::vector<uint8_t> body;
  Record(body, 0x0103, {MM_ANISOTROPIC});
  Record(body, 0x020B, {0, 0});
  Record(body, 0x020C, {static_cast<uint16_t>(ht), static_cast<uint16_t>(w)});
  // Parameters run height before width: first the bitmap's own size, then the uncapped size it is
  // stretched to.
  Record(body, 0x0F43,
         {static_cast<uint16_t>(SRCCOPY & 0xFFFF), static_cast<uint16_t>(SRCCOPY >> 16),
          DIB_RGB_COLORS, static_cast<uint16_t>(bh), static_cast<uint16_t>(bw), 0, 0,
          static_cast<uint16_t>(ht), static_cast<uint16_t>(w), 0, 0},
         dib);
  Record(body, 0x0000, {});

  std::vector<uint8_t> out;
  // Placeable header: key, handle, bounds, units per inch, reserved, checksum.
  Put32(out, kPlaceableMetafileKey);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint16_t>(w));
  Put16(out, static_cast<uint16_t>(ht));
  Put16(out, static_cast<uint16_t>(pixelsPerInch));
  Put32(out, 0);
  uint16_t checksum = 0;
  // XOR of the ten words written so far, so the header fields before it must be complete.
  for (size_t i = 0; i < 20; i += 2) checksum ^= static_cast<uint16_t>(out[i] | out[i + 1] << 8);
  Put16(out, checksum);
  uint32_t maxRecord = 0;
  for (size_t at = 0; at + 6 <= body.size();) {
    const uint32_t words = static_cast<uint32_t>(body[at] | body[at + 1] << 8 | body[at + 2] << 16 |
                                                 body[at + 3] << 24);
    maxRecord = std::max(maxRecord, words);
    at += words * 2;
  }
  Put16(out, 1);      // in memory
  Put16(out, 9);      // header words
  Put16(out, 0x300);  // version
  // In words, without the 22-byte placeable header; 18 is this header's own length in bytes.
  Put32(out, static_cast<uint32_t>((18 + body.size()) / 2));
  Put16(out, 0);  // objects
  Put32(out, maxRecord);
  Put16(out, 0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
