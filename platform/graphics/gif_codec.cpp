/*
 * Reads and writes GIF pictures through giflib, entirely in memory. Loading decodes the first
 * frame into a bitmap, looks just far enough to learn whether a second frame follows, and keeps
 * the source bytes. Saving returns those bytes when there are some, and otherwise reduces the
 * bitmap to at most 256 colours and encodes one frame. FBitmap and FData must therefore describe
 * the same picture: whatever replaces the bitmap must also replace or clear the bytes. Failures in
 * either direction surface as exceptions, while the library callbacks report them by count.
 */
#include "platform/graphics/gif_codec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/graphics/bitmap.h"

namespace {

[[noreturn]] void Fail(const std::string& reason) {
  throw EInvalidGraphic("Invalid GIF image: " + reason);
}

std::string ErrorText(int code) {
  const char* text = GifErrorString(code);
  // GifErrorString answers null for codes it does not know, and a string cannot be built from
  // null.
  return text ? text : "error " + std::to_string(code);
}

// Read position over bytes owned by the caller, who must keep them alive while the library reads.
// Pos never passes Size.
struct TGifSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int length) {
  auto* src = static_cast<TGifSource*>(gif->UserData);
  if (length <= 0) return 0;
  // Near the end this gives fewer bytes than asked for, which is how the library learns that the
  // data ran out. The subtraction cannot wrap, because Pos advances only by what was available.
  size_t n = std::min(size_t(length), src->Size - src->Pos);
  if (n) std::memcpy(out, src->Data + src->Pos, n);
  src->Pos += n;
  return int(n);
}

int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  if (length <= 0) return 0;
  // No exception may cross the library's C frames.
  try {
    out->insert(out->end(), data, data + length);
  } catch (...) {
    // A count other than length makes the library report a write error, which Encode then turns
    // into an exception.
    return 0;
  }
  return length;
}

// TransparentIndex is filled in from an extension before the frame is decoded, and -1 means no
// transparency. TransparentColor stays 0 when the index lies outside the palette.
struct TDecodedGif {
  TDibImage Image;
  bool Animated = false;
  int TransparentIndex = -1;
  TColor TransparentColor = 0;
};

std::vector<RGBQUAD> MapToPalette(const ColorMapObject* map) {
  std::vector<RGBQUAD> palette;
  // Without a usable colour table the indices become grey levels, so a file that has none still
  // decodes.
  if (!map || !map->Colors || map->ColorCount <= 0) {
    for (int i = 0; i < 256; ++i) palette.push_back(RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0});
    return palette;
  }
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    palette.push_back(RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0});
  return palette;
}

// Expects the image descriptor to have been read and out.TransparentIndex to be final. Paints the
// frame at its offset on a canvas of the screen's size.
void DecodeFirstFrame(GifFileType* gif, TDecodedGif& out, uint64_t dataBytes) {
  const GifImageDesc& d = gif->Image;
  if (d.Width < 0 || d.Height < 0 || d.Left < 0 || d.Top < 0) Fail("frame out of range");
  // A screen size of 0 falls back to the extent of the frame: left 10 and width 100 give 110.
  int64_t screenW = gif->SWidth > 0 ? gif->SWidth : int64_t(d.Left) + d.Width;
  int64_t screenH = gif->SHeight > 0 ? gif->SHeight : int64_t(d.Top) + d.Height;
  // Both checks come before the canvas is allocated, so a few bytes cannot claim a huge one.
  CheckImageDimensions(screenW, screenH, "GIF");
  CheckImageBacking(screenW, screenH, dataBytes, "GIF");
  // The frame needs its own limit, since it may be larger than the screen and is clipped only
  // after each row is decoded.
  if (uint64_t(d.Width) * uint64_t(d.Height) > kMaxImagePixels) Fail("frame is too large");

  std::vector<RGBQUAD> palette = MapToPalette(d.ColorMap ? d.ColorMap : gif->SColorMap);
  // Always 256 entries, so that any index byte has a colour even when the palette is shorter; the
  // surplus ones are opaque black.
  std::vector<uint32_t> lut(256, kOpaqueBlack);
  for (size_t i = 0; i < palette.size(); ++i) lut[i] = QuadToPixel(palette[i]);
  int ti = out.TransparentIndex;
  if (ti >= 0) lut[size_t(ti)] = 0;

  // What the frame leaves uncovered is clear when the frame has a transparent index, and otherwise
  // takes the screen's background colour from the global table, not from the frame's own.
  uint32_t background = 0;
  if (ti < 0) {
    std::vector<RGBQUAD> global = MapToPalette(gif->SColorMap);
    int bg = gif->SBackGroundColor;
    background =
        bg >= 0 && size_t(bg) < global.size() ? QuadToPixel(global[size_t(bg)]) : kOpaqueBlack;
  }
  TDibImage& img = out.Image;
  img.Width = int32_t(screenW);
  img.Height = int32_t(screenH);
  img.Pixels.assign(size_t(screenW) * size_t(screenH), background);

  std::vector<GifPixelType> line(size_t(std::max(d.Width, 1)));
  auto readRow = [&](int row) {
    // Rows below the screen are still read, as the compressed data can only be consumed in
    // sequence. The library writes a full frame row, so the buffer has the frame's width, not the
    // screen's.
    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) Fail(ErrorText(gif->Error));
    int64_t y = int64_t(d.Top) + row;
    if (y >= screenH) return;
    uint32_t* dst = img.Row(int32_t(y));
    for (int x = 0; x < d.Width && int64_t(d.Left) + x < screenW; ++x)
      dst[d.Left + x] = lut[line[size_t(x)]];
  };
  if (d.Width > 0 && d.Height > 0) {
    if (d.Interlace) {
      // Interlaced rows arrive in four passes. For 10 rows the order is 0, 8, then 4, then 2, 6,
      // then 1, 3, 5, 7, 9.
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int row = start[pass]; row < d.Height; row += step[pass]) readRow(row);
    } else {
      for (int row = 0; row < d.Height; ++row) readRow(row);
    }
  }
  if (ti >= 0) {
    img.BitCount = 32;
    img.HasAlpha = true;
    // Taken from the palette because the lookup entry for this index was set to 0 above.
    if (size_t(ti) < palette.size())
      out.TransparentColor = PixelToColor(QuadToPixel(palette[size_t(ti)]));
  } else {
    img.BitCount = 8;
    img.Palette = std::move(palette);
  }
}

