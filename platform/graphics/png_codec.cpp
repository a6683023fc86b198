/*
 * Decodes PNG bytes into rows of 8-bit samples, encodes them back through libpng, and converts
 * between that form and bitmaps. TPngJob carries input, header values and output between the class
 * and the libpng calls. LoadFromBytes runs PngReadHeader, PngReadImage and PngReadEnd in that
 * order; SaveToBytes packs the rows first, then runs PngWriteImage. A failed step returns -1,
 * which the class turns into EInvalidGraphic. RasterImage caches a bitmap in FRaster, so code that
 * alters samples, palette or transparency has to end in Changed or drop the cache as Scanline
 * does.
 */
#include "platform/graphics/png_codec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/bitmap.h"

// ---- libpng calls
//
// libpng reports errors by longjmp. Each call below is a plain function over
// a plain struct: between its setjmp and any longjmp no object with a
// destructor lives, so nothing is skipped. C++ code only runs before and
// after these calls.

namespace {

// Limits of the reader: the memory one ancillary chunk may take, how many
// are kept, and how far a file's bytes can expand into rows (deflate
// expands at most 1032 times; widening 1-bit samples to bytes 8 times more).
constexpr png_alloc_size_t kPngChunkLimit = 8u << 20;
constexpr png_uint_32 kPngChunkCount = 1000;
// The product is 8256, so a file of 1,000 bytes may claim at most 8,256,000 bytes of rows before
// LoadFromBytes refuses it.
constexpr uint64_t kDeflateRatio = 1032 * 8;

// State shared by one read or one write. It is reached through a pointer, so values stored before
// an error are still valid after the longjmp, which changed local variables would not be.
struct TPngJob {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  char Message[256] = {0};
  // reading
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  // Stays at or below Size, so Size - Pos in PngRead cannot wrap around.
  size_t Pos = 0;
  png_uint_32 Width = 0;
  png_uint_32 Height = 0;
  // The depth in the file, taken before samples are brought to 8 bits; the transparent colour is
  // still expressed at this depth.
  int BitDepth = 0;
  int ColorType = 0;
  int Interlace = 0;
  int PaletteCount = 0;
  // Held in R, G, B order both when reading and when writing; just the first PaletteCount entries
  // are set.
  png_color Palette[256];
  int TrnsCount = 0;
  uint8_t TrnsAlpha[256];
  bool HasTrnsColor = false;
  png_color_16 TrnsColor;
  // Length of a row after the reading transformations, not of the packed row in the file.
  size_t RowBytes = 0;
  // Points at row pointers owned by the caller's vectors, which must outlive the libpng calls.
  png_bytepp Rows = nullptr;
  // writing
  uint32_t MaxIdat = 0;
  png_text* Texts = nullptr;
  int TextCount = 0;
  // Grown with realloc by PngWrite and released by PngWriteDestroy.
  uint8_t* Out = nullptr;
  size_t OutSize = 0;
  size_t OutCapacity = 0;
};

// Keeps the message, cut to 255 characters, and jumps to the setjmp of the Png function now
// running. libpng requires that an error handler does not return.
void PngError(png_structp png, png_const_charp message) {
  auto* job = static_cast<TPngJob*>(png_get_error_ptr(png));
  std::snprintf(job->Message, sizeof job->Message, "%s", message ? message : "error");
  png_longjmp(png, 1);
}

// Warnings are dropped and decoding goes on; without a handler libpng would print them to stderr.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<TPngJob*>(png_get_io_ptr(png));
  // A request is met in full or not at all; a short read becomes an error because libpng expects
  // all the bytes it asked for.
  if (job->Size - job->Pos < length) png_error(png, "data is truncated");
  std::memcpy(out, job->Data + job->Pos, length);
  job->Pos += length;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<TPngJob*>(png_get_io_ptr(png));
  if (job->OutCapacity - job->OutSize < length) {
    // Doubling keeps the number of copies low. With 60,000 of 65,536 bytes used and 100,000 more
    // to come, 131,072 leaves too little room, so the capacity becomes 262,144.
    size_t capacity = job->OutCapacity ? job->OutCapacity * 2 : 65536;
    while (capacity - job->OutSize < length) capacity *= 2;
    // The result goes to a separate pointer first: when realloc fails the old block is still
    // allocated, and job->Out must keep it for PngWriteDestroy to free.
    auto* grown = static_cast<uint8_t*>(std::realloc(job->Out, capacity));
    if (!grown) png_error(png, "out of memory");
    job->Out = grown;
    job->OutCapacity = capacity;
  }
  std::memcpy(job->Out + job->OutSize, data, length);
  job->OutSize += length;
}

// The output lives in memory, so there is nothing to flush.
void PngFlush(png_structp) {}

