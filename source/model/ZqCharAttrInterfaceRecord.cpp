/*
 * Reads and changes single attributes inside a TZqCharAttr record that the caller holds. Access by
 * code runs through GetValue and SetValue, which check the code and give one meaning to absence: a
 * getter returns false, and a negative number passed to the setter removes the attribute. Colors,
 * font names, sizes and spacings are converted on the way in and out, with colors and font names
 * kept as numbers into tables of FRTFProps. Changing a record does not touch the attribute table;
 * GetIndex turns the finished record into an index, and GetCharAttr goes the other way.
 */
#include "source/model/ZqCharAttrInterfaceRecord.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqCharAttrInterface.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"

namespace {

// The largest number SetValue stores, 65535. SetFontSize tests against it as well, before it
// converts to an integer.
constexpr int32_t kMaxValue = 0xFFFF;

[[noreturn]] void RaiseRangeError() { throw ERangeError("Range check error"); }

// Both ends of the range are valid codes. Anything outside raises, so a wrong code is never
// mistaken for an attribute that is not set.
void CheckCode(int32_t code) {
  if (code < ZqFirstCharCode || code > ZqLastCharCode) RaiseRangeError();
}

}  // namespace

// The pointer is stored unchecked. Methods that use the color, font or attribute tables
// dereference it, while GetValue and SetValue do without it.
TZqCharAttrInterface::TZqCharAttrInterface(TZqRTFProps* RTFProps) : FRTFProps(RTFProps) {}

// The index has meaning only for the attribute table of this FRTFProps; do not carry it over to
// another one.
int32_t TZqCharAttrInterface::GetIndex(const TZqCharAttr& ca) const {
  return FRTFProps->Attributes()->GetIndex(ca);
}

void TZqCharAttrInterface::GetCharAttr(int32_t index, TZqCharAttr& ca) const {
  // Must come before the cast, which would turn -1 into 4294967295 and pass it on as an index.
  if (index < 0) RaiseRangeError();
  FRTFProps->Attributes()->GetCharAttr(static_cast<uint32_t>(index), ca);
}

// On false, value is left untouched, so callers may read it only after a true result. The getters
// below rely on this and leave their own output alone too.
bool TZqCharAttrInterface::GetValue(const TZqCharAttr& ca, int32_t code, int32_t& value) {
  CheckCode(code);
  if (!ca.Has(code)) return false;
  value = ca.Value(code);
  return true;
}

void TZqCharAttrInterface::SetValue(TZqCharAttr& ca, int32_t code, int32_t value) {
  CheckCode(code);
  // 65535 is accepted and 65536 raises. The test precedes any change, so the record stays as it
  // was when the exception leaves.
  if (value > kMaxValue) RaiseRangeError();
  // Only negative numbers remove. Zero goes to Set like any other value, so it does not clear an
  // attribute.
  if (value < 0) {
    ca.Remove(code);
  } else {
    ca.Set(code, value);
  }
}

bool TZqCharAttrInterface::GetColorValue(const TZqCharAttr& ca, int32_t code, TColor& color) const {
  int32_t index;
  if (!GetValue(ca, code, index)) return false;
  color = FRTFProps->GetColorTable(index);
  return true;
}

// A real color is entered in the color table and its index stored. clNone becomes -1 and thus
// removes the attribute, without calling AddColor.
void TZqCharAttrInterface::SetColorValue(TZqCharAttr& ca, int32_t code, TColor color) const {
  SetValue(ca, code, color == clNone ? -1 : FRTFProps->AddColor(color));
}

void TZqCharAttrInterface::SetColorStringValue(TZqCharAttr& ca, int32_t code,
                                               const UnicodeString& colorName) const {
  // An empty name removes the color. So does a name for which TextToColor yields clNone, which
  // means a misspelled name can clear the attribute instead of keeping the old color.
  SetColorValue(ca, code, colorName.empty() ? clNone : TextToColor(Utf8Encode(colorName), clNone));
}

// The mask selects which style bits to decide and the second number gives their state. With mask 6
// and on 2, bit 2 is switched on, bit 4 is switched off and the others stay as they are.
void TZqCharAttrInterface::SetCharStyles(TZqCharAttr& ca, int32_t ZqSTY_mask, int32_t ZqSTY_on) {
  ZqMergeCharStyles(ca, ZqSTY_mask, ZqSTY_on);
}

void TZqCharAttrInterface::IncludeStyle(TZqCharAttr& ca, int32_t element) {
  const int32_t bit = ZqStyleElementBit(element);
  SetCharStyles(ca, bit, bit);
}

// The bit is in the mask but not in the on value, which switches it off explicitly.
void TZqCharAttrInterface::ExcludeStyle(TZqCharAttr& ca, int32_t element) {
  SetCharStyles(ca, ZqStyleElementBit(element), 0);
}

