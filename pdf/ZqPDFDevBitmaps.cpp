// Bitmaps of the PDF device: the device-independent bitmaps of metafile
// records (every depth the records use, run-length coded 8-bit bitmaps
// too), bitmap handles and bitmap objects, and the page thumbnails. A
// bitmap is checked against the bytes its header needs before a pixel is
// read; its rows are written top row first whatever order they came in.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevImageWriter.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/dib.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/metafile.h"
#include "platform/gdi/gdi_objects.h"

using namespace zq_pdf_images;

namespace {

// Treated just like BI_BITFIELDS: the three colour masks are read and alpha plays no part.
constexpr uint32_t kAlphaBitfields = 6;

// The channel of a bit-field mask, widened to 8 bits.
struct TChannel {
  uint32_t Mask = 0;
  // Position of the lowest set bit; the green mask 0x03E0 gives Shift 5 and Bits 5.
  int Shift = 0;
  int Bits = 0;
  explicit TChannel(uint32_t m) : Mask(m) {
    // Without this return the search for the lowest set bit would never end on an empty mask. Bits
    // stays 0, and Get answers 0 for such a channel.
    if (m == 0) return;
    while (((m >> Shift) & 1) == 0) ++Shift;
    while (Shift + Bits < 32 && ((m >> (Shift + Bits)) & 1) != 0) ++Bits;
  }
  uint8_t Get(uint32_t v) const {
    if (Bits == 0) return 0;
    const uint32_t c = (v & Mask) >> Shift;
    // Wide channels keep their top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255. A 5-bit 31 takes
    // the other way and becomes 31 << 3 = 248.
    if (Bits >= 8) return static_cast<uint8_t>(c >> (Bits - 8));
    // Shifted left as the 5-bit colours are; the top bits fill the gap
    // only where the default 5-5-5 rule does not apply.
    return static_cast<uint8_t>(c << (8 - Bits));
  }
};

uint32_t Read32(const uint8_t* p) {
  uint32_t v;
  // Copied because the pointer may not be aligned for a 32-bit read; the value comes in the host's
  // byte order.
  std::memcpy(&v, p, 4);
  return v;
}

// RLE8 data decoded into palette indexes, memory rows of Width bytes.
// Runs, ends of line and moves are clipped to the bitmap; data that ends
// inside an absolute run or a move is refused.
bool DecodeRLE8(const uint8_t* data, uint64_t size, int64_t W, int64_t H, std::vector<uint8_t>& out) {
  // Pixels that no run reaches, through moves or short rows, keep index 0 and so get the first
  // palette colour.
  out.assign(static_cast<size_t>(W * H), 0);
  int64_t x = 0, y = 0;
  uint64_t i = 0;
  auto put = [&](uint8_t v) {
    // The column moves on even when nothing is stored, so a run that is too long is cut at the
    // right edge and does not wrap into the next row.
    if (x < W && y < H) out[static_cast<size_t>(y * W + x)] = v;
    ++x;
  };
  // Commands come in pairs of bytes. Data that runs out between commands, with no end mark, is
  // accepted as it stands.
  while (i + 2 <= size) {
    const uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // move
      if (i + 2 > size) return false;
      // The offsets are unsigned, so a move goes right and forward through the rows, never back.
      x += data[i];
      y += data[i + 1];
      i += 2;
    } else {  // absolute run, padded to an even length
      const uint64_t n = value;
      if (i + n > size) return false;
      for (uint64_t k = 0; k < n; ++k) put(data[i + k]);
      // The bytes 00 03 05 06 07 00 hold a run of three and one padding byte, so four are skipped
      // after the pair. A missing last padding byte is harmless: the position then lies past the
      // end and the loop stops.
      i += n + (n & 1);
    }
    if (y >= H) break;
  }
  return true;
}

}  // namespace

// ---- Cropping ----

