// Font faces: one loaded face of a font file, shared by every font object of
// any size made from it, and the process-wide cache that shares them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/font_tables.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct _cairo_font_face cairo_font_face_t;

class TFreeTypeLibrary;

// Raised when a font file cannot be read or is not a usable font.
ZQ_DECLARE_EXCEPTION(EFontError, Exception)

// Closes a FreeType face; its owner keeps a face from leaking when a
// constructor raises half-way.
struct TFreeTypeFaceCloser {
  void operator()(FT_FaceRec_* face) const;
};
using TFreeTypeFaceOwner = std::unique_ptr<FT_FaceRec_, TFreeTypeFaceCloser>;

class TFontFace {
public:
  // Loads face `faceIndex` of the file's bytes; raises EFontError when the
  // bytes are not a scalable font with the tables text metrics need.
  TFontFace(std::shared_ptr<TFreeTypeLibrary> library,
            std::shared_ptr<const std::vector<uint8_t>> fileBytes, std::string fileName,
            uint32_t faceIndex);
  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  const std::string& FileName() const { return FFileName; }
  uint32_t FaceIndex() const { return FFaceIndex; }
  const UnicodeString& FamilyName() const { return FFamilyName; }
  const UnicodeString& StyleName() const { return FStyleName; }
  const UnicodeString& FullName() const { return FFullName; }
  const UnicodeString& UniqueName() const { return FUniqueName; }
  FT_Face Face() const { return FFace.get(); }

  const THeadTable& Head() const { return FHead; }
  const THheaTable& Hhea() const { return FHhea; }
  const TOs2Table& Os2() const { return FOs2; }
  bool HasOs2() const { return FHasOs2; }
  const TPostTable& Post() const { return FPost; }
  uint16_t UnitsPerEm() const { return FHead.UnitsPerEm; }
  uint32_t GlyphCount() const { return static_cast<uint32_t>(FAdvances.size()); }
  bool IsFixedPitch() const;
  bool IsBold() const;
  bool IsItalic() const;
  // A font for the symbol character set: it has a symbol character map, or
  // the symbol set is the only one its OS/2 table declares.
  bool IsSymbol() const { return FSymbol; }
  // First and last character the font covers (BMP), from OS/2 when it
  // states them and else from the character map; for a symbol font whose
  // codes lie at U+F000..U+F0FF, as the 8-bit codes they stand for.
  char16_t FirstChar() const { return FFirstChar; }
  char16_t LastChar() const { return FLastChar; }
  // Average advance in font units: OS/2 xAvgCharWidth, else the mean of the
  // non-zero advances.
  double AverageAdvance() const { return FAverageAdvance; }
  // Character maps to Unicode (else only the symbol map is present).
  bool HasUnicodeMap() const { return FUnicodeMap; }

  // Advance of a glyph in font units from hmtx (0 for an unknown glyph).
  uint16_t Advance(uint32_t glyph) const { return glyph < FAdvances.size() ? FAdvances[glyph] : 0; }
  // Horizontal extent of a glyph's outline in font units; false for an
  // unknown glyph. An empty glyph answers xMin = xMax = 0.
  bool GlyphXExtent(uint32_t glyph, int32_t& xMin, int32_t& xMax) const;
  // Glyph of a character through the font's character map (0 = missing).
  // A symbol font takes its 8-bit codes at U+0000-U+00FF and at
  // U+F000-U+F0FF alike. BMP lookups are cached: a block looked up once
  // answers here, without the lock.
  uint32_t GlyphIndex(char32_t ch) const {
    if (ch <= 0xFFFF) {
      if (const uint32_t* block = FGlyphBlocks[ch >> 8].load(std::memory_order_acquire))
        return block[ch & 0xFF];
    }
    return GlyphIndexLookedUp(ch);
  }
  // The characters the font maps, as sorted code points with their glyphs.
  std::vector<std::pair<char32_t, uint32_t>> CharacterMap() const;

