/*
 * Loads font files and answers questions about their glyphs, metrics, names and raw tables. The
 * cache reads a file into memory, shares those bytes among the faces made from it and hands out
 * one shared face per file and index. A face parses its tables in the constructor, then fills its
 * glyph, extent and cairo caches on demand. One FreeType face serves all these lookups, so work on
 * it after construction runs under the face's lock, while cached glyphs and extents are read
 * without it. Library, bytes and FreeType face are reference-counted because cairo may hold on to
 * them longer than the cache does.
 */
#include "platform/gdi/font_face.h"

#include "platform/gdi/fonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

// The FreeType library instance. Faces and the cairo faces made from them
// hold a reference, so it outlives every face whatever the order of release.
class TFreeTypeLibrary {
public:
  TFreeTypeLibrary() {
    if (FT_Init_FreeType(&FLibrary) != 0) throw EFontError("The font engine cannot start");
  }
  ~TFreeTypeLibrary() { FT_Done_FreeType(FLibrary); }
  TFreeTypeLibrary(const TFreeTypeLibrary&) = delete;
  TFreeTypeLibrary& operator=(const TFreeTypeLibrary&) = delete;
  FT_Library Handle() const { return FLibrary; }

private:
  FT_Library FLibrary = nullptr;
};

namespace {

constexpr uint32_t kOs2Tag = SfntTag('O', 'S', '/', '2');
constexpr uint32_t kSymbolCodePageBit = 0x80000000u;
constexpr char32_t kSymbolPrivateBase = 0xF000;
// 512 shifted left by 20 is 536,870,912 bytes; a larger file is refused before memory is allocated
// for it.
constexpr size_t kMaxFontFileSize = size_t{512} << 20;

// Everything a cairo face needs kept alive after our own references go:
// cairo may hold a face in its caches beyond the life of the face cache.
struct TCairoFaceKeepAlive {
  std::shared_ptr<TFreeTypeLibrary> Library;
  // FreeType reads a memory face from the caller's buffer and makes no copy, so the bytes must
  // last as long as the face.
  std::shared_ptr<const std::vector<uint8_t>> FileBytes;
  FT_Face Face;
};

// cairo identifies user data by the address of the key; its contents do not matter.
const cairo_user_data_key_t kKeepAliveKey{};

void ReleaseCairoFaceKeepAlive(void* data) {
  auto* keep = static_cast<TCairoFaceKeepAlive*>(data);
  // The face must go first: deleting the holder may drop the last reference to the bytes and the
  // library it still uses.
  FT_Done_Face(keep->Face);
  delete keep;
}

std::shared_ptr<const std::vector<uint8_t>> ReadFontFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in) throw EFontError("Cannot open font file " + fileName);
  // The stream was opened at its end, so the position is the file size. A failed tellg gives -1,
  // which the test below refuses together with an empty file.
  const std::streamoff size = in.tellg();
  if (size <= 0 || static_cast<uint64_t>(size) > kMaxFontFileSize)
    throw EFontError("Font file has no usable size: " + fileName);
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes->data()), size))
    throw EFontError("Cannot read font file " + fileName);
  return bytes;
}

}  // namespace

