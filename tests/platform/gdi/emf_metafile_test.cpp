// Metafile pictures: recording, sizes, files and streams, copies and the
// conversion to a bitmap, and refusal of what they cannot hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/gdi/dc.h"
#include "platform/gdi/reference_dc.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"

namespace {

// A picture of 192 x 96 screen pixels with a black box at (24, 24, 72, 72).
void RecordBox(TMetafile& metafile) {
  metafile.SetMMWidth(5080);
  metafile.SetMMHeight(2540);
  TReferenceDC screen(96, 96, 192, 96, DT_RASDISPLAY);
  const HDC dc = metafile.BeginRecording(&screen);
  ASSERT_NE(dc, nullptr);
  const RECT box{24, 24, 72, 72};
  FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  metafile.EndRecording();
}

}  // namespace

TEST(EmfMetafile, RecordsAndKnowsItsSize) {
  TMetafile metafile;
  EXPECT_TRUE(metafile.Empty());
  int changes = 0;
  metafile.OnChange = [&](TGraphic&) { ++changes; };
  RecordBox(metafile);
  ASSERT_FALSE(metafile.Empty());
  EXPECT_GT(changes, 0);
  EXPECT_EQ(metafile.Handle()->Header().rclFrame, (RECT{0, 0, 5080, 2540}));
  EXPECT_EQ(metafile.MMWidth(), 5080);
  EXPECT_EQ(metafile.Width(), 192);
  EXPECT_EQ(metafile.Height(), 96);
  metafile.SetWidth(96);
  EXPECT_EQ(metafile.MMWidth(), 2540);
  EXPECT_TRUE(metafile.Enhanced());
  EXPECT_EQ(metafile.RasterImage(), nullptr);

  // Drawn into a bitmap by assignment, stretched to its new width.
  TBitmap bitmap;
  bitmap.Assign(metafile);
  ASSERT_EQ(bitmap.Width(), 96);
  ASSERT_EQ(bitmap.Height(), 96);
  EXPECT_EQ(bitmap.PixelRow(30)[12] & 0xFFFFFF, 0u);
  EXPECT_EQ(bitmap.PixelRow(30)[11] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(bitmap.PixelRow(30)[36] & 0xFFFFFF, 0xFFFFFFu);
}

TEST(EmfMetafile, StreamsFilesAndCopies) {
  TMetafile original;
  RecordBox(original);
  const std::vector<uint8_t> bytes = original.SaveToBytes();

  // A stream holding more after the metafile is read only as far as it.
  TMemoryStream stream;
  original.SaveToStream(stream);
  const uint8_t tail[3] = {7, 8, 9};
  stream.WriteBuffer(tail, 3);
  stream.SetPosition(0);
  TMetafile loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(loaded.SaveToBytes(), bytes);
  EXPECT_EQ(loaded.Width(), 192);

  // Copies are independent of their source.
  TMetafile copy;
  copy.Assign(original);
  original.Clear();
  EXPECT_TRUE(original.Empty());
  ASSERT_FALSE(copy.Empty());
  EXPECT_EQ(copy.SaveToBytes(), bytes);

  // Files, and the picture registry once the unit has registered them.
  const std::string path =
      ::testing::TempDir() + "emf_metafile_test_" + std::to_string(::getpid()) + ".emf";
  const UnicodeString file = Utf8Decode(path);
  copy.SaveToFile(file);
  TMetafile fromFile;
  fromFile.LoadFromFile(file);
  EXPECT_EQ(fromFile.SaveToBytes(), bytes);
  RegisterMetafileFormats();
  TPicture picture;
  picture.LoadFromFile(file);
  EXPECT_NE(picture.As<TMetafile>(), nullptr);
  picture.LoadFromBytes(bytes);
  EXPECT_NE(picture.As<TMetafile>(), nullptr);
  UnregisterMetafileFormats();
  std::remove(path.c_str());
}

TEST(EmfMetafile, RefusesWhatItCannotHold) {
  TMetafile metafile;
  EXPECT_THROW(metafile.SaveToBytes(), EInvalidGraphic);
  RecordBox(metafile);
  const std::vector<uint8_t> bytes = metafile.SaveToBytes();

  // Damaged data and the older form leave the picture as it was.
  std::vector<uint8_t> damaged = bytes;
  damaged[damaged.size() - 20 + 4] = 0;  // the end-of-file record's size
  EXPECT_THROW(metafile.LoadFromBytes(damaged), EInvalidGraphic);
  const std::vector<uint8_t> placeable = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_THROW(metafile.LoadFromBytes(placeable), EInvalidGraphic);
  EXPECT_EQ(metafile.SaveToBytes(), bytes);
  TMemoryStream stream;
  stream.WriteBuffer(damaged.data(), static_cast<int64_t>(damaged.size()));
  stream.SetPosition(0);
  EXPECT_THROW(metafile.LoadFromStream(stream), EInvalidGraphic);
  EXPECT_EQ(stream.Position(), 0);

  // The older form is written as a picture that reads back.
  metafile.SetEnhanced(false);
  const std::vector<uint8_t> older = metafile.SaveToBytes();
  TMetafile reread;
  reread.LoadFromBytes(older);
  EXPECT_FALSE(reread.Enhanced());
  EXPECT_EQ(reread.MMWidth(), metafile.MMWidth());
  EXPECT_NE(metafile.BeginRecording(), nullptr);
  EXPECT_THROW(metafile.BeginRecording(), EInvalidOperation);
}
