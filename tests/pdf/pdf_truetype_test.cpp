// The TrueType table reader: the installed fonts against the drawing
// layer's own answers, small fonts made here for each table rule, and
// damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/ZqPDFDevTrueType.h"
#include "platform/gdi/fonts.h"
#include "tests/pdf/font_subset_support.h"
#include "tests/platform/gdi/font_test_util.h"

namespace pdf_truetype_test {

using font_subset_support::FontFile;
using font_subset_support::Put16;
using font_subset_support::Put32;
using font_subset_support::Set16;
using font_subset_support::Set32;
using font_subset_support::TBytes;
using font_subset_support::TTable;

// Builds tiny TrueType files byte by byte and checks how TZQ_TTF_CMAP reads them. The makers below
// return single tagged tables, FontFile joins them behind a directory, and the reader's
// constructor parses the whole buffer, after which the tests look at its public fields and at
// CharToIndex. The damage tests overwrite bytes at fixed offsets, so they depend on the order in
// which the tables are handed to FontFile and on the exact layout the makers write. The last two
// tests take real font files from the drawing layer, first comparing the reader with that layer's
// answers and then cutting and altering the bytes.
TTable Maxp(uint32_t numGlyphs) {
  TBytes b;
  Put32(b, 0x00005000);
  Put16(b, numGlyphs);
  return {"maxp", b};
}

// The metric count is the last field of the 36-byte table, so a table one byte shorter has already
// lost part of it; the "short hhea" case uses that.
TTable Hhea(uint32_t numberOfHMetrics) {
  TBytes b(36, 0);
  Set16(b, 34, numberOfHMetrics);
  return {"hhea", b};
}

// Fills in only the em size and the box and leaves the rest 0. The casts keep the two's complement
// bits, so -50 is stored as 0xFFCE and has to be read back as a signed value.
TTable Head(uint32_t unitsPerEm, int16_t xMin, int16_t yMin, int16_t xMax, int16_t yMax) {
  TBytes b(54, 0);
  Set16(b, 18, unitsPerEm);
  Set16(b, 36, static_cast<uint16_t>(xMin));
  Set16(b, 38, static_cast<uint16_t>(yMin));
  Set16(b, 40, static_cast<uint16_t>(xMax));
  Set16(b, 42, static_cast<uint16_t>(yMax));
  return {"head", b};
}

// One long metric: four bytes in the file, with a signed left side bearing.
struct TMetric {
  uint16_t Advance;
  int16_t Lsb;
};
// Writes long metrics only, without the list of bare side bearings that may follow them. The count
// given to Hhea has to match m.size(), unless a short table is wanted.
TTable Hmtx(const std::vector<TMetric>& m) {
  TBytes b;
  for (const TMetric& x : m) {
    Put16(b, x.Advance);
    Put16(b, static_cast<uint16_t>(x.Lsb));
  }
  return {"hmtx", b};
}

// One format-4 segment. With RangeOffset 0 the glyph is the code plus Delta modulo 65536;
// otherwise the glyph array is consulted first and Delta is added to what it holds.
struct TSegment {
  uint16_t Start, End;
  int16_t Delta;
  uint16_t RangeOffset;
};

// Segments must be in ascending order and end with kEnd. The four segment fields are stored as
// parallel arrays, not as records, hence one loop for each field.
TBytes Format4(const std::vector<TSegment>& segs, const std::vector<uint16_t>& glyphIds) {
  TBytes b;
  const auto n = static_cast<uint32_t>(segs.size());
  Put16(b, 4);
  // The length covers 14 header bytes, 2 padding bytes, 8 bytes per segment and 2 per glyph id.
  // Three segments with three ids give 16 + 24 + 6 = 46, from which a reader can work out the size
  // of the glyph array.
  Put16(b, 16 + 8 * n + 2 * static_cast<uint32_t>(glyphIds.size()));
  Put16(b, 0);
  Put16(b, 2 * n);
  // The three binary search hints stay 0, so the lookups tested here have to succeed without them.
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  for (const TSegment& s : segs) Put16(b, s.End);
  // The padding word between the end codes and the start codes; without it every later array would
  // be read two bytes off.
  Put16(b, 0);
  for (const TSegment& s : segs) Put16(b, s.Start);
  for (const TSegment& s : segs) Put16(b, static_cast<uint16_t>(s.Delta));
  for (const TSegment& s : segs) Put16(b, s.RangeOffset);
  for (uint16_t g : glyphIds) Put16(b, g);
  return b;
}

// 6 header bytes and one glyph byte for each of 256 codes make 262. Codes left out map to glyph 0,
// and at() throws for a code outside the table.
TBytes Format0(const std::vector<std::pair<int, uint8_t>>& map) {
  TBytes b;
  Put16(b, 0);
  Put16(b, 262);
  Put16(b, 0);
  b.resize(262, 0);
  for (const auto& [code, glyph] : map) b.at(6 + static_cast<size_t>(code)) = glyph;
  return b;
}

// A valid but empty format-6 subtable. Alone in a cmap it makes the reader report an error, as it
// offers neither of the two formats the other tests look up.
TBytes Format6() {
  TBytes b;
  Put16(b, 6);
  Put16(b, 10);
  Put16(b, 0);
  Put16(b, 65);
  Put16(b, 0);
  return b;
}

// A cmap of the subtables in order, one encoding record each.
TTable Cmap(const std::vector<TBytes>& subtables) {
  TBytes b;
  Put16(b, 0);
  Put16(b, static_cast<uint32_t>(subtables.size()));
  size_t at = 4 + 8 * subtables.size();
  for (const TBytes& s : subtables) {
    Put16(b, 3);
    Put16(b, 1);
    Put32(b, static_cast<uint32_t>(at));
    at += s.size();
  }
  for (const TBytes& s : subtables) b.insert(b.end(), s.begin(), s.end());
  return {"cmap", b};
}

// The segment that ends a format-4 table. Its delta of 1 wraps 0xFFFF round to glyph 0.
const TSegment kEnd{0xFFFF, 0xFFFF, 1, 0};

// 'A'-'Z' by a delta of -29, 0x100-0x102 through the glyph array (one
// unmapped), and the closing segment.
TTable MainCmap(bool withFormat0) {
  // Segment 1 of 3: its array position is RangeOffset/2 + (c - start) - 2.
  const TBytes f4 = Format4({{'A', 'Z', -29, 0}, {0x100, 0x102, 5, 4}, kEnd}, {70, 0, 72});
  // For 0x100 the array position is 4/2 + 0 - 2 = 0, which holds 70, and the delta of 5 makes it
  // glyph 75.
  if (!withFormat0) return Cmap({f4});
  // 'A' is in both tables with different glyphs, 9 here and 65 - 29 = 36 in format 4, so a lookup
  // shows which table was asked first.
  return Cmap({Format0({{'a', 50}, {'A', 9}, {200, 60}}), f4});
}

TEST(PdfTrueType, CharacterMapsOfMadeFonts) {
  const TBytes file = FontFile({MainCmap(true), Maxp(100)});
  const TZQ_TTF_CMAP r(file.data(), static_cast<int64_t>(file.size()));
  EXPECT_FALSE(r.FErrorInTTF);
  EXPECT_FALSE(r.FCannotSubset);
  EXPECT_TRUE(r.HasCharMap);
  EXPECT_EQ(r.SegCount, 3);
  EXPECT_EQ(r.glyphIdArray.size(), 3u);
  EXPECT_EQ(r.NumGlyphs, 100);
  struct TCase {
    int32_t Code;
    uint16_t Glyph;
  };
  const TCase cases[] = {
      {'A', 36},   {'Z', 61},    // format 4 wins over format 0
      {'a', 50},   {200, 60},    // codes format 4 lacks fall back to format 0
      {0x100, 75}, {0x102, 77},  // array value plus delta
      {0x101, 0},                // a zero in the array stays 0
      {0, 0},      {-5, 0},     {300, 0}, {0x70000, 0},
  };
  for (const TCase& c : cases) EXPECT_EQ(r.CharToIndex(c.Code), c.Glyph) << c.Code;

  // Without a format-0 table an unmapped code is the missing glyph.
  const TBytes only4 = FontFile({MainCmap(false), Maxp(100)});
  const TZQ_TTF_CMAP r4(only4.data(), static_cast<int64_t>(only4.size()));
  EXPECT_FALSE(r4.FErrorInTTF);
  EXPECT_FALSE(r4.HasCharMap);
  EXPECT_EQ(r4.CharToIndex('a'), 0);
  EXPECT_EQ(r4.CharToIndex('B'), 37);

  // A format-0 table alone serves the 8-bit codes.
  const TBytes only0 = FontFile({Cmap({Format0({{'x', 7}})}), Maxp(10)});
  const TZQ_TTF_CMAP r0(only0.data(), static_cast<int64_t>(only0.size()));
  EXPECT_FALSE(r0.FErrorInTTF);
  EXPECT_EQ(r0.CharToIndex('x'), 7);
  // 0x178 must not be cut down to its low byte, which is 'x' and would give glyph 7.
  EXPECT_EQ(r0.CharToIndex(0x100 + 'x'), 0);

  // Of two format-4 tables the later one counts.
  const TBytes two = FontFile(
      {Cmap({Format4({{'A', 'A', 1, 0}, kEnd}, {1}), Format4({{'A', 'A', 2, 0}, kEnd}, {1})}),
       Maxp(200)});
  const TZQ_TTF_CMAP r2(two.data(), static_cast<int64_t>(two.size()));
  EXPECT_EQ(r2.CharToIndex('A'), 'A' + 2);
}

TEST(PdfTrueType, DeltasWrapAroundSixteenBits) {
  // The lone glyph id 1 is never looked up, since both real segments have RangeOffset 0. The glyph
  // count of 65535 keeps the wrapped results in range.
  const TBytes file =
      FontFile({Cmap({Format4({{0x20, 0x21, -40, 0}, {0xF000, 0xF000, 0x1010, 0}, kEnd}, {1})}),
                Maxp(65535)});
  const TZQ_TTF_CMAP r(file.data(), static_cast<int64_t>(file.size()));
  EXPECT_FALSE(r.FErrorInTTF);
  EXPECT_EQ(r.IdDelta[0], -40);
  // 32 - 40 = -8, which is 65528 in sixteen bits. Going over the top works alike: 0xF000 + 0x1010
  // = 0x10010, leaving 0x10.
  EXPECT_EQ(r.CharToIndex(0x20), 65528);
  EXPECT_EQ(r.CharToIndex(0x21), 65529);
  EXPECT_EQ(r.CharToIndex(0xF000), 0x10);
  // A wrapped glyph beyond the glyph count is the missing glyph.
  const TBytes few = FontFile({Cmap({Format4({{0x20, 0x21, -40, 0}, kEnd}, {1})}), Maxp(100)});
  const TZQ_TTF_CMAP rf(few.data(), static_cast<int64_t>(few.size()));
  EXPECT_EQ(rf.CharToIndex(0x20), 0);
}

TEST(PdfTrueType, MetricsHeadAndGlyphBookkeeping) {
  // The directory order puts hmtx before maxp, as sorted tags do.
  const TBytes file = FontFile({MainCmap(false), Head(1000, -50, -200, 900, 800), Hhea(3),
                                Hmtx({{500, 10}, {600, -20}, {700, 30}}), Maxp(5)});
  const TZQ_TTF_CMAP r(file.data(), static_cast<int64_t>(file.size()));
  EXPECT_FALSE(r.FErrorInTTF);
  EXPECT_EQ(r.ttf_unitsPerEm, 1000u);
  EXPECT_EQ(r.ttf_xMin, -50);
  EXPECT_EQ(r.ttf_yMin, -200);
  EXPECT_EQ(r.ttf_xMax, 900);
  EXPECT_EQ(r.ttf_yMax, 800);
  // Five glyphs share three long metrics, so glyphs 3 and 4 take the last pair, 700 and 30. Both
  // vectors are as long as the glyph count, not the metric count.
  EXPECT_EQ(r.GlyphWidth, (std::vector<int32_t>{500, 600, 700, 700, 700}));
  EXPECT_EQ(r.GlyphExtra, (std::vector<int32_t>{10, -20, 30, 30, 30}));
  // The usage records are sized by the glyph count too and start with nothing marked.
  EXPECT_EQ(r.GlyphUsed, std::vector<bool>(5, false));
  EXPECT_EQ(r.GlyphIndex, std::vector<uint16_t>(5, 0));
  EXPECT_FALSE(r.used_at_least_one);
  EXPECT_EQ(r.UsedCount, 0u);
  EXPECT_TRUE(r.FGlyphNames.empty());

  // No head: 2048 units and an empty box. No hhea: no widths.
  const TBytes bare = FontFile({MainCmap(false), Hmtx({{500, 10}}), Maxp(4)});
  const TZQ_TTF_CMAP rb(bare.data(), static_cast<int64_t>(bare.size()));
  EXPECT_FALSE(rb.FErrorInTTF);
  EXPECT_EQ(rb.ttf_unitsPerEm, 2048u);
  EXPECT_EQ(rb.ttf_xMax, 0);
  EXPECT_EQ(rb.GlyphWidth, std::vector<int32_t>(4, 0));
  // The directory count includes the hmtx, although without an hhea its metrics are not used.
  EXPECT_EQ(rb.FNumOfTables, 3);
}

// Error and CannotSubset are separate outcomes: a format-0 record with a bad offset only sets the
// second, because the format-4 table beside it can still be read.
TEST(PdfTrueType, FilesThatCannotBeUsed) {
  struct TCase {
    const char* What;
    TBytes File;
    bool Error;
    bool CannotSubset;
  };
  // Format-4 tables without a glyph array: deltas only, and a segment
  // pointing into the missing array.
  const TTable deltasOnly = Cmap({Format4({{'A', 'Z', -29, 0}, kEnd}, {})});
  const TTable missingArray = Cmap({Format4({{'A', 'Z', 0, 4}, kEnd}, {})});
  TBytes pastEnd = FontFile({MainCmap(false), Maxp(100)});
  // With two tables the directory takes 12 + 2 * 16 = 44 bytes. This is the offset field of its
  // second entry, maxp; the table now starts 4 bytes before the end of the file, too late for its
  // 6 bytes.
  Set32(pastEnd, 12 + 16 + 8, static_cast<uint32_t>(pastEnd.size() - 4));
  TBytes longTable = FontFile({MainCmap(false), Maxp(100)});
  Set32(longTable, 12 + 16 + 12, 100);
  TBytes subtableOutside = FontFile({MainCmap(true), Maxp(100)});
  // The cmap comes first, at 44. After its 4-byte header and the record's two ids, the record's
  // offset field is at 52.
  Set32(subtableOutside, 12 + 32 + 4 + 4, 0x7FFFFFF0);  // first record, behind the file
  TBytes subtableZero = FontFile({MainCmap(true), Maxp(100)});
  Set32(subtableZero, 12 + 32 + 4 + 4, 0);
  TBytes format4TooLong = FontFile({MainCmap(false), Maxp(100)});
  // With a single record the subtable starts 12 bytes into the cmap, and its length is the second
  // word.
  Set16(format4TooLong, 12 + 32 + 12 + 2, 0xFFF0);
  TBytes manyRecords = FontFile({MainCmap(false), Maxp(100)});
  // 500 records would need 4 + 8 * 500 = 4004 bytes, far more than the cmap has.
  Set16(manyRecords, 12 + 32 + 2, 500);
  TBytes manySegments = FontFile({MainCmap(false), Maxp(100)});
  // The field holds twice the segment count, so this claims 32767 segments.
  Set16(manySegments, 12 + 32 + 12 + 6, 0xFFFE);
  TBytes manyTables = FontFile({MainCmap(false), Maxp(100)});
  // 40 entries need 12 + 16 * 40 = 652 bytes, more than the whole file.
  Set16(manyTables, 4, 40);
  const TCase cases[] = {
      {"sound", FontFile({MainCmap(false), Maxp(100)}), false, false},
      {"deltas without a glyph array", FontFile({deltasOnly, Maxp(100)}), false, false},
      {"glyph array missing", FontFile({missingArray, Maxp(100)}), true, false},
      {"glyph array longer than the glyphs", FontFile({MainCmap(false), Maxp(2)}), true, false},
      {"no maxp: no glyphs", FontFile({MainCmap(false)}), true, false},
      {"no usable subtable", FontFile({Cmap({Format6()}), Maxp(100)}), true, false},
      {"no cmap", FontFile({Maxp(100), Head(1000, 0, 0, 0, 0)}), true, false},
      {"table starts past the end", pastEnd, true, false},
      {"table runs past the end", longTable, true, false},
      {"subtable behind the file", subtableOutside, false, true},
      {"subtable at offset 0", subtableZero, false, true},
      {"format 4 longer than its table", format4TooLong, true, false},
      {"encoding records past the table", manyRecords, true, false},
      {"segments past the subtable", manySegments, true, false},
      {"directory past the end", manyTables, true, false},
      {"short maxp", FontFile({MainCmap(false), {"maxp", TBytes(5, 0)}}), true, false},
      {"short hhea", FontFile({MainCmap(false), {"hhea", TBytes(35, 0)}, Maxp(100)}), true, false},
      {"short head", FontFile({MainCmap(false), {"head", TBytes(43, 0)}, Maxp(100)}), true, false},
      {"hmtx shorter than its metrics",
       FontFile({MainCmap(false), Hhea(3), Hmtx({{500, 1}, {600, 2}}), Maxp(100)}), true, false},
      {"eleven bytes", TBytes(11, 0), true, false},
  };
  // Picks the deltas-only case by its position, so a new case must not be put before it.
  const TZQ_TTF_CMAP deltas(cases[1].File.data(), static_cast<int64_t>(cases[1].File.size()));
  EXPECT_EQ(deltas.CharToIndex('A'), 36);
  EXPECT_TRUE(deltas.glyphIdArray.empty());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TZQ_TTF_CMAP r(c.File.data(), static_cast<int64_t>(c.File.size()));
    EXPECT_EQ(r.FErrorInTTF, c.Error);
    EXPECT_EQ(r.FCannotSubset, c.CannotSubset);
    for (const int32_t code : {0, int32_t{'A'}, int32_t{'a'}, 0x101, 0xFFFF}) {
      const uint16_t g = r.CharToIndex(code);
      // Holds for failed files as well: a lookup gives 0 or a glyph below the count, which is what
      // lets callers index per-glyph arrays with a nonzero result.
      EXPECT_TRUE(g == 0 || g < r.NumGlyphs);
    }
  }