// The library's own memory while reading: a chunk whose length asks for
// more than kPngChunkLimit gets none (the library then skips the chunk)
// instead of the library taking and clearing it first. Rows are ours.
png_voidp PngLimitedMalloc(png_structp, png_alloc_size_t size) {
  return size <= kPngChunkLimit ? std::malloc(size) : nullptr;
}
void PngFree(png_structp, png_voidp memory) { std::free(memory); }

// Reads the header and sets up the transformations: samples to 8 bits,
// grey and palette samples to one byte, colour to B, G, R order.
int PngReadHeader(TPngJob* job) {
  job->Png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, job, PngError, PngWarning, nullptr,
                                      PngLimitedMalloc, PngFree);
  // Failures up to the setjmp below may leave Message empty, which is why the caller has a text of
  // its own ready.
  if (!job->Png) return -1;
  job->Info = png_create_info_struct(job->Png);
  if (!job->Info) return -1;
  // An error in any call below comes back here with a nonzero value. The jump is valid just while
  // this function is active, so each later step sets its own.
  if (setjmp(png_jmpbuf(job->Png))) return -1;
  // No side beyond a drawing surface, and no ancillary chunk (text, profile)
  // may make the library allocate more than kPngChunkLimit, nor more than
  // kPngChunkCount of them be kept.
  png_set_user_limits(job->Png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(job->Png, kPngChunkLimit);
  png_set_chunk_cache_max(job->Png, kPngChunkCount);
  png_set_read_fn(job->Png, job, PngRead);
  png_read_info(job->Png, job->Info);
  png_get_IHDR(job->Png, job->Info, &job->Width, &job->Height, &job->BitDepth, &job->ColorType,
               &job->Interlace, nullptr, nullptr);
  // The palette belongs to the info struct, so it is copied into the job. The limit of 256 keeps
  // the copy within the array.
  if (job->ColorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    if (png_get_PLTE(job->Png, job->Info, &palette, &job->PaletteCount) == 0)
      png_error(job->Png, "palette is missing");
    if (job->PaletteCount > 256) job->PaletteCount = 256;
    std::memcpy(job->Palette, palette, sizeof(png_color) * size_t(job->PaletteCount));
  }
  png_bytep trnsAlpha = nullptr;
  png_color_16p trnsColor = nullptr;
  // Transparency comes as one alpha per palette entry or as a single colour. For the colour
  // TrnsCount goes back to 0, because LoadFromBytes copies that many bytes out of TrnsAlpha.
  if (png_get_tRNS(job->Png, job->Info, &trnsAlpha, &job->TrnsCount, &trnsColor)) {
    if (job->ColorType == PNG_COLOR_TYPE_PALETTE && trnsAlpha) {
      if (job->TrnsCount > 256) job->TrnsCount = 256;
      std::memcpy(job->TrnsAlpha, trnsAlpha, size_t(job->TrnsCount));
    } else if (trnsColor) {
      job->HasTrnsColor = true;
      job->TrnsColor = *trnsColor;
      job->TrnsCount = 0;
    }
  }
  // Widen repeats this scaling for the transparent colour; the two must agree, or pixels of that
  // colour would no longer match it.
  if (job->BitDepth == 16) png_set_scale_16(job->Png);
  if (job->ColorType == PNG_COLOR_TYPE_GRAY && job->BitDepth < 8)
    png_set_expand_gray_1_2_4_to_8(job->Png);
  // Palette indexes are spread to one per byte with their values unchanged, unlike grey samples,
  // which are stretched to 0..255.
  if (job->ColorType == PNG_COLOR_TYPE_PALETTE && job->BitDepth < 8) png_set_packing(job->Png);
  if (job->ColorType & PNG_COLOR_MASK_COLOR) png_set_bgr(job->Png);
  png_set_interlace_handling(job->Png);
  // Has to follow every request above, since it works out the row layout they lead to. A 16-bit
  // RGBA row of 10 pixels takes 80 bytes in the file and 40 here.
  png_read_update_info(job->Png, job->Info);
  job->RowBytes = png_get_rowbytes(job->Png, job->Info);
  return 0;
}

int PngReadImage(TPngJob* job) {
  // The jump target set in PngReadHeader died when that function returned, so a new one is needed
  // before libpng is called again.
  if (setjmp(png_jmpbuf(job->Png))) return -1;
  png_read_image(job->Png, job->Rows);
  return 0;
}

// The chunks after the pixels; their damage does not spoil the picture.
void PngReadEnd(TPngJob* job) {
  if (setjmp(png_jmpbuf(job->Png))) return;
  png_read_end(job->Png, nullptr);
}

// Copes with a job that stopped half way: whatever was not created is passed as null.
void PngReadDestroy(TPngJob* job) {
  png_destroy_read_struct(job->Png ? &job->Png : nullptr, job->Info ? &job->Info : nullptr,
                          nullptr);
}

