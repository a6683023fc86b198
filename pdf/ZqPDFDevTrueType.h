// The TrueType tables the PDF writer needs from a font file: the character
// map, the glyph count, the horizontal metrics, the em size and the font
// box, and the bookkeeping of the glyphs a document uses, which the
// subsetter consumes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Big-endian fields of a font file.
uint16_t BigEndianWord(const uint8_t* p);
int32_t BigEndianSmallInt(const uint8_t* p);  // 16 bits, sign-extended
uint32_t BigEndianLong(const uint8_t* p);

class TZQ_TTF_CMAP {
public:
  // Reads a whole font file. The buffer stays the caller's; only values
  // are kept. Nothing is raised for a bad file: FErrorInTTF says the file
  // cannot be used, FCannotSubset that it must not be subset. Every read
  // stays inside its table and every table inside the buffer; a table that
  // does not fit sets FErrorInTTF. A null buffer leaves every field at its
  // initial value.
  TZQ_TTF_CMAP(const void* Buffer, int64_t Length);

  // The glyph of a character (a UTF-16 code, or a character above U+FFFF
  // through the font's 32-bit map); 0 (the missing glyph) for a code the
  // font does not map, for 0 and below, and for a glyph beyond the glyph
  // count.
  uint16_t CharToIndex(int32_t Code) const;

  bool HasCharMap = false;  // a format-0 subtable is in CharMap
  int32_t SegCount = 0;     // segments of the format-4 subtable
  std::vector<uint16_t> EndCount;
  std::vector<uint16_t> StartCount;
  std::vector<int32_t> IdDelta;
  std::vector<uint16_t> IdRangeOffset;
  std::vector<uint16_t> glyphIdArray;
  // The groups of a format-12 subtable (all of Unicode): first and last
  // character and the glyph of the first, sorted by first character.
  struct TCharGroup {
    uint32_t First = 0;
    uint32_t Last = 0;
    uint32_t Glyph = 0;
  };
  std::vector<TCharGroup> Groups;
  std::array<uint8_t, 260> CharMap{};  // glyph of each 8-bit code
  uint32_t ttf_unitsPerEm = 0;         // 2048 until a head table is read
  int32_t ttf_xMin = 0;
  int32_t ttf_yMin = 0;
  int32_t ttf_xMax = 0;
  int32_t ttf_yMax = 0;
  bool FErrorInTTF = false;
  bool FCannotSubset = false;
  int32_t FNumOfTables = 0;
  int32_t NumGlyphs = 0;
  // Filled by the text writer and the subsetter: the last new glyph number
  // handed out, whether a glyph other than a blank was used, and per glyph
  // (NumGlyphs entries each) whether it is needed, its new number, its
  // advance width and its left side bearing in font units.
  uint32_t UsedCount = 0;
  bool used_at_least_one = false;
  // Whether the pages show any glyph of the face, blanks included: a face
  // that shows only blanks is still the face of that text.
  bool AnyGlyphShown() const;
  std::vector<bool> GlyphUsed;
  std::vector<uint16_t> GlyphIndex;
  std::vector<int32_t> GlyphWidth;
  std::vector<int32_t> GlyphExtra;
  std::vector<std::string> FGlyphNames;  // no table fills it

private:
  void Read(const uint8_t* Data, uint64_t Length);
  void ReadCharMapTable(const uint8_t* Data, uint64_t Offset, uint64_t Size);
  void ReadFormat4(const uint8_t* Data);
  void ReadFormat12(const uint8_t* Data, uint64_t At, uint64_t Room);
  void FillMetrics(const uint8_t* Data);

  // Where the tables read after the directory walk lie.
  uint64_t FFormat4Pos = 0;
  uint64_t FFormat4Room = 0;  // bytes from the subtable to its cmap table's end
  bool FHasFormat4 = false;
  uint64_t FHmtxPos = 0;
  uint64_t FHmtxSize = 0;
  bool FHasHmtx = false;
  uint32_t FNumberOfHMetrics = 0;
};
