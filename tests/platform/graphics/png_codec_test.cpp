/*
 * Checks the PNG codec by writing pictures, reading them back and comparing samples exactly, since
 * PNG loses nothing. It covers colour types and depths, transparency, chunk layout, exchange with
 * bitmaps and damaged files. Several tests read or change the file at fixed offsets, which works
 * because the 8-byte signature is followed directly by the IHDR chunk. Every chunk carries a CRC,
 * so a changed header needs a new one before its values can be tested by themselves.
 */
#include "platform/graphics/png_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>

#include "platform/graphics/bitmap.h"
#include "test_pictures.h"

using namespace test_pictures;

namespace {

// PNG stores integers with the high byte first. The caller must make sure that four bytes follow
// at.
uint32_t Get32BE(const std::vector<uint8_t>& d, size_t at) {
  return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) |
         d[at + 3];
}
void Put32BE(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  // The shift runs 24, 16, 8, 0: 100000, or 0x000186A0, is written as 00 01 86 A0.
  for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Chunk types of a PNG file with the largest data length of each.
std::map<std::string, uint32_t> Chunks(const std::vector<uint8_t>& file) {
  std::map<std::string, uint32_t> chunks;
  // Starts after the signature. 12 bytes is the smallest chunk: 4 length, 4 type, 4 CRC and no
  // data.
  for (size_t at = 8; at + 12 <= file.size();) {
    uint32_t length = Get32BE(file, at);
    std::string type(file.begin() + ptrdiff_t(at + 4), file.begin() + ptrdiff_t(at + 8));
    // A type may occur repeatedly, as IDAT does. A new entry starts at 0, so the first length is
    // taken as it is.
    chunks[type] = std::max(chunks[type], length);
    at += 12 + length;
  }
  return chunks;
}

// Sets the IHDR width and height and mends its CRC.
std::vector<uint8_t> WithSize(std::vector<uint8_t> file, uint32_t w, uint32_t h) {
  // 8 signature bytes, 4 length and 4 type put the width at 16 and the height at 20.
  Put32BE(file, 16, w);
  Put32BE(file, 20, h);
  // The CRC covers the type and the 13 data bytes, 17 in all from offset 12, and follows them at
  // 16 + 13 = 29.
  Put32BE(file, 29, uint32_t(crc32(0, file.data() + 12, 17)));
  return file;
}

// A picture of the colour type and depth with noise in every sample that
// the depth can hold.
void FillSamples(TPNGImage& png, uint8_t colorType, uint8_t depth, uint32_t seed) {
  // The width of 11 leaves the last byte of a packed row partly filled: at 1 bit a row takes 2
  // bytes with 5 bits unused.
  png.CreateBlank(colorType, depth, 11, 6);
  TNoise noise(seed);
  // Depth 16 is filled like depth 8, with a full noise byte in every stored byte.
  int bits = depth < 8 ? depth : 8;
  for (int32_t y = 0; y < png.Height(); ++y) {
    uint8_t* color = png.Scanline(y);
    for (int32_t i = 0; i < png.Width() * png.BytesPerPixel(); ++i) {
      // Raw noise would not survive every form. Palette indices must stay below the palette size,
      // and at depth 2 there are just four levels: 200 >> 6 gives 3, the highest, which
      // ScaleChannel takes with the maximum of 3.
      uint8_t v = noise.Byte();
      if (colorType == COLOR_PALETTE)
        v = uint8_t(v % png.Palette().size());
      else if (bits < 8)
        v = ScaleChannel(v >> (8 - bits), (1u << bits) - 1);
      color[i] = v;
    }
    // The pointer is null for forms without an alpha channel.
    if (uint8_t* alpha = png.AlphaScanline(y))
      for (int32_t x = 0; x < png.Width(); ++x) alpha[x] = noise.Byte();
  }
}

void ExpectSameSamples(const TPNGImage& a, const TPNGImage& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int32_t y = 0; y < a.Height(); ++y) {
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(0, memcmp(a.Scanline(y), b.Scanline(y), size_t(a.Width() * a.BytesPerPixel())))
        << "row " << y;
    // Both pictures must have alpha or both lack it; this makes the memcmp below free of null
    // pointers.
    ASSERT_EQ(a.AlphaScanline(y) == nullptr, b.AlphaScanline(y) == nullptr);
    if (a.AlphaScanline(y)) {
      ASSERT_EQ(0, memcmp(a.AlphaScanline(y), b.AlphaScanline(y), size_t(a.Width())));
    }
  }
}

}  // namespace

