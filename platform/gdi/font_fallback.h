// Fallback faces: the installed face that draws a character the selected
// face lacks. fontconfig chooses it: first from the family's own list of
// fallbacks (its sorted set of fonts), then the best match for the
// character at the face's weight and slant. Choices are cached per face,
// weight, slant and Unicode block, so measuring text with foreign
// characters asks fontconfig once per block.
#pragma once

#include <cstdint>
#include <memory>

class TFontFace;

// Characters that draw nothing of their own and are never looked for in
// other faces: controls, format characters (joiners, direction marks),
// surrogates, private-use and unassigned code points, line and paragraph
// separators.
bool CharacterDrawsNothing(char32_t ch);

// The face that draws `ch` in place of `face` for a font of this weight
// (OS/2 scale) and slant. Null when `face` has the character itself, when
// it is a symbol face, for characters that draw nothing, and when no
// installed face has the character (the text then shows the selected
// face's missing glyph). Thread-safe.
std::shared_ptr<TFontFace> FallbackFace(const TFontFace& face, int32_t weight, bool italic,
                                        char32_t ch);

// Forgets the cached choices and the font configuration (shut-down).
void ReleaseFontFallback();
