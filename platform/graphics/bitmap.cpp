/*
 * Keeps one block of 32-bit premultiplied pixels in FImage and lends it to a Cairo surface, a
 * canvas and scan-line callers. The loaders decode first and then pass the result to TakeImage,
 * which replaces the whole image. The surface points into the pixel vector, so the code keeps an
 * order: FlushSurface before pixels are read or changed directly, FSurfaceDirty once they were
 * changed in place, ReleaseSurface before the vector is replaced. Pixels of indexed formats hold
 * colours, not indices, so a change of format or palette maps them through TPaletteMatcher.
 */
#include "platform/graphics/bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <string>

#include "platform/graphics/bmp_codec.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/streams.h"

uint16_t PixelFormatBitCount(TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf32bit:
      return 32;
    case pfDevice:
    case pf24bit:
      break;
  }
  return 24;
}

namespace {
TPixelFormat FormatOfImage(const TDibImage& image) {
  switch (image.BitCount) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 16:
      return image.Is555 ? pf15bit : pf16bit;
    case 32:
      return pf32bit;
    default:
      return pf24bit;
  }
}

bool IsIndexed(TPixelFormat f) { return f == pf1bit || f == pf4bit || f == pf8bit; }

// Channel cut to `bits` bits and widened back to 8, as 16-bit files read.
uint8_t Reduce(uint8_t c, int bits) { return ScaleChannel(c >> (8 - bits), (1u << bits) - 1); }
}  // namespace

TBitmap::TBitmap() = default;

// The format goes first so that SetSize finds the palette of an indexed format and fills the new
// pixels with one of its colours.
TBitmap::TBitmap(int32_t width, int32_t height, TPixelFormat format) {
  SetPixelFormat(format);
  SetSize(width, height);
}

TBitmap::~TBitmap() { ReleaseSurface(); }

std::unique_ptr<TGraphic> TBitmap::NewOfSameClass() const { return std::make_unique<TBitmap>(); }

void TBitmap::ReleaseSurface() {
  // The canvas's context draws into the surface, so it goes first.
  if (FCanvas) FCanvas->FreeContext();
  if (!FSurface) return;
  // Finishing the surface makes any drawing context that still holds it
  // fail harmlessly instead of writing into memory the bitmap gave up.
  cairo_surface_finish(FSurface);
  cairo_surface_destroy(FSurface);
  FSurface = nullptr;
  FSurfaceDirty = false;
}

void TBitmap::FlushSurface() const {
  if (FSurface) cairo_surface_flush(FSurface);
}

cairo_surface_t* TBitmap::Surface() {
  if (Empty()) return nullptr;
  if (!FSurface) {
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, FImage.Width);
    ZQ_ASSERT(stride == Stride(), "Bitmap rows do not match the drawing surface's stride");
    FSurface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(FImage.Pixels.data()), CAIRO_FORMAT_ARGB32, FImage.Width,
        FImage.Height, stride);
    // Cairo reports a failed creation through an error surface, not a null pointer, so the status
    // has to be asked. FSurface is reset so that a later call tries again.
    if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(FSurface);
      FSurface = nullptr;
      throw EOutOfMemory("Cannot create a drawing surface for the bitmap");
    }
  } else if (FSurfaceDirty) {
    // After direct writes to the memory Cairo must be told before it draws on the surface again.
    cairo_surface_mark_dirty(FSurface);
  }
  FSurfaceDirty = false;
  return FSurface;
}

TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(*this);
  return *FCanvas;
}

void TBitmap::SetSize(int32_t width, int32_t height) {
  if (width < 0 || height < 0) throw EInvalidGraphic("Invalid bitmap size");
  if (width == FImage.Width && height == FImage.Height) return;
  if (width > 0 && height > 0) CheckImageDimensions(width, height, "bitmap");
  uint32_t fill = kOpaqueWhite;
  // White need not be in the palette, so an indexed bitmap is filled with the entry the matcher
  // picks for white.
  if (IsIndexed(FPixelFormat) && !FImage.Palette.empty())
    fill = QuadToPixel(FImage.Palette[TPaletteMatcher(FImage.Palette).IndexOf(fill)]);
  // Allocated before anything changes, so running out of memory leaves the bitmap as it was.
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), fill);
  FlushSurface();
  // Going from 10 x 10 to 20 x 5 copies five rows of ten pixels; the right half of each row keeps
  // the fill.
  int32_t w = std::min(width, FImage.Width), h = std::min(height, FImage.Height);
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(FImage.Row(y), w, pixels.data() + size_t(y) * size_t(width));
  ReleaseSurface();
  FImage.Pixels = std::move(pixels);
  FImage.Width = width;
  FImage.Height = height;
  Changed();
}

