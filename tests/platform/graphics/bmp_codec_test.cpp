/*
 * Checks reading and writing of BMP data in files, streams, packed DIBs, split header and bits,
 * and device-dependent bits. Input comes either from the codec's own output, sometimes cut or
 * patched, or from TBmpBuilder, which writes header fields as given even when they contradict the
 * bits. Results are compared as decoded pixels, so the stored form may differ as long as the
 * picture agrees. Bad input must raise EInvalidGraphic and leave the bitmap, and a stream's
 * position, as they were.
 */
#include "platform/graphics/bmp_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"
#include "test_pictures.h"

using namespace test_pictures;

namespace {

// A BMP file written field by field: 14-byte file header, a 40-byte info
// header, `extra` (masks or colour table) and the bits.
struct TBmpBuilder {
  int32_t Width = 2;
  // A negative height is written as its two's complement and means rows stored from the top down.
  int32_t Height = 2;
  uint16_t BitCount = 24;
  uint32_t Compression = BI_RGB;
  uint32_t ClrUsed = 0;
  uint32_t SizeImage = 0;
  std::vector<uint8_t> Extra;
  std::vector<uint8_t> Bits;
  int64_t OffBits = -1;  // -1: right after the header and extra

  // Writes each field byte by byte, low byte first, so the result depends on neither struct
  // padding nor the host's byte order. Nothing is checked for consistency, which lets tests
  // describe broken files.
  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> d;
    auto p16 = [&](uint32_t v) {
      d.push_back(uint8_t(v));
      d.push_back(uint8_t(v >> 8));
    };
    auto p32 = [&](uint32_t v) {
      p16(v & 0xFFFF);
      p16(v >> 16);
    };
    // With no extra data the bits start at 54; a 256-entry colour table of 1024 bytes moves them
    // to 1078.
    uint32_t off = OffBits >= 0 ? uint32_t(OffBits) : uint32_t(14 + 40 + Extra.size());
    // Low byte first, this gives 0x42 0x4D, the letters "BM".
    p16(0x4D42);
    p32(uint32_t(14 + 40 + Extra.size() + Bits.size()));
    p32(0);
    p32(off);
    p32(40);
    p32(uint32_t(Width));
    p32(uint32_t(Height));
    p16(1);
    p16(BitCount);
    p32(Compression);
    p32(SizeImage);
    p32(0);
    p32(0);
    p32(ClrUsed);
    p32(0);
    d.insert(d.end(), Extra.begin(), Extra.end());
    d.insert(d.end(), Bits.begin(), Bits.end());
    return d;
  }
};

// Needs at least two entries because it divides by entries - 1. With 256 entries the grey equals
// the index; with 16 the greys are 17 apart. Each entry is blue, green, red and a reserved byte.
std::vector<uint8_t> GreyPalette(int entries) {
  std::vector<uint8_t> t;
  for (int i = 0; i < entries; ++i) {
    uint8_t v = uint8_t(i * 255 / (entries - 1));
    t.insert(t.end(), {v, v, v, 0});
  }
  return t;
}

// An 8-bit RLE picture 4 x 3 with the given compressed bits.
std::vector<uint8_t> Rle8File(std::vector<uint8_t> bits, int32_t height = 3) {
  TBmpBuilder b;
  b.Width = 4;
  b.Height = height;
  b.BitCount = 8;
  b.Compression = BI_RLE8;
  b.Extra = GreyPalette(256);
  b.Bits = std::move(bits);
  return b.Build();
}

// One channel is enough, since palette greys have three equal ones. With the 256-entry palette the
// result is the colour index itself. Row 0 is the top.
uint8_t Grey(const TBitmap& bmp, int x, int y) { return PixelRed(bmp.PixelRow(y)[x]); }

}  // namespace