  // Raw file bytes and the face's table directory.
  std::span<const uint8_t> FileBytes() const { return *FFileBytes; }
  const TSfntDirectory& Directory() const { return FDirectory; }
  std::span<const uint8_t> Table(uint32_t tag) const { return FDirectory.Table(*FFileBytes, tag); }
  // The face as a standalone font file (the file itself unless it is a
  // collection, then a copy built once).
  std::span<const uint8_t> StandaloneBytes() const;

  // Font data as GetFontData answers it: table 0 gives the standalone font,
  // a table tag (the four tag bytes in file order read little-endian) one
  // table, TTCF_TABLE_TAG the whole collection file. Answers the bytes
  // available from `offset` when `buffer` is null or `size` 0, else the
  // bytes copied; GDI_ERROR for a missing table or an offset past its end.
  uint32_t FontData(uint32_t table, uint32_t offset, void* buffer, uint32_t size) const;

  // A cairo face over this face, optionally with synthetic bold and oblique.
  // The cache keeps it alive as long as this face lives.
  cairo_font_face_t* CairoFace(bool syntheticBold, bool syntheticItalic) const;

  // Serialises FreeType calls on the shared face.
  std::mutex& Lock() const { return FLock; }

private:
  uint32_t GlyphIndexLookedUp(char32_t ch) const;
  uint32_t LookupGlyph(char32_t ch) const;
  void FindCharacterRange();
  void FindSymbolGlyphs();

  std::shared_ptr<TFreeTypeLibrary> FLibrary;
  std::shared_ptr<const std::vector<uint8_t>> FFileBytes;
  std::string FFileName;
  uint32_t FFaceIndex;
  TFreeTypeFaceOwner FFace;  // after the library, which must outlive it
  UnicodeString FFamilyName, FStyleName, FFullName, FUniqueName;
  TSfntDirectory FDirectory;
  THeadTable FHead;
  THheaTable FHhea;
  TOs2Table FOs2;
  bool FHasOs2 = false;
  TPostTable FPost;
  std::vector<uint16_t> FAdvances;
  bool FSymbol = false;
  // Symbol fonts: the glyph of each 8-bit code (else empty).
  std::vector<uint32_t> FSymbolGlyphs;
  bool FUnicodeMap = false;
  char16_t FFirstChar = 0x20, FLastChar = 0xFF;
  double FAverageAdvance = 0;
  mutable std::mutex FLock;
  // Fonts on several threads share a face: its caches are filled under
  // the lock and read without it, each block published whole.
  // Glyphs of BMP characters in blocks of 256, filled on first use.
  mutable std::array<std::atomic<const uint32_t*>, 256> FGlyphBlocks{};
  mutable std::vector<std::unique_ptr<uint32_t[]>> FGlyphBlockStore;
  // Horizontal outline extents of glyphs in blocks of 256 (xMin in the
  // high half of an entry, xMax in the low), each entry filled on use.
  mutable std::unique_ptr<std::atomic<std::atomic<uint64_t>*>[]> FXExtentBlocks;
  mutable std::vector<std::unique_ptr<std::atomic<uint64_t>[]>> FXExtentStore;
  mutable std::vector<uint8_t> FStandalone;
  mutable std::array<cairo_font_face_t*, 4> FCairoFaces{};
};

// The faces of the process, shared by file and face index. Thread-safe.
class TFontFaceCache {
public:
  static TFontFaceCache& Instance();
  // The face, loaded on first use. Raises EFontError for an unreadable file.
  std::shared_ptr<TFontFace> Face(const std::string& fileName, uint32_t faceIndex);
  // Drops the cache's references; faces still used by fonts stay alive.
  void Clear();

private:
  std::mutex FLock;
  std::shared_ptr<TFreeTypeLibrary> FLibrary;
  struct TEntry {
    std::string FileName;
    uint32_t FaceIndex;
    std::shared_ptr<TFontFace> Face;
  };
  std::vector<TEntry> FFaces;
  // File bytes shared between the faces of one collection.
  std::vector<std::pair<std::string, std::weak_ptr<const std::vector<uint8_t>>>> FFiles;
};
