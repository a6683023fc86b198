/*
 * Turns BMP files, packed DIBs and device bitmaps into top-down 32-bit images, and writes such
 * images back as DIBs or BMP files. For DIBs, ParseInfo condenses the header, masks and colour
 * table into a TDibLayout; DecodeWithLayout then checks the amount of pixel data before it
 * allocates the image and lets DecodeRows or DecodeRle fill it. Device bitmaps have no header and
 * take a path of their own. Writing goes through EncodeDib, which builds info and bits apart; the
 * packed and file forms join them. Damaged input and unsupported options are raised as
 * EInvalidGraphic.
 */
#include "platform/graphics/bmp_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/graphics/graphic.h"

namespace {

[[noreturn]] void Fail(const std::string& reason) {
  throw EInvalidGraphic("Invalid BMP image: " + reason);
}

// Reads little-endian whatever the host. The offset is compared with the size first, because the
// subtraction would wrap around for an offset past the end; with 10 bytes, offset 9 leaves 1 and
// fails.
uint16_t Get16(std::span<const uint8_t> d, size_t off) {
  if (off > d.size() || d.size() - off < 2) Fail("data is truncated");
  return uint16_t(d[off] | (d[off + 1] << 8));
}
uint32_t Get32(std::span<const uint8_t> d, size_t off) {
  if (off > d.size() || d.size() - off < 4) Fail("data is truncated");
  return uint32_t(d[off]) | (uint32_t(d[off + 1]) << 8) | (uint32_t(d[off + 2]) << 16) |
         (uint32_t(d[off + 3]) << 24);
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// One channel of a bit-field pixel, scaled to 8 bits.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;

  // For the mask 0x07E0 this gives Shift 5 and Max 0x3F. A zero mask is left out because its count
  // of trailing zeros is 32, and shifting a 32-bit value by that much is undefined.
  explicit TChannel(uint32_t mask = 0) : Mask(mask) {
    if (mask) {
      Shift = std::countr_zero(mask);
      Max = mask >> Shift;
    }
  }
  uint8_t Get(uint32_t v) const { return ScaleChannel((v & Mask) >> Shift, Max); }
};

// What the info header and colour table say.
struct TDibLayout {
  int32_t Width = 0;
  int32_t Height = 0;
  bool TopDown = false;
  uint16_t BitCount = 0;
  uint32_t Compression = BI_RGB;
  // Zero means not stated. Only run-length data is cut to this size; plain rows are measured by
  // width, height and depth.
  uint32_t SizeImage = 0;
  uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::vector<RGBQUAD> Palette;
  int32_t XPelsPerMeter = 0;
  int32_t YPelsPerMeter = 0;
  size_t InfoBytes = 0;  // header, masks and colour table
};

// Reads the info header, masks and colour table at the start of `info`.
// With `tableLimit` set (a file's bfOffBits measured from the header), a
// colour table that would reach past it is cut to the entries before it.
TDibLayout ParseInfo(std::span<const uint8_t> info, size_t tableLimit = SIZE_MAX) {
  TDibLayout l;
  uint32_t headerSize = Get32(info, 0);
  size_t entrySize = 4;
  uint32_t clrUsed = 0;
  bool os2 = false;
  // The old 12-byte header has unsigned 16-bit sizes, no compression field and colour entries of
  // three bytes; its rows are bottom-up.
  if (headerSize == kBitmapCoreHeaderSize) {
    l.Width = Get16(info, 4);
    l.Height = Get16(info, 6);
    l.BitCount = Get16(info, 10);
    entrySize = 3;
  } else if (headerSize >= kBitmapInfoHeaderSize && headerSize <= 1024) {
    if (info.size() < headerSize) Fail("header is truncated");
    // Widened to 64 bits so that negating the height cannot overflow: -2147483648 becomes
    // 2147483648, which the range check below refuses.
    int64_t width = int32_t(Get32(info, 4));
    int64_t height = int32_t(Get32(info, 8));
    l.BitCount = Get16(info, 14);
    l.Compression = Get32(info, 16);
    l.SizeImage = Get32(info, 20);
    l.XPelsPerMeter = int32_t(Get32(info, 24));
    l.YPelsPerMeter = int32_t(Get32(info, 28));
    clrUsed = Get32(info, 32);
    os2 = headerSize == 64;
    if (height < 0) {
      l.TopDown = true;
      height = -height;
    }
    if (width > INT32_MAX || height > INT32_MAX) Fail("dimensions out of range");
    l.Width = int32_t(width);
    l.Height = int32_t(height);
    // Longer headers hold the masks inside themselves, the alpha mask from 56 bytes on. Without
    // bit-field compression the values read here are replaced below or not used.
    if (headerSize >= 52) {
      l.Masks[0] = Get32(info, 40);
      l.Masks[1] = Get32(info, 44);
      l.Masks[2] = Get32(info, 48);
    }
    if (headerSize >= 56) l.Masks[3] = Get32(info, 52);
  } else {
    Fail("unsupported header size " + std::to_string(headerSize));
  }
  CheckImageDimensions(l.Width, l.Height, "BMP");

  switch (l.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Fail("unsupported bit count " + std::to_string(l.BitCount));
  }
  const uint32_t kAlphaBitfields = 6;
  bool bitfields = l.Compression == BI_BITFIELDS || l.Compression == kAlphaBitfields;
  // In the 64-byte OS/2 header the codes from 3 up mean other compressions than in Windows
  // headers, so they must not be taken for bit fields.
  if (os2 && l.Compression > BI_RLE4) Fail("unsupported compression");
  if (l.Compression == BI_JPEG || l.Compression == BI_PNG)
    Fail("embedded JPEG or PNG data is not supported");
  if ((l.Compression == BI_RLE8 && l.BitCount != 8) ||
      (l.Compression == BI_RLE4 && l.BitCount != 4) ||
      (bitfields && l.BitCount != 16 && l.BitCount != 32) ||
      (!bitfields && l.Compression > BI_RLE4))
    Fail("compression " + std::to_string(l.Compression) + " does not fit " +
         std::to_string(l.BitCount) + " bits per pixel");
  // Run-length data is laid down from the bottom row upwards, and DecodeRle knows no other order.
  if (l.TopDown && (l.Compression == BI_RLE8 || l.Compression == BI_RLE4))
    Fail("compressed bitmaps cannot be top-down");

  size_t pos = headerSize;
  if (bitfields && headerSize == kBitmapInfoHeaderSize) {
    // The masks follow a 40-byte header.
    int count = l.Compression == kAlphaBitfields ? 4 : 3;
    // Three masks move the colour table to offset 52, four to offset 56. Longer headers already
    // counted theirs in headerSize, so pos stays for them.
    for (int i = 0; i < count; ++i) l.Masks[i] = Get32(info, pos + 4 * i);
    pos += 4 * count;
  }
  if (!bitfields) {
    if (l.BitCount == 16) {
      l.Masks[0] = 0x7C00;
      l.Masks[1] = 0x03E0;
      l.Masks[2] = 0x001F;
      l.Masks[3] = 0;
    } else if (l.BitCount >= 24) {
      l.Masks[0] = 0xFF0000;
      l.Masks[1] = 0x00FF00;
      l.Masks[2] = 0x0000FF;
      // The fourth byte of plain 32-bit pixels is treated as possible alpha; DecodeRows finds out
      // from the pixels whether it is used.
      l.Masks[3] = l.BitCount == 32 ? 0xFF000000u : 0;
    }
  }
  // A 16-bit pixel has no bits above the low 16, so an alpha mask reaching higher counts as none.
  if (l.BitCount == 16 && l.Masks[3] > 0xFFFF) l.Masks[3] = 0;

  // Colour table: indexed depths need one; deeper ones may carry an
  // optional table, which is skipped.
  uint64_t entries;
  if (entrySize == 3) {
    entries = l.BitCount <= 8 ? (uint64_t{1} << l.BitCount) : 0;
  } else {
    // A count of zero stands for the full table of the depth, such as 256 entries at 8 bits, and
    // for no table at the deeper formats.
    entries = clrUsed ? clrUsed : (l.BitCount <= 8 ? (uint64_t{1} << l.BitCount) : 0);
    uint64_t allowed = l.BitCount <= 8 ? (uint64_t{1} << l.BitCount) : 256;
    if (entries > allowed)
      Fail("colour table of " + std::to_string(entries) + " entries is too large");
  }
  if (tableLimit != SIZE_MAX) {
    // Pixel data at file offset 118 gives a limit of 104. Behind a 40-byte header that leaves 64
    // bytes, so a table of 256 four-byte entries is cut to 16.
    uint64_t fit = tableLimit > pos ? (tableLimit - pos) / entrySize : 0;
    entries = std::min(entries, fit);
  }
  // Entries number at most 256 here, so the sum cannot overflow, and passing this check also means
  // that InfoBytes lies within the data.
  if (pos + entries * entrySize > info.size()) Fail("colour table is truncated");
  if (l.BitCount <= 8) {
    l.Palette.resize(size_t(entries));
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* e = info.data() + pos + i * entrySize;
      l.Palette[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
  }
  // Advances past the table even when it was not stored, since in a packed bitmap the pixels begin
  // right after it.
  pos += size_t(entries) * entrySize;
  l.InfoBytes = pos;
  return l;
}

TDibImage NewImage(const TDibLayout& l) {
  TDibImage img;
  img.Width = l.Width;
  img.Height = l.Height;
  img.BitCount = l.BitCount;
  img.Palette = l.Palette;
  img.XPelsPerMeter = l.XPelsPerMeter;
  img.YPelsPerMeter = l.YPelsPerMeter;
  // Remembered so that the image can be written back in the same 16-bit layout; other masks leave
  // it false.
  img.Is555 =
      l.BitCount == 16 && l.Masks[0] == 0x7C00 && l.Masks[1] == 0x03E0 && l.Masks[2] == 0x001F;
  img.Pixels.assign(size_t(l.Width) * size_t(l.Height), kOpaqueBlack);
  return img;
}

// Colours of the table as pixels; indices past its end read as black.
std::vector<uint32_t> PaletteLookup(const std::vector<RGBQUAD>& palette, uint16_t bitCount) {
  // Sized for the depth and not for the table, so that the row loops can look up whatever index
  // the bits hold without a check of their own.
  std::vector<uint32_t> lut(size_t{1} << bitCount, kOpaqueBlack);
  for (size_t i = 0; i < palette.size() && i < lut.size(); ++i) lut[i] = QuadToPixel(palette[i]);
  return lut;
}

void DecodeIndexedRow(const uint8_t* src, uint32_t* dst, int32_t width, uint16_t bitCount,
                      const std::vector<uint32_t>& lut) {
  if (bitCount == 8) {
    for (int32_t x = 0; x < width; ++x) dst[x] = lut[src[x]];
  } else if (bitCount == 4) {
    // The left pixel sits in the high bits: the byte 0xA3 gives index 10 and then 3. With 1 bit
    // per pixel the leftmost is bit 7.
    for (int32_t x = 0; x < width; ++x) dst[x] = lut[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
  } else {
    for (int32_t x = 0; x < width; ++x) dst[x] = lut[(src[x >> 3] >> (7 - (x & 7))) & 1];
  }
}

// Uncompressed rows.
void DecodeRows(const TDibLayout& l, std::span<const uint8_t> bits, TDibImage& img) {
  uint32_t rowBytes = DibRowBytes(uint32_t(l.Width), l.BitCount);
  if (rowBytes == 0 || uint64_t(rowBytes) * uint64_t(l.Height) > bits.size())
    Fail("pixel data is truncated");
  std::vector<uint32_t> lut;
  if (l.BitCount <= 8) lut = PaletteLookup(l.Palette, l.BitCount);
  TChannel r(l.Masks[0]), g(l.Masks[1]), b(l.Masks[2]), a(l.Masks[3]);
  bool alphaSeen = false;
  for (int32_t y = 0; y < l.Height; ++y) {
    // Each row's start is worked out afresh because rows may end in padding that the pixel loops
    // do not step over.
    const uint8_t* src = bits.data() + size_t(rowBytes) * size_t(y);
    uint32_t* dst = img.Row(l.TopDown ? y : l.Height - 1 - y);
    if (l.BitCount <= 8) {
      DecodeIndexedRow(src, dst, l.Width, l.BitCount, lut);
    } else if (l.BitCount == 24) {
      for (int32_t x = 0; x < l.Width; ++x, src += 3) dst[x] = MakePixel(src[2], src[1], src[0]);
    } else if (l.BitCount == 32 && l.Masks[0] == 0xFF0000 && l.Masks[1] == 0xFF00 &&
               l.Masks[2] == 0xFF) {
      // The common layout: bytes B, G, R, A; alpha stays straight until
      // it is known whether the file uses it.
      for (int32_t x = 0; x < l.Width; ++x, src += 4) {
        uint8_t av = l.Masks[3] ? src[3] : 255;
        alphaSeen |= av != 0;
        dst[x] = MakePixel(src[2], src[1], src[0], av);
      }
    } else {
      // Either 2 or 4, since the indexed and 24-bit depths were handled above.
      int step = l.BitCount / 8;
      for (int32_t x = 0; x < l.Width; ++x, src += step) {
        uint32_t v = step == 2 ? uint32_t(src[0] | (src[1] << 8))
                               : uint32_t(src[0]) | (uint32_t(src[1]) << 8) |
                                     (uint32_t(src[2]) << 16) | (uint32_t(src[3]) << 24);
        uint8_t av = a.Mask ? a.Get(v) : 255;
        alphaSeen |= av != 0;
        dst[x] = MakePixel(r.Get(v), g.Get(v), b.Get(v), av);
      }
    }
  }
  if (l.Masks[3] == 0 || l.BitCount <= 8) return;
  // Files that leave the alpha bits at zero mean an opaque picture.
  bool anyTranslucent = false;
  // Alpha can be judged only after all rows are read. If each alpha was 0, the pixels become
  // opaque; if one was 128, the zeros are real transparency and every pixel below 255 is
  // premultiplied. HasAlpha is set only in the second case.
  for (uint32_t& p : img.Pixels) {
    if (!alphaSeen) {
      p |= 0xFF000000u;
    } else if (PixelAlpha(p) != 255) {
      anyTranslucent = true;
      p = PremultiplyPixel(PixelRed(p), PixelGreen(p), PixelBlue(p), PixelAlpha(p));
    }
  }
  img.HasAlpha = anyTranslucent;
}

// Run-length encoded rows (bottom-up). Runs and literal stretches that
// leave the row, moves past the picture and data that ends inside a
// command are damage.
void DecodeRle(const TDibLayout& l, std::span<const uint8_t> bits, TDibImage& img) {
  bool four = l.Compression == BI_RLE4;
  std::vector<uint32_t> lut = PaletteLookup(l.Palette, l.BitCount);
  // Pixels that moves and early line ends skip keep colour 0 of the table.
  std::fill(img.Pixels.begin(), img.Pixels.end(), lut[0]);
  size_t size = bits.size();
  if (l.SizeImage != 0 && l.SizeImage < size) size = l.SizeImage;
  const uint8_t* d = bits.data();
  int64_t x = 0, y = 0;
  size_t pos = 0;
  // y counts rows from the bottom while the image is stored top-down, hence the flip. There is no
  // range check here: each caller has to make sure beforehand that its whole stretch fits the row.
  auto put = [&](uint8_t index) { img.Row(int32_t(l.Height - 1 - y))[x++] = lut[index]; };
  // A command takes two bytes. Data that stops between commands, without an end-of-bitmap mark, is
  // accepted and the rest stays background.
  while (pos + 2 <= size) {
    uint8_t count = d[pos], value = d[pos + 1];
    pos += 2;
    if (count > 0) {
      if (y >= l.Height || x + count > l.Width) Fail("run leaves the picture");
      // In 4-bit mode the two halves of the value alternate: count 5 with 0x1A draws 1, 10, 1, 10,
      // 1.
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 0xF : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // move
      if (pos + 2 > size) Fail("compressed data is truncated");
      x += d[pos];
      y += d[pos + 1];
      pos += 2;
      // Standing just past the last column or row is allowed, as nothing is drawn yet; the next
      // run or literal stretch checks again.
      if (x > l.Width || y > l.Height) Fail("move leaves the picture");
    } else {  // literal stretch
      size_t bytes = four ? (value + 1u) / 2 : value;
      // Literal data is padded to an even length: five 4-bit pixels take 3 bytes and one of
      // padding.
      size_t padded = (bytes + 1) & ~size_t{1};
      if (pos + bytes > size) Fail("compressed data is truncated");
      if (y >= l.Height || x + value > l.Width) Fail("literal run leaves the picture");
      for (int i = 0; i < value; ++i) {
        uint8_t byte = d[pos + (four ? i / 2 : i)];
        put(four ? ((i & 1) ? byte & 0xF : byte >> 4) : byte);
      }
      // The last padding byte may be missing at the end of the data, so the step is held to what
      // is left.
      pos += std::min(padded, size - pos);
    }
  }
}

TDibImage DecodeWithLayout(const TDibLayout& l, std::span<const uint8_t> bits) {
  const bool rle = l.Compression == BI_RLE8 || l.Compression == BI_RLE4;
  if (rle) {
    // Runs, moves and line ends leave areas to the background, but a few
    // bytes claiming a gigabyte of pixels are damage.
    uint64_t size = bits.size();
    // The same cut as in DecodeRle, so that the plausibility check counts only the bytes that will
    // be decoded.
    if (l.SizeImage != 0 && l.SizeImage < size) size = l.SizeImage;
    CheckImageBacking(l.Width, l.Height, size, "BMP");
  } else {
    // The rows must all be there before the picture is made.
    const uint32_t rowBytes = DibRowBytes(uint32_t(l.Width), l.BitCount);
    if (rowBytes == 0 || uint64_t(rowBytes) * uint64_t(l.Height) > bits.size())
      Fail("pixel data is truncated");
  }
  TDibImage img = NewImage(l);
  if (rle)
    DecodeRle(l, bits, img);
  else
    DecodeRows(l, bits, img);
  return img;
}

// Entries a palette for the depth may use.
std::vector<RGBQUAD> PaletteForDepth(const TDibImage& image, uint16_t bitCount) {
  // The image's own table is used if it fits the depth; an image with 256 colours written at 4
  // bits gets the default table instead.
  if (!image.Palette.empty() && image.Palette.size() <= (size_t{1} << bitCount))
    return image.Palette;
  return DefaultPalette(bitCount);
}

void IndexRow(const uint32_t* src, int32_t width, TPaletteMatcher& match, uint8_t* out) {
  for (int32_t x = 0; x < width; ++x) out[x] = match.IndexOf(UnpremultiplyPixel(src[x]));
}

// Run-length encoding of one row of indices. Runs of at least three equal
// values (or any repeat in 4-bit mode) are encoded; the rest goes out in
// literal stretches of at least three values, or as short runs.
void EncodeRleRow(const std::vector<uint8_t>& idx, bool four, std::vector<uint8_t>& out) {
  size_t n = idx.size(), i = 0;
  // Length of the run of equal values at a position, held to 255 because the count is stored in
  // one byte.
  auto runLength = [&](size_t at) {
    size_t j = at;
    while (j < n && idx[j] == idx[at] && j - at < 255) ++j;
    return j - at;
  };
  while (i < n) {
    size_t run = runLength(i);
    // The threshold is three at both depths. As a shorter run always enters the literal loop
    // below, each pass moves on by at least one value.
    if (run >= 3) {
      out.push_back(uint8_t(run));
      out.push_back(four ? uint8_t((idx[i] << 4) | idx[i]) : idx[i]);
      i += run;
      continue;
    }
    size_t start = i;
    while (i < n && i - start < 255 && runLength(i) < 3) ++i;
    size_t len = i - start;
    // After a zero byte the values 0, 1 and 2 are commands, so a stretch this short cannot be a
    // literal. For 1 2 3 3 3, the 1 and the 2 become runs of one and the three 3s a run of their
    // own.
    if (len < 3) {
      for (size_t k = start; k < i; ++k) {
        out.push_back(1);
        out.push_back(four ? uint8_t(idx[k] << 4) : idx[k]);
      }
      continue;
    }
    out.push_back(0);
    out.push_back(uint8_t(len));
    size_t bytes = 0;
    if (four) {
      // Two indices share a byte, the first in the high half; an odd last one is paired with 0.
      for (size_t k = start; k < i; k += 2, ++bytes)
        out.push_back(uint8_t((idx[k] << 4) | (k + 1 < i ? idx[k + 1] : 0)));
    } else {
      out.insert(out.end(), idx.begin() + ptrdiff_t(start), idx.begin() + ptrdiff_t(i));
      bytes = len;
    }
    // Makes the stretch even, matching the padding DecodeRle steps over.
    if (bytes & 1) out.push_back(0);
  }
}

}  // namespace

TDibImage DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
  return DecodeWithLayout(ParseInfo(info), bits);
}

TDibImage DecodePackedDib(std::span<const uint8_t> data) {
  TDibLayout l = ParseInfo(data);
  // The pixels follow the info directly: a 40-byte header with 256 entries puts them at offset
  // 1064.
  return DecodeWithLayout(l, data.subspan(l.InfoBytes));
}

TDibImage DecodeBmpFile(std::span<const uint8_t> data) {
  // The file header plus four bytes, so that the size field of the info header can be read for the
  // offset check below.
  if (data.size() < kBitmapFileHeaderSize + 4) Fail("data is truncated");
  if (Get16(data, 0) != kBitmapFileType) Fail("the file does not start with \"BM\"");
  uint32_t offBits = Get32(data, 10);
  std::span<const uint8_t> info = data.subspan(kBitmapFileHeaderSize);
  // Zero means no offset is given, and the pixels are taken to follow the colour table. Any other
  // offset must lie behind the info header, at 54 or more for one of 40 bytes, and within the
  // file.
  if (offBits != 0 &&
      (offBits < uint64_t{kBitmapFileHeaderSize} + Get32(info, 0) || offBits > data.size()))
    Fail("pixel data offset " + std::to_string(offBits) + " is out of range");
  TDibLayout l =
      ParseInfo(info, offBits ? size_t(offBits) - kBitmapFileHeaderSize : size_t(SIZE_MAX));
  size_t start = offBits ? size_t(offBits) : kBitmapFileHeaderSize + l.InfoBytes;
  if (start > data.size()) Fail("pixel data is missing");
  return DecodeWithLayout(l, data.subspan(start));
}

TDibImage DecodeDeviceBitmap(int32_t width, int32_t height, int planes, int bitsPerPixel,
                             int32_t widthBytes, std::span<const uint8_t> bits) {
  CheckImageDimensions(width, height, "BMP");
  bool planar = planes > 1;
  if (planes < 1 || planes > 8 || (planar && bitsPerPixel != 1))
    Fail("unsupported device bitmap of " + std::to_string(planes) + " planes");
  if (!planar && bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 &&
      bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
    Fail("unsupported device bitmap of " + std::to_string(bitsPerPixel) + " bits per pixel");
  // The least a row can take, rounded up to whole bytes: 10 pixels of 1 bit need 2. The caller's
  // widthBytes may be larger and sets the distance between rows.
  uint64_t minWidthBytes = (uint64_t(width) * uint64_t(bitsPerPixel) + 7) / 8;
  if (widthBytes <= 0 || uint64_t(widthBytes) < minWidthBytes)
    Fail("row width of " + std::to_string(widthBytes) + " bytes is too small");
  uint64_t needed = uint64_t(widthBytes) * uint64_t(planes) * uint64_t(height);
  if (needed > bits.size()) Fail("device bitmap data is truncated");

  int indexBits = planar ? planes : bitsPerPixel;
  TDibImage img;
  img.Width = width;
  img.Height = height;
  img.Pixels.resize(size_t(width) * size_t(height));
  if (indexBits <= 8) {
    // Depths between the DIB ones are rounded up, so three planes make a 4-bit image.
    img.BitCount = uint16_t(indexBits <= 1 ? 1 : indexBits <= 4 ? 4 : 8);
    img.Palette = DefaultPalette(img.BitCount);
  } else {
    img.BitCount = uint16_t(bitsPerPixel);
    img.Is555 = bitsPerPixel == 16;
  }
  std::vector<uint32_t> lut;
  // Built with 256 entries although the default table may be shorter, so every index of up to 8
  // planes has a place.
  if (indexBits <= 8) lut = PaletteLookup(img.Palette, 8);
  TChannel r(0x7C00), g(0x03E0), b(0x001F);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bits.data() + size_t(widthBytes) * size_t(planes) * size_t(y);
    uint32_t* dst = img.Row(y);
    if (planar) {
      for (int32_t x = 0; x < width; ++x) {
        unsigned index = 0;
        // Plane p supplies bit p of the index: a pixel set in planes 0 and 2 only has index 5.
        for (int p = 0; p < planes; ++p)
          index |=
              unsigned((row[size_t(p) * size_t(widthBytes) + size_t(x >> 3)] >> (7 - (x & 7))) & 1)
              << p;
        dst[x] = lut[index];
      }
    } else if (bitsPerPixel <= 8) {
      DecodeIndexedRow(row, dst, width, uint16_t(bitsPerPixel), lut);
    } else if (bitsPerPixel == 16) {
      for (int32_t x = 0; x < width; ++x) {
        uint32_t v = uint32_t(row[2 * x] | (row[2 * x + 1] << 8));
        dst[x] = MakePixel(r.Get(v), g.Get(v), b.Get(v));
      }
    } else {
      size_t step = size_t(bitsPerPixel / 8);
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + step * size_t(x);
        // The fourth byte of 32-bit pixels is not read.
        dst[x] = MakePixel(p[2], p[1], p[0]);
      }
    }
  }
  return img;
}

