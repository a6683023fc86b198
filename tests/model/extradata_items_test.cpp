/*
 * Exercises a collection of named items holding text or bytes: creating and finding them by name,
 * copying them, and moving their bytes through streams and files. Adding under a name already in
 * use can answer the existing item, so later steps in a test depend on the items and counts left
 * by earlier ones. Data tests fill streams with a position-dependent pattern and compare whole
 * contents, so lost, shifted or leftover bytes show up.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFExtraData.h"

namespace {

// Writes at the current position without clearing, so a stream can grow. Byte i is (7i + 3) mod
// 256, giving 3, 10, 17 and so on, repeating after 256 bytes.
void Fill(TMemoryStream& s, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(count));
}

// Sizes are compared first, which keeps std::equal inside b; two empty streams match without their
// memory pointers being used.
bool SameBytes(const TMemoryStream& a, const TMemoryStream& b) {
  return a.Size() == b.Size() &&
         (a.Size() == 0 || std::equal(a.Memory(), a.Memory() + a.Size(), b.Memory()));
}

TEST(ExtraData, TextItemsByName) {
  TZqRTFExtraDataCollection vars;
  vars.SetString(u"missing", u"");
  EXPECT_EQ(vars.Count(), 0) << "SetString adds nothing for an empty value";
  vars.AddString(u"Empty", u"", false);
  ASSERT_EQ(vars.Count(), 1);
  EXPECT_EQ(vars.GetItem(0)->Mode(), zqxText);
  EXPECT_EQ(vars.GetItem(0)->Options(), (TZqRTFExtraDataOptions{zqxSaveToRTF, zqxLoadFromRTF}));

  vars.SetString(u"Title", u"ab");
  // Differently cased names reach one item. The last argument chooses appending, so "ab" becomes
  // "abc"; with false below, the text is replaced.
  vars.AddString(u"TITLE", u"c", true);
  EXPECT_EQ(vars.GetString(u"title"), u"abc");
  vars.AddString(u"title", u"new", false);
  EXPECT_EQ(vars.GetString(u"Title"), u"new");
  vars.SetString(u"title", u"");
  EXPECT_EQ(vars.GetString(u"Title"), u"");
  EXPECT_EQ(vars.Count(), 2) << "emptied, not removed";

  EXPECT_EQ(vars.FindVar(u"tit", false), nullptr);
  // With true a partial name is enough, and "tit" finds Title at index 1.
  EXPECT_EQ(vars.FindVar(u"tit", true), vars.GetItem(1));
  EXPECT_EQ(vars.Vars(u"Empty"), vars.GetItem(0));
  // Vars adds a text item when the name is unknown, raising the count from 2 to 3; GetStream below
  // answers null for that item.
  TZqRTFExtraDataItem* made = vars.Vars(u"Made");
  EXPECT_EQ(made->Mode(), zqxText);
  EXPECT_EQ(vars.Count(), 3);
  EXPECT_EQ(vars.GetStream(u"Made"), nullptr);
}

TEST(ExtraData, TextAndDataItemsMayShareAName) {
  TZqRTFExtraDataCollection vars;
  vars.SetString(u"Logo", u"text");
  TMemoryStream* stream = vars.AddStream(u"logo");
  Fill(*stream, 3);
  EXPECT_EQ(vars.Count(), 2);
  // The mode is part of an item's identity: this finds the data item, not the text item, and the
  // count stays at 2.
  EXPECT_EQ(vars.AddStreamItem(u"LOGO")->Mode(), zqxData);
  EXPECT_EQ(vars.Count(), 2);
  EXPECT_EQ(vars.GetString(u"logo"), u"text");
  EXPECT_EQ(vars.Streams(u"Logo"), stream);
  EXPECT_EQ(vars.Find(u"logo", zqxData)->data().Size(), 3);
  EXPECT_EQ(vars.Find(u"other", zqxText), nullptr);
}

TEST(ExtraData, DisplayNamesAndStandardInfo) {
  TZqRTFExtraDataCollection vars;
  vars.SetString(u"Author", u"Ann");
  TZqRTFExtraDataItem* data = vars.AddStreamItem(u"Blob");
  TZqRTFExtraDataItem* empty = vars.AddStreamItem(u"None");
  Fill(data->data(), 10);
  EXPECT_EQ(vars.GetItem(0)->DisplayName(), u"Author= \"Ann\"");
  EXPECT_EQ(data->DisplayName(), u"Blob (10 Bytes)");
  EXPECT_EQ(empty->DisplayName(), u"None <empty>");

  TZqRTFExtraDataItem info(nullptr);
  for (const char16_t* name : {u"author", u"TITLE", u"HLinkBase", u"DocComm"}) {
    info.SetName(name);
    EXPECT_TRUE(info.IsStandardRTFInfo()) << Utf8Encode(name);
  }
  info.SetName(u"Authors");
  EXPECT_FALSE(info.IsStandardRTFInfo());
}

TEST(ExtraData, DataAppendsAssignCopiesAndClearEmpties) {
  TZqRTFExtraDataCollection vars;
  TZqRTFExtraDataItem* item = vars.AddStreamItem(u"d");
  TMemoryStream source;
  Fill(source, 4);
  source.SetPosition(2);  // the whole stream is taken whatever its position
  item->Setdata(&source);
  item->Setdata(&source);
  EXPECT_EQ(item->data().Size(), 8);
  // The source here is the buffer being grown. Its 8 bytes double to 16, so byte 12 begins the
  // fourth copy of the 4-byte source.
  item->Setdata(&item->data());
  EXPECT_EQ(item->data().Size(), 16);
  EXPECT_EQ(item->data().Memory()[12], source.Memory()[0]);

  item->SetSubType(zqxNumber);
  item->SetOptions({zqxDoNotClear});
  vars.SetString(u"t", u"x");
  // Overwrites the text item at index 1 in place, taking over name, mode, subtype, options and
  // bytes.
  vars.SetItem(1, item);
  TZqRTFExtraDataItem* copy = vars.GetItem(1);
  EXPECT_EQ(copy->Name(), u"d");
  EXPECT_EQ(copy->Mode(), zqxData);
  EXPECT_EQ(copy->SubType(), zqxNumber);
  EXPECT_EQ(copy->Options(), TZqRTFExtraDataOptions{zqxDoNotClear});
  EXPECT_TRUE(SameBytes(copy->data(), item->data()));

  item->Settext(u"x");
  // Clear empties text and data even though zqxDoNotClear is set on this item.
  item->Clear();
  EXPECT_EQ(item->text(), u"");
  EXPECT_EQ(item->data().Size(), 0);
  item->Setdata(&source);
  item->Setdata(nullptr);
  EXPECT_EQ(item->data().Size(), 0);
}

TEST(ExtraData, StoredFormRoundTripsAnySize) {
  TZqRTFExtraDataCollection vars;
  TZqRTFExtraDataItem* item = vars.AddStreamItem(u"big");
  // Larger than the three million bytes older readers stopped at.
  for (size_t size : {size_t{1}, size_t{3000000}, size_t{3500000}}) {
    item->data().Clear();
    Fill(item->data(), size);
    TMemoryStream stored;
    item->SaveToStream(stored);
    // The extra 8 bytes are a four-byte mark and a four-byte little-endian length before the data.
    ASSERT_EQ(stored.Size(), static_cast<int64_t>(size) + 8);
    EXPECT_EQ(stored.Memory()[0], 0x28);
    EXPECT_EQ(stored.Memory()[1], 0x45);
    EXPECT_EQ(stored.Memory()[2], 0x30);
    EXPECT_EQ(stored.Memory()[3], 0x00);
    stored.SetPosition(0);
    // From the second pass on this is the same item again, so loading has to replace the earlier
    // bytes.
    TZqRTFExtraDataItem* loaded = vars.AddStreamItem(u"copy");
    loaded->LoadFromStream(stored);
    EXPECT_TRUE(SameBytes(loaded->data(), item->data())) << size;
    EXPECT_EQ(stored.Position(), stored.Size());
  }

  // Nothing is stored for text items and empty data.
  TMemoryStream nothing;
  vars.Vars(u"text")->Settext(u"abc");
  vars.Vars(u"text")->SaveToStream(nothing);
  vars.AddStreamItem(u"empty")->SaveToStream(nothing);
  EXPECT_EQ(nothing.Size(), 0);
  nothing.SetPosition(0);
  // The item still holds 3,500,000 bytes from the loop; an empty stream must clear them.
  item->LoadFromStream(nothing);
  EXPECT_EQ(item->data().Size(), 0);
}

TEST(ExtraData, MalformedStoredFormsLoadAsEmptyData) {
  const std::vector<std::vector<uint8_t>> cases = {
      {0x28, 0x45, 0x30},                                      // short magic
      {0x28, 0x45, 0x30, 0x01, 4, 0, 0, 0, 1, 2, 3, 4},        // wrong magic
      {0x28, 0x45, 0x30, 0x00, 4, 0},                          // short length
      {0x28, 0x45, 0x30, 0x00, 0, 0, 0, 0},                    // no data
      {0x28, 0x45, 0x30, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2},  // negative length
      {0x28, 0x45, 0x30, 0x00, 5, 0, 0, 0, 1, 2, 3, 4},        // beyond the end
      {0x28, 0x45, 0x30, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 1},     // far beyond the end
  };
  TZqRTFExtraDataCollection vars;
  TZqRTFExtraDataItem* item = vars.AddStreamItem(u"d");
  for (size_t i = 0; i < cases.size(); ++i) {
    // Five old bytes go in first, so a size of 0 shows that a refused load also drops what was
    // there.
    Fill(item->data(), 5);
    TBytesStream stream(cases[i]);
    item->LoadFromStream(stream);
    EXPECT_EQ(item->data().Size(), 0) << "case " << i;
  }
}

TEST(ExtraData, FilesHoldTheBareBytes) {
  const std::string path = ::testing::TempDir() + "extradata_items_test.bin";
  const UnicodeString fileName = Utf8Decode(path);
  TZqRTFExtraDataCollection vars;
  TZqRTFExtraDataItem* item = vars.AddStreamItem(u"f");
  Fill(item->data(), 300);
  item->SaveToFile(fileName);
  TZqRTFExtraDataItem* loaded = vars.AddStreamItem(u"g");
  loaded->LoadFromFile(fileName);
  EXPECT_TRUE(SameBytes(loaded->data(), item->data()));
  std::remove(path.c_str());
}

}  // namespace
