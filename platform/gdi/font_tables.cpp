/*
 * Turns the bytes of a font file into a table directory and small structs of metrics, and writes
 * one face back out as a file of its own. TSfntDirectory::Read has to come first: it finds the
 * face and keeps just the records that fit the file, which lets Table and BuildStandaloneSfnt
 * slice and copy without bounds checks. The parsing functions each take the bytes of a single
 * table and share no state. They check lengths through TFontReader and answer short input with
 * nullopt, zeros or an empty name.
 */
#include "platform/gdi/font_tables.h"

#include <algorithm>

namespace {

constexpr uint32_t kTtcfTag = SfntTag('t', 't', 'c', 'f');
constexpr uint32_t kTrueTypeVersion = 0x00010000;
constexpr uint32_t kOpenTypeCffVersion = SfntTag('O', 'T', 'T', 'O');
constexpr uint32_t kAppleTrueTypeVersion = SfntTag('t', 'r', 'u', 'e');
constexpr uint32_t kHeadTag = SfntTag('h', 'e', 'a', 'd');
constexpr size_t kOffsetTableSize = 12;
constexpr size_t kTableRecordSize = 16;
constexpr uint32_t kChecksumMagic = 0xB1B0AFBA;
// Byte offset of the adjustment field inside the head table, not a size.
constexpr size_t kHeadChecksumAdjustment = 8;

// Writes in place without a bounds check, so the caller must have sized `out` to hold `at + 1`.
void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v >> 8);
  out[at + 1] = static_cast<uint8_t>(v);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v >> 24);
  out[at + 1] = static_cast<uint8_t>(v >> 16);
  out[at + 2] = static_cast<uint8_t>(v >> 8);
  out[at + 3] = static_cast<uint8_t>(v);
}

// Rounds up to a multiple of four: 5 gives 8, while 8 and 0 stay as they are.
size_t PaddedToFour(size_t n) { return (n + 3) & ~size_t{3}; }

}  // namespace

// FTables is cleared first and filled last, so it is empty whenever the answer is false. The
// version and collection flag may already have changed by then.
bool TSfntDirectory::Read(std::span<const uint8_t> file, uint32_t faceIndex) {
  TFontReader r(file);
  FTables.clear();
  FCollection = false;
  size_t dirOffset = 0;
  if (r.U32(0) == kTtcfTag) {
    FCollection = true;
    const uint32_t numFonts = r.U32(8);
    // The comparison with numFonts runs first, which also keeps `faceIndex + 1` from wrapping to 0
    // in the length check.
    if (faceIndex >= numFonts || !r.Has(12, size_t{4} * (faceIndex + 1))) return false;
    dirOffset = r.U32(12 + size_t{4} * faceIndex);
  } else if (faceIndex != 0) {
    return false;
  }
  FSfntVersion = r.U32(dirOffset);
  // A directory offset past the end of the file reads as version 0, which matches none of these
  // and is refused here.
  if (FSfntVersion != kTrueTypeVersion && FSfntVersion != kOpenTypeCffVersion &&
      FSfntVersion != kAppleTrueTypeVersion)
    return false;
  const uint16_t numTables = r.U16(dirOffset + 4);
  if (!r.Has(dirOffset + kOffsetTableSize, size_t{numTables} * kTableRecordSize)) return false;
  for (uint16_t i = 0; i < numTables; ++i) {
    const size_t rec = dirOffset + kOffsetTableSize + size_t{i} * kTableRecordSize;
    TSfntTableRecord t{r.U32(rec), r.U32(rec + 4), r.U32(rec + 8), r.U32(rec + 12)};
    // A record that fails is skipped and the rest of the face stays usable. Later code relies on
    // this check when it slices by Offset and Length.
    if (r.Has(t.Offset, t.Length)) FTables.push_back(t);
  }
  return !FTables.empty();
}

// The first record wins if a tag occurs twice. The pointer aims into FTables, so another Read
// invalidates it.
const TSfntTableRecord* TSfntDirectory::Find(uint32_t tag) const {
  for (const TSfntTableRecord& t : FTables)
    if (t.Tag == tag) return &t;
  return nullptr;
}

// `file` must be the same bytes that Read was given, because the offsets were checked against that
// size alone.
std::span<const uint8_t> TSfntDirectory::Table(std::span<const uint8_t> file, uint32_t tag) const {
  const TSfntTableRecord* t = Find(tag);
  if (!t) return {};
  return file.subspan(t->Offset, t->Length);
}

// The sum wraps modulo 2^32. The bytes 00 00 00 01 80 give 1 + 0x80000000 = 0x80000001, the lone
// tail byte filling the top of its word.
uint32_t SfntCheckSum(std::span<const uint8_t> data) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= data.size(); i += 4)
    sum += static_cast<uint32_t>(data[i]) << 24 | static_cast<uint32_t>(data[i + 1]) << 16 |
           static_cast<uint32_t>(data[i + 2]) << 8 | data[i + 3];
  uint32_t last = 0;
  for (size_t k = 0; i + k < data.size(); ++k)
    last |= static_cast<uint32_t>(data[i + k]) << (24 - 8 * k);
  return sum + last;
}