void TBitmap::QuantizeToFormat() {
  FlushSurface();
  std::vector<uint32_t>& px = FImage.Pixels;
  if (IsIndexed(FPixelFormat)) {
    TPaletteMatcher match(FImage.Palette);
    for (uint32_t& p : px) p = QuadToPixel(FImage.Palette[match.IndexOf(UnpremultiplyPixel(p))]);
  } else if (FPixelFormat == pf15bit || FPixelFormat == pf16bit) {
    int greenBits = FPixelFormat == pf16bit ? 6 : 5;
    for (uint32_t& p : px)
      p = MakePixel(Reduce(PixelRed(p), 5), Reduce(PixelGreen(p), greenBits),
                    Reduce(PixelBlue(p), 5));
  } else if (FPixelFormat != pf32bit) {
    // The channels are already multiplied by alpha, so just setting alpha to 255 gives the picture
    // as if painted over black.
    for (uint32_t& p : px) p |= 0xFF000000u;
  }
  FImage.HasAlpha = FImage.HasAlpha && FPixelFormat == pf32bit;
  FSurfaceDirty = true;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == FPixelFormat) return;
  FPixelFormat = format;
  FImage.BitCount = PixelFormatBitCount(format);
  FImage.Is555 = format == pf15bit;
  if (IsIndexed(format)) {
    // A table that fits the new depth is kept: 16 entries survive a change from pf4bit to pf8bit,
    // but pf1bit allows only 2, so there the default table replaces them.
    if (FImage.Palette.empty() || FImage.Palette.size() > (size_t{1} << FImage.BitCount))
      FImage.Palette = DefaultPalette(FImage.BitCount);
  } else {
    FImage.Palette.clear();
  }
  QuantizeToFormat();
  Changed();
}

void TBitmap::SetPalette(const std::vector<RGBQUAD>& palette) {
  if (!IsIndexed(FPixelFormat))
    throw EInvalidGraphic("Only bitmaps of 1, 4 or 8 bits per pixel have a palette");
  if (palette.empty() || palette.size() > (size_t{1} << FImage.BitCount))
    throw EInvalidGraphic("Palette of " + std::to_string(palette.size()) +
                          " entries does not fit the bitmap");
  FlushSurface();
  TPaletteMatcher match(FImage.Palette);
  for (uint32_t& p : FImage.Pixels) {
    // The old index is recovered by looking the colour up in the old table, which is therefore
    // replaced only after the loop.
    size_t index = match.IndexOf(UnpremultiplyPixel(p));
    // An index past the end of a shorter table falls back to entry 0: old index 200 has no place
    // in a table of 16.
    p = index < palette.size() ? QuadToPixel(palette[index]) : QuadToPixel(palette[0]);
  }
  FImage.Palette = palette;
  FSurfaceDirty = true;
  Changed();
}

void TBitmap::SetHandleType(TBitmapHandleType type) {
  if (type == bmDDB)
    SetPixelFormat(pfDevice);
  else if (FPixelFormat == pfDevice)
    SetPixelFormat(pf24bit);
}

TColor TBitmap::TransparentColor() const {
  if (FTransparentMode == tmFixed || Empty()) return FTransparentColor;
  FlushSurface();
  // Rows are stored top-down, so the bottom-left pixel is the first one of the last row.
  return PixelToColor(UnpremultiplyPixel(FImage.Row(FImage.Height - 1)[0]));
}

void TBitmap::SetTransparentColor(TColor color) {
  FTransparentColor = color;
  FTransparentMode = tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == FTransparentMode) return;
  FTransparentMode = mode;
  Changed();
}

uint8_t* TBitmap::ScanLine(int32_t y) {
  if (y < 0 || y >= FImage.Height || Empty())
    throw ERangeError("Scan line index " + std::to_string(y) + " out of range");
  FlushSurface();
  // The writes come after this call returns, so the flag is set ahead of them. Surface() clears it
  // again; a caller that wants to write after that must ask for the row anew, or the writes are
  // not announced.
  FSurfaceDirty = true;
  return reinterpret_cast<uint8_t*>(FImage.Row(y));
}