TEST(PngCodec, EveryColourTypeAndDepthRoundTrips) {
  // These fifteen pairs are all the combinations the PNG format allows.
  const std::vector<std::pair<uint8_t, uint8_t>> forms = {{COLOR_GRAYSCALE, 1},
                                                          {COLOR_GRAYSCALE, 2},
                                                          {COLOR_GRAYSCALE, 4},
                                                          {COLOR_GRAYSCALE, 8},
                                                          {COLOR_GRAYSCALE, 16},
                                                          {COLOR_RGB, 8},
                                                          {COLOR_RGB, 16},
                                                          {COLOR_PALETTE, 1},
                                                          {COLOR_PALETTE, 2},
                                                          {COLOR_PALETTE, 4},
                                                          {COLOR_PALETTE, 8},
                                                          {COLOR_GRAYSCALEALPHA, 8},
                                                          {COLOR_GRAYSCALEALPHA, 16},
                                                          {COLOR_RGBALPHA, 8},
                                                          {COLOR_RGBALPHA, 16}};
  for (auto [type, depth] : forms)
    for (TPNGInterlaceMethod interlace : {imNone, imAdam7}) {
      SCOPED_TRACE("type " + std::to_string(type) + " depth " + std::to_string(depth) +
                   (interlace ? " interlaced" : ""));
      TPNGImage source;
      // Set before FillSamples calls CreateBlank, so the choice must outlast the new picture; the
      // header check after loading proves it.
      source.SetInterlaceMethod(interlace);
      // The seed differs by form, for example 208 for type 2 at depth 8, yet a form gets the same
      // samples with and without interlacing.
      FillSamples(source, type, depth, type * 100u + depth);
      std::vector<uint8_t> file = source.SaveToBytes();
      // Depth and colour type follow width and height in IHDR: 16 + 8 = 24, then 25.
      EXPECT_EQ(file[24], depth);
      EXPECT_EQ(file[25], type);
      TPNGImage loaded;
      loaded.LoadFromBytes(file);
      EXPECT_EQ(loaded.Header().BitDepth, depth);
      EXPECT_EQ(loaded.Header().ColorType, type);
      EXPECT_EQ(loaded.Header().InterlaceMethod, interlace);
      EXPECT_EQ(loaded.Palette(), source.Palette());
      ExpectSameSamples(loaded, source);
      // Bit 2 of the colour type marks an alpha channel: types 4 and 6 have it, 0, 2 and 3 do not.
      EXPECT_EQ(loaded.TransparencyMode(), type & 4 ? ptmPartial : ptmNone);
    }
}

TEST(PngCodec, TransparencyOfColourKeysPalettesAndAlpha) {
  TPNGImage rgb;
  rgb.CreateBlank(COLOR_RGB, 8, 2, 1);
  uint8_t* row = rgb.Scanline(0);
  row[0] = 255, row[1] = 255, row[2] = 255;  // white, then black
  // The key matches the first pixel alone, so one pixel must vanish and the other stay.
  rgb.SetTransparentColor(0xFFFFFF);
  TPNGImage loaded;
  loaded.LoadFromBytes(rgb.SaveToBytes());
  EXPECT_EQ(loaded.TransparencyMode(), ptmBit);
  EXPECT_TRUE(loaded.Transparent());
  EXPECT_EQ(loaded.TransparentColor(), 0xFFFFFF);
  const TBitmap* raster = loaded.RasterImage();
  EXPECT_EQ(raster->PixelFormat(), pf32bit);
  // A fully transparent premultiplied pixel is zero in all channels, whatever its colour was.
  EXPECT_EQ(raster->PixelRow(0)[0], 0u);
  EXPECT_EQ(raster->PixelRow(0)[1], kOpaqueBlack);

  TPNGImage pal;
  pal.CreateBlank(COLOR_PALETTE, 2, 3, 1);
  // Two alpha values for three colours: entries beyond the alpha list count as opaque, as the
  // third pixel shows. Three colours also need the depth of 2.
  pal.SetPalette({RGBQUAD{0, 0, 255, 0}, RGBQUAD{0, 255, 0, 0}, RGBQUAD{255, 0, 0, 0}}, {255, 128});
  pal.Scanline(0)[0] = 0, pal.Scanline(0)[1] = 1, pal.Scanline(0)[2] = 2;
  loaded.LoadFromBytes(pal.SaveToBytes());
  EXPECT_EQ(loaded.TransparencyMode(), ptmPartial);
  EXPECT_EQ(loaded.PaletteAlpha(), (std::vector<uint8_t>{255, 128}));
  raster = loaded.RasterImage();
  EXPECT_EQ(raster->PixelRow(0)[0], MakePixel(255, 0, 0));
  EXPECT_EQ(raster->PixelRow(0)[1], PremultiplyPixel(0, 255, 0, 128));
  EXPECT_EQ(raster->PixelRow(0)[2], MakePixel(0, 0, 255));

  TPNGImage rgba;
  rgba.CreateBlank(COLOR_RGBALPHA, 8, 1, 1);
  // A picture with an alpha channel cannot take a colour key as well.
  EXPECT_THROW(rgba.SetTransparentColor(0), EInvalidGraphic);
  EXPECT_THROW(rgba.CreateBlank(COLOR_RGB, 4, 1, 1), EInvalidGraphic);
  EXPECT_THROW(rgba.CreateBlank(COLOR_PALETTE, 16, 1, 1), EInvalidGraphic);
  // Neither refused CreateBlank may have changed the picture.
  EXPECT_EQ(rgba.Header().ColorType, COLOR_RGBALPHA);
}

