/*
 * Builds a font object from a LOGFONTW and answers text-measuring queries from the metrics of the
 * font file behind it. A constructor settles the face and the simulated styles first, then runs
 * ComputeMetrics, which sets the em size and the scale factors that later measurements multiply
 * by. Character widths pass through FontFor, which may hand a character to a fallback font owned
 * by the font that was asked. Const methods fill the mutable width and fallback caches as they
 * measure, while the mutex here covers the stock font table. The free functions check their
 * arguments, call the font's methods and fill the caller's records.
 */
#include "platform/gdi/fonts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/gdi/font_face.h"
#include "platform/gdi/font_fallback.h"
#include "platform/gdi/font_matching.h"
#include "platform/rtl/codepages.h"

namespace {

// Cell height of a font made with lfHeight 0.
constexpr double kDefaultCellHeight = 16;
// Largest em height in logical units (far above any page at any resolution).
constexpr double kMaxEmSize = 1 << 22;
// Slant of the synthetic oblique drawn for italic requests of upright
// faces (the shear cairo applies), in tenths of a degree.
constexpr int32_t kSyntheticItalicAngle = -113;
// Simulated bold widens each glyph by this fraction of the em, the amount
// the emboldened outlines grow by.
constexpr double kBoldExtraPerEm = 1.0 / 24.0;

// Character sets with the code page they stand for and the bit of the OS/2
// code-page ranges that declares support for them.
struct TCharsetInfo {
  uint8_t Charset;
  uint32_t CodePage;
  int RangeBit;  // bit in ulCodePageRange1 (32 and up: ulCodePageRange2)
};
// Order matters: ResolveCharset falls back to the first entry the face declares, so ANSI stands at
// the front. The symbol entry has code page 0, which GetCharWidthA skips.
constexpr std::array<TCharsetInfo, 18> kCharsets = {{
    {ANSI_CHARSET, 1252, 0},
    {EASTEUROPE_CHARSET, 1250, 1},
    {RUSSIAN_CHARSET, 1251, 2},
    {GREEK_CHARSET, 1253, 3},
    {TURKISH_CHARSET, 1254, 4},
    {HEBREW_CHARSET, 1255, 5},
    {ARABIC_CHARSET, 1256, 6},
    {BALTIC_CHARSET, 1257, 7},
    {VIETNAMESE_CHARSET, 1258, 8},
    {THAI_CHARSET, 874, 16},
    {SHIFTJIS_CHARSET, 932, 17},
    {GB2312_CHARSET, 936, 18},
    {HANGUL_CHARSET, 949, 19},
    {CHINESEBIG5_CHARSET, 950, 20},
    {JOHAB_CHARSET, 1361, 21},
    {MAC_CHARSET, 10000, 29},
    {SYMBOL_CHARSET, 0, 31},
    {OEM_CHARSET, 437, 63},
}};

// RangeBit runs across two 32-bit words: Russian is bit 2 of the first word, while OEM with 63 is
// bit 63 - 32 = 31 of the second.
bool FaceSupportsCharset(const TFontFace& face, const TCharsetInfo& info) {
  const TOs2Table& os2 = face.Os2();
  if (!os2.HasCodePageRange) return true;  // nothing declared: assume it does
  return info.RangeBit < 32 ? (os2.CodePageRange1 >> info.RangeBit & 1) != 0
                            : (os2.CodePageRange2 >> (info.RangeBit - 32) & 1) != 0;
}

// The character set a font reports: symbol for symbol fonts; the requested
// one when the font declares it (DEFAULT_CHARSET meaning the set of the
// process code page); else the first set the font declares.
uint8_t ResolveCharset(const TFontFace& face, uint8_t requested) {
  if (face.IsSymbol()) return SYMBOL_CHARSET;
  if (requested == DEFAULT_CHARSET) {
    // ANSI stays in force when the process code page is not in the table. With code page 1251 the
    // loop turns the request into RUSSIAN_CHARSET.
    requested = ANSI_CHARSET;
    const uint32_t acp = GetACP();
    for (const TCharsetInfo& info : kCharsets)
      if (info.CodePage == acp) requested = info.Charset;
  }
  // A symbol request is passed over here, because a face that got past the first test is not a
  // symbol font. It then gets the first set the face declares, like a request the face does not
  // support.
  for (const TCharsetInfo& info : kCharsets)
    if (info.Charset == requested && info.Charset != SYMBOL_CHARSET &&
        FaceSupportsCharset(face, info))
      return requested;
  // Table order decides between several declared sets: a face with bits 2 and 3 set, but not 0 or
  // 1, reports Russian, not Greek.
  for (const TCharsetInfo& info : kCharsets)
    if (info.Charset != SYMBOL_CHARSET && FaceSupportsCharset(face, info)) return info.Charset;
  // Reached when the face declares code-page ranges but none of the non-symbol sets in the table.
  return ANSI_CHARSET;
}

// Takes the first source that gives an answer: fixed pitch, then the PANOSE digits, then the OS/2
// family class. The FF_ values leave the low four bits clear, so ComputeMetrics can OR the result
// with the TMPF_ flags.
uint8_t FamilyBits(const TFontFace& face) {
  if (face.IsFixedPitch()) return FF_MODERN;
  const uint8_t* panose = face.Os2().Panose;
  constexpr uint8_t kLatinText = 2, kLatinHandWritten = 3, kLatinDecorative = 4, kLatinSymbol = 5;
  switch (panose[0]) {
    case kLatinText:
      // The sans-serif range has to be tested before the wider test below, which would otherwise
      // claim 11 to 13 as roman.
      if (panose[1] >= 11 && panose[1] <= 13) return FF_SWISS;  // sans-serif styles
      // Values 0 and 1 say nothing about the serifs, so they leave the switch and let the family
      // class decide.
      if (panose[1] >= 2) return FF_ROMAN;
      break;
    case kLatinHandWritten:
      return FF_SCRIPT;
    case kLatinDecorative:
    case kLatinSymbol:
      return FF_DECORATIVE;
    default:
      break;
  }
  // The class sits in the high byte and the subclass in the low one: 0x0805 gives class 8, hence
  // FF_SWISS.
  switch (face.Os2().FamilyClass >> 8) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
      return FF_ROMAN;
    case 8:
      return FF_SWISS;
    case 9:
    case 12:
      return FF_DECORATIVE;
    case 10:
      return FF_SCRIPT;
    default:
      return FF_DONTCARE;
  }
}