TEncodedDib EncodeDib(const TDibImage& image, const TDibEncodeOptions& options) {
  uint16_t bc = options.BitCount;
  if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32)
    throw EInvalidGraphic("Cannot write a bitmap of " + std::to_string(bc) + " bits per pixel");
  bool rle = options.Compression == BI_RLE8 || options.Compression == BI_RLE4;
  if ((options.Compression == BI_RLE8 && bc != 8) || (options.Compression == BI_RLE4 && bc != 4) ||
      (!rle && options.Compression != BI_RGB))
    throw EInvalidGraphic("Cannot write this compression at " + std::to_string(bc) +
                          " bits per pixel");
  if (image.Width <= 0 || image.Height <= 0) throw EInvalidGraphic("Cannot write an empty bitmap");
  // Bit fields are not asked for through Compression, which is refused above; they follow from 16
  // bits without Is555.
  bool bitfields = bc == 16 && !options.Is555;
  bool topDown = options.TopDown && !rle;
  std::vector<RGBQUAD> palette;
  if (bc <= 8) palette = PaletteForDepth(image, bc);

  TEncodedDib dib;
  const int32_t w = image.Width, h = image.Height;
  uint32_t rowBytes = DibRowBytes(uint32_t(w), bc);
  if (rle) {
    TPaletteMatcher match(palette);
    std::vector<uint8_t> idx(size_t(w), 0);
    // Bottom row first, the order DecodeRle expects. Every row closes with a line end, the top one
    // with the end-of-bitmap mark instead.
    for (int32_t y = h - 1; y >= 0; --y) {
      IndexRow(image.Row(y), w, match, idx.data());
      EncodeRleRow(idx, bc == 4, dib.Bits);
      dib.Bits.push_back(0);
      dib.Bits.push_back(y == 0 ? 1 : 0);  // end of line, or of the bitmap
    }
  } else {
    // Zeroed because the packed indices are merged in with OR, and so that row padding comes out
    // as zeros.
    dib.Bits.assign(size_t(rowBytes) * size_t(h), 0);
    std::unique_ptr<TPaletteMatcher> match;
    std::vector<uint8_t> idx;
    if (bc <= 8) {
      match = std::make_unique<TPaletteMatcher>(palette);
      idx.resize(size_t(w));
    }
    for (int32_t y = 0; y < h; ++y) {
      const uint32_t* src = image.Row(y);
      uint8_t* dst = dib.Bits.data() + size_t(rowBytes) * size_t(topDown ? y : h - 1 - y);
      if (bc <= 8) {
        IndexRow(src, w, *match, idx.data());
        int per = 8 / bc;
        // Puts the first pixel in the highest bits: at 4 bits the shifts are 4 and 0, at 1 bit
        // they run from 7 down to 0.
        for (int32_t x = 0; x < w; ++x)
          dst[x / per] |= uint8_t(idx[size_t(x)] << ((per - 1 - x % per) * bc));
      } else if (bc == 16) {
        for (int32_t x = 0; x < w; ++x) {
          uint32_t p = UnpremultiplyPixel(src[x]);
          // White becomes 0xFFFF in the 5-6-5 layout and 0x7FFF in the 5-5-5 one.
          uint16_t v = bitfields ? uint16_t(((PixelRed(p) >> 3) << 11) |
                                            ((PixelGreen(p) >> 2) << 5) | (PixelBlue(p) >> 3))
                                 : uint16_t(((PixelRed(p) >> 3) << 10) |
                                            ((PixelGreen(p) >> 3) << 5) | (PixelBlue(p) >> 3));
          dst[2 * x] = uint8_t(v);
          dst[2 * x + 1] = uint8_t(v >> 8);
        }
      } else if (bc == 24) {
        for (int32_t x = 0; x < w; ++x, dst += 3) {
          uint32_t p = UnpremultiplyPixel(src[x]);
          dst[0] = PixelBlue(p);
          dst[1] = PixelGreen(p);
          dst[2] = PixelRed(p);
        }
      } else {
        for (int32_t x = 0; x < w; ++x) {
          uint32_t p = UnpremultiplyPixel(src[x]);
          // Alpha is written straight, not premultiplied, as DecodeRows expects it. Copying the
          // word relies on its bytes lying in memory as B, G, R, A.
          std::memcpy(dst + 4 * x, &p, 4);
        }
      }
    }
  }

  // Built after the bits because the header states their size, which for run-length data is known
  // only once they are encoded.
  std::vector<uint8_t>& info = dib.Info;
  Put32(info, kBitmapInfoHeaderSize);
  Put32(info, uint32_t(w));
  // A negative height marks top-down rows.
  Put32(info, uint32_t(topDown ? -h : h));
  Put16(info, 1);
  Put16(info, bc);
  Put32(info, bitfields ? BI_BITFIELDS : options.Compression);
  Put32(info, uint32_t(dib.Bits.size()));
  Put32(info, uint32_t(image.XPelsPerMeter));
  Put32(info, uint32_t(image.YPelsPerMeter));
  Put32(info, uint32_t(palette.size()));
  Put32(info, 0);
  // The masks stand between the 40-byte header and the colour table, where ParseInfo looks for
  // them.
  if (bitfields) {
    Put32(info, 0xF800);
    Put32(info, 0x07E0);
    Put32(info, 0x001F);
  }
  for (const RGBQUAD& q : palette) {
    info.push_back(q.rgbBlue);
    info.push_back(q.rgbGreen);
    info.push_back(q.rgbRed);
    info.push_back(0);
  }
  return dib;
}

