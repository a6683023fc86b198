/*
 * Checks the JPEG codec by encoding small pictures, decoding them and comparing the result. JPEG
 * loses detail, so decoded pixels are held to tolerances, while the stored bytes must match
 * exactly. CMYK input comes from a helper that drives libjpeg itself. The damage test alters a
 * good file at chosen places and expects the target to keep its former picture.
 */
#include "platform/graphics/jpeg_codec.h"

#include <gtest/gtest.h>

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/png_codec.h"
#include "test_pictures.h"

using namespace test_pictures;

namespace {

// A w x h CMYK JPEG of one colour, written as print programs store it:
// samples inverted (255 = no ink) with an Adobe marker.
std::vector<uint8_t> CmykJpeg(int w, int h, const uint8_t inverted[4]) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager must be in place before jpeg_create_compress, which already reports through
  // it. The standard one ends the process on a fatal error.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // The library allocates the buffer and may move it as it grows, so out and size are final only
  // after jpeg_finish_compress.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  // Needs in_color_space to be set already, as the defaults are derived from it. For CMYK input
  // they also switch on the Adobe marker.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  // All lines are equal, so one row is built and handed over again and again.
  std::vector<uint8_t> row(size_t(w) * 4);
  for (int x = 0; x < w; ++x)
    for (int i = 0; i < 4; ++i) row[size_t(x) * 4 + size_t(i)] = inverted[i];
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  // Destroying the compressor leaves the memory buffer to the caller, so it is freed here, after
  // the copy.
  std::free(out);
  return bytes;
}

}  // namespace

TEST(JpegCodec, EncodesWithinToleranceAndPassesBytesThrough) {
  TBitmap source;
  FillGradient(source, 64, 48);
  TJPEGImage jpeg;
  jpeg.Assign(source);
  EXPECT_EQ(jpeg.Width(), 64);
  EXPECT_EQ(jpeg.CompressionQuality(), 90);
  std::vector<uint8_t> file = jpeg.SaveToBytes();

  TJPEGImage loaded;
  loaded.LoadFromBytes(file);
  EXPECT_EQ(loaded.Width(), 64);
  EXPECT_EQ(loaded.Height(), 48);
  EXPECT_FALSE(loaded.Grayscale());
  EXPECT_FALSE(loaded.IsCMYK());
  // Up to 12 of 255 levels may be lost in a channel at the default quality of 90.
  EXPECT_LE(MaxChannelDifference(*loaded.RasterImage(), source), 12);
  // The loaded bytes are kept and written as they came.
  EXPECT_EQ(loaded.SaveToBytes(), file);
  EXPECT_TRUE(std::equal(loaded.Data().begin(), loaded.Data().end(), file.begin(), file.end()));

  // A lower quality makes a smaller file of the same picture.
  jpeg.SetCompressionQuality(20);
  // Encodes anew at the changed quality; file still holds the bytes made at 90 for comparison.
  jpeg.Compress();
  EXPECT_LT(jpeg.Data().size(), file.size());
  EXPECT_THROW(jpeg.SetCompressionQuality(0), EInvalidGraphic);
}