// Marks a width-table entry of a character the face lacks, not yet looked
// up in the fallback fonts (no glyph width is this small).
constexpr int32_t kUnresolvedWidth = std::numeric_limits<int32_t>::min();

// Rounds halves up and saturates at the 32-bit range.
int32_t RoundToInt(double value) {
  // Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2.
  const double r = std::floor(value + 0.5);
  // The negated comparison also holds for NaN, which therefore gives the minimum instead of
  // reaching the cast, where it would be undefined.
  if (!(r >= std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

// Narrows the 64-bit running totals of the text measuring functions; a total beyond the 32-bit
// range sticks at its end instead of wrapping.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Brings a symbol font's private-use code down to its 8-bit form, so 0xF020 becomes 0x20. Codes
// outside that range, and those of other fonts, pass unchanged.
char16_t SymbolCode(char16_t code, const TFontFace& face) {
  return face.IsSymbol() && code >= 0xF000 && code <= 0xF0FF ? code - 0xF000 : code;
}

// The search stops at LF_FACESIZE, so a name that fills all 32 units without a terminator is still
// read within the array.
UnicodeString RequestedFaceName(const LOGFONTW& logFont) {
  const char16_t* name = logFont.lfFaceName;
  const size_t length = std::find(name, name + LF_FACESIZE, u'\0') - name;
  return UnicodeString(name, length);
}

}  // namespace

// ---------------------------------------------------------------------------
// TGdiFont

TGdiFont::TGdiFont(const LOGFONTW& logFont) : FLogFont(logFont) {
  UnicodeString requested = RequestedFaceName(logFont);
  // With no name given, the pitch, family and character set choose one, so the matching below has
  // a name to work with.
  if (requested.empty()) requested = DefaultFaceName(logFont.lfPitchAndFamily, logFont.lfCharSet);
  // Zero and negative weights count as normal and large ones are capped: 0 gives 400, 1200 gives
  // 1000.
  const int32_t weight = logFont.lfWeight <= 0 ? FW_NORMAL : std::min(logFont.lfWeight, 1000);
  const bool italic = logFont.lfItalic != 0;
  const TFontMatch match = MatchFont(requested, weight, italic);
  FFace = TFontFaceCache::Instance().Face(match.FileName, match.FaceIndex);
  FFaceName = match.FaceName;
  FRequestedWeight = weight;
  FRequestedItalic = italic;
  // Bold is simulated from weight 600 up, and just for a face that is not bold itself: 700 on a
  // regular face is emboldened, 500 is not.
  FSimulatedBold = weight >= FW_SEMIBOLD && !FFace->IsBold();
  FSimulatedItalic = italic && !FFace->IsItalic();
  // Has to come last, since it reads the face, the simulation flags and the stored record.
  ComputeMetrics();
}

// A fallback font keeps the em size and stretch of the font it stands in
// for, so that its characters sit in the same text at the same size. Its
// record names its own family, so that a metafile that selects it finds
// the face again.
TGdiFont::TGdiFont(const TGdiFont& base, std::shared_ptr<TFontFace> face)
    : FLogFont(base.FLogFont), FFace(std::move(face)), FBase(&base) {
  FFaceName = FFace->FamilyName();
  FRequestedWeight = base.FRequestedWeight;
  FRequestedItalic = base.FRequestedItalic;
  FSimulatedBold = FRequestedWeight >= FW_SEMIBOLD && !FFace->IsBold();
  FSimulatedItalic = FRequestedItalic && !FFace->IsItalic();
  // The record was copied from the base, so the whole name is cleared first; a shorter family name
  // would otherwise keep the tail of the old one. Copying at most 31 units leaves room for the
  // terminator.
  std::fill(std::begin(FLogFont.lfFaceName), std::end(FLogFont.lfFaceName), u'\0');
  std::copy_n(FFaceName.data(), std::min<size_t>(FFaceName.size(), LF_FACESIZE - 1),
              FLogFont.lfFaceName);
  // The base's character set need not suit this face, so ResolveCharset is left to pick one the
  // face declares.
  FLogFont.lfCharSet = DEFAULT_CHARSET;
  // A negative height states the em size directly. It is at least 1 in magnitude because 0 would
  // mean the default cell height: an em of 13.4 is recorded as -13, one of 0.3 as -1.
  FLogFont.lfHeight = -std::max(1, RoundToInt(base.FEmSize));
  // Cleared so that ComputeMetrics does not derive a stretch from the base's width and this face's
  // average advance; the base's own factor is set below.
  FLogFont.lfWidth = 0;
  ComputeMetrics();
  // ComputeMetrics worked from the rounded height, so the exact em size is put back and each value
  // that depends on it is derived again: with a base of 13.4, glyphs would otherwise advance at
  // 13. FTextMetrics keeps the values of the rounded height.
  FEmSize = base.FEmSize;
  FScaleY = FEmSize / FFace->UnitsPerEm();
  FWidthScale = base.FWidthScale;
  if (FWidthScale != 1) {
    // Records the stretch as an average width: 1000 font units at 0.01 with a factor of 1.5 give
    // 15. At least 1 is stored, since 0 would mean no stretch.
    FLogFont.lfWidth = std::max(1, RoundToInt(FFace->AverageAdvance() * FScaleY * FWidthScale));
  }
  FScaleX = FScaleY * FWidthScale;
  FBoldExtra = FSimulatedBold ? FEmSize * kBoldExtraPerEm : 0;
}

const TGdiFont& TGdiFont::FontFor(char32_t ch) const {
  // A fallback font answers itself even for a character it lacks, so fallbacks do not make
  // fallbacks of their own.
  if (FBase != nullptr || FFace->GlyphIndex(ch) != 0) return *this;
  const std::shared_ptr<TFontFace> face =
      FallbackFace(*FFace, FRequestedWeight, FRequestedItalic, ch);
  if (!face) return *this;
  // Fallbacks are kept one per face, so many characters found in the same face share a single font
  // and its width cache.
  for (const auto& font : FFallbacks)
    if (&font->FontFace() == face.get()) return *font;
  // Each font has its own heap allocation, so references handed out earlier stay valid when the
  // vector grows. The constructor is private, which rules out make_unique.
  FFallbacks.push_back(std::unique_ptr<TGdiFont>(new TGdiFont(*this, face)));
  return *FFallbacks.back();
}

TGdiFont::~TGdiFont() = default;

const UnicodeString& TGdiFont::FamilyName() const { return FFace->FamilyName(); }
const std::string& TGdiFont::FileName() const { return FFace->FileName(); }
uint32_t TGdiFont::FaceIndex() const { return FFace->FaceIndex(); }
FT_Face TGdiFont::Face() const { return FFace->Face(); }
bool TGdiFont::IsSymbolFont() const { return FFace->IsSymbol(); }

cairo_font_face_t* TGdiFont::CairoFontFace() const {
  return FFace->CairoFace(FSimulatedBold, FSimulatedItalic);
}

int32_t TGdiFont::Scaled(double fontUnits) const { return RoundToInt(fontUnits * FScaleY); }
int32_t TGdiFont::ScaledX(double fontUnits) const { return RoundToInt(fontUnits * FScaleX); }

// Derives the em size and scales from the stored record and the face, then fills the text metrics
// from them. The scales must be set before the first call of Scaled, which multiplies by them.
void TGdiFont::ComputeMetrics() {
  const TFontFace& face = *FFace;
  const TOs2Table& os2 = face.Os2();
  const THheaTable& hhea = face.Hhea();
  const THeadTable& head = face.Head();
  const double unitsPerEm = face.UnitsPerEm();

  // The Windows cell: usWinAscent above the baseline, usWinDescent below,
  // with fallbacks for fonts that leave them empty.
  double winAscent = os2.WinAscent, winDescent = os2.WinDescent;
  // The hhea descender is normally negative below the baseline, hence the change of sign; a value
  // pointing the wrong way counts as 0.
  if (winAscent + winDescent <= 0) {
    winAscent = std::max<int>(0, hhea.Ascender);
    winDescent = std::max<int>(0, -hhea.Descender);
  }
  if (winAscent + winDescent <= 0) {
    winAscent = std::max<int>(0, head.YMax);
    winDescent = std::max<int>(0, -head.YMin);
  }
  // The last resort gives the cell a height of one em, which keeps the divisions by the cell below
  // away from zero.
  if (winAscent + winDescent <= 0) winAscent = unitsPerEm;
  const double cell = winAscent + winDescent;

  // A negative height is the em size, a positive one the cell height. With 2048 units per em and a
  // cell of 2288, lfHeight 16 gives an em of about 14.32, and -12 gives 12. The cast precedes the
  // minus because negating the smallest 32-bit integer would overflow.
  if (FLogFont.lfHeight < 0)
    FEmSize = -static_cast<double>(FLogFont.lfHeight);
  else if (FLogFont.lfHeight > 0)
    FEmSize = FLogFont.lfHeight * unitsPerEm / cell;
  else
    FEmSize = kDefaultCellHeight * unitsPerEm / cell;
  // Absurd heights are capped so that every metric stays a 32-bit number.
  const bool capped = FEmSize > kMaxEmSize;
  FEmSize = std::min(FEmSize, kMaxEmSize);
  FScaleY = FEmSize / unitsPerEm;

  FWidthScale = 1;
  if (FLogFont.lfWidth != 0) {
    // The stretch is the requested average width over the natural one, its sign ignored: 15
    // against a natural 10 gives 1.5. A face without an average advance keeps the factor 1.
    const double natural = face.AverageAdvance() * FScaleY;
    if (natural > 0) FWidthScale = std::abs(static_cast<double>(FLogFont.lfWidth)) / natural;
  }
  FScaleX = FScaleY * FWidthScale;
  FBoldExtra = FSimulatedBold ? FEmSize * kBoldExtraPerEm : 0;

  TEXTMETRICW& tm = FTextMetrics;
  tm = TEXTMETRICW{};
  tm.tmAscent = Scaled(winAscent);
  // For a cell-height request the descent is the remainder, so tmHeight equals lfHeight exactly.
  // With height 15 split evenly, 7.5 and 7.5 would round to 8 and 8, making 16; the remainder
  // gives 7. A capped em no longer matches the request, so its descent is scaled instead.
  tm.tmDescent =
      FLogFont.lfHeight > 0 && !capped ? FLogFont.lfHeight - tm.tmAscent : Scaled(winDescent);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = tm.tmHeight - RoundToInt(FEmSize);
  // The leading the font asks for beyond its Windows cell: hhea's line gap
  // less what the cell already holds above the hhea ascender and descender.
  const double externalUnits =
      hhea.LineGap - (cell - (static_cast<double>(hhea.Ascender) - hhea.Descender));
  // With a line gap of 200, a cell of 2300 and an hhea span of 2200, 100 font units remain. A cell
  // that already holds more than the gap gives 0.
  tm.tmExternalLeading = std::max(0, Scaled(externalUnits));
  tm.tmAveCharWidth = RoundToInt(face.AverageAdvance() * FScaleX + FBoldExtra);
  tm.tmMaxCharWidth = RoundToInt(hhea.AdvanceWidthMax * FScaleX + FBoldExtra);
  // Simulated bold reports 700 even when 600 was asked for; otherwise the weight is the file's
  // own, not the requested one.
  tm.tmWeight = FSimulatedBold ? FW_BOLD : os2.WeightClass;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = face.FirstChar();
  tm.tmLastChar = face.LastChar();
  // OS/2 tables before version 2 have no default and break characters, so 0 and the space stand
  // in.
  tm.tmDefaultChar = os2.HasVersion2Fields ? SymbolCode(os2.DefaultChar, face) : 0;
  tm.tmBreakChar = os2.HasVersion2Fields ? SymbolCode(os2.BreakChar, face) : u' ';
  tm.tmItalic = (face.IsItalic() || FSimulatedItalic) ? 1 : 0;
  tm.tmUnderlined = FLogFont.lfUnderline ? 1 : 0;
  tm.tmStruckOut = FLogFont.lfStrikeOut ? 1 : 0;
  tm.tmPitchAndFamily = static_cast<uint8_t>((face.IsFixedPitch() ? 0 : TMPF_FIXED_PITCH) |
                                             TMPF_VECTOR | TMPF_TRUETYPE | FamilyBits(face));
  tm.tmCharSet = ResolveCharset(face, FLogFont.lfCharSet);

  // Cached widths depend on the scales, so the table starts empty: 256 blocks of 256 characters
  // cover the Basic Multilingual Plane. The fallback constructor can still adjust the scales
  // afterwards because no block has been filled yet.
  FWidthBlocks.clear();
  FWidthBlocks.resize(256);
}

uint32_t TGdiFont::GlyphIndex(char32_t ch) const { return FFace->GlyphIndex(ch); }

double TGdiFont::GlyphAdvance(uint32_t glyph) const {
  return FFace->Advance(glyph) * FScaleX + FBoldExtra;
}

int32_t TGdiFont::GlyphWidth(uint32_t glyph) const { return RoundToInt(GlyphAdvance(glyph)); }

// Measures 256 characters at once: block 4 covers U+0400 to U+04FF. A fallback font stores the
// width of its missing glyph directly, as FontFor would lead back to itself; other fonts leave the
// marker for CharWidth to resolve.
void TGdiFont::FillWidthBlock(size_t block) const {
  auto widths = std::make_unique<int32_t[]>(256);
  const char32_t base = static_cast<char32_t>(block << 8);
  for (char32_t c = 0; c < 256; ++c) {
    const uint32_t glyph = FFace->GlyphIndex(base | c);
    // Characters the face lacks are looked up in the fallback fonts when
    // first measured.
    widths[c] = glyph != 0 || FBase != nullptr ? GlyphWidth(glyph) : kUnresolvedWidth;
  }
  FWidthBlocks[block] = std::move(widths);
}

int32_t TGdiFont::CharWidth(char32_t ch) const {
  // Characters above U+FFFF lie outside the block table and are measured afresh on each call.
  if (ch > 0xFFFF) {
    const TGdiFont& font = FontFor(ch);
    return font.GlyphWidth(font.GlyphIndex(ch));
  }
  const size_t block = ch >> 8;
  if (!FWidthBlocks[block]) FillWidthBlock(block);
  // A reference, so that a width resolved below replaces the marker in the table. FontFor may add
  // a fallback font to this one but does not touch its blocks, so the reference stays valid.
  int32_t& width = FWidthBlocks[block][ch & 0xFF];
  if (width == kUnresolvedWidth) {
    const TGdiFont& font = FontFor(ch);
    width = font.GlyphWidth(font.GlyphIndex(ch));
  }
  return width;
}

// Left and right edges are rounded separately and C takes what is left, which keeps the sum equal
// to GlyphWidth. An advance of 1000 with ink from 100 to 900 at scale 0.01 gives A 1, B 8 and C 1.
ABC TGdiFont::GlyphABC(uint32_t glyph) const {
  const int32_t width = GlyphWidth(glyph);
  int32_t xMin = 0, xMax = 0;
  // A glyph without ink, such as a space, puts its whole advance into C.
  if (!FFace->GlyphXExtent(glyph, xMin, xMax) || xMax <= xMin) return ABC{0, 0, width};
  const int32_t a = ScaledX(xMin);
  const int32_t right = RoundToInt(xMax * FScaleX + FBoldExtra);
  const int32_t b = std::max(0, right - a);
  return ABC{a, static_cast<uint32_t>(b), width - a - b};
}

// Replaces the previous placement. The two lists run in parallel: entry i of one belongs to entry
// i of the other, and PlacementFonts answers null if their lengths differ.
void TGdiFont::RememberPlacement(std::vector<uint32_t> glyphs,
                                 std::vector<const TGdiFont*> fonts) const {
  FPlacedGlyphs = std::move(glyphs);
  FPlacedFonts = std::move(fonts);
}

// The whole sequence must match in length and order; part of a remembered placement does not
// count. The pointer leads to the member itself, so the next RememberPlacement changes what it
// shows.
const std::vector<const TGdiFont*>* TGdiFont::PlacementFonts(const char16_t* glyphs,
                                                             size_t count) const {
  if (count == 0 || count != FPlacedGlyphs.size() || FPlacedFonts.size() != count) return nullptr;
  for (size_t i = 0; i < count; ++i)
    if (FPlacedGlyphs[i] != glyphs[i]) return nullptr;
  return &FPlacedFonts;
}

// The index and the widths are taken from the same font, because a glyph index has meaning just
// within its own face.
ABC TGdiFont::CharABC(char32_t ch) const {
  const TGdiFont& font = FontFor(ch);
  return font.GlyphABC(font.GlyphIndex(ch));
}

namespace {

// Calls fn(index, character, units) for each character of UTF-16 text; a
// surrogate pair is one character of two units, a lone surrogate one of its
// own.
template <typename Fn>
void ForEachCharacter(std::u16string_view text, Fn fn) {
  for (size_t i = 0; i < text.size();) {
    const char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      fn(i, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00), size_t{2});
      i += 2;
    } else {
      fn(i, unit, size_t{1});
      ++i;
    }
  }
}

}  // namespace