// Expects rows already packed at the file's depth, with colour as R, G, B, since no transformation
// is requested here. The header goes in before the palette and transparency, which depend on its
// colour type, and the info chunks are written before the pixels.
int PngWriteImage(TPngJob* job) {
  job->Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, PngError, PngWarning);
  if (!job->Png) return -1;
  job->Info = png_create_info_struct(job->Png);
  if (!job->Info) return -1;
  if (setjmp(png_jmpbuf(job->Png))) return -1;
  png_set_write_fn(job->Png, job, PngWrite, PngFlush);
  // Zero leaves libpng's own buffer size in place.
  if (job->MaxIdat) png_set_compression_buffer_size(job->Png, job->MaxIdat);
  png_set_IHDR(job->Png, job->Info, job->Width, job->Height, job->BitDepth, job->ColorType,
               job->Interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job->ColorType == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(job->Png, job->Info, job->Palette, job->PaletteCount);
  // Palette pictures fill TrnsCount and the others HasTrnsColor; with neither set no transparency
  // chunk is written.
  if (job->TrnsCount > 0)
    png_set_tRNS(job->Png, job->Info, job->TrnsAlpha, job->TrnsCount, nullptr);
  else if (job->HasTrnsColor)
    png_set_tRNS(job->Png, job->Info, nullptr, 0, &job->TrnsColor);
  if (job->TextCount > 0) png_set_text(job->Png, job->Info, job->Texts, job->TextCount);
  png_write_info(job->Png, job->Info);
  png_write_image(job->Png, job->Rows);
  png_write_end(job->Png, job->Info);
  return 0;
}

void PngWriteDestroy(TPngJob* job) {
  png_destroy_write_struct(job->Png ? &job->Png : nullptr, job->Info ? &job->Info : nullptr);
  std::free(job->Out);
  job->Out = nullptr;
}

[[noreturn]] void Fail(const char* reason) {
  throw EInvalidGraphic(std::string("Invalid PNG image: ") + reason);
}

// Palette stops at 8 bits because an index is held in one byte; the types with several samples per
// pixel start at 8.
bool ValidPair(uint8_t colorType, uint8_t bitDepth) {
  switch (colorType) {
    case COLOR_GRAYSCALE:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case COLOR_PALETTE:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case COLOR_RGB:
    case COLOR_GRAYSCALEALPHA:
    case COLOR_RGBALPHA:
      return bitDepth == 8 || bitDepth == 16;
    default:
      return false;
  }
}

// A sample of `bits` bits as held at 8 bits (16-bit samples as libpng
// scales them).
uint8_t Widen(uint32_t sample, int bits) {
  // Rounds to the nearest level. A sample written as v * 257 comes back as v exactly: 0x8080 gives
  // 128, so 8-bit values survive a save and a load at 16 bits.
  if (bits == 16) return uint8_t((sample * 255 + 32895) >> 16);
  return ScaleChannel(sample, (1u << bits) - 1);
}

std::vector<RGBQUAD> DefaultPngPalette(uint8_t bitDepth) {
  // Two bits give four entries, spaced evenly at 255 / 3 = 85.
  if (bitDepth == 2) {
    std::vector<RGBQUAD> greys;
    for (uint8_t v : {0, 85, 170, 255}) greys.push_back(RGBQUAD{v, v, v, 0});
    return greys;
  }
  return DefaultPalette(bitDepth);
}

// The weights add up to 1000 and the 500 rounds, so white stays 255 and pure red gives 76745 /
// 1000 = 76.
uint8_t Luminance(uint32_t p) {
  return uint8_t((PixelRed(p) * 299u + PixelGreen(p) * 587u + PixelBlue(p) * 114u + 500) / 1000);
}

}  // namespace

// ---- TPNGImage

TPNGImage::TPNGImage() = default;
TPNGImage::~TPNGImage() = default;

std::unique_ptr<TGraphic> TPNGImage::NewOfSameClass() const {
  return std::make_unique<TPNGImage>();
}

// Bit 4 of the colour type marks alpha, which holds for the types 4 and 6.
bool TPNGImage::HasAlphaChannel() const { return FHeader.ColorType & 4; }

// Bit 2 marks colour, but the palette type 3 has it too and stores one index per pixel. Alpha is
// kept in rows of its own, so RGB with alpha also counts 3.
int TPNGImage::BytesPerPixel() const {
  return (FHeader.ColorType & 2) && FHeader.ColorType != COLOR_PALETTE ? 3 : 1;
}

// The cache goes first, so that a RasterImage call set off by the base class sees the new samples.
void TPNGImage::Changed() {
  FRaster.reset();
  TGraphic::Changed();
}