bool TZqCharAttrInterface::GetFont(const TZqCharAttr& ca, int32_t& fontNr) {
  return GetValue(ca, ZqAT_CharFont, fontNr);
}

void TZqCharAttrInterface::SetFont(TZqCharAttr& ca, int32_t fontNr) {
  SetValue(ca, ZqAT_CharFont, fontNr);
}

bool TZqCharAttrInterface::GetFontName(const TZqCharAttr& ca, UnicodeString& fontName) const {
  int32_t fontNr;
  if (!GetValue(ca, ZqAT_CharFont, fontNr)) return false;
  fontName = FRTFProps->GetFontName(fontNr);
  return true;
}

void TZqCharAttrInterface::SetFontName(TZqCharAttr& ca, const UnicodeString& fontName) const {
  if (fontName.empty()) {
    SetValue(ca, ZqAT_CharFont, -1);
    return;
  }
  // A name the preselected fonts refuse leaves the font as it was.
  const int32_t fontNr = FRTFProps->AddFontName(fontName);
  // The test is needed because SetValue would take a negative font number as an order to remove
  // the font.
  if (fontNr >= 0) SetValue(ca, ZqAT_CharFont, fontNr);
}

bool TZqCharAttrInterface::GetFontCharset(const TZqCharAttr& ca, int32_t& charSet) {
  return GetValue(ca, ZqAT_CharCharset, charSet);
}

void TZqCharAttrInterface::SetFontCharSet(TZqCharAttr& ca, int32_t charSet) {
  SetValue(ca, ZqAT_CharCharset, charSet);
}

bool TZqCharAttrInterface::GetFontSize(const TZqCharAttr& ca, float& fontSize) {
  int32_t value;
  if (!GetValue(ca, ZqAT_CharFontSize, value)) return false;
  // Sizes are stored in hundredths: 1050 reads as 10.5. The cast comes before the division, which
  // would otherwise drop the fraction.
  fontSize = static_cast<float>(value) / 100;
  return true;
}

void TZqCharAttrInterface::SetFontSize(TZqCharAttr& ca, float size) {
  // Tested before scaling, because a tiny negative size such as -0.001 would round to 0 and be
  // stored instead of removing the attribute.
  if (size < 0) {
    SetValue(ca, ZqAT_CharFontSize, -1);
    return;
  }
  const double hundredths = static_cast<double>(size) * 100;
  // Written as a negated comparison so that NaN, for which every comparison is false, raises as
  // well. It also keeps the integer cast below within range: 655.36 is refused.
  if (!(hundredths <= kMaxValue)) RaiseRangeError();
  // Rounding matters because many sizes have no exact float. 8.2 scales to slightly under 820, and
  // plain truncation would store 819.
  SetValue(ca, ZqAT_CharFontSize, static_cast<int32_t>(Round(hundredths)));
}

bool TZqCharAttrInterface::GetCharWidth(const TZqCharAttr& ca, int32_t& charwidthPC) {
  return GetValue(ca, ZqAT_CharWidth, charwidthPC);
}

void TZqCharAttrInterface::SetCharWidth(TZqCharAttr& ca, int32_t charwidthPC) {
  SetValue(ca, ZqAT_CharWidth, charwidthPC);
}

bool TZqCharAttrInterface::GetTextEffect(const TZqCharAttr& ca, int32_t& mode) {
  return GetValue(ca, ZqAT_CharEffect, mode);
}

void TZqCharAttrInterface::SetTextEffect(TZqCharAttr& ca, int32_t mode) {
  SetValue(ca, ZqAT_CharEffect, mode);
}

bool TZqCharAttrInterface::GetColorNr(const TZqCharAttr& ca, int32_t& colorNr) {
  return GetValue(ca, ZqAT_CharColor, colorNr);
}

// Writes the same attribute as SetColor but takes a finished color table index. Only the limits of
// SetValue apply; whether the table has such an entry is not checked here.
void TZqCharAttrInterface::SetColorNr(TZqCharAttr& ca, int32_t colorNr) {
  SetValue(ca, ZqAT_CharColor, colorNr);
}

bool TZqCharAttrInterface::GetColor(const TZqCharAttr& ca, TColor& color) const {
  return GetColorValue(ca, ZqAT_CharColor, color);
}

void TZqCharAttrInterface::SetColor(TZqCharAttr& ca, TColor color) const {
  SetColorValue(ca, ZqAT_CharColor, color);
}

void TZqCharAttrInterface::SetColorString(TZqCharAttr& ca, const UnicodeString& colorName) const {
  SetColorStringValue(ca, ZqAT_CharColor, colorName);
}

