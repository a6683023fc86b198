#include "platform/gdi/font_matching.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/gdi/font_face.h"
#include "platform/gdi/fonts.h"
#include "platform/rtl/utf.h"

namespace {

// Folder of the stand-ins for Tahoma, MS Sans Serif, Symbol, Wingdings and
// Webdings; added to our own configuration only.
constexpr const char* kExtraFontFolder = "/usr/share/wine/fonts";

// Only A to Z change, so u'A' (0x41) becomes u'a' (0x61) while accented capitals stay distinct
// from their small letters.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

UnicodeString FoldName(std::u16string_view name) {
  UnicodeString folded(name);
  std::transform(folded.begin(), folded.end(), folded.begin(), FoldAscii);
  return folded;
}

// Gives the same answer as comparing two FoldName results, without building strings. The sizes
// must be compared first, because std::equal reads as many characters from b as a has.
bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

struct TCandidate {
  std::string File;
  int Index = 0;
  double Weight = 400;  // OS/2 scale
  bool Italic = false;
  int Width = FC_WIDTH_NORMAL;
  int Version = 0;
  std::vector<UnicodeString> Families;
};

// Public methods take FLock and private ones rely on it being held. The mutex is not recursive, so
// a public method must not call another one.
class TFontMatcher {
public:
  ~TFontMatcher() { Release(); }

  // Whether any installed font has the family name (ignoring ASCII case).
  bool FamilyInstalled(const UnicodeString& family) {
    std::lock_guard guard(FLock);
    if (!FFamiliesListed) {
      FFamiliesListed = true;
      FFamilies = ListFamilies();
      // Folding comes before sorting because the binary search needs the order of the folded
      // names. Duplicates may stay, as they do not affect a yes-or-no search.
      for (UnicodeString& name : FFamilies) name = FoldName(name);
      std::sort(FFamilies.begin(), FFamilies.end());
    }
    return std::binary_search(FFamilies.begin(), FFamilies.end(), FoldName(family));
  }

  // Lists the names again instead of using FFamilies, whose folded entries have lost their
  // original spelling.
  std::vector<UnicodeString> Families() {
    std::lock_guard guard(FLock);
    std::vector<UnicodeString> names = ListFamilies();
    auto folded = [](const UnicodeString& a, const UnicodeString& b) {
      const UnicodeString fa = FoldName(a), fb = FoldName(b);
      // Names that differ only in case end up side by side, as std::unique needs, and the raw
      // comparison fixes which one survives: of "Arial" and "ARIAL" the latter sorts first and is
      // kept.
      return fa != fb ? fa < fb : a < b;
    };
    std::sort(names.begin(), names.end(), folded);
    names.erase(std::unique(names.begin(), names.end(),
                            [](const UnicodeString& a, const UnicodeString& b) {
                              return SameName(a, b);
                            }),
                names.end());
    return names;
  }

  std::vector<TInstalledFont> Styles(const UnicodeString& family) {
    std::lock_guard guard(FLock);
    std::vector<TInstalledFont> result;
    const std::string familyUtf8 = Utf8Encode(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_STYLE, FC_FULLNAME, FC_WEIGHT, FC_SLANT,
                                            FC_SPACING, FC_OUTLINE, nullptr);
    FcFontSet* set = FcFontList(Config(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) return result;
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      FcBool outline = FcFalse;
      if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
      TInstalledFont entry;
      FcChar8* text = nullptr;
      if (FcPatternGetString(font, FC_STYLE, 0, &text) == FcResultMatch)
        entry.Style = Utf8Decode(reinterpret_cast<const char*>(text));
      if (FcPatternGetString(font, FC_FULLNAME, 0, &text) == FcResultMatch)
        entry.FullName = Utf8Decode(reinterpret_cast<const char*>(text));
      // The default stands when the font states no weight, since a failed get leaves the variable
      // alone; FC_WEIGHT_REGULAR (80) converts to 400. The slant and spacing below work the same
      // way.
      double fcWeight = FC_WEIGHT_REGULAR;
      FcPatternGetDouble(font, FC_WEIGHT, 0, &fcWeight);
      entry.Weight = static_cast<int32_t>(std::lround(FcWeightToOpenTypeDouble(fcWeight)));
      int slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(font, FC_SLANT, 0, &slant);
      entry.Italic = slant != FC_SLANT_ROMAN;
      int spacing = FC_PROPORTIONAL;
      FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
      // Dual-width fonts (FC_DUAL) do not count as fixed pitch.
      entry.FixedPitch = spacing == FC_MONO || spacing == FC_CHARCELL;
      result.push_back(std::move(entry));
    }
    FcFontSetDestroy(set);
    // False sorts before true, so at weight 400 the upright styles come before the italic ones,
    // and both before weight 700.
    std::sort(result.begin(), result.end(), [](const TInstalledFont& a, const TInstalledFont& b) {
      return std::make_tuple(a.Weight, a.Italic, a.Style) <
             std::make_tuple(b.Weight, b.Italic, b.Style);
    });
    return result;
  }