void TPNGImage::CreateBlank(uint8_t colorType, uint8_t bitDepth, int32_t width, int32_t height) {
  // Arguments are checked before any field is written, so a refused call leaves the old picture as
  // it was.
  if (!ValidPair(colorType, bitDepth))
    throw EInvalidGraphic("A PNG image cannot have colour type " + std::to_string(colorType) +
                          " at " + std::to_string(bitDepth) + " bits");
  CheckImageDimensions(width, height, "PNG");
  TPNGHeader header;
  header.Width = width;
  header.Height = height;
  header.BitDepth = bitDepth;
  header.ColorType = colorType;
  // The interlace choice outlives the new header, as do FMaxIdatSize and FTexts, which are not
  // touched here.
  header.InterlaceMethod = FHeader.InterlaceMethod;
  FHeader = header;
  size_t pixels = size_t(width) * size_t(height);
  // BytesPerPixel and HasAlphaChannel read FHeader, so the new header must be in place by now.
  // Alpha starts at 0, which means fully transparent.
  FColor.assign(pixels * size_t(BytesPerPixel()), 0);
  FAlpha.assign(HasAlphaChannel() ? pixels : 0, 0);
  FPalette = colorType == COLOR_PALETTE ? DefaultPngPalette(bitDepth) : std::vector<RGBQUAD>{};
  FPaletteAlpha.clear();
  FHasTransparentColor = false;
  Changed();
}

// Bitmap pixels are premultiplied while alpha pictures store plain colours, so each pixel is
// converted on its way in. The samples are overwritten in place; header, palette and transparent
// colour stay.
void TPNGImage::CopyFromBitmap(const TBitmap& bitmap) {
  if (bitmap.Width() != Width() || bitmap.Height() != Height())
    throw EInvalidGraphic("The bitmap's size differs from the PNG image's");
  std::unique_ptr<TPaletteMatcher> match;
  if (FHeader.ColorType == COLOR_PALETTE) match = std::make_unique<TPaletteMatcher>(FPalette);
  // Pictures of 16 bits are held at 8, so grey is not reduced any further for them.
  int greyBits = FHeader.BitDepth < 8 ? FHeader.BitDepth : 8;
  for (int32_t y = 0; y < Height(); ++y) {
    const uint32_t* src = bitmap.PixelRow(y);
    uint8_t* color = FColor.data() + size_t(y) * size_t(Width()) * size_t(BytesPerPixel());
    uint8_t* alpha = HasAlphaChannel() ? FAlpha.data() + size_t(y) * size_t(Width()) : nullptr;
    for (int32_t x = 0; x < Width(); ++x) {
      uint32_t p = UnpremultiplyPixel(src[x]);
      if (alpha)
        alpha[x] = PixelAlpha(p);
      else if (PixelAlpha(src[x]) != 255)
        p = src[x] | 0xFF000000u;  // over black
      switch (FHeader.ColorType) {
        case COLOR_PALETTE:
          color[x] = match->IndexOf(p);
          break;
        case COLOR_GRAYSCALE:
        case COLOR_GRAYSCALEALPHA:
          // Grey is cut to the levels the depth can hold, then widened again. At 4 bits a
          // luminance of 200 becomes level 12 and is stored as 204, which SaveToBytes shifts back
          // to 12.
          color[x] = Widen(Luminance(p) >> (8 - greyBits), greyBits);
          break;
        default:
          color[3 * x] = PixelBlue(p);
          color[3 * x + 1] = PixelGreen(p);
          color[3 * x + 2] = PixelRed(p);
      }
    }
  }
  Changed();
}

void TPNGImage::CheckRow(int32_t y) const {
  if (y < 0 || y >= FHeader.Height)
    throw ERangeError("Scan line index " + std::to_string(y) + " out of range");
}

uint8_t* TPNGImage::Scanline(int32_t y) {
  CheckRow(y);
  // The caller may write through the pointer, so the cached bitmap is dropped in advance. After a
  // RasterImage call the row must be asked for again before more writing, or the new cache would
  // miss the change.
  FRaster.reset();
  return FColor.data() + size_t(y) * size_t(Width()) * size_t(BytesPerPixel());
}

const uint8_t* TPNGImage::Scanline(int32_t y) const {
  CheckRow(y);
  return FColor.data() + size_t(y) * size_t(Width()) * size_t(BytesPerPixel());
}

uint8_t* TPNGImage::AlphaScanline(int32_t y) {
  // The index is checked before the alpha test, so a bad row raises even in a picture without
  // alpha.
  CheckRow(y);
  if (!HasAlphaChannel()) return nullptr;
  FRaster.reset();
  return FAlpha.data() + size_t(y) * size_t(Width());
}

const uint8_t* TPNGImage::AlphaScanline(int32_t y) const {
  CheckRow(y);
  return HasAlphaChannel() ? FAlpha.data() + size_t(y) * size_t(Width()) : nullptr;
}

void TPNGImage::SetPalette(const std::vector<RGBQUAD>& palette, const std::vector<uint8_t>& alpha) {
  if (FHeader.ColorType != COLOR_PALETTE)
    throw EInvalidGraphic("Only palette PNG images have a palette");
  // At 4 bits up to 16 entries fit. Pixels are not remapped: an index beyond a shorter palette
  // shows as opaque black in PixelAt and is written as 0 by SaveToBytes.
  if (palette.empty() || palette.size() > (size_t{1} << FHeader.BitDepth) ||
      alpha.size() > palette.size())
    throw EInvalidGraphic("Palette of " + std::to_string(palette.size()) +
                          " entries does not fit the PNG image");
  FPalette = palette;
  FPaletteAlpha = alpha;
  Changed();
}

