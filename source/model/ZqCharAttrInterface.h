// One vocabulary for reading and changing character attributes wherever
// they live: at the cursor, over a selection, in a stand-alone record or in
// a record a document owns. Descendants provide five primitives (read,
// write and delete one character code, the document properties, bringing
// the attributes up to date); everything else is built on them here.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqTextStyle.h"

class TZqRTFProps;
class TZqStoredCharAttrInterface;

using TOneWrtStyles = TSet<TOneWrtStyle, afsUserdefined>;

// The bit of a style element (taken modulo 128) in codes 6 and 7; 0 for
// elements beyond the 16 bits.
int32_t ZqStyleElementBit(int32_t element);

// Letter spacing in twips as code 10 keeps it: d for 1..32767, 32768 + |d|
// for a negative distance; -1 (delete) for 0. Distances are capped at
// 32767 either way.
int32_t ZqEncodeCharSpacing(int32_t distanceTW);
int32_t ZqDecodeCharSpacing(int32_t stored);

// The style merge rule of codes 6 (defined bits) and 7 (bits on): mask
// joins the defined bits, and within mask the bits of on are switched on
// and the others off. Both codes are set while any bit is defined.
void ZqMergeCharStyles(TZqCharAttr& ca, int32_t mask, int32_t on);

// Every code that inner has, outer has too, with the same value, or for
// codes 6 and 7 at least the same bits.
bool ZqCharAttrContains(const TZqCharAttr& outer, const TZqCharAttr& inner);

// Attributes carried between interfaces whose document properties may
// differ: the font and colours travel by value, the rest raw.
struct TZqAbstractCharAttrStore {
  UnicodeString FontName;
  TColor FontColor = clNone;    // clNone when not set
  TColor FontBGColor = clNone;  // clNone when not set
  uint32_t props = 0;           // bit c - 1: code c is present
  int32_t Values[16] = {};      // code c in entry c - 1
};

class TZqAbstractCharAttrInterface : public TObject {
public:
  TZqAbstractCharAttrInterface() = default;
  TZqAbstractCharAttrInterface(const TZqAbstractCharAttrInterface&) = delete;
  TZqAbstractCharAttrInterface& operator=(const TZqAbstractCharAttrInterface&) = delete;

  // ------------------------------------------------- virtual operations
  // The attribute-cache index that stands for the current attributes.
  virtual uint32_t GetCharAttr();
  virtual void SetCharAttr(uint32_t index);
  // The value of one code; false when it is not set.
  virtual bool ReadValue(int32_t code, int32_t& value) = 0;
  // A negative value deletes the code.
  virtual void WriteValue(int32_t code, int32_t value) = 0;
  virtual void DeleteValue(int32_t code) = 0;
  // The properties that resolve font and colour indexes.
  virtual TZqRTFProps* RTFProps() = 0;
  // Brings the reported attributes up to date; true when there are any.
  virtual bool ReadCharAttr(bool force);
  // Sets a colour code from a colour text; an empty text deletes it.
  virtual void SetColorStringValue(int32_t code, const UnicodeString& colorName);
  virtual void Clear();
  // Clears, then sets the font name (when not empty), the colour (when not
  // 0: black cannot be given) and the size (when not 0).
  virtual void Clear(const UnicodeString& fontName, TColor fontColor, float fontSize);
  virtual void BeginUpdate();
  // Takes the character codes of a store (nullptr: clears).
  virtual void Assign(TZqTextStyle* sourceStyle);
  virtual void Assign(TZqAbstractCharAttrInterface* sourceAttr);
  // True when the batch was applied.
  virtual bool EndUpdate();
  virtual void SetCharStyles(int32_t ZqSTY_mask, int32_t ZqSTY_on) = 0;
  // Defines the element and switches it on (off).
  virtual void IncludeStyle(int32_t element);
  virtual void ExcludeStyle(int32_t element);
  // Forgets the element; forced: defines it off.
  virtual void UndefineStyle(int32_t element, bool forced);
  virtual void IncludeStyles(const TOneWrtStyles& elements);
  // Forgets the elements (they end up undefined, not defined off).
  virtual void ExcludeStyles(const TOneWrtStyles& elements);
  virtual void ASet(int32_t code, int32_t value);
  virtual bool AGet(int32_t code, int32_t& value);
  // Font name, size, colour and bold, italic and underline to a font.
  virtual void AssignTo(TFont& aTFont);