bool TZqCharAttrInterface::GetBGColorNr(const TZqCharAttr& ca, int32_t& colorNr) {
  return GetValue(ca, ZqAT_CharBGColor, colorNr);
}

void TZqCharAttrInterface::SetBGColorNr(TZqCharAttr& ca, int32_t colorNr) {
  SetValue(ca, ZqAT_CharBGColor, colorNr);
}

bool TZqCharAttrInterface::GetBGColor(const TZqCharAttr& ca, TColor& color) const {
  return GetColorValue(ca, ZqAT_CharBGColor, color);
}

void TZqCharAttrInterface::SetBGColor(TZqCharAttr& ca, TColor color) const {
  SetColorValue(ca, ZqAT_CharBGColor, color);
}

void TZqCharAttrInterface::SetBGColorString(TZqCharAttr& ca, const UnicodeString& colorName) const {
  SetColorStringValue(ca, ZqAT_CharBGColor, colorName);
}

bool TZqCharAttrInterface::GetCharSpacing(const TZqCharAttr& ca, int32_t& distanceTW) {
  int32_t stored;
  if (!GetValue(ca, ZqAT_CharSpacing, stored)) return false;
  // The stored number is an encoded form, so reading ZqAT_CharSpacing directly through GetValue
  // does not give the distance.
  distanceTW = ZqDecodeCharSpacing(stored);
  return true;
}

void TZqCharAttrInterface::SetCharSpacing(TZqCharAttr& ca, int32_t distanceTW) {
  // Encoded first, since a raw negative distance would reach SetValue as a request to remove the
  // attribute.
  SetValue(ca, ZqAT_CharSpacing, ZqEncodeCharSpacing(distanceTW));
}

bool TZqCharAttrInterface::GetCharLevel(const TZqCharAttr& ca, int32_t& charlevelPC) {
  return GetValue(ca, ZqAT_CharLevel, charlevelPC);
}

void TZqCharAttrInterface::SetCharLevel(TZqCharAttr& ca, int32_t charlevelPC) {
  SetValue(ca, ZqAT_CharLevel, charlevelPC);
}

bool TZqCharAttrInterface::GetHighlightMode(const TZqCharAttr& ca, int32_t& mode) {
  return GetValue(ca, ZqAT_CharHighlight, mode);
}

void TZqCharAttrInterface::SetHighlightMode(TZqCharAttr& ca, int32_t mode) {
  SetValue(ca, ZqAT_CharHighlight, mode);
}

bool TZqCharAttrInterface::GetUnderlineMode(const TZqCharAttr& ca, int32_t& mode) {
  return GetValue(ca, ZqAT_UnderlineMode, mode);
}

void TZqCharAttrInterface::SetUnderlineMode(TZqCharAttr& ca, int32_t mode) {
  SetValue(ca, ZqAT_UnderlineMode, mode);
}

bool TZqCharAttrInterface::GetUnderlineColorNr(const TZqCharAttr& ca, int32_t& colorNr) {
  return GetValue(ca, ZqAT_UnderlineColor, colorNr);
}

void TZqCharAttrInterface::SetUnderlineColorNr(TZqCharAttr& ca, int32_t colorNr) {
  SetValue(ca, ZqAT_UnderlineColor, colorNr);
}

bool TZqCharAttrInterface::GetUnderlineColor(const TZqCharAttr& ca, TColor& color) const {
  return GetColorValue(ca, ZqAT_UnderlineColor, color);
}

// Shares the color table with the text and background colors, so the index stored here is of the
// same kind as theirs.
void TZqCharAttrInterface::SetUnderlineColor(TZqCharAttr& ca, TColor color) const {
  SetColorValue(ca, ZqAT_UnderlineColor, color);
}

void TZqCharAttrInterface::SetUnderlineColorString(TZqCharAttr& ca,
                                                   const UnicodeString& colorName) const {
  SetColorStringValue(ca, ZqAT_UnderlineColor, colorName);
}

bool TZqCharAttrInterface::GetTextLanguage(const TZqCharAttr& ca, int32_t& mode) {
  return GetValue(ca, ZqAT_TextLanguage, mode);
}

void TZqCharAttrInterface::SetTextLanguage(TZqCharAttr& ca, int32_t mode) {
  SetValue(ca, ZqAT_TextLanguage, mode);
}

bool TZqCharAttrInterface::GetCharStyleSheet(const TZqCharAttr& ca, int32_t& styleNr) {
  return GetValue(ca, ZqAT_CharStyleSheet, styleNr);
}

// A negative number removes the style reference from the record. The other attributes in it are
// not touched, and the number is not checked against existing styles.
void TZqCharAttrInterface::SetCharStyleSheet(TZqCharAttr& ca, int32_t styleNr) {
  SetValue(ca, ZqAT_CharStyleSheet, styleNr);
}