// Judges a palette by its entries, whether or not a pixel uses them. One entry between 0 and 255
// settles it as partial; otherwise a single 0 is enough for ptmBit.
TPNGTransparencyMode TPNGImage::TransparencyMode() const {
  if (HasAlphaChannel()) return ptmPartial;
  if (FHeader.ColorType == COLOR_PALETTE) {
    TPNGTransparencyMode mode = ptmNone;
    for (uint8_t a : FPaletteAlpha) {
      if (a != 0 && a != 255) return ptmPartial;
      if (a == 0) mode = ptmBit;
    }
    return mode;
  }
  return FHasTransparentColor ? ptmBit : ptmNone;
}

// For a palette this is the first fully transparent entry, or 0 if there is none. Other pictures
// return the stored colour even while it is switched off, so ask TransparencyMode first.
TColor TPNGImage::TransparentColor() const {
  if (FHeader.ColorType == COLOR_PALETTE) {
    for (size_t i = 0; i < FPaletteAlpha.size() && i < FPalette.size(); ++i)
      if (FPaletteAlpha[i] == 0) return PixelToColor(QuadToPixel(FPalette[i]));
    return 0;
  }
  return PixelToColor(MakePixel(FTransparentRGB[0], FTransparentRGB[1], FTransparentRGB[2]));
}

void TPNGImage::SetTransparentColor(TColor color) {
  if (HasAlphaChannel())
    throw EInvalidGraphic("A PNG image with an alpha channel has no transparent colour");
  if (Empty()) throw EInvalidGraphic("An empty PNG image has no transparent colour");
  uint32_t p = ColorToPixel(color);
  if (FHeader.ColorType == COLOR_PALETTE) {
    uint8_t index = TPaletteMatcher(FPalette).IndexOf(p);
    // Missing entries are filled in as opaque. Choosing index 5 with no alphas yet gives five
    // entries of 255 and then a 0. Entries made transparent earlier stay so, whereas grey and RGB
    // pictures replace their one colour.
    if (FPaletteAlpha.size() <= index) FPaletteAlpha.resize(size_t(index) + 1, 255);
    FPaletteAlpha[index] = 0;
  } else if (FHeader.ColorType == COLOR_GRAYSCALE) {
    int bits = FHeader.BitDepth < 8 ? FHeader.BitDepth : 8;
    // Rounded just as CopyFromBitmap rounds its samples, because PixelAt looks for an exact match.
    uint8_t g = Widen(Luminance(p) >> (8 - bits), bits);
    FTransparentRGB[0] = FTransparentRGB[1] = FTransparentRGB[2] = g;
    FHasTransparentColor = true;
  } else {
    FTransparentRGB[0] = PixelRed(p);
    FTransparentRGB[1] = PixelGreen(p);
    FTransparentRGB[2] = PixelBlue(p);
    FHasTransparentColor = true;
  }
  Changed();
}

void TPNGImage::RemoveTransparency() {
  FPaletteAlpha.clear();
  FHasTransparentColor = false;
  Changed();
}

// Asking for the present state changes nothing, so a partly transparent palette is kept when value
// is true. Past that test the picture is opaque, and PixelAt gives its plain colour despite
// premultiplying.
void TPNGImage::SetTransparent(bool value) {
  if (value == Transparent()) return;
  if (!value) {
    if (HasAlphaChannel())
      throw EInvalidGraphic("A PNG image with an alpha channel stays transparent");
    RemoveTransparency();
  } else if (!Empty() && !HasAlphaChannel()) {
    // Without a colour given, the bottom-left pixel's colour is taken.
    SetTransparentColor(PixelToColor(PixelAt(0, Height() - 1)));
  }
}

void TPNGImage::SetInterlaceMethod(TPNGInterlaceMethod method) {
  // Affects the file SaveToBytes writes; the samples in memory keep their order.
  FHeader.InterlaceMethod = method;
  Changed();
}

void TPNGImage::AddzTXt(const std::string& keyword, const std::string& text) {
  if (keyword.empty() || keyword.size() > 79)
    throw EInvalidGraphic("A PNG text keyword has 1 to 79 characters");
  // Repeated keywords are kept as separate chunks, in the order they were added.
  FTexts.push_back({keyword, text});
  Changed();
}