TDecodedGif Decode(std::span<const uint8_t> data) {
  TGifSource src{data.data(), data.size(), 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, GifRead, &error);
  if (!gif) Fail(ErrorText(error));
  // Closes the library handle on every way out, including the exceptions thrown while decoding. It
  // is declared after src, so it runs while src still exists.
  struct Guard {
    GifFileType* Gif;
    ~Guard() {
      int e = 0;
      DGifCloseFile(Gif, &e);
    }
  } guard{gif};

  TDecodedGif out;
  int frames = 0;
  // After the first frame only the presence of a second one matters;
  // damage further on leaves the first frame as it is.
  auto failOrStop = [&](const std::string& reason) {
    // Damage is fatal only while there is no frame yet. Later it returns false, which the callers
    // store in more to end the loop.
    if (frames == 0) Fail(reason);
    return false;
  };
  bool more = true;
  while (more && frames < 2) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      more = failOrStop(ErrorText(gif->Error));
      break;
    }
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
          more = failOrStop(ErrorText(gif->Error));
          break;
        }
        // A second descriptor is only counted, its pixels are never decoded, and the loop then
        // ends at two frames.
        if (frames == 0) DecodeFirstFrame(gif, out, data.size());
        ++frames;
        break;
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
          more = failOrStop(ErrorText(gif->Error));
          break;
        }
        bool first = true;
        // The library hands out an extension block by block and sets ext to null after the last
        // one. All of them must be consumed before the next record can be read.
        while (ext) {
          GraphicsControlBlock gcb;
          // ext[0] is the length of the block and its data follows. Only control blocks ahead of
          // the first frame count, as a later one belongs to another frame.
          if (first && frames == 0 && code == GRAPHICS_EXT_FUNC_CODE &&
              DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
            out.TransparentIndex = gcb.TransparentColor;
          first = false;
          if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
            more = failOrStop(ErrorText(gif->Error));
            // Leaves only the block loop; the outer loop ends because more is now false.
            break;
          }
        }
        break;
      }
      case TERMINATE_RECORD_TYPE:
        more = false;
        break;
      default:
        more = failOrStop("unexpected record");
    }
  }
  if (frames == 0) Fail("the file holds no picture");
  out.Animated = frames > 1;
  return out;
}

// Colour indices for a picture: its own colours when they fit, else a
// fixed cube of 6 x 7 x 6 colours.
struct TIndexedPicture {
  std::vector<GifColorType> Colors;
  std::vector<GifPixelType> Indices;
  // Index of an extra entry appended after the real colours, or -1 when no pixel needs it.
  int TransparentIndex = -1;
};

