/*
 * Turns requests for fonts, sizes, colours, spacing and styles into reads and writes of integers
 * under attribute codes. The typed methods rest on ReadValue, WriteValue and DeleteValue, and a
 * getter returns false when its value is undefined. Fonts and colours are stored as numbers that
 * the tables behind RTFProps translate. Style bits live in two values, a mask of decided elements
 * and the elements switched on, which have to change together. Assigning from another interface
 * goes through AttrSave and AttrLoad, which carry the font by name. Paragraph operations such as
 * tab stops have empty defaults here.
 */
#include "source/model/ZqCharAttrInterface.h"

#include <algorithm>

#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

// Limits the magnitude in both directions, which keeps positive and negative stored values in
// separate ranges.
constexpr int32_t kMaxSpacing = 32767;
// A negative spacing is stored as this base plus its magnitude, so stored values above 32767 mean
// condensed text.
constexpr int32_t kNegativeSpacingBase = 32768;
// Sizes are kept in hundredths of a point below this.
constexpr int32_t kMaxStoredFontSize = 65534;
// GetStyles hands out bits 0 to 14 only; bit 15 is masked off.
constexpr int32_t kStyleBitsMask = 0x7FFF;
constexpr int32_t kSymbolCharset = 2;
constexpr int32_t kDefaultCharset = 1;
// The underline mode that underlining through the style bits replaces.
constexpr int32_t kUnderlineModeReplacedByStyle = 200;
// Codes start at 1 and this one is still valid, so loops over the codes run up to and including
// it.
constexpr int32_t kCodeCount = ZqLastCharCode;

// The ordinal of an element is its bit number, so a set holding elements 0 and 2 gives 5.
int32_t BitsOf(const TOneWrtStyles& elements) {
  int32_t bits = 0;
  for (int e = afsBold; e <= afsUserdefined; ++e) {
    if (elements.Contains(static_cast<TOneWrtStyle>(e))) bits |= int32_t{1} << e;
  }
  return bits;
}

}  // namespace

// ---------------------------------------------------------- record rules

int32_t ZqStyleElementBit(int32_t element) {
  // Reduces the element to its low range first: 130 becomes 2 and gives bit value 4. A negative
  // number stays negative under % and, like 16 to 127, gives 0, which callers take as "no such
  // element".
  element %= 128;
  return element >= 0 && element < 16 ? int32_t{1} << element : 0;
}

// Packs a signed distance into one stored number: 50 stays 50, -50 becomes 32768 + 50 = 32818, and
// 40000 is cut to 32767. Zero is stored as -1.
int32_t ZqEncodeCharSpacing(int32_t distanceTW) {
  if (distanceTW == 0) return -1;
  if (distanceTW > 0) return std::min(distanceTW, kMaxSpacing);
  // The value is widened before it is negated, because the smallest 32-bit integer has no positive
  // counterpart in 32 bits.
  const int64_t magnitude = std::min<int64_t>(-static_cast<int64_t>(distanceTW), kMaxSpacing);
  return kNegativeSpacingBase + static_cast<int32_t>(magnitude);
}

// Undoes the packing of negative distances: 32818 is above 32767 and gives 32768 - 32818 = -50.
int32_t ZqDecodeCharSpacing(int32_t stored) {
  return stored > kMaxSpacing ? kNegativeSpacingBase - stored : stored;
}

// Lays new style decisions over those in the record. Bits named in mask take their state from on,
// the others keep theirs, and bits of on outside mask are ignored. With old mask 4 and on 4,
// merging mask 3 and on 1 gives mask 7 and on 5.
void ZqMergeCharStyles(TZqCharAttr& ca, int32_t mask, int32_t on) {
  mask &= 0xFFFF;
  const int32_t oldMask = ca.Has(ZqAT_CharStyleMask) ? ca.Value(ZqAT_CharStyleMask) : 0;
  const int32_t oldOn = ca.Has(ZqAT_CharStyleON) ? ca.Value(ZqAT_CharStyleON) : 0;
  const int32_t newMask = oldMask | mask;
  const int32_t newOn = (oldOn & ~mask) | (mask & on);
  // The merged mask is zero only when neither side decides an element; both fields then go, so the
  // record holds no empty style entry.
  if (newMask != 0) {
    ca.Set(ZqAT_CharStyleMask, newMask);
    ca.Set(ZqAT_CharStyleON, newOn);
  } else {
    ca.Remove(ZqAT_CharStyleMask);
    ca.Remove(ZqAT_CharStyleON);
  }
}