// Does not check x and y, so callers must stay inside a picture that is not empty.
uint32_t TPNGImage::PixelAt(int32_t x, int32_t y) const {
  size_t i = size_t(y) * size_t(Width()) + size_t(x);
  uint8_t a = HasAlphaChannel() ? FAlpha[i] : 255;
  uint8_t r, g, b;
  if (FHeader.ColorType == COLOR_PALETTE) {
    uint8_t index = FColor[i];
    if (index >= FPalette.size()) return kOpaqueBlack;
    const RGBQUAD& q = FPalette[index];
    r = q.rgbRed;
    g = q.rgbGreen;
    b = q.rgbBlue;
    if (index < FPaletteAlpha.size()) a = FPaletteAlpha[index];
  } else if (BytesPerPixel() == 1) {
    r = g = b = FColor[i];
  } else {
    b = FColor[3 * i];
    g = FColor[3 * i + 1];
    r = FColor[3 * i + 2];
  }
  // Compares the 8-bit samples as stored and needs all three to match. An alpha of 0 then yields a
  // fully transparent pixel.
  if (FHasTransparentColor && r == FTransparentRGB[0] && g == FTransparentRGB[1] &&
      b == FTransparentRGB[2])
    a = 0;
  return PremultiplyPixel(r, g, b, a);
}

// Builds the bitmap on first use and keeps it. The picture owns the result, which lasts until the
// next change or writable row request; an empty picture gives null.
const TBitmap* TPNGImage::RasterImage() const {
  if (Empty()) return nullptr;
  if (!FRaster) {
    auto bmp = std::make_unique<TBitmap>();
    TDibImage img;
    img.Width = Width();
    img.Height = Height();
    img.BitCount = Transparent() ? 32 : 24;
    img.Pixels.resize(size_t(Width()) * size_t(Height()));
    for (int32_t y = 0; y < Height(); ++y)
      for (int32_t x = 0; x < Width(); ++x) {
        uint32_t p = PixelAt(x, y);
        // Set by the first pixel that is not opaque. A transparent colour that no pixel has leaves
        // it unset, though the bitmap still gets 32 bits.
        img.HasAlpha |= PixelAlpha(p) != 255;
        img.Row(y)[x] = p;
      }
    bmp->TakeImage(std::move(img));
    FRaster = std::move(bmp);
  }
  return FRaster.get();
}

// Leaves FRaster alone, so the caller has to follow with Changed.
void TPNGImage::CopyFrom(const TPNGImage& s) {
  FHeader = s.FHeader;
  FColor = s.FColor;
  FAlpha = s.FAlpha;
  FPalette = s.FPalette;
  FPaletteAlpha = s.FPaletteAlpha;
  FHasTransparentColor = s.FHasTransparentColor;
  std::memcpy(FTransparentRGB, s.FTransparentRGB, sizeof FTransparentRGB);
  FMaxIdatSize = s.FMaxIdatSize;
  FTexts = s.FTexts;
}

bool TPNGImage::AssignFrom(const TGraphic& source) {
  if (auto* png = dynamic_cast<const TPNGImage*>(&source)) {
    if (png != this) CopyFrom(*png);
    Changed();
    return true;
  }
  // Other raster graphics convert through their pixels.
  const TBitmap* bmp = source.RasterImage();
  // A source that has content but no pixels to offer cannot be converted; false reports that and
  // leaves this picture untouched.
  if (!bmp && !source.Empty()) return false;
  if (!bmp || bmp->Empty()) {
    // An empty source resets everything, including the interlace method, the IDAT size and the
    // texts.
    TPNGImage empty;
    CopyFrom(empty);
    Changed();
    return true;
  }
  switch (bmp->PixelFormat()) {
    case pf1bit:
    case pf4bit:
    case pf8bit:
      CreateBlank(COLOR_PALETTE, uint8_t(PixelFormatBitCount(bmp->PixelFormat())), bmp->Width(),
                  bmp->Height());
      // Must come before CopyFromBitmap, which matches pixels against FPalette as it stands then.
      if (!bmp->Palette().empty()) FPalette = bmp->Palette();
      break;
    default:
      // Alpha rows are created just for 32-bit bitmaps that really have translucent pixels; an
      // opaque one becomes plain RGB.
      CreateBlank(bmp->PixelFormat() == pf32bit && HasTranslucentPixels(bmp->Image())
                      ? COLOR_RGBALPHA
                      : COLOR_RGB,
                  8, bmp->Width(), bmp->Height());
  }
  CopyFromBitmap(*bmp);
  // Comes last because CreateBlank clears any transparent colour.
  if (bmp->Transparent() && !HasAlphaChannel()) SetTransparentColor(bmp->TransparentColor());
  return true;
}