  void ADel(int32_t code) { DeleteValue(code); }

  // ---------------------------------------------------- typed accessors
  // Getters answer false, and leave the output alone, when the code is
  // not set.
  bool GetFont(int32_t& fontNr);
  void SetFont(int32_t fontNr);
  bool GetFontName(UnicodeString& fontName);
  bool GetFontName(AnsiString& fontName);  // UTF-8
  // Adds the name to the document's fonts; an empty name deletes the font.
  // A symbol charset (2) becomes the default charset (1).
  void SetFontName(const UnicodeString& fontName);
  bool GetFontCharset(int32_t& charSet);
  // Skipped when the charset equals the one written last.
  void SetFontCharSet(int32_t charSet);
  // Points.
  bool GetFontSize(float& fontSize);
  void SetFontSize(float size);
  bool GetCharWidth(int32_t& charwidthPC);
  void SetCharWidth(int32_t charwidthPC);
  bool GetTextEffect(int32_t& mode);
  void SetTextEffect(int32_t mode);
  bool GetCharEffect(int32_t& effect);
  void SetCharEffect(int32_t effect);
  // Bold, italic, underline and strike-out from code 7 alone.
  bool GetFontStyle(TFontStyles& fontStyle);
  void SetFontStyle(const TFontStyles& fontStyle);
  bool GetColorNr(int32_t& colorNr);
  void SetColorNr(int32_t colorNr);
  bool GetColor(TColor& color);
  void SetColor(TColor color);
  void SetColorString(const UnicodeString& colorName);
  bool GetBGColorNr(int32_t& colorNr);
  void SetBGColorNr(int32_t colorNr);
  bool GetBGColor(TColor& color);
  void SetBGColor(TColor color);
  void SetBGColorString(const UnicodeString& colorName);
  bool GetCharSpacing(int32_t& distanceTW);
  void SetCharSpacing(int32_t distanceTW);
  bool GetCharLevel(int32_t& charlevelPC);
  void SetCharLevel(int32_t charlevelPC);
  bool GetHighlightMode(int32_t& mode);
  void SetHighlightMode(int32_t mode);
  bool GetUnderlineMode(int32_t& mode);
  void SetUnderlineMode(int32_t mode);
  bool GetUnderlineColorNr(int32_t& colorNr);
  void SetUnderlineColorNr(int32_t colorNr);
  bool GetUnderlineColor(TColor& color);
  void SetUnderlineColor(TColor color);
  bool GetTextLanguage(int32_t& mode);
  void SetTextLanguage(int32_t mode);
  bool GetCharStyleSheet(int32_t& styleNr);
  void SetCharStyleSheet(int32_t styleNr);
  // The number of the paragraph style whose text style is style; nothing
  // when no style has it.
  void SetCharStyleSheet(const TZqTextStyle* style);

  // Colours of a colour code through the document palette; clNone deletes.
  bool GetColorValue(int32_t code, TColor& color);
  void SetColorValue(int32_t code, TColor color);

