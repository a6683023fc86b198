// The fonts of a PDF document: one TZqPDFFont per face, style and character
// set the pages use, with its font descriptor, its widths, its ToUnicode
// map and, when embedded, its font program (shared by every font of the
// same face, style and code page).
//
// ZqPDFDevFonts.cpp loads a font from the drawing layer (face, metrics,
// widths, the code-to-glyph table, whether it becomes a CID font and
// whether it is embedded) and keeps the characters and glyphs the pages
// use. ZqPDFDevFontRegistry.cpp finds or makes the font for a request and
// writes the font dictionaries, descriptors and the shared resource
// dictionary.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevCIDTables.h"

class TZqFontDescriptor;
class TZqPDFFontStream;
class TZQ_TTF_CMAP;
class TVESK_Type3;

// The subset tag of every embedded subset: the same for all fonts and
// documents.
extern const char* const kZqSubsetTag;  // "OSTREV+"

// One font of the document.
class TZqPDFFont : public TZqPDFName {
public:
  // A font whose dictionary body is Value. With AType3 the face is drawn
  // as Type3 glyphs and the font writes no dictionary of its own.
  TZqPDFFont(TZqPDFDevice* AOwner, bool AType3, std::string AValue);
  ~TZqPDFFont() override;

  // Fills the font from the drawing layer: the face actually used comes
  // back in FaceName, its PDF name in PDFName. NoEmbedding keeps the font
  // from being embedded and from becoming a CID font. Style, CharSet,
  // CodePage and lfWidth are set first. Raises when the face gives no
  // outline metrics (the registry then tries "Arial").
  void LoadTTFData(std::u16string& FaceName, std::string& PDFName, bool NoEmbedding,
                   uint32_t ACharSet);

  // Text measurement in the font (widths in the units of Size).
  bool TextWidthArray(const char* Text, int32_t Len, float Factor,
                      std::vector<int32_t>& WidthArray, float Size);
  bool TextWidthArrayW(const char16_t* Text, int32_t Len, float Factor,
                       std::vector<int32_t>& WidthArray, float Size);
  long double TextWidth(const char* Text, int32_t Len, float Size);
  long double TextWidthW(const char16_t* Text, int32_t Len, float Size);

  // The characters and glyphs the pages use (kept for the subset).
  void UsedChars(const char* Text, int32_t Len, const std::vector<uint16_t>& Cids);
  void UsedCharsW(const char16_t* Text, int32_t Len, const std::vector<uint16_t>& Cids);
  // The CID under which the code u (drawn with glyph g) is written; the
  // width of the glyph comes back in w. 0 for a font without a parsed
  // embedded program. u may be a character above U+FFFF. With Shaped, g is
  // a form of the text Shaped (a joined letter or a ligature) that the
  // font's map does not give: the CID is kept by glyph, and its
  // ToUnicode entry is that text.
  int32_t UsedCharGID(uint32_t u, int32_t g, int32_t& w, const std::u16string* Shaped = nullptr);

  // Widths, descriptor, ToUnicode map, CID tables and the dictionary.
  void WriteIt() override;
  // "/F<Nr> <reference>"; for a Type3 font the entries of its Type3 fonts.
  std::string AsReferenceArrayString() override;

  bool IsType3() const { return FType3Font != nullptr || FIsType3; }
  // The descriptor's program with its parsed tables, or nil.
  TZQ_TTF_CMAP* ParsedFont() const;
  bool IsCIDDescriptor() const;