// True when each property defined in inner is also defined in outer with a fitting value. Extra
// properties of outer do not matter, and an empty inner is contained in any record.
bool ZqCharAttrContains(const TZqCharAttr& outer, const TZqCharAttr& inner) {
  for (int32_t code = 1; code <= kCodeCount; ++code) {
    if (!inner.Has(code)) continue;
    if (!outer.Has(code)) return false;
    // Style fields need only be a subset, not equal: inner bits 1 fit outer bits 3, while inner
    // bits 4 do not.
    if (code == ZqAT_CharStyleMask || code == ZqAT_CharStyleON) {
      if ((inner.Value(code) & ~outer.Value(code)) != 0) return false;
    } else if (inner.Value(code) != outer.Value(code)) {
      return false;
    }
  }
  return true;
}

// ------------------------------------------------------ default behaviour

uint32_t TZqAbstractCharAttrInterface::GetCharAttr() { return 0; }

void TZqAbstractCharAttrInterface::SetCharAttr(uint32_t index) { (void)index; }

// The base has nothing to fetch and reports success. Numbering calls this before it reads its
// field, so an override can bring that field up to date.
bool TZqAbstractCharAttrInterface::ReadCharAttr(bool force) {
  (void)force;
  return true;
}

// Sets a colour from text. An empty text deletes the attribute, and so does a text that neither
// reading below can turn into a colour, since SetColorValue treats clNone as a deletion.
void TZqAbstractCharAttrInterface::SetColorStringValue(int32_t code,
                                                       const UnicodeString& colorName) {
  if (colorName.empty()) {
    DeleteValue(code);
    return;
  }
  const std::string text = Utf8Encode(colorName);
  int32_t number;
  TColor color = clNone;
  // A bare hexadecimal number is a colour in the platform's order; a text
  // that this makes unreadable (six digits) is read as it stands.
  if (ZqTryParseInt("$" + text, number)) color = TextToColor("$" + text, clNone);
  // Reached with clNone both when the text is no hexadecimal number and when the first reading
  // failed.
  if (color == clNone) color = TextToColor(text, clNone);
  SetColorValue(code, color);
}

// Does nothing here, yet the other Clear, both Assign methods and AttrLoad count on it to drop the
// old values, so a descendant that stores attributes has to override it.
void TZqAbstractCharAttrInterface::Clear() {}

// Resets and then defines only what is given: an empty name, size 0 or colour 0 leaves that
// attribute undefined.
void TZqAbstractCharAttrInterface::Clear(const UnicodeString& fontName, TColor fontColor,
                                         float fontSize) {
  Clear();
  InBatch([&] {
    if (!fontName.empty()) SetFontName(fontName);
    if (fontSize != 0) SetFontSize(fontSize);
    if (fontColor != 0) SetColor(fontColor);
  });
  // Forgets the remembered charset; otherwise SetFontCharSet would skip writing the same charset
  // again although the value is gone.
  FLastCharASet = -1;
}

void TZqAbstractCharAttrInterface::BeginUpdate() {}

bool TZqAbstractCharAttrInterface::EndUpdate() { return false; }

// Replaces the attributes with those of a text style; a null style just clears them. The font is
// taken over by name and the text and background colours as colours, so that they get numbers from
// this object's own tables.
void TZqAbstractCharAttrInterface::Assign(TZqTextStyle* sourceStyle) {
  InBatch([&] {
    Clear();
    if (sourceStyle == nullptr) return;
    for (int32_t code = ZqAT_CharCharset; code <= kCodeCount; ++code) {
      // These two hold table numbers and are set from real colours further down.
      if (code == ZqAT_CharColor || code == ZqAT_CharBGColor) continue;
      int32_t value;
      if (sourceStyle->AGet(code, value)) WriteValue(code, value);
    }
    const UnicodeString fontName = sourceStyle->AGetFontName();
    if (!fontName.empty()) SetFontName(fontName);
    for (int32_t code : {ZqAT_CharColor, ZqAT_CharBGColor}) {
      const TColor color = sourceStyle->AGetColor(code);
      if (color != clNone) SetColorValue(code, color);
    }
  });
  FLastCharASet = -1;
}