TEST(BmpCodec, EveryDepthRoundTripsThroughAFile) {
  struct Case {
    TPixelFormat Format;
    uint16_t FileBits;
  };
  for (Case c : {Case{pf1bit, 1}, Case{pf4bit, 4}, Case{pf8bit, 8}, Case{pf15bit, 16},
                 Case{pf16bit, 16}, Case{pf24bit, 24}, Case{pf32bit, 32}}) {
    SCOPED_TRACE(c.FileBits);
    // Odd widths exercise the row padding.
    TBitmap source;
    // At 24 bits 13 pixels take 39 bytes, padded to 40; at 1 bit they take 2, padded to 4.
    FillNoise(source, 13, 7, 5 + c.FileBits);
    // Reducing the colours before saving lets the pixels be compared exactly afterwards.
    source.SetPixelFormat(c.Format);
    std::vector<uint8_t> file = source.SaveToBytes();
    // Byte 28 is the low byte of the bit count: 14 bytes of file header plus 14 into the info
    // header. Both 15- and 16-bit formats store 16 here, so the PixelFormat check below is what
    // tells them apart.
    EXPECT_EQ(file[28], c.FileBits);
    TBitmap loaded;
    loaded.LoadFromBytes(file);
    EXPECT_EQ(loaded.PixelFormat(), c.Format);
    EXPECT_EQ(loaded.Width(), 13);
    EXPECT_EQ(loaded.Height(), 7);
    EXPECT_EQ(Pixels(loaded), Pixels(source));
  }
}

TEST(BmpCodec, TranslucentPixelsKeepTheirAlphaAt32Bits) {
  TBitmap source(3, 1, pf32bit);
  source.PixelRow(0)[0] = PremultiplyPixel(200, 100, 50, 255);
  // Colours are stored multiplied by alpha, so this white holds 128 in each channel.
  source.PixelRow(0)[1] = PremultiplyPixel(255, 255, 255, 128);
  source.PixelRow(0)[2] = 0;
  TBitmap loaded;
  loaded.LoadFromBytes(source.SaveToBytes());
  EXPECT_TRUE(loaded.Image().HasAlpha);
  EXPECT_EQ(Pixels(loaded), Pixels(source));
}

TEST(BmpCodec, CompressedAndTopDownFormsDecodeToTheSamePicture) {
  // Sixteen colours at most, so the 4-bit case can hold the picture without loss.
  std::vector<RGBQUAD> sixteen = DefaultPalette(4);
  TBitmap runs;
  FillNoise(runs, 37, 9, 3, &sixteen);
  // Long runs next to short literal stretches.
  for (int32_t x = 0; x < 20; ++x) runs.PixelRow(2)[x] = QuadToPixel(sixteen[3]);
  runs.SetPixelFormat(pf8bit);
  struct Case {
    uint16_t Bits;
    uint32_t Compression;
    bool TopDown;
  };
  for (Case c : {Case{8, BI_RLE8, false}, Case{4, BI_RLE4, false}, Case{24, BI_RGB, true},
                 Case{32, BI_RGB, true}}) {
    SCOPED_TRACE(c.Compression * 100 + c.Bits);
    TDibEncodeOptions options;
    options.BitCount = c.Bits;
    options.Compression = c.Compression;
    options.TopDown = c.TopDown;
    TBitmap loaded;
    loaded.LoadFromBytes(EncodeBmpFile(runs.Image(), options));
    EXPECT_EQ(Pixels(loaded), Pixels(runs));
  }
}

TEST(BmpCodec, PackedDibAndSplitHeaderAndBits) {
  TBitmap source;
  FillNoise(source, 5, 4, 9);
  source.SetPixelFormat(pf8bit);
  std::vector<uint8_t> packed = source.SavePackedDib();
  TBitmap loaded;
  loaded.LoadFromPackedDib(packed);
  EXPECT_EQ(Pixels(loaded), Pixels(source));

  TEncodedDib split = EncodeDib(source.Image(), {.BitCount = 8});
  // The 40-byte header is followed by a full table of 256 four-byte entries, 1064 bytes, although
  // the picture has only 20 pixels.
  EXPECT_EQ(split.Info.size(), 40u + 256 * 4);
  TDibImage image = DecodeDib(split.Info, split.Bits);
  EXPECT_EQ(image.Pixels, Pixels(source));

  // The cuts leave nothing, half a header, a header without its table, 500 bytes (a full table
  // would end at 1064), and all but the last byte.
  for (size_t at : {size_t(0), size_t(20), size_t(40), size_t(500), packed.size() - 1}) {
    SCOPED_TRACE(at);
    EXPECT_THROW(DecodePackedDib(Cut(packed, at)), EInvalidGraphic);
  }
  // Five pixels pad to 8 bytes a row, so four rows need 32 bytes and 31 must fail.
  EXPECT_THROW(DecodeDib(split.Info, Cut(split.Bits, split.Bits.size() - 1)), EInvalidGraphic);
}

