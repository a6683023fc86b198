// Our own TrueType subsetter: a font file cut down to the glyphs a
// document uses. It needs no font library and no device, so the font
// program stream, the fuzz harness and the benchmark share it.
//
// The subset is a complete, valid font file: its directory lists only the
// tables written, sorted by tag, with numTables and the search fields
// computed for them; every table checksum and head's checkSumAdjustment
// are computed anew over the written bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TMemoryStream;

// Where a table lies in a font file.
struct TZqFontTable {
  uint64_t Offset = 0;
  uint64_t Length = 0;
};

// The first table with the 4-character tag in the font's directory; false
// when there is none, or when the directory or the table does not lie
// inside the file.
bool FindFontTable(const uint8_t* Font, uint64_t Size, const char* Tag, TZqFontTable& Table);

// Whether the font file is a TrueType file this subsetter can cut: sfnt
// version 1.0 and head, maxp, hhea, hmtx, loca and glyf tables that lie
// inside the file. Fonts with CFF outlines (no glyf or loca) are not.
bool ZqCanSubsetTrueType(const uint8_t* Font, uint64_t Size);

// How the glyphs of a subset are numbered.
enum class TZqSubsetNumbering : uint8_t {
  // Every glyph keeps its number; glyphs not used are left empty and every
  // table is kept (simple fonts, whose codes reach glyphs through the cmap).
  Keep,
  // Glyph i becomes glyph GlyphIndex[i]; the components of composites are
  // appended after the used glyphs and renumbered; only the tables that do
  // not depend on glyph numbers are kept (CID fonts).
  Renumber,
};

// Writes the subset of Source into the empty Dest: each glyph whose
// GlyphUsed flag is set and the components of used composites (whose flags
// are set too). False, with Dest empty, when the file is not
// one that can be subset (ZqCanSubsetTrueType); a damaged glyph or loca
// entry makes an empty glyph. With Renumber, a file that lacks the loca,
// hmtx or maxp table raises EZqPDFError with "Error when processing the
// font " + FontName.
bool ZqBuildFontSubset(const uint8_t* Source, uint64_t SourceSize, TZqSubsetNumbering Numbering,
                       std::vector<bool>& GlyphUsed, const std::vector<uint16_t>& GlyphIndex,
                       TMemoryStream& Dest, const std::string& FontName);

// Whether the OpenType file with CFF outlines is one ZqBuildCffSubset can
// cut: a font that is not CID-keyed, with a CFF table it can read.
bool ZqCanSubsetCff(const uint8_t* Font, uint64_t Size);

// Writes into the empty Dest an OpenType file of the glyphs used: the CFF
// table with the outlines of unused glyphs emptied (glyph numbers stay, so
// CIDs that are glyph numbers stay valid), and the tables that describe
// the glyphs (cmap, head, hhea, hmtx, maxp, name, OS/2, post); layout
// tables are left out. False, with Dest empty, when the file cannot be cut.
bool ZqBuildCffSubset(const uint8_t* Source, uint64_t SourceSize, const std::vector<bool>& GlyphUsed,
                      TMemoryStream& Dest);

// The checksum of a table: its bytes as big-endian 32-bit words (the last
// one padded with zeros), added modulo 2^32.
uint32_t ZqFontTableChecksum(const uint8_t* Data, uint64_t Length);