bool TZqPDFDevice::CropDIBits(uint8_t* bits, TZqBitmapInfo& Info, int32_t x, int32_t y, int32_t w,
                              int32_t h) {
  const int64_t W = Info.biWidth;
  // Widened before the sign changes, because the lowest 32-bit value has no positive counterpart.
  const int64_t H = Info.biHeight < 0 ? -int64_t{Info.biHeight} : Info.biHeight;
  if (bits == nullptr || W < 1 || H < 1 || w < 1 || h < 1) return false;
  if (x == 0 && y == 0 && w >= W && h >= H) return true;
  // The wanted rectangle is cut to the bitmap, and one that misses it altogether returns false
  // with bits and header untouched. Rows are counted in memory order, so in a bottom-up bitmap y =
  // 0 is the lowest picture row.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + w, W), y1 = std::min<int64_t>(int64_t{y} + h, H);
  if (x0 >= x1 || y0 >= y1) return false;
  // The pixels must be 24-bit with rows padded to 4 bytes: a width of 5 takes 15 bytes and a
  // stride of 16.
  const int64_t oldStride = (W * 3 + 3) & ~int64_t{3};
  const int64_t nw = x1 - x0, nh = y1 - y0;
  const int64_t newStride = (nw * 3 + 3) & ~int64_t{3};
  // Destination rows never lie after their source rows, so moving them in
  // order from the first keeps every source row intact until it is read.
  for (int64_t r = 0; r < nh; ++r)
    std::memmove(bits + r * newStride, bits + (y0 + r) * oldStride + x0 * 3,
                 static_cast<size_t>(nw * 3));
  Info.biWidth = static_cast<int32_t>(nw);
  // The sign is kept because it tells the caller in which direction the rows run.
  Info.biHeight = static_cast<int32_t>(Info.biHeight < 0 ? -nh : nh);
  Info.biSizeImage = static_cast<uint32_t>(newStride * nh);
  return true;
}

// ---- Bitmap records ----

