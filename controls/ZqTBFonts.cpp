/*
 * Sorts the installed font families into TrueType and other fonts, and rates each TrueType family
 * with a bit mask of usability tests. Everything hangs on one process-wide state object: the
 * fontconfig configuration is loaded on first need, enumeration fills two maps from it, and a
 * checking pass then opens each TrueType family's font file and stores its mask. The query
 * functions trigger the stages they need, so callers need no set-up call. Adding a font file or
 * releasing the lists drops the whole state, and the next query builds it again. Nothing here
 * takes a lock.
 */
#include "controls/ZqTBFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

namespace {

// The stand-ins for Tahoma, MS Sans Serif, Symbol and the like; the font
// matching of the drawing layer adds them too, so both agree on the list.
constexpr const char* kExtraFontFolder = "/usr/share/wine/fonts";
// Files above this size are no usable fonts at all; files below the
// smaller one count as small.
constexpr int64_t kHugeFontFile = 12000000;
constexpr int64_t kSmallFontFile = 800000;

struct TTrueTypeEntry {
  UnicodeString Name;  // as enumerated
  int32_t Mask = 0;
};

struct TFontLists {
  // Owned here and freed only by ZqReleaseFontLists; null until Config() has loaded it.
  FcConfig* Config = nullptr;
  bool Enumerated = false;
  bool Checked = false;
  bool CheckedWithReload = false;
  // Keyed by the name in lower case: both lists ignore case.
  std::map<UnicodeString, TTrueTypeEntry> TrueType;
  std::map<UnicodeString, UnicodeString> Other;
  std::vector<UnicodeString> Added;  // font files given by the program
};

TFontLists& Lists() {
  static TFontLists lists;
  return lists;
}

UnicodeString Key(const UnicodeString& name) { return WideLowerCase(name); }

// Loads the configuration on first use and adds the extra folder and the program's own files to
// it. After a failed load the pointer stays null, so callers must test it, and the next call tries
// again.
FcConfig* Config() {
  TFontLists& l = Lists();
  if (l.Config == nullptr) {
    l.Config = FcInitLoadConfigAndFonts();
    if (l.Config != nullptr) {
      FcConfigAppFontAddDir(l.Config, reinterpret_cast<const FcChar8*>(kExtraFontFolder));
      for (const UnicodeString& file : l.Added) {
        FcConfigAppFontAddFile(l.Config,
                               reinterpret_cast<const FcChar8*>(Utf8Encode(file).c_str()));
      }
    }
  }
  return l.Config;
}

// A font marked as no outline font is out at once; one without that property is still judged by
// its format. A missing format counts as not TrueType, and so does any other format, such as "Type
// 1".
bool IsTrueTypeFormat(FcPattern* font) {
  FcBool outline = FcFalse;
  if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) return false;
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const std::string f = reinterpret_cast<const char*>(format);
  return f == "TrueType" || f == "CFF";
}

// The font the configuration gives for a family name (nil when none).
FcPattern* MatchFamily(const UnicodeString& name) {
  FcConfig* config = Config();
  if (config == nullptr) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  const std::string utf8 = Utf8Encode(name);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
  // FcFontMatch expects both substitutions to have been applied to the pattern. It returns the
  // nearest font even when the family is not installed, which is why CheckOne compares the names
  // afterwards. The caller owns the result and must destroy it.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

// A font can carry several family names, for instance one per language, so each is compared,
// ignoring case.
bool HasFamily(FcPattern* font, const UnicodeString& name) {
  FcChar8* family = nullptr;
  for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
    if (SameText(Utf8Decode(reinterpret_cast<const char*>(family)), name)) return true;
  }
  return false;
}

// One of the three languages in the font's coverage is enough, so a font with very wide coverage
// counts as CJK too. A font without language data does not.
bool IsCjk(FcPattern* font) {
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch || langs == nullptr) {
    return false;
  }
  for (const char* lang : {"ja", "zh", "ko"}) {
    // "zh" covers zh-cn, zh-tw and the others (a different territory).
    if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) != FcLangDifferentLang) {
      return true;
    }
  }
  return false;
}

// The embedding permission and outlines from the font file itself.
struct TFaceFacts {
  bool Opened = false;
  bool Scalable = false;
  uint16_t FsType = 0;
};

// Opens the face with a FreeType library of its own and frees both again. The flags must be read
// before FT_Done_Face. When the file cannot be opened, Opened stays false and the other facts mean
// nothing.
TFaceFacts ReadFace(const char* file, int index) {
  TFaceFacts facts;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return facts;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file, index, &face) == 0) {
    facts.Opened = true;
    facts.Scalable = FT_IS_SCALABLE(face);
    facts.FsType = FT_Get_FSType_Flags(face);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return facts;
}