std::vector<uint8_t> EncodePackedDib(const TDibImage& image, const TDibEncodeOptions& options) {
  TEncodedDib dib = EncodeDib(image, options);
  dib.Info.insert(dib.Info.end(), dib.Bits.begin(), dib.Bits.end());
  // The explicit move is needed because a member of a local object would otherwise be copied on
  // return.
  return std::move(dib.Info);
}

std::vector<uint8_t> EncodeBmpFile(const TDibImage& image, const TDibEncodeOptions& options) {
  TEncodedDib dib = EncodeDib(image, options);
  uint64_t total = uint64_t(kBitmapFileHeaderSize) + dib.Info.size() + dib.Bits.size();
  // The file header stores the total size in 32 bits.
  if (total > UINT32_MAX) throw EInvalidGraphic("Bitmap is too large for a BMP file");
  std::vector<uint8_t> out;
  out.reserve(size_t(total));
  Put16(out, kBitmapFileType);
  Put32(out, uint32_t(total));
  Put16(out, 0);
  Put16(out, 0);
  // Offset of the pixels from the start of the file: with 16 colours it is 14 + 40 + 64 = 118.
  Put32(out, uint32_t(kBitmapFileHeaderSize + dib.Info.size()));
  out.insert(out.end(), dib.Info.begin(), dib.Info.end());
  out.insert(out.end(), dib.Bits.begin(), dib.Bits.end());
  return out;
}