void TZqAbstractCharAttrInterface::Assign(TZqAbstractCharAttrInterface* sourceAttr) {
  if (sourceAttr == nullptr) {
    Clear();
  } else {
    // The source is saved before anything is cleared, so assigning an object to itself keeps its
    // attributes.
    TZqAbstractCharAttrStore store;
    sourceAttr->AttrSave(store);
    InBatch([&] {
      Clear();
      AttrLoad(store);
    });
  }
  FLastCharASet = -1;
}

// Treats the mask and the on value alike. With defineOn the bits are added to both, so the
// elements are decided and on; otherwise they are taken from both, so the elements are undecided.
// Removing bit 1 from 3 leaves 2; removing it from 1 leaves 0, and the value is then deleted
// unless keepZero asks for a stored zero.
void TZqAbstractCharAttrInterface::ChangeStyleBits(int32_t bits, bool defineOn, bool keepZero) {
  for (int32_t code : {ZqAT_CharStyleMask, ZqAT_CharStyleON}) {
    // Starting from 0 lets a missing value count as having no bits.
    int32_t value = 0;
    const bool had = ReadValue(code, value);
    if (defineOn) {
      WriteValue(code, value | bits);
      continue;
    }
    const int32_t cleared = value & ~bits;
    if (cleared != 0 || keepZero) {
      WriteValue(code, cleared);
    } else if (had) {
      DeleteValue(code);
    }
  }
}

// Marks the element as decided and on; a number without a style bit is ignored.
void TZqAbstractCharAttrInterface::IncludeStyle(int32_t element) {
  const int32_t bit = ZqStyleElementBit(element);
  if (bit == 0) return;
  InBatch([&] { ChangeStyleBits(bit, true, false); });
}

// Switches the element off explicitly: its bit is added to the mask and removed from the on value.
// With mask 1 and on 1, excluding element 1 gives mask 3 and on 1. UndefineStyle without force
// instead removes the decision altogether.
void TZqAbstractCharAttrInterface::ExcludeStyle(int32_t element) {
  const int32_t bit = ZqStyleElementBit(element);
  if (bit == 0) return;
  InBatch([&] {
    int32_t mask = 0;
    ReadValue(ZqAT_CharStyleMask, mask);
    WriteValue(ZqAT_CharStyleMask, mask | bit);
    int32_t on = 0;
    ReadValue(ZqAT_CharStyleON, on);
    // Written even when it becomes 0, because GetStyles reports nothing found without an on value.
    WriteValue(ZqAT_CharStyleON, on & ~bit);
  });
}

// With forced the element ends up explicitly off; without it, neither on nor off is recorded.
void TZqAbstractCharAttrInterface::UndefineStyle(int32_t element, bool forced) {
  if (forced) {
    ExcludeStyle(element);
    return;
  }
  const int32_t bit = ZqStyleElementBit(element);
  if (bit == 0) return;
  InBatch([&] { ChangeStyleBits(bit, false, false); });
}

void TZqAbstractCharAttrInterface::IncludeStyles(const TOneWrtStyles& elements) {
  int32_t mode;
  // Only this one underline mode gives way to the underline bit; other modes stay as they are.
  if (elements.Contains(afsUnderline) && ReadValue(ZqAT_UnderlineMode, mode) &&
      mode == kUnderlineModeReplacedByStyle) {
    DeleteValue(ZqAT_UnderlineMode);
  }
  ChangeStyleBits(BitsOf(elements), true, false);
}

// Makes the elements undecided, as an unforced UndefineStyle does; it does not record them as off
// the way ExcludeStyle does.
void TZqAbstractCharAttrInterface::ExcludeStyles(const TOneWrtStyles& elements) {
  ChangeStyleBits(BitsOf(elements), false, false);
}

void TZqAbstractCharAttrInterface::ASet(int32_t code, int32_t value) { WriteValue(code, value); }

bool TZqAbstractCharAttrInterface::AGet(int32_t code, int32_t& value) {
  return ReadValue(code, value);
}

// Transfers only what is defined here, so the font keeps its own name, size, colour or style where
// this object has no value. The size is rounded to whole points.
void TZqAbstractCharAttrInterface::AssignTo(TFont& aTFont) {
  UnicodeString name;
  if (GetFontName(name)) aTFont.SetName(name);
  float size;
  if (GetFontSize(size)) aTFont.SetSize(static_cast<int32_t>(Round(size)));
  TColor color;
  if (GetColor(color)) aTFont.SetColor(color);
  uint16_t styles;
  if (GetStyles(styles)) {
    TFontStyles fontStyles = aTFont.Style();
    // Starts from the font's present styles, so strikeout, which the loop does not touch,
    // survives.
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline}) {
      if ((styles & (1 << s)) != 0) {
        fontStyles.Include(s);
      } else {
        fontStyles.Exclude(s);
      }
    }
    aTFont.SetStyle(fontStyles);
  }
}

