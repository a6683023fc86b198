// Fonts and text metrics of the drawing layer.
//
// A font object (TGdiFont, handle HFONT) is created from a LOGFONTW. The face
// name is resolved through fontconfig, with a fixed substitution table for the
// common document faces, and every metric comes from the font file itself
// (OS/2, hhea, hmtx and head tables through FreeType, unhinted), so that text
// measures the same on every machine and at every zoom.
//
// All measurements are in the logical units of the font height: a font made
// with lfHeight -1000 measures in thousandths of an em whatever the device
// context's mapping or transform.
//
// Width rounding, fixed once for the whole system: a glyph whose hmtx
// advance is a font units measures, at em height E (logical units, possibly
// fractional for cell heights) and horizontal stretch s (1 unless lfWidth
// asks otherwise),
//   width = floor(a * k + b + 0.5),  k = E * s / unitsPerEm,
// in IEEE double precision, where b is the widening of simulated bold (E/24,
// else 0). Text extents are sums of these integers, with no pair kerning.
// A character the face lacks measures (and draws) with the glyph of the
// installed face that has it, at the same em height (see FontFor).
// Vertical metrics round the same way (halves up) from the OS/2 and hhea
// values scaled by E / unitsPerEm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi_object.h"
#include "platform/rtl/types.h"

// FreeType and cairo handles, declared here so that users of this header do
// not need those libraries' include paths.
typedef struct FT_FaceRec_* FT_Face;
typedef struct _cairo_font_face cairo_font_face_t;

class TDeviceContext;
using HDC = TDeviceContext*;

// ---------------------------------------------------------------------------
// Geometry records shared with the device contexts.

struct POINT {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const SIZE&, const SIZE&) = default;
};

// Right and bottom lie outside the rectangle.
struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const RECT&, const RECT&) = default;
};

// ---------------------------------------------------------------------------
// Constants.

constexpr int LF_FACESIZE = 32;
constexpr int LF_FULLFACESIZE = 64;

// Character sets.
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t SYMBOL_CHARSET = 2;
constexpr uint8_t MAC_CHARSET = 77;
constexpr uint8_t SHIFTJIS_CHARSET = 128;
constexpr uint8_t HANGEUL_CHARSET = 129;
constexpr uint8_t HANGUL_CHARSET = 129;
constexpr uint8_t JOHAB_CHARSET = 130;
constexpr uint8_t GB2312_CHARSET = 134;
constexpr uint8_t CHINESEBIG5_CHARSET = 136;
constexpr uint8_t GREEK_CHARSET = 161;
constexpr uint8_t TURKISH_CHARSET = 162;
constexpr uint8_t VIETNAMESE_CHARSET = 163;
constexpr uint8_t HEBREW_CHARSET = 177;
constexpr uint8_t ARABIC_CHARSET = 178;
constexpr uint8_t BALTIC_CHARSET = 186;
constexpr uint8_t RUSSIAN_CHARSET = 204;
constexpr uint8_t THAI_CHARSET = 222;
constexpr uint8_t EASTEUROPE_CHARSET = 238;
constexpr uint8_t OEM_CHARSET = 255;

// Weights.
constexpr int32_t FW_DONTCARE = 0;
constexpr int32_t FW_THIN = 100;
constexpr int32_t FW_EXTRALIGHT = 200;
constexpr int32_t FW_ULTRALIGHT = 200;
constexpr int32_t FW_LIGHT = 300;
constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_REGULAR = 400;
constexpr int32_t FW_MEDIUM = 500;
constexpr int32_t FW_SEMIBOLD = 600;
constexpr int32_t FW_DEMIBOLD = 600;
constexpr int32_t FW_BOLD = 700;
constexpr int32_t FW_EXTRABOLD = 800;
constexpr int32_t FW_ULTRABOLD = 800;
constexpr int32_t FW_HEAVY = 900;
constexpr int32_t FW_BLACK = 900;

