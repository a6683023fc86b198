// Reading the tables of TrueType and OpenType font files (single fonts and
// collections). Every read is checked against the file size: a damaged font
// yields "absent" answers, never an over-read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/rtl/types.h"

// Table tags as they appear in the file (big-endian: 'OS/2' is 0x4F532F32).
constexpr uint32_t SfntTag(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(d));
}

// Big-endian reads from a byte span; out-of-range reads answer 0.
class TFontReader {
public:
  explicit TFontReader(std::span<const uint8_t> data) : FData(data) {}
  size_t Size() const { return FData.size(); }
  bool Has(size_t offset, size_t count) const {
    return offset <= FData.size() && count <= FData.size() - offset;
  }
  uint8_t U8(size_t offset) const { return Has(offset, 1) ? FData[offset] : 0; }
  uint16_t U16(size_t offset) const {
    return Has(offset, 2) ? static_cast<uint16_t>(FData[offset] << 8 | FData[offset + 1]) : 0;
  }
  int16_t S16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  uint32_t U32(size_t offset) const {
    return Has(offset, 4) ? static_cast<uint32_t>(FData[offset]) << 24 |
                                static_cast<uint32_t>(FData[offset + 1]) << 16 |
                                static_cast<uint32_t>(FData[offset + 2]) << 8 | FData[offset + 3]
                          : 0;
  }
  int32_t S32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }

private:
  std::span<const uint8_t> FData;
};

struct TSfntTableRecord {
  uint32_t Tag;
  uint32_t CheckSum;
  uint32_t Offset;  // from the start of the file (collection included)
  uint32_t Length;
};

// The table directory of one face of a font file. Tables whose extent lies
// outside the file are dropped.
class TSfntDirectory {
public:
  // Reads the directory of face `faceIndex`. Answers false when the bytes are
  // not a font (or the collection has no such face).
  bool Read(std::span<const uint8_t> file, uint32_t faceIndex);

  bool IsCollection() const { return FCollection; }
  uint32_t SfntVersion() const { return FSfntVersion; }
  const std::vector<TSfntTableRecord>& Tables() const { return FTables; }
  const TSfntTableRecord* Find(uint32_t tag) const;
  // The table bytes within `file` (empty when absent).
  std::span<const uint8_t> Table(std::span<const uint8_t> file, uint32_t tag) const;

private:
  bool FCollection = false;
  uint32_t FSfntVersion = 0;
  std::vector<TSfntTableRecord> FTables;
};

// Builds a standalone font file from one face of a collection: a fresh table
// directory with the face's tables copied in directory order, each padded to
// four bytes, and the head table's whole-file checksum adjustment recomputed.
std::vector<uint8_t> BuildStandaloneSfnt(std::span<const uint8_t> file,
                                         const TSfntDirectory& directory);

// Checksum of a table or file as the format defines it (sum of big-endian
// 32-bit words, the last one zero-padded).
uint32_t SfntCheckSum(std::span<const uint8_t> data);

// ---------------------------------------------------------------------------
// Parsed tables (only the fields the drawing layer uses).

struct THeadTable {
  uint16_t UnitsPerEm = 0;
  int16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  uint16_t MacStyle = 0;
  uint16_t LowestRecPPEM = 0;
};

struct THheaTable {
  int16_t Ascender = 0;
  int16_t Descender = 0;
  int16_t LineGap = 0;
  uint16_t AdvanceWidthMax = 0;
  int16_t CaretSlopeRise = 1;
  int16_t CaretSlopeRun = 0;
  uint16_t NumberOfHMetrics = 0;
};

struct TOs2Table {
  uint16_t Version = 0;
  int16_t XAvgCharWidth = 0;
  uint16_t WeightClass = 400;
  uint16_t FsType = 0;
  int16_t SubscriptXSize = 0, SubscriptYSize = 0, SubscriptXOffset = 0, SubscriptYOffset = 0;
  int16_t SuperscriptXSize = 0, SuperscriptYSize = 0, SuperscriptXOffset = 0,
          SuperscriptYOffset = 0;
  int16_t StrikeoutSize = 0, StrikeoutPosition = 0;
  int16_t FamilyClass = 0;
  uint8_t Panose[10] = {};
  uint16_t FsSelection = 0;
  uint16_t FirstCharIndex = 0, LastCharIndex = 0;
  int16_t TypoAscender = 0, TypoDescender = 0, TypoLineGap = 0;
  uint16_t WinAscent = 0, WinDescent = 0;
  bool HasCodePageRange = false;  // version 1 and later
  uint32_t CodePageRange1 = 0, CodePageRange2 = 0;
  bool HasVersion2Fields = false;  // x-height, cap height, default and break char
  int16_t XHeight = 0, CapHeight = 0;
  uint16_t DefaultChar = 0, BreakChar = 0x20;
};

struct TPostTable {
  int32_t ItalicAngle = 0;  // 16.16 fixed point, degrees counter-clockwise
  int16_t UnderlinePosition = 0;
  int16_t UnderlineThickness = 0;
  uint32_t IsFixedPitch = 0;
};

std::optional<THeadTable> ParseHeadTable(std::span<const uint8_t> table);
std::optional<THheaTable> ParseHheaTable(std::span<const uint8_t> table);
std::optional<TOs2Table> ParseOs2Table(std::span<const uint8_t> table);
std::optional<TPostTable> ParsePostTable(std::span<const uint8_t> table);
// Advance widths of glyphs 0..glyphCount-1 from hmtx (the last long metric
// repeats for the glyphs past numberOfHMetrics; missing entries are 0).
std::vector<uint16_t> ParseAdvanceWidths(std::span<const uint8_t> hmtx, uint16_t numberOfHMetrics,
                                         uint32_t glyphCount);
// Number of glyphs from maxp (0 when absent).
uint32_t ParseGlyphCount(std::span<const uint8_t> maxp);
// A name from the name table: the US English Windows entry when there is
// one, else another Windows entry, else the Macintosh Roman one. Empty when
// the name is absent.
UnicodeString ParseFontName(std::span<const uint8_t> table, uint16_t nameId);

constexpr uint16_t kNameFamily = 1;
constexpr uint16_t kNameStyle = 2;
constexpr uint16_t kNameUnique = 3;
constexpr uint16_t kNameFull = 4;