// ----------------------------------------------------------- typed access

bool TZqAbstractCharAttrInterface::GetFont(int32_t& fontNr) {
  return ReadValue(ZqAT_CharFont, fontNr);
}

void TZqAbstractCharAttrInterface::SetFont(int32_t fontNr) { WriteValue(ZqAT_CharFont, fontNr); }

// Needs both a stored font number and the table that translates it; on failure fontName stays
// untouched.
bool TZqAbstractCharAttrInterface::GetFontName(UnicodeString& fontName) {
  int32_t fontNr;
  TZqRTFProps* props = RTFProps();
  if (props == nullptr || !ReadValue(ZqAT_CharFont, fontNr)) return false;
  fontName = props->GetFontName(fontNr);
  return true;
}

bool TZqAbstractCharAttrInterface::GetFontName(AnsiString& fontName) {
  UnicodeString name;
  if (!GetFontName(name)) return false;
  fontName = Utf8Encode(name);
  return true;
}

// Stores the table number of the name, adding the name if needed. An empty name deletes the font,
// and without a table nothing is written.
void TZqAbstractCharAttrInterface::SetFontName(const UnicodeString& fontName) {
  FLastCharASet = -1;
  if (fontName.empty()) {
    DeleteValue(ZqAT_CharFont);
    return;
  }
  TZqRTFProps* props = RTFProps();
  if (props == nullptr) return;
  // A name the preselected fonts refuse leaves the font as it was.
  const int32_t fontNr = props->AddFontName(fontName);
  if (fontNr < 0) return;
  WriteValue(ZqAT_CharFont, fontNr);
  int32_t charset;
  // The symbol charset belonged to the previous font, so it falls back to the default one; other
  // charsets are kept.
  if (ReadValue(ZqAT_CharCharset, charset) && charset == kSymbolCharset) {
    WriteValue(ZqAT_CharCharset, kDefaultCharset);
  }
}

bool TZqAbstractCharAttrInterface::GetFontCharset(int32_t& charSet) {
  return ReadValue(ZqAT_CharCharset, charSet);
}

void TZqAbstractCharAttrInterface::SetFontCharSet(int32_t charSet) {
  // Setting the same charset repeatedly costs no write. This holds only while the stored value is
  // unchanged, which is why methods that replace the attributes put FLastCharASet back to -1.
  if (charSet == FLastCharASet) return;
  FLastCharASet = charSet;
  WriteValue(ZqAT_CharCharset, charSet);
}

bool TZqAbstractCharAttrInterface::GetFontSize(float& fontSize) {
  int32_t value;
  if (!ReadValue(ZqAT_CharFontSize, value)) return false;
  // Stored in hundredths of a point: 1050 reads as 10.5.
  fontSize = static_cast<float>(value) / 100;
  return true;
}

void TZqAbstractCharAttrInterface::SetFontSize(float size) {
  // Written as a negated comparison so that NaN is deleted too, along with zero and negative
  // sizes.
  if (!(size > 0)) {
    DeleteValue(ZqAT_CharFontSize);
    return;
  }
  const double hundredths = static_cast<double>(size) * 100;
  // The limit is tested on the double, before conversion, since a huge size would not fit an
  // integer. 12.5 is stored as 1250, while 700 would be 70000 and is stored as 65534.
  const int32_t value = hundredths >= kMaxStoredFontSize
                            ? kMaxStoredFontSize
                            : std::min(static_cast<int32_t>(Round(hundredths)), kMaxStoredFontSize);
  WriteValue(ZqAT_CharFontSize, value);
}

bool TZqAbstractCharAttrInterface::GetCharWidth(int32_t& charwidthPC) {
  return ReadValue(ZqAT_CharWidth, charwidthPC);
}

void TZqAbstractCharAttrInterface::SetCharWidth(int32_t charwidthPC) {
  WriteValue(ZqAT_CharWidth, charwidthPC);
}

bool TZqAbstractCharAttrInterface::GetTextEffect(int32_t& mode) {
  return ReadValue(ZqAT_CharEffect, mode);
}