int32_t TGdiFont::TextWidth(std::u16string_view text) const {
  int64_t total = 0;
  ForEachCharacter(text, [&](size_t, char32_t ch, size_t) { total += CharWidth(ch); });
  return Saturate(total);
}

void TGdiFont::PartialExtents(std::u16string_view text, std::vector<int32_t>& extents) const {
  extents.resize(text.size());
  int64_t total = 0;
  ForEachCharacter(text, [&](size_t index, char32_t ch, size_t units) {
    total += CharWidth(ch);
    // Widths of 5 for a letter and 8 for a surrogate pair give the extents 5, 13, 13. The sum
    // stays in 64 bits and is saturated per entry, so a long text does not wrap.
    std::fill_n(extents.begin() + static_cast<ptrdiff_t>(index), units, Saturate(total));
  });
}

// Outline metrics: the record followed by the family, face, style and full
// names, each zero-terminated UTF-16.
OUTLINETEXTMETRICW TGdiFont::OutlineMetrics() const {
  const TFontFace& face = *FFace;
  const TOs2Table& os2 = face.Os2();
  const THheaTable& hhea = face.Hhea();
  const THeadTable& head = face.Head();
  OUTLINETEXTMETRICW otm{};
  otm.otmTextMetrics = FTextMetrics;
  std::memcpy(&otm.otmPanoseNumber, os2.Panose, sizeof(otm.otmPanoseNumber));
  otm.otmfsSelection = os2.FsSelection;
  // Bit 0: the licence forbids embedding; bit 1: embedding for viewing and
  // printing only.
  const uint16_t licence = os2.FsType & 0x000F;
  // Bit 0 needs the restricted bit alone, while the viewing bit counts in any combination: 2 gives
  // 1, 4 gives 2 and 6 gives 2.
  otm.otmfsType = (licence == 0x0002 ? 1u : 0u) | ((licence & 0x0004) ? 2u : 0u);
  otm.otmsCharSlopeRise = hhea.CaretSlopeRise;
  otm.otmsCharSlopeRun = hhea.CaretSlopeRun;
  // The post table holds the angle as 16.16 degrees: -819200 is -12.5 degrees, reported as -125
  // tenths.
  otm.otmItalicAngle = RoundToInt(face.Post().ItalicAngle / 65536.0 * 10.0);
  // The synthetic slant fills in just where the file's angle comes out as 0, so an angle stated by
  // the face is kept.
  if (otm.otmItalicAngle == 0 && FSimulatedItalic) otm.otmItalicAngle = kSyntheticItalicAngle;
  otm.otmEMSquare = face.UnitsPerEm();
  otm.otmAscent = Scaled(os2.TypoAscender);
  otm.otmDescent = Scaled(os2.TypoDescender);
  // Negative values are cut to 0 before the cast, since an unsigned field would turn them into
  // huge numbers. The same holds for the other unsigned sizes below.
  otm.otmLineGap = static_cast<uint32_t>(std::max(0, Scaled(os2.TypoLineGap)));
  otm.otmsCapEmHeight = static_cast<uint32_t>(std::max(0, Scaled(os2.CapHeight)));
  otm.otmsXHeight = static_cast<uint32_t>(std::max(0, Scaled(os2.XHeight)));
  otm.otmrcFontBox =
      RECT{ScaledX(head.XMin), Scaled(head.YMax), ScaledX(head.XMax), Scaled(head.YMin)};
  otm.otmMacAscent = Scaled(hhea.Ascender);
  otm.otmMacDescent = Scaled(hhea.Descender);
  otm.otmMacLineGap = static_cast<uint32_t>(std::max(0, Scaled(hhea.LineGap)));
  otm.otmusMinimumPPEM = head.LowestRecPPEM;
  otm.otmptSubscriptSize = POINT{ScaledX(os2.SubscriptXSize), Scaled(os2.SubscriptYSize)};
  otm.otmptSubscriptOffset = POINT{ScaledX(os2.SubscriptXOffset), Scaled(os2.SubscriptYOffset)};
  otm.otmptSuperscriptSize = POINT{ScaledX(os2.SuperscriptXSize), Scaled(os2.SuperscriptYSize)};
  otm.otmptSuperscriptOffset =
      POINT{ScaledX(os2.SuperscriptXOffset), Scaled(os2.SuperscriptYOffset)};
  otm.otmsStrikeoutSize = static_cast<uint32_t>(std::max(0, Scaled(os2.StrikeoutSize)));
  otm.otmsStrikeoutPosition = Scaled(os2.StrikeoutPosition);
  otm.otmsUnderscoreSize = Scaled(face.Post().UnderlineThickness);
  otm.otmsUnderscorePosition = Scaled(face.Post().UnderlinePosition);

  size_t at = sizeof(OUTLINETEXTMETRICW);
  // Answers the offset where a name goes and moves on past it and its terminator: a five-letter
  // name takes 6 units, 12 bytes. GetOutlineTextMetrics copies the names to these offsets, so both
  // must pair each field with the same name.
  auto place = [&at](const UnicodeString& name) {
    const size_t offset = at;
    at += (name.size() + 1) * sizeof(char16_t);
    return static_cast<uintptr_t>(offset);
  };
  otm.otmpFamilyName = place(face.FamilyName());
  otm.otmpFaceName = place(face.FullName());
  otm.otmpStyleName = place(face.StyleName());
  otm.otmpFullName = place(face.UniqueName());
  otm.otmSize = static_cast<uint32_t>(at);
  return otm;
}

