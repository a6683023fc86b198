#include "platform/gdi/font_fallback.h"

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/gdi/font_face.h"
#include "platform/rtl/utf.h"

namespace {

// Fonts the wine package installs outside fontconfig's folders; the font
// matching reads them too.
constexpr const char* kExtraFontFolder = "/usr/share/wine/fonts";

// Fonts the family's own fallback list offers, tried in fontconfig's order.
struct TSortedFont {
  std::string File;
  int Index = 0;
  FcCharSet* Charset = nullptr;  // owned by the font set
};

// Both maps keep null results too, so a character found in no font is not searched for again on
// later calls.
struct TFamilyFallbacks {
  FcFontSet* Sorted = nullptr;
  std::vector<TSortedFont> Fonts;
  // The face chosen for the first character looked up in each Unicode
  // block (null: none has it), and for characters that face lacks.
  std::unordered_map<int, std::shared_ptr<TFontFace>> Blocks;
  std::unordered_map<char32_t, std::shared_ptr<TFontFace>> Characters;
};

using TFamilyKey = std::tuple<std::string, uint32_t, int32_t, bool>;

class TFallbackCache {
public:
  ~TFallbackCache() { Release(); }

  std::shared_ptr<TFontFace> Find(const TFontFace& face, int32_t weight, bool italic, char32_t ch) {
    std::lock_guard guard(FLock);
    TFamilyFallbacks& family = Family(face, weight, italic);
    // U+4E2D and U+6587 lie in the same block of CJK ideographs, so the face found for the first
    // is tried for the second without a new search.
    const int block = static_cast<int>(ublock_getCode(static_cast<UChar32>(ch)));
    auto found = family.Blocks.find(block);
    if (found == family.Blocks.end()) {
      found = family.Blocks.emplace(block, Search(face, family, weight, italic, ch)).first;
    }
    // The block's face was chosen for one character and may lack others, so its glyph is checked
    // on each call. A null or unsuitable entry leads to a search kept for this character only.
    if (found->second && found->second->GlyphIndex(ch) != 0) return found->second;
    auto single = family.Characters.find(ch);
    if (single == family.Characters.end()) {
      single = family.Characters.emplace(ch, Search(face, family, weight, italic, ch)).first;
    }
    return single->second;
  }

  // Faces already handed out live on through their shared pointers, and the next Find loads the
  // configuration and lists afresh.
  void Release() {
    std::lock_guard guard(FLock);
    for (auto& [key, family] : FFamilies)
      if (family.Sorted) FcFontSetDestroy(family.Sorted);
    FFamilies.clear();
    if (FConfig) FcConfigDestroy(FConfig);
    FConfig = nullptr;
  }

private:
  // Loads on first need. A failed load gives null, which callers take as nothing more to offer,
  // and the next call tries again.
  FcConfig* Config() {
    if (!FConfig) {
      FConfig = FcInitLoadConfigAndFonts();
      if (FConfig)
        FcConfigAppFontAddDir(FConfig, reinterpret_cast<const FcChar8*>(kExtraFontFolder));
    }
    return FConfig;
  }

  // The weight, slant and language every fallback request carries. The
  // language is fixed so that the choice does not follow the environment.
  static void AddStyle(FcPattern* pattern, int32_t weight, bool italic) {
    // fontconfig has its own weight scale: OpenType 400 becomes 80 and 700 becomes 200. These
    // properties steer the ranking but exclude nothing, so Usable still has to test each face.
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("en"));
  }

  TFamilyFallbacks& Family(const TFontFace& face, int32_t weight, bool italic) {
    const TFamilyKey key{face.FileName(), face.FaceIndex(), weight, italic};
    auto it = FFamilies.find(key);
    if (it != FFamilies.end()) return it->second;
    TFamilyFallbacks& family = FFamilies[key];
    FcConfig* config = Config();
    if (!config) return family;
    FcPattern* pattern = FcPatternCreate();
    const std::string name = Utf8Encode(face.FamilyName());
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    AddStyle(pattern, weight, italic);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcTrue trims fonts that add no characters beyond those listed before them.
    family.Sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!family.Sorted) return family;
    for (int i = 0; i < family.Sorted->nfont; ++i) {
      FcPattern* font = family.Sorted->fonts[i];
      TSortedFont entry;
      FcChar8* file = nullptr;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &entry.Charset) != FcResultMatch) continue;
      entry.File = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(font, FC_INDEX, 0, &entry.Index);
      family.Fonts.push_back(std::move(entry));
    }
    return family;
  }

  // Loads a face and keeps it only when it maps the character.
  static std::shared_ptr<TFontFace> Usable(const TFontFace& face, const std::string& file,
                                           int index, char32_t ch) {
    // The selected face is already known to lack the character, so choosing it again would gain
    // nothing.
    if (index < 0 || (file == face.FileName() && static_cast<uint32_t>(index) == face.FaceIndex()))
      return nullptr;
    try {
      std::shared_ptr<TFontFace> candidate =
          TFontFaceCache::Instance().Face(file, static_cast<uint32_t>(index));
      // Symbol faces answer U+0000-U+00FF with their own 8-bit codes, so a request for U+00E9
      // could otherwise get an unrelated sign.
      if (candidate->IsSymbol() || candidate->GlyphIndex(ch) == 0) return nullptr;
      return candidate;
    } catch (const EFontError&) {
      return nullptr;  // not a font the drawing layer reads (bitmap, Type 1)
    }
  }

  std::shared_ptr<TFontFace> Search(const TFontFace& face, const TFamilyFallbacks& family,
                                    int32_t weight, bool italic, char32_t ch) {
    for (const TSortedFont& font : family.Fonts) {
      if (!FcCharSetHasChar(font.Charset, ch)) continue;
      if (auto found = Usable(face, font.File, font.Index, ch)) return found;
    }
    FcConfig* config = Config();
    if (!config) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, ch);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcCharSetDestroy(charset);
    AddStyle(pattern, weight, italic);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    std::shared_ptr<TFontFace> found;
    if (match) {
      FcChar8* file = nullptr;
      int index = 0;
      FcCharSet* has = nullptr;
      // FcFontMatch returns the nearest font even when it lacks the character, so coverage is
      // tested before the file is loaded.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
          FcCharSetHasChar(has, ch)) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The file string belongs to the match pattern, so it must be used before that is
        // destroyed.
        found = Usable(face, reinterpret_cast<const char*>(file), index, ch);
      }
      FcPatternDestroy(match);
    }
    return found;
  }

  std::mutex FLock;
  FcConfig* FConfig = nullptr;
  std::map<TFamilyKey, TFamilyFallbacks> FFamilies;
};

TFallbackCache& Cache() {
  static TFallbackCache cache;
  return cache;
}

}  // namespace

// Decides by Unicode general category. U+200D is a format character and gives true; the no-break
// space U+00A0 is a space separator and gives false, so it can still be looked for in other faces.
bool CharacterDrawsNothing(char32_t ch) {
  switch (u_charType(static_cast<UChar32>(ch))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return false;
  }
}

std::shared_ptr<TFontFace> FallbackFace(const TFontFace& face, int32_t weight, bool italic,
                                        char32_t ch) {
  // Find repeats none of these tests. The range test comes before the ICU call and the glyph
  // lookup, so neither sees a value past U+10FFFF.
  if (face.IsSymbol() || ch > 0x10FFFF || CharacterDrawsNothing(ch) || face.GlyphIndex(ch) != 0)
    return nullptr;
  return Cache().Find(face, weight, italic, ch);
}

void ReleaseFontFallback() { Cache().Release(); }