TEST(BmpCodec, ReadsCoreHeaderBitfieldsAndZeroImageSize) {
  // Core header: 12 bytes, a colour table of RGB triples.
  std::vector<uint8_t> core = {'B',  'M', 0,   0,   0,   0,   0, 0, 0, 0, 32, 0,
                               0,    0,                                           // file header
                               12,   0,   0,   0,   2,   0,   1, 0, 1, 0, 1,  0,  // 2 x 1, 1 bit
                               0,    0,   255, 255, 255, 255,                     // red, white
                               0x40, 0,   0,   0};                                // pixels 0, 1
  // The offset 32 is 14 + 12 + 6 for two colour triples, stored blue first. The pixel byte 0x40 is
  // 01 in its top two bits: colour 0, then colour 1.
  TBitmap bmp;
  bmp.LoadFromBytes(core);
  EXPECT_EQ(bmp.PixelRow(0)[0], MakePixel(255, 0, 0));
  EXPECT_EQ(bmp.PixelRow(0)[1], MakePixel(255, 255, 255));

  // 16-bit 5-6-5 with masks after the header; biSizeImage left 0.
  TBmpBuilder b;
  b.Width = 2;
  b.Height = 1;
  b.BitCount = 16;
  b.Compression = BI_BITFIELDS;
  // Masks for red 0xF800, green 0x07E0 and blue 0x001F, low byte first.
  b.Extra = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  b.Bits = {0x00, 0xF8, 0xE0, 0x07};  // red, green
  bmp.LoadFromBytes(b.Build());
  EXPECT_EQ(bmp.PixelFormat(), pf16bit);
  EXPECT_EQ(bmp.PixelRow(0)[0], MakePixel(255, 0, 0));
  EXPECT_EQ(bmp.PixelRow(0)[1], MakePixel(0, 255, 0));

  // A colour table cut short by the pixel offset: missing entries are black.
  b = TBmpBuilder();
  b.Width = 2;
  b.Height = 1;
  b.BitCount = 8;
  // Eight bytes put the bits at 62, leaving room for two entries. Index 1 reads blue 40, green 50,
  // red 60; index 5 has no entry.
  b.Extra = {0, 0, 0, 0, 40, 50, 60, 0};
  b.Bits = {1, 5, 0, 0};
  bmp.LoadFromBytes(b.Build());
  EXPECT_EQ(bmp.Palette().size(), 2u);
  EXPECT_EQ(bmp.PixelRow(0)[0], MakePixel(60, 50, 40));
  EXPECT_EQ(bmp.PixelRow(0)[1], kOpaqueBlack);
  // A picture that used an index beyond its palette must still save to a file that reads back the
  // same.
  TBitmap again;
  again.LoadFromBytes(bmp.SaveToBytes());
  EXPECT_EQ(Pixels(again), Pixels(bmp));

  // 32 bits whose alpha bytes are all zero mean an opaque picture.
  b = TBmpBuilder();
  b.Width = 1;
  b.Height = 1;
  b.BitCount = 32;
  // Taken literally, alpha 0 would make the whole picture invisible.
  b.Bits = {10, 20, 30, 0};
  bmp.LoadFromBytes(b.Build());
  EXPECT_EQ(bmp.PixelRow(0)[0], MakePixel(30, 20, 10, 255));
  EXPECT_FALSE(bmp.Image().HasAlpha);
}

TEST(BmpCodec, RunLengthCommandsPlacePixels) {
  // Rows count from the bottom: a run and a move on the first, one pixel on
  // the second, a literal stretch on the third (the top row).
  TBitmap bmp;
  bmp.LoadFromBytes(Rle8File({2, 10, 0, 2, 1, 1,    // run of two, move right 1, up 1
                              1, 50, 0, 0,          // one pixel at (3, row 1), end of line
                              0, 3, 70, 80, 90, 0,  // literal of three (padded)
                              0, 1}));              // end of bitmap
  // After the run x is 2 on row 2. The move goes to x 3 on row 1, and the end of line returns x to
  // 0 on row 0, where the literal starts.
  EXPECT_EQ(Grey(bmp, 0, 2), 10);
  EXPECT_EQ(Grey(bmp, 1, 2), 10);
  EXPECT_EQ(Grey(bmp, 2, 2), 0);  // never painted: colour 0
  EXPECT_EQ(Grey(bmp, 3, 1), 50);
  EXPECT_EQ(Grey(bmp, 0, 0), 70);
  EXPECT_EQ(Grey(bmp, 2, 0), 90);
}