TEST(JpegCodec, GreyscaleAndCmyk) {
  TBitmap source;
  FillGradient(source, 16, 16);
  TJPEGImage jpeg;
  // Set before Assign, so that the encoded data itself is grey and the loaded file reports it.
  jpeg.SetGrayscale(true);
  jpeg.Assign(source);
  TJPEGImage loaded;
  loaded.LoadFromBytes(jpeg.SaveToBytes());
  EXPECT_TRUE(loaded.Grayscale());
  uint32_t p = loaded.RasterImage()->PixelRow(8)[8];
  EXPECT_EQ(PixelRed(p), PixelGreen(p));
  EXPECT_EQ(PixelGreen(p), PixelBlue(p));

  // Colour data shown grey on request, and back in colour.
  TJPEGImage colour;
  colour.Assign(source);
  loaded.LoadFromBytes(colour.SaveToBytes());
  // This changes how the picture is shown, not its data: switching it off below must bring the
  // colour back.
  loaded.SetGrayscale(true);
  p = loaded.RasterImage()->PixelRow(2)[14];
  EXPECT_EQ(PixelRed(p), PixelBlue(p));
  loaded.SetGrayscale(false);
  // Red is well above the middle here, so a picture still grey or dark would stand out.
  EXPECT_GT(PixelRed(loaded.RasterImage()->PixelRow(2)[14]), 150);

  const uint8_t red[4] = {255, 0, 0, 255};  // no cyan, full magenta and yellow, no black
  loaded.LoadFromBytes(CmykJpeg(8, 8, red));
  EXPECT_TRUE(loaded.IsCMYK());
  p = loaded.RasterImage()->PixelRow(4)[4];
  // With inverted samples red is about C x K / 255 = 255 and green about M x K / 255 = 0; the
  // margins allow for coding loss.
  EXPECT_GE(PixelRed(p), 245);
  EXPECT_LE(PixelGreen(p), 10);
  EXPECT_LE(PixelBlue(p), 10);
}

TEST(JpegCodec, TranslucentPicturesAreLaidOverWhite) {
  TPNGImage png;
  png.CreateBlank(COLOR_RGBALPHA, 8, 8, 8);  // black, fully transparent
  TJPEGImage jpeg;
  jpeg.Assign(png);
  TJPEGImage loaded;
  loaded.LoadFromBytes(jpeg.SaveToBytes());
  // The stored colour is black, so dropping alpha without blending would give a red near 0 instead
  // of 255.
  EXPECT_GE(PixelRed(loaded.RasterImage()->PixelRow(3)[3]), 250);
}

TEST(JpegCodec, DamagedFilesRaiseInvalidGraphic) {
  TBitmap source;
  FillGradient(source, 32, 32);
  TJPEGImage jpeg;
  jpeg.Assign(source);
  const std::vector<uint8_t> good = jpeg.SaveToBytes();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  for (size_t at : {size_t(0), size_t(2), size_t(3), size_t(20), size_t(100), size_t(300),
                    good.size() / 2, good.size() - 40})
    cases.push_back({"cut at " + std::to_string(at), Cut(good, at)});
  // Start-of-frame marker: height and width follow its length and precision.
  size_t sof = 2;
  while (sof + 1 < good.size() && !(good[sof] == 0xFF && good[sof + 1] == 0xC0)) ++sof;
  // The search stops at the end of the data if no such marker exists. Offset 9 is the farthest
  // byte changed below.
  ASSERT_LT(sof + 9, good.size());
  std::vector<uint8_t> huge = good;
  // Counted from the marker: 2 bytes marker, 2 length, 1 precision, then height at 5 and 6, width
  // at 7 and 8. Both become 65535.
  huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = 0xFF;
  cases.push_back({"huge dimensions", huge});
  std::vector<uint8_t> zero = good;
  zero[sof + 7] = zero[sof + 8] = 0;
  cases.push_back({"zero width", zero});
  std::vector<uint8_t> components = good;
  // The component count follows the width.
  components[sof + 9] = 0;
  cases.push_back({"no components", components});
  cases.push_back({"not a JPEG", std::vector<uint8_t>{'B', 'M', 0, 0}});

  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    TJPEGImage target;
    // Gives the target a valid picture first, so that the width of 32 afterwards proves the failed
    // load changed nothing.
    target.Assign(source);
    EXPECT_THROW(target.LoadFromBytes(data), EInvalidGraphic);
    EXPECT_EQ(target.Width(), 32);
  }
  // Only the end marker missing: every scan line is there.
  TJPEGImage noEnd;
  noEnd.LoadFromBytes(Cut(good, good.size() - 2));
  EXPECT_EQ(noEnd.Width(), 32);
}
