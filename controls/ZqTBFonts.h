// The process-wide font lists of the drop-down lists: which installed
// families are TrueType fonts (TrueType or CFF outlines) and which of them
// are usable ones, that is fonts whose face is found under their name,
// whose licence lets them be embedded, that are no CJK fonts and whose file
// is small enough. The lists are made once on first use from the font
// configuration and kept until shut-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

// The bits of a TrueType entry's check mask; a usable font has all three.
enum : int32_t {
  ZqTTFaceMatched = 1,  // the face is found under the name
  ZqTTEmbeddable = 2,   // the licence allows embedding
  ZqTTSmallFile = 4,    // the font file is below 800,000 bytes
  ZqTTUsable = 7
};

// Makes both lists once: every installed family goes to the TrueType list
// when one of its files has TrueType or CFF outlines, else to the list of
// other fonts.
void EnumerateFonts();
// Runs the check of every TrueType entry when it has not run yet, or when
// reload is asked and the last run was no reload run; then adds the usable
// names to list (when given).
void CheckTrueTypeFonts(TStrings* list, bool reload);
// Whether name is a usable TrueType font. A name in neither list is tested
// once by the font it resolves to, and remembered.
bool IsTrueTypeFont(const UnicodeString& name);

// The families of the installed fonts, sorted ignoring case: the screen's
// and the printer's font list.
std::vector<UnicodeString> ZqInstalledFontNames();
// The stored check mask of a TrueType entry (the check runs first); -1 for
// a name that is not in the TrueType list.
int32_t ZqTrueTypeMask(const UnicodeString& name);

// Adds a font file to the configuration the lists read and forgets the
// lists, so that the next use enumerates and checks again (the tests bring
// fonts of their own this way).
bool ZqAddFontFile(const std::string& fileName);
// Frees the lists and the configuration (shut-down).
void ZqReleaseFontLists();
