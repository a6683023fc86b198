/*
 * Turns a string into glyphs with positions. Plain text and glyph indexes are set one after
 * another by the font's or the caller's advances; text in scripts that need it is split into
 * directional runs by ICU, cut into pieces of one font and shaped by HarfBuzz. On that second path
 * the advance of each unit is measured first, because the shaped glyphs are then fitted into the
 * space those advances give. If layout fails, the plain path takes over. Results go into objects
 * of the caller, whose vectors are refilled by each call.
 */
#include "platform/gdi/text_layout.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/gdi/font_face.h"
#include "platform/gdi/font_fallback.h"
#include "platform/gdi/fonts.h"

namespace {

// Simulated bold widens every advance by this share of the em, as in the
// width functions.
constexpr double kBoldExtraPerEm = 1.0 / 24.0;

// Rounds halves up as the width functions do, saturating at the 32-bit
// range (a metafile may ask for any size).
int32_t RoundSaturated(double value) {
  const double r = std::floor(value + 0.5);
  // The negated comparison also catches NaN, which must not reach the cast.
  if (!(r >= std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// HarfBuzz's view of one face, reading the tables from the face's bytes.
class THbFont {
public:
  // The blob refers to the face's bytes without copying them, so the face must outlive this
  // object.
  explicit THbFont(const TFontFace& face) {
    const std::span<const uint8_t> bytes = face.FileBytes();
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    FFace = hb_face_create(blob, face.FaceIndex());
    // The HarfBuzz face holds its own reference to the blob, so ours can go at once.
    hb_blob_destroy(blob);
    FFont = hb_font_create(FFace);
    const int upem = std::max<int>(1, static_cast<int>(hb_face_get_upem(FFace)));
    // With the scale set to the units per em, positions come back in font units. The object is
    // thus independent of size and can serve any font using this face.
    hb_font_set_scale(FFont, upem, upem);
  }
  ~THbFont() {
    hb_font_destroy(FFont);
    hb_face_destroy(FFace);
  }
  // A copy would release the same HarfBuzz objects twice.
  THbFont(const THbFont&) = delete;
  THbFont& operator=(const THbFont&) = delete;
  hb_font_t* Font() const { return FFont; }

private:
  hb_face_t* FFace = nullptr;
  hb_font_t* FFont = nullptr;
};

// Owns an ICU bidi object for the length of a scope. Para stays null when it could not be opened,
// which the user must test.
struct TBidi {
  explicit TBidi(int32_t count) {
    UErrorCode err = U_ZERO_ERROR;
    Para = ubidi_openSized(count, 0, &err);
    if (U_FAILURE(err)) Para = nullptr;
  }
  ~TBidi() {
    if (Para) ubidi_close(Para);
  }
  TBidi(const TBidi&) = delete;
  TBidi& operator=(const TBidi&) = delete;
  UBiDi* Para = nullptr;
};

// Start and Length count UTF-16 units in logical order, also for a right-to-left run.
struct TDirectionalRun {
  int32_t Start = 0;
  int32_t Length = 0;
  bool RightToLeft = false;
};

// Marks and characters that draw nothing stay with the font of the
// character they follow, so that a cluster is shaped by one face.
bool FollowsPrevious(char32_t ch) {
  const int8_t type = u_charType(static_cast<UChar32>(ch));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
         type == U_COMBINING_SPACING_MARK || CharacterDrawsNothing(ch);
}

}  // namespace

bool TextNeedsLayout(std::u16string_view text, bool rightToLeftParagraph) {
  if (text.empty()) return false;
  // In a right-to-left paragraph even Latin text may need reordering; a full stop at its end, for
  // instance, moves to the left side.
  if (rightToLeftParagraph) return true;
  for (const char16_t c : text) {
    // Everything before the Hebrew block takes the quick way out, so ordinary Western text costs
    // one comparison per unit.
    if (c < 0x0590) continue;
    if (c <= 0x0DFF) return true;                 // Hebrew, Arabic ... Indic, Sinhala
    if (c >= 0x0E00 && c <= 0x0FFF) return true;  // Thai, Lao, Tibetan
    if (c >= 0x1000 && c <= 0x109F) return true;  // Myanmar
    if (c >= 0x1780 && c <= 0x18AF) return true;  // Khmer, Mongolian
    if (c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
      return true;                                // direction marks and embeddings
    if (c >= 0xFB1D && c <= 0xFDFF) return true;  // Hebrew and Arabic presentation forms
    if (c >= 0xFE70 && c <= 0xFEFE) return true;
    // A high surrogate alone fixes a block of 1024 characters: 0xD802 stands for U+10800 to
    // U+10BFF. The low one need not be read.
    if (c == 0xD802 || c == 0xD803 || c == 0xD83A || c == 0xD83B) return true;  // RTL planes
  }
  return false;
}

// Fills layout with shaped glyphs in visual order, left to right. Every failure is noticed before
// the first glyph is added, so a false result leaves both lists empty.
bool LayOutText(const TGdiFont& font, std::u16string_view text, const TLayoutOptions& options,
                TTextLayout& layout) {
  layout.Runs.clear();
  layout.Glyphs.clear();
  if (text.empty()) return false;
  const auto count = static_cast<int32_t>(text.size());

  // Directional runs in visual order.
  std::vector<TDirectionalRun> directional;
  if (options.Reorder) {
    TBidi bidi(count);
    if (bidi.Para == nullptr) return false;
    // This level takes the direction from the first strongly directional character, and left to
    // right if there is none.
    UBiDiLevel level = UBIDI_DEFAULT_LTR;
    if (options.Direction == TParagraphDirection::LeftToRight) level = 0;
    if (options.Direction == TParagraphDirection::RightToLeft) level = 1;
    UErrorCode err = U_ZERO_ERROR;
    ubidi_setPara(bidi.Para, reinterpret_cast<const UChar*>(text.data()), count, level, nullptr,
                  &err);
    const int32_t runCount = U_SUCCESS(err) ? ubidi_countRuns(bidi.Para, &err) : 0;
    if (U_FAILURE(err)) return false;
    for (int32_t i = 0; i < runCount; ++i) {
      TDirectionalRun run;
      // The index i counts runs from the left as displayed, while Start and Length are given in
      // the logical text.
      run.RightToLeft = ubidi_getVisualRun(bidi.Para, i, &run.Start, &run.Length) == UBIDI_RTL;
      directional.push_back(run);
    }
  } else {
    // Without reordering the whole text is a single left-to-right run.
    directional.push_back({0, count, false});
  }

  // The font of every UTF-16 unit.
  std::vector<const TGdiFont*> fonts(text.size(), &font);
  const TGdiFont* previous = nullptr;
  for (size_t i = 0; i < text.size();) {
    char32_t ch = text[i];
    size_t units = 1;
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. An
      // unpaired surrogate goes through as it is.
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    const TGdiFont* use = &font.FontFor(ch);
    // The earlier font is kept only if it has a glyph for the mark or nothing is to be drawn. A
    // change of font would start a new shaping piece, and the mark could no longer be attached to
    // its base.
    if (previous != nullptr && use != previous && FollowsPrevious(ch) &&
        (previous->GlyphIndex(ch) != 0 || CharacterDrawsNothing(ch)))
      use = previous;
    // Both halves of a pair get the same font, so a border between pieces never falls inside a
    // character.
    for (size_t k = 0; k < units; ++k) fonts[i + k] = use;
    previous = use;
    i += units;
  }

  // One HarfBuzz font per face, made on first use and kept for this call. Fonts of different size
  // that share a face share the entry, as shaping works in font units.
  std::vector<std::pair<const TFontFace*, std::unique_ptr<THbFont>>> hbFonts;
  auto hbFontOf = [&](const TGdiFont& f) -> hb_font_t* {
    for (const auto& [face, hb] : hbFonts)
      if (face == &f.FontFace()) return hb->Font();
    hbFonts.emplace_back(&f.FontFace(), std::make_unique<THbFont>(f.FontFace()));
    return hbFonts.back().second->Font();
  };

  // HarfBuzz applies these features by default, so only switching off needs an entry: at most one
  // for kerning and two for ligatures.
  hb_feature_t features[3];
  unsigned featureCount = 0;
  if (!options.Kerning) {
    features[featureCount++] = {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                                HB_FEATURE_GLOBAL_END};
  }
  if (!options.Ligatures) {
    features[featureCount++] = {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START,
                                HB_FEATURE_GLOBAL_END};
    features[featureCount++] = {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START,
                                HB_FEATURE_GLOBAL_END};
  }

  std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buffer(hb_buffer_create(),
                                                                    &hb_buffer_destroy);
  auto shape = [&](int32_t start, int32_t length, bool rtl) {
    const TGdiFont& f = *fonts[static_cast<size_t>(start)];
    hb_buffer_clear_contents(buffer.get());
    // The whole text is passed with the piece marked inside it, so HarfBuzz sees the neighbouring
    // characters, which matters for Arabic joining across a border. Cluster values therefore index
    // the full text, not the piece.
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()), count,
                        static_cast<unsigned>(start), length);
    hb_buffer_set_direction(buffer.get(), rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Guessing fills in only what is unset, here script and language; the direction from the bidi
    // step stays.
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(hbFontOf(f), buffer.get(), features, featureCount);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &n);
    const double upem = std::max<double>(1, f.FontFace().UnitsPerEm());
    // Turns font units into device-size units: at an em size of 20, a width scale of 1 and 1000
    // units per em, an advance of 500 becomes 10.
    const double scaleX = f.EmSize() * f.WidthScale() / upem;
    const double scaleY = f.EmSize() / upem;
    const double boldExtra = f.SimulatedBold() ? f.EmSize() * kBoldExtraPerEm : 0;
    TTextRun run;
    run.Start = static_cast<uint32_t>(start);
    run.Length = static_cast<uint32_t>(length);
    run.RightToLeft = rtl;
    run.Font = &f;
    // An index rather than a pointer, because the glyph list grows with later pieces and may move.
    run.FirstGlyph = layout.Glyphs.size();
    run.GlyphCount = n;
    for (unsigned g = 0; g < n; ++g) {
      TShapedGlyph glyph;
      glyph.Font = &f;
      // After shaping, the codepoint field holds a glyph index, no longer a character.
      glyph.Glyph = info[g].codepoint;
      glyph.Cluster = info[g].cluster;
      const int32_t a = pos[g].x_advance;
      // Glyphs without an advance, such as attached marks, get no bold extra either; otherwise
      // they would push the following text along. At an em size of 24 the extra is 1.
      glyph.Advance = a == 0 ? 0 : RoundSaturated(a * scaleX + boldExtra);
      glyph.XOffset = pos[g].x_offset * scaleX;
      // HarfBuzz counts y upward, the layout downward, hence the sign.
      glyph.YOffset = -pos[g].y_offset * scaleY;
      layout.Glyphs.push_back(glyph);
    }
    layout.Runs.push_back(run);
  };

  for (const TDirectionalRun& run : directional) {
    // Pieces of one font in logical order; a right-to-left run shows them
    // last first.
    std::vector<std::pair<int32_t, int32_t>> pieces;
    // Cuts the run where the font changes: six units with one font on the first four and another
    // on the last two give the pieces (0,4) and (4,2).
    for (int32_t i = run.Start; i < run.Start + run.Length;) {
      int32_t j = i + 1;
      while (j < run.Start + run.Length &&
             fonts[static_cast<size_t>(j)] == fonts[static_cast<size_t>(i)])
        ++j;
      pieces.emplace_back(i, j - i);
      i = j;
    }
    if (run.RightToLeft) std::reverse(pieces.begin(), pieces.end());
    for (const auto& [start, length] : pieces) shape(start, length, run.RightToLeft);
  }
  return true;
}

namespace {

// One character of the text: its UTF-16 units, the font and glyph that
// draw it, and its advance (the caller's, else the font's width with the
// justification's share on a break character).
struct TPlacedUnit {
  uint32_t Units = 1;
  const TGdiFont* Font = nullptr;
  uint32_t Glyph = 0;
  double Dx = 0;
  double Dy = 0;
};

// The character at unit i. The font's own width goes to `nominal` where
// the caller asks for it; it is measured anyway without caller advances.
TPlacedUnit UnitAt(const TGdiFont& font, const TPlaceRequest& r,
                   const std::vector<const TGdiFont*>* glyphFonts, uint32_t i, int& breaksSeen,
                   double* nominal) {
  TPlacedUnit u;
  char32_t ch = r.Text[i];
  // Glyph indexes are never paired, since an index in the surrogate range is just a number there.
  if (!r.GlyphIndexes && IsHighSurrogate(r.Text[i]) && i + 1 < r.Count &&
      IsLowSurrogate(r.Text[i + 1])) {
    ch = 0x10000 + ((ch - 0xD800) << 10) + (r.Text[i + 1] - 0xDC00);
    u.Units = 2;
  }
  u.Font = &font;
  u.Glyph = r.Text[i];
  if (r.GlyphIndexes) {
    // Without a list of fonts, the glyph indexes belong to the font passed in.
    if (glyphFonts != nullptr) u.Font = (*glyphFonts)[i];
  } else {
    u.Font = &font.FontFor(ch);
    u.Glyph = u.Font->GlyphIndex(ch);
  }
  if (r.Dx != nullptr) {
    if (nominal != nullptr) *nominal = u.Font->GlyphWidth(u.Glyph);
    // A surrogate pair takes the sum of both its units' entries. With Pairs, unit i has its x at 2
    // * i and its y at 2 * i + 1; y is subtracted, so a positive value moves what follows toward
    // smaller y.
    for (uint32_t k = 0; k < u.Units; ++k) {
      u.Dx += r.Pairs ? r.Dx[2 * (i + k)] : r.Dx[i + k];
      if (r.Pairs) u.Dy -= r.Dx[2 * (i + k) + 1];
    }
    return u;
  }
  const double width = u.Font->GlyphWidth(u.Glyph);
  if (nominal != nullptr) *nominal = width;
  u.Dx = width;
  if (r.BreakCount > 0 && !r.GlyphIndexes && ch == r.BreakChar) {
    // Shares out the extra in whole units, the first breaks taking the remainder: 10 over 3 breaks
    // gives 4, 3 and 3. The caller must carry breaksSeen from character to character, starting at
    // 0.
    u.Dx += r.BreakExtra / r.BreakCount + (breaksSeen < r.BreakExtra % r.BreakCount ? 1 : 0);
    ++breaksSeen;
  }
  return u;
}

const std::vector<const TGdiFont*>* GlyphFontsOf(const TGdiFont& font, const TPlaceRequest& r) {
  return r.GlyphIndexes ? font.PlacementFonts(r.Text, r.Count) : nullptr;
}

// The caller's advance of each unit, or the font's when none is given
// (with the justification's share on each break character).
void UnitAdvances(const TGdiFont& font, const TPlaceRequest& r, TPlacedText& placed) {
  std::vector<double>& dx = placed.UnitX;
  std::vector<double>& dy = placed.UnitY;
  std::vector<double>& nominal = placed.Nominal;
  const std::vector<const TGdiFont*>* glyphFonts = GlyphFontsOf(font, r);
  const uint32_t n = r.Count;
  // The vectors are reused between calls, so old values are wiped. The second unit of a surrogate
  // pair keeps the zeros set here, which lets later sums run over plain unit ranges without
  // counting a character twice.
  dx.assign(n, 0);
  dy.assign(n, 0);
  nominal.assign(n, 0);
  placed.UnitFont.assign(n, &font);
  placed.UnitGlyph.assign(n, 0);
  int breaksSeen = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const TPlacedUnit u = UnitAt(font, r, glyphFonts, i, breaksSeen, &nominal[i]);
    placed.UnitFont[i] = u.Font;
    placed.UnitGlyph[i] = u.Glyph;
    dx[i] = u.Dx;
    dy[i] = u.Dy;
    // Together with the loop's own step this moves past both units of a pair.
    i += u.Units - 1;
  }
}

void AddPiece(TPlacedText& placed, uint32_t start, uint32_t length, const TGdiFont* font, bool rtl,
              double x, double y) {
  TPlacedText::TPiece piece;
  piece.Start = start;
  piece.Length = length;
  piece.Font = font;
  piece.RightToLeft = rtl;
  piece.X = x;
  piece.Y = y;
  placed.Pieces.push_back(piece);
}

}  // namespace

void PlaceText(const TGdiFont& font, const TPlaceRequest& r, TPlacedText& placed) {
  placed.Glyphs.clear();
  placed.Fonts.clear();
  placed.X.clear();
  placed.Y.clear();
  placed.Pieces.clear();
  placed.Width = 0;
  if (r.Count == 0 || r.Text == nullptr) return;
  const std::u16string_view text(r.Text, r.Count);
  TTextLayout& layout = placed.Layout;
  // Glyph indexes have already been chosen by someone, so they are never shaped again.
  const bool complex =
      !r.GlyphIndexes && !r.IgnoreLanguage && TextNeedsLayout(text, r.RightToLeftReading);
  TLayoutOptions options;
  options.Direction =
      r.RightToLeftReading ? TParagraphDirection::RightToLeft : TParagraphDirection::LeftToRight;
  // Has to come before the layout is used below, where dx, dy and nominal are read from these
  // results.
  if (complex) UnitAdvances(font, r, placed);
  if (!complex || !LayOutText(font, text, options, layout)) {
    // Character by character in the order given (glyph indexes of a
    // placement that took fallback fonts each from its font).
    const std::vector<const TGdiFont*>* glyphFonts = GlyphFontsOf(font, r);
    int breaksSeen = 0;
    double penX = 0, penY = 0;
    for (uint32_t i = 0; i < r.Count; ++i) {
      const TPlacedUnit u = UnitAt(font, r, glyphFonts, i, breaksSeen, nullptr);
      // A change of font opens a new piece with length 0, which the next line down grows character
      // by character.
      if (placed.Pieces.empty() || placed.Pieces.back().Font != u.Font) {
        AddPiece(placed, i, 0, u.Font, false, penX, penY);
      }
      placed.Pieces.back().Length += u.Units;
      placed.Glyphs.push_back(u.Glyph);
      placed.Fonts.push_back(u.Font);
      // The position is stored before the pen moves, so it is the glyph's origin.
      placed.X.push_back(penX);
      placed.Y.push_back(penY);
      penX += u.Dx;
      penY += u.Dy;
      i += u.Units - 1;
    }
    placed.Width = penX;
    return;
  }
  const std::vector<double>& dx = placed.UnitX;
  const std::vector<double>& dy = placed.UnitY;
  const std::vector<double>& nominal = placed.Nominal;

  // Where each logical unit's cell starts, along the text and across it.
  std::vector<double>& cellY = placed.CellY;
  // One entry more than there are units, so that an index equal to Count is valid too. The sums
  // follow logical order, whatever order the runs are shown in.
  cellY.assign(r.Count + 1, 0);
  for (uint32_t i = 0; i < r.Count; ++i) cellY[i + 1] = cellY[i] + dy[i];
  double runX = 0;
  for (const TTextRun& run : layout.Runs) {
    const uint32_t end = run.Start + run.Length;
    double span = 0;
    // The room the run gets is the sum of its unit advances, not what shaping measured.
    for (uint32_t i = run.Start; i < end; ++i) span += dx[i];
    AddPiece(placed, run.Start, run.Length, run.Font, run.RightToLeft, runX, cellY[run.Start]);
    // The clusters of the run in logical order, each to its end.
    std::vector<uint32_t> starts;
    // Several glyphs may share a cluster, and right-to-left runs list clusters downward, so the
    // starts are sorted and made unique.
    for (size_t g = run.FirstGlyph; g < run.FirstGlyph + run.GlyphCount; ++g)
      starts.push_back(layout.Glyphs[g].Cluster);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    auto clusterEnd = [&](uint32_t cluster) {
      // A cluster reaches to the next start or the end of the run: with starts 4 and 6, cluster 4
      // covers units 4 and 5, as a ligature of two letters would.
      const auto it = std::upper_bound(starts.begin(), starts.end(), cluster);
      return it == starts.end() ? end : *it;
    };
    auto sumOver = [&](const std::vector<double>& values, uint32_t from, uint32_t to) {
      double sum = 0;
      for (uint32_t i = from; i < to && i < r.Count; ++i) sum += values[i];
      return sum;
    };
    const size_t first = run.FirstGlyph, last = run.FirstGlyph + run.GlyphCount;
    auto lastOfCluster = [&](size_t g) {
      return g + 1 == last || layout.Glyphs[g + 1].Cluster != layout.Glyphs[g].Cluster;
    };
    if (!run.RightToLeft) {
      // Each cluster at the start of its cell; glyphs of one cluster follow
      // each other by their own advances.
      double inCluster = 0;
      for (size_t g = first; g < last; ++g) {
        const TShapedGlyph& glyph = layout.Glyphs[g];
        // The sum of the advances before the cluster, so a cluster begins exactly where the
        // caller's spacing puts it, and shaped advances count only inside it.
        const double cell = sumOver(dx, run.Start, glyph.Cluster);
        placed.Glyphs.push_back(glyph.Glyph);
        placed.Fonts.push_back(glyph.Font);
        placed.X.push_back(runX + cell + inCluster + glyph.XOffset);
        placed.Y.push_back(cellY[std::min(glyph.Cluster, r.Count)] + glyph.YOffset);
        // Starts again at 0 after a cluster's last glyph, as the next cluster is placed by its own
        // cell.
        inCluster = lastOfCluster(g) ? 0 : inCluster + glyph.Advance;
      }
      runX += span;
      continue;
    }
    // Shaped advances, each cluster widened by what the caller's advances
    // (or the justification) add to its characters' own widths.
    std::vector<double> advance(last - first, 0);
    double total = 0;
    for (size_t g = first; g < last; ++g) {
      const TShapedGlyph& glyph = layout.Glyphs[g];
      double a = glyph.Advance;
      if (lastOfCluster(g)) {
        const uint32_t to = clusterEnd(glyph.Cluster);
        // Adds only the difference between wanted and natural width: if a cluster shaped to 10 has
        // characters of 6 + 6 and the caller asks for 7 + 7, it becomes 12. Added at the last
        // glyph, the extra does not pull a cluster's glyphs apart.
        a += sumOver(dx, glyph.Cluster, to) - sumOver(nominal, glyph.Cluster, to);
      }
      advance[g - first] = a;
      total += a;
    }
    // Aligns the run to the right end of its room, where reading starts. If the room is 50 and the
    // glyphs take 44, the pen begins 6 further right.
    double pen = runX + span - total;
    for (size_t g = first; g < last; ++g) {
      const TShapedGlyph& glyph = layout.Glyphs[g];
      placed.Glyphs.push_back(glyph.Glyph);
      placed.Fonts.push_back(glyph.Font);
      placed.X.push_back(pen + glyph.XOffset);
      placed.Y.push_back(cellY[std::min(glyph.Cluster, r.Count)] + glyph.YOffset);
      pen += advance[g - first];
    }
    // Moves on by the room, not by the total, so the next run starts where the advances say and
    // Width is their sum.
    runX += span;
  }
  placed.Width = runX;
}