TFontFace::TFontFace(std::shared_ptr<TFreeTypeLibrary> library,
                     std::shared_ptr<const std::vector<uint8_t>> fileBytes, std::string fileName,
                     uint32_t faceIndex)
    : FLibrary(std::move(library)),
      FFileBytes(std::move(fileBytes)),
      FFileName(std::move(fileName)),
      FFaceIndex(faceIndex) {
  const std::span<const uint8_t> file = *FFileBytes;
  if (!FDirectory.Read(file, faceIndex))
    throw EFontError("Not a TrueType or OpenType font: " + FFileName);
  const auto head = ParseHeadTable(Table(SfntTag('h', 'e', 'a', 'd')));
  const auto hhea = ParseHheaTable(Table(SfntTag('h', 'h', 'e', 'a')));
  // These two tables are required. OS/2, post, maxp and the names have fallbacks further down.
  if (!head || !hhea) throw EFontError("Font lacks its head or hhea table: " + FFileName);
  FHead = *head;
  FHhea = *hhea;
  if (const auto os2 = ParseOs2Table(Table(kOs2Tag))) {
    FOs2 = *os2;
    FHasOs2 = true;
  } else {
    // Old Macintosh fonts: take the vertical metrics from hhea.
    FOs2.WinAscent = static_cast<uint16_t>(std::max<int>(0, FHhea.Ascender));
    // The hhea descender is negative below the baseline while WinDescent is a positive distance:
    // -431 becomes 431. Clamping at 0 keeps a descender of the other sign from wrapping to a huge
    // unsigned value.
    FOs2.WinDescent = static_cast<uint16_t>(std::max<int>(0, -FHhea.Descender));
    FOs2.TypoAscender = FHhea.Ascender;
    FOs2.TypoDescender = FHhea.Descender;
    FOs2.TypoLineGap = FHhea.LineGap;
    FOs2.WeightClass = (FHead.MacStyle & 1) ? 700 : 400;
  }
  if (const auto post = ParsePostTable(Table(SfntTag('p', 'o', 's', 't')))) FPost = *post;

  FT_Face face = nullptr;
  if (FT_New_Memory_Face(FLibrary->Handle(), file.data(), static_cast<FT_Long>(file.size()),
                         static_cast<FT_Long>(faceIndex), &face) != 0)
    throw EFontError("The font engine cannot load " + FFileName);
  // From here on the owner closes the face, whatever raises below.
  FFace.reset(face);
  if (!FT_IS_SCALABLE(FFace.get())) throw EFontError("Font has no outlines: " + FFileName);
  // This count sizes FAdvances, whose size is later the upper bound for every glyph index the
  // lookups return.
  uint32_t glyphCount = ParseGlyphCount(Table(SfntTag('m', 'a', 'x', 'p')));
  if (glyphCount == 0) glyphCount = static_cast<uint32_t>(FFace->num_glyphs);
  FAdvances =
      ParseAdvanceWidths(Table(SfntTag('h', 'm', 't', 'x')), FHhea.NumberOfHMetrics, glyphCount);
  // One slot for each 256 glyphs, all null at first: 600 glyphs need 600 / 256 + 1 = 3 slots. The
  // extra one covers the remainder of the division.
  FXExtentBlocks =
      std::make_unique<std::atomic<std::atomic<uint64_t>*>[]>(FAdvances.size() / 256 + 1);

  bool symbolMap = false;
  for (FT_Int i = 0; i < FFace->num_charmaps; ++i)
    if (FFace->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) symbolMap = true;
  // FT_Select_Charmap answers 0 on success. The symbol map becomes the active one only if there is
  // no Unicode map.
  FUnicodeMap = FT_Select_Charmap(FFace.get(), FT_ENCODING_UNICODE) == 0;
  if (!FUnicodeMap && symbolMap) FT_Select_Charmap(FFace.get(), FT_ENCODING_MS_SYMBOL);
  const bool onlySymbolCodePage = FOs2.HasCodePageRange &&
                                  FOs2.CodePageRange1 == kSymbolCodePageBit &&
                                  FOs2.CodePageRange2 == 0;
  FSymbol = symbolMap || onlySymbolCodePage;
  // This needs FAdvances filled and the active map chosen, since it checks glyphs against the
  // first and restores the second. FindCharacterRange follows because it reads FSymbol and may
  // walk the active map.
  if (FSymbol) FindSymbolGlyphs();

  FindCharacterRange();
  if (FOs2.XAvgCharWidth > 0) {
    FAverageAdvance = FOs2.XAvgCharWidth;
  } else {
    // Glyphs without an advance are left out of the mean: 500, 0 and 700 give 600. With no
    // advances at all, half the em is used.
    double sum = 0;
    size_t count = 0;
    for (uint16_t a : FAdvances)
      if (a != 0) sum += a, ++count;
    FAverageAdvance = count ? sum / static_cast<double>(count) : FHead.UnitsPerEm / 2.0;
  }

  const auto names = Table(SfntTag('n', 'a', 'm', 'e'));
  FFamilyName = ParseFontName(names, kNameFamily);
  FStyleName = ParseFontName(names, kNameStyle);
  FFullName = ParseFontName(names, kNameFull);
  FUniqueName = ParseFontName(names, kNameUnique);
  // The bytes are widened through uint8_t so that 0xE9 becomes U+00E9; a signed char would be
  // extended to U+FFE9.
  if (FFamilyName.empty() && FFace->family_name)
    for (const char* p = FFace->family_name; *p; ++p)
      FFamilyName.push_back(static_cast<char16_t>(static_cast<uint8_t>(*p)));
  // The order matters: the full name falls back on the family name, and the unique name on the
  // full name settled just before.
  if (FStyleName.empty()) FStyleName = u"Regular";
  if (FFullName.empty()) FFullName = FFamilyName;
  if (FUniqueName.empty()) FUniqueName = FFullName;
}