  TFontMatch Match(const UnicodeString& faceName, int32_t weight, bool italic) {
    std::lock_guard guard(FLock);
    // The folded name lets "ARIAL" and "arial" share one entry.
    const auto key = std::make_tuple(FoldName(faceName), weight, italic);
    if (auto it = FCache.find(key); it != FCache.end()) return it->second;
    TFontMatch match = Resolve(faceName, weight, italic);
    // Reached only when Resolve succeeds: an EFontError leaves no entry, so the next request
    // resolves again.
    FCache.emplace(key, match);
    return match;
  }

  void Release() {
    std::lock_guard guard(FLock);
    FCache.clear();
    FFamilies.clear();
    FFamiliesListed = false;
    if (FConfig) FcConfigDestroy(FConfig);
    FConfig = nullptr;
  }

private:
  // Every family name of every installed font, as fontconfig lists them
  // (a font may carry several); the caller holds the lock.
  std::vector<UnicodeString> ListFamilies() {
    std::vector<UnicodeString> names;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(Config(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (set) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        // A font can carry several family names, for instance in different languages; the index
        // runs until fontconfig reports no further value.
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch;
             ++n)
          names.push_back(Utf8Decode(reinterpret_cast<const char*>(name)));
      }
      FcFontSetDestroy(set);
    }
    return names;
  }

  // Raises instead of returning null, because fontconfig reads a null configuration as its own
  // current one, which would lack the folder added here.
  FcConfig* Config() {
    if (!FConfig) {
      FConfig = FcInitLoadConfigAndFonts();
      if (!FConfig) throw EFontError("The font configuration cannot be loaded");
      FcConfigAppFontAddDir(FConfig, reinterpret_cast<const FcChar8*>(kExtraFontFolder));
    }
    return FConfig;
  }

  // The scalable sfnt files of one family (any of their family names).
  std::vector<TCandidate> ListFamily(const UnicodeString& family) {
    std::vector<TCandidate> result;
    const std::string familyUtf8 = Utf8Encode(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FONTVERSION,
                         FC_FAMILY, FC_OUTLINE, FC_FONTFORMAT, nullptr);
    FcFontSet* set = FcFontList(Config(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) return result;
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      FcBool outline = FcFalse;
      FcChar8* format = nullptr;
      FcChar8* file = nullptr;
      if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
      if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
      const std::string formatName(reinterpret_cast<const char*>(format));
      // The outline test alone would let Type 1 fonts through; only TrueType and CFF files go on
      // to the ranking.
      if (formatName != "TrueType" && formatName != "CFF") continue;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      TCandidate c;
      c.File = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(font, FC_INDEX, 0, &c.Index);
      double fcWeight = FC_WEIGHT_REGULAR;
      FcPatternGetDouble(font, FC_WEIGHT, 0, &fcWeight);
      c.Weight = FcWeightToOpenTypeDouble(fcWeight);
      int slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(font, FC_SLANT, 0, &slant);
      c.Italic = slant != FC_SLANT_ROMAN;
      FcPatternGetInteger(font, FC_WIDTH, 0, &c.Width);
      FcPatternGetInteger(font, FC_FONTVERSION, 0, &c.Version);
      FcChar8* name = nullptr;
      // All names are kept, so that FamilySpelling can find the one the request used.
      for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n)
        c.Families.push_back(Utf8Decode(reinterpret_cast<const char*>(name)));
      result.push_back(std::move(c));
    }
    FcFontSetDestroy(set);
    return result;
  }

  // The family fontconfig chooses for a name it does not have.
  UnicodeString FallbackFamily(const UnicodeString& faceName) {
    // The pattern carries no weight or slant because only the family name is taken from the
    // result; Resolve ranks that family's files itself. An empty name adds no family, leaving the
    // choice to the configuration's defaults.
    const std::string nameUtf8 = Utf8Encode(faceName);
    FcPattern* pattern = FcPatternCreate();
    if (!nameUtf8.empty())
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(nameUtf8.c_str()));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(Config(), pattern, &result);
    FcPatternDestroy(pattern);
    UnicodeString family;
    FcChar8* name = nullptr;
    if (found && FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch)
      family = Utf8Decode(reinterpret_cast<const char*>(name));
    if (found) FcPatternDestroy(found);
    return family;
  }

  // The list must not be empty, and the result refers into it, so the list has to outlive the
  // reference.
  static const TCandidate& Best(const std::vector<TCandidate>& candidates, int32_t weight,
                                bool italic) {
    auto rank = [&](const TCandidate& c) {
      // Fields count strictly from left to right: width, slant, distance in weight, then the
      // tie-breakers. With weights 400 and 700 installed, a request for 600 gives distances 200
      // and 100 and takes 700. With 400 and 600, a request for 500 ties at 100 and takes the
      // lighter 400. Negating the version puts the higher one first, and file and index settle
      // what is left, so the listing order has no influence.
      return std::make_tuple(std::abs(c.Width - FC_WIDTH_NORMAL), c.Italic != italic,
                             std::abs(c.Weight - weight), c.Weight, -c.Version, c.File, c.Index);
    };
    return *std::min_element(
        candidates.begin(), candidates.end(),
        [&](const TCandidate& a, const TCandidate& b) { return rank(a) < rank(b); });
  }

  // Weight and slant are those of the file, not of the request, so a caller can see where the two
  // differ.
  static TFontMatch MakeMatch(const TCandidate& c, UnicodeString faceName) {
    TFontMatch m;
    m.FileName = c.File;
    m.FaceIndex = static_cast<uint32_t>(c.Index);
    m.FaceName = std::move(faceName);
    m.FamilyName = c.Families.empty() ? UnicodeString() : c.Families.front();
    m.Weight = static_cast<int32_t>(std::lround(c.Weight));
    m.Italic = c.Italic;
    return m;
  }

  // The family's own spelling of a requested name, else its first name.
  static UnicodeString FamilySpelling(const TCandidate& c, const UnicodeString& requested) {
    for (const UnicodeString& f : c.Families)
      if (SameName(f, requested)) return f;
    return c.Families.empty() ? requested : c.Families.front();
  }

  TFontMatch Resolve(const UnicodeString& faceName, int32_t weight, bool italic) {
    for (const TFontSubstitution& s : FontSubstitutions()) {
      if (!SameName(s.FaceName, faceName)) continue;
      for (const char16_t* family : s.Families) {
        const auto candidates = ListFamily(family);
        if (!candidates.empty()) return MakeMatch(Best(candidates, weight, italic), s.FaceName);
      }
      break;
    }
    if (!faceName.empty()) {
      const auto candidates = ListFamily(faceName);
      if (!candidates.empty()) {
        const TCandidate& best = Best(candidates, weight, italic);
        return MakeMatch(best, FamilySpelling(best, faceName));
      }
    }
    // Here the reported face name is that of the family found, not the one requested.
    const UnicodeString family = FallbackFamily(faceName);
    if (!family.empty()) {
      const auto candidates = ListFamily(family);
      if (!candidates.empty()) {
        const TCandidate& best = Best(candidates, weight, italic);
        return MakeMatch(best, FamilySpelling(best, family));
      }
    }
    throw EFontError("No scalable font is installed");
  }

  std::mutex FLock;
  FcConfig* FConfig = nullptr;
  std::map<std::tuple<UnicodeString, int32_t, bool>, TFontMatch> FCache;
  std::vector<UnicodeString> FFamilies;  // folded, sorted
  bool FFamiliesListed = false;
};

