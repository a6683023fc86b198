/*
 * Checks picture objects from end to end: bytes are loaded and recognised, then saved, compressed,
 * written to RTF, read back from RTF data or painted. Sample pictures are built in memory,
 * including a Windows metafile assembled word by word, so expected sizes and bytes can be worked
 * out from the code. RTF output is captured as a string, and PDF output is judged by the comment
 * records left in a recorded metafile. Picture objects remember state between calls, such as the
 * file already saved or the PDF run already embedded, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "embedded_test_support.h"
#include "platform/gdi/emf_format.h"
#include "platform/gdi/wmf_convert.h"
#include "platform/graphics/gif_codec.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqTextObj.h"
#include "tests/model/container_test_support.h"

namespace {

using container_test::Document;
using embedded_test::Capture;
using embedded_test::CaptureWriter;
using embedded_test::Fill;

class ImageObject : public Document {
protected:
  // Sets the extension before loading, since it takes part in recognising the data. The object is
  // returned even when loading fails as expected, so callers that pass false can ignore it.
  std::unique_ptr<TZqOImage> Load(const std::vector<uint8_t>& bytes, const UnicodeString& ext,
                                  bool expect = true) {
    auto img = std::make_unique<TZqOImage>(&doc);
    img->SetFileExtension(ext);
    TMemoryStream s;
    Fill(s, bytes);
    EXPECT_EQ(img->LoadFromStream(s), expect) << Utf8Encode(ext);
    return img;
  }
  std::vector<uint8_t> Saved(TZqOImage& img) {
    TMemoryStream s;
    EXPECT_TRUE(img.SaveToStream(s));
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
  }
};

// A vector enhanced metafile of a red rectangle, 2 x 1 cm.
std::vector<uint8_t> EmfBytes() {
  TMetafile mf;
  // The extents are in units of 0.01 mm, so 2000 is 2 cm.
  mf.SetMMWidth(2000);
  mf.SetMMHeight(1000);
  HDC dc = mf.BeginRecording();
  HBRUSH brush = CreateSolidBrush(0x0000FF);
  SelectObject(dc, brush);
  Rectangle(dc, 0, 0, 60, 30);
  mf.EndRecording();
  // The brush is deleted after recording has ended, when it is no longer selected into a live
  // device context.
  DeleteObject(brush);
  return mf.SaveToBytes();
}

// A Windows metafile drawing a blue rectangle over a 100 x 50 window.
std::vector<uint8_t> WmfBytes(bool placeable) {
  // The records are built before the header because the header stores the total size.
  std::vector<uint8_t> body;
  auto w16 = [&](int v) {
    body.push_back(static_cast<uint8_t>(v));
    body.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto rec = [&](int fn, std::initializer_list<int> words) {
    // A record's size counts 16-bit words, including two for the size itself and one for the
    // function number; one parameter gives 4. Parameters stand in reverse order of the drawing
    // call, so the extent is height 50, then width 100.
    const uint32_t size = static_cast<uint32_t>(3 + words.size());
    w16(size & 0xFFFF);
    w16(size >> 16);
    w16(fn);
    for (int v : words) w16(v);
  };
  rec(0x0103, {8});                     // anisotropic
  rec(0x020B, {0, 0});                  // window origin
  rec(0x020C, {50, 100});               // window extent
  rec(0x02FC, {0, 0x0000, 0x00FF, 0});  // solid brush, colour 0x00FF0000 (blue)
  // Objects are selected by slot number in order of creation: the brush is 0 and the pen below is
  // 1.
  rec(0x012D, {0});                     // select it
  rec(0x02FA, {5, 0, 0, 0, 0});         // null pen
  rec(0x012D, {1});
  rec(0x041B, {50, 100, 0, 0});  // rectangle 0,0,100,50
  rec(0x01F0, {0});
  rec(0x0000, {});
  std::vector<uint8_t> out;
  auto o16 = [&](int v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  // The placeable header takes 22 bytes: a four-byte key with its low word first, a handle, the
  // box 0, 0, 100, 50, then 96 units per inch, a reserved field and the checksum.
  if (placeable) {
    o16(0xCDD7);
    o16(0x9AC6);
    o16(0);
    o16(0);
    o16(0);
    o16(100);
    o16(50);
    o16(96);
    o16(0);
    o16(0);
    uint16_t sum = 0;
    // The checksum is the XOR of the ten words before it, so it has to be computed once those 20
    // bytes are in place.
    for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(out[i] | out[i + 1] << 8);
    o16(sum);
  }
  o16(1);
  o16(9);
  o16(0x300);
  // Size in words of the 18-byte header and all records, without the placeable header. The records
  // take 51 words, so this is (18 + 102) / 2 = 60.
  const uint32_t words = static_cast<uint32_t>((18 + body.size()) / 2);
  o16(words & 0xFFFF);
  o16(words >> 16);
  o16(2);
  // The largest record is the null pen, with 3 + 5 = 8 words.
  o16(8);
  o16(0);
  o16(0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// ============================================================== loading

TEST_F(ImageObject, RecognisesDataByExtensionAndSignature) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char16_t* ext;
    const char* graphic;
    const char16_t* extAfter;
  } cases[] = {
      {embedded_test::BmpBytes(), u"", "TBitmap", u"BMP"},
      {embedded_test::PngBytes(), u"", "TPNGImage", u"PNG"},
      {embedded_test::PngBytes(), u"EMF", "TPNGImage", u"PNG"},  // PNG inside
      {embedded_test::JpegBytes(), u"", "TJPEGImage", u"JPG"},
      {embedded_test::JpegBytes(), u"jpeg", "TJPEGImage", u"JPG"},
      {embedded_test::GifBytes(), u"", "TGIFImage", u"GIF"},
      {EmfBytes(), u"EMF", "TMetafile", u"EMF"},
      {WmfBytes(true), u"WMF", "TMetafile", u"WMF"},
      {embedded_test::GifBytes(), u"PNG", "TGIFImage", u"GIF"},  // known by its signature
  };
  for (const Case& c : cases) {
    auto img = Load(c.bytes, c.ext);
    ASSERT_NE(img->Graphic(), nullptr) << c.graphic;
    EXPECT_STREQ(img->Graphic()->ClassName(), c.graphic);
    EXPECT_EQ(img->FileExtension(), c.extAfter) << c.graphic;
  }
  // Ten bytes of GIF are not a picture; four bytes are nothing at all.
  std::vector<uint8_t> gif = embedded_test::GifBytes();
  // These bytes still carry the GIF signature, so a matching signature and extension are not
  // enough for a load to succeed.
  Load(std::vector<uint8_t>(gif.begin(), gif.begin() + 10), u"GIF", false);
  Load({'B', 'M', 0, 0}, u"", false);
  Load({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, u"", false);
  Load({'B', 'M', 1, 2, 3, 4, 5, 6}, u"", false);  // a damaged bitmap
}

TEST_F(ImageObject, SavesTheBytesItLoaded) {
  const std::vector<uint8_t> png = embedded_test::PngBytes(7, 3);
  // The extension may be given with a leading dot and in lower case.
  auto img = Load(png, u".png");
  EXPECT_EQ(Saved(*img), png);
  const std::vector<uint8_t> gif = embedded_test::GifBytes();
  auto g = Load(gif, u"GIF");
  EXPECT_EQ(Saved(*g), gif);
  auto b = Load(embedded_test::BmpBytes(), u"BMP");
  EXPECT_EQ(Saved(*b)[0], 'B');
  EXPECT_EQ(b->CurrentExt(), u"BMP");
  auto e = Load(EmfBytes(), u"EMF");
  EXPECT_EQ(Saved(*e), EmfBytes());
  // The older form is saved as an enhanced metafile that draws the same.
  auto w = Load(WmfBytes(true), u"WMF");
  // Saving comes first because it is what turns the object's extension from WMF into EMF.
  const std::vector<uint8_t> emf = Saved(*w);
  EXPECT_EQ(w->FileExtension(), u"EMF");
  TMetafile reread;
  reread.LoadFromBytes(emf);
  EXPECT_TRUE(reread.Enhanced());
}

// =========================================================== compression

TEST_F(ImageObject, CompressesToTheSmallerFormat) {
  // 1- and 4-bit bitmaps become palette (or grey) PNGs of their depth.
  struct Case {
    TPixelFormat format;
    const char16_t* ext;
    // Zero marks the case expected to become a JPEG, which has no PNG header to check.
    uint8_t bitDepth;
  } cases[] = {
      {pf24bit, u"JPEG", 0}, {pf8bit, u"PNG", 8}, {pf4bit, u"PNG", 4}, {pf1bit, u"PNG", 1}};
  for (const Case& c : cases) {
    TZqOImage img(&doc);
    auto bmp = embedded_test::Filled(40, 30, 0x808080, c.format);
    img.AssignBitmap(bmp.get());
    img.Compress();
    EXPECT_EQ(img.FileExtension(), c.ext) << c.format;
    ASSERT_GT(img.DataLen(), 0) << c.format;
    std::vector<uint8_t> data(img.DataPtr(), img.DataPtr() + img.DataLen());
    if (c.bitDepth == 0) {
      TJPEGImage jpeg;
      jpeg.LoadFromBytes(data);
      EXPECT_EQ(jpeg.Width(), 40);
    } else {
      TPNGImage png;
      png.LoadFromBytes(data);
      EXPECT_EQ(png.Header().BitDepth, c.bitDepth) << c.format;
      // Both sides are conditions: the PNG is true colour exactly when the source was 8-bit, and
      // the 4-bit and 1-bit ones must use another colour type.
      EXPECT_EQ(png.Header().ColorType == COLOR_RGB, c.bitDepth == 8) << c.format;
      EXPECT_EQ(png.Width(), 40);
      EXPECT_EQ(png.Header().InterlaceMethod, imAdam7);
    }
  }
  // A metafile with vector drawing stays as it is, unless asked.
  auto vec = Load(EmfBytes(), u"EMF");
  // Compress leaves no compressed bytes for this metafile. CompressWMFToo renders it instead, with
  // 2 / 2.54 x 200 = 157.48 giving a width of 157.
  vec->Compress();
  EXPECT_EQ(vec->DataLen(), 0);
  vec->CompressWMFToo();
  EXPECT_EQ(vec->FileExtension(), u"PNG");
  TPNGImage rendered;
  rendered.LoadFromBytes(std::vector<uint8_t>(vec->DataPtr(), vec->DataPtr() + vec->DataLen()));
  EXPECT_EQ(rendered.Width(), 157);  // 2 cm at 200 dpi
  EXPECT_EQ(rendered.Header().BitDepth, 16);
}

TEST_F(ImageObject, SavesFilesOnceAndNumbersNewNames) {
  // The process id keeps parallel runs apart. The directory is removed first and not created here,
  // so the first save has to create it.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zq_images_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const UnicodeString path = Utf8Decode(dir.string());
  auto img = Load(embedded_test::PngBytes(), u"PNG");
  UnicodeString first;
  img->SaveToFile(path, u"picture.bmp", first, nullptr, false, u"");
  EXPECT_EQ(first, path + u"/picture.PNG");
  ASSERT_TRUE(std::filesystem::exists(Utf8Encode(first)));
  // Cutting the file to one byte marks it: if the second save wrote again, the size would change.
  std::filesystem::resize_file(Utf8Encode(first), 1);
  UnicodeString second;
  img->SaveToFile(path, u"picture.bmp", second, nullptr, false, u"");
  EXPECT_EQ(second, first);
  EXPECT_EQ(std::filesystem::file_size(Utf8Encode(first)), 1u);  // not written again
  EXPECT_EQ(img->WritePlaceHolderStr(), u" [" + first + u"] ");

  auto other = Load(embedded_test::PngBytes(), u"PNG");
  // With picture.PNG and picture_1.PNG both taken, the pattern "_%d" has to move on to 2. A second
  // object is used because the first would answer the name it already saved under.
  std::ofstream(Utf8Encode(path + u"/picture_1.PNG")) << "x";
  UnicodeString numbered;
  other->SaveToFile(path, u"picture", numbered, nullptr, false, u"_%d");
  EXPECT_EQ(numbered, path + u"/picture_2.PNG");
  // A name that ends in the data's extension in another case keeps it.
  auto lower = Load(embedded_test::PngBytes(), u"PNG");
  UnicodeString kept;
  lower->SaveToFile(path, u"photo.png", kept, nullptr, false, u"");
  EXPECT_EQ(kept, path + u"/photo.png");
  EXPECT_TRUE(std::filesystem::exists(Utf8Encode(kept)));
  // This check needs a file system that tells upper and lower case apart.
  EXPECT_FALSE(std::filesystem::exists(Utf8Encode(path + u"/photo.PNG")));
  // A bitmap compressed on the way out.
  TZqOImage bmp(&doc);
  auto pixels = embedded_test::Filled(20, 20, 0x00FF00, pf8bit);
  bmp.AssignBitmap(pixels.get());
  UnicodeString compressed;
  bmp.SaveToFile(path, u"green", compressed, nullptr, true, u"");
  EXPECT_EQ(compressed, path + u"/green.PNG");
  std::filesystem::remove_all(dir);
}

// ============================================================ RTF output

TEST_F(ImageObject, WritesRtfPictures) {
  auto png = Load(embedded_test::PngBytes(8, 6), u"PNG");
  TZqTextObj alias;
  alias.SetWidth(1200);
  alias.SetHeight(900);
  const std::string hex =
      Capture([&](CaptureWriter& w) { png->WriteRTFData(&w, &alias, u"", false); });
  // rfind with position 0 tests for a prefix. The picw and pich values come from the picture, 8 x
  // 6 pixels at 15 twips each giving 120 x 90, while the goal values come from the alias.
  EXPECT_EQ(
      hex.rfind("{\\pict\\pngblip\\picw120\\pich90\\picwgoal1200\\pichgoal900\r\n89504e47", 0), 0u);
  EXPECT_EQ(hex.back(), '}');
  const std::vector<uint8_t> bytes = embedded_test::PngBytes(8, 6);
  const std::string bin =
      Capture([&](CaptureWriter& w) { png->WriteRTFData(&w, &alias, u"", true); });
  // Binary output states its byte count. The space ends the control word and is not part of the
  // data, so comparison starts after it.
  const std::string binHead = "\\bin" + std::to_string(bytes.size()) + " ";
  const size_t at = bin.find(binHead);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bin.compare(at + binHead.size(), bytes.size(), std::string(bytes.begin(), bytes.end())),
            0);

  auto jpeg = Load(embedded_test::JpegBytes(16, 8), u"JPG");
  EXPECT_EQ(Capture([&](CaptureWriter& w) {
              jpeg->WriteRTFData(&w, &alias, u"", false);
            }).rfind("{\\pict\\jpegblip\\picw240\\pich120\\picwgoal1200\\pichgoal900\r\nffd8", 0),
            0u);
  auto bmp = Load(embedded_test::BmpBytes(4, 3), u"BMP");
  const std::string dib =
      Capture([&](CaptureWriter& w) { bmp->WriteRTFData(&w, &alias, u"", false); });
  // Here picw and pich are pixels, and a row of 4 pixels at 3 bytes each takes 12 bytes, already a
  // multiple of four.
  EXPECT_EQ(
      dib.rfind("{\\pict\\dibitmap0\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes12\\picw4\\pich3"
                "\\picwgoal1200\\pichgoal900\r\n",
                0),
      0u);
  EXPECT_EQ(dib.substr(dib.find("\r\n") + 2, 8), "28000000");  // the info header, no file header
  auto emf = Load(EmfBytes(), u"EMF");
  const std::string wmf =
      Capture([&](CaptureWriter& w) { emf->WriteRTFData(&w, &alias, u"", false); });
  // The size is the alias's, in units of 0.01 mm, not the metafile's own 2 x 1 cm: 1200 twips /
  // 1440 x 2540 = 2117, and 900 twips give 1588.
  const std::string wmfHead =
      "{\\pict\\wmetafile8\\picw2117\\pich1588\\picwgoal1200\\pichgoal900\r\n";
  EXPECT_EQ(wmf.rfind(wmfHead, 0), 0u);
  // A metafile header follows: the placeable one is dropped.
  EXPECT_EQ(wmf.substr(wmfHead.size(), 8), "01000900");
}

TEST_F(ImageObject, WritesShapesLinksAndNothingWithoutBytes) {
  auto png = Load(embedded_test::PngBytes(), u"PNG");
  TZqTextObj alias;
  alias.SetWidth(100);
  alias.SetHeight(50);
  alias._SetRelXUntranslated(10);
  alias._SetRelYUntranslated(20);
  alias.SetPositionMode(zqotPar);
  alias.SetWrap(zqwrNone);
  png->SetRotation(90);
  const std::string shape =
      Capture([&](CaptureWriter& w) { png->WriteRTFData(&w, &alias, u"", false); });
  // Position and size combine into edges: right is 10 + 100 = 110 and bottom is 20 + 50 = 70. The
  // picture itself sits inside the pib property, carrying the rotation.
  EXPECT_EQ(shape.rfind("{\\shp{\\*\\shpinst\\shpleft10\\shptop20\\shpright110\\shpbottom70"
                        "\\shpbypara\\shpbxpage{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv{"
                        "\\shpwr3\\pict\\shprotation90\\pngblip",
                        0),
            0u);
  int depth = 0;
  // Counting braces works because the picture data is hex and cannot contain any. The five at the
  // end close the picture, the value, the property, the shpinst group and the shape.
  for (char c : shape) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(shape.substr(shape.size() - 5), "}}}}}");

  TZqTextObj linked;
  linked.SetWidth(300);
  linked.SetHeight(200);
  const std::string field =
      Capture([&](CaptureWriter& w) { png->WriteRTFData(&w, &linked, u"C:\\img\\a.png", false); });
  // Each backslash of the path comes out as four and each field switch starts with two. The field
  // carries the alias's size in twips and no picture bytes.
  EXPECT_EQ(field,
            "\r\n{\\field{\\*\\fldinst{INCLUDEPICTURE \"C:\\\\\\\\img\\\\\\\\a.png\" MERGEFORMAT "
            "\\\\d \\\\w300 \\\\h200}}}");
  // The writer's always-embed option drops the link.
  const std::string embedded =
      Capture([&](CaptureWriter& w) { png->WriteRTFData(&w, &linked, u"C:\\img\\a.png", false); },
              [](CaptureWriter& w) { w.FOptAlwaysEmbed = true; });
  EXPECT_EQ(embedded.rfind("{\\pict\\shprotation90\\pngblip", 0), 0u);

  // No picture bytes: nothing at all, so no group stays open.
  TZqOImage empty(&doc);
  empty.Picture();
  // The alias is still the positioned one, so an empty result also shows that no shape group was
  // opened.
  EXPECT_EQ(Capture([&](CaptureWriter& w) { empty.WriteRTFData(&w, &alias, u"", false); }), "");
}

// ============================================================= RTF input

TEST_F(ImageObject, ReadsRtfPictureData) {
  TZqReadPictData pict;
  pict.Clear();
  pict.pType = zqreadPictPNG;
  const std::vector<uint8_t> png = embedded_test::PngBytes(8, 6);
  pict.pData->WriteBuffer(png.data(), static_cast<int64_t>(png.size()));
  pict.pGoalWidth = 2000;
  pict.pGoalHeight = 1000;
  // Crops are taken off the goal size: 2000 - 100 - 100 = 1800 wide, while the uncropped height
  // stays 1000. The rotation of -90 is stored as 270.
  pict.pCropL = 100;
  pict.pCropR = 100;
  pict.fRotation = -90;
  TZqOImage img(&doc);
  ASSERT_TRUE(img.ReadRTFData(nullptr, &pict));
  EXPECT_EQ(img.WidthTW(), 1800);
  EXPECT_EQ(img.HeightTW(), 1000);
  EXPECT_EQ(img.Rotation(), 270);
  EXPECT_EQ(img.FileExtension(), u"PNG");

  // Windows metafile bits play through the metafile player.
  pict.Clear();
  pict.pType = zqreadPictWMetafile;
  pict.mMetafile = 8;
  // Metafile sizes are in units of 0.01 mm, so 2540 is one inch or 1440 twips, and 1270 gives 720.
  // No goal size is set after Clear.
  pict.w = 2540;
  pict.h = 1270;
  const std::vector<uint8_t> wmf = WmfBytes(false);
  pict.pData->WriteBuffer(wmf.data(), static_cast<int64_t>(wmf.size()));
  pict.zqDrawAsBitmap = true;
  TZqOImage meta(&doc);
  ASSERT_TRUE(meta.ReadRTFData(nullptr, &pict));
  EXPECT_EQ(meta.WidthTW(), 1440);
  EXPECT_EQ(meta.HeightTW(), 720);
  EXPECT_TRUE(meta.ExportAsAsBitmap);
  auto* mf = dynamic_cast<TMetafile*>(meta.Graphic());
  ASSERT_NE(mf, nullptr);
  // The white canvas matches the 100 x 50 window, so its centre lies inside the blue rectangle.
  // Colours keep blue in the high byte, hence 0xFF0000.
  auto canvas = embedded_test::Filled(100, 50, 0xFFFFFF);
  canvas->Canvas().StretchDraw(RECT{0, 0, 100, 50}, mf);
  EXPECT_EQ(canvas->Canvas().Pixels(50, 25), 0xFF0000);
  // Written back, the picture carries the bits it came with.
  TZqTextObj alias;
  alias.SetWidth(1440);
  alias.SetHeight(720);
  std::string wmfHex;
  for (uint8_t b : wmf) {
    static const char digits[] = "0123456789abcdef";
    wmfHex += digits[b >> 4];
    wmfHex += digits[b & 15];
  }
  const std::string rtf =
      Capture([&](CaptureWriter& w) { meta.WriteRTFData(&w, &alias, u"", false); });
  std::string digitsOnly;
  // Skips the control words before the first line break, then drops later line breaks and the
  // closing brace. The comparison is case-sensitive, so the output must use lower-case hex.
  for (char c : rtf.substr(rtf.find("\r\n") + 2)) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digitsOnly += c;
  }
  EXPECT_EQ(digitsOnly, wmfHex);

  // A linked picture keeps only its name; damaged bits give nothing.
  pict.Clear();
  pict.SetLinkName(u"far.png");
  pict.w = 500;
  pict.h = 400;
  TZqOImage link(&doc);
  // False means no picture was made, yet the name and size are still taken over; w and h are used
  // as they stand here, without the metafile conversion.
  EXPECT_FALSE(link.ReadRTFData(nullptr, &pict));
  EXPECT_EQ(link.StreamName(), u"far.png");
  EXPECT_EQ(link.WidthTW(), 500);
  pict.Clear();
  pict.pType = zqreadPictWMetafile;
  // 25 bytes hold the 18-byte header and 7 of the first record's 8 bytes.
  pict.pData->WriteBuffer(wmf.data(), 25);
  TZqOImage broken(&doc);
  EXPECT_FALSE(broken.ReadRTFData(nullptr, &pict));
}

TEST(WindowsMetafiles, DamagedRecordsAreRefused) {
  const std::vector<uint8_t> good = WmfBytes(true);
  std::string reason;
  HENHMETAFILE mf = ConvertWindowsMetafile(good, nullptr, nullptr, &reason);
  ASSERT_NE(mf, nullptr) << reason;
  EXPECT_NEAR(mf->Header().rclFrame.right, 2646, 1);  // 100 px at 96 dpi in 0.01 mm
  DeleteEnhMetaFile(mf);
  // Every truncation and a record whose size runs past the end.
  for (size_t n = 0; n < good.size(); ++n) {
    // No particular result is required for a cut file; the loop checks that every length can be
    // processed. Some cuts may still give a handle, which the caller owns and must delete.
    HENHMETAFILE cut =
        ConvertWindowsMetafile(std::span<const uint8_t>(good.data(), n), nullptr, nullptr, nullptr);
    if (cut != nullptr) DeleteEnhMetaFile(cut);
  }
  std::vector<uint8_t> huge = good;
  // Skips the 22-byte placeable header and the 18-byte metafile header, then hits the second byte
  // of the first record's size. That turns 4 words into 0xFF04, or 65284.
  huge[22 + 18 + 1] = 0xFF;
  EXPECT_EQ(ConvertWindowsMetafile(huge, nullptr, nullptr, &reason), nullptr);
  EXPECT_EQ(reason, "Truncated metafile record");
  std::vector<uint8_t> polygon = good;
  // A polygon claiming more points than its record holds.
  polygon.insert(polygon.end() - 6, {4, 0, 0, 0, 0x24, 0x03, 0x20, 0x00});
  EXPECT_EQ(ConvertWindowsMetafile(polygon, nullptr, nullptr, &reason), nullptr);
}

// ============================================================== painting

TEST_F(ImageObject, JpegPassesThroughToThePdfOncePerRun) {
  auto jpeg = Load(embedded_test::JpegBytes(16, 8), u"JPG");
  doc.ZqPDFRun = 5;
  doc.ImageEmbedNr = 10;
  const TZqTextObjectPaintModes pdf{zqPaintObjDestIsPDF};
  const auto records = embedded_test::CommentsOf([&](TCanvas& c) {
    jpeg->Paint(&c, RECT{0, 0, 160, 80}, nullptr, pdf);
    jpeg->Paint(&c, RECT{0, 100, 160, 180}, nullptr, pdf);
  });
  // Two paints in one run give one data record and two references by name. The data record's
  // rectangle carries values instead of a position: left is the embed number, 10 + 1 = 11, and
  // right is the pixel width 16.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].command, 3001);
  EXPECT_EQ(records[0].rect.left, 11);
  EXPECT_EQ(records[0].rect.top, 2);
  EXPECT_EQ(records[0].rect.right, 16);
  EXPECT_EQ(records[0].data.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(records[1].command, 2001);
  EXPECT_EQ(records[1].data, "QuorvexJIF_11");
  EXPECT_EQ(records[2].command, 2001);
  EXPECT_EQ(records[2].rect.top, 100);
  EXPECT_EQ(records[2].data, "QuorvexJIF_11");
  EXPECT_EQ(doc.ImageEmbedNr, 11);
}

// A rotated picture embeds its data outside the rotation; only the
// reference that places it is drawn under the transform.
TEST_F(ImageObject, RotatedJpegEmbedsItsDataOutsideTheRotation) {
  auto jpeg = Load(embedded_test::JpegBytes(16, 8), u"JPG");
  jpeg->SetRotation(90);
  doc.ZqPDFRun = 7;
  const RECT frame{0, 0, 10000, 10000};
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  {
    // The canvas borrows the device context. It lets go of the handle before the scope ends, so
    // the context can then be closed into a metafile.
    TCanvas canvas;
    canvas.SetHandle(dc);
    jpeg->Paint(&canvas, RECT{0, 0, 160, 80}, nullptr, TZqTextObjectPaintModes{zqPaintObjDestIsPDF});
    canvas.SetHandle(nullptr);
  }
  HENHMETAFILE mf = CloseEnhMetaFile(dc);
  // The order of comments and transform changes in the file.
  std::vector<std::string> order;
  std::span<const uint8_t> data = mf->Data();
  // Each record starts with a four-byte type and a four-byte size that covers the whole record.
  // Refusing sizes below 8 or beyond the rest keeps the loop moving and stops the unsigned
  // subtraction from wrapping.
  for (size_t at = 0; data.size() - at >= 8;) {
    uint32_t type = 0, size = 0;
    std::memcpy(&type, data.data() + at, 4);
    std::memcpy(&size, data.data() + at + 4, 4);
    if (size < 8 || size > data.size() - at) break;
    // Transforms that follow each other directly count as one entry, so their exact number does
    // not matter.
    if (type == EMR_MODIFYWORLDTRANSFORM && (order.empty() || order.back() != "transform"))
      order.push_back("transform");
    if (type == EMR_GDICOMMENT && size >= 12) {
      // The comment's byte count is at offset 8 and its data starts at offset 12.
      uint32_t count = 0;
      std::memcpy(&count, data.data() + at + 8, 4);
      const TZqMetaRecord record = ZqParseMetaRecord(data.data() + at + 12, count);
      order.push_back(std::to_string(record.command));
    }
    at += size;
  }
  DeleteEnhMetaFile(mf);
  EXPECT_EQ(order, (std::vector<std::string>{"3001", "transform", "2001"}));
}

TEST_F(ImageObject, PaintsOnScreenAndMarksBrokenPictures) {
  auto png = Load(embedded_test::PngBytes(8, 6), u"PNG");
  auto target = embedded_test::Filled(40, 30, 0xFFFFFF);
  png->Paint(&target->Canvas(), RECT{0, 0, 40, 30}, nullptr,
             TZqTextObjectPaintModes{zqPaintObjInEditor});
  EXPECT_EQ(target->Canvas().Pixels(20, 15), 0x3366CC);
  auto bmp = Load(embedded_test::BmpBytes(4, 4), u"BMP");
  // Drawn over the top left quarter or so of the same target, so the changed colour at (10, 10)
  // must come from this call.
  bmp->Paint(&target->Canvas(), RECT{0, 0, 20, 20}, nullptr, {});  // printer: as bits
  EXPECT_EQ(target->Canvas().Pixels(10, 10), 0x00FF00);
  EXPECT_FALSE(bmp->PaintDisabled());

  TZqOShape shape(&doc);
  shape.SetShape(stCircle);
  shape.SetColor(0x00FFFF);
  shape.Brush().SetColor(0x0000FF);
  shape.Pen().SetColor(0);
  auto canvas = embedded_test::Filled(40, 20, 0xFFFFFF);
  shape.Paint(&canvas->Canvas(), RECT{0, 0, 40, 20}, nullptr, {});
  // The circle fits the 20-pixel height and is centred, spanning about x = 10 to 30. Point (2, 10)
  // therefore lies outside it, though an ellipse stretched to the full width would have covered
  // it.
  EXPECT_EQ(canvas->Canvas().Pixels(2, 10), 0x00FFFF);   // the fill beside the circle
  EXPECT_EQ(canvas->Canvas().Pixels(20, 10), 0x0000FF);  // the circle's brush
}

}  // namespace