// Output precision, clip precision and quality (recorded, not interpreted).
constexpr uint8_t OUT_DEFAULT_PRECIS = 0;
constexpr uint8_t OUT_STRING_PRECIS = 1;
constexpr uint8_t OUT_CHARACTER_PRECIS = 2;
constexpr uint8_t OUT_STROKE_PRECIS = 3;
constexpr uint8_t OUT_TT_PRECIS = 4;
constexpr uint8_t OUT_DEVICE_PRECIS = 5;
constexpr uint8_t OUT_RASTER_PRECIS = 6;
constexpr uint8_t OUT_TT_ONLY_PRECIS = 7;
constexpr uint8_t OUT_OUTLINE_PRECIS = 8;
constexpr uint8_t CLIP_DEFAULT_PRECIS = 0;
constexpr uint8_t CLIP_CHARACTER_PRECIS = 1;
constexpr uint8_t CLIP_STROKE_PRECIS = 2;
constexpr uint8_t CLIP_LH_ANGLES = 16;
constexpr uint8_t DEFAULT_QUALITY = 0;
constexpr uint8_t DRAFT_QUALITY = 1;
constexpr uint8_t PROOF_QUALITY = 2;
constexpr uint8_t NONANTIALIASED_QUALITY = 3;
constexpr uint8_t ANTIALIASED_QUALITY = 4;
constexpr uint8_t CLEARTYPE_QUALITY = 5;

// Pitch and family of LOGFONTW.lfPitchAndFamily.
constexpr uint8_t DEFAULT_PITCH = 0;
constexpr uint8_t FIXED_PITCH = 1;
constexpr uint8_t VARIABLE_PITCH = 2;
constexpr uint8_t FF_DONTCARE = 0x00;
constexpr uint8_t FF_ROMAN = 0x10;
constexpr uint8_t FF_SWISS = 0x20;
constexpr uint8_t FF_MODERN = 0x30;
constexpr uint8_t FF_SCRIPT = 0x40;
constexpr uint8_t FF_DECORATIVE = 0x50;

// Bits of TEXTMETRICW.tmPitchAndFamily. TMPF_FIXED_PITCH set means the font
// is NOT fixed-pitch, as the name has always (mis)stated.
constexpr uint8_t TMPF_FIXED_PITCH = 0x01;
constexpr uint8_t TMPF_VECTOR = 0x02;
constexpr uint8_t TMPF_TRUETYPE = 0x04;
constexpr uint8_t TMPF_DEVICE = 0x08;

// GetGlyphIndicesW.
constexpr uint32_t GGI_MARK_NONEXISTING_GLYPHS = 0x0001;

// GetGlyphOutlineW formats and outline record kinds.
constexpr uint32_t GGO_METRICS = 0;
constexpr uint32_t GGO_BITMAP = 1;
constexpr uint32_t GGO_NATIVE = 2;
constexpr uint32_t GGO_BEZIER = 3;
constexpr uint32_t GGO_GLYPH_INDEX = 0x0080;
constexpr uint32_t GGO_UNHINTED = 0x0100;
constexpr uint32_t TT_POLYGON_TYPE = 24;
constexpr uint16_t TT_PRIM_LINE = 1;
constexpr uint16_t TT_PRIM_QSPLINE = 2;
constexpr uint16_t TT_PRIM_CSPLINE = 3;

// Failure answer of the size-returning calls (GetFontData, GetGlyphOutlineW).
constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;

// GLYPHSET.flAccel.
constexpr uint32_t GS_8BIT_INDICES = 0x0001;