void TZqAbstractCharAttrInterface::SetTextEffect(int32_t mode) {
  WriteValue(ZqAT_CharEffect, mode);
}

bool TZqAbstractCharAttrInterface::GetCharEffect(int32_t& effect) { return GetTextEffect(effect); }

void TZqAbstractCharAttrInterface::SetCharEffect(int32_t effect) { SetTextEffect(effect); }

// Looks at the on value alone, without the mask that GetStyles applies.
bool TZqAbstractCharAttrInterface::GetFontStyle(TFontStyles& fontStyle) {
  int32_t on;
  if (!ReadValue(ZqAT_CharStyleON, on)) return false;
  fontStyle.Clear();
  for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
    if ((on & (1 << s)) != 0) fontStyle.Include(s);
  }
  return true;
}

// Decides all four platform styles: those missing from the set are switched off explicitly rather
// than left undefined. Other style elements keep their state.
void TZqAbstractCharAttrInterface::SetFontStyle(const TFontStyles& fontStyle) {
  InBatch([&] {
    for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
      // The platform's four styles are the first four style elements.
      if (fontStyle.Contains(s)) {
        IncludeStyle(s);
      } else {
        ExcludeStyle(s);
      }
    }
  });
}

bool TZqAbstractCharAttrInterface::GetColorNr(int32_t& colorNr) {
  return ReadValue(ZqAT_CharColor, colorNr);
}

// Takes a number of the colour table and stores it as it stands; SetColor takes a real colour and
// finds the number.
void TZqAbstractCharAttrInterface::SetColorNr(int32_t colorNr) {
  WriteValue(ZqAT_CharColor, colorNr);
}

bool TZqAbstractCharAttrInterface::GetColor(TColor& color) {
  return GetColorValue(ZqAT_CharColor, color);
}

void TZqAbstractCharAttrInterface::SetColor(TColor color) { SetColorValue(ZqAT_CharColor, color); }

void TZqAbstractCharAttrInterface::SetColorString(const UnicodeString& colorName) {
  SetColorStringValue(ZqAT_CharColor, colorName);
}

bool TZqAbstractCharAttrInterface::GetBGColorNr(int32_t& colorNr) {
  return ReadValue(ZqAT_CharBGColor, colorNr);
}

void TZqAbstractCharAttrInterface::SetBGColorNr(int32_t colorNr) {
  WriteValue(ZqAT_CharBGColor, colorNr);
}

bool TZqAbstractCharAttrInterface::GetBGColor(TColor& color) {
  return GetColorValue(ZqAT_CharBGColor, color);
}

void TZqAbstractCharAttrInterface::SetBGColor(TColor color) {
  SetColorValue(ZqAT_CharBGColor, color);
}

void TZqAbstractCharAttrInterface::SetBGColorString(const UnicodeString& colorName) {
  SetColorStringValue(ZqAT_CharBGColor, colorName);
}

bool TZqAbstractCharAttrInterface::GetCharSpacing(int32_t& distanceTW) {
  int32_t stored;
  if (!ReadValue(ZqAT_CharSpacing, stored)) return false;
  distanceTW = ZqDecodeCharSpacing(stored);
  return true;
}

// Distance 0 is stored as a value of its own and does not delete the attribute.
void TZqAbstractCharAttrInterface::SetCharSpacing(int32_t distanceTW) {
  WriteValue(ZqAT_CharSpacing, ZqEncodeCharSpacing(distanceTW));
}

bool TZqAbstractCharAttrInterface::GetCharLevel(int32_t& charlevelPC) {
  return ReadValue(ZqAT_CharLevel, charlevelPC);
}

void TZqAbstractCharAttrInterface::SetCharLevel(int32_t charlevelPC) {
  WriteValue(ZqAT_CharLevel, charlevelPC);
}

bool TZqAbstractCharAttrInterface::GetHighlightMode(int32_t& mode) {
  return ReadValue(ZqAT_CharHighlight, mode);
}

void TZqAbstractCharAttrInterface::SetHighlightMode(int32_t mode) {
  WriteValue(ZqAT_CharHighlight, mode);
}

bool TZqAbstractCharAttrInterface::GetUnderlineMode(int32_t& mode) {
  return ReadValue(ZqAT_UnderlineMode, mode);
}

void TZqAbstractCharAttrInterface::SetUnderlineMode(int32_t mode) {
  WriteValue(ZqAT_UnderlineMode, mode);
}