// ---------------------------------------------------------------------------
// Creation and stock fonts

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
  if (!logFont) return nullptr;
  try {
    return new TGdiFont(*logFont);  // owned by the caller until DeleteObject
  } catch (const EFontError&) {
    return nullptr;
  }
}

namespace {

// Slots are indexed by the stock number itself, so those below OEM_FIXED_FONT and slot 15 stay
// empty.
struct TStockFonts {
  std::mutex Lock;
  std::array<std::unique_ptr<TGdiFont>, DEFAULT_GUI_FONT + 1> Fonts;
};

// Stock objects live as long as the process: device contexts that other
// static objects hold may still release them while the program exits.
TStockFonts& StockFonts() {
  static TStockFonts* fonts = new TStockFonts;
  return *fonts;
}

// The stock fonts use the scalable faces of the substitution table, so that
// they measure the same everywhere.
LOGFONTW StockLogFont(int index) {
  // Positive heights here are cell heights, while the -11 of the default case is an em size.
  LOGFONTW lf{};
  const char16_t* face = u"Arial";
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  switch (index) {
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
      lf.lfHeight = 16;
      lf.lfWeight = FW_BOLD;
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      break;
    case SYSTEM_FIXED_FONT:
      face = u"Courier New";
      lf.lfHeight = 15;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      break;
    case OEM_FIXED_FONT:
      face = u"Courier New";
      lf.lfHeight = 12;
      lf.lfCharSet = OEM_CHARSET;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      break;
    case ANSI_FIXED_FONT:
      face = u"Courier New";
      lf.lfHeight = 13;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      break;
    case ANSI_VAR_FONT:
      face = u"MS Sans Serif";
      lf.lfHeight = 13;
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      break;
    default:  // DEFAULT_GUI_FONT
      face = u"MS Sans Serif";
      lf.lfHeight = -11;
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      break;
  }
  // Copies the letters without a terminator; the zeroed record supplies it.
  std::char_traits<char16_t>::copy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face));
  return lf;
}

}  // namespace

