// Font matching: from a requested face name, weight and slant to an installed
// font file, through fontconfig and a fixed table of stand-in families.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/types.h"

struct TFontMatch {
  std::string FileName;
  uint32_t FaceIndex = 0;
  // The name GetTextFaceW answers: the requested face (in its usual
  // spelling) when a stand-in family served it, else the family found.
  UnicodeString FaceName;
  UnicodeString FamilyName;  // family of the file
  int32_t Weight = 400;      // OS/2-scale weight of the file
  bool Italic = false;       // the file is italic or oblique
};

// A stand-in entry: requested face name and the families that serve it, in
// order of preference.
struct TFontSubstitution {
  const char16_t* FaceName;
  std::vector<const char16_t*> Families;
};
const std::vector<TFontSubstitution>& FontSubstitutions();

// The face a blank name stands for, by pitch-and-family and charset.
UnicodeString DefaultFaceName(uint8_t pitchAndFamily, uint8_t charSet);

// Resolves a face. Deterministic for a given set of installed fonts: among
// the files of the chosen family the one nearest in width, slant and weight
// wins, ties going to the newer version and then to the file name. Results
// are cached per (face, weight, italic). Raises EFontError when no font at
// all is installed.
TFontMatch MatchFont(const UnicodeString& faceName, int32_t weight, bool italic);

// Whether an installed font has this family name (ASCII case ignored);
// the list is read from fontconfig once.
bool FontFamilyInstalled(const UnicodeString& family);

// One installed outline font file as the font list gives it.
struct TInstalledFont {
  UnicodeString Style;     // the file's first style name ("Bold Oblique")
  UnicodeString FullName;  // the file's first full name, may be empty
  int32_t Weight = 400;    // OS/2 scale
  bool Italic = false;
  bool FixedPitch = false;
};

// The outline font files that carry the family name (any of their names,
// ASCII case ignored), ordered by weight, slant and style name.
std::vector<TInstalledFont> ListInstalledFonts(const UnicodeString& family);

// Every family name of the installed fonts, each once (ASCII case
// ignored), sorted ignoring ASCII case: the list FontFamilyInstalled
// consults.
std::vector<UnicodeString> InstalledFontFamilies();

// Forgets the cached matches and the fontconfig configuration.
void ReleaseFontMatching();
