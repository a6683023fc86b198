// Layout of complex text for placement and output: the visual order of the
// bidirectional algorithm (ICU), the split into runs of the font that has
// the characters (the selected one or a fallback), and shaping of each run
// (HarfBuzz: joining, marks, required ligatures).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class TGdiFont;

struct TShapedGlyph {
  const TGdiFont* Font = nullptr;
  uint32_t Glyph = 0;
  // Advance rounded as the width functions round (see fonts.h), logical
  // units; offsets of marks from the pen, logical units, y down.
  int32_t Advance = 0;
  double XOffset = 0;
  double YOffset = 0;
  // UTF-16 index of the first character of the glyph's cluster.
  uint32_t Cluster = 0;
};

// One run of one direction and one font, in visual order.
struct TTextRun {
  uint32_t Start = 0;   // first UTF-16 unit, logical
  uint32_t Length = 0;  // UTF-16 units
  bool RightToLeft = false;
  const TGdiFont* Font = nullptr;
  size_t FirstGlyph = 0;  // its glyphs, left to right
  size_t GlyphCount = 0;
};

struct TTextLayout {
  std::vector<TTextRun> Runs;
  std::vector<TShapedGlyph> Glyphs;
};

enum class TParagraphDirection { LeftToRight, RightToLeft, FromText };

struct TLayoutOptions {
  bool Reorder = true;  // false: one left-to-right run in logical order
  TParagraphDirection Direction = TParagraphDirection::LeftToRight;
  bool Kerning = false;
  bool Ligatures = false;  // optional ligatures; required forms always apply
};

// Lays out the text. False only when the text is empty or ICU fails.
bool LayOutText(const TGdiFont& font, std::u16string_view text, const TLayoutOptions& options,
                TTextLayout& layout);

// Whether text needs the layout to be drawn right: a right-to-left
// character (or a right-to-left paragraph), or one of a script whose
// letters change shape or stack with marks. Latin, Greek, Cyrillic and CJK
// text draws character by character.
bool TextNeedsLayout(std::u16string_view text, bool rightToLeftParagraph);

// Text as ExtTextOutW places it, in the text's own space (logical units, x
// along the baseline from the start of the text, y down).
struct TPlacedText {
  // Glyphs left to right, each with its font and pen position.
  std::vector<uint32_t> Glyphs;
  std::vector<const TGdiFont*> Fonts;
  std::vector<double> X;
  std::vector<double> Y;
  // Pieces of one font and direction, left to right: the characters they
  // draw (logical UTF-16 range) and where they start.
  struct TPiece {
    uint32_t Start = 0;
    uint32_t Length = 0;
    const TGdiFont* Font = nullptr;
    bool RightToLeft = false;
    double X = 0;
    double Y = 0;
  };
  std::vector<TPiece> Pieces;
  double Width = 0;  // advance of the whole text
  // Set by the text output: the device point of the text's start on its
  // baseline and the linear map from text space to device pixels.
  double DeviceX = 0, DeviceY = 0;
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1;
  // Working buffers, kept from call to call.
  std::vector<double> UnitX, UnitY, Nominal, CellY;
  std::vector<const TGdiFont*> UnitFont;
  std::vector<uint32_t> UnitGlyph;
  TTextLayout Layout;
};

struct TPlaceRequest {
  const char16_t* Text = nullptr;
  uint32_t Count = 0;
  bool GlyphIndexes = false;    // the text holds glyph indexes of the font
  bool IgnoreLanguage = false;  // draw characters as they come, in this order
  bool RightToLeftReading = false;
  // Caller's advances per UTF-16 unit in logical order (with Pairs, x and
  // y for each), or null for the fonts' own.
  const int* Dx = nullptr;
  bool Pairs = false;
  // Justification: extra space spread over the break characters.
  char16_t BreakChar = u' ';
  int BreakExtra = 0;
  int BreakCount = 0;
};

// Places text for output. Characters the font lacks come from fallback
// fonts. Text that needs it (see TextNeedsLayout) is ordered for display
// and shaped, unless it holds glyph indexes or the caller asks to ignore
// the language. Advances (the caller's, else the fonts' widths of the
// characters as the extents measure them) keep their logical meaning: each
// directional run takes the room its characters' advances give, in visual
// order, so the text is as wide as it measures; a left-to-right run puts
// every cluster at the start of its cell, a right-to-left one lays its
// shaped glyphs from its right end with the widening of each cluster
// beyond its characters' own widths (justification) kept, so that joined
// letters stay joined.
void PlaceText(const TGdiFont& font, const TPlaceRequest& request, TPlacedText& placed);