HFONT GetStockFont(int index) {
  // The range test also protects the array index below. Number 15 lies within the range but is not
  // a font.
  if (index < OEM_FIXED_FONT || index > DEFAULT_GUI_FONT || index == 15) return nullptr;
  TStockFonts& stock = StockFonts();
  std::lock_guard guard(stock.Lock);
  auto& slot = stock.Fonts[static_cast<size_t>(index)];
  if (!slot) {
    slot = std::make_unique<TGdiFont>(StockLogFont(index));
    // Marked while the lock is still held, so no other caller can receive the font unmarked.
    slot->MarkStock();
  }
  return slot.get();
}

// The stock fonts go first because they hold shared references to faces of the cache cleared last.
// Pointers that GetStockFont handed out earlier are dead after this, and a later request makes a
// new font.
void ReleaseFontCaches() {
  {
    TStockFonts& stock = StockFonts();
    std::lock_guard guard(stock.Lock);
    for (auto& font : stock.Fonts) font.reset();
  }
  ReleaseFontMatching();
  ReleaseFontFallback();
  TFontFaceCache::Instance().Clear();
}

// ---------------------------------------------------------------------------
// Font-level queries

bool GetTextMetrics(const TGdiFont& font, TEXTMETRICW* metrics) {
  if (!metrics) return false;
  *metrics = font.TextMetrics();
  return true;
}