  std::u16string WindowsFontName;
  std::u16string OrgWindowsFontName;
  std::u16string ReplacementName;
  size_t WindowsFontNameLen = 0;
  bool FIsBase14Font = false;
  uint8_t Style = 0;  // bit 0 bold, bit 1 italic
  uint32_t CharSet = 0;
  bool DefaultCharset = false;
  uint32_t FontCharset = 0;
  uint32_t CodePage = 0;
  int32_t Nr = 0;
  // Added by a selection that wrote nothing (text measured, not shown)
  // and named by no content since: such a font stays out of the file.
  bool FMeasuredOnly = false;
  bool ListedInResources() const { return !FMeasuredOnly || IsType3(); }
  int32_t FFirstChar = 0, FLastChar = 0;
  std::unique_ptr<TZqPDFNumArray> FWidth;
  std::unique_ptr<TZqFontDescriptor> FFontDescriptor;
  std::unique_ptr<TZqCMapString> FCMap;
  std::unique_ptr<TZqPDFWArray> FWArray;
  std::unique_ptr<TZqCIDToGID> FCIDToGID;
  bool IsItalicFont = true, IsBoldFont = true;
  uint8_t IsAsianFont = 0;
  // The Type3 builder and the Type3 font objects it wrote (owned); the
  // Type3 writer fills them.
  std::unique_ptr<TObject> FType3Font;
  std::vector<std::unique_ptr<TZqCustomPDFType>> FType3FontElements;
  bool FIsType3 = false;
  uint32_t lfWidth = 0;
  TZqPDFResource* FParentResource = nullptr;
  bool FIsCidFont = false;

  // ====== Type3 fonts (ZqPDFDevType3.cpp)
  // The Type3 builder of a face drawn as Type3; nil for other fonts.
  TVESK_Type3* Type3Builder() const;
  // Writes the glyph streams, ToUnicode maps and Type3 font objects of the
  // face; only the first call writes.
  void WriteType3Fonts();
  // The /Font resource entries of the face's Type3 font objects:
  // "/<Nr> ref /<Nr>_1 ref ..."; "" when none was written.
  std::string Type3ResourceEntries() const;
  bool FType3Written = false;
  // ====== end of Type3 fonts

private:
  void BuildWidths(const std::array<int32_t, 256>& Widths, int32_t AveWidth);
  void BuildCharToIndex(HDC DC, uint32_t ACharSet);
  bool HasParsedFont() const;
  bool Embedded() const;
  int32_t FAveCharWidth = 0;
  std::array<int32_t, 256> FCodeWidths{};
};

// The font descriptor of a font.
class TZqFontDescriptor : public TZqCustomPDFType {
public:
  TZqFontDescriptor(TZqPDFDevice* AOwner, TZqPDFFont* AFont);
  ~TZqFontDescriptor() override;

  std::string AsString() override;
  // The /FontName: the subset tag and FFontName for CID fonts and for
  // embedded fonts that are subset, else FFontName.
  std::string FontName() const;
  // Makes the descriptor one of the predefined CJK fonts (kind 1 to 4).
  void SetAsianFont(uint8_t Kind, const std::string& PDFName, const std::string& StyleSuffix);

  TZqPDFFont* FFont = nullptr;
  std::string FFontName;
  std::string FStyle;
  int32_t FAscent = 0, FHeight = 0, FBaseline = 0, FCapHeight = 0, FDescent = 0, FFlags = 0;
  TZqRect FFontBBox{};
  int32_t FItalicAngle = 0, FStemV = 0, FAvgWidth = 0, FLeading = 0, FMaxWidth = 0,
          FXHeight = 0;
  TZqPDFFontStream* FFontStream = nullptr;  // owned by the device's list
  bool FEmbedded = false;
  std::string FFontStreamReference;
  std::vector<int32_t> FCharToIndex;  // 258 entries
  bool FNoSubsetPossible = false;
  uint8_t FaAsianFont = 0;
  std::unique_ptr<TZqPDFName> FAsianDesc;
  std::unique_ptr<TZqPDFName> FAsianCID;
  uint8_t FIsCIDFont = 0;  // a TZqPDFCidFontMode: 0, 1 or 3
  std::unique_ptr<TZqPDFStream> FCIDSetStream;
};

// The base-14 font a face becomes with zqUseBase14Type1Fonts, from the
// face's PDF name and the style bits ("Courier-BoldOblique", "Helvetica").
std::string ZqBase14FontName(const std::string& PDFName, uint8_t Style);
// The faces whose codes are glyph positions rather than characters:
// "Symbol", "Webdings" and the faces beginning with "Wingdings".
bool ZqIsSymbolFace(const std::u16string& Face);
// The PDF name of a face: spaces, parentheses and control characters
// left out, the letter after a space upper-cased ("TimesNewRoman").
std::string ZqFontPDFName(const std::u16string& Face);
// The bytes of a /CIDSet: bit 7 of byte 0 for CID 0; up to the byte of
// the highest CID.
std::string ZqCIDSetBytes(const std::vector<bool>& Used);