// First collects the distinct colours to choose between an exact table and the cube, then maps
// every pixel. bmp itself is not changed.
TIndexedPicture IndexPicture(const TBitmap& bmp) {
  TIndexedPicture out;
  const int32_t w = bmp.Width(), h = bmp.Height();
  bool transparent = false;
  std::unordered_map<uint32_t, int> exact;
  bool fits = true;
  for (int32_t y = 0; y < h && fits; ++y) {
    const uint32_t* row = bmp.PixelRow(y);
    for (int32_t x = 0; x < w; ++x) {
      // GIF transparency is on or off, so alpha below 128 becomes fully clear and the rest fully
      // opaque. The same threshold must be used in all three scans.
      if (PixelAlpha(row[x]) < 128) {
        transparent = true;
        continue;
      }
      // Alpha is divided out first, so that a half covered pixel keeps its full colour instead of
      // a darkened one.
      uint32_t rgb = UnpremultiplyPixel(row[x]) & 0xFFFFFFu;
      if (exact.count(rgb)) continue;
      // Stops at 255 colours to keep one of the 256 places for transparency. A picture with 256
      // colours therefore uses the cube even when it is fully opaque.
      if (exact.size() >= 255) {
        fits = false;
        break;
      }
      int index = int(exact.size());
      exact.emplace(rgb, index);
    }
  }
  if (fits) {
    out.Colors.resize(exact.size());
    // The map has no useful order; each colour is placed by the index it was given when first
    // seen.
    for (auto& [rgb, index] : exact)
      out.Colors[size_t(index)] = GifColorType{PixelRed(rgb), PixelGreen(rgb), PixelBlue(rgb)};
  } else {
    // The first scan stopped early and may not have seen every pixel, so transparency is looked
    // for again over the whole picture.
    transparent = false;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 7; ++g)
        for (int b = 0; b < 6; ++b)
          out.Colors.push_back(
              GifColorType{uint8_t(r * 51), uint8_t((g * 255 + 3) / 6), uint8_t(b * 51)});
    for (int32_t y = 0; y < h && !transparent; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (PixelAlpha(bmp.PixelRow(y)[x]) < 128) {
          transparent = true;
          break;
        }
  }
  if (transparent) {
    // The cube has 252 colours, so this entry gets index 252 there and still fits in a byte.
    out.TransparentIndex = int(out.Colors.size());
    out.Colors.push_back(GifColorType{0, 0, 0});
  }
  out.Indices.resize(size_t(w) * size_t(h));
  GifPixelType* dst = out.Indices.data();
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = bmp.PixelRow(y);
    for (int32_t x = 0; x < w; ++x) {
      if (PixelAlpha(row[x]) < 128) {
        *dst++ = GifPixelType(out.TransparentIndex);
        continue;
      }
      uint32_t p = UnpremultiplyPixel(row[x]);
      if (fits) {
        *dst++ = GifPixelType(exact[p & 0xFFFFFFu]);
      } else {
        // Rounds each channel to its nearest cube level; the index formula must match the order in
        // which the cube was pushed. The colour (200, 100, 50) gives levels 4, 2 and 1, so index
        // 181, which is (204, 85, 51).
        int r = (PixelRed(p) * 5 + 127) / 255, g = (PixelGreen(p) * 6 + 127) / 255,
            b = (PixelBlue(p) * 5 + 127) / 255;
        *dst++ = GifPixelType(r * 42 + g * 6 + b);
      }
    }
  }
  return out;
}

std::vector<uint8_t> Encode(const TBitmap& bmp) {
  if (bmp.Empty()) throw EInvalidGraphic("Cannot write an empty GIF image");
  if (bmp.Width() > 65535 || bmp.Height() > 65535)
    throw EInvalidGraphic("A GIF image is at most 65535 pixels wide and high");
  TIndexedPicture pic = IndexPicture(bmp);
  // Colour tables have a power of two entries, at least 2. Five colours need 3 bits, and the table
  // is padded with black to 8 entries.
  int bits = 1;
  while ((1 << bits) < int(pic.Colors.size())) ++bits;
  pic.Colors.resize(size_t(1) << bits, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(1 << bits, pic.Colors.data());
  if (!map) throw EOutOfMemory("Cannot write the GIF image: out of memory");

  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (!gif) {
    GifFreeMapObject(map);
    throw EInvalidGraphic("Cannot write the GIF image: " + ErrorText(error));
  }
  // Selects GIF89a, the version that has the control extension used for transparency.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, bmp.Width(), bmp.Height(), bits, 0, map) == GIF_OK;
  // The library made its own copy of the map for the screen descriptor, so this one is released
  // whether or not that call succeeded.
  GifFreeMapObject(map);
  // The control block applies to the image that follows it, so it has to be written before the
  // image descriptor.
  if (ok && pic.TransparentIndex >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = pic.TransparentIndex;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
  }
  // The null map means that the image uses the global table written with the screen descriptor.
  ok = ok && EGifPutImageDesc(gif, 0, 0, bmp.Width(), bmp.Height(), false, nullptr) == GIF_OK;
  for (int32_t y = 0; ok && y < bmp.Height(); ++y)
    ok = EGifPutLine(gif, pic.Indices.data() + size_t(y) * size_t(bmp.Width()), bmp.Width()) ==
         GIF_OK;
  // The error is read before closing, because closing frees gif.
  int writeError = ok ? 0 : gif->Error;
  // Closing writes the end of the file, so a failure here also spoils the result. An earlier error
  // keeps precedence.
  if (EGifCloseFile(gif, &error) != GIF_OK && ok) {
    ok = false;
    writeError = error;
  }
  if (!ok) throw EInvalidGraphic("Cannot write the GIF image: " + ErrorText(writeError));
  return out;
}

}  // namespace