int GetTextFace(const TGdiFont& font, int count, char16_t* faceName) {
  const UnicodeString& name = font.FaceName();
  // Without a buffer the answer is the size needed, terminator included.
  if (!faceName) return static_cast<int>(name.size()) + 1;
  if (count <= 0) return 0;
  // One unit is kept for the terminator: "Arial" with count 4 is stored as "Ari" and answers 4.
  const size_t copied = std::min(name.size(), static_cast<size_t>(count) - 1);
  std::copy_n(name.data(), copied, faceName);
  faceName[copied] = u'\0';
  return static_cast<int>(copied) + 1;
}

uint32_t GetOutlineTextMetrics(const TGdiFont& font, uint32_t size, OUTLINETEXTMETRICW* metrics) {
  const OUTLINETEXTMETRICW otm = font.OutlineMetrics();
  if (!metrics) return otm.otmSize;
  if (size == 0) return 0;
  // Built in full on the side, so a short buffer simply receives the first `size` bytes. The zero
  // fill supplies the terminators after the names.
  std::vector<uint8_t> image(otm.otmSize, 0);
  std::memcpy(image.data(), &otm, sizeof(otm));
  const TFontFace& face = font.FontFace();
  const std::array<std::pair<uintptr_t, const UnicodeString*>, 4> names = {{
      {otm.otmpFamilyName, &face.FamilyName()},
      {otm.otmpFaceName, &face.FullName()},
      {otm.otmpStyleName, &face.StyleName()},
      {otm.otmpFullName, &face.UniqueName()},
  }};
  for (const auto& [offset, name] : names)
    std::memcpy(image.data() + offset, name->data(), name->size() * sizeof(char16_t));
  const uint32_t copied = std::min(size, otm.otmSize);
  std::memcpy(metrics, image.data(), copied);
  return copied;
}