// Stock fonts (GetStockObject numbers).
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// Builds a GetFontData table tag from its four characters ("OS/2" etc.).
constexpr uint32_t FontTableTag(char a, char b, char c, char d) {
  // GetFontData takes the tag as the four bytes in file order read as a
  // little-endian number.
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
// Table tag asking GetFontData for the whole font collection file.
constexpr uint32_t TTCF_TABLE_TAG = FontTableTag('t', 't', 'c', 'f');

// ---------------------------------------------------------------------------
// Records, with the Windows layout.

struct LOGFONTW {
  int32_t lfHeight;
  int32_t lfWidth;
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char16_t lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92, "LOGFONTW is stored in metafiles");

struct TEXTMETRICW {
  int32_t tmHeight;
  int32_t tmAscent;
  int32_t tmDescent;
  int32_t tmInternalLeading;
  int32_t tmExternalLeading;
  int32_t tmAveCharWidth;
  int32_t tmMaxCharWidth;
  int32_t tmWeight;
  int32_t tmOverhang;
  int32_t tmDigitizedAspectX;
  int32_t tmDigitizedAspectY;
  char16_t tmFirstChar;
  char16_t tmLastChar;
  char16_t tmDefaultChar;
  char16_t tmBreakChar;
  uint8_t tmItalic;
  uint8_t tmUnderlined;
  uint8_t tmStruckOut;
  uint8_t tmPitchAndFamily;
  uint8_t tmCharSet;
};

struct PANOSE {
  uint8_t bFamilyType;
  uint8_t bSerifStyle;
  uint8_t bWeight;
  uint8_t bProportion;
  uint8_t bContrast;
  uint8_t bStrokeVariation;
  uint8_t bArmStyle;
  uint8_t bLetterform;
  uint8_t bMidline;
  uint8_t bXHeight;
};

// The name fields (otmpFamilyName ...) hold byte offsets from the start of
// the record to zero-terminated UTF-16 strings that follow it in the same
// buffer, as GetOutlineTextMetricsW writes them.
struct OUTLINETEXTMETRICW {
  uint32_t otmSize;
  TEXTMETRICW otmTextMetrics;
  uint8_t otmFiller;
  PANOSE otmPanoseNumber;
  uint32_t otmfsSelection;
  // Bit 0: the font's licence forbids embedding; bit 1: it may be embedded
  // for viewing and printing only.
  uint32_t otmfsType;
  int32_t otmsCharSlopeRise;
  int32_t otmsCharSlopeRun;
  int32_t otmItalicAngle;  // tenths of a degree, negative leaning right
  uint32_t otmEMSquare;
  int32_t otmAscent;
  int32_t otmDescent;
  uint32_t otmLineGap;
  uint32_t otmsCapEmHeight;
  uint32_t otmsXHeight;
  RECT otmrcFontBox;
  int32_t otmMacAscent;
  int32_t otmMacDescent;
  uint32_t otmMacLineGap;
  uint32_t otmusMinimumPPEM;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  uint32_t otmsStrikeoutSize;
  int32_t otmsStrikeoutPosition;
  int32_t otmsUnderscoreSize;
  int32_t otmsUnderscorePosition;
  uintptr_t otmpFamilyName;
  uintptr_t otmpFaceName;
  uintptr_t otmpStyleName;
  uintptr_t otmpFullName;
};

struct ABC {
  int32_t abcA;
  uint32_t abcB;
  int32_t abcC;
};

struct GLYPHMETRICS {
  uint32_t gmBlackBoxX;
  uint32_t gmBlackBoxY;
  POINT gmptGlyphOrigin;
  int16_t gmCellIncX;
  int16_t gmCellIncY;
};

// 16.16 fixed-point number and the transformation matrix of GetGlyphOutlineW.
struct FIXED {
  uint16_t fract;
  int16_t value;
};
struct MAT2 {
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
};
struct POINTFX {
  FIXED x;
  FIXED y;
};
struct TTPOLYGONHEADER {
  uint32_t cb;  // bytes of this contour, header included
  uint32_t dwType;
  POINTFX pfxStart;
};
struct TTPOLYCURVE {
  uint16_t wType;
  uint16_t cpfx;
  POINTFX apfx[1];
};

struct WCRANGE {
  char16_t wcLow;
  uint16_t cGlyphs;
};
// Variable-length record: cRanges entries start at `ranges`. Use
// GlyphSetRange to reach entries past the first.
struct GLYPHSET {
  uint32_t cbThis;
  uint32_t flAccel;
  uint32_t cGlyphsSupported;
  uint32_t cRanges;
  WCRANGE ranges[1];
};
inline WCRANGE* GlyphSetRange(GLYPHSET* set, uint32_t index) {
  return reinterpret_cast<WCRANGE*>(reinterpret_cast<char*>(set) + offsetof(GLYPHSET, ranges) +
                                    index * sizeof(WCRANGE));
}

// One step of a glyph outline in logical units, y growing downwards from
// the baseline as device contexts draw.
struct TGlyphPathPoint {
  enum Kind : uint8_t { MoveTo, LineTo, CubicTo, Close };
  Kind kind;
  double x[3];  // CubicTo uses all three (two controls, end); others x[0]
  double y[3];
};

// ---------------------------------------------------------------------------
// Font objects.

class TFontFace;

class TGdiFont : public TGdiObject {
public:
  // Resolves the face and computes the metrics. An unknown face falls back
  // to the family fontconfig chooses; EFontError only when no usable font
  // is installed at all.
  explicit TGdiFont(const LOGFONTW& logFont);
  ~TGdiFont() override;

  uint32_t ObjectType() const override { return OBJ_FONT; }
  const LOGFONTW& LogFont() const { return FLogFont; }

  // The face name GetTextFaceW answers: the requested name when one of the
  // substitutions stood in for it, else the family found.
  const UnicodeString& FaceName() const { return FFaceName; }
  // The family of the font file actually used ("Liberation Sans").
  const UnicodeString& FamilyName() const;
  // The file and face index within it.
  const std::string& FileName() const;
  uint32_t FaceIndex() const;

  // Shared FreeType face (never null); its size is not set per font, so
  // callers that render ask cairo for a scaled font of EmSize().
  FT_Face Face() const;
  // cairo face over the same FreeType face, with synthetic bold or oblique
  // when the request asked for a style the file does not have. Owned by the
  // face cache; callers take their own reference if they keep it.
  cairo_font_face_t* CairoFontFace() const;

  // Em height in logical units (may be fractional for a positive lfHeight).
  double EmSize() const { return FEmSize; }
  // Horizontal stretch factor from lfWidth (1 when lfWidth is 0).
  double WidthScale() const { return FWidthScale; }
  bool SimulatedBold() const { return FSimulatedBold; }
  bool SimulatedItalic() const { return FSimulatedItalic; }
  // True for a font with a symbol character map (tmCharSet 2).
  bool IsSymbolFont() const;

  // Glyph for a character, 0 when the font has none. Symbol fonts take
  // their 8-bit codes at U+0000-U+00FF and at U+F000-U+F0FF alike.
  uint32_t GlyphIndex(char32_t ch) const;
  // Unhinted advance of a glyph in logical units.
  double GlyphAdvance(uint32_t glyph) const;
  // Integer advance of a glyph as the width functions report it (rounded
  // once, see the top of this file; simulated bold adds one unit).
  int32_t GlyphWidth(uint32_t glyph) const;
  // Integer advance of a character. Characters of the Basic Multilingual
  // Plane come from a lazily filled table.
  int32_t CharWidth(char32_t ch) const;
  // A, B and C widths of a glyph (integers; A + B + C equals GlyphWidth).
  ABC GlyphABC(uint32_t glyph) const;
  // A, B and C widths of a character, from the font that draws it.
  ABC CharABC(char32_t ch) const;

  // The font that draws a character: this one when its face has it, else
  // a font of the same em size and stretch over the installed face that
  // has it (see font_fallback.h), else this one with its missing glyph.
  // Widths, outlines and text output all take characters from it; glyph
  // indexes and text metrics stay this font's own. The fallback fonts live
  // as long as this one.
  const TGdiFont& FontFor(char32_t ch) const;
  // True for a font made by FontFor for a fallback face.
  bool IsFallback() const { return FBase != nullptr; }
  // The glyph indexes the last placement answered (GetCharacterPlacementW)
  // with the font of each, kept when some came from fallback fonts: text
  // output of exactly those glyph indexes draws each from its own font.
  void RememberPlacement(std::vector<uint32_t> glyphs, std::vector<const TGdiFont*> fonts) const;
  // The fonts of the remembered placement when `glyphs` are its glyphs,
  // else null.
  const std::vector<const TGdiFont*>* PlacementFonts(const char16_t* glyphs, size_t count) const;

  const TEXTMETRICW& TextMetrics() const { return FTextMetrics; }
  // Outline metrics without the trailing names (otmSize is the size the
  // full record with names needs).
  OUTLINETEXTMETRICW OutlineMetrics() const;

  // Text measuring: the sum of the character widths (no pair kerning), and
  // the cumulative extent after each UTF-16 code unit (a surrogate pair's
  // width counts at its first unit and both units share the extent).
  int32_t TextWidth(std::u16string_view text) const;
  void PartialExtents(std::u16string_view text, std::vector<int32_t>& extents) const;

  // The outline of a glyph as moves, lines and cubic curves in logical units.
  // Returns false for a glyph the font does not have.
  bool GlyphPath(uint32_t glyph, std::vector<TGlyphPathPoint>& path) const;

  // Font file bytes: the whole standalone font for table 0, one table by its
  // tag, or the whole collection for TTCF_TABLE_TAG. Answers the number of
  // bytes available from `offset` (copying at most `size` into `buffer` when
  // given), or GDI_ERROR for a missing table or an offset past its end.
  uint32_t FontData(uint32_t table, uint32_t offset, void* buffer, uint32_t size) const;

  const TFontFace& FontFace() const { return *FFace; }

private:
  // A fallback font of `base` over `face`.
  TGdiFont(const TGdiFont& base, std::shared_ptr<TFontFace> face);
  void ComputeMetrics();
  int32_t Scaled(double fontUnits) const;   // vertical, rounded
  int32_t ScaledX(double fontUnits) const;  // horizontal, rounded
  void FillWidthBlock(size_t block) const;

  LOGFONTW FLogFont;
  UnicodeString FFaceName;
  std::shared_ptr<TFontFace> FFace;
  double FEmSize = 0;
  double FWidthScale = 1;
  double FScaleY = 0;     // logical units per font unit
  double FScaleX = 0;     // the same with the horizontal stretch
  double FBoldExtra = 0;  // advance added by simulated bold, logical units
  bool FSimulatedBold = false;
  bool FSimulatedItalic = false;
  TEXTMETRICW FTextMetrics{};
  // Integer widths of BMP characters in blocks of 256, filled on first use.
  mutable std::vector<std::unique_ptr<int32_t[]>> FWidthBlocks;
  // Fallback fonts: the font they stand in for (null for a selectable
  // font), the weight and slant asked for, and those made so far.
  const TGdiFont* FBase = nullptr;
  int32_t FRequestedWeight = 400;
  bool FRequestedItalic = false;
  mutable std::vector<std::unique_ptr<TGdiFont>> FFallbacks;
  mutable std::vector<uint32_t> FPlacedGlyphs;
  mutable std::vector<const TGdiFont*> FPlacedFonts;
};

using HFONT = TGdiFont*;

// Creates a font object; the caller owns it and frees it with DeleteObject.
// Answers nullptr for a null record or when no usable font is installed.
HFONT CreateFontIndirectW(const LOGFONTW* logFont);
// The stock fonts, created on first use and shared (they survive
// DeleteObject). Answers nullptr for a number that is not a stock font.
HFONT GetStockFont(int index);
// Frees the stock fonts and the face cache (shut-down).
void ReleaseFontCaches();

// ---------------------------------------------------------------------------
// Font-level queries. Each works on a font object in its logical units; the
// HDC forms below apply them to the font selected into the device context.

bool GetTextMetrics(const TGdiFont& font, TEXTMETRICW* metrics);
int GetTextFace(const TGdiFont& font, int count, char16_t* faceName);
uint32_t GetOutlineTextMetrics(const TGdiFont& font, uint32_t size, OUTLINETEXTMETRICW* metrics);
bool GetTextExtentPoint32(const TGdiFont& font, const char16_t* text, int count, SIZE* size);
bool GetTextExtentExPoint(const TGdiFont& font, const char16_t* text, int count, int maxExtent,
                          int* fit, int* partialExtents, SIZE* size);
bool GetCharWidth32(const TGdiFont& font, uint32_t first, uint32_t last, int32_t* widths);
// Widths of 8-bit codes, each read through the code page of the font's
// character set (symbol fonts take the codes as they are).
bool GetCharWidthA(const TGdiFont& font, uint32_t first, uint32_t last, int32_t* widths);
bool GetCharABCWidths(const TGdiFont& font, uint32_t first, uint32_t last, ABC* widths);
uint32_t GetGlyphIndices(const TGdiFont& font, const char16_t* text, int count, uint16_t* glyphs,
                         uint32_t flags);
uint32_t GetFontUnicodeRanges(const TGdiFont& font, GLYPHSET* glyphSet);
uint32_t GetGlyphOutline(const TGdiFont& font, uint32_t ch, uint32_t format, GLYPHMETRICS* metrics,
                         uint32_t size, void* buffer, const MAT2* matrix);
uint32_t GetFontData(const TGdiFont& font, uint32_t table, uint32_t offset, void* buffer,
                     uint32_t size);

// ---------------------------------------------------------------------------
// Device-context forms (Windows names and answers).

bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
int GetTextFaceW(HDC dc, int count, char16_t* faceName);
uint32_t GetOutlineTextMetricsW(HDC dc, uint32_t size, OUTLINETEXTMETRICW* metrics);
bool GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size);
bool GetTextExtentExPointW(HDC dc, const char16_t* text, int count, int maxExtent, int* fit,
                           int* partialExtents, SIZE* size);
