// Reads and changes any character attribute record handed to it, and
// converts between records and attribute-cache indexes, for one set of
// document properties. Codes outside 1..16 and values outside 16 bits
// raise ERangeError.
#pragma once

#include <cstdint>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "source/model/ZqAttrCache.h"

class TZqRTFProps;

// The object carries no record of its own: the caller passes one to each call, so one instance can
// serve many records. Methods that work on the raw numbers of a record are static and need no
// instance. Those that translate a number through the document, such as a palette colour, a font
// name or a cache index, are const members because they depend on the properties given at
// construction.
class TZqCharAttrInterface : public TObject {
public:
  // The properties are held by plain pointer and the class declares no destructor that would
  // release them, so they belong to the caller and must outlive this object.
  explicit TZqCharAttrInterface(TZqRTFProps* RTFProps);

  TZqRTFProps* RTFProps() const { return FRTFProps; }
  // Indexes belong to the attribute cache of these properties. An index obtained here must not be
  // used with an interface bound to other properties.
  int32_t GetIndex(const TZqCharAttr& ca) const;
  void GetCharAttr(int32_t index, TZqCharAttr& ca) const;

  // Raw value of one code; writing a negative value deletes it.
  static bool GetValue(const TZqCharAttr& ca, int32_t code, int32_t& value);
  // Because negative means delete, a caller cannot store a negative number under a code. Passing
  // -1 is the way to unset one.
  static void SetValue(TZqCharAttr& ca, int32_t code, int32_t value);

  // Colour codes through the document palette; clNone deletes.
  bool GetColorValue(const TZqCharAttr& ca, int32_t code, TColor& color) const;
  void SetColorValue(TZqCharAttr& ca, int32_t code, TColor color) const;
  // A colour text; an empty text deletes.
  void SetColorStringValue(TZqCharAttr& ca, int32_t code, const UnicodeString& colorName) const;

  // The second argument says which of the bits selected by the first are to be on, so both are
  // needed to switch a style off: mask 4 with on 0 addresses bit 4 and leaves it unset.
  static void SetCharStyles(TZqCharAttr& ca, int32_t ZqSTY_mask, int32_t ZqSTY_on);
  static void IncludeStyle(TZqCharAttr& ca, int32_t element);
  static void ExcludeStyle(TZqCharAttr& ca, int32_t element);

  static bool GetFont(const TZqCharAttr& ca, int32_t& fontNr);
  static void SetFont(TZqCharAttr& ca, int32_t fontNr);
  // A record holds a font number, not a name, so the two name methods need the font table of the
  // properties, while GetFont and SetFont do not.
  bool GetFontName(const TZqCharAttr& ca, UnicodeString& fontName) const;
  void SetFontName(TZqCharAttr& ca, const UnicodeString& fontName) const;
  static bool GetFontCharset(const TZqCharAttr& ca, int32_t& charSet);
  static void SetFontCharSet(TZqCharAttr& ca, int32_t charSet);
  // Points; a negative size deletes, 0 is stored.
  static bool GetFontSize(const TZqCharAttr& ca, float& fontSize);
  static void SetFontSize(TZqCharAttr& ca, float size);
  static bool GetCharWidth(const TZqCharAttr& ca, int32_t& charwidthPC);
  static void SetCharWidth(TZqCharAttr& ca, int32_t charwidthPC);
  static bool GetTextEffect(const TZqCharAttr& ca, int32_t& mode);
  static void SetTextEffect(TZqCharAttr& ca, int32_t mode);
  static bool GetColorNr(const TZqCharAttr& ca, int32_t& colorNr);
  static void SetColorNr(TZqCharAttr& ca, int32_t colorNr);
  // Returns the colour itself, where GetColorNr returns the palette number that the record stores.
  // The number has a meaning only together with the palette of the same properties.
  bool GetColor(const TZqCharAttr& ca, TColor& color) const;
  void SetColor(TZqCharAttr& ca, TColor color) const;
  void SetColorString(TZqCharAttr& ca, const UnicodeString& colorName) const;
  static bool GetBGColorNr(const TZqCharAttr& ca, int32_t& colorNr);
  static void SetBGColorNr(TZqCharAttr& ca, int32_t colorNr);
  bool GetBGColor(const TZqCharAttr& ca, TColor& color) const;
  void SetBGColor(TZqCharAttr& ca, TColor color) const;
  void SetBGColorString(TZqCharAttr& ca, const UnicodeString& colorName) const;
  static bool GetCharSpacing(const TZqCharAttr& ca, int32_t& distanceTW);
  static void SetCharSpacing(TZqCharAttr& ca, int32_t distanceTW);
  static bool GetCharLevel(const TZqCharAttr& ca, int32_t& charlevelPC);
  static void SetCharLevel(TZqCharAttr& ca, int32_t charlevelPC);
  static bool GetHighlightMode(const TZqCharAttr& ca, int32_t& mode);
  static void SetHighlightMode(TZqCharAttr& ca, int32_t mode);
  static bool GetUnderlineMode(const TZqCharAttr& ca, int32_t& mode);
  static void SetUnderlineMode(TZqCharAttr& ca, int32_t mode);
  static bool GetUnderlineColorNr(const TZqCharAttr& ca, int32_t& colorNr);
  static void SetUnderlineColorNr(TZqCharAttr& ca, int32_t colorNr);
  bool GetUnderlineColor(const TZqCharAttr& ca, TColor& color) const;
  void SetUnderlineColor(TZqCharAttr& ca, TColor color) const;
  void SetUnderlineColorString(TZqCharAttr& ca, const UnicodeString& colorName) const;
  static bool GetTextLanguage(const TZqCharAttr& ca, int32_t& mode);
  static void SetTextLanguage(TZqCharAttr& ca, int32_t mode);
  static bool GetCharStyleSheet(const TZqCharAttr& ca, int32_t& styleNr);
  static void SetCharStyleSheet(TZqCharAttr& ca, int32_t styleNr);

private:
  // Not owned.
  TZqRTFProps* FRTFProps;
};