bool GetTextExtentPoint32(const TGdiFont& font, const char16_t* text, int count, SIZE* size) {
  if (count < 0 || !size || (count > 0 && !text)) return false;
  size->cx = font.TextWidth(std::u16string_view(text, static_cast<size_t>(count)));
  size->cy = font.TextMetrics().tmHeight;
  return true;
}

bool GetTextExtentExPoint(const TGdiFont& font, const char16_t* text, int count, int maxExtent,
                          int* fit, int* partialExtents, SIZE* size) {
  if (count < 0 || !size || (count > 0 && !text)) return false;
  std::vector<int32_t> extents;
  font.PartialExtents(std::u16string_view(text, static_cast<size_t>(count)), extents);
  // The caller's array must hold `count` entries, as all extents are written whatever maxExtent
  // says.
  if (partialExtents) std::copy(extents.begin(), extents.end(), partialExtents);
  // Counts the leading units whose extent stays within the limit: extents 5, 13, 13 with a limit
  // of 12 give 1.
  if (fit) {
    int n = 0;
    while (n < count && extents[static_cast<size_t>(n)] <= maxExtent) ++n;
    // A surrogate pair fits whole or not at all.
    if (n > 0 && n < count && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    *fit = n;
  }
  // The size is that of the whole text, not of the part that fits.
  size->cx = extents.empty() ? 0 : extents.back();
  size->cy = font.TextMetrics().tmHeight;
  return true;
}

bool GetCharWidth32(const TGdiFont& font, uint32_t first, uint32_t last, int32_t* widths) {
  // The upper bound also lets the loop end: with `last` at the 32-bit maximum, c <= last would
  // hold for every c.
  if (!widths || first > last || last > 0x10FFFF) return false;
  for (uint32_t c = first; c <= last; ++c) widths[c - first] = font.CharWidth(c);
  return true;
}

bool GetCharWidthA(const TGdiFont& font, uint32_t first, uint32_t last, int32_t* widths) {
  if (!widths || first > last || last > 0xFF) return false;
  // This is the set ResolveCharset settled on, which may differ from the one in the LOGFONTW.
  const uint8_t charset = font.TextMetrics().tmCharSet;
  uint32_t codePage = 1252;
  for (const TCharsetInfo& info : kCharsets)
    if (info.Charset == charset && info.CodePage != 0) codePage = info.CodePage;
  for (uint32_t c = first; c <= last; ++c) {
    char32_t ch = c;
    if (charset != SYMBOL_CHARSET) {
      const char byte = static_cast<char>(c);
      char16_t wide = 0;
      // In a Russian font byte 0xC0 becomes U+0410 through code page 1251. A byte that does not
      // convert to one unit by itself is measured as a question mark.
      ch = MultiByteToWideChar(codePage, 0, &byte, 1, &wide, 1) == 1 ? wide : u'?';
    }
    widths[c - first] = font.CharWidth(ch);
  }
  return true;
}

bool GetCharABCWidths(const TGdiFont& font, uint32_t first, uint32_t last, ABC* widths) {
  if (!widths || first > last || last > 0x10FFFF) return false;
  for (uint32_t c = first; c <= last; ++c) widths[c - first] = font.CharABC(c);
  return true;
}

uint32_t GetGlyphIndices(const TGdiFont& font, const char16_t* text, int count, uint16_t* glyphs,
                         uint32_t flags) {
  if (count < 0 || (count > 0 && (!text || !glyphs))) return GDI_ERROR;
  // The stand-in for a glyph the face lacks, looked up at the first one.
  uint32_t missingGlyph = UINT32_MAX;
  const auto missing = [&] {
    // The marker can't be mistaken for a result held here, as the answer is either 0xFFFF or a
    // glyph index.
    if (missingGlyph == UINT32_MAX) {
      missingGlyph = (flags & GGI_MARK_NONEXISTING_GLYPHS)
                         ? 0xFFFF
                         : font.GlyphIndex(font.TextMetrics().tmDefaultChar);
    }
    return missingGlyph;
  };
  for (int i = 0; i < count; ++i) {
    // A surrogate pair is one character: both its units get its glyph.
    if (i + 1 < count && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      const char32_t ch = 0x10000 + ((char32_t{text[i]} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      const uint32_t glyph = font.GlyphIndex(ch);
      glyphs[i] = glyphs[i + 1] = static_cast<uint16_t>(glyph != 0 ? glyph : missing());
      ++i;
      continue;
    }
    // Looks in this font's face alone; a fallback glyph could not be reported, since a bare index
    // does not say which font it belongs to.
    const uint32_t glyph = font.GlyphIndex(text[i]);
    glyphs[i] = static_cast<uint16_t>(glyph != 0 ? glyph : missing());
  }
  return static_cast<uint32_t>(count);
}

uint32_t GetFontUnicodeRanges(const TGdiFont& font, GLYPHSET* glyphSet) {
  const auto map = font.FontFace().CharacterMap();
  std::vector<WCRANGE> ranges;
  uint32_t supported = 0;
  uint32_t largestGlyph = 0;
  for (const auto& [code, glyph] : map) {
    // Both this early end and the merging below count on the map listing its codes in ascending
    // order.
    if (code > 0xFFFF) break;
    ++supported;
    largestGlyph = std::max(largestGlyph, glyph);
    WCRANGE* last = ranges.empty() ? nullptr : &ranges.back();
    // Codes 0x20, 0x21, 0x22 and 0x30 become one range of 3 from 0x20 and one of 1 from 0x30. The
    // limit keeps the 16-bit count from wrapping.
    if (last && last->wcLow + last->cGlyphs == code && last->cGlyphs < 0xFFFF)
      ++last->cGlyphs;
    else
      ranges.push_back(WCRANGE{static_cast<char16_t>(code), 1});
  }
  // At least one range is counted even for an empty map, because the record itself declares one.
  const size_t size =
      offsetof(GLYPHSET, ranges) + std::max<size_t>(ranges.size(), 1) * sizeof(WCRANGE);
  // A call without a buffer asks for the size. No buffer size is passed in, so the caller must
  // have allocated that many bytes before the second call.
  if (!glyphSet) return static_cast<uint32_t>(size);
  glyphSet->cbThis = static_cast<uint32_t>(size);
  glyphSet->flAccel = largestGlyph < 256 ? GS_8BIT_INDICES : 0;
  glyphSet->cGlyphsSupported = supported;
  glyphSet->cRanges = static_cast<uint32_t>(ranges.size());
  for (size_t i = 0; i < ranges.size(); ++i)
    *GlyphSetRange(glyphSet, static_cast<uint32_t>(i)) = ranges[i];
  return static_cast<uint32_t>(size);
}

uint32_t TGdiFont::FontData(uint32_t table, uint32_t offset, void* buffer, uint32_t size) const {
  return FFace->FontData(table, offset, buffer, size);
}

uint32_t GetFontData(const TGdiFont& font, uint32_t table, uint32_t offset, void* buffer,
                     uint32_t size) {
  return font.FontData(table, offset, buffer, size);
}
