// Small routines of the document model shared by several units: the 16-bit
// hash, named character entities, list number texts, roman numerals,
// proportional fitting, comma lists, the localization registry and the
// process-wide default font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/rtl/types.h"

class TStrings;
class TZqRTFDataBlock;
class TZqTextObj;

// The model's 16-bit hash: per byte, rotate left by 5 within 16 bits, then
// XOR the byte into the low byte. count must be at least 1.
uint16_t CalcHash16(const void* data, size_t count);

// The process-wide default font of new documents.
extern const char16_t* const ZqDefaultFontName;
extern const float ZqDefaultFontSize;  // points

// Reads a whole text as a 32-bit integer: an optional "-", then decimal
// digits, or "$" and hexadecimal digits (which may set the sign bit). No
// blanks, no other characters; false on overflow.
bool ZqTryParseInt(std::string_view text, int32_t& value);

// The code point of a named or numeric character entity (name without "&"
// and ";"): "#65", "#x41" or "#X41" give 65; a number that is no Unicode
// scalar value gives 0; a name not in the table gives -1. A result of 0 or
// less means "no entity".
int32_t EntityNameToCode(std::string_view name);
// Appends the character of an entity code; code points above U+FFFF become
// a surrogate pair. Nothing for codes that are no Unicode scalar value.
void AppendEntityChar(UnicodeString& text, int32_t code);

// Numbering styles as the numbering dialogs list them; the values of the
// NumberMode attribute are in ZqNumberStyleToMode.
enum TZqNumberStyle : uint8_t {
  zq_none,
  zq_bullet,
  zq_circle,
  zq_1,
  zq_lg_i,
  zq_i,
  zq_lg_a,
  zq_a,
  zq_1st,
  zq_One,
  zq_First,
  zq_unicode,
  zq_char,
  zq_01
};
constexpr int ZqNumberStyleCount = 14;
int32_t ZqNumberStyleToMode(TZqNumberStyle style);
// zq_none for mode values that no style has.
TZqNumberStyle ZqModeToNumberStyle(int32_t mode);

// The text of a list number in a NumberMode (empty for modes that show no
// number text and for values that a mode cannot show).
void NumberToText(int32_t value, int32_t mode, UnicodeString& text);
// Appends the roman numeral of value; nothing for 0 or less.
void AppendRoman(int32_t value, bool lower, UnicodeString& text);

// Scales a size to fit a box, keeping its aspect ratio (a smaller size is
// enlarged); answers the divisor used. A box side of 0 or less is taken
// from the size; a size side of 0 or less leaves everything and answers 1.
// Raises ERangeError when a scaled side leaves 32 bits.
float ScaleToFit(int32_t& width, int32_t& height, int32_t maxWidth, int32_t maxHeight);

// Fills the list with the non-empty comma-separated items of text.
void SplitCommaText(TStrings& list, std::u16string_view text);

// Routines that reload the localized texts of one unit; 11 slots.
using TZqLocalizationCallback = void (*)();
constexpr int ZqLocalizationSlots = 11;
// Removes the routine from every slot and, with add, stores it in the first
// free slot (nowhere when all are taken). Answers the routine.
TZqLocalizationCallback RegisterLocalizationCallback(TZqLocalizationCallback routine, bool add);
// Calls every registered routine in slot order (after the language of the
// user interface changed).
void CallLocalizationCallbacks();

// Whether the text object embeds an object whose text block (a text box's
// text) is block.
bool IsTextObjInBlock(TZqTextObj* txtobj, TZqRTFDataBlock* block);
// The text block of the text object's embedded object; nil and false when
// the text object, its object or the block is missing.
bool GetTextObjBlock(TZqTextObj* txtobj, TZqRTFDataBlock*& block);