bool TZqAbstractCharAttrInterface::GetUnderlineColorNr(int32_t& colorNr) {
  return ReadValue(ZqAT_UnderlineColor, colorNr);
}

void TZqAbstractCharAttrInterface::SetUnderlineColorNr(int32_t colorNr) {
  WriteValue(ZqAT_UnderlineColor, colorNr);
}

bool TZqAbstractCharAttrInterface::GetUnderlineColor(TColor& color) {
  return GetColorValue(ZqAT_UnderlineColor, color);
}

void TZqAbstractCharAttrInterface::SetUnderlineColor(TColor color) {
  SetColorValue(ZqAT_UnderlineColor, color);
}

bool TZqAbstractCharAttrInterface::GetTextLanguage(int32_t& mode) {
  return ReadValue(ZqAT_TextLanguage, mode);
}

void TZqAbstractCharAttrInterface::SetTextLanguage(int32_t mode) {
  WriteValue(ZqAT_TextLanguage, mode);
}

bool TZqAbstractCharAttrInterface::GetCharStyleSheet(int32_t& styleNr) {
  return ReadValue(ZqAT_CharStyleSheet, styleNr);
}

void TZqAbstractCharAttrInterface::SetCharStyleSheet(int32_t styleNr) {
  WriteValue(ZqAT_CharStyleSheet, styleNr);
}

// Finds the style by identity, not by content, and stores its StyleID rather than its position in
// the collection. A style outside the collection changes nothing.
void TZqAbstractCharAttrInterface::SetCharStyleSheet(const TZqTextStyle* style) {
  TZqRTFProps* props = RTFProps();
  if (style == nullptr || props == nullptr || props->ParStyles() == nullptr) return;
  TZqRTFStyleCollection* styles = props->ParStyles();
  for (int32_t i = styles->Count() - 1; i >= 0; --i) {
    if (styles->Items(i)->GetTextStyle() == style) {
      WriteValue(ZqAT_CharStyleSheet, styles->Items(i)->StyleID());
      return;
    }
  }
}

bool TZqAbstractCharAttrInterface::GetColorValue(int32_t code, TColor& color) {
  int32_t index;
  TZqRTFProps* props = RTFProps();
  if (props == nullptr || !ReadValue(code, index)) return false;
  color = props->GetColorTable(index);
  return true;
}

// clNone means "undefined" and works without a colour table; any other colour needs one to get its
// number and is dropped when there is none.
void TZqAbstractCharAttrInterface::SetColorValue(int32_t code, TColor color) {
  if (color == clNone) {
    DeleteValue(code);
    return;
  }
  if (TZqRTFProps* props = RTFProps()) WriteValue(code, props->AddColor(color));
}

// ---------------------------------------------------- style bits, compare

bool TZqAbstractCharAttrInterface::GetStyles(uint16_t& styles) {
  int32_t on;
  if (!ReadValue(ZqAT_CharStyleON, on)) return false;
  int32_t mask;
  if (ReadValue(ZqAT_CharStyleMask, mask)) on &= mask;
  styles = static_cast<uint16_t>(on & kStyleBitsMask);
  return true;
}

// Adds this object's decisions to those collected so far, so sources have to be asked in order of
// precedence and the caller must initialise both arguments. Given on 1 and mask 3, an object with
// on 6 and mask 6 contributes only bit 4, giving on 5 and mask 7.
bool TZqAbstractCharAttrInterface::GetStylesEx(int32_t& stylesOn, int32_t& stylesMask) {
  int32_t on;
  if (!ReadValue(ZqAT_CharStyleON, on)) return false;
  on &= ~stylesMask;
  int32_t mask;
  if (ReadValue(ZqAT_CharStyleMask, mask)) {
    on &= mask;
  } else {
    // Without a mask, the elements that are on count as the decided ones.
    mask = on;
  }
  stylesOn |= on;
  stylesMask |= mask;
  return true;
}

// The elements in value become decided and on, and the rest become undecided because both fields
// are overwritten. Zero deletes both fields.
void TZqAbstractCharAttrInterface::SetStyles(int32_t value) {
  value &= 0xFFFF;
  if (value == 0) {
    DeleteValue(ZqAT_CharStyleMask);
    DeleteValue(ZqAT_CharStyleON);
    return;
  }
  WriteValue(ZqAT_CharStyleMask, value);
  WriteValue(ZqAT_CharStyleON, value);
}

