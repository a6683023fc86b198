/*
 * Checks how a picture chooses its graphic class from a file extension or from the bytes, how
 * graphics of different classes are assigned to one another, and how a bitmap keeps its size,
 * format, palette and transparency in step. The fixture tests write real files into a scratch
 * directory and read them back through pictures. The registry of file formats belongs to the whole
 * process, so a test that adds a format has to take it out again. Failed loads and saves are
 * followed by a look at the old state, which must survive.
 */
#include "platform/graphics/graphic.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/gif_codec.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "test_pictures.h"

using namespace test_pictures;

namespace {

// A graphic of a class the others know nothing about.
class TOpaqueGraphic : public TGraphic {
public:
  const char* ClassName() const override { return "TOpaqueGraphic"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override {
    return std::make_unique<TOpaqueGraphic>();
  }
  int32_t Width() const override { return 7; }
  int32_t Height() const override { return 3; }
  bool Empty() const override { return false; }
  void LoadFromBytes(std::span<const uint8_t> data) override { Loaded = data.size(); }
  // Two bytes, none of which any assertion here reads back.
  std::vector<uint8_t> SaveToBytes() const override { return {'Q', 'V'}; }
  // With no raster behind it, this class gives a bitmap nothing to convert from; the assign test
  // counts on that refusal.
  const TBitmap* RasterImage() const override { return nullptr; }
  size_t Loaded = 0;

protected:
  // Accepts its own class alone. For a bitmap the cast gives null and the result is false, which
  // the assign test sees as EConvertError.
  bool AssignFrom(const TGraphic& source) override {
    return dynamic_cast<const TOpaqueGraphic*>(&source) != nullptr;
  }
};

// Gives every test an empty directory and takes it away afterwards, so a file left by one test
// cannot satisfy another.
class GraphicTest : public ::testing::Test {
protected:
  // The process id keeps test processes that run at the same time apart. Tests within one process
  // share the path, which is why TearDown must remove it.
  std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("zq_graphic_test_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(Dir); }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  // Graphics take their file names as UnicodeString while the standard library calls use Dir
  // directly; both must name the same file.
  UnicodeString File(const char* name) const { return Utf8Decode((Dir / name).string()); }
};

}  // namespace

TEST_F(GraphicTest, PicturesPickTheClassByExtensionAndByContent) {
  TBitmap bmp;
  FillNoise(bmp, 4, 3, 1);
  TPNGImage png;
  png.Assign(bmp);
  TJPEGImage jpeg;
  jpeg.Assign(bmp);
  TGIFImage gif;
  gif.Assign(bmp);
  // The upper-case extension checks that the lookup by name ignores case.
  bmp.SaveToFile(File("a.BMP"));
  png.SaveToFile(File("a.png"));
  jpeg.SaveToFile(File("a.jpeg"));
  gif.SaveToFile(File("a.gif"));

  struct Case {
    const char* Name;
    const char* ClassName;
  };
  // Every file is loaded twice into fresh pictures, so the second result cannot lean on the class
  // the first one chose.
  for (Case c : {Case{"a.BMP", "TBitmap"}, Case{"a.png", "TPNGImage"}, Case{"a.jpeg", "TJPEGImage"},
                 Case{"a.gif", "TGIFImage"}}) {
    SCOPED_TRACE(c.Name);
    TPicture byName;
    byName.LoadFromFile(File(c.Name));
    EXPECT_STREQ(byName.Graphic()->ClassName(), c.ClassName);
    EXPECT_EQ(byName.Width(), 4);
    EXPECT_EQ(byName.Height(), 3);

    // The picture gets a stream and no name, so the class has to come from the bytes.
    TFileStream file(File(c.Name), fmOpenRead);
    TPicture byContent;
    byContent.LoadFromStream(file);
    EXPECT_STREQ(byContent.Graphic()->ClassName(), c.ClassName);
  }
  TPicture picture;
  picture.LoadFromFile(File("a.png"));
  EXPECT_NE(picture.As<TPNGImage>(), nullptr);
  // As gives null when the held graphic is of another class, so callers must test it before use.
  EXPECT_EQ(picture.As<TBitmap>(), nullptr);

  // A file of one kind under another kind's name is refused, not misread.
  std::filesystem::copy_file(Dir / "a.png", Dir / "b.gif");
  EXPECT_THROW(picture.LoadFromFile(File("b.gif")), EInvalidGraphic);
  // The refused load must leave the PNG loaded before it in place.
  EXPECT_NE(picture.As<TPNGImage>(), nullptr);
  // This file does not exist either, yet the error is EInvalidGraphic and not EFOpenError: the
  // extension is judged before the file is opened.
  EXPECT_THROW(picture.LoadFromFile(File("a.xyz")), EInvalidGraphic);
  EXPECT_THROW(picture.LoadFromFile(File("missing.png")), EFOpenError);
  const uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_THROW(picture.LoadFromBytes(text), EInvalidGraphic);
}

TEST_F(GraphicTest, LaterRegistrationsWin) {
  // The name png is already taken, so this entry competes with the existing one. Its content check
  // accepts any data of exactly two bytes.
  TPicture::RegisterFileFormat({"png", "Test", "TOpaqueGraphic",
                                [] { return std::make_unique<TOpaqueGraphic>(); },
                                [](std::span<const uint8_t> d) { return d.size() == 2; }});
  // The lookup takes the extension with or without a dot and in either case.
  EXPECT_EQ(TPicture::FormatForExtension(".PNG")->ClassName, "TOpaqueGraphic");
  const uint8_t two[] = {1, 2};
  TPicture picture;
  picture.LoadFromBytes(two);
  EXPECT_STREQ(picture.Graphic()->ClassName(), "TOpaqueGraphic");
  // Without this step every later test in the process would get the opaque class for .png files.
  TPicture::UnregisterFileFormat("png", "TOpaqueGraphic");
  EXPECT_EQ(TPicture::FormatForExtension("png")->ClassName, "TPNGImage");
  // With the entry gone, nothing recognises two bytes any more.
  EXPECT_THROW(picture.LoadFromBytes(two), EInvalidGraphic);
}

TEST_F(GraphicTest, AssignCopiesConvertsOrRefuses) {
  TBitmap bmp;
  FillNoise(bmp, 3, 2, 4);
  TPicture picture;
  int changes = 0;
  // Counts notifications: SetGraphic gives the first and the SetSize below the second, hence the
  // expected 2.
  picture.OnChange = [&](TPicture&) { ++changes; };
  picture.SetGraphic(&bmp);
  EXPECT_NE(picture.Graphic(), &bmp);  // a copy
  EXPECT_EQ(Pixels(*picture.As<TBitmap>()), Pixels(bmp));
  picture.As<TBitmap>()->SetSize(5, 5);  // changes of the graphic reach the picture
  EXPECT_EQ(changes, 2);

  TPicture copy;
  copy.Assign(picture);
  EXPECT_EQ(copy.Width(), 5);
  copy.TakeGraphic(std::make_unique<TOpaqueGraphic>());
  TBitmap* replacement = &copy.Bitmap();  // an empty bitmap takes the graphic's place
  EXPECT_EQ(replacement, copy.As<TBitmap>());
  EXPECT_TRUE(copy.Empty());

  // Raster classes convert among each other; empty ones stay empty.
  TJPEGImage jpeg;
  jpeg.Assign(bmp);
  TPNGImage png;
  png.Assign(jpeg);
  EXPECT_EQ(png.Width(), 3);
  TGIFImage gif;
  gif.Assign(png);
  EXPECT_EQ(gif.Height(), 2);
  // An empty source must clear the target, which held a 3 x 2 picture until now.
  gif.Assign(TPNGImage());
  EXPECT_TRUE(gif.Empty());
  jpeg.Assign(TGIFImage());
  EXPECT_TRUE(jpeg.Empty());

  TOpaqueGraphic opaque;
  // A try block instead of EXPECT_THROW, because the message with both class names is checked too.
  try {
    bmp.Assign(opaque);
    FAIL() << "no conversion exists";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TOpaqueGraphic to a TBitmap");
  }
  // The other direction fails as well, since the target's own AssignFrom turns a bitmap down.
  EXPECT_THROW(opaque.Assign(bmp), EConvertError);
  std::unique_ptr<TGraphic> clone = opaque.Clone();
  EXPECT_STREQ(clone->ClassName(), "TOpaqueGraphic");
}

// Encoding an empty PNG fails. Had the file been opened for writing first, it would now be cut to
// nothing, and the size comparison would show it.
TEST_F(GraphicTest, SavingOnlyReplacesAFileOnceEncoded) {
  const UnicodeString name = File("keep.png");
  TBitmap bmp;
  FillNoise(bmp, 2, 2, 5);
  TPNGImage png;
  png.Assign(bmp);
  png.SaveToFile(name);
  uintmax_t size = std::filesystem::file_size(Dir / "keep.png");
  TPNGImage empty;
  EXPECT_THROW(empty.SaveToFile(name), EInvalidGraphic);
  EXPECT_EQ(std::filesystem::file_size(Dir / "keep.png"), size);
}

TEST(Bitmap, SizeFormatAndPalette) {
  TBitmap bmp(2, 2, pf24bit);
  EXPECT_EQ(bmp.PixelRow(1)[1], kOpaqueWhite);
  bmp.PixelRow(0)[0] = MakePixel(1, 2, 3);
  // From 2 x 2 to 3 x 1: pixel (0, 0) lies in both sizes and stays, while column 2 is new and
  // starts opaque white.
  bmp.SetSize(3, 1);  // the common area stays
  EXPECT_EQ(bmp.PixelRow(0)[0], MakePixel(1, 2, 3));
  EXPECT_EQ(bmp.PixelRow(0)[2], kOpaqueWhite);
  // One row is left, so 0 is the highest valid index.
  EXPECT_THROW(bmp.ScanLine(1), ERangeError);
  // 70000 x 70000 is 4.9 billion pixels, more than 32 bits can count. The refusal must leave the 3
  // x 1 bitmap as it was.
  EXPECT_THROW(bmp.SetSize(70000, 70000), EInvalidGraphic);
  EXPECT_EQ(bmp.Width(), 3);

  bmp.SetPixelFormat(pf1bit);
  EXPECT_EQ(bmp.Palette().size(), 2u);
  // The nearly black pixel (1, 2, 3) falls to black, the first of the two entries.
  EXPECT_EQ(bmp.PixelRow(0)[0], kOpaqueBlack);
  // A new palette recolours by index.
  bmp.SetPalette({RGBQUAD{0, 0, 255, 0}, RGBQUAD{255, 0, 0, 0}});
  // RGBQUAD stores blue first, so entry 0 is red and entry 1 is blue. The black pixel had index 0
  // and the white one index 1.
  EXPECT_EQ(bmp.PixelRow(0)[0], MakePixel(255, 0, 0));
  EXPECT_EQ(bmp.PixelRow(0)[2], MakePixel(0, 0, 255));
  // A palette made for 4 bits has more entries than one bit can index.
  EXPECT_THROW(bmp.SetPalette(DefaultPalette(4)), EInvalidGraphic);

  bmp.SetHandleType(bmDDB);
  EXPECT_EQ(bmp.PixelFormat(), pfDevice);
  EXPECT_TRUE(bmp.Palette().empty());
  bmp.SetHandleType(bmDIB);
  // The way back gives 24 bits, not the 1-bit format held before the switch.
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  // The bit count sits 14 bytes into the info header, which follows a 14-byte file header: 14 + 14
  // = 28.
  EXPECT_EQ(bmp.SaveToBytes()[28], 24);

  TBitmap translucent(1, 1, pf32bit);
  translucent.PixelRow(0)[0] = PremultiplyPixel(200, 200, 200, 100);
  translucent.SetPixelFormat(pf24bit);
  // A 24-bit bitmap has no alpha, so the pixel's 100 must become 255.
  EXPECT_EQ(PixelAlpha(translucent.PixelRow(0)[0]), 255);
}

TEST(Bitmap, TransparencyAndDrawingSurface) {
  TBitmap bmp(2, 2, pf24bit);
  bmp.PixelRow(1)[0] = MakePixel(0x11, 0x22, 0x33);
  EXPECT_EQ(bmp.TransparentMode(), tmAuto);
  // Rows count from the top, so the bottom-left pixel is row 1, column 0. Red takes the low byte
  // of a TColor: 0x11, 0x22, 0x33 read as 0x332211.
  EXPECT_EQ(bmp.TransparentColor(), 0x332211);  // bottom-left pixel
  bmp.SetTransparentColor(0x00FF00);
  EXPECT_EQ(bmp.TransparentMode(), tmFixed);
  EXPECT_EQ(bmp.TransparentColor(), 0x00FF00);

  TBitmap empty;
  EXPECT_EQ(empty.Surface(), nullptr);
  cairo_surface_t* surface = bmp.Surface();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(bmp.Surface(), surface);
  // Two pixels of 4 bytes: the rows are 32 bits per pixel even under pf24bit.
  EXPECT_EQ(bmp.Stride(), 8);
  bmp.SetSize(4, 4);
  // The surface is asked for again after the resize; the earlier pointer is not used any more.
  EXPECT_NE(bmp.Surface(), nullptr);
}