TEST(PngCodec, WritesTextChunksAndLimitsDataChunks) {
  TBitmap bmp;
  FillNoise(bmp, 40, 30, 7);
  TPNGImage png;
  png.Assign(bmp);
  // 40 x 30 pixels of RGB noise hardly compress from 3600 bytes, so the limit forces many IDAT
  // chunks.
  png.SetMaxIdatSize(100);
  png.SetInterlaceMethod(imAdam7);
  png.AddzTXt("Made using", "this program");
  // A text chunk needs a keyword of at least one character.
  EXPECT_THROW(png.AddzTXt("", "x"), EInvalidGraphic);
  std::vector<uint8_t> file = png.SaveToBytes();
  std::map<std::string, uint32_t> chunks = Chunks(file);
  EXPECT_EQ(chunks.count("zTXt"), 1u);
  // Chunks keeps the largest length, so this one comparison covers all IDAT chunks.
  EXPECT_LE(chunks["IDAT"], 100u);
  TPNGImage loaded;
  loaded.LoadFromBytes(file);
  // Shows that the split and interlaced data still joins up to the same picture.
  ExpectSameSamples(loaded, png);
}

TEST(PngCodec, ConvertsToAndFromBitmaps) {
  TBitmap eight;
  FillNoise(eight, 5, 5, 3);
  eight.SetPixelFormat(pf8bit);
  TPNGImage png;
  png.Assign(eight);
  // An indexed bitmap keeps its palette instead of being widened to RGB.
  EXPECT_EQ(png.Header().ColorType, COLOR_PALETTE);
  EXPECT_EQ(png.Header().BitDepth, 8);
  TBitmap back;
  back.Assign(png);
  EXPECT_EQ(Pixels(back), Pixels(eight));

  TBitmap translucent(2, 1, pf32bit);
  translucent.PixelRow(0)[0] = PremultiplyPixel(10, 20, 30, 40);
  png.Assign(translucent);
  EXPECT_EQ(png.Header().ColorType, COLOR_RGBALPHA);
  EXPECT_EQ(png.AlphaScanline(0)[0], 40);
  // The second pixel was not set and still has the opaque white of a new bitmap.
  EXPECT_EQ(png.AlphaScanline(0)[1], 255);

  // A colour form that cannot hold the bitmap's colours: grey keeps luminance.
  png.CreateBlank(COLOR_GRAYSCALE, 1, 2, 1);
  TBitmap bw(2, 1, pf24bit);
  bw.PixelRow(0)[0] = MakePixel(250, 250, 250);
  bw.PixelRow(0)[1] = MakePixel(20, 20, 20);
  // Unlike Assign, this keeps the form made by CreateBlank. With one bit of grey, 250 goes to 255
  // and 20 to 0.
  png.CopyFromBitmap(bw);
  EXPECT_EQ(png.Scanline(0)[0], 255);
  EXPECT_EQ(png.Scanline(0)[1], 0);
  // The picture is 2 x 1 and the bitmap 5 x 5; the sizes must agree.
  EXPECT_THROW(png.CopyFromBitmap(eight), EInvalidGraphic);
}

TEST(PngCodec, DamagedFilesRaiseInvalidGraphic) {
  TBitmap bmp;
  FillNoise(bmp, 30, 20, 11);
  TPNGImage png;
  png.Assign(bmp);
  const std::vector<uint8_t> good = png.SaveToBytes();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  // 8 leaves the bare signature and 33 ends exactly after IHDR. IEND takes the last 12 bytes, so
  // cutting 13 also breaks the chunk before it.
  for (size_t at : {size_t(0), size_t(7), size_t(8), size_t(20), size_t(33), size_t(45),
                    good.size() / 2, good.size() - 13})
    cases.push_back({"cut at " + std::to_string(at), Cut(good, at)});
  std::vector<uint8_t> badCrc = good;
  // Changes the stored CRC at 29 to 32 while the header values stay correct.
  badCrc[30] ^= 1;
  cases.push_back({"IHDR CRC", badCrc});
  std::vector<uint8_t> badData = good;
  for (size_t i = 45; i < 60; ++i) badData[i] ^= 0x5A;
  cases.push_back({"scrambled pixel data", badData});
  // The CRC is mended for both sizes, so the refusal must come from the dimensions and not from a
  // checksum.
  cases.push_back({"huge dimensions", WithSize(good, 100000, 100000)});
  cases.push_back({"zero width", WithSize(good, 0, 20)});
  std::vector<uint8_t> badSignature = good;
  badSignature[1] = 'Q';
  cases.push_back({"signature", badSignature});
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    TPNGImage target;
    // A width of 3, unlike that of the damaged file, tells whether the old picture survived.
    target.CreateBlank(COLOR_GRAYSCALE, 8, 3, 3);
    EXPECT_THROW(target.LoadFromBytes(data), EInvalidGraphic);
    EXPECT_EQ(target.Width(), 3);
  }
  // Damage after the pixels leaves the picture readable.
  TPNGImage tail;
  // Cuts into the 12 bytes of IEND, so all pixel data and its CRC are still there.
  tail.LoadFromBytes(Cut(good, good.size() - 6));
  ExpectSameSamples(tail, png);
}
