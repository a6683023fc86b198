#include "platform/graphics/gif_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/bitmap.h"
#include "test_pictures.h"

using namespace test_pictures;

namespace {

// A 2 x 2 GIF: global table of 4 colours (black, red, green, blue), a
// graphic control extension making index 3 transparent, and one or two
// equal frames of the indices 0, 1, 2, 3 (LZW minimum code size 2).
std::vector<uint8_t> HandMadeGif(bool twoFrames) {
  std::vector<uint8_t> d = {'G', 'I', 'F', '8',  '9',  'a', 2, 0, 2, 0,   0xF1,
                            0,   0,   0,   0,    0,    255, 0, 0, 0, 255, 0,
                            0,   0,   255, 0x21, 0xF9, 4,   1, 0, 0, 3,   0};
  auto frame = [&]() {
    d.insert(d.end(), {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0});
    // Codes: clear 4, 0, 1, 2 in 3 bits; 3 and end 5 in 4 bits.
    d.insert(d.end(), {2, 3, 0x44, 0x34, 0x05, 0});
  };
  frame();
  if (twoFrames) frame();
  d.push_back(0x3B);
  return d;
}

}  // namespace

TEST(GifCodec, ReadsFirstFrameTransparencyAndAnimation) {
  TGIFImage gif;
  gif.LoadFromBytes(HandMadeGif(false));
  EXPECT_EQ(gif.Width(), 2);
  EXPECT_FALSE(gif.Animated());
  EXPECT_TRUE(gif.Transparent());
  EXPECT_EQ(gif.TransparentColor(), 0xFF0000);  // blue as 0x00BBGGRR
  const TBitmap* bmp = gif.RasterImage();
  EXPECT_EQ(bmp->PixelRow(0)[0], kOpaqueBlack);
  EXPECT_EQ(bmp->PixelRow(0)[1], MakePixel(255, 0, 0));
  EXPECT_EQ(bmp->PixelRow(1)[0], MakePixel(0, 255, 0));
  EXPECT_EQ(bmp->PixelRow(1)[1], 0u);

  gif.LoadFromBytes(HandMadeGif(true));
  EXPECT_TRUE(gif.Animated());
  EXPECT_TRUE(gif.Animate());
  // Loaded files are written back as they came.
  EXPECT_EQ(gif.SaveToBytes(), HandMadeGif(true));
}

TEST(GifCodec, RoundTripsWithTransparencyAndReducesManyColours) {
  std::vector<RGBQUAD> sixteen = DefaultPalette(4);
  TBitmap source;
  FillNoise(source, 20, 10, 5, &sixteen);
  source.PixelRow(4)[4] = 0;  // transparent
  TGIFImage gif;
  gif.Assign(source);
  EXPECT_TRUE(gif.Transparent());
  TGIFImage loaded;
  loaded.LoadFromBytes(gif.SaveToBytes());
  EXPECT_TRUE(loaded.Transparent());
  EXPECT_EQ(Pixels(*loaded.RasterImage()), Pixels(source));

  // Noise has far more than 256 colours: a fixed colour cube stands in.
  TBitmap noise;
  FillNoise(noise, 32, 32, 9);
  gif.Assign(noise);
  loaded.LoadFromBytes(gif.SaveToBytes());
  EXPECT_FALSE(loaded.Transparent());
  EXPECT_LE(MaxChannelDifference(*loaded.RasterImage(), noise), 26);
}

TEST(GifCodec, DamagedFilesRaiseInvalidGraphic) {
  const std::vector<uint8_t> good = HandMadeGif(false);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  for (size_t at :
       {size_t(0), size_t(5), size_t(12), size_t(20), size_t(35), size_t(43), size_t(45)})
    cases.push_back({"cut at " + std::to_string(at), Cut(good, at)});
  std::vector<uint8_t> noFrame(good.begin(), good.begin() + 25);
  noFrame.push_back(0x3B);
  cases.push_back({"no frame", noFrame});
  std::vector<uint8_t> huge = good;
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
  cases.push_back({"huge screen", huge});
  std::vector<uint8_t> codeSize = good;
  codeSize[43] = 13;
  cases.push_back({"LZW code size", codeSize});
  std::vector<uint8_t> badCode = good;
  badCode[45] = 0xFF, badCode[46] = 0xFF, badCode[47] = 0xFF;
  cases.push_back({"undefined codes", badCode});
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    TGIFImage target;
    target.LoadFromBytes(good);
    EXPECT_THROW(target.LoadFromBytes(data), EInvalidGraphic);
    EXPECT_EQ(target.Width(), 2);
  }
  // Damage after the first frame leaves that frame.
  std::vector<uint8_t> twoFrames = HandMadeGif(true);
  TGIFImage partial;
  partial.LoadFromBytes(Cut(twoFrames, twoFrames.size() - 4));
  EXPECT_EQ(partial.RasterImage()->PixelRow(1)[0], MakePixel(0, 255, 0));
}