TEST(BmpCodec, DeviceDependentBits) {
  // The numbers passed are width, height, planes, bits per pixel and row alignment in bytes. In
  // the first picture 0xA0 is 101 and 0x40 is 010, with the top row first.
  TBitmap bmp;
  // Monochrome 3 x 2 with rows padded to 16 bits: 0 black, 1 white.
  bmp.LoadFromDeviceBits(3, 2, 1, 1, 2, std::vector<uint8_t>{0xA0, 0, 0x40, 0});
  EXPECT_EQ(bmp.PixelFormat(), pf1bit);
  EXPECT_EQ(bmp.PixelRow(0)[0], kOpaqueWhite);
  EXPECT_EQ(bmp.PixelRow(0)[1], kOpaqueBlack);
  EXPECT_EQ(bmp.PixelRow(1)[1], kOpaqueWhite);
  // Four planes of one bit give a 16-colour index: plane p holds bit p.
  bmp.LoadFromDeviceBits(1, 1, 4, 1, 2, std::vector<uint8_t>{0x80, 0, 0, 0, 0, 0, 0x80, 0});
  EXPECT_EQ(bmp.PixelRow(0)[0], QuadToPixel(DefaultPalette(4)[9]));  // bits 0 and 3
  // 24 bits.
  bmp.LoadFromDeviceBits(1, 1, 1, 24, 4, std::vector<uint8_t>{1, 2, 3, 0});
  EXPECT_EQ(bmp.PixelRow(0)[0], MakePixel(3, 2, 1));

  // Sixteen rows of 2 bytes need 32, one more than given. The next two calls have enough bytes but
  // fail on a row alignment of 1 and on two planes of 8 bits.
  EXPECT_THROW(bmp.LoadFromDeviceBits(16, 16, 1, 1, 2, std::vector<uint8_t>(31)), EInvalidGraphic);
  EXPECT_THROW(bmp.LoadFromDeviceBits(16, 1, 1, 1, 1, std::vector<uint8_t>(16)), EInvalidGraphic);
  EXPECT_THROW(bmp.LoadFromDeviceBits(1, 1, 2, 8, 2, std::vector<uint8_t>(16)), EInvalidGraphic);
  EXPECT_EQ(bmp.PixelRow(0)[0], MakePixel(3, 2, 1));  // failed loads change nothing
}