// The result tells whether an on value exists at all; the state of the element is in yes, which is
// false when nothing was found or the element is out of range.
bool TZqAbstractCharAttrInterface::HasStyle(int32_t element, bool& yes) {
  uint16_t styles = 0;
  const bool found = GetStyles(styles);
  yes = element >= 0 && element < 16 && (styles & (1 << element)) != 0;
  return found;
}

bool TZqAbstractCharAttrInterface::HasAStyle(int32_t element) {
  bool yes;
  return HasStyle(element, yes) && yes;
}

bool TZqAbstractCharAttrInterface::HasAttr(int32_t code) {
  int32_t value;
  // The range test comes first, so ReadValue is not asked for codes that do not exist.
  return code >= 1 && code <= kCodeCount && ReadValue(code, value);
}

void TZqAbstractCharAttrInterface::ReadRecord(TZqCharAttr& ca) {
  ca = TZqCharAttr();
  for (int32_t code = 1; code <= kCodeCount; ++code) {
    int32_t value;
    if (ReadValue(code, value)) ca.Set(code, value);
  }
}

// Compares stored numbers, so fonts and colours match by table number, not by name or shade.
bool TZqAbstractCharAttrInterface::Contains(const TZqCharAttr& otherCA) {
  TZqCharAttr own;
  ReadRecord(own);
  return ZqCharAttrContains(own, otherCA);
}

bool TZqAbstractCharAttrInterface::ContainedIn(const TZqCharAttr& otherCA) {
  TZqCharAttr own;
  ReadRecord(own);
  return ZqCharAttrContains(otherCA, own);
}

bool TZqAbstractCharAttrInterface::Contains(TZqStoredCharAttrInterface* other) {
  // Null stands for no attributes, which anything contains.
  return other == nullptr || Contains(other->CA());
}

bool TZqAbstractCharAttrInterface::ContainedIn(TZqStoredCharAttrInterface* other) {
  // Null becomes an empty record, so the answer is true only when this object defines nothing.
  return ContainedIn(other != nullptr ? other->CA() : TZqCharAttr());
}

// Fills gaps only: a size of 1200 in the destination stays even if this object has 1000. Fonts and
// colours are passed as table numbers, which mean the same only where both sides use the same
// tables.
void TZqAbstractCharAttrInterface::AddTo(TZqAbstractCharAttrInterface* destInterface) {
  if (destInterface == nullptr) return;
  for (int32_t code = 1; code <= kCodeCount; ++code) {
    int32_t value;
    if (!destInterface->ReadValue(code, value) && ReadValue(code, value)) {
      destInterface->WriteValue(code, value);
    }
  }
}

// Takes a copy that can be loaded into another object. Values sit at code - 1 and props marks
// which are defined; the font name and the two colours are saved in readable form besides their
// numbers.
void TZqAbstractCharAttrInterface::AttrSave(TZqAbstractCharAttrStore& store) {
  store = TZqAbstractCharAttrStore();
  for (int32_t code = 1; code <= kCodeCount; ++code) {
    int32_t value;
    if (!ReadValue(code, value)) continue;
    store.Values[code - 1] = value;
    store.props |= TZqCharAttr::Bit(code);
  }
  GetFontName(store.FontName);
  GetColorValue(ZqAT_CharColor, store.FontColor);
  GetColorValue(ZqAT_CharBGColor, store.FontBGColor);
}

// Replaces the present attributes and returns whether the store held anything to load.
bool TZqAbstractCharAttrInterface::AttrLoad(const TZqAbstractCharAttrStore& store) {
  Clear();
  bool any = false;
  for (int32_t code = 1; code <= kCodeCount; ++code) {
    // The saved numbers of these three belong to the source's tables, so they are skipped and set
    // again below from the name and the colours.
    if ((store.props & TZqCharAttr::Bit(code)) == 0 || code == ZqAT_CharFont ||
        code == ZqAT_CharColor || code == ZqAT_CharBGColor) {
      continue;
    }
    WriteValue(code, store.Values[code - 1]);
    any = true;
  }
  if (!store.FontName.empty()) {
    SetFontName(store.FontName);
    any = true;
  }
  if (store.FontColor != clNone) {
    SetColorValue(ZqAT_CharColor, store.FontColor);
    any = true;
  }
  if (store.FontBGColor != clNone) {
    SetColorValue(ZqAT_CharBGColor, store.FontBGColor);
    any = true;
  }
  FLastCharASet = -1;
  return any;
}

