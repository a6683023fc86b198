// Font file data: whole files, single tables, collections and damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/gdi/font_face.h"
#include "platform/gdi/font_tables.h"
#include "tests/platform/gdi/font_test_util.h"

namespace {

// Looks a table up without the code under test. The directory is a 12-byte header and 16-byte
// records, with offset at 8 and length at 12; offsets count from the start of the file, not of the
// directory. They are used unchecked, so the file must be well formed. The span points into it and
// is empty when the tag is absent.
std::span<const uint8_t> RawTable(const std::vector<uint8_t>& file, size_t directory,
                                  uint32_t tag) {
  const uint16_t count = BeU16(file, directory + 4);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t rec = directory + 12 + 16 * size_t{i};
    if (BeU32(file, rec) == tag)
      return std::span<const uint8_t>(file).subspan(BeU32(file, rec + 8), BeU32(file, rec + 12));
  }
  return {};
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A collection of two fonts, each table copied once behind a shared header.
std::vector<uint8_t> MakeCollection(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const std::vector<const std::vector<uint8_t>*> fonts = {&a, &b};
  std::vector<uint8_t> out;
  PutBe32(out, SfntTag('t', 't', 'c', 'f'));
  PutBe32(out, 0x00010000);
  PutBe32(out, 2);
  // The first directory follows 12 header bytes and two 4-byte offsets, at 20. If that font has 10
  // tables, its directory takes 12 + 160 = 172 bytes and the second one starts at 192.
  size_t dirAt = 12 + 8;
  std::vector<size_t> dirs;
  for (const auto* f : fonts) {
    dirs.push_back(dirAt);
    PutBe32(out, static_cast<uint32_t>(dirAt));
    dirAt += 12 + 16 * size_t{BeU16(*f, 4)};
  }
  // Room for both directories is made before any table is copied, because each table is appended
  // at the current end of the buffer.
  out.resize(dirAt, 0);
  for (size_t n = 0; n < fonts.size(); ++n) {
    const auto& f = *fonts[n];
    std::copy_n(f.begin(), 12, out.begin() + static_cast<ptrdiff_t>(dirs[n]));
    for (uint16_t i = 0; i < BeU16(f, 4); ++i) {
      const size_t rec = 12 + 16 * size_t{i};
      // Taken before the insert, this is the table's new offset; the padding after it keeps the
      // next table on a multiple of 4.
      const size_t at = out.size();
      out.insert(out.end(), f.begin() + BeU32(f, rec + 8),
                 f.begin() + BeU32(f, rec + 8) + BeU32(f, rec + 12));
      out.resize((out.size() + 3) & ~size_t{3}, 0);
      const size_t dst = dirs[n] + rec;
      std::copy_n(f.begin() + static_cast<ptrdiff_t>(rec), 16,
                  out.begin() + static_cast<ptrdiff_t>(dst));
      // Only the offset field of the copied record changes. Tag, checksum and length still hold,
      // since the table's bytes are the same.
      for (int k = 0; k < 4; ++k) out[dst + 8 + k] = static_cast<uint8_t>(at >> (24 - 8 * k));
    }
  }
  return out;
}

}  // namespace

TEST(FontData, WholeFileAndTablesAreTheFileBytes) {
  for (const char16_t* face : {u"Arial", u"Courier New", u"Wingdings"}) {
    auto font = MakeFont(face, -1000);
    ASSERT_TRUE(font);
    const auto file = ReadFileBytes(font->FileName());
    ASSERT_FALSE(file.empty());
    // Tag 0 stands for the whole file, and a null buffer asks for the size alone.
    const uint32_t size = GetFontData(*font, 0, 0, nullptr, 0);
    ASSERT_EQ(size, file.size());
    std::vector<uint8_t> whole(size);
    ASSERT_EQ(GetFontData(*font, 0, 0, whole.data(), size), size);
    EXPECT_EQ(whole, file);

    // One table, read from the directory of the raw file.
    const auto raw = RawTable(file, 0, SfntTag('O', 'S', '/', '2'));
    const auto os2 = FontTable(*font, "OS/2");
    EXPECT_TRUE(std::equal(os2.begin(), os2.end(), raw.begin(), raw.end()));

    // From an offset, into a short buffer.
    std::vector<uint8_t> part(8);
    const uint32_t hhea = FontTableTag('h', 'h', 'e', 'a');
    EXPECT_EQ(GetFontData(*font, hhea, 4, part.data(), 8), 8u);
    const auto rawHhea = RawTable(file, 0, SfntTag('h', 'h', 'e', 'a'));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), rawHhea.begin() + 4));
    // Without a buffer the answer is what remains after the offset, not the full table size. An
    // offset beyond the end, as in the next check, is an error and not an empty read.
    EXPECT_EQ(GetFontData(*font, hhea, 4, nullptr, 0), rawHhea.size() - 4);
    EXPECT_EQ(GetFontData(*font, hhea, static_cast<uint32_t>(rawHhea.size()) + 1, part.data(), 8),
              GDI_ERROR);

    EXPECT_EQ(GetFontData(*font, FontTableTag('z', 'z', 'z', 'z'), 0, nullptr, 0), GDI_ERROR);
    EXPECT_EQ(GetFontData(*font, TTCF_TABLE_TAG, 0, nullptr, 0), GDI_ERROR);  // not a collection
  }
}