int32_t TZqPDFDevice::PSStretchDIBits(bool has_pal, float x, float y, float w, float h, int32_t sx,
                                      int32_t sy, int32_t sw, int32_t sh, bool DoCropToSource,
                                      const void* bits, const TZqBitmapInfo* pInfo,
                                      const TZqPalletteEntry* POrgColors, uint32_t rop,
                                      TPSStretchModes modes) {
  // The opacity of this record applies to this record's image alone: when
  // no image comes of it, the mask it asked for is dropped again.
  struct TOpacity {
    TZqPDFDevice& D;
    // True while a mask has been asked for and no image has taken it. The destructor then covers
    // each early return below, and success clears the flag near the end.
    bool Pending = false;
    ~TOpacity() {
      if (Pending && D.FCurrMaskImage != nullptr) {
        D.FCurrMaskImage = nullptr;
        D.FNextAddBitmapIsMaskID = 0;
      }
    }
  } opacity{*this};
  if (modes.Contains(zqIsAlpha) && !FDeviceModesEx.Contains(zqProhibitStretchDIBitsWithMask)) {
    // The opacity travels in bits 16 to 23 of the raster operation: 0x00800000 gives 128. The
    // values 0, 254 and 255 ask for no mask.
    const int32_t alpha = static_cast<int32_t>((rop >> 16) & 0xFF);
    if (alpha >= 1 && alpha <= 253) {
      NextAddBitmapIsMask(alpha);
      opacity.Pending = true;
    }
  }
  std::string cloneName;
  if (!FImageCloneName.empty() && !modes.Contains(zqPaintImageInBackroundColor)) {
    // An image already known by this name is drawn again without looking at the bitmap. The guard
    // above then drops the pending mask, as no new image is there to take it.
    cloneName = TakeImageCloneName();
    const int32_t known = FindImageClone(cloneName);
    if (known > 0) {
      if (!modes.Contains(zqDontPaintImage)) DrawXObject(known, x, y, w, h, false);
      return known;
    }
  }
  // Written as a negated comparison so that a NaN size is refused too. Negative sizes pass, as the
  // absolute value is what counts.
  if (!(std::fabs(w) >= 0.01f && std::fabs(h) >= 0.01f) || pInfo == nullptr || bits == nullptr)
    return 0;
  const int64_t asw = std::abs(int64_t{sw}), ash = std::abs(int64_t{sh});
  if (pInfo->biSize > 1024 || asw < 1 || ash < 1 || asw > 100000 || ash > 100000) return 0;

  auto refuse = [this] {
    Error(2, "Invalid bitmap");
    return 0;
  };
  // ---- What the header describes, checked before any pixel is read ----
  const TZqBitmapInfo& head = *pInfo;
  const int64_t W = head.biWidth;
  const bool topDown = head.biHeight < 0;
  const int64_t H = topDown ? -int64_t{head.biHeight} : head.biHeight;
  const uint16_t depth = head.biBitCount;
  const uint32_t comp = head.biCompression;
  if (W < 1 || H < 1 || static_cast<uint64_t>(W) * static_cast<uint64_t>(H) > kZqMaxImagePixels)
    return refuse();
  const bool bitfields = comp == BI_BITFIELDS || comp == kAlphaBitfields;
  const bool rle8 = comp == BI_RLE8;
  const bool depthOK = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 ||
                       depth == 32;
  // Run-length data is taken only as 8-bit and bottom-up, and bit fields only with 16 or 32 bits;
  // any other pairing is refused.
  if (!depthOK || (comp != BI_RGB && !(rle8 && depth == 8 && !topDown) &&
                   !(bitfields && (depth == 16 || depth == 32))))
    return refuse();
  const uint64_t srcRow = DibRowBytes(static_cast<uint32_t>(W), depth);
  // Computed in 64 bits, and bounded so that the row offsets and buffer sizes below stay within
  // range.
  if (srcRow == 0 || srcRow * static_cast<uint64_t>(H) > (uint64_t{1} << 31)) return refuse();
  // The length of run-length data does not follow from width and height, so the header has to
  // state it.
  if (rle8 && (head.biSizeImage == 0 || head.biSizeImage > (uint64_t{1} << 30))) return refuse();
  const auto* src = static_cast<const uint8_t*>(bits);
  // The colours or bit-field masks come from the separate table when the caller passes one, else
  // from right behind the 40-byte header.
  const auto* table = POrgColors != nullptr ? reinterpret_cast<const uint8_t*>(POrgColors)
                                            : reinterpret_cast<const uint8_t*>(pInfo) + 40;

  // ---- The palette ----
  std::vector<RGBQUAD> pal;
  if (depth <= 8) {
    const uint32_t most = 1u << depth;
    if (head.biClrUsed > most) return refuse();
    // Zero colours in the header means the full set for the depth, such as 256 for 8 bits.
    const uint32_t n = head.biClrUsed != 0 ? head.biClrUsed : most;
    if (has_pal) {
      for (uint32_t i = 0; i < n; ++i)
        pal.push_back(RGBQUAD{table[4 * i], table[4 * i + 1], table[4 * i + 2], 0});
    } else if (depth > 1) {
      // A bitmap without colours of its own borrows those of the palette selected in the device
      // context.
      const auto* logical =
          dynamic_cast<const TZqDvPalette*>(FGDIObjects->GetObjects(DCData()->fPalette));
      if (logical != nullptr && DCData()->fPalette != 0) {
        // Count may be negative or larger than the stored colours, so the smallest of the three
        // limits decides.
        const size_t count = std::min<size_t>(
            {logical->Colors.size(), static_cast<size_t>(std::max(logical->Count, 0)), most});
        for (size_t i = 0; i < count; ++i) {
          const TZqPalletteEntry& e = logical->Colors[i];
          pal.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
        }
      }
      if (pal.empty()) {
        // No colours anywhere: a grey ramp over the depth's indexes.
        for (uint32_t i = 0; i < most; ++i) {
          // For 4 bits this gives steps of 17, so index 5 becomes 85; for 8 bits the index is its
          // own grey.
          const auto g = static_cast<uint8_t>(i * 255 / (most - 1));
          pal.push_back(RGBQUAD{g, g, g, 0});
        }
      }
    }
  }

  std::string rows;       // the image's rows, top row first
  std::string format;     // format lines of the dictionary
  int64_t OW = W, OH = H; // size written
  bool jpeg = false;
  const bool transparent = FTransparentBIT;
  const uint32_t keyColor = static_cast<uint32_t>(FTransparentBitColor) & 0xFFFFFF;

  if (depth == 1) {
    // Source rows are padded and output rows only fill up the last byte: a width of 10 takes 2
    // bytes here.
    const int64_t outRow = (W + 7) / 8;
    rows.resize(static_cast<size_t>(outRow * H));
    // With encryption on, no colour string goes into the dictionary; the bits are then written as
    // grey.
    const bool indexed = has_pal && pal.size() >= 2 && FEncryptInfo == nullptr;
    const bool colour0White = has_pal && !pal.empty() && pal[0].rgbRed == 255 &&
                              pal[0].rgbGreen == 255 && pal[0].rgbBlue == 255;
    // In DeviceGray a 1 is white. If colour 0 is the white one, the bits are turned over so that
    // white stays white.
    const bool invert = !indexed && colour0White;
    for (int64_t t = 0; t < H; ++t) {
      const int64_t r = topDown ? t : H - 1 - t;
      const uint8_t* s = src + static_cast<uint64_t>(r) * srcRow;
      char* d = rows.data() + t * outRow;
      for (int64_t i = 0; i < outRow; ++i) d[i] = static_cast<char>(invert ? ~s[i] : s[i]);
    }
    // A stencil has no colours of its own and is painted in the current colour, so it gets neither
    // a colour space nor the /Mask entry below, which PDF does not allow beside /ImageMask.
    const bool stencil = modes.Contains(zqPaintImageInBackroundColor) && !indexed;
    if (stencil) {
      format = "/ImageMask true\n/BitsPerComponent 1\n";
    } else if (indexed) {
      const uint8_t two[6] = {pal[0].rgbRed, pal[0].rgbGreen, pal[0].rgbBlue,
                              pal[1].rgbRed, pal[1].rgbGreen, pal[1].rgbBlue};
      format = "/BitsPerComponent 1 /ColorSpace [/Indexed /DeviceRGB 1 " + HexString(two, 6) +
               " ]\n";
    } else {
      format = "/BitsPerComponent 1 /ColorSpace /DeviceGray \n";
    }
    // The range [1 1] makes each sample of value 1 transparent, which in grey is white.
    if (!stencil && ((FDeviceModes.Contains(zqAllowTransparentBit) &&
                      FDeviceModes.Contains(zqWhiteBrushIsTransparent)) ||
                     (transparent && keyColor == 0xFFFFFF)))
      format += "/Mask [1 1]\n";
  } else {
    // ---- Every other depth becomes 24-bit rows in memory order ----
    const int64_t stride = (W * 3 + 3) & ~int64_t{3};
    std::vector<uint8_t> dib(static_cast<size_t>(stride * H));
    std::vector<uint8_t> indexes;
    // The runs are unpacked beforehand into one index per pixel, because a packed row has no fixed
    // place from which the loop below could read it.
    if (rle8 && !DecodeRLE8(src, head.biSizeImage, W, H, indexes)) return refuse();
    // 16-bit pixels without masks are 5-5-5: 0x7FFF gives 248 in each channel. Bit fields take
    // their three masks from the table in the order red, green, blue.
    const uint32_t m0 = bitfields ? Read32(table) : depth == 16 ? 0x7C00u : 0xFF0000u;
    const uint32_t m1 = bitfields ? Read32(table + 4) : depth == 16 ? 0x03E0u : 0x00FF00u;
    const uint32_t m2 = bitfields ? Read32(table + 8) : depth == 16 ? 0x001Fu : 0x0000FFu;
    const TChannel red(m0), green(m1), blue(m2);
    // An index beyond the palette gets the first colour. That one exists here, since depths 4 and
    // 8 leave the palette step with at least one entry.
    auto lookup = [&](uint32_t i) -> const RGBQUAD& { return pal[i < pal.size() ? i : 0]; };
    for (int64_t r = 0; r < H; ++r) {
      const uint8_t* s = src + static_cast<uint64_t>(r) * srcRow;
      uint8_t* d = dib.data() + r * stride;
      for (int64_t c = 0; c < W; ++c, d += 3) {
        switch (depth) {
          case 32:
          case 16: {
            const uint32_t v = depth == 32 ? Read32(s + 4 * c)
                                           : uint32_t{s[2 * c]} | (uint32_t{s[2 * c + 1]} << 8);
            // Plain 32-bit pixels already lie as blue, green, red, and their fourth byte is
            // dropped.
            if (depth == 32 && !bitfields) {
              d[0] = s[4 * c];
              d[1] = s[4 * c + 1];
              d[2] = s[4 * c + 2];
            } else {
              d[0] = blue.Get(v);
              d[1] = green.Get(v);
              d[2] = red.Get(v);
            }
            break;
          }
          case 24: std::memcpy(d, s + 3 * c, 3); break;
          case 8: {
            const RGBQUAD& q = lookup(rle8 ? indexes[static_cast<size_t>(r * W + c)] : s[c]);
            d[0] = q.rgbBlue;
            d[1] = q.rgbGreen;
            d[2] = q.rgbRed;
            break;
          }
          default: {  // 4 bits, high nibble first
            // The byte 0x3A gives index 3 for the even column and 10 for the odd one.
            const uint8_t b = s[c / 2];
            const RGBQUAD& q = lookup((c & 1) == 0 ? b >> 4 : b & 15);
            d[0] = q.rgbBlue;
            d[1] = q.rgbGreen;
            d[2] = q.rgbRed;
            break;
          }
        }
      }
    }
    indexes.clear();
    // The header alone: a bare 40-byte header has no first colour after it.
    TZqBitmapInfo info;
    std::memcpy(static_cast<void*>(&info), &head, offsetof(TZqBitmapInfo, bmicolor));
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // The crop runs before the rows are turned over, because CropDIBits counts in memory rows. A
    // source area outside the bitmap yields no image and no error message; a source size that is
    // not positive leaves the image whole.
    if (DoCropToSource && sw > 0 && sh > 0 &&
        !CropDIBits(dib.data(), info, sx, sy, sw, sh))
      return 0;
    OW = info.biWidth;
    OH = info.biHeight < 0 ? -int64_t{info.biHeight} : info.biHeight;
    const int64_t newStride = (OW * 3 + 3) & ~int64_t{3};
    rows.resize(static_cast<size_t>(OW * 3 * OH));
    for (int64_t t = 0; t < OH; ++t) {
      // The crop keeps the direction of the rows, so topDown still holds; stride and height are
      // the new ones.
      const uint8_t* s = dib.data() + (topDown ? t : OH - 1 - t) * newStride;
      char* d = rows.data() + t * OW * 3;
      for (int64_t c = 0; c < OW; ++c) {
        // The memory order blue, green, red becomes the red, green, blue of DeviceRGB, with no
        // padding between rows.
        d[3 * c] = static_cast<char>(s[3 * c + 2]);
        d[3 * c + 1] = static_cast<char>(s[3 * c + 1]);
        d[3 * c + 2] = static_cast<char>(s[3 * c]);
      }
    }
    // JPEG alters colours slightly, which would upset an exact colour key. With transparency on,
    // it is therefore used only for a white or black key.
    jpeg = FJPEGCompress && (!transparent || keyColor == 0xFFFFFF || keyColor == 0);
    format = "/BitsPerComponent 8\n/ColorSpace/DeviceRGB\n";
    if (transparent) format += ColorKeyMask(FTransparentBitColor);
  }

  // ---- Found again, or written ----
  const uint32_t modeBits = (modes.Contains(zqStandardImage) ? 1u : 0u) |
                            (modes.Contains(zqDontPaintImage) ? 2u : 0u) |
                            (modes.Contains(zqPaintImageInBackroundColor) ? 4u : 0u) |
                            (modes.Contains(zqIsAlpha) ? 8u : 0u);
  // The rows are compared uncompressed, so the JPEG choice has to be part of the key, or a
  // lossless image and a JPEG of the same pixels would count as one.
  const std::string kind = format + (jpeg ? "jpeg" : "");
  // The mask's number goes in as well, so equal pixels with different masks stay separate images.
  const auto hash = Fingerprint({BytesOf(rows), BytesOf(kind), Bytes32(FNextAddBitmapIsMaskID)});
  const int64_t wh = PackWH(OW, OH);
  int32_t nr = FindImageDuplicate(static_cast<int64_t>(rows.size()), wh, hash, PendingMaskRef(),
                                  false);
  if (nr > 0) {
    if (!FNextAddBitmapIsMask) FCurrMaskImage = nullptr;
    UseRegisteredImage(nr);
  } else {
    nr = static_cast<int32_t>(Resource ? Resource->FXObject.size() : 0) + 1;
    auto s = NewImageStream(this);
    std::string params = "\n/Type/XObject\n/Subtype/Image\n/Name/qvx" + std::to_string(nr) +
                         "\n/Width " + std::to_string(OW) + "\n/Height " + std::to_string(OH) +
                         "\n" + format;
    // The mask's entry joins the parameters before they are handed to the stream.
    params += AttachPendingMask(*s);
    s->AnyStreamParams = params;
    if (jpeg) {
      TBitmap bmp(static_cast<int32_t>(OW), static_cast<int32_t>(OH), pf24bit);
      for (int64_t t = 0; t < OH; ++t) {
        uint32_t* p = bmp.PixelRow(static_cast<int32_t>(t));
        const auto* q = reinterpret_cast<const uint8_t*>(rows.data()) + t * OW * 3;
        for (int64_t c = 0; c < OW; ++c) p[c] = MakePixel(q[3 * c], q[3 * c + 1], q[3 * c + 2]);
      }
      TJPEGImage image;
      image.SetCompressionQuality(std::clamp(FJPEGCompressQuality, 1, 90));
      image.Assign(bmp);
      const std::span<const uint8_t> data = image.Data();
      s->RawWrite(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
      s->EncodeDCT(false);
    } else {
      s->RawWrite(std::string_view(rows));
      s->Compressed = true;
      s->PredictColors = 3;
      s->PredictColumns = static_cast<int32_t>(OW);
    }
    s->ImgModes = static_cast<uint8_t>(modeBits);
    s->imagename = "qvx" + std::to_string(nr);
    s->imagew = static_cast<int32_t>(OW);
    s->imageh = static_cast<int32_t>(OH);
    // Size, dimensions and fingerprint are stored with the image in the same form in which
    // FindImageDuplicate is asked for them above, so that a later equal bitmap can find it.
    s->bitmap_size = static_cast<int64_t>(rows.size());
    s->bitmap_wh = wh;
    s->bitmap_hash = hash;
    s->WriteEnd();
    // Releases the pixel memory, which can be large; the stream has its data by now.
    rows = std::string();
    nr = RegisterImage(std::move(s), std::string());
  }
  // The image now holds the mask, so the guard must no longer drop it.
  opacity.Pending = false;
  if (!modes.Contains(zqDontPaintImage)) DrawXObject(nr, x, y, w, h, false);
  AddImageClone(cloneName, nr);
  return nr;
}

// ---- Bitmap handles, bitmap objects and thumbnails ----

namespace {

// An image of 32-bit pixel rows (top row first, premultiplied words):
// one bit per pixel for one-bit bitmaps, else RGB or JPEG by the settings.
std::unique_ptr<TZqPDFStream> RowsImage(TZqPDFDevice& dev, const uint8_t* base, int64_t stride,
                                        int32_t W, int32_t H, bool mono, const std::string& name,
                                        bool attachMask) {
  auto s = NewImageStream(&dev);
  std::string params = "\n/Type/XObject\n/Subtype/Image\n/Name/" + name + "\n/Width " +
                       std::to_string(W) + "\n/Height " + std::to_string(H) + "\n";
  const bool key = dev.TransparentBIT();
  std::string rows;
  if (mono) {
    const int64_t outRow = (int64_t{W} + 7) / 8;
    // Starts at zero because the loop below only sets bits and never clears them.
    rows.assign(static_cast<size_t>(outRow * H), '\0');
    for (int64_t y = 0; y < H; ++y) {
      const auto* p = reinterpret_cast<const uint32_t*>(base + y * stride);
      char* d = rows.data() + y * outRow;
      for (int64_t x = 0; x < W; ++x) {
        // Red alone decides, with 128 and above as white. Column 10 falls into byte 1 and sets
        // 0x80 >> 2 = 0x20.
        if (PixelRed(p[x]) >= 128) d[x / 8] = static_cast<char>(d[x / 8] | (0x80 >> (x & 7)));
      }
    }
    params += "/BitsPerComponent 1/ColorSpace/DeviceGray\n";
    if (attachMask) params += dev.AttachPendingMask(*s);
    if (dev.DeviceModes().Contains(zqAllowTransparentBit) && dev.PDFAMode() == zqdfaOff &&
        (key || dev.DeviceModes().Contains(zqWhiteBrushIsTransparent)))
      params += "/Mask [1 1]\n";
    s->RawWrite(std::string_view(rows));
    s->Compressed = true;
  } else {
    rows.resize(static_cast<size_t>(int64_t{W} * 3 * H));
    for (int64_t y = 0; y < H; ++y) {
      const auto* p = reinterpret_cast<const uint32_t*>(base + y * stride);
      char* d = rows.data() + y * int64_t{W} * 3;
      for (int64_t x = 0; x < W; ++x) {
        d[3 * x] = static_cast<char>(PixelRed(p[x]));
        d[3 * x + 1] = static_cast<char>(PixelGreen(p[x]));
        d[3 * x + 2] = static_cast<char>(PixelBlue(p[x]));
      }
    }
    params += "/BitsPerComponent 8/ColorSpace/DeviceRGB\n";
    if (attachMask) params += dev.AttachPendingMask(*s);
    // Images of at most 8 by 8 pixels stay lossless even when JPEG is on, and so does any image
    // with a colour key.
    const bool small = W <= 8 && H <= 8;
    if (small || !dev.FJPEGCompress || key) {
      if (key) params += ColorKeyMask(dev.TransparentBitColor());
      s->RawWrite(std::string_view(rows));
      s->Compressed = true;
      s->PredictColors = 3;
      s->PredictColumns = W;
    } else {
      TBitmap bmp(W, H, pf24bit);
      for (int32_t y = 0; y < H; ++y)
        std::memcpy(bmp.ScanLine(y), base + y * stride, static_cast<size_t>(W) * 4);
      TJPEGImage image;
      image.SetCompressionQuality(std::clamp(dev.FJPEGCompressQuality, 1, 100));
      image.Assign(bmp);
      const std::span<const uint8_t> data = image.Data();
      s->RawWrite(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
      s->EncodeDCT(false);
    }
  }
  // Set last, after the mask and colour key have added their entries. The stream is still open,
  // and the caller ends it with WriteEnd.
  s->AnyStreamParams = params;
  s->imagename = name;
  s->imagew = W;
  s->imageh = H;
  return s;
}

// Gives back the handle itself once it has passed the checks, so the caller does not own the
// result; null means there is nothing to draw.
const TGdiBitmap* UsableBitmap(HBITMAP handle) {
  if (handle == nullptr || GetObjectType(handle) != OBJ_BITMAP) return nullptr;
  if (handle->Width() < 1 || handle->Height() < 1 || handle->Bits() == nullptr) return nullptr;
  // Multiplied in 64 bits, as the product of two 32-bit sides could overflow before the
  // comparison.
  if (static_cast<uint64_t>(handle->Width()) * static_cast<uint64_t>(handle->Height()) >
      kZqMaxImagePixels)
    return nullptr;
  // Drawing still waiting for this bitmap has to reach its pixels before RowsImage reads them.
  handle->Flush();
  return handle;
}

}  // namespace

// Returns a finished stream that is not registered with the resources and belongs to the caller.
// It leaves a pending mask alone, so that mask stays for a later image.
std::unique_ptr<TZqPDFStream> TZqPDFDevice::MakeBitmapImage(HBITMAP bitmaphandle,
                                                            const std::string& Name) {
  const TGdiBitmap* b = UsableBitmap(bitmaphandle);
  if (b == nullptr) return nullptr;
  auto s = RowsImage(*this, b->Bits(), b->Stride(), b->Width(), b->Height(), b->IsMonochrome(),
                     Name, false);
  s->WriteEnd();
  return s;
}

int32_t TZqPDFDevice::AddXBitmap(HBITMAP bitmaphandle) {
  const TGdiBitmap* b = UsableBitmap(bitmaphandle);
  // Without a Resource there is no table of images to number and register in, so that case fails
  // like a bad bitmap.
  if (b == nullptr || !Resource) {
    Error(2, "Invalid bitmap");
    return -1;
  }
  const int32_t nr = static_cast<int32_t>(Resource->FXObject.size()) + 1;
  auto s = RowsImage(*this, b->Bits(), b->Stride(), b->Width(), b->Height(), b->IsMonochrome(),
                     "qvx" + std::to_string(nr), true);
  s->WriteEnd();
  return RegisterImage(std::move(s), std::string());
}

int32_t TZqPDFDevice::AddXObject(const TGraphic* obj) {
  if (obj == nullptr || !Resource) return -1;
  try {
    // Declared out here because bmp may point to it until the rows are read below.
    TBitmap drawn;
    const TBitmap* bmp = dynamic_cast<const TBitmap*>(obj);
    // A metafile has no pixels, so it is first drawn into a bitmap of its own width and height and
    // then treated like any other.
    if (const auto* meta = dynamic_cast<const TMetafile*>(obj)) {
      if (meta->Empty()) return -1;
      drawn.SetPixelFormat(pf24bit);
      drawn.SetSize(meta->Width(), meta->Height());
      drawn.Canvas().StretchDraw(RECT{0, 0, meta->Width(), meta->Height()}, meta);
      bmp = &drawn;
    }
    // A graphic that is neither a bitmap nor a metafile leaves bmp null and ends here too.
    if (bmp == nullptr || bmp->Empty() || bmp->PixelFormat() == pfDevice) return -1;
    const int32_t nr = static_cast<int32_t>(Resource->FXObject.size()) + 1;
    auto s = RowsImage(*this, bmp->ScanLine(0), bmp->Stride(), bmp->Width(), bmp->Height(),
                       bmp->PixelFormat() == pf1bit, "qvx" + std::to_string(nr), true);
    s->WriteEnd();
    return RegisterImage(std::move(s), std::string());
  } catch (const Exception&) {
    return -1;
  }
}

void TZqPDFPage::AddThumb(HBITMAP Bitmap) {
  if (Owner == nullptr) return;
  // The new picture is made first, so an unusable bitmap leaves the old thumbnail in place. The
  // page owns Thumb through a plain pointer and must delete the old one before taking the next.
  std::unique_ptr<TZqPDFStream> image = Owner->MakeBitmapImage(Bitmap, "Thumb");
  if (!image) return;
  delete Thumb;
  Thumb = image.release();
}