TFontFace::~TFontFace() {
  // Only this object's reference is dropped. A face cairo still uses stays valid through its
  // TCairoFaceKeepAlive.
  for (cairo_font_face_t* face : FCairoFaces)
    if (face) cairo_font_face_destroy(face);
}

// FT_Done_Face gives back one reference; the face itself goes when the ones taken in CairoFace are
// returned too.
void TFreeTypeFaceCloser::operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }

void TFontFace::FindCharacterRange() {
  char32_t first = FOs2.FirstCharIndex, last = FOs2.LastCharIndex;
  if (!FHasOs2 || first > last) {
    // The range starts inverted so that the first code found sets both ends. If none is found it
    // stays inverted and becomes 0 to 0 below. FreeType reports the end of the map with glyph 0.
    first = 0xFFFF;
    last = 0;
    FT_UInt glyph = 0;
    for (FT_ULong code = FT_Get_First_Char(FFace.get(), &glyph); glyph != 0 && code <= 0xFFFF;
         code = FT_Get_Next_Char(FFace.get(), code, &glyph)) {
      first = std::min<char32_t>(first, static_cast<char32_t>(code));
      last = std::max<char32_t>(last, static_cast<char32_t>(code));
    }
    if (first > last) first = last = 0;
  }
  // A range of U+F020 to U+F0FF becomes 0x20 to 0xFF, the 8-bit codes. It is moved only if both
  // ends lie in the private-use block.
  if (FSymbol && first >= kSymbolPrivateBase && last <= kSymbolPrivateBase + 0xFF) {
    first -= kSymbolPrivateBase;
    last -= kSymbolPrivateBase;
  }
  FFirstChar = static_cast<char16_t>(first);
  FLastChar = static_cast<char16_t>(last);
}

bool TFontFace::IsFixedPitch() const {
  constexpr uint8_t kLatinText = 2, kMonospaced = 9;
  // The fourth Panose digit is read as monospaced only when the first says Latin text, as its
  // meaning depends on that family kind.
  return FPost.IsFixedPitch != 0 || (FOs2.Panose[0] == kLatinText && FOs2.Panose[3] == kMonospaced);
}

// Semi-bold counts as bold: 600 answers true, 500 false.
bool TFontFace::IsBold() const { return FOs2.WeightClass >= 600; }

bool TFontFace::IsItalic() const {
  constexpr uint16_t kFsItalic = 1, kFsOblique = 0x200, kMacItalic = 2;
  return (FOs2.FsSelection & (kFsItalic | kFsOblique)) != 0 || (FHead.MacStyle & kMacItalic) != 0;
}