std::vector<uint8_t> BuildStandaloneSfnt(std::span<const uint8_t> file,
                                         const TSfntDirectory& directory) {
  const auto& tables = directory.Tables();
  const uint16_t numTables = static_cast<uint16_t>(tables.size());
  // Binary-search fields of the offset table.
  uint16_t entrySelector = 0;
  while ((2u << entrySelector) <= numTables) ++entrySelector;
  // For 10 tables entrySelector ends at 3, as 8 is the largest power of two that fits; searchRange
  // is then 128 and rangeShift 160 - 128 = 32.
  const uint16_t searchRange = static_cast<uint16_t>((1u << entrySelector) * 16);
  const uint16_t rangeShift = static_cast<uint16_t>(numTables * 16 - searchRange);

  size_t total = kOffsetTableSize + tables.size() * kTableRecordSize;
  // Must grow by the same padded lengths as `at` does below, or the copies would run past the
  // buffer. The zero fill supplies the padding bytes.
  for (const TSfntTableRecord& t : tables) total += PaddedToFour(t.Length);
  std::vector<uint8_t> out(total, 0);
  PutU32(out, 0, directory.SfntVersion());
  PutU16(out, 4, numTables);
  PutU16(out, 6, searchRange);
  PutU16(out, 8, entrySelector);
  PutU16(out, 10, rangeShift);

  size_t at = kOffsetTableSize + tables.size() * kTableRecordSize;
  size_t headAt = 0;
  bool haveHead = false;
  for (size_t i = 0; i < tables.size(); ++i) {
    const TSfntTableRecord& t = tables[i];
    const size_t rec = kOffsetTableSize + i * kTableRecordSize;
    PutU32(out, rec, t.Tag);
    PutU32(out, rec + 4, t.CheckSum);
    // Offsets are rewritten because the tables move; tag, checksum and length carry over
    // unchanged.
    PutU32(out, rec + 8, static_cast<uint32_t>(at));
    PutU32(out, rec + 12, t.Length);
    std::copy_n(file.begin() + t.Offset, t.Length, out.begin() + static_cast<ptrdiff_t>(at));
    // A head table too short to hold the field is still copied, but left unpatched so that the
    // write cannot spill into what follows.
    if (t.Tag == kHeadTag && t.Length >= kHeadChecksumAdjustment + 4) {
      headAt = at;
      haveHead = true;
    }
    at += PaddedToFour(t.Length);
  }
  if (haveHead) {
    // The adjustment is computed with the field itself zeroed; the head
    // table's own checksum is defined that way too, so it stays valid.
    PutU32(out, headAt + kHeadChecksumAdjustment, 0);
    // The field lies on a four-byte boundary and so counts as one whole word, which makes the
    // finished file sum to kChecksumMagic.
    PutU32(out, headAt + kHeadChecksumAdjustment, kChecksumMagic - SfntCheckSum(out));
  }
  return out;
}

std::optional<THeadTable> ParseHeadTable(std::span<const uint8_t> table) {
  TFontReader r(table);
  if (!r.Has(0, 54)) return std::nullopt;
  THeadTable h;
  h.UnitsPerEm = r.U16(18);
  h.XMin = r.S16(36);
  h.YMin = r.S16(38);
  h.XMax = r.S16(40);
  h.YMax = r.S16(42);
  h.MacStyle = r.U16(44);
  h.LowestRecPPEM = r.U16(46);
  // Refusing 0 along with the other out-of-range values lets callers divide by UnitsPerEm.
  if (h.UnitsPerEm < 16 || h.UnitsPerEm > 16384) return std::nullopt;
  return h;
}

std::optional<THheaTable> ParseHheaTable(std::span<const uint8_t> table) {
  TFontReader r(table);
  if (!r.Has(0, 36)) return std::nullopt;
  THheaTable h;
  h.Ascender = r.S16(4);
  h.Descender = r.S16(6);
  h.LineGap = r.S16(8);
  h.AdvanceWidthMax = r.U16(10);
  h.CaretSlopeRise = r.S16(18);
  h.CaretSlopeRun = r.S16(20);
  h.NumberOfHMetrics = r.U16(34);
  return h;
}