// Removes what the style already defines. For font, size and the two colours it is enough that the
// style has a value; the values are not compared.
bool TZqAbstractCharAttrInterface::RemoveRedundantProps(TZqTextStyle* style) {
  if (style == nullptr || RTFProps() == nullptr) return false;
  int32_t value;
  for (int32_t code : {ZqAT_CharFont, ZqAT_CharFontSize, ZqAT_CharColor, ZqAT_CharBGColor}) {
    if (style->AGet(code, value)) DeleteValue(code);
  }
  int32_t decided;
  if (style->AGet(ZqAT_CharStyleMask, decided)) {
    for (int32_t code : {ZqAT_CharStyleMask, ZqAT_CharStyleON}) {
      // Only elements the style decides are taken out: own bits 7 with decided 3 leave 4. A field
      // that reaches 0 stays stored as 0.
      if (ReadValue(code, value)) WriteValue(code, value & ~decided);
    }
  }
  return true;
}

bool TZqAbstractCharAttrInterface::RemoveRedundantProps() {
  int32_t styleNr;
  TZqRTFProps* props = RTFProps();
  if (props == nullptr || props->ParStyles() == nullptr ||
      !ReadValue(ZqAT_CharStyleSheet, styleNr)) {
    return false;
  }
  // Should the number lead to no style, the null result makes the overload return false.
  return RemoveRedundantProps(props->ParStyles()->GetTextStyle(styleNr));
}

// ------------------------------------------------- paragraph operations

bool TZqAbstractCharParAttrInterface::AGetBaseStyle(int32_t& styleNr) {
  // The argument is set even though the answer is false, so callers never read an uninitialised
  // number.
  styleNr = 0;
  return false;
}

void TZqAbstractCharParAttrInterface::ASetBaseStyle(int32_t styleNr) { (void)styleNr; }

void TZqAbstractCharParAttrInterface::AInc(int32_t code, int32_t offset, int32_t minValue) {
  (void)code, (void)offset, (void)minValue;
}

void TZqAbstractCharParAttrInterface::ASetColor(int32_t code, TColor value) {
  (void)code, (void)value;
}

void TZqAbstractCharParAttrInterface::ASetAdd(int32_t code, int32_t value) {
  (void)code, (void)value;
}

void TZqAbstractCharParAttrInterface::ASetDel(int32_t code, int32_t value) {
  (void)code, (void)value;
}

void TZqAbstractCharParAttrInterface::ASetNeutral(int32_t code, int32_t value) {
  (void)code, (void)value;
}

void TZqAbstractCharParAttrInterface::ADel(int32_t code) { (void)code; }

int32_t TZqAbstractCharParAttrInterface::TabstopCount() { return 0; }

void TZqAbstractCharParAttrInterface::TabstopGet(int32_t nr, int32_t& value, int32_t& fillColor,
                                                 TTabFill& fillMode, TTabKind& kind) {
  (void)nr;
  // Neutral values are filled in for any nr, since the base has no tab stops to describe.
  value = 0;
  fillColor = 0;
  fillMode = tkNoFill;
  kind = tkLeft;
}

bool TZqAbstractCharParAttrInterface::TabstopAdd(int32_t value, TTabKind kind, int32_t fillColor,
                                                 TTabFill fillMode) {
  (void)value, (void)kind, (void)fillColor, (void)fillMode;
  // Tells the caller that no tab stop was added.
  return false;
}

bool TZqAbstractCharParAttrInterface::TabstopDelete(int32_t value) {
  (void)value;
  return false;
}

void TZqAbstractCharParAttrInterface::TabstopMove(int32_t oldValue, int32_t newValue) {
  (void)oldValue, (void)newValue;
}

void TZqAbstractCharParAttrInterface::TabstopClear() {}

void TZqAbstractCharParAttrInterface::SetStyle(int32_t parStyleNr, bool clearParStyles,
                                               bool clearCharStyles) {
  (void)parStyleNr, (void)clearParStyles, (void)clearCharStyles;
}

int32_t TZqAbstractCharParAttrInterface::GetStyle() { return 0; }

TZqNumberingKinds TZqAbstractCharParAttrInterface::Numbering() {
  // Has to run before the field is returned, so that an override can refresh FNumbering; its
  // result is not used.
  ReadCharAttr(true);
  return FNumbering;
}