TEST(FontData, CollectionGivesStandaloneFaceAndWholeFile) {
  auto sans = MakeFont(u"Liberation Sans", -1000);
  auto serif = MakeFont(u"Liberation Serif", -1000);
  const auto sansFile = ReadFileBytes(sans->FileName());
  const auto serifFile = ReadFileBytes(serif->FileName());
  const auto collection = MakeCollection(sansFile, serifFile);
  const auto path = std::filesystem::temp_directory_path() / "zq_font_collection_test.ttc";
  {
    // The stream has a block of its own so that it is flushed and closed before the face cache
    // opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(collection.data()),
              static_cast<std::streamsize>(collection.size()));
  }
  // Index 1 picks the second font, so the family name proves that the second directory was used.
  auto face = TFontFaceCache::Instance().Face(path.string(), 1);
  EXPECT_EQ(face->FamilyName(), u"Liberation Serif");

  // 'ttcf' answers the collection as it is on disk.
  std::vector<uint8_t> whole(face->FontData(TTCF_TABLE_TAG, 0, nullptr, 0));
  face->FontData(TTCF_TABLE_TAG, 0, whole.data(), static_cast<uint32_t>(whole.size()));
  EXPECT_EQ(whole, collection);

  // Table 0 answers a standalone font: the same tables with offsets of its
  // own, a valid whole-file checksum, and loadable by itself.
  std::vector<uint8_t> standalone(face->FontData(0, 0, nullptr, 0));
  face->FontData(0, 0, standalone.data(), static_cast<uint32_t>(standalone.size()));
  ASSERT_EQ(BeU32(standalone, 0), 0x00010000u);
  EXPECT_EQ(BeU16(standalone, 4), BeU16(serifFile, 4));
  for (uint16_t i = 0; i < BeU16(serifFile, 4); ++i) {
    const uint32_t tag = BeU32(serifFile, 12 + 16 * size_t{i});
    // Tables are matched by tag, so the standalone font may order its directory differently.
    auto original = RawTable(serifFile, 0, tag);
    auto copied = RawTable(standalone, 0, tag);
    ASSERT_EQ(copied.size(), original.size());
    // The adjustment in bytes 8 to 11 of the head table depends on the whole file, so it changes
    // with the new offsets. The comparison starts behind it.
    const size_t skip = tag == SfntTag('h', 'e', 'a', 'd') ? 12 : 0;  // checksum adjustment
    EXPECT_TRUE(std::equal(copied.begin() + skip, copied.end(), original.begin() + skip));
  }
  // A font file with a correct adjustment sums to this constant, which makes it a check on every
  // byte, directory included.
  EXPECT_EQ(SfntCheckSum(standalone), 0xB1B0AFBAu);
  TSfntDirectory directory;
  EXPECT_TRUE(directory.Read(standalone, 0));
  std::filesystem::remove(path);
}

TEST(FontData, DamagedFilesAreRefused) {
  auto font = MakeFont(u"Liberation Sans", -1000);
  const auto good = ReadFileBytes(font->FileName());
  auto truncated = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  auto tableOffsetPastEnd = good;
  // The offset becomes 0xFFFFFFFF while the other records stay intact, so exactly one table should
  // be lost.
  for (int k = 0; k < 4; ++k) tableOffsetPastEnd[12 + 8 + k] = 0xFF;  // first record's offset
  auto hugeTableCount = good;
  // A count of 65535 would need a directory of 12 + 16 * 65535 = 1048572 bytes.
  hugeTableCount[4] = hugeTableCount[5] = 0xFF;
  auto noHead = good;
  for (uint16_t i = 0; i < BeU16(good, 4); ++i)
    if (BeU32(good, 12 + 16 * size_t{i}) == SfntTag('h', 'e', 'a', 'd'))
      noHead[12 + 16 * i + 1] = 'x';
  // The count claims 4294967295 fonts, but the data ends right behind it, before the first
  // directory offset.
  std::vector<uint8_t> badCollection = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header only", truncated(12)},
      {"half a directory", truncated(12 + 8 * BeU16(good, 4))},
      {"no head table", noHead},
      {"table count past the end", hugeTableCount},
      {"collection with no directory", badCollection},
      {"not a font", std::vector<uint8_t>(4096, 'x')},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSfntDirectory directory;
    // Read may accept or refuse these inputs; if it accepts, no table may reach outside the data.
    // Loading the face, further down, must fail in both cases.
    if (directory.Read(c.bytes, 0)) {
      // The sum is widened to size_t because in 32 bits an offset near the maximum plus a length
      // could wrap to a small number and pass.
      for (const TSfntTableRecord& t : directory.Tables())
        EXPECT_LE(size_t{t.Offset} + t.Length, c.bytes.size());
    }
    // A file of its own per case: the face cache keys on the file name.
    const auto path = std::filesystem::temp_directory_path() /
                      ("zq_font_damaged_test" + std::to_string(n++) + ".ttf");
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(c.bytes.data()),
                static_cast<std::streamsize>(c.bytes.size()));
    }
    EXPECT_THROW(TFontFaceCache::Instance().Face(path.string(), 0), EFontError);
    std::filesystem::remove(path);
  }
  // A record pointing past the end is dropped; the rest of the font stays,
  // and so do the tables of a file cut short that still lie inside it.
  TSfntDirectory cut;
  ASSERT_TRUE(cut.Read(truncated(good.size() / 3), 0));
  // The truncated bytes were a temporary and are gone by now, so only the offsets and lengths of
  // the records are looked at.
  for (const TSfntTableRecord& t : cut.Tables())
    EXPECT_LE(size_t{t.Offset} + t.Length, good.size() / 3);
  TSfntDirectory directory;
  ASSERT_TRUE(directory.Read(tableOffsetPastEnd, 0));
  EXPECT_EQ(directory.Tables().size() + 1, BeU16(good, 4));
  // These 40 bytes are too few for an OS/2 table, so the parser must give no value; the next check
  // does the same with an empty span.
  EXPECT_FALSE(ParseOs2Table(std::span<const uint8_t>(good.data(), 40)).has_value());
  EXPECT_FALSE(ParseHeadTable({}).has_value());
}