bool GetCharWidth32W(HDC dc, uint32_t first, uint32_t last, int32_t* widths);
bool GetCharWidthW(HDC dc, uint32_t first, uint32_t last, int32_t* widths);
bool GetCharWidthA(HDC dc, uint32_t first, uint32_t last, int32_t* widths);
bool GetCharABCWidthsW(HDC dc, uint32_t first, uint32_t last, ABC* widths);
uint32_t GetGlyphIndicesW(HDC dc, const char16_t* text, int count, uint16_t* glyphs,
                          uint32_t flags);
uint32_t GetFontUnicodeRanges(HDC dc, GLYPHSET* glyphSet);
uint32_t GetGlyphOutlineW(HDC dc, uint32_t ch, uint32_t format, GLYPHMETRICS* metrics,
                          uint32_t size, void* buffer, const MAT2* matrix);
uint32_t GetFontData(HDC dc, uint32_t table, uint32_t offset, void* buffer, uint32_t size);

// ---------------------------------------------------------------------------
// Complex script placement (bidirectional order through ICU, glyph shaping
// through HarfBuzz).

// GetFontLanguageInfo answers and GetCharacterPlacementW flags.
constexpr uint32_t GCP_DBCS = 0x0001;
constexpr uint32_t GCP_REORDER = 0x0002;
constexpr uint32_t GCP_USEKERNING = 0x0008;
constexpr uint32_t GCP_GLYPHSHAPE = 0x0010;
constexpr uint32_t GCP_LIGATE = 0x0020;
constexpr uint32_t GCP_DIACRITIC = 0x0100;
constexpr uint32_t GCP_KASHIDA = 0x0400;
constexpr uint32_t GCP_ERROR = 0x8000;
constexpr uint32_t FLI_MASK = 0x103B;
constexpr uint32_t GCP_DISPLAYZWG = 0x00400000;
// nMaxFit counts the characters that fit within maxExtent.
constexpr uint32_t GCP_MAXEXTENT = 0x00100000;
constexpr uint32_t GCP_CLASSIN = 0x00080000;
constexpr uint32_t FLI_GLYPHS = 0x00040000;
// Input classes of GCP_RESULTSW.lpClass (with GCP_CLASSIN).
constexpr uint8_t GCPCLASS_LATIN = 1;
constexpr uint8_t GCPCLASS_HEBREW = 2;
constexpr uint8_t GCPCLASS_ARABIC = 2;
constexpr uint8_t GCPCLASS_NEUTRAL = 3;
constexpr uint8_t GCPCLASS_LOCALNUMBER = 4;
constexpr uint8_t GCPCLASS_LATINNUMBER = 5;
constexpr uint8_t GCPCLASS_POSTBOUNDRTL = 0x10;
constexpr uint8_t GCPCLASS_POSTBOUNDLTR = 0x20;
constexpr uint8_t GCPCLASS_PREBOUNDRTL = 0x40;
constexpr uint8_t GCPCLASS_PREBOUNDLTR = 0x80;

