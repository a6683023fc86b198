/*
 * Checks the binary records that drawing code leaves as comments in a metafile, and the parser
 * that recognises them. The first test writes commands to a canvas and compares what CommentsOf
 * collects; the second feeds hand-made buffers to ZqParseMetaRecord, which answers None for
 * whatever it does not accept. A command record is a 28-byte header followed by its data: command
 * at 0, magic at 4, rectangle at 8, data length at 24.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "embedded_test_support.h"
#include "source/model/ZqMetaCommands.h"

namespace {

using embedded_test::CommentsOf;

TEST(MetafileRecords, CommandRecordsHaveTheirExactLayout) {
  const RECT r{1, 2, 3, 4};
  const auto records = CommentsOf([&](TCanvas& c) {
    WriteMetaCommand(c.Handle(), 502, r, "\"Intro\"");
    WriteMetaCommand(c.Handle(), 604, RECT{}, "");
    WriteMetaDataCommand(c.Handle(), 3001, RECT{7, 2, 640, 480}, 3, "\x01\x00\x02");
    WriteMetaDataCommand(c.Handle(), 3009, r, 0, "ignored");
    WriteMetaTagCommand(c.Handle(), 3014, 8, 77, 66, RECT{}, u"TableHeaderCell", u"");
    WriteMetaTagCommand(c.Handle(), 3014, 12, 5, 0, RECT{}, u"P", u"/StyNo 3;");
  });
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].kind, TZqMetaRecord::Command);
  EXPECT_EQ(records[0].command, 502);
  EXPECT_EQ(records[0].magic, ZqMetaMagicAnsi);
  EXPECT_EQ(records[0].rect.bottom, 4);
  // The quotes around the text passed in are not part of the stored data.
  EXPECT_EQ(records[0].data, "Intro");
  EXPECT_EQ(records[1].data, "");
  // The data contains a zero byte, so the length 3 is given; without it the expected string would
  // end after one character.
  EXPECT_EQ(records[2].data, std::string("\x01\x00\x02", 3));
  EXPECT_EQ(records[2].rect.left, 7);
  // The length of 0 decides, although a text was passed.
  EXPECT_EQ(records[3].data, "");
  // Structure tags: Id, ParentId, Mode, reserved, 16 bytes of name, text.
  const std::string& tag = records[4].data;
  ASSERT_EQ(tag.size(), 32u);
  int32_t id, parent, mode;
  // Copied rather than cast, since the characters of a string need not be aligned for an int32_t.
  std::memcpy(&id, tag.data(), 4);
  std::memcpy(&parent, tag.data() + 4, 4);
  std::memcpy(&mode, tag.data() + 8, 4);
  EXPECT_EQ(id, 77);
  EXPECT_EQ(parent, 66);
  EXPECT_EQ(mode, 8);
  // The name has 15 letters and arrives as its first 11, filled up with five zeros to 16 bytes.
  EXPECT_EQ(tag.substr(16, 16), std::string("TableHeader") + std::string(5, '\0'));
  EXPECT_EQ(records[5].data.substr(32), "/StyNo 3;");
}

TEST(MetafileRecords, ReaderIgnoresWhatIsNotOurs) {
  // Header plus four data bytes, so a length of 4 just fits and 5 is refused.
  std::vector<uint8_t> rec(28 + 4, 0);
  auto put = [&](size_t at, int32_t v) { std::memcpy(rec.data() + at, &v, 4); };
  put(0, 501);
  put(4, ZqMetaMagicUTF8);
  put(24, 4);
  EXPECT_EQ(ZqParseMetaRecord(rec.data(), rec.size()).kind, TZqMetaRecord::Command);
  put(24, 5);  // more data than the comment holds
  EXPECT_EQ(ZqParseMetaRecord(rec.data(), rec.size()).kind, TZqMetaRecord::None);
  put(4, 12345);
  put(24, 0);
  EXPECT_EQ(ZqParseMetaRecord(rec.data(), rec.size()).kind, TZqMetaRecord::None);
  // One byte short of a header.
  EXPECT_EQ(ZqParseMetaRecord(rec.data(), 27).kind, TZqMetaRecord::None);
  // Colour records: exactly 28 bytes, magic 291100, selector and mode in range.
  std::vector<uint8_t> colour(28, 0);
  const int32_t fields[3] = {-2, ZqMetaMagicColor, 1};
  std::memcpy(colour.data(), fields, 12);
  const float c[4] = {0.5f, 0.25f, 0, 1};
  std::memcpy(colour.data() + 12, c, 16);
  TZqMetaRecord parsed = ZqParseMetaRecord(colour.data(), colour.size());
  EXPECT_EQ(parsed.kind, TZqMetaRecord::Color);
  EXPECT_EQ(parsed.command, -2);
  EXPECT_FLOAT_EQ(parsed.components[1], 0.25f);
  // Byte 8 is the low byte of the third field, so the mode goes from 1 to 4.
  colour[8] = 4;  // mode out of range
  EXPECT_EQ(ZqParseMetaRecord(colour.data(), colour.size()).kind, TZqMetaRecord::None);
}

}  // namespace