TGIFImage::TGIFImage() = default;
TGIFImage::~TGIFImage() = default;

std::unique_ptr<TGraphic> TGIFImage::NewOfSameClass() const {
  return std::make_unique<TGIFImage>();
}

int32_t TGIFImage::Width() const { return FBitmap ? FBitmap->Width() : 0; }
int32_t TGIFImage::Height() const { return FBitmap ? FBitmap->Height() : 0; }
bool TGIFImage::Empty() const { return !FBitmap || FBitmap->Empty(); }

void TGIFImage::SetAnimate(bool value) {
  // Setting the same value again sends no change notice.
  if (value == FAnimate) return;
  FAnimate = value;
  Changed();
}

void TGIFImage::LoadFromBytes(std::span<const uint8_t> data) {
  // Decodes before any member is touched, so data that cannot be read leaves the current picture
  // in place.
  TDecodedGif decoded = Decode(data);
  auto bmp = std::make_unique<TBitmap>();
  bmp->TakeImage(std::move(decoded.Image));
  FBitmap = std::move(bmp);
  // Only the first frame was decoded; keeping the bytes lets SaveToBytes give back the whole
  // animation unchanged.
  FData.assign(data.begin(), data.end());
  FAnimated = decoded.Animated;
  FTransparentColor = decoded.TransparentColor;
  SetTransparent(decoded.TransparentIndex >= 0);
  Changed();
}

std::vector<uint8_t> TGIFImage::SaveToBytes() const {
  if (!FData.empty()) return FData;
  if (Empty()) throw EInvalidGraphic("Cannot write an empty GIF image");
  return Encode(*FBitmap);
}

// Another GIF is copied whole, source bytes included. Any other graphic is copied through its
// raster image and becomes a still picture.
bool TGIFImage::AssignFrom(const TGraphic& source) {
  if (auto* gif = dynamic_cast<const TGIFImage*>(&source)) {
    // Without this test, assigning a picture to itself would destroy its bitmap in the next step.
    if (gif == this) return true;
    FBitmap.reset();
    if (gif->FBitmap) {
      FBitmap = std::make_unique<TBitmap>();
      FBitmap->Assign(*gif->FBitmap);
    }
    FData = gif->FData;
    FAnimated = gif->FAnimated;
    FAnimate = gif->FAnimate;
    FTransparentColor = gif->FTransparentColor;
    SetTransparent(gif->Transparent());
    Changed();
    return true;
  }
  const TBitmap* raster = source.RasterImage();
  // A source that has content but no raster form is refused with nothing changed here. An empty
  // one is accepted and leaves an empty bitmap.
  if (!raster && !source.Empty()) return false;
  auto copy = std::make_unique<TBitmap>();
  if (raster) copy->Assign(*raster);
  bool transparent = source.Transparent() || HasTranslucentPixels(copy->Image());
  if (auto* bmp = dynamic_cast<const TBitmap*>(&source); bmp && bmp->Transparent()) {
    // A bitmap drawn transparently loses its transparent colour.
    uint32_t key = ColorToPixel(bmp->TransparentColor()) & 0xFFFFFFu;
    // The cleared pixels need an alpha channel, so the format is changed before any row is
    // fetched.
    copy->SetPixelFormat(pf32bit);
    for (int32_t y = 0; y < copy->Height(); ++y) {
      uint32_t* row = copy->PixelRow(y);
      for (int32_t x = 0; x < copy->Width(); ++x)
        if ((row[x] & 0xFFFFFFu) == key) row[x] = 0;
    }
    FTransparentColor = bmp->TransparentColor();
  }
  FBitmap = std::move(copy);
  // The old bytes describe the previous picture. With them gone, SaveToBytes encodes the new
  // bitmap.
  FData.clear();
  FAnimated = false;
  SetTransparent(transparent);
  Changed();
  return true;
}