void TPNGImage::LoadFromBytes(std::span<const uint8_t> data) {
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) Fail("the PNG signature is missing");
  TPngJob job;
  job.Data = data.data();
  job.Size = data.size();
  // Releases libpng's structs on every way out, exceptions included.
  struct Guard {
    TPngJob& Job;
    ~Guard() { PngReadDestroy(&Job); }
  } guard{job};
  if (PngReadHeader(&job) != 0) Fail(job.Message[0] ? job.Message : "cannot read the header");
  CheckImageDimensions(job.Width, job.Height, "PNG");
  // Pixels the data cannot hold are refused before their memory is taken.
  if (uint64_t(job.RowBytes) * job.Height > uint64_t(data.size()) * kDeflateRatio)
    Fail(("data is too short for " + std::to_string(job.Width) + " x " +
          std::to_string(job.Height) + " pixels")
             .c_str());

  // The size test above has bounded this product by the length of the data.
  std::vector<uint8_t> buffer(job.RowBytes * job.Height);
  std::vector<png_bytep> rows(job.Height);
  for (png_uint_32 y = 0; y < job.Height; ++y) rows[y] = buffer.data() + job.RowBytes * y;
  job.Rows = rows.data();
  if (PngReadImage(&job) != 0) Fail(job.Message[0] ? job.Message : "cannot read the pixels");
  PngReadEnd(&job);

  // The picture is assembled in a separate object, so a failure up to here or below leaves the
  // current one unchanged.
  TPNGImage loaded;
  TPNGHeader& h = loaded.FHeader;
  h.Width = int32_t(job.Width);
  h.Height = int32_t(job.Height);
  h.BitDepth = uint8_t(job.BitDepth);
  h.ColorType = uint8_t(job.ColorType);
  h.InterlaceMethod = job.Interlace == PNG_INTERLACE_ADAM7 ? imAdam7 : imNone;
  size_t pixels = size_t(job.Width) * size_t(job.Height);
  int bpp = loaded.BytesPerPixel();
  bool alpha = loaded.HasAlphaChannel();
  size_t stride = size_t(job.Width) * size_t(bpp + (alpha ? 1 : 0));
  // The loop below reads stride bytes from each row, so a shorter row must not get past this
  // point.
  if (stride > job.RowBytes) Fail("unexpected row layout");
  loaded.FColor.resize(pixels * size_t(bpp));
  loaded.FAlpha.resize(alpha ? pixels : 0);
  for (png_uint_32 y = 0; y < job.Height; ++y) {
    const uint8_t* src = rows[y];
    uint8_t* color = loaded.FColor.data() + size_t(y) * size_t(job.Width) * size_t(bpp);
    if (!alpha) {
      std::memcpy(color, src, size_t(job.Width) * size_t(bpp));
      continue;
    }
    uint8_t* a = loaded.FAlpha.data() + size_t(y) * size_t(job.Width);
    // Alpha follows the colour samples in each pixel, so src advances by 4 bytes for RGB and 2 for
    // grey.
    for (png_uint_32 x = 0; x < job.Width; ++x, src += bpp + 1) {
      std::memcpy(color + size_t(x) * size_t(bpp), src, size_t(bpp));
      a[x] = src[bpp];
    }
  }
  for (int i = 0; i < job.PaletteCount; ++i)
    loaded.FPalette.push_back(
        RGBQUAD{job.Palette[i].blue, job.Palette[i].green, job.Palette[i].red, 0});
  loaded.FPaletteAlpha.assign(job.TrnsAlpha, job.TrnsAlpha + job.TrnsCount);
  if (job.HasTrnsColor) {
    // The colour is still at the file's depth and must be widened like the pixels were: a 4-bit
    // grey of 5 becomes 85.
    int bits = job.BitDepth;
    loaded.FHasTransparentColor = true;
    if (job.ColorType == COLOR_GRAYSCALE) {
      uint8_t g = Widen(job.TrnsColor.gray, bits);
      loaded.FTransparentRGB[0] = loaded.FTransparentRGB[1] = loaded.FTransparentRGB[2] = g;
    } else {
      loaded.FTransparentRGB[0] = Widen(job.TrnsColor.red, bits);
      loaded.FTransparentRGB[1] = Widen(job.TrnsColor.green, bits);
      loaded.FTransparentRGB[2] = Widen(job.TrnsColor.blue, bits);
    }
  }
  // This setting belongs to the object, not the file; without the line CopyFrom would reset it to
  // 0. Texts added earlier are replaced by the empty list in loaded.
  loaded.FMaxIdatSize = FMaxIdatSize;
  CopyFrom(loaded);
  Changed();
}