TEST(BmpCodec, DamagedFilesRaiseInvalidGraphic) {
  TBitmap bmp9x5;
  FillNoise(bmp9x5, 9, 5, 1);
  bmp9x5.SetPixelFormat(pf24bit);
  std::vector<uint8_t> good24 = bmp9x5.SaveToBytes();
  bmp9x5.SetPixelFormat(pf8bit);
  std::vector<uint8_t> good8 = bmp9x5.SaveToBytes();
  TBmpBuilder tiny;
  tiny.Bits.assign(16, 0);

  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  // The cuts fall in and around the file header (14 bytes), the info header (up to 54), the colour
  // table and the bits. Nine pixels pad to 12 bytes, so the last cut loses only a padding byte and
  // must still fail.
  for (size_t at : {size_t(0), size_t(2), size_t(13), size_t(14), size_t(30), size_t(53),
                    size_t(54), size_t(300), good8.size() - 1})
    cases.push_back({"8-bit cut at " + std::to_string(at), Cut(good8, at)});
  // A row is 27 bytes plus one of padding, so dropping three bytes also loses pixel data.
  for (size_t at : {size_t(60), good24.size() - 3})
    cases.push_back({"24-bit cut at " + std::to_string(at), Cut(good24, at)});
  // Takes the file by value, so the good one stays intact for the next case. Four bytes are
  // written at a time: at 28 the upper two fall on the compression field, which is zero for BI_RGB
  // anyway.
  auto patched = [&](const char* name, std::vector<uint8_t> file, size_t at, uint32_t v) {
    Put32(file, at, v);
    cases.push_back({name, std::move(file)});
  };
  patched("not BM", good24, 0, 0x4D41);
  patched("offset past the end", good24, 10, 100000);
  patched("offset inside the header", good24, 10, 20);
  patched("header size 0", good24, 14, 0);
  patched("header size huge", good24, 14, 0xFFFFFFF0u);
  patched("width 0", good24, 18, 0);
  patched("negative width", good24, 18, uint32_t(-5));
  patched("height 0", good24, 22, 0);
  // This height has no positive counterpart in 32 bits, so it cannot be negated into a row count.
  patched("height most negative", good24, 22, 0x80000000u);
  patched("bit count 7", good24, 28, 7);
  patched("RLE8 at 24 bits", good24, 30, BI_RLE8);
  patched("unknown compression", good24, 30, 9);
  patched("embedded PNG", good24, 30, BI_PNG);
  patched("colour count 300 at 8 bits", good8, 46, 300);
  std::vector<uint8_t> huge = good24;
  // At 24 bits these sides call for about 30 billion bytes, more than 32-bit arithmetic can hold.
  Put32(huge, 18, 100000);
  Put32(huge, 22, 100000);
  cases.push_back({"huge dimensions", huge});
  // A full table would end at 1078, but the data stops at 200. The zeroed offset no longer says
  // where the bits begin.
  std::vector<uint8_t> shortTable = Cut(good8, 200);
  Put32(shortTable, 10, 0);
  cases.push_back({"colour table past the data", shortTable});

  TBmpBuilder oneBit = tiny;
  oneBit.BitCount = 1;
  oneBit.ClrUsed = 5;
  cases.push_back({"5 colours at 1 bit", oneBit.Build()});
  TBmpBuilder topDownRle;
  topDownRle.Width = 4;
  topDownRle.Height = -3;
  topDownRle.BitCount = 8;
  topDownRle.Compression = BI_RLE8;
  topDownRle.Extra = GreyPalette(256);
  // A complete stream holding just the end-of-bitmap command, so the negative height is what must
  // be refused.
  topDownRle.Bits = {0, 1};
  cases.push_back({"top-down RLE", topDownRle.Build()});
  cases.push_back({"run past the row", Rle8File({5, 1, 0, 1})});
  cases.push_back({"literal past the row", Rle8File({0, 5, 1, 2, 3, 4, 5, 0, 0, 1})});
  cases.push_back({"move past the picture", Rle8File({0, 2, 1, 9, 0, 1})});
  cases.push_back({"move without its bytes", Rle8File({0, 2, 1})});
  cases.push_back({"literal cut short", Rle8File({0, 4, 1, 2})});
  // Three line ends step past rows 0 to 2 of a 3-row picture, and the run that follows has no row
  // to paint.
  cases.push_back({"rows past the top", Rle8File({0, 0, 0, 0, 0, 0, 1, 1, 0, 1})});
  TBmpBuilder wide;
  wide.Width = 40000;
  wide.Height = 1;
  wide.BitCount = 8;
  wide.Compression = BI_RLE8;
  wide.Extra = GreyPalette(256);
  wide.Bits = {0, 1};
  cases.push_back({"wider than any drawing surface", wide.Build()});
  TBmpBuilder claim = wide;
  // 16000 x 16000 is 256 million pixels, or 1024 million bytes at four bytes each.
  claim.Width = 16000;
  claim.Height = 16000;
  claim.BitCount = 4;
  claim.Compression = BI_RLE4;
  claim.Extra = GreyPalette(16);
  cases.push_back({"two bytes of runs for a gigabyte of pixels", claim.Build()});

  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    // A fresh 2 x 2 bitmap for each case, so an earlier failure cannot affect a later one.
    TBitmap bmp(2, 2);
    EXPECT_THROW(bmp.LoadFromBytes(data), EInvalidGraphic);
    EXPECT_EQ(bmp.Width(), 2);  // left as it was
  }
}

TEST(BmpCodec, StreamsReadOneFileAndStayPutOnFailure) {
  TBitmap source;
  FillNoise(source, 3, 3, 4);
  std::vector<uint8_t> file = source.SaveToBytes();
  TMemoryStream stream;
  // The leading bytes make the file start at position 2, so its pixel offset has to count from
  // there and not from the start of the stream.
  stream.WriteBuffer("xy", 2);
  stream.WriteBuffer(file.data(), int64_t(file.size()));
  stream.WriteBuffer("tail", 4);
  stream.SetPosition(2);
  TBitmap loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(Pixels(loaded), Pixels(source));
  // Loading stops right after the file's own bytes and leaves "tail" unread.
  EXPECT_EQ(stream.Position(), int64_t(2 + file.size()));

  // This load starts at "tail", which has no BM signature; the position must return to where the
  // attempt began.
  EXPECT_THROW(loaded.LoadFromStream(stream), EInvalidGraphic);
  EXPECT_EQ(stream.Position(), int64_t(2 + file.size()));
}