  // A null buffer reads nothing at all.
  const TZQ_TTF_CMAP none(nullptr, 100);
  // No error does not mean that a font was read. The em size is 0 here, not the 2048 used when a
  // real file lacks its head table.
  EXPECT_FALSE(none.FErrorInTTF);
  EXPECT_EQ(none.ttf_unitsPerEm, 0u);
  EXPECT_EQ(none.FNumOfTables, 0);
  EXPECT_EQ(none.CharToIndex('A'), 0);
}

struct TInstalled {
  std::vector<uint8_t> File;
  std::unique_ptr<TGdiFont> Font;
};

// Asks for the size first and then copies the whole file, table tag 0 standing for all of it. File
// stays empty when the font cannot be made or gives no data, so callers check that before using
// Font.
TInstalled Installed(const char16_t* face, int32_t height) {
  TInstalled f;
  f.Font = MakeFont(face, height);
  if (!f.Font) return f;
  const uint32_t size = GetFontData(*f.Font, 0, 0, nullptr, 0);
  if (size == GDI_ERROR) return f;
  f.File.resize(size);
  GetFontData(*f.Font, 0, 0, f.File.data(), size);
  return f;
}

TEST(PdfTrueType, InstalledFontsAgreeWithTheDrawingLayer) {
  const std::u16string text =
      u"AZaz09 .,;!?\u00e9\u00fc\u00df\u0141\u20ac\u2013\u201c\u0391\u03c9\u0416\u044f\u2122\ufb01";
  for (const char16_t* face : {u"Arial", u"Times New Roman", u"Courier New", u"DejaVu Sans",
                               u"DejaVu Serif", u"DejaVu Sans Mono"}) {
    SCOPED_TRACE(std::string(face, face + std::char_traits<char16_t>::length(face)).c_str());
    TInstalled f = Installed(face, -1000);
    ASSERT_FALSE(f.File.empty());
    const TZQ_TTF_CMAP r(f.File.data(), static_cast<int64_t>(f.File.size()));
    EXPECT_FALSE(r.FErrorInTTF);
    EXPECT_FALSE(r.FCannotSubset);
    EXPECT_GT(r.FNumOfTables, 8);

    const auto head = FontTable(*f.Font, "head");
    const auto maxp = FontTable(*f.Font, "maxp");
    ASSERT_GE(head.size(), 44u);
    ASSERT_GE(maxp.size(), 6u);
    // The expected values come straight from the raw tables at their fixed offsets, so a slip in
    // the reader's own parsing cannot hide on both sides.
    EXPECT_EQ(r.ttf_unitsPerEm, BeU16(head, 18));
    EXPECT_EQ(r.ttf_xMin, BeS16(head, 36));
    EXPECT_EQ(r.ttf_yMax, BeS16(head, 42));
    EXPECT_EQ(r.NumGlyphs, BeU16(maxp, 4));
    EXPECT_EQ(r.GlyphWidth.size(), static_cast<size_t>(r.NumGlyphs));

    std::vector<uint16_t> glyphs(text.size());
    ASSERT_EQ(
        GetGlyphIndices(*f.Font, text.data(), static_cast<int>(text.size()), glyphs.data(), 0),
        text.size());
    // Every character of the text fits in one UTF-16 unit, so units can be passed as codes.
    for (size_t i = 0; i < text.size(); ++i)
      EXPECT_EQ(r.CharToIndex(text[i]), glyphs[i]) << static_cast<int>(text[i]);
    EXPECT_EQ(r.CharToIndex(0xE7FF), 0);  // private use, in none of these fonts

    // Advance widths at one pixel per font unit.
    TInstalled em = Installed(face, -static_cast<int32_t>(r.ttf_unitsPerEm));
    ASSERT_TRUE(em.Font);
    for (char16_t c : std::u16string(u"AWil0 \u00e9\u20ac")) {
      int32_t w = 0;
      ASSERT_TRUE(GetCharWidth32(*em.Font, c, c, &w));
      // The drawing layer gives whole pixels and the reader gives font units; at this size they
      // may differ by one through rounding.
      EXPECT_NEAR(r.GlyphWidth[r.CharToIndex(c)], w, 1) << static_cast<int>(c);
    }
    // Glyphs past the long metrics repeat the last one.
    const auto hhea = FontTable(*f.Font, "hhea");
    ASSERT_GE(hhea.size(), 36u);
    const size_t longMetrics = BeU16(hhea, 34);
    // The loop below reads entry longMetrics - 1, which would wrap round for a count of 0.
    ASSERT_GT(longMetrics, 0u);
    ASSERT_LE(longMetrics, r.GlyphWidth.size());
    for (size_t g = longMetrics; g < r.GlyphWidth.size(); ++g) {
      EXPECT_EQ(r.GlyphWidth[g], r.GlyphWidth[longMetrics - 1]);
      EXPECT_EQ(r.GlyphExtra[g], r.GlyphExtra[longMetrics - 1]);
    }
  }
}