std::vector<uint8_t> TPNGImage::SaveToBytes() const {
  if (Empty()) throw EInvalidGraphic("Cannot write an empty PNG image");
  const int32_t w = Width(), h = Height();
  const int depth = FHeader.BitDepth;
  const int bpp = BytesPerPixel();
  const bool alpha = HasAlphaChannel();
  const int samples = bpp + (alpha ? 1 : 0);
  // Rounded up to whole bytes: 5 pixels of 4 bits are 20 bits and take 3 bytes.
  size_t rowBytes = (size_t(w) * size_t(samples) * size_t(depth) + 7) / 8;
  // The zero fill matters, since depths below 8 are merged into the bytes with OR.
  std::vector<uint8_t> buffer(rowBytes * size_t(h), 0);
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  const size_t paletteCount = FPalette.size();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* dst = buffer.data() + rowBytes * size_t(y);
    rows[size_t(y)] = dst;
    const uint8_t* color = Scanline(y);
    const uint8_t* a = AlphaScanline(y);
    auto sampleAt = [&](int32_t x, int s) -> uint8_t {
      // Sample number bpp is the alpha. Without an alpha channel samples equals bpp, so the null
      // row is not read.
      if (s == bpp) return a[x];
      if (bpp == 1) return color[x];
      return color[3 * x + (2 - s)];  // stored B, G, R; written R, G, B
    };
    if (depth == 16) {
      for (int32_t x = 0; x < w; ++x)
        for (int s = 0; s < samples; ++s) {
          uint8_t v = sampleAt(x, s);
          *dst++ = v;  // v * 257, big-endian
          *dst++ = v;
        }
    } else if (depth == 8) {
      for (int32_t x = 0; x < w; ++x)
        for (int s = 0; s < samples; ++s) {
          uint8_t v = sampleAt(x, s);
          // An index with no palette entry is written as 0, so the file refers to entries it
          // contains.
          if (FHeader.ColorType == COLOR_PALETTE && v >= paletteCount) v = 0;
          *dst++ = v;
        }
    } else {
      // Depths below 8 occur just with grey and palette, so there is one sample per pixel here.
      int per = 8 / depth;
      for (int32_t x = 0; x < w; ++x) {
        uint8_t v = color[x];
        if (FHeader.ColorType == COLOR_PALETTE)
          v = v < paletteCount ? v : 0;
        else
          v = uint8_t(v >> (8 - depth));
        // The leftmost pixel takes the highest bits. At depth 2, x = 5 lands in byte 1 with a
        // shift of (3 - 1) * 2 = 4, so a value of 3 adds 0x30.
        dst[x / per] |= uint8_t((v & ((1 << depth) - 1)) << ((per - 1 - x % per) * depth));
      }
    }
  }

  TPngJob job;
  job.Width = png_uint_32(w);
  job.Height = png_uint_32(h);
  job.BitDepth = depth;
  job.ColorType = FHeader.ColorType;
  job.Interlace = FHeader.InterlaceMethod == imAdam7 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  job.Rows = rows.data();
  job.MaxIdat = FMaxIdatSize;
  if (FHeader.ColorType == COLOR_PALETTE) {
    job.PaletteCount = int(std::min<size_t>(paletteCount, 256));
    for (int i = 0; i < job.PaletteCount; ++i)
      job.Palette[i] = png_color{FPalette[size_t(i)].rgbRed, FPalette[size_t(i)].rgbGreen,
                                 FPalette[size_t(i)].rgbBlue};
    // Entries without an alpha count as opaque, so trailing 255s are left out: 0, 255, 128, 255,
    // 255 is written as three. If none remain, no chunk is needed.
    size_t count = std::min(FPaletteAlpha.size(), size_t(job.PaletteCount));
    while (count > 0 && FPaletteAlpha[count - 1] == 255) --count;
    job.TrnsCount = int(count);
    if (count) std::memcpy(job.TrnsAlpha, FPaletteAlpha.data(), count);
  } else if (FHasTransparentColor && !alpha) {
    job.HasTrnsColor = true;
    // Undoes Widen for the file's depth: at 4 bits 85 becomes 5, at 16 bits 0x80 becomes 0x8080.
    auto narrow = [depth](uint8_t v) -> png_uint_16 {
      return depth == 16 ? png_uint_16(v * 257) : png_uint_16(v >> (8 - std::min(depth, 8)));
    };
    job.TrnsColor.red = narrow(FTransparentRGB[0]);
    job.TrnsColor.green = narrow(FTransparentRGB[1]);
    job.TrnsColor.blue = narrow(FTransparentRGB[2]);
    job.TrnsColor.gray = narrow(FTransparentRGB[0]);
  }
  std::vector<png_text> texts(FTexts.size());
  for (size_t i = 0; i < FTexts.size(); ++i) {
    texts[i] = png_text{};
    texts[i].compression = PNG_TEXT_COMPRESSION_zTXt;
    // The entries borrow the strings in FTexts, which stay unchanged while this method runs; the
    // casts are needed because png_text has no const pointers.
    texts[i].key = const_cast<char*>(FTexts[i].Keyword.c_str());
    texts[i].text = const_cast<char*>(FTexts[i].Text.c_str());
    texts[i].text_length = FTexts[i].Text.size();
  }
  job.Texts = texts.data();
  job.TextCount = int(texts.size());

  // Declared after the rows and texts, so libpng's structs are destroyed before the memory they
  // were given.
  struct Guard {
    TPngJob& Job;
    ~Guard() { PngWriteDestroy(&Job); }
  } guard{job};
  if (PngWriteImage(&job) != 0)
    throw EInvalidGraphic(std::string("Cannot write the PNG image: ") + job.Message);
  // The bytes are copied into the result before the guard frees Out.
  return std::vector<uint8_t>(job.Out, job.Out + job.OutSize);
}