// Gives 0 for a file that cannot be examined, so 0 means unknown or empty; CheckOne then draws no
// conclusion from the size.
int64_t FileSize(const char* file) {
  struct stat st {};
  if (stat(file, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

// Builds the mask bit by bit: a matched name (1), a licence that allows embedding (2) and a small
// file (4) make 7, which is ZqTTUsable. A file of 2,000,000 bytes that passes the other tests
// stops at 3 and is not usable.
int32_t CheckOne(const UnicodeString& name) {
  FcPattern* match = MatchFamily(name);
  if (match == nullptr) return 0;
  int32_t mask = 0;
  if (HasFamily(match, name)) mask |= ZqTTFaceMatched;
  FcChar8* file = nullptr;
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
    FcPatternDestroy(match);
    return 0;
  }
  // The path points into the match pattern, so the pattern may be destroyed only after the last
  // use of the path, the size test below.
  const char* path = reinterpret_cast<const char*>(file);
  const TFaceFacts facts = ReadFace(path, index);
  if (!facts.Opened || !facts.Scalable) {
    mask = 0;
  } else {
    // A restricted licence (the low bits are 2) forbids embedding; the
    // other kinds allow at least preview and print embedding.
    if ((facts.FsType & 0x000F) != FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING) {
      mask |= ZqTTEmbeddable;
    }
    if (IsCjk(match)) mask = 0;
    // An empty name or one that starts with @ skips the size test. It never gets the small-file
    // bit and so cannot reach 7.
    if (!name.empty() && name[0] != u'@') {
      const int64_t size = FileSize(path);
      if (size > kHugeFontFile) {
        mask = 0;
      } else if (size > 0 && size < kSmallFontFile) {
        mask |= ZqTTSmallFile;
      }
    }
  }
  FcPatternDestroy(match);
  return mask;
}

}  // namespace

void EnumerateFonts() {
  TFontLists& l = Lists();
  if (l.Enumerated) return;
  // Set before the work starts, so a failed load leaves both maps empty and is not repeated until
  // the lists are released.
  l.Enumerated = true;
  FcConfig* config = Config();
  if (config == nullptr) return;
  FcPattern* pattern = FcPatternCreate();
  // FcFontList returns only the properties named here. Without format and outline,
  // IsTrueTypeFormat would turn down every font.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_OUTLINE, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (set == nullptr) return;
  // A family counts as TrueType when any of its files is one.
  std::map<UnicodeString, std::pair<UnicodeString, bool>> families;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    const bool trueType = IsTrueTypeFormat(font);
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
      const UnicodeString name = Utf8Decode(reinterpret_cast<const char*>(family));
      if (name.empty()) continue;
      // The first spelling of a name is kept. If a family comes first with a bitmap file and later
      // with a TrueType file, the flag changes from false to true and never back.
      auto [it, inserted] = families.try_emplace(Key(name), name, trueType);
      if (!inserted && trueType) it->second.second = true;
    }
  }
  FcFontSetDestroy(set);
  for (const auto& [key, value] : families) {
    if (value.second) {
      l.TrueType[key] = TTrueTypeEntry{value.first, 0};
    } else {
      l.Other[key] = value.first;
    }
  }
}

void CheckTrueTypeFonts(TStrings* list, bool reload) {
  EnumerateFonts();
  TFontLists& l = Lists();
  if (!l.Checked || (reload && !l.CheckedWithReload)) {
    // Opens a font file for each family, which is slow; the flags below keep the pass from running
    // on every query.
    for (auto& [key, entry] : l.TrueType) entry.Mask = CheckOne(entry.Name);
    l.Checked = true;
    l.CheckedWithReload = reload;
  }
  if (list == nullptr) return;
  for (const auto& [key, entry] : l.TrueType) {
    if (entry.Mask == ZqTTUsable) list->Add(entry.Name);
  }
}

bool IsTrueTypeFont(const UnicodeString& name) {
  CheckTrueTypeFonts(nullptr, false);
  TFontLists& l = Lists();
  const UnicodeString key = Key(name);
  if (auto it = l.TrueType.find(key); it != l.TrueType.end()) return it->second.Mask == ZqTTUsable;
  if (l.Other.count(key) != 0) return false;
  // Not enumerated: the font that the name resolves to decides, once; a
  // name that resolves to nothing counts as TrueType.
  bool trueType = true;
  if (FcPattern* match = MatchFamily(name)) {
    trueType = IsTrueTypeFormat(match);
    FcPatternDestroy(match);
  }
  if (trueType) {
    // Stored with the full mask and without CheckOne, so the next call finds the name in the first
    // lookup.
    l.TrueType[key] = TTrueTypeEntry{name, ZqTTUsable};
  } else {
    l.Other[key] = name;
  }
  return trueType;
}

// A key is in only one of the two maps, so joining them gives no duplicates. Each map is ordered
// by its lower-case key, but the joined list still needs sorting.
std::vector<UnicodeString> ZqInstalledFontNames() {
  EnumerateFonts();
  TFontLists& l = Lists();
  std::vector<UnicodeString> names;
  names.reserve(l.TrueType.size() + l.Other.size());
  for (const auto& [key, entry] : l.TrueType) names.push_back(entry.Name);
  for (const auto& [key, name] : l.Other) names.push_back(name);
  std::sort(names.begin(), names.end(), [](const UnicodeString& a, const UnicodeString& b) {
    return CompareText(a, b) < 0;
  });
  return names;
}

int32_t ZqTrueTypeMask(const UnicodeString& name) {
  CheckTrueTypeFonts(nullptr, false);
  const auto& tt = Lists().TrueType;
  auto it = tt.find(Key(name));
  return it == tt.end() ? -1 : it->second.Mask;
}

bool ZqAddFontFile(const std::string& fileName) {
  if (FileSize(fileName.c_str()) <= 0) return false;
  // Copied out first, because releasing the lists also empties the list of added files; it is put
  // back before Config() reads it.
  std::vector<UnicodeString> added = Lists().Added;
  added.push_back(Utf8Decode(fileName));
  ZqReleaseFontLists();
  Lists().Added = std::move(added);
  // The configuration is made again with every added file.
  return Config() != nullptr;
}

void ZqReleaseFontLists() {
  TFontLists& l = Lists();
  if (l.Config != nullptr) FcConfigDestroy(l.Config);
  // Assigning a fresh object also resets the Enumerated and Checked flags, so the next query
  // starts from the beginning.
  l = TFontLists{};
}