// Symbol text arrives as 8-bit codes, either as they are (U+0000-U+00FF) or
// at U+F000-U+F0FF. A code reaches its glyph through the symbol character
// map at either place, else through the Unicode map at the private-use
// place, else through the Apple Roman map (a symbol font keeps its own 8-bit
// encoding there), else through the Unicode map at the code itself.
void TFontFace::FindSymbolGlyphs() {
  FT_CharMap symbol = nullptr, unicode = nullptr, roman = nullptr;
  for (FT_Int i = 0; i < FFace->num_charmaps; ++i) {
    const FT_CharMap map = FFace->charmaps[i];
    if (map->encoding == FT_ENCODING_MS_SYMBOL && !symbol) symbol = map;
    // The first Unicode map is taken, but one of platform 3 (Microsoft) replaces it.
    if (map->encoding == FT_ENCODING_UNICODE && (!unicode || map->platform_id == 3)) unicode = map;
    if (map->encoding == FT_ENCODING_APPLE_ROMAN && !roman) roman = map;
  }
  const FT_CharMap selected = FFace->charmap;
  auto lookup = [&](FT_CharMap map, char32_t code) -> uint32_t {
    if (map == nullptr || FT_Set_Charmap(FFace.get(), map) != 0) return 0;
    const uint32_t glyph = FT_Get_Char_Index(FFace.get(), code);
    // A glyph without an entry in FAdvances counts as missing, which lets the search go on to the
    // next map.
    return glyph < FAdvances.size() ? glyph : 0;
  };
  FSymbolGlyphs.assign(256, 0);
  for (char32_t code = 0; code < 256; ++code) {
    // Code 0x41 is tried at U+F041 and then at 0x41 in the symbol map, before the other maps get
    // their turn.
    uint32_t glyph = lookup(symbol, kSymbolPrivateBase + code);
    if (glyph == 0) glyph = lookup(symbol, code);
    if (glyph == 0) glyph = lookup(unicode, kSymbolPrivateBase + code);
    if (glyph == 0) glyph = lookup(roman, code);
    if (glyph == 0) glyph = lookup(unicode, code);
    FSymbolGlyphs[code] = glyph;
  }
  // The lookups switched the face's active map, which LookupGlyph and CharacterMap depend on, so
  // the earlier choice is put back.
  if (selected != nullptr) FT_Set_Charmap(FFace.get(), selected);
}

// The caller must hold FLock, as the FreeType face is shared. In a symbol font U+0041 and U+F041
// both answer entry 0x41 of the table; other codes go through the active map.
uint32_t TFontFace::LookupGlyph(char32_t ch) const {
  if (!FSymbolGlyphs.empty()) {
    if (ch < 0x100) return FSymbolGlyphs[ch];
    if (ch >= kSymbolPrivateBase && ch <= kSymbolPrivateBase + 0xFF)
      return FSymbolGlyphs[ch - kSymbolPrivateBase];
  }
  const uint32_t glyph = FT_Get_Char_Index(FFace.get(), ch);
  return glyph < FAdvances.size() ? glyph : 0;
}

// A character beyond the BMP, or the first of its block.
uint32_t TFontFace::GlyphIndexLookedUp(char32_t ch) const {
  if (ch > 0xFFFF) {
    std::lock_guard guard(FLock);
    return LookupGlyph(ch);
  }
  const size_t blockIndex = ch >> 8;
  // U+4E2D is entry 0x2D of block 0x4E. The acquire pairs with the release store below, so a
  // reader that sees the pointer also sees all 256 filled entries.
  const uint32_t* block = FGlyphBlocks[blockIndex].load(std::memory_order_acquire);
  if (!block) {
    std::lock_guard guard(FLock);
    // Another thread may have built the block while this one waited for the lock.
    block = FGlyphBlocks[blockIndex].load(std::memory_order_relaxed);
    if (!block) {
      auto fresh = std::make_unique<uint32_t[]>(256);
      for (char32_t c = 0; c < 256; ++c) fresh[c] = LookupGlyph((ch & ~char32_t{0xFF}) | c);
      block = fresh.get();
      // The store owns the array before its address is published. Growth of the vector moves the
      // owning pointers, not the arrays, so published addresses stay good.
      FGlyphBlockStore.push_back(std::move(fresh));
      FGlyphBlocks[blockIndex].store(block, std::memory_order_release);
    }
  }
  return block[ch & 0xFF];
}

namespace {

// An extent entry: xMin in the high half, xMax in the low; two markers
// for a glyph not loaded yet and one that does not load.
uint64_t PackedExtent(int32_t xMin, int32_t xMax) {
  // Both halves pass through uint32_t so that a negative value is not sign-extended over the
  // other: -1 and 5 pack to 0xFFFFFFFF00000005.
  return (uint64_t{static_cast<uint32_t>(xMin)} << 32) | static_cast<uint32_t>(xMax);
}
const uint64_t kExtentUnknown = PackedExtent(INT32_MIN, INT32_MIN);
const uint64_t kExtentUnloadable = PackedExtent(INT32_MAX, INT32_MAX);

bool UnpackedExtent(uint64_t entry, int32_t& xMin, int32_t& xMax) {
  if (entry == kExtentUnloadable) return false;
  xMin = static_cast<int32_t>(static_cast<uint32_t>(entry >> 32));
  xMax = static_cast<int32_t>(static_cast<uint32_t>(entry));
  return true;
}

}  // namespace