TFontMatcher& Matcher() {
  static TFontMatcher matcher;
  return matcher;
}

}  // namespace

const std::vector<TFontSubstitution>& FontSubstitutions() {
  // The order within an entry matters: "Arial Narrow" falls back to the wider Liberation Sans only
  // when the narrow family has no usable file.
  static const std::vector<TFontSubstitution> table = {
      {u"Arial", {u"Liberation Sans"}},
      {u"Times New Roman", {u"Liberation Serif"}},
      {u"Courier New", {u"Liberation Mono"}},
      {u"Arial Narrow", {u"Liberation Sans Narrow", u"Liberation Sans"}},
      {u"Calibri", {u"Carlito"}},
      {u"Cambria", {u"Caladea"}},
      {u"Tahoma", {u"Tahoma", u"DejaVu Sans"}},
      // The installed "MS Sans Serif" file holds bitmaps only.
      {u"MS Sans Serif", {u"Liberation Sans"}},
      {u"Symbol", {u"Symbol"}},
      {u"Wingdings", {u"Wingdings"}},
      {u"Webdings", {u"Webdings"}},
  };
  return table;
}

// The high four bits hold the family and the low two the pitch. 0x31 (FF_MODERN, fixed) gives
// Courier New, 0x12 (FF_ROMAN, variable) Times New Roman and 0x22 (FF_SWISS, variable) Arial.
// Fixed pitch is tested before the roman family, so 0x11 gives Courier New. MatchFont does not
// call this; an empty name there goes to FallbackFamily.
UnicodeString DefaultFaceName(uint8_t pitchAndFamily, uint8_t charSet) {
  if (charSet == SYMBOL_CHARSET) return u"Symbol";
  const uint8_t family = pitchAndFamily & 0xF0;
  if ((pitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN) return u"Courier New";
  if (family == FF_ROMAN) return u"Times New Roman";
  return u"Arial";
}

TFontMatch MatchFont(const UnicodeString& faceName, int32_t weight, bool italic) {
  return Matcher().Match(faceName, weight, italic);
}

void ReleaseFontMatching() { Matcher().Release(); }

bool FontFamilyInstalled(const UnicodeString& family) {
  // An empty name is answered without loading the font configuration.
  if (family.empty()) return false;
  return Matcher().FamilyInstalled(family);
}

std::vector<TInstalledFont> ListInstalledFonts(const UnicodeString& family) {
  return Matcher().Styles(family);
}

std::vector<UnicodeString> InstalledFontFamilies() { return Matcher().Families(); }