// Placement results. lpOrder and lpClass hold one entry per character (the
// count passed in); lpGlyphs and lpDx hold nGlyphs entries, a size the
// caller gives on entry. Shaping may make more glyphs than characters
// (decompositions) or fewer (ligatures); when the glyph arrays are too
// small the call fails and nGlyphs tells how many entries they need.
struct GCP_RESULTSW {
  uint32_t lStructSize = sizeof(GCP_RESULTSW);
  char16_t* lpOutString = nullptr;
  uint32_t* lpOrder = nullptr;
  int32_t* lpDx = nullptr;
  int32_t* lpCaretPos = nullptr;
  char* lpClass = nullptr;
  char16_t* lpGlyphs = nullptr;
  uint32_t nGlyphs = 0;
  int32_t nMaxFit = 0;
};

// What the font offers for complex text: GCP_REORDER for fonts with
// Hebrew or Arabic letters, GCP_GLYPHSHAPE and GCP_LIGATE for fonts with
// glyph substitutions, GCP_USEKERNING for fonts with pair positioning or
// a kern table, GCP_DIACRITIC for fonts that place marks. GCP_ERROR
// without a font.
uint32_t GetFontLanguageInfo(const TGdiFont& font);
uint32_t GetFontLanguageInfo(HDC dc);
// Orders the characters visually (paragraph direction: right to left when
// GCP_CLASSIN gives the first character a right-to-left pre- or post-bound
// class, else taken from the text) and shapes each directional run. Glyphs
// and advances come in visual order, left to right; lpOrder[i] is the slot
// of the first glyph of character i's cluster. Kerning is applied only with
// GCP_USEKERNING and ligatures only with GCP_LIGATE; the shaping forms of a
// script are always applied. Answers the width and height of the placed
// text (width in the low 16 bits, height in the high 16 bits), 0 on
// failure.
uint32_t GetCharacterPlacementW(HDC dc, const char16_t* text, int count, int maxExtent,
                                GCP_RESULTSW* results, uint32_t flags);
uint32_t GetCharacterPlacement(const TGdiFont& font, const char16_t* text, int count,
                               int maxExtent, GCP_RESULTSW* results, uint32_t flags);