  // ------------------------------------------- style bits and comparing
  // The defined bits that are on (bits 0-14); false when code 7 is not set.
  bool GetStyles(uint16_t& styles);
  // Collects the styles of several sources: bits already in stylesMask are
  // left to the earlier source.
  bool GetStylesEx(int32_t& stylesOn, int32_t& stylesMask);
  // Defines the bits of value and switches them on; 0 deletes both codes.
  void SetStyles(int32_t value);
  bool HasStyle(int32_t element, bool& yes);
  bool HasAStyle(int32_t element);
  bool HasAttr(int32_t code);
  bool Contains(const TZqCharAttr& otherCA);
  bool Contains(TZqStoredCharAttrInterface* other);
  bool ContainedIn(const TZqCharAttr& otherCA);
  bool ContainedIn(TZqStoredCharAttrInterface* other);
  // Writes the codes that dest lacks.
  void AddTo(TZqAbstractCharAttrInterface* destInterface);
  void AttrSave(TZqAbstractCharAttrStore& store);
  bool AttrLoad(const TZqAbstractCharAttrStore& store);
  // Removes what a style already defines: the font, size and colours, and
  // the style bits it decides.
  bool RemoveRedundantProps(TZqTextStyle* style);
  // The same for the character style of code 16.
  bool RemoveRedundantProps();

  // ------------------------------------------------------- style string
  // The character part of a style string (UTF-8).
  AnsiString AGetZqSS(bool onlyUsePTag, bool abbreviated);
  AnsiString AGetZqSSNoCharSheets(bool abbreviated);
  void ASetZqSS(std::string_view text, bool merge, bool abbreviated);
  void ASetZqSS(const UnicodeString& text, bool merge, bool abbreviated);

  int32_t LastCharASet() const { return FLastCharASet; }

protected:
  // The codes 1 to 16 that ReadValue reports, as a record.
  void ReadRecord(TZqCharAttr& ca);
  // Runs body between BeginUpdate and EndUpdate; the batch is closed also
  // when body raises.
  template <class Body>
  void InBatch(Body&& body);

  int32_t FLastCharASet = -1;

private:
  AnsiString StyleString(bool onlyUsePTag, bool abbreviated, int32_t lastCode);
  // Sets or clears the bits of codes 6 and 7; clearing deletes a code that
  // becomes 0 unless keepZero.
  void ChangeStyleBits(int32_t bits, bool defineOn, bool keepZero);
};

template <class Body>
void TZqAbstractCharAttrInterface::InBatch(Body&& body) {
  BeginUpdate();
  try {
    body();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Numbering found by the paragraph interfaces while reading.
enum TZqNumberingKind : uint8_t { zqHasNumbers, zqHasOutlines };
using TZqNumberingKinds = TSet<TZqNumberingKind, zqHasOutlines>;

// Adds the paragraph operations that the cursor and selection interfaces
// provide; here they do nothing.
class TZqAbstractCharParAttrInterface : public TZqAbstractCharAttrInterface {
public:
  virtual bool AGetBaseStyle(int32_t& styleNr);
  virtual void ASetBaseStyle(int32_t styleNr);
  virtual void AInc(int32_t code, int32_t offset, int32_t minValue);
  virtual void ASetColor(int32_t code, TColor value);
  virtual void ASetAdd(int32_t code, int32_t value);
  virtual void ASetDel(int32_t code, int32_t value);
  virtual void ASetNeutral(int32_t code, int32_t value);
  virtual void ADel(int32_t code);
  virtual int32_t TabstopCount();
  virtual void TabstopGet(int32_t nr, int32_t& value, int32_t& fillColor, TTabFill& fillMode,
                          TTabKind& kind);
  virtual bool TabstopAdd(int32_t value, TTabKind kind, int32_t fillColor, TTabFill fillMode);
  virtual bool TabstopDelete(int32_t value);
  virtual void TabstopMove(int32_t oldValue, int32_t newValue);
  virtual void TabstopClear();
  virtual void SetStyle(int32_t parStyleNr, bool clearParStyles, bool clearCharStyles);
  virtual int32_t GetStyle();

  // Reads the attributes first.
  TZqNumberingKinds Numbering();

  bool FModifyCellsOnly = false;

protected:
  TZqNumberingKinds FNumbering;
};