const uint8_t* TBitmap::ScanLine(int32_t y) const {
  if (y < 0 || y >= FImage.Height || Empty())
    throw ERangeError("Scan line index " + std::to_string(y) + " out of range");
  FlushSurface();
  return reinterpret_cast<const uint8_t*>(FImage.Row(y));
}

void TBitmap::TakeImage(TDibImage&& image) {
  ReleaseSurface();
  FImage = std::move(image);
  FPixelFormat = FormatOfImage(FImage);
  if (!IsIndexed(FPixelFormat)) FImage.Palette.clear();
  Changed();
}

// Decoding finishes before TakeImage runs, so damaged data raises and leaves the present picture
// alone.
void TBitmap::LoadFromBytes(std::span<const uint8_t> data) { TakeImage(DecodeBmpFile(data)); }

void TBitmap::LoadFromStream(TStream& stream) {
  int64_t start = stream.Position();
  int64_t rest = std::max<int64_t>(stream.Size() - start, 0);
  uint8_t header[kBitmapFileHeaderSize] = {0};
  int64_t fileSize = rest;
  if (stream.Read(header, sizeof header) == int64_t(sizeof header) && header[0] == 'B' &&
      header[1] == 'M') {
    int64_t declared = int64_t(header[2]) | (int64_t(header[3]) << 8) | (int64_t(header[4]) << 16) |
                       (int64_t(header[5]) << 24);
    // The declared size counts only if it exceeds the file header and fits what is left. With 1000
    // bytes left and 600 declared, the first 600 are decoded.
    if (declared > int64_t(kBitmapFileHeaderSize) && declared <= rest) fileSize = declared;
  }
  stream.SetPosition(start);
  std::vector<uint8_t> data = ReadRestOfStream(stream);
  try {
    try {
      LoadFromBytes(std::span<const uint8_t>(data).first(size_t(fileSize)));
    } catch (const EInvalidGraphic&) {
      // A file header that understates the size: the rest may still hold
      // a whole bitmap.
      if (fileSize == rest) throw;
      LoadFromBytes(data);
      fileSize = rest;
    }
  } catch (...) {
    stream.SetPosition(start);
    throw;
  }
  // Leaves the stream just behind the bitmap, so that data following it can be read next; after
  // the fallback above that is the end of the stream.
  stream.SetPosition(start + fileSize);
}

namespace {
TDibEncodeOptions OptionsFor(TPixelFormat format) {
  TDibEncodeOptions o;
  o.BitCount = PixelFormatBitCount(format);
  // EncodeDib looks at this only for 16 bits per pixel, where false makes it write 5-6-5 pixels
  // with their masks.
  o.Is555 = format != pf16bit;
  return o;
}
}  // namespace

std::vector<uint8_t> TBitmap::SaveToBytes() const {
  FlushSurface();
  return EncodeBmpFile(FImage, OptionsFor(FPixelFormat));
}

void TBitmap::LoadFromPackedDib(std::span<const uint8_t> data) { TakeImage(DecodePackedDib(data)); }

std::vector<uint8_t> TBitmap::SavePackedDib() const {
  FlushSurface();
  return EncodePackedDib(FImage, OptionsFor(FPixelFormat));
}

void TBitmap::LoadFromDeviceBits(int32_t width, int32_t height, int planes, int bitsPerPixel,
                                 int32_t widthBytes, std::span<const uint8_t> bits) {
  TakeImage(DecodeDeviceBitmap(width, height, planes, bitsPerPixel, widthBytes, bits));
}

bool TBitmap::AssignFrom(const TGraphic& source) {
  auto* src = dynamic_cast<const TBitmap*>(&source);
  if (!src) return false;
  if (src == this) return true;
  src->FlushSurface();
  // Copied before the own surface is released, so a failed copy leaves this bitmap whole.
  TDibImage copy = src->FImage;
  ReleaseSurface();
  FImage = std::move(copy);
  // Taken from the source and not worked out from BitCount, which could not tell pfDevice from
  // pf24bit.
  FPixelFormat = src->FPixelFormat;
  FTransparentMode = src->FTransparentMode;
  FTransparentColor = src->FTransparentColor;
  SetTransparent(src->Transparent());
  Changed();
  return true;
}