std::optional<TOs2Table> ParseOs2Table(std::span<const uint8_t> table) {
  TFontReader r(table);
  // Version 0 tables of old Apple fonts may stop after usWinDescent (78).
  if (!r.Has(0, 78)) return std::nullopt;
  TOs2Table o;
  o.Version = r.U16(0);
  o.XAvgCharWidth = r.S16(2);
  o.WeightClass = r.U16(4);
  o.FsType = r.U16(8);
  o.SubscriptXSize = r.S16(10);
  o.SubscriptYSize = r.S16(12);
  o.SubscriptXOffset = r.S16(14);
  o.SubscriptYOffset = r.S16(16);
  o.SuperscriptXSize = r.S16(18);
  o.SuperscriptYSize = r.S16(20);
  o.SuperscriptXOffset = r.S16(22);
  o.SuperscriptYOffset = r.S16(24);
  o.StrikeoutSize = r.S16(26);
  o.StrikeoutPosition = r.S16(28);
  o.FamilyClass = r.S16(30);
  for (int i = 0; i < 10; ++i) o.Panose[i] = r.U8(32 + static_cast<size_t>(i));
  o.FsSelection = r.U16(62);
  o.FirstCharIndex = r.U16(64);
  o.LastCharIndex = r.U16(66);
  o.TypoAscender = r.S16(68);
  o.TypoDescender = r.S16(70);
  o.TypoLineGap = r.S16(72);
  o.WinAscent = r.U16(74);
  o.WinDescent = r.U16(76);
  // Both version and length must agree. A version 2 table of 90 bytes gets its code pages, but
  // HasVersion2Fields stays false and BreakChar keeps its default of 0x20.
  if (o.Version >= 1 && r.Has(0, 86)) {
    o.HasCodePageRange = true;
    o.CodePageRange1 = r.U32(78);
    o.CodePageRange2 = r.U32(82);
  }
  if (o.Version >= 2 && r.Has(0, 96)) {
    o.HasVersion2Fields = true;
    o.XHeight = r.S16(86);
    o.CapHeight = r.S16(88);
    o.DefaultChar = r.U16(90);
    o.BreakChar = r.U16(92);
  }
  return o;
}

std::optional<TPostTable> ParsePostTable(std::span<const uint8_t> table) {
  TFontReader r(table);
  if (!r.Has(0, 16)) return std::nullopt;
  TPostTable p;
  p.ItalicAngle = r.S32(4);
  p.UnderlinePosition = r.S16(8);
  p.UnderlineThickness = r.S16(10);
  p.IsFixedPitch = r.U32(12);
  return p;
}

std::vector<uint16_t> ParseAdvanceWidths(std::span<const uint8_t> hmtx, uint16_t numberOfHMetrics,
                                         uint32_t glyphCount) {
  TFontReader r(hmtx);
  std::vector<uint16_t> advances(glyphCount, 0);
  uint16_t last = 0;
  for (uint32_t g = 0; g < glyphCount; ++g) {
    if (g < numberOfHMetrics) {
      const size_t at = size_t{g} * 4;
      // Stopping here leaves this glyph and all later ones at 0. With three metrics declared but
      // two present (500, 600), five glyphs get 500, 600, 0, 0, 0; with a third of 700 present,
      // the last three get 700.
      if (!r.Has(at, 2)) break;
      last = r.U16(at);
    }
    advances[g] = last;
  }
  return advances;
}

uint32_t ParseGlyphCount(std::span<const uint8_t> maxp) {
  TFontReader r(maxp);
  return r.Has(0, 6) ? r.U16(4) : 0;
}

UnicodeString ParseFontName(std::span<const uint8_t> table, uint16_t nameId) {
  TFontReader r(table);
  const uint16_t count = r.U16(2);
  const size_t storage = r.U16(4);
  constexpr uint16_t kWindows = 3, kMacintosh = 1, kUsEnglish = 0x409;
  int bestRank = 0;
  size_t bestRecord = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t rec = 6 + size_t{i} * 12;
    if (!r.Has(rec, 12) || r.U16(rec + 6) != nameId) continue;
    const uint16_t platform = r.U16(rec), encoding = r.U16(rec + 2), language = r.U16(rec + 4);
    int rank = 0;
    if (platform == kWindows && encoding <= 10)
      rank = language == kUsEnglish ? 3 : 2;
    else if (platform == kMacintosh && encoding == 0 && language == 0)
      rank = 1;
    // The strict comparison keeps the first record among equals. Rank 0 never passes, so records
    // of other platforms are ignored.
    if (rank > bestRank) {
      bestRank = rank;
      bestRecord = rec;
    }
  }
  UnicodeString name;
  if (bestRank == 0) return name;
  const size_t length = r.U16(bestRecord + 8);
  const size_t at = storage + r.U16(bestRecord + 10);
  if (!r.Has(at, length)) return name;
  if (bestRank >= 2) {
    // Reads big-endian 16-bit units; an odd last byte is dropped, so a length of 5 gives two
    // characters.
    for (size_t k = 0; k + 1 < length; k += 2) name.push_back(static_cast<char16_t>(r.U16(at + k)));
  } else {
    // Macintosh Roman: the ASCII half is all that family names use.
    for (size_t k = 0; k < length; ++k) {
      const uint8_t b = r.U8(at + k);
      name.push_back(b < 0x80 ? static_cast<char16_t>(b) : u'?');
    }
  }
  return name;
}