TEST(PdfTrueType, DamagedInstalledFontsNeverCrash) {
  TInstalled f = Installed(u"Arial", -1000);
  ASSERT_FALSE(f.File.empty());
  const TBytes& whole = f.File;
  // Cut at every table's start and end and in between.
  std::vector<size_t> cuts = {0, 4, 12, 13, 100};
  const size_t tables = BeU16(whole, 4);
  for (size_t i = 0; i < tables; ++i) {
    const size_t at = BeU32(whole, 12 + 16 * i + 8), len = BeU32(whole, 12 + 16 * i + 12);
    // One byte short of a table's end and exactly at its end are the cuts most likely to expose a
    // bounds check that is off by one.
    for (size_t c : {at, at + 1, at + len / 2, at + len - 1, at + len}) cuts.push_back(c);
  }
  // The furthest end of any table. A shorter file has lost part of at least one table and must
  // report an error; from here on only padding can be missing, so nothing is demanded of the error
  // flag.
  size_t tablesEnd = 0;
  for (size_t i = 0; i < tables; ++i)
    tablesEnd =
        std::max<size_t>(tablesEnd, BeU32(whole, 12 + 16 * i + 8) + BeU32(whole, 12 + 16 * i + 12));
  for (size_t cut : cuts) {
    if (cut > whole.size()) continue;
    // A copy of just the cut bytes, so that a read past them is caught.
    const TBytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    // data() of an empty vector may be null, and a null buffer reports no error. The real pointer
    // with size 0 makes this a file of no bytes, which must fail.
    const TZQ_TTF_CMAP r(cut == 0 ? whole.data() : part.data(), static_cast<int64_t>(cut));
    if (cut < tablesEnd) {
      EXPECT_TRUE(r.FErrorInTTF) << cut;
    }
    for (const int32_t code : {int32_t{'A'}, 0x20AC, 0xFFFF}) {
      const uint16_t g = r.CharToIndex(code);
      EXPECT_TRUE(g == 0 || g < r.NumGlyphs);
    }
  }
  // numGlyphs of 0 and 65535 over the real hmtx, and every byte of the
  // directory and of the cmap header flipped.
  size_t maxpAt = 0, cmapAt = 0;
  for (size_t i = 0; i < tables; ++i) {
    const uint8_t* tag = whole.data() + 12 + 16 * i;
    if (std::string(tag, tag + 4) == "maxp") maxpAt = BeU32(whole, 12 + 16 * i + 8);
    if (std::string(tag, tag + 4) == "cmap") cmapAt = BeU32(whole, 12 + 16 * i + 8);
  }
  for (uint32_t n : {0u, 65535u}) {
    TBytes b = whole;
    Set16(b, maxpAt + 4, n);
    const TZQ_TTF_CMAP r(b.data(), static_cast<int64_t>(b.size()));
    // The last long metric stands for the glyphs the hmtx lacks.
    EXPECT_FALSE(r.FErrorInTTF) << n;
    EXPECT_EQ(r.CharToIndex('A'), n == 0 ? 0 : 36);
    EXPECT_EQ(r.GlyphWidth.size(), n);
    // With no glyphs the vector is empty and back() would be undefined.
    if (n > 0) {
      EXPECT_EQ(r.GlyphWidth.back(), r.GlyphWidth[r.GlyphWidth.size() - 2]);
    }
  }
  for (size_t at = 0; at < 12 + 16 * tables + 64; ++at) {
    TBytes b = whole;
    // The first 12 + 16 * tables steps walk the directory and the last 64 walk the start of the
    // cmap, wherever that lies in the file.
    const size_t pos = at < 12 + 16 * tables ? at : cmapAt + (at - 12 - 16 * tables);
    // XOR with a nonzero value changes the byte whatever it held. Only the range of the glyph is
    // checked afterwards, not whether the reader reports an error.
    b[pos] ^= 0xA5;
    const TZQ_TTF_CMAP r(b.data(), static_cast<int64_t>(b.size()));
    const uint16_t g = r.CharToIndex('A');
    EXPECT_TRUE(g == 0 || g < r.NumGlyphs);
  }
}

}  // namespace pdf_truetype_test