// Works on two levels: a block of 256 entries is made at its first use, then each glyph is loaded
// when first asked for. Glyph 300 is entry 44 of block 1. When the answer is false, both outputs
// are left as they were.
bool TFontFace::GlyphXExtent(uint32_t glyph, int32_t& xMin, int32_t& xMax) const {
  if (glyph >= FAdvances.size()) return false;
  std::atomic<std::atomic<uint64_t>*>& slot = FXExtentBlocks[glyph / 256];
  if (std::atomic<uint64_t>* block = slot.load(std::memory_order_acquire)) {
    // Relaxed order is enough, since both edges sit in one 64-bit value and cannot be read half
    // updated.
    const uint64_t entry = block[glyph % 256].load(std::memory_order_relaxed);
    if (entry != kExtentUnknown) return UnpackedExtent(entry, xMin, xMax);
  }
  std::lock_guard guard(FLock);
  std::atomic<uint64_t>* block = slot.load(std::memory_order_relaxed);
  if (!block) {
    auto fresh = std::make_unique<std::atomic<uint64_t>[]>(256);
    // The marker must be in place before the block is published; a zero entry would pass for a
    // real extent of 0 to 0.
    for (size_t i = 0; i < 256; ++i) fresh[i].store(kExtentUnknown, std::memory_order_relaxed);
    block = fresh.get();
    FXExtentStore.push_back(std::move(fresh));
    slot.store(block, std::memory_order_release);
  }
  std::atomic<uint64_t>& entry = block[glyph % 256];
  if (entry.load(std::memory_order_relaxed) == kExtentUnknown) {
    // FT_LOAD_NO_SCALE gives font units, so no size has to be set on the face. The load overwrites
    // the face's single glyph slot, hence the lock.
    if (FT_Load_Glyph(FFace.get(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) !=
        0) {
      // The failure is remembered, so a broken glyph is not loaded again at each query.
      entry.store(kExtentUnloadable, std::memory_order_relaxed);
    } else {
      // A left bearing of -20 and a width of 500 give an extent from -20 to 480.
      const FT_Glyph_Metrics& m = FFace->glyph->metrics;
      entry.store(PackedExtent(static_cast<int32_t>(m.horiBearingX),
                               static_cast<int32_t>(m.horiBearingX + m.width)),
                  std::memory_order_relaxed);
    }
  }
  return UnpackedExtent(entry.load(std::memory_order_relaxed), xMin, xMax);
}

std::vector<std::pair<char32_t, uint32_t>> TFontFace::CharacterMap() const {
  std::vector<std::pair<char32_t, uint32_t>> map;
  std::lock_guard guard(FLock);
  FT_UInt glyph = 0;
  // Walks the active map in ascending code order, beyond U+FFFF too. Glyph 0 marks its end.
  for (FT_ULong code = FT_Get_First_Char(FFace.get(), &glyph); glyph != 0;
       code = FT_Get_Next_Char(FFace.get(), code, &glyph))
    if (glyph < FAdvances.size()) map.emplace_back(static_cast<char32_t>(code), glyph);
  return map;
}

std::span<const uint8_t> TFontFace::StandaloneBytes() const {
  if (!FDirectory.IsCollection()) return *FFileBytes;
  std::lock_guard guard(FLock);
  // Built once, at the first request. The span returned points into this face and must not outlive
  // it.
  if (FStandalone.empty()) FStandalone = BuildStandaloneSfnt(*FFileBytes, FDirectory);
  return FStandalone;
}

uint32_t TFontFace::FontData(uint32_t table, uint32_t offset, void* buffer, uint32_t size) const {
  std::span<const uint8_t> data;
  if (table == 0) {
    data = StandaloneBytes();
  } else if (table == TTCF_TABLE_TAG) {
    if (!FDirectory.IsCollection()) return GDI_ERROR;
    data = *FFileBytes;
  } else {
    // The caller's tag holds the four tag bytes in file order.
    const uint32_t tag =
        (table & 0xFF) << 24 | (table >> 8 & 0xFF) << 16 | (table >> 16 & 0xFF) << 8 | table >> 24;
    // The tag 'head' arrives as 0x64616568 and has become 0x68656164 here. Looking it up first
    // tells a missing table, an error, from one that is merely empty.
    if (!FDirectory.Find(tag)) return GDI_ERROR;
    data = Table(tag);
  }
  // An offset equal to the size is allowed and leaves 0 bytes. Refusing larger ones also keeps the
  // subtraction below from wrapping.
  if (offset > data.size()) return GDI_ERROR;
  const size_t available = data.size() - offset;
  // Without a buffer the answer is the number of bytes left: 800 for a table of 1000 at offset
  // 200.
  if (!buffer || size == 0) return static_cast<uint32_t>(available);
  const size_t copied = std::min<size_t>(size, available);
  std::memcpy(buffer, data.data() + offset, copied);
  return static_cast<uint32_t>(copied);
}

cairo_font_face_t* TFontFace::CairoFace(bool syntheticBold, bool syntheticItalic) const {
  // The two flags give slots 0 to 3, one cached face for each combination. The face keeps
  // ownership, so a caller that needs the result longer must take its own cairo reference.
  const size_t slot = (syntheticBold ? 1 : 0) | (syntheticItalic ? 2 : 0);
  std::lock_guard guard(FLock);
  if (!FCairoFaces[slot]) {
    // Shapes drawn unhinted and from outlines, so they match the unhinted
    // advances layout measures with. cairo hands out one face per FreeType
    // face and load flags, and the synthesis is set on that shared face
    // afterwards; so each variant gets load flags of its own, differing in
    // bits without effect on unhinted outlines drawn at given positions.
    FT_Int32 loadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    if (syntheticBold) loadFlags |= FT_LOAD_NO_AUTOHINT;
    if (syntheticItalic) loadFlags |= FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(FFace.get(), loadFlags);
    // This extra reference belongs to the holder below and is returned by
    // ReleaseCairoFaceKeepAlive.
    FT_Reference_Face(FFace.get());
    auto* keep = new TCairoFaceKeepAlive{FLibrary, FFileBytes, FFace.get()};
    if (cairo_font_face_set_user_data(face, &kKeepAliveKey, keep, ReleaseCairoFaceKeepAlive) !=
        CAIRO_STATUS_SUCCESS) {
      // The holder was not attached, so cairo will not release it and it is freed by hand. The
      // slot stays null and a later call tries again.
      ReleaseCairoFaceKeepAlive(keep);
      cairo_font_face_destroy(face);
      throw EFontError("Cannot prepare font for drawing: " + FFileName);
    }
    unsigned int synthesize = 0;
    if (syntheticBold) synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (syntheticItalic) synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    cairo_ft_font_face_set_synthesize(face, synthesize);
    FCairoFaces[slot] = face;
  }
  return FCairoFaces[slot];
}

TFontFaceCache& TFontFaceCache::Instance() {
  static TFontFaceCache cache;
  return cache;
}

// The lock is held through reading and parsing, so two threads asking for the same face get one
// object. If loading throws, no face is recorded.
std::shared_ptr<TFontFace> TFontFaceCache::Face(const std::string& fileName, uint32_t faceIndex) {
  std::lock_guard guard(FLock);
  for (const TEntry& e : FFaces)
    if (e.FaceIndex == faceIndex && e.FileName == fileName) return e.Face;
  if (!FLibrary) FLibrary = std::make_shared<TFreeTypeLibrary>();
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  // The list holds the bytes weakly: two faces of one collection share a buffer, which is freed
  // with its last user. An expired entry is replaced below.
  for (auto& [name, file] : FFiles)
    if (name == fileName) bytes = file.lock();
  if (!bytes) {
    bytes = ReadFontFile(fileName);
    std::erase_if(FFiles, [&](const auto& f) { return f.first == fileName; });
    FFiles.emplace_back(fileName, bytes);
  }
  auto face = std::make_shared<TFontFace>(FLibrary, bytes, fileName, faceIndex);
  FFaces.push_back({fileName, faceIndex, face});
  return face;
}

// Faces already handed out keep working, as each holds its own library and bytes. The next request
// starts a new library and loads its file anew unless those bytes are read again from disk anyway.
void TFontFaceCache::Clear() {
  std::lock_guard guard(FLock);
  FFaces.clear();
  FFiles.clear();
  FLibrary.reset();
}
